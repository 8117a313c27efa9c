// The locator root. Its behaviour shows through kinds, so the cases use three small ones: a span
// of natural positions that fills in the relation contract as the text kinds do; a subclass of it
// (compatibility is "of the receiver's class or a subclass", which a comparison must not trip
// over when it asks both locators about each other); and a kind that provides nothing (every
// abstract operation must raise, compare() must still sort it by class name without calling any
// of them, and it is equal only to itself). The tables hold the orderings and the co-occurrence
// answers that decide how quotations sort and which ones co-occur, including ranges that only
// touch.

#include "TestSupport/TavrelTest.h"

#include "Positions/VKTLocator.h"
#include "Positions/VKTNaturalRange.h"

#include "Platform/Foundation/DiagnosticsSink.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A stretch of natural positions, related as the text kinds relate theirs.
class LocatorTestSpan : public VKTLocator
{
public:
    explicit LocatorTestSpan(VKTNaturalRange range)
        : m_range(range)
    { }

    QString className() const override { return u"SpanLocator"_s; }
    // Accepts subclasses too. A dynamic_cast of null gives null, so a missing locator is turned
    // down here without a separate check.
    bool isOfReceiverClass(const VKTLocator *other) const override
    {
        return dynamic_cast<const LocatorTestSpan *>(other) != nullptr;
    }
    std::unique_ptr<VKTLocator> copy() const override
    {
        return std::make_unique<LocatorTestSpan>(m_range);
    }
    bool startsBefore(const VKTLocator *other) const override
    {
        // The comparison is strict: of two spans with the same start, neither starts before the
        // other.
        return m_range.location < span(other).location;
    }
    bool endsAfter(const VKTLocator *other) const override
    {
        return VKTMaxNaturalRange(m_range) > VKTMaxNaturalRange(span(other));
    }
    // Shared ends count as enclosed, so a span encloses itself and any span of equal range.
    bool enclosesLocator(const VKTLocator *other) const override
    {
        const VKTNaturalRange o = span(other);
        return m_range.location <= o.location
            && VKTMaxNaturalRange(m_range) >= VKTMaxNaturalRange(o);
    }
    // True when the other's start lies strictly inside this span. For { 0, 5 } against { 3, 5 }, 0
    // < 3 and 5 > 3 hold; against { 5, 3 }, 5 > 5 fails, so touching is no overlap. The other's
    // end is not looked at, so a span that runs on past it also answers true.
    bool overlapsAtLocatorStart(const VKTLocator *other) const override
    {
        const VKTNaturalRange o = span(other);
        return m_range.location < o.location && VKTMaxNaturalRange(m_range) > o.location;
    }
    // The mirror of the test above, asking whether the other's end lies strictly inside this span.
    // { 3, 5 } against { 0, 5 } gives 3 < 5 and 8 > 5.
    bool overlapsAtLocatorEnd(const VKTLocator *other) const override
    {
        const VKTNaturalRange o = span(other);
        return m_range.location < VKTMaxNaturalRange(o)
            && VKTMaxNaturalRange(m_range) > VKTMaxNaturalRange(o);
    }

    bool isEqual(const VKTLocator *other) const override
    {
        // The cast alone would let a span equal a subclass object of the same range, while the
        // subclass's name keeps them apart. Comparing class names makes the answer the same from
        // both sides.
        const auto *span = dynamic_cast<const LocatorTestSpan *>(other);
        return span && span->className() == className() && span->m_range == m_range;
    }
    // Equal spans have equal ranges and so equal hashes. A subclass object of the same range
    // shares the hash without being equal, which hashed containers allow.
    size_t hash() const override { return qHash(m_range); }

private:
    // Every relation above reads the other's range through here, so an incompatible or null
    // locator raises before the static_cast, which relies on this check. The check is virtual:
    // called on a LocatorTestSubSpan, it also turns down a plain LocatorTestSpan.
    VKTNaturalRange span(const VKTLocator *other) const
    {
        if (!isOfReceiverClass(other))
            throw badComparisonException(other);
        return static_cast<const LocatorTestSpan *>(other)->m_range;
    }

    VKTNaturalRange m_range;
};

// Inherits the relations but narrows compatibility to its own class, so a span accepts this class
// while this class refuses a span.
class LocatorTestSubSpan : public LocatorTestSpan
{
public:
    using LocatorTestSpan::LocatorTestSpan;
    QString className() const override { return u"SubSpanLocator"_s; }
    bool isOfReceiverClass(const VKTLocator *other) const override
    {
        return dynamic_cast<const LocatorTestSubSpan *>(other) != nullptr;
    }
};

// Provides nothing but its name.
class LocatorTestBare : public VKTLocator
{
public:
    QString className() const override { return u"BareLocator"_s; }
    bool isOfReceiverClass(const VKTLocator *other) const override
    {
        return dynamic_cast<const LocatorTestBare *>(other) != nullptr;
    }
};

struct LocatorCompareCase
{
    const char *name;
    VKTNaturalRange receiver;
    VKTNaturalRange other;
    // The expected result of receiver.compare(other); the test expects its negation with the two
    // exchanged.
    int order;
};

class LocatorCompare : public ::testing::TestWithParam<LocatorCompareCase>
{
};

TEST_P(LocatorCompare, ByStartThenEnd)
{
    const LocatorTestSpan receiver(GetParam().receiver);
    const LocatorTestSpan other(GetParam().other);
    EXPECT_EQ(receiver.compare(other), GetParam().order);
    EXPECT_EQ(other.compare(receiver), -GetParam().order);
}

// The start decides first: { 1, 9 } sorts before { 3, 1 } although it ends later, at 10 against 4.
// Only equal starts bring in the ends, so the empty range { 3, 0 }, ending at 3, sorts before { 3,
// 4 }, ending at 7.
INSTANTIATE_TEST_SUITE_P(
    Locator, LocatorCompare,
    ::testing::Values(LocatorCompareCase { "EqualRanges", { 3, 4 }, { 3, 4 }, 0 },
                      LocatorCompareCase { "StartsEarlier", { 1, 9 }, { 3, 1 }, -1 },
                      LocatorCompareCase { "SameStartEndsEarlier", { 3, 2 }, { 3, 4 }, -1 },
                      LocatorCompareCase { "StartsLater", { 5, 1 }, { 3, 9 }, 1 },
                      LocatorCompareCase { "InsertionPointAtStart", { 3, 0 }, { 3, 4 }, -1 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Locator, CompareOfOtherKindsSortsByClassNameWithoutRaising)
{
    const LocatorTestSpan span({ 0, 1 });
    const LocatorTestBare bare;
    // "BareLocator" sorts before "SpanLocator"; the bare kind's relations would raise if called.
    EXPECT_EQ(span.compare(bare), 1);
    EXPECT_EQ(bare.compare(span), -1);
}

TEST(Locator, CompareOfAClassAndItsSubclassSortsByClassName)
{
    const LocatorTestSpan span({ 2, 3 });
    const LocatorTestSubSpan sub({ 2, 3 });
    // The span accepts its subclass but not the reverse; relating them by position would ask the
    // subclass about the span, which raises. They sort by class name instead, and consistently.
    EXPECT_EQ(span.compare(sub), -1);
    EXPECT_EQ(sub.compare(span), 1);
    // Shows that the refusal is one-sided: asking the span about its subclass is allowed. Only the
    // absence of an exception matters, so the answer is discarded.
    EXPECT_NO_THROW((void)span.startsBefore(&sub));
}

struct LocatorCooccurrenceCase
{
    const char *name;
    VKTNaturalRange receiver;
    VKTNaturalRange other;
    bool cooccurs;
};

class LocatorCooccurrence : public ::testing::TestWithParam<LocatorCooccurrenceCase>
{
};

// The span kind does not override cooccursLocator, so the root's answer rests on the span's
// relations. Those look from one side only, which is why each pair is asked both ways.
TEST_P(LocatorCooccurrence, IsSymmetricForSpans)
{
    const LocatorTestSpan receiver(GetParam().receiver);
    const LocatorTestSpan other(GetParam().other);
    EXPECT_EQ(receiver.cooccursLocator(&other), GetParam().cooccurs);
    EXPECT_EQ(other.cooccursLocator(&receiver), GetParam().cooccurs);
}

// SameStartLonger guards equal starts: neither span starts earlier, so overlapsAtLocatorStart is
// false both ways, and the answer must come from another relation, such as { 2, 9 } enclosing { 2,
// 3 }. In Enclosed the receiver lies wholly within the other, so no end of the other falls inside
// it.
INSTANTIATE_TEST_SUITE_P(
    Locator, LocatorCooccurrence,
    ::testing::Values(LocatorCooccurrenceCase { "SameRange", { 2, 5 }, { 2, 5 }, true },
                      LocatorCooccurrenceCase { "OnlyTouching", { 0, 5 }, { 5, 3 }, false },
                      LocatorCooccurrenceCase { "OverlapAtStart", { 0, 5 }, { 3, 5 }, true },
                      LocatorCooccurrenceCase { "Enclosed", { 2, 1 }, { 0, 5 }, true },
                      LocatorCooccurrenceCase { "SameStartLonger", { 2, 9 }, { 2, 3 }, true },
                      LocatorCooccurrenceCase { "Apart", { 0, 2 }, { 7, 2 }, false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Locator, IsEnclosedByAsksTheOther)
{
    const LocatorTestSpan inner({ 2, 1 });
    const LocatorTestSpan outer({ 0, 5 });
    // The answer is outer's enclosesLocator for inner: 0 <= 2 and 5 >= 3.
    EXPECT_TRUE(inner.isEnclosedByLocator(&outer));
    EXPECT_FALSE(outer.isEnclosedByLocator(&inner));
    EXPECT_FALSE(inner.isEnclosedByLocator(nullptr)); // a missing locator encloses nothing
}

// Runs the call and checks the exception in full. The user info is compared as a whole map, so an
// extra or missing key fails as well as a wrong class name. An exception of another type is not
// caught here and fails the test by itself.
void expectLocatorBadComparison(const std::function<void()> &relate, const QString &receiver,
                                const QString &other)
{
    try {
        relate();
        // Reached only when nothing was thrown; without it, a relation that silently answered
        // would pass.
        ADD_FAILURE() << "no exception";
    } catch (const Platform::Exception &e) {
        EXPECT_EQ(e.name(), u"NSBadComparisonException"_s);
        EXPECT_EQ(e.reason(), u"Can only compare locators of compatible types"_s);
        EXPECT_EQ(e.userInfo(),
                  (QVariantMap { { u"receiver class"_s, receiver }, { u"other class"_s, other } }));
    }
}

TEST(Locator, RelatingIncompatibleKindsRaisesBadComparison)
{
    const LocatorTestSpan span({ 0, 5 });
    const LocatorTestBare bare;
    expectLocatorBadComparison([&] { (void)span.startsBefore(&bare); }, u"SpanLocator"_s,
                               u"BareLocator"_s);
    // Null takes the same path as a foreign kind, with "(nil)" standing where the class name would
    // be.
    expectLocatorBadComparison([&] { (void)span.startsBefore(nullptr); }, u"SpanLocator"_s,
                               u"(nil)"_s);
    // Co-occurrence raises what its first test raises.
    expectLocatorBadComparison([&] { (void)span.cooccursLocator(&bare); }, u"SpanLocator"_s,
                               u"BareLocator"_s);
    // The static function returns the exception rather than raising it, so the lambda throws it.
    // With no receiver object, the root's own name is reported.
    expectLocatorBadComparison(
        [&] { throw VKTLocator::badComparisonExceptionForOtherLocator(nullptr); }, u"VKTLocator"_s,
        u"(nil)"_s);
}

struct LocatorAbstractCase
{
    const char *name;
    // One signature serves all operations; those without an argument ignore the second locator.
    std::function<void(const VKTLocator &, const VKTLocator *)> call;
};

class LocatorAbstract : public ::testing::TestWithParam<LocatorAbstractCase>
{
};

// Both locators are of the same bare kind, so incompatibility cannot be the cause. The name, the
// reason and the empty user info tell this exception apart from a bad comparison.
TEST_P(LocatorAbstract, RaisesMethodMustBeOverridden)
{
    const LocatorTestBare receiver;
    const LocatorTestBare other;
    try {
        GetParam().call(receiver, &other);
        ADD_FAILURE() << "no exception";
    } catch (const Platform::Exception &e) {
        EXPECT_EQ(e.name(), u"NSGenericException"_s);
        EXPECT_EQ(e.reason(), u"Method must be overridden"_s);
        EXPECT_TRUE(e.userInfo().isEmpty());
    }
}

using LocatorRef = const VKTLocator &;
using LocatorPtr = const VKTLocator *;

// Cooccurs differs from the other entries: spans get an answer from it without overriding it, so
// for the bare kind the exception comes from a relation it asks.
INSTANTIATE_TEST_SUITE_P(
    Locator, LocatorAbstract,
    ::testing::Values(
        LocatorAbstractCase { "StartsBefore",
                              [](LocatorRef l, LocatorPtr o) { (void)l.startsBefore(o); } },
        LocatorAbstractCase { "EndsAfter",
                              [](LocatorRef l, LocatorPtr o) { (void)l.endsAfter(o); } },
        LocatorAbstractCase { "StartEdge", [](LocatorRef l, LocatorPtr) { (void)l.startEdge(); } },
        LocatorAbstractCase { "EndEdge", [](LocatorRef l, LocatorPtr) { (void)l.endEdge(); } },
        LocatorAbstractCase { "AbsoluteSortIndex",
                              [](LocatorRef l, LocatorPtr) { (void)l.absoluteSortIndex(); } },
        LocatorAbstractCase { "Encloses",
                              [](LocatorRef l, LocatorPtr o) { (void)l.enclosesLocator(o); } },
        LocatorAbstractCase {
            "IsEquivalent", [](LocatorRef l, LocatorPtr o) { (void)l.isEquivalentToLocator(o); } },
        LocatorAbstractCase {
            "OverlapsAtStart",
            [](LocatorRef l, LocatorPtr o) { (void)l.overlapsAtLocatorStart(o); } },
        LocatorAbstractCase { "OverlapsAtEnd",
                              [](LocatorRef l, LocatorPtr o) { (void)l.overlapsAtLocatorEnd(o); } },
        LocatorAbstractCase { "Distance",
                              [](LocatorRef l, LocatorPtr o) { (void)l.distanceToLocator(o); } },
        LocatorAbstractCase { "HasZeroSize",
                              [](LocatorRef l, LocatorPtr) { (void)l.hasZeroSize(); } },
        LocatorAbstractCase { "Cooccurs",
                              [](LocatorRef l, LocatorPtr o) { (void)l.cooccursLocator(o); } }),
    [](const auto &info) { return std::string(info.param.name); });

// The two spans overlap from 3 to 5 and still merge to null. A foreign kind or a null argument
// gives the same answer, where the relations would raise.
TEST(Locator, MergeAnswersNoneAndNeverRaises)
{
    const LocatorTestSpan span({ 0, 5 });
    const LocatorTestSpan other({ 3, 5 });
    const LocatorTestBare bare;
    EXPECT_EQ(span.mergeWithLocator(&other), nullptr);
    EXPECT_EQ(span.mergeWithLocator(&bare), nullptr);
    EXPECT_EQ(bare.mergeWithLocator(nullptr), nullptr);
}

TEST(Locator, CopyOfAKindWithoutOneFailsASoftAssertion)
{
    // Must exist before copy() is called, so that the assertion's event is captured.
    Platform::CapturingDiagnosticsSink sink;
    const LocatorTestBare bare;
    // The assertion is soft: execution goes on and the caller receives null, so code that copies a
    // locator of such a kind has to expect it.
    EXPECT_EQ(bare.copy(), nullptr);
    // Stops the test on a mismatch, since first() on an empty list is not allowed.
    ASSERT_EQ(sink.events().size(), 1);
    EXPECT_EQ(sink.events().first().name, u"DebugAssert"_s);
    EXPECT_TRUE(sink.events()
                    .first()
                    .properties.value(u"AssertMessage"_s)
                    .toString()
                    .endsWith(u"FAILED ASSERTION: Subclasses must override this method."_s));

    const LocatorTestSpan span({ 4, 2 });
    const std::unique_ptr<VKTLocator> copy = span.copy();
    ASSERT_NE(copy, nullptr);
    // The copy must be a separate object with the same position, not another handle on the
    // original.
    EXPECT_NE(copy.get(), &span);
    EXPECT_EQ(copy->compare(span), 0);
}

TEST(Locator, EqualityAndHashReachTheKindThroughTheRoot)
{
    // Maps keyed by locators hold them as roots: the kind's own equality and hash must answer.
    const std::unique_ptr<VKTLocator> a
        = std::make_unique<LocatorTestSpan>(VKTNaturalRange { 2, 3 });
    const std::unique_ptr<VKTLocator> b
        = std::make_unique<LocatorTestSpan>(VKTNaturalRange { 2, 3 });
    const std::unique_ptr<VKTLocator> sub
        = std::make_unique<LocatorTestSubSpan>(VKTNaturalRange { 2, 3 });
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_EQ(a->hash(), b->hash());
    // The ranges match and the cast succeeds, so only the differing class names make this false.
    EXPECT_FALSE(a->isEqual(sub.get()));
    EXPECT_FALSE(a->isEqual(nullptr));

    // A kind without fields of its own is equal only to itself.
    const LocatorTestBare bare;
    // A second object of the same class with nothing to tell it apart, which shows that the root's
    // equality goes by identity and not by class.
    const LocatorTestBare otherBare;
    EXPECT_TRUE(bare.isEqual(&bare));
    EXPECT_FALSE(bare.isEqual(&otherBare));
    // The value itself is left open; it only has to stay the same between calls on one object.
    EXPECT_EQ(bare.hash(), bare.hash());
}

TEST(Locator, BaseIsNotSuitableForAgreement)
{
    // The question can be put to the class or to an object. The bare kind overrides neither form,
    // so both answers are the root's default.
    EXPECT_FALSE(VKTLocator::classIsSuitableForAgreement());
    EXPECT_FALSE(LocatorTestBare().isSuitableForAgreement());
}

} // namespace
