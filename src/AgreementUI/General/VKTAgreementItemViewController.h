#pragma once

#include "AgreementUI/General/VKTAgreementViewController.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QVariant>

#include <map>
#include <memory>

class QLabel;
class QVBoxLayout;
class VKTSelectableBackgroundView;
class WZBlockObservation;

// Posted by an item of the agreement columns when the user clicks it, with the item view
// controller as object and, when the item is now selected, its represented object under
// VKTAgreementWindowSelectedItemKey.
inline const QString VKTAgreementWindowSelectedItemDidChangeNotification
    = QStringLiteral("VKTAgreementWindowSelectedItemDidChangeNotification");
inline const QString VKTAgreementWindowSelectedItemKey
    = QStringLiteral("VKTAgreementWindowSelectedItemKey");
// Posted when a quotation of the window is selected, with the sender as object and the
// quotation, when there is one, under VKTAgreementWindowSelectedQuotationKey.
inline const QString VKTAgreementWindowSelectedQuotationDidChangeNotification
    = QStringLiteral("VKTAgreementWindowSelectedQuotationDidChangeNotification");
inline const QString VKTAgreementWindowSelectedQuotationKey
    = QStringLiteral("VKTAgreementWindowSelectedQuotationKey");

/*!
    \brief One item of the agreement window's columns: a represented object (a coder, document,
    semantic domain or code) shown with its icon and name on a selectable background, its child
    items stacked under it and an optional auxiliary view after them.

    Selection: a click on the background selects the item and makes it the window's first
    responder; a second click on the selected, focused item deselects it. The parent then
    deselects the item's siblings, and VKTAgreementWindowSelectedItemDidChangeNotification is
    posted. A non-selectable item stays unselected.

    Keys go to the parent of the focused item: left collapses and right expands the parent's
    selected children, Delete and Backspace remove the selected deletable ones through
    removeModelsForItemViewControllers(). A collapsed item shows only its own line.

    Deletion goes through the session's operations in the subclasses: every item class whose
    children can be deleted overrides removeModelsForItemViewControllers(); the base removes
    nothing and beeps, so a Delete on an item whose class removes nothing is never fatal.

    \note Main thread only. Children are owned by their parent item.
*/
class VKTAgreementItemViewController : public VKTAgreementViewController
{
    Q_OBJECT

public:
    explicit VKTAgreementItemViewController(VKTAgreementSession *session,
                                            QObject *parent = nullptr);
    ~VKTAgreementItemViewController() override;

    const QVariant &representedObject() const { return m_representedObject; }
    // Shows \a object; an object's "name" is followed, so a rename shows at once.
    void setRepresentedObject(const QVariant &object);
    // The represented object's "name" (an object's) or text; subclasses may answer their own.
    virtual QString name() const;
    virtual QIcon iconImage() const { return {}; }
    // Shows name() and iconImage() again.
    void updateNameAndIcon();

    virtual bool isSelectable() const { return true; }
    virtual bool isDeletable() const { return true; }
    virtual bool isCollapsible() const { return false; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isCollapsed() const { return m_collapsed; }
    virtual void setCollapsed(bool collapsed);

    VKTAgreementItemViewController *parentItemViewController() const { return m_parent; }
    const QList<VKTAgreementItemViewController *> &itemViewControllers() const
    {
        return m_children;
    }
    void setItemViewControllers(const QList<VKTAgreementItemViewController *> &children);
    Platform::ViewController *auxiliaryViewController() const { return m_auxiliary; }
    void setAuxiliaryViewController(Platform::ViewController *controller);
    // This item, then each child's list, depth first.
    QList<VKTAgreementItemViewController *> recursiveItemViewControllers() const;

    void collapseSelectedChildItemViewControllers();
    void expandSelectedChildItemViewControllers();
    void setCollapsedOnSelectedChildItemViewControllers(bool collapsed);
    // The children leave (parent cleared, views taken out of the stack) and are deleted later.
    void removeItemViewControllers(const QList<VKTAgreementItemViewController *> &children);
    void removeViewForItemViewController(VKTAgreementItemViewController *child);
    // Removes the models of \a children from the analysis: what the subclasses with deletable
    // children do; the base beeps.
    virtual void
    removeModelsForItemViewControllers(const QList<VKTAgreementItemViewController *> &children);
    void deleteSelectedChildItemViewControllers();
    // The item's delete button: asks the parent to remove it.
    void deleteItem();

    enum class Key { CollapseLeft, ExpandRight, Delete };
    // The clicks and keys of a child, sent by the child.
    void childItemViewControllerMouseDown(VKTAgreementItemViewController *child);
    void childItemViewControllerKeyDown(VKTAgreementItemViewController *child, Key key);
    void childItemViewControllerDidClickDelete(VKTAgreementItemViewController *child);

    // A click on the item's background.
    void backgroundMouseDown();

    VKTSelectableBackgroundView *backgroundView() const;
    QLabel *nameLabel() const;
    QWidget *stackView() const;

    bool acceptsFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

protected:
    void loadView() override;
    // The view that holds the item's line and stack; a plain view unless a subclass needs more
    // of it (a drop target).
    virtual Platform::View *makeRootView();
    // Puts the children's views, then the auxiliary view, where the item shows them: its stack
    // in the base.
    virtual void layOutStack();
    void updateVisibility(QWidget *view);
    // Shows one child per model of \a models, in their order: the child that \a itemsByKey holds
    // for keyOf(model) stays, a model without one gets make(model), and the children of keys no
    // longer listed leave through removeItemViewControllers(). \a itemsByKey then holds the
    // children shown, by key.
    template<class ItemKey, class Item, class Models, class KeyOf, class Make>
    void updateItemViewControllers(std::map<ItemKey, Item *> &itemsByKey, const Models &models,
                                   KeyOf keyOf, Make make);

private:
    void updateAppearance();
    bool isFirstResponderOfWindow() const;

    QVariant m_representedObject;
    std::shared_ptr<WZBlockObservation> m_nameObservation;
    bool m_selected = false;
    bool m_collapsed = false;
    QPointer<VKTAgreementItemViewController> m_parent;
    QList<VKTAgreementItemViewController *> m_children;
    QPointer<Platform::ViewController> m_auxiliary;
    QPointer<VKTSelectableBackgroundView> m_background;
    QPointer<QLabel> m_icon;
    QPointer<QLabel> m_name;
    QPointer<QWidget> m_stack;
    QPointer<QVBoxLayout> m_stackLayout;
};

template<class ItemKey, class Item, class Models, class KeyOf, class Make>
void VKTAgreementItemViewController::updateItemViewControllers(
    std::map<ItemKey, Item *> &itemsByKey, const Models &models, KeyOf keyOf, Make make)
{
    QList<VKTAgreementItemViewController *> items;
    std::map<ItemKey, Item *> kept;
    for (const auto &model : models) {
        const ItemKey key = keyOf(model);
        const auto found = itemsByKey.find(key);
        Item *item = found != itemsByKey.end() ? found->second : make(model);
        items.append(item);
        kept.emplace(key, item);
    }
    QList<VKTAgreementItemViewController *> gone;
    for (const auto &[key, item] : itemsByKey)
        if (!kept.count(key))
            gone.append(item);
    if (!gone.isEmpty())
        removeItemViewControllers(gone);
    setItemViewControllers(items);
    itemsByKey = std::move(kept);
}
