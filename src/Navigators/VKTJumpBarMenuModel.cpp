#include "Navigators/VKTJumpBarMenuModel.h"

using namespace Qt::StringLiterals;

VKTJumpBarMenuModel::VKTJumpBarMenuModel()
{
    Item none;
    none.tag = NoSelectionTag;
    none.title = u"No Selection"_s;
    Item multiple;
    multiple.tag = MultipleSelectionTag;
    multiple.title = u"Multiple Selection"_s;
    Item separator;
    separator.tag = SeparatorTag;
    separator.separator = true;
    m_items = { none, multiple, separator };
    mark({});
}

void VKTJumpBarMenuModel::setEntities(const QList<Entity> &entities,
                                      const QList<Platform::ObjectID> &active)
{
    m_items.resize(3);
    m_items.reserve(3 + entities.size());
    for (const Entity &entity : entities) {
        Item item;
        item.title = entity.title;
        item.objectID = entity.objectID;
        item.enabled = true;
        m_items.append(std::move(item));
    }
    mark(active);
    ++m_revision;
}

void VKTJumpBarMenuModel::setActive(const QList<Platform::ObjectID> &active)
{
    const QList<Item> before = m_items;
    mark(active);
    if (m_items != before)
        ++m_revision;
}

void VKTJumpBarMenuModel::mark(const QList<Platform::ObjectID> &active)
{
    const qsizetype count = active.size();
    const Platform::ObjectID single = count == 1 ? active.first() : Platform::ObjectID();
    Item &none = m_items[0];
    none.on = count == 0;
    none.hidden = count > 0;
    Item &multiple = m_items[1];
    multiple.on = count > 1;
    multiple.hidden = count < 2;
    // Above the entities only when something is listed below it and no single entity is
    // marked among them.
    m_items[2].hidden = count == 1 || entityCount() == 0;
    for (qsizetype i = 3; i < m_items.size(); ++i)
        m_items[i].on = count == 1 && m_items.at(i).objectID == single;
}

QString VKTJumpBarMenuModel::labelFor(qsizetype activeCount, const QString &singleTitle)
{
    if (activeCount == 1)
        return singleTitle;
    return activeCount == 0 ? u"No Selection"_s : u"Multiple Selection"_s;
}
