/*
 * Opens a menu on a left press instead of sending an action on release. setMenuCopyOf() fills the
 * button's own QMenu, and mousePressEvent() shows it through popUpMenu() if it has entries and the
 * button is enabled.
 */
#include "Externals/WZFoundation/ActionBar/WZActionBarPopupButton.h"

#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

using Platform::Rect;

WZActionBarPopupButton::WZActionBarPopupButton(const Rect &frame, QWidget *parent)
    : WZActionBarButton(frame, parent)
{ }

WZActionBarPopupButton::~WZActionBarPopupButton() = default;

void WZActionBarPopupButton::setMenuCopyOf(const QMenu *menu)
{
    if (!menu) {
        m_menu.reset();
        return;
    }
    m_menu = std::make_unique<QMenu>();
    // The copy keeps the menu's font with its entries.
    m_menu->setFont(menu->font());
    // The QAction objects are shared, not cloned: a change to an entry shows in both menus, but
    // entries added to the source later do not appear here.
    m_menu->addActions(menu->actions());
}

Rect WZActionBarPopupButton::imageRectForBounds(const Rect &bounds) const
{
    const QImage image = displayedImage();
    const QSizeF natural = image.isNull() ? QSizeF() : image.deviceIndependentSize();
    // Bounds of 41 by 20 with a 16 by 16 image give dx 12 and dy 2, so the rectangle is 17 by 16.
    // An image larger than the bounds gives 0.
    const double dx = std::max(0.0, std::floor((bounds.size.width - natural.width()) * 0.5));
    const double dy = std::max(0.0, std::floor((bounds.size.height - natural.height()) * 0.5));
    return Rect(bounds.origin.x + dx, bounds.origin.y + dy, bounds.size.width - 2 * dx,
                bounds.size.height - 2 * dy);
}

bool WZActionBarPopupButton::popUpMenu()
{
    if (!m_menu || m_menu->isEmpty() || !isEnabled())
        return false;
    const QSize size = m_menu->sizeHint();
    // A menu 120 tall starts 120 above the button's top edge, so it opens upwards. popup() does
    // not wait for a choice.
    m_menu->popup(mapToGlobal(QPoint(0, -size.height())));
    return true;
}

void WZActionBarPopupButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        WZActionBarButton::mousePressEvent(event);
        return;
    }
    setHighlighted(true);
    event->accept();
    popUpMenu();
    setHighlighted(false);
}

void WZActionBarPopupButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The menu took the click; a release sends nothing of its own.
    setHighlighted(false);
    event->accept();
}
