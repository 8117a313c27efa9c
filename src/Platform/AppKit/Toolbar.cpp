/*
 * Shows an ordered list of items in a QToolBar and keeps their enabled state current. Two lists
 * run in parallel: the action at an index of the shown actions displays the item at the same
 * index, so insertion, removal and taking change both. Monitored events, insertions, becoming
 * visible and window changes all request a validation, and the requests made before the main run
 * loop gets to it share one pass. A static map leads from a window back to its toolbar.
 */
#include "Platform/AppKit/Toolbar.h"

#include "Platform/AppKit/ToolbarItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QToolBar>
#include <QToolButton>

namespace Platform {

namespace {

QHash<const Window *, Toolbar *> &toolbarsByWindow() // main thread only
{
    static QHash<const Window *, Toolbar *> map;
    return map;
}

// A group's subitems as adjacent buttons.
QWidget *makeGroupWidget(ToolbarItemGroup *group)
{
    auto *control = new QWidget;
    control->setObjectName(group->itemIdentifier());
    auto *layout = new QHBoxLayout(control);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QList<ToolbarItem *> subitems = group->subitems();
    for (ToolbarItem *item : subitems) {
        auto *button = new QToolButton(control);
        button->setDefaultAction(item);
        // Set after the default action, which puts its own tool tip on the button.
        button->setToolTip(item->label());
        layout->addWidget(button);
    }
    return control;
}

} // namespace

const ObjectClass &Toolbar::staticObjectClass()
{
    // The property is written through the primitive setter; setVisible() wraps that same setter in
    // the change of the key.
    static const auto info = ObjectClass::Builder<Toolbar>(QStringLiteral("Toolbar"))
                                 .property(QStringLiteral("visible"), &Toolbar::isVisible,
                                           &Toolbar::setPrimitiveVisible)
                                 .readOnly(QStringLiteral("identifier"), &Toolbar::identifier)
                                 .build();
    return info;
}

Toolbar::Toolbar(const QString &identifier)
    : m_identifier(identifier)
    , m_widget(new QToolBar)
{
    m_widget->setObjectName(identifier);
    m_widget->setMovable(false);
    m_widget->setFloatable(false);
    m_monitor = EventMonitor::shared().addLocalMonitorForEvents(
        MajorEventMask, [this](QEvent &, EventType) {
            scheduleValidation();
            return EventMonitorReply::pass();
        });
}

Toolbar::~Toolbar()
{
    if (QCoreApplication::instance())
        EventMonitor::shared().removeMonitor(m_monitor);
    // The pending block captures this toolbar, so it must not run after the destructor.
    if (m_scheduled)
        m_scheduled->invalidate();
    setWindow(nullptr);
    for (ToolbarItem *item : std::as_const(m_items))
        item->m_toolbar = nullptr;
    // Widget actions are children of the QToolBar and go with it, parked ones included.
    delete m_widget.data();
    qDeleteAll(m_items);
}

QString Toolbar::validateItemsNotificationName()
{
    return QStringLiteral("WZValidateItemsNotification");
}

QList<ToolbarItem *> Toolbar::items() const
{
    return m_items;
}

// Null means that the item is shown through its view and needs a widget action. A group without a
// view gets its row of buttons here, once, as the view is then set.
QAction *Toolbar::widgetActionFor(ToolbarItem *item)
{
    if (auto *group = qobject_cast<ToolbarItemGroup *>(item); group && !item->view())
        item->setView(makeGroupWidget(group));
    return item->view() ? nullptr : item;
}

void Toolbar::insertItem(ToolbarItem *item, int index)
{
    // An index out of range appends: -1 with three items becomes 3.
    if (index < 0 || index > m_items.size())
        index = int(m_items.size());
    item->m_toolbar = this;
    QAction *before = index < m_shownActions.size() ? m_shownActions.at(index) : nullptr;
    QAction *parked = nullptr;
    // An item taken out earlier may have left its widget action here, still holding the view; that
    // action is used again instead of wrapping the view a second time.
    for (qsizetype i = 0; i < m_parkedActions.size(); ++i) {
        if (m_parkedActions.at(i).first == item) {
            parked = m_parkedActions.takeAt(i).second;
            break;
        }
    }
    QAction *shown = parked ? parked : widgetActionFor(item);
    if (shown && (parked || shown == item))
        m_widget->insertAction(before, shown);
    else
        shown = m_widget->insertWidget(before, item->view());
    m_items.insert(index, item);
    m_shownActions.insert(index, shown);
    scheduleValidation();
}

void Toolbar::removeItemAtIndex(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    ToolbarItem *item = m_items.takeAt(index);
    QAction *shown = m_shownActions.takeAt(index);
    m_widget->removeAction(shown);
    // An item without a view is its own action, and deleting both would delete it twice.
    if (shown != item)
        delete shown; // the widget action, which also deletes the view
    delete item;
}

ToolbarItem *Toolbar::takeItemAtIndex(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    ToolbarItem *item = m_items.takeAt(index);
    QAction *shown = m_shownActions.takeAt(index);
    m_widget->removeAction(shown);
    // Keeps the view's action for a later insertItem() of the same item. The item itself is not
    // deleted: it passes to the caller.
    if (shown != item)
        m_parkedActions.append({ item, shown });
    item->m_toolbar = nullptr;
    return item;
}

QList<ToolbarItem *> Toolbar::visibleItems() const
{
    return m_visible ? m_items : QList<ToolbarItem *>();
}

void Toolbar::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    changeValueForKey(QStringLiteral("visible"), [&] { setPrimitiveVisible(visible); });
}

void Toolbar::setPrimitiveVisible(bool visible)
{
    m_visible = visible;
    // A widget not yet placed would show as a window of its own.
    if (m_widget && (m_widget->parentWidget() || !visible))
        m_widget->setVisible(visible);
    // Passes are skipped while hidden, so showing the toolbar asks for one.
    if (visible)
        scheduleValidation();
}

void Toolbar::setWindow(Window *window)
{
    if (m_window == window)
        return;
    if (m_window)
        toolbarsByWindow().remove(m_window);
    QObject::disconnect(m_keyConnection);
    m_window = window;
    if (!window)
        return;
    toolbarsByWindow().insert(window, this);
    m_keyConnection
        = QObject::connect(window, &Window::didBecomeKey, window, [this] { scheduleValidation(); });
    // The map holds bare pointers, so a destroyed window's entry must go.
    QObject::connect(window, &QObject::destroyed, m_widget,
                     [window] { toolbarsByWindow().remove(window); });
    scheduleValidation();
}

Toolbar *Toolbar::toolbarOfWindow(const Window *window)
{
    return toolbarsByWindow().value(window);
}

void Toolbar::validateVisibleItems()
{
    const QList<ToolbarItem *> items = visibleItems();
    for (ToolbarItem *item : items)
        item->validate();
    NotificationCenter::defaultCenter().post(validateItemsNotificationName());
}

void Toolbar::scheduleValidation()
{
    // Ten events before the block runs still give one pass.
    if (m_scheduled)
        return;
    m_scheduled = RunLoop::main().perform([this] {
        // Cleared before validating, so that a request made during the pass schedules another.
        m_scheduled.reset();
        if (m_visible && (!m_window || m_window->isVisible()))
            validateVisibleItems();
    });
}

} // namespace Platform
