// The code-document table view and window over an opened, windowed project: the grid under
// both orientations with totals, row and header heights, selection moves, tool tips, a deleted
// entity; the window's runs, the quotations and title of a chosen cell, options that only
// redraw, compacting, the saved state and the Tools command.

#include "AnalysisTableWindowFixture.h"

#include "AnalysisTables/VKTTagDocumentTable.h"
#include "AnalysisTables/VKTTagDocumentTableOptions.h"
#include "AnalysisTablesUI/VKTTagDocumentTableArea.h"
#include "AnalysisTablesUI/VKTTagDocumentTableOptionsArea.h"
#include "AnalysisTablesUI/VKTTagDocumentTableWindowController.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTBoxArea.h"
#include "InterfaceUI/Tables/VKTAnalysisTableHeaderCell.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/Window.h"
#include "ProjectControllerUI/VKTPinnableWindow.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"

#include <QCheckBox>
#include <QPointer>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace AnalysisTablesUITest;

namespace {

// doc1: q1 coded K1 and K2, q2 coded K1; doc2: q3 coded K2; doc3 has no quotation. G = {doc1,
// doc2}; the code group CG = {K1, K3}; K3 codes nothing.
class TagDocumentFixture : public TableWindowFixture
{
protected:
    // The quotations must exist before the codes that are attached to them, and the documents and
    // codes before their groups.
    void SetUp() override
    {
        TableWindowFixture::SetUp();
        doc1 = document(u"doc1"_s);
        doc2 = document(u"doc2"_s);
        doc3 = document(u"doc3"_s);
        VKTQuotation *q1 = quote(doc1, 0, 10);
        VKTQuotation *q2 = quote(doc1, 20, 10);
        VKTQuotation *q3 = quote(doc2, 0, 10);
        k1 = tag(u"K1"_s, { q1, q2 });
        k2 = tag(u"K2"_s, { q1, q3 });
        k3 = tag(u"K3"_s);
        group = documentGroup(u"G"_s, { doc1, doc2 });
        codeGroup = tagGroup(u"CG"_s, { k1, k3 });
    }

    // Builds a table directly from entities, without a window or its runs. It gets default
    // options, so tests of the view change the options of the area and not those of the table.
    std::shared_ptr<const VKTTagDocumentTable> table(const QList<VKTEntity *> &documents,
                                                     const QList<VKTEntity *> &documentGroups,
                                                     const QList<VKTEntity *> &tags,
                                                     const QList<VKTEntity *> &tagGroups = {})
    {
        const auto ids = [](const QList<VKTEntity *> &entities) {
            QList<Platform::ObjectID> made;
            for (VKTEntity *entity : entities)
                made.append(entity->objectID());
            return made;
        };
        std::shared_ptr<const VKTTagDocumentTable> made;
        // The result is captured by reference and returned right after, which relies on
        // performAndWait not returning before the block has run.
        context->performAndWait([&] {
            made = VKTTagDocumentTable::make(
                Platform::ObjectID(), ids(documents), ids(documentGroups), ids(tags),
                ids(tagGroups), std::make_shared<VKTTagDocumentTableOptions>(), {}, context.get());
        });
        return made;
    }

    VKTDocument *doc1 = nullptr, *doc2 = nullptr, *doc3 = nullptr;
    VKTTag *k1 = nullptr, *k2 = nullptr, *k3 = nullptr;
    VKTEntityGroup *group = nullptr, *codeGroup = nullptr;
};

// The table area alone in a plain window: tests hand it a finished table, so no window controller
// decides what is computed.
class TagDocumentView : public TagDocumentFixture
{
protected:
    void SetUp() override
    {
        TagDocumentFixture::SetUp();
        area = new VKTTagDocumentTableArea(controller.get());
        host = new VKTAreaHost(QRect(0, 0, 800, 400));
        window.setContentView(host);
        window.resize(800, 400);
        host->setArea(area);
        window.show();
    }
    void TearDown() override
    {
        window.hide();
        TagDocumentFixture::TearDown();
    }
    // The identifiers in column order, so that one comparison checks which columns there are and
    // how they are arranged.
    QStringList columnIdentifiers() const
    {
        QStringList identifiers;
        for (Platform::TableColumn *column : area->tableView()->tableColumns())
            identifiers.append(column->identifier());
        return identifiers;
    }
    // Columns of entities are identified by the UUID in upper case without braces. QUuid writes
    // lower case, hence the conversion; without it no lookup by identifier would match.
    static QString uuidOf(VKTEntity *entity)
    {
        return entity->UUID().toString(QUuid::WithoutBraces).toUpper();
    }

    Platform::Window window;
    VKTAreaHost *host = nullptr;
    VKTTagDocumentTableArea *area = nullptr;
};

// Documents come before document groups, and the totals come last. Both orientations give four
// columns and four rows here (three entities and the totals), so the identifiers and row names,
// not the counts, tell them apart.
TEST_F(TagDocumentView, BothOrientationsWithTotals)
{
    area->setTagDocumentTable(table({ doc1, doc2 }, { group }, { k1, k2, k3 }));
    ASSERT_TRUE(area->showsTable());
    EXPECT_EQ(columnIdentifiers(),
              (QStringList { uuidOf(doc1), uuidOf(doc2), uuidOf(group),
                             u"VKTTagDocumentColumnTotals"_s }));
    EXPECT_EQ(area->numberOfRows(), 4u);
    EXPECT_EQ(area->nameForEntityInRow(0), u"K1"_s);
    EXPECT_TRUE(area->nameForEntityInRow(3).isEmpty()) << "the totals row";

    // The same table is turned without being made again: the codes become columns, and the rows
    // are doc1, doc2, G and the totals.
    area->options()->setOrientation(1);
    EXPECT_EQ(
        columnIdentifiers(),
        (QStringList { uuidOf(k1), uuidOf(k2), uuidOf(k3), u"VKTTagDocumentColumnTotals"_s }));
    EXPECT_EQ(area->numberOfRows(), 4u);
    // Row 2 is the group, after the two documents.
    EXPECT_EQ(area->nameForEntityInRow(2), u"G"_s);

    // Each switch takes away one line of totals, leaving the three by three entities.
    area->options()->setColumnTotals(false);
    area->options()->setRowTotals(false);
    EXPECT_EQ(area->numberOfColumns(), 3u);
    EXPECT_EQ(area->numberOfRows(), 3u);
}

TEST_F(TagDocumentView, RowAndHeaderHeightsFollowTheOptions)
{
    // The code group is there for the suffixes: the row headings reserve width for them only while
    // extended headers are shown.
    area->setTagDocumentTable(table({ doc1, doc2 }, { group }, { k1, k2 }, { codeGroup }));
    VKTTableView *values = area->tableView();
    EXPECT_EQ(values->headerView()->headerHeight(), 46);
    EXPECT_EQ(area->headerTableView()->headerView()->headerHeight(), 46);
    EXPECT_GT(area->maxSuffix1Width(), 0) << "the code group's size";
    EXPECT_GT(area->maxSuffix2Width(), 0);
    EXPECT_EQ(values->rowHeight(), 24);

    struct Case
    {
        const char *name;
        bool absolute, row, column, table;
        double height;
    };
    // The row is 36 high when absolute or row-relative is shown together with column- or
    // table-relative, and stays at 24 when only the first two are shown.
    const Case cases[] = {
        { "absolute and column-relative", true, false, true, false, 36 },
        { "absolute and row-relative", true, true, false, false, 24 },
        { "row- and table-relative", false, true, false, true, 36 },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // Every case sets all four switches, so none depends on what the case before it left on.
        // The height is checked only after the last one.
        area->options()->setAbsoluteFrequencies(test.absolute);
        area->options()->setRowRelativeFrequencies(test.row);
        area->options()->setColumnRelativeFrequencies(test.column);
        area->options()->setTableRelativeFrequencies(test.table);
        EXPECT_EQ(values->rowHeight(), test.height);
        // The row headings are a table of their own and must have the same row height, or they
        // would drift away from the values beside them.
        EXPECT_EQ(area->headerTableView()->rowHeight(), test.height);
    }
    // Without extended headers the header shrinks from 46 to 25 and both suffix widths fall back
    // to zero.
    area->options()->setShowsExtendedHeaders(false);
    EXPECT_EQ(values->headerView()->headerHeight(), 25);
    EXPECT_EQ(area->maxSuffix1Width(), 0);
    EXPECT_EQ(area->maxSuffix2Width(), 0);
}

TEST_F(TagDocumentView, SelectionMovesBeepAtTheEdgesAndToolTipsNameBothSides)
{
    Beeps beeps;
    // Two documents and the totals make columns 0 to 2; two codes and the totals make rows 0 to 2.
    area->setTagDocumentTable(table({ doc1, doc2 }, {}, { k1, k2 }));
    ASSERT_EQ(area->numberOfColumns(), 3u);
    area->moveRight();
    EXPECT_EQ(beeps.count, 1) << "no selection: the step right is not taken";
    EXPECT_EQ(area->selectedColumn(), VKTTagDocumentTableArea::NotFound);
    area->changeSelectedRow(0, 0);
    // Column 0 is the left edge, so this is the second beep. The next two steps go 0 to 1 to 2
    // silently, which shows that the totals column can be selected, and the step after them beeps
    // for the third time.
    area->moveLeft();
    EXPECT_EQ(beeps.count, 2);
    area->moveRight();
    area->moveRight();
    EXPECT_EQ(area->selectedColumn(), 2);
    area->moveRight();
    EXPECT_EQ(beeps.count, 3);

    VKTTableView *values = area->tableView();
    // Where an entity stands on both sides the tip gives column, then row. A totals side is left
    // out, so the corner of both totals has no tip. The heading of the totals row explains the
    // number instead.
    EXPECT_EQ(area->toolTipForCell(values, values->tableColumns().at(1), 0), u"doc2 \u2014 K1"_s);
    EXPECT_EQ(area->toolTipForCell(values, values->tableColumns().at(2), 1), u"K2"_s)
        << "the totals column names the row";
    EXPECT_TRUE(area->toolTipForCell(values, values->tableColumns().at(2), 2).isEmpty());
    EXPECT_EQ(area->toolTipForCell(area->headerTableView(), nullptr, 2),
              u"Number of quotations or words coded with selected codes"_s);
}

TEST_F(TagDocumentView, WidenedColumnsStayAndADeletedEntityShowsThePlaceholder)
{
    area->setTagDocumentTable(table({ doc1, doc2 }, {}, { k1 }));
    // A width that is not a default would be lost if an option that only redraws rebuilt the
    // columns at their initial width.
    area->tableView()->tableColumnWithIdentifier(uuidOf(doc2))->setWidth(333);
    area->options()->setTableRelativeFrequencies(true);
    EXPECT_EQ(area->tableView()->tableColumnWithIdentifier(uuidOf(doc2))->width(), 333);

    // The area still holds a table that was made with doc2. It drops to no columns at all and does
    // not go on with doc1 alone.
    change([&] { context->deleteObject(doc2); });
    EXPECT_FALSE(area->showsTable()) << "no table with a gap";
    EXPECT_EQ(area->numberOfColumns(), 0u);
}

// The headings' counts follow the query context's computations without a new table: the
// quotations of a document and of its group, the size of a group.
TEST_F(TagDocumentView, HeadingCountsFollowComputations)
{
    area->setTagDocumentTable(table({ doc1, doc2 }, { group }, { k1 }));
    ASSERT_TRUE(area->showsTable());
    // Finds the column by identifier at each call, so no column or heading pointer is kept between
    // changes. A heading that is not there gives an empty string, which makes the waiting
    // condition false and does not crash.
    const auto suffixOf = [&](VKTEntity *entity) {
        Platform::TableColumn *column
            = area->tableView()->tableColumnWithIdentifier(uuidOf(entity));
        auto *heading
            = column ? dynamic_cast<VKTAnalysisTableHeaderCell *>(column->headerCell()) : nullptr;
        return heading ? heading->vkt_additionalTextFieldCell()->stringValue() : QString();
    };
    // The counts arrive through the event loop, so the test waits for them. doc2 has q3, giving 1;
    // G has the two of doc1 and the one of doc2, giving 3.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return suffixOf(doc2).endsWith(u" 1"_s) && suffixOf(group).endsWith(u" 3"_s); }));

    // The new quotation raises doc2 from 1 to 2 and G from 3 to 4. doc3 has no quotation, so
    // adding it changes only the size of the group, from two documents to three.
    quote(doc2, 20, 10);
    change([&] { group->includedDocumentsSet().add(doc3); });
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return suffixOf(doc2).endsWith(u" 2"_s) && suffixOf(group).endsWith(u" 4"_s);
    })) << suffixOf(doc2).toStdString()
        << " / " << suffixOf(group).toStdString();
    EXPECT_TRUE(suffixOf(group).contains(u" 3 "_s)) << "three documents in the group";
    EXPECT_TRUE(suffixOf(doc1).endsWith(u" 2"_s));
}

// The whole window, opened through the windowed project, where checking entities and changing
// options start the runs that make the table.
class TagDocumentWindow : public TagDocumentFixture
{
protected:
    void SetUp() override
    {
        TagDocumentFixture::SetUp();
        // Registers the window's kind, which has to happen before the project can create one;
        // TearDown unregisters it again so that it does not reach other tests.
        VKTTagDocumentTableWindowController::install();
    }
    void TearDown() override
    {
        // The pointers are guarded because a controller may be gone by now, and a null one from a
        // failed cast is skipped as well.
        for (const QPointer<VKTTagDocumentTableWindowController> &made : std::as_const(windows)) {
            if (made && made->isWindowLoaded())
                made->window()->hide();
        }
        TagDocumentFixture::TearDown();
        VKTProjectWindowKinds::unregisterKind("VKTTagDocumentTableWindowController");
    }

    // Returns null when the project gives no controller of this class, so callers have to check
    // before they use it.
    VKTTagDocumentTableWindowController *open()
    {
        auto *made = qobject_cast<VKTTagDocumentTableWindowController *>(
            windowed->createTagDocumentTableWindowController());
        if (!made)
            return nullptr;
        made->showWindow(nullptr);
        windows.append(made);
        return made;
    }
    // Waits until more than the given number of runs have finished and none is loading. The number
    // must be read before the change that starts the run; read afterwards, a run that had already
    // finished would be waited for in vain.
    static bool computed(VKTTagDocumentTableWindowController *window, int runs)
    {
        return TavrelTest::processEventsUntil(
            [&] { return window->finishedRuns() > runs && !window->isLoadingValue(); });
    }
    // Checks the entities in their lists and waits for the table.
    static bool show(VKTTagDocumentTableWindowController *window,
                     const QList<VKTEntity *> &documents, const QList<VKTEntity *> &documentGroups,
                     const QList<VKTEntity *> &tags, const QList<VKTEntity *> &tagGroups = {})
    {
        // Read before the first check, since checking the lists one after another may start more
        // than one run. The wait then ends only when nothing is loading any more.
        const int runs = window->finishedRuns();
        const std::pair<VKTEntitySubsetSelectionArea *, QList<VKTEntity *>> lists[] = {
            { window->tagSelectionArea(), tags },
            { window->tagGroupSelectionArea(), tagGroups },
            { window->documentSelectionArea(), documents },
            { window->documentGroupSelectionArea(), documentGroups },
        };
        // An empty list is skipped and not unchecked: whatever was checked in it before stays
        // checked.
        for (const auto &[list, entities] : lists) {
            if (!entities.isEmpty() && !check(list, entities))
                return false;
        }
        return computed(window, runs) && window->tagDocumentTable()
            && window->tableArea()->showsTable();
    }

    QList<QPointer<VKTTagDocumentTableWindowController>> windows;
};

TEST_F(TagDocumentWindow, OneCheckedSideComputesNothing)
{
    VKTTagDocumentTableWindowController *window = open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(check(window->tagSelectionArea(), { k1, k2 }));
    // The condition is never true, so this handles events for the full 50 milliseconds and gives
    // an unwanted run time to start.
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(window->startedRuns(), 0);
    EXPECT_EQ(window->tableArea()->placeholderString(), u"No Values"_s);
    EXPECT_EQ(window->quotationsBoxArea()->title(), u"Quotations"_s);
    Item exportItem(u"exportTable:"_s);
    EXPECT_FALSE(window->validateUserInterfaceItem(exportItem));

    // Now both sides have an entity, and the first run starts.
    ASSERT_TRUE(check(window->documentGroupSelectionArea(), { group }));
    EXPECT_FALSE(window->validateUserInterfaceItem(exportItem)) << "not while computing";
    ASSERT_TRUE(computed(window, 0));
    EXPECT_TRUE(window->validateUserInterfaceItem(exportItem));
    // K1 codes q1 and q2, both in doc1, and nothing in doc2, so the group's cell counts 2.
    EXPECT_EQ(window->tagDocumentTable()->resultForColumn(0, 0, 0)->absoluteFrequency, 2);
}

TEST_F(TagDocumentWindow, AChosenCellTitlesTheBoxByItsTwoSides)
{
    VKTTagDocumentTableWindowController *window = open();
    ASSERT_TRUE(show(window, { doc1 }, { group }, { k1 }, { codeGroup }));
    // Columns doc1, G, totals; rows K1, CG, totals.
    struct Case
    {
        qint64 column, row;
        QString title;
    };
    // A totals column drops the document from the title and a totals row drops the code. With both
    // dropped the title is the same as without a selection.
    const Case cases[] = {
        { 0, 0, u"Quotations of Code K1 in Document doc1"_s },
        { 1, 0, u"Quotations of Code K1 in Document Group G"_s },
        { 0, 1, u"Quotations of Code Group CG in Document doc1"_s },
        { 1, 1, u"Quotations of Code Group CG in Document Group G"_s },
        { 2, 0, u"Quotations of Code K1"_s },
        { 2, 1, u"Quotations of Code Group CG"_s },
        { 0, 2, u"Quotations in Document doc1"_s },
        { 1, 2, u"Quotations in Document Group G"_s },
        { 2, 2, u"Quotations"_s },
        { VKTTagDocumentTableArea::NotFound, VKTTagDocumentTableArea::NotFound, u"Quotations"_s },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.title.toStdString());
        // The row comes first here, although the cases list the column first.
        window->tableArea()->changeSelectedRow(test.row, test.column);
        EXPECT_EQ(window->quotationsBoxArea()->title(), test.title);
    }
    // The quotations of K1 in doc1 (the lists' query reads the saved store).
    ASSERT_TRUE(controller->save());
    window->tableArea()->changeSelectedRow(0, 0);
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return window->quotationsArea()->entities().size() == 2; }));
    // q1 and q2 count once each, although K1 is checked both itself and as part of CG. q3 in doc2
    // stays out because only K2 codes it.
    window->tableArea()->changeSelectedRow(2, 1) /* totals row of G: K1 and CG's quotations */;
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return window->quotationsArea()->entities().size() == 2; }));
}

TEST_F(TagDocumentWindow, CountingOptionsRecomputeTheOthersOnlyRedraw)
{
    VKTTagDocumentTableWindowController *window = open();
    ASSERT_TRUE(show(window, { doc1, doc2 }, {}, { k1, k2 }));
    StateInvalidations invalidations(window);
    // Runs are compared by their start and not by their end, since the options must start them, or
    // not, within the call.
    int runs = window->startedRuns();
    window->options()->setAbsoluteFrequencies(false);
    window->options()->setRowTotals(false);
    // Setting the value it already has is no change, so three calls give two invalidations.
    window->options()->setRowTotals(false);
    EXPECT_EQ(window->startedRuns(), runs);
    EXPECT_EQ(invalidations.count, 2);
    // What is counted, how it is normalised and which side forms the columns each need a new
    // table, so every one of these starts exactly one run.
    for (const auto &set :
         std::initializer_list<std::function<void(VKTTagDocumentTableOptions &)>> {
             [](VKTTagDocumentTableOptions &o) { o.setCountWords(true); },
             [](VKTTagDocumentTableOptions &o) { o.setNormalizeCounts(true); },
             [](VKTTagDocumentTableOptions &o) { o.setOrientation(1); } }) {
        set(*window->options());
        EXPECT_EQ(window->startedRuns(), ++runs);
    }
    // The two options that only redraw and the three that recompute each made the saved state out
    // of date once.
    EXPECT_EQ(invalidations.count, 5);
    ASSERT_TRUE(computed(window, window->finishedRuns()));
    EXPECT_TRUE(window->tagDocumentTable()->options()->countWords())
        << "the run read a copy of the options as they were";
    // The table keeps that copy: what the window's options do afterwards is not the table's.
    window->options()->setBinarizeCounts(true);
    EXPECT_FALSE(window->tagDocumentTable()->options()->binarizeCounts());
    // Back to off, so that the click below has to turn it on.
    window->options()->setBinarizeCounts(false);

    // The options pane edits the window's own object.
    window->editOptions(window->optionsButton());
    ASSERT_NE(window->optionsArea(), nullptr);
    EXPECT_EQ(window->optionsArea()->options(), window->options());
    QCheckBox *box = window->optionsArea()->buttonForOption(u"binarizeCounts"_s);
    ASSERT_NE(box, nullptr);
    box->click();
    EXPECT_TRUE(window->options()->binarizeCounts());
}

TEST_F(TagDocumentWindow, CompactingUnchecksTheEntitiesOfEmptyRowsAndColumns)
{
    VKTTagDocumentTableWindowController *window = open();
    Beeps beeps;
    // Without a table there is nothing to compact, and the command only beeps.
    window->compactTable(nullptr);
    EXPECT_EQ(beeps.count, 1) << "no table";
    // doc3 has no quotation and K3 codes nothing, so their column and row are empty. G and CG are
    // not: K1 codes two quotations in doc1. CG stays checked although K3 belongs to it.
    ASSERT_TRUE(show(window, { doc1, doc3 }, { group }, { k1, k3 }, { codeGroup }));
    window->compactTable(nullptr);
    EXPECT_EQ(window->documents(), (QList<VKTEntity *> { doc1 }));
    EXPECT_EQ(window->documentGroups(), (QList<VKTEntity *> { group }));
    EXPECT_EQ(window->tags(), (QList<VKTEntity *> { k1 }));
    EXPECT_EQ(window->tagGroups(), (QList<VKTEntity *> { codeGroup }));
}

TEST_F(TagDocumentWindow, DeletedEntitiesLeaveTheSelections)
{
    VKTTagDocumentTableWindowController *window = open();
    ASSERT_TRUE(show(window, { doc1, doc2 }, {}, { k1 }));
    // Taken before the deletion, which itself starts the new run.
    const int runs = window->finishedRuns();
    change([&] { context->deleteObject(doc2); });
    EXPECT_EQ(window->documents(), (QList<VKTEntity *> { doc1 }));
    ASSERT_TRUE(computed(window, runs));
    // Unlike the view on its own, the window replaces the table by one made from the documents
    // that remain.
    EXPECT_EQ(window->tagDocumentTable()->documentIDs().size(), 1);
}

TEST_F(TagDocumentWindow, TheSavedStateRoundTrips)
{
    VKTTagDocumentTableWindowController *window = open();
    ASSERT_TRUE(show(window, { doc1 }, { group }, { k2 }));
    window->options()->setTableRelativeFrequencies(true);
    window->options()->setOrientation(1);
    // One less than the present count already satisfies the first half of the condition, so this
    // waits only until nothing is loading.
    ASSERT_TRUE(computed(window, window->finishedRuns() - 1));
    const QVariantMap state = window->stateDataForRestoration().value_or(QVariantMap());
    EXPECT_EQ(state.value(u"TableRelativeFrequencies"_s), QVariant(true));
    EXPECT_EQ(state.value(u"Orientation"_s).toULongLong(), 1u);

    auto *again = qobject_cast<VKTTagDocumentTableWindowController *>(
        windowed->createTagDocumentTableWindowController());
    windows.append(again);
    // A state with one key gone and two values of the wrong type. The rest must still be restored:
    // one bad entry does not reject the whole map.
    QVariantMap damaged = state;
    damaged.remove(u"Pinned"_s);
    damaged.insert(u"Frame"_s, 42);
    damaged.insert(u"CountWords"_s, 1);
    // Restored before the window is first shown, so the options can be read at once while the
    // checked entities follow through the event loop.
    again->restoreStateWithData(damaged);
    again->showWindow(nullptr);
    EXPECT_TRUE(again->options()->tableRelativeFrequencies());
    EXPECT_EQ(again->options()->orientation(), 1u);
    EXPECT_FALSE(again->options()->countWords()) << "a value of the wrong type is ignored";
    // Without its key the window comes up unpinned.
    EXPECT_FALSE(qobject_cast<VKTPinnableWindow *>(again->window())->isPinned());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return again->documents() == QList<VKTEntity *> { doc1 }
        && again->documentGroups() == QList<VKTEntity *> { group }
        && again->tags() == QList<VKTEntity *> { k2 };
    }));
    // The restored selection has both sides, so the second window computes its own first table.
    EXPECT_TRUE(computed(again, 0));

    // Restoring the options it has starts nothing.
    const int runs = again->startedRuns();
    // The undamaged state again, without the entry for the areas. It carries the orientation,
    // which would start a run if it differed, but equal values do not count as changes.
    QVariantMap optionsOnly = state;
    optionsOnly.remove(u"AreaHost"_s);
    again->restoreStateWithData(optionsOnly);
    EXPECT_EQ(again->startedRuns(), runs);
}

TEST_F(TagDocumentWindow, TheToolsCommandOpensTheWindow)
{
    Item item(u"openTagDocumentTable:"_s);
    EXPECT_TRUE(windowed->validateUserInterfaceItem(item));
    ASSERT_TRUE(windowed->performAction(u"openTagDocumentTable:"_s, nullptr));
    auto *first = qobject_cast<VKTTagDocumentTableWindowController *>(
        windowed->activeTagDocumentTableWindowController());
    ASSERT_NE(first, nullptr);
    // This window did not come from open(), so it is recorded here for TearDown to hide.
    windows.append(first);
    // A second command reuses the active window and does not create another one.
    ASSERT_TRUE(windowed->performAction(u"openTagDocumentTable:"_s, nullptr));
    EXPECT_EQ(windowed->activeTagDocumentTableWindowController(), first);
}

} // namespace
