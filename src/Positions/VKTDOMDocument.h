#pragma once

#include "Positions/VKTDOMElement.h"
#include "Positions/VKTIntegerMapTable.h"
#include "Positions/VKTPointerArray.h"

#include <QHash>
#include <QJsonValue>

#include <memory>
#include <vector>

/*!
    \brief The element tree of a QHTML2 document as the page data describes it (its encoded
    element ranges), and the four collections the HTML lookup table stores, derived from it.

    Each entry of the encoded element ranges is an array of six values: element ID, parent ID,
    code-unit index and code-unit length (numbers, truncated, their low 32 bits), tag name (a
    string) and flags (a number, its low 8 bits). Parents come before their children; an entry
    whose parent is not known yet stays outside the tree. The body (ID 0) is made the first time
    it is asked for.

    The page data comes from outside: an entry of the wrong shape or type, a number that is not
    finite, an ID given twice, an element ID above 2^31 - 1 (the code-unit mappings keep IDs as
    signed 32-bit numbers) or an element reaching past code unit 2^31 - 1 gives no document;
    a tree that breaks the structural rules (a separator without an element before it or without
    text of its own, implicit text of length 0, table rows outside sections, list items outside
    lists, an element ending before it starts) gives no collections. Each refusal logs its reason
    at warning level. The document owns its records and releases them together.
*/
class VKTDOMDocument
{
public:
    // The document of the "encodedElementRanges" value of the page data, or none.
    static std::unique_ptr<VKTDOMDocument>
    documentWithEncodedElementRanges(const QJsonValue &ranges);

    VKTDOMDocument(const VKTDOMDocument &) = delete;
    VKTDOMDocument &operator=(const VKTDOMDocument &) = delete;

    // The record with ID 0, made when absent.
    VKTDOMElementRef body();
    // The record with the ID, or none; ID 0 makes the body when absent.
    VKTDOMElementRef elementWithID(VKTElementID elementID);
    qsizetype elementCount() const { return m_elements.size(); }

    // The collections, built together on the first access of any of them; none (each of them)
    // when the tree breaks the structural rules.
    std::shared_ptr<VKTIntegerToCUIndexToHTMLLocationMappingMapTable>
    codeUnitIndexToHTMLLocationMappings();
    std::shared_ptr<VKTIntegerToHTMLElementToCUIndexMappingMapTable>
    HTMLElementToCodeUnitIndexMappings();
    std::shared_ptr<VKTIntegerToHTMLElementMapTable> HTMLElementsByID();
    std::shared_ptr<VKTIntegerPointerArray> HTMLElementIDs();
    // Builds the collections once; false when the tree breaks the structural rules.
    bool generateCollections();

private:
    VKTDOMDocument() = default;
    bool populateElementsFromEncodedElementRanges(const QJsonValue &ranges);
    VKTDOMElementRef makeElement();

    std::vector<std::unique_ptr<VKTDOMElement>> m_records;
    QHash<VKTElementID, VKTDOMElementRef> m_elements;
    bool m_generated = false;
    bool m_collectionsValid = false;
    std::shared_ptr<VKTIntegerToCUIndexToHTMLLocationMappingMapTable>
        m_codeUnitIndexToHTMLLocationMappings;
    std::shared_ptr<VKTIntegerToHTMLElementToCUIndexMappingMapTable>
        m_HTMLElementToCodeUnitIndexMappings;
    std::shared_ptr<VKTIntegerToHTMLElementMapTable> m_HTMLElementsByID;
    std::shared_ptr<VKTIntegerPointerArray> m_HTMLElementIDs;
};
