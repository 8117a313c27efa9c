#include "Platform/PDF/PDFDocument.h"

#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"

#include <QFile>

#include <poppler-qt6.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

// poppler's core, for drawing pages with a choice of annotations (PDFDocument.cpp alone has its
// include folder, see CMakeLists.txt).
#include <Annot.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <splash/SplashBitmap.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

namespace Platform {

PDFPage::~PDFPage() = default;

QString PDFPage::selectionString(Range range) const
{
    const QString text = string();
    if (range.location < 0 || range.length < 0 || range.location >= text.size())
        return QStringLiteral("");
    const qint64 length = std::min<qint64>(range.length, text.size() - range.location);
    return text.mid(range.location, length);
}

Rect PDFPage::cropBox() const
{
    return mediaBox();
}

QImage PDFPage::renderedImage(QSize, bool) const
{
    return QImage();
}

QImage PDFPage::renderedSlice(QSize, QRect, PDFAnnotationDrawing) const
{
    return QImage();
}

QImage PDFPage::renderedImageWithAnnotations(QSize size, PDFAnnotationDrawing annotations) const
{
    return annotations == PDFAnnotationDrawing::AllButPopup ? renderedImage(size, true) : QImage();
}

PDFDocument::~PDFDocument() = default;

void PDFDocument::prepareDrawing() const { }

QList<PDFOutlineItem> PDFDocument::outline() const
{
    return {};
}

namespace {

// poppler reports damaged objects on its own; they are read (or refused) all the same.
void popplerPDFMessage(const QString &message, const QVariant &)
{
    qCDebug(lcPlatformFileSystem) << "poppler:" << message;
}

void installPopplerPDFMessageHandler()
{
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction(&popplerPDFMessage, QVariant()); });
}

bool popplerPDFDrawsAnnotation(Annot *annotation, void *drawing)
{
    if (drawing
        && *static_cast<const PDFAnnotationDrawing *>(drawing) == PDFAnnotationDrawing::None)
        return false;
    return annotation && annotation->getType() != Annot::typePopup;
}

std::atomic<qint64> popplerPDFOverlappingDrawings { 0 };

constexpr int popplerPDFMaximumImageSide = 16384;
constexpr qint64 popplerPDFMaximumImagePixels = qint64(1) << 26;
// The page size a slice may be cut from (a page of A0 at 3,200 % still fits).
constexpr int popplerPDFMaximumSlicedSide = 1 << 20;

/*
    Draws pages through poppler's core renderer (Splash), which poppler-qt6 also uses but without
    a say in which annotations are drawn. The core reads the same bytes once, on the first
    drawing. poppler's global parameters live while a poppler-qt6 document does, so the renderer
    holds the document that the text was read from and drops its own core document first.
*/
class PopplerPDFRenderer
{
public:
    PopplerPDFRenderer(QByteArray data, std::shared_ptr<Poppler::Document> document)
        : m_data(std::move(data))
        , m_keepGlobals(std::move(document))
    { }

    // The page drawn at \a size, or only its part \a slice (pixels of that size) when given.
    QImage render(int pageIndex, QSize size, const Rect &crop, int rotation, bool upright,
                  PDFAnnotationDrawing annotations = PDFAnnotationDrawing::AllButPopup,
                  QRect slice = QRect())
    {
        const QSize drawn = slice.isNull() ? size : slice.size();
        const bool sliceOutside = !slice.isNull()
            && (slice.isEmpty() || !QRect(QPoint(), size).contains(slice)
                || size.width() > popplerPDFMaximumSlicedSide
                || size.height() > popplerPDFMaximumSlicedSide);
        if (sliceOutside || drawn.width() <= 0 || drawn.height() <= 0
            || drawn.width() > popplerPDFMaximumImageSide
            || drawn.height() > popplerPDFMaximumImageSide
            || qint64(drawn.width()) * drawn.height() > popplerPDFMaximumImagePixels) {
            TAVREL_LOG(lcPlatformFileSystem, Warning)
                << "PDF page" << pageIndex << "not drawn at the size" << size;
            return QImage();
        }
        if (!(crop.width() > 0) || !(crop.height() > 0)) {
            TAVREL_LOG(lcPlatformFileSystem, Warning)
                << "PDF page" << pageIndex << "not drawn: its crop box has no area";
            return QImage();
        }
        // Callers are to draw one page of a document at a time; a second drawing waits here, and
        // is counted, for the tests of the callers.
        if (m_drawing.fetch_add(1) > 0) {
            ++popplerPDFOverlappingDrawings;
            qCDebug(lcPlatformFileSystem)
                << "PDF page" << pageIndex << "drawn while another page of the document is drawn";
        }
        struct Leave
        {
            std::atomic<int> &drawing;
            ~Leave() { --drawing; }
        } leave { m_drawing };
        std::lock_guard lock(m_mutex);
        readCore();
        if (!m_core->isOk() || pageIndex < 0 || pageIndex >= m_core->getNumPages()) {
            TAVREL_LOG(lcPlatformFileSystem, Warning)
                << "PDF page" << pageIndex << "cannot be drawn";
            return QImage();
        }
        // Without the upright turn the page is drawn turned back by its own rotation.
        const bool turned = upright && (rotation / 90) % 2 != 0;
        const double shownWidth = turned ? crop.height() : crop.width();
        const double shownHeight = turned ? crop.width() : crop.height();
        const double hDPI = 72.0 * size.width() / shownWidth;
        const double vDPI = 72.0 * size.height() / shownHeight;
        SplashColor paper;
        paper[0] = paper[1] = paper[2] = 255;
        SplashOutputDev output(splashModeXBGR8, 4, false, paper);
        output.setFontAntialias(true);
        output.setVectorAntialias(true);
        output.setFreeTypeHinting(false, false);
        output.startDoc(m_core.get());
        m_core->displayPageSlice(
            &output, pageIndex + 1, hDPI, vDPI, upright ? 0 : 360 - rotation, false, true, false,
            slice.isNull() ? -1 : slice.x(), slice.isNull() ? -1 : slice.y(),
            slice.isNull() ? -1 : slice.width(), slice.isNull() ? -1 : slice.height(), nullptr,
            nullptr, &popplerPDFDrawsAnnotation, &annotations);
        SplashBitmap *bitmap = output.getBitmap();
        if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0) {
            TAVREL_LOG(lcPlatformFileSystem, Warning)
                << "PDF page" << pageIndex << "cannot be drawn";
            return QImage();
        }
        QImage image = QImage(bitmap->getDataPtr(), bitmap->getWidth(), bitmap->getHeight(),
                              bitmap->getRowSize(), QImage::Format_RGB32)
                           .copy();
        // poppler rounds the page to whole pixels its own way; the caller's size holds.
        if (image.size() != drawn)
            image = image.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return image;
    }

    // Reads the core document now rather than on the first drawing.
    void prepare()
    {
        std::lock_guard lock(m_mutex);
        readCore();
    }

private:
    void readCore()
    {
        if (!m_core) {
            m_core = std::make_unique<PDFDoc>(
                new MemStream(m_data.constData(), 0, Goffset(m_data.size()), Object(objNull)));
        }
    }

    QByteArray m_data;
    std::shared_ptr<Poppler::Document> m_keepGlobals;
    std::mutex m_mutex;
    std::atomic<int> m_drawing { 0 };
    std::unique_ptr<PDFDoc> m_core;
};

class PopplerPDFPage final : public PDFPage
{
public:
    Rect m_mediaBox;
    Rect m_cropBox;
    int m_rotation = 0;
    int m_index = 0;
    std::shared_ptr<PopplerPDFRenderer> m_renderer;
    // The text is read on the first question about it: laying out a long document asks only for
    // the boxes and the rotation of its pages.
    std::shared_ptr<Poppler::Document> m_textDocument;

    Rect mediaBox() const override { return m_mediaBox; }
    Rect cropBox() const override { return m_cropBox; }
    int rotation() const override { return m_rotation; }
    QImage renderedImage(QSize size, bool upright) const override
    {
        return m_renderer->render(m_index, size, m_cropBox, m_rotation, upright);
    }
    QImage renderedImageWithAnnotations(QSize size, PDFAnnotationDrawing annotations) const override
    {
        return m_renderer->render(m_index, size, m_cropBox, m_rotation, true, annotations);
    }
    QImage renderedSlice(QSize size, QRect slice, PDFAnnotationDrawing annotations) const override
    {
        return m_renderer->render(m_index, size, m_cropBox, m_rotation, true, annotations, slice);
    }
    QString string() const override
    {
        readText();
        return m_string;
    }
    std::optional<Rect> boundsForCharacterAtIndex(qint64 index) const override
    {
        readText();
        if (index < 0 || quint64(index) >= m_bounds.size())
            return std::nullopt;
        return m_bounds[size_t(index)];
    }

private:
    void readText() const
    {
        std::call_once(m_textRead, [this] {
            std::unique_ptr<Poppler::Page> textPage
                = m_textDocument ? m_textDocument->page(m_index) : nullptr;
            if (!textPage) {
                m_string = QStringLiteral("");
                return;
            }
            // textList() lays the page out turned by the page's own rotation plus the one asked
            // for: asking for the opposite turn gives the unrotated page, with the origin at the
            // crop box's top left corner and y growing downward.
            const auto unrotated = Poppler::Page::Rotation((4 - m_rotation / 90) % 4);
            const std::vector<std::unique_ptr<Poppler::TextBox>> words
                = textPage->textList(unrotated);
            QString text = QStringLiteral("");
            auto append = [&](const QString &units, std::optional<Rect> bounds) {
                text += units;
                m_bounds.insert(m_bounds.end(), size_t(units.size()), bounds);
            };
            const Rect &crop = m_cropBox;
            for (size_t w = 0; w < words.size(); ++w) {
                const Poppler::TextBox &word = *words[w];
                const QString wordText = word.text();
                // Glyph boxes are per code point; both units of a surrogate pair get the glyph's.
                int glyph = 0;
                for (qsizetype u = 0; u < wordText.size(); ++glyph) {
                    const qsizetype units
                        = wordText.at(u).isHighSurrogate() && u + 1 < wordText.size() ? 2 : 1;
                    const QRectF box = word.charBoundingBox(glyph);
                    append(wordText.mid(u, units),
                           Rect(crop.minX() + box.x(), crop.maxY() - box.y() - box.height(),
                                box.width(), box.height()));
                    u += units;
                }
                if (w + 1 == words.size())
                    break;
                if (word.nextWord() != words[w + 1].get())
                    append(QStringLiteral("\n"), std::nullopt);
                else if (word.hasSpaceAfter())
                    append(QStringLiteral(" "), std::nullopt);
            }
            m_string = text;
        });
    }

    mutable std::once_flag m_textRead;
    mutable QString m_string;
    mutable std::vector<std::optional<Rect>> m_bounds;
};

int popplerPDFRotationDegrees(poppler::page::orientation_enum orientation)
{
    switch (orientation) {
    case poppler::page::landscape:
        return 90;
    case poppler::page::upside_down:
        return 180;
    case poppler::page::seascape:
        return 270;
    case poppler::page::portrait:
        break;
    }
    return 0;
}

Rect popplerPDFRect(const poppler::rectf &rect)
{
    return Rect(rect.x(), rect.y(), rect.width(), rect.height());
}

/*
    Two views of one file: poppler-qt6 for the text and glyph boxes, poppler's C++ interface for
    the media and crop boxes with their origins (poppler-qt6 reports only the crop box's size).
*/
class PopplerPDFDocument final : public PDFDocument
{
public:
    QByteArray m_data; // the libraries read from these bytes without copying them
    std::shared_ptr<Poppler::Document> m_document;
    std::unique_ptr<poppler::document> m_boxes;
    std::shared_ptr<PopplerPDFRenderer> m_renderer;
    mutable std::vector<std::shared_ptr<const PDFPage>> m_pages;

    qint64 pageCount() const override { return m_document->numPages(); }

    void prepareDrawing() const override { m_renderer->prepare(); }

    QList<PDFOutlineItem> outline() const override
    {
        int budget = MaximumOutlineItems;
        return outlineItems(m_document->outline(), 1, budget);
    }

    std::shared_ptr<const PDFPage> pageAtIndex(qint64 index) const override
    {
        if (index < 0 || index >= pageCount())
            return nullptr;
        if (m_pages.empty())
            m_pages.resize(size_t(pageCount()));
        std::shared_ptr<const PDFPage> &page = m_pages[size_t(index)];
        if (!page)
            page = readPage(int(index));
        return page;
    }

private:
    // The entries of one level; the walk stops at the depth limit and when the budget of
    // entries is spent (outlines are outside input: a file may nest or chain them without end).
    QList<PDFOutlineItem> outlineItems(const QVector<Poppler::OutlineItem> &items, int depth,
                                       int &budget) const
    {
        QList<PDFOutlineItem> result;
        for (const Poppler::OutlineItem &item : items) {
            if (budget <= 0)
                break;
            --budget;
            PDFOutlineItem entry;
            entry.title = item.name();
            const QSharedPointer<const Poppler::LinkDestination> destination = item.destination();
            const int page = destination ? destination->pageNumber() - 1 : -1;
            if (item.externalFileName().isEmpty() && page >= 0 && page < pageCount()) {
                entry.pageIndex = page;
                const std::shared_ptr<const PDFPage> target = pageAtIndex(page);
                if (target && destination->isChangeLeft() && destination->isChangeTop()) {
                    // poppler gives the edges as fractions of the crop box, the top from its top.
                    const Rect crop = target->cropBox();
                    entry.point = Point(crop.minX() + destination->left() * crop.width(),
                                        crop.maxY() - destination->top() * crop.height());
                }
            }
            if (depth < MaximumOutlineDepth && item.hasChildren())
                entry.children = outlineItems(item.children(), depth + 1, budget);
            result.append(std::move(entry));
        }
        return result;
    }

    // The boxes and the turn, from poppler's C++ interface alone: the text's reader is made when
    // the text is first asked for.
    std::shared_ptr<const PDFPage> readPage(int index) const
    {
        std::unique_ptr<poppler::page> boxPage(
            index < m_boxes->pages() ? m_boxes->create_page(index) : nullptr);
        if (!boxPage)
            return nullptr;
        auto page = std::make_shared<PopplerPDFPage>();
        page->m_mediaBox = popplerPDFRect(boxPage->page_rect(poppler::media_box));
        page->m_rotation = popplerPDFRotationDegrees(boxPage->orientation());
        page->m_cropBox = popplerPDFRect(boxPage->page_rect(poppler::crop_box));
        page->m_index = index;
        page->m_renderer = m_renderer;
        page->m_textDocument = m_document;
        return page;
    }
};

Error popplerPDFUnreadableError(const QString &reason, bool encrypted = false)
{
    QVariantMap info;
    if (encrypted)
        info.insert(PDFEncryptedErrorKey, true);
    return Error::make(CocoaErrorDomain, FileReadCorruptFileError,
                       QStringLiteral("The PDF document could not be read: %1").arg(reason), info);
}

} // namespace

std::shared_ptr<PDFDocument> PDFDocument::documentWithData(const QByteArray &data, Error *error)
{
    installPopplerPDFMessageHandler();
    auto fail = [error](const QString &reason, bool encrypted = false) {
        if (error)
            *error = popplerPDFUnreadableError(reason, encrypted);
        return nullptr;
    };
    if (data.isEmpty())
        return fail(QStringLiteral("no data"));
    if (data.size() > std::numeric_limits<int>::max())
        return fail(QStringLiteral("too large"));
    auto document = std::make_shared<PopplerPDFDocument>();
    document->m_data = data;
    document->m_document = Poppler::Document::loadFromData(document->m_data);
    if (!document->m_document)
        return fail(QStringLiteral("not a PDF file"));
    if (document->m_document->isLocked())
        return fail(QStringLiteral("the document is encrypted"), true);
    document->m_boxes.reset(poppler::document::load_from_raw_data(document->m_data.constData(),
                                                                  int(document->m_data.size())));
    if (!document->m_boxes)
        return fail(QStringLiteral("not a PDF file"));
    if (document->m_boxes->is_locked())
        return fail(QStringLiteral("the document is encrypted"), true);
    if (document->m_boxes->pages() != document->m_document->numPages())
        return fail(QStringLiteral("inconsistent page tree"));
    document->m_renderer
        = std::make_shared<PopplerPDFRenderer>(document->m_data, document->m_document);
    if (error)
        *error = Error();
    return document;
}

qint64 PDFDocument::overlappingDrawingCount()
{
    return popplerPDFOverlappingDrawings.load();
}

std::shared_ptr<PDFDocument> PDFDocument::documentWithContentsOfFile(const QString &path,
                                                                     Error *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error
                = Error::make(CocoaErrorDomain,
                              file.exists() ? FileReadNoPermissionError : FileReadNoSuchFileError,
                              QStringLiteral("The PDF document could not be opened."),
                              { { FilePathErrorKey, path } });
        return nullptr;
    }
    return documentWithData(file.readAll(), error);
}

} // namespace Platform
