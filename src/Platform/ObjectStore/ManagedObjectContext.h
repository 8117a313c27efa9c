#pragma once

#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Platform/ObjectStore/StoreChangeSet.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {

class EntityDescription;
class Error;
class ManagedObject;
class ObjectModel;
class PersistentStoreCoordinator;
class UndoManager;
struct Notification;
struct ManagedObjectContextPrivate;

// Posted on the default notification centre with the context as sender, on the context's
// queue. User info: the sets of objects (ObjectSet of ManagedObject) under the keys below; a
// key is absent when its set is empty.
extern const QString NSManagedObjectContextObjectsDidChangeNotification;
extern const QString NSManagedObjectContextWillSaveNotification;
// After a save: the saved objects under the object keys, and their IDs (QList<ObjectID>) under
// the ID keys, which other threads and contexts may read.
extern const QString NSManagedObjectContextDidSaveNotification;
extern const QString NSInsertedObjectsKey; // "inserted"
extern const QString NSUpdatedObjectsKey; // "updated"
extern const QString NSDeletedObjectsKey; // "deleted"
extern const QString NSRefreshedObjectsKey; // "refreshed"
extern const QString NSInvalidatedAllObjectsKey; // "invalidatedAll": reset() ran
extern const QString NSInsertedObjectIDsKey; // "inserted_objectIDs"
extern const QString NSUpdatedObjectIDsKey; // "updated_objectIDs"
extern const QString NSDeletedObjectIDsKey; // "deleted_objectIDs"

// Error codes of existingObjectWithID and friends (CocoaErrorDomain).
inline constexpr qint64 ManagedObjectReferentialIntegrityError = 133000;
inline constexpr qint64 ManagedObjectContextLockingError = 132000;
inline constexpr qint64 PersistentStoreCoordinatorLockingError = 132010;
inline constexpr qint64 ManagedObjectExternalRelationshipError = 133010;
inline constexpr qint64 ManagedObjectMergeError = 133020;

/*!
    \brief A scratch pad of managed objects over a parent context or a store coordinator.

    \section Kinds and queues
    A main-queue context is used on the main thread; a private-queue context on its own serial
    queue. perform() queues work on the context's queue; performAndWait() runs work on it and
    waits, re-entrantly (work of the context may call it again). performAndWait() on a main
    context from another thread runs the work on the main thread and is served in every
    run-loop mode, modal loops included. performAndWait() on a private context runs the work on
    the calling thread with the context's queue held, as if it were queued work; so a main-
    thread caller never waits for a worker that waits for the main thread.

    \section Objects
    insertNewObject() makes an object with a permanent ID at once (from the coordinator), so
    obtainPermanentIDs() has nothing to do. One object per ID: objectWithID() answers the
    registered object or a fault for it; existingObjectWithID() loads it and fails (133000) when
    it is gone. deleteObject() marks an object deleted; its delete rules (cascade, nullify) are
    applied at the next processPendingChanges(), so counts and fetches reflect them; deny is
    checked when saving.

    \section Change tracking
    Changes collect until processPendingChanges(), which applies delete rules, registers one undo
    step with the undo manager (when one is set and registration is enabled), and posts one
    NSManagedObjectContextObjectsDidChangeNotification with the objects inserted, updated and
    deleted since the last one (writes of equal values and changes undone within the batch are
    not reported). It runs before every save, after a child's save is pushed in, and for main
    contexts also once the current event-loop turn ends. Its cost depends on the changes, not on
    the number of registered objects (with one exception: deleting an object of an entity that
    a relationship without inverse points at walks the registered objects once per batch).

    \section Saving
    save() of a context over a coordinator writes every change in one store transaction; of a
    child, pushes the changes into the parent, which reports them in its own notification and
    undo manager. Validation comes first (validateForInsert/Update/Delete of each changed
    object); when it fails nothing is written and the error is that of the object, or 1560 with
    the detailed errors.

    \section Fetching
    fetch() and its siblings see the context's and its ancestors' pending changes: deleted
    objects are left out, inserted ones included, updated ones judged by their current values
    (for predicates over the object's own values; a predicate through a to-one is judged by
    the store for objects unchanged here).

    \note Owned by shared pointers (perform() keeps the context alive until its work ran). The
    context owns its registered objects; deleted objects stay readable (not registered) until
    reset() or the context's destruction.
*/
class ManagedObjectContext : public std::enable_shared_from_this<ManagedObjectContext>
{
public:
    enum class ConcurrencyType { MainQueue, PrivateQueue };
    using ErrorHandler = std::function<void(const Error &error)>;

    explicit ManagedObjectContext(ConcurrencyType type);
    // Virtual so that contexts of derived classes can be told apart (dynamic_cast).
    virtual ~ManagedObjectContext();
    [[nodiscard]] static std::shared_ptr<ManagedObjectContext> make(ConcurrencyType type);

    ManagedObjectContext(const ManagedObjectContext &) = delete;
    ManagedObjectContext &operator=(const ManagedObjectContext &) = delete;

    ConcurrencyType concurrencyType() const;

    // A context has a coordinator or a parent, set before first use.
    void setPersistentStoreCoordinator(std::shared_ptr<PersistentStoreCoordinator> coordinator);
    // The own coordinator, or the root ancestor's.
    PersistentStoreCoordinator *persistentStoreCoordinator() const;
    void setParentContext(std::shared_ptr<ManagedObjectContext> parent);
    ManagedObjectContext *parentContext() const;
    const ObjectModel &model() const;

    QString name() const;
    void setName(const QString &name);

    // --- Queues ---------------------------------------------------------------------------

    void perform(std::function<void()> work);
    void performAndWait(const std::function<void()> &work);
    // Whether the calling code runs on this context's queue.
    bool isCurrentQueue() const;

    // --- Objects --------------------------------------------------------------------------

    // A new object of \a entityName (hard assertion for an unknown or abstract entity), of the
    // class the model registers; awakeFromInsert() has run. Null, with \a error saying why,
    // when no key can be had for it (no store, a read-only store, a full disk): the caller must
    // answer that failure.
    [[nodiscard]] ManagedObject *insertNewObject(const QString &entityName, Error *error);
    // The same for callers that cannot go on without the object: an insertion that fails is a
    // hard assertion (Platform::InternalInconsistency naming the store's error), never null.
    ManagedObject *insertNewObject(const QString &entityName);
    // Inserts an object made by the caller (not yet in a context); the context takes it over.
    bool insertObject(ManagedObject *object, Error *error = nullptr);
    void deleteObject(ManagedObject *object);
    // IDs are permanent from insert: always true.
    bool obtainPermanentIDs(const QList<ManagedObject *> &objects, Error *error = nullptr);

    ManagedObject *objectRegisteredForID(const ObjectID &id) const;
    // The registered object or a fault for it (never checks the store).
    ManagedObject *objectWithID(const ObjectID &id);
    // The object with its values; null and 133000 when it is not in the store (or parent), or
    // deleted here.
    ManagedObject *existingObjectWithID(const ObjectID &id, Error *error = nullptr);

    QList<ManagedObject *> registeredObjects() const;
    QList<ManagedObject *> insertedObjects() const;
    QList<ManagedObject *> updatedObjects() const;
    QList<ManagedObject *> deletedObjects() const;
    bool hasChanges() const;

    void processPendingChanges();
    // Discards every change since the last save.
    void rollback();
    // Turns \a object into a fault (discarding its changes), or with \a mergeChanges reloads
    // its saved values and keeps its own changes on top: observers hear every attribute and
    // every loaded relationship that changes, awakeFromSnapshotEvents(SnapshotEventRefresh)
    // runs, and an object whose values changed is listed under "refreshed" in the next
    // objects-did-change notification.
    void refreshObject(ManagedObject *object, bool mergeChanges);
    void refreshAllObjects();
    // Forgets every object (they are destroyed; pointers to them must not be used any more).
    void reset();

    // --- Saving and merging ---------------------------------------------------------------

    bool save(Error *error = nullptr);

    // What a save hook is told: before the save does anything, and once it is over.
    enum class SaveStage { WillSave, DidSave };
    // Runs on the context's queue at the start of every save() (\a stage WillSave, \a saved
    // false) and at its end (DidSave, \a saved the result), whatever the outcome: also when
    // there was nothing to save, validation failed or the store refused the write. Only this
    // context's own saves call it (a child's save into this context does not). One hook per
    // context; a new one replaces the old, an empty one removes it.
    using SaveHook
        = std::function<void(ManagedObjectContext &context, SaveStage stage, bool saved)>;
    void setSaveHook(SaveHook hook);
    // Applies another context's did-save notification (over the same store) to this context,
    // on this context's queue: updated objects are refreshed with their own changes kept,
    // deleted ones dropped; the merged objects are reported in this context's notification.
    void mergeChangesFromContextDidSave(const Notification &didSave);

    // --- Fetching -------------------------------------------------------------------------

    [[nodiscard]] std::optional<QList<ManagedObject *>> fetch(const FetchRequest &request,
                                                              Error *error = nullptr);
    [[nodiscard]] std::optional<QList<ObjectID>> fetchObjectIDs(const FetchRequest &request,
                                                                Error *error = nullptr);
    [[nodiscard]] std::optional<qint64> count(const FetchRequest &request, Error *error = nullptr);
    // Stored rows of the store (saved state, no pending changes): attributes as stored (bytes
    // of transformables), to-ones and to-one key paths as object IDs, nil values left out.
    [[nodiscard]] std::optional<QList<StoreRow>> fetchDictionaries(const FetchRequest &request,
                                                                   Error *error = nullptr);
    // The same rows with the pending changes of this context and its ancestors laid over them,
    // as the context sees its objects: rows of objects deleted there are left out, and each
    // object inserted or changed there gives a row of its current values instead of its stored
    // one (appended after the stored rows). The rows are those of the objects fetch() finds.
    // Without a predicate this is one row query; with one, the rows of the whole entity are
    // read and narrowed to the objects fetchObjectIDs() finds. Sort descriptors, limit and
    // offset are not supported here (hard assertion); a child context asks its parent on the
    // parent's queue.
    [[nodiscard]] std::optional<QList<StoreRow>>
    fetchDictionariesIncludingPendingChanges(const FetchRequest &request, Error *error = nullptr);
    // The objects of \a entityName (subentities included) as this context sees them, as IDs
    // only (see StoreIDRows): each object's ID and the destinations of its to-ones \a toOnes.
    // The store's rows come in key order, with the pending changes of this context and its
    // ancestors laid over them as fetchDictionariesIncludingPendingChanges() lays them: objects
    // deleted there are left out, and each object inserted or changed there gives its current
    // destinations instead of its stored ones, after the stored rows. The store reads only the
    // key columns and makes no value map per row. Each to-one must be stored as a key column
    // (else nullopt and a request error). A child context asks each ancestor for its pending
    // changes on that ancestor's queue and reads the store's rows on its own.
    [[nodiscard]] std::optional<StoreIDRows>
    fetchToOneIDsIncludingPendingChanges(const QString &entityName, const QStringList &toOnes,
                                         Error *error = nullptr);

    // --- Undo, errors, attached values ----------------------------------------------------

    // Not owned: the caller keeps it alive while it is set (and clears it before destroying
    // it). Undo managers are main-thread objects, so only main contexts should have one.
    UndoManager *undoManager() const;
    void setUndoManager(UndoManager *undoManager);

    void setErrorHandler(ErrorHandler handler);
    ErrorHandler errorHandler() const;
    // Passes \a error to the handler, or logs it when there is none.
    void reportError(const Error &error);

    // Values attached to the context (any thread, each call atomic). An invalid value removes.
    QVariant userInfoValue(const QString &key) const;
    void setUserInfoValue(const QString &key, const QVariant &value);
    QVariantMap userInfo() const;
    template<class T> T userInfoValueAs(const QString &key) const
    {
        return userInfoValue(key).value<T>();
    }
    // Strong attachments of any type (a null pointer removes).
    void setAttachment(const QString &key, std::shared_ptr<void> object);
    std::shared_ptr<void> attachment(const QString &key) const;
    template<class T> std::shared_ptr<T> attachmentAs(const QString &key) const
    {
        return std::static_pointer_cast<T>(attachment(key));
    }
    // The attachment under \a key, made by \a make the first time (atomically).
    template<class T>
    std::shared_ptr<T> attachmentOrCreate(const QString &key,
                                          const std::function<std::shared_ptr<T>()> &make)
    {
        return std::static_pointer_cast<T>(
            attachmentOrCreateUntyped(key, [&]() -> std::shared_ptr<void> { return make(); }));
    }

private:
    friend struct ManagedObjectPrivate;
    friend struct ManagedObjectContextPrivate;
    bool saveChanges(Error *error); // save() without the hook
    std::shared_ptr<void>
    attachmentOrCreateUntyped(const QString &key,
                              const std::function<std::shared_ptr<void>()> &make);
    std::unique_ptr<ManagedObjectContextPrivate> const d;
};

// The managed objects of a notification's set under \a key (in no particular order).
QList<ManagedObject *> objectsInNotification(const Notification &notification, const QString &key);

} // namespace Platform
