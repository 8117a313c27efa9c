#include "QDPXImport/VKTCodePointToUTF16Map.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The index of the first high surrogate at or after \a from, or \a length.
qsizetype firstHighSurrogate(const char16_t *units, qsizetype from, qsizetype length)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi16(short(0xFC00));
    const __m128i high = _mm_set1_epi16(short(0xD800));
    for (; i + 8 <= length; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
        const int found = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(block, mask), high));
        if (found)
            return i + (__builtin_ctz(unsigned(found)) >> 1);
    }
#endif
    for (; i < length; ++i)
        if ((units[i] & 0xFC00) == 0xD800)
            return i;
    return length;
}

} // namespace

VKTCodePointToUTF16Map::VKTCodePointToUTF16Map(const QString &documentString)
    : m_documentString(documentString)
{
    const qsizetype length = documentString.size();
    const auto *units = reinterpret_cast<const char16_t *>(documentString.constData());
    // Runs of units that are code points of their own end before a surrogate pair, whose entry
    // (its low surrogate) starts the next run.
    qsizetype runStart = 0;
    qsizetype i = 0;
    while (i < length) {
        i = firstHighSurrogate(units, i, length);
        if (i + 1 < length && QChar::isLowSurrogate(units[i + 1])) {
            m_map.append(runStart, i - runStart);
            runStart = i + 1;
            i += 2;
        } else if (i < length) {
            ++i; // a lone high surrogate counts as a code point of its own
        }
    }
    m_map.append(runStart, length - runStart);
    m_map.finish();
}

Platform::Range VKTCodePointToUTF16Map::UTF16RangeForSelectionRange(Platform::Range range) const
{
    const Platform::Range none(Platform::NotFound, Platform::NotFound);
    if (range.location < 0 || range.length < 0 || range.location >= count())
        return none;
    qsizetype run = -1;
    qint64 start = m_map.at(range.location, &run);
    if (start == Platform::NotFound)
        return none;
    // A pair is entered at its high surrogate. Only a pair's low surrogate starts a run at
    // another unit than the first: the text itself need not be read.
    if (start > 0 && m_map.firstIndexOfRun(run) == range.location)
        --start;
    if (range.length == 0)
        return { start, 0 };
    const qint64 last = range.location + range.length - 1;
    if (last >= count())
        return none;
    const qint64 end = m_map.at(last, &run);
    if (end == Platform::NotFound)
        return none;
    return { start, end + 1 - start };
}
