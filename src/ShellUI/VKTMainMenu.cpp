#include "ShellUI/VKTMainMenu.h"

#include "Common/NSString+VKTLocalization.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Window.h"

#include <QList>
#include <QString>

using namespace Qt::StringLiterals;

namespace {

QString mainMenuText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

Platform::Menu *mainMenuAddMenu(Platform::Menu &mainMenu, const char *title)
{
    auto *menu = new Platform::Menu(mainMenuText(title));
    mainMenu.addSubmenu(menu);
    return menu;
}

Platform::MenuItem *mainMenuAddItem(Platform::Menu *menu, const char *title,
                                    const QString &selector, const QString &keyEquivalent = {})
{
    return menu->addItemWithTitle(mainMenuText(title), selector, keyEquivalent);
}

// The key window the Window menu acts on: shown, and no sheet.
Platform::Window *mainMenuKeyWindow()
{
    Platform::Window *window = Platform::Application::shared().keyWindow();
    return window && window->isVisible() && !window->isSheet() ? window : nullptr;
}

bool mainMenuWindowIsResizable(const QWidget *window)
{
    return window->minimumSize() != window->maximumSize();
}

void buildApplicationMenu(Platform::Menu &mainMenu)
{
    Platform::Menu *menu = mainMenuAddMenu(mainMenu, "Tavrel");
    mainMenuAddItem(menu, "About Tavrel", u"showAbout:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Preferences\u2026", u"showPreferences:"_s, u","_s);
    menu->addSeparatorItem();
    // Ticked by the delegate's validation while usage data are sent.
    mainMenuAddItem(menu, "Send Anonymous Usage Data", u"showTelemetryOptInDialog:"_s);
    // Hidden by the delegate's validation: there is no updater here.
    mainMenuAddItem(menu, "Check for Updates\u2026", u"checkForUpdates:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Switch Library\u2026", u"switchLibrary:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Quit Tavrel", u"terminate:"_s, u"q"_s);
}

void buildFileMenu(Platform::Menu &mainMenu)
{
    Platform::Menu *menu = mainMenuAddMenu(mainMenu, "File");
    mainMenuAddItem(menu, "New Project\u2026", u"newProject:"_s, u"n"_s);
    mainMenuAddItem(menu, "Open Project Library", u"openProject:"_s);
    auto *recent = new Platform::Menu(mainMenuText("Open Recent"));
    // The library's recent projects go above this item (and a separator).
    recent->addItemWithTitle(mainMenuText("Clear Menu"), u"clearRecentProjects:"_s);
    Platform::MenuItem *recentItem = menu->addSubmenu(recent);
    recentItem->setTag(VKTMainMenu::OpenRecentMenuItemTag);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Import an Tavrel project\u2026", u"importProject:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Close", u"performClose:"_s, u"w"_s);
}

void buildEditMenu(Platform::Menu &mainMenu)
{
    Platform::Menu *menu = mainMenuAddMenu(mainMenu, "Edit");
    mainMenuAddItem(menu, "Undo", u"undo:"_s, u"z"_s);
    mainMenuAddItem(menu, "Redo", u"redo:"_s, u"Z"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Cut", u"cut:"_s, u"x"_s);
    mainMenuAddItem(menu, "Copy", u"copy:"_s, u"c"_s);
    mainMenuAddItem(menu, "Paste", u"paste:"_s, u"v"_s);
    mainMenuAddItem(menu, "Delete", u"delete:"_s);
    mainMenuAddItem(menu, "Select All", u"selectAll:"_s, u"a"_s);
    // The active editor's items go between the markers: the start marker shows while there
    // are some, the end marker never shows.
    auto *start = Platform::MenuItem::separatorItem();
    start->setTag(VKTMainMenu::EditorItemsStartMarkerTag);
    start->setVisible(false);
    menu->addItem(start);
    auto *end = Platform::MenuItem::separatorItem();
    end->setTag(VKTMainMenu::EditorItemsEndMarkerTag);
    end->setVisible(false);
    menu->addItem(end);
    mainMenu.items().constLast()->setTag(VKTMainMenu::EditorMenuItemTag);
}

void buildWindowMenu(Platform::Menu &mainMenu)
{
    Platform::Menu *menu = mainMenuAddMenu(mainMenu, "Window");
    menu->addItem(new Platform::MenuItem(
        mainMenuText("Minimize"), u"m"_s,
        [](Platform::MenuItem &) {
            if (Platform::Window *window = mainMenuKeyWindow())
                window->showMinimized();
        },
        [](Platform::MenuItem &) { return mainMenuKeyWindow() != nullptr; }));
    menu->addItem(new Platform::MenuItem(
        mainMenuText("Zoom"), {},
        [](Platform::MenuItem &) {
            Platform::Window *window = mainMenuKeyWindow();
            if (!window)
                return;
            if (window->isMaximized())
                window->showNormal();
            else
                window->showMaximized();
        },
        [](Platform::MenuItem &) {
            const Platform::Window *window = mainMenuKeyWindow();
            return window && mainMenuWindowIsResizable(window);
        }));
    menu->addSeparatorItem();
    menu->addItem(new Platform::MenuItem(
        mainMenuText("Bring All to Front"), {},
        [](Platform::MenuItem &) {
            Platform::Application &application = Platform::Application::shared();
            Platform::Window *key = application.keyWindow();
            // Back to front, so the order among them stays; the key window ends on top.
            QList<Platform::Window *> windows = application.orderedWindows();
            for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
                if (*it && (*it)->isVisible() && *it != key)
                    (*it)->raise();
            }
            if (key && key->isVisible())
                key->raise();
        },
        [](Platform::MenuItem &) {
            const QList<Platform::Window *> windows
                = Platform::Application::shared().orderedWindows();
            for (const Platform::Window *window : windows) {
                if (window && window->isVisible())
                    return true;
            }
            return false;
        }));
}

void buildHelpMenu(Platform::Menu &mainMenu)
{
    Platform::Menu *menu = mainMenuAddMenu(mainMenu, "Help");
    mainMenuAddItem(menu, "Tavrel Help", u"showTAVRELHelp:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Send Feedback\u2026", u"showFeedbackWindow:"_s);
    mainMenuAddItem(menu, "Export Support Information\u2026", u"exportTechSupportInformation:"_s);
}

} // namespace

void VKTMainMenu::build(Platform::Menu &mainMenu)
{
    buildApplicationMenu(mainMenu);
    buildFileMenu(mainMenu);
    buildEditMenu(mainMenu);
    buildWindowMenu(mainMenu);
    buildHelpMenu(mainMenu);
}
