#include "ProjectControllerUI/VKTWindow.h"

#include "Platform/AppKit/UserInterfaceItem.h"

using namespace Qt::StringLiterals;

VKTWindow::VKTWindow(QWidget *parent)
    : WZWindow(parent)
{ }

VKTWindow::~VKTWindow() = default;

bool VKTWindow::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    if (item.action() == u"print:"_s)
        return false;
    return WZWindow::validateUserInterfaceItem(item);
}
