#pragma once

#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/SortDescriptor.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <optional>

namespace Platform {

class EntityDescription;
class RelationshipDescription;

/*!
    \brief Turns predicates and sort descriptors into SQL over the store's tables.

    The fetched rows are the table alias "t0". Every value is a numbered parameter ("?1", "?2",
    ...) appended to the caller's list in the store's value form (see storageValue()); no value
    is ever written into the SQL text. Key names come from the model, checked as identifiers.

    Each translated condition yields 0 or 1, never NULL, so NOT and ALL work as in memory.
    Comparisons that need Unicode folding, code-unit order or wildcard matching call the SQL
    functions the store registers ("tv_eq", "tv_cmp", "tv_strop"), which run the same code as
    Platform::ValueComparison; lists of binary values travel as one JSON array of hexadecimal
    text that "tv_unhex" turns back into bytes.

    What is not translated (the caller then evaluates in memory): unsubstituted variables, a
    to-many inside another to-many's path, implicit member comparisons reached through a to-one,
    and forms whose meaning in memory depends on runtime types.
*/
class StoreQueryTranslator
{
public:
    // Codes of tv_strop's first argument.
    enum StringOperatorCode {
        BeginsWithCode = 1,
        EndsWithCode,
        ContainsCode,
        LikeCode,
        MatchesCode
    };

    explicit StoreQueryTranslator(const QUuid &storeUUID);

    // A WHERE condition on t0 (rows of \a entity), or nullopt when not translatable.
    std::optional<QString> translatePredicate(const Predicate &predicate,
                                              const EntityDescription *entity,
                                              QVariantList *parameters);
    // An ORDER BY list (without the key tie-break), or nullopt when not translatable.
    std::optional<QString> translateSortDescriptors(const QList<SortDescriptor> &descriptors,
                                                    const EntityDescription *entity,
                                                    QVariantList *parameters);

    // The SQL member set of a to-many from the key \a ownerKeySql: "FROM ... WHERE ..." with the
    // members as \a alias (and a join table as \a joinAlias). Entity names it needs are appended
    // to \a parameters. Used by the store too, to read relationship targets.
    static QString memberSource(const RelationshipDescription *relationship,
                                const QString &ownerKeySql, const QString &alias,
                                const QString &joinAlias, QVariantList *parameters);
    // "?n, ?m, ..." for the names of \a entity and its sub-entities, appended to \a parameters.
    static QString entityNameList(const EntityDescription *entity, QVariantList *parameters);

    // A value as the store keeps it: dates as milliseconds since 1970 (UTC), booleans as 0/1,
    // other numbers as qint64 or double, strings, bytes. Object IDs are not handled here.
    static QVariant storageValue(const QVariant &value);

private:
    struct Value;
    struct ObjectRef;

    std::optional<QString> predicate(const Predicate &p, const ObjectRef &self);
    Value materialized(const Value &value);
    std::optional<QString> comparison(const Predicate &p, const ObjectRef &self);
    std::optional<Value> expression(const Expression &e, const ObjectRef &self);
    std::optional<Value> keyPath(const QStringList &components, const ObjectRef &self);
    std::optional<QString> compareValues(const Value &left, Predicate::Operator op,
                                         const Value &right, Predicate::StringOptions options);
    std::optional<QString> memberComparison(const Value &left, Predicate::Operator op,
                                            const Value &right, Predicate::Modifier modifier,
                                            Predicate::StringOptions options,
                                            bool membersOnLeft = false);
    QString parameter(const QVariant &storageValue);
    QString newAlias();

    QUuid m_store;
    QVariantList *m_parameters = nullptr;
    int m_aliasCounter = 0;
};

} // namespace Platform
