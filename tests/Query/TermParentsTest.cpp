// The registry's indexes: the terms over a term, a vector searched in place for a few parents
// with hashed places past a handful, checked against a plain set through inserts and removals on
// both sides of that threshold; and the first term of each followed entity's chain, an array by
// key per entity tree and store with a hash for the keys it does not reach, checked against a
// plain map.

#include "Query/VKTComputationQueryContext_p.h"

#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/ObjectStore/ObjectModel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <tuple>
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
        { "one or two, the only one kept apart", 2, 400 },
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

TEST(TermParentsTest, CopiesAndMovesAreIndependent)
{
    // One parent is kept apart from the vector, two or more are in it, many are hashed too.
    for (const int count : { 1, 2, 20 }) {
        SCOPED_TRACE(count);
        VKTQueryTermParents parents;
        std::set<Term> expected;
        for (int n = 0; n < count; ++n) {
            parents.insert(fakeTerm(n));
            expected.insert(fakeTerm(n));
        }
        VKTQueryTermParents copy = parents;
        copy.remove(fakeTerm(0));
        copy.insert(fakeTerm(40));
        EXPECT_EQ(contents(parents), expected);
        EXPECT_FALSE(copy.contains(fakeTerm(0)));
        EXPECT_TRUE(copy.contains(fakeTerm(40)));
        EXPECT_EQ(copy.size(), std::size_t(count));

        VKTQueryTermParents moved = std::move(parents);
        EXPECT_EQ(contents(moved), expected);
        VKTQueryTermParents assigned;
        assigned.insert(fakeTerm(99));
        assigned = std::move(moved);
        EXPECT_EQ(contents(assigned), expected);
        EXPECT_FALSE(assigned.contains(fakeTerm(99)));
        for (int n = 0; n < count; ++n)
            EXPECT_TRUE(assigned.remove(fakeTerm(n)));
        EXPECT_TRUE(assigned.isEmpty());
        EXPECT_EQ(assigned.begin(), assigned.end());
    }
}

TEST(TermParentsTest, FollowedChainsFollowAMapOfEntities)
{
    const Platform::ObjectModel model = VKTProjectModel::currentManagedObjectModel();
    const Platform::EntityDescription *code = model.entityNamed(VKTTag::entityName());
    const Platform::EntityDescription *quotation = model.entityNamed(VKTQuotation::entityName());
    ASSERT_TRUE(code && quotation);
    const QUuid store = QUuid::createUuid();
    const QUuid otherStore = QUuid::createUuid();

    struct Case
    {
        const char *name;
        std::vector<qint64> keys; // the keys the steps draw from
    };
    const Case cases[] = {
        { "dense keys from 1", { 1, 2, 3, 4, 5, 6, 7, 8 } },
        // Met before the array reaches them, they start in the hash and move into the array
        // once it grows past them.
        { "a far key before the near ones",
          { 50'000, 1, 2, 3000, 4000, 9000, 20'000, 40'000, 49'999, 50'001 } },
        { "negative and huge keys", { -5, -1, 0, 1, 2, qint64(1) << 40, 7 } },
    };
    using Key = std::tuple<int, int, qint64>; // entity, store, key
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(11);
        VKTQueryFollowedChains chains;
        std::map<Key, Term> expected;
        const auto idOf = [&](const Key &key) {
            return Platform::ObjectID(std::get<0>(key) ? quotation : code, std::get<2>(key),
                                      std::get<1>(key) ? otherStore : store);
        };
        for (int step = 0; step < 4000; ++step) {
            const int entity = int(random() % 2);
            const int inStore = int(random() % 2);
            const Key key { entity, inStore, c.keys[random() % c.keys.size()] };
            const Platform::ObjectID id = idOf(key);
            switch (random() % 3) {
            case 0: {
                const Term term = fakeTerm(step + 1);
                chains.slot(id) = term;
                expected[key] = term;
                break;
            }
            case 1:
                chains.erase(id);
                expected.erase(key);
                break;
            default:
                // A slot asked for and left empty reads as no chain.
                if (!expected.count(key)) {
                    EXPECT_EQ(chains.slot(id), nullptr) << "step " << step;
                }
                break;
            }
            for (const qint64 each : c.keys)
                for (int entity = 0; entity < 2; ++entity)
                    for (int inStore = 0; inStore < 2; ++inStore) {
                        const Key probe { entity, inStore, each };
                        const auto found = expected.find(probe);
                        ASSERT_EQ(chains.value(idOf(probe)),
                                  found == expected.end() ? nullptr : found->second)
                            << "step " << step << ", key " << each;
                    }
        }
    }
}

} // namespace
