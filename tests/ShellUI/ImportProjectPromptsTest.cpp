// The folder panel of the exchange import's linked documents: the import's message, the folder
// it starts in, folders only; a cancel answers nothing, a choice the chosen folder.

#include "Platform/AppKit/FilePanel.h"
#include "ProjectImport/VKTImportProjectPrompts.h"
#include "ShellUI/VKTImportProjectPrompts.h"

#include <gtest/gtest.h>

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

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
