// The query context on its own: attaching (one per object context, a context required, a
// project opened after another closed getting its own), the object ID conversions (deleted and
// unknown objects left out), a query context without terms
// (valid without a pass, deaf to changes), the dependency order and the registry's (each term
// before its sub-terms, the order passes take), the terms that a running pass
// leaves for the next one (a term made meanwhile, a change handled meanwhile, a chain over a
// sub-term invalidated by hand: one pass per level), a term whose last owner lets go during a
// pass (destroyed on the main thread, not on the pass's), many terms computed together while
// their owners let go of some and make others, an object deleted during a pass (kept
// out of the results that pass applies; the terms over the pass's new results still reached by a
// change meanwhile), an object context released during a pass (no hang),
// the synchronous pass (its warning, the wait for a running pass), passes that fail (caches, a
// term's own read, the smart definitions or the memos of codes that cannot be read, an observer
// that throws as results are applied: nothing wrong applied, tried again, later after each
// failure; a real cycle beside a failed read still logged), and terms made and invalidated on
// another thread as passes start and end (all computed), and the timings of a timed pass's path.

#include "QueryContextFixture.h"

#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/DestructionConnection.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Query/VKTComputationCustomQueryTerm.h"

#include <QFile>
#include <QMultiHash>
#include <QScopeGuard>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// How often the main thread was warned of a synchronous pass.
qsizetype synchronousWarnings(const Platform::CapturingDiagnosticsSink &sink)
{
    qsizetype count = 0;
    for (const auto &line : sink.lines())
        count += line.message.startsWith(u"⏳⏳⏳ Calling -valid… methods from the main thread "
                                         u"will result in severely degraded performance."_s);
    return count;
}

class ComputationQueryContextTest : public QueryTest::QueryContextFixture
{
protected:
    // Renames the project store's table of \a entityName through a connection of its own, as
    // another process could: every read of it fails until it is renamed back.
    void renameTable(const QString &entityName, bool away)
    {
        const QString table = u"T_"_s
            + stores.projectCoordinator()
                  ->managedObjectModel()
                  .entityNamed(entityName)
                  ->rootEntity()
                  ->name();
        const QString gone = table + u"_away"_s;
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(stores.projectStorePath()).constData(), &db),
                  SQLITE_OK);
        const QByteArray sql
            = u"ALTER TABLE \"%1\" RENAME TO \"%2\""_s.arg(away ? table : gone, away ? gone : table)
                  .toUtf8();
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // Makes \a smartCodes smart: each gets a stored query term (empty; the definitions come from
    // defineSmartCodes()).
    void markSmart(std::initializer_list<VKTTag *> smartCodes)
    {
        for (VKTTag *smart : smartCodes) {
            auto *stored = VKTQueryTerm::insertInManagedObjectContext(project());
            stored->setOperationValue(VKTQueryOperationEmpty);
            smart->setQueryTerm(stored);
        }
    }
    // The defining terms of the smart codes, by code.
    void defineSmartCodes(const QHash<Platform::ObjectID, VKTComputationQueryTermPointer> &terms)
    {
        queryContext->setEntityTermResolver(
            [terms](VKTEntity *entity) { return terms.value(entity->objectID()); });
    }
    // The reads that failed, as \a sink has them logged.
    static qsizetype failedReads(const Platform::CapturingDiagnosticsSink &sink)
    {
        qsizetype count = 0;
        for (const auto &line : sink.lines())
            count += line.message.startsWith(u"Unable to fetch"_s) ? 1 : 0;
        return count;
    }
    // The terms the cycle log has listed in \a sink.
    static QStringList incompleteTerms(const Platform::CapturingDiagnosticsSink &sink)
    {
        QStringList terms;
        for (const auto &line : sink.lines())
            if (line.message.startsWith(u"Incomplete Query Term: "_s))
                terms.append(line.message.mid(23));
        return terms;
    }
};

// Counts the changes it is told of; throws on the first \a throwing of them.
class ThrowingObserver : public Platform::KeyValueObserver
{
public:
    explicit ThrowingObserver(int throwing)
        : m_throwing(throwing)
    { }
    void observeValueForKeyPath(const QString &, Platform::Object *,
                                const Platform::KeyValueChangeRecord &, void *) override
    {
        if (++calls <= m_throwing)
            throw std::runtime_error("observer refused the change");
    }
    int calls = 0;

private:
    int m_throwing;
};

TEST_F(ComputationQueryContextTest, OneQueryContextPerObjectContextAndAContextIsRequired)
{
    EXPECT_EQ(VKTComputationQueries::queryContext(project()), queryContext);
    EXPECT_EQ(queryContext->context().get(), project());
    Platform::CapturingDiagnosticsSink sink; // the assertions' log lines
    EXPECT_EQ(TavrelTest::reasonOf([] { VKTComputationQueries::queryContext(nullptr); }),
              u"Invalid parameter not satisfying: context"_s);
    EXPECT_EQ(TavrelTest::reasonOf([] { VKTComputationQueryContext::make(nullptr); }),
              u"Invalid parameter not satisfying: context"_s);
}

// Projects opened and closed one after another on the main thread: each object context gets
// its own query context, also when a project opens where a closed one was (its context then at
// the same address), and terms made over each compute that project's objects only.
TEST_F(ComputationQueryContextTest, EachProjectGetsItsOwnQueryContextAfterAnotherClosed)
{
    const auto settleProject = [](const std::shared_ptr<VKTComputationQueryContext> &q) {
        return TavrelTest::processEventsUntil(
            [&] { return q->isValid() && !q->isValidatingQueryTerms(); });
    };
    // A project with \a count codes; its query context answers for it, and its term over every
    // code finds those codes.
    struct Project
    {
        std::unique_ptr<ModelKitTest::ModelStores> stores;
        std::shared_ptr<VKTComputationQueryContext> queryContext;
        VKTComputationQueryTermPointer all;
        QList<qint64> codes;
    };
    const auto open = [&](int count) {
        Project p { std::make_unique<ModelKitTest::ModelStores>(), {}, {}, {} };
        QList<Platform::ObjectID> made;
        for (int i = 0; i < count; ++i)
            made << VKTTag::insertInManagedObjectContext(p.stores->project())->objectID();
        p.codes = keys(VKTResultIDs::fromList(made));
        p.queryContext = VKTComputationQueries::queryContext(p.stores->project());
        p.all = p.queryContext->queryTermWithResultType(codes(), VKTComputationQueryOperationAll);
        return p;
    };
    const auto check = [&](const Project &p) {
        const std::shared_ptr<VKTComputationQueryContext> answered
            = VKTComputationQueries::queryContext(p.stores->project());
        EXPECT_EQ(answered, p.queryContext);
        EXPECT_EQ(answered->context().get(), p.stores->project());
        ASSERT_TRUE(settleProject(answered));
        EXPECT_EQ(keys(p.all->resultIDs()), p.codes);
    };

    // Two projects open together, asked for in turn; both compute at once.
    Project first = open(1);
    Project second = open(2);
    EXPECT_NE(first.queryContext, second.queryContext);
    first.queryContext->validate();
    second.queryContext->validate();
    check(first);
    check(second);
    check(first);

    // The one asked for last closes; the next project may open at its address.
    bool sameAddress = false;
    for (int round = 0; round < 8 && !sameAddress; ++round) {
        const Platform::ManagedObjectContext *closedAt = first.stores->project();
        std::weak_ptr<VKTComputationQueryContext> closed = first.queryContext;
        std::weak_ptr<Platform::ManagedObjectContext> closedContext
            = first.stores->project()->shared_from_this();
        check(first);
        first.all.reset();
        first.queryContext.reset();
        first.stores.reset();
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return closedContext.expired() && closed.expired(); }));
        first = open(3 + round);
        sameAddress = first.stores->project() == closedAt;
        check(first);
        check(second);
    }
}

TEST_F(ComputationQueryContextTest, ObjectIDConversionsLeaveOutDeletedAndUnknownObjects)
{
    VKTQuotation *kept = quotation();
    VKTQuotation *gone = quotation();
    save();
    project()->deleteObject(gone);
    project()->processPendingChanges();

    const QList<Platform::ManagedObject *> objects { kept, gone };
    EXPECT_EQ(keys(VKTComputationQueries::resultObjectIDsForResultObjects(project(), objects)),
              ids({ kept }));
    EXPECT_EQ(keys(VKTComputationQueries::resultObjectIDsForResultObjects(
                  project(), QList<Platform::ManagedObject *> {})),
              none());

    const QSet<VKTEntity *> found = VKTComputationQueries::resultObjectsForResultObjectIDs(
        project(), VKTResultIDs::fromList({ kept->objectID(), gone->objectID() }));
    EXPECT_EQ(found, QSet<VKTEntity *> { kept });
    EXPECT_TRUE(
        VKTComputationQueries::resultObjectsForResultObjectIDs(project(), VKTResultIDs::empty())
            .isEmpty());
}

TEST_F(ComputationQueryContextTest, WithoutTermsValidWithoutAPassAndDeafToChanges)
{
    ASSERT_TRUE(settle());
    VKTMemo::insertInManagedObjectContext(project());
    project()->processPendingChanges();
    EXPECT_TRUE(invalidations.isEmpty());
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(queryContext->isValid());
}

TEST_F(ComputationQueryContextTest, DependencyOrderPutsEveryTermBeforeItsSubTerms)
{
    VKTTag *a = code(u"A"_s);
    VKTTag *b = code(u"B"_s);
    VKTTag *c = code(u"C"_s);
    const auto first = identity(a, codes());
    const auto second = identity(b, codes());
    const auto third = identity(c, codes());
    const auto both = term(codes(), VKTComputationQueryOperationSetUnion, { first, second });
    const auto top = term(codes(), VKTComputationQueryOperationSetIntersect, { both, third });
    const auto outer = term(codes(), VKTComputationQueryOperationSetDifference, { top, first });

    // A term listed twice is placed once.
    const VKTComputationQueryTerms ordered = VKTComputationQueryContext::sortQueryTerms(
        { first, third, both, outer, second, both, top, first });
    ASSERT_EQ(ordered.size(), 6);
    for (const VKTComputationQueryTermPointer &term : ordered) {
        for (const VKTComputationQueryTermPointer &subTerm : term->subTerms())
            EXPECT_LT(ordered.indexOf(term), ordered.indexOf(subTerm));
    }
    EXPECT_EQ(ordered.constFirst(), outer);
    // Sub-terms outside the set play no part.
    EXPECT_EQ(VKTComputationQueryContext::sortQueryTerms({ first, top }).size(), 2);
}

// A pass computes the registered terms in the registry's order, which must put every term before
// its sub-terms however the terms came to be: answered by an equal one, made again after their
// equal was destroyed, made over terms registered long before.
TEST_F(ComputationQueryContextTest, RegistryListsEveryTermBeforeItsSubTerms)
{
    VKTTag *a = code(u"A"_s);
    VKTTag *b = code(u"B"_s);
    VKTTag *c = code(u"C"_s);
    const auto first = identity(a, codes());
    const auto second = identity(b, codes());
    const auto both = term(codes(), VKTComputationQueryOperationSetUnion, { first, second });
    ASSERT_EQ(identity(a, codes()), first); // answered by the registered term
    const auto outer
        = term(codes(), VKTComputationQueryOperationSetDifference, { both, identity(a, codes()) });
    {
        const auto shared
            = term(codes(), VKTComputationQueryOperationSetIntersect, { first, second });
        term(codes(), VKTComputationQueryOperationSetUnion, { outer, shared });
    }
    // Destroyed with its last owner, then made again, and a term over it.
    const auto again = term(codes(), VKTComputationQueryOperationSetIntersect, { first, second });
    const auto over = term(codes(), VKTComputationQueryOperationSetUnion, { again, both });
    const auto top = term(codes(), VKTComputationQueryOperationSetUnion,
                          { first, over, identity(c, codes()) });

    const VKTComputationQueryTerms listed = queryContext->registeredQueryTerms();
    ASSERT_EQ(listed.size(), 8);
    for (const VKTComputationQueryTermPointer &each : listed) {
        for (const VKTComputationQueryTermPointer &subTerm : each->subTerms())
            EXPECT_LT(listed.indexOf(each), listed.indexOf(subTerm))
                << each->description().toStdString() << " over "
                << subTerm->description().toStdString();
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(top->resultIDs()), ids({ a, b, c }));
    EXPECT_EQ(keys(outer->resultIDs()), ids({ b }));
}

// The registry lists its terms newest first however many have left: with few gone, and with so
// many gone that the places they left are given back (the terms after them moving up), terms
// made afterwards come first, and a pass computes the terms that stayed.
TEST_F(ComputationQueryContextTest, RegistryListsTheNewestFirstAfterManyLeave)
{
    ASSERT_TRUE(settle());
    QList<VKTTag *> many;
    for (int i = 0; i < 1200; ++i)
        many.append(code(u"M%1"_s.arg(i)));
    save();
    for (const int keptEvery : { 2, 3, 7 }) {
        SCOPED_TRACE(keptEvery);
        VKTComputationQueryTerms made;
        for (VKTTag *tag : std::as_const(many)) {
            const auto self = identity(tag, codes());
            made << self << term(quotations(), VKTComputationQueryOperationHasLinkToTag, { self });
        }
        // Every keptEvery-th pair stays; the rest leave, oldest first.
        VKTComputationQueryTerms kept;
        for (qsizetype i = 0; i < made.size(); i += 2)
            if ((i / 2) % keptEvery == 0)
                kept << made.at(i) << made.at(i + 1);
        made.clear();
        const auto expectNewestFirst = [&](const VKTComputationQueryTerms &oldestFirst) {
            const VKTComputationQueryTerms listed = queryContext->registeredQueryTerms();
            ASSERT_EQ(listed.size(), oldestFirst.size());
            for (qsizetype i = 0; i < listed.size(); ++i)
                ASSERT_EQ(listed.at(i), oldestFirst.at(oldestFirst.size() - 1 - i)) << i;
        };
        expectNewestFirst(kept);
        const auto later = identity(many.constFirst(), quotations());
        const auto over = term(codes(), VKTComputationQueryOperationHasLinkToQuotation, { later });
        kept << later << over;
        expectNewestFirst(kept);
        ASSERT_TRUE(settle());
        for (const VKTComputationQueryTermPointer &each : std::as_const(kept))
            EXPECT_TRUE(each->isValid()) << each->description().toStdString();
        EXPECT_EQ(keys(kept.constFirst()->resultIDs()), ids({ many.constFirst() }));
    }
    EXPECT_TRUE(queryContext->registeredQueryTerms().isEmpty());
}

// Thousands of terms let go of on other threads, so that the places they leave are given back
// while the main thread lists the registry and makes terms of its own: each listing has every
// term once, alive, before its sub-terms, and at the end exactly the terms still held are listed,
// newest first.
TEST_F(ComputationQueryContextTest, ManyTermsReleasedOnOtherThreadsWhileTheRegistryIsListed)
{
    ASSERT_TRUE(settle());
    QList<VKTTag *> many;
    for (int i = 0; i < 1500; ++i)
        many.append(code(u"R%1"_s.arg(i)));
    save();
    const auto expectOrdered = [](const VKTComputationQueryTerms &listed) {
        QHash<const VKTComputationQueryTerm *, qsizetype> places;
        for (qsizetype i = 0; i < listed.size(); ++i) {
            ASSERT_TRUE(listed.at(i));
            ASSERT_FALSE(places.contains(listed.at(i).get())) << i;
            places.insert(listed.at(i).get(), i);
        }
        for (qsizetype i = 0; i < listed.size(); ++i)
            for (const VKTComputationQueryTermPointer &subTerm : listed.at(i)->subTerms())
                ASSERT_LT(i, places.value(subTerm.get(), -1)) << i;
    };
    std::mt19937 random(5);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<VKTComputationQueryTerms> batches(4);
        for (VKTTag *tag : std::as_const(many)) {
            const auto self = identity(tag, codes());
            batches[random() % batches.size()]
                << self << term(quotations(), VKTComputationQueryOperationHasLinkToTag, { self });
        }
        for (VKTComputationQueryTerms &batch : batches)
            std::shuffle(batch.begin(), batch.end(), random);
        std::atomic<int> running = int(batches.size());
        std::vector<std::thread> threads;
        for (VKTComputationQueryTerms &batch : batches)
            threads.emplace_back([&running, released = std::exchange(batch, {})]() mutable {
                // In small groups, so that listings fall between them.
                while (!released.isEmpty()) {
                    released.removeLast();
                    if (released.size() % 16 == 0)
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                --running;
            });
        // Meanwhile terms of the main thread's own come and stay.
        VKTComputationQueryTerms stayed;
        int listings = 0;
        while (running > 0 || listings < 2) {
            stayed << identity(many.at(listings % many.size()), quotations());
            expectOrdered(queryContext->registeredQueryTerms());
            ++listings;
        }
        for (std::thread &thread : threads)
            thread.join();
        const VKTComputationQueryTerms listed = queryContext->registeredQueryTerms();
        QSet<const VKTComputationQueryTerm *> expected;
        for (const VKTComputationQueryTermPointer &each : std::as_const(stayed))
            expected.insert(each.get());
        EXPECT_EQ(listed.size(), expected.size());
        for (qsizetype i = 1; i < listed.size(); ++i)
            EXPECT_LT(stayed.indexOf(listed.at(i)), stayed.indexOf(listed.at(i - 1))) << i;
        for (const VKTComputationQueryTermPointer &each : listed)
            EXPECT_TRUE(expected.contains(each.get()));
    }
}

TEST_F(ComputationQueryContextTest, TermMadeDuringAPassIsComputedByTheNextOne)
{
    VKTTag *a = code(u"A"_s);
    VKTTag *b = code(u"B"_s);
    save(); // the insertions are handled before the terms exist
    const auto early = identity(a, codes());
    queryContext->validate();
    ASSERT_TRUE(queryContext->isValidatingQueryTerms());
    const auto late = identity(b, codes());

    ASSERT_TRUE(waitForPasses());
    EXPECT_TRUE(listed(finished.constLast(), early));
    EXPECT_FALSE(listed(finished.constLast(), late));
    EXPECT_TRUE(early->isValid());
    EXPECT_FALSE(late->isValid());
    EXPECT_FALSE(queryContext->isValid());

    ASSERT_TRUE(waitForPasses());
    EXPECT_TRUE(listed(finished.constLast(), late));
    EXPECT_EQ(keys(late->resultIDs()), ids({ b }));
}

// The timings follow a timed pass's path in its order, the points of the next pass after those
// of the one before.
TEST_F(ComputationQueryContextTest, TimingsFollowTheTimedPassInItsOrder)
{
    const auto all = term(quotations(), VKTComputationQueryOperationAll);
    ASSERT_TRUE(settle());
    VKTComputationQueryContext::Timings before;
    VKTQuotation *first = nullptr;
    VKTQuotation *second = nullptr;
    for (VKTQuotation **made : { &first, &second }) {
        *made = quotation();
        project()->processPendingChanges();
        ASSERT_FALSE(queryContext->isValid());
        ASSERT_TRUE(settle());
        const VKTComputationQueryContext::Timings timings = queryContext->lastTimings();
        EXPECT_GT(timings.timerScheduledAt, before.announcedAt);
        EXPECT_LE(timings.timerScheduledAt, timings.timerFiredAt);
        EXPECT_LE(timings.timerFiredAt, timings.applyStartedAt);
        EXPECT_LE(timings.applyStartedAt, timings.announcedAt);
        before = timings;
    }
    EXPECT_EQ(keys(all->resultIDs()), ids({ first, second }));
}

TEST_F(ComputationQueryContextTest, ChangeHandledDuringAPassTakesEffectAfterIt)
{
    VKTQuotation *first = quotation();
    save();
    const auto all = term(quotations(), VKTComputationQueryOperationAll);
    queryContext->validate();
    ASSERT_TRUE(queryContext->isValidatingQueryTerms());
    // Handled on the main thread while the pass waits for it to apply its results.
    VKTQuotation *second = quotation();
    project()->processPendingChanges();
    ASSERT_FALSE(invalidations.isEmpty());
    EXPECT_TRUE(listed(invalidations.constLast(), all));

    ASSERT_TRUE(waitForPasses());
    EXPECT_FALSE(all->isValid());
    EXPECT_FALSE(queryContext->isValid());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(all->isValid());
    EXPECT_EQ(keys(all->resultIDs()), ids({ first, second }));
}

TEST_F(ComputationQueryContextTest, DeletionDuringAPassStaysOutOfTheResultsItApplies)
{
    VKTQuotation *first = quotation();
    VKTQuotation *second = quotation();
    save();
    const auto all = term(quotations(), VKTComputationQueryOperationAll);
    ASSERT_TRUE(settle());
    VKTQuotation *third = quotation();
    project()->processPendingChanges();
    ASSERT_FALSE(all->isValid());
    // A custom term of the same pass tells when the pass has computed its terms; it then gives
    // the main thread time to delete before the pass applies its results.
    std::atomic<bool> computed = false;
    const auto signal = queryContext->customQueryTermWithCalculationBlock(
        [&](Platform::ManagedObjectContext *) {
            computed = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return QVariant(true);
        },
        [](const auto &, const auto &, const auto &) { return false; });
    queryContext->validate();
    ASSERT_TRUE(queryContext->isValidatingQueryTerms());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return computed.load(); }));
    project()->deleteObject(first);
    project()->processPendingChanges();
    EXPECT_EQ(keys(all->resultIDs()), ids({ second }));

    ASSERT_TRUE(waitForPasses());
    EXPECT_FALSE(keys(all->resultIDs()).contains(first->objectID().key()));
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(all->resultIDs()), ids({ second, third }));
}

// A change handled while a pass holds the results it has computed but not yet applied: the
// stored results of the pass's own terms are still the old ones then, so the change must not be
// judged by them. The documents of a quotation whose identity the pass computes for the first
// time, after the quotation is deleted or moved to another document meanwhile.
TEST_F(ComputationQueryContextTest, ChangeDuringAPassReachesTheTermsOverItsNewResults)
{
    struct Case
    {
        const char *name;
        bool moves; // else deletes
    };
    for (const Case &c : { Case { "deleted", false }, Case { "moved", true } }) {
        SCOPED_TRACE(c.name);
        VKTQuotation *moving = quotation();
        auto *other = VKTDocument::insertInManagedObjectContext(project());
        other->setNumberValue(2);
        auto *otherLayer = VKTLayer::insertInManagedObjectContext(project());
        otherLayer->setDocument(other);
        save();
        ASSERT_TRUE(settle());
        const auto documents = term(VKTResultTypeWithEntityType(VKTEntityTypeDocument),
                                    VKTComputationQueryOperationDocumentContains,
                                    { identity(moving, quotations()) });
        // As in DeletionDuringAPassStaysOutOfTheResultsItApplies: a custom term tells when the
        // pass has computed its terms.
        std::atomic<bool> computed = false;
        const auto signal = queryContext->customQueryTermWithCalculationBlock(
            [&](Platform::ManagedObjectContext *) {
                computed = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return QVariant(true);
            },
            [](const auto &, const auto &, const auto &) { return false; });
        queryContext->validate();
        ASSERT_TRUE(queryContext->isValidatingQueryTerms());
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return computed.load(); }));
        if (c.moves)
            moving->setLayer(otherLayer);
        else
            project()->deleteObject(moving);
        project()->processPendingChanges();

        ASSERT_TRUE(settle());
        EXPECT_EQ(keys(documents->resultIDs()), c.moves ? ids({ other }) : none());
    }
}

TEST_F(ComputationQueryContextTest, ChainOverAnInvalidSubTermTakesOnePassPerLevel)
{
    VKTTag *a = code(u"A"_s);
    VKTTag *b = code(u"B"_s);
    VKTTag *c = code(u"C"_s);
    save(); // the insertions are handled before the terms exist
    const auto bottom = identity(a, codes());
    const auto middle
        = term(codes(), VKTComputationQueryOperationSetUnion, { bottom, identity(b, codes()) });
    const auto top
        = term(codes(), VKTComputationQueryOperationSetUnion, { middle, identity(c, codes()) });
    ASSERT_TRUE(settle());

    queryContext->invalidateQueryTerm(bottom.get());
    EXPECT_TRUE(middle->isValid()); // only the term itself
    for (const auto &expected : { bottom, middle, top }) {
        ASSERT_TRUE(waitForPasses());
        EXPECT_EQ(finished.constLast(), TermIdentities { expected.get() });
    }
    ASSERT_TRUE(settle());
    EXPECT_TRUE(top->isValid());
    EXPECT_EQ(keys(top->resultIDs()), ids({ a, b, c }));
}

// Terms let go of by their owner while a pass runs: the pass holds the last references, and
// each term is destroyed on the main thread. One term on the pass's thread alone, and many whose
// steps, results and references the workers beside it take part in, in a pass that applies its
// results and in one that fails after computing them all.
TEST_F(ComputationQueryContextTest, TermReleasedDuringAPassIsDestroyedOnTheMainThread)
{
    struct Threads
    {
        ~Threads() { VKTComputationQueryContext::setCalculationThreads(-1, -1); }
    } restore;
    QList<VKTTag *> tags;
    for (int i = 0; i < 30; ++i)
        tags << code(u"K%1"_s.arg(i));
    save(); // the insertions are handled before the terms exist
    const struct
    {
        const char *name;
        qsizetype codes;
        int workers;
        qsizetype minimumTerms;
        bool failing;
    } cases[] = {
        { "one term", 1, -1, -1, false },
        { "many terms beside the pass", 30, 3, 1, false },
        { "many terms beside a pass that fails", 30, 3, 1, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VKTComputationQueryContext::setCalculationThreads(c.workers, c.minimumTerms);
        VKTComputationQueryTerms released;
        for (qsizetype i = 0; i < c.codes; ++i) {
            const auto self = identity(tags.at(i), codes());
            released << self;
            if (c.codes > 1)
                released << term(quotations(), VKTComputationQueryOperationHasLinkToTag, { self })
                         << term(codes(), VKTComputationQueryOperationHasLinkToTag, { self });
        }
        const qsizetype count = released.size();
        std::atomic<qsizetype> destroyed = 0;
        std::atomic<qsizetype> elsewhere = 0;
        std::vector<Platform::DestructionConnection> connections;
        for (const VKTComputationQueryTermPointer &each : std::as_const(released))
            connections.push_back(each->onDestruction([&](Platform::Object *) {
                if (!Platform::isMainThread())
                    ++elsewhere;
                ++destroyed;
            }));
        // No result fails the pass, after the computation terms.
        std::shared_ptr<VKTComputationCustomQueryTerm> failing;
        if (c.failing)
            failing = queryContext->customQueryTermWithCalculationBlock(
                [](Platform::ManagedObjectContext *) { return QVariant(); },
                [](const Platform::ObjectSet &, const Platform::ObjectSet &,
                   const Platform::ObjectSet &) { return false; });
        queryContext->validate();
        ASSERT_TRUE(queryContext->isValidatingQueryTerms());
        released.clear(); // the pass holds the last references
        {
            Platform::CapturingDiagnosticsSink sink;
            ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
                return destroyed.load() == count && !queryContext->isValidatingQueryTerms();
            }));
        }
        EXPECT_EQ(elsewhere.load(), 0);
        EXPECT_TRUE(queryContext->registeredQueryTerms().isEmpty());
        failing.reset();
        queryContext->validate(); // nothing is due after a failed pass until something asks
    }
}

// A pass over many terms of one operation over one sub-term (computed together, in batches and
// sweeps) while the caller lets go of half of them and makes others, new ones and the same
// descriptions again: the pass ends, what it computed is what each term answers, and the next
// pass computes the terms made meanwhile.
TEST_F(ComputationQueryContextTest, BatchedTermsLetGoOrMadeDuringAPassAnswerAsAfterIt)
{
    QList<VKTTag *> tags;
    QList<VKTQuotation *> quoted;
    for (int i = 0; i < 24; ++i) {
        tags << code(u"K%1"_s.arg(i));
        quoted << quotation();
        auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(project());
        coding->setSource(tags.constLast());
        coding->setTarget(quoted.constLast());
    }
    save();
    // Per code: its identity, its quotations, and the codes linked to it.
    const auto makeAll = [&](int tag) {
        const auto self = identity(tags.at(tag), codes());
        return VKTComputationQueryTerms {
            self,
            term(quotations(), VKTComputationQueryOperationHasLinkToTag, { self }),
            term(codes(), VKTComputationQueryOperationHasLinkToTag, { self }),
        };
    };
    const auto expectAnswers = [&](int tag, const VKTComputationQueryTerms &terms) {
        EXPECT_EQ(keys(terms.at(0)->resultIDs()), ids({ tags.at(tag) })) << tag;
        EXPECT_EQ(keys(terms.at(1)->resultIDs()), ids({ quoted.at(tag) })) << tag;
        EXPECT_EQ(keys(terms.at(2)->resultIDs()), none()) << tag;
    };
    QList<VKTComputationQueryTerms> held;
    for (int tag = 0; tag < 16; ++tag)
        held << makeAll(tag);
    queryContext->validate();
    ASSERT_TRUE(queryContext->isValidatingQueryTerms());
    for (int tag = 1; tag < 16; tag += 2)
        held[tag].clear();
    for (int tag = 16; tag < 24; ++tag)
        held << makeAll(tag);
    for (int tag = 1; tag < 8; tag += 2)
        held[tag] = makeAll(tag);

    ASSERT_TRUE(settle());
    for (int tag = 0; tag < 24; ++tag)
        if (!held.at(tag).isEmpty())
            expectAnswers(tag, held.at(tag));
}

// Terms whose last owners let go on other threads (as a pass's thread may) while the main thread
// makes the same descriptions again and lists the registry: the terms of one followed entity,
// one rule and one sub-term leave in any order, and the registry keeps one live instance per
// description, reaches the terms that stay and lists none that left.
TEST_F(ComputationQueryContextTest, TermsReleasedOnOtherThreadsLeaveTheRegistryWhole)
{
    QList<VKTTag *> tags;
    for (int i = 0; i < 6; ++i)
        tags << code(u"K%1"_s.arg(i));
    VKTQuotation *q = quotation();
    save();
    const VKTResultType memos = VKTResultTypeWithEntityType(VKTEntityTypeMemo);
    const VKTResultType codeGroups = VKTResultTypeWithItemEntityType(VKTEntityTypeTag);
    // Per code: its identity and the terms over it (one followed entity, four rules), and an
    // intersection over two of them (a second parent of the first).
    const auto makeAll = [&](int tag) {
        const auto self = identity(tags.at(tag), codes());
        const auto ofCode = term(quotations(), VKTComputationQueryOperationHasLinkToTag, { self });
        return VKTComputationQueryTerms {
            self,
            ofCode,
            term(codes(), VKTComputationQueryOperationHasLinkToTag, { self }),
            term(memos, VKTComputationQueryOperationHasLinkToTag, { self }),
            term(codeGroups, VKTComputationQueryOperationGroupContains, { self }),
            term(quotations(), VKTComputationQueryOperationSetIntersect,
                 { ofCode, term(quotations(), VKTComputationQueryOperationAll) }),
        };
    };
    // Code 0's terms stay throughout; the rest come and go.
    const VKTComputationQueryTerms kept = makeAll(0);
    const qsizetype keptCount = queryContext->registeredQueryTerms().size();
    ASSERT_TRUE(settle());

    // One instance per description, each listed before its sub-terms (the order passes take).
    const auto expectRegistryWhole = [&] {
        const VKTComputationQueryTerms listed = queryContext->registeredQueryTerms();
        QMultiHash<quint64, const VKTComputationQueryTerm *> byHash;
        for (const VKTComputationQueryTermPointer &each : listed) {
            for (const VKTComputationQueryTerm *other : byHash.values(each->hash()))
                ASSERT_FALSE(other == each.get() || other->isEqual(*each))
                    << each->description().toStdString();
            byHash.insert(each->hash(), each.get());
            for (const VKTComputationQueryTermPointer &subTerm : each->subTerms())
                ASSERT_LT(listed.indexOf(each), listed.indexOf(subTerm))
                    << each->description().toStdString();
        }
    };

    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
        std::vector<VKTComputationQueryTerms> batches(4);
        for (int tag = 1; tag < tags.size(); ++tag)
            for (const VKTComputationQueryTermPointer &each : makeAll(tag))
                batches[random() % batches.size()].append(each);
        for (VKTComputationQueryTerms &batch : batches)
            std::shuffle(batch.begin(), batch.end(), random);
        std::atomic<int> started = 0;
        std::vector<std::thread> threads;
        for (VKTComputationQueryTerms &batch : batches)
            threads.emplace_back([&started, released = std::exchange(batch, {})]() mutable {
                ++started;
                while (!released.isEmpty())
                    released.removeLast();
            });
        while (started < int(threads.size()))
            std::this_thread::yield();
        // Meanwhile: the same descriptions again, each let go at once, and the registry listed.
        for (int again = 0; again < 3; ++again) {
            for (int tag = 1; tag < tags.size(); ++tag)
                makeAll(tag);
            expectRegistryWhole();
        }
        for (std::thread &thread : threads)
            thread.join();
        ASSERT_EQ(queryContext->registeredQueryTerms().size(), keptCount) << "round " << round;
    }

    // The kept terms are still reached through the indexes: a coding of K0 reaches the
    // quotations of K0 and the intersection over them.
    auto *link = VKTTagQuotationLink::insertInManagedObjectContext(project());
    link->setSource(tags.at(0));
    link->setTarget(q);
    project()->processPendingChanges();
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(kept.at(1)->resultIDs()), ids({ q }));
    EXPECT_EQ(keys(kept.at(5)->resultIDs()), ids({ q }));
}

TEST_F(ComputationQueryContextTest, ObjectContextReleasedDuringAPassEndsItWithoutAHang)
{
    code(u"A"_s);
    save();
    auto child
        = VKTManagedObjectContext::make(Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    child->setParentContext(project()->shared_from_this());
    VKTModel::setLibraryManagedObjectContext(child.get(), stores.library()->shared_from_this());
    std::weak_ptr<VKTComputationQueryContext> weakQueryContext;
    {
        auto childQueryContext = VKTComputationQueries::queryContext(child.get());
        weakQueryContext = childQueryContext;
        auto all
            = childQueryContext->queryTermWithResultType(codes(), VKTComputationQueryOperationAll);
        childQueryContext->validate();
        ASSERT_TRUE(childQueryContext->isValidatingQueryTerms());
    }
    std::weak_ptr<Platform::ManagedObjectContext> weakChild = child;
    child.reset(); // the pass holds the last references
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return weakChild.expired() && weakQueryContext.expired(); }));
}

// The main thread is warned when a synchronous call has to compute; a call that finds every
// result valid says nothing (a list reading many valid results in a row would log once each).
TEST_F(ComputationQueryContextTest, SynchronousPassWarnsOnTheMainThreadAndComputesAtOnce)
{
    VKTTag *a = code(u"A"_s);
    save(); // the insertions are handled before the terms exist
    const auto identityTerm = identity(a, codes());
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    queryContext->synchronousValidate();
    EXPECT_TRUE(identityTerm->isValid());
    EXPECT_EQ(keys(identityTerm->resultIDs()), ids({ a }));
    EXPECT_TRUE(queryContext->isValid());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(listed(finished.constFirst(), identityTerm));
    EXPECT_EQ(synchronousWarnings(sink), 1);

    // Nothing due: no pass, but every call from the main thread is warned about.
    for (int call = 0; call < 3; ++call)
        EXPECT_EQ(keys(identityTerm->validResultIDs()), ids({ a }));
    EXPECT_EQ(synchronousWarnings(sink), 4);
    EXPECT_EQ(finished.size(), 1);

    // A new term makes the context due again: the next call computes it, and warns.
    VKTTag *b = code(u"B"_s);
    save();
    const auto other = identity(b, codes());
    EXPECT_EQ(keys(other->validResultIDs()), ids({ b }));
    EXPECT_EQ(synchronousWarnings(sink), 5);
}

TEST_F(ComputationQueryContextTest, SynchronousPassWaitsForARunningPass)
{
    VKTTag *a = code(u"A"_s);
    save(); // the insertions are handled before the terms exist
    const auto identityTerm = identity(a, codes());
    queryContext->validate();
    ASSERT_TRUE(queryContext->isValidatingQueryTerms());
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    queryContext->synchronousValidate();
    EXPECT_EQ(synchronousWarnings(sink), 1); // the main thread waited
    EXPECT_FALSE(queryContext->isValidatingQueryTerms());
    EXPECT_TRUE(identityTerm->isValid());
    EXPECT_EQ(finished.size(), 1); // the background pass's; nothing was left to compute
}

// A pass that cannot read the caches (another connection took the codings' table away) applies
// nothing: its terms stay due, with no result, and nothing is announced. It is tried again
// without anything else asking, each try later than the one before, and the first try after the
// table is back computes the terms.
TEST_F(ComputationQueryContextTest, PassThatCannotReadTheCachesAppliesNothingAndIsTriedAgain)
{
    VKTTag *a = code(u"A"_s);
    VKTQuotation *q = quotation();
    auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(project());
    coding->setSource(a);
    coding->setTarget(q);
    save(); // the insertions are handled before the terms exist
    renameTable(VKTTagQuotationLink::entityName(), true);
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    std::vector<std::chrono::steady_clock::time_point> tries;
    const auto failedTries = [&] {
        const qsizetype count = failedReads(sink);
        while (qsizetype(tries.size()) < count)
            tries.push_back(std::chrono::steady_clock::now());
        return count;
    };
    const auto own = identity(a, codes());
    const auto linked = term(quotations(), VKTComputationQueryOperationHasLinkToTag, { own });

    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return failedTries() >= 1 && !queryContext->isValidatingQueryTerms(); }));
    EXPECT_FALSE(linked->isValid());
    EXPECT_FALSE(own->isValid());
    EXPECT_TRUE(linked->resultIDs().isNull());
    EXPECT_FALSE(queryContext->isValid());
    EXPECT_TRUE(finished.isEmpty());
    // Three more tries, each after twice the wait of the one before (2, 4 and 8 times 1/60 s at
    // least): a store that keeps failing is not read at the pace of the changes.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return failedTries() >= 4; }));
    EXPECT_GE(tries.at(3) - tries.at(0), std::chrono::milliseconds(14 * 1000 / 60));
    EXPECT_TRUE(finished.isEmpty());

    renameTable(VKTTagQuotationLink::entityName(), false);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return linked->isValid(); }));
    EXPECT_EQ(keys(linked->resultIDs()), ids({ q }));
    EXPECT_EQ(keys(own->resultIDs()), ids({ a }));
    ASSERT_TRUE(settle());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(listed(finished.constFirst(), linked));
}

// An exception while a pass applies its results (an observer of a custom term's result that
// throws) ends the pass as one that failed: the query context does not stay running, the terms
// applied before keep their results, and the next try applies the rest.
TEST_F(ComputationQueryContextTest, ResultObserverThatThrowsEndsThePassAndTheNextTryAppliesIt)
{
    VKTTag *a = code(u"A"_s);
    save(); // the insertions are handled before the terms exist
    const auto own = identity(a, codes());
    const auto custom = queryContext->customQueryTermWithCalculationBlock(
        [](Platform::ManagedObjectContext *) { return QVariant(7); },
        [](const Platform::ObjectSet &, const Platform::ObjectSet &, const Platform::ObjectSet &) {
            return false;
        });
    ThrowingObserver observer(1);
    custom->addObserver(&observer, u"result"_s, 0, nullptr);
    const auto removeObserver
        = qScopeGuard([&] { custom->removeObserver(&observer, u"result"_s); });
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning); // the failure is logged

    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return observer.calls >= 1 && !queryContext->isValidatingQueryTerms(); }));
    EXPECT_TRUE(own->isValid());
    EXPECT_EQ(keys(own->resultIDs()), ids({ a }));
    EXPECT_FALSE(custom->isValid());
    EXPECT_TRUE(finished.isEmpty());

    ASSERT_TRUE(settle());
    EXPECT_TRUE(custom->isValid());
    EXPECT_EQ(custom->result(), QVariant(7));
    EXPECT_EQ(finished.size(), 1);
}

// Terms made and invalidated on another thread while passes come and go on the main thread, so
// that some are made just as a pass starts and some marked just as one ends: once the other
// thread is done, passes reach every term, none is left due under a query context that counts
// as valid, and each answers its own code.
TEST_F(ComputationQueryContextTest, TermsMadeAndInvalidatedOnAnotherThreadAreAllComputed)
{
    QList<Platform::ObjectID> codeIDs;
    for (int i = 0; i < 200; ++i)
        codeIDs << code(u"K%1"_s.arg(i))->objectID();
    save(); // the insertions are handled before the terms exist
    ASSERT_TRUE(settle());

    std::mutex mutex;
    VKTComputationQueryTerms made;
    std::atomic<bool> done = false;
    std::thread other([&] {
        std::mt19937 random(7);
        for (int round = 0; round < 4; ++round) {
            for (const Platform::ObjectID &id : std::as_const(codeIDs)) {
                VKTComputationQueryTermPointer term = queryContext->queryTermWithResultType(
                    codes(), VKTComputationQueryOperationIdentity,
                    { VKTQueryArgument::objectID(id) });
                VKTComputationQueryTermPointer again;
                {
                    std::lock_guard lock(mutex);
                    made << term;
                    again = made.at(qsizetype(random() % std::size_t(made.size())));
                }
                queryContext->invalidateQueryTerm(again.get());
                if (random() % 8 == 0)
                    std::this_thread::yield();
            }
        }
        done = true;
    });
    // Passes meanwhile, as fast as they come.
    const bool ended
        = TavrelTest::processEventsUntil([&] { return done.load(); }, std::chrono::seconds(60));
    other.join();
    ASSERT_TRUE(ended);
    ASSERT_TRUE(settle());
    std::lock_guard lock(mutex);
    for (const VKTComputationQueryTermPointer &term : std::as_const(made)) {
        ASSERT_TRUE(term->isValid()) << term->description().toStdString();
        EXPECT_EQ(term->resultIDs().size(), 1);
    }
}

// A term whose own fetch fails (another connection took the documents' table away) keeps no
// result the store never gave and stays due, and so do the terms over it; the terms beside it
// are applied. That is no cycle, and the query context is not valid: the pass is tried again
// without anything else asking, and the first try after the table is back computes them.
TEST_F(ComputationQueryContextTest, TermWhoseFetchFailsStaysDueAndIsTriedAgain)
{
    VKTTag *a = code(u"A"_s);
    VKTQuotation *q = quotation();
    VKTDocument *document = q->layer()->document();
    save(); // the insertions are handled before the terms exist
    renameTable(VKTDocument::entityName(), true);
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    const auto failedTries = [&] {
        qsizetype count = 0;
        for (const auto &line : sink.lines())
            count += line.message.startsWith(u"Unable to fetch Document"_s) ? 1 : 0;
        return count;
    };
    const auto own = identity(a, codes());
    const auto documentTerm
        = identity(document, VKTResultTypeWithEntityType(VKTEntityTypeDocument));
    const auto inDocument
        = term(quotations(), VKTComputationQueryOperationMemberOfDocument, { documentTerm });

    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return failedTries() >= 2 && !queryContext->isValidatingQueryTerms(); }));
    EXPECT_TRUE(own->isValid());
    EXPECT_EQ(keys(own->resultIDs()), ids({ a }));
    EXPECT_FALSE(documentTerm->isValid());
    EXPECT_FALSE(inDocument->isValid());
    EXPECT_TRUE(inDocument->resultIDs().isNull());
    EXPECT_FALSE(queryContext->isValid());
    for (const auto &line : sink.lines())
        EXPECT_FALSE(line.message.contains(u"cycle"_s)) << line.message.toStdString();
    ASSERT_EQ(finished.size(), 1); // the tries that computed nothing announce nothing
    EXPECT_TRUE(listed(finished.constFirst(), own));

    renameTable(VKTDocument::entityName(), false);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return inDocument->isValid(); }));
    EXPECT_EQ(keys(documentTerm->resultIDs()), ids({ document }));
    EXPECT_EQ(keys(inDocument->resultIDs()), ids({ q }));
    EXPECT_TRUE(settle());
}

// The smart codes' definitions are read as each pass starts: where they cannot be (the codes'
// table taken away, the caches valid from before), a term over a smart code must not be
// computed as if the code had none (from its own codings): the pass applies nothing and is
// tried again.
TEST_F(ComputationQueryContextTest, PassThatCannotReadTheSmartDefinitionsAppliesNothing)
{
    VKTTag *a = code(u"A"_s);
    VKTTag *smart = code(u"Smart"_s);
    VKTQuotation *q = quotation();
    auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(project());
    coding->setSource(a);
    coding->setTarget(q);
    markSmart({ smart });
    save(); // the insertions are handled before the terms exist
    const auto definition
        = term(quotations(), VKTComputationQueryOperationHasLinkToTag, { identity(a, codes()) });
    defineSmartCodes({ { smart->objectID(), definition } });
    const auto smartTerm = identity(smart, codes());
    ASSERT_TRUE(settle());
    ASSERT_EQ(keys(definition->resultIDs()), ids({ q }));

    renameTable(VKTTag::entityName(), true);
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    const qsizetype passes = finished.size();
    const auto linked = term(quotations(), VKTComputationQueryOperationHasLinkToTag, { smartTerm });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return (failedReads(sink) >= 2 || linked->isValid())
            && !queryContext->isValidatingQueryTerms();
    }));
    EXPECT_FALSE(linked->isValid()) << "answered " << keys(linked->resultIDs()).size();
    EXPECT_TRUE(linked->resultIDs().isNull());
    EXPECT_FALSE(queryContext->isValid());
    EXPECT_EQ(finished.size(), passes);

    renameTable(VKTTag::entityName(), false);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return linked->isValid(); }));
    EXPECT_EQ(keys(linked->resultIDs()), ids({ q }));
    EXPECT_TRUE(settle());
}

// A smart code whose definition reads the documents' table, taken away, beside a smart code
// whose definition reads its own result: the terms over the first wait for its fetch, the second
// is a cycle, and it is logged as one in the same pass (its term only).
TEST_F(ComputationQueryContextTest, CycleBesideATermWhoseFetchFailsIsStillLogged)
{
    VKTTag *waiting = code(u"Waiting"_s);
    VKTTag *looping = code(u"Looping"_s);
    VKTQuotation *q = quotation();
    VKTDocument *document = q->layer()->document();
    markSmart({ waiting, looping });
    save(); // the insertions are handled before the terms exist
    renameTable(VKTDocument::entityName(), true);
    const auto inDocument
        = term(quotations(), VKTComputationQueryOperationMemberOfDocument,
               { identity(document, VKTResultTypeWithEntityType(VKTEntityTypeDocument)) });
    const auto ofItself = term(quotations(), VKTComputationQueryOperationHasLinkToTag,
                               { identity(looping, codes()) });
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    defineSmartCodes({ { waiting->objectID(), inDocument }, { looping->objectID(), ofItself } });
    const auto overWaiting = term(quotations(), VKTComputationQueryOperationHasLinkToTag,
                                  { identity(waiting, codes()) });
    const auto incomplete = [&] { return incompleteTerms(sink); };
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !incomplete().isEmpty() && !queryContext->isValidatingQueryTerms(); }));
    EXPECT_EQ(incomplete().constFirst(), ofItself->descriptionWithContext(project()));
    EXPECT_FALSE(incomplete().contains(overWaiting->descriptionWithContext(project())));
    EXPECT_FALSE(incomplete().contains(inDocument->descriptionWithContext(project())));
    EXPECT_FALSE(overWaiting->isValid());
    EXPECT_FALSE(queryContext->isValid());
    renameTable(VKTDocument::entityName(), false);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return overWaiting->isValid(); }));
    EXPECT_EQ(keys(overWaiting->resultIDs()), ids({ q }));
}

// Two smart codes whose definitions read each other's quotations, one of them beside a term
// whose fetch fails (the documents' table taken away): whatever that term answers, the two
// still wait for one another, so they are logged as a cycle; the unread term and the one over
// it are not.
TEST_F(ComputationQueryContextTest, CycleOverATermWhoseFetchFailsIsStillLogged)
{
    VKTTag *first = code(u"First"_s);
    VKTTag *second = code(u"Second"_s);
    VKTQuotation *q = quotation();
    VKTDocument *document = q->layer()->document();
    markSmart({ first, second });
    save(); // the insertions are handled before the terms exist
    renameTable(VKTDocument::entityName(), true);
    const auto documentTerm
        = identity(document, VKTResultTypeWithEntityType(VKTEntityTypeDocument));
    const auto inDocument
        = term(quotations(), VKTComputationQueryOperationMemberOfDocument, { documentTerm });
    const auto ofSecond = term(quotations(), VKTComputationQueryOperationHasLinkToTag,
                               { identity(second, codes()) });
    const auto firstDefinition
        = term(quotations(), VKTComputationQueryOperationSetUnion, { ofSecond, inDocument });
    const auto secondDefinition = term(quotations(), VKTComputationQueryOperationHasLinkToTag,
                                       { identity(first, codes()) });
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    defineSmartCodes(
        { { first->objectID(), firstDefinition }, { second->objectID(), secondDefinition } });
    const auto incomplete = [&] { return incompleteTerms(sink); };
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !incomplete().isEmpty() && !queryContext->isValidatingQueryTerms(); }));
    const QStringList logged = incomplete();
    for (const auto &cycle : { firstDefinition, secondDefinition, ofSecond })
        EXPECT_TRUE(logged.contains(cycle->descriptionWithContext(project())))
            << cycle->descriptionWithContext(project()).toStdString();
    for (const auto &waiting : { inDocument, documentTerm })
        EXPECT_FALSE(logged.contains(waiting->descriptionWithContext(project())))
            << waiting->descriptionWithContext(project()).toStdString();
    for (const auto &each : { firstDefinition, secondDefinition, inDocument })
        EXPECT_FALSE(each->isValid());
    EXPECT_FALSE(queryContext->isValid());
}

// Identities of one kind are read together; where that read fails (the quotations' table taken
// away), each falls back on its own fetch, which fails too: none takes the empty set the store
// never gave, and the terms over them wait without a cycle.
TEST_F(ComputationQueryContextTest, IdentitiesReadTogetherWhoseFetchFailsStayDue)
{
    VKTTag *a = code(u"A"_s);
    VKTQuotation *q1 = quotation();
    VKTQuotation *q2 = quotation();
    save(); // the insertions are handled before the terms exist
    renameTable(VKTQuotation::entityName(), true);
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    const auto first = identity(q1, quotations());
    const auto second = identity(q2, quotations());
    const auto codesOfFirst
        = term(codes(), VKTComputationQueryOperationHasLinkToQuotation, { first });
    const auto own = identity(a, codes());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        qsizetype count = 0;
        for (const auto &line : sink.lines())
            count += line.message.startsWith(u"Unable to fetch Quotation"_s) ? 1 : 0;
        return count >= 4 && !queryContext->isValidatingQueryTerms();
    }));
    for (const auto &term : { first, second, codesOfFirst }) {
        EXPECT_FALSE(term->isValid());
        EXPECT_TRUE(term->resultIDs().isNull());
    }
    EXPECT_TRUE(own->isValid());
    EXPECT_FALSE(queryContext->isValid());
    for (const auto &line : sink.lines())
        EXPECT_FALSE(line.message.contains(u"cycle"_s)) << line.message.toStdString();

    renameTable(VKTQuotation::entityName(), false);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return codesOfFirst->isValid(); }));
    EXPECT_EQ(keys(first->resultIDs()), ids({ q1 }));
    EXPECT_EQ(keys(second->resultIDs()), ids({ q2 }));
    EXPECT_EQ(keys(codesOfFirst->resultIDs()), none());
    EXPECT_TRUE(settle());
}

// Memos of codes are read for many terms at once from every memo-code link; where the links'
// table cannot be read, the terms must not fall back on reading each code's links, which a
// failed read leaves empty ("no memos"): they stay due and are computed once the table is back.
TEST_F(ComputationQueryContextTest, MemosOfCodesWhoseLinksCannotBeReadStayDue)
{
    VKTTag *a = code(u"A"_s);
    VKTTag *b = code(u"B"_s);
    VKTMemo *memo = VKTMemo::insertInManagedObjectContext(project());
    auto *link = VKTMemoTagLink::insertInManagedObjectContext(project());
    link->setSource(memo);
    link->setTarget(a);
    save(); // the insertions are handled before the terms exist
    // The codes' links are read from the store again, not from what the project holds.
    project()->refreshObject(a, false);
    project()->refreshObject(b, false);
    renameTable(VKTMemoTagLink::entityName(), true);
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    const VKTResultType memos = VKTResultTypeWithEntityType(VKTEntityTypeMemo);
    const auto ofA
        = term(memos, VKTComputationQueryOperationHasLinkToTag, { identity(a, codes()) });
    const auto ofB
        = term(memos, VKTComputationQueryOperationHasLinkToTag, { identity(b, codes()) });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return (failedReads(sink) >= 2 || ofA->isValid())
            && !queryContext->isValidatingQueryTerms();
    }));
    EXPECT_FALSE(ofA->isValid()) << "answered " << keys(ofA->resultIDs()).size();
    EXPECT_TRUE(ofA->resultIDs().isNull());
    EXPECT_FALSE(ofB->isValid());
    EXPECT_FALSE(queryContext->isValid());

    renameTable(VKTMemoTagLink::entityName(), false);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return ofA->isValid() && ofB->isValid(); }));
    EXPECT_EQ(keys(ofA->resultIDs()), ids({ memo }));
    EXPECT_EQ(keys(ofB->resultIDs()), none());
    EXPECT_TRUE(settle());
}

} // namespace
