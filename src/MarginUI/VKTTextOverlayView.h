#pragma once

#include "Externals/WZFoundation/Views/WZView.h"

/*!
    \brief Draws one rectangle of a text overlay: its fill (blended unless opaque) and, in the
    mark colour, an opening bracket along the left edge with its foot along the top (markStart)
    and a closing one along the right edge with its foot along the bottom (markEnd). The feet are
    half the height long; strokes are one window point wide. No border of its own.

    Colours and marks redraw only when they change. Not flipped.
*/
class VKTTextOverlayView : public WZView
{
    Q_OBJECT
    TAVREL_OBJECT(VKTTextOverlayView, WZView)

public:
    explicit VKTTextOverlayView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTTextOverlayView() override;

    bool markStart() const { return m_markStart; }
    void setMarkStart(bool mark);
    bool markEnd() const { return m_markEnd; }
    void setMarkEnd(bool mark);
    QColor markColor() const { return m_markColor; }
    void setMarkColor(const QColor &color);

    // The length of a mark's foot: half the bounds height.
    double tickLength() const;

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    bool m_markStart = false;
    bool m_markEnd = false;
    QColor m_markColor;
};
