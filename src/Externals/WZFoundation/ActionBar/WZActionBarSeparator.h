#pragma once

#include "Platform/AppKit/View.h"

#include <QImage>

/*!
    \brief The thin separator of an action bar, drawn by the bar's style:
    - 0: the bounds filled with the first-level separator colour (active while the window is key
      or main);
    - 1: a black bar inset by 1 point at the top and bottom, made once as an image of the size of
      the first draw and stretched to later bounds;
    - any other: a 1-point grey line at x = floor(midX) from 1 point above the bottom to the top,
      fading out at both ends (calibrated white 0.5, alpha 0.25 at the bottom, 1.0 in the middle,
      0.0 at the top).

    Its natural size is 1 x 1 point; the bar gives the real width through the item's sizes.

    \note Main thread only.
*/
class WZActionBarSeparator : public Platform::View
{
public:
    explicit WZActionBarSeparator(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~WZActionBarSeparator() override;

    quint64 style() const { return m_style; }
    void setStyle(quint64 style);

    // The style-1 image, made on the first draw of that style (null before).
    QImage image() const { return m_image; }

    Platform::Size intrinsicContentSize() const { return Platform::Size(1, 1); }
    // The rectangle of the fading line of the other styles.
    static Platform::Rect lineRectForBounds(const Platform::Rect &bounds);

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    bool isActive() const;

    quint64 m_style = 0;
    QImage m_image;
};
