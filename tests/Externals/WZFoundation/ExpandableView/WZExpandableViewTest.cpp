// Expandable sections. The section's preferred height is a table of (expanded, body height or
// none) -> height; its announcements are checked for each cause (body, expansion, body height). The
// header's unflipped geometry is checked where it shows in widget pixels (the triangle one point
// up, the title two points down). Toggling is driven the way a user does it — a release anywhere on
// the header, or a click on the triangle — and must reach the section and the container. Container
// cases: stacking in item order, hiding an item closing the gap while the total keeps counting it,
// a reorder moving the same sections, removal taking a section down and handing the body back, a
// new body replacing the old one, and a new item getting a section laid out below the others.

#include "Externals/WZFoundation/ExpandableView/WZExpandableContainerView.h"

#include "Externals/WZFoundation/ExpandableView/WZExpandableDisclosureButton.h"
#include "Externals/WZFoundation/ExpandableView/WZExpandableNameField.h"
#include "Externals/WZFoundation/Views/BarsFixtures.h"
#include "Platform/Foundation/KeyValueObserver.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <optional>

using namespace Qt::StringLiterals;
using namespace BarsTest;
using Platform::Rect;

namespace {

using ItemPtr = std::shared_ptr<WZExpandableItem>;

struct HeightCase
{
    const char *name;
    bool expanded;
    std::optional<double> bodyHeight;
    double expected;
};

class SectionHeightTest : public ::testing::TestWithParam<HeightCase>
{
};

TEST_P(SectionHeightTest, PreferredHeight)
{
    const HeightCase &c = GetParam();
    Platform::View body(Rect(0, 0, 100, c.bodyHeight.value_or(0)));
    auto item = std::make_shared<WZExpandableItem>();
    if (c.bodyHeight)
        item->setBody(&body);
    WZExpandableView section(Rect(0, 0, 200, 100));
    section.setItem(item);
    section.setExpanded(c.expanded);
    EXPECT_DOUBLE_EQ(section.preferredHeight(), c.expected);
    if (c.bodyHeight) {
        EXPECT_EQ(body.isHidden(), !c.expanded);
    }
    section.setItem(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, SectionHeightTest,
                         ::testing::Values(HeightCase { "Collapsed", false, 50.0, 19 },
                                           HeightCase { "ExpandedWithBody", true, 50.0, 70 },
                                           HeightCase { "ExpandedWithoutBody", true, {}, 20 },
                                           HeightCase { "CollapsedWithoutBody", false, {}, 19 }),
                         [](const ::testing::TestParamInfo<HeightCase> &info) {
                             return info.param.name;
                         });

class HeightObserver : public Platform::KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &, Platform::Object *object,
                                const Platform::KeyValueChangeRecord &, void *) override
    {
        heights.append(object->valueForKey(u"preferredHeight"_s).toDouble());
    }
    QList<double> heights;
};

TEST(SectionHeightTest, PreferredHeightIsAnnouncedWhenItCanChange)
{
    Platform::View body(Rect(0, 0, 100, 50));
    auto item = std::make_shared<WZExpandableItem>();
    WZExpandableView section(Rect(0, 0, 200, 100));
    section.show(); // hidden widgets hear of their new size only when shown
    section.setItem(item);
    HeightObserver observer;
    section.addObserver(&observer, u"preferredHeight"_s, 0, nullptr);
    item->setBody(&body);
    section.setExpanded(false);
    section.setExpanded(true);
    body.setFrameSize(Platform::Size(100, 30));
    EXPECT_EQ(observer.heights, (QList<double> { 70, 19, 70, 50 }))
        << "a new body, collapsing, expanding and the body's own height";
    section.removeObserver(&observer, u"preferredHeight"_s);
    section.setItem(nullptr);
}

class RecordingHeaderDelegate : public WZExpandableHeaderViewDelegate
{
public:
    void didExpand(WZExpandableHeaderView *, bool expanded) override { calls.append(expanded); }
    QList<bool> calls;
};

void release(QWidget *widget, QPointF at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent up(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &up);
}

TEST(ExpandableHeaderTest, UnflippedGeometryMovesTheTriangleUpAndTheTitleDown)
{
    WZExpandableHeaderView header(Rect(0, 0, 200, 18));
    EXPECT_EQ(header.disclosureTriangle()->frame(), Rect(4, 1, 13, 18));
    EXPECT_EQ(header.nameField()->frame(), Rect(20, -2, 172, 18));
    // y counts up from the bottom: one point up is one pixel above the header's top, two points
    // down is two pixels below it.
    EXPECT_EQ(header.disclosureTriangle()->geometry(), QRect(4, -1, 13, 18));
    EXPECT_EQ(header.nameField()->geometry(), QRect(20, 2, 172, 18));
}

TEST(ExpandableHeaderTest, AClickAnywhereOrOnTheTriangleToggles)
{
    HostWindow host;
    auto *header = new WZExpandableHeaderView(Rect(0, 0, 200, 18));
    RecordingHeaderDelegate delegate;
    header->setDelegate(&delegate);
    host.host(header);
    header->setTitle(QString());
    EXPECT_EQ(header->title(), u""_s);

    release(header, QPointF(150, 9)); // on the title's side
    EXPECT_TRUE(header->isExpanded());
    EXPECT_EQ(header->disclosureTriangle()->state(), 1);
    release(header->disclosureTriangle(), QPointF(6, 9));
    EXPECT_FALSE(header->isExpanded());
    EXPECT_EQ(header->disclosureTriangle()->state(), 0);
    EXPECT_EQ(delegate.calls, (QList<bool> { true, false }));
}

class ExpandableContainerTest : public ::testing::Test
{
protected:
    ExpandableContainerTest()
        : bodyA(Rect(0, 0, 200, 50))
        , bodyC(Rect(0, 0, 200, 30))
    {
        container = new WZExpandableContainerView(Rect(0, 0, 200, 10));
        host.host(container);
        a->setName(u"Codes"_s);
        a->setBody(&bodyA);
        b->setName(u"Memos"_s);
        c->setBody(&bodyC);
        container->setItems({ a, b, c });
    }
    ~ExpandableContainerTest() override { container->setItems({}); }

    WZExpandableView *sectionOf(const ItemPtr &item) const
    {
        for (WZExpandableView *view : container->expandableViews()) {
            if (view->item() == item)
                return view;
        }
        return nullptr;
    }
    QList<double> tops() const
    {
        QList<double> result;
        for (WZExpandableView *view : container->expandableViews())
            result.append(view->frame().origin.y);
        return result;
    }

    HostWindow host;
    Platform::View bodyA;
    Platform::View bodyC;
    ItemPtr a = std::make_shared<WZExpandableItem>();
    ItemPtr b = std::make_shared<WZExpandableItem>();
    ItemPtr c = std::make_shared<WZExpandableItem>();
    WZExpandableContainerView *container = nullptr;
};

TEST_F(ExpandableContainerTest, StacksTheSectionsInItemOrder)
{
    EXPECT_EQ(tops(), (QList<double> { 0, 70, 90 }));
    EXPECT_EQ(container->frame().size, Platform::Size(200, 140));
    EXPECT_EQ(sectionOf(a)->header()->title(), u"Codes"_s);
    a->setName(u"Code groups"_s);
    EXPECT_EQ(sectionOf(a)->header()->title(), u"Code groups"_s);
    // The body lies under the header and its separator.
    EXPECT_EQ(bodyA.frame(), Rect(0, 19, 200, 50));
    EXPECT_EQ(sectionOf(a)->bodySeparator()->frame(), Rect(0, 69, 200, 1));
}

TEST_F(ExpandableContainerTest, HidingAnItemClosesTheGapButKeepsTheTotal)
{
    b->setHidden(true);
    EXPECT_TRUE(sectionOf(b)->isHidden());
    EXPECT_EQ(sectionOf(c)->frame().origin.y, 70);
    EXPECT_EQ(container->frame().size.height, 140);
    b->setHidden(false);
    EXPECT_EQ(sectionOf(c)->frame().origin.y, 90);
}

TEST_F(ExpandableContainerTest, CollapsingFromTheHeaderRelaysTheContainer)
{
    release(sectionOf(a)->header(), QPointF(100, 9));
    EXPECT_FALSE(sectionOf(a)->isExpanded());
    EXPECT_TRUE(bodyA.isHidden());
    EXPECT_EQ(tops(), (QList<double> { 0, 19, 39 }));
    EXPECT_EQ(container->frame().size.height, 89);
}

TEST_F(ExpandableContainerTest, ReorderingMovesTheSameSections)
{
    WZExpandableView *sectionA = sectionOf(a);
    WZExpandableView *sectionC = sectionOf(c);
    container->setItems({ c, a, b });
    EXPECT_EQ(container->expandableViews(),
              (QList<WZExpandableView *> { sectionC, sectionA, sectionOf(b) }));
    EXPECT_EQ(sectionC->frame().origin.y, 0);
    EXPECT_EQ(sectionA->frame().origin.y, 50);
}

TEST_F(ExpandableContainerTest, RemovingAnItemTakesItsSectionDownAndHandsTheBodyBack)
{
    QPointer<WZExpandableView> sectionA = sectionOf(a);
    container->setItems({ b, c });
    EXPECT_TRUE(sectionA.isNull());
    EXPECT_EQ(bodyA.superview(), nullptr);
    EXPECT_EQ(container->expandableViews().size(), 2);
    EXPECT_EQ(tops(), (QList<double> { 0, 20 }));
}

TEST_F(ExpandableContainerTest, ANewBodyReplacesTheOldOne)
{
    Platform::View other(Rect(0, 0, 200, 10));
    a->setBody(&other);
    EXPECT_EQ(bodyA.superview(), nullptr);
    EXPECT_EQ(other.superview(), sectionOf(a));
    a->setBody(nullptr);
    EXPECT_EQ(other.superview(), nullptr);
}

TEST_F(ExpandableContainerTest, ANewItemGetsASectionBelowTheOthers)
{
    auto d = std::make_shared<WZExpandableItem>();
    container->setItems({ a, b, c, d });
    WZExpandableView *section = sectionOf(d);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->delegate(), container);
    // Laid out at once to its preferred height, below the others.
    EXPECT_EQ(section->frame(), Rect(0, 140, 200, 20));
}

} // namespace
