#include "Platform/Text/TextBoundaries.h"

#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/CodePoints.h"

#include <unicode/ubrk.h>

#include <array>

namespace Platform {

namespace {

constexpr qint64 MaxIcuBoundaryLength = 0x7fffffff;

enum IteratorKind { CharacterIterator, WordIterator, SentenceIterator, IteratorKindCount };

// Opened break iterators, one set per thread. An iterator is taken out while in use and put back
// afterwards, so a callback that segments another text on the same thread gets an iterator of
// its own instead of resetting the one its caller walks.
class IteratorCache
{
public:
    ~IteratorCache()
    {
        for (UBreakIterator *iterator : m_idle) {
            if (iterator)
                ubrk_close(iterator);
        }
    }

    UBreakIterator *take(IteratorKind kind)
    {
        if (UBreakIterator *iterator = std::exchange(m_idle[kind], nullptr))
            return iterator;
        static constexpr UBreakIteratorType types[] = { UBRK_CHARACTER, UBRK_WORD, UBRK_SENTENCE };
        UErrorCode status = U_ZERO_ERROR;
        // The root locale: segmentation that does not depend on the user's language.
        UBreakIterator *iterator = ubrk_open(types[kind], "", nullptr, 0, &status);
        if (U_FAILURE(status)) {
            TAVREL_LOG(lcPlatformText, Warning) << "No break iterator:" << u_errorName(status);
            return nullptr;
        }
        return iterator;
    }

    void give(IteratorKind kind, UBreakIterator *iterator)
    {
        if (!iterator)
            return;
        if (m_idle[kind])
            ubrk_close(iterator);
        else
            m_idle[kind] = iterator;
    }

private:
    std::array<UBreakIterator *, IteratorKindCount> m_idle = {};
};

IteratorCache &iteratorCache()
{
    thread_local IteratorCache cache;
    return cache;
}

/*!
    A break iterator over text[start, end), borrowed from the thread's cache for the lifetime of
    this object. Positions it returns are translated back to indices of the whole text. The text
    must outlive the object.
*/
class BreakIterator
{
public:
    BreakIterator(IteratorKind kind, const QString &text, qint64 start, qint64 end)
        : m_kind(kind)
        , m_offset(start)
        , m_iterator(iteratorCache().take(kind))
    {
        end = std::min(end, start + MaxIcuBoundaryLength);
        if (!m_iterator)
            return;
        UErrorCode status = U_ZERO_ERROR;
        // constData(), not utf16(): the iterator is given the length, and utf16() copies a text
        // that does not own its units (a literal, raw data) into a buffer of its own, so the
        // caller's pointers into the text would no longer be the ones the iterator answers for,
        // and a text read by several threads would be written to.
        ubrk_setText(m_iterator, reinterpret_cast<const UChar *>(text.constData()) + start,
                     int32_t(end - start), &status);
        if (U_FAILURE(status)) {
            TAVREL_LOG(lcPlatformText, Warning)
                << "Break iterator refused the text:" << u_errorName(status);
            iteratorCache().give(m_kind, m_iterator);
            m_iterator = nullptr;
        }
    }
    BreakIterator(IteratorKind kind, const QString &text)
        : BreakIterator(kind, text, 0, text.size())
    { }
    ~BreakIterator()
    {
        if (m_iterator) {
            // Drop the reference to the caller's text before the iterator waits in the cache.
            UErrorCode status = U_ZERO_ERROR;
            ubrk_setText(m_iterator, nullptr, 0, &status);
            iteratorCache().give(m_kind, m_iterator);
        }
    }
    BreakIterator(const BreakIterator &) = delete;
    BreakIterator &operator=(const BreakIterator &) = delete;

    bool isValid() const { return m_iterator; }

    // Each returns a text index, or -1 when there is no such boundary.
    qint64 first() { return translate(ubrk_first(m_iterator)); }
    qint64 next() { return translate(ubrk_next(m_iterator)); }
    qint64 following(qint64 index) { return translate(ubrk_following(m_iterator, local(index))); }
    qint64 preceding(qint64 index) { return translate(ubrk_preceding(m_iterator, local(index))); }
    bool isBoundary(qint64 index) { return ubrk_isBoundary(m_iterator, local(index)); }
    // The rule status of the segment that ends at the current boundary.
    int32_t ruleStatus() { return ubrk_getRuleStatus(m_iterator); }

    // Calls f(start, end, ruleStatus) for each segment from the first boundary on.
    template<typename F> void forEachSegment(F &&f)
    {
        qint64 previous = first();
        for (qint64 boundary = next(); boundary >= 0; boundary = next()) {
            f(previous, boundary, ruleStatus());
            previous = boundary;
        }
    }

private:
    int32_t local(qint64 index) const { return int32_t(index - m_offset); }
    qint64 translate(int32_t position) const
    {
        return position == UBRK_DONE ? -1 : m_offset + position;
    }

    IteratorKind m_kind;
    qint64 m_offset;
    UBreakIterator *m_iterator;
};

bool isWordToken(int32_t status)
{
    return status >= UBRK_WORD_NONE_LIMIT;
}

// The start of the sequence that contains \a index (a boundary stays where it is). ICU moves an
// offset inside a surrogate pair to the pair's start before it looks for the preceding boundary,
// so the start is found from the following boundary instead.
qint64 sequenceStart(BreakIterator &iterator, qint64 index)
{
    if (iterator.isBoundary(index))
        return index;
    const qint64 end = iterator.following(index);
    const qint64 start = end < 0 ? -1 : iterator.preceding(end);
    return start < 0 ? 0 : start;
}

// Calls f(start, end) for each word token of text[start, end) until it returns false.
template<typename F> void forEachWordToken(const QString &text, qint64 start, qint64 end, F &&f)
{
    BreakIterator iterator(WordIterator, text, start, end);
    if (!iterator.isValid())
        return;
    qint64 previous = iterator.first();
    for (qint64 boundary = iterator.next(); boundary >= 0; boundary = iterator.next()) {
        if (isWordToken(iterator.ruleStatus()) && !f(previous, boundary))
            return;
        previous = boundary;
    }
}

QList<TextSegment> wordSegments(const QString &text, qint64 start, qint64 end)
{
    QList<TextSegment> segments;
    forEachWordToken(text, start, end, [&](qint64 previous, qint64 boundary) {
        if (!segments.isEmpty()) {
            Range &enclosing = segments.last().enclosingRange;
            enclosing.length = previous - enclosing.location;
        }
        const Range token { previous, boundary - previous };
        segments.append(TextSegment { token, { segments.isEmpty() ? start : previous, 0 } });
        return true;
    });
    if (!segments.isEmpty()) {
        Range &enclosing = segments.last().enclosingRange;
        enclosing.length = end - enclosing.location;
    }
    return segments;
}

QList<TextSegment> sentenceSegments(const QString &text, qint64 start, qint64 end)
{
    QList<TextSegment> segments;
    BreakIterator iterator(SentenceIterator, text, start, end);
    if (!iterator.isValid())
        return segments;
    const CharacterSet &blanks = CharacterSet::whitespaceAndNewlines();
    iterator.forEachSegment([&](qint64 previous, qint64 boundary, int32_t) {
        qint64 contentEnd = boundary;
        while (contentEnd > previous) {
            qint64 last = contentEnd - 1;
            if (last > previous && text.at(last).isLowSurrogate()
                && text.at(last - 1).isHighSurrogate())
                --last;
            if (!blanks.contains(codePointAt(text, last)))
                break;
            contentEnd = last;
        }
        segments.append(
            TextSegment { { previous, contentEnd - previous }, { previous, boundary - previous } });
    });
    return segments;
}

// Lines and paragraphs: split at hard terminators; CR LF counts as one.
QList<TextSegment> terminatedSegments(const QString &text, qint64 start, qint64 end, bool lines)
{
    QList<TextSegment> segments;
    qint64 pieceStart = start;
    for (qint64 i = start; i < end; ++i) {
        const char16_t c = text.at(i).unicode();
        const bool terminator = c == u'\n' || c == u'\r' || c == 0x2029 || (lines && c == 0x2028);
        if (!terminator)
            continue;
        const qint64 terminatorLength
            = (c == u'\r' && i + 1 < end && text.at(i + 1) == u'\n') ? 2 : 1;
        segments.append(TextSegment { { pieceStart, i - pieceStart },
                                      { pieceStart, i + terminatorLength - pieceStart } });
        i += terminatorLength - 1;
        pieceStart = i + 1;
    }
    if (pieceStart < end)
        segments.append(
            TextSegment { { pieceStart, end - pieceStart }, { pieceStart, end - pieceStart } });
    return segments;
}

} // namespace

Range composedCharacterSequenceAt(const QString &text, qint64 index)
{
    if (index < 0 || index >= text.size())
        return Range::notFound();
    BreakIterator iterator(CharacterIterator, text);
    if (!iterator.isValid() || index >= MaxIcuBoundaryLength)
        return { index, 1 };
    qint64 end = iterator.following(index);
    if (end < 0)
        end = text.size();
    qint64 start = iterator.preceding(end);
    if (start < 0)
        start = 0;
    return { start, end - start };
}

Range composedCharacterSequencesForRange(const QString &text, Range range)
{
    if (range.isNotFound())
        return range;
    range = clampedRange(range, text.size());
    BreakIterator iterator(CharacterIterator, text);
    if (!iterator.isValid() || range.end() >= MaxIcuBoundaryLength)
        return range;
    const qint64 start = sequenceStart(iterator, range.location);
    qint64 end = range.end();
    if (!iterator.isBoundary(end) || (range.length == 0 && start != range.location)) {
        end = iterator.following(range.end());
        if (end < 0)
            end = text.size();
    }
    return { start, end - start };
}

bool isComposedCharacterBoundary(const QString &text, qint64 index)
{
    if (index < 0 || index > text.size())
        return false;
    if (index == 0 || index == text.size())
        return true;
    // Between two units below U+0300 (no combining mark, joiner, surrogate or other unit that
    // clusters lies there) every place is a boundary except inside a carriage return before a
    // line feed: most text is answered without opening the boundary rules over it.
    const char16_t before = text.at(index - 1).unicode();
    const char16_t after = text.at(index).unicode();
    if (before < 0x300 && after < 0x300)
        return !(before == u'\r' && after == u'\n');
    BreakIterator iterator(CharacterIterator, text);
    if (!iterator.isValid() || index >= MaxIcuBoundaryLength)
        return true;
    return iterator.isBoundary(index);
}

qint64 composedCharacterCount(const QString &text)
{
    BreakIterator iterator(CharacterIterator, text);
    if (!iterator.isValid())
        return text.size();
    qint64 count = 0;
    iterator.first();
    while (iterator.next() >= 0)
        ++count;
    return count;
}

qint64 utf16IndexForNaturalIndex(const QString &text, qint64 naturalIndex)
{
    if (naturalIndex < 0)
        return NotFound;
    BreakIterator iterator(CharacterIterator, text);
    if (!iterator.isValid())
        return naturalIndex <= text.size() ? naturalIndex : NotFound;
    qint64 position = iterator.first();
    for (qint64 n = 0; n < naturalIndex && position >= 0; ++n)
        position = iterator.next();
    return position < 0 ? NotFound : position;
}

qint64 naturalIndexForUtf16Index(const QString &text, qint64 index)
{
    if (index < 0 || index > text.size())
        return NotFound;
    BreakIterator iterator(CharacterIterator, text);
    if (!iterator.isValid())
        return index;
    qint64 count = 0;
    iterator.first();
    for (qint64 boundary = iterator.next(); boundary >= 0 && boundary <= index;
         boundary = iterator.next())
        ++count;
    return count;
}

void enumerateComposedCharacterSequences(const QString &text, Range range,
                                         const std::function<bool(Range)> &visit)
{
    if (range.isNotFound())
        return;
    range = clampedRange(range, text.size());
    if (range.length == 0)
        return;
    BreakIterator iterator(CharacterIterator, text);
    if (!iterator.isValid())
        return;
    qint64 start = sequenceStart(iterator, range.location);
    for (qint64 end = iterator.following(start); end >= 0; end = iterator.next()) {
        if (!visit({ start, end - start }) || end >= range.end())
            return;
        start = end;
    }
}

QList<TextSegment> textSegments(const QString &text, TextSegmentUnit unit, Range range)
{
    if (range.isNotFound())
        return {};
    range = clampedRange(range, text.size());
    const qint64 start = range.location;
    const qint64 end = range.end();
    if (start == end)
        return {};
    switch (unit) {
    case TextSegmentUnit::ComposedCharacterSequences: {
        QList<TextSegment> segments;
        BreakIterator iterator(CharacterIterator, text, start, end);
        if (!iterator.isValid())
            return segments;
        iterator.forEachSegment([&](qint64 previous, qint64 boundary, int32_t) {
            const Range sequence { previous, boundary - previous };
            segments.append(TextSegment { sequence, sequence });
        });
        return segments;
    }
    case TextSegmentUnit::Words:
        return wordSegments(text, start, end);
    case TextSegmentUnit::Sentences:
        return sentenceSegments(text, start, end);
    case TextSegmentUnit::Lines:
        return terminatedSegments(text, start, end, true);
    case TextSegmentUnit::Paragraphs:
        return terminatedSegments(text, start, end, false);
    }
    return {};
}

QList<TextSegment> textSegments(const QString &text, TextSegmentUnit unit)
{
    return textSegments(text, unit, { 0, text.size() });
}

void enumerateWords(const QString &text, Range range, const std::function<bool(Range)> &visit)
{
    if (range.isNotFound())
        return;
    range = clampedRange(range, text.size());
    if (range.length == 0)
        return;
    forEachWordToken(text, range.location, range.end(), [&](qint64 start, qint64 end) {
        return visit(Range { start, end - start });
    });
}

QList<Range> segmentRanges(const QString &text, TextSegmentUnit unit, Range range)
{
    QList<Range> ranges;
    const QList<TextSegment> segments = textSegments(text, unit, range);
    ranges.reserve(segments.size());
    for (const TextSegment &segment : segments)
        ranges.append(segment.range);
    return ranges;
}

QList<Range> segmentRanges(const QString &text, TextSegmentUnit unit)
{
    return segmentRanges(text, unit, { 0, text.size() });
}

qint64 nextWordBoundary(const QString &text, qint64 index, bool forward)
{
    index = std::clamp<qint64>(index, 0, text.size());
    BreakIterator iterator(WordIterator, text);
    if (!iterator.isValid())
        return forward ? text.size() : 0;
    if (forward) {
        for (qint64 boundary = iterator.following(index); boundary >= 0;
             boundary = iterator.next()) {
            if (isWordToken(iterator.ruleStatus()))
                return boundary;
        }
        return text.size();
    }
    for (qint64 boundary = iterator.preceding(index); boundary >= 0;
         boundary = iterator.preceding(boundary)) {
        iterator.following(boundary);
        if (isWordToken(iterator.ruleStatus()))
            return boundary;
    }
    return 0;
}

} // namespace Platform
