// Comments made from plain text in an action context over real stores: the stored page escapes
// the text and keeps its lines, the plain text is read back from it, the stamps and the name;
// a content step that does not complete gives no comment.

#include "DataImport/VKTEntityCreator.h"

#include "../Library/ContentActionFixture.h"

#include "ModelKit/Model/VKTComment.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

class EntityCreator : public LibraryTest::ContentActionFixture
{
protected:
    // Runs \a step in an action context as an action's perform does.
    template<class Step> void inRun(Step step, bool cancelled = false)
    {
        VKTActionContext context;
        context.setLibraryContext(LibraryTest::unowned(stores.library()));
        context.setProjectContext(LibraryTest::unowned(stores.project()));
        VKTProgressMonitor monitor;
        monitor.setCancelled(cancelled);
        monitor.performBlock([&] { step(context); });
    }
};

TEST_F(EntityCreator, MakesACommentWhoseStoredPageHoldsTheText)
{
    struct Case
    {
        const char *name;
        QString text;
        QString readBack;
        QByteArray markup;
    };
    const Case cases[] = {
        { "markup characters", u"a<b & \"c\""_s, u"a<b & \"c\""_s,
          "<span id=\"2\">a&lt;b &amp; &quot;c&quot;</span>" },
        { "two lines", u"one\ntwo"_s, u"one\ntwo"_s,
          "<span id=\"2\">one</span><br id=\"3\"/><span id=\"4\">two</span>" },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        inRun([&](VKTActionContext &context) {
            VKTEntityCreator creator(context, project);
            creator.setUser(user);
            Platform::Error error;
            VKTComment *comment = creator.createComment(row.text, &error);
            ASSERT_TRUE(comment) << error.debugDescription().toStdString();
            EXPECT_EQ(comment->managedObjectContext(), stores.project());
            EXPECT_EQ(comment->name(), comment->UUID().toString(QUuid::WithoutBraces).toUpper());
            EXPECT_EQ(comment->creatingUser(), user);
            EXPECT_EQ(comment->modifyingUser(), user);
            EXPECT_TRUE(comment->creationDate().isValid());
            EXPECT_EQ(comment->creationDate(), comment->modificationDate());
            EXPECT_EQ(comment->plainText(), row.readBack);
            ASSERT_TRUE(comment->contentHandle());
            EXPECT_TRUE(fileBytes(comment->contentHandle()).contains(row.markup));
        });
    }
}

TEST_F(EntityCreator, GivesNoCommentWhenTheContentStepIsCancelled)
{
    inRun(
        [&](VKTActionContext &context) {
            VKTEntityCreator creator(context, project);
            Platform::Error error;
            EXPECT_FALSE(creator.createComment(u"Snapshot"_s, &error));
            EXPECT_TRUE(error.isUserCancelled()) << error.debugDescription().toStdString();
        },
        true);
}

} // namespace
