/*
 * Splits the document into printed pages from the measured positions of its lines and pictures.
 * The module function registered here reads them from the geometry index;
 * updateClientRectVerticalExtents() fetches them through callWebScriptMethod() and stores them for
 * knowsPageRange() to paginate. rectForPage() and the line-crossing query read only stored
 * results, so knowsPageRange() has to run before them, and again after a layout change.
 */
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Range.h"
#include "TextView/VKTGeometryIndex.h"
#include "TextView/VKTPagination.h"
#include "TextViewUI/TextViewUILogging.h"
#include "TextViewUI/VKTTextWebView.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

using Platform::Rect;
using namespace Qt::StringLiterals;

// The page's client rectangles, as the page last measured them: first the whole document's,
// then every line and picture. Nothing until the current layout has been measured.
void VKTTextWebView::registerPrintingModule()
{
    // An unknown method is refused before any wait for geometry, and the bounds and index are read
    // only once that wait has succeeded.
    registerModule(modulePrinting(),
                   [this](const QString &method, const QJsonArray &) -> std::optional<QJsonValue> {
                       // Every line of the page, measured or waited for.
                       if (method != "getAllClientRects"_L1 || !awaitWholeGeometry())
                           return std::nullopt;
                       const auto rect = [](double top, double bottom) {
                           return QJsonObject { { u"top"_s, top }, { u"bottom"_s, bottom } };
                       };
                       QJsonArray rects { rect(0, m_documentBounds.size.height) };
                       for (const VKTVerticalExtent &extent : m_geometryIndex->verticalExtents())
                           rects.append(rect(extent.top(), extent.bottom()));
                       return rects;
                   });
}

void VKTTextWebView::updateClientRectVerticalExtents()
{
    VKTAssertWebViewMainThread();
    // Cleared before the call, so a failed measurement leaves an empty list and not the extents of
    // an earlier layout.
    m_clientRectVerticalExtents.clear();
    const std::optional<QJsonValue> rects
        = callWebScriptMethod(u"getAllClientRects"_s, modulePrinting());
    std::optional<QList<VKTVerticalExtent>> extents;
    if (rects)
        extents = VKTPagination::extentsOfClientRects(*rects);
    // Reached both when the call gives no answer and when its answer cannot be turned into
    // extents.
    if (!extents) {
        TAVREL_LOG(lcTextViewUI, Warning) << "Unable to get client rects";
        return;
    }
    m_clientRectVerticalExtents = std::move(*extents);
}

std::optional<QList<VKTVerticalExtent>>
VKTTextWebView::clientRectVerticalExtentsIntersectingHorizontalLine(double y, qsizetype minIndex,
                                                                    qsizetype maxIndex) const
{
    const std::optional<QList<qsizetype>> indexes
        = VKTPagination::crossingIndexes(m_clientRectVerticalExtents, y, minIndex, maxIndex);
    if (!indexes)
        return std::nullopt;
    QList<VKTVerticalExtent> extents;
    extents.reserve(indexes->size());
    for (qsizetype index : *indexes)
        extents.append(m_clientRectVerticalExtents.at(index));
    return extents;
}

bool VKTTextWebView::knowsPageRange(Platform::Range *range, double pageHeight, double pageWidth)
{
    VKTAssertWebViewMainThread();
    updateClientRectVerticalExtents();
    // The document as the page reports it; the measured body where no report has come yet.
    double documentHeight = m_documentBounds.size.height;
    // The negated comparison sends a NaN height to the fallback too, which a test for <= 0 would
    // not.
    if (!(documentHeight > 0))
        documentHeight = contentHeight();
    m_pageRects = VKTPagination::paginate(m_clientRectVerticalExtents, documentHeight, pageHeight,
                                          pageWidth);
    // Pages count from 1: three rectangles give Range(1, 3). A null range skips only this report;
    // the pages are stored either way.
    if (range)
        *range = Platform::Range(1, m_pageRects.size());
    return true;
}

Rect VKTTextWebView::rectForPage(qint64 page) const
{
    // With three pages, 1 to 3 read indexes 0 to 2, while 0 and 4 give a default rectangle.
    if (page < 1 || page > m_pageRects.size())
        return Rect();
    return m_pageRects.at(page - 1);
}

double VKTTextWebView::contentHeight() const
{
    if (!m_geometryIndex || std::isnan(m_geometryIndex->contentHeight()))
        return 0;
    // Rounded to single precision: 1000.1 comes back as about 1000.09998.
    return double(float(m_geometryIndex->contentHeight()));
}
