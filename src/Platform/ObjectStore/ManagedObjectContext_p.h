#pragma once

// The inside of a context, shared by its implementation files and the managed objects.

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ManagedObject_p.h"
#include "Platform/ObjectStore/ObjectModel.h"
#include "Platform/ObjectStore/ObjectRegistry.h"
#include "Platform/ObjectStore/OrderedObjectSet.h"
#include "Platform/ObjectStore/StoreChangeSet.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace Platform {

class DispatchQueue;
class PersistentStore;

// Reads predicates and sort keys from managed objects (objects held as objectVariant()): they
// compare as their object IDs, so in-memory evaluation agrees with the store's.
class ManagedObjectKeyValueAccess : public KeyValueAccess
{
public:
    QVariant valueForKey(const QVariant &object, const QString &key) const override;
    QVariant comparableValue(const QVariant &value) const override;
    static const ManagedObjectKeyValueAccess &shared();
};

// The changes of a child save, by ID, as the parent applies them.
struct ContextChanges
{
    struct Row
    {
        ObjectID id;
        const EntityDescription *entity = nullptr;
        ObjectSnapshot values;
        QStringList keys; // updated rows: the keys that changed (the others are not to be read)
        // Updated rows: for each changed to-many, the members the child had read (what it
        // started from), in relationship order; nullopt elsewhere. The parent applies the
        // members added and removed since, so that its own unsaved changes stay.
        QList<std::optional<QList<ObjectID>>> read;
    };
    QList<Row> inserted;
    QList<Row> updated;
    QList<ObjectID> deleted;
};

// One object's part of an undo step: its state before and after the batch.
struct UndoRecord
{
    ManagedObject *object = nullptr;
    bool existedBefore = true;
    bool existsAfter = true;
    ObjectState before;
    ObjectState after;
};

// An updated object's state before and after the changes of one did-change notification.
struct EventStates
{
    ObjectState before;
    ObjectState after;
};

// \a objects in ID order: by key, and objects of equal keys (of different entity trees) by
// their whole ID.
QList<ManagedObject *> sortedByID(const OrderedObjectSet &objects);

struct ManagedObjectContextPrivate
{
    ManagedObjectContext *q = nullptr;
    ManagedObjectContext::ConcurrencyType type;
    // The states before and after the changes of the updated objects while their did-change
    // notification is posted (changedValuesForCurrentEvent()).
    QHash<const ManagedObject *, EventStates> currentEventStates;
    std::shared_ptr<DispatchQueue> queue; // private kind only
    std::recursive_mutex executionLock; // held while work of a private context runs
    std::shared_ptr<PersistentStoreCoordinator> coordinator;
    std::shared_ptr<ManagedObjectContext> parent;
    ObjectModel model;
    QString name;
    // Reset in the destructor: queued work and undo actions check it before touching the
    // context.
    std::shared_ptr<bool> alive;

    ObjectRegistry registered; // owned
    // The change counter of the store that faults were fetched from with their values.
    std::shared_ptr<const std::atomic<quint64>> prefetchCounter;
    QSet<ManagedObject *> graveyard; // owned: deleted and saved, or removed by undo
    // Rows known to be gone: deleted by a merged save, or found missing when a fault loaded.
    // Relationships that still name them resolve without them.
    QSet<ObjectID> goneIDs;
    // Objects a merged deletion cascaded to here, however deep: no undo or redo brings them
    // back.
    QSet<const ManagedObject *> cascadedByMerges;

    // Since the last save.
    OrderedObjectSet inserted;
    OrderedObjectSet updated;
    OrderedObjectSet deleted;
    // The pending batch.
    QList<ManagedObject *> batch;
    QList<ManagedObject *> deletesToProcess;
    bool processing = false;
    bool processScheduled = false;
    // Set while an undo or redo step restores states: the next processing fires the
    // snapshot hook with these flags.
    QHash<ManagedObject *, SnapshotEventFlags> snapshotEvents;
    // Objects whose values a refresh changed since the last notification ("refreshed").
    QSet<ManagedObject *> refreshed;
    // Counts the changes no notification announces: objects whose unsaved changes a refresh
    // without merge dropped (they turn into faults and read their rows again).
    quint64 unannouncedChanges = 0;

    // A root context: the stored rows found by the value of a binary attribute (see
    // fetchDataRowsIncludingPendingChanges()), kept while the store's change counter reads \c at.
    struct StoredRowsByValue
    {
        std::shared_ptr<const std::atomic<quint64>> counter;
        quint64 at = 0;
        QString attribute;
        QStringList entityNames;
        QSet<QByteArray> asked;
        QHash<QByteArray, QList<StoreRow>> rows;
    };
    std::optional<StoredRowsByValue> storedRowsByValue;

    UndoManager *undoManager = nullptr;
    NotificationCenter::ObserverToken checkpointToken = 0;
    ManagedObjectContext::ErrorHandler errorHandler;
    ManagedObjectContext::SaveHook saveHook;

    mutable std::mutex userInfoMutex;
    QVariantMap userInfo;
    QHash<QString, std::shared_ptr<void>> attachments;

    // The entities last asked for by name, with their registered factories as of the model's
    // registry generation \c generation: inserting many objects of a few entities hashes no
    // name and takes no registry lock per object.
    struct KnownEntity
    {
        QString name;
        const EntityDescription *entity = nullptr;
        ManagedObjectFactory factory;
        quint64 generation = 0;
    };
    std::array<KnownEntity, 4> knownEntities;
    size_t nextKnownEntity = 0;

    // --- objects ---
    // The entity named \a name (null when the model has none) and its known entry.
    const EntityDescription *entityNamed(const QString &name);
    ManagedObject *makeObject(const EntityDescription &entity);
    void registerObject(ManagedObject *object, const ObjectID &id);
    ManagedObject *registerFault(const ObjectID &id);
    // The object for a member ID while resolving relationships: null when deleted here.
    ManagedObject *memberForID(const ObjectID &id);
    void noteChange(ManagedObjectPrivate *object);
    void scheduleProcessing();
    void noteDeleted(ManagedObjectPrivate *object);

    // --- loading from the parent or the store ---
    std::optional<ObjectSnapshot> loadSnapshot(const ObjectID &id, Error *error = nullptr);
    // The snapshots of \a ids that exist, each as loadSnapshot() would give it, with one visit
    // to each ancestor and one read of the store for all of them.
    QHash<ObjectID, ObjectSnapshot> loadSnapshots(const QList<ObjectID> &ids);
    // loadSnapshot() for the fault of \a object as it fires. In a child context that has fired
    // FaultBatchFrom faults one by one, the faults registered at the next keys of the same
    // entity tree come along in the same visit to the parent (up to FaultBatchSize in all):
    // their values are applied at once and they are added to \a batch, for the firing fault to
    // awake once it has awoken itself. A look that finds none starts the count again.
    std::optional<ObjectSnapshot> loadFaultSnapshot(ManagedObject *object,
                                                    QList<ManagedObject *> *batch);
    static constexpr qint64 FaultBatchFrom = 16;
    static constexpr qint64 FaultBatchSize = 256;
    qint64 faultsLoadedAlone = 0;
    bool loadingFaultBatch = false;
    std::optional<QList<ObjectID>> loadRelationship(const ObjectID &id,
                                                    const RelationshipDescription &relationship);
    PersistentStore *store() const; // the root's store; null without exactly one
    ManagedObjectContext *rootContext();

    // --- processing ---
    // Applies the delete rules of the objects deleted since the last call (fetches and counts
    // run it first, so they see cascades and nullified references).
    void applyPendingDeletes();
    void applyDeleteRules(ManagedObject *object);
    // Loads the relationships that the delete rules of \a object will read (the same reads,
    // earlier), while its values are its own: once a change shares them with the saved and
    // batch-start states, each load there copies all three.
    void resolveForDeletion(ManagedObjectPrivate *object);
    void nullifyInverselessReferences(const QSet<ManagedObject *> &deletedNow);
    // Objects and to-ones that a save set to an object deleted here (the refreshed value reads
    // nil), with that object; gathered while a merge refreshes.
    using NamedByDeletions = QHash<std::pair<ManagedObject *, int>, ManagedObject *>;
    NamedByDeletions *namedByDeletionsHere = nullptr;
    // After a merge: \a object, made or changed by the other context, follows the delete rule
    // of an object deleted here (not saved yet; of one of \a deletedEntities) that its to-one
    // names, or that the save gave it (\a namedByDeletionsHere).
    void followDeletionsHere(ManagedObject *object,
                             const QSet<const EntityDescription *> &deletedEntities,
                             const NamedByDeletions &namedByDeletionsHere);
    void prefetchFollowingDeletions(const QList<ManagedObject *> &objects,
                                    const QSet<const EntityDescription *> &deletedEntities);
    // After a merged deletion: the registered objects forget the rows \a ids (\a objects, those
    // registered here), loaded or still unresolved, without counting that as their change
    // (the store has cleared them already). \a changed, when given, gains every object whose
    // value changed so (a member left a relationship, or a to-one held as an ID now names none).
    void forgetGoneReferences(const QSet<ObjectID> &ids, const QSet<ManagedObject *> &objects,
                              QSet<ManagedObject *> *changed = nullptr);
    void registerUndo(const QList<UndoRecord> &records);
    void applyUndoRecords(const QList<UndoRecord> &records, bool undo);
    // \a leaving: the state the step goes from, when known (its relationship deltas tell what
    // the step changed).
    void applyState(ManagedObject *object, bool exists, const ObjectState &state,
                    SnapshotEventFlags flags, const ObjectState *leaving = nullptr);
    void postDidChange(const QSet<ManagedObject *> &inserted, const QSet<ManagedObject *> &updated,
                       const QSet<ManagedObject *> &deleted,
                       const QSet<ManagedObject *> &refreshed = {});
    void postDidChange(const ObjectSet &inserted, const ObjectSet &updated,
                       const ObjectSet &deleted, const QSet<ManagedObject *> &refreshed);
    // refreshObject() with mergeChanges: the saved values with the object's own changes on top,
    // announcing every attribute and loaded relationship that changes.
    void refreshKeepingChanges(ManagedObject *object);
    void forgetSaveState(ManagedObject *object);
    void dropObject(ManagedObject *object); // unregister into the graveyard

    // --- saving ---
    // Validates the pending changes; \a sortedInserted gets the inserted objects in ID order.
    // Inserted objects in ID order (their order in memory as well), with the set they were
    // sorted from: while the context's set is unchanged the two share their data, so
    // comparing them costs nothing.
    struct SortedObjects
    {
        OrderedObjectSet from;
        QList<ManagedObject *> objects;
    };
    bool validateChanges(Error *error, SortedObjects *sortedInserted);
    // \a sortedInserted as validateChanges() gave it.
    bool saveToStore(Error *error, const SortedObjects &sortedInserted);
    bool saveToParent(Error *error);
    ContextChanges collectChanges() const;
    void applyChildChanges(const ContextChanges &changes);
    // The objects of a child's inserted rows that are deleted here (the child undid a deletion
    // it had saved here) exist again, holding only the links that both ends still agree on;
    // the child's values then set the rest through the setters that keep inverses.
    void reviveDeletedForChild(const QList<ManagedObject *> &objects);
    // Loads the rows of each entity's objects \a rows names with one query (from two on).
    void fetchRows(const QHash<const EntityDescription *, QList<ObjectID>> &rows);
    void prefetchUpdatedRows(const ContextChanges &changes);
    void prefetchChangedToManys(const ContextChanges &changes);
    // Gives each of \a owners whose to-many at \a index is not loaded its members from
    // \a membersByOwner (the IDs read below, by owner; none: no member), in key order as a
    // relationship read on its own gives them.
    static void setLoadedMembersByOwner(const QList<ManagedObjectPrivate *> &owners, int index,
                                        const QHash<ObjectID, QList<ObjectID>> &membersByOwner);
    // \a insertedInOrder, while still sorted from the inserted objects, is the order they
    // are finished in.
    void finishSave(const QList<ObjectID> &insertedIDs, const QList<ObjectID> &updatedIDs,
                    const QList<ObjectID> &deletedIDs,
                    const SortedObjects *insertedInOrder = nullptr);

    // --- fetching ---
    // \a storeRows, when given, gets the rows the store answered with (every value of each),
    // but those of objects registered in a context between this one and the store: what such
    // an object holds is that context's to give.
    std::optional<QList<ObjectID>> fetchIDsIncludingPending(const FetchRequest &request,
                                                            Error *error,
                                                            QList<StoreRow> *storeRows = nullptr);
    QList<ManagedObject *> changedObjectsOfEntity(const FetchRequest &request) const;
    // The result of a fetch with pending changes: \a ids, the answer below, with \a changed
    // (objects changed here, or reaching changes here; each once) judged by \a request. \a
    // anyChanged: whether any object of the request's entities changed here (a sorted answer is
    // then sorted again).
    QList<ObjectID> mergeChanges(const FetchRequest &request, const QList<ObjectID> &ids,
                                 const QList<ManagedObject *> &changed, bool anyChanged);
    // The objects changed (not inserted) here that are of \a entity or a subentity.
    QList<ManagedObject *> changedObjectsOfKind(const EntityDescription *entity) const;
    // ManagedObjectContext::insertedObjectsOfEntity() (\a set 0) and updatedObjectsOfEntity()
    // (1).
    QList<ManagedObject *> objectsOfEntityInSet(const QString &entityName, int set) const;
    // The changed objects (inserted, updated, deleted, then the pending batch; each once) of
    // \a entity, or of it and its subentities, in the order a walk over those meets them.
    QList<ManagedObject *> changedObjectsOf(const EntityDescription *entity,
                                            bool subentities) const;
    // Whether any object of \a entity, or of it and its subentities, changed here.
    bool anyChangedObjectsOf(const EntityDescription *entity, bool subentities) const;
    bool anyChangedObjectsOfEntity(const FetchRequest &request) const;
    // The changed objects by entity, each with its place in that walk (the set it sits in, then
    // its place there). Kept up to date as the sets and the batch grow: objects added since the
    // last look are added to their entities' lists; a removal from any of them (or a set made
    // anew) builds the lists again. The counts and fetches between two changes each look at
    // the objects of their own entities only.
    struct ChangedByEntity
    {
        // What the lists were brought up to date with: each set's generation and size, the
        // batch's count of removals and its size.
        std::array<std::uint64_t, 3> generations {};
        std::array<qsizetype, 3> sizes {};
        quint64 batchRemovals = 0;
        qsizetype batchSize = 0;
        // One per entity met: its objects with their places, as often as the walk meets them
        // until a count or fetch first asks for them (then each once, at its first place, with
        // \c at giving where it sits in \c objects).
        struct Objects
        {
            const EntityDescription *entity = nullptr;
            QList<std::pair<qint64, ManagedObject *>> objects;
            bool once = false;
            bool ordered = true; // the objects are in the order of their places
            QHash<ManagedObject *, qsizetype> at;
        };
        QList<Objects> byEntity;
        // The changed objects of one entity filed by the value of one attribute, as the value
        // stood when each was last written. Values that compare equal under a predicate's
        // equality share a key; values whose equality is not a key's (lists, NaN, values of
        // unknown kinds) sit under unkeyedValue(), which every look takes as well.
        struct ValueIndex
        {
            const EntityDescription *entity = nullptr;
            QString attribute;
            int index = -1;
            QHash<QByteArray, QList<ManagedObject *>> objects;
            QHash<ManagedObject *, QByteArray> filed;
        };
        QList<ValueIndex> valueIndexes;
        bool built = false;
    };
    mutable ChangedByEntity changedByEntity;
    // Objects whose values were written since they were filed in a value index.
    mutable QList<ManagedObject *> valueWrites;
    // Counts the removals from the batch (see ChangedByEntity).
    quint64 batchRemovals = 0;
    const ChangedByEntity &changedObjectsByEntity() const;
    // Each of \a objects once, at its first place, in the order of the places.
    static void keepFirstPlaces(ChangedByEntity::Objects &objects);
    // The changed objects of \a entity (and its subentities when asked) that hold a value
    // equal to \a value in \a attribute, and more (never fewer): each is still to be judged.
    // nullopt when the value's kind gives no key (the caller judges every changed object).
    std::optional<QList<ManagedObject *>> changedObjectsWithValue(const EntityDescription *entity,
                                                                  bool subentities,
                                                                  const QString &attribute,
                                                                  const QVariant &value) const;
    // Whether \a object is among the changed objects of \a entity (and its subentities when
    // asked); valid after changedObjectsWithValue().
    bool isChangedObjectOf(ManagedObject *object, const EntityDescription *entity,
                           bool subentities) const;
    // Lets go of the lists above (a save is about to change the sets).
    void forgetChangedByEntity() const;
    // For a predicate through relationships: conditions ("layer IN {...}", "ANY links IN
    // {...}") that find the objects reaching an object changed here along one of its key
    // paths. Empty when no such object changed (or pending changes are not wanted).
    QList<Predicate> relatedChangeProbes(const FetchRequest &request) const;
    // Whether \a predicate reads only the evaluated object's own values (no key path through a
    // relationship), so that the objects changed at a level are judged by it alone.
    static bool readsOwnValuesOnly(const Predicate &predicate);
    // The parent's answer (with its pending changes) or the store's; \a storeRows as for
    // fetchIDsIncludingPending().
    std::optional<QList<ObjectID>> fetchIDsBelow(const FetchRequest &request, Error *error,
                                                 QList<StoreRow> *storeRows = nullptr);
    // The parent's count (with its pending changes) or the store's.
    std::optional<qint64> countBelow(const FetchRequest &request, Error *error);
    // The objects that \a probes find below, except those in \a judged.
    std::optional<QList<ManagedObject *>>
    objectsReachingChanges(const FetchRequest &request, const QList<Predicate> &probes,
                           const QList<ManagedObject *> &judged, Error *error);
    std::optional<QList<StoreRow>> fetchRowsIncludingPending(const FetchRequest &request,
                                                             Error *error);
    std::optional<StoreIDRows> fetchToOneIDsIncludingPending(const FetchRequest &request,
                                                             const QStringList &toOnes,
                                                             Error *error);
    // What the pending changes of this context and its ancestors lay over the stored to-one
    // rows of \a request's entity: every changed object's ID in \a changedIDs (its stored row
    // is left out) and in \a current, in order, the rows of those not deleted. Each level is
    // read on its own queue; the store is not read.
    void addPendingToOneIDs(const FetchRequest &request, const QStringList &toOnes,
                            QSet<ObjectID> &changedIDs, StoreIDRows &current);

    static ManagedObjectContextPrivate *get(ManagedObjectContext *context)
    {
        return context->d.get();
    }
};

// Turns managed objects among a predicate's constants into their IDs, so the store can run it.
Predicate predicateWithObjectIDs(const Predicate &predicate);
// 134070: a context without a store (no coordinator, or one without exactly one store).
Error noStoreError();
// A snapshot from a stored row (to-ones known, to-manys unknown).
ObjectSnapshot snapshotFromRow(const EntityDescription &entity, const StoreValues &values);

} // namespace Platform
