/*
 * Shows a dragged image in a borrowed-looking overlay window that follows the cursor and
 * cross-fades when the image changes. Two image views lie in that window; one is active and the
 * other takes the next image, after which they swap roles. startDrag() must come first, since it
 * sets the offset, size and active view that the later calls use. endDragWithSlideBack() fades the
 * window out, and the completion cleans up unless a newer drag has begun.
 */
#include "Areas/VKTDragEffectManager.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Window.h"

#include <QCursor>
#include <QPainter>

#include <cmath>

VKTDragEffectImageView::VKTDragEffectImageView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VKTDragEffectImageView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void VKTDragEffectImageView::setAlphaValue(double alpha)
{
    m_alpha = alpha;
    update();
}

// The image is stretched to the view's whole rectangle, so animating the geometry scales the
// picture; smooth transformation keeps that from looking jagged.
void VKTDragEffectImageView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull() || m_alpha <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(m_alpha);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), m_image);
}

// The window has no parent and is deleted by the destructor; the image views are its children and
// go with it. The clear palette and disabled background fill leave only the image to be seen.
VKTDragEffectManager::VKTDragEffectManager(QObject *parent)
    : QObject(parent)
{
    auto *window = new Platform::Window;
    window->setLevel(Platform::WindowLevel::Overlay);
    window->setExcludedFromWindowsMenu(true);
    window->setObjectName(QStringLiteral("VKTDragEffectWindow"));
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, VKTInterfaceColor::clear());
    window->setPalette(palette);
    window->setAutoFillBackground(false);
    window->setGeometry(0, 0, int(WindowSize), int(WindowSize));
    m_window = window;
    m_imageViewA = new VKTDragEffectImageView(window);
    m_imageViewB = new VKTDragEffectImageView(window);
    for (VKTDragEffectImageView *view : { m_imageViewA.data(), m_imageViewB.data() })
        view->setGeometry(window->rect());
}

VKTDragEffectManager::~VKTDragEffectManager()
{
    delete m_window;
}

// The instance belongs to the application object. If it is destroyed, the QPointer becomes null
// and the next call makes a new one.
VKTDragEffectManager *VKTDragEffectManager::sharedInstance()
{
    // Main thread only, like every window.
    static QPointer<VKTDragEffectManager> shared;
    if (!shared)
        shared = new VKTDragEffectManager(QCoreApplication::instance());
    return shared;
}

VKTDragEffectImageView *VKTDragEffectManager::activeImageView() const
{
    return m_imageViewAActive ? m_imageViewA : m_imageViewB;
}

// Rounds down rather than toward zero, so odd differences shift the same way: 75 in a width of 100
// gives 12, and 100 in a width of 75 gives -13.
QRect VKTDragEffectManager::centredFrame(const QSize &size) const
{
    const QRect content = m_window->rect();
    return QRect(int(std::floor(content.x() + (content.width() - size.width()) / 2.0)),
                 int(std::floor(content.y() + (content.height() - size.height()) / 2.0)),
                 size.width(), size.height());
}

void VKTDragEffectManager::startDrag(const Platform::Rect &sourceRect, const QPointF &startPoint,
                                     const QSizeF &offset, const QImage &image)
{
    // Outdates the completion of any fade still running from an earlier drag, which would
    // otherwise hide the window under the new one.
    ++m_generation;
    m_sourceRect = sourceRect;
    m_startPoint = startPoint;
    m_offset = offset;
    const QSize size = image.isNull() ? QSize(int(WindowSize), int(WindowSize))
                                      : image.deviceIndependentSize().toSize();
    // Must precede the centredFrame() calls, which measure the window. The size is in
    // device-independent units: 200 pixels at a ratio of 2 make 100.
    m_window->resize(size);
    m_imageViewAActive = true;
    m_imageViewA->setGeometry(centredFrame(size));
    m_imageViewA->setImage(image);
    m_imageViewA->setAlphaValue(1.0);
    m_imageViewB->setGeometry(centredFrame(size));
    m_imageViewB->setImage({});
    m_imageViewB->setAlphaValue(0.0);
    moveWindowToPoint(startPoint, offset, false);
    // Made transparent before it is shown, so the window fades in instead of flashing up.
    m_window->setWindowOpacity(0.0);
    m_window->show();
    m_window->raise();
    Platform::AnimationContext::runAnimationGroup([&](Platform::AnimationContext &context) {
        context.setDuration(0.125);
        context.animate(m_window, "windowOpacity", 1.0);
    });
}

// The window follows the cursor on every call; the cross-fade runs only if the image differs from
// the active one.
void VKTDragEffectManager::updatePositionWithImage(const QImage &image)
{
    moveWindowToPoint(QCursor::pos(), m_offset, false);
    VKTDragEffectImageView *active = activeImageView();
    if (image == active->image())
        return;
    VKTDragEffectImageView *other = m_imageViewAActive ? m_imageViewB : m_imageViewA;
    other->setImage(image);
    // The incoming view starts at the outgoing view's frame and then moves to its own, so both
    // appear to change size as one picture.
    other->setGeometry(active->geometry());
    other->raise();
    const QSize size = image.deviceIndependentSize().toSize();
    Platform::AnimationContext::runAnimationGroup([&](Platform::AnimationContext &context) {
        context.setDuration(0.2);
        context.animate(active, "alphaValue", 0.0);
        context.animate(other, "alphaValue", 1.0);
        context.animate(other, "geometry", centredFrame(size));
    });
    // Swapped at once, not when the fade ends, so the next call compares with the incoming image.
    m_imageViewAActive = !m_imageViewAActive;
}

void VKTDragEffectManager::endDragWithSlideBack(bool slideBack)
{
    if (slideBack)
        moveWindowToPoint(m_startPoint, m_offset, true);
    // The completion compares this copy with the current value: a fade begun in generation 3 does
    // nothing once startDrag() has made it 4. The QPointer covers a manager deleted in the
    // meantime.
    const quint64 generation = m_generation;
    QPointer<VKTDragEffectManager> self(this);
    Platform::AnimationContext::runAnimationGroup(
        [&](Platform::AnimationContext &context) {
            context.animate(m_window, "windowOpacity", 0.0);
        },
        [self, generation] {
            // The fade finished with the window transparent: the drag is over.
            if (self && self->m_generation == generation && self->m_window
                && self->m_window->windowOpacity() <= 0.0)
                self->orderOutAndCleanUp();
        });
}

void VKTDragEffectManager::moveWindowToPoint(const QPointF &point, const QSizeF &offset,
                                             bool animate)
{
    // The offset is the distance from the window's origin to the point: (300, 200) with an offset
    // of 20 by 10 puts the origin at (280, 190).
    const QPoint origin = (point - QPointF(offset.width(), offset.height())).toPoint();
    if (animate) {
        Platform::AnimationContext::runAnimationGroup([&](Platform::AnimationContext &context) {
            context.setDuration(0.15);
            context.animate(m_window, "pos", origin);
        });
    } else {
        m_window->move(origin);
    }
    m_window->update();
}

// Hides the window before dropping the images, so it is never seen empty, and releases their pixel
// data between drags.
void VKTDragEffectManager::orderOutAndCleanUp()
{
    m_window->hide();
    m_sourceRect = Platform::Rect();
    m_offset = QSizeF(0, 0);
    m_startPoint = QPointF();
    m_imageViewAActive = true;
    m_imageViewA->setImage({});
    m_imageViewB->setImage({});
}
