// Snapshots of smart codes and query changes through the pipeline: the numbered new code with
// its codings, ordinary groups, colour and comment; codes skipped; two snapshots in one step;
// a query rewritten in place; a plain code only stamped; codes gone; undo.

#include "EditingActions/VKTChangeTagQueryAction.h"
#include "EditingActions/VKTSnapshotSmartTagsAction.h"

#include "LinkFixture.h"

#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "Query/VKTQueryTerm+VKTEphemeral.h"

#include <QLocale>
#include <QUuid>

#include <tuple>

using namespace LinkTest;

namespace {

// Freezes smart codes into ordinary codes and rewrites smart code queries, checking what is stored
// after the action, its undo and its redo. A test builds codings and smart codes first, performs
// the action through snapshot() or, in TagQuery, change(), and then looks the outcome up in the
// project context. Snapshots are found by their numbered name with named(), since the checks read
// nothing but success or error from the result. Codes and smart codes carry an old modification
// date where a test must show whether the action stamped them.
class SmartCodeSnapshots : public Links
{
protected:
    void SetUp() override
    {
        // The snapshot's comment holds a date in the locale's short format, and commentFor()
        // builds its expectation with the default locale. Fixing it before the base set-up makes
        // the text the same on every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Links::SetUp();
    }
    // The default locale belongs to the whole process, so later tests would otherwise run with the
    // one set above.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // A stored smart code named \a name over the union of \a codes.
    VKTTag *smartCode(const QString &name, const QList<VKTTag *> &union_)
    {
        VKTTag *made = nullptr;
        stored([&](Platform::ManagedObjectContext *c) {
            made = VKTTag::insertInManagedObjectContext(c);
            made->setName(name);
            made->setProject(project());
            // An old date lets a test tell an untouched smart code from a stamped one.
            made->setModificationDate(longAgo());
            QList<VKTQueryTerm *> terms;
            // Each code becomes one identity term, and the terms keep the order of the list.
            // TagQuery relies on that order when it reads the children by index.
            for (VKTTag *code : union_)
                terms.append(VKTQueryTerm::identityTermForTag(code, c));
            made->setQueryTerm(VKTQueryTerm::termWithUnionOfSubTerms(terms, c));
        });
        return made;
    }
    VKTActionResultPtr snapshot(const QList<VKTTag *> &codes)
    {
        return perform(std::make_shared<VKTSnapshotSmartTagsAction>(codes));
    }
    VKTTag *named(const QString &name) const
    {
        // Compares exactly, case included, and answers null where no code has the name; the tests
        // use that null to show that a snapshot is absent.
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*projectContext(), VKTTag::entityName()))
            if (auto *code = dynamic_cast<VKTTag *>(object); code->name() == name)
                return code;
        return nullptr;
    }
    static QString commentFor(const VKTTag *code, qsizetype count, const QString &smartName)
    {
        // The count is written without digit grouping, as 3000 and not 3,000, whatever the locale.
        // The three values go into one arg() call, so a percent sign in a smart code's name would
        // not be taken for a place marker.
        return u"%1 (Me): Created snapshot with %2 quotations from smart code: %3"_s.arg(
            QLocale().toString(code->creationDate().toLocalTime(), QLocale::ShortFormat),
            QString::number(count), smartName);
    }
    // The code-code links in the project: source, target and relation.
    QList<std::tuple<Platform::ManagedObject *, Platform::ManagedObject *, VKTRelation *>>
    codeLinks() const
    {
        // The links come in whatever order the store finds them, so the tests compare the list
        // itself when it holds one link and otherwise just its size.
        QList<std::tuple<Platform::ManagedObject *, Platform::ManagedObject *, VKTRelation *>>
            links;
        for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                 *projectContext(), VKTTagTagLink::entityName())) {
            auto *link = dynamic_cast<VKTTagTagLink *>(object);
            links.append({ link->sourceEntity(), link->targetEntity(),
                           dynamic_cast<VKTRelation *>(link->relationObject()) });
        }
        return links;
    }
    // The default code-code relation snapshots are linked to their smart code with.
    VKTRelation *snapshotRelation() const
    {
        // The relation is recognised by its identifier, not its name. The constant is text while
        // the entity holds bytes, so it is converted to the 16-byte form before comparing.
        const QByteArray uuid
            = QUuid::fromString(VKTSnapshotSmartTagsAction::snapshotRelationUUIDString).toRfc4122();
        for (VKTRelation *relation :
             VKTRelation::defaultTagTagRelationsForManagedObjectContext(projectContext().get()))
            if (relation->uuidData() == uuid)
                return relation;
        return nullptr;
    }
    static QSet<VKTQuotation *> codedBy(const VKTTag *code)
    {
        // A set hides a quotation coded twice by the same code, which is why the first test counts
        // the stored codings as well.
        QSet<VKTQuotation *> coded;
        for (VKTTagQuotationLink *link : code->linksToQuotations())
            coded.insert(link->target());
        return coded;
    }
};

TEST_F(SmartCodeSnapshots, FreezeWhatTheSmartCodeFindsIntoANumberedCode)
{
    // The first quotation is coded with both codes, so three codings lead to two quotations. The
    // snapshot must code each once, which makes the total grow by 2 and not by 3.
    coding(codes[0], quotations[0]);
    coding(codes[1], quotations[1]);
    coding(codes[1], quotations[0]);
    // The ampersand and angle brackets must come through unaltered, both in the snapshot's name
    // and in the plain text of its comment.
    VKTTag *trust = smartCode(u"Trust & <faith>"_s, { codes[0], codes[1] });
    stored([&](Platform::ManagedObjectContext *c) {
        auto *colour = VKTColor::insertInManagedObjectContext(c);
        colour->setName(u"Teal"_s);
        trust->setColor(colour);
    });
    const qint64 codings = count(VKTTagQuotationLink::entityName());

    ASSERT_TRUE(snapshot({ trust })->isSuccess());
    EXPECT_EQ(undoName(), u"Create Smart Code Snapshot(s)"_s);
    VKTTag *first = named(u"Trust & <faith> [SN 1]"_s);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isSmart());
    EXPECT_EQ(codedBy(first), (QSet<VKTQuotation *> { quotations[0], quotations[1] }));
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), codings + 2);
    EXPECT_EQ(first->color(), trust->color());
    EXPECT_EQ(first->creatingUser(), me);
    EXPECT_EQ(first->modifyingUser(), me);
    ASSERT_EQ(first->comments().size(), 1);
    EXPECT_EQ(first->comments().first()->plainText(), commentFor(first, 2, u"Trust & <faith>"_s));
    // A new project's default relations hold the one that links the snapshot to its smart code.
    VKTRelation *relation = snapshotRelation();
    ASSERT_TRUE(relation);
    EXPECT_EQ(relation->name(), u"is associated with"_s);
    // The link runs from the snapshot to the smart code; the other way round would fail here.
    EXPECT_EQ(
        codeLinks(),
        (QList { std::tuple<Platform::ManagedObject *, Platform::ManagedObject *, VKTRelation *>(
            first, trust, relation) }));
    // The smart code itself is as it was.
    EXPECT_TRUE(trust->isSmart());
    EXPECT_TRUE(trust->comments().isEmpty());
    EXPECT_EQ(trust->modificationDate(), longAgo());
    expectSaves();

    // "[SN 1]" is taken by now, so the same smart code gets the next number.
    ASSERT_TRUE(snapshot({ trust })->isSuccess());
    EXPECT_TRUE(named(u"Trust & <faith> [SN 2]"_s));

    // Takes back the second snapshot alone: the codings return to the starting count plus the
    // first snapshot's 2, and one code link remains.
    controller->undoManager()->undo();
    EXPECT_FALSE(named(u"Trust & <faith> [SN 2]"_s));
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), codings + 2);
    EXPECT_EQ(codeLinks().size(), 1);
    controller->undoManager()->redo();
    ASSERT_TRUE(named(u"Trust & <faith> [SN 2]"_s));
    EXPECT_EQ(codedBy(named(u"Trust & <faith> [SN 2]"_s)).size(), 2);
    EXPECT_EQ(codeLinks().size(), 2);
    expectSaves();
}

TEST_F(SmartCodeSnapshots, AnEmptyFindStillMakesACodeWithoutCodings)
{
    // Nothing is coded with this code here, so the query finds no quotation. The snapshot is still
    // made, and its comment states a count of 0.
    VKTTag *nothing = smartCode(u"Nothing"_s, { codes[2] });

    ASSERT_TRUE(snapshot({ nothing })->isSuccess());
    VKTTag *frozen = named(u"Nothing [SN 1]"_s);
    ASSERT_TRUE(frozen);
    EXPECT_TRUE(frozen->linksToQuotations().isEmpty());
    ASSERT_EQ(frozen->comments().size(), 1);
    EXPECT_EQ(frozen->comments().first()->plainText(), commentFor(frozen, 0, u"Nothing"_s));
    expectSaves();
}

// A project whose default relations lack the snapshot relation (removed from an older store)
// still gets the snapshot, without a code-code link.
TEST_F(SmartCodeSnapshots, WithoutTheSnapshotRelationNoCodeLinkIsMade)
{
    VKTTag *trust = smartCode(u"Trust"_s, { codes[0] });
    // Checked before the removal, so that the missing link further down is known to come from the
    // dropped relation and not from a project that never had it.
    ASSERT_TRUE(snapshotRelation());
    drop(snapshotRelation());

    ASSERT_TRUE(snapshot({ trust })->isSuccess());
    EXPECT_TRUE(named(u"Trust [SN 1]"_s));
    EXPECT_EQ(count(VKTTagTagLink::entityName()), 0);
    expectSaves();
}

TEST_F(SmartCodeSnapshots, OnlyOrdinaryGroupsTakeTheSnapshot)
{
    VKTTag *trust = smartCode(u"Trust"_s, { codes[0] });
    VKTEntityGroup *ordinary = group(u"Feelings"_s, VKTEntityTypeTag, { trust });
    VKTEntityGroup *holder = group(u"Holder"_s, VKTEntityTypeTag, { trust });
    VKTEntityGroup *smartGroup = group(u"Smart"_s, VKTEntityTypeTag);
    // This group gets its members from a query over the holder group. The snapshot is entered into
    // the holder, which lists its codes itself, but must not be written into the smart group.
    stored([&](Platform::ManagedObjectContext *c) {
        smartGroup->setQueryTerm(VKTQueryTerm::termWithUnionOfSubTerms(
            { VKTQueryTerm::identityTermForEntityGroup(holder, c) }, c));
    });

    ASSERT_TRUE(snapshot({ trust })->isSuccess());
    VKTTag *frozen = named(u"Trust [SN 1]"_s);
    ASSERT_TRUE(frozen);
    EXPECT_TRUE(ordinary->includedTags().contains(frozen));
    EXPECT_TRUE(holder->includedTags().contains(frozen));
    EXPECT_FALSE(smartGroup->includedTags().contains(frozen));
    expectSaves();
}

TEST_F(SmartCodeSnapshots, CodesGoneOrNotSmartAreSkipped)
{
    VKTTag *gone = smartCode(u"Gone"_s, { codes[0] });
    VKTTag *a = smartCode(u"A"_s, { codes[0] });
    VKTTag *b = smartCode(u"B"_s, { codes[1] });
    // The action is built while the smart code still exists and performed after it is gone, as can
    // happen when a code is deleted in between.
    const auto action = std::make_shared<VKTSnapshotSmartTagsAction>(QList { codes[0], gone });
    drop(gone);
    const qint64 before = count(VKTTag::entityName());
    const qsizetype steps = controller->undoManager()->undoTimestampStack().size();

    // One code is plain and the other gone, so nothing is left to do: no new code, no undo step,
    // and Unchanged instead of an error.
    EXPECT_TRUE(perform(action)->isUnchanged());
    EXPECT_EQ(count(VKTTag::entityName()), before);
    EXPECT_EQ(controller->undoManager()->undoTimestampStack().size(), steps);

    // The plain code in the middle is passed over without ending the run: two of the three give a
    // snapshot, and both share one undo step.
    ASSERT_TRUE(snapshot({ a, codes[1], b })->isSuccess());
    EXPECT_EQ(count(VKTTag::entityName()), before + 2);
    EXPECT_EQ(controller->undoManager()->undoTimestampStack().size(), steps + 1);
    EXPECT_TRUE(named(u"A [SN 1]"_s) && named(u"B [SN 1]"_s));
    expectSaves();
}

TEST_F(SmartCodeSnapshots, ANameTooLongToNumberKeepsNothing)
{
    VKTTag *fine = smartCode(u"Fine"_s, { codes[0] });
    // At 1,000 letters the name is already at the limit. Adding " [SN 1]" would make 1,007, and
    // cutting that back to 1,000 removes the number again.
    VKTTag *longName = smartCode(QString(1000, u'x'), { codes[0] });
    const qint64 before = count(VKTTag::entityName());

    // The numbered name is cut back to the smart code's own: taken, never the smart code
    // itself turned into its snapshot.
    const VKTActionResultPtr result = snapshot({ fine, longName });
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), 514);
    EXPECT_EQ(count(VKTTag::entityName()), before);
    // The first smart code could have been frozen without trouble and comes first in the list, yet
    // its snapshot must not stay behind when the second fails.
    EXPECT_FALSE(named(u"Fine [SN 1]"_s));
    EXPECT_TRUE(longName->comments().isEmpty());
    EXPECT_EQ(longName->modificationDate(), longAgo());
    EXPECT_EQ(count(VKTTagTagLink::entityName()), 0);
    expectSaves();
}

// A smart code given twice in one run gets one snapshot; the number skips a name taken in other
// case; a smart code that finds thousands codes them
// all, and undo takes them away. (A code a query names cannot be deleted: the store refuses.)
TEST_F(SmartCodeSnapshots, TwiceGivenAndThousandsFound)
{
    VKTTag *trust = smartCode(u"Trust"_s, { codes[0] });
    VKTTag *half = smartCode(u"Half"_s, { codes[1], codes[2] });
    coding(codes[1], quotations[1]);
    // A name taken in other case counts as taken.
    stored([&](Platform::ManagedObjectContext *c) {
        VKTTag *taken = VKTTag::insertInManagedObjectContext(c);
        taken->setName(u"half [sn 1]"_s);
        taken->setProject(project());
    });

    ASSERT_TRUE(snapshot({ trust, trust, half })->isSuccess());
    EXPECT_TRUE(named(u"Trust [SN 1]"_s));
    EXPECT_FALSE(named(u"Trust [SN 2]"_s));
    ASSERT_EQ(named(u"Trust [SN 1]"_s)->comments().size(), 1);
    // The stored "half [sn 1]" blocks number 1 for this smart code, so its first snapshot is
    // number 2.
    ASSERT_TRUE(named(u"Half [SN 2]"_s));
    EXPECT_EQ(codedBy(named(u"Half [SN 2]"_s)), QSet<VKTQuotation *> { quotations[1] });
    expectSaves();

    QList<VKTQuotation *> many;
    // Quotations and codings are inserted directly and not through actions, so the undo further
    // down concerns the snapshot alone.
    stored([&](Platform::ManagedObjectContext *c) {
        VKTLayer *layer = quotations[0]->layer();
        for (int i = 0; i < 3000; ++i) {
            auto *quotation = VKTQuotation::insertInManagedObjectContext(c);
            quotation->setLayer(layer);
            quotation->setNumberValue(100 + i);
            many.append(quotation);
            auto *link = VKTTagQuotationLink::insertInManagedObjectContext(c);
            link->setRelation(VKTRelation::tagQuotationRelationForManagedObjectContext(c));
            link->setSource(codes[0]);
            link->setTarget(quotation);
        }
    });
    // Counted after the 3,000 codings were stored. Undoing the snapshot must return to exactly
    // this number, and redoing it must add 3,000 again.
    const qint64 codings = count(VKTTagQuotationLink::entityName());
    ASSERT_TRUE(snapshot({ trust })->isSuccess());
    VKTTag *second = named(u"Trust [SN 2]"_s);
    ASSERT_TRUE(second);
    EXPECT_EQ(codedBy(second).size(), 3000);
    EXPECT_EQ(second->comments().first()->plainText(), commentFor(second, 3000, u"Trust"_s));
    expectSaves();
    controller->undoManager()->undo();
    EXPECT_FALSE(named(u"Trust [SN 2]"_s));
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), codings);
    expectSaves();
    controller->undoManager()->redo();
    ASSERT_TRUE(named(u"Trust [SN 2]"_s));
    EXPECT_EQ(codedBy(named(u"Trust [SN 2]"_s)).size(), 3000);
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), codings + 3000);
    expectSaves();
}

// Takes the new query from a second smart code, the shape, which is easier to build than a query
// by hand. The shape is copied into an ephemeral term, so the action does not work on the shape's
// own stored terms.
class TagQuery : public SmartCodeSnapshots
{
protected:
    VKTActionResultPtr change(VKTTag *code, const VKTTag *shape)
    {
        return perform(std::make_shared<VKTChangeTagQueryAction>(
            code, VKTQueryTermEphemeral::newEphemeralQueryTerm(shape->queryTerm())));
    }
};

TEST_F(TagQuery, AUnionOfThreeBecomesAUnionOfTwoInPlace)
{
    VKTTag *smart = smartCode(u"Mixed"_s, { codes[0], codes[1], codes[2] });
    VKTTag *shape = smartCode(u"Shape"_s, { codes[2], codes[0] });
    coding(codes[0], quotations[0]);
    // Kept to show that the change rewrites the existing root term instead of putting a new one in
    // its place.
    VKTQueryTerm *root = smart->queryTerm();
    const qint64 terms = count(VKTQueryTerm::entityName());

    ASSERT_TRUE(change(smart, shape)->isSuccess());
    EXPECT_EQ(undoName(), u"Change Smart Code"_s);
    EXPECT_EQ(smart->queryTerm(), root);
    ASSERT_EQ(root->subTerms().size(), 2);
    // The new order is the shape's, third code before first, and not the order the old query had.
    EXPECT_EQ(root->childAtIndex(0)->representedTag(), codes[2]);
    EXPECT_EQ(root->childAtIndex(1)->representedTag(), codes[0]);
    // The smart code had a root and three children, the shape a root and two: seven terms.
    // Rewriting in place leaves the smart code with three, so the total falls by one to six; a
    // leftover child would show here.
    EXPECT_EQ(count(VKTQueryTerm::entityName()), terms - 1);
    EXPECT_EQ(smart->name(), u"Mixed"_s);
    EXPECT_EQ(smart->modifyingUser(), me);
    EXPECT_NE(smart->modificationDate(), longAgo());
    expectSaves();

    controller->undoManager()->undo();
    EXPECT_EQ(smart->queryTerm()->subTerms().size(), 3);
    expectSaves();
}

// The new query names a code deleted before the change is made: its term is stored without a
// code, and the store still saves, undoes and redoes.
TEST_F(TagQuery, ANewQueryNamingACodeGoneMeanwhile)
{
    VKTTag *smart = smartCode(u"Mixed"_s, { codes[0], codes[1] });
    VKTTag *shape = smartCode(u"Shape"_s, { codes[2], codes[1] });
    const auto action = std::make_shared<VKTChangeTagQueryAction>(
        smart, VKTQueryTermEphemeral::newEphemeralQueryTerm(shape->queryTerm()));
    // The order matters: a code that a query names cannot be deleted, so the shape has to go
    // before the code it refers to. The action holds its own copy of the query and can still be
    // performed.
    drop(shape);
    drop(codes[2]);
    ASSERT_TRUE(perform(action)->isSuccess());
    expectSaves();
    // The term of the missing code is not left out: it keeps its place as the first child, with no
    // code, so the other child stays at index 1.
    ASSERT_EQ(smart->queryTerm()->subTerms().size(), 2);
    EXPECT_FALSE(smart->queryTerm()->childAtIndex(0)->representedTag());
    EXPECT_EQ(smart->queryTerm()->childAtIndex(1)->representedTag(), codes[1]);
    controller->undoManager()->undo();
    EXPECT_EQ(smart->queryTerm()->childAtIndex(0)->representedTag(), codes[0]);
    expectSaves();
    controller->undoManager()->redo();
    EXPECT_FALSE(smart->queryTerm()->childAtIndex(0)->representedTag());
    expectSaves();
}

TEST_F(TagQuery, APlainCodeIsOnlyStampedAndAGoneOneIsUnchanged)
{
    VKTTag *shape = smartCode(u"Shape"_s, { codes[1] });
    // The plain code comes from the fixture, not from smartCode(), so it needs its old date set
    // here for the stamp to be recognisable.
    stored([&](Platform::ManagedObjectContext *) { codes[0]->setModificationDate(longAgo()); });

    // A code without a query is not turned into a smart one. The action still succeeds, because
    // the user and the date on the code have changed.
    ASSERT_TRUE(change(codes[0], shape)->isSuccess());
    EXPECT_FALSE(codes[0]->isSmart());
    EXPECT_EQ(codes[0]->modifyingUser(), me);
    EXPECT_NE(codes[0]->modificationDate(), longAgo());
    expectSaves();

    VKTTag *smart = smartCode(u"Gone"_s, { codes[0] });
    const auto action = std::make_shared<VKTChangeTagQueryAction>(
        smart, VKTQueryTermEphemeral::newEphemeralQueryTerm(shape->queryTerm()));
    // The undo name is compared across the deletion and the action, so an Unchanged result that
    // still left a step of its own would be noticed.
    const QString undoBefore = undoName();
    drop(smart);
    EXPECT_TRUE(perform(action)->isUnchanged());
    EXPECT_EQ(undoName(), undoBefore);
}

} // namespace
