#include "PreviewsUI/VKTFindTextView.h"

#include "Platform/AppKit/UserInterfaceItem.h"
#include "PreviewsUI/VKTFindPanel.h"

#include <QWidget>

using namespace Qt::StringLiterals;

VKTFindTextView::VKTFindTextView(QWidget *field)
    : m_field(field)
{ }

VKTFindTextView::~VKTFindTextView() = default;

Platform::Responder *VKTFindTextView::naturalNextResponder() const
{
    for (QWidget *widget = m_field ? m_field->parentWidget() : nullptr; widget;
         widget = widget->parentWidget()) {
        Platform::Responder *responder = Platform::Responder::fromObject(widget);
        if (!responder)
            continue;
        // The bar hands its find commands to this handler: the chain goes on behind it.
        if (qobject_cast<VKTFindPanel *>(widget))
            return responder->nextResponder();
        return responder;
    }
    return nullptr;
}

bool VKTFindTextView::isFindAction(const QString &selector)
{
    return selector == u"performFindPanelAction:"_s || selector == u"performTextFinderAction:"_s;
}

bool VKTFindTextView::respondsToAction(const QString &selector) const
{
    return isFindAction(selector) || Platform::Responder::respondsToAction(selector);
}

bool VKTFindTextView::performAction(const QString &selector, QObject *sender)
{
    if (selector == u"performFindPanelAction:"_s) {
        performFindPanelAction(sender);
        return true;
    }
    if (selector == u"performTextFinderAction:"_s) {
        performTextFinderAction(sender);
        return true;
    }
    return Platform::Responder::performAction(selector, sender);
}

void VKTFindTextView::performFindPanelAction(QObject *sender)
{
    forwardAction(u"performFindPanelAction:"_s, sender);
}

void VKTFindTextView::performTextFinderAction(QObject *sender)
{
    forwardAction(u"performTextFinderAction:"_s, sender);
}

bool VKTFindTextView::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    if (isFindAction(item.action()))
        return validateUserInterfaceItemByNextResponder(item);
    return Platform::Responder::validateUserInterfaceItem(item);
}
