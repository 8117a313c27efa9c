// Duplicating documents through the pipeline: names and numbers, the shared content handles, the
// links of copied quotations (between copies once, to and from quotations outside, to
// themselves), codings and memo links from the same codes and memos, comments with their
// authors, the settings (quotations left out, stored and never stored), geo documents, undo.

#include "EditingActions/VKTDuplicateDocumentsAction.h"

#include "GroupFixture.h"

#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Positions/VKTTextLocator.h"
#include "Shell/VKTApplicationState.h"

#include <QSet>

using namespace GroupTest;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Sets up a small project, runs a duplicate action on it and compares the copies with their
// originals. SetUp adds to the inherited fixture what copying can go wrong on: a second user, the
// default relations and, for each of three documents, a medium with metadata, a layer and one
// quotation. A test stores its extra links, groups or comments first, then performs the action,
// and reads the copies from that same action object afterwards. Several tests compare with literal
// totals such as three quotations or three layers, so a change to SetUp shifts their expectations.
// The settings test needs none of this and runs without the fixture.
class Duplicates : public Groups
{
protected:
    void SetUp() override
    {
        // The base runs first because the block below already uses documents and project().
        Groups::SetUp();
        stored([&](Platform::ManagedObjectContext *c) {
            // The link helpers look relations up instead of making them; hyperlink() even
            // dereferences the first default one, so these must exist before any link is stored.
            VKTRelation::createDefaultRelationsForManagedObjectContext(c, nullptr);
            other = VKTUser::insertInManagedObjectContext(c);
            other->setName(u"Other"_s);
            other->setProject(project());
            // The highest number a new document has to follow: copies are expected to be numbered
            // 8, then 9.
            documents[2]->setNumberValue(7);
            // For d = 0 this gives the first document one layer holding quotation Q1 with number
            // 1; d = 2 gives Q3 with number 3.
            for (int d = 0; d < 3; ++d) {
                auto *medium = VKTMedium::insertInManagedObjectContext(c);
                // A fresh random handle for each medium and metadatum, so an equal handle on a
                // copy can come only from copying it. The tests compare handles and read no
                // content through them.
                medium->setContentHandleUUIDData(QUuid::createUuid().toRfc4122());
                auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(c);
                metadatum->setName(u"TextLookupTable"_s);
                metadatum->setContentHandleUUIDData(QUuid::createUuid().toRfc4122());
                metadatum->setMedium(medium);
                documents[d]->setMedium(medium);
                documents[d]->setRendererType(VKTRendererTypeText);
                auto *layer = VKTLayer::insertInManagedObjectContext(c);
                layer->setName(u"Layer 1"_s);
                layer->setDocument(documents[d]);
                auto *quotation = VKTQuotation::insertInManagedObjectContext(c);
                quotation->setLayer(layer);
                quotation->setNumberValue(d + 1);
                quotation->setName(u"Q%1"_s.arg(d + 1));
                // The temporary shared pointer lives until the end of this statement, so the raw
                // pointer handed over is valid only during the call.
                quotation->setLocatorObject(
                    std::make_shared<VKTTextLocator>(VKTNaturalRangeMake(0, 5)).get());
                // Appended in loop order, which keeps quotations[i] the quotation of documents[i].
                quotations.append(quotation);
            }
        });
    }
    // Stores a link from one quotation to another under whichever default relation comes first;
    // the tests look at the ends of the link, not at its relation. The pointer is returned out of
    // the storing block so that a comment can be hung on the link.
    VKTQuotationQuotationLink *hyperlink(VKTQuotation *from, VKTQuotation *to)
    {
        VKTQuotationQuotationLink *link = nullptr;
        stored([&](Platform::ManagedObjectContext *c) {
            link = VKTQuotationQuotationLink::insertInManagedObjectContext(c);
            link->setRelation(
                *VKTRelation::defaultQuotationQuotationRelationsForManagedObjectContext(c).begin());
            link->setSource(from);
            link->setTarget(to);
        });
        return link;
    }
    // Stores a comment written by the other user at a date long past. A copy stamped with the
    // performing user or the current time would therefore differ from it, which is how the tests
    // tell a kept author from a new one.
    VKTComment *comment(Platform::ManagedObject *owner, const QString &name)
    {
        VKTComment *made = nullptr;
        stored([&](Platform::ManagedObjectContext *c) {
            made = VKTComment::insertInManagedObjectContext(c);
            made->setName(name);
            made->setPlainText(u"Text of "_s + name);
            made->setCreatingUser(other);
            made->setCreationDate(longAgo());
            // Adding through the key "comments" lets one helper serve documents, links and codes
            // alike; the owner must have a relationship of that name.
            owner->mutableSetValueForKey(u"comments"_s).add(made);
        });
        return made;
    }
    // Builds the action without performing it. The caller keeps the pointer, since the copies are
    // read from the action after perform(). Left out, the settings are the defaults, which have
    // every flag on.
    std::shared_ptr<VKTDuplicateDocumentsAction>
    duplicate(const QList<VKTDocument *> &originals,
              const VKTDuplicateDocumentsSettings &settings = {})
    {
        auto action = std::make_shared<VKTDuplicateDocumentsAction>(originals);
        action->setSettings(settings);
        return action;
    }
    // The copy of \a original among \a copies, by number of its quotation's name.
    static VKTQuotation *quotationOf(VKTDocument *copy)
    {
        // Relies on SetUp giving each document one layer with one quotation. A copy made without
        // quotations has an empty list here, so it must not be passed in.
        return copy->layers().first()->quotations().first();
    }
    // Counts originals and copies together across the project, which exposes surplus objects that
    // are not reachable from a copy.
    qint64 count(const QString &entityName) const
    {
        return Store::countOf(*projectContext(), entityName);
    }

    // Stands for anyone but the user performing the action, to show which copied objects keep
    // their author and which take the new one.
    VKTUser *other = nullptr;
    QList<VKTQuotation *> quotations;
};

TEST_F(Duplicates, ACopyIsNamedNumberedAndSharesTheStoredContent)
{
    const auto action = duplicate({ documents[0] });
    ASSERT_TRUE(perform(action)->isSuccess());

    ASSERT_EQ(action->documents().size(), 1);
    VKTDocument *copy = action->documents().first();
    // The copy must live in the project's own context, or the pointer comparisons with me and the
    // originals below would mean nothing.
    EXPECT_EQ(copy->managedObjectContext(), projectContext().get());
    EXPECT_EQ(copy->name(), u"Interview 1 (2)"_s);
    // One above the 7 that SetUp gave the third document, not one above the original's own number.
    EXPECT_EQ(copy->numberValue(), 8);
    EXPECT_EQ(copy->owner(), me);
    EXPECT_EQ(copy->rendererType(), VKTRendererTypeText);
    ASSERT_TRUE(copy->medium());
    // The medium is an object of its own while its handle equals the original's: the record is
    // duplicated, the content behind it is shared. The metadata below follow the same rule.
    EXPECT_NE(copy->medium(), documents[0]->medium());
    EXPECT_EQ(copy->medium()->contentHandleUUIDData(),
              documents[0]->medium()->contentHandleUUIDData());
    EXPECT_TRUE(copy->medium()->temporaryValue());
    ASSERT_EQ(copy->medium()->metadata().size(), 1);
    EXPECT_EQ(copy->medium()->metadata().first()->contentHandleUUIDData(),
              documents[0]->medium()->metadata().first()->contentHandleUUIDData());
    VKTQuotation *copied = quotationOf(copy);
    EXPECT_EQ(copied->name(), u"Q1"_s);
    EXPECT_EQ(copied->locator(), quotations[0]->locator());
    EXPECT_EQ(copied->creatingUser(), me);
    EXPECT_EQ(undoName(), u"Duplicate Document(s)"_s);
    EXPECT_EQ(action->metricMeasurements().value(VKTMetricsItemCountMeasurementsKey), 1);
    expectSaves();
}

// Document names need not be unique; their copies' names are, also within one run.
TEST_F(Duplicates, TwoOriginalsOfOneNameGetTwoNames)
{
    // Both originals now have the same name, so the second copy must also avoid the name just
    // given to the first: "(2)" goes to one, "(3)" to the other.
    stored([&](Platform::ManagedObjectContext *) { documents[1]->setName(u"Interview 1"_s); });
    const auto action = duplicate({ documents[0], documents[1] });
    ASSERT_TRUE(perform(action)->isSuccess());

    QStringList names;
    for (VKTDocument *copy : action->documents())
        names.append(copy->name());
    // Sorted because the test does not depend on the order in which the action lists its copies;
    // the numbers are sorted for the same reason.
    names.sort();
    EXPECT_EQ(names, (QStringList { u"Interview 1 (2)"_s, u"Interview 1 (3)"_s }));
    QList<qint64> numbers;
    for (VKTDocument *copy : action->documents())
        numbers.append(copy->numberValue());
    std::sort(numbers.begin(), numbers.end());
    // The second number has to count the copy made in the same run: 7 leads to 8, then 8 to 9.
    EXPECT_EQ(numbers, (QList<qint64> { 8, 9 }));
}

// Three links become six. Q1 to Q2 yields one link between the two copies, Q1 to Q3 yields copy to
// Q3, and Q3 to Q2 yields Q3 to copy. Copying the first link once from each end would give a
// seventh.
TEST_F(Duplicates, LinksOfCopiedQuotationsAreCopiedOnce)
{
    hyperlink(quotations[0], quotations[1]); // between two copied documents
    hyperlink(quotations[0], quotations[2]); // to a quotation outside
    hyperlink(quotations[2], quotations[1]); // from a quotation outside
    const qint64 before = count(VKTQuotationQuotationLink::entityName());

    const auto action = duplicate({ documents[0], documents[1] });
    ASSERT_TRUE(perform(action)->isSuccess());

    EXPECT_EQ(count(VKTQuotationQuotationLink::entityName()), before + 3);
    VKTQuotation *first = nullptr;
    VKTQuotation *second = nullptr;
    // The conditional yields a variable, not a value, so the assignment stores the copy in first
    // or second. The quotations' names tell them apart because copies keep them.
    for (VKTDocument *copy : action->documents())
        (quotationOf(copy)->name() == u"Q1"_s ? first : second) = quotationOf(copy);
    ASSERT_TRUE(first && second);
    QSet<QString> targets;
    // Compared by pointer, since a copy and its original are both called Q2. A link wrongly left
    // on the original would put "Q2" in the set. The set hides repeats, which the count above
    // catches.
    for (VKTQuotationQuotationLink *link : first->linksToQuotations())
        targets.insert(link->target() == second ? u"copy"_s : link->target()->name());
    EXPECT_EQ(targets, (QSet<QString> { u"copy"_s, u"Q3"_s }));
    // No original link ends at Q1, so its copy may have none either; likewise no link starts at
    // the copy of Q2.
    EXPECT_TRUE(first->linksFromQuotations().isEmpty());
    QSet<QString> sources;
    for (VKTQuotationQuotationLink *link : second->linksFromQuotations())
        sources.insert(link->source() == first ? u"copy"_s : link->source()->name());
    EXPECT_EQ(sources, (QSet<QString> { u"copy"_s, u"Q3"_s }));
    EXPECT_TRUE(second->linksToQuotations().isEmpty());
    expectSaves();
}

TEST_F(Duplicates, CodingsAndMemoLinksComeFromTheSameEntities)
{
    stored([&](Platform::ManagedObjectContext *c) {
        auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(c);
        coding->setRelation(VKTRelation::tagQuotationRelationForManagedObjectContext(c));
        coding->setSource(codes[0]);
        coding->setTarget(quotations[0]);
        // Given to the other user on purpose: the copied coding is expected to belong to the
        // performing user, unlike a copied comment, which keeps its author.
        coding->setCreatingUser(other);
        auto *memoLink = VKTMemoQuotationLink::insertInManagedObjectContext(c);
        memoLink->setRelation(VKTRelation::memoQuotationRelationForManagedObjectContext(c));
        memoLink->setSource(memos[0]);
        memoLink->setTarget(quotations[0]);
    });

    const auto action = duplicate({ documents[0] });
    ASSERT_TRUE(perform(action)->isSuccess());

    VKTQuotation *copied = quotationOf(action->documents().first());
    ASSERT_EQ(copied->linksFromTags().size(), 1);
    // The very same code, not a copy of it: duplicating a document adds codings to existing codes.
    EXPECT_EQ(copied->linksFromTags().first()->source(), codes[0]);
    EXPECT_EQ(copied->linksFromTags().first()->creatingUser(), me);
    ASSERT_EQ(copied->linksFromMemos().size(), 1);
    EXPECT_EQ(copied->linksFromMemos().first()->source(), memos[0]);
    expectSaves();
}

// Two runs on one document. The first switches both comment flags off and still finds the comment
// on the copied link, because no setting governs link comments; the second uses the defaults and
// finds the document's comment too.
TEST_F(Duplicates, CommentsKeepTheirAuthorAndLinkCommentsAlwaysGo)
{
    comment(documents[0], u"On the document"_s);
    VKTQuotationQuotationLink *link = hyperlink(quotations[0], quotations[2]);
    comment(link, u"On the link"_s);

    // The remaining flags stay on, so quotations are copied and there is a link whose comment can
    // be checked.
    VKTDuplicateDocumentsSettings noComments;
    noComments.includeComment = false;
    noComments.includeQuotationsComment = false;
    const auto withoutAction = duplicate({ documents[0] }, noComments);
    ASSERT_TRUE(perform(withoutAction)->isSuccess());
    VKTDocument *without = withoutAction->documents().first();
    EXPECT_TRUE(without->comments().isEmpty());
    ASSERT_EQ(quotationOf(without)->linksToQuotations().size(), 1);
    const QList<VKTComment *> linkComments
        = quotationOf(without)->linksToQuotations().first()->comments();
    ASSERT_EQ(linkComments.size(), 1);
    EXPECT_EQ(linkComments.first()->name(), u"On the link"_s);

    const auto withAction = duplicate({ documents[0] });
    ASSERT_TRUE(perform(withAction)->isSuccess());
    VKTDocument *with = withAction->documents().first();
    // The first run's copy still exists and holds "(2)", so this one moves on to "(3)".
    EXPECT_EQ(with->name(), u"Interview 1 (3)"_s);
    ASSERT_EQ(with->comments().size(), 1);
    EXPECT_EQ(with->comments().first()->creatingUser(), other);
    EXPECT_EQ(with->comments().first()->creationDate(), longAgo());
    EXPECT_EQ(with->comments().first()->plainText(), u"Text of On the document"_s);
    expectSaves();
}

// The layer itself is still copied, only empty. With no copied quotation to attach to, the link
// total stays at the one stored here, and the group keeps its single member because that flag is
// off as well.
TEST_F(Duplicates, WithoutQuotationsTheLayersAreEmptyAndNoLinkIsCopied)
{
    hyperlink(quotations[0], quotations[2]);
    VKTEntityGroup *sites = group(u"Sites"_s, VKTEntityTypeDocument, { documents[0] });
    VKTDuplicateDocumentsSettings settings;
    settings.includeQuotations = false;
    settings.includeInDocumentGroups = false;

    const auto action = duplicate({ documents[0] }, settings);
    ASSERT_TRUE(perform(action)->isSuccess());

    VKTDocument *copy = action->documents().first();
    ASSERT_EQ(copy->layers().size(), 1);
    EXPECT_TRUE(copy->layers().first()->quotations().isEmpty());
    EXPECT_EQ(count(VKTQuotationQuotationLink::entityName()), 1);
    EXPECT_EQ(sites->includedDocuments().size(), 1);
}

TEST_F(Duplicates, ACopyJoinsTheGroupsOfItsOriginal)
{
    VKTEntityGroup *sites = group(u"Sites"_s, VKTEntityTypeDocument, { documents[0] });

    const auto action = duplicate({ documents[0] });
    ASSERT_TRUE(perform(action)->isSuccess());

    EXPECT_EQ(sites->includedDocuments().size(), 2);
    // Joining a group of documents leaves its modification date alone. Code copies are held to the
    // opposite rule: their groups are marked as modified.
    EXPECT_EQ(sites->modificationDate(), longAgo());
}

TEST_F(Duplicates, AGeoDocumentIsCopiedWithoutMedium)
{
    stored([&](Platform::ManagedObjectContext *) {
        // Only the renderer type changes; the original keeps the medium from SetUp. The copy's
        // missing medium therefore follows from the type, not from an original that had none.
        documents[1]->setRendererType(VKTRendererTypeGeo);
    });

    const auto action = duplicate({ documents[1] });
    ASSERT_TRUE(perform(action)->isSuccess());

    VKTDocument *copy = action->documents().first();
    EXPECT_FALSE(copy->medium());
    EXPECT_EQ(quotationOf(copy)->name(), u"Q2"_s);
}

TEST_F(Duplicates, UndoRemovesTheCopies)
{
    const qint64 before = count(VKTDocument::entityName());
    ASSERT_TRUE(perform(duplicate({ documents[0] }))->isSuccess());
    ASSERT_EQ(count(VKTDocument::entityName()), before + 1);

    // Taken after the copy was made, so it includes the copied medium: undo must lead to one less
    // and redo back to this number.
    const qint64 media = count(VKTMedium::entityName());

    controller->undoManager()->undo();

    EXPECT_EQ(count(VKTDocument::entityName()), before);
    // Three is SetUp's one quotation for each document, and the same holds for layers. Undo must
    // remove what hangs on the copy, not just the document.
    EXPECT_EQ(count(VKTQuotation::entityName()), 3);
    EXPECT_EQ(count(VKTMedium::entityName()), media - 1);
    EXPECT_EQ(count(VKTLayer::entityName()), 3);
    expectSaves();

    controller->undoManager()->redo();

    EXPECT_EQ(count(VKTDocument::entityName()), before + 1);
    EXPECT_EQ(count(VKTQuotation::entityName()), 4);
    EXPECT_EQ(count(VKTMedium::entityName()), media);
    EXPECT_EQ(count(VKTLayer::entityName()), 4);
    expectSaves();
}

// Two kinds of absence are kept apart. A stored dictionary without a key reads that flag as off,
// while settings nobody has stored come from the registered defaults and read as on.
TEST(DuplicationSettings, AStoredKeyMissingReadsNoANeverStoredSettingReadsYes)
{
    const QVariantMap stored { { u"kIncludeComment"_s, true } };
    const auto read = VKTDuplicateDocumentsSettings::fromDictionary(stored);
    EXPECT_TRUE(read.includeComment);
    EXPECT_FALSE(read.includeQuotations);

    // Were the entry not registered, toMap() would give an empty map, every missing flag would
    // read as off, and the comparison below would fail.
    const auto fresh = VKTDuplicateDocumentsSettings::fromDictionary(
        VKTApplicationState::registeredDefaults()
            .value(u"VKTDocumentDuplicationSettings"_s)
            .toMap());
    EXPECT_EQ(fresh.toDictionary(), VKTDuplicateDocumentsSettings().toDictionary());
    for (const QVariant &flag : fresh.toDictionary())
        EXPECT_TRUE(flag.toBool());
    // The loop above would also pass on an empty dictionary; the size rules that out and makes a
    // flag added or dropped show up here.
    EXPECT_EQ(fresh.toDictionary().size(), 8);
    EXPECT_TRUE(fresh.toDictionary().contains(u"kIncludeQuotationsCoding"_s));
    EXPECT_TRUE(fresh.toDictionary().contains(u"kIncludeQuotationsGroups"_s));
}

} // namespace

// Codes (their groups, codings and comments), memos, groups and relations.

#include "EditingActions/VKTDuplicateGroupsAction.h"
#include "EditingActions/VKTDuplicateMemosAction.h"
#include "EditingActions/VKTDuplicateRelationsAction.h"
#include "EditingActions/VKTDuplicateTagsAction.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTagTagLink.h"

namespace {

TEST_F(Duplicates, ACodeCopyJoinsItsGroupsCodesTheSameQuotationsAndCopiesItsComment)
{
    VKTEntityGroup *feelings = group(u"Feelings"_s, VKTEntityTypeTag, { codes[0] });
    VKTEntityGroup *strong = group(u"Strong"_s, VKTEntityTypeTag, { codes[0] });
    stored([&](Platform::ManagedObjectContext *c) {
        // Separates owner from creator: the copy is expected to keep this owner, yet to name the
        // performing user as its creator.
        codes[0]->setOwner(other);
        auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(c);
        coding->setRelation(VKTRelation::tagQuotationRelationForManagedObjectContext(c));
        coding->setSource(codes[0]);
        coding->setTarget(quotations[0]);
        coding->setName(u"Coded"_s);
        coding->setCreatingUser(other);
    });
    VKTComment *note = comment(codes[0], u"On the code"_s);

    const auto action = std::make_shared<VKTDuplicateTagsAction>(QList { codes[0] });
    ASSERT_TRUE(perform(action)->isSuccess());

    ASSERT_EQ(action->tags().size(), 1);
    VKTTag *copy = action->tags().first();
    EXPECT_EQ(copy->name(), u"Anger (2)"_s);
    EXPECT_EQ(copy->owner(), other);
    EXPECT_EQ(copy->creatingUser(), me);
    for (VKTEntityGroup *g : { feelings, strong }) {
        EXPECT_TRUE(g->includedTags().contains(copy));
        // Unlike a document copy, a code copy counts as a change to each group it joins, with a
        // new date and the performing user as modifier.
        EXPECT_NE(g->modificationDate(), longAgo());
        EXPECT_EQ(g->modifyingUser(), me);
    }
    ASSERT_EQ(copy->linksToQuotations().size(), 1);
    EXPECT_EQ(copy->linksToQuotations().first()->target(), quotations[0]);
    EXPECT_EQ(copy->linksToQuotations().first()->creatingUser(), me);
    EXPECT_EQ(copy->linksToQuotations().first()->name(), u"Coded"_s);
    // The copy's comment is a comment of its own that keeps the original's author and dates.
    ASSERT_EQ(copy->comments().size(), 1);
    const VKTComment *copied = copy->comments().first();
    EXPECT_NE(copied, note);
    EXPECT_EQ(copied->name(), u"On the code"_s);
    EXPECT_EQ(copied->plainText(), u"Text of On the code"_s);
    EXPECT_EQ(copied->creatingUser(), other);
    EXPECT_EQ(copied->creationDate(), longAgo());
    // The original must still hold exactly its own comment; attaching the same object to the copy
    // could have moved it away instead of duplicating it.
    EXPECT_EQ(codes[0]->comments(), QList<VKTComment *> { note });
    EXPECT_EQ(undoName(), u"Copy Code(s)"_s);
    expectSaves();
}

// Starts from three codes and one coding. The copy makes it four and two, undo returns to three
// and one with the group's old date restored, and redo brings back the code together with its
// coding and membership.
TEST_F(Duplicates, UndoAndRedoOfACodeCopyTakeItsLinksAndMemberships)
{
    VKTEntityGroup *feelings = group(u"Feelings"_s, VKTEntityTypeTag, { codes[0] });
    stored([&](Platform::ManagedObjectContext *c) {
        auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(c);
        coding->setRelation(VKTRelation::tagQuotationRelationForManagedObjectContext(c));
        coding->setSource(codes[0]);
        coding->setTarget(quotations[0]);
    });
    ASSERT_TRUE(perform(std::make_shared<VKTDuplicateTagsAction>(QList { codes[0] }))->isSuccess());
    ASSERT_EQ(count(VKTTagQuotationLink::entityName()), 2);

    controller->undoManager()->undo();
    EXPECT_EQ(count(VKTTag::entityName()), 3);
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), 1);
    EXPECT_EQ(feelings->includedTags().size(), 1);
    EXPECT_EQ(feelings->modificationDate(), longAgo());
    expectSaves();

    controller->undoManager()->redo();
    EXPECT_EQ(count(VKTTag::entityName()), 4);
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), 2);
    EXPECT_EQ(feelings->includedTags().size(), 2);
    // Read from the quotation's side, to show that redo restores both ends of the coding.
    EXPECT_EQ(quotations[0]->linksFromTags().size(), 2);
    expectSaves();
}

TEST_F(Duplicates, IntercoderModeCopiesNoCode)
{
    stored([&](Platform::ManagedObjectContext *) {
        // With duplicate codings allowed in the project, the action must report that nothing
        // changed, add no code and leave no undo step.
        project()->setAllowsDuplicateTagQuotationLinksValue(true);
    });
    const qint64 before = count(VKTTag::entityName());

    EXPECT_TRUE(
        perform(std::make_shared<VKTDuplicateTagsAction>(QList { codes[0] }))->isUnchanged());

    EXPECT_EQ(count(VKTTag::entityName()), before);
    EXPECT_TRUE(undoName().isEmpty());
}

// Each copy repeats its original's links towards the original codes, even when both ends are
// copied. From A to B come copy of A to B and A to copy of B, three links in all with the original
// and none between the copies. Links of quotations and memos join the copies instead.
TEST_F(Duplicates, CodeLinksAreCopiedPerCode)
{
    stored([&](Platform::ManagedObjectContext *c) {
        auto *link = VKTTagTagLink::insertInManagedObjectContext(c);
        link->setRelation(*VKTRelation::defaultTagTagRelationsForManagedObjectContext(c).begin());
        link->setSource(codes[0]);
        link->setTarget(codes[1]);
    });

    const auto action = std::make_shared<VKTDuplicateTagsAction>(QList { codes[0], codes[1] });
    ASSERT_TRUE(perform(action)->isSuccess());

    VKTTag *copyA = nullptr;
    VKTTag *copyB = nullptr;
    for (VKTTag *copy : action->tags())
        (copy->name() == u"Anger (2)"_s ? copyA : copyB) = copy;
    ASSERT_TRUE(copyA && copyB);
    ASSERT_EQ(copyA->linksToTags().size(), 1);
    EXPECT_EQ(copyA->linksToTags().first()->target(), codes[1]);
    ASSERT_EQ(copyB->linksFromTags().size(), 1);
    EXPECT_EQ(copyB->linksFromTags().first()->source(), codes[0]);
    EXPECT_TRUE(copyA->linksFromTags().isEmpty());
    EXPECT_EQ(count(VKTTagTagLink::entityName()), 3);
    expectSaves();
}

// The code is defined by a query, here the intersection of two codes. Its copy needs separate term
// objects at every level, or the two codes would share one definition, while the leaves go on
// naming the same original codes.
TEST_F(Duplicates, ASmartCodeGetsATreeOfItsOwn)
{
    stored([&](Platform::ManagedObjectContext *c) {
        codes[2]->setQueryTerm(VKTQueryTerm::termWithIntersectionOfSubTerms(
            { VKTQueryTerm::identityTermForTag(codes[0], c),
              VKTQueryTerm::identityTermForTag(codes[1], c) },
            c));
    });

    const auto action = std::make_shared<VKTDuplicateTagsAction>(QList { codes[2] });
    ASSERT_TRUE(perform(action)->isSuccess());

    VKTQueryTerm *original = codes[2]->queryTerm();
    VKTQueryTerm *copy = action->tags().first()->queryTerm();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->operationValue(), original->operationValue());
    ASSERT_EQ(copy->subTerms().size(), 2);
    // Comparing by position also checks that the order of the sub-terms is kept.
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(copy->subTerms()[i], original->subTerms()[i]);
        EXPECT_EQ(copy->subTerms()[i]->representedTag(), codes[i]);
    }
    expectSaves();
}

// With both ends copied, one link becomes two: the original and one between the copies. Copying
// just the target afterwards links the new copy to the original source, not to the source's
// earlier copy.
TEST_F(Duplicates, MemoLinksBetweenCopiedMemosJoinTheCopiesOnce)
{
    stored([&](Platform::ManagedObjectContext *c) {
        memos[0]->setContentHandleUUIDData(QUuid::createUuid().toRfc4122());
        memos[0]->setPlainText(u"Notes"_s);
        auto *link = VKTMemoMemoLink::insertInManagedObjectContext(c);
        link->setRelation(VKTRelation::memoMemoRelationForManagedObjectContext(c));
        link->setSource(memos[0]);
        link->setTarget(memos[1]);
    });

    const auto both = std::make_shared<VKTDuplicateMemosAction>(memos);
    ASSERT_TRUE(perform(both)->isSuccess());
    EXPECT_EQ(count(VKTMemoMemoLink::entityName()), 2);
    VKTMemo *copyM = nullptr;
    VKTMemo *copyN = nullptr;
    for (VKTMemo *copy : both->memos())
        (copy->name() == u"Minutes (2)"_s ? copyM : copyN) = copy;
    ASSERT_TRUE(copyM && copyN);
    ASSERT_EQ(copyM->linksToMemos().size(), 1);
    EXPECT_EQ(copyM->linksToMemos().first()->target(), copyN);
    EXPECT_EQ(copyM->contentHandleUUIDData(), memos[0]->contentHandleUUIDData());
    EXPECT_EQ(copyM->plainText(), u"Notes"_s);
    EXPECT_EQ(undoName(), u"Duplicate Memo(s)"_s);

    const auto onlyN = std::make_shared<VKTDuplicateMemosAction>(QList { memos[1] });
    ASSERT_TRUE(perform(onlyN)->isSuccess());
    VKTMemo *secondN = onlyN->memos().first();
    // "Ideas (2)" was taken by the first run, whose copies are still there.
    EXPECT_EQ(secondN->name(), u"Ideas (3)"_s);
    ASSERT_EQ(secondN->linksFromMemos().size(), 1);
    EXPECT_EQ(secondN->linksFromMemos().first()->source(), memos[0]);
    expectSaves();
}

// Names are made unique among groups of one kind. "Interviews" finds "(2)" taken and becomes
// "(3)"; "Interviews (2)" gets a suffix of its own and becomes "Interviews (2) (2)"; the code
// group may use "Interviews (2)" because the document groups do not count against it.
TEST_F(Duplicates, GroupCopiesAreNamedWithinTheirKindAndKeepTheMembers)
{
    VKTEntityGroup *interviews
        = group(u"Interviews"_s, VKTEntityTypeDocument, { documents[0], documents[1] });
    VKTEntityGroup *second = group(u"Interviews (2)"_s, VKTEntityTypeDocument);
    VKTEntityGroup *codeGroup = group(u"Interviews"_s, VKTEntityTypeTag, { codes[0] });

    const auto action
        = std::make_shared<VKTDuplicateGroupsAction>(QList { interviews, second, codeGroup });
    ASSERT_TRUE(perform(action)->isSuccess());

    QStringList names;
    for (VKTEntityGroup *copy : action->groups()) {
        names.append(copy->name());
        if (copy->itemEntityTypeValue() == VKTEntityTypeTag) {
            EXPECT_EQ(copy->name(), u"Interviews (2)"_s);
            EXPECT_EQ(copy->includedTags(), QList { codes[0] });
        }
    }
    names.sort();
    EXPECT_EQ(names,
              (QStringList { u"Interviews (2)"_s, u"Interviews (2) (2)"_s, u"Interviews (3)"_s }));
    for (VKTEntityGroup *copy : action->groups()) {
        if (copy->name() != u"Interviews (3)"_s)
            continue;
        // Held in a local so that begin() and end() below come from one list; two separate calls
        // could return two lists. The set makes the order of members irrelevant.
        const QList<VKTDocument *> members = copy->includedDocuments();
        EXPECT_EQ(QSet<VKTDocument *>(members.begin(), members.end()),
                  (QSet<VKTDocument *> { documents[0], documents[1] }));
    }
    EXPECT_EQ(interviews->includedDocuments().size(), 2);
    EXPECT_EQ(undoName(), u"Duplicate Group(s)"_s);
    expectSaves();
}

TEST_F(Duplicates, ARelationCopyRepeatsItsShortNameAndHasNoLinks)
{
    VKTRelation *original = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        original = VKTRelation::insertInManagedObjectContext(c);
        original->setName(u"Leads to"_s);
        original->setShortName(u"LT"_s);
        original->setSymbolicName(u"=>"_s);
        original->setRelationTypeValue(VKTRelationTypeTagTag);
        original->setLineWidthValue(4);
        original->setProject(project());
        // The original needs a link in use, otherwise the empty list checked on the copy would
        // prove nothing.
        auto *link = VKTTagTagLink::insertInManagedObjectContext(c);
        link->setRelation(original);
        link->setSource(codes[0]);
        link->setTarget(codes[1]);
    });

    const auto action = std::make_shared<VKTDuplicateRelationsAction>(QList { original });
    ASSERT_TRUE(perform(action)->isSuccess());

    VKTRelation *copy = action->relations().first();
    EXPECT_EQ(copy->name(), u"Leads to (2)"_s);
    // Only the name is made unique; the short and symbolic names are repeated unchanged.
    EXPECT_EQ(copy->shortName(), u"LT"_s);
    EXPECT_EQ(copy->symbolicName(), u"=>"_s);
    EXPECT_EQ(copy->lineWidthValue(), 4u);
    EXPECT_EQ(copy->relationTypeValue(), quint64(VKTRelationTypeTagTag));
    EXPECT_TRUE(copy->tagTagLinks().isEmpty());
    EXPECT_EQ(undoName(), u"Duplicate Relation(s)"_s);
    expectSaves();
}

} // namespace
