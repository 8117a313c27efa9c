/*
 * Keeps per-context settings and services in a platform context's user info and attachments,
 * behind free functions. While a context saves, the two validation switches, the model version and
 * the transient cache's address are also held in a record on a thread-local stack, so repeated
 * reads skip the user info. Writing a switch through its setter raises a global counter, and a
 * record with an older count reloads its switches before answering. Records are opened by
 * beginSaveRecord() and closed by endSaveRecord() on the same thread.
 */
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTSavingContexts_p.h"
#include "ModelKit/VKTSharedContextCache.h"

#include "ModelKit/Model/VKTModelObject.h"
#include "ModelKit/ModelLogging.h"
#include "ModelKit/NSError+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectModel.h"

#include <atomic>
#include <optional>

using namespace Qt::StringLiterals;

namespace VKTModel {

namespace {

const QString updateModifyingUserAndDateKey = u"VKTUpdateModifyingUserAndDateKey"_s;
// This key and the saving key are mirrored in SaveRecord. Write them through their setters: a
// direct user info write leaves the counter alone, and an open record would go on answering the
// old value.
const QString useExtendedValidationsKey = u"VKTUseExtendedValidationsKey"_s;
const QString savingKey = u"VKTSavingKey"_s;
const QString libraryManagedObjectContextKey = u"VKTLibraryManagedObjectContextKey"_s;
const QString dataURLKey = u"VKTDataURLKey"_s;
const QString cacheKey = u"VKTCacheKey"_s;
const QString sharedCacheKey = u"VKTSharedCacheKey"_s;
const QString transientCacheKey = u"VKTTransientCacheKey"_s;

// What a context's save reads of it, kept while the save runs (see VKTSavingContexts_p.h). The
// records of one thread form a stack, the innermost save on top.
struct SaveRecord
{
    const Platform::ManagedObjectContext *context = nullptr;
    quint64 changes = 0; // switchChanges when the switches below were read
    bool saving = false;
    bool extendedValidations = false;
    // Empty until modelVersion() is first asked during the save.
    std::optional<quint64> modelVersion;
    // Borrowed: the context's attachment owns the cache. Null until transientCache() fills it in.
    TransientCache *transientCache = nullptr;
    SaveRecord *outer = nullptr;
};
// Being per thread, the list needs no lock. A context asked about from another thread finds no
// record there and is answered from its user info.
thread_local SaveRecord *t_saveRecords = nullptr;

// Counts the changes of the switches a record holds, of any context on any thread: a record
// that has not seen the latest reads the user info again, so a switch changed during a save (by
// the save itself, one inside it or another thread) is answered as the user info holds it.
std::atomic<quint64> switchChanges { 0 };

void readSwitches(SaveRecord &record)
{
    record.saving = record.context->userInfoValue(savingKey).toBool();
    record.extendedValidations = record.context->userInfoValue(useExtendedValidationsKey).toBool();
}

void switchChanged()
{
    switchChanges.fetch_add(1, std::memory_order_release);
}

SaveRecord *openSaveRecord(const Platform::ManagedObjectContext *context)
{
    // Searches outward from the innermost save, so a context whose save has started another
    // context's save on this thread is still found.
    for (SaveRecord *record = t_saveRecords; record; record = record->outer) {
        if (record->context == context)
            return record;
    }
    return nullptr;
}

// The open record of \a context with its switches as the user info holds them.
SaveRecord *currentSaveRecord(const Platform::ManagedObjectContext *context)
{
    SaveRecord *record = openSaveRecord(context);
    if (!record)
        return nullptr;
    const quint64 changes = switchChanges.load(std::memory_order_acquire);
    if (record->changes != changes) {
        // The count is stored before the switches are read. A change that lands during the read
        // raises the counter beyond the stored value, and the next call reads again.
        record->changes = changes;
        readSwitches(*record);
    }
    return record;
}

quint64 readModelVersion(const Platform::ManagedObjectContext *context)
{
    const QSet<QString> identifiers = context->model().versionIdentifiers();
    TAVREL_ASSERT(!identifiers.isEmpty(), u"Missing version identifier"_s);
    // Takes whichever identifier the unordered set yields first, so the result is only predictable
    // for a model with one. Text that is not a number gives 0.
    return identifiers.begin()->toULongLong();
}

} // namespace

void beginSaveRecord(Platform::ManagedObjectContext *context)
{
    // Owned by the stack until endSaveRecord() deletes it, so each call needs a matching end on
    // the same thread.
    auto *record = new SaveRecord;
    record->context = context;
    // Counted first: a change made while the switches are read is read again.
    record->changes = switchChanges.load(std::memory_order_acquire);
    readSwitches(*record);
    record->outer = t_saveRecords;
    t_saveRecords = record;
}

void endSaveRecord(Platform::ManagedObjectContext *context)
{
    // Walks the links rather than the records, so the head and an inner record are unlinked alike.
    // With B on top of A, ending A sets B's outer to null and leaves B as head. Only the innermost
    // record of the context goes; without one nothing happens.
    for (SaveRecord **link = &t_saveRecords; *link; link = &(*link)->outer) {
        if ((*link)->context == context) {
            SaveRecord *record = *link;
            *link = record->outer;
            delete record;
            return;
        }
    }
}

quint64 modelVersion(const Platform::ManagedObjectContext *context)
{
    // A context's model does not change while it saves.
    if (SaveRecord *record = openSaveRecord(context)) {
        if (!record->modelVersion)
            record->modelVersion = readModelVersion(context);
        return *record->modelVersion;
    }
    return readModelVersion(context);
}

bool updateModifyingUserAndDate(const Platform::ManagedObjectContext *context)
{
    // Not mirrored in SaveRecord, so it is read directly and its setter raises no counter.
    return context->userInfoValue(updateModifyingUserAndDateKey).toBool();
}

void setUpdateModifyingUserAndDate(Platform::ManagedObjectContext *context, bool value)
{
    context->setUserInfoValue(updateModifyingUserAndDateKey, value);
}

bool useExtendedValidations(const Platform::ManagedObjectContext *context)
{
    if (const SaveRecord *record = currentSaveRecord(context))
        return record->extendedValidations;
    return context->userInfoValue(useExtendedValidationsKey).toBool();
}

void setUseExtendedValidations(Platform::ManagedObjectContext *context, bool value)
{
    // Store first, count second. In the reverse order a record could see the count go from 4 to 5,
    // read the old value, and keep it as current for count 5.
    context->setUserInfoValue(useExtendedValidationsKey, value);
    switchChanged();
}

bool isSaving(const Platform::ManagedObjectContext *context)
{
    // An open record does not by itself mean true: the answer is the saving switch, which
    // setSaving() may change while the record exists.
    if (const SaveRecord *record = currentSaveRecord(context))
        return record->saving;
    return context->userInfoValue(savingKey).toBool();
}

void setSaving(Platform::ManagedObjectContext *context, bool value)
{
    context->setUserInfoValue(savingKey, value);
    switchChanged();
}

std::shared_ptr<Platform::ManagedObjectContext>
libraryManagedObjectContext(const Platform::ManagedObjectContext *context)
{
    return context->attachmentAs<Platform::ManagedObjectContext>(libraryManagedObjectContextKey);
}

void setLibraryManagedObjectContext(Platform::ManagedObjectContext *context,
                                    std::shared_ptr<Platform::ManagedObjectContext> library)
{
    context->setAttachment(libraryManagedObjectContextKey, std::move(library));
}

QUrl dataURL(const Platform::ManagedObjectContext *context)
{
    return context->userInfoValue(dataURLKey).toUrl();
}

void setDataURL(Platform::ManagedObjectContext *context, const QUrl &url)
{
    // An empty URL is stored as an invalid variant, which dataURL() reads back as an empty URL.
    context->setUserInfoValue(dataURLKey, url.isEmpty() ? QVariant() : QVariant(url));
}

ContextCache &cache(Platform::ManagedObjectContext *context)
{
    return *context->attachmentOrCreate<ContextCache>(
        cacheKey, [] { return std::make_shared<ContextCache>(); });
}

void setCache(Platform::ManagedObjectContext *context, std::shared_ptr<ContextCache> cache)
{
    // The flag must be set before the next statement moves the pointer away; afterwards the test
    // would see null and clear it.
    context->setUserInfoValue(sharedCacheKey, cache ? QVariant(true) : QVariant());
    context->setAttachment(cacheKey, std::move(cache));
}

bool hasSharedCache(const Platform::ManagedObjectContext *context)
{
    // True only after setCache() with a non-null cache; one that cache() created itself does not
    // set the flag.
    return context->userInfoValue(sharedCacheKey).toBool();
}

TransientCache &transientCache(Platform::ManagedObjectContext *context)
{
    // The cache is made once per context and only emptied after: a save keeps where it lies.
    SaveRecord *record = openSaveRecord(context);
    if (record && record->transientCache)
        return *record->transientCache;
    const bool ownClass = VKTManagedObjectContext::isVKTManagedObjectContext(context);
    if (!ownClass) {
        TAVREL_LOG(lcModel, Warning).noquote()
            << (u"Transient cache will not be clear if invalid class: %1"_s.arg(
                   u"Platform::ManagedObjectContext"_s));
    }
    TransientCache &cache = *context->attachmentOrCreate<TransientCache>(
        transientCacheKey, [] { return std::make_shared<TransientCache>(); });
    // Another class warns on every read.
    if (record && ownClass)
        record->transientCache = &cache;
    return cache;
}

void clearTransientCache(Platform::ManagedObjectContext *context)
{
    // Empties the hash in place instead of dropping the attachment, because an open record may
    // hold its address. Maps that callers hold by shared pointer outlive the clearing.
    if (auto entries = context->attachmentAs<TransientCache>(transientCacheKey))
        entries->clear();
}

bool performBlockAndWait(Platform::ManagedObjectContext *context,
                         const std::function<bool(Platform::Error *error)> &block,
                         Platform::Error *error)
{
    TAVREL_PARAMETER_ASSERT(block);
    bool result = false;
    Platform::Error safe;
    context->performAndWait([&] {
        Platform::Error blockError;
        result = block(&blockError);
        // Converted inside the block, while still on the context's queue, because the error may
        // refer to managed objects that belong to it.
        safe = VKTModel::safeError(blockError);
    });
    // Assigned even on success, so an earlier error in the caller's variable is replaced.
    if (error)
        *error = safe;
    return result;
}

bool obtainPermanentIDsForInsertedObjects(Platform::ManagedObjectContext *context,
                                          Platform::Error *error)
{
    const QList<Platform::ManagedObject *> inserted = context->insertedObjects();
    if (inserted.isEmpty())
        return true;
    TAVREL_LOG(lcModel, Info).noquote()
        << (u"Context '%1' is about to save: obtaining permanent IDs for %2 new inserted "
            u"object(s)."_s.arg(context->name())
                .arg(inserted.size()));
    return context->obtainPermanentIDs(inserted, error);
}

void stopObservationsIfNecessary(Platform::ManagedObjectContext *context)
{
    for (Platform::ManagedObject *object : context->registeredObjects()) {
        // Registered objects of other classes fail the cast and are passed over.
        if (auto *modelObject = dynamic_cast<VKTModelObject *>(object))
            modelObject->stopObservationsIfNecessary();
    }
}

} // namespace VKTModel
