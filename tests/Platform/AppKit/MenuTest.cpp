// Menus and menu items. Validation is checked at the two moments it must happen: a menu that
// opens (its items enabled and checked by the chain's answers), and a key equivalent that
// fires (a stale "off" must not swallow it, a current "off" must stop it). The key-equivalent
// table covers the key mapping (Command to Control, Option to Alt, upper-case letters implying
// Shift, the function-key characters). The alternate table holds one row per way the held keys
// can relate to the primary's and the alternate's masks. Block items are checked for running
// exactly once per choice and for their validation callback; mixed state for the partial check
// it draws; context menus for the provider being asked and the menu validated; a menu filled
// by its update handler before validation. A menu popped up
// at an item waits and answers the choice; attributed titles are drawn where a plain title
// stands, in their runs' colours, and widen the menu for a bolder run.

#include "Platform/AppKit/Menu.h"

#include "AppKitFixtures.h"
#include "InputFixtures.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/Font.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

const QString Probe = u"probe:"_s;
const QString Other = u"other:"_s;

// The application's next responder plays the responder chain.
class MenuTest : public ::testing::Test
{
protected:
    MenuTest()
        : chain(u"chain"_s, &log)
    {
        Application::shared().setNextResponder(&chain);
    }

    AppKitTest::ApplicationScope scope;
    QStringList log;
    AppKitTest::TestResponder chain;
};

// Opens \a menu for real and closes it again.
void openAndClose(QMenu &menu)
{
    menu.popup(QPoint(10, 10));
    TavrelTest::processEventsUntil([&] { return menu.isVisible(); });
    menu.close();
}

TEST_F(MenuTest, OpeningValidatesEveryItemThroughTheChain)
{
    chain.answer(Probe);
    chain.stateToSet = ControlState::On;
    Menu menu;
    MenuItem *answered = menu.addItemWithTitle(u"Answered"_s, Probe);
    MenuItem *unanswered = menu.addItemWithTitle(u"Unanswered"_s, Other);
    menu.addSeparatorItem();
    answered->setEnabled(false);
    unanswered->setEnabled(true);

    openAndClose(menu);

    EXPECT_TRUE(answered->isEnabled());
    EXPECT_EQ(answered->state(), ControlState::On);
    EXPECT_FALSE(unanswered->isEnabled());
    EXPECT_EQ(chain.validations, 1);
}

// The swapping of alternates that follows validation must not show an item again that
// validation hid (an item hidden for good, like a command this system does not offer).
TEST_F(MenuTest, ItemHiddenByValidationStaysHiddenWhenTheMenuOpens)
{
    chain.answer(Probe);
    chain.hideItem = true;
    Menu menu;
    MenuItem *hidden = menu.addItemWithTitle(u"Hidden"_s, Probe);

    openAndClose(menu);

    EXPECT_FALSE(hidden->isVisible());
}

// A menu filled as it opens: its handler runs before validation sees the items, so the items
// it makes are validated too, unless the menu leaves its items' enabled state alone.
TEST_F(MenuTest, TheUpdateHandlerFillsTheMenuBeforeValidationWhichAutoenablingCanSkip)
{
    chain.answer(Probe);
    Menu menu;
    int runs = 0;
    menu.setUpdateHandler([&](Menu &filled) {
        ++runs;
        if (filled.items().isEmpty())
            filled.addItemWithTitle(u"Made"_s, Other)->setEnabled(true);
    });
    menu.prepareItems();
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(menu.items().size(), 1);
    openAndClose(menu);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(menu.items().first()->isEnabled()) << "validated: nobody answers other:";

    menu.items().first()->setEnabled(true);
    menu.setAutoenablesItems(false);
    openAndClose(menu);
    EXPECT_TRUE(menu.items().first()->isEnabled());
}

TEST_F(MenuTest, SubmenuValidatesItsItemsWhenItOpens)
{
    chain.answer(Probe);
    Menu menu;
    auto *submenu = new Menu(u"More"_s);
    MenuItem *inner = submenu->addItemWithTitle(u"Inner"_s, Probe);
    inner->setEnabled(false);
    MenuItem *carrier = menu.addSubmenu(submenu);
    EXPECT_EQ(carrier->submenu(), submenu);
    EXPECT_EQ(carrier->title(), u"More"_s);

    openAndClose(menu);
    EXPECT_FALSE(inner->isEnabled()); // not before the submenu itself opens
    openAndClose(*submenu);
    EXPECT_TRUE(inner->isEnabled());
}

TEST_F(MenuTest, AnItemKeepsAParentlessSubmenuAndLeavesAParentedOneToItsParent)
{
    // A context menu's items are handed out on their own: the submenu built for one of them
    // ("Change Color") has no other owner.
    auto *item = new MenuItem;
    QPointer<Menu> own = new Menu(u"Change Color"_s);
    item->setSubmenu(own);
    QPointer<Menu> replaced = own;
    own = new Menu(u"Change Relation"_s);
    item->setSubmenu(own);
    EXPECT_TRUE(replaced.isNull()) << "a submenu the item owned goes when it is replaced";
    delete item;
    EXPECT_TRUE(own.isNull());

    Menu menu;
    QPointer<Menu> parented = new Menu(u"More"_s);
    MenuItem *carrier = menu.addSubmenu(parented);
    delete carrier;
    EXPECT_FALSE(parented.isNull()) << "the menu's own submenu stays with the menu";
}

TEST_F(MenuTest, ChoosingSendsToTheExplicitTargetOrElseThroughTheChain)
{
    chain.answer(Probe);
    AppKitTest::TestResponder explicitTarget(u"target"_s, &log);
    explicitTarget.answer(Probe);
    MenuItem chained(u"Chained"_s, Probe);
    MenuItem targeted(u"Targeted"_s, Probe);
    targeted.setTarget(&explicitTarget);

    chained.trigger();
    targeted.trigger();

    EXPECT_EQ(log, (QStringList { u"chain:probe:"_s, u"target:probe:"_s }));
}

TEST_F(MenuTest, KeyEquivalentFiresOnlyWhenValidNow)
{
    chain.answer(Probe);
    InputTest::ActiveWindow active;
    ASSERT_TRUE(active.isActive());
    MenuItem item(u"Probe"_s, Probe, u"j"_s);
    active.window->addAction(&item);

    item.setEnabled(false); // a stale answer from an earlier validation
    QTest::keyClick(active.window->windowHandle(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(log, QStringList { u"chain:probe:"_s });

    chain.validationAnswer = false;
    QTest::keyClick(active.window->windowHandle(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(log.size(), 1);
    EXPECT_FALSE(item.isEnabled());
}

TEST_F(MenuTest, BlockItemRunsItsBlockOncePerChoice)
{
    int runs = 0;
    MenuItem *seen = nullptr;
    MenuItem item(u"Block"_s, QString(), [&](MenuItem &chosen) {
        ++runs;
        seen = &chosen;
    });
    Menu menu;
    menu.addAction(&item);

    item.trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen, &item);
    item.trigger();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(log.isEmpty()); // nothing reached the chain
}

TEST_F(MenuTest, BlockItemValidationBlockDecidesAndMaySetTheState)
{
    bool allowed = false;
    MenuItem guarded(
        u"Guarded"_s, QString(), [](MenuItem &) {},
        [&](MenuItem &item) {
            item.setState(ControlState::Mixed);
            return allowed;
        });
    MenuItem free(u"Free"_s, QString(), [](MenuItem &) {});
    Menu menu;
    menu.addAction(&guarded);
    menu.addAction(&free);
    free.setEnabled(false);

    openAndClose(menu);
    EXPECT_FALSE(guarded.isEnabled());
    EXPECT_EQ(guarded.state(), ControlState::Mixed);
    EXPECT_TRUE(free.isEnabled());

    allowed = true;
    openAndClose(menu);
    EXPECT_TRUE(guarded.isEnabled());
}

// The state column as drawn: the mixed state shows as a tri-state box's partial check, unlike
// both the check of "on" and the empty column of "off".
class StyleProbeMenu : public Menu
{
public:
    using Menu::initStyleOption;
};

QImage stateColumnImage(ControlState state)
{
    StyleProbeMenu menu;
    MenuItem *item = menu.addItemWithTitle(u"Item"_s, Probe);
    item->setCheckable(true);
    item->setState(state);
    QStyleOptionMenuItem option;
    menu.initStyleOption(&option, item);
    option.rect = QRect(0, 0, 120, 24);
    option.menuHasCheckableItems = true;
    QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    menu.style()->drawControl(QStyle::CE_MenuItem, &option, &painter, &menu);
    return image;
}

TEST(MenuItemStateTest, MixedDrawsAPartialCheck)
{
    StyleProbeMenu menu;
    MenuItem *item = menu.addItemWithTitle(u"Item"_s, Probe);
    item->setState(ControlState::Mixed);
    EXPECT_EQ(item->state(), ControlState::Mixed);
    QStyleOptionMenuItem option;
    menu.initStyleOption(&option, item);
    EXPECT_TRUE(option.state & QStyle::State_NoChange);

    const QImage off = stateColumnImage(ControlState::Off);
    const QImage on = stateColumnImage(ControlState::On);
    const QImage mixed = stateColumnImage(ControlState::Mixed);
    EXPECT_NE(on, off);
    EXPECT_NE(mixed, off);
    EXPECT_NE(mixed, on);

    item->setState(ControlState::On);
    menu.initStyleOption(&option, item);
    EXPECT_FALSE(option.state & QStyle::State_NoChange);
    EXPECT_TRUE(option.checked);
}

struct KeyCase
{
    const char *name;
    QString keyEquivalent;
    ModifierFlags mask;
    QKeySequence expected;
};

class KeyEquivalentTest : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(KeyEquivalentTest, MapsToTheQtShortcut)
{
    const KeyCase &c = GetParam();
    EXPECT_EQ(MenuItem::keySequence(c.keyEquivalent, c.mask), c.expected);
    MenuItem item;
    item.setKeyEquivalentModifierMask(c.mask);
    item.setKeyEquivalent(c.keyEquivalent);
    EXPECT_EQ(item.shortcut(), c.expected);
}

const ModifierFlags Command = ModifierFlag::Command;

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyEquivalentTest,
    ::testing::Values(
        KeyCase { "CommandLetter", u"n"_s, Command, QKeySequence(Qt::CTRL | Qt::Key_N) },
        KeyCase { "UpperCaseImpliesShift", u"N"_s, Command,
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N) },
        KeyCase { "OptionIsAlt", u"\r"_s, Command | ModifierFlag::Option,
                  QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Return) },
        KeyCase { "ControlIsMeta", u"x"_s, ModifierFlag::Control,
                  QKeySequence(Qt::META | Qt::Key_X) },
        KeyCase { "Punctuation", u","_s, Command, QKeySequence(Qt::CTRL | Qt::Key_Comma) },
        KeyCase { "UpArrow", QString(QChar(0xF700)), Command, QKeySequence(Qt::CTRL | Qt::Key_Up) },
        KeyCase { "FunctionKeyF5", QString(QChar(0xF708)), ModifierFlags(),
                  QKeySequence(Qt::Key_F5) },
        KeyCase { "ForwardDelete", QString(QChar(0xF728)), Command,
                  QKeySequence(Qt::CTRL | Qt::Key_Delete) },
        KeyCase { "Backspace", u"\x7f"_s, Command, QKeySequence(Qt::CTRL | Qt::Key_Backspace) },
        KeyCase { "Empty", QString(), Command, QKeySequence() },
        KeyCase { "TwoCharacters", u"ab"_s, Command, QKeySequence() },
        KeyCase { "UnknownFunctionKey", QString(QChar(0xF7FF)), Command, QKeySequence() }),
    [](const auto &info) { return std::string(info.param.name); });

// One primary followed by its alternates; which item shows for the keys held.
struct AlternateCase
{
    const char *name;
    ModifierFlags primaryMask;
    QList<ModifierFlags> alternateMasks;
    ModifierFlags held;
    int shown; // -1: the primary; else the index of the alternate
};

class MenuAlternateTest : public ::testing::TestWithParam<AlternateCase>
{
};

TEST_P(MenuAlternateTest, ShowsTheAlternateWhoseExtraKeysAreHeld)
{
    const AlternateCase &c = GetParam();
    Menu menu;
    MenuItem *primary = menu.addItemWithTitle(u"Code Tree"_s, Probe);
    primary->setKeyEquivalentModifierMask(c.primaryMask);
    QList<MenuItem *> alternates;
    for (ModifierFlags mask : c.alternateMasks) {
        MenuItem *alternate = menu.addItemWithTitle(u"Delete Code"_s, Other);
        alternate->setAlternate(true);
        alternate->setKeyEquivalentModifierMask(mask);
        alternates.append(alternate);
    }
    MenuItem *after = menu.addItemWithTitle(u"After"_s, Probe);

    menu.updateAlternates(c.held);

    EXPECT_EQ(primary->isVisible(), c.shown == -1);
    for (int i = 0; i < alternates.size(); ++i)
        EXPECT_EQ(alternates.at(i)->isVisible(), c.shown == i) << i;
    EXPECT_TRUE(after->isVisible());
}

const ModifierFlags Option = ModifierFlag::Option;
const ModifierFlags Shift = ModifierFlag::Shift;

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuAlternateTest,
    ::testing::Values(
        AlternateCase { "NothingHeld", Command, { Option }, {}, -1 },
        AlternateCase { "OptionHeld", Command, { Option }, Option, 0 },
        AlternateCase {
            "OptionWithThePrimarysCommand", Command, { Command | Option }, Command | Option, 0 },
        AlternateCase {
            "OptionAloneForCommandOptionAlternate", Command, { Command | Option }, Option, 0 },
        AlternateCase { "ExtraShiftHeld", Command, { Option }, Option | Shift, -1 },
        AlternateCase { "OnlyShiftHeld", Command, { Option }, Shift, -1 },
        AlternateCase { "SecondAlternateMatches", Command, { Option, Shift }, Shift, 1 },
        AlternateCase { "SameMaskAsPrimaryNeverShows", Command, { Command }, Command, -1 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MenuTest, AlternatesFollowTheHeldKeysWhileOpenAndResetOnClose)
{
    InputTest::FixedModifierSource modifiers(ModifierFlag::Option);
    Menu menu;
    MenuItem *primary = menu.addItemWithTitle(u"Code Tree"_s, Probe);
    MenuItem *alternate = menu.addItemWithTitle(u"Delete Code"_s, Other);
    alternate->setAlternate(true);
    alternate->setKeyEquivalentModifierMask(ModifierFlag::Option);

    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return menu.isVisible(); }));
    EXPECT_TRUE(alternate->isVisible()); // Option was down as the menu opened
    EXPECT_FALSE(primary->isVisible());

    QTest::keyRelease(&menu, Qt::Key_Alt);
    EXPECT_TRUE(primary->isVisible());
    EXPECT_FALSE(alternate->isVisible());
    QTest::keyPress(&menu, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(menu.isVisible()); // Alt does not close the menu
    EXPECT_TRUE(alternate->isVisible());

    menu.close();
    EXPECT_TRUE(primary->isVisible());
    EXPECT_FALSE(alternate->isVisible());
}

TEST_F(MenuTest, ContextMenuComesFromTheProviderValidated)
{
    chain.answer(Probe);
    InputTest::ActiveWindow active;
    QPointer<Menu> shown;
    QPoint askedAt;
    Menu::setContextMenuProvider(active.window.get(), [&](const QPoint &position) -> Menu * {
        askedAt = position;
        if (position.x() > 100)
            return nullptr; // no menu over this part
        auto *menu = new Menu;
        menu->addItemWithTitle(u"Probe"_s, Probe)->setEnabled(false);
        shown = menu;
        return menu;
    });

    QContextMenuEvent nothingHere(QContextMenuEvent::Mouse, QPoint(150, 5),
                                  active.window->mapToGlobal(QPoint(150, 5)));
    QApplication::sendEvent(active.window.get(), &nothingHere);
    EXPECT_EQ(askedAt, QPoint(150, 5));
    EXPECT_FALSE(shown);

    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(20, 30),
                              active.window->mapToGlobal(QPoint(20, 30)));
    QApplication::sendEvent(active.window.get(), &request);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(request.isAccepted());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return shown->isVisible(); }));
    EXPECT_TRUE(shown->items().first()->isEnabled());

    shown->close(); // a menu without a parent goes once it has closed
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return shown.isNull(); }));
    Menu::setContextMenuProvider(active.window.get(), {});
}

// Replacing or removing a widget's context menu touches only its own hook: another child of
// the widget (any QObject) stays.
TEST(ContextMenuHookTest, ReplacingTheProviderLeavesOtherChildrenAlone)
{
    QWidget widget;
    QPointer<QObject> other = new QObject(&widget);
    int asked = 0;
    Menu::setContextMenuProvider(&widget, [&](const QPoint &) -> Menu * {
        ++asked;
        return nullptr;
    });
    Menu::setContextMenuProvider(&widget, [&](const QPoint &) -> Menu * {
        asked += 10;
        return nullptr;
    });
    EXPECT_FALSE(other.isNull());
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(&widget, &request);
    EXPECT_EQ(asked, 10);
    Menu::setContextMenuProvider(&widget, {});
    EXPECT_FALSE(other.isNull());
    QApplication::sendEvent(&widget, &request);
    EXPECT_EQ(asked, 10);
}

TEST_F(MenuTest, ItemsAreFoundByTagAndKeepAmpersandsInTitles)
{
    Menu menu;
    menu.addItemWithTitle(u"First"_s, Probe)->setTag(3628632);
    MenuItem *anchor = menu.addItemWithTitle(u"Save & Close"_s, Probe);
    anchor->setTag(3628633);

    EXPECT_EQ(menu.itemWithTag(3628633), anchor);
    EXPECT_EQ(menu.indexOfItemWithTag(3628633), 1);
    EXPECT_EQ(menu.itemWithTag(7), nullptr);
    EXPECT_EQ(menu.indexOfItemWithTag(7), -1);
    EXPECT_EQ(anchor->title(), u"Save & Close"_s);
    EXPECT_EQ(anchor->text(), u"Save && Close"_s);
}

// Pops up \a menu at \a item and, once it shows, runs \a act on it; answers the choice.
MenuItem *popUpAndAct(Menu &menu, MenuItem *item, const QPoint &at,
                      const std::function<void(Menu &)> &act)
{
    QTimer::singleShot(0, &menu, [&] {
        TavrelTest::processEventsUntil([&] { return menu.isVisible(); });
        act(menu);
    });
    return menu.popUpMenuPositioningItem(item, at);
}

TEST_F(MenuTest, PopUpAtAnItemPlacesItThereAndAnswersTheChoice)
{
    chain.answer(Probe);
    Menu menu;
    menu.addItemWithTitle(u"Merge"_s, Probe);
    MenuItem *second = menu.addItemWithTitle(u"Replace"_s, Probe);
    MenuItem *third = menu.addItemWithTitle(u"Relate"_s, Probe);
    const QPoint at(300, 200);

    QRect placed;
    MenuItem *chosen = popUpAndAct(menu, second, at, [&](Menu &shown) {
        placed = QRect(shown.mapToGlobal(shown.actionGeometry(second).topLeft()),
                       shown.actionGeometry(second).size());
        shown.setActiveAction(third);
        QTest::keyClick(&shown, Qt::Key_Return);
    });
    EXPECT_EQ(chosen, third);
    EXPECT_TRUE(placed.adjusted(-2, -2, 2, 2).contains(at)) << placed.x() << "," << placed.y();
    EXPECT_EQ(log, QStringList { u"chain:probe:"_s });

    log.clear();
    chosen = popUpAndAct(menu, nullptr, at,
                         [](Menu &shown) { QTest::keyClick(&shown, Qt::Key_Escape); });
    EXPECT_EQ(chosen, nullptr);
    EXPECT_TRUE(log.isEmpty());
}

// The menu as it draws itself, and the first column of \a row's item that differs from the
// item's background (−1: none).
int firstInkColumn(const QImage &image, const QRect &row)
{
    const QRgb background = image.pixel(row.right() - 2, row.center().y());
    for (int x = row.left(); x <= row.right(); ++x) {
        for (int y = row.top() + 2; y < row.bottom() - 1; ++y) {
            if (image.pixel(x, y) != background)
                return x;
        }
    }
    return -1;
}

bool hasReddishPixel(const QImage &image, const QRect &row)
{
    for (int x = row.left(); x <= row.right(); ++x) {
        for (int y = row.top(); y <= row.bottom(); ++y) {
            const QColor color = image.pixelColor(x, y);
            if (color.red() > 150 && color.green() < 100 && color.blue() < 100)
                return true;
        }
    }
    return false;
}

TEST_F(MenuTest, AttributedTitlesDrawTheirRunsWhereAPlainTitleStands)
{
    chain.answer(Probe);
    Menu menu;
    MenuItem *plain = menu.addItemWithTitle(u"Joy"_s, Probe);
    auto *attributed = new MenuItem(QString(), Probe, QString());
    AttributedString title(u"Joy"_s);
    title.addAttribute(ForegroundColorAttributeName, QColor(Qt::red), { 1, 2 });
    attributed->setAttributedTitle(title);
    menu.addItem(attributed);
    EXPECT_EQ(attributed->title(), u"Joy"_s);

    menu.popup(QPoint(10, 10));
    TavrelTest::processEventsUntil([&] { return menu.isVisible(); });
    const QImage image = menu.grab().toImage();
    const QRect plainRow = menu.actionGeometry(plain);
    const QRect attributedRow = menu.actionGeometry(attributed);
    const int plainInk = firstInkColumn(image, plainRow);
    const int attributedInk = firstInkColumn(image, attributedRow);
    ASSERT_GE(plainInk, 0);
    EXPECT_NEAR(attributedInk, plainInk, 2);
    EXPECT_TRUE(hasReddishPixel(image, attributedRow));
    EXPECT_FALSE(hasReddishPixel(image, plainRow));
    // Highlighted, the run takes the highlighted text colour.
    menu.setActiveAction(attributed);
    const QImage highlighted = menu.grab().toImage();
    EXPECT_NE(highlighted.pixel(attributedRow.right() - 2, attributedRow.center().y()),
              image.pixel(attributedRow.right() - 2, attributedRow.center().y()));
    EXPECT_FALSE(hasReddishPixel(highlighted, attributedRow));

    // A plain title again drops the runs.
    attributed->setTitle(u"Joy"_s);
    EXPECT_EQ(attributed->attributedTitle(), nullptr);
    menu.close();
}

// The last column of \a row's item that differs from the item's background (−1: none).
int lastInkColumn(const QImage &image, const QRect &row)
{
    const QRgb background = image.pixel(row.right() - 2, row.center().y());
    for (int x = row.right() - 2; x >= row.left(); --x) {
        for (int y = row.top() + 2; y < row.bottom() - 1; ++y) {
            if (image.pixel(x, y) != background)
                return x;
        }
    }
    return -1;
}

TEST_F(MenuTest, ABoldTitleInTheMenusFontIsDrawnWholeWithThePlainMargin)
{
    const QString text = u"Link Code to Code, Wide Words"_s;
    // The space left right of the title in a menu of one item.
    const auto marginRightOf = [](Menu &menu, MenuItem *item) {
        menu.popup(QPoint(10, 10));
        TavrelTest::processEventsUntil([&] { return menu.isVisible(); });
        const QImage image = menu.grab().toImage();
        const QRect row = menu.actionGeometry(item);
        const int ink = lastInkColumn(image, row);
        menu.close();
        return ink < 0 ? -1 : row.right() - ink;
    };
    Menu plainMenu;
    MenuItem *plain = plainMenu.addItemWithTitle(text, Probe);
    Menu boldMenu;
    auto *header = new MenuItem;
    QFont bold = boldMenu.font();
    bold.setBold(true);
    header->setAttributedTitle(
        AttributedString(text,
                         { { FontAttributeName, QVariant::fromValue(Font::fromQFont(bold)) },
                           { ForegroundColorAttributeName, QColor(Qt::black) } }));
    boldMenu.addItem(header);

    const int plainMargin = marginRightOf(plainMenu, plain);
    ASSERT_GT(plainMargin, 0);
    EXPECT_NEAR(marginRightOf(boldMenu, header), plainMargin, 3);
}

TEST_F(MenuTest, AttributedMenusLeaveTheApplicationsStyleAloneAndOutliveItsChange)
{
    const auto attributedMenu = [] {
        auto menu = std::make_unique<Menu>();
        auto *item = new MenuItem;
        item->setAttributedTitle(AttributedString(u"Joy"_s));
        menu->addItem(item);
        return menu;
    };
    const QPointer<QStyle> applicationStyle = QApplication::style();
    const QString styleName = applicationStyle->name();
    for (int i = 0; i < 3; ++i) {
        const auto menu = attributedMenu();
        menu->popup(QPoint(10, 10));
        TavrelTest::processEventsUntil([&] { return menu->isVisible(); });
        EXPECT_FALSE(menu->grab().isNull());
        menu->close();
    }
    EXPECT_EQ(QApplication::style(), applicationStyle.data());
    ASSERT_TRUE(applicationStyle);

    // The application changes its style while such a menu is open, and back again.
    const auto open = attributedMenu();
    open->popup(QPoint(10, 10));
    TavrelTest::processEventsUntil([&] { return open->isVisible(); });
    QApplication::setStyle(
        styleName.compare(u"Windows"_s, Qt::CaseInsensitive) == 0 ? u"Fusion"_s : u"Windows"_s);
    EXPECT_FALSE(open->grab().isNull());
    EXPECT_GT(open->sizeHint().width(), 0);
    open->close();
    QApplication::setStyle(styleName);
    EXPECT_FALSE(attributedMenu()->grab().isNull());
}

TEST_F(MenuTest, ABoldAttributedTitleWidensTheMenu)
{
    const QString text = u"A rather long header in bold type"_s;
    Menu plainMenu;
    plainMenu.addItemWithTitle(text, Probe);
    Menu boldMenu;
    auto *item = new MenuItem;
    QFont bold = boldMenu.font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.5);
    item->setAttributedTitle(AttributedString(
        text, { { FontAttributeName, QVariant::fromValue(Font::fromQFont(bold)) } }));
    boldMenu.addItem(item);

    EXPECT_GT(boldMenu.sizeHint().width(),
              plainMenu.sizeHint().width() + QFontMetrics(boldMenu.font()).averageCharWidth());

    // The same text set plainly drops the runs, and the menu narrows back.
    item->setTitle(text);
    EXPECT_EQ(item->attributedTitle(), nullptr);
    EXPECT_EQ(boldMenu.sizeHint().width(), plainMenu.sizeHint().width());
}

} // namespace

namespace {

// A menu made for one click goes once it has closed. The action of the chosen item may run the
// event loop (a save waits for its progress window) while the menu still handles that click,
// and the menu's deferred deletion may come due there: the menu must outlive the click.
TEST_F(MenuTest, AMenuThatGoesWhenClosedOutlivesTheClickThatChoseItsItem)
{
    const QPointer<Menu> menu = new Menu;
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    bool aliveDuringAction = false;
    MenuItem *item = menu->addItem(new MenuItem(u"Save"_s, {}, [&](MenuItem &) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aliveDuringAction = menu != nullptr;
    }));
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return menu && menu->isVisible(); }));
    const QPoint at = menu->actionGeometry(item).center();
    QTest::mousePress(menu.data(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(menu.data(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(aliveDuringAction);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !menu; }))
        << "the menu goes once the click is handled";
}

} // namespace
