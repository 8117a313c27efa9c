#pragma once

#include "Platform/Foundation/Range.h"

#include <QtGlobal>

#include <algorithm>
#include <limits>
#include <vector>

/*!
    \brief Integers stored as runs of consecutive values, appended run after run: a run of first
    value v and length n stands for the entries v, v + 1, …, v + n - 1. The entry at an index is
    the one of the run whose first index is the greatest not above it; an index at or past the
    end has none (Platform::NotFound).

    The position maps of the import keep their entries here. A lookup goes through a table of
    buckets (one per 2^k indexes, about as many as there are runs) that names the run at each
    bucket's first index; the few runs inside a bucket are then stepped through, many searched.
    The table is built by finish(), after the last run. A lookup may be given the run of an
    earlier index at or below it (the start of a range for its end): it then steps on from there.

    Filled once, then only read; reads from any thread.
*/
class VKTQDPXIntegerRuns
{
public:
    // Appends the run (value, value + 1, …) of \a length entries; a run of length 0 adds none.
    void append(qint64 value, qint64 length);
    // Room for \a runs runs (a guess: room never used costs no memory touched).
    void reserve(qsizetype runs) { m_runs.reserve(size_t(std::max<qsizetype>(runs, 0)) + 1); }
    // Builds the lookup table; called once, after the last append().
    void finish();

    // The number of entries.
    qint64 count() const { return m_count; }
    // The entry at \a index, or NotFound. With \a run, the run found is stored there; a run
    // given in it that starts at or below \a index is where the search begins.
    qint64 at(qint64 index, qsizetype *run = nullptr) const
    {
        if (index < 0 || index >= m_count || m_buckets.empty())
            return Platform::NotFound;
        const qsizetype found = runFor(index, run ? *run : -1);
        if (run)
            *run = found;
        const Run &one = m_runs[size_t(found)];
        return one.value + (index - one.first);
    }
    // The index of the first entry of run \a run.
    qint64 firstIndexOfRun(qsizetype run) const { return m_runs[size_t(run)].first; }

private:
    struct Run
    {
        qint64 first; // the index of its first entry
        qint64 value; // its first entry
    };

    qsizetype runFor(qint64 index, qsizetype hint) const
    {
        // The runs end in one that starts past every index: each real run has a next.
        qsizetype run = hint >= 0 && hint < m_realRuns && m_runs[size_t(hint)].first <= index
            ? hint
            : qsizetype(m_buckets[size_t(index >> m_shift)]);
        run += m_runs[size_t(run) + 1].first <= index;
        run += m_runs[size_t(run) + 1].first <= index;
        if (m_runs[size_t(run) + 1].first <= index) [[unlikely]]
            return searchFrom(run, index);
        return run;
    }
    qsizetype searchFrom(qsizetype run, qint64 index) const;

    std::vector<Run> m_runs; // the runs, then the end
    std::vector<quint32> m_buckets; // the run at each bucket's first index
    qsizetype m_realRuns = 0;
    int m_shift = 0;
    qint64 m_count = 0;
};
