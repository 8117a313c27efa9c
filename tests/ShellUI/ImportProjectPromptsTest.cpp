// The exchange import's linked-documents questions as the application installs them: the alert
// with its texts and two buttons, and the folder panel (the import's message, the folder it starts
// in, folders only), answered as scripted; the warnings alert.

#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/FilePanel.h"
#include "ProjectImport/VKTImportProjectPrompts.h"
#include "ShellUI/VKTImportProjectPrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using Answer = VKTImportProjectPrompts::LinkedDocumentsAnswer;

class PromptAlerts : public Platform::AlertPresenter
{
public:
    PromptAlerts() { Platform::Alert::setPresenter(this); }
    ~PromptAlerts() override { Platform::Alert::setPresenter(nullptr); }
    Platform::ModalResponse runModal(Platform::Alert &alert) override
    {
        message = alert.messageText();
        informative = alert.informativeText();
        buttons = alert.buttonTitles();
        return response;
    }
    void beginSheet(Platform::Alert &, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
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
        auto &open = static_cast<Platform::OpenPanel &>(panel);
        title = panel.title();
        choosesFiles = open.canChooseFiles();
        choosesFolders = open.canChooseDirectories();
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
    bool choosesFiles = true, choosesFolders = false;
};

TEST(ImportProjectPrompts, TheLinkedDocumentsQuestionsAnswerAsTheUserDoes)
{
    const VKTImportProjectPrompts::Hooks before = VKTImportProjectPrompts::hooks();
    VKTInstallImportProjectPrompts();
    const VKTImportProjectPrompts::Hooks hooks = VKTImportProjectPrompts::hooks();
    ASSERT_TRUE(hooks.askLinkedDocuments && hooks.chooseLinkedDocumentsFolder && hooks.askPassword);

    PromptAlerts alerts;
    EXPECT_EQ(hooks.askLinkedDocuments(), Answer::ChooseFolder);
    EXPECT_EQ(alerts.message, u"This project contains linked documents."_s);
    EXPECT_EQ(alerts.informative,
              u"Please choose a folder for linked documents, or click the \"Import Managed\" "
              u"button to import the document files into your Tavrel library."_s);
    EXPECT_EQ(alerts.buttons, (QStringList { u"Choose Folder"_s, u"Import Managed"_s }));
    alerts.response = Platform::Alert::responseForButton(1);
    EXPECT_EQ(hooks.askLinkedDocuments(), Answer::ImportManaged);

    PromptPanels panels;
    const QString folderMessage = u"Choose folder for linked documents"_s;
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

// A thousand warned lines and the count of those left out: the alert fits on the screen, the
// lines scroll in their own view, and its button ends it.
TEST(ImportProjectPrompts, TheWarningsAlertStaysOnTheScreenWithAThousandLines)
{
    QStringList lines;
    for (int i = 0; i < 1000; ++i)
        lines << u"A MemoMemoLink element names an unknown source \"me_1\" or target \"me_%1\"; "
                 u"it is skipped."_s.arg(i);
    lines << u"… and 201 more."_s;
    const QString details = lines.join(u'\n');

    QString message, shown;
    int height = -1;
    int screenHeight = 0;
    int polls = 0;
    QTimer user;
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
        if (auto *view = box->findChild<QPlainTextEdit *>(u"importWarnings"_s))
            shown = view->toPlainText();
        height = box->frameGeometry().height();
        screenHeight = box->screen()->availableGeometry().height();
        box->buttons().constFirst()->click();
    });
    user.start();
    VKTShowImportWarnings(u"The project was imported with 1201 warnings."_s, details);
    user.stop();

    EXPECT_EQ(message, u"The project was imported with 1201 warnings."_s);
    EXPECT_EQ(shown, details);
    ASSERT_GT(height, 0);
    EXPECT_LE(height, screenHeight);
}

class ImportPromptsFolderPanel : public Platform::FilePanelPresenter
{
public:
    ImportPromptsFolderPanel() { Platform::SavePanel::setPresenter(this); }
    ~ImportPromptsFolderPanel() override { Platform::SavePanel::setPresenter(nullptr); }
    Platform::ModalResponse runModal(Platform::SavePanel &panel) override
    {
        auto &open = static_cast<Platform::OpenPanel &>(panel);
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

    EXPECT_EQ(choose(message, u"/Users/example/ExternalMedia"_s), std::nullopt);
    EXPECT_EQ(panel.message, message);
    EXPECT_EQ(panel.directory, u"/Users/example/ExternalMedia"_s);
    EXPECT_TRUE(panel.foldersOnly);
    EXPECT_TRUE(panel.canCreate);

    panel.answer = u"/tmp/linked"_s;
    EXPECT_EQ(choose(message, {}), std::optional<QUrl>(QUrl::fromLocalFile(u"/tmp/linked"_s)));
    EXPECT_TRUE(panel.directory.isEmpty());
    VKTImportProjectPrompts::setHooks(before);
}

} // namespace
