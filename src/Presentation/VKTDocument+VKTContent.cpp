#include "Presentation/VKTDocument+VKTContent.h"

#include "Common/NSImage+VKTMultipage.h"
#include "Common/NSImage+VKTSubImage.h"
#include "Common/VKTProgressMonitor.h"
#include "Media/VKTAVURLAssetCache.h"
#include "Media/VKTAudioWaveformGenerator.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Semaphore.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFLocator.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/PresentationLogging.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>

namespace VKTDocumentView {

namespace {

constexpr double contentMapWorldSize = 268435456.0; // 2^28 map points a side
constexpr double contentEarthRadius = 6378137.0; // metres, at the equator
constexpr double contentGeoSquareMetres = 50.0;
constexpr double contentWaveformWidth = 1000.0;
constexpr double contentWaveformHeight = 300.0;
// How often a waiting audio image looks at its progress monitor.
constexpr std::chrono::milliseconds contentWaitSlice(20);

std::atomic<qint64> contentAudioImageWaitMilliseconds { 60000 };

const VKTContent *contentMain(VKTDocument *document)
{
    VKTMedium *medium = document ? document->medium() : nullptr;
    VKTContentHandle *handle = medium ? medium->contentHandle() : nullptr;
    return handle ? handle->mainContent() : nullptr;
}

QUrl contentMainURL(VKTDocument *document)
{
    const VKTContent *content = contentMain(document);
    return content ? content->currentURL() : QUrl();
}

QByteArray contentMainData(VKTDocument *document, bool *read)
{
    *read = false;
    const QUrl url = contentMainURL(document);
    if (!url.isLocalFile())
        return QByteArray();
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        TAVREL_LOG(lcPresentation, Warning).noquote()
            << "Cannot read the content file" << url.toLocalFile() << ':' << file.errorString();
        return QByteArray();
    }
    QByteArray data = file.readAll();
    *read = file.error() == QFileDevice::NoError;
    return data;
}

std::shared_ptr<Platform::PDFDocument> contentPDFDocument(VKTDocument *document)
{
    bool read = false;
    const QByteArray data = contentMainData(document, &read);
    if (!read)
        return nullptr;
    Platform::Error error;
    auto pdf = Platform::PDFDocument::documentWithData(data, &error);
    if (!pdf) {
        TAVREL_LOG(lcPresentation, Warning).noquote()
            << "Cannot open the PDF document" << contentMainURL(document).toLocalFile() << ':'
            << error.debugDescription();
        return nullptr;
    }
    if (pdf->pageCount() <= 0)
        return nullptr;
    return pdf;
}

// The page-drawing transform of the content images: turned by θ = −rotation · π / 180, stretched
// to whole points, moved to the origin. \a bounds receives B, the turned crop box.
QTransform contentPageTransform(const Platform::PDFPage &page, QRectF *bounds)
{
    const Platform::Rect crop = page.cropBox();
    const QRectF cropRect(crop.minX(), crop.minY(), crop.width(), crop.height());
    // θ = −rotation · π / 180, in degrees, so that quarter turns are exact (no 100.0000001).
    QTransform rotation;
    rotation.rotate(-double(page.rotation()));
    const QRectF b = rotation.mapRect(cropRect);
    *bounds = b;
    const double sx = b.width() > 0 ? std::ceil(b.width()) / b.width() : 1;
    const double sy = b.height() > 0 ? std::ceil(b.height()) / b.height() : 1;
    // A page point is turned first, then stretched, then moved by (−B.x, −B.y).
    return rotation * QTransform::fromScale(sx, sy)
        * QTransform::fromTranslate(-b.x() * sx, -b.y() * sy);
}

// The whole pixels of an extent in points, rounded up; an empty size (which the page drawing
// refuses with a Warning) for an extent that is not finite or beyond the page images' limits of
// 16,384 pixels a side and 2^26 pixels in all, before any conversion to int can overflow.
QSize contentPixelSize(double width, double height)
{
    const double w = std::ceil(width), h = std::ceil(height);
    if (!(w >= 1) || !(h >= 1) || w > 16384 || h > 16384 || w * h > double(qint64(1) << 26))
        return QSize();
    return QSize(int(w), int(h));
}

QImage contentPageImage(const Platform::PDFPage &page)
{
    QRectF bounds;
    contentPageTransform(page, &bounds);
    return page.renderedImage(contentPixelSize(bounds.width(), bounds.height()), true);
}

QImage contentFirstPageImage(VKTDocument *document)
{
    const auto pdf = contentPDFDocument(document);
    const auto page = pdf ? pdf->pageAtIndex(0) : nullptr;
    return page ? contentPageImage(*page) : QImage();
}

// The page part under \a rect (page space), as the whole page image draws it.
QImage contentPagePartImage(const Platform::PDFPage &page, const Platform::Rect &rect)
{
    QRectF bounds;
    const QTransform transform = contentPageTransform(page, &bounds);
    const QRectF r
        = transform.mapRect(QRectF(rect.minX(), rect.minY(), rect.width(), rect.height()));
    const QSize size = contentPixelSize(r.width(), r.height());
    if (size.isEmpty() || !std::isfinite(r.x()) || !std::isfinite(r.y()))
        return QImage();
    const double height = size.height();
    const QImage whole = contentPageImage(page);
    if (whole.isNull())
        return QImage();
    QImage part(size, QImage::Format_RGB32);
    part.fill(Qt::white);
    QPainter painter(&part);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Both images have their origin at the lower left in the drawing: the page image's row 0
    // lies at y = its height, the part's at y = R.y + its height.
    painter.drawImage(QPointF(-r.x(), r.y() + height - whole.height()), whole);
    painter.end();
    return part;
}

// The highlighted page part of a PDF text locator (its start page only).
QImage contentHighlightedPageImage(const Platform::PDFPage &page, const VKTPDFLookupTable &table,
                                   const VKTPDFTextLocator &locator)
{
    const VKTPagedRange paged = locator.pagedRange();
    const quint64 pageIndex = paged.start.pageIndex;
    if (pageIndex >= table.numberOfPages())
        return QImage();
    const quint64 count = table.numberOfCharactersForPage(pageIndex);
    const quint64 start = paged.start.location;
    if (start > count)
        return QImage();
    quint64 length = 0;
    if (paged.end.pageIndex == pageIndex) {
        if (paged.end.location < start)
            return QImage();
        length = std::min(paged.end.location, count) - start;
    } else if (paged.end.pageIndex > pageIndex) {
        length = count - start;
    } else {
        return QImage();
    }
    const Platform::Range range { qint64(start), qint64(length) };
    const Platform::Rect bounds = table.rectForRange(range, pageIndex, 1);
    if (!(bounds.width() > 0) || !(bounds.height() > 0))
        return QImage();

    // The page in page space, unturned: pixel (0, 0) at the crop box's top left corner.
    const Platform::Rect crop = page.cropBox();
    const QSize size = contentPixelSize(crop.width(), crop.height());
    QImage image = page.renderedImage(size, false);
    if (image.isNull())
        return QImage();
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double sx = size.width() / crop.width(), sy = size.height() / crop.height();
    auto toImage = [&](const Platform::Rect &r) {
        return QRectF((r.minX() - crop.minX()) * sx, (crop.maxY() - r.maxY()) * sy, r.width() * sx,
                      r.height() * sy);
    };
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillRect(toImage(bounds), Qt::white);
    const QColor highlight = QColor::fromRgbF(0.737f, 0.835f, 0.933f, 0.6f);
    for (const Platform::Rect &line : table.rectsForRange(range, pageIndex, 1))
        painter.fillRect(toImage(line), highlight);
    painter.end();
    // Cut out measured from the bottom edge (page space).
    return VKTSubImage::subImageWithRect(image,
                                         Platform::Rect((bounds.minX() - crop.minX()) * sx,
                                                        (bounds.minY() - crop.minY()) * sy,
                                                        bounds.width() * sx, bounds.height() * sy),
                                         false);
}

// The quotations of the first layer that has any, layers and quotations ordered by creation
// date, then name, so that equal content gives equal keys and extents.
template<class T> void contentSortByCreationThenName(QList<T *> &objects)
{
    std::stable_sort(objects.begin(), objects.end(), [](const T *a, const T *b) {
        if (a->creationDate() != b->creationDate())
            return a->creationDate() < b->creationDate();
        return a->name() < b->name();
    });
}

QList<VKTQuotation *> contentGeoQuotations(VKTDocument *document)
{
    QList<VKTLayer *> layers = document->layers();
    contentSortByCreationThenName(layers);
    for (VKTLayer *layer : layers) {
        QList<VKTQuotation *> quotations = layer->quotations();
        if (quotations.isEmpty())
            continue;
        contentSortByCreationThenName(quotations);
        return quotations;
    }
    return {};
}

MapRect contentMapUnion(const MapRect &a, const MapRect &b)
{
    const double minX = std::min(a.x, b.x), minY = std::min(a.y, b.y);
    const double maxX = std::max(a.x + a.width, b.x + b.width);
    const double maxY = std::max(a.y + a.height, b.y + b.height);
    return MapRect { minX, minY, maxX - minX, maxY - minY };
}

bool contentIsType(VKTDocument *document, const QString &type)
{
    return document && document->rendererType() == type;
}

// The start of a time locator's range; 0 s for no locator, another kind, or a start that is
// not a number (a stored timescale of 0 or less, as the locator's relations read it).
Platform::MediaTime contentStartTime(const VKTLocator *locator)
{
    const auto *time = dynamic_cast<const VKTTimeLocator *>(locator);
    if (!time)
        return Platform::MediaTime::zero();
    const Platform::MediaTime start = time->timeRange().start();
    return start.isNumeric() ? start : Platform::MediaTime::zero();
}

QImage contentVideoImage(VKTDocument *document, const VKTLocator *locator)
{
    const auto media = asset(document);
    if (!media)
        return QImage();
    const QImage frame = media->frameImageAtTime(contentStartTime(locator), true);
    if (frame.isNull())
        return QImage();
    // Opaque, at the frame's own pixel size.
    return frame.convertToFormat(QImage::Format_RGB32);
}

// Waits for \a done at most the audio image's time-out, ending early when the thread's current
// progress monitor is cancelled; whether it was signalled.
bool contentWaitForWaveform(Platform::Semaphore &done, const QUrl &url)
{
    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    const auto deadline = std::chrono::steady_clock::now() + audioImageWaitTimeout();
    for (;;) {
        if (monitor && monitor->isCancelled()) {
            TAVREL_LOG(lcPresentation, Info).noquote()
                << "Waveform image cancelled for" << url.toString();
            return false;
        }
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            TAVREL_LOG(lcPresentation, Warning).noquote()
                << "Waveform samples not read in time for" << url.toString();
            return false;
        }
        if (done.wait(std::min<std::chrono::nanoseconds>(left, contentWaitSlice)))
            return true;
    }
}

QImage contentAudioImage(VKTDocument *document, const VKTLocator *locator)
{
    const auto media = asset(document);
    if (!media)
        return QImage();
    const auto generator = VKTAudioWaveformGenerator::cachedWaveformGeneratorForURL(
        media->url(), waveformCacheURL(document));
    if (!generator)
        return QImage();
    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    if (monitor && monitor->isCancelled())
        return QImage();
    // The work holds the generator and the semaphore, so a wait that gives up leaves nothing
    // behind that the work still uses; the pass goes on and its table serves later requests.
    // A request made while a pass is under way (one whose wait gave up, or another view's) joins
    // it: the read call then returns at once, so the table is complete only when the progress
    // reaches its end, which every pass reports, and that is what the wait waits for.
    const auto done = std::make_shared<Platform::Semaphore>(0);
    Platform::DispatchQueue::global().async([generator, done] {
        generator->readSampleDataAsynchronouslyWithProgressCallback(
            [done](const Platform::UUID &, VKTAudioWaveformGenerator *, double progress,
                   const Platform::Error &) {
                if (progress >= 1.0)
                    done->signal();
            },
            Platform::UUID::createRandom());
    });
    if (!contentWaitForWaveform(*done, media->url()))
        return QImage();
    const auto *time = dynamic_cast<const VKTTimeLocator *>(locator);
    const Platform::MediaTimeRange range
        = time ? time->timeRange() : Platform::MediaTimeRange::zero();
    const QColor clear(Qt::transparent);
    return generator->generateImageForRange(
        range, Platform::Size(contentWaveformWidth, contentWaveformHeight), false, false,
        QColor::fromRgbF(0.715f, 0.753f, 0.845f, 1.0f),
        QColor::fromRgbF(0.505f, 0.556f, 0.673f, 1.0f), clear, clear, true);
}

// The whole medium as a time locator: zero to the asset's duration (zero without one).
QImage contentWholeMediaImage(VKTDocument *document)
{
    const auto media = asset(document);
    const Platform::MediaTime duration = media ? media->duration() : Platform::MediaTime::zero();
    const VKTTimeLocator whole(
        Platform::MediaTimeRange(Platform::MediaTime::zero(),
                                 duration.isNumeric() ? duration : Platform::MediaTime::zero()));
    return imageContentForLocator(document, &whole);
}

Platform::PlayableContent contentPlayable(VKTDocument *document, const QString &type)
{
    if (!contentIsType(document, type))
        return {};
    const auto media = asset(document);
    if (!media)
        return {};
    return Platform::PlayableContent { media->url(), Platform::MediaTime::invalid(),
                                       Platform::MediaTime::invalid() };
}

Platform::PlayableContent contentPlayableForLocator(VKTDocument *document, const QString &type,
                                                    const VKTLocator *locator)
{
    const auto *time = dynamic_cast<const VKTTimeLocator *>(locator);
    if (!time)
        return {};
    Platform::PlayableContent content = contentPlayable(document, type);
    if (content.isNull())
        return {};
    const Platform::MediaTimeRange range = time->timeRange();
    content.forwardPlaybackEndTime = range.end();
    content.reversePlaybackEndTime = range.start();
    return content;
}

GeoContentImageRenderer &geoContentImageRenderer()
{
    static GeoContentImageRenderer renderer;
    return renderer;
}

QImage geoContentImage(VKTDocument *document, const QList<GeoContentPosition> &positions)
{
    const GeoContentImageRenderer &renderer = geoContentImageRenderer();
    if (!renderer) {
        TAVREL_LOG(lcPresentation, Warning)
            << "No map renderer: no image of the geographic document" << document->name();
        return QImage();
    }
    return renderer(positions);
}

} // namespace

MapRect nullMapRect()
{
    const double infinity = std::numeric_limits<double>::infinity();
    return MapRect { infinity, infinity, 0, 0 };
}

double mapPointXForLongitude(double longitude)
{
    return (longitude + 180.0) / 360.0 * contentMapWorldSize;
}

double mapPointYForLatitude(double latitude)
{
    const double phi = latitude * std::numbers::pi / 180.0;
    return (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / std::numbers::pi) / 2.0
        * contentMapWorldSize;
}

double metersPerMapPointAtLatitude(double latitude)
{
    return 2.0 * std::numbers::pi * contentEarthRadius
        * std::cos(latitude * std::numbers::pi / 180.0) / contentMapWorldSize;
}

MapRect mapSquareForPosition(double latitude, double longitude)
{
    const double x = mapPointXForLongitude(longitude), y = mapPointYForLatitude(latitude);
    const double d = contentGeoSquareMetres / metersPerMapPointAtLatitude(latitude);
    // Centred on the position: origin p − d, side 2d.
    return MapRect { x - d, y - d, 2 * d, 2 * d };
}

bool hasTextContent(VKTDocument *document)
{
    VKTMedium *medium = document ? document->medium() : nullptr;
    return medium
        && (medium->metadatumWithName(VKTMediumMetadatumNameTextLookupTable)
            || medium->metadatumWithName(VKTMediumMetadatumNamePDFLookupTable));
}

QString textContent(VKTDocument *document)
{
    if (contentIsType(document, VKTRendererTypeText)) {
        const auto table = textLookupTable(document);
        return table ? table->string() : QString();
    }
    if (contentIsType(document, VKTRendererTypePDF)) {
        const auto table = std::dynamic_pointer_cast<const VKTPagedTextNFCLookupTable>(
            searchLookupTable(document));
        return table ? table->globalString() : QString();
    }
    return QString();
}

QVariant textContentCacheKey(VKTDocument *document)
{
    VKTMedium *medium = document ? document->medium() : nullptr;
    if (!medium)
        return QVariant();
    QString name;
    if (contentIsType(document, VKTRendererTypeText))
        name = VKTMediumMetadatumNameTextLookupTable;
    else if (contentIsType(document, VKTRendererTypePDF))
        name = VKTMediumMetadatumNameSearchLookupTable;
    else
        return QVariant();
    const VKTMediumMetadatum *metadatum = medium->metadatumWithName(name);
    return metadatum ? QVariant(metadatum->contentHandleUUID()) : QVariant();
}

bool hasImageContent(VKTDocument *document)
{
    return contentIsType(document, VKTRendererTypeImage)
        || contentIsType(document, VKTRendererTypePDF)
        || contentIsType(document, VKTRendererTypeGeo);
}

QImage imageContent(VKTDocument *document)
{
    if (contentIsType(document, VKTRendererTypeImage)) {
        bool read = false;
        const QByteArray data = contentMainData(document, &read);
        if (!read)
            return QImage();
        const QList<QImage> images = VKTMultipage::imagesFromData(
            data, Platform::IndexSet(qint64(0)), nullptr, nullptr, true);
        return images.isEmpty() ? QImage() : images.first();
    }
    if (contentIsType(document, VKTRendererTypePDF))
        return contentFirstPageImage(document);
    if (contentIsType(document, VKTRendererTypeVideo)
        || contentIsType(document, VKTRendererTypeAudio))
        return contentWholeMediaImage(document);
    if (contentIsType(document, VKTRendererTypeGeo)) {
        QList<GeoContentPosition> positions;
        for (VKTQuotation *quotation : contentGeoQuotations(document)) {
            const VKTLocatorPtr locator = quotation->locatorObject();
            if (const auto *geo = dynamic_cast<const VKTGeoLocator *>(locator.get()))
                positions.append({ geo->latitude(), geo->longitude(), geo->distance() });
        }
        return geoContentImage(document, positions);
    }
    return QImage();
}

QVariant imageContentCacheKey(VKTDocument *document)
{
    if (!document)
        return QVariant();
    if (contentIsType(document, VKTRendererTypeGeo)) {
        QVariantList positions;
        for (VKTQuotation *quotation : contentGeoQuotations(document)) {
            const VKTLocatorPtr locator = quotation->locatorObject();
            const auto *geo = dynamic_cast<const VKTGeoLocator *>(locator.get());
            positions.append(
                geo ? QVariant(QVariantList { geo->latitude(), geo->longitude(), geo->distance() })
                    : QVariant());
        }
        return positions;
    }
    const QString type = document->rendererType();
    if (type != VKTRendererTypeImage && type != VKTRendererTypePDF && type != VKTRendererTypeVideo
        && type != VKTRendererTypeAudio)
        return QVariant();
    VKTMedium *medium = document->medium();
    return medium ? QVariant(medium->contentHandleUUID()) : QVariant();
}

bool hasVideoContent(VKTDocument *document)
{
    return contentIsType(document, VKTRendererTypeVideo);
}

bool hasAudioContent(VKTDocument *document)
{
    return contentIsType(document, VKTRendererTypeAudio);
}

std::shared_ptr<Platform::MediaAsset> asset(VKTDocument *document)
{
    if (!document || !document->medium())
        return nullptr;
    const QUrl url = contentMainURL(document);
    return url.isEmpty() ? nullptr : VKTAVURLAssetCache::assetForURL(url);
}

Platform::PlayableContent videoContent(VKTDocument *document)
{
    return contentPlayable(document, VKTRendererTypeVideo);
}

Platform::PlayableContent audioContent(VKTDocument *document)
{
    return contentPlayable(document, VKTRendererTypeAudio);
}

QUrl waveformCacheURL(VKTDocument *document)
{
    const VKTContent *content = contentMain(document);
    const QByteArray hash = content ? content->currentHash() : QByteArray();
    Platform::ManagedObjectContext *context = document ? document->managedObjectContext() : nullptr;
    const auto library = context ? VKTModel::libraryManagedObjectContext(context) : nullptr;
    const QUrl dataURL = library ? VKTModel::dataURL(library.get()) : QUrl();
    if (hash.isEmpty() || dataURL.isEmpty())
        return QUrl();
    // A stored hash is a file name stem: one that names folders would put the cache file, which
    // the waveform writes, outside the library's caches folder.
    if (hash.contains('/') || hash.contains('\\') || hash.contains('\0')) {
        TAVREL_LOG(lcPresentation, Warning).noquote()
            << "No waveform cache file for the content hash" << QString::fromLatin1(hash);
        return QUrl();
    }
    // The stored name, never a fresh digest of the file: contents whose sampled hashes collided
    // keep apart ("<HASH>-<n>").
    return VKTResourceManager::sharedResourceManager().libraryCacheURLForHash(
        hash, QStringLiteral("waveformData3"), QStringLiteral("dat"), dataURL);
}

std::chrono::milliseconds audioImageWaitTimeout()
{
    return std::chrono::milliseconds(contentAudioImageWaitMilliseconds.load());
}

void setAudioImageWaitTimeout(std::chrono::milliseconds timeout)
{
    contentAudioImageWaitMilliseconds.store(std::max<qint64>(0, timeout.count()));
}

void setGeoContentImageRenderer(GeoContentImageRenderer renderer)
{
    geoContentImageRenderer() = std::move(renderer);
}

bool hasGeoContent(VKTDocument *document)
{
    return contentIsType(document, VKTRendererTypeGeo);
}

MapRect geoContent(VKTDocument *document)
{
    MapRect extent = nullMapRect();
    if (!contentIsType(document, VKTRendererTypeGeo))
        return extent;
    for (VKTQuotation *quotation : contentGeoQuotations(document)) {
        const VKTLocatorPtr locator = quotation->locatorObject();
        const auto *geo = dynamic_cast<const VKTGeoLocator *>(locator.get());
        if (!geo)
            continue;
        const MapRect square = mapSquareForPosition(geo->latitude(), geo->longitude());
        extent = extent == nullMapRect() ? square : contentMapUnion(extent, square);
    }
    return extent;
}

std::shared_ptr<const VKTTextLocator> locatorAtStart(VKTDocument *document)
{
    if (!contentIsType(document, VKTRendererTypeText))
        return nullptr;
    const auto table
        = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(textLookupTable(document));
    if (!table)
        return nullptr;
    const VKTNaturalRange first { 0, 1 };
    return std::make_shared<VKTTextLocator>(table->HTMLRangeForNaturalRange(first), first);
}

std::shared_ptr<const VKTTextLocator> locatorAtEnd(VKTDocument *document)
{
    if (!contentIsType(document, VKTRendererTypeText))
        return nullptr;
    const auto table
        = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(textLookupTable(document));
    if (!table)
        return nullptr;
    const VKTNaturalRange end = table->naturalRangeForInsertionPointAtEndOfDocument();
    return std::make_shared<VKTTextLocator>(table->HTMLRangeForNaturalRange(end), end);
}

bool hasTextContentForLocator(VKTDocument *, const VKTLocator *locator)
{
    if (dynamic_cast<const VKTTextLocator *>(locator))
        return true;
    if (const auto *pdf = dynamic_cast<const VKTPDFTextLocator *>(locator)) {
        const VKTPagedRange range = pdf->pagedRange();
        return range.start.pageIndex != range.end.pageIndex
            || range.start.location != range.end.location;
    }
    return false;
}

QString textContentForLocator(VKTDocument *document, const VKTLocator *locator)
{
    if (!locator || !document)
        return QString();
    if (contentIsType(document, VKTRendererTypeText)) {
        const auto table
            = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(textLookupTable(document));
        const auto *text = dynamic_cast<const VKTTextLocator *>(locator);
        return table && text ? table->substringWithHTMLRange(text->HTMLRange()) : QString();
    }
    if (!contentIsType(document, VKTRendererTypePDF)
        || !dynamic_cast<const VKTPDFLocator *>(locator))
        return QString();
    const auto table
        = std::dynamic_pointer_cast<const VKTPagedTextNFCLookupTable>(searchLookupTable(document));
    if (!table)
        return QString();
    const VKTPagedRange paged = VKTPagedTextNFCLookupTable::pagedRangeForLocator(locator);
    if (dynamic_cast<const VKTPDFTextLocator *>(locator)) {
        // Bounds the stored locator may break: its pages, its order, its start on the page.
        const quint64 pages = table->numberOfPages();
        if (paged.start.pageIndex >= pages || paged.end.pageIndex >= pages
            || paged.end.pageIndex < paged.start.pageIndex
            || (paged.end.pageIndex == paged.start.pageIndex
                && paged.end.location < paged.start.location)
            || paged.start.location > table->numberOfCharactersForPage(paged.start.pageIndex))
            return QString();
    }
    const Platform::Range range = table->globalRangeForPagedRange(paged);
    const QString &global = table->globalString();
    if (range.location < 0 || range.length < 0 || range.location > global.size())
        return QString();
    return global.mid(range.location,
                      std::min<qint64>(range.length, global.size() - range.location));
}

bool hasImageContentForLocator(VKTDocument *document, const VKTLocator *)
{
    return hasImageContent(document) || contentIsType(document, VKTRendererTypeVideo)
        || contentIsType(document, VKTRendererTypeAudio);
}

QImage imageContentForLocator(VKTDocument *document, const VKTLocator *locator)
{
    if (!document)
        return QImage();
    if (contentIsType(document, VKTRendererTypeGeo)) {
        const auto *geo = dynamic_cast<const VKTGeoLocator *>(locator);
        if (!geo)
            return QImage();
        return geoContentImage(document,
                               { { geo->latitude(), geo->longitude(), geo->distance() } });
    }
    if (!document->medium())
        return QImage();
    if (contentIsType(document, VKTRendererTypeImage)) {
        const auto *rect = dynamic_cast<const VKTImageRectLocator *>(locator);
        if (!rect || rect->pageIndex() == 0)
            return VKTSubImage::subImageWithRect(imageContent(document),
                                                 rect ? rect->rect() : Platform::Rect(), true);
        // A rectangle on a later frame of a multi-page file is cut out of that frame.
        if (rect->pageIndex() >= quint64(VKTMultipage::VKTMultipageMaximumImageCount))
            return QImage();
        bool read = false;
        const QByteArray data = contentMainData(document, &read);
        if (!read)
            return QImage();
        const QList<QImage> frames = VKTMultipage::imagesFromData(
            data, Platform::IndexSet(qint64(rect->pageIndex())), nullptr, nullptr, true);
        return frames.isEmpty() ? QImage()
                                : VKTSubImage::subImageWithRect(frames.first(), rect->rect(), true);
    }
    if (contentIsType(document, VKTRendererTypeVideo))
        return contentVideoImage(document, locator);
    if (contentIsType(document, VKTRendererTypeAudio))
        return contentAudioImage(document, locator);
    if (!contentIsType(document, VKTRendererTypePDF))
        return QImage();
    if (const auto *rect = dynamic_cast<const VKTPDFRectLocator *>(locator)) {
        const auto pdf = contentPDFDocument(document);
        if (!pdf || rect->pageIndex() >= quint64(pdf->pageCount()))
            return QImage();
        const auto page = pdf->pageAtIndex(qint64(rect->pageIndex()));
        return page ? contentPagePartImage(*page, rect->rect()) : QImage();
    }
    if (const auto *text = dynamic_cast<const VKTPDFTextLocator *>(locator)) {
        if (!contentMainURL(document).isLocalFile())
            return QImage();
        const auto table = pdfLookupTable(document);
        if (!table)
            return contentFirstPageImage(document);
        const auto pdf = contentPDFDocument(document);
        if (!pdf || text->startPageIndex() >= quint64(pdf->pageCount()))
            return QImage();
        const auto page = pdf->pageAtIndex(qint64(text->startPageIndex()));
        return page ? contentHighlightedPageImage(*page, *table, *text) : QImage();
    }
    return contentFirstPageImage(document);
}

bool hasVideoContentForLocator(VKTDocument *document, const VKTLocator *locator)
{
    return contentIsType(document, VKTRendererTypeVideo)
        && dynamic_cast<const VKTTimeLocator *>(locator);
}

bool hasAudioContentForLocator(VKTDocument *document, const VKTLocator *locator)
{
    return contentIsType(document, VKTRendererTypeAudio)
        && dynamic_cast<const VKTTimeLocator *>(locator);
}

Platform::PlayableContent videoContentForLocator(VKTDocument *document, const VKTLocator *locator)
{
    return contentPlayableForLocator(document, VKTRendererTypeVideo, locator);
}

Platform::PlayableContent audioContentForLocator(VKTDocument *document, const VKTLocator *locator)
{
    return contentPlayableForLocator(document, VKTRendererTypeAudio, locator);
}

bool hasGeoContentForLocator(VKTDocument *, const VKTLocator *locator)
{
    return dynamic_cast<const VKTGeoLocator *>(locator) != nullptr;
}

MapRect geoContentForLocator(VKTDocument *document, const VKTLocator *locator)
{
    const auto *geo = dynamic_cast<const VKTGeoLocator *>(locator);
    if (!contentIsType(document, VKTRendererTypeGeo) || !geo)
        return nullMapRect();
    return mapSquareForPosition(geo->latitude(), geo->longitude());
}

} // namespace VKTDocumentView
