/*
 * Paints a rounded ground whose colour is worked out anew at each paint from the selected flag,
 * the host's responder flag and the window's activation. The setters only store their value and
 * ask for a repaint, so there is no stored result to keep in step.
 */
#include "AgreementUI/General/VKTSelectableBackgroundView.h"

#include "Common/VKTInterfaceColor.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// \a from moved towards \a to by \a fraction.
QColor blended(const QColor &from, double fraction, const QColor &to)
{
    // Linear for each channel, alpha included: from 1.0 towards 0.0 at a fraction of 0.1 gives
    // 0.9.
    const auto mix = [fraction](double a, double b) { return a + (b - a) * fraction; };
    return QColor::fromRgbF(
        float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
        float(mix(from.blueF(), to.blueF())), float(mix(from.alphaF(), to.alphaF())));
}

} // namespace

VKTSelectableBackgroundView::VKTSelectableBackgroundView(QWidget *parent)
    : Platform::View(parent)
    , m_color(VKTInterfaceColor::white())
{ }

VKTSelectableBackgroundView::~VKTSelectableBackgroundView() = default;

void VKTSelectableBackgroundView::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void VKTSelectableBackgroundView::setHostFirstResponder(bool host)
{
    m_hostFirstResponder = host;
    update();
}

void VKTSelectableBackgroundView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QColor VKTSelectableBackgroundView::backgroundColor() const
{
    if (!m_selected)
        return m_color;
    const QWidget *top = window();
    if (top && top->isActiveWindow() && m_hostFirstResponder)
        return VKTInterfaceColor::selectedControl();
    return blended(VKTInterfaceColor::secondarySelectedControl(), 0.1, m_color);
}

void VKTSelectableBackgroundView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 3.0, 3.0);
    painter.fillPath(path, backgroundColor());
}

void VKTSelectableBackgroundView::mousePressEvent(QMouseEvent *event)
{
    // The callback is optional. Accepting after it overrides an ignore() made inside it and keeps
    // the press from the parent widget.
    if (onMouseDown)
        onMouseDown(event);
    event->accept();
}

void VKTSelectableBackgroundView::changeEvent(QEvent *event)
{
    // backgroundColor() depends on isActiveWindow(), which changes without any setter here being
    // called.
    if (event->type() == QEvent::ActivationChange)
        update();
    Platform::View::changeEvent(event);
}
