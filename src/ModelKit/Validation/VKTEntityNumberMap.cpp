#include "ModelKit/Validation/VKTEntityNumberMap.h"

#include "ModelKit/Validation/VKTObjectUUIDMap.h"

#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/ModelLogging.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"

using namespace Qt::StringLiterals;

namespace {

const QString numberKey = u"number"_s;

} // namespace

VKTEntityNumberMap::VKTEntityNumberMap(const VKTResultType &resultType,
                                       Platform::ManagedObjectContext *context)
{
    Platform::FetchRequest request;
    if (!VKTEntity::fetchRequestWithResultType(resultType, &request))
        return;
    request.includesPendingChanges = false;
    request.propertiesToFetch = { numberKey };
    Platform::Error error;
    const std::optional<QList<Platform::StoreRow>> rows
        = context->fetchDictionaries(request, &error);
    if (!rows) {
        TAVREL_LOG(lcModel, Warning).noquote()
            << (u"Unable to fetch objects: %1"_s.arg(error.localizedDescription()));
        return;
    }
    for (const Platform::StoreRow &row : *rows) {
        const QVariant number = row.values.value(numberKey);
        if (number.isValid())
            m_objectIDsByNumber[quint64(number.toLongLong())].append(row.objectID);
    }
}

std::shared_ptr<VKTEntityNumberMap>
VKTEntityNumberMap::entitiyNumberMapWithType(const VKTResultType &resultType,
                                             Platform::ManagedObjectContext *context)
{
    return VKTModel::transientCacheMapValue<VKTEntityNumberMap>(
        context, u"VKTEntityNumberMap"_s, resultType,
        [&] { return std::make_shared<VKTEntityNumberMap>(resultType, context); });
}

std::optional<QList<Platform::ManagedObject *>>
VKTEntityNumberMap::entitiesByNumber(quint64 number, Platform::ManagedObjectContext *context) const
{
    const auto found = m_objectIDsByNumber.constFind(number);
    if (found == m_objectIDsByNumber.constEnd())
        return std::nullopt;
    QList<Platform::ManagedObject *> entities;
    for (const Platform::ObjectID &id : found.value()) {
        Platform::ManagedObject *object = VKTObjectUUIDMap::existingObject(context, id);
        if (object && !object->isDeleted() && quint64(object->integerValue(numberKey)) == number)
            entities.append(object);
    }
    return entities;
}
