// The tab bar. Layout cases are a table of (item count, bar width) -> matrix frame and cell
// size, covering the centred row, an odd remainder, a bar narrower than the row (negative x)
// and no items. Selection cases follow the rules callers rely on: the first item is selected
// on install and whenever the selected one goes away (including a closed tab), a reordered list
// keeps its selected item, an empty list selects nothing, a selection in code tells the delegate
// nothing, and a user's choice asks the delegate (a refusal restores the old tab and sends
// nothing more) and tells it before and after, in that order. Then the item changes that rebuild
// the buttons, disabled items and a disabled bar, the key equivalent default, the item
// description, the plain bar's hairline per style and the noise tile's value range.

#include "Externals/WZFoundation/TabBar/WZTabBar.h"

#include "Externals/WZFoundation/TabBar/WZTabBarMatrix.h"
#include "Externals/WZFoundation/Views/BarsFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QMouseEvent>

using namespace Qt::StringLiterals;
using namespace BarsTest;
using Platform::Rect;
using Platform::Size;

namespace {

using ItemPtr = std::shared_ptr<WZTabBarItem>;

WZTabBar::ItemList makeItems(int count)
{
    WZTabBar::ItemList items;
    for (int i = 0; i < count; ++i)
        items.append(std::make_shared<WZTabBarItem>(solidImage(16, Qt::blue), i));
    return items;
}

struct TabLayoutCase
{
    const char *name;
    int count;
    double width;
    Rect matrixFrame;
};

class TabBarLayoutTest : public ::testing::TestWithParam<TabLayoutCase>
{
protected:
    HostWindow host;
};

TEST_P(TabBarLayoutTest, CentresARowOf32PointTabs)
{
    const TabLayoutCase &c = GetParam();
    auto *bar = new WZTabBar(Rect(0, 0, c.width, 25));
    bar->setItems(makeItems(c.count));
    host.host(bar);
    EXPECT_EQ(bar->matrix()->frame(), c.matrixFrame);
    EXPECT_EQ(bar->matrix()->cellSize(), Size(32, 24));
    // The bar is flipped: the matrix starts at its top edge.
    EXPECT_EQ(bar->matrix()->geometry().top(), 0);
    EXPECT_EQ(bar->matrix()->numberOfColumns(), c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TabBarLayoutTest,
    ::testing::Values(TabLayoutCase { "ThreeTabsIn100Points", 3, 100, { 2, 0, 96, 24 } },
                      TabLayoutCase { "OddRemainderFloors", 2, 101, { 18, 0, 64, 24 } },
                      TabLayoutCase { "NarrowerThanTheRow", 4, 100, { -14, 0, 128, 24 } },
                      TabLayoutCase { "NoItems", 0, 100, { 50, 0, 0, 24 } }),
    [](const ::testing::TestParamInfo<TabLayoutCase> &info) { return info.param.name; });

class RecordingDelegate : public WZTabBarDelegate
{
public:
    bool shouldSelectItem(WZTabBar *, WZTabBarItem *item) override
    {
        log.append(u"should:"_s + QString::number(item->tag()));
        return allow;
    }
    void willSelectItem(WZTabBar *bar, WZTabBarItem *item) override
    {
        log.append(u"will:"_s + QString::number(item->tag()));
        selectedAtWill = bar->selectedItem();
    }
    void didSelectItem(WZTabBar *bar, WZTabBarItem *item) override
    {
        log.append(u"did:"_s + QString::number(item->tag()));
        selectedAtDid = bar->selectedItem();
    }
    bool allow = true;
    QStringList log;
    WZTabBarItem *selectedAtWill = nullptr;
    WZTabBarItem *selectedAtDid = nullptr;
};

class TabBarTest : public ::testing::Test
{
protected:
    WZTabBar *makeBar(const WZTabBar::ItemList &items)
    {
        auto *bar = new WZTabBar(Rect(0, 0, 200, 25));
        bar->setItems(items);
        bar->setDelegate(&delegate);
        host.host(bar);
        return bar;
    }
    HostWindow host;
    RecordingDelegate delegate;
};

TEST_F(TabBarTest, InstallSelectsTheFirstItem)
{
    const auto items = makeItems(3);
    auto *bar = makeBar(items);
    EXPECT_EQ(bar->selectedItem(), items[0].get());
    EXPECT_EQ(bar->matrix()->selectedColumn(), 0);
    EXPECT_TRUE(delegate.log.isEmpty());
}

TEST_F(TabBarTest, SelectionFollowsItemChanges)
{
    auto items = makeItems(3);
    auto *bar = makeBar(items);
    bar->setSelectedItem(items[2].get());
    EXPECT_EQ(bar->matrix()->selectedColumn(), 2);

    // Reordered: the same item stays selected, at its new column.
    bar->setItems({ items[2], items[0], items[1] });
    EXPECT_EQ(bar->selectedItem(), items[2].get());
    EXPECT_EQ(bar->matrix()->selectedColumn(), 0);

    // The selected tab closed: the first one takes over.
    bar->setItems({ items[0], items[1] });
    EXPECT_EQ(bar->selectedItem(), items[0].get());
    EXPECT_EQ(bar->matrix()->selectedColumn(), 0);

    bar->setItems({});
    EXPECT_EQ(bar->selectedItem(), nullptr);
    EXPECT_EQ(bar->matrix()->selectedColumn(), -1);
    EXPECT_TRUE(delegate.log.isEmpty()) << "no delegate message for changes made in code";
}

TEST_F(TabBarTest, AnItemOfAnotherBarCannotBeSelected)
{
    auto *bar = makeBar(makeItems(2));
    auto stranger = std::make_shared<WZTabBarItem>();
    bar->setSelectedItem(stranger.get());
    EXPECT_EQ(bar->selectedItem(), nullptr);
    EXPECT_EQ(bar->matrix()->selectedColumn(), 0) << "the buttons keep the last selection";
}

TEST_F(TabBarTest, UserChoiceAsksThenTellsTheDelegate)
{
    const auto items = makeItems(3);
    auto *bar = makeBar(items);
    ASSERT_TRUE(bar->matrix()->clickColumn(1));
    EXPECT_EQ(delegate.log, (QStringList { u"should:1"_s, u"will:1"_s, u"did:1"_s }));
    EXPECT_EQ(delegate.selectedAtWill, items[0].get()) << "will comes before the change";
    EXPECT_EQ(delegate.selectedAtDid, items[1].get());
    EXPECT_EQ(bar->selectedItem(), items[1].get());
}

TEST_F(TabBarTest, RefusedChoiceKeepsTheOldTab)
{
    const auto items = makeItems(3);
    auto *bar = makeBar(items);
    delegate.allow = false;
    bar->matrix()->clickColumn(2);
    EXPECT_EQ(delegate.log, QStringList { u"should:2"_s });
    EXPECT_EQ(bar->selectedItem(), items[0].get());
    EXPECT_EQ(bar->matrix()->selectedColumn(), 0);
    EXPECT_EQ(bar->matrix()->cellAtColumn(2)->state, 0);
}

TEST_F(TabBarTest, MouseDownOnATabSelectsIt)
{
    const auto items = makeItems(3);
    auto *bar = makeBar(items);
    WZTabBarMatrix *matrix = bar->matrix();
    // Column 2 spans widget x 64..95 of the matrix.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(70, 10),
                      matrix->mapToGlobal(QPointF(70, 10)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(matrix, &press);
    EXPECT_EQ(bar->selectedItem(), items[2].get());
}

TEST_F(TabBarTest, ItemChangesRebuildTheButtons)
{
    const auto items = makeItems(2);
    auto *bar = makeBar(items);
    const QImage red = solidImage(16, Qt::red);
    items[1]->setImage(red);
    EXPECT_EQ(bar->matrix()->cellAtColumn(1)->image, red);
    items[1]->setToolTip(u"Memos"_s);
    EXPECT_EQ(bar->matrix()->toolTipForColumn(1), u"Memos"_s);
    items[0]->setEnabled(false);
    EXPECT_FALSE(bar->matrix()->cellAtColumn(0)->enabled);
    EXPECT_EQ(bar->matrix()->selectedColumn(), 0) << "a rebuild keeps the selection";
    // The tag is read at the next rebuild but does not cause one.
    items[1]->setTag(9);
    EXPECT_EQ(bar->matrix()->cellAtColumn(1)->tag, 1);
    items[1]->setKeyEquivalent(u"2"_s);
    EXPECT_EQ(bar->matrix()->cellAtColumn(1)->tag, 9);
    EXPECT_EQ(bar->matrix()->cellAtColumn(1)->keyEquivalent, u"2"_s);
}

TEST_F(TabBarTest, DisabledTabsAndADisabledBarRefuseClicks)
{
    const auto items = makeItems(3);
    auto *bar = makeBar(items);
    items[1]->setEnabled(false);
    EXPECT_FALSE(bar->matrix()->clickColumn(1));
    EXPECT_EQ(bar->selectedItem(), items[0].get());
    bar->setEnabled(false);
    EXPECT_FALSE(bar->matrix()->isEnabled());
    EXPECT_FALSE(bar->matrix()->clickColumn(2));
    EXPECT_TRUE(delegate.log.isEmpty());
}

TEST_F(TabBarTest, MissingKeyEquivalentIsTheEmptyString)
{
    auto item = std::make_shared<WZTabBarItem>();
    item->setKeyEquivalent(QString());
    auto *bar = makeBar({ item });
    const QString key = bar->matrix()->cellAtColumn(0)->keyEquivalent;
    EXPECT_FALSE(key.isNull());
    EXPECT_TRUE(key.isEmpty());
}

TEST_F(TabBarTest, ItemsSetBeforeInstallAreShownAtInstall)
{
    auto *bar = new WZTabBar(Rect(0, 0, 200, 25));
    bar->setItems(makeItems(2));
    EXPECT_EQ(bar->matrix()->numberOfColumns(), 0);
    host.host(bar);
    EXPECT_EQ(bar->matrix()->numberOfColumns(), 2);
}

TEST(TabBarItemTest, DescribesItselfByTag)
{
    WZTabBarItem item(QImage(), 4);
    EXPECT_TRUE(item.description().startsWith(u"<WZTabBarItem: 0x"_s))
        << qPrintable(item.description());
    EXPECT_TRUE(item.description().endsWith(u">{tag=4}"_s)) << qPrintable(item.description());
}

struct BarStyleCase
{
    const char *name;
    quint64 style;
    bool fill;
    bool line;
};

class BarStyleTest : public ::testing::TestWithParam<BarStyleCase>
{
protected:
    HostWindow host;
};

TEST_P(BarStyleTest, DrawsByStyle)
{
    const BarStyleCase &c = GetParam();
    auto *bar = new WZBar(Rect(0, 0, 40, 20));
    host.host(bar);
    bar->setStyle(c.style);
    const QImage image = renderAlone(bar);
    EXPECT_EQ(qAlpha(image.pixel(20, 5)) > 0, c.fill);
    EXPECT_EQ(qAlpha(image.pixel(20, 19)) > 0, c.fill || c.line) << "the hairline is the last row";
}

INSTANTIATE_TEST_SUITE_P(Cases, BarStyleTest,
                         ::testing::Values(BarStyleCase { "ControlFill", 0, true, true },
                                           BarStyleCase { "LineOnly", 1, false, true },
                                           BarStyleCase { "Nothing", 2, false, false },
                                           BarStyleCase { "OtherValuesLineOnly", 7, false, true }),
                         [](const ::testing::TestParamInfo<BarStyleCase> &info) {
                             return info.param.name;
                         });

TEST(BarNoiseTest, TileHoldsSmallGreyValues)
{
    const QImage &noise = WZBar::noiseImage();
    ASSERT_EQ(noise.size(), QSize(128, 128));
    EXPECT_EQ(noise.format(), QImage::Format_Grayscale8);
    int nonZero = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const int value = noise.constScanLine(y)[x];
            ASSERT_LE(value, 3);
            nonZero += value != 0;
        }
    }
    EXPECT_GT(nonZero, 1000);
    EXPECT_EQ(&WZBar::noiseImage(), &noise) << "made once";
}

} // namespace
