/*
 * Sets up a frameless, translucent window and supplies the closing and moving that a title bar
 * would give. Escape and the close command run through action handlers that share one closing
 * call.
 */
#include "ShellUI/VKTProjectLibraryWindow.h"

#include "Platform/AppKit/UserInterfaceItem.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

using namespace Qt::StringLiterals;

VKTProjectLibraryWindow::VKTProjectLibraryWindow(QWidget *parent)
    : Platform::Window(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    addActionHandler(u"performClose:"_s, [this](QObject *) { closeWindow(); });
    addActionHandler(u"cancelOperation:"_s, [this](QObject *) { closeWindow(); });
}

VKTProjectLibraryWindow::~VKTProjectLibraryWindow() = default;

bool VKTProjectLibraryWindow::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    // Answered before the base class is asked, so the command stays enabled here whatever the base
    // class would decide.
    if (item.action() == u"performClose:"_s)
        return true;
    return Platform::Window::validateUserInterfaceItem(item);
}

void VKTProjectLibraryWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape with a modifier held falls through to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        performAction(u"cancelOperation:"_s, nullptr);
        return;
    }
    Platform::Window::keyPressEvent(event);
}

void VKTProjectLibraryWindow::mousePressEvent(QMouseEvent *event)
{
    // Movable by its background: a press on the window's own area starts a system move.
    if (event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    Platform::Window::mousePressEvent(event);
}
