// The switch-library wizard, offscreen with scripted panels and alerts: one table of the main
// paths (open, create at a chosen place and at the default location, move and copy), each
// ending in the launcher's switch with its destination and mode; one table of the places the
// panels refuse (with the alert shown and no destination), including the sibling whose path
// merely begins with the library's ("/x/lib" and "/x/library"), which is accepted; then the
// button rules, the refusal at stage 3 for a default location already in use, what going back
// and changing the action forget, the confirmation's views and warnings, and Cancel.

#include "ShellUI/VKTSwitchLibraryWizardController.h"

#include "Library/VKTSwitchLibraryAction.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/Archiving/UserDefaults.h"
#include "ShellUI/VKTSwitchLibraryStage2Controller.h"
#include "ShellUI/VKTSwitchLibraryStage3Controller.h"
#include "ShellUI/VKTSwitchLibraryStage4Controller.h"

#include "TestSupport/TavrelTest.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Answers every alert at once with its first button and records its message.
class SwitchWizardAlerts : public Platform::AlertPresenter
{
public:
    // The registration is global to the alert class, so one instance at a time may live; the
    // destructor clears it whatever was set before. As a fixture member it is in place before
    // SetUp and outlasts TearDown.
    SwitchWizardAlerts() { Platform::Alert::setPresenter(this); }
    ~SwitchWizardAlerts() override { Platform::Alert::setPresenter(nullptr); }
    // Leaves `informative` alone, so a test that checks the informative text also checks that the
    // alert came as a sheet.
    Platform::ModalResponse runModal(Platform::Alert &alert) override
    {
        messages.append(alert.messageText());
        return Platform::ModalResponseFirstButton;
    }
    // Answers before returning, so the code that opened the sheet sees its handler run inside the
    // call.
    void beginSheet(Platform::Alert &alert, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        messages.append(alert.messageText());
        informative.append(alert.informativeText());
        done(Platform::ModalResponseFirstButton);
    }
    QStringList messages;
    QStringList informative;
};

// Chooses the next scripted path (or cancels when there is none) and records the panels.
class SwitchWizardPanels : public Platform::FilePanelPresenter
{
public:
    SwitchWizardPanels() { Platform::SavePanel::setPresenter(this); }
    ~SwitchWizardPanels() override { Platform::SavePanel::setPresenter(nullptr); }
    // Takes no scripted path and records nothing; a panel run this way looks like a cancel to the
    // wizard.
    Platform::ModalResponse runModal(Platform::SavePanel &) override
    {
        return Platform::ModalResponseCancel;
    }
    void beginSheet(Platform::SavePanel &panel, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        openPanels.append(panel.isOpenPanel());
        nameLabels.append(panel.nameFieldLabel());
        if (paths.isEmpty()) {
            done(Platform::ModalResponseCancel);
            return;
        }
        const QString path = paths.takeFirst();
        // An open panel returns an existing folder, so its path is used as written. A save panel
        // passes the name through its extension rule first: "new/Fresh" comes back as
        // "new/Fresh.tavrellibrary", as a real panel would return it.
        panel.setPaths({ panel.isOpenPanel() ? path : panel.pathWithAllowedExtension(path) });
        done(Platform::ModalResponseOK);
    }
    QStringList paths;
    QList<bool> openPanels;
    QStringList nameLabels;
};

// One call of the switch handler. The tests collect these in a list so that a second, unwanted
// call shows up in its size.
struct SwitchCall
{
    QUrl destination;
    unsigned mode = 0;
};

// Cleaning drops a trailing slash, so the folder URL for "/x/lib/" and the plain path "/x/lib"
// compare equal. A URL that is not a local file gives an empty string.
QString folderPath(const QUrl &url)
{
    return QDir::cleanPath(url.toLocalFile());
}

// Each test gets its own temporary root, a library in use at "x/lib" below it, and a visible
// wizard on its first page. The handler and volume tests given out here capture the fixture, so
// TearDown has to delete the wizard and reset the volume tests before the members go.
class SwitchLibraryWizard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::AnimationContext::setDurationScale(0);
        // No library at the default location unless a test makes one.
        QDir(defaultPath()).removeRecursively();
        // A failure here leaves SetUp at once with no wizard made; TearDown still runs, which is
        // why it tests the pointer.
        ASSERT_TRUE(root.isValid());
        // The name is a prefix of "library" and has a parent folder "x" of its own, which the
        // sibling and holding-folder rows of the tables depend on.
        current = root.path() + u"/x/lib"_s;
        ASSERT_TRUE(QDir().mkpath(current));
        // Stored before makeWizard so that the wizard starts with this folder as the library in
        // use.
        Platform::UserDefaults::standardUserDefaults().setObject(
            current, VKTResourceManager::applicationFilesPathDefaultsKey());
        // The lambdas read the three flags when they are called, not now, so a test may still
        // change `local`, `internal` or `synced` after SetUp, as long as it does so before the
        // confirmation page is reached.
        VKTSwitchLibraryStage4Controller::setVolumeTests(
            { [this](const QUrl &) { return local; }, [this](const QUrl &) { return internal; },
              [this](const QUrl &) { return synced; } });
        makeWizard();
    }

    void TearDown() override
    {
        if (wizard && wizard->wizardWindow() && wizard->wizardWindow()->isVisible())
            wizard->wizardWindow()->closeWindow();
        // The QPointer becomes null when the wizard is deleted, and deleting null does nothing, so
        // this holds for a test that has already deleted its wizard.
        delete wizard.data();
        // The setting is static and would otherwise keep lambdas that point to this fixture after
        // it is destroyed.
        VKTSwitchLibraryStage4Controller::setVolumeTests({});
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            VKTResourceManager::applicationFilesPathDefaultsKey());
        // Deletes the folder with all its contents. The default location must therefore be a
        // disposable one wherever these tests run.
        QDir(defaultPath()).removeRecursively();
    }

    // Overwrites the pointer without deleting what it held, so a test that wants a second wizard
    // deletes the first one itself.
    void makeWizard()
    {
        wizard = new VKTSwitchLibraryWizardController([this](const QUrl &url, unsigned mode) {
            switches.append({ url, mode });
        });
        wizard->showWindow(nullptr);
    }

    static QString defaultPath()
    {
        return folderPath(VKTResourceManager::sharedResourceManager().defaultApplicationFilesURL());
    }

    VKTWizardWindow *window() const { return wizard->wizardWindow(); }
    // Stages count from zero while the controllers count from one: stage 2 is the page of
    // stage3Controller, and stage 3 is the confirmation of stage4Controller.
    int stage() const { return window()->currentStage(); }

    // Presses Next and lets the slide end.
    void next()
    {
        window()->nextButton()->click();
        // During a slide the box holds more than one page; a single subview means it has ended.
        // The visibility test covers Finish, which closes the window. The result is not checked,
        // so a page that did not arrive is caught by the caller's next expectation.
        TavrelTest::processEventsUntil([&] {
            return window()->contentBox()->subviews().size() == 1 || !window()->isVisible();
        });
    }

    void back()
    {
        window()->backButton()->click();
        TavrelTest::processEventsUntil(
            [&] { return window()->contentBox()->subviews().size() == 1; });
    }

    // Options are 1 for open, 2 for move and 3 for create; any other number falls through to the
    // create button. Copy has no option of its own: it is option 2 with the copy button of the
    // next page checked.
    QRadioButton *optionButton(unsigned option) const
    {
        VKTSwitchLibraryStage2Controller *stage2 = wizard->stage2Controller();
        return option == 1 ? stage2->libraryExistingButton()
            : option == 2  ? stage2->libraryMoveButton()
                           : stage2->libraryNewButton();
    }

    // Stage 1 to stage 3 with \a option chosen.
    void chooseOption(unsigned option)
    {
        next();
        optionButton(option)->click();
        next();
        // A fatal failure in a helper returns from the helper alone; the calling test goes on and
        // may report further failures that follow from this one.
        ASSERT_EQ(stage(), 2);
    }

    // Chooses a place of the user's through the panel; waits for the panel's handler.
    void choosePlace(const QString &path)
    {
        VKTSwitchLibraryStage3Controller *stage3 = wizard->stage3Controller();
        stage3->locationCustomButton()->click();
        // Replaces the script rather than adding to it, so a path left over from an earlier panel
        // cannot be picked up.
        panels.paths = { path };
        // Both values are taken before the click because the scripted panel answers at once. The
        // wait then ends on either outcome, a refusal's alert or a new destination. Choosing the
        // place that is already set, with no alert, would meet neither condition.
        const qsizetype alertsBefore = alerts.messages.size();
        const QUrl before = stage3->destinationURL();
        stage3->chooseLocationButton()->click();
        TavrelTest::processEventsUntil([&] {
            return alerts.messages.size() != alertsBefore || stage3->destinationURL() != before;
        });
    }

    // Declared first and so destroyed last; the folder and what the test made in it are removed
    // with it.
    QTemporaryDir root { TavrelTest::sandboxPath() + u"/switch-XXXXXX"_s };
    QString current;
    bool local = true;
    bool internal = true;
    bool synced = false;
    SwitchWizardAlerts alerts;
    SwitchWizardPanels panels;
    // Deleted by hand in TearDown; the pointer owns nothing.
    QPointer<VKTSwitchLibraryWizardController> wizard;
    QList<SwitchCall> switches;
};

// One path through the wizard to Finish. `placeExists` makes the folder before the panel opens,
// which the rows for option 1 need, and `mode` is the value the handler must receive.
struct SwitchPathCase
{
    const char *name;
    unsigned option;
    // Empty: the default location; else a path below the test's root folder.
    const char *place;
    bool placeExists;
    bool copy;
    unsigned mode;
};

class SwitchLibraryPaths : public SwitchLibraryWizard,
                           public ::testing::WithParamInterface<SwitchPathCase>
{
};

TEST_P(SwitchLibraryPaths, FinishSwitchesWithTheMode)
{
    const SwitchPathCase &row = GetParam();
    chooseOption(row.option);
    EXPECT_EQ(window()->titleLabel()->property("fullText").toString(),
              VKTSwitchLibraryWizardController::destinationTitleForOption(row.option));
    VKTSwitchLibraryStage3Controller *stage3 = wizard->stage3Controller();
    // Copying is offered for the move option alone; for open and create the button stays hidden.
    EXPECT_EQ(stage3->locationCopyButton()->isHidden(), row.option != 2);

    QString expected;
    if (QString::fromUtf8(row.place).isEmpty()) {
        stage3->locationDefaultButton()->click();
        expected = defaultPath();
    } else {
        // For "moved/Moved" the place is "<root>/moved/Moved" and the expected destination
        // "<root>/moved/Moved.tavrellibrary". For "other/Other.tavrellibrary" the two are the
        // same.
        const QString place = root.path() + u'/' + QString::fromUtf8(row.place);
        if (row.placeExists) {
            ASSERT_TRUE(QDir().mkpath(place));
        }
        choosePlace(place);
        // The save panel adds the library extension to a new name.
        expected = place.endsWith(u".tavrellibrary"_s) ? place : place + u".tavrellibrary"_s;
        // Exactly one panel was shown, and it was an open panel for option 1 and a save panel for
        // the others.
        EXPECT_EQ(panels.openPanels, QList<bool> { row.option == 1 });
        EXPECT_TRUE(alerts.messages.isEmpty()) << alerts.messages.join(u", "_s).toStdString();
    }
    if (row.copy)
        stage3->locationCopyButton()->click();
    EXPECT_TRUE(window()->nextButton()->isEnabled());
    next();
    ASSERT_EQ(stage(), 3);
    EXPECT_EQ(window()->nextButton()->text(), u"Finish"_s);
    // This press is Finish, so the helper's wait ends because the window is hidden, not because a
    // slide is over.
    next();

    EXPECT_FALSE(window()->isVisible());
    // The window can be gone before the handler has run, so the call is waited for; the size check
    // after it then rejects a repeated switch.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !switches.isEmpty(); }));
    ASSERT_EQ(switches.size(), 1);
    EXPECT_EQ(folderPath(switches[0].destination), expected);
    EXPECT_EQ(switches[0].mode, row.mode);
}

// The sibling row for option 3 ends at "x/library.tavrellibrary" once the save panel has added the
// extension. As text it begins with "x/lib", but as a path it is a neighbour. Row names become
// test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchLibraryPaths,
    ::testing::Values(
        SwitchPathCase { "OpenExisting", 1, "other/Other.tavrellibrary", true, false,
                         VKTSwitchLibraryModeOpen },
        SwitchPathCase { "CreateAtChosenPlace", 3, "new/Fresh", false, false,
                         VKTSwitchLibraryModeCreate },
        SwitchPathCase { "CreateAtDefaultLocation", 3, "", false, false,
                         VKTSwitchLibraryModeCreate },
        SwitchPathCase { "Move", 2, "moved/Moved", false, false, VKTSwitchLibraryModeMove },
        SwitchPathCase { "Copy", 2, "copied/Copy", false, true, VKTSwitchLibraryModeCopy },
        SwitchPathCase { "SiblingWithTheLibrarysPrefix", 3, "x/library", false, false,
                         VKTSwitchLibraryModeCreate },
        SwitchPathCase { "OpenSiblingWithTheLibrarysPrefix", 1, "x/library.tavrellibrary", true,
                         false, VKTSwitchLibraryModeOpen }),
    [](const auto &info) { return std::string(info.param.name); });

// One place that the destination page turns down, with the exact message of the alert it must
// show.
struct SwitchRefusalCase
{
    const char *name;
    unsigned option;
    // Relative to the test's root folder; "@support" stands for the application-support folder.
    const char *place;
    bool placeExists;
    const char *message;
};

class SwitchLibraryRefusals : public SwitchLibraryWizard,
                              public ::testing::WithParamInterface<SwitchRefusalCase>
{
};

TEST_P(SwitchLibraryRefusals, AlertAndNoDestination)
{
    const SwitchRefusalCase &row = GetParam();
    chooseOption(row.option);
    QString place = QString::fromUtf8(row.place);
    if (place.startsWith(u"@support"_s)) {
        // "@support/Inside" becomes the application-support folder followed by "/Inside". The row
        // does not ask for the folder to be made, so nothing is written there.
        place.replace(
            u"@support"_s,
            folderPath(VKTResourceManager::sharedResourceManager().applicationSupportURL()));
    } else {
        place = root.path() + u'/' + place;
    }
    if (row.placeExists) {
        ASSERT_TRUE(QDir().mkpath(place));
    }
    choosePlace(place);
    // Comparing the whole list also fails if a second alert follows the first.
    EXPECT_EQ(alerts.messages, QStringList { QString::fromUtf8(row.message) });
    // The wizard was fresh, so an invalid URL here means that the refused place was not kept even
    // for a moment after the alert.
    EXPECT_FALSE(wizard->stage3Controller()->destinationURL().isValid());
    EXPECT_FALSE(window()->nextButton()->isEnabled());
}

// "taken/Taken.tavrellibrary" carries its extension so that the folder made by the test is the
// very name the save panel returns; without it the panel would return a different, free name. The
// row for "x" covers the reverse nesting, a chosen folder that contains the library in use.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchLibraryRefusals,
    ::testing::Values(
        SwitchRefusalCase { "NewNameOfAnExistingLibrary", 3, "taken/Taken.tavrellibrary", true,
                            "A Library already exists at this location." },
        SwitchRefusalCase { "NewFolderInApplicationSupport", 2, "@support/Inside", false,
                            "Invalid location" },
        SwitchRefusalCase { "OpenTheLibraryInUse", 1, "x/lib", true, "Library already in use." },
        SwitchRefusalCase { "OpenInsideTheLibraryInUse", 1, "x/lib/Data.tavrellibrary", true,
                            "Invalid location" },
        SwitchRefusalCase { "NewFolderInsideTheLibraryInUse", 3, "x/lib/Inner", false,
                            "Invalid location" },
        SwitchRefusalCase { "OpenFolderHoldingTheLibraryInUse", 1, "x", true, "Invalid location" }),
    [](const auto &info) { return std::string(info.param.name); });

// Calls the static path functions directly, so these paths need not exist on disk.
TEST_F(SwitchLibraryWizard, PathRules_CompareComponents)
{
    using Stage3 = VKTSwitchLibraryStage3Controller;
    // `inside` includes equality: the row with "/x/lib" on both sides expects true.
    struct Row
    {
        const char *path;
        const char *folder;
        bool inside;
    };
    // An empty or relative path names no place: it neither holds every path nor equals an
    // absolute one with the same names.
    const Row rows[] = {
        { "/x/lib/a", "/x/lib/", true },
        { "/x/lib", "/x/lib", true },
        { "/x/library", "/x/lib", false },
        { "/x/lib", "/x/library", false },
        { "/x/lib/../library", "/x/lib", false },
        { "/x/lib", "/", true },
        { "/x/lib", "", false },
        { "", "", false },
        { "", "/x", false },
        { "x/lib", "/x/lib", false },
        { "/x/lib", "x", false },
    };
    // The row "/x/lib/../library" shows that paths are cleaned before they are compared: it
    // resolves to "/x/library", which is outside "/x/lib" although the raw text starts with it.
    for (const Row &row : rows) {
        EXPECT_EQ(
            Stage3::pathIsInsideFolder(QString::fromUtf8(row.path), QString::fromUtf8(row.folder)),
            row.inside)
            << row.path << " in " << row.folder;
    }
    EXPECT_TRUE(Stage3::isSameLocation(QUrl::fromLocalFile(u"/x/lib/"_s),
                                       QUrl::fromLocalFile(u"/x/lib"_s)));
    EXPECT_FALSE(
        Stage3::isSameLocation(QUrl::fromLocalFile(u"lib"_s), QUrl::fromLocalFile(u"/lib"_s)));
    // Neither URL has a local path, so a comparison of local paths alone would find two empty
    // strings and call them equal.
    EXPECT_FALSE(
        Stage3::isSameLocation(QUrl(u"https://example.org/a"_s), QUrl(u"https://example.org/b"_s)));
    // Without an application-support folder a new folder elsewhere is still accepted.
    EXPECT_EQ(Stage3::refusalForChosenURL(QUrl::fromLocalFile(u"/y/New.tavrellibrary/"_s), true,
                                          QUrl::fromLocalFile(u"/x/lib/"_s), QUrl()),
              Stage3::Refusal::None);
}

TEST_F(SwitchLibraryWizard, FolderNamesThatLookLikeMarkup_ShownAsWritten)
{
    // The name has opening tags but no closing ones, since a slash would split it into two
    // folders.
    const QString odd = root.path() + u"/<b>Bold <i>lib"_s;
    ASSERT_TRUE(QDir().mkpath(odd));
    const QUrl url = QUrl::fromLocalFile(odd + u'/');
    // Reads back what the label displays, not what it was given. If the name were taken as markup,
    // its tags would be missing from the selection. The length of the source text is at least that
    // of the displayed text, so the selection covers all of it.
    const auto shown = [](QLabel *label) {
        label->setSelection(0, int(label->text().size()));
        return label->selectedText();
    };
    wizard->setCurrentURL(url);
    EXPECT_TRUE(shown(wizard->stage1Controller()->currentLocationLabel()).contains(odd));
    wizard->stage3Controller()->setDestinationURL(url);
    EXPECT_TRUE(shown(wizard->stage3Controller()->destinationURLControl()).contains(odd));

    VKTSwitchLibraryStage4Controller *stage4 = wizard->stage4Controller();
    stage4->setOption(3);
    stage4->setDestinationURL(url);
    // Called by hand because the wizard has not moved to this page. The option and destination are
    // set first, as the confirmation text is made from them.
    stage4->viewDidInstall();
    EXPECT_TRUE(stage4->confirmCreateView()->text().contains(odd));
    EXPECT_EQ(stage4->confirmCreateView()->textFormat(), Qt::PlainText);
}

// Walks the Next button through its states: enabled on the first page, disabled on the second
// until an action is picked, then disabled on the third until the default location or a place is
// chosen.
TEST_F(SwitchLibraryWizard, Continue_NeedsAnOptionAndAPlace)
{
    EXPECT_EQ(window()->windowTitle(), u"Switch Library"_s);
    EXPECT_TRUE(window()->nextButton()->isEnabled());
    next();
    EXPECT_FALSE(window()->nextButton()->isEnabled());
    optionButton(3)->click();
    EXPECT_TRUE(window()->nextButton()->isEnabled());
    next();
    EXPECT_FALSE(window()->nextButton()->isEnabled());
    wizard->stage3Controller()->locationCustomButton()->click();
    // Picking the custom location is not enough by itself; a destination has to come from the
    // panel.
    EXPECT_FALSE(window()->nextButton()->isEnabled());
    // The default location continues without a place.
    wizard->stage3Controller()->locationDefaultButton()->click();
    EXPECT_TRUE(window()->nextButton()->isEnabled());
    EXPECT_FALSE(wizard->stage3Controller()->destinationURLControl()->isEnabled());
}

// SetUp removed the folder at the default location, so the button is disabled because that
// location is the library in use, not because something exists there.
TEST_F(SwitchLibraryWizard, LibraryAtDefaultLocation_DefaultButtonDisabled)
{
    wizard->wizardWindow()->closeWindow();
    delete wizard.data();
    // With the stored path gone, the library in use is the one at the default location. The wizard
    // is rebuilt afterwards so that it starts from this state.
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
        VKTResourceManager::applicationFilesPathDefaultsKey());
    makeWizard();
    chooseOption(2);
    EXPECT_FALSE(wizard->stage3Controller()->locationDefaultButton()->isEnabled());
}

TEST_F(SwitchLibraryWizard, DefaultLocationInUse_RefusedAtContinue)
{
    // Here the default location is occupied by a folder that is not the library in use. The button
    // can still be picked, and the refusal comes when Next is pressed.
    ASSERT_TRUE(QDir().mkpath(defaultPath()));
    chooseOption(3);
    wizard->stage3Controller()->locationDefaultButton()->click();
    // Clicked directly instead of through next(), because no slide is expected and the page must
    // stay where it is.
    window()->nextButton()->click();
    EXPECT_EQ(stage(), 2);
    EXPECT_EQ(alerts.messages, QStringList { u"A Library already exists at this location."_s });
    EXPECT_EQ(alerts.informative, QStringList { u"Please choose a different location."_s });
}

TEST_F(SwitchLibraryWizard, GoingBackFromTheAction_ForgetsTheDestination)
{
    chooseOption(3);
    choosePlace(root.path() + u"/new/One"_s);
    ASSERT_TRUE(wizard->stage3Controller()->destinationURL().isValid());
    next();
    ASSERT_TRUE(wizard->destinationURL().isValid());
    back();
    back();
    // Two steps back lead from stage 3 to stage 1, the choice of action, and the destination
    // survives them. The third step, which leaves that page for stage 0, is the one that clears it
    // in both the wizard and its page.
    EXPECT_TRUE(wizard->destinationURL().isValid());
    back();
    EXPECT_EQ(stage(), 0);
    EXPECT_FALSE(wizard->destinationURL().isValid());
    EXPECT_FALSE(wizard->stage3Controller()->destinationURL().isValid());
}

// The fit is checked when Next leaves the action page, in both directions: from a new place to
// Open, and from an existing one to Move.
TEST_F(SwitchLibraryWizard, ChangingTheAction_DropsADestinationThatNoLongerFits)
{
    chooseOption(3);
    const QString fresh = root.path() + u"/new/Two"_s;
    choosePlace(fresh);
    next();
    back();
    back();
    // Open needs an existing library: the new place does not exist.
    optionButton(1)->click();
    next();
    EXPECT_FALSE(wizard->destinationURL().isValid());
    EXPECT_FALSE(window()->nextButton()->isEnabled());

    const QString existing = root.path() + u"/old/Old.tavrellibrary"_s;
    ASSERT_TRUE(QDir().mkpath(existing));
    choosePlace(existing);
    // Accepting the existing library gives the wizard a valid destination again, so the second
    // half starts with something to drop.
    next();
    back();
    back();
    // Move needs a new place: the existing one is dropped.
    optionButton(2)->click();
    next();
    EXPECT_FALSE(wizard->destinationURL().isValid());
}

// The volume tests' answers and the confirmation views they lead to, listed from top to bottom.
struct SwitchWarningCase
{
    const char *name;
    bool local;
    bool internal;
    bool synced;
    QStringList expected;
    bool finishEnabled;
};

class SwitchLibraryWarnings : public SwitchLibraryWizard,
                              public ::testing::WithParamInterface<SwitchWarningCase>
{
};

TEST_P(SwitchLibraryWarnings, StackedInOrder)
{
    const SwitchWarningCase &row = GetParam();
    // Set before the wizard moves on, since the confirmation page asks the volume tests through
    // these members.
    local = row.local;
    internal = row.internal;
    synced = row.synced;
    chooseOption(2);
    choosePlace(root.path() + u"/dest/Moved"_s);
    wizard->stage3Controller()->locationCopyButton()->click();
    next();
    ASSERT_EQ(stage(), 3);
    VKTSwitchLibraryStage4Controller *stage4 = wizard->stage4Controller();
    // Turns label pointers into readable names. A label that is not listed gives an empty name and
    // so still breaks the comparison with the expected list.
    const QHash<QLabel *, QString> names {
        { stage4->confirmCreateView(), u"create"_s },
        { stage4->confirmOpenView(), u"open"_s },
        { stage4->confirmCopyView(), u"copy"_s },
        { stage4->confirmMoveView(), u"move"_s },
        { stage4->networkWarningView(), u"network"_s },
        { stage4->publicWarningView(), u"public"_s },
        { stage4->syncWarningView(), u"sync"_s },
    };
    QStringList shown;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. The first view starts
    // 20 pixels below the title and the others 8 below the one before. A title from 0 to 29 puts
    // the first view at 50; if that is 40 high it ends at 89, and the next starts at 98.
    int top = stage4->titleLabel()->geometry().bottom() + 1 + 20;
    for (QLabel *label : stage4->stackedViews()) {
        shown.append(names.value(label));
        EXPECT_EQ(label->geometry().top(), top) << names.value(label).toStdString();
        top = label->geometry().bottom() + 1 + 8;
    }
    EXPECT_EQ(shown, row.expected);
    EXPECT_EQ(window()->nextButton()->isEnabled(), row.finishEnabled);
    // Both the library in use and the destination lie below the test's root, so neither counts as
    // the default location.
    EXPECT_FALSE(stage4->currentURLIsDefault());
    EXPECT_FALSE(stage4->destinationURLIsDefault());
}

// A non-local volume adds the network warning, a non-internal one the public warning and a synced
// one the sync warning, in that order. In these rows Finish is disabled where the folder is
// synced; the network warning alone leaves it enabled.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchLibraryWarnings,
    ::testing::Values(
        SwitchWarningCase { "LocalInternal", true, true, false, { u"copy"_s }, true },
        SwitchWarningCase { "Network", false, true, false, { u"copy"_s, u"network"_s }, true },
        SwitchWarningCase { "AllThree",
                            false,
                            false,
                            true,
                            { u"copy"_s, u"network"_s, u"public"_s, u"sync"_s },
                            false },
        SwitchWarningCase { "Synced", true, true, true, { u"copy"_s, u"sync"_s }, false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SwitchLibraryWizard, Cancel_SwitchesNothing)
{
    chooseOption(3);
    wizard->stage3Controller()->locationDefaultButton()->click();
    window()->cancelButton()->click();
    EXPECT_FALSE(window()->isVisible());
    // A switch can arrive through the event loop after the window has closed, so pending events
    // are run before the list is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(switches.isEmpty());
}

// Works on wizards of its own, held in `kept`, beside the one the fixture made.
TEST_F(SwitchLibraryWizard, Command_ReusesAVisibleWizardElseStartsAFreshOne)
{
    QObject owner;
    QPointer<VKTSwitchLibraryWizardController> kept;
    const auto handler = [this](const QUrl &url, unsigned mode) { switches.append({ url, mode }); };
    VKTSwitchLibraryWizardController *first
        = VKTSwitchLibraryWizardController::switchLibrary(kept, handler, &owner);
    ASSERT_TRUE(first->wizardWindow()->isVisible());
    // Moves the first wizard off its opening page, so that finding stage 1 after the second call
    // proves the same wizard came back without being reset.
    first->wizardWindow()->nextButton()->click();
    EXPECT_EQ(VKTSwitchLibraryWizardController::switchLibrary(kept, handler, &owner), first);
    EXPECT_EQ(first->wizardWindow()->currentStage(), 1);

    first->wizardWindow()->cancelButton()->click();
    VKTSwitchLibraryWizardController *second
        = VKTSwitchLibraryWizardController::switchLibrary(kept, handler, &owner);
    // Compares the addresses without using `first`, which may no longer exist once a new wizard
    // has taken its place.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->wizardWindow()->currentStage(), 0);
    // Zero means that no action has been chosen yet.
    EXPECT_EQ(second->option(), 0u);
    second->wizardWindow()->closeWindow();
}

// Option 0 has no switch mode, so asking for one before an action is chosen is a programming error
// and stops with an assertion instead of returning a default.
TEST_F(SwitchLibraryWizard, UnsupportedOption_Asserts)
{
    EXPECT_EQ(TavrelTest::reasonOf(
                  [] { VKTSwitchLibraryWizardController::switchModeForOption(0, false); }),
              u"Unsupported case"_s);
}

} // namespace
