#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

/*!
    \brief The questions an exchange import asks the user, as hooks: the core declares them, the
    application's widget side installs them at start-up (ShellUI). The readers call them through
    VKTActionContext::performUserInteraction, so they run on the main thread while the import
    waits. Without an installed hook the import asks nothing: a protected project is refused,
    linked documents are copied into the library.
*/
namespace VKTImportProjectPrompts {

// What the linked-documents question answered.
enum class LinkedDocumentsAnswer { Cancel, ChooseFolder, ImportManaged };

struct Hooks
{
    // The password window for the project of \a projectUUID, checked against \a passwordHash
    // (never empty); true when a matching password was entered.
    std::function<bool(const QByteArray &passwordHash, const QUuid &projectUUID)> askPassword;
    // "This project contains linked documents." with "Choose Folder" and "Import Managed"
    // (Cancel, which the window does not offer, cancels the import).
    std::function<LinkedDocumentsAnswer()> askLinkedDocuments;
    // The folder panel (folders only, new ones can be made) with \a message, starting in
    // \a startFolder when one is given; nothing when it closed without one.
    std::function<std::optional<QUrl>(const QString &message, const QString &startFolder)>
        chooseLinkedDocumentsFolder;
};

// Installs \a hooks (replacing any before); empty hooks remove them. Main thread.
void setHooks(const Hooks &hooks);
const Hooks &hooks();
bool hasHooks();

} // namespace VKTImportProjectPrompts
