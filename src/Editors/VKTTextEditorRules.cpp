/*
 * Decides, without touching a widget, what a text editor's view shows: the quotations and search
 * matches to draw, the range a dragged timestamp may take, the place of a selection between
 * timestamps, and the zoom value. Apart from FindText, which keeps its searcher from one search to
 * the next, the functions hold no state and work from their arguments alone. For a search, the
 * ranges found give the match count, from which the index functions choose the current match, the
 * overlays and the status text.
 */
#include "Editors/VKTTextEditorRules.h"

#include "Platform/Text/TextSearch.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace VKTTextEditorRules {

QList<VKTQuotation *> shownQuotations(const QList<VKTQuotation *> &current,
                                      const QList<VKTQuotation *> &selected,
                                      VKTQuotation *highlighted, bool showOnlySelected)
{
    if (!showOnlySelected)
        return current;
    // Sets keep this linear: every quotation of a large document may be selected.
    QList<VKTQuotation *> wanted = selected;
    if (highlighted && !wanted.contains(highlighted))
        wanted.append(highlighted);
    // With current A, B, C, selected C, A and highlighted X, the first loop yields A, C in
    // document order and the second appends X. shownSet also drops duplicates from either list.
    const QSet<VKTQuotation *> wantedSet(wanted.begin(), wanted.end());
    QList<VKTQuotation *> shown;
    shown.reserve(wanted.size());
    QSet<VKTQuotation *> shownSet;
    shownSet.reserve(wanted.size());
    for (VKTQuotation *quotation : current) {
        if (wantedSet.contains(quotation) && !shownSet.contains(quotation)) {
            shown.append(quotation);
            shownSet.insert(quotation);
        }
    }
    for (VKTQuotation *quotation : wanted) {
        if (!shownSet.contains(quotation)) {
            shown.append(quotation);
            shownSet.insert(quotation);
        }
    }
    return shown;
}

std::optional<QList<Platform::Range>> findRanges(const QString &text, const QString &search,
                                                 bool ignoreCase)
{
    return FindText(text, ignoreCase).findRanges(search);
}

FindText::FindText(const QString &text, bool ignoreCase)
    : m_text(text)
    , m_ignoreCase(ignoreCase)
{ }

// Defined here, where TextSearcher is a complete type, because the header only declares it and
// unique_ptr needs the full type to delete it.
FindText::~FindText() = default;

std::optional<QList<Platform::Range>> FindText::findRanges(const QString &search)
{
    if (search.isEmpty())
        return std::nullopt;
    const Platform::StringCompareOptions options = m_ignoreCase
        ? Platform::StringCompareOptions(Platform::CaseInsensitiveSearch)
        : Platform::StringCompareOptions(0);
    // The new searcher is built from the old one before the assignment releases the old one. An
    // empty search returns earlier and so leaves the kept searcher in place.
    m_searcher = m_searcher ? std::make_unique<Platform::TextSearcher>(*m_searcher, search)
                            : std::make_unique<Platform::TextSearcher>(m_text, search, options);
    QList<Platform::Range> ranges;
    qint64 start = 0;
    const qint64 length = m_text.size();
    while (length - start >= search.size()) {
        const Platform::Range hit = m_searcher->find(Platform::Range(start, length - start));
        // An empty hit would leave start where it is and the loop would never end, so it counts as
        // a miss.
        if (hit.location == Platform::NotFound || hit.length <= 0)
            break;
        ranges.append(hit);
        // Continuing behind the hit keeps matches apart: "aa" in "aaa" is found at 0 only, since
        // one remaining character is too short.
        start = hit.location + hit.length;
    }
    return ranges;
}

QList<qsizetype> shownFindIndices(qsizetype matchCount, qsizetype findIndex)
{
    QList<qsizetype> indices;
    const qsizetype first = std::min(matchCount, MaximumFindOverlays);
    indices.reserve(first + 1);
    for (qsizetype i = 0; i < first; ++i)
        indices.append(i);
    // For 250 matches and current index 180 the result is 0 to 99 followed by 180; an index below
    // first is already in the list.
    if (findIndex >= first && findIndex < matchCount)
        indices.append(findIndex);
    return indices;
}

qsizetype findIndexAfterSearch(qsizetype findIndex, qsizetype matchCount)
{
    return findIndex < matchCount ? findIndex : 0;
}

std::optional<qsizetype> steppedFindIndex(qsizetype findIndex, qsizetype matchCount, bool forward,
                                          bool wrapAround)
{
    if (matchCount <= 0)
        return std::nullopt;
    // Only equality with the end is tested, so findIndex has to lie within 0 … matchCount - 1
    // already. With 5 matches, stepping forward from 4 wraps to 0 and back from 0 to 4.
    const qsizetype end = forward ? matchCount - 1 : 0;
    if (findIndex != end)
        return forward ? findIndex + 1 : findIndex - 1;
    if (!wrapAround)
        return std::nullopt;
    return forward ? 0 : matchCount - 1;
}

QString findStatusText(qsizetype matchCount, qsizetype findIndex, bool searchStringIsEmpty)
{
    if (matchCount > 0)
        return u"%1/%2"_s.arg(findIndex + 1).arg(matchCount);
    return searchStringIsEmpty ? QString() : u"0"_s;
}

VKTNaturalRange naturalRangeAtStartOfDocument(quint64 naturalLength)
{
    return VKTNaturalRangeMake(0, std::min<quint64>(1, naturalLength));
}

VKTNaturalRange validTimestampRange(const VKTNaturalRange &proposed, const VKTNaturalRange &current,
                                    std::optional<quint64> previous, std::optional<quint64> next)
{
    // The positions a timestamp may take are [lowest, highest]; none when the neighbours touch.
    const quint64 lowest = previous ? *previous + 1 : 0;
    // Zero is tested before subtracting, because the unsigned value would wrap around. Neighbours
    // 10 and 11 give a lowest of 11 and a highest of 10, so the current range stays.
    if (next && (*next == 0 || *next - 1 < lowest))
        return current;
    // In this case lowest has wrapped to 0, which the test above cannot notice.
    if (previous && *previous == std::numeric_limits<quint64>::max())
        return current;
    // Between neighbours 10 and 20, a proposal at 5 becomes {11, 0}, one at 25 becomes {19, 0},
    // and one at 15 passes unchanged.
    if (previous && proposed.location <= *previous)
        return VKTNaturalRangeMake(lowest, 0);
    if (next && proposed.location >= *next)
        return VKTNaturalRangeMake(*next - 1, 0);
    return proposed;
}

std::optional<SynchronizedScrollPosition>
synchronizedScrollPosition(quint64 selection, const QList<std::optional<quint64>> &entryPositions,
                           quint64 start, quint64 end)
{
    SynchronizedScrollPosition result;
    quint64 bestAfter = MaximumSynchroListPosition;
    quint64 bestBefore = 0;
    // The entries need not be sorted. For positions 100, 300, 200 and selection 250, the entry
    // before is index 2, the entry after index 1 and the fraction (250 - 200) / (300 - 200) = 0.5.
    for (qsizetype i = 0; i < entryPositions.size(); ++i) {
        if (!entryPositions.at(i))
            return std::nullopt;
        const quint64 position = *entryPositions.at(i);
        if (position > selection) {
            if (position < bestAfter) {
                bestAfter = position;
                result.entryAfter = i;
            }
        } else if (position > bestBefore) {
            bestBefore = position;
            result.entryBefore = i;
        }
    }
    if (!result.entryBefore && !result.entryAfter)
        return std::nullopt;
    // Converted to double before subtracting, so that a selection in front of start gives a
    // negative difference instead of an unsigned wrap.
    const double before = double(result.entryBefore ? bestBefore : start);
    const double after = double(result.entryAfter ? bestAfter : end);
    result.fraction = after == before ? 0.0 : (double(selection) - before) / (after - before);
    return result;
}

double clampedTextZoom(double value)
{
    if (std::isnan(value))
        return MinimumTextZoom;
    return std::clamp(value, MinimumTextZoom, MaximumTextZoom);
}

double closestTextZoomTick(double value)
{
    // Eleven marks have ten intervals of 0.25 between them. A value of 1.3 lies 3.2 intervals
    // above the minimum and snaps to the third, 1.25.
    const double interval = (MaximumTextZoom - MinimumTextZoom) / (TextZoomTickMarks - 1);
    const double tick = std::round((clampedTextZoom(value) - MinimumTextZoom) / interval);
    return MinimumTextZoom + tick * interval;
}

double textZoomBySliderTickMarks(double current, qint64 ticks)
{
    // One step from 1.0 reaches about 1.227, which snaps to 1.25. Clamping happens within the
    // snapping, so many steps stop at the ends of the range.
    return closestTextZoomTick(current + double(ticks) * TextZoomStep);
}

double textZoomWithMagnification(double value, double magnification)
{
    return clampedTextZoom((magnification + 1.0) * value);
}

double textZoomMagnificationForScroll(double deltaY, bool inverted)
{
    // A deltaY of -30 gives 0.1, which textZoomWithMagnification() turns from a zoom of 2.0 into
    // 2.2.
    return deltaY / -300.0 * (inverted ? -1.0 : 1.0);
}

qint64 textZoomTicksForScroll(double delta, bool inverted)
{
    const double steps = delta * (inverted ? -1.0 : 1.0);
    // Converting NaN or infinity to an integer is undefined, so such a delta counts as no step.
    if (!std::isfinite(steps))
        return 0;
    return qint64(std::round(steps));
}

} // namespace VKTTextEditorRules
