/*
 * Stores a block of bytes as the main content of a content handle, together with optional sub
 * contents. The sub contents come either as existing objects, held weakly, or as infos whose data
 * is stored during perform; which of the two applies depends on the constructor used.
 * performWithContext finds or creates the contents first and then asks for a handle that joins
 * them, all in the library context. finishSuccessfully later exchanges that handle for the one
 * with the same object ID in the context it receives.
 */
#include "Library/VKTCreateContentHandleFromDataAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/VKTContent+VKTAction.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

using namespace Qt::StringLiterals;

VKTCreateContentHandleFromDataAction::VKTCreateContentHandleFromDataAction(
    const QByteArray &contentData, const QString &contentExtension, const QString &contentType,
    const QList<VKTSubContentInfo> &subContentInfos)
    : m_contentData(contentData)
    , m_contentExtension(contentExtension)
    , m_contentType(contentType)
    , m_subContentInfos(subContentInfos)
{
    // Empty data is accepted and null data is not; the other constructor delegates here and so
    // keeps the same rule.
    TAVREL_ASSERT(!contentData.isNull(), Platform::invalidParameterMessage("contentData"));
}

VKTCreateContentHandleFromDataAction::VKTCreateContentHandleFromDataAction(
    const QByteArray &contentData, const QString &contentExtension, const QString &contentType,
    const QList<VKTContent *> &subContents)
    : VKTCreateContentHandleFromDataAction(contentData, contentExtension, contentType)
{
    QList<Platform::WeakRef<VKTContent>> contents;
    for (VKTContent *content : subContents)
        contents.append(content);
    // Assigned even when the list is empty: a set optional, not its length, tells
    // performWithContext to take given contents instead of infos.
    m_subContents = contents;
}

VKTCreateContentHandleFromDataAction::~VKTCreateContentHandleFromDataAction() = default;

QString VKTCreateContentHandleFromDataAction::className() const
{
    return u"VKTCreateContentHandleFromDataAction"_s;
}

VKTContentHandle *VKTCreateContentHandleFromDataAction::contentHandle() const
{
    return m_contentHandle.get();
}

// nullopt means that infos were given, or nothing; an empty list means that an empty list of
// contents was given. An entry is null when its content has gone since, so callers must check each
// one.
std::optional<QList<VKTContent *>> VKTCreateContentHandleFromDataAction::subContents() const
{
    if (!m_subContents)
        return std::nullopt;
    QList<VKTContent *> contents;
    for (const Platform::WeakRef<VKTContent> &content : *m_subContents)
        contents.append(content.get());
    return contents;
}

VKTActionResultPtr
VKTCreateContentHandleFromDataAction::performWithContext(VKTActionContext &context)
{
    // Without a current monitor the task gets null, so the action can also run outside a monitored
    // operation.
    VKTActionProgressTask task(VKTProgressMonitor::hasCurrentProgressMonitor()
                                   ? VKTProgressMonitor::currentProgressMonitor()
                                   : nullptr,
                               1);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    Platform::ManagedObjectContext *libraryContext = context.libraryContext().get();
    TAVREL_ASSERT(libraryContext, u"Missing library context"_s);

    Platform::Error error;
    // Type comes before extension here, the reverse of this class's constructors. Both are
    // QString, so a swap would compile unnoticed.
    VKTContent *mainContent = VKTContentAction::createContentWithData(
        m_contentData, m_contentType, m_contentExtension, libraryContext, &error);
    if (!mainContent)
        return VKTActionResult::failureWithError(error);

    QList<VKTContent *> subContents;
    if (m_subContents) {
        for (const Platform::WeakRef<VKTContent> &given : *m_subContents) {
            VKTContent *content = given.get();
            // One vanished content fails the whole action; skipping it would yield a handle with
            // fewer sub contents than the caller asked for.
            if (!content) {
                return VKTActionResult::failureWithError(Platform::Error::make(
                    Platform::CocoaErrorDomain, 133000,
                    u"A sub content of the new content handle no longer exists."_s));
            }
            // The given object may belong to another context, so its counterpart is fetched by
            // object ID; the handle must be joined to objects of libraryContext.
            auto *own = dynamic_cast<VKTContent *>(
                libraryContext->existingObjectWithID(content->objectID(), &error));
            if (!own)
                return VKTActionResult::failureWithError(error);
            subContents.append(own);
        }
    } else {
        for (const VKTSubContentInfo &info : m_subContentInfos) {
            // An info's type is derived from its extension alone; its bytes are not examined.
            const QString type
                = Platform::UniformType::fromFilenameExtension(info.extension).identifier();
            VKTContent *content = VKTContentAction::createContentWithData(
                info.data, type, info.extension, libraryContext, &error);
            if (!content)
                return VKTActionResult::failureWithError(error);
            subContents.append(content);
        }
    }

    // Marked as not converted, transparent and without a converter. An existing handle with the
    // same main content and the same set of sub contents is returned instead of a new one, so the
    // order of the sub contents does not matter.
    VKTContentHandle *handle = VKTContentAction::contentHandleForStoredData(
        mainContent, subContents, false, true, QString(), libraryContext, &error);
    if (!handle)
        return VKTActionResult::failureWithError(error);
    // Cancelling here leaves m_contentHandle unset, although contents and handle may already have
    // been inserted into the library context.
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    m_contentHandle = handle;
    context.setUndoActionName(
        VKTLocalization::VKTLocalizedString("Add Files to Library", u"Add Files to Library"_s));
    return VKTActionResult::success();
}

VKTActionResultPtr
VKTCreateContentHandleFromDataAction::finishSuccessfully(bool successfully,
                                                         VKTActionContext &context)
{
    VKTContentHandle *handle = m_contentHandle.get();
    // Dropped first, so that contentHandle() is null after an unsuccessful finish or a failed
    // lookup.
    m_contentHandle.clear();
    if (!successfully || !handle)
        return VKTActionResult::unchanged();
    Platform::ManagedObjectContext *libraryContext = context.libraryContext().get();
    TAVREL_ASSERT(libraryContext, u"Missing library context"_s);
    Platform::Error error;
    // The object ID leads from the handle of perform to the one in this context; the old pointer
    // itself is not kept.
    auto *own = dynamic_cast<VKTContentHandle *>(
        libraryContext->existingObjectWithID(handle->objectID(), &error));
    if (!own)
        return VKTActionResult::failureWithError(error);
    m_contentHandle = own;
    return VKTActionResult::unchanged();
}
