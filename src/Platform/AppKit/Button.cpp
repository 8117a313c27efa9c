/*
 * Draws a borderless button with a title and image, and turns mouse events into clicks. A left
 * press highlights it, dragging updates the highlight, and a release inside ends in
 * performClick(), which flips a toggle through setState() and then sends the action. The setters
 * store a value and ask for a repaint; drawRect() later works out the whole layout again from the
 * stored values, so no measurement is kept between paints.
 */
#include "Platform/AppKit/Button.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Responder.h"
#include "Platform/AppKit/TrackingArea.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace Platform {

namespace {

// Between the image and the title.
constexpr double ImageTitleGap = 2;

} // namespace

Button::Button(const Rect &frame, QWidget *parent)
    : View(frame, parent)
    , m_font(systemFontForControlSize(ControlSize::Small))
{
    setFlipped(true);
    TrackingArea::setUpdateHandler(this, [this] { updateTrackingAreas(); });
}

Button::~Button()
{
    // The handler captures this, so it is taken back before the base class destructors run, when
    // the Button part no longer exists.
    TrackingArea::setUpdateHandler(this, {});
}

void Button::setState(int state)
{
    if (m_state == state)
        return;
    m_state = state;
    update();
}

void Button::setTitle(const QString &title)
{
    m_title = title;
    update();
}

void Button::setAlternateTitle(const QString &title)
{
    m_alternateTitle = title;
    update();
}

void Button::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void Button::setAlternateImage(const QImage &image)
{
    m_alternateImage = image;
    update();
}

void Button::setImagePosition(ButtonImagePosition position)
{
    m_imagePosition = position;
    update();
}

void Button::setAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    update();
}

void Button::setTitleFont(const QFont &font)
{
    m_font = font;
    update();
}

// m_target is a plain pointer that can't tell when its object dies; the QPointer beside it becomes
// null then, and this answers null instead of a dangling pointer. A target whose responderObject()
// is null also reads as null.
Responder *Button::target() const
{
    return m_targetObject ? m_target : nullptr;
}

void Button::setTarget(Responder *target)
{
    m_target = target;
    m_targetObject = target ? target->responderObject() : nullptr;
}

bool Button::isToggle() const
{
    return m_buttonType == ButtonType::Toggle || m_buttonType == ButtonType::PushOnPushOff
        || m_buttonType == ButtonType::OnOff;
}

// An alternate title is used even when empty, whereas displayedImage() falls back to the plain
// image when there is no alternate one.
QString Button::displayedTitle() const
{
    return isToggle() && m_state == CellStateOn ? m_alternateTitle : m_title;
}

QImage Button::displayedImage() const
{
    if (isToggle() && m_state == CellStateOn && !m_alternateImage.isNull())
        return m_alternateImage;
    return m_image;
}

double Button::widthOfTitle(const QString &title) const
{
    // Rounded up (41.2 gives 42) so that a title placed by this width is not elided for want of a
    // fraction of a point.
    return std::ceil(QFontMetricsF(m_font).horizontalAdvance(title));
}

void Button::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void Button::performClick()
{
    if (!isEnabled())
        return;
    // The state changes before the action is sent, so a receiver that asks the sender for its
    // state() gets the new one. Any state other than on moves to on.
    if (isToggle())
        setState(m_state == CellStateOn ? CellStateOff : CellStateOn);
    if (!m_action.isEmpty())
        Application::shared().sendActionFromEvent(m_action, target(), this);
}

void Button::drawRect(QPainter &painter, const Rect &)
{
    const QRectF bounds = this->bounds().toQRectF();
    if (m_highlighted || (isToggle() && m_state == CellStateOn)) {
        QColor wash = palette().color(QPalette::WindowText);
        // Pressed wins over on: a toggle that is on and held down gets the stronger wash.
        wash.setAlphaF(m_highlighted ? 0.18 : 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(bounds.adjusted(0.5, 2.5, -0.5, -2.5), 3, 3);
    }
    const QString title = displayedTitle();
    const QImage image = displayedImage();
    const QSizeF imageSize = image.isNull() ? QSizeF() : image.deviceIndependentSize();
    // The gap counts just when both parts exist: a 16 point image and a 40 point title make 16 +
    // 40 + 2 = 58.
    const double titleWidth = widthOfTitle(title);
    const double contentWidth = imageSize.width() + (title.isEmpty() ? 0 : titleWidth)
        + (!image.isNull() && !title.isEmpty() ? ImageTitleGap : 0);
    // Left and natural alignment keep this start. Centred, a content of 58 in a width of 100
    // starts at floor(42 / 2) = 21; whole steps keep the content from shifting by half a point.
    double x = bounds.left();
    if (m_alignment == TextAlignment::Right)
        x = bounds.right() - contentWidth;
    else if (m_alignment == TextAlignment::Center)
        x = bounds.left() + std::floor((bounds.width() - contentWidth) / 2);
    const auto drawImageAt = [&](double left) {
        const QRectF target(left,
                            bounds.top() + std::floor((bounds.height() - imageSize.height()) / 2),
                            imageSize.width(), imageSize.height());
        // The opacity for a disabled button must not leak into the title, which shows its disabled
        // look through the palette instead.
        painter.save();
        if (!isEnabled())
            painter.setOpacity(0.5);
        painter.drawImage(target, image);
        painter.restore();
    };
    const auto drawTitleAt = [&](double left) {
        painter.setFont(m_font);
        painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled,
                                       QPalette::WindowText));
        // The title may run to the button's right edge and is elided there; a start beyond that
        // edge gives width 0, not a negative one.
        const QRectF rect(left, bounds.top(), std::max(0.0, bounds.right() - left),
                          bounds.height());
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(m_font).elidedText(title, Qt::ElideRight, rect.width()));
    };
    if (m_imagePosition == ButtonImagePosition::Left) {
        if (!image.isNull())
            drawImageAt(x);
        if (!title.isEmpty())
            drawTitleAt(x + imageSize.width() + (image.isNull() ? 0 : ImageTitleGap));
    } else {
        if (!title.isEmpty())
            drawTitleAt(x);
        if (!image.isNull())
            drawImageAt(x + (title.isEmpty() ? 0 : titleWidth + ImageTitleGap));
    }
}

void Button::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        View::mousePressEvent(event);
        return;
    }
    setHighlighted(true);
    event->accept();
}

void Button::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging out while pressed removes the highlight and dragging back restores it, which shows
    // whether a release would click.
    if (event->buttons() & Qt::LeftButton)
        setHighlighted(rect().contains(event->position().toPoint()));
    event->accept();
}

void Button::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        View::mouseReleaseEvent(event);
        return;
    }
    const bool inside = rect().contains(event->position().toPoint());
    // The highlight goes before the action is sent, since an action may run a loop of its own and
    // the button would look pressed meanwhile. The click comes last, after the event and the
    // members are done with.
    setHighlighted(false);
    event->accept();
    if (inside)
        performClick();
}

} // namespace Platform
