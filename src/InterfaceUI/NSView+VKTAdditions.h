#pragma once

#include <QtGlobal>

class QWidget;

namespace VKTAdditions {
// The outermost ancestor of the view; null when it has no superview.
QWidget *farthestSuperview(const QWidget *view);
// Logs every subview, depth first, as "<2·level spaces><description>  <frame>" at info level.
void logSubviews(const QWidget *view);
void logSubviewsOfView(const QWidget *view, quint64 level);
} // namespace VKTAdditions
