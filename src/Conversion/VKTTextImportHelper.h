#pragma once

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
    on the caller's thread) and its HTML lookup table is computed from that tree. With the
    composed-form flag the text is brought into NFC first and the tree's serialisation handed
    back; a text whose serialisation equals it is handed back as it came. The tables and trees
    of several texts are kept under keys (transactions): load a text, commit it under its key,
    load the next, and make a key current again before working on that text.

    Only HTML lookup tables are made here; a request for another kind is refused (logged).

    \note Thread: any, one thread at a time.
*/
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
    // The same for UTF-8 data (malformed sequences read as U+FFFD), \a convertedData as UTF-8.
    bool createTextLookupTableForContentData(const QByteArray &data, VKTTextLookupTableType type,
                                             bool convertToNFC, QByteArray *convertedData);
    bool createTextLookupTableForContentData(const QByteArray &data, bool convertToNFC,
                                             QByteArray *convertedData);
    bool createTextLookupTableForContentData(const QByteArray &data);

    // Files the current table and tree under \a key and clears them (each only when there is
    // one).
    void commitCurrentTransactionForKey(const QString &key);
    // Makes the table and tree filed under \a key current when both are there; otherwise false
    // and the current ones stay.
    bool makeTransactionCurrentForKey(const QString &key);

    const std::shared_ptr<VKTTextLookupTable> &currentTextLookupTable() const
    {
        return m_currentTable;
    }
    const std::shared_ptr<Platform::DOM::Document> &currentDOMDocument() const
    {
        return m_currentDocument;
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
    std::shared_ptr<VKTTextLookupTable> m_currentTable;
    std::shared_ptr<Platform::DOM::Document> m_currentDocument;
    QHash<QString, std::shared_ptr<VKTTextLookupTable>> m_tables;
    QHash<QString, std::shared_ptr<Platform::DOM::Document>> m_documents;
};
