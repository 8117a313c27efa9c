/*
 * Completes the project records of the library store in one pass over their rows. For each row the
 * reader of the 3 to 4 policy fetches the project behind the record, and the values the record
 * lacks are gathered in a change set. That set is saved once, after the loop, so a project that
 * cannot be read or has no UUID ends the migration before any record is written.
 */
#include "Migration/Policies/VKTProjectProxyMigrationPolicy6To7.h"

#include "Migration/Policies/VKTProjectProxyMigrationPolicy3To4.h"
#include "Migration/VKTStoreMigrationManager.h"
#include "ModelKit/Model/VKTModelObject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/SQLiteStore.h"
#include "Platform/ObjectStore/StoreChangeSet.h"

using namespace Qt::StringLiterals;
using Platform::Error;

namespace {

// An empty byte array counts as missing just like a null; a stored false does not, so a
// `transient` that is already false is not written again.
bool isNilProxyValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    return value.typeId() == QMetaType::QByteArray && value.toByteArray().isEmpty();
}

} // namespace

QString VKTProjectProxyMigrationPolicy6To7::className() const
{
    return u"VKTProjectProxyMigrationPolicy6To7"_s;
}

QString VKTProjectProxyMigrationPolicy6To7::entityName() const
{
    return VKTProjectProxy::entityName();
}

bool VKTProjectProxyMigrationPolicy6To7::migrateEntity(Platform::StoreMigrationContext &context,
                                                       const VKTStoreMigrationManager &manager,
                                                       Error *error) const
{
    const QUrl data = manager.userInfo().value(VKTMigrationSourceDataURL).toUrl();
    const auto rows = context.store().fetchRows(Platform::FetchRequest(entityName()), error);
    if (!rows)
        return false;
    Platform::StoreChangeSet changes;
    for (const Platform::StoreRow &row : *rows) {
        const auto project
            = VKTProjectProxyMigrationPolicy3To4::readProjectOfRecord(row, data, u"6"_s, error);
        if (!project)
            return false;
        const QUuid projectUUID = VKTModelObject::UUIDFromData(project->projectUUIDData);
        // This test comes before the look at what is missing: a record that already holds all
        // three values still stops the migration when its project has no UUID.
        if (projectUUID.isNull()) {
            Platform::setError(error,
                               VKTProjectProxyMigrationPolicy3To4::recordError(
                                   row.values.value(u"name"_s).toString(),
                                   project->recordUUID.toString(QUuid::WithoutBraces).toUpper(),
                                   false));
            return false;
        }
        Platform::StoreValues values;
        // What a record holds is kept (a password above all): only missing values are filled.
        if (isNilProxyValue(row.values.value(u"projectUUIDData"_s)))
            values.insert(u"projectUUIDData"_s, project->projectUUIDData);
        // The hash is computed for this project's UUID, so it has to be made anew for each record.
        if (isNilProxyValue(row.values.value(u"passwordHash"_s)))
            values.insert(
                u"passwordHash"_s,
                VKTProjectProxy::projectPasswordHashForProjectUUID(projectUUID, QString()));
        if (isNilProxyValue(row.values.value(u"transient"_s)))
            values.insert(u"transient"_s, false);
        // A complete record adds no row; when none adds one, the save is skipped and the result is
        // true.
        if (!values.isEmpty())
            changes.updatedRows.append({ row.objectID, values });
    }
    return changes.isEmpty() || context.store().save(changes, nullptr, error);
}
