#include "Presentation/VKTDocument+VKTLookupTables.h"

#include "ModelKit/Model/Categories/VKTContentHandleLookup.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTSharedContextCache.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Positions/VKTEDRLookupTable.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"
#include "Positions/VKTPagedTextNFDLookupTable.h"
#include "Presentation/PresentationLogging.h"

#include <QFile>
#include <QSet>
#include <QUuid>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

using namespace Qt::StringLiterals;

namespace VKTDocumentView {

namespace {

using LookupTableDecoder
    = std::function<Platform::CodingPtr(const QByteArray &data, const QString &metadatum)>;

QString lookupTableMetadatumDescription(const VKTMediumMetadatum *metadatum)
{
    return metadatum ? metadatum->objectID().debugDescription() : QStringLiteral("(null)");
}

// Where a document's table is found: its cache key, and when the cache does not answer it,
// the file to read it from.
struct LookupTableLocation
{
    enum class State { Cached, Missing, Failed, Read };
    State state = State::Missing;
    QString key;
    Platform::CodingPtr cached;
    QUrl url;
    QString metadatum;
};

// An object's part of a cache key: its store, entity and key, which its URI holds too, without
// building the URI (a key is made each time a table is asked for).
QString lookupTableKeyPart(const Platform::ObjectID &id)
{
    return id.storeUUID().toString(QUuid::WithoutBraces) + u'/' + id.entityName() + u'/'
        + QString::number(id.key());
}

// A shared cache goes with any change of the context it was made for, and the contexts reading
// through it change no text. There a table is kept under its document and name alone, so that
// reads run after run (a search, then Code All over its results) find it without faulting the
// medium, its metadata and content handle in again. Empty where the context has no shared cache.
QString sharedLookupTableKey(VKTDocument *document, const QString &name)
{
    Platform::ManagedObjectContext *context = document ? document->managedObjectContext() : nullptr;
    if (!context || !VKTModel::hasSharedCache(context))
        return QString();
    const Platform::ObjectID id = document->objectID();
    return u"VKTDocumentLookupTable\n"_s + id.storeUUID().toString(QUuid::WithoutBraces) + u'/'
        + id.rootEntityName() + u'/' + QString::number(id.key()) + u'\n' + name;
}

/*
    The first steps shared by the three tables, on the context's queue: cache, metadatum, content
    handle, file. With \a uncached, the context's cache is not asked. Failed: a Warning was
    logged and the cache is to remember the failure.
*/
LookupTableLocation locateLookupTable(VKTDocument *document, const QString &name, bool uncached)
{
    LookupTableLocation location;
    Platform::ManagedObjectContext *context = document ? document->managedObjectContext() : nullptr;
    const bool shared = !uncached && context && VKTModel::hasSharedCache(context);
    if (shared) {
        location.key = sharedLookupTableKey(document, name);
        if (const std::optional<QVariant> cached = VKTModel::cache(context).object(location.key)) {
            location.state = LookupTableLocation::State::Cached;
            location.cached = cached->value<Platform::CodingPtr>();
            return location;
        }
    }
    VKTMedium *medium = document ? document->medium() : nullptr;
    if (!medium)
        return location;
    if (!context || !VKTModel::libraryManagedObjectContext(context)) {
        TAVREL_LOG(lcPresentation, Warning) << "Need Library Context";
        return location;
    }
    // A table's data is never rewritten in place: replacing it gives the metadatum a new content
    // handle. Keying by the handle too lets a replaced table go without anyone dropping the
    // cache, in every context that reads it (the main context's cache lives as long as the
    // project is open).
    VKTMediumMetadatum *metadatum = medium->metadatumWithName(name);
    VKTContentHandle *handle = metadatum ? metadatum->contentHandle() : nullptr;
    if (!shared) {
        location.key = lookupTableKeyPart(medium->objectID()) + u'\n' + name + u'\n'
            + (handle ? lookupTableKeyPart(handle->objectID()) : QString());
    }
    if (!uncached && !shared) {
        if (const std::optional<QVariant> cached = VKTModel::cache(context).object(location.key)) {
            location.state = LookupTableLocation::State::Cached;
            location.cached = cached->value<Platform::CodingPtr>();
            return location;
        }
    }
    location.metadatum = lookupTableMetadatumDescription(metadatum);
    if (!handle) {
        TAVREL_LOG(lcPresentation, Warning).noquote()
            << "Cannot find content handle data for metadatum" << location.metadatum;
        location.state = LookupTableLocation::State::Failed;
        return location;
    }
    const VKTContent *content = handle->mainContent();
    location.url = content ? content->currentURL() : QUrl();
    location.state = LookupTableLocation::State::Read;
    return location;
}

// The last steps: the file read and decoded, on any thread. Null after a Warning on failure.
Platform::CodingPtr readLookupTableAt(const LookupTableLocation &location,
                                      const LookupTableDecoder &decode, qint64 *archiveSize)
{
    QByteArray data;
    QString readError;
    bool read = false;
    if (location.url.isLocalFile()) {
        QFile file(location.url.toLocalFile());
        if (file.open(QIODevice::ReadOnly)) {
            data = file.readAll();
            read = file.error() == QFileDevice::NoError;
        }
        if (!read)
            readError
                = file.errorString() + QStringLiteral(" (") + location.url.toLocalFile() + u')';
    }
    if (!read) {
        TAVREL_LOG(lcPresentation, Warning).noquote()
            << "Cannot read data for metadatum" << location.metadatum << ':' << readError;
        return nullptr;
    }
    *archiveSize = data.size();
    return decode(data, location.metadatum);
}

// Enters what was read at \a location into the context's cache: the table with the size of its
// archive as cost, or the failure.
void rememberLookupTable(Platform::ManagedObjectContext *context,
                         const LookupTableLocation &location, const Platform::CodingPtr &table,
                         qint64 archiveSize)
{
    VKTModel::ContextCache &cache = VKTModel::cache(context);
    if (table)
        cache.insert(location.key, QVariant::fromValue(table), archiveSize);
    else
        cache.insert(location.key, QVariant::fromValue(Platform::CodingPtr()));
}

// Every step for one table. With \a uncached, the context's cache is neither asked nor given
// the table, and \a uncached is given it with the size of its archive.
Platform::CodingPtr lookupTableOfMetadatum(VKTDocument *document, const QString &name,
                                           const LookupTableDecoder &decode,
                                           VKTLookupTableRead *uncached = nullptr)
{
    const LookupTableLocation location = locateLookupTable(document, name, uncached != nullptr);
    Platform::CodingPtr table;
    qint64 archiveSize = 0;
    switch (location.state) {
    case LookupTableLocation::State::Cached:
        return location.cached;
    case LookupTableLocation::State::Missing:
        return nullptr;
    case LookupTableLocation::State::Failed:
        break;
    case LookupTableLocation::State::Read:
        table = readLookupTableAt(location, decode, &archiveSize);
        break;
    }
    if (uncached) {
        if (table) {
            uncached->table = table;
            uncached->archiveSize = archiveSize;
        }
    } else {
        rememberLookupTable(document->managedObjectContext(), location, table, archiveSize);
    }
    return table;
}

// A keyed archive decoded with only \a allowed classes (and the platform's value classes).
Platform::CodingPtr lookupTableUnarchived(const QByteArray &data, const QStringList &allowed,
                                          const QString &metadatum)
{
    Platform::Error error;
    const QVariant root = Platform::KeyedUnarchiver::unarchivedObject(data, true, allowed, &error);
    const Platform::CodingPtr table = root.value<Platform::CodingPtr>();
    if (!table) {
        TAVREL_LOG(lcPresentation, Warning).noquote()
            << "Cannot read lookup table for metadatum" << metadatum << ':'
            << (error.isNull() ? QStringLiteral("no table in the archive")
                               : error.debugDescription());
    }
    return table;
}

void registerLookupTableClasses()
{
    VKTHTMLLookupTable::registerClassForKeyedUnarchiver();
    VKTEDRLookupTable::registerClassForKeyedUnarchiver();
    VKTPagedTextNFCLookupTable::registerClassForKeyedUnarchiver();
    VKTPagedTextNFDLookupTable::registerClassForKeyedUnarchiver();
}

// A text lookup table: of type VKTTextLookupTableTypeHTML, else none.
Platform::CodingPtr decodedTextLookupTable(const QByteArray &data, const QString &metadatum)
{
    registerLookupTableClasses();
    QStringList allowed = VKTHTMLLookupTable::classNamesForSecureDecoding();
    allowed += VKTEDRLookupTable::classNamesForSecureDecoding();
    const Platform::CodingPtr decoded = lookupTableUnarchived(data, allowed, metadatum);
    if (!decoded)
        return nullptr;
    const auto text = std::dynamic_pointer_cast<VKTTextLookupTable>(decoded);
    if (!text || text->type() != VKTTextLookupTableTypeHTML) {
        TAVREL_LOG(lcPresentation, Warning)
            << "The text lookup table must be of type VKTTextLookupTableTypeHTML";
        return nullptr;
    }
    return decoded;
}

// A search lookup table of either normal form.
Platform::CodingPtr decodedSearchLookupTable(const QByteArray &data, const QString &metadatum)
{
    registerLookupTableClasses();
    QStringList allowed = VKTPagedTextNFCLookupTable::classNamesForSecureDecoding();
    allowed += VKTPagedTextNFDLookupTable::classNamesForSecureDecoding();
    return lookupTableUnarchived(data, allowed, metadatum);
}

} // namespace

bool hasSharedCachedLookupTable(VKTDocument *document, const QString &name)
{
    Platform::ManagedObjectContext *context = document ? document->managedObjectContext() : nullptr;
    if (!context || !VKTModel::hasSharedCache(context))
        return false;
    return VKTModel::cache(context).contains(sharedLookupTableKey(document, name));
}

std::shared_ptr<const VKTTextLookupTable> textLookupTable(VKTDocument *document)
{
    return std::dynamic_pointer_cast<const VKTTextLookupTable>(lookupTableOfMetadatum(
        document, VKTMediumMetadatumNameTextLookupTable, decodedTextLookupTable));
}

void rememberTextLookupTable(VKTDocument *document,
                             const std::shared_ptr<const VKTTextLookupTable> &table,
                             qint64 archiveSize)
{
    if (!document || !table || table->type() != VKTTextLookupTableTypeHTML)
        return;
    const LookupTableLocation location
        = locateLookupTable(document, VKTMediumMetadatumNameTextLookupTable, false);
    if (location.state != LookupTableLocation::State::Read
        && location.state != LookupTableLocation::State::Cached)
        return;
    // The cache holds tables as the platform's coding objects, which the readers cast back.
    rememberLookupTable(document->managedObjectContext(), location,
                        std::const_pointer_cast<VKTTextLookupTable>(table), archiveSize);
}

void prefetchTextLookupTables(const QList<VKTDocument *> &documents, int workers,
                              const std::function<bool()> &cancelled)
{
    struct Read
    {
        LookupTableLocation location;
        Platform::CodingPtr table;
        qint64 archiveSize = 0;
        bool done = false;
    };
    std::vector<Read> reads;
    QSet<VKTDocument *> seen;
    QList<VKTDocument *> located;
    Platform::ManagedObjectContext *context = nullptr;
    for (VKTDocument *document : documents) {
        if (!document || document->rendererType() != VKTRendererTypeText || seen.contains(document))
            continue;
        seen.insert(document);
        if (context && document->managedObjectContext() != context)
            continue;
        context = document->managedObjectContext();
        located.append(document);
    }
    if (context && VKTModel::libraryManagedObjectContext(context)) {
        // The tables' content handles are looked up together, one library fetch for many
        // documents, except where the shared cache already holds the table.
        QList<VKTMediumMetadatum *> metadata;
        for (VKTDocument *document : std::as_const(located)) {
            if (const QString key
                = sharedLookupTableKey(document, VKTMediumMetadatumNameTextLookupTable);
                !key.isEmpty() && VKTModel::cache(context).object(key))
                continue;
            if (VKTMedium *medium = document->medium()) {
                if (VKTMediumMetadatum *metadatum
                    = medium->metadatumWithName(VKTMediumMetadatumNameTextLookupTable))
                    metadata.append(metadatum);
            }
        }
        VKTContentHandleLookup::resolveContentHandles(*context, metadata);
    }
    for (VKTDocument *document : std::as_const(located)) {
        LookupTableLocation location
            = locateLookupTable(document, VKTMediumMetadatumNameTextLookupTable, false);
        if (location.state == LookupTableLocation::State::Failed)
            rememberLookupTable(context, location, nullptr, 0);
        else if (location.state == LookupTableLocation::State::Read)
            reads.push_back({ std::move(location) });
    }
    if (reads.empty())
        return;

    // Each thread takes the next table to read until none is left; this one too, and it asks
    // between two tables whether to stop (the helpers learn it from the flag).
    std::atomic<size_t> next { 0 };
    std::atomic<bool> stop { false };
    const auto readSome = [&reads, &next, &stop](const std::function<bool()> *asked) {
        for (size_t at = next++; at < reads.size() && !stop; at = next++) {
            reads[at].table = readLookupTableAt(reads[at].location, decodedTextLookupTable,
                                                &reads[at].archiveSize);
            reads[at].done = true;
            if (asked && *asked && (*asked)())
                stop = true;
        }
    };
    const int helpers = int(std::min<size_t>(size_t(std::max(workers, 0)), reads.size() - 1));
    std::mutex mutex;
    std::condition_variable finished;
    int running = helpers;
    for (int helper = 0; helper < helpers; ++helper) {
        Platform::DispatchQueue::global().async([&] {
            readSome(nullptr);
            const std::lock_guard lock(mutex);
            if (--running == 0)
                finished.notify_all();
        });
    }
    readSome(&cancelled);
    {
        std::unique_lock lock(mutex);
        finished.wait(lock, [&running] { return running == 0; });
    }
    for (const Read &read : reads) {
        if (read.done)
            rememberLookupTable(context, read.location, read.table, read.archiveSize);
    }
}

VKTLookupTableRead readTextLookupTable(VKTDocument *document)
{
    VKTLookupTableRead read;
    lookupTableOfMetadatum(document, VKTMediumMetadatumNameTextLookupTable, decodedTextLookupTable,
                           &read);
    return read;
}

std::shared_ptr<const VKTPDFLookupTable> pdfLookupTable(VKTDocument *document)
{
    const Platform::CodingPtr table = lookupTableOfMetadatum(
        document, VKTMediumMetadatumNamePDFLookupTable,
        [](const QByteArray &data, const QString &metadatum) -> Platform::CodingPtr {
            Platform::Error error;
            std::shared_ptr<VKTPDFLookupTable> read
                = VKTPDFLookupTable::lookupTableWithStoredData(nullptr, data, &error);
            if (!read) {
                TAVREL_LOG(lcPresentation, Warning).noquote()
                    << "Cannot read lookup table for metadatum" << metadatum << ':'
                    << error.debugDescription();
            }
            return read;
        });
    return std::dynamic_pointer_cast<const VKTPDFLookupTable>(table);
}

Platform::CodingPtr searchLookupTable(VKTDocument *document)
{
    return lookupTableOfMetadatum(document, VKTMediumMetadatumNameSearchLookupTable,
                                  decodedSearchLookupTable);
}

VKTLookupTableRead readSearchLookupTable(VKTDocument *document)
{
    VKTLookupTableRead read;
    lookupTableOfMetadatum(document, VKTMediumMetadatumNameSearchLookupTable,
                           decodedSearchLookupTable, &read);
    return read;
}

} // namespace VKTDocumentView
