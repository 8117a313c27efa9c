// Migrating a store from an older model version, in one transaction.
//
// The lightweight part makes new tables and columns, fills added attributes with their
// defaults, runs the caller's step, then drops what the new model no longer has and records the
// new version. Renames are not guessed: a custom step moves such values itself.

#include "Platform/ObjectStore/SQLiteStore.h"

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"
#include "Platform/ObjectStore/SQLiteStore_p.h"
#include "Platform/ObjectStore/StoreQueryTranslator.h"
#include "Platform/ObjectStore/ValueComparison.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace Platform {

namespace {

// The path goes into the user info, and a null `underlying` is left off, so a refusal decided here
// carries just its reason while a failed SQL call also carries its cause.
Error migrationError(const QString &path, const QString &reason, const Error &underlying = {})
{
    Error error = Error::make(CocoaErrorDomain, MigrationError,
                              QStringLiteral("The store could not be migrated: %1").arg(reason),
                              { { FilePathErrorKey, path } });
    return underlying.isNull() ? error : error.withUnderlyingError(underlying);
}

// What the caller's step gets to work with: the store itself, plus the old model for reading
// values the new model no longer describes. It holds `d` and the store without owning them and is
// built just for the duration of the step.
class MigrationContext : public StoreMigrationContext
{
public:
    MigrationContext(SQLiteStore &store, SQLiteStorePrivate *d, const ObjectModel &source)
        : m_store(store)
        , d(d)
        , m_source(source)
    { }
    SQLiteStore &store() override { return m_store; }
    const ObjectModel &sourceModel() const override { return m_source; }
    // Looks the attribute up in the old model and reads its column straight from the table by
    // primary key. This works for removed attributes and entities because columns and tables are
    // dropped only after the step has run. It reads the current content of the column, so if the
    // step has already overwritten an attribute that both models store, the new value comes back.
    QVariant legacyValue(const ObjectID &id, const QString &attribute) override
    {
        const EntityDescription *entity = m_source.entityNamed(id.entityName());
        const AttributeDescription *description
            = entity ? entity->attributeNamed(attribute) : nullptr;
        // Covers an unknown entity, an unknown attribute and a transient one, which has no column
        // to read. The caller sees a null QVariant for each.
        if (!description || description->isTransient())
            return QVariant();
        const std::optional<QVariantList> value
            = d->queryColumn(QStringLiteral("SELECT %1 FROM %2 WHERE \"pk\" = ?1")
                                 .arg(StoreSchema::quoted(StoreSchema::attributeColumn(attribute)),
                                      StoreSchema::quoted(StoreSchema::tableName(entity))),
                             { id.key() }, nullptr);
        // A failed query and a missing row both give a null QVariant, since no error is collected
        // here. A value that is found is decoded by the old attribute's description, which matters
        // when its kind has changed.
        return value && !value->isEmpty() ? valueFromStorage(*description, value->first())
                                          : QVariant();
    }

private:
    SQLiteStore &m_store;
    SQLiteStorePrivate *d;
    ObjectModel m_source;
};

std::optional<QStringList> existingColumns(SQLiteStorePrivate *d, const QString &table,
                                           Error *error)
{
    const std::optional<QVariantList> columns = d->queryColumn(
        QStringLiteral("SELECT name FROM pragma_table_info(?1)"), { table }, error);
    if (!columns)
        return std::nullopt;
    QStringList names;
    for (const QVariant &column : *columns)
        names += column.toString();
    return names;
}

} // namespace

// Expects `d->model` and `d->schema` to describe the new version already, while `source` describes
// what the file holds now. The order matters: additions come before the step and removals after
// it, so the step sees old and new columns side by side.
bool migrateStore(SQLiteStorePrivate *d, SQLiteStore &store, const ObjectModel &source,
                  Error *error)
{
    const StoreSchema sourceSchema(source);
    Error failure;
    // Captures `failure` by reference, so it wraps whatever the latest failed call left there.
    // Checks that refuse the migration without a failed call leave it null and report the reason
    // alone.
    const auto fail = [&](const QString &reason) {
        return setError(error, migrationError(d->path, reason, failure));
    };
    // Every `return fail(...)` below leaves before commit() is reached, so new statements that
    // change the store belong between begin and commit.
    Transaction transaction(d);
    if (!transaction.begin(&failure))
        return fail(QStringLiteral("the store is busy"));
    const SQLiteStoreOptions &options = d->options;
    double reported = 0;
    const auto progress = [&](double fraction) {
        // Passes on only a fraction higher than the last one, so the callback never sees progress
        // repeat or go back.
        if (options.migrationProgress && fraction > reported) {
            reported = fraction;
            options.migrationProgress(fraction);
        }
    };
    progress(0.0);

    // New tables whole; new columns on old tables, with the defaults of added attributes.
    QHash<QString, QStringList> dropColumns;
    const qsizetype tableCount = d->schema->tables().size();
    qsizetype tablesDone = 0;
    for (const StoreSchema::Table &table : d->schema->tables()) {
        // The schema takes the first fifth, the defaults the next, the step two fifths.
        progress(0.2 * double(tablesDone++) / double(qMax<qsizetype>(tableCount, 1)));
        const std::optional<QStringList> columns = existingColumns(d, table.name, &failure);
        if (!columns)
            return fail(QStringLiteral("its tables cannot be read"));
        // No columns means the table is not there yet, so all its statements run and there is
        // nothing to compare.
        if (columns->isEmpty()) {
            for (const QString &statement : table.createStatements) {
                if (!d->execute(statement, {}, &failure))
                    return fail(QStringLiteral("a table cannot be made"));
            }
            continue;
        }
        // An added column holds NULL in existing rows until the defaults below, or the step, fill
        // it.
        for (const QString &column : table.columns) {
            if (columns->contains(column))
                continue;
            if (!d->execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                                .arg(StoreSchema::quoted(table.name), StoreSchema::quoted(column)),
                            {}, &failure))
                return fail(QStringLiteral("a column cannot be added"));
        }
        for (const QString &column : *columns) {
            if (!table.columns.contains(column))
                dropColumns[table.name] += column;
        }
    }
    progress(0.2);
    // Attributes an entity did not store before get their default on its existing rows.
    for (const EntityDescription *entity : d->model.entities()) {
        const EntityDescription *old = source.entityNamed(entity->name());
        // An entity the old model lacks has no rows yet, so there is nothing to fill.
        if (!old)
            continue;
        const QString table = StoreSchema::quoted(StoreSchema::tableName(entity));
        for (const AttributeDescription &attribute : entity->attributes()) {
            if (attribute.isTransient())
                continue;
            const AttributeDescription *before = old->attributeNamed(attribute.name());
            // The attribute was stored before, so its values stay as they are and the default is
            // not applied. A changed kind is accepted only when a step exists that can convert the
            // values.
            if (before && !before->isTransient()) {
                if (before->attributeType() != attribute.attributeType() && !options.migrationStep)
                    return fail(QStringLiteral("the kind of %1.%2 changed")
                                    .arg(entity->name(), attribute.name()));
                continue;
            }
            const QString column
                = StoreSchema::quoted(StoreSchema::attributeColumn(attribute.name()));
            // Without a default the new column stays NULL. That is fine for an optional attribute,
            // and a step is trusted to fill a required one. Otherwise the migration goes on only
            // if the entity has no rows: with 0 rows it continues, with 3 it fails.
            if (ValueComparison::isNil(attribute.defaultValue())) {
                if (attribute.isOptional() || options.migrationStep)
                    continue;
                const std::optional<QVariantList> count = d->queryColumn(
                    QStringLiteral("SELECT count(*) FROM %1 WHERE \"ent\" = ?1").arg(table),
                    { entity->name() }, &failure);
                if (!count)
                    return fail(QStringLiteral("its rows cannot be read"));
                if (count->value(0).toLongLong() > 0)
                    return fail(QStringLiteral("the required attribute %1.%2 has no default")
                                    .arg(entity->name(), attribute.name()));
                continue;
            }
            // An entity tree shares one table, so the filter on "ent" keeps this default from
            // reaching rows of other entities, which may have a different one.
            if (!d->execute(
                    QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE \"ent\" = ?2").arg(table, column),
                    { StoreQueryTranslator::storageValue(attribute.defaultValue()),
                      entity->name() },
                    &failure))
                return fail(QStringLiteral("a default cannot be set"));
        }
    }
    for (const EntityDescription *entity : d->model.entities()) {
        // Only the root of each tree gets a counter, shared by its subentities. OR IGNORE leaves
        // an existing counter alone, so a tree that already has rows does not start again at 1.
        if (!entity->superentity()
            && !d->execute(
                QStringLiteral("INSERT OR IGNORE INTO \"tavrel_keys\" (\"tree\", \"next\") "
                               "VALUES (?1, 1)"),
                { entity->name() }, &failure))
            return fail(QStringLiteral("a key counter cannot be made"));
    }

    progress(0.4);
    if (options.migrationStep) {
        MigrationContext context(store, d, source);
        Error stepError;
        // Runs inside the open transaction, so a step that returns false fails the whole
        // migration, with its own error attached as the cause.
        if (!options.migrationStep(context, &stepError)) {
            failure = stepError;
            return fail(QStringLiteral("the migration step failed"));
        }
    }

    progress(0.8);
    // Rows of entities the new model lacks, then columns and tables it lacks.
    for (const StoreSchema::Table &table : d->schema->tables()) {
        // Only entity tables have an "ent" column to filter on. The rest of the name is the root
        // entity, so "T_Person" leads to "Person".
        if (!table.name.startsWith(u"T_"))
            continue;
        const EntityDescription *root = d->model.entityNamed(table.name.mid(2));
        QVariantList names;
        QStringList placeholders;
        for (const EntityDescription *entity : root->entityAndSubentities()) {
            names += entity->name();
            // The size is taken after the name is appended, so numbering starts at 1 and matches
            // the binding order: a root with two subentities gives "?1,?2,?3".
            placeholders += u'?' + QString::number(names.size());
        }
        if (!d->execute(QStringLiteral("DELETE FROM %1 WHERE \"ent\" NOT IN (%2)")
                            .arg(StoreSchema::quoted(table.name), placeholders.join(u',')),
                        names, &failure))
            return fail(QStringLiteral("rows of removed entities cannot be deleted"));
    }
    for (auto it = dropColumns.cbegin(); it != dropColumns.cend(); ++it) {
        // SQLite refuses to drop a column that an index uses, so the table's own indexes go first.
        // The underscore is escaped because LIKE would otherwise take it as any single character.
        const std::optional<QVariantList> indexes = d->queryColumn(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 "
                           "AND name LIKE 'I\\_%' ESCAPE '\\'"),
            { it.key() }, &failure);
        if (!indexes)
            return fail(QStringLiteral("its indexes cannot be read"));
        for (const QVariant &index : *indexes) {
            if (!d->execute(
                    QStringLiteral("DROP INDEX %1").arg(StoreSchema::quoted(index.toString())), {},
                    &failure))
                return fail(QStringLiteral("an index cannot be dropped"));
        }
        for (const QString &column : it.value()) {
            if (!d->execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                                .arg(StoreSchema::quoted(it.key()), StoreSchema::quoted(column)),
                            {}, &failure))
                return fail(QStringLiteral("a column cannot be dropped"));
        }
        // Starts at 1 because statement 0 makes the table, which already exists here. The others
        // put back the indexes dropped above, now as the new schema defines them.
        const StoreSchema::Table *table = d->schema->table(it.key());
        for (qsizetype i = 1; i < table->createStatements.size(); ++i) {
            if (!d->execute(table->createStatements[i], {}, &failure))
                return fail(QStringLiteral("an index cannot be made"));
        }
    }
    // Reads the names from the database itself, so tables known only to the old model are found
    // too. Just the two prefixes are matched, which leaves bookkeeping tables such as
    // "tavrel_keys" alone.
    const std::optional<QVariantList> tables = d->queryColumn(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                       "(name LIKE 'T\\_%' ESCAPE '\\' OR name LIKE 'J\\_%' ESCAPE '\\')"),
        {}, &failure);
    if (!tables)
        return fail(QStringLiteral("its tables cannot be read"));
    for (const QVariant &table : *tables) {
        if (!d->schema->table(table.toString())
            && !d->execute(
                QStringLiteral("DROP TABLE %1").arg(StoreSchema::quoted(table.toString())), {},
                &failure))
            return fail(QStringLiteral("a table cannot be dropped"));
    }

    QStringList identifiers(d->model.versionIdentifiers().cbegin(),
                            d->model.versionIdentifiers().cend());
    // Sorting makes the recorded text independent of the order the model yields them in: "b" and
    // "a" are always written as ["a","b"].
    identifiers.sort();
    if (!d->writeMetadata(
            { { StoreModelNameKey, d->model.name() },
              { StoreModelVersionIdentifiersKey,
                QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(identifiers))
                                      .toJson(QJsonDocument::Compact)) },
              { StoreModelVersionHashKey, d->model.versionHash() } },
            &failure))
        return fail(QStringLiteral("the new version cannot be recorded"));
    progress(1.0);
    if (!transaction.commit(&failure))
        return fail(QStringLiteral("the migration cannot be committed"));
    // Runs after the commit, so a failure here does not undo the migration. Its error goes to the
    // caller directly, without the wrapping that `fail` adds.
    if (!d->readMetadata(error))
        return false;
    return true;
}

} // namespace Platform
