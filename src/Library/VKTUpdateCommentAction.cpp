/*
 * Converts the new text to a content handle first and touches the comment only if that handle
 * differs from the one it has. The action keeps object IDs instead of pointers and looks the
 * objects up again in the contexts it is performed with. An object that cannot be found therefore
 * ends the action with the lookup's error.
 */
#include "Library/VKTUpdateCommentAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Library/VKTUpdateMemoAction_p.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Shell/VKTMetricsEvent.h"

#include <QDateTime>

using namespace Qt::StringLiterals;
using namespace VKTTextContentActionDetail;

// The initializers run before the assertions in the body, so the null tests there keep a null
// argument from being dereferenced before its assertion can report it. The HTML may be empty but
// not null.
VKTUpdateCommentAction::VKTUpdateCommentAction(VKTComment *comment, const QString &contentHTML,
                                               const QString &name, const QString &plainText,
                                               VKTProject *project)
    : m_comment(comment ? comment->objectID() : Platform::ObjectID())
    , m_contentHTML(contentHTML)
    , m_name(name)
    , m_plainText(plainText)
    , m_project(project ? project->objectID() : Platform::ObjectID())
{
    TAVREL_ASSERT(comment, Platform::invalidParameterMessage("comment"));
    TAVREL_ASSERT(!contentHTML.isNull(), Platform::invalidParameterMessage("contentHTML"));
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
}

VKTUpdateCommentAction::VKTUpdateCommentAction(VKTComment *comment, const QString &contentHTML,
                                               const QList<VKTSubContentInfo> &subContentInfos,
                                               const QString &name, const QString &plainText,
                                               VKTProject *project)
    : VKTUpdateCommentAction(comment, contentHTML, name, plainText, project)
{
    // Assigning even an empty list sets the optional, so the helper can tell this form from the
    // two constructors that leave it unset.
    m_subContentInfos = subContentInfos;
}

VKTUpdateCommentAction::VKTUpdateCommentAction(VKTComment *comment, const QString &contentHTML,
                                               const QList<VKTContent *> &subContents,
                                               const QString &name, const QString &plainText,
                                               VKTProject *project)
    : VKTUpdateCommentAction(comment, contentHTML, name, plainText, project)
{
    // Null entries are skipped; the order and any duplicates are kept.
    for (VKTContent *content : subContents) {
        if (content)
            m_subContents.append(content->objectID());
    }
}

VKTUpdateCommentAction::~VKTUpdateCommentAction() = default;

QString VKTUpdateCommentAction::className() const
{
    return u"VKTUpdateCommentAction"_s;
}

QVariantMap VKTUpdateCommentAction::metricMeasurements() const
{
    // Counts the UTF-16 units of the text as it was passed in, before it is composed for storage:
    // "e" followed by a combining acute accent counts as 2 here but is stored as 1.
    return { { VKTMetricsDocumentLengthMeasurementsKey, qint64(m_plainText.size()) } };
}

VKTActionResultPtr VKTUpdateCommentAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(currentMonitor(), 2, localized("Updating comment…"));
    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    Platform::Error error;
    auto *comment = objectAs<VKTComment>(projectContext, m_comment, &error);
    if (!comment)
        return VKTActionResult::failureWithError(error);
    const CreatedHandle created
        = createContentHandle(context, task, m_contentHTML, m_subContentInfos, m_subContents);
    // A result is set when the conversion has already decided the outcome; it is handed on as it
    // is, and the handle is not used.
    if (created.result)
        return created.result;
    if (comment->contentHandle() == created.handle)
        return VKTActionResult::unchanged();
    // Looked up after the comparison, so an unchanged text needs no project, but before the first
    // setter, so a missing project leaves the comment untouched.
    auto *project = objectAs<VKTProject>(projectContext, m_project, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);

    comment->setContentHandle(created.handle);
    comment->setName(m_name);
    // Composed form gives texts that look the same the same characters, whichever way the accents
    // were typed.
    comment->setPlainText(m_plainText.normalized(QString::NormalizationForm_C));
    comment->setModificationDate(QDateTime::currentDateTimeUtc());
    comment->setModifyingUser(project->currentUser());
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(localized("Change Comment"));
    return VKTActionResult::success();
}
