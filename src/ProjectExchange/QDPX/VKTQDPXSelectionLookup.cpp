#include "ProjectExchange/QDPX/VKTQDPXSelectionLookup.h"

#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"
#include "ProjectExchange/ProjectExchangeLogging.h"

#include "Platform/Foundation/Log.h"

using namespace Qt::StringLiterals;

namespace {

// \a text without white space and line breaks at either end.
QString selectionLookupTrimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).isSpace())
        ++start;
    while (end > start && text.at(end - 1).isSpace())
        --end;
    return text.mid(start, end - start);
}

QString selectionLookupSubstring(const QString &text, Platform::Range range)
{
    if (range.location < 0 || range.length < 0 || range.location > text.size())
        return {};
    return text.mid(range.location, range.length);
}

} // namespace

VKTQDPXSelectionLookup::VKTQDPXSelectionLookup(
    std::shared_ptr<const Platform::XMLDocument> XMLDocument, VKTDocument *document,
    const VKTQDPXDefinition *definition, const QString &plainTextContent,
    const Platform::CodingPtr &table, int documentType)
    : m_XMLDocument(std::move(XMLDocument))
    , m_document(document)
    , m_definition(definition)
    , m_plainTextString(plainTextContent)
{
    if (documentType == VKTQDPXSourceTypePDF) {
        m_pagedLUT = std::dynamic_pointer_cast<const VKTPagedTextNFCLookupTable>(table);
        if (m_pagedLUT)
            m_representationContent = m_pagedLUT->globalString();
    } else if (documentType == VKTQDPXSourceTypeText) {
        m_representationLUT = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(table);
        if (m_representationLUT)
            m_representationContent = m_representationLUT->string();
    }
}

Platform::Range VKTQDPXSelectionLookup::correctedCodeUnitRange(Platform::Range range,
                                                               int documentType) const
{
    const QString given = selectionLookupSubstring(m_plainTextString, range);
    QString own;
    if (documentType == VKTQDPXSourceTypePDF)
        own = selectionLookupSubstring(m_representationContent, range);
    else if (m_representationLUT)
        own = m_representationLUT->substringWithHTMLRange(
            m_representationLUT->HTMLRangeForCodeUnitRange(range));
    if (given == own)
        return range;
    if (given.size() == own.size()) {
        for (qsizetype i = 0; i < given.size(); ++i)
            if (given.at(i) != own.at(i)) {
                TAVREL_LOG(lcProjectExchange, Info).noquote()
                    << u"%1 != %2"_s.arg(own.at(i).unicode()).arg(given.at(i).unicode());
                break;
            }
    }
    if (const qsizetype at = own.indexOf(given); at >= 0)
        return Platform::Range(range.location + at, given.size());
    const QString trimmed = selectionLookupTrimmed(given);
    if (const qsizetype at = own.indexOf(trimmed); at >= 0)
        return Platform::Range(range.location + at, trimmed.size());
    if (const qsizetype at = m_representationContent.indexOf(given); at >= 0)
        return Platform::Range(at, given.size());
    if (const qsizetype at = m_representationContent.indexOf(trimmed); at >= 0)
        return Platform::Range(at, trimmed.size());
    return range;
}

Platform::Range
VKTQDPXSelectionLookup::searchInComponentsWithCodeUnitRange(Platform::Range range,
                                                            const Platform::XMLNode *) const
{
    return range;
}
