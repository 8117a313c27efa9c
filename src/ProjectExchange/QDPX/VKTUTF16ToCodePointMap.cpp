/*
 * Converts UTF-16 positions into code point positions, for one text or for pages joined without a
 * separator. A map stores only where surrogate pairs begin, so a lookup is a binary search and a
 * subtraction; paged positions first become indexes into the joined text. A map without a table
 * answers 0 for positions and ranges instead of refusing them, whereas one with a table returns no
 * value for a position past the text's end.
 */
#include "ProjectExchange/QDPX/VKTUTF16ToCodePointMap.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "ProjectExchange/QDPX/VKTQDPXExportSession.h"

#include <algorithm>

VKTUTF16ToCodePointMap VKTUTF16ToCodePointMap::forText(const QString &text)
{
    VKTUTF16ToCodePointMap map;
    // Blank text, including text of white space only, yields a map without a table.
    if (text.trimmed().isEmpty())
        return map;
    map.m_hasTable = true;
    map.m_length = quint64(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i + 1 < size; ++i) {
        // Only a complete pair is recorded; a lone surrogate counts as one code point. The extra
        // step skips the low half, and the starts come out in ascending order, which the binary
        // search in codePointAt relies on.
        if (text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate()) {
            map.m_pairStarts.push_back(quint64(i));
            ++i;
        }
    }
    return map;
}

VKTUTF16ToCodePointMap VKTUTF16ToCodePointMap::forPages(const QStringList &pages)
{
    VKTUTF16ToCodePointMap map = forText(pages.join(QString()));
    quint64 offset = 0;
    for (const QString &page : pages) {
        // Each page starts where the units before it end: pages of 2, 0 and 3 units get the
        // offsets 0, 2 and 2.
        map.m_pageOffsets.append(offset);
        offset += quint64(page.size());
    }
    return map;
}

std::optional<VKTUTF16ToCodePointMap>
VKTUTF16ToCodePointMap::make(VKTDocument *document, quint64 lastNeededCodeUnit, quint64)
{
    if (!document)
        return std::nullopt;
    const QString rendererType = document->rendererType();
    if (rendererType == VKTRendererTypeText) {
        // Position 0 is 0 in both counts, so a map without a table is enough and the document's
        // text is not fetched. The PDF branch has no such shortcut.
        if (lastNeededCodeUnit == 0)
            return VKTUTF16ToCodePointMap();
        VKTUTF16ToCodePointMap map = forText(VKTQDPXExportSession::plainTextOfDocument(document));
        return map.hasTable() ? std::optional(map) : std::nullopt;
    }
    if (rendererType == VKTRendererTypePDF) {
        const QStringList pages = VKTQDPXExportSession::pageTextsOfPDFDocument(document);
        VKTUTF16ToCodePointMap map = forPages(pages);
        return map.hasTable() ? std::optional(map) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<quint64> VKTUTF16ToCodePointMap::codePointAt(quint64 codeUnit) const
{
    if (!m_hasTable)
        return 0;
    // The position just past the last unit is valid, since ranges may end there.
    if (codeUnit > m_length)
        return std::nullopt;
    // The pairs that begin before this unit each fold one unit away; the second half of a
    // pair shares its character's code point.
    const auto before = std::lower_bound(m_pairStarts.begin(), m_pairStarts.end(), codeUnit);
    // With a pair at units 1 and 2 of a four-unit text, units 0 to 4 give 0, 1, 1, 2 and 3.
    return codeUnit - quint64(before - m_pairStarts.begin());
}

std::optional<VKTUTF16ToCodePointMap::Positions>
VKTUTF16ToCodePointMap::codePointRangeForUTF16Range(quint64 location, quint64 length) const
{
    if (!m_hasTable)
        return Positions {};
    // A sum that wraps around would look like a small, valid end, so it is refused first.
    if (location + length < location)
        return std::nullopt;
    const auto start = codePointAt(location);
    const auto end = codePointAt(location + length);
    if (!start || !end)
        return std::nullopt;
    return Positions { *start, *end };
}

std::optional<VKTUTF16ToCodePointMap::Positions>
VKTUTF16ToCodePointMap::QDPXSelectionPositionsForUTF16Range(quint64 location, quint64 length) const
{
    if (!m_hasTable)
        return Positions {};
    const auto start = codePointAt(location);
    if (!start || location + length > m_length || location + length < location)
        return std::nullopt;
    // An empty range is a caret at its start; without this case, length - 1 would wrap.
    if (length == 0)
        return Positions { *start, *start };
    // The end is one past the code point of the last unit, so a range that stops inside a pair
    // still covers the whole character. With a pair at units 1 and 2, location 0 and length 2 give
    // 0 to 2 here, but 0 to 1 from codePointRangeForUTF16Range.
    return Positions { *start, *codePointAt(location + length - 1) + 1 };
}

std::optional<quint64> VKTUTF16ToCodePointMap::globalIndex(quint64 page, quint64 location) const
{
    if (page >= quint64(m_pageOffsets.size()))
        return std::nullopt;
    return m_pageOffsets.at(qsizetype(page)) + location;
}

std::optional<VKTUTF16ToCodePointMap::Positions>
VKTUTF16ToCodePointMap::codePointRangeForPagedRange(quint64 startPage, quint64 startLocation,
                                                    quint64 endPage, quint64 endLocation) const
{
    if (!m_hasTable)
        return Positions {};
    const auto start = globalIndex(startPage, startLocation);
    const auto end = globalIndex(endPage, endLocation);
    // Checking the order first keeps the unsigned subtraction below from wrapping when the end
    // precedes the start.
    if (!start || !end || *end < *start)
        return std::nullopt;
    return codePointRangeForUTF16Range(*start, *end - *start);
}

std::optional<VKTUTF16ToCodePointMap::Positions>
VKTUTF16ToCodePointMap::QDPXSelectionPositionsForPagedRange(quint64 startPage,
                                                            quint64 startLocation, quint64 endPage,
                                                            quint64 endLocation) const
{
    if (!m_hasTable)
        return Positions {};
    const auto start = globalIndex(startPage, startLocation);
    const auto end = globalIndex(endPage, endLocation);
    if (!start || !end || *end < *start)
        return std::nullopt;
    return QDPXSelectionPositionsForUTF16Range(*start, *end - *start);
}
