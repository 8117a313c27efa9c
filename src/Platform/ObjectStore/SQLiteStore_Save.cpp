// Saving change sets: one transaction per save, all or nothing.

#include "Platform/ObjectStore/SQLiteStore.h"

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"
#include "Platform/ObjectStore/SQLiteStore_p.h"
#include "Platform/ObjectStore/StoreQueryTranslator.h"
#include "Platform/ObjectStore/ValueComparison.h"

#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>

namespace Platform {

using namespace ValueComparison;

namespace {

// Copies of strings as UTF-8 for binding, in one block sized for the characters of all of
// them: the copies stay where they are while more are made. Only strings of ASCII characters
// are copied (their UTF-8 is one byte a character); others are left to QString::toUtf8().
class LastingText
{
public:
    explicit LastingText(qsizetype characters)
        : m_bytes(characters > 0 ? std::make_unique<char[]>(size_t(characters)) : nullptr)
        , m_left(characters)
    { }

    // The copy of \a text, or null when it is not ASCII.
    const char *copyIfAscii(const QString &text)
    {
        const qsizetype size = text.size();
        if (size > m_left)
            return nullptr;
        // Read through a view: QString::utf16() would give a null or raw-data string a buffer
        // of its own, writing to the object's value.
        const char16_t *units = QStringView(text).utf16();
        char *copy = m_bytes.get() + m_used;
        unsigned all = 0;
        for (qsizetype i = 0; i < size; ++i) {
            all |= units[i];
            copy[i] = char(units[i]);
        }
        if (all >= 0x80)
            return nullptr;
        m_used += size;
        m_left -= size;
        return size == 0 ? "" : copy;
    }

private:
    std::unique_ptr<char[]> m_bytes;
    qsizetype m_used = 0;
    qsizetype m_left = 0;
};

class SaveOperation
{
public:
    SaveOperation(SQLiteStorePrivate *d)
        : d(d)
    { }

    bool run(const StoreChangeSet &changes, StoreSaveResult *result, Error *error)
    {
        m_error = error;
        QStringList rebuiltIndexes;
        if (!dropIndexesForBulkInsert(changes, &rebuiltIndexes))
            return false;
        // Inserted rows whose every key went into the INSERT have no to-many lists to write.
        std::vector<const StoreRow *> withLists;
        for (const StoreRow &row : changes.insertedRows) {
            bool hasLists = false;
            if (!insertRow(row, &hasLists))
                return false;
            if (hasLists)
                withLists.push_back(&row);
        }
        // Made rows are filled into one row in turn; those with lists are kept for later.
        std::deque<StoreRow> madeWithLists;
        if (!changes.madeRowIDs.isEmpty() && !changes.makeRow)
            return fail(PersistentStoreSaveError, QStringLiteral("Rows to insert have no values."));
        StoreRow made;
        StoreRowView view;
        for (qsizetype i = 0; i < changes.madeRowIDs.size(); ++i) {
            if (changes.viewRow && changes.viewRow(i, view)) {
                if (!queueViewedRow(changes.madeRowIDs.at(i), view))
                    return false;
                continue;
            }
            if (!flushViewedRows())
                return false;
            made.objectID = changes.madeRowIDs.at(i);
            changes.makeRow(i, made);
            bool hasLists = false;
            if (!insertRow(made, &hasLists))
                return false;
            if (hasLists)
                withLists.push_back(&madeWithLists.emplace_back(made));
        }
        if (!flushViewedRows())
            return false;
        for (const QString &statement : std::as_const(rebuiltIndexes)) {
            if (!d->execute(statement, {}, m_error))
                return false;
        }
        for (const StoreRow &row : changes.updatedRows) {
            if (!updateRow(row))
                return false;
            withLists.push_back(&row);
        }
        for (const StoreRow *row : withLists) {
            if (!writeToManys(*row))
                return false;
        }
        if (!checkTargets())
            return false;
        QList<ObjectID> deleted;
        if (!deleteRows(changes.deletedObjectIDs, &deleted))
            return false;
        for (auto it = m_highestKeys.cbegin(); it != m_highestKeys.cend(); ++it) {
            if (!d->execute(
                    QStringLiteral("UPDATE \"tavrel_keys\" SET \"next\" = max(\"next\", ?1) "
                                   "WHERE \"tree\" = ?2"),
                    { it.value() + 1, it.key()->name() }, m_error))
                return false;
        }
        if (result)
            result->deletedObjectIDs = deleted;
        return true;
    }

private:
    // Inserting many rows into a table that holds fewer: its indexes go first and are made again
    // after the rows (\a statements gets their definitions), all in the save's transaction.
    // Building an index from the finished table sorts its keys once, where inserting row by row
    // searches every index for every row.
    bool dropIndexesForBulkInsert(const StoreChangeSet &changes, QStringList *statements)
    {
        constexpr qsizetype BulkInsertRows = 5000;
        if (changes.insertedRows.size() + changes.madeRowIDs.size() < BulkInsertRows)
            return true;
        // Counted per entity tree by the tree's interned identity: the rows of one tree come in
        // runs, so the last tree seen is almost always the row's.
        struct TreeRows
        {
            const void *tree = nullptr;
            ObjectID someID;
            qsizetype rows = 0;
        };
        std::vector<TreeRows> perTree;
        TreeRows *last = nullptr;
        const auto count = [&](const ObjectID &id) {
            const void *tree = id.treeIdentity();
            if (!last || last->tree != tree) {
                last = nullptr;
                for (TreeRows &known : perTree) {
                    if (known.tree == tree)
                        last = &known;
                }
                if (!last)
                    last = &perTree.emplace_back(TreeRows { tree, id, 0 });
            }
            ++last->rows;
        };
        for (const StoreRow &row : changes.insertedRows)
            count(row.objectID);
        for (const ObjectID &id : changes.madeRowIDs)
            count(id);
        for (const TreeRows &tree : perTree) {
            const EntityDescription *root = d->model.entityNamed(tree.someID.rootEntityName());
            if (tree.rows < BulkInsertRows || !root)
                continue;
            const QString table = StoreSchema::tableName(root);
            const std::optional<QVariantList> stored = d->queryColumn(
                QStringLiteral("SELECT count(*) FROM %1").arg(StoreSchema::quoted(table)), {},
                m_error);
            if (!stored)
                return false;
            if (stored->value(0).toLongLong() > tree.rows)
                continue;
            QStringList dropped;
            {
                SQLiteStatement indexes(d->prepare(
                    QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND "
                                   "tbl_name = ?1 AND sql IS NOT NULL"),
                    m_error));
                if (!indexes || !indexes.bind({ table }))
                    return false;
                int rc;
                while ((rc = indexes.step()) == SQLITE_ROW) {
                    dropped += indexes.column(0).toString();
                    statements->append(indexes.column(1).toString());
                }
                if (rc != SQLITE_DONE)
                    return setError(
                        m_error, d->sqliteError(rc, QStringLiteral("Reading the indexes failed")));
            }
            for (const QString &index : std::as_const(dropped)) {
                if (!d->execute(QStringLiteral("DROP INDEX %1").arg(StoreSchema::quoted(index)), {},
                                m_error))
                    return false;
            }
        }
        return true;
    }

    bool fail(qint64 code, const QString &description, const ObjectID &id = {},
              const QString &key = {})
    {
        QVariantMap info;
        if (!id.isNull())
            info.insert(ValidationObjectErrorKey, QVariant::fromValue(id));
        if (!key.isEmpty())
            info.insert(ValidationKeyErrorKey, key);
        return setError(m_error, Error::make(CocoaErrorDomain, code, description, info));
    }

    const EntityDescription *entityOf(const ObjectID &id, bool forInsert)
    {
        if (id.isNull() || id.storeUUID() != d->storeUUID) {
            fail(ManagedObjectValidationError,
                 QStringLiteral("The object %1 does not belong to this store.")
                     .arg(id.debugDescription()),
                 id);
            return nullptr;
        }
        const EntityDescription *entity = entityNamed(id.entityName());
        if (!entity || (forInsert && entity->isAbstract()) || id.key() <= 0) {
            fail(ManagedObjectValidationError,
                 QStringLiteral("The object %1 names no entity that can be stored.")
                     .arg(id.debugDescription()),
                 id);
            return nullptr;
        }
        return entity;
    }

    // The model's entity of that name. IDs carry interned names, so the last few names asked
    // for are recognised by their characters' address without hashing them.
    const EntityDescription *entityNamed(const QString &name)
    {
        for (const NamedEntity &known : m_recentEntities) {
            if (known.entity && known.name.constData() == name.constData()
                && known.name.size() == name.size())
                return known.entity;
        }
        const EntityDescription *entity = d->model.entityNamed(name);
        if (entity) {
            m_recentEntities[m_nextRecent] = { name, entity };
            m_nextRecent = (m_nextRecent + 1) % m_recentEntities.size();
        }
        return entity;
    }

    // The stored form of \a value for the to-one \a relationship: a key or NULL.
    bool targetKey(const ObjectID &source, const RelationshipDescription &relationship,
                   const QVariant &value, QVariant *key)
    {
        if (isNil(value)) {
            *key = QVariant();
            return true;
        }
        if (value.typeId() != qMetaTypeId<ObjectID>())
            return fail(
                ManagedObjectValidationError,
                QStringLiteral("The value of “%1” is not an object.").arg(relationship.name()),
                source, relationship.name());
        qint64 stored = 0;
        if (!targetKeyOf(source, relationship, value.value<ObjectID>(), &stored))
            return false;
        *key = stored;
        return true;
    }

    // The key of \a target (not null) as the to-one \a relationship of \a source.
    bool targetKeyOf(const ObjectID &source, const RelationshipDescription &relationship,
                     const ObjectID &target, qint64 *key)
    {
        // Rows in turn often point at the same few objects: each is checked and noted once. An
        // ID is plain data (interned names, key, interned store), so equal bytes are the same ID.
        for (const CheckedTarget &checked : m_checkedTargets) {
            if (checked.relationship == &relationship
                && std::memcmp(&checked.target, &target, sizeof(ObjectID)) == 0) {
                *key = target.key();
                return true;
            }
        }
        const EntityDescription *entity = entityOf(target, false);
        if (!entity)
            return false;
        if (!entity->isKindOfEntity(relationship.destinationEntity())
            && !relationship.destinationEntity()->isKindOfEntity(entity))
            return fail(
                ManagedObjectValidationError,
                QStringLiteral("The object %1 cannot be the “%2” of %3.")
                    .arg(target.debugDescription(), relationship.name(), source.debugDescription()),
                source, relationship.name());
        const EntityDescription *root = relationship.destinationEntity()->rootEntity();
        m_targets[root].insert(target.key());
        m_checkedTargets[m_nextCheckedTarget] = { &relationship, target };
        m_nextCheckedTarget = (m_nextCheckedTarget + 1) % m_checkedTargets.size();
        *key = target.key();
        return true;
    }

    bool attributeValue(const ObjectID &id, const AttributeDescription &attribute,
                        const QVariant &value, QVariant *stored)
    {
        QVariant coerced;
        Error rangeError;
        if (!attribute.validateIntegerRange(value, &rangeError))
            return fail(rangeError.code(), rangeError.localizedDescription(), id, attribute.name());
        if (!attribute.coerceValue(value, &coerced))
            return fail(ManagedObjectValidationError,
                        QStringLiteral("The value of “%1” is not a %2.")
                            .arg(attribute.name(), attributeTypeName(attribute.attributeType())),
                        id, attribute.name());
        if (isNil(coerced) && !attribute.isOptional())
            return fail(ValidationMissingMandatoryPropertyError,
                        QStringLiteral("“%1” is a required value.").arg(attribute.name()), id,
                        attribute.name());
        *stored = StoreQueryTranslator::storageValue(coerced);
        return true;
    }

    // Binds \a value of \a attribute at \a index unless \a *bound is false already (then
    // only checks it). A value in its stored form already, as every value of an object is,
    // is bound as it stands; others go through attributeValue(). With \a lasting, \a value
    // stays until the statement's bindings are cleared: its bytes are bound without being
    // held, and a string of ASCII characters is bound from its copy in \a lasting's buffer.
    bool bindAttribute(SQLiteStatement &statement, int index, const ObjectID &id,
                       const AttributeDescription &attribute, const QVariant &value, bool *bound,
                       LastingText *lasting = nullptr)
    {
        const int type = value.typeId();
        switch (attribute.attributeType()) {
        case AttributeType::String:
            if (type == QMetaType::QString) {
                const QString &text = *static_cast<const QString *>(value.constData());
                if (lasting) {
                    if (const char *ascii = lasting->copyIfAscii(text)) {
                        *bound = *bound && statement.bindLastingText(index, ascii, text.size());
                        return true;
                    }
                }
                *bound = *bound && statement.bindText(index, text.toUtf8());
                return true;
            }
            break;
        case AttributeType::Binary:
        case AttributeType::Transformable:
            if (type == QMetaType::QByteArray) {
                const QByteArray &bytes = *static_cast<const QByteArray *>(value.constData());
                *bound = *bound
                    && (lasting ? statement.bindLastingBlob(index, bytes)
                                : statement.bindBlob(index, bytes));
                return true;
            }
            break;
        case AttributeType::Integer16:
        case AttributeType::Integer32:
        case AttributeType::Integer64:
            if (type == QMetaType::LongLong) {
                qint64 minimum = 0, maximum = 0;
                attribute.integerRange(&minimum, &maximum);
                const qint64 integer = *static_cast<const qint64 *>(value.constData());
                if (integer >= minimum && integer <= maximum) {
                    *bound = *bound && statement.bindInteger(index, integer);
                    return true;
                }
            }
            break;
        default:
            break;
        }
        QVariant stored;
        if (!attributeValue(id, attribute, value, &stored))
            return false;
        *bound = *bound && statement.bindValue(index, stored);
        return true;
    }

    bool checkKeys(const StoreRow &row, const EntityDescription *entity)
    {
        for (auto it = row.values.cbegin(); it != row.values.cend(); ++it) {
            if (!entity->hasProperty(it.key()))
                return fail(
                    ManagedObjectValidationError,
                    QStringLiteral("The entity %1 has no key “%2”.").arg(entity->name(), it.key()),
                    row.objectID, it.key());
        }
        return true;
    }

    void noteKey(const EntityDescription *entity, qint64 key)
    {
        qint64 &highest = m_highestKeys[entity->rootEntity()];
        highest = std::max(highest, key);
    }

    // The INSERT of one entity: its columns in a fixed order, prepared once per save.
    struct InsertPlan
    {
        std::vector<const AttributeDescription *> attributes;
        std::vector<const RelationshipDescription *> toOnes;
        // Their positions among the entity's attributes and relationships.
        std::vector<size_t> attributePositions;
        std::vector<size_t> toOnePositions;
        QByteArray entityName; // UTF-8, for the "ent" column
        sqlite3_stmt *statement = nullptr;
        // Viewed rows go in together: up to this many (a power of two) per INSERT.
        qsizetype rowsPerInsert = 1;
        // The INSERTs of 2, 4, 8, ... rows, made when first needed (index: log2 of the rows).
        std::array<sqlite3_stmt *, 6> multiRowStatements {};
        QString table;
        QString columns;
    };
    static constexpr qsizetype MostRowsPerInsert = 32;
    // SQLite's smallest limit of bound parameters per statement, as older builds have it.
    static constexpr qsizetype MostParametersPerInsert = 999;

    InsertPlan *insertPlan(const EntityDescription *entity)
    {
        auto it = m_insertPlans.find(entity);
        if (it != m_insertPlans.end())
            return &it->second;
        InsertPlan plan;
        plan.entityName = entity->name().toUtf8();
        QStringList columns { QStringLiteral("\"pk\""), QStringLiteral("\"ent\"") };
        const auto &attributes = entity->attributes();
        for (size_t i = 0; i < attributes.size(); ++i) {
            if (attributes[i].isTransient())
                continue;
            plan.attributes.push_back(&attributes[i]);
            plan.attributePositions.push_back(i);
            columns += StoreSchema::quoted(StoreSchema::attributeColumn(attributes[i].name()));
        }
        const auto &relationships = entity->relationships();
        for (size_t i = 0; i < relationships.size(); ++i) {
            if (relationships[i].isToMany())
                continue;
            plan.toOnes.push_back(&relationships[i]);
            plan.toOnePositions.push_back(i);
            columns += StoreSchema::quoted(StoreSchema::keyColumn(relationships[i].name()));
        }
        QStringList placeholders;
        for (qsizetype i = 1; i <= columns.size(); ++i)
            placeholders += u'?' + QString::number(i);
        plan.table = StoreSchema::quoted(StoreSchema::tableName(entity));
        plan.columns = columns.join(QStringLiteral(", "));
        plan.statement = d->prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(plan.table, plan.columns, placeholders.join(QStringLiteral(", "))),
            m_error);
        if (!plan.statement)
            return nullptr;
        while (plan.rowsPerInsert * 2 <= MostRowsPerInsert
               && plan.rowsPerInsert * 2 * columns.size() <= MostParametersPerInsert)
            plan.rowsPerInsert *= 2;
        return &m_insertPlans.emplace(entity, std::move(plan)).first->second;
    }

    bool insertRow(const StoreRow &row, bool *hasLists)
    {
        const EntityDescription *entity = entityOf(row.objectID, true);
        if (!entity)
            return false;
        const InsertPlan *plan = insertPlan(entity);
        if (!plan)
            return false;
        SQLiteStatement statement(plan->statement);
        int index = 1;
        bool bound = statement.bindInteger(index++, row.objectID.key())
            && statement.bindText(index++, plan->entityName);
        qsizetype known = 0; // keys of the row that the plan consumed
        qsizetype cursor = 0; // rows usually list their keys in the plan's order
        for (const AttributeDescription *attribute : plan->attributes) {
            const auto it = row.values.constFind(attribute->name(), &cursor);
            known += it != row.values.cend();
            if (!bindAttribute(statement, index++, row.objectID, *attribute,
                               it != row.values.cend() ? *it : attribute->defaultValue(), &bound))
                return false;
        }
        for (const RelationshipDescription *relationship : plan->toOnes) {
            const auto it = row.values.constFind(relationship->name(), &cursor);
            known += it != row.values.cend();
            QVariant key;
            if (!targetKey(row.objectID, *relationship, it != row.values.cend() ? *it : QVariant(),
                           &key))
                return false;
            if (isNil(key) && !relationship->isOptional())
                return fail(ValidationMissingMandatoryPropertyError,
                            QStringLiteral("“%1” is a required value.").arg(relationship->name()),
                            row.objectID, relationship->name());
            bound = bound && statement.bindValue(index++, key);
        }
        // Keys the plan did not consume are to-manys, transients or unknown: check them by name.
        *hasLists = known != row.values.size();
        if (*hasLists && !checkKeys(row, entity))
            return false;
        return stepInsert(statement, row.objectID, entity, bound);
    }

    // The INSERT of \a rows rows of \a plan (a power of two, at most its rowsPerInsert).
    sqlite3_stmt *insertStatement(InsertPlan *plan, qsizetype rows)
    {
        if (rows == 1)
            return plan->statement;
        const int slot = std::countr_zero(quint64(rows)) - 1;
        if (!plan->multiRowStatements[size_t(slot)]) {
            const qsizetype columns = qsizetype(2 + plan->attributes.size() + plan->toOnes.size());
            QString one = QStringLiteral("(?");
            for (qsizetype i = 1; i < columns; ++i)
                one += QStringLiteral(", ?");
            one += u')';
            QStringList values(rows, one);
            plan->multiRowStatements[size_t(slot)] = d->prepare(
                QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                    .arg(plan->table, plan->columns, values.join(QStringLiteral(", "))),
                m_error);
        }
        return plan->multiRowStatements[size_t(slot)];
    }

    // Rows read through a view wait here, those of one entity in turn, and go into the table
    // several per INSERT: one statement's fixed costs (its start, its end, the reset and the
    // clearing of its bindings) are paid once per run of rows.
    bool queueViewedRow(const ObjectID &id, const StoreRowView &view)
    {
        const EntityDescription *entity = entityOf(id, true);
        if (!entity) {
            // The rows before it come first: one of them may fail on its own.
            const Error failure = m_error ? *m_error : Error();
            return flushViewedRows() && setError(m_error, failure);
        }
        if (entity != m_pendingEntity && !flushViewedRows())
            return false;
        InsertPlan *plan = insertPlan(entity);
        if (!plan)
            return false;
        m_pendingEntity = entity;
        m_pendingRows.push_back({ id, view.attributes });
        for (const size_t position : plan->toOnePositions)
            m_pendingToOnes.push_back(view.toOnes[position]);
        if (qsizetype(m_pendingRows.size()) == plan->rowsPerInsert)
            return flushViewedRows();
        return true;
    }

    bool flushViewedRows()
    {
        if (m_pendingRows.empty())
            return true;
        InsertPlan *plan = insertPlan(m_pendingEntity);
        if (!plan)
            return false;
        const qsizetype count = qsizetype(m_pendingRows.size());
        for (qsizetype done = 0; done < count;) {
            const qsizetype rows = qsizetype(std::bit_floor(quint64(count - done)));
            if (!insertPendingRows(plan, done, rows))
                return false;
            done += rows;
        }
        m_pendingRows.clear();
        m_pendingToOnes.clear();
        m_pendingEntity = nullptr;
        return true;
    }

    // Inserts the pending rows [first, first + rows) with one statement. A failure is the
    // first row's that fails, as inserting them one by one would find it.
    bool insertPendingRows(InsertPlan *plan, qsizetype first, qsizetype rows)
    {
        sqlite3_stmt *prepared = insertStatement(plan, rows);
        if (!prepared)
            return false;
        // Room for the rows' strings as ASCII, made before the statement that points into it.
        qsizetype characters = 0;
        for (qsizetype row = first; row < first + rows; ++row) {
            const QVariant *attributes = m_pendingRows[size_t(row)].attributes;
            for (size_t i = 0; i < plan->attributes.size(); ++i) {
                const QVariant &value = attributes[plan->attributePositions[i]];
                if (value.typeId() == QMetaType::QString)
                    characters += static_cast<const QString *>(value.constData())->size();
            }
        }
        LastingText text(characters);
        // Each bind and the step re-enter the connection's mutex, held here once.
        const SQLiteConnectionHold held(d->db);
        SQLiteStatement statement(prepared);
        int index = 1;
        bool bound = true;
        // The row whose value SQLite refused, and its error.
        qsizetype unboundRow = -1;
        Error unbound;
        // The rows before \a row come first: one of them may fail on its own.
        const auto failAfterRowsBefore = [&](qsizetype row, const Error &failure) {
            sqlite3_reset(prepared);
            for (qsizetype before = first; before < row; ++before) {
                if (!insertPendingRows(plan, before, 1))
                    return false;
            }
            return setError(m_error, failure);
        };
        for (qsizetype row = first; row < first + rows; ++row) {
            if (!bindPendingRow(statement, &index, plan, row, &bound, &text))
                return failAfterRowsBefore(row, m_error ? *m_error : Error());
            if (!bound && unboundRow < 0) {
                unboundRow = row;
                unbound = d->sqliteError(sqlite3_errcode(d->db), QStringLiteral("Binding failed"));
            }
        }
        if (!bound)
            return failAfterRowsBefore(unboundRow, unbound);
        const int rc = statement.step();
        const ObjectID &firstID = m_pendingRows[size_t(first)].id;
        if (rc != SQLITE_DONE) {
            if ((rc & 0xff) == SQLITE_CONSTRAINT) {
                if (rows == 1)
                    return fail(PersistentStoreSaveError,
                                QStringLiteral("The object %1 is already stored.")
                                    .arg(firstID.debugDescription()),
                                firstID);
                // The statement left nothing behind: one by one, the failing row names itself.
                sqlite3_reset(prepared);
                for (qsizetype row = first; row < first + rows; ++row) {
                    if (!insertPendingRows(plan, row, 1))
                        return false;
                }
            }
            return setError(m_error, d->sqliteError(rc, QStringLiteral("Inserting a row failed")));
        }
        for (qsizetype row = first; row < first + rows; ++row)
            noteKey(m_pendingEntity, m_pendingRows[size_t(row)].id.key());
        return true;
    }

    // Binds the values of the pending row \a row from \a *index on, advancing it. Its values
    // and the plan last until the statement is done with: their bytes are bound without being
    // held, its ASCII strings from their copies in \a text.
    bool bindPendingRow(SQLiteStatement &statement, int *index, const InsertPlan *plan,
                        qsizetype row, bool *bound, LastingText *text)
    {
        const PendingRow &pending = m_pendingRows[size_t(row)];
        const ObjectID &id = pending.id;
        *bound = *bound && statement.bindInteger((*index)++, id.key())
            && statement.bindLastingText((*index)++, plan->entityName.constData(),
                                         plan->entityName.size());
        for (size_t i = 0; i < plan->attributes.size(); ++i) {
            if (!bindAttribute(statement, (*index)++, id, *plan->attributes[i],
                               pending.attributes[plan->attributePositions[i]], bound, text))
                return false;
        }
        const ObjectID *targets = m_pendingToOnes.data() + size_t(row) * plan->toOnes.size();
        for (size_t i = 0; i < plan->toOnes.size(); ++i) {
            const RelationshipDescription &relationship = *plan->toOnes[i];
            const ObjectID &target = targets[i];
            if (target.isNull()) {
                if (!relationship.isOptional())
                    return fail(
                        ValidationMissingMandatoryPropertyError,
                        QStringLiteral("“%1” is a required value.").arg(relationship.name()), id,
                        relationship.name());
                *bound = *bound && sqlite3_bind_null(statement.get(), (*index)++) == SQLITE_OK;
                continue;
            }
            qint64 key = 0;
            if (!targetKeyOf(id, relationship, target, &key))
                return false;
            *bound = *bound && statement.bindInteger((*index)++, key);
        }
        return true;
    }

    bool stepInsert(SQLiteStatement &statement, const ObjectID &id, const EntityDescription *entity,
                    bool bound)
    {
        if (!bound)
            return setError(
                m_error, d->sqliteError(sqlite3_errcode(d->db), QStringLiteral("Binding failed")));
        const int rc = statement.step();
        if (rc != SQLITE_DONE) {
            if ((rc & 0xff) == SQLITE_CONSTRAINT)
                return fail(
                    PersistentStoreSaveError,
                    QStringLiteral("The object %1 is already stored.").arg(id.debugDescription()),
                    id);
            return setError(m_error, d->sqliteError(rc, QStringLiteral("Inserting a row failed")));
        }
        noteKey(entity, id.key());
        return true;
    }

    bool updateRow(const StoreRow &row)
    {
        const EntityDescription *entity = entityOf(row.objectID, false);
        if (!entity || !checkKeys(row, entity))
            return false;
        QStringList assignments;
        QVariantList values { row.objectID.key() };
        for (auto it = row.values.cbegin(); it != row.values.cend(); ++it) {
            if (const AttributeDescription *attribute = entity->attributeNamed(it.key())) {
                if (attribute->isTransient())
                    continue;
                QVariant stored;
                if (!attributeValue(row.objectID, *attribute, it.value(), &stored))
                    return false;
                values += stored;
                assignments += StoreSchema::quoted(StoreSchema::attributeColumn(it.key()))
                    + QStringLiteral(" = ?") + QString::number(values.size());
                continue;
            }
            const RelationshipDescription *relationship = entity->relationshipNamed(it.key());
            if (relationship->isToMany())
                continue;
            QVariant key;
            if (!targetKey(row.objectID, *relationship, it.value(), &key))
                return false;
            if (isNil(key) && !relationship->isOptional())
                return fail(ValidationMissingMandatoryPropertyError,
                            QStringLiteral("“%1” is a required value.").arg(relationship->name()),
                            row.objectID, relationship->name());
            values += key;
            assignments += StoreSchema::quoted(StoreSchema::keyColumn(it.key()))
                + QStringLiteral(" = ?") + QString::number(values.size());
        }
        // Even without column changes the row must exist (its to-manys may change); then it is
        // only looked up, not rewritten: a save that links thousands of objects (each the
        // inverse end of a new link) would otherwise write every one of their pages again.
        const QString table = StoreSchema::quoted(StoreSchema::tableName(entity));
        bool found = false;
        if (assignments.isEmpty()) {
            const std::optional<QVariantList> present = d->queryColumn(
                QStringLiteral("SELECT 1 FROM %1 WHERE \"pk\" = ?1").arg(table), values, m_error);
            if (!present)
                return false;
            found = !present->isEmpty();
        } else {
            if (!d->execute(QStringLiteral("UPDATE %1 SET %2 WHERE \"pk\" = ?1")
                                .arg(table, assignments.join(QStringLiteral(", "))),
                            values, m_error))
                return false;
            found = sqlite3_changes(d->db) == 1;
        }
        if (!found)
            return fail(PersistentStoreSaveError,
                        QStringLiteral("The object %1 is no longer in the store.")
                            .arg(row.objectID.debugDescription()),
                        row.objectID);
        return true;
    }

    bool targetList(const StoreRow &row, const RelationshipDescription &relationship,
                    const QVariant &value, QList<qint64> *keys)
    {
        QVariantList members;
        if (value.typeId() == qMetaTypeId<QList<ObjectID>>()
            || value.typeId() == QMetaType::QVariantList)
            members = elements(value);
        else if (!isNil(value))
            return fail(ManagedObjectValidationError,
                        QStringLiteral("The value of “%1” is not a list of objects.")
                            .arg(relationship.name()),
                        row.objectID, relationship.name());
        QSet<qint64> seen;
        for (const QVariant &member : std::as_const(members)) {
            QVariant key;
            if (!targetKey(row.objectID, relationship, member, &key))
                return false;
            if (isNil(key))
                return fail(ManagedObjectValidationError,
                            QStringLiteral("The list “%1” holds nil.").arg(relationship.name()),
                            row.objectID, relationship.name());
            if (!seen.contains(key.toLongLong()))
                keys->append(key.toLongLong());
            seen.insert(key.toLongLong());
        }
        if ((relationship.minCount() > 0 && keys->size() < relationship.minCount())
            || (relationship.maxCount() > 0 && keys->size() > relationship.maxCount()))
            return fail(relationship.minCount() > 0 && keys->size() < relationship.minCount()
                            ? qint64(ValidationRelationshipLacksMinimumCountError)
                            : qint64(ValidationRelationshipExceedsMaximumCountError),
                        QStringLiteral("The list “%1” has %2 members.")
                            .arg(relationship.name())
                            .arg(keys->size()),
                        row.objectID, relationship.name());
        return true;
    }

    bool writeToManys(const StoreRow &row)
    {
        const EntityDescription *entity = d->model.entityNamed(row.objectID.entityName());
        for (auto it = row.values.cbegin(); it != row.values.cend(); ++it) {
            const RelationshipDescription *relationship = entity->relationshipNamed(it.key());
            if (!relationship || !relationship->isToMany())
                continue;
            QList<qint64> keys;
            if (!targetList(row, *relationship, it.value(), &keys))
                return false;
            const bool ok
                = relationship->storage() == RelationshipDescription::Storage::InverseKeyColumn
                ? writeInverseKeys(row.objectID, *relationship, keys)
                : writeJoinRows(row.objectID, *relationship, keys);
            if (!ok)
                return false;
        }
        return true;
    }

    bool writeInverseKeys(const ObjectID &owner, const RelationshipDescription &relationship,
                          const QList<qint64> &keys)
    {
        const QString table
            = StoreSchema::quoted(StoreSchema::tableName(relationship.destinationEntity()));
        const QString inverse = relationship.inverseRelationship()->name();
        const QString keyColumn = StoreSchema::quoted(StoreSchema::keyColumn(inverse));
        const QString order = relationship.isOrdered()
            ? StoreSchema::quoted(StoreSchema::orderColumn(inverse))
            : QString();
        const std::optional<QVariantList> current = d->queryColumn(
            QStringLiteral("SELECT \"pk\" FROM %1 WHERE %2 = ?1").arg(table, keyColumn),
            { owner.key() }, m_error);
        if (!current)
            return false;
        const QSet<qint64> wanted(keys.cbegin(), keys.cend());
        for (const QVariant &member : *current) {
            if (wanted.contains(member.toLongLong()))
                continue;
            const QString clear = order.isEmpty()
                ? QStringLiteral("UPDATE %1 SET %2 = NULL WHERE \"pk\" = ?1").arg(table, keyColumn)
                : QStringLiteral("UPDATE %1 SET %2 = NULL, %3 = NULL WHERE \"pk\" = ?1")
                      .arg(table, keyColumn, order);
            if (!d->execute(clear, { member }, m_error))
                return false;
        }
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QString set = order.isEmpty()
                ? QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE \"pk\" = ?2").arg(table, keyColumn)
                : QStringLiteral("UPDATE %1 SET %2 = ?1, %3 = ?3 WHERE \"pk\" = ?2")
                      .arg(table, keyColumn, order);
            QVariantList values { owner.key(), keys[i] };
            if (!order.isEmpty())
                values += qint64(i);
            if (!d->execute(set, values, m_error))
                return false;
            if (sqlite3_changes(d->db) != 1)
                return fail(PersistentStoreSaveError,
                            QStringLiteral("A member of “%1” of %2 is not in the store.")
                                .arg(relationship.name(), owner.debugDescription()),
                            owner, relationship.name());
        }
        return true;
    }

    bool writeJoinRows(const ObjectID &owner, const RelationshipDescription &relationship,
                       const QList<qint64> &keys)
    {
        const StoreSchema::JoinTable join = StoreSchema::joinTable(&relationship);
        const QString table = StoreSchema::quoted(join.name);
        const QString self = StoreSchema::quoted(join.selfColumn);
        const QString other = StoreSchema::quoted(join.otherColumn);
        const std::optional<QVariantList> current = d->queryColumn(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1").arg(other, table, self),
            { owner.key() }, m_error);
        if (!current)
            return false;
        const QSet<qint64> wanted(keys.cbegin(), keys.cend());
        for (const QVariant &member : *current) {
            if (!wanted.contains(member.toLongLong())
                && !d->execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?1 AND %3 = ?2")
                                   .arg(table, self, other),
                               { owner.key(), member }, m_error))
                return false;
        }
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QString sql = join.orderColumn.isEmpty()
                ? QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?1, ?2) ON CONFLICT DO NOTHING")
                      .arg(table, self, other)
                : QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?1, ?2, ?3) "
                                 "ON CONFLICT DO UPDATE SET %4 = excluded.%4")
                      .arg(table, self, other, StoreSchema::quoted(join.orderColumn));
            QVariantList values { owner.key(), keys[i] };
            if (!join.orderColumn.isEmpty())
                values += qint64(i);
            if (!d->execute(sql, values, m_error))
                return false;
        }
        return true;
    }

    // Every key a to-one or to-many now points at must be a row of its table.
    bool checkTargets()
    {
        for (auto it = m_targets.cbegin(); it != m_targets.cend(); ++it) {
            const QString sql = QStringLiteral("SELECT count(*) FROM %1 WHERE \"pk\" = ?1")
                                    .arg(StoreSchema::quoted(StoreSchema::tableName(it.key())));
            for (const qint64 key : it.value()) {
                const std::optional<QVariantList> found = d->queryColumn(sql, { key }, m_error);
                if (!found)
                    return false;
                if (found->value(0).toLongLong() != 1)
                    return fail(PersistentStoreSaveError,
                                QStringLiteral("A relationship points at an object that is not in "
                                               "the store (%1 key %2).")
                                    .arg(it.key()->name())
                                    .arg(key));
            }
        }
        return true;
    }

    // Keys bound to one statement as a JSON list: a deletion of many rows takes a statement per
    // chunk of them for each step instead of one per row.
    static constexpr qsizetype DeleteChunk = 500;

    static QString keyList(const QList<qint64> &keys, qsizetype from, qsizetype count)
    {
        QString list(u'[');
        for (qsizetype i = from; i < from + count; ++i) {
            if (i > from)
                list += u',';
            list += QString::number(keys.at(i));
        }
        list += u']';
        return list;
    }

    // Runs \a sql (?1 the JSON list of a chunk of \a keys, in order) for each chunk, with
    // \a extra bound after it, and hands each row's first two columns to \a row.
    bool forEachChunk(const QString &sql, const QList<qint64> &keys, const QVariantList &extra,
                      const std::function<void(qint64, qint64)> &row)
    {
        for (qsizetype from = 0; from < keys.size(); from += DeleteChunk) {
            QVariantList parameters { keyList(keys, from,
                                              std::min(DeleteChunk, keys.size() - from)) };
            parameters += extra;
            if (!row) {
                if (!d->execute(sql, parameters, m_error))
                    return false;
                continue;
            }
            SQLiteStatement statement(d->prepare(sql, m_error));
            if (!statement)
                return false;
            if (!statement.bind(parameters))
                return setError(
                    m_error,
                    d->sqliteError(sqlite3_errcode(d->db), QStringLiteral("Binding failed")));
            int rc;
            while ((rc = statement.step()) == SQLITE_ROW)
                row(statement.columnInt64(0), statement.columnInt64(1));
            if (rc != SQLITE_DONE)
                return setError(m_error, d->sqliteError(rc, QStringLiteral("A statement failed")));
        }
        return true;
    }

    // The keys \a relationship reaches from each of \a owners (rows of its entity, keys in
    // order), as (owner, target) pairs: the owners in their order, each one's targets by key.
    bool targetsOf(const RelationshipDescription &relationship, const QList<qint64> &owners,
                   const std::function<void(qint64, qint64)> &pair)
    {
        QVariantList extra;
        QString sql;
        if (!relationship.isToMany()) {
            sql = QStringLiteral("SELECT \"pk\", %1 FROM %2 WHERE \"pk\" IN (SELECT value FROM "
                                 "json_each(?1)) AND %1 IS NOT NULL ORDER BY \"pk\"")
                      .arg(StoreSchema::quoted(StoreSchema::keyColumn(relationship.name())),
                           StoreSchema::quoted(StoreSchema::tableName(relationship.entity())));
        } else {
            // The member set of one owner, each owner of the chunk in turn.
            QVariantList parameters { QVariant() };
            const QString members = StoreQueryTranslator::memberSource(
                &relationship, QStringLiteral("o.value"), QStringLiteral("m"), QStringLiteral("j"),
                &parameters);
            extra = parameters.mid(1);
            sql = QStringLiteral("SELECT o.value, m.\"pk\" FROM json_each(?1) o CROSS JOIN ")
                + members.mid(QStringLiteral("FROM ").size())
                + QStringLiteral(" ORDER BY o.key, m.\"pk\"");
        }
        return forEachChunk(sql, owners, extra, pair);
    }

    bool deleteRows(const QList<ObjectID> &requested, QList<ObjectID> *deleted)
    {
        // The requested rows and everything their cascade rules reach, found a wave at a time:
        // each tree's new keys in order, a chunk of them per statement.
        for (const ObjectID &id : requested) {
            if (!entityOf(id, false))
                return false;
        }
        QList<std::pair<ObjectID, const EntityDescription *>> doomed;
        QSet<ObjectID> seen;
        QList<ObjectID> wave = requested;
        QString lastName;
        const EntityDescription *lastEntity = nullptr;
        qsizetype asked = -1; // how many of the doomed are requested (the first round)
        while (!wave.isEmpty()) {
            QHash<const EntityDescription *, QList<qint64>> byTree;
            QHash<const EntityDescription *, const EntityDescription *> namedInTree;
            for (const ObjectID &id : std::as_const(wave)) {
                if (seen.contains(id))
                    continue;
                seen.insert(id);
                const EntityDescription *named = d->model.entityNamed(id.entityName());
                const EntityDescription *root = named->rootEntity();
                byTree[root].append(id.key());
                namedInTree.insert(root, named);
            }
            wave.clear();
            for (auto tree = byTree.begin(); tree != byTree.end(); ++tree) {
                QList<qint64> &keys = tree.value();
                std::sort(keys.begin(), keys.end());
                // The stored entity of each row still there, its rows by entity.
                QHash<const EntityDescription *, QList<qint64>> byEntity;
                QList<const EntityDescription *> entities;
                const QString sql
                    = QStringLiteral("SELECT \"pk\", \"ent\" FROM %1 WHERE \"pk\" IN (SELECT value "
                                     "FROM json_each(?1)) ORDER BY \"pk\"")
                          .arg(StoreSchema::quoted(
                              StoreSchema::tableName(namedInTree.value(tree.key()))));
                for (qsizetype from = 0; from < keys.size(); from += DeleteChunk) {
                    SQLiteStatement statement(d->prepare(sql, m_error));
                    if (!statement
                        || !statement.bind(
                            { keyList(keys, from, std::min(DeleteChunk, keys.size() - from)) }))
                        return statement
                            ? setError(m_error,
                                       d->sqliteError(sqlite3_errcode(d->db),
                                                      QStringLiteral("Binding failed")))
                            : false;
                    int rc;
                    while ((rc = statement.step()) == SQLITE_ROW) {
                        const qint64 key = statement.columnInt64(0);
                        const QString name = statement.column(1).toString();
                        if (name != lastName || !lastEntity) {
                            lastName = name;
                            lastEntity = d->model.entityNamed(name);
                        }
                        if (!lastEntity)
                            continue; // a row naming no entity is left, as one gone
                        if (!byEntity.contains(lastEntity))
                            entities.append(lastEntity);
                        byEntity[lastEntity].append(key);
                        doomed += { ObjectID(lastEntity, key, d->storeUUID), lastEntity };
                    }
                    if (rc != SQLITE_DONE)
                        return setError(m_error,
                                        d->sqliteError(rc, QStringLiteral("A statement failed")));
                }
                for (const EntityDescription *entity : std::as_const(entities)) {
                    const QList<qint64> &owners = byEntity.value(entity);
                    for (const RelationshipDescription &relationship : entity->relationships()) {
                        if (relationship.deleteRule() != DeleteRule::Cascade)
                            continue;
                        const EntityDescription *destination = relationship.destinationEntity();
                        if (!targetsOf(relationship, owners, [&](qint64, qint64 target) {
                                wave += ObjectID(destination, target, d->storeUUID);
                            }))
                            return false;
                    }
                }
            }
            if (asked < 0)
                asked = doomed.size();
        }
        // The doomed rows' keys by the entity \a groupOf gives each: the groups in the order first
        // met, each group's keys in key order.
        const auto doomedKeysBy = [&doomed](auto groupOf) {
            QHash<const EntityDescription *, QList<qint64>> keysByGroup;
            QList<const EntityDescription *> groups;
            for (const auto &[id, entity] : std::as_const(doomed)) {
                const EntityDescription *group = groupOf(entity);
                if (!keysByGroup.contains(group))
                    groups.append(group);
                keysByGroup[group].append(id.key());
            }
            QList<std::pair<const EntityDescription *, QList<qint64>>> grouped;
            for (const EntityDescription *group : std::as_const(groups)) {
                QList<qint64> keys = keysByGroup.take(group);
                std::sort(keys.begin(), keys.end());
                grouped.append({ group, std::move(keys) });
            }
            return grouped;
        };
        // Deny rules: a row may go only with everything its deny relationships reach.
        for (const auto &[entity, owners] :
             doomedKeysBy([](const EntityDescription *entity) { return entity; })) {
            for (const RelationshipDescription &relationship : entity->relationships()) {
                if (relationship.deleteRule() != DeleteRule::Deny)
                    continue;
                const EntityDescription *destination = relationship.destinationEntity();
                std::optional<qint64> denied;
                if (!targetsOf(relationship, owners, [&](qint64 owner, qint64 target) {
                        if (!denied && !seen.contains(ObjectID(destination, target, d->storeUUID)))
                            denied = owner;
                    }))
                    return false;
                if (denied) {
                    const ObjectID id(entity, *denied, d->storeUUID);
                    return fail(ValidationRelationshipDeniedDeleteError,
                                QStringLiteral("%1 cannot be deleted while its “%2” has objects.")
                                    .arg(id.debugDescription(), relationship.name()),
                                id, relationship.name());
                }
            }
        }
        // The rows go, each tree's in key order, and every reference to them is cleared.
        for (const auto &[root, keys] :
             doomedKeysBy([](const EntityDescription *entity) { return entity->rootEntity(); })) {
            if (!forEachChunk(QStringLiteral("DELETE FROM %1 WHERE \"pk\" IN (SELECT value FROM "
                                             "json_each(?1))")
                                  .arg(StoreSchema::quoted(StoreSchema::tableName(root))),
                              keys, {}, {}))
                return false;
            for (const StoreSchema::Reference &reference : d->schema->referencesTo(root)) {
                QVariantList names;
                QString sql;
                if (reference.isJoinTable) {
                    sql = QStringLiteral(
                              "DELETE FROM %1 WHERE %2 IN (SELECT value FROM json_each(?1))")
                              .arg(StoreSchema::quoted(reference.table),
                                   StoreSchema::quoted(reference.keyColumn));
                } else {
                    QStringList placeholders;
                    for (const QString &name : reference.entityNames) {
                        names += name;
                        placeholders += u'?' + QString::number(names.size() + 1);
                    }
                    const QString clearOrder = reference.orderColumn.isEmpty()
                        ? QString()
                        : QStringLiteral(", %1 = NULL")
                              .arg(StoreSchema::quoted(reference.orderColumn));
                    sql = QStringLiteral("UPDATE %1 SET %2 = NULL%3 WHERE %2 IN (SELECT value FROM "
                                         "json_each(?1)) AND \"ent\" IN (%4)")
                              .arg(StoreSchema::quoted(reference.table),
                                   StoreSchema::quoted(reference.keyColumn), clearOrder,
                                   placeholders.join(QStringLiteral(", ")));
                }
                if (!forEachChunk(sql, keys, names, {}))
                    return false;
            }
        }
        // The requested rows in the order asked (the first round took them by table and key),
        // then those the cascades reached.
        QHash<ObjectID, qsizetype> askedAt;
        asked = std::max<qsizetype>(asked, 0);
        askedAt.reserve(asked);
        for (qsizetype i = 0; i < asked; ++i)
            askedAt.insert(doomed.at(i).first, i);
        deleted->reserve(doomed.size());
        for (const ObjectID &id : requested) {
            const auto found = askedAt.find(id);
            if (found == askedAt.end() || found.value() < 0)
                continue;
            deleted->append(doomed.at(found.value()).first);
            found.value() = -1;
        }
        for (qsizetype i = asked; i < doomed.size(); ++i)
            deleted->append(doomed.at(i).first);
        return true;
    }

    struct NamedEntity
    {
        QString name; // shares the characters of the name it was asked for
        const EntityDescription *entity = nullptr;
    };

    SQLiteStorePrivate *d;
    Error *m_error = nullptr;
    std::array<NamedEntity, 4> m_recentEntities;
    size_t m_nextRecent = 0;
    std::unordered_map<const EntityDescription *, InsertPlan> m_insertPlans;
    struct PendingRow
    {
        ObjectID id;
        const QVariant *attributes; // the view's, valid for the whole save
    };
    const EntityDescription *m_pendingEntity = nullptr; // of every pending row
    std::vector<PendingRow> m_pendingRows;
    std::vector<ObjectID> m_pendingToOnes; // the plan's to-ones of each pending row in turn
    QHash<const EntityDescription *, QSet<qint64>> m_targets; // tree root -> keys pointed at
    struct CheckedTarget
    {
        const RelationshipDescription *relationship = nullptr;
        ObjectID target;
    };
    static_assert(std::is_trivially_copyable_v<
                      ObjectID> && sizeof(ObjectID) == 2 * sizeof(void *) + sizeof(qint64));
    // The last targets found fit for their relationship, and noted in m_targets.
    std::array<CheckedTarget, 8> m_checkedTargets;
    size_t m_nextCheckedTarget = 0;
    QHash<const EntityDescription *, qint64> m_highestKeys; // tree root -> highest inserted key
};

} // namespace

bool SQLiteStore::save(const StoreChangeSet &changes, StoreSaveResult *result, Error *error)
{
    QMutexLocker locker(&d->mutex);
    if (d->options.readOnly)
        return setError(error,
                        Error::make(CocoaErrorDomain, PersistentStoreSaveError,
                                    QStringLiteral("The store is open read-only.")));
    if (changes.isEmpty()) {
        if (result)
            *result = {};
        return true;
    }
    Error failure;
    bool committed = false;
    {
        // Scoped so that a failed step rolls back before the error goes out.
        Transaction transaction(d.get());
        SaveOperation operation(d.get());
        committed = transaction.begin(&failure) && operation.run(changes, result, &failure)
            && transaction.commit(&failure);
    }
    d->noteChange();
    if (!committed)
        return setError(error, failure);
    return true;
}

} // namespace Platform
