#pragma once

#include "Platform/Foundation/Range.h"
#include "Positions/VKTNaturalRange.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace Platform {
class TextSearcher;
}

class VKTQuotation;

/*!
    The rules of the text document editor's view that need no widget: which quotations get
    overlays and in which order, the matches of a search and which of them are drawn, the find
    status text and the range of the start of a document.

    \note Pure; main thread only where quotations are involved (they are the main context's).
*/
namespace VKTTextEditorRules {

// At most this many matches get overlays, plus the current one wherever it lies.
inline constexpr qsizetype MaximumFindOverlays = 100;

// The quotations that get overlays, in a stable order: with \a showOnlySelected the selected
// ones and the highlighted one, else all current ones. Quotations of \a current come in its
// order, the others (a highlighted quotation of another layer) after them, so that an update
// without changes builds the same list again.
QList<VKTQuotation *> shownQuotations(const QList<VKTQuotation *> &current,
                                      const QList<VKTQuotation *> &selected,
                                      VKTQuotation *highlighted, bool showOnlySelected);

// The code-unit ranges of the matches of \a search in \a text, in text order, never
// overlapping: each search starts just after the previous hit and stops at the first miss.
// Matches start and end between composed character sequences; case is folded with
// \a ignoreCase. Nothing for an empty search string; an empty list when the search string is
// longer than the rest of the text.
std::optional<QList<Platform::Range>> findRanges(const QString &text, const QString &search,
                                                 bool ignoreCase);

// One text searched by one search string after another (the find bar's field, key by key): the
// copy of the text with its case folded is made at the first search and kept for the next.
class FindText
{
public:
    FindText(const QString &text, bool ignoreCase);
    ~FindText();
    FindText(const FindText &) = delete;
    FindText &operator=(const FindText &) = delete;

    const QString &text() const { return m_text; }
    bool ignoresCase() const { return m_ignoreCase; }
    // As findRanges() above, over this text.
    std::optional<QList<Platform::Range>> findRanges(const QString &search);

private:
    QString m_text;
    bool m_ignoreCase;
    std::unique_ptr<Platform::TextSearcher> m_searcher;
};

// The indices of the matches that get overlays: the first MaximumFindOverlays, and
// \a findIndex when it lies beyond them.
QList<qsizetype> shownFindIndices(qsizetype matchCount, qsizetype findIndex);

// The current match after a search: kept while it is below \a matchCount, else 0.
qsizetype findIndexAfterSearch(qsizetype findIndex, qsizetype matchCount);

// The current match after stepping to the next (\a forward) or the previous one of
// \a matchCount: past the last or the first only with \a wrapAround (to the other end); none
// (a beep) without matches or at an end without wrap-around.
std::optional<qsizetype> steppedFindIndex(qsizetype findIndex, qsizetype matchCount, bool forward,
                                          bool wrapAround);

// "%li/%li" (current match counted from 1, number of matches) with matches; "0" without, for a
// search string that is not empty; "" for an empty one.
QString findStatusText(qsizetype matchCount, qsizetype findIndex, bool searchStringIsEmpty);

// The range a locator of the start of a document covers: the first composed character, none of
// them in an empty document ({0, 0}), so that the range always lies in the text.
VKTNaturalRange naturalRangeAtStartOfDocument(quint64 naturalLength);

// The largest text position a timestamp is looked for at when reporting synchronised scrolling.
inline constexpr quint64 MaximumSynchroListPosition = 10'000'000;

// The range a dragged timestamp takes when \a proposed is offered: strictly between its
// neighbours' positions \a previous and \a next (none for the first or the last entry). A
// proposal on or before the previous one lands one character after it, one on or beyond the
// next one character before it, both as empty ranges; any other proposal is taken unchanged.
// Without a position between the neighbours the timestamp keeps \a current.
VKTNaturalRange validTimestampRange(const VKTNaturalRange &proposed, const VKTNaturalRange &current,
                                    std::optional<quint64> previous, std::optional<quint64> next);

// Where a selection starting at \a selection lies between the timestamps of a transcript.
struct SynchronizedScrollPosition
{
    std::optional<qsizetype> entryBefore; // index into the entries, none before the first
    std::optional<qsizetype> entryAfter; // none behind the last
    double fraction = 0; // 0 at the one before (or the start), 1 at the next
};

// \a entryPositions are the entries' positions in this text, in the list's order; none for an
// entry without a locator here, which gives no answer at all. The entry before is the last at
// the highest position at most \a selection and above 0, the entry after the first at the lowest
// position above it (below MaximumSynchroListPosition); equal positions keep the first met. The
// fraction runs from the entry before (or \a start) to the entry after (or \a end); 0 when
// both lie at one position. No answer without any entry before or after.
std::optional<SynchronizedScrollPosition>
synchronizedScrollPosition(quint64 selection, const QList<std::optional<quint64>> &entryPositions,
                           quint64 start, quint64 end);

// --- Text zoom ---
//
// The zoom of a text is its text size multiplier (1.0 the actual size), shown by a slider from
// MinimumTextZoom to MaximumTextZoom with TextZoomTickMarks tick marks, one every 0.25.

inline constexpr double MinimumTextZoom = 0.5;
inline constexpr double MaximumTextZoom = 3.0;
inline constexpr int TextZoomTickMarks = 11;
// One step of zooming in or out: the range divided by the number of tick marks (not by the ten
// intervals between them), so a result snapped to the closest tick moves one tick for one step
// and fewer ticks than steps for larger numbers (6 steps move 5 ticks).
inline constexpr double TextZoomStep = (MaximumTextZoom - MinimumTextZoom) / TextZoomTickMarks;

// \a value inside the slider's range; NaN gives the minimum.
double clampedTextZoom(double value);
// The tick mark closest to \a value (clamped first; NaN gives the minimum).
double closestTextZoomTick(double value);
// Where \a ticks steps from \a current land: the tick closest to current + ticks x step.
double textZoomBySliderTickMarks(double current, qint64 ticks);
// The slider's value during a zoom gesture: (magnification + 1) x \a value, clamped.
double textZoomWithMagnification(double value, double magnification);
// The magnification of one Shift-scroll event with precise deltas: deltaY / -300, reversed when
// the direction is inverted from the device.
double textZoomMagnificationForScroll(double deltaY, bool inverted);
// The steps of one Shift-scroll event without precise deltas: \a delta, reversed when inverted,
// rounded to the nearest integer (halves away from zero).
qint64 textZoomTicksForScroll(double delta, bool inverted);

} // namespace VKTTextEditorRules
