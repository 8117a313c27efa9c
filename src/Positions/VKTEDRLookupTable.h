#pragma once

#include "Positions/VKTEncodedDOMLocationMap.h"
#include "Positions/VKTEncodedDOMRange.h"
#include "Positions/VKTEncodedDOMRangeRLEArrayInverse.h"
#include "Positions/VKTIntegerMapTable.h"
#include "Positions/VKTNaturalRange.h"
#include "Positions/VKTPointerArray.h"
#include "Positions/VKTRLEArray.h"
#include "Positions/VKTTextLookupTable.h"

#include <QJsonObject>

#include <memory>

/*!
    \brief The text lookup table of encoded DOM ranges: for every code unit of the canonical text
    the encoded DOM range that covers it, and for an encoded DOM position the code unit where it
    starts.

    Page data (module "VKT.Tavrel.LUT", method "generateLookupTableData"): besides the base
    properties, "encodedDOMRangesByCodeUnitRLE" (entries of six numbers, in document order; an
    entry whose ends lie in one text node covers that node from offset 0, its end offset being
    its number of code units; every other entry covers one code unit) and
    "encodedDOMRangesByElementID" (entries of four numbers: element ID, then the location that
    stands for it). A table lacking either array, with an entry of another shape, a number that
    is not finite, a text entry longer than the whole text, an element ID of NotFound or runs the
    reverse index cannot hold (IDs or indexes of 2^31 and more) is refused: no table, a warning.
    A text entry with an end offset of 0 or 1, and every other entry, takes one code unit.

    Keyed archive ("Version" 2): the base keys, then the run-length array under "C62CC014-…", the
    element map as integer-map data under "0DA6D61F-…" and the natural ends of the text nodes as
    integer-array data under "1E8E694A-…". Stored tables are taken as they are; an archive
    lacking one of the three is refused (the unarchiver fails with CoderReadCorruptError). The
    map from entry ends to the starts of the entries after them (where the two differ) exists
    only in a table built from page data and its copies: it is not archived.

    Immutable once built, decoded or copied; every key cache is built before the table is handed
    out, so a table may be read from any thread.
*/
class VKTEDRLookupTable final : public VKTTextLookupTable
{
public:
    // No table (logged) when the page data cannot give one.
    static std::shared_ptr<VKTEDRLookupTable> tableWithLUTData(const QJsonObject &data);

    VKTTextLookupTableType type() const override { return VKTTextLookupTableTypeEDR; }
    static quint64 currentVersion() { return 2; }
    quint64 classCurrentVersion() const override { return currentVersion(); }

    const VKTEncodedDOMRangeRLEArray &encodedDOMRangesByCodeUnit() const { return *m_runs; }
    const VKTEncodedDOMRangeRLEArrayInverse &codeUnitsByEncodedDOMRanges() const
    {
        return *m_inverse;
    }
    const VKTIntegerToEncodedDOMRangeMapTable &encodedDOMRangesByElementID() const
    {
        return *m_elementRanges;
    }
    // Ascending natural indexes just after the last character of each text node.
    const VKTIntegerPointerArray &textNodeNaturalMaxRanges() const { return *m_textNodeEnds; }
    // Empty in a table decoded from an archive.
    const VKTEncodedDOMLocationMap &startEDRLocationsByEndEDRLocations() const
    {
        return m_startsByEnds;
    }

    // The range of one character; none (logged) past the last character.
    VKTEncodedDOMRange encodedDOMRangeAtNaturalIndex(quint64 naturalIndex) const;
    // None (logged) for an invalid range.
    VKTEncodedDOMRange encodedDOMRangeForNaturalRange(VKTNaturalRange naturalRange) const;
    VKTEncodedDOMRange encodedDOMRangeForEmptyDocument() const;
    bool textNodeNaturalMaxRangeMatchesNaturalIndex(quint64 naturalIndex) const;
    // (NotFound, 0) for a range the table cannot place; the ends of a range whose end lies
    // before its start are taken the other way round.
    Platform::Range codeUnitRangeForEncodedDOMRange(VKTEncodedDOMRange range) const;
    VKTNaturalRange naturalRangeForEncodedDOMRange(VKTEncodedDOMRange range) const;
    // The element's entry, or the none range.
    VKTEncodedDOMRange encodedDOMRangeForElementWithID(qint64 elementID) const;

    std::shared_ptr<VKTEDRLookupTable> copy() const;
    QString description() const override;

    QString classNameForKeyedArchiver() const override;
    QStringList classHierarchyForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    static Platform::CodingPtr decodeWithCoder(Platform::KeyedUnarchiver &coder);
    // Registers the table and what it holds with the keyed unarchiver (once; thread-safe).
    static void registerClassForKeyedUnarchiver();
    // The names a secure decoding of an EDR table allows.
    static QStringList classNamesForSecureDecoding();

    static const QString encodedDOMRangesByCodeUnitKey;
    static const QString encodedDOMRangesByElementIDKey;
    static const QString textNodeNaturalMaxRangesKey;

private:
    VKTEDRLookupTable() = default;
    VKTEDRLookupTable(const VKTEDRLookupTable &) = default;

    bool readEncodedDOMRanges(const QJsonObject &data);
    bool readElementRanges(const QJsonObject &data);
    // The range of code unit \a index.
    VKTEncodedDOMRange rangeAtCodeUnit(quint64 index) const;
    // The code unit where \a location begins, through the end-to-start map when no code unit
    // begins there; NotFound when neither places it.
    quint64 codeUnitIndexForLocation(VKTEncodedDOMLocation location) const;
    // Builds the key caches that queries would otherwise build on first use.
    void prepareForSharing() const;

    std::shared_ptr<const VKTEncodedDOMRangeRLEArray> m_runs;
    std::shared_ptr<const VKTEncodedDOMRangeRLEArrayInverse> m_inverse;
    VKTEncodedDOMLocationMap m_startsByEnds;
    std::shared_ptr<const VKTIntegerToEncodedDOMRangeMapTable> m_elementRanges;
    std::shared_ptr<const VKTIntegerPointerArray> m_textNodeEnds;
};
