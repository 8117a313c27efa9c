#pragma once

#include "Actions/VKTAction.h"
#include "Library/VKTCreateContentHandleFromDataAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QString>

class VKTComment;
class VKTEntity;
class VKTProject;

namespace Platform {
class ManagedObject;
}

/*!
    \brief Attaches a new comment to an entity: a project action named "Add Comment".

    The text is converted and stored as a content handle as for VKTUpdateMemoAction (sub contents
    only as infos). The new comment (type 0, both dates now, the given project's current user as
    creating and modifying user, the handle, the name, the plain text in canonical composed form)
    is added to the entity's comments. comment() is the comment of the action's project context
    after perform, of the main project context after a successful finish, and none after an
    unsuccessful one; it is held weakly.
*/
class VKTCreateCommentAction : public VKTProjectAction
{
public:
    // Hard assertions "Invalid parameter not satisfying: entity", "… [entity
    // respondsToSelector:@selector(addCommentsObject:)]" (an entity without comments), "…
    // contentHTML", "… plainText.length > 0", "… project".
    VKTCreateCommentAction(Platform::ManagedObject *entity, const QString &contentHTML,
                           const QList<VKTSubContentInfo> &subContentInfos, const QString &name,
                           const QString &plainText, VKTProject *project);
    VKTCreateCommentAction(Platform::ManagedObject *entity, const QString &contentHTML,
                           const QString &name, const QString &plainText, VKTProject *project);
    ~VKTCreateCommentAction() override;

    VKTComment *comment() const { return m_comment.get(); }

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QString className() const override;

private:
    Platform::ObjectID m_entity;
    QString m_contentHTML;
    QList<VKTSubContentInfo> m_subContentInfos;
    QString m_name;
    QString m_plainText;
    Platform::ObjectID m_project;
    Platform::WeakRef<VKTComment> m_comment;
};
