// The exchange import's questions as the application installs them: the password window asked
// from the reader's thread, the linked-documents alert with its texts and two buttons, and the
// folder panel (the import's message, the folder it starts in, folders only), answered as
// scripted; the warnings alert.

#include "DialogTestSupport.h"

#include "Actions/VKTActionContext.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/Window.h"
#include "ProjectImport/VKTImportProjectPrompts.h"
#include "ShellUI/VKTImportProjectPrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using Answer = VKTImportProjectPrompts::LinkedDocumentsAnswer;

// Installs itself as the presenter for as long as it lives, so code that raises an alert gets a
// scripted answer and nothing appears on screen. The destructor leaves no presenter set rather
// than bringing back an earlier one, so two presenters must not overlap.
class PromptAlerts : public Platform::AlertPresenter
{
public:
    PromptAlerts() { Platform::Alert::setPresenter(this); }
    ~PromptAlerts() override { Platform::Alert::setPresenter(nullptr); }
    Platform::ModalResponse runModal(Platform::Alert &alert) override
    {
        // Only the latest alert is kept: a second question overwrites the texts of the first, so a
        // test has to compare them before it asks again.
        message = alert.messageText();
        informative = alert.informativeText();
        buttons = alert.buttonTitles();
        return response;
    }
    void beginSheet(Platform::Alert &, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        // Answers within the call itself and records nothing, so the texts above come from modal
        // alerts only.
        done(response);
    }
    QString message, informative;
    QStringList buttons;
    Platform::ModalResponse response = Platform::ModalResponseFirstButton;
};

class PromptPanels : public Platform::FilePanelPresenter
{
public:
    PromptPanels() { Platform::SavePanel::setPresenter(this); }
    ~PromptPanels() override { Platform::SavePanel::setPresenter(nullptr); }
    Platform::ModalResponse runModal(Platform::SavePanel &panel) override
    {
        // The cast is unchecked and holds only while the code under test shows an open panel; the
        // file and folder choices below exist on that type.
        auto &open = static_cast<Platform::OpenPanel &>(panel);
        title = panel.title();
        choosesFiles = open.canChooseFiles();
        choosesFolders = open.canChooseDirectories();
        // An empty path plays the user who cancels. The title and the choices are recorded before
        // this point, so a cancelled panel can still be examined.
        if (chosen.isEmpty())
            return Platform::ModalResponseCancel;
        panel.setPaths({ chosen });
        return Platform::ModalResponseOK;
    }
    void beginSheet(Platform::SavePanel &, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        done(Platform::ModalResponseCancel);
    }
    QString title, chosen;
    // Both start as the opposite of what the test expects, so a panel that never ran fails the
    // checks instead of passing by default.
    bool choosesFiles = true, choosesFolders = false;
};

TEST(ImportProjectPrompts, TheLinkedDocumentsQuestionsAnswerAsTheUserDoes)
{
    // The hooks are shared by the whole program, so each test here keeps the earlier set and puts
    // it back as its last step.
    const VKTImportProjectPrompts::Hooks before = VKTImportProjectPrompts::hooks();
    VKTInstallImportProjectPrompts();
    const VKTImportProjectPrompts::Hooks hooks = VKTImportProjectPrompts::hooks();
    ASSERT_TRUE(hooks.askLinkedDocuments && hooks.chooseLinkedDocumentsFolder && hooks.askPassword);

    // Must exist before the first question. Its preset response is the first button, which the
    // hook has to turn into ChooseFolder.
    PromptAlerts alerts;
    EXPECT_EQ(hooks.askLinkedDocuments(), Answer::ChooseFolder);
    EXPECT_EQ(alerts.message, u"This project contains linked documents."_s);
    EXPECT_EQ(alerts.informative,
              u"Please choose a folder for linked documents, or click the \"Import Managed\" "
              u"button to import the document files into your Tavrel library."_s);
    EXPECT_EQ(alerts.buttons, (QStringList { u"Choose Folder"_s, u"Import Managed"_s }));
    // Button indexes start at 0: with { Choose Folder, Import Managed }, index 1 is Import
    // Managed.
    alerts.response = Platform::Alert::responseForButton(1);
    EXPECT_EQ(hooks.askLinkedDocuments(), Answer::ImportManaged);

    PromptPanels panels;
    const QString folderMessage = u"Choose folder for linked documents"_s;
    // No path is scripted yet, so the panel reports Cancel and the hook must return an empty
    // optional, not an empty URL.
    EXPECT_FALSE(hooks.chooseLinkedDocumentsFolder(folderMessage, {}));
    EXPECT_EQ(panels.title, u"Choose folder for linked documents"_s);
    EXPECT_FALSE(panels.choosesFiles);
    EXPECT_TRUE(panels.choosesFolders);
    QTemporaryDir folder;
    panels.chosen = folder.path();
    const std::optional<QUrl> chosen = hooks.chooseLinkedDocumentsFolder(folderMessage, {});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->toLocalFile(), folder.path());

    VKTImportProjectPrompts::setHooks(before);
}

// The password question as the reader asks it: from its own thread, through the action
// context's user interaction, for the verifier a file carries (the older form or the current
// one). The installed hook shows the password window on the main thread; a wrong entry keeps it
// up with its error, the right one answers yes, Cancel no, and the window is gone either way.
TEST(ImportProjectPrompts, ThePasswordWindowAnswersTheReaderThread)
{
    const VKTImportProjectPrompts::Hooks before = VKTImportProjectPrompts::hooks();
    VKTInstallImportProjectPrompts();
    // The reader's thread calls this copy of the hook, so the main thread need not look it up
    // again while the question is pending.
    const auto ask = VKTImportProjectPrompts::hooks().askPassword;
    ASSERT_TRUE(ask);
    ShellUIDialogTest::BeepCounter beeps;
    // The verifiers below are made for this UUID and the hook is asked with the same one; with
    // another UUID the right entry would not match.
    const QUuid project = QUuid::createUuid();
    const QString secret = u"s3cret-Phrase"_s;
    const QByteArray older
        = VKTProjectProxy::legacyProjectPasswordHashForProjectUUID(project, secret);
    const QByteArray current
        = VKTProjectProxy::projectPasswordHashForProjectUUID(project, secret, 1000);
    // Each row starts with a wrong entry, the cancelled one too, so the error text and the beep
    // are checked in every case.
    const struct
    {
        const char *what;
        QByteArray hash;
        bool cancel;
        bool expected;
    } cases[] = {
        { "the older verifier, the right entry", older, false, true },
        { "the current verifier, the right entry", current, false, true },
        { "the older verifier, cancelled", older, true, false },
    };
    for (const auto &c : cases) {
        // The user: once the window is up, a wrong entry and Return; then, with the window
        // still up, the right entry and Return, or Cancel.
        QString errorShown;
        bool upAfterWrongEntry = false;
        int step = 0;
        QElapsedTimer waited;
        waited.start();
        QTimer user;
        // The ticks arrive through whichever event loop the main thread is running, so the script
        // gets its turns even while the password window is modal.
        user.setInterval(5);
        QObject::connect(&user, &QTimer::timeout, [&] {
            // Looked up afresh on each tick, since there is no modal window until the reader's
            // request has reached the main thread.
            Platform::Window *modal = Platform::Application::shared().modalWindow();
            auto *field = modal ? modal->findChild<QLineEdit *>(u"passwordTextField"_s) : nullptr;
            if (!field) {
                // Bounded: the window is up within five seconds or the case fails below.
                if (waited.elapsed() > 5000)
                    user.stop();
                return;
            }
            const auto pressReturn = [field] {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
                // sendEvent delivers the key before it returns, so the effect of Return can be
                // read on the next line.
                QCoreApplication::sendEvent(field, &press);
            };
            // The first tick that finds the field makes the wrong entry (step 0 becomes 1); the
            // next one gives the final answer.
            if (step++ == 0) {
                field->setText(u"not the password"_s);
                pressReturn();
                // A label that exists but is hidden counts as no error, which leaves the text
                // empty and fails the comparison below.
                if (auto *error = modal->findChild<QLabel *>(u"errorTextField"_s))
                    errorShown = error->isVisible() ? error->text() : QString();
                // Compares the window itself, so closing it and showing a new one after the wrong
                // entry would not pass.
                upAfterWrongEntry = Platform::Application::shared().modalWindow() == modal;
                return;
            }
            // Stopped before the final answer, so no later tick can act on a window that is
            // closing.
            user.stop();
            if (!c.cancel) {
                field->setText(secret);
                pressReturn();
                return;
            }
            for (QPushButton *button : modal->findChildren<QPushButton *>())
                if (button->text() == u"Cancel"_s)
                    button->click();
        });
        user.start();

        // Shared by two threads, hence atomic: -1 means no answer yet, 0 is no and 1 is yes.
        std::atomic<int> answer = -1;
        // The thread uses locals of this loop pass by reference, so it has to be joined before the
        // pass ends.
        std::thread reader([&] {
            VKTActionContext context;
            context.performUserInteraction([&] { answer = ask(c.hash, project) ? 1 : 0; });
        });
        QElapsedTimer running;
        running.start();
        // The main thread must keep delivering events here: the window runs on it, so simply
        // joining the reader would leave both threads waiting for each other.
        while (answer < 0 && running.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        user.stop();
        // A window that never came up would leave the reader waiting: end it so the case fails
        // instead of hanging.
        if (answer < 0)
            if (Platform::Window *modal = Platform::Application::shared().modalWindow())
                modal->close();
        while (answer < 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Destroying a std::thread that is still joinable ends the program, so the join comes
        // before any expectation.
        reader.join();

        EXPECT_EQ(answer, c.expected ? 1 : 0) << c.what;
        EXPECT_EQ(errorShown, u"Password is incorrect"_s) << c.what;
        EXPECT_TRUE(upAfterWrongEntry) << c.what;
        EXPECT_EQ(Platform::Application::shared().modalWindow(), nullptr) << c.what;
    }
    // One beep for each wrong entry, three in all; the right entries and Cancel must add none.
    EXPECT_EQ(beeps.count, int(std::size(cases)));
    VKTImportProjectPrompts::setHooks(before);
}

// A thousand warned lines and the count of those left out: the alert fits on the screen, the
// lines scroll in their own view, and its button ends it.
TEST(ImportProjectPrompts, TheWarningsAlertStaysOnTheScreenWithAThousandLines)
{
    // A thousand lines numbered 0 to 999 plus the closing count make 1001 lines; 1000 shown and
    // 201 left out give the 1201 warnings of the message.
    QStringList lines;
    for (int i = 0; i < 1000; ++i)
        lines << u"A MemoMemoLink element names an unknown source \"me_1\" or target \"me_%1\"; "
                 u"it is skipped."_s.arg(i);
    lines << u"… and 201 more."_s;
    const QString details = lines.join(u'\n');

    QString message, shown;
    // Keeps -1 if the alert never appears, which the check for a height above 0 then reports.
    int height = -1;
    int screenHeight = 0;
    int polls = 0;
    QTimer user;
    // At 5 ms a tick, the 400 polls allowed below come to the two seconds.
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            // Bounded: the alert is up within two seconds or the test fails below.
            if (++polls > 400)
                user.stop();
            return;
        }
        user.stop();
        message = box->text();
        // Without a view of this name the text stays empty and the comparison with the details
        // fails.
        if (auto *view = box->findChild<QPlainTextEdit *>(u"importWarnings"_s))
            shown = view->toPlainText();
        // Measured with the window frame, against the part of the screen left free by panels and
        // docks, and before the click that closes the box.
        height = box->frameGeometry().height();
        screenHeight = box->screen()->availableGeometry().height();
        box->buttons().constFirst()->click();
    });
    user.start();
    // The timer has to be running already, because the script gets its turns from the event loop
    // that the alert itself runs.
    VKTShowImportWarnings(u"The project was imported with 1201 warnings."_s, details);
    user.stop();

    EXPECT_EQ(message, u"The project was imported with 1201 warnings."_s);
    EXPECT_EQ(shown, details);
    ASSERT_GT(height, 0);
    EXPECT_LE(height, screenHeight);
}

// Records the message and the starting folder as well as the choices. Unlike the presenter above,
// it gives a sheet the same scripted answer as a modal panel.
class ImportPromptsFolderPanel : public Platform::FilePanelPresenter
{
public:
    ImportPromptsFolderPanel() { Platform::SavePanel::setPresenter(this); }
    ~ImportPromptsFolderPanel() override { Platform::SavePanel::setPresenter(nullptr); }
    Platform::ModalResponse runModal(Platform::SavePanel &panel) override
    {
        auto &open = static_cast<Platform::OpenPanel &>(panel);
        // Everything is read before the scripted path is set, so the fields hold what the hook
        // asked for and not the answer.
        message = open.message();
        directory = open.directory();
        foldersOnly = !open.canChooseFiles() && open.canChooseDirectories();
        canCreate = open.canCreateDirectories();
        if (answer.isEmpty())
            return Platform::ModalResponseCancel;
        open.setPaths({ answer });
        return Platform::ModalResponseOK;
    }
    void beginSheet(Platform::SavePanel &panel, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        done(runModal(panel));
    }
    QString answer;
    QString message;
    QString directory;
    bool foldersOnly = false;
    bool canCreate = false;
};

TEST(ImportProjectPrompts, TheLinkedDocumentsFolderPanelShowsTheMessageAndStartsInTheFolder)
{
    const VKTImportProjectPrompts::Hooks before = VKTImportProjectPrompts::hooks();
    VKTInstallImportProjectPrompts();
    const auto choose = VKTImportProjectPrompts::hooks().chooseLinkedDocumentsFolder;
    ASSERT_TRUE(choose);
    ImportPromptsFolderPanel panel;
    const QString message = u"Choose folder for linked documents"_s;

    // The folder need not exist, since the presenter only records it. With no answer scripted the
    // panel is cancelled, and the hook must return nullopt.
    EXPECT_EQ(choose(message, u"/Users/example/ExternalMedia"_s), std::nullopt);
    EXPECT_EQ(panel.message, message);
    EXPECT_EQ(panel.directory, u"/Users/example/ExternalMedia"_s);
    EXPECT_TRUE(panel.foldersOnly);
    EXPECT_TRUE(panel.canCreate);

    panel.answer = u"/tmp/linked"_s;
    EXPECT_EQ(choose(message, {}), std::optional<QUrl>(QUrl::fromLocalFile(u"/tmp/linked"_s)));
    // With no starting folder given, the panel's directory is empty: the folder of the previous
    // call is not carried over.
    EXPECT_TRUE(panel.directory.isEmpty());
    VKTImportProjectPrompts::setHooks(before);
}

} // namespace
