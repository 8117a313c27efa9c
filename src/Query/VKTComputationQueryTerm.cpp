/*
 * Turns the description of a query step (an operation, its result type, arguments and sub-terms)
 * into a checked, hashed term and keeps the set of object IDs that answers it. make() validates
 * the description, then hands the finished term to the query context, which returns the registered
 * equal term if there is one, so callers go on with the pointer they get back. Results are stored
 * from outside through the replacing methods and read as copies, under locks that the terms share.
 * A process-wide generation counter moves on when results may have changed, and the "valid"
 * readers ask the context to validate before they read. Descriptions are printed by walking the
 * tree of sub-terms.
 */
#include "Query/VKTComputationQueryTerm.h"

#include "ModelKit/Model/VKTEntity.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTEntity+VKTQueries.h"
#include "Query/VKTQueryComparator.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The entity class of a result type, made once per entity type on each thread (links by their
// link type): a project's terms are made by the hundred thousand, and each would copy the name.
QString queryTermEntityClass(const VKTResultType &resultType)
{
    // Entity types from 0 to 31 have a slot; higher ones are looked up on every call, so the index
    // below stays inside the array.
    constexpr std::size_t Kept = 32;
    // One slot per entity type cannot serve links, whose class depends on the link type as well:
    // the first link type asked for would answer for the others.
    if (resultType.entityType == VKTEntityTypeLink || resultType.entityType >= Kept)
        return VKTEntityClassFromResultType(resultType);
    // One table per thread needs no lock, at the price of each thread making its own copy of a
    // name once.
    thread_local std::array<std::optional<QString>, Kept> classes;
    std::optional<QString> &kept = classes[std::size_t(resultType.entityType)];
    // The optional tells "not looked up yet" from "looked up and empty", so an empty class name is
    // kept like any other.
    if (!kept)
        kept = VKTEntityClassFromResultType(resultType);
    // The returned QString shares its characters with the kept one, so handing it out copies no
    // text.
    return *kept;
}

// The hard assertion of a broken precondition, with the condition as the design quotes it.
[[noreturn]] void termPreconditionFailed(const char *file, int line, const char *function,
                                         const char *condition)
{
    // The file, line and function come from the macro below, so the failure names the check that
    // failed and not this helper.
    Platform::raiseInternalInconsistency(file, line, function,
                                         Platform::invalidParameterMessage(condition));
}

// A macro and not a function, so that __FILE__, __LINE__ and Q_FUNC_INFO are those of the place of
// use. The do/while makes it a single statement, which can stand unbraced after a for or an if.
// The text is passed separately because the code tested may be shorter than the condition quoted,
// as with the is({...}) calls.
#define QUERY_TERM_REQUIRE(cond, text)                                                             \
    do {                                                                                           \
        if (Q_UNLIKELY(!(cond)))                                                                   \
            termPreconditionFailed(__FILE__, __LINE__, Q_FUNC_INFO, text);                         \
    } while (false)

// An empty list matches nothing and answers false.
bool termEntityTypeIsOneOf(const VKTResultType &resultType,
                           std::initializer_list<VKTEntityType> entityTypes)
{
    for (VKTEntityType entityType : entityTypes) {
        if (resultType.entityType == entityType)
            return true;
    }
    return false;
}

// What an operation takes: its arguments' kinds, its sub-term count and the result types it
// accepts (with the condition its failure quotes).
enum class TermArgumentKind { Number, Flag, ObjectID, String, Date, Color };
// The exact counts belong to operations with fixed operands; TwoOrMore is for the set operations,
// which have no upper limit.
enum class TermSubTermCount { None, One, Two, TwoOrMore };

// The macro takes the quoted condition as a fixed text, hence one case per count. The default
// stands for three, the longest list of kinds used below; a list of four would need a case of its
// own here.
void termCheckArgumentCount(const VKTQueryArguments &arguments, qsizetype count)
{
    switch (count) {
    case 0:
        QUERY_TERM_REQUIRE(arguments.size() == 0, "arguments.count == 0");
        break;
    case 1:
        QUERY_TERM_REQUIRE(arguments.size() == 1, "arguments.count == 1");
        break;
    case 2:
        QUERY_TERM_REQUIRE(arguments.size() == 2, "arguments.count == 2");
        break;
    default:
        QUERY_TERM_REQUIRE(arguments.size() == 3, "arguments.count == 3");
        break;
    }
}

// Checks one argument's kind, and its value where the kind alone is not enough. For a number the
// kind test comes first, since numberValue() is then read from it.
void termCheckArgument(const VKTQueryArgument &argument, TermArgumentKind kind)
{
    using Kind = VKTQueryArgument::Kind;
    switch (kind) {
    case TermArgumentKind::Number:
        TAVREL_ASSERT(argument.kind() == Kind::Number,
                      u"Expected instance of NSNumber as argument"_s);
        // Zero passes: it is among the comparators that termCheckComparator() accepts. Comparators
        // and options are later cast to quint64, where a negative number would have no meaning.
        TAVREL_ASSERT(argument.numberValue() >= 0, u"Expected a positive number"_s);
        break;
    case TermArgumentKind::Flag:
        // The sign of a flag is not tested: any number reads as a boolean.
        TAVREL_ASSERT(argument.kind() == Kind::Number,
                      u"Expected instance of NSNumber as argument"_s);
        break;
    case TermArgumentKind::ObjectID:
        TAVREL_ASSERT(argument.kind() == Kind::ObjectID,
                      u"Expected instance of NSManagedObjectID as argument"_s);
        break;
    case TermArgumentKind::String:
        TAVREL_ASSERT(argument.kind() == Kind::String,
                      u"Expected instance of NSString as argument"_s);
        break;
    case TermArgumentKind::Date:
        TAVREL_ASSERT(argument.kind() == Kind::Date, u"Expected instance of NSDate as argument"_s);
        break;
    case TermArgumentKind::Color:
        // The null marker stands for no colour; anything else must name a colour.
        TAVREL_ASSERT(argument.kind() == Kind::Color || argument.kind() == Kind::Null,
                      u"Expected instance of VKTColor as argument"_s);
        break;
    }
}

// Holds the arguments against the kinds in order. An empty list of kinds demands that there are no
// arguments at all.
void termCheckArguments(const VKTQueryArguments &arguments,
                        std::initializer_list<TermArgumentKind> kinds)
{
    // The count has to be settled first, as the loop reads arguments.at() once for each kind
    // without a range check of its own.
    termCheckArgumentCount(arguments, qsizetype(kinds.size()));
    qsizetype index = 0;
    for (TermArgumentKind kind : kinds)
        termCheckArgument(arguments.at(index++), kind);
}

void termCheckSubTermCount(const VKTComputationQueryTerms &subTerms, TermSubTermCount count)
{
    switch (count) {
    case TermSubTermCount::None:
        QUERY_TERM_REQUIRE(subTerms.size() == 0, "subTerms.count == 0");
        break;
    case TermSubTermCount::One:
        QUERY_TERM_REQUIRE(subTerms.size() == 1, "subTerms.count == 1");
        break;
    case TermSubTermCount::Two:
        QUERY_TERM_REQUIRE(subTerms.size() == 2, "subTerms.count == 2");
        break;
    case TermSubTermCount::TwoOrMore:
        QUERY_TERM_REQUIRE(subTerms.size() >= 2, "subTerms.count >= 2");
        break;
    }
}

// The number is printed as signed, so a comparator with all 64 bits set reads as -1 in the message
// and not as a twenty-digit number.
[[noreturn]] void termUnsupportedComparator(quint64 comparator)
{
    Platform::raiseInternalInconsistency(__FILE__, __LINE__, Q_FUNC_INFO,
                                         u"Unsupported comparator %1"_s.arg(qint64(comparator)));
}

bool termIsComparatorOneOf(quint64 comparator, std::initializer_list<quint64> comparators)
{
    for (quint64 c : comparators) {
        if (comparator == c)
            return true;
    }
    return false;
}

// The comparators the attribute tests refuse. Where a test has no rule for a number (outside the
// comparator table), it builds no test and keeps every entity; the number and the name tests of
// stored attributes hand the comparator to the store as its operator and so refuse every number
// outside what they support.
void termCheckComparator(quint64 operation, const VKTResultType &resultType,
                         const VKTQueryArguments &arguments)
{
    // Argument 0 is the comparator in every operation handled here. The callers run
    // termCheckArguments() first, so it is known to exist and to be a number.
    const quint64 comparator = quint64(arguments.at(0).numberValue());
    const auto refuseIf = [comparator](std::initializer_list<quint64> refused) {
        if (termIsComparatorOneOf(comparator, refused))
            termUnsupportedComparator(comparator);
    };
    // The text is argument 2 after the comparator and the options, but argument 1 for the renderer
    // type, which has no options.
    const auto stringIsEmpty
        = [&arguments](qsizetype index) { return arguments.at(index).stringValue().isEmpty(); };
    switch (operation) {
    case VKTComputationQueryOperationNumber:
        // A list of what is accepted, so unknown numbers are refused too: 3 passes, while 6 and 42
        // both raise.
        if (!termIsComparatorOneOf(comparator, { 0, 1, 2, 3, 4, 5 }))
            termUnsupportedComparator(comparator);
        break;
    case VKTComputationQueryOperationName:
        // Names of quotations follow another rule than names of other entities. With comparator 0
        // and an empty text a quotation term passes, while a document term raises, because its
        // list of accepted comparators applies whatever the text is.
        if (resultType.entityType != VKTEntityTypeQuotation) {
            if (!termIsComparatorOneOf(comparator, { 4, 5, 8, 9, 99 }))
                termUnsupportedComparator(comparator);
        } else if (!stringIsEmpty(2)) {
            // A list of what is refused: 4, 5, 8, 9 and 99 pass, and so does a number that no list
            // mentions, such as 42.
            refuseIf({ 0, 1, 2, 3, 6, 7 });
        }
        break;
    case VKTComputationQueryOperationComment:
        // Refused whatever the text is, unlike the text content and the renderer type, where an
        // empty text lifts the restriction.
        refuseIf({ 0, 1, 2, 3, 6, 7 });
        break;
    case VKTComputationQueryOperationTextContent:
        if (!stringIsEmpty(2))
            refuseIf({ 0, 1, 2, 3, 6, 7 });
        break;
    case VKTComputationQueryOperationRendererType:
        // Of the numbers 0 to 9 this leaves 4 and 5.
        if (!stringIsEmpty(1))
            refuseIf({ 0, 1, 2, 3, 6, 7, 8, 9, 99 });
        break;
    case VKTComputationQueryOperationCreationDate:
    case VKTComputationQueryOperationModificationDate:
        // Leaves 0 to 5, the same six that the number test accepts; but a number outside the
        // lists, such as 42, passes here and raises there.
        refuseIf({ 6, 7, 8, 9, 99 });
        break;
    default:
        break;
    }
}

// What the operation's checks hand back to make(). Operations without sub-terms leave inputType as
// constructed, as there is nothing to compare it with.
struct QueryTermOperationSetup
{
    Platform::Predicate predicate;
    VKTResultType inputType;
};

// Step 4 of the construction: the operation's argument, sub-term and result-type checks, the
// identity's predicate, the input type, and the sub-terms' result types against it.
QueryTermOperationSetup queryTermOperationSetup(const VKTResultType &resultType, quint64 operation,
                                                const VKTQueryArguments &arguments,
                                                const VKTComputationQueryTerms &subTerms)
{
    using A = TermArgumentKind;
    using C = TermSubTermCount;
    const auto is = [&resultType](std::initializer_list<VKTEntityType> types) {
        return termEntityTypeIsOneOf(resultType, types);
    };
    QueryTermOperationSetup setup;
    // How many sub-terms the result-type comparison looks at: all, two, one or none.
    qsizetype checkedSubTerms = 0;
    // Cases test the arguments first, then the sub-term count, then the result type where it is
    // restricted, so a description with several mistakes reports the first in that order. Cases
    // that take sub-terms also set the input type and how many sub-terms the loop at the end
    // compares with it.
    switch (operation) {
    case VKTComputationQueryOperationUndefined:
    case VKTComputationQueryOperationEmpty:
    case VKTComputationQueryOperationAll:
        termCheckArguments(arguments, {});
        termCheckSubTermCount(subTerms, C::None);
        break;
    case VKTComputationQueryOperationIdentity:
        termCheckArguments(arguments, { A::ObjectID });
        termCheckSubTermCount(subTerms, C::None);
        // The predicate is made when first read (predicate()).
        break;
    // The three arguments are the comparator, its options and the value to compare with, in the
    // order in which the description prints them.
    case VKTComputationQueryOperationNumber:
        termCheckArguments(arguments, { A::Number, A::Number, A::Number });
        termCheckSubTermCount(subTerms, C::None);
        QUERY_TERM_REQUIRE(is({ VKTEntityTypeDocument, VKTEntityTypeQuotation }),
                           "resultType.entityType == VKTEntityTypeDocument || "
                           "resultType.entityType == VKTEntityTypeQuotation");
        termCheckComparator(operation, resultType, arguments);
        break;
    case VKTComputationQueryOperationName:
        termCheckArguments(arguments, { A::Number, A::Number, A::String });
        termCheckSubTermCount(subTerms, C::None);
        QUERY_TERM_REQUIRE(
            is({ VKTEntityTypeDocument, VKTEntityTypeQuotation, VKTEntityTypeTag, VKTEntityTypeMemo,
                 VKTEntityTypeNetwork, VKTEntityTypeGroup, VKTEntityTypeUser,
                 VKTEntityTypeRelation }),
            "resultType.entityType == VKTEntityTypeDocument || resultType.entityType == "
            "VKTEntityTypeQuotation || resultType.entityType == VKTEntityTypeTag || "
            "resultType.entityType == VKTEntityTypeMemo || resultType.entityType == "
            "VKTEntityTypeNetwork || resultType.entityType == VKTEntityTypeGroup || "
            "resultType.entityType == VKTEntityTypeUser || resultType.entityType == "
            "VKTEntityTypeRelation");
        termCheckComparator(operation, resultType, arguments);
        break;
    case VKTComputationQueryOperationComment:
        termCheckArguments(arguments, { A::Number, A::Number, A::String });
        termCheckSubTermCount(subTerms, C::None);
        QUERY_TERM_REQUIRE(
            is({ VKTEntityTypeDocument, VKTEntityTypeQuotation, VKTEntityTypeTag, VKTEntityTypeMemo,
                 VKTEntityTypeNetwork, VKTEntityTypeGroup, VKTEntityTypeUser, VKTEntityTypeLink,
                 VKTEntityTypeRelation }),
            "resultType.entityType == VKTEntityTypeDocument || resultType.entityType == "
            "VKTEntityTypeQuotation || resultType.entityType == VKTEntityTypeTag || "
            "resultType.entityType == VKTEntityTypeMemo || resultType.entityType == "
            "VKTEntityTypeNetwork || resultType.entityType == VKTEntityTypeGroup || "
            "resultType.entityType == VKTEntityTypeUser || resultType.entityType == "
            "VKTEntityTypeLink || resultType.entityType == VKTEntityTypeRelation");
        termCheckComparator(operation, resultType, arguments);
        break;
    case VKTComputationQueryOperationTextContent:
        termCheckArguments(arguments, { A::Number, A::Number, A::String });
        termCheckSubTermCount(subTerms, C::None);
        QUERY_TERM_REQUIRE(
            is({ VKTEntityTypeDocument, VKTEntityTypeQuotation, VKTEntityTypeMemo }),
            "resultType.entityType == VKTEntityTypeDocument || resultType.entityType == "
            "VKTEntityTypeQuotation || resultType.entityType == VKTEntityTypeMemo");
        termCheckComparator(operation, resultType, arguments);
        break;
    // Has no options argument, so the text follows the comparator directly.
    case VKTComputationQueryOperationRendererType:
        termCheckArguments(arguments, { A::Number, A::String });
        termCheckSubTermCount(subTerms, C::None);
        QUERY_TERM_REQUIRE(is({ VKTEntityTypeDocument, VKTEntityTypeQuotation }),
                           "resultType.entityType == VKTEntityTypeDocument || "
                           "resultType.entityType == VKTEntityTypeQuotation");
        termCheckComparator(operation, resultType, arguments);
        break;
    // No restriction on the entity type here; make() has already refused an unknown one.
    case VKTComputationQueryOperationCreationDate:
    case VKTComputationQueryOperationModificationDate:
        termCheckArguments(arguments, { A::Number, A::Number, A::Date });
        termCheckSubTermCount(subTerms, C::None);
        termCheckComparator(operation, resultType, arguments);
        break;
    case VKTComputationQueryOperationMemberOfGroup:
        termCheckArguments(arguments, {});
        termCheckSubTermCount(subTerms, C::One);
        // The data model's constructor logs a kind that has no groups.
        setup.inputType = VKTResultTypeWithItemEntityType(resultType.entityType);
        checkedSubTerms = 1;
        break;
    // The reverse of the operation above: the term answers groups, and the sub-term answers
    // entities of the groups' item type.
    case VKTComputationQueryOperationGroupContains:
        termCheckArguments(arguments, {});
        termCheckSubTermCount(subTerms, C::One);
        QUERY_TERM_REQUIRE(resultType.entityType == VKTEntityTypeGroup,
                           "resultType.entityType == VKTEntityTypeGroup");
        // Groups of groups are refused. An unknown item type has already been refused by make()
        // for any term that answers groups.
        QUERY_TERM_REQUIRE(resultType.itemEntityType != VKTEntityTypeGroup
                               && resultType.itemEntityType != VKTEntityTypeUnknown,
                           "resultType.itemEntityType != VKTEntityTypeGroup && "
                           "resultType.itemEntityType != VKTEntityTypeUnknown");
        setup.inputType = VKTResultTypeWithEntityType(resultType.itemEntityType);
        checkedSubTerms = 1;
        break;
    case VKTComputationQueryOperationMemberOfDocument:
        termCheckArguments(arguments, {});
        termCheckSubTermCount(subTerms, C::One);
        QUERY_TERM_REQUIRE(resultType.entityType == VKTEntityTypeQuotation,
                           "resultType.entityType == VKTEntityTypeQuotation");
        QUERY_TERM_REQUIRE(resultType.itemEntityType == VKTEntityTypeUnknown,
                           "resultType.itemEntityType == VKTEntityTypeUnknown");
        // The sub-term answers documents while the term answers quotations. The document-contains
        // case below has the same checks with the two entity types exchanged.
        setup.inputType = VKTResultTypeWithEntityType(VKTEntityTypeDocument);
        checkedSubTerms = 1;
        break;
    case VKTComputationQueryOperationDocumentContains:
        termCheckArguments(arguments, {});
        termCheckSubTermCount(subTerms, C::One);
        QUERY_TERM_REQUIRE(resultType.entityType == VKTEntityTypeDocument,
                           "resultType.entityType == VKTEntityTypeDocument");
        QUERY_TERM_REQUIRE(resultType.itemEntityType == VKTEntityTypeUnknown,
                           "resultType.itemEntityType == VKTEntityTypeUnknown");
        setup.inputType = VKTResultTypeWithEntityType(VKTEntityTypeQuotation);
        checkedSubTerms = 1;
        break;
    case VKTComputationQueryOperationHasLinkToTag:
        termCheckArguments(arguments, {});
        termCheckSubTermCount(subTerms, C::One);
        QUERY_TERM_REQUIRE(is({ VKTEntityTypeDocument, VKTEntityTypeQuotation, VKTEntityTypeTag,
                                VKTEntityTypeMemo }),
                           "resultType.entityType == VKTEntityTypeDocument || "
                           "resultType.entityType == VKTEntityTypeQuotation || "
                           "resultType.entityType == VKTEntityTypeTag || resultType.entityType == "
                           "VKTEntityTypeMemo");
        setup.inputType = VKTResultTypeWithEntityType(VKTEntityTypeTag);
        checkedSubTerms = 1;
        break;
    // These two differ in nothing but the input type. Documents, which the tag link above accepts,
    // are refused as a result type here.
    case VKTComputationQueryOperationHasLinkToQuotation:
    case VKTComputationQueryOperationHasLinkToMemo:
        termCheckArguments(arguments, {});
        termCheckSubTermCount(subTerms, C::One);
        QUERY_TERM_REQUIRE(is({ VKTEntityTypeQuotation, VKTEntityTypeTag, VKTEntityTypeMemo }),
                           "resultType.entityType == VKTEntityTypeQuotation || "
                           "resultType.entityType == VKTEntityTypeTag || resultType.entityType == "
                           "VKTEntityTypeMemo");
        setup.inputType = VKTResultTypeWithEntityType(
            operation == VKTComputationQueryOperationHasLinkToQuotation ? VKTEntityTypeQuotation
                                                                        : VKTEntityTypeMemo);
        checkedSubTerms = 1;
        break;
    case VKTComputationQueryOperationHasQueryTerm:
        termCheckArguments(arguments, { A::Flag });
        termCheckSubTermCount(subTerms, C::None);
        QUERY_TERM_REQUIRE(is({ VKTEntityTypeTag, VKTEntityTypeGroup }),
                           "resultType.entityType == VKTEntityTypeTag || resultType.entityType == "
                           "VKTEntityTypeGroup");
        break;
    case VKTComputationQueryOperationHasComment:
        termCheckArguments(arguments, { A::Flag });
        termCheckSubTermCount(subTerms, C::None);
        break;
    case VKTComputationQueryOperationHasColor:
        termCheckArguments(arguments, { A::Color });
        termCheckSubTermCount(subTerms, C::None);
        QUERY_TERM_REQUIRE(is({ VKTEntityTypeTag, VKTEntityTypeRelation }),
                           "resultType.entityType == VKTEntityTypeTag || resultType.entityType == "
                           "VKTEntityTypeRelation");
        break;
    case VKTComputationQueryOperationCreatingUser:
    case VKTComputationQueryOperationModifyingUser:
        termCheckArguments(arguments, {});
        termCheckSubTermCount(subTerms, C::One);
        QUERY_TERM_REQUIRE(
            is({ VKTEntityTypeDocument, VKTEntityTypeQuotation, VKTEntityTypeTag, VKTEntityTypeMemo,
                 VKTEntityTypeNetwork, VKTEntityTypeLink, VKTEntityTypeRelation, VKTEntityTypeGroup,
                 VKTEntityTypeUser }),
            "resultType.entityType == VKTEntityTypeDocument || resultType.entityType == "
            "VKTEntityTypeQuotation || resultType.entityType == VKTEntityTypeTag || "
            "resultType.entityType == VKTEntityTypeMemo || resultType.entityType == "
            "VKTEntityTypeNetwork || resultType.entityType == VKTEntityTypeLink || "
            "resultType.entityType == VKTEntityTypeRelation || resultType.entityType == "
            "VKTEntityTypeGroup || resultType.entityType == VKTEntityTypeUser");
        // The sub-term selects users, whatever kind of entity the term itself answers.
        setup.inputType = VKTResultTypeWithEntityType(VKTEntityTypeUser);
        checkedSubTerms = 1;
        break;
    case VKTComputationQueryOperationSetComplement:
        termCheckArguments(arguments, {});
        termCheckSubTermCount(subTerms, C::One);
        // Set operations stay within one result type, so operand and result must agree by
        // VKTResultTypeEquals() and not just in their entity type.
        setup.inputType = resultType;
        checkedSubTerms = 1;
        break;
    case VKTComputationQueryOperationSetIntersect:
    case VKTComputationQueryOperationSetUnion:
    case VKTComputationQueryOperationSetExactlyOne:
    case VKTComputationQueryOperationSetDifference:
        termCheckArguments(arguments, {});
        termCheckSubTermCount(subTerms, C::TwoOrMore);
        setup.inputType = resultType;
        // The loop has to cover the whole list because its length is open: a union of five terms
        // compares five result types.
        checkedSubTerms = subTerms.size();
        break;
    case VKTComputationQueryOperationAllDescendantsOfTag:
    case VKTComputationQueryOperationAllAncestorsOfTag:
    case VKTComputationQueryOperationSiblingsOfTag:
        termCheckArguments(arguments, {});
        termCheckSubTermCount(subTerms, C::One);
        QUERY_TERM_REQUIRE(resultType.entityType == VKTEntityTypeTag,
                           "resultType.entityType == VKTEntityTypeTag");
        setup.inputType = VKTResultTypeWithEntityType(VKTEntityTypeTag);
        checkedSubTerms = 1;
        break;
    case VKTComputationQueryOperationQuotationCooccurrence:
    case VKTComputationQueryOperationQuotationEncloses:
    case VKTComputationQueryOperationQuotationIsEnclosedBy:
    case VKTComputationQueryOperationQuotationOverlapAtStart:
    case VKTComputationQueryOperationQuotationOverlapAtEnd:
    case VKTComputationQueryOperationQuotationFollows:
    case VKTComputationQueryOperationQuotationPrecedes:
        // Following and preceding carry one more value, a distance, which the description prints;
        // the other relations between quotations take no arguments.
        if (operation == VKTComputationQueryOperationQuotationFollows
            || operation == VKTComputationQueryOperationQuotationPrecedes)
            termCheckArguments(arguments, { A::Number });
        else
            termCheckArguments(arguments, {});
        // Both operands must answer quotations, like the term itself.
        termCheckSubTermCount(subTerms, C::Two);
        QUERY_TERM_REQUIRE(resultType.entityType == VKTEntityTypeQuotation,
                           "resultType.entityType == VKTEntityTypeQuotation");
        setup.inputType = VKTResultTypeWithEntityType(VKTEntityTypeQuotation);
        checkedSubTerms = 2;
        break;
    case VKTComputationQueryOperationLinkSource:
    case VKTComputationQueryOperationLinkTarget:
    case VKTComputationQueryOperationRelation:
        termCheckArguments(arguments, {});
        termCheckSubTermCount(subTerms, C::One);
        QUERY_TERM_REQUIRE(resultType.entityType == VKTEntityTypeLink,
                           "resultType.entityType == VKTEntityTypeLink");
        // The link type decides what the sub-term must answer: the entity type at the source end,
        // the one at the target end, or the relation type. make() has refused links of an unknown
        // link type, so these conversions start from a known one.
        if (operation == VKTComputationQueryOperationLinkSource)
            setup.inputType
                = VKTResultTypeWithEntityType(VKTLinkSourceTypeFromLinkType(resultType.linkType));
        else if (operation == VKTComputationQueryOperationLinkTarget)
            setup.inputType
                = VKTResultTypeWithEntityType(VKTLinkTargetTypeFromLinkType(resultType.linkType));
        else
            setup.inputType
                = VKTResultTypeWithRelationType(VKTRelationTypeFromLinkType(resultType.linkType));
        checkedSubTerms = 1;
        break;
    // An operation without a case leaves the setup as constructed and compares no sub-terms.
    default:
        break;
    }
    // The index stays in range because the count was checked in the case, and the pointers are set
    // because make() refused empty ones. In a union of tags whose third operand answers memos, the
    // assertion fails at index 2.
    for (qsizetype index = 0; index < checkedSubTerms; ++index) {
        const VKTResultType subTermType = subTerms.at(index)->resultType();
        TAVREL_ASSERT(VKTResultTypeEquals(subTermType, setup.inputType),
                      u"Unexpected result type of sub-term: %1"_s.arg(
                          NSStringFromVKTResultType(subTermType)));
    }
    return setup;
}

} // namespace

// Publishes the results under string keys, for reading and observing by name. Each getter calls
// the method of the same name when the key is read, so no value is kept here.
const Platform::ObjectClass &VKTComputationQueryTerm::staticObjectClass()
{
    using Term = VKTComputationQueryTerm;
    // Wraps a getter written for terms into one that takes the general object type. The
    // static_cast does no run-time check and relies on this class description being used with
    // terms alone.
    const auto readOnly = [](auto getter) {
        return [getter](const Platform::Object &object) {
            return getter(static_cast<const Term &>(object));
        };
    };
    // Built once, on the first call; the language makes other threads wait for it. The affecting()
    // entries tie the four other keys to resultIDs, which is why the storing methods announce that
    // one key and no other.
    static const auto info
        = Platform::ObjectClass::Builder<Term>(u"VKTComputationQueryTerm"_s)
              .add(u"resultIDs"_s,
                   readOnly([](const Term &term) { return QVariant::fromValue(term.resultIDs()); }),
                   {}, false)
              .add(u"resultCount"_s, readOnly([](const Term &term) {
                       // The count leaves in a fixed 64-bit type, whatever width qsizetype has on
                       // the platform.
                       return QVariant::fromValue(qint64(term.resultCount()));
                   }),
                   {}, false)
              .add(u"result"_s, readOnly([](const Term &term) {
                       return VKTEntityQueries::entitySetValue(term.result());
                   }),
                   {}, false)
              .add(u"validResultIDs"_s, readOnly([](const Term &term) {
                       // Reading this key is more than a read: validResultIDs() asks the context
                       // to validate first. The same holds for validResult below.
                       return QVariant::fromValue(term.validResultIDs());
                   }),
                   {}, false)
              .add(u"validResult"_s, readOnly([](const Term &term) {
                       return VKTEntityQueries::entitySetValue(term.validResult());
                   }),
                   {}, false)
              .affecting(u"result"_s, { u"resultIDs"_s })
              .affecting(u"resultCount"_s, { u"resultIDs"_s })
              .affecting(u"validResultIDs"_s, { u"resultIDs"_s })
              .affecting(u"validResult"_s, { u"resultIDs"_s })
              .build();
    return info;
}

// An empty type whose body appears here alone. std::make_shared needs a constructor it can call,
// and this parameter keeps that constructor out of reach of code that cannot create the tag, so
// terms come from make().
struct VKTComputationQueryTerm::MakeTag
{
};

namespace {

// A local static exists from its first use on, whatever the order in which other static objects
// are set up. One counter serves the terms of all contexts.
std::atomic<quint64> &resultsGenerationCounter()
{
    static std::atomic<quint64> counter { 0 };
    return counter;
}

} // namespace

// Lets a reader that keeps values derived from results find out that they may be stale. A new
// number does not tell which term changed, and it need not mean a changed result: making a term
// raises it as well.
quint64 VKTComputationQueryTerm::resultsGeneration()
{
    // The acquire pairs with the increments made after a store: whoever sees the new number also
    // sees the results stored before it.
    return resultsGenerationCounter().load(std::memory_order_acquire);
}

// A new term answers an empty result until a pass stores one: a reader that held an older
// term for the same entity would read another value.
VKTComputationQueryTerm::VKTComputationQueryTerm(const MakeTag &)
{
    resultsGenerationCounter().fetch_add(1, std::memory_order_acq_rel);
}

VKTComputationQueryTerm::~VKTComputationQueryTerm()
{
    // Only the instance the registry holds leaves it; a term whose query context is gone
    // deregisters nowhere. The registry finds the term by identity, not through its contents.
    if (!m_registered)
        return;
    // Holding the strong pointer keeps the context alive until the call returns, even if its last
    // other owner lets go meanwhile.
    if (auto context = m_context.lock())
        context->deregisterQueryTerm(this);
}

// Makes the whole term before registering it, because the search for an equal term needs the hash
// and the full description. The instance built here is dropped when an equal one is registered, so
// the returned pointer is the one to use.
VKTComputationQueryTermPointer VKTComputationQueryTerm::make(
    const VKTResultType &resultType, quint64 operation, const VKTQueryArguments &arguments,
    const VKTComputationQueryTerms &subTerms, VKTComputationQueryContext *context)
{
    // 1. Preconditions on the result type and the context.
    QUERY_TERM_REQUIRE(resultType.entityType != VKTEntityTypeUnknown
                           || operation == VKTComputationQueryOperationUndefined,
                       "resultType.entityType != VKTEntityTypeUnknown || operation == "
                       "VKTComputationQueryOperationUndefined");
    // This check and the two after it demand the detail that completes an entity type: item type
    // for groups, link type for links, relation type for relations. Later steps depend on it, such
    // as the restriction in combinePredicate() and the entity class of a link.
    QUERY_TERM_REQUIRE(resultType.entityType != VKTEntityTypeGroup
                           || resultType.itemEntityType != VKTEntityTypeUnknown,
                       "resultType.entityType != VKTEntityTypeGroup || resultType.itemEntityType "
                       "!= VKTEntityTypeUnknown");
    QUERY_TERM_REQUIRE(resultType.entityType != VKTEntityTypeLink
                           || resultType.linkType != VKTLinkTypeUnknown,
                       "resultType.entityType != VKTEntityTypeLink || resultType.linkType != "
                       "VKTLinkTypeUnknown");
    QUERY_TERM_REQUIRE(resultType.entityType != VKTEntityTypeRelation
                           || resultType.relationType != VKTRelationTypeUnknown,
                       "resultType.entityType != VKTEntityTypeRelation || "
                       "resultType.relationType != VKTRelationTypeUnknown");
    QUERY_TERM_REQUIRE(context, "context");
    // Operands are terms; an empty slot could only crash the hash and every reader below.
    for (const VKTComputationQueryTermPointer &subTerm : subTerms)
        QUERY_TERM_REQUIRE(subTerm, "subTerm != nil");

    // 2. and 3. The description. The term and its shared count are one allocation: a project's
    // terms are made by the hundred thousand, and every strong reference taken to one touches
    // its count.
    VKTComputationQueryTermPointer term = std::make_shared<VKTComputationQueryTerm>(MakeTag {});
    // The fields are filled before the checks run; if a check raises, the unregistered term is
    // released and the registry has not seen it.
    term->m_resultType = resultType;
    term->m_operation = operation;
    // The copied lists share their elements with the caller's until one side changes, which
    // isEqual() uses as a shortcut.
    term->m_arguments = arguments;
    term->m_subTerms = subTerms;
    // Weak, so that a term does not keep its context alive. The context itself must be owned by a
    // shared_ptr: otherwise this pointer would be empty from the start and result() would answer
    // nothing.
    term->m_context = context->weak_from_this();
    // A result type of no entity class is refused here, as its entity class is read whenever
    // asked for later.
    (void)queryTermEntityClass(resultType);

    // 4. The operation's own checks, the identity's predicate and the input type; an operation
    // above the table skips them.
    if (operation <= VKTComputationQueryOperationAll) {
        QueryTermOperationSetup setup
            = queryTermOperationSetup(resultType, operation, arguments, subTerms);
        term->m_predicate = setup.predicate;
        term->m_inputType = setup.inputType;
        // Comes after the setup, when the arguments are known to have the count and kinds that the
        // operation takes.
        if (isAttributeTestOperation(operation))
            term->setUpAttributeTest();
    }

    // 5. The hash, in wrapping unsigned arithmetic.
    quint64 hash = 31u * VKTResultTypeHash(resultType) + operation + 961u;
    // Multiplying before each addition makes the order count. From a start of 1, arguments with
    // the hashes 2 and 3 give 31 * (31 * 1 + 2) + 3 = 1026, and in the reverse order 31 * (31 * 1
    // + 3) + 2 = 1056.
    for (const VKTQueryArgument &argument : std::as_const(term->m_arguments))
        hash = 31u * hash + argument.hash();
    // Sub-terms exist before the term that uses them, so a tree is hashed from its leaves upwards,
    // and this loop needs to visit the direct sub-terms alone.
    for (const VKTComputationQueryTermPointer &subTerm : std::as_const(term->m_subTerms))
        hash = 31u * hash + subTerm->hash();
    // Equal descriptions must give equal hashes, as isEqual() rejects a pair whose hashes differ.
    // A field that isEqual() does not compare therefore must not enter the hash.
    term->m_preCalculatedHash = hash;

    // 6. One instance per description: the registered equal term, else this one, registered.
    // The discarded instance was never registered and leaves the registry alone.
    return context->registerQueryTerm(term);
}

// Made from the result type when asked, rather than kept by each of the hundred thousand terms.
QString VKTComputationQueryTerm::entityClass() const
{
    return queryTermEntityClass(m_resultType);
}

// Answers a reference into the term, valid for as long as the term lives. For operations other
// than the identity it is what make() stored, which may be null.
const Platform::Predicate &VKTComputationQueryTerm::predicate() const
{
    if (m_operation == VKTComputationQueryOperationIdentity && m_arguments.size() == 1) {
        // Several threads may ask for the first time at once. One builds the predicate while the
        // others wait, and afterwards it does not change, so the reference can be read without a
        // lock.
        std::call_once(m_identityPredicateOnce, [this] {
            m_predicate = combinePredicate(
                Platform::Predicate::comparison(Platform::Expression::evaluatedObject(),
                                                Platform::Predicate::Operator::Equal,
                                                Platform::Expression::constant(QVariant::fromValue(
                                                    m_arguments.constFirst().objectIDValue()))),
                m_resultType);
        });
    }
    return m_predicate;
}

// Relations and groups carry their finer type in an attribute, so a predicate for them has to test
// it too. For other entity types the given predicate comes back as it was, null included.
Platform::Predicate VKTComputationQueryTerm::combinePredicate(const Platform::Predicate &predicate,
                                                              const VKTResultType &resultType)
{
    Platform::Predicate restriction;
    if (resultType.entityType == VKTEntityTypeRelation)
        restriction = Platform::Predicate::equal(u"relationType"_s,
                                                 QVariant::fromValue(resultType.relationType));
    else if (resultType.entityType == VKTEntityTypeGroup)
        restriction = Platform::Predicate::equal(u"itemEntityType"_s,
                                                 QVariant::fromValue(resultType.itemEntityType));
    if (restriction.isNull())
        return predicate;
    // With nothing to combine, the restriction stands alone, and no null predicate ends up inside
    // the conjunction.
    if (predicate.isNull())
        return restriction;
    // For the identity of a group of tags this reads: the item entity type is the tag type, and
    // the object is the given ID. An ID of a group with other items matches nothing.
    return Platform::Predicate::andPredicate({ restriction, predicate });
}

// Different terms can get the same lock. A thread that holds one must not ask for another term's:
// it could be the same std::mutex, which cannot be locked twice by one thread.
std::mutex &VKTComputationQueryTerm::resultMutex() const
{
    // Each lock is held for a copy of the result, with nothing else locked meanwhile: a few
    // locks, picked by the term's address, serve all terms. The address is mixed first: terms
    // lie a fixed stride apart (a multiple of 8 units of alignment), which would leave most
    // locks unused if the address were taken modulo their count. Each lock has a cache line of
    // its own: the apply step stores results on several threads at once, and locks sharing a
    // line passed it between the threads at every store.
    struct alignas(64) Lock
    {
        std::mutex mutex;
    };
    // Shared by the terms of the whole process and not tied to the lifetime of any of them.
    static Lock locks[64];
    // Drops the low address bits that alignment leaves at zero, so that neighbouring terms differ
    // in the lowest bits of the number.
    const std::uint64_t unit = reinterpret_cast<std::uintptr_t>(this) / alignof(std::max_align_t);
    // The multiplication carries differences in the low bits up to the top ones, and the shift by
    // 58 keeps the top 6 of 64 bits, a value from 0 to 63. The shift and the array size belong
    // together: 128 locks would need a shift by 57.
    return locks[(unit * 0x9E3779B97F4A7C15ull) >> 58].mutex;
}

const VKTComputationQueryTerm::PredicateBlock &VKTComputationQueryTerm::predicateBlock() const
{
    // A term without a block answers this shared empty one, so the caller gets a valid reference
    // either way.
    static const PredicateBlock none;
    return m_predicateBlock ? *m_predicateBlock : none;
}

VKTResultIDs VKTComputationQueryTerm::resultIDs() const
{
    // The caller receives a copy made under the lock and can go on using it while another thread
    // stores new results.
    std::lock_guard lock(resultMutex());
    return m_resultIDs;
}

// Stores a new result and announces it to observers. The early return comes before the first
// announcement, so willChangeValueForKey() is not left without its didChangeValueForKey().
void VKTComputationQueryTerm::setResultIDs(const VKTResultIDs &resultIDs)
{
    {
        std::lock_guard lock(resultMutex());
        // Asks isSameAs() and not ==, so a set that is equal by == alone is still stored and
        // announced. replaceResultIDsIfDifferent() below filters that case out too.
        if (m_resultIDs.isSameAs(resultIDs))
            return;
    }
    // Observers of the result and its dependants hear every replacement. The lock is held only
    // while storing, so that the announcements may read the value.
    willChangeValueForKey(u"resultIDs"_s);
    {
        std::lock_guard lock(resultMutex());
        m_resultIDs = resultIDs;
    }
    // After the store, before the announcement: an observer that reads the results now finds
    // the new generation with them.
    resultsGenerationCounter().fetch_add(1, std::memory_order_acq_rel);
    didChangeValueForKey(u"resultIDs"_s);
}

// Answers whether a new value was stored. For an equal result it leaves the stored set, the
// generation and the observers alone, so nothing that depends on the term sees a change.
bool VKTComputationQueryTerm::replaceResultIDsIfDifferent(const VKTResultIDs &resultIDs)
{
    // A term nothing observes has no one to tell: the look and the store are one hold of the
    // lock. (Observers are added on the term's own queue, which is this one.)
    if (!isObservingKey(u"resultIDs"_s)) {
        {
            std::lock_guard lock(resultMutex());
            // isSameAs() is asked first, so that the comparison of the contents is skipped when it
            // already answers yes.
            if (m_resultIDs.isSameAs(resultIDs) || m_resultIDs == resultIDs)
                return false;
            m_resultIDs = resultIDs;
        }
        // Raised after the store, so that a reader who finds the new number does not pair it with
        // the old results.
        resultsGenerationCounter().fetch_add(1, std::memory_order_acq_rel);
        return true;
    }
    {
        std::lock_guard lock(resultMutex());
        if (m_resultIDs.isSameAs(resultIDs) || m_resultIDs == resultIDs)
            return false;
    }
    // The lock must be free at this point: an observer that reads resultIDs() on this thread would
    // otherwise wait for a mutex the thread already holds.
    willChangeValueForKey(u"resultIDs"_s);
    {
        // The lock is taken a second time just for the store, since the comparison above ended its
        // own hold.
        std::lock_guard lock(resultMutex());
        m_resultIDs = resultIDs;
    }
    resultsGenerationCounter().fetch_add(1, std::memory_order_acq_rel);
    didChangeValueForKey(u"resultIDs"_s);
    return true;
}

// Moves the caller's set into the term instead of copying it. On true the caller's set is left
// empty; on false it is untouched. Nothing is announced and the generation stays as it is, so this
// suits terms without observers, and the caller has to follow up with advanceResultsGeneration().
bool VKTComputationQueryTerm::takeUnobservedResultIDsIfDifferent(VKTResultIDs &resultIDs)
{
    // Declared outside the locked block so that the old set is released after the lock. Freeing a
    // large set under it would hold up other terms that share the lock.
    VKTResultIDs previous;
    {
        std::lock_guard lock(resultMutex());
        if (m_resultIDs.isSameAs(resultIDs) || m_resultIDs == resultIDs)
            return false;
        // The inner exchange takes the new set and leaves an empty one with the caller; the outer
        // one stores it and yields the old. With {1, 2} stored and {2, 3} passed, the term ends
        // with {2, 3}, the caller with an empty set and previous with {1, 2}.
        previous = std::exchange(m_resultIDs, std::exchange(resultIDs, VKTResultIDs()));
    }
    return true;
}

// The counterpart of takeUnobservedResultIDsIfDifferent(): one call can cover many stores. It has
// to come after them, or a reader could take old results for those of the new generation.
void VKTComputationQueryTerm::advanceResultsGeneration()
{
    resultsGenerationCounter().fetch_add(1, std::memory_order_acq_rel);
}

// Turns the stored IDs into entities of the query context's object context. The answer is empty
// when either context is gone as well as when the term has no results, so an empty set does not
// prove that nothing matched.
QSet<VKTEntity *> VKTComputationQueryTerm::result() const
{
    // The strong pointers keep both contexts alive while the entities are looked up.
    const std::shared_ptr<VKTComputationQueryContext> queryContext = context();
    if (!queryContext)
        return {};
    const std::shared_ptr<Platform::ManagedObjectContext> objectContext = queryContext->context();
    if (!objectContext)
        return {};
    const VKTResultIDs ids = resultIDs();
    // Without IDs there is nothing to look up, so the object context is not asked.
    if (ids.isEmpty())
        return {};
    return VKTComputationQueries::resultObjectsForResultObjectIDs(objectContext.get(), ids);
}

qsizetype VKTComputationQueryTerm::resultCount() const
{
    // Counts IDs without looking up entities, and so also works when the context is gone, where
    // result() would be empty.
    return resultIDs().size();
}

// Asks the context to validate and then reads, in this order, so that results stored by the
// validation are the ones returned. Without a context it answers the last stored results.
VKTResultIDs VKTComputationQueryTerm::validResultIDs() const
{
    if (const std::shared_ptr<VKTComputationQueryContext> queryContext = context())
        queryContext->synchronousValidate();
    return resultIDs();
}

QSet<VKTEntity *> VKTComputationQueryTerm::validResult() const
{
    if (const std::shared_ptr<VKTComputationQueryContext> queryContext = context())
        queryContext->synchronousValidate();
    // Takes the IDs afresh after the validation and has the empty cases of result().
    return result();
}

namespace {

// Serves sets and lists alike. Inserting at the end keeps the order of a list; for a set the
// position is no more than a hint. The IDs come in as one copy, so all entities are tested against
// the same state of the results even if new ones are stored meanwhile.
template<class Collection>
Collection queryTermFilterEntities(const Collection &entities, const VKTResultIDs &ids)
{
    Collection filtered;
    filtered.reserve(entities.size());
    // An empty result keeps nothing, so the entities are not visited.
    if (ids.isEmpty())
        return filtered;
    for (VKTEntity *entity : entities) {
        // Null entries are left out instead of being asked for an ID.
        if (entity && ids.contains(entity->objectID()))
            filtered.insert(filtered.end(), entity);
    }
    return filtered;
}

} // namespace

QSet<VKTEntity *>
VKTComputationQueryTerm::filterEntitiesByResult(const QSet<VKTEntity *> &entities) const
{
    return queryTermFilterEntities(entities, resultIDs());
}

QSet<VKTEntity *>
VKTComputationQueryTerm::filterEntitiesByValidResult(const QSet<VKTEntity *> &entities) const
{
    // The validation runs once, before the filtering, and not for each entity.
    return queryTermFilterEntities(entities, validResultIDs());
}

QList<VKTEntity *>
VKTComputationQueryTerm::filterOrderedEntitiesByResult(const QList<VKTEntity *> &entities) const
{
    return queryTermFilterEntities(entities, resultIDs());
}

QList<VKTEntity *> VKTComputationQueryTerm::filterOrderedEntitiesByValidResult(
    const QList<VKTEntity *> &entities) const
{
    // The entities that pass keep their order in the list.
    return queryTermFilterEntities(entities, validResultIDs());
}

bool VKTComputationQueryTerm::containsEntityInResult(const VKTEntity *entity) const
{
    // A null entity is in no result. The results are fetched anew on each call, so testing many
    // entities against one state is the job of the filter methods.
    return entity && resultIDs().contains(entity->objectID());
}

bool VKTComputationQueryTerm::containsEntityInValidResult(const VKTEntity *entity) const
{
    // For a null entity the test ends before validResultIDs() is called, so no validation runs.
    return entity && validResultIDs().contains(entity->objectID());
}

void VKTComputationQueryTerm::invalidate()
{
    // The context is asked to do the work; this method itself changes nothing in the term, whose
    // stored results stay readable. Without a context there is nothing to do.
    if (const std::shared_ptr<VKTComputationQueryContext> queryContext = context())
        queryContext->invalidateQueryTerm(this);
}

// Compares descriptions: operation, result type, arguments and sub-terms. Stored results and
// contexts play no part, so equal terms can hold different results.
bool VKTComputationQueryTerm::isEqual(const VKTComputationQueryTerm &other) const
{
    if (this == &other)
        return true;
    // The cheap fields first; identical lists need no element comparison (copies share data).
    if (m_operation != other.m_operation || !VKTResultTypeEquals(m_resultType, other.m_resultType)
        || m_preCalculatedHash != other.m_preCalculatedHash)
        return false;
    // The sizes must agree before the loop below, which uses the indices of one list in the other.
    if (m_arguments.size() != other.m_arguments.size()
        || m_subTerms.size() != other.m_subTerms.size())
        return false;
    // Compares the elements only if the two lists do not share their data.
    if (!m_arguments.isSharedWith(other.m_arguments) && m_arguments != other.m_arguments)
        return false;
    if (m_subTerms.isSharedWith(other.m_subTerms))
        return true;
    // Compares position by position: the union of A and B and the union of B and A are different
    // terms, although they select the same entities.
    for (qsizetype index = 0; index < m_subTerms.size(); ++index) {
        const VKTComputationQueryTerm *mine = m_subTerms.at(index).get();
        const VKTComputationQueryTerm *theirs = other.m_subTerms.at(index).get();
        // Sub-terms that came from the registry are often the same instance, which ends the
        // comparison without descending. Otherwise it goes down the tree until a difference turns
        // up.
        if (mine != theirs && !mine->isEqual(*theirs))
            return false;
    }
    return true;
}

QString VKTComputationQueryTerm::description() const
{
    // If either context is gone, null is passed on, and the identity terms print object IDs
    // instead of names.
    const std::shared_ptr<VKTComputationQueryContext> queryContext = context();
    const std::shared_ptr<Platform::ManagedObjectContext> objectContext
        = queryContext ? queryContext->context() : nullptr;
    return descriptionWithContext(objectContext.get());
}

QString
VKTComputationQueryTerm::descriptionWithContext(Platform::ManagedObjectContext *context) const
{
    // The general object description comes first, then the tree, starting at depth 0.
    return Platform::Object::description() + subtreeDescriptionWithDepth(0, context);
}

namespace {

// Argument \a index as the descriptions print it; empty when the term has no such argument.
QString queryTermArgumentText(const VKTQueryArguments &arguments, qsizetype index)
{
    return index < arguments.size() ? arguments.at(index).description() : QString();
}

quint64 queryTermArgumentNumber(const VKTQueryArguments &arguments, qsizetype index)
{
    // A term without this argument reads as 0, so printing does not fail on a short list.
    return index < arguments.size() ? quint64(arguments.at(index).numberValue()) : 0;
}

} // namespace

// Prints this term and then its sub-terms, one level deeper. A union of two named tags gives a
// line with "Union of:" followed by both identities on that same line, since identities start no
// line of their own.
QString
VKTComputationQueryTerm::subtreeDescriptionWithDepth(quint64 depth,
                                                     Platform::ManagedObjectContext *context) const
{
    QString text;
    // Identity and number tests continue the line of their parent. The other operations begin a
    // new line, indented by two spaces per level: at depth 2 that is a line break and four spaces.
    if (m_operation != VKTComputationQueryOperationIdentity
        && m_operation != VKTComputationQueryOperationNumber) {
        text += QLatin1Char('\n');
        text += QString(qsizetype(depth) * 2, QLatin1Char(' '));
    }
    const QString type = NSStringFromVKTResultType(m_resultType);
    const auto argument
        = [this](qsizetype index) { return queryTermArgumentText(m_arguments, index); };
    // " (type.key COMPARATOR[options] value)", with the value in quotes for strings.
    const auto comparison = [&](const QString &key, bool quoted) {
        const QString value = quoted ? u"\"%1\""_s.arg(argument(2)) : argument(2);
        // The arg() overload with several strings replaces the markers in one pass, so a value
        // that itself contains %1 is printed as it is.
        return u" (%1.%2 %3%4 %5)"_s.arg(
            type, key, NSStringFromVKTQueryComparator(queryTermArgumentNumber(m_arguments, 0)),
            NSStringFromVKTQueryComparatorOptions(queryTermArgumentNumber(m_arguments, 1)), value);
    };
    switch (m_operation) {
    case VKTComputationQueryOperationUndefined:
        text += u"(UNDEFINED OPERATION)"_s;
        break;
    case VKTComputationQueryOperationIdentity: {
        const VKTEntity *entity = nullptr;
        // The name is read by a search in the object context, one for each identity term in the
        // tree. Without a context or an entity class the search is skipped.
        if (const QString entityClass = this->entityClass(); context && !entityClass.isEmpty()) {
            entity = dynamic_cast<const VKTEntity *>(Platform::ObjectStoreConvenience::findFirst(
                *context, VKTEntityNameFromClassName(entityClass), predicate()));
        }
        // A missing entity, one of another class or one with a null name falls back to the ID. A
        // name that is empty but not null is still printed, as empty quotes.
        if (entity && !entity->name().isNull())
            text += u" (%1 is \"%2\")"_s.arg(type, entity->name());
        else
            text += u" (%1 is %2)"_s.arg(type, argument(0));
        break;
    }
    case VKTComputationQueryOperationNumber:
        text += comparison(u"number"_s, false);
        break;
    case VKTComputationQueryOperationName:
        text += comparison(u"name"_s, true);
        break;
    case VKTComputationQueryOperationComment:
        text += comparison(u"comment"_s, true);
        break;
    case VKTComputationQueryOperationTextContent:
        text += comparison(u"textContent"_s, true);
        break;
    // Does not use the common comparison text, as this test has no options and its value is
    // argument 1 and not 2.
    case VKTComputationQueryOperationRendererType:
        text += u" (%1.rendererType %2 \"%3\")"_s.arg(
            type, NSStringFromVKTQueryComparator(queryTermArgumentNumber(m_arguments, 0)),
            argument(1));
        break;
    case VKTComputationQueryOperationCreationDate:
        text += comparison(u"creationDate"_s, false);
        break;
    case VKTComputationQueryOperationModificationDate:
        text += comparison(u"modificationDate"_s, false);
        break;
    case VKTComputationQueryOperationMemberOfGroup:
        text += u"%1 MEMBER OF GROUP:"_s.arg(type);
        break;
    // Both containing operations print the same word; the result type in front tells groups from
    // documents.
    case VKTComputationQueryOperationGroupContains:
    case VKTComputationQueryOperationDocumentContains:
        text += u"%1 CONTAINS:"_s.arg(type);
        break;
    case VKTComputationQueryOperationMemberOfDocument:
        text += u"%1 MEMBER OF DOCUMENT:"_s.arg(type);
        break;
    case VKTComputationQueryOperationHasLinkToTag:
        text += u"%1 HAS LINK TO TAG OF:"_s.arg(type);
        break;
    case VKTComputationQueryOperationHasLinkToQuotation:
        text += u"%1 HAS LINK TO QUOTATION OF:"_s.arg(type);
        break;
    case VKTComputationQueryOperationHasLinkToMemo:
        text += u"%1 HAS LINK TO MEMO OF:"_s.arg(type);
        break;
    case VKTComputationQueryOperationHasQueryTerm:
        text += u" (%1 HAS QUERYTERM %2)"_s.arg(type, argument(0));
        break;
    case VKTComputationQueryOperationHasComment:
        text += u" (%1 HAS COMMENT %2)"_s.arg(type, argument(0));
        break;
    case VKTComputationQueryOperationHasColor:
        text += u" (%1 HAS COLOR %2)"_s.arg(type, argument(0));
        break;
    case VKTComputationQueryOperationCreatingUser:
        text += u"%1 HAS CREATING USER OF:"_s.arg(type);
        break;
    case VKTComputationQueryOperationModifyingUser:
        text += u"%1 HAS MODIFYING USER OF:"_s.arg(type);
        break;
    case VKTComputationQueryOperationSetComplement:
        text += u"Complement of:"_s;
        break;
    case VKTComputationQueryOperationSetIntersect:
        text += u"Intersection of:"_s;
        break;
    case VKTComputationQueryOperationSetUnion:
        text += u"Union of:"_s;
        break;
    case VKTComputationQueryOperationSetExactlyOne:
        text += u"Exactly one of:"_s;
        break;
    case VKTComputationQueryOperationSetDifference:
        text += u"Difference of:"_s;
        break;
    case VKTComputationQueryOperationAllDescendantsOfTag:
        text += u"All descendants of:"_s;
        break;
    case VKTComputationQueryOperationAllAncestorsOfTag:
        text += u"All ancestors of:"_s;
        break;
    case VKTComputationQueryOperationSiblingsOfTag:
        text += u"Siblings of:"_s;
        break;
    case VKTComputationQueryOperationQuotationCooccurrence:
        text += u"Cooccurrence of:"_s;
        break;
    case VKTComputationQueryOperationQuotationEncloses:
        text += u"Encloses:"_s;
        break;
    case VKTComputationQueryOperationQuotationIsEnclosedBy:
        text += u"Is enclosed by:"_s;
        break;
    case VKTComputationQueryOperationQuotationOverlapAtStart:
        text += u"Overlaps at start:"_s;
        break;
    case VKTComputationQueryOperationQuotationOverlapAtEnd:
        text += u"Overlaps at end:"_s;
        break;
    case VKTComputationQueryOperationQuotationFollows:
        text += u"Follows(Distance=%1):"_s.arg(argument(0));
        break;
    case VKTComputationQueryOperationQuotationPrecedes:
        text += u"Precedes(Distance=%1):"_s.arg(argument(0));
        break;
    case VKTComputationQueryOperationLinkSource:
        text += u"%1 HAS LINK SOURCE:"_s.arg(type);
        break;
    case VKTComputationQueryOperationLinkTarget:
        text += u"%1 HAS LINK TARGET:"_s.arg(type);
        break;
    case VKTComputationQueryOperationRelation:
        text += u"%1 HAS RELATION:"_s.arg(type);
        break;
    case VKTComputationQueryOperationEmpty:
        text += u"EMPTY"_s;
        break;
    case VKTComputationQueryOperationAll:
        text += u"ALL"_s;
        break;
    // An operation without a case adds no text of its own, but its sub-terms are still printed
    // below.
    default:
        break;
    }
    // Sub-terms follow in their stored order, which matters for operations such as the difference.
    // The pointers need no test, because make() refuses empty ones.
    for (const VKTComputationQueryTermPointer &subTerm : m_subTerms)
        text += subTerm->subtreeDescriptionWithDepth(depth + 1, context);
    return text;
}

#undef QUERY_TERM_REQUIRE
