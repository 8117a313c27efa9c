// Semantic domains: adding and removing with the observers and the restorable-state notice told
// only when something changed, equality and hashing by the code set and the aggregated flag,
// names with deleted codes, and the saved "TagIDs" read back from bad states.

#include "Agreement/VKTSemanticDomain.h"

#include "../ModelKit/ModelStores.h"

#include "Interface/VKTRestorable.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/NotificationCenter.h"

#include "TestSupport/TavrelTest.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

class SemanticDomain : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests rely on this order: tags[0] is Anger, tags[1] Joy and tags[2] Fear.
        for (const QString &name : { u"Anger"_s, u"Joy"_s, u"Fear"_s }) {
            auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
            tag->setName(name);
            tags.append(tag);
        }
        stores.project()->processPendingChanges();
    }
    ModelKitTest::ModelStores stores;
    QList<VKTTag *> tags;
};

} // namespace

TEST_F(SemanticDomain, AddsOnceAndReportsOnlyChanges)
{
    const auto domain = VKTSemanticDomain::make();
    QStringList reports;
    domain->addObserver([&](const QString &keyPath) { reports.append(keyPath); });
    int notices = 0;
    // Registered for this domain only, so notices from other domains are not counted. The callback
    // refers to a local variable and therefore has to be removed before the test ends.
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        VKTRestorableStateInvalidNotification, domain.get(), [&](const auto &) { ++notices; });

    domain->addTags({ tags[0], tags[1], tags[0] });
    EXPECT_EQ(domain->orderedTagIDs(),
              (QList<VKTTagID> { tags[0]->objectID(), tags[1]->objectID() }));
    EXPECT_EQ(domain->count(), 2u);
    // The call adds two codes but reports once per key path, and the notice is posted once. The
    // repeated tags[0] is dropped, and its first occurrence sets the order.
    EXPECT_EQ(reports, (QStringList { u"orderedTagIDs"_s, u"tagIDs"_s }));
    EXPECT_EQ(notices, 1);

    // Adding a code already there and removing one that is not leave the domain unchanged, so
    // neither the observer nor the notice may fire.
    domain->addTags({ tags[1] });
    domain->removeTags({ tags[2] });
    EXPECT_EQ(reports.size(), 2);
    EXPECT_EQ(notices, 1);

    domain->removeTags({ tags[0] });
    EXPECT_EQ(domain->orderedTagIDs(), QList<VKTTagID> { tags[1]->objectID() });
    EXPECT_TRUE(domain->containsTag(tags[1]));
    EXPECT_FALSE(domain->containsTag(tags[0]));
    EXPECT_EQ(notices, 2);
    Platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(SemanticDomain, EqualityIgnoresOrderButNotTheAggregatedFlag)
{
    const auto first = VKTSemanticDomain::make();
    const auto second = VKTSemanticDomain::make();
    EXPECT_TRUE(*first == *second);
    const auto aggregated = VKTSemanticDomain::make();
    aggregated->setAggregated(true);
    EXPECT_FALSE(*first == *aggregated);

    first->addTags({ tags[0], tags[1] });
    // Same codes in the other order: the domains are equal, so their hashes must agree as well, or
    // a hashed container could hold both.
    second->addTags({ tags[1], tags[0] });
    EXPECT_TRUE(*first == *second);
    EXPECT_EQ(first->hash(), second->hash());
    const auto copy = first->copy();
    EXPECT_TRUE(*copy == *first);
    // Checked separately because == ignores the order.
    EXPECT_EQ(copy->orderedTagIDs(), first->orderedTagIDs());
    // The copy holds its own codes: a later addition to first must not reach it.
    first->addTags({ tags[2] });
    EXPECT_FALSE(*copy == *first);
}

TEST_F(SemanticDomain, NamesListTheCodesThatStillExist)
{
    const auto domain = VKTSemanticDomain::make();
    EXPECT_EQ(domain->nameWithContext(stores.project()), u"Semantic Domain"_s);
    domain->addTags({ tags[1], tags[0] });
    EXPECT_EQ(domain->nameWithContext(stores.project()), u"Semantic Domain: Joy, Anger"_s);
    const auto only = VKTSemanticDomain::make();
    only->addTags({ tags[2] });
    stores.project()->deleteObject(tags[2]);
    stores.project()->processPendingChanges();
    // The domain keeps the id of a deleted code, so its count stays 1 and the name has the colon
    // of a domain with codes, followed by nothing.
    EXPECT_EQ(only->nameWithContext(stores.project()), u"Semantic Domain: "_s);
    EXPECT_EQ(only->count(), 1u);
    EXPECT_TRUE(only->tagsInContext(stores.project()).isEmpty());
}

TEST_F(SemanticDomain, SavedCodesComeBackAndBadStatesAreSkipped)
{
    const auto domain = VKTSemanticDomain::make();
    domain->addTags({ tags[1], tags[0] });
    const QVariantMap state = domain->stateDataWithContext(stores.project());
    const QStringList saved = state.value(u"TagIDs"_s).toStringList();
    ASSERT_EQ(saved.size(), 2);
    // Codes are saved by UUID, in upper case without braces and in domain order.
    EXPECT_EQ(saved.first(), tags[1]->UUID().toString(QUuid::WithoutBraces).toUpper());
    const auto restored = VKTSemanticDomain::domainWithStateData(state, stores.project());
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->orderedTagIDs(), domain->orderedTagIDs());

    // Qt writes UUIDs in lower case, while the saved form is upper case, so reading must accept
    // both.
    const QString fear = tags[2]->UUID().toString(QUuid::WithoutBraces);
    // Only the state that is no dictionary gives no domain. A missing or unusable TagIDs gives an
    // empty one, and bad entries are skipped one by one: of the six, the number, the empty text,
    // the nonsense and the unknown UUID fall away, and Fear counts once though it is listed twice.
    const struct
    {
        const char *name;
        QVariant state;
        bool domain;
        qsizetype codes;
    } cases[] = {
        { "not a dictionary", QVariant(u"TagIDs"_s), false, 0 },
        { "no TagIDs", QVariantMap {}, true, 0 },
        { "TagIDs not a list", QVariantMap { { u"TagIDs"_s, 5 } }, true, 0 },
        { "bad entries",
          QVariantMap { { u"TagIDs"_s,
                          QVariantList { 5, u""_s, u"nonsense"_s, QUuid::createUuid().toString(),
                                         fear, fear.toLower() } } },
          true, 1 },
    };
    for (const auto &c : cases) {
        const auto read = VKTSemanticDomain::domainWithStateData(c.state, stores.project());
        EXPECT_EQ(bool(read), c.domain) << c.name;
        if (read)
            EXPECT_EQ(read->orderedTagIDs().size(), c.codes) << c.name;
    }
    // A domain whose codes were all deleted comes back empty, not left out.
    const QVariantMap onlyFear { { u"TagIDs"_s, QVariantList { fear } } };
    stores.project()->deleteObject(tags[2]);
    stores.project()->processPendingChanges();
    const auto emptied = VKTSemanticDomain::domainWithStateData(onlyFear, stores.project());
    ASSERT_TRUE(emptied);
    EXPECT_TRUE(emptied->isEmpty());
}
