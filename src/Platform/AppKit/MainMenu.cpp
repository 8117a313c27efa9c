#include "Platform/AppKit/MainMenu.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/BlockedRequests_p.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Window.h"

#include <QActionEvent>
#include <QApplication>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QList>
#include <QVBoxLayout>
#include <QWindow>

namespace Platform {

namespace {

const char *const MirrorProperty = "tavrelMainMenuMirror";

// Keeps every bar and button popup in step with the main menu's top-level items.
class MainMenuMirrors : public QObject
{
public:
    static MainMenuMirrors &shared()
    {
        static QPointer<MainMenuMirrors> instance;
        if (!instance) {
            instance = new MainMenuMirrors;
            instance->setParent(QCoreApplication::instance());
        }
        return *instance;
    }

    Menu *menu() const { return static_cast<Menu *>(m_menu.data()); }

    void setMenu(Menu *menu)
    {
        if (m_menu.data() == menu)
            return;
        if (m_menu)
            m_menu->removeEventFilter(this);
        m_menu = menu;
        if (m_menu)
            m_menu->installEventFilter(this);
        if (m_menu && !m_watchingKeys) {
            qApp->installEventFilter(this);
            m_watchingKeys = true;
        }
        syncAll();
        reachKeyWindow(nullptr);
    }

    void addMirror(QWidget *mirror)
    {
        mirror->setProperty(MirrorProperty, true);
        m_mirrors.append(mirror);
        sync(mirror);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_menu
            && (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved))
            syncAll();
        // Sent before the shortcuts are matched: the active window answers the main menu's
        // key equivalents even when it does not show the main menu itself.
        if (event->type() == QEvent::ShortcutOverride)
            reachKeyWindow(keyWindowWithoutMainMenu());
        if (event->type() == QEvent::KeyPress
            && takeBlockedRequest(watched, *static_cast<QKeyEvent *>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    // Quit and Close pressed while a sheet, an alert or a modal run blocks the windows (the
    // progress sheet of an import): Qt matches no shortcut of a blocked window, so the request
    // would be dropped. It waits instead (BlockedRequests_p.h).
    static bool waitsWhileBlocked(const QString &selector)
    {
        return selector == QLatin1String("terminate:")
            || selector == QLatin1String("performClose:");
    }

    static MenuItem *itemForKey(const Menu *menu, const QKeySequence &keys)
    {
        for (MenuItem *item : menu->items()) {
            if (Menu *submenu = item->submenu()) {
                if (MenuItem *found = itemForKey(submenu, keys))
                    return found;
            } else if (waitsWhileBlocked(item->selector()) && item->shortcut() == keys) {
                return item;
            }
        }
        return nullptr;
    }

    // The window a modal widget or sheet blocks: the root of the active sheet's chain, or the
    // window the active dialog belongs to.
    static Window *blockedWindow()
    {
        QWidget *active = QApplication::activeWindow();
        if (active && !active->isVisible())
            active = nullptr;
        if (auto *window = dynamic_cast<Window *>(active); window && window->isSheet()) {
            while (window->sheetParent())
                window = window->sheetParent();
            return window;
        }
        if (active && active->parentWidget())
            return dynamic_cast<Window *>(active->parentWidget()->window());
        return Application::shared().keyWindow();
    }

    // Whether \a receiver is (in) a window that is no longer shown. A key pressed while a sheet
    // or a modal window was up but taken from the window system's queue only after it has gone
    // (the progress sheet of an import ends while the main thread sleeps out its minimum
    // showing) still goes to that window, which no shortcut matches and nobody answers.
    static bool inHiddenWindow(const QObject *receiver)
    {
        if (const auto *widget = qobject_cast<const QWidget *>(receiver))
            return !widget->window()->isVisible();
        if (const auto *window = qobject_cast<const QWindow *>(receiver))
            return !window->isVisible();
        return false;
    }

    bool takeBlockedRequest(const QObject *receiver, const QKeyEvent &key)
    {
        if (!m_menu || key.isAutoRepeat())
            return false;
        // An action's progress loop before its panel shows takes keys, but Close is validated
        // off there (the window the run works for must stay): its key reaches no shortcut and
        // would be lost without a word. It waits for the run like a blocked one.
        const bool turning = BlockedRequests::isTurningLoop();
        if (!turning && !BlockedRequests::isBlocked() && !inHiddenWindow(receiver))
            return false;
        MenuItem *item = itemForKey(menu(), QKeySequence(key.keyCombination()));
        if (!item)
            return false;
        Window *window = nullptr;
        if (item->selector() == QLatin1String("performClose:")) {
            window = turning ? Application::shared().keyWindow() : blockedWindow();
            if (!window)
                return false;
        }
        BlockedRequests::enqueue(item->selector(), window, item);
        return true;
    }

    void syncAll()
    {
        m_mirrors.removeAll(nullptr);
        const QList<QPointer<QWidget>> mirrors = m_mirrors;
        for (const QPointer<QWidget> &mirror : mirrors) {
            if (mirror)
                sync(mirror);
        }
    }

    // The mirror holds exactly the main menu's items, in order. The items stay the main
    // menu's (removing them from a mirror never deletes them).
    void sync(QWidget *mirror) const
    {
        const QList<QAction *> wanted = m_menu ? m_menu->actions() : QList<QAction *>();
        if (mirror->actions() == wanted)
            return;
        const QList<QAction *> shown = mirror->actions();
        for (QAction *action : shown)
            mirror->removeAction(action);
        mirror->addActions(wanted);
    }

    // The active window when it is an ordinary window that does not show the main menu: not
    // a sheet, not modal, and no modal window up.
    QWidget *keyWindowWithoutMainMenu() const
    {
        if (!m_menu)
            return nullptr;
        auto *window = dynamic_cast<Window *>(QApplication::activeWindow());
        if (!window || window->isSheet() || window->windowModality() != Qt::NonModal
            || QApplication::activeModalWidget() || QApplication::activePopupWidget()
            || MainMenu::windowShowsMainMenu(window))
            return nullptr;
        return window;
    }

    // The main menu's top-level items sit on \a window (null for none), hidden (a plain window
    // shows no actions), so that their key equivalents match there as the screen-wide menu
    // bar's do; they leave the window that had them before. One window at most, so a key
    // press fires an item once.
    void reachKeyWindow(QWidget *window)
    {
        const QList<QAction *> wanted = window && m_menu ? m_menu->actions() : QList<QAction *>();
        // The window that had them may be gone (a closed window deleted): the items it had are
        // then no window's, and the next window takes them all the same.
        if (m_keyWindow != window) {
            if (m_keyWindow) {
                for (const QPointer<QAction> &action : std::as_const(m_keyWindowActions)) {
                    if (action)
                        m_keyWindow->removeAction(action);
                }
            }
            m_keyWindowActions.clear();
        }
        m_keyWindow = window;
        if (!window)
            return;
        QList<QAction *> shown;
        for (const QPointer<QAction> &action : std::as_const(m_keyWindowActions)) {
            if (action)
                shown.append(action);
        }
        if (shown == wanted)
            return;
        for (QAction *action : std::as_const(shown))
            window->removeAction(action);
        window->addActions(wanted);
        m_keyWindowActions.clear();
        for (QAction *action : wanted)
            m_keyWindowActions.append(action);
    }

    // Held as a widget: the application-wide filter compares every event's object with it, also
    // while the menu is being destroyed, when it is no Menu any more.
    QPointer<QWidget> m_menu;
    QList<QPointer<QWidget>> m_mirrors;
    QPointer<QWidget> m_keyWindow;
    QList<QPointer<QAction>> m_keyWindowActions;
    bool m_watchingKeys = false;
};

class MainMenuBar : public QMenuBar
{
public:
    using QMenuBar::QMenuBar;
};

} // namespace

Menu *MainMenu::menu()
{
    return MainMenuMirrors::shared().menu();
}

void MainMenu::setMenu(Menu *menu)
{
    MainMenuMirrors::shared().setMenu(menu);
}

QMenuBar *MainMenu::showInWindow(Window *window)
{
    if (QMenuBar *existing = menuBarOfWindow(window))
        return existing;
    if (!window->layout()) {
        auto *box = new QVBoxLayout(window);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
    }
    auto *bar = new MainMenuBar(window);
    bar->setObjectName(QStringLiteral("mainMenuBar"));
    window->layout()->setMenuBar(bar);
    MainMenuMirrors::shared().addMirror(bar);
    return bar;
}

QMenuBar *MainMenu::menuBarOfWindow(const QWidget *window)
{
    if (!window)
        return nullptr;
    const QList<QMenuBar *> bars
        = window->findChildren<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
    for (QMenuBar *bar : bars) {
        if (dynamic_cast<MainMenuBar *>(bar))
            return bar;
    }
    return nullptr;
}

QToolButton *MainMenu::makeMenuButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("mainMenuButton"));
    button->setAutoRaise(true);
    button->setText(QStringLiteral("\u2630"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The popup's own menu action sits on the button, so the items' key equivalents match
    // while the button's window is active.
    auto *popup = new QMenu(button);
    popup->setObjectName(QStringLiteral("mainMenuPopup"));
    button->setMenu(popup);
    MainMenuMirrors::shared().addMirror(popup);
    return button;
}

bool MainMenu::windowShowsMainMenu(const QWidget *window)
{
    if (menuBarOfWindow(window))
        return true;
    const QList<QToolButton *> buttons = window->findChildren<QToolButton *>();
    for (QToolButton *button : buttons) {
        if (button->menu() && button->menu()->property(MirrorProperty).toBool())
            return true;
    }
    return false;
}

} // namespace Platform
