// Relations through the pipeline: creating them (free names per relation type, the name rule,
// the preset colour), deleting them (built-in relations, relations in use and the names of their
// links, tombstones), their layout direction, line style, line width and formal type (values
// outside the formal types refused), and the query of a smart group rewritten in place.

#include "EditingActions/VKTChangeGroupQueryAction.h"
#include "EditingActions/VKTChangeRelationsAction.h"
#include "EditingActions/VKTCreateRelationAction.h"
#include "EditingActions/VKTDeleteEntitiesAction.h"
#include "EditingActions/VKTDeleteRelationsAction.h"

#include "GroupFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDeletedEntity.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "Query/VKTQueryTerm+VKTEphemeral.h"

using namespace GroupTest;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Fixture for the relation tests. Rows are written straight into the store through stored(), so a
// test can start from any state, and only the action handed to perform() goes through the pipeline
// under test. Rows begin with the old date longAgo(), which lets a test see afterwards whether an
// action stamped them.
class Relations : public Groups
{
protected:
    void SetUp() override
    {
        // The inherited set-up comes first, because stored() below needs the project's context.
        // The default relations are added on top, so that tests have a built-in relation to look
        // up.
        Groups::SetUp();
        stored([&](Platform::ManagedObjectContext *c) {
            VKTRelation::createDefaultRelationsForManagedObjectContext(c, nullptr);
        });
    }
    // Inserts a relation directly, without the name rule or the free-name search of the create
    // action. The returned pointer belongs to the context, so callers don't delete it.
    VKTRelation *relation(const QString &name, quint64 type = VKTRelationTypeTagTag)
    {
        VKTRelation *made = nullptr;
        stored([&](Platform::ManagedObjectContext *c) {
            made = VKTRelation::insertInManagedObjectContext(c);
            made->setName(name);
            made->setRelationTypeValue(type);
            made->setProject(project());
            // A date that no action would set: a relation still carrying it after perform() was
            // left alone, and any other date means it was stamped.
            made->setModificationDate(longAgo());
        });
        return made;
    }
    // Code-code links under \a used between codes named "C00", "C01" …, \a names of them.
    void linkCodes(VKTRelation *used, int names)
    {
        stored([&](Platform::ManagedObjectContext *c) {
            QList<VKTTag *> made;
            for (int i = 0; i < names; ++i) {
                auto *tag = VKTTag::insertInManagedObjectContext(c);
                // Pads the number to two digits, so 7 becomes "C07" and the alphabetical order of
                // the names equals the order of creation. The tests on the listed names rely on
                // this.
                tag->setName(u"C%1"_s.arg(i, 2, 10, QChar(u'0')));
                tag->setProject(project());
                made.append(tag);
            }
            // Links the codes in a chain, so n names give n - 1 links: 30 codes give 29. An inner
            // code such as "C01" is the target of one link and the source of the next, yet is
            // expected once in a list of names. With fewer than two names no link is made.
            for (int i = 0; i + 1 < names; ++i) {
                auto *link = VKTTagTagLink::insertInManagedObjectContext(c);
                link->setRelation(used);
                link->setSource(made[i]);
                link->setTarget(made[i + 1]);
            }
        });
    }
    // An empty optional leaves the choice of name to the action, whereas a string, even a blank
    // one, is taken as the user's input. The shared pointer lets a test read relation() from the
    // action after performing it.
    std::shared_ptr<VKTCreateRelationAction> create(std::optional<QString> name,
                                                    quint64 type = VKTRelationTypeTagTag)
    {
        return std::make_shared<VKTCreateRelationAction>(project(), std::move(name), type);
    }
};

TEST_F(Relations, ANewRelationTakesTheFreeNameOfItsType)
{
    // Takes the first two candidates among the code-code relations, so the next free name there is
    // "Relation (3)".
    relation(u"Relation"_s);
    relation(u"Relation (2)"_s);

    const auto codeCode = create(std::nullopt);
    ASSERT_TRUE(perform(codeCode)->isSuccess());
    // Names are counted per type: the two code-code relations above don't occupy anything here, so
    // this one gets the plain "Relation" with no number.
    const auto quotationQuotation = create(std::nullopt, VKTRelationTypeQuotationQuotation);
    ASSERT_TRUE(perform(quotationQuotation)->isSuccess());

    ASSERT_TRUE(codeCode->relation());
    EXPECT_EQ(codeCode->relation()->managedObjectContext(), projectContext().get());
    EXPECT_EQ(codeCode->relation()->name(), u"Relation (3)"_s);
    EXPECT_EQ(codeCode->relation()->relationTypeValue(), quint64(VKTRelationTypeTagTag));
    EXPECT_EQ(codeCode->relation()->owner(), me);
    EXPECT_EQ(codeCode->relation()->color(), VKTColor::colorForPreset(0, projectContext().get()));
    EXPECT_EQ(quotationQuotation->relation()->name(), u"Relation"_s);
    EXPECT_EQ(undoName(), u"Create Relation"_s);
    expectSaves();
}

// One row of the name test. The strings are UTF-8 and are decoded before use; the name becomes
// part of the test's name, so it must be unique and made of letters and digits.
struct NameCase
{
    const char *name;
    const char *given;
    quint64 type;
    qint64 code; // 0: created
    const char *stored;
};

class RelationName : public Relations, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(RelationName, IsCleanedAndCheckedPerRelationType)
{
    const NameCase &row = GetParam();
    // Each row starts with "Cause" taken among the code-code relations. The same text therefore
    // clashes for that type but is accepted for quotation-quotation.
    relation(u"Cause"_s);

    // The given text is always passed as a value, so three blanks are refused with 515 instead of
    // being replaced by a free name.
    const auto action = create(QString::fromUtf8(row.given), row.type);
    const VKTActionResultPtr result = perform(action);

    if (row.code == 0) {
        ASSERT_TRUE(result->isSuccess());
        EXPECT_EQ(action->relation()->name().toStdString(), row.stored);
    } else {
        ASSERT_TRUE(result->isFailure());
        EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, row.code));
        // A refused name must leave nothing behind: the action holds no relation and reports a
        // name length of 0.
        EXPECT_FALSE(action->relation());
        EXPECT_EQ(action->metricMeasurements().value(VKTMetricsNameLengthMeasurementsKey), 0);
    }
}

// Names differing only in diacritics do not clash: the name rule counts them.
INSTANTIATE_TEST_SUITE_P(
    Cases, RelationName,
    ::testing::Values(NameCase { "Blanks", "   ", VKTRelationTypeTagTag, 515, "" },
                      NameCase { "Taken", " Cause ", VKTRelationTypeTagTag, 514, "" },
                      NameCase { "OtherCase", "cause", VKTRelationTypeTagTag, 514, "" },
                      NameCase { "Diacritics", "Causé", VKTRelationTypeTagTag, 0, "Causé" },
                      NameCase { "OtherType", "Cause", VKTRelationTypeQuotationQuotation, 0,
                                 "Cause" },
                      NameCase { "Cleaned", "  Leads\tto ", VKTRelationTypeTagTag, 0, "Leads to" }),
    [](const auto &info) { return std::string(info.param.name); });

// Deletion is all or nothing: one built-in relation in the list makes the whole action fail, and
// the deletable relation next to it stays.
TEST_F(Relations, ABuiltInRelationKeepsTheFreeOneToo)
{
    VKTRelation *free = relation(u"Free"_s);
    // This row comes from the default relations inserted in SetUp(); without them the lookup would
    // have nothing to find.
    VKTRelation *builtIn
        = VKTRelation::memoMemoRelationForManagedObjectContext(projectContext().get());
    ASSERT_TRUE(builtIn);

    const VKTActionResultPtr result
        = perform(std::make_shared<VKTDeleteRelationsAction>(QList { builtIn, free }));

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, 12));
    EXPECT_EQ(result->error().localizedDescription(),
              u"Unable to delete relation \"%1\""_s.arg(builtIn->name()));
    EXPECT_EQ(result->error().localizedRecoverySuggestion(),
              u"Deletion of default relations is not possible"_s);
    EXPECT_FALSE(free->isDeleted());
}

// One row of the test for relations in use: the number of linked codes and the text with which the
// recovery suggestion must end.
struct UseCase
{
    const char *name;
    int names;
    const char *ending;
};

class RelationInUse : public Relations, public ::testing::WithParamInterface<UseCase>
{
};

TEST_P(RelationInUse, ListsAtMostTwentyNamesOfItsLinks)
{
    const UseCase &row = GetParam();
    VKTRelation *used = relation(u"Leads to"_s);
    linkCodes(used, row.names);

    const VKTActionResultPtr result
        = perform(std::make_shared<VKTDeleteEntitiesAction>(QList<VKTEntity *> { used }));

    ASSERT_TRUE(result->isFailure());
    const QString suggestion = result->error().localizedRecoverySuggestion();
    EXPECT_TRUE(suggestion.startsWith(
        u"Please remove the links to the following objects to be able to delete this relation.\n"
        u"The relation is used in links to: \"C00\", \"C01\", "_s))
        << suggestion.toStdString();
    EXPECT_TRUE(suggestion.endsWith(QString::fromUtf8(row.ending))) << suggestion.toStdString();
    // Counts the separators between quoted names, one fewer than the names listed. Both rows
    // expect 19: min(30, 20) - 1 and min(20, 20) - 1.
    EXPECT_EQ(suggestion.count(u"\", \""_s), std::min(row.names, 20) - 1);
}

// Twenty sits exactly on the limit, so its list ends without a mark. Thirty goes past it: the list
// stops at "C19" and "[…]" shows that names were left out.
INSTANTIATE_TEST_SUITE_P(Cases, RelationInUse,
                         ::testing::Values(UseCase { "Thirty", 30, "\"C19\"[…]" },
                                           UseCase { "Twenty", 20, "\"C19\"" }),
                         [](const auto &info) { return std::string(info.param.name); });

// Every kind validates before any is deleted: a link given with the relation it uses does not
// free the relation, and the link stays too.
TEST_F(Relations, ALinkGivenWithItsRelationStillHoldsIt)
{
    VKTRelation *used = relation(u"Leads to"_s);
    linkCodes(used, 2);
    // Two codes give exactly one link, C00 to C01, so the first is also the last.
    VKTTagTagLink *link = used->tagTagLinks().first();

    // The link stands before the relation in the list, so even this order must not count the link
    // as already gone when the relation is validated.
    const VKTActionResultPtr result
        = perform(std::make_shared<VKTDeleteEntitiesAction>(QList<VKTEntity *> { link, used }));

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().localizedRecoverySuggestion().startsWith(
        u"Please remove the links to the following objects to be able to delete this relation."_s))
        << result->description().toStdString();
    EXPECT_FALSE(link->isDeleted());
    EXPECT_FALSE(used->isDeleted());
    // No tombstone may be written either, since the refusal comes before any deletion.
    EXPECT_EQ(Store::countOf(*projectContext(), VKTDeletedEntity::entityName()), 0);
}

TEST_F(Relations, AFreeRelationLeavesOneTombstone)
{
    VKTRelation *free = relation(u"Free"_s);
    // Read before the deletion, because the tombstone has to be compared with the identifier the
    // relation had while it existed.
    const QByteArray uuid = free->uuidData();

    ASSERT_TRUE(perform(std::make_shared<VKTDeleteRelationsAction>(QList { free }))->isSuccess());

    const auto tombstones = Store::findAll(*projectContext(), VKTDeletedEntity::entityName());
    ASSERT_EQ(tombstones.size(), 1);
    auto *tombstone = dynamic_cast<VKTDeletedEntity *>(tombstones.first());
    EXPECT_EQ(tombstone->entityTypeValue(), 10u);
    EXPECT_EQ(tombstone->uuidData(), uuid);
    EXPECT_EQ(undoName(), u"Delete Relation(s)"_s);
    expectSaves();

    // Undo gives back the row and takes the tombstone; redo the other way round.
    const qint64 relationsAfter = Store::countOf(*projectContext(), VKTRelation::entityName());
    controller->undoManager()->undo();
    // Lets the context take in the changes made by the undo before rows are counted; the redo
    // below needs the same step.
    projectContext()->processPendingChanges();
    // Counted relative to the number after the deletion, because the default relations are in the
    // store as well.
    EXPECT_EQ(Store::countOf(*projectContext(), VKTRelation::entityName()), relationsAfter + 1);
    EXPECT_EQ(Store::countOf(*projectContext(), VKTDeletedEntity::entityName()), 0);
    controller->undoManager()->redo();
    projectContext()->processPendingChanges();
    EXPECT_EQ(Store::countOf(*projectContext(), VKTRelation::entityName()), relationsAfter);
    EXPECT_EQ(Store::countOf(*projectContext(), VKTDeletedEntity::entityName()), 1);
}

TEST_F(Relations, LineStyleChangesOnlyTheRelationsThatDiffer)
{
    QList<VKTRelation *> relations { relation(u"A"_s), relation(u"B"_s), relation(u"C"_s) };
    // C already has the style that the action will set, while A and B don't.
    stored([&](Platform::ManagedObjectContext *) { relations[2]->setLineStyleValue(1); });

    ASSERT_TRUE(
        perform(std::make_shared<VKTChangeRelationLineStyleAction>(relations, 1))->isSuccess());

    for (VKTRelation *r : relations)
        EXPECT_EQ(r->lineStyleValue(), 1u);
    EXPECT_NE(relations[0]->modificationDate(), longAgo());
    EXPECT_EQ(relations[0]->modifyingUser(), me);
    // C had the value beforehand, so it is skipped and keeps its old date, although the action as
    // a whole succeeds.
    EXPECT_EQ(relations[2]->modificationDate(), longAgo());
    EXPECT_EQ(undoName(), u"Change Relation Line Style"_s);
    expectSaves();
}

// When no relation differs from the requested value, the result is unchanged rather than a
// success: no date is stamped and no undo step appears.
TEST_F(Relations, ValuesEveryRelationHasChangeNothing)
{
    QList<VKTRelation *> relations { relation(u"A"_s), relation(u"B"_s) };
    stored([&](Platform::ManagedObjectContext *) {
        for (VKTRelation *r : relations) {
            r->setLineWidthValue(3);
            r->setLayoutDirectionValue(2);
        }
    });

    EXPECT_TRUE(
        perform(std::make_shared<VKTChangeRelationLineWidthAction>(relations, 3))->isUnchanged());
    EXPECT_TRUE(perform(std::make_shared<VKTChangeRelationLayoutDirectionAction>(relations, 2))
                    ->isUnchanged());
    EXPECT_TRUE(undoName().isEmpty());
    EXPECT_EQ(relations[0]->modificationDate(), longAgo());
}

// The layout direction isn't checked against a range: 7 is stored as given, unlike a formal type
// outside its range, which is refused.
TEST_F(Relations, AnyLayoutDirectionIsStored)
{
    VKTRelation *r = relation(u"A"_s);

    ASSERT_TRUE(perform(std::make_shared<VKTChangeRelationLayoutDirectionAction>(QList { r }, 7))
                    ->isSuccess());

    EXPECT_EQ(r->layoutDirectionValue(), 7u);
    EXPECT_EQ(undoName(), u"Change Relation Layout Direction"_s);
}

// One row of the formal type test: the two flags before, the value requested, whether it is
// accepted, and the flags expected afterwards. The value is signed so that -1 can be tried.
struct FormalCase
{
    const char *name;
    bool symmetric;
    bool transitive;
    qint64 formalType;
    bool accepted;
    bool symmetricAfter;
    bool transitiveAfter;
};

class FormalType : public Relations, public ::testing::WithParamInterface<FormalCase>
{
};

TEST_P(FormalType, SetsTheFlagsOrRefusesTheValue)
{
    const FormalCase &row = GetParam();
    VKTRelation *r = relation(u"A"_s);
    stored([&](Platform::ManagedObjectContext *) {
        r->setSymmetricValue(row.symmetric);
        r->setTransitiveValue(row.transitive);
    });

    const VKTActionResultPtr result
        = perform(std::make_shared<VKTChangeRelationFormalTypeAction>(QList { r }, row.formalType));

    // Success and failure are both checked, so a refused value can't pass as merely unchanged.
    EXPECT_EQ(result->isSuccess(), row.accepted);
    EXPECT_EQ(result->isFailure(), !row.accepted);
    EXPECT_EQ(r->symmetricValue(), row.symmetricAfter);
    EXPECT_EQ(r->transitiveValue(), row.transitiveAfter);
    if (!row.accepted) {
        EXPECT_EQ(r->modificationDate(), longAgo());
    }
}

// Value 0 leaves just the symmetric flag, 1 neither flag and 2 just the transitive one. An
// accepted value sets both flags: "BothToSymmetric" starts with both on and must lose the
// transitive one. The values -1 and 3 lie right outside the range, and there the flags stay as
// they were.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormalType,
    ::testing::Values(FormalCase { "SymmetricToTransitive", true, false, 2, true, false, true },
                      FormalCase { "BothToSymmetric", true, true, 0, true, true, false },
                      FormalCase { "Asymmetric", true, false, 1, true, false, false },
                      FormalCase { "MinusOne", true, false, -1, false, true, false },
                      FormalCase { "Three", true, false, 3, false, true, false }),
    [](const auto &info) { return std::string(info.param.name); });

class GroupQuery : public Relations
{
protected:
    // A smart document group whose query is the union of \a leaves groups.
    VKTEntityGroup *smartGroup(const QString &name, const QList<VKTEntityGroup *> &leaves)
    {
        // Starts as an ordinary document group; the query term set below is what makes it smart.
        VKTEntityGroup *smart = group(name, VKTEntityTypeDocument);
        stored([&](Platform::ManagedObjectContext *c) {
            QList<VKTQueryTerm *> terms;
            for (VKTEntityGroup *leaf : leaves)
                terms.append(VKTQueryTerm::identityTermForEntityGroup(leaf, c));
            // The union is built even for a single leaf, so the query has one sub-term per group
            // and the tests can count them.
            smart->setQueryTerm(VKTQueryTerm::termWithUnionOfSubTerms(terms, c));
        });
        return smart;
    }
};

// Unlike the relation changes, setting an equal query is not reported as unchanged: the group gets
// a new date and user, and an undo step is recorded.
TEST_F(GroupQuery, TheSameQueryStillStampsTheGroup)
{
    VKTEntityGroup *a = group(u"A"_s, VKTEntityTypeDocument);
    VKTEntityGroup *smart = smartGroup(u"Recent"_s, { a });

    ASSERT_TRUE(
        perform(std::make_shared<VKTChangeGroupQueryAction>(
                    smart, VKTQueryTermEphemeral::newEphemeralQueryTerm(smart->queryTerm())))
            ->isSuccess());

    EXPECT_NE(smart->modificationDate(), longAgo());
    EXPECT_EQ(smart->modifyingUser(), me);
    EXPECT_EQ(undoName(), u"Change Smart Group"_s);
}

TEST_F(GroupQuery, SubTermsAreRewrittenInPlace)
{
    VKTEntityGroup *a = group(u"A"_s, VKTEntityTypeDocument);
    VKTEntityGroup *b = group(u"B"_s, VKTEntityTypeDocument);
    VKTEntityGroup *smart = smartGroup(u"Recent"_s, { a, b });
    // Serves only as the source of a query that names B alone; the group itself is not changed.
    VKTEntityGroup *shape = smartGroup(u"Shape"_s, { b });
    // Kept from before the change, to show afterwards that the group still has the same term
    // object.
    VKTQueryTerm *term = smart->queryTerm();

    ASSERT_TRUE(
        perform(std::make_shared<VKTChangeGroupQueryAction>(
                    smart, VKTQueryTermEphemeral::newEphemeralQueryTerm(shape->queryTerm())))
            ->isSuccess());

    // The action rewrites the existing term instead of replacing it. Its sub-terms go from two, A
    // and B, to the one for B.
    EXPECT_EQ(smart->queryTerm(), term);
    ASSERT_EQ(term->subTerms().size(), 1);
    EXPECT_EQ(term->subTerms().first()->representedGroup(), b);
    expectSaves();
}

TEST_F(GroupQuery, AGroupWithoutQueryOrGoneIsUnchanged)
{
    VKTEntityGroup *a = group(u"A"_s, VKTEntityTypeDocument);
    VKTEntityGroup *smart = smartGroup(u"Recent"_s, { a });
    // Taken while the smart group still exists; both actions below use this query.
    const auto query = VKTQueryTermEphemeral::newEphemeralQueryTerm(smart->queryTerm());

    // A is an ordinary group without a query term, so the action has nothing to rewrite and
    // doesn't give it one.
    EXPECT_TRUE(perform(std::make_shared<VKTChangeGroupQueryAction>(a, query))->isUnchanged());
    EXPECT_EQ(a->modificationDate(), longAgo());

    // The action is created before the group is deleted, so the group disappears between creating
    // and performing it. The action must notice this when it runs.
    const auto action = std::make_shared<VKTChangeGroupQueryAction>(smart, query);
    stored([&](Platform::ManagedObjectContext *c) { c->deleteObject(smart); });
    EXPECT_TRUE(perform(action)->isUnchanged());
    EXPECT_TRUE(undoName().isEmpty());
}

} // namespace
