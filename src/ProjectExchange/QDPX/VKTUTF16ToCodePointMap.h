#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <vector>

class VKTDocument;

/*!
    \brief Text positions of a source in Unicode code points, as the exchange format counts
    them, from the system's positions in UTF-16 code units: for one text document, one PDF
    document (its pages joined without separator) or the text of one transcript.

    The text mapped is the text the export writes as the source's plain text
    (VKTQDPXExportSession::plainTextOfDocument), so positions and file agree. A surrogate pair
    (both halves present) is one code point; a lone surrogate counts as one, as the U+FFFD it is
    written as. T[i] is the code point of code unit i (both halves of a pair share theirs), and
    T at the text's length is the number of code points. An index past the text has no
    position: the callers decide (clamp, or leave the position out) instead of writing a
    not-found value.

    A map without a table (the map of a text document without quotations, a bare map) answers
    position 0 for everything.

    A value; any thread.
*/
class VKTUTF16ToCodePointMap
{
public:
    // A start and an end, in code points.
    struct Positions
    {
        quint64 start = 0;
        quint64 end = 0;
        friend bool operator==(const Positions &, const Positions &) = default;
    };

    // No document, no table.
    VKTUTF16ToCodePointMap() = default;
    // The map of \a document: none is built for a text document when \a lastNeededCodeUnit is
    // 0 (nothing to look up); nothing for a document of another kind or a blank text when one
    // was needed.
    [[nodiscard]] static std::optional<VKTUTF16ToCodePointMap>
    make(VKTDocument *document, quint64 lastNeededCodeUnit, quint64 lastNeededPage);
    // The map of \a text; of \a pages joined, with their offsets. A blank text has no table.
    [[nodiscard]] static VKTUTF16ToCodePointMap forText(const QString &text);
    [[nodiscard]] static VKTUTF16ToCodePointMap forPages(const QStringList &pages);

    bool hasTable() const { return m_hasTable; }
    // The text's length in code units, and in code points.
    quint64 length() const { return m_length; }
    quint64 codePointLength() const { return m_length - quint64(m_pairStarts.size()); }
    // P[p]: the code unit at which page p begins (PDF documents).
    const QList<quint64> &pageOffsets() const { return m_pageOffsets; }

    // T[i] for 0 ≤ i ≤ length(); nothing past the text.
    std::optional<quint64> codePointAt(quint64 codeUnit) const;
    // The code points of the code units [location, location + length): T[l] and T[l + n].
    std::optional<Positions> codePointRangeForUTF16Range(quint64 location, quint64 length) const;
    // A selection's start and end: T[l] and T[l + n − 1] + 1 (a character whose half is inside
    // is inside whole); T[l] twice for an empty range.
    std::optional<Positions> QDPXSelectionPositionsForUTF16Range(quint64 location,
                                                                 quint64 length) const;
    // The same for a paged range: (page, location) at each end; an end at location 0 of a page
    // reads the last code unit of the page before.
    std::optional<Positions> codePointRangeForPagedRange(quint64 startPage, quint64 startLocation,
                                                         quint64 endPage,
                                                         quint64 endLocation) const;
    std::optional<Positions> QDPXSelectionPositionsForPagedRange(quint64 startPage,
                                                                 quint64 startLocation,
                                                                 quint64 endPage,
                                                                 quint64 endLocation) const;

private:
    std::optional<quint64> globalIndex(quint64 page, quint64 location) const;

    bool m_hasTable = false;
    quint64 m_length = 0;
    // The index of the first half of every surrogate pair, ascending.
    std::vector<quint64> m_pairStarts;
    QList<quint64> m_pageOffsets;
};
