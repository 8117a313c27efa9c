#include "Query/VKTQueryComparator.h"

QString NSStringFromVKTQueryComparator(quint64 comparator)
{
    Q_UNUSED(comparator);
    return {};
}

QString NSStringFromVKTQueryComparatorOptions(VKTQueryComparatorOptions options)
{
    Q_UNUSED(options);
    return {};
}
