/*
 * Maps the indexes of one text onto another that differs from it mainly in white space. make()
 * walks both texts side by side and gathers the target indexes as runs, which have to be finished
 * before the first lookup; targetRangeForSourceRange() then reads them. Entry i belongs to source
 * unit i as long as every source unit got an entry, which is what m_targetContainsSource records.
 */
#include "QDPXImport/VKTQDPXStringToStringMap.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The number of units at the start of \a a and \a b (both \a length long) that are equal.
qsizetype equalPrefixLength(const char16_t *a, const char16_t *b, qsizetype length)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    // Stops when fewer than 8 units are left, so nothing past the length is read; the loop below
    // takes the rest.
    for (; i + 8 <= length; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
        const unsigned equal = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(x, y)));
        // The mask has two bits per unit. If unit 3 is the first to differ, bit 6 is the lowest
        // one clear, and 6 >> 1 gives 3.
        if (equal != 0xFFFFu)
            return i + (__builtin_ctz(~equal) >> 1);
    }
#endif
    while (i < length && a[i] == b[i])
        ++i;
    return i;
}

} // namespace

bool VKTQDPXStringToStringMap::isMatchingWhitespace(QChar unit)
{
    // Printable ASCII other than the space is never white space (most units of a text).
    if (unit.unicode() > 0x20 && unit.unicode() < 0x7F)
        return false;
    switch (unit.unicode()) {
    case 0x000A:
    case 0x0009:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
    case 0x2B7E:
    case 0x0020:
    case 0x00A0:
        return true;
    default:
        break;
    }
    // Control and format characters count as well, such as the zero width space.
    const QChar::Category category = unit.category();
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

std::optional<VKTQDPXStringToStringMap> VKTQDPXStringToStringMap::make(const QString &source,
                                                                       const QString &target)
{
    if (source.isNull() || target.isNull())
        return std::nullopt;
    VKTQDPXStringToStringMap built;
    // Consecutive target indices are kept as one run.
    qint64 runStart = 0;
    qint64 runLength = 0;
    // The first call flushes an empty run, which the map ignores; the last run stays pending until
    // after the loops.
    const auto append = [&](qint64 index, qint64 length) {
        if (runLength > 0 && index == runStart + runLength) {
            runLength += length;
            return;
        }
        built.m_map.append(runStart, runLength);
        runStart = index;
        runLength = length;
    };
    const qsizetype sourceLength = source.size();
    const qsizetype targetLength = target.size();
    const auto *s = reinterpret_cast<const char16_t *>(source.constData());
    const auto *t = reinterpret_cast<const char16_t *>(target.constData());
    // A run per line break or so.
    built.m_map.reserve(sourceLength / 32 + 16);
    qsizetype matched = 0;
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < sourceLength && j < targetLength) {
        // Equal units map one onto the other: a stretch of them is taken at once.
        const qsizetype same
            = equalPrefixLength(s + i, t + j, std::min(sourceLength - i, targetLength - j));
        if (same > 0) {
            append(j, same);
            matched += same;
            i += same;
            j += same;
            continue;
        }
        const bool sw = isMatchingWhitespace(QChar(s[i]));
        const bool tw = isMatchingWhitespace(QChar(t[j]));
        if (sw && tw) {
            append(j, 1);
            ++matched;
            ++j;
        } else if (sw) {
            // Extra source white space shares the target unit before it: "a\r\nb" onto "a\nb"
            // gives 0, 1, 1, 2. At the start of the target this is -1, which lookups treat as no
            // match.
            append(j - 1, 1);
            ++matched;
        } else if (tw) {
            // Skips ahead in the target: "ab" onto "a b" gives 0, 2.
            const qsizetype found = target.indexOf(QChar(s[i]), j + 1);
            if (found >= 0) {
                append(found, 1);
                ++matched;
                j = found + 1;
            } else {
                j = targetLength;
            }
        }
        ++i;
    }
    // White space left at the end of the source maps onto the last target unit.
    for (; i < sourceLength && isMatchingWhitespace(QChar(s[i])); ++i) {
        append(targetLength - 1, 1);
        ++matched;
    }
    built.m_map.append(runStart, runLength);
    built.m_map.finish();
    built.m_targetContainsSource = matched == sourceLength;
    return built;
}

// Maps the first and last unit and spans what lies between: with the entries 0, 1, 1, 2 the source
// range at 1 of length 2 becomes 1 with length 1.
Platform::Range VKTQDPXStringToStringMap::targetRangeForSourceRange(Platform::Range range) const
{
    const Platform::Range none(Platform::NotFound, Platform::NotFound);
    if (range.location < 0 || range.location >= count())
        return none;
    qsizetype run = -1;
    const qint64 a = m_map.at(range.location, &run);
    if (a == Platform::NotFound || a < 0)
        return none;
    if (range.length == 0)
        return { a, 0 };
    const qint64 last = std::max(range.location + range.length - 1, range.location);
    if (last >= count())
        return none;
    // The run found for the start serves as the hint for the end, which is never below it.
    const qint64 b = m_map.at(last, &run);
    if (b == Platform::NotFound || b < 0)
        return none;
    return { a, b - a + 1 };
}
