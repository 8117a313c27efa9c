#pragma once

#include "Externals/WZFoundation/Observations/WZCancellable.h"
#include "Platform/Foundation/Rect.h"

#include <QKeySequence>
#include <QList>
#include <QRectF>
#include <QSizeF>

namespace Platform {
class View;
}

// Small pieces the kit's bars and sections share. Main thread.
namespace WZKitViewSupport {

// Writes \a frame only when it differs from the view's frame, component by component (a
// negative width counts as written, unlike Rect's standardized comparison). Returns whether it
// wrote.
bool setFrameIfChanged(Platform::View *view, const Platform::Rect &frame);

// Cancels every observation of \a observations, first added first, and empties the list.
void cancelAll(QList<WZCancellablePtr> &observations);

// The shortcut of a key equivalent: its first character with the modifiers of \a mask
// (Qt::KeyboardModifiers bits); empty for an empty key equivalent.
QKeySequence keySequence(const QString &keyEquivalent, quint64 mask);

// Where an image of \a natural size is drawn in \a area: scaled down proportionally to fit
// (never enlarged) and centred.
QRectF imageRectScaledDown(const QSizeF &natural, const QRectF &area);

} // namespace WZKitViewSupport
