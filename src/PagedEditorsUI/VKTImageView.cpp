#include "PagedEditorsUI/VKTImageView.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Views/WZMagnificationView.h"

#include <QAbstractScrollArea>
#include <QPainter>

// --- Image view ---

VKTImageView::VKTImageView(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{
    m_sharpTimer.setSingleShot(true);
    m_sharpTimer.setInterval(SharpDrawingDelayMilliseconds);
    connect(&m_sharpTimer, &QTimer::timeout, this, &VKTImageView::drawBeautifully);
}

VKTImageView::~VKTImageView() = default;

void VKTImageView::setImage(const QImage &image)
{
    if (m_image.cacheKey() == image.cacheKey() && m_image.size() == image.size())
        return;
    m_image = image;
    update();
}

bool VKTImageView::pinchIsChanging() const
{
    // The document of the enclosing scroll view is the magnification view; its last pinch
    // event tells whether a pinch is changing the magnification.
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        auto *scroll = qobject_cast<QAbstractScrollArea *>(ancestor);
        if (!scroll)
            continue;
        for (QWidget *inside = parentWidget(); inside && inside != scroll;
             inside = inside->parentWidget()) {
            if (auto *magnification = qobject_cast<WZMagnificationView *>(inside))
                return magnification->magnificationPhase() == quint64(Qt::ZoomNativeGesture);
        }
        return false;
    }
    return false;
}

void VKTImageView::drawRect(QPainter &painter, const Platform::Rect &dirtyRect)
{
    // The smooth drawing that follows a quick one is smooth even while the fingers rest.
    m_fast = !m_sharpRequested && pinchIsChanging();
    m_sharpRequested = false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !m_fast);
    WZView::drawRect(painter, dirtyRect);
    if (!m_image.isNull() && !bounds().isEmpty()) {
        // Centred, scaled down proportionally when larger than the bounds.
        const QSizeF imageSize(m_image.size());
        const QRectF box = bounds().toQRectF();
        const double scale
            = std::min({ 1.0, box.width() / imageSize.width(), box.height() / imageSize.height() });
        const QSizeF shown = imageSize * scale;
        const QRectF target(box.center().x() - shown.width() / 2,
                            box.center().y() - shown.height() / 2, shown.width(), shown.height());
        // Only the dirty part of the image is drawn: a large photo at a small magnification
        // would otherwise be scaled whole for every strip that scrolls in.
        const QRectF part = target.intersected(dirtyRect.toQRectF());
        if (!part.isEmpty()) {
            const QRectF source((part.x() - target.x()) / scale, (part.y() - target.y()) / scale,
                                part.width() / scale, part.height() / scale);
            painter.drawImage(part, m_image, source);
        }
    }
    if (m_fast)
        ++m_fastDraws;
    else
        ++m_sharpDraws;
    m_sharpTimer.stop();
    if (m_fast)
        m_sharpTimer.start();
}

void VKTImageView::drawBeautifully()
{
    m_fast = false;
    m_sharpRequested = true;
    update();
}

// --- Image page view ---

VKTImagePageView::VKTImagePageView(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{
    auto *imageView = new VKTImageView(bounds());
    addSubview(imageView);
    m_imageView = imageView;
}

VKTImagePageView::~VKTImagePageView() = default;

QImage VKTImagePageView::image() const
{
    return m_imageView ? m_imageView->image() : QImage();
}

void VKTImagePageView::setImage(const QImage &image)
{
    if (m_imageView)
        m_imageView->setImage(image);
}

void VKTImagePageView::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    fitImageView();
}

void VKTImagePageView::fitImageView()
{
    if (m_imageView && m_imageView->frame() != bounds())
        m_imageView->setFrame(bounds());
}

void VKTImagePageView::drawRect(QPainter &painter, const Platform::Rect &dirtyRect)
{
    WZView::drawRect(painter, dirtyRect);
    // The thinnest line the device draws, half a window point inside the bounds.
    const Platform::Rect unit = convertRectFromView(Platform::Rect(0, 0, 1, 1), nullptr);
    const Platform::Rect inset
        = bounds().insetBy(std::abs(unit.width()) * 0.5, std::abs(unit.height()) * 0.5);
    painter.setPen(QPen(VKTInterfaceColor::calibratedWhite_0_0_alpha_0_2(), 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(inset.toQRectF());
}
