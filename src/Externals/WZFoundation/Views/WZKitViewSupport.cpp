/*
 * Holds stateless helpers for frames, observations, shortcuts and image placement, which work on
 * what the caller passes in.
 */
#include "Externals/WZFoundation/Views/WZKitViewSupport_p.h"

#include "Platform/AppKit/View.h"

#include <algorithm>

namespace WZKitViewSupport {

bool setFrameIfChanged(Platform::View *view, const Platform::Rect &frame)
{
    const Platform::Rect current = view->frame();
    if (current.origin.x == frame.origin.x && current.origin.y == frame.origin.y
        && current.size.width == frame.size.width && current.size.height == frame.size.height)
        return false;
    view->setFrame(frame);
    return true;
}

void cancelAll(QList<WZCancellablePtr> &observations)
{
    // The list is emptied first, so a cancel() that reaches back into it finds it empty and cannot
    // disturb the loop.
    const QList<WZCancellablePtr> taken = std::exchange(observations, {});
    for (const WZCancellablePtr &observation : taken)
        observation->cancel();
}

QKeySequence keySequence(const QString &keyEquivalent, quint64 mask)
{
    const QKeySequence key(keyEquivalent);
    if (key.isEmpty())
        return {};
    // Bits outside the modifier mask are dropped, so they cannot alter the key code.
    const auto modifiers = Qt::KeyboardModifiers(int(mask)) & Qt::KeyboardModifierMask;
    return QKeySequence(key[0].key() | modifiers);
}

QRectF imageRectScaledDown(const QSizeF &natural, const QRectF &area)
{
    if (natural.isEmpty() || area.isEmpty())
        return {};
    // An image of 200 × 100 in an area of 100 × 100 gets scale 0.5 and is drawn 100 × 50, 25 below
    // the area's top.
    const double scale
        = std::min({ 1.0, area.width() / natural.width(), area.height() / natural.height() });
    const QSizeF size = natural * scale;
    return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2,
                  size.width(), size.height());
}

} // namespace WZKitViewSupport
