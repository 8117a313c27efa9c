#include "QDPXImport/VKTCodePointToUTF16Map.h"

VKTCodePointToUTF16Map::VKTCodePointToUTF16Map(const QString &documentString)
    : m_documentString(documentString)
    , m_map(VKTIntegerRLEArray::integerRLEArray())
{
    const qsizetype length = documentString.size();
    qint64 runStart = 0;
    quint64 runLength = 0;
    const auto close = [&] {
        if (runLength > 0)
            m_map->addInteger(runStart, runLength);
        runLength = 0;
    };
    for (qsizetype i = 0; i < length; ++i) {
        const QChar unit = documentString.at(i);
        if (unit.isHighSurrogate() && i + 1 < length && documentString.at(i + 1).isLowSurrogate()) {
            // The pair's entry is its low surrogate: a run of its own starts there.
            close();
            runStart = i + 1;
            continue;
        }
        if (runLength == 0)
            runStart = i;
        ++runLength;
    }
    close();
}

Platform::Range VKTCodePointToUTF16Map::UTF16RangeForSelectionRange(Platform::Range range) const
{
    const Platform::Range none(Platform::NotFound, Platform::NotFound);
    if (range.location < 0 || range.length < 0 || range.location >= count())
        return none;
    qint64 start = m_map->integerAtIndex(quint64(range.location));
    if (start == Platform::NotFound)
        return none;
    // A pair is entered at its high surrogate.
    if (start > 0 && m_documentString.at(start).isLowSurrogate()
        && m_documentString.at(start - 1).isHighSurrogate())
        --start;
    if (range.length == 0)
        return { start, 0 };
    const qint64 last = range.location + range.length - 1;
    if (last >= count())
        return none;
    const qint64 end = m_map->integerAtIndex(quint64(last));
    if (end == Platform::NotFound)
        return none;
    return { start, end + 1 - start };
}
