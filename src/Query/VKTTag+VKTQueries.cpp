/*
 * Derives what is related to a code: linked entities, groups, documents, co-occurring codes and
 * redundant codings. Links, groups and documents are cached chains of steps that start at the
 * code, and their readers fetch the term and pass it to VKTEntityQueries. Co-occurrence needs the
 * code at two places of its term tree, so a callback builds that tree. Redundant codings have a
 * custom term, kept in an associated value of the code. cooccurringTagsWithFilteredQuotations()
 * has no term of its own and walks the quotation relation map at every call.
 */
#include "Query/VKTTag+VKTQueries.h"

#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Validation/VKTQuotationQuotationRelationMap.h"
#include "ModelKit/Validation/VKTRedundantCodingsMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationCustomQueryTerm.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTEntity+VKTQueries.h"
#include "Query/VKTQueryTerm+VKTComputation.h"
#include "Query/VKTQuotation+VKTQueries.h"

using namespace Qt::StringLiterals;

namespace {

// These serve as keys by their addresses alone, so each stored term or slot needs its own variable
// and the value 0 is never read. The plain and the filtered co-occurrence terms have separate
// keys, so that a filter does not displace the unfiltered term.
const char tagLinkedWithTagsTermKey = 0;
const char tagLinkedWithQuotationsTermKey = 0;
const char tagLinkedWithMemosTermKey = 0;
const char tagMemberOfGroupsTermKey = 0;
const char tagLinkedInDocumentsTermKey = 0;
const char tagLinkedInDocumentGroupsTermKey = 0;
const char tagCooccurringTagsTermKey = 0;
const char tagCooccurringTagsWithFilterTermKey = 0;
const char tagRedundantCodingsTermKey = 0;

// The redundant-codings term of a code and its re-entrancy flag.
struct TagRedundantCodingsSlot
{
    std::shared_ptr<VKTComputationCustomQueryTerm> term;
    // True only while the term is being made; a nested request for the same code then gets null
    // instead of starting a second construction.
    bool updating = false;
};

} // namespace

namespace VKTTagQueries {

// Only a code that has a query term as its definition has a computation term; for other codes, and
// for a null code, the result is null.
VKTComputationQueryTermPointer computationQueryTerm(VKTTag *tag)
{
    VKTQueryTerm *definition = tag ? tag->queryTerm() : nullptr;
    return definition ? VKTQueryTermComputation::computationQueryTerm(definition) : nullptr;
}

// The answer comes from the code's query term, so a code without one, like a null code, uses
// nothing. The two functions below follow the same rule.
bool usingTag(const VKTTag *tag, const VKTTag *usedTag)
{
    return tag && tag->queryTerm() && tag->queryTerm()->usingTag(usedTag);
}

bool usingGroup(const VKTTag *tag, const VKTEntityGroup *usedGroup)
{
    return tag && tag->queryTerm() && tag->queryTerm()->usingGroup(usedGroup);
}

bool usingEntity(const VKTTag *tag, const VKTEntity *usedEntity)
{
    return tag && tag->queryTerm() && tag->queryTerm()->usingEntity(usedEntity);
}

VKTComputationQueryTermPointer linkedWithTagsComputationQueryTerm(VKTTag *tag)
{
    // The steps are made once: the code list reads this term of every listed code after each
    // change.
    static const QList<VKTEntityQueries::DerivedTermStep> steps {
        { VKTResultTypeWithEntityType(VKTEntityTypeTag), VKTComputationQueryOperationHasLinkToTag }
    };
    // One step list can serve every code because it holds only types and operations; the code
    // itself enters as the starting point of the chain.
    return VKTEntityQueries::cachedDerivedTerm(
        tag, &tagLinkedWithTagsTermKey, VKTResultTypeWithEntityType(VKTEntityTypeTag), steps);
}

QSet<VKTEntity *> linkedWithTags(VKTTag *tag)
{
    return VKTEntityQueries::resultOf(linkedWithTagsComputationQueryTerm(tag));
}

quint64 linkedWithTagsCount(VKTTag *tag)
{
    return VKTEntityQueries::resultCountOf(linkedWithTagsComputationQueryTerm(tag));
}

QSet<VKTEntity *> validLinkedWithTags(VKTTag *tag)
{
    return VKTEntityQueries::validResultOf(linkedWithTagsComputationQueryTerm(tag));
}

VKTComputationQueryTermPointer linkedWithQuotationsComputationQueryTerm(VKTTag *tag)
{
    static const QList<VKTEntityQueries::DerivedTermStep> steps {
        { VKTResultTypeWithEntityType(VKTEntityTypeQuotation),
          VKTComputationQueryOperationHasLinkToTag }
    };
    return VKTEntityQueries::cachedDerivedTerm(
        tag, &tagLinkedWithQuotationsTermKey, VKTResultTypeWithEntityType(VKTEntityTypeTag), steps);
}

QSet<VKTEntity *> linkedWithQuotations(VKTTag *tag)
{
    return VKTEntityQueries::resultOf(linkedWithQuotationsComputationQueryTerm(tag));
}

quint64 linkedWithQuotationsCount(VKTTag *tag)
{
    return VKTEntityQueries::resultCountOf(linkedWithQuotationsComputationQueryTerm(tag));
}

QSet<VKTEntity *> validLinkedWithQuotations(VKTTag *tag)
{
    return VKTEntityQueries::validResultOf(linkedWithQuotationsComputationQueryTerm(tag));
}

VKTComputationQueryTermPointer linkedWithMemosComputationQueryTerm(VKTTag *tag)
{
    return VKTEntityQueries::cachedDerivedTerm(tag, &tagLinkedWithMemosTermKey,
                                               VKTResultTypeWithEntityType(VKTEntityTypeTag),
                                               { { VKTResultTypeWithEntityType(VKTEntityTypeMemo),
                                                   VKTComputationQueryOperationHasLinkToTag } });
}

QSet<VKTEntity *> linkedWithMemos(VKTTag *tag)
{
    return VKTEntityQueries::resultOf(linkedWithMemosComputationQueryTerm(tag));
}

quint64 linkedWithMemosCount(VKTTag *tag)
{
    return VKTEntityQueries::resultCountOf(linkedWithMemosComputationQueryTerm(tag));
}

QSet<VKTEntity *> validLinkedWithMemos(VKTTag *tag)
{
    return VKTEntityQueries::validResultOf(linkedWithMemosComputationQueryTerm(tag));
}

VKTComputationQueryTermPointer memberOfGroupsComputationQueryTerm(VKTTag *tag)
{
    // A single step leads from the code straight to the groups containing it. The item entity type
    // names what the groups hold, not what the step yields.
    return VKTEntityQueries::cachedDerivedTerm(
        tag, &tagMemberOfGroupsTermKey, VKTResultTypeWithEntityType(VKTEntityTypeTag),
        { { VKTResultTypeWithItemEntityType(VKTEntityTypeTag),
            VKTComputationQueryOperationGroupContains } });
}

QSet<VKTEntity *> memberOfGroups(VKTTag *tag)
{
    return VKTEntityQueries::resultOf(memberOfGroupsComputationQueryTerm(tag));
}

quint64 memberOfGroupsCount(VKTTag *tag)
{
    return VKTEntityQueries::resultCountOf(memberOfGroupsComputationQueryTerm(tag));
}

QSet<VKTEntity *> validMemberOfGroups(VKTTag *tag)
{
    return VKTEntityQueries::validResultOf(memberOfGroupsComputationQueryTerm(tag));
}

VKTComputationQueryTermPointer linkedInDocumentsComputationQueryTerm(VKTTag *tag)
{
    // The way to the documents leads through the quotations: a code linked to quotations q and r
    // in document D and to s in document E gives {q, r, s} first and then {D, E}. Swapping the
    // steps would apply the document operation to the code.
    return VKTEntityQueries::cachedDerivedTerm(
        tag, &tagLinkedInDocumentsTermKey, VKTResultTypeWithEntityType(VKTEntityTypeTag),
        { { VKTResultTypeWithEntityType(VKTEntityTypeQuotation),
            VKTComputationQueryOperationHasLinkToTag },
          { VKTResultTypeWithEntityType(VKTEntityTypeDocument),
            VKTComputationQueryOperationDocumentContains } });
}

QSet<VKTEntity *> linkedInDocuments(VKTTag *tag)
{
    return VKTEntityQueries::resultOf(linkedInDocumentsComputationQueryTerm(tag));
}

quint64 linkedInDocumentsCount(VKTTag *tag)
{
    return VKTEntityQueries::resultCountOf(linkedInDocumentsComputationQueryTerm(tag));
}

QSet<VKTEntity *> validLinkedInDocuments(VKTTag *tag)
{
    return VKTEntityQueries::validResultOf(linkedInDocumentsComputationQueryTerm(tag));
}

VKTComputationQueryTermPointer linkedInDocumentGroupsComputationQueryTerm(VKTTag *tag)
{
    // The first two steps are those of the linked documents; the third goes from these documents
    // to the groups holding them. A group containing several of the documents appears once.
    return VKTEntityQueries::cachedDerivedTerm(
        tag, &tagLinkedInDocumentGroupsTermKey, VKTResultTypeWithEntityType(VKTEntityTypeTag),
        { { VKTResultTypeWithEntityType(VKTEntityTypeQuotation),
            VKTComputationQueryOperationHasLinkToTag },
          { VKTResultTypeWithEntityType(VKTEntityTypeDocument),
            VKTComputationQueryOperationDocumentContains },
          { VKTResultTypeWithItemEntityType(VKTEntityTypeDocument),
            VKTComputationQueryOperationGroupContains } });
}

QSet<VKTEntity *> linkedInDocumentGroups(VKTTag *tag)
{
    return VKTEntityQueries::resultOf(linkedInDocumentGroupsComputationQueryTerm(tag));
}

quint64 linkedInDocumentGroupsCount(VKTTag *tag)
{
    return VKTEntityQueries::resultCountOf(linkedInDocumentGroupsComputationQueryTerm(tag));
}

QSet<VKTEntity *> validLinkedInDocumentGroups(VKTTag *tag)
{
    return VKTEntityQueries::validResultOf(linkedInDocumentGroupsComputationQueryTerm(tag));
}

namespace {

// codes, 25 over (codes, 14 over (quotations, 29 over (quotations, the linked quotations)),
// the identity): one identity term in both places.
VKTComputationQueryTermPointer
cooccurringTagsTermOver(VKTTag *tag, const void *slotKey,
                        const std::function<VKTComputationQueryTermPointer()> &quotations)
{
    // The code is used without a check here, so callers must not pass null.
    Platform::ManagedObjectContext *context = tag->managedObjectContext();
    const VKTResultType codes = VKTResultTypeWithEntityType(VKTEntityTypeTag);
    const VKTResultType quotationType = VKTResultTypeWithEntityType(VKTEntityTypeQuotation);
    // The callback captures by reference, including the source of quotations, and so may run only
    // during this call. The identity it receives is the term standing for the code itself.
    return VKTEntityQueries::cachedDerivedTerm(
        tag, slotKey, codes, [&](const VKTComputationQueryTermPointer &identity) {
            // The context is copied into this helper, and the empty braces leave the argument
            // between the operation and the sub-terms at its default value.
            auto make = [context](const VKTResultType &type, quint64 operation,
                                  const VKTComputationQueryTerms &subTerms) {
                return VKTComputationQueries::queryTermWithResultType(context, type, operation, {},
                                                                      subTerms);
            };
            // Innermost step: the quotations linked with the code.
            const auto linked
                = make(quotationType, VKTComputationQueryOperationHasLinkToTag, { identity });
            // The first sub-term sets which quotations may count as co-occurring, the second those
            // they must co-occur with. The filtered variant finds its filter again by this
            // position, so the order may not change without changing that lookup.
            const auto cooccurring
                = make(quotationType, VKTComputationQueryOperationQuotationCooccurrence,
                       { quotations(), linked });
            const auto codesOfThem
                = make(codes, VKTComputationQueryOperationHasLinkToQuotation, { cooccurring });
            // Quotations that co-occur may carry the code itself, which would make it co-occur
            // with itself; the difference takes it out. If the co-occurring quotations carry codes
            // A, B and C and the code is A, the result is {B, C}.
            return make(codes, VKTComputationQueryOperationSetDifference,
                        { codesOfThem, identity });
        });
}

} // namespace

VKTComputationQueryTermPointer cooccurringTagsComputationQueryTerm(VKTTag *tag)
{
    Platform::ManagedObjectContext *context = tag->managedObjectContext();
    // Without a filter every quotation is a candidate, which the operation for all quotations
    // expresses.
    return cooccurringTagsTermOver(tag, &tagCooccurringTagsTermKey, [context] {
        return VKTComputationQueries::queryTermWithResultType(
            context, VKTResultTypeWithEntityType(VKTEntityTypeQuotation),
            VKTComputationQueryOperationAll);
    });
}

QSet<VKTEntity *> cooccurringTags(VKTTag *tag)
{
    return VKTEntityQueries::resultOf(cooccurringTagsComputationQueryTerm(tag));
}

quint64 cooccurringTagsCount(VKTTag *tag)
{
    return VKTEntityQueries::resultCountOf(cooccurringTagsComputationQueryTerm(tag));
}

QSet<VKTEntity *> validCooccurringTags(VKTTag *tag)
{
    return VKTEntityQueries::validResultOf(cooccurringTagsComputationQueryTerm(tag));
}

VKTComputationQueryTermPointer
cooccurringTagsWithFilterTermComputationQueryTerm(VKTTag *tag,
                                                  const VKTComputationQueryTermPointer &filterTerm)
{
    // No filter means the unfiltered term, under its own key; a filtered term stored earlier stays
    // where it is.
    if (!filterTerm)
        return cooccurringTagsComputationQueryTerm(tag);
    // The filter takes the place of the term for all quotations in the tree, so it must yield
    // quotations as that one does.
    TAVREL_ASSERT(VKTResultTypeEquals(filterTerm->resultType(),
                                      VKTResultTypeWithEntityType(VKTEntityTypeQuotation)),
                  u"Filter term has wrong result type: %1"_s.arg(
                      NSStringFromVKTResultType(filterTerm->resultType())));
    // The filter becomes a sub-term of terms made in the code's query context, so it has to belong
    // to that same context.
    TAVREL_ASSERT(filterTerm->context()
                      == VKTComputationQueries::queryContext(tag->managedObjectContext()),
                  u"Wrong computation query context"_s);
    // The term is kept with the filter term it was built for; another filter replaces it.
    const VKTComputationQueryTermPointer cached
        = VKTEntityQueries::storedDerivedTerm(tag, &tagCooccurringTagsWithFilterTermKey);
    // The three descents follow the tree from the top: the set difference, then the codes, then
    // the co-occurrence, whose first sub-term is the filter. The comparison is by pointer, so an
    // equal filter held in another term object leads to a rebuild.
    if (cached && cached->subTerms().first()->subTerms().first()->subTerms().first() == filterTerm)
        return cached;
    // The stored term belongs to another filter and must go first, since cachedDerivedTerm() looks
    // under this key and would otherwise have that term to return.
    VKTEntityQueries::setStoredDerivedTerm(tag, &tagCooccurringTagsWithFilterTermKey, nullptr);
    const VKTComputationQueryTermPointer built = cooccurringTagsTermOver(
        tag, &tagCooccurringTagsWithFilterTermKey, [&filterTerm] { return filterTerm; });
    return built ? built : cached;
}

QSet<VKTEntity *>
validCooccurringTagsWithFilterTerm(VKTTag *tag, const VKTComputationQueryTermPointer &filterTerm)
{
    return VKTEntityQueries::validResultOf(
        cooccurringTagsWithFilterTermComputationQueryTerm(tag, filterTerm));
}

// Returns the code's one term, made at the first request. Null is returned while that term is
// being made, or when the code has no context; in the latter case nothing is stored, so a later
// call tries again.
std::shared_ptr<VKTComputationCustomQueryTerm> redundantCodingsComputationQueryTerm(VKTTag *tag)
{
    QVariant value = tag->associatedValue(&tagRedundantCodingsTermKey);
    if (!value.isValid()) {
        value = QVariant::fromValue(std::make_shared<TagRedundantCodingsSlot>());
        tag->setAssociatedValue(&tagRedundantCodingsTermKey, value);
    }
    // The reference stays valid to the end of the function because the local variant shares
    // ownership of the slot.
    TagRedundantCodingsSlot &slot = *value.value<std::shared_ptr<TagRedundantCodingsSlot>>();
    if (slot.term)
        return slot.term;
    Platform::ManagedObjectContext *context = tag->managedObjectContext();
    if (slot.updating || !context)
        return nullptr;
    slot.updating = true;
    // The guard clears the flag on every way out, including an exception; a flag left set would
    // block the term for as long as the slot lives.
    const auto done = qScopeGuard([&slot] { slot.updating = false; });
    // The calculation captures the ID instead of the code, so it depends on no object of this
    // context and works with whichever context it is given.
    const Platform::ObjectID tagID = tag->objectID();
    slot.term = VKTComputationQueries::queryContext(context)->customQueryTermWithCalculationBlock(
        [tagID](Platform::ManagedObjectContext *passContext) {
            const std::shared_ptr<VKTRedundantCodingsMap> map
                = VKTRedundantCodingsMap::redundantCodingsMap(passContext);
            // Without a map the result is still a list, only empty, so the type stored matches the
            // one redundantCodings() reads.
            return QVariant::fromValue(map ? map->redundantCodingsByTagID(tagID)
                                           : QList<VKTRedundantCoding>());
        },
        changeMayAffectRedundantCodings);
    return slot.term;
}

// Tells the custom term whether a change can concern it. The test is coarse on purpose of
// correctness: any inserted, updated or deleted code or quotation counts, even one unrelated to
// the code in question, while a change with objects of other classes alone does not.
bool changeMayAffectRedundantCodings(const Platform::ObjectSet &inserted,
                                     const Platform::ObjectSet &updated,
                                     const Platform::ObjectSet &deleted)
{
    for (const Platform::ObjectSet *objects : { &inserted, &updated, &deleted })
        for (Platform::Object *object : *objects)
            if (dynamic_cast<VKTTag *>(object) || dynamic_cast<VKTQuotation *>(object))
                return true;
    return false;
}

QList<VKTRedundantCoding> redundantCodings(VKTTag *tag)
{
    const std::shared_ptr<VKTComputationCustomQueryTerm> term
        = redundantCodingsComputationQueryTerm(tag);
    // A missing term and a result that holds no such list both read as an empty list, so emptiness
    // alone does not prove that the calculation has run.
    return term ? term->result().value<QList<VKTRedundantCoding>>() : QList<VKTRedundantCoding>();
}

quint64 redundantCodingsCount(VKTTag *tag)
{
    return quint64(redundantCodings(tag).size());
}

// An absent filter allows all quotations, whereas a present but empty one allows none and gives an
// empty result. The filter applies to both sides: the code's own quotations and those co-occurring
// with them.
QSet<VKTTag *>
cooccurringTagsWithFilteredQuotations(VKTTag *tag,
                                      const std::optional<QSet<VKTQuotation *>> &filter)
{
    QSet<VKTTag *> result;
    Platform::ManagedObjectContext *context = tag->managedObjectContext();
    if (!context)
        return result;
    const std::shared_ptr<VKTQuotationQuotationRelationMap> map
        = VKTQuotationQuotationRelationMap::quotationQuotationRelationMap(context);
    for (VKTEntity *entity : validLinkedWithQuotations(tag)) {
        auto *quotation = dynamic_cast<VKTQuotation *>(entity);
        // With the filter {q, r} and the code on q and s, only q goes on. If q co-occurs with r
        // and t, the intersection below leaves r, and the codes of r are collected.
        if (!quotation || (filter && !filter->contains(quotation)))
            continue;
        // No map, or no answer from it for this quotation, means the quotation contributes
        // nothing; the others are still processed.
        std::optional<QSet<VKTQuotation *>> cooccurring
            = map ? map->cooccurringQuotationsByQuotation(quotation, context) : std::nullopt;
        if (!cooccurring)
            continue;
        if (filter)
            cooccurring->intersect(*filter);
        // Read through std::as_const so that iterating does not detach the set. Codes reached
        // through several quotations enter the result once.
        for (VKTQuotation *other : std::as_const(*cooccurring))
            for (VKTEntity *code : VKTQuotationQueries::validLinkedWithTags(other))
                if (auto *linkedTag = dynamic_cast<VKTTag *>(code))
                    result.insert(linkedTag);
    }
    // The co-occurring quotations can carry the code itself; this removal corresponds to the set
    // difference in the term built above.
    result.remove(tag);
    return result;
}

} // namespace VKTTagQueries
