// Saved queries and their stored term trees. Cases: indexed changes of the ordered sub-terms
// (an insertion at the front and a replacement announced as such, with the inverse following),
// stored numbers read back after the stores were reopened (operation 500, no distance as 0),
// the operation of every stored number (unknown ones answer none with a Warning line), and the
// owners that take their whole tree with them when deleted, and the save that refuses a term
// without owner from version 10 on. Saved queries' trees come from stores before version 10,
// so their cases open such a store.

#include "TestSupport/TavrelTest.h"

#include "../KeyPathRecorder.h"
#include "../ModelStores.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTQuery.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTModelErrors.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

using namespace Qt::StringLiterals;

namespace {

// Shared ground for the query tests: GoogleTest builds a new fixture object for each test, so each
// one gets its own stores member. The object model passed in decides which version the project
// store has, and an empty one is handed on when a test names none. SavedQueries derives from this
// class just to pass an older model.
class Queries : public ::testing::Test
{
protected:
    explicit Queries(const Platform::ObjectModel &projectModel = {})
        : stores(projectModel)
    { }

    // Asked from the stores on each call instead of being kept, because StoredTreeReadsBackInOrder
    // uses it on both sides of a reopen() and must then get the context that is current.
    VKTManagedObjectContext *context() const { return stores.project(); }

    // The new term has neither a super term nor an owner. A test on the current model has to
    // attach it before saving, or the save ends in VKTModelErrorOrphanedQueryTerm.
    VKTQueryTerm *term(quint64 operation)
    {
        VKTQueryTerm *term = VKTQueryTerm::insertInManagedObjectContext(context());
        term->setOperationValue(operation);
        return term;
    }

    ModelKitTest::ModelStores stores;
};

// A project store of the last version that kept saved queries' terms without owner.
class SavedQueries : public Queries
{
protected:
    // Under version 10 a term held just by a VKTQuery is refused at the save (see QueryOnlyCurrent
    // below), so the trees in these tests could not be stored there.
    SavedQueries()
        : Queries(VKTProjectModel::managedObjectModelWithVersionIdentifier(u"9"_s))
    { }
};

TEST_F(Queries, IndexedSubTermChangesAreAnnouncedAtTheirIndex)
{
    VKTQueryTerm *root = term(VKTQueryOperationUnion);
    VKTQueryTerm *a = term(VKTQueryOperationTag);
    VKTQueryTerm *b = term(VKTQueryOperationTag);
    root->addSubTermsObject(a);
    root->addSubTermsObject(b);
    ModelKitTest::KeyPathRecorder recorder;
    // Registered after a and b were added, so the recorder starts empty and the counts below
    // concern the two indexed changes alone.
    root->addObserver(&recorder, u"subTerms"_s, Platform::KeyValueObservingOptionNew, nullptr);

    VKTQueryTerm *first = term(VKTQueryOperationGroup);
    root->insertObjectInSubTermsAtIndex(first, 0);
    ASSERT_EQ(recorder.changes.size(), 1);
    EXPECT_EQ(recorder.changes.at(0).kind(), Platform::KeyValueChange::Insertion);
    EXPECT_EQ(recorder.changes.at(0).indexes(), Platform::IndexSet(0));
    EXPECT_EQ(root->subTerms(), (QList<VKTQueryTerm *> { first, a, b }));
    EXPECT_EQ(first->superTerm(), root);

    VKTQueryTerm *replacement = term(VKTQueryOperationComplement);
    // Index 1 holds a by now, since the insertion at 0 moved it up: { first, a, b } becomes {
    // first, replacement, b }. The inverse must be cleared on a and set on the replacement.
    root->replaceObjectInSubTermsAtIndex(1, replacement);
    ASSERT_EQ(recorder.changes.size(), 2);
    EXPECT_EQ(recorder.changes.at(1).kind(), Platform::KeyValueChange::Replacement);
    EXPECT_EQ(recorder.changes.at(1).indexes(), Platform::IndexSet(1));
    EXPECT_EQ(root->subTerms(), (QList<VKTQueryTerm *> { first, replacement, b }));
    EXPECT_EQ(a->superTerm(), nullptr);
    EXPECT_EQ(replacement->superTerm(), root);
    // The recorder is a local object while root lives on in the fixture's context, so the
    // registration has to end before the test returns.
    root->removeObserver(&recorder, u"subTerms"_s);
}

TEST_F(SavedQueries, StoredTreeReadsBackInOrder)
{
    VKTQuery *query = VKTQuery::insertInManagedObjectContext(context());
    query->setName(u"Open questions"_s);
    VKTQueryTerm *root = term(VKTQueryOperationFollows);
    root->setMaxDistanceValue(3);
    query->setTerm(root);
    root->addSubTermsObject(term(VKTQueryOperationEmpty));
    root->addSubTermsObject(term(VKTQueryOperationTag));
    ASSERT_TRUE(context()->save());
    // The pointers made above belong to the time before this call. From here on the test works
    // with objects looked up again.
    stores.reopen();

    // The store holds a single query, so the lookup needs no order. The cast gives null both for
    // no result and for an object of another class, and the assertion after it catches either.
    auto *reread = dynamic_cast<VKTQuery *>(
        Platform::ObjectStoreConvenience::findFirst(*context(), VKTQuery::entityName()));
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->entityType(), VKTEntityTypeQuery);
    VKTQueryTerm *storedRoot = reread->term();
    ASSERT_TRUE(storedRoot);
    EXPECT_EQ(storedRoot->query(), reread);
    EXPECT_EQ(storedRoot->maxDistanceValue(), 3);
    const QList<VKTQueryTerm *> operands = storedRoot->subTerms();
    ASSERT_EQ(operands.size(), 2);
    // Compared with the literal as well as the enumerator, so a change of the enumerator's value
    // cannot pass unnoticed while existing stores still hold 500.
    EXPECT_EQ(operands.at(0)->operationValue(), 500u);
    EXPECT_EQ(operands.at(0)->queryOperation(), VKTQueryOperationEmpty);
    EXPECT_EQ(operands.at(1)->operationValue(), quint64(VKTQueryOperationTag));
    EXPECT_EQ(operands.at(1)->maxDistanceValue(), 0); // no distance stored
    EXPECT_EQ(operands.at(1)->superTerm(), storedRoot);
}

// One stored number and what reading it must give. An expected value of nullopt stands for a
// number that names no operation, and it also calls for one Warning line.
struct OperationCase
{
    const char *name;
    quint64 stored;
    std::optional<VKTQueryOperation> expected;
};

class QueryOperations : public ::testing::TestWithParam<OperationCase>
{
protected:
    ModelKitTest::ModelStores stores;
};

TEST_P(QueryOperations, StoredNumberNamesItsOperationOrNone)
{
    const OperationCase &c = GetParam();
    VKTQueryTerm *term = VKTQueryTerm::insertInManagedObjectContext(stores.project());
    term->setOperationValue(c.stored);
    // Put in place after the number is set and just before it is read, so the captured lines come
    // from the read.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    EXPECT_EQ(term->queryOperation(), c.expected);
    // This asks whether an operation is expected, not whether it is nonzero: stored 0 expects
    // Undefined, which is a value, hence no line. Stored 4 expects nullopt, hence one line.
    EXPECT_EQ(sink.lines().size(), c.expected ? 0 : 1);
}

// Known numbers alternate with the first number after a run of known ones (4, 11, 39). The last
// entry wraps to 18446744073709551615, the largest quint64, and must be refused like a gap.
const OperationCase operationCases[] = {
    { "Undefined", 0, VKTQueryOperationUndefined },
    { "GroupLeaf", 1, VKTQueryOperationGroup },
    { "CodeLeaf", 2, VKTQueryOperationTag },
    { "Complement", 3, VKTQueryOperationComplement },
    { "GapAfterComplement", 4, std::nullopt },
    { "Intersection", 8, VKTQueryOperationIntersection },
    { "ExactlyOneOf", 10, VKTQueryOperationExactlyOneOf },
    { "GapAfterExactlyOneOf", 11, std::nullopt },
    { "Siblings", 18, VKTQueryOperationSiblings },
    { "Cooccurrence", 32, VKTQueryOperationCooccurrence },
    { "Precedes", 38, VKTQueryOperationPrecedes },
    { "GapAfterPrecedes", 39, std::nullopt },
    { "Empty", 500, VKTQueryOperationEmpty },
    { "NegativeStored", quint64(-1), std::nullopt },
};

INSTANTIATE_TEST_SUITE_P(Cases, QueryOperations, ::testing::ValuesIn(operationCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SavedQueries, OwnersTakeTheirWholeTreeWithThem)
{
    VKTQuery *query = VKTQuery::insertInManagedObjectContext(context());
    VKTTag *smartCode = VKTTag::insertInManagedObjectContext(context());
    VKTEntityGroup *smartGroup = VKTEntityGroup::insertInManagedObjectContext(context());
    smartGroup->setItemEntityTypeValue(VKTEntityTypeTag); // a group needs its member kind
    // Builds three terms, an intersection over a complement over a tag, so a deletion has to reach
    // two levels down to remove them all.
    const auto tree = [this] {
        VKTQueryTerm *root = term(VKTQueryOperationIntersection);
        VKTQueryTerm *inner = term(VKTQueryOperationComplement);
        inner->addSubTermsObject(term(VKTQueryOperationTag));
        root->addSubTermsObject(inner);
        return root;
    };
    query->setTerm(tree());
    smartCode->setQueryTerm(tree());
    smartGroup->setQueryTerm(tree());
    ASSERT_TRUE(context()->save());
    // Three owners with three terms each make 9. Deleting the query leaves 6, and deleting the
    // other two owners leaves 0.
    ASSERT_EQ(Platform::ObjectStoreConvenience::countOf(*context(), VKTQueryTerm::entityName()), 9);

    context()->deleteObject(query);
    ASSERT_TRUE(context()->save());
    EXPECT_EQ(Platform::ObjectStoreConvenience::countOf(*context(), VKTQueryTerm::entityName()), 6);
    context()->deleteObject(smartCode);
    context()->deleteObject(smartGroup);
    ASSERT_TRUE(context()->save());
    EXPECT_EQ(Platform::ObjectStoreConvenience::countOf(*context(), VKTQueryTerm::entityName()), 0);
}

struct OrphanCase
{
    const char *name;
    const char *version;
    bool heldByQuery; // else held by nothing
    bool saves;
};

class OrphanedTerms : public ::testing::TestWithParam<OrphanCase>
{
};

TEST_P(OrphanedTerms, SaveRefusesATermWithoutOwnerFromVersionTen)
{
    const OrphanCase &c = GetParam();
    ModelKitTest::ModelStores stores(
        VKTProjectModel::managedObjectModelWithVersionIdentifier(QString::fromLatin1(c.version)));
    VKTManagedObjectContext *context = stores.project();
    VKTQueryTerm *term = VKTQueryTerm::insertInManagedObjectContext(context);
    term->setOperationValue(VKTQueryOperationEmpty);
    // From version 10 on a query does not count as an owner, so this changes nothing for version
    // 10, while version 9 accepts the term either way.
    if (c.heldByQuery)
        VKTQuery::insertInManagedObjectContext(context)->setTerm(term);
    Platform::Error error;
    EXPECT_EQ(context->save(&error), c.saves);
    if (!c.saves) {
        EXPECT_EQ(error.domain(), VKTModelErrorDomain);
        EXPECT_EQ(error.code(), VKTModelErrorOrphanedQueryTerm);
        // Just the fixed start is compared, because the text goes on with the description of the
        // particular term.
        EXPECT_TRUE(error.localizedDescription().startsWith(
            u"Orphaned query terms are not allowed: <VKTQueryTerm "_s));
        // The term is still refused at this point, so the owner added below concerns the version 9
        // cases, whose first save went through.
        return;
    }
    // An owner added later keeps the term valid through an updating save as well.
    VKTTag *code = VKTTag::insertInManagedObjectContext(context);
    code->setQueryTerm(term);
    EXPECT_TRUE(context->save());
}

const OrphanCase orphanCases[] = {
    { "UnownedCurrent", "10", false, false },
    { "QueryOnlyCurrent", "10", true, false },
    { "UnownedBeforeTen", "9", false, true },
    { "QueryOnlyBeforeTen", "9", true, true },
};

INSTANTIATE_TEST_SUITE_P(Cases, OrphanedTerms, ::testing::ValuesIn(orphanCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Queries, UpdateThatTakesTheOwnerAwayIsRefused)
{
    VKTTag *code = VKTTag::insertInManagedObjectContext(context());
    VKTQueryTerm *root = term(VKTQueryOperationUnion);
    code->setQueryTerm(root);
    ASSERT_TRUE(context()->save());
    // The first save accepted the term as a new object with an owner. Taking the owner away makes
    // the next save an update, which must run the same check.
    code->setQueryTerm(nullptr);
    Platform::Error error;
    EXPECT_FALSE(context()->save(&error));
    EXPECT_EQ(error.code(), VKTModelErrorOrphanedQueryTerm);
}

} // namespace
