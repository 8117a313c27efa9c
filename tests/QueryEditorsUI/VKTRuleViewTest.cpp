// The rule row's drawing, read from the row grabbed at scale 1 in a shown window: an unindented
// row draws no bands and starts its shape at its left inset minus 5.5; a row indented twice draws
// its two bands in the two level colours with the shape from 59.5 on and its notch at half
// height; a row of another style draws as a plain bar (nothing of the rule drawing).

#include "QueryEditorsUI/VKTRuleView.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QPainterPath>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class RuleViewFixture : public ::testing::Test
{
protected:
    RuleViewFixture()
    {
        window.resize(300, 60);
        auto *content = new Platform::View(Platform::Rect(0, 0, 300, 60));
        window.setContentView(content);
        row = new VKTRuleView(Platform::Rect(0, 0, 300, 25));
        row->setStyle(WZActionBarStyleRule);
        row->setEdgeInsets(Platform::EdgeInsets { 0, 2, 0, 2 });
        content->addSubview(row);
        row->show();
        window.makeKeyAndOrderFront();
        TavrelTest::processEventsUntil([this] { return window.isVisible(); });
    }
    ~RuleViewFixture() override
    {
        window.closeWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QImage grab() const
    {
        QImage image = row->grab().toImage();
        image.setDevicePixelRatio(1);
        return image;
    }

    Platform::Window window;
    VKTRuleView *row = nullptr;
};

bool ruleColorsClose(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
        && std::abs(a.blue() - b.blue()) <= 2;
}

TEST_F(RuleViewFixture, AnUnindentedRowStartsItsShapeAtItsInset)
{
    EXPECT_EQ(row->shapePath().boundingRect().left(), -3.5) << "left inset 2 of a new row";
    row->setIndentation(0);
    EXPECT_EQ(row->edgeInsets().left, 5);
    EXPECT_EQ(row->shapePath().boundingRect().left(), -0.5);
    EXPECT_EQ(row->shapePath().elementCount(), 5) << "no notch";
    const QImage image = grab();
    const QColor base = VKTInterfaceColor::calibratedWhite_0_91_alpha_1_0();
    EXPECT_TRUE(ruleColorsClose(image.pixelColor(10, 12), base));
    EXPECT_TRUE(ruleColorsClose(image.pixelColor(200, 12), base));
}

TEST_F(RuleViewFixture, AnIndentedRowDrawsItsBandsAndNotch)
{
    row->setIndentation(2);
    row->setBordered(true);
    EXPECT_EQ(row->edgeInsets().left, 65);
    const QRectF shape = row->shapePath().boundingRect();
    EXPECT_EQ(shape.left(), 59.5);
    EXPECT_EQ(row->shapePath().elementCount(), 8) << "a notch of three points";
    EXPECT_EQ(row->shapePath().elementAt(2).x, 62.5) << "it points right";
    EXPECT_EQ(row->shapePath().elementAt(2).y, 12.5) << "at half height";

    ASSERT_TRUE(TavrelTest::processEventsUntil([this] { return row->isVisible(); }));
    const QImage image = grab();
    ASSERT_EQ(image.width(), 300) << "grabbed at scale 1";
    EXPECT_TRUE(ruleColorsClose(image.pixelColor(15, 12), row->levelColor(0)));
    EXPECT_TRUE(ruleColorsClose(image.pixelColor(45, 12), row->levelColor(1)));
    EXPECT_FALSE(ruleColorsClose(row->levelColor(0), row->levelColor(1)));
    EXPECT_TRUE(ruleColorsClose(image.pixelColor(150, 12), row->levelColor(2)));
}

TEST_F(RuleViewFixture, AnotherStyleDrawsAsAPlainBar)
{
    row->setStyle(WZActionBarStylePlain);
    row->setIndentation(2);
    const QImage image = grab();
    // Nothing of the bands: the window's own background shows through everywhere alike.
    EXPECT_EQ(image.pixelColor(15, 12), image.pixelColor(150, 12));
}

} // namespace
