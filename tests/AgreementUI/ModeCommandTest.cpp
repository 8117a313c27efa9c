// Project ▸ Intercoder Agreement Mode… on an opened project: the menu item's check mark, the
// confirmation sheet's texts for both modes with the current user's name in bold, Escape and
// Cancel that change nothing, a second command while the sheet shows that only beeps, the switch
// out of the mode with its undo step, and the agreement window asked to close first (a window
// that stays open keeps the mode).

#include "../ProjectController/ProjectControllerFixture.h"

#include "Agreement/VKTAgreementSession.h"
#include "AgreementUI/General/VKTAgreementWindowController.h"
#include "AgreementUI/VKTAgreementSessionWorkerRunner.h"
#include "AgreementUI/VKTAgreementUI.h"
#include "AgreementUI/VKTChangeIntercoderAgreementModeWindowController.h"
#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Project/VKTUndoManager.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTQueryModelHooks.h"

#include "TestSupport/TavrelTest.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Drives the mode command through a windowed project controller on a saved project, from the menu
// action down to the stored codings. The fixture starts in the mode with one quotation coded with
// A by both Ann and Bob, so two links are the baseline and a completed switch out leaves one.
// toggle() sends the command and runs a test's reaction while the sheet is up, then waits for the
// sheet to go. The tests then compare the mode, the link count and the undo stack with that
// baseline.
class Beeps : public Platform::BeepSink
{
public:
    Beeps() { Platform::Application::shared().setBeepSink(this); }
    // Sets the sink to null and does not restore an earlier one, so two Beeps must not overlap:
    // the end of the inner one would leave the outer one counting nothing.
    ~Beeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

// Takes the place of a menu item during validation: it offers the action's name and keeps the
// state that validation sets.
class RecordingItem : public Platform::UserInterfaceItem
{
public:
    QString action() const override { return u"toggleIntercoderAgreementMode:"_s; }
    QObject *senderObject() override { return &menuItem; }
    void setState(Platform::ControlState value) override { state = value; }

    Platform::MenuItem menuItem;
    // Empty until validation sets a state, so an item that was never touched differs from one set
    // to Off.
    std::optional<Platform::ControlState> state;
};

class ModeCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With a duration scale of zero, animations take no time, so the short waits below need no
        // allowance for them.
        Platform::AnimationContext::setDurationScale(0);
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        VKTWindowedProjectController::install();
        VKTProjectWindowKinds::registerProjectWindowKind();
        VKTAgreementUI::install();
        fixture.makeSavedProject(0, u"Coders"_s);
        VKTModel::setDataURL(fixture.library->managedObjectContext().get(), fixture.dataURL());
        controller = fixture.open(VKTProjectControllerOptionSkipPassword);
        // A failed ASSERT here leaves SetUp and skips the test body, but TearDown still runs. That
        // is why TearDown checks both pointers for null.
        ASSERT_NE(controller, nullptr);
        windowed = VKTWindowedProjectController::from(controller.get());
        ASSERT_NE(windowed, nullptr);
        // The sheet needs a window to hang on, so one is made if opening the project made none.
        if (windowed->projectWindowControllers().isEmpty())
            windowed->createProjectWindowController();
        windowed->showWindows();
        ASSERT_NE(windowed->windowForSheet(), nullptr);
        context = controller->managedObjectContext();
        // Two coders coded one quotation with A, as the mode allows.
        change([&] {
            VKTProject *project = controller->project();
            project->setInIntercoderAgreementMode(true);
            // Comes before the links, which take their tag-quotation relation from this context.
            VKTRelation::createDefaultRelationsForManagedObjectContext(context.get(), nullptr);
            auto *ann = VKTUser::insertInManagedObjectContext(context.get());
            // The angle brackets are deliberate: put unescaped into the sheet's HTML message,
            // "<Lead>" would be read as a tag and vanish from the text.
            ann->setName(u"Ann <Lead>"_s);
            ann->setProject(project);
            // The current user is the one the sheet's disabling text names, so Ann, not Bob,
            // appears there.
            project->setCurrentUser(ann);
            auto *bob = VKTUser::insertInManagedObjectContext(context.get());
            bob->setName(u"Bob"_s);
            bob->setProject(project);
            auto *document = VKTDocument::insertInManagedObjectContext(context.get());
            document->setName(u"Interview"_s);
            document->setProject(project);
            auto *layer = VKTLayer::insertInManagedObjectContext(context.get());
            layer->setDocument(document);
            auto *quotation = VKTQuotation::insertInManagedObjectContext(context.get());
            quotation->setLayer(layer);
            auto *tag = VKTTag::insertInManagedObjectContext(context.get());
            tag->setName(u"A"_s);
            tag->setProject(project);
            // The two links share source, target and relation and differ only in the creating
            // user, which makes them duplicates that the switch out of the mode merges.
            for (VKTUser *coder : { ann, bob }) {
                auto *link = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
                link->setRelation(
                    VKTRelation::tagQuotationRelationForManagedObjectContext(context.get()));
                link->setSource(tag);
                link->setTarget(quotation);
                link->setCreatingUser(coder);
            }
        });
        Platform::Error error;
        ASSERT_TRUE(context->save(&error)) << error.debugDescription().toStdString();
        // Drops the steps recorded while the data was built. From here on, canUndo() tells whether
        // the command itself left a step.
        controller->undoManager()->removeAllActions();
    }
    void TearDown() override
    {
        // The windowed controller keeps its window controllers without owning them: the test
        // deletes the ones still there once the project has closed.
        QList<QPointer<VKTWindowController>> made;
        // Collected before the project closes. The guarded pointers turn null for controllers that
        // are deleted during closing, and the delete further down then does nothing for them.
        if (windowed)
            for (VKTWindowController *shown : windowed->windowControllers())
                made.append(shown);
        VKTAgreementUI::uninstall();
        if (controller && !controller->isClosed())
            controller->closeImmediately();
        // The condition is never true, so this simply runs the event loop for 30 ms and lets work
        // queued by the closing finish before the windows are deleted.
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(30));
        for (const QPointer<VKTWindowController> &shown : std::as_const(made))
            delete shown.data();
        // The maker is static and would otherwise carry over into later tests of the same process.
        VKTProjectController::setMaker({});
    }

    // Runs the body on the context's own queue and blocks until it is done, so the body may
    // capture locals by reference. Pending changes are processed before it returns, so the checks
    // that follow see them.
    template<class F> void change(F &&body)
    {
        context->performAndWait([&] {
            body();
            context->processPendingChanges();
        });
    }
    bool inMode() const { return controller->project()->isInIntercoderAgreementMode(); }
    qint64 codings() const
    {
        return Platform::ObjectStoreConvenience::countOf(*context,
                                                         VKTTagQuotationLink::entityName());
    }
    // Null while the controller has no sheet of this kind; toggle() counts both a null and a
    // hidden sheet as closed.
    VKTChangeIntercoderAgreementModeWindowController *sheet() const
    {
        return qobject_cast<VKTChangeIntercoderAgreementModeWindowController *>(
            windowed->customSheet(
                VKTWindowedProjectController::CustomSheet::ChangeInterCoderAgreementMode));
    }
    // The command, with \a whileShown run inside the sheet's modal loop; answers once the sheet
    // and the run it may start are over.
    void toggle(std::function<void(VKTChangeIntercoderAgreementModeWindowController &)> whileShown)
    {
        bool ran = false;
        // Queued before the command is sent, because the command enters the sheet's modal loop and
        // code after it would come too late to act on the sheet. The ASSERT inside leaves only the
        // lambda: ran then stays false and the last check of toggle() fails too.
        QTimer::singleShot(0, windowed, [&] {
            VKTChangeIntercoderAgreementModeWindowController *shown = sheet();
            ASSERT_NE(shown, nullptr);
            EXPECT_TRUE(shown->window()->isVisible());
            EXPECT_TRUE(shown->window()->isSheet());
            whileShown(*shown);
            ran = true;
        });
        EXPECT_TRUE(windowed->performAction(u"toggleIntercoderAgreementMode:"_s, nullptr));
        TavrelTest::processEventsUntil(
            [&] { return ran && (!sheet() || !sheet()->window()->isVisible()); });
        // A further 100 ms for a run that starts only after the sheet has closed. It also gives an
        // unwanted switch time to show, so that a test expecting no change does not look too
        // early.
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_TRUE(ran);
    }
    // Renders the label's HTML to the text a reader sees: "<b>Ann &lt;Lead&gt;</b>" becomes "Ann
    // <Lead>".
    static QString plainText(const QLabel *label)
    {
        QTextDocument document;
        document.setHtml(label->text());
        return document.toPlainText();
    }

    // Declared first and so destroyed last, after the controller and the context that were opened
    // from it.
    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    // Not owned: it is obtained from the controller and must not be used after that is gone.
    VKTWindowedProjectController *windowed = nullptr;
    std::shared_ptr<VKTManagedObjectContext> context;
};

} // namespace

TEST_F(ModeCommand, TheMenuItemIsCheckedInTheModeAndDisabledWithoutTheModule)
{
    for (const bool mode : { true, false }) {
        change([&] { controller->project()->setInIntercoderAgreementMode(mode); });
        // A new item each time round, so its state starts empty and has to be set by this
        // validation.
        RecordingItem item;
        EXPECT_TRUE(windowed->validateUserInterfaceItem(item));
        EXPECT_EQ(item.state, mode ? Platform::ControlState::On : Platform::ControlState::Off);
    }
    // TearDown uninstalls again, so uninstalling has to work twice in a row.
    VKTAgreementUI::uninstall();
    RecordingItem item;
    EXPECT_FALSE(windowed->validateUserInterfaceItem(item));
    Beeps beeps;
    // Sent without regard to the failed validation, as a caller other than the menu could do; it
    // must still end in a single beep.
    windowed->performAction(u"toggleIntercoderAgreementMode:"_s, nullptr);
    EXPECT_EQ(beeps.count, 1);
}

// The texts follow the mode at each showing; the user's name is bold and shown as typed.
TEST_F(ModeCommand, TheSheetSaysWhatTheSwitchDoes)
{
    const struct
    {
        // The mode the project is in before the command, so the row with false expects the
        // "Enable" texts.
        bool mode;
        QString title;
        QString button;
        QString message;
    } cases[] = {
        { false, u"Enter Intercoder Functionality"_s, u"Enable"_s,
          u"The intercoder mode changes how codings are managed and provides analysis "
          "functionality for analyzing coding from different users.\n\nNormally, you can apply a "
          "specific code to a quotation only once.\nBy enabling this, a quotation can be coded "
          "with the same code multiple times by different users.\nMerging and splitting codes "
          "and merging projects preserve the codings.\n\nEnabling the intercoder mode is a "
          "prerequisite for the intercoder agreement analysis."_s },
        { true, u"Disable Intercoder Functionality"_s, u"Disable"_s,
          u"Disabling the intercoder mode prepares the project for normal work.\n\nDisabling the "
          "intercoder mode merges all duplicate codings created in the intercoder mode to one "
          "coding for the user Ann <Lead>.\n\nAfter disabling intercoder mode you cannot perform "
          "intercoder agreement analysis."_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        change([&] { controller->project()->setInIntercoderAgreementMode(c.mode); });
        toggle([&](VKTChangeIntercoderAgreementModeWindowController &shown) {
            EXPECT_EQ(shown.titleTextField()->text(), c.title);
            EXPECT_EQ(shown.confirmButton()->text(), c.button);
            EXPECT_EQ(plainText(shown.messageTextField()), c.message);
            // Looks at the raw HTML, since the plain text shows neither bold nor escaping. Only
            // the disabling text names the user, so the expected result equals the mode.
            EXPECT_EQ(shown.messageTextField()->text().contains(u"<b>Ann &lt;Lead&gt;</b>"_s),
                      c.mode);
            shown.cancelOperation();
        });
        EXPECT_EQ(inMode(), c.mode);
    }
}

// Escape, Cancel and a second command while the sheet shows: nothing is switched.
TEST_F(ModeCommand, CancellingOrRepeatingTheCommandChangesNothing)
{
    const struct
    {
        const char *name;
        std::function<void(VKTChangeIntercoderAgreementModeWindowController &)> act;
    } cases[] = {
        { "Escape",
          [](VKTChangeIntercoderAgreementModeWindowController &shown) {
              QTest::keyClick(shown.window(), Qt::Key_Escape);
          } },
        { "Cancel",
          [](VKTChangeIntercoderAgreementModeWindowController &shown) {
              // Found by object name, so renaming the button in the sheet breaks this case.
              shown.window()->findChild<QPushButton *>(u"cancelButton"_s)->click();
          } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Made inside the loop, so the count starts at zero for each case and the sink is released
        // before the next one registers.
        Beeps beeps;
        toggle([&](VKTChangeIntercoderAgreementModeWindowController &shown) {
            // The command again while the sheet shows: a beep, no second sheet.
            windowed->performAction(u"toggleIntercoderAgreementMode:"_s, nullptr);
            EXPECT_EQ(beeps.count, 1);
            c.act(shown);
        });
        EXPECT_TRUE(inMode());
        EXPECT_EQ(codings(), 2);
        // Holds only because SetUp emptied the undo stack.
        EXPECT_FALSE(controller->undoManager()->canUndo());
    }
}

TEST_F(ModeCommand, DisablingMergesTheCodingsAndUndoBringsThemBack)
{
    toggle([](VKTChangeIntercoderAgreementModeWindowController &shown) {
        shown.confirmButton()->click();
    });
    // The switch may still be running when toggle() returns, so this polls for it. The wait itself
    // reports nothing here, hence the same condition is checked again below.
    TavrelTest::processEventsUntil([&] { return !inMode(); });
    EXPECT_FALSE(inMode());
    EXPECT_EQ(codings(), 1);
    ASSERT_TRUE(controller->undoManager()->canUndo());
    EXPECT_EQ(controller->undoManager()->undoActionName(), u"Toggle Intercoder Agreement Mode"_s);

    // One undo has to restore both the mode and the merged coding: the links go from 1 back to 2.
    controller->undoManager()->undo();
    context->processPendingChanges();
    EXPECT_TRUE(inMode());
    EXPECT_EQ(codings(), 2);

    // And in again, with the sheet's other texts.
    controller->undoManager()->redo();
    context->processPendingChanges();
    ASSERT_FALSE(inMode());
    toggle([](VKTChangeIntercoderAgreementModeWindowController &shown) {
        EXPECT_EQ(shown.confirmButton()->text(), u"Enable"_s);
        // Return confirms the sheet from the keyboard, where the first switch used a click.
        QTest::keyClick(shown.window(), Qt::Key_Return);
    });
    TavrelTest::processEventsUntil([&] { return inMode(); });
    EXPECT_TRUE(inMode());
    // Entering the mode does not split what was merged: one link stays one, and only undo brings
    // the second back.
    EXPECT_EQ(codings(), 1);
}

// Leaving the mode asks the open agreement window to close first; a window that stays open keeps
// the mode.
TEST_F(ModeCommand, TheAgreementWindowClosesBeforeTheModeIsLeft)
{
    // The agreement window, refusing to close while the test says so.
    class Agreement : public VKTAgreementWindowController
    {
    public:
        using VKTAgreementWindowController::VKTAgreementWindowController;
        // Counts each request before deciding, so refused requests are counted as well.
        bool windowShouldClose(Platform::Window *window) override
        {
            ++closeRequests;
            return refusesToClose ? false : VKTAgreementWindowController::windowShouldClose(window);
        }
        bool refusesToClose = false;
        int closeRequests = 0;
    };
    VKTProjectWindowKind kind;
    kind.make = [](VKTWindowedProjectController &project, const VKTWindowKindKey &) {
        return static_cast<VKTWindowController *>(
            new Agreement(std::make_unique<VKTAgreementSession>(
                project.project(),
                std::make_shared<VKTAgreementSessionWorkerRunner>(project.projectController()))));
    };
    // Registered under the real window's class name before the command is first sent, so the
    // command creates this subclass.
    VKTProjectWindowKinds::registerKind("VKTAgreementWindowController", std::move(kind));
    EXPECT_TRUE(windowed->performAction(u"calculateIntercoderAgreement:"_s, nullptr));
    // A guarded pointer, because closing may delete the window. The cast also fails if the command
    // made some other class.
    QPointer<Agreement> agreement
        = dynamic_cast<Agreement *>(windowed->activeIntercoderAgreementWindowController());
    ASSERT_NE(agreement, nullptr);
    EXPECT_TRUE(agreement->window()->isVisible());
    EXPECT_TRUE(windowed->performAction(u"calculateIntercoderAgreement:"_s, nullptr));
    EXPECT_EQ(windowed->activeIntercoderAgreementWindowController(), agreement.data())
        << "the command shows the window it has";

    agreement->refusesToClose = true;
    toggle([](VKTChangeIntercoderAgreementModeWindowController &shown) {
        shown.confirmButton()->click();
    });
    // A refusal ends the attempt after a single request, although the sheet was confirmed.
    EXPECT_EQ(agreement->closeRequests, 1);
    EXPECT_TRUE(agreement->window()->isVisible());
    EXPECT_TRUE(inMode());
    EXPECT_EQ(codings(), 2);

    agreement->refusesToClose = false;
    toggle([](VKTChangeIntercoderAgreementModeWindowController &shown) {
        shown.confirmButton()->click();
    });
    TavrelTest::processEventsUntil([&] { return !inMode(); });
    // The counter runs on from the refused attempt, so one more request makes 2. If the window was
    // deleted on closing, there is nothing left to read.
    EXPECT_TRUE(!agreement || agreement->closeRequests == 2);
    EXPECT_TRUE(!agreement || !agreement->window()->isVisible());
    EXPECT_FALSE(inMode());
    Beeps beeps;
    // True means that the action was handled, even though all it does here is beep.
    EXPECT_TRUE(windowed->performAction(u"calculateIntercoderAgreement:"_s, nullptr));
    EXPECT_EQ(beeps.count, 1) << "outside the mode the command only beeps";
    VKTAgreementUI::install();
}
