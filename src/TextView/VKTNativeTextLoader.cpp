/*
 * Turns HTML, or an already parsed document, into a prepared master copy and a lookup table built
 * from its page data. Both load functions share one path, which repairs the document before the
 * page data is taken, so that table and document agree. The table type chosen beforehand decides
 * both the repairs and the kind of table.
 */
#include "TextView/VKTNativeTextLoader.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Positions/VKTEDRLookupTable.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "TextView/TextViewLogging.h"
#include "TextView/VKTNativeDocument.h"

using namespace Qt::StringLiterals;

VKTNativeTextLoader::VKTNativeTextLoader() = default;
// Defined here, where VKTNativeDocument is a complete type, as the unique_ptr member needs to
// delete it.
VKTNativeTextLoader::~VKTNativeTextLoader() = default;

void VKTNativeTextLoader::setLookupTableTypeForNextLoad(VKTTextLookupTableType type)
{
    TAVREL_ASSERT(type != VKTTextLookupTableTypeNone,
                  u"lookupTableTypeForNextLoad must not be VKTTextLookupTableTypeNone"_s);
    m_type = type;
}

void VKTNativeTextLoader::prepareDocument(VKTNativeDocument &document, VKTTextLookupTableType type)
{
    if (type == VKTTextLookupTableTypeEDR) {
        if (!document.addUTF8CharacterSetIfNeeded())
            TAVREL_LOG(lcTextView, Warning) << "Document is not in UTF-8 encoding!";
        // The order matters: non-numeric ids go first, so that their elements can be given new
        // ones, and the next free id returned by that step feeds the renumbering of duplicates.
        document.removeNonNumericElementIDs();
        document.makeDuplicateElementIDsUniqueWithNextAvailableElementID(
            document.addMissingElementIDs());
    }
    document.makeEmptyDocumentWellFormedIfNeeded();
    if (type == VKTTextLookupTableTypeHTML)
        document.normalizeBody();
}

bool VKTNativeTextLoader::loadHTMLString(const QString &html)
{
    return loadParsedDocument(Platform::DOM::HTMLParser::parseDocument(html));
}

// Takes ownership of the document and replaces the previous one. A failed load also replaces the
// old table with null.
bool VKTNativeTextLoader::loadParsedDocument(std::unique_ptr<Platform::DOM::Document> parsed)
{
    m_document = std::make_unique<VKTNativeDocument>(std::move(parsed));
    prepareDocument(*m_document, m_type);
    const QJsonObject data = m_document->pageData();
    if (m_type == VKTTextLookupTableTypeEDR)
        m_table = VKTEDRLookupTable::tableWithLUTData(data);
    else
        m_table = VKTHTMLLookupTable::tableWithLUTData(data);
    return m_table != nullptr;
}

QString VKTNativeTextLoader::plainText() const
{
    // Without a table, the text comes from page data computed anew on each call; before the first
    // load it is empty.
    if (m_table)
        return m_table->string();
    return m_document ? m_document->pageData().value(u"canonicalString"_s).toString() : QString();
}
