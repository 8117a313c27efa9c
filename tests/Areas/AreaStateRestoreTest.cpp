// Saved area state as untrusted input, restored into a fixed tree (a side-by-side split of a
// stacked split { box { leaf }, collapsible leaf }, a box { leaf } and a collapsible leaf) under
// a host, and a tab area of two leaves. Cases: the fixtures (a good state and a broken one) and a
// table of hostile dictionaries: wrong kinds everywhere, long and short "Areas", deep nesting, huge
// arrays, bad divider positions and collapsed items. Restoring never creates or removes an area,
// never makes a position that is not finite, and saves a property list again.

#include "Areas/AreaTestSupport.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTBoxArea.h"
#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "Platform/Archiving/PropertyList.h"
#include "TestSupport/TavrelTest.h"

#include <QFile>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Feeds a dictionary to a host through restoreAndCheck() and compares the tree before and after.
// SetUp builds the tree anew for each test and sizes the root's split view by hand, as the host
// has no window. Two tests read property lists from disk and also check what is collapsed and
// active. The parameterised class derives from the same fixture, so each row of its table meets a
// fresh tree and is held to the shared checks alone.
class AreaStateRestoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root->setVertical(true);
        firstBox->addArea(new AreaTestLeaf);
        collapsible->setCollapsible(true);
        collapsible->setActivatable(true);
        stacked->setAreas({ firstBox, collapsible });
        secondBox->addArea(new AreaTestLeaf);
        last->setCollapsible(true);
        last->setActivatable(true);
        tabs->setAreas({ new AreaTestLeaf, new AreaTestLeaf });
        // The order gives the children their indices: stacked is 0, secondBox 1, last 2 and tabs
        // 3. Four children make three dividers, so a "Positions" list for the root has the right
        // length with three numbers.
        root->setAreas({ stacked, secondBox, last, tabs });
        host.setArea(root);
        root->splitView()->setFrameSize(Platform::Size(900, 600));
        stacked->splitView();
    }
    void TearDown() override
    {
        host.setArea(nullptr);
        delete root;
    }

    int count()
    {
        int areas = 0;
        host.enumerateAreaWithOptions(0, [&areas](VKTArea *, bool *) { ++areas; });
        return areas;
    }
    void restoreAndCheck(const QVariantMap &state)
    {
        // The count has to be taken before the restore. Only its change matters, so it makes no
        // difference whether the walk includes the root.
        const int before = count();
        host.restoreStateWithData(state);
        EXPECT_EQ(count(), before);
        for (VKTSplitArea *split : { root, stacked }) {
            // Both splits are checked, since nested state is aimed at stacked as well as at the
            // root. A NaN or infinite position fails here even when the restore itself returned
            // normally.
            for (qint64 i = 0; i < split->splitView()->numberOfDividers(); ++i)
                EXPECT_TRUE(std::isfinite(split->splitView()->positionOfDividerAtIndex(i)));
        }
        const QVariantMap saved = host.stateDataForRestoration().value();
        EXPECT_FALSE(Platform::PropertyList::toData(saved, Platform::PropertyList::Format::Binary)
                         .isEmpty());
    }
    static QVariantMap fixture(const QString &name)
    {
        QFile file(TavrelTest::fixturesPath() + u"/Areas/"_s + name);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one
        // to return. A file that does not open is reported, and the test goes on with what empty
        // data yields.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
        return Platform::PropertyList::fromData(file.readAll()).toMap();
    }

    VKTAreaHost host { QRect(0, 0, 900, 600) };
    VKTSplitArea *root = new VKTSplitArea;
    VKTSplitArea *stacked = new VKTSplitArea;
    VKTBoxArea *firstBox = new VKTBoxArea;
    VKTBoxArea *secondBox = new VKTBoxArea;
    AreaTestLeaf *collapsible = new AreaTestLeaf(u"collapsible"_s);
    AreaTestLeaf *last = new AreaTestLeaf(u"last"_s);
    VKTTabArea *tabs = new VKTTabArea;
};

TEST_F(AreaStateRestoreTest, GoodFixtureCollapsesAndActivates)
{
    restoreAndCheck(fixture(u"saved-state.plist"_s));
    EXPECT_TRUE(stacked->isAreaCollapsed(collapsible));
    EXPECT_EQ(host.activeArea(), last);
}

TEST_F(AreaStateRestoreTest, BrokenFixtureChangesNothingItCannotRead)
{
    restoreAndCheck(fixture(u"broken-state.plist"_s));
    EXPECT_FALSE(root->isAreaCollapsed(last));
    EXPECT_EQ(host.activeArea(), nullptr);
}

QVariantMap areaStateNested(int depth)
{
    QVariantMap state;
    // Each pass wraps the state built so far one level deeper; the right side is complete before
    // the assignment, so it can use the old value. Depth 0 gives an empty map, depth 2 a split
    // entry whose state holds another split entry with an empty state. The fixture's tree differs
    // from the second level on: index 0 of the root is a split, but index 0 of that split is a
    // box.
    for (int i = 0; i < depth; ++i)
        state = { { u"Areas"_s,
                    QVariantList { QVariantMap { { u"Type"_s, u"VKTSplitArea"_s },
                                                 { u"State"_s, state } } } } };
    return state;
}

QVariantList areaStateHugeList(int size, const QVariant &value)
{
    QVariantList list;
    list.reserve(size);
    for (int i = 0; i < size; ++i)
        list << value;
    return list;
}

struct AreaStateCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *name;
    QVariantMap state;
};

class AreaStateRestoreCaseTest : public AreaStateRestoreTest,
                                 public ::testing::WithParamInterface<AreaStateCase>
{
};

TEST_P(AreaStateRestoreCaseTest, RestoresWithoutChangingTheTree)
{
    restoreAndCheck(GetParam().state);
}

// Values are picked against the root's four children and three dividers. "BadPositions" has two
// numbers, so its length is wrong too, while the later position cases have three and differ only
// in their values. 1e308 is finite, but two of them add up to infinity in a double. Among the
// collapsed items, "2" and 2.5 lie near 2, the index of last, while 1e300 and NaN fit no integer
// type. "ForeignTypes" names a box at index 0, where the tree has a split, and the tab selection
// case needs three empty maps to reach tabs at index 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, AreaStateRestoreCaseTest,
    ::testing::Values(
        AreaStateCase { "Empty", {} },
        AreaStateCase { "AreaNotADictionary", { { u"Area"_s, QVariantList { 1, 2 } } } },
        AreaStateCase {
            "AreasOfWrongKinds",
            { { u"Area"_s,
                QVariantMap {
                    { u"Areas"_s, QVariantList { 1, u"x"_s, QVariantList(), QVariantMap() } },
                    { u"CollapsedItems"_s, u"1"_s },
                    { u"Positions"_s, 3.0 } } } } },
        AreaStateCase { "DeepNesting", { { u"Area"_s, areaStateNested(2000) } } },
        AreaStateCase {
            "HugeArrays",
            { { u"Area"_s,
                QVariantMap { { u"Areas"_s, areaStateHugeList(100000, QVariantMap()) },
                              { u"CollapsedItems"_s, areaStateHugeList(100000, 0) },
                              { u"Positions"_s, areaStateHugeList(100000, 1.0) } } } } },
        AreaStateCase {
            "BadPositions",
            { { u"Area"_s,
                QVariantMap { { u"Positions"_s, QVariantList { std::nan(""), -HUGE_VAL } } } } } },
        // The root has three dividers: one bad number among three spoils them all.
        AreaStateCase { "NaNPositionOfTheRightCount",
                        { { u"Area"_s,
                            QVariantMap { { u"Positions"_s,
                                            QVariantList { 100.0, std::nan(""), 300.0 } } } } } },
        AreaStateCase {
            "InfinitePositionOfTheRightCount",
            { { u"Area"_s,
                QVariantMap { { u"Positions"_s, QVariantList { 100.0, 200.0, HUGE_VAL } } } } } },
        AreaStateCase {
            "NegativePositionOfTheRightCount",
            { { u"Area"_s,
                QVariantMap { { u"Positions"_s, QVariantList { -100.0, 200.0, 300.0 } } } } } },
        AreaStateCase {
            "HugeFinitePositions",
            { { u"Area"_s,
                QVariantMap { { u"Positions"_s, QVariantList { 1e308, 1e308, 1e308 } } } } } },
        AreaStateCase {
            "TextPositionsAndCollapsedItems",
            { { u"Area"_s,
                QVariantMap { { u"Positions"_s, QVariantList { u"1"_s, u"2"_s, u"3"_s } },
                              { u"CollapsedItems"_s,
                                QVariantList { u"2"_s, 2.5, -1, 1e300, std::nan("") } } } } } },
        AreaStateCase {
            "ForeignTypes",
            { { u"Area"_s,
                QVariantMap { { u"Areas"_s,
                                QVariantList { QVariantMap {
                                    { u"Type"_s, u"VKTBoxArea"_s },
                                    { u"State"_s,
                                      QVariantMap { { u"Positions"_s,
                                                      QVariantList { 1.0 } } } } } } } } } } },
        AreaStateCase { "ActiveAreaOfWrongKind", { { u"ActiveArea"_s, 2 } } },
        AreaStateCase {
            "TabSelectionOfWrongKinds",
            { { u"Area"_s,
                QVariantMap {
                    { u"Areas"_s,
                      QVariantList { QVariantMap(), QVariantMap(), QVariantMap(),
                                     QVariantMap { { u"Type"_s, u"VKTTabArea"_s },
                                                   { u"State"_s,
                                                     QVariantMap { { u"SelectedAreaIndex"_s,
                                                                     -1 } } } } } } } } } }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
