// Derived relationships of entities as cached computation terms. Cases: the tree of every
// family (a table), caching and the one identity term of the co-occurrence tree, the filtered
// co-occurrence term (kept per filter term, refused for a filter of codes), the members term
// following the group's item type, which terms a class's invalidation test consults, results
// after passes (linked quotations, co-occurring codes), and smart entities end to end: a smart
// code's new member reaches the quotation's linked codes, and a smart memo group's new member
// reaches the memo's groups; the relationships read and observed by key.

#include "QueryContextFixture.h"
#include "QueryTreeShape.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Validation/VKTRedundantCodingsMap.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Positions/VKTTextLocator.h"
#include "Query/VKTDocument+VKTQueries.h"
#include "Query/VKTEntity+VKTQueries.h"
#include "Query/VKTEntityGroup+VKTQueries.h"
#include "Query/VKTMemo+VKTQueries.h"
#include "Query/VKTNetwork+VKTQueries.h"
#include "Query/VKTQueryModelHooks.h"
#include "Query/VKTQuotation+VKTQueries.h"
#include "Query/VKTTag+VKTQueries.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Checks derived relationship terms in three ways: by the printed tree of a term, by comparing the
// pointers that repeated requests return, and by the results read from a populated project. Tests
// of plain results follow one order: insert entities and links, save, ask for the terms, settle,
// then read, since a term has no result before a pass has computed it. Reads of the valid forms
// compute what is due themselves and need no settle. The fixture supplies labelled entities, links
// and the tree printer; the parameterized class runs them over a table of getters and expected
// trees.
class DerivedRelationships : public QueryTest::QueryContextFixture
{
public:
    // Runs before every test, so the hooks are installed again and again in one process. They go
    // in ahead of the base set-up so that whatever it creates already finds them in place.
    void SetUp() override
    {
        VKTQueryModelHooks::install();
        QueryContextFixture::SetUp();
    }

    // Inserts an entity of class T and files its label under the object ID it has at that moment.
    // The tests that print trees do not save between this call and shape(), so the ID looked up is
    // the one stored here.
    template<class T> T *named(const QString &name)
    {
        T *entity = T::insertInManagedObjectContext(project());
        names.insert(entity->objectID(), name);
        return entity;
    }

    // Creates the link object by the entity name that belongs to the type and sets its two ends by
    // key. The ends are fetched again by object ID, which lets const entities be passed. Argument
    // order matters: a code is the source of its quotation link, a memo the source of its code
    // link. Nothing is saved here, so the caller must save or process pending changes.
    void link(VKTLinkType type, const VKTEntity *source, const VKTEntity *target)
    {
        Platform::ManagedObject *link = project()->insertNewObject(VKTEntityNameFromLinkType(type));
        link->setToOne(u"source"_s, project()->objectWithID(source->objectID()));
        link->setToOne(u"target"_s, project()->objectWithID(target->objectID()));
    }

    // Prints with this test's labels, so an expected tree can say [E] where an object ID would
    // differ between runs.
    QString shape(const VKTComputationQueryTermPointer &term)
    {
        return QueryTest::treeShape(term, names);
    }

    // Filled by named() and read by shape(). GoogleTest builds a new fixture object for every
    // test, so labels do not carry over and E can be used again in each row.
    QHash<Platform::ObjectID, QString> names;
};

// One row of the tree table. It holds a function that makes the term, not the term itself, because
// the table is initialized before any test has a project to insert entities into.
struct DerivedFamilyCase
{
    // Becomes the last part of the test's name, so it has to be unique in the table and may hold
    // only letters, digits and underscores.
    const char *name;
    // Called inside the test body with the running fixture; inserts the entity labelled E and
    // returns the term under test.
    std::function<VKTComputationQueryTermPointer(DerivedRelationships &)> term;
    // Sub-terms stand in parentheses and the label of an entity in brackets. The part after a
    // slash follows a group's item type: 11/3 for a group of documents, 11/8 for a group of codes.
    const char *expected;
};

class DerivedRelationshipTrees : public DerivedRelationships,
                                 public ::testing::WithParamInterface<DerivedFamilyCase>
{
};

TEST_P(DerivedRelationshipTrees, BuildsTheFamilysTree)
{
    // The row's function runs as the argument of shape(), so E is in the label map before the tree
    // is printed. No save or pass is needed, because the structure of a term does not depend on
    // its result.
    EXPECT_EQ(shape(GetParam().term(*this)), QString::fromUtf8(GetParam().expected));
}

// Deduces T from the getter's parameter, so the inserted entity always has the class the getter
// expects: a getter taking VKTTag * makes the row insert a VKTTag. This works for getters whose
// parameter is the concrete class to insert.
template<class T>
std::function<VKTComputationQueryTermPointer(DerivedRelationships &)>
derivedFamilyOf(VKTComputationQueryTermPointer (*getter)(T *))
{
    // The getter is captured by value, since the returned function is stored in the table and
    // outlives this call.
    return [getter](DerivedRelationships &t) { return getter(t.named<T>(u"E"_s)); };
}

// This getter serves several classes (codes and quotations are passed to it further down), so its
// parameter type cannot tell which entity to insert. The function settles on a memo.
VKTComputationQueryTermPointer derivedAllGroupsOfMemo(DerivedRelationships &t)
{
    return VKTEntityQueries::allGroupsComputationQueryTerm(t.named<VKTMemo>(u"E"_s));
}

// Makes a group of the given item type and returns either its members term or its quotations term,
// as the flag says.
VKTComputationQueryTermPointer derivedMembersOfGroup(DerivedRelationships &t, quint64 itemType,
                                                     bool quotations)
{
    auto *group = t.named<VKTEntityGroup>(u"E"_s);
    // Must come before the getter is called, since both terms take their form from the item type.
    group->setItemEntityTypeValue(itemType);
    return quotations ? VKTEntityGroupQueries::allQuotationsComputationQueryTerm(group)
                      : VKTEntityGroupQueries::allEntitiesComputationQueryTerm(group);
}

// Trees nest, so one family's tree recurs inside another's. The quotations of a code are
// 13:6(1:8[E]); its documents wrap that as 12:3(13:6(1:8[E])), and its document groups wrap the
// documents as 10:11/3(12:3(13:6(1:8[E]))). A change to an inner family therefore shows up in
// several rows.
const DerivedFamilyCase derivedFamilyCases[] = {
    { "EntityAllGroups", derivedAllGroupsOfMemo, "10:11/7(1:7[E])" },
    { "TagLinkedWithTags", derivedFamilyOf(&VKTTagQueries::linkedWithTagsComputationQueryTerm),
      "13:8(1:8[E])" },
    { "TagLinkedWithQuotations",
      derivedFamilyOf(&VKTTagQueries::linkedWithQuotationsComputationQueryTerm), "13:6(1:8[E])" },
    { "TagLinkedWithMemos", derivedFamilyOf(&VKTTagQueries::linkedWithMemosComputationQueryTerm),
      "13:7(1:8[E])" },
    { "TagMemberOfGroups", derivedFamilyOf(&VKTTagQueries::memberOfGroupsComputationQueryTerm),
      "10:11/8(1:8[E])" },
    { "TagLinkedInDocuments",
      derivedFamilyOf(&VKTTagQueries::linkedInDocumentsComputationQueryTerm),
      "12:3(13:6(1:8[E]))" },
    { "TagLinkedInDocumentGroups",
      derivedFamilyOf(&VKTTagQueries::linkedInDocumentGroupsComputationQueryTerm),
      "10:11/3(12:3(13:6(1:8[E])))" },
    { "TagCooccurringTags", derivedFamilyOf(&VKTTagQueries::cooccurringTagsComputationQueryTerm),
      "25:8(14:8(29:6(40:6,13:6(1:8[E]))),1:8[E])" },
    { "QuotationLinkedWithTags",
      derivedFamilyOf(&VKTQuotationQueries::linkedWithTagsComputationQueryTerm), "14:8(1:6[E])" },
    { "QuotationLinkedWithQuotations",
      derivedFamilyOf(&VKTQuotationQueries::linkedWithQuotationsComputationQueryTerm),
      "14:6(1:6[E])" },
    { "QuotationLinkedWithMemos",
      derivedFamilyOf(&VKTQuotationQueries::linkedWithMemosComputationQueryTerm), "14:7(1:6[E])" },
    { "QuotationLinkedWithTagGroups",
      derivedFamilyOf(&VKTQuotationQueries::linkedWithTagGroupsComputationQueryTerm),
      "10:11/8(14:8(1:6[E]))" },
    { "MemoLinkedWithTags", derivedFamilyOf(&VKTMemoQueries::linkedWithTagsComputationQueryTerm),
      "15:8(1:7[E])" },
    { "MemoLinkedWithQuotations",
      derivedFamilyOf(&VKTMemoQueries::linkedWithQuotationsComputationQueryTerm), "15:6(1:7[E])" },
    { "MemoLinkedWithMemos", derivedFamilyOf(&VKTMemoQueries::linkedWithMemosComputationQueryTerm),
      "15:7(1:7[E])" },
    { "MemoMemberOfGroups", derivedFamilyOf(&VKTMemoQueries::memberOfGroupsComputationQueryTerm),
      "10:11/7(1:7[E])" },
    { "NetworkMemberOfGroups",
      derivedFamilyOf(&VKTNetworkQueries::memberOfGroupsComputationQueryTerm),
      "10:11/12(1:12[E])" },
    { "DocumentAllQuotations",
      derivedFamilyOf(&VKTDocumentQueries::allQuotationsComputationQueryTerm), "11:6(1:3[E])" },
    { "DocumentMemberOfGroups",
      derivedFamilyOf(&VKTDocumentQueries::memberOfGroupsComputationQueryTerm), "10:11/3(1:3[E])" },
    { "DocumentUsedTags", derivedFamilyOf(&VKTDocumentQueries::usedTagsComputationQueryTerm),
      "14:8(11:6(1:3[E]))" },
    { "DocumentUsedTagGroups",
      derivedFamilyOf(&VKTDocumentQueries::usedTagGroupsComputationQueryTerm),
      "10:11/8(14:8(11:6(1:3[E])))" },
    { "GroupMembers",
      [](DerivedRelationships &t) {
          // The item type also chooses how a group reaches quotations. In the rows below, a
          // document group puts 11:6 over its members and a code group 13:6, while a memo group
          // gets the bare term 39:6, with no sub-terms and no mention of E.
          return derivedMembersOfGroup(t, VKTEntityTypeDocument, false);
      },
      "9:3(1:11/3[E])" },
    { "DocumentGroupQuotations",
      [](DerivedRelationships &t) { return derivedMembersOfGroup(t, VKTEntityTypeDocument, true); },
      "11:6(9:3(1:11/3[E]))" },
    { "CodeGroupQuotations",
      [](DerivedRelationships &t) { return derivedMembersOfGroup(t, VKTEntityTypeTag, true); },
      "13:6(9:8(1:11/8[E]))" },
    { "MemoGroupQuotationsAreEmpty",
      [](DerivedRelationships &t) { return derivedMembersOfGroup(t, VKTEntityTypeMemo, true); },
      "39:6" },
};

// The last argument names each case after its row, as in
// Families/DerivedRelationshipTrees.BuildsTheFamilysTree/GroupMembers. Without it GoogleTest would
// number the cases, and inserting a row would rename those after it.
INSTANTIATE_TEST_SUITE_P(Families, DerivedRelationshipTrees,
                         ::testing::ValuesIn(derivedFamilyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DerivedRelationships, TermsAreBuiltOnceAndTheCooccurrenceTreeSharesItsIdentity)
{
    VKTTag *tag = code(u"K"_s);
    const VKTComputationQueryTermPointer linked
        = VKTTagQueries::linkedWithQuotationsComputationQueryTerm(tag);
    // The second request has to return the very term made by the first, not another one of the
    // same shape.
    EXPECT_EQ(VKTTagQueries::linkedWithQuotationsComputationQueryTerm(tag), linked);

    const VKTComputationQueryTermPointer cooccurring
        = VKTTagQueries::cooccurringTagsComputationQueryTerm(tag);
    // In the table's tree 25:8(14:8(29:6(40:6,13:6(1:8[E]))),1:8[E]) this is the second sub-term
    // of the root, the trailing 1:8[E].
    const VKTComputationQueryTermPointer identityAtTheEnd = cooccurring->subTerms().at(1);
    // Walks the same tree inwards: 14:8, then 29:6, then its second sub-term 13:6, then the
    // identity within. The indexes depend on the order of sub-terms, so a reordered tree breaks
    // this path even if its results stay the same.
    const VKTComputationQueryTermPointer identityInside
        = cooccurring->subTerms().at(0)->subTerms().at(0)->subTerms().at(1)->subTerms().at(0);
    EXPECT_EQ(identityAtTheEnd, identityInside);
}

TEST_F(DerivedRelationships, FilteredCooccurrenceIsKeptPerFilterTerm)
{
    VKTTag *tag = code(u"K"_s);
    // A null filter means no filter: the answer is the plain co-occurrence term itself, not a
    // copy.
    EXPECT_EQ(VKTTagQueries::cooccurringTagsWithFilterTermComputationQueryTerm(tag, nullptr),
              VKTTagQueries::cooccurringTagsComputationQueryTerm(tag));
    const VKTComputationQueryTermPointer first = identity(quotation(), quotations());
    const VKTComputationQueryTermPointer filtered
        = VKTTagQueries::cooccurringTagsWithFilterTermComputationQueryTerm(tag, first);
    EXPECT_EQ(VKTTagQueries::cooccurringTagsWithFilterTermComputationQueryTerm(tag, first),
              filtered);
    // The filter takes the place that 40:6 has in the unfiltered tree, the first sub-term of 29:6.
    // The rest of the path is the one walked in the test above.
    EXPECT_EQ(filtered->subTerms().at(0)->subTerms().at(0)->subTerms().at(0), first);
    // Has the same form and result type as the first filter and differs in its quotation alone, so
    // a cache that looked only at the kind of filter would wrongly return the earlier term.
    const VKTComputationQueryTermPointer second = identity(quotation(), quotations());
    const VKTComputationQueryTermPointer replaced
        = VKTTagQueries::cooccurringTagsWithFilterTermComputationQueryTerm(tag, second);
    EXPECT_NE(replaced, filtered);
    EXPECT_EQ(replaced->subTerms().at(0)->subTerms().at(0)->subTerms().at(0), second);

    // A filter has to yield quotations, because it stands where the tree expects them. An identity
    // over codes is refused with an exception, unlike the null filter, which is accepted.
    EXPECT_THROW(VKTTagQueries::cooccurringTagsWithFilterTermComputationQueryTerm(
                     tag, identity(code(u"Other"_s), codes())),
                 Platform::InternalInconsistency);
}

TEST_F(DerivedRelationships, MembersTermFollowsTheItemType)
{
    auto *group = named<VKTEntityGroup>(u"G"_s);
    // The first request below caches a term for documents, which the later change of item type has
    // to make obsolete.
    group->setItemEntityTypeValue(VKTEntityTypeDocument);
    const VKTComputationQueryTermPointer documents
        = VKTEntityGroupQueries::allEntitiesComputationQueryTerm(group);
    EXPECT_EQ(VKTEntityGroupQueries::allEntitiesComputationQueryTerm(group), documents);
    group->setItemEntityTypeValue(VKTEntityTypeTag);
    // After the switch to codes, both the result type and the part after the slash read 8. A stale
    // cached term would still print 9:3(1:11/3[G]).
    EXPECT_EQ(shape(VKTEntityGroupQueries::allEntitiesComputationQueryTerm(group)),
              u"9:8(1:11/8[G])"_s);
}

TEST_F(DerivedRelationships, InvalidationTestsConsultTheTermsTheirClassNames)
{
    VKTTag *tag = code(u"K"_s);
    // The set holds raw pointers and owns nothing. The smart pointer passed in is a temporary that
    // lives until the end of the full expression, so the term is still alive while the
    // invalidation test looks at it.
    auto set = [](const VKTComputationQueryTermPointer &term) {
        return QSet<const VKTComputationQueryTerm *> { term.get() };
    };
    // An empty set of changed terms invalidates nothing, whatever terms the entity has.
    EXPECT_FALSE(VKTEntityQueries::invalidatedByComputationQueryTerms(tag, {}));
    EXPECT_TRUE(VKTEntityQueries::invalidatedByComputationQueryTerms(
        tag, set(VKTEntityQueries::allGroupsComputationQueryTerm(tag))));
    EXPECT_TRUE(VKTEntityQueries::invalidatedByComputationQueryTerms(
        tag, set(VKTTagQueries::linkedWithQuotationsComputationQueryTerm(tag))));
    EXPECT_TRUE(VKTEntityQueries::invalidatedByComputationQueryTerms(
        tag, set(VKTTagQueries::linkedInDocumentGroupsComputationQueryTerm(tag))));
    // This is a term of the same code and yet does not count: belonging to the entity is not
    // enough, its class has to name the term for the invalidation test.
    EXPECT_FALSE(VKTEntityQueries::invalidatedByComputationQueryTerms(
        tag, set(VKTTagQueries::linkedWithTagsComputationQueryTerm(tag))));

    VKTQuotation *quoted = quotation();
    // No group holds quotations: they have no all-groups term.
    EXPECT_EQ(VKTEntityQueries::allGroupsComputationQueryTerm(quoted), nullptr);
    // The plain read copes with the missing term by answering an empty set, so callers need no
    // null check of their own.
    EXPECT_TRUE(VKTEntityQueries::allGroups(quoted).isEmpty());
    // For a quotation the term of its code groups counts, while the term of its memos, checked
    // next, does not.
    EXPECT_TRUE(VKTEntityQueries::invalidatedByComputationQueryTerms(
        quoted, set(VKTQuotationQueries::linkedWithTagGroupsComputationQueryTerm(quoted))));
    EXPECT_FALSE(VKTEntityQueries::invalidatedByComputationQueryTerms(
        quoted, set(VKTQuotationQueries::linkedWithMemosComputationQueryTerm(quoted))));
}

TEST_F(DerivedRelationships, ResultsAfterThePasses)
{
    VKTTag *first = code(u"First"_s);
    VKTTag *second = code(u"Second"_s);
    // Reading before any link or pass is allowed and answers an empty set and a count of 0.
    EXPECT_TRUE(VKTTagQueries::linkedWithQuotations(first).isEmpty());
    EXPECT_EQ(VKTTagQueries::linkedWithQuotationsCount(first), 0u);
    VKTQuotation *quoted = quotation();
    // The co-occurrence map knows quotations with a position.
    const auto locator = VKTTextLocator::locatorWithHTMLRange(
        VKTHTMLRangeMakeWithTextOffsetsInElement(1, 0, 5), VKTNaturalRangeMake(0, 5));
    quoted->setLocatorObject(locator.get());
    // Both codes go on the same quotation, which is what makes them co-occur. From First the path
    // leads to the quotation and from there to both codes; First itself is left out, so the
    // expected answer is Second alone.
    link(VKTLinkTypeTagQuotation, first, quoted);
    link(VKTLinkTypeTagQuotation, second, quoted);
    save();
    // Both terms are requested before settle() so that the pass computes them, and the local
    // pointers keep them alive until the reads below.
    const auto firstsCooccurring = VKTTagQueries::cooccurringTagsComputationQueryTerm(first);
    const auto linked = VKTTagQueries::linkedWithQuotationsComputationQueryTerm(first);
    ASSERT_TRUE(settle());
    EXPECT_EQ(VKTTagQueries::linkedWithQuotations(first), (QSet<VKTEntity *> { quoted }));
    EXPECT_EQ(VKTTagQueries::linkedWithQuotationsCount(first), 1u);
    EXPECT_EQ(VKTTagQueries::cooccurringTags(first), (QSet<VKTEntity *> { second }));
    // The second code's term was not requested before the pass, so the valid form is read here,
    // which does not depend on an earlier settle().
    EXPECT_EQ(VKTTagQueries::validCooccurringTags(second), (QSet<VKTEntity *> { first }));
    EXPECT_EQ(VKTTagQueries::cooccurringTagsWithFilteredQuotations(first),
              (QSet<VKTTag *> { second }));
    // An empty set passed explicitly differs from passing none: it admits no quotation, so no code
    // can co-occur, whereas the call above without a set finds Second.
    EXPECT_TRUE(VKTTagQueries::cooccurringTagsWithFilteredQuotations(first, QSet<VKTQuotation *>())
                    .isEmpty());
}

// Many terms' valid results read together answer what each term's own valid read answers, in
// the terms' order: terms of two projects' query contexts in turn, a term twice, a null term; a
// change between two reads is computed by the second; no terms, no results.
TEST_F(DerivedRelationships, ValidResultsOfManyTermsAnswerAsEachTermAlone)
{
    VKTTag *first = code(u"First"_s);
    VKTTag *second = code(u"Second"_s);
    VKTQuotation *one = quotation();
    VKTQuotation *two = quotation();
    // The first quotation gets both codes and the second only one, so their answers differ and
    // results returned in the wrong position would be noticed.
    link(VKTLinkTypeTagQuotation, first, one);
    link(VKTLinkTypeTagQuotation, second, one);
    link(VKTLinkTypeTagQuotation, second, two);
    save();
    ModelKitTest::ModelStores other;
    // Inserted without a save in this test, and still expected in the answer of the other
    // project's term.
    auto *elsewhere = VKTTag::insertInManagedObjectContext(other.project());
    // Belongs to the other project's query context, so one batch read has to serve two contexts.
    const VKTComputationQueryTermPointer otherCodes
        = VKTComputationQueries::queryContext(other.project())
              ->queryTermWithResultType(codes(), VKTComputationQueryOperationAll);
    const VKTComputationQueryTermPointer ofOne
        = VKTQuotationQueries::linkedWithTagsComputationQueryTerm(one);
    const VKTComputationQueryTermPointer ofTwo
        = VKTQuotationQueries::linkedWithTagsComputationQueryTerm(two);
    // The other project's term sits between terms of this one, so an implementation that groups
    // terms by context must restore the order. The null and the repeated term each keep a place of
    // their own: five terms, five answers.
    const QList<VKTComputationQueryTermPointer> terms { ofOne, otherCodes, ofTwo, nullptr, ofOne };
    // Reads all terms in one call. Inside the loop the variable ids hides the helper ids() that
    // the expectations below use.
    const auto read = [&] {
        QList<QList<qint64>> answered;
        for (const VKTResultIDs &ids : VKTEntityQueries::validResultIDsOf(terms))
            answered.append(keys(ids));
        return answered;
    };
    // Reads the terms one by one as the reference. A null term adds an empty list, which keeps the
    // positions in line with those of the batch read.
    const auto alone = [&] {
        QList<QList<qint64>> answered;
        for (const VKTComputationQueryTermPointer &term : terms)
            answered.append(term ? keys(term->validResultIDs()) : none());
        return answered;
    };

    // Both contexts are due as the terms are read together.
    EXPECT_EQ(read(),
              (QList<QList<qint64>> { ids({ first, second }), ids({ elsewhere }), ids({ second }),
                                      none(), ids({ first, second }) }));
    EXPECT_EQ(read(), alone());

    // Changes the answer for the second quotation from Second alone to both codes; the other
    // answers must stay as they were.
    link(VKTLinkTypeTagQuotation, first, two);
    // Makes the new link known without a save or a settle(), so the next read has to notice by
    // itself that a computation is due.
    project()->processPendingChanges();
    EXPECT_EQ(read(),
              (QList<QList<qint64>> { ids({ first, second }), ids({ elsewhere }),
                                      ids({ first, second }), none(), ids({ first, second }) }));
    EXPECT_EQ(read(), alone());

    // The result has as many entries as there are terms, hence none at all here.
    EXPECT_TRUE(VKTEntityQueries::validResultIDsOf({}).isEmpty());
}

TEST_F(DerivedRelationships, RedundantCodingsAreThePairsOfCooccurringQuotationsOfTheCode)
{
    VKTTag *tag = code(u"K"_s);
    VKTTag *single = code(u"Single"_s);
    // Places a quotation in the text. The HTML range takes an end offset, while the natural range
    // takes a length: place(2, 3) gives the offsets 2 to 5 and the natural range (2, 3).
    auto place = [this](quint32 location, quint32 length) {
        VKTQuotation *quoted = quotation();
        const auto locator = VKTTextLocator::locatorWithHTMLRange(
            VKTHTMLRangeMakeWithTextOffsetsInElement(1, location, location + length),
            VKTNaturalRangeMake(location, length));
        quoted->setLocatorObject(locator.get());
        return quoted;
    };
    // Covers 0 to 10, and the next quotation covers 2 to 5 within it. The two form one pair for
    // the code, so a count of 1 is expected, not one per quotation.
    VKTQuotation *wide = place(0, 10);
    VKTQuotation *inside = place(2, 3);
    link(VKTLinkTypeTagQuotation, tag, wide);
    link(VKTLinkTypeTagQuotation, tag, inside);
    // This code has one quotation and so nothing to pair it with, although that quotation overlaps
    // another in the text.
    link(VKTLinkTypeTagQuotation, single, wide);
    save();
    EXPECT_EQ(VKTTagQueries::redundantCodingsComputationQueryTerm(tag),
              VKTTagQueries::redundantCodingsComputationQueryTerm(tag));
    // Called just so that the term exists before settle(); the returned pointer is not needed.
    VKTTagQueries::redundantCodingsComputationQueryTerm(single);
    ASSERT_TRUE(settle());
    EXPECT_EQ(VKTTagQueries::redundantCodingsCount(tag), 1u);
    EXPECT_TRUE(VKTTagQueries::redundantCodings(single).isEmpty());
}

TEST_F(DerivedRelationships, SmartEntitiesResultsReachTheRelationshipsThatReadThem)
{
    // Smart code S = union of K1 and K2.
    VKTTag *k1 = code(u"K1"_s);
    VKTTag *k2 = code(u"K2"_s);
    VKTTag *smart = code(u"S"_s);
    smart->setQueryTerm(
        VKTQueryTerm::termWithUnionOfSubTerms({ VKTQueryTerm::identityTermForTag(k1, project()),
                                                VKTQueryTerm::identityTermForTag(k2, project()) },
                                              project()));
    // A smart memo group: the memos linked to K1.
    auto *memos = VKTEntityGroup::insertInManagedObjectContext(project());
    memos->setName(u"Memos about K1"_s);
    memos->setItemEntityTypeValue(VKTEntityTypeMemo);
    // The query names only the code. The group's item type makes it yield memos, while the same
    // kind of identity inside the smart code yields quotations.
    memos->setQueryTerm(VKTQueryTerm::identityTermForTag(k1, project()));
    VKTQuotation *quoted = quotation();
    auto *memo = VKTMemo::insertInManagedObjectContext(project());
    memo->setName(u"Note"_s);
    save();

    // The three terms are requested before the first pass, so the links added later have to update
    // existing results and not merely be seen by a first computation.
    const VKTComputationQueryTermPointer smartTerm = VKTTagQueries::computationQueryTerm(smart);
    const VKTComputationQueryTermPointer codesOfQuotation
        = VKTQuotationQueries::linkedWithTagsComputationQueryTerm(quoted);
    const VKTComputationQueryTermPointer groupsOfMemo
        = VKTEntityQueries::allGroupsComputationQueryTerm(memo);
    ASSERT_TRUE(settle());
    // Empty results at this point show that the members found later come from the two new links.
    EXPECT_EQ(keys(smartTerm->resultIDs()), none());
    EXPECT_EQ(keys(groupsOfMemo->resultIDs()), none());

    link(VKTLinkTypeTagQuotation, k1, quoted);
    link(VKTLinkTypeMemoTag, memo, k1);
    save();
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(smartTerm->resultIDs()), ids({ quoted }));
    // No link joins S and the quotation. The link to K1 puts the quotation into the result of S,
    // and that result puts S among the quotation's codes, so the change has to travel through two
    // terms before settle() is done. K2 has no link, and the union needs none from it.
    EXPECT_EQ(keys(codesOfQuotation->resultIDs()), ids({ k1, smart }));
    EXPECT_EQ(keys(groupsOfMemo->resultIDs()), ids({ memos }));
}

// An observer that records the key paths it is told of.
class KeyRecorder : public Platform::KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &keyPath, Platform::Object *,
                                const Platform::KeyValueChangeRecord &change, void *) override
    {
        // Notifications sent ahead of a change are skipped, so a recorded path means that the
        // change has taken place.
        if (!change.isPrior())
            paths.append(keyPath);
    }
    // Kept in order of arrival, repeats included. A test clears the list just before the step
    // whose notifications it wants to see.
    QStringList paths;
};

// The variant has to hold a Platform::ObjectSet; for a type that cannot be converted, QVariant
// answers a default value, here an empty set.
QSet<Platform::Object *> objectsOf(const QVariant &value)
{
    return value.value<Platform::ObjectSet>();
}

TEST_F(DerivedRelationships, KeyReadsAnswerTheRelationshipsAndFollowTheirTerms)
{
    VKTTag *tag = code(u"K"_s);
    VKTQuotation *quoted = quotation();
    auto *codes = VKTEntityGroup::insertInManagedObjectContext(project());
    codes->setName(u"Codes"_s);
    codes->setItemEntityTypeValue(VKTEntityTypeTag);
    codes->includedTagsSet().add(tag);
    save();
    KeyRecorder recorder;
    const QStringList observed { u"linkedWithQuotations"_s, u"linkedWithQuotationsCount"_s };
    for (const QString &key : observed)
        tag->addObserver(&recorder, key, Platform::KeyValueObservingOptionNew, nullptr);
    ASSERT_TRUE(settle());
    // The first pass may itself send notifications. Dropping them leaves only those caused by the
    // link added next.
    recorder.paths.clear();

    link(VKTLinkTypeTagQuotation, tag, quoted);
    save();
    ASSERT_TRUE(settle());
    for (const QString &key : observed)
        EXPECT_TRUE(recorder.paths.contains(key)) << key.toStdString();
    // The recorder is a local object registered by address, so the registrations have to end
    // before the test returns.
    for (const QString &key : observed)
        tag->removeObserver(&recorder, key, nullptr);

    const QSet<Platform::Object *> justQuoted { quoted };
    EXPECT_EQ(objectsOf(tag->valueForKey(u"linkedWithQuotations"_s)), justQuoted);
    EXPECT_EQ(tag->valueForKey(u"linkedWithQuotationsCount"_s).toULongLong(), 1u);
    EXPECT_EQ(objectsOf(tag->valueForKey(u"validLinkedWithQuotations"_s)), justQuoted);
    // The term's key hands out the same object as the C++ getter, which is what lets the key path
    // below go on from the term to its result.
    EXPECT_EQ(Platform::objectFromVariant(
                  tag->valueForKey(u"linkedWithQuotationsComputationQueryTerm"_s)),
              VKTTagQueries::linkedWithQuotationsComputationQueryTerm(tag).get());
    EXPECT_EQ(objectsOf(tag->valueForKeyPath(u"linkedWithQuotationsComputationQueryTerm.result"_s)),
              justQuoted);
    // A class's own families and every entity's groups; the same base name by class. Terms first
    // asked for here have no result before a pass, so these read the valid forms.
    EXPECT_EQ(objectsOf(quoted->valueForKey(u"validLinkedWithTags"_s)),
              (QSet<Platform::Object *> { tag }));
    EXPECT_EQ(objectsOf(tag->valueForKey(u"validAllGroups"_s)),
              (QSet<Platform::Object *> { codes }));
    EXPECT_EQ(objectsOf(codes->valueForKey(u"validAllEntities"_s)),
              (QSet<Platform::Object *> { tag }));
    // Goes through the members: the group holds the code, and the code is linked to the quotation.
    EXPECT_EQ(objectsOf(codes->valueForKey(u"validAllQuotations"_s)), justQuoted);
    EXPECT_TRUE(objectsOf(quoted->valueForKey(u"allGroups"_s)).isEmpty()); // no group holds it
    // Keys of another class and unknown keys stay unknown.
    EXPECT_THROW(quoted->valueForKey(u"cooccurringTags"_s), Platform::InternalInconsistency);
    // The base name is known, but Total is not one of the forms a relationship has, so the whole
    // key is refused.
    EXPECT_THROW(tag->valueForKey(u"linkedWithQuotationsTotal"_s), Platform::InternalInconsistency);
    // The count depends on the item type as well as on the term's own count, because a new item
    // type replaces the term. Observing only the old term would miss that switch.
    EXPECT_EQ(
        codes->keyPathsForValuesAffectingValueForKey(u"allEntitiesCount"_s),
        (QStringList { u"itemEntityType"_s, u"allEntitiesComputationQueryTerm.resultCount"_s }));
}

TEST_F(DerivedRelationships, TermsByBaseNameAreTheTermsTheirKeysAnswer)
{
    VKTTag *tag = code(u"K"_s);
    VKTQuotation *quoted = quotation();
    auto *codes = VKTEntityGroup::insertInManagedObjectContext(project());
    codes->setName(u"Codes"_s);
    codes->setItemEntityTypeValue(VKTEntityTypeTag);
    save();
    // Built inside the test, as the expected terms need live entities. A null expectation means
    // that the name has no term for that entity.
    const struct
    {
        VKTEntity *entity;
        QString baseName;
        VKTComputationQueryTermPointer expected;
    } cases[] = {
        { tag, u"linkedWithQuotations"_s,
          VKTTagQueries::linkedWithQuotationsComputationQueryTerm(tag) },
        { quoted, u"linkedWithTags"_s,
          VKTQuotationQueries::linkedWithTagsComputationQueryTerm(quoted) },
        { codes, u"allEntities"_s, VKTEntityGroupQueries::allEntitiesComputationQueryTerm(codes) },
        { tag, u"allGroups"_s, VKTEntityQueries::allGroupsComputationQueryTerm(tag) },
        // No groups hold a quotation; another class's name, the other forms' keys, no entity.
        { quoted, u"allGroups"_s, nullptr },
        { quoted, u"cooccurringTags"_s, nullptr },
        { quoted, u"validLinkedWithTags"_s, nullptr },
        { quoted, u"linkedWithTagsCount"_s, nullptr },
        { quoted, u"linkedWithTagsComputationQueryTerm"_s, nullptr },
        { nullptr, u"linkedWithTags"_s, nullptr },
    };
    for (const auto &c : cases) {
        // Takes the bare base name. The other forms of a key, an unknown name and a null entity
        // answer null, whereas valueForKey() throws for a key it does not know.
        const VKTComputationQueryTermPointer term
            = VKTEntityQueries::derivedComputationQueryTerm(c.entity, c.baseName);
        EXPECT_EQ(term, c.expected) << c.baseName.toStdString();
        if (c.expected) // the key's term is the same one, made once
            EXPECT_EQ(Platform::objectFromVariant(
                          c.entity->valueForKey(c.baseName + u"ComputationQueryTerm"_s)),
                      term.get())
                << c.baseName.toStdString();
    }
}

} // namespace
