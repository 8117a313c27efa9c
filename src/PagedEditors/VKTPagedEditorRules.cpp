/*
 * Calculates page positions, page turns, zoom values and find steps for a paged editor, from
 * arguments alone. continuousLayout() produces the kind of frames that pageAtTop(),
 * pageContainingPoint() and pagesInSpan() search and that the page conversions take as offset. The
 * result of pageTurnStart() serves as the start for turnedPage(). magnificationMenuState() builds
 * on magnificationPercentage(), so the number looked up among the presets is also the one shown in
 * the custom title.
 */
#include "PagedEditors/VKTPagedEditorRules.h"

#include <algorithm>
#include <cmath>

namespace VKTPagedEditorRules {

namespace {

// A NaN or infinite height must not reach the running bottom in continuousLayout(), where it would
// spread to the pages below.
double finiteOrZero(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

} // namespace

Platform::Size roundedUpSize(const Platform::Size &size)
{
    return Platform::Size(std::ceil(finiteOrZero(size.width)),
                          std::ceil(finiteOrZero(size.height)));
}

ContinuousLayout continuousLayout(const QList<Platform::Size> &sizes, double gap)
{
    ContinuousLayout layout;
    double widest = 0;
    for (const Platform::Size &size : sizes)
        widest = std::max(widest, std::ceil(finiteOrZero(size.width)));
    double top = 0;
    double bottom = 0;
    layout.frames.reserve(sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const double width = finiteOrZero(sizes[i].width);
        const double height = finiteOrZero(sizes[i].height);
        if (i > 0)
            top = bottom + gap;
        // Frames keep the exact size; rounding affects the spacing. Pages of 100.5 × 50.2 and 60 ×
        // 40 with gap 10 give a widest of 101. The first stands at 0, 0 and its bottom counts as
        // 51; the second stands at x = floor(20.5) = 20, top 61, and the column is 101 × 101.
        layout.frames.append(
            Platform::Rect(std::floor((widest - width) * 0.5), top, width, height));
        bottom = top + std::ceil(height);
    }
    layout.size = Platform::Size(widest, sizes.isEmpty() ? 0.0 : bottom);
    return layout;
}

quint64 pageAtTop(const QList<Platform::Rect> &frames, double visibleTop)
{
    quint64 page = 0;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const double top = frames[i].minY();
        // The one-point tolerance lets a page count slightly before its top is reached: with tops
        // 0 and 61, a visible top of 60.2 already gives page 1, while 59.9 gives page 0.
        if (visibleTop >= top - 1.0)
            page = quint64(i);
        if (top + 1.0 > visibleTop)
            break;
    }
    return page;
}

quint64 pageContainingPoint(const QList<Platform::Rect> &frames, const Platform::Point &point)
{
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (frames[i].contains(point))
            return quint64(i);
    }
    return NoPage;
}

std::optional<std::pair<quint64, quint64>> pagesInSpan(const QList<Platform::Rect> &frames,
                                                       double top, double bottom)
{
    // Written as a negation so that a NaN edge fails as well; top equal to bottom is allowed and
    // asks for a single line.
    if (frames.isEmpty() || !(top <= bottom))
        return std::nullopt;
    // The first page whose bottom reaches the span's top, and the first after it whose top lies
    // below the span's bottom.
    const auto first
        = std::lower_bound(frames.begin(), frames.end(), top,
                           [](const Platform::Rect &frame, double y) { return frame.maxY() < y; });
    const auto end
        = std::upper_bound(first, frames.end(), bottom,
                           [](double y, const Platform::Rect &frame) { return y < frame.minY(); });
    // With frames from 0 to 50.2 and 61 to 101, a span of 52 to 60 lies in the gap: both searches
    // stop at index 1 and no page is reported.
    if (first == end)
        return std::nullopt;
    return std::make_pair(quint64(first - frames.begin()), quint64(end - frames.begin() - 1));
}

Platform::Rect rectFromPage(const Platform::Rect &rect, const Platform::Rect &pageFrame)
{
    return Platform::Rect(rect.origin.x + pageFrame.origin.x, rect.origin.y + pageFrame.origin.y,
                          rect.size.width, rect.size.height);
}

Platform::Rect rectToPage(const Platform::Rect &rect, const Platform::Rect &pageFrame)
{
    return Platform::Rect(rect.origin.x - pageFrame.origin.x, rect.origin.y - pageFrame.origin.y,
                          rect.size.width, rect.size.height);
}

Platform::Point pointFromPage(const Platform::Point &point, const Platform::Rect &pageFrame)
{
    return Platform::Point(point.x + pageFrame.origin.x, point.y + pageFrame.origin.y);
}

Platform::Point pointToPage(const Platform::Point &point, const Platform::Rect &pageFrame)
{
    return Platform::Point(point.x - pageFrame.origin.x, point.y - pageFrame.origin.y);
}

quint64 pageTurnStart(quint64 pageIndex, double lastTurnTimestamp, quint64 lastTurnPageIndex,
                      double now)
{
    // Quick turns add up even when pageIndex lags behind: after a turn to page 5 at 10.0, a call
    // at 10.6 with pageIndex 4 still starts from 5.
    return lastTurnTimestamp + PageTurnInterval >= now ? lastTurnPageIndex : pageIndex;
}

std::optional<quint64> turnedPage(quint64 start, quint64 numberOfPages, bool forward)
{
    if (forward) {
        if (start + 1 < numberOfPages)
            return start + 1;
        return std::nullopt;
    }
    // A start equal to numberOfPages is let through and gives the last page; a larger one, such as
    // NoPage, gives none.
    if (start > 0 && start <= numberOfPages)
        return start - 1;
    return std::nullopt;
}

double zoomedIn(double magnification, double maximum)
{
    return std::min(magnification * ZoomStep, maximum);
}

double zoomedOut(double magnification, double minimum)
{
    return std::max(magnification / ZoomStep, minimum);
}

int magnificationPercentage(double magnification)
{
    if (!std::isfinite(magnification))
        return 0;
    // Clamped first because converting a double beyond the range of int is undefined. The cast
    // truncates, so 0.999 gives 99.
    return int(std::clamp(magnification * 100.0, -1e9, 1e9));
}

MagnificationMenuState magnificationMenuState(double magnification, bool fitToSize, bool fitToWidth)
{
    MagnificationMenuState state;
    state.fitToSizeOn = fitToSize;
    state.fitToWidthOn = fitToWidth;
    const int percentage = magnificationPercentage(magnification);
    // The comparison uses the truncated percentage, so 1.004 still selects the preset 100.
    const bool preset = std::find(std::begin(PresetTags), std::end(PresetTags), percentage)
        != std::end(PresetTags);
    state.customShown = !preset && !fitToSize && !fitToWidth;
    if (fitToSize)
        state.selectedTag = FitToSizeTag;
    else if (fitToWidth)
        state.selectedTag = FitToWidthTag;
    else if (preset)
        state.selectedTag = percentage;
    else {
        state.selectedTag = CustomTag;
        state.customTitle = QStringLiteral("%1 %").arg(percentage);
    }
    return state;
}

std::optional<qsizetype> steppedFindIndex(qsizetype index, qsizetype count, bool forward,
                                          bool wrapAround)
{
    if (count <= 0)
        return std::nullopt;
    if (forward) {
        if (index + 1 < count)
            return index + 1;
        return wrapAround ? std::optional<qsizetype>(0) : std::nullopt;
    }
    // An index outside the matches is treated like the first one: it wraps to the last match or
    // gives none.
    if (index > 0 && index < count)
        return index - 1;
    return wrapAround ? std::optional<qsizetype>(count - 1) : std::nullopt;
}

bool findMatchGetsOverlay(qsizetype i, qsizetype current)
{
    // With 500 matches and current 321 this makes 101 overlays.
    return i < MaximumFindOverlays || i == current;
}

QString findStatusText(qsizetype count, qsizetype current, const QString &searchString)
{
    // current counts from 0, so 2 among 17 matches reads "3/17".
    if (count > 0)
        return QStringLiteral("%1/%2").arg(current + 1).arg(count);
    return searchString.isEmpty() ? QString() : QStringLiteral("0");
}

} // namespace VKTPagedEditorRules
