#pragma once

#include "Platform/Archiving/Coding.h"
#include "Platform/Foundation/Range.h"
#include "ProjectExchange/QDPX/VKTQDPXDefinition.h"

#include <QString>

#include <memory>

class VKTDocument;
class VKTHTMLLookupTable;
class VKTPagedTextNFCLookupTable;

namespace Platform {
class XMLDocument;
class XMLNode;
} // namespace Platform

/*!
    \brief Checks a code-unit range given against one plain text (a source's text in an
    exchange file) against the same range of a document's own text, and where the two texts
    differ there finds the passage by search.

    The document's own text is the string of its text lookup table (a text source) or the
    joined pages of its paged lookup table (a PDF source). correctedCodeUnitRange() answers the
    range unchanged when both texts read the same there; else the first occurrence of the
    passage in the document's text at the range, then of the passage without white space and
    line breaks at its ends; else the first occurrence of either in the whole document text;
    else the range unchanged. A difference of the same length is logged (Info) with the first
    code units that differ.

    A stand-alone utility: the export's writers count positions with VKTUTF16ToCodePointMap.

    A value; the tables are shared and never changed; any thread.
*/
class VKTQDPXSelectionLookup
{
public:
    // \a table is the document's text lookup table (VKTHTMLLookupTable) for a text source
    // (\a documentType VKTQDPXSourceTypeText) or its paged lookup table
    // (VKTPagedTextNFCLookupTable) for a PDF source (VKTQDPXSourceTypePDF); other types keep
    // no table and no document text.
    VKTQDPXSelectionLookup(std::shared_ptr<const Platform::XMLDocument> XMLDocument,
                           VKTDocument *document, const VKTQDPXDefinition *definition,
                           const QString &plainTextContent, const Platform::CodingPtr &table,
                           int documentType);

    // \a range, a range of the plain text, as a range of the document's own text.
    Platform::Range correctedCodeUnitRange(Platform::Range range, int documentType) const;
    // \a range unchanged.
    Platform::Range
    searchInComponentsWithCodeUnitRange(Platform::Range range,
                                        const Platform::XMLNode *representationSelection) const;

    const std::shared_ptr<const Platform::XMLDocument> &XMLDocument() const
    {
        return m_XMLDocument;
    }
    VKTDocument *document() const { return m_document; }
    const VKTQDPXDefinition *QDPXDefinition() const { return m_definition; }
    const QString &plainTextString() const { return m_plainTextString; }
    const QString &representationContent() const { return m_representationContent; }
    const std::shared_ptr<const VKTHTMLLookupTable> &representationLUT() const
    {
        return m_representationLUT;
    }
    const std::shared_ptr<const VKTPagedTextNFCLookupTable> &pagedLUT() const { return m_pagedLUT; }

private:
    std::shared_ptr<const Platform::XMLDocument> m_XMLDocument;
    VKTDocument *m_document = nullptr;
    const VKTQDPXDefinition *m_definition = nullptr;
    QString m_plainTextString;
    QString m_representationContent;
    std::shared_ptr<const VKTHTMLLookupTable> m_representationLUT;
    std::shared_ptr<const VKTPagedTextNFCLookupTable> m_pagedLUT;
};
