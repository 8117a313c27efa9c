/*
 * Carries a media preview view in a floating window and places both at a playhead. The view comes
 * from a maker that another module registers through setMaker(). The constructor asks for it once,
 * so a window built while no maker is set stays without a view. showAtPoint() lets the view lay
 * itself out, moves the window to the resulting frame and then resets the view to the window's
 * origin. The remaining accessors forward to the view or return a neutral value.
 */
#include "ProjectWindowUI/VKTMultimediaPreviewWindow.h"

#include "Platform/Foundation/Rect.h"
#include "ProjectControllerUI/VKTHudWindow.h"

namespace {

// The maker is a function-local static, constructed on first use, so setMaker() may run during
// start-up whatever the order of static initialisation.
VKTMultimediaPreviewView::Maker &previewMaker()
{
    static VKTMultimediaPreviewView::Maker maker;
    return maker;
}

} // namespace

void VKTMultimediaPreviewView::setMaker(Maker maker)
{
    previewMaker() = std::move(maker);
}

VKTMultimediaPreviewView *
VKTMultimediaPreviewView::make(const std::shared_ptr<Platform::MediaAsset> &asset)
{
    return previewMaker() ? previewMaker()(asset) : nullptr;
}

VKTMultimediaPreviewWindow::VKTMultimediaPreviewWindow(
    const std::shared_ptr<Platform::MediaAsset> &asset)
    : Platform::Window(nullptr)
{
    VKTMakeOverlayWindow(*this);
    resize(300, 240);
    auto *content = new Platform::View(this);
    content->setAutoFillBackground(false);
    setContentView(content);
    m_previewView = VKTMultimediaPreviewView::make(asset);
    if (m_previewView)
        m_previewView->setParent(content);
}

VKTMultimediaPreviewWindow::~VKTMultimediaPreviewWindow() = default;

void VKTMultimediaPreviewWindow::showAtPoint(const QPoint &point, Platform::Window *parent,
                                             int playheadEdge, double playheadLength)
{
    if (!m_previewView)
        return;
    // The view must lay itself out before its geometry is read. It does so anew at each showing,
    // which replaces the (0, 0) origin set below on the previous one.
    m_previewView->showAtPoint(point, playheadEdge, playheadLength);
    QRect frame = m_previewView->geometry();
    // From parent coordinates to the screen: a view frame at (20, 30) in a parent at (100, 50)
    // puts the window at (120, 80).
    if (parent)
        frame.translate(parent->geometry().topLeft());
    setWindowOpacity(1.0);
    setGeometry(frame);
    // The view fills the window: its frame at the content view's origin, of the same size.
    m_previewView->setFrame(Platform::Rect(0, 0, frame.width(), frame.height()));
    m_previewView->show();
    if (parent && parentWindow() != parent)
        parent->addChildWindow(this);
    orderFront();
}

void VKTMultimediaPreviewWindow::hide()
{
    orderOut();
    setWindowOpacity(0.0);
}

Platform::MediaTime VKTMultimediaPreviewWindow::time() const
{
    return m_previewView ? m_previewView->time() : Platform::MediaTime::zero();
}

void VKTMultimediaPreviewWindow::setTime(const Platform::MediaTime &time)
{
    if (m_previewView)
        m_previewView->setTime(time);
}

QSize VKTMultimediaPreviewWindow::maxScreenSize() const
{
    return m_previewView ? m_previewView->maxScreenSize() : QSize();
}

void VKTMultimediaPreviewWindow::setMaxScreenSize(const QSize &size)
{
    if (m_previewView)
        m_previewView->setMaxScreenSize(size);
}

qint64 VKTMultimediaPreviewWindow::audioPreviewMode() const
{
    return m_previewView ? m_previewView->audioPreviewMode() : 0;
}

void VKTMultimediaPreviewWindow::setAudioPreviewMode(qint64 mode)
{
    if (m_previewView)
        m_previewView->setAudioPreviewMode(mode);
}
