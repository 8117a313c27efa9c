#pragma once

#include "Externals/WZFoundation/ActionBar/WZActionBarButton.h"

/*!
    \brief The action bar's toggle: a switch button (alternate image while on) that draws a
    rounded grey box behind its image while the pointer is over it in the key window.

    The box is the frame inset by 2 points on every side, corner radius 4, filled with calibrated
    white 0.925 and stroked with white 0.85; the image is drawn again on top of it.

    \note Main thread only.
*/
class WZActionBarCheckboxButton : public WZActionBarButton
{
public:
    explicit WZActionBarCheckboxButton(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~WZActionBarCheckboxButton() override;

    // Set while the pointer is inside; the hover box shows while it is set.
    bool mouseInside() const { return m_mouseInside; }
    void setMouseInside(bool inside);

    // The layout places the control by its frame: no alignment insets.
    Platform::Rect alignmentRectForFrame(const Platform::Rect &frame) const { return frame; }
    Platform::Rect frameForAlignmentRect(const Platform::Rect &rect) const { return rect; }

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_mouseInside = false;
};
