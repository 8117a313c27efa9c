// The entity creator over real stores, run in an action context as an import's perform runs it:
// look-ups by lower-cased name and UUID, codes and groups found or made, document groups, text
// documents with their layer and lookup tables, content of plain text, comments (also when their
// page cannot be read back), quotations and links.

#include "DataImport/VKTEntityCreator.h"

#include "../Library/ContentActionFixture.h"

#include "DataImport/VKTImportStoredFiles.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "Shell/VKTApplicationState.h"

#include <QFileInfo>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// Look-ups match by name, by UUID or by both. These two fixed values are what a full match needs,
// while a test that wants a name to match under a strange UUID takes a fresh one from
// QUuid::createUuid().
const QUuid alphaUUID(u"0b7c2c55-7d0e-4f57-9a43-2a6c1d0e5f01"_s);
const QUuid teamUUID(u"0b7c2c55-7d0e-4f57-9a43-2a6c1d0e5f02"_s);

// Each test first puts codes and groups into the project store, then opens a creator through
// withCreator() or inRun(). Both take the step as a lambda because the context, the monitor and
// the creator exist only while that call lasts.
class EntityCreator : public LibraryTest::ContentActionFixture
{
protected:
    // Runs \a step in an action context as an action's perform does.
    template<class Step> void inRun(Step step, bool cancelled = false)
    {
        // The creator holds on to nothing from here after the step: context and monitor are
        // locals, so a step must not let a creator built on this context outlive the call.
        VKTActionContext context;
        context.setLibraryContext(LibraryTest::unowned(stores.library()));
        context.setProjectContext(LibraryTest::unowned(stores.project()));
        VKTProgressMonitor monitor;
        // The flag is set before performBlock() starts, so with cancelled set the step meets a
        // cancelled run from its first call on, not halfway through.
        monitor.setCancelled(cancelled);
        monitor.performBlock([&] { step(context); });
    }
    // A creator that has prepared itself (indexes and user).
    template<class Step> void withCreator(Step step)
    {
        // A failed ASSERT returns from the lambda it stands in, not from the test. If prepare()
        // fails the step is skipped, yet the test body goes on after withCreator().
        inRun([&](VKTActionContext &context) {
            VKTEntityCreator creator(context, project);
            // prepare() builds the indexes from what the project holds at this moment. Codes and
            // groups a step wants to find must therefore be added before withCreator() is called.
            const VKTActionResultPtr prepared = creator.prepare();
            ASSERT_TRUE(prepared->hasCompleted())
                << prepared->error().debugDescription().toStdString();
            step(creator);
        });
    }
    VKTTag *addCode(const QString &name, const QUuid &uuid)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setName(name);
        tag->setUUID(uuid);
        tag->setProject(project);
        // Changes are processed once name, UUID and project are set, so a creator prepared next
        // meets the finished code and not a half-filled one.
        stores.project()->processPendingChanges();
        return tag;
    }
    // The item type decides which look-up can see the group: 8 is used for groups of codes, 3 for
    // groups of documents and 6 for groups of memos. Without a UUID argument the group keeps
    // whatever insertion gave it.
    VKTEntityGroup *addGroup(const QString &name, quint64 itemType, const QUuid &uuid = {})
    {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(stores.project());
        group->setName(name);
        group->setItemEntityTypeValue(itemType);
        if (!uuid.isNull())
            group->setUUID(uuid);
        group->setProject(project);
        stores.project()->processPendingChanges();
        return group;
    }
    // Compares names exactly, unlike the creator's look-ups, and counts instead of stopping at the
    // first hit, so that two groups of one name show up as 2.
    qsizetype groupsNamed(const QString &name) const
    {
        qsizetype count = 0;
        for (VKTEntityGroup *group : project->entityGroups())
            count += group->name() == name ? 1 : 0;
        return count;
    }
};

TEST_F(EntityCreator, LooksUpByLowerCasedNameAndUUID)
{
    addCode(u"Alpha"_s, alphaUUID);
    addGroup(u"Team"_s, 8, teamUUID);
    addGroup(u"Wave 1"_s, 3);
    addGroup(u"Notes"_s, 6);
    withCreator([&](VKTEntityCreator &creator) {
        const QUuid other = QUuid::createUuid();
        struct Case
        {
            const char *name;
            bool found;
            bool expected;
        };
        // All look-ups run while this array is initialised; the loop below only compares. With a
        // name and a UUID given, both must belong together: "alpha" with another UUID and "Beta"
        // with Alpha's UUID are both misses.
        const Case cases[] = {
            { "code, name and UUID", creator.tagExists(u"ALPHA"_s, alphaUUID), true },
            { "code, name only", creator.tagExists(u"alpha"_s, other), false },
            { "code, UUID only", creator.tagExists(u"Beta"_s, alphaUUID), false },
            { "code name alone", creator.tagNameExists(u"aLpHa"_s), true },
            { "code UUID alone", creator.tagUUIDExists(alphaUUID), true },
            { "code group, both", creator.groupExists(u"team"_s, teamUUID), true },
            { "code group, name only", creator.groupExists(u"team"_s, other), false },
            { "code group by name", creator.groupExists(u"TEAM"_s), true },
            { "document group", creator.documentGroupExists(u"WAVE 1"_s), true },
            { "a document group is no code group", creator.groupExists(u"Wave 1"_s), false },
            { "memo groups are not kept", creator.documentGroupExists(u"Notes"_s), false },
        };
        for (const Case &row : cases)
            EXPECT_EQ(row.found, row.expected) << row.name;
        EXPECT_EQ(creator.user(), user);
        // selectGroup() goes by the UUID alone: a wrong name with Team's UUID yields Team, and the
        // right name with a strange UUID yields null. Neither call leaves a current group behind.
        EXPECT_EQ(creator.selectGroup(u"ignored"_s, teamUUID)->name(), u"Team"_s);
        EXPECT_FALSE(creator.selectGroup(u"Team"_s, other));
        EXPECT_FALSE(creator.currentGroup());
    });
}

TEST_F(EntityCreator, FindsOrCreatesCodes)
{
    VKTTag *alpha = addCode(u"Alpha"_s, alphaUUID);
    // Each setting gets a creator of its own, so the current code seen in one round cannot be left
    // over from the other.
    for (const bool overwrite : { false, true }) {
        SCOPED_TRACE(overwrite ? "update existing codes" : "keep existing codes");
        VKTApplicationState::sharedInstance().setOverwriteCodes(overwrite);
        withCreator([&](VKTEntityCreator &creator) {
            const VKTActionResultPtr known = creator.createTagWithName(u"alpha"_s);
            // With overwriting on, a null result is the good case: the existing code has become
            // the current one and the caller goes on with it. With overwriting off the caller gets
            // error 262 and no current code.
            if (overwrite) {
                EXPECT_FALSE(known);
                EXPECT_EQ(creator.currentTag(), alpha);
            } else {
                ASSERT_TRUE(known && known->isFailure());
                EXPECT_EQ(known->error().code(), 262);
                // The message quotes the name as it was passed in, "alpha", not the stored
                // spelling "Alpha".
                EXPECT_EQ(known->error().localizedDescription(), u"Duplicate code \"alpha\""_s);
                EXPECT_FALSE(creator.currentTag());
            }
        });
    }
    // The application state is one shared instance, so the value from the loop's last round would
    // still be in force for the creator below.
    VKTApplicationState::sharedInstance().setOverwriteCodes(false);
    withCreator([&](VKTEntityCreator &creator) {
        const VKTActionResultPtr blank = creator.createTagWithName(u" \n \r\n "_s);
        ASSERT_TRUE(blank->isFailure());
        EXPECT_EQ(blank->error().localizedDescription(), u"No valid name for code given"_s);

        const VKTActionResultPtr made = creator.createTagWithName(u" Two\nlines\u200B "_s);
        ASSERT_TRUE(made && made->isSuccess()) << made->error().debugDescription().toStdString();
        ASSERT_TRUE(creator.currentTag());
        EXPECT_EQ(creator.currentTag()->name(), u"Two lines"_s);
        // Filed by name only: the UUID index is the codebook's to fill.
        EXPECT_TRUE(creator.tagNameExists(u"two LINES"_s));
        EXPECT_FALSE(creator.tagUUIDExists(creator.currentTag()->UUID()));
    });
}

TEST_F(EntityCreator, CodeGroupsAreMadeEveryTimeAndDocumentGroupsFoundAgain)
{
    addGroup(u"Wave 1"_s, 3);
    withCreator([&](VKTEntityCreator &creator) {
        VKTEntityGroup *first = creator.createGroupWithName(u"Team"_s);
        // The name is already taken by the group made one line above, but createGroupWithName()
        // doesn't look for it. The index has one place per name, so the later group wins it and
        // groupWithName() returns the second.
        VKTEntityGroup *second = creator.createGroupWithName(u"Team"_s);
        ASSERT_TRUE(first && second);
        EXPECT_NE(first, second);
        EXPECT_EQ(creator.currentGroup(), second);
        EXPECT_EQ(creator.groupWithName(u"TEAM"_s), second);
        EXPECT_EQ(second->itemEntityTypeValue(), 8u);
        EXPECT_EQ(second->owner(), user);

        Platform::Error error;
        // Document groups are looked up first. The existing group comes back with its own
        // spelling, "Wave 1", although it was asked for as "wave 1".
        VKTEntityGroup *wave = creator.documentGroupWithName(u"wave 1"_s, &error);
        ASSERT_TRUE(wave) << error.debugDescription().toStdString();
        EXPECT_EQ(wave->name(), u"Wave 1"_s);
        VKTEntityGroup *made = creator.documentGroupWithName(u"Region\nNorth"_s, &error);
        ASSERT_TRUE(made) << error.debugDescription().toStdString();
        EXPECT_EQ(made->itemEntityTypeValue(), 3u);
        // Asks with the stored name, since the line break in "Region\nNorth" need not survive into
        // it. The same pointer shows that no second group was made.
        EXPECT_EQ(creator.documentGroupWithName(made->name().toUpper(), &error), made);
        EXPECT_EQ(creator.currentGroup(), made);

        // Deleting also takes the name out of the index, so documentGroupExists() is false at
        // once. A second delete finds nothing and reports unchanged instead of a failure.
        const VKTActionResultPtr deleted = creator.deleteDocumentGroupWithName(u"WAVE 1"_s);
        EXPECT_TRUE(deleted->hasCompleted()) << deleted->error().debugDescription().toStdString();
        EXPECT_FALSE(creator.documentGroupExists(u"Wave 1"_s));
        EXPECT_TRUE(creator.deleteDocumentGroupWithName(u"Wave 1"_s)->isUnchanged());
    });
    // Counted after the creator is gone: both groups named Team are in the project, also the first
    // one that its name index no longer returned.
    EXPECT_EQ(groupsNamed(u"Team"_s), 2);
}

TEST_F(EntityCreator, MakesTextDocumentsNumberedAfterTheHighest)
{
    for (int i = 0; i < 2; ++i)
        textDocument(u"<html><body id=\"0\"><p id=\"1\">x</p></body></html>"_s);
    // Two documents with 7 as a number tell the rule apart from counting: the next document gets 7
    // + 1 = 8, where a count would give 3.
    project->documents().last()->setNumberValue(7);
    stores.project()->processPendingChanges();
    struct Case
    {
        const char *name;
        QString text;
        QByteArray markup;
    };
    // The ids run through the elements in document order. "one" is span 2, the empty line takes
    // paragraph 3, span 4 and break 5, and "two" takes paragraph 6 and span 7. The first row goes
    // on to the body's end tag to show that nothing follows; the second text ends in a line break,
    // which adds an empty paragraph with ids 8 to 10.
    const Case cases[] = {
        { "an empty line between two", u"one\n\ntwo"_s,
          "<span id=\"2\">one</span></p><p id=\"3\"><span id=\"4\"><br id=\"5\" /></span></p>"
          "<p id=\"6\"><span id=\"7\">two</span></p></body>" },
        // Lines are trimmed, so CR LF ends give the paragraphs of LF ends.
        { "CR LF line ends", u"one\r\n\r\ntwo\r\n"_s,
          "<span id=\"2\">one</span></p><p id=\"3\"><span id=\"4\"><br id=\"5\" /></span></p>"
          "<p id=\"6\"><span id=\"7\">two</span></p><p id=\"8\"><span id=\"9\"><br id=\"10\" />" },
    };
    // The document of the first row stays in the project, so the second row's document is numbered
    // 9.
    quint64 expectedNumber = 8;
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        withCreator([&](VKTEntityCreator &creator) {
            Platform::Error error;
            VKTDocument *document
                = creator.createPrimaryDocumentFrom(row.text, u"Case 1"_s, &error);
            ASSERT_TRUE(document) << error.debugDescription().toStdString();
            EXPECT_EQ(document->numberValue(), expectedNumber);
            EXPECT_EQ(document->name(), u"Case 1"_s);
            // One identifier ties the pieces together: currentIDString() is the document's UUID
            // and also the medium's data source ID, while the content handle has a UUID of its own
            // that the medium refers to.
            EXPECT_EQ(document->UUID(), QUuid::fromString(creator.currentIDString()));
            EXPECT_EQ(document->rendererType(), VKTRendererTypeText);
            EXPECT_EQ(document->owner(), user);
            ASSERT_EQ(document->layers().size(), 1);
            EXPECT_EQ(document->layers().first()->name(),
                      u"Layer 1 for Document %1"_s.arg(expectedNumber));
            VKTMedium *medium = document->medium();
            ASSERT_TRUE(medium);
            EXPECT_TRUE(medium->temporaryValue());
            EXPECT_EQ(medium->dataSourceID(), creator.currentIDString());
            EXPECT_EQ(medium->contentHandleUUID(), creator.currentContentHandle()->UUID());
            EXPECT_TRUE(fileBytes(creator.currentContentHandle()).contains(row.markup))
                << fileBytes(creator.currentContentHandle()).toStdString();
            // Both tables must be there once the document is returned; the creator makes them in
            // the same call that makes the document.
            for (const QString &name :
                 { VKTMediumMetadatumNameTextLookupTable, VKTMediumMetadatumNameSearchLookupTable })
                EXPECT_TRUE(medium->dataOfMetadatumWithName(name)) << name.toStdString();
        });
        ++expectedNumber;
    }
}

TEST_F(EntityCreator, ContentOfBlankTextIsRefusedAndNothingStored)
{
    withCreator([&](VKTEntityCreator &creator) {
        VKTImportStoredFiles stored;
        // The creator gets a pointer to the list, so the list has to exist for as long as contents
        // are created through it.
        creator.setStoredFiles(&stored);
        const VKTActionResultPtr result = creator.createContentHandleFrom(u" \n\t\r\n "_s);
        ASSERT_TRUE(result->isFailure());
        EXPECT_EQ(result->error().code(), 262);
        EXPECT_EQ(result->error().localizedDescription(),
                  u"Could not process content of comment: \" \n\t\r\n \" (Error code: 262)"_s);
        EXPECT_FALSE(creator.currentContentHandle());
        EXPECT_TRUE(stored.isEmpty());
        Platform::Error error;
        // createComment() passes on the failure of its content step: the caller gets null, and the
        // code 262 arrives through the error argument.
        EXPECT_FALSE(creator.createComment(u"  "_s, &error));
        EXPECT_EQ(error.code(), 262);

        // A stored content is noted for the run to take back.
        ASSERT_TRUE(creator.createContentHandleFrom(u"kept"_s)->isSuccess());
        // Exactly one path also proves that neither refused text before it left an entry.
        ASSERT_EQ(stored.paths().size(), 1);
        EXPECT_TRUE(QFileInfo(stored.paths().first()).isFile());
    });
}

// A creator whose comment pages cannot be read back.
class UnreadableCommentCreator : public VKTEntityCreator
{
public:
    using VKTEntityCreator::VKTEntityCreator;

protected:
    // An empty optional says that the page could not be read, which differs from a page that was
    // read and holds no text. Only the reading back is replaced; the page is still written by the
    // base class.
    std::optional<QString> readBackPlainText(VKTContentHandle *) const override { return {}; }
};

TEST_F(EntityCreator, MakesCommentsAlsoWhenTheirPageCannotBeReadBack)
{
    inRun([&](VKTActionContext &context) {
        VKTEntityCreator creator(context, project);
        // prepare() isn't called here because two creators of different classes share one context.
        // The user it would otherwise find is set by hand, as the comment's creating and modifying
        // user are checked.
        creator.setUser(user);
        Platform::Error error;
        VKTComment *comment = creator.createComment(u"a<b & \"c\"\n  second "_s, &error);
        ASSERT_TRUE(comment) << error.debugDescription().toStdString();
        EXPECT_TRUE(error.isNull());
        EXPECT_EQ(comment->managedObjectContext(), stores.project());
        // A comment has no title of its own: its name is its UUID in upper case without braces.
        EXPECT_EQ(comment->name(), comment->UUID().toString(QUuid::WithoutBraces).toUpper());
        EXPECT_EQ(comment->creatingUser(), user);
        EXPECT_EQ(comment->modifyingUser(), user);
        EXPECT_EQ(comment->creationDate(), comment->modificationDate());
        // The plain text keeps the line break and the blanks of the second line exactly as given.
        // Only the page has its special characters escaped, so a<b becomes a&lt;b there.
        EXPECT_EQ(comment->plainText(), u"a<b & \"c\"\n  second "_s);
        EXPECT_EQ(comment->contentHandle(), creator.currentContentHandle());
        EXPECT_TRUE(fileBytes(comment->contentHandle())
                        .contains("<span id=\"2\">a&lt;b &amp; &quot;c&quot;</span>"));

        UnreadableCommentCreator unreadable(context, project);
        unreadable.setUser(user);
        VKTComment *kept = unreadable.createComment(u"lost page"_s, &error);
        ASSERT_TRUE(kept);
        // The comment and the error come back together. A caller must test the pointer to learn
        // whether there is a comment; the error alone (515) only says that its plain text stayed
        // empty.
        EXPECT_EQ(error.code(), 515);
        EXPECT_EQ(error.localizedDescription(), u"Could not load comment."_s);
        EXPECT_TRUE(kept->plainText().isEmpty());
    });
}

TEST_F(EntityCreator, GivesNoCommentWhenTheContentStepIsCancelled)
{
    inRun(
        [&](VKTActionContext &context) {
            VKTEntityCreator creator(context, project);
            Platform::Error error;
            // The run is cancelled before it starts, so the content step gives up and no comment
            // is made without its page. The error is marked as cancelled by the user, which lets a
            // caller tell it from a real failure.
            EXPECT_FALSE(creator.createComment(u"Snapshot"_s, &error));
            EXPECT_TRUE(error.isUserCancelled()) << error.debugDescription().toStdString();
        },
        true);
}

TEST_F(EntityCreator, QuotesAndLinksWhatIsCurrent)
{
    const QString html = u"<html><body id=\"0\"><p id=\"1\"><span id=\"2\">Hello world</span>"
                         "</p></body></html>"_s;
    VKTDocument *document = textDocument(html);
    VKTTag *alpha = addCode(u"Alpha"_s, alphaUUID);
    VKTTag *beta = addCode(u"Beta"_s, QUuid::createUuid());
    // Links carry a relation object from the project store. The default ones have to exist before
    // linkTagQuotation(), or the coding below would have no relation to refer to.
    VKTRelation::createDefaultRelationsForManagedObjectContext(stores.project());
    withCreator([&](VKTEntityCreator &creator) {
        // Nothing to link yet.
        creator.setCurrentTag(alpha);
        // A link needs both a current code and a current quotation. With only the code set the
        // call does nothing and reports nothing.
        creator.linkTagQuotation();
        EXPECT_TRUE(alpha->linksToQuotations().isEmpty());

        // In "Hello world" the quoted word starts at offset 6 and is 5 characters long, which is
        // the same "world" passed as the quotation's name.
        const auto locator = textLocator(*tableFor(html), 6, 5);
        const VKTActionResultPtr quoted
            = creator.createQuotationWithLayer(document->layers().first(), u"world"_s, locator);
        ASSERT_TRUE(quoted->isSuccess()) << quoted->error().debugDescription().toStdString();
        VKTQuotation *quotation = creator.currentQuotation();
        ASSERT_TRUE(quotation);
        EXPECT_EQ(quotation->name(), u"world"_s);
        EXPECT_TRUE(quotation->locatorObject()->isEqual(locator.get()));

        // Takes its two ends from the creator's state: the code set at the start is still current,
        // and createQuotationWithLayer() has just set the quotation.
        creator.linkTagQuotation();
        ASSERT_EQ(alpha->linksToQuotations().size(), 1);
        VKTTagQuotationLink *coding = alpha->linksToQuotations().first();
        EXPECT_EQ(coding->target(), quotation);
        ASSERT_TRUE(coding->relation());
        EXPECT_EQ(coding->relation(),
                  VKTRelation::tagQuotationRelationForManagedObjectContext(stores.project()));
        // The coding's dates are the epoch, 0 milliseconds, and not the time of the run. Code that
        // sorts or shows codings by date will meet this value.
        EXPECT_EQ(coding->creationDate().toMSecsSinceEpoch(), 0);
        EXPECT_EQ(coding->modificationDate().toMSecsSinceEpoch(), 0);

        auto *relation = VKTRelation::insertInManagedObjectContext(stores.project());
        relation->setName(u"is part of"_s);
        // Without a relation no link between codes is made, and the call is silent about it. The
        // same call with a relation then links from alpha, the source, to beta, the target.
        creator.linkTag(alpha, beta, nullptr);
        EXPECT_TRUE(alpha->linksToTags().isEmpty());
        creator.linkTag(alpha, beta, relation);
        ASSERT_EQ(alpha->linksToTags().size(), 1);
        EXPECT_EQ(alpha->linksToTags().first()->target(), beta);
        EXPECT_EQ(alpha->linksToTags().first()->relation(), relation);
    });
}

} // namespace
