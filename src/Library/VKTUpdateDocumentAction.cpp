/*
 * Replaces a document's content by giving it a new medium, leaving the previous medium linked as
 * the predecessor instead of rewriting it. The content handle is created first by a nested action,
 * and its outcome decides whether a medium is needed at all. Two contexts are involved: the
 * document and its media live in the project context, the sub-contents are looked up in the
 * library context.
 */
#include "Library/VKTUpdateDocumentAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Library/VKTContentUpdateAction_p.h"
#include "Library/VKTCreateContentHandleFromDataAction.h"
#include "Library/VKTUpdateMemoAction_p.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"

#include <QDateTime>

using namespace Qt::StringLiterals;
using namespace VKTTextContentActionDetail;

// The assertions reject null values, not empty ones, so an empty but non-null byte array is
// accepted as content.
VKTUpdateDocumentAction::VKTUpdateDocumentAction(VKTDocument *document,
                                                 const QByteArray &contentData,
                                                 const QString &contentExtension,
                                                 const QString &contentType,
                                                 const QList<VKTContent *> &subContents, bool force)
    : m_document(document ? document->objectID() : Platform::ObjectID())
    , m_contentData(contentData)
    , m_contentExtension(contentExtension)
    , m_contentType(contentType)
    , m_force(force)
{
    TAVREL_ASSERT(document, Platform::invalidParameterMessage("document"));
    TAVREL_ASSERT(!contentData.isNull(), Platform::invalidParameterMessage("contentData"));
    TAVREL_ASSERT(!contentExtension.isNull(),
                  Platform::invalidParameterMessage("contentExtension"));
    TAVREL_ASSERT(!contentType.isNull(), Platform::invalidParameterMessage("contentType"));
    // Nulls and repeats are dropped and the first occurrence keeps its place: A, null, B, A is
    // stored as A, B.
    for (VKTContent *content : subContents) {
        if (content && !m_subContents.contains(content->objectID()))
            m_subContents.append(content->objectID());
    }
}

VKTUpdateDocumentAction::~VKTUpdateDocumentAction() = default;

QString VKTUpdateDocumentAction::className() const
{
    return u"VKTUpdateDocumentAction"_s;
}

VKTActionResultPtr VKTUpdateDocumentAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(currentMonitor(), 2, localized("Updating document…"));
    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    Platform::Error error;
    auto *document = objectAs<VKTDocument>(projectContext, m_document, &error);
    if (!document)
        return VKTActionResult::failureWithError(error);
    // All sub-contents are resolved before anything is created, so a single missing one fails the
    // action with the document as it was.
    QList<VKTContent *> contents;
    for (const Platform::ObjectID &id : m_subContents) {
        auto *content = objectAs<VKTContent>(context.libraryContext().get(), id, &error);
        if (!content)
            return VKTActionResult::failureWithError(error);
        contents.append(content);
    }

    // Held here as well as passed to the context, because the handle is read from the step after
    // it has run.
    const auto step = std::make_shared<VKTCreateContentHandleFromDataAction>(
        m_contentData, m_contentExtension, m_contentType, contents);
    // A failed or cancelled step ends this action with the step's own result; the handle is asked
    // for only past this point.
    const VKTActionResultPtr created = context.performAction(step);
    if (created->hasNotCompleted())
        return created;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    VKTContentHandle *handle = step->contentHandle();
    // Read before setMedium() below, after which the document would answer the new medium.
    VKTMedium *previous = document->medium();
    // A document without a medium is never unchanged. With m_force set, the same handle still
    // leads to a new medium and new modification values.
    if (!m_force && previous && previous->contentHandle() == handle)
        return VKTActionResult::unchanged();

    // One timestamp serves both the medium and the document, so their modification dates agree
    // exactly.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    VKTUser *user = VKTContentUpdateDetail::currentUser(*projectContext);
    Platform::Error insertError;
    auto *medium = VKTMedium::insertInManagedObjectContext(projectContext, &insertError);
    if (!medium)
        return VKTActionResult::failureWithError(insertError);
    // The new medium continues the old one: name, owner and creation data carry over, and only the
    // modification data is new. After two updates of a medium A the chain reads C, then B, then A.
    // For a first medium these values are left as the insertion made them.
    if (previous) {
        medium->setName(previous->name());
        medium->setCreationDate(previous->creationDate());
        medium->setOwner(previous->owner());
        medium->setCreatingUser(previous->creatingUser());
        medium->setPredecessor(previous);
    }
    medium->setModificationDate(now);
    medium->setModifyingUser(user);
    medium->setContentHandle(handle);
    medium->setTemporaryValue(true);
    // Attached once the medium is filled in, so the document does not refer to a medium without
    // its content handle.
    document->setMedium(medium);
    document->setModificationDate(now);
    document->setModifyingUser(user);

    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(localized("Change Document"));
    return VKTActionResult::success();
}
