/*
 * Builds, evaluates, checks and prints predicate trees. A Predicate is a shared pointer to a
 * constant Node, so copies are cheap and a change, such as filling in variables, makes new nodes;
 * a null pointer stands for the predicate that is true for everything. evaluate() walks the tree,
 * reads both sides of a comparison through a KeyValueAccess, and compares them whole or member by
 * member, as the modifier and the left value decide. validateForEntity() checks key paths against
 * the model beforehand, while evaluate() itself does not call it.
 */
#include "Platform/ObjectStore/Predicate.h"

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"

#include <QSet>

#include <algorithm>

namespace Platform {

using namespace ValueComparison;

// One struct serves every kind; the fields a kind has no use for keep their defaults. A node is
// filled in before it is wrapped in a Predicate and is constant from then on, since several
// predicates may share it.
struct Predicate::Node
{
    // The defaults describe a true predicate, which truePredicate() relies on.
    Kind kind = Kind::True;
    Operator op = Operator::Equal;
    Modifier modifier = Modifier::Direct;
    StringOptions options = NoStringOptions;
    Expression left;
    Expression right;
    // The operands of And and Or, or the single operand of Not.
    QList<Predicate> subpredicates;
    // "x IN <constant list of object IDs>": the IDs as a set, so that evaluating the comparison
    // costs one lookup whatever the list's length (lists of thousands are common).
    std::shared_ptr<const QSet<ObjectID>> listedIDs;

    // Has to run after kind, op and right are set, and again whenever right changes, because
    // evaluate() uses the set in place of right. An empty list gives an empty set rather than
    // none.
    void noteListedIDs()
    {
        // A node copied for substitution still carries the set made from the old right side.
        listedIDs.reset();
        if (kind != Kind::Comparison || op != Operator::In
            || right.kind() != Expression::Kind::Constant || !isCollection(right.constantValue()))
            return;
        const QVariantList items = elements(right.constantValue());
        auto ids = std::make_shared<QSet<ObjectID>>();
        ids->reserve(items.size());
        for (const QVariant &item : items) {
            // One element that is not an object ID leaves the set unmade, and evaluate() then
            // compares with the list element by element.
            if (family(item) != Family::Object)
                return;
            ids->insert(item.value<ObjectID>());
        }
        listedIDs = std::move(ids);
    }
};

// Leaves d null, which each member below treats as true without allocating a node.
Predicate::Predicate() = default;

Predicate::Predicate(std::shared_ptr<const Node> node)
    : d(std::move(node))
{ }

Predicate Predicate::truePredicate()
{
    return Predicate(std::make_shared<Node>());
}

Predicate Predicate::falsePredicate()
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::False;
    return Predicate(std::move(node));
}

Predicate Predicate::comparison(const Expression &left, Operator op, const Expression &right,
                                Modifier modifier, StringOptions options)
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::Comparison;
    node->left = left;
    node->op = op;
    node->right = right;
    node->modifier = modifier;
    node->options = options;
    node->noteListedIDs();
    return Predicate(std::move(node));
}

Predicate Predicate::equal(const QString &keyPath, const QVariant &value)
{
    return comparison(Expression::keyPath(keyPath), Operator::Equal, Expression::constant(value));
}

// With no operands the result is true, as evaluate() finds no operand that fails.
Predicate Predicate::andPredicate(const QList<Predicate> &subpredicates)
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::And;
    node->subpredicates = subpredicates;
    return Predicate(std::move(node));
}

// With no operands the result is false, as evaluate() finds no operand that holds.
Predicate Predicate::orPredicate(const QList<Predicate> &subpredicates)
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::Or;
    node->subpredicates = subpredicates;
    return Predicate(std::move(node));
}

Predicate Predicate::notPredicate(const Predicate &predicate)
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::Not;
    node->subpredicates = { predicate };
    return Predicate(std::move(node));
}

namespace {
// These two give the accessors below something to return by reference when the predicate has no
// node.
const Expression &nilExpression()
{
    static const Expression nil;
    return nil;
}
const QList<Predicate> &noPredicates()
{
    static const QList<Predicate> none;
    return none;
}
} // namespace

// The accessors answer for a null predicate what the default node holds.
Predicate::Kind Predicate::kind() const
{
    return d ? d->kind : Kind::True;
}
Predicate::Operator Predicate::comparisonOperator() const
{
    return d ? d->op : Operator::Equal;
}
Predicate::Modifier Predicate::modifier() const
{
    return d ? d->modifier : Modifier::Direct;
}
Predicate::StringOptions Predicate::options() const
{
    return d ? d->options : NoStringOptions;
}
const Expression &Predicate::leftExpression() const
{
    return d ? d->left : nilExpression();
}
const Expression &Predicate::rightExpression() const
{
    return d ? d->right : nilExpression();
}
const QList<Predicate> &Predicate::subpredicates() const
{
    return d ? d->subpredicates : noPredicates();
}

namespace {

// Puts a value into the form comparisons use, a collection element by element. Both sides of a
// comparison go through it, so that like is compared with like.
QVariant comparable(const QVariant &value, const KeyValueAccess &access)
{
    if (isCollection(value)) {
        QVariantList list;
        for (const QVariant &element : elements(value))
            list += access.comparableValue(element);
        return list;
    }
    return access.comparableValue(value);
}

// Applies the operator to one pair of values; evaluate() calls it once for a direct comparison, or
// once per member.
bool compareOne(const QVariant &left, Predicate::Operator op, const QVariant &right,
                StringOptions options)
{
    using Op = Predicate::Operator;
    switch (op) {
    case Op::Equal:
        return equal(left, right, options);
    case Op::NotEqual:
        return !equal(left, right, options);
    case Op::Less: {
        // compare() answers nothing when the two have no order. The four ordering operators are
        // then all false, so "not less" does not imply "greater or equal".
        const auto c = compare(left, right, options);
        return c && *c < 0;
    }
    case Op::LessOrEqual: {
        const auto c = compare(left, right, options);
        return c && *c <= 0;
    }
    case Op::Greater: {
        const auto c = compare(left, right, options);
        return c && *c > 0;
    }
    case Op::GreaterOrEqual: {
        const auto c = compare(left, right, options);
        return c && *c >= 0;
    }
    case Op::BeginsWith:
        return stringOperator(StringOperator::BeginsWith, left, right, options);
    case Op::EndsWith:
        return stringOperator(StringOperator::EndsWith, left, right, options);
    case Op::Like:
        return stringOperator(StringOperator::Like, left, right, options);
    case Op::Matches:
        return stringOperator(StringOperator::Matches, left, right, options);
    case Op::Contains:
        // On a collection this asks for an element equal to the right side; otherwise it is a
        // substring test.
        if (isCollection(left)) {
            for (const QVariant &element : elements(left)) {
                if (equal(element, right, options))
                    return true;
            }
            return false;
        }
        return stringOperator(StringOperator::Contains, left, right, options);
    case Op::In:
        if (isCollection(right)) {
            for (const QVariant &element : elements(right)) {
                if (equal(left, element, options))
                    return true;
            }
            return false;
        }
        // With no collection on the right, IN is CONTAINS with the sides swapped: "b" IN "abc"
        // asks whether "abc" contains "b".
        return stringOperator(StringOperator::Contains, right, left, options);
    case Op::Between: {
        const QVariantList bounds = isCollection(right) ? elements(right) : QVariantList();
        // Anything but exactly two bounds matches nothing.
        if (bounds.size() != 2)
            return false;
        const auto low = compare(left, bounds[0], options);
        const auto high = compare(left, bounds[1], options);
        // Both ends count: with the bounds 3 and 7, the values 3 and 7 match and 8 does not.
        // Bounds given as 7 and 3 match nothing, since no value is at least 7 and at most 3.
        return low && high && *low >= 0 && *high <= 0;
    }
    }
    return false;
}

// True when the key path of \a expression leads through a to-many, as its value shows: the
// comparison then runs over the members.
bool overMembers(const Expression &expression, const QVariant &value, Predicate::Operator op)
{
    if (expression.kind() != Expression::Kind::KeyPath || !isCollection(value))
        return false;
    // CONTAINS wants the collection itself as its left side; run over the members, it would look
    // inside each of them instead.
    return op != Predicate::Operator::Contains;
}

} // namespace

// Answers whether the object satisfies the predicate. Compound kinds recurse and stop at the first
// operand that settles the result, so later operands may not be evaluated; comparisons fall
// through to the code after the switch.
bool Predicate::evaluate(const QVariant &object, const KeyValueAccess &access,
                         const QVariantMap &variables) const
{
    if (!d)
        return true;
    switch (d->kind) {
    case Kind::True:
        return true;
    case Kind::False:
        return false;
    case Kind::And:
        for (const Predicate &sub : d->subpredicates) {
            if (!sub.evaluate(object, access, variables))
                return false;
        }
        return true;
    case Kind::Or:
        for (const Predicate &sub : d->subpredicates) {
            if (sub.evaluate(object, access, variables))
                return true;
        }
        return false;
    case Kind::Not:
        return d->subpredicates.isEmpty()
            || !d->subpredicates.first().evaluate(object, access, variables);
    case Kind::Comparison:
        break;
    }

    const QVariant left = comparable(d->left.value(object, access, variables), access);
    // The shortcut for a constant list of IDs. It must give the same answers as the general path
    // below, so a change to how modifiers or nil are treated there belongs here too.
    if (d->listedIDs) {
        // Only an object ID equals an ID of the list, whatever the string options.
        const auto listed = [this](const QVariant &value) {
            return family(value) == Family::Object
                && d->listedIDs->contains(value.value<ObjectID>());
        };
        if (d->modifier == Modifier::Direct && !overMembers(d->left, left, d->op))
            return listed(left);
        // A modifier may meet a value that is not a collection: nil counts as no members, another
        // value as one member.
        const QVariantList values = isCollection(left)
            ? elements(left)
            : (isNil(left) ? QVariantList() : QVariantList { left });
        switch (d->modifier) {
        // Direct gets here only when the left key path led to a collection, and then means Any.
        case Modifier::Direct:
        case Modifier::Any:
            return std::any_of(values.cbegin(), values.cend(), listed);
        case Modifier::All:
            return std::all_of(values.cbegin(), values.cend(), listed);
        case Modifier::None:
            return std::none_of(values.cbegin(), values.cend(), listed);
        }
        return false;
    }
    // Read once, before the loops: the right side is the same for each member.
    const QVariant right = comparable(d->right.value(object, access, variables), access);
    // A modifier forces comparison by member; without one, the value found on the left decides.
    const bool members = d->modifier != Modifier::Direct || overMembers(d->left, left, d->op);
    if (!members)
        return compareOne(left, d->op, right, d->options);
    const QVariantList values = isCollection(left)
        ? elements(left)
        : (isNil(left) ? QVariantList() : QVariantList { left });
    // For the members 3 and 8 and the test "> 5", Any is true while All and None are false. With
    // no members Any is false, and All and None are both true.
    switch (d->modifier) {
    case Modifier::Direct:
    case Modifier::Any:
        for (const QVariant &value : values) {
            if (compareOne(value, d->op, right, d->options))
                return true;
        }
        return false;
    case Modifier::All:
        for (const QVariant &value : values) {
            if (!compareOne(value, d->op, right, d->options))
                return false;
        }
        return true;
    case Modifier::None:
        for (const QVariant &value : values) {
            if (compareOne(value, d->op, right, d->options))
                return false;
        }
        return true;
    }
    return false;
}

// Gives a copy of the tree with its variables replaced, or nothing and an error when one has no
// value. The tree it is called on stays as it was, so one predicate can serve as a template for
// many sets of values.
std::optional<Predicate> Predicate::withSubstitutionVariables(const QVariantMap &variables,
                                                              Error *error) const
{
    // Without variables there is nothing to replace, and the result shares this node.
    if (!d || !hasVariables())
        return *this;
    QStringList missing;
    // Copied because the node may be shared with other predicates.
    auto node = std::make_shared<Node>(*d);
    node->left = d->left.substituting(variables, &missing);
    node->right = d->right.substituting(variables, &missing);
    QList<Predicate> subs;
    for (const Predicate &sub : d->subpredicates) {
        // A failing operand has already set the error, so it is passed up as it is.
        const std::optional<Predicate> substituted
            = sub.withSubstitutionVariables(variables, error);
        if (!substituted)
            return std::nullopt;
        subs += *substituted;
    }
    node->subpredicates = subs;
    // A right side that was a variable may now be a constant list of IDs, which can use the set; a
    // set copied from the old node is replaced.
    node->noteListedIDs();
    // Both sides are substituted before this check, but the error names one variable even if
    // several are missing.
    if (!missing.isEmpty()) {
        setError(
            error,
            Error::make(CocoaErrorDomain, PredicateInvalidError,
                        QStringLiteral("No value for the variable $%1.").arg(missing.first())));
        return std::nullopt;
    }
    return Predicate(std::move(node));
}

bool Predicate::hasVariables() const
{
    if (!d)
        return false;
    if (d->left.hasVariables() || d->right.hasVariables())
        return true;
    for (const Predicate &sub : d->subpredicates) {
        if (sub.hasVariables())
            return true;
    }
    return false;
}

namespace {

// Walks \a components from \a entity; *throughToMany tells whether a to-many was crossed
// (not counting one consumed by "@count").
bool validateKeyPath(const EntityDescription *entity, const QStringList &components,
                     bool *throughToMany, QString *fault)
{
    const EntityDescription *current = entity;
    // Set once the path has reached a plain value, an attribute or a count; only the end of the
    // path may follow, or "@count" where the check below allows it.
    bool afterAttribute = false;
    // Whether the component just before this one was a to-many, which is what "@count" needs.
    bool lastWasToMany = false;
    *throughToMany = false;
    for (const QString &component : components) {
        if (component == u"@count") {
            // So "items.@count" passes when items is a to-many, while "@count" alone, or after an
            // attribute or a to-one, fails.
            if (!lastWasToMany) {
                *fault = QStringLiteral("@count needs a to-many before it");
                return false;
            }
            // A count is one number, so the path no longer stands for several members, and a
            // second "@count" is refused.
            lastWasToMany = false;
            *throughToMany = false;
            afterAttribute = true;
            continue;
        }
        // A null current comes from a null entity, or from a relationship without a destination;
        // no key can be looked up in either.
        if (afterAttribute || !current) {
            *fault = QStringLiteral("“%1” follows a value that has no keys").arg(component);
            return false;
        }
        if (current->attributeNamed(component)) {
            afterAttribute = true;
            lastWasToMany = false;
            continue;
        }
        const RelationshipDescription *relationship = current->relationshipNamed(component);
        if (!relationship) {
            *fault
                = QStringLiteral("the entity %1 has no key “%2”").arg(current->name(), component);
            return false;
        }
        lastWasToMany = relationship->isToMany();
        // Stays set across later to-one steps: if items is a to-many and owner a to-one,
        // "items.owner" still yields several values, though "@count" may not follow it.
        if (lastWasToMany)
            *throughToMany = true;
        current = relationship->destinationEntity();
    }
    return true;
}

// Checks the key paths in an expression, going into the members of an aggregate; the other kinds
// pass, as they are not checked against the entity.
bool validateExpression(const Expression &expression, const EntityDescription *entity,
                        bool *throughToMany, QString *fault)
{
    *throughToMany = false;
    switch (expression.kind()) {
    case Expression::Kind::KeyPath:
        // On failure fault holds the reason, which the next line wraps in a message that also
        // gives the whole path.
        if (!validateKeyPath(entity, expression.keyPathComponents(), throughToMany, fault)) {
            *fault = QStringLiteral("Invalid key path “%1”: %2").arg(expression.keyPath(), *fault);
            return false;
        }
        return true;
    case Expression::Kind::Aggregate:
        for (const Expression &sub : expression.subexpressions()) {
            // A to-many inside an aggregate is not reported, so an aggregate on the left does not
            // satisfy a modifier.
            bool ignored = false;
            if (!validateExpression(sub, entity, &ignored, fault))
                return false;
        }
        return true;
    default:
        return true;
    }
}

} // namespace

// Operands are checked before the node itself, and the first one that fails supplies the error. A
// predicate that passes has key paths that the entity and the entities it leads to can resolve.
bool Predicate::validateForEntity(const EntityDescription *entity, Error *error) const
{
    if (!d)
        return true;
    for (const Predicate &sub : d->subpredicates) {
        if (!sub.validateForEntity(entity, error))
            return false;
    }
    if (d->kind != Kind::Comparison)
        return true;
    QString fault;
    bool leftToMany = false, rightToMany = false;
    if (validateExpression(d->left, entity, &leftToMany, &fault)
        && validateExpression(d->right, entity, &rightToMany, &fault)) {
        // Any, All and None are accepted only over a to-many on the left; a direct comparison may
        // have one or not.
        if (d->modifier == Modifier::Direct || leftToMany)
            return true;
        fault = QStringLiteral("The modifier of “%1” needs a to-many key path on its left.")
                    .arg(format());
    }
    // Reached with fault filled either by validateExpression() or by the modifier check above.
    return setError(error, Error::make(CocoaErrorDomain, PredicateInvalidError, fault));
}

// Gives the spelling format() prints between the two sides; the empty string after the switch is
// for a value outside the enum.
QString Predicate::operatorName(Operator op)
{
    switch (op) {
    case Operator::Equal:
        return QStringLiteral("==");
    case Operator::NotEqual:
        return QStringLiteral("!=");
    case Operator::Less:
        return QStringLiteral("<");
    case Operator::LessOrEqual:
        return QStringLiteral("<=");
    case Operator::Greater:
        return QStringLiteral(">");
    case Operator::GreaterOrEqual:
        return QStringLiteral(">=");
    case Operator::BeginsWith:
        return QStringLiteral("BEGINSWITH");
    case Operator::EndsWith:
        return QStringLiteral("ENDSWITH");
    case Operator::Contains:
        return QStringLiteral("CONTAINS");
    case Operator::Like:
        return QStringLiteral("LIKE");
    case Operator::Matches:
        return QStringLiteral("MATCHES");
    case Operator::In:
        return QStringLiteral("IN");
    case Operator::Between:
        return QStringLiteral("BETWEEN");
    }
    return QString();
}

// Writes the predicate as text, recursing into operands. Null prints like the true predicate,
// which it evaluates as.
QString Predicate::format() const
{
    if (!d)
        return QStringLiteral("TRUEPREDICATE");
    const auto joined = [this](const QString &separator) {
        QStringList parts;
        for (const Predicate &sub : d->subpredicates) {
            // A nested And or Or gets parentheses whether or not precedence calls for them, so the
            // grouping of the tree is kept: a AND (b OR c).
            const bool compound = sub.kind() == Kind::And || sub.kind() == Kind::Or;
            parts += compound ? u'(' + sub.format() + u')' : sub.format();
        }
        return parts.join(separator);
    };
    switch (d->kind) {
    case Kind::True:
        return QStringLiteral("TRUEPREDICATE");
    case Kind::False:
        return QStringLiteral("FALSEPREDICATE");
    case Kind::And:
        // An empty And or Or has no operands to print, so it is written as the constant that
        // evaluate() gives for it.
        return d->subpredicates.isEmpty() ? QStringLiteral("TRUEPREDICATE")
                                          : joined(QStringLiteral(" AND "));
    case Kind::Or:
        return d->subpredicates.isEmpty() ? QStringLiteral("FALSEPREDICATE")
                                          : joined(QStringLiteral(" OR "));
    case Kind::Not:
        // Not has one operand, so the separator does not appear. A compound operand brings its own
        // parentheses as well: NOT ((a AND b)).
        return QStringLiteral("NOT (") + joined(QString()) + u')';
    case Kind::Comparison:
        break;
    }
    QString result;
    switch (d->modifier) {
    case Modifier::Direct:
        break;
    case Modifier::Any:
        result += QStringLiteral("ANY ");
        break;
    case Modifier::All:
        result += QStringLiteral("ALL ");
        break;
    case Modifier::None:
        result += QStringLiteral("NONE ");
        break;
    }
    result += d->left.format() + u' ' + operatorName(d->op);
    // The options follow the operator directly, as in ==[cd] when both are set; without options
    // the brackets are left out.
    if (d->options) {
        result += u'[';
        if (d->options & CaseInsensitive)
            result += u'c';
        if (d->options & DiacriticInsensitive)
            result += u'd';
        result += u']';
    }
    return result + u' ' + d->right.format();
}

// Compares structure, not meaning: "a AND b" differs from "b AND a", as the operands are compared
// in order. The set of listed IDs is left out because it follows from the operator and the right
// side.
bool Predicate::operator==(const Predicate &other) const
{
    // Copies share their node, so comparing them ends here without a walk through the tree.
    if (d == other.d)
        return true;
    if (!d || !other.d)
        return false;
    return d->kind == other.d->kind && d->op == other.d->op && d->modifier == other.d->modifier
        && d->options == other.d->options && d->left == other.d->left && d->right == other.d->right
        && d->subpredicates == other.d->subpredicates;
}

} // namespace Platform
