#include "Externals/WZFoundation/Common/WZLayoutUtilities.h"

#include "Platform/Foundation/Random.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace {

constexpr qint64 Unlimited = std::numeric_limits<qint64>::max();

// a - b clamped to the qint64 range: limits may be "unlimited" and sizes negative.
qint64 saturatingDifference(qint64 a, qint64 b)
{
    qint64 result = 0;
    if (__builtin_sub_overflow(a, b, &result))
        return b < 0 ? Unlimited : std::numeric_limits<qint64>::min();
    return result;
}

qint64 saturatingProduct(qint64 a, qint64 b)
{
    qint64 result = 0;
    if (__builtin_mul_overflow(a, b, &result))
        return Unlimited;
    return result;
}

struct Distribution
{
    qint64 *sizes;
    quint64 count;
    bool growing;
    qint64 remaining; // absolute amount still to place
    quint64 start; // the rotating start position of the extra units

    // Serves one priority group towards \a limits until it is full or nothing remains.
    void serveGroup(const std::vector<quint64> &group, const qint64 *limits)
    {
        std::vector<quint64> copy = group;
        std::vector<bool> member(count, false);
        std::vector<qint64> got(count, 0);
        while (remaining > 0 && !copy.empty()) {
            qint64 smallest = Unlimited;
            std::erase_if(copy, [&](quint64 index) {
                qint64 capacity = growing ? saturatingDifference(limits[index], sizes[index])
                                          : saturatingDifference(sizes[index], limits[index]);
                capacity = std::clamp<qint64>(capacity, 0, remaining);
                if (capacity == 0)
                    return true;
                smallest = std::min(smallest, capacity);
                return false;
            });
            if (copy.empty())
                return;

            const auto k = qint64(copy.size());
            const qint64 total = std::min(saturatingProduct(k, smallest), remaining);
            const qint64 share = total / k;
            qint64 extra = total % k;

            std::fill(member.begin(), member.end(), false);
            for (quint64 index : copy)
                member[index] = true;
            // The walk begins where the start stood when the pass began; the start itself moves
            // on with each extra unit, for the next pass and the next group.
            const quint64 walkStart = start;
            for (quint64 step = 0; step < count; ++step) {
                const quint64 index = (walkStart + step) % count;
                if (!member[index])
                    continue;
                qint64 amount = share;
                if (extra > 0) {
                    ++amount;
                    --extra;
                    start = (start + 1) % count;
                }
                sizes[index] += growing ? amount : -amount;
            }
            remaining -= total;
        }
    }
};

template<class T> QString joinedArray(const T *values, quint64 count)
{
    QStringList parts;
    parts.reserve(qsizetype(count));
    for (quint64 i = 0; i < count; ++i)
        parts.append(QString::number(qint64(values[i])));
    return u'[' + parts.join(u", ") + u']';
}

} // namespace

qint64 WZDistributeSpace(qint64 *sizes, const qint64 *minSizes, const qint64 *maxSizes,
                         const quint64 *priorities, quint64 count, qint64 space)
{
    if (count == 0)
        return space;
    if (space == 0)
        return 0;

    // Greatest priority value first.
    std::map<quint64, std::vector<quint64>, std::greater<>> groups;
    for (quint64 i = 0; i < count; ++i)
        groups[priorities[i]].push_back(i);

    const bool growing = space > 0;
    // The magnitude of the most negative qint64 does not fit; one unit of it stays unplaced.
    const qint64 magnitude
        = growing ? space : (space == std::numeric_limits<qint64>::min() ? Unlimited : -space);
    Distribution distribution { sizes, count, growing, magnitude,
                                quint64(Platform::Random::uniformBelow(
                                    quint32(std::min<quint64>(count, 0xFFFFFFFFu)))) };

    const qint64 *firstLimits = growing ? minSizes : maxSizes;
    const qint64 *secondLimits = growing ? maxSizes : minSizes;
    for (const qint64 *limits : { firstLimits, secondLimits }) {
        for (const auto &[priority, group] : groups)
            distribution.serveGroup(group, limits);
    }

    if (growing)
        return distribution.remaining;
    return -distribution.remaining - (space == std::numeric_limits<qint64>::min() ? 1 : 0);
}

QString NSStringFromNSIntegerArray(const qint64 *values, quint64 count)
{
    return joinedArray(values, count);
}

QString NSStringFromNSUIntegerArray(const quint64 *values, quint64 count)
{
    // Written as signed values, as the signed form writes them.
    return joinedArray(values, count);
}
