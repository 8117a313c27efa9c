#include "PagedEditorsUI/VKTImageDocumentEditorArea.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "EditorsUI/Printing/VKTImageDocumentPrintingView.h"
#include "Margin/VKTRectOverlay.h"
#include "MarginUI/VKTOverlayView.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "PagedEditors/VKTImageFrames.h"
#include "PagedEditors/VKTPagedEditorRules.h"
#include "PagedEditorsUI/PagedEditorsUILogging.h"
#include "PagedEditorsUI/VKTImageView.h"
#include "PagedEditorsUI/VKTPagedDocumentView.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Positions/VKTImageRectLocator.h"

#include <QFile>
#include <QPainter>
#include <QTimer>
#include <QTransform>

#include <cmath>

using namespace Qt::StringLiterals;
namespace Rules = VKTPagedEditorRules;

namespace {

constexpr qint64 imageLoadErrorCode = 259;

Platform::Error imageLoadError(const VKTDocument *document)
{
    const QString description
        = VKTLocalization::VKTLocalizedString(
              "Could not load image document \"%@\" (Error code: %llu)",
              u"Could not load image document \"%1\" (Error code: %2)"_s)
              .arg(document ? document->name() : QString(), QString::number(imageLoadErrorCode));
    return Platform::Error::make(VKTErrorDomain, imageLoadErrorCode, description);
}

const VKTImageRectLocator *imageRectLocator(const VKTLocatorPtr &locator)
{
    return dynamic_cast<const VKTImageRectLocator *>(locator.get());
}

// The print page of one frame: an unflipped view of the frame's size at the origin, decoding
// its frame only when drawn (through the editor's frames, which keep three).
class ImagePrintPageView : public QWidget
{
public:
    ImagePrintPageView(std::function<QImage()> image, const QSize &size)
        : m_image(std::move(image))
    {
        setGeometry(QRect(QPoint(0, 0), size));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QImage image = m_image();
        if (image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(rect()), image);
    }

private:
    std::function<QImage()> m_image;
};

} // namespace

const Platform::ObjectClass &VKTImageDocumentEditorArea::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTImageDocumentEditorArea>(
                                 u"VKTImageDocumentEditorArea"_s)
                                 .build();
    return info;
}

VKTImageDocumentEditorArea *VKTImageDocumentEditorArea::make(
    VKTDocument *document, VKTWindowedProjectController *projectController, Platform::Error *error)
{
    auto editor = std::make_unique<VKTImageDocumentEditorArea>(document, projectController);
    if (!editor->initialize(error))
        return nullptr;
    return editor.release();
}

VKTImageDocumentEditorArea::VKTImageDocumentEditorArea(
    VKTDocument *document, VKTWindowedProjectController *projectController, QObject *parent)
    : VKTPagedDocumentEditorArea(document, projectController, parent)
{ }

VKTImageDocumentEditorArea::~VKTImageDocumentEditorArea() = default;

// --- Loading ---

bool VKTImageDocumentEditorArea::loadDocument(Platform::Error *error)
{
    VKTMedium *medium = document() ? document()->medium() : nullptr;
    VKTContentHandle *handle = medium ? medium->contentHandle() : nullptr;
    const VKTContent *content = handle ? handle->mainContent() : nullptr;
    const QUrl url = content ? content->currentURL() : QUrl();
    // A document without a content file is as unloadable as one whose file is no image: the
    // user is told which document, not left with an empty alert.
    QByteArray data;
    if (url.isLocalFile()) {
        QFile file(url.toLocalFile());
        if (file.open(QIODevice::ReadOnly)) {
            data = file.readAll();
            if (file.error() != QFileDevice::NoError)
                data.clear();
        } else {
            TAVREL_LOG(lcPagedEditorsUI, Warning).noquote()
                << "Cannot read the image file" << url.toLocalFile() << ':' << file.errorString();
        }
    } else {
        TAVREL_LOG(lcPagedEditorsUI, Warning).noquote()
            << "The image document" << (document() ? document()->name() : QString())
            << "has no content file";
    }
    auto frames = std::make_unique<VKTImageFrames>(std::move(data));
    if (frames->count() == 0) {
        if (error)
            *error = imageLoadError(document());
        return false;
    }
    m_rotation = 0;
    m_flipped = false;
    m_frames = std::move(frames);
    setPageIndex(0);
    setNumberOfPages(quint64(m_frames->count()));
    return true;
}

// --- Pages ---

Platform::Rect VKTImageDocumentEditorArea::boundsForPage(quint64 index) const
{
    const QSize size = m_frames ? m_frames->size(qsizetype(index)) : QSize();
    if (size.isEmpty())
        return {};
    return Platform::Rect(0, 0, size.width(), size.height());
}

Platform::Size VKTImageDocumentEditorArea::rotatedSizeForPage(quint64 index) const
{
    const Platform::Rect bounds = boundsForPage(index);
    if (m_rotation == 0)
        return bounds.size;
    const QRectF turned = QTransform().rotate(double(m_rotation)).mapRect(bounds.toQRectF());
    return Platform::Size(turned.width(), turned.height());
}

QImage VKTImageDocumentEditorArea::shownImageForPage(quint64 page) const
{
    const QImage image = m_frames ? m_frames->image(qsizetype(page)) : QImage();
    const Platform::Size turned = rotatedSizeForPage(page);
    if (m_rotation == 0 || image.isNull() || turned.width <= 0 || turned.height <= 0)
        return image;
    // Drawn centred into an image of the turned size, mirrored first when flipped.
    QImage shown(QSize(int(std::ceil(turned.width)), int(std::ceil(turned.height))),
                 QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    QPainter painter(&shown);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.translate(shown.width() / 2.0, shown.height() / 2.0);
    painter.rotate(-double(m_rotation));
    if (m_flipped)
        painter.scale(1, -1);
    painter.drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
    return shown;
}

VKTImagePageView *VKTImageDocumentEditorArea::updatePageViewAtIndex(qsizetype index, quint64 page)
{
    VKTPagedDocumentView *container = pagedDocumentView();
    const QList<Platform::View *> views
        = container ? container->subviews() : QList<Platform::View *>();
    auto *pageView = dynamic_cast<VKTImagePageView *>(views.value(index));
    if (!pageView)
        return nullptr;
    pageView->setImage(shownImageForPage(page));
    return pageView;
}

void VKTImageDocumentEditorArea::updateDocumentView()
{
    VKTPagedDocumentView *container = pagedDocumentView();
    if (!container)
        return;
    // One page at a time: one page view with frames, none without.
    const qsizetype wanted = m_frames && m_frames->count() > 0 ? 1 : 0;
    QList<Platform::View *> views = container->subviews();
    while (views.size() < wanted) {
        auto *pageView = new VKTImagePageView(Platform::Rect());
        container->addSubview(pageView);
        views.append(pageView);
    }
    while (views.size() > wanted) {
        Platform::View *surplus = views.takeLast();
        surplus->removeFromSuperview();
        surplus->deleteLater();
    }
    if (wanted > 0) {
        const quint64 page = pageIndex();
        updatePageViewAtIndex(0, page);
        const Platform::Size size = rotatedSizeForPage(page);
        const Platform::Size rounded(std::ceil(size.width), std::ceil(size.height));
        setPageLayout({ Platform::Rect(Platform::Point(), size) }, rounded, rounded);
        // The next frame is decoded once this one is on screen, so turning to it is quick.
        const quint64 next = page + 1;
        if (next < numberOfPages()) {
            const QPointer<VKTImageDocumentEditorArea> self(this);
            QTimer::singleShot(0, this, [self, next] {
                if (self && self->m_frames && self->pageIndex() + 1 == next)
                    self->m_frames->image(qsizetype(next));
            });
        }
    } else {
        setPageLayout({}, Platform::Size(), Platform::Size());
    }
    setLoadingDocument(false);
    performDeferredBlocksAfterLoading();
}

// --- Conversions ---

// Page coordinates are the page view's own (flipped, one point a pixel, its bounds its frame's
// size), so converting is moving by the page view's frame in the container: computed from the
// frame rather than through the window, so that stored rectangles keep whole numbers.

Platform::View *VKTImageDocumentEditorArea::pageViewForPage(quint64 index) const
{
    VKTPagedDocumentView *container = pagedDocumentView();
    if (!container)
        return nullptr;
    const QList<Platform::View *> views = container->subviews();
    if (continuousScrolling() && index < quint64(views.size()))
        return views.at(qsizetype(index));
    if (index == pageIndex() && !views.isEmpty())
        return views.first();
    return nullptr;
}

Platform::Rect VKTImageDocumentEditorArea::convertRectFromPage(const Platform::Rect &rect,
                                                               quint64 index) const
{
    const Platform::View *page = pageViewForPage(index);
    return page ? Rules::rectFromPage(rect, page->frame()) : Platform::Rect();
}

Platform::Rect VKTImageDocumentEditorArea::convertRectToPage(const Platform::Rect &rect,
                                                             quint64 index) const
{
    const Platform::View *page = pageViewForPage(index);
    return page ? Rules::rectToPage(rect, page->frame()) : Platform::Rect();
}

Platform::Point VKTImageDocumentEditorArea::convertPointFromPage(const Platform::Point &point,
                                                                 quint64 index) const
{
    const Platform::View *page = pageViewForPage(index);
    return page ? Rules::pointFromPage(point, page->frame()) : Platform::Point();
}

Platform::Point VKTImageDocumentEditorArea::convertPointToPage(const Platform::Point &point,
                                                               quint64 index) const
{
    const Platform::View *page = pageViewForPage(index);
    return page ? Rules::pointToPage(point, page->frame()) : Platform::Point();
}

// --- Locators ---

QVariant VKTImageDocumentEditorArea::rangeForLocator(const VKTLocatorPtr &) const
{
    return {};
}

QVariant VKTImageDocumentEditorArea::rectForLocator(const VKTLocatorPtr &locator) const
{
    const VKTImageRectLocator *rect = imageRectLocator(locator);
    if (!rect || (!continuousScrolling() && rect->pageIndex() != pageIndex()))
        return {};
    return VKTPagedRectBoxing::valueWithPagedRect(
        VKTPagedRectMake(rect->pageIndex(), rect->rect()));
}

QList<quint64> VKTImageDocumentEditorArea::pageIndexesForLocator(const VKTLocatorPtr &locator) const
{
    const VKTImageRectLocator *rect = imageRectLocator(locator);
    return rect ? QList<quint64> { rect->pageIndex() } : QList<quint64>();
}

Platform::Rect VKTImageDocumentEditorArea::boundsForLocator(const VKTLocatorPtr &locator) const
{
    const QVariant rect = rectForLocator(locator);
    if (!rect.isValid())
        return {};
    const VKTPagedRect paged = VKTPagedRectBoxing::pagedRectValue(rect);
    return convertRectFromPage(paged.rect, paged.pageIndex);
}

VKTLocatorPtr VKTImageDocumentEditorArea::locatorForOverlay(const VKTOverlay *overlay) const
{
    const auto *rect = dynamic_cast<const VKTRectOverlay *>(overlay);
    TAVREL_ASSERT(rect, u"Unexpected case"_s);
    const VKTPagedRect paged = VKTPagedRectBoxing::pagedRectValue(rect->rect());
    return std::make_shared<VKTImageRectLocator>(paged.pageIndex, paged.rect);
}

bool VKTImageDocumentEditorArea::hasTemporarySelection() const
{
    const auto *rect = dynamic_cast<const VKTRectOverlay *>(selectionOverlay());
    if (!rect)
        return false;
    const Platform::Rect drawn = VKTPagedRectBoxing::pagedRectValue(rect->rect()).rect;
    return drawn.width() > 0 && drawn.height() > 0;
}

// --- Printing ---

void VKTImageDocumentEditorArea::loadPrintingView()
{
    setPrintingView(std::make_unique<VKTImageDocumentPrintingView>());
    loadDocumentViewForPrint();
    loadMarginViewForPrint();
    loadOverlayViewForPrint();
}

void VKTImageDocumentEditorArea::loadDocumentViewForPrint()
{
    auto *printing = dynamic_cast<VKTImageDocumentPrintingView *>(printingView());
    m_printPageViews.clear();
    QList<QWidget *> views;
    for (quint64 page = 0; page < numberOfPages(); ++page) {
        const QPointer<VKTImageDocumentEditorArea> self(this);
        const Platform::Size size = rotatedSizeForPage(page);
        auto view = std::make_unique<ImagePrintPageView>(
            [self, page] { return self ? self->shownImageForPage(page) : QImage(); },
            QSize(int(std::ceil(size.width)), int(std::ceil(size.height))));
        views.append(view.get());
        m_printPageViews.push_back(std::move(view));
    }
    if (printing)
        printing->setPageViews(views);
    setDocumentViewForPrint(views.value(0));
}

Platform::Rect VKTImageDocumentEditorArea::printRectForPagedRect(const VKTPagedRect &paged) const
{
    if (paged.pageIndex >= quint64(m_printPageViews.size()))
        return {};
    // The print pages are unflipped: y counts from the page's bottom edge.
    const double height = m_printPageViews.at(size_t(paged.pageIndex))->height();
    const Platform::Rect &r = paged.rect;
    return Platform::Rect(r.minX(), height - r.minY() - r.height(), r.width(), r.height());
}

Platform::Rect
VKTImageDocumentEditorArea::boundsForLocatorForPrinting(const VKTLocatorPtr &locator) const
{
    const QVariant rect = rectForLocator(locator);
    if (!rect.isValid())
        return {};
    return printRectForPagedRect(VKTPagedRectBoxing::pagedRectValue(rect));
}

Platform::Rect VKTImageDocumentEditorArea::overlayRectForRect(VKTOverlayView *view,
                                                              const QVariant &rect)
{
    if (!view || view != printOverlayView())
        return VKTPagedDocumentEditorArea::overlayRectForRect(view, rect);
    const auto *printing = dynamic_cast<VKTPagedDocumentPrintingView *>(printingView());
    if (!printing || !rect.isValid())
        return {};
    const VKTPagedRect paged = VKTPagedRectBoxing::pagedRectValue(rect);
    if (printing->currentPage() < 0 || paged.pageIndex != quint64(printing->currentPage()))
        return {};
    return printRectForPagedRect(paged);
}
