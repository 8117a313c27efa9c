#pragma once

#include "Platform/ObjectStore/ObjectModel.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace Platform {

/*!
    \brief The store's table layout for one object model.

    - One table per inheritance tree, "T_<RootEntity>": "pk" INTEGER PRIMARY KEY (the object
      ID's key), "ent" (the row's entity name), "a_<attribute>" per stored attribute of any entity
      of the tree, "r_<relationship>" per to-one (the destination's key), and "o_<relationship>"
      beside a to-one whose inverse is an ordered to-many (the row's position in that list).
      Value columns carry no declared type, so SQLite keeps each value exactly as bound (no
      affinity conversions): comparisons in SQL then see what comparisons in memory see.
    - One join table per many-to-many pair or to-many without inverse, "J_<Entity>_<relationship>"
      named after the side that sorts first: "src" (that side's key), "dst", "src_ord"
      (position of dst in src's list when that side is ordered), "dst_ord" (the other way).
    - Indexes on every key column and on both join columns; on "ent" when the tree has
      sub-entities; on attributes declared indexed.

    Names are identifiers checked when the model was built, so they are safe to quote into SQL.
    Changing this layout changes the store format: do it only with a new model version.
*/
class StoreSchema
{
public:
    struct JoinTable
    {
        QString name;
        QString selfColumn; // "src" or "dst": the column holding the source's key
        QString otherColumn; // the column holding the destination's key
        QString orderColumn; // the source's list position column; empty when unordered
    };
    struct Table
    {
        QString name;
        QStringList columns; // in creation order, "pk" and "ent" first
        QStringList createStatements; // CREATE TABLE then CREATE INDEX statements
    };

    explicit StoreSchema(const ObjectModel &model);

    static QString quoted(const QString &identifier) { return u'"' + identifier + u'"'; }
    static QString tableName(const EntityDescription *entity);
    static QString attributeColumn(const QString &name) { return QStringLiteral("a_") + name; }
    static QString keyColumn(const QString &name) { return QStringLiteral("r_") + name; }
    static QString orderColumn(const QString &name) { return QStringLiteral("o_") + name; }
    // The join table of a JoinTable relationship, seen from \a relationship's source.
    static JoinTable joinTable(const RelationshipDescription *relationship);

    const QList<Table> &tables() const { return m_tables; }
    const Table *table(const QString &name) const;

    // References that point at rows of a tree, for clearing them when such a row goes.
    struct Reference
    {
        QString table;
        QString keyColumn; // a key column, or a join column
        QString orderColumn; // the order column cleared with a key column; may be empty
        bool isJoinTable = false;
        // Key columns: the entities whose rows use the column (a column may be shared by
        // sibling entities with relationships of one name to different trees).
        QStringList entityNames;
    };
    QList<Reference> referencesTo(const EntityDescription *root) const;

private:
    ObjectModel m_model;
    QList<Table> m_tables;
    QHash<QString, QList<Reference>> m_references; // root entity name -> references
};

} // namespace Platform
