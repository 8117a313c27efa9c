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
    return VKTRepairStep::walk(
        context, VKTRepairStep::fetchAll(*context.projectContext(), VKTUser::entityName()),
        [](Platform::ManagedObject &object) {
            auto *user = dynamic_cast<VKTUser *>(&object);
            if (!user)
                return false;
            const QString stored = user->stringValue(u"name"_s);
            QString name = stored.trimmed();
            if (name.isEmpty())
                name = VKTUserView::newUniqueName(*user);
            return VKTRepairStep::storeStringIfDifferent(*user, u"name"_s, name);
        },
        true, true);
}

QString VKTChangeSuperUserNameMigrationAction::className() const
{
    return u"VKTChangeSuperUserNameMigrationAction"_s;
}

VKTActionResultPtr
VKTChangeSuperUserNameMigrationAction::performWithContext(VKTActionContext &context)
{
    const QByteArray uuidData = VKTUser::superUserUUID().toRfc4122();
    return VKTRepairStep::walk(
        context,
        VKTRepairStep::fetchAll(*context.projectContext(), VKTUser::entityName(),
                                Platform::Predicate::equal(u"uuidData"_s, uuidData), {}),
        [](Platform::ManagedObject &user) {
            return VKTRepairStep::storeStringIfDifferent(user, u"name"_s, u"Tavrel"_s);
        },
        true, true);
}

QString VKTCommentUserMigrationAction::className() const
{
    return u"VKTCommentUserMigrationAction"_s;
}

VKTActionResultPtr VKTCommentUserMigrationAction::performWithContext(VKTActionContext &context)
{
    return VKTRepairStep::walk(
        context, commentsWithUser(*context.projectContext()),
        [](Platform::ManagedObject &comment) {
            if (!comment.toOne(u"user"_s))
                return false;
            int count = 0;
            // The user and the 17 entities and links a comment may belong to.
            for (const QString &key : VKTComment::commentableEntityKeyPaths())
                count += comment.toOne(key) ? 1 : 0;
            if (count < 2)
                return false;
            comment.setToOne(u"user"_s, nullptr);
            return true;
        },
        true, true);
}
