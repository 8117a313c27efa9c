#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

class VKTTag;

/*!
    \brief Deletes codes, each with a tombstone (entity type 8), and, by the policy, the
    quotations that would be left without any link.

    Validation refuses the whole set when a code stands in a query term: VKTErrorDomain 12,
    "Unable to delete code \"%@\"" for one such code, "Unable to delete codes" with the quoted
    names of two to four, alone for five or more, and a suggestion naming the smart codes, then
    the smart groups, whose query trees hold them (walked up through superTerm; a tree that
    loops in a damaged store is walked once).

    A quotation is orphaned when every code linked to it is being deleted and it has no memo
    link and no quotation link. deleteOrphanedQuotations: 0 asks the user (a headless run, or one
    without a question handler, keeps them), 1 deletes them without asking, any other value keeps
    them. They are deleted through VKTDeleteQuotationsAction before the codes. The question's
    "Cancel" cancels the run: nothing is kept. Progress "Deleting code(s)…", undo name
    "Delete Code(s)"; codes all gone before the run give Unchanged.
*/
class VKTDeleteTagsAction : public VKTProjectAction
{
public:
    enum OrphanPolicy : quint64 { AskUser = 0, DeleteOrphans = 1, KeepOrphans = 2 };

    explicit VKTDeleteTagsAction(const QList<VKTTag *> &tags,
                                 quint64 deleteOrphanedQuotations = AskUser);
    ~VKTDeleteTagsAction() override;

    quint64 deleteOrphanedQuotations() const { return m_deleteOrphanedQuotations; }
    // The codes to delete, by ID.
    const QList<Platform::ObjectID> &tagIDs() const { return m_tagIDs; }

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QVariantMap metricMeasurements() const override;
    QString className() const override;

private:
    QList<Platform::ObjectID> m_tagIDs;
    qsizetype m_givenCount = 0;
    quint64 m_deleteOrphanedQuotations;
};
