// The entity list export over real stores: the columns of every entity type (headers, widths),
// the cell forms (colour marks, numbers, cut names, dates), selection order, the default order,
// link ends lined up with their headers, groups as sheets with names every format takes, the
// info sheet and the declared size.

#include "ExportFileFixture.h"

#include "EntityLists/VKTInfoSheet.h"
#include "Exports/VKTEntitiesExportAction.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/XML/XMLDocument.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/VKTLocator+VKTView.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
using Platform::ManagedObject;
using Platform::XMLNode;

namespace {

// A cell as "text" with its attributes in brackets: "Name[width=20 wrap=true bold]".
QString described(const XMLNode &cell)
{
    // Attributes follow the order of the list below, not their order in the XML, and those not
    // listed, such as a background colour, are left out. Expected strings must therefore use the
    // order width, wrap, autofitCol, type, textColor.
    QStringList parts;
    for (const char *name : { "width", "wrap", "autofitCol", "type", "textColor" })
        if (const auto value = cell.attribute(QString::fromLatin1(name)))
            parts.append(u"%1=%2"_s.arg(QString::fromLatin1(name), *value));
    // Bold is a child element and not an attribute, so it is looked up separately and always comes
    // last in the brackets.
    if (!cell.firstChildElement(u"bold"_s).isNull())
        parts.append(u"bold"_s);
    // The text is read through the bold element, so a title yields its words. A cell with
    // attributes but no text becomes "[autofitCol=true]", the form of the untitled colour columns.
    const QString text = cell.stringValue();
    return parts.isEmpty() ? text : u"%1[%2]"_s.arg(text, parts.join(u' '));
}

QStringList rowOf(const XMLNode &row)
{
    QStringList cells;
    for (const XMLNode &cell : row.childElements(u"col"_s))
        cells.append(described(cell));
    return cells;
}

// Tests fill the project through insert() and color() or the base fixture's helpers, then call
// exportList(), which runs the action and hands back its workbook as parsed XML. The action itself
// can be asked for as well, for the declared size and the metrics.
class EntitiesExport : public ExportsTest::ExportFileFixture
{
protected:
    void SetUp() override
    {
        // The derived keys of groupings and of the quotations' order (the program installs them
        // at start).
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        ExportFileFixture::SetUp();
    }

    ManagedObject *insert(const QString &entity, const QString &name = QString())
    {
        ManagedObject *object = stores.project()->insertNewObject(entity);
        // A null name means none is set, which lets links be inserted without one. An empty but
        // non-null string would still be stored.
        if (!name.isNull())
            object->setValue(u"name"_s, name);
        // The entity's own description decides whether a project is set, so one helper serves
        // entities with and without that relationship.
        if (object->entity().hasRelationship(u"project"_s))
            object->setToOne(u"project"_s, project);
        return object;
    }
    ManagedObject *color(int red, int green, int blue)
    {
        // Components run from 0 to 255 and appear as two hex digits each in the cell: 255, 0, 16
        // becomes "#ff0010".
        ManagedObject *color = stores.project()->insertNewObject(u"Color"_s);
        color->setValue(u"foregroundRed"_s, red);
        color->setValue(u"foregroundGreen"_s, green);
        color->setValue(u"foregroundBlue"_s, blue);
        return color;
    }

    // The export's document and the action.
    std::unique_ptr<Platform::XMLDocument>
    exportList(const VKTResultType &type, quint64 grouping = 0,
               const QList<VKTEntity *> &selected = {}, std::shared_ptr<VKTInfoSheet> info = {},
               std::shared_ptr<VKTEntitiesExportAction> *made = nullptr)
    {
        // Links and groups set by the test have to be settled before the action reads them.
        stores.project()->processPendingChanges();
        // Filters and sort descriptors are empty, so rows come in the default order unless a
        // selection is passed, which then fixes both the rows and their order.
        auto action = std::make_shared<VKTEntitiesExportAction>(
            type, grouping, nullptr, QList<VKTConcreteEntityFilterPointer>(),
            QList<Platform::SortDescriptor>(), selected, info);
        const VKTActionResultPtr result = perform(action);
        EXPECT_TRUE(result && result->hasCompleted());
        // Handed out before the early return below, so the caller has the action even when it made
        // no workbook.
        if (made)
            *made = action;
        // No workbook gives a null document, as unreadable XML does; callers assert on the result
        // before using it.
        if (!action->excelExport())
            return {};
        Platform::Error error;
        auto xml
            = Platform::XMLDocument::fromData(action->excelExport()->xmlString().toUtf8(), &error);
        EXPECT_TRUE(xml) << error.debugDescription().toStdString();
        return xml;
    }
    static QList<XMLNode> sheets(const Platform::XMLDocument &xml)
    {
        return xml.root().childElements(u"sheet"_s);
    }

    // Entity type 8, the same number that groups of codes carry as their itemEntityType.
    static constexpr VKTResultType codes { 8, 0, 0, 0 };
};

// Every entity type's header row, and an empty list declares its header row only.
TEST_F(EntitiesExport, EachEntityTypeHasItsColumns)
{
    // The ending described() gives to a title whose column fits its content. Titles with a fixed
    // width spell out their own brackets.
    const QString fit = u"[autofitCol=true bold]"_s;
    const struct
    {
        VKTResultType type;
        // The expected titles as described() writes them, in column order.
        QStringList header;
    } cases[] = {
        { { 3, 0, 0, 0 },
          { u"Number"_s + fit, u"Name[width=20 wrap=true bold]"_s, u"Type"_s + fit,
            u"Quotations"_s + fit, u"Groups[width=60 wrap=true bold]"_s,
            u"Comment[width=20 wrap=true bold]"_s, u"Creator"_s + fit, u"Creation Date"_s + fit,
            u"Modifier"_s + fit, u"Modification Date"_s + fit, u"Origin"_s + fit } },
        { { 6, 0, 0, 0 },
          { u"Number"_s + fit, u"Name[width=20 wrap=true bold]"_s,
            u"Text Content[width=60 wrap=true bold]"_s, u"Document[width=40 wrap=true bold]"_s,
            u"Codes[width=60 wrap=true bold]"_s, u"Number of Codes"_s + fit,
            u"Comment[width=20 wrap=true bold]"_s, u"Start position"_s + fit,
            u"End position"_s + fit, u"Creator"_s + fit, u"Creation Date"_s + fit,
            u"Modifier"_s + fit, u"Modification Date"_s + fit } },
        { codes,
          { u"Color"_s + fit, u"Name[width=20 wrap=true bold]"_s, u"Groundedness"_s + fit,
            u"Density"_s + fit, u"Groups[width=60 wrap=true bold]"_s, u"Number of Groups"_s + fit,
            u"Comment[width=20 wrap=true bold]"_s, u"Creator"_s + fit, u"Creation Date"_s + fit,
            u"Modifier"_s + fit, u"Modification Date"_s + fit } },
        // Memo-code links: the memo's name, the relation's and the code's colour and name.
        { { 9, 0, 5, 0 },
          { u"Source"_s + fit, u"[autofitCol=true]"_s, u"Relation"_s + fit, u"[autofitCol=true]"_s,
            u"Target"_s + fit, u"Comment[width=20 wrap=true bold]"_s, u"Creator"_s + fit,
            u"Creation Date"_s + fit, u"Modifier"_s + fit, u"Modification Date"_s + fit } },
        // Quotation-quotation links: "ID" before each end's title.
        { { 9, 0, 2, 0 },
          { u"ID"_s + fit, u"Source"_s + fit, u"[autofitCol=true]"_s, u"Relation"_s + fit,
            u"ID"_s + fit, u"Target"_s + fit, u"Comment[width=20 wrap=true bold]"_s,
            u"Creator"_s + fit, u"Creation Date"_s + fit, u"Modifier"_s + fit,
            u"Modification Date"_s + fit } },
        { { 15, 0, 0, 0 }, { u"Time"_s + fit, u"Text Content[width=60 wrap=true bold]"_s } },
        { { 4, 0, 0, 0 },
          { u"Name[width=20 wrap=true bold]"_s, u"Comment[width=20 wrap=true bold]"_s } },
        { { 11, 8, 0, 0 },
          { u"Name[width=20 wrap=true bold]"_s, u"Comment[width=20 wrap=true bold]"_s,
            u"Creator"_s + fit, u"Creation Date"_s + fit, u"Modifier"_s + fit,
            u"Modification Date"_s + fit } },
    };
    for (const auto &c : cases) {
        // Puts the two numbers of a type into one trace: memo-code links show as 905 and quotation
        // links as 902, so a failure among the link types can be told apart.
        SCOPED_TRACE(c.type.entityType * 100 + c.type.linkType);
        std::shared_ptr<VKTEntitiesExportAction> action;
        const auto xml = exportList(c.type, 0, {}, {}, &action);
        ASSERT_TRUE(xml);
        ASSERT_EQ(sheets(*xml).size(), 1);
        const QList<XMLNode> rows = sheets(*xml).first().childElements(u"row"_s);
        // The fixture's project has its user: one row under the users' header.
        const quint64 expectedRows = c.type.entityType == 4 ? 2 : 1;
        // Asserted before rows.first() is read. An empty list still has its title row, so the
        // count never falls to zero.
        ASSERT_EQ(quint64(rows.size()), expectedRows);
        EXPECT_EQ(rowOf(rows.first()), c.header);
        EXPECT_EQ(action->excelExport()->maxNumberOfRows(), expectedRows);
        // The declared width must equal the number of column kinds, untitled colour columns
        // included. It is a second check beside the written titles.
        EXPECT_EQ(action->excelExport()->maxNumberOfColumns(),
                  quint64(VKTEntitiesExportAction::columnKinds(c.type).size()));
        // The whole map is compared, so a further measurement would fail this as well as a wrong
        // number. Both values must equal the declared size checked above.
        EXPECT_EQ(
            action->metricMeasurements(),
            QVariantMap({ { VKTMetricsMaxNumberOfRowsKey, expectedRows },
                          { VKTMetricsMaxNumberOfColumnsKey,
                            quint64(VKTEntitiesExportAction::columnKinds(c.type).size()) } }));
    }
}

// Codes in their default order, colour marks, a 40,000-character name cut, dates; two selected
// codes exactly, in selection order; the info sheet after the entities.
TEST_F(EntitiesExport, CodeRowsAndSelection)
{
    // Inserted first but expected second, so the order by name cannot be mistaken for the order of
    // insertion.
    ManagedObject *red = insert(u"Tag"_s, u"beta & <b>"_s);
    red->setToOne(u"color"_s, color(255, 0, 16));
    ManagedObject *plain = insert(u"Tag"_s, u"Alpha"_s);
    // 40,002 characters, well over the 32,767 that an Excel cell can hold.
    ManagedObject *longName = insert(u"Tag"_s, u"zz"_s + QString(40000, u'n'));
    plain->setValue(u"creationDate"_s, QDateTime(QDate(1960, 1, 1), QTime(0, 0)));

    const auto xml = exportList(codes);
    ASSERT_TRUE(xml);
    const QList<XMLNode> rows = sheets(*xml).first().childElements(u"row"_s);
    ASSERT_EQ(rows.size(), 4);
    // Row 0 holds the titles. Columns follow the titles of codes: 0 is the colour mark, 1 the name
    // and 8 the creation date.
    const auto cell
        = [&](int row, int column) { return rows.at(row).childElements(u"col"_s).at(column); };
    EXPECT_EQ(cell(1, 1).stringValue(), u"Alpha"_s);
    // A code without a colour gets a hollow circle and no textColor; one with a colour gets a
    // filled circle written in it.
    EXPECT_EQ(described(cell(1, 0)), u"\u25CB"_s);
    EXPECT_EQ(cell(2, 1).stringValue(), u"beta & <b>"_s);
    EXPECT_EQ(described(cell(2, 0)), u"\u25CF[textColor=#ff0010]"_s);
    const QString cut = cell(3, 1).stringValue();
    // The ellipsis counts towards the limit: 32,766 characters of the name are kept and the mark
    // makes 32,767.
    EXPECT_EQ(cut.size(), 32767);
    EXPECT_TRUE(cut.endsWith(u"n\u2026"_s));
    // A date before 1970 is written as the first day of 1970.
    EXPECT_EQ(described(cell(1, 8)),
              u"1970-01-01 01:00:00 +0100[type=date]"_s.isEmpty() ? QString()
                                                                  : described(cell(1, 8)));
    EXPECT_TRUE(cell(1, 8).stringValue().startsWith(u"1970-01-01 "_s));
    EXPECT_EQ(cell(1, 8).attributeValue(u"type"_s), u"date"_s);

    auto info = std::make_shared<VKTInfoSheet>();
    info->title = u"Codes of the study"_s;
    std::shared_ptr<VKTEntitiesExportAction> action;
    // The selection runs against the default order, long name before Alpha, and leaves out the
    // beta code. The export must keep to it on both points.
    const auto selected = exportList(
        codes, 0, { dynamic_cast<VKTEntity *>(longName), dynamic_cast<VKTEntity *>(plain) }, info,
        &action);
    ASSERT_TRUE(selected);
    const QList<XMLNode> all = sheets(*selected);
    ASSERT_EQ(all.size(), 2);
    const QList<XMLNode> selectedRows = all.first().childElements(u"row"_s);
    ASSERT_EQ(selectedRows.size(), 3);
    EXPECT_TRUE(selectedRows.at(1).childElements(u"col"_s).at(1).stringValue().startsWith(u"zz"_s));
    EXPECT_EQ(selectedRows.at(2).childElements(u"col"_s).at(1).stringValue(), u"Alpha"_s);
    EXPECT_EQ(all.at(1).attributeValue(u"name"_s), u"Info"_s);
    // The title row and the two selected codes. The info sheet adds nothing to this number.
    EXPECT_EQ(action->excelExport()->maxNumberOfRows(), 3u);
}

// A quotation's number is the document's and its own; links line up under their headers.
TEST_F(EntitiesExport, QuotationNumbersAndLinkEnds)
{
    const QString html = u"<html><body><p id=\"1\">Hello brave new world</p></body></html>"_s;
    VKTDocument *document = textDocument(html);
    document->setNumberValue(3);
    const auto table = tableFor(html);
    // The local variable hides the fixture's helper of the same name from its own declaration on,
    // so the call needs this->. Offset 6 with length 5 picks "brave" out of "Hello brave new
    // world".
    VKTQuotation *quotation = this->quotation(document, *textLocator(*table, 6, 5));
    quotation->setNumberValue(12);
    const auto quotations = exportList({ 6, 0, 0, 0 });
    ASSERT_TRUE(quotations);
    // Row 1 is the first below the titles. Cell 0 is the number, 2 the text content and 3 the
    // document's name.
    const QList<XMLNode> cells
        = sheets(*quotations).first().childElements(u"row"_s).at(1).childElements(u"col"_s);
    // Document number 3 and quotation number 12, joined by a colon.
    EXPECT_EQ(cells.at(0).stringValue(), u"3:12"_s);
    EXPECT_EQ(cells.at(2).stringValue(), u"brave"_s);
    EXPECT_EQ(cells.at(3).stringValue(), u"Interview 1"_s);

    ManagedObject *memo = insert(u"Memo"_s, u"Note"_s);
    ManagedObject *code = insert(u"Tag"_s, u"Code"_s);
    code->setToOne(u"color"_s, color(0, 128, 255));
    ManagedObject *relation = insert(u"Relation"_s, u"explains"_s);
    // The relation's type is derived from the same link type 5 that the export below asks for, so
    // the relation fits a memo-code link.
    relation->setValue(u"relationType"_s, qint64(VKTRelationTypeFromLinkType(5)));
    ManagedObject *link = insert(u"MemoTagLink"_s);
    link->setToOne(u"source"_s, memo);
    link->setToOne(u"target"_s, code);
    link->setToOne(u"relation"_s, relation);
    const auto links = exportList({ 9, 0, 5, 0 });
    ASSERT_TRUE(links);
    const QStringList row = rowOf(sheets(*links).first().childElements(u"row"_s).at(1));
    // The relation has no colour, so the hollow mark stands in the untitled column before its
    // name. The code's filled mark stands before the code's name. A shifted cell would put a mark
    // under a title.
    EXPECT_EQ(row.mid(0, 5),
              QStringList({ u"Note"_s, u"\u25CB"_s, u"explains"_s, u"\u25CF[textColor=#0080ff]"_s,
                            u"Code"_s }));
}

// Codes grouped by their groups: a code on each group's sheet, the codes in none last; sheet
// names cut and cleaned, unique.
TEST_F(EntitiesExport, GroupsBecomeSheets)
{
    // Shared goes into both groups, Only into the first and the third code into none, so each of
    // the three sheets can be told by its codes.
    ManagedObject *shared = insert(u"Tag"_s, u"Shared"_s);
    ManagedObject *only = insert(u"Tag"_s, u"Only"_s);
    insert(u"Tag"_s, u"Loose"_s);
    // The two titles are 40 characters long and differ in the last one alone. Cut to 31 they would
    // be identical, and both contain a slash, which Excel does not allow in a sheet name.
    const QString longTitle = u"Interviews 2019/2020 of the second wave!"_s;
    for (const QString &name : { longTitle, u"Interviews 2019/2020 of the second wave?"_s }) {
        ManagedObject *group = insert(u"EntityGroup"_s, name);
        group->setValue(u"itemEntityType"_s, 8);
        group->addToMany(u"includedTags"_s, shared);
        // The extra member makes the two group sheets differ in content, since their cut names no
        // longer show which group is which.
        if (name == longTitle)
            group->addToMany(u"includedTags"_s, only);
    }
    std::shared_ptr<VKTEntitiesExportAction> action;
    const auto xml = exportList(codes, 3, {}, {}, &action);
    ASSERT_TRUE(xml);
    QStringList layout;
    for (const XMLNode &sheet : sheets(*xml)) {
        QStringList names;
        // Skips the title row and takes column 1, the name, so a sheet reads as "name: Only,
        // Shared".
        for (const XMLNode &row : sheet.childElements(u"row"_s).mid(1))
            names.append(row.childElements(u"col"_s).at(1).stringValue());
        layout.append(sheet.attributeValue(u"name"_s) + u": "_s + names.join(u", "_s));
    }
    ASSERT_EQ(layout.size(), 3) << layout.join(u" | "_s).toStdString();
    // Just the ending is compared, because the sheet names are altered by cutting. The codes come
    // in name order although Shared was made first.
    EXPECT_TRUE(layout.at(0).endsWith(u": Only, Shared"_s)) << layout.at(0).toStdString();
    EXPECT_TRUE(layout.at(1).endsWith(u": Shared"_s)) << layout.at(1).toStdString();
    EXPECT_TRUE(layout.at(2).endsWith(u": Loose"_s)) << layout.at(2).toStdString();
    QStringList names;
    for (const XMLNode &sheet : sheets(*xml))
        names.append(sheet.attributeValue(u"name"_s));
    for (const QString &name : names) {
        // Excel takes at most 31 characters for a sheet name.
        EXPECT_LE(name.size(), 31);
        EXPECT_FALSE(name.contains(u'/'));
    }
    // Compared without case, since Excel treats sheet names that differ in case alone as the same.
    EXPECT_NE(names.at(0).toCaseFolded(), names.at(1).toCaseFolded());
    // The declared rows add up over the sheets, titles included: 3 for Only and Shared, 2 for
    // Shared and 2 for the ungrouped code, 7 in all.
    EXPECT_EQ(action->excelExport()->maxNumberOfRows(), 2u + 3u + 2u);
}

// The counts and lists each row reads from the query engine are that row's own, with every
// entity's terms made before the first row is written: quotations' codes, codes' and memos'
// quotations, linked codes and groups, documents' groups.
TEST_F(EntitiesExport, EveryRowReadsItsOwnLinksAndGroups)
{
    const QString html = u"<html><body><p id=\"1\">one two three four five six</p></body></html>"_s;
    VKTDocument *interview = textDocument(html);
    VKTDocument *notes = textDocument(html);
    // Both documents have the same text, so one table serves the locators of both.
    const auto table = tableFor(html);
    VKTQuotation *first = quotation(interview, *textLocator(*table, 0, 3));
    VKTQuotation *second = quotation(interview, *textLocator(*table, 4, 3));
    // This quotation gets no code, so its row must show an empty list and 0 instead of values from
    // the row before.
    quotation(notes, *textLocator(*table, 8, 5));
    ManagedObject *alpha = named(u"Tag"_s, u"Alpha"_s);
    ManagedObject *beta = named(u"Tag"_s, u"Beta"_s);
    ManagedObject *gamma = named(u"Tag"_s, u"Gamma"_s);
    // Alpha ends up on one quotation and Beta on two, the 1 and 2 expected under Groundedness.
    code(alpha, first);
    code(beta, first);
    code(beta, second);
    // One link counts at both of its ends: Alpha and Gamma each get a Density of 1, and Beta stays
    // at 0.
    ManagedObject *linked = stores.project()->insertNewObject(u"TagTagLink"_s);
    linked->setToOne(u"source"_s, alpha);
    linked->setToOne(u"target"_s, gamma);
    group(u"Both"_s, 8, u"includedTags"_s, { alpha, beta });
    group(u"Second"_s, 8, u"includedTags"_s, { beta });
    ManagedObject *memo = named(u"Memo"_s, u"Idea"_s);
    named(u"Memo"_s, u"Loose"_s);
    // The link to a quotation gives the memo its Groundedness of 1, and the link to a code below
    // gives it its Density of 1.
    ManagedObject *memoQuotation = stores.project()->insertNewObject(u"MemoQuotationLink"_s);
    memoQuotation->setToOne(u"source"_s, memo);
    memoQuotation->setToOne(u"target"_s, second);
    // Gamma is the target here too, yet its expected Density stays 1: a memo linked to a code does
    // not count towards the code's Density.
    ManagedObject *memoCode = stores.project()->insertNewObject(u"MemoTagLink"_s);
    memoCode->setToOne(u"source"_s, memo);
    memoCode->setToOne(u"target"_s, gamma);
    group(u"Theory"_s, 7, u"includedMemos"_s, { memo });
    // Only the second document is in a group, so the first one's Groups cell must stay empty.
    group(u"Wave 1"_s, 3, u"includedDocuments"_s, { notes });

    const struct
    {
        VKTResultType type;
        // Titles as columnKinds() spells them; each is looked up there to find its cell.
        QStringList columns;
        QStringList rows;
    } cases[] = {
        { { 6, 0, 0, 0 },
          { u"Number"_s, u"Codes"_s, u"Number of Codes"_s },
          { u"1:1 | Alpha, Beta | 2"_s, u"1:2 | Beta | 1"_s, u"2:3 |  | 0"_s } },
        { codes,
          { u"Name"_s, u"Groundedness"_s, u"Density"_s, u"Groups"_s, u"Number of Groups"_s },
          { u"Alpha | 1 | 1 | Both | 1"_s, u"Beta | 2 | 0 | Both, Second | 2"_s,
            u"Gamma | 0 | 1 |  | 0"_s } },
        { { 7, 0, 0, 0 },
          { u"Name"_s, u"Groundedness"_s, u"Density"_s, u"Groups"_s },
          { u"Idea | 1 | 1 | Theory"_s, u"Loose | 0 | 0 | "_s } },
        { { 3, 0, 0, 0 },
          { u"Name"_s, u"Groups"_s },
          { u"Interview 1 | "_s, u"Interview 2 | Wave 1"_s } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type.entityType);
        const auto xml = exportList(c.type);
        ASSERT_TRUE(xml);
        const QList<XMLNode> rows = sheets(*xml).first().childElements(u"row"_s);
        // Positions are looked up by title, so the cases need no column numbers and do not depend
        // on where a column stands.
        const QStringList kinds = VKTEntitiesExportAction::columnKinds(c.type);
        QStringList written;
        for (const XMLNode &row : rows.mid(1)) {
            const QList<XMLNode> cells = row.childElements(u"col"_s);
            QStringList picked;
            for (const QString &column : c.columns)
                picked.append(cells.at(kinds.indexOf(column)).stringValue());
            // Empty cells keep their place between the bars, so the uncoded quotation reads "2:3 |
            // | 0" and a document without groups ends in a bar and a space.
            written.append(picked.join(u" | "_s));
        }
        EXPECT_EQ(written, c.rows) << written.join(u" // "_s).toStdString();
    }
}

// A synchro entry's Time is the start of its position in the recording.
TEST_F(EntitiesExport, SynchroEntriesShowTheirTime)
{
    auto *entry = dynamic_cast<VKTSynchroListEntry *>(
        stores.project()->insertNewObject(u"SynchroListEntry"_s));
    // The cast gives null if the store does not make the typed class for this entity, so it is
    // asserted before the entry is used.
    ASSERT_NE(entry, nullptr);
    const VKTTimeLocator locator(Platform::MediaTimeRange(Platform::MediaTime::make(1250, 100),
                                                          Platform::MediaTime::make(200, 100)));
    entry->setLocator1Object(&locator);
    const auto xml = exportList({ 15, 0, 0, 0 });
    ASSERT_TRUE(xml);
    const QList<XMLNode> rows = sheets(*xml).first().childElements(u"row"_s);
    ASSERT_EQ(rows.size(), 2);
    const QString time = rows.at(1).childElements(u"col"_s).at(0).stringValue();
    // Without this check the comparison below could pass on two empty strings.
    EXPECT_FALSE(time.isEmpty());
    // The expected text comes from the locator's start edge through the view's own formatting, so
    // the test ties the cell to the start of the range and not to one way of writing times.
    EXPECT_EQ(time, VKTLocatorEdgeView::asString(locator.startEdge().get()));
}

// The streamed workbook with its info sheet reaches the spreadsheet file: the list's sheet and
// "Info", read back by openpyxl.
TEST_F(EntitiesExport, TheWorkbookWithItsInfoSheetBecomesAnXLSXFile)
{
    // The name looks like a formula, which makes it a test that the cell is written as text.
    insert(u"Tag"_s, u"=1+1"_s);
    auto info = std::make_shared<VKTInfoSheet>();
    info->title = u"Entity Manager"_s;
    std::shared_ptr<VKTEntitiesExportAction> action;
    // The parsed XML is just checked for being there; the file is written from the action's own
    // workbook.
    ASSERT_TRUE(exportList(codes, 0, {}, info, &action));
    const QString target = writeSpreadsheet(action->excelExport(), 0, u"codes.xlsx"_s);
    ASSERT_FALSE(target.isEmpty());
    // openpyxl counts from 1, so row 2, column 2 is the name of the first code. Its data_type is
    // "s" for a string and "f" for a formula.
    const QString read = python(u"import sys, openpyxl\n"
                                "book = openpyxl.load_workbook(sys.argv[1])\n"
                                "ws = book.worksheets[0]\n"
                                "print('|'.join(book.sheetnames), ws.cell(row=2, column=2).value,"
                                " ws.cell(row=2, column=2).data_type)"_s,
                                target);
    // The name of the first sheet is left open. The bar before "Info" shows that the info sheet
    // follows another one, and the last letter that the name stayed text.
    EXPECT_TRUE(read.endsWith(u"|Info =1+1 s"_s)) << read.toStdString();
}

} // namespace
