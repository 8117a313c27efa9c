#include "ShellUI/VKTImportProjectPrompts.h"

#include "Common/NSString+VKTLocalization.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/FilePanel.h"
#include "ProjectImport/VKTImportProjectPrompts.h"
#include "ShellUI/VKTEnterPasswordWindowController.h"

using namespace Qt::StringLiterals;

namespace {

QString importPromptText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

VKTImportProjectPrompts::LinkedDocumentsAnswer importPromptLinkedDocuments()
{
    const QString importManaged = importPromptText("Import Managed");
    Platform::Alert alert;
    alert.setMessageText(importPromptText("This project contains linked documents."));
    alert.setInformativeText(
        importPromptText("Please choose a folder for linked documents, or click the \"%@\" "
                         "button to import the document files into your Tavrel library.")
            .replace(u"%@"_s, importManaged));
    alert.addButton(importPromptText("Choose Folder"));
    alert.addButton(importManaged);
    alert.addButton(importPromptText("Cancel"));
    switch (alert.runModal()) {
    case Platform::ModalResponseFirstButton:
        return VKTImportProjectPrompts::LinkedDocumentsAnswer::ChooseFolder;
    case Platform::ModalResponseFirstButton + 1:
        return VKTImportProjectPrompts::LinkedDocumentsAnswer::ImportManaged;
    default:
        return VKTImportProjectPrompts::LinkedDocumentsAnswer::Cancel;
    }
}

std::optional<QUrl> importPromptFolder(const QString &message, const QString &startFolder)
{
    Platform::OpenPanel panel;
    panel.setTitle(message);
    panel.setMessage(message);
    if (!startFolder.isEmpty())
        panel.setDirectory(startFolder);
    panel.setCanChooseFiles(false);
    panel.setCanChooseDirectories(true);
    panel.setCanCreateDirectories(true);
    panel.setAllowsMultipleSelection(false);
    if (panel.runModal() != Platform::ModalResponseOK || panel.path().isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(panel.path());
}

} // namespace

void VKTInstallImportProjectPrompts()
{
    VKTImportProjectPrompts::Hooks hooks;
    hooks.askPassword = [](const QByteArray &hash, const QUuid &projectUUID) {
        return VKTEnterPasswordWindowController::askForProjectPassword(hash, projectUUID);
    };
    hooks.askLinkedDocuments = &importPromptLinkedDocuments;
    hooks.chooseLinkedDocumentsFolder = &importPromptFolder;
    VKTImportProjectPrompts::setHooks(hooks);
}
