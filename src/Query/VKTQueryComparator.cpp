/*
 * Turns comparator numbers and option bits into the short words used in descriptions of terms.
 */
#include "Query/VKTQueryComparator.h"

#include "Platform/Foundation/Assertions.h"

#include <QStringList>

// Takes a plain number instead of the enum because stored values need not match an enumerator: 10
// to 98, for instance, have no case and end at the soft assertion, which answers an empty string.
QString NSStringFromVKTQueryComparator(quint64 comparator)
{
    switch (comparator) {
    case VKTQueryComparatorLessThan:
        return QStringLiteral("LT");
    case VKTQueryComparatorLessThanOrEqual:
        return QStringLiteral("LTEQ");
    case VKTQueryComparatorGreaterThan:
        return QStringLiteral("GT");
    case VKTQueryComparatorGreaterThanOrEqual:
        return QStringLiteral("GTEQ");
    case VKTQueryComparatorEqual:
        return QStringLiteral("EQ");
    case VKTQueryComparatorNotEqual:
        return QStringLiteral("NOT EQ");
    case VKTQueryComparatorMatches:
        return QStringLiteral("MATCHES");
    case VKTQueryComparatorLike:
        return QStringLiteral("LIKE");
    case VKTQueryComparatorBeginsWith:
        return QStringLiteral("BEGINS");
    case VKTQueryComparatorEndsWith:
        return QStringLiteral("ENDS");
    case VKTQueryComparatorContains:
        return QStringLiteral("CONTAINS");
    }
    // Descriptions of stored and restored terms reach here with any number: no string, no stop.
    TAVREL_SOFT_ASSERT_MSG(false, QStringLiteral("Unexpected case: %1").arg(qint64(comparator)),
                           return {});
    return {};
}

// Bits without a name are ignored: options 3 gives "[case insensitive]", the same as 1, and
// options 2 gives an empty string.
QString NSStringFromVKTQueryComparatorOptions(VKTQueryComparatorOptions options)
{
    QStringList names;
    if (options & VKTQueryComparatorOptionCaseInsensitive)
        names.append(QStringLiteral("case insensitive"));
    // Returning here keeps an empty pair of brackets out of the description.
    if (names.isEmpty())
        return {};
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}
