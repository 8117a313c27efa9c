#include "QDPXImport/VKTQDPXStringToStringMap.h"

#include <vector>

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
    const QChar::Category category = unit.category();
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

std::optional<VKTQDPXStringToStringMap> VKTQDPXStringToStringMap::make(const QString &source,
                                                                       const QString &target)
{
    if (source.isNull() || target.isNull())
        return std::nullopt;
    VKTQDPXStringToStringMap built;
    built.m_map = VKTIntegerRLEArray::integerRLEArray();
    // Consecutive target indices are kept as one run.
    qint64 runStart = 0;
    quint64 runLength = 0;
    const auto append = [&](qint64 index) {
        if (runLength > 0 && index == runStart + qint64(runLength)) {
            ++runLength;
            return;
        }
        if (runLength > 0)
            built.m_map->addInteger(runStart, runLength);
        runStart = index;
        runLength = 1;
    };
    const qsizetype sourceLength = source.size();
    const qsizetype targetLength = target.size();
    qsizetype matched = 0;
    qsizetype i = 0;
    qsizetype j = 0;
    for (; i < sourceLength && j < targetLength; ++i) {
        const QChar s = source.at(i);
        const QChar t = target.at(j);
        if (s == t) {
            append(j);
            ++matched;
            ++j;
            continue;
        }
        const bool sw = isMatchingWhitespace(s);
        const bool tw = isMatchingWhitespace(t);
        if (sw && tw) {
            append(j);
            ++matched;
            ++j;
        } else if (sw) {
            append(j - 1);
            ++matched;
        } else if (tw) {
            const qsizetype found = target.indexOf(s, j + 1);
            if (found >= 0) {
                append(found);
                ++matched;
                j = found + 1;
            } else {
                j = targetLength;
            }
        }
    }
    // White space left at the end of the source maps onto the last target unit.
    for (; i < sourceLength && isMatchingWhitespace(source.at(i)); ++i) {
        append(targetLength - 1);
        ++matched;
    }
    if (runLength > 0)
        built.m_map->addInteger(runStart, runLength);
    built.m_targetContainsSource = matched == sourceLength;
    return built;
}

Platform::Range VKTQDPXStringToStringMap::targetRangeForSourceRange(Platform::Range range) const
{
    const Platform::Range none(Platform::NotFound, Platform::NotFound);
    if (range.location < 0 || range.location >= count())
        return none;
    const qint64 a = m_map->integerAtIndex(quint64(range.location));
    if (a == Platform::NotFound || a < 0)
        return none;
    if (range.length == 0)
        return { a, 0 };
    const qint64 last = std::max(range.location + range.length - 1, range.location);
    if (last >= count())
        return none;
    const qint64 b = m_map->integerAtIndex(quint64(last));
    if (b == Platform::NotFound || b < 0)
        return none;
    return { a, b - a + 1 };
}
