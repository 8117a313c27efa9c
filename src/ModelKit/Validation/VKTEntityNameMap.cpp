#include "ModelKit/Validation/VKTEntityNameMap.h"

#include "ModelKit/Validation/VKTEntityNumberMap.h"
#include "ModelKit/Validation/VKTObjectUUIDMap.h"

#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/Text/StringCompare.h"

using namespace Qt::StringLiterals;

namespace {

const QString nameKey = u"name"_s;

} // namespace

VKTEntityNameMap::VKTEntityNameMap(const VKTResultType &resultType,
                                   Platform::ManagedObjectContext *context)
{
    const std::optional<QList<Platform::StoreRow>> rows
        = VKTEntityValueMaps::storedValueRows(resultType, nameKey, context);
    if (!rows)
        return;
    for (const Platform::StoreRow &row : *rows) {
        const QVariant name = row.values.value(nameKey);
        if (!name.isValid() || name.isNull())
            continue;
        QList<Platform::ObjectID> &ids = m_objectIDsByName[foldedName(name.toString())];
        if (ids.isEmpty())
            ids.reserve(1);
        ids.append(row.objectID);
    }
}

std::shared_ptr<VKTEntityNameMap>
VKTEntityNameMap::entitiyNameMapWithType(const VKTResultType &resultType,
                                         Platform::ManagedObjectContext *context)
{
    return VKTModel::transientCacheMapValue<VKTEntityNameMap>(
        context, u"VKTEntityNameMap"_s, resultType,
        [&] { return std::make_shared<VKTEntityNameMap>(resultType, context); });
}

void VKTEntityNameMap::noteEntityName(const QString &name, const Platform::ObjectID &objectID)
{
    if (name.isEmpty() || objectID.isNull())
        return;
    QList<Platform::ObjectID> &ids = m_objectIDsByName[foldedName(name)];
    if (!ids.contains(objectID))
        ids.append(objectID);
}

QString VKTEntityNameMap::foldedName(const QString &name)
{
    return Platform::foldString(
        name, Platform::CaseInsensitiveSearch | Platform::DiacriticInsensitiveSearch);
}

std::optional<QList<Platform::ManagedObject *>>
VKTEntityNameMap::entitiesByName(const QString &name, Platform::ManagedObjectContext *context) const
{
    const auto found = m_objectIDsByName.constFind(foldedName(name));
    if (found == m_objectIDsByName.constEnd() || found->isEmpty())
        return std::nullopt;
    QList<Platform::ManagedObject *> entities;
    for (const Platform::ObjectID &id : found.value()) {
        Platform::ManagedObject *object = VKTObjectUUIDMap::existingObject(context, id);
        if (!object || object->isDeleted())
            continue;
        const QVariant current = object->valueForKey(nameKey);
        if (current.isValid() && !current.isNull()
            && Platform::localizedCaseInsensitiveCompare(name, current.toString()) == 0)
            entities.append(object);
    }
    return entities;
}
