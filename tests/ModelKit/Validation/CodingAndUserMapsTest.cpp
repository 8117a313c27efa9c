// The redundant codings map and the user entity map. Redundant codings: a code with one
// quotation, three quotations where only the first and last overlap (listed in quotation
// order, whatever order the codings were made in), one overlap coded with two codes, overlaps
// in different documents, a quotation coded twice, and codings that miss their code or
// quotation. User entities: the three kinds of users of an entity, a user who only wrote
// comments, a user with nothing, an entity created and owned by one user found once, an
// unsaved object counted, rows without users skipped, and deleted objects left out.

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Validation/VKTRedundantCodingsMap.h"
#include "ModelKit/Validation/VKTUserEntityMap.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTCodeUnitTextLocator.h"

using namespace Qt::StringLiterals;

namespace {

class RedundantCodings : public ::testing::Test
{
protected:
    VKTManagedObjectContext *context() const { return stores->project(); }

    VKTLayer *newLayer(quint64 documentNumber)
    {
        auto *document = VKTDocument::insertInManagedObjectContext(context());
        document->setNumberValue(documentNumber);
        VKTLayer *layer = VKTLayer::insertInManagedObjectContext(context());
        layer->setDocument(document);
        return layer;
    }
    VKTQuotation *quote(VKTLayer *layer, quint64 number, qint64 location, qint64 length)
    {
        VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(context());
        quotation->setLayer(layer);
        quotation->setNumberValue(number);
        quotation->setLocatorObject(
            VKTCodeUnitTextLocator::locatorWithCodeUnitRange({ location, length }).get());
        return quotation;
    }
    VKTTag *code(const QList<VKTQuotation *> &quotations)
    {
        VKTTag *code = VKTTag::insertInManagedObjectContext(context());
        for (VKTQuotation *quotation : quotations)
            coding(code, quotation);
        return code;
    }
    VKTTagQuotationLink *coding(VKTTag *code, VKTQuotation *quotation)
    {
        VKTTagQuotationLink *link = VKTTagQuotationLink::insertInManagedObjectContext(context());
        link->setSource(code);
        link->setTarget(quotation);
        return link;
    }
    VKTRedundantCodingsMap::RedundantCodings of(const VKTTag *code)
    {
        return VKTRedundantCodingsMap::redundantCodingsMap(context())->redundantCodingsByTagID(
            code->objectID());
    }
    static VKTRedundantCoding pair(const VKTQuotation *first, const VKTQuotation *second)
    {
        return VKTRedundantCoding(first->objectID(), second->objectID());
    }

    // Renewed for each case of a table.
    std::optional<ModelKitTest::ModelStores> stores { std::in_place };
};

TEST_F(RedundantCodings, OverlapsOfOneCodeAreListedInQuotationOrder)
{
    VKTLayer *layer = newLayer(1);
    VKTQuotation *a = quote(layer, 1, 0, 10);
    VKTQuotation *b = quote(layer, 2, 20, 5);
    VKTQuotation *c = quote(layer, 3, 5, 10); // overlaps a only
    VKTTag *single = code({ b });
    VKTTag *three = code({ c, b, a }); // coded in another order than the quotations'
    ASSERT_TRUE(context()->save());

    const auto map = VKTRedundantCodingsMap::redundantCodingsMap(context());
    EXPECT_TRUE(map->redundantCodingsByTags().contains(single->objectID())); // an empty entry
    EXPECT_TRUE(of(single).isEmpty());
    EXPECT_EQ(of(three), VKTRedundantCodingsMap::RedundantCodings { pair(a, c) });
    EXPECT_EQ(of(three).first().description(),
              u"(%1 <-> %2)"_s.arg(a->objectID().uriRepresentation().toString(),
                                   c->objectID().uriRepresentation().toString()));
    EXPECT_EQ(VKTRedundantCodingsMap::redundantCodingsMap(context()), map); // kept until a save
}

TEST_F(RedundantCodings, EachCodeListsItsOwnPairs)
{
    VKTLayer *layer = newLayer(2);
    VKTLayer *otherDocument = newLayer(1);
    VKTQuotation *early = quote(layer, 1, 0, 10);
    VKTQuotation *late = quote(layer, 2, 5, 10);
    VKTQuotation *elsewhere = quote(otherDocument, 7, 0, 10); // same range, another document
    VKTTag *first = code({ early, late, elsewhere });
    VKTTag *second = code({ late, early });
    coding(second, late); // coded twice: counts once
    VKTTag *apart = code({ elsewhere, early });
    ASSERT_TRUE(context()->save());

    EXPECT_EQ(of(first), VKTRedundantCodingsMap::RedundantCodings { pair(early, late) });
    EXPECT_EQ(of(second), VKTRedundantCodingsMap::RedundantCodings { pair(early, late) });
    EXPECT_TRUE(of(apart).isEmpty());
}

TEST_F(RedundantCodings, CodingsWithoutAnEndAndUnsavedOnesAreLeftOut)
{
    VKTLayer *layer = newLayer(1);
    VKTQuotation *a = quote(layer, 1, 0, 10);
    VKTQuotation *b = quote(layer, 2, 0, 10);
    VKTTag *tag = code({ a });
    VKTTagQuotationLink *noCode = VKTTagQuotationLink::insertInManagedObjectContext(context());
    noCode->setTarget(b);
    VKTTagQuotationLink *noQuotation = VKTTagQuotationLink::insertInManagedObjectContext(context());
    noQuotation->setSource(tag);
    ASSERT_TRUE(context()->save());
    coding(tag, b); // not saved: the map reads the stored state
    const auto map = VKTRedundantCodingsMap::redundantCodingsMap(context());
    EXPECT_TRUE(of(tag).isEmpty());
    EXPECT_FALSE(map->redundantCodingsByTags().contains(Platform::ObjectID()));
    ASSERT_TRUE(context()->save());
    EXPECT_EQ(of(tag), VKTRedundantCodingsMap::RedundantCodings { pair(a, b) });
}

// The pairs of one code over quotations of two documents, one of them with two layers, numbered
// against the order in which they were made. The map orders each code's quotations by their
// document's number, then their own, from the stored rows: unsaved changes (numbers, a deleted
// quotation, a coding removed, a quotation moved) leave it as saved until the save, and links of
// other kinds change nothing.
TEST_F(RedundantCodings, PairsFollowTheStoredNumbersOfDocumentsAndQuotations)
{
    struct Project
    {
        VKTLayer *first = nullptr, *second = nullptr, *other = nullptr;
        QHash<char, VKTQuotation *> quotations;
        VKTTag *tag = nullptr;
        QHash<char, VKTTagQuotationLink *> codings;
    };
    const struct
    {
        const char *name;
        std::function<void(Project &)> change;
        bool saved;
        QList<QByteArray> pairs;
    } cases[] = {
        { "as saved", [](Project &) {}, true, { "dc", "ba", "be", "ae" } },
        { "unsaved numbers",
          [](Project &p) {
              p.first->document()->setNumberValue(0);
              p.quotations['a']->setNumberValue(0);
          },
          false,
          { "dc", "ba", "be", "ae" } },
        { "saved numbers",
          [](Project &p) {
              p.first->document()->setNumberValue(0);
              p.quotations['a']->setNumberValue(0);
          },
          true,
          { "ab", "ae", "be", "dc" } },
        { "unsaved deletion and removed coding",
          [&](Project &p) {
              context()->deleteObject(p.quotations['d']);
              context()->deleteObject(p.codings['b']);
          },
          false,
          { "dc", "ba", "be", "ae" } },
        { "saved deletion and removed coding",
          [&](Project &p) {
              context()->deleteObject(p.quotations['d']);
              context()->deleteObject(p.codings['b']);
          },
          true,
          { "ae" } },
        { "unsaved move to the other document",
          [](Project &p) { p.quotations['e']->setLayer(p.other); },
          false,
          { "dc", "ba", "be", "ae" } },
        { "saved move to the other document",
          [](Project &p) { p.quotations['e']->setLayer(p.other); },
          true,
          { "dc", "ce", "ba" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        stores.emplace();
        Project p;
        p.first = newLayer(2); // made first, numbered after the other document
        p.second = VKTLayer::insertInManagedObjectContext(context());
        p.second->setDocument(p.first->document());
        p.other = newLayer(1);
        p.quotations = { { 'a', quote(p.first, 5, 0, 10) },
                         { 'b', quote(p.second, 1, 5, 10) },
                         { 'c', quote(p.other, 9, 0, 10) },
                         { 'd', quote(p.other, 3, 2, 2) },
                         { 'e', quote(p.first, 0, 8, 4) } };
        p.quotations['e']->setNumber(QVariant()); // no number: last of its document
        p.tag = VKTTag::insertInManagedObjectContext(context());
        for (const char name : { 'e', 'd', 'c', 'b', 'a' })
            p.codings.insert(name, coding(p.tag, p.quotations[name]));
        // Links of other kinds between the same quotations.
        auto *memoLink = VKTMemoQuotationLink::insertInManagedObjectContext(context());
        memoLink->setSource(VKTMemo::insertInManagedObjectContext(context()));
        memoLink->setTarget(p.quotations['c']);
        auto *quotationLink = VKTQuotationQuotationLink::insertInManagedObjectContext(context());
        quotationLink->setSource(p.quotations['a']);
        quotationLink->setTarget(p.quotations['c']);
        ASSERT_TRUE(context()->save());
        VKTRedundantCodingsMap::redundantCodingsMap(context()); // kept until the next save

        c.change(p);
        context()->processPendingChanges();
        if (c.saved)
            ASSERT_TRUE(context()->save());
        else
            VKTModel::clearTransientCache(context()); // built afresh over the unsaved changes
        QList<QByteArray> pairs;
        const auto nameOf = [&](const Platform::ObjectID &id) {
            for (auto it = p.quotations.cbegin(); it != p.quotations.cend(); ++it)
                if (it.value()->objectID() == id)
                    return it.key();
            return '?';
        };
        for (const VKTRedundantCoding &pair :
             VKTRedundantCodingsMap::redundantCodingsMap(context())->redundantCodingsByTagID(
                 p.tag->objectID()))
            pairs.append(QByteArray(1, nameOf(pair.quotationID1())) + nameOf(pair.quotationID2()));
        EXPECT_EQ(pairs, c.pairs);
    }
}

class UserEntities : public ::testing::Test
{
protected:
    VKTManagedObjectContext *context() const { return stores.project(); }

    VKTUser *user(const QString &name)
    {
        VKTUser *user = VKTUser::insertInManagedObjectContext(context());
        user->setName(name);
        return user;
    }
    std::shared_ptr<VKTUserEntityMap> map() { return VKTUserEntityMap::userEntityMap(context()); }
    template<class... T> static VKTUserEntityMap::Objects objects(T *...members)
    {
        return VKTUserEntityMap::Objects { static_cast<Platform::ManagedObject *>(members)... };
    }

    ModelKitTest::ModelStores stores;
};

TEST_F(UserEntities, EachUserFindsWhatTheyMadeChangedOrOwn)
{
    VKTUser *maker = user(u"Maker"_s);
    VKTUser *editor = user(u"Editor"_s);
    VKTUser *writer = user(u"Writer"_s);
    VKTUser *idle = user(u"Idle"_s);
    VKTTag *tag = VKTTag::insertInManagedObjectContext(context());
    tag->setCreatingUser(maker);
    tag->setOwner(maker);
    tag->setModifyingUser(editor);
    VKTMemo *memo = VKTMemo::insertInManagedObjectContext(context());
    memo->setOwner(editor);
    VKTComment *comment = VKTComment::insertInManagedObjectContext(context());
    comment->setTag(tag);
    comment->setCreatingUser(writer);
    comment->setModifyingUser(writer);
    VKTTag::insertInManagedObjectContext(context()); // no users at all
    ASSERT_TRUE(context()->save());

    const auto users = map();
    ASSERT_TRUE(users);
    EXPECT_EQ(users->entitiesByUser(maker, context()), objects(tag)); // created and owned: once
    EXPECT_EQ(users->entitiesByCreatingUser(maker, context()), objects(tag));
    EXPECT_EQ(users->entitiesByOwner(maker, context()), objects(tag));
    EXPECT_EQ(users->entitiesByModifyingUser(maker, context()), std::nullopt);
    EXPECT_EQ(users->entitiesByUser(editor, context()), objects(tag, memo));
    EXPECT_EQ(users->entitiesByOwner(editor, context()), objects(memo));

    EXPECT_FALSE(users->hasEntitiesByUser(writer));
    EXPECT_TRUE(users->hasCommentsByUser(writer));
    EXPECT_EQ(users->commentsByUser(writer, context()), objects(comment));
    EXPECT_EQ(users->commentsByCreatingUser(writer, context()), objects(comment));
    EXPECT_EQ(users->entitiesByUser(writer, context()), std::nullopt);

    EXPECT_FALSE(users->hasEntitiesByUser(idle));
    EXPECT_FALSE(users->hasCommentsByUser(idle));
    EXPECT_EQ(users->entitiesByUser(idle, context()), std::nullopt);
    EXPECT_EQ(users->commentsByUser(idle, context()), std::nullopt);
    EXPECT_FALSE(users->associatedObjectsByUserID().contains(Platform::ObjectID()));
}

TEST_F(UserEntities, UnsavedObjectsCountAndDeletedOnesAreLeftOut)
{
    VKTUser *maker = user(u"Maker"_s);
    VKTTag *saved = VKTTag::insertInManagedObjectContext(context());
    saved->setCreatingUser(maker);
    ASSERT_TRUE(context()->save());
    VKTMemo *unsaved = VKTMemo::insertInManagedObjectContext(context());
    unsaved->setCreatingUser(maker);

    const auto users = map();
    ASSERT_TRUE(users);
    EXPECT_TRUE(users->hasEntitiesByUser(maker));
    EXPECT_EQ(users->entitiesByCreatingUser(maker, context()), objects(saved, unsaved));
    context()->deleteObject(saved);
    EXPECT_EQ(users->entitiesByCreatingUser(maker, context()), objects(unsaved));
    EXPECT_EQ(map(), users); // kept until the context saves
    ASSERT_TRUE(context()->save());
    EXPECT_NE(map(), users);
}

} // namespace
