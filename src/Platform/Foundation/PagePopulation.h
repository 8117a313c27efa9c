#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace Platform {

/*!
    \brief Faults in the pages of fresh memory about to be written, ahead of its writer.

    The first touch of each page of fresh memory is a trap of its own (about 5,000 of them for
    the 300,000 rows of a link table), which otherwise falls to the thread that writes it.
    Populating changes no content and leaves the memory its owner's. Only where the system
    populates on request and there are cores to spare; elsewhere it does nothing, and each page
    is faulted in where it is first written.

    start() populates on a thread of its own, a megabyte at a time, while the owner writes; it
    stops at join() (or destruction), as the room reserved may be far more than is written by
    then, and the pages past it are then not made resident. populate() populates every range at
    once, in equal slices on the threads given, and returns when all are done. Either way the
    population is over before the memory may move or go.
*/
class PagePopulation
{
public:
    PagePopulation() = default;
    // For populate(): the number of threads it populates with, itself included.
    explicit PagePopulation(int threads);
    ~PagePopulation();
    PagePopulation(const PagePopulation &) = delete;
    PagePopulation &operator=(const PagePopulation &) = delete;

    // The whole pages of [data, data + bytes), where they make \a minimumBytes or more.
    void add(const void *data, std::size_t bytes, std::size_t minimumBytes = std::size_t(4) << 20);
    void start();
    void populate();
    // Ends what start() began: the pages not populated yet are left to be faulted in where they
    // are first written, if ever.
    void join();

private:
    struct Range
    {
        std::uintptr_t begin;
        std::size_t bytes;
    };
    int m_threads = 1;
    std::vector<Range> m_ranges;
    std::atomic<bool> m_done { false };
    std::thread m_thread;
};

} // namespace Platform
