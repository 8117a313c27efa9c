/*
 * Faults in whole pages before they are written, through Linux's madvise where MADV_POPULATE_WRITE
 * is defined. The collected ranges are worked through either by one background thread, which reads
 * a stop flag between chunks, or by several threads taking slices from an atomic counter. Ranges
 * have to be added first, as both ways work on the list as it stands when they begin.
 */
#include "Platform/Foundation/PagePopulation.h"

#include <QtGlobal>

#include <algorithm>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace Platform {

namespace {

constexpr std::size_t chunkBytes = std::size_t(1) << 20;

// An unknown processor count is reported as 0 and so means no cores to spare.
bool coresToSpare()
{
    // Read once: it reads the system's list of processors.
    static const unsigned cores = std::thread::hardware_concurrency();
    return cores > 2;
}

} // namespace

PagePopulation::PagePopulation(int threads)
    : m_threads(std::max(threads, 1))
{ }

PagePopulation::~PagePopulation()
{
    // Destroying a std::thread that is still joinable would terminate the program.
    join();
}

void PagePopulation::add(const void *data, std::size_t bytes, std::size_t minimumBytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // Rounding the start up and the end down leaves out partly covered pages: with 4096-byte
    // pages, 10000 bytes at 5000 give 8192 to 12288.
    const std::uintptr_t begin = (std::uintptr_t(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (std::uintptr_t(data) + bytes) & ~(page - 1);
    // A span within one page can end below its begin, so the order is tested before the unsigned
    // subtraction can wrap.
    if (end > begin && end - begin >= std::max<std::size_t>(minimumBytes, 1))
        m_ranges.push_back({ begin, end - begin });
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
    Q_UNUSED(minimumBytes);
#endif
}

void PagePopulation::start()
{
    if (m_ranges.empty() || !coresToSpare() || m_thread.joinable())
        return;
    try {
        // The thread has its own copy of the ranges but shares the flag, so join() can stop it
        // after the current chunk.
        m_thread = std::thread([ranges = m_ranges, &done = m_done] {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
            for (const Range &range : ranges)
                for (std::size_t from = 0;
                     from < range.bytes && !done.load(std::memory_order_relaxed);
                     from += chunkBytes)
                    madvise(reinterpret_cast<void *>(range.begin + from),
                            std::min(chunkBytes, range.bytes - from), MADV_POPULATE_WRITE);
#else
            Q_UNUSED(ranges);
            Q_UNUSED(done);
#endif
        });
    } catch (const std::system_error &) {
        // No thread to be had: each page is faulted in where it is first written.
    }
}

void PagePopulation::populate()
{
    if (m_ranges.empty() || !coresToSpare())
        return;
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    std::vector<Range> slices;
    for (const Range &range : m_ranges) {
        // Rounded up to whole pages: 10 pages on 4 threads make slices of 3, 3, 3 and 1.
        const std::size_t slice = (range.bytes / std::size_t(m_threads) + page - 1) / page * page;
        for (std::size_t from = 0; from < range.bytes; from += slice)
            slices.push_back({ range.begin + from, std::min(slice, range.bytes - from) });
    }
    std::atomic<std::size_t> next { 0 };
    const auto work = [&slices, &next] {
        for (std::size_t i; (i = next.fetch_add(1)) < slices.size();)
            madvise(reinterpret_cast<void *>(slices[i].begin), slices[i].bytes,
                    MADV_POPULATE_WRITE);
    };
    std::vector<std::thread> threads;
    for (int i = 1; i < m_threads; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error &) {
            // The threads already running and the caller still take every slice from the counter.
            break;
        }
    }
    work();
    for (std::thread &thread : threads)
        thread.join();
#endif
}

void PagePopulation::join()
{
    m_done.store(true, std::memory_order_relaxed);
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace Platform
