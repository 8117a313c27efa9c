// Stored query terms and their computation terms. Cases: the tree built for each stored
// operation (a table), type mismatches a definition can reach (undefined term and a log line, no
// assertion), one-element set operations sharing their sub-term's term, smart codes standing for
// their own definition, rebuilding on changes of the stored form, of a sub-term and of a
// represented smart code's definition, postponement, cycles between smart codes, and the
// model-side answers (result type, use tests, tree browsing, validation, descriptions).

#include "TestSupport/TavrelTest.h"

#include "../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTModelErrors.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTEntity+VKTQueries.h"
#include "Query/VKTEntityGroup+VKTQueries.h"
#include "Query/VKTQueryModelHooks.h"
#include "Query/VKTQueryTerm+VKTComputation.h"
#include "Query/VKTTag+VKTQueries.h"
#include "QueryTreeShape.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using QueryTest::treeShape;

// Matches the start of a message, so a caller gives just its fixed part. An empty start would
// match whatever line comes first, which is why the build table tests for an empty logLine before
// it calls this.
bool persistedSinkHasLine(const Platform::CapturingDiagnosticsSink &sink, const QString &start)
{
    for (const auto &line : sink.lines())
        if (line.message.startsWith(start))
            return true;
    return false;
}

// GoogleTest makes a new fixture object for each test, so the stores and the name table are new
// each time and no entity is carried from one test into the next. The helpers insert into the one
// project context and return plain pointers that no test frees.
class PersistedTerms : public ::testing::Test
{
public:
    // Comes before the first insertion of a test and is repeated for each test in the process, so
    // install() has to bear being called again.
    void SetUp() override { VKTQueryModelHooks::install(); }

    VKTManagedObjectContext *context() const { return stores.project(); }

    // Enters the name under the object's ID, from which treeShape() prints [A] for a represented
    // entity. The becoming-smart table also looks from name to ID, so a name used there has to be
    // unique within its test.
    VKTTag *code(const QString &name)
    {
        VKTTag *tag = VKTTag::insertInManagedObjectContext(context());
        tag->setName(name);
        names.insert(tag->objectID(), name);
        return tag;
    }

    // The item type says what the group collects. It appears after the slash in a shape, as in
    // 1:11/8[G] for a group of codes, and decides in which definitions the group can be used.
    VKTEntityGroup *group(const QString &name, quint64 itemType)
    {
        VKTEntityGroup *group = VKTEntityGroup::insertInManagedObjectContext(context());
        group->setName(name);
        group->setItemEntityTypeValue(itemType);
        names.insert(group->objectID(), name);
        return group;
    }

    // The term has no owner yet. Until it, or the root it is put under, gets one, its result type
    // is unknown and it builds as 0:0.
    VKTQueryTerm *tagTerm(VKTTag *tag) { return VKTQueryTerm::identityTermForTag(tag, context()); }

    // Does not check whether the operation takes that number of sub-terms, which lets the table
    // make a union of none or a complement of two. Sub-terms are added in list order, and the
    // expected shapes rely on that order.
    VKTQueryTerm *op(quint64 operation, const QList<VKTQueryTerm *> &subTerms = {})
    {
        VKTQueryTerm *term = VKTQueryTerm::insertInManagedObjectContext(context());
        term->setOperationValue(operation);
        for (VKTQueryTerm *subTerm : subTerms)
            term->addSubTermsObject(subTerm);
        return term;
    }

    // A smart code defined by \a definition.
    VKTTag *smartCode(const QString &name, VKTQueryTerm *definition)
    {
        VKTTag *tag = code(name);
        // This makes the code smart and the owner of the definition, which fixes the result type
        // of the whole tree as quotations, type 6.
        tag->setQueryTerm(definition);
        return tag;
    }

    // Suits the first build. Tests that check a rebuild after a change read
    // storedComputationQueryTerm() instead, so that they look at the term the change has left
    // behind.
    QString shape(VKTQueryTerm *term)
    {
        return treeShape(VKTQueryTermComputation::computationQueryTerm(term), names);
    }

    ModelKitTest::ModelStores stores;
    QHash<Platform::ObjectID, QString> names;
};

// --- The build table ---------------------------------------------------------------------------

struct PersistedBuildCase
{
    // Names the generated test, hence unique and without spaces or punctuation.
    const char *name;
    // Builds the definition and gives it its owner; answers the node to look at.
    std::function<VKTQueryTerm *(PersistedTerms &)> build;
    // Written as operation:result type, then /item type for a group, [name] for a represented
    // entity or [n] for a distance, then the sub-terms. Read 13:6(9:8(1:11/8[G])) from the inside:
    // 1 names group G, type 11 with items of type 8; 9 yields its codes, type 8; 13 yields the
    // quotations of those codes, type 6.
    const char *expected;
    // The start of a log line the build writes; empty for none.
    const char *logLine = "";
};

// A class of its own, since TEST_P needs the parameter interface while the TEST_F tests use
// PersistedTerms without a parameter.
class PersistedTermBuildTable : public PersistedTerms,
                                public ::testing::WithParamInterface<PersistedBuildCase>
{
};

TEST_P(PersistedTermBuildTable, BuildsTheComputationTree)
{
    const PersistedBuildCase &c = GetParam();
    // Has to exist before build() runs and last until after shape(): giving a term its owner may
    // already build the tree, and a line logged before the sink exists would be missed.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    VKTQueryTerm *term = c.build(*this);
    EXPECT_EQ(shape(term), QString::fromUtf8(c.expected));
    // An empty logLine means that the log is not looked at, not that the build has to be silent.
    if (*c.logLine) {
        EXPECT_TRUE(persistedSinkHasLine(sink, QString::fromUtf8(c.logLine)))
            << "missing log line " << c.logLine;
    }
}

// Owners: a smart code (quotations) or a smart group of the given item type.
VKTQueryTerm *persistedOwnedByCode(PersistedTerms &t, VKTQueryTerm *root)
{
    // The owner is what gives the root a result type, here 6. Its name never shows up in an
    // expected shape, because the tree describes the definition and not the code that holds it.
    // Returning the root lets a row wrap its whole definition in this call.
    t.smartCode(u"Owner"_s, root);
    return root;
}

// Takes the context from the root, so the root has to be inserted already. The item type is set
// before the definition is attached, so the root never belongs to a group whose type is still
// open; it becomes the result type of the tree, for instance 3 for documents.
VKTQueryTerm *persistedOwnedByGroup(VKTQueryTerm *root, quint64 itemType)
{
    VKTEntityGroup *owner
        = VKTEntityGroup::insertInManagedObjectContext(root->managedObjectContext());
    owner->setItemEntityTypeValue(itemType);
    owner->setQueryTerm(root);
    return root;
}

// The rows hold functions and no model objects, since each test has its own context. An undefined
// term keeps the result type its owner asks for: 0:6 under a smart code, 0:3 under a document
// group, 0:8 under a code group, and 0:0 where there is no owner.
const PersistedBuildCase persistedBuildCases[] = {
    { "PlainCodeInSmartCode",
      [](PersistedTerms &t) { return persistedOwnedByCode(t, t.tagTerm(t.code(u"K"_s))); },
      "13:6(1:8[K])" },
    { "CodeGroupInSmartCode",
      [](PersistedTerms &t) {
          return persistedOwnedByCode(t,
                                      VKTQueryTerm::identityTermForEntityGroup(
                                          t.group(u"G"_s, VKTEntityTypeTag), t.context()));
      },
      "13:6(9:8(1:11/8[G]))" },
    { "DocumentGroupInDocumentGroup",
      [](PersistedTerms &t) {
          // The owner asks for documents and the members of D are documents, so operation 9 is the
          // root and no step to quotations is put over it.
          return persistedOwnedByGroup(VKTQueryTerm::identityTermForEntityGroup(
                                           t.group(u"D"_s, VKTEntityTypeDocument), t.context()),
                                       VKTEntityTypeDocument);
      },
      "9:3(1:11/3[D])" },
    { "UnionOfTwoCodes",
      [](PersistedTerms &t) {
          auto &a = t;
          // Each stored sub-term has the result type of the root, so both codes are turned into
          // quotations before they are united. The tag filter in mode Any does it the other way
          // round and unites the codes below a single 13.
          return persistedOwnedByCode(
              t,
              a.op(VKTQueryOperationUnion,
                   { a.tagTerm(a.code(u"A"_s)), a.tagTerm(a.code(u"B"_s)) }));
      },
      "23:6(13:6(1:8[A]),13:6(1:8[B]))" },
    { "ExactlyOneOfTwoCodes",
      [](PersistedTerms &t) {
          auto &a = t;
          return persistedOwnedByCode(
              t,
              a.op(VKTQueryOperationExactlyOneOf,
                   { a.tagTerm(a.code(u"A"_s)), a.tagTerm(a.code(u"B"_s)) }));
      },
      "24:6(13:6(1:8[A]),13:6(1:8[B]))" },
    { "IntersectionOfOneIsItsSubTerm",
      [](PersistedTerms &t) {
          auto &a = t;
          // No node 22 appears: a set operation over one sub-term adds nothing, and the sub-term's
          // tree takes its place.
          return persistedOwnedByCode(
              t, a.op(VKTQueryOperationIntersection, { a.tagTerm(a.code(u"A"_s)) }));
      },
      "13:6(1:8[A])" },
    { "UnionOfNoneIsUndefined",
      [](PersistedTerms &t) { return persistedOwnedByCode(t, t.op(VKTQueryOperationUnion)); },
      "0:6", "No computation query term for" },
    { "ComplementOfOne",
      [](PersistedTerms &t) {
          auto &a = t;
          // A complement takes exactly one sub-term. It stays as a node of its own, 21, since
          // unlike a union or intersection of one it changes the result.
          return persistedOwnedByCode(
              t, a.op(VKTQueryOperationComplement, { a.tagTerm(a.code(u"A"_s)) }));
      },
      "21:6(13:6(1:8[A]))" },
    { "ComplementOfTwoIsUndefined",
      [](PersistedTerms &t) {
          auto &a = t;
          // The second sub-term makes the whole complement undefined; neither of the two is picked
          // or dropped.
          return persistedOwnedByCode(
              t,
              a.op(VKTQueryOperationComplement,
                   { a.tagTerm(a.code(u"A"_s)), a.tagTerm(a.code(u"B"_s)) }));
      },
      "0:6", "No computation query term for" },
    { "Descendants",
      [](PersistedTerms &t) {
          auto &a = t;
          // Operation 26 works on codes, type 8, and 13 is put around it to get from the
          // descendants to their quotations. Siblings follow the same pattern with 28.
          return persistedOwnedByCode(
              t,
              VKTQueryTerm::termWithQuotationsOfAllDescendantsOfTag(a.code(u"K"_s), a.context()));
      },
      "13:6(26:8(1:8[K]))" },
    { "Siblings",
      [](PersistedTerms &t) {
          auto &a = t;
          return persistedOwnedByCode(
              t, VKTQueryTerm::termWithQuotationsOfSiblingsOfTag(a.code(u"K"_s), a.context()));
      },
      "13:6(28:8(1:8[K]))" },
    { "AncestorsWithTheCodeAsSubTermIsUndefined",
      [](PersistedTerms &t) {
          auto &a = t;
          // The code sits in an identity sub-term here, whereas the descendant and sibling rows
          // leave the stored form to a VKTQueryTerm factory. In this form the operation has no
          // computation term.
          return persistedOwnedByCode(
              t, a.op(VKTQueryOperationAllAncestors, { a.tagTerm(a.code(u"K"_s)) }));
      },
      "0:6", "No computation query term for" },
    { "Cooccurrence",
      [](PersistedTerms &t) {
          auto &a = t;
          // No distance is passed and none shows in the shape: co-occurrence is complete with its
          // two operands.
          return persistedOwnedByCode(
              t,
              VKTQueryTerm::positionTerm(VKTQueryOperationCooccurrence, a.tagTerm(a.code(u"A"_s)),
                                         a.tagTerm(a.code(u"B"_s)), a.context()));
      },
      "29:6(13:6(1:8[A]),13:6(1:8[B]))" },
    { "PrecedesWithDistance",
      [](PersistedTerms &t) {
          auto &a = t;
          // The last argument, 4, is the maximum distance and comes out as [4] after the result
          // type.
          return persistedOwnedByCode(
              t,
              VKTQueryTerm::positionTerm(VKTQueryOperationPrecedes, a.tagTerm(a.code(u"A"_s)),
                                         a.tagTerm(a.code(u"B"_s)), a.context(), 4));
      },
      "35:6[4](13:6(1:8[A]),13:6(1:8[B]))" },
    { "FollowsWithoutDistanceIsUndefined",
      [](PersistedTerms &t) {
          auto &a = t;
          // op() sets no distance, and Follows cannot be built without one. With a distance of 1
          // the same operation builds 34:6[1], as the distance test further down shows.
          return persistedOwnedByCode(
              t,
              a.op(VKTQueryOperationFollows,
                   { a.tagTerm(a.code(u"A"_s)), a.tagTerm(a.code(u"B"_s)) }));
      },
      "0:6", "No computation query term for" },
    { "PositionWithOneSubTermIsUndefined",
      [](PersistedTerms &t) {
          auto &a = t;
          // A position compares two operands, so one alone gives the undefined term.
          return persistedOwnedByCode(
              t, a.op(VKTQueryOperationEncloses, { a.tagTerm(a.code(u"A"_s)) }));
      },
      "0:6", "No computation query term for" },
    { "EmptyIsTheEmptyTerm",
      [](PersistedTerms &t) {
          // Empty is a valid definition with its own operation, 39, and must not be confused with
          // the undefined term 0, which stands for a definition that cannot be built.
          return persistedOwnedByCode(t,
                                      VKTQueryTerm::emptyTermInManagedObjectContext(t.context()));
      },
      "39:6" },
    { "UndefinedIsTheUndefinedTerm",
      [](PersistedTerms &t) { return persistedOwnedByCode(t, t.op(VKTQueryOperationUndefined)); },
      "0:6" },
    { "UnknownNumberIsUndefined",
      [](PersistedTerms &t) { return persistedOwnedByCode(t, t.op(77)); }, "0:6",
      "No computation query term for" },
    { "NoOwnerIsUndefinedOfUnknownType",
      [](PersistedTerms &t) { return t.tagTerm(t.code(u"K"_s)); }, "0:0" },
    // Mismatches a definition can reach: the undefined term and a log line, never an assertion.
    { "DocumentGroupInSmartCode",
      [](PersistedTerms &t) {
          // A definition of quotations accepts a group of codes but not one of documents. The log
          // line names the group and its item type, 3.
          return persistedOwnedByCode(t,
                                      VKTQueryTerm::identityTermForEntityGroup(
                                          t.group(u"D"_s, VKTEntityTypeDocument), t.context()));
      },
      "0:6", "Group \"D\" of entity type 3 cannot be used for" },
    { "MemoGroupInDocumentGroup",
      [](PersistedTerms &t) {
          // Item type 7 does not fit the 3 the owner asks for. A group used directly has to hold
          // the type of entity that is wanted.
          return persistedOwnedByGroup(VKTQueryTerm::identityTermForEntityGroup(
                                           t.group(u"M"_s, VKTEntityTypeMemo), t.context()),
                                       VKTEntityTypeDocument);
      },
      "0:3", "Group \"M\" of entity type 7 cannot be used for" },
    { "SmartCodeInCodeGroup",
      [](PersistedTerms &t) {
          // S stands for its definition, which yields quotations, while the owning group asks for
          // codes, type 8.
          auto &a = t;
          VKTTag *smart = a.smartCode(u"S"_s, a.tagTerm(a.code(u"K"_s)));
          return persistedOwnedByGroup(a.tagTerm(smart), VKTEntityTypeTag);
      },
      "0:8", "Unexpected entity type" },
    { "CodeInNetworkGroup",
      [](PersistedTerms &t) {
          auto &a = t;
          return persistedOwnedByGroup(a.tagTerm(a.code(u"K"_s)), VKTEntityTypeNetwork);
      },
      "0:12", "Codes cannot yield entities of the type" },
    { "PositionInDocumentGroup",
      [](PersistedTerms &t) {
          auto &a = t;
          // Both operands are empty terms, which build for documents as well, so the refusal comes
          // from the position operation itself.
          return persistedOwnedByGroup(
              VKTQueryTerm::positionTerm(VKTQueryOperationEncloses,
                                         VKTQueryTerm::emptyTermInManagedObjectContext(a.context()),
                                         VKTQueryTerm::emptyTermInManagedObjectContext(a.context()),
                                         a.context()),
              VKTEntityTypeDocument);
      },
      "0:3", "Quotation positions cannot yield entities" },
};

INSTANTIATE_TEST_SUITE_P(Operations, PersistedTermBuildTable,
                         ::testing::ValuesIn(persistedBuildCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Sharing and smart codes ---------------------------------------------------------------------

TEST_F(PersistedTerms, OneElementSetOperationHasItsSubTermsInstance)
{
    VKTQueryTerm *leaf = tagTerm(code(u"A"_s));
    VKTQueryTerm *root = op(VKTQueryOperationUnion, { leaf });
    smartCode(u"S"_s, root);
    // Compares the pointers, as two separate but equal trees would have the same shape. The root
    // has no node of its own, so code that holds its term holds the leaf's term too.
    EXPECT_EQ(VKTQueryTermComputation::computationQueryTerm(root),
              VKTQueryTermComputation::computationQueryTerm(leaf));
}

TEST_F(PersistedTerms, SmartCodeStandsForItsOwnDefinition)
{
    VKTQueryTerm *definition
        = op(VKTQueryOperationUnion, { tagTerm(code(u"A"_s)), tagTerm(code(u"B"_s)) });
    VKTTag *smart = smartCode(u"S"_s, definition);
    VKTQueryTerm *user = tagTerm(smart);
    // Gives the user an owner. Without one its result type would be unknown, and it would build
    // the undefined term instead of reaching the definition of S.
    smartCode(u"T"_s, user);
    EXPECT_EQ(VKTQueryTermComputation::computationQueryTerm(user),
              VKTQueryTermComputation::computationQueryTerm(definition));
    EXPECT_EQ(VKTTagQueries::computationQueryTerm(smart),
              VKTQueryTermComputation::computationQueryTerm(definition));
    EXPECT_EQ(VKTEntityQueries::smartEntityComputationQueryTerm(smart),
              VKTTagQueries::computationQueryTerm(smart));
    // A code without a definition has no term of its own, so callers have to expect null here.
    EXPECT_EQ(VKTTagQueries::computationQueryTerm(code(u"Plain"_s)), nullptr);
    // The query context finds smart entities' terms without a resolver.
    EXPECT_EQ(VKTComputationQueries::queryContext(context())->computationQueryTermOfEntity(smart),
              VKTTagQueries::computationQueryTerm(smart));
}

TEST_F(PersistedTerms, SmartGroupAnswersItsDefinitionsTerm)
{
    VKTEntityGroup *smart = group(u"Smart"_s, VKTEntityTypeDocument);
    VKTQueryTerm *definition = VKTQueryTerm::emptyTermInManagedObjectContext(context());
    smart->setQueryTerm(definition);
    // The empty definition takes its type from the group that owns it: documents, hence 39:3 and
    // not 39:6.
    EXPECT_EQ(treeShape(VKTEntityGroupQueries::computationQueryTerm(smart), names), u"39:3"_s);
    EXPECT_EQ(VKTEntityQueries::smartEntityComputationQueryTerm(smart),
              VKTQueryTermComputation::computationQueryTerm(definition));
}

// --- Rebuilding
// -----------------------------------------------------------------------------------

TEST_F(PersistedTerms, ChangesOfTheStoredFormRebuildUpToTheRoot)
{
    VKTQueryTerm *leaf = tagTerm(code(u"A"_s));
    VKTQueryTerm *root = op(VKTQueryOperationUnion, { leaf, tagTerm(code(u"B"_s)) });
    smartCode(u"S"_s, root);
    EXPECT_EQ(shape(root), u"23:6(13:6(1:8[A]),13:6(1:8[B]))"_s);

    root->setOperationValue(VKTQueryOperationIntersection);
    // The setter alone has to bring the stored term up to date; nothing asks for a build in
    // between. The changes in this test add up, so each expected shape contains the earlier ones.
    EXPECT_EQ(treeShape(VKTQueryTermComputation::storedComputationQueryTerm(root), names),
              u"22:6(13:6(1:8[A]),13:6(1:8[B]))"_s);

    // The change is made in a leaf but checked at the root, so it has to travel up through the
    // parent. A rebuild of the leaf alone would leave A in the root's tree.
    leaf->setRepresentedTag(code(u"C"_s));
    EXPECT_EQ(treeShape(VKTQueryTermComputation::storedComputationQueryTerm(root), names),
              u"22:6(13:6(1:8[C]),13:6(1:8[B]))"_s);

    // The added sub-term comes last and is built with the type of the root, 39:6.
    root->addSubTermsObject(VKTQueryTerm::emptyTermInManagedObjectContext(context()));
    EXPECT_EQ(treeShape(VKTQueryTermComputation::storedComputationQueryTerm(root), names),
              u"22:6(13:6(1:8[C]),13:6(1:8[B]),39:6)"_s);
}

TEST_F(PersistedTerms, DistanceChangeRebuildsAPositionTerm)
{
    VKTQueryTerm *root = VKTQueryTerm::positionTerm(VKTQueryOperationFollows, tagTerm(code(u"A"_s)),
                                                    tagTerm(code(u"B"_s)), context(), 1);
    smartCode(u"S"_s, root);
    EXPECT_EQ(shape(root), u"34:6[1](13:6(1:8[A]),13:6(1:8[B]))"_s);
    // The distance is part of the built term, [1] turning into [7], although neither operand
    // changes.
    root->setMaxDistanceValue(7);
    EXPECT_EQ(treeShape(VKTQueryTermComputation::storedComputationQueryTerm(root), names),
              u"34:6[7](13:6(1:8[A]),13:6(1:8[B]))"_s);
}

TEST_F(PersistedTerms, NewOwnerRebuildsTheWholeTreeWithItsResultType)
{
    VKTQueryTerm *root
        = op(VKTQueryOperationUnion, { tagTerm(code(u"A"_s)), tagTerm(code(u"B"_s)) });
    // Without an owner the sub-terms do not appear at all: the root is a bare undefined term.
    // Gaining an owner therefore has to rebuild the leaves as well, whose step 13 exists only
    // because quotations are asked for.
    EXPECT_EQ(shape(root), u"0:0"_s);
    smartCode(u"S"_s, root);
    EXPECT_EQ(treeShape(VKTQueryTermComputation::storedComputationQueryTerm(root), names),
              u"23:6(13:6(1:8[A]),13:6(1:8[B]))"_s);
}

// A plain code or code group that a smart code's definition uses becomes smart: the users are
// rebuilt over its definition, and never fail an assertion while the new definition has no
// owner's type yet.
struct PersistedBecomingSmartCase
{
    const char *name;
    // Makes the used entity and answers the stored term that represents it.
    std::function<VKTQueryTerm *(PersistedTerms &)> used;
    // Gives the used entity \a definition.
    std::function<void(PersistedTerms &, VKTQueryTerm *definition)> makeSmart;
    const char *before;
    // The two rows differ in what is replaced. A code's definition takes the place of the whole
    // term, 39:6. A group's definition stands for the group's codes, so it is built with type 8
    // and the step to quotations stays around it: 13:6(39:8).
    const char *after;
};

class PersistedBecomingSmartTable : public PersistedTerms,
                                    public ::testing::WithParamInterface<PersistedBecomingSmartCase>
{
};

TEST_P(PersistedBecomingSmartTable, RebuildsItsUsers)
{
    const PersistedBecomingSmartCase &c = GetParam();
    VKTQueryTerm *root = c.used(*this);
    smartCode(u"S"_s, root);
    EXPECT_EQ(shape(root), QString::fromUtf8(c.before));
    // The new definition has no owner when it is made; it gets one inside makeSmart. The users may
    // be rebuilt in between, and the stored term must be right once the call returns.
    c.makeSmart(*this, VKTQueryTerm::emptyTermInManagedObjectContext(context()));
    EXPECT_EQ(treeShape(VKTQueryTermComputation::storedComputationQueryTerm(root), names),
              QString::fromUtf8(c.after));
}

const PersistedBecomingSmartCase persistedBecomingSmartCases[] = {
    { "Code", [](PersistedTerms &t) { return t.tagTerm(t.code(u"U"_s)); },
      [](PersistedTerms &t, VKTQueryTerm *definition) {
          // Finds the entity that the row's other function made, by looking up its ID from the
          // name, because the two functions share nothing but the fixture. The unchecked cast is
          // right as long as U names a code.
          static_cast<VKTTag *>(t.context()->objectWithID(t.names.key(u"U"_s)))
              ->setQueryTerm(definition);
      },
      "13:6(1:8[U])", "39:6" },
    { "CodeGroup",
      [](PersistedTerms &t) {
          return VKTQueryTerm::identityTermForEntityGroup(t.group(u"G"_s, VKTEntityTypeTag),
                                                          t.context());
      },
      [](PersistedTerms &t, VKTQueryTerm *definition) {
          static_cast<VKTEntityGroup *>(t.context()->objectWithID(t.names.key(u"G"_s)))
              ->setQueryTerm(definition);
      },
      "13:6(9:8(1:11/8[G]))", "13:6(39:8)" },
};

INSTANTIATE_TEST_SUITE_P(UsedEntity, PersistedBecomingSmartTable,
                         ::testing::ValuesIn(persistedBecomingSmartCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PersistedTerms, ChangedDefinitionOfAUsedSmartCodeReachesItsUsers)
{
    // This term is the root of U's definition and not a sub-term of S's. The change below
    // therefore reaches S through the code that represents the definition, not through a parent
    // term.
    VKTQueryTerm *usedDefinition = tagTerm(code(u"A"_s));
    VKTTag *used = smartCode(u"U"_s, usedDefinition);
    VKTQueryTerm *root = op(VKTQueryOperationUnion, { tagTerm(used), tagTerm(code(u"B"_s)) });
    smartCode(u"S"_s, root);
    EXPECT_EQ(shape(root), u"23:6(13:6(1:8[A]),13:6(1:8[B]))"_s);
    usedDefinition->setRepresentedTag(code(u"C"_s));
    EXPECT_EQ(treeShape(VKTQueryTermComputation::storedComputationQueryTerm(root), names),
              u"23:6(13:6(1:8[C]),13:6(1:8[B]))"_s);
}

TEST_F(PersistedTerms, PostponedModificationsRebuildOnceAtTheEnd)
{
    VKTQueryTerm *root
        = op(VKTQueryOperationUnion, { tagTerm(code(u"A"_s)), tagTerm(code(u"B"_s)) });
    smartCode(u"S"_s, root);
    // Kept to show that postponement leaves the very same instance in place, not just an equal
    // one.
    const VKTComputationQueryTermPointer before
        = VKTQueryTermComputation::computationQueryTerm(root);
    VKTQueryTermComputation::setPostponeUpdates(root, true);
    root->setOperationValue(VKTQueryOperationIntersection);
    root->setOperationValue(VKTQueryOperationExactlyOneOf);
    EXPECT_EQ(VKTQueryTermComputation::storedComputationQueryTerm(root), before);
    EXPECT_TRUE(VKTQueryTermComputation::modifiedDuringPostponement(root));
    // Ending the postponement rebuilds from the state at that moment and clears the modified mark.
    // The intersection set in between never shows: the root goes from 23 straight to 24. Until
    // this call, readers get the term from before the changes.
    VKTQueryTermComputation::setPostponeUpdates(root, false);
    EXPECT_FALSE(VKTQueryTermComputation::modifiedDuringPostponement(root));
    EXPECT_EQ(treeShape(VKTQueryTermComputation::storedComputationQueryTerm(root), names),
              u"24:6(13:6(1:8[A]),13:6(1:8[B]))"_s);
}

TEST_F(PersistedTerms, UnchangedRebuildKeepsTheInstance)
{
    VKTQueryTerm *root
        = op(VKTQueryOperationUnion, { tagTerm(code(u"A"_s)), tagTerm(code(u"B"_s)) });
    smartCode(u"S"_s, root);
    const VKTComputationQueryTermPointer before
        = VKTQueryTermComputation::computationQueryTerm(root);
    root->setOperationValue(VKTQueryOperationUnion);
    VKTQueryTermComputation::updateComputationQueryTerm(root);
    // Setting the same operation and asking for an update both end in an equal tree, and the
    // instance in place is then kept. A shape could not show this, since a new equal tree prints
    // the same.
    EXPECT_EQ(VKTQueryTermComputation::storedComputationQueryTerm(root), before);
}

TEST_F(PersistedTerms, CycleBetweenSmartCodesEnds)
{
    // Both codes start out plain, because each definition needs a term for the other code before
    // it can be made. The loop closes when the second of the two definitions is attached.
    VKTTag *first = code(u"First"_s);
    VKTTag *second = code(u"Second"_s);
    VKTQueryTerm *firstRoot
        = op(VKTQueryOperationUnion, { tagTerm(second), tagTerm(code(u"A"_s)) });
    VKTQueryTerm *secondRoot
        = op(VKTQueryOperationUnion, { tagTerm(first), tagTerm(code(u"B"_s)) });
    second->setQueryTerm(secondRoot);
    first->setQueryTerm(firstRoot);
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    const VKTComputationQueryTermPointer term
        = VKTQueryTermComputation::computationQueryTerm(firstRoot);
    ASSERT_NE(term, nullptr);
    // Where the definition reaches itself again it meets the undefined term, so the sub-term
    // of the second code is refused and the first code's definition ends there.
    EXPECT_TRUE(VKTQueryTermComputation::storedComputationQueryTerm(secondRoot) != nullptr);
    // A later change still ends.
    firstRoot->setOperationValue(VKTQueryOperationIntersection);
    // The exact tree is left open. What counts is that the change returns, although each
    // definition is a user of the other and could set off its rebuild without end.
    EXPECT_NE(VKTQueryTermComputation::storedComputationQueryTerm(firstRoot), nullptr);
}

TEST_F(PersistedTerms, StoredCycleOfSubTermsYieldsTheUndefinedTerm)
{
    // A damaged store: the root's sub-term holds the root again.
    VKTQueryTerm *root = op(VKTQueryOperationUnion);
    // Here the loop runs through the sub-terms of a single definition, not through smart codes,
    // and the result is stricter: the whole tree is undefined, 0:6.
    VKTQueryTerm *inner = op(VKTQueryOperationUnion);
    smartCode(u"S"_s, root);
    root->addSubTermsObject(inner);
    inner->addSubTermsObject(root);
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    EXPECT_EQ(shape(root), u"0:6"_s);
    EXPECT_TRUE(persistedSinkHasLine(sink, u"circular term"_s));
    // Root and inner are counted once each, so the walk stops at a term it has already met.
    EXPECT_EQ(root->allSubTerms().size(), 2);
}

TEST_F(PersistedTerms, DeletedTermHasTheUndefinedTermAndNoResult)
{
    VKTQueryTerm *root = tagTerm(code(u"A"_s));
    smartCode(u"S"_s, root);
    ASSERT_EQ(shape(root), u"13:6(1:8[A])"_s);
    context()->deleteObject(root);
    // The term is still used after its deletion and must answer without a failure: its term
    // becomes undefined and its result is empty.
    VKTQueryTermComputation::updateComputationQueryTerm(root);
    EXPECT_EQ(VKTQueryTermComputation::storedComputationQueryTerm(root)->operation(),
              quint64(VKTComputationQueryOperationUndefined));
    EXPECT_TRUE(VKTQueryTermComputation::result(root).isEmpty());
}

// --- Model-side answers
// ---------------------------------------------------------------------------

TEST_F(PersistedTerms, ResultTypeFollowsTheRootsOwner)
{
    // The leaf has no owner itself. It takes its result type from the owner of its root, so the
    // type changes with the owner although neither term is touched.
    VKTQueryTerm *leaf = tagTerm(code(u"A"_s));
    VKTQueryTerm *root = op(VKTQueryOperationUnion, { leaf });
    EXPECT_TRUE(VKTResultTypeEquals(leaf->resultType(), VKTResultTypeUnknown));
    VKTEntityGroup *owner = group(u"Memos"_s, VKTEntityTypeMemo);
    owner->setQueryTerm(root);
    EXPECT_TRUE(
        VKTResultTypeEquals(leaf->resultType(), VKTResultTypeWithEntityType(VKTEntityTypeMemo)));
    // Releases the root from the group before the code takes it, so that it has one owner at a
    // time.
    owner->setQueryTerm(nullptr);
    smartCode(u"S"_s, root);
    EXPECT_TRUE(VKTResultTypeEquals(leaf->resultType(),
                                    VKTResultTypeWithEntityType(VKTEntityTypeQuotation)));
}

TEST_F(PersistedTerms, UseTestsLookIntoDefinitionsTheyAreMeantFor)
{
    VKTTag *inner = code(u"Inner"_s);
    VKTEntityGroup *smartGroup = group(u"Smart codes"_s, VKTEntityTypeTag);
    smartGroup->setQueryTerm(tagTerm(inner));
    VKTQueryTerm *root = op(
        VKTQueryOperationUnion,
        { VKTQueryTerm::identityTermForEntityGroup(smartGroup, context()), tagTerm(code(u"A"_s)) });
    VKTTag *smart = smartCode(u"S"_s, root);
    // inner is reached only through the definition of the smart group. usingTag() does not look in
    // there, while usingEntity() does. Definitions of smart codes are another matter: the cycle
    // test below shows usingTag() following those.
    EXPECT_FALSE(root->usingTag(inner));
    EXPECT_TRUE(root->usingEntity(inner));
    EXPECT_TRUE(root->usingGroup(smartGroup));
    EXPECT_TRUE(VKTTagQueries::usingEntity(smart, inner));
    EXPECT_FALSE(VKTTagQueries::usingTag(code(u"Plain"_s), inner));
    EXPECT_TRUE(root->containsTerm(root->childAtIndex(1)));
    // Containment runs downwards only, from a term to those below it.
    EXPECT_FALSE(root->childAtIndex(1)->containsTerm(root));
    // The root counts itself, plus its two sub-terms; the term in the group's definition belongs
    // to another tree.
    EXPECT_EQ(root->allSubTerms().size(), 3);
    EXPECT_EQ(root->childAtIndex(0)->depth(), 1u);
    // A union has no upper limit on its sub-terms, which the largest quint64 expresses.
    EXPECT_EQ(root->validNumberOfChildren(), std::numeric_limits<quint64>::max());
}

TEST_F(PersistedTerms, UseTestsEndOnCyclesBetweenSmartCodes)
{
    VKTTag *first = code(u"First"_s);
    VKTTag *second = code(u"Second"_s);
    first->setQueryTerm(tagTerm(second));
    second->setQueryTerm(tagTerm(first));
    // The answer false needs a complete search, which has to stop when it comes back to a
    // definition already visited. The next check finds first by way of second's definition.
    EXPECT_FALSE(first->queryTerm()->usingTag(code(u"Other"_s)));
    EXPECT_TRUE(first->queryTerm()->usingTag(first));
}

TEST_F(PersistedTerms, OrphanedTermFailsValidation)
{
    VKTQueryTerm *orphan = tagTerm(code(u"A"_s));
    Platform::Error error;
    EXPECT_FALSE(orphan->validateConsistency(&error));
    EXPECT_EQ(error.code(), VKTModelErrorOrphanedQueryTerm);
    // The same term passes once a code owns it, so validation depends on the owner and not on the
    // term's own content.
    smartCode(u"S"_s, orphan);
    EXPECT_TRUE(orphan->validateConsistency());
}

TEST_F(PersistedTerms, SubtreeDescriptionOfAUnionOfTwoCodesIsOneLine)
{
    VKTQueryTerm *root
        = op(VKTQueryOperationUnion, { tagTerm(code(u"A"_s)), tagTerm(code(u"B"_s)) });
    // The text starts with a line break, and the codes follow on the same line as the operation.
    // No owner is needed, because the description comes from the stored form.
    EXPECT_EQ(root->subtreeDescription(), u"\nUnion of: (Tag \"A\") (Tag \"B\")"_s);
    EXPECT_EQ(root->displayValue(), u"Any of the following are true"_s);
    // A number that is no known operation still has a display text, so a damaged definition can be
    // shown.
    EXPECT_EQ(op(77)->displayValue(), u"invalid"_s);
    EXPECT_EQ(VKTQueryTerm::termWithQuotationsOfAllDescendantsOfTag(code(u"K"_s), context())
                  ->displayValue(),
              u"All children of"_s);
}

} // namespace
