#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <functional>

class VKTProject;
class VKTProjectProxy;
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
    // A new password sheet for the project's UUID and current verifier; \a done gets whether it
    // was accepted and the new password.
    virtual void
    showSetPasswordSheet(const QUuid &projectUUID, const QByteArray &passwordHash,
                         Platform::Window *window,
                         std::function<void(bool accepted, const QString &password)> done)
        = 0;
};
