#pragma once

#include "Platform/AppKit/ValidatedAction.h"

#include <QPointer>

class QWidget;

namespace Platform {

class Toolbar;

/*!
    \brief A toolbar item: an action with the item's identifier, label, action, tag and target,
    or an item shown by a view of its own.

    Choosing the item sends its selector to its target (null: through the responder chain).
    When the toolbar validates its visible items, validate() runs: an item that autovalidates
    and has no view is enabled by UserInterfaceValidation; an item with a view leaves the view
    alone (a subclass overrides validate() for that).

    \note Main thread. The item owns its view until a toolbar shows it (then the toolbar's
    widget owns it); an item deleted before that deletes its view.
*/
class ToolbarItem : public ValidatedAction
{
    Q_OBJECT

public:
    explicit ToolbarItem(const QString &itemIdentifier, QObject *parent = nullptr);
    ~ToolbarItem() override;

    QString itemIdentifier() const { return m_itemIdentifier; }

    QString label() const { return text(); }
    void setLabel(const QString &label) { setText(label); }

    QWidget *view() const;
    void setView(QWidget *view);

    bool autovalidates() const { return m_autovalidates; }
    void setAutovalidates(bool autovalidates) { m_autovalidates = autovalidates; }

    // The toolbar the item is on, or null.
    Toolbar *toolbar() const { return m_toolbar; }

    virtual void validate();

private:
    friend class Toolbar;

    QString m_itemIdentifier;
    QPointer<QWidget> m_view;
    bool m_autovalidates = true;
    Toolbar *m_toolbar = nullptr;
};

/*!
    \brief A toolbar item made of subitems shown side by side as one control (a segmented
    control), each with its own action, target and validation.

    validate() validates the subitems one by one; the group as a whole stays enabled while any
    segment is.

    \note The group owns its subitems.
*/
class ToolbarItemGroup : public ToolbarItem
{
    Q_OBJECT

public:
    explicit ToolbarItemGroup(const QString &itemIdentifier, QObject *parent = nullptr);
    ~ToolbarItemGroup() override;

    QList<ToolbarItem *> subitems() const;
    // Takes ownership of \a subitems; earlier subitems are deleted.
    void setSubitems(const QList<ToolbarItem *> &subitems);

    void validate() override;

private:
    QList<QPointer<ToolbarItem>> m_subitems;
};

} // namespace Platform
