#pragma once

#include <QPointer>
#include <QPushButton>
#include <QVariant>

namespace Platform {

class Menu;
class MenuItem;
class Responder;

/*!
    \brief A pop-up button: a push button that opens its menu and shows the selected item on
    its face (title and image).

    The menu is the button's own (Menu, owned); its items carry tags, states, represented
    objects and the enabled and hidden flags as any menu item does. Choosing an enabled item
    selects it, emits itemChosen() and sends the button's action to its target (null: the
    responder chain) with the button as sender; an item with a selector of its own sends that
    too, as any menu item does. Items without a selector keep the enabled flag they were given
    (validation only looks at items with an action).

    The face shows the selected item by default. With usesItemFromMenu() off it shows the
    button's own face item instead (faceItem(), made on first use and never in the menu), so
    the closed button can read differently from the item chosen in its menu; choosing still
    selects the item.

    \note Main thread only.
*/
class PopUpButton : public QPushButton
{
    Q_OBJECT

public:
    explicit PopUpButton(QWidget *parent = nullptr);
    ~PopUpButton() override;

    Menu *itemMenu() const { return m_menu; }
    // The menu's items in order, separators included.
    QList<MenuItem *> itemArray() const;
    int numberOfItems() const;
    MenuItem *itemAtIndex(int index) const;
    // Adds \a item (parented to the menu) at the end.
    MenuItem *addItem(MenuItem *item);
    MenuItem *addItemWithTitle(const QString &title);
    // A separator item; its tag marks it.
    MenuItem *addSeparatorItem(qint64 tag = 0);
    // The items leave the menu at once and are deleted on a later pass (an item may rebuild the
    // menu while it is being chosen).
    void removeAllItems();

    // The selected item, or null (none selected, or it left the menu).
    MenuItem *selectedItem() const;
    int indexOfSelectedItem() const; // -1: none
    QString titleOfSelectedItem() const;
    // Selects \a item (an item of the menu; null selects none) and shows it on the face.
    void selectItem(MenuItem *item);
    void selectItemAtIndex(int index);
    // False when no item has the tag; the selection then stays.
    bool selectItemWithTag(qint64 tag);
    int indexOfItemWithTag(qint64 tag) const;

    // Whether the face shows the selected item (the default) or the face item.
    bool usesItemFromMenu() const { return m_usesItemFromMenu; }
    void setUsesItemFromMenu(bool uses);
    // The button's own item that the face shows while usesItemFromMenu() is off; a change of its
    // title or icon shows at once.
    MenuItem *faceItem();

    QString action() const { return m_action; }
    void setAction(const QString &selector) { m_action = selector; }
    // Held weakly; null goes through the responder chain.
    Responder *target() const;
    void setTarget(Responder *target);

    // What the user's choice of \a item does: nothing for a disabled or separator item (or one
    // of another menu), else select it, emit itemChosen() and send the action.
    void chooseItem(MenuItem *item);

Q_SIGNALS:
    void itemChosen(Platform::MenuItem *item);

private:
    void updateFace();

    Menu *m_menu = nullptr;
    QPointer<MenuItem> m_selected;
    MenuItem *m_faceItem = nullptr;
    bool m_usesItemFromMenu = true;
    QMetaObject::Connection m_selectedChanged;
    QString m_action;
    Responder *m_target = nullptr;
    QPointer<QObject> m_targetObject;
};

} // namespace Platform
