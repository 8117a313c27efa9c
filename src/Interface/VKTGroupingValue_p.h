#pragma once

#include "Platform/Foundation/ObjectValue.h"

#include <QString>
#include <QVariant>

/*!
    Grouping values as hash keys and as text: objects by identity (their address hashes), other
    values by value (numbers across types, as Platform::Numbers compares them).
*/
namespace Platform {
class KeyValueAccess;
}

namespace VKTGroupingValue {

size_t hashOf(const QVariant &value, size_t seed = 0);
// WZEqual.
bool isEqual(const QVariant &a, const QVariant &b);
// Identity: the same object, both nil, or equal plain values.
bool isSame(const QVariant &a, const QVariant &b);
// A stored object as its object identifier's URI, another object as its description, a plain
// value as its text; "(null)" for nil.
QString describe(const QVariant &value);

// Reads predicates and sort keys through the objects' key-value coding (derived keys included;
// "self" is the value itself); stored objects compare as their object identifiers, as in the
// store.
const Platform::KeyValueAccess &objectKeyValueAccess();

struct Key
{
    QVariant value;
    bool operator==(const Key &other) const { return isEqual(value, other.value); }
};

inline size_t qHash(const Key &key, size_t seed = 0) noexcept
{
    return hashOf(key.value, seed);
}

} // namespace VKTGroupingValue
