#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <functional>

class VKTProject;
class VKTProjectProxy;
class VKTUser;
class VKTWindowController;

namespace Platform {
class Window;
} // namespace Platform

/*!
    The sheets of the project's rename, password and user commands, which belong to the
    application shell (a module above this one). The shell installs its sheets at start-up
    (VKTWindowedProjectController::setProjectSheets()); without them the commands only beep.
*/
class VKTProjectSheets
{
public:
    virtual ~VKTProjectSheets() = default;

    // A new rename sheet; shown with showRenameProjectSheet() for the project's record.
    virtual VKTWindowController *makeRenameProjectSheet() = 0;
    virtual void showRenameProjectSheet(VKTWindowController *sheet, VKTProjectProxy *projectProxy,
                                        Platform::Window *window)
        = 0;
    // A new user sheet; shown with showChangeUserSheet() for the project.
    virtual VKTWindowController *makeChangeUserSheet() = 0;
    virtual void showChangeUserSheet(VKTWindowController *sheet, VKTProject *project,
                                     Platform::Window *window)
        = 0;
    // A new add-user sheet (none where users cannot be added); shown with showAddUserSheet()
    // for the project, \a done getting the new user, or null when none was added.
    virtual VKTWindowController *makeAddUserSheet() { return nullptr; }
    virtual void showAddUserSheet(VKTWindowController *sheet, VKTProject *project,
                                  Platform::Window *window, std::function<void(VKTUser *user)> done)
    {
        Q_UNUSED(sheet);
        Q_UNUSED(project);
        Q_UNUSED(window);
        if (done)
            done(nullptr);
    }
    // A new password sheet for the project's UUID and current verifier; \a done gets whether it
    // was accepted and the new password.
    virtual void
    showSetPasswordSheet(const QUuid &projectUUID, const QByteArray &passwordHash,
                         Platform::Window *window,
                         std::function<void(bool accepted, const QString &password)> done)
        = 0;
};
