#pragma once

#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/MediaTime.h"

#include <QPoint>
#include <QPointer>
#include <QSize>

#include <functional>
#include <memory>

namespace Platform {
class MediaAsset;
} // namespace Platform

/*!
    \brief The view that draws the preview of an audio or video asset at a time, with a marker
    pointing at the playhead. The audio and video editor provides it (setMaker()); the preview
    window only carries it.

    showAtPoint() lays the view out for a point of its parent window (in that window's
    coordinates, y down), the edge the playhead lies on and the playhead's length: the view sets
    its own frame() there.
*/
class VKTMultimediaPreviewView : public Platform::View
{
    Q_OBJECT

public:
    using Maker = std::function<VKTMultimediaPreviewView *(
        const std::shared_ptr<Platform::MediaAsset> &asset)>;
    // The maker of the editor module; none until that module is installed.
    static void setMaker(Maker maker);
    static VKTMultimediaPreviewView *make(const std::shared_ptr<Platform::MediaAsset> &asset);

    using Platform::View::View;

    virtual void showAtPoint(const QPoint &point, int playheadEdge, double playheadLength) = 0;
    virtual Platform::MediaTime time() const = 0;
    virtual void setTime(const Platform::MediaTime &time) = 0;
    virtual QSize maxScreenSize() const = 0;
    virtual void setMaxScreenSize(const QSize &size) = 0;
    virtual qint64 audioPreviewMode() const = 0;
    virtual void setAudioPreviewMode(qint64 mode) = 0;
};

/*!
    \brief The small borderless, transparent window that floats above an editor's window and
    shows a preview of a media asset at a time position, pointing at the playhead.

    300 × 240 points at first; not opaque, with a clear background; ignores the mouse (clicks go
    to the editor below); out of the Windows menu; never key or main; shown and hidden without
    animation. The preview view places it: showAtPoint() moves the window over the view's frame
    on the screen and attaches it as a child above the parent window; hide() orders it out with
    alpha 0. The view's settings (time, maximum screen size, audio preview mode) are forwarded;
    without a view the time is zero and the settings read as empty.

    \note Main thread only.
*/
class VKTMultimediaPreviewWindow : public Platform::Window
{
    Q_OBJECT

public:
    explicit VKTMultimediaPreviewWindow(const std::shared_ptr<Platform::MediaAsset> &asset);
    ~VKTMultimediaPreviewWindow() override;

    VKTMultimediaPreviewView *previewView() const { return m_previewView; }

    // \a point in \a parent's coordinates (y down); without a parent window the view's
    // frame is the window's frame as it is.
    void showAtPoint(const QPoint &point, Platform::Window *parent, int playheadEdge,
                     double playheadLength);
    void hide();

    Platform::MediaTime time() const;
    void setTime(const Platform::MediaTime &time);
    QSize maxScreenSize() const;
    void setMaxScreenSize(const QSize &size);
    qint64 audioPreviewMode() const;
    void setAudioPreviewMode(qint64 mode);

private:
    QPointer<VKTMultimediaPreviewView> m_previewView;
};
