// Results as their sorted keys, so that failures print readably.

#pragma once

#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTResultIDs.h"

#include <QList>

#include <algorithm>

namespace QueryTestSupport {

// The sorted keys of a result; none is {-1}.
inline QList<qint64> resultKeys(const VKTResultIDs &resultIDs)
{
    if (resultIDs.isNull())
        return { -1 };
    QList<qint64> list;
    for (const Platform::ObjectID &id : resultIDs)
        list.append(id.key());
    std::sort(list.begin(), list.end());
    return list;
}

// A map of results as key → sorted keys, sorted by key, so that failures print readably.
inline QList<std::pair<qint64, QList<qint64>>> resultKeys(const VKTObjectIDSetMap &map)
{
    QList<std::pair<qint64, QList<qint64>>> list;
    for (const VKTObjectIDSetMap::Entry &entry : map)
        list.append({ entry.key.key(), resultKeys(entry.value) });
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace QueryTestSupport
