#include "PreviewsUI/VKTEntitiesPreviewArea.h"

#include "ModelKit/Model/VKTEntity.h"
#include "Platform/Foundation/ObjectClass.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTEntitiesPreviewArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTEntitiesPreviewArea>(u"VKTEntitiesPreviewArea"_s)
              .build();
    return info;
}

VKTEntitiesPreviewArea::VKTEntitiesPreviewArea(
    const std::shared_ptr<VKTProjectController> &projectController, bool scrollable,
    const QColor &backgroundColor, QObject *parent)
    : VKTPreviewListArea(projectController, scrollable, backgroundColor,
                         u"VKTEntitiesPreviewArea UVI"_s, false, parent)
{ }

VKTEntitiesPreviewArea::~VKTEntitiesPreviewArea() = default;

void VKTEntitiesPreviewArea::setEntities(const QList<VKTEntity *> &entities)
{
    if (m_entities == entities)
        return;
    m_entities = entities;
    scheduleUpdate();
}

void VKTEntitiesPreviewArea::computeEntities()
{
    if (m_entities.isEmpty()) {
        m_filteredAndSortedEntities.reset();
        return;
    }
    // Always documents, quotations, memos: the kinds in a fixed order, never a hash's.
    QList<VKTEntity *> listed;
    for (const quint64 entityType : { 3u, 6u, 7u }) {
        QList<VKTEntity *> ofKind;
        for (VKTEntity *entity : std::as_const(m_entities))
            if (entity && entity->entityType() == entityType && !ofKind.contains(entity))
                ofKind.append(entity);
        if (!ofKind.isEmpty())
            listed += filteredAndSorted(ofKind, entityType);
    }
    m_filteredAndSortedEntities = listed;
}

void VKTEntitiesPreviewArea::openItem(qint64 index)
{
    VKTWindowedProjectController *windowed
        = VKTWindowedProjectController::from(projectController().get());
    const QList<VKTEntity *> listed = listedEntities();
    if (!windowed || index < 0 || index >= listed.size())
        return;
    const QList<Platform::ManagedObject *> entities { listed.at(index) };
    windowed->openEntities(entities, true);
}
