// The project window's toolbar and the editor section of the main menu, which follow the
// active editor, and the window's commands with their validation.

#include "ProjectWindowUI/VKTProjectWindowController.h"

#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"
#include "InterfaceUI/Controls/VKTToolbarItemGroup.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/MainMenu.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Toolbar.h"
#include "Platform/AppKit/ToolbarItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/ValidatedAction.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Bundle.h"
#include "ProjectControllerUI/VKTMainMenuAnchors.h"
#include "ProjectWindowUI/VKTPlaceholderArea.h"
#include "Shell/VKTConstants.h"

#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QIcon bundledIcon(const QString &name)
{
    // A missing resource gives an empty path and so a null icon, which leaves the button without a
    // picture but working.
    const QString path
        = Platform::Bundle::mainBundle().pathForResource(u"Icons/"_s + name, u"svg"_s);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

// The lists hold QPointers because items can be deleted elsewhere, for instance along with their
// editor. Entries that have become null are left out and the order of the others is kept.
template<class T> QList<T *> alive(const QList<QPointer<T>> &list)
{
    QList<T *> result;
    for (const QPointer<T> &item : list)
        if (item)
            result.append(item);
    return result;
}

// One list serves all project windows. It is read at two moments: in registerCommands(), where an
// extension adds its handlers to a window, and at each validation. An extension added after a
// window has registered its commands is therefore asked to validate there, but has added no
// handlers to that window.
QList<std::shared_ptr<VKTProjectWindowController::CommandExtension>> &commandExtensions()
{
    static QList<std::shared_ptr<VKTProjectWindowController::CommandExtension>> extensions;
    return extensions;
}

} // namespace

VKTProjectWindowController::CommandExtension::~CommandExtension() = default;

void VKTProjectWindowController::addCommandExtension(std::shared_ptr<CommandExtension> extension)
{
    // Null and repeated extensions are ignored; two pointers are equal when they share the same
    // object. The order of adding counts, as validation takes the first answer it gets.
    if (extension && !commandExtensions().contains(extension))
        commandExtensions().append(std::move(extension));
}

void VKTProjectWindowController::removeCommandExtension(
    const std::shared_ptr<CommandExtension> &extension)
{
    // Changes the list alone. Handlers the extension has already added to a window are not taken
    // back here.
    commandExtensions().removeAll(extension);
}

QList<Platform::ToolbarItem *> VKTProjectWindowController::allToolbarItems() const
{
    // The whole content of the toolbar, the window's own items and the editor's together.
    // toolbarItems() gives just the editor's share, which the next update has to take out.
    return alive(m_allToolbarItems);
}

QList<Platform::ToolbarItem *> VKTProjectWindowController::toolbarItems() const
{
    return alive(m_toolbarItems);
}

QList<Platform::MenuItem *> VKTProjectWindowController::menuItems() const
{
    return alive(m_menuItems);
}

// --- Toolbar ---

void VKTProjectWindowController::updateToolbarItems()
{
    if (!m_toolbar)
        return;
    // Must be read before m_toolbarItems is overwritten, as it tells which items came from the
    // former editor.
    const QList<Platform::ToolbarItem *> old = toolbarItems();
    const QList<Platform::ToolbarItem *> added
        = m_activeWorkArea ? m_activeWorkArea->toolbarItems() : QList<Platform::ToolbarItem *>();
    m_toolbarItems.clear();
    for (Platform::ToolbarItem *item : added)
        m_toolbarItems.append(item);

    // Taking the former editor's items out of the whole leaves the window's own, in their order.
    QList<Platform::ToolbarItem *> merged;
    for (Platform::ToolbarItem *item : allToolbarItems())
        if (!old.contains(item))
            merged.append(item);
    for (Platform::ToolbarItem *item : added) {
        // New items go in just before the last one, which so keeps its place at the end. With own
        // items A, Z and added x, y: x goes to index 1 and gives A, x, Z; y goes to index 2 and
        // gives A, x, y, Z.
        const qsizetype index = merged.isEmpty() ? 0 : merged.size() - 1;
        merged.insert(index, item);
    }
    // Stored before the toolbar is filled again, so that a lookup by identifier during the refill
    // already finds the new items.
    m_allToolbarItems.clear();
    for (Platform::ToolbarItem *item : std::as_const(merged))
        m_allToolbarItems.append(item);

    // One toolbar, cleared and filled again in the new order.
    while (!m_toolbar->items().isEmpty())
        m_toolbar->takeItemAtIndex(0);
    for (Platform::ToolbarItem *item : std::as_const(merged))
        m_toolbar->addItem(item);
}

QStringList VKTProjectWindowController::toolbarAllowedItemIdentifiers() const
{
    QStringList identifiers;
    for (Platform::ToolbarItem *item : allToolbarItems())
        identifiers.append(item->itemIdentifier());
    return identifiers;
}

QStringList VKTProjectWindowController::toolbarDefaultItemIdentifiers() const
{
    // Starts from the items now present and adds the new entity button if it is not among them, so
    // the identifier is not listed twice.
    QStringList identifiers = toolbarAllowedItemIdentifiers();
    if (!identifiers.contains(u"new-entity"_s))
        identifiers.append(u"new-entity"_s);
    return identifiers;
}

Platform::ToolbarItem *
VKTProjectWindowController::toolbarItemForItemIdentifier(const QString &identifier)
{
    // Items already in the toolbar win over new ones. Just two identifiers can be built on demand;
    // an unknown one gives null.
    for (Platform::ToolbarItem *item : allToolbarItems())
        if (item->itemIdentifier() == identifier)
            return item;
    if (identifier == "new-entity"_L1)
        return newEntityToolbarItem();
    if (identifier == "undoRedoGroup"_L1)
        return undoRedoToolbarItem();
    return nullptr;
}

void VKTProjectWindowController::fillNewEntityMenu(Platform::Menu &menu, bool textEditingEnabled)
{
    struct Entry
    {
        const char *title;
        const char *selector;
    };
    // QT_TR_NOOP marks the titles for translation but leaves them as they are; tr() looks them up
    // when the menu items are made. A title added without the macro would not be picked up for
    // translation.
    QList<Entry> entries { { QT_TR_NOOP("Import Documents\u2026"), "importDocuments:" },
                           { QT_TR_NOOP("Import Linked Multimedia Documents\u2026"),
                             "importLinkedDocuments:" } };
    // Sits between the imports and the other new entities. The menu has seven entries with text
    // editing and six without.
    if (textEditingEnabled)
        entries.append(Entry { QT_TR_NOOP("New Text Document"), "newTextDocument:" });
    entries.append(Entry { QT_TR_NOOP("New Geo Document"), "newGeoDoc:" });
    entries.append(Entry { QT_TR_NOOP("New Code(s)"), "newCode:" });
    entries.append(Entry { QT_TR_NOOP("New Memo"), "newMemo:" });
    entries.append(Entry { QT_TR_NOOP("New Network"), "newNetwork:" });
    for (const Entry &entry : std::as_const(entries))
        menu.addItem(new Platform::MenuItem(tr(entry.title), QString::fromLatin1(entry.selector)));
}

Platform::ToolbarItem *VKTProjectWindowController::newEntityToolbarItem()
{
    // Made once for each controller and then handed out again, so repeated requests do not build a
    // second button and menu.
    if (m_newEntityToolbarItem)
        return m_newEntityToolbarItem;
    auto *item = new Platform::ToolbarItem(u"new-entity"_s, this);
    item->setLabel(tr("New Entity"));
    auto *button = new QToolButton;
    button->setObjectName(u"newEntityButton"_s);
    // A click opens the menu at once; the button has no action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFixedSize(41, 27);
    button->setIcon(bundledIcon(u"VKTSplitAdd"_s));
    // QToolButton::setMenu() does not take ownership, so the menu gets the button as its parent
    // and goes away with it.
    auto *menu = new Platform::Menu({}, button);
    fillNewEntityMenu(*menu, VKTConstants::isTextEditingEnabled());
    button->setMenu(menu);
    item->setView(button);
    m_newEntityToolbarItem = item;
    return item;
}

Platform::ToolbarItem *VKTProjectWindowController::undoRedoToolbarItem()
{
    if (m_undoRedoToolbarItem)
        return m_undoRedoToolbarItem;
    // The icons, labels and selectors are matched by position: index 0 is undo, index 1 is redo.
    // undoRedoSegmentedControlClicked() counts the same way, so a change of order has to be made
    // in both.
    auto *group = new VKTToolbarItemGroup(
        u"undoRedoGroup"_s,
        { bundledIcon(u"VKTUndoTemplate"_s), bundledIcon(u"VKTRedoTemplate"_s) },
        { tr("Undo"), tr("Redo") }, { u"undo:"_s, u"redo:"_s }, std::nullopt, this);
    m_undoRedoToolbarItem = group;
    return group;
}

void VKTProjectWindowController::undoRedoSegmentedControlClicked(int segment, QObject *sender)
{
    // No target is named, which leaves it to the application to find who handles undo or redo. A
    // segment other than 0 or 1, such as -1, does nothing.
    if (segment == 0)
        Platform::Application::shared().sendAction(u"undo:"_s, nullptr, sender);
    else if (segment == 1)
        Platform::Application::shared().sendAction(u"redo:"_s, nullptr, sender);
}

// --- The editor section of the main menu ---

void VKTProjectWindowController::updateMenuItems()
{
    // The main menu is shared by the windows, so a window that is not key must not write its
    // editor's items into it. m_menuItems then stays as it was. The loaded test comes first, so
    // that window() is not asked before there is one.
    if (!isWindowLoaded() || !window()->isKeyWindow())
        return;
    Platform::Menu *mainMenu = Platform::MainMenu::menu();
    Platform::MenuItem *holder
        = mainMenu ? mainMenu->itemWithTag(VKTMainMenu::EditorMenuItemTag) : nullptr;
    Platform::Menu *menu = holder ? holder->submenu() : nullptr;
    if (!menu)
        return;
    const int start = menu->indexOfItemWithTag(VKTMainMenu::EditorItemsStartMarkerTag);
    // Without the start marker there is no place for the editor's items, and the menu is left
    // alone.
    if (start < 0)
        return;
    Platform::MenuItem *marker = menu->items().at(start);
    // Removes whatever follows the start marker until the end marker comes next. With start, a, b,
    // end: a goes, b moves up and goes, then end stops the loop. The items are read again on each
    // pass because a removal shifts them, while the marker's own index stays valid. The end marker
    // has to be in the menu: without it the loop runs to the end of the menu and removes the
    // entries there as well.
    for (;;) {
        const QList<Platform::MenuItem *> items = menu->items();
        if (start + 1 >= items.size()
            || items.at(start + 1)->tag() == VKTMainMenu::EditorItemsEndMarkerTag)
            break;
        menu->removeAction(items.at(start + 1));
    }
    const QList<Platform::MenuItem *> added
        = m_activeWorkArea ? m_activeWorkArea->menuItems() : QList<Platform::MenuItem *>();
    // Counting up keeps the editor's order: with the marker at 4, the items land at 5, 6 and so
    // on, in front of the end marker.
    int index = start + 1;
    for (Platform::MenuItem *item : added)
        menu->insertItem(item, index++);
    // The start marker is shown just when there are items for it to introduce.
    marker->setVisible(!added.isEmpty());
    m_menuItems.clear();
    for (Platform::MenuItem *item : added)
        m_menuItems.append(item);
}

// --- Commands ---

void VKTProjectWindowController::registerCommands()
{
    // Extensions add their handlers before the window adds its own.
    for (const auto &extension : std::as_const(commandExtensions()))
        extension->registerCommands(*this);
    addActionHandler(u"performClose:"_s, [this](QObject *sender) { performClose(sender); });
    addActionHandler(u"duplicateCurrentTab:"_s,
                     [this](QObject *sender) { duplicateCurrentTab(sender); });
    addActionHandler(u"moveCurrentTabToNewWindow:"_s,
                     [this](QObject *sender) { moveCurrentTabToNewWindow(sender); });
    // Pairs each selector with the entity type showNavigator() looks for. The value has to match
    // the result type of a navigator or the type of its placeholder, or the command brings up the
    // window and nothing else.
    const std::pair<const char *, qint64> navigators[] = {
        { "showDocumentsNavigator:", 3 }, { "showQuotationsNavigator:", 6 },
        { "showTagsNavigator:", 8 },      { "showMemosNavigator:", 7 },
        { "showNetworksNavigator:", 12 },
    };
    for (const auto &[selector, entityType] : navigators)
        addActionHandler(QString::fromLatin1(selector), [this, type = entityType](QObject *sender) {
            showNavigator(type, sender);
        });
    addActionHandler(u"showProjectSearch:"_s,
                     [this](QObject *sender) { showProjectSearch(sender); });
    addActionHandler(u"toggleJumpBar:"_s, [this](QObject *sender) { toggleJumpBar(sender); });
    addActionHandler(u"toggleNavigator:"_s, [this](QObject *sender) { toggleNavigator(sender); });
    addActionHandler(u"toggleInspector:"_s, [this](QObject *sender) { toggleInspector(sender); });
    // Choosing the item itself does nothing. The handler makes the selector known to the window,
    // whose validation fills the submenu; the entries there send sortEntitiesBy:.
    addActionHandler(u"sortBy:"_s, [](QObject *) {});
    addActionHandler(u"sortEntitiesBy:"_s, [this](QObject *sender) { sortEntitiesBy(sender); });
}

void VKTProjectWindowController::performClose(QObject *)
{
    // Closes the active editor's tab, not the window. No active editor, or one whose parent is not
    // a tab area, gives a beep.
    auto *tab
        = m_activeWorkArea ? qobject_cast<VKTTabArea *>(m_activeWorkArea->parentArea()) : nullptr;
    if (!tab) {
        Platform::Application::shared().beep();
        return;
    }
    // An open edit is saved first: the editor's text need not hold the focus, so nothing else
    // would end the edit before its tab goes.
    tab->commitAndCloseArea(m_activeWorkArea);
}

void VKTProjectWindowController::duplicateCurrentTab(QObject *)
{
    // Needs an editor to copy and a host to do it; if either is missing the user hears a beep.
    if (!m_activeWorkArea || !m_areaHost) {
        Platform::Application::shared().beep();
        return;
    }
    m_areaHost->duplicateArea(m_activeWorkArea, 3);
}

void VKTProjectWindowController::moveCurrentTabToNewWindow(QObject *)
{
    if (!m_activeWorkArea || !m_areaHost) {
        Platform::Application::shared().beep();
        return;
    }
    // The new window is set 20 to the right of and below this one and takes its size from the
    // editor's view, not from this window. With the window at 100, 50 and a view of 800 by 600,
    // the rectangle is 120, 70, 800 by 600.
    const QRect frame = window()->geometry();
    const QSize size = m_activeWorkArea->view()->size();
    m_areaHost->moveAreaToNewWindow(
        m_activeWorkArea,
        Platform::Rect(QRectF(frame.x() + 20, frame.y() + 20, size.width(), size.height())));
}

void VKTProjectWindowController::showNavigator(qint64 entityType, QObject *)
{
    window()->makeKeyAndOrderFront();
    for (VKTArea *area : navigatorAreas()) {
        // A navigator area is either a list of entities or a placeholder for one, and both can be
        // asked for their type. Areas of other kinds fail both casts and are passed over. The loop
        // does not stop at the first match.
        auto *list = qobject_cast<VKTEntityNavigatorArea *>(area);
        auto *place = qobject_cast<VKTNavigatorPlaceholderArea *>(area);
        if ((list && qint64(list->resultType().entityType) == entityType)
            || (place && place->entityType() == entityType))
            area->makeAreaVisible();
    }
}

void VKTProjectWindowController::showProjectSearch(QObject *)
{
    window()->makeKeyAndOrderFront();
    // The window has already come to the front by now, even if there is no search area to show.
    if (!m_projectSearchArea)
        return;
    m_projectSearchArea->makeAreaVisible();
    m_projectSearchArea->activate();
}

void VKTProjectWindowController::toggleJumpBar(QObject *)
{
    window()->makeKeyAndOrderFront();
    // The flag is turned first; updateJumpBarAnimated() then brings the bar into line with it.
    setJumpBarHidden(!isJumpBarHidden());
    updateJumpBarAnimated(true);
}

void VKTProjectWindowController::toggleNavigator(QObject *)
{
    window()->makeKeyAndOrderFront();
    // The state is asked of the split area each time instead of being kept in a flag, so the
    // command also fits after the area was collapsed in another way.
    if (m_mainArea->isAreaCollapsed(m_leftArea))
        uncollapseLeftArea();
    else
        collapseLeftArea();
}

void VKTProjectWindowController::toggleInspector(QObject *)
{
    window()->makeKeyAndOrderFront();
    // Same scheme as toggleNavigator(), for the right side.
    if (m_mainArea->isAreaCollapsed(m_rightArea))
        uncollapseRightArea();
    else
        collapseRightArea();
}

VKTEntityNavigatorArea *VKTProjectWindowController::selectedEntityNavigatorArea() const
{
    // Null has two meanings here: there is no left container, or the area selected in it is not an
    // entity navigator. Sorting is not available in either case.
    return m_leftContainerArea
        ? qobject_cast<VKTEntityNavigatorArea *>(m_leftContainerArea->selectedArea())
        : nullptr;
}

void VKTProjectWindowController::sortEntitiesBy(QObject *sender)
{
    window()->makeKeyAndOrderFront();
    auto *item = qobject_cast<Platform::ValidatedAction *>(sender);
    VKTEntityNavigatorArea *navigator = selectedEntityNavigatorArea();
    if (!item || !navigator)
        return;
    // The column was put into the menu item when validateUserInterfaceItem() built the submenu. A
    // sender with no string there gives an empty one.
    const QString column = item->representedObject().toString();
    // The sender may be another validated action, so a string that is no column identifier is
    // dropped before it reaches the navigator.
    if (VKTEntitiesColumns::isColumnIdentifier(column))
        navigator->setSortByColumn(column);
}

// The result tells whether the item is enabled. Titles, visibility and the sort submenu are
// changed along the way, and just for menu items; a toolbar item or another sender gets the plain
// answer. Selectors handled here return before the extensions are asked, so an extension cannot
// overrule them.
bool VKTProjectWindowController::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    const bool key = isWindowLoaded() && window()->isKeyWindow();
    auto *menuItem = qobject_cast<Platform::MenuItem *>(item.senderObject());
    if (action == "performClose:"_L1)
        return m_activeWorkArea != nullptr;
    if (action == "toggleJumpBar:"_L1) {
        if (menuItem) {
            // The toggles belong to the key window: for another window the menu item is hidden as
            // well as disabled.
            item.setHidden(!key);
            // The title names what the command will do, not the present state: a hidden bar gives
            // "Show".
            item.setTitle(isJumpBarHidden() ? tr("Show Drop-Down Lists")
                                            : tr("Hide Drop-Down Lists"));
        }
        return key;
    }
    if (action == "toggleNavigator:"_L1) {
        if (menuItem) {
            item.setHidden(!key);
            // Before the main area exists the title is the one for an open navigator.
            item.setTitle(m_mainArea && m_mainArea->isAreaCollapsed(m_leftArea)
                              ? tr("Show Navigator")
                              : tr("Hide Navigator"));
        }
        return key;
    }
    if (action == "toggleInspector:"_L1) {
        if (menuItem) {
            item.setHidden(!key);
            item.setTitle(m_mainArea && m_mainArea->isAreaCollapsed(m_rightArea)
                              ? tr("Show Inspector")
                              : tr("Hide Inspector"));
        }
        return key;
    }
    if (action == "sortBy:"_L1) {
        if (!menuItem)
            return true;
        Platform::Menu *submenu = menuItem->submenu();
        // Emptied before the navigator is looked up, so entries made for an earlier navigator do
        // not stay behind when the item becomes disabled.
        if (submenu)
            submenu->clear();
        // Only an entity navigator sorts; the project navigator, the project search and the
        // navigators' places do not.
        VKTEntityNavigatorArea *navigator = selectedEntityNavigatorArea();
        if (!navigator)
            return false;
        if (submenu) {
            const std::pair<const char *, QString> columns[] = {
                { QT_TR_NOOP("Number"), VKTTableColumnNumber },
                { QT_TR_NOOP("Name"), VKTTableColumnName },
            };
            // Built anew at each validation, which keeps the check mark current. If the navigator
            // sorts by name, Number is Off and Name is On. The column travels in the represented
            // object, where sortEntitiesBy() reads it.
            for (const auto &[title, column] : columns) {
                auto *sortItem = new Platform::MenuItem(tr(title), u"sortEntitiesBy:"_s);
                sortItem->setRepresentedObject(column);
                sortItem->setState(navigator->sortByColumn() == column
                                       ? Platform::ControlState::On
                                       : Platform::ControlState::Off);
                submenu->addItem(sortItem);
            }
        }
        return true;
    }
    if (action == "duplicateCurrentTab:"_L1)
        return key && m_activeWorkArea;
    // Needs a second editor in the primary area, so that moving one out does not leave it without
    // editors: one gives false, two give true.
    if (action == "moveCurrentTabToNewWindow:"_L1)
        return key && m_activeWorkArea && editorCountInPrimaryArea() >= 2;
    // nullopt means the extension does not know the item, and the next one is asked. The first
    // real answer counts, false included; if none comes, the base class decides.
    for (const auto &extension : std::as_const(commandExtensions()))
        if (const std::optional<bool> valid = extension->validate(*this, item))
            return *valid;
    return VKTProjectWindowControlling::validateUserInterfaceItem(item);
}
