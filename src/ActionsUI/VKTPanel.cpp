/*
 * Singles out one action of the platform window, matched by the same selector string in its
 * handler and its validation.
 */
#include "ActionsUI/VKTPanel.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"

namespace {

const QString panelPrintSelector = QStringLiteral("print:");

} // namespace

VKTPanel::VKTPanel(QWidget *parent)
    : Platform::Window(parent)
{
    setPanel(true);
    addActionHandler(panelPrintSelector, [](QObject *) { Platform::Application::shared().beep(); });
}

bool VKTPanel::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    if (item.action() == panelPrintSelector)
        return false;
    // Other items keep the base window's answer.
    return Platform::Window::validateUserInterfaceItem(item);
}
