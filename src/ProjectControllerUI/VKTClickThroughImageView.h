#pragma once

#include "Platform/AppKit/View.h"

#include <QImage>

/*!
    \brief An image view that takes the click that activates its window: the click acts at once
    (clicked()) instead of only bringing the window forward.

    The image is drawn centred, scaled down proportionally when it does not fit, never up.

    \note Main thread only.
*/
class VKTClickThroughImageView : public Platform::View
{
    Q_OBJECT

public:
    explicit VKTClickThroughImageView(QWidget *parent = nullptr);
    ~VKTClickThroughImageView() override;

    QImage image() const { return m_image; }
    void setImage(const QImage &image);

    // Always true, whatever the event.
    bool acceptsFirstMouse(const QEvent *event) const;

Q_SIGNALS:
    // A press and release inside the view, also the one that activated its window.
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_image;
    bool m_pressed = false;
};
