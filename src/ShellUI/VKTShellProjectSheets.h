#pragma once

#include "ProjectControllerUI/VKTProjectSheets.h"

/*!
    The shell's sheets for the project's rename, password and user commands and the user
    manager's add command: the rename-project, set-password, change-user and add-user dialogs as
    sheets on the project's window. install() hands them to the project controllers.

    \note Main thread.
*/
class VKTShellProjectSheets : public VKTProjectSheets
{
public:
    static void install();

    VKTWindowController *makeRenameProjectSheet() override;
    void showRenameProjectSheet(VKTWindowController *sheet, VKTProjectProxy *projectProxy,
                                Platform::Window *window) override;
    VKTWindowController *makeChangeUserSheet() override;
    void showChangeUserSheet(VKTWindowController *sheet, VKTProject *project,
                             Platform::Window *window) override;
    VKTWindowController *makeAddUserSheet() override;
    void showAddUserSheet(VKTWindowController *sheet, VKTProject *project, Platform::Window *window,
                          std::function<void(VKTUser *user)> done) override;
    void
    showSetPasswordSheet(const QUuid &projectUUID, const QByteArray &passwordHash,
                         Platform::Window *window,
                         std::function<void(bool accepted, const QString &password)> done) override;
};
