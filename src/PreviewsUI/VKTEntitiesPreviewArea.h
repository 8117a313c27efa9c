#pragma once

#include "PreviewsUI/VKTPreviewListArea.h"

#include <optional>

/*!
    \brief A given set of entities as a list: its documents, then its quotations, then its memos
    (always in this order), each kind kept to what the global filters let through and in its
    default order, each entity a title bar over its preview (VKTPreviewListArea); entities of
    other kinds never show. The open button opens the entity (documents in their editor,
    quotations in their document, memos in the memo editor). Coalesced updates:
    "VKTEntitiesPreviewArea UVI".

    \note Main thread only.
*/
class VKTEntitiesPreviewArea : public VKTPreviewListArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTEntitiesPreviewArea, VKTPreviewListArea)

public:
    VKTEntitiesPreviewArea(const std::shared_ptr<VKTProjectController> &projectController,
                           bool scrollable, const QColor &backgroundColor,
                           QObject *parent = nullptr);
    ~VKTEntitiesPreviewArea() override;

    QList<VKTEntity *> entities() const { return m_entities; }
    // Another list refreshes; an equal one changes nothing.
    void setEntities(const QList<VKTEntity *> &entities);

    // None while the entities are empty; an empty list when none of them shows.
    std::optional<QList<VKTEntity *>> filteredAndSortedEntities() const
    {
        return m_filteredAndSortedEntities;
    }
    QList<VKTEntity *> listedEntities() const override
    {
        return m_filteredAndSortedEntities.value_or(QList<VKTEntity *>());
    }

protected:
    void computeEntities() override;
    void openItem(qint64 index) override;

private:
    QList<VKTEntity *> m_entities;
    std::optional<QList<VKTEntity *>> m_filteredAndSortedEntities;
};
