// Three small services of windows and menus: frame change notices of any widget that asks for
// them, the tab order rebuilt over the visible widgets in stacking order, and whether a menu
// item belongs to the main menu's tree.

#include "Platform/AppKit/FrameChangeNotifications.h"
#include "Platform/AppKit/MainMenu.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "TestSupport/TavrelTest.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

using namespace Qt::StringLiterals;

// Both text views get a resize, but only the one that asked may show up in the list. Turning the
// request off again must silence it too.
TEST(FrameChangeNotifications, OnlyWidgetsThatAskPostAfterEachResizeOrMove)
{
    Platform::Window window;
    auto *asking = new QTextEdit(&window);
    auto *quiet = new QTextEdit(&window);
    Platform::setPostsFrameChangedNotifications(asking, true);
    EXPECT_TRUE(Platform::postsFrameChangedNotifications(asking));
    EXPECT_FALSE(Platform::postsFrameChangedNotifications(quiet));
    // Qt holds resize events back while a widget is hidden, so the window is shown first. The
    // observer is added after this, which keeps notices from the showing itself out of the list.
    window.show();
    QList<const void *> posted;
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::ViewFrameDidChangeNotification, nullptr,
        [&](const Platform::Notification &n) { posted.append(n.object); });
    asking->resize(120, 40);
    asking->move(5, 6);
    quiet->resize(120, 40);
    // One entry for the resize and one for the move, both naming the asking view. A notice from
    // the quiet view would add a third.
    EXPECT_EQ(posted, QList<const void *>({ asking, asking }));
    Platform::setPostsFrameChangedNotifications(asking, false);
    asking->resize(130, 40);
    EXPECT_EQ(posted.size(), 2);
    // The handler writes to the local list by reference, so it has to be gone before the test
    // returns.
    Platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(KeyViewLoop, FollowsStackingOrderOverVisibleWidgets)
{
    Platform::Window window;
    auto *content = new Platform::View;
    window.setContentView(content);
    auto *first = new QLineEdit(content);
    auto *group = new QWidget(content);
    // Nested one level deeper, so the order has to descend into the group before going on to its
    // later siblings.
    auto *inner = new QLineEdit(group);
    auto *hidden = new QLineEdit(content);
    hidden->hide();
    auto *label = new QLabel(u"not focusable"_s, content);
    auto *last = new QLineEdit(content);
    Q_UNUSED(label);
    // An order the recalculation must undo.
    QWidget::setTabOrder(last, first);
    window.recalculateKeyViewLoop();
    // The Tab order from the first field: the focusable widgets met along the focus chain.
    const QList<QWidget *> ours { first, inner, hidden, last };
    QList<QWidget *> order;
    for (QWidget *next = first->nextInFocusChain(); next && next != first && order.size() < 10;
         next = next->nextInFocusChain()) {
        // The window is never shown, so isVisible() would be false for all of these; isHidden() is
        // true only for the field hidden explicitly.
        if (ours.contains(next) && !next->isHidden())
            order.append(next);
    }
    // The walk starts after the first field and stops on reaching it again, so that field is not
    // in the list.
    EXPECT_EQ(order, QList<QWidget *>({ inner, last }));
}

// Compound widgets (a spin box whose line edit is its focus proxy, a text view with its
// viewport, an editable combo box) take one turn each, and the chain stays one loop.
TEST(KeyViewLoop, CompoundWidgetsTakeOneTurnEachInOrder)
{
    // A Qt message handler is a plain function pointer and its lambda cannot capture, hence a
    // static list. It outlives the test, so a repeated run has to clear it.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type == QtWarningMsg)
                warnings.append(message);
        });
    Platform::Window window;
    auto *content = new Platform::View;
    window.setContentView(content);
    auto *first = new QLineEdit(content);
    auto *spin = new QSpinBox(content);
    auto *text = new QPlainTextEdit(content);
    auto *combo = new QComboBox(content);
    combo->setEditable(true);
    auto *last = new QLineEdit(content);
    QWidget::setTabOrder(last, spin);
    window.recalculateKeyViewLoop();
    // The second call starts from the chain the first one built and must leave it just as sound.
    window.recalculateKeyViewLoop();
    // Restored before the expectations, so a failing one cannot leave the handler installed.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();

    const QList<QWidget *> ours { first, spin, text, combo, last };
    // Maps an inner widget, such as the spin box's line edit, to the compound widget around it;
    // null for the window and the content view.
    const auto ownerOf = [&](QWidget *widget) -> QWidget * {
        for (QWidget *candidate : ours) {
            if (candidate == widget || candidate->isAncestorOf(widget))
                return candidate;
        }
        return nullptr;
    };
    QList<QWidget *> order;
    QWidget *next = first->nextInFocusChain();
    int steps = 0;
    for (; next && next != first && steps < 200; next = next->nextInFocusChain(), ++steps) {
        if (!(next->focusPolicy() & Qt::TabFocus) || next->isHidden())
            continue;
        QWidget *owner = ownerOf(next);
        // Only neighbouring repeats are merged. A compound widget whose parts are split by another
        // field would be listed twice and fail the comparison.
        if (owner && (order.isEmpty() || order.constLast() != owner))
            order.append(owner);
    }
    // A chain that ends, or that circles without the first field until the 200 steps run out,
    // leaves another value here.
    EXPECT_EQ(next, first) << "the focus chain does not come back to its start";
    EXPECT_EQ(order, QList<QWidget *>({ spin, text, combo, last }));
}

TEST(MenuItemInMainMenu, OnlyItemsOfTheMainMenusTree)
{
    Platform::Menu mainMenu;
    Platform::Menu file(u"File"_s);
    Platform::Menu recent(u"Recent"_s);
    auto *top = new Platform::MenuItem(&file);
    file.addItem(top);
    auto *nested = new Platform::MenuItem(&recent);
    recent.addItem(nested);
    file.addSubmenu(&recent);
    mainMenu.addSubmenu(&file);
    Platform::Menu context;
    auto *contextItem = new Platform::MenuItem(&context);
    context.addItem(contextItem);
    Platform::MenuItem loose;

    EXPECT_FALSE(top->isInMainMenu()); // no main menu yet
    Platform::MainMenu::setMenu(&mainMenu);
    EXPECT_TRUE(top->isInMainMenu());
    EXPECT_TRUE(nested->isInMainMenu());
    EXPECT_FALSE(contextItem->isInMainMenu());
    EXPECT_FALSE(loose.isInMainMenu());
    // The main menu is shared state and this one is a local, so it is unset before it is
    // destroyed.
    Platform::MainMenu::setMenu(nullptr);
}
