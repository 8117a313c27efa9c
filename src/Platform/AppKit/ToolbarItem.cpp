/*
 * Implements toolbar items whose enabled state comes from the shared validator, and groups that
 * derive theirs from their subitems' results. Views and subitems are held through QPointer, so one
 * deleted elsewhere reads as null instead of dangling. A group without live subitems validates
 * like a plain item.
 */
#include "Platform/AppKit/ToolbarItem.h"

#include "Platform/AppKit/UserInterfaceValidation.h"

#include <QWidget>

namespace Platform {

ToolbarItem::ToolbarItem(const QString &itemIdentifier, QObject *parent)
    : ValidatedAction(parent)
    , m_itemIdentifier(itemIdentifier)
{ }

ToolbarItem::~ToolbarItem()
{
    // A view no toolbar has shown has no parent to delete it.
    if (m_view && !m_view->parent())
        delete m_view.data();
}

QWidget *ToolbarItem::view() const
{
    return m_view;
}

void ToolbarItem::setView(QWidget *view)
{
    m_view = view;
}

void ToolbarItem::validate()
{
    if (m_autovalidates && !m_view)
        UserInterfaceValidation::validateAction(this);
}

ToolbarItemGroup::ToolbarItemGroup(const QString &itemIdentifier, QObject *parent)
    : ToolbarItem(itemIdentifier, parent)
{ }

ToolbarItemGroup::~ToolbarItemGroup() = default; // the subitems are children

QList<ToolbarItem *> ToolbarItemGroup::subitems() const
{
    QList<ToolbarItem *> result;
    for (const QPointer<ToolbarItem> &item : m_subitems) {
        if (item)
            result.append(item);
    }
    return result;
}

void ToolbarItemGroup::setSubitems(const QList<ToolbarItem *> &subitems)
{
    const QList<ToolbarItem *> old = this->subitems();
    m_subitems.clear();
    for (ToolbarItem *item : subitems) {
        item->setParent(this);
        m_subitems.append(item);
    }
    // Runs once the new list is stored. An item in both lists survives: going from {A, B} to {B,
    // C} deletes only A.
    for (ToolbarItem *item : old) {
        if (!subitems.contains(item))
            delete item;
    }
}

void ToolbarItemGroup::validate()
{
    if (!autovalidates())
        return;
    const QList<ToolbarItem *> items = subitems();
    if (items.isEmpty()) {
        ToolbarItem::validate();
        return;
    }
    bool any = false;
    // The call stands left of || so that it runs for each subitem; with any first,
    // short-circuiting would leave the segments after the first enabled one unvalidated.
    for (ToolbarItem *item : items)
        any = UserInterfaceValidation::validateAction(item) || any;
    setEnabled(any);
}

} // namespace Platform
