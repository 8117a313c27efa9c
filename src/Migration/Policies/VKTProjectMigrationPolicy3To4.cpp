#include "Migration/Policies/VKTProjectMigrationPolicy3To4.h"

#include "Migration/VKTStoreMigrationManager.h"
#include "ModelKit/Model/VKTModelObject.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/SQLiteStore.h"
#include "Platform/ObjectStore/StoreChangeSet.h"

using namespace Qt::StringLiterals;

QString VKTProjectMigrationPolicy3To4::className() const
{
    return u"VKTProjectMigrationPolicy3To4"_s;
}

QString VKTProjectMigrationPolicy3To4::entityName() const
{
    return u"Project"_s;
}

bool VKTProjectMigrationPolicy3To4::migrateEntity(Platform::StoreMigrationContext &context,
                                                  const VKTStoreMigrationManager &manager,
                                                  Platform::Error *error) const
{
    const QVariant value = manager.userInfo().value(VKTMigrationProjectProxyUUID);
    TAVREL_ASSERT(value.canConvert<QUuid>() && !value.toUuid().isNull(),
                  u"Expected UUID of project proxy"_s);
    const QByteArray uuidData = VKTModelObject::dataFromUUID(value.toUuid());
    Platform::FetchRequest request(entityName());
    request.propertiesToFetch = { u"projectProxyUUIDData"_s };
    const auto rows = context.store().fetchRows(request, error);
    if (!rows)
        return false;
    Platform::StoreChangeSet changes;
    for (const Platform::StoreRow &row : *rows) {
        if (row.values.value(u"projectProxyUUIDData"_s).toByteArray() != uuidData)
            changes.updatedRows.append(
                { row.objectID, { { u"projectProxyUUIDData"_s, uuidData } } });
    }
    return changes.isEmpty() || context.store().save(changes, nullptr, error);
}
