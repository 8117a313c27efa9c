/*
 * Gives the project import its dialogs. VKTInstallImportProjectPrompts() packs the password,
 * linked-documents and folder questions into one Hooks value and hands it over, so it has to run
 * before an import that may ask. The alert and panel helpers block until the user answers and turn
 * the outcome into a plain value. VKTShowImportWarnings() is outside the hooks and is called
 * directly.
 */
#include "ShellUI/VKTImportProjectPrompts.h"

#include "Common/NSString+VKTLocalization.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/FilePanel.h"
#include "ProjectImport/VKTImportProjectPrompts.h"
#include "ShellUI/VKTEnterPasswordWindowController.h"

#include <QFontDatabase>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace {

QString importPromptText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

VKTImportProjectPrompts::LinkedDocumentsAnswer importPromptLinkedDocuments()
{
    // Fetched once for both the button and the sentence that names it, so the two agree in any
    // language. The name goes in after translation, which lets a translation put %@ where its
    // grammar wants it.
    const QString importManaged = importPromptText("Import Managed");
    Platform::Alert alert;
    alert.setMessageText(importPromptText("This project contains linked documents."));
    alert.setInformativeText(
        importPromptText("Please choose a folder for linked documents, or click the \"%@\" "
                         "button to import the document files into your Tavrel library.")
            .replace(u"%@"_s, importManaged));
    // "Choose Folder" is the default; any other way out of the alert imports managed.
    alert.addButton(importPromptText("Choose Folder"));
    alert.addButton(importManaged);
    return alert.runModal() == Platform::ModalResponseFirstButton
        ? VKTImportProjectPrompts::LinkedDocumentsAnswer::ChooseFolder
        : VKTImportProjectPrompts::LinkedDocumentsAnswer::ImportManaged;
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
    // Cancelling and an empty path both give nullopt, so a URL that is returned holds a folder
    // path.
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

void VKTShowImportWarnings(const QString &message, const QString &lines)
{
    Platform::Alert alert;
    alert.setAlertStyle(Platform::AlertStyle::Informational);
    alert.setMessageText(message);
    // Up to a thousand lines and a count: they scroll in a view of their own instead of
    // stretching the alert past the screen.
    QPlainTextEdit view;
    view.setObjectName(u"importWarnings"_s);
    view.setReadOnly(true);
    view.setFont(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont));
    view.setPlainText(lines);
    view.setFixedSize(520, 220);
    // The view is on the stack and declared after the alert, so it is destroyed first; should the
    // alert have become its parent, it leaves the alert's children before the alert would delete
    // them.
    alert.setAccessoryView(&view);
    alert.runModal();
}
