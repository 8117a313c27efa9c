/*
 * Hands out space in two passes over the priority groups, one pass per limit. Within a group it
 * works in rounds: each round gives the open members equal amounts until the tightest one is full
 * or the space runs out, and full members drop out of the next round. What is left in space after
 * both passes is the result.
 */
#include "Externals/WZFoundation/SplitView/WZSplitViewSpace_p.h"

#include <QtCore/QRandomGenerator>

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

qint64 WZSplitViewDistributeSpace(qint64 *sizes, const qint64 *minSizes, const qint64 *maxSizes,
                                  const quint64 *priorities, quint64 count, qint64 space)
{
    if (count == 0 || space == 0)
        return space;
    // Groups from the greatest priority value down.
    std::map<quint64, std::vector<quint64>, std::greater<>> groups;
    for (quint64 k = 0; k < count; ++k)
        groups[priorities[k]].push_back(k);
    quint64 start = QRandomGenerator::global()->bounded(quint64(count));
    const bool growing = space > 0;
    // Growing: towards the minimums, then the maximums; shrinking the other way round.
    const qint64 *phases[2] = { growing ? minSizes : maxSizes, growing ? maxSizes : minSizes };
    std::vector<bool> member(count, false);
    // Each group is brought to the first limit before a group of greater priority goes on to the
    // second.
    for (const qint64 *limits : phases) {
        for (const auto &[priority, indexes] : groups) {
            std::vector<quint64> open = indexes;
            while (space != 0 && !open.empty()) {
                const qint64 remaining = growing ? space : -space;
                qint64 smallest = std::numeric_limits<qint64>::max();
                std::vector<quint64> served;
                for (const quint64 k : open) {
                    qint64 capacity = growing ? limits[k] - sizes[k] : sizes[k] - limits[k];
                    // An item already at or past the limit gets capacity 0, so it is passed over,
                    // not pulled back.
                    capacity = std::clamp<qint64>(capacity, 0, remaining);
                    if (capacity == 0)
                        continue;
                    served.push_back(k);
                    smallest = std::min(smallest, capacity);
                }
                open = served;
                if (open.empty())
                    break;
                const qint64 members = qint64(open.size());
                // Growing by 20 with capacities 4, 10 and 10: 4 is not above 20 / 3 = 6, so 12 is
                // placed, 4 each; the next round shares the other 8 as 4 and 4. Dividing first
                // also keeps members * smallest within remaining.
                const qint64 total =
                    smallest > remaining / members ? remaining : members * smallest;
                const qint64 share = total / members;
                qint64 extra = total % members;
                std::fill(member.begin(), member.end(), false);
                for (const quint64 k : open)
                    member[k] = true;
                quint64 position = start;
                for (quint64 step = 0; step < count; ++step, position = (position + 1) % count) {
                    if (!member[position])
                        continue;
                    qint64 given = share;
                    // Odd units arise only when share is below smallest, so one more unit still
                    // fits the limit. Moving start on gives later odd units another starting
                    // place.
                    if (extra > 0) {
                        ++given;
                        --extra;
                        start = (start + 1) % count;
                    }
                    sizes[position] += growing ? given : -given;
                }
                space += growing ? -total : total;
            }
        }
    }
    return space;
}
