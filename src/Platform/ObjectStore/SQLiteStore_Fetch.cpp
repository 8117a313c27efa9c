// Fetching rows: SQL where predicate and sort translate, memory otherwise, same results.

#include "Platform/ObjectStore/SQLiteStore.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/PagePopulation.h"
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
#include <limits>
#include <new>
#include <system_error>
#include <thread>

namespace Platform {

using namespace ValueComparison;

namespace {

Error requestError(const QString &description)
{
    return Error::make(CocoaErrorDomain, PredicateInvalidError, description);
}

// A store opened read-only without the check of the whole file (SQLiteStoreOptions::
// checkWholeFile) hands out only its metadata and copies of itself: its rows are read from a
// copy, whose opening checks it. False and 134070 for such a store.
bool mayReadRows(const SQLiteStorePrivate *d, Error *error)
{
    if (!d->options.readOnly || d->options.checkWholeFile || d->options.wholeFileKnownSound)
        return true;
    return setError(
        error,
        Error::make(CocoaErrorDomain, PersistentStoreOperationError,
                    QStringLiteral("The store at %1 was opened only to be copied.").arg(d->path)));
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
        // Only the key, the entity name and the wanted columns are selected: SQLite reads every
        // selected column of every row, long texts and blobs included.
        if (!m_wanted.isEmpty()) {
            QStringList selected = m_columns.mid(0, 2);
            for (qsizetype i = 2; i < m_columns.size(); ++i)
                if (m_wanted.contains(m_columns[i].mid(2)))
                    selected += m_columns[i];
            m_columns = std::move(selected);
        }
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

    // Fills \a row (its entries refilled in place, their room kept); false for a row of an
    // entity the model lacks.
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
        // The row's entries are refilled in place: a key that stays at its position is not
        // copied again, and each value is made once and moved in.
        qsizetype filled = 0;
        for (const ReadPlan::Column &column : plan->columns) {
            QVariant stored = statement.column(column.index);
            if (isNil(stored))
                continue;
            if (column.attribute) {
                row.values.assign(filled++, column.key,
                                  valueFromStorage(*column.attribute, std::move(stored)));
            } else {
                row.values.assign(filled++, column.key,
                                  QVariant::fromValue(ObjectID(column.destination,
                                                               stored.toLongLong(), d->storeUUID)));
            }
        }
        row.values.truncate(filled);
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
    sqlite3 *const connection = sqlite3_db_handle(statement.get());
    for (;;) {
        bool read = false;
        {
            // A row is a step and several column reads: the connection's mutex is taken once
            // for them all (not while the visitor runs).
            const SQLiteConnectionHold held(connection);
            if ((rc = statement.step()) != SQLITE_ROW)
                break;
            read = reader.read(statement, row);
        }
        if (!read) {
            setError(error,
                     Error::make(CocoaErrorDomain, FileReadCorruptFileError,
                                 QStringLiteral("A row names an entity the model lacks.")));
            return std::nullopt;
        }
        if (streamed) {
            visit(row);
        } else {
            rows += std::move(row);
            row = StoreRow();
        }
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
        for (StoreRow &kept : rows)
            visit(kept);
        rows.clear();
    }
    return rows;
}

std::optional<QList<StoreRow>> SQLiteStore::fetchRows(const FetchRequest &request, Error *error)
{
    QMutexLocker locker(&d->mutex);
    if (!mayReadRows(d.get(), error))
        return std::nullopt;
    return fetchRowsLocked(d.get(), request, false, error);
}

bool SQLiteStore::visitRows(const FetchRequest &request, const RowVisitor &visit, Error *error)
{
    QMutexLocker locker(&d->mutex);
    if (!mayReadRows(d.get(), error))
        return false;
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
    if (!mayReadRows(d.get(), error))
        return std::nullopt;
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

namespace {

// How the ID rows of a large table are read: in ranges of keys side by side, the first on the
// store's own connection and each other one on a read-only connection of its own to the same
// file, once the table spans this many keys and the machine has cores to spare.
std::atomic<int> idRowRangesSetting { -1 }; // -1: by the machine
std::atomic<qint64> idRowRangesMinimumKeys { 65536 };
std::atomic<qint64> idRowRangedReads { 0 };

// Room for the rows of a span of keys is reserved before they are read only up to this many
// keys: a wider span is that of a few rows far apart, which the vectors hold as they grow.
constexpr qint64 reservedRowLimit = qint64(1) << 22;

// The number of keys from \a first to \a last, at most the largest qint64 (a span from a
// negative key to a large one holds more).
qint64 keysFromTo(qint64 first, qint64 last)
{
    if (last < first)
        return 0;
    const quint64 span = quint64(last) - quint64(first);
    return span >= quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                               : qint64(span) + 1;
}

// Whether the file at the path of \a db's store file is another one than that it has open (or
// none), as SQLite tells from the file's identity on its device.
bool storeFileMoved(sqlite3 *db)
{
    int moved = 1;
    return sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved;
}

int idRowRanges(qint64 keys)
{
    const int set = idRowRangesSetting.load(std::memory_order_relaxed);
    if (keys < idRowRangesMinimumKeys.load(std::memory_order_relaxed))
        return 1;
    if (set >= 0)
        return std::max(set, 1);
    static const unsigned cores = std::thread::hardware_concurrency();
    return cores > 2 ? int(std::min(4u, cores - 1)) : 1;
}

// The IDs an ID row of one entity is made from: the row's own of key 0 and each to-one's
// destination's of key 0, so that the entity's names and the store's UUID are looked up once
// per entity, not once per ID. None where a to-one is not one stored as a key column.
struct IDRowPlan
{
    ObjectID row;
    std::vector<ObjectID> destinations;

    static std::optional<IDRowPlan> of(const EntityDescription *rowEntity,
                                       const QStringList &toOnes, const QUuid &storeUUID)
    {
        IDRowPlan plan { ObjectID(rowEntity, 0, storeUUID), {} };
        for (const QString &name : toOnes) {
            const RelationshipDescription *relationship = rowEntity->relationshipNamed(name);
            if (!relationship || relationship->isToMany()
                || relationship->storage() != RelationshipDescription::Storage::KeyColumn)
                return std::nullopt;
            plan.destinations.emplace_back(relationship->destinationEntity(), 0, storeUUID);
        }
        return plan;
    }
};

// What every part of one read of ID rows shares; read only while the parts run.
struct IDRowRead
{
    const ObjectModel &model;
    const QUuid &storeUUID;
    const EntityDescription *entity;
    const QStringList &toOnes;
    const IDRowPlan &entityPlan;
    // Whether the statement picks the rows of the entity alone (one without sub-entities below
    // the root of its tree): every row it gives is of the entity itself, and its name column is
    // not read. A root's table is read whole, so there each row's name is still checked.
    bool rowsOfOneEntity;
};

enum class IDRowsEnd { Done, Failed, Corrupt };

// Appends the rows \a statement gives to \a rows (its columns: the key, the entity's name, then
// one key column per to-one). Corrupt: a row names an entity the table cannot hold; Failed:
// SQLite failed, with its code in \a rc.
IDRowsEnd readIDRows(const IDRowRead &read, sqlite3_stmt *statement, StoreIDRows &rows, int *rc)
{
    QHash<QByteArray, IDRowPlan> plans;
    const IDRowPlan *plan = read.rowsOfOneEntity ? &read.entityPlan : nullptr;
    QByteArray lastName;
    // Several calls into the connection per row: its mutex is taken once for all rows.
    const SQLiteConnectionHold held(sqlite3_db_handle(statement));
    while ((*rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (!read.rowsOfOneEntity) {
            const char *name = reinterpret_cast<const char *>(sqlite3_column_text(statement, 1));
            const QByteArrayView nameBytes(name, name ? sqlite3_column_bytes(statement, 1) : 0);
            if (!plan || nameBytes != lastName) {
                lastName = nameBytes.toByteArray();
                auto found = plans.find(lastName);
                if (found == plans.end()) {
                    const EntityDescription *rowEntity
                        = read.model.entityNamed(QString::fromUtf8(nameBytes));
                    std::optional<IDRowPlan> made;
                    if (rowEntity && rowEntity->isKindOfEntity(read.entity))
                        made = IDRowPlan::of(rowEntity, read.toOnes, read.storeUUID);
                    if (!made)
                        return IDRowsEnd::Corrupt;
                    found = plans.insert(lastName, std::move(*made));
                }
                plan = &*found;
            }
        }
        rows.objectIDs.push_back(plan->row.withKey(sqlite3_column_int64(statement, 0)));
        for (std::size_t column = 0; column < plan->destinations.size(); ++column) {
            const int index = int(column) + 2;
            // A key column holds an integer or null, and null reads as 0: the type is asked
            // only then.
            const qint64 key = sqlite3_column_int64(statement, index);
            if (key == 0 && sqlite3_column_type(statement, index) == SQLITE_NULL)
                rows.toOnes.emplace_back();
            else
                rows.toOnes.push_back(plan->destinations[column].withKey(key));
        }
    }
    return *rc == SQLITE_DONE ? IDRowsEnd::Done : IDRowsEnd::Failed;
}

// Binds \a parameters (the entity names of the statement's condition) and the range of keys
// \a first to \a last after them.
bool bindIDRowRange(sqlite3_stmt *statement, const QVariantList &parameters, qint64 first,
                    qint64 last)
{
    int index = 1;
    for (const QVariant &parameter : parameters) {
        const QByteArray utf8 = parameter.toString().toUtf8();
        if (sqlite3_bind_text(statement, index++, utf8.constData(), int(utf8.size()),
                              SQLITE_TRANSIENT)
            != SQLITE_OK)
            return false;
    }
    return sqlite3_bind_int64(statement, index++, first) == SQLITE_OK
        && sqlite3_bind_int64(statement, index, last) == SQLITE_OK;
}

// A read-only connection of its own to the store file at \a path, for one part of a read while
// the store's connection holds its read lock (so that no write can be committed to the file
// meanwhile): none where the file's first bytes are not \a mainHeader, those the store's
// connection reads.
sqlite3 *openIDRowReader(const char *path, const QByteArray &mainHeader)
{
    if (mainHeader.size() < 100)
        return nullptr;
    sqlite3 *reader = nullptr;
    if (sqlite3_open_v2(path, &reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        sqlite3_close_v2(reader);
        return nullptr;
    }
    QString reason;
    if (storeFileHeader(reader, 100, &reason) != mainHeader
        || sqlite3_exec(reader, "PRAGMA query_only=1; PRAGMA mmap_size=1073741824", nullptr,
                        nullptr, nullptr)
            != SQLITE_OK) {
        sqlite3_close_v2(reader);
        return nullptr;
    }
    return reader;
}

// The rows of keys \a first to \a last read in \a ranges ranges side by side, each by
// \a rangedSql (the read's statement with the range's two parameters last), the first on the
// store's own connection. Called inside a read transaction of that connection, which keeps
// every write out until all parts are read, so that the parts read one state of the file.
// None where any part could not be read so (a connection, a thread or a lock not to be had, a
// failure or a corrupt row): the caller then reads the rows whole on its own connection, which
// also reports any failure as a read of the whole table does.
std::optional<StoreIDRows> readIDRowRanges(SQLiteStorePrivate *d, const IDRowRead &read,
                                           const QString &rangedSql, const QVariantList &parameters,
                                           qint64 first, qint64 last, int ranges)
{
    const char *path = sqlite3_db_filename(d->db, "main");
    if (!path || !*path)
        return std::nullopt; // a store in memory or in a temporary file
    QString reason;
    const QByteArray header = storeFileHeader(d->db, 100, &reason);
    // Another file put at the path since the store opened its own is not read, even where it
    // begins with the same bytes (a copy of it, written to since).
    if (!reason.isEmpty() || storeFileMoved(d->db))
        return std::nullopt;
    const QByteArray sql = rangedSql.toUtf8();
    struct Part
    {
        qint64 first = 0;
        qint64 last = 0;
        sqlite3 *connection = nullptr; // its own, for all parts but the first
        StoreIDRows rows;
        bool read = false;
    };
    // The span is split evenly, in wider integers than the keys': it may hold nearly as many
    // keys as a key has values. No more ranges than keys, so that each range holds one or more.
    using Wide = unsigned __int128;
    const Wide span = Wide(quint64(last) - quint64(first)) + 1;
    ranges = int(std::min<Wide>(Wide(ranges), span));
    const auto rangeFirst
        = [&](int i) { return qint64(quint64(first) + quint64(span * Wide(i) / Wide(ranges))); };
    std::vector<Part> parts(static_cast<std::size_t>(ranges));
    for (int i = 0; i < ranges; ++i) {
        Part &part = parts[std::size_t(i)];
        part.first = rangeFirst(i);
        part.last = i + 1 < ranges ? rangeFirst(i + 1) - 1 : last;
        part.rows.width = read.toOnes.size();
    }
    // The first part is read into the rows returned, reserved for the whole span (where it is not
    // too wide); each other part into rows of its own, appended to them at the end. (Their
    // memory is not made ready beside the read, as a read on one connection does: the other
    // readers' own allocations would wait on it.)
    StoreIDRows rows;
    rows.width = read.toOnes.size();
    const auto reserve = [](StoreIDRows &rows, qint64 keys) {
        if (keys > reservedRowLimit)
            return;
        rows.objectIDs.reserve(std::size_t(keys));
        rows.toOnes.reserve(std::size_t(keys) * std::size_t(rows.width));
    };
    reserve(rows, keysFromTo(first, last));
    const auto readPart = [&](Part &part, sqlite3 *connection, StoreIDRows &into) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(connection, sql.constData(), int(sql.size()), &statement, nullptr)
                == SQLITE_OK
            && bindIDRowRange(statement, parameters, part.first, part.last)) {
            int rc = SQLITE_OK;
            part.read = readIDRows(read, statement, into, &rc) == IDRowsEnd::Done;
        }
        sqlite3_finalize(statement);
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        try {
            threads.emplace_back([&, i] {
                Part &part = parts[i];
                // A part that runs out of memory stays unread (the rows are then read whole on
                // the store's connection, which reports it): an exception must not leave the
                // thread.
                try {
                    part.connection = openIDRowReader(path, header);
                    if (!part.connection)
                        return;
                    reserve(part.rows, keysFromTo(part.first, part.last));
                    readPart(part, part.connection, part.rows);
                } catch (const std::bad_alloc &) {
                    part.read = false;
                }
            });
        } catch (const std::system_error &) {
            break; // the parts without a thread stay unread
        }
    }
    // The threads read locals of this call: they are joined before anything leaves it.
    try {
        readPart(parts.front(), d->db, rows);
    } catch (const std::bad_alloc &) {
        parts.front().read = false;
    }
    for (std::thread &thread : threads)
        thread.join();
    bool complete = true;
    std::size_t rowCount = 0;
    for (Part &part : parts) {
        if (part.connection)
            sqlite3_close_v2(part.connection);
        complete = complete && part.read;
        rowCount += part.rows.objectIDs.size();
    }
    // The readers opened the file at the path: still the store's own, it was so when they did.
    if (!complete || storeFileMoved(d->db))
        return std::nullopt;
    // The room the other parts are copied into (all rows' where the span was too wide to
    // reserve it for) is made ready by as many threads as there were parts, then each part is
    // copied.
    rows.objectIDs.reserve(rowCount);
    rows.toOnes.reserve(rowCount * std::size_t(rows.width));
    {
        PagePopulation objectIDs(ranges);
        objectIDs.add(rows.objectIDs.data() + rows.objectIDs.size(),
                      (rowCount - rows.objectIDs.size()) * sizeof(ObjectID));
        objectIDs.add(rows.toOnes.data() + rows.toOnes.size(),
                      (rowCount * std::size_t(rows.width) - rows.toOnes.size()) * sizeof(ObjectID));
        objectIDs.populate();
    }
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const StoreIDRows &part = parts[i].rows;
        rows.objectIDs.insert(rows.objectIDs.end(), part.objectIDs.begin(), part.objectIDs.end());
        rows.toOnes.insert(rows.toOnes.end(), part.toOnes.begin(), part.toOnes.end());
    }
    if (rows.objectIDs.capacity() > 2 * rows.objectIDs.size() + 1024) {
        rows.objectIDs.shrink_to_fit();
        rows.toOnes.shrink_to_fit();
    }
    return rows;
}

// A read transaction of the store's connection for the time of one read, where none is open:
// the statements in it read one state of the file.
class IDRowReadTransaction
{
public:
    explicit IDRowReadTransaction(sqlite3 *db)
        : m_db(sqlite3_get_autocommit(db) ? db : nullptr)
    {
        if (m_db && sqlite3_exec(m_db, "BEGIN DEFERRED", nullptr, nullptr, nullptr) != SQLITE_OK)
            m_db = nullptr;
    }
    ~IDRowReadTransaction()
    {
        if (m_db && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    IDRowReadTransaction(const IDRowReadTransaction &) = delete;
    IDRowReadTransaction &operator=(const IDRowReadTransaction &) = delete;

    // Whether this read opened the transaction (none was open before).
    bool isOwn() const { return m_db != nullptr; }

private:
    sqlite3 *m_db;
};

} // namespace

void setIDRowRanges(int ranges, qint64 minimumKeys)
{
    idRowRangesSetting.store(ranges, std::memory_order_relaxed);
    idRowRangesMinimumKeys.store(minimumKeys, std::memory_order_relaxed);
}

qint64 idRowReadsInRanges()
{
    return idRowRangedReads.load(std::memory_order_relaxed);
}

std::optional<StoreIDRows> SQLiteStore::fetchToOneIDRows(const QString &entityName,
                                                         const QStringList &toOnes, Error *error)
{
    QMutexLocker locker(&d->mutex);
    if (!mayReadRows(d.get(), error))
        return std::nullopt;
    const EntityDescription *entity = d->model.entityNamed(entityName);
    if (!entity) {
        setError(error,
                 requestError(QStringLiteral("The model has no entity “%1”.").arg(entityName)));
        return std::nullopt;
    }
    // The destinations of each to-one for the rows of one entity: sibling entities may share a
    // key column for relationships of one name to different trees.
    const std::optional<IDRowPlan> entityPlan = IDRowPlan::of(entity, toOnes, d->storeUUID);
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
    const QString table = StoreSchema::quoted(StoreSchema::tableName(entity));
    const QString select
        = QStringLiteral("SELECT %1 FROM %2 t0 WHERE %3").arg(columns, table, where);
    const IDRowRead read {
        d->model, d->storeUUID, entity,
        toOnes,   *entityPlan,  entity->subentities().isEmpty() && entity != entity->rootEntity()
    };

    // The span of keys and the rows are read in one transaction, one state of the file.
    const IDRowReadTransaction transaction(d->db);
    // The table holds no more rows than its span of keys, which its first and last rows tell at
    // once (the key is the row ID, and each of min() and max() alone reads one end of it): the
    // vectors are reserved for that many, so that they do not grow row by row, copying and touching
    // each ID again at every doubling. A table shared with other entities may hold far fewer rows
    // of this one; the spare room is given back below, which then copies only the few rows read.
    const std::optional<QVariantList> ends = d->queryColumn(
        QStringLiteral("SELECT (SELECT min(\"pk\") FROM %1) UNION ALL SELECT (SELECT max(\"pk\") "
                       "FROM %1)")
            .arg(table),
        {}, nullptr);
    const bool spanned
        = ends && ends->size() == 2 && !ends->constFirst().isNull() && !ends->constLast().isNull();
    const qint64 firstKey = spanned ? ends->constFirst().toLongLong() : 0;
    const qint64 lastKey = spanned ? ends->constLast().toLongLong() : -1;
    const qint64 keys = keysFromTo(firstKey, lastKey);

    // A large table is read in ranges side by side, where this read holds the transaction that
    // keeps every write out meanwhile (inside a transaction of its own caller's, the other
    // connections would not see what it has written yet).
    if (const int ranges = idRowRanges(keys);
        ranges > 1 && transaction.isOwn() && d->transactionDepth == 0) {
        std::optional<StoreIDRows> rows = readIDRowRanges(
            d.get(), read,
            select + QStringLiteral(" AND t0.\"pk\" BETWEEN ? AND ? ORDER BY t0.\"pk\""),
            parameters, firstKey, lastKey, ranges);
        if (rows) {
            idRowRangedReads.fetch_add(1, std::memory_order_relaxed);
            return rows;
        }
    }

    SQLiteStatement statement(d->prepare(select + QStringLiteral(" ORDER BY t0.\"pk\""), error));
    if (!statement)
        return std::nullopt;
    if (!statement.bind(parameters)) {
        setError(error, d->sqliteError(sqlite3_errcode(d->db), QStringLiteral("Binding failed")));
        return std::nullopt;
    }
    StoreIDRows rows;
    rows.width = toOnes.size();
    if (keys > 0 && keys <= reservedRowLimit) {
        rows.objectIDs.reserve(std::size_t(keys));
        rows.toOnes.reserve(std::size_t(keys) * std::size_t(rows.width));
    }
    // The rows never outgrow the span reserved: the vectors stay where they are until the
    // population is joined.
    PagePopulation population;
    population.add(rows.objectIDs.data(), rows.objectIDs.capacity() * sizeof(ObjectID));
    population.add(rows.toOnes.data(), rows.toOnes.capacity() * sizeof(ObjectID));
    population.start();
    int rc = SQLITE_OK;
    const IDRowsEnd end = readIDRows(read, statement.get(), rows, &rc);
    population.join();
    if (end == IDRowsEnd::Corrupt) {
        setError(error,
                 Error::make(CocoaErrorDomain, FileReadCorruptFileError,
                             QStringLiteral("A row names an entity the model lacks.")));
        return std::nullopt;
    }
    if (end == IDRowsEnd::Failed) {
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
    if (!mayReadRows(d.get(), error))
        return std::nullopt;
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

namespace {

// Reads the rows of \a ids into \a access, a statement per table and batch of keys rather
// than one per row; a row not found this way is left for StoreRowAccess::rowFor().
bool readRowsByKey(SQLiteStorePrivate *d, const QList<ObjectID> &ids, StoreRowAccess &access,
                   Error *error)
{
    // So many keys go into one statement; a shorter batch repeats its last key.
    constexpr qsizetype KeysPerStatement = 200;
    QHash<const EntityDescription *, QList<qint64>> keysByRoot;
    for (const ObjectID &id : ids) {
        if (id.isNull() || id.storeUUID() != d->storeUUID)
            continue;
        if (const EntityDescription *entity = d->model.entityNamed(id.entityName()))
            keysByRoot[entity->rootEntity()].append(id.key());
    }
    for (auto it = keysByRoot.begin(); it != keysByRoot.end(); ++it) {
        QList<qint64> &keys = *it;
        if (keys.size() < 2)
            continue;
        // Sorted, the lookups walk the table in its order.
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        RowReader reader(d, it.key());
        QStringList placeholders;
        for (qsizetype i = 1; i <= KeysPerStatement; ++i)
            placeholders += QStringLiteral("?%1").arg(i);
        const QString sql
            = QStringLiteral("SELECT %1 FROM %2 t0 WHERE t0.\"pk\" IN (%3)")
                  .arg(reader.selectList(), StoreSchema::quoted(StoreSchema::tableName(it.key())),
                       placeholders.join(u','));
        for (qsizetype start = 0; start < keys.size(); start += KeysPerStatement) {
            QVariantList parameters;
            parameters.reserve(KeysPerStatement);
            for (qsizetype i = 0; i < KeysPerStatement; ++i)
                parameters += keys[std::min(start + i, keys.size() - 1)];
            SQLiteStatement statement(d->prepare(sql, error));
            if (!statement)
                return false;
            if (!statement.bind(parameters))
                return setError(
                    error,
                    d->sqliteError(sqlite3_errcode(d->db), QStringLiteral("Binding failed")));
            int rc;
            StoreRow row;
            while ((rc = statement.step()) == SQLITE_ROW) {
                if (reader.read(statement, row))
                    access.remember(row);
            }
            if (rc != SQLITE_DONE)
                return setError(error, d->sqliteError(rc, QStringLiteral("Reading rows failed")));
        }
    }
    return true;
}

} // namespace

std::optional<QList<StoreRow>> SQLiteStore::rowsForObjectIDs(const QList<ObjectID> &ids,
                                                             const QStringList &properties,
                                                             Error *error)
{
    QMutexLocker locker(&d->mutex);
    if (!mayReadRows(d.get(), error))
        return std::nullopt;
    // One read transaction for all the statements: each statement outside one takes and drops
    // the file's shared lock again.
    const bool ownTransaction
        = ids.size() > 1 && d->transactionDepth == 0 && sqlite3_get_autocommit(d->db);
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
    StoreRowAccess access(d.get(), error);
    if (!readRowsByKey(d.get(), ids, access, error)) {
        finish(false);
        return std::nullopt;
    }
    QList<StoreRow> rows;
    rows.reserve(ids.size());
    for (const ObjectID &id : ids) {
        const EntityDescription *entity = d->model.entityNamed(id.entityName());
        if (entity && !validateProperties(entity, properties, error)) {
            finish(false);
            return std::nullopt;
        }
        const StoreRow *row = access.rowFor(id);
        if (access.failed()) {
            finish(false);
            return std::nullopt;
        }
        if (!row)
            continue;
        StoreRow copy = *row;
        projectRow(copy, properties, access);
        rows += copy;
    }
    if (access.failed() || !finish(true))
        return std::nullopt;
    return rows;
}

std::optional<QList<StoreRow>> SQLiteStore::rowsWithBinaryValues(const QStringList &entityNames,
                                                                 const QString &attribute,
                                                                 const QSet<QByteArray> &values,
                                                                 Error *error)
{
    QMutexLocker locker(&d->mutex);
    if (!mayReadRows(d.get(), error))
        return std::nullopt;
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
    if (!mayReadRows(d.get(), error))
        return std::nullopt;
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
