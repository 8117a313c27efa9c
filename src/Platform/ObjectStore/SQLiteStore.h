#pragma once

#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ObjectModel.h"
#include "Platform/ObjectStore/StoreChangeSet.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {

class Error;
class SQLiteStore;
struct SQLiteStorePrivate;

// Keys of store metadata.
inline const QString StoreTypeKey = QStringLiteral("StoreType"); // "SQLite"
inline const QString StoreUUIDKey = QStringLiteral("StoreUUID"); // QString
inline const QString StoreModelNameKey = QStringLiteral("ModelName"); // QString
inline const QString StoreModelVersionIdentifiersKey
    = QStringLiteral("VersionIdentifiers"); // QStringList
inline const QString StoreModelVersionHashKey = QStringLiteral("VersionHash"); // QByteArray
inline const QString SQLiteStoreType = QStringLiteral("SQLite");

/*!
    \brief What a migration step sees: the store already on the new model (new tables and
    columns made, added attributes set to their defaults), inside the migration's transaction.

    Values of attributes the new model dropped are still readable through legacyValue() until
    the step returns; then their columns go.
*/
class StoreMigrationContext
{
public:
    virtual ~StoreMigrationContext();
    virtual SQLiteStore &store() = 0;
    virtual const ObjectModel &sourceModel() const = 0;
    // The stored value of \a attribute (a name of the source model) of the row \a id; nil when
    // there is none.
    virtual QVariant legacyValue(const ObjectID &id, const QString &attribute) = 0;
};

struct SQLiteStoreOptions
{
    // SQLITE_OPEN_READONLY: never writes, never creates a file (not even the store's journal).
    bool readOnly = false;
    // Create an empty store when the file is missing (read-write only).
    bool createIfMissing = true;
    // Older models a store may be on; a store on one of them is migrated to the store's model.
    QList<ObjectModel> migrationSourceModels;
    // Runs after the lightweight part of a migration; returning false undoes the whole migration.
    std::function<bool(StoreMigrationContext &context, Error *error)> migrationStep;
    // A store of the model's shape (same version hash) that records other version identifiers
    // opens as is, unless this is set on a read-write open: then it is migrated from the source
    // of migrationSourceModels of its hash and identifiers (the step runs, the model's
    // identifiers are recorded), or refused with 134100 when no source has them. With it set,
    // a store of another shape too migrates only from a source of its hash and identifiers.
    bool migratesOtherIdentifiers = false;
    // Told how far a migration is, from 0 to 1, rising (1 before its commit), on the opening
    // thread; not called when the store opens without one.
    std::function<void(double fraction)> migrationProgress;
    // A read-only opening of a store that is only copied whole (copyToPath()), the copy then
    // opened with the check, may leave the check of the whole file (quick_check) to the copy's
    // opening. Such a store hands out only its metadata and copies (reading rows fails, 134070).
    // Header, metadata and tables are checked either way; a read-write opening always checks
    // (unless wholeFileKnownSound).
    bool checkWholeFile = true;
    // The caller knows the file to be sound: a copy, unchanged since it was made, of a store
    // file that this process opened with the check and has written since only through its own
    // connections. The opening then leaves the check of the whole file out and the store is
    // used as after it; header, metadata and tables are checked as always.
    bool wholeFileKnownSound = false;
    // How long to wait for another connection's lock, in milliseconds.
    int busyTimeout = 10000;
};

/*!
    \brief A persistent object store on one SQLite file, with a row-level interface.

    Opening sets journal_mode=DELETE, synchronous=EXTRA (FULL, plus a sync of the folder after
    the journal is deleted, without which a committed transaction may come back as a hot journal
    after a power cut and be rolled back), fullfsync and checkpoint_fullfsync (no-ops on Linux),
    and runs quick_check (see checkWholeFile, wholeFileKnownSound). A new store is built in a
   temporary file beside the target and linked into place whole, so a crash never leaves a half-made
   store; a read-write opening removes such temporary files that a killed process left behind. A hot
   journal is first played back on a copy of the store: when the result fails the checks of an
   opening (a journal that does not belong to the store as it is), the opening fails and leaves the
   store and its journal as they are. A read-write opening raises every key counter that is missing
   or behind the stored rows to the first free key (with a log line).

    Failures of open, all CocoaErrorDomain:
    - 260 the file is missing (read-only, or createIfMissing false);
    - 256 a read-only open met a hot journal (open read-write to roll it back), or SQLite failed
      to read;
    - 259 not a store of this program: not SQLite, damaged (quick_check), no metadata, or tables
      and columns that do not match the model version it claims;
    - 134100 the store is on another model version and no migration source matches it (also
      for a newer version; with migratesOtherIdentifiers, also a store of the model's shape
      whose identifiers no source has);
    - 134110 a migration failed (the store is left as it was).

    Keys: each object's key is allocated by allocateObjectIDs() before its first save and never
    changes, so object IDs are permanent from insert. Keys count up per inheritance tree and are
    never reused, also after a crash (the allocation commits before the IDs are handed out); an
    allocation never hands out a key at or below the highest stored key of its tree, whatever
    the counter says.

    Threads: one store may be used from any thread, one call at a time (calls lock the store);
    several SQLiteStore objects may be open on one file in one process, each with its own
    connection; SQLite's locks order their writes (waiting up to busyTimeout).
*/
class SQLiteStore
{
public:
    ~SQLiteStore();

    [[nodiscard]] static std::unique_ptr<SQLiteStore> open(const QString &path,
                                                           const ObjectModel &model,
                                                           const SQLiteStoreOptions &options = {},
                                                           Error *error = nullptr);
    // The model of a store, chosen from its metadata; a null model refuses the store (134100).
    using ModelForMetadata = std::function<ObjectModel(const QVariantMap &metadata)>;
    // Opens the existing store at \a path (never creates one) with the model \a modelFor picks
    // from the metadata this opening reads, so that a caller who needs the metadata to know the
    // model opens and checks the file once, not once for the metadata and again for use. The
    // rest is as open() with that model (a hot journal is tried on a copy with the model
    // \a modelFor picks from the copy's metadata).
    [[nodiscard]] static std::unique_ptr<SQLiteStore>
    openWithModelForMetadata(const QString &path, const ModelForMetadata &modelFor,
                             const SQLiteStoreOptions &options = {}, Error *error = nullptr);
    // The metadata of the store at \a path, read without opening it for use: a read-only
    // connection that changes nothing. nullopt and \a error (as for open) on failure.
    [[nodiscard]] static std::optional<QVariantMap> metadataForStoreAtPath(const QString &path,
                                                                           Error *error = nullptr);

    QString path() const;
    QUuid storeUUID() const;
    const ObjectModel &model() const;
    bool isReadOnly() const;

    // The stored metadata plus the keys set with setMetadata().
    QVariantMap metadata() const;
    // Replaces the free-form keys (values: what JSON holds — strings, numbers, booleans, lists
    // and maps of them). The reserved keys above cannot be set.
    bool setMetadata(const QVariantMap &metadata, Error *error = nullptr);

    // \a count new permanent IDs of \a entityName (not abstract). Commits the allocation, which
    // names no file: it leaves the deferred file writes (FileSystem) to the next save.
    QList<ObjectID> allocateObjectIDs(const QString &entityName, int count, Error *error = nullptr);
    // The same as the first of \a count consecutive keys (nullopt on failure).
    std::optional<qint64> allocateKeys(const QString &entityName, int count,
                                       Error *error = nullptr);

    // Writes \a changes in one transaction: all of it, or nothing (then \a error says why:
    // 1570 a required value is nil, 1550 an unknown key or a value of the wrong kind, 1600 a
    // deny rule, 134030 a row to update is gone or SQLite failed).
    bool save(const StoreChangeSet &changes, StoreSaveResult *result = nullptr,
              Error *error = nullptr);

    std::optional<QList<StoreRow>> fetchRows(const FetchRequest &request, Error *error = nullptr);
    // The rows fetchRows() answers, handed to \a visit one by one in their order (a row is only
    // valid during its call, and the visitor may take its values), without a list of them all
    // when SQL does all the work.
    using RowVisitor = std::function<void(StoreRow &row)>;
    bool visitRows(const FetchRequest &request, const RowVisitor &visit, Error *error = nullptr);
    std::optional<QList<ObjectID>> fetchObjectIDs(const FetchRequest &request,
                                                  Error *error = nullptr);
    // Every row of \a entityName and its subentities, in key order, as its object ID and the
    // destinations of the to-ones \a toOnes (see StoreIDRows): only those key columns are read,
    // and no value map is made per row. Each name must be a to-one the entity stores as a key
    // column (else nullopt and a request error).
    std::optional<StoreIDRows> fetchToOneIDRows(const QString &entityName,
                                                const QStringList &toOnes, Error *error = nullptr);
    std::optional<qint64> countForFetchRequest(const FetchRequest &request, Error *error = nullptr);
    // The rows of \a ids that exist, in the order of \a ids. \a properties as in FetchRequest.
    std::optional<QList<StoreRow>> rowsForObjectIDs(const QList<ObjectID> &ids,
                                                    const QStringList &properties = {},
                                                    Error *error = nullptr);
    // The rows of \a entityNames (each its own entity, subentities not included) whose binary
    // attribute \a attribute holds one of \a values, each with \a attribute as its one value, as
    // fetchRows() with an IN condition answers them. Read in one read transaction: an entity with
    // fewer rows than there are values is read whole, otherwise each value is looked up in the
    // attribute's index with one prepared statement, in index order.
    std::optional<QList<StoreRow>> rowsWithBinaryValues(const QStringList &entityNames,
                                                        const QString &attribute,
                                                        const QSet<QByteArray> &values,
                                                        Error *error = nullptr);
    // The destinations of a to-many (in list order when ordered) or a to-one (zero or one).
    std::optional<QList<ObjectID>> relationshipTargets(const ObjectID &source,
                                                       const QString &relationship,
                                                       Error *error = nullptr);

    // Whether the store would run \a request's predicate and sort in SQL.
    bool canTranslate(const FetchRequest &request) const;

    /*!
        Writes a copy of the store as last committed to \a destination (a file path in an
        existing folder), usable while the store is open and written by other connections: the
        file is read whole through this store's connection's descriptor while a read
        transaction holds SQLite's shared lock (waiting up to busyTimeout for a writer's
        commit; page by page through SQLite's online backup when the connection is inside a
        transaction of its own), into a temporary file beside \a destination that
        is synced and renamed over it, after which the folder is synced. Stale "-journal",
        "-wal" and "-shm" files of the destination are removed before the rename so that none
        pairs with the copy. The store file itself is never opened beside SQLite, so the
        process keeps its locks on it (the fault hook's
        CopyItem, SyncFile, RenameIntoPlace and SyncFolder steps are asked on the way).
        On failure the destination file is as it was.
    */
    bool copyToPath(const QString &destination, Error *error = nullptr);

    // A full integrity_check; false and 259 when it finds damage.
    bool checkIntegrity(Error *error = nullptr);

    // Runs \a work with this store locked against every other call (from any thread).
    void performExclusively(const std::function<void()> &work);

    // A counter of the file's changes in this process: every save, open and close of a store
    // on the same file advances it, so rows read while it holds one value are still what the
    // file holds (changes written by other processes are not counted). Any thread.
    std::shared_ptr<const std::atomic<quint64>> changeCounter() const;

private:
    explicit SQLiteStore(std::unique_ptr<SQLiteStorePrivate> d);
    // \a newStoreModel makes a missing file (when the options allow it).
    static std::unique_ptr<SQLiteStore> openStore(const QString &path,
                                                  const ObjectModel &newStoreModel,
                                                  const ModelForMetadata &modelFor,
                                                  const SQLiteStoreOptions &options, Error *error);
    std::unique_ptr<SQLiteStorePrivate> const d;
};

} // namespace Platform
