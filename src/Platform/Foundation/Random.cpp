#include "Platform/Foundation/Random.h"

#include <QMutex>
#include <QRandomGenerator>

namespace Platform {

quint32 Random::uniform32()
{
    return QRandomGenerator::system()->generate();
}

quint32 Random::uniformBelow(quint32 upperBound)
{
    if (upperBound < 2)
        return 0;
    // 2^32 mod upperBound: draws below this would make small results more likely.
    const quint32 minimum = (0u - upperBound) % upperBound;
    for (;;) {
        const quint32 draw = uniform32();
        if (draw >= minimum)
            return draw % upperBound;
    }
}

void RandSequence::seed(unsigned int seed)
{
    if (seed == 0)
        seed = 1;
    m_state[0] = qint32(seed);
    // state[i] = 16807 * state[i - 1] % 2147483647, computed without overflow (Schrage's method)
    // exactly as glibc's srandom_r does: on the seed truncated to a signed 32-bit word, which is
    // negative for seeds of 2^31 and above.
    qint32 word = qint32(seed);
    for (int i = 1; i < Degree; ++i) {
        const qint64 hi = word / 127773;
        const qint64 lo = word % 127773;
        word = qint32(16807 * lo - 2836 * hi);
        if (word < 0)
            word += 2147483647;
        m_state[i] = word;
    }
    m_front = Separation;
    m_rear = 0;
    // glibc discards the first 310 outputs (10 * degree).
    for (int i = 0; i < 10 * Degree; ++i)
        next();
}

int RandSequence::next()
{
    // Unsigned addition wraps like glibc's (it adds as uint32_t).
    const quint32 sum = quint32(m_state[m_front]) + quint32(m_state[m_rear]);
    m_state[m_front] = qint32(sum);
    const int result = int(sum >> 1);
    m_front = (m_front + 1) % Degree;
    m_rear = (m_rear + 1) % Degree;
    return result;
}

namespace {

struct SharedRand
{
    QMutex mutex;
    RandSequence sequence;
};

SharedRand &sharedRand()
{
    static SharedRand shared;
    return shared;
}

} // namespace

void srand(unsigned int seed)
{
    SharedRand &shared = sharedRand();
    const QMutexLocker lock(&shared.mutex);
    shared.sequence.seed(seed);
}

int rand()
{
    SharedRand &shared = sharedRand();
    const QMutexLocker lock(&shared.mutex);
    return shared.sequence.next();
}

} // namespace Platform
