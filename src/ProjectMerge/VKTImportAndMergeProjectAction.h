#pragma once

#include "Actions/VKTAction.h"
#include "ProjectController/VKTProjectMerging.h"

#include <QList>
#include <QUrl>

#include <memory>

class VKTMergeProjectAction;
class VKTObjectChangeNode;

/*!
    \brief Merges an exchange file into the open project: imports it into the library as a
    transient project (VKTImportProjectFromFileAction), merges that project in
    (VKTMergeProjectAction, with the review) and deletes it again (VKTDeleteProjectsAction), all
    as nested actions of one run under a task of 3 units ("Merge project…"). Its result is the
    merge's (Unchanged when the file held nothing new); a completed run is the undo step "Merge
    Project".

    The transient project never outlives the run: after a completed merge the deletion removes
    it (a deletion that fails is logged and leaves the merge's result; the library's clean-up
    removes a transient project later), and a run that does not complete leaves it to the
    import's unsuccessful finish, which removes its folder and record.

    \note Made on the main thread, performed on the action's thread, finished on the main thread
    after the merge action's finish.
*/
class VKTImportAndMergeProjectAction : public VKTProjectAction, public VKTProjectMerging
{
public:
    // Hard assertion on an empty URL ("URL").
    explicit VKTImportAndMergeProjectAction(const QUrl &URL);
    ~VKTImportAndMergeProjectAction() override;

    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    // Takes the merge's applied change nodes (bound to the finished contexts by then), or none.
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QString changeReportHTML() const override;

    const QUrl &URL() const { return m_URL; }
    const std::shared_ptr<VKTMergeProjectAction> &mergeAction() const { return m_mergeAction; }
    const QList<std::shared_ptr<VKTObjectChangeNode>> &performedChangeNodes() const
    {
        return m_performedChangeNodes;
    }

private:
    QUrl m_URL;
    std::shared_ptr<VKTMergeProjectAction> m_mergeAction;
    QList<std::shared_ptr<VKTObjectChangeNode>> m_performedChangeNodes;
};
