// The code co-occurrence window over an opened, windowed project: no run with one list empty,
// the computed table, the quotations of a chosen cell and their box titles, options that only
// redraw, compacting, export enabling, a global code filter, the saved state, and the window from
// the Tools command.

#include "AnalysisTableWindowFixture.h"

#include "AnalysisTables/VKTTagCooccurrenceTable.h"
#include "AnalysisTables/VKTTagCooccurrenceTableOptions.h"
#include "AnalysisTablesUI/VKTTagCooccurrenceTableArea.h"
#include "AnalysisTablesUI/VKTTagCooccurrenceTableWindowController.h"
#include "Areas/VKTBoxArea.h"
#include "Platform/AppKit/ModifierSource.h"
#include "Platform/AppKit/Window.h"
#include "ProjectControllerUI/VKTPinnableWindow.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "Query/VKTEntityFilter.h"

#include <QPointer>

using namespace Qt::StringLiterals;
using namespace AnalysisTablesUITest;

namespace {

// One document: q1 [0, 10) coded A and B, q2 [5, 15) coded A, q3 [20, 30) coded B, q4 [40, 50)
// coded C. (A, B) pairs (q1, q1) and (q2, q1); nothing meets C.
class CooccurrenceWindow : public TableWindowFixture
{
protected:
    void SetUp() override
    {
        TableWindowFixture::SetUp();
        // Comes before the first window is created; TearDown takes the kind out again under the
        // class name.
        VKTTagCooccurrenceTableWindowController::install();
        VKTDocument *interview = document(u"Interview"_s);
        // The expected pair counts in the tests below rest on these ranges. q1 and q2 share [5,
        // 10), while q3 starts at 20 and q4 at 40, clear of everything else. So only q1 and q2
        // meet each other, and each quotation meets itself where it carries both codes.
        q1 = quote(interview, 0, 10);
        q2 = quote(interview, 5, 10);
        q3 = quote(interview, 20, 10);
        q4 = quote(interview, 40, 10);
        a = tag(u"A"_s, { q1, q2 });
        b = tag(u"B"_s, { q1, q3 });
        c = tag(u"C"_s, { q4 });
    }
    void TearDown() override
    {
        // Windows are hidden before the base class closes the project under them. A QPointer is
        // null once its controller has been deleted, and isWindowLoaded() is asked first so that
        // window() is not called for a window that was not loaded.
        for (const QPointer<VKTTagCooccurrenceTableWindowController> &made :
             std::as_const(windows)) {
            if (made && made->isWindowLoaded())
                made->window()->hide();
        }
        TableWindowFixture::TearDown();
        VKTProjectWindowKinds::unregisterKind("VKTTagCooccurrenceTableWindowController");
    }

    // Creates and shows a new window at each call and notes it for TearDown. Returns nullptr when
    // the project's controller makes something else, so tests assert on the result or use it
    // through show().
    VKTTagCooccurrenceTableWindowController *open()
    {
        auto *made = qobject_cast<VKTTagCooccurrenceTableWindowController *>(
            windowed->createTagCooccurrenceTableWindowController());
        if (!made)
            return nullptr;
        made->showWindow(nullptr);
        windows.append(made);
        return made;
    }
    // Waits until \a window has shown a table finished after \a runs.
    static bool computed(VKTTagCooccurrenceTableWindowController *window, int runs)
    {
        // The count must be strictly above runs, so read runs before the change that starts the
        // computation; read afterwards, it may already include the awaited run and the wait would
        // time out. The second condition covers a further run that is still under way.
        return TavrelTest::processEventsUntil(
            [&] { return window->finishedRuns() > runs && !window->isLoadingValue(); });
    }
    // Checks \a columns and \a rows and waits for the table of both.
    static bool show(VKTTagCooccurrenceTableWindowController *window,
                     const QList<VKTEntity *> &columns, const QList<VKTEntity *> &rows)
    {
        // Read before either list is touched, because checking the first list can already start a
        // run when the other one has checks. If the checks bring about no new run, the wait fails
        // and show() returns false.
        const int runs = window->finishedRuns();
        return check(window->firstTagsSelectionArea(), columns)
            && check(window->secondTagsSelectionArea(), rows) && computed(window, runs)
            && window->tagCooccurrenceTable() && window->tableArea()->showsTable();
    }
    // Column and row are counted as displayed, since the current orientation is passed along. A
    // cell without a result counts as 0. The window must already have a table.
    static qsizetype pairs(VKTTagCooccurrenceTableWindowController *window, qint64 column,
                           qint64 row)
    {
        const auto result = window->tagCooccurrenceTable()->resultForColumn(
            column, row, window->options()->orientation());
        return result ? result->numberOfCooccurrences() : 0;
    }

    // These objects belong to the main context; the pointers only name them for the tests.
    VKTQuotation *q1 = nullptr, *q2 = nullptr, *q3 = nullptr, *q4 = nullptr;
    VKTTag *a = nullptr, *b = nullptr, *c = nullptr;
    // Does not own the controllers. One may be listed twice, as in the test of the Tools command,
    // which only means that it is hidden twice.
    QList<QPointer<VKTTagCooccurrenceTableWindowController>> windows;
};

TEST_F(CooccurrenceWindow, OneCheckedListComputesNothingAndBothShowTheTable)
{
    VKTTagCooccurrenceTableWindowController *window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->tableArea()->placeholderString(), u"No Values"_s);
    EXPECT_EQ(window->tableArea()->placeholderSecondaryString(),
              u"Please select row and column codes from the lists."_s);

    ASSERT_TRUE(check(window->firstTagsSelectionArea(), { a, b }));
    // That no run starts cannot be waited for, so the test gives a wrongly started one a fixed 50
    // ms to show itself.
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(window->startedRuns(), 0);
    EXPECT_FALSE(window->isLoadingValue());
    EXPECT_EQ(window->tableArea()->placeholderString(), u"No Values"_s);
    Item exportItem(u"exportTable:"_s);
    EXPECT_FALSE(window->validateUserInterfaceItem(exportItem));

    const int runs = window->finishedRuns();
    ASSERT_TRUE(check(window->secondTagsSelectionArea(), { a, b, c }));
    // check() processes no events after setting the selection, so the window has to enter its
    // loading state, with its placeholder, within that very call.
    EXPECT_TRUE(window->isLoadingValue());
    EXPECT_EQ(window->tableArea()->placeholderString(), u"Calculating…"_s);
    EXPECT_FALSE(window->validateUserInterfaceItem(exportItem)) << "not while computing";
    ASSERT_TRUE(computed(window, runs));
    ASSERT_TRUE(window->tagCooccurrenceTable());
    EXPECT_EQ(window->tableArea()->numberOfColumns(), 2u);
    EXPECT_EQ(window->tableArea()->numberOfRows(), 3u);
    // Column 0 is A with q1 and q2, row 1 is B with q1 and q3. q1 meets itself and q2 meets q1,
    // which makes 2; q3 meets neither.
    EXPECT_EQ(pairs(window, 0, 1), 2) << "A against B";
    EXPECT_EQ(pairs(window, 0, 2), 0) << "nothing meets C";
    EXPECT_TRUE(window->validateUserInterfaceItem(exportItem));
}

// A quotation coded after the table was shown counts in the next table, saved or not.
TEST_F(CooccurrenceWindow, ANewCodingRecomputesWithTheUnsavedQuotation)
{
    VKTTagCooccurrenceTableWindowController *window = open();
    ASSERT_TRUE(show(window, { a }, { b }));
    EXPECT_EQ(pairs(window, 0, 0), 2);
    // Taken before the new coding, so that the recomputation it sets off is the run waited for.
    const int runs = window->finishedRuns();
    code(b, { q2 });
    ASSERT_TRUE(computed(window, runs));
    // A has q1 and q2, B now has q1, q2 and q3. Each of A's two quotations meets both q1 and q2,
    // so there are 2 x 2 = 4 pairs, and q3 still adds none.
    EXPECT_EQ(pairs(window, 0, 0), 4) << "q1 and q2 overlap and both carry A and B";
}

TEST_F(CooccurrenceWindow, AChosenCellListsTheQuotationsOfBothCodes)
{
    VKTTagCooccurrenceTableWindowController *window = open();
    ASSERT_TRUE(show(window, { a, b }, { a, b }));
    VKTTagCooccurrenceTableArea *area = window->tableArea();

    struct Case
    {
        const char *name;
        // Row comes before column here, as in changeSelectedRow(), while pairs() takes the column
        // first.
        qint64 row, column;
        QString sourceTitle, targetTitle;
        bool lists;
    };
    // With A and B in both lists, row 1 and column 0 is the cell of A against B. The cell at (0,
    // 0) sets A against itself and must look just like no selection: general titles and nothing
    // listed.
    const Case cases[] = {
        { "A against B", 1, 0, u"Quotations of Code A"_s, u"Quotations of Code B"_s, true },
        { "the same code", 0, 0, u"Quotations of Column Code"_s, u"Quotations of Row Code"_s,
          false },
        { "no cell", VKTTagCooccurrenceTableArea::NotFound, VKTTagCooccurrenceTableArea::NotFound,
          u"Quotations of Column Code"_s, u"Quotations of Row Code"_s, false },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const auto before = window->sourceQuotationsArea()->infoSheet();
        area->changeSelectedRow(test.row, test.column);
        EXPECT_EQ(window->sourceQuotationsBoxArea()->title(), test.sourceTitle);
        EXPECT_EQ(window->targetQuotationsBoxArea()->title(), test.targetTitle);
        EXPECT_NE(window->sourceQuotationsArea()->infoSheet(), before)
            << "the info sheets are replaced in every case";
        const VKTEphemeralQueryTermPointer term = window->sourceQuotationsArea()->filterQueryTerm();
        // A term is required in every case, also where the lists stay empty. Only a cell of two
        // different codes has sub-terms, two of them; the other cases have none and use another
        // operation.
        ASSERT_TRUE(term);
        EXPECT_EQ(term->operation(), test.lists ? 29u : 23u);
        EXPECT_EQ(term->subTerms().size(), test.lists ? 2 : 0);
    }
    // The column list shows A's quotations meeting one of B: q1 and q2 (the lists' query reads
    // the saved positions).
    ASSERT_TRUE(controller->save());
    // The last case left no cell selected, so choosing this one again after the save gives the
    // lists a fresh query.
    area->changeSelectedRow(1, 0);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        const QList<VKTEntity *> shown = window->sourceQuotationsArea()->entities();
        return shown.size() == 2 && shown.contains(q1) && shown.contains(q2);
    }));
    // The row's list works the other way round and shows B's quotations that meet one of A. q1
    // does, while q3 at [20, 30) meets neither q1 nor q2.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        const QList<VKTEntity *> shown = window->targetQuotationsArea()->entities();
        return shown.size() == 1 && shown.contains(q1);
    }));
}

TEST_F(CooccurrenceWindow, OptionsRedrawOnlyAndMakeTheStateOutOfDate)
{
    VKTTagCooccurrenceTableWindowController *window = open();
    ASSERT_TRUE(show(window, { a, b }, { c }));
    // Started runs are compared, not finished ones, so a run that has only just begun would be
    // noticed too.
    const int runs = window->startedRuns();
    StateInvalidations invalidations(window);
    window->options()->setOrientation(1);
    window->options()->setShowsCoefficients(true);
    // Repeats the value just set, so of these three calls only the orientation and the first
    // coefficients call may invalidate the state.
    window->options()->setShowsCoefficients(true);
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(window->startedRuns(), runs);
    EXPECT_EQ(invalidations.count, 2) << "setting an option to its value marks nothing";
    // The lists hold A and B as columns and C as the row, which gives two columns. Transposed, C
    // is the only column.
    EXPECT_EQ(window->tableArea()->numberOfColumns(), 1u) << "transposed";
}

// Only codes whose whole column or row is empty lose their checks; without a table the command
// beeps and changes nothing.
TEST_F(CooccurrenceWindow, CompactingUnchecksOnlyTheEmptyCodes)
{
    VKTTagCooccurrenceTableWindowController *window = open();
    Beeps beeps;
    // Only the column list is checked, so there is no table to compact yet.
    ASSERT_TRUE(check(window->firstTagsSelectionArea(), { a, b, c }));
    window->compactTable(nullptr);
    EXPECT_EQ(beeps.count, 1);
    EXPECT_EQ(window->firstTagsSelectionArea()->selectedEntities().size(), 3);

    ASSERT_TRUE(show(window, { a, b, c }, { a, b }));
    // C has no pairs, and transposed it is drawn as an empty row. It still has to lose its check
    // in the first list, the one it was checked in.
    window->options()->setOrientation(1) /* compacting reads the table untransposed */;
    window->compactTable(nullptr);
    EXPECT_EQ(window->firstTagsSelectionArea()->selectedEntities(), (QList<VKTEntity *> { a, b }));
    EXPECT_EQ(window->secondTagsSelectionArea()->selectedEntities(), (QList<VKTEntity *> { a, b }));

    const int runs = window->startedRuns();
    // Compacting changed the checks and so set off another run, which may or may not have finished
    // by now. Passing one less than the current count makes the first condition true from the
    // start (with 2 finished, 2 > 1), so this only waits until nothing is loading.
    ASSERT_TRUE(computed(window, window->finishedRuns() - 1));
    window->compactTable(nullptr);
    // In the table of A and B against A and B, each code has pairs with the other, so each column
    // and each row holds at least one filled cell.
    EXPECT_EQ(window->startedRuns(), runs) << "a table without empty codes changes no list";
}

// A global code filter narrows both lists: the checked codes it keeps stay checked and the
// table follows them; the filter's removal in the editor lists every code again.
TEST_F(CooccurrenceWindow, AGlobalCodeFilterKeepsTheChecksOfTheCodesItLists)
{
    VKTTagCooccurrenceTableWindowController *window = open();
    ASSERT_TRUE(show(window, { a, b }, { a, b, c }));
    VKTEntityGroup *group = tagGroup(u"AB"_s, { a, b });
    int runs = window->finishedRuns();
    // The group holds A and B only, so the filter hides C, which is checked in the row list alone.
    controller->setGlobalFilters({ VKTEntityFilter::make(
        { group }, VKTResultTypeWithItemEntityType(VKTEntityTypeTag), VKTEntityFilterModeAny) });
    ASSERT_EQ(window->concreteEntityFilters().size(), 1);
    const QList<VKTEntity *> kept { a, b };
    // The narrowed list, its checks and the new table arrive separately while events run, so all
    // of them are waited for together. Equality of the lists also asks for the order A, B.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return window->secondTagsSelectionArea()->entities().size() == 2
            && window->secondTagsSelectionArea()->selectedEntities() == kept
            && window->finishedRuns() > runs && !window->isLoadingValue();
    })) << window->secondTagsSelectionArea()->selectedEntities().size()
        << " rows checked";
    EXPECT_EQ(window->firstTagsSelectionArea()->selectedEntities(), kept);
    ASSERT_TRUE(window->tagCooccurrenceTable());
    EXPECT_EQ(window->tableArea()->numberOfRows(), 2u);
    EXPECT_EQ(pairs(window, 0, 1), 2) << "A against B";

    // Read again before the removal, because the filtered run has already raised the count.
    runs = window->finishedRuns();
    // Removing the filter through the window has to clear it in the project's controller as well,
    // and the next line expects that at once.
    window->didRemoveConcreteEntityFilter(nullptr, window->concreteEntityFilters().first());
    EXPECT_TRUE(controller->globalFilters().isEmpty());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return window->secondTagsSelectionArea()->entities().size() == 3
            && window->finishedRuns() > runs && !window->isLoadingValue();
    }));
    // The row list shows A, B and C again, but showing a code again does not restore its check.
    EXPECT_EQ(window->secondTagsSelectionArea()->selectedEntities(), kept)
        << "the code the filter hid lost its check";
}

TEST_F(CooccurrenceWindow, TheSavedStateKeepsOptionsFrameAndChecks)
{
    VKTTagCooccurrenceTableWindowController *window = open();
    ASSERT_TRUE(show(window, { a }, { b, c }));
    window->options()->setShowsCoefficients(true);
    window->options()->setOrientation(1);
    window->window()->setGeometry(QRect(80, 90, 1000, 700));
    // Without a state the map is empty, and the expectations below fail instead of reading a
    // missing value.
    const QVariantMap state = window->stateDataForRestoration().value_or(QVariantMap());
    EXPECT_EQ(state.value(u"ShowsCoefficients"_s), QVariant(true));
    EXPECT_EQ(state.value(u"Orientation"_s).toULongLong(), 1u);
    EXPECT_TRUE(state.contains(u"AreaHost"_s));

    // Not made with open(), which would show the window at once: the state has to be restored
    // before the first showWindow(). For that reason it is added to windows by hand.
    auto *again = qobject_cast<VKTTagCooccurrenceTableWindowController *>(
        windowed->createTagCooccurrenceTableWindowController());
    windows.append(again);
    // The size the new window has on its own, kept to show that the damaged frame below does not
    // change it.
    const QRect frame = again->window()->geometry();
    // A copy of the good state with two entries spoilt, an empty frame and a string in place of a
    // boolean, and a valid pinned flag added. The spoilt entries must not stop the others from
    // being restored.
    QVariantMap damaged = state;
    damaged.insert(u"Frame"_s, u"{{0, 0}, {0, 0}}"_s);
    damaged.insert(u"ShowsCounts"_s, u"yes"_s);
    damaged.insert(u"Pinned"_s, true);
    again->restoreStateWithData(damaged);
    again->showWindow(nullptr);
    EXPECT_EQ(again->window()->geometry().size(), frame.size()) << "a zero frame is ignored";
    EXPECT_TRUE(again->options()->showsCoefficients());
    EXPECT_TRUE(again->options()->showsCounts()) << "a value of the wrong type is ignored";
    EXPECT_EQ(again->options()->orientation(), 1u);
    EXPECT_TRUE(qobject_cast<VKTPinnableWindow *>(again->window())->isPinned());
    // The checks can only come back once the lists show their codes, so they are polled for, not
    // expected right after restoring.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return again->firstTagsSelectionArea()->selectedEntities() == QList<VKTEntity *> { a }
        && again->secondTagsSelectionArea()->selectedEntities().size() == 2;
    }));
    // The window is new, so 0 stands for the time before its first run. Reading the count here
    // instead could miss a table already finished during the wait above.
    EXPECT_TRUE(computed(again, 0));
}

TEST_F(CooccurrenceWindow, TheToolsCommandReusesTheWindowUnlessOptionIsHeld)
{
    Item item(u"openTagCooccurrenceTable:"_s);
    EXPECT_TRUE(windowed->validateUserInterfaceItem(item));
    ASSERT_TRUE(windowed->performAction(u"openTagCooccurrenceTable:"_s, nullptr));
    auto *first = qobject_cast<VKTTagCooccurrenceTableWindowController *>(
        windowed->activeTagCooccurrenceTableWindowController());
    ASSERT_NE(first, nullptr);
    // This window came from the command and not from open(), so it has to be noted here for
    // TearDown.
    windows.append(first);
    ASSERT_TRUE(windowed->performAction(u"openTagCooccurrenceTable:"_s, nullptr));
    EXPECT_EQ(windowed->activeTagCooccurrenceTableWindowController(), first);

    // Option held: another window.
    struct OptionHeld : Platform::ModifierSource
    {
        // Reports Option as held without a real key press, for as long as this object is the
        // current source.
        Platform::ModifierFlags currentModifierFlags() const override
        {
            return Platform::ModifierFlag::Option;
        }
    } option;
    Platform::ModifierSource::setCurrent(&option);
    const bool performed = windowed->performAction(u"openTagCooccurrenceTable:"_s, nullptr);
    // Reset before the assertion on performed: a failed ASSERT leaves the test at once, and the
    // current source would then point to a local that is gone. That is why the result is kept in a
    // variable first.
    Platform::ModifierSource::setCurrent(nullptr);
    ASSERT_TRUE(performed);
    int shown = 0;
    // Goes through all of the project's window controllers, because the active one alone would not
    // show that the first window is still there. Two are expected: the first, used again by the
    // second command, and the one opened with Option.
    for (VKTWindowController *controller : windowed->windowControllers()) {
        if (auto *made = qobject_cast<VKTTagCooccurrenceTableWindowController *>(controller)) {
            windows.append(made);
            ++shown;
        }
    }
    EXPECT_EQ(shown, 2);
}

} // namespace
