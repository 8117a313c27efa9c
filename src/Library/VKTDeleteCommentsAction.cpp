#include "Library/VKTDeleteCommentsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Library/VKTUpdateMemoAction_p.h"
#include "ModelKit/Model/VKTComment.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

using namespace Qt::StringLiterals;
using namespace VKTTextContentActionDetail;

VKTDeleteCommentsAction::VKTDeleteCommentsAction(const QList<VKTComment *> &comments)
{
    for (VKTComment *comment : comments) {
        if (comment)
            m_comments.append(comment->objectID());
    }
}

VKTDeleteCommentsAction::~VKTDeleteCommentsAction() = default;

QString VKTDeleteCommentsAction::className() const
{
    return u"VKTDeleteCommentsAction"_s;
}

VKTActionResultPtr VKTDeleteCommentsAction::validateWithContext(VKTActionContext &)
{
    return m_comments.isEmpty() ? VKTActionResult::unchanged() : VKTActionResult::success();
}

VKTActionResultPtr VKTDeleteCommentsAction::performWithContext(VKTActionContext &context)
{
    if (m_comments.isEmpty())
        return VKTActionResult::unchanged();
    VKTActionProgressTask task(currentMonitor(), quint64(m_comments.size()),
                               localized("Deleting comment(s)…"));
    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const Platform::ObjectID &id : std::as_const(m_comments)) {
        auto *comment = objectAs<VKTComment>(projectContext, id, nullptr);
        if (!comment || comment->isDeleted())
            continue;
        projectContext->deleteObject(comment);
        result = VKTActionResult::success();
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    context.setUndoActionName(localized("Delete Comment(s)"));
    return result;
}
