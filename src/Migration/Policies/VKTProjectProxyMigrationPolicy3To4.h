#pragma once

#include "Migration/Policies/VKTEntityMigrationPolicy.h"

#include <QByteArray>
#include <QDateTime>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace Platform {
class ObjectID;
struct StoreRow;
} // namespace Platform

// The mapping policy of the library's project records, 3 to 4: each record gets its project's
// UUID (`projectUUIDData`, from the project store of the data folder being migrated, user info
// `VKTMigrationSourceDataURL`) and, as `lastOpened` and `lastSaved`, the modification date of
// that store; each only where the record has none (a record keeps what it holds).
class VKTProjectProxyMigrationPolicy3To4 : public VKTEntityMigrationPolicy
{
public:
    QString className() const override;
    QString entityName() const override;
    bool migrateEntity(Platform::StoreMigrationContext &context,
                       const VKTStoreMigrationManager &manager,
                       Platform::Error *error) const override;

    // What a record's project store in the source data folder tells its record.
    struct ProjectOfRecord
    {
        QUuid recordUUID;
        QDateTime modificationDate;
        // The first project's `uuidData` (empty when the store has no project or it has none).
        QByteArray projectUUIDData;
    };
    // Reads it for the record \a row (its `uuidData` and `name`) with the project model of
    // \a projectModelVersion. Failures, with \a error: the record has no UUID (138 "has no
    // identifier"), the store file does not exist (138 "was not found"), its date or the store
    // cannot be read (the file system's or the store's error). A store that needs a write to
    // be read (a hot journal) is read through a copy; the data folder's file is never written.
    static std::optional<ProjectOfRecord> readProjectOfRecord(const Platform::StoreRow &row,
                                                              const QUrl &sourceDataURL,
                                                              const QString &projectModelVersion,
                                                              Platform::Error *error);
    // 138 "Error: 138, Cannot migrate library, because project "<name>"(<uuid>) has no
    // identifier." (or "... was not found." with \a notFound).
    static Platform::Error recordError(const QString &name, const QString &uuid, bool notFound);
};
