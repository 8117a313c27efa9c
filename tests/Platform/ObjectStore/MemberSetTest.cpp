// The member sets behind every relationship value, checked against a plain list under long
// random runs of additions and removals: small sets searched linearly, large ones through their
// open-addressing index (growth, removal from the middle of probe runs that wrap around the end
// of the table, the remembered slot of the last unsuccessful search), and copies that share
// their data until one of them changes.

#include "TestSupport/TavrelTest.h"

#include "Platform/ObjectStore/ManagedObject_p.h"

#include <algorithm>
#include <random>
#include <vector>

using namespace Platform;

namespace {

// Member pointers are only compared, never followed.
ManagedObject *fakeMember(int n)
{
    return reinterpret_cast<ManagedObject *>(quintptr(0x100000) + quintptr(n) * 48);
}

void expectSame(const MemberSet &set, const std::vector<ManagedObject *> &expected, int universe)
{
    ASSERT_EQ(set.count(), qsizetype(expected.size()));
    ASSERT_TRUE(std::equal(set.begin(), set.end(), expected.begin(), expected.end()));
    for (int n = 0; n < universe; ++n) {
        ManagedObject *member = fakeMember(n);
        const auto found = std::find(expected.begin(), expected.end(), member);
        const qint64 index = found == expected.end() ? NotFound : qint64(found - expected.begin());
        ASSERT_EQ(set.indexOf(member), index) << "member " << n;
        ASSERT_EQ(set.contains(member), index != NotFound) << "member " << n;
    }
}

struct RandomRunCase
{
    const char *name;
    int universe; // distinct objects the run draws from
    int steps;
    int removePercent;
    int insertAtIndexPercent; // of the additions; the rest append
    // Of the additions of a non-member: made as known to be absent, without a search first
    // (as for a new object joining the inverse of its nil end).
    int absentPercent = 0;
};

class MemberSetRandomRun : public ::testing::TestWithParam<RandomRunCase>
{
};

TEST_P(MemberSetRandomRun, AgreesWithAList)
{
    const RandomRunCase &c = GetParam();
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> pick(0, c.universe - 1), percent(0, 99);
    MemberSet set;
    std::vector<ManagedObject *> expected;
    for (int step = 0; step < c.steps; ++step) {
        ManagedObject *member = fakeMember(pick(random));
        const bool present = std::find(expected.begin(), expected.end(), member) != expected.end();
        if (percent(random) < c.removePercent) {
            ASSERT_EQ(set.remove(member), present) << "step " << step;
            if (present)
                expected.erase(std::find(expected.begin(), expected.end(), member));
        } else {
            qsizetype index = qsizetype(expected.size());
            if (percent(random) < c.insertAtIndexPercent)
                index = qsizetype(random() % (expected.size() + 1));
            if (!present && c.absentPercent > 0 && percent(random) < c.absentPercent) {
                ASSERT_TRUE(set.insert(index, member, true)) << "step " << step;
            } else {
                // A search that misses comes first, as when an inverse is kept: the addition
                // then lands in the remembered slot.
                ASSERT_EQ(set.contains(member), present) << "step " << step;
                ASSERT_EQ(set.insert(index, member), !present) << "step " << step;
            }
            if (!present)
                expected.insert(expected.begin() + index, member);
        }
        if (step % 97 == 0 || step == c.steps - 1)
            expectSame(set, expected, c.universe);
    }
}

const RandomRunCase randomRunCases[] = {
    { "StaysSmall", 12, 400, 40, 50 },
    { "CrossesTheIndexThreshold", 24, 2000, 45, 30 },
    { "GrowsLarge", 3000, 6000, 10, 0 },
    { "ChurnsLarge", 700, 12000, 48, 20 },
    { "OrderedInsertions", 200, 3000, 30, 100 },
    { "KnownAbsentAdditionsSmall", 20, 2000, 45, 30, 60 },
    { "KnownAbsentAdditionsLarge", 3000, 12000, 30, 10, 70 },
    // Long runs of appended new members between searches: the index takes them all at once.
    { "KnownAbsentAppendRuns", 6000, 9000, 3, 0, 100 },
};

INSTANTIATE_TEST_SUITE_P(MemberSet, MemberSetRandomRun, ::testing::ValuesIn(randomRunCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MemberSet, CopiesShareUntilOneChanges)
{
    // Filled by searched additions, or by additions known to be new (the shared data then
    // holds members its index has not taken yet).
    for (const bool knownAbsent : { false, true })
        for (const int size : { 1, 5, int(MemberSet::IndexedFrom), 500 }) {
            SCOPED_TRACE(testing::Message() << size << (knownAbsent ? " known absent" : ""));
            MemberSet original;
            std::vector<ManagedObject *> expected;
            for (int n = 0; n < size; ++n) {
                if (knownAbsent)
                    original.insert(original.count(), fakeMember(n), true);
                else
                    original.append(fakeMember(n));
                expected.push_back(fakeMember(n));
            }
            MemberSet copy = original;
            const MemberSet reader = original; // only searched: brings the shared index up to date
            const std::vector<ManagedObject *> read = expected;
            if (knownAbsent)
                EXPECT_TRUE(copy.insert(copy.count(), fakeMember(size + 2), true));
            // A miss remembered by the shared index must not place the copy's addition wrongly.
            EXPECT_FALSE(original.contains(fakeMember(size)));
            EXPECT_TRUE(copy.append(fakeMember(size)));
            EXPECT_TRUE(copy.remove(fakeMember(0)));
            expectSame(original, expected, size + 3);
            EXPECT_TRUE(original.append(fakeMember(size + 1)));
            expected.push_back(fakeMember(size + 1));
            expectSame(original, expected, size + 3);

            std::vector<ManagedObject *> copied(expected.begin() + 1, expected.end() - 1);
            if (knownAbsent)
                copied.push_back(fakeMember(size + 2));
            copied.push_back(fakeMember(size));
            expectSame(copy, copied, size + 3);
            expectSame(reader, read, size + 3);
        }
}

TEST(MemberSet, RemovingDownToOneAndBackKeepsWorking)
{
    MemberSet set;
    for (int n = 0; n < 40; ++n)
        set.append(fakeMember(n));
    for (int n = 39; n > 0; --n)
        ASSERT_TRUE(set.remove(fakeMember(n)));
    expectSame(set, { fakeMember(0) }, 41);
    for (int n = 1; n < 40; ++n)
        ASSERT_TRUE(set.append(fakeMember(n)));
    EXPECT_FALSE(set.append(fakeMember(7)));
    EXPECT_FALSE(set.insert(0, nullptr));
    set.clear();
    expectSame(set, {}, 41);
}

} // namespace
