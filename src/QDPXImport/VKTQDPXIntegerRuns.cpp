#include "QDPXImport/VKTQDPXIntegerRuns.h"

#include <algorithm>
#include <bit>

void VKTQDPXIntegerRuns::append(qint64 value, qint64 length)
{
    if (length <= 0)
        return;
    m_runs.push_back({ m_count, value });
    m_count += length;
}

void VKTQDPXIntegerRuns::finish()
{
    m_buckets.clear();
    m_realRuns = qsizetype(m_runs.size());
    if (m_runs.empty())
        return;
    // About one run per bucket on average.
    const quint64 perRun = quint64(m_count) / quint64(m_realRuns);
    m_shift = perRun > 1 ? int(std::bit_width(perRun)) - 1 : 0;
    const qint64 buckets = ((m_count - 1) >> m_shift) + 1;
    m_buckets.resize(size_t(buckets));
    size_t run = 0;
    for (qint64 b = 0; b < buckets; ++b) {
        const qint64 first = b << m_shift;
        while (run + 1 < m_runs.size() && m_runs[run + 1].first <= first)
            ++run;
        m_buckets[size_t(b)] = quint32(run);
    }
    m_runs.push_back({ std::numeric_limits<qint64>::max(), 0 });
}

qsizetype VKTQDPXIntegerRuns::searchFrom(qsizetype run, qint64 index) const
{
    // Many runs in a bucket (or after a hint): the last one starting at or below the index.
    const auto after = std::upper_bound(m_runs.begin() + run, m_runs.end(), index,
                                        [](qint64 at, const Run &one) { return at < one.first; });
    return qsizetype(after - m_runs.begin()) - 1;
}
