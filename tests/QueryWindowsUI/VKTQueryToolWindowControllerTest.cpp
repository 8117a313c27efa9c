// The query tool window over a real project, engine and pipeline: its default query with and
// without codes, the code filter pane shown only with code filters and removing its rule
// removing the global filter, the document group of the listed quotations (each document once,
// quotations without a document passed over, a beep without any), the inspector's menu title,
// the restored query taken only when it is a valid query of quotations, and what export and
// report hand over (what the list shows), recorded by a double.

#include "QueryWindowFixture.h"

#include "../QueryEditorsUI/FilterEditorUser.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "EditingActions/VKTCreateSmartTagAction.h"
#include "EntityLists/VKTInfoSheet.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "ProjectControllerUI/VKTCreateEntityWindowController.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm+VKTRestoreableData.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace QueryWindowsUITest;

namespace {

// Stands in for the receiver of exports and reports. Each request is copied into a list in order
// of arrival, so a test can look at it after the call has returned, and an earlier request stays
// readable beside a later one.
class RecordingSink : public VKTQueryToolResultsSink
{
public:
    void exportResults(VKTQueryToolWindowController &, const VKTQueryToolExportRequest &request,
                       QObject *) override
    {
        exports.append(request);
    }
    bool canReportResults() const override { return canReport; }
    void reportResults(VKTQueryToolWindowController &,
                       const VKTQueryToolReportRequest &request) override
    {
        reports.append(request);
    }
    // Public and writable so that a test can switch reporting off on a sink that is already
    // registered; the next validation of report: then sees the new value.
    bool canReport = true;
    QList<VKTQueryToolExportRequest> exports;
    QList<VKTQueryToolReportRequest> reports;
};

// Matches a part of the message, so the wording around the text may change. An empty capture gives
// false.
bool warned(const Platform::CapturingDiagnosticsSink &sink, const QString &text)
{
    for (const auto &line : sink.lines()) {
        if (line.message.contains(text))
            return true;
    }
    return false;
}

// Asks the controller as a menu would, through an action that carries the selector. The action
// dies with the call, so a title written to it is lost; the inspector test keeps its own action
// for that reason.
bool validate(VKTQueryToolWindowController *tool, const QString &selector)
{
    QAction action;
    Platform::ActionItem::configure(&action, selector);
    Platform::ActionItem item(&action);
    return tool->validateUserInterfaceItem(item);
}

// Two documents with three quotations, two in the interview and one in the diary. No codes are
// made here, because the default query depends on them: each test creates its codes before or
// after opening the window, as it needs.
class QueryToolWindowTest : public QueryWindowFixture
{
protected:
    void SetUp() override
    {
        QueryWindowFixture::SetUp();
        // A fatal assertion in the base SetUp leaves just that function. Without this check the
        // lines below would go on to build documents on a half-made project.
        if (HasFatalFailure())
            return;
        interview = document();
        diary = document();
        first = quote(interview);
        second = quote(interview);
        third = quote(diary);
    }

    VKTDocument *interview = nullptr;
    VKTDocument *diary = nullptr;
    VKTQuotation *first = nullptr;
    VKTQuotation *second = nullptr;
    VKTQuotation *third = nullptr;
};

TEST_F(QueryToolWindowTest, DefaultQueryIsTheFirstCodeOrTheEmptyResult)
{
    {
        VKTQueryToolWindowController *tool = openTool();
        ASSERT_NE(tool, nullptr);
        // The shape is the number of the term, followed by its operands in brackets if it has
        // some. With no codes in the project the default is the bare term 39, which lists nothing.
        EXPECT_EQ(shape(tool->queryTerm()), u"39"_s);
        EXPECT_TRUE(validate(tool, u"addEntity:"_s));
        RecordingSink sink;
        // The sink is registered although nothing is listed, so that the two refusals below come
        // from the empty list and not from a missing receiver.
        VKTQueryToolWindowController::setResultsSink(&sink);
        // Nothing listed: nothing to export or report.
        EXPECT_FALSE(validate(tool, u"export:"_s));
        EXPECT_FALSE(validate(tool, u"report:"_s));
        // The setter is static and keeps a pointer to a local object, so it is cleared before the
        // sink leaves its block. The second half of the test also starts from having no receiver.
        VKTQueryToolWindowController::setResultsSink(nullptr);
        tool->window()->performClose();
    }
    code(u"Family"_s, { second });
    // Coping is made after Family and is still the code expected in the default query, so the
    // order of creation does not decide which code comes first.
    code(u"Coping"_s, { first, second });
    VKTQueryToolWindowController *tool = openTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(shape(tool->queryTerm()), u"13(1:Coping)"_s);
    EXPECT_EQ(tool->queryEditorArea()->queryTerm(), tool->queryTerm());
    // The results arrive through the event loop, not during openTool. The checks on export below
    // mean something only once the two quotations are in the list.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return tool->entitiesArea()->entities().size() == 2; }));
    // Without a receiver the two stay disabled, with one they follow the list.
    EXPECT_FALSE(validate(tool, u"export:"_s));
    RecordingSink sink;
    VKTQueryToolWindowController::setResultsSink(&sink);
    EXPECT_TRUE(validate(tool, u"export:"_s));
    EXPECT_TRUE(validate(tool, u"report:"_s));
    // A receiver that cannot report yet leaves the report disabled, the export not.
    sink.canReport = false;
    EXPECT_TRUE(validate(tool, u"export:"_s));
    EXPECT_FALSE(validate(tool, u"report:"_s));
    VKTQueryToolWindowController::setResultsSink(nullptr);
}

TEST_F(QueryToolWindowTest, CodeFilterPaneFollowsTheGlobalFilters)
{
    VKTTag *coping = code(u"Coping"_s, { first });
    VKTEntityGroup *themes = nullptr;
    change([&] {
        themes = VKTEntityGroup::insertInManagedObjectContext(context.get());
        themes->setName(u"Themes"_s);
        // The item type has to be the code type, matching the result type that the group filter
        // below is built with.
        themes->setItemEntityTypeValue(VKTEntityTypeTag);
        themes->includedTagsSet().add(coping);
    });
    VKTQueryToolWindowController *tool = openTool();
    ASSERT_NE(tool, nullptr);
    VKTConcreteEntityFilterEditorArea *pane = tool->globalFilterEditorArea();
    EXPECT_TRUE(tool->mainArea()->isAreaCollapsed(pane));
    EXPECT_TRUE(pane->isCollapsible());

    // A filter by codes has no concrete filter for codes: the pane stays collapsed.
    const VKTEntityFilterPointer byCodes = VKTEntityFilter::make({ coping }, Codes, 1);
    controller->setGlobalFilters({ byCodes });
    settle();
    EXPECT_TRUE(tool->concreteEntityFilters().isEmpty());
    EXPECT_TRUE(tool->mainArea()->isAreaCollapsed(pane));
    // Its quotation filter still reaches the query editor.
    EXPECT_EQ(tool->queryEditorArea()->concreteEntityFilters().size(),
              byCodes->allConcreteEntityFilters().size());

    const VKTEntityFilterPointer byGroup
        = VKTEntityFilter::make({ themes }, VKTResultTypeWithItemEntityType(VKTEntityTypeTag), 1);
    // The complete list is handed over each time, so byCodes is repeated here to keep it in force
    // beside the new filter.
    controller->setGlobalFilters({ byCodes, byGroup });
    settle();
    // Two global filters are set but one concrete filter is expected: byGroup supplies it, byCodes
    // still adds nothing to this pane.
    ASSERT_EQ(tool->concreteEntityFilters().size(), 1);
    EXPECT_FALSE(tool->mainArea()->isAreaCollapsed(pane));
    // While it shows a filter the pane must not be collapsible, so a filter in force cannot be
    // hidden from the user.
    EXPECT_FALSE(pane->isCollapsible());

    // Removing its rule removes the whole global filter from the project.
    FilterEditorUser::remove(pane, tool->concreteEntityFilters().first());
    settle();
    EXPECT_EQ(controller->globalFilters(), QList<VKTEntityFilterPointer> { byCodes });
    EXPECT_TRUE(tool->concreteEntityFilters().isEmpty());
    EXPECT_TRUE(tool->mainArea()->isAreaCollapsed(pane));
}

TEST_F(QueryToolWindowTest, DocumentGroupOfTheListedQuotations)
{
    VKTQuotation *loose = quote(nullptr);
    // Three quotations carry Coping: two from the interview and one without a document. The
    // diary's quotation gets another code, so the diary must not turn up in the group.
    VKTTag *coping = code(u"Coping"_s, { first, second, loose });
    code(u"Other"_s, { third });
    Beeps beeps;
    VKTQueryToolWindowController *tool = openTool();
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(shape(tool->queryTerm()), u"13(1:Coping)"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return tool->entitiesArea()->entities().size() == 3; }));

    VKTCreateEntityWindowController *sheet = nullptr;
    // Queued before createGroup is called, so it fires whether that call returns at once or runs
    // its own event loop. If no sheet has opened, nothing is filled in and the search for the
    // group below fails the test.
    QTimer::singleShot(50, [&] {
        sheet = tool->createGroupWindowController();
        if (!sheet)
            return;
        sheet->nameField()->setText(u"Interviews"_s);
        sheet->done();
    });
    tool->createGroup(nullptr);
    // Longer than the 50 ms of the timer, which leaves time for the sheet to be filled in and
    // finished before the checks. It also keeps the locals captured by reference alive while the
    // callback runs.
    settle(std::chrono::milliseconds(150));
    EXPECT_EQ(beeps.count, 0);
    VKTEntityGroup *made = nullptr;
    // The group is looked up by type and name in the context, as createGroup returns nothing to
    // check.
    for (Platform::ManagedObject *object : VKTEntity::allWithResultType(
             VKTResultTypeWithItemEntityType(VKTEntityTypeDocument), context.get())) {
        auto *group = dynamic_cast<VKTEntityGroup *>(object);
        if (group && group->name() == u"Interviews"_s)
            made = group;
    }
    ASSERT_NE(made, nullptr);
    // The interview once; the quotation without a document gives nothing.
    EXPECT_EQ(made->includedDocumentsSet().objects().size(), 1);
    EXPECT_TRUE(made->includedDocumentsSet().contains(interview));

    // A query without results: a beep and no sheet.
    VKTEphemeralQueryTermPointer empty = node(Quotations, 39);
    tool->queryEditorArea()->setQueryTerm(empty);
    // Setting the term on the editor and reporting the change to the tool go together, as in the
    // query helper of the button test. The wait that follows sees the old three results leave the
    // list.
    tool->queryEditorAreaDidChangeQueryTerm(tool->queryEditorArea());
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return tool->entitiesArea()->entities().isEmpty(); }));
    tool->createGroup(nullptr);
    // The counter has run since the start of the test and stood at 0 after the first group, so
    // this one beep belongs to the empty list.
    EXPECT_EQ(beeps.count, 1);
    (void)coping;
}

TEST_F(QueryToolWindowTest, InspectorMenuTitleFollowsItsState)
{
    VKTQueryToolWindowController *tool = openTool();
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tool->isInspectorCollapsed());
    // One action is kept for the whole test, because validation writes the menu title into it and
    // the title is read before and after toggling.
    QAction action;
    Platform::ActionItem::configure(&action, u"toggleInspector:"_s);
    Platform::ActionItem item(&action);
    EXPECT_TRUE(tool->validateUserInterfaceItem(item));
    EXPECT_EQ(action.text(), u"Show Inspector"_s);
    EXPECT_FALSE(tool->areasButton()->isChecked());
    tool->toggleInspector(nullptr);
    EXPECT_FALSE(tool->isInspectorCollapsed());
    EXPECT_TRUE(tool->areasButton()->isChecked());
    // Validation is repeated because that is the step which renews the title; the result is
    // ignored, as only the text matters here.
    tool->validateUserInterfaceItem(item);
    EXPECT_EQ(action.text(), u"Hide Inspector"_s);
}

TEST_F(QueryToolWindowTest, RestoredQueryIsTakenOnlyWhenItIsAValidQueryOfQuotations)
{
    // Two codes, so that the outcomes differ: a refused state leaves the default on Coping, while
    // an accepted one shows Family.
    VKTTag *coping = code(u"Coping"_s, { first });
    VKTTag *family = code(u"Family"_s, { second });
    VKTQueryToolWindowController *tool = openTool();
    ASSERT_NE(tool, nullptr);
    const QString standard = shape(tool->queryTerm());
    // Taken from a real window, so the case without a filter restores a genuine area host and
    // lacks nothing but the query.
    const QVariantMap host = tool->stateDataForRestoration()->value(u"AreaHost"_s).toMap();

    const auto filterOf = [](const VKTEphemeralQueryTermPointer &term) {
        return VKTEphemeralQueryTermRestoreableData::stateDataForRestoration(*term);
    };
    // Each of these two terms is wrong in one way. The first has a number that is fine for
    // quotations but yields codes; the second yields quotations but lacks the operand that 13
    // needs.
    VKTEphemeralQueryTermPointer ofCodes = node(Codes, 39);
    VKTEphemeralQueryTermPointer broken = node(Quotations, 13);
    // A missing filter, or one that is not a dictionary, leaves the default query without a
    // warning. A filter that can be read as a term but is refused leaves the default too, and is
    // logged.
    const struct
    {
        const char *name;
        QVariantMap state;
        QString expected;
        bool warns;
    } cases[] = {
        { "no filter", { { u"AreaHost"_s, host } }, standard, false },
        { "no area host",
          { { u"Filter"_s, filterOf(codedWith(family)) } },
          u"13(1:Family)"_s,
          false },
        { "codes, not quotations", { { u"Filter"_s, filterOf(ofCodes) } }, standard, true },
        { "no operand", { { u"Filter"_s, filterOf(broken) } }, standard, true },
        { "not a dictionary", { { u"Filter"_s, u"13"_s } }, standard, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so that the query accepted in one case cannot pass for the
        // default in the next.
        VKTQueryToolWindowController *fresh = openTool();
        ASSERT_NE(fresh, nullptr);
        // Created after the window has opened, so that messages from opening it do not count as
        // warnings of the restore.
        Platform::CapturingDiagnosticsSink capture(Platform::LogLevel::Info);
        fresh->restoreStateWithData(c.state);
        EXPECT_EQ(shape(fresh->queryTerm()), c.expected);
        EXPECT_EQ(fresh->queryEditorArea()->queryTerm(), fresh->queryTerm());
        // Compared with the expected flag, not just tested for true, so an unwanted warning fails
        // the case as well.
        EXPECT_EQ(warned(capture, u"Illegal query term"_s), c.warns);
        fresh->window()->performClose();
    }
    (void)coping;
}

TEST_F(QueryToolWindowTest, ExportAndReportHandOverWhatTheListShows)
{
    // All three quotations match the query but only the first also has Family, so the list shows 1
    // with the filter and 3 without it.
    VKTTag *coping = code(u"Coping"_s, { first, second, third });
    VKTTag *family = code(u"Family"_s, { first });
    // A quotation filter the list shows in its own pane, disabled there by the user.
    const VKTEntityFilterPointer byFamily = VKTEntityFilter::make({ family }, Codes, 1);
    controller->setGlobalFilters({ byFamily });
    RecordingSink sink;
    VKTQueryToolWindowController::setResultsSink(&sink);
    VKTQueryToolWindowController *tool = openTool();
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(shape(tool->queryTerm()), u"13(1:Coping)"_s);
    VKTConcreteEntityFilterEditorArea *listPane = tool->entitiesArea()->globalFilterEditorArea();
    ASSERT_NE(listPane, nullptr);
    ASSERT_EQ(tool->entitiesArea()->concreteEntityFilters().size(), 1);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return tool->entitiesArea()->entities().size() == 1; }));

    tool->exportResults(nullptr);
    ASSERT_EQ(sink.exports.size(), 1);
    EXPECT_EQ(sink.exports.first().concreteEntityFilters,
              tool->entitiesArea()->concreteEntityFilters());
    EXPECT_EQ(sink.exports.first().filterQueryTerm, tool->entitiesArea()->filterQueryTerm());
    EXPECT_EQ(sink.exports.first().resultType, Quotations);
    ASSERT_NE(sink.exports.first().infoSheet, nullptr);
    EXPECT_EQ(sink.exports.first().infoSheet->title, u"Tavrel - Query Tool Results"_s);

    // Switched off in the list's own pane; the global filter itself stays set on the project. The
    // list growing from 1 to 3 shows that the change has arrived before the next export.
    FilterEditorUser::setEnabled(listPane, tool->entitiesArea()->concreteEntityFilters().first(),
                                 false);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return tool->entitiesArea()->entities().size() == 3; }));
    // The third quotation was filtered out until now, so it can be selected only after the wait
    // above.
    tool->entitiesArea()->setSelectedEntities({ third });
    tool->exportResults(nullptr);
    tool->report(nullptr);
    // The first export is still in the list, so the second is at the end. There is one report, as
    // none was asked for while the filter was on.
    ASSERT_EQ(sink.exports.size(), 2);
    ASSERT_EQ(sink.reports.size(), 1);
    // The disabled filter no longer narrows the list, so it is not handed over either.
    EXPECT_TRUE(sink.exports.last().concreteEntityFilters.isEmpty());
    EXPECT_TRUE(sink.reports.last().concreteEntityFilters.isEmpty());
    EXPECT_EQ(sink.exports.last().selectedEntities, QList<VKTEntity *> { third });
    EXPECT_EQ(sink.reports.last().selectedEntities, QList<VKTEntity *> { third });
    EXPECT_EQ(sink.reports.last().name, tool->window()->windowTitle());
    (void)coping;
}

// The export and report buttons follow the list as its results arrive, with no click first:
// a query without results disables them, one with results enables them again, and so does a
// change of the data, of the global filters or of a filter toggled in the list's own pane that
// empties or fills the list under the same query.
TEST_F(QueryToolWindowTest, ExportAndReportButtonsFollowTheResults)
{
    VKTTag *coping = code(u"Coping"_s, { first, second });
    // Linked to no quotation, so it serves twice: as a query without results and as a global
    // filter that lets nothing through.
    VKTTag *unused = code(u"Unused"_s, {});
    RecordingSink sink;
    VKTQueryToolWindowController::setResultsSink(&sink);
    VKTQueryToolWindowController *tool = openTool();
    ASSERT_NE(tool, nullptr);
    auto *exportButton = tool->window()->findChild<QPushButton *>(u"ExportButton"_s);
    auto *reportButton = tool->window()->findChild<QPushButton *>(u"ReportButton"_s);
    // Checked before the helpers below are used, since they dereference both pointers.
    ASSERT_TRUE(exportButton && reportButton);
    // Waits for both buttons to reach the state instead of reading them once, because they may
    // change later than the list. The result is false if they never get there.
    const auto buttonsShow = [&](bool enabled) {
        return TavrelTest::processEventsUntil([&] {
            return exportButton->isEnabled() == enabled && reportButton->isEnabled() == enabled;
        });
    };
    // The assertions leave this lambda, not the test, so the step's own wait has to catch a toggle
    // that did not happen. The filter is fetched anew on each call and not kept between steps.
    const auto toggleListFilter = [&](bool enabled) {
        VKTConcreteEntityFilterEditorArea *listPane
            = tool->entitiesArea()->globalFilterEditorArea();
        ASSERT_NE(listPane, nullptr);
        ASSERT_EQ(tool->entitiesArea()->concreteEntityFilters().size(), 1);
        FilterEditorUser::setEnabled(
            listPane, tool->entitiesArea()->concreteEntityFilters().first(), enabled);
    };
    // Returns the action to be run later. The inner lambda captures by value because tag is a
    // parameter of the outer one and is gone by the time the step runs.
    const auto query = [&](VKTTag *tag) {
        return [=] {
            tool->queryEditorArea()->setQueryTerm(codedWith(tag));
            tool->queryEditorAreaDidChangeQueryTerm(tool->queryEditorArea());
        };
    };
    // The steps build on each other and their order matters. After both results are deleted,
    // coding the third quotation brings the same query from 0 to 1; the global filter then takes
    // it to 0, disabling that filter gives 1 and enabling it gives 0 again.
    const struct
    {
        const char *name;
        std::function<void()> act;
        qsizetype results;
    } steps[] = {
        { "first code", {}, 2 },
        { "no results", query(unused), 0 },
        { "results", query(coping), 2 },
        { "the results deleted",
          [&] {
              change([&] {
                  context->deleteObject(first);
                  context->deleteObject(second);
              });
          },
          0 },
        { "a result coded",
          [&] {
              change([&] {
                  Platform::ManagedObject *link = context->insertNewObject(
                      VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation));
                  // The code is the source of the link and the quotation its target.
                  link->setToOne(u"source"_s, coping);
                  link->setToOne(u"target"_s, third);
              });
          },
          1 },
        { "a global filter none passes",
          [&] { controller->setGlobalFilters({ VKTEntityFilter::make({ unused }, Codes, 1) }); },
          0 },
        { "the filter disabled in the list's pane", [&] { toggleListFilter(false); }, 1 },
        { "the filter enabled again", [&] { toggleListFilter(true); }, 0 },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        // The first step has no action and checks the window as it opened; calling an empty
        // std::function would throw.
        if (step.act)
            step.act();
        // The list is awaited before the buttons, so a failure tells which of the two did not
        // follow. A fatal assertion ends the loop here, as later steps would start from the wrong
        // state.
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return tool->entitiesArea()->entities().size() == step.results; }));
        EXPECT_TRUE(buttonsShow(step.results > 0));
    }
    VKTQueryToolWindowController::setResultsSink(nullptr);
}

TEST_F(QueryToolWindowTest, SmartCodeOfTheQuery)
{
    VKTTag *coping = code(u"Coping"_s, { first });
    VKTQueryToolWindowController *tool = openTool();
    ASSERT_NE(tool, nullptr);
    // Queued before addEntity for the same reason as in the document group test: the callback has
    // to run while the sheet is open.
    QTimer::singleShot(50, [&] {
        if (VKTCreateEntityWindowController *sheet = tool->addSmartTagWindowController()) {
            sheet->nameField()->setText(u"Both"_s);
            sheet->done();
        }
    });
    tool->addEntity(nullptr);
    settle(std::chrono::milliseconds(150));
    VKTTag *made = nullptr;
    for (Platform::ManagedObject *object : VKTEntity::allWithResultType(Codes, context.get())) {
        auto *tag = dynamic_cast<VKTTag *>(object);
        if (tag && tag->name() == u"Both"_s)
            made = tag;
    }
    // Also fails when the sheet never appeared, since then no code of that name exists.
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isSmart());
    // The stored term of the new code is turned back into an ephemeral one, so that its shape can
    // be compared with the default query the window was showing.
    EXPECT_EQ(shape(VKTQueryTermEphemeral::newEphemeralQueryTerm(made->queryTerm())),
              u"13(1:Coping)"_s);
    (void)coping;
}

} // namespace
