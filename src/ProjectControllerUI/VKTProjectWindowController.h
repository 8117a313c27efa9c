#pragma once

#include "InterfaceUI/VKTWindowController.h"

/*!
    \brief The controller of a project's main window, as far as the windows around it need one:
    an empty VKTProjectWindow titled with the project's display name ("Untitled" without one)
    and " — Edited" while the project has unsaved changes. Closing the project's last project
    window closes the project: the unsaved-changes question first (a "Cancel" keeps the window),
    then the close on the next turn of the run loop; not while the project is closing already.

    \note Main thread only.
*/
class VKTProjectWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    explicit VKTProjectWindowController(QObject *parent = nullptr);
    ~VKTProjectWindowController() override;

    QString windowTitle() const;
    void showWindow(QObject *sender) override;
    bool windowShouldClose(Platform::Window *window) override;
    void windowDidClose(Platform::Window *window) override;

protected:
    void loadWindow() override;

private:
    // Whether this is the only project window of an open project that is not closing.
    bool closesTheProject() const;

    QMetaObject::Connection m_editedConnection;
};
