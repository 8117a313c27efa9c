// The drops' choice menu as the user sees it: one item per entry in order, tagged with its index;
// choice and relation items enabled, the header shown but never chosen; label runs dim at 0.4
// opacity (a run outside the title left out), the rest plain, the header bold at full opacity;
// the menu placed with its first item at the drop point, answering the index chosen or nothing.

#include "EditingActionsUI/VKTDropMenuPresenter.h"

#include "Common/VKTInterfaceColor.h"
#include "EditingActions/VKTDropMenu.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/Font.h"

#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;
using Kind = VKTDropMenuItem::Kind;

namespace {

VKTDropMenu codesOnACode()
{
    VKTDropMenu menu;
    menu.globalPoint = QPointF(320.4, 240.6);
    menu.items = {
        { Kind::Choice, u"Merge"_s, u"Merge Joy into Anger"_s, { { 6, 3 }, { 14, 5 } } },
        { Kind::Separator, {}, {}, {} },
        { Kind::Header, u"Link with relation"_s, u"Link with relation"_s, {} },
        { Kind::Relation, u"is part of"_s, u"Joy is part of Anger"_s, { { 0, 3 }, { 15, 5 } } },
        { Kind::Relation, u"contradicts"_s, u"Joy contradicts Anger"_s, { { 0, 3 }, { 40, 2 } } },
    };
    return menu;
}

// The runs of \a title that carry a colour: (start, length, opacity in percent).
QList<std::tuple<qint64, qint64, int>> colouredRuns(const Platform::AttributedString &title)
{
    QList<std::tuple<qint64, qint64, int>> runs;
    title.enumerateAttribute(
        Platform::ForegroundColorAttributeName, title.range(), 0,
        [&](const QVariant &value, Platform::Range range, bool &) {
            if (value.isValid())
                runs.append({ range.location, range.length,
                              int(std::lround(value.value<QColor>().alphaF() * 100)) });
        });
    return runs;
}

TEST(DropMenuPresenter, ItemsKeepTheirOrderKindsAndRuns)
{
    Platform::Application::shared();
    const std::unique_ptr<Platform::Menu> menu(VKTDropMenuPresenter::makeMenu(codesOnACode()));
    const QList<Platform::MenuItem *> items = menu->items();
    ASSERT_EQ(items.size(), 5);
    for (qsizetype i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]->tag(), i);
    EXPECT_TRUE(items[1]->isSeparator());

    // As the menu shows them, validated on opening.
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return menu->isVisible(); }));
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_FALSE(items[2]->isEnabled()) << "the header has no action";
    EXPECT_TRUE(items[3]->isEnabled());
    menu->close();

    ASSERT_NE(items[0]->attributedTitle(), nullptr);
    EXPECT_EQ(items[0]->title(), u"Merge Joy into Anger"_s);
    using Runs = QList<std::tuple<qint64, qint64, int>>;
    EXPECT_EQ(colouredRuns(*items[0]->attributedTitle()), (Runs { { 6, 3, 40 }, { 14, 5, 40 } }));
    EXPECT_EQ(colouredRuns(*items[3]->attributedTitle()), (Runs { { 0, 3, 40 }, { 15, 5, 40 } }));
    EXPECT_EQ(colouredRuns(*items[4]->attributedTitle()), (Runs { { 0, 3, 40 } }))
        << "a label run beyond the title is left out";

    const Platform::AttributedString &header = *items[2]->attributedTitle();
    EXPECT_EQ(colouredRuns(header), (Runs { { 0, header.length(), 100 } }));
    EXPECT_TRUE(header.attribute(Platform::FontAttributeName, 0).value<Platform::Font>().isBold());
    EXPECT_FALSE(items[0]
                     ->attributedTitle()
                     ->attribute(Platform::FontAttributeName, 0)
                     .value<Platform::Font>()
                     .isBold());
}

// Presents \a menu and, once it shows, presses \a key after making the item tagged \a active
// current (−1: none).
std::optional<qsizetype> presentAndPress(const VKTDropMenu &menu, qsizetype active, Qt::Key key,
                                         QPoint *firstItemAt = nullptr)
{
    QTimer::singleShot(0, [=] {
        QWidget *shown = nullptr;
        TavrelTest::processEventsUntil([&] {
            shown = QApplication::activePopupWidget();
            return shown != nullptr;
        });
        auto *popup = qobject_cast<Platform::Menu *>(shown);
        if (!popup)
            return;
        if (firstItemAt)
            *firstItemAt
                = popup->mapToGlobal(popup->actionGeometry(popup->items().first()).topLeft());
        if (active >= 0)
            popup->setActiveAction(popup->itemWithTag(active));
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(popup, &press);
    });
    return VKTDropMenuPresenter::present(menu);
}

TEST(DropMenuPresenter, AnswersTheIndexChosenOrNothingWhenDismissed)
{
    Platform::Application::shared();
    QPoint firstItemAt;
    EXPECT_EQ(presentAndPress(codesOnACode(), 3, Qt::Key_Return, &firstItemAt), 3);
    EXPECT_LE((firstItemAt - QPoint(320, 240)).manhattanLength(), 8)
        << firstItemAt.x() << "," << firstItemAt.y();
    EXPECT_EQ(presentAndPress(codesOnACode(), 0, Qt::Key_Return), 0);
    EXPECT_EQ(presentAndPress(codesOnACode(), -1, Qt::Key_Escape), std::nullopt);
}

} // namespace
