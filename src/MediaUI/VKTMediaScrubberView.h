#pragma once

#include "Platform/AppKit/View.h"
#include "Platform/Foundation/MediaTime.h"

class VKTMediaScrubberView;

// Hears the times the user scrubs to.
class VKTMediaScrubberDelegate
{
public:
    virtual ~VKTMediaScrubberDelegate();
    virtual void scrubberDidMoveToTime(VKTMediaScrubberView *scrubber,
                                       const Platform::MediaTime &time)
        = 0;
};

/*!
    \brief The strip on which the whole duration lies from left to right: a one-point red play
    head at the current time, and clicks and drags anywhere turned into the time under the
    pointer, told to the delegate (which seeks; the play head follows the next current time).
    Times beyond the ends are reported as they are: the player keeps its seeks in the medium.

    \note Main thread only.
*/
class VKTMediaScrubberView : public Platform::View
{
    Q_OBJECT

public:
    explicit VKTMediaScrubberView(const Platform::Rect &frame, QWidget *parent = nullptr);
    ~VKTMediaScrubberView() override;

    VKTMediaScrubberDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTMediaScrubberDelegate *delegate) { m_delegate = delegate; }
    Platform::MediaTime duration() const { return m_duration; }
    void setDuration(const Platform::MediaTime &duration);
    Platform::MediaTime currentTime() const { return m_currentTime; }
    void setCurrentTime(const Platform::MediaTime &time);

    Platform::View *handleView() const { return m_handleView; }
    // Places the play head at the current time's share of the width less one point.
    void updateHandlePosition();
    // Tells the delegate the time under \a x (bounds coordinates).
    void handleMouseEventAtX(double x);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    VKTMediaScrubberDelegate *m_delegate = nullptr;
    Platform::View *m_handleView = nullptr;
    Platform::MediaTime m_duration = Platform::MediaTime::zero();
    Platform::MediaTime m_currentTime = Platform::MediaTime::zero();
};
