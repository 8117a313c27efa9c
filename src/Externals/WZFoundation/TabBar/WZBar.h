#pragma once

#include "Externals/WZFoundation/Views/WZView.h"

#include <QList>
#include <QMetaObject>

/*!
    \brief The kit's plain bar: a flipped view that fills itself with the control colour (style
    0), draws a bottom hairline (styles 0 and 1, and any value other than 2) and nothing for style
    2. The hairline runs along the bottom edge at y = maxY - 0.5, in the bar border colour of a
    key window or of any other state.

    The bar redraws when the application becomes or stops being active, when its window becomes
    or stops being key, and when its style changes; it follows its window from the window-move
    hook, so moving straight to another window renews those triggers.

    drawNoisePattern() is offered to subclasses: a 128 x 128 grey noise tile (values 0 to 3 from
    the C library's rand() sequence for seed 124) added with plus-lighter compositing.

    \note Main thread only.
*/
class WZBar : public WZView
{
public:
    explicit WZBar(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~WZBar() override;

    bool isFlipped() const override { return true; }

    quint64 style() const { return m_style; }
    void setStyle(quint64 style);

    void viewWillMoveToWindow(Platform::Window *newWindow) override;

    // The noise tile, made once (128 x 128 pixels, 8-bit grey, no alpha).
    static const QImage &noiseImage();

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
    void drawNoisePattern(QPainter &painter);
    // Called after the style changed; redraws by default.
    virtual void styleDidChange();

private:
    void dropRedrawTriggers();

    quint64 m_style = 0;
    QList<QMetaObject::Connection> m_redrawTriggers;
};
