/*
 * Makes a comment from plain text by storing it as a page, reading that page back and only then
 * inserting the entity. Because the insert comes last, a page that cannot be stored or read leaves
 * no comment behind in the project context. insertComment() and plainTextOfStoredPage() are also
 * usable alone; a caller that does so sets the plain text itself.
 */
#include "EditingActions/VKTPlainTextComment.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Library/VKTCreateContentHandleFromDataAction.h"
#include "Library/VKTGarbageCollectionAction.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"
#include "Shell/VKTConstants.h"

#include <QDateTime>
#include <QFile>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// One code stands for every way the read-back can fail, since plainTextOfStoredPage() reports no
// cause.
constexpr qint64 plainTextCommentNotLoadedCode = 515;

} // namespace

// No value means the page could not be read; an empty string is a valid result and must not be
// taken for a failure.
std::optional<QString> VKTPlainTextComment::plainTextOfStoredPage(VKTContentHandle *handle)
{
    VKTContent *content = handle ? handle->mainContent() : nullptr;
    if (!content)
        return std::nullopt;
    // A URL that is not a local file gives an empty path, which fails to open and so ends in the
    // same empty result.
    QFile file(content->currentURL().toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::unique_ptr<Platform::DOM::Document> page
        = Platform::DOM::HTMLParser::parseDocument(file.readAll());
    // Checked before the page is dereferenced to build the lookup data.
    if (!page || !page->body())
        return std::nullopt;
    const auto table
        = VKTHTMLLookupTable::tableWithLUTData(VKTLookupTablePageData::pageDataForDocument(*page));
    if (!table)
        return std::nullopt;
    return table->string();
}

VKTComment *VKTPlainTextComment::insertComment(VKTActionContext &context, VKTUser *user,
                                               VKTContentHandle *handle, Platform::Error *error)
{
    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    VKTComment *comment = VKTComment::insertInManagedObjectContext(projectContext, error);
    if (!comment)
        return nullptr;
    // A new comment has a fresh UUID already.
    comment->setName(comment->UUID().toString(QUuid::WithoutBraces).toUpper());
    // Read once, so that creation and modification date are exactly equal.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    comment->setCreationDate(now);
    comment->setModificationDate(now);
    comment->setCreatingUser(user);
    comment->setModifyingUser(user);
    comment->setContentHandle(handle);
    return comment;
}

VKTComment *VKTPlainTextComment::createComment(VKTActionContext &context, VKTUser *user,
                                               const QString &text, Platform::Error *error)
{
    const QString page = VKTGarbageCollectionAction::QHTML2StringFromPlainText(text);
    const auto store = std::make_shared<VKTCreateContentHandleFromDataAction>(
        page.toUtf8(), u"html"_s, UTTypeQHTML2);
    const VKTActionResultPtr stored = context.performAction(store);
    // Only a completed step has a handle to go on with; otherwise the step's own error is passed
    // to a caller that asked for it.
    if (stored->hasNotCompleted()) {
        if (error)
            *error = stored->error();
        return nullptr;
    }
    VKTContentHandle *handle = store->contentHandle();
    // The text is taken from the stored page instead of from the input, so the comment's plain
    // text matches what its content yields, even where the conversion changed line ends.
    const std::optional<QString> plainText = plainTextOfStoredPage(handle);
    if (!plainText) {
        if (error)
            *error = Platform::Error::make(
                VKTErrorDomain, plainTextCommentNotLoadedCode,
                VKTLocalization::VKTLocalizedString("Could not load comment.",
                                                    u"Could not load comment."_s));
        return nullptr;
    }
    // On failure insertComment() has been given the caller's error directly, so null is simply
    // returned below.
    VKTComment *comment = insertComment(context, user, handle, error);
    if (comment)
        comment->setPlainText(*plainText);
    return comment;
}
