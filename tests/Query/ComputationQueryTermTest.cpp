// Computation query terms: construction, hash, equality, arguments, comparators, descriptions.
// Cases: one table of construction checks, a case per precondition message and per family (the
// result-type preconditions, argument counts, argument kinds, negative numbers, sub-term counts,
// allowed result types, comparators of the attribute tests, sub-term result types) with the
// accepted neighbours that show where each check stops (a negative flag, an empty string
// before a comparator test that only looks at non-empty ones, an operation above the table);
// the input types each operation derives; the hash against its formula for a fixed identity term
// and a union (sub-term order and relation type change term and hash); equality across query
// contexts; sharing within one; the result-type restriction and the identity's predicate; the
// comparator and option names; argument equality and hashing; the description texts of every
// operation family and the indentation of a nested tree.

#include "TestSupport/TavrelTest.h"

#include "../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/KeyValueObserver.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTQueryArgument.h"
#include "Query/VKTQueryComparator.h"

#include <QDateTime>
#include <QTimeZone>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Fills the entity type and leaves the item, link and relation types 0, which counts as unknown.
// That is complete for tags, quotations and documents. For groups, links and relations it gives an
// incomplete type, which the first precondition cases use on purpose.
constexpr VKTResultType termTestType(VKTEntityType entityType)
{
    return { entityType, 0, 0, 0 };
}

const VKTResultType termTestTags = termTestType(VKTEntityTypeTag);
const VKTResultType termTestQuotations = termTestType(VKTEntityTypeQuotation);
const VKTResultType termTestDocuments = termTestType(VKTEntityTypeDocument);
// The four fields are entity type, item entity type, link type and relation type, in that order. A
// group needs the second, a link the third and a relation the fourth.
const VKTResultType termTestTagGroups { VKTEntityTypeGroup, VKTEntityTypeTag, 0, 0 };
const VKTResultType termTestCodings { VKTEntityTypeLink, 0, VKTLinkTypeTagQuotation, 0 };

// Takes a signed value so that the cases can pass negative numbers. Comparators, options,
// distances and flags go through here too, since a term receives them all as plain number
// arguments.
VKTQueryArgument termTestNumber(qint64 value)
{
    return VKTQueryArgument::number(value);
}

// Passing {} gives a default-constructed QString, which the cases use as the empty string.
VKTQueryArgument termTestString(const QString &value)
{
    return VKTQueryArgument::string(value);
}

// A project store with a code and a quotation to point identity terms at.
class TermTestFixture : public ::testing::Test
{
public:
    // The names matter to the description tests, which print a named identity as (Tag is "Alpha").
    // The quotation gets no name, so its identity prints an object ID instead.
    void SetUp() override
    {
        code = VKTTag::insertInManagedObjectContext(context());
        code->setName(u"Alpha"_s);
        otherCode = VKTTag::insertInManagedObjectContext(context());
        otherCode->setName(u"Beta"_s);
        auto *document = VKTDocument::insertInManagedObjectContext(context());
        auto *layer = VKTLayer::insertInManagedObjectContext(context());
        // Links the quotation to a document through its layer: quotation to layer to document.
        layer->setDocument(document);
        quotation = VKTQuotation::insertInManagedObjectContext(context());
        quotation->setLayer(layer);
    }

    VKTManagedObjectContext *context() const { return stores.project(); }
    // Asks anew on each call instead of caching. The sharing test depends on the same query
    // context coming back each time, because two separate identity requests must meet in one
    // registry.
    std::shared_ptr<VKTComputationQueryContext> queryContext() const
    {
        return VKTComputationQueries::queryContext(context());
    }

    // Requests a term through the query context, so an equal term that is still alive is returned
    // instead of a second one. It is const and public because the table lambdas are not members
    // and see the fixture through a const reference.
    VKTComputationQueryTermPointer term(const VKTResultType &resultType, quint64 operation,
                                        const VKTQueryArguments &arguments = {},
                                        const VKTComputationQueryTerms &subTerms = {}) const
    {
        return queryContext()->queryTermWithResultType(resultType, operation, arguments, subTerms);
    }
    // Construction does not compare the ID with the result type. Some tests use this and ask for a
    // group or quotation identity with the ID of a code, so that just one part of the description
    // differs.
    VKTComputationQueryTermPointer identity(const VKTResultType &resultType,
                                            const Platform::ObjectID &id) const
    {
        return term(resultType, VKTComputationQueryOperationIdentity,
                    { VKTQueryArgument::objectID(id) });
    }
    // Repeated calls give the same instance for as long as somebody holds it. A case that passes
    // codeIdentity() twice therefore passes one term twice.
    VKTComputationQueryTermPointer codeIdentity() const
    {
        return identity(termTestTags, code->objectID());
    }
    VKTComputationQueryTermPointer quotationIdentity() const
    {
        return identity(termTestQuotations, quotation->objectID());
    }
    // The undefined term of a result type: a sub-term of any type without entities.
    VKTComputationQueryTermPointer undefined(const VKTResultType &resultType) const
    {
        return term(resultType, VKTComputationQueryOperationUndefined);
    }

    ModelKitTest::ModelStores stores;
    // These pointers are null until SetUp has run, while the case tables are built during static
    // initialization. That is why the tables hold lambdas that take the fixture, not finished
    // terms.
    VKTTag *code = nullptr;
    VKTTag *otherCode = nullptr;
    VKTQuotation *quotation = nullptr;
};

// --- Construction checks --------------------------------------------------------------------

struct TermConstructionCase
{
    // Becomes the suffix of the generated test name, so it must be unique within the table and
    // made of letters, digits or underscores, as GoogleTest requires.
    const char *name;
    // Runs inside the test body, once the store exists. The term it builds is dropped at once, as
    // the case looks at nothing but the reason of the assertion.
    std::function<void(const TermTestFixture &)> build;
    // The reason of the hard assertion; empty when the term is accepted.
    QString reason;
};

// The condition is the text of the check, not an expression evaluated here, so it must match
// character for character. For example "context" gives "Invalid parameter not satisfying:
// context". Rewording a precondition means changing its case as well.
QString termTestInvalid(const char *condition)
{
    return u"Invalid parameter not satisfying: "_s + QLatin1String(condition);
}

// Adds the parameter to the existing fixture through WithParamInterface, as TermTestFixture
// already derives from ::testing::Test.
class TermConstructionTest : public TermTestFixture,
                             public ::testing::WithParamInterface<TermConstructionCase>
{
};

// Both strings must stay above the table. Globals of one source file are initialized in order of
// definition, and the table copies these strings while it is being built.
const QString termTestUnexpectedQuotation = u"Unexpected result type of sub-term: Quotation"_s;
const QString termTestUnexpectedTag = u"Unexpected result type of sub-term: Tag"_s;

// In a rejected case the inputs are meant to fit apart from the point under test, so that the
// expected reason can come from no other check. Keep that in mind when adding a row: a second
// mismatch could be reported in place of the intended one.
const TermConstructionCase termConstructionCases[] = {
    // Preconditions on the result type and the context.
    { "UnknownEntityType",
      [](const auto &f) { f.term(VKTResultTypeUnknown, VKTComputationQueryOperationAll); },
      termTestInvalid("resultType.entityType != VKTEntityTypeUnknown || operation == "
                      "VKTComputationQueryOperationUndefined") },
    { "UndefinedOfUnknownEntityType",
      [](const auto &f) { f.term(VKTResultTypeUnknown, VKTComputationQueryOperationUndefined); },
      {} },
    { "GroupWithoutItemType",
      [](const auto &f) {
          // The item type is left 0, which the check reads as VKTEntityTypeUnknown.
          f.term(termTestType(VKTEntityTypeGroup), VKTComputationQueryOperationAll);
      },
      termTestInvalid("resultType.entityType != VKTEntityTypeGroup || resultType.itemEntityType != "
                      "VKTEntityTypeUnknown") },
    { "LinkWithoutLinkType",
      [](const auto &f) {
          f.term(termTestType(VKTEntityTypeLink), VKTComputationQueryOperationAll);
      },
      termTestInvalid("resultType.entityType != VKTEntityTypeLink || resultType.linkType != "
                      "VKTLinkTypeUnknown") },
    { "RelationWithoutRelationType",
      [](const auto &f) {
          f.term(termTestType(VKTEntityTypeRelation), VKTComputationQueryOperationAll);
      },
      termTestInvalid(
          "resultType.entityType != VKTEntityTypeRelation || resultType.relationType != "
          "VKTRelationTypeUnknown") },
    { "NoContext",
      [](const auto &) {
          // Calls make directly because the fixture's helper goes through a query context and so
          // cannot pass a null one. The result type is complete, which leaves the context as the
          // one unmet precondition.
          VKTComputationQueryTerm::make(termTestTags, VKTComputationQueryOperationAll, {}, {},
                                        nullptr);
      },
      termTestInvalid("context") },
    // Argument counts.
    { "IdentityWithoutArgument",
      [](const auto &f) { f.term(termTestTags, VKTComputationQueryOperationIdentity); },
      termTestInvalid("arguments.count == 1") },
    { "AllWithAnArgument",
      [](const auto &f) {
          f.term(termTestTags, VKTComputationQueryOperationAll, { termTestNumber(1) });
      },
      termTestInvalid("arguments.count == 0") },
    { "RendererTypeWithThreeArguments",
      [](const auto &f) {
          // A renderer type test takes a comparator and a string, without options. Three
          // arguments, the count that the number and name tests take, are therefore one too many.
          f.term(termTestDocuments, VKTComputationQueryOperationRendererType,
                 { termTestNumber(4), termTestNumber(0), termTestString(u"x"_s) });
      },
      termTestInvalid("arguments.count == 2") },
    { "NumberWithTwoArguments",
      [](const auto &f) {
          // Comparator and options are given but the number to compare with is left out. Two is
          // the count that the renderer type test accepts.
          f.term(termTestDocuments, VKTComputationQueryOperationNumber,
                 { termTestNumber(4), termTestNumber(0) });
      },
      termTestInvalid("arguments.count == 3") },
    // Argument kinds.
    { "IdentityOfAString",
      [](const auto &f) {
          // One argument satisfies the count, so the check of its kind is the one that answers.
          f.term(termTestTags, VKTComputationQueryOperationIdentity, { termTestString(u"a"_s) });
      },
      u"Expected instance of NSManagedObjectID as argument"_s },
    { "NumberComparatorAsString",
      [](const auto &f) {
          // The string "4" is not converted to the number 4: the kind of the argument decides, not
          // what it could be read as.
          f.term(termTestDocuments, VKTComputationQueryOperationNumber,
                 { termTestString(u"4"_s), termTestNumber(0), termTestNumber(5) });
      },
      u"Expected instance of NSNumber as argument"_s },
    { "NameOfANumber",
      [](const auto &f) {
          // Comparator and options are valid numbers here, so the message about NSString can come
          // from the third argument alone.
          f.term(termTestTags, VKTComputationQueryOperationName,
                 { termTestNumber(4), termTestNumber(0), termTestNumber(5) });
      },
      u"Expected instance of NSString as argument"_s },
    { "CreationDateOfAString",
      [](const auto &f) {
          // A date has to arrive as a date argument. Text is refused whatever it says.
          f.term(termTestTags, VKTComputationQueryOperationCreationDate,
                 { termTestNumber(4), termTestNumber(0), termTestString(u"today"_s) });
      },
      u"Expected instance of NSDate as argument"_s },
    { "ColorOfAnObjectID",
      [](const auto &f) {
          // A color argument is also made from an object ID, but it is a kind of its own, so an ID
          // passed as a plain object ID does not count as a color.
          f.term(termTestTags, VKTComputationQueryOperationHasColor,
                 { VKTQueryArgument::objectID(f.code->objectID()) });
      },
      u"Expected instance of VKTColor as argument"_s },
    { "ColorOfTheNullMarker",
      [](const auto &f) {
          // Shows that the color test accepts the null marker in place of a color; its description
          // then prints <null>.
          f.term(termTestTags, VKTComputationQueryOperationHasColor, { VKTQueryArgument::null() });
      },
      {} },
    { "FlagAsString",
      [](const auto &f) {
          // flag(true) equals the number 1, but the string "1" is neither.
          f.term(termTestTags, VKTComputationQueryOperationHasComment, { termTestString(u"1"_s) });
      },
      u"Expected instance of NSNumber as argument"_s },
    // Negative numbers; zero is a number like any other, and the sign of a flag is not tested.
    { "NegativeComparator",
      [](const auto &f) {
          // This case and the next two put the negative value first, second and third in turn, so
          // the sign check is shown for comparator, options and compared number.
          f.term(termTestDocuments, VKTComputationQueryOperationNumber,
                 { termTestNumber(-1), termTestNumber(0), termTestNumber(5) });
      },
      u"Expected a positive number"_s },
    { "NegativeOptions",
      [](const auto &f) {
          f.term(termTestTags, VKTComputationQueryOperationName,
                 { termTestNumber(4), termTestNumber(-1), termTestString(u"a"_s) });
      },
      u"Expected a positive number"_s },
    { "NegativeComparedNumber",
      [](const auto &f) {
          f.term(termTestDocuments, VKTComputationQueryOperationNumber,
                 { termTestNumber(4), termTestNumber(0), termTestNumber(-5) });
      },
      u"Expected a positive number"_s },
    { "NegativeDistance",
      [](const auto &f) {
          // Two quotation sub-terms satisfy the count and the type, which leaves the distance as
          // the one wrong input.
          f.term(termTestQuotations, VKTComputationQueryOperationQuotationFollows,
                 { termTestNumber(-1) }, { f.quotationIdentity(), f.quotationIdentity() });
      },
      u"Expected a positive number"_s },
    { "ZeroDistance",
      [](const auto &f) {
          // Together with the case before, this places the limit between -1, which is refused, and
          // 0, which is accepted. Both sub-terms are the same shared instance, and that is
          // accepted too.
          f.term(termTestQuotations, VKTComputationQueryOperationQuotationPrecedes,
                 { termTestNumber(0) }, { f.quotationIdentity(), f.quotationIdentity() });
      },
      {} },
    { "NegativeFlag",
      [](const auto &f) {
          f.term(termTestTags, VKTComputationQueryOperationHasQueryTerm, { termTestNumber(-1) });
      },
      {} },
    // Sub-term counts.
    { "UnionOfOne",
      [](const auto &f) {
          // One is the largest count below the minimum of two. A union has no upper limit of two:
          // a later case gives it three sub-terms and gets as far as the check of their types.
          f.term(termTestTags, VKTComputationQueryOperationSetUnion, {}, { f.codeIdentity() });
      },
      termTestInvalid("subTerms.count >= 2") },
    { "CooccurrenceOfOne",
      [](const auto &f) {
          // Cooccurrence wants exactly two sub-terms, where a union wants at least two.
          f.term(termTestQuotations, VKTComputationQueryOperationQuotationCooccurrence, {},
                 { f.quotationIdentity() });
      },
      termTestInvalid("subTerms.count == 2") },
    { "LinkToTagOfNothing",
      [](const auto &f) { f.term(termTestQuotations, VKTComputationQueryOperationHasLinkToTag); },
      termTestInvalid("subTerms.count == 1") },
    { "AllOverASubTerm",
      [](const auto &f) {
          f.term(termTestTags, VKTComputationQueryOperationAll, {}, { f.codeIdentity() });
      },
      termTestInvalid("subTerms.count == 0") },
    // Allowed result types.
    { "GroupContainsForCodes",
      [](const auto &f) {
          // The reported reason is the result type of the term itself, not the type of its
          // sub-term.
          f.term(termTestTags, VKTComputationQueryOperationGroupContains, {}, { f.codeIdentity() });
      },
      termTestInvalid("resultType.entityType == VKTEntityTypeGroup") },
    { "GroupContainsForGroupsOfGroups",
      [](const auto &f) {
          // An item type is set, so the general group precondition holds, and the entity type is a
          // group, so the first condition of the operation holds as well. What remains is the
          // second condition, which rules out groups as items.
          const VKTResultType groupsOfGroups { VKTEntityTypeGroup, VKTEntityTypeGroup, 0, 0 };
          f.term(groupsOfGroups, VKTComputationQueryOperationGroupContains, {},
                 { f.codeIdentity() });
      },
      termTestInvalid(
          "resultType.itemEntityType != VKTEntityTypeGroup && resultType.itemEntityType != "
          "VKTEntityTypeUnknown") },
    { "MemberOfDocumentForDocuments",
      [](const auto &f) {
          // The fixture keeps no pointer to its document, so an undefined term stands for one of
          // document type.
          f.term(termTestDocuments, VKTComputationQueryOperationMemberOfDocument, {},
                 { f.undefined(termTestDocuments) });
      },
      termTestInvalid("resultType.entityType == VKTEntityTypeQuotation") },
    { "ColorOfQuotations",
      [](const auto &f) {
          // The null marker is an accepted color for codes, so the result type is all that can be
          // refused here.
          f.term(termTestQuotations, VKTComputationQueryOperationHasColor,
                 { VKTQueryArgument::null() });
      },
      termTestInvalid("resultType.entityType == VKTEntityTypeTag || resultType.entityType == "
                      "VKTEntityTypeRelation") },
    { "NumberOfCodes",
      [](const auto &f) {
          // The same three arguments are valid for documents. Changing the result type to codes is
          // what makes the term unacceptable.
          f.term(termTestTags, VKTComputationQueryOperationNumber,
                 { termTestNumber(4), termTestNumber(0), termTestNumber(5) });
      },
      termTestInvalid("resultType.entityType == VKTEntityTypeDocument || resultType.entityType == "
                      "VKTEntityTypeQuotation") },
    { "LinkSourceForQuotations",
      [](const auto &f) {
          // A link source needs a link as its result. The code sub-term would fit the source of a
          // coding, as the input type test below shows.
          f.term(termTestQuotations, VKTComputationQueryOperationLinkSource, {},
                 { f.codeIdentity() });
      },
      termTestInvalid("resultType.entityType == VKTEntityTypeLink") },
    { "DescendantsOfQuotations",
      [](const auto &f) {
          f.term(termTestQuotations, VKTComputationQueryOperationAllDescendantsOfTag, {},
                 { f.codeIdentity() });
      },
      termTestInvalid("resultType.entityType == VKTEntityTypeTag") },
    // Comparators of the attribute tests.
    { "NumberContains",
      [](const auto &f) {
          // Contains has the value 99, apart from the run of 0 to 9 that the other comparators
          // use, and the message prints the number, not the name.
          f.term(
              termTestDocuments, VKTComputationQueryOperationNumber,
              { termTestNumber(VKTQueryComparatorContains), termTestNumber(0), termTestNumber(5) });
      },
      u"Unsupported comparator 99"_s },
    { "NumberOutsideTheTable",
      [](const auto &f) {
          // The number test refuses a value that names no comparator at all. The checks for
          // quotation names and modification dates differ here: they let 50 and 12 through.
          f.term(termTestDocuments, VKTComputationQueryOperationNumber,
                 { termTestNumber(12), termTestNumber(0), termTestNumber(5) });
      },
      u"Unsupported comparator 12"_s },
    { "NumberGreaterOrEqual",
      [](const auto &f) {
          // The accepted neighbour: comparator 3 passes with the same options and number.
          f.term(termTestDocuments, VKTComputationQueryOperationNumber,
                 { termTestNumber(VKTQueryComparatorGreaterThanOrEqual), termTestNumber(0),
                   termTestNumber(5) });
      },
      {} },
    { "CodeNameLessThanWithEmptyString",
      [](const auto &f) {
          // For codes the comparator is checked even when the string is empty. The next case
          // changes nothing but the result type to quotations, and the same arguments are then
          // accepted.
          f.term(termTestTags, VKTComputationQueryOperationName,
                 { termTestNumber(VKTQueryComparatorLessThan), termTestNumber(0),
                   termTestString({}) });
      },
      u"Unsupported comparator 0"_s },
    { "QuotationNameLessThanWithEmptyString",
      [](const auto &f) {
          f.term(termTestQuotations, VKTComputationQueryOperationName,
                 { termTestNumber(VKTQueryComparatorLessThan), termTestNumber(0),
                   termTestString({}) });
      },
      {} },
    { "QuotationNameMatches",
      [](const auto &f) {
          // With a non-empty string the comparator is looked at, and 6 is refused for quotations.
          f.term(termTestQuotations, VKTComputationQueryOperationName,
                 { termTestNumber(VKTQueryComparatorMatches), termTestNumber(0),
                   termTestString(u"a"_s) });
      },
      u"Unsupported comparator 6"_s },
    { "QuotationNameOutsideTheTable",
      [](const auto &f) {
          // The string is not empty, so the comparator is looked at, yet 50 passes. For quotation
          // names a value outside the known comparators does not raise the assertion.
          f.term(termTestQuotations, VKTComputationQueryOperationName,
                 { termTestNumber(50), termTestNumber(0), termTestString(u"a"_s) });
      },
      {} },
    { "CommentLikeWithEmptyString",
      [](const auto &f) {
          // The comment of a code behaves like its name: an empty string does not spare the
          // comparator from the check.
          f.term(termTestTags, VKTComputationQueryOperationComment,
                 { termTestNumber(VKTQueryComparatorLike), termTestNumber(0), termTestString({}) });
      },
      u"Unsupported comparator 7"_s },
    { "TextContentGreaterWithEmptyString",
      [](const auto &f) {
          // This case and the next differ in the string alone. Comparator 2 passes with an empty
          // one and is refused with "a".
          f.term(termTestDocuments, VKTComputationQueryOperationTextContent,
                 { termTestNumber(VKTQueryComparatorGreaterThan), termTestNumber(0),
                   termTestString({}) });
      },
      {} },
    { "TextContentGreater",
      [](const auto &f) {
          f.term(termTestDocuments, VKTComputationQueryOperationTextContent,
                 { termTestNumber(VKTQueryComparatorGreaterThan), termTestNumber(0),
                   termTestString(u"a"_s) });
      },
      u"Unsupported comparator 2"_s },
    { "RendererTypeBegins",
      [](const auto &f) {
          // The renderer type follows the same pattern as the text content: comparator 8 is
          // refused with "VKT" and passes with the empty string in the next case.
          f.term(termTestDocuments, VKTComputationQueryOperationRendererType,
                 { termTestNumber(VKTQueryComparatorBeginsWith), termTestString(u"VKT"_s) });
      },
      u"Unsupported comparator 8"_s },
    { "RendererTypeBeginsWithEmptyString",
      [](const auto &f) {
          f.term(termTestDocuments, VKTComputationQueryOperationRendererType,
                 { termTestNumber(VKTQueryComparatorBeginsWith), termTestString({}) });
      },
      {} },
    { "CreationDateEndsWith",
      [](const auto &f) {
          // The third argument is a real date, so the check of its kind passes and the comparator
          // is what gets refused. Which instant it is does not matter, so the current time will
          // do.
          f.term(termTestTags, VKTComputationQueryOperationCreationDate,
                 { termTestNumber(VKTQueryComparatorEndsWith), termTestNumber(0),
                   VKTQueryArgument::date(QDateTime::currentDateTimeUtc()) });
      },
      u"Unsupported comparator 9"_s },
    { "ModificationDateOutsideTheTable",
      [](const auto &f) {
          f.term(termTestTags, VKTComputationQueryOperationModificationDate,
                 { termTestNumber(12), termTestNumber(0),
                   VKTQueryArgument::date(QDateTime::currentDateTimeUtc()) });
      },
      {} },
    // Sub-term result types against the input type.
    { "GroupContainsOverQuotations",
      [](const auto &f) {
          // The groups hold tags, so the operation expects a tag sub-term. The message names the
          // type that was found, Quotation, and not the one that was expected.
          f.term(termTestTagGroups, VKTComputationQueryOperationGroupContains, {},
                 { f.quotationIdentity() });
      },
      termTestUnexpectedQuotation },
    { "GroupContainsOverItsItemType",
      [](const auto &f) {
          f.term(termTestTagGroups, VKTComputationQueryOperationGroupContains, {},
                 { f.codeIdentity() });
      },
      {} },
    { "UnionWithALaterMismatch",
      [](const auto &f) {
          // The first two sub-terms fit and the third does not, so a check that stopped after the
          // first or second would miss it.
          f.term(termTestTags, VKTComputationQueryOperationSetUnion, {},
                 { f.codeIdentity(), f.codeIdentity(), f.quotationIdentity() });
      },
      termTestUnexpectedQuotation },
    { "EnclosesOverACode",
      [](const auto &f) {
          // The same idea for an operation with two sub-terms: the wrong one is in second place.
          f.term(termTestQuotations, VKTComputationQueryOperationQuotationEncloses, {},
                 { f.quotationIdentity(), f.codeIdentity() });
      },
      termTestUnexpectedTag },
    { "LinkSourceOfCodingsOverQuotations",
      [](const auto &f) {
          // The link type decides what each end may be. A TagQuotation link has a tag as source
          // and a quotation as target, so a quotation is refused here and a code in the next case.
          f.term(termTestCodings, VKTComputationQueryOperationLinkSource, {},
                 { f.quotationIdentity() });
      },
      termTestUnexpectedQuotation },
    { "LinkTargetOfCodingsOverCodes",
      [](const auto &f) {
          f.term(termTestCodings, VKTComputationQueryOperationLinkTarget, {}, { f.codeIdentity() });
      },
      termTestUnexpectedTag },
    { "RelationOfCodingsOverCodeCodeRelations",
      [](const auto &f) {
          // The entity type is right, as both are relations, but the relation type differs:
          // TagQuotation links go with TagQuotation relations. The check therefore compares the
          // whole result type, and the message adds the relation type in brackets.
          f.term(termTestCodings, VKTComputationQueryOperationRelation, {},
                 { f.undefined({ VKTEntityTypeRelation, 0, 0, VKTRelationTypeTagTag }) });
      },
      u"Unexpected result type of sub-term: Relation(TagTag)"_s },
    { "ComplementOfAnotherType",
      [](const auto &f) {
          // A complement keeps the type of its sub-term, so a term over codes cannot complement a
          // set of quotations.
          f.term(termTestTags, VKTComputationQueryOperationSetComplement, {},
                 { f.quotationIdentity() });
      },
      termTestUnexpectedQuotation },
    // Above the table: no checks at all.
    { "OperationAboveTheTable",
      [](const auto &f) {
          // The string argument and the quotation sub-term do not go with codes under the
          // operations checked above, so accepting them shows that neither is looked at.
          f.term(termTestTags, 41, { termTestString(u"x"_s) }, { f.quotationIdentity() });
      },
      {} },
};

TEST_P(TermConstructionTest, ChecksItsInputs)
{
    const TermConstructionCase &c = GetParam();
    // reasonOf runs the lambda and returns the reason of the hard assertion, or an empty string if
    // none was raised. An accepted case leaves its reason as {}, which compares equal because Qt
    // treats null and empty strings as equal.
    EXPECT_EQ(TavrelTest::reasonOf([&] { c.build(*this); }), c.reason);
}

// Uses the case names in place of running numbers, so that a failing case can be read and filtered
// by name and keeps its name when rows are inserted above it.
INSTANTIATE_TEST_SUITE_P(Cases, TermConstructionTest, ::testing::ValuesIn(termConstructionCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- What construction derives ----------------------------------------------------------------

TEST_F(TermTestFixture, InputTypes_FollowTheOperation)
{
    const auto inputOf = [](const VKTComputationQueryTermPointer &t) { return t->inputType(); };
    const VKTResultType tagQuotationRelations { VKTEntityTypeRelation, 0, 0,
                                                VKTRelationTypeTagQuotation };
    // Membership goes from item to group: a term over tags reads groups of tags, so the input type
    // wraps the result type. GroupContains below does the reverse and unwraps the item type.
    EXPECT_EQ(inputOf(term(termTestTags, VKTComputationQueryOperationMemberOfGroup, {},
                           { undefined(termTestTagGroups) })),
              termTestTagGroups);
    EXPECT_EQ(inputOf(term(termTestTagGroups, VKTComputationQueryOperationGroupContains, {},
                           { codeIdentity() })),
              termTestTags);
    // One result type gives three input types, depending on the operation: the source is the tag
    // end, the target the quotation end, and the relation a TagQuotation relation built from the
    // link type.
    EXPECT_EQ(inputOf(term(termTestCodings, VKTComputationQueryOperationLinkSource, {},
                           { codeIdentity() })),
              termTestTags);
    EXPECT_EQ(inputOf(term(termTestCodings, VKTComputationQueryOperationLinkTarget, {},
                           { quotationIdentity() })),
              termTestQuotations);
    EXPECT_EQ(inputOf(term(termTestCodings, VKTComputationQueryOperationRelation, {},
                           { undefined(tagQuotationRelations) })),
              tagQuotationRelations);
    // Set operations work within one type, so the input type equals the result type.
    EXPECT_EQ(inputOf(term(termTestTags, VKTComputationQueryOperationSetIntersect, {},
                           { codeIdentity(), codeIdentity() })),
              termTestTags);
    EXPECT_EQ(inputOf(term(termTestDocuments, VKTComputationQueryOperationDocumentContains, {},
                           { quotationIdentity() })),
              termTestQuotations);
    // An identity takes no sub-terms, so there is nothing to read and the input type stays
    // unknown.
    EXPECT_EQ(inputOf(codeIdentity()), VKTResultTypeUnknown);

    // Construction accepts operation 41 but derives nothing for it: no input type, no predicate
    // and no predicate block, even though a sub-term was given.
    const VKTComputationQueryTermPointer above = term(termTestTags, 41, {}, { codeIdentity() });
    EXPECT_EQ(above->inputType(), VKTResultTypeUnknown);
    EXPECT_TRUE(above->predicate().isNull());
    EXPECT_FALSE(above->predicateBlock());

    const VKTComputationQueryTermPointer nothing
        = term(VKTResultTypeUnknown, VKTComputationQueryOperationUndefined);
    EXPECT_TRUE(nothing->entityClass().isEmpty());
    EXPECT_EQ(codeIdentity()->entityClass(), u"VKTTag"_s);
    // For links the class depends on the link type as well as on the entity type, so codings get a
    // class of their own.
    EXPECT_EQ(term(termTestCodings, VKTComputationQueryOperationAll)->entityClass(),
              u"VKTTagQuotationLink"_s);
}

TEST_F(TermTestFixture, NewTerm_IsInvalidWithoutResult)
{
    // This identity names the very code asked about below, and still each accessor answers as if
    // nothing matched. They read the stored result and do not evaluate the term, so before the
    // first result they are null, 0 or empty.
    const VKTComputationQueryTermPointer t = codeIdentity();
    EXPECT_FALSE(t->isValid());
    EXPECT_TRUE(t->resultIDs().isNull());
    EXPECT_EQ(t->resultCount(), 0);
    EXPECT_TRUE(t->result().isEmpty());
    EXPECT_FALSE(t->containsEntityInResult(code));
    EXPECT_TRUE(t->filterEntitiesByResult({ code, otherCode }).isEmpty());
    EXPECT_TRUE(t->filterOrderedEntitiesByResult({ code, otherCode }).isEmpty());
}

// Counts the notifications of each observed key path.
class TermTestObserver : public Platform::KeyValueObserver
{
public:
    // Ignores the object and the change record and counts by key path, so one observer can watch
    // several keys of a term at once.
    void observeValueForKeyPath(const QString &keyPath, Platform::Object *,
                                const Platform::KeyValueChangeRecord &, void *) override
    {
        ++counts[keyPath];
    }
    // Reading with value(key) gives 0 for a key that was never announced, so the tests can compare
    // it with 0 directly.
    QHash<QString, int> counts;
};

TEST_F(TermTestFixture, Result_FiltersAndObservers)
{
    const VKTComputationQueryTermPointer t = term(termTestTags, VKTComputationQueryOperationAll);
    TermTestObserver observer;
    // resultIDs is what gets stored; the other four are derived from it. A single store must
    // announce each of the five once, neither skipping a derived key nor announcing it twice.
    const QStringList keys { u"resultIDs"_s, u"result"_s, u"resultCount"_s, u"validResultIDs"_s,
                             u"validResult"_s };
    // No values asked for: reading the valid… forms would bring the query context up to date.
    for (const QString &key : keys)
        t->addObserver(&observer, key, 0, nullptr);

    // The quotation does not match the tag result type. The setter stores what it is given, which
    // lets the filters below be tested with two kinds of entity.
    t->setResultIDs(VKTResultIDs::fromList({ code->objectID(), quotation->objectID() }));
    for (const QString &key : keys)
        EXPECT_EQ(observer.counts.value(key), 1) << key.toStdString();
    // Storing the same shared result again announces nothing.
    t->setResultIDs(t->resultIDs());
    EXPECT_EQ(observer.counts.value(u"resultIDs"_s), 1);
    // The observer is a local declared after the term and is destroyed before it, so its
    // registrations have to be removed while it still exists.
    for (const QString &key : keys)
        t->removeObserver(&observer, key);

    EXPECT_EQ(t->resultCount(), 2);
    EXPECT_TRUE(t->containsEntityInResult(code));
    EXPECT_FALSE(t->containsEntityInResult(otherCode));
    EXPECT_EQ(t->result(), (QSet<VKTEntity *> { code, quotation }));
    // A null entry in the input is skipped, not returned and not an error.
    EXPECT_EQ(t->filterEntitiesByResult({ code, otherCode, nullptr }),
              (QSet<VKTEntity *> { code }));
    // The ordered filter keeps the order of its input: quotation, otherCode, code becomes
    // quotation, code, whatever the order of the stored IDs.
    EXPECT_EQ(t->filterOrderedEntitiesByResult({ quotation, otherCode, code }),
              (QList<VKTEntity *> { quotation, code }));

    // A deleted entity stays in the stored IDs but not in the result's objects.
    context()->deleteObject(quotation);
    // The stored IDs were not touched after the deletion, so the entity has dropped out while the
    // stored IDs were turned into objects.
    EXPECT_EQ(t->result(), (QSet<VKTEntity *> { code }));
}

// A pass stores a term's new result only where its IDs differ from the stored ones: an equal set
// in other storage is neither stored nor announced, so the readers of an unchanged result are not
// told to read it again.
TEST_F(TermTestFixture, Result_ReplacedOnlyWhenTheIDsDiffer)
{
    const VKTComputationQueryTermPointer t = term(termTestTags, VKTComputationQueryOperationAll);
    const VKTResultIDs first = VKTResultIDs::fromList({ code->objectID(), quotation->objectID() });
    t->setResultIDs(first);
    struct Case
    {
        // The flag stored is both the expected return value and the answer to whether the offered
        // storage, the generation and the observers should show a change.
        const char *name;
        VKTResultIDs offered;
        bool stored;
    };
    // The cases run in this order on one term, each against what the one before left. The first
    // two leave {code, quotation} in place, the third stores {code}, and the fourth offers {code,
    // otherCode} against that, which is one ID more.
    const Case cases[] = {
        { "the same storage", first, false },
        { "equal IDs in other storage",
          VKTResultIDs::fromList({ quotation->objectID(), code->objectID() }), false },
        { "other IDs", VKTResultIDs::fromList({ code->objectID() }), true },
        { "more IDs", VKTResultIDs::fromList({ code->objectID(), otherCode->objectID() }), true },
    };
    // Observed through the result itself, through a key that depends on it, or not at all (a
    // term nobody observes is stored the same way, with nothing to announce).
    for (const QString &observed : { u"resultIDs"_s, u"resultCount"_s, QString() }) {
        SCOPED_TRACE(observed.isEmpty() ? "unobserved" : qPrintable(observed));
        // Puts the starting value back for each round. Without it the second round would begin
        // with {code, otherCode} from the last case, and offering first would count as a change.
        t->setResultIDs(first);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            const VKTResultIDs before = t->resultIDs();
            // A new observer for each case, so its counts start at 0 and the expected number is
            // simply 1 or 0.
            TermTestObserver observer;
            if (!observed.isEmpty())
                t->addObserver(&observer, observed, 0, nullptr);
            // The counter belongs to the class and not to this term, so the test compares it
            // before and after a call and does not assume a value.
            const quint64 generation = VKTComputationQueryTerm::resultsGeneration();
            EXPECT_EQ(t->replaceResultIDsIfDifferent(c.offered), c.stored);
            if (!observed.isEmpty()) {
                t->removeObserver(&observer, observed);
                EXPECT_EQ(observer.counts.value(observed), c.stored ? 1 : 0);
            }
            EXPECT_EQ(VKTComputationQueryTerm::resultsGeneration() != generation, c.stored);
            // isSameAs compares the storage, not the IDs. For equal IDs in other storage it proves
            // that the old storage was kept, which a comparison of contents could not tell.
            EXPECT_TRUE(t->resultIDs().isSameAs(c.stored ? c.offered : before));
        }
    }
    // A term nobody observes may take the value over instead: the value offered is left as it
    // was where it is not stored, and the generation is the caller's to advance.
    t->setResultIDs(first);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const VKTResultIDs before = t->resultIDs();
        // Works on a copy because the call may take the value away. The copy shares its storage
        // with c.offered, so the original is still there to compare with afterwards.
        VKTResultIDs offered = c.offered;
        const quint64 generation = VKTComputationQueryTerm::resultsGeneration();
        EXPECT_EQ(t->takeUnobservedResultIDsIfDifferent(offered), c.stored);
        // Unlike the replacing call above, this one leaves the counter alone even where it stores
        // the value, so the caller has to advance it after a result of true.
        EXPECT_EQ(VKTComputationQueryTerm::resultsGeneration(), generation);
        EXPECT_TRUE(t->resultIDs().isSameAs(c.stored ? c.offered : before));
        // After storing, the caller's value is null because its storage moved into the term.
        // Otherwise the caller still holds the same storage and can go on using it.
        EXPECT_TRUE(c.stored ? offered.isNull() : offered.isSameAs(c.offered));
    }
}

// --- Hash and equality ------------------------------------------------------------------------

TEST_F(TermTestFixture, Hash_FollowsTheFormula)
{
    // The hash starts as 31 * type hash + operation + 961 and then, for each argument and each
    // sub-term in order, becomes 31 * hash + the hash of that item. Identity counts as operation
    // 1, and an object ID contributes its key.
    const quint64 tagHash = VKTResultTypeHash(termTestTags);
    const quint64 key = quint64(code->objectID().key());
    const quint64 identityHash = 31u * (31u * tagHash + 1u + 961u) + key;
    const VKTComputationQueryTermPointer alpha = codeIdentity();
    EXPECT_EQ(alpha->hash(), identityHash);
    // The value computed in advance has to agree with the one asked for, or equal terms could be
    // looked up under different hashes.
    EXPECT_EQ(alpha->preCalculatedHash(), identityHash);

    const VKTComputationQueryTermPointer beta = identity(termTestTags, otherCode->objectID());
    const VKTComputationQueryTermPointer unionTerm
        = term(termTestTags, VKTComputationQueryOperationSetUnion, {}, { alpha, beta });
    // The same steps with operation 23 and the hashes of the two sub-terms in place of an
    // argument.
    const quint64 unionHash
        = 31u * (31u * (31u * tagHash + 23u + 961u) + alpha->hash()) + beta->hash();
    EXPECT_EQ(unionTerm->hash(), unionHash);

    // Reversed sub-terms: another term with another hash.
    const VKTComputationQueryTermPointer reversed
        = term(termTestTags, VKTComputationQueryOperationSetUnion, {}, { beta, alpha });
    // Swapping the sub-terms turns 31 * a + b into 31 * b + a, a difference of 30 * (a - b). Here
    // a - b is the difference of the two object keys. Both unions would select the same codes, but
    // terms are compared by how they are written.
    EXPECT_NE(reversed->hash(), unionTerm->hash());
    EXPECT_FALSE(reversed->isEqual(*unionTerm));
}

TEST_F(TermTestFixture, Hash_WrapsAround)
{
    // A number near the top of the range overflows the sums; the arithmetic wraps.
    const VKTComputationQueryTermPointer t
        = term(termTestDocuments, VKTComputationQueryOperationNumber,
               { termTestNumber(3), termTestNumber(0), termTestNumber(INT64_MAX) });
    // The number operation counts as 2. The three arguments then enter by value: comparator 3,
    // options 0 and INT64_MAX. The arithmetic is unsigned, so it wraps modulo 2^64, where signed
    // overflow would be undefined behaviour.
    quint64 expected = 31u * VKTResultTypeHash(termTestDocuments) + 2u + 961u;
    expected = 31u * expected + 3u;
    // Options of 0 still take part, because the step multiplies by 31 even when it adds nothing.
    // Skipping a zero argument would give another hash.
    expected = 31u * expected + 0u;
    expected = 31u * expected + quint64(INT64_MAX);
    EXPECT_EQ(t->hash(), expected);
}

TEST_F(TermTestFixture, Equality_AcrossQueryContexts)
{
    // Equality is by description only: a term of another query context of the same objects is
    // equal, with the same hash, though it is another instance.
    const std::shared_ptr<VKTComputationQueryContext> other
        = VKTComputationQueryContext::make(context()->shared_from_this());
    const auto otherTerm
        = [&](const VKTResultType &resultType, quint64 operation,
              const VKTQueryArguments &arguments, const VKTComputationQueryTerms &subTerms) {
              return other->queryTermWithResultType(resultType, operation, arguments, subTerms);
          };
    const VKTQueryArguments alphaID { VKTQueryArgument::objectID(code->objectID()) };
    const VKTQueryArguments betaID { VKTQueryArgument::objectID(otherCode->objectID()) };
    const VKTComputationQueryTermPointer mine
        = term(termTestTags, VKTComputationQueryOperationSetUnion, {},
               { codeIdentity(), identity(termTestTags, otherCode->objectID()) });
    // The sub-terms are requested from the other context too, so the two trees share no instance
    // and the comparison has to descend into the identities and their arguments.
    const VKTComputationQueryTermPointer theirs
        = otherTerm(termTestTags, VKTComputationQueryOperationSetUnion, {},
                    { otherTerm(termTestTags, VKTComputationQueryOperationIdentity, alphaID, {}),
                      otherTerm(termTestTags, VKTComputationQueryOperationIdentity, betaID, {}) });
    // If both were one instance, the comparisons below would hold trivially, so the test stops
    // here in that case.
    ASSERT_NE(mine.get(), theirs.get());
    EXPECT_TRUE(mine->isEqual(*theirs));
    EXPECT_TRUE(theirs->isEqual(*mine));
    EXPECT_EQ(mine->hash(), theirs->hash());

    // A different result type, argument or operation makes another term.
    const VKTComputationQueryTermPointer intersection
        = otherTerm(termTestTags, VKTComputationQueryOperationSetIntersect, {}, theirs->subTerms());
    EXPECT_FALSE(mine->isEqual(*intersection));
    // Keeps the ID of the code and changes the result type alone. The last check does the opposite
    // and keeps the type while changing the ID.
    const VKTComputationQueryTermPointer quotations
        = otherTerm(termTestQuotations, VKTComputationQueryOperationIdentity, alphaID, {});
    EXPECT_FALSE(codeIdentity()->isEqual(*quotations));
    EXPECT_FALSE(codeIdentity()->isEqual(
        *otherTerm(termTestTags, VKTComputationQueryOperationIdentity, betaID, {})));
}

TEST_F(TermTestFixture, Equality_RelationTypeCounts)
{
    auto *relation = VKTRelation::insertInManagedObjectContext(context());
    relation->setRelationTypeValue(VKTRelationTypeTagTag);
    // Both terms name the same object and the same entity type, so the fourth field alone tells
    // them apart. The second type does not match what is stored in the relation, and construction
    // accepts it all the same.
    const VKTResultType tagTag { VKTEntityTypeRelation, 0, 0, VKTRelationTypeTagTag };
    const VKTResultType quotationQuotation { VKTEntityTypeRelation, 0, 0,
                                             VKTRelationTypeQuotationQuotation };
    const VKTComputationQueryTermPointer a = identity(tagTag, relation->objectID());
    const VKTComputationQueryTermPointer b = identity(quotationQuotation, relation->objectID());
    EXPECT_FALSE(a->isEqual(*b));
    // The relation type has to enter the hash of the result type, since the operation and the
    // argument are identical here.
    EXPECT_NE(a->hash(), b->hash());
}

TEST_F(TermTestFixture, Sharing_OneInstancePerDescription)
{
    VKTComputationQueryTermPointer first = codeIdentity();
    VKTComputationQueryTermPointer second = codeIdentity();
    EXPECT_TRUE(first->isRegistered());
    EXPECT_EQ(first.get(), second.get());
    // Two requests left one entry, so the second was answered from the registry.
    EXPECT_EQ(queryContext()->registeredQueryTerms().size(), 1);

    // Once released by every owner the term leaves the registry; the next request builds and
    // registers a new instance.
    const std::weak_ptr<VKTComputationQueryTerm> weak = first;
    first.reset();
    second.reset();
    // Shows that the registry holds no ownership: once both owners are gone, so is the term, and
    // the registry has no entry left for it.
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(queryContext()->registeredQueryTerms().isEmpty());
    // The test does not compare the new address with the old one, because the allocator may hand
    // out the same memory again.
    const VKTComputationQueryTermPointer again = codeIdentity();
    EXPECT_TRUE(again->isRegistered());
    EXPECT_EQ(queryContext()->registeredQueryTerms().size(), 1);
}

TEST_F(TermTestFixture, Release_AfterTheQueryContextIsGone)
{
    // Needs a query context with no other owner, so it makes its own. The one from the fixture's
    // helper could not be destroyed from here.
    std::shared_ptr<VKTComputationQueryContext> other
        = VKTComputationQueryContext::make(context()->shared_from_this());
    VKTComputationQueryTermPointer t
        = other->queryTermWithResultType(termTestTags, VKTComputationQueryOperationAll);
    // Drops the last owner while the term is still held. The term refers to its context without
    // owning it, so context() is empty from here on.
    other.reset();
    EXPECT_FALSE(t->context());
    // Each call from here has to cope with the missing context: reading gives an empty or null
    // result, and invalidate() has nothing to notify. The final reset destroys the term when there
    // is no registry left to leave.
    EXPECT_TRUE(t->result().isEmpty());
    EXPECT_TRUE(t->validResultIDs().isNull());
    t->invalidate();
    t.reset();
}

// --- Predicates -------------------------------------------------------------------------------

TEST(CombinePredicateTest, RestrictionComesFirst)
{
    // combinePredicate is static and needs no store, so this is a plain test without the fixture.
    const Platform::Predicate own = Platform::Predicate::equal(u"name"_s, u"a"_s);
    // The value is wrapped as quint64 on purpose, so that the constant has the same type as the
    // one the combined predicate is compared with. 8 is what the restriction holds for items of
    // type tag, and 1 below for TagTag relations.
    const Platform::Predicate itemTags
        = Platform::Predicate::equal(u"itemEntityType"_s, QVariant::fromValue(quint64(8)));
    const Platform::Predicate tagTag
        = Platform::Predicate::equal(u"relationType"_s, QVariant::fromValue(quint64(1)));
    const VKTResultType tagTagRelations { VKTEntityTypeRelation, 0, 0, VKTRelationTypeTagTag };

    // Documents need no restriction, so a null predicate stays null and does not turn into one
    // that matches everything.
    EXPECT_TRUE(VKTComputationQueryTerm::combinePredicate({}, termTestDocuments).isNull());
    EXPECT_EQ(VKTComputationQueryTerm::combinePredicate(own, termTestDocuments), own);
    // The link type adds no restriction either. Of the types tried here, groups and relations
    // alone add one.
    EXPECT_EQ(VKTComputationQueryTerm::combinePredicate(own, termTestCodings), own);
    // With no predicate of its own, the restriction is returned bare and not wrapped in an AND
    // with a single part.
    EXPECT_EQ(VKTComputationQueryTerm::combinePredicate({}, termTestTagGroups), itemTags);
    EXPECT_EQ(VKTComputationQueryTerm::combinePredicate(own, tagTagRelations),
              Platform::Predicate::andPredicate({ tagTag, own }));
}

TEST_F(TermTestFixture, IdentityPredicate_IsRestrictedByTheResultType)
{
    // The predicate compares the object under evaluation with the constant object ID.
    const Platform::Predicate self = Platform::Predicate::comparison(
        Platform::Expression::evaluatedObject(), Platform::Predicate::Operator::Equal,
        Platform::Expression::constant(QVariant::fromValue(Platform::ObjectID(code->objectID()))));
    EXPECT_EQ(codeIdentity()->predicate(), self);
    // The ID belongs to a code while the result type asks for groups of tags. The identity's own
    // comparison stays as it was, and the item type restriction is added in front.
    EXPECT_EQ(identity(termTestTagGroups, code->objectID())->predicate(),
              VKTComputationQueryTerm::combinePredicate(self, termTestTagGroups));
}

// --- Comparators and arguments ----------------------------------------------------------------

TEST(QueryComparatorTest, PrintedNames)
{
    // Lists each comparator with its number, since the numbers are passed as plain arguments and
    // the description cases write them out directly. 4 is EQ, for instance, and 99 is CONTAINS.
    const std::pair<quint64, const char *> names[] = {
        { 0, "LT" },     { 1, "LTEQ" },   { 2, "GT" },        { 3, "GTEQ" },
        { 4, "EQ" },     { 5, "NOT EQ" }, { 6, "MATCHES" },   { 7, "LIKE" },
        { 8, "BEGINS" }, { 9, "ENDS" },   { 99, "CONTAINS" },
    };
    for (const auto &[value, name] : names)
        EXPECT_EQ(NSStringFromVKTQueryComparator(value), QLatin1String(name)) << value;

    // Created after the loop, so that the sink holds just what the unknown value below writes.
    Platform::CapturingDiagnosticsSink sink;
    // 10 is the first value after the run of 0 to 9. It is reported as a failed assertion in the
    // log, and the call still returns, with an empty string.
    EXPECT_TRUE(NSStringFromVKTQueryComparator(10).isEmpty());
    ASSERT_EQ(sink.lines().size(), 1);
    EXPECT_TRUE(sink.lines().at(0).message.endsWith(u"FAILED ASSERTION: Unexpected case: 10"_s));

    EXPECT_EQ(NSStringFromVKTQueryComparatorOptions(0), QString());
    EXPECT_EQ(NSStringFromVKTQueryComparatorOptions(1), u"[case insensitive]"_s);
    // 3 sets a second bit besides the one for case, and the text stays the same, so that bit is
    // not printed.
    EXPECT_EQ(NSStringFromVKTQueryComparatorOptions(3), u"[case insensitive]"_s);
}

TEST_F(TermTestFixture, Arguments_CompareAndHashByKindAndValue)
{
    const QDateTime instant(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    // The same moment on another clock: 12:00 UTC on 1 March 2024 is 01:00 on 2 March in Auckland,
    // 13 hours ahead. The date arguments have to compare and hash by the instant and not by the
    // local fields.
    const QDateTime sameInstant = instant.toTimeZone(QTimeZone("Pacific/Auckland"));
    const std::pair<VKTQueryArgument, VKTQueryArgument> equal[] = {
        { termTestNumber(5), termTestNumber(5) },
        { VKTQueryArgument::flag(true), termTestNumber(1) },
        { termTestString(u"a"_s), termTestString(u"a"_s) },
        { VKTQueryArgument::date(instant), VKTQueryArgument::date(sameInstant) },
        { VKTQueryArgument::objectID(code->objectID()),
          VKTQueryArgument::objectID(code->objectID()) },
        { VKTQueryArgument::null(), VKTQueryArgument() },
    };
    for (const auto &[a, b] : equal) {
        EXPECT_EQ(a, b) << a.description().toStdString();
        // Equal arguments must have equal hashes, because the hash of a term is built from them
        // and equal terms have to agree on it.
        EXPECT_EQ(a.hash(), b.hash()) << a.description().toStdString();
    }
    // Some pairs hold the same content under different kinds: 1 and "1", or one object ID as an
    // entity and as a color. Kind counts before value, and strings differ by case.
    const std::pair<VKTQueryArgument, VKTQueryArgument> different[] = {
        { termTestNumber(5), termTestNumber(6) },
        { termTestNumber(1), termTestString(u"1"_s) },
        { termTestString(u"a"_s), termTestString(u"A"_s) },
        { VKTQueryArgument::objectID(code->objectID()),
          VKTQueryArgument::objectID(otherCode->objectID()) },
        { VKTQueryArgument::objectID(code->objectID()), VKTQueryArgument::color(code->objectID()) },
        { VKTQueryArgument::null(), termTestNumber(0) },
    };
    // The hashes are not compared here, since two different arguments may share one.
    for (const auto &[a, b] : different)
        EXPECT_NE(a, b) << a.description().toStdString();

    EXPECT_EQ(termTestNumber(42).toVariant(), QVariant::fromValue(qint64(42)));
    EXPECT_EQ(VKTQueryArgument::objectID(code->objectID()).toVariant(),
              QVariant::fromValue(Platform::ObjectID(code->objectID())));
    // The null marker becomes an invalid QVariant, not a valid one holding 0 or an empty string.
    EXPECT_FALSE(VKTQueryArgument::null().toVariant().isValid());
    // The argument was made from Auckland time, yet it prints in UTC, so the text does not depend
    // on the zone of the date passed in.
    EXPECT_EQ(VKTQueryArgument::date(sameInstant).description(), u"2024-03-01 12:00:00 +0000"_s);
    EXPECT_EQ(VKTQueryArgument::null().description(), u"<null>"_s);
}

// --- Descriptions -----------------------------------------------------------------------------

TEST_F(TermTestFixture, Description_UnionOfNamedIdentities)
{
    const VKTComputationQueryTermPointer t
        = term(termTestTags, VKTComputationQueryOperationSetUnion, {},
               { codeIdentity(), identity(termTestTags, otherCode->objectID()) });
    // A composite term begins a new line, while identities follow on the same line, each after a
    // space. At depth 0 there is no indentation.
    const QString tree = u"\nUnion of: (Tag is \"Alpha\") (Tag is \"Beta\")"_s;
    EXPECT_EQ(t->subtreeDescriptionWithDepth(0, context()), tree);
    const QString description = t->descriptionWithContext(context());
    // The address differs from run to run, so the text is checked by its beginning and its end.
    EXPECT_TRUE(description.startsWith(u"<VKTComputationQueryTerm: 0x"_s))
        << description.toStdString();
    EXPECT_TRUE(description.endsWith(u">"_s + tree)) << description.toStdString();
    // Without an argument the term uses its own object context, so it finds the same names.
    EXPECT_EQ(t->description(), description);
}

struct TermDescriptionCase
{
    const char *name;
    // Returns the term, unlike the builder of the construction cases, because the test still has
    // to describe it.
    std::function<VKTComputationQueryTermPointer(const TermTestFixture &)> build;
    QString text; // the subtree description at depth 1
};

class TermDescriptionTest : public TermTestFixture,
                            public ::testing::WithParamInterface<TermDescriptionCase>
{
};

// Depth 1 indents by two spaces and each level below adds two more. Attribute tests put a further
// space before their bracket, which is why most of them show three spaces here.
const TermDescriptionCase termDescriptionCases[] = {
    { "Undefined", [](const auto &f) { return f.undefined(termTestTags); },
      u"\n  (UNDEFINED OPERATION)"_s },
    { "NumberContinuesTheLine",
      [](const auto &f) {
          // Begins with a space and no line break, unlike the attribute tests that follow. Options
          // of 0 print nothing.
          return f.term(termTestDocuments, VKTComputationQueryOperationNumber,
                        { termTestNumber(3), termTestNumber(0), termTestNumber(5) });
      },
      u" (Document.number GTEQ 5)"_s },
    { "NameWithOptions",
      [](const auto &f) {
          // The options come directly after the comparator, with no space between EQ and the
          // bracket.
          return f.term(termTestTags, VKTComputationQueryOperationName,
                        { termTestNumber(4), termTestNumber(1), termTestString(u"abc"_s) });
      },
      u"\n   (Tag.name EQ[case insensitive] \"abc\")"_s },
    { "RendererType",
      [](const auto &f) {
          return f.term(termTestDocuments, VKTComputationQueryOperationRendererType,
                        { termTestNumber(5), termTestString(u"VKTRendererTypePDF"_s) });
      },
      u"\n   (Document.rendererType NOT EQ \"VKTRendererTypePDF\")"_s },
    { "CreationDate",
      [](const auto &f) {
          return f.term(
              termTestTags, VKTComputationQueryOperationCreationDate,
              { termTestNumber(0), termTestNumber(0),
                VKTQueryArgument::date(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC)) });
      },
      u"\n   (Tag.creationDate LT 2020-01-02 03:04:05 +0000)"_s },
    { "HasQueryTerm",
      [](const auto &f) {
          return f.term(termTestTags, VKTComputationQueryOperationHasQueryTerm,
                        { VKTQueryArgument::flag(true) });
      },
      u"\n   (Tag HAS QUERYTERM 1)"_s },
    { "HasColorWithoutColor",
      [](const auto &f) {
          return f.term(termTestTags, VKTComputationQueryOperationHasColor,
                        { VKTQueryArgument::null() });
      },
      u"\n   (Tag HAS COLOR <null>)"_s },
    { "MemberOfGroup",
      [](const auto &f) {
          // The sub-term is described one level deeper, so its line has four spaces.
          return f.term(termTestTags, VKTComputationQueryOperationMemberOfGroup, {},
                        { f.undefined(termTestTagGroups) });
      },
      u"\n  Tag MEMBER OF GROUP:\n    (UNDEFINED OPERATION)"_s },
    { "DocumentContains",
      [](const auto &f) {
          // The expected text stops after " is " because a quotation without a name prints its
          // object ID, which is not known in advance. The test recognizes this ending and compares
          // the beginning alone.
          return f.term(termTestDocuments, VKTComputationQueryOperationDocumentContains, {},
                        { f.quotationIdentity() });
      },
      u"\n  Document CONTAINS: (Quotation is "_s },
    { "LinkToTag",
      [](const auto &f) {
          return f.term(termTestQuotations, VKTComputationQueryOperationHasLinkToTag, {},
                        { f.codeIdentity() });
      },
      u"\n  Quotation HAS LINK TO TAG OF: (Tag is \"Alpha\")"_s },
    { "LinkSource",
      [](const auto &f) {
          return f.term(termTestCodings, VKTComputationQueryOperationLinkSource, {},
                        { f.codeIdentity() });
      },
      u"\n  Link(TagQuotation) HAS LINK SOURCE: (Tag is \"Alpha\")"_s },
    { "NestedSetAlgebra",
      [](const auto &f) {
          // Shows both layouts at once: the identity stays on the line of the complement, while
          // the complement and ALL each start a line at depth 2 with four spaces.
          return f.term(termTestTags, VKTComputationQueryOperationSetDifference, {},
                        { f.term(termTestTags, VKTComputationQueryOperationSetComplement, {},
                                 { f.codeIdentity() }),
                          f.term(termTestTags, VKTComputationQueryOperationAll) });
      },
      u"\n  Difference of:\n    Complement of: (Tag is \"Alpha\")\n    ALL"_s },
    { "Follows",
      [](const auto &f) {
          // The distance is printed in the heading and not as a sub-term. Operation 39 prints as
          // EMPTY.
          return f.term(termTestQuotations, VKTComputationQueryOperationQuotationFollows,
                        { termTestNumber(3) },
                        { f.undefined(termTestQuotations), f.term(termTestQuotations, 39) });
      },
      u"\n  Follows(Distance=3):\n    (UNDEFINED OPERATION)\n    EMPTY"_s },
    { "AboveTheTable",
      [](const auto &f) { return f.term(termTestTags, 41, {}, { f.undefined(termTestTags) }); },
      u"\n  \n    (UNDEFINED OPERATION)"_s },
};

TEST_P(TermDescriptionTest, Text)
{
    const TermDescriptionCase &c = GetParam();
    // The built term is a temporary that lives to the end of this statement, long enough for the
    // text to be made. Depth 1 is used so that the indentation shows in the result.
    const QString text = c.build(*this)->subtreeDescriptionWithDepth(1, context());
    // An identity without a name prints its argument, an object ID of this run.
    if (c.text.endsWith(u" is "_s))
        EXPECT_TRUE(text.startsWith(c.text)) << text.toStdString();
    else
        EXPECT_EQ(text, c.text);
}

// A case name may repeat one from the construction table, because the names are scoped by their
// test suite.
INSTANTIATE_TEST_SUITE_P(Cases, TermDescriptionTest, ::testing::ValuesIn(termDescriptionCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TermTestFixture, Description_IdentityWithoutNameOrContext)
{
    const VKTComputationQueryTermPointer t = quotationIdentity();
    // The expected text is made from the ID of this run, so the whole line can be compared here
    // and not just its beginning.
    const QString expected = u" (Quotation is %1)"_s.arg(quotation->objectID().debugDescription());
    EXPECT_EQ(t->subtreeDescriptionWithDepth(0, context()), expected);
    // Without an object context to look the entity up in, a named one prints its ID too.
    EXPECT_EQ(codeIdentity()->subtreeDescriptionWithDepth(0, nullptr),
              u" (Tag is %1)"_s.arg(code->objectID().debugDescription()));
}

} // namespace
