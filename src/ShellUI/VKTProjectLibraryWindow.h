#pragma once

#include "Platform/AppKit/Window.h"

/*!
    \brief The project library window: borderless (closable and resizable only, no title bar),
    not opaque, so that its content view gives it its rounded shape. It can become key but never
    main. The Close command (performClose:) and Escape (cancelOperation:) close it at once;
    performClose: is always enabled, since the window has no standard close button.

    \note Main thread only.
*/
class VKTProjectLibraryWindow : public Platform::Window
{
    Q_OBJECT

public:
    explicit VKTProjectLibraryWindow(QWidget *parent = nullptr);
    ~VKTProjectLibraryWindow() override;

    bool canBecomeMainWindow() const override { return false; }
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};
