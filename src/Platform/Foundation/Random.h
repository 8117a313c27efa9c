#pragma once

#include <QtGlobal>

#include <array>

namespace Platform {

/*!
    \brief Random numbers: unpredictable ones from the system's secure source, and the C
    library's reproducible rand() sequence.

    uniform32() and uniformBelow() may be called from any thread. RandSequence is a value with no
    locking; the process-wide rand()/srand() pair below is guarded by a mutex.
*/
class Random
{
public:
    // A uniformly distributed 32-bit number from the system's secure random source.
    static quint32 uniform32();
    // A uniformly distributed number in 0 ... upperBound - 1 without modulo bias (draws that
    // would favour small results are rejected and redrawn). 0 for an upper bound below 2.
    static quint32 uniformBelow(quint32 upperBound);
};

// The largest value rand() answers.
inline constexpr int RandMax = 2147483647;

/*!
    \brief The GNU C library's rand() sequence for a seed: the additive feedback generator
    with 31 words of state (its TYPE_3), seeded with the same linear congruential recurrence, so
    that a seed yields exactly the numbers glibc's rand() yields after srand() with that seed.
*/
class RandSequence
{
public:
    // The sequence of seed 1, as rand() starts before any srand().
    RandSequence() { seed(1); }
    explicit RandSequence(unsigned int seed) { this->seed(seed); }

    // Restarts the sequence; seed 0 is treated as 1, as glibc does.
    void seed(unsigned int seed);
    // The next number, 0 ... RandMax.
    int next();

private:
    static constexpr int Degree = 31;
    static constexpr int Separation = 3;

    std::array<qint32, Degree> m_state {};
    int m_front = Separation; // index of the word the next output adds into
    int m_rear = 0;
};

// Process-wide rand()/srand(): a RandSequence shared by all callers (thread-safe). Independent
// of the C library's own state, so other code calling ::rand() does not disturb it.
void srand(unsigned int seed);
int rand();

} // namespace Platform
