#pragma once

#include "Platform/AppKit/EventMonitor.h"
#include "Platform/Foundation/Object.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class QAction;
class QToolBar;
class QWidget;

namespace Platform {

class Timer;
class ToolbarItem;
class Window;

/*!
    \brief A window's toolbar: its items in order, a visible flag that can be observed
    ("visible"), and the periodic validation of the visible items.

    The items show in a QToolBar (widget()), which the window's layout places; an item with a
    view shows that view, a group shows its subitems as adjacent buttons.

    Validation: after every major input event (mouse buttons, keys, modifier keys, the end of a
    gesture) and whenever the window becomes key, validateVisibleItems() runs once, coalesced,
    on a later pass of the run loop, while the toolbar is visible and its window (if any) shown.
    After each pass the toolbar posts "WZValidateItemsNotification" on the default notification
    centre, with no sender and no user info, so that validated controls elsewhere follow.

    \note Main thread. The toolbar owns its items and its widget (unless the widget was deleted
    with a parent first).
*/
class Toolbar : public Object
{
    TAVREL_OBJECT(Toolbar, Object)

public:
    explicit Toolbar(const QString &identifier);
    ~Toolbar() override;

    static QString validateItemsNotificationName();

    QString identifier() const { return m_identifier; }
    QToolBar *widget() const { return m_widget; }

    QList<ToolbarItem *> items() const;
    // Takes ownership; an index out of range appends.
    void insertItem(ToolbarItem *item, int index);
    void addItem(ToolbarItem *item) { insertItem(item, -1); }
    void removeItemAtIndex(int index);
    // Takes the item at \a index off the toolbar without deleting it (nor the widget that shows
    // its view, which the toolbar keeps hidden for the item's next insertion); null for a bad
    // index. The caller owns the item again.
    ToolbarItem *takeItemAtIndex(int index);
    // The items shown now (all of them while the toolbar is visible).
    QList<ToolbarItem *> visibleItems() const;

    bool isVisible() const { return m_visible; }
    // Announces "visible" to key-value observers.
    void setVisible(bool visible);

    // The window the toolbar belongs to (not owned), or null.
    Window *window() const { return m_window; }
    void setWindow(Window *window);
    static Toolbar *toolbarOfWindow(const Window *window);

    // Validates the visible items now, then posts the notification.
    void validateVisibleItems();
    bool isValidationScheduled() const { return m_scheduled != nullptr; }

private:
    void setPrimitiveVisible(bool visible);
    void scheduleValidation();
    QAction *widgetActionFor(ToolbarItem *item);

    QString m_identifier;
    QPointer<QToolBar> m_widget;
    QList<ToolbarItem *> m_items;
    QList<QAction *> m_shownActions; // parallel to m_items: what the widget shows for each
    // The widget actions of views whose items were taken off, kept for their next insertion.
    QList<std::pair<QPointer<ToolbarItem>, QPointer<QAction>>> m_parkedActions;
    bool m_visible = true;
    QPointer<Window> m_window;
    QMetaObject::Connection m_keyConnection;
    EventMonitor::Token m_monitor = 0;
    std::shared_ptr<Timer> m_scheduled;
};

} // namespace Platform
