#pragma once

#include "EditingActions/VKTSnapshotSmartEntitiesAction.h"

#include <QSet>

class VKTTag;

/*!
    \brief Freezes what smart codes find now into new ordinary codes.

    Each smart code still in the store (codes gone or not smart are skipped, in the set's order)
    gets a code named after it with the lowest free snapshot number (" [SN 1]", " [SN 2]" …),
    made by the create-codes step, coded to the quotations the smart code finds, added to the
    ordinary groups that hold the smart code, given its colour, the run's date and acting user,
    one comment "<date> (<user>): Created snapshot with <n> quotations from smart code: <name>"
    (current locale, short date and time) and, when the project's default code-code relations
    hold the snapshot relation, a link to the smart code under it. A step that does not complete
    ends the run with its result and keeps nothing. Progress "Creating smart code snapshot(s)…",
    undo name "Create Smart Code Snapshot(s)"; nothing to snapshot is Unchanged.
*/
class VKTSnapshotSmartTagsAction : public VKTSnapshotSmartEntitiesAction
{
public:
    // The UUID of the default code-code relation that links a snapshot to its smart code.
    static const QString snapshotRelationUUIDString;

    // Hard assertion: at least one code.
    explicit VKTSnapshotSmartTagsAction(const QList<VKTTag *> &tags);
    ~VKTSnapshotSmartTagsAction() override;

    QString className() const override;

protected:
    VKTActionResultPtr snapshot(VKTActionContext &context) override;
};
