#pragma once

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolButton>

namespace Platform {

class Menu;
class Window;

/*!
    \brief The application's main menu and the windows that show it.

    The main menu is one Menu whose items carry the top-level submenus ("Tavrel", "File", ...),
    as the platform's main menu is. There is no screen-wide menu bar here: a window shows the
    main menu itself, either as a menu bar at the top of its layout (showInWindow()) or, for a
    window without a title bar, as a small menu button that pops up the same menus
    (makeMenuButton()). Every bar and button shares the main menu's items and submenus: an item
    added to the main menu later (the debug menu at its end) appears in each of them at once,
    and a submenu is validated before it opens wherever it opens from.

    Key equivalents of the main menu's items fire from every active window that shows the main
    menu, once per key press (one shortcut per item, whatever number of windows show it), and
    only when the item's validation, which runs just before, enables it
    (UserInterfaceValidation). An ordinary active window that shows no bar or button (an about
    or preferences window; no sheet, nothing modal) answers them too, as under a screen-wide
    menu bar: the main menu's top-level items are put on it, unseen, just before the key is
    matched.

        Platform::MainMenu::setMenu(mainMenu);
        Platform::MainMenu::showInWindow(window);

    \note Main thread only. The main menu is not owned; bars and buttons are children of their
    window.
*/
class MainMenu
{
public:
    // The application's main menu; null before setMenu().
    static Menu *menu();
    // Makes \a menu (not owned; null for none) the main menu; bars and buttons shown already
    // follow it.
    static void setMenu(Menu *menu);

    // Shows the main menu in \a window as a menu bar at the top of its layout (made when the
    // window has none yet). Once per window: a second call answers the same bar.
    static QMenuBar *showInWindow(Window *window);
    // The bar of showInWindow(), or null.
    static QMenuBar *menuBarOfWindow(const QWidget *window);
    // A button (a child of \a parent, which the caller places) whose popup holds the main
    // menu's top-level menus.
    static QToolButton *makeMenuButton(QWidget *parent);
    // Whether \a window shows the main menu (a bar or a menu button inside it).
    static bool windowShowsMainMenu(const QWidget *window);
};

} // namespace Platform
