#pragma once

#include "ModelKit/Model/VKTModelTypes.h"

#include <QList>

namespace Platform {
class ManagedObject;
}

/*!
    The result type of stored objects. Kept apart from VKTModelTypes.h, which has no dependency on
    the entity classes. Thread: the objects' context queue.
*/

// Links answer their link type, relations their relation type and groups their item type. A
// relation or group whose attribute reads as nil falls back on its last saved value (so a
// deleted one still answers its kind); without either it makes a soft assertion and uses 0.
VKTResultType VKTResultTypeFromEntity(const Platform::ManagedObject *entity);
// The common result type of the objects; VKTResultTypeUnknown when empty or when they differ.
VKTResultType VKTResultTypeFromEntities(const QList<Platform::ManagedObject *> &entities);
