// Merging codes through the pipeline: partners that several absorbed codes share get one link of
// the target (the main save takes it), links between the merged codes vanish, direction and
// relation of rebuilt links, reused links of the target, the comments of codes, code links,
// codings and memo links carried under their headings, duplicate codings per coder, groups, and
// the refusals.

#include "EditingActions/VKTMergeCommentsAction.h"
#include "EditingActions/VKTMergeTagsAction.h"

#include "LinkFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Conversion/VKTQHTML2Converter.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "TextView/VKTNativeTextLoader.h"

#include <QFile>
#include <QScopeGuard>

using namespace LinkTest;

namespace {

class MergingCodes : public Links
{
protected:
    // A stored comment on \a owner whose text file holds \a html.
    VKTComment *commentWithText(Platform::ManagedObject *owner, const QString &name,
                                const QByteArray &html)
    {
        VKTComment *made = comment(owner, name);
        VKTContentHandle *handle = VKTContentHandle::contentHandleWithData(
            html, QString(), u"public.html"_s, libraryContext().get());
        EXPECT_TRUE(handle);
        EXPECT_TRUE(libraryContext()->save());
        stored([&](Platform::ManagedObjectContext *) { made->setContentHandle(handle); });
        return made;
    }
    void SetUp() override
    {
        Links::SetUp();
        related = relation(u"Related"_s, VKTRelationTypeTagTag, 0);
        causes = relation(u"Causes"_s, VKTRelationTypeTagTag, 1);
        stored([&](Platform::ManagedObjectContext *c) {
            auto *code = VKTTag::insertInManagedObjectContext(c);
            code->setName(u"Fear"_s);
            code->setProject(project());
            codes.append(code);
        });
    }
    std::shared_ptr<VKTMergeTagsAction> merge(VKTTag *target, const QList<VKTTag *> &absorbed)
    {
        return std::make_shared<VKTMergeTagsAction>(target, absorbed, project());
    }
    bool gone(const Platform::ManagedObject *object) const
    {
        return !Platform::ObjectStoreConvenience::findAll(*projectContext(),
                                                          object->entity().name())
                    .contains(const_cast<Platform::ManagedObject *>(object));
    }

    VKTRelation *related = nullptr;
    VKTRelation *causes = nullptr;
};

// Anger absorbs Joy and Calm, which both code Q1, relate to Fear and are linked to one memo:
// the target gets one link of each kind; links among the three codes vanish.
TEST_F(MergingCodes, SharedPartnersGetOneLinkOfTheTarget)
{
    VKTTag *target = codes[0];
    coding(codes[1], quotations[0]);
    coding(codes[2], quotations[0]);
    coding(codes[2], quotations[1]);
    link<VKTTagTagLink>(codes[1], codes[3], causes);
    link<VKTTagTagLink>(codes[3], codes[2], related);
    link<VKTTagTagLink>(codes[1], target, related);
    link<VKTTagTagLink>(codes[1], codes[2], related);
    link<VKTMemoTagLink>(memos[0], codes[1]);
    link<VKTMemoTagLink>(memos[0], codes[2]);
    VKTEntityGroup *feelings = group(u"Feelings"_s, VKTEntityTypeTag, { codes[2] });

    const VKTActionResultPtr result = perform(merge(target, { codes[1], codes[2] }));

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_TRUE(gone(codes[1]));
    EXPECT_TRUE(gone(codes[2]));
    QList<VKTQuotation *> coded;
    for (VKTTagQuotationLink *c : target->linksToQuotations())
        coded.append(c->target());
    std::sort(coded.begin(), coded.end(),
              [](VKTQuotation *a, VKTQuotation *b) { return a->numberValue() < b->numberValue(); });
    EXPECT_EQ(coded, (QList { quotations[0], quotations[1] }));
    // Anger -> Fear (Causes) rebuilt from Joy; Fear -> Calm reuses it: one link, no self-link.
    ASSERT_EQ(count(VKTTagTagLink::entityName()), 1);
    ASSERT_EQ(target->linksToTags().size(), 1);
    VKTTagTagLink *kept = target->linksToTags().first();
    EXPECT_EQ(kept->target(), codes[3]);
    EXPECT_EQ(kept->relation(), causes);
    EXPECT_EQ(target->linksFromMemos().size(), 1);
    EXPECT_TRUE(feelings->includedTags().contains(target));
    EXPECT_EQ(undoName(), u"Merge Codes"_s);
    EXPECT_EQ(tombstones().count(VKTEntityTypeTag), 2);
    expectSaves();
}

// The target joins every group of every absorbed code, once where it is a member already, and
// keeps its own groups untouched.
TEST_F(MergingCodes, TheTargetJoinsTheGroupsOfEveryAbsorbedCode)
{
    VKTEntityGroup *moods = group(u"Moods"_s, VKTEntityTypeTag, { codes[0] });
    VKTEntityGroup *feelings = group(u"Feelings"_s, VKTEntityTypeTag, { codes[0], codes[1] });
    VKTEntityGroup *strong = group(u"Strong"_s, VKTEntityTypeTag, { codes[1], codes[3] });
    VKTEntityGroup *mild = group(u"Mild"_s, VKTEntityTypeTag, { codes[2] });

    ASSERT_TRUE(perform(merge(codes[0], { codes[1], codes[2] }))->isSuccess());

    QList<VKTEntityGroup *> joined = codes[0]->entityGroupsIncludedIn();
    std::sort(joined.begin(), joined.end(),
              [](VKTEntityGroup *a, VKTEntityGroup *b) { return a->name() < b->name(); });
    EXPECT_EQ(joined, (QList { feelings, mild, moods, strong }));
    EXPECT_EQ(feelings->includedTags(), QList { codes[0] });
    EXPECT_EQ(mild->includedTags(), QList { codes[0] });
    EXPECT_EQ(strong->includedTags().size(), 2);
    EXPECT_TRUE(strong->includedTags().contains(codes[3]));
    for (VKTEntityGroup *g : { strong, mild }) {
        EXPECT_NE(g->modificationDate(), longAgo()) << g->name().toStdString();
        EXPECT_EQ(g->modifyingUser(), me) << g->name().toStdString();
    }
    EXPECT_EQ(moods->modificationDate(), longAgo());
    expectSaves();
}

TEST_F(MergingCodes, ARebuiltLinkKeepsItsDirectionAndRelation)
{
    link<VKTTagTagLink>(codes[3], codes[1], related);

    ASSERT_TRUE(perform(merge(codes[0], { codes[1] }))->isSuccess());

    ASSERT_EQ(codes[0]->linksFromTags().size(), 1);
    EXPECT_EQ(codes[0]->linksFromTags().first()->source(), codes[3]);
    EXPECT_EQ(codes[0]->linksFromTags().first()->relation(), related);
    expectSaves();
}

// Codings, a code link and a memo link of the absorbed code carry their comments to the links
// of the target that replace them; the target's existing coding of Q1, without a comment, takes
// the carried one as its own.
TEST_F(MergingCodes, CommentsOfLinksGoToTheLinksThatReplaceThem)
{
    coding(codes[0], quotations[0]);
    VKTComment *onCoding = comment(coding(codes[1], quotations[0]), u"coded on purpose"_s);
    VKTComment *onLink = comment(link<VKTTagTagLink>(codes[1], codes[3], causes), u"strong"_s);
    VKTComment *onMemoLink
        = comment(link<VKTMemoTagLink>(memos[1], codes[1]), u"see the minutes"_s);

    ASSERT_TRUE(perform(merge(codes[0], { codes[1] }))->isSuccess());

    ASSERT_EQ(codes[0]->linksToQuotations().size(), 1);
    EXPECT_EQ(commentsOf(codes[0]->linksToQuotations().first()), QList { onCoding });
    ASSERT_EQ(codes[0]->linksToTags().size(), 1);
    EXPECT_EQ(commentsOf(codes[0]->linksToTags().first()), QList { onLink });
    ASSERT_EQ(codes[0]->linksFromMemos().size(), 1);
    EXPECT_EQ(commentsOf(codes[0]->linksFromMemos().first()), QList { onMemoLink });
    EXPECT_EQ(onCoding->plainText(), u"coded on purpose"_s);
    expectSaves();
}

TEST_F(MergingCodes, TheCommentOfACodeMovesOnlyWhereNothingIsJoined)
{
    // Target without a comment, one absorbed code with one: it moves.
    VKTComment *joys = comment(codes[1], u"Joy's note"_s);
    ASSERT_TRUE(perform(merge(codes[0], { codes[1] }))->isSuccess());
    EXPECT_EQ(commentsOf(codes[0]), QList { joys });
    EXPECT_EQ(joys->plainText(), u"Joy's note"_s);

    // Target with a comment, absorbed code without: untouched.
    ASSERT_TRUE(perform(merge(codes[0], { codes[2] }))->isSuccess());
    EXPECT_EQ(commentsOf(codes[0]), QList { joys });

    // A code with two comments carries neither; they go with it.
    comment(codes[3], u"one"_s);
    comment(codes[3], u"two"_s);
    ASSERT_TRUE(perform(merge(codes[0], { codes[3] }))->isSuccess());
    EXPECT_EQ(commentsOf(codes[0]), QList { joys });
    EXPECT_EQ(count(VKTComment::entityName()), 1);
    expectSaves();
}

// Two comments to join, one of whose texts cannot be read: the run fails with the reading
// error's domain and code, names the code whose comments were being joined, says that nothing
// was changed, and stores nothing. A comment without a text file, one whose stored content lost
// its hash or its file (a damaged library), and a text that is not UTF-8 are the cases.
TEST_F(MergingCodes, ACommentThatCannotBeJoinedFailsTheMergeAndKeepsEverything)
{
    enum class Fault { NoTextFile, NoHash, FileRemoved, NotUTF8 };
    const struct
    {
        const char *what;
        Fault fault;
        qint64 code;
    } cases[] = {
        { "no text file", Fault::NoTextFile, Platform::FileReadNoSuchFileError },
        { "content without hash", Fault::NoHash, Platform::FileReadNoSuchFileError },
        { "text file removed", Fault::FileRemoved, Platform::FileReadNoSuchFileError },
        { "not UTF-8", Fault::NotUTF8, 261 },
    };
    for (const auto &c : cases) {
        VKTComment *angers = c.fault == Fault::NoTextFile
            ? comment(codes[0], u"Anger's note"_s)
            : commentWithText(codes[0], u"Anger's note"_s, "<html><body>Anger</body></html>");
        VKTComment *joys = nullptr;
        switch (c.fault) {
        case Fault::NoTextFile:
            joys = comment(codes[1], u"Joy's note"_s);
            break;
        case Fault::NoHash:
            joys = commentWithText(codes[1], u"Joy's note"_s, "<html><body>Joy</body></html>");
            angers->contentHandle()->mainContent()->setCurrentHash(QByteArray());
            ASSERT_TRUE(libraryContext()->save());
            break;
        case Fault::FileRemoved: {
            joys = commentWithText(codes[1], u"Joy's note"_s, "<html><body>Gone</body></html>");
            const QUrl url = joys->contentHandle()->mainContent()->currentURL();
            ASSERT_TRUE(url.isLocalFile()) << c.what;
            ASSERT_TRUE(QFile::remove(url.toLocalFile())) << c.what;
            break;
        }
        case Fault::NotUTF8:
            joys = commentWithText(codes[1], u"Joy's note"_s,
                                   "<html><body><p>Caf\xe9 \xff</p></body></html>");
            break;
        }

        const VKTActionResultPtr result = perform(merge(codes[0], { codes[1] }));

        ASSERT_TRUE(result->isFailure()) << c.what;
        const Platform::Error &error = result->error();
        EXPECT_TRUE(error.hasDomainAndCode(Platform::CocoaErrorDomain, c.code))
            << c.what << ": " << described(error);
        EXPECT_TRUE(error.underlyingError().hasDomainAndCode(Platform::CocoaErrorDomain, c.code))
            << c.what;
        EXPECT_EQ(error.localizedDescription(),
                  u"The comments on \u201CAnger\u201D cannot be merged: the text of a comment "
                  u"cannot be read."_s)
            << c.what;
        EXPECT_TRUE(error.localizedRecoverySuggestion().endsWith(u"Nothing was changed."_s))
            << c.what << ": " << error.localizedRecoverySuggestion().toStdString();
        EXPECT_FALSE(gone(codes[1])) << c.what;
        EXPECT_EQ(commentsOf(codes[0]), QList { angers }) << c.what;
        EXPECT_EQ(commentsOf(codes[1]), QList { joys }) << c.what;
        EXPECT_EQ(angers->plainText(), u"Anger's note"_s) << c.what;
        EXPECT_EQ(tags(), 4) << c.what;
        stored([&](Platform::ManagedObjectContext *context) {
            for (VKTComment *made : commentsOf(codes[0]) + commentsOf(codes[1]))
                context->deleteObject(made);
        });
    }
}

// With the rich-text conversion installed, as the application has it, two stored comments are
// joined into the target's: its text holds both parts, the absorbed one under its heading, its
// plain text both texts, and the absorbed comment goes. One undo gives back both comments.
TEST_F(MergingCodes, TwoStoredCommentsAreJoinedIntoTheTargetsComment)
{
    VKTQHTML2Converter::install();
    const auto uninstall
        = qScopeGuard([] { VKTProjectAction::setQHTML2ConverterFactory(nullptr); });
    VKTComment *angers = commentWithText(codes[0], u"Anger's note"_s,
                                         "<html><body><p>Anger &amp; text</p></body></html>");
    VKTContentHandle *angersText = angers->contentHandle();
    commentWithText(codes[1], u"Joy's note"_s, "<html><body><p>Joy text</p></body></html>");

    const VKTActionResultPtr result = perform(merge(codes[0], { codes[1] }));

    ASSERT_TRUE(result->isSuccess()) << described(result->error());
    EXPECT_TRUE(gone(codes[1]));
    ASSERT_EQ(commentsOf(codes[0]), QList { angers });
    EXPECT_EQ(count(VKTComment::entityName()), 1);
    EXPECT_NE(angers->contentHandle(), angersText);
    const QString plainText = angers->plainText();
    EXPECT_TRUE(plainText.contains(u"Anger & text"_s)) << plainText.toStdString();
    EXPECT_TRUE(plainText.contains(u"Joy text"_s)) << plainText.toStdString();
    EXPECT_LT(plainText.indexOf(u"Anger & text"_s), plainText.indexOf(u"Joy text"_s));
    const QString heading = u"Merged comment from Joy on "_s;
    const VKTContent *content
        = angers->contentHandle() ? angers->contentHandle()->mainContent() : nullptr;
    ASSERT_TRUE(content);
    const QString stored = QString::fromUtf8(
        Platform::FileSystem::readFile(content->currentURL().toLocalFile()).value_or(""));
    EXPECT_TRUE(stored.contains(u"Anger &amp; text"_s)) << stored.toStdString();
    EXPECT_TRUE(stored.contains(u"Joy text"_s)) << stored.toStdString();
    EXPECT_TRUE(stored.contains(heading)) << stored.toStdString();
    EXPECT_LT(stored.indexOf(heading), stored.indexOf(u"Joy text"_s));
    // The plain text is the one the stored file gives when it is loaded again (as the comment
    // editor and the inspectors load it), the heading included.
    VKTNativeTextLoader reloaded;
    reloaded.loadHTMLString(stored);
    EXPECT_EQ(plainText, reloaded.plainText());
    EXPECT_TRUE(plainText.contains(heading)) << plainText.toStdString();
    EXPECT_EQ(undoName(), u"Merge Codes"_s);
    expectSaves();

    undo()->undo();
    projectContext()->processPendingChanges();
    EXPECT_FALSE(gone(codes[1]));
    EXPECT_EQ(count(VKTComment::entityName()), 2);
    EXPECT_EQ(commentsOf(codes[0]), QList { angers });
    EXPECT_EQ(angers->contentHandle(), angersText);
    EXPECT_EQ(commentsOf(codes[1]).size(), 1);
    expectSaves();
    // Both texts are still on disk after the undo and its save.
    for (VKTTag *code : { codes[0], codes[1] }) {
        const QList<VKTComment *> own = commentsOf(code);
        ASSERT_EQ(own.size(), 1);
        const VKTContent *text
            = own.first()->contentHandle() ? own.first()->contentHandle()->mainContent() : nullptr;
        ASSERT_TRUE(text);
        const std::optional<QByteArray> bytes
            = Platform::FileSystem::readFile(text->currentURL().toLocalFile());
        ASSERT_TRUE(bytes) << code->name().toStdString();
        EXPECT_TRUE(bytes->contains(code == codes[0] ? "Anger &amp; text" : "Joy text"));
    }
}

// Stored comment texts a damaged or hostile library can hold: a text the joiner cannot split
// fails the merge and changes nothing; markup that runs or nests deeply is joined or refused,
// never more than that.
TEST_F(MergingCodes, HostileCommentTextsAreRefusedOrJoinedWithoutHarm)
{
    VKTQHTML2Converter::install();
    const auto uninstall
        = qScopeGuard([] { VKTProjectAction::setQHTML2ConverterFactory(nullptr); });
    const qsizetype deep = 20000;
    const struct
    {
        const char *what;
        QByteArray html;
        bool mustFail;
    } cases[] = {
        { "no body", "<p>no body</p>", true },
        { "empty", "", true },
        { "script and handlers",
          "<html><body onload=\"x()\"><script>document.write('<body>')</script>"
          "<p onclick=\"y()\">scripted</p></body></html>",
          false },
        { "deep nesting",
          "<html><body>" + QByteArray("<div>").repeated(deep) + "deep</body></html>", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        VKTTag *target = codes[0];
        VKTTag *absorbed = codes[1];
        VKTComment *kept = commentWithText(target, u"Anger's note"_s,
                                           "<html><body><p>Anger text</p></body></html>");
        VKTContentHandle *keptText = kept->contentHandle();
        commentWithText(absorbed, u"Joy's note"_s, c.html);

        const VKTActionResultPtr result = perform(merge(target, { absorbed }));

        if (c.mustFail || !result->isSuccess()) {
            ASSERT_FALSE(result->isSuccess());
            if (c.mustFail)
                EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, 271))
                    << described(result->error());
            EXPECT_FALSE(gone(absorbed));
            EXPECT_EQ(commentsOf(target), QList { kept });
            EXPECT_EQ(kept->contentHandle(), keptText);
            EXPECT_EQ(commentsOf(absorbed).size(), 1);
        } else {
            EXPECT_TRUE(gone(absorbed));
            ASSERT_EQ(commentsOf(target), QList { kept });
            EXPECT_TRUE(kept->plainText().contains(u"Anger text"_s));
            expectSaves();
            undo()->undo();
            projectContext()->processPendingChanges();
            EXPECT_FALSE(gone(absorbed));
        }
        expectSaves();
        stored([&](Platform::ManagedObjectContext *context) {
            for (VKTComment *made : commentsOf(target) + commentsOf(absorbed))
                context->deleteObject(made);
        });
    }
}

// The comment merge refuses comments it cannot join, before anything changes.
// Two readable texts get joined; storing the joined text needs the rich-text conversion, and
// with none installed the merge fails (142) and nothing is deleted or moved.
TEST_F(MergingCodes, CommentsWithTextsThatMustBeJoinedKeepEverythingWhenTheTextCannotBeStored)
{
    commentWithText(codes[0], u"Anger's note"_s, "<html><body><p>Anger text</p></body></html>");
    commentWithText(codes[1], u"Joy's note"_s, "<html><body><p>Joy text</p></body></html>");

    const VKTActionResultPtr result = perform(merge(codes[0], { codes[1] }));

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, 142))
        << described(result->error());
    EXPECT_FALSE(gone(codes[1]));
    EXPECT_EQ(commentsOf(codes[0]).size(), 1);
    EXPECT_EQ(commentsOf(codes[1]).size(), 1);
    EXPECT_EQ(count(VKTComment::entityName()), 2);
}

// A stored text that is not UTF-8 is refused, not joined with replacement characters.
TEST_F(MergingCodes, ACommentTextThatIsNotUTF8IsRefused)
{
    VKTComment *target = commentWithText(codes[0], u"Anger's note"_s,
                                         "<html><body><p>Anger text</p></body></html>");
    VKTComment *absorbed
        = commentWithText(codes[0], u"Latin-1"_s, "<html><body><p>Caf\xe9 \xff</p></body></html>");

    const VKTActionResultPtr result = perform(std::make_shared<VKTMergeCommentsAction>(
        target, std::nullopt, QList<VKTComment *> { absorbed }, std::nullopt, project()));

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(Platform::CocoaErrorDomain, 261))
        << described(result->error());
    EXPECT_EQ(count(VKTComment::entityName()), 2);
}

// A stored text without body cannot be split into its parts: the join is refused and both
// comments stay.
TEST_F(MergingCodes, ATextWithoutBodyIsNotJoined)
{
    VKTComment *target = commentWithText(codes[0], u"Anger's note"_s,
                                         "<html><body><p>Anger text</p></body></html>");
    VKTComment *absorbed = commentWithText(codes[0], u"Fragment"_s, "<p>no body</p>");

    const VKTActionResultPtr result = perform(std::make_shared<VKTMergeCommentsAction>(
        target, std::nullopt, QList<VKTComment *> { absorbed }, std::nullopt, project()));

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, 271))
        << described(result->error());
    EXPECT_EQ(result->error().localizedDescription(),
              u"Failed to merge content strings (Error code: 271)"_s);
    EXPECT_EQ(count(VKTComment::entityName()), 2);
}

TEST_F(MergingCodes, CommentsThatCannotBeMergedAreRefused)
{
    VKTComment *angers = comment(codes[0], u"Anger's note"_s);
    VKTComment *carried = comment(codes[0], u"carried"_s);
    VKTComment *joys = comment(codes[1], u"Joy's note"_s);
    struct Case
    {
        const char *what;
        VKTComment *target;
        QList<VKTComment *> absorbed;
        QString domain;
        qint64 code;
        QString text;
    };
    const Case cases[] = {
        { "itself",
          angers,
          { carried, angers },
          VKTErrorDomain,
          272,
          u"Cannot merge comment with itself"_s },
        { "another entity",
          angers,
          { joys },
          VKTErrorDomain,
          271,
          u"Cannot merge comments that comment different entities. (Error code: 271)"_s },
        { "no text file",
          angers,
          { carried },
          Platform::CocoaErrorDomain,
          Platform::FileReadNoSuchFileError,
          QString() },
    };
    for (const Case &c : cases) {
        const VKTActionResultPtr result = perform(std::make_shared<VKTMergeCommentsAction>(
            c.target, std::nullopt, c.absorbed, std::nullopt, project()));
        ASSERT_TRUE(result->isFailure()) << c.what;
        EXPECT_TRUE(result->error().hasDomainAndCode(c.domain, c.code)) << c.what;
        if (!c.text.isEmpty())
            EXPECT_EQ(result->error().localizedDescription(), c.text) << c.what;
        EXPECT_EQ(count(VKTComment::entityName()), 3) << c.what;
    }
}

TEST_F(MergingCodes, WithDuplicateCodingsEachCoderKeepsTheirCodings)
{
    VKTUser *other = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        project()->setAllowsDuplicateTagQuotationLinksValue(true);
        other = VKTUser::insertInManagedObjectContext(c);
        other->setName(u"Other"_s);
        other->setProject(project());
    });
    coding(codes[1], quotations[0], other);
    coding(codes[0], quotations[0], me);
    coding(codes[1], quotations[1], me);
    coding(codes[0], quotations[1], me);
    coding(codes[1], quotations[2]); // no creating user: the acting user's

    const VKTActionResultPtr result = perform(merge(codes[0], { codes[1] }));

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    QMultiHash<VKTQuotation *, VKTUser *> coders;
    for (VKTTagQuotationLink *c : codes[0]->linksToQuotations())
        coders.insert(c->target(), c->creatingUser());
    EXPECT_EQ(coders.size(), 4);
    const QList<VKTUser *> first = coders.values(quotations[0]);
    EXPECT_EQ(QSet(first.begin(), first.end()), (QSet<VKTUser *> { me, other }));
    EXPECT_EQ(coders.values(quotations[1]), QList { me });
    EXPECT_EQ(coders.values(quotations[2]), QList { me });
    expectSaves();
}

TEST_F(MergingCodes, RefusalsStoreNothing)
{
    stored([&](Platform::ManagedObjectContext *c) {
        codes[3]->setQueryTerm(VKTQueryTerm::emptyTermInManagedObjectContext(c));
    });
    const struct
    {
        VKTTag *target;
        QList<VKTTag *> absorbed;
        qint64 code;
        QString text;
    } cases[] = {
        { codes[0], { codes[1], codes[0] }, 272, u"Cannot merge code with itself"_s },
        { codes[0], { codes[3] }, 271, u"Cannot merge smart codes"_s },
        { codes[3], { codes[1] }, 271, u"Cannot merge smart codes"_s },
    };
    for (const auto &c : cases) {
        const VKTActionResultPtr result = perform(merge(c.target, c.absorbed));
        ASSERT_TRUE(result->isFailure());
        EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, c.code));
        EXPECT_EQ(result->error().localizedDescription(), c.text);
    }
    EXPECT_EQ(tags(), 4);

    const auto goneAbsorbed = merge(codes[0], { codes[1] });
    drop(codes[1]);
    EXPECT_TRUE(perform(goneAbsorbed)->isFailure());
}

} // namespace
