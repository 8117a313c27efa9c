// Block operations on the four collection kinds. The cases are the documented edges where the
// kinds differ: nil results (one null marker per element in a list, one in all for a set), merging
// only results of the collection's own kind, the last merged value winning in a dictionary, the
// VALUE (not the key) from first on a dictionary, the stop flag ending a walk after the current
// element, and the empty-collection answers of any and all.

#include "TestSupport/TavrelTest.h"

#include "Common/Blocks/NSArray+VKTBlocks.h"
#include "Common/Blocks/NSDictionary+VKTBlocks.h"
#include "Common/Blocks/NSOrderedSet+VKTBlocks.h"
#include "Common/Blocks/NSSet+VKTBlocks.h"
#include "Platform/Foundation/Assertions.h"

using namespace VKTBlocks;
using namespace Qt::StringLiterals;
using Platform::OrderedSet;

namespace {

// A nil result still takes up a place in the list, so positions in the result match positions in
// the input.
TEST(ArrayBlocks, MapKeepsCountWithNullMarker)
{
    const QList<int> numbers { 1, 2, 3 };
    // An invalid QVariant is how a block returns nil. Both branches are spelled as QVariant so
    // that the lambda has one return type.
    const QVariantList mapped = vkt_map(numbers, [](const int &n, quint64, bool *) {
        return n == 2 ? QVariant() : QVariant(n * 10);
    });
    ASSERT_EQ(mapped.size(), 3);
    EXPECT_EQ(mapped.at(0), QVariant(10));
    EXPECT_TRUE(Platform::isNullMarker(mapped.at(1)));
    EXPECT_EQ(mapped.at(2), QVariant(30));
}

TEST(ArrayBlocks, MapStopsAfterElementThatSetsFlag)
{
    const QList<int> numbers { 1, 2, 3, 4 };
    // The flag is set while 2 is being handled, and the result of that same call is still kept.
    // The list is therefore 1, 2 rather than just 1, and 3 and 4 are not visited.
    const QVariantList mapped = vkt_map(numbers, [](const int &n, quint64 index, bool *stop) {
        *stop = index == 1;
        return QVariant(n);
    });
    EXPECT_EQ(mapped, (QVariantList { 1, 2 }));
}

TEST(ArrayBlocks, FlatMapMergesListsSkipsNil)
{
    const QList<int> numbers { 1, 2 };
    EXPECT_EQ(vkt_flatMap(numbers,
                          [](const int &n, quint64, bool *) {
                              // Merging goes one level deep and keeps the order: 1 gives 1, 1 and
                              // 2 gives 2, 2, joined end to end.
                              return QVariant(QVariantList { n, n });
                          }),
              (QVariantList { 1, 1, 2, 2 }));
    // Unlike vkt_map, a nil result here leaves no null marker behind, so nothing but nils gives an
    // empty list.
    EXPECT_TRUE(
        vkt_flatMap(numbers, [](const int &, quint64, bool *) { return QVariant(); }).isEmpty());
    // Only the list's own kind is merged: a set result is one element.
    const QVariantList nested = vkt_flatMap(numbers, [](const int &n, quint64, bool *) {
        return QVariant::fromValue(QSet<QVariant> { n });
    });
    EXPECT_EQ(nested.size(), 2);
}

TEST(ArrayBlocks, FirstFilterAnyAllReduce)
{
    const QList<int> numbers { 5, 8, 10, 12 };
    const auto even = [](const int &n, quint64, bool *) { return n % 2 == 0; };
    // 5 is odd, so 8 is the first match. The optional keeps "no match" apart from a matching
    // element that happens to be 0.
    EXPECT_EQ(vkt_first(numbers, even), std::optional<int>(8));
    EXPECT_EQ(vkt_filter(numbers, even), (QList<int> { 8, 10, 12 }));
    EXPECT_TRUE(vkt_any(numbers, even));
    EXPECT_FALSE(vkt_all(numbers, even));
    EXPECT_EQ(vkt_first(numbers, [](const int &, quint64, bool *) { return false; }), std::nullopt);
    // Starts from 0 and adds 5, 8, 10 and 12, which makes 35.
    EXPECT_EQ(vkt_reduce(numbers, 0, [](const int &sum, const int &n) { return sum + n; }), 35);

    const QList<int> empty;
    EXPECT_TRUE(vkt_all(empty, even));
    EXPECT_FALSE(vkt_any(empty, even));
    // The block would return nil if it were called, so getting the initial value back shows that
    // an empty list never reaches it.
    EXPECT_EQ(vkt_reduce(empty, QVariant(u"start"_s),
                         [](const QVariant &, const int &) { return QVariant(); }),
              QVariant(u"start"_s));
}

TEST(ArrayBlocks, ReduceHandsNilOn)
{
    const QList<int> numbers { 1, 2, 3 };
    QVariantList seen;
    // Records what each call is handed, not what it returns. The call for 1 gets 0 and returns
    // nil, the call for 2 gets that nil and returns 2, and the call for 3 gets 2. The last result,
    // 3, is handed to no further call and so is missing from the list.
    vkt_reduce(numbers, QVariant(0), [&](const QVariant &accumulator, const int &n) {
        seen.append(accumulator);
        return n == 1 ? QVariant() : QVariant(n);
    });
    EXPECT_EQ(seen, (QVariantList { 0, QVariant(), 2 }));
}

TEST(ArrayBlocks, EachAndAllStopEarly)
{
    QList<quint64> visited;
    // The flag is raised at index 2, so that index is still recorded while 3 and 4 are not.
    vkt_each(QList<int> { 1, 2, 3, 4, 5 }, [&](const int &, quint64 index, bool *stop) {
        visited.append(index);
        *stop = index == 2;
    });
    EXPECT_EQ(visited, (QList<quint64> { 0, 1, 2 }));
    int calls = 0;
    // This block leaves the stop flag alone: the walk must end because the answer is settled. 1
    // passes, 2 fails and 3 is not asked, hence two calls.
    EXPECT_FALSE(vkt_all(QList<int> { 1, 2, 3 }, [&](const int &n, quint64, bool *) {
        ++calls;
        return n != 2;
    }));
    EXPECT_EQ(calls, 2);
}

TEST(ArrayBlocks, MissingBlockAsserts)
{
    // Caught by hand instead of with EXPECT_THROW because the reason text is compared as well.
    try {
        vkt_each(QList<int> { 1 }, ElementBlock<int>());
        // Reached if vkt_each returns without throwing. FAIL leaves the test at once, so the
        // checks below do not run then.
        FAIL();
    } catch (const Platform::InternalInconsistency &e) {
        EXPECT_EQ(e.reason(), u"Invalid parameter not satisfying: block != nil"_s);
    }
    EXPECT_THROW(vkt_any(QSet<int> { 1 }, MemberPredicate<int>()), Platform::InternalInconsistency);
    // The map is empty, so the predicate would never be called. The exception has to come from a
    // check made before the walk starts.
    EXPECT_THROW((void)vkt_filter(QMap<int, int> {}, EntryPredicate<int, int>()),
                 Platform::InternalInconsistency);
}

TEST(OrderedSetBlocks, FilterAndFlatMap)
{
    // Deliberately not in ascending order, so a result that was sorted instead of kept in
    // insertion order would show.
    const OrderedSet<int> numbers { 3, 1, 2 };
    EXPECT_EQ(vkt_filter(numbers, [](const int &n, quint64, bool *) { return n > 5; }),
              OrderedSet<int>());
    EXPECT_EQ(vkt_filter(numbers, [](const int &n, quint64, bool *) { return n != 1; }),
              (OrderedSet<int> { 3, 2 }));
    // 3 adds 3 and 2, then 1 adds just 1 because 2 is already there, and 2 adds nothing. A
    // repeated member keeps its first place, which gives 3, 2, 1.
    const OrderedSet<QVariant> merged = vkt_flatMap(numbers, [](const int &n, quint64, bool *) {
        return QVariant::fromValue(OrderedSet<QVariant> { n, 2 });
    });
    EXPECT_EQ(merged.values(), (QList<QVariant> { 3, 2, 1 }));
    const OrderedSet<QVariant> mapped
        = vkt_map(numbers, [](const int &, quint64, bool *) { return QVariant(); });
    // Three nil results become three equal null markers, and an ordered set holds equal members
    // once.
    EXPECT_EQ(mapped.count(), 1);
    // Matches on the position, not the value: index 2 holds the element 2, the last one inserted.
    EXPECT_EQ(vkt_first(numbers, [](const int &, quint64 index, bool *) { return index == 2; }),
              std::optional<int>(2));
}

TEST(SetBlocks, NilResultsCollapseToOneNullMarker)
{
    const QSet<int> numbers { 1, 2, 3 };
    // 1 stays 1 while 2 and 3 both give nil, so the result is 1 and a single marker.
    const QSet<QVariant> mapped
        = vkt_map(numbers, [](const int &n, bool *) { return n == 1 ? QVariant(1) : QVariant(); });
    EXPECT_EQ(mapped.size(), 2);
    EXPECT_TRUE(mapped.contains(Platform::nullMarker()));
    // The sets 1, 0 and 2, 0 and 3, 0 share the 0, which leaves four members in the union.
    const QSet<QVariant> united = vkt_flatMap(numbers, [](const int &n, bool *) {
        return QVariant::fromValue(QSet<QVariant> { n, 0 });
    });
    EXPECT_EQ(united, (QSet<QVariant> { 0, 1, 2, 3 }));
    // A list yielded while flat-mapping a set is one member.
    EXPECT_EQ(vkt_flatMap(QSet<int> { 1 },
                          [](const int &, bool *) {
                              // Merging the list would give two members, so a size of 1 shows it
                              // was kept whole.
                              return QVariant(QVariantList { 1, 2 });
                          })
                  .size(),
              1);
    EXPECT_EQ(vkt_filter(numbers, [](const int &n, bool *) { return n > 1; }),
              (QSet<int> { 2, 3 }));
    EXPECT_TRUE(vkt_all(QSet<int> {}, [](const int &, bool *) { return false; }));
    // QSet has no defined iteration order. A sum does not depend on it, so the result is 6
    // whichever element comes first.
    EXPECT_EQ(vkt_reduce(numbers, 0, [](const int &a, const int &n) { return a + n; }), 6);
}

TEST(DictionaryBlocks, FirstAnswersValue)
{
    const QMap<QString, int> ages { { u"ann"_s, 30 }, { u"bob"_s, 40 } };
    EXPECT_EQ(vkt_first(ages, [](const QString &key, const int &) { return key == u"bob"; }),
              std::optional<int>(40));
    EXPECT_EQ(vkt_first(ages, [](const QString &, const int &) { return false; }), std::nullopt);
    EXPECT_EQ(vkt_filter(ages, [](const QString &, const int &age) { return age > 35; }),
              (QMap<QString, int> { { u"bob"_s, 40 } }));
    // The same condition is used for any and all: ann's 30 meets it and bob's 40 does not, so the
    // two must disagree.
    EXPECT_TRUE(vkt_any(ages, [](const QString &, const int &age) { return age == 30; }));
    EXPECT_FALSE(vkt_all(ages, [](const QString &, const int &age) { return age == 30; }));
}

TEST(DictionaryBlocks, FlatMapLastMergedValueWins)
{
    const QMap<QString, int> entries { { u"a"_s, 1 }, { u"b"_s, 2 } };
    // Both entries write the key "shared". QMap iterates in ascending key order, so the value from
    // "b" is merged after the one from "a" and 2 remains.
    const QMap<QString, QVariant> merged
        = vkt_flatMap(entries, [](const QString &key, const int &value) {
              return QVariant::fromValue(
                  QMap<QString, QVariant> { { u"shared"_s, value }, { key, key } });
          });
    EXPECT_EQ(merged.value(u"shared"_s), QVariant(2));
    EXPECT_EQ(merged.value(u"a"_s), QVariant(u"a"_s));
    // The keys are "a", "b" and the one "shared" that both entries wrote.
    EXPECT_EQ(merged.size(), 3);

    const QMap<QString, QVariant> mapped = vkt_map(entries, [](const QString &, const int &value) {
        return value == 1 ? QVariant() : QVariant(value);
    });
    // A nil result does not drop its entry: the key "a" stays and holds the null marker.
    EXPECT_EQ(mapped.keys(), entries.keys());
    EXPECT_TRUE(Platform::isNullMarker(mapped.value(u"a"_s)));

    // The block returns a plain number rather than a dictionary, so there is nothing to merge and
    // the result is stored under the entry's own key: 1 now holds 2 + 1.
    const QHash<int, int> hash { { 1, 2 } };
    const QHash<int, QVariant> other
        = vkt_flatMap(hash, [](const int &, const int &v) { return QVariant(v + 1); });
    EXPECT_EQ(other.value(1), QVariant(3));
}

} // namespace
