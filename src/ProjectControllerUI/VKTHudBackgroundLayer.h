#pragma once

#include "Platform/Foundation/Rect.h"

#include <QColor>

class QPainter;
class QRectF;

/*!
    \brief The plate behind the text of one HUD notice: black at alpha 0.3 with corners of
    radius 6.

    A value held by its notice (VKTHudLayer); the frame is in the notice's coordinates, y up.
*/
class VKTHudBackgroundLayer
{
public:
    static constexpr double cornerRadius = 6.0;
    static constexpr double alpha = 0.3;

    explicit VKTHudBackgroundLayer(const Platform::Rect &frame = {});

    Platform::Rect frame() const { return m_frame; }
    void setFrame(const Platform::Rect &frame) { m_frame = frame; }
    QColor backgroundColor() const;

    // Paints the plate into \a target (widget coordinates).
    void paint(QPainter &painter, const QRectF &target) const;

private:
    Platform::Rect m_frame;
};
