#pragma once

#include "Externals/WZFoundation/Views/WZView.h"
#include "Platform/AppKit/Drawing.h"

#include <optional>

/*!
    \brief A view filled with a gradient at an angle (degrees, 0 after creation) over the kit
    view's own drawing; redrawn while installed whenever either changes. Without a gradient only
    the kit's drawing shows. "gradient" and "angle" are key-value observable.
*/
class VKTGradientView : public WZView
{
    Q_OBJECT
    TAVREL_OBJECT(VKTGradientView, WZView)

public:
    explicit VKTGradientView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTGradientView() override;

    std::optional<Platform::Gradient> gradient() const { return m_gradient; }
    void setGradient(const std::optional<Platform::Gradient> &gradient);
    double angle() const { return m_angle; }
    void setAngle(double angle);

    void viewDidInstall() override;
    void viewWillUninstall() override;

    // How often a change asked for a redraw; a seam for the tests of the change checks.
    int gradientRedrawCount() const { return m_gradientRedraws; }

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    QVariant gradientValue() const;

    std::optional<Platform::Gradient> m_gradient;
    double m_angle = 0;
    int m_gradientRedraws = 0;
};
