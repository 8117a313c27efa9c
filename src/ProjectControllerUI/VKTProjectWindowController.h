#pragma once

#include "InterfaceUI/VKTWindowController.h"

/*!
    \brief The controller of a project's main window, as far as the windows around it need one:
    an empty VKTProjectWindow titled with the project's display name ("Untitled" without one)
    and " — Edited" while the project has unsaved changes.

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

protected:
    void loadWindow() override;
};
