// The exchange import's linked-documents questions as the application installs them: the alert
// with its texts and two buttons, and the folder panel, answered as scripted.

#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/FilePanel.h"
#include "ProjectImport/VKTImportProjectPrompts.h"
#include "ShellUI/VKTImportProjectPrompts.h"

#include <QTemporaryDir>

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
    EXPECT_FALSE(hooks.chooseLinkedDocumentsFolder());
    EXPECT_EQ(panels.title, u"Choose folder for linked documents"_s);
    EXPECT_FALSE(panels.choosesFiles);
    EXPECT_TRUE(panels.choosesFolders);
    QTemporaryDir folder;
    panels.chosen = folder.path();
    const std::optional<QUrl> chosen = hooks.chooseLinkedDocumentsFolder();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->toLocalFile(), folder.path());

    VKTImportProjectPrompts::setHooks(before);
}

} // namespace
