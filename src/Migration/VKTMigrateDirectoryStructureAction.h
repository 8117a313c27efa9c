#pragma once

#include "Actions/VKTAction.h"

#include <QUrl>

class VKTProgressMonitor;

/*!
    \brief Moves what is still in the older layout of the library into the current one: the
    library, its contents and projects into "Data", the migration and backup folders of the
    application support folder into the application files folder, and a copy of the older
    "Version.txt" into "Data" (the older record stays).

    Each move is complete in itself: an item present in both places is left in both, an item
    already in its current place is not moved again, so an interrupted run is finished by the next
    one. A failed listing, folder creation, move, copy or removal ends the run with a failure
    carrying the file system's error; what was moved before stays moved and the rest stays where
    it was. Data already in the current layout answer Unchanged.

    \note Needs neither a library nor a project context. Any thread (the pipeline's worker).
*/
class VKTMigrateDirectoryStructureAction : public VKTAction
{
public:
    VKTMigrateDirectoryStructureAction();
    ~VKTMigrateDirectoryStructureAction() override;

    bool requiresLibrary() const override;
    bool requiresProject() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    // One move (\a move true) or copy from \a previousURL to \a newURL: Unchanged when nothing is
    // at the older place or something is at both; else the item is moved or copied (the folder
    // holding \a newURL made first). Advances the monitor's task by 1 unless both places are
    // taken. Hard assertions for a missing or equal URL.
    static VKTActionResultPtr migrateURL(const QUrl &previousURL, const QUrl &newURL, bool move,
                                         VKTProgressMonitor *progressMonitor);

    // The highest older migration backup number looked at, counted from 0.
    static constexpr qint64 MaximumMigrationBackupIndex = 49;
};
