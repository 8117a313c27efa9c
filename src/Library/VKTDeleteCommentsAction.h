#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

class VKTComment;

/*!
    \brief Deletes comments: a project action named "Delete Comment(s)".

    Validation is Success when any comment is given, else Unchanged. Each comment is found again
    in the action's project context; one that is gone is skipped. The comments' library contents
    are left for the library clean-up.
*/
class VKTDeleteCommentsAction : public VKTProjectAction
{
public:
    explicit VKTDeleteCommentsAction(const QList<VKTComment *> &comments);
    ~VKTDeleteCommentsAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    QList<Platform::ObjectID> m_comments;
};
