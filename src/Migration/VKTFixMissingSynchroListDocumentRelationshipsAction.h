#pragma once

#include "Actions/VKTAction.h"

#include <QHash>
#include <QPair>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace Platform {
class Error;
class ManagedObjectContext;
} // namespace Platform

/*!
    \brief Gives back the two documents of transcripts (synchro lists) that data at migration
    number 282 lost, from the backup "Data Backup": the launch reads, before it backs the data up,
    which two documents every synchro list of every project copy had there
    (readPreviousMappings); the step at 283 then gives each synchro list of the copy it runs on
    that has not exactly two documents the two recorded for it.

    The backup is only read: its stores are opened read-only (a store that needs a write first,
    a hot journal, is read through a copy), so the safety net stays byte for byte as it was.

    \note The mappings are written only by readPreviousMappings (before the migration starts) and
    read by the steps; both under a lock. The step runs on its project context's queue.
*/
class VKTFixMissingSynchroListDocumentRelationshipsAction : public VKTProjectAction
{
public:
    // The data version whose synchro lists need it.
    static constexpr quint64 AffectedMigrationNumber = 282;

    // Synchro list UUID → its first and second document's UUIDs.
    using Mappings = QHash<QUuid, QPair<QUuid, QUuid>>;

    VKTFixMissingSynchroListDocumentRelationshipsAction(const QUuid &projectProxyUUID,
                                                        bool workingCopy);
    ~VKTFixMissingSynchroListDocumentRelationshipsAction() override;

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    const QUuid &projectProxyUUID() const { return m_projectProxyUUID; }
    bool workingCopy() const { return m_workingCopy; }

    // Replaces the mappings by those of the backup folder ("Data Backup"); success, or the
    // failure of the first store that could not be read.
    static VKTActionResultPtr readPreviousMappings();
    static VKTActionResultPtr readPreviousMappingsWithBackupURL(const QUrl &backupURL);
    // The mappings of one project copy of the backup at \a backupURL (the other copy when the
    // requested one is missing; empty when neither is there).
    static std::optional<Mappings> readMappingsWithProjectProxyUUID(const QUuid &projectProxyUUID,
                                                                    bool workingCopy,
                                                                    const QUrl &backupURL,
                                                                    Platform::Error *error);
    // The mappings read for a project copy (none before readPreviousMappings).
    static std::optional<Mappings> mappingsForProject(const QUuid &projectProxyUUID,
                                                      bool workingCopy);
    // Forgets every mapping (as before the first reading).
    static void clearMappings();

private:
    QUuid m_projectProxyUUID;
    bool m_workingCopy;
};
