/*
 * Translates predicates and sort descriptors into SQL text with numbered parameters, or returns
 * nullopt when the SQL could not give the result wanted. A predicate is walked recursively; the
 * two sides of a comparison are first resolved to typed values, and a condition is then chosen
 * from their families, so a mismatch of types is settled before the query runs. A path through a
 * to-many stays unfinished until a sub-select over its members is built around it. Constants are
 * appended to the caller's parameter list, which the whole translation shares through a member
 * pointer, so an entry point must set that pointer before the helpers run. The translated row is
 * expected in the query under the alias t0.
 */
#include "Platform/ObjectStore/StoreQueryTranslator.h"

#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Platform/ObjectStore/StoreSchema.h"

#include <QDateTime>

#include <utility>
#include <vector>

namespace Platform {

using namespace ValueComparison;
using Op = Predicate::Operator;

namespace {

// "(a OR b)" nested as a balanced tree (likewise AND): SQLite refuses expressions nested 1,000
// deep, which a flat chain over a long list ("self IN <ids>", thousands of terms) would be.
QString balancedRange(const QStringList &parts, const QString &joiner, qsizetype from, qsizetype to)
{
    // The range must hold at least one part, as an empty one would split into itself without end.
    // Five parts a to e give ((a OR b) OR (c OR (d OR e))), so the depth grows with the logarithm
    // of the count.
    if (to - from == 1)
        return parts.at(from);
    const qsizetype middle = from + (to - from) / 2;
    return u'(' + balancedRange(parts, joiner, from, middle) + joiner
        + balancedRange(parts, joiner, middle, to) + u')';
}

QString balanced(const QStringList &parts, const QString &joiner)
{
    return balancedRange(parts, joiner, 0, parts.size());
}

} // namespace

// The object a key path has reached so far. With an alias its columns are read directly; after a
// to-one only the SQL for its key is known, and its columns need a sub-select.
struct StoreQueryTranslator::ObjectRef
{
    QString keySql;
    QString alias; // set when the row itself is in the query under this alias
    const EntityDescription *entity = nullptr;
};

// One resolved side of a comparison. A Scalar is a finished SQL expression or a constant list; a
// ToMany is a path stopped at a to-many, which memberComparison() completes for the members.
struct StoreQueryTranslator::Value
{
    enum class Kind { Scalar, ToMany };
    Kind kind = Kind::Scalar;
    QString sql;
    Family family = Family::Nil;
    QString rootName; // Object family: the tree the key belongs to
    // Object family: a row's own key, which is never NULL.
    bool neverNull = false;
    // An object constant in a list: its key (0 for another store's ID), with no parameter
    // made until it is compared one by one (see materialized()).
    std::optional<qint64> deferredKey;
    // A binary constant in a list, likewise: its bytes, with no parameter made yet.
    std::optional<QByteArray> deferredData;
    // Elements with a deferred key or deferred bytes have no sql text yet, so they must go through
    // materialized() before that text is used.
    QList<Value> elements; // Collection family (constant lists)
    // ToMany
    const RelationshipDescription *relationship = nullptr;
    // The key of the object that owns the to-many, then the components after it (none: the member
    // itself), then whether a to-one came before it and may be nil.
    QString ownerKeySql;
    QStringList remaining;
    bool throughToOne = false;
};

StoreQueryTranslator::StoreQueryTranslator(const QUuid &storeUUID)
    : m_store(storeUUID)
{ }

// Brings a constant into the form that columns are compared in. Strings and bytes pass unchanged,
// and nil becomes an invalid QVariant.
QVariant StoreQueryTranslator::storageValue(const QVariant &value)
{
    switch (family(value)) {
    case Family::Nil:
        return QVariant();
    case Family::Number:
        // Floating-point values stay doubles; the integer conversion below would lose the fraction
        // of 2.5.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return value.toDouble();
        if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong)
            return qint64(value.toULongLong());
        return value.toLongLong();
    case Family::Date:
        // Dates compare as whole milliseconds since the epoch: one second after it is 1000.
        return value.toDateTime().toMSecsSinceEpoch();
    default:
        return value;
    }
}

QString StoreQueryTranslator::parameter(const QVariant &storage)
{
    // The number is the list's size after appending, so a list that already holds three values
    // yields ?4. Explicit numbers let the same parameter appear twice in the text and let pieces
    // of SQL be joined in another order than they were made.
    m_parameters->append(storage);
    return u'?' + QString::number(m_parameters->size());
}

StoreQueryTranslator::Value StoreQueryTranslator::materialized(const Value &value)
{
    if (!value.deferredKey && !value.deferredData)
        return value;
    // The copy drops its deferred value along with gaining a parameter, so passing it through here
    // again adds no second one. The original stays deferred, and converting it again would append
    // another parameter.
    Value made = value;
    made.sql = value.deferredKey ? parameter(*value.deferredKey) : parameter(*value.deferredData);
    made.deferredKey.reset();
    made.deferredData.reset();
    return made;
}

QString StoreQueryTranslator::newAlias()
{
    // The counter is raised for each alias, so nested sub-selects get different names and an inner
    // condition can still refer to a row of an outer query.
    return QStringLiteral("t") + QString::number(++m_aliasCounter);
}

QString StoreQueryTranslator::entityNameList(const EntityDescription *entity,
                                             QVariantList *parameters)
{
    QStringList names;
    // Appends one parameter per entity name to the list passed in, not to m_parameters. With two
    // values already there, an entity and its one subentity give "?3, ?4".
    for (const EntityDescription *member : entity->entityAndSubentities()) {
        parameters->append(member->name());
        names += u'?' + QString::number(parameters->size());
    }
    return names.join(QStringLiteral(", "));
}

QString StoreQueryTranslator::memberSource(const RelationshipDescription *relationship,
                                           const QString &ownerKeySql, const QString &alias,
                                           const QString &joinAlias, QVariantList *parameters)
{
    // The text starts at FROM and ends inside a WHERE clause, so callers put their own SELECT in
    // front and can add further terms with AND.
    const EntityDescription *destination = relationship->destinationEntity();
    const QString table = StoreSchema::quoted(StoreSchema::tableName(destination));
    QString sql;
    if (relationship->storage() == RelationshipDescription::Storage::InverseKeyColumn) {
        // The destination rows themselves carry the owner's key here, so no join is needed and
        // joinAlias goes unused. Passing all the strings in one arg() call replaces the markers in
        // a single pass, so inserted text that resembles a marker is left alone.
        sql = QStringLiteral("FROM %1 %2 WHERE %2.%3 = %4")
                  .arg(table, alias,
                       StoreSchema::quoted(
                           StoreSchema::keyColumn(relationship->inverseRelationship()->name())),
                       ownerKeySql);
    } else {
        const StoreSchema::JoinTable join = StoreSchema::joinTable(relationship);
        // The join row's self column is matched with the owner and its other column leads to the
        // member's primary key.
        sql = QStringLiteral("FROM %1 %2 JOIN %3 %4 ON %4.\"pk\" = %2.%5 WHERE %2.%6 = %7")
                  .arg(StoreSchema::quoted(join.name), joinAlias, table, alias,
                       StoreSchema::quoted(join.otherColumn), StoreSchema::quoted(join.selfColumn),
                       ownerKeySql);
    }
    // A destination below another entity needs its rows picked by entity name, its subentities
    // included; for a root entity the test is left out.
    if (destination->superentity())
        sql += QStringLiteral(" AND %1.\"ent\" IN (%2)")
                   .arg(alias, entityNameList(destination, parameters));
    return sql;
}

std::optional<QString> StoreQueryTranslator::translatePredicate(const Predicate &p,
                                                                const EntityDescription *entity,
                                                                QVariantList *parameters)
{
    // The list belongs to the caller and must outlive the call. Values already in it are kept and
    // numbering goes on after them. When nullopt is returned, parameters appended up to that point
    // remain in the list.
    m_parameters = parameters;
    const ObjectRef self { QStringLiteral("t0.\"pk\""), QStringLiteral("t0"), entity };
    return predicate(p, self);
}

std::optional<QString> StoreQueryTranslator::predicate(const Predicate &p, const ObjectRef &self)
{
    // A null predicate sets no condition, so it matches every row.
    if (p.isNull())
        return QStringLiteral("1");
    switch (p.kind()) {
    case Predicate::Kind::True:
        return QStringLiteral("1");
    case Predicate::Kind::False:
        return QStringLiteral("0");
    case Predicate::Kind::Not: {
        if (p.subpredicates().isEmpty())
            return QStringLiteral("1");
        const std::optional<QString> inner = predicate(p.subpredicates().first(), self);
        if (!inner)
            return std::nullopt;
        // NOT needs an inner result of 0 or 1: NOT NULL is NULL again, and the row would be
        // dropped whichever way the test was meant. This is why the comparisons below use IS and
        // coalesce().
        return QStringLiteral("(NOT ") + *inner + u')';
    }
    case Predicate::Kind::And:
    case Predicate::Kind::Or: {
        const bool isAnd = p.kind() == Predicate::Kind::And;
        // An empty AND holds and an empty OR does not. Answering here also keeps an empty list
        // away from balanced().
        if (p.subpredicates().isEmpty())
            return isAnd ? QStringLiteral("1") : QStringLiteral("0");
        // Nested compounds of the same kind ("a OR b OR c" parses as a left-leaning chain) are
        // flattened first and the terms nested again as a balanced tree: SQLite refuses
        // expressions nested 1,000 deep, and its parser overflows far earlier on parentheses.
        QStringList parts;
        // Each frame: the terms of one compound and how far they are taken.
        std::vector<std::pair<const QList<Predicate> *, qsizetype>> pending { { &p.subpredicates(),
                                                                                0 } };
        // Depth first, which keeps the terms in order: for (a OR b) OR c the inner frame gives a
        // and b, is popped, and the outer one goes on with c.
        while (!pending.empty()) {
            auto &[subs, next] = pending.back();
            if (next == subs->size()) {
                pending.pop_back();
                continue;
            }
            // The position must advance before a frame is pushed, since emplace_back() can move
            // the frames and leave subs and next dangling. The reference sub points into the
            // predicate's own list and stays valid.
            const Predicate &sub = subs->at(next++);
            // An empty nested compound is not opened but translated to its constant; so parts
            // holds at least one term when the loop ends.
            if (sub.kind() == p.kind() && !sub.subpredicates().isEmpty()) {
                pending.emplace_back(&sub.subpredicates(), 0);
                continue;
            }
            const std::optional<QString> part = predicate(sub, self);
            // One term that cannot be translated fails the whole compound, because leaving it out
            // would change which rows match.
            if (!part)
                return std::nullopt;
            parts += *part;
        }
        return balanced(parts, isAnd ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
    }
    case Predicate::Kind::Comparison:
        return comparison(p, self);
    }
    return std::nullopt;
}

namespace {

// Types not named here count as numbers, so a new attribute type that is not numeric needs a case
// of its own.
Family familyOfAttribute(AttributeType type)
{
    switch (type) {
    case AttributeType::String:
        return Family::String;
    case AttributeType::Date:
        return Family::Date;
    case AttributeType::Binary:
    case AttributeType::Transformable:
        return Family::Data;
    default:
        return Family::Number;
    }
}

QString rowValue(const QString &column, const QString &keySql, const QString &alias,
                 const EntityDescription *entity)
{
    if (!alias.isEmpty())
        return alias + u'.' + StoreSchema::quoted(column);
    // A scalar sub-select without a matching row is NULL, so a nil to-one on the way makes the
    // value NULL instead of removing the outer row.
    return QStringLiteral("(SELECT x.%1 FROM %2 x WHERE x.\"pk\" = %3)")
        .arg(StoreSchema::quoted(column), StoreSchema::quoted(StoreSchema::tableName(entity)),
             keySql);
}

} // namespace

std::optional<StoreQueryTranslator::Value>
StoreQueryTranslator::keyPath(const QStringList &components, const ObjectRef &self)
{
    // Walks the path from self. For "author.name", with author a to-one, the first step turns ref
    // into the key column of t0, and the second reads name in a sub-select on that key. An
    // attribute or a to-many ends the walk; an empty path leaves self.
    ObjectRef ref = self;
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QString &component = components[i];
        if (!ref.entity)
            return std::nullopt;
        if (const AttributeDescription *attribute = ref.entity->attributeNamed(component)) {
            // An attribute has no components below it, and a transient one cannot be read by the
            // query.
            if (i != components.size() - 1 || attribute->isTransient())
                return std::nullopt;
            Value value;
            value.sql = rowValue(StoreSchema::attributeColumn(component), ref.keySql, ref.alias,
                                 ref.entity);
            value.family = familyOfAttribute(attribute->attributeType());
            return value;
        }
        const RelationshipDescription *relationship = ref.entity->relationshipNamed(component);
        if (!relationship)
            return std::nullopt;
        if (!relationship->isToMany()) {
            // Nested lookups alias their inner table "x"; each sits in its own sub-select.
            ref = ObjectRef { rowValue(StoreSchema::keyColumn(component), ref.keySql, ref.alias,
                                       ref.entity),
                              QString(), relationship->destinationEntity() };
            continue;
        }
        // From here the path has many values. For "author.books.title", with books a to-many, i is
        // 1, so remaining is {title} and throughToOne is true.
        Value value;
        value.kind = Value::Kind::ToMany;
        value.relationship = relationship;
        value.ownerKeySql = ref.keySql;
        value.remaining = components.mid(i + 1);
        value.throughToOne = i > 0;
        if (value.remaining == QStringList { QStringLiteral("@count") }) {
            // A nil to-one on the way gives nil in memory, not 0.
            if (value.throughToOne)
                return std::nullopt;
            // Both aliases are taken whichever storage the relationship has; memberSource()
            // decides whether the second is used.
            const QString member = newAlias(), join = newAlias();
            Value count;
            count.sql = QStringLiteral("(SELECT count(*) ")
                + memberSource(relationship, ref.keySql, member, join, m_parameters) + u')';
            count.family = Family::Number;
            return count;
        }
        return value;
    }
    // The path is empty or ended on a to-one, so the value is the object's key. It is NULL where
    // that to-one is nil.
    Value object;
    object.sql = ref.keySql;
    object.family = Family::Object;
    // Keys are compared only within one entity tree, so the root's name travels with the key.
    object.rootName = ref.entity->rootEntity()->name();
    // Only a row that is itself in the query qualifies; a to-one's key column can be NULL, and
    // compareValues() then adds a test for it.
    object.neverNull = !ref.alias.isEmpty() && ref.keySql == ref.alias + QStringLiteral(".\"pk\"");
    return object;
}

std::optional<StoreQueryTranslator::Value> StoreQueryTranslator::expression(const Expression &e,
                                                                            const ObjectRef &self)
{
    switch (e.kind()) {
    case Expression::Kind::Variable:
        // A variable has no value at this point, so the comparison that contains it cannot be
        // translated.
        return std::nullopt;
    case Expression::Kind::EvaluatedObject:
        return keyPath({}, self);
    case Expression::Kind::KeyPath:
        return keyPath(e.keyPathComponents(), self);
    case Expression::Kind::Aggregate: {
        Value list;
        list.family = Family::Collection;
        // Elements may be key paths as well as constants, but each must be a single value. A
        // constant written here gets its parameter at once, unlike the objects and bytes of a
        // constant list.
        for (const Expression &sub : e.subexpressions()) {
            std::optional<Value> element = expression(sub, self);
            if (!element || element->kind != Value::Kind::Scalar
                || element->family == Family::Collection)
                return std::nullopt;
            list.elements += *element;
        }
        return list;
    }
    case Expression::Kind::Constant:
        break;
    }
    const QVariant &constant = e.constantValue();
    Value value;
    value.family = family(constant);
    switch (value.family) {
    case Family::Nil:
        // Nil is written as a literal, without a parameter; equality() recognizes it by family and
        // tests IS NULL.
        value.sql = QStringLiteral("NULL");
        return value;
    case Family::Object: {
        const ObjectID id = constant.value<ObjectID>();
        value.rootName = id.rootEntityName();
        // Keys start at 1: an ID of another store matches no row.
        value.sql = parameter(id.storeUUID() == m_store ? id.key() : qint64(0));
        return value;
    }
    case Family::Collection:
        for (const QVariant &element : elements(constant)) {
            if (ValueComparison::family(element) == Family::Object) {
                // Lists of IDs hold thousands: their keys become one parameter when compared
                // as a set (see compareValues()).
                const ObjectID id = element.value<ObjectID>();
                Value member;
                member.family = Family::Object;
                member.rootName = id.rootEntityName();
                // The key is kept as a number and sql stays empty. An ID of another store gets 0,
                // which the set comparison leaves out.
                member.deferredKey = id.storeUUID() == m_store ? id.key() : qint64(0);
                value.elements += member;
                continue;
            }
            if (ValueComparison::family(element) == Family::Data) {
                // Lists of UUIDs hold thousands as well (see compareValues()).
                Value member;
                member.family = Family::Data;
                member.deferredData = storageValue(element).toByteArray();
                value.elements += member;
                continue;
            }
            // Numbers, strings, dates and nil become ordinary constants with their parameters made
            // now. A nested list, or an element of an unsupported family, fails the whole
            // expression.
            std::optional<Value> member = expression(Expression::constant(element), self);
            if (!member || member->family == Family::Collection)
                return std::nullopt;
            value.elements += *member;
        }
        return value;
    case Family::Other:
        return std::nullopt;
    default:
        value.sql = parameter(storageValue(constant));
        return value;
    }
}

std::optional<QString> StoreQueryTranslator::comparison(const Predicate &p, const ObjectRef &self)
{
    // Both sides are resolved before the operator is looked at, so the left side's parameters come
    // first in the list.
    const std::optional<Value> left = expression(p.leftExpression(), self);
    const std::optional<Value> right = expression(p.rightExpression(), self);
    if (!left || !right)
        return std::nullopt;
    // A to-many on the left, or a modifier such as ANY, asks about members; a modifier on a plain
    // value is then turned down in memberComparison().
    if (left->kind == Value::Kind::ToMany || p.modifier() != Predicate::Modifier::Direct)
        return memberComparison(*left, p.comparisonOperator(), *right, p.modifier(), p.options());
    if (right->kind == Value::Kind::ToMany) {
        // "x IN tags" (members or their values): one member equal to x.
        if (p.comparisonOperator() != Op::In)
            return std::nullopt;
        // The to-many is handed over as the left side because memberComparison() builds its
        // sub-select from there. The flag makes it put x back on the left when the values are
        // compared.
        Value swapped = *right;
        return memberComparison(swapped, Op::Equal, *left, Predicate::Modifier::Any, p.options(),
                                /* members on the left */ true);
    }
    return compareValues(*left, p.comparisonOperator(), *right, p.options());
}

std::optional<QString> StoreQueryTranslator::memberComparison(const Value &left, Op op,
                                                              const Value &right,
                                                              Predicate::Modifier modifier,
                                                              Predicate::StringOptions options,
                                                              bool membersOnLeft)
{
    if (left.kind != Value::Kind::ToMany || right.kind != Value::Kind::Scalar)
        return std::nullopt;
    // In memory a nil to-one on the way leaves a nil, not an empty member list, to compare.
    if (modifier == Predicate::Modifier::Direct && left.throughToOne)
        return std::nullopt;
    // The member's row is in the sub-select under its own alias, so the attributes of the
    // remaining path are read as plain columns.
    const QString member = newAlias(), join = newAlias();
    const ObjectRef memberRef { member + QStringLiteral(".\"pk\""), member,
                                left.relationship->destinationEntity() };
    const std::optional<Value> memberValue = keyPath(left.remaining, memberRef);
    // A second to-many in the remaining path would need another nested query and is turned down,
    // unless it ends in a count, which is a single value.
    if (!memberValue || memberValue->kind != Value::Kind::Scalar)
        return std::nullopt;
    // "list CONTAINS x" is membership: one member equal to x.
    const Op memberOp
        = (op == Op::Contains && modifier == Predicate::Modifier::Direct) ? Op::Equal : op;
    std::optional<QString> condition = membersOnLeft
        ? compareValues(right, Op::Equal, *memberValue, options)
        : compareValues(*memberValue, memberOp, right, options);
    if (!condition)
        return std::nullopt;
    // The condition already took its parameters although it stands after this source in the text;
    // the explicit numbers make that order irrelevant.
    const QString source = QStringLiteral("SELECT 1 ")
        + memberSource(left.relationship, left.ownerKeySql, member, join, m_parameters);
    // For members 1 and 2 compared for equality with 1, ANY holds while ALL and NONE do not.
    // Without members ANY fails and both others hold. A Direct comparison is answered like ANY.
    switch (modifier) {
    case Predicate::Modifier::Direct:
    case Predicate::Modifier::Any:
        return QStringLiteral("EXISTS (") + source + QStringLiteral(" AND ") + *condition + u')';
    case Predicate::Modifier::All:
        // ALL means that no member fails. A NULL condition would stay NULL under NOT and hide a
        // failing member, so the condition must be 0 or 1. It is a literal, a function call or a
        // bracketed term, so NOT applies to all of it.
        return QStringLiteral("(NOT EXISTS (") + source + QStringLiteral(" AND NOT ") + *condition
            + QStringLiteral("))");
    case Predicate::Modifier::None:
        return QStringLiteral("(NOT EXISTS (") + source + QStringLiteral(" AND ") + *condition
            + QStringLiteral("))");
    }
    return std::nullopt;
}

std::optional<QString> StoreQueryTranslator::compareValues(const Value &left, Op op,
                                                           const Value &right,
                                                           Predicate::StringOptions options)
{
    if (left.kind != Value::Kind::Scalar || right.kind != Value::Kind::Scalar)
        return std::nullopt;
    // Objects also need the same root, as equal key numbers in two trees do not name the same
    // object.
    const auto comparable = [](const Value &a, const Value &b) {
        return a.family == b.family && (a.family != Family::Object || a.rootName == b.rootName);
    };
    const QString opts = QString::number(options);
    // Nil, objects and lists have no order, and values of different families are not ordered
    // against each other: the answer is 0. For a NULL column coalesce() gives 0 as well, so
    // neither x < 3 nor x >= 3 holds for a nil x.
    const auto ordering = [&](const Value &a, const char *sqlOp, const Value &b) -> QString {
        if (!comparable(a, b) || a.family == Family::Nil || a.family == Family::Object
            || a.family == Family::Collection)
            return QStringLiteral("0");
        // The function's result is compared with 0 by the same operator: a < b becomes tv_cmp(a,
        // b, options) < 0.
        if (a.family == Family::String)
            return QStringLiteral("coalesce(tv_cmp(%1, %2, %3) %4 0, 0)")
                .arg(a.sql, b.sql, opts, QLatin1StringView(sqlOp));
        return QStringLiteral("coalesce(%1 %2 %3, 0)").arg(a.sql, QLatin1StringView(sqlOp), b.sql);
    };
    const auto equality = [&](const Value &a, const Value &b) -> QString {
        if (a.family == Family::Nil && b.family == Family::Nil)
            return QStringLiteral("1");
        if (a.family == Family::Nil)
            return u'(' + b.sql + QStringLiteral(" IS NULL)");
        if (b.family == Family::Nil)
            return u'(' + a.sql + QStringLiteral(" IS NULL)");
        if (!comparable(a, b))
            return QStringLiteral("0");
        if (a.family == Family::String && options != NoStringOptions)
            return QStringLiteral("tv_eq(%1, %2, %3)").arg(a.sql, b.sql, opts);
        // IS gives 1 for two NULLs and 0 for NULL against a value, where = would give NULL for
        // both.
        return QStringLiteral("(%1 IS %2)").arg(a.sql, b.sql);
    };
    // The order is subject, then pattern, both strings; any other family makes the test 0 rather
    // than failing the translation.
    const auto stringOp = [&](int code, const Value &subject, const Value &pattern) -> QString {
        if (subject.family != Family::String || pattern.family != Family::String)
            return QStringLiteral("0");
        return QStringLiteral("tv_strop(%1, %2, %3, %4)")
            .arg(QString::number(code), subject.sql, pattern.sql, opts);
    };

    // A list makes sense only on the right of IN and BETWEEN. Anywhere else the predicate is
    // reported as untranslatable, not as false.
    if ((left.family == Family::Collection)
        || (right.family == Family::Collection && op != Op::In && op != Op::Between))
        return std::nullopt;
    switch (op) {
    case Op::Equal:
        return equality(left, right);
    case Op::NotEqual:
        // The exact opposite of equality, so a nil column is not equal to 5 and values of
        // different families are not equal either.
        return QStringLiteral("(NOT ") + equality(left, right) + u')';
    case Op::Less:
        return ordering(left, "<", right);
    case Op::LessOrEqual:
        return ordering(left, "<=", right);
    case Op::Greater:
        return ordering(left, ">", right);
    case Op::GreaterOrEqual:
        return ordering(left, ">=", right);
    case Op::BeginsWith:
        return stringOp(BeginsWithCode, left, right);
    case Op::EndsWith:
        return stringOp(EndsWithCode, left, right);
    case Op::Contains:
        return stringOp(ContainsCode, left, right);
    case Op::Like:
        return stringOp(LikeCode, left, right);
    case Op::Matches:
        return stringOp(MatchesCode, left, right);
    case Op::In: {
        // With no list on the right, "x IN y" asks whether the string y contains x, hence the
        // swapped arguments.
        if (right.family != Family::Collection)
            return stringOp(ContainsCode, right, left);
        QStringList parts;
        if (left.family == Family::Object) {
            // The keys of the listed objects of the same tree, as one JSON array: SQLite looks
            // each up in the key's index (or the table), where a tree of ORs would compare
            // every row with every key.
            QByteArray keys("[");
            bool any = false;
            for (const Value &element : right.elements) {
                // A key of another tree is left out because its number could coincide with a row
                // of this one; keys not above 0 name no stored row.
                if (!element.deferredKey || element.rootName != left.rootName
                    || *element.deferredKey <= 0)
                    continue;
                if (any)
                    keys += ',';
                keys += QByteArray::number(*element.deferredKey);
                any = true;
            }
            keys += ']';
            if (any) {
                // IDs with keys 3 and 7 bind the single text [3,7], however long the list grows.
                // Only digits and commas go in, so nothing needs escaping.
                const QString member = QStringLiteral("%1 IN (SELECT value FROM json_each(%2))")
                                           .arg(left.sql, parameter(QString::fromLatin1(keys)));
                // A NULL key (a nil to-one) is in no list, and the condition must say 0, not
                // NULL; an AND keeps the IN a term the planner can answer from the key's index.
                parts += left.neverNull
                    ? QString(u'(' + member + u')')
                    : QString(u'(' + left.sql + QStringLiteral(" IS NOT NULL AND ") + member
                              + u')');
            }
            // Elements without a deferred key, such as key paths in an aggregate or nil, still
            // need their own test. The deferred ones skipped above cannot match and add no term.
            for (const Value &element : right.elements) {
                if (!element.deferredKey)
                    parts += equality(left, materialized(element));
            }
        } else if (left.family == Family::Data) {
            // The listed bytes as one JSON array of hexadecimal strings: SQLite looks each up in
            // the column's index, where a tree of ORs (one parameter each) compares every row
            // with every value and makes the statement's parse quadratic in the list.
            QByteArray values("[");
            bool any = false;
            for (const Value &element : right.elements) {
                // Empty byte strings are compared one by one, as are elements with no deferred
                // bytes, such as key paths or nil.
                if (!element.deferredData || element.deferredData->isEmpty()) {
                    parts += equality(left, materialized(element));
                    continue;
                }
                if (any)
                    values += ',';
                // Hexadecimal digits need no escaping in JSON: the bytes DE AD are listed as
                // "dead".
                values += '"' + element.deferredData->toHex() + '"';
                any = true;
            }
            values += ']';
            // As with keys, the NULL test makes the term 0 instead of NULL for a nil column.
            if (any)
                parts += u'(' + left.sql + QStringLiteral(" IS NOT NULL AND ") + left.sql
                    + QStringLiteral(" IN (SELECT tv_unhex(value) FROM json_each(%1)))")
                          .arg(parameter(QString::fromLatin1(values)));
        } else {
            // Strings, numbers and dates get one test per element, so string options such as
            // ignoring case apply to each.
            for (const Value &element : right.elements)
                parts += equality(left, materialized(element));
        }
        // With no term left nothing can match; balanced() could not take the empty list.
        return parts.isEmpty() ? QStringLiteral("0") : balanced(parts, QStringLiteral(" OR "));
    }
    case Op::Between:
        // The list must be exactly the lower and the upper limit; any other length matches no row.
        if (right.family != Family::Collection || right.elements.size() != 2)
            return QStringLiteral("0");
        // Both limits are included: 1 and 5 accept 1, 3 and 5. A nil value, or a limit of another
        // family, makes its half 0 and so the whole.
        return u'(' + ordering(left, ">=", materialized(right.elements[0]))
            + QStringLiteral(" AND ") + ordering(left, "<=", materialized(right.elements[1]))
            + u')';
    }
    return std::nullopt;
}

std::optional<QString>
StoreQueryTranslator::translateSortDescriptors(const QList<SortDescriptor> &descriptors,
                                               const EntityDescription *entity,
                                               QVariantList *parameters)
{
    // Numbering continues from the list's current size, so sort terms can share one list with a
    // predicate translated before them.
    m_parameters = parameters;
    const ObjectRef self { QStringLiteral("t0.\"pk\""), QStringLiteral("t0"), entity };
    QStringList parts;
    for (const SortDescriptor &descriptor : descriptors) {
        const std::optional<Value> value = keyPath(descriptor.keyPathComponents(), self);
        // A path ending in many values gives no single sort key, though a count of them does. One
        // such descriptor fails the whole list, since dropping it would change the order.
        if (!value || value->kind != Value::Kind::Scalar)
            return std::nullopt;
        QString part = value->sql;
        // Only strings take a collation, which must be registered under that name on the
        // connection or SQLite rejects the statement. Other families use SQLite's own order of
        // numbers, bytes and keys.
        if (value->family == Family::String) {
            switch (descriptor.comparison()) {
            case SortComparison::Plain:
                part += QStringLiteral(" COLLATE tv_plain");
                break;
            case SortComparison::CaseInsensitive:
                part += QStringLiteral(" COLLATE tv_ci");
                break;
            case SortComparison::Localized:
                part += QStringLiteral(" COLLATE tv_localized");
                break;
            case SortComparison::LocalizedStandard:
                part += QStringLiteral(" COLLATE tv_localized_standard");
                break;
            case SortComparison::Numeric:
                part += QStringLiteral(" COLLATE tv_numeric");
                break;
            case SortComparison::NumericCaseDiacriticInsensitive:
                part += QStringLiteral(" COLLATE tv_numeric_insensitive");
                break;
            }
        }
        // SQLite puts NULL first for ASC and last for DESC, which matches the negated comparison
        // of the in-memory sort.
        parts += part + (descriptor.ascending() ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    // Without descriptors this is an empty string, not nullopt: there is nothing to sort by, but
    // the translation succeeded.
    return parts.join(QStringLiteral(", "));
}

} // namespace Platform
