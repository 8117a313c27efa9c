// Comments. Cases: the commented entity taken from the parent set at insert and kept when the
// parent is cleared, for a code and for a link; the parent rule as a table (none, one, two
// parents, and two with an earlier error that must be reported beside it); the UUID rule with
// its message naming the commented entity; the UUID backup; the display text.

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTModelErrors.h"
#include "Platform/Foundation/Error.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Attaches comments to codes, memos, quotations and links, then checks what each comment remembers
// of its parent and which states validation refuses. In this fixture commentOf() inserts a comment
// and sets its tag, which also fixes the commented entity, and code() supplies the name that error
// messages quote. The parent table has a fixture of its own and calls validateWithError()
// directly, while the other validation tests go through save().
class Comments : public ::testing::Test
{
protected:
    VKTManagedObjectContext *context() const { return stores.project(); }

    VKTComment *commentOf(VKTTag *tag)
    {
        VKTComment *comment = VKTComment::insertInManagedObjectContext(context());
        comment->setTag(tag);
        return comment;
    }

    VKTTag *code(const QString &name)
    {
        VKTTag *code = VKTTag::insertInManagedObjectContext(context());
        code->setName(name);
        return code;
    }

    ModelKitTest::ModelStores stores;
};

TEST_F(Comments, CommentedEntityIsKeptWhenTheParentIsCleared)
{
    VKTTag *tag = code(u"Alpha"_s);
    VKTComment *comment = commentOf(tag);
    EXPECT_EQ(comment->commentedEntity(), tag);
    comment->setTag(nullptr);
    EXPECT_EQ(comment->commentedEntity(), tag);
    // Clearing the tag leaves the remembered entity alone; only this call reads the relationships
    // again, and as none is set the answer becomes null.
    comment->updateCommentedEntityFromExistingRelationship();
    EXPECT_EQ(comment->commentedEntity(), nullptr);

    VKTMemoMemoLink *link = VKTMemoMemoLink::insertInManagedObjectContext(context());
    link->setSource(VKTMemo::insertInManagedObjectContext(context()));
    link->setTarget(VKTMemo::insertInManagedObjectContext(context()));
    comment->setMemoMemoLink(link);
    EXPECT_EQ(comment->commentedEntity(), link);
}

TEST_F(Comments, StoredCommentFindsItsParentOnFetch)
{
    // The returned pointer is dropped on purpose: after reopen() the test works only with objects
    // fetched anew.
    commentOf(code(u"Alpha"_s));
    ASSERT_TRUE(context()->save());
    stores.reopen();
    // A failed fetch becomes an empty list here, so it shows up in the size check below.
    const QList<VKTTag *> tags = [this] {
        QList<VKTTag *> found;
        for (Platform::ManagedObject *object :
             context()
                 ->fetch(Platform::FetchRequest(VKTTag::entityName()))
                 .value_or(QList<Platform::ManagedObject *> {}))
            found.append(dynamic_cast<VKTTag *>(object));
        return found;
    }();
    ASSERT_EQ(tags.size(), 1);
    const QList<VKTComment *> comments = tags.first()->comments();
    ASSERT_EQ(comments.size(), 1);
    // No parent was set since the store was reopened, so the entity must come from the stored
    // relationship.
    EXPECT_EQ(comments.first()->commentedEntity(), tags.first());
    EXPECT_EQ(comments.first()->UUIDBackup(), comments.first()->UUID());
    EXPECT_FALSE(comments.first()->UUID().isNull());
}

enum class Parents { None, One, Two, TwoAfterAnError };

struct ParentCase
{
    const char *name;
    Parents parents;
    qsizetype expectedErrors; // 0: valid
};

// Runs once for each row of parentCases, with fresh stores each time.
class CommentParents : public ::testing::TestWithParam<ParentCase>
{
protected:
    ModelKitTest::ModelStores stores;
};

TEST_P(CommentParents, ExactlyOneParentIsValid)
{
    const ParentCase &c = GetParam();
    Platform::ManagedObjectContext *context = stores.project();
    VKTComment *comment = VKTComment::insertInManagedObjectContext(context);
    // The memo is the first parent and the quotation the second: None gets neither, One only the
    // memo, and both Two cases get both.
    if (c.parents != Parents::None)
        comment->setMemo(VKTMemo::insertInManagedObjectContext(context));
    if (c.parents == Parents::Two || c.parents == Parents::TwoAfterAnError) {
        VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(context);
        comment->setQuotation(quotation);
    }
    Platform::Error error;
    // Validation starts with an error already in place, which it must keep and add to, not
    // overwrite.
    if (c.parents == Parents::TwoAfterAnError)
        error = VKTModelErrors::invalidRelationType();
    EXPECT_EQ(comment->validateWithError(&error), c.expectedErrors == 0);
    if (c.expectedErrors == 0)
        return;
    // A single error comes back as itself, several come wrapped in one whose details list them.
    // Both forms are turned into a list: Two gives one entry, TwoAfterAnError gives two.
    const QList<Platform::Error> errors = error.code() == Platform::ValidationMultipleErrorsError
        ? error.detailedErrors()
        : QList<Platform::Error> { error };
    ASSERT_EQ(errors.size(), c.expectedErrors);
    // Found by its code, so the test does not depend on the order of the errors.
    const auto parentError = std::find_if(errors.cbegin(), errors.cend(), [](const auto &each) {
        return each.code() == VKTModelErrorInvalidRelationship;
    });
    ASSERT_NE(parentError, errors.cend());
    EXPECT_EQ(parentError->domain(), VKTModelErrorDomain);
    EXPECT_EQ(parentError->localizedDescription(), u"Comment can only have one parent entity"_s);
    // The verdict must be the same when the caller does not ask for the error.
    EXPECT_FALSE(comment->validateWithError(nullptr));
}

const ParentCase parentCases[] = {
    { "None", Parents::None, 1 },
    { "One", Parents::One, 0 },
    { "Two", Parents::Two, 1 },
    { "TwoAfterAnError", Parents::TwoAfterAnError, 2 },
};

INSTANTIATE_TEST_SUITE_P(Cases, CommentParents, ::testing::ValuesIn(parentCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Comments, SaveRefusesACommentWithoutParent)
{
    // The same parent rule, now reached through save() instead of a direct call.
    VKTComment::insertInManagedObjectContext(context());
    Platform::Error error;
    ASSERT_FALSE(context()->save(&error));
    EXPECT_EQ(error.code(), VKTModelErrorInvalidRelationship);
}

TEST_F(Comments, UUIDRuleNamesTheCommentedEntity)
{
    VKTModel::setUseExtendedValidations(context(), true);
    VKTComment *first = commentOf(code(u"Alpha"_s));
    // Saved first, so that the copy's UUID clashes with one already in the store.
    ASSERT_TRUE(context()->save());
    VKTComment *copy = commentOf(code(u"Beta"_s));
    copy->setUuidData(first->uuidData());
    Platform::Error error;
    ASSERT_FALSE(context()->save(&error));
    // Taken from the comment, not the tag: the message names the commented entity but gives the
    // comment's own ID in brackets.
    const QString id = copy->objectID().uriRepresentation().toString();
    EXPECT_EQ(error.domain(), VKTModelErrorDomain);
    EXPECT_EQ(error.code(), VKTModelErrorNonUniqueUUID) << error.debugDescription().toStdString();
    EXPECT_EQ(error.localizedDescription(),
              u"Comment for Tag \"Beta\" (%1) has an invalid UUID"_s.arg(id));

    // One byte short of the 16 a UUID needs. This is reported as invalid, not as a duplicate, and
    // UUID() reads as null.
    copy->setUuidData(QByteArray(15, 'x'));
    ASSERT_FALSE(context()->save(&error));
    EXPECT_EQ(error.code(), VKTModelErrorInvalidUUID);
    EXPECT_TRUE(copy->UUID().isNull());
    // Valid data goes in and is then emptied, so that the backup and the current data differ when
    // compared.
    copy->setUuidData(first->uuidData());
    copy->setUuidData(QByteArray());
    EXPECT_EQ(copy->UUIDBackup(), first->UUID()); // the last data that was not empty

    // The copy's UUID data is still empty at this point; with extended validations off the save
    // accepts it.
    VKTModel::setUseExtendedValidations(context(), false);
    EXPECT_TRUE(context()->save());
}

TEST_F(Comments, DisplayTextIsOneTrimmedLine)
{
    VKTComment *comment = commentOf(code(u"Alpha"_s));
    // The two leading spaces and the trailing space with its line break are cut, and the inner
    // newline becomes one space.
    comment->setPlainText(u"  First line\nsecond line \r\n"_s);
    EXPECT_EQ(comment->displayPlainText(), u"First line second line"_s);
    // Observers of a derived key are told of a change only through the keys listed here, so
    // displayPlainText must name plainText, and commentedEntity the parent relationships such as
    // tagMemoLink.
    EXPECT_TRUE(comment->keyPathsForValuesAffectingValueForKey(u"displayPlainText"_s)
                    .contains(u"plainText"_s));
    EXPECT_TRUE(comment->keyPathsForValuesAffectingValueForKey(u"commentedEntity"_s)
                    .contains(u"tagMemoLink"_s));
}

} // namespace
