// Random numbers: the reproducible sequence must equal the C library's own rand() for the same
// seed, so each case seeds both and compares a long run — seeds chosen for the special paths of
// the seeding (0 becomes 1, seeds at and above 2^31 where signed and unsigned handling differ)
// and the seed 124 the application relies on. The uniform draws are checked for their bounds.

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Random.h"

#include <QSet>

#include <cstdlib>

using namespace Platform;

namespace {

class RandMatchesCLibrary : public ::testing::TestWithParam<unsigned int>
{
};

TEST_P(RandMatchesCLibrary, ForSeed)
{
    const unsigned int seed = GetParam();
    ::srand(seed);
    RandSequence sequence(seed);
    for (int i = 0; i < 2000; ++i) {
        const int expected = ::rand();
        ASSERT_EQ(sequence.next(), expected) << "draw " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandMatchesCLibrary,
                         ::testing::Values(124u, 0u, 1u, 42u, 2147483647u, 2147483648u,
                                           4294967295u),
                         [](const auto &info) { return "Seed" + std::to_string(info.param); });

TEST(Random, DefaultSequenceIsSeedOne)
{
    RandSequence fresh;
    RandSequence one(1);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(fresh.next(), one.next());
}

TEST(Random, ProcessWidePairRestartsWithSeed)
{
    Platform::srand(124);
    QList<int> first;
    for (int i = 0; i < 20; ++i)
        first.append(Platform::rand());
    ::srand(7); // the C library's state is separate
    (void)::rand();
    Platform::srand(124);
    RandSequence reference(124);
    for (int i = 0; i < 20; ++i) {
        const int value = Platform::rand();
        EXPECT_EQ(value, first[i]);
        EXPECT_EQ(value, reference.next());
        EXPECT_GE(value, 0);
        EXPECT_LE(value, RandMax);
    }
}

TEST(Random, UniformBelowStaysInBounds)
{
    EXPECT_EQ(Random::uniformBelow(0), 0u);
    EXPECT_EQ(Random::uniformBelow(1), 0u);
    QSet<quint32> seen;
    for (int i = 0; i < 300; ++i) {
        const quint32 value = Random::uniformBelow(3);
        ASSERT_LT(value, 3u);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 3) << "every value is reachable";
    // An upper bound just above 2^31 rejects almost half the raw draws; results stay in bounds.
    for (int i = 0; i < 100; ++i)
        ASSERT_LT(Random::uniformBelow(0x80000001u), 0x80000001u);
}

TEST(Random, Uniform32VariesBetweenDraws)
{
    QSet<quint32> seen;
    for (int i = 0; i < 16; ++i)
        seen.insert(Random::uniform32());
    EXPECT_GT(seen.size(), 1);
}

} // namespace
