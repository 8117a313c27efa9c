// Passes end to end, over a project store: the factory shares equal terms, also the several terms
// over one entity, whichever of them is released; a coding made in a
// child context reaches the code's linked-quotations term through one change notification and
// one pass, while an unrelated change invalidates nothing and leaves the caches alone; a deleted
// quotation leaves every stored result at once (also when the notification's object reports
// itself deleted, the normal case); two smart groups that need each other's results end in the
// cycle log without holding up the other terms; a smart entity's new result reaches the
// terms of operations 10 and 14 that read it through the defining results (a coding alone does
// not invalidate those); definitions that read each other through the code tree settle, and a
// real cycle of defining results is logged while the query context becomes valid; a save
// brings the co-occurrences, which are read from the stored positions, up to date, and the
// stored positions' map one pass builds is lent to the passes after it until the next change; the
// calculations a first pass does for many entities together (objects not yet saved included)
// answer what each term's own calculation answers, and the codings grouped per code and per
// quotation hold the other ends of the live codings, also after a pair coded twice loses one;
// so do the code links, group memberships and documents' quotations read for many entities at
// once, with deleted objects, unsaved changes, repeated pairs and smart entities; batched
// identities of IDs their kind does not hold find nothing, those of several kinds in one pass
// find their own objects, and the codings grouped by a first pass follow codings completed,
// moved and deleted after it; a pass after a code becomes smart answers the linked codes from the
// links grouped again beside its reads.

#include "QueryContextFixture.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Query/VKTComputationQueryContext_p.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <atomic>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Counts the changes it is told of.
class ChangeCounter : public Platform::KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &, Platform::Object *,
                                const Platform::KeyValueChangeRecord &, void *) override
    {
        ++count;
    }
    int count = 0;
};

class QueryPassTest : public QueryTest::QueryContextFixture
{
protected:
    // The entry of \a term in \a map, none where it has none.
    static std::optional<VKTResultIDs> entry(const VKTQueryTermMap &map,
                                             const VKTComputationQueryTermPointer &term)
    {
        const VKTResultIDs *found = map.value(*term);
        return found ? std::optional<VKTResultIDs>(*found) : std::nullopt;
    }

    // A new link of \a type from \a source to \a target, in \a context.
    static Platform::ManagedObject *link(Platform::ManagedObjectContext &context, VKTLinkType type,
                                         const VKTEntity *source, const VKTEntity *target)
    {
        Platform::ManagedObject *link = context.insertNewObject(VKTEntityNameFromLinkType(type));
        link->setToOne(u"source"_s, context.objectWithID(source->objectID()));
        link->setToOne(u"target"_s, context.objectWithID(target->objectID()));
        return link;
    }

    // A quotation in the layer of a new document numbered \a number.
    VKTQuotation *quotationInNewDocument(quint64 number)
    {
        auto *document = VKTDocument::insertInManagedObjectContext(project());
        document->setNumberValue(number);
        auto *layer = VKTLayer::insertInManagedObjectContext(project());
        layer->setDocument(document);
        auto *quotation = VKTQuotation::insertInManagedObjectContext(project());
        quotation->setLayer(layer);
        return quotation;
    }

    // Deletes the objects at \a places of \a objects.
    template<class Object> void deleteAt(const QList<Object *> &objects, const QList<int> &places)
    {
        for (int i : places)
            project()->deleteObject(objects.at(i));
    }

    // Marks \a entity (a code or a group) smart with \a definition as its defining term.
    void makeSmart(VKTEntity *entity, const VKTComputationQueryTermPointer &definition)
    {
        auto *stored = VKTQueryTerm::insertInManagedObjectContext(project());
        stored->setOperationValue(VKTQueryOperationEmpty);
        if (auto *tag = dynamic_cast<VKTTag *>(entity))
            tag->setQueryTerm(stored);
        else if (auto *group = dynamic_cast<VKTEntityGroup *>(entity))
            group->setQueryTerm(stored);
        m_definitions.insert(entity->objectID(), definition);
        queryContext->setEntityTermResolver(
            [this](VKTEntity *smart) { return m_definitions.value(smart->objectID()); });
    }

    VKTEntityGroup *codeGroup(const QString &name)
    {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(project());
        group->setName(name);
        group->setItemEntityTypeValue(VKTEntityTypeTag);
        return group;
    }

    static VKTResultType codeGroups() { return VKTResultTypeWithItemEntityType(VKTEntityTypeTag); }

    // Identity terms with the entity each must find (none where it must find nothing).
    using ExpectedIdentities = QList<std::pair<VKTComputationQueryTermPointer, const VKTEntity *>>;
    static void expectIdentities(const ExpectedIdentities &expected)
    {
        for (const auto &[term, entity] : expected)
            EXPECT_EQ(keys(term->resultIDs()), entity ? ids({ entity }) : none())
                << term->description().toStdString();
    }

    // What the term's own calculation answers over its sub-terms' stored results and those of
    // the defining terms of the smart entities that are still there.
    QList<qint64> ownCalculation(const VKTComputationQueryTermPointer &each)
    {
        VKTQueryTermMap subResults;
        for (const VKTComputationQueryTermPointer &subTerm : each->subTerms())
            subResults.insert(subTerm, subTerm->resultIDs());
        VKTQueryTermsForEntities entityTerms;
        for (auto it = m_definitions.cbegin(); it != m_definitions.cend(); ++it) {
            const Platform::ManagedObject *entity = project()->existingObjectWithID(it.key());
            if (!entity || entity->isDeleted())
                continue;
            entityTerms.insert(it.key(), it.value());
            if (!subResults.contains(*it.value()))
                subResults.insert(it.value(), it.value()->resultIDs());
        }
        return keys(each->calculateResultIDsInContext(project(), entityTerms, subResults));
    }

    // The smart entities' defining terms, by entity.
    const QHash<Platform::ObjectID, VKTComputationQueryTermPointer> &definitions() const
    {
        return m_definitions;
    }

private:
    QHash<Platform::ObjectID, VKTComputationQueryTermPointer> m_definitions;
};

TEST_F(QueryPassTest, EqualDescriptionsShareOneTermUntilItIsReleased)
{
    VKTTag *first = code(u"First"_s);
    VKTTag *second = code(u"Second"_s);
    VKTComputationQueryTermPointer a = identity(first, codes());
    VKTComputationQueryTermPointer b = identity(second, codes());
    EXPECT_EQ(identity(first, codes()), a);
    VKTComputationQueryTermPointer both
        = term(codes(), VKTComputationQueryOperationSetUnion, { a, b });
    EXPECT_EQ(term(codes(), VKTComputationQueryOperationSetUnion, { a, b }), both);
    VKTComputationQueryTermPointer reversed
        = term(codes(), VKTComputationQueryOperationSetUnion, { b, a });
    EXPECT_NE(reversed, both);
    EXPECT_NE(reversed->hash(), both->hash());
    const auto all = [this](VKTRelationType type) {
        return queryContext->queryTermWithResultType(VKTResultTypeWithRelationType(type),
                                                     VKTComputationQueryOperationAll);
    };
    EXPECT_NE(all(VKTRelationTypeTagTag), all(VKTRelationTypeTagQuotation));
    EXPECT_NE(all(VKTRelationTypeTagTag)->hash(), all(VKTRelationTypeTagQuotation)->hash());

    // The hash of an identity term folds in the result type, the operation and the argument.
    quint64 expected = 31 * VKTResultTypeHash(codes()) + VKTComputationQueryOperationIdentity + 961;
    expected = 31 * expected + VKTQueryArgument::objectID(first->objectID()).hash();
    EXPECT_EQ(a->hash(), expected);

    // Released by every owner (the unions held it too), the term leaves the registry, and the
    // same description makes and registers a new instance.
    const std::weak_ptr<VKTComputationQueryTerm> old = a;
    a.reset();
    both.reset();
    reversed.reset();
    ASSERT_TRUE(old.expired());
    const VKTComputationQueryTermPointer again = identity(first, codes());
    EXPECT_TRUE(again->isRegistered());
    EXPECT_FALSE(again->isValid());
    EXPECT_EQ(queryContext->registeredQueryTerm(*again), again);
    const VKTComputationQueryTerms registered = queryContext->registeredQueryTerms();
    EXPECT_EQ(registered.size(), 2);
    EXPECT_TRUE(registered.contains(again));
    EXPECT_TRUE(registered.contains(b));
}

// The terms over one entity (its identity and the terms over the identity) are found among that
// entity's terms: each description is one instance, also after another term of the same entity,
// made before or after it, is released.
TEST_F(QueryPassTest, TermsOverOneEntityShareOneInstancePerDescription)
{
    VKTTag *tag = code(u"K"_s);
    VKTTag *other = code(u"L"_s);
    const VKTResultType memos = VKTResultTypeWithEntityType(VKTEntityTypeMemo);
    struct Description
    {
        const char *name;
        std::function<VKTComputationQueryTermPointer()> make;
    };
    const std::vector<Description> descriptions {
        { "identity", [&] { return identity(tag, codes()); } },
        { "quotations of the code",
          [&] {
              return term(quotations(), VKTComputationQueryOperationHasLinkToTag,
                          { identity(tag, codes()) });
          } },
        { "codes linked to the code",
          [&] {
              return term(codes(), VKTComputationQueryOperationHasLinkToTag,
                          { identity(tag, codes()) });
          } },
        { "memos of the code",
          [&] {
              return term(memos, VKTComputationQueryOperationHasLinkToTag,
                          { identity(tag, codes()) });
          } },
        { "groups of the code",
          [&] {
              return term(codeGroups(), VKTComputationQueryOperationGroupContains,
                          { identity(tag, codes()) });
          } },
        { "quotations of the other code",
          [&] {
              return term(quotations(), VKTComputationQueryOperationHasLinkToTag,
                          { identity(other, codes()) });
          } },
    };
    for (std::size_t released = 0; released < descriptions.size(); ++released) {
        SCOPED_TRACE(descriptions[released].name);
        VKTComputationQueryTerms made;
        for (const Description &description : descriptions)
            made.append(description.make());
        for (std::size_t i = 0; i < descriptions.size(); ++i) {
            SCOPED_TRACE(descriptions[i].name);
            EXPECT_EQ(descriptions[i].make(), made[qsizetype(i)]);
            EXPECT_EQ(queryContext->registeredQueryTerm(*made[qsizetype(i)]), made[qsizetype(i)]);
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_NE(made[qsizetype(i)], made[qsizetype(j)]);
        }
        // Let go of one (an identity stays while a term over it holds it): the others are still
        // found, and its description makes one new instance again.
        const std::weak_ptr<VKTComputationQueryTerm> old = made[qsizetype(released)];
        const quint64 hash = made[qsizetype(released)]->hash();
        made[qsizetype(released)].reset();
        if (released == 0) {
            for (qsizetype i = 1; i < 5; ++i)
                made[i].reset();
        }
        ASSERT_TRUE(old.expired());
        const VKTComputationQueryTermPointer again = descriptions[released].make();
        EXPECT_EQ(again->hash(), hash);
        EXPECT_EQ(descriptions[released].make(), again);
        for (std::size_t i = 0; i < descriptions.size(); ++i) {
            if (made[qsizetype(i)]) {
                SCOPED_TRACE(descriptions[i].name);
                EXPECT_EQ(descriptions[i].make(), made[qsizetype(i)]);
            }
        }
    }
    EXPECT_TRUE(queryContext->registeredQueryTerms().isEmpty());
}

TEST_F(QueryPassTest, CodingInAChildContextReachesTheLinkedQuotationsAfterOnePass)
{
    VKTTag *tag = code(u"K"_s);
    VKTQuotation *quoted = quotation();
    VKTMemo *memo = VKTMemo::insertInManagedObjectContext(project());
    memo->setName(u"Unrelated"_s);
    save();
    const VKTComputationQueryTermPointer linked
        = term(quotations(), VKTComputationQueryOperationHasLinkToTag, { identity(tag, codes()) });
    ASSERT_TRUE(settle());
    EXPECT_TRUE(linked->isValid());
    EXPECT_EQ(keys(linked->resultIDs()), none());

    auto child = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    child->setParentContext(project()->shared_from_this());
    const qsizetype handled = invalidations.size();
    const qsizetype passes = finished.size();
    child->performAndWait([&] {
        link(*child, VKTLinkTypeTagQuotation, tag, quoted);
        Platform::Error error;
        ASSERT_TRUE(child->save(&error)) << error.localizedDescription().toStdString();
    });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return invalidations.size() > handled; }));
    EXPECT_TRUE(listed(invalidations.at(handled), linked));
    EXPECT_FALSE(linked->isValid());

    ASSERT_TRUE(waitForPasses());
    EXPECT_EQ(finished.size(), passes + 1);
    EXPECT_TRUE(listed(finished.constLast(), linked));
    EXPECT_TRUE(linked->isValid());
    EXPECT_EQ(keys(linked->resultIDs()), ids({ quoted }));

    // A change that no term and no cache is concerned with.
    ASSERT_TRUE(settle());
    const qsizetype before = invalidations.size();
    memo->setName(u"Renamed"_s);
    project()->processPendingChanges();
    ASSERT_EQ(invalidations.size(), before + 1);
    EXPECT_TRUE(invalidations.constLast().isEmpty());
    EXPECT_TRUE(queryContext->isValid());
    EXPECT_TRUE(linked->isValid());
    EXPECT_TRUE(queryContext->smartTagIDsValid());
    EXPECT_TRUE(queryContext->quotationIDsLinkedToTagIDsValid());
    EXPECT_TRUE(queryContext->tagIDsLinkedToQuotationIDsValid());
    EXPECT_TRUE(queryContext->tagIDsLinkedToTagIDsValid());
    EXPECT_TRUE(queryContext->smartGroupIDsValid());
    EXPECT_TRUE(queryContext->memberIDsInGroupIDsValid());
    EXPECT_TRUE(queryContext->groupIDsWithMemberIDsValid());
}

TEST_F(QueryPassTest, DeletedQuotationLeavesEveryResultAtOnce)
{
    VKTQuotation *first = quotation();
    VKTQuotation *second = quotation();
    save();
    const VKTComputationQueryTermPointer firstTerm = identity(first, quotations());
    const VKTComputationQueryTermPointer both
        = term(quotations(), VKTComputationQueryOperationSetUnion,
               { firstTerm, identity(second, quotations()) });
    ASSERT_TRUE(settle());
    ASSERT_EQ(keys(both->resultIDs()), ids({ first, second }));

    bool reportedDeleted = false;
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification, project(),
        [&](const Platform::Notification &notification) {
            for (auto *object :
                 Platform::objectsInNotification(notification, Platform::NSDeletedObjectsKey))
                reportedDeleted = reportedDeleted || object->isDeleted();
        });
    project()->deleteObject(first);
    project()->processPendingChanges();
    Platform::NotificationCenter::defaultCenter().removeObserver(token);

    EXPECT_TRUE(reportedDeleted);
    EXPECT_EQ(keys(both->resultIDs()), ids({ second }));
    EXPECT_EQ(keys(firstTerm->resultIDs()), none());
    EXPECT_FALSE(both->isValid());
    EXPECT_FALSE(firstTerm->isValid());
    ASSERT_TRUE(invalidations.size() > 0);
    EXPECT_TRUE(listed(invalidations.constLast(), both));

    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(both->resultIDs()), ids({ second }));
}

// A pass stores and announces a term's new result only where its IDs changed: a union whose
// sub-term gains an ID the union held already is computed again into new storage, and neither
// stores it nor tells the readers of its result, while the sub-term is announced once.
TEST_F(QueryPassTest, RecomputedEqualResultIsNeitherStoredNorAnnounced)
{

    VKTTag *tag = code(u"Linked"_s);
    VKTTag *other = code(u"Later"_s);
    VKTQuotation *quoted = quotation();
    link(*project(), VKTLinkTypeTagQuotation, tag, quoted);
    save();
    const VKTComputationQueryTermPointer linked
        = term(codes(), VKTComputationQueryOperationHasLinkToQuotation,
               { identity(quoted, quotations()) });
    const VKTComputationQueryTermPointer either
        = term(codes(), VKTComputationQueryOperationSetUnion, { linked, identity(other, codes()) });
    ASSERT_TRUE(settle());
    ASSERT_EQ(keys(either->resultIDs()), ids({ tag, other }));

    ChangeCounter linkedCounter;
    ChangeCounter eitherCounter;
    linked->addObserver(&linkedCounter, u"resultIDs"_s, 0, nullptr);
    either->addObserver(&eitherCounter, u"resultIDs"_s, 0, nullptr);
    const VKTResultIDs stored = either->resultIDs();
    link(*project(), VKTLinkTypeTagQuotation, other, quoted);
    save();
    ASSERT_FALSE(invalidations.isEmpty());
    EXPECT_TRUE(listed(invalidations.constLast(), either));
    ASSERT_TRUE(settle());
    linked->removeObserver(&linkedCounter, u"resultIDs"_s);
    either->removeObserver(&eitherCounter, u"resultIDs"_s);

    EXPECT_EQ(keys(linked->resultIDs()), ids({ tag, other }));
    EXPECT_EQ(linkedCounter.count, 1);
    EXPECT_TRUE(either->isValid());
    EXPECT_EQ(eitherCounter.count, 0);
    EXPECT_TRUE(either->resultIDs().isSameAs(stored));
}

// The identities of codes not yet saved are answered together too, from the pending objects of
// the object context: each finds its code.
TEST_F(QueryPassTest, BatchedIdentitiesFindObjectsNotYetSaved)
{
    const QList<VKTTag *> saved { code(u"S1"_s), code(u"S2"_s) };
    save();
    const QList<VKTTag *> pending { code(u"P1"_s), code(u"P2"_s), code(u"P3"_s) };
    project()->processPendingChanges();
    VKTComputationQueryTerms terms;
    for (const QList<VKTTag *> *tags : { &saved, &pending })
        for (VKTTag *tag : *tags)
            terms << identity(tag, codes());
    ASSERT_TRUE(settle());
    for (qsizetype i = 0; i < terms.size(); ++i) {
        const VKTTag *tag = i < saved.size() ? saved.at(i) : pending.at(i - saved.size());
        EXPECT_EQ(keys(terms.at(i)->resultIDs()), ids({ tag })) << tag->name().toStdString();
    }
}

// Past a few chunks of IDs the identities read every ID of their kind at once: codes deleted or
// made and not saved count as the object context sees them.
TEST_F(QueryPassTest, BatchedIdentitiesOfManyCodesFollowThePendingChanges)
{
    QList<VKTTag *> saved;
    for (int i = 0; i < 1100; ++i)
        saved << code(u"S%1"_s.arg(i));
    save();
    const QList<VKTTag *> deleted { saved.at(3), saved.at(700) };
    for (VKTTag *tag : deleted)
        project()->deleteObject(tag);
    const QList<VKTTag *> pending { code(u"P1"_s), code(u"P2"_s) };
    project()->processPendingChanges();
    ExpectedIdentities expected;
    for (VKTTag *tag : std::as_const(saved))
        expected.append({ identity(tag, codes()), deleted.contains(tag) ? nullptr : tag });
    for (VKTTag *tag : pending)
        expected.append({ identity(tag, codes()), tag });
    ASSERT_TRUE(settle());
    expectIdentities(expected);
}

// The same for quotations while the pass reads the quotations of documents (which read every
// quotation once for both): quotations deleted, made and not saved, or moved out of their layer.
TEST_F(QueryPassTest, BatchedIdentitiesOfManyQuotationsFollowThePendingChanges)
{
    QList<VKTQuotation *> saved;
    for (int i = 0; i < 1100; ++i)
        saved << quotation();
    save();
    const QList<VKTQuotation *> deleted { saved.at(5), saved.at(900) };
    for (VKTQuotation *each : deleted)
        project()->deleteObject(each);
    saved.at(7)->setLayer(nullptr);
    const QList<VKTQuotation *> pending { quotation(), quotation() };
    project()->processPendingChanges();
    const VKTResultType documents = VKTResultTypeWithEntityType(VKTEntityTypeDocument);
    const VKTComputationQueryTerms ofDocuments {
        term(quotations(), VKTComputationQueryOperationMemberOfDocument,
             { identity(saved.at(0)->layer()->document(), documents) }),
        term(quotations(), VKTComputationQueryOperationMemberOfDocument,
             { term(documents, VKTComputationQueryOperationAll) }),
    };
    ExpectedIdentities expected;
    for (VKTQuotation *each : std::as_const(saved))
        expected.append({ identity(each, quotations()), deleted.contains(each) ? nullptr : each });
    for (VKTQuotation *each : pending)
        expected.append({ identity(each, quotations()), each });
    ASSERT_TRUE(settle());
    expectIdentities(expected);
    for (const VKTComputationQueryTermPointer &each : ofDocuments)
        EXPECT_EQ(keys(each->resultIDs()).size(), 1100 - 3 + 2);
}

// Batched identities over IDs their kind's objects do not hold find nothing, whether every code
// is found by its key in an array (keys dense) or by a binary search (keys spread out by the
// deletion of most codes): another kind's object with a code's key, a code key past the largest,
// a code key of another store, a deleted code.
TEST_F(QueryPassTest, BatchedIdentitiesOfIDsTheKindDoesNotHoldFindNothing)
{
    for (const bool spread : { false, true }) {
        SCOPED_TRACE(spread ? "keys spread out" : "keys dense");
        QList<VKTTag *> codes;
        for (int i = 0; i < (spread ? 6200 : 1100); ++i)
            codes << code(u"C%1"_s.arg(i));
        const VKTQuotation *quotation = this->quotation();
        save();
        QList<VKTTag *> kept = codes;
        if (spread) {
            for (VKTTag *each : codes.mid(0, 5000))
                project()->deleteObject(each);
            kept = codes.mid(5000);
            save();
        }
        const VKTTag *deleted = kept.takeLast();
        project()->deleteObject(const_cast<VKTTag *>(deleted));
        project()->processPendingChanges();

        qint64 largest = 0;
        for (const VKTTag *each : std::as_const(kept))
            largest = std::max(largest, each->objectID().key());
        const Platform::EntityDescription *codeEntity
            = project()->model().entityNamed(kept.constFirst()->objectID().entityName());
        ASSERT_TRUE(codeEntity);
        const Platform::ObjectID quotationID = quotation->objectID();
        const QUuid store = quotationID.storeUUID();
        const QUuid otherStore = QUuid::createUuid();
        const struct
        {
            const char *what;
            Platform::ObjectID id;
        } strangers[] = {
            { "a quotation", quotationID },
            { "past the largest key", Platform::ObjectID(codeEntity, largest + 1, store) },
            { "far past the largest key", Platform::ObjectID(codeEntity, largest * 100, store) },
            { "a negative key", Platform::ObjectID(codeEntity, -1, store) },
            { "another store",
              Platform::ObjectID(codeEntity, kept.constFirst()->objectID().key(), otherStore) },
            { "a deleted code", deleted->objectID() },
        };

        ExpectedIdentities expected;
        for (VKTTag *each : std::as_const(kept))
            expected.append({ identity(each, this->codes()), each });
        VKTComputationQueryTerms strangerTerms;
        for (const auto &stranger : strangers)
            strangerTerms << queryContext->queryTermWithResultType(
                this->codes(), VKTComputationQueryOperationIdentity,
                { VKTQueryArgument::objectID(stranger.id) });
        ASSERT_GT(expected.size() + strangerTerms.size(), 1024);
        ASSERT_TRUE(settle());
        expectIdentities(expected);
        for (qsizetype i = 0; i < strangerTerms.size(); ++i)
            EXPECT_EQ(keys(strangerTerms.at(i)->resultIDs()), none()) << strangers[i].what;

        for (VKTTag *each : std::as_const(kept))
            project()->deleteObject(each);
        project()->deleteObject(const_cast<VKTQuotation *>(quotation));
        save();
    }
}

// Identities of several kinds made in turn, so that each chunk of the pass's terms holds some of
// every kind: each kind answers its own objects, alone on the pass's thread and in chunks beside
// it. A few (one fetch of "self IN"), a few hundred (several, also for a kind with a restriction)
// and more than a thousand (every ID of the kind; for quotations those the quotations of
// documents read), a deleted object among each.
TEST_F(QueryPassTest, BatchedIdentitiesOfSeveralKindsInOnePassFindTheirOwnObjects)
{
    struct Threads
    {
        ~Threads() { VKTComputationQueryContext::setCalculationThreads(-1, -1); }
    } restore;
    QList<VKTTag *> codes;
    QList<VKTQuotation *> quotations;
    QList<VKTMemo *> memos;
    QList<VKTEntityGroup *> groups;
    for (int i = 0; i < 1100; ++i) {
        codes << code(u"K%1"_s.arg(i));
        quotations << quotation();
        if (i < 300)
            memos << VKTMemo::insertInManagedObjectContext(project());
        if (i < 300)
            groups << codeGroup(u"G%1"_s.arg(i));
    }
    const QList<VKTDocument *> documents { quotations.at(0)->layer()->document(),
                                           quotationInNewDocument(2)->layer()->document() };
    save();
    const QList<const VKTEntity *> deleted { codes.at(5), quotations.at(9), memos.at(100),
                                             groups.at(200) };
    for (const VKTEntity *each : deleted)
        project()->deleteObject(const_cast<VKTEntity *>(each));
    project()->processPendingChanges();

    const VKTResultType memoType = VKTResultTypeWithEntityType(VKTEntityTypeMemo);
    const VKTResultType documentType = VKTResultTypeWithEntityType(VKTEntityTypeDocument);
    ExpectedIdentities expected;
    const auto expect = [&](const VKTEntity *entity, const VKTResultType &type) {
        expected.append({ identity(entity, type), deleted.contains(entity) ? nullptr : entity });
    };
    for (int i = 0; i < 1100; ++i) {
        expect(codes.at(i), this->codes());
        expect(quotations.at(i), this->quotations());
        if (i < memos.size())
            expect(memos.at(i), memoType);
        if (i < groups.size())
            expect(groups.at(i), codeGroups());
        if (i < documents.size())
            expect(documents.at(i), documentType);
    }
    const VKTComputationQueryTerms ofDocuments {
        term(this->quotations(), VKTComputationQueryOperationMemberOfDocument,
             { identity(documents.at(0), documentType) }),
        term(this->quotations(), VKTComputationQueryOperationMemberOfDocument,
             { term(documentType, VKTComputationQueryOperationAll) }),
    };
    const struct
    {
        const char *name;
        int workers;
        qsizetype minimumTerms;
    } cases[] = { { "alone", 0, -1 }, { "beside", 3, 1 } };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        VKTComputationQueryContext::setCalculationThreads(each.workers, each.minimumTerms);
        // Every pass reads the quotations of documents anew.
        queryContext->invalidateAllCaches();
        for (const auto &[term, entity] : std::as_const(expected))
            queryContext->invalidateQueryTerm(term.get());
        for (const VKTComputationQueryTermPointer &term : ofDocuments)
            queryContext->invalidateQueryTerm(term.get());
        ASSERT_TRUE(settle());
        EXPECT_TRUE(queryContext->quotationIDsInDocumentIDsValid());
        expectIdentities(expected);
        EXPECT_EQ(keys(ofDocuments.at(1)->resultIDs()).size(), 1100 + 1 - 1);
    }
}

// Result maps that share terms: each keeps its own entries (a term placed in one map is hashed
// in the other), a term is placed again once its map lets go of it, and a moved map keeps them.
TEST_F(QueryPassTest, ResultMapsThatShareTermsKeepTheirOwnEntries)
{
    const QList<VKTTag *> tags { code(u"A"_s), code(u"B"_s), code(u"C"_s) };
    VKTComputationQueryTerms terms;
    for (VKTTag *tag : tags)
        terms << identity(tag, codes());
    const auto single = [&](qsizetype i) { return VKTResultIDs::single(tags.at(i)->objectID()); };

    VKTQueryTermMap second;
    {
        VKTQueryTermMap first;
        first.insert(terms.at(0), single(0));
        first.insert(terms.at(1), single(1));
        second.insert(terms.at(1), VKTResultIDs::empty()); // placed in the first map
        second.insert(terms.at(2), single(2));
        first.insert(terms.at(1), single(2)); // replaces
        EXPECT_EQ(first.size(), 2);
        EXPECT_EQ(second.size(), 2);
        EXPECT_EQ(entry(first, terms.at(0)), single(0));
        EXPECT_EQ(entry(first, terms.at(1)), single(2));
        EXPECT_FALSE(first.contains(*terms.at(2)));
        EXPECT_FALSE(second.contains(*terms.at(0)));
        EXPECT_EQ(entry(second, terms.at(1)), VKTResultIDs::empty());
        EXPECT_EQ(entry(second, terms.at(2)), single(2));
    }
    // The first map is gone: its terms are placed in the next map that takes them.
    VKTQueryTermMap third;
    third.insert(terms.at(0), single(1));
    third.insert(terms.at(1), single(0));
    EXPECT_EQ(entry(third, terms.at(0)), single(1));
    EXPECT_EQ(entry(third, terms.at(1)), single(0));
    EXPECT_EQ(entry(second, terms.at(1)), VKTResultIDs::empty());
    EXPECT_FALSE(second.contains(*terms.at(0)));

    VKTQueryTermMap moved = std::move(third);
    EXPECT_EQ(entry(moved, terms.at(0)), single(1));
    EXPECT_EQ(entry(moved, terms.at(1)), single(0));
    std::swap(moved, second);
    EXPECT_EQ(entry(second, terms.at(0)), single(1));
    EXPECT_EQ(entry(moved, terms.at(2)), single(2));
    EXPECT_EQ(entry(moved, terms.at(1)), VKTResultIDs::empty());
    EXPECT_FALSE(moved.contains(*terms.at(0)));
    second.clear();
    EXPECT_EQ(second.size(), 0);
    EXPECT_FALSE(second.contains(*terms.at(0)));
    moved.insert(terms.at(0), single(0)); // placed now
    EXPECT_EQ(entry(moved, terms.at(0)), single(0));
}

// Terms taken in steps (their results, then their places, then the terms another map holds)
// answer as terms inserted one by one: a term placed in another map is hashed, counted once, and
// each is free for the next map once this one lets go of them.
TEST_F(QueryPassTest, ResultMapTakingManyTermsAtOnceAnswersAsOneByOne)
{
    const QList<VKTTag *> tags { code(u"A"_s), code(u"B"_s), code(u"C"_s) };
    VKTComputationQueryTerms terms;
    for (VKTTag *tag : tags)
        terms << identity(tag, codes());
    const auto single = [&](qsizetype i) { return VKTResultIDs::single(tags.at(i)->objectID()); };

    VKTQueryTermMap other;
    other.insert(terms.at(1), VKTResultIDs::empty());
    {
        VKTQueryTermMap map;
        map.insert(terms.at(0), single(0));
        const qsizetype first = map.append(2, [&](qsizetype i) { return single(i + 1); });
        EXPECT_EQ(first, 1);
        EXPECT_FALSE(map.place(first, terms.at(1))); // placed in the other map
        EXPECT_TRUE(map.place(first + 1, terms.at(2)));
        map.placeRest(first, terms.at(1));
        EXPECT_EQ(map.size(), 3);
        for (qsizetype i = 0; i < terms.size(); ++i)
            EXPECT_EQ(entry(map, terms.at(i)), single(i)) << i;
        EXPECT_EQ(entry(other, terms.at(1)), VKTResultIDs::empty());
        map.releasePlacedTerms(0, map.placedCount());
        EXPECT_FALSE(map.contains(*terms.at(2)));
        EXPECT_EQ(entry(map, terms.at(1)), single(1)); // hashed, let go of by clear()
    }
    VKTQueryTermMap next;
    const qsizetype at = next.append(1, [&](qsizetype) { return single(0); });
    EXPECT_TRUE(next.place(at, terms.at(2)));
    EXPECT_EQ(entry(next, terms.at(2)), single(0));
    EXPECT_EQ(next.size(), 1);
}

// A map that is the last owner of its terms lets go of them as it empties, term by term: a term
// over a sub-term the map holds too goes first and leaves the registry, the sub-term stays alive
// until its own entry's turn and then goes as well, and a term someone else holds is placed in
// the next map that takes it. Enough entries that the map reads ahead of the one it lets go of.
TEST_F(QueryPassTest, AResultMapThatLastHoldsItsTermsLetsGoOfThemOneByOne)
{
    const VKTResultIDs none = VKTResultIDs::empty();
    const qsizetype registeredBefore = queryContext->registeredQueryTerms().size();
    std::vector<std::weak_ptr<VKTComputationQueryTerm>> over, under;
    VKTComputationQueryTermPointer kept;
    {
        VKTQueryTermMap map;
        for (int i = 0; i < 40; ++i) {
            VKTComputationQueryTermPointer sub = identity(code(u"L%1"_s.arg(i)), codes());
            VKTComputationQueryTermPointer parent
                = term(quotations(), VKTComputationQueryOperationHasLinkToTag, { sub });
            map.insert(parent, VKTResultIDs::single(sub->arguments().constFirst().objectIDValue()));
            map.insert(sub, none);
            over.push_back(parent);
            under.push_back(sub);
            if (i == 17)
                kept = sub;
        }
        EXPECT_EQ(map.size(), 80);
    }
    for (std::size_t i = 0; i < over.size(); ++i) {
        EXPECT_TRUE(over[i].expired()) << i;
        EXPECT_EQ(under[i].expired(), under[i].lock() != kept) << i;
    }
    EXPECT_EQ(queryContext->registeredQueryTerms().size(), registeredBefore + 1);
    VKTQueryTermMap next;
    next.insert(kept, VKTResultIDs::single(kept->arguments().constFirst().objectIDValue()));
    ASSERT_TRUE(next.value(*kept));
    EXPECT_EQ(next.value(*kept)->size(), 1);
}

// A first pass answers the identities, the quotations of documents and the memos of codes of
// many entities together; each result equals what the term's own calculation answers: a deleted
// code, a code's ID asked as a quotation and a group asked with another item type find nothing,
// a link not yet saved counts, a document without quotations has none.
TEST_F(QueryPassTest, BatchedFirstCalculationsAnswerWhatEachTermAnswersAlone)
{
    QList<VKTTag *> codes { code(u"K1"_s), code(u"K2"_s), code(u"K3"_s) };
    VKTTag *gone = code(u"gone"_s);
    QList<VKTQuotation *> quotations { quotation(), quotation() };
    VKTQuotation *moved = quotationInNewDocument(2);
    VKTDocument *otherDocument = moved->layer()->document();
    quotations.append(moved);
    auto *emptyDocument = VKTDocument::insertInManagedObjectContext(project());
    emptyDocument->setNumberValue(3);
    auto *m1 = VKTMemo::insertInManagedObjectContext(project());
    auto *m2 = VKTMemo::insertInManagedObjectContext(project());
    link(*project(), VKTLinkTypeMemoTag, m1, codes.at(0));
    link(*project(), VKTLinkTypeMemoTag, m2, codes.at(0));
    link(*project(), VKTLinkTypeMemoTag, m2, gone);
    VKTEntityGroup *group = codeGroup(u"G"_s);
    save();
    project()->deleteObject(gone);
    link(*project(), VKTLinkTypeMemoTag, m1, codes.at(1)); // not saved
    project()->processPendingChanges();

    const VKTResultType memos = VKTResultTypeWithEntityType(VKTEntityTypeMemo);
    const VKTResultType documents = VKTResultTypeWithEntityType(VKTEntityTypeDocument);
    VKTComputationQueryTerms terms;
    for (VKTTag *tag : { codes.at(0), codes.at(1), codes.at(2), gone }) {
        const auto self = queryContext->queryTermWithResultType(
            QueryContextFixture::codes(), VKTComputationQueryOperationIdentity,
            { VKTQueryArgument::objectID(tag->objectID()) });
        terms << self << term(memos, VKTComputationQueryOperationHasLinkToTag, { self });
    }
    for (VKTQuotation *q : std::as_const(quotations))
        terms << identity(q, QueryContextFixture::quotations());
    terms << queryContext->queryTermWithResultType(
        QueryContextFixture::quotations(), VKTComputationQueryOperationIdentity,
        { VKTQueryArgument::objectID(codes.at(2)->objectID()) });
    for (VKTDocument *document :
         { quotations.at(0)->layer()->document(), otherDocument, emptyDocument }) {
        const auto self = identity(document, documents);
        terms << self
              << term(QueryContextFixture::quotations(),
                      VKTComputationQueryOperationMemberOfDocument, { self });
    }
    terms << identity(group, codeGroups())
          << identity(group, VKTResultTypeWithItemEntityType(VKTEntityTypeMemo));
    ASSERT_TRUE(settle());

    for (const VKTComputationQueryTermPointer &each : std::as_const(terms))
        EXPECT_EQ(keys(each->resultIDs()), ownCalculation(each))
            << each->description().toStdString();
    EXPECT_EQ(keys(terms.at(1)->resultIDs()), ids({ m1, m2 }));
    EXPECT_EQ(keys(terms.at(3)->resultIDs()), ids({ m1 }));
    EXPECT_EQ(keys(terms.at(6)->resultIDs()), none()); // the deleted code
    EXPECT_EQ(keys(terms.at(7)->resultIDs()), none());
}

TEST_F(QueryPassTest, SmartGroupsThatNeedEachOtherEndInTheCycleLog)
{
    VKTEntityGroup *left = codeGroup(u"Left"_s);
    VKTEntityGroup *right = codeGroup(u"Right"_s);
    VKTTag *plain = code(u"Plain"_s);
    // Each group's members are those of the other one.
    const VKTComputationQueryTermPointer leftDefinition = term(
        codes(), VKTComputationQueryOperationMemberOfGroup, { identity(right, codeGroups()) });
    const VKTComputationQueryTermPointer rightDefinition = term(
        codes(), VKTComputationQueryOperationMemberOfGroup, { identity(left, codeGroups()) });
    makeSmart(left, leftDefinition);
    makeSmart(right, rightDefinition);
    save();
    const VKTComputationQueryTermPointer other = identity(plain, codes());

    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    ASSERT_TRUE(settle());
    ASSERT_FALSE(finished.isEmpty());
    EXPECT_FALSE(leftDefinition->isValid());
    EXPECT_FALSE(rightDefinition->isValid());
    EXPECT_TRUE(other->isValid());
    EXPECT_EQ(keys(other->resultIDs()), ids({ plain }));
    EXPECT_TRUE(listed(finished.constLast(), other));
    EXPECT_FALSE(listed(finished.constLast(), leftDefinition));

    qsizetype warnings = 0;
    qsizetype incomplete = 0;
    for (const auto &line : sink.lines()) {
        if (line.message.startsWith(u"WARNING: Unable complete calculation of the query term, "
                                    u"because of a cycle in the calculation:"_s))
            ++warnings;
        if (line.message.startsWith(u"Incomplete Query Term: "_s))
            ++incomplete;
    }
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(incomplete, 2);
}

// The co-occurrences are read from the stored positions, so a pass in the object context before
// the save computes them from the old ones; the save makes the co-occurrence terms due again.
struct CooccurrenceSaveCase
{
    using Place = std::function<VKTQuotation *(qsizetype start, qsizetype length)>;
    const char *name;
    // Changes the quotations (Q0 {0,3}, Q1 {5,3}, Q2 {10,3}; \a place makes a new one); answers
    // the quotations expected to co-occur with Q0 after the save.
    std::function<QList<const VKTEntity *>(const QList<VKTQuotation *> &, const Place &place)>
        change;
};

class CooccurrenceAfterSave : public QueryPassTest,
                              public ::testing::WithParamInterface<CooccurrenceSaveCase>
{
protected:
    VKTQuotation *placedQuotation(qsizetype start, qsizetype length)
    {
        VKTQuotation *placed = quotation();
        const VKTCodeUnitTextLocator locator(Platform::Range { start, length });
        placed->setLocatorObject(&locator);
        return placed;
    }
};

TEST_P(CooccurrenceAfterSave, MakesTheCooccurrenceTermsDue)
{
    const QList<VKTQuotation *> placed
        = { placedQuotation(0, 3), placedQuotation(5, 3), placedQuotation(10, 3) };
    save();
    const VKTComputationQueryTermPointer cooccurring
        = term(quotations(), VKTComputationQueryOperationQuotationCooccurrence,
               { term(quotations(), VKTComputationQueryOperationAll),
                 identity(placed.at(0), quotations()) });
    ASSERT_TRUE(settle());
    ASSERT_EQ(keys(cooccurring->resultIDs()), ids({ placed.at(0) }));

    const QList<const VKTEntity *> expected
        = GetParam().change(placed, [this](qsizetype start, qsizetype length) {
              return placedQuotation(start, length);
          });
    // A synchronous pass (a valid… read) computes in the object context itself, whose
    // co-occurrences are those of the positions stored before the change.
    project()->processPendingChanges();
    queryContext->synchronousValidate();
    ASSERT_EQ(keys(cooccurring->resultIDs()), ids({ placed.at(0) }));
    save();
    ASSERT_TRUE(settle());
    QList<Platform::ObjectID> expectedIDs;
    for (const VKTEntity *entity : expected)
        expectedIDs.append(entity->objectID());
    EXPECT_EQ(keys(cooccurring->resultIDs()), keys(VKTResultIDs::fromList(expectedIDs)));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CooccurrenceAfterSave,
    ::testing::Values(
        CooccurrenceSaveCase { "MovedOntoIt",
                               [](const QList<VKTQuotation *> &q, const auto &) {
                                   const VKTCodeUnitTextLocator locator(Platform::Range { 1, 3 });
                                   q.at(1)->setLocatorObject(&locator);
                                   return QList<const VKTEntity *> { q.at(0), q.at(1) };
                               } },
        CooccurrenceSaveCase { "InsertedOverIt",
                               [](const QList<VKTQuotation *> &q, const auto &place) {
                                   VKTQuotation *inserted = place(2, 2);
                                   return QList<const VKTEntity *> { q.at(0), inserted };
                               } }),
    [](const auto &info) { return std::string(info.param.name); });

// The map of the stored positions one pass builds is lent to the passes after it (each works in
// a child context of its own) until the object context changes: a pass that started before the
// change cannot keep the map it built, and the pass after a save reads the new positions.
TEST_F(QueryPassTest, TheStoredPositionsMapIsLentToLaterPassesUntilAChange)
{
    QList<VKTQuotation *> placed;
    for (const qsizetype start : { 0, 5, 10 }) {
        VKTQuotation *q = quotation();
        const VKTCodeUnitTextLocator locator(Platform::Range { start, 3 });
        q->setLocatorObject(&locator);
        placed.append(q);
    }
    save();
    const auto cooccurringWith = [&](const VKTQuotation *q) {
        return term(
            quotations(), VKTComputationQueryOperationQuotationCooccurrence,
            { term(quotations(), VKTComputationQueryOperationAll), identity(q, quotations()) });
    };
    const VKTComputationQueryTermPointer first = cooccurringWith(placed.at(0));
    ASSERT_TRUE(settle());
    ASSERT_EQ(keys(first->resultIDs()), ids({ placed.at(0) }));
    const auto [built, generation] = queryContext->sharedQuotationRelationMap();
    ASSERT_TRUE(built);

    const VKTComputationQueryTermPointer second = cooccurringWith(placed.at(1));
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(second->resultIDs()), ids({ placed.at(1) }));
    EXPECT_EQ(queryContext->sharedQuotationRelationMap().first, built);

    const VKTCodeUnitTextLocator moved(Platform::Range { 1, 3 });
    placed.at(1)->setLocatorObject(&moved);
    project()->processPendingChanges();
    EXPECT_FALSE(queryContext->sharedQuotationRelationMap().first);
    // What a pass that began before the change built stays out.
    queryContext->keepSharedQuotationRelationMap(built, generation);
    EXPECT_FALSE(queryContext->sharedQuotationRelationMap().first);

    save();
    ASSERT_TRUE(settle());
    const VKTComputationQueryTermPointer third = cooccurringWith(placed.at(1));
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(first->resultIDs()), ids({ placed.at(0), placed.at(1) }));
    EXPECT_EQ(keys(third->resultIDs()), ids({ placed.at(0), placed.at(1) }));
    const auto rebuilt = queryContext->sharedQuotationRelationMap().first;
    ASSERT_TRUE(rebuilt);
    EXPECT_NE(rebuilt, built);
}

// Moves, codings and saves in a row, each while the passes of the ones before may still build or
// read the shared map: once the passes settle, every co-occurrence is what a map of the saved
// positions gives.
TEST_F(QueryPassTest, TheSharedPositionsMapFollowsMovesAndSavesDuringPasses)
{
    QList<VKTQuotation *> placed;
    for (qsizetype i = 0; i < 6; ++i) {
        VKTQuotation *q = quotation();
        const VKTCodeUnitTextLocator locator(Platform::Range { 4 * i, 3 });
        q->setLocatorObject(&locator);
        placed.append(q);
    }
    VKTTag *tag = code(u"K"_s);
    save();
    QList<VKTComputationQueryTermPointer> terms;
    for (const VKTQuotation *q : std::as_const(placed))
        terms.append(term(
            quotations(), VKTComputationQueryOperationQuotationCooccurrence,
            { term(quotations(), VKTComputationQueryOperationAll), identity(q, quotations()) }));
    ASSERT_TRUE(settle());
    for (int i = 0; i < 24; ++i) {
        const VKTCodeUnitTextLocator moved(Platform::Range { (i * 5) % 17, 4 });
        placed.at((i * 7) % placed.size())->setLocatorObject(&moved);
        if (i % 2)
            link(*project(), VKTLinkTypeTagQuotation, tag, placed.at(i % placed.size()));
        project()->processPendingChanges();
        // Saved at once, or once a pass has read the positions as they were before the save.
        if (i % 3 == 1)
            ASSERT_TRUE(waitForPasses());
        if (i % 3)
            save();
        QCoreApplication::processEvents();
    }
    save();
    ASSERT_TRUE(settle());
    for (const VKTComputationQueryTermPointer &each : std::as_const(terms))
        EXPECT_EQ(keys(each->resultIDs()), ownCalculation(each))
            << each->description().toStdString();
    // The last moves leave five overlaps: a map of the first positions would give none.
    qsizetype paired = 0;
    for (const VKTComputationQueryTermPointer &each : std::as_const(terms))
        paired += keys(each->resultIDs()).size() - 1;
    EXPECT_EQ(paired, 10);
}

// K1 = the quotations of the codes of smart group G, G = the codes linked to K1's descendants,
// and a link K0 -> K1: G holds K0, K1 the quotations of K0. The data hold no cycle, but each
// recomputation made the other definition due again, pass after pass.
TEST_F(QueryPassTest, SmartCodeOverASmartGroupOfItsDescendantsLinksSettles)
{
    VKTTag *k0 = code(u"K0"_s);
    VKTTag *k1 = code(u"K1"_s);
    VKTEntityGroup *g = codeGroup(u"G"_s);
    const VKTComputationQueryTermPointer groupDefinition
        = term(codes(), VKTComputationQueryOperationHasLinkToTag,
               { term(codes(), VKTComputationQueryOperationAllDescendantsOfTag,
                      { identity(k1, codes()) }) });
    const VKTComputationQueryTermPointer codeDefinition
        = term(quotations(), VKTComputationQueryOperationHasLinkToTag,
               { term(codes(), VKTComputationQueryOperationMemberOfGroup,
                      { identity(g, codeGroups()) }) });
    makeSmart(k1, codeDefinition);
    makeSmart(g, groupDefinition);
    link(*project(), VKTLinkTypeTagTag, k0, k1);
    save();
    ASSERT_TRUE(settle());
    ASSERT_EQ(keys(groupDefinition->resultIDs()), ids({ k0 }));
    ASSERT_EQ(keys(codeDefinition->resultIDs()), none());

    VKTQuotation *quoted = quotation();
    link(*project(), VKTLinkTypeTagQuotation, k0, quoted);
    save();
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(codeDefinition->resultIDs()), ids({ quoted }));
    EXPECT_EQ(keys(groupDefinition->resultIDs()), ids({ k0 }));
}

// K1 = the quotations of K0's descendants, with a transitive link K1 -> K0: K1's quotations
// are its own, a real cycle. It is logged, its term keeps its old result, and the other terms
// over K1 are computed: the query context becomes valid.
TEST_F(QueryPassTest, CycleOfDefiningResultsIsLoggedAndTheContextBecomesValid)
{
    VKTTag *k0 = code(u"K0"_s);
    VKTTag *k1 = code(u"K1"_s);
    auto *isa = VKTRelation::insertInManagedObjectContext(project());
    isa->setRelationTypeValue(VKTRelationTypeTagTag);
    isa->setTransitiveValue(true);
    auto *codeLink = VKTTagTagLink::insertInManagedObjectContext(project());
    codeLink->setSource(k1);
    codeLink->setTarget(k0);
    codeLink->setRelation(isa);
    const VKTComputationQueryTermPointer definition
        = term(quotations(), VKTComputationQueryOperationHasLinkToTag,
               { term(codes(), VKTComputationQueryOperationAllDescendantsOfTag,
                      { identity(k0, codes()) }) });
    makeSmart(k1, definition);
    const VKTComputationQueryTermPointer memos
        = term(VKTResultTypeWithEntityType(VKTEntityTypeMemo),
               VKTComputationQueryOperationHasLinkToTag, { identity(k1, codes()) });
    const VKTComputationQueryTermPointer linkedCodes
        = term(codes(), VKTComputationQueryOperationHasLinkToTag, { identity(k1, codes()) });
    save();
    ASSERT_TRUE(settle());
    ASSERT_EQ(keys(memos->resultIDs()), none());

    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    auto *memo = VKTMemo::insertInManagedObjectContext(project());
    link(*project(), VKTLinkTypeMemoTag, memo, k1);
    save();
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(memos->resultIDs()), ids({ memo }));
    EXPECT_TRUE(memos->isValid());
    EXPECT_TRUE(linkedCodes->isValid());
    EXPECT_FALSE(definition->isValid());
    bool logged = false;
    for (const auto &line : sink.lines())
        logged = logged || line.message.startsWith(u"Incomplete Query Term: "_s);
    EXPECT_TRUE(logged);
}

// Operation 10 reads the smart groups' defining results: a code-code link that adds a code to
// a smart group's result concerns no group term of that code by itself.
TEST_F(QueryPassTest, SmartGroupGainingACodeReachesTheCodesGroups)
{
    VKTTag *hub = code(u"Hub"_s);
    VKTTag *tag = code(u"Spoke"_s);
    VKTEntityGroup *smart = codeGroup(u"Linked to the hub"_s);
    makeSmart(smart,
              term(codes(), VKTComputationQueryOperationHasLinkToTag, { identity(hub, codes()) }));
    save();
    const VKTComputationQueryTermPointer groups
        = term(codeGroups(), VKTComputationQueryOperationGroupContains, { identity(tag, codes()) });
    ASSERT_TRUE(settle());
    ASSERT_EQ(keys(groups->resultIDs()), none());

    link(*project(), VKTLinkTypeTagTag, hub, tag);
    save();
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(groups->resultIDs()), ids({ smart }));
}

// Operation 14 of codes reads the smart codes' defining results: a code-code link that adds a
// quotation to a smart code's result concerns no code term of that quotation by itself.
TEST_F(QueryPassTest, SmartCodeGainingAQuotationReachesTheQuotationsCodes)
{
    VKTTag *hub = code(u"Hub"_s);
    VKTTag *tag = code(u"Spoke"_s);
    VKTQuotation *quoted = quotation();
    link(*project(), VKTLinkTypeTagQuotation, tag, quoted);
    VKTTag *smart = code(u"Quotations of codes linked to the hub"_s);
    makeSmart(smart,
              term(quotations(), VKTComputationQueryOperationHasLinkToTag,
                   { term(codes(), VKTComputationQueryOperationHasLinkToTag,
                          { identity(hub, codes()) }) }));
    save();
    const VKTComputationQueryTermPointer linked
        = term(codes(), VKTComputationQueryOperationHasLinkToQuotation,
               { identity(quoted, quotations()) });
    ASSERT_TRUE(settle());
    ASSERT_EQ(keys(linked->resultIDs()), ids({ tag }));

    link(*project(), VKTLinkTypeTagTag, hub, tag);
    save();
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(linked->resultIDs()), ids({ tag, smart }));
}

// Once a first pass has grouped the codings, the groups follow each change in place: a coding
// read without its quotation (not saved yet) that gets one, a stored coding moved to another
// quotation, then, saved in a child context, moved back onto a pair another coding makes and the
// other one deleted, and last the coding deleted here. After every step each code's and
// quotation's result equals what its own calculation answers.
TEST_F(QueryPassTest, CodingGroupsFollowCodingsCompletedMovedAndDeletedAfterTheFirstPass)
{
    const QList<VKTTag *> tags { code(u"K0"_s), code(u"K1"_s) };
    const QList<VKTQuotation *> quoted { quotation(), quotation() };
    Platform::ManagedObject *moved = link(*project(), VKTLinkTypeTagQuotation, tags[0], quoted[0]);
    link(*project(), VKTLinkTypeTagQuotation, tags[1], quoted[1]);
    save();
    Platform::ManagedObject *completed
        = project()->insertNewObject(VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation));
    completed->setToOne(u"source"_s, project()->objectWithID(tags[0]->objectID()));
    project()->processPendingChanges();

    VKTComputationQueryTerms terms;
    for (const VKTTag *tag : tags)
        terms << term(quotations(), VKTComputationQueryOperationHasLinkToTag,
                      { identity(tag, codes()) });
    for (const VKTQuotation *quotation : quoted)
        terms << term(codes(), VKTComputationQueryOperationHasLinkToQuotation,
                      { identity(quotation, quotations()) });
    // The results of the terms above, in their order.
    const auto expect = [&](const char *step, const QList<QList<qint64>> &results) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(settle());
        for (qsizetype i = 0; i < terms.size(); ++i) {
            EXPECT_EQ(keys(terms.at(i)->resultIDs()), results.at(i))
                << terms.at(i)->description().toStdString();
            EXPECT_EQ(keys(terms.at(i)->resultIDs()), ownCalculation(terms.at(i)))
                << terms.at(i)->description().toStdString();
        }
    };
    expect("first pass",
           { ids({ quoted[0] }), ids({ quoted[1] }), ids({ tags[0] }), ids({ tags[1] }) });

    completed->setToOne(u"target"_s, project()->objectWithID(quoted[0]->objectID()));
    moved->setToOne(u"target"_s, project()->objectWithID(quoted[1]->objectID()));
    project()->processPendingChanges();
    expect("completed and moved",
           { ids({ quoted[0], quoted[1] }), ids({ quoted[1] }), ids({ tags[0] }),
             ids({ tags[0], tags[1] }) });
    save();

    auto child = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    child->setParentContext(project()->shared_from_this());
    child->performAndWait([&] {
        child->objectWithID(moved->objectID())
            ->setToOne(u"target"_s, child->objectWithID(quoted[0]->objectID()));
        child->deleteObject(child->objectWithID(completed->objectID()));
        Platform::Error error;
        ASSERT_TRUE(child->save(&error)) << error.localizedDescription().toStdString();
    });
    project()->processPendingChanges();
    expect("moved back in a child, the other deleted",
           { ids({ quoted[0] }), ids({ quoted[1] }), ids({ tags[0] }), ids({ tags[1] }) });

    project()->deleteObject(moved);
    project()->processPendingChanges();
    expect("deleted", { none(), ids({ quoted[1] }), none(), ids({ tags[1] }) });
}

// A first pass groups the codings into the quotations of each code and the codes of each
// quotation. Each case lists codings as (code, quotation) places, the codings and objects then
// deleted without a save, and the codings added without one (the keys far above the number of
// codings in one case); every code's and quotation's result must hold exactly the live
// codings' other ends, and equal what the term's own calculation answers; so again after the
// codings deleted once the first pass has run (a pair that another coding still makes stays).
struct CodingMapCase
{
    const char *name;
    int codes;
    int quotations;
    QList<std::pair<int, int>> codings; // saved
    QList<int> deletedCodings; // places in codings
    QList<int> deletedCodes;
    QList<int> deletedQuotations;
    QList<std::pair<int, int>> pendingCodings;
    QList<int> deletedAfterPass = {}; // places in codings
    int objectsBefore = 0; // codes and quotations made first, so that the case's have large keys

    friend void PrintTo(const CodingMapCase &c, std::ostream *os) { *os << c.name; }
};

class CodingMaps : public QueryPassTest, public ::testing::WithParamInterface<CodingMapCase>
{
};

TEST_P(CodingMaps, HoldTheOtherEndsOfTheLiveCodings)
{
    const CodingMapCase &c = GetParam();
    for (int i = 0; i < c.objectsBefore; ++i) {
        code(u"Before%1"_s.arg(i));
        quotation();
    }
    QList<VKTTag *> codeList;
    for (int i = 0; i < c.codes; ++i)
        codeList << code(u"K%1"_s.arg(i));
    QList<VKTQuotation *> quotationList;
    for (int i = 0; i < c.quotations; ++i)
        quotationList << quotation();
    QList<Platform::ManagedObject *> codings;
    for (const auto &[k, q] : c.codings)
        codings << link(*project(), VKTLinkTypeTagQuotation, codeList.at(k), quotationList.at(q));
    save();
    deleteAt(codings, c.deletedCodings);
    deleteAt(codeList, c.deletedCodes);
    deleteAt(quotationList, c.deletedQuotations);
    for (const auto &[k, q] : c.pendingCodings)
        link(*project(), VKTLinkTypeTagQuotation, codeList.at(k), quotationList.at(q));
    project()->processPendingChanges();

    // The live codings' ends, from the case itself.
    const auto liveCodings = [&](bool afterPass) {
        QList<std::pair<int, int>> live;
        for (qsizetype i = 0; i < c.codings.size(); ++i)
            if (!c.deletedCodings.contains(int(i))
                && !(afterPass && c.deletedAfterPass.contains(int(i))))
                live << c.codings.at(i);
        return live << c.pendingCodings;
    };
    const auto alive = [&](int k, int q) {
        return !c.deletedCodes.contains(k) && !c.deletedQuotations.contains(q);
    };

    const auto check = [&](bool afterPass) {
        const QList<std::pair<int, int>> live = liveCodings(afterPass);
        // The other ends of the live codings of one code (\a ofCode) or quotation.
        const auto otherEnds = [&](bool ofCode, int index) {
            QList<Platform::ObjectID> ends;
            for (const auto &[lk, lq] : std::as_const(live))
                if ((ofCode ? lk : lq) == index && alive(lk, lq))
                    ends << (ofCode ? static_cast<const VKTEntity *>(quotationList.at(lq))
                                    : codeList.at(lk))
                                ->objectID();
            return keys(VKTResultIDs::fromList(ends));
        };
        QList<std::pair<VKTComputationQueryTermPointer, QList<qint64>>> expected;
        for (int k = 0; k < c.codes; ++k)
            expected.append({ term(quotations(), VKTComputationQueryOperationHasLinkToTag,
                                   { identity(codeList.at(k), codes()) }),
                              otherEnds(true, k) });
        for (int q = 0; q < c.quotations; ++q)
            expected.append({ term(codes(), VKTComputationQueryOperationHasLinkToQuotation,
                                   { identity(quotationList.at(q), quotations()) }),
                              otherEnds(false, q) });
        ASSERT_TRUE(settle());
        for (const auto &[each, ends] : std::as_const(expected)) {
            EXPECT_EQ(keys(each->resultIDs()), ends) << each->description().toStdString();
            EXPECT_EQ(keys(each->resultIDs()), ownCalculation(each))
                << each->description().toStdString();
        }
    };
    check(false);
    if (c.deletedAfterPass.isEmpty())
        return;
    deleteAt(codings, c.deletedAfterPass);
    project()->processPendingChanges();
    check(true);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, CodingMaps,
    ::testing::Values(
        CodingMapCase { "NoCodings", 2, 2, {}, {}, {}, {}, {} },
        CodingMapCase { "OnePairCodedTwice", 2, 2, { { 0, 0 }, { 0, 0 }, { 0, 1 } }, {}, {}, {}, {} },
        CodingMapCase { "OneOfTwoCodingsOfAPairDeleted", 2, 2, { { 0, 0 }, { 0, 0 }, { 1, 0 } },
                        { 1 }, {}, {}, {} },
        CodingMapCase { "OneOfThreeCodingsOfAPairDeletedAfterThePass", 2, 2,
                        { { 0, 0 }, { 1, 1 }, { 0, 0 }, { 0, 0 }, { 1, 0 } }, {}, {}, {}, {},
                        { 2, 3 } },
        CodingMapCase { "EveryCodingOfAPairDeletedAfterThePass", 2, 2,
                        { { 0, 0 }, { 0, 0 }, { 1, 0 }, { 0, 1 } }, {}, {}, {}, {}, { 0, 1 } },
        CodingMapCase { "OverlappingCodingsOfManyCodes", 3, 3,
                        { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 0, 1 }, { 1, 1 }, { 2, 2 } },
                        {}, {}, {}, {} },
        CodingMapCase { "DeletedQuotation", 2, 3, { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 2 } },
                        {}, {}, { 1 }, {} },
        CodingMapCase { "DeletedCode", 3, 2, { { 0, 0 }, { 1, 0 }, { 2, 1 } }, {}, { 1 }, {}, {} },
        CodingMapCase { "CodingsNotSaved", 2, 2, { { 0, 0 } }, {}, {}, {},
                        { { 1, 0 }, { 0, 0 }, { 1, 1 } } },
        CodingMapCase { "EveryCodingDeleted", 2, 2, { { 0, 0 }, { 1, 1 } }, { 0, 1 }, {}, {}, {} },
        CodingMapCase { "KeysFarAboveTheNumberOfCodings", 2, 2,
                        { { 0, 0 }, { 0, 0 }, { 1, 0 }, { 0, 1 } }, {}, {}, {}, { { 1, 1 } },
                        { 0 }, 1100 }),
    [](const ::testing::TestParamInfo<CodingMapCase> &info) { return info.param.name; });
// clang-format on

// The links between codes, the members of code groups and the quotations of documents, as a
// first pass reads them for every entity at once: codes K0–K3, code groups G0 and G1, two
// documents (the second with one quotation) and a document group of the first. Every term's
// result must equal what its own calculation answers, and every code's linked codes the other
// ends of its live links between live codes (a link from a smart code counts for neither end).
struct DerivedMapCase
{
    const char *name;
    QList<std::pair<int, int>> codeLinks; // saved
    QList<std::pair<int, int>> members; // (group, code), saved
    QList<int> deletedCodeLinks = {}; // places in codeLinks
    QList<int> deletedCodes = {};
    QList<int> deletedGroups = {};
    QList<std::pair<int, int>> pendingCodeLinks = {};
    QList<std::pair<int, int>> pendingMembers = {};
    bool movedQuotation = false; // the first quotation into the second document, unsaved
    bool smart = false; // K3 over K0's quotations, G1 (no members of its own) over {K1}

    friend void PrintTo(const DerivedMapCase &c, std::ostream *os) { *os << c.name; }
};

class DerivedMaps : public QueryPassTest, public ::testing::WithParamInterface<DerivedMapCase>
{
};

TEST_P(DerivedMaps, AnswerWhatEachTermAnswersAlone)
{
    const DerivedMapCase &c = GetParam();
    QList<VKTTag *> codeList;
    for (int i = 0; i < 4; ++i)
        codeList << code(u"K%1"_s.arg(i));
    QList<VKTQuotation *> quotationList { quotation(), quotation(), quotation() };
    QList<VKTEntityGroup *> groups { codeGroup(u"G0"_s), codeGroup(u"G1"_s) };
    quotationList << quotationInNewDocument(2);
    VKTLayer *secondLayer = quotationList.last()->layer();
    VKTDocument *secondDocument = secondLayer->document();
    VKTDocument *firstDocument = quotationList.at(0)->layer()->document();
    auto *documentGroup = VKTEntityGroup::insertInManagedObjectContext(project());
    documentGroup->setName(u"D"_s);
    documentGroup->setItemEntityTypeValue(VKTEntityTypeDocument);
    documentGroup->includedDocumentsSet().add(firstDocument);
    link(*project(), VKTLinkTypeTagQuotation, codeList.at(0), quotationList.at(0));
    link(*project(), VKTLinkTypeTagQuotation, codeList.at(1), quotationList.at(1));
    QList<Platform::ManagedObject *> codeLinks;
    for (const auto &[a, b] : c.codeLinks)
        codeLinks << link(*project(), VKTLinkTypeTagTag, codeList.at(a), codeList.at(b));
    for (const auto &[g, k] : c.members)
        groups.at(g)->includedTagsSet().add(codeList.at(k));
    if (c.smart) {
        makeSmart(codeList.at(3),
                  term(quotations(), VKTComputationQueryOperationHasLinkToTag,
                       { identity(codeList.at(0), codes()) }));
        makeSmart(groups.at(1), identity(codeList.at(1), codes()));
    }
    save();
    deleteAt(codeLinks, c.deletedCodeLinks);
    deleteAt(codeList, c.deletedCodes);
    deleteAt(groups, c.deletedGroups);
    for (const auto &[a, b] : c.pendingCodeLinks)
        link(*project(), VKTLinkTypeTagTag, codeList.at(a), codeList.at(b));
    for (const auto &[g, k] : c.pendingMembers)
        groups.at(g)->includedTagsSet().add(codeList.at(k));
    if (c.movedQuotation)
        quotationList.at(0)->setLayer(secondLayer);
    project()->processPendingChanges();

    // The other ends of the live links of code \a k between live codes.
    const auto linkedCodes = [&](int k) {
        QList<std::pair<int, int>> live;
        for (qsizetype i = 0; i < c.codeLinks.size(); ++i)
            if (!c.deletedCodeLinks.contains(int(i)))
                live << c.codeLinks.at(i);
        live << c.pendingCodeLinks;
        QList<Platform::ObjectID> ends;
        for (const auto &[a, b] : std::as_const(live)) {
            // A link from a smart code is no link between codes.
            if (c.deletedCodes.contains(a) || c.deletedCodes.contains(b) || (c.smart && a == 3))
                continue;
            if (a == k)
                ends << codeList.at(b)->objectID();
            if (b == k)
                ends << codeList.at(a)->objectID();
        }
        return keys(VKTResultIDs::fromList(ends));
    };

    const VKTResultType documents = VKTResultTypeWithEntityType(VKTEntityTypeDocument);
    const VKTResultType documentGroups = VKTResultTypeWithItemEntityType(VKTEntityTypeDocument);
    QList<VKTComputationQueryTermPointer> linkedCodeTerms;
    VKTComputationQueryTerms terms;
    for (VKTTag *each : std::as_const(codeList)) {
        const auto self = identity(each, codes());
        linkedCodeTerms << term(codes(), VKTComputationQueryOperationHasLinkToTag, { self });
        terms << linkedCodeTerms.last()
              << term(codeGroups(), VKTComputationQueryOperationGroupContains, { self })
              << term(quotations(), VKTComputationQueryOperationHasLinkToTag, { self });
    }
    for (VKTQuotation *each : std::as_const(quotationList))
        terms << term(codes(), VKTComputationQueryOperationHasLinkToQuotation,
                      { identity(each, quotations()) });
    for (VKTEntityGroup *each : std::as_const(groups))
        terms << term(codes(), VKTComputationQueryOperationMemberOfGroup,
                      { identity(each, codeGroups()) });
    for (VKTDocument *each : { firstDocument, secondDocument }) {
        const auto self = identity(each, documents);
        terms << term(quotations(), VKTComputationQueryOperationMemberOfDocument, { self })
              << term(documentGroups, VKTComputationQueryOperationGroupContains, { self });
    }
    ASSERT_TRUE(settle());

    for (const VKTComputationQueryTermPointer &each : std::as_const(terms))
        EXPECT_EQ(keys(each->resultIDs()), ownCalculation(each))
            << each->description().toStdString();
    for (int k = 0; k < 4; ++k) {
        if (c.deletedCodes.contains(k))
            continue;
        EXPECT_EQ(keys(linkedCodeTerms.at(k)->resultIDs()), linkedCodes(k)) << "K" << k;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, DerivedMaps,
    ::testing::Values(
        DerivedMapCase { "Nothing", {}, {} },
        DerivedMapCase { "LinksAndMembers", { { 0, 1 }, { 1, 2 }, { 3, 0 } },
                         { { 0, 0 }, { 0, 1 }, { 1, 2 } } },
        DerivedMapCase { "RepeatedLinksAndMembers", { { 0, 1 }, { 1, 0 }, { 0, 1 } },
                         { { 0, 0 }, { 0, 0 }, { 1, 0 } } },
        DerivedMapCase { "DeletedLinkOfARepeatedPair", { { 0, 1 }, { 0, 1 }, { 2, 3 } }, {},
                         { 0, 2 } },
        DerivedMapCase { "DeletedCodeAndGroup", { { 0, 1 }, { 1, 2 } }, { { 0, 1 }, { 1, 1 } },
                         {}, { 1 }, { 0 } },
        DerivedMapCase { "UnsavedLinksMembersAndMove", { { 0, 1 } }, { { 0, 0 } }, {}, {}, {},
                         { { 2, 3 }, { 0, 1 } }, { { 1, 3 }, { 0, 2 } }, true },
        DerivedMapCase { "SmartCodeAndSmartGroup", { { 3, 0 } }, { { 0, 3 }, { 0, 2 } }, {}, {},
                         {}, {}, {}, false, true },
        DerivedMapCase { "SmartEntitiesWithDeletionsAndUnsavedChanges", { { 3, 0 }, { 1, 2 } },
                         { { 0, 3 } }, { 1 }, { 2 }, {}, { { 3, 1 } }, { { 0, 1 } }, true,
                         true }),
    [](const ::testing::TestParamInfo<DerivedMapCase> &info) { return info.param.name; });
// clang-format on

// The terms of the operations a first pass answers for many entities at once, over no entity and
// over two entities together, answer the union of the entities' answers.
TEST_F(QueryPassTest, DerivedMapTermsOverNoneOrSeveralEntitiesAnswerTheUnion)
{
    VKTTag *first = code(u"K0"_s);
    VKTTag *second = code(u"K1"_s);
    VKTTag *third = code(u"K2"_s);
    VKTQuotation *q0 = quotation();
    VKTQuotation *q1 = quotation();
    VKTQuotation *elsewhere = quotationInNewDocument(2);
    VKTDocument *firstDocument = q0->layer()->document();
    VKTDocument *secondDocument = elsewhere->layer()->document();
    VKTEntityGroup *g0 = codeGroup(u"G0"_s);
    VKTEntityGroup *g1 = codeGroup(u"G1"_s);
    link(*project(), VKTLinkTypeTagQuotation, first, q0);
    link(*project(), VKTLinkTypeTagQuotation, second, q1);
    link(*project(), VKTLinkTypeTagQuotation, third, elsewhere);
    link(*project(), VKTLinkTypeTagTag, first, third);
    link(*project(), VKTLinkTypeTagTag, second, third);
    g0->includedTagsSet().add(first);
    g1->includedTagsSet().add(second);
    g1->includedTagsSet().add(third);
    save();

    // The inputs are settled first, as a later pass finds the inputs of new terms.
    const VKTResultType documents = VKTResultTypeWithEntityType(VKTEntityTypeDocument);
    const auto both = [&](const VKTEntity *a, const VKTEntity *b, const VKTResultType &type) {
        return term(type, VKTComputationQueryOperationSetUnion,
                    { identity(a, type), identity(b, type) });
    };
    const auto nothing
        = [&](const VKTResultType &type) { return term(type, VKTComputationQueryOperationEmpty); };
    const auto firstTwoCodes = both(first, second, codes());
    const auto firstAndLastCode = both(first, third, codes());
    const auto twoQuotations = both(q0, elsewhere, quotations());
    const auto twoGroups = both(g0, g1, codeGroups());
    const auto twoDocuments = both(firstDocument, secondDocument, documents);
    const auto noCodes = nothing(codes());
    const auto noQuotations = nothing(quotations());
    const auto noGroups = nothing(codeGroups());
    const auto noDocuments = nothing(documents);
    ASSERT_TRUE(settle());

    struct Expected
    {
        VKTComputationQueryTermPointer term;
        QList<qint64> keys;
    };
    const QList<Expected> expected {
        { term(quotations(), VKTComputationQueryOperationHasLinkToTag, { firstTwoCodes }),
          ids({ q0, q1 }) },
        { term(quotations(), VKTComputationQueryOperationHasLinkToTag, { noCodes }), none() },
        { term(codes(), VKTComputationQueryOperationHasLinkToTag, { firstTwoCodes }),
          ids({ third }) },
        { term(codes(), VKTComputationQueryOperationHasLinkToTag, { noCodes }), none() },
        { term(codes(), VKTComputationQueryOperationHasLinkToQuotation, { twoQuotations }),
          ids({ first, third }) },
        { term(codes(), VKTComputationQueryOperationHasLinkToQuotation, { noQuotations }), none() },
        { term(codes(), VKTComputationQueryOperationMemberOfGroup, { twoGroups }),
          ids({ first, second, third }) },
        { term(codes(), VKTComputationQueryOperationMemberOfGroup, { noGroups }), none() },
        { term(codeGroups(), VKTComputationQueryOperationGroupContains, { firstAndLastCode }),
          ids({ g0, g1 }) },
        { term(codeGroups(), VKTComputationQueryOperationGroupContains, { noCodes }), none() },
        { term(quotations(), VKTComputationQueryOperationMemberOfDocument, { twoDocuments }),
          ids({ q0, q1, elsewhere }) },
        { term(quotations(), VKTComputationQueryOperationMemberOfDocument, { noDocuments }),
          none() },
    };
    ASSERT_TRUE(settle());
    for (const Expected &each : expected) {
        EXPECT_EQ(keys(each.term->resultIDs()), each.keys)
            << each.term->description().toStdString();
        EXPECT_EQ(keys(each.term->resultIDs()), ownCalculation(each.term))
            << each.term->description().toStdString();
    }
}

// A code made smart after a first pass takes the links it is the source of out of the linked
// codes: the next pass groups the links again beside its reads while the first pass's map is
// still held, and the linked codes it answers are those of the new map. Enough links that the
// grouping outlasts the reads after it.
TEST_F(QueryPassTest, APassAfterACodeBecomesSmartAnswersFromTheLinksGroupedAgain)
{
    VKTQuerySetBesideWork(VKTQueryBesideWork::Always);
    const auto bySize = qScopeGuard([] { VKTQuerySetBesideWork(VKTQueryBesideWork::BySize); });
    constexpr int CodeCount = 48;
    QList<VKTTag *> codeList;
    for (int i = 0; i < CodeCount; ++i)
        codeList << code(u"K%1"_s.arg(i));
    QList<std::pair<int, int>> codeLinks;
    for (int i = 0; i < 3000; ++i) {
        const int source = i % CodeCount;
        const int target = (i * 7 + i / CodeCount) % CodeCount;
        codeLinks << std::pair(source, target);
        link(*project(), VKTLinkTypeTagTag, codeList.at(source), codeList.at(target));
    }
    VKTQuotation *quoted = quotation();
    link(*project(), VKTLinkTypeTagQuotation, codeList.at(1), quoted);
    save();

    QList<VKTComputationQueryTermPointer> linkedCodeTerms;
    for (const VKTTag *each : std::as_const(codeList))
        linkedCodeTerms << term(codes(), VKTComputationQueryOperationHasLinkToTag,
                                { identity(each, codes()) });
    // The other ends of every link of code \a k, but those whose source is \a smart.
    const auto linkedCodes = [&](int k, int smart) {
        QList<Platform::ObjectID> ends;
        for (const auto &[source, target] : std::as_const(codeLinks)) {
            if (source == smart)
                continue;
            if (source == k)
                ends << codeList.at(target)->objectID();
            if (target == k)
                ends << codeList.at(source)->objectID();
        }
        return keys(VKTResultIDs::fromList(ends));
    };
    const auto expectLinkedCodes = [&](const char *step, int smart) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(settle());
        for (int k = 0; k < CodeCount; ++k) {
            EXPECT_EQ(keys(linkedCodeTerms.at(k)->resultIDs()), linkedCodes(k, smart)) << "K" << k;
            EXPECT_EQ(keys(linkedCodeTerms.at(k)->resultIDs()),
                      ownCalculation(linkedCodeTerms.at(k)))
                << "K" << k;
        }
    };
    expectLinkedCodes("first pass", -1);
    ASSERT_TRUE(queryContext->tagIDsLinkedToTagIDsValid());

    makeSmart(codeList.at(0),
              term(quotations(), VKTComputationQueryOperationHasLinkToTag,
                   { identity(codeList.at(1), codes()) }));
    project()->processPendingChanges();
    EXPECT_FALSE(queryContext->tagIDsLinkedToTagIDsValid());
    expectLinkedCodes("K0 made smart", 0);
    EXPECT_TRUE(queryContext->tagIDsLinkedToTagIDsValid());
}

} // namespace

namespace {

// A project whose first computation has terms of every step of a pass: identities, the memos of
// codes, the sweeps of the derived maps (with a smart code, whose terms are calculated on their
// own), and terms that only their own calculation answers (over several sub-terms, over a test
// of the codes' names, which reads the codes).
class SideBySideCalculationTest : public QueryPassTest
{
protected:
    void TearDown() override
    {
        VKTComputationQueryContext::setCalculationThreads(-1, -1);
        QueryPassTest::TearDown();
    }

    // Waits for a pass to be running, invalidating every term for a new one when the last ended
    // before the wait saw it (on a loaded machine a whole pass can run between two looks).
    bool catchARunningPass()
    {
        for (int attempt = 0; attempt < 8; ++attempt) {
            if (attempt > 0) {
                for (const VKTComputationQueryTermPointer &each : std::as_const(m_terms))
                    queryContext->invalidateQueryTerm(each.get());
            }
            if (TavrelTest::processEventsUntil(
                    [this] { return queryContext->isValidatingQueryTerms(); },
                    std::chrono::seconds(2)))
                return true;
        }
        return false;
    }

    void buildProject(int codeCount, int quotationCount)
    {
        for (int i = 0; i < codeCount; ++i)
            m_codes.append(code(u"K%1"_s.arg(i)));
        VKTQuotation *elsewhere = quotationInNewDocument(2);
        m_documents = { elsewhere->layer()->document() };
        m_quotations.append(elsewhere);
        for (int i = 1; i < quotationCount; ++i)
            m_quotations.append(quotation());
        m_documents.append(m_quotations.constLast()->layer()->document());
        for (int i = 0; i < quotationCount; ++i) {
            link(*project(), VKTLinkTypeTagQuotation, m_codes.at(i % codeCount),
                 m_quotations.at(i));
            if (i % 3 == 0)
                link(*project(), VKTLinkTypeTagQuotation, m_codes.at((i * 7 + 1) % codeCount),
                     m_quotations.at(i));
        }
        for (int i = 0; i + 1 < codeCount; i += 2)
            link(*project(), VKTLinkTypeTagTag, m_codes.at(i), m_codes.at(i + 1));
        for (int g = 0; g < 3; ++g) {
            VKTEntityGroup *group = codeGroup(u"G%1"_s.arg(g));
            for (int i = g; i < codeCount; i += 3 + g)
                group->includedTagsSet().add(m_codes.at(i));
            m_groups.append(group);
        }
        for (int i = 0; i < codeCount; i += 4) {
            auto *memo = VKTMemo::insertInManagedObjectContext(project());
            link(*project(), VKTLinkTypeMemoTag, memo, m_codes.at(i));
            if (i + 1 < codeCount)
                link(*project(), VKTLinkTypeMemoTag, memo, m_codes.at(i + 1));
        }
        save();
        // The first code is smart: its quotations are those of the second and third codes.
        makeSmart(m_codes.at(0),
                  term(quotations(), VKTComputationQueryOperationSetUnion,
                       { term(quotations(), VKTComputationQueryOperationHasLinkToTag,
                              { identity(m_codes.at(1), codes()) }),
                         term(quotations(), VKTComputationQueryOperationHasLinkToTag,
                              { identity(m_codes.at(2), codes()) }) }));

        const VKTResultType memos = VKTResultTypeWithEntityType(VKTEntityTypeMemo);
        const VKTResultType documents = VKTResultTypeWithEntityType(VKTEntityTypeDocument);
        for (int i = 0; i < codeCount; ++i) {
            const auto self = identity(m_codes.at(i), codes());
            m_terms << self
                    << term(quotations(), VKTComputationQueryOperationHasLinkToTag, { self })
                    << term(codes(), VKTComputationQueryOperationHasLinkToTag, { self })
                    << term(memos, VKTComputationQueryOperationHasLinkToTag, { self })
                    << term(codeGroups(), VKTComputationQueryOperationGroupContains, { self });
            if (i > 0)
                m_terms << term(codes(), VKTComputationQueryOperationSetUnion,
                                { self, identity(m_codes.at(i - 1), codes()) });
        }
        for (int i = 0; i < quotationCount; ++i)
            m_terms << term(codes(), VKTComputationQueryOperationHasLinkToQuotation,
                            { identity(m_quotations.at(i), quotations()) });
        for (VKTDocument *document : std::as_const(m_documents))
            m_terms << term(quotations(), VKTComputationQueryOperationMemberOfDocument,
                            { identity(document, documents) });
        for (VKTEntityGroup *group : std::as_const(m_groups))
            m_terms << term(codes(), VKTComputationQueryOperationMemberOfGroup,
                            { identity(group, codeGroups()) });
        // A test of the codes' names fetches them, in the pass's context only.
        const auto named = queryContext->queryTermWithResultType(
            codes(), VKTComputationQueryOperationName,
            { VKTQueryArgument::number(4), VKTQueryArgument::number(0),
              VKTQueryArgument::string(u"K3"_s) });
        m_terms << named << term(quotations(), VKTComputationQueryOperationHasLinkToTag, { named });
    }

    // Every term computed anew with \a workers threads for steps of at least \a minimumTerms:
    // the results as keys, and the terms the passes computed, in their order.
    struct Computed
    {
        QList<QList<qint64>> results;
        TermIdentities order;
    };
    Computed computeAll(int workers, qsizetype minimumTerms)
    {
        VKTComputationQueryContext::setCalculationThreads(workers, minimumTerms);
        const qsizetype before = finished.size();
        for (const VKTComputationQueryTermPointer &each : std::as_const(m_terms))
            queryContext->invalidateQueryTerm(each.get());
        Computed computed;
        if (!settle() || finished.size() == before) {
            ADD_FAILURE() << "no pass finished";
            return computed;
        }
        for (qsizetype pass = before; pass < finished.size(); ++pass)
            computed.order += finished.at(pass);
        for (const VKTComputationQueryTermPointer &each : std::as_const(m_terms))
            computed.results.append(keys(each->resultIDs()));
        return computed;
    }

    QList<VKTTag *> m_codes;
    QList<VKTQuotation *> m_quotations;
    QList<VKTDocument *> m_documents;
    QList<VKTEntityGroup *> m_groups;
    VKTComputationQueryTerms m_terms;
};

// The steps computed in chunks beside the pass's thread answer, term by term and in the same
// order, what the pass's thread computes alone; on either side of the fewest terms that take the
// workers, with chunks of one term and of many.
TEST_F(SideBySideCalculationTest, StepsBesideThePassAnswerWhatThePassAloneAnswers)
{
    buildProject(40, 300);
    ASSERT_TRUE(settle());
    for (qsizetype i = 0; i < m_terms.size(); ++i)
        ASSERT_EQ(keys(m_terms.at(i)->resultIDs()), ownCalculation(m_terms.at(i)))
            << m_terms.at(i)->description().toStdString();

    const Computed alone = computeAll(0, -1);
    ASSERT_GE(alone.order.size(), m_terms.size());
    const struct
    {
        int workers;
        qsizetype minimumTerms;
    } cases[] = {
        { 3, 1 }, // a chunk for each term
        { 3, 64 }, // chunks of 16: some steps beside, the smaller ones not
        { 7, 200 }, // only the steps over every term of the pass
        { 3, 100000 }, // no step large enough
        { -1, -1 }, // as configured for the machine
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(testing::Message() << each.workers << " workers, from " << each.minimumTerms);
        const Computed beside = computeAll(each.workers, each.minimumTerms);
        EXPECT_EQ(beside.results, alone.results);
        EXPECT_EQ(beside.order, alone.order);
    }
}

// A term whose result is observed, among terms whose steps run beside the pass: the results are
// stored in the pass's order on the object context's queue, and the observed one is announced.
TEST_F(SideBySideCalculationTest, ObservedResultAmongStepsBesideThePassIsAnnounced)
{
    buildProject(40, 300);
    ASSERT_TRUE(settle());
    VKTComputationQueryContext::setCalculationThreads(3, 1);
    // The result itself, and a key that depends on it.
    const struct
    {
        QString key;
        qsizetype code;
        qsizetype quotation;
    } cases[] = { { u"resultIDs"_s, 5, 1 }, { u"resultCount"_s, 6, 2 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        const VKTComputationQueryTermPointer observed
            = term(quotations(), VKTComputationQueryOperationHasLinkToTag,
                   { identity(m_codes.at(c.code), codes()) });
        const qint64 linked = m_quotations.at(c.quotation)->objectID().key();
        ASSERT_FALSE(keys(observed->resultIDs()).contains(linked));
        ChangeCounter counter;
        observed->addObserver(&counter, c.key, 0, nullptr);
        link(*project(), VKTLinkTypeTagQuotation, m_codes.at(c.code), m_quotations.at(c.quotation));
        project()->processPendingChanges();
        for (const VKTComputationQueryTermPointer &each : std::as_const(m_terms))
            queryContext->invalidateQueryTerm(each.get());
        ASSERT_TRUE(settle());
        observed->removeObserver(&counter, c.key);

        EXPECT_EQ(counter.count, 1);
        EXPECT_TRUE(keys(observed->resultIDs()).contains(linked));
        for (const VKTComputationQueryTermPointer &each : std::as_const(m_terms))
            EXPECT_EQ(keys(each->resultIDs()), ownCalculation(each))
                << each->description().toStdString();
    }
}

// Terms let go of by their owners while a first computation runs its steps beside its thread,
// with nothing keeping the pass's list of computed terms: each goes once the pass is over (the
// list's references are let go of beside it, the last ones with the list), and those kept are
// answered as their own calculation answers.
TEST_F(SideBySideCalculationTest, TermsLetGoOfDuringAPassGoOnceItEnds)
{
    VKTComputationQueryContext::setCalculationThreads(3, 1);
    buildProject(40, 300);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([this] { return queryContext->isValidatingQueryTerms(); }));
    std::vector<std::weak_ptr<VKTComputationQueryTerm>> letGo;
    VKTComputationQueryTerms kept;
    for (qsizetype i = 0; i < m_terms.size(); ++i)
        if (i % 2 == 0)
            kept << m_terms.at(i);
        else
            letGo.push_back(m_terms.at(i));
    m_terms.clear();
    ASSERT_TRUE(settle());
    qsizetype alive = 0;
    for (const auto &each : letGo)
        if (const VKTComputationQueryTermPointer term = each.lock())
            if (!std::any_of(kept.cbegin(), kept.cend(), [&](const auto &k) {
                    return k == term
                        || std::any_of(k->subTerms().cbegin(), k->subTerms().cend(),
                                       [&](const auto &sub) { return sub == term; });
                }))
                ++alive;
    EXPECT_EQ(alive, 0);
    for (const VKTComputationQueryTermPointer &each : std::as_const(kept))
        EXPECT_EQ(keys(each->resultIDs()), ownCalculation(each))
            << each->description().toStdString();
}

// What observers of the pass's end do with its list of computed terms, while terms are let go of
// during a first computation whose steps run beside its thread: a list kept as it is and a copy
// of its own keep every term alive and answered; where nothing keeps it, the list's terms that
// nobody else holds go with it, also those let go of by the observer itself.
class ComputedTermsObserverTest : public SideBySideCalculationTest
{
protected:
    enum class Observer { KeepsTheList, KeepsACopyOfItsOwn, LetsGoOfItsTerms };
    void observeFirstComputation(Observer observer)
    {
        VKTComputationQueryContext::setCalculationThreads(3, 1);
        buildProject(40, 300);
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [this] { return queryContext->isValidatingQueryTerms(); }));
        VKTComputationQueryTerms kept;
        VKTComputationQueryTerms others; // held by the observer, let go of as it observes
        const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
            VKTComputationQueryContextDidFinishComputation, queryContext.get(),
            [&](const Platform::Notification &notification) {
                const auto list
                    = notification.userInfo.value(VKTComputationQueryContextValidatedQueryTerms);
                if (observer == Observer::KeepsTheList) {
                    kept = list.value<VKTComputationQueryTerms>();
                } else if (observer == Observer::KeepsACopyOfItsOwn) {
                    kept = list.value<VKTComputationQueryTerms>();
                    kept.detach();
                } else {
                    others.clear();
                }
            });
        const auto removeObserver = qScopeGuard(
            [token] { Platform::NotificationCenter::defaultCenter().removeObserver(token); });
        // Where the terms end: each on the object context's queue, the main thread here.
        struct Ends
        {
            std::atomic<int> here { 0 };
            std::atomic<int> elsewhere { 0 };
        };
        const auto ends = std::make_shared<Ends>();
        std::vector<std::weak_ptr<VKTComputationQueryTerm>> letGo;
        VKTComputationQueryTerms held;
        for (qsizetype i = 0; i < m_terms.size(); ++i) {
            (void)m_terms.at(i)->onDestruction([ends](Platform::Object *) {
                ++(Platform::isMainThread() ? ends->here : ends->elsewhere);
            });
            if (i % 2 == 0)
                held << m_terms.at(i);
            else
                letGo.push_back(m_terms.at(i));
            if (i % 3 == 0)
                others << m_terms.at(i);
        }
        m_terms.clear();
        ASSERT_TRUE(settle());

        EXPECT_EQ(kept.isEmpty(), observer == Observer::LetsGoOfItsTerms);
        for (const VKTComputationQueryTermPointer &each : std::as_const(kept)) {
            ASSERT_TRUE(each);
            EXPECT_TRUE(each->isValid()) << each->description().toStdString();
            EXPECT_EQ(keys(each->resultIDs()), ownCalculation(each))
                << each->description().toStdString();
        }
        for (const VKTComputationQueryTermPointer &each : std::as_const(held))
            EXPECT_EQ(keys(each->resultIDs()), ownCalculation(each))
                << each->description().toStdString();
        // Every term still held by someone: the lists above, the smart entities' definitions,
        // and the sub-terms of those.
        QSet<const VKTComputationQueryTerm *> owned;
        std::function<void(const VKTComputationQueryTermPointer &)> own
            = [&](const VKTComputationQueryTermPointer &term) {
                  if (!owned.contains(term.get())) {
                      owned.insert(term.get());
                      for (const VKTComputationQueryTermPointer &sub : term->subTerms())
                          own(sub);
                  }
              };
        for (const VKTComputationQueryTerms *list : { &kept, &held, &others })
            for (const VKTComputationQueryTermPointer &each : *list)
                own(each);
        for (const VKTComputationQueryTermPointer &each : definitions())
            own(each);
        qsizetype alive = 0;
        for (const auto &each : letGo)
            if (const VKTComputationQueryTermPointer term = each.lock();
                term && !owned.contains(term.get()))
                ++alive;
        EXPECT_EQ(alive, 0);
        EXPECT_EQ(others.isEmpty(), observer == Observer::LetsGoOfItsTerms);
        // Where the observer lets go of its terms, the list holds the last references of many.
        if (observer == Observer::LetsGoOfItsTerms) {
            EXPECT_GT(ends->here.load(), 0);
        }
        EXPECT_EQ(ends->elsewhere.load(), 0);
    }
};

TEST_F(ComputedTermsObserverTest, KeepsTheList)
{
    observeFirstComputation(Observer::KeepsTheList);
}

TEST_F(ComputedTermsObserverTest, KeepsACopyOfItsOwn)
{
    observeFirstComputation(Observer::KeepsACopyOfItsOwn);
}

TEST_F(ComputedTermsObserverTest, LetsGoOfItsTerms)
{
    observeFirstComputation(Observer::LetsGoOfItsTerms);
}

// A pass cancelled while its steps run beside it (a synchronous validation takes over) leaves
// nothing of its own: every term ends with what its own calculation answers.
TEST_F(SideBySideCalculationTest, CancelledPassLeavesNoWrongResult)
{
    buildProject(60, 400);
    VKTComputationQueryContext::setCalculationThreads(3, 1);
    ASSERT_TRUE(catchARunningPass());
    queryContext->synchronousValidate();
    ASSERT_TRUE(settle());
    for (const VKTComputationQueryTermPointer &each : std::as_const(m_terms))
        EXPECT_EQ(keys(each->resultIDs()), ownCalculation(each))
            << each->description().toStdString();
}

} // namespace

namespace {

// Codings, a code link and a deletion made while a pass computes its steps beside its thread:
// the passes after it bring every term to what its own calculation answers.
TEST_F(SideBySideCalculationTest, ChangesWhileStepsRunBesideEndInTheTermsOwnResults)
{
    buildProject(60, 400);
    ASSERT_TRUE(settle());
    VKTComputationQueryContext::setCalculationThreads(3, 1);
    for (const VKTComputationQueryTermPointer &each : std::as_const(m_terms))
        queryContext->invalidateQueryTerm(each.get());
    ASSERT_TRUE(catchARunningPass());
    for (int i = 0; i < 20; ++i)
        link(*project(), VKTLinkTypeTagQuotation, m_codes.at((i * 11 + 5) % 60),
             m_quotations.at(i * 17 % 400));
    link(*project(), VKTLinkTypeTagTag, m_codes.at(3), m_codes.at(8));
    project()->deleteObject(m_quotations.at(7));
    project()->processPendingChanges();
    ASSERT_TRUE(settle());
    for (const VKTComputationQueryTermPointer &each : std::as_const(m_terms))
        EXPECT_EQ(keys(each->resultIDs()), ownCalculation(each))
            << each->description().toStdString();
}

} // namespace
