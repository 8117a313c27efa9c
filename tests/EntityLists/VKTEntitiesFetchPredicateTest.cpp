/*
 * Verifies the predicate that joins an entity condition, a set of result IDs and a scope, each of
 * them optional. Every combination in the table runs twice over the same five stored items, once
 * as the predicate of a fetch request and once as a filter on a controller that has fetched
 * everything. Both must give the same names in rank order.
 */
#include "TestSupport/TavrelTest.h"

#include "EntityLists/VKTEntitiesFetchPredicate.h"

#include "Interface/FetchedResultsStore.h"
#include "Interface/VKTFetchedResultsController.h"

using namespace Qt::StringLiterals;
using InterfaceTest::FetchedResultsStore;
using InterfaceTest::namesOf;

// The same predicate picks the same items in the store's fetch and in memory (a filter of the
// fetched objects), a filter term's results included.
TEST(EntitiesFetchPredicate, PartsJoinAndMatchInTheStoreAndInMemory)
{
    FetchedResultsStore store;
    // Items i0 to i4 get the ranks 0, 10, 20, 30 and 40.
    QList<Platform::ManagedObject *> items;
    for (int i = 0; i < 5; ++i)
        items.append(store.item(u"i%1"_s.arg(i), i * 10));
    // Saved before the object IDs are collected, so the sets below hold the IDs of stored items.
    store.save();
    const QSet<Platform::ObjectID> someIDs { items[1]->objectID(), items[2]->objectID(),
                                             items[4]->objectID() };
    // Above 15 leaves i2, i3 and i4; below 35 leaves i0 to i3. Together with the IDs of i1, i2 and
    // i4, only i2 meets all three.
    const Platform::Predicate above15 = *Platform::Predicate::parse(u"rank > 15"_s);
    const Platform::Predicate below35 = *Platform::Predicate::parse(u"rank < 35"_s);
    struct Case
    {
        const char *name;
        Platform::Predicate entity;
        // No value means no restriction by results, whereas an empty set is a restriction that
        // nothing meets.
        std::optional<QSet<Platform::ObjectID>> results;
        Platform::Predicate scope;
        QStringList expected;
    };
    const Case cases[] = {
        { "nothing", {}, std::nullopt, {}, { u"i0"_s, u"i1"_s, u"i2"_s, u"i3"_s, u"i4"_s } },
        { "no results yet", {}, QSet<Platform::ObjectID> {}, {}, {} },
        { "results", {}, someIDs, {}, { u"i1"_s, u"i2"_s, u"i4"_s } },
        { "entity and results", above15, someIDs, {}, { u"i2"_s, u"i4"_s } },
        { "all three", above15, someIDs, below35, { u"i2"_s } },
        { "entity and scope", above15, std::nullopt, below35, { u"i2"_s, u"i3"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Platform::Predicate predicate
            = VKTEntitiesFetchPredicate::fetchPredicate(c.entity, c.results, c.scope);
        // The predicate is null only when all three parts are absent. An empty result set must
        // still produce one, or "no results yet" would list every item.
        EXPECT_EQ(predicate.isNull(), c.entity.isNull() && !c.results && c.scope.isNull());

        VKTFetchedResultsController fetched(
            Platform::FetchRequest(u"Item"_s, predicate, { Platform::SortDescriptor(u"rank"_s) }),
            store.context());
        ASSERT_TRUE(fetched.performFetchWithError());
        EXPECT_EQ(namesOf(fetched.fetchedObjects()), c.expected);

        VKTFetchedResultsController filtered(
            Platform::FetchRequest(u"Item"_s, {}, { Platform::SortDescriptor(u"rank"_s) }),
            store.context());
        ASSERT_TRUE(filtered.performFetchWithError());
        // Set after the unfiltered fetch, so the predicate is applied to objects the controller
        // already holds.
        filtered.setFilterPredicate(predicate);
        EXPECT_EQ(namesOf(filtered.fetchedObjects()), c.expected);
    }
    // Equal result sets give equal predicates, whatever order the set holds them in.
    EXPECT_EQ(VKTEntitiesFetchPredicate::fetchPredicate({}, someIDs, {}).format(),
              VKTEntitiesFetchPredicate::fetchPredicate(
                  {},
                  QSet<Platform::ObjectID> { items[4]->objectID(), items[1]->objectID(),
                                             items[2]->objectID() },
                  {})
                  .format());
}
