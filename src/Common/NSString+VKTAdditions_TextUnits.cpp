// Text units and searches widened to units: the second facet of the string additions.

#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTAdditions_p.h"

#include "Common/NSCharacterSet+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/TextBoundaries.h"
#include "Platform/Text/TextSearch.h"

#include <QElapsedTimer>

using Platform::CharacterSet;
using Platform::NotFound;
using Platform::Range;

namespace VKTAdditions {

namespace {

constexpr Range notFound()
{
    return { NotFound, 0 };
}

RangeList segmentList(const QString &string, Platform::TextSegmentUnit unit,
                      Range within = Range(0, -1))
{
    RangeList ranges;
    const QList<Range> segments = within.length < 0 ? Platform::segmentRanges(string, unit)
                                                    : Platform::segmentRanges(string, unit, within);
    for (const Range &segment : segments) {
        if (segment.length > 0)
            ranges.append({ segment.location, segment.length });
    }
    return ranges;
}

bool isBlank(QStringView line)
{
    return consistsOfCodeUnitsIn(line, vkt_breakingWhitespaceAndNewlineExtendedCharacterSet());
}

Range unitContaining(const RangeList &units, qint64 index)
{
    for (const Range &unit : units) {
        if (unit.contains(index))
            return unit;
        if (unit.location >= index)
            break;
    }
    return notFound();
}

Range trimmedUnitAt(const QString &string, const RangeList &units, qint64 index)
{
    if (index == NotFound)
        return notFound();
    const Range unit = unitContaining(units, index);
    if (unit.isNotFound())
        return unit;
    return vkt_trimRangeByWhitespaceAndNewline(string, unit);
}

/*
    Reports progress in whole percent to the thread's monitor, as the searches below need it:
    one task of 100 units, advanced as the search moves through the text, always completed.
    Each report is a message to the monitor's queue, so the search reports at most once per
    reportInterval: a short text's search reports only when it ends, a long one as it goes.
*/
class SearchProgress
{
public:
    static constexpr qint64 reportIntervalMs = 50;

    SearchProgress()
        : m_monitor(VKTProgressMonitor::currentProgressMonitor())
    {
        if (m_monitor)
            m_monitor->beginTask(100);
        m_sinceReport.start();
    }

    bool isCancelled() const { return m_monitor && m_monitor->isCancelled(); }

    void advanceTo(qint64 position, qint64 length)
    {
        if (!m_monitor || length <= 0)
            return;
        const quint64 percent = quint64(double(position) / double(length) * 100.0);
        if (percent > m_reported && m_sinceReport.elapsed() >= reportIntervalMs) {
            m_monitor->updateTask(percent - m_reported);
            m_reported = percent;
            m_sinceReport.start();
        }
    }

    // A cancelled search ends the task as it stands.
    void cancel()
    {
        if (m_monitor)
            m_monitor->endTask();
        m_monitor = nullptr;
    }

    void finish()
    {
        if (!m_monitor)
            return;
        if (m_reported < 100)
            m_monitor->updateTask(100 - m_reported);
        m_monitor->endTask();
        m_monitor = nullptr;
    }

private:
    VKTProgressMonitor *m_monitor;
    quint64 m_reported = 0;
    QElapsedTimer m_sinceReport;
};

} // namespace

Range vkt_documentRange(const QString &string)
{
    return { 0, string.size() };
}

RangeList vkt_wordRanges(const QString &string)
{
    return segmentList(string, Platform::TextSegmentUnit::Words);
}

RangeList vkt_lineRanges(const QString &string)
{
    return segmentList(string, Platform::TextSegmentUnit::Lines);
}

RangeList vkt_sentenceRanges(const QString &string)
{
    return segmentList(string, Platform::TextSegmentUnit::Sentences);
}

RangeList vkt_paragraphRanges(const QString &string)
{
    return segmentList(string, Platform::TextSegmentUnit::Paragraphs);
}

RangeList vkt_chapterRanges(const QString &string)
{
    RangeList chapters;
    std::optional<Range> open;
    // Every line, empty ones included: an empty line closes a chapter like a blank one.
    for (const Range &line : Platform::segmentRanges(string, Platform::TextSegmentUnit::Lines)) {
        if (isBlank(QStringView(string).mid(line.location, line.length))) {
            if (open)
                chapters.append(*open);
            open.reset();
        } else if (open) {
            open->length = line.end() - open->location;
        } else {
            open = Range(line.location, line.length);
        }
    }
    if (open)
        chapters.append(*open);
    return chapters;
}

RangeList vkt_documentRanges(const QString &string)
{
    return { vkt_documentRange(string) };
}

RangeList vkt_rangesForTextSelectionType(const QString &string, unsigned type)
{
    switch (type) {
    case VKTSearchExtendTypeWord:
        return vkt_wordRanges(string);
    case VKTSearchExtendTypeLine:
        return vkt_lineRanges(string);
    case VKTSearchExtendTypeSentence:
        return vkt_sentenceRanges(string);
    case VKTSearchExtendTypeParagraph:
        return vkt_paragraphRanges(string);
    case VKTSearchExtendTypeChapter:
        return vkt_chapterRanges(string);
    case VKTSearchExtendTypeDocument:
        return vkt_documentRanges(string);
    default:
        return {};
    }
}

Range vkt_rangeWithRanges(const RangeList &ranges, qint64 location)
{
    if (ranges.isEmpty() || location < ranges.first().location)
        return notFound();
    if (ranges.first().contains(location))
        return ranges.first();
    if (ranges.size() == 1)
        return notFound();
    if (ranges.last().contains(location))
        return ranges.last();
    if (location >= ranges.last().max())
        return notFound();
    qsizetype low = 0;
    qsizetype high = ranges.size() - 1;
    while (low <= high) {
        const qsizetype middle = low + (high - low) / 2;
        const Range &candidate = ranges.at(middle);
        if (candidate.contains(location))
            return candidate;
        if (candidate.location > location)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return notFound();
}

Range vkt_rangeWithRanges(const RangeList &ranges, Range range)
{
    if (range.isNotFound())
        return notFound();
    Range result = range;
    const Range head = vkt_rangeWithRanges(ranges, range.location);
    if (!head.isNotFound())
        result = result.united(head);
    const Range tail = vkt_rangeWithRanges(ranges, result.max());
    if (!tail.isNotFound())
        result = result.united(tail);
    return result;
}

Range vkt_rangeForTextSelectionType(const QString &string, unsigned type, qint64 characterIndex)
{
    if (type == VKTSearchExtendTypeNone)
        return notFound();
    return vkt_rangeWithRanges(vkt_rangesForTextSelectionType(string, type), characterIndex);
}

Range vkt_rangeForTextSelectionType(const QString &string, unsigned type, Range range)
{
    if (range.isNotFound())
        return notFound();
    if (type == VKTSearchExtendTypeNone)
        return range;
    return vkt_rangeWithRanges(vkt_rangesForTextSelectionType(string, type), range);
}

Range vkt_wordRangeAtCharacterIndex(const QString &string, qint64 index)
{
    return trimmedUnitAt(string, vkt_wordRanges(string), index);
}

Range vkt_lineRangeAtCharacterIndex(const QString &string, qint64 index)
{
    return trimmedUnitAt(string, vkt_lineRanges(string), index);
}

Range vkt_sentenceRangeAtCharacterIndex(const QString &string, qint64 index)
{
    return trimmedUnitAt(string, vkt_sentenceRanges(string), index);
}

Range vkt_paragraphRangeAtCharacterIndex(const QString &string, qint64 index)
{
    return trimmedUnitAt(string, vkt_paragraphRanges(string), index);
}

Range vkt_chapterRangeAtCharacterIndex(const QString &string, qint64 index)
{
    if (index == NotFound)
        return notFound();
    return unitContaining(vkt_chapterRanges(string), index);
}

Range vkt_trimRange(const QString &string, Range range, const CharacterSet &set)
{
    if (range.isEmpty() || range.isNotFound())
        return range;
    // Positions outside the text are never members: only code units that exist are trimmed.
    const auto isMember = [&](qint64 i) {
        return i >= 0 && i < string.size() && set.contains(string.at(i).unicode());
    };
    qint64 start = range.location;
    qint64 end = range.max();
    while (start < end && isMember(start))
        ++start;
    while (end > start && isMember(end - 1))
        --end;
    return { start, end - start };
}

Range vkt_trimRangeByWhitespaceAndNewline(const QString &string, Range range)
{
    return vkt_trimRange(string, range, CharacterSet::whitespaceAndNewlines());
}

void vkt_enumerateRangesForText(const QString &string, const QString &text, unsigned options,
                                unsigned selectionType, const std::function<void(Range)> &block)
{
    TAVREL_PARAMETER_ASSERT(block);
    if (text.isEmpty())
        return;
    SearchProgress progress;
    const RangeList units = vkt_rangesForTextSelectionType(string, selectionType);
    const qint64 length = string.size();
    const Platform::TextSearcher searcher(string, text, options);
    std::optional<Range> last;
    qint64 start = 0;
    while (start < length) {
        const Range hit = searcher.find({ start, length - start });
        if (hit.isNotFound())
            break;
        if (progress.isCancelled()) {
            progress.cancel();
            return;
        }
        progress.advanceTo(start, length);
        if (hit.length > 0) {
            const Range widened = vkt_rangeWithRanges(units, Range(hit.location, hit.length));
            const Range trimmed = vkt_trimRangeByWhitespaceAndNewline(string, widened);
            // Several hits inside one unit (each trailing space of a paragraph) give the same
            // trimmed range again: report it once, not once per hit.
            if (!last || *last != trimmed) {
                block(trimmed);
                last = trimmed;
            }
            start = std::max(trimmed.max(), hit.location + 1);
        } else {
            start = hit.location + 1;
        }
    }
    progress.finish();
}

bool vkt_enumerateRangesForRegularExpression(const QString &string,
                                             const Platform::RegularExpression *expression,
                                             unsigned contextType, unsigned extentionType,
                                             const std::function<void(Range)> &block,
                                             Platform::Error *error)
{
    TAVREL_PARAMETER_ASSERT(block);
    if (!expression)
        return true;
    SearchProgress progress;
    const qint64 length = string.size();
    // A text in which no match can lie is not cut into units at all.
    if (!expression->mayMatch(string, { 0, length })) {
        progress.finish();
        return true;
    }
    const RangeList contexts = vkt_rangesForTextSelectionType(string, contextType);
    // Words never reach over a line's end (the word rules break before and after every line
    // terminator), so within lines the words of a line are those of the whole text there: they
    // are found for the lines with a match only, when the first one comes.
    const bool wordsByLine
        = contextType == VKTSearchExtendTypeLine && extentionType == VKTSearchExtendTypeWord;
    RangeList extensions;
    if (!wordsByLine)
        extensions = vkt_rangesForTextSelectionType(string, extentionType);
    std::optional<Range> last;
    bool cancelled = false;
    // The next place of a text every match holds: a unit before it holds no match.
    qint64 required = -1;
    for (const Range &context : contexts) {
        if (required < context.location) {
            required = expression->indexOfRequiredText(string, context.location);
            if (required < 0)
                break;
        }
        if (required >= context.location + context.length)
            continue;
        bool segmented = !wordsByLine;
        // A unit without a match never reaches the visitor, and one that fails slowly (a pattern
        // that backtracks through every start of the unit) can take as long as the step budget
        // allows: so a cancellation is also seen before each unit.
        if (progress.isCancelled()) {
            progress.cancel();
            return true;
        }
        // Matches are taken one at a time, so a cancellation is seen between two of them and not
        // only after the whole unit was matched.
        const bool complete = expression->enumerateMatches(
            string, { context.location, context.length },
            [&](const Platform::RegularExpressionMatch &match) {
                if (progress.isCancelled()) {
                    cancelled = true;
                    return false;
                }
                const Range hit = match.range();
                progress.advanceTo(hit.location, length);
                if (hit.length <= 0)
                    return true;
                if (!segmented) {
                    segmented = true;
                    extensions = segmentList(string, Platform::TextSegmentUnit::Words, context);
                }
                const Range widened
                    = vkt_rangeWithRanges(extensions, Range(hit.location, hit.length));
                const Range trimmed = vkt_trimRangeByWhitespaceAndNewline(string, widened);
                if (!last || *last != trimmed) {
                    block(trimmed);
                    last = trimmed;
                }
                return true;
            },
            error);
        if (cancelled) {
            progress.cancel();
            return true;
        }
        if (!complete) {
            // The engine gave up inside this unit: what follows was never looked at.
            progress.cancel();
            return false;
        }
    }
    progress.finish();
    return true;
}

VKTHighlightedSnippet vkt_highlightedStringForRange(const QString &string, Range range,
                                                    bool selected)
{
    constexpr qint64 Budget = 150;
    const qint64 length = string.size();
    const qint64 p = std::clamp<qint64>(range.location, 0, length);
    const qint64 m = std::min(std::clamp<qint64>(range.length, 0, length - p), Budget);
    const Range sentence
        = vkt_rangeForTextSelectionType(string, VKTSearchExtendTypeSentence, Range(p, m));
    qint64 before = p - std::min(sentence.location, p);
    qint64 after = std::max(sentence.max(), p + m) - (p + m);
    qint64 budget = Budget - m - before - after;
    // Context before the hit gives way first (keeping what is nearest the hit), then after it.
    if (budget < 0) {
        const qint64 cut = std::min(before, -budget);
        before -= cut;
        budget += cut;
    }
    if (budget < 0)
        after -= std::min(after, -budget);

    VKTHighlightedSnippet snippet;
    if (before >= 1)
        snippet.text += vkt_stringByRemovingLineBreaks(string.mid(p - before, before));
    const QString hit = vkt_stringByRemovingLineBreaks(string.mid(p, m));
    snippet.highlight = { snippet.text.size(), hit.size() };
    snippet.text += hit;
    if (after > 0)
        snippet.text += vkt_stringByRemovingLineBreaks(string.mid(p + m, after));
    if (selected) {
        snippet.backgroundColor = QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.5f);
        snippet.underlineColor = QColor(Qt::white);
    } else {
        snippet.backgroundColor = QColor::fromRgbF(0.945f, 0.929f, 0.718f, 0.7f);
        snippet.underlineColor = QColor::fromRgbF(1.0f, 0.757f, 0.0f, 1.0f);
    }
    return snippet;
}

} // namespace VKTAdditions
