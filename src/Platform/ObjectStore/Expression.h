#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace Platform {

class KeyValueAccess;

/*!
    \brief One side of a comparison predicate: a constant, a key path, the evaluated object
    (`self`), a $VARIABLE, or an aggregate `{a, b, ...}` of expressions.

    An immutable value; copies share their data.
*/
class Expression
{
public:
    enum class Kind { Constant, KeyPath, EvaluatedObject, Variable, Aggregate };

    Expression(); // the nil constant
    [[nodiscard]] static Expression constant(const QVariant &value);
    [[nodiscard]] static Expression keyPath(const QString &keyPath);
    [[nodiscard]] static Expression evaluatedObject();
    [[nodiscard]] static Expression variable(const QString &name);
    [[nodiscard]] static Expression aggregate(const QList<Expression> &expressions);

    Kind kind() const;
    const QVariant &constantValue() const;
    QString keyPath() const;
    const QStringList &keyPathComponents() const;
    const QString &variableName() const;
    const QList<Expression> &subexpressions() const;

    // The value for \a object. Variables come from \a variables (nil when missing); an aggregate
    // gives a QVariantList.
    QVariant value(const QVariant &object, const KeyValueAccess &access,
                   const QVariantMap &variables = {}) const;
    // A copy with the variables found in \a variables replaced by constants. \a missing, when
    // given, receives the names not found.
    [[nodiscard]] Expression substituting(const QVariantMap &variables,
                                          QStringList *missing = nullptr) const;
    bool hasVariables() const;

    // Format-string form: "name", "SELF", "$VAR", "{1, 2}", quoted strings, numbers, nil.
    QString format() const;

    bool operator==(const Expression &other) const;

private:
    struct Node;
    explicit Expression(std::shared_ptr<const Node> node);
    std::shared_ptr<const Node> d;
};

} // namespace Platform
