#pragma once

#include "Platform/ObjectStore/Expression.h"
#include "Platform/ObjectStore/ValueComparison.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace Platform {

class EntityDescription;
class Error;
class KeyValueAccess;

/*!
    \brief A condition on objects: an expression tree of comparisons joined by AND, OR and NOT.

    Parsed from format strings ("currentSize == %@ AND currentHash == %@", "uuidData = %@",
    "comments.@count > 0", "ANY tags.name BEGINSWITH[cd] $PREFIX") or built in code. Always
    evaluable in memory through a Platform::KeyValueAccess; the store translates it to SQL where
    it can, with the same results (both use Platform::ValueComparison).

    Semantics, the same in memory and in the store:
    - `==`/`!=` compare numbers by value and never match across families (a string never equals a
      number); nil equals only nil; `<`… are false when either side is nil.
    - A key path through a to-many compares each member: without a modifier and with ANY the
      comparison holds when one member matches; ALL when all do (also when there are none); NONE
      when none does.
    - `x IN {a, b}` tests membership; `x IN "text"` is a substring test; `list CONTAINS x` tests
      membership; `BETWEEN {lo, hi}` includes both ends.
    - [c] folds case, [d] folds diacritics (Unicode folding, not ASCII-only).

    An immutable value; copies share their data. A default-constructed predicate is null and
    stands for "no condition" (everything matches).
*/
class Predicate
{
public:
    enum class Kind { True, False, Comparison, And, Or, Not };
    enum class Operator {
        Equal,
        NotEqual,
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
        BeginsWith,
        EndsWith,
        Contains,
        Like,
        Matches,
        In,
        Between,
    };
    enum class Modifier { Direct, Any, All, None };
    using StringOptions = ValueComparison::StringOptions;

    Predicate();
    [[nodiscard]] static Predicate truePredicate();
    [[nodiscard]] static Predicate falsePredicate();
    [[nodiscard]] static Predicate
    comparison(const Expression &left, Operator op, const Expression &right,
               Modifier modifier = Modifier::Direct,
               StringOptions options = ValueComparison::NoStringOptions);
    // "key == value", the commonest form.
    [[nodiscard]] static Predicate equal(const QString &keyPath, const QVariant &value);
    [[nodiscard]] static Predicate andPredicate(const QList<Predicate> &subpredicates);
    [[nodiscard]] static Predicate orPredicate(const QList<Predicate> &subpredicates);
    [[nodiscard]] static Predicate notPredicate(const Predicate &predicate);

    /*!
        Parses \a format. Placeholders take \a arguments in order: %@ any value, %K a key path
        (identifiers only), %d %i %ld %lld %u %lu %llu integers, %f %lf %g doubles; %% is a
        percent sign. $NAME is a variable for withSubstitutionVariables(). Keys that clash with
        reserved words may be escaped with '#'.

        Returns nullopt and fills \a error (CocoaErrorDomain 2048, the description names the
        position) when the text does not parse or the arguments do not fit the placeholders.
    */
    [[nodiscard]] static std::optional<Predicate>
    parse(const QString &format, const QVariantList &arguments = {}, Error *error = nullptr);

    bool isNull() const { return !d; }
    Kind kind() const;
    Operator comparisonOperator() const;
    Modifier modifier() const;
    StringOptions options() const;
    const Expression &leftExpression() const;
    const Expression &rightExpression() const;
    const QList<Predicate> &subpredicates() const;

    // True for a null predicate. Variables not in \a variables are nil.
    bool evaluate(const QVariant &object, const KeyValueAccess &access,
                  const QVariantMap &variables = {}) const;

    // A copy with $VARIABLES replaced by constants; nullopt and \a error when one is missing.
    [[nodiscard]] std::optional<Predicate> withSubstitutionVariables(const QVariantMap &variables,
                                                                     Error *error = nullptr) const;
    bool hasVariables() const;

    // Checks every key path against \a entity: each step must be an attribute or relationship,
    // an attribute ends the path, "@count" follows only a to-many, and ANY/ALL/NONE need a to-many
    // on their left. Fills \a error (2048) naming the first bad key path.
    bool validateForEntity(const EntityDescription *entity, Error *error = nullptr) const;

    // The format-string form; it parses back to an equal predicate when the constants have a
    // literal form (numbers, strings, nil, booleans, lists of those).
    QString format() const;

    static QString operatorName(Operator op);

    bool operator==(const Predicate &other) const;
    bool operator!=(const Predicate &other) const { return !(*this == other); }

private:
    struct Node;
    explicit Predicate(std::shared_ptr<const Node> node);
    std::shared_ptr<const Node> d;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::Predicate)
