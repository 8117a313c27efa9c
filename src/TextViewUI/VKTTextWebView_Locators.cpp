// The text locators of the text web view: positions and rectangles from the page's measured
// layout, the line of a position and vertical moves that keep their column.

#include "InterfaceUI/NSView+VKTCenteredScroll.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"
#include "Platform/DOM/Range.h"
#include "Platform/Foundation/Log.h"
#include "Positions/VKTEncodedDOMRange+DOM.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTHTMLRangeExtensions.h"
#include "TextView/VKTGeometryIndex.h"
#include "TextView/VKTHTMLRangeToTextLocatorGeometryMap.h"
#include "TextView/VKTNativeDocument.h"
#include "TextViewUI/TextViewUILogging.h"
#include "TextViewUI/VKTTextWebView.h"

#include <QJsonArray>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

using Platform::Rect;
using namespace Qt::StringLiterals;

namespace {

constexpr quint64 upstream = 0;
constexpr quint64 downstream = 1;
constexpr quint64 notFound = quint64(Platform::NotFound);

double midX(const Rect &r)
{
    return r.origin.x + r.size.width / 2;
}
double midY(const Rect &r)
{
    return r.origin.y + r.size.height / 2;
}
double maxY(const Rect &r)
{
    return r.origin.y + r.size.height;
}

Platform::DOM::Text *firstText(Platform::DOM::Node *node)
{
    for (Platform::DOM::Node *n = node; n; n = n->nextInTree(node)) {
        if (n->isText())
            return n->asText();
    }
    return nullptr;
}

Platform::DOM::Text *lastText(Platform::DOM::Node *node)
{
    for (Platform::DOM::Node *n = node ? node->lastInclusiveDescendant() : nullptr; n;
         n = n == node ? nullptr : n->previousInTree()) {
        if (n->isText())
            return n->asText();
    }
    return nullptr;
}

// A boundary of a live range as a position in a text node: itself when it is in text, else the
// end of the text before it or the start of the text after it (\a after first), as the page
// measures carets only in text. Nothing when there is no text on either side.
std::optional<VKTEncodedDOMLocation> textLocation(Platform::DOM::Node *container, qsizetype offset,
                                                  bool after)
{
    if (!container)
        return std::nullopt;
    Platform::DOM::Text *text = nullptr;
    qsizetype textOffset = 0;
    if (container->isText()) {
        text = container->asText();
        textOffset = offset;
    } else {
        Platform::DOM::Node *previous = offset > 0 ? container->childAt(offset - 1) : nullptr;
        Platform::DOM::Node *next = container->childAt(offset);
        Platform::DOM::Text *before = previous ? lastText(previous) : nullptr;
        Platform::DOM::Text *following = next ? firstText(next) : nullptr;
        text = after ? (following ? following : before) : (before ? before : following);
        if (!text)
            return std::nullopt;
        textOffset = text == before ? text->dataLength() : 0;
    }
    const auto encoded = VKTEncodeTextContainer(text);
    if (!encoded)
        return std::nullopt;
    return VKTEncodedDOMLocationMake(encoded->elementID, encoded->textNodeIndex, textOffset);
}

// How long an unanswered measurement holds later requests back.
constexpr std::chrono::seconds measurementAnswerWait(3);
// How long a lookup waits for the rest of a layout measured in parts: its slices take about two
// seconds for a million code units, more on a loaded machine.
constexpr std::chrono::milliseconds wholeGeometryWait(15000);

} // namespace

// The page measures every request it gets, in turn, and measuring a long text takes a tenth of a
// second or more. A burst of requests (one resize moves the layout several times) then kept the
// measurement of the latest layout waiting behind those it had made stale, for seconds, and no
// position was known meanwhile. So one measurement is under way at a time: a request made
// meanwhile only counts the layout, and the answer to the one under way, stale by then, asks for
// the latest. A request the page never answers (gone with its renderer) holds nothing for longer
// than measurementAnswerWait.
void VKTTextWebView::requestMeasurement()
{
    ++m_layoutGeneration;
    resetGeometries();
    if (isMeasuring())
        return;
    sendMeasurement();
}

bool VKTTextWebView::isMeasuring() const
{
    return m_measurementUnderWay && m_measurementUnderWay->loadGeneration == loadGeneration()
        && std::chrono::steady_clock::now() - m_measurementUnderWay->asked < measurementAnswerWait;
}

void VKTTextWebView::measureIfStale()
{
    if (!hasCurrentGeometry() && !isMeasuring() && !m_rendererEnded && nativeDocument()
        && hasJavaScriptBeenInjected() && !m_loadingOfficialContent)
        sendMeasurement();
}

void VKTTextWebView::sendMeasurement()
{
    // While a new text loads, a request reaches the page it replaces (which drops a command of
    // another load) or the new page before its script is in: no answer would come, and the
    // request, counted as under way, held back the measurement the end of the load asks for
    // until the answer was given up, with nothing asking again after that. The end of the load
    // measures the layout as it is then.
    if (m_loadingOfficialContent) {
        m_measurementUnderWay.reset();
        askForLoadedPart();
        return;
    }
    // Before the page's script is in, the request is lost: nothing waits for its answer.
    if (hasJavaScriptBeenInjected())
        m_measurementUnderWay = MeasurementUnderWay { loadGeneration(), m_layoutGeneration,
                                                      std::chrono::steady_clock::now() };
    else
        m_measurementUnderWay.reset();
    runScript(
        u"window.VKT && VKT.Tavrel.command(%1, 'measure', [%2, %3]); ''"_s.arg(loadGeneration())
            .arg(m_layoutGeneration)
            .arg(Platform::WebView::scriptValue(placesMeasuredFirst())));
}

// A page that loads in parts is asked for the part it has settled, one question at a time, again
// and again until it has one (its first blocks parsed and laid out) or the load ends; again after
// a layout change, and after a scroll that leaves the part measured. The part arrives as a
// measurement of its own.
void VKTTextWebView::askForLoadedPart()
{
    // One question at a time; one asked of an earlier load (a page discarded meanwhile, which
    // never answers) holds nothing back.
    if (!m_loadingOfficialContent || m_rendererEnded || isClosing()
        || m_loadedPartAskedOfLoad == loadGeneration() || m_partsLoadGeneration != loadGeneration())
        return;
    m_loadedPartAskedOfLoad = loadGeneration();
    const quint64 load = loadGeneration();
    const quint64 layout = m_layoutGeneration;
    const bool margin = m_shouldAddMarginTopWhitespaceOnLoad;
    const QPointer<VKTTextWebView> self(this);
    // The top margin the end of the load gives is given first, so that the page does not move
    // under a selection made meanwhile.
    runScript(
        u"window.VKT && VKT.Tavrel.command(%1, 'measureLoaded', [%2, %3]) === true"_s.arg(load)
            .arg(layout)
            .arg(margin ? u"'%1'"_s.arg(QLatin1StringView(loadTopMargin)) : u"null"_s),
        [self, load, layout, margin](const QVariant &posted) {
            if (!self)
                return;
            if (self->m_loadedPartAskedOfLoad == load)
                self->m_loadedPartAskedOfLoad = 0;
            if (!self->m_loadingOfficialContent || self->loadGeneration() != load)
                return;
            if (posted.toBool() && self->m_layoutGeneration == layout) {
                self->m_partHasTopMargin = margin;
                return;
            }
            QTimer::singleShot(loadedPartPatience, self.data(), [self] {
                if (self)
                    self->askForLoadedPart();
            });
        });
}

void VKTTextWebView::setNaturalRangeMeasuredFirst(VKTNaturalRange range)
{
    m_naturalRangeMeasuredFirst = range;
    // A long page measured in parts: the text of a selection that no part holds yet (a caret
    // moved to the end, a passage selected far down) is measured out of turn, so that its
    // lookups need not wait for the slices to reach it.
    if (!hasCurrentGeometry() || m_geometryIndex->isComplete() || m_rendererEnded
        || m_loadingOfficialContent)
        return;
    QJsonArray wanted;
    for (const QJsonValue &value : placesMeasuredFirst(true)) {
        const QJsonArray place = value.toArray();
        const QPair<qint64, qint64> node(qint64(place.at(0).toDouble()),
                                         qint64(place.at(1).toDouble()));
        if (m_placesAskedOutOfTurn.contains(node))
            continue;
        m_placesAskedOutOfTurn.insert(node);
        wanted.append(place);
    }
    if (wanted.isEmpty())
        return;
    runScript(u"window.VKT && VKT.Tavrel.command(%1, 'measurePlaces', [%2, %3]); ''"_s
                  .arg(loadGeneration())
                  .arg(m_layoutGeneration)
                  .arg(Platform::WebView::scriptValue(wanted)));
}

// The text nodes of the ends of the range the page measures with its view port, as [element id,
// text-node index] pairs; with \a unmeasuredOnly, those the current measurement does not hold.
QJsonArray VKTTextWebView::placesMeasuredFirst(bool unmeasuredOnly)
{
    QJsonArray places;
    if (VKTNaturalRangeEqualsNone(m_naturalRangeMeasuredFirst) || !lookupTable()
        || !nativeDocument())
        return places;
    const auto table = HTMLLookupTable();
    const quint64 max = table->maxNaturalInsertionPointIndex();
    const quint64 location = std::min(m_naturalRangeMeasuredFirst.location, max);
    const quint64 length = std::min(m_naturalRangeMeasuredFirst.length, max - location);
    const VKTHTMLRange html
        = table->HTMLRangeForNaturalRange(VKTNaturalRangeMake(location, length));
    if (VKTHTMLRangeEqualsNone(html))
        return places;
    const auto live = VKTDOMRangeFromHTMLRange(html, &nativeDocument()->document());
    if (!live)
        return places;
    for (const auto &place : { textLocation(live->startContainer(), live->startOffset(), true),
                               textLocation(live->endContainer(), live->endOffset(), false) }) {
        if (!place)
            continue;
        if (unmeasuredOnly
            && m_geometryIndex->answersRange(
                VKTEncodedDOMRangeMakeWithEncodedDOMLocations(*place, *place)))
            continue;
        places.append(QJsonArray { double(place->elementID), double(place->textNodeIndex) });
    }
    return places;
}

bool VKTTextWebView::isMeasuringSlice() const
{
    return m_sliceUnderWay && m_sliceUnderWay->loadGeneration == loadGeneration()
        && m_sliceUnderWay->layoutGeneration == m_layoutGeneration
        && std::chrono::steady_clock::now() - m_sliceUnderWay->asked < measurementAnswerWait;
}

void VKTTextWebView::sendMeasurementSlice()
{
    // The part of a page still loading has no slices: the whole page is measured after it.
    if (!hasCurrentGeometry() || m_rendererEnded || m_geometryWhileLoading)
        return;
    const auto run = m_geometryIndex->nextUnmeasuredRun();
    if (!run)
        return;
    m_sliceUnderWay = MeasurementUnderWay { loadGeneration(), m_layoutGeneration,
                                            std::chrono::steady_clock::now() };
    runScript(u"window.VKT && VKT.Tavrel.command(%1, 'measureMore', [%2, %3, %4]); ''"_s
                  .arg(loadGeneration())
                  .arg(m_layoutGeneration)
                  .arg(run->first)
                  .arg(run->second));
}

bool VKTTextWebView::hasWholeGeometry() const
{
    return hasCurrentGeometry() && m_geometryIndex->isComplete();
}

bool VKTTextWebView::awaitWholeGeometry(const std::function<bool()> &answered)
{
    VKTAssertWebViewMainThread();
    if (!hasCurrentGeometry())
        return false;
    if (m_geometryIndex->isComplete() || (answered && answered()))
        return true;
    // The rest of a page still loading is measured once it has all come: nothing to wait for
    // now. The lookup answers nothing, and the whole measurement is announced.
    if (m_geometryWhileLoading) {
        m_lookupWentUnanswered = true;
        return false;
    }
    // A slice whose answer was lost is asked for again.
    if (!isMeasuringSlice())
        sendMeasurementSlice();
    const quint64 layout = m_layoutGeneration;
    const quint64 load = loadGeneration();
    // A page that let the last wait go by unanswered is not waited for again until it answers:
    // otherwise every lookup of a batch would stop the program for seconds.
    if (!Platform::WebView::isWaiting() && m_pageReportDepth == 0 && m_noWaitDepth == 0
        && m_silentSliceAnswers != m_sliceAnswers) {
        const quint64 answers = m_sliceAnswers;
        const QPointer<VKTTextWebView> self(this);
        // The wait looks again at least this often, so that a page gone silent ends it.
        QTimer wake;
        wake.start(100);
        Platform::WebView::waitUntil(
            [&] {
                return !self || self->m_layoutGeneration != layout || self->loadGeneration() != load
                    || self->hasWholeGeometry() || !self->isMeasuringSlice()
                    || (answered && answered());
            },
            wholeGeometryWait);
        if (!self)
            return false;
        if (m_layoutGeneration == layout && loadGeneration() == load && hasCurrentGeometry()
            && !hasWholeGeometry() && answered && answered())
            return true;
        if (m_sliceAnswers == answers)
            m_silentSliceAnswers = answers;
    }
    if (m_layoutGeneration == layout && loadGeneration() == load && hasWholeGeometry())
        return true;
    m_lookupWentUnanswered = true;
    return false;
}

void VKTTextWebView::setTextSizeMultiplier(double multiplier)
{
    VKTAssertWebViewMainThread();
    setZoomFactor(multiplier);
    requestMeasurement();
    Q_EMIT textSizeMultiplierDidChange();
}

void VKTTextWebView::scrollToPoint(const Platform::Point &point, bool animated)
{
    VKTAssertWebViewMainThread();
    // A command sent now would reach the page being replaced, or none, and the reports of the
    // new page would never name it.
    if (m_loadingOfficialContent)
        return;
    const double unknown = std::numeric_limits<double>::max();
    // A page written right to left scrolls across from a negative x (its document's origin) to
    // 0; any other page from 0.
    const double minX = m_viewPortReported ? m_documentBounds.origin.x : 0.0;
    const double maxX = m_viewPortReported
        ? std::max(minX, minX + m_documentBounds.width() - m_viewPortBounds.width())
        : unknown;
    const double maxY = m_viewPortReported
        ? std::max(0.0, m_documentBounds.height() - m_viewPortBounds.height())
        : unknown;
    const auto clamp = [](double value, double lowest, double highest) {
        return std::clamp(std::isfinite(value) ? value : 0.0, lowest, highest);
    };
    const Platform::Point origin(clamp(point.x, minX, maxX), clamp(point.y, 0.0, maxY));
    ++m_scrollNumber;
    runScript(u"window.VKT && VKT.Tavrel.command(%1, 'scrollTo', %2); ''"_s.arg(loadGeneration())
                  .arg(Platform::WebView::scriptValue(
                      QJsonArray { double(m_scrollNumber), origin.x, origin.y, animated })));
    if (origin == m_viewPortBounds.origin)
        return;
    m_viewPortBounds.origin = origin;
    if (m_delegate)
        m_delegate->didChangeViewPortBounds(this, m_viewPortBounds);
}

void VKTTextWebView::forgetViewPort()
{
    // The new page starts at its top and numbers its scrolls from 0.
    m_scrollNumber = 0;
    m_viewPortReported = false;
    m_viewPortBounds.origin = Platform::Point(0, 0);
    m_documentBounds = Rect();
}

void VKTTextWebView::scrollRectToVisible(const Platform::Rect &rect)
{
    const Rect visible = m_viewPortBounds;
    const auto axis = [](double start, double extent, double shownStart, double shownExtent) {
        if (start < shownStart || extent > shownExtent)
            return start;
        if (start + extent > shownStart + shownExtent)
            return start + extent - shownExtent;
        return shownStart;
    };
    scrollToPoint(
        Platform::Point(axis(rect.origin.x, rect.width(), visible.origin.x, visible.width()),
                        axis(rect.origin.y, rect.height(), visible.origin.y, visible.height())));
}

void VKTTextWebView::scrollRectToVisibleCenteredOn(const Platform::Rect &rect, bool animated)
{
    if (const std::optional<Platform::Point> origin = VKTCenteredScroll::centeredScrollOrigin(
            m_viewPortBounds, m_documentBounds, rect.standardized()))
        scrollToPoint(*origin, animated);
}

void VKTTextWebView::takeViewPortReport(const QJsonObject &report)
{
    const auto number = [&](const char *key) { return report.value(QLatin1StringView(key)); };
    const double values[] = { number("x").toDouble(NAN),
                              number("y").toDouble(NAN),
                              number("width").toDouble(NAN),
                              number("height").toDouble(NAN),
                              number("documentWidth").toDouble(NAN),
                              number("documentHeight").toDouble(NAN) };
    // Where the document starts across: 0, or left of 0 for a page written right to left.
    const double documentX = number("documentX").toDouble(0);
    for (size_t i = 0; i < std::size(values); ++i) {
        if (!std::isfinite(values[i]) || (i >= 2 && values[i] < 0) || !std::isfinite(documentX)
            || documentX > 0) {
            TAVREL_LOG(lcTextViewUI, Debug) << "dropped a malformed view-port report";
            return;
        }
    }
    m_documentBounds = Rect(documentX, 0, values[4], values[5]);
    m_viewPortReported = true;
    Rect viewPort(values[0], values[1], values[2], values[3]);
    // A report the page made before the latest scroll of the program keeps that scroll.
    if (quint64(std::max(0.0, number("scroll").toDouble())) < m_scrollNumber)
        viewPort.origin = m_viewPortBounds.origin;
    if (viewPort == m_viewPortBounds)
        return;
    m_viewPortBounds = viewPort;
    // Scrolled past the part of a loading page measured so far: the part around it is asked
    // for.
    if (m_loadingOfficialContent && m_geometryWhileLoading && hasCurrentGeometry()
        && !m_geometryIndex->bandHolds(viewPort.origin.y, viewPort.origin.y + viewPort.height()))
        askForLoadedPart();
    if (m_delegate)
        m_delegate->didChangeViewPortBounds(this, m_viewPortBounds);
}

bool VKTTextWebView::awaitPoint(const Platform::Point &point)
{
    if (m_geometryIndex->answersPoint(point))
        return true;
    const quint64 layout = m_layoutGeneration;
    return awaitWholeGeometry() && m_layoutGeneration == layout;
}

bool VKTTextWebView::hasCurrentGeometry() const
{
    return m_geometryIndex && m_geometryIndex->loadGeneration() == loadGeneration()
        && m_geometryIndex->layoutGeneration() == m_layoutGeneration;
}

void VKTTextWebView::takeGeometrySnapshot(const QJsonObject &snapshot)
{
    // A later part of the layout measured around its view port.
    if (snapshot.value(u"more").toBool()) {
        // A place measured out of turn is no slice: the slice under way stays so.
        const bool outOfTurn = snapshot.value(u"place").toBool();
        if (!outOfTurn) {
            ++m_sliceAnswers;
            if (m_sliceUnderWay && m_sliceUnderWay->layoutGeneration == m_layoutGeneration)
                m_sliceUnderWay.reset();
        }
        if (!hasCurrentGeometry() || !m_geometryIndex->addPart(snapshot)) {
            TAVREL_LOG(lcTextViewUI, Debug) << "dropped a part of another measurement";
            // A slice that reached a place measured out of turn meanwhile is asked for again up
            // to that place (never the same run again, which the page would answer alike).
            if (!outOfTurn && hasCurrentGeometry()) {
                const auto next = m_geometryIndex->nextUnmeasuredRun();
                const double from = snapshot.value(u"from").toDouble(-1);
                const double to = snapshot.value(u"to").toDouble(-1);
                if (next && (double(next->first) != from || double(next->second) < to))
                    sendMeasurementSlice();
            }
            return;
        }
        if (outOfTurn && !m_geometryIndex->isComplete()) {
            // The selection's text is known now: its overlay, its caret and a scroll to it that
            // found no rectangle before ask again.
            resetGeometries();
            Q_EMIT geometryDidChange();
            if (m_delegate)
                m_delegate->didChangeDocumentFrame(this, m_documentBounds);
            return;
        }
        if (!m_geometryIndex->isComplete()) {
            sendMeasurementSlice();
            return;
        }
        // Whatever went unanswered meanwhile is answered now.
        if (std::exchange(m_lookupWentUnanswered, false)) {
            resetGeometries();
            Q_EMIT geometryDidChange();
            if (m_delegate)
                m_delegate->didChangeDocumentFrame(this, m_documentBounds);
        }
        return;
    }
    // The settled part of a page still loading: current until the whole page is measured.
    if (snapshot.value(u"loading").toBool()) {
        auto part = std::make_shared<VKTGeometryIndex>(VKTGeometryIndex::fromSnapshot(snapshot));
        if (!m_loadingOfficialContent || part->loadGeneration() != loadGeneration()
            || part->layoutGeneration() != m_layoutGeneration || part->isEmpty()) {
            TAVREL_LOG(lcTextViewUI, Debug) << "dropped a part of a loading page";
            return;
        }
        ++m_measurementAnswers;
        m_geometryIndex = std::move(part);
        m_geometryWhileLoading = true;
        m_placesAskedOutOfTurn.clear();
        m_sliceUnderWay.reset();
        m_lookupWentUnanswered = false;
        resetGeometries();
        Q_EMIT geometryDidChange();
        if (m_delegate)
            m_delegate->didChangeDocumentFrame(this, m_documentBounds);
        return;
    }
    auto index = std::make_shared<VKTGeometryIndex>(VKTGeometryIndex::fromSnapshot(snapshot));
    ++m_measurementAnswers;
    if (m_measurementUnderWay && index->loadGeneration() == m_measurementUnderWay->loadGeneration
        && index->layoutGeneration() == m_measurementUnderWay->layoutGeneration) {
        m_measurementUnderWay.reset();
        // The layout changed again while the page measured: the latest one is measured now.
        if (index->loadGeneration() == loadGeneration()
            && index->layoutGeneration() != m_layoutGeneration)
            sendMeasurement();
    }
    if (index->loadGeneration() != loadGeneration()
        || index->layoutGeneration() != m_layoutGeneration) {
        TAVREL_LOG(lcTextViewUI, Debug) << "dropped a measurement of an older layout";
        return;
    }
    m_geometryIndex = std::move(index);
    m_geometryWhileLoading = false;
    m_placesAskedOutOfTurn.clear();
    m_sliceUnderWay.reset();
    m_lookupWentUnanswered = false;
    resetGeometries();
    if (!m_geometryIndex->isComplete())
        sendMeasurementSlice();
    Q_EMIT geometryDidChange();
    // The layout has been measured: the document's frame is known again.
    if (m_delegate)
        m_delegate->didChangeDocumentFrame(this, m_documentBounds);
}

void VKTTextWebView::resetGeometries()
{
    m_geometriesForRanges.reset();
}

const VKTHTMLRangeToTextLocatorGeometryMap *VKTTextWebView::geometriesForRanges() const
{
    return m_geometriesForRanges.get();
}

std::optional<VKTTextLocatorGeometry> VKTTextWebView::geometryForHTMLRange(VKTHTMLRange range)
{
    VKTAssertWebViewMainThread();
    if (VKTHTMLRangeEqualsNone(range)) {
        TAVREL_LOG(lcTextViewUI, Warning) << "invalid range";
        return std::nullopt;
    }
    // A measurement of another layout answers nothing; the cache belongs to one layout.
    if (!hasCurrentGeometry() || !nativeDocument()) {
        resetGeometries();
        return std::nullopt;
    }
    if (!m_geometriesForRanges)
        m_geometriesForRanges = std::make_unique<VKTHTMLRangeToTextLocatorGeometryMap>();
    if (auto cached = m_geometriesForRanges->geometryForRange(range))
        return cached;
    const auto live = VKTDOMRangeFromHTMLRange(range, &nativeDocument()->document());
    if (!live)
        return std::nullopt;
    const bool collapsed = live->collapsed();
    const auto start = textLocation(live->startContainer(), live->startOffset(), !collapsed);
    const auto end
        = collapsed ? start : textLocation(live->endContainer(), live->endOffset(), false);
    if (!start || !end)
        return std::nullopt;
    const VKTEncodedDOMRange encoded = VKTEncodedDOMRangeMakeWithEncodedDOMLocations(*start, *end);
    // Text not measured yet is waited for; the layout, the document and the cache may all have
    // changed by the end of the wait.
    if (!m_geometryIndex->answersRange(encoded)) {
        const quint64 layout = m_layoutGeneration;
        // The range's own text may come out of turn (the selection's) before the rest.
        const QPointer<VKTTextWebView> self(this);
        const auto answered = [self, layout, encoded] {
            return self && self->m_layoutGeneration == layout && self->hasCurrentGeometry()
                && self->m_geometryIndex->answersRange(encoded);
        };
        if (!awaitWholeGeometry(answered) || m_layoutGeneration != layout)
            return std::nullopt;
        if (!m_geometriesForRanges)
            m_geometriesForRanges = std::make_unique<VKTHTMLRangeToTextLocatorGeometryMap>();
    }
    const QList<Rect> rects = m_geometryIndex->rectsForRange(encoded);
    if (rects.isEmpty()) {
        m_geometriesForRanges->removeGeometryForRange(range);
        return std::nullopt;
    }
    VKTTextLocatorGeometry geometry(rects);
    m_geometriesForRanges->insertGeometry(geometry, range);
    return geometry;
}

std::optional<VKTTextLocatorGeometry>
VKTTextWebView::geometryForHTMLRangeMeasuredNow(VKTHTMLRange range)
{
    ++m_noWaitDepth;
    const auto done = qScopeGuard([this] { --m_noWaitDepth; });
    return geometryForHTMLRange(range);
}

std::optional<VKTTextLocatorGeometry> VKTTextWebView::geometryForNaturalRange(VKTNaturalRange range,
                                                                              bool tolerant)
{
    VKTAssertWebViewMainThread();
    if (!lookupTable())
        return std::nullopt;
    const auto table = HTMLLookupTable();
    VKTHTMLRange html;
    if (tolerant) {
        html = table->aboveBelow_HTMLRangeForNaturalRange(range);
    } else {
        // A restored or stale range is brought into the text before the strict mapping.
        const quint64 max = table->maxNaturalInsertionPointIndex();
        if (VKTNaturalRangeEqualsNone(range))
            return std::nullopt;
        const quint64 location = std::min(range.location, max);
        const quint64 length = std::min(range.length, max - location);
        html = table->HTMLRangeForNaturalRange(VKTNaturalRangeMake(location, length));
    }
    if (VKTHTMLRangeEqualsNone(html))
        return std::nullopt;
    return geometryForHTMLRange(html);
}

std::optional<VKTTextLocatorGeometry> VKTTextWebView::geometryForNaturalRange(VKTNaturalRange range)
{
    return geometryForNaturalRange(range, false);
}

std::optional<VKTTextLocatorGeometry> VKTTextWebView::geometryForNaturalLocation(quint64 location)
{
    return geometryForNaturalRange(VKTNaturalRangeMake(location, 0), false);
}

Rect VKTTextWebView::rectForNaturalLocation(quint64 location, quint64 affinity, bool *wrap,
                                            bool tolerant)
{
    VKTAssertWebViewMainThread();
    const auto geometry = geometryForNaturalRange(VKTNaturalRangeMake(location, 0), tolerant);
    if (!geometry)
        return Rect();
    const QList<Rect> &rects = geometry->selectionRects();
    Rect chosen;
    if (rects.size() == 1) {
        chosen = rects[0];
        if (wrap)
            *wrap = false;
    } else if (rects.size() == 2) {
        const bool editable = isContentEditable();
        if (affinity != downstream && editable) {
            chosen = rects[0];
            if (wrap)
                *wrap = true;
        } else {
            chosen = rects[1];
            if (wrap)
                *wrap = editable;
        }
    } else {
        return Rect();
    }
    return Rect(chosen.origin.x, chosen.origin.y, 0, chosen.size.height);
}

Rect VKTTextWebView::rectForNaturalLocation(quint64 location, quint64 affinity, bool *wrap)
{
    return rectForNaturalLocation(location, affinity, wrap, false);
}

quint64 VKTTextWebView::affinityForNaturalLocation(quint64 location, const Platform::Point &point)
{
    bool wrap = false;
    rectForNaturalLocation(location, upstream, &wrap);
    if (wrap) {
        const Rect lower = rectForNaturalLocation(location, downstream, nullptr);
        return point.y >= lower.origin.y && point.y <= maxY(lower) ? downstream : upstream;
    }
    const VKTNaturalRange line = naturalRangeForLineContainingNaturalLocation(location, upstream);
    return line.location == location ? downstream : upstream;
}

quint64 VKTTextWebView::affinityForHTMLLocation(VKTHTMLLocation location,
                                                const Platform::Point &point)
{
    VKTAssertWebViewMainThread();
    return affinityForNaturalLocation(HTMLLookupTable()->naturalIndexForHTMLLocation(location),
                                      point);
}

VKTHTMLLocation VKTTextWebView::HTMLLocationForPoint(const Platform::Point &point)
{
    VKTAssertWebViewMainThread();
    if (!hasCurrentGeometry() || !nativeDocument() || !lookupTable() || !awaitPoint(point))
        return VKTHTMLLocationMakeNone();
    const VKTEncodedDOMRange encoded = m_geometryIndex->rangeForPoint(point);
    if (encoded.startElementID == VKTNoElementID)
        return VKTHTMLLocationMakeNone();
    const VKTHTMLRange html
        = VKTHTMLRangeFromEncodedDOMRange(&nativeDocument()->document(), encoded);
    if (!VKTHTMLRangeEqualsNone(html))
        return html.startLocation;
    const auto table = HTMLLookupTable();
    const VKTHTMLRange end
        = table->HTMLRangeForNaturalRange(table->naturalRangeForInsertionPointAtEndOfDocument());
    return VKTHTMLRangeEqualsNone(end) ? VKTHTMLLocationMakeNone() : end.startLocation;
}

quint64 VKTTextWebView::naturalLocationForPointMeasuredNow(const Platform::Point &point)
{
    ++m_noWaitDepth;
    const auto done = qScopeGuard([this] { --m_noWaitDepth; });
    return naturalLocationForPoint(point);
}

quint64 VKTTextWebView::naturalLocationForPoint(const Platform::Point &point)
{
    VKTAssertWebViewMainThread();
    if (!hasCurrentGeometry() || !nativeDocument() || !lookupTable() || !awaitPoint(point))
        return notFound;
    const VKTEncodedDOMRange encoded = m_geometryIndex->rangeForPoint(point);
    if (encoded.startElementID == VKTNoElementID)
        return notFound;
    const auto table = HTMLLookupTable();
    const VKTHTMLRange html
        = VKTHTMLRangeFromEncodedDOMRange(&nativeDocument()->document(), encoded);
    VKTNaturalRange natural = VKTHTMLRangeEqualsNone(html) ? VKTNaturalRangeMakeNone()
                                                           : table->naturalRangeForHTMLRange(html);
    if (VKTNaturalRangeEqualsNone(natural))
        natural = table->naturalRangeForInsertionPointAtEndOfDocument();
    return natural.location;
}

VKTNaturalRange VKTTextWebView::naturalRangeForLineContainingNaturalLocation(quint64 location,
                                                                             quint64 affinity,
                                                                             bool tolerant)
{
    VKTAssertWebViewMainThread();
    bool w0 = false;
    const Rect r0 = rectForNaturalLocation(location, affinity, &w0, tolerant);
    if (r0 == Rect())
        return VKTNaturalRangeMakeNone();
    quint64 start = 0;
    if (location == 0) {
        start = 0;
    } else if (affinity != upstream && w0) {
        start = location;
    } else if (location == 1) {
        start = 0;
    } else {
        Rect previous = r0;
        start = 0;
        for (quint64 c = location - 1; c >= 1; --c) {
            bool wrap = false;
            const Rect rc = rectForNaturalLocation(c, upstream, &wrap, tolerant);
            if (rc == Rect())
                return VKTNaturalRangeMakeNone();
            if (wrap) {
                start = c;
                break;
            }
            if (midX(rc) > midX(previous)
                || (previous.origin.y > rc.origin.y && midY(previous) > maxY(rc))) {
                start = c + 1;
                break;
            }
            previous = rc;
        }
    }
    const quint64 max = lookupTable()->maxNaturalInsertionPointIndex();
    quint64 end = location;
    if (location >= max || (affinity != downstream && w0)) {
        end = location;
    } else {
        Rect previous = r0;
        for (quint64 c = location + 1;; ++c) {
            bool wrap = false;
            const Rect rc = rectForNaturalLocation(c, downstream, &wrap, tolerant);
            if (rc == Rect())
                return VKTNaturalRangeMakeNone();
            if (wrap) {
                end = c;
                break;
            }
            if (midX(previous) > midX(rc)
                || (rc.origin.y > midY(previous) && maxY(rc) > maxY(previous))) {
                end = c - 1;
                break;
            }
            previous = rc;
            if (c >= max) {
                end = c;
                break;
            }
        }
    }
    return VKTNaturalRangeMake(start, end - start);
}

VKTNaturalRange VKTTextWebView::naturalRangeForLineContainingNaturalLocation(quint64 location,
                                                                             quint64 affinity)
{
    return naturalRangeForLineContainingNaturalLocation(location, affinity, false);
}

std::optional<QList<Rect>> VKTTextWebView::selectionRectsForNaturalRange(VKTNaturalRange range,
                                                                         quint64 affinity)
{
    if (range.length == 0)
        return QList<Rect> { rectForNaturalLocation(range.location, affinity, nullptr) };
    const auto geometry = geometryForNaturalRange(range);
    if (!geometry)
        return std::nullopt;
    return geometry->selectionRects();
}

QString VKTTextWebView::textForHTMLRange(VKTHTMLRange range)
{
    VKTAssertWebViewMainThread();
    return HTMLLookupTable()->substringWithHTMLRange(range);
}

QString VKTTextWebView::textForNaturalRange(VKTNaturalRange range)
{
    VKTAssertWebViewMainThread();
    return lookupTable() ? lookupTable()->substringWithNaturalRange(range) : QString();
}

void VKTTextWebView::prepareForMoveUpOrDownFromNaturalLocation(quint64 location, quint64 affinity)
{
    VKTAssertWebViewMainThread();
    const Rect caret = rectForNaturalLocation(location, affinity, nullptr, true);
    m_firstXForMoveUpOrDown = midX(caret);
    m_signBitsByEqualDeltas.clear();
}

quint64 VKTTextWebView::naturalLocationAboveNaturalLocation(quint64 location, quint64 affinity)
{
    return naturalLocationAbove(true, location, affinity);
}

quint64 VKTTextWebView::naturalLocationBelowNaturalLocation(quint64 location, quint64 affinity)
{
    return naturalLocationAbove(false, location, affinity);
}

quint64 VKTTextWebView::naturalLocationAbove(bool up, quint64 location, quint64 affinity)
{
    VKTAssertWebViewMainThread();
    if (!lookupTable())
        return notFound;
    const VKTNaturalRange line
        = naturalRangeForLineContainingNaturalLocation(location, affinity, true);
    if (VKTNaturalRangeEqualsNone(line))
        return notFound;
    const double goal = double(float(m_firstXForMoveUpOrDown));
    double smallest = std::numeric_limits<double>::max();
    int currentSign = 0;
    int previousSign = 0;
    const quint64 max = lookupTable()->maxNaturalInsertionPointIndex();
    quint64 p = up ? line.location : line.location + line.length;

    auto geometryAt = [this](quint64 position) {
        return geometryForNaturalRange(VKTNaturalRangeMake(position, 0), true);
    };
    auto geometry = geometryAt(p);
    if (!geometry || geometry->selectionRects().isEmpty())
        return notFound;
    bool skipStep = false;
    if (geometry->selectionRects().size() == 2
        && ((up && affinity == upstream) || (!up && affinity == downstream))) {
        const Rect &first = geometry->selectionRects()[0];
        skipStep = goal > first.origin.x + first.size.width;
    }
    for (;;) {
        if (up && p == 0)
            return 0;
        if (!up && p >= max)
            return p;
        if (!skipStep)
            p = up ? p - 1 : p + 1;
        skipStep = false;
        geometry = geometryAt(p);
        if (!geometry || geometry->selectionRects().isEmpty())
            return notFound;
        const QList<Rect> &rects = geometry->selectionRects();
        bool found = false;
        bool tie = false;
        for (qsizetype i = 0; i < rects.size(); ++i) {
            const Rect &r = rects[up ? rects.size() - 1 - i : i];
            const double d = goal - midX(r);
            const double a = std::abs(d);
            tie = a == smallest;
            if (tie && !m_signBitsByEqualDeltas.contains(a))
                m_signBitsByEqualDeltas.insert(a, previousSign);
            if (a > smallest || tie) {
                found = true;
                break;
            }
            previousSign = currentSign;
            currentSign = std::signbit(d) ? 1 : 0;
            smallest = a;
        }
        if (!found)
            continue;
        const int s = m_signBitsByEqualDeltas.value(smallest, 0);
        if (rects.size() != 1)
            return p;
        if (up)
            return tie && s != 0 ? p : p + 1;
        return tie && s == 0 ? p : p - 1;
    }
}

QUrl VKTTextWebView::linkURLAtPoint(const Platform::Point &point)
{
    VKTAssertWebViewMainThread();
    if (!hasCurrentGeometry() || !nativeDocument() || !awaitPoint(point))
        return {};
    VKTEncodedDOMRange at = m_geometryIndex->rangeForPoint(point);
    if (at.startElementID == VKTNoElementID)
        return {};
    // The nearest position is under the point only when a code unit beside it covers it.
    bool covered = false;
    for (const qint64 start : { at.startOffset - 1, at.startOffset }) {
        if (start < 0)
            continue;
        VKTEncodedDOMRange unit = at;
        unit.startOffset = start;
        unit.endOffset = start + 1;
        for (const Rect &rect : m_geometryIndex->rectsForRange(unit))
            covered = covered || rect.contains(point);
    }
    if (!covered)
        return {};
    Platform::DOM::Element *element
        = nativeDocument()->document().getElementById(QString::number(at.startElementID));
    for (; element; element = element->parentElement()) {
        if (element->hasHTMLName(u"a") && element->hasAttribute(u"href"_s))
            return QUrl(element->attribute(u"href"_s));
    }
    return {};
}
