#include "Migration/Policies/VKTProjectProxyMigrationPolicy3To4.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Migration/MigrationLogging.h"
#include "Migration/VKTAbstractLibraryMigrationAction.h"
#include "Migration/VKTLibraryMigrationAction.h"
#include "Migration/VKTStoreMigrationManager.h"
#include "ModelKit/Model/VKTModelObject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/SQLiteStore.h"
#include "Platform/ObjectStore/StoreChangeSet.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

using namespace Qt::StringLiterals;
using Platform::Error;

namespace {

bool isNilRecordValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    return value.typeId() == QMetaType::QByteArray && value.toByteArray().isEmpty();
}

} // namespace

QString VKTProjectProxyMigrationPolicy3To4::className() const
{
    return u"VKTProjectProxyMigrationPolicy3To4"_s;
}

QString VKTProjectProxyMigrationPolicy3To4::entityName() const
{
    return VKTProjectProxy::entityName();
}

Error VKTProjectProxyMigrationPolicy3To4::recordError(const QString &name, const QString &uuid,
                                                      bool notFound)
{
    const QString description = notFound
        ? VKTLocalization::VKTLocalizedString(
            "Error: %lu, Cannot migrate library, because project \"%@\"(%@) was not found.",
            u"Error: %1, Cannot migrate library, because project \"%2\"(%3) was not found."_s)
        : VKTLocalization::VKTLocalizedString(
            "Error: %lu, Cannot migrate library, because project \"%@\"(%@) has no identifier.",
            u"Error: %1, Cannot migrate library, because project \"%2\"(%3) has no identifier."_s);
    const QString text = description.arg(VKTErrorCodeLibraryNotMigrated).arg(name, uuid);
    TAVREL_LOG(lcMigration, Warning).noquote() << text;
    return Error::make(VKTErrorDomain, VKTErrorCodeLibraryNotMigrated, text);
}

std::optional<VKTProjectProxyMigrationPolicy3To4::ProjectOfRecord>
VKTProjectProxyMigrationPolicy3To4::readProjectOfRecord(const Platform::StoreRow &row,
                                                        const QUrl &sourceDataURL,
                                                        const QString &projectModelVersion,
                                                        Error *error)
{
    TAVREL_ASSERT(sourceDataURL.isValid() && !sourceDataURL.isEmpty(), u"Missing data URL"_s);
    const QString name = row.values.value(u"name"_s).toString();
    ProjectOfRecord project;
    project.recordUUID
        = VKTModelObject::UUIDFromData(row.values.value(u"uuidData"_s).toByteArray());
    if (project.recordUUID.isNull()) {
        Platform::setError(error, recordError(name, QString(), false));
        return std::nullopt;
    }
    const QString uuidText = project.recordUUID.toString(QUuid::WithoutBraces).toUpper();
    const QString path = VKTResourceManager::sharedResourceManager()
                             .projectPersistentStoreURLForUUID(project.recordUUID, sourceDataURL)
                             .toLocalFile();
    const QFileInfo file(path);
    if (!file.isFile()) {
        Platform::setError(error, recordError(name, uuidText, true));
        return std::nullopt;
    }
    project.modificationDate = file.lastModified();
    if (!project.modificationDate.isValid()) {
        Platform::setError(error, Error::posix(errno ? errno : EIO, path));
        return std::nullopt;
    }
    const Platform::ObjectModel model
        = VKTProjectModel::managedObjectModelWithVersionIdentifier(projectModelVersion);
    TAVREL_ASSERT(!model.isNull(), u"Model not found"_s);
    const VKTStoreForReading read
        = VKTAbstractLibraryMigrationAction::openStoreForReading(path, model, error);
    if (!read.store)
        return std::nullopt;
    Platform::FetchRequest request(u"Project"_s);
    request.fetchLimit = 1;
    request.propertiesToFetch = { u"uuidData"_s };
    const auto rows = read.store->fetchRows(request, error);
    if (!rows)
        return std::nullopt;
    if (!rows->isEmpty())
        project.projectUUIDData = rows->first().values.value(u"uuidData"_s).toByteArray();
    return project;
}

bool VKTProjectProxyMigrationPolicy3To4::migrateEntity(Platform::StoreMigrationContext &context,
                                                       const VKTStoreMigrationManager &manager,
                                                       Error *error) const
{
    const QUrl data = manager.userInfo().value(VKTMigrationSourceDataURL).toUrl();
    const auto rows = context.store().fetchRows(Platform::FetchRequest(entityName()), error);
    if (!rows)
        return false;
    Platform::StoreChangeSet changes;
    for (const Platform::StoreRow &row : *rows) {
        const std::optional<ProjectOfRecord> project
            = readProjectOfRecord(row, data, u"3"_s, error);
        if (!project)
            return false;
        Platform::StoreValues values;
        // What a record holds is kept: only missing values are filled.
        if (isNilRecordValue(row.values.value(u"projectUUIDData"_s))
            && !project->projectUUIDData.isEmpty())
            values.insert(u"projectUUIDData"_s, project->projectUUIDData);
        for (const QString &key : { u"lastOpened"_s, u"lastSaved"_s }) {
            if (isNilRecordValue(row.values.value(key)))
                values.insert(key, project->modificationDate);
        }
        if (!values.isEmpty())
            changes.updatedRows.append({ row.objectID, values });
    }
    return changes.isEmpty() || context.store().save(changes, nullptr, error);
}
