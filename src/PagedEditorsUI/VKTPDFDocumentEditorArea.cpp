#include "PagedEditorsUI/VKTPDFDocumentEditorArea.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "EditorsUI/Printing/VKTPDFDocumentPrintingView.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"
#include "InterfaceUI/NSApplication+VKTErrorPresentation.h"
#include "Margin/VKTRectOverlay.h"
#include "Margin/VKTTextOverlay.h"
#include "MarginUI/VKTOverlayView.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "PagedEditors/VKTPagedEditorRules.h"
#include "PagedEditorsUI/PagedEditorsUILogging.h"
#include "PagedEditorsUI/VKTPDFPageView.h"
#include "PagedEditorsUI/VKTPagedDocumentView.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTextBoundaryFinder>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 pdfLoadErrorCode = 259;
constexpr qint64 pdfLookupTableErrorCode = 136;
constexpr double pdfPageGap = 10.0;
const quint64 pdfNoPage = quint64(Platform::NotFound);

Platform::Error pdfLoadError(const VKTDocument *document, const QString &suggestion = {})
{
    const QString description
        = VKTLocalization::VKTLocalizedString("Could not load document \"%@\" (Error code: %llu)",
                                              u"Could not load document \"%1\" (Error code: %2)"_s)
              .arg(document ? document->name() : QString(), QString::number(pdfLoadErrorCode));
    QVariantMap info;
    if (!suggestion.isEmpty())
        info.insert(Platform::LocalizedRecoverySuggestionErrorKey, suggestion);
    return Platform::Error::make(VKTErrorDomain, pdfLoadErrorCode, description, info);
}

const VKTPDFTextLocator *pdfTextLocator(const VKTLocatorPtr &locator)
{
    return dynamic_cast<const VKTPDFTextLocator *>(locator.get());
}

const VKTPDFRectLocator *pdfRectLocator(const VKTLocatorPtr &locator)
{
    return dynamic_cast<const VKTPDFRectLocator *>(locator.get());
}

bool pdfRectIsEmpty(const Platform::Rect &rect)
{
    return rect.width() == 0 && rect.height() == 0;
}

// A component that is not a number counts as non-zero.
bool pdfRectHasNoArea(const Platform::Rect &rect)
{
    return rect.width() == 0 || rect.height() == 0;
}

// The union of the rectangles of non-zero size; the zero rectangle for none.
Platform::Rect pdfUnionOfRects(const QList<Platform::Rect> &rects)
{
    std::optional<Platform::Rect> result;
    for (const Platform::Rect &rect : rects) {
        if (rect.width() == 0 && rect.height() == 0)
            continue;
        result = result ? result->united(rect) : rect;
    }
    return result.value_or(Platform::Rect());
}

// Whether a grapheme cluster boundary lies before \a index of \a string for certain without
// looking further: between two characters below U+0300 (no combining marks, joiners, surrogates
// or Hangul among them) there is one, except inside CR LF.
bool pdfIsPlainBoundary(const QString &string, qint64 index)
{
    if (index <= 0 || index >= string.size())
        return true;
    const char16_t before = string.at(index - 1).unicode();
    const char16_t after = string.at(index).unicode();
    return before < 0x300 && after < 0x300 && !(before == u'\r' && after == u'\n');
}

// The boundaries of \a string's grapheme clusters (composed character sequences) around
// \a index: the start of the one holding it and the end of the one holding index - 1. \a finder
// is made over \a string when it is first needed; one serves every index of the string (making
// it reads the whole string).
qint64 pdfGraphemeStart(std::optional<QTextBoundaryFinder> &finder, const QString &string,
                        qint64 index)
{
    if (index <= 0 || index >= string.size())
        return std::clamp<qint64>(index, 0, string.size());
    if (pdfIsPlainBoundary(string, index))
        return index;
    if (!finder)
        finder.emplace(QTextBoundaryFinder::Grapheme, string);
    finder->setPosition(int(index));
    if (finder->isAtBoundary())
        return index;
    const qint64 previous = finder->toPreviousBoundary();
    return previous < 0 ? 0 : previous;
}

qint64 pdfGraphemeEnd(std::optional<QTextBoundaryFinder> &finder, const QString &string,
                      qint64 index)
{
    if (index <= 0 || index >= string.size())
        return std::clamp<qint64>(index, 0, string.size());
    if (pdfIsPlainBoundary(string, index))
        return index;
    if (!finder)
        finder.emplace(QTextBoundaryFinder::Grapheme, string);
    finder->setPosition(int(index));
    if (finder->isAtBoundary())
        return index;
    const qint64 next = finder->toNextBoundary();
    return next < 0 ? string.size() : next;
}

qint64 pdfGraphemeStart(const QString &string, qint64 index)
{
    std::optional<QTextBoundaryFinder> finder;
    return pdfGraphemeStart(finder, string, index);
}

qint64 pdfGraphemeEnd(const QString &string, qint64 index)
{
    std::optional<QTextBoundaryFinder> finder;
    return pdfGraphemeEnd(finder, string, index);
}

// The size of \a page turned by its rotation, in whole points; none without a page.
Platform::Size pdfTurnedPageSize(const std::shared_ptr<const Platform::PDFPage> &page)
{
    if (!page)
        return {};
    const Platform::Rect turned = VKTPDFPageView::rotatedBox(page->cropBox(), page->rotation());
    return Platform::Size(std::ceil(turned.width()), std::ceil(turned.height()));
}

// The printing view of this editor: its page views are the editor's, which draw their pages.
class PDFEditorPrintingView : public VKTPDFDocumentPrintingView
{
public:
    void drawContentForPage(QPainter &painter, qint64 page) override
    {
        auto *view = dynamic_cast<VKTPDFPageView *>(pageViews().value(page));
        if (!view)
            return;
        view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
};

// A stored lookup table read on a worker, and why it could not be.
struct PDFLookupTableReading
{
    std::shared_ptr<const VKTPDFLookupTable> table;
    Platform::Error error;
    bool failed = false;
};

// The PDF file opened again, on first use, for the worker that reads the stored table: only
// tables of the first version consult the document, and the editor's own is the main thread's.
class PDFDocumentForTableReading final : public Platform::PDFDocument
{
public:
    explicit PDFDocumentForTableReading(QString path)
        : m_path(std::move(path))
    { }
    qint64 pageCount() const override { return document() ? document()->pageCount() : 0; }
    std::shared_ptr<const Platform::PDFPage> pageAtIndex(qint64 index) const override
    {
        return document() ? document()->pageAtIndex(index) : nullptr;
    }

private:
    const Platform::PDFDocument *document() const
    {
        if (!m_opened) {
            m_opened = true;
            m_document = Platform::PDFDocument::documentWithContentsOfFile(m_path);
        }
        return m_document.get();
    }

    QString m_path;
    mutable bool m_opened = false;
    mutable std::shared_ptr<Platform::PDFDocument> m_document;
};

PDFLookupTableReading pdfReadLookupTable(const QString &tablePath, const QString &pdfPath)
{
    PDFLookupTableReading reading;
    QFile file(tablePath);
    QByteArray data;
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        reading.failed = true;
        reading.error
            = Platform::Error::make(VKTErrorDomain, pdfLookupTableErrorCode, file.errorString());
        return reading;
    }
    // An empty file holds no table: the document opens without text, as without a file.
    if (data.isEmpty())
        return reading;
    const PDFDocumentForTableReading document(pdfPath);
    reading.table = VKTPDFLookupTable::lookupTableWithStoredData(&document, data, &reading.error);
    reading.failed = !reading.table;
    return reading;
}

} // namespace

const Platform::ObjectClass &VKTPDFDocumentEditorArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTPDFDocumentEditorArea>(u"VKTPDFDocumentEditorArea"_s)
              .build();
    return info;
}

VKTPDFDocumentEditorArea *VKTPDFDocumentEditorArea::make(
    VKTDocument *document, VKTWindowedProjectController *projectController, Platform::Error *error)
{
    auto editor = std::make_unique<VKTPDFDocumentEditorArea>(document, projectController);
    if (!editor->initialize(error))
        return nullptr;
    return editor.release();
}

VKTPDFDocumentEditorArea::VKTPDFDocumentEditorArea(VKTDocument *document,
                                                   VKTWindowedProjectController *projectController,
                                                   QObject *parent)
    : VKTPagedDocumentEditorArea(document, projectController, parent)
    , m_renderQueue(std::make_shared<VKTPDFRenderQueue>())
{
    addActionHandler(u"toggleShowAnnotations:"_s,
                     [this](QObject *sender) { toggleShowAnnotations(sender); });
}

VKTPDFDocumentEditorArea::~VKTPDFDocumentEditorArea()
{
    // Drawings still queued are dropped; a running one ends before the pages go.
    m_renderQueue.reset();
}

// --- Loading ---

bool VKTPDFDocumentEditorArea::loadDocument(Platform::Error *error)
{
    VKTMedium *medium = document() ? document()->medium() : nullptr;
    VKTContentHandle *handle = medium ? medium->contentHandle() : nullptr;
    const VKTContent *content = handle ? handle->mainContent() : nullptr;
    const QUrl url = content ? content->currentURL() : QUrl();
    // Every failure names the document, rather than leaving the user an empty alert.
    if (!url.isLocalFile()) {
        TAVREL_LOG(lcPagedEditorsUI, Warning).noquote()
            << "The PDF document" << (document() ? document()->name() : QString())
            << "has no content file";
        if (error)
            *error = pdfLoadError(document());
        return false;
    }
    Platform::Error openError;
    std::shared_ptr<Platform::PDFDocument> pdf
        = Platform::PDFDocument::documentWithContentsOfFile(url.toLocalFile(), &openError);
    if (!pdf) {
        TAVREL_LOG(lcPagedEditorsUI, Warning).noquote()
            << "Cannot open the PDF file" << url.toLocalFile() << ':'
            << openError.localizedDescription();
        if (error) {
            const bool encrypted = openError.userInfoValue(Platform::PDFEncryptedErrorKey).toBool();
            *error = pdfLoadError(
                document(),
                encrypted ? VKTLocalization::VKTLocalizedString(
                    "The document is password protected.", u"The document is password protected."_s)
                          : QString());
        }
        return false;
    }
    if (pdf->pageCount() <= 0) {
        if (error)
            *error = pdfLoadError(document());
        return false;
    }
    m_pdfDocument = pdf;
    // The drawing queue reads what its first drawing needs while the views are made.
    m_renderQueue->perform([pdf] { pdf->prepareDrawing(); });
    m_pageSizes.clear();
    m_pageSizesReading = {};
    // The outline's entries as the pop-up lists them: those that go somewhere or hold others,
    // each followed by its own at the next level.
    m_outlineMenuEntries.clear();
    std::function<void(const QList<Platform::PDFOutlineItem> &, int)> addEntries =
        [&](const QList<Platform::PDFOutlineItem> &items, int level) {
            for (const Platform::PDFOutlineItem &item : items) {
                if (item.pageIndex < 0 && item.children.isEmpty())
                    continue;
                QString title = item.title;
                title.replace(u'\r', u' ').replace(u'\n', u' ');
                m_outlineMenuEntries.append({ title.trimmed(), item.pageIndex, item.point, level });
                addEntries(item.children, level + 1);
            }
        };
    addEntries(pdf->outline(), 0);
    setPageIndex(0);
    setNumberOfPages(quint64(pdf->pageCount()));

    // The stored table is read on a worker once the first pages show (or at the first question
    // about the text): a long document's table is many times the work of opening the file and
    // drawing its first page, and reading it beside that drawing slows the drawing down.
    m_lookupTable.reset();
    m_lookupTableReading = {};
    m_lookupTablePath.clear();
    VKTMediumMetadatum *metadatum = medium->metadatumWithName(VKTMediumMetadatumNamePDFLookupTable);
    VKTContentHandle *tableHandle = metadatum ? metadatum->contentHandle() : nullptr;
    const VKTContent *tableContent = tableHandle ? tableHandle->mainContent() : nullptr;
    const QUrl tableURL = tableContent ? tableContent->currentURL() : QUrl();
    m_pdfPath = url.toLocalFile();
    if (tableURL.isLocalFile())
        m_lookupTablePath = tableURL.toLocalFile();
    return true;
}

void VKTPDFDocumentEditorArea::startReadingLookupTable()
{
    if (m_lookupTablePath.isEmpty())
        return;
    const QPointer<VKTPDFDocumentEditorArea> self(this);
    m_lookupTableReading
        = std::async(
              std::launch::async,
              [tablePath = std::exchange(m_lookupTablePath, QString()), pdfPath = m_pdfPath, self] {
                  PDFLookupTableReading read = pdfReadLookupTable(tablePath, pdfPath);
                  // Taken on the main thread, where the editor is known to be alive or
                  // gone.
                  QMetaObject::invokeMethod(
                      QCoreApplication::instance(),
                      [self] {
                          if (self)
                              self->takeLookupTable();
                      },
                      Qt::QueuedConnection);
                  return LookupTableReading { std::move(read.table), std::move(read.error),
                                              read.failed };
              })
              .share();
}

std::shared_ptr<const VKTPDFLookupTable> VKTPDFDocumentEditorArea::lookupTable() const
{
    if (!m_lookupTablePath.isEmpty() || m_lookupTableReading.valid()) {
        auto *self = const_cast<VKTPDFDocumentEditorArea *>(this);
        self->startReadingLookupTable();
        self->takeLookupTable();
    }
    return m_lookupTable;
}

void VKTPDFDocumentEditorArea::takeLookupTable()
{
    if (!m_lookupTableReading.valid())
        return;
    const LookupTableReading reading = m_lookupTableReading.get();
    m_lookupTableReading = {};
    m_lookupTable = reading.table;
    if (reading.table || !reading.failed)
        return;
    // The pages stay and take rectangles; text selection and find need the table.
    const QString description = VKTLocalization::VKTLocalizedString(
                                    "Could not initialize lookup table for document \"%@\".",
                                    u"Could not initialize lookup table for document \"%1\"."_s)
                                    .arg(document() ? document()->name() : QString());
    QVariantMap info;
    if (!reading.error.isNull())
        info.insert(Platform::UnderlyingErrorKey, QVariant::fromValue(reading.error));
    const Platform::Error error
        = Platform::Error::make(VKTErrorDomain, pdfLookupTableErrorCode, description, info);
    TAVREL_LOG(lcPagedEditorsUI, Warning).noquote()
        << description << reading.error.localizedDescription();
    // Presented from the event loop: the table may be taken inside a drawing or an event.
    const QPointer<VKTPDFDocumentEditorArea> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, error] {
            if (!self)
                return;
            Platform::Window *window
                = self->overlayView() ? self->overlayView()->platformWindow() : nullptr;
            VKTErrorPresentation::presentError(Platform::Application::shared(), error, window, {});
        },
        Qt::QueuedConnection);
}

// --- Pages ---

Platform::Rect VKTPDFDocumentEditorArea::boundsForPage(quint64 index) const
{
    TAVREL_ASSERT(index != pdfNoPage, u"pageIndex != NSNotFound"_s);
    const std::shared_ptr<const Platform::PDFPage> page
        = m_pdfDocument ? m_pdfDocument->pageAtIndex(qint64(index)) : nullptr;
    return page ? page->cropBox() : Platform::Rect();
}

Platform::Size VKTPDFDocumentEditorArea::rotatedSizeForPage(quint64 index) const
{
    TAVREL_ASSERT(index != pdfNoPage, u"pageIndex != NSNotFound"_s);
    return pdfTurnedPageSize(m_pdfDocument ? m_pdfDocument->pageAtIndex(qint64(index)) : nullptr);
}

QList<VKTPDFPageView *> VKTPDFDocumentEditorArea::pageViews() const
{
    QList<VKTPDFPageView *> views;
    for (const QPointer<VKTPDFPageView> &view : m_pageViews) {
        if (view)
            views.append(view);
    }
    return views;
}

VKTPDFPageView *VKTPDFDocumentEditorArea::pageViewForPage(quint64 index) const
{
    if (!continuousScrolling() && index != pageIndex())
        return nullptr;
    return m_pageViews.value(index).data();
}

void VKTPDFDocumentEditorArea::updatePageView(VKTPDFPageView *view, quint64 page)
{
    TAVREL_ASSERT(page != pdfNoPage, u"pageIndex != NSNotFound"_s);
    if (!view || !m_pdfDocument)
        return;
    const std::shared_ptr<const Platform::PDFPage> pdfPage
        = m_pdfDocument->pageAtIndex(qint64(page));
    view->setPage(pdfPage);
    view->setRotation(pdfPage ? pdfPage->rotation() : 0);
    view->setShowAnnotations(m_showAnnotations);
}

VKTPDFPageView *VKTPDFDocumentEditorArea::updatePageViewAtIndex(qsizetype index, quint64 page)
{
    TAVREL_ASSERT(page != pdfNoPage, u"pageIndex != NSNotFound"_s);
    const QList<VKTPDFPageView *> views = pageViews();
    VKTPDFPageView *view = views.value(index);
    if (view)
        updatePageView(view, page);
    return view;
}

void VKTPDFDocumentEditorArea::updateDocumentView()
{
    VKTPagedDocumentView *container = pagedDocumentView();
    if (!container)
        return;
    const quint64 count = numberOfPages();
    // The layout needs only the pages' boxes and turns: their contents are read when drawn.
    if (continuousScrolling() && count > 0) {
        layOutContinuousPages();
    } else if (count > 0) {
        const Platform::Size size = rotatedSizeForPage(pageIndex());
        const Platform::Size rounded(std::ceil(size.width), std::ceil(size.height));
        setPageLayout({ Platform::Rect(Platform::Point(), size) }, rounded, rounded);
    } else {
        setPageLayout({}, Platform::Size(), Platform::Size());
    }
    // The views kept are pointed at their pages again (the annotations switch, another page).
    updateShownPageViews();
    for (auto it = m_pageViews.cbegin(); it != m_pageViews.cend(); ++it)
        updatePageView(it.value(), it.key());
    setLoadingDocument(false);
    performDeferredBlocksAfterLoading();
    // In a window already shown the pages in sight are drawn from here on, beside the window's
    // layout and first display.
    if (container->isVisible())
        preparePagesInSight();
}

void VKTPDFDocumentEditorArea::layOutContinuousPages()
{
    const quint64 count = numberOfPages();
    const quint64 first = std::min(count, PageSizesReadFirst);
    while (m_pageSizes.size() < first)
        m_pageSizes.push_back(rotatedSizeForPage(quint64(m_pageSizes.size())));
    if (m_pageSizes.empty())
        return;
    const Platform::Size unread = m_pageSizes.back();
    const auto sizeOfPage = [&](quint64 index) {
        return index < m_pageSizes.size() ? m_pageSizes[size_t(index)] : unread;
    };
    double widest = 0;
    double tallest = 0;
    for (const Platform::Size &size : m_pageSizes) {
        widest = std::max(widest, size.width);
        tallest = std::max(tallest, size.height);
    }
    widest = std::ceil(widest);
    tallest = std::ceil(tallest);
    QList<Platform::Rect> frames;
    frames.reserve(qsizetype(count));
    double bottom = 0;
    for (quint64 i = 0; i < count; ++i) {
        const Platform::Size size = sizeOfPage(i);
        const double y = i == 0 ? 0 : bottom + pdfPageGap;
        frames.append(
            Platform::Rect(std::floor((widest - size.width) * 0.5), y, size.width, size.height));
        bottom = y + std::ceil(size.height);
    }
    setPageLayout(frames, Platform::Size(widest, bottom), Platform::Size(widest, tallest));
}

void VKTPDFDocumentEditorArea::startReadingPageSizes()
{
    if (hasReadAllPageSizes() || m_pageSizesReading.valid() || m_pdfPath.isEmpty())
        return;
    const QPointer<VKTPDFDocumentEditorArea> self(this);
    m_pageSizesReading
        = std::async(std::launch::async, [path = m_pdfPath, self] {
              std::vector<Platform::Size> sizes;
              // A document of its own: the editor's is the main thread's.
              if (const auto pdf = Platform::PDFDocument::documentWithContentsOfFile(path)) {
                  sizes.reserve(size_t(pdf->pageCount()));
                  for (qint64 index = 0; index < pdf->pageCount(); ++index)
                      sizes.push_back(pdfTurnedPageSize(pdf->pageAtIndex(index)));
              }
              QMetaObject::invokeMethod(
                  QCoreApplication::instance(),
                  [self] {
                      if (!self || !self->m_pageSizesReading.valid())
                          return;
                      std::vector<Platform::Size> read = self->m_pageSizesReading.get();
                      self->m_pageSizesReading = {};
                      // Another file than the one opened: read from the editor's own.
                      if (read.size() != self->numberOfPages())
                          self->readAllPageSizes();
                      else
                          self->adoptPageSizes(std::move(read));
                  },
                  Qt::QueuedConnection);
              return sizes;
          }).share();
}

void VKTPDFDocumentEditorArea::readAllPageSizes()
{
    if (hasReadAllPageSizes())
        return;
    std::vector<Platform::Size> sizes = m_pageSizes;
    sizes.reserve(size_t(numberOfPages()));
    while (sizes.size() < numberOfPages())
        sizes.push_back(rotatedSizeForPage(quint64(sizes.size())));
    adoptPageSizes(std::move(sizes));
}

void VKTPDFDocumentEditorArea::adoptPageSizes(std::vector<Platform::Size> sizes)
{
    if (hasReadAllPageSizes() || sizes.size() != numberOfPages())
        return;
    // The pages not read stood at the size of the last one read.
    const bool laidOut = !m_pageSizes.empty();
    const bool same = laidOut
        && std::all_of(sizes.begin() + qsizetype(m_pageSizes.size()), sizes.end(),
                       [unread = m_pageSizes.back()](const Platform::Size &size) {
                           return size == unread;
                       });
    m_pageSizes = std::move(sizes);
    // Where some page is not of that size the column is laid out again, with the quotations'
    // overlays and bars (a reader who scrolled keeps the page and point at the top, as through
    // a resize).
    if (laidOut && !same && continuousScrolling() && pagedDocumentView()) {
        updateDocumentView();
        scheduleUpdateView();
        updateDocumentFrame();
    }
}

void VKTPDFDocumentEditorArea::visibleAreaDidChange()
{
    updateShownPageViews();
}

void VKTPDFDocumentEditorArea::updateShownPageViews()
{
    VKTPagedDocumentView *container = pagedDocumentView();
    if (!container || m_updatingShownPageViews)
        return;
    m_updatingShownPageViews = true;
    const auto done = qScopeGuard([this] { m_updatingShownPageViews = false; });
    const quint64 count = numberOfPages();
    const QList<Platform::Rect> &frames = pageLayoutFrames();
    // The pages that get views: in continuous scrolling those reaching into the visible part
    // widened by its height above and below, and those whose bitmaps the cache keeps (fewer
    // than CachedPageDistance pages from the current one); else the shown page.
    QList<quint64> wanted;
    if (continuousScrolling() && count > 0 && quint64(frames.size()) == count) {
        const quint64 current = std::min(pageIndex(), count - 1);
        quint64 first = current > CachedPageDistance - 1 ? current - (CachedPageDistance - 1) : 0;
        quint64 last = std::min(count - 1, current + (CachedPageDistance - 1));
        const Platform::Rect visible = visibleDocumentRect();
        if (visible.height() > 0) {
            if (const auto near = VKTPagedEditorRules::pagesInSpan(
                    frames, visible.minY() - visible.height(), visible.maxY() + visible.height())) {
                first = std::min(first, near->first);
                last = std::max(last, near->second);
            }
        }
        for (quint64 page = first; page <= last; ++page)
            wanted.append(page);
    } else if (count > 0 && !frames.isEmpty()) {
        wanted.append(std::min(pageIndex(), count - 1));
    }
    // Views of pages that left are taken for the pages that came.
    QList<VKTPDFPageView *> spare;
    for (auto it = m_pageViews.begin(); it != m_pageViews.end();) {
        if (!it.value()) {
            it = m_pageViews.erase(it);
        } else if (!std::binary_search(wanted.cbegin(), wanted.cend(), it.key())) {
            spare.append(it.value());
            it = m_pageViews.erase(it);
        } else {
            ++it;
        }
    }
    // The first time, only the pages in sight get new views at once: the others' come from the
    // event loop's next turn, after the first display has asked for its pages. Where no page in
    // sight has an area to meet the visible part, every page gets its view now.
    const Platform::Rect visible = visibleDocumentRect();
    // A page is in sight where its frame meets the visible part (the one frame of single-page
    // display is the shown page's, whichever page that is).
    const auto inSight = [&](quint64 page) {
        return hasFrameForPage(page) && frameForPage(page).intersects(visible);
    };
    const bool first = continuousScrolling() && m_pageViews.isEmpty() && spare.isEmpty()
        && visible.height() > 0 && visible.width() > 0
        && std::any_of(wanted.cbegin(), wanted.cend(), inSight);
    bool later = false;
    for (const quint64 page : std::as_const(wanted)) {
        if (m_pageViews.contains(page))
            continue;
        if (first && !inSight(page)) {
            later = true;
            continue;
        }
        VKTPDFPageView *view = spare.isEmpty() ? nullptr : spare.takeLast();
        if (!view) {
            view = new VKTPDFPageView(Platform::Rect());
            view->setRenderQueue(m_renderQueue);
            container->addSubview(view);
        }
        updatePageView(view, page);
        m_pageViews.insert(page, view);
    }
    for (VKTPDFPageView *surplus : std::as_const(spare)) {
        surplus->removeFromSuperview();
        surplus->deleteLater();
    }
    placePageViews();
    // A sharp slice (or one being drawn) goes as soon as its page is out of sight, not with the
    // next pass over the caches: a page zoomed far in holds one of up to 2^26 pixels, and
    // scrolling through a few such pages would otherwise keep them all until then.
    for (auto it = m_pageViews.cbegin(); it != m_pageViews.cend(); ++it) {
        if (it.value() && !inSight(it.key()))
            it.value()->flushSlice();
    }
    schedulePreparePagesInSight();
    if (later) {
        const QPointer<VKTPDFDocumentEditorArea> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->updateShownPageViews();
            },
            Qt::QueuedConnection);
    }
}

void VKTPDFDocumentEditorArea::schedulePreparePagesInSight()
{
    // The pages in sight are drawn from the next turn of the event loop on, before the window's
    // first display asks for them: not before the window shows, and after the layouts and
    // scroll bars the showing asked for (each of which may change the pages' size).
    VKTPagedDocumentView *container = pagedDocumentView();
    if (m_preparePagesScheduled || !container || !container->window()
        || !container->window()->isVisible())
        return;
    m_preparePagesScheduled = true;
    const QPointer<VKTPDFDocumentEditorArea> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->prepareScheduledPagesInSight();
        },
        Qt::QueuedConnection);
}

void VKTPDFDocumentEditorArea::prepareScheduledPagesInSight()
{
    if (!m_preparePagesScheduled)
        return;
    m_preparePagesScheduled = false;
    preparePagesInSight();
    // The pages in sight being drawn, the rest of what the first display shows is made.
    if (pagedDocumentView() && pagedDocumentView()->isVisible())
        updateViewBeforeFirstDisplay();
    // The scroll bars shown here ask for their display with an event posted behind the
    // window's display already due, which would paint them again on their own a turn later;
    // asked now, they are painted with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

bool VKTPDFDocumentEditorArea::eventFilter(QObject *watched, QEvent *event)
{
    // The editor's views shown with their window: laid out for it, every one of them (a view is
    // told after those inside it). The drawing scheduled for the next turn starts now.
    if (event->type() == QEvent::Show && isViewLoaded() && watched == view())
        prepareScheduledPagesInSight();
    return VKTPagedDocumentEditorArea::eventFilter(watched, event);
}

void VKTPDFDocumentEditorArea::preparePagesInSight()
{
    // Only pages that can be seen: not those of an editor hidden in its window.
    VKTPagedDocumentView *container = pagedDocumentView();
    if (!container || !container->isVisible())
        return;
    // Not while a scroll bar is still to come or go (the scroll view shows and hides them from
    // the event loop): that changes the width the pages are fitted to. The bars are settled
    // for the document as it stands first.
    VKTUnresponsiveScrollView *scroll = scrollView();
    const auto barsToChange = [&](const Platform::Rect &visible) {
        const Platform::Rect whole = container->bounds();
        const QScrollBar *vertical = scroll ? scroll->verticalScrollBar() : nullptr;
        const QScrollBar *horizontal = scroll ? scroll->horizontalScrollBar() : nullptr;
        return (vertical
                && vertical->isVisibleTo(scroll) != (visible.height() + 0.5 < whole.height()))
            || (horizontal
                && horizontal->isVisibleTo(scroll) != (visible.width() + 0.5 < whole.width()));
    };
    Platform::Rect visible = visibleDocumentRect();
    if (!(visible.height() > 0) || !(visible.width() > 0))
        return;
    if (barsToChange(visible)) {
        scroll->reflectScrolledClipView(scroll->contentView());
        QCoreApplication::sendPostedEvents(scroll, QEvent::MetaCall);
        visible = visibleDocumentRect();
        if (!(visible.height() > 0) || barsToChange(visible))
            return;
    }
    for (auto it = m_pageViews.cbegin(); it != m_pageViews.cend(); ++it) {
        VKTPDFPageView *view = it.value();
        if (view && hasFrameForPage(it.key()) && frameForPage(it.key()).intersects(visible))
            view->prepareContent();
    }
}

void VKTPDFDocumentEditorArea::placePageViews()
{
    for (auto it = m_pageViews.cbegin(); it != m_pageViews.cend(); ++it) {
        VKTPDFPageView *view = it.value();
        if (!view || !hasFrameForPage(it.key()))
            continue;
        const Platform::Rect frame = frameForPage(it.key());
        if (view->frame() != frame)
            view->setFrame(frame);
    }
}

void VKTPDFDocumentEditorArea::updatePageViewCaches(bool force)
{
    // The first pages are shown (or being drawn): the text's table and the other pages' boxes
    // may be read now.
    startReadingLookupTable();
    if (continuousScrolling())
        startReadingPageSizes();
    const quint64 current = pageIndex();
    for (auto it = m_pageViews.cbegin(); it != m_pageViews.cend(); ++it) {
        VKTPDFPageView *view = it.value();
        if (!view)
            continue;
        const quint64 index = it.key();
        const bool visible = !view->visibleRegion().isEmpty() && view->isVisible();
        if (force) {
            view->update();
        } else if (visible) {
            if (!view->isContentRendered())
                view->update();
        } else if ((index > current ? index - current : current - index) >= CachedPageDistance) {
            view->flushCache();
        } else {
            // Only pages in sight keep a sharp slice of a page zoomed far in.
            view->flushSlice();
        }
    }
}

// --- Conversions ---

std::optional<VKTPDFDocumentEditorArea::PagePlacement>
VKTPDFDocumentEditorArea::placementOfPage(quint64 index) const
{
    if (!m_pdfDocument || !hasFrameForPage(index))
        return std::nullopt;
    const std::shared_ptr<const Platform::PDFPage> page = m_pdfDocument->pageAtIndex(qint64(index));
    if (!page)
        return std::nullopt;
    // A page view's bounds are its frame's size (its points).
    const Platform::Rect frame = frameForPage(index);
    return PagePlacement { VKTPDFPageView::transformFromPage(
                               page->cropBox(), page->rotation(),
                               Platform::Rect(Platform::Point(), frame.size)),
                           frame };
}

// Page views are unflipped in the flipped container: a page view's point (x, y) lies at
// (frame x + x, frame y + frame height - y). Computed from the frame, not through the window,
// so that whole page points stay whole; pages without a view convert alike.

Platform::Rect VKTPDFDocumentEditorArea::convertRectFromPage(const Platform::Rect &rect,
                                                             quint64 index) const
{
    TAVREL_ASSERT(index != pdfNoPage, u"pageIndex != NSNotFound"_s);
    const std::optional<PagePlacement> placement = placementOfPage(index);
    if (!placement)
        return {};
    const Platform::Rect inView(placement->fromPage.mapRect(rect.toQRectF()));
    const Platform::Rect &frame = placement->frame;
    return Platform::Rect(frame.minX() + inView.minX(),
                          frame.minY() + frame.height() - inView.maxY(), inView.width(),
                          inView.height());
}

Platform::Rect VKTPDFDocumentEditorArea::convertRectToPage(const Platform::Rect &rect,
                                                           quint64 index) const
{
    TAVREL_ASSERT(index != pdfNoPage, u"pageIndex != NSNotFound"_s);
    const std::optional<PagePlacement> placement = placementOfPage(index);
    if (!placement)
        return {};
    const Platform::Rect &frame = placement->frame;
    const Platform::Rect inView(rect.minX() - frame.minX(),
                                frame.minY() + frame.height() - rect.maxY(), rect.width(),
                                rect.height());
    return Platform::Rect(placement->fromPage.inverted().mapRect(inView.toQRectF()));
}

Platform::Point VKTPDFDocumentEditorArea::convertPointFromPage(const Platform::Point &point,
                                                               quint64 index) const
{
    TAVREL_ASSERT(index != pdfNoPage, u"pageIndex != NSNotFound"_s);
    const std::optional<PagePlacement> placement = placementOfPage(index);
    if (!placement)
        return {};
    const Platform::Point inView(placement->fromPage.map(point.toQPointF()));
    const Platform::Rect &frame = placement->frame;
    return Platform::Point(frame.minX() + inView.x, frame.minY() + frame.height() - inView.y);
}

Platform::Point VKTPDFDocumentEditorArea::convertPointToPage(const Platform::Point &point,
                                                             quint64 index) const
{
    TAVREL_ASSERT(index != pdfNoPage, u"pageIndex != NSNotFound"_s);
    const std::optional<PagePlacement> placement = placementOfPage(index);
    if (!placement)
        return {};
    const Platform::Rect &frame = placement->frame;
    return Platform::Point(placement->fromPage.inverted().map(
        QPointF(point.x - frame.minX(), frame.minY() + frame.height() - point.y)));
}

// --- Locators ---

QVariant VKTPDFDocumentEditorArea::rangeForLocator(const VKTLocatorPtr &locator) const
{
    const VKTPDFTextLocator *text = pdfTextLocator(locator);
    if (!text)
        return {};
    const VKTPagedRange range = text->pagedRange();
    if (!continuousScrolling()
        && !(range.start.pageIndex <= pageIndex() && pageIndex() <= range.end.pageIndex))
        return {};
    return VKTPagedRangeBoxing::valueWithPagedRange(range);
}

QVariant VKTPDFDocumentEditorArea::rectForLocator(const VKTLocatorPtr &locator) const
{
    const VKTPDFRectLocator *rect = pdfRectLocator(locator);
    if (!rect || (!continuousScrolling() && rect->pageIndex() != pageIndex()))
        return {};
    return VKTPagedRectBoxing::valueWithPagedRect(rect->pagedRect());
}

QList<quint64> VKTPDFDocumentEditorArea::pageIndexesForLocator(const VKTLocatorPtr &locator) const
{
    if (const VKTPDFTextLocator *text = pdfTextLocator(locator)) {
        QList<quint64> pages;
        const VKTPagedRange range = text->pagedRange();
        // A stored range is taken as it stands; a huge span is cut to the document's pages.
        const quint64 last
            = std::min(range.end.pageIndex, numberOfPages() > 0 ? numberOfPages() - 1 : 0);
        for (quint64 page = range.start.pageIndex; page <= last; ++page)
            pages.append(page);
        return pages;
    }
    if (const VKTPDFRectLocator *rect = pdfRectLocator(locator))
        return { rect->pageIndex() };
    return {};
}

Platform::Rect VKTPDFDocumentEditorArea::boundsForLocator(const VKTLocatorPtr &locator) const
{
    if (!locator)
        return {};
    const QVariant rect = rectForLocator(locator);
    if (rect.isValid()) {
        const VKTPagedRect paged = VKTPagedRectBoxing::pagedRectValue(rect);
        return convertRectFromPage(paged.rect, paged.pageIndex);
    }
    const QVariant range = rangeForLocator(locator);
    if (range.isValid())
        return pdfUnionOfRects(
            lineRectsForPagedRange(VKTPagedRangeBoxing::pagedRangeValue(range), 0));
    return {};
}

VKTLocatorPtr VKTPDFDocumentEditorArea::locatorForOverlay(const VKTOverlay *overlay) const
{
    if (const auto *rect = dynamic_cast<const VKTRectOverlay *>(overlay)) {
        const VKTPagedRect paged = VKTPagedRectBoxing::pagedRectValue(rect->rect());
        return std::make_shared<VKTPDFRectLocator>(paged.pageIndex, paged.rect);
    }
    if (const auto *text = dynamic_cast<const VKTTextOverlay *>(overlay))
        return std::make_shared<VKTPDFTextLocator>(
            VKTPagedRangeBoxing::pagedRangeValue(text->range()));
    TAVREL_ASSERT(false, u"Unexpected case"_s);
    return nullptr;
}

bool VKTPDFDocumentEditorArea::hasTemporarySelection() const
{
    const VKTOverlay *selection = selectionOverlay();
    if (const auto *text = dynamic_cast<const VKTTextOverlay *>(selection))
        return text->range().isValid()
            && !VKTPagedRangeIsEmpty(VKTPagedRangeBoxing::pagedRangeValue(text->range()));
    if (const auto *rect = dynamic_cast<const VKTRectOverlay *>(selection))
        return rect->rect().isValid()
            && !pdfRectIsEmpty(VKTPagedRectBoxing::pagedRectValue(rect->rect()).rect);
    return false;
}

// --- Find ---

QList<VKTLocatorPtr> VKTPDFDocumentEditorArea::locatorsForText(const QString &text, quint64 options)
{
    if (text.isEmpty())
        return {};
    QList<VKTLocatorPtr> found;
    const std::shared_ptr<const VKTPDFLookupTable> table = lookupTable();
    if (!table)
        return found;
    const Qt::CaseSensitivity sensitivity = (options & 1) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (quint64 page = 0; page < table->numberOfPages(); ++page) {
        const QString characters = table->charactersForPage(page);
        std::optional<QTextBoundaryFinder> graphemes; // made when a match needs it
        qsizetype from = 0;
        while (characters.size() - from >= text.size()) {
            const qsizetype hit = characters.indexOf(text, from, sensitivity);
            if (hit < 0)
                break;
            const qint64 start = pdfGraphemeStart(graphemes, characters, hit);
            const qint64 end = pdfGraphemeEnd(graphemes, characters, hit + text.size());
            found.append(
                std::make_shared<VKTPDFTextLocator>(page, quint64(start), page, quint64(end)));
            from = qsizetype(std::max<qint64>(end, hit + 1));
        }
    }
    return found;
}

// --- Outline ---

bool VKTPDFDocumentEditorArea::hasOutline() const
{
    return std::any_of(m_outlineMenuEntries.begin(), m_outlineMenuEntries.end(),
                       [](const OutlineMenuEntry &entry) { return entry.pageIndex >= 0; });
}

void VKTPDFDocumentEditorArea::updateOutlineMenu()
{
    if (!m_outlineButton)
        return;
    m_updatingOutlineButton = true;
    m_outlineButton->clear();
    for (qsizetype i = 0; i < m_outlineMenuEntries.size(); ++i) {
        const OutlineMenuEntry &entry = m_outlineMenuEntries.at(i);
        m_outlineButton->addItem(QString(entry.indentationLevel * 3, u' ') + entry.title,
                                 QVariant::fromValue(i));
        // Only entries that go somewhere can be chosen.
        if (auto *model = qobject_cast<QStandardItemModel *>(m_outlineButton->model()))
            model->item(int(i))->setEnabled(entry.pageIndex >= 0);
    }
    m_outlineButton->setCurrentIndex(-1);
    m_updatingOutlineButton = false;
}

std::optional<Platform::Point>
VKTPDFDocumentEditorArea::outlineTargetPoint(const OutlineMenuEntry &entry) const
{
    if (entry.pageIndex < 0 || quint64(entry.pageIndex) >= numberOfPages())
        return std::nullopt;
    const Platform::Rect crop = boundsForPage(quint64(entry.pageIndex));
    if (entry.point && crop.contains(*entry.point))
        return entry.point;
    return Platform::Point(crop.minX(), crop.maxY());
}

void VKTPDFDocumentEditorArea::selectOutline(qsizetype index)
{
    const std::optional<Platform::Point> target = index >= 0 && index < m_outlineMenuEntries.size()
        ? outlineTargetPoint(m_outlineMenuEntries.at(index))
        : std::nullopt;
    if (!target) {
        Platform::Application::shared().beep();
        return;
    }
    scrollToPageRect(quint64(m_outlineMenuEntries.at(index).pageIndex),
                     Platform::Rect(*target, Platform::Size()), false, continuousScrolling());
}

void VKTPDFDocumentEditorArea::updateSelectedOutlineMenuItem()
{
    VKTPagedDocumentView *container = pagedDocumentView();
    if (!m_outlineButton || !container)
        return;
    // The middle of the visible part of the column, in its coordinates (y down). Not from its
    // visible region: the pages are opaque and leave only the gaps between them in it.
    const Platform::Rect visible = visibleDocumentRect().intersected(container->bounds());
    if (!container->isVisible() || !(visible.width() > 0) || !(visible.height() > 0))
        return;
    const double middle = visible.midY();
    qsizetype candidate = -1;
    for (qsizetype i = 0; i < m_outlineMenuEntries.size(); ++i) {
        const OutlineMenuEntry &entry = m_outlineMenuEntries.at(i);
        const std::optional<Platform::Point> target = outlineTargetPoint(entry);
        if (!target)
            continue;
        const quint64 page = quint64(entry.pageIndex);
        if (!continuousScrolling() && page < pageIndex()) {
            candidate = i;
            continue;
        }
        if (!continuousScrolling() && page > pageIndex())
            continue;
        if (middle >= convertPointFromPage(*target, page).y)
            candidate = i;
    }
    if (candidate >= 0 && m_outlineButton->currentIndex() != int(candidate)) {
        m_updatingOutlineButton = true;
        m_outlineButton->setCurrentIndex(int(candidate));
        m_updatingOutlineButton = false;
    }
}

// --- Annotations switch ---

void VKTPDFDocumentEditorArea::loadView()
{
    VKTPagedDocumentEditorArea::loadView();
    view()->installEventFilter(this);
    // Text selections as well as rectangles start on the pages.
    if (VKTOverlayView *overlays = overlayView()) {
        overlays->setAllowCreatingRectOverlays(true);
        overlays->setAllowCreatingTextOverlays(true);
    }
    if (WZActionBar *bar = actionBar())
        m_outlineButton = bar->findChild<QComboBox *>(u"outlineButton"_s);
    if (m_outlineButton) {
        updateOutlineMenu();
        connect(m_outlineButton, &QComboBox::activated, this, [this](int index) {
            if (!m_updatingOutlineButton && m_outlineButton)
                selectOutline(m_outlineButton->itemData(index).toLongLong());
        });
    }
    QList<Platform::MenuItem *> items = menuItems();
    items.append(Platform::MenuItem::separatorItem(this));
    items.append(new Platform::MenuItem(tr("Show PDF Annotations"), u"toggleShowAnnotations:"_s,
                                        QString(), this));
    setMenuItems(items);

    WZActionBar *bar = actionBar();
    if (!bar)
        return;
    const QString title = tr("Show PDF Annotations");
    auto *checkbox = new QCheckBox(title);
    checkbox->setObjectName(u"showAnnotationsButton"_s);
    checkbox->setToolTip(title);
    QFont font = checkbox->font();
    font.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
    checkbox->setFont(font);
    checkbox->setChecked(m_showAnnotations);
    connect(checkbox, &QCheckBox::clicked, this, [this] { toggleShowAnnotations(nullptr); });
    m_showAnnotationsButton = checkbox;
    auto *holder = new Platform::View;
    keepActionBarView(holder);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(checkbox);
    auto item = std::make_shared<WZActionBarItem>();
    item->setView(holder);
    const double width = QFontMetrics(font).horizontalAdvance(title) + 24.0;
    item->setMinSize({ width, 14.0 });
    item->setMaxSize({ width, 0.0 });
    item->setEdgeInsets({ 0, 4.0, 0, 4.0 });
    item->setAutovalidates(false);
    QList<std::shared_ptr<WZActionBarItem>> barItems = bar->items();
    // Before the flexible space and the margin button, after "Show All Quotations".
    barItems.insert(std::max<qsizetype>(0, barItems.size() - 2), separatorActionBarItem());
    barItems.insert(std::max<qsizetype>(0, barItems.size() - 2), item);
    bar->setItems(barItems);
    if (!holder->parentWidget())
        holder->setParent(bar);
}

void VKTPDFDocumentEditorArea::toggleShowAnnotations(QObject *sender)
{
    Q_UNUSED(sender)
    m_showAnnotations = !m_showAnnotations;
    if (m_showAnnotationsButton)
        m_showAnnotationsButton->setChecked(m_showAnnotations);
    updateDocumentView();
}

bool VKTPDFDocumentEditorArea::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    if (item.action() == u"toggleShowAnnotations:"_s) {
        item.setState(m_showAnnotations ? Platform::ControlState::On : Platform::ControlState::Off);
        return true;
    }
    return VKTPagedDocumentEditorArea::validateUserInterfaceItem(item);
}

// --- Rectangle overlays ---

bool VKTPDFDocumentEditorArea::shouldStartRectOverlayAtPoint(VKTOverlayView *,
                                                             const Platform::Point &point)
{
    return pageForPoint(point) != pdfNoPage;
}

QVariant VKTPDFDocumentEditorArea::rectOfRectOverlayForPoint(VKTOverlayView *,
                                                             const Platform::Point &point)
{
    const quint64 page = pageForPoint(point);
    if (page == pdfNoPage || !lookupTable() || page >= lookupTable()->numberOfPages())
        return {};
    const qint64 image = lookupTable()->imageAtPoint(convertPointToPage(point, page), page);
    if (image < 0 || image == Platform::NotFound
        || quint64(image) >= lookupTable()->numberOfImagesForPage(page))
        return {};
    return VKTPagedRectBoxing::valueWithPagedRect(
        VKTPagedRectMake(page, lookupTable()->rectForImage(quint64(image), page)));
}

qint64 VKTPDFDocumentEditorArea::printCurrentPage() const
{
    const auto *printing = dynamic_cast<const VKTPagedDocumentPrintingView *>(printingView());
    return printing ? printing->currentPage() : VKTPagedDocumentPrintingView::NotFound;
}

Platform::Rect VKTPDFDocumentEditorArea::overlayRectForRect(VKTOverlayView *view,
                                                            const QVariant &rect)
{
    if (!view || view != printOverlayView())
        return VKTPagedDocumentEditorArea::overlayRectForRect(view, rect);
    if (!rect.isValid())
        return {};
    const VKTPagedRect paged = VKTPagedRectBoxing::pagedRectValue(rect);
    const qint64 current = printCurrentPage();
    if (current < 0 || paged.pageIndex != quint64(current))
        return {};
    return paged.rect;
}

// --- Text selection ---

quint64 VKTPDFDocumentEditorArea::charactersOnPage(quint64 page) const
{
    if (!lookupTable() || page >= lookupTable()->numberOfPages())
        return 0;
    return lookupTable()->numberOfCharactersForPage(page);
}

bool VKTPDFDocumentEditorArea::isInvisibleCharacter(quint64 index, quint64 page) const
{
    if (index >= charactersOnPage(page))
        return false;
    return pdfRectHasNoArea(lookupTable()->rectForCharacter(index, page));
}

Platform::Range VKTPDFDocumentEditorArea::validRange(Platform::Range range, quint64 page) const
{
    const QString characters
        = charactersOnPage(page) > 0 ? lookupTable()->charactersForPage(page) : QString();
    const qint64 count = characters.size();
    const qint64 location = std::clamp<qint64>(range.location, 0, count);
    const qint64 end = std::clamp<qint64>(range.max(), location, count);
    if (end > location) {
        const qint64 start = pdfGraphemeStart(characters, location);
        return Platform::Range(start, pdfGraphemeEnd(characters, end) - start);
    }
    if (location == 0 || location == count)
        return Platform::Range(location, 0);
    return Platform::Range(pdfGraphemeStart(characters, location), 0);
}

bool VKTPDFDocumentEditorArea::shouldStartTextOverlayAtPoint(VKTOverlayView *,
                                                             const Platform::Point &point)
{
    const quint64 page = pageForPoint(point);
    if (page == pdfNoPage || charactersOnPage(page) == 0)
        return false;
    const Platform::Point inPage = convertPointToPage(point, page);
    const Platform::Rect square
        = convertRectToPage(Platform::Rect(point.x - 4, point.y - 4, 8, 8), page);
    const Platform::Point probes[] = { inPage,
                                       { square.minX(), square.minY() },
                                       { square.maxX(), square.minY() },
                                       { square.minX(), square.maxY() },
                                       { square.maxX(), square.maxY() } };
    for (const Platform::Point &probe : probes) {
        if (lookupTable()->characterAtPoint(probe, page) != Platform::NotFound)
            return true;
    }
    return false;
}

VKTTextOverlay *
VKTPDFDocumentEditorArea::topmostNonCollapsedTextOverlayAtPoint(VKTOverlayView *view,
                                                                const Platform::Point &point)
{
    if (!view)
        return nullptr;
    for (const VKTOverlayPtr &overlay : view->overlaysForLocationPoint(point)) {
        if (auto *text = dynamic_cast<VKTTextOverlay *>(overlay.get()))
            return text;
    }
    return nullptr;
}

int VKTPDFDocumentEditorArea::comparePositions(VKTOverlayView *, const QVariant &a,
                                               const QVariant &b)
{
    return VKTPagedLocationCompare(VKTPagedRangeBoxing::pagedLocationValue(a),
                                   VKTPagedRangeBoxing::pagedLocationValue(b));
}

QVariant VKTPDFDocumentEditorArea::positionForRangeFromPoint(VKTOverlayView *,
                                                             const Platform::Point &point)
{
    const quint64 page = pageForPoint(point);
    if (page == pdfNoPage)
        return {};
    qint64 location = 0;
    if (charactersOnPage(page) > 0) {
        location
            = lookupTable()->nearestCharacterLocationAtPoint(convertPointToPage(point, page), page);
        if (location < 0 || location == Platform::NotFound)
            location = 0;
    }
    return VKTPagedRangeBoxing::valueWithPagedLocation({ page, quint64(location) });
}

QVariant VKTPDFDocumentEditorArea::startPositionForRange(VKTOverlayView *, const QVariant &range)
{
    return VKTPagedRangeBoxing::valueWithPagedLocation(
        VKTPagedRangeBoxing::pagedRangeValue(range).start);
}

QVariant VKTPDFDocumentEditorArea::endPositionForRange(VKTOverlayView *, const QVariant &range)
{
    return VKTPagedRangeBoxing::valueWithPagedLocation(
        VKTPagedRangeBoxing::pagedRangeValue(range).end);
}

QVariant VKTPDFDocumentEditorArea::rangeFromStartPosition(VKTOverlayView *, const QVariant &start,
                                                          const QVariant &end)
{
    return VKTPagedRangeBoxing::valueWithPagedRange(
        rangeBetween(VKTPagedRangeBoxing::pagedLocationValue(start),
                     VKTPagedRangeBoxing::pagedLocationValue(end)));
}

VKTPagedRange VKTPDFDocumentEditorArea::rangeBetween(VKTPagedLocation a, VKTPagedLocation b) const
{
    if (VKTPagedLocationCompare(a, b) > 0)
        std::swap(a, b);
    quint64 sp = a.pageIndex;
    quint64 sl = a.location;
    quint64 ep = b.pageIndex;
    quint64 el = b.location;
    if (VKTPagedLocationCompare(a, b) != 0) {
        // Locations beyond a page's characters are taken as its end.
        sl = std::min(sl, charactersOnPage(sp));
        el = std::min(el, charactersOnPage(ep));
        // The end moves back, and the start forward, over characters without a rectangle.
        if (sp != ep) {
            if (el > 0 && isInvisibleCharacter(el - 1, ep)) {
                quint64 visibleEnd = 0;
                for (quint64 i = el - 1; i > 0; --i) {
                    if (!isInvisibleCharacter(i - 1, ep)) {
                        visibleEnd = i;
                        break;
                    }
                }
                el = visibleEnd;
            }
            const quint64 count = charactersOnPage(sp);
            while (sl < count && isInvisibleCharacter(sl, sp))
                ++sl;
        } else {
            while (el > sl && isInvisibleCharacter(el - 1, ep))
                --el;
            while (sl < el && isInvisibleCharacter(sl, sp))
                ++sl;
        }
        // An end at the very beginning of a page is the end of the page before; a start at the
        // very end of a page the beginning of the next.
        while (sp < ep && el == 0) {
            --ep;
            el = charactersOnPage(ep);
        }
        while (sp < ep && sl == charactersOnPage(sp)) {
            ++sp;
            sl = 0;
        }
    }
    if (sp == ep) {
        const Platform::Range snapped
            = validRange(Platform::Range(qint64(sl), qint64(el) - qint64(sl)), sp);
        sl = quint64(snapped.location);
        el = quint64(snapped.max());
    } else {
        sl = quint64(validRange(Platform::Range(qint64(sl), qint64(charactersOnPage(sp) - sl)), sp)
                         .location);
        el = quint64(validRange(Platform::Range(0, qint64(el)), ep).max());
    }
    return VKTPagedRangeMake({ sp, sl }, { ep, el });
}

QVariant VKTPDFDocumentEditorArea::rangeOfTextOverlayForPoint(VKTOverlayView *,
                                                              const Platform::Point &point,
                                                              quint64 type)
{
    if (type == 6) {
        const quint64 page = pageIndex();
        const quint64 count = page == pdfNoPage ? 0 : charactersOnPage(page);
        if (count == 0)
            return {};
        return VKTPagedRangeBoxing::valueWithPagedRange(
            VKTPagedRangeMake({ page, 0 }, { page, count }));
    }
    if (type < 1 || type > 5)
        return {};
    const quint64 page = pageForPoint(point);
    if (page == pdfNoPage || charactersOnPage(page) == 0)
        return {};
    const qint64 character = lookupTable()->characterAtPoint(convertPointToPage(point, page), page);
    if (character < 0 || character == Platform::NotFound)
        return {};
    // Line ends of CR LF do not end lines, sentences or paragraphs here; positions stay.
    QString characters = lookupTable()->charactersForPage(page);
    characters.replace(u"\r\n"_s, u"  "_s);
    const Platform::Range range
        = VKTAdditions::vkt_rangeForTextSelectionType(characters, unsigned(type), character);
    if (range.isNotFound() || range.length == 0)
        return {};
    return VKTPagedRangeBoxing::valueWithPagedRange(
        VKTPagedRangeMake({ page, quint64(range.location) }, { page, quint64(range.max()) }));
}

QList<Platform::Rect> VKTPDFDocumentEditorArea::overlayRectsForRange(VKTOverlayView *view,
                                                                     const QVariant &range,
                                                                     quint64 affinity)
{
    if (!range.isValid())
        return {};
    if (view && view == overlayView())
        return lineRectsForPagedRange(VKTPagedRangeBoxing::pagedRangeValue(range), affinity);
    if (view && view == printOverlayView())
        return lineRectsForPagedRangeForPrinting(VKTPagedRangeBoxing::pagedRangeValue(range));
    return {};
}

QList<Platform::Rect> VKTPDFDocumentEditorArea::lineRectsForPagedRange(VKTPagedRange range,
                                                                       quint64 affinity) const
{
    QList<Platform::Rect> rects;
    if (!lookupTable() || lookupTable()->numberOfPages() == 0)
        return rects;
    lookupTable()->enumerateRangesForPagedRange(
        range, [&](quint64 page, quint64 location, quint64 length) {
            if (!continuousScrolling() && page != pageIndex())
                return;
            if (page >= lookupTable()->numberOfPages())
                return;
            const quint64 count = lookupTable()->numberOfCharactersForPage(page);
            const quint64 start = std::min(location, count);
            const quint64 clipped = std::min(length, count - start);
            for (const Platform::Rect &rect : lookupTable()->rectsForRange(
                     Platform::Range(qint64(start), qint64(clipped)), page, affinity))
                rects.append(convertRectFromPage(rect, page));
        });
    return rects;
}

QList<Platform::Rect>
VKTPDFDocumentEditorArea::lineRectsForPagedRangeForPrinting(VKTPagedRange range) const
{
    QList<Platform::Rect> rects;
    const qint64 current = printCurrentPage();
    if (!lookupTable() || current < 0)
        return rects;
    lookupTable()->enumerateRangesForPagedRange(
        range, [&](quint64 page, quint64 location, quint64 length) {
            if (page != quint64(current) || page >= lookupTable()->numberOfPages())
                return;
            const quint64 count = lookupTable()->numberOfCharactersForPage(page);
            const quint64 start = std::min(location, count);
            const quint64 clipped = std::min(length, count - start);
            rects.append(lookupTable()->rectsForRange(
                Platform::Range(qint64(start), qint64(clipped)), page, 0));
        });
    return rects;
}

// --- Printing ---

void VKTPDFDocumentEditorArea::loadPrintingView()
{
    setPrintingView(std::make_unique<PDFEditorPrintingView>());
    loadDocumentViewForPrint();
    loadMarginViewForPrint();
    loadOverlayViewForPrint();
}

void VKTPDFDocumentEditorArea::loadDocumentViewForPrint()
{
    auto *printing = dynamic_cast<VKTPagedDocumentPrintingView *>(printingView());
    m_printPageViews.clear();
    QList<QWidget *> views;
    double y = 0;
    for (quint64 page = 0; page < numberOfPages(); ++page) {
        auto view = std::make_unique<VKTPDFPageView>(Platform::Rect());
        view->setShowPageBackground(false);
        view->setUseContentCache(false);
        updatePageView(view.get(), page);
        const Platform::Size size = rotatedSizeForPage(page);
        view->setFrame(Platform::Rect(0, y, size.width, size.height));
        y += size.height;
        views.append(view.get());
        m_printPageViews.push_back(std::move(view));
    }
    if (printing)
        printing->setPageViews(views);
    setDocumentViewForPrint(views.value(0));
}

Platform::Rect
VKTPDFDocumentEditorArea::boundsForLocatorForPrinting(const VKTLocatorPtr &locator) const
{
    if (!locator)
        return {};
    const qint64 current = printCurrentPage();
    if (current < 0 || quint64(current) >= m_printPageViews.size())
        return {};
    const VKTPDFPageView *view = m_printPageViews.at(size_t(current)).get();
    if (const VKTPDFRectLocator *rect = pdfRectLocator(locator)) {
        if (rect->pageIndex() != quint64(current))
            return {};
        return view->convertRectFromPage(rect->rect());
    }
    if (const VKTPDFTextLocator *text = pdfTextLocator(locator)) {
        const Platform::Rect united
            = pdfUnionOfRects(lineRectsForPagedRangeForPrinting(text->pagedRange()));
        if (united.width() == 0 && united.height() == 0)
            return {};
        return view->convertRectFromPage(united);
    }
    return {};
}
