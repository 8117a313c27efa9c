// The project library window over a started graphical library in a temporary folder, with
// scripted alerts and sheets: the placeholder of an empty library, the create sheet with its
// validation and cleaned names, the order of the list, open, rename, duplicate and delete with
// the refusal for an open project, and the saved frame.

#include "LibraryWindowFixture.h"

#include "InterfaceUI/VKTWindowFrame.h"
#include "Platform/AppKit/FilePanel.h"
#include "ShellUI/VKTAboutWindowController.h"
#include "ShellUI/VKTCreateProjectWindowController.h"
#include "ShellUI/VKTDuplicateProjectWindowController.h"
#include "ShellUI/VKTProjectLibraryButtonTableView.h"
#include "ShellUI/VKTProjectLibraryWindowController.h"
#include "ShellUI/VKTRenameProjectWindowController.h"

#include "ModelKit/Model/VKTProjectProxy.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/NotificationCenter.h"

#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPushButton>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;
using namespace ShellUITest;

namespace {

// Works the project library window as a user would, by row clicks, menu commands and keys, and
// checks the listed names, the open projects, the alerts and the beeps. Item carries nothing but
// an action name, which is enough to ask a window whether it would enable that command. Many
// effects arrive on a later pass of the event loop, so the tests wait for the list or a condition
// before they go on. Dialogs are worked by a script while their sheet is up, and alerts are
// answered by button index. The last tests read and write the text form of a window frame without
// any window.
class Item : public Platform::UserInterfaceItem
{
public:
    explicit Item(QString action)
        : m_action(std::move(action))
    { }
    QString action() const override { return m_action; }

private:
    QString m_action;
};

// A paint device that keeps the texts drawn on it, one entry per text item, so a test sees
// what a view shows of its texts (an elided text arrives with its ellipsis).
class TextRecordingDevice : public QPaintDevice
{
public:
    explicit TextRecordingDevice(const QSize &size)
        : m_size(size)
    { }
    // A const method has to hand out a pointer to an engine that can be changed, which is why
    // m_engine is mutable.
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QStringList texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            // Logical and physical resolution agree, so nothing drawn on the device is scaled and
            // texts are laid out for exactly the given size.
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt expects this ratio multiplied by its own fixed factor; the value says the same as
            // the plain ratio of 1 above.
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    // Drops everything but text. Both begin() and updateState() must be there for a painter to
    // work on the device, though neither has anything to set up.
    class Engine : public QPaintEngine
    {
    public:
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override { }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
        void drawTextItem(const QPointF &, const QTextItem &item) override
        {
            texts.append(item.text());
        }
        Type type() const override { return User; }
        QStringList texts;
    };
    QSize m_size;
    mutable Engine m_engine;
};

class LibraryWindow : public ::testing::Test, public LibraryWindowFixture
{
protected:
    void SetUp() override
    {
        // The library is started by the fixture base before SetUp() runs; a failure here skips the
        // test body, which uses window() without checking it.
        ASSERT_TRUE(library) << error.debugDescription().toStdString();
        ASSERT_TRUE(window()) << "the library shows its window at start";
    }
    // Asks by action name alone, so the answer rests on the window's selection and clicked row at
    // the time of the call.
    bool validates(const QString &action)
    {
        Item item(action);
        return window()->validateUserInterfaceItem(item);
    }
    // Shows the create sheet from the button row while \a script works it.
    void createFromButtonRow(const std::function<void(VKTCreateProjectWindowController &)> &script)
    {
        runWithSheet(
            [this] { window()->clickButtonTableRow(0); },
            [script] { script(*VKTProjectLibraryWindowController::createProjectController()); });
    }
    // The list follows the library context on a later pass.
    bool listBecomes(const QStringList &names)
    {
        // Compares names and order together, so it also serves as a check of the sorting. The
        // result is false when the list has not become equal in time.
        return TavrelTest::processEventsUntil([&] { return listedNames() == names; });
    }
};

TEST_F(LibraryWindow, AnEmptyLibraryShowsThePlaceholderAndOffersNothingToOpen)
{
    EXPECT_TRUE(window()->window()->isVisible());
    EXPECT_TRUE(window()->placeholderView()->isVisible());
    EXPECT_EQ(window()->tableView()->model()->rowCount(), 0);
    EXPECT_FALSE(validates(u"openFromMenu:"_s));
    EXPECT_FALSE(validates(u"deleteFromMenu:"_s));
    EXPECT_FALSE(validates(u"delete:"_s));
    // Without a selected project Return is silent, unlike the rename and menu commands, which beep
    // when they have nothing to act on.
    window()->insertNewline(nullptr);
    EXPECT_TRUE(window()->window()->isVisible()) << "Return opens nothing";
    EXPECT_EQ(beeps.count, 0);

    // Fatal, because the lines below index both rows.
    ASSERT_EQ(window()->buttons().size(), 2);
    EXPECT_EQ(window()->buttons()[0].value(u"label"_s), u"Create a new Tavrel project"_s);
    EXPECT_EQ(window()->buttons()[1].value(u"label"_s), u"Import a Tavrel project"_s);
    EXPECT_TRUE(window()->isButtonRowEnabled(0));
    EXPECT_TRUE(window()->isButtonRowEnabled(1));
}

// The button rows show their whole texts at the window's size: a text too long for its row
// wraps at word boundaries instead of ending in an ellipsis.
TEST_F(LibraryWindow, ButtonRowsShowTheirWholeTexts)
{
    QWidget *viewport = window()->buttonTableView()->viewport();
    // The device takes its size from the viewport, so the layout must have given it a width first;
    // at width 0 no text could be shown whole.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return viewport->width() > 0; }));
    TextRecordingDevice device(viewport->size());
    viewport->render(&device);
    // A wrapped label arrives as several text items. Joined with spaces and stripped of doubled
    // whitespace, "Create a new" and "Tavrel project" read as one label again, so contains() can
    // find it.
    const QString shown = device.texts().join(u' ').simplified();
    // An elided text is drawn with this character, so its absence shows that nothing was cut
    // short.
    EXPECT_FALSE(shown.contains(u'\u2026')) << shown.toStdString();
    for (int row = 0; row < 2; ++row) {
        for (const char *key : { "label", "detailLabel" }) {
            const QString text
                = window()->buttons()[row].value(QString::fromLatin1(key)).toString();
            EXPECT_TRUE(shown.contains(text))
                << text.toStdString() << " in " << shown.toStdString();
        }
    }
    EXPECT_EQ(window()->buttons()[1].value(u"detailLabel"_s),
              u"Import an existing project into your Tavrel application"_s);
}

TEST_F(LibraryWindow, CreatingAlphaFromTheButtonRowListsItOpensItAndClosesTheWindow)
{
    showProjectWindowStandIn();
    createFromButtonRow([](VKTCreateProjectWindowController &dialog) {
        typeInto(dialog.nameTextField(), u"Alpha"_s);
        EXPECT_TRUE(dialog.createButton()->isEnabled());
        dialog.createButton()->click();
    });
    // The sheet's handler runs once the sheet has gone.
    ASSERT_TRUE(listBecomes({ u"Alpha"_s }));
    EXPECT_FALSE(window()->placeholderView()->isVisible());
    // The row can appear before the project has been opened, so this is a separate wait.
    EXPECT_TRUE(TavrelTest::processEventsUntil([this] {
        VKTProjectProxy *alpha = projectNamed(u"Alpha"_s);
        return alpha && isOpen(alpha);
    })) << "the new project opens";
    EXPECT_FALSE(window()->window()->isVisible()) << "and the library window closes";
}

TEST_F(LibraryWindow, WithoutAProjectWindowTheLibraryWindowStaysAfterAProjectOpened)
{
    // No window of the opened project shows (this fixture's projects make none, as one whose
    // window could not be made): closing the library window would leave nothing on screen.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    createProject(u"Alpha"_s, 10);
    ASSERT_TRUE(listBecomes({ u"Alpha"_s }));
    window()->doubleClickTableRow(0);
    EXPECT_TRUE(isOpen(projectNamed(u"Alpha"_s)));
    EXPECT_TRUE(window()->window()->isVisible());
    bool said = false;
    // Other messages may be captured around the expected one, so every line is compared and one
    // match is enough.
    for (const auto &line : sink.lines())
        said = said
            || line.message
                == u"The library window stays open: the project's window could not be made"_s;
    EXPECT_TRUE(said);
}

TEST_F(LibraryWindow, TheAboutWindowIsNoProjectWindow)
{
    // The application's own window shows, no project's: the library window stays the way back
    // to the projects.
    VKTAboutWindowController about;
    // The about window must be visible before the project opens, or the test would only repeat the
    // case without any other window.
    about.showAboutWindow(nullptr);
    ASSERT_TRUE(about.window()->isVisible());
    createProject(u"Alpha"_s, 10);
    ASSERT_TRUE(listBecomes({ u"Alpha"_s }));
    window()->doubleClickTableRow(0);
    EXPECT_TRUE(isOpen(projectNamed(u"Alpha"_s)));
    EXPECT_TRUE(window()->window()->isVisible());
    about.hideAboutWindow(nullptr);
}

TEST_F(LibraryWindow, ANameTakenAlreadyLeavesCreateDisabledAndReturnOnlyBeeps)
{
    createProject(u"Alpha"_s);
    ASSERT_TRUE(listBecomes({ u"Alpha"_s }));
    // The starting values are the opposite of what is expected, so a script that never ran fails
    // the checks below.
    bool enabled = true;
    bool stillShown = false;
    createFromButtonRow([&](VKTCreateProjectWindowController &dialog) {
        typeInto(dialog.nameTextField(), u"Alpha"_s);
        enabled = dialog.createButton()->isEnabled();
        pressReturn(dialog.nameTextField());
        stillShown = dialog.window()->isVisible();
        dialog.cancelButton()->click();
    });
    // Cancel has been pressed by now, so the button's state and the dialog's visibility come from
    // the copies taken in the script.
    EXPECT_FALSE(enabled);
    EXPECT_EQ(beeps.count, 1);
    EXPECT_TRUE(stillShown) << "a wrong entry never closes the dialog";
    EXPECT_EQ(listedNames(), QStringList { u"Alpha"_s });
}

TEST_F(LibraryWindow, ANameIsStoredAsTheNameRuleCleansIt)
{
    createFromButtonRow([](VKTCreateProjectWindowController &dialog) {
        // The field's binding hands the text over as typed, tab included.
        dialog.setName(u" Beta\t"_s);
        EXPECT_TRUE(dialog.createButton()->isEnabled());
        pressReturn(dialog.nameTextField());
    });
    EXPECT_TRUE(listBecomes({ u"Beta"_s }));
}

TEST_F(LibraryWindow, ANameLeftUntouchedCreatesTheNextDefaultName)
{
    createFromButtonRow([](VKTCreateProjectWindowController &dialog) {
        // A null name means that nobody has touched the field. Create is enabled all the same,
        // while an emptied name disables the button in the rename dialog.
        EXPECT_TRUE(dialog.name().isNull());
        EXPECT_TRUE(dialog.createButton()->isEnabled());
        dialog.createButton()->click();
    });
    ASSERT_TRUE(TavrelTest::processEventsUntil([this] { return listedNames().size() == 1; }));
    // Only the presence of a name is checked, not its wording.
    EXPECT_FALSE(listedNames().first().isEmpty());
}

TEST_F(LibraryWindow, TheListIsMostRecentlyOpenedFirstAndAnOpenedProjectMovesToTheTop)
{
    // The second argument sets how recently a project was opened, the larger the more recent: 30,
    // 20 and 10 give Newest, Middle, Old, whatever the order of creation.
    createProject(u"Old"_s, 10);
    createProject(u"Newest"_s, 30);
    createProject(u"Middle"_s, 20);
    ASSERT_TRUE(listBecomes({ u"Newest"_s, u"Middle"_s, u"Old"_s }));

    showProjectWindowStandIn();
    // Row 2 is Old, the last of the three. Opening it makes it the most recent, so it moves to the
    // top while the other two keep their order.
    window()->doubleClickTableRow(2);
    EXPECT_TRUE(isOpen(projectNamed(u"Old"_s)));
    EXPECT_FALSE(window()->window()->isVisible());
    EXPECT_TRUE(listBecomes({ u"Old"_s, u"Newest"_s, u"Middle"_s }));
}

TEST_F(LibraryWindow, ATransientRecordIsNeverListed)
{
    createProject(u"Kept"_s, 2);
    VKTProjectProxy *passing = createProject(u"Passing"_s, 1);
    // Waiting until both are listed proves that the later disappearance comes from the transient
    // flag and not from a list that had yet to be filled.
    ASSERT_TRUE(listBecomes({ u"Kept"_s, u"Passing"_s }));
    passing->setTransientValue(true);
    // The flag is set on the object and then saved; the list is checked only after the save.
    ASSERT_TRUE(library->save(&error)) << error.debugDescription().toStdString();
    EXPECT_TRUE(listBecomes({ u"Kept"_s }));
}

TEST_F(LibraryWindow, RenamingAClosedProjectOpensItHiddenRenamesItAndClosesItAgain)
{
    VKTProjectProxy *gamma = createProject(u"Gamma"_s);
    ASSERT_TRUE(listBecomes({ u"Gamma"_s }));
    window()->selectRows({ 0 });
    runWithSheet([this] { window()->rename(nullptr); },
                 [this] {
                     VKTRenameProjectWindowController *dialog = window()->renameProjectController();
                     EXPECT_EQ(dialog->nameTextField()->text(), u"Gamma"_s);
                     // The field comes filled with the old name, so it is emptied before typing to
                     // keep "Gamma" out of the new one.
                     dialog->nameTextField()->clear();
                     typeInto(dialog->nameTextField(), u"Delta"_s);
                     dialog->renameButton()->click();
                 });
    EXPECT_TRUE(listBecomes({ u"Delta"_s }));
    // The same record carries the new name, so the rename did not replace it with another one.
    EXPECT_EQ(gamma->name(), u"Delta"_s);
    EXPECT_FALSE(isOpen(gamma)) << "opened for the rename only";
}

TEST_F(LibraryWindow, RenamingToTheSameNameEndsTheSheetWithOne)
{
    VKTProjectProxy *gamma = createProject(u"Gamma"_s);
    ASSERT_TRUE(listBecomes({ u"Gamma"_s }));
    // Empty until the handler has run, so a handler that is never called cannot be mistaken for
    // one that answers false.
    std::optional<bool> renamed;
    VKTRenameProjectWindowController *dialog = window()->renameProjectController();
    runWithSheet(
        [&] {
            // Shown directly instead of through the window's rename command, because the test
            // needs a handler of its own to see the answer.
            dialog->showSheetWithProjectProxy(gamma, window()->window(),
                                              [&](bool didRename) { renamed = didRename; });
        },
        [&] { dialog->renameButton()->click(); });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return renamed.has_value(); }));
    EXPECT_TRUE(*renamed) << "an unchanged name counts as done";
    EXPECT_EQ(gamma->name(), u"Gamma"_s);
}

TEST_F(LibraryWindow, WithoutTheLibraryWindowTheCreateDialogIsAWindowOfItsOwn)
{
    // With the library window closed there is nothing to attach a sheet to, and newProject() takes
    // the other path.
    window()->close();
    VKTProjectLibraryWindowController::newProject(nullptr);
    VKTCreateProjectWindowController *dialog
        = VKTProjectLibraryWindowController::createProjectController();
    ASSERT_TRUE(dialog->window()->isVisible());
    EXPECT_FALSE(dialog->window()->isSheet());
    typeInto(dialog->nameTextField(), u"Solo"_s);
    dialog->createButton()->click();
    EXPECT_FALSE(dialog->window()->isVisible());
    VKTProjectProxy *solo = nullptr;
    // The pointer is filled by the condition itself and stays null if the wait fails; the
    // assertion then ends the test before isOpen() is reached.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        solo = projectNamed(u"Solo"_s);
        return solo != nullptr;
    }));
    EXPECT_TRUE(isOpen(solo));

    // Closed again so that the second request also shows a window of its own. The controller is
    // made once, so the dialog pointer from the first round still serves.
    window()->close();
    VKTProjectLibraryWindowController::newProject(nullptr);
    dialog->cancelButton()->click();
    EXPECT_FALSE(dialog->window()->isVisible());
    EXPECT_EQ(listedNames(), QStringList { u"Solo"_s }) << "Cancel creates nothing";
}

TEST_F(LibraryWindow, TheCreateWindowAfterTheSheetTakesTheNameFirst)
{
    // The dialog is made once: shown as the library window's sheet first and later, the library
    // window closed, as a window of its own. Keys typed into it go to the name field, so that a
    // space in a name never presses a button that had the focus.
    showProjectWindowStandIn();
    createFromButtonRow([](VKTCreateProjectWindowController &dialog) {
        typeInto(dialog.nameTextField(), u"Alpha"_s);
        dialog.createButton()->click();
    });
    ASSERT_TRUE(listBecomes({ u"Alpha"_s }));
    // The library window closes on a later pass. Asking for a new project before that could still
    // bring the dialog up as a sheet.
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([this] { return !window()->window()->isVisible(); }));
    // Where the window system left the focus when the sheet went (on X, a hidden window can be
    // activated once more and hand the focus on to the next control).
    VKTProjectLibraryWindowController::createProjectController()->cancelButton()->setFocus();

    VKTProjectLibraryWindowController::newProject(nullptr);
    VKTCreateProjectWindowController *dialog
        = VKTProjectLibraryWindowController::createProjectController();
    ASSERT_TRUE(dialog->window()->isVisible());
    EXPECT_FALSE(dialog->window()->isSheet());
    EXPECT_EQ(dialog->window()->focusWidget(), dialog->nameTextField());
    dialog->cancelButton()->click();
}

TEST_F(LibraryWindow, RenameWithAnEmptyNameIsDisabledAndReturnBeeps)
{
    createProject(u"Gamma"_s);
    ASSERT_TRUE(listBecomes({ u"Gamma"_s }));
    window()->selectRows({ 0 });
    bool enabled = true;
    runWithSheet([this] { window()->rename(nullptr); },
                 [&] {
                     VKTRenameProjectWindowController *dialog = window()->renameProjectController();
                     // Clears the name through the dialog rather than the field; Rename must be
                     // disabled and Return must beep without closing anything.
                     dialog->setName(QString());
                     enabled = dialog->renameButton()->isEnabled();
                     pressReturn(dialog->nameTextField());
                     dialog->cancelButton()->click();
                 });
    EXPECT_FALSE(enabled);
    EXPECT_EQ(beeps.count, 1);
    EXPECT_EQ(listedNames(), QStringList { u"Gamma"_s });
}

TEST_F(LibraryWindow, CommandsOnTheWrongNumberOfProjectsBeep)
{
    createProject(u"One"_s, 2);
    createProject(u"Two"_s, 1);
    ASSERT_TRUE(listBecomes({ u"One"_s, u"Two"_s }));
    window()->selectRows({ 0, 1 });
    // Return with two rows is silent as well: the count after the rename below is 1, and that beep
    // belongs to the rename.
    window()->insertNewline(nullptr);
    EXPECT_TRUE(window()->window()->isVisible()) << "Return with two rows opens nothing";
    window()->rename(nullptr);
    EXPECT_EQ(beeps.count, 1);
    // A clicked row of -1 means that the context menu was opened on no row. The two selected rows
    // are then not used in its place.
    window()->setClickedRow(-1);
    EXPECT_FALSE(validates(u"openFromMenu:"_s));
    EXPECT_FALSE(validates(u"deleteFromMenu:"_s));
    window()->renameFromMenu(nullptr);
    window()->duplicateFromMenu(nullptr);
    window()->openFromMenu(nullptr);
    window()->deleteFromMenu(nullptr);
    // One beep from rename() plus one from each of the four menu commands makes 5. Deleting also
    // stops at the beep and asks nothing.
    EXPECT_EQ(beeps.count, 5);
    EXPECT_EQ(alerts.shown.size(), 0);
}

TEST_F(LibraryWindow, AContextClickActsOnTheSelectionOnlyWhenItHitsASelectedRow)
{
    createProject(u"One"_s, 3);
    createProject(u"Two"_s, 2);
    createProject(u"Three"_s, 1);
    ASSERT_TRUE(listBecomes({ u"One"_s, u"Two"_s, u"Three"_s }));
    window()->selectRows({ 0, 1 });
    // Row 2 lies outside the selected rows 0 and 1, so the menu acts on "Three" alone. A click on
    // row 1 hits the selection and the menu acts on both of its projects.
    window()->setClickedRow(2);
    ASSERT_EQ(window()->selectedProjectProxiesForContextMenu().size(), 1);
    EXPECT_EQ(window()->selectedProjectProxiesForContextMenu().first()->name(), u"Three"_s);
    window()->setClickedRow(1);
    EXPECT_EQ(window()->selectedProjectProxiesForContextMenu().size(), 2);
}

TEST_F(LibraryWindow, DuplicatingSelectsTheCopyAndAnUnchangedNameBeeps)
{
    createProject(u"Source"_s);
    ASSERT_TRUE(listBecomes({ u"Source"_s }));
    window()->setClickedRow(0);
    runWithSheet([this] { window()->duplicateFromMenu(nullptr); },
                 [this] {
                     VKTDuplicateProjectWindowController *dialog
                         = window()->duplicateProjectController();
                     EXPECT_EQ(dialog->nameTextField()->text(), u"Source"_s);
                     // The field still holds "Source" here, so Return offers the source's own
                     // name.
                     pressReturn(dialog->nameTextField());
                     EXPECT_EQ(beeps.count, 1) << "the source's own name is refused";
                     EXPECT_TRUE(dialog->window()->isVisible());
                     dialog->nameTextField()->clear();
                     typeInto(dialog->nameTextField(), u"Copy"_s);
                     EXPECT_TRUE(dialog->duplicateButton()->isEnabled());
                     dialog->duplicateButton()->click();
                 });
    ASSERT_TRUE(TavrelTest::processEventsUntil([this] { return listedNames().size() == 2; }));
    EXPECT_TRUE(listedNames().contains(u"Copy"_s));
    // The copy can be listed before its row is selected, so the selection gets a wait of its own.
    ASSERT_TRUE(TavrelTest::processEventsUntil([this] {
        return window()->selectedProjectProxies().size() == 1;
    })) << "the copy's row is selected once the copy is made";
    EXPECT_EQ(window()->selectedProjectProxies().first()->name(), u"Copy"_s);
}

TEST_F(LibraryWindow, CancellingTheDuplicateSheetMakesNoCopy)
{
    createProject(u"Source"_s);
    ASSERT_TRUE(listBecomes({ u"Source"_s }));
    window()->setClickedRow(0);
    runWithSheet([this] { window()->duplicateFromMenu(nullptr); },
                 [this] { window()->duplicateProjectController()->cancelButton()->click(); });
    // Nothing is expected to happen, so there is no condition to wait for; 50 ms give an unwanted
    // copy time to appear.
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(listedNames(), QStringList { u"Source"_s });
}

TEST_F(LibraryWindow, DeletingAsksFirstAndCancelKeepsTheProjects)
{
    createProject(u"Keep"_s, 2);
    createProject(u"Gone"_s, 1);
    ASSERT_TRUE(listBecomes({ u"Keep"_s, u"Gone"_s }));
    window()->setClickedRow(1);
    window()->deleteFromMenu(nullptr);
    ASSERT_EQ(alerts.openSheets(), 1);
    EXPECT_EQ(alerts.shown.last().message, u"Delete project(s)?"_s);
    EXPECT_EQ(alerts.shown.last().informative, u"Deleted projects cannot be restored."_s);
    EXPECT_EQ(alerts.shown.last().buttons, (QStringList { u"Delete"_s, u"Cancel"_s }));
    // The argument is the index in the button list: 0 is "Delete" and 1 is "Cancel".
    alerts.finish(1);
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(listedNames(), (QStringList { u"Keep"_s, u"Gone"_s }));

    window()->selectRows({ 1 });
    // The same question is worded differently by command: the context menu asks about
    // "project(s)", this one about a single "project" for one selected row.
    window()->deleteSelection(nullptr);
    ASSERT_EQ(alerts.openSheets(), 1);
    EXPECT_EQ(alerts.shown.last().message, u"Delete project?"_s);
    alerts.finish(0);
    EXPECT_TRUE(listBecomes({ u"Keep"_s }));
}

TEST_F(LibraryWindow, AnOpenProjectIsNeitherDeletedNorDuplicated)
{
    createProject(u"Closed"_s, 2);
    createProject(u"Opened"_s, 1);
    ASSERT_TRUE(listBecomes({ u"Closed"_s, u"Opened"_s }));
    window()->doubleClickTableRow(1);
    ASSERT_TRUE(isOpen(projectNamed(u"Opened"_s)));
    // Shown again so the commands below run on a visible window whichever way the opening left it.
    VKTProjectLibraryWindowController::showLibraryWindow();
    // Opening moved "Opened" to the top. From here on row 0 is the open project and row 1 the
    // closed one.
    ASSERT_TRUE(listBecomes({ u"Opened"_s, u"Closed"_s }));

    window()->selectRows({ 0, 1 });
    EXPECT_FALSE(validates(u"delete:"_s)) << "the delete action refuses an open project";
    // One open project among the two is enough to refuse the whole deletion, and the closed one is
    // kept as well.
    window()->deleteSelection(nullptr);
    ASSERT_EQ(alerts.openSheets(), 1);
    EXPECT_EQ(alerts.shown.last().message, u"Warning"_s);
    EXPECT_EQ(alerts.shown.last().informative,
              u"Project must be closed before it can be deleted."_s);
    EXPECT_EQ(alerts.shown.last().buttons, QStringList { u"OK"_s });
    alerts.finish(0);

    // The selection is on the closed project and the click on the open one; the refusal shows that
    // the clicked row counts.
    window()->selectRows({ 1 });
    window()->setClickedRow(0);
    window()->duplicateFromMenu(nullptr);
    // An open project is answered with an alert alone, while a wrong number of projects gives a
    // beep alone.
    EXPECT_EQ(beeps.count, 0);
    ASSERT_EQ(alerts.openSheets(), 1);
    EXPECT_EQ(alerts.shown.last().informative,
              u"Project must be closed before it can be duplicated."_s);
    alerts.finish(0);
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(listedNames(), (QStringList { u"Opened"_s, u"Closed"_s }));
}

TEST_F(LibraryWindow, OnlyTheReturnAndDeleteKeysOpenOrDeleteNotCtrlLetters)
{
    createProject(u"One"_s);
    ASSERT_TRUE(listBecomes({ u"One"_s }));
    window()->selectRows({ 0 });
    // One key press with the text it carries, and whether it should bring up the question before
    // deleting.
    struct Key
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool deletes;
    };
    // Ctrl is the command key: Ctrl+C, Ctrl+H and Ctrl+M carry the control characters of
    // Enter, Backspace and Return as their text.
    const QList<Key> keys {
        { Qt::Key_C, Qt::ControlModifier, QString(QChar(3)), false },
        { Qt::Key_H, Qt::ControlModifier, QString(QChar(8)), false },
        { Qt::Key_M, Qt::ControlModifier, QString(QChar(13)), false },
        { Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)), true },
        { Qt::Key_Delete, Qt::NoModifier, QString(QChar(127)), true },
    };
    for (const Key &key : keys) {
        // The Ctrl+H and Backspace rows carry the same text, character 8, and differ in key and
        // modifier. A handler that looked at the text alone would ask to delete for both.
        QKeyEvent event(QEvent::KeyPress, key.key, key.modifiers, key.text);
        QCoreApplication::sendEvent(window()->tableView(), &event);
        EXPECT_EQ(alerts.openSheets(), key.deletes ? 1 : 0) << "key " << key.key;
        if (alerts.openSheets() == 1) {
            EXPECT_EQ(alerts.shown.last().message, u"Delete project?"_s);
            // Answers Cancel, so the project is still there and no sheet is open when the next key
            // is sent.
            alerts.finish(1);
        }
        EXPECT_FALSE(isOpen(projectNamed(u"One"_s))) << "key " << key.key;
    }
    // Sent after the loop because it opens the project, which would break the checks that no other
    // key does so.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, QString(QChar(13)));
    QCoreApplication::sendEvent(window()->tableView(), &enter);
    EXPECT_TRUE(isOpen(projectNamed(u"One"_s))) << "Enter opens the selected project";
}

TEST_F(LibraryWindow, RenameLogsTheValidatedSelectorByName)
{
    // Installed before the validation so that its messages are captured.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    VKTRenameProjectWindowController *dialog = window()->renameProjectController();
    dialog->setName(QString());
    Item item(u"done:"_s);
    // The empty name makes the answer false, which is what the logged "NO" stands for. The action
    // name is logged as text, "done:".
    EXPECT_FALSE(dialog->validateUserInterfaceItem(item));
    QStringList messages;
    for (const auto &line : sink.lines())
        if (line.level == Platform::LogLevel::Info)
            messages.append(line.message);
    EXPECT_TRUE(messages.contains(u"Validate action: done:"_s))
        << messages.join(u'|').toStdString();
    EXPECT_TRUE(messages.contains(u"NO"_s)) << messages.join(u'|').toStdString();
}

TEST_F(LibraryWindow, ButtonRowsAreNeverSelected)
{
    // Goes straight to the selection model, past the mouse handling, so the rows are shown to
    // resist a selection made by code too.
    window()->buttonTableView()->selectionModel()->select(
        window()->buttonTableView()->model()->index(0, 0), QItemSelectionModel::Select);
    EXPECT_TRUE(window()->buttonTableView()->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_FALSE(window()->shouldSelectRow(window()->buttonTableView(), 0));
    // There are two button rows, so 5 is out of range and must do nothing.
    window()->clickButtonTableRow(5);
    EXPECT_EQ(listedNames(), QStringList());
}

// The import row asks for one exchange file (REFI-QDA containers too); a closed panel imports
// nothing.
TEST_F(LibraryWindow, TheImportRowAsksForOneExchangeFile)
{
    // Registers itself as the presenter while it lives. The destructor takes it back, so no later
    // test reaches a local object that is gone.
    struct Panel : Platform::FilePanelPresenter
    {
        Panel() { Platform::SavePanel::setPresenter(this); }
        ~Panel() override { Platform::SavePanel::setPresenter(nullptr); }
        Platform::ModalResponse runModal(Platform::SavePanel &panel) override
        {
            types = panel.allowedFileTypes();
            auto *open = dynamic_cast<Platform::OpenPanel *>(&panel);
            // Both answers are false for a panel that is not an open panel, so they say something
            // only together with the checked file types.
            multiple = open && open->allowsMultipleSelection();
            folders = open && open->canChooseDirectories();
            ++shown;
            return Platform::ModalResponseCancel;
        }
        void beginSheet(Platform::SavePanel &panel, Platform::Window *,
                        std::function<void(Platform::ModalResponse)> done) override
        {
            // Answers before beginSheet() returns, so the test needs no wait whether the panel is
            // run modally or as a sheet.
            done(runModal(panel));
        }
        QStringList types;
        // These two start as true, so they become false only if the panel was really shown.
        bool multiple = true;
        bool folders = true;
        int shown = 0;
    } panel;
    EXPECT_TRUE(validates(u"importProject:"_s));
    window()->clickButtonTableRow(1);
    EXPECT_EQ(panel.shown, 1);
    EXPECT_EQ(panel.types,
              QStringList({ u"vrqpac"_s, u"vrqproj"_s, u"hprm"_s, u"hprx"_s, u"qdpx"_s }));
    // Exactly one file can be chosen, and no folder.
    EXPECT_FALSE(panel.multiple);
    EXPECT_FALSE(panel.folders);
    EXPECT_EQ(listedNames(), QStringList());
}

TEST_F(LibraryWindow, TheFrameIsSavedAndARestoredEmptyFrameIsIgnored)
{
    int invalidations = 0;
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(VKTRestorableStateInvalidNotification, window(),
                                          [&](const Platform::Notification &) { ++invalidations; });
    window()->restoreStateWithData({ { u"Frame"_s, u"{{40, 50}, {700, 420}}"_s } });
    const std::optional<QVariantMap> state = window()->stateDataForRestoration();
    ASSERT_TRUE(state);
    EXPECT_EQ(VKTRectFromString(state->value(u"Frame"_s).toString()), QRectF(40, 50, 700, 420));
    // A width of 0 makes the frame empty. Like the unreadable text after it, it leaves the window
    // at the frame restored before.
    window()->restoreStateWithData({ { u"Frame"_s, u"{{0, 0}, {0, 300}}"_s } });
    window()->restoreStateWithData({ { u"Frame"_s, u"garbage"_s } });
    EXPECT_EQ(window()->window()->geometry(), QRect(40, 50, 700, 420));
    // How many notifications one move and resize send is left open, so at least one is asked for.
    EXPECT_GE(invalidations, 1) << "moving and resizing the window marks the state invalid";
    // The observer refers to a local counter, so it has to be removed before the test returns.
    center.removeObserver(token);
}

} // namespace

namespace {

// A text and the rectangle it should give. A text that is refused gives the rectangle of zeros
// instead of an error.
struct FrameCase
{
    const char *name;
    const char *text;
    QRectF expected;
};

class SavedFrame : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(SavedFrame, ReadsOnlyAPlausibleRectangle)
{
    EXPECT_EQ(VKTRectFromString(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// A negative origin is accepted, as a screen can lie left of or above the main one, but a negative
// size is not. 1e400 is too large for a double, while 1e9 can be read and is refused for its size.
INSTANTIATE_TEST_SUITE_P(
    Texts, SavedFrame,
    ::testing::Values(
        FrameCase { "Written", "{{40, 50.5}, {700, 420}}", QRectF(40, 50.5, 700, 420) },
        FrameCase { "Negative origin", "{{-1200, -30}, {700, 420}}", QRectF(-1200, -30, 700, 420) },
        FrameCase { "Too few numbers", "{{40, 50}, {700}}", QRectF(0, 0, 0, 0) },
        FrameCase { "Not a number", "garbage", QRectF(0, 0, 0, 0) },
        FrameCase { "Overflowing", "{{1e400, 0}, {700, 420}}", QRectF(0, 0, 0, 0) },
        FrameCase { "Beyond any screen", "{{0, 0}, {1e9, 420}}", QRectF(0, 0, 0, 0) },
        FrameCase { "Negative size", "{{0, 0}, {-700, 420}}", QRectF(0, 0, 0, 0) }),
    [](const ::testing::TestParamInfo<FrameCase> &info) {
        std::string name = info.param.name;
        // Test names may not contain spaces, so "Negative origin" becomes "Negative_origin".
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(SavedFrame, RoundTripsThroughItsText)
{
    // The fraction in 12.25 and the sign of -40 have to survive being written as text and read
    // back.
    const QRectF frame(12.25, -40, 760, 480);
    EXPECT_EQ(VKTRectFromString(VKTStringFromRect(frame)), frame);
    EXPECT_EQ(VKTRectFromString(QString(300, u'1')), QRectF(0, 0, 0, 0)) << "an overlong text";
}

} // namespace
