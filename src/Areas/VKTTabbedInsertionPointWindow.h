#pragma once

#include "Platform/AppKit/Window.h"

#include <QWidget>

// The marker's picture: a circle in the top square of the view and a line from it down to the
// bottom edge, at the centre, in the selection colour.
class VKTTabbedInsertionPointView : public QWidget
{
    Q_OBJECT

public:
    explicit VKTTabbedInsertionPointView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

/*!
    \brief A marker of where a dragged tab would go: an overlay window (frameless, on top, no
    input, never activated), 8 × 20 at first, showing a VKTTabbedInsertionPointView.

    updateWithPoint() places it for the screen point \a point (Qt's coordinates, y down) and the
    height \a height: the circle's square reaches 4 points above the point and the line \a height
    points below it, that is the frame (x − 4, y − 4, 8, height + 4). It shows the window when
    hidden and logs "insertion point window.frame=%@" at info level.

    \note Main thread.
*/
class VKTTabbedInsertionPointWindow : public Platform::Window
{
    Q_OBJECT

public:
    static constexpr int InitialWidth = 8;
    static constexpr int InitialHeight = 20;

    explicit VKTTabbedInsertionPointWindow(QWidget *parent = nullptr);

    VKTTabbedInsertionPointView *insertionPointView() const { return m_view; }
    void updateWithPoint(const QPointF &point, double height);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    VKTTabbedInsertionPointView *m_view = nullptr;
};
