#include "Platform/AppKit/Menu.h"

#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/ModifierSource.h"
#include "Platform/AppKit/UserInterfaceValidation.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QStyleOptionMenuItem>

namespace Platform {

namespace {

// Set on a primary item while an alternate shows in its place.
const char *const HiddenForAlternateProperty = "tavrelHiddenForAlternate";

ModifierFlags flagOfModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
        return ModifierFlag::Shift;
    case Qt::Key_Control:
        return ModifierFlag::Command;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return ModifierFlag::Option;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return ModifierFlag::Control;
    default:
        return {};
    }
}

// Turns context-menu requests on one widget into its provider's menu.
class ContextMenuHook : public QObject
{
public:
    ContextMenuHook(QWidget *widget, Menu::ContextMenuProvider provider)
        : QObject(widget)
        , m_provider(std::move(provider))
    {
        setObjectName(contextMenuHookName());
        widget->installEventFilter(this);
    }

    // Found by name and type: the class has no meta-object of its own, so a lookup by type
    // alone would answer any child of the widget.
    static ContextMenuHook *of(QWidget *widget)
    {
        for (QObject *child : widget->children()) {
            if (child->objectName() == contextMenuHookName())
                if (auto *hook = dynamic_cast<ContextMenuHook *>(child))
                    return hook;
        }
        return nullptr;
    }
    static QString contextMenuHookName() { return QStringLiteral("PlatformContextMenuHook"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ContextMenu || watched != parent())
            return false;
        auto *request = static_cast<QContextMenuEvent *>(event);
        const Menu::ContextMenuProvider provider = m_provider;
        Menu *menu = provider(request->pos());
        if (!menu)
            return false;
        if (!menu->parent())
            menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popUpContextMenu(request->globalPos());
        request->accept();
        return true;
    }

private:
    Menu::ContextMenuProvider m_provider;
};

} // namespace

Menu::Menu(const QString &title, QWidget *parent)
    : QMenu(title, parent)
{
    // Validation first, so that the alternates see the final visibility of their primaries.
    UserInterfaceValidation::shared().watchMenu(this);
    connect(this, &QMenu::aboutToShow, this, [this] {
        m_heldModifiers = ModifierSource::currentFlags();
        updateAlternates(m_heldModifiers);
    });
    connect(this, &QMenu::aboutToHide, this, [this] {
        m_heldModifiers = {};
        updateAlternates({});
    });
}

Menu::~Menu() = default;

MenuItem *Menu::addItem(MenuItem *item)
{
    item->setParent(this);
    addAction(item);
    return item;
}

MenuItem *Menu::insertItem(MenuItem *item, int index)
{
    const QList<QAction *> all = actions();
    if (index < 0 || index >= all.size())
        return addItem(item);
    item->setParent(this);
    insertAction(all.at(index), item);
    return item;
}

MenuItem *Menu::addItemWithTitle(const QString &title, const QString &selector,
                                 const QString &keyEquivalent)
{
    return addItem(new MenuItem(title, selector, keyEquivalent));
}

void Menu::addSeparatorItem()
{
    addItem(MenuItem::separatorItem());
}

MenuItem *Menu::addSubmenu(Menu *submenu)
{
    submenu->setParent(this, submenu->windowFlags());
    auto *item = new MenuItem;
    item->setTitle(submenu->title());
    item->setSubmenu(submenu);
    return addItem(item);
}

QList<MenuItem *> Menu::items() const
{
    QList<MenuItem *> result;
    const QList<QAction *> all = actions();
    for (QAction *action : all) {
        if (auto *item = qobject_cast<MenuItem *>(action))
            result.append(item);
    }
    return result;
}

MenuItem *Menu::itemWithTag(qint64 tag) const
{
    const int index = indexOfItemWithTag(tag);
    return index < 0 ? nullptr : qobject_cast<MenuItem *>(actions().at(index));
}

int Menu::indexOfItemWithTag(qint64 tag) const
{
    const QList<QAction *> all = actions();
    for (int i = 0; i < all.size(); ++i) {
        if (auto *item = qobject_cast<MenuItem *>(all.at(i)); item && item->tag() == tag)
            return i;
    }
    return -1;
}

void Menu::updateAlternates(ModifierFlags held)
{
    held &= KeyEquivalentModifierMask;
    MenuItem *primary = nullptr;
    bool primaryReplaced = false;
    const QList<QAction *> all = actions();
    for (QAction *action : all) {
        auto *item = qobject_cast<MenuItem *>(action);
        if (!item || item->isSeparator()) {
            primary = nullptr;
            continue;
        }
        if (!item->isAlternate()) {
            primary = item;
            primaryReplaced = false;
            // Only a primary this swapping hid comes back: one that validation hid stays
            // hidden.
            if (item->property(HiddenForAlternateProperty).toBool()) {
                item->setProperty(HiddenForAlternateProperty, false);
                item->setVisible(true);
            }
            continue;
        }
        if (!primary) {
            item->setVisible(true); // an alternate without a primary is an ordinary item
            continue;
        }
        const ModifierFlags primaryMask = primary->keyEquivalentModifierMask();
        const ModifierFlags needed = item->keyEquivalentModifierMask() & ~primaryMask;
        const bool matches = needed && !primaryReplaced && (held & ~primaryMask) == needed;
        item->setVisible(matches);
        if (matches) {
            if (primary->isVisible()) {
                primary->setVisible(false);
                primary->setProperty(HiddenForAlternateProperty, true);
            }
            primaryReplaced = true;
        }
    }
}

void Menu::popUpContextMenu(const QPoint &globalPosition)
{
    popup(globalPosition);
}

void Menu::setContextMenuProvider(QWidget *widget, ContextMenuProvider provider)
{
    delete ContextMenuHook::of(widget);
    if (provider)
        new ContextMenuHook(widget, std::move(provider));
}

bool Menu::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (const ModifierFlags flag = flagOfModifierKey(key->key())) {
            // A modifier key only swaps alternates; it neither closes the menu nor moves to
            // the menu bar.
            if (event->type() == QEvent::KeyPress)
                m_heldModifiers |= flag;
            else
                m_heldModifiers &= ~flag;
            updateAlternates(m_heldModifiers);
            return true;
        }
    }
    return QMenu::event(event);
}

void Menu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenu::initStyleOption(option, action);
    if (option->checkType == QStyleOptionMenuItem::NonExclusive
        && ActionItem::state(action) == ControlState::Mixed) {
        // The partial check of a tri-state box.
        option->checked = true;
        option->state &= ~QStyle::State_On;
        option->state |= QStyle::State_NoChange;
    }
}

} // namespace Platform
