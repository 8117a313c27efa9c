/*
 * Turns the facts about an export into an XML element tree of caption-and-value rows. The setters
 * reduce entities to object IDs, and a later write looks those IDs up in the context it is given.
 * Writing enters through XMLElementWithContext(), which makes the sheet element and calls the
 * virtual prepareXMLSheet(); the two subclasses let the base add its rows first, then put an empty
 * row and their own after them. Writing changes none of the sheet's fields, so one sheet can be
 * written more than once.
 */
#include "EntityLists/VKTInfoSheet.h"

#include "Common/NSString+VKTLocalization.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Query/VKTConcreteEntityFilter+VKTView.h"
#include "Query/VKTEphemeralQueryTerm+VKTView.h"

using namespace Qt::StringLiterals;
namespace Helper = VKTExcelExporterXMLHelper;

namespace {

QString localized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// A cell with autofitCol="true".
VKTXMLElement autofit(VKTXMLElement column)
{
    // The cell comes in by value, so a freshly made one can be marked and passed straight on to
    // addChild() in one expression.
    column.setAttribute(u"autofitCol"_s, u"true"_s);
    return column;
}

// Appends the term's lines to \a text: each after a line break when the text is not empty, with
// one space per level of depth.
void appendTermLines(QString &text, const VKTEphemeralQueryTerm &term,
                     Platform::ManagedObjectContext *context)
{
    VKTEphemeralQueryTermView::enumerateStringsInContext(
        term, context, [&text](const QString &line, quint64 depth) {
            // The test looks at the whole text, not at this term, so a text that already has
            // content gets a break before the term's first line too. Lines "A" at depth 0 and "B"
            // at depth 1 turn an empty text into "A", a line break and " B".
            if (!text.isEmpty())
                text += u'\n';
            text += QString(qsizetype(depth), u' ');
            text += line;
        });
}

} // namespace

VKTAuxiliaryInfo VKTAuxiliaryInfo::infoWithTitle(const QString &title, const QString &value)
{
    return VKTAuxiliaryInfo { title, value };
}

// Null gives no ID, so passing null to one of the setters clears what it held before. The setters
// pass derived pointers, whose conversion to VKTEntity needs the full model classes; forward
// declarations would not do.
std::optional<Platform::ObjectID> VKTInfoSheet::idOf(const VKTEntity *entity)
{
    if (!entity)
        return std::nullopt;
    return entity->objectID();
}

void VKTInfoSheet::setProject(const VKTProject *project)
{
    m_project = idOf(project);
}

void VKTInfoSheet::setUser(const VKTUser *user)
{
    m_user = idOf(user);
}

void VKTInfoSheet::setScopeEntities(const QList<VKTEntity *> &entities)
{
    // The new list replaces the old one. Null entries are skipped, while order and duplicates are
    // kept and show up again as lines of the scope row.
    m_scopeEntities.clear();
    for (const VKTEntity *entity : entities)
        if (entity)
            m_scopeEntities.append(entity->objectID());
}

VKTEntity *VKTInfoSheet::entityInContext(const std::optional<Platform::ObjectID> &id,
                                         Platform::ManagedObjectContext *context)
{
    // An ID that was never set ends here, so callers can pass their optional members without
    // testing them.
    if (!id || !context)
        return nullptr;
    Platform::Error error;
    // The cast gives null both for an object that was not found and for one that is no entity, so
    // the single test below covers both. The error is not passed on, because an entity that has
    // gone is an expected case.
    auto *entity = dynamic_cast<VKTEntity *>(context->existingObjectWithID(*id, &error));
    return entity && !entity->isDeleted() ? entity : nullptr;
}

void VKTInfoSheet::appendEntityRow(VKTXMLElement &sheet, const QString &title,
                                   const std::optional<Platform::ObjectID> &id,
                                   Platform::ManagedObjectContext *context)
{
    // The title is read while writing, so the row shows what the entity is called in the writing
    // context, not what it was called when the setter ran.
    if (const VKTEntity *entity = entityInContext(id, context))
        appendRowToSheet(sheet, title, VKTEntityView::titleForEntity(entity));
}

VKTXMLElement VKTInfoSheet::XMLElementWithContext(Platform::ManagedObjectContext *context) const
{
    TAVREL_PARAMETER_ASSERT(context);
    VKTXMLElement sheet(u"sheet"_s);
    sheet.setAttribute(u"name"_s, localized("Info"));
    // A virtual call: this is where the rows of a subclass get in, so both public write methods
    // serve the subclasses unchanged.
    prepareXMLSheet(sheet, context);
    return sheet;
}

QByteArray VKTInfoSheet::XMLStringWithContext(Platform::ManagedObjectContext *context) const
{
    TAVREL_PARAMETER_ASSERT(context);
    // Gives the sheet element alone, not wrapped in a "workbook". A sheet without rows still
    // yields its own tag, so an empty result means that the writer failed.
    return Helper::xmlString(XMLElementWithContext(context));
}

void VKTInfoSheet::appendRowToSheet(VKTXMLElement &sheet, const QString &title,
                                    const QString &value)
{
    VKTXMLElement row = Helper::createRow();
    row.addChild(autofit(Helper::createExcelBoldTextColumn(title)));
    row.addChild(autofit(Helper::createExcelTextColumn(value)));
    // An element holds its children by value, so a row must be complete before it is added; later
    // changes to the local variable would not reach the sheet.
    sheet.addChild(std::move(row));
}

void VKTInfoSheet::appendEmptyRowToSheet(VKTXMLElement &sheet)
{
    sheet.addChild(Helper::createRow());
}

QString VKTInfoSheet::concreteEntityFilterTitle(const VKTConcreteEntityFilter &filter,
                                                Platform::ManagedObjectContext *context)
{
    return VKTConcreteEntityFilterView::titleWithContext(filter, context);
}

void VKTInfoSheet::prepareXMLSheet(VKTXMLElement &sheet,
                                   Platform::ManagedObjectContext *context) const
{
    // Tests for null, not for empty: a title set to an empty but non-null text still gets its row,
    // with an empty value.
    if (!title.isNull())
        appendRowToSheet(sheet, localized("Title:"), title);
    appendEntityRow(sheet, localized("Project:"), m_project, context);
    appendEntityRow(sheet, localized("User:"), m_user, context);
    // A default-constructed QDateTime is not valid, so an unset date gives no row. The row is put
    // together by hand because its value is a date cell, which appendRowToSheet() does not make.
    if (timestamp.isValid()) {
        VKTXMLElement row = Helper::createRow();
        row.addChild(autofit(Helper::createExcelBoldTextColumn(localized("Date:"))));
        row.addChild(autofit(Helper::createExcelDateColumn(timestamp)));
        sheet.addChild(std::move(row));
    }
    // Search text and search term share one row, and either of them is enough to get it.
    if (searchTerm || !searchString.isEmpty()) {
        QString value = searchString;
        if (searchTerm) {
            // appendTermLines() adds a break of its own before its first line, so the text "abc"
            // and the term line "x" give "abc", an empty line and "x".
            if (!value.isEmpty())
                value += u'\n';
            appendTermLines(value, *searchTerm, context);
        }
        appendRowToSheet(sheet, localized("Search Term:"), value);
    }
    // Entities and filters end up in one cell, one per line and entities first: entities "A" and
    // "B" with a filter "F" give three lines.
    QStringList scope;
    for (const Platform::ObjectID &id : m_scopeEntities)
        if (const VKTEntity *entity = entityInContext(id, context))
            scope.append(VKTEntityView::titleForEntity(entity));
    for (const VKTConcreteEntityFilterPointer &filter : scopeFilter)
        if (filter)
            scope.append(concreteEntityFilterTitle(*filter, context));
    // Tests the collected lines rather than the member lists, since all the entities may have
    // dropped out in this context; the caption then goes too.
    if (!scope.isEmpty())
        appendRowToSheet(sheet, localized("Scope:"), scope.join(u'\n'));
    QStringList global;
    for (const VKTConcreteEntityFilterPointer &filter : globalFilter)
        if (filter)
            global.append(concreteEntityFilterTitle(*filter, context));
    if (!global.isEmpty())
        appendRowToSheet(sheet, localized("Global Filter:"), global.join(u'\n'));
    // The row depends on the term being set, not on its lines: a term that yields none still gets
    // the caption with an empty value.
    if (queryTerm) {
        QString value;
        appendTermLines(value, *queryTerm, context);
        appendRowToSheet(sheet, localized("Query Term:"), value);
    }
    // The separating row is added only when extra rows follow it. Their titles are written as
    // given, without a lookup of a translation.
    if (!auxiliaryInfos.isEmpty()) {
        appendEmptyRowToSheet(sheet);
        for (const VKTAuxiliaryInfo &info : auxiliaryInfos)
            appendRowToSheet(sheet, info.title, info.value);
    }
}

// --- Code-document table --------------------------------------------------------------------

void VKTTagDocumentInfoSheet::setDocument(const VKTDocument *document)
{
    m_document = idOf(document);
}

void VKTTagDocumentInfoSheet::setDocumentGroup(const VKTEntityGroup *group)
{
    m_documentGroup = idOf(group);
}

void VKTTagDocumentInfoSheet::setTag(const VKTTag *tag)
{
    m_tag = idOf(tag);
}

void VKTTagDocumentInfoSheet::setTagGroup(const VKTEntityGroup *group)
{
    m_tagGroup = idOf(group);
}

void VKTTagDocumentInfoSheet::prepareXMLSheet(VKTXMLElement &sheet,
                                              Platform::ManagedObjectContext *context) const
{
    VKTInfoSheet::prepareXMLSheet(sheet, context);
    // Written even when none of the four entities below is found; each of them adds its row
    // independently of the others.
    appendEmptyRowToSheet(sheet);
    appendEntityRow(sheet, localized("Quotations for document:"), m_document, context);
    appendEntityRow(sheet, localized("Quotations for document group:"), m_documentGroup, context);
    appendEntityRow(sheet, localized("Quotations for code:"), m_tag, context);
    appendEntityRow(sheet, localized("Quotations for code group:"), m_tagGroup, context);
}

// --- Code co-occurrence table ---------------------------------------------------------------

void VKTTagCooccurenceInfoSheet::setTag(const VKTTag *tag)
{
    m_tag = idOf(tag);
}

void VKTTagCooccurenceInfoSheet::setRowTag(const VKTTag *tag)
{
    m_rowTag = idOf(tag);
}

void VKTTagCooccurenceInfoSheet::setColumnTag(const VKTTag *tag)
{
    m_columnTag = idOf(tag);
}

void VKTTagCooccurenceInfoSheet::appendThreeColumnRowToSheet(VKTXMLElement &sheet,
                                                             const QString &title,
                                                             const QString &value)
{
    VKTXMLElement row = Helper::createRow();
    // The empty cell pushes the caption into the second column and the value into the third, below
    // the co-occurrence heading.
    row.addChild(autofit(Helper::createEmptyColumn()));
    row.addChild(autofit(Helper::createExcelBoldTextColumn(title)));
    row.addChild(autofit(Helper::createExcelTextColumn(value)));
    sheet.addChild(std::move(row));
}

void VKTTagCooccurenceInfoSheet::prepareXMLSheet(VKTXMLElement &sheet,
                                                 Platform::ManagedObjectContext *context) const
{
    VKTInfoSheet::prepareXMLSheet(sheet, context);
    appendEmptyRowToSheet(sheet);
    appendEntityRow(sheet, localized("Quotations for code:"), m_tag, context);
    VKTXMLElement heading = Helper::createRow();
    // This caption does not ask for autofitCol, unlike the captions of the other rows. The two
    // empty cells after it bring the heading to the same three cells as the rows below.
    heading.addChild(Helper::createExcelBoldTextColumn(localized("Code co-occurrence:")));
    Helper::appendEmptyCols(heading, 2);
    sheet.addChild(std::move(heading));
    // The heading is already in the sheet, so it stays even when neither the row code nor the
    // column code is found.
    if (const VKTEntity *tag = entityInContext(m_rowTag, context))
        appendThreeColumnRowToSheet(sheet, localized("Row code"),
                                    VKTEntityView::titleForEntity(tag));
    if (const VKTEntity *tag = entityInContext(m_columnTag, context))
        appendThreeColumnRowToSheet(sheet, localized("Column code"),
                                    VKTEntityView::titleForEntity(tag));
}
