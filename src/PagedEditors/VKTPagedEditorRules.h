#pragma once

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/Foundation/Size.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <limits>
#include <optional>
#include <utility>

/*!
    The rules of the paged document editors (PDF pages, image frames) that need no widget: the
    column of pages in continuous scrolling, the page at the top of the visible area and under a
    point, the simple page-to-document conversion of unrotated pages, page turns repeated within
    a second, the zoom steps and the zoom menu's selection, and the stepping through find
    matches with the overlays they get and the status text.

    Document coordinates are flipped (y grows downwards) with their origin at the top left of
    the page column.

    \note Pure.
*/
namespace VKTPagedEditorRules {

// The space between two pages of the column; none above the first or below the last.
inline constexpr double PageGap = 10.0;
// The zoom limits and the factor of one zoom step.
inline constexpr double MinimumMagnification = 0.1;
inline constexpr double MaximumMagnification = 4.0;
inline constexpr double ZoomStep = 1.25;
// Page turns by command less than this many seconds apart count from the previous turn's page.
inline constexpr double PageTurnInterval = 1.0;
// Arrow keys scroll by this many points.
inline constexpr double ArrowScrollStep = 40.0;
// At most this many matches get overlays, plus the current one wherever it lies.
inline constexpr qsizetype MaximumFindOverlays = 100;

// Tags of the zoom menu's items besides the presets (whose tag is the percentage).
inline constexpr int FitToSizeTag = 19999;
inline constexpr int FitToWidthTag = 29999;
inline constexpr int CustomSeparatorTag = 8888;
inline constexpr int CustomTag = 9999;
// The presets in menu order.
inline constexpr int PresetTags[] = { 400, 200, 100, 75, 50, 25 };

// "no page", as the platform's NotFound.
inline constexpr quint64 NoPage = quint64(std::numeric_limits<qint64>::max());

// A size with both dimensions rounded up to whole points (negative or NaN dimensions give 0).
Platform::Size roundedUpSize(const Platform::Size &size);

struct ContinuousLayout
{
    // One frame per page, in page order.
    QList<Platform::Rect> frames;
    // The size of the whole column: the widest page (rounded up) by the last page's bottom.
    Platform::Size size;
};
// The pages laid out in one column: W is the largest width rounded up; page i stands at
// x = floor((W − w) ÷ 2), its top is 0 for the first page and the previous page's bottom plus
// \a gap for the others, and each page's height is rounded up before the next one starts.
// Sizes that are negative, infinite or NaN count as 0.
ContinuousLayout continuousLayout(const QList<Platform::Size> &sizes, double gap = PageGap);

// The page at the top of a visible area whose top edge is \a visibleTop: going from the first
// page, page i is taken when visibleTop ≥ top(i) − 1, and the walk stops at the first page with
// top(i) + 1 > visibleTop. 0 without pages.
quint64 pageAtTop(const QList<Platform::Rect> &frames, double visibleTop);

// The first page whose frame holds \a point, else NoPage (also without pages).
quint64 pageContainingPoint(const QList<Platform::Rect> &frames, const Platform::Point &point);

// The pages of a column (frames in page order, tops and bottoms growing with the index) that
// reach into the span from \a top to \a bottom, edges included: first and last index, or none
// when no page does (also without pages, and for an empty or NaN span).
std::optional<std::pair<quint64, quint64>> pagesInSpan(const QList<Platform::Rect> &frames,
                                                       double top, double bottom);

// An unrotated page drawn at its frame, one page unit a document point, page origin at its top
// left: the conversions of such pages (image frames, the test pages).
Platform::Rect rectFromPage(const Platform::Rect &rect, const Platform::Rect &pageFrame);
Platform::Rect rectToPage(const Platform::Rect &rect, const Platform::Rect &pageFrame);
Platform::Point pointFromPage(const Platform::Point &point, const Platform::Rect &pageFrame);
Platform::Point pointToPage(const Platform::Point &point, const Platform::Rect &pageFrame);

// --- Page turns ---

// The page a turn starts from: the previous turn's page when it happened at most
// PageTurnInterval before \a now, else \a pageIndex.
quint64 pageTurnStart(quint64 pageIndex, double lastTurnTimestamp, quint64 lastTurnPageIndex,
                      double now);
// The page one turn forward (or back) from \a start reaches; none beyond the first or last.
std::optional<quint64> turnedPage(quint64 start, quint64 numberOfPages, bool forward);

// --- Zoom ---

// One step in (× ZoomStep) or out (÷ ZoomStep), limited to [minimum, maximum].
double zoomedIn(double magnification, double maximum = MaximumMagnification);
double zoomedOut(double magnification, double minimum = MinimumMagnification);
// m × 100 truncated: the percentage the zoom menu looks for.
int magnificationPercentage(double magnification);

struct MagnificationMenuState
{
    // The tag of the selected item: a fit mode, a preset or CustomTag.
    int selectedTag = 0;
    // The separator and the custom item are shown.
    bool customShown = false;
    // "%li %%" of the percentage while the custom item is selected, else empty.
    QString customTitle;
    bool fitToSizeOn = false;
    bool fitToWidthOn = false;
};
// What the zoom pop-up shows for a magnification and the fit modes: fit-to-size wins over
// fit-to-width, a fit mode over a preset, a preset over the custom item.
MagnificationMenuState magnificationMenuState(double magnification, bool fitToSize,
                                              bool fitToWidth);

// --- Find ---

// The match a step from \a index among \a count reaches (forward: next, else previous); at the
// end (start) it wraps with \a wrapAround. None (a beep) without matches or at the end without
// wrapping.
std::optional<qsizetype> steppedFindIndex(qsizetype index, qsizetype count, bool forward,
                                          bool wrapAround);
// Whether match \a i gets an overlay: the first MaximumFindOverlays and the current one.
bool findMatchGetsOverlay(qsizetype i, qsizetype current);
// "%li/%li" (current + 1, count) with matches; "0" for none with a search string; "" for none
// with an empty one.
QString findStatusText(qsizetype count, qsizetype current, const QString &searchString);

} // namespace VKTPagedEditorRules
