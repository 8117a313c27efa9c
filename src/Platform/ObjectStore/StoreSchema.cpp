/*
 * Builds the list of tables and SQL statements for an object model, and an index of which columns
 * can point at rows of each inheritance tree. The constructor does the work in three steps: one
 * table per root entity, then the join tables, then a merge of repeated references. The static
 * naming functions hold no state, so a caller can derive the same names from the model alone, and
 * table() and referencesTo() only look up what the constructor stored.
 */
#include "Platform/ObjectStore/StoreSchema.h"

#include <QSet>

#include <algorithm>

namespace Platform {

// Rows of a whole inheritance tree share the root's table: with Car under Vehicle, both give
// "T_Vehicle", and the "ent" column tells the rows apart.
QString StoreSchema::tableName(const EntityDescription *entity)
{
    return QStringLiteral("T_") + entity->rootEntity()->name();
}

// Both sides of a pair must arrive at one table name, so the side whose "Entity_relationship" text
// sorts first names the table and takes "src". For Tag.items with inverse Item.tags, "Item_tags"
// sorts before "Tag_items": both sides get "J_Item_tags", where Tag.items reads its own key from
// "dst" and Item.tags from "src".
StoreSchema::JoinTable StoreSchema::joinTable(const RelationshipDescription *relationship)
{
    const QString self = relationship->entity()->name() + u'_' + relationship->name();
    const RelationshipDescription *inverse = relationship->inverseRelationship();
    const QString other = inverse ? inverse->entity()->name() + u'_' + inverse->name() : QString();
    // A relationship without inverse owns its table. With <=, a relationship that is its own
    // inverse also counts as owner and gets "src".
    const bool owner = !inverse || self <= other;
    JoinTable table;
    table.name = QStringLiteral("J_") + (owner ? self : other);
    table.selfColumn = owner ? QStringLiteral("src") : QStringLiteral("dst");
    table.otherColumn = owner ? QStringLiteral("dst") : QStringLiteral("src");
    // The position belongs to the list of the side asking, hence its own column's name: "src_ord"
    // orders the list of the row in "src".
    if (relationship->isOrdered())
        table.orderColumn = table.selfColumn + QStringLiteral("_ord");
    return table;
}

StoreSchema::StoreSchema(const ObjectModel &model)
    : m_model(model)
{
    QSet<QString> joinTables;
    for (const EntityDescription *entity : model.entities()) {
        // Sub-entities add their columns through their root's tree below and get no table of their
        // own.
        if (entity->superentity())
            continue;
        Table table;
        table.name = tableName(entity);
        table.columns = { QStringLiteral("pk"), QStringLiteral("ent") };
        QStringList indexes;
        // Needs table.name to be set already. For column "a_title" of "T_Item" the index is named
        // "I_T_Item_a_title"; carrying the table name keeps index names distinct across the
        // database.
        const auto index = [&](const QString &column) {
            indexes += QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                           .arg(quoted(QStringLiteral("I_") + table.name + u'_' + column),
                                quoted(table.name), quoted(column));
        };
        // Columns of the whole tree go into the one table, so a row leaves those of entities it
        // does not belong to NULL.
        const QList<const EntityDescription *> tree = entity->entityAndSubentities();
        if (tree.size() > 1)
            index(QStringLiteral("ent"));
        for (const EntityDescription *member : tree) {
            for (const AttributeDescription &attribute : member->attributes()) {
                const QString column = attributeColumn(attribute.name());
                // Attributes of one name within the tree share a column, whether inherited or
                // declared by sibling entities; a second definition would make CREATE TABLE fail.
                if (attribute.isTransient() || table.columns.contains(column))
                    continue;
                table.columns += column;
                if (attribute.isIndexed())
                    index(column);
            }
            for (const RelationshipDescription &relationship : member->relationships()) {
                // A to-many has no column here: its members are found through the key column on
                // the inverse's table or through a join table.
                if (relationship.isToMany()) {
                    if (relationship.storage() == RelationshipDescription::Storage::JoinTable)
                        joinTables.insert(joinTable(&relationship).name);
                    continue;
                }
                // Inherited relationships are met again in each sub-entity: one reference each.
                if (relationship.entity() != member)
                    continue;
                const QString column = keyColumn(relationship.name());
                const RelationshipDescription *inverse = relationship.inverseRelationship();
                if (!table.columns.contains(column)) {
                    table.columns += column;
                    index(column);
                    if (inverse && inverse->isOrdered())
                        table.columns += orderColumn(relationship.name());
                }
                // Recorded even when the column already existed, because a sibling's relationship
                // of the same name may lead to a different tree and must be listed under that
                // tree's root.
                Reference reference { table.name,
                                      column,
                                      inverse && inverse->isOrdered()
                                          ? orderColumn(relationship.name())
                                          : QString(),
                                      false,
                                      {} };
                // Sub-entities inherit the relationship, so their rows use the column too.
                for (const EntityDescription *user : relationship.entity()->entityAndSubentities())
                    reference.entityNames += user->name();
                m_references[relationship.destinationEntity()->rootEntity()->name()] += reference;
            }
        }
        QStringList definitions { QStringLiteral("\"pk\" INTEGER PRIMARY KEY"),
                                  QStringLiteral("\"ent\" TEXT NOT NULL") };
        // Starts at 2 because "pk" and "ent" have typed definitions above; the others are bare
        // names without a type.
        for (qsizetype i = 2; i < table.columns.size(); ++i)
            definitions += quoted(table.columns[i]);
        table.createStatements
            += QStringLiteral("CREATE TABLE %1 (%2)")
                   .arg(quoted(table.name), definitions.join(QStringLiteral(", ")));
        // Indexes come after CREATE TABLE, since SQLite can index only a table that exists.
        table.createStatements += indexes;
        m_tables += table;
    }

    // Join tables, in model order of their owning side.
    QSet<QString> made;
    for (const EntityDescription *entity : model.entities()) {
        for (const RelationshipDescription &relationship : entity->relationships()) {
            // An inherited relationship is handled where it is declared, as joinTable() names the
            // table after the declaring entity.
            if (relationship.entity() != entity
                || relationship.storage() != RelationshipDescription::Storage::JoinTable)
                continue;
            const JoinTable join = joinTable(&relationship);
            const EntityDescription *sourceRoot = entity->rootEntity();
            const EntityDescription *destinationRoot
                = relationship.destinationEntity()->rootEntity();
            // Both ends of the pair point at rows: the source through selfColumn, the
            // destination through otherColumn.
            m_references[destinationRoot->name()]
                += Reference { join.name, join.otherColumn, {}, true, {} };
            m_references[sourceRoot->name()]
                += Reference { join.name, join.selfColumn, {}, true, {} };
            // The inverse side leads to the same join table, which must be created only once.
            if (made.contains(join.name))
                continue;
            made.insert(join.name);
            Table table;
            table.name = join.name;
            table.columns = { QStringLiteral("src"), QStringLiteral("dst"),
                              QStringLiteral("src_ord"), QStringLiteral("dst_ord") };
            table.createStatements
                += QStringLiteral(
                       "CREATE TABLE %1 (\"src\" INTEGER NOT NULL, \"dst\" INTEGER NOT NULL, "
                       "\"src_ord\" INTEGER, \"dst_ord\" INTEGER, PRIMARY KEY (\"src\", \"dst\")) "
                       "WITHOUT ROWID")
                       .arg(quoted(join.name));
            table.createStatements
                += QStringLiteral("CREATE INDEX %1 ON %2 (\"dst\")")
                       .arg(quoted(QStringLiteral("I_") + join.name + u"_dst"), quoted(join.name));
            m_tables += table;
        }
    }
    // A pair seen from both sides adds its references twice; keep one of each.
    for (auto it = m_references.begin(); it != m_references.end(); ++it) {
        // References match on table and key column. For a relationship within one tree, "src" and
        // "dst" therefore stay two separate entries under the same root.
        QList<Reference> unique;
        for (const Reference &reference : std::as_const(it.value())) {
            auto seen = std::find_if(unique.begin(), unique.end(), [&](const Reference &r) {
                return r.table == reference.table && r.keyColumn == reference.keyColumn;
            });
            // Sibling entities with to-ones of one name into the same tree share a column; their
            // entity names are gathered in the one reference.
            if (seen == unique.end())
                unique += reference;
            else
                seen->entityNames += reference.entityNames;
        }
        it.value() = unique;
    }
}

// Gives nullptr for an unknown name. The pointer leads into this schema's own list, so it must not
// outlive the schema.
const StoreSchema::Table *StoreSchema::table(const QString &name) const
{
    for (const Table &table : m_tables) {
        if (table.name == name)
            return &table;
    }
    return nullptr;
}

// References are filed under root names only: a sub-entity passed here gives an empty list, as
// does a root that nothing points at.
QList<StoreSchema::Reference> StoreSchema::referencesTo(const EntityDescription *root) const
{
    return m_references.value(root->name());
}

} // namespace Platform
