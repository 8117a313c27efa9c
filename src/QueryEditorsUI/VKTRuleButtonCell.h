#pragma once

#include "Platform/AppKit/Button.h"

/*!
    \brief The add, remove and embed-in buttons of rule rows: an image-only button that draws its
    image unscaled, centred in its bounds and half a point up, and optionally sends its action on
    the left mouse button's press instead of its release (the embed-in button, whose menu opens
    at once).

    \note Main thread only.
*/
class VKTRuleButtonCell : public Platform::Button
{
    Q_OBJECT

public:
    explicit VKTRuleButtonCell(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTRuleButtonCell() override;

    bool sendsActionOnMouseDown() const { return m_sendsOnMouseDown; }
    void setSendsActionOnMouseDown(bool sends) { m_sendsOnMouseDown = sends; }

    // Where the image is drawn: centred in the bounds, moved by -0.5 in y.
    Platform::Rect imageRect() const;

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_sendsOnMouseDown = false;
};
