/*
 * Reduces a QVariant holding a number to either an exact 128-bit integer or a double, then orders,
 * equates and hashes on that reduced form, so the width and signedness of the original type no
 * longer matter. Equality is defined through the ordering, and hashing folds whole doubles into
 * the integer path so that it agrees with equality. A variant that does not reduce has no order
 * here; equality and hashing treat it separately.
 */
#include "Platform/Foundation/Numbers.h"

#include <QHashFunctions>

#include <cmath>

namespace Platform::Numbers {

namespace {

using Int128 = __int128;

// A number reduced to an exact integer or a double.
struct Value
{
    bool isInteger = false;
    Int128 integer = 0; // any qint64 or quint64
    double real = 0;
};

bool isBool(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool;
}

std::optional<Value> numberValue(const QVariant &variant)
{
    Value value;
    switch (variant.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        value.isInteger = true;
        // Signed types go through qint64 and unsigned ones through quint64, so neither a negative
        // value nor one above INT64_MAX is altered before it is widened.
        value.integer = variant.toLongLong();
        return value;
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        value.isInteger = true;
        value.integer = variant.toULongLong();
        return value;
    case QMetaType::Float:
    case QMetaType::Double:
        value.real = variant.toDouble();
        return value;
    default:
        return std::nullopt;
    }
}

int sign(Int128 difference)
{
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

// An integer against a double, exactly. |integer| < 2^64; NaN orders after everything.
int compareIntegerToReal(Int128 integer, double real)
{
    if (std::isnan(real))
        return -1;
    // 2^64 and -2^64 are exact doubles beyond every integer we hold.
    if (real >= 18446744073709551616.0)
        return -1;
    if (real <= -18446744073709551616.0)
        return 1;
    const double whole = std::trunc(real);
    // The two range checks above keep this cast defined, infinities included. The integer is never
    // converted to double, which would round it: 2^53 + 1 would become 2^53.
    const Int128 wholeInteger = static_cast<Int128>(whole);
    if (integer != wholeInteger)
        return sign(integer - wholeInteger);
    // Reached only when the whole parts match, so the fraction decides: 3 against 3.5 leaves 0.5
    // and gives -1, while -3 against -3.5 leaves -0.5 and gives 1.
    const double fraction = real - whole;
    return fraction > 0 ? -1 : (fraction < 0 ? 1 : 0);
}

int compareValues(const Value &a, const Value &b)
{
    if (a.isInteger && b.isInteger)
        return sign(a.integer - b.integer);
    if (a.isInteger)
        return compareIntegerToReal(a.integer, b.real);
    if (b.isInteger)
        return -compareIntegerToReal(b.integer, a.real);
    const bool aNaN = std::isnan(a.real);
    const bool bNaN = std::isnan(b.real);
    if (aNaN || bNaN)
        return aNaN == bNaN ? 0 : (aNaN ? 1 : -1);
    return a.real < b.real ? -1 : (a.real > b.real ? 1 : 0);
}

} // namespace

bool isNumber(const QVariant &value)
{
    return numberValue(value).has_value();
}

std::optional<int> compare(const QVariant &a, const QVariant &b)
{
    if (isBool(a) != isBool(b))
        return std::nullopt;
    const std::optional<Value> left = numberValue(a);
    const std::optional<Value> right = numberValue(b);
    if (!left || !right)
        return std::nullopt;
    return compareValues(*left, *right);
}

bool equal(const QVariant &a, const QVariant &b)
{
    // One number is enough to take this branch, so a number never equals a non-number: compare()
    // gives nullopt, which counts as unequal.
    if (isNumber(a) || isNumber(b)) {
        const std::optional<int> order = compare(a, b);
        return order && *order == 0;
    }
    return a == b;
}

size_t hash(const QVariant &variant, size_t seed)
{
    const std::optional<Value> value = numberValue(variant);
    if (!value) {
        // QVariant's == only holds across types for numbers, so the type separates the rest.
        switch (variant.typeId()) {
        case QMetaType::QString:
            return qHash(variant.toString(), seed);
        case QMetaType::QByteArray:
            return qHash(variant.toByteArray(), seed);
        default:
            return qHash(variant.typeId(), seed);
        }
    }
    if (isBool(variant))
        return qHash(QStringLiteral("bool"), seed) ^ qHash(variant.toBool(), seed);
    Int128 integer = value->integer;
    if (!value->isInteger) {
        const double real = value->real;
        if (std::isnan(real))
            return qHash(QStringLiteral("nan"), seed);
        // Doubles outside these bounds equal no integer that Value can hold, so they may hash as
        // doubles. Inside them a whole double must hash as its integer: 1.0 and 1u both end at
        // quint64 1, and -0.0 ends at 0.
        const bool integral = std::trunc(real) == real && real >= -9223372036854775808.0
            && real < 18446744073709551616.0;
        if (!integral)
            return qHash(real, seed);
        integer = static_cast<Int128>(real);
    }
    if (integer < 0)
        return qHash(static_cast<qint64>(integer), seed);
    return qHash(static_cast<quint64>(integer), seed);
}

} // namespace Platform::Numbers
