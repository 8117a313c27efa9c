/*
 * Builds a push button around a menu of its own and keeps the button's title and icon equal to
 * those of one item. A choice from the menu runs through chooseItem(), which selects, signals and
 * then sends the action; selecting from code changes only the selection and the face. Both routes
 * end in updateFace(), which writes the title and icon.
 */
#include "Platform/AppKit/PopUpButton.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Responder.h"
#include "Platform/AppKit/UserInterfaceValidation.h"

namespace Platform {

PopUpButton::PopUpButton(QWidget *parent)
    : QPushButton(parent)
    , m_menu(new Menu(QString(), this))
{
    setMenu(m_menu);
    // Only items with an action of their own are validated; the others keep the enabled flag
    // their owner gave them (a disabled placeholder, an enabled value).
    disconnect(m_menu, &QMenu::aboutToShow, &UserInterfaceValidation::shared(), nullptr);
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        for (MenuItem *item : m_menu->items()) {
            if (!item->isSeparator() && !item->selector().isEmpty())
                UserInterfaceValidation::validateAction(item);
        }
    });
    // An action that is not a MenuItem casts to null, which chooseItem() ignores.
    connect(m_menu, &QMenu::triggered, this,
            [this](QAction *action) { chooseItem(qobject_cast<MenuItem *>(action)); });
}

PopUpButton::~PopUpButton() = default;

QList<MenuItem *> PopUpButton::itemArray() const
{
    return m_menu->items();
}

int PopUpButton::numberOfItems() const
{
    return int(itemArray().size());
}

MenuItem *PopUpButton::itemAtIndex(int index) const
{
    const QList<MenuItem *> items = itemArray();
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}

MenuItem *PopUpButton::addItem(MenuItem *item)
{
    return m_menu->addItem(item);
}

MenuItem *PopUpButton::addItemWithTitle(const QString &title)
{
    auto *item = new MenuItem(m_menu);
    item->setText(title);
    return m_menu->addItem(item);
}

MenuItem *PopUpButton::addSeparatorItem(qint64 tag)
{
    MenuItem *item = MenuItem::separatorItem(m_menu);
    item->setTag(tag);
    return m_menu->addItem(item);
}

void PopUpButton::removeAllItems()
{
    // Items go on a later pass: the item being chosen may rebuild the menu from its own signal.
    const QList<QAction *> actions = m_menu->actions();
    for (QAction *action : actions) {
        m_menu->removeAction(action);
        // An action with another parent only leaves the menu; its owner keeps it.
        if (action->parent() == m_menu)
            action->deleteLater();
    }
    // Needed although selectedItem() would already report none: it disconnects from the old item
    // and refreshes the face.
    selectItem(nullptr);
}

MenuItem *PopUpButton::selectedItem() const
{
    // QPointer notices a deleted item but not one that was merely taken out of the menu, hence the
    // second test.
    if (!m_selected || !m_menu->actions().contains(m_selected.data()))
        return nullptr;
    return m_selected.data();
}

int PopUpButton::indexOfSelectedItem() const
{
    MenuItem *selected = selectedItem();
    return selected ? int(itemArray().indexOf(selected)) : -1;
}

QString PopUpButton::titleOfSelectedItem() const
{
    MenuItem *selected = selectedItem();
    return selected ? selected->text() : QString();
}

void PopUpButton::selectItem(MenuItem *item)
{
    if (item && !m_menu->actions().contains(item))
        item = nullptr;
    // The face follows one item at a time; a connection left behind would refresh it for edits of
    // an earlier selection.
    disconnect(m_selectedChanged);
    m_selected = item;
    if (item)
        m_selectedChanged = connect(item, &QAction::changed, this, [this] { updateFace(); });
    updateFace();
}

void PopUpButton::selectItemAtIndex(int index)
{
    // An index out of range gives null and so clears the selection, whereas selectItemWithTag()
    // keeps it on a miss.
    selectItem(itemAtIndex(index));
}

bool PopUpButton::selectItemWithTag(qint64 tag)
{
    MenuItem *item = m_menu->itemWithTag(tag);
    if (!item)
        return false;
    selectItem(item);
    return true;
}

int PopUpButton::indexOfItemWithTag(qint64 tag) const
{
    return m_menu->indexOfItemWithTag(tag);
}

Responder *PopUpButton::target() const
{
    // m_target is a plain pointer, so the QPointer to its object tells whether it may still be
    // used. After the object is deleted, this reads as no target.
    return m_targetObject ? m_target : nullptr;
}

void PopUpButton::setTarget(Responder *target)
{
    m_target = target;
    m_targetObject = target ? target->responderObject() : nullptr;
}

void PopUpButton::chooseItem(MenuItem *item)
{
    if (!item || item->isSeparator() || !item->isEnabled() || !m_menu->actions().contains(item))
        return;
    // A slot of itemChosen() may delete the button, after which m_action must not be read. The
    // action goes last, so its receiver finds the new selection in place.
    const QPointer<PopUpButton> self(this);
    selectItem(item);
    Q_EMIT itemChosen(item);
    if (self && !m_action.isEmpty())
        Application::shared().sendActionFromEvent(m_action, target(), this);
}

void PopUpButton::setUsesItemFromMenu(bool uses)
{
    if (m_usesItemFromMenu == uses)
        return;
    m_usesItemFromMenu = uses;
    updateFace();
}

MenuItem *PopUpButton::faceItem()
{
    if (!m_faceItem) {
        m_faceItem = new MenuItem(this);
        // Edits made while the face shows the selected item are picked up later, when
        // setUsesItemFromMenu(false) calls updateFace().
        connect(m_faceItem, &QAction::changed, this, [this] {
            if (!m_usesItemFromMenu)
                updateFace();
        });
    }
    return m_faceItem;
}

void PopUpButton::updateFace()
{
    MenuItem *selected = m_usesItemFromMenu ? selectedItem() : faceItem();
    const QString title = selected ? selected->text() : QString();
    if (text() != title)
        setText(title);
    setIcon(selected ? selected->icon() : QIcon());
}

} // namespace Platform
