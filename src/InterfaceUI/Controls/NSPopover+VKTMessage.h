#pragma once

#include "Platform/Foundation/Rect.h"
#include "Platform/Foundation/Size.h"

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace Platform {
class Popover;
enum class RectEdge : int;
} // namespace Platform

/*!
    A short message in a transient popover beside a rectangle of a view: a hint after a refused
    drop, a note on a disabled control.

    The text is measured for \a maxWidth (wrapping by words), its width w widened to
    w × (1 + 25 ÷ (w + 2)) so that the last word never wraps in the narrower text area of the
    popover, and shown at (4, 10) in a content view 8 points wider and 20 points higher than the
    text. The popover closes when the user clicks elsewhere and deletes itself when closed; the
    caller keeps nothing.

    \note Main thread only.
*/
namespace VKTMessage {

// The popover shown, for whoever wants to close it early (it deletes itself once closed).
Platform::Popover *showRelativeToRect(const Platform::Rect &rect, QWidget *view,
                                      Platform::RectEdge preferredEdge, const QString &string,
                                      double maxWidth);
// The same on \a backgroundColor, in the control-text colour and the system font of the
// standard size.
Platform::Popover *showRelativeToRect(const Platform::Rect &rect, QWidget *view,
                                      Platform::RectEdge preferredEdge, const QString &string,
                                      const QColor &backgroundColor, double maxWidth);
Platform::Popover *showRelativeToRect(const Platform::Rect &rect, QWidget *view,
                                      Platform::RectEdge preferredEdge, const QString &string,
                                      const QColor &backgroundColor, const QColor &foregroundColor,
                                      const QFont &font, double maxWidth);

// The text area's width for text measured \a width wide.
double widenedTextWidth(double width);
// The text's measured size for \a maxWidth (wrapping by words), before widening.
Platform::Size measuredTextSize(const QString &string, const QFont &font, double maxWidth);
// The popover's content size for text measured \a textSize.
Platform::Size contentSizeForTextSize(const Platform::Size &textSize);

} // namespace VKTMessage
