/*
 * Builds and shows a one-label popover sized to its text. The shorter overloads fill in colours
 * and font and end in the longest one, which measures the text, derives the content size, places
 * the label in a coloured container and shows the popover. The three size helpers form a chain:
 * the measured size goes into the content size, and both the content and the label use the same
 * widened width.
 */
#include "InterfaceUI/Controls/NSPopover+VKTMessage.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Platform/AppKit/Popover.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPalette>

#include <cmath>

namespace VKTMessage {

double widenedTextWidth(double width)
{
    // The addition grows with the width but stays below 25 points: 48 becomes 48 × (1 + 25 ÷ 50) =
    // 72, and 0 stays 0.
    return width * (1.0 + 25.0 / (width + 2.0));
}

Platform::Size measuredTextSize(const QString &string, const QFont &font, double maxWidth)
{
    const QFontMetricsF metrics(font);
    // The zero height does not limit the result, which grows with the wrapped lines. A single word
    // wider than maxWidth is not broken, so the width can exceed maxWidth.
    const QRectF bounds
        = metrics.boundingRect(QRectF(0, 0, maxWidth, 0), Qt::TextWordWrap | Qt::AlignLeft, string);
    return Platform::Size(bounds.width(), bounds.height());
}

Platform::Size contentSizeForTextSize(const Platform::Size &textSize)
{
    // 4 points at each side and 10 above and below: text of 48 × 17 gives 80 × 37, and the label
    // then sits at y = 37 - 10 - 17 = 10.
    return Platform::Size(widenedTextWidth(textSize.width) + 8, textSize.height + 20);
}

Platform::Popover *showRelativeToRect(const Platform::Rect &rect, QWidget *view,
                                      Platform::RectEdge preferredEdge, const QString &string,
                                      double maxWidth)
{
    return showRelativeToRect(rect, view, preferredEdge, string, VKTInterfaceColor::clear(),
                              maxWidth);
}

Platform::Popover *showRelativeToRect(const Platform::Rect &rect, QWidget *view,
                                      Platform::RectEdge preferredEdge, const QString &string,
                                      const QColor &backgroundColor, double maxWidth)
{
    return showRelativeToRect(rect, view, preferredEdge, string, backgroundColor,
                              VKTInterfaceColor::controlText(), QApplication::font(), maxWidth);
}

Platform::Popover *showRelativeToRect(const Platform::Rect &rect, QWidget *view,
                                      Platform::RectEdge preferredEdge, const QString &string,
                                      const QColor &backgroundColor, const QColor &foregroundColor,
                                      const QFont &font, double maxWidth)
{
    const Platform::Size text = measuredTextSize(string, font, maxWidth);
    const Platform::Size content = contentSizeForTextSize(text);
    const double width = widenedTextWidth(text.width);

    auto *container = new WZView(Platform::Rect(0, 0, content.width, content.height));
    container->setBackgroundColor(backgroundColor);
    auto *label = new QLabel(string, container);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // Lets the container's background colour show through behind the text.
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = label->palette();
    // WindowText is the role a QLabel draws its text with.
    palette.setColor(QPalette::WindowText, foregroundColor);
    label->setPalette(palette);
    // 10 points from the bottom of an unflipped view: its top is 10 points from the top too.
    label->setGeometry(4, int(std::lround(content.height - 10 - text.height)),
                       int(std::ceil(width)), int(std::ceil(text.height)));

    auto *popover = new Platform::Popover;
    auto *controller = new Platform::ViewController(QString(), popover);
    controller->setView(container);
    popover->setContentViewController(controller);
    popover->setContentSize(content);
    popover->setBehavior(Platform::PopoverBehavior::Transient);
    popover->setAnimates(true);
    // Connected before showing, so no close is missed. Deletion is deferred because the popover is
    // still emitting didClose; a caller that keeps the returned pointer must not use it after
    // that.
    QObject::connect(popover, &Platform::Popover::didClose, popover,
                     [popover] { popover->deleteLater(); });
    popover->showRelativeToRect(rect, view, preferredEdge);
    return popover;
}

} // namespace VKTMessage
