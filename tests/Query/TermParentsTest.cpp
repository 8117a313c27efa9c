// The registry's index of the terms over a term: a vector searched in place for a few parents,
// with hashed places past a handful. Checked against a plain set through inserts and removals
// on both sides of that threshold.

#include "Query/VKTComputationQueryContext_p.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace {

using Term = VKTQueryTermParents::Term;

// Distinct addresses that are never read.
Term fakeTerm(int n)
{
    return reinterpret_cast<Term>(std::uintptr_t(0x1000 + 16 * n));
}

std::set<Term> contents(const VKTQueryTermParents &parents)
{
    return std::set<Term>(parents.begin(), parents.end());
}

TEST(TermParentsTest, FollowsASetThroughGrowthAndShrinking)
{
    struct Case
    {
        const char *name;
        int terms; // distinct terms used
        int steps;
    };
    const Case cases[] = {
        { "a few, searched in place", 6, 200 },
        { "around the threshold", 12, 2000 },
        { "many, hashed", 300, 20000 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(7);
        VKTQueryTermParents parents;
        std::set<Term> expected;
        for (int step = 0; step < c.steps; ++step) {
            const Term term = fakeTerm(int(random() % unsigned(c.terms)));
            // Mostly adds for the first half, mostly removals after it.
            const bool add = random() % 4 < (step < c.steps / 2 ? 3u : 1u);
            if (add) {
                parents.insert(term);
                expected.insert(term);
            } else {
                EXPECT_EQ(parents.remove(term), expected.erase(term) == 1);
            }
            ASSERT_EQ(parents.size(), expected.size()) << "step " << step;
            ASSERT_EQ(parents.contains(term), expected.count(term) == 1) << "step " << step;
        }
        EXPECT_EQ(contents(parents), expected);
        for (Term term : std::set<Term>(expected))
            EXPECT_TRUE(parents.remove(term));
        EXPECT_TRUE(parents.isEmpty());
    }
}

TEST(TermParentsTest, CopiesAreIndependent)
{
    VKTQueryTermParents parents;
    for (int n = 0; n < 20; ++n)
        parents.insert(fakeTerm(n));
    VKTQueryTermParents copy = parents;
    copy.remove(fakeTerm(3));
    copy.insert(fakeTerm(40));
    EXPECT_TRUE(parents.contains(fakeTerm(3)));
    EXPECT_FALSE(parents.contains(fakeTerm(40)));
    EXPECT_FALSE(copy.contains(fakeTerm(3)));
    EXPECT_TRUE(copy.contains(fakeTerm(40)));
    EXPECT_EQ(parents.size(), 20u);
    EXPECT_EQ(copy.size(), 20u);
}

} // namespace
