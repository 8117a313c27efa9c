// The growing field's preferred height: one default line plus insets when empty, more lines as
// text is added and as the field gets narrower, and the line cap of contentHeight() on both
// sides of the estimate (a text estimated at five lines and one at a single line).

#include "Externals/WZFoundation/Views/WZGrowingTextField.h"
#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

class GrowingFieldTest : public ::testing::Test
{
protected:
    GrowingFieldTest() { field.resize(200, 40); }
    int height() const { return field.intrinsicContentSize().height(); }
    int oneLine() const
    {
        const QMargins insets = field.drawingEdgeInsets();
        return int(std::ceil(field.defaultLineHeight())) + insets.top() + insets.bottom();
    }
    WZGrowingTextField field;
};

TEST_F(GrowingFieldTest, EmptyFieldIsOneDefaultLineHigh)
{
    EXPECT_EQ(height(), oneLine());
    EXPECT_EQ(field.intrinsicContentSize().width(), -1);
    EXPECT_EQ(field.widthForIntrinsicSize(), 200);
}

TEST_F(GrowingFieldTest, GrowsWithTextAndWhenNarrowed)
{
    field.setPlainText(u"word"_s);
    const int single = height();
    field.setPlainText(QString(u"word "_s).repeated(40));
    const int wrapped = height();
    EXPECT_GT(wrapped, single);
    field.resize(100, 40);
    EXPECT_GT(height(), wrapped);
    EXPECT_EQ(field.widthForIntrinsicSize(), 100);
    EXPECT_EQ(field.sizeHint().height(), height());
}

TEST_F(GrowingFieldTest, ContentHeightCapsAtTheLineCount)
{
    field.setNumberOfLines(2);
    const QMargins insets = field.drawingEdgeInsets();
    const int textWidth = 200 - insets.left() - insets.right();
    // length × 2.8 / width: five lines' worth, then one line's worth.
    field.setPlainText(QString(int(textWidth * 5 / 2.8), u'x'));
    EXPECT_DOUBLE_EQ(field.contentHeight(), 2 * field.defaultLineHeight());
    field.setPlainText(u"x"_s);
    EXPECT_DOUBLE_EQ(field.contentHeight(), field.intrinsicContentSize().height());
}

} // namespace
