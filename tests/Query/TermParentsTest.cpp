// The registry's index of the terms over a term: a vector searched in place for a few parents,
// with hashed places past a handful. Checked against a plain set through inserts and removals
// on both sides of that threshold. And the registry's table of chain heads (open addressing),
// checked against a plain map through growth and removals that shift its clusters.

#include "Query/VKTComputationQueryContext_p.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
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

TEST(TermParentsTest, ChainHeadsFollowAMapThroughGrowthAndRemovals)
{
    struct Case
    {
        const char *name;
        int keys; // distinct keys used
        quint64 spacing; // between neighbouring keys
        int steps;
    };
    // Consecutive keys, as the hashes of the identities of consecutive store keys are, make
    // long clusters; every key is looked up after each step, so that a removal that breaks a
    // cluster loses a key behind it.
    const Case cases[] = {
        { "a few keys", 5, 1, 400 },
        { "consecutive keys", 200, 1, 6000 },
        { "keys apart in the high bits", 200, quint64(1) << 40, 6000 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(11);
        VKTQueryTermChainHeads<quint64> heads;
        std::map<quint64, Term> expected;
        for (int step = 0; step < c.steps; ++step) {
            const quint64 key = quint64(random() % unsigned(c.keys)) * c.spacing;
            const bool add = random() % 4 < (step < c.steps / 2 ? 3u : 1u);
            if (add) {
                const Term term = fakeTerm(step);
                const auto found = expected.find(key);
                EXPECT_EQ(heads.exchange(key, term), found == expected.end() ? nullptr : found->second);
                expected[key] = term;
            } else {
                heads.remove(key);
                expected.erase(key);
            }
            for (int k = 0; k < c.keys; ++k) {
                const quint64 each = quint64(k) * c.spacing;
                const auto found = expected.find(each);
                const Term term = found == expected.end() ? nullptr : found->second;
                ASSERT_EQ(heads.value(each), term) << "step " << step << ", key " << k;
                Term *head = heads.head(each);
                ASSERT_EQ(head ? *head : nullptr, term) << "step " << step << ", key " << k;
            }
        }
        for (const auto &[key, term] : std::map<quint64, Term>(expected))
            heads.remove(key);
        for (int k = 0; k < c.keys; ++k)
            EXPECT_EQ(heads.value(quint64(k) * c.spacing), nullptr);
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
