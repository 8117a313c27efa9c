#pragma once

#include <QVariant>

// Nil-safe equality of two values: true when both are nil (an invalid variant, a null object or
// the NullValue marker), false when only one is, else the values' own equality (objects compare
// by identity). Pure; any thread.
bool WZEqual(const QVariant &a, const QVariant &b);
// The exact negation of WZEqual().
bool WZNotEqual(const QVariant &a, const QVariant &b);
