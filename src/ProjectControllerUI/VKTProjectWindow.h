#pragma once

#include "ProjectControllerUI/VKTWindow.h"

/*!
    \brief The window of a project window controller.

    The close command ("performClose:", the File menu's Close) goes to the window controller
    first: when the controller answers "performClose:" and validates the sender as enabled (a
    project window's controller does while an editor is active, and closes that editor's tab),
    the controller performs it and the window stays open. Otherwise the window closes as every
    window does, asking its delegate first. The title bar's close button always closes the
    window.

    \note Main thread only.
*/
class VKTProjectWindow : public VKTWindow
{
    Q_OBJECT

public:
    explicit VKTProjectWindow(QWidget *parent = nullptr);
    ~VKTProjectWindow() override;

    void performProjectClose(QObject *sender);
    // Nothing: the window needs no set-up once built.
    void awakeFromNib() { }
};
