#pragma once

// Internals of Platform::SQLiteStore shared by its implementation files; includes sqlite3.h,
// so only the store's own .cpp files include it.

#include "Platform/ObjectStore/SQLiteStore.h"
#include "Platform/ObjectStore/StoreSchema.h"

#include <QHash>
#include <QRecursiveMutex>
#include <QVarLengthArray>

#include <atomic>
#include <memory>

#include <sqlite3.h>

namespace Platform {

class Error;

// One prepared statement; reset (not finalized) when it goes out of scope. Text and blob
// parameters are bound without a copy: the statement holds (shares) their bytes until it is
// reset and its bindings cleared.
class SQLiteStatement
{
public:
    SQLiteStatement(sqlite3_stmt *statement)
        : m_statement(statement)
    { }
    SQLiteStatement(const SQLiteStatement &) = delete;
    SQLiteStatement &operator=(const SQLiteStatement &) = delete;
    ~SQLiteStatement();

    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt *get() const { return m_statement; }
    // Binds \a values (store value forms) to ?1, ?2, ...
    bool bind(const QVariantList &values);
    bool bindValue(int index, const QVariant &value);
    // Binds UTF-8 text (held like the other bound bytes).
    bool bindText(int index, const QByteArray &utf8);
    bool bindBlob(int index, const QByteArray &bytes) { return bindBytes(index, bytes, false); }
    // The same for bytes that the caller keeps, unchanged, until the bindings are cleared:
    // bound without holding them.
    bool bindLastingText(int index, const char *utf8, qsizetype size);
    bool bindLastingBlob(int index, const QByteArray &bytes);
    bool bindInteger(int index, qint64 value);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    QVariant column(int index) const;
    qint64 columnInt64(int index) const;

private:
    bool bindBytes(int index, const QByteArray &bytes, bool text);

    sqlite3_stmt *m_statement;
    QVarLengthArray<QByteArray, 4> m_held; // bytes bound since the last reset
};

// Holds a serialized connection's own mutex while the rows of a statement are read, so that
// the step and the column reads of each row re-enter it (held by this thread) instead of taking
// it once per call. Nothing for a connection without one.
class SQLiteConnectionHold
{
public:
    explicit SQLiteConnectionHold(sqlite3 *db)
        : m_mutex(db ? sqlite3_db_mutex(db) : nullptr)
    {
        if (m_mutex)
            sqlite3_mutex_enter(m_mutex);
    }
    ~SQLiteConnectionHold()
    {
        if (m_mutex)
            sqlite3_mutex_leave(m_mutex);
    }
    SQLiteConnectionHold(const SQLiteConnectionHold &) = delete;
    SQLiteConnectionHold &operator=(const SQLiteConnectionHold &) = delete;

private:
    sqlite3_mutex *m_mutex;
};

struct SQLiteStorePrivate
{
    QString path;
    ObjectModel model;
    std::unique_ptr<StoreSchema> schema;
    SQLiteStoreOptions options;
    sqlite3 *db = nullptr;
    QUuid storeUUID;
    QVariantMap metadata;
    // Prepared statements by their SQL: more than one where a statement of that SQL was still
    // being stepped when it was asked for again (a row visitor that fetches the same way).
    QHash<QString, QList<sqlite3_stmt *>> statements;
    mutable QRecursiveMutex mutex;
    int transactionDepth = 0;
    // Shared by the stores open on this file in this process (see SQLiteStore::changeCounter).
    std::shared_ptr<std::atomic<quint64>> changeCounter;

    ~SQLiteStorePrivate();

    // Advances the change counter: values read before may be out of date.
    void noteChange()
    {
        if (changeCounter)
            changeCounter->fetch_add(1);
    }

    // A cached statement for \a sql; null and \a error on failure.
    sqlite3_stmt *prepare(const QString &sql, Error *error);
    // Runs \a sql to its end with \a parameters.
    bool execute(const QString &sql, const QVariantList &parameters, Error *error);
    // Runs \a sql and returns the first column of each row.
    std::optional<QVariantList> queryColumn(const QString &sql, const QVariantList &parameters,
                                            Error *error);
    Error sqliteError(int code, const QString &what) const;

    bool begin(Error *error);
    // Commits; the outermost commit first makes durable the deferred file writes of the
    // folders holding the store, unless \a namesNoFiles tells that nothing it stores can name
    // a file.
    bool commit(Error *error, bool namesNoFiles = false);
    void rollback();

    bool readMetadata(Error *error);
    bool writeMetadata(const QVariantMap &stored, Error *error);
};

// Undoes a transaction (or savepoint, when nested) unless it was committed.
class Transaction
{
public:
    explicit Transaction(SQLiteStorePrivate *d)
        : m_d(d)
    { }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    ~Transaction()
    {
        if (m_open)
            m_d->rollback();
    }
    bool begin(Error *error) { return m_open = m_d->begin(error); }
    bool commit(Error *error, bool namesNoFiles = false)
    {
        m_open = false;
        return m_d->commit(error, namesNoFiles);
    }

private:
    SQLiteStorePrivate *m_d;
    bool m_open = false;
};

// The destinations of \a relationship from \a source, in list order when ordered (to-ones give
// zero or one). IDs name the relationship's destination entity (SQLiteStore_Fetch.cpp).
std::optional<QList<ObjectID>> relationshipTargetsOf(SQLiteStorePrivate *d, const ObjectID &source,
                                                     const RelationshipDescription &relationship,
                                                     Error *error);

// Moves the store behind \a d from \a source to its model (SQLiteStore_Migration.cpp).
bool migrateStore(SQLiteStorePrivate *d, SQLiteStore &store, const ObjectModel &source,
                  Error *error);

// The first \a size bytes of the store file that \a db has open, fewer when the file is shorter;
// empty, with \a reason, when they cannot be read (SQLiteStore.cpp).
QByteArray storeFileHeader(sqlite3 *db, int size, QString *reason);

// How fetchToOneIDRows() reads a table of at least \a minimumKeys keys: in \a ranges ranges of
// keys side by side (1: on the store's own connection alone; -1: as many as the machine has
// cores to spare, up to four). For tests; the default is -1 from 65,536 keys
// (SQLiteStore_Fetch.cpp).
void setIDRowRanges(int ranges, qint64 minimumKeys);
// How many reads of ID rows were answered in ranges side by side so far (for tests).
qint64 idRowReadsInRanges();

// Converts a stored value back to an attribute's value form.
QVariant valueFromStorage(const AttributeDescription &attribute, const QVariant &stored);
QVariant valueFromStorage(const AttributeDescription &attribute, QVariant &&stored);

} // namespace Platform
