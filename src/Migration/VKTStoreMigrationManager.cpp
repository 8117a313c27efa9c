#include "Migration/VKTStoreMigrationManager.h"

#include "Migration/Policies/VKTEntityMigrationPolicy.h"
#include "Migration/Policies/VKTProjectMigrationPolicy3To4.h"
#include "Migration/Policies/VKTProjectProxyMigrationPolicy3To4.h"
#include "Migration/Policies/VKTProjectProxyMigrationPolicy6To7.h"
#include "Migration/Policies/VKTQueryMigrationPolicy12To13.h"
#include "Migration/Policies/VKTQueryTermMigrationPolicy9To10.h"
#include "Migration/Policies/VKTQuotationMigrationPolicy10To11.h"
#include "Migration/Policies/VKTRelationMigrationPolicy12To13.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"
#include "Platform/ObjectStore/SQLiteStore.h"

using namespace Qt::StringLiterals;
using Platform::Error;

std::optional<VKTMappingModel> VKTMappingModel::mappingModel(Store store, quint64 sourceVersion,
                                                             quint64 targetVersion)
{
    if (targetVersion != sourceVersion + 1)
        return std::nullopt;
    VKTMappingModel mapping;
    if (store == Store::Library) {
        if (sourceVersion == 3)
            mapping.policies = { std::make_shared<VKTProjectProxyMigrationPolicy3To4>() };
        else if (sourceVersion == 6)
            mapping.policies = { std::make_shared<VKTProjectProxyMigrationPolicy6To7>() };
    } else {
        if (sourceVersion == 3)
            mapping.policies = { std::make_shared<VKTProjectMigrationPolicy3To4>() };
        else if (sourceVersion == 9)
            mapping.policies = { std::make_shared<VKTQueryTermMigrationPolicy9To10>() };
        else if (sourceVersion == 10)
            mapping.policies = { std::make_shared<VKTQuotationMigrationPolicy10To11>() };
        else if (sourceVersion == 12)
            mapping.policies = { std::make_shared<VKTQueryMigrationPolicy12To13>(),
                                 std::make_shared<VKTRelationMigrationPolicy12To13>() };
    }
    if (mapping.policies.isEmpty())
        return std::nullopt;
    return mapping;
}

std::optional<VKTMappingModel>
VKTMappingModel::inferredMappingModel(const Platform::ObjectModel &source,
                                      const Platform::ObjectModel &target, Error *error)
{
    // Every entity maps as stored: the target may add entities and attributes (with their
    // defaults) but not change the kind of a stored one.
    const auto refuse = [&](const QString &reason) {
        Platform::setError(error,
                           Error::make(Platform::CocoaErrorDomain, 134140,
                                       u"Cannot infer a mapping model: %1"_s.arg(reason)));
        return std::nullopt;
    };
    if (source.isNull() || target.isNull() || source.name() != target.name())
        return refuse(u"the models are not of one store"_s);
    for (const Platform::EntityDescription *entity : target.entities()) {
        const Platform::EntityDescription *before = source.entityNamed(entity->name());
        if (!before)
            continue;
        for (const Platform::AttributeDescription &attribute : entity->attributes()) {
            const Platform::AttributeDescription *old = before->attributeNamed(attribute.name());
            if (old && old->attributeType() != attribute.attributeType())
                return refuse(u"%1.%2 changes its kind"_s.arg(entity->name(), attribute.name()));
        }
    }
    return VKTMappingModel();
}

VKTStoreMigrationManager::VKTStoreMigrationManager(Platform::ObjectModel sourceModel,
                                                   Platform::ObjectModel destinationModel)
    : m_sourceModel(std::move(sourceModel))
    , m_destinationModel(std::move(destinationModel))
{ }

VKTStoreMigrationManager::~VKTStoreMigrationManager() = default;

bool VKTStoreMigrationManager::migrateStore(Platform::SQLiteStore &source,
                                            const VKTMappingModel &mapping,
                                            const QString &targetPath,
                                            const Platform::SQLiteStoreOptions &targetOptions,
                                            Error *error,
                                            std::unique_ptr<Platform::SQLiteStore> *migrated)
{
    const auto advance = [this](double progress) {
        if (progress <= m_progress)
            return;
        m_progress = progress;
        if (m_progressHandler)
            m_progressHandler(progress);
    };
    m_progress = 0;
    // The copy is one committed state of the source, read through its own connection.
    if (!source.copyToPath(targetPath, error))
        return false;
    advance(0.1);
    Platform::SQLiteStoreOptions options = targetOptions;
    options.readOnly = false;
    options.createIfMissing = false;
    options.migratesOtherIdentifiers = true;
    options.migrationSourceModels = { m_sourceModel };
    // A policy's refusal is what the migration answers (the store's own error only wraps it).
    Error refusal;
    if (!mapping.policies.isEmpty()) {
        options.migrationStep = [this, &mapping, &refusal](Platform::StoreMigrationContext &context,
                                                           Error *stepError) {
            for (const auto &policy : mapping.policies) {
                if (!policy->migrateEntity(context, *this, &refusal)) {
                    Platform::setError(stepError, refusal);
                    return false;
                }
            }
            return true;
        };
    }
    options.migrationProgress = [&](double fraction) { advance(0.1 + 0.85 * fraction); };
    std::unique_ptr<Platform::SQLiteStore> target
        = Platform::SQLiteStore::open(targetPath, m_destinationModel, options, error);
    if (!target) {
        if (!refusal.isNull())
            Platform::setError(error, refusal);
        return false;
    }
    if (migrated)
        *migrated = std::move(target);
    else
        target.reset();
    advance(1.0);
    return true;
}
