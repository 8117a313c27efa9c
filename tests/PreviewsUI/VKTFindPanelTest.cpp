// The find bar on its own: the match counter has its own place inside the search field, left of
// the clear button and right of the text, in a narrow bar and a wide one, and follows a longer
// count and the button going with the text; the text area is narrowed by the count's width + 2.

#include "PreviewsUI/VKTFindPanel.h"
#include "Platform/AppKit/SearchField.h"
#include "PreviewsUI/VKTFindSearchField.h"
#include "TestSupport/TavrelTest.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

struct CounterCase
{
    int barWidth;
    QString status;
    friend void PrintTo(const CounterCase &c, std::ostream *out)
    {
        *out << c.barWidth << " wide, " << c.status.toStdString();
    }
};

class FindPanelCounter : public ::testing::TestWithParam<CounterCase>
{
};

} // namespace

TEST_P(FindPanelCounter, StandsBetweenTheTextAndTheClearButton)
{
    VKTFindPanel panel(Platform::Rect(0, 0, GetParam().barWidth, VKTFindPanel::Height));
    panel.resize(GetParam().barWidth, VKTFindPanel::Height);
    panel.show();
    QLineEdit *field = panel.searchField();
    ASSERT_TRUE(TavrelTest::processEventsUntil([field] { return field->isVisible(); }));
    QTest::keyClicks(field, u"brave"_s);
    panel.setStatusText(GetParam().status);
    QToolButton *clear = Platform::SearchField::clearButtonOf(*field);
    ASSERT_TRUE(clear);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([clear, field] { return clear->isVisibleTo(field); }));

    const QLabel *counter = panel.statusLabel();
    ASSERT_FALSE(counter->isHidden());
    const QRect place = counter->geometry();
    EXPECT_GE(place.width(), counter->fontMetrics().horizontalAdvance(GetParam().status))
        << "the whole count shows";
    EXPECT_TRUE(field->rect().contains(place)) << "inside the field";
    EXPECT_LE(place.right(), clear->geometry().left()) << "not under the clear button";
    const QMargins margins = field->textMargins();
    EXPECT_GE(field->width() - margins.right() - clear->width(), 0);
    EXPECT_GE(place.left(), field->width() - margins.right() - clear->width() - 8)
        << "the text ends before the counter";
    const int width
        = int(std::ceil(QFontMetricsF(counter->font()).horizontalAdvance(GetParam().status)));
    EXPECT_EQ(margins.right(), width + 2) << "the text is narrowed by the count and 2 points";
    EXPECT_EQ(counter->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(counter->palette().color(QPalette::WindowText),
              counter->palette().color(QPalette::Disabled, QPalette::Text))
        << "grey";

    // The text cleared: the button goes and the counter, emptied, with it.
    field->clear();
    panel.setStatusText(QString());
    EXPECT_TRUE(counter->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Bars, FindPanelCounter,
                         ::testing::Values(CounterCase { 320, u"2/9"_s },
                                           CounterCase { 700, u"2/9"_s },
                                           CounterCase { 320, u"3/12"_s },
                                           CounterCase { 320, u"120/4500"_s }));
