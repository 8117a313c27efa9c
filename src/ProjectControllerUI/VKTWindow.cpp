#include "ProjectControllerUI/VKTWindow.h"

#include "InterfaceUI/VKTWindowNotifications.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "ProjectControllerUI/VKTHudWindow.h"

using namespace Qt::StringLiterals;

namespace {

const QString printSelector = u"print:"_s;

} // namespace

VKTWindow::VKTWindow(QWidget *parent)
    : WZWindow(parent)
{
    addActionHandler(printSelector, [this](QObject *sender) { print(sender); });
}

VKTWindow::~VKTWindow() = default;

VKTHudWindow *VKTWindow::hudWindow() const
{
    return m_hudWindow;
}

void VKTWindow::setHudWindow(VKTHudWindow *hudWindow)
{
    if (m_hudWindow == hudWindow)
        return;
    if (m_hudWindow)
        m_hudWindow->deleteLater();
    m_hudWindow = hudWindow;
}

void VKTWindow::print(QObject *)
{
    Platform::Application::shared().beep();
}

bool VKTWindow::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    if (item.action() == printSelector)
        return false;
    return WZWindow::validateUserInterfaceItem(item);
}

void VKTWindow::didMakeFirstResponder(Platform::Responder *responder)
{
    QObject *object = responder ? responder->responderObject() : nullptr;
    Platform::NotificationCenter::defaultCenter().post(
        VKTWindowDidMakeFirstResponderNotification, static_cast<const Platform::Window *>(this),
        { { VKTWindowFirstResponderKey, QVariant::fromValue(object) } });
}
