#pragma once

#include "Platform/AppKit/Cursor.h"
#include "Platform/AppKit/TrackingArea.h"
#include "Platform/AppKit/View.h"

#include <QColor>
#include <QPointer>

#include <memory>
#include <optional>

class VKTMultimediaResizingHandleView;

// Decides where a resizing handle may go and hears what it does.
class VKTMultimediaResizingHandleViewDelegate
{
public:
    virtual ~VKTMultimediaResizingHandleViewDelegate();
    // Sets \a furthestLegalPosition (starting at \a position) to the legal y nearest to it.
    virtual bool resizingHandleCanMoveToPosition(VKTMultimediaResizingHandleView *handle,
                                                 double position, double *furthestLegalPosition)
        = 0;
    virtual bool resizingHandleCanMoveUpward(VKTMultimediaResizingHandleView *handle) = 0;
    virtual bool resizingHandleCanMoveDownward(VKTMultimediaResizingHandleView *handle) = 0;
    virtual void resizingHandleDidMoveToYPosition(VKTMultimediaResizingHandleView *handle,
                                                  double position)
        = 0;
    virtual void resizingHandleDidEndResizing(VKTMultimediaResizingHandleView *handle) = 0;
    virtual void resizingHandleDidClickHandle(VKTMultimediaResizingHandleView *handle) = 0;
    virtual void resizingHandleDidHighlight(VKTMultimediaResizingHandleView *handle,
                                            bool highlighted)
        = 0;
};

/*!
    \brief A horizontal drag handle in the media editor's time margin: a one-point line across
    its width, 2 points above its bottom edge, highlighted while the pointer is over it, with an
    up, down or up-down resize cursor in the 7 points around the line as its delegate allows, and
    moved only vertically, to the position its delegate declares legal, while it is dragged. The
    delegate turns positions into times and commits the change when the drag ends. Not flipped.

    \note Main thread only.
*/
class VKTMultimediaResizingHandleView : public Platform::View, public Platform::TrackingAreaOwner
{
    Q_OBJECT

public:
    static constexpr double Padding = 2.0;

    explicit VKTMultimediaResizingHandleView(const Platform::Rect &frame,
                                             QWidget *parent = nullptr);
    ~VKTMultimediaResizingHandleView() override;

    VKTMultimediaResizingHandleViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTMultimediaResizingHandleViewDelegate *delegate);

    bool isHighlighted() const { return m_highlighted; }
    // An invalid colour is the default line colour; an invalid highlight colour is the colour.
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor highlightColor() const { return m_highlightColor; }
    void setHighlightColor(const QColor &color);
    // The colour the line is drawn in now.
    QColor lineColor() const;

    // The line's y in the superview: the frame's origin y + the padding.
    double yPosition() const { return frame().origin.y + Padding; }
    // The resize cursor the delegate allows; none when it allows neither direction.
    std::optional<Platform::Cursor> cursor() const;

    // Drags to \a superviewY (superview coordinates), as a mouse drag does.
    void dragTo(double superviewY);

    void mouseEntered(const Platform::TrackingEvent &event) override;
    void mouseExited(const Platform::TrackingEvent &event) override;

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void resetCursorRects();
    void setHighlighted(bool highlighted);

    VKTMultimediaResizingHandleViewDelegate *m_delegate = nullptr;
    bool m_highlighted = false;
    QColor m_color;
    QColor m_highlightColor;
    std::shared_ptr<Platform::TrackingArea> m_trackingArea;
};
