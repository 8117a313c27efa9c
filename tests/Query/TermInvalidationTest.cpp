// Which changes make a computation term stale. Cases: one table over the operations' rules, each
// rule with the object kinds that hit it and a neighbouring kind that must not (a link of the
// next link type, the group of another item kind, an update where only insertions and deletions
// count, a persisted query term where the rule has none); identity terms by their own result and
// argument; the entity, query-term and comment tests on their own, including objects that are no
// entities and a comment without a commented entity.

#include "TestSupport/TavrelTest.h"

#include "../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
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
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryTerm.h"

#include <QMap>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Keys of the fixture's object map. Every enumerator has one entry there, so a kind added here
// needs an object in the InvalidationFixture constructor too; without it the lookup yields a null
// pointer, and the case would hand a set holding null to the term.
enum class InvalidationChangedKind {
    Code,
    Quotation,
    Memo,
    Document,
    User,
    CodeGroup,
    DocumentGroup,
    Coding, // code-quotation link
    MemoCodeLink,
    CodeCodeLink,
    MemoQuotationLink,
    MemoMemoLink,
    QuotationQuotationLink,
    CodeCodeRelation,
    PersistedQueryTerm,
    // Two kinds of comment are kept apart because a comment is judged by the entity it belongs to:
    // this one has a code behind it and must reach only terms over codes, the next has nothing
    // behind it and must reach none.
    CommentOnCode,
    CommentWithoutEntity,
    Layer,
    Medium,
    MediumMetadatum,
};

// Selects which of the three sets passed to shouldInvalidateForInsertedObjects holds the changed
// object. A case fills exactly one of them, so a rule that counts insertions but not updates shows
// up as two rows with different answers, as with Complement_CodeInserted and
// Complement_CodeUpdated.
enum class InvalidationChangeSet { Inserted, Updated, Deleted };

// Builds the type of a plain entity kind, where the entity type alone decides and the other three
// fields stay zero. Groups and links need one more field and are written out below: the item type
// goes second, the link type third.
constexpr VKTResultType invalidationTestType(VKTEntityType entityType)
{
    return { entityType, 0, 0, 0 };
}

// The case tables further down copy these values into their closures while the tables are
// initialised. Initialisation within one source file runs from top to bottom, so these constants
// have to stay above the tables.
const VKTResultType invalidationTags = invalidationTestType(VKTEntityTypeTag);
const VKTResultType invalidationQuotations = invalidationTestType(VKTEntityTypeQuotation);
const VKTResultType invalidationMemos = invalidationTestType(VKTEntityTypeMemo);
const VKTResultType invalidationDocuments = invalidationTestType(VKTEntityTypeDocument);
const VKTResultType invalidationUsers = invalidationTestType(VKTEntityTypeUser);
// The second field narrows the groups to those whose items are codes. It is what lets
// MemberOfGroup_CodeGroupUpdated expect true and MemberOfGroup_DocumentGroupUpdated expect false,
// although both changed objects are of the same class.
const VKTResultType invalidationTagGroups { VKTEntityTypeGroup, VKTEntityTypeTag, 0, 0 };
// The third field narrows the links to those from a code to a quotation, so an updated memo-code
// link, also a link, must leave a term over codings alone
// (LinkSourceOfCodings_MemoCodeLinkUpdated).
const VKTResultType invalidationCodings { VKTEntityTypeLink, 0, VKTLinkTypeTagQuotation, 0 };

// One object of each kind, inserted into a project context.
class InvalidationFixture
{
public:
    // Wires the objects into one small connected project instead of leaving them isolated, because
    // several rules look at what an object is attached to. The body may already use context(),
    // since the stores member is constructed before the body runs.
    InvalidationFixture()
    {
        auto *document = VKTDocument::insertInManagedObjectContext(context());
        auto *layer = VKTLayer::insertInManagedObjectContext(context());
        // The quotations reach their document only through this layer; no quotation is attached to
        // the document directly. That is why a changed layer counts for terms about a quotation's
        // name, document or position.
        layer->setDocument(document);
        auto *code = VKTTag::insertInManagedObjectContext(context());
        auto *otherCode = VKTTag::insertInManagedObjectContext(context());
        auto *quotation = VKTQuotation::insertInManagedObjectContext(context());
        quotation->setLayer(layer);
        auto *otherQuotation = VKTQuotation::insertInManagedObjectContext(context());
        otherQuotation->setLayer(layer);
        auto *memo = VKTMemo::insertInManagedObjectContext(context());
        auto *otherMemo = VKTMemo::insertInManagedObjectContext(context());
        auto *codeGroup = VKTEntityGroup::insertInManagedObjectContext(context());
        // The two groups differ in this value alone, so it is the item type, and not the class,
        // that decides which of them a term over code groups reacts to.
        codeGroup->setItemEntityTypeValue(VKTEntityTypeTag);
        auto *documentGroup = VKTEntityGroup::insertInManagedObjectContext(context());
        documentGroup->setItemEntityTypeValue(VKTEntityTypeDocument);
        auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(context());
        // Links run from source to target: the code is the source of a coding, while in the
        // memo-code link below it is the target. The links of both kinds touch the same code, so
        // the class of link has to separate the LinkToTagOfQuotations rows.
        coding->setSource(code);
        coding->setTarget(quotation);
        auto *memoCode = VKTMemoTagLink::insertInManagedObjectContext(context());
        memoCode->setSource(memo);
        memoCode->setTarget(code);
        auto *codeCode = VKTTagTagLink::insertInManagedObjectContext(context());
        codeCode->setSource(code);
        codeCode->setTarget(otherCode);
        auto *memoQuotation = VKTMemoQuotationLink::insertInManagedObjectContext(context());
        memoQuotation->setSource(memo);
        memoQuotation->setTarget(quotation);
        auto *memoMemo = VKTMemoMemoLink::insertInManagedObjectContext(context());
        memoMemo->setSource(memo);
        memoMemo->setTarget(otherMemo);
        auto *quotationQuotation
            = VKTQuotationQuotationLink::insertInManagedObjectContext(context());
        quotationQuotation->setSource(quotation);
        quotationQuotation->setTarget(otherQuotation);
        auto *relation = VKTRelation::insertInManagedObjectContext(context());
        // The relation gets a type but no further attributes here. Siblings_CodeCodeRelation can
        // therefore expect true only on the strength of the object's class and this type.
        relation->setRelationTypeValue(VKTRelationTypeTagTag);
        auto *commentOnCode = VKTComment::insertInManagedObjectContext(context());
        commentOnCode->setTag(code);
        // Has to come after setTag, because it works from a relationship that is already set. The
        // cases with CommentOnCode depend on the comment knowing its commented entity by then.
        commentOnCode->updateCommentedEntityFromExistingRelationship();
        // Gets neither a tag nor the update call above, and must stay that way: two tests use it
        // as the comment that belongs to no entity.
        auto *loneComment = VKTComment::insertInManagedObjectContext(context());
        auto *medium = VKTMedium::insertInManagedObjectContext(context());
        // Completes the chain on which the text cases depend: quotation, layer, document, medium,
        // metadatum. A change at the far end, such as an inserted metadatum, must still make a
        // text test over quotations stale (TextOfQuotations_MetadatumInserted).
        document->setMedium(medium);
        auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(context());
        metadatum->setMedium(medium);

        // The user and the query term are created right in the list because nothing else in the
        // fixture refers to them. The second code, quotation and memo have no entry: they serve
        // only as the other end of a link between two objects of one kind.
        m_objects = {
            { InvalidationChangedKind::Code, code },
            { InvalidationChangedKind::Quotation, quotation },
            { InvalidationChangedKind::Memo, memo },
            { InvalidationChangedKind::Document, document },
            { InvalidationChangedKind::User, VKTUser::insertInManagedObjectContext(context()) },
            { InvalidationChangedKind::CodeGroup, codeGroup },
            { InvalidationChangedKind::DocumentGroup, documentGroup },
            { InvalidationChangedKind::Coding, coding },
            { InvalidationChangedKind::MemoCodeLink, memoCode },
            { InvalidationChangedKind::CodeCodeLink, codeCode },
            { InvalidationChangedKind::MemoQuotationLink, memoQuotation },
            { InvalidationChangedKind::MemoMemoLink, memoMemo },
            { InvalidationChangedKind::QuotationQuotationLink, quotationQuotation },
            { InvalidationChangedKind::CodeCodeRelation, relation },
            { InvalidationChangedKind::PersistedQueryTerm,
              VKTQueryTerm::insertInManagedObjectContext(context()) },
            { InvalidationChangedKind::CommentOnCode, commentOnCode },
            { InvalidationChangedKind::CommentWithoutEntity, loneComment },
            { InvalidationChangedKind::Layer, layer },
            { InvalidationChangedKind::Medium, medium },
            { InvalidationChangedKind::MediumMetadatum, metadatum },
        };
    }

    VKTManagedObjectContext *context() const { return stores.project(); }
    // A kind without an entry gives a null pointer here rather than an error, as QMap::value
    // returns a default-constructed value for an unknown key.
    Platform::ManagedObject *object(InvalidationChangedKind kind) const
    {
        return m_objects.value(kind);
    }

    // Obtains the term through the same query function, and in the fixture's own context, for all
    // cases of the first table. Arguments and sub-terms default to empty, so an operation without
    // operands needs only its type and number.
    VKTComputationQueryTermPointer term(const VKTResultType &resultType, quint64 operation,
                                        const VKTQueryArguments &arguments = {},
                                        const VKTComputationQueryTerms &subTerms = {}) const
    {
        return VKTComputationQueries::queryTermWithResultType(context(), resultType, operation,
                                                              arguments, subTerms);
    }
    // A sub-term of the given result type for operations that need one.
    VKTComputationQueryTermPointer operand(const VKTResultType &resultType) const
    {
        // An operand carries the Undefined operation, which answers false to a change of its own
        // (Undefined_CodeInserted), so it does not blur the answer of the term above it. It is no
        // identity either, so the parent applies its rule to all objects of a kind and not to
        // those around one entity.
        return term(resultType, VKTComputationQueryOperationUndefined);
    }

    // Asks one term about one changed object. Nothing is really updated or deleted in the context:
    // the object only goes into the chosen set, with its attributes and relationships intact, and
    // the other two sets are empty. The answer thus depends on the sets handed over, and one
    // fixture can be asked about several kinds of change in a row.
    bool stale(const VKTComputationQueryTermPointer &term, InvalidationChangeSet set,
               InvalidationChangedKind kind) const
    {
        const Platform::ObjectSet changed { object(kind) };
        return term->shouldInvalidateForInsertedObjects(
            set == InvalidationChangeSet::Inserted ? changed : Platform::ObjectSet(),
            set == InvalidationChangeSet::Updated ? changed : Platform::ObjectSet(),
            set == InvalidationChangeSet::Deleted ? changed : Platform::ObjectSet());
    }

private:
    // Declared before the map, so it is built first and destroyed last. The map holds plain
    // pointers to objects of this store's context and does not own them; they are of use only
    // while the fixture lives.
    ModelKitTest::ModelStores stores;
    QMap<InvalidationChangedKind, Platform::ManagedObject *> m_objects;
};

// One row of the table: build the term, report one object of the given kind in the given set, and
// compare the answer with the expected one. The name becomes part of the test name, so it has to
// be unique in its table and may hold only letters, digits and underscores.
struct InvalidationCase
{
    const char *name;
    // A function that makes the term, not the term itself: a term needs a context, and the table
    // is initialised before any fixture exists. The function is called in the test body with that
    // test's fixture.
    std::function<VKTComputationQueryTermPointer(const InvalidationFixture &)> term;
    InvalidationChangeSet set;
    InvalidationChangedKind kind;
    bool stale;
};

// Argument list shared by the name, text, comment and number tests: two numbers, the same in each
// case, followed by the value to compare with. The tests only ask whether a term is stale and
// never compute a result, so no object has to match the value.
VKTQueryArguments invalidationComparison(const VKTQueryArgument &value)
{
    return { VKTQueryArgument::number(4), VKTQueryArgument::number(0), value };
}

// Terms by family, each with the operands its operation needs.
auto invalidationAttributeTerm(const VKTResultType &resultType)
{
    // The type is captured as a copy. The closure is stored in the table and runs long after this
    // function has returned, so it must not depend on the reference parameter.
    return [resultType](const InvalidationFixture &f) {
        // The name test serves for the attribute tests in general, but its rule differs by type:
        // over codes only the code itself counts, while over quotations a changed document or
        // layer counts as well.
        return f.term(resultType, VKTComputationQueryOperationName,
                      invalidationComparison(VKTQueryArgument::string(u"a"_s)));
    };
}
auto invalidationTextTerm(const VKTResultType &resultType)
{
    return [resultType](const InvalidationFixture &f) {
        // The set of kinds that count grows with the distance to the text. For memos it is the
        // memo, for documents also the medium and its metadata, for quotations also the document;
        // a changed quotation in turn does not touch a term over documents.
        return f.term(resultType, VKTComputationQueryOperationTextContent,
                      invalidationComparison(VKTQueryArgument::string(u"a"_s)));
    };
}
auto invalidationRendererTypeTerm(const VKTResultType &resultType)
{
    return [resultType](const InvalidationFixture &f) {
        // Takes two arguments, not the three of invalidationComparison, so the list is written out
        // here. Its chain is shorter than that of the text: a changed document counts for
        // quotations, a changed medium does not.
        return f.term(resultType, VKTComputationQueryOperationRendererType,
                      { VKTQueryArgument::number(4), VKTQueryArgument::string(u"a"_s) });
    };
}
auto invalidationCommentTerm(const VKTResultType &resultType)
{
    return [resultType](const InvalidationFixture &f) {
        // Can go stale in two ways, through the entity or through a comment whose commented entity
        // has the term's result type. An updated comment on a code therefore hits this term over
        // codes but not the same term over memos.
        return f.term(resultType, VKTComputationQueryOperationComment,
                      invalidationComparison(VKTQueryArgument::string(u"a"_s)));
    };
}
// Result type and input type are separate because the rules go by the result and the operation,
// not by the operand. DocumentContains gives documents from quotations, and an updated document
// makes it stale while an updated quotation does not; a change among the quotations is left to the
// operand's own answer.
auto invalidationOverOne(const VKTResultType &resultType, quint64 operation,
                         const VKTResultType &input)
{
    return [=](const InvalidationFixture &f) {
        return f.term(resultType, operation, {}, { f.operand(input) });
    };
}
// For operations that take no sub-terms. It accepts any number as operation, which the last row
// uses to ask about one that has no rule: the answer expected there is false.
auto invalidationOverNone(const VKTResultType &resultType, quint64 operation)
{
    return [=](const InvalidationFixture &f) { return f.term(resultType, operation); };
}
// Both operands have the result type, which fits the quotation position operations, where
// quotations are compared with quotations.
auto invalidationOverTwo(const VKTResultType &resultType, quint64 operation)
{
    return [=](const InvalidationFixture &f) {
        // Follows and Precedes take a distance as their argument, the other position operations
        // take none. For Precedes the term is built with the list { 0 }, for Cooccurrence and
        // Encloses with an empty list.
        const VKTQueryArguments distance = operation == VKTComputationQueryOperationQuotationFollows
                || operation == VKTComputationQueryOperationQuotationPrecedes
            ? VKTQueryArguments { VKTQueryArgument::number(0) }
            : VKTQueryArguments {};
        return f.term(resultType, operation, distance,
                      { f.operand(resultType), f.operand(resultType) });
    };
}

using InvSet = InvalidationChangeSet;
using InvKind = InvalidationChangedKind;

// Rows are independent, as each runs with a fixture of its own, and their order carries no
// meaning. The rows expecting false matter as much as the others: without them a rule that calls
// every term stale on every change would pass. When a rule changes, both its hit and its
// neighbouring miss need a look.
const InvalidationCase termInvalidationCases[] = {
    // Attribute tests and the operations over a related object: any change of their kind.
    { "NameOfCodes_CodeUpdated", invalidationAttributeTerm(invalidationTags), InvSet::Updated,
      InvKind::Code, true },
    { "NameOfCodes_QuotationUpdated", invalidationAttributeTerm(invalidationTags), InvSet::Updated,
      InvKind::Quotation, false },
    { "NameOfCodes_CommentOnCode", invalidationAttributeTerm(invalidationTags), InvSet::Inserted,
      InvKind::CommentOnCode, false },
    { "NumberOfDocuments_DocumentDeleted",
      [](const auto &f) {
          // Written out in place because the value is a number and not a string. The row uses the
          // Deleted set, so together with the rows around it the attribute rule is asked about all
          // three kinds of change.
          return f.term(invalidationDocuments, VKTComputationQueryOperationNumber,
                        invalidationComparison(VKTQueryArgument::number(3)));
      },
      InvSet::Deleted, InvKind::Document, true },
    { "HasColorOfCodes_CodeInserted",
      [](const auto &f) {
          // The operation gets a single null argument, so it cannot use invalidationComparison. An
          // inserted code may belong in the result, hence the term must be computed again.
          return f.term(invalidationTags, VKTComputationQueryOperationHasColor,
                        { VKTQueryArgument::null() });
      },
      InvSet::Inserted, InvKind::Code, true },
    { "DocumentContains_DocumentUpdated",
      invalidationOverOne(invalidationDocuments, VKTComputationQueryOperationDocumentContains,
                          invalidationQuotations),
      InvSet::Updated, InvKind::Document, true },
    { "DocumentContains_QuotationUpdated",
      invalidationOverOne(invalidationDocuments, VKTComputationQueryOperationDocumentContains,
                          invalidationQuotations),
      InvSet::Updated, InvKind::Quotation, false },
    { "CreatingUserOfQuotations_QuotationUpdated",
      invalidationOverOne(invalidationQuotations, VKTComputationQueryOperationCreatingUser,
                          invalidationUsers),
      InvSet::Updated, InvKind::Quotation, true },
    { "CreatingUserOfQuotations_UserUpdated",
      invalidationOverOne(invalidationQuotations, VKTComputationQueryOperationCreatingUser,
                          invalidationUsers),
      InvSet::Updated, InvKind::User, false },
    { "LinkSourceOfCodings_CodingUpdated",
      invalidationOverOne(invalidationCodings, VKTComputationQueryOperationLinkSource,
                          invalidationTags),
      InvSet::Updated, InvKind::Coding, true },
    { "LinkSourceOfCodings_MemoCodeLinkUpdated",
      invalidationOverOne(invalidationCodings, VKTComputationQueryOperationLinkSource,
                          invalidationTags),
      InvSet::Updated, InvKind::MemoCodeLink, false },
    // Tests of values read through other objects: a quotation's name shows its document's
    // number, its text and renderer type are its document's; a document's text is its medium's.
    { "NameOfQuotations_DocumentUpdated", invalidationAttributeTerm(invalidationQuotations),
      InvSet::Updated, InvKind::Document, true },
    { "NameOfQuotations_LayerUpdated", invalidationAttributeTerm(invalidationQuotations),
      InvSet::Updated, InvKind::Layer, true },
    { "NameOfCodes_DocumentUpdated", invalidationAttributeTerm(invalidationTags), InvSet::Updated,
      InvKind::Document, false },
    { "TextOfQuotations_QuotationUpdated", invalidationTextTerm(invalidationQuotations),
      InvSet::Updated, InvKind::Quotation, true },
    { "TextOfQuotations_DocumentUpdated", invalidationTextTerm(invalidationQuotations),
      InvSet::Updated, InvKind::Document, true },
    { "TextOfQuotations_MediumUpdated", invalidationTextTerm(invalidationQuotations),
      InvSet::Updated, InvKind::Medium, true },
    { "TextOfQuotations_MetadatumInserted", invalidationTextTerm(invalidationQuotations),
      InvSet::Inserted, InvKind::MediumMetadatum, true },
    { "TextOfDocuments_MediumUpdated", invalidationTextTerm(invalidationDocuments), InvSet::Updated,
      InvKind::Medium, true },
    { "TextOfDocuments_MetadatumDeleted", invalidationTextTerm(invalidationDocuments),
      InvSet::Deleted, InvKind::MediumMetadatum, true },
    { "TextOfDocuments_QuotationUpdated", invalidationTextTerm(invalidationDocuments),
      InvSet::Updated, InvKind::Quotation, false },
    { "TextOfMemos_MemoUpdated", invalidationTextTerm(invalidationMemos), InvSet::Updated,
      InvKind::Memo, true },
    { "TextOfMemos_MediumUpdated", invalidationTextTerm(invalidationMemos), InvSet::Updated,
      InvKind::Medium, false },
    { "RendererTypeOfQuotations_DocumentUpdated",
      invalidationRendererTypeTerm(invalidationQuotations), InvSet::Updated, InvKind::Document,
      true },
    { "RendererTypeOfQuotations_MediumUpdated",
      invalidationRendererTypeTerm(invalidationQuotations), InvSet::Updated, InvKind::Medium,
      false },
    { "RendererTypeOfDocuments_LayerUpdated", invalidationRendererTypeTerm(invalidationDocuments),
      InvSet::Updated, InvKind::Layer, false },
    // Comments: the entity or a comment on one of its kind.
    { "CommentOfCodes_CommentOnCodeUpdated", invalidationCommentTerm(invalidationTags),
      InvSet::Updated, InvKind::CommentOnCode, true },
    { "CommentOfCodes_CodeUpdated", invalidationCommentTerm(invalidationTags), InvSet::Updated,
      InvKind::Code, true },
    { "CommentOfMemos_CommentOnCodeUpdated", invalidationCommentTerm(invalidationMemos),
      InvSet::Updated, InvKind::CommentOnCode, false },
    { "CommentOfCodes_CommentWithoutEntity", invalidationCommentTerm(invalidationTags),
      InvSet::Inserted, InvKind::CommentWithoutEntity, false },
    // Groups and their members.
    { "MemberOfGroup_CodeGroupUpdated",
      invalidationOverOne(invalidationTags, VKTComputationQueryOperationMemberOfGroup,
                          invalidationTagGroups),
      InvSet::Updated, InvKind::CodeGroup, true },
    { "MemberOfGroup_DocumentGroupUpdated",
      invalidationOverOne(invalidationTags, VKTComputationQueryOperationMemberOfGroup,
                          invalidationTagGroups),
      InvSet::Updated, InvKind::DocumentGroup, false },
    { "MemberOfGroup_QueryTermUpdated",
      invalidationOverOne(invalidationTags, VKTComputationQueryOperationMemberOfGroup,
                          invalidationTagGroups),
      InvSet::Updated, InvKind::PersistedQueryTerm, true },
    { "MemberOfGroup_CodeUpdated",
      invalidationOverOne(invalidationTags, VKTComputationQueryOperationMemberOfGroup,
                          invalidationTagGroups),
      InvSet::Updated, InvKind::Code, false },
    { "GroupContains_CodeGroupInserted",
      invalidationOverOne(invalidationTagGroups, VKTComputationQueryOperationGroupContains,
                          invalidationTags),
      InvSet::Inserted, InvKind::CodeGroup, true },
    { "GroupContains_QueryTermDeleted",
      invalidationOverOne(invalidationTagGroups, VKTComputationQueryOperationGroupContains,
                          invalidationTags),
      InvSet::Deleted, InvKind::PersistedQueryTerm, true },
    { "GroupContains_CodeUpdated",
      invalidationOverOne(invalidationTagGroups, VKTComputationQueryOperationGroupContains,
                          invalidationTags),
      InvSet::Updated, InvKind::Code, false },
    // Quotations of documents and quotation positions: any quotation.
    { "MemberOfDocument_QuotationUpdated",
      invalidationOverOne(invalidationQuotations, VKTComputationQueryOperationMemberOfDocument,
                          invalidationDocuments),
      InvSet::Updated, InvKind::Quotation, true },
    { "MemberOfDocument_DocumentUpdated",
      invalidationOverOne(invalidationQuotations, VKTComputationQueryOperationMemberOfDocument,
                          invalidationDocuments),
      InvSet::Updated, InvKind::Document, false },
    { "Cooccurrence_QuotationInserted",
      invalidationOverTwo(invalidationQuotations,
                          VKTComputationQueryOperationQuotationCooccurrence),
      InvSet::Inserted, InvKind::Quotation, true },
    { "Precedes_QuotationDeleted",
      invalidationOverTwo(invalidationQuotations, VKTComputationQueryOperationQuotationPrecedes),
      InvSet::Deleted, InvKind::Quotation, true },
    // A layer moved to another document takes its quotations along without reporting them.
    { "MemberOfDocument_LayerUpdated",
      invalidationOverOne(invalidationQuotations, VKTComputationQueryOperationMemberOfDocument,
                          invalidationDocuments),
      InvSet::Updated, InvKind::Layer, true },
    { "Cooccurrence_LayerUpdated",
      invalidationOverTwo(invalidationQuotations,
                          VKTComputationQueryOperationQuotationCooccurrence),
      InvSet::Updated, InvKind::Layer, true },
    { "Precedes_LayerUpdated",
      invalidationOverTwo(invalidationQuotations, VKTComputationQueryOperationQuotationPrecedes),
      InvSet::Updated, InvKind::Layer, true },
    { "Encloses_CodingUpdated",
      invalidationOverTwo(invalidationQuotations, VKTComputationQueryOperationQuotationEncloses),
      InvSet::Updated, InvKind::Coding, false },
    // Links to codes: the link type of the result's kind, and persisted query terms for all.
    { "LinkToTagOfQuotations_Coding",
      invalidationOverOne(invalidationQuotations, VKTComputationQueryOperationHasLinkToTag,
                          invalidationTags),
      InvSet::Inserted, InvKind::Coding, true },
    { "LinkToTagOfQuotations_MemoCodeLink",
      invalidationOverOne(invalidationQuotations, VKTComputationQueryOperationHasLinkToTag,
                          invalidationTags),
      InvSet::Inserted, InvKind::MemoCodeLink, false },
    { "LinkToTagOfQuotations_QueryTerm",
      invalidationOverOne(invalidationQuotations, VKTComputationQueryOperationHasLinkToTag,
                          invalidationTags),
      InvSet::Updated, InvKind::PersistedQueryTerm, true },
    { "LinkToTagOfMemos_MemoCodeLink",
      invalidationOverOne(invalidationMemos, VKTComputationQueryOperationHasLinkToTag,
                          invalidationTags),
      InvSet::Deleted, InvKind::MemoCodeLink, true },
    { "LinkToTagOfMemos_Coding",
      invalidationOverOne(invalidationMemos, VKTComputationQueryOperationHasLinkToTag,
                          invalidationTags),
      InvSet::Deleted, InvKind::Coding, false },
    { "LinkToTagOfCodes_CodeCodeLink",
      invalidationOverOne(invalidationTags, VKTComputationQueryOperationHasLinkToTag,
                          invalidationTags),
      InvSet::Updated, InvKind::CodeCodeLink, true },
    { "LinkToTagOfCodes_Coding",
      invalidationOverOne(invalidationTags, VKTComputationQueryOperationHasLinkToTag,
                          invalidationTags),
      InvSet::Updated, InvKind::Coding, false },
    { "LinkToTagOfDocuments_QueryTerm",
      invalidationOverOne(invalidationDocuments, VKTComputationQueryOperationHasLinkToTag,
                          invalidationTags),
      InvSet::Inserted, InvKind::PersistedQueryTerm, true },
    { "LinkToTagOfDocuments_Coding",
      invalidationOverOne(invalidationDocuments, VKTComputationQueryOperationHasLinkToTag,
                          invalidationTags),
      InvSet::Inserted, InvKind::Coding, false },
    // Links to quotations.
    { "LinkToQuotationOfCodes_Coding",
      invalidationOverOne(invalidationTags, VKTComputationQueryOperationHasLinkToQuotation,
                          invalidationQuotations),
      InvSet::Inserted, InvKind::Coding, true },
    { "LinkToQuotationOfCodes_QueryTerm",
      invalidationOverOne(invalidationTags, VKTComputationQueryOperationHasLinkToQuotation,
                          invalidationQuotations),
      InvSet::Updated, InvKind::PersistedQueryTerm, true },
    { "LinkToQuotationOfMemos_MemoQuotationLink",
      invalidationOverOne(invalidationMemos, VKTComputationQueryOperationHasLinkToQuotation,
                          invalidationQuotations),
      InvSet::Inserted, InvKind::MemoQuotationLink, true },
    { "LinkToQuotationOfMemos_Coding",
      invalidationOverOne(invalidationMemos, VKTComputationQueryOperationHasLinkToQuotation,
                          invalidationQuotations),
      InvSet::Inserted, InvKind::Coding, false },
    { "LinkToQuotationOfQuotations_QuotationLink",
      invalidationOverOne(invalidationQuotations, VKTComputationQueryOperationHasLinkToQuotation,
                          invalidationQuotations),
      InvSet::Deleted, InvKind::QuotationQuotationLink, true },
    { "LinkToQuotationOfQuotations_QueryTerm",
      invalidationOverOne(invalidationQuotations, VKTComputationQueryOperationHasLinkToQuotation,
                          invalidationQuotations),
      InvSet::Updated, InvKind::PersistedQueryTerm, false },
    // Links to memos.
    { "LinkToMemoOfQuotations_MemoQuotationLink",
      invalidationOverOne(invalidationQuotations, VKTComputationQueryOperationHasLinkToMemo,
                          invalidationMemos),
      InvSet::Updated, InvKind::MemoQuotationLink, true },
    { "LinkToMemoOfQuotations_QueryTerm",
      invalidationOverOne(invalidationQuotations, VKTComputationQueryOperationHasLinkToMemo,
                          invalidationMemos),
      InvSet::Updated, InvKind::PersistedQueryTerm, false },
    { "LinkToMemoOfMemos_MemoMemoLink",
      invalidationOverOne(invalidationMemos, VKTComputationQueryOperationHasLinkToMemo,
                          invalidationMemos),
      InvSet::Inserted, InvKind::MemoMemoLink, true },
    { "LinkToMemoOfMemos_MemoQuotationLink",
      invalidationOverOne(invalidationMemos, VKTComputationQueryOperationHasLinkToMemo,
                          invalidationMemos),
      InvSet::Inserted, InvKind::MemoQuotationLink, false },
    { "LinkToMemoOfCodes_MemoCodeLink",
      invalidationOverOne(invalidationTags, VKTComputationQueryOperationHasLinkToMemo,
                          invalidationMemos),
      InvSet::Deleted, InvKind::MemoCodeLink, true },
    { "LinkToMemoOfCodes_QueryTerm",
      invalidationOverOne(invalidationTags, VKTComputationQueryOperationHasLinkToMemo,
                          invalidationMemos),
      InvSet::Deleted, InvKind::PersistedQueryTerm, true },
    // Complement and all: only insertions and deletions.
    { "Complement_CodeInserted",
      invalidationOverOne(invalidationTags, VKTComputationQueryOperationSetComplement,
                          invalidationTags),
      InvSet::Inserted, InvKind::Code, true },
    { "Complement_CodeDeleted",
      invalidationOverOne(invalidationTags, VKTComputationQueryOperationSetComplement,
                          invalidationTags),
      InvSet::Deleted, InvKind::Code, true },
    { "Complement_CodeUpdated",
      invalidationOverOne(invalidationTags, VKTComputationQueryOperationSetComplement,
                          invalidationTags),
      InvSet::Updated, InvKind::Code, false },
    { "All_CodeInserted", invalidationOverNone(invalidationTags, VKTComputationQueryOperationAll),
      InvSet::Inserted, InvKind::Code, true },
    { "All_CodeUpdated", invalidationOverNone(invalidationTags, VKTComputationQueryOperationAll),
      InvSet::Updated, InvKind::Code, false },
    { "All_QuotationDeleted",
      invalidationOverNone(invalidationTags, VKTComputationQueryOperationAll), InvSet::Deleted,
      InvKind::Quotation, false },
    // The code tree: code-code links and code-code relations.
    { "Descendants_CodeCodeLink",
      invalidationOverOne(invalidationTags, VKTComputationQueryOperationAllDescendantsOfTag,
                          invalidationTags),
      InvSet::Updated, InvKind::CodeCodeLink, true },
    { "Siblings_CodeCodeRelation",
      invalidationOverOne(invalidationTags, VKTComputationQueryOperationSiblingsOfTag,
                          invalidationTags),
      InvSet::Updated, InvKind::CodeCodeRelation, true },
    { "Ancestors_CodeUpdated",
      invalidationOverOne(invalidationTags, VKTComputationQueryOperationAllAncestorsOfTag,
                          invalidationTags),
      InvSet::Updated, InvKind::Code, false },
    // Never through changes of their own.
    { "Union_CodeInserted",
      [](const auto &f) {
          // Both operands are Undefined terms, which answer false to an inserted code themselves,
          // so the row shows the union's own answer. A union reads no objects; its result can
          // change only when the result of an operand does.
          return f.term(invalidationTags, VKTComputationQueryOperationSetUnion, {},
                        { f.operand(invalidationTags), f.operand(invalidationTags) });
      },
      InvSet::Inserted, InvKind::Code, false },
    { "Empty_CodeDeleted",
      invalidationOverNone(invalidationTags, VKTComputationQueryOperationEmpty), InvSet::Deleted,
      InvKind::Code, false },
    { "Undefined_CodeInserted",
      invalidationOverNone(invalidationTags, VKTComputationQueryOperationUndefined),
      InvSet::Inserted, InvKind::Code, false },
    { "AboveTheTable_QueryTerm", invalidationOverNone(invalidationTags, 41), InvSet::Updated,
      InvKind::PersistedQueryTerm, false },
};

// Holds no state on purpose: the project objects live in an InvalidationFixture made in the test
// body, and this class only ties the parameter type to the test.
class TermInvalidationTest : public ::testing::TestWithParam<InvalidationCase>
{
};

TEST_P(TermInvalidationTest, Rule)
{
    // The parameter is a reference into the static table, which outlives the test. The fixture is
    // declared before the term is made, and the term is a temporary that is released at the end of
    // the comparison, so the context is still there for as long as this expression uses it.
    const InvalidationCase &c = GetParam();
    const InvalidationFixture fixture;
    EXPECT_EQ(fixture.stale(c.term(fixture), c.set, c.kind), c.stale);
}

// The row's name replaces the running number that would otherwise end the test name, giving for
// example Cases/TermInvalidationTest.Rule/NameOfCodes_CodeUpdated. A row can then be run alone by
// name, and inserting a row does not rename the others.
INSTANTIATE_TEST_SUITE_P(Cases, TermInvalidationTest, ::testing::ValuesIn(termInvalidationCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The order of the checks matters. The term starts without a result, and the first check with the
// Deleted set has to run in that state; once setResultIDs has been called, the case without a
// result can no longer be seen on this term.
TEST(TermInvalidationIdentityTest, DeletionOfItsEntityOrInsertionOfItsID)
{
    const InvalidationFixture fixture;
    Platform::ManagedObject *code = fixture.object(InvKind::Code);
    const VKTComputationQueryTermPointer identity
        = fixture.term(invalidationTags, VKTComputationQueryOperationIdentity,
                       { VKTQueryArgument::objectID(code->objectID()) });

    // Inserting the object of its argument counts, updating it never does.
    EXPECT_TRUE(fixture.stale(identity, InvSet::Inserted, InvKind::Code));
    // An update does not change an object's ID, and the ID is all that an identity yields, so its
    // result stays valid. This sets it apart from a name test over codes, which the same updated
    // code makes stale.
    EXPECT_FALSE(fixture.stale(identity, InvSet::Updated, InvKind::Code));
    // The memo has another ID than the argument. An identity must compare IDs, since otherwise
    // each inserted object would make it stale.
    EXPECT_FALSE(fixture.stale(identity, InvSet::Inserted, InvKind::Memo));
    // Deleting its entity counts also before the term has a result (a pass may be computing
    // it), and so does deleting an ID of its result.
    EXPECT_TRUE(fixture.stale(identity, InvSet::Deleted, InvKind::Code));
    // Gives the term the result it would have after a computation, one ID equal to its argument.
    // From here on a deletion can be recognised by the result as well as by the argument, and the
    // answer for the code must stay true.
    identity->setResultIDs(VKTResultIDs::single(code->objectID()));
    EXPECT_TRUE(fixture.stale(identity, InvSet::Deleted, InvKind::Code));
    // The memo is neither the argument nor in the result, so a deletion elsewhere in the project
    // leaves the identity alone even when it has a result.
    EXPECT_FALSE(fixture.stale(identity, InvSet::Deleted, InvKind::Memo));
}

// Calls the three static set tests directly, without a term and its rule in between, so that a
// failure in the table can be told apart from a failure in the matching of objects.
TEST(TermInvalidationSetTest, EntityQueryTermAndCommentTests)
{
    const InvalidationFixture fixture;
    Platform::Object notAnEntity;
    // One set serves several checks: an object that is no entity, a coding and a comment on a
    // code. The tests have to pass over the members that do not fit without failing on them, and
    // still find the one that does.
    const Platform::ObjectSet mixed { &notAnEntity, fixture.object(InvKind::Coding),
                                      fixture.object(InvKind::CommentOnCode) };

    // The coding matches because entity type and link type both agree with the requested type.
    EXPECT_TRUE(VKTComputationQueryTerm::containsEntityWithResultType(invalidationCodings, mixed));
    // The set holds no code, though its coding and its comment both refer to one. Only an object's
    // own type counts here, not that of the objects it is attached to.
    EXPECT_FALSE(VKTComputationQueryTerm::containsEntityWithResultType(invalidationTags, mixed));
    // With an empty set the answer is false, which is the common case in practice: stale always
    // passes two empty sets.
    EXPECT_FALSE(VKTComputationQueryTerm::containsEntityWithResultType(invalidationTags, {}));
    EXPECT_FALSE(VKTComputationQueryTerm::containsQueryTermInSet(mixed));
    // The object that is no entity sits beside the query term, so the test shows that it does not
    // keep the term from being found.
    EXPECT_TRUE(VKTComputationQueryTerm::containsQueryTermInSet(
        { &notAnEntity, fixture.object(InvKind::PersistedQueryTerm) }));
    // The comment is matched by the type of its commented entity, here a code. The coding in the
    // same set is no comment and adds nothing to the answer.
    EXPECT_TRUE(
        VKTComputationQueryTerm::containsCommentToEntityWithResultType(invalidationTags, mixed));
    // Only the coding leads to a quotation, and it is no comment. The sole comment belongs to a
    // code, so a search for comments on quotations finds nothing.
    EXPECT_FALSE(VKTComputationQueryTerm::containsCommentToEntityWithResultType(
        invalidationQuotations, mixed));
    // A comment without a commented entity has the all-zero result type and matches no term.
    EXPECT_FALSE(VKTComputationQueryTerm::containsCommentToEntityWithResultType(
        VKTResultTypeUnknown, { fixture.object(InvKind::CommentWithoutEntity) }));
}

// --- Terms that follow one entity ---------------------------------------------------------
//
// Operations 10, 11, 13, 14 and 15 over an identity: the links, memberships and quotations of
// their rule count only where they touch the identity's entity; the rest of the rule (stored
// query terms) counts as before.

enum class FollowedChange {
    // The changes come in pairs of the same class and kind that differ only in the entity they
    // touch. If a row with K expects true and its partner with Other expects false, the difference
    // can come only from the comparison with the followed entity, not from the kind of object.
    CodingOfK,
    CodingOfOther,
    MemoLinkOfK,
    MemoLinkOfOther,
    GroupWithK,
    GroupWithOther,
    QuotationOfDocument,
    QuotationOfOtherDocument,
    // Tells a change of the entity itself from a change of its links. An updated code keeps its
    // codings, so a term for the quotations of that code stays valid (QuotationsOfK_KUpdated).
    K, // the followed code itself
    QueryTerm,
};

// Builds two separate halves of the same shape: code, coding, quotation, layer and document around
// k, and the same around another code. No link, group or layer joins the halves, so a change in
// the second must not reach a term that follows an entity of the first.
class FollowingFixture
{
public:
    FollowingFixture()
    {
        k = VKTTag::insertInManagedObjectContext(context());
        auto *other = VKTTag::insertInManagedObjectContext(context());
        document = VKTDocument::insertInManagedObjectContext(context());
        auto *otherDocument = VKTDocument::insertInManagedObjectContext(context());
        auto *layer = VKTLayer::insertInManagedObjectContext(context());
        layer->setDocument(document);
        auto *otherLayer = VKTLayer::insertInManagedObjectContext(context());
        // Each quotation has a layer of its own in a document of its own. With a shared layer both
        // quotations would belong to the followed document, and
        // QuotationsOfDocument_QuotationOfOtherDocument could not expect false.
        otherLayer->setDocument(otherDocument);
        q = VKTQuotation::insertInManagedObjectContext(context());
        q->setLayer(layer);
        auto *otherQuotation = VKTQuotation::insertInManagedObjectContext(context());
        otherQuotation->setLayer(otherLayer);
        memo = VKTMemo::insertInManagedObjectContext(context());
        // Sets both ends, because a coding counts for two kinds of follower: for terms that follow
        // its code and for terms that follow its quotation.
        const auto coding = [&](VKTTag *tag, VKTQuotation *quotation) {
            auto *link = VKTTagQuotationLink::insertInManagedObjectContext(context());
            link->setSource(tag);
            link->setTarget(quotation);
            return link;
        };
        // Makes a new memo for each link, so the two memo links share no end. With a common memo
        // they would be connected to each other, and the halves no longer separate.
        const auto memoLink = [&](VKTTag *tag) {
            auto *link = VKTMemoTagLink::insertInManagedObjectContext(context());
            link->setSource(VKTMemo::insertInManagedObjectContext(context()));
            link->setTarget(tag);
            return link;
        };
        const auto group = [&](VKTTag *tag) {
            auto *group = VKTEntityGroup::insertInManagedObjectContext(context());
            group->setItemEntityTypeValue(VKTEntityTypeTag);
            // Membership is what connects a group with a code. Both groups have the same item
            // type, so only the tag added here can tell GroupsOfK_GroupWithK from
            // GroupsOfK_GroupWithOther.
            group->includedTagsSet().add(tag);
            return group;
        };
        // The helpers above run while this list is built. The coding of k also ends at q, so this
        // one object is the hit both for the quotations of k and for the codes of q, while the
        // other coding is the miss for both.
        m_objects = {
            { FollowedChange::CodingOfK, coding(k, q) },
            { FollowedChange::CodingOfOther, coding(other, otherQuotation) },
            { FollowedChange::MemoLinkOfK, memoLink(k) },
            { FollowedChange::MemoLinkOfOther, memoLink(other) },
            { FollowedChange::GroupWithK, group(k) },
            { FollowedChange::GroupWithOther, group(other) },
            { FollowedChange::QuotationOfDocument, q },
            { FollowedChange::QuotationOfOtherDocument, otherQuotation },
            { FollowedChange::K, k },
            { FollowedChange::QueryTerm, VKTQueryTerm::insertInManagedObjectContext(context()) },
        };
    }

    VKTManagedObjectContext *context() const { return stores.project(); }
    // Makes a term in two steps: an identity holding the entity's ID, then the operation with that
    // identity as its only sub-term. This shape is what makes the outer term follow an entity. The
    // caller has to pass the type that fits the entity, as it is not derived from it.
    VKTComputationQueryTermPointer over(const VKTResultType &resultType, quint64 operation,
                                        const Platform::ManagedObject *entity,
                                        const VKTResultType &entityType) const
    {
        const auto identity = VKTComputationQueries::queryTermWithResultType(
            context(), entityType, VKTComputationQueryOperationIdentity,
            { VKTQueryArgument::objectID(entity->objectID()) });
        return VKTComputationQueries::queryTermWithResultType(context(), resultType, operation, {},
                                                              { identity });
    }
    // Works like InvalidationFixture::stale, with the changes of this fixture as keys. An object
    // in the Deleted set still has its ends and members here, so a deleted link or group can be
    // matched to the followed entity by them.
    bool stale(const VKTComputationQueryTermPointer &term, InvalidationChangeSet set,
               FollowedChange change) const
    {
        const Platform::ObjectSet changed { m_objects.value(change) };
        return term->shouldInvalidateForInsertedObjects(
            set == InvalidationChangeSet::Inserted ? changed : Platform::ObjectSet(),
            set == InvalidationChangeSet::Updated ? changed : Platform::ObjectSet(),
            set == InvalidationChangeSet::Deleted ? changed : Platform::ObjectSet());
    }

    // Public because the case functions and the last test need the objects' IDs to build
    // identities. They are null only until the constructor body assigns them, and like the map's
    // pointers they belong to the context.
    VKTTag *k = nullptr;
    VKTQuotation *q = nullptr;
    VKTDocument *document = nullptr;
    VKTMemo *memo = nullptr;

private:
    ModelKitTest::ModelStores stores;
    QMap<FollowedChange, Platform::ManagedObject *> m_objects;
};

// Has the same shape as InvalidationCase but takes the other fixture and its changes, so rows of
// the two tables cannot be mixed up.
struct FollowingCase
{
    const char *name;
    std::function<VKTComputationQueryTermPointer(const FollowingFixture &)> term;
    InvalidationChangeSet set;
    FollowedChange change;
    bool stale;
};

// Returns a function that picks the followed entity only when it runs, since the entity exists
// only in the fixture of the running test. The table can therefore name the entity by number
// alone.
auto followingTerm(const VKTResultType &resultType, quint64 operation, int followed)
{
    return [=](const FollowingFixture &f) {
        // Each branch passes an entity together with the type of its kind, so the two cannot get
        // out of step in the table. With followed = 1, for instance, the identity is made of the
        // ID of q and the quotation type.
        switch (followed) {
        case 0:
            return f.over(resultType, operation, f.k, invalidationTags);
        case 1:
            return f.over(resultType, operation, f.q, invalidationQuotations);
        // Takes every value other than 0 and 1, so that each path returns a term. A further
        // followed entity needs a case of its own above this one, or it would be treated as the
        // document.
        default:
            return f.over(resultType, operation, f.document, invalidationDocuments);
        }
    };
}
// These three values have to agree with the labels of the switch in followingTerm, which are
// written as plain numbers.
constexpr int followsK = 0;
constexpr int followsQ = 1;
constexpr int followsDocument = 2;
using Followed = FollowedChange;

// Compare with the first table, where any coding makes a term for the quotations linked to codes
// stale. Here the coding of k still does, but the coding of the other code does not, whether
// inserted or deleted. A stored query term has no end to compare with the followed entity, so it
// stays a hit in each of the operations whose rule counts it.
const FollowingCase followingCases[] = {
    { "QuotationsOfK_CodingOfK",
      followingTerm(invalidationQuotations, VKTComputationQueryOperationHasLinkToTag, followsK),
      InvSet::Inserted, Followed::CodingOfK, true },
    { "QuotationsOfK_CodingOfOther",
      followingTerm(invalidationQuotations, VKTComputationQueryOperationHasLinkToTag, followsK),
      InvSet::Inserted, Followed::CodingOfOther, false },
    { "QuotationsOfK_CodingOfOtherDeleted",
      followingTerm(invalidationQuotations, VKTComputationQueryOperationHasLinkToTag, followsK),
      InvSet::Deleted, Followed::CodingOfOther, false },
    { "QuotationsOfK_KUpdated",
      followingTerm(invalidationQuotations, VKTComputationQueryOperationHasLinkToTag, followsK),
      InvSet::Updated, Followed::K, false },
    { "QuotationsOfK_QueryTerm",
      followingTerm(invalidationQuotations, VKTComputationQueryOperationHasLinkToTag, followsK),
      InvSet::Updated, Followed::QueryTerm, true },
    { "MemosOfK_MemoLinkOfK",
      followingTerm(invalidationMemos, VKTComputationQueryOperationHasLinkToTag, followsK),
      InvSet::Deleted, Followed::MemoLinkOfK, true },
    { "MemosOfK_MemoLinkOfOther",
      followingTerm(invalidationMemos, VKTComputationQueryOperationHasLinkToTag, followsK),
      InvSet::Deleted, Followed::MemoLinkOfOther, false },
    { "CodesOfQ_CodingOfK",
      followingTerm(invalidationTags, VKTComputationQueryOperationHasLinkToQuotation, followsQ),
      InvSet::Updated, Followed::CodingOfK, true },
    { "CodesOfQ_CodingOfOther",
      followingTerm(invalidationTags, VKTComputationQueryOperationHasLinkToQuotation, followsQ),
      InvSet::Updated, Followed::CodingOfOther, false },
    { "CodesOfQ_QueryTerm",
      followingTerm(invalidationTags, VKTComputationQueryOperationHasLinkToQuotation, followsQ),
      InvSet::Inserted, Followed::QueryTerm, true },
    { "GroupsOfK_GroupWithK",
      followingTerm(invalidationTagGroups, VKTComputationQueryOperationGroupContains, followsK),
      InvSet::Updated, Followed::GroupWithK, true },
    { "GroupsOfK_GroupWithKDeleted",
      followingTerm(invalidationTagGroups, VKTComputationQueryOperationGroupContains, followsK),
      InvSet::Deleted, Followed::GroupWithK, true },
    { "GroupsOfK_GroupWithOther",
      followingTerm(invalidationTagGroups, VKTComputationQueryOperationGroupContains, followsK),
      InvSet::Updated, Followed::GroupWithOther, false },
    { "GroupsOfK_QueryTerm",
      followingTerm(invalidationTagGroups, VKTComputationQueryOperationGroupContains, followsK),
      InvSet::Deleted, Followed::QueryTerm, true },
    { "QuotationsOfDocument_ItsQuotation",
      followingTerm(invalidationQuotations, VKTComputationQueryOperationMemberOfDocument,
                    followsDocument),
      InvSet::Inserted, Followed::QuotationOfDocument, true },
    { "QuotationsOfDocument_ItsQuotationDeleted",
      followingTerm(invalidationQuotations, VKTComputationQueryOperationMemberOfDocument,
                    followsDocument),
      InvSet::Deleted, Followed::QuotationOfDocument, true },
    // Updated without its layer (a coding, say), the quotation stays in the document; one that
    // moves reports both layers too (TargetedInvalidationTest).
    { "QuotationsOfDocument_ItsQuotationUpdatedInPlace",
      followingTerm(invalidationQuotations, VKTComputationQueryOperationMemberOfDocument,
                    followsDocument),
      InvSet::Updated, Followed::QuotationOfDocument, false },
    { "QuotationsOfDocument_QuotationOfOtherDocument",
      followingTerm(invalidationQuotations, VKTComputationQueryOperationMemberOfDocument,
                    followsDocument),
      InvSet::Inserted, Followed::QuotationOfOtherDocument, false },
};

// A second class is needed because the parameter type differs; as in the first table, the objects
// are made in the test body.
class TermFollowingInvalidationTest : public ::testing::TestWithParam<FollowingCase>
{
};

TEST_P(TermFollowingInvalidationTest, Rule)
{
    const FollowingCase &c = GetParam();
    const FollowingFixture fixture;
    // Builds the identity and the outer term in this test's context and then asks only the outer
    // term. Whether the identity would be stale on the same change is not part of the answer.
    EXPECT_EQ(fixture.stale(c.term(fixture), c.set, c.change), c.stale);
}

INSTANTIATE_TEST_SUITE_P(Cases, TermFollowingInvalidationTest, ::testing::ValuesIn(followingCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A plain test that shares only the suite's name with the parameterised class. It is registered
// without the Cases prefix, so a filter on TermFollowingInvalidationTest.* runs this test and not
// the rows of the table.
TEST(TermFollowingInvalidationTest, FollowedEntities)
{
    const FollowingFixture fixture;
    const auto codingsOfK
        = fixture.over(invalidationQuotations, VKTComputationQueryOperationHasLinkToTag, fixture.k,
                       invalidationTags);
    // The outer term takes the followed entity over from its identity. This ID is what the links,
    // groups and quotations of its rule are compared with.
    EXPECT_EQ(codingsOfK->followedEntityID(), fixture.k->objectID());
    // The identity names its own argument as followed, so the same question can be put to either
    // term of the pair.
    EXPECT_EQ(codingsOfK->subTerms().first()->followedEntityID(), fixture.k->objectID());
    // Over a union, or an operation outside the five: none.
    const auto overUnion = VKTComputationQueries::queryTermWithResultType(
        fixture.context(), invalidationQuotations, VKTComputationQueryOperationHasLinkToTag, {},
        { VKTComputationQueries::queryTermWithResultType(
            fixture.context(), invalidationTags, VKTComputationQueryOperationSetUnion, {},
            { codingsOfK->subTerms().first(),
              fixture.over(invalidationTags, VKTComputationQueryOperationHasLinkToTag, fixture.k,
                           invalidationTags) }) });
    // Both operands of the union start from k, yet the union may hold other codes as well: its
    // second operand gives the codes linked to k. A coding of such a code changes the result
    // without touching k, so the term must not be narrowed to one entity and reports a null ID.
    EXPECT_TRUE(overUnion->followedEntityID().isNull());
    // Here the operand is an identity, and still nothing may be followed. A new link between a
    // child of k and a grandchild changes the descendants of k without having k at either end, so
    // each code-code link has to count.
    EXPECT_TRUE(fixture
                    .over(invalidationTags, VKTComputationQueryOperationAllDescendantsOfTag,
                          fixture.k, invalidationTags)
                    ->followedEntityID()
                    .isNull());
}

} // namespace
