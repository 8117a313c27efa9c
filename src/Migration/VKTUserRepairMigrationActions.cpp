#include "Migration/VKTUserRepairMigrationActions.h"

#include "Actions/VKTActionContext.h"
#include "Migration/VKTRepairStepSupport.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Presentation/VKTUser+VKTView.h"

using namespace Qt::StringLiterals;

namespace {

// Walks \a objects on a task of one unit each; \a repair answers whether it stored a value.
// The undo is named unless cancelled.
VKTActionResultPtr userRepairWalk(VKTActionContext &context,
                                  const QList<Platform::ManagedObject *> &objects,
                                  const std::function<bool(Platform::ManagedObject &)> &repair)
{
    VKTRepairStep::Task task(objects.size());
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (Platform::ManagedObject *object : objects) {
        if (repair(*object))
            result = VKTActionResult::success();
        if (task.cancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    task.end();
    context.setUndoActionName(VKTRepairStep::migrateProjectUndoName());
    return result;
}

// The comments whose user is set.
QList<Platform::ManagedObject *> commentsWithUser(Platform::ManagedObjectContext &context)
{
    QList<Platform::ManagedObject *> comments;
    for (Platform::ManagedObject *comment :
         VKTRepairStep::fetchAll(context, VKTComment::entityName())) {
        if (comment->toOne(u"user"_s))
            comments.append(comment);
    }
    return comments;
}

} // namespace

QString VKTTrimUserNameMigrationAction::className() const
{
    return u"VKTTrimUserNameMigrationAction"_s;
}

VKTActionResultPtr VKTTrimUserNameMigrationAction::performWithContext(VKTActionContext &context)
{
    return userRepairWalk(context,
                          VKTRepairStep::fetchAll(*context.projectContext(), VKTUser::entityName()),
                          [](Platform::ManagedObject &object) {
                              auto *user = dynamic_cast<VKTUser *>(&object);
                              if (!user)
                                  return false;
                              const QString stored = user->stringValue(u"name"_s);
                              QString name = stored.trimmed();
                              if (name.isEmpty())
                                  name = VKTUserView::newUniqueName(*user);
                              return VKTRepairStep::storeStringIfDifferent(*user, u"name"_s, name);
                          });
}

QString VKTChangeSuperUserNameMigrationAction::className() const
{
    return u"VKTChangeSuperUserNameMigrationAction"_s;
}

VKTActionResultPtr
VKTChangeSuperUserNameMigrationAction::performWithContext(VKTActionContext &context)
{
    const QByteArray uuidData = VKTUser::superUserUUID().toRfc4122();
    return userRepairWalk(
        context,
        VKTRepairStep::fetchAll(*context.projectContext(), VKTUser::entityName(),
                                Platform::Predicate::equal(u"uuidData"_s, uuidData), {}),
        [](Platform::ManagedObject &user) {
            return VKTRepairStep::storeStringIfDifferent(user, u"name"_s, u"Tavrel"_s);
        });
}

QString VKTCommentUserMigrationAction::className() const
{
    return u"VKTCommentUserMigrationAction"_s;
}

VKTActionResultPtr VKTCommentUserMigrationAction::performWithContext(VKTActionContext &context)
{
    static const QStringList owners = {
        u"user"_s,
        u"document"_s,
        u"entityGroup"_s,
        u"layer"_s,
        u"medium"_s,
        u"memo"_s,
        u"memoMemoLink"_s,
        u"memoQuotationLink"_s,
        u"network"_s,
        u"project"_s,
        u"query"_s,
        u"quotation"_s,
        u"quotationQuotationLink"_s,
        u"relation"_s,
        u"tag"_s,
        u"tagMemoLink"_s,
        u"tagQuotationLink"_s,
        u"tagTagLink"_s,
    };
    return userRepairWalk(context, commentsWithUser(*context.projectContext()),
                          [](Platform::ManagedObject &comment) {
                              if (!comment.toOne(u"user"_s))
                                  return false;
                              int count = 0;
                              for (const QString &key : owners)
                                  count += comment.toOne(key) ? 1 : 0;
                              if (count < 2)
                                  return false;
                              comment.setToOne(u"user"_s, nullptr);
                              return true;
                          });
}
