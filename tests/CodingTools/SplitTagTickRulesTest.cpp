// The split table's tick rules as one table of (mode, column, value, ticks before → after) over
// one quotation and two new codes, the selection applying a value to several quotations, the
// keys, and the working state: names added, removed and restored, the original's set under the
// code's current name whatever it was called before.

#include "CodingTools/VKTSplitTagAssignments.h"

#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/ObjectStore/ObjectModel.h"

#include <QUuid>

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

namespace Tick = VKTSplitTagTickRules;

// Object IDs stand in for quotations: the rules only compare them.
Platform::ObjectID quotationID(qint64 key)
{
    static const Platform::ObjectModel model = VKTProjectModel::currentManagedObjectModel();
    static const QUuid store = QUuid::createUuid();
    return Platform::ObjectID(model.entityNamed(VKTQuotation::entityName()), key, store);
}

// The ticks of one quotation as a string: "O" original, "A" and "B" the new codes, in that
// order ("OA" = the original and A, "" = none).
QString ticks(const VKTSplitTagAssignments &assignments, const Platform::ObjectID &quotation)
{
    QString result;
    if (Tick::value(assignments, quotation, 0))
        result += u'O';
    if (Tick::value(assignments, quotation, 2))
        result += u'A';
    if (Tick::value(assignments, quotation, 3))
        result += u'B';
    return result;
}

VKTSplitTagAssignments withTicks(const QString &before, const Platform::ObjectID &quotation)
{
    VKTSplitTagAssignments assignments;
    assignments.addTagNames({ u"A"_s, u"B"_s }, u"Trust"_s);
    if (before.contains(u'O'))
        assignments.mutableOriginalQuotations().insert(quotation);
    if (before.contains(u'A'))
        assignments.mutableQuotationsForTagName(u"A"_s).insert(quotation);
    if (before.contains(u'B'))
        assignments.mutableQuotationsForTagName(u"B"_s).insert(quotation);
    return assignments;
}

struct TickCase
{
    const char *name;
    bool exclusive;
    qint64 column;
    bool value;
    const char *before;
    const char *after;
};

} // namespace

TEST(SplitTagTickRules, OneTickOfOneQuotation)
{
    const TickCase cases[] = {
        { "first new tick leaves the original", false, 2, true, "O", "A" },
        { "second new tick keeps both", false, 3, true, "A", "AB" },
        { "second new tick leaves a re-ticked original", false, 3, true, "OA", "OAB" },
        { "clearing one of two new ticks", false, 2, false, "AB", "B" },
        { "last new tick cleared returns to the original", false, 3, false, "B", "O" },
        { "original ticked changes no other", false, 0, true, "A", "OA" },
        { "original cleared changes no other", false, 0, false, "OA", "A" },
        { "original cleared without new ticks leaves none", false, 0, false, "O", "" },
        { "clearing a tick that is not set", false, 2, false, "O", "O" },
        { "exclusive: new tick clears every other", true, 2, true, "OB", "A" },
        { "exclusive: original tick clears the new ones", true, 0, true, "AB", "O" },
        { "exclusive mode clearing leaves no set", true, 2, false, "A", "" },
        { "exclusive: clearing the original leaves none", true, 0, false, "O", "" },
        { "exclusive: clearing also clears the others", true, 3, false, "OAB", "" },
    };
    const Platform::ObjectID quotation = quotationID(1);
    for (const TickCase &row : cases) {
        SCOPED_TRACE(row.name);
        VKTSplitTagAssignments assignments = withTicks(QString::fromLatin1(row.before), quotation);
        EXPECT_TRUE(
            Tick::setTick(assignments, { quotation }, row.column, row.value, row.exclusive));
        EXPECT_EQ(ticks(assignments, quotation), QString::fromLatin1(row.after));
    }
}

TEST(SplitTagTickRules, ColumnsWithoutTicksAreRefused)
{
    const Platform::ObjectID quotation = quotationID(1);
    for (const qint64 column : { qint64(-1), qint64(1), qint64(4), qint64(11) }) {
        SCOPED_TRACE(column);
        VKTSplitTagAssignments assignments = withTicks(u"O"_s, quotation);
        EXPECT_FALSE(Tick::isTickColumn(assignments, column));
        EXPECT_FALSE(Tick::setTick(assignments, { quotation }, column, true, false));
        EXPECT_FALSE(Tick::value(assignments, quotation, column));
        EXPECT_EQ(ticks(assignments, quotation), u"O"_s);
    }
}

TEST(SplitTagTickRules, EveryTargetGetsTheValueOnItsOwnTicks)
{
    // One quotation already in A, one only with the original: ticking B for both takes the
    // second out of the original, the first keeps A.
    const Platform::ObjectID first = quotationID(1);
    const Platform::ObjectID second = quotationID(2);
    const Platform::ObjectID outside = quotationID(3);
    VKTSplitTagAssignments assignments;
    assignments.mutableOriginalQuotations() = { second, outside };
    assignments.addTagNames({ u"A"_s, u"B"_s }, u"Trust"_s);
    assignments.mutableQuotationsForTagName(u"A"_s).insert(first);
    ASSERT_TRUE(Tick::setTick(assignments, { first, second }, 3, true, false));
    EXPECT_EQ(ticks(assignments, first), u"AB"_s);
    EXPECT_EQ(ticks(assignments, second), u"B"_s);
    EXPECT_EQ(ticks(assignments, outside), u"O"_s);
}

TEST(SplitTagTickRules, SwitchingTheModeChangesNoTickAndGovernsLaterOnes)
{
    const Platform::ObjectID quotation = quotationID(1);
    VKTSplitTagAssignments assignments = withTicks(u"OAB"_s, quotation);
    // The mode is a parameter of every tick: nothing is rewritten when it changes.
    EXPECT_EQ(ticks(assignments, quotation), u"OAB"_s);
    ASSERT_TRUE(Tick::setTick(assignments, { quotation }, 2, true, true));
    EXPECT_EQ(ticks(assignments, quotation), u"A"_s);
}

TEST(SplitTagTickRules, Keys)
{
    EXPECT_EQ(Tick::columnForKey(u" "_s), 0);
    EXPECT_EQ(Tick::columnForKey(u"1"_s), 2);
    EXPECT_EQ(Tick::columnForKey(u"9"_s), 10);
    for (const QString &other : { u"0"_s, u"a"_s, u"  "_s, u""_s, u"12"_s })
        EXPECT_EQ(Tick::columnForKey(other), std::nullopt) << other.toStdString();

    const Platform::ObjectID quotation = quotationID(1);
    const VKTSplitTagAssignments assignments = withTicks(u"A"_s, quotation);
    // The opposite of the tick, or always set in the exclusive mode.
    EXPECT_FALSE(Tick::valueForKey(assignments, quotation, 2, false));
    EXPECT_TRUE(Tick::valueForKey(assignments, quotation, 3, false));
    EXPECT_TRUE(Tick::valueForKey(assignments, quotation, 2, true));
}

TEST(SplitTagAssignments, NamesAddedOnceNeverTheOriginalsOrEmpty)
{
    VKTSplitTagAssignments assignments({ quotationID(1) });
    EXPECT_TRUE(assignments.addTagNames({ u"A"_s, u"Trust"_s, u""_s, u"A"_s, u"a"_s }, u"Trust"_s));
    EXPECT_EQ(assignments.tagNames(), QStringList({ u"A"_s, u"a"_s }));
    EXPECT_FALSE(assignments.addTagNames({ u"A"_s }, u"Trust"_s));
    EXPECT_TRUE(assignments.quotationsForTagName(u"a"_s).isEmpty());

    // A removed name's quotations do not return to the original code.
    ASSERT_TRUE(Tick::setTick(assignments, { quotationID(1) }, 2, true, false));
    EXPECT_TRUE(assignments.removeTagName(u"A"_s));
    EXPECT_FALSE(assignments.removeTagName(u"A"_s));
    EXPECT_TRUE(assignments.originalQuotations().isEmpty());
    EXPECT_EQ(assignments.tagNames(), QStringList({ u"a"_s }));
}

TEST(SplitTagAssignments, RestoredNamesStartEmptyAndDropTheOriginalsName)
{
    VKTSplitTagAssignments assignments({ quotationID(1), quotationID(2) });
    assignments.addTagNames({ u"Old"_s }, u"Trust"_s);
    assignments.mutableQuotationsForTagName(u"Old"_s).insert(quotationID(1));
    assignments.restoreTagNames({ u"A"_s, u"Trust"_s, u"A"_s, u""_s, u"B"_s }, u"Trust"_s);
    EXPECT_EQ(assignments.tagNames(), QStringList({ u"A"_s, u"B"_s }));
    EXPECT_TRUE(assignments.quotationsForTagName(u"A"_s).isEmpty());
    EXPECT_TRUE(assignments.quotationsForTagName(u"Old"_s).isEmpty());
    EXPECT_EQ(assignments.originalQuotations().size(), 2);
}

TEST(SplitTagAssignments, TheOriginalsSetGoesUnderTheCodesCurrentName)
{
    // The code was renamed while the split was edited: its set goes under the new name, and a
    // new code named like a column identifier stays a new code.
    VKTSplitTagAssignments assignments({ quotationID(1), quotationID(2) });
    assignments.addTagNames({ u"VKTSplitTagTableColumnOriginalTag"_s }, u"Trust"_s);
    ASSERT_TRUE(Tick::setTick(assignments, { quotationID(2) }, 2, true, false));
    const auto resolve = [](const Platform::ObjectID &id) -> int * {
        static int one = 1, two = 2;
        return id == quotationID(1) ? &one : id == quotationID(2) ? &two : nullptr;
    };
    const QMap<QString, QList<int *>> argument
        = assignments.splitArgument<int>(u"Trust (renamed)"_s, resolve);
    EXPECT_EQ(argument.keys(),
              QStringList({ u"Trust (renamed)"_s, u"VKTSplitTagTableColumnOriginalTag"_s }));
    ASSERT_EQ(argument.value(u"Trust (renamed)"_s).size(), 1);
    EXPECT_EQ(*argument.value(u"Trust (renamed)"_s).first(), 1);
    ASSERT_EQ(argument.value(u"VKTSplitTagTableColumnOriginalTag"_s).size(), 1);
    EXPECT_EQ(*argument.value(u"VKTSplitTagTableColumnOriginalTag"_s).first(), 2);

    // A quotation deleted since is left out.
    assignments.mutableOriginalQuotations().insert(quotationID(9));
    EXPECT_EQ(assignments.splitArgument<int>(u"Trust"_s, resolve).value(u"Trust"_s).size(), 1);
}
