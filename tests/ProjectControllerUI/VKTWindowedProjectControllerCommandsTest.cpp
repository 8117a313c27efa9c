// The project's menu commands: their validation by the item's action (the active entities, the
// project's state, the commands this build does not have), the spreadsheet open panel with its
// separator and encoding questions, the import commands and the merge with its report, and the
// spreadsheet save flow. Scripted panels and alerts;
// a real store for the entities.

#include "../Library/ActionPerforming.h"
#include "../ModelKit/ModelStores.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "EditingActions/VKTDeleteTagsAction.h"
#include "EditingActions/VKTDuplicateDocumentsAction.h"
#include "Exports/VKTExcelExport.h"
#include "Exports/VKTSPSSExportSettings.h"
#include "Exports/VKTTagListExportAction.h"
#include "InterfaceUI/VKTWindowController.h"
#include "InterfaceUI/Views/Export/VKTExcelExportAccessoryView.h"
#include "InterfaceUI/Views/Export/VKTWordExportAccessoryView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/ModifierSource.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/StandInWindowControllers.h"
#include "ProjectControllerUI/VKTExportSheets.h"
#include "ProjectControllerUI/VKTProjectImportActions.h"
#include "ProjectControllerUI/VKTProjectWindowControlling.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectExchange/VKTExportProjectAction.h"
#include "Shell/VKTApplicationState.h"
#include "Shell/VKTConstants.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QRadioButton>
#include <QTemporaryDir>

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

// These tests run a windowed project controller's menu commands through subclasses whose overrides
// record the final step instead of doing it. A command passes validation or performAction, then a
// panel, alert or sheet answered by a scripted presenter, and ends in a perform hook that appends
// to a list the test reads. Presenters, beep sink, window kinds, import makers and application
// state are process-wide, so helpers unregister themselves in destructors and tests put stored
// settings back. Flows that start on a window finish through the event loop, so tests pump events
// before they read results. Window controllers are detached from the project before the windows
// are destroyed.
class CommandsProject : public VKTWindowedProjectController
{
public:
    // The base gets no project, so a command that asks the controller itself for one finds none.
    // Entities come from the fixture's store instead and reach the commands through the public
    // lists below.
    CommandsProject()
        : VKTWindowedProjectController(nullptr, 0)
    { }
    // The four active lists stand in for a window's selection. A test sets the selection by
    // assigning the field, and the next validation or command sees it at once.
    QList<VKTDocument *> activeDocuments() const override { return documents; }
    QList<VKTTag *> activeTags() const override { return tags; }
    QList<VKTMemo *> activeMemos() const override { return memos; }
    QList<VKTQuotation *> activeQuotations() const override { return quotations; }
    bool isEdited() const override { return edited; }

    QList<VKTDocument *> documents;
    QList<VKTTag *> tags;
    QList<VKTMemo *> memos;
    QList<VKTQuotation *> quotations;
    QList<VKTActionPtr> performed;
    // Stands for the user's answer to the remove-password question: false is Cancel, true is OK.
    bool removeConfirmed = false;
    QStringList passwordsSet;
    bool edited = false;
    bool password = false;
    QStringList exports;
    QStringList projectExports;
    QList<VKTMemo *> converted;
    // A list of optionals, not one optional, because an entry of nullopt is a valid request for
    // all entities. An empty list means the hook did not run.
    QList<std::optional<QSet<quint64>>> renumbered;
    int allCodingsRemoved = 0;

protected:
    bool projectHasPassword() const override { return password; }
    // Records "format delimiter filename", so choosing format 1 and table.csv gives an entry that
    // starts with "1 " and ends with "table.csv". The delimiter is cast to int to be written as a
    // number and not as a character. Returning true reports a finished export although no file is
    // written.
    bool performExcelExport(const VKTExcelExport &, quint64 format, char16_t delimiter,
                            const QUrl &url, QObject *) override
    {
        exports.append(u"%1 %2 %3"_s.arg(format).arg(int(delimiter)).arg(url.fileName()));
        return true;
    }
    // This hook and the next three share one list, and the first word of an entry tells which of
    // them ran: container format 2 gives "2 Study.vrqproj", while the XML hook gives "xml
    // Study.xml". A command routed to the wrong hook therefore fails on the text alone.
    bool performProjectExport(const QUrl &url, quint64 containerFormat, QObject *) override
    {
        projectExports.append(u"%1 %2"_s.arg(containerFormat).arg(url.fileName()));
        return true;
    }
    bool performProjectXMLExport(const QUrl &url, QObject *) override
    {
        projectExports.append(u"xml %1"_s.arg(url.fileName()));
        return true;
    }
    bool performCodebookExport(const QUrl &url, QObject *) override
    {
        projectExports.append(u"codebook %1"_s.arg(url.fileName()));
        return true;
    }
    bool performDocumentGroupsExport(const QUrl &url, QObject *) override
    {
        projectExports.append(u"document groups %1"_s.arg(url.fileName()));
        return true;
    }
    // The action is recorded before it is run, so a failing one is listed too. Without runWorkbook
    // the answer is false, which the code list export takes as not completed, and then no save
    // panel follows.
    bool performWorkbookAction(const VKTActionPtr &action, QObject *) override
    {
        workbookActions.append(action);
        return runWorkbook && runWorkbook(action);
    }
    // Stores a copy of the settings, so a later change to the shared object cannot alter what an
    // earlier export is seen to have received.
    void performSPSSExport(const std::shared_ptr<const VKTSPSSExportSettings> &settings,
                           QObject *) override
    {
        spssExports.append(*settings);
    }
    void performConvertMemos(const QList<VKTMemo *> &list, QObject *) override { converted = list; }
    void performRenumber(const std::optional<QSet<quint64>> &kinds, QObject *) override
    {
        renumbered.append(kinds);
    }
    void performUnlinkAllCodings(QObject *) override { ++allCodingsRemoved; }
    // Answers success without running the action. The transcript test needs this, because its
    // callback hears of an action only after the import has landed.
    VKTActionResultPtr performImportAction(const VKTActionPtr &action, QObject *) override
    {
        imported.append(action);
        return VKTActionResult::success();
    }
    // Keeps the action for inspection and returns no result; nothing is executed, so entities in
    // the store stay as the test made them.
    VKTActionResultPtr performMenuAction(const VKTActionPtr &action, QObject *) override
    {
        performed.append(action);
        return nullptr;
    }
    // Replaces the question itself, so the callback runs at once or is dropped. The real question
    // is covered by the password test further down, whose controller leaves this method alone.
    void confirmRemovePassword(std::function<void()> confirmed) override
    {
        if (removeConfirmed)
            confirmed();
    }
    // Removing a password arrives here as one empty string. The length of the list shows whether a
    // removal happened, and its entry shows that no new password was set.
    void resetPassword(const QString &password) override { passwordsSet.append(password); }
    // Writes the mode and the file names into one line, such as "copied: a.txt, b.pdf". The folder
    // is dropped, and the order of the chosen files is kept.
    void performImportDocuments(const QList<QUrl> &urls, bool linked, QObject *) override
    {
        QStringList names;
        for (const QUrl &url : urls)
            names.append(url.fileName());
        imports.append(u"%1: %2"_s.arg(linked ? u"linked"_s : u"copied"_s, names.join(u", "_s)));
    }

public:
    QStringList imports;
    QList<VKTActionPtr> imported;
    QList<VKTActionPtr> workbookActions;
    QList<VKTSPSSExportSettings> spssExports;
    std::function<bool(const VKTActionPtr &)> runWorkbook;
};

// A controller with no project and the real command runs.
class ProjectlessController : public VKTWindowedProjectController
{
public:
    ProjectlessController()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

// A validated item that records what the validation did to it.
class RecordingItem : public Platform::UserInterfaceItem
{
public:
    // An item in a menu owns a real MenuItem and offers it as the sender; any other item has a
    // null sender. The validation must give both the same answer but hide only the first kind.
    RecordingItem(const QString &action, bool inMenu)
        : m_action(action)
    {
        if (inMenu)
            m_menuItem = std::make_unique<Platform::MenuItem>(u"Item"_s, action);
    }
    QString action() const override { return m_action; }
    QObject *senderObject() override { return m_menuItem.get(); }
    // The parameter has the member's name, so this-> is needed here and in setState. Without it
    // the parameter would be assigned to itself and the test would see an untouched item.
    void setHidden(bool hidden) override { this->hidden = hidden; }
    void setState(Platform::ControlState state) override { this->state = state; }

    // Empty until the validation calls the setter. This separates "never touched" from an explicit
    // setHidden(false), which a plain bool could not do.
    std::optional<bool> hidden;
    std::optional<Platform::ControlState> state;

private:
    QString m_action;
    std::unique_ptr<Platform::MenuItem> m_menuItem;
};

// Counts beeps while it lives. It installs itself as the application's sink and its end installs
// none, not the previous one, so two of these must not overlap in a test.
class Beeps : public Platform::BeepSink
{
public:
    Beeps() { Platform::Application::shared().setBeepSink(this); }
    ~Beeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

class ProjectCommands : public ::testing::Test
{
protected:
    // Inserts a document into the fixture's project. The renderer type matters to commands that
    // depend on the kind of document, as the transcript import does with text and video.
    VKTDocument *document(const QString &rendererType)
    {
        auto *made = VKTDocument::insertInManagedObjectContext(stores.project());
        made->setRendererType(rendererType);
        return made;
    }
    // The item lives only for this call and owns its menu item through a unique_ptr, so it cannot
    // be copied. A caller that wants the outcome gets the two recorded fields copied across.
    bool validate(const QString &action, RecordingItem *recorded = nullptr)
    {
        RecordingItem item(action, true);
        const bool enabled = project->validateUserInterfaceItem(item);
        if (recorded) {
            recorded->hidden = item.hidden;
            recorded->state = item.state;
        }
        return enabled;
    }

    // Declared before the project, and so destroyed after it: the controller's lists hold plain
    // pointers to entities in these stores.
    ModelKitTest::ModelStores stores;
    std::shared_ptr<CommandsProject> project = std::make_shared<CommandsProject>();
};

} // namespace

TEST_F(ProjectCommands, ValidationFollowsTheActiveEntitiesAndTheProject)
{
    VKTDocument *text = document(VKTRendererTypeText);
    VKTDocument *video = document(VKTRendererTypeVideo);
    auto *memo = VKTMemo::insertInManagedObjectContext(stores.project());
    auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
    struct Case
    {
        const char *name;
        const char *action;
        // Prepares the row's project. Several of these lambdas capture the entities by reference,
        // so the entities are declared before the table and outlive it.
        std::function<void(CommandsProject &)> setUp;
        bool enabled;
    };
    const Case cases[] = {
        { "unedited: nothing to save", "saveProject:", [](CommandsProject &) {}, false },
        { "edited", "saveProject:", [](CommandsProject &p) { p.edited = true; }, true },
        { "no password to remove", "removePassword:", [](CommandsProject &) {}, false },
        { "a password", "removePassword:", [](CommandsProject &p) { p.password = true; }, true },
        { "password change always", "changePassword:", [](CommandsProject &) {}, true },
        { "two documents: no rename", "renameDocument:",
          [&](CommandsProject &p) {
              // The same two documents block a rename here and allow a deletion in a later row:
              // renaming needs exactly one document, deleting needs at least one.
              p.documents = { text, video };
          },
          false },
        { "one document: rename",
          "renameDocument:", [&](CommandsProject &p) { p.documents = { text }; }, true },
        { "two documents: delete", "deleteDocuments:",
          [&](CommandsProject &p) {
              p.documents = { text, video };
          },
          true },
        { "no document: no delete", "deleteDocuments:", [](CommandsProject &) {}, false },
        { "no code: no tree", "openTagTree:", [](CommandsProject &) {}, false },
        { "a code: tree", "openTagTree:", [&](CommandsProject &p) { p.tags = { tag }; }, true },
        { "no memo to convert", "convertMemoToDocument:", [](CommandsProject &) {}, false },
        { "a memo to convert",
          "convertMemoToDocument:", [&](CommandsProject &p) { p.memos = { memo }; }, true },
        { "not a project command", "copy:", [](CommandsProject &) {}, true },
        { "imports always", "importDocuments:", [](CommandsProject &) {}, true },
        { "no agreement mode: no agreement window",
          "calculateIntercoderAgreement:", [](CommandsProject &) {}, false },
        // The transcript import's action is not here yet: disabled even for a video.
        { "transcript import not here yet",
          "importTranscript:", [&](CommandsProject &p) { p.documents = { video }; }, false },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // A new controller for each row, so an edited flag, a password or a selection from one row
        // cannot enable a command in the next. The entities are shared, since the store belongs to
        // the fixture.
        project = std::make_shared<CommandsProject>();
        row.setUp(*project);
        EXPECT_EQ(validate(QString::fromLatin1(row.action)), row.enabled);
    }
}

TEST_F(ProjectCommands, MenuItemsAreHiddenOrCheckedOnlyWhereTheRuleSaysSo)
{
    // Hidden and enabled are separate answers: this item must disappear from the menu and yet
    // validate as enabled.
    RecordingItem direct(u"importDocumentsDirect:"_s, true);
    EXPECT_TRUE(project->validateUserInterfaceItem(direct)) << "hidden yet enabled";
    EXPECT_EQ(direct.hidden, std::optional<bool>(true));

    RecordingItem text(u"newTextDocument:"_s, true);
    project->validateUserInterfaceItem(text);
    // The expectation is taken from the build's own text editing switch, so the test holds with
    // the switch on or off.
    EXPECT_EQ(text.hidden, std::optional<bool>(!VKTConstants::isTextEditingEnabled()));

    RecordingItem mode(u"toggleIntercoderAgreementMode:"_s, true);
    project->validateUserInterfaceItem(mode);
    // The check mark is set to Off explicitly, although this command is disabled in this build. An
    // untouched state would be an empty optional and would fail here.
    EXPECT_EQ(mode.state, std::optional<Platform::ControlState>(Platform::ControlState::Off));

    // Not a menu item: the same answer, nothing hidden.
    RecordingItem button(u"importDocumentsDirect:"_s, false);
    EXPECT_TRUE(project->validateUserInterfaceItem(button));
    EXPECT_FALSE(button.hidden.has_value());
}

TEST_F(ProjectCommands, CommandsOfMissingActionsAreDisabledAndOnlyBeep)
{
    Beeps beeps;
    for (const char *action :
         { "importSurvey:", "importCodelist:", "importCodebook:", "importDocumentGroups:",
           "importReferenceManager:", "importFromTwitter:", "mergeProject:", "exportSPSS:",
           "toggleIntercoderAgreementMode:", "calculateIntercoderAgreement:",
           "openRedundantCodingsAnalyzer:", "autoCoding:", "codeFocusGroups:" }) {
        SCOPED_TRACE(action);
        // An edited project rules out the plainest other reason for a disabled item, so the false
        // below comes from the command itself.
        project->edited = true;
        EXPECT_FALSE(validate(QString::fromLatin1(action)));
    }
    EXPECT_TRUE(validate(u"testLongRunningAction:"_s)) << "the debug menu's long run is here";
    const int before = beeps.count;
    // performAction answers true although the command does nothing but beep: true means the
    // selector was handled, not that any work was done.
    EXPECT_TRUE(project->performAction(u"calculateIntercoderAgreement:"_s, nullptr));
    EXPECT_EQ(beeps.count, before + 1);
}

// The creating commands are enabled (the text document as text editing says); without a
// project they only beep and make nothing.
TEST_F(ProjectCommands, CreatingCommandsAreEnabledAndAProjectlessControllerOnlyBeeps)
{
    for (const char *action : { "newMemo:", "newSmartCode:", "newNetwork:", "mergeUsersByName:" }) {
        SCOPED_TRACE(action);
        EXPECT_TRUE(validate(QString::fromLatin1(action)));
    }
    EXPECT_EQ(validate(u"newTextDocument:"_s), VKTConstants::isTextEditingEnabled());

    Beeps beeps;
    // This controller keeps the base's own command runs, whereas the fixture's project records
    // them. Only here does the missing project lead to the beep.
    const auto plain = std::make_shared<ProjectlessController>();
    for (const char *action :
         { "newMemo:", "newTextDocument:", "newSmartCode:", "newNetwork:", "mergeUsersByName:" }) {
        SCOPED_TRACE(action);
        // The count is taken anew for each command, so one beep too many or too few is reported
        // against the command that caused it.
        const int before = beeps.count;
        EXPECT_TRUE(plain->performAction(QString::fromLatin1(action), nullptr));
        EXPECT_EQ(beeps.count, before + 1);
    }
}

TEST_F(ProjectCommands, RenumberingPassesTheKindsOfItsCommand)
{
    const struct
    {
        const char *action;
        // nullopt asks for all entities and is not the same as an empty set. For example
        // renumberTags: must pass the set holding 8, and renumberAllEntities: must pass nullopt.
        std::optional<QSet<quint64>> kinds;
    } cases[] = {
        { "renumberDocuments:", QSet<quint64> { 3 } },  { "renumberTags:", QSet<quint64> { 8 } },
        { "renumberQuotations:", QSet<quint64> { 6 } }, { "renumberMemos:", QSet<quint64> { 7 } },
        { "renumberNetworks:", QSet<quint64> { 12 } },  { "renumberAllEntities:", std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        const QString action = QString::fromLatin1(c.action);
        EXPECT_TRUE(validate(action));
        // Emptied for each row, so the single entry checked below comes from this command. The
        // size is asserted first because first() must not be called on an empty list.
        project->renumbered.clear();
        EXPECT_TRUE(project->performAction(action, nullptr));
        ASSERT_EQ(project->renumbered.size(), 1);
        EXPECT_EQ(project->renumbered.first(), c.kinds);
    }
}

TEST_F(ProjectCommands, RemovingAllCodingsRunsOnceAndAProjectlessControllerOnlyBeeps)
{
    EXPECT_TRUE(validate(u"unlinkAllTagsFromAllQuotations:"_s));
    EXPECT_TRUE(project->performAction(u"unlinkAllTagsFromAllQuotations:"_s, nullptr));
    EXPECT_EQ(project->allCodingsRemoved, 1);

    // Without the test's override the controller has no project here: a beep, no action.
    Beeps beeps;
    const auto plain = std::make_shared<ProjectlessController>();
    // The two methods are called directly, past the validation and performAction. One beep from
    // each gives the 2 expected below.
    plain->unlinkAllTagsFromAllQuotations(nullptr);
    plain->renumberEntities(std::nullopt, nullptr);
    EXPECT_EQ(beeps.count, 2);
}

TEST_F(ProjectCommands, ConvertingMemosNeedsActiveMemos)
{
    Beeps beeps;
    // With no active memos the command must stop before the conversion hook, so converted stays
    // empty and the beep is the only effect.
    project->convertMemoToDocument(nullptr);
    EXPECT_EQ(beeps.count, 1);
    EXPECT_TRUE(project->converted.isEmpty());

    auto *memo = VKTMemo::insertInManagedObjectContext(stores.project());
    project->memos = { memo };
    EXPECT_TRUE(project->performAction(u"convertMemoToDocument:"_s, nullptr));
    EXPECT_EQ(project->converted, QList<VKTMemo *>({ memo }));
    // Still 1 from the refused call above: the conversion that went through must not beep.
    EXPECT_EQ(beeps.count, 1);
}

namespace {

// The open panel: chooses \a chosen (or cancels), may change the accessory's controls first.
class ScriptedPanel : public Platform::FilePanelPresenter
{
public:
    ScriptedPanel() { Platform::SavePanel::setPresenter(this); }
    ~ScriptedPanel() override { Platform::SavePanel::setPresenter(nullptr); }
    // Reads the panel as the controller set it up, lets touch act on the accessory, then reads the
    // file types again. A difference between allowedTypes and typesAfterTouch therefore shows that
    // the panel followed the accessory before it was confirmed.
    Platform::ModalResponse runModal(Platform::SavePanel &panel) override
    {
        allowedTypes = panel.allowedFileTypes();
        proposedName = panel.nameFieldStringValue();
        nameFieldLabel = panel.nameFieldLabel();
        title = panel.title();
        // Cleared on each run, so a panel object used twice reports the accessory of its latest
        // run and not a mixture. Children without an object name are left out of the list below.
        accessoryNames.clear();
        if (QWidget *accessory = panel.accessoryView()) {
            for (QWidget *child : accessory->findChildren<QWidget *>())
                if (!child->objectName().isEmpty())
                    accessoryNames.append(child->objectName());
            if (touch)
                touch(panel, *accessory);
        }
        typesAfterTouch = panel.allowedFileTypes();
        // The cancel comes after the recording, so a test can still check what a cancelled panel
        // offered.
        if (chosen.isEmpty())
            return Platform::ModalResponseCancel;
        panel.setPaths({ chosen });
        return Platform::ModalResponseOK;
    }
    // Runs the callback before returning, with the same recording as a modal run. Tests still pump
    // events afterwards, because the controller may start or finish its part from the event loop.
    void beginSheet(Platform::SavePanel &panel, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        done(runModal(panel));
    }
    QString chosen;
    QString nameFieldLabel;
    // Optional, and called only when the panel has an accessory. It plays the part of the user
    // changing controls before choosing a file.
    std::function<void(Platform::SavePanel &, QWidget &)> touch;
    QStringList allowedTypes;
    QStringList typesAfterTouch;
    QString proposedName;
    QString title;
    QStringList accessoryNames;
};

// The alerts: each picks the entry titled by the next choice in its combo box (none: untouched)
// and answers the next button.
class ScriptedAlerts : public Platform::AlertPresenter
{
public:
    ScriptedAlerts() { Platform::Alert::setPresenter(this); }
    ~ScriptedAlerts() override { Platform::Alert::setPresenter(nullptr); }
    // Takes one choice and one button per alert, in the order the alerts appear. Either list may
    // run out: then the combo box stays as it is and the first button is the answer.
    Platform::ModalResponse runModal(Platform::Alert &alert) override
    {
        informative.append(alert.informativeText());
        // A choice is used up by every alert, so an empty string holds a place. With { QString(),
        // "Automatic" } the separator question stays untouched and the encoding question gets
        // "Automatic".
        const QString choice = choices.isEmpty() ? QString() : choices.takeFirst();
        if (auto *combo = qobject_cast<QComboBox *>(alert.accessoryView());
            combo && !choice.isEmpty()) {
            // In an editable box the text is typed first, so a name that is not on the list, such
            // as "Klingon", remains as typed. If the name is on the list, the lines below also
            // select its entry, as picking it would.
            if (combo->isEditable())
                combo->setEditText(choice);
            const int index = combo->findText(choice);
            if (index >= 0)
                combo->setCurrentIndex(index);
        }
        // Buttons are counted from 0. The list { 0, 1 } confirms the first alert and presses the
        // second button of the next one, which is how a row cancels at the encoding question.
        return Platform::Alert::responseForButton(buttons.isEmpty() ? 0 : buttons.takeFirst());
    }
    void beginSheet(Platform::Alert &alert, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        done(runModal(alert));
    }
    QStringList choices;
    QList<int> buttons;
    QStringList informative;
};

// One run of the spreadsheet panel: the file's name and bytes, the scripted answers, and the
// expected result. The order of the fields matters, since the rows are written without field
// names.
struct SpreadsheetCase
{
    const char *name;
    const char *file;
    QByteArray bytes;
    QStringList choices;
    QList<int> buttons;
    bool answer;
    QStringList questions;
    // The separator as a character code: 59 is the semicolon, 9 the tab. 0 means that no separator
    // was asked for, as with a workbook.
    int separator;
    quint64 encoding;
    // The code page of a hand-picked encoding, for example 28591 for "Western (ISO)". It is 0 when
    // the encoding was detected, left automatic or not matched by an entry.
    quint64 converterEncoding;
};

const QString separatorQuestion = u"Please choose separator used in your CSV file"_s;
const QString encodingQuestion = u"Could not determine encoding, please choose one:"_s;

} // namespace

TEST(SpreadsheetPanel, AsksForSeparatorAndEncodingOfCSVFilesOnly)
{
    // The bytes FC and F6 are the umlauts of Latin-1 and do not form valid UTF-8 here, so
    // detection fails and the encoding question appears. Each hex escape ends by itself, because
    // the letter l that follows is not a hex digit.
    const QByteArray latin1 = "Name;Stadt\nM\xFCller;K\xF6ln\n";
    // The UTF-16 row gives its length, 8, because its text contains null bytes at which a plain C
    // string would end: two for the mark and two for each of a, ; and b. Its literal is split
    // after the mark, or the a would be read as part of the hex escape before it.
    const SpreadsheetCase cases[] = {
        { "capital CSV, untouched",
          "X.CSV",
          "a;b\n",
          {},
          {},
          true,
          { separatorQuestion },
          59,
          VKTWindowedProjectController::spreadsheetEncodingUTF8,
          0 },
        { "tab",
          "x.csv",
          "a\tb\n",
          { u"tab"_s },
          {},
          true,
          { separatorQuestion },
          9,
          VKTWindowedProjectController::spreadsheetEncodingUTF8,
          0 },
        { "UTF-16 with its mark",
          "x.csv",
          QByteArray("\xFF\xFE"
                     "a\0;\0b\0",
                     8),
          {},
          {},
          true,
          { separatorQuestion },
          59,
          VKTWindowedProjectController::spreadsheetEncodingUTF16,
          0 },
        { "xlsx", "x.xlsx", "PK", {}, {}, true, {}, 0, 0, 0 },
        { "xls", "x.xls", "", {}, {}, true, {}, 0, 0, 0 },
        { "ods", "x.ods", "", {}, {}, true, {}, 0, 0, 0 },
        { "Latin-1, automatic",
          "x.csv",
          latin1,
          { QString(), u"Automatic"_s },
          {},
          true,
          { separatorQuestion, encodingQuestion },
          59,
          0,
          0 },
        { "Latin-1, Western (ISO)",
          "x.csv",
          latin1,
          { QString(), u"Western (ISO)"_s },
          {},
          true,
          { separatorQuestion, encodingQuestion },
          59,
          0,
          28591 },
        { "Latin-1, typed name of no entry",
          "x.csv",
          latin1,
          { QString(), u"Klingon"_s },
          {},
          true,
          { separatorQuestion, encodingQuestion },
          59,
          0,
          0 },
        { "Latin-1, cancelled",
          "x.csv",
          latin1,
          {},
          { 0, 1 },
          false,
          { separatorQuestion, encodingQuestion },
          59,
          0,
          0 },
        { "no extension is no CSV", "data", "a;b\n", {}, {}, true, {}, 0, 0, 0 },
    };
    QTemporaryDir folder;
    for (const SpreadsheetCase &row : cases) {
        SCOPED_TRACE(row.name);
        const QString path = QDir(folder.path()).filePath(QString::fromLatin1(row.file));
        // Rows share file names, x.csv above all. Opening for writing truncates, so each row
        // replaces the bytes of the one before.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(row.bytes);
        // Closed before the panel runs, so the bytes are on disk when the encoding detection reads
        // the file.
        out.close();
        ScriptedPanel panel;
        panel.chosen = path;
        ScriptedAlerts alerts;
        alerts.choices = row.choices;
        alerts.buttons = row.buttons;
        QUrl url;
        char separator = 0;
        // Starts at 77 instead of 0, so a row that expects 0 passes only if the call really writes
        // its outputs. The converter's value below starts the same way.
        quint64 encoding = 77;
        quint64 converter = 77;
        EXPECT_EQ(VKTWindowedProjectController::openSpreadsheet(&url, &separator, &encoding,
                                                                &converter, u"Import a survey"_s,
                                                                false, false, false),
                  row.answer);
        // Checked for the cancelled row too: the file was already chosen when the encoding
        // question was cancelled, so the URL is set although the call answers false.
        EXPECT_EQ(url.toLocalFile(), path);
        // Compares the questions and their order. A workbook expects an empty list, and so does
        // the file without an extension although its content looks like CSV.
        EXPECT_EQ(alerts.informative, row.questions);
        EXPECT_EQ(int(separator), row.separator);
        EXPECT_EQ(encoding, row.encoding);
        EXPECT_EQ(converter, row.converterEncoding);
        // The panel offers the same four types, in this order, whichever file the row goes on to
        // choose.
        EXPECT_EQ(panel.allowedTypes, QStringList({ u"xlsx"_s, u"xls"_s, u"ods"_s, u"csv"_s }));
        EXPECT_TRUE(panel.accessoryNames.isEmpty()) << "no option asked, no accessory";
    }
    EXPECT_EQ(VKTWindowedProjectController::spreadsheetFallbackEncodings().size(), 37);
}

TEST(SpreadsheetPanel, ShowsAndStoresOnlyTheOptionsAsked)
{
    VKTApplicationState &state = VKTApplicationState::sharedInstance();
    // The options live in the shared application state, so the three values are kept here and put
    // back at the end. The flags are then forced to false, or a true found afterwards would prove
    // nothing.
    const bool header = state.ignoreCodeListHeader();
    const bool codes = state.overwriteCodes();
    const bool stopWords = state.overwriteStoplist();
    state.setOverwriteCodes(false);
    state.setOverwriteStoplist(false);
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(u"codes.xlsx"_s);
    // Creates an empty file. The temporary QFile closes it at the end of the statement, and the
    // panel only needs a path that exists.
    QFile(path).open(QIODevice::WriteOnly);
    {
        ScriptedPanel panel;
        panel.chosen = path;
        // Looks for the overwrite button of both lists and checks the ones it finds. The lookups
        // allow for null because the accessory need not hold both.
        panel.touch = [](Platform::SavePanel &, QWidget &accessory) {
            if (auto *update = accessory.findChild<QRadioButton *>(u"overwriteCodelistButton"_s))
                update->setChecked(true);
            if (auto *update = accessory.findChild<QRadioButton *>(u"overwriteStoplistButton"_s))
                update->setChecked(true);
        };
        QUrl url;
        char separator = 0;
        quint64 encoding = 0;
        quint64 converter = 0;
        // All three options are asked at once. The code list's buttons then appear and the stop
        // word list's do not, so only overwriteCodes changes although touch tried to set both.
        EXPECT_TRUE(VKTWindowedProjectController::openSpreadsheet(
            &url, &separator, &encoding, &converter, u"Import a code list"_s, true, true, true));
        EXPECT_TRUE(panel.accessoryNames.contains(u"ignoreHeaderButton"_s));
        EXPECT_TRUE(panel.accessoryNames.contains(u"overwriteCodelistButton"_s));
        EXPECT_FALSE(panel.accessoryNames.contains(u"overwriteStoplistButton"_s));
        EXPECT_TRUE(state.overwriteCodes());
        EXPECT_FALSE(state.overwriteStoplist());
    }
    {
        // Cancelled: nothing is stored.
        ScriptedPanel panel;
        panel.touch = [](Platform::SavePanel &, QWidget &accessory) {
            // Picks the opposite of the stored choice just before the cancel. overwriteCodes must
            // stay true from the block above, which shows that settings are stored on confirmation
            // and not on a click.
            accessory.findChild<QRadioButton *>(u"keepCodelistButton"_s)->setChecked(true);
        };
        QUrl url;
        char separator = 0;
        quint64 encoding = 0;
        quint64 converter = 0;
        EXPECT_FALSE(VKTWindowedProjectController::openSpreadsheet(
            &url, &separator, &encoding, &converter, u"Import a code list"_s, true, true, false));
        EXPECT_TRUE(state.overwriteCodes());
        EXPECT_TRUE(url.isEmpty());
    }
    state.setIgnoreCodeListHeader(header);
    state.setOverwriteCodes(codes);
    state.setOverwriteStoplist(stopWords);
}

// The document imports offer the importable types, several files and no folders; a cancel
// imports nothing.
TEST_F(ProjectCommands, DocumentImportsAskForFilesOfTheirTypes)
{
    // Unlike ScriptedPanel this one chooses several files and records what only an open panel has:
    // type filters, multiple selection and folders.
    class ImportPanel : public Platform::FilePanelPresenter
    {
    public:
        ImportPanel() { Platform::SavePanel::setPresenter(this); }
        ~ImportPanel() override { Platform::SavePanel::setPresenter(nullptr); }
        Platform::ModalResponse runModal(Platform::SavePanel &panel) override
        {
            // The cast is not checked, so only open panels may reach this presenter. The commands
            // run in this test are import commands, which ask for files to open.
            auto &open = static_cast<Platform::OpenPanel &>(panel);
            types = open.allowedFileTypes();
            filters = open.fileTypeFilters();
            title = open.title();
            multiple = open.allowsMultipleSelection();
            folders = open.canChooseDirectories();
            if (paths.isEmpty())
                return Platform::ModalResponseCancel;
            panel.setPaths(paths);
            return Platform::ModalResponseOK;
        }
        void beginSheet(Platform::SavePanel &panel, Platform::Window *,
                        std::function<void(Platform::ModalResponse)> done) override
        {
            done(runModal(panel));
        }
        QStringList paths;
        QStringList types;
        QList<Platform::FileTypeFilter> filters;
        QString title;
        // Both defaults are the opposite of what the test expects, true for multiple and false for
        // folders. The checks therefore fail if the panel never ran.
        bool multiple = false;
        bool folders = true;
    } panel;
    // The filters by name, each with its types.
    const auto filtered = [&panel] {
        // Reduces each filter to a pair of name and types, so the whole list can be compared at
        // once, including the order in which the filters are offered.
        QList<std::pair<QString, QStringList>> found;
        for (const Platform::FileTypeFilter &filter : std::as_const(panel.filters))
            found.append({ filter.name, filter.types });
        return found;
    };
    // The paths need no files behind them, because the import hook only writes down their names.
    panel.paths = { u"/in/a.txt"_s, u"/in/b.pdf"_s };
    EXPECT_TRUE(project->performAction(u"importDocuments:"_s, nullptr));
    EXPECT_EQ(panel.types, VKTConstants::importableDocumentFiletypes());
    EXPECT_TRUE(panel.title.isEmpty()) << "the panel keeps its own title";
    // Every importable file first, then each kind, then every file.
    const QList<std::pair<QString, QStringList>> documents {
        { u"Documents"_s, VKTConstants::importableDocumentFiletypes() },
        { u"Text"_s,
          { u"public.rtf"_s, u"com.microsoft.word.doc"_s,
            u"org.openxmlformats.wordprocessingml.document"_s,
            u"org.oasis-open.opendocument.text"_s, u"public.html"_s, u"txt"_s } },
        { u"PDF"_s, { u"com.adobe.pdf"_s } },
        { u"Images"_s,
          { u"public.jpeg"_s, u"public.tiff"_s, u"public.png"_s, u"com.compuserve.gif"_s,
            u"com.microsoft.bmp"_s, u"public.heif"_s, u"public.heic"_s } },
        { u"Audio and video"_s,
          { u"com.apple.quicktime-movie"_s, u"public.mpeg"_s, u"public.mpeg-4"_s, u"public.mp3"_s,
            u"public.mpeg-4-audio"_s, u"com.microsoft.waveform-audio"_s, u"wav"_s } },
        { u"All files"_s, {} },
    };
    EXPECT_EQ(filtered(), documents);
    EXPECT_TRUE(panel.multiple);
    EXPECT_FALSE(panel.folders);
    project->importLinkedDocuments(nullptr);
    // The second command runs on the same panel object, so the types and filters recorded by the
    // first are overwritten before they are compared.
    EXPECT_EQ(panel.types, VKTConstants::importableLinkedDocumentFiletypes());
    const QList<std::pair<QString, QStringList>> linked {
        { u"Audio and video"_s, VKTConstants::importableLinkedDocumentFiletypes() },
        { u"All files"_s, {} },
    };
    EXPECT_EQ(filtered(), linked);
    EXPECT_EQ(project->imports,
              QStringList({ u"copied: a.txt, b.pdf"_s, u"linked: a.txt, b.pdf"_s }));

    // No paths make the panel answer Cancel. The count below stays at 2, the copied and the linked
    // import from before.
    panel.paths.clear();
    project->importDocuments(nullptr);
    EXPECT_EQ(project->imports.size(), 2);
}

// "Export Project…" asks for a "vrqproj" file, "Export Project to QDPX…" for a "qdpx" file,
// "Export Project to XML…" for an "xml" file, under "Export as:" with the project's name made
// file-system compatible, then export in container format 2 or 3 or as legacy project XML; a
// cancel exports nothing. "Export Codebook…" asks the same for a "qdc" file named
// "<project> - Codebook", "Export Document Groups…" for an "xlsx" file named
// "<project> - Document Groups Export".
TEST_F(ProjectCommands, ProjectExportAsksWhereThenWritesTheExchangeArchive)
{
    // The written text is the entry left by the export hooks. It carries the chosen file's name,
    // so the codebook row ends in Study.qdc, while the suffix " - Codebook" belongs only to the
    // name proposed in the panel.
    const struct
    {
        const char *command;
        const char *type;
        const char *written;
        // After the project's name; none for the name alone.
        const char *nameSuffix = "";
    } cases[] = {
        { "exportProject:", "vrqproj", "2 Study.vrqproj" },
        { "exportProjectToQDPX:", "qdpx", "3 Study.qdpx" },
        { "exportProjectToXML:", "xml", "xml Study.xml" },
        { "exportCodebook:", "qdc", "codebook Study.qdc", " - Codebook" },
        { "exportDocumentGroups:", "xlsx", "document groups Study.xlsx",
          " - Document Groups Export" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        const QString command = QString::fromLatin1(c.command);
        QTemporaryDir folder;
        EXPECT_TRUE(validate(command));
        // Gives the project a window to hang its save panel on; the assertion below makes sure
        // windowForSheet finds one.
        VKTEntityBrowserWindowController manager;
        project->addWindowController(&manager);
        ASSERT_TRUE(project->windowForSheet());
        ScriptedPanel panel;
        panel.chosen = QDir(folder.path()).filePath(u"Study."_s + QString::fromLatin1(c.type));
        project->projectExports.clear();
        EXPECT_TRUE(project->performAction(command, nullptr));
        // Waits for the result instead of reading it right after performAction, since the answer
        // of a panel on a window is handled through the event loop.
        TavrelTest::processEventsUntil([&] { return !project->projectExports.isEmpty(); });
        EXPECT_EQ(project->projectExports, QStringList { QString::fromLatin1(c.written) });
        EXPECT_EQ(panel.allowedTypes, QStringList { QString::fromLatin1(c.type) });
        EXPECT_EQ(panel.nameFieldLabel, u"Export as:"_s);
        EXPECT_EQ(panel.proposedName,
                  VKTAdditions::vkt_filesystemCompatibleString(
                      project->displayName() + QString::fromLatin1(c.nameSuffix)));

        project->projectExports.clear();
        // The same command again with an empty choice, which the panel answers as Cancel. Events
        // are processed once more before the check, so a queued export would be noticed.
        panel.chosen.clear();
        EXPECT_TRUE(project->performAction(command, nullptr));
        QCoreApplication::processEvents();
        EXPECT_TRUE(project->projectExports.isEmpty());
        // The manager is a local of this loop while the project belongs to the fixture, so it must
        // be detached here. Otherwise the project would keep a pointer to a destroyed window
        // controller.
        project->setWindowControllers({});
    }
}

namespace {

// Answers every alert as its dialog would: a button, or Escape, or the sheet ended otherwise.
class MediaFolderAlerts : public Platform::AlertPresenter
{
public:
    MediaFolderAlerts() { Platform::Alert::setPresenter(this); }
    ~MediaFolderAlerts() override { Platform::Alert::setPresenter(nullptr); }
    Platform::ModalResponse runModal(Platform::Alert &alert) override
    {
        // Joins message, explanation and button titles with slashes, so one string comparison
        // covers the whole alert, including the order of its buttons.
        asked.append(u"%1 / %2 / %3"_s.arg(alert.messageText(), alert.informativeText(),
                                           alert.buttonTitles().join(u","_s)));
        if (response == Escape)
            // The widget dialog answers Escape or its closing as its cancel button, or as the
            // first button when it has none.
            return Platform::Alert::responseForButton(
                alert.cancelButtonIndex() >= 0 ? alert.cancelButtonIndex() : 0);
        // Passes any other response on as it is. This allows an answer that belongs to no button,
        // as when a sheet is ended with ModalResponseStop.
        return response;
    }
    void beginSheet(Platform::Alert &alert, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        done(runModal(alert));
    }
    // A marker of this class alone. runModal turns it into a button's response, so the controller
    // never receives it.
    static constexpr Platform::ModalResponse Escape = -9999;
    Platform::ModalResponse response = 0;
    QStringList asked;
};

} // namespace

// The question the REFI-QDA export asks before it replaces a media folder that holds files:
// only "Overwrite" replaces it; "Cancel Export", Escape and a sheet ended otherwise keep it.
TEST_F(ProjectCommands, TheMediaFolderQuestionOverwritesOnlyWhenTheUserSaysSo)
{
    // Registers the question with the export action. A copy is taken on the next line and the
    // controller maker is emptied, so only the question is used from here on.
    VKTWindowedProjectController::install();
    const auto question = VKTExportProjectAction::externalMediaQuestion();
    VKTProjectController::setMaker({});
    ASSERT_TRUE(question);
    VKTEntityBrowserWindowController manager;
    project->addWindowController(&manager);
    ASSERT_TRUE(project->windowForSheet());
    VKTActionContext context;
    // The question is shown on the context's window, so the project's sheet window is handed over
    // here.
    context.setWindow(project->windowForSheet());
    MediaFolderAlerts alerts;
    const struct
    {
        const char *label;
        Platform::ModalResponse response;
        bool overwrite;
    } cases[] = {
        { "Overwrite", Platform::Alert::responseForButton(0), true },
        { "Cancel Export", Platform::Alert::responseForButton(1), false },
        { "Escape", MediaFolderAlerts::Escape, false },
        { "sheet ended", Platform::ModalResponseStop, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        alerts.asked.clear();
        alerts.response = c.response;
        // The call returns the decision directly. Any response other than the first button's must
        // give false, so the folder is kept whenever the answer is unclear.
        EXPECT_EQ(question(context), c.overwrite);
        EXPECT_EQ(
            alerts.asked,
            QStringList { u"External media folder already exists. / Do you want to "
                          u"overwrite the contents of the folder? / Overwrite,Cancel Export"_s });
    }
    // The question is held statically by the action, so it is taken out again for the tests that
    // follow.
    VKTExportProjectAction::setExternalMediaQuestion({});
    project->setWindowControllers({});
}

// The save flow proposes a file-system name, follows the accessory's format with the file type
// before the panel is confirmed, and writes with the chosen format; a cancel writes nothing.
TEST_F(ProjectCommands, SpreadsheetSaveFlowFollowsTheChosenFormat)
{
    VKTApplicationState &state = VKTApplicationState::sharedInstance();
    const quint64 format = state.excelExportFormat();
    // Starting from format 0 makes the panel open with xlsx. The switch to format 1 inside the
    // panel then shows as a change of type to csv.
    state.setExcelExportFormat(0);
    QTemporaryDir folder;
    Platform::Window window;
    // The title holds a colon and a slash, which must not survive in the proposed file name. It is
    // used because the first export below passes an empty name.
    window.setWindowTitle(u"Codes: Project/One"_s);
    const auto workbook = VKTExcelExport::makeWithXMLString(u"<workbook/>"_s, 3, 2);

    ScriptedPanel panel;
    panel.chosen = QDir(folder.path()).filePath(u"table.csv"_s);
    // Sets the format and then calls the change handler, as a pick in the control would. The cast
    // assumes the Excel accessory, which is what this save flow puts on the panel.
    panel.touch = [](Platform::SavePanel &, QWidget &accessory) {
        auto &view = static_cast<VKTExcelExportAccessoryView &>(accessory);
        view.setFormat(1);
        view.onChange()(view);
    };
    project->exportExcel(workbook, nullptr, QString(), &window);
    TavrelTest::processEventsUntil([&] { return !project->exports.isEmpty(); });
    EXPECT_FALSE(panel.proposedName.contains(u'/'));
    EXPECT_FALSE(panel.proposedName.contains(u':'));
    EXPECT_TRUE(panel.proposedName.startsWith(u"Codes"_s)) << panel.proposedName.toStdString();
    EXPECT_EQ(panel.allowedTypes, QStringList({ u"xlsx"_s }));
    EXPECT_EQ(panel.typesAfterTouch, QStringList({ u"csv"_s }));
    ASSERT_EQ(project->exports.size(), 1);
    // The first number of the entry is the format, so this shows that the format picked in the
    // accessory, and not the stored 0, reached the export.
    EXPECT_TRUE(project->exports.first().startsWith(u"1 "_s));
    EXPECT_TRUE(project->exports.first().endsWith(u"table.csv"_s));

    project->exports.clear();
    panel.chosen.clear();
    // A name given by the caller is proposed as it is, and the window's title is not consulted.
    // The empty choice cancels, so nothing is exported.
    project->exportExcel(workbook, nullptr, u"Name"_s, &window);
    QCoreApplication::processEvents();
    EXPECT_TRUE(project->exports.isEmpty());
    EXPECT_EQ(panel.proposedName, u"Name"_s);

    // Without a workbook the flow must end without an export and without touching the null
    // pointer.
    project->exportExcel(nullptr, nullptr, u"Name"_s, &window);
    QCoreApplication::processEvents();
    EXPECT_TRUE(project->exports.isEmpty());

    // No window and no name: the project's sheet window and its title.
    VKTEntityBrowserWindowController manager;
    manager.window()->setWindowTitle(u"Code Manager: A/B"_s);
    project->addWindowController(&manager);
    ASSERT_TRUE(project->windowForSheet());
    panel.chosen = QDir(folder.path()).filePath(u"codes.xlsx"_s);
    // The accessory is left alone this time: the point here is where the window and the name come
    // from, not the format.
    panel.touch = nullptr;
    project->exportExcel(workbook, nullptr, QString(), nullptr);
    TavrelTest::processEventsUntil([&] { return !project->exports.isEmpty(); });
    EXPECT_EQ(panel.proposedName,
              VKTAdditions::vkt_filesystemCompatibleString(u"Code Manager: A/B"_s));
    EXPECT_EQ(project->exports.size(), 1);
    project->setWindowControllers({});
    state.setExcelExportFormat(format);
}

namespace {

// Counts how often it is shown, and opens nothing. This lets a test tell a window shown twice from
// two windows shown once.
class CountingProjectWindow : public VKTProjectWindowControlling
{
public:
    void showWindow(QObject *) override { ++shown; }
    int shown = 0;
};

class ProjectWindows : public ::testing::Test
{
protected:
    // Registers two kinds of window whose makers record what they create. The makers capture the
    // fixture, so the registrations must not outlive it.
    ProjectWindows()
    {
        VKTProjectWindowKind inspector;
        // Gives the same key for any inspector, so a second request finds the existing window.
        // That is what keeps the project information to one window.
        inspector.keyOf = [](const VKTWindowController *) {
            VKTWindowKindKey key;
            key.resultType = VKTResultTypeWithEntityType(1);
            return key;
        };
        inspector.make = [this](VKTWindowedProjectController &, const VKTWindowKindKey &) {
            auto *made = new VKTInspectorWindowController;
            inspectors.append(made);
            return made;
        };
        VKTProjectWindowKinds::registerKind("VKTInspectorWindowController", inspector);
        VKTProjectWindowKind windows;
        // No keyOf is set for this kind. New Window is expected to make another window on each
        // call, so there is no existing one to be matched.
        windows.make = [this](VKTWindowedProjectController &, const VKTWindowKindKey &) {
            auto *made = new CountingProjectWindow;
            projectWindows.append(made);
            return made;
        };
        VKTProjectWindowKinds::registerKind("VKTProjectWindowControlling", windows);
    }
    // The order matters: the project first lets go of the controllers, then they are deleted,
    // since the fixture owns what its makers created. Last the kinds are unregistered, so no later
    // test calls into a destroyed fixture.
    ~ProjectWindows() override
    {
        project->setWindowControllers({});
        qDeleteAll(inspectors);
        qDeleteAll(projectWindows);
        VKTProjectWindowKinds::unregisterKind("VKTInspectorWindowController");
        VKTProjectWindowKinds::unregisterKind("VKTProjectWindowControlling");
    }

    std::shared_ptr<CommandsProject> project = std::make_shared<CommandsProject>();
    QList<VKTInspectorWindowController *> inspectors;
    QList<CountingProjectWindow *> projectWindows;
};

} // namespace

// The project information is one window, shown again; every new window is another project
// window, shown.
TEST_F(ProjectWindows, ProjectInfoIsOneWindowAndNewWindowsAreNew)
{
    EXPECT_TRUE(project->performAction(u"showProjectInfo:"_s, nullptr));
    // The second request goes past performAction and still reaches the window made by the first.
    // One inspector with a show count of 2 proves both that it was reused and that it was brought
    // up again.
    project->showProjectInfo(nullptr);
    ASSERT_EQ(inspectors.size(), 1);
    EXPECT_EQ(inspectors.first()->shown, 2);

    EXPECT_TRUE(project->performAction(u"newWindow:"_s, nullptr));
    project->newWindow(nullptr);
    ASSERT_EQ(projectWindows.size(), 2);
    EXPECT_EQ(projectWindows.at(0)->shown, 1);
    EXPECT_EQ(projectWindows.at(1)->shown, 1);
    EXPECT_EQ(project->projectWindowControllers().size(), 2);
}

namespace {

// Makes the Option key look pressed for as long as the object lives. Tests put it in a block of
// its own, so the commands after the block run without it.
class OptionHeld : public Platform::ModifierSource
{
public:
    OptionHeld() { Platform::ModifierSource::setCurrent(this); }
    ~OptionHeld() override { Platform::ModifierSource::setCurrent(nullptr); }
    Platform::ModifierFlags currentModifierFlags() const override
    {
        return Platform::ModifierFlags(Platform::ModifierFlag::Option);
    }
};

} // namespace

TEST_F(ProjectCommands, EntityCommandsActOnTheActiveEntitiesOrBeep)
{
    Beeps beeps;
    // Without active entities: a beep each and no action.
    for (const char *action : { "deleteDocuments:", "deleteQuotations:", "deleteTags:",
                                "renameDocument:", "renameQuotation:", "openTagTree:" }) {
        SCOPED_TRACE(action);
        const int before = beeps.count;
        // The command counts as handled even with nothing selected. performed must still be empty
        // after the loop, so none of these commands may build an action for an empty selection.
        EXPECT_TRUE(project->performAction(QString::fromLatin1(action), nullptr));
        EXPECT_EQ(beeps.count, before + 1);
    }
    EXPECT_TRUE(project->performed.isEmpty());

    // Three active codes go in one action, so one step undoes their deletion.
    for (const QString &name : { u"A"_s, u"B"_s, u"C"_s }) {
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setName(name);
        project->tags.append(tag);
    }
    project->performAction(u"deleteTags:"_s, nullptr);
    // One action for three codes, not three actions. The cast below yields null for any other
    // class, which is why it is asserted before the ids are read.
    ASSERT_EQ(project->performed.size(), 1);
    const auto *deletion = dynamic_cast<VKTDeleteTagsAction *>(project->performed.first().get());
    ASSERT_TRUE(deletion);
    EXPECT_EQ(deletion->tagIDs().size(), 3);

    // Renaming refuses anything but exactly one.
    project->documents = { document(VKTRendererTypeText) };
    int before = beeps.count;
    project->performAction(u"renameDocument:"_s, nullptr);
    EXPECT_EQ(beeps.count, before);
    // A second active document turns the same command from accepted to refused, and the refusal
    // shows as exactly one more beep.
    project->documents.append(document(VKTRendererTypeText));
    project->performAction(u"renameDocument:"_s, nullptr);
    EXPECT_EQ(beeps.count, before + 1);
}

TEST_F(ProjectCommands, RemovingThePasswordAsksFirst)
{
    // removeConfirmed is still false, so the hook drops the callback and the password must stay.
    project->performAction(u"removePassword:"_s, nullptr);
    EXPECT_TRUE(project->passwordsSet.isEmpty()) << "Cancel keeps the password";
    project->removeConfirmed = true;
    project->performAction(u"removePassword:"_s, nullptr);
    EXPECT_EQ(project->passwordsSet, QStringList { QString() });
}

TEST_F(ProjectCommands, NameAndUserCommandsWithoutTheirSheetsOnlyBeep)
{
    Beeps beeps;
    // The sheets are set for the class and not for one controller. Without them the three commands
    // have nothing to show and fall back to a beep.
    VKTWindowedProjectController::setProjectSheets(nullptr);
    for (const char *action : { "renameProject:", "changePassword:", "changeUser:" }) {
        SCOPED_TRACE(action);
        const int before = beeps.count;
        EXPECT_TRUE(project->performAction(QString::fromLatin1(action), nullptr));
        EXPECT_EQ(beeps.count, before + 1);
    }
}

// Tools > Auto Coding is there once the window's kind is, and shows the project's one window,
// Option held or not.
TEST_F(ProjectWindows, TheAutoCodingWindowIsOneAndNeedsItsKind)
{
    // The same item is validated before and after the kind is registered. The answer changes in
    // between, so the registry is asked at each validation.
    RecordingItem item(u"autoCoding:"_s, true);
    EXPECT_FALSE(project->validateUserInterfaceItem(item)) << "no kind registered";
    QList<VKTAutoCodingWindowController *> made;
    VKTProjectWindowKind kind;
    // A default key for any window means that all windows of this kind match each other, so the
    // project can have only one.
    kind.keyOf = [](const VKTWindowController *) { return VKTWindowKindKey {}; };
    // Holds a reference to the local list, which is why the kind is unregistered before the test
    // ends.
    kind.make = [&made](VKTWindowedProjectController &, const VKTWindowKindKey &) {
        made.append(new VKTAutoCodingWindowController);
        return made.last();
    };
    VKTProjectWindowKinds::registerKind("VKTAutoCodingWindowController", kind);
    EXPECT_TRUE(project->validateUserInterfaceItem(item));
    project->performAction(u"autoCoding:"_s, nullptr);
    {
        OptionHeld option;
        // Option makes another window for some commands, but not for this one: made must still
        // hold a single window afterwards.
        project->performAction(u"autoCoding:"_s, nullptr);
    }
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made.first()->window()->isVisible());

    // Detach, hide, delete, in this order: the project must not keep the pointer, and the window
    // should be off screen before its controller goes.
    project->setWindowControllers({});
    made.first()->window()->orderOut();
    qDeleteAll(made);
    VKTProjectWindowKinds::unregisterKind("VKTAutoCodingWindowController");
}

// Tools > Code Focus Groups is there once the wizard's kind is, and shows the project's one
// wizard, Option held or not; the wizard is never part of the window state.
TEST_F(ProjectWindows, TheFocusGroupWizardIsOneAndNeedsItsKind)
{
    RecordingItem item(u"codeFocusGroups:"_s, true);
    EXPECT_FALSE(project->validateUserInterfaceItem(item)) << "no kind registered";
    QList<VKTFocusGroupsWizardController *> made;
    VKTProjectWindowKind kind;
    // As all wizards share the default key, the second request finds the first wizard, even with
    // Option held.
    kind.keyOf = [](const VKTWindowController *) { return VKTWindowKindKey {}; };
    kind.make = [&made](VKTWindowedProjectController &, const VKTWindowKindKey &) {
        made.append(new VKTFocusGroupsWizardController);
        return made.last();
    };
    VKTProjectWindowKinds::registerKind("VKTFocusGroupsWizardController", kind);
    EXPECT_TRUE(project->validateUserInterfaceItem(item));
    project->performAction(u"codeFocusGroups:"_s, nullptr);
    {
        OptionHeld option;
        project->performAction(u"codeFocusGroups:"_s, nullptr);
    }
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made.first()->window()->isVisible());
    // The project must also hand out the wizard through its own accessor, and it must be the very
    // object the maker created.
    EXPECT_EQ(project->activeFocusGroupsWizardController(), made.first());

    project->setWindowControllers({});
    made.first()->window()->orderOut();
    qDeleteAll(made);
    VKTProjectWindowKinds::unregisterKind("VKTFocusGroupsWizardController");
}

// Tools > Redundant Codings is there once the window's kind is; it shows the project's window,
// and with Option held another one.
TEST_F(ProjectWindows, TheRedundantCodingsWindowNeedsItsKindAndOptionMakesAnother)
{
    Beeps beeps;
    RecordingItem item(u"openRedundantCodingsAnalyzer:"_s, true);
    EXPECT_FALSE(project->validateUserInterfaceItem(item)) << "no kind registered";
    // Performing the disabled command must beep once and make nothing. This runs before the
    // registration, so the missing kind is the reason.
    project->performAction(u"openRedundantCodingsAnalyzer:"_s, nullptr);
    EXPECT_EQ(beeps.count, 1);
    QList<VKTRedundantCodingsAnalyzerWindowController *> made;
    VKTProjectWindowKind kind;
    // The shared default key lets two plain requests end in one window. Option is what gets past
    // this match, as the count of 2 further down shows.
    kind.keyOf = [](const VKTWindowController *) { return VKTWindowKindKey {}; };
    kind.make = [&made](VKTWindowedProjectController &, const VKTWindowKindKey &) {
        made.append(new VKTRedundantCodingsAnalyzerWindowController);
        return made.last();
    };
    VKTProjectWindowKinds::registerKind("VKTRedundantCodingsAnalyzerWindowController", kind);
    EXPECT_TRUE(project->validateUserInterfaceItem(item));
    project->performAction(u"openRedundantCodingsAnalyzer:"_s, nullptr);
    project->performAction(u"openRedundantCodingsAnalyzer:"_s, nullptr);
    EXPECT_EQ(made.size(), 1);
    {
        OptionHeld option;
        // The third request overall, but the second window: the two plain ones before it shared
        // the first.
        project->performAction(u"openRedundantCodingsAnalyzer:"_s, nullptr);
    }
    ASSERT_EQ(made.size(), 2);
    EXPECT_TRUE(made.last()->window()->isVisible());

    project->setWindowControllers({});
    for (VKTRedundantCodingsAnalyzerWindowController *window : made)
        window->window()->orderOut();
    qDeleteAll(made);
    VKTProjectWindowKinds::unregisterKind("VKTRedundantCodingsAnalyzerWindowController");
}

TEST_F(ProjectWindows, ManagersAreBroughtForwardAndOptionMakesAnotherOne)
{
    QList<VKTEntityBrowserWindowController *> managers;
    VKTProjectWindowKind kind;
    // Reads the key back from the window's own result type. The cast is unchecked, so it holds
    // only for windows of the kind it is registered for.
    kind.keyOf = [](const VKTWindowController *controller) {
        VKTWindowKindKey key;
        key.resultType
            = static_cast<const VKTEntityBrowserWindowController *>(controller)->resultType;
        return key;
    };
    kind.make = [&managers](VKTWindowedProjectController &, const VKTWindowKindKey &key) {
        auto *made = new VKTEntityBrowserWindowController;
        // The maker must store the requested type in the window, because keyOf later compares by
        // it. Otherwise the next request for codes could not recognise the window made for codes.
        made->resultType = *key.resultType;
        managers.append(made);
        return made;
    };
    VKTProjectWindowKinds::registerKind("VKTEntityBrowserWindowController", kind);

    project->performAction(u"openTagBrowser:"_s, nullptr);
    project->performAction(u"openTagBrowser:"_s, nullptr);
    ASSERT_EQ(managers.size(), 1);
    {
        OptionHeld option;
        project->performAction(u"openTagBrowser:"_s, nullptr);
    }
    ASSERT_EQ(managers.size(), 2);
    // Hides the second code manager, then asks again. The first must be shown and the second stay
    // hidden, so the search goes by the order of creation and does not prefer the newest.
    managers.last()->window()->orderOut();
    project->performAction(u"openTagBrowser:"_s, nullptr);
    EXPECT_EQ(managers.size(), 2);
    EXPECT_TRUE(managers.first()->window()->isVisible());
    EXPECT_FALSE(managers.last()->window()->isVisible()) << "the first manager is the one found";

    // Another entity type gives another key, so a third manager is made although two are already
    // there.
    project->performAction(u"openMemoBrowser:"_s, nullptr);
    ASSERT_EQ(managers.size(), 3);
    EXPECT_EQ(managers.last()->resultType.entityType, VKTEntityTypeMemo);

    project->setWindowControllers({});
    for (VKTEntityBrowserWindowController *manager : managers)
        manager->window()->orderOut();
    qDeleteAll(managers);
    VKTProjectWindowKinds::unregisterKind("VKTEntityBrowserWindowController");
}

namespace {

// The real question of the remove-password command, answered by a scripted presenter.
class PasswordProject : public VKTWindowedProjectController
{
public:
    // Overrides only the password change. confirmRemovePassword stays as in the base class, so the
    // alert it raises can be checked.
    PasswordProject()
        : VKTWindowedProjectController(nullptr, 0)
    { }
    QStringList passwordsSet;

protected:
    void resetPassword(const QString &password) override { passwordsSet.append(password); }
};

class AnsweringAlerts : public Platform::AlertPresenter
{
public:
    AnsweringAlerts() { Platform::Alert::setPresenter(this); }
    ~AnsweringAlerts() override { Platform::Alert::setPresenter(nullptr); }
    // Records the alert's texts in one line and answers with the next button number, 0 for the
    // first. With no answers left the first button is pressed, so a test that expects Cancel must
    // list it.
    Platform::ModalResponse runModal(Platform::Alert &alert) override
    {
        asked.append(u"%1 / %2 / %3"_s.arg(alert.messageText(), alert.informativeText(),
                                           alert.buttonTitles().join(u","_s)));
        return Platform::Alert::responseForButton(answers.isEmpty() ? 0 : answers.takeFirst());
    }
    void beginSheet(Platform::Alert &alert, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        done(runModal(alert));
    }
    QList<int> answers;
    QStringList asked;
};

} // namespace

TEST(ProjectPassword, RemovingAsksOnTheProjectsWindowAndOnlyOkRemovesIt)
{
    const auto project = std::make_shared<PasswordProject>();
    VKTEntityBrowserWindowController manager;
    project->addWindowController(&manager);
    ASSERT_TRUE(project->windowForSheet());
    AnsweringAlerts alerts;
    const QString question
        = u"Delete password? / Are you sure to delete the password? / OK,Cancel"_s;

    // Button 1 is Cancel, since the expected titles are listed as "OK,Cancel".
    alerts.answers = { 1 };
    project->performAction(u"removePassword:"_s, nullptr);
    TavrelTest::processEventsUntil([&] { return !alerts.asked.isEmpty(); });
    EXPECT_EQ(alerts.asked, QStringList { question });
    // The condition is never met, so this simply runs the event loop for 50 milliseconds. A
    // removal that arrived late, after the alert was answered, would be caught by the next check.
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(project->passwordsSet.isEmpty()) << "Cancel keeps the password";

    alerts.answers = { 0 };
    project->performAction(u"removePassword:"_s, nullptr);
    // The wait itself is checked here: it answers false if the password was not removed before the
    // time ran out.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !project->passwordsSet.isEmpty(); }));
    EXPECT_EQ(project->passwordsSet, QStringList { QString() });
    EXPECT_EQ(alerts.asked.size(), 2);
    // Detaching the only window turns the project into one with no place for a sheet, which the
    // last part of the test needs.
    project->setWindowControllers({});

    // Without a window for the question: nothing is asked and nothing removed.
    Beeps beeps;
    project->performAction(u"removePassword:"_s, nullptr);
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(beeps.count, 1);
    // Still the two questions from before, so the command gave up before it raised an alert.
    EXPECT_EQ(alerts.asked.size(), 2);
    EXPECT_EQ(project->passwordsSet.size(), 1);
}

namespace {

// An import action that records its file and how it was told to read it; as a merge it leaves
// a one-line report.
class RecordingImport : public VKTAction, public VKTSpreadsheetImporting, public VKTProjectMerging
{
public:
    QString className() const override { return u"RecordingImport"_s; }
    void setEncodingToConverterEncoding(quint64 codePage) override
    {
        reading.append(u"converter %1"_s.arg(codePage));
    }
    void setEncodingToStringEncoding(quint64 encoding) override
    {
        reading.append(u"encoding %1"_s.arg(encoding));
    }
    void setSeparator(char separator) override
    {
        // Cast to int so that a semicolon is listed as 59 and the separator of a workbook as 0,
        // which has no printable form.
        reading.append(u"separator %1"_s.arg(int(separator)));
    }
    // A fixed text the merge test can recognise when it reads the page passed to the report's
    // writer.
    QString changeReportHTML() const override { return u"<p>Merged</p>"_s; }

    QString selector;
    QUrl url;
    QStringList reading;
};

// A maker of recording imports for every import command while it lives.
class RecordingMakers
{
public:
    RecordingMakers()
    {
        // Registers one maker per command. Each lambda keeps its own copy of the selector, because
        // the loop's reference is gone by the time it is called.
        for (const QString &selector : VKTWindowedProjectController::importCommands())
            VKTProjectImportActions::registerMaker(
                selector, [this, selector](VKTProject *, const QUrl &url) {
                    auto made = std::make_shared<RecordingImport>();
                    made->selector = selector;
                    made->url = url;
                    // The local variable hides the member of the same name, hence this->. The list
                    // shares ownership, so an action can still be inspected after the controller
                    // has let go of it.
                    this->made.append(made);
                    return made;
                });
    }
    // The makers hold a pointer to this object and must go with it. The report maker is cleared as
    // well, since the merge test sets one that refers to its own local list.
    ~RecordingMakers()
    {
        for (const QString &selector : VKTWindowedProjectController::importCommands())
            VKTProjectImportActions::unregisterMaker(selector);
        VKTProjectImportActions::setReportMaker({});
    }
    QList<std::shared_ptr<RecordingImport>> made;
};

// The import runs and the presented errors recorded; every run answers \a answer.
class ImportingProject : public VKTWindowedProjectController
{
public:
    ImportingProject()
        : VKTWindowedProjectController(nullptr, 0)
    { }
    // Called with each error on its way to the user. It is a const method, which is why the list
    // is mutable, and it hands the error back unchanged.
    Platform::Error willPresentError(const Platform::Error &error) const override
    {
        presented.append(error);
        return error;
    }
    QList<VKTActionPtr> performed;
    // Success unless a test replaces it. The merge depends on this value, because only success
    // leads to the question about the report.
    VKTActionResultPtr answer = VKTActionResult::success();
    mutable QList<Platform::Error> presented;

protected:
    VKTActionResultPtr performImportAction(const VKTActionPtr &action, QObject *) override
    {
        performed.append(action);
        return answer;
    }
};

// Replaces a file of the same name, so table rows can reuse one folder and one file name with
// different bytes.
QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(folder.path()).filePath(name);
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write(bytes);
    return path;
}

} // namespace

// The survey and code-list imports hand their action the file and its reading: the chosen code
// page before a detected encoding, and always the separator (0 for a workbook); a cancel or a
// build without the action imports nothing. The import items are enabled once their action is
// registered.
TEST(ImportCommands, SpreadsheetImportsHandTheReadingToTheirAction)
{
    struct Case
    {
        const char *name;
        const char *selector;
        const char *file;
        QByteArray bytes;
        QStringList choices;
        // The calls expected on the action, in order. Both the presence and the absence of a line
        // count: an automatic encoding expects no encoding line at all.
        QStringList reading;
        QStringList options;
    };
    const QByteArray latin1 = "Name;Stadt\nM\xFCller;K\xF6ln\n";
    // The named controls of the code list's accessory, in the order the panel's children are
    // found. The survey rows expect none of them.
    const QStringList codeOptions
        = { u"ignoreHeaderButton"_s, u"overwriteCodelistButton"_s, u"keepCodelistButton"_s };
    // UTF-8 is detected without a question and passed as "encoding 4". With "Western (ISO)"
    // chosen, code page 28591 is passed in its place, and with "Automatic" neither, so only
    // "separator 59" remains.
    const Case cases[] = {
        { "survey workbook", "importSurvey:", "s.xlsx", "PK", {}, { u"separator 0"_s }, {} },
        { "code list, UTF-8 CSV",
          "importCodelist:",
          "c.csv",
          "a;b\n",
          {},
          { u"encoding 4"_s, u"separator 59"_s },
          codeOptions },
        { "code list, Latin-1 CSV, tab, a code page",
          "importCodelist:",
          "c.csv",
          latin1,
          { u"tab"_s, u"Western (ISO)"_s },
          { u"converter 28591"_s, u"separator 9"_s },
          codeOptions },
        { "survey, Latin-1 CSV, automatic",
          "importSurvey:",
          "s.csv",
          latin1,
          { QString(), u"Automatic"_s },
          { u"separator 59"_s },
          {} },
    };
    VKTApplicationState &state = VKTApplicationState::sharedInstance();
    // Confirming a code list import stores its options in the shared state, so the two it can
    // change are kept here and put back at the end.
    const bool header = state.ignoreCodeListHeader();
    const bool codes = state.overwriteCodes();
    QTemporaryDir folder;
    const auto project = std::make_shared<ImportingProject>();
    {
        // The block limits the registration. While it lasts the import items are enabled, and
        // after it the same items must be disabled again.
        RecordingMakers makers;
        for (const QString &selector : VKTWindowedProjectController::importCommands()) {
            RecordingItem item(selector, true);
            EXPECT_TRUE(project->validateUserInterfaceItem(item)) << selector.toStdString();
        }
        for (const Case &row : cases) {
            SCOPED_TRACE(row.name);
            ScriptedPanel panel;
            panel.chosen = writeFile(folder, QString::fromLatin1(row.file), row.bytes);
            ScriptedAlerts alerts;
            alerts.choices = row.choices;
            makers.made.clear();
            project->performed.clear();
            EXPECT_TRUE(project->performAction(QString::fromLatin1(row.selector), nullptr));
            ASSERT_EQ(makers.made.size(), 1);
            EXPECT_EQ(makers.made.first()->url.toLocalFile(), panel.chosen);
            EXPECT_EQ(makers.made.first()->reading, row.reading);
            EXPECT_EQ(project->performed.size(), 1);
            EXPECT_EQ(panel.accessoryNames, row.options);
        }
        // With no file chosen the panel cancels, so the command must end before it asks a maker
        // for an action.
        ScriptedPanel cancelled;
        makers.made.clear();
        project->importSpreadsheet(u"importSurvey:"_s, u"Import a survey"_s, false, false, nullptr);
        EXPECT_TRUE(makers.made.isEmpty());
    }
    // Without the action: disabled, and a call runs nothing.
    ScriptedPanel panel;
    // A file is chosen this time, so the missing maker is the only thing that can keep the import
    // from running.
    panel.chosen = writeFile(folder, u"s.xlsx"_s, "PK");
    project->performed.clear();
    project->performAction(u"importSurvey:"_s, nullptr);
    EXPECT_TRUE(project->performed.isEmpty());
    RecordingItem item(u"importSurvey:"_s, true);
    EXPECT_FALSE(project->validateUserInterfaceItem(item));
    state.setIgnoreCodeListHeader(header);
    state.setOverwriteCodes(codes);
}

// The codebook import and the merge take one file: a folder is refused with the command's own
// suggestion, an unreadable choice presents its error, an archive of exactly "hprx" beeps, and
// any other choice runs the action for it.
TEST(ImportCommands, FileImportsRefuseFoldersAndTheMergeRefusesArchives)
{
    struct Case
    {
        const char *name;
        const char *selector;
        const char *file; // null: the folder itself; "missing": a path with nothing there
        int beeps;
        bool imported;
        QString suggestion;
    };
    const QString codebookFolder = u"Please choose a file for Codebook import, not a directory."_s;
    const QString mergeFolder = u"Please choose a file for import, not a directory."_s;
    // Each row ends in one of three ways: an import, a beep or a presented error. The two hprx
    // rows differ only in case, and the one in capitals is imported because the extension is
    // compared exactly.
    const Case cases[] = {
        { "codebook", "importCodebook:", "c.qdc", 0, true, {} },
        { "codebook folder", "importCodebook:", nullptr, 0, false, codebookFolder },
        { "merge", "mergeProject:", "p.vrqpac", 0, true, {} },
        { "merge folder", "mergeProject:", nullptr, 0, false, mergeFolder },
        { "merge archive", "mergeProject:", "p.hprx", 1, false, {} },
        { "merge archive in capitals", "mergeProject:", "p.HPRX", 0, true, {} },
        { "merge of nothing there", "mergeProject:", "missing", 0, false, {} },
    };
    QTemporaryDir folder;
    const auto project = std::make_shared<ImportingProject>();
    // A successful merge would go on to ask about its report, which is not the subject here. An
    // unchanged result ends the command after the import.
    project->answer = VKTActionResult::unchanged();
    RecordingMakers makers;
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        ScriptedPanel panel;
        const QString file = QString::fromLatin1(row.file ? row.file : "");
        // Picks the path by the row: the folder itself, a path where nothing was written, or a new
        // file with one byte. The last is enough because the recording action never reads it.
        panel.chosen = !row.file ? folder.path()
            : file == u"missing" ? QDir(folder.path()).filePath(u"gone.vrqpac"_s)
                                 : writeFile(folder, file, "x");
        Beeps beeps;
        makers.made.clear();
        project->presented.clear();
        project->performAction(QString::fromLatin1(row.selector), nullptr);
        EXPECT_EQ(beeps.count, row.beeps);
        EXPECT_EQ(makers.made.size(), row.imported ? 1 : 0);
        if (row.imported) {
            EXPECT_EQ(makers.made.first()->url.toLocalFile(), panel.chosen);
        }
        // An import and the refused archive must both leave no error behind; the beep alone tells
        // the user about the archive. The remaining rows must present exactly one error.
        if (row.imported || row.beeps) {
            EXPECT_TRUE(project->presented.isEmpty());
        } else {
            ASSERT_EQ(project->presented.size(), 1);
            const Platform::Error &error = project->presented.first();
            if (!row.suggestion.isEmpty()) {
                EXPECT_TRUE(error.hasDomainAndCode(u"NSURLErrorDomain"_s, -1101));
                EXPECT_EQ(error.localizedDescription(), u"Can't import directory."_s);
                EXPECT_EQ(error.localizedRecoverySuggestion(), row.suggestion);
            } else {
                // A file that is not there must also give an error, but not the one for folders,
                // or the user would be told the wrong reason.
                EXPECT_FALSE(error.hasDomainAndCode(u"NSURLErrorDomain"_s, -1101));
            }
        }
        const bool merge = qstrcmp(row.selector, "mergeProject:") == 0;
        EXPECT_EQ(panel.allowedTypes,
                  merge ? QStringList({ u"vrqpac"_s, u"vrqproj"_s, u"hprm"_s })
                        : QStringList({ u"qdc"_s }));
        EXPECT_EQ(panel.title, merge ? u"Import a Tavrel project"_s : u"Import a Codebook"_s);
    }
    ScriptedPanel cancelled;
    makers.made.clear();
    // Both commands run against a panel that cancels, and neither may reach its maker.
    project->mergeProject(nullptr);
    project->importCodebook(nullptr);
    EXPECT_TRUE(makers.made.isEmpty());
}

// Document groups come from a workbook read with ';', chosen on the project's window; without
// a window for the sheet the command only beeps.
TEST(ImportCommands, DocumentGroupsAreReadWithSemicolons)
{
    QTemporaryDir folder;
    const auto project = std::make_shared<ImportingProject>();
    RecordingMakers makers;
    ScriptedPanel panel;
    panel.chosen = writeFile(folder, u"groups.xlsx"_s, "PK");
    {
        // The panel would choose a file here, so the beep can only come from the missing window.
        // The sheet must not even be tried without one.
        Beeps beeps;
        project->importDocumentGroups(nullptr);
        EXPECT_EQ(beeps.count, 1);
        EXPECT_TRUE(makers.made.isEmpty());
    }
    VKTEntityBrowserWindowController manager;
    project->addWindowController(&manager);
    ASSERT_TRUE(project->windowForSheet());
    project->performAction(u"importDocumentGroups:"_s, nullptr);
    TavrelTest::processEventsUntil([&] { return !makers.made.isEmpty(); });
    ASSERT_EQ(makers.made.size(), 1);
    // The separator is 59 although the file is a workbook, unlike the survey import, which passes
    // 0 for one. No encoding is handed over either.
    EXPECT_EQ(makers.made.first()->reading, QStringList { u"separator 59"_s });
    EXPECT_EQ(panel.allowedTypes, QStringList { u"xlsx"_s });
    EXPECT_EQ(project->performed.size(), 1);
    project->setWindowControllers({});
}

namespace {

// The merge's panels: the open panel chooses \a source; the report's save panel is recorded,
// its accessory set to \a format, and answered with \a report (empty: cancelled).
class MergePanels : public Platform::FilePanelPresenter
{
public:
    MergePanels() { Platform::SavePanel::setPresenter(this); }
    ~MergePanels() override { Platform::SavePanel::setPresenter(nullptr); }
    // One presenter serves both panels of a merge and tells them apart by isOpenPanel. Only the
    // save panel is recorded in asked, so an empty list means that no report was offered for
    // saving.
    Platform::ModalResponse runModal(Platform::SavePanel &panel) override
    {
        if (panel.isOpenPanel()) {
            panel.setPaths({ source });
            return Platform::ModalResponseOK;
        }
        asked.append(u"%1 %2"_s.arg(panel.nameFieldLabel(), panel.nameFieldStringValue()));
        if (auto *view = qobject_cast<VKTWordExportAccessoryView *>(panel.accessoryView())) {
            // The format is changed before the types are read, so typesAfterChange shows the type
            // the panel moved to. The handler is called by hand, as a pick in the control would
            // cause.
            view->setFormat(format);
            view->onChange()(*view);
        }
        typesAfterChange = panel.allowedFileTypes();
        // Cancels after the recording, so the cancelled case can still check the label, the
        // proposed name and the type.
        if (report.isEmpty())
            return Platform::ModalResponseCancel;
        panel.setPaths({ report });
        return Platform::ModalResponseOK;
    }
    void beginSheet(Platform::SavePanel &panel, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        done(runModal(panel));
    }
    QString source;
    QString report;
    quint64 format = 0;
    QStringList asked;
    QStringList typesAfterChange;
};

} // namespace

// Only a successful merge says so; "Report" asks where and in which format (the type follows
// the format before the panel is confirmed) and writes the merge's report from a temporary page
// that is gone afterwards; a cancelled panel writes nothing.
TEST(ImportCommands, ASuccessfulMergeOffersItsReport)
{
    QTemporaryDir folder;
    const auto project = std::make_shared<ImportingProject>();
    VKTEntityBrowserWindowController manager;
    project->addWindowController(&manager);
    ASSERT_TRUE(project->windowForSheet());
    RecordingMakers makers;
    // What the report's writer was given. The page's text is kept as well as its path, because the
    // file itself is expected to be gone later.
    struct Written
    {
        quint64 format;
        QString url;
        QString page;
        QString pagePath;
    };
    QList<Written> written;
    VKTProjectImportActions::setReportMaker(
        [&written](quint64 format, const QUrl &url, const QUrl &report) {
            // The page has to be read inside this call, since it exists only while the report is
            // being written. A page that cannot be opened leaves an empty text, which the
            // comparison below would catch.
            QFile page(report.toLocalFile());
            const bool opened = page.open(QIODevice::ReadOnly);
            written.append({ format, url.fileName(),
                             opened ? QString::fromUtf8(page.readAll()) : QString(),
                             report.toLocalFile() });
            // Returns an ordinary recording action, so writing the report passes through the same
            // hook as the merge and raises performed from 1 to 2.
            return std::make_shared<RecordingImport>();
        });
    const QString source = writeFile(folder, u"other.vrqproj"_s, "x");
    const QString question
        = u"Merge Successful / Succesfully incorporated the changes. / OK,Report"_s;
    // Runs the event loop for 20 milliseconds with no condition. This gives an alert that should
    // not appear the time to appear, and lets a flow that was started come to its end.
    const auto settle = [] {
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
    };

    // Results that are not a plain success. Even the mixed one, where part of the merge took
    // effect, must not claim that it succeeded.
    for (const VKTActionResultPtr &result :
         { VKTActionResult::unchanged(),
           VKTActionResult::mixedWithError(Platform::Error::make(u"Test"_s, 1, u"Half"_s)),
           VKTActionResult::cancelled() }) {
        AnsweringAlerts alerts;
        MergePanels panels;
        panels.source = source;
        project->answer = result;
        project->mergeProject(nullptr);
        settle();
        EXPECT_TRUE(alerts.asked.isEmpty()) << int(result->type());
    }

    project->answer = VKTActionResult::success();
    struct Case
    {
        const char *name;
        // The button pressed in the success alert: 0 is OK, 1 is Report, following the titles in
        // the expected question.
        int answer;
        const char *reportFile; // null: the report panel is cancelled
        quint64 format;
        QString type;
        // The format the report is written in: a format the accessory does not offer (PDF, 2)
        // is ODT, as the file's extension says.
        quint64 written;
    };
    // In the row with stored format 2 the panel switches to odt and the writer gets 3, so the
    // file's type and its content agree. Formats 0, 1 and 3 are passed on unchanged.
    const Case cases[] = {
        { "OK", 0, nullptr, 0, {}, 0 },
        { "Report, cancelled", 1, nullptr, 1, u"docx"_s, 1 },
        { "Report as docx", 1, "report.docx", 1, u"docx"_s, 1 },
        { "Report as odt", 1, "report.odt", 3, u"odt"_s, 3 },
        { "Report of a stored PDF format", 1, "report.odt", 2, u"odt"_s, 3 },
        { "Report as doc", 1, "report.doc", 0, u"doc"_s, 0 },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        AnsweringAlerts alerts;
        alerts.answers = { row.answer };
        MergePanels panels;
        panels.source = source;
        panels.format = row.format;
        if (row.reportFile)
            panels.report = QDir(folder.path()).filePath(QString::fromLatin1(row.reportFile));
        written.clear();
        project->performed.clear();
        project->mergeProject(nullptr);
        TavrelTest::processEventsUntil([&] { return !alerts.asked.isEmpty(); });
        settle();
        EXPECT_EQ(alerts.asked, QStringList { question });
        if (row.answer == 0) {
            // OK must end the flow without a save panel, so performed holds the merge and nothing
            // else.
            EXPECT_TRUE(panels.asked.isEmpty());
            EXPECT_EQ(project->performed.size(), 1) << "the merge only";
            continue;
        }
        EXPECT_EQ(panels.asked, QStringList { u"Export as: Merge Report"_s });
        EXPECT_EQ(panels.typesAfterChange, QStringList { row.type });
        // Report was pressed but the panel cancelled: the location was asked for, yet the writer
        // was not called and performed still holds just the merge.
        if (!row.reportFile) {
            EXPECT_TRUE(written.isEmpty());
            EXPECT_EQ(project->performed.size(), 1);
            continue;
        }
        ASSERT_EQ(written.size(), 1);
        EXPECT_EQ(written.first().format, row.written);
        EXPECT_EQ(written.first().url, QString::fromLatin1(row.reportFile));
        EXPECT_EQ(written.first().page, u"<p>Merged</p>"_s);
        EXPECT_FALSE(QFile::exists(written.first().pagePath)) << "the page goes with the run";
        EXPECT_EQ(project->performed.size(), 2) << "the merge, then the report's writing";
    }
    // The manager was declared after the project and so is destroyed before it. It must be
    // detached while both still exist.
    project->setWindowControllers({});
}

// A transcript is chosen for the first active document (a beep and no panel without one) among
// the transcript types, and is there only with its import action.
TEST_F(ProjectCommands, ATranscriptIsImportedForTheFirstActiveDocument)
{
    // Each entry is one call of the maker, with the chosen files and the document they are meant
    // for.
    QList<std::pair<QList<QUrl>, VKTDocument *>> made;
    // Kept in a lambda so the registration can happen later in the test, after the command has
    // been seen disabled without it.
    const auto registerMaker = [&made] {
        VKTProjectImportActions::setTranscriptMaker(
            [&made](VKTProject *, const QList<QUrl> &urls, VKTDocument *document) {
                made.append({ urls, document });
                return std::make_shared<RecordingImport>();
            });
    };
    const auto validTranscript = [this] { return validate(u"importTranscript:"_s); };
    ScriptedPanel panel;
    panel.chosen = u"/in/talk.rtf"_s;
    {
        Beeps beeps;
        project->importTranscript(nullptr);
        EXPECT_EQ(beeps.count, 1);
        EXPECT_TRUE(panel.allowedTypes.isEmpty()) << "no panel";
    }
    VKTDocument *video = document(VKTRendererTypeVideo);
    // The video comes first and the text second. The order decides both whether the command is
    // enabled and which document receives the transcript.
    project->documents = { video, document(VKTRendererTypeText) };
    EXPECT_FALSE(validTranscript()) << "no transcript import in the build";
    registerMaker();
    EXPECT_TRUE(validTranscript());
    project->importTranscript(nullptr);
    EXPECT_EQ(panel.allowedTypes, QStringList({ u"rtf"_s, u"docx"_s, u"doc"_s, u"txt"_s }));
    EXPECT_EQ(panel.title, u"Import Transcript"_s);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.first().first, QList<QUrl> { QUrl::fromLocalFile(u"/in/talk.rtf"_s) });
    EXPECT_EQ(made.first().second, video);
    EXPECT_EQ(project->imported.size(), 1);

    // The editor's command names its own document and hears the action that landed.
    QList<VKTActionPtr> landed;
    // The document is passed in directly, so the active documents are not what selects it. The
    // callback must receive the same action that went through the import hook.
    project->importTranscriptForDocument(
        video, nullptr, [&](const VKTActionPtr &action) { landed.append(action); });
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made.last().second, video);
    ASSERT_EQ(landed.size(), 1);
    EXPECT_EQ(landed.first(), project->imported.last());
    // Takes the editor's entry out again, so the check after the cancelled panel can compare with
    // 1.
    made.removeLast();

    panel.chosen.clear();
    project->importTranscript(nullptr);
    EXPECT_EQ(made.size(), 1) << "a cancel imports nothing";
    // The same two documents in the other order: with the text in front the command must be
    // disabled, although a video is still among the active ones.
    std::swap(project->documents.first(), project->documents.last());
    EXPECT_FALSE(validTranscript()) << "the first active document is a text";
    // The maker refers to the local list and would outlive it if it were left registered.
    VKTProjectImportActions::setTranscriptMaker({});
}

// The code list and the statistics are enabled; the code list's action runs first and its
// workbook goes to the save flow under "<project> - Code List"; an action that does not complete
// asks nothing, and without a project both commands only beep.
TEST_F(ProjectCommands, TheCodeListIsBuiltThenOfferedUnderTheProjectsName)
{
    EXPECT_TRUE(validate(u"exportCodeList:"_s));
    EXPECT_TRUE(validate(u"exportStatisticalData:"_s));
    auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
    tag->setValue(u"name"_s, u"Code"_s);
    stores.project()->processPendingChanges();
    VKTEntityBrowserWindowController manager;
    project->addWindowController(&manager);
    ASSERT_TRUE(project->windowForSheet());
    QTemporaryDir folder;
    ScriptedPanel panel;
    panel.chosen = QDir(folder.path()).filePath(u"list.xlsx"_s);
    // Runs the export action for real on the test's store, so the save flow gets a workbook that
    // was actually built. A null result counts as a failure, just like one that has not completed.
    project->runWorkbook = [this](const VKTActionPtr &action) {
        VKTActionContext context;
        const VKTActionResultPtr result = LibraryTest::performAction(stores, action, context);
        return result && result->hasCompleted();
    };
    project->exportCodeListOfTags({ tag }, nullptr);
    TavrelTest::processEventsUntil([&] { return !project->exports.isEmpty(); });
    ASSERT_EQ(project->workbookActions.size(), 1);
    const auto *made
        = dynamic_cast<VKTTagListExportAction *>(project->workbookActions.first().get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->tags(), QList<VKTTag *> { tag });
    EXPECT_EQ(
        panel.proposedName,
        VKTAdditions::vkt_filesystemCompatibleString(project->displayName() + u" - Code List"_s));
    ASSERT_EQ(project->exports.size(), 1);
    EXPECT_TRUE(project->exports.first().endsWith(u"list.xlsx"_s));

    // Simulates an action that fails. The proposed name is emptied next, because any save panel
    // would fill it again, and that is how the test notices one.
    project->runWorkbook = [](const VKTActionPtr &) { return false; };
    project->exports.clear();
    panel.proposedName.clear();
    project->exportCodeListOfTags({ tag }, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.proposedName.isEmpty()) << "no save panel after a failed list";
    EXPECT_TRUE(project->exports.isEmpty());
    project->setWindowControllers({});

    Beeps beeps;
    const int before = beeps.count;
    // The selectors run on a controller whose base has no project, so both stop at a beep, even
    // though the same commands validated as enabled above.
    EXPECT_TRUE(project->performAction(u"exportCodeList:"_s, nullptr));
    EXPECT_TRUE(project->performAction(u"exportStatisticalData:"_s, nullptr));
    EXPECT_EQ(beeps.count, before + 2);
}

namespace {

// The SPSS sheet: records the settings it is shown, lets the test change them as the user
// would, then ends with the return code.
class ScriptedExportSheets : public VKTExportSheets
{
public:
    // Records the settings before edit changes them, so shown holds what the controller offered
    // and not what the user made of it. edit works on the shared object, which is how the changes
    // get back to the controller.
    void showSPSSExportSheet(VKTWindowedProjectController &,
                             const std::shared_ptr<VKTSPSSExportSettings> &settings,
                             Platform::Window *window, std::function<void(int)> done) override
    {
        shownOn = window;
        shown.append(*settings);
        if (edit)
            edit(*settings);
        done(returnCode);
    }
    Platform::Window *shownOn = nullptr;
    QList<VKTSPSSExportSettings> shown;
    std::function<void(VKTSPSSExportSettings &)> edit;
    // 1 confirms the sheet and 0 cancels it.
    int returnCode = 1;
};

} // namespace

// The SPSS command: disabled until its sheet and action are there; the sheet shows the current
// settings, confirmed ones are stored; target 0 asks for the file ("Export SPSS" on a first run,
// the last file's name later), another target exports at once and keeps the file; a cancelled
// sheet stores nothing and a cancelled panel exports nothing.
TEST_F(ProjectCommands, TheSPSSExportShowsItsSheetThenAsksForTheFile)
{
    VKTApplicationState &state = VKTApplicationState::sharedInstance();
    const QVariantMap before = state.spssSettings();
    // Starts from the registered defaults, so the test sees a first run whatever earlier tests
    // have stored.
    state.setSpssSettings(
        VKTApplicationState::registeredDefaults().value(u"VKTSPSSSettings"_s).toMap());
    EXPECT_FALSE(validate(u"exportSPSS:"_s));
    auto sheets = std::make_shared<ScriptedExportSheets>();
    VKTExportSheets::install(sheets);
    EXPECT_FALSE(validate(u"exportSPSS:"_s)) << "no action yet";
    // The maker returns no action, and that is enough: the validation needs a maker to be there,
    // and the export itself ends in the recording hook.
    VKTExportSheets::setSPSSActionMaker(
        [](const std::shared_ptr<const VKTSPSSExportSettings> &) { return VKTActionPtr(); });
    EXPECT_TRUE(validate(u"exportSPSS:"_s));

    VKTEntityBrowserWindowController manager;
    project->addWindowController(&manager);
    ASSERT_TRUE(project->windowForSheet());
    QTemporaryDir folder;
    ScriptedPanel panel;
    const QString file = QDir(folder.path()).filePath(u"Study SPSS.sps"_s);
    panel.chosen = file;
    // Changes one setting to a value that is easy to recognise. It should turn up in the export,
    // in the stored settings and in the next sheet.
    sheets->edit = [](VKTSPSSExportSettings &settings) { settings.setValueSeparator(u"#"_s); };
    EXPECT_TRUE(project->performAction(u"exportSPSS:"_s, nullptr));
    TavrelTest::processEventsUntil([&] { return !project->spssExports.isEmpty(); });
    ASSERT_EQ(sheets->shown.size(), 1);
    EXPECT_EQ(sheets->shown.first(), VKTSPSSExportSettings()) << "a first run's settings";
    EXPECT_EQ(sheets->shownOn, project->windowForSheet());
    EXPECT_EQ(panel.proposedName, u"Export SPSS"_s);
    EXPECT_EQ(panel.nameFieldLabel, u"Export as:"_s);
    EXPECT_EQ(panel.allowedTypes, QStringList { u"sps"_s });
    ASSERT_EQ(project->spssExports.size(), 1);
    EXPECT_EQ(project->spssExports.first().exportURL(), QUrl::fromLocalFile(file));
    EXPECT_EQ(project->spssExports.first().valueSeparator(), u"#"_s);
    EXPECT_EQ(state.spssSettings().size(), 9);
    // The chosen file is stored as a plain path and not as a URL. The next run takes its proposed
    // name from it.
    EXPECT_EQ(state.spssSettings().value(u"exportUrl"_s), QVariant(file));

    // Next time: the last file's name; another target exports at once, the file kept.
    project->spssExports.clear();
    // Emptied so that a panel would show itself by filling it in. With target 1 it must stay
    // empty, and the export must carry the file of the previous run.
    panel.proposedName.clear();
    sheets->edit = [](VKTSPSSExportSettings &settings) { settings.setExportTarget(1); };
    EXPECT_TRUE(project->performAction(u"exportSPSS:"_s, nullptr));
    TavrelTest::processEventsUntil([&] { return !project->spssExports.isEmpty(); });
    EXPECT_TRUE(panel.proposedName.isEmpty()) << "no panel for a text editor";
    ASSERT_EQ(project->spssExports.size(), 1);
    EXPECT_EQ(project->spssExports.first().exportTarget(), 1u);
    EXPECT_EQ(project->spssExports.first().exportURL(), QUrl::fromLocalFile(file));
    EXPECT_EQ(sheets->shown.last().valueSeparator(), u"#"_s) << "the stored settings are shown";

    sheets->edit = [](VKTSPSSExportSettings &settings) { settings.setExportTarget(0); };
    panel.chosen.clear();
    project->spssExports.clear();
    EXPECT_TRUE(project->performAction(u"exportSPSS:"_s, nullptr));
    // Waits for the panel and not for an export, because the panel is cancelled. "Study SPSS" is
    // the last file's name, Study SPSS.sps, without its extension.
    TavrelTest::processEventsUntil([&] { return !panel.proposedName.isEmpty(); });
    EXPECT_EQ(panel.proposedName, u"Study SPSS"_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(project->spssExports.isEmpty()) << "a cancelled panel exports nothing";
    EXPECT_EQ(state.spssSettings().value(u"exportTarget"_s).toULongLong(), 0u)
        << "the sheet's settings are stored before the panel";

    // A cancelled sheet: nothing stored, nothing exported.
    const QVariantMap stored = state.spssSettings();
    sheets->returnCode = 0;
    // The edit still changes the settings object although the sheet is then cancelled. Comparing
    // the state with the copy taken above shows that those changes were not stored.
    sheets->edit = [](VKTSPSSExportSettings &settings) { settings.setValueSeparator(u"!"_s); };
    EXPECT_TRUE(project->performAction(u"exportSPSS:"_s, nullptr));
    QCoreApplication::processEvents();
    EXPECT_EQ(state.spssSettings(), stored);
    EXPECT_TRUE(project->spssExports.isEmpty());

    project->setWindowControllers({});
    // Sheets and maker are process-wide. Left in place they would enable the export in other
    // tests, which expect it to be disabled.
    VKTExportSheets::install(nullptr);
    VKTExportSheets::setSPSSActionMaker({});
    state.setSpssSettings(before);
}

namespace {

// The duplication sheet: records the settings it is shown, hands back the test's choice.
class ScriptedDuplicationSheets : public VKTExportSheets
{
public:
    void showSPSSExportSheet(VKTWindowedProjectController &,
                             const std::shared_ptr<VKTSPSSExportSettings> &, Platform::Window *,
                             std::function<void(int)> done) override
    {
        // Answers as cancelled, since this class is only about the duplication sheet.
        done(0);
    }
    VKTWindowController *
    showDuplicateDocumentsSettingsSheet(VKTWindowedProjectController &,
                                        const VKTDuplicateDocumentsSettings &settings,
                                        Platform::Window *, DuplicationDone done) override
    {
        shown.append(settings.toDictionary());
        // The settings arrive as a const reference, so the edit works on a copy that is handed
        // back through done, even when the sheet is cancelled.
        VKTDuplicateDocumentsSettings chosen = settings;
        if (edit)
            edit(chosen);
        // The answer is given before the sheet is returned, so the controller hears the result
        // before it has the sheet's pointer. The sheet stays owned by this object.
        done(returnCode, chosen);
        return &sheet;
    }
    VKTWindowController sheet;
    QList<QVariantMap> shown;
    std::function<void(VKTDuplicateDocumentsSettings &)> edit;
    int returnCode = 1;
};

} // namespace

// The parametrised duplication: the sheet shows the stored settings; confirmed ones are stored
// and the documents, each once, duplicated with them and kept as the project's sheet; Cancel
// changes nothing; without the sheet, a beep.
TEST_F(ProjectCommands, TheParametrizedDuplicationAsksWhatTheCopiesTakeOver)
{
    VKTApplicationState &state = VKTApplicationState::sharedInstance();
    const QVariantMap before = state.documentDuplicationSettings();
    // Default settings are stored first, so the sheet's first showing can be compared with a
    // freshly made settings object.
    state.setDocumentDuplicationSettings(VKTDuplicateDocumentsSettings().toDictionary());
    auto *first = VKTDocument::insertInManagedObjectContext(stores.project());
    auto *second = VKTDocument::insertInManagedObjectContext(stores.project());
    VKTEntityBrowserWindowController manager;
    project->addWindowController(&manager);
    ASSERT_TRUE(project->windowForSheet());

    Beeps beeps;
    int beeped = beeps.count;
    // Depends on no sheets being installed, which is why tests that install some remove them again
    // at their end.
    project->parametrizedDocumentDuplication({ first }, nullptr);
    EXPECT_EQ(beeps.count, beeped + 1) << "no sheet installed";
    EXPECT_TRUE(project->performed.isEmpty());

    auto sheets = std::make_shared<ScriptedDuplicationSheets>();
    VKTExportSheets::install(sheets);
    sheets->edit = [](VKTDuplicateDocumentsSettings &settings) {
        settings.includeQuotationsCodings = false;
        settings.includeInNetworks = false;
    };
    // The first document is listed twice on purpose. One sheet and one action must come of the
    // whole list.
    project->parametrizedDocumentDuplication({ first, second, first }, nullptr);
    ASSERT_EQ(sheets->shown.size(), 1);
    EXPECT_EQ(sheets->shown.first(), VKTDuplicateDocumentsSettings().toDictionary());
    ASSERT_EQ(project->performed.size(), 1);
    const auto *action
        = dynamic_cast<const VKTDuplicateDocumentsAction *>(project->performed.first().get());
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->settings().includeQuotationsCodings);
    EXPECT_FALSE(action->settings().includeInNetworks);
    // Was not touched in the sheet, so it must keep its default. This shows that the settings are
    // passed on as a whole, with two of them changed.
    EXPECT_TRUE(action->settings().includeQuotations);
    const QVariantMap stored = state.documentDuplicationSettings();
    EXPECT_FALSE(VKTDuplicateDocumentsSettings::fromDictionary(stored).includeQuotationsCodings);
    EXPECT_FALSE(VKTDuplicateDocumentsSettings::fromDictionary(stored).includeInNetworks);
    EXPECT_TRUE(VKTDuplicateDocumentsSettings::fromDictionary(stored).includeComment);
    // Compares addresses: the project must hold the very sheet that was shown, filed under its own
    // kind of custom sheet.
    EXPECT_EQ(
        project->customSheet(VKTWindowedProjectController::CustomSheet::DuplicateDocumentsSettings),
        &sheets->sheet);

    // Next time the stored settings show; Cancel stores and duplicates nothing.
    sheets->returnCode = 0;
    sheets->edit = [](VKTDuplicateDocumentsSettings &settings) { settings.includeComment = false; };
    project->parametrizedDocumentDuplication({ second }, nullptr);
    ASSERT_EQ(sheets->shown.size(), 2);
    EXPECT_EQ(sheets->shown.last(), stored);
    EXPECT_EQ(project->performed.size(), 1);
    EXPECT_EQ(state.documentDuplicationSettings(), stored);

    beeped = beeps.count;
    // With no documents the command beeps before it shows anything, so the number of sheets shown
    // stays at 2.
    project->parametrizedDocumentDuplication({}, nullptr);
    EXPECT_EQ(beeps.count, beeped + 1) << "no documents";
    EXPECT_EQ(sheets->shown.size(), 2);

    // The project lets go of the window first, since the manager is a local that ends before the
    // fixture does. Then the sheets are removed and the user's duplication settings put back.
    project->setWindowControllers({});
    VKTExportSheets::install(nullptr);
    state.setDocumentDuplicationSettings(before);
}
