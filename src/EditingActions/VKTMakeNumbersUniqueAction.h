#pragma once

#include "Actions/VKTAction.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QSet>

class VKTProject;

/*!
    \brief Numbers the documents of a project 1, 2, 3 … and the quotations of each layer 1, 2,
    3 … again, without gaps or repeats, keeping their order: by number, then creation date, then
    the UUID's upper-case text.

    Only documents (entity type 3) and quotations (6) carry numbers; codes, memos and networks
    are accepted and change nothing. Only an entity whose number changes is given its new number
    and stamped (modification date, the project's current user), so a project numbered already
    is Unchanged and makes no undo step; a run that changes numbers is Success, undo name
    "Re-number Entities". A quotation without a layer keeps its number. Progress
    "Re-numbering Entities…" names the task around the action's own. Performs on a background
    thread only.
*/
class VKTMakeNumbersUniqueAction : public VKTProjectAction
{
public:
    // Without \a entityTypes: documents, quotations, memos, codes and networks.
    explicit VKTMakeNumbersUniqueAction(VKTProject *project,
                                        std::optional<QSet<VKTEntityType>> entityTypes = {});
    ~VKTMakeNumbersUniqueAction() override;

    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

    const QSet<VKTEntityType> &entityTypes() const { return m_entityTypes; }

private:
    Platform::ObjectID m_project;
    QSet<VKTEntityType> m_entityTypes;
};
