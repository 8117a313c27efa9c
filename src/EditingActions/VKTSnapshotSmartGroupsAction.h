#pragma once

#include "EditingActions/VKTSnapshotSmartEntitiesAction.h"

class VKTEntityGroup;

/*!
    \brief Freezes what smart groups find now into new ordinary groups of the same item type.

    Each smart group still in the store (groups gone or not smart are skipped) gets a group named
    after it with the lowest free snapshot number (" [SN 1]", " [SN 2]" …, among the groups of its
    item type), made by the create action of the kind with the members computed in the run, the
    smart group's colour, the run's date and acting user, and one comment: "<date> (<user>):
    Created snapshot with <n> documents|memos|codes|networks from smart group: <name>", the date
    in the current locale's short date and time. A group-creating step that fails (a name the
    rule refuses) or a comment that cannot be made ends the run with its result and keeps
    nothing; an item type no group kind holds fails with VKTErrorDomain 269 "No action for entity
    type %lu". Progress "Creating smart group snapshot(s)…", undo name "Create Smart Group
    Snapshot(s)"; nothing to snapshot is Unchanged.
*/
class VKTSnapshotSmartGroupsAction : public VKTSnapshotSmartEntitiesAction
{
public:
    explicit VKTSnapshotSmartGroupsAction(const QList<VKTEntityGroup *> &groups);
    ~VKTSnapshotSmartGroupsAction() override;

    QString className() const override;

protected:
    VKTActionResultPtr snapshot(VKTActionContext &context) override;
};
