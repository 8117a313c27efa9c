// The relations that the three text kinds share, each case run against every kind: the cases are
// the orderings that decide how quotations sort, overlap and co-occur, with the boundaries that
// matter (touching stretches, equal starts or ends, empty ranges, a range inside another), and
// each kind relating to the two others raises.

#include "TestSupport/TavrelTest.h"

#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "PositionsPrinters.h"

#include <functional>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

using TextRelationsFactory = std::function<std::unique_ptr<VKTLocator>(quint64, quint64)>;

// A text kind under test: a name, used in test names and to tell kinds apart, and a factory that
// hides how its locator is made from a location and a length.
struct TextRelationsKind
{
    const char *name;
    TextRelationsFactory make;
};

const TextRelationsKind textRelationsKinds[] = {
    { "Text",
      [](quint64 location, quint64 length) -> std::unique_ptr<VKTLocator> {
          return VKTTextLocator::locatorWithNaturalRange({ location, length });
      } },
    { "CodeUnit",
      [](quint64 location, quint64 length) -> std::unique_ptr<VKTLocator> {
          // Platform::Range is signed while the cases use unsigned natural ranges. The NoneRanges
          // case sends NotFound through quint64, and the cast here turns it back into the signed
          // value.
          return VKTCodeUnitTextLocator::locatorWithCodeUnitRange(
              Platform::Range(qint64(location), qint64(length)));
      } },
    { "QHTML1",
      [](quint64 location, quint64 length) -> std::unique_ptr<VKTLocator> {
          return VKTQHTML1TextLocator::locatorWithNaturalRange({ location, length });
      } },
};

// A pair of ranges with the answer to each relation, always asked of receiver about other. Most
// relations are not symmetric, so a situation often appears twice with the ranges swapped.
struct TextRelationsCase
{
    const char *name;
    VKTNaturalRange receiver;
    VKTNaturalRange other;
    // Strict: equal starts give false.
    bool startsBefore;
    bool endsAfter;
    bool encloses;
    bool equivalent;
    bool overlapsAtStart;
    // Equal starts do not rule this out: { 4, 6 } against { 4, 2 } runs on to 10, past the other's
    // end at 6, and counts.
    bool overlapsAtEnd;
    // The first number is -1 when the receiver lies before the other, 1 when after and -2 when
    // they overlap; the second is the gap. { 0, 5 } and { 8, 2 } give { -1, 3 }, as 8 - 5 is 3;
    // touching ranges have gap 0.
    VKTComparisonResult distance;
    // Touching is not enough for two ranges with content, but an empty range at the other's start
    // or end does co-occur with it.
    bool cooccurs;
    // The start decides first, then the length: { 4, 2 } sorts before { 4, 6 }, and { 5, 10 }
    // after { 0, 10 }.
    int order;
};

class TextRelations
    : public ::testing::TestWithParam<std::tuple<TextRelationsKind, TextRelationsCase>>
{
};

TEST_P(TextRelations, AnswerOnTheRange)
{
    const auto &[kind, c] = GetParam();
    // Both locators come from the same factory, since relating different kinds raises.
    const std::unique_ptr<VKTLocator> r = kind.make(c.receiver.location, c.receiver.length);
    const std::unique_ptr<VKTLocator> o = kind.make(c.other.location, c.other.length);
    EXPECT_EQ(r->startsBefore(o.get()), c.startsBefore);
    EXPECT_EQ(r->endsAfter(o.get()), c.endsAfter);
    EXPECT_EQ(r->enclosesLocator(o.get()), c.encloses);
    EXPECT_EQ(r->isEquivalentToLocator(o.get()), c.equivalent);
    EXPECT_EQ(r->overlapsAtLocatorStart(o.get()), c.overlapsAtStart);
    EXPECT_EQ(r->overlapsAtLocatorEnd(o.get()), c.overlapsAtEnd);
    EXPECT_EQ(r->distanceToLocator(o.get()), c.distance);
    EXPECT_EQ(r->cooccursLocator(o.get()), c.cooccurs);
    EXPECT_EQ(r->compare(*o), c.order);
    EXPECT_EQ(r->hasZeroSize(), c.receiver.length == 0);
}

// clang-format off
const TextRelationsCase textRelationsCases[] = {
    //                 receiver  other     before after  encl   equiv  ovStart ovEnd  distance   cooc   order
    { "EnclosesSameStart", { 4, 6 }, { 4, 2 }, false, true,  true,  false, false, true,  { -2, 0 }, true,  1 },
    { "EnclosedSameStart", { 4, 2 }, { 4, 6 }, false, false, false, false, false, false, { -2, 0 }, true,  -1 },
    { "OverlapsAtStart",   { 0, 10 }, { 5, 10 }, true, false, false, false, true,  false, { -2, 0 }, true,  -1 },
    { "OverlapsAtEnd",     { 5, 10 }, { 0, 10 }, false, true, false, false, false, true,  { -2, 0 }, true,  1 },
    { "SameStartShorter",  { 0, 10 }, { 0, 15 }, false, false, false, false, false, false, { -2, 0 }, true, -1 },
    { "Before",            { 0, 5 }, { 8, 2 }, true,  false, false, false, false, false, { -1, 3 }, false, -1 },
    { "After",             { 8, 2 }, { 0, 5 }, false, true,  false, false, false, false, { 1, 3 },  false, 1 },
    { "TouchingBefore",    { 0, 5 }, { 5, 2 }, true,  false, false, false, false, false, { -1, 0 }, false, -1 },
    { "TouchingAfter",     { 5, 2 }, { 0, 5 }, false, true,  false, false, false, false, { 1, 0 },  false, 1 },
    { "Overlap",           { 0, 5 }, { 3, 4 }, true,  false, false, false, true,  false, { -2, 0 }, true,  -1 },
    { "Equal",             { 2, 3 }, { 2, 3 }, false, false, true,  true,  false, false, { -2, 0 }, true,  0 },
    { "EmptyAtOtherStart", { 5, 0 }, { 5, 3 }, false, false, false, false, false, false, { -1, 0 }, true,  -1 },
    { "EmptyInside",       { 6, 0 }, { 5, 3 }, false, false, false, false, false, false, { -2, 0 }, true,  1 },
    { "EmptyAtOtherEnd",   { 8, 0 }, { 5, 3 }, false, false, false, false, false, false, { 1, 0 },  true,  1 },
    { "BothEmpty",         { 5, 0 }, { 5, 0 }, false, false, true,  true,  false, false, { -1, 0 }, true,  0 },
    { "NoneRanges",        { quint64(Platform::NotFound), 0 }, { quint64(Platform::NotFound), 0 },
                                              false, false, true,  true,  false, false, { -1, 0 }, true,  0 },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Kinds, TextRelations,
                         ::testing::Combine(::testing::ValuesIn(textRelationsKinds),
                                            ::testing::ValuesIn(textRelationsCases)),
                         [](const auto &info) {
                             // Gives names such as Text_Before, unique because kind names and case
                             // names are each unique.
                             return std::string(std::get<0>(info.param).name) + "_"
                                 + std::get<1>(info.param).name;
                         });

class TextRelationsAcrossKinds : public ::testing::TestWithParam<TextRelationsKind>
{
};

TEST_P(TextRelationsAcrossKinds, RaiseForEveryOtherKind)
{
    // Both sides get the same range, so the class is the only thing that can cause the outcomes
    // below.
    const std::unique_ptr<VKTLocator> receiver = GetParam().make(0, 5);
    for (const TextRelationsKind &otherKind : textRelationsKinds) {
        const std::unique_ptr<VKTLocator> other = otherKind.make(0, 5);
        // Compared as strings, because comparing the two char pointers would compare addresses.
        if (std::string(otherKind.name) == GetParam().name)
            continue;
        // Caught by hand rather than with EXPECT_THROW, so that the exception's name and the two
        // class names it carries can be checked.
        try {
            (void)receiver->startsBefore(other.get());
            ADD_FAILURE() << "no exception against " << otherKind.name;
        } catch (const Platform::Exception &e) {
            EXPECT_EQ(e.name(), u"NSBadComparisonException"_s);
            EXPECT_EQ(e.userInfo().value(u"receiver class"_s).toString(), receiver->className());
            EXPECT_EQ(e.userInfo().value(u"other class"_s).toString(), other->className());
        }
        EXPECT_THROW((void)receiver->distanceToLocator(other.get()), Platform::Exception);
        EXPECT_THROW((void)receiver->isEquivalentToLocator(other.get()), Platform::Exception);
        // Merging is the exception among these calls: it answers null for another kind instead of
        // raising.
        EXPECT_EQ(receiver->mergeWithLocator(other.get()), nullptr);
        // Sorting never raises: different kinds order by class name.
        EXPECT_NE(receiver->compare(*other), 0);
        // Swapping the sides must flip the sign, or a sort over mixed kinds would have no
        // consistent order.
        EXPECT_EQ(receiver->compare(*other), -other->compare(*receiver));
    }
    EXPECT_THROW((void)receiver->enclosesLocator(nullptr), Platform::Exception);
}

TEST_P(TextRelationsAcrossKinds, EdgesSitAtTheRangeEnds)
{
    // This range ends at 4 + 6 = 10, exactly where the empty one starts and ends, so three of the
    // four edges compare as equal.
    const std::unique_ptr<VKTLocator> locator = GetParam().make(4, 6);
    const std::unique_ptr<VKTLocator> later = GetParam().make(10, 0);
    EXPECT_EQ(locator->startEdge()->compare(*locator->endEdge()), -1);
    EXPECT_EQ(locator->endEdge()->compare(*later->startEdge()), 0);
    EXPECT_EQ(later->endEdge()->compare(*locator->endEdge()), 0);
    // The edge's class name follows the locator's. Edges of different classes are ordered by that
    // name, so it affects sorting.
    EXPECT_EQ(locator->startEdge()->className(), locator->className() + u"Edge"_s);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TextRelationsAcrossKinds, ::testing::ValuesIn(textRelationsKinds),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
