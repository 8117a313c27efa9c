/*
 * Supplies the lookup table that belongs to a document's HTML text and repairs the stored copy
 * when allowed. Loading reads the archived table from the medium, builds a second one from the
 * content file and accepts the archive only if both hold the same string; a missing or unfitting
 * table can be replaced by a fresh one, written back through an action and saved. Tables that
 * passed the check are remembered by digest in a short list shared by all loaders. That list has
 * no lock, so loads must not run on several threads at once.
 */
#include "Editors/VKTTextLookupTableLoader.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTTextImportHelper.h"
#include "Editors/EditorsLogging.h"
#include "Library/VKTUpdateMediumMetadatumAction.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTHTMLLookupTable.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QStringDecoder>

#include <optional>

using namespace Qt::StringLiterals;
using VKTLocalization::VKTLocalizedString;

namespace {

Platform::Error editorError(qint64 code, const QString &description)
{
    return Platform::Error::make(VKTErrorDomain, code, description);
}

// Overwrites an error set earlier, so the outermost caller's message is the one that reaches the
// user interface; a null error pointer is allowed.
void fail(Platform::Error *error, qint64 code, const QString &description)
{
    if (error)
        *error = editorError(code, description);
}

VKTContent *mainContent(VKTDocument *document)
{
    VKTMedium *medium = document ? document->medium() : nullptr;
    VKTContentHandle *handle = medium ? medium->contentHandle() : nullptr;
    return handle ? handle->mainContent() : nullptr;
}

// The stored table, read through the allow-list; null (logged) when the archive is damaged or
// holds no HTML table.
std::shared_ptr<VKTHTMLLookupTable> unarchivedTable(const QByteArray &data)
{
    VKTHTMLLookupTable::registerClassForKeyedUnarchiver();
    Platform::Error error;
    const QVariant root = Platform::KeyedUnarchiver::unarchivedObject(
        data, true, VKTHTMLLookupTable::classNamesForSecureDecoding(), &error);
    if (!error.isNull()) {
        TAVREL_LOG(lcEditors, Warning).noquote()
            << u"Exception occurred during deserialization: %1"_s.arg(error.debugDescription());
        return nullptr;
    }
    // A root of another type gives a null pointer here, and casting null gives null again, so the
    // single test below covers a wrong root as well as a wrong class.
    auto table = std::dynamic_pointer_cast<VKTHTMLLookupTable>(root.value<Platform::CodingPtr>());
    if (!table || table->type() != VKTTextLookupTableTypeHTML) {
        TAVREL_LOG(lcEditors, Warning) << "The stored text lookup table is not an HTML table";
        return nullptr;
    }
    return table;
}

// A stored table found to fit its text, kept with the digests of the archive and of the content
// it was checked against: the same two again give the same table without reading the archive
// and building the content's table a second time (a quarter of a second at 5,000,000
// characters). Tables never change once made, so the kept one is handed out as it is.
struct CheckedTable
{
    QByteArray archiveDigest;
    QByteArray contentDigest;
    std::shared_ptr<VKTHTMLLookupTable> table;
};

// Bounds the memory held, since each kept entry keeps a whole table alive for as long as it stays
// in the list.
constexpr qsizetype keptTables = 3;

// The latest first.
QList<CheckedTable> &checkedTables()
{
    static QList<CheckedTable> tables;
    return tables;
}

// Stands in for the full bytes, so that a kept entry needs 32 bytes each for archive and text
// instead of copies of both.
QByteArray digest(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

} // namespace

VKTTextLookupTableLoader::VKTTextLookupTableLoader(Stores stores)
    : m_stores(std::move(stores))
{ }

bool VKTTextLookupTableLoader::isQHTML2Document(VKTDocument *document)
{
    const VKTContent *content = mainContent(document);
    // A document without medium, handle or main content is answered with false, as is a null
    // document.
    return content && content->type() == VKTUTTypeQHTML2;
}

Platform::Error VKTTextLookupTableLoader::unableToOpenDocumentError()
{
    Platform::Error error = editorError(
        141, VKTLocalizedString("Unable to open document.", u"Unable to open document."_s));
    // The suggestion goes into a copy of the info, so a new error with the same domain and code
    // has to be made from it.
    QVariantMap info = error.userInfo();
    info.insert(Platform::LocalizedRecoverySuggestionErrorKey,
                VKTLocalizedString(
                    "VKTTextDocumentEditorArea.init.failedToOpenDocument.recoverySuggestion",
                    u"This document needs to be migrated to work with this version of Tavrel, "
                    u"but the migration failed.\nThis issue will be fixed in a future update."_s));
    return Platform::Error(error.domain(), error.code(), info);
}

std::shared_ptr<VKTHTMLLookupTable>
VKTTextLookupTableLoader::tableForContentData(const QByteArray &data)
{
    // Stateless makes a multi-byte sequence cut off at the end of the data an error; otherwise the
    // decoder would keep it and wait for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder's result is lazy, and the conversion to QString is what runs it. With auto,
    // hasError() would be asked before anything had been decoded.
    const QString html = decoder(data);
    if (decoder.hasError())
        return nullptr;
    VKTTextImportHelper helper;
    if (!helper.createTextLookupTableForContentHTML(html, VKTTextLookupTableTypeHTML, false,
                                                    nullptr))
        return nullptr;
    return std::dynamic_pointer_cast<VKTHTMLLookupTable>(helper.currentTextLookupTable());
}

// The document must not be null. Without a stored table, one is built and stored if
// recreateAllowed is set, else the load fails. A stored table that fits is returned; one that does
// not is replaced only with recreateAllowed. An archive that cannot be decoded fails in either
// case.
std::shared_ptr<VKTHTMLLookupTable>
VKTTextLookupTableLoader::loadTextLookupTable(VKTDocument *document, bool recreateAllowed,
                                              Platform::Error *error) const
{
    const QString name = document->name();
    VKTMedium *medium = document->medium();
    const std::optional<QByteArray> data = medium
        ? medium->dataOfMetadatumWithName(VKTMediumMetadatumNameTextLookupTable)
        : std::nullopt;
    const QString unableToLoad
        = VKTLocalizedString("Unable to load text lookup table for document \"%@\"",
                             u"Unable to load text lookup table for document \"%1\""_s)
              .arg(name);
    if (!data) {
        if (!recreateAllowed) {
            fail(error, 141,
                 VKTLocalizedString("No text lookup table exists for document \"%@\"",
                                    u"No text lookup table exists for document \"%1\""_s)
                     .arg(name));
            return nullptr;
        }
        if (auto table = recreateAndUpdateTextLookupTable(document, error))
            return table;
        fail(error, 141, unableToLoad);
        return nullptr;
    }
    // The stored table must be the table of the text as it is now.
    const VKTContent *content = mainContent(document);
    // A missing content or a URL that is not a local file leaves the name empty, and the file is
    // then not opened. An empty file that opens still counts as content, unlike one that cannot be
    // read.
    QFile file(content ? content->currentURL().toLocalFile() : QString());
    const std::optional<QByteArray> contentData
        = !file.fileName().isEmpty() && file.open(QIODevice::ReadOnly)
        ? std::optional<QByteArray>(file.readAll())
        : std::nullopt;
    QByteArray archiveDigest;
    QByteArray contentDigest;
    if (contentData) {
        archiveDigest = digest(*data);
        contentDigest = digest(*contentData);
        QList<CheckedTable> &kept = checkedTables();
        for (qsizetype i = 0; i < kept.size(); ++i) {
            // Both digests have to match: a rewritten archive or an edited text each miss and lead
            // to the full check.
            if (kept.at(i).archiveDigest == archiveDigest
                && kept.at(i).contentDigest == contentDigest) {
                // Moving the hit to the front makes the last entry the one unused for longest,
                // which is the one dropped later. The loop may change the list because it returns
                // at once.
                kept.move(i, 0);
                return kept.first().table;
            }
        }
    }
    auto stored = unarchivedTable(*data);
    if (!stored) {
        fail(error, 141, unableToLoad);
        return nullptr;
    }
    // Unreadable content leaves current null, so a stored table that cannot be compared is not
    // accepted.
    const auto current = contentData ? tableForContentData(*contentData) : nullptr;
    // Only the strings are compared; a table whose string matches is taken as fitting.
    if (current && current->string() == stored->string()) {
        QList<CheckedTable> &kept = checkedTables();
        // Reached only when no kept entry matched, so no duplicate arises, and only with content
        // read, so both digests are filled. A table dropped by the resize lives on while a caller
        // still holds it.
        kept.prepend({ archiveDigest, contentDigest, stored });
        if (kept.size() > keptTables)
            kept.resize(keptTables);
        return stored;
    }
    TAVREL_LOG(lcEditors, Warning).noquote()
        << u"The stored text lookup table does not fit the text of document \"%1\""_s.arg(name);
    // The order matters: without permission nothing is written to the medium. The table is
    // returned only once it has been stored, and it enters the kept list at a later load that
    // checks it.
    if (current && recreateAllowed && updateLookupTable(current, medium, error))
        return current;
    fail(error, 141, unableToLoad);
    return nullptr;
}

// Builds first and stores second, and gives the table out only when both succeed. The messages set
// here replace those of the two steps, so a code of 136 from the building step becomes 141 for the
// caller.
std::shared_ptr<VKTHTMLLookupTable>
VKTTextLookupTableLoader::recreateAndUpdateTextLookupTable(VKTDocument *document,
                                                           Platform::Error *error) const
{
    auto table = recreateTextLookupTable(document, error);
    if (!table) {
        fail(error, 141,
             u"Failed to recreate text lookup table for document \"%1\""_s.arg(document->name()));
        return nullptr;
    }
    if (!updateLookupTable(table, document->medium(), error)) {
        fail(error, 141,
             u"Failed to update medium with recreated text lookup table for document \"%1\""_s.arg(
                 document->name()));
        return nullptr;
    }
    return table;
}

std::shared_ptr<VKTHTMLLookupTable>
VKTTextLookupTableLoader::recreateTextLookupTable(VKTDocument *document, Platform::Error *error)
{
    const QString name = document->name();
    // Logs even when the caller passed no error pointer, and returns nullptr so that each failing
    // step is a single return statement.
    auto failWith = [&](qint64 code, const QString &message) {
        TAVREL_LOG(lcEditors, Warning).noquote() << message;
        fail(error, code, message);
        return nullptr;
    };
    const VKTContent *content = mainContent(document);
    const QUrl url = content ? content->currentURL() : QUrl();
    if (url.isEmpty()) {
        return failWith(
            141,
            VKTLocalizedString("Tried recreating text lookup table but could not get main "
                               "content URL for document \"%@\".",
                               u"Tried recreating text lookup table but could not get main "
                               u"content URL for document \"%1\"."_s)
                .arg(name));
    }
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        return failWith(
            141,
            VKTLocalizedString("Tried recreating text lookup table but could not read content "
                               "data for document \"%@\".",
                               u"Tried recreating text lookup table but could not read content "
                               u"data for document \"%1\"."_s)
                .arg(name));
    }
    // From here on the data has been read, so a failure means the text is not valid UTF-8 or gave
    // no HTML table, and it gets a code of its own.
    auto table = tableForContentData(file.readAll());
    if (!table) {
        return failWith(
            136,
            VKTLocalizedString("Could not initialize lookup table for document \"%@\".",
                               u"Could not initialize lookup table for document \"%1\"."_s)
                .arg(name));
    }
    return table;
}

bool VKTTextLookupTableLoader::updateLookupTable(const std::shared_ptr<VKTHTMLLookupTable> &table,
                                                 VKTMedium *medium, Platform::Error *error) const
{
    // Returns without setting an error; the callers in this class put in their own message. A
    // loader without a project or without either context can therefore still read tables but not
    // store them.
    if (!table || !medium || !m_stores.project || !m_stores.projectContext
        || !m_stores.libraryContext)
        return false;
    TAVREL_LOG(lcEditors, Info).noquote()
        << u"Update text lookup table of medium %1"_s.arg(medium->name());
    // Archived as Platform::CodingPtr, the type unarchivedTable() asks for when it reads the data
    // back.
    const QByteArray data = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(table)), false);
    const auto action = std::make_shared<VKTUpdateMediumMetadatumAction>(
        data, medium, VKTMediumMetadatumNameTextLookupTable, m_stores.project);

    VKTActionContext context;
    context.setProjectContext(m_stores.projectContext);
    context.setLibraryContext(m_stores.libraryContext);
    // A repair of stored data, not an edit of the user's: it takes no undo step.
    Platform::UndoManager *undo = m_stores.projectContext->undoManager();
    // Remembers whether registration was on, so that a caller who had already turned it off does
    // not find it turned on afterwards.
    const bool registering = undo && undo->isUndoRegistrationEnabled();
    if (registering) {
        // Changes still pending are the user's edits: they are processed while registration is on,
        // so they keep their undo steps.
        m_stores.projectContext->processPendingChanges();
        undo->disableUndoRegistration();
    }
    VKTActionResultPtr result;
    VKTProgressMonitor monitor;
    // The result is captured by reference and read right after the call, so the block has to be
    // finished when performBlock() returns.
    monitor.performBlock([&] { result = context.performAction(action); });
    // Has to come before registration is turned on again, or the action's own changes would be
    // processed late and be registered for undo.
    m_stores.projectContext->processPendingChanges();
    if (registering)
        undo->enableUndoRegistration();
    // No result at all counts as a failure too, but then there is no error to hand on.
    if (!result || !result->isSuccess()) {
        if (error && result)
            *error = result->error();
        return false;
    }
    // A save function given with the stores takes the place of both saves below.
    if (m_stores.save)
        return m_stores.save(error);
    // The project is saved only if saving the library succeeded, and the error comes from
    // whichever of the two failed.
    return m_stores.libraryContext->save(error) && m_stores.projectContext->save(error);
}
