/*
 * Writes a list of entities as workbook XML into a spool, one row per entity and sheet, and hands
 * the spool to a VKTExcelExport. performWithContext gathers the entities, makes the computation
 * terms the cells will read, then drives one RowWriter over a single sheet or one sheet per group.
 * kindsOfEntityType gives the column order for the result type; header and cells both follow it
 * and must agree on the number of cells per kind. The spool is finished before the export object
 * is made, and metricMeasurements later reads its figures from that object.
 */
#include "Exports/VKTEntitiesExportAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "EntityLists/VKTInfoSheet.h"
#include "Exports/VKTExcelExport.h"
#include "Exports/VKTWorkbookCells.h"
#include "Exports/VKTWorkbookSheetNames.h"
#include "Exports/VKTWorkbookSpool.h"
#include "Exports/VKTWorkbookXML.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTDocument+VKTView.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTLocator+VKTView.h"
#include "Presentation/VKTMemo+VKTView.h"
#include "Presentation/VKTNetwork+VKTView.h"
#include "Presentation/VKTQuotation+VKTContent.h"
#include "Presentation/VKTQuotation+VKTView.h"
#include "Presentation/VKTSynchroListEntry+VKTView.h"
#include "Presentation/VKTTag+VKTView.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTEntity+VKTQueries.h"
#include "Query/VKTMemo+VKTQueries.h"
#include "Query/VKTQuotation+VKTQueries.h"
#include "Query/VKTTag+VKTQueries.h"
#include "Shell/VKTMetricsEvent.h"

#include <QHash>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace VKTWorkbookXML;
using Platform::ManagedObject;
using Attributes = VKTWorkbookXMLWriter::Attributes;

namespace {

QString entitiesExportLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The kinds in their one order, each with its header width (0: fit).
struct ColumnKind
{
    // The English title does double duty: widthOfKind compares it with the untranslated kind, and
    // the kinds themselves are the texts that header() passes to localization.
    const char *title;
    int width;
};
// Only the widths are looked up here. The column order of a sheet comes from kindsOfEntityType, so
// moving an entry in this table moves no column.
const ColumnKind allKinds[] = {
    { "Number", 0 },
    { "Color", 0 },
    { "Name", 20 },
    { "Source", 0 },
    { "Relation", 0 },
    { "Target", 0 },
    { "Short Name", 0 },
    { "Symbol", 0 },
    { "Formal", 0 },
    { "Type", 0 },
    { "Time", 0 },
    { "Text Content", 60 },
    { "Document", 40 },
    { "Codes", 60 },
    { "Number of Codes", 0 },
    { "Quotations", 0 },
    { "Groundedness", 0 },
    { "Density", 0 },
    { "Groups", 60 },
    { "Number of Groups", 0 },
    { "Comment", 20 },
    { "Start position", 0 },
    { "End position", 0 },
    { "Length", 0 },
    { "Nodes", 0 },
    { "Creator", 0 },
    { "Creation Date", 0 },
    { "Modifier", 0 },
    { "Modification Date", 0 },
    { "Origin", 0 },
};

// The order of a returned list is the order of the columns. A title used here also needs an entry
// in kindCode and a branch in RowWriter::cells; otherwise its header is written but its cell is
// not, and the later cells of the row no longer stand under their titles.
QStringList kindsOfEntityType(VKTEntityType type)
{
    switch (type) {
    case 3:
        return {
            u"Number"_s,  u"Name"_s,    u"Type"_s,          u"Quotations"_s, u"Groups"_s,
            u"Comment"_s, u"Creator"_s, u"Creation Date"_s, u"Modifier"_s,   u"Modification Date"_s,
            u"Origin"_s
        };
    case 4:
        return { u"Name"_s, u"Comment"_s };
    case 5:
        return { u"Name"_s,          u"Document"_s, u"Comment"_s,          u"Creator"_s,
                 u"Creation Date"_s, u"Modifier"_s, u"Modification Date"_s };
    case 6:
        return { u"Number"_s,           u"Name"_s,           u"Text Content"_s,
                 u"Document"_s,         u"Codes"_s,          u"Number of Codes"_s,
                 u"Comment"_s,          u"Start position"_s, u"End position"_s,
                 u"Creator"_s,          u"Creation Date"_s,  u"Modifier"_s,
                 u"Modification Date"_s };
    case 7:
        return { u"Name"_s,     u"Groundedness"_s,     u"Density"_s, u"Groups"_s,
                 u"Comment"_s,  u"Length"_s,           u"Creator"_s, u"Creation Date"_s,
                 u"Modifier"_s, u"Modification Date"_s };
    case 8:
        return { u"Color"_s,
                 u"Name"_s,
                 u"Groundedness"_s,
                 u"Density"_s,
                 u"Groups"_s,
                 u"Number of Groups"_s,
                 u"Comment"_s,
                 u"Creator"_s,
                 u"Creation Date"_s,
                 u"Modifier"_s,
                 u"Modification Date"_s };
    case 9:
        return { u"Source"_s,  u"Relation"_s,      u"Target"_s,   u"Comment"_s,
                 u"Creator"_s, u"Creation Date"_s, u"Modifier"_s, u"Modification Date"_s };
    case 10:
        return {
            u"Color"_s,   u"Name"_s,    u"Short Name"_s,    u"Symbol"_s,   u"Formal"_s,
            u"Comment"_s, u"Creator"_s, u"Creation Date"_s, u"Modifier"_s, u"Modification Date"_s
        };
    case 12:
        return { u"Name"_s,    u"Groups"_s,        u"Comment"_s,  u"Nodes"_s,
                 u"Creator"_s, u"Creation Date"_s, u"Modifier"_s, u"Modification Date"_s };
    case 15:
        return { u"Time"_s, u"Text Content"_s };
    // A type without a case of its own still gets a usable sheet, made of columns that most lists
    // share.
    default:
        return { u"Name"_s,          u"Comment"_s,  u"Creator"_s,
                 u"Creation Date"_s, u"Modifier"_s, u"Modification Date"_s };
    }
}

int widthOfKind(const QString &kind)
{
    for (const ColumnKind &known : allKinds)
        if (kind == QLatin1StringView(known.title))
            return known.width;
    // A kind missing from the table is treated like one with width 0: header() lets its column fit
    // the content.
    return 0;
}

// Works for objects of differing entities, such as users, documents and link ends. A null object
// or an entity without a "name" attribute gives an empty string, so callers can write the cell
// without a check of their own.
QString entityNameOf(const ManagedObject *object)
{
    if (!object)
        return QString();
    // Quotations are asked first, because their shown name comes from displayName() and not from
    // the plain attribute.
    if (const auto *quotation = dynamic_cast<const VKTQuotation *>(object))
        return quotation->displayName();
    return object->entity().hasAttribute(u"name"_s) ? object->stringValue(u"name"_s) : QString();
}

QString formalTitle(qint64 formalType)
{
    switch (formalType) {
    case 0:
        return entitiesExportLocalized("Symmetric");
    case 1:
        return entitiesExportLocalized("Asymmetric");
    case 2:
        return entitiesExportLocalized("Transitive");
    // Takes in values outside 0 to 2 as well as the -1 that cells() passes for an object that is
    // not a relation.
    default:
        return entitiesExportLocalized("Undefined");
    }
}

// The column kinds, as codes for the rows' cells.
enum Kind {
    KindNumber,
    KindColor,
    KindName,
    KindSource,
    KindTarget,
    KindRelation,
    KindShortName,
    KindSymbol,
    KindFormal,
    KindType,
    KindTime,
    KindTextContent,
    KindDocument,
    KindCodes,
    KindNumberOfCodes,
    KindQuotations,
    KindGroundedness,
    KindDensity,
    KindGroups,
    KindNumberOfGroups,
    KindComment,
    KindStartPosition,
    KindEndPosition,
    KindLength,
    KindNodes,
    KindCreator,
    KindCreationDate,
    KindModifier,
    KindModificationDate,
    KindOrigin,
    // Stands for a title that kindCode does not know; cells() has no branch for it and writes
    // nothing.
    KindUnknown,
};

// Turns a title into its code, so that the rows compare integers instead of strings for each cell.
// The table is built on the first call and kept. Titles are matched in their untranslated form,
// with exact case and spaces.
Kind kindCode(const QString &kind)
{
    static const QHash<QString, Kind> codes {
        { u"Number"_s, KindNumber },
        { u"Color"_s, KindColor },
        { u"Name"_s, KindName },
        { u"Source"_s, KindSource },
        { u"Target"_s, KindTarget },
        { u"Relation"_s, KindRelation },
        { u"Short Name"_s, KindShortName },
        { u"Symbol"_s, KindSymbol },
        { u"Formal"_s, KindFormal },
        { u"Type"_s, KindType },
        { u"Time"_s, KindTime },
        { u"Text Content"_s, KindTextContent },
        { u"Document"_s, KindDocument },
        { u"Codes"_s, KindCodes },
        { u"Number of Codes"_s, KindNumberOfCodes },
        { u"Quotations"_s, KindQuotations },
        { u"Groundedness"_s, KindGroundedness },
        { u"Density"_s, KindDensity },
        { u"Groups"_s, KindGroups },
        { u"Number of Groups"_s, KindNumberOfGroups },
        { u"Comment"_s, KindComment },
        { u"Start position"_s, KindStartPosition },
        { u"End position"_s, KindEndPosition },
        { u"Length"_s, KindLength },
        { u"Nodes"_s, KindNodes },
        { u"Creator"_s, KindCreator },
        { u"Creation Date"_s, KindCreationDate },
        { u"Modifier"_s, KindModifier },
        { u"Modification Date"_s, KindModificationDate },
        { u"Origin"_s, KindOrigin },
    };
    return codes.value(kind, KindUnknown);
}

// Writes the header and the rows of one result type to a writer it does not own, which must
// outlive it. One instance serves all sheets of an export: it keeps no state about the current
// sheet, so the caller begins and ends the sheets around header() and row().
class RowWriter
{
public:
    RowWriter(VKTWorkbookXMLWriter &writer, const VKTResultType &resultType)
        : m_writer(writer)
        , m_resultType(resultType)
        , m_kinds(kindsOfEntityType(resultType.entityType))
    {
        // m_codes gets one code per kind in the same order, which keeps a row's cells under the
        // titles that header() writes from m_kinds.
        for (const QString &kind : std::as_const(m_kinds))
            m_codes.append(kindCode(kind));
    }

    const QStringList &kinds() const { return m_kinds; }

    // Writes one title per kind, with an extra leading cell where the rows write two cells. For a
    // link from type 6 to type 8 the row begins: ID, Source, empty, Relation, empty, Target. The
    // rows write number, name, circle, relation name, circle, name below them.
    void header()
    {
        m_writer.beginRow();
        for (const QString &kind : m_kinds) {
            if (kind == u"Source"_s || kind == u"Target"_s) {
                const VKTEntityType end = kind == u"Source"_s
                    ? VKTLinkSourceTypeFromLinkType(m_resultType.linkType)
                    : VKTLinkTargetTypeFromLinkType(m_resultType.linkType);
                // Mirrors end(): type 8 has a color circle before the name, so its extra title is
                // empty, and type 6 has a number there, titled ID. Other types have one cell and
                // get no extra title.
                if (end == 8)
                    fitHeader(QString());
                else if (end == 6)
                    fitHeader(entitiesExportLocalized("ID"));
                fitHeader(entitiesExportLocalized(kind.toUtf8().constData()));
            } else if (kind == u"Relation"_s) {
                fitHeader(QString());
                // A width other than 0 fixes the column and wraps its text, as for "Comment" with
                // 20 or "Codes" with 60. With 0 the condition is false and the column is fitted in
                // the last branch.
                fitHeader(entitiesExportLocalized("Relation"));
            } else if (const int width = widthOfKind(kind)) {
                m_writer.cell(entitiesExportLocalized(kind.toUtf8().constData()),
                              { { VKTXMLStringWidth, QString::number(width) },
                                { VKTXMLStringWrap, VKTXMLStringTrue } },
                              true);
            } else {
                fitHeader(entitiesExportLocalized(kind.toUtf8().constData()));
            }
        }
        m_writer.endRow();
    }

    // Writes one row for an object that must not be null, since several cells read from it
    // directly. The casts are made once in RowObject and shared by the cells of the row.
    void row(ManagedObject *object)
    {
        m_writer.beginRow();
        const RowObject row(object);
        for (const Kind kind : std::as_const(m_codes))
            cells(kind, row);
        m_writer.endRow();
    }

private:
    // The codes of \a quotation: once its term is valid (every term the export made is validated
    // at the first read), read without asking for another validation pass.
    static QString tagsAsString(VKTQuotation *quotation)
    {
        // Returns the existing term or makes it; asking for it does not by itself read its result.
        // A null or not yet valid term leads to the validating variant, so the text is right even
        // for the first quotation of a run.
        const VKTComputationQueryTermPointer term
            = VKTQuotationQueries::linkedWithTagsComputationQueryTerm(quotation);
        return term && term->isValid() ? VKTQuotationView::tagsAsString(*quotation)
                                       : VKTQuotationView::validTagsAsString(*quotation);
    }

    // An empty title still writes a cell, which holds the place above a column of color circles or
    // the like.
    void fitHeader(const QString &title)
    {
        if (title.isEmpty())
            m_writer.cell(QString(), { { VKTXMLStringAutofitColumn, VKTXMLStringTrue } });
        else
            m_writer.cell(title, { { VKTXMLStringAutofitColumn, VKTXMLStringTrue } }, true);
    }
    // The row texts pass through preparedText here; only the circles of color() go to the writer
    // directly.
    void text(const QString &value) { m_writer.cell(VKTWorkbookCells::preparedText(value), {}); }
    void integer(qint64 value) { m_writer.integerCell(value); }
    void date(const QDateTime &value)
    {
        // An invalid date, or one whose year lies outside 1970 to 2050, is written as 1970-01-01
        // 00:00 UTC, so the column still gets a date cell. A date of 2050-12-31 is kept, one of
        // 2051-01-01 is replaced.
        const bool valid
            = value.isValid() && value.date().year() >= 1970 && value.date().year() <= 2050;
        m_writer.dateCell(valid ? value
                                : QDateTime(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc()));
    }
    void color(const ManagedObject *object)
    {
        const QString color = VKTWorkbookCells::foregroundColor(object);
        // An object without a color gets an open circle, one with a color a filled circle in that
        // color. Either way exactly one cell is written, which the empty header title before a
        // name relies on.
        if (color.isEmpty())
            m_writer.cell(u"\u25CB"_s, {});
        else
            m_writer.cell(u"\u25CF"_s, { { VKTXMLStringTextColor, color } });
    }
    // The relationship is looked for in the entity description first, so an entity without it
    // yields an empty name instead of a read through a key it does not have.
    static QString userName(const ManagedObject *object, const char *key)
    {
        const QString relationship = QString::fromUtf8(key);
        return object->entity().hasRelationship(relationship)
            ? entityNameOf(object->toOne(relationship))
            : QString();
    }
    static QDateTime dateOf(const ManagedObject *object, const char *key)
    {
        const QString attribute = QString::fromUtf8(key);
        // An entity without the attribute gives an invalid date, which date() turns into its 1970
        // stand-by value.
        return object->entity().hasAttribute(attribute) ? object->dateValue(attribute)
                                                        : QDateTime();
    }
    // Writes one end of a link: two cells for types 8 and 6, otherwise one. The type comes from
    // the caller, not from the object, so the number of cells is the same in each row and matches
    // header(), even when the end is missing.
    void end(ManagedObject *entity, VKTEntityType type)
    {
        if (type == 8) {
            color(entity);
            text(entityNameOf(entity));
        } else if (type == 6) {
            text(VKTEntityView::numberOfEntity(dynamic_cast<VKTEntity *>(entity)).toString());
            text(entityNameOf(entity));
        } else {
            text(entityNameOf(entity));
        }
    }

    // The entity of a row in each form its cells read it, cast once per row.
    struct RowObject
    {
        // A cast that does not fit leaves its pointer null. The cells use these pointers both to
        // reach the entity and to tell what it is, so they must be tested before use.
        explicit RowObject(ManagedObject *of)
            : object(of)
            , entity(dynamic_cast<VKTEntity *>(of))
            , quotation(dynamic_cast<VKTQuotation *>(of))
            , tag(dynamic_cast<VKTTag *>(of))
            , memo(dynamic_cast<VKTMemo *>(of))
            , document(dynamic_cast<VKTDocument *>(of))
            , network(dynamic_cast<VKTNetwork *>(of))
        { }
        ManagedObject *object;
        VKTEntity *entity;
        VKTQuotation *quotation;
        VKTTag *tag;
        VKTMemo *memo;
        VKTDocument *document;
        VKTNetwork *network;
    };

    // Writes the cell or cells of one kind. A value that does not apply to the row's object is
    // written as an empty text or as 0 instead of being left out, because a skipped cell would
    // shift the rest of the row.
    void cells(Kind kind, const RowObject &row)
    {
        ManagedObject *object = row.object;
        VKTEntity *entity = row.entity;
        VKTQuotation *quotation = row.quotation;
        VKTTag *tag = row.tag;
        VKTMemo *memo = row.memo;
        VKTDocument *document = row.document;
        VKTNetwork *network = row.network;
        if (kind == KindNumber) {
            const QVariant number = VKTEntityView::numberOfEntity(entity);
            // A document's number is written as a number cell; the numbers of other entities keep
            // their text form.
            if (document)
                integer(number.toLongLong());
            else
                text(number.toString());
        } else if (kind == KindColor) {
            color(object);
        } else if (kind == KindName) {
            text(entityNameOf(object));
        } else if (kind == KindSource) {
            // The type is taken from the link type of the whole list, as in header(), so a row
            // cannot differ from its header in the number of cells.
            end(object->toOne(u"source"_s), VKTLinkSourceTypeFromLinkType(m_resultType.linkType));
        } else if (kind == KindTarget) {
            end(object->toOne(u"target"_s), VKTLinkTargetTypeFromLinkType(m_resultType.linkType));
        } else if (kind == KindRelation) {
            const ManagedObject *relation = object->toOne(u"relation"_s);
            // The circle comes first, under the empty title that header() writes before
            // "Relation".
            color(relation);
            text(entityNameOf(relation));
        } else if (kind == KindShortName) {
            text(object->stringValue(u"shortName"_s));
        } else if (kind == KindSymbol) {
            text(object->stringValue(u"symbolicName"_s));
        } else if (kind == KindFormal) {
            const auto *relation = dynamic_cast<VKTRelation *>(object);
            // An object that is not a relation passes -1, which formalTitle answers with
            // "Undefined".
            text(formalTitle(relation ? relation->formalType() : -1));
        } else if (kind == KindType) {
            text(document ? VKTDocumentView::localizedRendererType(*document) : QString());
        } else if (kind == KindTime) {
            const auto *entry = dynamic_cast<VKTSynchroListEntry *>(object);
            // The way to the time leads over entry, locator and start edge; if one of them is
            // missing, the cell is empty.
            const VKTLocatorPtr locator = entry ? entry->primaryLocator() : nullptr;
            const auto start = locator ? locator->startEdge() : nullptr;
            text(start ? VKTLocatorEdgeView::asString(start.get()) : QString());
        } else if (kind == KindTextContent) {
            // Two kinds of objects have this column. A list entry gives its own text, while a
            // quotation is first asked whether it has text content at all, and otherwise leaves
            // the cell empty.
            if (const auto *entry = dynamic_cast<VKTSynchroListEntry *>(object))
                text(VKTSynchroListEntryView::textContent(*entry));
            else
                text(quotation && VKTQuotationView::hasTextContent(*quotation)
                         ? VKTQuotationView::textContent(*quotation)
                         : QString());
        } else if (kind == KindDocument) {
            // A quotation reaches its document through its layer, while another object is asked
            // for the relationship itself. The check of the entity description covers objects that
            // have no "document" relationship.
            const ManagedObject *layer = quotation ? object->toOne(u"layer"_s) : object;
            text(layer && layer->entity().hasRelationship(u"document"_s)
                     ? entityNameOf(layer->toOne(u"document"_s))
                     : QString());
        } else if (kind == KindCodes) {
            text(quotation ? tagsAsString(quotation) : QString());
        } else if (kind == KindNumberOfCodes) {
            // Counts the links themselves and does not read the term behind the "Codes" cell.
            integer(object->toManyCount(u"linksFromTags"_s));
        } else if (kind == KindQuotations) {
            // Adds up over the layers of the object and leaves deleted quotations out: two layers
            // with 3 and 2 quotations, one of them deleted, give 4.
            qint64 count = 0;
            for (const ManagedObject *layer : object->toMany(u"layers"_s))
                for (const ManagedObject *q : layer->toMany(u"quotations"_s))
                    count += q->isDeleted() ? 0 : 1;
            integer(count);
        } else if (kind == KindGroundedness) {
            // Only codes and memos have this figure; other objects get 0. Its term has been made
            // beforehand by entitiesMakeRowTerms.
            integer(qint64(tag        ? VKTTagView::validGroundedness(*tag)
                               : memo ? VKTMemoView::validGroundedness(*memo)
                                      : 0));
        } else if (kind == KindDensity) {
            integer(qint64(tag        ? VKTTagView::validDensity(*tag)
                               : memo ? VKTMemoView::validDensity(*memo)
                                      : 0));
        } else if (kind == KindGroups) {
            // The four types asked here are the ones for which entitiesMakeRowTerms makes the
            // groups term. A type added here should be added there too, or its terms are made row
            // by row.
            text(tag            ? VKTTagView::validGroupsAsString(*tag)
                     : memo     ? VKTMemoView::validGroupsAsString(*memo)
                     : document ? VKTDocumentView::validGroupsAsString(*document)
                     : network  ? VKTNetworkView::validGroupsAsString(*network)
                                : QString());
        } else if (kind == KindNumberOfGroups) {
            integer(qint64(tag ? VKTTagView::validGroupCount(*tag) : 0));
        } else if (kind == KindComment) {
            // The comment is an object of its own, from which the plain text is read. An entity
            // without a comment gets an empty cell.
            const ManagedObject *comment = entity ? entity->currentComment() : nullptr;
            text(comment ? comment->stringValue(u"plainText"_s) : QString());
        } else if (kind == KindStartPosition || kind == KindEndPosition) {
            // Both positions share this branch and differ only in the edge they read. A missing
            // locator and a missing edge both give an empty text.
            const VKTLocatorPtr locator = quotation ? quotation->locatorObject() : nullptr;
            if (locator) {
                const auto edge
                    = kind == KindStartPosition ? locator->startEdge() : locator->endEdge();
                text(edge ? VKTLocatorEdgeView::asString(edge.get()) : QString());
            } else {
                text(QString());
            }
        } else if (kind == KindLength) {
            // The length is that of a QString, counted in UTF-16 units: a character outside the
            // basic plane, such as many emoji, counts as 2.
            integer(object->stringValue(u"plainText"_s).size());
        } else if (kind == KindNodes) {
            // Nodes are held in one relationship per type of node, so the total is the sum of
            // these seven. A further node type would have to be added to the list to be counted.
            qint64 count = 0;
            for (const char *key : { "documentNodes", "entityGroupNodes", "layerNodes", "memoNodes",
                                     "networkNodes", "quotationNodes", "tagNodes" })
                count += object->toManyCount(QString::fromUtf8(key));
            integer(count);
        } else if (kind == KindCreator) {
            text(userName(object, "creatingUser"));
        } else if (kind == KindCreationDate) {
            date(dateOf(object, "creationDate"));
        } else if (kind == KindModifier) {
            text(userName(object, "modifyingUser"));
        } else if (kind == KindModificationDate) {
            date(dateOf(object, "modificationDate"));
        } else if (kind == KindOrigin) {
            // Only a document has an origin, read through its medium and the content handle of
            // that medium. A missing link in this chain leaves the cell empty.
            auto *medium
                = document ? dynamic_cast<VKTMedium *>(document->toOne(u"medium"_s)) : nullptr;
            VKTContentHandle *handle = medium ? medium->contentHandle() : nullptr;
            text(handle ? handle->stringValue(u"originalPath"_s) : QString());
        }
    }

    VKTWorkbookXMLWriter &m_writer;
    VKTResultType m_resultType;
    QStringList m_kinds;
    // Parallel to m_kinds: the code at an index belongs to the title at the same index.
    QList<Kind> m_codes;
};

// Makes the computation terms the rows' cells of \a kinds read (a quotation's codes, a code's or
// a memo's quotations, linked codes and groups) for every entity before any is read: the first
// read then computes them in one pass, where making and reading them row by row ran a pass per
// row through every term made before it.
void entitiesMakeRowTerms(const QStringList &kinds, const QList<ManagedObject *> &entities)
{
    const bool codes = kinds.contains(u"Codes"_s);
    const bool groundedness = kinds.contains(u"Groundedness"_s);
    const bool density = kinds.contains(u"Density"_s);
    // The list of groups and their number share one term, so either column is enough to ask for
    // it.
    const bool groups = kinds.contains(u"Groups"_s) || kinds.contains(u"Number of Groups"_s);
    // Spares the walk over the entities, with its casts, when no column reads a term.
    if (!codes && !groundedness && !density && !groups)
        return;
    for (ManagedObject *object : entities) {
        if (auto *quotation = dynamic_cast<VKTQuotation *>(object)) {
            // The returned term is not needed here; the call is made so that the term exists
            // before the first read.
            if (codes)
                VKTQuotationQueries::linkedWithTagsComputationQueryTerm(quotation);
        } else if (auto *tag = dynamic_cast<VKTTag *>(object)) {
            if (groundedness)
                VKTTagQueries::linkedWithQuotationsComputationQueryTerm(tag);
            if (density)
                VKTTagQueries::linkedWithTagsComputationQueryTerm(tag);
        } else if (auto *memo = dynamic_cast<VKTMemo *>(object)) {
            if (groundedness)
                VKTMemoQueries::linkedWithQuotationsComputationQueryTerm(memo);
            if (density)
                VKTMemoQueries::linkedWithTagsComputationQueryTerm(memo);
        }
        // Stands outside the chain above because codes and memos need this term in addition to
        // their own, and documents and networks, which the chain does not handle, need it as well.
        if (groups
            && (dynamic_cast<VKTTag *>(object) || dynamic_cast<VKTMemo *>(object)
                || dynamic_cast<VKTDocument *>(object) || dynamic_cast<VKTNetwork *>(object)))
            VKTEntityQueries::allGroupsComputationQueryTerm(dynamic_cast<VKTEntity *>(object));
    }
}

} // namespace

// Only stores what performWithContext will work on. The selected entities are kept as plain
// pointers whose object IDs are read during the run, so they must live until then.
VKTEntitiesExportAction::VKTEntitiesExportAction(
    const VKTResultType &resultType, quint64 grouping, VKTEphemeralQueryTermPointer filterQueryTerm,
    const QList<VKTConcreteEntityFilterPointer> &concreteEntityFilters,
    const QList<Platform::SortDescriptor> &sortDescriptors,
    const QList<VKTEntity *> &selectedEntities, std::shared_ptr<VKTInfoSheet> infoSheet)
    : m_resultType(resultType)
    , m_grouping(grouping)
    , m_filterQueryTerm(std::move(filterQueryTerm))
    , m_concreteEntityFilters(concreteEntityFilters)
    , m_sortDescriptors(sortDescriptors)
    , m_selectedEntities(selectedEntities)
    , m_infoSheet(std::move(infoSheet))
{ }

VKTEntitiesExportAction::~VKTEntitiesExportAction() = default;

QString VKTEntitiesExportAction::className() const
{
    return u"VKTEntitiesExportAction"_s;
}

// Gives the untranslated titles, one per kind. A link or a relation column may take two cells in
// the sheet, so the size of this list is not always the number of cells in a row.
QStringList VKTEntitiesExportAction::columnKinds(const VKTResultType &resultType)
{
    return kindsOfEntityType(resultType.entityType);
}

QVariantMap VKTEntitiesExportAction::metricMeasurements() const
{
    // There are no figures until a run has finished its spool; before that, the map is empty.
    if (!m_excelExport)
        return {};
    return { { VKTMetricsMaxNumberOfRowsKey, m_excelExport->maxNumberOfRows() },
             { VKTMetricsMaxNumberOfColumnsKey, m_excelExport->maxNumberOfColumns() } };
}

VKTActionResultPtr VKTEntitiesExportAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext *objects = context.projectContext().get();
    TAVREL_PARAMETER_ASSERT(objects);

    // The entities, as the list shows them.
    QList<ManagedObject *> entities;
    // A selection wins over everything else: neither the filters nor the sort descriptors are
    // applied, and the order is that of the selection. Its entities are looked up again by ID in
    // the project context, and deleted ones are dropped. If none is left, the result is a sheet
    // with only a header, not the whole list.
    if (!m_selectedEntities.isEmpty()) {
        for (VKTEntity *selected : std::as_const(m_selectedEntities))
            if (selected)
                if (ManagedObject *object = objects->existingObjectWithID(selected->objectID());
                    object && !object->isDeleted())
                    entities.append(object);
    } else {
        if (m_filterQueryTerm) {
            // The order of this result does not matter, since the entities are sorted below.
            for (VKTEntity *entity :
                 m_filterQueryTerm->computationQueryTermForManagedObjectContext(objects)
                     ->validResult())
                entities.append(entity);
        } else {
            // For type 9 the entity to fetch depends on the link type, so the entity type alone
            // would not be enough to name it.
            const QString entityName = m_resultType.entityType == 9
                ? VKTEntityNameFromLinkType(m_resultType.linkType)
                : VKTEntityNameFromEntityType(m_resultType.entityType);
            for (ManagedObject *object :
                 Platform::ObjectStoreConvenience::findAll(*objects, entityName)) {
                if (object->isDeleted())
                    continue;
                // A 0 in the result type means no restriction; another value must match the
                // object's attribute. The same holds for the relation type below.
                if (m_resultType.itemEntityType != 0
                    && quint64(object->integerValue(u"itemEntityType"_s))
                        != m_resultType.itemEntityType)
                    continue;
                if (m_resultType.relationType != 0
                    && quint64(object->integerValue(u"relationType"_s))
                        != m_resultType.relationType)
                    continue;
                entities.append(object);
            }
        }
        for (const VKTConcreteEntityFilterPointer &filter :
             std::as_const(m_concreteEntityFilters)) {
            // A filter made for another result type is passed over and removes nothing.
            if (!filter || !(filter->resultType() == m_resultType) || !filter->queryTerm())
                continue;
            const QSet<VKTEntity *> passing
                = filter->queryTerm()
                      ->computationQueryTermForManagedObjectContext(objects)
                      ->validResult();
            // Each filter narrows what the ones before it left, so an entity must pass all that
            // apply. Of 10 entities, with 6 passing the first filter and 4 of those the second, 4
            // remain.
            entities.removeIf([&](ManagedObject *object) {
                return !passing.contains(dynamic_cast<VKTEntity *>(object));
            });
        }
        // Given descriptors replace the default order of the result type and are not combined with
        // it. Without either, the list of descriptors is empty.
        entities = VKTWorkbookCells::sorted(
            entities,
            !m_sortDescriptors.isEmpty()
                ? m_sortDescriptors
                : VKTEntityGroupings::defaultSortDescriptorsForResultType(m_resultType)
                      .value_or(QList<Platform::SortDescriptor>()));
    }

    // Before the grouping's values are read: they may read the same terms.
    entitiesMakeRowTerms(kindsOfEntityType(m_resultType.entityType), entities);

    // An export may run without a monitor; the task then gets null.
    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    VKTActionProgressTask task(monitor, 1, entitiesExportLocalized("Generating export…"));

    // Shared because the finished VKTExcelExport keeps the spool after this method returns. The
    // writer and the direct append calls fill the same spool, so their order here is the order in
    // the XML.
    auto spool = std::make_shared<VKTWorkbookSpool>();
    VKTWorkbookXMLWriter writer(*spool);
    // The root element is opened by hand and closed by hand after the last sheet; the writer only
    // adds sheets between the two.
    spool->append("<?xml version='1.0' encoding='UTF-8'?>\n<workbook>\n");
    RowWriter rows(writer, m_resultType);
    // Counts the rows over all entity sheets, headers included, for the export object.
    quint64 declaredRows = 0;
    const QString keyPath = m_grouping
        ? VKTEntityGroupings::keyPathForGrouping(m_grouping, m_resultType, true)
        : QString();
    // Covers both an export without grouping and a grouping that has no key path for this result
    // type: all entities go into one sheet.
    if (keyPath.isEmpty()) {
        writer.beginSheet();
        rows.header();
        for (ManagedObject *object : std::as_const(entities))
            rows.row(object);
        writer.endSheet();
        // One header row and one row per entity: 250 entities give 251.
        declaredRows = 1 + quint64(entities.size());
    } else {
        // The groups: every value an entity has (each member of a collection), the entities
        // without one last; within a group the list's order.
        QVariantList values;
        // Maps the identity of a value to its entities. The values list beside it holds each
        // distinct value once and carries the order of the sheets, which a hash could not.
        QHash<QString, QList<ManagedObject *>> members;
        QList<ManagedObject *> withoutValue;
        // Objects by identity, plain values (a renderer type, a flag) by their text.
        const auto identity = [](const QVariant &value) -> QString {
            if (auto *object = Platform::objectCast<Platform::Object>(value))
                return u"o:%1"_s.arg(quintptr(object));
            return u"v:"_s + value.toString();
        };
        const QStringList components = keyPath.split(u'.');
        for (ManagedObject *object : std::as_const(entities)) {
            const QVariant value = VKTWorkbookCells::objectAccess().valueForKeyPath(
                Platform::objectVariant(object), components);
            // A collection is taken apart, so an entity can land on several sheets. With X in
            // groups A and B, Y in A and Z in none, the sheets are A (X, Y), B (X) and a last one
            // (Z), which declare 3 + 2 + 2 = 7 rows.
            const QVariantList each = Platform::ToMany::isToMany(value)
                ? Platform::ToMany::elements(value)
                : QVariantList { value };
            bool joined = false;
            for (const QVariant &element : each) {
                // Null values form no group. An entity whose collection is empty or holds only
                // nulls never sets joined and goes to the last sheet.
                if (!element.isValid() || element.isNull())
                    continue;
                const QString key = identity(element);
                // Has to come before the append below, because members[key] creates the key, and
                // the value would then never enter the list.
                if (!members.contains(key))
                    values.append(element);
                members[key].append(object);
                joined = true;
            }
            if (!joined)
                withoutValue.append(object);
        }
        // Sorts only the values. The members are found again by identity, so they need not move
        // along. Without descriptors, the values stay in the order in which the entities first
        // brought them up.
        if (const auto order
            = VKTEntityGroupings::sortDescriptorsForGrouping(m_grouping, m_resultType))
            Platform::SortDescriptor::sortObjects(values, *order, VKTWorkbookCells::objectAccess());
        VKTWorkbookSheetNames names;
        // Writes one complete sheet, with a header of its own, and adds its rows to the total. The
        // title is made from the group's value and the number of its entities, and names turns it
        // into the sheet's name.
        const auto sheet = [&](const QVariant &value, const QList<ManagedObject *> &list) {
            const QString title = VKTEntityGroupings::titleForGrouping(m_grouping, value,
                                                                       quint64(list.size()), false)
                                      .string();
            writer.beginSheet(names.nameForTitle(title));
            rows.header();
            for (ManagedObject *object : list)
                rows.row(object);
            writer.endSheet();
            declaredRows += 1 + quint64(list.size());
        };
        for (const QVariant &value : std::as_const(values))
            sheet(value, members.value(identity(value)));
        // An invalid value stands for the group without one. The second condition matters when
        // there are no entities at all: the workbook then still gets one sheet, with just a
        // header.
        if (!withoutValue.isEmpty() || values.isEmpty())
            sheet(QVariant(), withoutValue);
    }
    // Goes in after the entity sheets and before the root element is closed. Its rows are not part
    // of declaredRows.
    if (m_infoSheet)
        spool->append(m_infoSheet->XMLStringWithContext(objects));
    spool->append("</workbook>\n");
    Platform::Error error;
    // A spool that could not be finished ends the run before m_excelExport is set, so a failed run
    // does not replace an earlier export object.
    if (!spool->finish(&error))
        return VKTActionResult::failureWithError(error);
    task.advance();
    m_excelExport = std::make_shared<VKTExcelExport>(std::shared_ptr<const VKTWorkbookSpool>(spool),
                                                     declaredRows, quint64(rows.kinds().size()));
    // The cancel is asked for here, after the rows are written and m_excelExport is set, so the
    // metrics are available for a cancelled run as well.
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    return VKTActionResult::unchanged();
}
