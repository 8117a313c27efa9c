/*
 * Builds, evaluates, prints and compares the operands of predicates. Each expression points to an
 * immutable shared node whose kind says which of its fields count, and the methods switch on that
 * kind, with aggregates recursing into their subexpressions. A variable can be looked up during
 * evaluation or replaced beforehand by substituting(), which builds new nodes and leaves the old
 * ones alone.
 */
#include "Platform/ObjectStore/Expression.h"

#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Platform/ObjectStore/ValueComparison.h"

#include <QDateTime>

namespace Platform {

// The factories fill just the field that belongs to the kind. The others keep their empty
// defaults, so an accessor called on another kind gives an empty result, not an error.
struct Expression::Node
{
    Kind kind = Kind::Constant;
    QVariant constant;
    QStringList components;
    QString variable;
    QList<Expression> subexpressions;
};

Expression::Expression()
    : d(std::make_shared<Node>())
{ }

Expression::Expression(std::shared_ptr<const Node> node)
    : d(std::move(node))
{ }

Expression Expression::constant(const QVariant &value)
{
    auto node = std::make_shared<Node>();
    node->constant = value;
    return Expression(std::move(node));
}

Expression Expression::keyPath(const QString &keyPath)
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::KeyPath;
    // "layer.document" becomes two components. An empty path gives one empty component, not an
    // empty list, as QString::split() keeps empty parts.
    node->components = keyPath.split(u'.');
    return Expression(std::move(node));
}

Expression Expression::evaluatedObject()
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::EvaluatedObject;
    return Expression(std::move(node));
}

Expression Expression::variable(const QString &name)
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::Variable;
    node->variable = name;
    return Expression(std::move(node));
}

Expression Expression::aggregate(const QList<Expression> &expressions)
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::Aggregate;
    node->subexpressions = expressions;
    return Expression(std::move(node));
}

Expression::Kind Expression::kind() const
{
    return d->kind;
}
const QVariant &Expression::constantValue() const
{
    return d->constant;
}
QString Expression::keyPath() const
{
    return d->components.join(u'.');
}
const QStringList &Expression::keyPathComponents() const
{
    return d->components;
}
const QString &Expression::variableName() const
{
    return d->variable;
}
const QList<Expression> &Expression::subexpressions() const
{
    return d->subexpressions;
}

QVariant Expression::value(const QVariant &object, const KeyValueAccess &access,
                           const QVariantMap &variables) const
{
    switch (d->kind) {
    case Kind::Constant:
        return d->constant;
    case Kind::KeyPath:
        return access.valueForKeyPath(object, d->components);
    case Kind::EvaluatedObject:
        return object;
    case Kind::Variable:
        return variables.value(d->variable);
    case Kind::Aggregate: {
        // One element per subexpression, in their order. A subexpression that gives a list stays a
        // single nested element, since appending a QVariant does not flatten it.
        QVariantList list;
        for (const Expression &sub : d->subexpressions)
            list += sub.value(object, access, variables);
        return list;
    }
    }
    return QVariant();
}

Expression Expression::substituting(const QVariantMap &variables, QStringList *missing) const
{
    switch (d->kind) {
    case Kind::Variable: {
        const auto it = variables.constFind(d->variable);
        // Tests for the key, not for a nil value: a variable bound to nil becomes the nil constant
        // and is not reported as missing. A name that occurs twice without a value is added to \a
        // missing twice.
        if (it == variables.cend()) {
            if (missing)
                *missing += d->variable;
            return *this;
        }
        return constant(*it);
    }
    case Kind::Aggregate: {
        QList<Expression> subs;
        for (const Expression &sub : d->subexpressions)
            subs += sub.substituting(variables, missing);
        return aggregate(subs);
    }
    // The other kinds hold no variables, so the copy can share their node.
    default:
        return *this;
    }
}

bool Expression::hasVariables() const
{
    if (d->kind == Kind::Variable)
        return true;
    // Kinds other than Aggregate have no subexpressions, so for them the loop does nothing and the
    // answer is false.
    for (const Expression &sub : d->subexpressions) {
        if (sub.hasVariables())
            return true;
    }
    return false;
}

namespace {

// Puts a backslash before quotes and backslashes and writes a line break as \n, so the text stays
// on one line and its end can be found: a"b prints as "a\"b".
QString quoted(const QString &text)
{
    QString result = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            result += u'\\';
        if (c == u'\n')
            result += QStringLiteral("\\n");
        else
            result += c;
    }
    return result + u'"';
}

QString formatConstant(const QVariant &value)
{
    using namespace ValueComparison;
    switch (family(value)) {
    case Family::Nil:
        return QStringLiteral("nil");
    case Family::Number:
        // Booleans belong to the number family, so they are picked out first; toString() below
        // would print them as lower-case words.
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        // 17 significant digits tell any two doubles apart, so the exact value survives printing;
        // 0.1 comes out as 0.10000000000000001.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return QString::number(value.toDouble(), 'g', 17);
        return value.toString();
    case Family::String:
        return quoted(value.toString());
    case Family::Date:
        return QStringLiteral("CAST(") + value.toDateTime().toUTC().toString(Qt::ISODateWithMs)
            + u')';
    case Family::Data:
        return u'<' + QString::fromLatin1(value.toByteArray().toHex()) + u'>';
    case Family::Object:
        return value.value<ObjectID>().debugDescription();
    case Family::Collection: {
        QStringList parts;
        // Collections print their elements by the same rules, nested ones included.
        for (const QVariant &element : elements(value))
            parts += formatConstant(element);
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    case Family::Other:
        break;
    }
    return value.toString();
}

// Keys spelled like a reserved word print with the '#' escape, so that the text parses back.
QString formatKey(const QString &key)
{
    static const QStringList reserved {
        QStringLiteral("AND"),           QStringLiteral("OR"),
        QStringLiteral("NOT"),           QStringLiteral("ANY"),
        QStringLiteral("SOME"),          QStringLiteral("ALL"),
        QStringLiteral("NONE"),          QStringLiteral("IN"),
        QStringLiteral("BETWEEN"),       QStringLiteral("BEGINSWITH"),
        QStringLiteral("ENDSWITH"),      QStringLiteral("CONTAINS"),
        QStringLiteral("LIKE"),          QStringLiteral("MATCHES"),
        QStringLiteral("TRUEPREDICATE"), QStringLiteral("FALSEPREDICATE"),
        QStringLiteral("NIL"),           QStringLiteral("NULL"),
        QStringLiteral("TRUE"),          QStringLiteral("FALSE"),
        QStringLiteral("YES"),           QStringLiteral("NO"),
        QStringLiteral("SELF")
    };
    // The match ignores case and takes the whole key: "self" prints as "#self", while "selfTest"
    // stays as it is.
    return reserved.contains(key, Qt::CaseInsensitive) ? u'#' + key : key;
}

} // namespace

QString Expression::format() const
{
    switch (d->kind) {
    case Kind::Constant:
        return formatConstant(d->constant);
    case Kind::KeyPath: {
        QStringList parts;
        // Escaped one by one, before joining: the path "layer.all" prints as "layer.#all".
        for (const QString &component : d->components)
            parts += formatKey(component);
        return parts.join(u'.');
    }
    case Kind::EvaluatedObject:
        return QStringLiteral("SELF");
    case Kind::Variable:
        return u'$' + d->variable;
    case Kind::Aggregate: {
        QStringList parts;
        for (const Expression &sub : d->subexpressions)
            parts += sub.format();
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    }
    return QString();
}

bool Expression::operator==(const Expression &other) const
{
    // Copies share their node, so this answers for them without walking an aggregate.
    if (d == other.d)
        return true;
    if (d->kind != other.d->kind)
        return false;
    switch (d->kind) {
    case Kind::Constant:
        // The families have to match as well, so constants of different families are unequal
        // whatever equal() makes of the two values.
        return ValueComparison::family(d->constant) == ValueComparison::family(other.d->constant)
            && ValueComparison::equal(d->constant, other.d->constant);
    case Kind::KeyPath:
        return d->components == other.d->components;
    case Kind::EvaluatedObject:
        return true;
    case Kind::Variable:
        return d->variable == other.d->variable;
    case Kind::Aggregate:
        // Compared in order, so {1, 2} and {2, 1} are different expressions.
        return d->subexpressions == other.d->subexpressions;
    }
    return false;
}

} // namespace Platform
