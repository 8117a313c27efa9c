#pragma once

#include "Platform/AppKit/Responder.h"

#include <QObject>
#include <QPointer>

class VKTSwitchLibraryWizardController;
namespace Platform {
class Menu;
class UserInterfaceItem;
} // namespace Platform

/*!
    \brief The library's menu commands as a responder: "newProject:", "openProject:",
    "importProject:", "switchLibrary:", "openRecentProject:", "clearRecentProjects:" and
    "_recentProjects:" (the Open Recent item's own action, which does nothing), with their
    validation (VKTProjectOpening::validateCommand: nothing while a modal window shows, the
    import not at all, "Clear Menu" only with recent projects).

    The library controller lies below the widget layer and is no responder, so this object
    forwards to the shared controller and stands for it in the chain: install() makes it the
    application's next responder while the shared library controller exists (the library's
    menu step installs it, its release of the library window at shutdown removes it). Without
    a shared library controller every command is disabled and does nothing.

    The Open Recent menu: installOpenRecentMenus() wires the main menu's Open Recent item and
    its clearing item, and the entries are rebuilt (updateRecentProjectsMenu()) each time the
    Open Recent submenu is about to open.

    Every command catches, logs and presents what escapes it.

    \note Main thread.
*/
class VKTProjectLibraryCommands : public QObject, public Platform::Responder
{
    Q_OBJECT

public:
    static VKTProjectLibraryCommands &shared();

    QObject *responderObject() override { return this; }

    // Becomes the application's next responder (once).
    void install();
    // Leaves the application's chain when it is its next responder.
    void uninstall();
    bool isInstalled() const;

    // The switch-library wizard of the last "switchLibrary:", while it lives.
    VKTSwitchLibraryWizardController *switchLibraryController() const;

    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // In the submenu of \a mainMenu's item at index 1: the item with the Open Recent tag gets
    // the action "_recentProjects:" and no target, the last item of its submenu the action
    // "clearRecentProjects:" and no target ("Missing menu item" and "Unexpected count of
    // items" fail softly and leave the menu as it is). The submenu rebuilds its entries each
    // time it is about to open.
    static void installOpenRecentMenus(Platform::Menu &mainMenu);
    // Removes, from the last item to the first, every item whose action is
    // "openRecentProject:".
    static void removeAllRecentProjectsFromMenu(Platform::Menu &menu);
    // The recent projects at the top of \a menu, in list order (titled with their names, tag
    // the index), then a separator, then the menu's other items. Hard parameter assertion on
    // \a menu.
    static void updateRecentProjectsMenu(Platform::Menu *menu);

private:
    VKTProjectLibraryCommands();
    ~VKTProjectLibraryCommands() override;

    void addCommand(const QString &selector, void (VKTProjectLibraryCommands::*command)(QObject *));
    void newProject(QObject *sender);
    void openProject(QObject *sender);
    void importProject(QObject *sender);
    void switchLibrary(QObject *sender);
    void openRecentProject(QObject *sender);
    void clearRecentProjects(QObject *sender);

    QPointer<VKTSwitchLibraryWizardController> m_switchLibrary;
};
