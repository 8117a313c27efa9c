/*
 * Adds a comment to an entity of the project, with its HTML text stored as a content handle. The
 * constructors check the arguments and keep object IDs, which performWithContext turns back into
 * objects of its own project context. It then has createContentHandle store the text, inserts the
 * comment, fills it in and links it to the entity. finishSuccessfully comes after that and swaps
 * the remembered comment for its counterpart in the context it is given.
 */
#include "Library/VKTCreateCommentAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Library/VKTUpdateMemoAction_p.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/RelationshipDescription.h"

#include <QDateTime>

using namespace Qt::StringLiterals;
using namespace VKTTextContentActionDetail;

namespace {

const QString createCommentCommentsKey = u"comments"_s;

// The kinds of entity that take comments: those with a to-many "comments" of comments.
bool createCommentTakesComments(const Platform::ManagedObject *entity)
{
    const Platform::RelationshipDescription *comments
        = entity ? entity->entity().relationshipNamed(createCommentCommentsKey) : nullptr;
    // A relationship of the right name is not enough: a to-one, or one leading to another kind of
    // entity, is refused, because performWithContext adds a VKTComment through addToMany.
    return comments && comments->isToMany()
        && comments->destinationEntityName() == VKTComment::entityName();
}

} // namespace

VKTCreateCommentAction::VKTCreateCommentAction(Platform::ManagedObject *entity,
                                               const QString &contentHTML, const QString &name,
                                               const QString &plainText, VKTProject *project)
    : VKTCreateCommentAction(entity, contentHTML, {}, name, plainText, project)
{ }

// The initialisers run before the assertions in the body, so entity and project are tested for
// null here as well; otherwise a null argument would be dereferenced before its assertion could
// name it.
VKTCreateCommentAction::VKTCreateCommentAction(Platform::ManagedObject *entity,
                                               const QString &contentHTML,
                                               const QList<VKTSubContentInfo> &subContentInfos,
                                               const QString &name, const QString &plainText,
                                               VKTProject *project)
    : m_entity(entity ? entity->objectID() : Platform::ObjectID())
    , m_contentHTML(contentHTML)
    , m_subContentInfos(subContentInfos)
    , m_name(name)
    , m_plainText(plainText)
    , m_project(project ? project->objectID() : Platform::ObjectID())
{
    TAVREL_ASSERT(entity, Platform::invalidParameterMessage("entity"));
    TAVREL_ASSERT(createCommentTakesComments(entity),
                  Platform::invalidParameterMessage(
                      "[entity respondsToSelector:@selector(addCommentsObject:)]"));
    // The HTML may be empty as long as it is not null, whereas the plain text needs at least one
    // character.
    TAVREL_ASSERT(!contentHTML.isNull(), Platform::invalidParameterMessage("contentHTML"));
    TAVREL_ASSERT(!plainText.isEmpty(), Platform::invalidParameterMessage("plainText.length > 0"));
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
}

VKTCreateCommentAction::~VKTCreateCommentAction() = default;

QString VKTCreateCommentAction::className() const
{
    return u"VKTCreateCommentAction"_s;
}

VKTActionResultPtr VKTCreateCommentAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(currentMonitor(), 2, localized("Adding comment…"));
    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    Platform::Error error;
    // Looked up before the text is stored, so an entity that is gone ends the action before
    // createContentHandle runs.
    Platform::ManagedObject *entity = objectIn(projectContext, m_entity, &error);
    if (!entity)
        return VKTActionResult::failureWithError(error);
    const CreatedHandle created
        = createContentHandle(context, task, m_contentHTML, m_subContentInfos, {});
    // A result set here ends the action as it stands; created.handle is read only when there is
    // none.
    if (created.result)
        return created.result;
    auto *project = objectAs<VKTProject>(projectContext, m_project, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);

    // One reading of the clock serves both dates, so they are equal in a new comment; two readings
    // could differ.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    VKTUser *user = project->currentUser();
    VKTComment *comment = VKTComment::insertInManagedObjectContext(projectContext, &error);
    if (!comment)
        return VKTActionResult::failureWithError(error);
    comment->setTypeValue(0);
    comment->setCreationDate(now);
    comment->setModificationDate(now);
    comment->setCreatingUser(user);
    comment->setModifyingUser(user);
    comment->setContentHandle(created.handle);
    comment->setName(m_name);
    // The composed form turns "e" followed by U+0301 into the single character U+00E9, so both
    // spellings are stored alike. The name is stored as given.
    comment->setPlainText(m_plainText.normalized(QString::NormalizationForm_C));
    entity->addToMany(createCommentCommentsKey, comment);
    // Set ahead of the cancellation check: after a cancelled perform the reference stays until
    // finishSuccessfully clears it.
    m_comment = comment;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(localized("Add Comment"));
    return VKTActionResult::success();
}

VKTActionResultPtr VKTCreateCommentAction::finishSuccessfully(bool successfully,
                                                              VKTActionContext &context)
{
    VKTComment *comment = m_comment.get();
    // Cleared before any return, so an unsuccessful finish or a failed lookup leaves comment()
    // null.
    m_comment.clear();
    if (!successfully || !comment)
        return VKTActionResult::unchanged();
    Platform::Error error;
    auto *own = objectAs<VKTComment>(context.projectContext().get(), comment->objectID(), &error);
    if (!own)
        return VKTActionResult::failureWithError(error);
    m_comment = own;
    return VKTActionResult::unchanged();
}
