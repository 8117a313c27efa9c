/*
 * Answers the query terms that test one property of an entity, such as its number, name, comments,
 * dates or colour. setUpAttributeTest turns the term's arguments into m_predicate, which goes to
 * the store with the fetch, and where needed into m_predicateBlock, a function asked about each
 * fetched entity. calculateResultIDsForAttributeTestInContext uses what setup left: without a
 * block it fetches IDs alone, with one it loads the objects and keeps those that pass. A null
 * result means that the fetch failed, while an empty one is a real answer.
 */
#include "Query/VKTComputationQueryTerm.h"

#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/Text/StringCompare.h"
#include "Platform/Text/TextSearch.h"
#include "Query/QueryLogging.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTQueryComparator.h"
#include "Query/VKTQueryPresentationHooks.h"

#include <QDateTime>
#include <QTimeZone>

#include <memory>

using namespace Qt::StringLiterals;

/*
    The attribute tests (operations 2 to 8 and 16 to 18): what the store can decide (numbers,
    names of entities other than quotations, smartness, comment counts, colours) is a predicate;
    names of quotations, comment texts, text contents, renderer types and days are a block run on
    each fetched entity. Blocks hold copies of immutable values only and read the entity they are
    given, in the context the fetch ran in (that of the validation pass, on its queue).
*/

namespace {

using AttributeBlock = VKTComputationQueryTerm::PredicateBlock;

// The default covers the equality comparator and also every value not listed, so a new comparator
// needs its own case here or it is sent to the store as an equality test.
Platform::Predicate::Operator attributeStoreOperator(quint64 comparator)
{
    switch (comparator) {
    case VKTQueryComparatorLessThan:
        return Platform::Predicate::Operator::Less;
    case VKTQueryComparatorLessThanOrEqual:
        return Platform::Predicate::Operator::LessOrEqual;
    case VKTQueryComparatorGreaterThan:
        return Platform::Predicate::Operator::Greater;
    case VKTQueryComparatorGreaterThanOrEqual:
        return Platform::Predicate::Operator::GreaterOrEqual;
    case VKTQueryComparatorNotEqual:
        return Platform::Predicate::Operator::NotEqual;
    case VKTQueryComparatorBeginsWith:
        return Platform::Predicate::Operator::BeginsWith;
    case VKTQueryComparatorEndsWith:
        return Platform::Predicate::Operator::EndsWith;
    case VKTQueryComparatorContains:
        return Platform::Predicate::Operator::Contains;
    default:
        return Platform::Predicate::Operator::Equal;
    }
}

// A format that does not parse gives a default predicate instead of an error. The arguments fill
// the placeholders of the format in order, as the colour test does with its object ID.
Platform::Predicate attributeParsed(const QString &format, const QVariantList &arguments = {})
{
    return Platform::Predicate::parse(format, arguments).value_or(Platform::Predicate());
}

// The string rules: a part of S is range equal to T when the platform's non-literal comparison
// finds them equal (canonically equivalent text, full case folding when asked, diacritics always
// significant); CONTAINS is the platform's non-literal search with the same options. Lengths
// count UTF-16 code units of the texts as they stand, as the rules say. The needle is folded once.
class AttributeStringRule
{
public:
    AttributeStringRule(quint64 comparator, const QString &needle, bool caseInsensitive)
        : m_comparator(comparator)
        , m_length(needle.size())
        , m_options(caseInsensitive ? Platform::CaseInsensitiveSearch : 0u)
        , m_needle(needle)
        , m_foldedNeedle(Platform::foldString(needle, m_options))
    { }

    // The length test comes first and is part of the rule. An "é" stored as one code unit is not
    // equal to a needle written as "e" plus a combining accent, because the sizes are 1 and 2,
    // although the two are canonically equivalent.
    bool equal(const QString &s) const { return s.size() == m_length && rangeEqual(s); }
    bool beginsWith(const QString &s) const
    {
        // QString::left gives the whole string when asked for more than it has, so the size test
        // is what refuses short texts. With case folding, "ß" (1 unit) would otherwise fold to the
        // same text as the needle "ss" (2 units).
        return s.size() >= m_length && rangeEqual(s.left(m_length));
    }
    bool endsWith(const QString &s) const
    {
        return s.size() >= m_length && rangeEqual(s.right(m_length));
    }
    bool contains(const QString &s) const
    {
        // No length is compared here. The comment test adds that condition itself before it calls
        // this, while the text content test goes through holds and does without it.
        return !Platform::rangeOfString(s, m_needle, m_options).isNotFound();
    }

    // The rule of the comparator for one text (EQ, NOT EQ, BEGINS, ENDS, CONTAINS).
    bool holds(const QString &s) const
    {
        switch (m_comparator) {
        case VKTQueryComparatorEqual:
            return equal(s);
        case VKTQueryComparatorNotEqual:
            return !equal(s);
        case VKTQueryComparatorBeginsWith:
            return beginsWith(s);
        case VKTQueryComparatorEndsWith:
            return endsWith(s);
        case VKTQueryComparatorContains:
            return contains(s);
        default:
            return false;
        }
    }

    quint64 comparator() const { return m_comparator; }
    // Read by the comment test, which compares it with the size of a comment's text before
    // searching.
    qsizetype length() const { return m_length; }

private:
    bool rangeEqual(const QString &part) const
    {
        // Only the part is folded on each call. It must use the same options as the constructor
        // used for the needle, or equal texts would fold differently.
        return Platform::foldString(part, m_options) == m_foldedNeedle;
    }

    quint64 m_comparator;
    qsizetype m_length;
    // Members are initialised in the order of their declaration, so this one has to stay above
    // m_foldedNeedle, whose initialiser reads it.
    Platform::StringCompareOptions m_options;
    // Kept unfolded beside the folded copy because contains hands it to the platform's search,
    // which applies the options itself.
    QString m_needle;
    QString m_foldedNeedle;
};

// Lists the comparators that AttributeStringRule::holds can answer, and the two lists must agree.
// Setup asks this before it builds a rule; for an ordering comparator such as less than, no block
// is made.
bool attributeIsStringRule(quint64 comparator)
{
    return comparator == VKTQueryComparatorEqual || comparator == VKTQueryComparatorNotEqual
        || comparator == VKTQueryComparatorBeginsWith || comparator == VKTQueryComparatorEndsWith
        || comparator == VKTQueryComparatorContains;
}

// The block captures a shared pointer to a constant rule, so copies of the block share one needle
// that was folded once.
AttributeBlock attributeQuotationNameBlock(const std::shared_ptr<const AttributeStringRule> &rule)
{
    return [rule](VKTEntity *entity) {
        // The cast gives null for a null entity and for one of another class. Both fail the test,
        // even when the comparator is "not equal".
        const auto *quotation = dynamic_cast<const VKTQuotation *>(entity);
        return quotation && rule->holds(quotation->displayName());
    };
}

// Over several comments, "not equal" means that none of them equals the text, and the other
// comparators mean that at least one matches. With comments "a" and "b" and the text "a", both
// "equal" and "begins with" pass and "not equal" fails.
AttributeBlock attributeCommentBlock(const std::shared_ptr<const AttributeStringRule> &rule)
{
    return [rule](VKTEntity *entity) {
        // An entity that cannot have comments is treated like one that has none: it passes "not
        // equal" and fails the rest.
        if (!entity || !entity->hasCommentsRelationship())
            return rule->comparator() == VKTQueryComparatorNotEqual;
        const QList<Platform::ManagedObject *> comments = entity->toMany(u"comments"_s);
        for (Platform::ManagedObject *object : comments) {
            const auto *comment = dynamic_cast<const VKTComment *>(object);
            if (!comment)
                continue;
            const QString text = comment->plainText();
            switch (rule->comparator()) {
            case VKTQueryComparatorNotEqual:
                // This asks equal and not holds, since holds would give the negated answer for
                // this one comment. A single equal comment settles the whole test.
                if (rule->equal(text))
                    return false;
                break;
            case VKTQueryComparatorContains:
                // A comment shorter than the needle never matches.
                if (text.size() >= rule->length() && rule->contains(text))
                    return true;
                break;
            default:
                if (rule->holds(text))
                    return true;
                break;
            }
        }
        // Reached when no comment decided the matter, which includes an empty list.
        return rule->comparator() == VKTQueryComparatorNotEqual;
    };
}

// The hooks are looked up on each call instead of being captured, so the block uses those
// installed when the calculation runs, not those present when the term was built.
AttributeBlock attributeTextContentBlock(const std::shared_ptr<const AttributeStringRule> &rule)
{
    return [rule](VKTEntity *entity) {
        const VKTQueryPresentationHooks hooks = VKTQueryPresentation::installed();
        if (!entity || !hooks.hasTextContent || !hooks.textContent)
            return false;
        // No text content never passes, "NOT EQ" included.
        if (!hooks.hasTextContent(*entity))
            return false;
        return rule->holds(hooks.textContent(*entity));
    };
}

AttributeBlock attributeRendererTypeBlock(const QString &type, bool equal)
{
    return [type, equal](VKTEntity *entity) {
        const VKTQueryPresentationHooks hooks = VKTQueryPresentation::installed();
        if (!entity || !hooks.rendererType)
            return false;
        // Comparing the outcome with the flag turns the test round for "not equal". For the wanted
        // type "x" and an entity of type "y", the inner comparison is false, and false == false
        // lets the entity pass.
        return (hooks.rendererType(*entity) == type) == equal;
    };
}

// The start of the day of \a date in \a zone, in seconds since 1970.
qint64 attributeStartOfDay(const QDateTime &date, const QTimeZone &zone)
{
    // The conversion to the zone must come before the date is taken, since the same instant can
    // fall on different days. 23:30 UTC on 1 March is 00:30 on 2 March one hour further east, so
    // there it counts as 2 March. Days whose midnight is skipped by a clock change start at their
    // first valid moment.
    return date.toTimeZone(zone).date().startOfDay(zone).toSecsSinceEpoch();
}

// Dates are compared by day and not by time. An entity created at 09:00 tested against a reference
// of 15:00 on the same day is equal to it and not less than it.
AttributeBlock attributeDayBlock(quint64 comparator, const QDateTime &reference, bool creation)
{
    // The calendar of the test: the Gregorian days of the system time zone at construction,
    // shared by every call.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const qint64 referenceDay = attributeStartOfDay(reference, zone);
    return [comparator, referenceDay, zone, creation](VKTEntity *entity) {
        if (!entity)
            return false;
        const QDateTime date = creation ? entity->creationDate() : entity->modificationDate();
        // Without a valid date no comparator passes, "not equal" included.
        if (!date.isValid())
            return false;
        const qint64 day = attributeStartOfDay(date, zone);
        switch (comparator) {
        case VKTQueryComparatorLessThan:
            return day < referenceDay;
        case VKTQueryComparatorLessThanOrEqual:
            return day <= referenceDay;
        case VKTQueryComparatorGreaterThan:
            return day > referenceDay;
        case VKTQueryComparatorGreaterThanOrEqual:
            return day >= referenceDay;
        case VKTQueryComparatorEqual:
            return day == referenceDay;
        case VKTQueryComparatorNotEqual:
            return day != referenceDay;
        default:
            return false;
        }
    };
}

} // namespace

bool VKTComputationQueryTerm::isAttributeTestOperation(quint64 operation)
{
    // The range test relies on the operations from Number to ModificationDate having consecutive
    // values. An operation inserted between them would be taken for an attribute test.
    return (operation >= VKTComputationQueryOperationNumber
            && operation <= VKTComputationQueryOperationModificationDate)
        || operation == VKTComputationQueryOperationHasQueryTerm
        || operation == VKTComputationQueryOperationHasComment
        || operation == VKTComputationQueryOperationHasColor;
}

// Argument 0 is the comparator in the tests that compare. The value is argument 2 and the options,
// where they are read, argument 1; renderer types differ and have their value in argument 1. The
// three tests for presence and colour read argument 0 alone.
void VKTComputationQueryTerm::setUpAttributeTest()
{
    // The construction's checks (arguments, result types, refused comparators) have passed.
    const auto number = [this](qsizetype index) { return m_arguments.at(index).numberValue(); };
    const auto string = [this](qsizetype index) { return m_arguments.at(index).stringValue(); };
    Platform::Predicate predicate;
    AttributeBlock block;
    switch (m_operation) {
    case VKTComputationQueryOperationNumber:
        predicate = Platform::Predicate::comparison(
            Platform::Expression::keyPath(u"number"_s), attributeStoreOperator(quint64(number(0))),
            Platform::Expression::constant(QVariant::fromValue(qint64(number(2)))));
        break;
    case VKTComputationQueryOperationName: {
        const QString text = string(2);
        const quint64 comparator = quint64(number(0));
        // The options are a bit mask, and only the bit for ignoring case is looked at here.
        const bool caseInsensitive = quint64(number(1)) & VKTQueryComparatorOptionCaseInsensitive;
        if (text.isEmpty())
            break;
        // The predicate stays at its default for quotations, so the fetch is not narrowed by name
        // and the block does the filtering on the loaded objects.
        if (m_resultType.entityType == VKTEntityTypeQuotation) {
            // The name users see of a quotation is computed.
            if (attributeIsStringRule(comparator))
                block = attributeQuotationNameBlock(
                    std::make_shared<const AttributeStringRule>(comparator, text, caseInsensitive));
            break;
        }
        // Ordering comparators work for these names, because attributeStoreOperator maps them to
        // store operators. The block for quotation names has no such answer.
        predicate = Platform::Predicate::comparison(
            Platform::Expression::keyPath(u"name"_s), attributeStoreOperator(comparator),
            Platform::Expression::constant(text), Platform::Predicate::Modifier::Direct,
            caseInsensitive ? Platform::ValueComparison::CaseInsensitive
                            : Platform::ValueComparison::NoStringOptions);
        break;
    }
    case VKTComputationQueryOperationComment:
    case VKTComputationQueryOperationTextContent: {
        const QString text = string(2);
        const quint64 comparator = quint64(number(0));
        const bool caseInsensitive = quint64(number(1)) & VKTQueryComparatorOptionCaseInsensitive;
        if (text.isEmpty() || !attributeIsStringRule(comparator))
            break;
        const auto rule
            = std::make_shared<const AttributeStringRule>(comparator, text, caseInsensitive);
        block = m_operation == VKTComputationQueryOperationComment
            ? attributeCommentBlock(rule)
            : attributeTextContentBlock(rule);
        break;
    }
    case VKTComputationQueryOperationRendererType: {
        const QString text = string(1);
        const quint64 comparator = quint64(number(0));
        if (text.isEmpty())
            break;
        if (comparator == VKTQueryComparatorEqual || comparator == VKTQueryComparatorNotEqual)
            block = attributeRendererTypeBlock(text, comparator == VKTQueryComparatorEqual);
        break;
    }
    case VKTComputationQueryOperationCreationDate:
    case VKTComputationQueryOperationModificationDate: {
        const quint64 comparator = quint64(number(0));
        // Relies on the numeric order of the comparators: the equality and ordering ones must not
        // lie above "not equal". The text comparators are meant to fall outside, and
        // attributeDayBlock answers false for any it does not list.
        if (comparator <= VKTQueryComparatorNotEqual)
            block = attributeDayBlock(comparator, m_arguments.at(2).dateValue(),
                                      m_operation == VKTComputationQueryOperationCreationDate);
        break;
    }
    case VKTComputationQueryOperationHasQueryTerm:
        predicate = attributeParsed(m_arguments.at(0).flagValue() ? u"queryTerm != nil"_s
                                                                  : u"queryTerm == nil"_s);
        break;
    case VKTComputationQueryOperationHasComment:
        predicate = attributeParsed(m_arguments.at(0).flagValue() ? u"comments.@count > 0"_s
                                                                  : u"comments.@count == 0"_s);
        break;
    case VKTComputationQueryOperationHasColor:
        // A null argument asks for entities without a colour; otherwise the argument is the ID of
        // the colour object to match.
        predicate = m_arguments.at(0).isNull()
            ? attributeParsed(u"color == nil"_s)
            : attributeParsed(u"color == %@"_s,
                              { QVariant::fromValue(m_arguments.at(0).objectIDValue()) });
        break;
    default:
        // Other operations leave here with m_predicate and m_predicateBlock untouched.
        return;
    }
    m_predicate = combinePredicate(predicate, m_resultType);
    // The pointer is set only for a callable block, so a null pointer is how the calculation knows
    // that the predicate alone decides.
    if (block)
        m_predicateBlock = std::make_unique<PredicateBlock>(std::move(block));
}

// The null set returned after a failed fetch differs from the empty set, which says that the store
// was asked and nothing matched.
VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForAttributeTestInContext(
    Platform::ManagedObjectContext *context) const
{
    const bool readsPresentation = m_operation == VKTComputationQueryOperationTextContent
        || m_operation == VKTComputationQueryOperationRendererType;
    // Checked once before the fetch, because the block would answer false for each entity if the
    // hooks were absent, after all of them had been loaded for nothing.
    if (readsPresentation && m_predicateBlock) {
        // Text contents and renderer types are the presentation's; without it, no guessed set.
        const VKTQueryPresentationHooks hooks = VKTQueryPresentation::installed();
        const bool available = m_operation == VKTComputationQueryOperationTextContent
            ? hooks.hasTextContent && hooks.textContent
            : hooks.rendererType != nullptr;
        TAVREL_SOFT_ASSERT_MSG(available, u"operation not available"_s,
                               return VKTResultIDs::empty());
    }
    const QString entityName = VKTEntityNameFromResultType(m_resultType);
    Platform::FetchRequest request(entityName, m_predicate);
    Platform::Error error;
    if (!m_predicateBlock) {
        // With no block the objects themselves are not needed, so only their IDs are read.
        const auto found = context->fetchObjectIDs(request, &error);
        if (!found) {
            TAVREL_LOG(lcQuery, Warning).noquote()
                << "Unable to fetch" << entityName
                << "for a query term:" << error.debugDescription();
            return {};
        }
        return VKTResultIDs::fromList(*found);
    }
    // The block reads properties of each entity, so the objects are requested with their data
    // instead of as faults to be filled one at a time.
    request.returnsObjectsAsFaults = false;
    const auto found = context->fetch(request, &error);
    if (!found) {
        TAVREL_LOG(lcQuery, Warning).noquote()
            << "Unable to fetch" << entityName << "for a query term:" << error.debugDescription();
        return {};
    }
    VKTResultIDs::Vector ids;
    ids.reserve(found->size());
    for (Platform::ManagedObject *object : std::as_const(*found)) {
        auto *entity = dynamic_cast<VKTEntity *>(object);
        // The order matters: the block is asked only about live entities of the expected class.
        if (entity && !entity->isDeleted() && (*m_predicateBlock)(entity))
            ids.push_back(entity->objectID());
    }
    return VKTResultIDs::fromVector(std::move(ids));
}
