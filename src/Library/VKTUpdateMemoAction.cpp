/*
 * Replaces a memo's text, and also defines the helpers that other actions use to find objects by
 * ID and to turn rich text into a content handle. An update flows from performWithContext into
 * createContentHandle, which converts the HTML, runs a nested action to store it and hands back
 * either a handle or a result that ends the run. Only with a handle does the memo itself get
 * touched. Both functions advance the same two-unit progress task, one unit each.
 */
#include "Library/VKTUpdateMemoAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/VKTUpdateMemoAction_p.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Shell/VKTConstants.h"
#include "Shell/VKTMetricsEvent.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace VKTTextContentActionDetail {

VKTProgressMonitor *currentMonitor()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
}

QString localized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// Writes to the error only when no object is found, so a caller can reuse one error variable for
// several lookups. A null context or null ID skips the lookup, leaves its error null and therefore
// ends as Cocoa 133000.
Platform::ManagedObject *objectIn(Platform::ManagedObjectContext *context,
                                  const Platform::ObjectID &id, Platform::Error *error)
{
    Platform::Error lookup;
    Platform::ManagedObject *object
        = context && !id.isNull() ? context->existingObjectWithID(id, &lookup) : nullptr;
    if (!object && error)
        *error = lookup.isNull() ? Platform::Error(Platform::CocoaErrorDomain, 133000) : lookup;
    return object;
}

CreatedHandle createContentHandle(VKTActionContext &context, VKTActionProgressTask &task,
                                  const QString &contentHTML,
                                  const std::optional<QList<VKTSubContentInfo>> &subContentInfos,
                                  const QList<Platform::ObjectID> &subContents)
{
    Platform::Error error;
    const std::optional<QByteArray> data
        = VKTProjectAction::validQHTML2DataFromQHTML1String(contentHTML, &error);
    if (!data)
        return { VKTActionResult::failureWithError(error) };
    std::shared_ptr<VKTCreateContentHandleFromDataAction> step;
    // The choice depends on whether the optional is set, not on its content: an empty list of
    // infos still takes this branch, and subContents is then ignored.
    if (subContentInfos) {
        step = std::make_shared<VKTCreateContentHandleFromDataAction>(
            *data, u"html"_s, UTTypeQHTML2, *subContentInfos);
    } else {
        QList<VKTContent *> contents;
        for (const Platform::ObjectID &id : subContents) {
            // One sub content that cannot be found ends the run before the storing step is
            // performed, so no handle is made with a partial list.
            auto *content = objectAs<VKTContent>(context.libraryContext().get(), id, &error);
            if (!content)
                return { VKTActionResult::failureWithError(error) };
            contents.append(content);
        }
        step = std::make_shared<VKTCreateContentHandleFromDataAction>(*data, u"html"_s,
                                                                      UTTypeQHTML2, contents);
    }
    // The step is held in a shared pointer because its handle is read from it after the action has
    // run. A step that did not complete passes its own result on unchanged; otherwise the answer's
    // result stays null, which tells the caller to go on.
    const VKTActionResultPtr result = context.performAction(step);
    if (result->hasNotCompleted())
        return { result };
    if (task.isCancelled())
        return { VKTActionResult::cancelled() };
    task.advance();
    return { nullptr, step->contentHandle() };
}

} // namespace VKTTextContentActionDetail

using namespace VKTTextContentActionDetail;

// The other two constructors delegate here, so the asserts hold for them as well, and they add
// their sub contents afterwards. Null strings are refused, while empty ones are accepted.
VKTUpdateMemoAction::VKTUpdateMemoAction(VKTMemo *memo, const QString &contentHTML,
                                         const QString &plainText)
    : m_memo(memo ? memo->objectID() : Platform::ObjectID())
    , m_contentHTML(contentHTML)
    , m_plainText(plainText)
{
    TAVREL_ASSERT(memo, Platform::invalidParameterMessage("memo"));
    TAVREL_ASSERT(!contentHTML.isNull(), Platform::invalidParameterMessage("contentHTML"));
    TAVREL_ASSERT(!plainText.isNull(), Platform::invalidParameterMessage("plainText"));
}

VKTUpdateMemoAction::VKTUpdateMemoAction(VKTMemo *memo, const QString &contentHTML,
                                         const QList<VKTSubContentInfo> &subContentInfos,
                                         const QString &plainText)
    : VKTUpdateMemoAction(memo, contentHTML, plainText)
{
    m_subContentInfos = subContentInfos;
}

VKTUpdateMemoAction::VKTUpdateMemoAction(VKTMemo *memo, const QString &contentHTML,
                                         const QList<VKTContent *> &subContents,
                                         const QString &plainText)
    : VKTUpdateMemoAction(memo, contentHTML, plainText)
{
    for (VKTContent *content : subContents) {
        if (content)
            m_subContents.append(content->objectID());
    }
}

VKTUpdateMemoAction::~VKTUpdateMemoAction() = default;

QString VKTUpdateMemoAction::className() const
{
    return u"VKTUpdateMemoAction"_s;
}

QVariantMap VKTUpdateMemoAction::metricMeasurements() const
{
    // Counts the UTF-16 units of the text as given, before normalization: "e" followed by U+0301
    // counts as 2, though the memo stores it as one composed character.
    return { { VKTMetricsDocumentLengthMeasurementsKey, qint64(m_plainText.size()) } };
}

VKTActionResultPtr VKTUpdateMemoAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(currentMonitor(), 2, localized("Updating memo…"));
    Platform::Error error;
    auto *memo = objectAs<VKTMemo>(context.projectContext().get(), m_memo, &error);
    if (!memo)
        return VKTActionResult::failureWithError(error);
    const CreatedHandle created
        = createContentHandle(context, task, m_contentHTML, m_subContentInfos, m_subContents);
    if (created.result)
        return created.result;
    // The handle alone decides. When it is the same, a different plain text is not stored either,
    // and date and user stay as they were.
    if (memo->contentHandle() == created.handle)
        return VKTActionResult::unchanged();

    memo->setContentHandle(created.handle);
    memo->setPlainText(m_plainText.normalized(QString::NormalizationForm_C));
    memo->setModificationDate(QDateTime::currentDateTimeUtc());
    memo->setModifyingUser(memo->project() ? memo->project()->currentUser() : nullptr);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(localized("Change Memo"));
    return VKTActionResult::success();
}
