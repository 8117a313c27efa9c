// The result calculation of every operation family over a small real project store: the set
// algebra over given sub-results (the design's worked examples, the three-times ID, a missing
// input), then one table per family built from one project (groups, documents, links of every
// kind, the code tree, users, links by their ends) whose rows name the expected entities, the
// position tests over saved text quotations (one quotation against itself, touching quotations,
// another document), the inputs that answer none, and the operations that answer the empty set
// with a soft assertion (documents linked to codes, the text tests without the presentation).
//
// Terms are built through the query context's factory; a small evaluator computes the sub-terms
// first (and the defining terms of smart entities), as a pass does, and keeps their results in
// the preliminary map. A fetch that fails (a context without a store) answers none.

#include "TestSupport/TavrelTest.h"

#include "../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTTextLocator.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryTerm.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Fills in the entity type and leaves the other three fields zero. That suits documents,
// quotations, memos, codes and users. Groups, links and relations also need their kind in one of
// the later fields, so the constants further down spell those out in full.
constexpr VKTResultType calcType(VKTEntityType entityType)
{
    return VKTResultType { entityType, 0, 0, 0 };
}

// A store, its query context, names for the entities of a case, and the evaluator.
class CalculationStore
{
public:
    VKTManagedObjectContext *context() const { return stores.project(); }
    // Looked up from the context on each call instead of being kept in a member, so terms and
    // caches are reached through the store's own context.
    std::shared_ptr<VKTComputationQueryContext> queryContext() const
    {
        return VKTComputationQueries::queryContext(context());
    }

    // Inserts a new entity and enters it in both maps. The object ID is taken at insertion, and
    // the fixtures that save do so afterwards, so namesOf depends on that ID still matching the
    // ones in a later result. Calling it twice with one name makes two entities, and byName then
    // finds the second.
    template<class T> T *named(const QString &name)
    {
        T *entity = T::insertInManagedObjectContext(context());
        names.insert(entity->objectID(), name);
        byName.insert(name, entity);
        return entity;
    }
    // Answers null for a name that was not registered. The entity comes back as its base type, so
    // callers cast it to the class they expect.
    Platform::ManagedObject *operator[](const QString &name) const { return byName.value(name); }

    // Takes the sub-terms before the arguments, the reverse of the factory's order, because most
    // terms here have sub-terms and no arguments. Leaving out both gives a term such as "all
    // documents".
    VKTComputationQueryTermPointer term(const VKTResultType &resultType, quint64 operation,
                                        const VKTComputationQueryTerms &subTerms = {},
                                        const VKTQueryArguments &arguments = {}) const
    {
        return queryContext()->queryTermWithResultType(resultType, operation, arguments, subTerms);
    }
    // A term that stands for one named entity, carried as an object ID argument. The name must
    // already be registered, since the looked-up pointer is dereferenced without a check.
    VKTComputationQueryTermPointer identity(const QString &name, const VKTResultType &resultType)
    {
        return term(resultType, VKTComputationQueryOperationIdentity, {},
                    { VKTQueryArgument::objectID(byName.value(name)->objectID()) });
    }
    // One term standing for a list of entities, so that an operation over several inputs still
    // gets a single sub-term.
    VKTComputationQueryTermPointer identities(const QStringList &names,
                                              const VKTResultType &resultType)
    {
        // A single name gives the bare identity, so rows with one input do not depend on the union
        // working. Two names such as g1 and gs give a union over two identities of the same result
        // type.
        if (names.size() == 1)
            return identity(names.first(), resultType);
        VKTComputationQueryTerms subTerms;
        for (const QString &name : names)
            subTerms.append(identity(name, resultType));
        return term(resultType, VKTComputationQueryOperationSetUnion, subTerms);
    }

    // Computes the defining terms, then the sub-terms (sub-terms first), then \a top.
    VKTResultIDs evaluate(const VKTComputationQueryTermPointer &top)
    {
        // The caches come first because the calculations below read smart codes, links and group
        // memberships from them. Entities made after this point would not be in the caches until
        // the next evaluate.
        refreshCaches();
        // A term that meets a smart entity looks for the result of its defining term in the map
        // and answers none when it is missing, so the definitions have to be computed before the
        // top term. The definitions used in this suite are plain identities and do not depend on
        // one another, so their order does not matter.
        for (const VKTComputationQueryTermPointer &defining : std::as_const(entityTerms))
            evaluateTree(defining);
        return evaluateTree(top);
    }
    // Rebuilds the derived data from the context as it stands. It is separate from evaluate so
    // that a test can have current caches while leaving the results of sub-terms and definitions
    // out of the map.
    void refreshCaches()
    {
        auto caches = queryContext();
        caches->calculateSmartTagsInContext(context());
        caches->calculateTagQuotationLinksInContext(context());
        caches->calculateTagTagLinksInContext(context());
        caches->calculateSmartGroupsInContext(context());
        caches->calculateGroupMembershipsInContext(context());
    }
    // Walks the tree depth first and stores results on the way up, so a term's inputs are in the
    // map before the term itself is calculated. A term that already has a result is not calculated
    // again, which also lets a test plant a result beforehand.
    VKTResultIDs evaluateTree(const VKTComputationQueryTermPointer &term)
    {
        if (const VKTResultIDs *known = preliminary.value(*term))
            return *known;
        for (const VKTComputationQueryTermPointer &subTerm : term->subTerms())
            evaluateTree(subTerm);
        const VKTResultIDs result
            = term->calculateResultIDsInContext(context(), entityTerms, preliminary);
        // A null result means no answer and is kept out of the map, so a term above it finds its
        // input missing. An empty result is an answer and is stored.
        if (!result.isNull())
            preliminary.insert(term, result);
        return result;
    }

    QStringList namesOf(const VKTResultIDs &ids) const
    {
        QStringList out;
        // An entity that was not registered shows up as "?" and makes the comparison fail visibly,
        // where skipping it would hide a surplus result.
        for (const Platform::ObjectID &id : ids)
            out.append(names.value(id, u"?"_s));
        // Results are sets, so the names are sorted to give a fixed order. The expected lists in
        // the tables must therefore be written in sorted order too, for example k1, k3, k4, k6.
        out.sort();
        return out;
    }

    // Declared first and so destroyed last: the maps below hold pointers and IDs of entities that
    // live in this store.
    ModelKitTest::ModelStores stores;
    QHash<Platform::ObjectID, QString> names;
    // Non-owning pointers. An entry stays after its entity is deleted from the context; the rows
    // about the deleted doc4 still read its object ID through this map.
    QHash<QString, Platform::ManagedObject *> byName;
    // The defining term of each smart entity, keyed by the entity's object ID. It stays empty
    // unless a derived store fills it.
    VKTQueryTermsForEntities entityTerms;
    // Results known so far, by term. It plays the part of the map a pass carries along, and tests
    // also write to it directly to decide which inputs are known.
    VKTQueryTermMap preliminary;
};

// --- Set algebra over given sub-results --------------------------------------------------

struct SetAlgebraCase
{
    // Becomes part of the test's name through the generator at the end of the table, so it must be
    // unique within its suite and made of letters and digits.
    const char *name;
    quint64 operation;
    // Each sub-term's result as indexes into five codes; nullopt: no result yet.
    QList<std::optional<QList<int>>> inputs;
    std::optional<QList<int>> expected; // nullopt: none
};

// The framework makes a new fixture for each row, so results planted in the map by one row cannot
// reach another.
class SetAlgebra : public ::testing::TestWithParam<SetAlgebraCase>
{
protected:
    CalculationStore store;
};

TEST_P(SetAlgebra, AnswersTheSetOfItsSubResults)
{
    const SetAlgebraCase &c = GetParam();
    QList<Platform::ObjectID> pool;
    // Makes six codes, named 0 to 5, so that an index in a row is also the code's name. The rows
    // use 1 to 5 in their sets, while the sub-terms below take their identities from 0 upwards.
    for (int i = 0; i <= 5; ++i)
        pool.append(store.named<VKTTag>(QString::number(i))->objectID());
    const VKTResultType codes = calcType(VKTEntityTypeTag);
    VKTComputationQueryTerms subTerms;
    for (qsizetype i = 0; i < c.inputs.size(); ++i) {
        // Distinct sub-terms: identities of other codes, given their results directly.
        auto subTerm = store.identity(QString::number(i), codes);
        subTerms.append(subTerm);
        // The sub-term is already in the list but gets no entry in the map, which is how a missing
        // input looks to the calculation.
        if (!c.inputs.at(i))
            continue;
        QList<Platform::ObjectID> ids;
        for (int index : *c.inputs.at(i))
            ids.append(pool.at(index));
        // The planted result need not agree with the identity. In the first row the sub-term for
        // code 0 is given {1, 2}; the set operation has to work from the map and not from what the
        // sub-term would answer itself.
        store.preliminary.insert(subTerm, VKTResultIDs::fromList(ids));
    }
    const auto term = store.term(codes, c.operation, subTerms);
    // Calls the calculation directly. Going through evaluate would compute the sub-terms that were
    // left out on purpose, and the rows about missing inputs would then get an answer.
    const VKTResultIDs result
        = term->calculateResultIDsInContext(store.context(), {}, store.preliminary);
    // None and the empty set are different outcomes: an intersection with an empty set must be
    // empty but not null, while a missing sub-result must give null.
    if (!c.expected) {
        EXPECT_TRUE(result.isNull());
        return;
    }
    ASSERT_FALSE(result.isNull());
    QList<Platform::ObjectID> expected;
    for (int index : *c.expected)
        expected.append(pool.at(index));
    EXPECT_EQ(result, VKTResultIDs::fromList(expected));
}

using Ints = QList<int>;
// In the first row code 2 is in all three sets. A chain of pairwise symmetric differences would
// bring it back, since {1, 2} and {2, 3} give {1, 3}, and adding {2, 4} gives {1, 2, 3, 4};
// counting the holders gives {1, 3, 4}. In the intersection that lacks its last input, the empty
// second set would already settle the outcome, yet the answer must still be none.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetAlgebra,
    ::testing::Values(SetAlgebraCase { "ExactlyOneOfThree",
                                       VKTComputationQueryOperationSetExactlyOne,
                                       { Ints { 1, 2 }, Ints { 2, 3 }, Ints { 2, 4 } },
                                       Ints { 1, 3, 4 } },
                      SetAlgebraCase { "ExactlyOneLeavesOutWhatTwoHold",
                                       VKTComputationQueryOperationSetExactlyOne,
                                       { Ints { 1, 5 }, Ints { 1 }, Ints {} },
                                       Ints { 5 } },
                      SetAlgebraCase { "DifferenceOfThree",
                                       VKTComputationQueryOperationSetDifference,
                                       { Ints { 1, 2, 3 }, Ints { 2 }, Ints { 3 } },
                                       Ints { 1 } },
                      SetAlgebraCase { "DifferenceOfDisjointSets",
                                       VKTComputationQueryOperationSetDifference,
                                       { Ints { 1, 2 }, Ints { 3 } },
                                       Ints { 1, 2 } },
                      SetAlgebraCase { "IntersectionOfThree",
                                       VKTComputationQueryOperationSetIntersect,
                                       { Ints { 1, 2, 3 }, Ints { 2, 3 }, Ints { 3, 4 } },
                                       Ints { 3 } },
                      SetAlgebraCase { "IntersectionWithAnEmptySet",
                                       VKTComputationQueryOperationSetIntersect,
                                       { Ints { 1, 2 }, Ints {} },
                                       Ints {} },
                      SetAlgebraCase { "UnionOfThree",
                                       VKTComputationQueryOperationSetUnion,
                                       { Ints { 1 }, Ints { 2 }, Ints { 1, 4 } },
                                       Ints { 1, 2, 4 } },
                      SetAlgebraCase { "UnionMissingASubResult",
                                       VKTComputationQueryOperationSetUnion,
                                       { Ints { 1 }, std::nullopt },
                                       std::nullopt },
                      SetAlgebraCase { "IntersectionMissingTheLastSubResult",
                                       VKTComputationQueryOperationSetIntersect,
                                       { Ints { 1 }, Ints {}, std::nullopt },
                                       std::nullopt },
                      SetAlgebraCase { "DifferenceMissingTheFirstSubResult",
                                       VKTComputationQueryOperationSetDifference,
                                       { std::nullopt, Ints { 1 } },
                                       std::nullopt },
                      SetAlgebraCase { "ExactlyOneMissingASubResult",
                                       VKTComputationQueryOperationSetExactlyOne,
                                       { Ints { 1 }, std::nullopt },
                                       std::nullopt }),
    [](const ::testing::TestParamInfo<SetAlgebraCase> &info) { return info.param.name; });

// --- One project, one table per family ---------------------------------------------------

/*
    doc1: layer1 with q1, q2, q3; doc2: layer2 with q4.
    Codes k1 … k8, smart code s (defined as the quotations {q3}); code tree by the transitive
    relation "isa": k3→k1, k4→k3, k6→k1, k7→k8, k8→k7; k5→k1 by the plain relation "near".
    Codings k1→q1, k1→q2, k2→q2. Quotation link q1→q4. Memos m1, m2: m1→k1, m1→q3, m1→m2.
    Groups: g1 documents {doc1}; g2 codes {k1, k2}; smart document group gs = {doc2}.
    User u created k2.
*/
class ProjectCalculation : public CalculationStore
{
public:
    // Builds the project described above and does not save it, so the families are calculated over
    // entities that are still unsaved changes in the context.
    ProjectCalculation()
    {
        auto *doc1 = named<VKTDocument>(u"doc1"_s);
        auto *doc2 = named<VKTDocument>(u"doc2"_s);
        doc1->setNumberValue(1);
        doc2->setNumberValue(2);
        auto *layer1 = named<VKTLayer>(u"layer1"_s);
        auto *layer2 = named<VKTLayer>(u"layer2"_s);
        layer1->setDocument(doc1);
        layer2->setDocument(doc2);
        for (const QString &name : { u"q1"_s, u"q2"_s, u"q3"_s })
            named<VKTQuotation>(name)->setLayer(layer1);
        named<VKTQuotation>(u"q4"_s)->setLayer(layer2);

        for (int i = 1; i <= 8; ++i)
            named<VKTTag>(u"k%1"_s.arg(i));
        auto *smart = named<VKTTag>(u"s"_s);
        // The stored query term gets no content here. Setting it makes the code a smart one, while
        // the definition used for calculating is the term entered in entityTerms at the end of the
        // constructor.
        smart->setQueryTerm(VKTQueryTerm::insertInManagedObjectContext(context()));

        auto *isa = named<VKTRelation>(u"isa"_s);
        isa->setRelationTypeValue(VKTRelationTypeTagTag);
        // The flag decides whether the code tree follows a link of this relation. The second
        // relation has it switched off, so its link k5→k1 counts as a link between codes but not
        // as a parent.
        isa->setTransitiveValue(true);
        auto *near = named<VKTRelation>(u"near"_s);
        near->setRelationTypeValue(VKTRelationTypeTagTag);
        near->setTransitiveValue(false);
        // The link is registered under a name such as "k3->k1", which is how the rows about links
        // name their expected entities. Both codes must exist before it is called.
        auto codeLink = [&](const QString &source, const QString &target, VKTRelation *relation) {
            auto *link = named<VKTTagTagLink>(source + u"->"_s + target);
            link->setSource(tag(source));
            link->setTarget(tag(target));
            link->setRelation(relation);
        };
        codeLink(u"k3"_s, u"k1"_s, isa);
        codeLink(u"k4"_s, u"k3"_s, isa);
        codeLink(u"k6"_s, u"k1"_s, isa);
        // These two links form a cycle that is not connected to the tree under k1, so a walk that
        // fails to end shows up in the row about k7 alone.
        codeLink(u"k7"_s, u"k8"_s, isa);
        codeLink(u"k8"_s, u"k7"_s, isa);
        codeLink(u"k5"_s, u"k1"_s, near);

        // Codings are named by their ends in the same way as code links, for example "k1->q2".
        auto coding = [&](const QString &code, const QString &quotation) {
            auto *link = named<VKTTagQuotationLink>(code + u"->"_s + quotation);
            link->setSource(tag(code));
            link->setTarget(quote(quotation));
        };
        coding(u"k1"_s, u"q1"_s);
        coding(u"k1"_s, u"q2"_s);
        coding(u"k2"_s, u"q2"_s);
        // Made in one direction only. The row that starts from q4 therefore has to find q1 through
        // the link's target end.
        auto *quotationLink = named<VKTQuotationQuotationLink>(u"q1->q4"_s);
        quotationLink->setSource(quote(u"q1"_s));
        quotationLink->setTarget(quote(u"q4"_s));

        auto *m1 = named<VKTMemo>(u"m1"_s);
        auto *m2 = named<VKTMemo>(u"m2"_s);
        auto *memoCode = named<VKTMemoTagLink>(u"m1->k1"_s);
        memoCode->setSource(m1);
        memoCode->setTarget(tag(u"k1"_s));
        auto *memoQuotation = named<VKTMemoQuotationLink>(u"m1->q3"_s);
        memoQuotation->setSource(m1);
        memoQuotation->setTarget(quote(u"q3"_s));
        auto *memoMemo = named<VKTMemoMemoLink>(u"m1->m2"_s);
        memoMemo->setSource(m1);
        memoMemo->setTarget(m2);

        auto *g1 = named<VKTEntityGroup>(u"g1"_s);
        // The item type says which of the group's member sets counts, so it has to agree with the
        // set filled on the next line.
        g1->setItemEntityTypeValue(VKTEntityTypeDocument);
        g1->includedDocumentsSet().add(doc1);
        auto *g2 = named<VKTEntityGroup>(u"g2"_s);
        g2->setItemEntityTypeValue(VKTEntityTypeTag);
        g2->includedTagsSet().add(tag(u"k1"_s));
        g2->includedTagsSet().add(tag(u"k2"_s));
        auto *gs = named<VKTEntityGroup>(u"gs"_s);
        gs->setItemEntityTypeValue(VKTEntityTypeDocument);
        // No documents are added to this group. Its member doc2 can come only from its defining
        // term, so a row that finds doc2 through gs proves that the definition was used.
        gs->setQueryTerm(VKTQueryTerm::insertInManagedObjectContext(context()));

        auto *user = named<VKTUser>(u"u"_s);
        tag(u"k2"_s)->setCreatingUser(user);

        // Must stay after the quotations and documents are made, because an identity reads the
        // object ID at once. This enters the terms only; their results reach the map when evaluate
        // runs.
        entityTerms.insert(smart->objectID(), identity(u"q3"_s, calcType(VKTEntityTypeQuotation)));
        entityTerms.insert(gs->objectID(), identity(u"doc2"_s, calcType(VKTEntityTypeDocument)));
    }

    // Gives null when the name is unknown or belongs to another kind of entity. The constructor
    // uses the result without a check, so a code must be made before it is linked.
    VKTTag *tag(const QString &name) const { return dynamic_cast<VKTTag *>((*this)[name]); }
    VKTQuotation *quote(const QString &name) const
    {
        return dynamic_cast<VKTQuotation *>((*this)[name]);
    }
};

struct FamilyCase
{
    const char *name;
    // A function and not a finished term, because the rows are made before the fixture that owns
    // the project exists. The test calls it with its own project.
    std::function<VKTComputationQueryTermPointer(ProjectCalculation &)> build;
    QStringList expected;
};

// Shared by the tables for groups, documents, links, related objects and the code tree, each row
// with a project of its own.
class Families : public ::testing::TestWithParam<FamilyCase>
{
protected:
    ProjectCalculation project;
};

TEST_P(Families, SelectTheEntitiesOfTheRow)
{
    // Builds the term first and then evaluates it, so the caches are refreshed after the whole
    // project is in place.
    const VKTResultIDs result = project.evaluate(GetParam().build(project));
    // Stops here on null, because namesOf would turn a missing answer into an empty list and a row
    // expecting nothing could pass by mistake.
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(project.namesOf(result), GetParam().expected);
}

using Project = ProjectCalculation;
using SubTerm = std::function<VKTComputationQueryTermPointer(Project &)>;

// A term of \a resultType with operation \a operation over the identities of \a names.
std::function<VKTComputationQueryTermPointer(Project &)>
over(VKTResultType resultType, quint64 operation, QStringList names, VKTResultType inputType)
{
    // Captures by copy, since the function runs long after the arguments of this call are gone.
    // The names become entities only then, through the project that is passed in.
    return [=](Project &p) {
        return p.term(resultType, operation, { p.identities(names, inputType) });
    };
}

const VKTResultType documents = calcType(VKTEntityTypeDocument);
const VKTResultType quotations = calcType(VKTEntityTypeQuotation);
const VKTResultType memos = calcType(VKTEntityTypeMemo);
const VKTResultType codes = calcType(VKTEntityTypeTag);
const VKTResultType users = calcType(VKTEntityTypeUser);
// A group type names the kind of its members in the second field. Without it, groups of documents
// and groups of codes would have the same result type.
const VKTResultType documentGroups
    = VKTResultType { VKTEntityTypeGroup, VKTEntityTypeDocument, 0, 0 };
const VKTResultType codeGroups = VKTResultType { VKTEntityTypeGroup, VKTEntityTypeTag, 0, 0 };
// For links the third field holds the link kind, which separates codings from links between codes.
const VKTResultType codings = VKTResultType { VKTEntityTypeLink, 0, VKTLinkTypeTagQuotation, 0 };
const VKTResultType codeLinks = VKTResultType { VKTEntityTypeLink, 0, VKTLinkTypeTagTag, 0 };
// For relations the fourth field holds the relation kind.
const VKTResultType codeRelations
    = VKTResultType { VKTEntityTypeRelation, 0, 0, VKTRelationTypeTagTag };

using Names = QStringList;

// In the second row g1 gives doc1 from its stored members and gs gives doc2 from its definition,
// and the answer joins both. The last row goes the other way: doc2 is in no stored member set, so
// gs is found only because the result of its definition contains doc2.
INSTANTIATE_TEST_SUITE_P(
    Groups, Families,
    ::testing::Values(FamilyCase { "MembersOfAGroup",
                                   over(documents, VKTComputationQueryOperationMemberOfGroup,
                                        { u"g1"_s }, documentGroups),
                                   Names { u"doc1"_s } },
                      FamilyCase { "MembersOfASmartGroupAreItsDefinition",
                                   over(documents, VKTComputationQueryOperationMemberOfGroup,
                                        { u"g1"_s, u"gs"_s }, documentGroups),
                                   Names { u"doc1"_s, u"doc2"_s } },
                      FamilyCase { "GroupsOfACode",
                                   over(codeGroups, VKTComputationQueryOperationGroupContains,
                                        { u"k2"_s }, codes),
                                   Names { u"g2"_s } },
                      FamilyCase { "SmartGroupsSharingAMember",
                                   over(documentGroups, VKTComputationQueryOperationGroupContains,
                                        { u"doc2"_s }, documents),
                                   Names { u"gs"_s } }),
    [](const ::testing::TestParamInfo<FamilyCase> &info) { return info.param.name; });

// Documents and quotations are not linked directly; the path runs through the layer. doc1 reaches
// q1, q2 and q3 through layer1, and q1 and q4 lead back through layer1 and layer2 to two different
// documents.
INSTANTIATE_TEST_SUITE_P(
    Documents, Families,
    ::testing::Values(FamilyCase { "QuotationsOfADocument",
                                   over(quotations, VKTComputationQueryOperationMemberOfDocument,
                                        { u"doc1"_s }, documents),
                                   Names { u"q1"_s, u"q2"_s, u"q3"_s } },
                      FamilyCase { "DocumentsOfQuotations",
                                   over(documents, VKTComputationQueryOperationDocumentContains,
                                        { u"q1"_s, u"q4"_s }, quotations),
                                   Names { u"doc1"_s, u"doc2"_s } }),
    [](const ::testing::TestParamInfo<FamilyCase> &info) { return info.param.name; });

// Links between entities of the same kind count from both ends: k3 is the source of k3→k1 and the
// target of k4→k3, so the answer is k1 and k4, without k3 itself. No coding points at q3, so s is
// found there only through its definition. In the row with s and k2, q3 comes from that definition
// and q2 from the stored coding k2→q2.
INSTANTIATE_TEST_SUITE_P(
    Links, Families,
    ::testing::Values(
        FamilyCase { "QuotationsOfACode",
                     over(quotations, VKTComputationQueryOperationHasLinkToTag, { u"k1"_s }, codes),
                     Names { u"q1"_s, u"q2"_s } },
        FamilyCase {
            "QuotationsOfASmartCodeAreItsDefinition",
            over(quotations, VKTComputationQueryOperationHasLinkToTag, { u"s"_s, u"k2"_s }, codes),
            Names { u"q2"_s, u"q3"_s } },
        FamilyCase { "MemosOfACode",
                     over(memos, VKTComputationQueryOperationHasLinkToTag, { u"k1"_s }, codes),
                     Names { u"m1"_s } },
        FamilyCase { "CodesLinkedToACodeEitherWay",
                     over(codes, VKTComputationQueryOperationHasLinkToTag, { u"k3"_s }, codes),
                     Names { u"k1"_s, u"k4"_s } },
        FamilyCase {
            "CodesOfAQuotation",
            over(codes, VKTComputationQueryOperationHasLinkToQuotation, { u"q2"_s }, quotations),
            Names { u"k1"_s, u"k2"_s } },
        FamilyCase {
            "SmartCodeSharingAQuotation",
            over(codes, VKTComputationQueryOperationHasLinkToQuotation, { u"q3"_s }, quotations),
            Names { u"s"_s } },
        FamilyCase { "QuotationsLinkedToAQuotationEitherWay",
                     over(quotations, VKTComputationQueryOperationHasLinkToQuotation, { u"q4"_s },
                          quotations),
                     Names { u"q1"_s } },
        FamilyCase {
            "MemosOfAQuotation",
            over(memos, VKTComputationQueryOperationHasLinkToQuotation, { u"q3"_s }, quotations),
            Names { u"m1"_s } },
        FamilyCase {
            "QuotationsOfAMemo",
            over(quotations, VKTComputationQueryOperationHasLinkToMemo, { u"m1"_s }, memos),
            Names { u"q3"_s } },
        FamilyCase { "MemosLinkedToAMemoEitherWay",
                     over(memos, VKTComputationQueryOperationHasLinkToMemo, { u"m2"_s }, memos),
                     Names { u"m1"_s } },
        FamilyCase { "CodesOfAMemo",
                     over(codes, VKTComputationQueryOperationHasLinkToMemo, { u"m1"_s }, memos),
                     Names { u"k1"_s } }),
    [](const ::testing::TestParamInfo<FamilyCase> &info) { return info.param.name; });

// The rows about link ends answer the links and not the entities they join, so the expected names
// are those of the links. From k1 as source the codings are k1->q1 and k1->q2; the links that end
// at k1 are of other kinds and stay out. The complement is taken against all documents, so leaving
// out doc1 gives doc2. The last row has no input, hence a function of its own in place of over.
INSTANTIATE_TEST_SUITE_P(
    RelatedObjects, Families,
    ::testing::Values(
        FamilyCase { "CodesOfACreatingUser",
                     over(codes, VKTComputationQueryOperationCreatingUser, { u"u"_s }, users),
                     Names { u"k2"_s } },
        FamilyCase { "CodingsFromACode",
                     over(codings, VKTComputationQueryOperationLinkSource, { u"k1"_s }, codes),
                     Names { u"k1->q1"_s, u"k1->q2"_s } },
        FamilyCase { "CodingsOfAQuotation",
                     over(codings, VKTComputationQueryOperationLinkTarget, { u"q2"_s }, quotations),
                     Names { u"k1->q2"_s, u"k2->q2"_s } },
        FamilyCase {
            "CodeLinksOfARelation",
            over(codeLinks, VKTComputationQueryOperationRelation, { u"near"_s }, codeRelations),
            Names { u"k5->k1"_s } },
        FamilyCase {
            "ComplementOfADocument",
            over(documents, VKTComputationQueryOperationSetComplement, { u"doc1"_s }, documents),
            Names { u"doc2"_s } },
        FamilyCase { "AllDocuments",
                     [](Project &p) { return p.term(documents, VKTComputationQueryOperationAll); },
                     Names { u"doc1"_s, u"doc2"_s } }),
    [](const ::testing::TestParamInfo<FamilyCase> &info) { return info.param.name; });

// From k1 the walk finds k3 and k6, then k4 below k3; k5 hangs on the plain relation and stays
// out. Ancestors and descendants include the starting code. From k7 it reaches k8, whose child is
// k7 again, and it must stop there. Siblings of k3 are the children of its parent k1, so k3 and
// k6. With no parent, k1 answers just itself.
INSTANTIATE_TEST_SUITE_P(
    CodeTree, Families,
    ::testing::Values(
        FamilyCase {
            "DescendantsFollowOnlyTransitiveLinks",
            over(codes, VKTComputationQueryOperationAllDescendantsOfTag, { u"k1"_s }, codes),
            Names { u"k1"_s, u"k3"_s, u"k4"_s, u"k6"_s } },
        FamilyCase { "AncestorsIncludeTheCode",
                     over(codes, VKTComputationQueryOperationAllAncestorsOfTag, { u"k4"_s }, codes),
                     Names { u"k1"_s, u"k3"_s, u"k4"_s } },
        FamilyCase {
            "ACycleEndsWithBothCodes",
            over(codes, VKTComputationQueryOperationAllDescendantsOfTag, { u"k7"_s }, codes),
            Names { u"k7"_s, u"k8"_s } },
        FamilyCase { "SiblingsShareATransitiveParent",
                     over(codes, VKTComputationQueryOperationSiblingsOfTag, { u"k3"_s }, codes),
                     Names { u"k3"_s, u"k6"_s } },
        FamilyCase { "ACodeWithoutParentIsItsOwnSibling",
                     over(codes, VKTComputationQueryOperationSiblingsOfTag, { u"k1"_s }, codes),
                     Names { u"k1"_s } }),
    [](const ::testing::TestParamInfo<FamilyCase> &info) { return info.param.name; });

// --- Inputs that are not there yet --------------------------------------------------------

struct MissingInputCase
{
    const char *name;
    std::function<VKTComputationQueryTermPointer(ProjectCalculation &)> build;
};

class MissingInputs : public ::testing::TestWithParam<MissingInputCase>
{
protected:
    ProjectCalculation project;
};

TEST_P(MissingInputs, AnswerNone)
{
    // Some rows plant a result in the map while building, so this has to run before the
    // calculation reads the map.
    const auto term = GetParam().build(project);
    // The caches are brought up to date so that a null answer comes from the missing results and
    // not from caches that were never filled.
    project.refreshCaches();
    // The defining terms and sub-terms have no results in the map.
    EXPECT_TRUE(term->calculateResultIDsInContext(project.context(), project.entityTerms,
                                                  project.preliminary)
                    .isNull());
}

// The rows made with over have no result at all for their input. The ones with a function of their
// own supply part of what is needed, to show that a partly known input is not enough either.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingInputs,
    ::testing::Values(
        MissingInputCase { "MemberOfGroup",
                           over(documents, VKTComputationQueryOperationMemberOfGroup, { u"g1"_s },
                                documentGroups) },
        MissingInputCase { "MemberOfDocument",
                           over(quotations, VKTComputationQueryOperationMemberOfDocument,
                                { u"doc1"_s }, documents) },
        MissingInputCase {
            "HasLinkToMemo",
            over(codes, VKTComputationQueryOperationHasLinkToMemo, { u"m1"_s }, memos) },
        MissingInputCase {
            "CreatingUser",
            over(codes, VKTComputationQueryOperationCreatingUser, { u"u"_s }, users) },
        MissingInputCase {
            "Complement",
            over(documents, VKTComputationQueryOperationSetComplement, { u"doc1"_s }, documents) },
        MissingInputCase {
            "Descendants",
            over(codes, VKTComputationQueryOperationAllDescendantsOfTag, { u"k1"_s }, codes) },
        MissingInputCase { "CooccurrenceWithOneOperandKnown",
                           [](Project &p) {
                               auto a = p.identity(u"q1"_s, quotations);
                               // Gives the first operand its true result and leaves the second
                               // without one. An operation that looked only at its first operand
                               // would wrongly get past this.
                               p.preliminary.insert(
                                   a, VKTResultIDs::single(a->arguments().first().objectIDValue()));
                               return p.term(quotations,
                                             VKTComputationQueryOperationQuotationCooccurrence,
                                             { a, p.identity(u"q2"_s, quotations) });
                           } },
        MissingInputCase {
            "SmartGroupWithoutItsDefinedResult",
            [](Project &p) {
                auto groups = p.identity(u"gs"_s, documentGroups);
                // The group itself is known here, so the one thing lacking is the result of its
                // defining term. The answer must be none and not a group without members, which
                // would look like a settled result.
                p.preliminary.insert(
                    groups, VKTResultIDs::single(groups->arguments().first().objectIDValue()));
                return p.term(documents, VKTComputationQueryOperationMemberOfGroup, { groups });
            } },
        MissingInputCase {
            "SmartCodeWithoutItsDefinedResult",
            [](Project &p) {
                auto quotation = p.identity(u"q2"_s, quotations);
                // q2 has the stored codings k1→q2 and k2→q2, so a partial answer would be
                // possible. It must still be none, because nobody can tell whether s holds q2
                // until the result of its definition is known.
                p.preliminary.insert(
                    quotation,
                    VKTResultIDs::single(quotation->arguments().first().objectIDValue()));
                return p.term(codes, VKTComputationQueryOperationHasLinkToQuotation, { quotation });
            } },
        MissingInputCase { "UnknownOperation", [](Project &p) { return p.term(codes, 41); } }),
    [](const ::testing::TestParamInfo<MissingInputCase> &info) { return info.param.name; });

// Neither operation needs an input, so both get empty maps and the caches are not refreshed. An
// undefined term counts as answered: it gives an empty set, not none.
TEST(ResultCalculation, EmptyAndUndefinedTermsAnswerTheEmptySet)
{
    CalculationStore store;
    // The casts give both enumerators the type that the term factory takes, which also lets them
    // share one list.
    for (const quint64 operation : { quint64(VKTComputationQueryOperationEmpty),
                                     quint64(VKTComputationQueryOperationUndefined) }) {
        const VKTResultIDs result = store.term(calcType(VKTEntityTypeTag), operation)
                                        ->calculateResultIDsInContext(store.context(), {}, {});
        ASSERT_FALSE(result.isNull());
        EXPECT_TRUE(result.isEmpty());
    }
}

// Operations whose answer is not settled or not built yet: the empty set and a soft assertion.
TEST(ResultCalculation, UnsettledOperationsAnswerTheEmptySetWithASoftAssertion)
{
    ProjectCalculation project;
    // over returns a builder, which is called at once here because the project already exists.
    const auto documentsOfCodes
        = over(documents, VKTComputationQueryOperationHasLinkToTag, { u"k1"_s }, codes)(project);
    // Text contents are the presentation's, which this suite does not install.
    const auto names
        = project.term(calcType(VKTEntityTypeMemo), VKTComputationQueryOperationTextContent, {},
                       { VKTQueryArgument::number(4), VKTQueryArgument::number(0),
                         VKTQueryArgument::string(u"k1"_s) });
    struct Expectation
    {
        VKTComputationQueryTermPointer term;
        // A fragment of the expected message. It is looked for anywhere in a line, so whatever the
        // assertion appends, such as the offending type, is not compared.
        QString message;
    };
    for (const Expectation &expectation :
         { Expectation { documentsOfCodes, u"FAILED ASSERTION: Unexpected result type: "_s },
           Expectation { names, u"FAILED ASSERTION: operation not available"_s } }) {
        // Made anew for each term and before its evaluation, so a message from the first term
        // cannot satisfy the check for the second.
        Platform::CapturingDiagnosticsSink sink;
        // evaluate computes the identity of k1 first. The input is therefore present, and the
        // empty set comes from the operation itself; a missing input would have given null.
        const VKTResultIDs result = project.evaluate(expectation.term);
        // The assertion is soft: it is reported, the calculation carries on, and the result is an
        // answer that may be stored.
        ASSERT_FALSE(result.isNull());
        EXPECT_TRUE(result.isEmpty());
        bool reported = false;
        for (const auto &line : sink.lines())
            reported = reported || line.message.contains(expectation.message);
        EXPECT_TRUE(reported) << expectation.message.toStdString();
    }
}

// A store error is not an answer: the term keeps its previous result and stays invalid.
TEST(ResultCalculation, AFailedFetchAnswersNone)
{
    CalculationStore store;
    // Built through a working store and then calculated in another context below. The context to
    // fetch from is handed over with each calculation, which is what makes this split possible.
    const auto all = store.term(calcType(VKTEntityTypeDocument), VKTComputationQueryOperationAll);
    // A context without a store fails every fetch.
    const auto storeless = Platform::ManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    // In place before the failing calculation, so that its message is captured.
    Platform::CapturingDiagnosticsSink sink;
    // An empty set here would claim that there are no documents. Null tells the caller that
    // nothing is known.
    EXPECT_TRUE(all->calculateResultIDsInContext(storeless.get(), {}, {}).isNull());
    bool reported = false;
    // Compares the beginning only, because the text of the store's error follows it.
    for (const auto &line : sink.lines())
        reported
            = reported || line.message.startsWith(u"Unable to fetch Document for a query term:"_s);
    EXPECT_TRUE(reported);
    // The next calculation starts afresh.
    EXPECT_FALSE(all->calculateResultIDsInContext(store.context(), {}, {}).isNull());
}

// --- Quotations of documents, saved and changed since ---------------------------------------

/*
    Saved: doc1 with layer1a {q1, q2} and layer1b {q3}; doc2 without layers; doc3 with
    layer3 {q4}; doc4 with layer4 {q5}; doc6 with layer6 {q8}.
    Since: q2 moved to layer3, q3 deleted, doc4 deleted, layer6 deleted; doc2 has a new layer5
    {q6}; doc5 is new with layer7 {q7}; doc7 is new without layers.
*/
class DocumentStore : public CalculationStore
{
public:
    // Works in two steps, a save and then changes that stay unsaved. The stored rows and the
    // context therefore disagree, and a query that reads just one of the two gives wrong
    // quotations.
    DocumentStore()
    {
        auto *doc1 = document(u"doc1"_s, 1);
        auto *doc2 = document(u"doc2"_s, 2);
        auto *doc3 = document(u"doc3"_s, 3);
        auto *doc4 = document(u"doc4"_s, 4);
        auto *doc6 = document(u"doc6"_s, 6);
        // The second call with the name layer1a gets the same layer back, so q1 and q2 share it.
        place(u"q1"_s, layer(u"layer1a"_s, doc1));
        place(u"q2"_s, layer(u"layer1a"_s, doc1));
        place(u"q3"_s, layer(u"layer1b"_s, doc1));
        auto *layer3 = layer(u"layer3"_s, doc3);
        place(u"q4"_s, layer3);
        place(u"q5"_s, layer(u"layer4"_s, doc4));
        place(u"q8"_s, layer(u"layer6"_s, doc6));
        // Not a fatal assertion, since those return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(context()->save());

        // In the store q2 still belongs to doc1. The answer for doc1 must drop it and the answer
        // for doc3 must gain it.
        dynamic_cast<VKTQuotation *>((*this)[u"q2"_s])->setLayer(layer3);
        context()->deleteObject((*this)[u"q3"_s]);
        // Only the document is deleted here. Its quotation q5 is not touched directly and must
        // still not be found through doc4.
        context()->deleteObject(doc4);
        // The opposite case: doc6 stays and its only layer goes, so the document is valid but has
        // nothing left to answer.
        context()->deleteObject((*this)[u"layer6"_s]);
        // doc2 was saved without layers, so both the layer and q6 are known to the context alone.
        place(u"q6"_s, layer(u"layer5"_s, doc2));
        place(u"q7"_s, layer(u"layer7"_s, document(u"doc5"_s, 5)));
        document(u"doc7"_s, 7);
        // Lets the context take in the pending deletions and relationship changes before anything
        // is asked of it. It does not save them.
        context()->processPendingChanges();
    }
    VKTDocument *document(const QString &name, int number)
    {
        auto *made = named<VKTDocument>(name);
        made->setNumberValue(number);
        return made;
    }
    // Looks the name up first and makes a layer only if there is none, so several quotations can
    // be placed in one layer by naming it again.
    VKTLayer *layer(const QString &name, VKTDocument *document)
    {
        auto *made = byName.contains(name) ? dynamic_cast<VKTLayer *>(byName.value(name))
                                           : named<VKTLayer>(name);
        made->setDocument(document);
        return made;
    }
    // Makes a new quotation every time, unlike layer, so a name is placed once. Moving an existing
    // quotation is done on the entity, as with q2 above.
    void place(const QString &name, VKTLayer *layer) { named<VKTQuotation>(name)->setLayer(layer); }
};

struct DocumentCase
{
    const char *name;
    // Several names become a union of identities, so a row can ask for one document or many with
    // the same operation.
    QStringList documents;
    QStringList expected;
};

class QuotationsOfDocuments : public ::testing::TestWithParam<DocumentCase>
{
protected:
    DocumentStore store;
};

// The caches are refreshed after the unsaved changes have been made, because evaluate runs once
// the fixture is complete.
TEST_P(QuotationsOfDocuments, FollowTheLayersAsTheyStand)
{
    const VKTResultType quotations = calcType(VKTEntityTypeQuotation);
    const auto term
        = store.term(quotations, VKTComputationQueryOperationMemberOfDocument,
                     { store.identities(GetParam().documents, calcType(VKTEntityTypeDocument)) });
    const VKTResultIDs result = store.evaluate(term);
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(store.namesOf(result), GetParam().expected);
}

// doc1 had q1, q2 and q3 when saved; q2 has moved and q3 is deleted, which leaves q1. doc3 had q4
// and gains q2. A document that is deleted, has lost its layer or never had one gives an empty
// set, not none. The last row asks for all seven at once and must give the same quotations as the
// single rows together.
INSTANTIATE_TEST_SUITE_P(
    Documents, QuotationsOfDocuments,
    ::testing::Values(
        DocumentCase { "SeveralLayersOneDeletedQuotationOneMovedAway", { u"doc1"_s }, { u"q1"_s } },
        DocumentCase { "SavedWithoutLayersGainingOne", { u"doc2"_s }, { u"q6"_s } },
        DocumentCase { "AQuotationMovedIn", { u"doc3"_s }, { u"q2"_s, u"q4"_s } },
        DocumentCase { "DeletedDocument", { u"doc4"_s }, {} },
        DocumentCase { "NewDocument", { u"doc5"_s }, { u"q7"_s } },
        DocumentCase { "DeletedLayer", { u"doc6"_s }, {} },
        DocumentCase { "NewDocumentWithoutLayers", { u"doc7"_s }, {} },
        DocumentCase {
            "Together",
            { u"doc1"_s, u"doc2"_s, u"doc3"_s, u"doc4"_s, u"doc5"_s, u"doc6"_s, u"doc7"_s },
            { u"q1"_s, u"q2"_s, u"q4"_s, u"q6"_s, u"q7"_s } }),
    [](const ::testing::TestParamInfo<DocumentCase> &info) { return info.param.name; });

// --- Positions over saved text quotations ----------------------------------------------------

/*
    doc1: a [0,5), b [5,10), in [1,3), wide [0,10), long [3,8); doc2: other [0,5).
*/
class PositionStore : public CalculationStore
{
public:
    // The calls below give a start and a length, while the ranges above give a start and an end: b
    // is 5 with length 5, so [5,10), and long is 3 with length 5, so [3,8). The positions must be
    // saved before a test runs.
    PositionStore()
    {
        auto *doc1 = named<VKTDocument>(u"doc1"_s);
        doc1->setNumberValue(1);
        auto *doc2 = named<VKTDocument>(u"doc2"_s);
        doc2->setNumberValue(2);
        auto *layer1 = named<VKTLayer>(u"layer1"_s);
        layer1->setDocument(doc1);
        auto *layer2 = named<VKTLayer>(u"layer2"_s);
        layer2->setDocument(doc2);
        place(u"a"_s, layer1, 0, 5);
        place(u"b"_s, layer1, 5, 5);
        place(u"in"_s, layer1, 1, 2);
        place(u"wide"_s, layer1, 0, 10);
        place(u"long"_s, layer1, 3, 5);
        place(u"other"_s, layer2, 0, 5);
        // The co-occurrence map reads the stored state.
        EXPECT_TRUE(context()->save());
    }
    // Writes the same span in two forms: the HTML range takes start and end offsets, the natural
    // range takes start and length. For in, 1 and 2 become the offsets 1 and 3. The two have to
    // agree, and the offsets must fit into 32 bits.
    void place(const QString &name, VKTLayer *layer, quint64 location, quint64 length)
    {
        auto *quotation = named<VKTQuotation>(name);
        quotation->setLayer(layer);
        const auto locator = VKTTextLocator::locatorWithHTMLRange(
            VKTHTMLRangeMakeWithTextOffsetsInElement(1, quint32(location),
                                                     quint32(location + length)),
            VKTNaturalRangeMake(location, length));
        // The quotation receives a plain pointer, while the local smart pointer keeps the locator
        // alive for the whole call.
        quotation->setLocatorObject(locator.get());
    }
};

struct PositionCase
{
    const char *name;
    quint64 operation;
    // The operand the answer is chosen from. The second one only supplies the quotations to
    // compare with and adds nothing to the result.
    QStringList a;
    QStringList b;
    // Used by the rows about following and preceding. In the others it is a filler and never
    // reaches the term.
    qint64 distance;
    QStringList expected;
};

class Positions : public ::testing::TestWithParam<PositionCase>
{
protected:
    PositionStore store;
};

TEST_P(Positions, SelectTheQuotationsOfTheFirstOperand)
{
    const PositionCase &c = GetParam();
    const VKTResultType quotations = calcType(VKTEntityTypeQuotation);
    VKTQueryArguments arguments;
    // The distance is an argument of these two operations alone, so terms for the others are built
    // without arguments.
    if (c.operation == VKTComputationQueryOperationQuotationFollows
        || c.operation == VKTComputationQueryOperationQuotationPrecedes)
        arguments.append(VKTQueryArgument::number(c.distance));
    // The order of the sub-terms matters: swapping them would turn "a precedes b" into "b precedes
    // a" and change which operand is selected from.
    const auto term = store.term(
        quotations, c.operation,
        { store.identities(c.a, quotations), store.identities(c.b, quotations) }, arguments);
    const VKTResultIDs result = store.evaluate(term);
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(store.namesOf(result), c.expected);
}

using Quotations = QStringList;
// Equal bounds count as enclosing and as being enclosed, and a quotation co-occurs with itself. An
// overlap at one end needs the ranges to be shifted against each other, so it gives nothing here.
// Nor does a quotation follow or precede itself: a starts at 0, before its own end at 5, and even
// a distance of 100 does not change that.
INSTANTIATE_TEST_SUITE_P(
    SameQuotation, Positions,
    ::testing::Values(PositionCase { "Encloses",
                                     VKTComputationQueryOperationQuotationEncloses,
                                     { u"a"_s },
                                     { u"a"_s },
                                     0,
                                     Quotations { u"a"_s } },
                      PositionCase { "IsEnclosedBy",
                                     VKTComputationQueryOperationQuotationIsEnclosedBy,
                                     { u"a"_s },
                                     { u"a"_s },
                                     0,
                                     Quotations { u"a"_s } },
                      PositionCase { "Cooccurrence",
                                     VKTComputationQueryOperationQuotationCooccurrence,
                                     { u"a"_s },
                                     { u"a"_s },
                                     0,
                                     Quotations { u"a"_s } },
                      PositionCase { "OverlapAtStart",
                                     VKTComputationQueryOperationQuotationOverlapAtStart,
                                     { u"a"_s },
                                     { u"a"_s },
                                     0,
                                     Quotations {} },
                      PositionCase { "OverlapAtEnd",
                                     VKTComputationQueryOperationQuotationOverlapAtEnd,
                                     { u"a"_s },
                                     { u"a"_s },
                                     0,
                                     Quotations {} },
                      PositionCase { "Follows",
                                     VKTComputationQueryOperationQuotationFollows,
                                     { u"a"_s },
                                     { u"a"_s },
                                     100,
                                     Quotations {} },
                      PositionCase { "Precedes",
                                     VKTComputationQueryOperationQuotationPrecedes,
                                     { u"a"_s },
                                     { u"a"_s },
                                     100,
                                     Quotations {} }),
    [](const ::testing::TestParamInfo<PositionCase> &info) { return info.param.name; });

// Ranges are half-open and the distance limit is inclusive. a ends at 5 where b starts, a gap of
// 0; in ends at 3, a gap of 2, so it precedes b only with distance 2. Against long [3,8), b starts
// inside it and runs past its end, an overlap at b's start; a ends inside it, an overlap at a's
// end. in ends at 3 exactly where long starts, so they share nothing and do not co-occur.
INSTANTIATE_TEST_SUITE_P(
    OneDocument, Positions,
    ::testing::Values(PositionCase { "PrecedesTouchingAtDistanceZero",
                                     VKTComputationQueryOperationQuotationPrecedes,
                                     { u"a"_s, u"in"_s },
                                     { u"b"_s },
                                     0,
                                     Quotations { u"a"_s } },
                      PositionCase { "PrecedesWithinTheDistance",
                                     VKTComputationQueryOperationQuotationPrecedes,
                                     { u"a"_s, u"in"_s },
                                     { u"b"_s },
                                     2,
                                     Quotations { u"a"_s, u"in"_s } },
                      PositionCase { "FollowsTouchingAtDistanceZero",
                                     VKTComputationQueryOperationQuotationFollows,
                                     { u"b"_s, u"in"_s },
                                     { u"a"_s },
                                     0,
                                     Quotations { u"b"_s } },
                      PositionCase { "EnclosesWhatLiesInside",
                                     VKTComputationQueryOperationQuotationEncloses,
                                     { u"wide"_s, u"a"_s, u"b"_s },
                                     { u"in"_s },
                                     0,
                                     Quotations { u"a"_s, u"wide"_s } },
                      PositionCase { "IsEnclosedByWhatLiesAround",
                                     VKTComputationQueryOperationQuotationIsEnclosedBy,
                                     { u"in"_s, u"b"_s, u"long"_s },
                                     { u"a"_s },
                                     0,
                                     Quotations { u"in"_s } },
                      PositionCase { "OverlapAtStart",
                                     VKTComputationQueryOperationQuotationOverlapAtStart,
                                     { u"a"_s, u"b"_s, u"in"_s },
                                     { u"long"_s },
                                     0,
                                     Quotations { u"b"_s } },
                      PositionCase { "OverlapAtEnd",
                                     VKTComputationQueryOperationQuotationOverlapAtEnd,
                                     { u"a"_s, u"b"_s, u"in"_s },
                                     { u"long"_s },
                                     0,
                                     Quotations { u"a"_s } },
                      PositionCase { "CooccurrenceOfOverlappingQuotations",
                                     VKTComputationQueryOperationQuotationCooccurrence,
                                     { u"a"_s, u"b"_s, u"in"_s },
                                     { u"long"_s },
                                     0,
                                     Quotations { u"a"_s, u"b"_s } }),
    [](const ::testing::TestParamInfo<PositionCase> &info) { return info.param.name; });

// other has the same offsets as a, [0,5), so comparing offsets alone would make it enclose and
// co-occur with a. It also ends at 5 where b starts, well within the distance of 1000. The empty
// answers show that the document is part of the comparison.
INSTANTIATE_TEST_SUITE_P(
    OtherDocument, Positions,
    ::testing::Values(PositionCase { "NeverEncloses",
                                     VKTComputationQueryOperationQuotationEncloses,
                                     { u"other"_s },
                                     { u"a"_s },
                                     0,
                                     Quotations {} },
                      PositionCase { "NeverCooccurs",
                                     VKTComputationQueryOperationQuotationCooccurrence,
                                     { u"other"_s },
                                     { u"a"_s, u"wide"_s },
                                     0,
                                     Quotations {} },
                      PositionCase { "NeverPrecedes",
                                     VKTComputationQueryOperationQuotationPrecedes,
                                     { u"other"_s },
                                     { u"b"_s },
                                     1000,
                                     Quotations {} }),
    [](const ::testing::TestParamInfo<PositionCase> &info) { return info.param.name; });

} // namespace
