// Fetching rows: SQL where predicate and sort translate, memory otherwise, same results.

#include "Platform/ObjectStore/SQLiteStore.h"

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"
#include "Platform/ObjectStore/SQLiteStore_p.h"
#include "Platform/ObjectStore/StoreQueryTranslator.h"
#include "Platform/ObjectStore/ValueComparison.h"

#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace Platform {

using namespace ValueComparison;

namespace {

// Faults in the pages of fresh memory about to be written, on a thread of its own, while the
// rows are read into them: the first touch of each page (about 5,000 of them for the 300,000
// rows of a link table) otherwise falls to the reading thread, a trap per page. Populating
// changes no content and leaves the memory its owner's; the thread is joined before the memory
// may move or go. It populates a megabyte at a time and stops once the read is done: the room
// reserved is the table's span of keys, which may be far more than the rows it holds (most of
// them deleted), and the pages past the rows read are then not made resident. Only where the
// system populates on request, for large blocks, with cores to spare; elsewhere it does nothing.
class PagePopulation
{
public:
    void add(const void *data, std::size_t bytes)
    {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
        static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
        const std::uintptr_t begin = (std::uintptr_t(data) + page - 1) & ~(page - 1);
        const std::uintptr_t end = (std::uintptr_t(data) + bytes) & ~(page - 1);
        if (end > begin && end - begin >= minimumBytes)
            m_ranges.push_back({ begin, end - begin });
#else
        Q_UNUSED(data);
        Q_UNUSED(bytes);
#endif
    }
    void start()
    {
        static const unsigned cores = std::thread::hardware_concurrency();
        if (m_ranges.empty() || cores <= 2)
            return;
        try {
            m_thread = std::thread([ranges = m_ranges, &done = m_done] {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
                for (const Range &range : ranges)
                    for (std::size_t from = 0;
                         from < range.bytes && !done.load(std::memory_order_relaxed);
                         from += chunkBytes)
                        madvise(reinterpret_cast<void *>(range.begin + from),
                                std::min(chunkBytes, range.bytes - from), MADV_POPULATE_WRITE);
#else
                Q_UNUSED(ranges);
                Q_UNUSED(done);
#endif
            });
        } catch (const std::system_error &) {
            // No thread to be had: each page is faulted in where it is first written.
        }
    }
    // The rows are read: the pages not populated yet are left to be faulted in where they are
    // written, if ever.
    void join()
    {
        m_done.store(true, std::memory_order_relaxed);
        if (m_thread.joinable())
            m_thread.join();
    }
    ~PagePopulation()
    {
        join();
    }

private:
    static constexpr std::size_t minimumBytes = std::size_t(4) << 20;
    static constexpr std::size_t chunkBytes = std::size_t(1) << 20;
    struct Range
    {
        std::uintptr_t begin;
        std::size_t bytes;
    };
    std::vector<Range> m_ranges;
    std::atomic<bool> m_done { false };
    std::thread m_thread;
};

Error requestError(const QString &description)
{
    return Error::make(CocoaErrorDomain, PredicateInvalidError, description);
}

// How the columns of one table fill the values of rows of one entity.
struct ReadPlan
{
    struct Column
    {
        int index;
        QString key;
        const AttributeDescription *attribute = nullptr;
        const EntityDescription *destination = nullptr;
    };
    const EntityDescription *entity = nullptr;
    std::vector<Column> columns;
};

class RowReader
{
public:
    // \a wanted, when not empty, limits the values read to those keys (others stay unread).
    RowReader(SQLiteStorePrivate *d, const EntityDescription *root, const QStringList &wanted = {})
        : d(d)
        , m_root(root)
        , m_wanted(wanted.cbegin(), wanted.cend())
    {
        const StoreSchema::Table *table = d->schema->table(StoreSchema::tableName(root));
        m_columns = table->columns;
    }

    // "t0."pk", t0."ent", t0.<column>..." for SELECT.
    QString selectList() const
    {
        QStringList parts;
        for (const QString &column : m_columns)
            parts += QStringLiteral("t0.") + StoreSchema::quoted(column);
        return parts.join(QStringLiteral(", "));
    }

    std::optional<StoreRow> read(const SQLiteStatement &statement)
    {
        StoreRow row;
        if (!read(statement, row))
            return std::nullopt;
        return row;
    }

    // Fills \a row (its values emptied first, their room kept); false for a row of an entity
    // the model lacks.
    bool read(const SQLiteStatement &statement, StoreRow &row)
    {
        // Rows of one entity follow each other: the plan of the last one usually serves.
        const char *name = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 1));
        const QByteArrayView nameBytes(name, name ? sqlite3_column_bytes(statement.get(), 1) : 0);
        if (!m_lastPlan || nameBytes != m_lastName) {
            m_lastPlan = planFor(QString::fromUtf8(nameBytes));
            m_lastName = nameBytes.toByteArray();
        }
        const ReadPlan *plan = m_lastPlan;
        if (!plan)
            return false;
        row.objectID = ObjectID(plan->entity, statement.columnInt64(0), d->storeUUID);
        row.values.clear();
        row.values.reserve(qsizetype(plan->columns.size()));
        for (const ReadPlan::Column &column : plan->columns) {
            const QVariant stored = statement.column(column.index);
            if (isNil(stored))
                continue;
            if (column.attribute)
                row.values.append(column.key, valueFromStorage(*column.attribute, stored));
            else
                row.values.append(column.key,
                                  QVariant::fromValue(ObjectID(column.destination,
                                                               stored.toLongLong(), d->storeUUID)));
        }
        return true;
    }

private:
    const ReadPlan *planFor(const QString &entityName)
    {
        auto it = m_plans.find(entityName);
        if (it != m_plans.end())
            return &*it;
        const EntityDescription *entity = d->model.entityNamed(entityName);
        if (!entity || entity->rootEntity() != m_root)
            return nullptr;
        ReadPlan plan;
        plan.entity = entity;
        for (qsizetype i = 2; i < m_columns.size(); ++i) {
            const QString &column = m_columns[i];
            const QString key = column.mid(2);
            if (!m_wanted.isEmpty() && !m_wanted.contains(key))
                continue;
            if (column.startsWith(u"a_")) {
                const AttributeDescription *attribute = entity->attributeNamed(key);
                if (attribute && !attribute->isTransient())
                    plan.columns.push_back({ int(i), key, attribute, nullptr });
            } else if (column.startsWith(u"r_")) {
                const RelationshipDescription *relationship = entity->relationshipNamed(key);
                if (relationship && !relationship->isToMany())
                    plan.columns.push_back(
                        { int(i), key, nullptr, relationship->destinationEntity() });
            }
        }
        return &*m_plans.insert(entityName, plan);
    }

    SQLiteStorePrivate *d;
    const EntityDescription *m_root;
    QStringList m_columns;
    QSet<QString> m_wanted;
    QHash<QString, ReadPlan> m_plans;
    const ReadPlan *m_lastPlan = nullptr; // null also when the last name had no plan
    QByteArray m_lastName;
};

} // namespace

std::optional<QList<ObjectID>> relationshipTargetsOf(SQLiteStorePrivate *d, const ObjectID &id,
                                                     const RelationshipDescription &relationship,
                                                     Error *error)
{
    QVariantList parameters { id.key() };
    QString sql;
    if (!relationship.isToMany()) {
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE \"pk\" = ?1 AND %1 IS NOT NULL")
                  .arg(StoreSchema::quoted(StoreSchema::keyColumn(relationship.name())),
                       StoreSchema::quoted(StoreSchema::tableName(relationship.entity())));
    } else {
        QString order;
        if (relationship.isOrdered()) {
            order = relationship.storage() == RelationshipDescription::Storage::InverseKeyColumn
                ? QStringLiteral(" ORDER BY m.%1 IS NULL, m.%1, m.\"pk\"")
                      .arg(StoreSchema::quoted(
                          StoreSchema::orderColumn(relationship.inverseRelationship()->name())))
                : QStringLiteral(" ORDER BY j.%1 IS NULL, j.%1, m.\"pk\"")
                      .arg(StoreSchema::quoted(StoreSchema::joinTable(&relationship).orderColumn));
        } else {
            order = QStringLiteral(" ORDER BY m.\"pk\"");
        }
        sql = QStringLiteral("SELECT m.\"pk\" ")
            + StoreQueryTranslator::memberSource(&relationship, QStringLiteral("?1"),
                                                 QStringLiteral("m"), QStringLiteral("j"),
                                                 &parameters)
            + order;
    }
    const std::optional<QVariantList> keys = d->queryColumn(sql, parameters, error);
    if (!keys)
        return std::nullopt;
    QList<ObjectID> result;
    result.reserve(keys->size());
    for (const QVariant &key : *keys)
        result += ObjectID(relationship.destinationEntity(), key.toLongLong(), d->storeUUID);
    return result;
}

// Reads stored rows for in-memory evaluation: objects are ObjectIDs, rows load on demand.
class StoreRowAccess : public KeyValueAccess
{
public:
    StoreRowAccess(SQLiteStorePrivate *d, Error *error)
        : d(d)
        , m_error(error)
    { }

    void remember(const StoreRow &row) { m_rows.insert(row.objectID, row); }
    bool failed() const { return m_failed; }

    QVariant valueForKey(const QVariant &object, const QString &key) const override
    {
        if (object.typeId() != qMetaTypeId<ObjectID>())
            return QVariant();
        const ObjectID id = object.value<ObjectID>();
        const StoreRow *row = rowFor(id);
        if (!row)
            return QVariant();
        const EntityDescription *entity = d->model.entityNamed(row->objectID.entityName());
        if (const RelationshipDescription *relationship = entity->relationshipNamed(key);
            relationship && relationship->isToMany()) {
            const std::optional<QList<ObjectID>> targets = targetsOf(row->objectID, *relationship);
            QVariantList list;
            if (targets) {
                for (const ObjectID &target : *targets)
                    list += QVariant::fromValue(target);
            }
            return list;
        }
        return row->values.value(key);
    }

    std::optional<QList<ObjectID>> targetsOf(const ObjectID &id,
                                             const RelationshipDescription &relationship) const
    {
        std::optional<QList<ObjectID>> targets
            = relationshipTargetsOf(d, id, relationship, m_error);
        if (!targets)
            m_failed = true;
        return targets;
    }

    const StoreRow *rowFor(const ObjectID &id) const
    {
        auto it = m_rows.constFind(id);
        if (it != m_rows.cend())
            return &*it;
        if (id.storeUUID() != d->storeUUID)
            return nullptr;
        const EntityDescription *entity = d->model.entityNamed(id.entityName());
        if (!entity)
            return nullptr;
        RowReader reader(d, entity->rootEntity());
        const QString sql
            = QStringLiteral("SELECT %1 FROM %2 t0 WHERE t0.\"pk\" = ?1")
                  .arg(reader.selectList(), StoreSchema::quoted(StoreSchema::tableName(entity)));
        SQLiteStatement statement(d->prepare(sql, m_error));
        if (!statement || !statement.bind({ id.key() })) {
            m_failed = true;
            return nullptr;
        }
        const int rc = statement.step();
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE) {
                m_failed = true;
                setError(m_error, d->sqliteError(rc, QStringLiteral("Reading a row failed")));
            }
            return nullptr;
        }
        const std::optional<StoreRow> row = reader.read(statement);
        if (!row)
            return nullptr;
        return &*m_rows.insert(id, *row);
    }

private:
    SQLiteStorePrivate *d;
    Error *m_error;
    mutable bool m_failed = false;
    mutable QHash<ObjectID, StoreRow> m_rows;
};

namespace {

bool validateProperties(const EntityDescription *entity, const QStringList &properties,
                        Error *error)
{
    for (const QString &property : properties) {
        const EntityDescription *current = entity;
        const QStringList components = property.split(u'.');
        for (qsizetype i = 0; i < components.size(); ++i) {
            const bool last = i == components.size() - 1;
            if (current && current->attributeNamed(components[i]) && last)
                break;
            const RelationshipDescription *relationship
                = current ? current->relationshipNamed(components[i]) : nullptr;
            if (!relationship || (relationship->isToMany() && !last))
                return setError(error,
                                requestError(QStringLiteral("The entity %1 has no property “%2”.")
                                                 .arg(entity->name(), property)));
            current = relationship->destinationEntity();
        }
    }
    return true;
}

// Keeps only the requested properties of \a row, resolving key paths through \a access.
void projectRow(StoreRow &row, const QStringList &properties, StoreRowAccess &access)
{
    if (properties.isEmpty())
        return;
    StoreValues values;
    const QVariant object = QVariant::fromValue(row.objectID);
    for (const QString &property : properties) {
        QVariant value;
        if (!property.contains(u'.')) {
            const auto it = row.values.constFind(property);
            value = it != row.values.cend() ? *it : access.valueForKey(object, property);
            if (value.typeId() == QMetaType::QVariantList) {
                QList<ObjectID> ids;
                for (const QVariant &member : value.toList())
                    ids += member.value<ObjectID>();
                value = QVariant::fromValue(ids);
            }
        } else {
            value = access.valueForKeyPath(object, property.split(u'.'));
        }
        if (!isNil(value))
            values.insert(property, value);
    }
    row.values = values;
}

} // namespace

struct FetchPlan
{
    const EntityDescription *entity = nullptr;
    QString where; // SQL condition, including the entity restriction
    QVariantList parameters;
    std::optional<QString> predicateSql;
    std::optional<QString> orderSql;
};

static std::optional<FetchPlan> planFetch(SQLiteStorePrivate *d, const FetchRequest &request,
                                          Error *error)
{
    FetchPlan plan;
    plan.entity = d->model.entityNamed(request.entityName);
    if (!plan.entity) {
        setError(
            error,
            requestError(QStringLiteral("The model has no entity “%1”.").arg(request.entityName)));
        return std::nullopt;
    }
    if (request.predicate.hasVariables()) {
        setError(error,
                 requestError(QStringLiteral("The predicate “%1” has variables left.")
                                  .arg(request.predicate.format())));
        return std::nullopt;
    }
    if (!request.predicate.validateForEntity(plan.entity, error)
        || !validateProperties(plan.entity, request.propertiesToFetch, error))
        return std::nullopt;
    for (const SortDescriptor &descriptor : request.sortDescriptors) {
        if (!validateProperties(plan.entity, { descriptor.key() }, error))
            return std::nullopt;
    }
    const EntityDescription *root = plan.entity->rootEntity();
    if (plan.entity != root || !request.includesSubentities) {
        if (request.includesSubentities) {
            plan.where
                = QStringLiteral("t0.\"ent\" IN (%1)")
                      .arg(StoreQueryTranslator::entityNameList(plan.entity, &plan.parameters));
        } else {
            plan.parameters += plan.entity->name();
            plan.where = QStringLiteral("t0.\"ent\" = ?%1").arg(plan.parameters.size());
        }
    } else {
        plan.where = QStringLiteral("1");
    }
    if (request.evaluation != FetchRequest::Evaluation::InMemory) {
        StoreQueryTranslator translator(d->storeUUID);
        QVariantList parameters = plan.parameters;
        plan.predicateSql
            = translator.translatePredicate(request.predicate, plan.entity, &parameters);
        if (plan.predicateSql)
            plan.orderSql = translator.translateSortDescriptors(request.sortDescriptors,
                                                                plan.entity, &parameters);
        if (plan.predicateSql)
            plan.parameters = parameters;
    }
    if (request.evaluation == FetchRequest::Evaluation::SQLOnly
        && (!plan.predicateSql || !plan.orderSql)) {
        setError(error,
                 requestError(QStringLiteral("The fetch of %1 with “%2” cannot run in SQL.")
                                  .arg(request.entityName, request.predicate.format())));
        return std::nullopt;
    }
    return plan;
}

// Ends \a sql with its order: the plan's sort where SQL sorts (\a sqlOrder), then the key, so that
// rows of equal sort keys keep one order; and, where SQL sorts, with the request's limit and offset
// as two more parameters.
static void appendOrderAndLimit(QString &sql, QVariantList &parameters, const FetchPlan &plan,
                                const FetchRequest &request, bool sqlOrder)
{
    sql += QStringLiteral(" ORDER BY ");
    if (sqlOrder && !plan.orderSql->isEmpty())
        sql += *plan.orderSql + QStringLiteral(", ");
    sql += QStringLiteral("t0.\"pk\"");
    if (sqlOrder && (request.fetchLimit > 0 || request.fetchOffset > 0)) {
        parameters += request.fetchLimit > 0 ? request.fetchLimit : qint64(-1);
        parameters += request.fetchOffset;
        sql += QStringLiteral(" LIMIT ?%1 OFFSET ?%2")
                   .arg(parameters.size() - 1)
                   .arg(parameters.size());
    }
}

// \a planned, when given, is planFetch()'s plan of \a request.
std::optional<QList<StoreRow>> fetchRowsLocked(SQLiteStorePrivate *d, const FetchRequest &request,
                                               bool idsOnly, Error *error,
                                               const SQLiteStore::RowVisitor &visit = {},
                                               const FetchPlan *planned = nullptr)
{
    const std::optional<FetchPlan> plan = planned ? *planned : planFetch(d, request, error);
    if (!plan)
        return std::nullopt;
    StoreRowAccess access(d, error);
    const bool sqlWhere = plan->predicateSql.has_value();
    const bool sqlOrder = sqlWhere && plan->orderSql.has_value();
    // When SQL does all the work, read only the columns asked for.
    QStringList wanted;
    if (sqlOrder && !idsOnly) {
        const bool plain = std::all_of(request.propertiesToFetch.cbegin(),
                                       request.propertiesToFetch.cend(), [&](const QString &p) {
                                           const RelationshipDescription *r
                                               = plan->entity->relationshipNamed(p);
                                           return !p.contains(u'.') && !(r && r->isToMany());
                                       });
        if (plain)
            wanted = request.propertiesToFetch;
    } else if (sqlOrder && idsOnly) {
        wanted = { QStringLiteral("pk") }; // no value column is named so; nothing else is read
    }
    RowReader reader(d, plan->entity->rootEntity(), wanted);
    QString sql = QStringLiteral("SELECT %1 FROM %2 t0 WHERE %3")
                      .arg(reader.selectList(),
                           StoreSchema::quoted(StoreSchema::tableName(plan->entity)), plan->where);
    QVariantList parameters = plan->parameters;
    if (sqlWhere)
        sql += QStringLiteral(" AND ") + *plan->predicateSql;
    appendOrderAndLimit(sql, parameters, *plan, request, sqlOrder);
    SQLiteStatement statement(d->prepare(sql, error));
    if (!statement)
        return std::nullopt;
    if (!statement.bind(parameters)) {
        setError(error, d->sqliteError(sqlite3_errcode(d->db), QStringLiteral("Binding failed")));
        return std::nullopt;
    }
    // When SQL does all the work and the rows need nothing more, a visitor sees each row as it
    // is read, all in one reused row.
    const bool projected = !request.propertiesToFetch.isEmpty() && !wanted.isEmpty();
    const bool streamed = visit && sqlOrder && (request.propertiesToFetch.isEmpty() || projected);
    QList<StoreRow> rows;
    StoreRow row;
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW) {
        if (!reader.read(statement, row)) {
            setError(error,
                     Error::make(CocoaErrorDomain, FileReadCorruptFileError,
                                 QStringLiteral("A row names an entity the model lacks.")));
            return std::nullopt;
        }
        if (streamed)
            visit(row);
        else
            rows += row;
    }
    if (rc != SQLITE_DONE) {
        setError(error, d->sqliteError(rc, QStringLiteral("The fetch failed")));
        return std::nullopt;
    }

    if (!sqlWhere || !sqlOrder) {
        for (const StoreRow &row : std::as_const(rows))
            access.remember(row);
        QVariantList objects;
        for (const StoreRow &row : std::as_const(rows)) {
            const QVariant object = QVariant::fromValue(row.objectID);
            if (sqlWhere || request.predicate.evaluate(object, access))
                objects += object;
        }
        SortDescriptor::sortObjects(objects, request.sortDescriptors, access);
        const qint64 offset = std::min<qint64>(request.fetchOffset, objects.size());
        qint64 count = objects.size() - offset;
        if (request.fetchLimit > 0)
            count = std::min(count, request.fetchLimit);
        QList<StoreRow> kept;
        kept.reserve(count);
        for (qint64 i = offset; i < offset + count; ++i)
            kept += *access.rowFor(objects[i].value<ObjectID>());
        rows = kept;
        if (access.failed())
            return std::nullopt;
    }
    if (!idsOnly && !request.propertiesToFetch.isEmpty()) {
        // Plain attributes and to-ones are in the rows already; key paths and to-manys are read
        // through the access, which needs the rows it starts from.
        const bool simple = std::all_of(request.propertiesToFetch.cbegin(),
                                        request.propertiesToFetch.cend(), [&](const QString &p) {
                                            const RelationshipDescription *r
                                                = plan->entity->relationshipNamed(p);
                                            return !p.contains(u'.') && !(r && r->isToMany());
                                        });
        if (!simple) {
            for (StoreRow &row : rows) {
                access.remember(row);
                projectRow(row, request.propertiesToFetch, access);
            }
        } else if (!sqlWhere || !sqlOrder) {
            for (StoreRow &row : rows)
                projectRow(row, request.propertiesToFetch, access);
        }
        if (access.failed())
            return std::nullopt;
    }
    if (visit && !streamed) {
        for (const StoreRow &kept : std::as_const(rows))
            visit(kept);
        rows.clear();
    }
    return rows;
}

std::optional<QList<StoreRow>> SQLiteStore::fetchRows(const FetchRequest &request, Error *error)
{
    QMutexLocker locker(&d->mutex);
    return fetchRowsLocked(d.get(), request, false, error);
}

bool SQLiteStore::visitRows(const FetchRequest &request, const RowVisitor &visit, Error *error)
{
    QMutexLocker locker(&d->mutex);
    return fetchRowsLocked(d.get(), request, false, error, visit).has_value();
}

// The IDs of a fetch that SQL answers whole (condition, order, limit): read from the key and
// name columns alone, no row made for them. Each name met is looked up once, and each ID is
// made from that name's ID of key 0, so that the entity's names and the store's UUID are not
// looked up per row. A row of an entity outside the fetched tree is a corrupt file, as for a
// fetch of the rows.
static std::optional<QList<ObjectID>> fetchIDsBySqlLocked(SQLiteStorePrivate *d,
                                                          const FetchRequest &request,
                                                          const FetchPlan &plan, Error *error)
{
    QVariantList parameters = plan.parameters;
    QString sql = QStringLiteral("SELECT t0.\"pk\", t0.\"ent\" FROM %1 t0 WHERE %2 AND %3")
                      .arg(StoreSchema::quoted(StoreSchema::tableName(plan.entity)), plan.where,
                           *plan.predicateSql);
    appendOrderAndLimit(sql, parameters, plan, request, true);
    SQLiteStatement statement(d->prepare(sql, error));
    if (!statement)
        return std::nullopt;
    if (!statement.bind(parameters)) {
        setError(error, d->sqliteError(sqlite3_errcode(d->db), QStringLiteral("Binding failed")));
        return std::nullopt;
    }
    const EntityDescription *root = plan.entity->rootEntity();
    QList<ObjectID> ids;
    QHash<QByteArray, ObjectID> plans; // the ID of key 0 of each name met
    QByteArray lastName;
    const ObjectID *last = nullptr;
    int rc;
    {
        // Several calls into the connection per row: its mutex is taken once for all rows.
        const SQLiteConnectionHold held(sqlite3_db_handle(statement.get()));
        while ((rc = statement.step()) == SQLITE_ROW) {
            const char *name
                = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 1));
            const QByteArrayView nameBytes(name,
                                           name ? sqlite3_column_bytes(statement.get(), 1) : 0);
            if (!last || nameBytes != lastName) {
                lastName = nameBytes.toByteArray();
                auto found = plans.find(lastName);
                if (found == plans.end()) {
                    const EntityDescription *rowEntity
                        = d->model.entityNamed(QString::fromUtf8(nameBytes));
                    if (!rowEntity || rowEntity->rootEntity() != root) {
                        setError(error,
                                 Error::make(CocoaErrorDomain, FileReadCorruptFileError,
                                             QStringLiteral("A row names an entity the "
                                                            "model lacks.")));
                        return std::nullopt;
                    }
                    found = plans.insert(lastName, ObjectID(rowEntity, 0, d->storeUUID));
                }
                last = &*found;
            }
            ids.append(last->withKey(sqlite3_column_int64(statement.get(), 0)));
        }
    }
    if (rc != SQLITE_DONE) {
        setError(error, d->sqliteError(rc, QStringLiteral("The fetch failed")));
        return std::nullopt;
    }
    return ids;
}

std::optional<QList<ObjectID>> SQLiteStore::fetchObjectIDs(const FetchRequest &request,
                                                           Error *error)
{
    QMutexLocker locker(&d->mutex);
    const std::optional<FetchPlan> plan = planFetch(d.get(), request, error);
    if (!plan)
        return std::nullopt;
    if (plan->predicateSql && plan->orderSql)
        return fetchIDsBySqlLocked(d.get(), request, *plan, error);
    const std::optional<QList<StoreRow>> rows
        = fetchRowsLocked(d.get(), request, true, error, {}, &*plan);
    if (!rows)
        return std::nullopt;
    QList<ObjectID> ids;
    ids.reserve(rows->size());
    for (const StoreRow &row : *rows)
        ids += row.objectID;
    return ids;
}

std::optional<StoreIDRows> SQLiteStore::fetchToOneIDRows(const QString &entityName,
                                                         const QStringList &toOnes, Error *error)
{
    QMutexLocker locker(&d->mutex);
    const EntityDescription *entity = d->model.entityNamed(entityName);
    if (!entity) {
        setError(error,
                 requestError(QStringLiteral("The model has no entity “%1”.").arg(entityName)));
        return std::nullopt;
    }
    // The destinations of each to-one for the rows of one entity: sibling entities may share a
    // key column for relationships of one name to different trees.
    // Each row's IDs are made from the plan's IDs of key 0, so that the entity's names and the
    // store's UUID are looked up once per plan, not once per ID.
    struct Plan
    {
        ObjectID row;
        std::vector<ObjectID> destinations;
    };
    const auto planFor = [&](const EntityDescription *rowEntity) -> std::optional<Plan> {
        Plan plan { ObjectID(rowEntity, 0, d->storeUUID), {} };
        for (const QString &name : toOnes) {
            const RelationshipDescription *relationship = rowEntity->relationshipNamed(name);
            if (!relationship || relationship->isToMany()
                || relationship->storage() != RelationshipDescription::Storage::KeyColumn)
                return std::nullopt;
            plan.destinations.emplace_back(relationship->destinationEntity(), 0, d->storeUUID);
        }
        return plan;
    };
    const std::optional<Plan> entityPlan = planFor(entity);
    if (!entityPlan) {
        setError(error,
                 requestError(QStringLiteral("The entity %1 has no to-one stored as a key column "
                                             "among “%2”.")
                                  .arg(entity->name(), toOnes.join(QStringLiteral(", ")))));
        return std::nullopt;
    }
    QVariantList parameters;
    QString where = QStringLiteral("1");
    if (entity != entity->rootEntity() || !entity->subentities().isEmpty())
        where = QStringLiteral("t0.\"ent\" IN (%1)")
                    .arg(StoreQueryTranslator::entityNameList(entity, &parameters));
    QString columns = QStringLiteral("t0.\"pk\", t0.\"ent\"");
    for (const QString &name : toOnes)
        columns += QStringLiteral(", t0.") + StoreSchema::quoted(StoreSchema::keyColumn(name));
    const QString sql
        = QStringLiteral("SELECT %1 FROM %2 t0 WHERE %3 ORDER BY t0.\"pk\"")
              .arg(columns, StoreSchema::quoted(StoreSchema::tableName(entity)), where);
    SQLiteStatement statement(d->prepare(sql, error));
    if (!statement)
        return std::nullopt;
    if (!statement.bind(parameters)) {
        setError(error, d->sqliteError(sqlite3_errcode(d->db), QStringLiteral("Binding failed")));
        return std::nullopt;
    }
    StoreIDRows rows;
    rows.width = toOnes.size();
    // The table holds no more rows than its span of keys, which its first and last rows tell at
    // once (the key is the row ID, and each of min() and max() alone reads one end of it): the
    // vectors are reserved for that many, so that they do not grow row by row, copying and touching
    // each ID again at every doubling. A table shared with other entities may hold far fewer rows
    // of this one; the spare room is given back below, which then copies only the few rows read.
    const std::optional<QVariantList> span = d->queryColumn(
        QStringLiteral("SELECT (SELECT max(\"pk\") FROM %1) - (SELECT min(\"pk\") FROM %1) + 1")
            .arg(StoreSchema::quoted(StoreSchema::tableName(entity))),
        {}, nullptr);
    constexpr qint64 reservedRowLimit = qint64(1) << 22;
    if (const qint64 keys = span && !span->isEmpty() ? span->constFirst().toLongLong() : 0;
        keys > 0 && keys <= reservedRowLimit) {
        rows.objectIDs.reserve(std::size_t(keys));
        rows.toOnes.reserve(std::size_t(keys) * std::size_t(rows.width));
    }
    // The rows never outgrow the span reserved: the vectors stay where they are until the
    // population is joined.
    PagePopulation population;
    population.add(rows.objectIDs.data(), rows.objectIDs.capacity() * sizeof(ObjectID));
    population.add(rows.toOnes.data(), rows.toOnes.capacity() * sizeof(ObjectID));
    population.start();
    QHash<QByteArray, Plan> plans;
    // Where the statement picks the rows of the entity alone (one without sub-entities below
    // the root of its tree), every row it gives is of the entity itself: its name column is not
    // read. A root's table is read whole, so there each row's name is still checked: a row of
    // an entity the tree cannot hold is a corrupt file, as for a fetch of the rows.
    const bool rowsOfOneEntity = entity->subentities().isEmpty() && entity != entity->rootEntity();
    const Plan *plan = rowsOfOneEntity ? &*entityPlan : nullptr;
    QByteArray lastName;
    int rc;
    // Several calls into the connection per row: its mutex is taken once for all rows.
    const SQLiteConnectionHold held(sqlite3_db_handle(statement.get()));
    while ((rc = statement.step()) == SQLITE_ROW) {
        const char *name = rowsOfOneEntity
            ? nullptr
            : reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 1));
        const QByteArrayView nameBytes(name, name ? sqlite3_column_bytes(statement.get(), 1) : 0);
        if (!rowsOfOneEntity && (!plan || nameBytes != lastName)) {
            lastName = nameBytes.toByteArray();
            auto found = plans.find(lastName);
            if (found == plans.end()) {
                const EntityDescription *rowEntity
                    = d->model.entityNamed(QString::fromUtf8(nameBytes));
                std::optional<Plan> made;
                if (rowEntity && rowEntity->isKindOfEntity(entity))
                    made = planFor(rowEntity);
                if (!made) {
                    setError(error,
                             Error::make(CocoaErrorDomain, FileReadCorruptFileError,
                                         QStringLiteral("A row names an entity the model lacks.")));
                    return std::nullopt;
                }
                found = plans.insert(lastName, *made);
            }
            plan = &*found;
        }
        rows.objectIDs.push_back(plan->row.withKey(statement.columnInt64(0)));
        for (std::size_t column = 0; column < plan->destinations.size(); ++column) {
            const int index = int(column) + 2;
            // A key column holds an integer or null, and null reads as 0: the type is asked
            // only then.
            const qint64 key = sqlite3_column_int64(statement.get(), index);
            if (key == 0 && sqlite3_column_type(statement.get(), index) == SQLITE_NULL)
                rows.toOnes.emplace_back();
            else
                rows.toOnes.push_back(plan->destinations[column].withKey(key));
        }
    }
    population.join();
    if (rc != SQLITE_DONE) {
        setError(error, d->sqliteError(rc, QStringLiteral("The fetch failed")));
        return std::nullopt;
    }
    if (rows.objectIDs.capacity() > 2 * rows.objectIDs.size() + 1024) {
        rows.objectIDs.shrink_to_fit();
        rows.toOnes.shrink_to_fit();
    }
    return rows;
}

std::optional<qint64> SQLiteStore::countForFetchRequest(const FetchRequest &request, Error *error)
{
    QMutexLocker locker(&d->mutex);
    const std::optional<FetchPlan> plan = planFetch(d.get(), request, error);
    if (!plan)
        return std::nullopt;
    if (!plan->predicateSql || request.fetchLimit > 0 || request.fetchOffset > 0) {
        const std::optional<QList<StoreRow>> rows = fetchRowsLocked(d.get(), request, true, error);
        if (!rows)
            return std::nullopt;
        return rows->size();
    }
    // Without a condition SQLite counts the entries of the smallest index instead of reading
    // every row (a table of quotations holds every locator record in its rows).
    const bool everyRow = plan->where == u"1" && *plan->predicateSql == u"1";
    const QString table = StoreSchema::quoted(StoreSchema::tableName(plan->entity));
    const QString sql = everyRow ? QStringLiteral("SELECT count(*) FROM %1 t0").arg(table)
                                 : QStringLiteral("SELECT count(*) FROM %1 t0 WHERE %2 AND %3")
                                       .arg(table, plan->where, *plan->predicateSql);
    const std::optional<QVariantList> count = d->queryColumn(sql, plan->parameters, error);
    if (!count)
        return std::nullopt;
    return count->value(0).toLongLong();
}

std::optional<QList<StoreRow>> SQLiteStore::rowsForObjectIDs(const QList<ObjectID> &ids,
                                                             const QStringList &properties,
                                                             Error *error)
{
    QMutexLocker locker(&d->mutex);
    StoreRowAccess access(d.get(), error);
    QList<StoreRow> rows;
    for (const ObjectID &id : ids) {
        const EntityDescription *entity = d->model.entityNamed(id.entityName());
        if (entity && !validateProperties(entity, properties, error))
            return std::nullopt;
        const StoreRow *row = access.rowFor(id);
        if (access.failed())
            return std::nullopt;
        if (!row)
            continue;
        StoreRow copy = *row;
        projectRow(copy, properties, access);
        rows += copy;
    }
    if (access.failed())
        return std::nullopt;
    return rows;
}

std::optional<QList<StoreRow>> SQLiteStore::rowsWithBinaryValues(const QStringList &entityNames,
                                                                 const QString &attribute,
                                                                 const QSet<QByteArray> &values,
                                                                 Error *error)
{
    QMutexLocker locker(&d->mutex);
    QList<StoreRow> rows;
    if (values.isEmpty())
        return rows;
    // One read transaction for all the statements: each statement outside one takes and drops
    // the file's shared lock again.
    const bool ownTransaction = d->transactionDepth == 0 && sqlite3_get_autocommit(d->db);
    if (ownTransaction && !d->execute(QStringLiteral("BEGIN"), {}, error))
        return std::nullopt;
    // Ends the read transaction; one that cannot be committed is rolled back, so that none is
    // left open for the next save to trip over.
    const auto finish = [&](bool ok) {
        if (!ownTransaction)
            return ok;
        if (ok && d->execute(QStringLiteral("COMMIT"), {}, error))
            return true;
        if (!sqlite3_get_autocommit(d->db))
            d->execute(QStringLiteral("ROLLBACK"), {}, nullptr);
        return false;
    };
    // Sorted, the lookups walk the index in its order.
    QList<QByteArray> sorted;
    static const char empty = 0;
    for (const QString &name : entityNames) {
        FetchRequest request(name);
        request.includesSubentities = false;
        request.propertiesToFetch = { attribute };
        const std::optional<FetchPlan> plan = planFetch(d.get(), request, error);
        if (!plan) {
            finish(false);
            return std::nullopt;
        }
        const AttributeDescription *description = plan->entity->attributeNamed(attribute);
        if (!description) {
            setError(
                error,
                requestError(QStringLiteral("%1 has no attribute “%2”.").arg(name, attribute)));
            finish(false);
            return std::nullopt;
        }
        const QString table = StoreSchema::quoted(StoreSchema::tableName(plan->entity));
        const QString column
            = QStringLiteral("t0.") + StoreSchema::quoted(StoreSchema::attributeColumn(attribute));
        // Counted no further than the values: all that matters is whether the entity has more
        // rows than there are values to look up, and a large table is not walked to its end.
        const std::optional<QVariantList> count = d->queryColumn(
            QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 t0 WHERE %2 LIMIT %3)")
                .arg(table, plan->where)
                .arg(values.size() + 1),
            plan->parameters, error);
        if (!count) {
            finish(false);
            return std::nullopt;
        }
        const qint64 stored = count->value(0).toLongLong();
        if (stored == 0)
            continue;
        const bool whole = stored <= values.size();
        SQLiteStatement statement(
            d->prepare(whole ? QStringLiteral("SELECT t0.\"pk\", %1 FROM %2 t0 WHERE %3")
                                   .arg(column, table, plan->where)
                             : QStringLiteral("SELECT t0.\"pk\" FROM %1 t0 WHERE %2 AND %3 = ?%4")
                                   .arg(table, plan->where, column)
                                   .arg(plan->parameters.size() + 1),
                       error));
        if (!statement) {
            finish(false);
            return std::nullopt;
        }
        if (!statement.bind(plan->parameters)) {
            setError(error,
                     d->sqliteError(sqlite3_errcode(d->db), QStringLiteral("Binding failed")));
            finish(false);
            return std::nullopt;
        }
        int rc = SQLITE_DONE;
        if (whole) {
            while ((rc = statement.step()) == SQLITE_ROW) {
                const QVariant value = valueFromStorage(*description, statement.column(1));
                if (isNil(value))
                    continue;
                const QByteArray bytes = value.toByteArray();
                if (!values.contains(bytes))
                    continue;
                StoreRow row { ObjectID(plan->entity, statement.columnInt64(0), d->storeUUID), {} };
                row.values.append(attribute, QVariant(bytes));
                rows.append(std::move(row));
            }
        } else {
            if (sorted.isEmpty()) {
                sorted = QList<QByteArray>(values.cbegin(), values.cend());
                std::sort(sorted.begin(), sorted.end());
            }
            const int index = int(plan->parameters.size()) + 1;
            sqlite3_stmt *raw = statement.get();
            for (const QByteArray &value : std::as_const(sorted)) {
                // A zero-length blob needs a pointer that is not null, or it binds NULL.
                sqlite3_bind_blob(raw, index, value.isEmpty() ? &empty : value.constData(),
                                  int(value.size()), SQLITE_STATIC);
                while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
                    StoreRow row {
                        ObjectID(plan->entity, sqlite3_column_int64(raw, 0), d->storeUUID), {}
                    };
                    row.values.append(attribute, QVariant(value));
                    rows.append(std::move(row));
                }
                sqlite3_reset(raw);
                if (rc != SQLITE_DONE)
                    break;
            }
        }
        if (rc != SQLITE_DONE) {
            setError(error, d->sqliteError(rc, QStringLiteral("A query failed")));
            finish(false);
            return std::nullopt;
        }
    }
    if (!finish(true))
        return std::nullopt;
    return rows;
}

std::optional<QList<ObjectID>>
SQLiteStore::relationshipTargets(const ObjectID &source, const QString &relationship, Error *error)
{
    QMutexLocker locker(&d->mutex);
    const EntityDescription *entity = d->model.entityNamed(source.entityName());
    const RelationshipDescription *description
        = entity ? entity->relationshipNamed(relationship) : nullptr;
    if (!description) {
        setError(error,
                 requestError(QStringLiteral("%1 has no relationship “%2”.")
                                  .arg(source.debugDescription(), relationship)));
        return std::nullopt;
    }
    if (source.storeUUID() != d->storeUUID)
        return QList<ObjectID>();
    StoreRowAccess access(d.get(), error);
    return access.targetsOf(source, *description);
}

bool SQLiteStore::canTranslate(const FetchRequest &request) const
{
    QMutexLocker locker(&d->mutex);
    FetchRequest probe = request;
    probe.evaluation = FetchRequest::Evaluation::SQLOnly;
    return planFetch(d.get(), probe, nullptr).has_value();
}

} // namespace Platform
