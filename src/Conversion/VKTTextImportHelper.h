#pragma once

#include "Conversion/VKTHPRXAttributesToRangeConverter.h"
#include "Positions/VKTTextLookupTable.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>

namespace Platform::DOM {
class Document;
}

/*!
    \brief Prepares the lookup tables of text being imported, created or converted.

    A text is parsed into a DOM tree of the helper's own (no view is involved, so the helper runs
    on the caller's thread) and its lookup table is computed from that tree: an HTML table
    (type 2), or an encoded-range table (type 1) of the tree VKTNativeTextLoader prepares as a
    text view does. With the
    composed-form flag the text is brought into NFC first and the tree's serialisation handed
    back; a text whose serialisation equals it is handed back as it came. The tables and trees
    of several texts are kept under keys (transactions): load a text, commit it under its key,
    load the next, and make a key current again before working on that text.

    A request for a table of no kind is refused (logged).

    The position attributes of an exchange file become ranges of the current text through the
    converter VKTHPRXAttributesToRangeConverter makes for them; with none (no factory installed,
    no text loaded) both conversions fail with "Unable to create HTML range converter for
    creatorInfo configuration: %@" or its natural-range twin.

    \note Thread: any, one thread at a time.
*/
class VKTNativeTextLoader;

class VKTTextImportHelper
{
public:
    VKTTextImportHelper();
    ~VKTTextImportHelper();
    VKTTextImportHelper(const VKTTextImportHelper &) = delete;
    VKTTextImportHelper &operator=(const VKTTextImportHelper &) = delete;

    // Loads \a html and makes the table of \a type for it. False (logged) when the text gives
    // no table; the current table and tree and \a convertedHTML are then left as they are. With
    // \a convertToNFC, \a convertedHTML (when given) receives the serialisation of the loaded
    // tree, or \a html itself when the two are equal; without, it is not touched.
    bool createTextLookupTableForContentHTML(const QString &html, VKTTextLookupTableType type,
                                             bool convertToNFC, QString *convertedHTML);
    // The same, \a parsed the tree the caller has read \a html into already (as
    // HTMLParser::parseDocument reads it, unchanged since): loaded instead of parsing the text
    // again when the text to load is \a html itself (already composed, or not to be).
    bool createTextLookupTableForContentHTML(const QString &html, VKTTextLookupTableType type,
                                             bool convertToNFC, QString *convertedHTML,
                                             std::unique_ptr<Platform::DOM::Document> parsed);
    // The same for UTF-8 data (malformed sequences read as U+FFFD), \a convertedData as UTF-8.
    bool createTextLookupTableForContentData(const QByteArray &data, VKTTextLookupTableType type,
                                             bool convertToNFC, QByteArray *convertedData);
    bool createTextLookupTableForContentData(const QByteArray &data, bool convertToNFC,
                                             QByteArray *convertedData);
    bool createTextLookupTableForContentData(const QByteArray &data);
    // An encoded-range table (type 1), without the composed form.
    bool createEDRLookupTableForContentData(const QByteArray &data);

    // Lets go of the current table and tree (and their load), so that a helper working through
    // many texts holds one text's tree at a time.
    void clearCurrentTable();
    // Files the current table and tree under \a key and clears them (each only when there is
    // one).
    void commitCurrentTransactionForKey(const QString &key);
    // Makes the table and tree filed under \a key current when both are there; otherwise false
    // and the current ones stay.
    bool makeTransactionCurrentForKey(const QString &key);

    // The range of the current text that \a attributes name, in \a range (required; the none
    // range on failure). False, with the reason logged and in \a failureDescription (when
    // given), when there is no HTML-range converter or it makes no range.
    bool makeHTMLRange(VKTHTMLRange *range,
                       const VKTHPRXAttributesToRangeConverter::Attributes &attributes,
                       const VKTHPRXConverterDefinition &definition, QString *failureDescription);
    // The same for a natural range, which must also lie within the current text: its start at
    // most the natural length, and unless \a mayExceedDocLength its end too.
    bool makeNaturalRange(VKTNaturalRange *range,
                          const VKTHPRXAttributesToRangeConverter::Attributes &attributes,
                          const VKTHPRXConverterDefinition &definition, bool mayExceedDocLength,
                          QString *failureDescription);

    const std::shared_ptr<VKTTextLookupTable> &currentTextLookupTable() const
    {
        return m_currentTable;
    }
    const std::shared_ptr<Platform::DOM::Document> &currentDOMDocument() const
    {
        return m_currentDocument;
    }
    // The load that made the current table when it is an encoded-range table of the last
    // createTextLookupTableForContentHTML() (its tree the current document): none otherwise.
    const std::shared_ptr<const VKTNativeTextLoader> &currentEDRLoad() const
    {
        return m_currentEDRLoad;
    }
    const QHash<QString, std::shared_ptr<VKTTextLookupTable>> &textLookupTables() const
    {
        return m_tables;
    }
    const QHash<QString, std::shared_ptr<Platform::DOM::Document>> &domDocuments() const
    {
        return m_documents;
    }

private:
    static bool failWithDescription(const QString &description, VKTHTMLRange *range,
                                    QString *descriptionPointer);
    static bool failWithDescription(const QString &description, VKTNaturalRange *range,
                                    QString *descriptionPointer);
    bool loadEDRTable(const QString &text, std::unique_ptr<Platform::DOM::Document> parsed);

    std::shared_ptr<VKTTextLookupTable> m_currentTable;
    std::shared_ptr<Platform::DOM::Document> m_currentDocument;
    std::shared_ptr<const VKTNativeTextLoader> m_currentEDRLoad;
    QHash<QString, std::shared_ptr<VKTTextLookupTable>> m_tables;
    QHash<QString, std::shared_ptr<Platform::DOM::Document>> m_documents;
};
