#pragma once

#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QString>

/*!
    \brief The items of one jump bar menu and their marks: the three fixed items ("No Selection",
    "Multiple Selection", a separator) followed by one item per entity, and the label the menu's
    segment shows.

    The list update (setEntities()) replaces the entity items and marks every item for the
    active entities; the selection update (setActive()) only marks again. The fixed items are
    never enabled; entity items always are. "Single active" means exactly one active entity: with
    none or several, no entity item is marked.

    revision() grows with every change of the items or their marks, so a menu built from the
    model can tell whether it is current.

    \note Plain value type; no thread of its own.
*/
class VKTJumpBarMenuModel
{
public:
    static constexpr qint64 NoSelectionTag = 3268736284632;
    static constexpr qint64 MultipleSelectionTag = 3268736284633;
    static constexpr qint64 SeparatorTag = 3268736284634;

    struct Item
    {
        qint64 tag = 0; // 0 for an entity item
        QString title; // English wording for the fixed items (translated by the menu)
        Platform::ObjectID objectID; // entity items only
        bool on = false;
        bool hidden = false;
        bool enabled = false;
        bool separator = false;

        friend bool operator==(const Item &, const Item &) = default;
    };

    struct Entity
    {
        Platform::ObjectID objectID;
        QString title;
    };

    VKTJumpBarMenuModel();

    // The entity items in fetch order, then marks for \a active (the active entities' IDs).
    void setEntities(const QList<Entity> &entities, const QList<Platform::ObjectID> &active);
    // Marks the items for \a active.
    void setActive(const QList<Platform::ObjectID> &active);

    const QList<Item> &items() const { return m_items; }
    qsizetype entityCount() const { return m_items.size() - 3; }
    quint64 revision() const { return m_revision; }

    // The segment's label for \a activeCount active entities, \a singleTitle being the title of
    // the one when there is exactly one: that title, "No Selection" or "Multiple Selection"
    // (English wording).
    static QString labelFor(qsizetype activeCount, const QString &singleTitle);

private:
    void mark(const QList<Platform::ObjectID> &active);

    QList<Item> m_items;
    quint64 m_revision = 0;
};
