#pragma once

#include "Positions/VKTTextLookupTable.h"

#include <QString>

#include <memory>

class VKTNativeDocument;
namespace Platform::DOM {
class Document;
}

/*!
    \brief Loads a text without a web view, on the calling thread: the document's master copy
    prepared as a text web view prepares it, its lookup table of the chosen kind and its plain
    text. For conversion, imports and other work that needs the table but no page.

    A load answers false when the table cannot be built (the page data refuses the document);
    the document stays readable then.

    \note One thread: the one that made it (DOM objects belong to their creating thread).
*/
class VKTNativeTextLoader
{
public:
    VKTNativeTextLoader();
    ~VKTNativeTextLoader();

    VKTTextLookupTableType lookupTableTypeForNextLoad() const { return m_type; }
    // HTML (the default) or EDR; None is refused (hard assertion).
    void setLookupTableTypeForNextLoad(VKTTextLookupTableType type);

    bool loadHTMLString(const QString &html);
    // The load of the text \a parsed was parsed from (HTMLParser::parseDocument of it, not
    // changed since): what loadHTMLString() of that text does, without parsing it again.
    bool loadParsedDocument(std::unique_ptr<Platform::DOM::Document> parsed);

    VKTNativeDocument *document() const { return m_document.get(); }
    std::shared_ptr<VKTTextLookupTable> lookupTable() const { return m_table; }
    QString plainText() const;

    // The repairs a text load makes to its master copy before it is shown or measured.
    static void prepareDocument(VKTNativeDocument &document, VKTTextLookupTableType type);

private:
    std::unique_ptr<VKTNativeDocument> m_document;
    std::shared_ptr<VKTTextLookupTable> m_table;
    VKTTextLookupTableType m_type = VKTTextLookupTableTypeHTML;
};
