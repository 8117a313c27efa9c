#include "WordFrequenciesUI/VKTWordListRows.h"

#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

namespace VKTWordListRows {

qint64 rowCount(const QList<qint64> &groupCounts)
{
    qint64 rows = 0;
    for (qint64 count : groupCounts)
        rows += count + 1;
    return rows;
}

std::optional<qint64> groupOfGroupRow(const QList<qint64> &groupCounts, qint64 row)
{
    qint64 remaining = row;
    for (qint64 group = 0; group < groupCounts.size() && remaining >= 0; ++group) {
        if (remaining == 0)
            return group;
        remaining -= groupCounts.at(group) + 1;
    }
    return std::nullopt;
}

std::optional<std::pair<qint64, qint64>> indexPathForRow(const QList<qint64> &groupCounts,
                                                         qint64 row)
{
    if (row < 0)
        return std::nullopt;
    qint64 remaining = row;
    for (qint64 group = 0; group < groupCounts.size(); ++group) {
        const qint64 span = groupCounts.at(group) + 1;
        if (remaining < span) {
            if (remaining == 0)
                return std::nullopt;
            return std::pair { group, remaining - 1 };
        }
        remaining -= span;
    }
    return std::nullopt;
}

qint64 rowForIndexPath(const QList<qint64> &groupCounts, qint64 group, qint64 item)
{
    TAVREL_ASSERT(group >= 0 && group < groupCounts.size(), u"indexPath.group < groups.count"_s);
    qint64 row = 1 + item;
    for (qint64 earlier = 0; earlier < group; ++earlier)
        row += groupCounts.at(earlier) + 1;
    return row;
}

} // namespace VKTWordListRows
