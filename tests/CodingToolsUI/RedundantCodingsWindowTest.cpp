// The redundant-codings window of an open project: the code list and the pairs of the chosen
// code (placeholders, buttons), merge in each direction or with the question, unlink with
// duplicate codings, repairs refused once a pair is gone before the save, the link buttons and
// the saved state.

#include "CodingToolsUI/VKTRedundantCodingsAnalyzerWindowController.h"

#include "../ProjectController/ProjectControllerFixture.h"

#include "CodingToolsUI/VKTRedundantCodingsActionArea.h"
#include "CodingToolsUI/VKTRedundantCodingsTableArea.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/ModifierSource.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "PreviewsUI/VKTEntityPreviewArea.h"
#include "Project/VKTUndoManager.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTPinnableWindow.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTQueryModelHooks.h"
#include "Query/VKTTag+VKTQueries.h"

#include "TestSupport/TavrelTest.h"

#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Registers itself as the application's beep sink for as long as it lives and leaves none behind,
// so the count covers just the calls made in its scope. Declared ahead of choose() and
// selectPair(), it also shows that those two do not beep.
class PairBeeps : public Platform::BeepSink
{
public:
    PairBeeps() { Platform::Application::shared().setBeepSink(this); }
    ~PairBeeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

// Stands in for the user at every alert raised in its scope, pressing the button whose index it
// was given. Indexes count from 0 in the order of the titles: with Keep Right, Keep Left and
// Cancel, 1 keeps the left quotation.
class PairAlerts : public Platform::AlertPresenter
{
public:
    explicit PairAlerts(int button)
        : answer(button)
    {
        Platform::Alert::setPresenter(this);
    }
    ~PairAlerts() override { Platform::Alert::setPresenter(nullptr); }
    Platform::ModalResponse runModal(Platform::Alert &alert) override
    {
        messages.append(alert.messageText());
        // Replaced at each alert while the messages pile up, so after several alerts the titles
        // are those of the last one.
        buttons = alert.buttonTitles();
        return Platform::Alert::responseForButton(answer);
    }
    void beginSheet(Platform::Alert &alert, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        // Sheets go through runModal to be recorded the same way, and the completion runs before
        // beginSheet returns, inside the call that raised the alert.
        done(runModal(alert));
    }
    int answer;
    QStringList messages;
    QStringList buttons;
};

// Carries nothing but an action name, which lets the tests ask the controller's validation about a
// command without building a menu or finding its button.
class ValidationItem : public Platform::UserInterfaceItem
{
public:
    explicit ValidationItem(QString action)
        : m_action(std::move(action))
    { }
    QString action() const override { return m_action; }

private:
    QString m_action;
};

// Each test starts with a saved project in which "Knowledge" codes three overlapping quotations
// and "Other" codes none, and with the window shown but no code chosen. The usual order is
// choose(), selectPair(), then a command, since the commands work on the selected pair. Changes
// made through link() stay pending until save().
class RedundantCodingsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list's columns read the entities' presentation and query keys.
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        project = fixture.openSavedProject(1);
        ASSERT_TRUE(project);
        context = project->managedObjectContext();
        // Has to come before the first link(), because coding links relate a code and a quotation
        // by these default relations.
        VKTRelation::createDefaultRelationsForManagedObjectContext(context.get());
        VKTModel::setDataURL(VKTModel::libraryManagedObjectContext(context.get()).get(),
                             fixture.dataURL());
        // An empty result gives a null from value(0), which the cast passes on, so the assertion
        // below ends the set-up instead of a crash.
        tag = dynamic_cast<VKTTag *>(
            Platform::ObjectStoreConvenience::findAll(*context, VKTTag::entityName()).value(0));
        ASSERT_TRUE(tag);
        tag->setName(u"Knowledge"_s);
        other = VKTTag::insertInManagedObjectContext(context.get());
        other->setName(u"Other"_s);
        for (VKTTag *code : { tag, other })
            code->setProject(project->project());
        auto *document = VKTDocument::insertInManagedObjectContext(context.get());
        document->setName(u"Interview"_s);
        document->setNumberValue(1);
        layer = VKTLayer::insertInManagedObjectContext(context.get());
        layer->setDocument(document);
        // A, B and C overlap one another: pairs (A, B), (A, C), (B, C).
        a = quotation(0, 30);
        // The arguments are start and length: A spans 0 to 30, B 10 to 40 and C 20 to 30. A and B
        // share 10 to 30, and C lies inside both.
        b = quotation(10, 30);
        c = quotation(20, 10);
        for (VKTQuotation *q : { a, b, c })
            link(tag, q);
        // The pairs are answered from the saved state, as APairGoneBeforeTheSaveIsRefused shows,
        // so the codings must be stored before the window asks for them.
        save();
        controller = new VKTRedundantCodingsAnalyzerWindowController;
        controller->setProjectController(project);
        controller->showWindow(nullptr);
        ASSERT_TRUE(controller->redundantCodingsArea());
    }
    void TearDown() override
    {
        // The pointer turns null by itself if closing already destroyed the controller, and
        // deleting null does nothing. The project closes last, after the window that was given it.
        if (controller)
            controller->close();
        delete controller.data();
        project->close(true);
    }
    VKTQuotation *quotation(quint64 location, quint64 length)
    {
        auto *made = VKTQuotation::insertInManagedObjectContext(context.get());
        made->setLayer(layer);
        // Gives a, b and c the numbers 1, 2 and 3, and keeps the numbers distinct within one test.
        made->setNumberValue(++numbers);
        const VKTTextLocator locator(VKTNaturalRangeMake(location, length));
        made->setLocatorObject(&locator);
        return made;
    }
    // Makes a new coding without looking for an existing one, so calling it twice with the same
    // code and quotation leaves a duplicate. UnlinkRemovesEveryDuplicateInOneAction depends on
    // that.
    VKTTagQuotationLink *link(VKTTag *code, VKTQuotation *q)
    {
        auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
        coding->setSource(code);
        coding->setTarget(q);
        return coding;
    }
    // Returns void because the ASSERT macros need it. A failed assertion here leaves this helper
    // and marks the test as failed, but does not by itself end the calling test body.
    void save()
    {
        context->processPendingChanges();
        Platform::Error error;
        ASSERT_TRUE(context->save(&error)) << error.debugDescription().toStdString();
    }
    // The code chosen and its pairs listed once the query pass after the save has run.
    void choose(qsizetype pairs)
    {
        controller->setSelectedTag(tag);
        // The list is asked for again on each turn, since the answer arrives while events are
        // processed. Waiting ends on the number of pairs alone, so a test that cares which pairs
        // are listed compares them itself.
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
            controller->updateRedundantCodings();
            return controller->redundantCodingsArea()->redundantCodings().size() == pairs;
        })) << controller->redundantCodingsArea()->redundantCodings().size();
    }
    // Rows count from 0. The assertion confirms that the table's selection has reached the
    // controller, where the commands take their pair from.
    void selectPair(qint64 row)
    {
        controller->redundantCodingsArea()->tableView()->selectRowIndexes(Platform::IndexSet(row),
                                                                          false);
        ASSERT_TRUE(controller->selectedRedundantCoding());
    }
    bool enabled(const QString &action)
    {
        ValidationItem item(action);
        return controller->validateUserInterfaceItem(item);
    }
    // A quotation can be gone in three ways: no pointer at all, deleted but not yet saved, or
    // already without a context. The tests keep using a and b after an undo, so they rely on undo
    // bringing the same objects back.
    bool exists(VKTQuotation *q) const { return q && !q->isDeleted() && q->managedObjectContext(); }
    qsizetype codingsOf(VKTQuotation *q, VKTTag *code) const
    {
        qsizetype count = 0;
        // The whole condition is a bool added as 0 or 1. Deleted links still in the list and
        // codings of other codes add 0, so a quotation coded with both "Knowledge" and "Other"
        // counts 1 for either.
        for (VKTTagQuotationLink *coding : q->linksFromTags())
            count += coding && !coding->isDeleted() && coding->source() == code;
        return count;
    }

    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> project;
    std::shared_ptr<VKTManagedObjectContext> context;
    VKTTag *tag = nullptr;
    VKTTag *other = nullptr;
    VKTLayer *layer = nullptr;
    VKTQuotation *a = nullptr;
    VKTQuotation *b = nullptr;
    VKTQuotation *c = nullptr;
    qint64 numbers = 0;
    QPointer<VKTRedundantCodingsAnalyzerWindowController> controller;
};

} // namespace

// Pairs exist in the store, but choose() is not called, so the empty list comes from the missing
// choice and not from missing data.
TEST_F(RedundantCodingsWindow, WithoutACodeThePlaceholderShowsAndTheButtonsAreOff)
{
    VKTRedundantCodingsTableArea *pairs = controller->redundantCodingsArea();
    EXPECT_TRUE(pairs->redundantCodings().isEmpty());
    EXPECT_FALSE(pairs->placeholderView()->isHidden());
    EXPECT_EQ(pairs->placeholderView()->string(), u"No quotations with redundant codings"_s);
    EXPECT_EQ(pairs->placeholderView()->secondaryString(),
              u"Please select a code with redundant codings."_s);
    for (const QString &action :
         { u"removeLeftCoding:"_s, u"mergeQuotations:"_s, u"removeRightCoding:"_s })
        EXPECT_FALSE(enabled(action)) << action.toStdString();
    EXPECT_EQ(controller->actionArea()->centerButton()->text(), u"Merge Quotations"_s);
    EXPECT_EQ(controller->actionArea()->maxSize().height(), 28);
    // Closing stays possible, which shows that validation refuses the three repairs in particular
    // and not whatever it is asked.
    EXPECT_TRUE(enabled(u"performClose:"_s));
}

// A window opened before the query pass has answered its codes with pairs lists them from the
// map at once: it never runs the pass itself on the main thread (a nested event loop, and the
// warning about it).
TEST_F(RedundantCodingsWindow, AWindowOpenedBeforeThePassListsItsCodesWithoutRunningIt)
{
    // Capturing starts before the second window is made, so whatever is logged while it opens is
    // included.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    auto *second = new VKTRedundantCodingsAnalyzerWindowController;
    second->setProjectController(project);
    second->showWindow(nullptr);
    ASSERT_TRUE(second->tagsArea());
    // "Other" has no codings and hence no pairs, so the filter must name the one remaining code
    // and nothing else.
    EXPECT_EQ(second->tagsArea()->filterPredicate(),
              *Platform::Predicate::parse(
                  u"self IN %@"_s,
                  { QVariant::fromValue(QList<Platform::ObjectID> { tag->objectID() }) }));
    second->close();
    delete second;
    // Only this prefix fails the test; a warning about something else may appear without harm.
    for (const auto &line : sink.lines())
        EXPECT_FALSE(line.message.startsWith(u"⏳⏳⏳"_s)) << line.message.toStdString();
}

TEST_F(RedundantCodingsWindow, TheChosenCodesPairsInOrderWithTheirLinks)
{
    choose(3);
    const QList<VKTRedundantCoding> &pairs = controller->redundantCodingsArea()->redundantCodings();
    // The earlier quotation stands first in each pair, and the pairs follow the text: starts at 0,
    // 10 and 20 give (A, B), (A, C), (B, C). Object IDs are compared, not pointers.
    EXPECT_EQ(pairs[0], VKTRedundantCoding(a->objectID(), b->objectID()));
    EXPECT_EQ(pairs[1], VKTRedundantCoding(a->objectID(), c->objectID()));
    EXPECT_EQ(pairs[2], VKTRedundantCoding(b->objectID(), c->objectID()));
    EXPECT_TRUE(controller->redundantCodingsArea()->placeholderView()->isHidden());
    selectPair(2);
    EXPECT_TRUE(enabled(u"mergeQuotations:"_s));
    // The left column is the first quotation, the right one the second.
    EXPECT_EQ(controller->redundantCodingsArea()->quotationAt(2, 0), b);
    EXPECT_EQ(controller->redundantCodingsArea()->quotationAt(2, 1), c);
}

// A side is complex here when it also carries "Other". A simple right goes into the left whatever
// the left is; a simple left goes into a complex right; only two complex sides raise the question,
// and Cancel there changes nothing.
TEST_F(RedundantCodingsWindow, MergeDirectionByPairKind)
{
    // Pair (A, B): what each side carries beside the code decides.
    const struct
    {
        const char *name;
        bool leftComplex;
        bool rightComplex;
        int answer; // the alert's button, or −1 for no alert
        char kept; // 'A', 'B', or 0 when nothing merged
    } cases[] = {
        { "both simple: the right goes into the left", false, false, -1, 'A' },
        { "a simple right goes without a question", true, false, -1, 'A' },
        { "a simple left goes into a complex right", false, true, -1, 'B' },
        { "both complex, Keep Right Quotation", true, true, 0, 'B' },
        { "both complex, Keep Left Quotation", true, true, 1, 'A' },
        { "both complex, Cancel", true, true, 2, 0 },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        if (row.leftComplex)
            link(other, a);
        if (row.rightComplex)
            link(other, b);
        // The added codings are saved before the pair is chosen. They belong to "Other", so
        // "Knowledge" still has its three pairs.
        save();
        choose(3);
        selectPair(0);
        // Where no question is expected the answer is 2, Cancel. A question asked by mistake would
        // then merge nothing and fail both the message check and the check of which quotation is
        // left.
        PairAlerts alerts(row.answer < 0 ? 2 : row.answer);
        controller->mergeQuotations(controller->actionArea()->centerButton());
        ASSERT_TRUE(
            TavrelTest::processEventsUntil([&] { return !controller->complexQuotationsAlert(); }));
        EXPECT_EQ(alerts.messages,
                  row.answer < 0 ? QStringList() : QStringList { u"Complex Quotations"_s });
        if (row.answer >= 0)
            EXPECT_EQ(
                alerts.buttons,
                QStringList({ u"Keep Right Quotation"_s, u"Keep Left Quotation"_s, u"Cancel"_s }));
        // With 'A' kept, a exists and b does not; with 'B' it is the reverse; with 0 both
        // comparisons hold and both quotations must still be there.
        EXPECT_EQ(exists(a), row.kept != 'B');
        EXPECT_EQ(exists(b), row.kept != 'A');
        // Undo runs only for rows that merged. After Cancel there is no merge to take back, and
        // undoing would reach for some earlier step.
        if (row.kept) {
            EXPECT_EQ(project->undoManager()->undoActionName(), u"Merge Quotations"_s);
            project->undoManager()->undo();
            context->processPendingChanges();
        }
        // Back to three plain quotations for the next row.
        for (VKTQuotation *q : { a, b })
            for (VKTTagQuotationLink *coding : q->linksFromTags())
                if (coding && coding->source() == other)
                    context->deleteObject(coding);
        save();
    }
}

TEST_F(RedundantCodingsWindow, UnlinkRemovesEveryDuplicateInOneAction)
{
    choose(3);
    selectPair(0);
    // A second coding of the code, as the agreement mode's coders leave them (not saved here:
    // the store takes duplicates only in that mode).
    link(tag, b);
    context->processPendingChanges();
    // Confirms that the duplicate is really present; with a single coding the removal below would
    // prove nothing about duplicates.
    ASSERT_EQ(codingsOf(b, tag), 2);
    controller->removeRightCoding(controller->actionArea()->rightButton());
    EXPECT_EQ(codingsOf(b, tag), 0);
    EXPECT_EQ(codingsOf(a, tag), 1);
    project->undoManager()->undo();
    context->processPendingChanges();
    EXPECT_EQ(codingsOf(b, tag), 2) << "one undo step brings both back";
    // The pair is still selected after the undo, so the left side can be unlinked without
    // selecting again. The left quotation has one coding, which leaves 0.
    controller->removeLeftCoding(controller->actionArea()->leftButton());
    EXPECT_EQ(codingsOf(a, tag), 0);
}

TEST_F(RedundantCodingsWindow, APairGoneBeforeTheSaveIsRefused)
{
    PairBeeps beeps;
    choose(3);
    selectPair(0);
    // The second quotation of the pair deleted and not saved: the list still shows the pair.
    context->deleteObject(b);
    context->processPendingChanges();
    // The query still counts the pair with the deleted quotation, so the selection stands and the
    // refusal must come from the commands themselves.
    EXPECT_EQ(VKTTagQueries::redundantCodings(tag).size(), 3);
    // Runs the three commands one after the other on the same selected pair. Three beeps in total
    // mean that each refused once.
    for (void (VKTRedundantCodingsAnalyzerWindowController::*command)(QObject *) :
         { &VKTRedundantCodingsAnalyzerWindowController::mergeQuotations,
           &VKTRedundantCodingsAnalyzerWindowController::removeLeftCoding,
           &VKTRedundantCodingsAnalyzerWindowController::removeRightCoding })
        (controller.data()->*command)(nullptr);
    EXPECT_EQ(beeps.count, 3);
    EXPECT_TRUE(exists(a));
    EXPECT_EQ(codingsOf(a, tag), 1);
    // An empty name shows that none of the commands registered an undo step, and neither did the
    // direct deletion above.
    EXPECT_EQ(project->undoManager()->undoActionName(), QString());
}

// Quotation filters of the global filters: the enabled ones together keep the pairs whose both
// quotations pass all of them; a disabled one restricts nothing.
TEST_F(RedundantCodingsWindow, EnabledQuotationFiltersRestrictThePairsTogether)
{
    // "Other" will code A and B, "Third" all three quotations. Both filters together let A and B
    // through, leaving the pair (A, B); "Third" alone lets all three through and so keeps the
    // three pairs.
    auto *third = VKTTag::insertInManagedObjectContext(context.get());
    third->setName(u"Third"_s);
    third->setProject(project->project());
    for (VKTQuotation *q : { a, b })
        link(other, q);
    for (VKTQuotation *q : { a, b, c })
        link(third, q);
    save();
    choose(3);
    const VKTResultType codes = VKTResultTypeWithEntityType(VKTEntityTypeTag);
    project->setGlobalFilters({ VKTEntityFilter::make({ other }, codes, VKTEntityFilterModeAny),
                                VKTEntityFilter::make({ third }, codes, VKTEntityFilterModeAny) });
    ASSERT_EQ(controller->quotationConcreteEntityFilters().size(), 2);
    // Compares the whole list, order included, and polls because a changed filter may take a few
    // turns of the event loop to show.
    const auto pairsAre = [&](const QList<VKTRedundantCoding> &wanted) {
        return TavrelTest::processEventsUntil([&] {
            controller->updateRedundantCodings();
            return controller->redundantCodingsArea()->redundantCodings() == wanted;
        });
    };
    const VKTRedundantCoding ab(a->objectID(), b->objectID());
    const VKTRedundantCoding ac(a->objectID(), c->objectID());
    const VKTRedundantCoding bc(b->objectID(), c->objectID());
    EXPECT_TRUE(pairsAre({ ab }));
    // The filter of "Other" switched off in the editor: "Third" alone keeps every pair.
    VKTConcreteEntityFilterEditorArea *editor = controller->quotationGlobalFilterEditorArea();
    // The filter is switched off in the editor first and the controller told afterwards through
    // its callback, which the test calls itself; the pairs are then listed from the filters still
    // enabled.
    editor->setEnable(false, controller->quotationConcreteEntityFilters().first());
    controller->didDisableConcreteEntityFilter(
        editor, controller->quotationConcreteEntityFilters().first());
    EXPECT_TRUE(pairsAre({ ab, ac, bc }));
    project->setGlobalFilters({});
    EXPECT_TRUE(controller->quotationConcreteEntityFilters().isEmpty());
    EXPECT_TRUE(pairsAre({ ab, ac, bc }));
}

TEST_F(RedundantCodingsWindow, LinksOutsideRowsBeep)
{
    PairBeeps beeps;
    choose(3);
    // With three pairs the valid rows are 0 to 2: -1 stands for a double click outside the rows,
    // and 7 lies past the end. Each must beep once.
    controller->redundantCodingsArea()->doubleClickTableRow(-1);
    controller->redundantCodingsArea()->clickedLink(7, 0);
    EXPECT_EQ(beeps.count, 2);
}

TEST_F(RedundantCodingsWindow, SavedStateRoundTripAndBadValues)
{
    auto *window = dynamic_cast<VKTPinnableWindow *>(controller->window());
    ASSERT_TRUE(window);
    window->setGeometry(40, 50, 700, 780);
    window->setPinned(true);
    const QVariantMap state = *controller->stateDataForRestoration();
    EXPECT_EQ(state.value(u"Pinned"_s), QVariant(true));
    EXPECT_TRUE(state.contains(u"Frame"_s));
    // Pin and frame are both changed before restoring, so the values found afterwards can only
    // have come from the saved state.
    window->setPinned(false);
    window->setGeometry(10, 10, 690, 770);
    controller->restoreStateWithData(state);
    EXPECT_TRUE(window->isPinned());
    EXPECT_EQ(window->geometry(), QRect(40, 50, 700, 780));
    // A frame of no size keeps the window where it is; a missing "Pinned" unpins.
    controller->restoreStateWithData({ { u"Frame"_s, VKTStringFromRect(QRectF(0, 0, 0, 300)) } });
    EXPECT_EQ(window->geometry(), QRect(40, 50, 700, 780));
    EXPECT_FALSE(window->isPinned());
    // A height of 0.4 is above zero but less than one whole unit, and it too leaves the window
    // where it was.
    controller->restoreStateWithData({ { u"Frame"_s, u"{{0, 0}, {300, 0.4}}"_s } });
    EXPECT_EQ(window->geometry(), QRect(40, 50, 700, 780));
    // Values of the wrong type. QVariant::toBool would read the text "yes" as true, so staying
    // unpinned shows that the text is not simply converted.
    controller->restoreStateWithData({ { u"Frame"_s, 12 }, { u"Pinned"_s, u"yes"_s } });
    EXPECT_FALSE(window->isPinned());
}

// After a merge the list is read again: a pair that left it is no longer selected, and the
// previews and buttons follow (none shows the merged quotations of a pair that is gone).
TEST_F(RedundantCodingsWindow, AfterAMergeTheSelectionFollowsTheNewList)
{
    choose(3);
    selectPair(0);
    controller->mergeQuotations(controller->actionArea()->centerButton());
    // Both sides are simple, so no question is asked and B is gone as soon as the command returns.
    ASSERT_FALSE(exists(b));
    // Two of the three pairs contained B. (A, C) is the one left, which is why the list must
    // shrink to exactly one.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        controller->updateRedundantCodings();
        return controller->redundantCodingsArea()->redundantCodings().size() == 1;
    }));
    EXPECT_EQ(controller->selectedRedundantCoding(), std::nullopt);
    EXPECT_EQ(controller->leftQuotationPreviewArea()->entity(), nullptr);
    EXPECT_EQ(controller->rightQuotationPreviewArea()->entity(), nullptr);
    EXPECT_FALSE(enabled(u"mergeQuotations:"_s));

    // A pair still listed stays selected.
    selectPair(0);
    // Copied by value, so the comparison after the update does not depend on the list that was
    // replaced.
    const VKTRedundantCoding kept = *controller->selectedRedundantCoding();
    controller->updateRedundantCodings();
    EXPECT_EQ(controller->selectedRedundantCoding(), kept);
}

namespace {

// Reports Option as held for as long as it lives, whatever the real keyboard says, so its scope
// must enclose the command that reads the modifiers.
class RedundantOptionHeld : public Platform::ModifierSource
{
public:
    RedundantOptionHeld() { Platform::ModifierSource::setCurrent(this); }
    ~RedundantOptionHeld() override { Platform::ModifierSource::setCurrent(nullptr); }
    Platform::ModifierFlags currentModifierFlags() const override
    {
        return Platform::ModifierFlags(Platform::ModifierFlag::Option);
    }
};

} // namespace

// Tools > Redundant Codings on an opened project: refused with its alert in the intercoder
// agreement mode, otherwise the project's window, and another one with Option held.
TEST(RedundantCodingsCommand, RefusedInTheAgreementModeElseOneWindowOrAnother)
{
    // The hooks, the windowed controller and the window kinds are installed before the project is
    // opened, so that the opened controller has its windowed counterpart and knows the tool's
    // command.
    VKTPresentationModelHooks::install();
    VKTQueryModelHooks::install();
    VKTWindowedProjectController::install();
    VKTProjectWindowKinds::registerProjectWindowKind();
    VKTRedundantCodingsAnalyzerWindowController::install();
    ProjectControllerTest::ProjectControllerFixture fixture;
    fixture.makeSavedProject(1);
    VKTModel::setDataURL(fixture.library->managedObjectContext().get(), fixture.dataURL());
    const std::shared_ptr<VKTProjectController> controller
        = fixture.open(VKTProjectControllerOptionSkipPassword);
    ASSERT_TRUE(controller);
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(controller.get());
    ASSERT_TRUE(windowed);
    // Counts the analyzer windows alone; the project's other windows are in the same list and
    // would distort the numbers.
    const auto analyzers = [&] {
        QList<VKTWindowController *> found;
        for (VKTWindowController *window : windowed->windowControllers())
            if (dynamic_cast<VKTRedundantCodingsAnalyzerWindowController *>(window))
                found.append(window);
        return found;
    };

    controller->project()->setInIntercoderAgreementMode(true);
    {
        PairAlerts alerts(0);
        windowed->performAction(u"openRedundantCodingsAnalyzer:"_s, nullptr);
        EXPECT_EQ(alerts.messages, QStringList { u"Could not open the Redundant Codings tool."_s });
        EXPECT_EQ(alerts.buttons, QStringList { u"OK"_s });
    }
    EXPECT_TRUE(analyzers().isEmpty());

    controller->project()->setInIntercoderAgreementMode(false);
    windowed->performAction(u"openRedundantCodingsAnalyzer:"_s, nullptr);
    // The second call must find the window opened by the first: two commands, one analyzer.
    windowed->performAction(u"openRedundantCodingsAnalyzer:"_s, nullptr);
    ASSERT_EQ(analyzers().size(), 1);
    EXPECT_TRUE(analyzers().first()->window()->isVisible());
    {
        RedundantOptionHeld option;
        windowed->performAction(u"openRedundantCodingsAnalyzer:"_s, nullptr);
    }
    EXPECT_EQ(analyzers().size(), 2);

    controller->closeImmediately();
    // The condition is never met, so events are processed for the full 30 milliseconds and work
    // queued by the closing can run before the fixture goes away.
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(30));
    // The maker and the window kind are set through static calls and outlive this test, so they
    // are taken back for the tests that run after it in the same process.
    VKTProjectController::setMaker({});
    VKTProjectWindowKinds::unregisterKind("VKTRedundantCodingsAnalyzerWindowController");
}
