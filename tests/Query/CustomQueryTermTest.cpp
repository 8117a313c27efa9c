// Custom terms: made through the query context with both blocks (each required); calculated by
// the first pass, in the pass's project child on the pass's thread, or at once by validResult();
// kept valid until the validation block answers yes for a change; an equal result leaves the
// stored value in place and announces nothing; an empty result is a result, none fails the
// pass; an invalidation during a pass takes effect after it; a released term leaves the
// registry.

#include "QueryContextFixture.h"

#include "ModelKit/Model/VKTMemo.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/KeyValueChange.h"
#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/Foundation/MainThread.h"
#include "Query/VKTComputationCustomQueryTerm.h"

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

class CustomTermChangeCounter : public Platform::KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &keyPath, Platform::Object *,
                                const Platform::KeyValueChangeRecord &, void *) override
    {
        paths.append(keyPath);
    }
    QStringList paths;
};

// Reads validResult() when told that the result changed, as a view refreshing itself might.
class CustomTermValidReader : public Platform::KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &, Platform::Object *object,
                                const Platform::KeyValueChangeRecord &, void *) override
    {
        read.append(static_cast<VKTComputationCustomQueryTerm *>(object)->validResult());
    }
    QVariantList read;
};

class CustomQueryTermTest : public QueryTest::QueryContextFixture
{
protected:
    std::shared_ptr<VKTComputationCustomQueryTerm> makeTerm()
    {
        return queryContext->customQueryTermWithCalculationBlock(
            [this](Platform::ManagedObjectContext *context) {
                ++calculations;
                calculatedOnMainThread = Platform::isMainThread();
                calculatedIn = context;
                return value;
            },
            [this](const Platform::ObjectSet &, const Platform::ObjectSet &,
                   const Platform::ObjectSet &) { return stale.load(); });
    }

    void change()
    {
        auto *memo = VKTMemo::insertInManagedObjectContext(project());
        memo->setName(u"Memo"_s);
        project()->processPendingChanges();
    }

    QVariant value = QVariantList { 1, 2 };
    std::atomic<int> calculations = 0;
    std::atomic<bool> calculatedOnMainThread = true;
    std::atomic<Platform::ManagedObjectContext *> calculatedIn = nullptr;
    std::atomic<bool> stale = false;
};

TEST_F(CustomQueryTermTest, FirstPassCalculatesInTheProjectChildOffTheMainThread)
{
    const auto custom = makeTerm();
    EXPECT_TRUE(custom->isRegistered());
    EXPECT_FALSE(custom->isValid());
    EXPECT_FALSE(custom->result().isValid());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(custom->isValid());
    EXPECT_EQ(custom->result(), value);
    EXPECT_EQ(calculations, 1);
    EXPECT_FALSE(calculatedOnMainThread);
    ASSERT_NE(calculatedIn.load(), nullptr);
    EXPECT_NE(calculatedIn.load(), project());
    EXPECT_EQ(queryContext->registeredCustomQueryTerms().size(), 1);
}

TEST_F(CustomQueryTermTest, ValidResultRightAfterCreationCalculatesInTheObjectContext)
{
    const auto custom = makeTerm();
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    EXPECT_EQ(custom->validResult(), value);
    EXPECT_EQ(calculations, 1);
    EXPECT_TRUE(calculatedOnMainThread);
    EXPECT_EQ(calculatedIn.load(), project());
    EXPECT_TRUE(custom->isValid());
}

TEST_F(CustomQueryTermTest, ValidationBlockDecidesAndEqualResultsAreKept)
{
    const auto custom = makeTerm();
    ASSERT_TRUE(settle());
    CustomTermChangeCounter counter;
    custom->addObserver(&counter, u"validResult"_s, {}, nullptr);
    const QVariant *stored = custom->result().toList().constData(); // the shared list

    change(); // the block says no
    EXPECT_TRUE(custom->isValid());
    EXPECT_TRUE(invalidations.constLast().isEmpty());

    stale = true;
    change();
    EXPECT_FALSE(custom->isValid());
    ASSERT_TRUE(settle());
    EXPECT_EQ(calculations, 2);
    EXPECT_TRUE(custom->isValid());
    EXPECT_EQ(custom->result().toList().constData(), stored); // equal: the first value stays
    EXPECT_TRUE(counter.paths.isEmpty());

    value = QVariantList { 3 };
    change();
    ASSERT_TRUE(settle());
    EXPECT_EQ(custom->result(), value);
    EXPECT_EQ(counter.paths, QStringList { u"validResult"_s });
    custom->removeObserver(&counter, u"validResult"_s);
}

TEST_F(CustomQueryTermTest, ObserverAskingForTheValidResultDuringThePassGetsTheNewOne)
{
    const auto custom = makeTerm();
    CustomTermValidReader reader;
    custom->addObserver(&reader, u"result"_s, {}, nullptr);
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    ASSERT_TRUE(settle());
    EXPECT_EQ(reader.read, QVariantList { value });
    custom->removeObserver(&reader, u"result"_s);
}

TEST_F(CustomQueryTermTest, EmptyResultIsAResultAndNoneFailsThePass)
{
    value = QVariantList {};
    auto custom = makeTerm();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(custom->isValid());
    EXPECT_EQ(custom->result(), QVariant(QVariantList {}));

    value = QVariant();
    custom->invalidate();
    {
        Platform::CapturingDiagnosticsSink sink;
        EXPECT_EQ(TavrelTest::reasonOf([&] { queryContext->synchronousValidate(); }),
                  u"Nil is not allowed as result for custom query terms"_s);
    }
    EXPECT_FALSE(queryContext->isValidatingQueryTerms());
    custom.reset(); // nothing left for the pending pass
}

TEST_F(CustomQueryTermTest, InvalidatedDuringAPassIsCalculatedAgainByTheNextOne)
{
    const auto custom = makeTerm();
    queryContext->validate();
    ASSERT_TRUE(queryContext->isValidatingQueryTerms());
    custom->invalidate();
    ASSERT_TRUE(waitForPasses());
    EXPECT_FALSE(custom->isValid());
    EXPECT_EQ(calculations, 1);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(custom->isValid());
    EXPECT_EQ(calculations, 2);
}

// A change handled while a pass runs is recorded and takes effect once the pass is over, also
// where the pass fails (the next one computes the changed term again) or is stopped.
TEST_F(CustomQueryTermTest, ChangeDuringAFailedOrStoppedPassTakesEffectAfterIt)
{
    VKTQuotation *first = quotation();
    save();
    const auto all = term(quotations(), VKTComputationQueryOperationAll);
    std::atomic<bool> failing = false;
    const auto custom = queryContext->customQueryTermWithCalculationBlock(
        [&](Platform::ManagedObjectContext *) {
            return failing ? QVariant() : QVariant(QVariantList { 1 });
        },
        [](const Platform::ObjectSet &, const Platform::ObjectSet &, const Platform::ObjectSet &) {
            return false;
        });
    ASSERT_TRUE(settle());
    ASSERT_TRUE(all->isValid());

    failing = true;
    custom->invalidate();
    queryContext->validate();
    ASSERT_TRUE(queryContext->isValidatingQueryTerms());
    VKTQuotation *second = quotation();
    project()->processPendingChanges(); // recorded: the pass is running
    {
        Platform::CapturingDiagnosticsSink sink;
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [this] { return !queryContext->isValidatingQueryTerms(); }));
    }
    failing = false;
    custom->invalidate();
    queryContext->validate();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(all->isValid());
    EXPECT_EQ(keys(all->resultIDs()), ids({ first, second }));

    // A pass stopped while it runs leaves the changed term as due as it would be without one.
    custom->invalidate();
    queryContext->validate();
    ASSERT_TRUE(queryContext->isValidatingQueryTerms());
    quotation();
    project()->processPendingChanges();
    queryContext->stop();
    EXPECT_FALSE(all->isValid());
}

TEST_F(CustomQueryTermTest, MissingBlocksAreRefusedAndReleasedTermsLeaveTheRegistry)
{
    const auto valid = [](const Platform::ObjectSet &, const Platform::ObjectSet &,
                          const Platform::ObjectSet &) { return false; };
    const auto calculate = [](Platform::ManagedObjectContext *) { return QVariant(1); };
    EXPECT_EQ(
        TavrelTest::reasonOf([&] { queryContext->customQueryTermWithCalculationBlock({}, valid); }),
        u"Invalid parameter not satisfying: calculationBlock"_s);
    EXPECT_EQ(TavrelTest::reasonOf(
                  [&] { queryContext->customQueryTermWithCalculationBlock(calculate, {}); }),
              u"Invalid parameter not satisfying: validationBlock"_s);
    EXPECT_EQ(TavrelTest::reasonOf(
                  [&] { VKTComputationCustomQueryTerm::make(calculate, valid, nullptr); }),
              u"Invalid parameter not satisfying: context"_s);

    auto custom = queryContext->customQueryTermWithCalculationBlock(calculate, valid);
    const std::weak_ptr<VKTComputationCustomQueryTerm> weak = custom;
    custom.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(queryContext->registeredCustomQueryTerms().isEmpty());
}

} // namespace
