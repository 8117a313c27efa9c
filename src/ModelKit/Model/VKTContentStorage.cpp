#include "ModelKit/Model/VKTContentStorage.h"

#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/ModelLogging.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/PendingDataRows.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QScopeGuard>
#include <QSet>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

// The platform's code for a file name that cannot be used.
constexpr qint64 contentStorageInvalidFileNameError = 514;

QList<VKTContent *> fetchContents(Platform::ManagedObjectContext *context,
                                  const Platform::Predicate &predicate, Platform::Error *error,
                                  bool *ok)
{
    Platform::FetchRequest request(VKTContent::entityName(), predicate);
    const std::optional<QList<Platform::ManagedObject *>> found = context->fetch(request, error);
    *ok = found.has_value();
    QList<VKTContent *> contents;
    if (found) {
        for (Platform::ManagedObject *object : *found) {
            if (auto *content = dynamic_cast<VKTContent *>(object))
                contents.append(content);
        }
    }
    return contents;
}

// The part of a content's name before its first "-" (a "<HASH>-<n>" name's hash), else the name.
QByteArray nameStem(const QByteArray &name)
{
    const qsizetype dash = name.indexOf('-');
    return dash < 0 ? name : name.left(dash);
}

// The n of a "<HASH>-<n>" name; 0 for a plain hash.
int nameSuffix(const QByteArray &name)
{
    const qsizetype dash = name.indexOf('-');
    return dash < 0 ? 0 : name.mid(dash + 1).toInt();
}

// The contents of one stem a batch knows: those of the names asked of the store so far, the
// pending ones and those inserted since, in key order.
struct StemContents
{
    QList<Platform::WeakRef<VKTContent>> contents;
    // The names "<HASH>" to "<HASH>-<asked - 1>" have been asked for.
    int asked = 0;
    // The store call of the batch (ContentIndex::storeCalls) that last asked for them.
    quint64 askedIn = 0;
};

// The contents of a context in a batch that carry each stem asked for so far, each list in key
// order (the order of a fetch: the store's, then those inserted since).
struct ContentIndex
{
    // The folders holding the "Contents" folders the batch placed files in with a deferred sync.
    QStringList scopes;
    QHash<QByteArray, StemContents> byStem;
    // The contents inserted or changed in the context and not saved, by the stem of their hash:
    // read at the first look-up, then kept up to date with the contents inserted.
    bool pendingRead = false;
    QHash<QByteArray, QList<Platform::WeakRef<VKTContent>>> pendingByStem;
    // Counts the contents stored in the batch: what was asked for in an earlier one may have
    // been taken since by another context (a sibling saving into the parent, the parent itself).
    quint64 storeCalls = 0;
    // The stems the last look-up ahead (VKTContentStorage::lookUpAhead()) asked for: each counts
    // as asked for in the first store of its own, when that store is one of the calls up to
    // aheadThrough; the next look-up ahead replaces them.
    QSet<QByteArray> aheadStems;
    quint64 aheadThrough = 0;

    // Whether the names of \a stem that the batch knows count as asked for in this store.
    bool isAskedInThisStore(const QByteArray &stem, const StemContents &known) const
    {
        return known.askedIn == storeCalls
            || (storeCalls <= aheadThrough && aheadStems.contains(stem));
    }

    // A content inserted while the batch lives.
    void add(VKTContent *content)
    {
        const QByteArray stem = nameStem(content->currentHash());
        if (pendingRead)
            pendingByStem[stem].append(content);
        const auto found = byStem.find(stem);
        if (found != byStem.end())
            found->contents.append(content);
    }
};

struct BatchRegistry
{
    QMutex mutex;
    QHash<const Platform::ManagedObjectContext *, std::shared_ptr<ContentIndex>> indexes;
};

BatchRegistry &batchRegistry()
{
    static BatchRegistry registry;
    return registry;
}

std::shared_ptr<ContentIndex> batchIndex(const Platform::ManagedObjectContext *context)
{
    BatchRegistry &registry = batchRegistry();
    const QMutexLocker locker(&registry.mutex);
    return registry.indexes.value(context);
}

// How many names of a stem one look-up asks for: the stem and its first suffixes, then the next
// ones while a name in the second half of the last ones asked for is taken. So a name is found
// unless more than half a window of names before it, back to the last one taken, are free (the
// suffixes are handed out in turn, so only removed contents leave names free between them). A
// name about to be taken is always asked for first.
constexpr int stemNamesPerLookup = 16;

// The stored rows of contents named by \a names, as the store of the root context \a context
// holds them (the hash's index answers each name); nullopt with \a error on failure.
std::optional<QList<Platform::StoreRow>> storedRowsNamed(Platform::ManagedObjectContext *context,
                                                         const QSet<QByteArray> &names,
                                                         Platform::Error *error)
{
    Platform::PersistentStoreCoordinator *coordinator = context->persistentStoreCoordinator();
    const QList<Platform::PersistentStore *> stores
        = coordinator ? coordinator->persistentStores() : QList<Platform::PersistentStore *>();
    QList<Platform::StoreRow> rows;
    for (Platform::PersistentStore *store : stores) {
        std::optional<QList<Platform::StoreRow>> found;
        coordinator->performAndWait([&] {
            found = store->sqliteStore().rowsWithBinaryValues({ VKTContent::entityName() },
                                                              u"currentHash"_s, names, error);
        });
        if (!found)
            return std::nullopt;
        rows += *found;
    }
    return rows;
}

// The rows of contents named by \a names as the parent of the child context \a context sees
// them (its pending changes and those of its own parents included), asked on the parent's queue.
std::optional<QList<Platform::StoreRow>> parentRowsNamed(Platform::ManagedObjectContext *context,
                                                         const QSet<QByteArray> &names,
                                                         Platform::Error *error)
{
    Platform::ManagedObjectContext *parent = context->parentContext();
    std::optional<QList<Platform::StoreRow>> rows;
    parent->performAndWait([&] {
        rows = Platform::fetchDataRowsIncludingPendingChanges(parent, { VKTContent::entityName() },
                                                              u"currentHash"_s, names, error);
    });
    return rows;
}

// Goes once through the pending changes of \a context for the batch \a index. Within the batch no
// content is deleted or changed but by being inserted (noted), so one pass serves every look-up.
// (What the parent holds, or a child deleted or renamed of it, is checked again on every answer:
// the contents answered are filtered by their current state.)
void readPendingContents(Platform::ManagedObjectContext *context, ContentIndex &index)
{
    if (index.pendingRead)
        return;
    for (const QList<Platform::ManagedObject *> &changed :
         { context->insertedObjects(), context->updatedObjects() }) {
        for (Platform::ManagedObject *object : changed) {
            if (auto *content = dynamic_cast<VKTContent *>(object);
                content && !content->isDeleted())
                index.pendingByStem[nameStem(content->currentHash())].append(content);
        }
    }
    index.pendingRead = true;
}

// The stored rows of the names \a first to \a first + stemNamesPerLookup - 1 of each of \a stems,
// as the store of a root context or the parent of a child sees them: one trip for them all.
std::optional<QList<Platform::StoreRow>> rowsOfStemWindows(Platform::ManagedObjectContext *context,
                                                           const QList<QByteArray> &stems,
                                                           int first, Platform::Error *error)
{
    QSet<QByteArray> names;
    names.reserve(stems.size() * stemNamesPerLookup);
    for (const QByteArray &stem : stems) {
        for (int n = first; n < first + stemNamesPerLookup; ++n)
            names.insert(n == 0 ? stem : stem + '-' + QByteArray::number(n));
    }
    return context->parentContext() ? parentRowsNamed(context, names, error)
                                    : storedRowsNamed(context, names, error);
}

// Takes the ids of \a rows (one window of \a stem's names from \a first, as rowsOfStemWindows()
// answered it, rows of other stems left out) into \a ids; true when no further window need be
// asked for: no name in the window's second half is taken, by the store or the pending contents,
// and the window reaches \a suffix.
bool isLastStemWindow(const ContentIndex &index, const QByteArray &stem, int first,
                      const QList<Platform::StoreRow> &rows, int suffix,
                      QList<Platform::ObjectID> &ids)
{
    const QString attribute = u"currentHash"_s;
    int highest = -1;
    for (const Platform::StoreRow &row : rows) {
        const QByteArray name = row.values.value(attribute).toByteArray();
        if (nameStem(name) != stem)
            continue;
        ids.append(row.objectID);
        highest = std::max(highest, nameSuffix(name));
    }
    for (const Platform::WeakRef<VKTContent> &pending : index.pendingByStem.value(stem)) {
        if (VKTContent *content = pending.get()) {
            const int taken = nameSuffix(content->currentHash());
            if (taken >= first && taken < first + stemNamesPerLookup)
                highest = std::max(highest, taken);
        }
    }
    return highest < first + stemNamesPerLookup / 2 && suffix < first + stemNamesPerLookup;
}

// Keeps in \a index what was asked for \a stem: the contents of \a ids, with those known before
// (asked for again further on) or, the first time, the pending ones, in key order; the names up
// to the window beginning at \a last asked for.
const QList<Platform::WeakRef<VKTContent>> &
keepStemContents(Platform::ManagedObjectContext *context, ContentIndex &index,
                 const QByteArray &stem, int last, const QList<Platform::ObjectID> &ids)
{
    QList<VKTContent *> found;
    for (const Platform::ObjectID &id : ids) {
        if (auto *content = dynamic_cast<VKTContent *>(context->objectWithID(id)))
            found.append(content);
    }
    const auto known = index.byStem.find(stem);
    if (known != index.byStem.end()) {
        // Asked for again further on: the contents known so far stay.
        for (const Platform::WeakRef<VKTContent> &reference : std::as_const(known->contents)) {
            if (VKTContent *content = reference.get())
                found.append(content);
        }
    } else {
        for (const Platform::WeakRef<VKTContent> &pending : index.pendingByStem.value(stem)) {
            if (VKTContent *content = pending.get())
                found.append(content);
        }
    }
    std::sort(found.begin(), found.end(), [](const VKTContent *a, const VKTContent *b) {
        return a->objectID() < b->objectID();
    });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    StemContents contents;
    contents.asked = last + stemNamesPerLookup;
    contents.askedIn = index.storeCalls;
    for (VKTContent *content : std::as_const(found))
        contents.contents.append(content);
    return index.byStem.insert(stem, std::move(contents))->contents;
}

// The contents of \a context carrying \a stem, among them any named "<HASH>-<suffix>": asked of
// the store by their names the first time, with the pending ones of that stem, then kept by the
// batch; the names up to \a suffix are asked for when the batch has not yet asked for them (a
// name the batch is to take must be free in the store too). A child context asks its parent for
// every name; its own pending changes are gone through once, as a root context's are.
const QList<Platform::WeakRef<VKTContent>> *stemContents(Platform::ManagedObjectContext *context,
                                                         ContentIndex &index,
                                                         const QByteArray &stem, int suffix,
                                                         Platform::Error *error, bool *ok)
{
    *ok = true;
    const auto known = index.byStem.find(stem);
    if (known != index.byStem.end() && suffix < known->asked)
        return &known->contents;
    readPendingContents(context, index);
    QList<Platform::ObjectID> ids;
    int first = known != index.byStem.end() ? known->asked : 0;
    for (;; first += stemNamesPerLookup) {
        const std::optional<QList<Platform::StoreRow>> rows
            = rowsOfStemWindows(context, { stem }, first, error);
        if (!rows) {
            *ok = false;
            return nullptr;
        }
        if (isLastStemWindow(index, stem, first, *rows, suffix, ids))
            break;
    }
    return &keepStemContents(context, index, stem, first, ids);
}

// The contents of \a list still in \a context, not deleted, that still carry \a matches.
QList<VKTContent *> indexedContents(const Platform::ManagedObjectContext *context,
                                    const QList<Platform::WeakRef<VKTContent>> &list,
                                    const std::function<bool(const VKTContent &)> &matches)
{
    QList<VKTContent *> contents;
    for (const Platform::WeakRef<VKTContent> &reference : list) {
        VKTContent *content = reference.get();
        if (content && content->managedObjectContext() == context && !content->isDeleted()
            && matches(*content))
            contents.append(content);
    }
    return contents;
}

// Whether the name \a name, free by what the batch \a index knows of \a context, is free still: a
// name the batch knows from an earlier store (or, with \a askAgain, any name) is asked for again
// (the store, or the parent of a child, may have got a content of that name since); one found is
// kept by the batch.
bool isStillFree(Platform::ManagedObjectContext *context, ContentIndex &index,
                 const QByteArray &name, Platform::Error *error, bool *ok, bool askAgain = false)
{
    *ok = true;
    const QByteArray stem = nameStem(name);
    const auto known = index.byStem.find(stem);
    if (!askAgain && (known == index.byStem.end() || index.isAskedInThisStore(stem, *known)))
        return true;
    const QSet<QByteArray> names { name };
    const std::optional<QList<Platform::StoreRow>> rows = context->parentContext()
        ? parentRowsNamed(context, names, error)
        : storedRowsNamed(context, names, error);
    if (!rows) {
        *ok = false;
        return false;
    }
    bool free = true;
    for (const Platform::StoreRow &row : *rows) {
        auto *content = dynamic_cast<VKTContent *>(context->objectWithID(row.objectID));
        if (!content || content->isDeleted() || content->currentHash() != name)
            continue;
        free = false;
        if (known != index.byStem.end() && !known->contents.contains(content))
            known->contents.append(content);
    }
    return free;
}

// The contents of \a context whose hash is \a hash.
QList<VKTContent *> contentsWithHash(Platform::ManagedObjectContext *context,
                                     const QByteArray &hash, Platform::Error *error, bool *ok)
{
    *ok = true;
    const std::shared_ptr<ContentIndex> index = batchIndex(context);
    if (!index)
        return fetchContents(context, Platform::Predicate::equal(u"currentHash"_s, hash), error,
                             ok);
    const auto *list = stemContents(context, *index, nameStem(hash), nameSuffix(hash), error, ok);
    if (!list)
        return {};
    return indexedContents(
        context, *list, [&](const VKTContent &content) { return content.currentHash() == hash; });
}

// The contents of \a context of \a size that may be named by \a hash: every content of that
// size, or in a batch those of that size whose name has \a hash as its stem (the same order).
QList<VKTContent *> contentsOfSize(Platform::ManagedObjectContext *context, quint64 size,
                                   const QByteArray &hash, Platform::Error *error, bool *ok)
{
    *ok = true;
    const std::shared_ptr<ContentIndex> index = hash.contains('-') ? nullptr : batchIndex(context);
    if (!index)
        return fetchContents(
            context, Platform::Predicate::equal(u"currentSize"_s, QVariant::fromValue(size)), error,
            ok);
    const auto *list = stemContents(context, *index, hash, 0, error, ok);
    if (!list)
        return {};
    return indexedContents(context, *list, [&](const VKTContent &content) {
        return content.currentSize().isValid() && content.currentSizeValue() == size;
    });
}

QString storedContentPath(const VKTContent *content)
{
    return content->currentURL().toLocalFile();
}

// Places the bytes of \a source at \a path, leaving the sync to the batch where \a context has
// one and the source can.
bool placeSource(const VKTContentStorage::Source &source, Platform::ManagedObjectContext *context,
                 const QString &path, bool leftover, Platform::Error *error)
{
    const std::shared_ptr<ContentIndex> index
        = source.placeDeferringSync ? batchIndex(context) : nullptr;
    if (!index)
        return source.place(path, leftover, error);
    // The folder holding the contents folder holds the library's store too: its commits sync
    // the file.
    const QString scope = QFileInfo(QFileInfo(path).absolutePath()).absolutePath();
    if (!index->scopes.contains(scope))
        index->scopes.append(scope);
    return source.placeDeferringSync(path, scope, leftover, error);
}

} // namespace

VKTContentStorage::Source VKTContentStorage::sourceForData(const QByteArray &data)
{
    Source source;
    source.size = quint64(data.size());
    source.isHeldByFile = [data](const QString &path) {
        const std::optional<QByteArray> bytes = FS::readFile(path);
        return bytes && *bytes == data;
    };
    source.place = [data](const QString &path, bool, Platform::Error *error) {
        return FS::writeDataAtomically(data, path, error);
    };
    source.placeDeferringSync
        = [data](const QString &path, const QString &scope, bool, Platform::Error *error) {
              return FS::writeDataAtomicallyDeferringSync(data, path, scope, error);
          };
    return source;
}

struct VKTContentStorage::Batch::State
{
    std::shared_ptr<ContentIndex> index;
};

VKTContentStorage::Batch::Batch(Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    BatchRegistry &registry = batchRegistry();
    const QMutexLocker locker(&registry.mutex);
    if (registry.indexes.contains(context))
        return;
    m_state = std::make_shared<State>();
    m_state->index = std::make_shared<ContentIndex>();
    registry.indexes.insert(context, m_state->index);
    m_context = context;
}

VKTContentStorage::Batch::~Batch()
{
    if (!m_context)
        return;
    {
        BatchRegistry &registry = batchRegistry();
        const QMutexLocker locker(&registry.mutex);
        registry.indexes.remove(m_context);
    }
    Platform::Error error;
    if (!syncFiles(&error))
        TAVREL_LOG(lcModel, Warning).noquote()
            << u"The content files of a batch could not be synced: %1"_s.arg(
                   error.debugDescription());
}

bool VKTContentStorage::Batch::syncFiles(Platform::Error *error) const
{
    if (!m_state)
        return true;
    bool synced = true;
    for (const QString &scope : std::as_const(m_state->index->scopes)) {
        Platform::Error scopeError;
        if (!FS::syncDeferredWrites(scope, &scopeError) && synced) {
            synced = false;
            if (error)
                *error = scopeError;
        }
    }
    return synced;
}

void VKTContentStorage::noteInsertedContent(VKTContent *content)
{
    if (!content)
        return;
    const std::shared_ptr<ContentIndex> index = batchIndex(content->managedObjectContext());
    if (index)
        index->add(content);
}

bool VKTContentStorage::lookUpAhead(const QList<QByteArray> &hashes,
                                    Platform::ManagedObjectContext *context, Platform::Error *error)
{
    TAVREL_PARAMETER_ASSERT(context);
    const std::shared_ptr<ContentIndex> index = batchIndex(context);
    if (!index)
        return true;
    index->aheadStems.clear();
    QList<QByteArray> stems;
    for (const QByteArray &hash : hashes) {
        // A stem the batch knows already is answered by what it knows (and a name of it taken
        // is asked for again): only the stems new to the batch are asked for here.
        const QByteArray stem = nameStem(hash);
        if (!stem.isEmpty() && !index->byStem.contains(stem) && !stems.contains(stem))
            stems.append(stem);
    }
    if (stems.isEmpty())
        return true;
    readPendingContents(context, *index);
    const std::optional<QList<Platform::StoreRow>> rows
        = rowsOfStemWindows(context, stems, 0, error);
    if (!rows)
        return false;
    for (const QByteArray &stem : std::as_const(stems)) {
        QList<Platform::ObjectID> ids;
        // A stem with names taken in the window's second half is left to its store, which asks
        // for the windows after it.
        if (!isLastStemWindow(*index, stem, 0, *rows, 0, ids))
            continue;
        keepStemContents(context, *index, stem, 0, ids);
        index->aheadStems.insert(stem);
    }
    index->aheadThrough = index->storeCalls + quint64(hashes.size());
    return true;
}

bool VKTContentStorage::isPlainExtension(const QString &extension)
{
    return !extension.contains(u'/') && !extension.contains(u'\\') && !extension.contains(QChar())
        && extension != u"."_s && extension != u".."_s && !extension.startsWith(u'.');
}

Platform::Error VKTContentStorage::invalidExtensionError(const QString &extension)
{
    return Platform::Error::make(
        Platform::CocoaErrorDomain, contentStorageInvalidFileNameError,
        u"The file name extension “%1” cannot be used for a content."_s.arg(extension));
}

VKTContent *VKTContentStorage::existingContentForSource(const Source &source,
                                                        Platform::ManagedObjectContext *context,
                                                        Platform::Error *error, bool *okOut)
{
    TAVREL_PARAMETER_ASSERT(context);
    bool ok = false;
    if (!okOut)
        okOut = &ok;
    *okOut = false;
    const QByteArray &hash = source.hash;
    const QList<VKTContent *> sameSize = contentsOfSize(context, source.size, hash, error, okOut);
    if (!*okOut)
        return nullptr;
    // Linked contents are never reused: their bytes are not the library's.
    QList<VKTContent *> candidates;
    for (VKTContent *content : sameSize) {
        const QByteArray name = content->currentHash();
        if (!content->isLinked() && (name == hash || name.startsWith(QByteArray(hash + '-'))))
            candidates.append(content);
    }

    for (VKTContent *content : candidates) {
        const QString path = storedContentPath(content);
        if (FS::exists(path) && source.isHeldByFile(path))
            return content;
    }
    for (VKTContent *content : candidates) {
        if (content->currentHash() != hash || source.size > quint64(wholeHashLimit))
            continue;
        const QString path = storedContentPath(content);
        if (FS::exists(path))
            continue;
        if (!FS::ensureDirectory(QFileInfo(path).absolutePath(), error)
            || !placeSource(source, context, path, false, error)) {
            *okOut = false;
            return nullptr;
        }
        return content;
    }
    return nullptr;
}

VKTContent *VKTContentStorage::contentForSource(const Source &source, const QString &extension,
                                                const QString &type,
                                                Platform::ManagedObjectContext *context,
                                                Platform::Error *error, bool *inserted)
{
    TAVREL_PARAMETER_ASSERT(context);
    if (inserted)
        *inserted = false;
    if (!isPlainExtension(extension)) {
        if (error)
            *error = invalidExtensionError(extension);
        return nullptr;
    }
    const std::shared_ptr<ContentIndex> index = batchIndex(context);
    if (index)
        ++index->storeCalls;
    const QByteArray &hash = source.hash;
    // What a look-up ahead asked for this stem serves this store only.
    const auto aheadServed = qScopeGuard([&] {
        if (index)
            index->aheadStems.remove(nameStem(hash));
    });
    bool ok = false;
    if (VKTContent *existing = existingContentForSource(source, context, error, &ok))
        return existing;
    if (!ok)
        return nullptr;
    const QUrl dataURL = VKTModel::dataURL(context);
    TAVREL_ASSERT(!dataURL.isEmpty(), u"Missing data URL"_s);
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QString contentsPath = resources.libraryContentsURLWithDataURL(dataURL).toLocalFile();
    for (int suffix = 0;; ++suffix) {
        const QByteArray name
            = suffix == 0 ? hash : QByteArray(hash + '-' + QByteArray::number(suffix));
        const QString path
            = resources.libraryContentURLForHash(name, extension, dataURL).toLocalFile();
        TAVREL_ASSERT(QFileInfo(path).absolutePath() + u'/' == contentsPath,
                      u"Content file outside the contents folder: %1"_s.arg(path));
        const QList<VKTContent *> owners = contentsWithHash(context, name, error, &ok);
        if (!ok)
            return nullptr;
        // Caches are named by the stem alone, so a stem is one content's whatever the extension,
        // and a linked content's too: other bytes never share a name or a cache with it (and
        // extensions that differ only in case, one file on a volume that ignores case, never
        // meet at one path).
        bool taken = !owners.isEmpty();
        if (!taken && index) {
            taken = !isStillFree(context, *index, name, error, &ok);
            if (!ok)
                return nullptr;
        }
        if (taken)
            continue;
        const bool fileThere = FS::exists(path);
        // A file at a name free by what the batch knows is a leftover or the file of a context
        // that took the name after the batch last asked (a look-up ahead serves later stores):
        // the name is asked for once more before the file is used or replaced.
        if (fileThere && index) {
            const bool free = isStillFree(context, *index, name, error, &ok, true);
            if (!ok)
                return nullptr;
            if (!free)
                continue;
        }
        if (!fileThere || !source.isHeldByFile(path)) {
            if (!FS::ensureDirectory(contentsPath, error)
                || !placeSource(source, context, path, fileThere, error))
                return nullptr;
        }
        auto *content = VKTContent::insertInManagedObjectContext(context, error);
        if (!content) {
            // No record will name a file placed just now: it goes again.
            if (!fileThere)
                FS::removeItem(path);
            return nullptr;
        }
        content->setExtension(extension.isEmpty() ? QString() : extension);
        content->setCurrentHash(name);
        content->setCurrentSizeValue(source.size);
        content->setType(type);
        noteInsertedContent(content);
        if (inserted)
            *inserted = true;
        return content;
    }
}
