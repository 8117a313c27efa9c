/*
 * Stores a gradient and an angle and asks for a redraw when one of them changes. Both setters
 * follow one path: drop an equal value, announce the change under its key, then mark the view for
 * display only while it is installed; viewDidInstall() makes up for changes made before that.
 */
#include "InterfaceUI/VKTGradientView.h"

#include "Platform/Foundation/ObjectClass.h"

#include <QPainter>

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTGradientView::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTGradientView>(u"VKTGradientView"_s)
              .readOnly(u"gradient"_s, &VKTGradientView::gradientValue)
              .property(u"angle"_s, &VKTGradientView::angle, &VKTGradientView::setAngle)
              .build();
    return info;
}

VKTGradientView::VKTGradientView(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{ }

VKTGradientView::~VKTGradientView() = default;

namespace {

bool sameGradient(const std::optional<Platform::Gradient> &a,
                  const std::optional<Platform::Gradient> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Two empty values are equal; two gradients are compared by their stops alone.
    return !a || a->stops() == b->stops();
}

} // namespace

void VKTGradientView::setGradient(const std::optional<Platform::Gradient> &gradient)
{
    if (sameGradient(m_gradient, gradient))
        return;
    changeValueForKey(u"gradient"_s, [&] { m_gradient = gradient; });
    // Changes made while the view is in no window are drawn at the next installation.
    if (isInstalled()) {
        ++m_gradientRedraws;
        setNeedsDisplay();
    }
}

void VKTGradientView::setAngle(double angle)
{
    // Compared exactly; NaN equals nothing, so setting it counts as a change each time.
    if (m_angle == angle)
        return;
    changeValueForKey(u"angle"_s, [&] { m_angle = angle; });
    if (isInstalled()) {
        ++m_gradientRedraws;
        setNeedsDisplay();
    }
}

void VKTGradientView::viewDidInstall()
{
    WZView::viewDidInstall();
    setNeedsDisplay();
}

void VKTGradientView::viewWillUninstall()
{
    WZView::viewWillUninstall();
}

QVariant VKTGradientView::gradientValue() const
{
    // Readers of the key get the stops, or an invalid QVariant without a gradient.
    return m_gradient ? QVariant::fromValue(m_gradient->stops()) : QVariant();
}

void VKTGradientView::drawRect(QPainter &painter, const Platform::Rect &dirtyRect)
{
    WZView::drawRect(painter, dirtyRect);
    // Laid out over the whole bounds, not dirtyRect, so a partial redraw paints the same gradient.
    if (m_gradient)
        m_gradient->drawInRect(painter, bounds().toQRectF(), m_angle);
}
