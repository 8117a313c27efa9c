// Ordered sets: the position index must follow every edit, so each case edits and then checks
// both the order and indexOf() for every value — a stale position after an insert or a removal
// in the middle is the fault these catch. Duplicates must be refused, also by replace().

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/OrderedSet.h"

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

using Strings = OrderedSet<QString>;

// Order and positions agree.
void expectConsistent(const Strings &set, const QStringList &expected)
{
    // Checking the order alone would miss a stale index, and checking positions alone would miss
    // an extra value, so the list, the count and each lookup are compared.
    EXPECT_EQ(set.values(), expected);
    EXPECT_EQ(set.count(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(set.indexOf(expected[i]), i) << expected[i].toStdString();
        EXPECT_TRUE(set.contains(expected[i]));
    }
}

struct OrderedEditCase
{
    const char *name;
    // Runs on a fresh set of a, b, c and d and returns what the edit reported.
    std::function<bool(Strings &)> edit;
    // True when the set accepted the edit, false when it refused. After a refusal the expected
    // list is the untouched original.
    bool answer;
    QStringList after;
};

class OrderedSetEdit : public ::testing::TestWithParam<OrderedEditCase>
{
};

TEST_P(OrderedSetEdit, KeepsOrderAndPositions)
{
    Strings set { u"a"_s, u"b"_s, u"c"_s, u"d"_s };
    // The edit has to come first, as the consistency check looks at the set it leaves behind.
    EXPECT_EQ(GetParam().edit(set), GetParam().answer);
    expectConsistent(set, GetParam().after);
}

// Edits in the middle shift every later position. Inserting x at 2 moves c from 2 to 3 and d from
// 3 to 4; removing b moves c from 2 to 1 and d from 3 to 2. Position 4, equal to the count, is
// valid for an insert and acts as an append. Replacing b with b succeeds because the only equal
// value is the one being replaced, while replacing b with d is refused because d already stands at
// position 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderedSetEdit,
    ::testing::Values(OrderedEditCase { "AppendNew",
                                        [](Strings &s) { return s.append(u"e"_s); },
                                        true,
                                        { u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s } },
                      OrderedEditCase { "AppendDuplicate",
                                        [](Strings &s) { return s.append(u"b"_s); },
                                        false,
                                        { u"a"_s, u"b"_s, u"c"_s, u"d"_s } },
                      OrderedEditCase { "InsertAtFront",
                                        [](Strings &s) { return s.insert(0, u"x"_s); },
                                        true,
                                        { u"x"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s } },
                      OrderedEditCase { "InsertInMiddle",
                                        [](Strings &s) { return s.insert(2, u"x"_s); },
                                        true,
                                        { u"a"_s, u"b"_s, u"x"_s, u"c"_s, u"d"_s } },
                      OrderedEditCase { "InsertAtEnd",
                                        [](Strings &s) { return s.insert(4, u"x"_s); },
                                        true,
                                        { u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"x"_s } },
                      OrderedEditCase { "InsertDuplicate",
                                        [](Strings &s) { return s.insert(0, u"d"_s); },
                                        false,
                                        { u"a"_s, u"b"_s, u"c"_s, u"d"_s } },
                      OrderedEditCase { "RemoveMiddle",
                                        [](Strings &s) { return s.remove(u"b"_s); },
                                        true,
                                        { u"a"_s, u"c"_s, u"d"_s } },
                      OrderedEditCase { "RemoveAbsent",
                                        [](Strings &s) { return s.remove(u"z"_s); },
                                        false,
                                        { u"a"_s, u"b"_s, u"c"_s, u"d"_s } },
                      OrderedEditCase { "RemoveAtFront",
                                        [](Strings &s) {
                                            // The result of removeAt() is not examined here, so
                                            // the lambda answers true itself to fit the common
                                            // signature. Only the resulting order and positions
                                            // test this case.
                                            s.removeAt(0);
                                            return true;
                                        },
                                        true,
                                        { u"b"_s, u"c"_s, u"d"_s } },
                      OrderedEditCase { "ReplaceWithNew",
                                        [](Strings &s) { return s.replace(1, u"x"_s); },
                                        true,
                                        { u"a"_s, u"x"_s, u"c"_s, u"d"_s } },
                      OrderedEditCase { "ReplaceWithItself",
                                        [](Strings &s) { return s.replace(1, u"b"_s); },
                                        true,
                                        { u"a"_s, u"b"_s, u"c"_s, u"d"_s } },
                      OrderedEditCase { "ReplaceWithValueElsewhere",
                                        [](Strings &s) { return s.replace(1, u"d"_s); },
                                        false,
                                        { u"a"_s, u"b"_s, u"c"_s, u"d"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

// A replacement has to drop the old value from the index as well as enter the new one; otherwise
// the set would go on claiming to contain a value that is no longer in its list.
TEST(OrderedSet, ReplacedValueIsForgotten)
{
    Strings set { u"a"_s, u"b"_s };
    set.replace(0, u"x"_s);
    EXPECT_FALSE(set.contains(u"a"_s));
    EXPECT_EQ(set.indexOf(u"a"_s), NotFound);
    // A leftover index entry for a would make this append look like a duplicate and be refused.
    EXPECT_TRUE(set.append(u"a"_s)) << "the old value may come back";
    // The returning value takes a new place at the end, position 2, and not its former position 0.
    expectConsistent(set, { u"x"_s, u"b"_s, u"a"_s });
}

TEST(OrderedSet, OutOfBoundsPositionsThrow)
{
    // With one value, position 0 is the only one that can be read, replaced or removed.
    Strings set { u"a"_s };
    EXPECT_THROW(set.at(1), InternalInconsistency);
    // An insert may also name the position just past the end, so 1 would be accepted here and 2 is
    // the first one refused.
    EXPECT_THROW(set.insert(2, u"x"_s), InternalInconsistency);
    EXPECT_THROW(set.insert(-1, u"x"_s), InternalInconsistency);
    EXPECT_THROW(set.replace(1, u"x"_s), InternalInconsistency);
    EXPECT_THROW(set.removeAt(-1), InternalInconsistency);
    // An empty set has no first value to return, so this throws just as a bad position does.
    EXPECT_THROW(Strings().first(), InternalInconsistency);
    // None of the refused calls may leave a trace: the bounds have to be checked before either the
    // list or the index is changed.
    expectConsistent(set, { u"a"_s });
}

TEST(OrderedSet, EqualityNeedsSameOrder)
{
    EXPECT_EQ(Strings({ u"a"_s, u"b"_s }), Strings({ u"a"_s, u"b"_s }));
    EXPECT_NE(Strings({ u"a"_s, u"b"_s }), Strings({ u"b"_s, u"a"_s }));
    // The first occurrence keeps its place. Keeping the last one instead would give b, a, which
    // the comparison above shows to be a different set.
    EXPECT_EQ(Strings({ u"a"_s, u"b"_s, u"a"_s }), Strings({ u"a"_s, u"b"_s }))
        << "duplicates in the initializer collapse";
}

} // namespace
