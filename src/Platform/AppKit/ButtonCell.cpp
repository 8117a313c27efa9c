/*
 * Keeps the state of a button cell, draws it as an image, an indicator with a title, or plain
 * text, and applies clicks to it. State changes from clicks and object values go through
 * setState(), which reduces any integer to off, on or mixed. Drawing then picks its branch from
 * the image position first and the button type second.
 */
#include "Platform/AppKit/ButtonCell.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>

namespace Platform {

ButtonCell::ButtonCell() = default;
ButtonCell::~ButtonCell() = default;

// Only the sign counts: 7 becomes on, and -1 becomes mixed, or on when mixed is not allowed. A
// state already held is not adjusted when the permission changes later.
void ButtonCell::setState(int state)
{
    if (state < 0)
        m_state = m_allowsMixed ? CellStateMixed : CellStateOn;
    else
        m_state = state > 0 ? CellStateOn : CellStateOff;
}

// The cycle is off, on, mixed, off, or just off and on without the mixed state. A mixed state goes
// to off even if mixed is no longer allowed.
int ButtonCell::nextState() const
{
    switch (m_state) {
    case CellStateOff:
        return CellStateOn;
    case CellStateOn:
        return m_allowsMixed ? CellStateMixed : CellStateOff;
    default:
        return CellStateOff;
    }
}

void ButtonCell::setObjectValue(const QVariant &value)
{
    TextFieldCell::setObjectValue(value);
    bool ok = false;
    const int state = value.toInt(&ok);
    // Numbers and numeric strings give the state directly. Text such as "true" fails as a number
    // and is read as a boolean, so it means on; an invalid value means off.
    setState(ok ? state : (value.toBool() ? CellStateOn : CellStateOff));
}

Rect ButtonCell::imageRectForBounds(const Rect &frame) const
{
    const Rect f = frame.standardized();
    const QImage picture = this->image();
    // Pixels become points here: a 64 x 64 image with ratio 2 counts as 32 x 32. In a 20 x 40
    // frame at the origin, scaling down then gives 20 x 20, placed at y = 20 - 10 = 10.
    const QSizeF image = picture.size().toSizeF() / std::max(1.0, picture.devicePixelRatio());
    if (image.isEmpty() || f.isEmpty())
        return Rect();
    QSizeF size = image;
    switch (m_scaling) {
    case ImageScaling::AxesIndependently:
        size = QSizeF(f.width(), f.height());
        break;
    case ImageScaling::None:
        break;
    case ImageScaling::ProportionallyDown:
        if (size.width() <= f.width() && size.height() <= f.height())
            break;
        // An image that fits was left alone above; a larger one shrinks just like the up-or-down
        // case.
        [[fallthrough]];
    case ImageScaling::ProportionallyUpOrDown:
        size.scale(QSizeF(f.width(), f.height()), Qt::KeepAspectRatio);
        break;
    }
    return Rect(f.midX() - size.width() / 2, f.midY() - size.height() / 2, size.width(),
                size.height());
}

void ButtonCell::drawInteriorWithFrame(QPainter &painter, const Rect &frame, View *view)
{
    const Rect f = frame.standardized();
    if (m_imagePosition == CellImagePosition::ImageOnly) {
        const Rect rect = imageRectForBounds(f);
        if (rect.isEmpty())
            return;
        painter.save();
        // Without scaling an image can be larger than the frame and stick out on both sides; the
        // clip cuts it there and still respects the painter's existing clip.
        painter.setClipRect(f.toQRectF(), Qt::IntersectClip);
        if (isHighlighted())
            painter.setOpacity(0.6);
        painter.drawImage(rect.toQRectF(), image());
        painter.restore();
        return;
    }
    if (m_type == ButtonType::Switch || m_type == ButtonType::Radio) {
        QWidget *widget = controlView();
        QStyle *style = widget ? widget->style() : QApplication::style();
        QStyleOptionButton option;
        if (widget)
            option.initFrom(widget);
        // The indicator is square and at most 14 high: a frame 20 high gives side 14, starting 3
        // below its top, and one 10 high gives side 10.
        const int side = std::min<int>(int(f.height()), 14);
        option.rect = QRect(int(f.minX()), int(f.midY() - side / 2.0), side, side);
        // Without a control view initFrom() does not run, and the style would draw the indicator
        // as disabled.
        option.state |= QStyle::State_Enabled;
        option.state |= m_state == CellStateOn ? QStyle::State_On
            : m_state == CellStateMixed        ? QStyle::State_NoChange
                                               : QStyle::State_Off;
        if (isHighlighted())
            option.state |= QStyle::State_Sunken;
        style->drawPrimitive(m_type == ButtonType::Switch ? QStyle::PE_IndicatorCheckBox
                                                          : QStyle::PE_IndicatorRadioButton,
                             &option, &painter, widget);
        drawText(
            painter, stringValue(),
            QRectF(f.minX() + side + 4, f.minY(), std::max(0.0, f.width() - side - 4), f.height()),
            view);
        return;
    }
    drawText(painter, stringValue(), f.toQRectF(), view);
}

CellHitResults ButtonCell::hitTestForEvent(const Point &location, const Rect &frame, View *) const
{
    if (!frame.standardized().contains(location))
        return CellHitNone;
    return CellHitContentArea | CellHitTrackableArea;
}

// The highlight is cleared even when the location is outside. True means the click counted, not
// that the state changed: momentary types answer true with their state untouched, and a radio
// button is turned on but never off here.
bool ButtonCell::trackMouse(const Point &location, const Rect &frame, View *, bool)
{
    setHighlighted(false);
    if (!frame.standardized().contains(location))
        return false;
    switch (m_type) {
    case ButtonType::Switch:
    case ButtonType::Toggle:
    case ButtonType::OnOff:
    case ButtonType::PushOnPushOff:
        setNextState();
        break;
    case ButtonType::Radio:
        setState(CellStateOn);
        break;
    default:
        break;
    }
    return true;
}

} // namespace Platform
