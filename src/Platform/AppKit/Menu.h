#pragma once

#include "Platform/AppKit/Event.h"

#include <QMenu>

#include <functional>

class QStyleOptionMenuItem;

namespace Platform {

class AttributedTitleStyle;
class MenuItem;

/*!
    \brief A menu of MenuItems: validated before it opens, with alternate items swapped by the
    modifier keys and the mixed state drawn as a partial check.

    Before the menu shows (QMenu::aboutToShow) its items are validated through the responder
    chain (UserInterfaceValidation), then the alternates are set for the keys held at that
    moment (ModifierSource). While the menu is open, pressing and releasing modifier keys swaps
    them again; when it closes, every primary item is back in place.

    Items with an attributed title are drawn with their runs' fonts and colours (the menu's style
    is wrapped for this once the first such item is added).

    A menu may be filled only when it is about to show: its update handler runs first on every
    QMenu::aboutToShow (before validation), and prepareItems() runs it on demand, for code that
    looks at the items before it pops the menu up. Without automatic enabling
    (setAutoenablesItems(false)) validation leaves the items' enabled state as it is.

    Context menus: setContextMenuProvider() gives a widget a callback that makes its menu for a
    point (the platform's menu for an event); the menu pops up at the event's position.

    \note Main thread. Items added with addItem() are parented to the menu.
*/
class Menu : public QMenu
{
    Q_OBJECT

public:
    // Answers the menu for a context-menu request at \a position (widget coordinates), or null
    // for none. A menu without a parent is deleted once it has closed.
    using ContextMenuProvider = std::function<Menu *(const QPoint &position)>;
    // Fills or refreshes the menu's items; it should do nothing when they are current.
    using UpdateHandler = std::function<void(Menu &menu)>;

    explicit Menu(const QString &title = {}, QWidget *parent = nullptr);
    ~Menu() override;

    MenuItem *addItem(MenuItem *item);
    MenuItem *insertItem(MenuItem *item, int index);
    MenuItem *addItemWithTitle(const QString &title, const QString &selector,
                               const QString &keyEquivalent = {});
    void addSeparatorItem();
    // The submenu is parented to the menu; the returned item carries it.
    MenuItem *addSubmenu(Menu *submenu);

    // The menu's items in order (separators included; actions that are no MenuItem left out).
    QList<MenuItem *> items() const;
    MenuItem *itemWithTag(qint64 tag) const;
    int indexOfItemWithTag(qint64 tag) const; // -1: none

    // Whether validation sets the items' enabled state before the menu opens; true by default.
    bool autoenablesItems() const { return m_autoenablesItems; }
    void setAutoenablesItems(bool autoenables) { m_autoenablesItems = autoenables; }
    // Held by the menu; an empty handler removes it.
    void setUpdateHandler(UpdateHandler handler) { m_updateHandler = std::move(handler); }
    // Runs the update handler now, as happens before the menu shows.
    void prepareItems();

    // Shows each alternate item in place of its primary when \a held are the keys it needs.
    void updateAlternates(ModifierFlags held);

    // Shows the menu at \a globalPosition without waiting for it to close.
    void popUpContextMenu(const QPoint &globalPosition);
    // Shows the menu with \a item at \a globalPosition (with no item, the menu's top left
    // corner) and waits until it closes; answers the item chosen, or null when the menu was
    // dismissed.
    MenuItem *popUpMenuPositioningItem(MenuItem *item, const QPoint &globalPosition);
    // The same without waiting: the chosen item sends its own action later.
    void showPositioningItem(MenuItem *item, const QPoint &globalPosition);
    // Installs (or with an empty provider removes) the context menu of \a widget.
    static void setContextMenuProvider(QWidget *widget, ContextMenuProvider provider);

protected:
    bool event(QEvent *event) override;
    void actionEvent(QActionEvent *event) override;
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;

private:
    friend class AttributedTitleStyle;

    bool handleEvent(QEvent *event);
    void deleteWhenNotHandlingEvents();

    ModifierFlags m_heldModifiers;
    UpdateHandler m_updateHandler;
    bool m_autoenablesItems = true;
    // The item whose style option was made last: the menu makes each item's option just before
    // it measures or draws the item.
    mutable const QAction *m_styledAction = nullptr;
    bool m_drawsAttributedTitles = false;
    // How deep the menu is in handling events, and whether a deferred deletion came meanwhile.
    int m_eventDepth = 0;
    bool m_deleteAfterEvent = false;
};

} // namespace Platform
