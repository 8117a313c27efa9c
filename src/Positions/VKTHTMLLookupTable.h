#pragma once

#include "Positions/VKTCodeUnitHTMLLocationMapping.h"
#include "Positions/VKTHTMLRange.h"
#include "Positions/VKTIntegerMapTable.h"
#include "Positions/VKTTextLookupTable.h"

#include <QList>

class VKTTextLocator;

/*!
    \brief The text lookup table of QHTML2 documents: translates between HTML locations and
    ranges (element ID plus text offset, or an element's start or end) and the code-unit and
    natural positions of the canonical text, from a compact copy of the page's element structure.
    The kind stored with documents (keyed archive "Version" 3).

    Built from page data (the shared properties and "encodedElementRanges", through the element
    model) or decoded from a stored table; never changed afterwards. The key caches of its maps
    are built before the table is handed out, so it may be read from any thread.

    Tables from either source must hold the invariants (runs from code unit 0 on, each starting
    where the one before it ends, ending at the end of the text; element records under their own
    IDs, none ending before it starts or after the text): a table that breaks one is refused with
    a log line. Positions given to the conversions come from stored locators and other documents
    as much as from the view, so a position outside the text (or an element the table does not
    know) answers the none value with a warning instead of failing. An HTML range whose end lies
    before its start converts as the range between the two.
*/
class VKTHTMLLookupTable final : public VKTTextLookupTable
{
public:
    // The table of the page data, or none (logged).
    static std::shared_ptr<VKTHTMLLookupTable> tableWithLUTData(const QJsonObject &data);
    // The table of the same document after the text of the element \a elementID, an element
    // holding text, became \a text (not empty): what a table built from the changed document's
    // page data would be, made from this one in place of a new build (the element's stretch and
    // its ancestors grow or shrink, everything after it moves). None when the element holds no
    // text here or the result would break the invariants.
    std::shared_ptr<VKTHTMLLookupTable> tableByReplacingTextOfElement(VKTElementID elementID,
                                                                      const QString &text) const;

    VKTTextLookupTableType type() const override { return VKTTextLookupTableTypeHTML; }
    static quint64 currentVersion() { return 3; }
    quint64 classCurrentVersion() const override { return currentVersion(); }

    const std::shared_ptr<const VKTIntegerToCUIndexToHTMLLocationMappingMapTable> &
    codeUnitIndexToHTMLLocationMappings() const
    {
        return m_codeUnitIndexToHTMLLocationMappings;
    }
    const std::shared_ptr<const VKTIntegerToHTMLElementToCUIndexMappingMapTable> &
    HTMLElementToCodeUnitIndexMappings() const
    {
        return m_HTMLElementToCodeUnitIndexMappings;
    }
    const std::shared_ptr<const VKTIntegerToHTMLElementMapTable> &HTMLElementsByID() const
    {
        return m_HTMLElementsByID;
    }
    const std::shared_ptr<const VKTIntegerPointerArray> &HTMLElementIDs() const
    {
        return m_HTMLElementIDs;
    }

    // Code units to HTML. An index past the text answers the none location (logged).
    VKTHTMLLocation HTMLLocationForCodeUnitIndex(quint64 codeUnitIndex,
                                                 VKTLocationPosition position) const;
    // The run serving the index (the none mapping, logged, when there is none).
    VKTCodeUnitIndexToHTMLLocationMapping
    codeUnitIndexToHTMLLocationMappingForCodeUnitIndex(quint64 codeUnitIndex) const;
    // The start of the body; the text must be empty (a hard assertion).
    VKTHTMLLocation HTMLLocationForEmptyDocument() const;
    // The location after the last code unit; the text must not be empty (a hard assertion).
    VKTHTMLLocation HTMLLocationForEndOfNonEmptyDocument() const;
    // A range reaching past the text answers the none range (logged).
    VKTHTMLRange HTMLRangeForCodeUnitRange(Platform::Range codeUnitRange) const;
    VKTHTMLRange HTMLRangeForNaturalRange(VKTNaturalRange naturalRange) const;
    // As above, reporting a range past the text as a failed soft assertion (logged with the
    // "DebugAssert" usage event).
    VKTHTMLRange aboveBelow_HTMLRangeForCodeUnitRange(Platform::Range codeUnitRange) const;
    VKTHTMLRange aboveBelow_HTMLRangeForNaturalRange(VKTNaturalRange naturalRange) const;

    // HTML to code units. An element the table does not know answers NotFound (logged).
    VKTHTMLElementToCodeUnitIndexMapping
    HTMLElementToCUIndexMappingForHTMLLocation(VKTHTMLLocation location) const;
    quint64 codeUnitIndexForHTMLLocation(VKTHTMLLocation location) const;
    // (NotFound, 0) when either end names an unknown element.
    Platform::Range codeUnitRangeForHTMLRange(VKTHTMLRange range) const;
    quint64 naturalIndexForHTMLLocation(VKTHTMLLocation location) const;
    VKTNaturalRange naturalRangeForHTMLRange(VKTHTMLRange range) const;
    QString substringWithHTMLRange(VKTHTMLRange range) const;

    // One code-unit range per HR element, in document order.
    QList<Platform::Range> codeUnitRangesForHorizontalRuleElements() const;

    // The first breach of the invariants, or a null string.
    QString integrityFailure() const;

    std::shared_ptr<VKTHTMLLookupTable> copy() const;
    QString description() const override;
    QString descriptionOfHTMLElementsInDocumentOrder() const;

    QString classNameForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    static Platform::CodingPtr decodeWithCoder(Platform::KeyedUnarchiver &coder);
    static void registerClassForKeyedUnarchiver();
    // The class names a secure decoding of the table needs, its own included.
    static QStringList classNamesForSecureDecoding();

private:
    VKTHTMLLookupTable() = default;
    VKTHTMLLookupTable(const VKTHTMLLookupTable &) = default;
    // Refuses a table that breaks the invariants and builds the key caches.
    bool finishConstruction();

    std::shared_ptr<const VKTIntegerToCUIndexToHTMLLocationMappingMapTable>
        m_codeUnitIndexToHTMLLocationMappings;
    std::shared_ptr<const VKTIntegerToHTMLElementToCUIndexMappingMapTable>
        m_HTMLElementToCodeUnitIndexMappings;
    std::shared_ptr<const VKTIntegerToHTMLElementMapTable> m_HTMLElementsByID;
    std::shared_ptr<const VKTIntegerPointerArray> m_HTMLElementIDs;
};

// The text locator made with an HTML lookup table: the given range and the one the table computes.
namespace VKTTextLocatorHTMLLookupTable {

std::shared_ptr<VKTTextLocator> locatorWithHTMLRange(VKTHTMLRange HTMLRange,
                                                     const VKTHTMLLookupTable &table);
std::shared_ptr<VKTTextLocator> locatorWithNaturalRange(VKTNaturalRange naturalRange,
                                                        const VKTHTMLLookupTable &table);

} // namespace VKTTextLocatorHTMLLookupTable
