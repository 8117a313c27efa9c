// Turning memos into text documents, in an action context over saved stores, finished as a run
// does: the unique name, the number after the project's highest, the layer's name, the shared
// content, the stored lookup table and the copied comments; a memo deleted before the run; a
// memo text that gives no table (the run fails; the pipeline then drops its contexts).

#include "EditingActions/VKTCreateDocumentsFromMemosAction.h"

#include "../Library/ContentActionFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTMemo.h"
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// Each test inserts its objects, calls save(), builds the action with its list of memos and only
// then calls run(). The documents are read from the action afterwards, while the undo name is read
// from the context that the test owns.
class DocumentsFromMemos : public LibraryTest::ContentActionFixture
{
protected:
    VKTMemo *memo(const QString &name, const QString &html)
    {
        auto *memo = VKTMemo::insertInManagedObjectContext(stores.project());
        memo->setName(name);
        memo->setProject(project);
        // The HTML is stored as UTF-8 behind a content handle, which the first test later compares
        // with the new document's by UUID.
        memo->setContentHandle(handleFor(html.toUtf8(), u"com.tavrel.qhtml2"_s));
        return memo;
    }
    // A failed ASSERT_TRUE leaves only this helper, not the test that called it: the failure is
    // recorded and the test body goes on.
    void save()
    {
        Platform::Error error;
        ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    }
    // The context is finished with what the result says about completion, so a failed run is not
    // closed as if it had succeeded. The caller passes the context in and can still query it
    // afterwards.
    VKTActionResultPtr run(const std::shared_ptr<VKTCreateDocumentsFromMemosAction> &action,
                           VKTActionContext &context)
    {
        VKTActionResultPtr result = perform(action, context);
        context.finishSuccessfully(result->hasCompleted());
        return result;
    }
    // The paragraph's id matters: the same kind of page without one is what makes the failing test
    // fail.
    const QString text = u"<html><head></head><body><p id=\"1\">Notes</p></body></html>"_s;
};

TEST_F(DocumentsFromMemos, MakesATextDocumentSharingTheMemosText)
{
    VKTDocument *existing = textDocument(text);
    existing->setName(u"Minutes"_s);
    // A lone document numbered 17 tells "highest plus one" (18) from "count plus one" (2). Its
    // name equals the memo's, which forces the " (2)" suffix.
    existing->setNumberValue(17);
    VKTMemo *minutes = memo(u"Minutes"_s, text);
    auto *author = VKTUser::insertInManagedObjectContext(stores.project());
    author->setName(u"Author"_s);
    auto *comment = VKTComment::insertInManagedObjectContext(stores.project());
    comment->setName(u"Remark"_s);
    comment->setPlainText(u"A remark"_s);
    comment->setCreatingUser(author);
    // A fixed date in the past shows that the copy keeps the comment's own date; one stamped
    // during the run would differ.
    comment->setCreationDate(QDateTime(QDate(2020, 1, 2), QTime(3, 4), QTimeZone::utc()));
    comment->setMemo(minutes);
    save();

    const auto action
        = std::make_shared<VKTCreateDocumentsFromMemosAction>(QList<VKTMemo *> { minutes });
    VKTActionContext context;
    const VKTActionResultPtr result = run(action, context);

    ASSERT_EQ(result->type(), VKTActionResult::Success) << result->description().toStdString();
    EXPECT_EQ(context.undoActionName(), u"Created Document(s)"_s);
    ASSERT_EQ(action->documents().size(), 1);
    VKTDocument *document = action->documents().first();
    EXPECT_EQ(document->managedObjectContext(), stores.project());
    EXPECT_EQ(document->name(), u"Minutes (2)"_s);
    EXPECT_EQ(document->numberValue(), 18u);
    EXPECT_EQ(document->rendererType(), VKTRendererTypeText);
    ASSERT_EQ(document->layers().size(), 1);
    EXPECT_EQ(document->layers().first()->name(), u"Layer 1 for Document 18"_s);
    ASSERT_TRUE(document->medium());
    // Equal UUIDs mean that both refer to the same stored content, not to two contents with equal
    // bytes.
    EXPECT_EQ(document->medium()->contentHandleUUIDData(), minutes->contentHandleUUIDData());
    EXPECT_EQ(document->medium()->name(), u"Minutes (2)"_s);
    bool hasTable = false;
    for (VKTMediumMetadatum *metadatum : document->medium()->metadata())
        hasTable |= metadatum->name() == VKTMediumMetadatumNameTextLookupTable;
    EXPECT_TRUE(hasTable);
    ASSERT_EQ(document->comments().size(), 1);
    VKTComment *copy = document->comments().first();
    // Together with the memo's count of one at the end, this shows that the comment was
    // duplicated, not moved. The author, in contrast, is the same object in both.
    EXPECT_NE(copy, comment);
    EXPECT_EQ(copy->plainText(), u"A remark"_s);
    EXPECT_EQ(copy->creatingUser(), author);
    EXPECT_EQ(copy->creationDate(), comment->creationDate());
    EXPECT_EQ(minutes->comments().size(), 1);
}

TEST_F(DocumentsFromMemos, AMemoDeletedBeforeTheRunTakesNoNumber)
{
    VKTMemo *gone = memo(u"Gone"_s, text);
    VKTMemo *kept = memo(u"Kept"_s, text);
    save();
    // The action takes both memos while they exist, so its list still holds the deleted one when
    // it runs.
    const auto action
        = std::make_shared<VKTCreateDocumentsFromMemosAction>(QList<VKTMemo *> { gone, kept });
    stores.project()->deleteObject(gone);
    save();

    VKTActionContext context;
    const VKTActionResultPtr result = run(action, context);
    ASSERT_EQ(result->type(), VKTActionResult::Success) << result->description().toStdString();
    ASSERT_EQ(action->documents().size(), 1);
    EXPECT_EQ(action->documents().first()->name(), u"Kept"_s);
    // The project has no documents yet, so numbering starts at 1; had the deleted memo used up a
    // number, this would be 2.
    EXPECT_EQ(action->documents().first()->numberValue(), 1u);
}

TEST_F(DocumentsFromMemos, AMemoTextWithoutATableFailsAndMakesNothing)
{
    VKTMemo *broken = memo(u"Broken"_s, u"<html><body><p>no id</p></body></html>"_s);
    save();

    const auto action
        = std::make_shared<VKTCreateDocumentsFromMemosAction>(QList<VKTMemo *> { broken });
    VKTActionContext context;
    const VKTActionResultPtr result = run(action, context);
    ASSERT_EQ(result->type(), VKTActionResult::Failure);
    // The outer error has code 262, while the 516 appears only at the end of its text. Checking
    // just the start and end leaves the file name between them open.
    EXPECT_EQ(result->error().code(), 262);
    EXPECT_TRUE(
        result->error().localizedDescription().startsWith(u"Could not process content of file "_s));
    EXPECT_TRUE(result->error().localizedDescription().endsWith(u". (Error code: 516)"_s));
    EXPECT_TRUE(action->documents().isEmpty());
}

TEST_F(DocumentsFromMemos, NoMemosIsUnchanged)
{
    // An empty list is neither a success nor a failure, so it has a result type of its own.
    const auto action = std::make_shared<VKTCreateDocumentsFromMemosAction>(QList<VKTMemo *> {});
    VKTActionContext context;
    EXPECT_EQ(run(action, context)->type(), VKTActionResult::Unchanged);
}

} // namespace
