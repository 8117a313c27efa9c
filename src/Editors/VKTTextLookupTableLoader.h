#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class VKTDocument;
class VKTHTMLLookupTable;
class VKTMedium;
class VKTProject;

namespace Platform {
class ManagedObjectContext;
}

inline const QString VKTUTTypeQHTML2 = QStringLiteral("com.tavrel.qhtml2");

/*!
    \brief Finds the HTML lookup table a text document editor loads its text with.

    The table is read from the medium's "TextLookupTable" data through the table classes'
    allow-list only. A stored table is used only while its canonical text is the text of the
    content file as it is now (length and digest, compared through the table built from the
    file's DOM): a table of another text would put quotations on the wrong passages. A missing or
    unfitting table is rebuilt from the content file when the rebuild default is on (the content
    must be UTF-8, strictly), stored with the medium outside the undo stack and saved at once.
    A table found to fit is kept (the last three, by the digests of the archive and of the
    content): the same archive and content again give the same table without reading them
    again.
    Errors are VKTErrorDomain 141 (136 when the content gives no table), their texts naming the
    document.

    \note Main thread: the contexts are the project's and library's main contexts.
*/
class VKTTextLookupTableLoader
{
public:
    struct Stores
    {
        VKTProject *project = nullptr;
        std::shared_ptr<Platform::ManagedObjectContext> projectContext;
        std::shared_ptr<Platform::ManagedObjectContext> libraryContext;
        // Saves the stored table; when not set, both contexts are saved (library first).
        std::function<bool(Platform::Error *)> save;
    };

    explicit VKTTextLookupTableLoader(Stores stores);

    // Whether the main content of \a document's medium is QHTML2.
    static bool isQHTML2Document(VKTDocument *document);
    // 141 "Unable to open document." with the migration recovery suggestion.
    static Platform::Error unableToOpenDocumentError();

    std::shared_ptr<VKTHTMLLookupTable>
    loadTextLookupTable(VKTDocument *document, bool recreateAllowed, Platform::Error *error) const;
    // Builds the table from the content file and stores it.
    std::shared_ptr<VKTHTMLLookupTable>
    recreateAndUpdateTextLookupTable(VKTDocument *document, Platform::Error *error) const;
    // Builds the table from the content file; the warning is logged on failure.
    static std::shared_ptr<VKTHTMLLookupTable> recreateTextLookupTable(VKTDocument *document,
                                                                       Platform::Error *error);
    // The table of QHTML2 \a data; null for data that is not UTF-8 or gives no table.
    static std::shared_ptr<VKTHTMLLookupTable> tableForContentData(const QByteArray &data);

    // Stores \a table as \a medium's "TextLookupTable" (no undo step) and saves.
    bool updateLookupTable(const std::shared_ptr<VKTHTMLLookupTable> &table, VKTMedium *medium,
                           Platform::Error *error) const;

private:
    Stores m_stores;
};
