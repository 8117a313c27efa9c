/*
 * Computes a query term's result as a set of object IDs from the results of its sub-terms, the
 * store and the maps of the query context. calculateResultIDsInContext is the entry: it clears a
 * per-thread failure flag, runs the method for the operation and discards the answer if a fetch
 * helper raised the flag. The methods read their operands through calculationInput and return a
 * null set when one is missing. A null set therefore means undecided, and an empty set means that
 * nothing matches. Keeping these two apart is the main rule for changes here.
 */
#include "Query/VKTComputationQueryTerm.h"

#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/Validation/VKTQuotationQuotationRelationMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Query/QueryLogging.h"
#include "Query/VKTComputationQueryContext.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>
#include <typeinfo>
#include <vector>

using namespace Qt::StringLiterals;

/*
    Every calculation only reads. It answers a set of object IDs, or none when a result it needs
    is not in the pass's preliminary results yet (the pass asks again in its next sweep).

    Objects are looked up by one fetch of all the IDs at once ("self IN <IDs>", pending changes
    included), never one fetch per ID; IDs of objects that are gone or deleted drop out there.
    Answers are collected into a vector and made a sorted set once (n log n).
*/

namespace {

using CalculationIDVector = VKTResultIDs::Vector;

// The sub-term's entry in the preliminary results; null when it has none yet.
const VKTResultIDs *calculationInput(const VKTQueryTermMap &preliminary,
                                     const VKTComputationQueryTermPointer &term)
{
    if (!term)
        return nullptr;
    const VKTResultIDs *found = preliminary.value(*term);
    // An entry that exists but is null counts as missing. An empty entry is passed on, since it is
    // a finished result.
    return found && !found->isNull() ? found : nullptr;
}

// The entry of sub-term \a index (read in place: no copy of the pointer for every term).
const VKTResultIDs *calculationInput(const VKTQueryTermMap &preliminary,
                                     const VKTComputationQueryTerms &subTerms, qsizetype index)
{
    // An index past the last sub-term is treated like a sub-term without a result, so the caller
    // answers none instead of reading outside the list.
    return index < subTerms.size() ? calculationInput(preliminary, subTerms.at(index)) : nullptr;
}

QVariant calculationIDsValue(const VKTResultIDs &ids)
{
    return QVariant::fromValue(ids.toList());
}

// "self == <ID>" for one ID, "self IN <IDs>" for more.
Platform::Predicate calculationSelfPredicate(const VKTResultIDs &ids)
{
    // The callers in this file deal with an empty set before they come here, so "IN" is not given
    // an empty list. begin() is read only when there is exactly one ID.
    if (ids.size() == 1)
        return Platform::Predicate::comparison(
            Platform::Expression::evaluatedObject(), Platform::Predicate::Operator::Equal,
            Platform::Expression::constant(QVariant::fromValue(*ids.begin())));
    return Platform::Predicate::comparison(
        Platform::Expression::evaluatedObject(), Platform::Predicate::Operator::In,
        Platform::Expression::constant(calculationIDsValue(ids)));
}

// "<key> == <ID>" for one ID, "<key> IN <IDs>" for more.
Platform::Predicate calculationKeyPredicate(const QString &keyPath, const VKTResultIDs &ids)
{
    // Follows the same rule as calculationSelfPredicate: the set must hold at least one ID, which
    // each caller checks first.
    if (ids.size() == 1)
        return Platform::Predicate::comparison(
            Platform::Expression::keyPath(keyPath), Platform::Predicate::Operator::Equal,
            Platform::Expression::constant(QVariant::fromValue(*ids.begin())));
    return Platform::Predicate::comparison(
        Platform::Expression::keyPath(keyPath), Platform::Predicate::Operator::In,
        Platform::Expression::constant(calculationIDsValue(ids)));
}

// Set when a fetch of the running calculation failed: the calculation then answers none, so the
// term keeps its previous result and stays invalid instead of taking a set the store never gave.
// One calculation runs at a time on a thread.
thread_local bool calculationFetchFailed = false;

void calculationReportFailedFetch(const QString &entityName, const Platform::Error &error)
{
    // Raising the flag lets the fetch helpers return ordinary empty values and the methods run on
    // to their end. calculateResultIDsInContext looks at the flag afterwards, so no method has to
    // pass the error up itself.
    calculationFetchFailed = true;
    TAVREL_LOG(lcQuery, Warning).noquote()
        << "Unable to fetch" << entityName << "for a query term:" << error.debugDescription();
}

// The IDs of the entities that match (deleted ones left out).
VKTResultIDs calculationFetchIDs(Platform::ManagedObjectContext *context, const QString &entityName,
                                 const Platform::Predicate &predicate)
{
    Platform::FetchRequest request(entityName, predicate);
    Platform::Error error;
    const auto found = context->fetchObjectIDs(request, &error);
    if (!found) {
        calculationReportFailedFetch(entityName, error);
        // The empty set is only a placeholder here. Because the flag is now set, the entry method
        // replaces whatever is built from it with a null set.
        return VKTResultIDs::empty();
    }
    return VKTResultIDs::fromList(*found);
}

// The existing, not deleted objects of \a ids, fetched together.
QList<Platform::ManagedObject *> calculationExistingObjects(Platform::ManagedObjectContext *context,
                                                            const QString &entityName,
                                                            const VKTResultIDs &ids)
{
    // Saves a fetch that could find nothing, and keeps the empty set away from
    // calculationSelfPredicate.
    if (ids.isEmpty())
        return {};
    Platform::FetchRequest request(entityName, calculationSelfPredicate(ids));
    // The callers read links, layers and locators of these objects straight away, so they are
    // fetched with their data.
    request.returnsObjectsAsFaults = false;
    Platform::Error error;
    auto found = context->fetch(request, &error);
    if (!found) {
        calculationReportFailedFetch(entityName, error);
        return {};
    }
    QList<Platform::ManagedObject *> objects;
    // The result can be shorter than the number of IDs asked for, and its order is the store's and
    // not that of the IDs. Callers must not pair the two by position.
    objects.reserve(found->size());
    for (Platform::ManagedObject *object : std::as_const(*found))
        if (object && !object->isDeleted())
            objects.append(object);
    return objects;
}

template<class T>
QList<T *> calculationExistingObjectsOfClass(Platform::ManagedObjectContext *context,
                                             const QString &entityName, const VKTResultIDs &ids)
{
    QList<T *> objects;
    // Objects of another class drop out without a message, so callers get typed pointers that are
    // not null.
    for (Platform::ManagedObject *object : calculationExistingObjects(context, entityName, ids))
        if (auto *typed = dynamic_cast<T *>(object))
            objects.append(typed);
    return objects;
}

// Whether the two sets share an ID: a lookup of each ID of the smaller set when the other is
// much larger (one quotation against a smart code's many), else one merge.
bool calculationShareAnID(const VKTResultIDs &a, const VKTResultIDs &b)
{
    // Both choices use the same comparison. With sets of equal size a becomes the smaller and b
    // the larger; if the two tests differed, one set could be compared with itself.
    const VKTResultIDs &smaller = a.size() <= b.size() ? a : b;
    const VKTResultIDs &larger = a.size() <= b.size() ? b : a;
    if (smaller.isEmpty())
        return false;
    // One ID against 17 goes through lookups, since 1 * 16 < 17. Against 16 it does not, and the
    // sets are merged. The first shared ID ends the search.
    if (smaller.size() * 16 < larger.size()) {
        for (const Platform::ObjectID &id : smaller)
            if (larger.contains(id))
                return true;
        return false;
    }
    return a.intersects(b);
}

// The vector may hold duplicates and be out of order after this. VKTResultIDs::fromVector puts
// that right once, at the end.
void calculationAppend(CalculationIDVector &out, const VKTResultIDs &ids)
{
    out.insert(out.end(), ids.begin(), ids.end());
}

// The union of the sets and IDs added to it. While it holds one non-empty set and nothing else
// it answers that set itself, shared: a term over one entity (the codes of one quotation, the
// members of one group) then takes its entry of a cache without a copy or a sort.
class CalculationIDUnion
{
public:
    // Named like the vector's method so that calculationAppendLinkEnds can fill either kind of
    // container. A single ID ends the shared state, even if nothing was held before.
    void push_back(const Platform::ObjectID &id)
    {
        spill();
        m_ids.push_back(id);
    }
    // May be called once, on an object that is given up (std::move(out).result()), because it
    // moves the collected IDs out.
    VKTResultIDs result() &&
    {
        // m_single starts as a null set. Returning it unchanged would say "no result yet", so a
        // union to which nothing was added answers the empty set instead.
        if (!m_spilled)
            return m_single.isEmpty() ? VKTResultIDs::empty() : m_single;
        return VKTResultIDs::fromVector(std::move(m_ids));
    }

private:
    friend void calculationAppend(CalculationIDUnion &out, const VKTResultIDs &ids);
    // Switches from the shared set to the vector, once and for good. Adding {1, 2} keeps that set
    // as it is; adding 3 then copies 1 and 2 into m_ids before 3 follows, and result() sorts the
    // three.
    void spill()
    {
        if (m_spilled)
            return;
        m_spilled = true;
        m_ids.assign(m_single.begin(), m_single.end());
        m_single = VKTResultIDs();
    }

    // Holds the one set added so far, and is reset to null when its IDs move to m_ids.
    VKTResultIDs m_single;
    CalculationIDVector m_ids;
    // Tells which of the two members holds the content. They are not in use at the same time.
    bool m_spilled = false;
};

void calculationAppend(CalculationIDUnion &out, const VKTResultIDs &ids)
{
    // Empty sets are skipped before anything else, so a group without members does not cost the
    // shared set its sharing.
    if (ids.isEmpty())
        return;
    // Only the first non-empty set gets here. The second finds m_single filled and spills.
    if (!out.m_spilled && out.m_single.isEmpty()) {
        out.m_single = ids;
        return;
    }
    out.spill();
    out.m_ids.insert(out.m_ids.end(), ids.begin(), ids.end());
}

// Adds the ID of the link's end \a key (not the object: nothing is loaded for it).
template<class Out, class Link>
void calculationAppendLinkEnds(Out &out, const QList<Link *> &links, const QString &key)
{
    // Deleted links still listed in a relationship are passed over, as are links whose end is not
    // set. An ID reached through several links is added several times and made unique later.
    for (const Link *link : links) {
        if (!link || link->isDeleted())
            continue;
        const Platform::ObjectID end = link->toOneObjectID(key);
        if (!end.isNull())
            out.push_back(end);
    }
}

// A smart entity's defining term must yield what the calling operation expects; the undefined
// term always fits.
void calculationCheckDefiningTerm(const VKTComputationQueryTerm &definingTerm,
                                  const VKTResultType &expected,
                                  Platform::ManagedObjectContext *context)
{
    // The message names the term through the context, so the assertion points at the stored
    // definition that does not fit. Without this check, IDs of one entity type could be mixed into
    // a result of another.
    TAVREL_ASSERT(definingTerm.operation() == VKTComputationQueryOperationUndefined
                      || definingTerm.resultType() == expected,
                  u"Unexpected result type of query term: %1"_s.arg(
                      definingTerm.descriptionWithContext(context)));
}

// A link that is null, deleted or without a relation counts as not transitive, so the walks along
// code links stop there.
bool calculationTransitive(const VKTTagTagLink *link)
{
    if (!link || link->isDeleted())
        return false;
    const VKTRelation *relation = link->relation();
    return relation && relation->transitiveValue();
}

// What the position operations need of one quotation.
struct CalculationPlacedQuotation
{
    // IDs and the locator are copied out of the quotation, so the comparisons that follow need no
    // further reads from the store objects.
    Platform::ObjectID quotationID;
    Platform::ObjectID documentID;
    VKTLocatorPtr locator;
};

// The existing quotations of \a ids that have a document and a readable locator. A quotation
// without either is compared with nothing.
QList<CalculationPlacedQuotation>
calculationPlacedQuotations(Platform::ManagedObjectContext *context, const VKTResultIDs &ids)
{
    QList<CalculationPlacedQuotation> placed;
    const auto quotations
        = calculationExistingObjectsOfClass<VKTQuotation>(context, VKTQuotation::entityName(), ids);
    placed.reserve(quotations.size());
    for (VKTQuotation *quotation : quotations) {
        // A quotation reaches its document through its layer, so one whose layer is missing or
        // deleted cannot be placed.
        const VKTLayer *layer = quotation->layer();
        if (!layer || layer->isDeleted())
            continue;
        // Only the ID of the document is read. It serves as the key for grouping, and the document
        // itself is not loaded.
        const Platform::ObjectID document = layer->toOneObjectID(VKTLayerRelationships::document());
        VKTLocatorPtr locator = quotation->locatorObject();
        if (document.isNull() || !locator)
            continue;
        placed.append({ quotation->objectID(), document, std::move(locator) });
    }
    return placed;
}

// The position test of operations 30 to 35, asked of b's locator with a's locator.
bool calculationPositionHolds(quint64 operation, const VKTLocator &aLocator,
                              const VKTLocator &bLocator, quint64 maximumDistance)
{
    // a is the quotation that may enter the result and b the one it is compared with. As b's
    // locator is asked, each question is turned round: "a encloses b" becomes "b is enclosed by
    // a". Equivalent stretches count in both directions. CalculationTextSweep::holds must give the
    // same answers for text.
    switch (operation) {
    case VKTComputationQueryOperationQuotationEncloses:
        return bLocator.isEnclosedByLocator(&aLocator) || bLocator.isEquivalentToLocator(&aLocator);
    case VKTComputationQueryOperationQuotationIsEnclosedBy:
        return bLocator.enclosesLocator(&aLocator) || bLocator.isEquivalentToLocator(&aLocator);
    case VKTComputationQueryOperationQuotationOverlapAtStart:
        return bLocator.overlapsAtLocatorStart(&aLocator);
    case VKTComputationQueryOperationQuotationOverlapAtEnd:
        return bLocator.overlapsAtLocatorEnd(&aLocator);
    case VKTComputationQueryOperationQuotationFollows: {
        // Order -1 means that b lies before a, which is what "a follows b" needs. The distance
        // limit includes its end point.
        const VKTComparisonResult result = bLocator.distanceToLocator(&aLocator);
        return result.order == -1 && result.distance <= maximumDistance;
    }
    case VKTComputationQueryOperationQuotationPrecedes: {
        // The mirror image of the case above: order 1 means that b lies after a.
        const VKTComparisonResult result = bLocator.distanceToLocator(&aLocator);
        return result.order == 1 && result.distance <= maximumDistance;
    }
    default:
        return false;
    }
}

// The stretch of a text locator (its kind, 0 for code units and 1 for natural positions, and its
// start and end), when the position tests can be answered from the stretch's ends alone: a
// locator of exactly one of the two text kinds whose end does not wrap around. Two locators of
// one kind relate by their stretches; locators of different kinds cannot be related.
struct CalculationTextStretch
{
    // Also used as an index into the two-element arrays of the position calculation, so it must
    // stay 0 or 1.
    int kind;
    quint64 start;
    // The first position after the stretch (start plus length), so an empty stretch has its start
    // equal to its end.
    quint64 end;
};

std::optional<CalculationTextStretch> calculationTextStretch(const VKTLocator &locator)
{
    int kind = 0;
    quint64 start = 0;
    quint64 length = 0;
    // typeid compares the exact class. A locator of a derived class may define the relations in
    // its own way, so it goes to the one-by-one comparison instead.
    if (typeid(locator) == typeid(VKTCodeUnitTextLocator)) {
        const Platform::Range range
            = static_cast<const VKTCodeUnitTextLocator &>(locator).codeUnitRange();
        start = quint64(range.location);
        length = quint64(range.length);
    } else if (typeid(locator) == typeid(VKTTextLocator)) {
        const VKTNaturalRange range = static_cast<const VKTTextLocator &>(locator).naturalRange();
        kind = 1;
        start = range.location;
        length = range.length;
    } else {
        return std::nullopt;
    }
    const quint64 end = start + length;
    // Unsigned addition wraps around, and a sum below the start shows it. A start of 2^64 - 2 with
    // length 3 would give the end 1, which would break the sorted searches.
    if (end < start)
        return std::nullopt;
    return CalculationTextStretch { kind, start, end };
}

// The text quotations of the second operand in one document, sorted once so that each
// position test of a quotation of the first operand is a few binary searches instead of a
// comparison with every quotation of the document. Each test answers exactly what
// calculationPositionHolds answers for some quotation of the set (other than the quotation
// itself where the operation says so).
class CalculationTextSweep
{
public:
    // Only collects. prepare must run after the last call and before holds, because the searches
    // rely on the sort and on the derived arrays.
    void add(const Platform::ObjectID &id, quint64 start, quint64 end)
    {
        m_byStart.push_back({ start, end, id });
    }

    // For the stretches (0,5), (2,3) and (4,9), sorted by start, the largest ends so far are 5, 5,
    // 9 and the smallest ends from each position on are 3, 3, 9. These two arrays let holds ask
    // about a whole run of stretches with one read. The examples in holds use the same three.
    void prepare()
    {
        std::sort(m_byStart.begin(), m_byStart.end(), [](const Stretch &a, const Stretch &b) {
            return a.start < b.start || (a.start == b.start && a.end < b.end);
        });
        const size_t n = m_byStart.size();
        m_prefixMaximumEnd.resize(n);
        m_suffixMinimumEnd.resize(n);
        for (size_t i = 0; i < n; ++i)
            m_prefixMaximumEnd[i] = std::max(i ? m_prefixMaximumEnd[i - 1] : 0, m_byStart[i].end);
        // The index is unsigned, so the test comes before the decrement. The loop ends after index
        // 0 without wrapping, and an empty sweep does not enter it.
        for (size_t i = n; i-- > 0;)
            m_suffixMinimumEnd[i] = std::min(i + 1 < n ? m_suffixMinimumEnd[i + 1]
                                                       : std::numeric_limits<quint64>::max(),
                                             m_byStart[i].end);
        // A second copy is needed because "follows" searches by end, and sorting by start says
        // nothing about the order of the ends.
        m_byEnd = m_byStart;
        std::sort(m_byEnd.begin(), m_byEnd.end(),
                  [](const Stretch &a, const Stretch &b) { return a.end < b.end; });
    }

    // start and end describe a. The id is read only by the two distance tests, since the overlap
    // tests exclude a by their strict comparisons and the enclosing tests allow it.
    bool holds(quint64 operation, const Platform::ObjectID &id, quint64 start, quint64 end,
               quint64 maximumDistance) const
    {
        switch (operation) {
        case VKTComputationQueryOperationQuotationEncloses: {
            // Some b with start >= a's start and end <= a's end (a itself counts).
            const size_t first = firstStartAtLeast(start);
            // For a = (1,4) the first start that is at least 1 is at index 1, where the smallest
            // end is 3. As 3 <= 4, a encloses (2,3). An index equal to the size means that no
            // stretch starts late enough.
            return first < m_byStart.size() && m_suffixMinimumEnd[first] <= end;
        }
        case VKTComputationQueryOperationQuotationIsEnclosedBy: {
            // Some b with start <= a's start and end >= a's end (a itself counts).
            const size_t count = firstStartAbove(start);
            // For a = (2,3) two stretches start at or before 2, and the largest end among them is
            // 5. As 5 >= 3, a lies inside (0,5).
            return count > 0 && m_prefixMaximumEnd[count - 1] >= end;
        }
        case VKTComputationQueryOperationQuotationOverlapAtStart: {
            // Some b that starts strictly before a and ends strictly after a's start.
            const size_t count = firstStartAtLeast(start);
            // For a = (3,6) the stretches starting before 3 are the first two, with the largest
            // end 5. As 5 > 3, one of them reaches into a. A stretch that merely touches a's start
            // does not count.
            return count > 0 && m_prefixMaximumEnd[count - 1] > start;
        }
        case VKTComputationQueryOperationQuotationOverlapAtEnd: {
            // Some b that starts strictly before a's end and ends strictly after it.
            const size_t count = firstStartAtLeast(end);
            // For a = (3,6) all three start before 6, and the largest end is 9, so (4,9) runs past
            // a's end. a itself ends exactly at its end and is excluded by the strict comparison.
            return count > 0 && m_prefixMaximumEnd[count - 1] > end;
        }
        case VKTComputationQueryOperationQuotationFollows: {
            // Some other b that ends at or before a's start, at most the distance before it.
            const quint64 lowest = start > maximumDistance ? start - maximumDistance : 0;
            auto it = std::lower_bound(
                m_byEnd.cbegin(), m_byEnd.cend(), lowest,
                [](const Stretch &stretch, quint64 value) { return stretch.end < value; });
            // a can meet itself here only when it is empty, because only then is its end not above
            // its start. Comparing IDs passes over it, yet still finds another quotation at the
            // same place.
            for (; it != m_byEnd.cend() && it->end <= start; ++it)
                if (it->id != id)
                    return true;
            return false;
        }
        case VKTComputationQueryOperationQuotationPrecedes: {
            // Some other b that starts at or after a's end, at most the distance after it; a b
            // that also ends at a's start (both empty at one place) lies before a instead.
            const quint64 highest = end + maximumDistance < end
                ? std::numeric_limits<quint64>::max()
                : end + maximumDistance;
            for (size_t i = firstStartAtLeast(end);
                 i < m_byStart.size() && m_byStart[i].start <= highest; ++i) {
                const Stretch &b = m_byStart[i];
                // With a and b both (5,5), "follows" holds and "precedes" does not, which gives
                // touching empty stretches one order instead of two.
                if (b.id != id && !(start >= b.end))
                    return true;
            }
            return false;
        }
        default:
            return false;
        }
    }

private:
    struct Stretch
    {
        quint64 start;
        quint64 end;
        Platform::ObjectID id;
    };

    // The index returned is also the number of stretches that start before the value, which is how
    // the overlap tests use it. With the starts 0, 2 and 4, the value 2 gives 1.
    size_t firstStartAtLeast(quint64 value) const
    {
        return size_t(
            std::lower_bound(m_byStart.cbegin(), m_byStart.cend(), value,
                             [](const Stretch &stretch, quint64 v) { return stretch.start < v; })
            - m_byStart.cbegin());
    }
    // Gives the number of stretches that start at or before the value. With the starts 0, 2 and 4,
    // the value 2 gives 2, one more than firstStartAtLeast.
    size_t firstStartAbove(quint64 value) const
    {
        return size_t(
            std::upper_bound(m_byStart.cbegin(), m_byStart.cend(), value,
                             [](quint64 v, const Stretch &stretch) { return v < stretch.start; })
            - m_byStart.cbegin());
    }

    std::vector<Stretch> m_byStart;
    // The same stretches as m_byStart in another order, so an index into one has no meaning in the
    // other.
    std::vector<Stretch> m_byEnd;
    // Entry i is the largest end among the entries 0 to i of m_byStart.
    std::vector<quint64> m_prefixMaximumEnd;
    // Entry i is the smallest end among the entries from i to the last of m_byStart.
    std::vector<quint64> m_suffixMinimumEnd;
};

} // namespace

// A null result has two causes: an operand is not known yet, or a fetch reported by the helpers
// failed. fetchFailed lets the caller tell them apart and may be null when that does not matter.
VKTResultIDs VKTComputationQueryTerm::calculateResultIDsInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermsForEntities &queryTermsForEntities,
    const VKTQueryTermMap &preliminaryResults, bool *fetchFailed) const
{
    TAVREL_PARAMETER_ASSERT(context);
    // Cleared before the operation runs, so that an earlier calculation on this thread cannot
    // spoil this one.
    calculationFetchFailed = false;
    // The switch sits in a lambda so that each of its returns, early ones included, comes back to
    // the check of the failure flag below.
    const VKTResultIDs result = [&]() -> VKTResultIDs {
        switch (m_operation) {
        // These two have an answer without asking the store: the empty set, which is final and
        // lets terms built on them be computed.
        case VKTComputationQueryOperationUndefined:
        case VKTComputationQueryOperationEmpty:
            return VKTResultIDs::empty();
        case VKTComputationQueryOperationIdentity:
            return calculateResultIDsForIdentityInContext(context);
        case VKTComputationQueryOperationNumber:
        case VKTComputationQueryOperationName:
        case VKTComputationQueryOperationComment:
        case VKTComputationQueryOperationTextContent:
        case VKTComputationQueryOperationRendererType:
        case VKTComputationQueryOperationCreationDate:
        case VKTComputationQueryOperationModificationDate:
        case VKTComputationQueryOperationHasQueryTerm:
        case VKTComputationQueryOperationHasComment:
        case VKTComputationQueryOperationHasColor:
            return calculateResultIDsForAttributeTestInContext(context);
        case VKTComputationQueryOperationMemberOfGroup:
            return calculateResultIDsForOperationMemberOfGroupInContext(
                context, queryTermsForEntities, preliminaryResults);
        case VKTComputationQueryOperationGroupContains:
            return calculateResultIDsForOperationGroupContainsInContext(
                context, queryTermsForEntities, preliminaryResults);
        case VKTComputationQueryOperationMemberOfDocument:
            return calculateResultIDsForOperationMemberOfDocumentInContext(
                context, queryTermsForEntities, preliminaryResults);
        case VKTComputationQueryOperationDocumentContains:
            return calculateResultIDsForOperationDocumentContainsInContext(
                context, queryTermsForEntities, preliminaryResults);
        case VKTComputationQueryOperationHasLinkToTag:
            return calculateResultIDsForOperationHasLinkToTagInContext(
                context, queryTermsForEntities, preliminaryResults);
        case VKTComputationQueryOperationHasLinkToQuotation:
            return calculateResultIDsForOperationHasLinkToQuotationInContext(
                context, queryTermsForEntities, preliminaryResults);
        case VKTComputationQueryOperationHasLinkToMemo:
            return calculateResultIDsForOperationHasLinkToMemoInContext(
                context, queryTermsForEntities, preliminaryResults);
        case VKTComputationQueryOperationCreatingUser:
            return calculateResultIDsForOperationCreatingUserInContext(context, preliminaryResults);
        case VKTComputationQueryOperationModifyingUser:
            return calculateResultIDsForOperationModifyingUserInContext(context,
                                                                        preliminaryResults);
        case VKTComputationQueryOperationSetComplement:
            return calculateResultIDsForOperationSetComplementInContext(context,
                                                                        preliminaryResults);
        case VKTComputationQueryOperationSetIntersect:
            return calculateResultIDsForOperationSetIntersectInContext(context, preliminaryResults);
        case VKTComputationQueryOperationSetUnion:
            return calculateResultIDsForOperationSetUnionInContext(context, preliminaryResults);
        case VKTComputationQueryOperationSetExactlyOne:
            return calculateResultIDsForOperationSetExactlyOneInContext(context,
                                                                        preliminaryResults);
        case VKTComputationQueryOperationSetDifference:
            return calculateResultIDsForOperationSetDifferenceInContext(context,
                                                                        preliminaryResults);
        case VKTComputationQueryOperationAllDescendantsOfTag:
            return calculateResultsForAllDescendantsOfTagInContext(context, preliminaryResults);
        case VKTComputationQueryOperationAllAncestorsOfTag:
            return calculateResultsForAllAncestorsOfTagInContext(context, preliminaryResults);
        case VKTComputationQueryOperationSiblingsOfTag:
            return calculateResultsForSiblingsOfTagInContext(context, preliminaryResults);
        // Co-occurrence shares the method of the position tests because it has the same two
        // operands, although it is answered from a map and not from locators.
        case VKTComputationQueryOperationQuotationCooccurrence:
        case VKTComputationQueryOperationQuotationEncloses:
        case VKTComputationQueryOperationQuotationIsEnclosedBy:
        case VKTComputationQueryOperationQuotationOverlapAtStart:
        case VKTComputationQueryOperationQuotationOverlapAtEnd:
        case VKTComputationQueryOperationQuotationFollows:
        case VKTComputationQueryOperationQuotationPrecedes:
            return calculateResultsForQuotationPositionsInContext(context, preliminaryResults);
        case VKTComputationQueryOperationLinkSource:
            return calculateResultIDsForOperationLinkSourceInContext(context, preliminaryResults);
        case VKTComputationQueryOperationLinkTarget:
            return calculateResultIDsForOperationLinkTargetInContext(context, preliminaryResults);
        case VKTComputationQueryOperationRelation:
            return calculateResultIDsForOperationRelationInContext(context, preliminaryResults);
        case VKTComputationQueryOperationAll:
            return calculateResultIDsForOperationAllInContext(context, preliminaryResults);
        default:
            // An operation this program does not know never gets a result.
            return {};
        }
    }();
    if (fetchFailed)
        *fetchFailed = calculationFetchFailed;
    // Replaces even a set that looks complete. A failed fetch inside a union or a walk only leaves
    // IDs out, which cannot be seen in the result itself.
    if (calculationFetchFailed) {
        calculationFetchFailed = false;
        return {};
    }
    return result;
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForIdentityInContext(
    Platform::ManagedObjectContext *context) const
{
    const VKTResultIDs found
        = calculationFetchIDs(context, VKTEntityNameFromResultType(m_resultType), predicate());
    // No match is a finished answer, for instance when the object has been deleted. When something
    // is found, one ID is taken, so the result holds at most one.
    if (found.isEmpty())
        return VKTResultIDs::empty();
    return VKTResultIDs::single(*found.begin());
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationMemberOfGroupInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermsForEntities &terms,
    const VKTQueryTermMap &preliminary) const
{
    // The result joins, over all groups, the stored members with the result of the group's own
    // query term, where it has one.
    const VKTResultIDs *groups = calculationInput(preliminary, m_subTerms, 0);
    if (!groups)
        return {};
    // this-> is required because the parameter named context hides the method of the same name.
    // The parameter is the store's context, the method gives the query context.
    const auto queryContext = this->context();
    const auto members = queryContext ? queryContext->memberIDsInGroupIDs() : nullptr;
    CalculationIDUnion out;
    for (const Platform::ObjectID &groupID : *groups) {
        if (members)
            calculationAppend(out, members->value(groupID));
        // Asked for every group, not just for those known as smart. A group without a term
        // contributes its stored members alone.
        const VKTComputationQueryTermPointer definingTerm = terms.value(groupID);
        if (!definingTerm)
            continue;
        calculationCheckDefiningTerm(*definingTerm, m_resultType, context);
        const VKTResultIDs *defined = calculationInput(preliminary, definingTerm);
        // One missing result makes the whole answer none. Returning the members found so far would
        // look like a finished result and leave out the rest.
        if (!defined)
            return {};
        calculationAppend(out, *defined);
    }
    return std::move(out).result();
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationGroupContainsInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermsForEntities &terms,
    const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    // The opposite direction of the member-of-group operation: from members to the groups that
    // hold them. Stored groups come from a map keyed by member, smart groups are tested one after
    // another.
    const VKTResultIDs *members = calculationInput(preliminary, m_subTerms, 0);
    if (!members)
        return {};
    const auto queryContext = this->context();
    if (!queryContext)
        return VKTResultIDs::empty();
    CalculationIDUnion out;
    const auto groupsOfMembers = queryContext->groupIDsWithMemberIDs();
    // The test for an empty map saves a walk over all members when no group has stored ones.
    if (groupsOfMembers && !groupsOfMembers->isEmpty())
        for (const Platform::ObjectID &memberID : *members)
            calculationAppend(out, groupsOfMembers->value(memberID));
    // The item kind of the groups (the input type of the construction).
    const VKTResultType itemType = VKTResultTypeWithEntityType(m_resultType.itemEntityType);
    for (const Platform::ObjectID &groupID : queryContext->smartGroupIDs()) {
        const VKTComputationQueryTermPointer definingTerm = terms.value(groupID);
        if (!definingTerm || !(definingTerm->resultType() == itemType))
            continue;
        const VKTResultIDs *defined = calculationInput(preliminary, definingTerm);
        // Any smart group of the right kind without a result holds up the answer, even if the
        // groups found so far already match, because it might belong to the result too.
        if (!defined)
            return {};
        // One shared member is enough for the group to qualify. The group's own ID is added, not
        // the members.
        if (calculationShareAnID(*defined, *members))
            out.push_back(groupID);
    }
    return std::move(out).result();
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationMemberOfDocumentInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermsForEntities &terms,
    const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(terms);
    const VKTResultIDs *documents = calculationInput(preliminary, m_subTerms, 0);
    if (!documents)
        return {};
    // Settled before any lookup, as the key predicate further down needs at least one ID.
    if (documents->isEmpty())
        return VKTResultIDs::empty();
    // The query context's quotations of documents where they are valid (they follow the
    // changes), else the documents' layers and then their quotations, each fetched by its
    // indexed key (a fetch by "layer.document" reads every quotation's layer).
    const auto queryContext = this->context();
    if (const auto quotationsOfDocuments
        = queryContext ? queryContext->quotationIDsInDocumentIDs() : nullptr) {
        // For one document the map's entry is returned as it stands, without collecting and
        // sorting its IDs. A document that is not in the map has no quotations.
        if (documents->size() == 1) {
            const VKTResultIDs *found = quotationsOfDocuments->find(*documents->begin());
            return found ? *found : VKTResultIDs::empty();
        }
        CalculationIDVector out;
        for (const Platform::ObjectID &document : *documents)
            calculationAppend(out, quotationsOfDocuments->value(document));
        return VKTResultIDs::fromVector(std::move(out));
    }
    const VKTResultIDs layers = calculationFetchIDs(
        context, VKTLayer::entityName(),
        calculationKeyPredicate(VKTLayerRelationships::document(), *documents));
    // Documents without layers have no quotations, and the next predicate must not be built from
    // an empty set.
    if (layers.isEmpty())
        return VKTResultIDs::empty();
    return calculationFetchIDs(context, VKTQuotation::entityName(),
                               calculationKeyPredicate(VKTQuotationRelationships::layer(), layers));
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationDocumentContainsInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermsForEntities &terms,
    const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(terms);
    // Goes from the quotations to their layers and on to the documents with two fetches in all,
    // however many quotations there are.
    const VKTResultIDs *quotations = calculationInput(preliminary, m_subTerms, 0);
    if (!quotations)
        return {};
    // Many quotations can share a layer. The list is made a set before the second fetch, so each
    // layer is asked for once; if it is empty, no fetch is made.
    CalculationIDVector layerIDs;
    for (const Platform::ManagedObject *quotation :
         calculationExistingObjects(context, VKTQuotation::entityName(), *quotations)) {
        const Platform::ObjectID layer
            = quotation->toOneObjectID(VKTQuotationRelationships::layer());
        if (!layer.isNull())
            layerIDs.push_back(layer);
    }
    CalculationIDVector out;
    for (const Platform::ManagedObject *layer : calculationExistingObjects(
             context, VKTLayer::entityName(), VKTResultIDs::fromVector(std::move(layerIDs)))) {
        // The document's ID is read from the layer without loading the document. Layers of the
        // same document give the same ID, which the final set holds once.
        const Platform::ObjectID document = layer->toOneObjectID(VKTLayerRelationships::document());
        if (!document.isNull())
            out.push_back(document);
    }
    return VKTResultIDs::fromVector(std::move(out));
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationHasLinkToTagInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermsForEntities &terms,
    const VKTQueryTermMap &preliminary) const
{
    const VKTResultIDs *codes = calculationInput(preliminary, m_subTerms, 0);
    if (!codes)
        return {};
    const auto queryContext = this->context();
    CalculationIDUnion out;
    // The entity type of this term's result decides which end of the links is wanted, while the
    // operand is a set of codes in each case.
    switch (m_resultType.entityType) {
    case VKTEntityTypeQuotation: {
        // The maps of links and the list of smart codes belong to the query context, so without it
        // quotations get the empty set. Memos below do without it and read the links from the
        // codes.
        if (!queryContext)
            return VKTResultIDs::empty();
        const VKTResultIDs smartCodes = queryContext->smartTagIDs();
        const auto linked = queryContext->quotationIDsLinkedToTagIDs();
        for (const Platform::ObjectID &codeID : *codes) {
            if (smartCodes.contains(codeID)) {
                // A smart code's quotations are its term's result, never its stored links.
                const VKTComputationQueryTermPointer definingTerm = terms.value(codeID);
                // A smart code for which no term was handed in adds nothing, and it does not fall
                // back to stored links either.
                if (!definingTerm)
                    continue;
                calculationCheckDefiningTerm(*definingTerm, m_resultType, context);
                const VKTResultIDs *defined = calculationInput(preliminary, definingTerm);
                // The term of a smart code may come later in the pass. Until then the answer is
                // none, so that a set lacking its quotations is not kept.
                if (!defined)
                    return {};
                calculationAppend(out, *defined);
            } else if (linked) {
                calculationAppend(out, linked->value(codeID));
            }
        }
        break;
    }
    case VKTEntityTypeMemo:
        for (const VKTTag *code :
             calculationExistingObjectsOfClass<VKTTag>(context, VKTTag::entityName(), *codes))
            calculationAppendLinkEnds(out, code->linksFromMemos(),
                                      VKTMemoTagLinkRelationships::source());
        break;
    // Codes linked to codes come from the query context's map alone. The terms of smart codes play
    // no part here.
    case VKTEntityTypeTag: {
        const auto linked = queryContext ? queryContext->tagIDsLinkedToTagIDs() : nullptr;
        if (linked)
            for (const Platform::ObjectID &codeID : *codes)
                calculationAppend(out, linked->value(codeID));
        break;
    }
    default:
        // Documents too: construction admits them, but what documents linked to codes would be
        // is not settled, so they get no answer rather than a guessed one.
        TAVREL_SOFT_ASSERT_MSG(
            false, u"Unexpected result type: %1"_s.arg(NSStringFromVKTResultType(m_resultType)),
            return VKTResultIDs::empty());
    }
    return std::move(out).result();
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationHasLinkToQuotationInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermsForEntities &terms,
    const VKTQueryTermMap &preliminary) const
{
    const VKTResultIDs *quotations = calculationInput(preliminary, m_subTerms, 0);
    if (!quotations)
        return {};
    CalculationIDUnion out;
    // As with links to codes, the result's entity type picks the relationship to follow. Here the
    // operand is a set of quotations.
    switch (m_resultType.entityType) {
    case VKTEntityTypeQuotation:
        for (const VKTQuotation *quotation : calculationExistingObjectsOfClass<VKTQuotation>(
                 context, VKTQuotation::entityName(), *quotations)) {
            // Links between two quotations are followed in both directions. The outgoing ones give
            // their target and the incoming ones their source, which is the far end in each case.
            calculationAppendLinkEnds(out, quotation->linksToQuotations(),
                                      VKTQuotationQuotationLinkRelationships::target());
            calculationAppendLinkEnds(out, quotation->linksFromQuotations(),
                                      VKTQuotationQuotationLinkRelationships::source());
        }
        break;
    case VKTEntityTypeMemo:
        for (const VKTQuotation *quotation : calculationExistingObjectsOfClass<VKTQuotation>(
                 context, VKTQuotation::entityName(), *quotations))
            calculationAppendLinkEnds(out, quotation->linksFromMemos(),
                                      VKTMemoQuotationLinkRelationships::source());
        break;
    case VKTEntityTypeTag: {
        const auto queryContext = this->context();
        if (!queryContext)
            return VKTResultIDs::empty();
        const auto linked = queryContext->tagIDsLinkedToQuotationIDs();
        // Ordinary codes are found through their stored links. Their IDs and those of the smart
        // codes below go into the same union.
        if (linked && !linked->isEmpty())
            for (const Platform::ObjectID &quotationID : *quotations)
                calculationAppend(out, linked->value(quotationID));
        // Smart codes: those whose term's result shares a quotation with the sub-term's.
        for (const Platform::ObjectID &codeID : queryContext->smartTagIDs()) {
            const VKTComputationQueryTermPointer definingTerm = terms.value(codeID);
            if (!definingTerm)
                continue;
            // The expected type is quotations and not m_resultType: this term yields codes, but
            // the term of a smart code yields the quotations it applies to.
            calculationCheckDefiningTerm(
                *definingTerm, VKTResultTypeWithEntityType(VKTEntityTypeQuotation), context);
            const VKTResultIDs *defined = calculationInput(preliminary, definingTerm);
            // As for smart groups, each smart code with a term needs a result before the question
            // can be answered.
            if (!defined)
                return {};
            if (calculationShareAnID(*defined, *quotations))
                out.push_back(codeID);
        }
        break;
    }
    default:
        TAVREL_SOFT_ASSERT_MSG(
            false, u"Unexpected result type: %1"_s.arg(NSStringFromVKTResultType(m_resultType)),
            return VKTResultIDs::empty());
    }
    return std::move(out).result();
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationHasLinkToMemoInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermsForEntities &terms,
    const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(terms);
    const VKTResultIDs *memoIDs = calculationInput(preliminary, m_subTerms, 0);
    if (!memoIDs)
        return {};
    const VKTEntityType entityType = m_resultType.entityType;
    // The type is checked before anything is fetched. After this, the last branch in the loop can
    // only mean codes.
    if (entityType != VKTEntityTypeQuotation && entityType != VKTEntityTypeMemo
        && entityType != VKTEntityTypeTag) {
        TAVREL_SOFT_ASSERT_MSG(
            false, u"Unexpected result type: %1"_s.arg(NSStringFromVKTResultType(m_resultType)),
            return VKTResultIDs::empty());
    }
    CalculationIDVector out;
    for (const VKTMemo *memo :
         calculationExistingObjectsOfClass<VKTMemo>(context, VKTMemo::entityName(), *memoIDs)) {
        if (entityType == VKTEntityTypeQuotation) {
            calculationAppendLinkEnds(out, memo->linksToQuotations(),
                                      VKTMemoQuotationLinkRelationships::target());
        } else if (entityType == VKTEntityTypeMemo) {
            // A memo can be at either end of a link between memos, so both relationships are read.
            // Links to quotations and codes start at the memo, and their targets are enough.
            calculationAppendLinkEnds(out, memo->linksToMemos(),
                                      VKTMemoMemoLinkRelationships::target());
            calculationAppendLinkEnds(out, memo->linksFromMemos(),
                                      VKTMemoMemoLinkRelationships::source());
        } else {
            calculationAppendLinkEnds(out, memo->linksToTags(),
                                      VKTMemoTagLinkRelationships::target());
        }
    }
    return VKTResultIDs::fromVector(std::move(out));
}

namespace {

// Operations 19, 20 and 36 to 38: the entities whose \a key is one of the sub-term's objects.
VKTResultIDs calculationByRelatedObject(Platform::ManagedObjectContext *context,
                                        const VKTResultType &resultType, const QString &key,
                                        const VKTResultIDs *related)
{
    // The two tests keep the meanings apart: no operand yet gives none, while an empty operand
    // gives the empty set without a fetch, since nothing can point at an object of an empty set.
    if (!related)
        return {};
    if (related->isEmpty())
        return VKTResultIDs::empty();
    // The key predicate is combined with the result type, so what the type demands beyond the
    // entity name is part of the fetch.
    return calculationFetchIDs(context, VKTEntityNameFromResultType(resultType),
                               VKTComputationQueryTerm::combinePredicate(
                                   calculationKeyPredicate(key, *related), resultType));
}

} // namespace

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationCreatingUserInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    // The operand is the set of users, and the fetch looks for entities of the result type that
    // name one of them under this key.
    return calculationByRelatedObject(context, m_resultType, u"creatingUser"_s,
                                      calculationInput(preliminary, m_subTerms, 0));
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationModifyingUserInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    return calculationByRelatedObject(context, m_resultType, u"modifyingUser"_s,
                                      calculationInput(preliminary, m_subTerms, 0));
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationSetComplementInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    const VKTResultIDs *excluded = calculationInput(preliminary, m_subTerms, 0);
    if (!excluded)
        return {};
    // The complement is taken within the entities of the result type. From 1, 2 and 3 with {2}
    // excluded, 1 and 3 remain. With nothing excluded, no condition is added and all of them are
    // fetched.
    const Platform::Predicate predicate = excluded->isEmpty()
        ? Platform::Predicate()
        : Platform::Predicate::notPredicate(calculationSelfPredicate(*excluded));
    return calculationFetchIDs(context, VKTEntityNameFromResultType(m_resultType),
                               combinePredicate(predicate, m_resultType));
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationSetIntersectInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    // Without operands there is no set to start from, so the term gets no result at all, whereas
    // the exactly-one operation answers the empty set in this case.
    if (m_subTerms.isEmpty())
        return {};
    const VKTResultIDs *first = calculationInput(preliminary, m_subTerms.first());
    if (!first)
        return {};
    VKTResultIDs result = *first;
    for (qsizetype i = 1; i < m_subTerms.size(); ++i) {
        // The loop does not stop when the result has become empty. A later operand that is missing
        // still makes the answer none.
        const VKTResultIDs *next = calculationInput(preliminary, m_subTerms.at(i));
        if (!next)
            return {};
        result = result.intersected(*next);
    }
    return result;
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationSetUnionInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    if (m_subTerms.isEmpty())
        return {};
    // With a single operand the union is that operand, so its set is returned without being
    // collected and sorted again. A missing one becomes a null set.
    if (m_subTerms.size() == 1) {
        const VKTResultIDs *only = calculationInput(preliminary, m_subTerms.first());
        return only ? *only : VKTResultIDs();
    }
    CalculationIDVector out;
    for (const VKTComputationQueryTermPointer &subTerm : m_subTerms) {
        const VKTResultIDs *next = calculationInput(preliminary, subTerm);
        if (!next)
            return {};
        // All operands are put together first and sorted once at the end, which is cheaper than
        // merging them pair by pair when there are many.
        calculationAppend(out, *next);
    }
    return VKTResultIDs::fromVector(std::move(out));
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationSetExactlyOneInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    if (m_subTerms.isEmpty())
        return VKTResultIDs::empty();
    if (m_subTerms.size() == 1) {
        const VKTResultIDs *only = calculationInput(preliminary, m_subTerms.first());
        return only ? *only : VKTResultIDs();
    }
    // Each result is a set, so an ID occurs in exactly one sub-term's result when it occurs once
    // among all of them.
    CalculationIDVector all;
    // Every operand must be present. A missing one could hold an ID that so far occurs once, and
    // that would take it out of the result.
    for (const VKTComputationQueryTermPointer &subTerm : m_subTerms) {
        const VKTResultIDs *next = calculationInput(preliminary, subTerm);
        if (!next)
            return {};
        calculationAppend(all, *next);
    }
    // Sorting brings equal IDs together, so the loop below can count each one as a run. The order
    // has to be the one that belongs to the IDs' equality.
    std::sort(all.begin(), all.end(), VKTResultIDs::lessThan);
    CalculationIDVector once;
    // For {1, 2}, {2, 3} and {2, 4} the sorted list is 1, 2, 2, 2, 3, 4. The runs have the lengths
    // 1, 3, 1, 1, so 1, 3 and 4 are kept. An ID in three sets is dropped just like one in two;
    // this is not a repeated exclusive or.
    for (std::size_t i = 0; i < all.size();) {
        std::size_t j = i + 1;
        while (j < all.size() && all[j] == all[i])
            ++j;
        if (j - i == 1)
            once.push_back(all[i]);
        // j stands on the first ID of the next run, so each ID is visited once.
        i = j;
    }
    return VKTResultIDs::fromVector(std::move(once));
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationSetDifferenceInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    if (m_subTerms.isEmpty())
        return {};
    // The order of the sub-terms matters here: the first is what remains, the others are taken
    // from it. {1, 2, 3} without {2} and {3, 4} leaves {1}.
    const VKTResultIDs *first = calculationInput(preliminary, m_subTerms.first());
    if (!first)
        return {};
    CalculationIDVector removed;
    for (qsizetype i = 1; i < m_subTerms.size(); ++i) {
        const VKTResultIDs *next = calculationInput(preliminary, m_subTerms.at(i));
        if (!next)
            return {};
        calculationAppend(removed, *next);
    }
    // When there is nothing to remove, the first operand's set is returned as it is.
    if (removed.empty())
        return *first;
    return first->subtracted(VKTResultIDs::fromVector(std::move(removed)));
}

namespace {

// The starting codes and every code reached from them over transitive code-code links, towards
// the sources (descendants) or the targets (ancestors). Each code is expanded once, so cycles
// end.
VKTResultIDs calculationCodeTreeWalk(Platform::ManagedObjectContext *context,
                                     const VKTResultIDs &start, bool towardsDescendants)
{
    // The list is both the queue and the result. Codes found on the way are appended and expanded
    // later by the same loop, level by level.
    QList<VKTTag *> walk
        = calculationExistingObjectsOfClass<VKTTag>(context, VKTTag::entityName(), start);
    // Filled with the starting codes as well, so that one starting code reached from another is
    // not listed twice.
    QSet<const VKTTag *> seen(walk.cbegin(), walk.cend());
    // The loop must go by index and read the size each time, because the list grows inside it and
    // appending may move its storage.
    for (qsizetype i = 0; i < walk.size(); ++i) {
        const VKTTag *code = walk.at(i);
        // In a link between codes the source is the child and the target the parent. Descendants
        // are thus the sources of the links that come in, and ancestors the targets of those that
        // go out.
        const QList<VKTTagTagLink *> links
            = towardsDescendants ? code->linksFromTags() : code->linksToTags();
        for (const VKTTagTagLink *link : links) {
            if (!calculationTransitive(link))
                continue;
            VKTTag *next = towardsDescendants ? link->source() : link->target();
            if (!next || next->isDeleted() || seen.contains(next))
                continue;
            // Marked when it is queued and not when it is expanded, so a code that several parents
            // share enters the list once. If A and B are linked both ways, a walk from A adds B,
            // then meets A again and ends.
            seen.insert(next);
            walk.append(next);
        }
    }
    CalculationIDVector out;
    out.reserve(walk.size());
    for (const VKTTag *code : std::as_const(walk))
        out.push_back(code->objectID());
    return VKTResultIDs::fromVector(std::move(out));
}

} // namespace

VKTResultIDs VKTComputationQueryTerm::calculateResultsForAllDescendantsOfTagInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    const VKTResultIDs *codes = calculationInput(preliminary, m_subTerms, 0);
    if (!codes)
        return {};
    // Only the direction separates this from the ancestors. The codes of the operand are part of
    // the result as long as they exist.
    return calculationCodeTreeWalk(context, *codes, true);
}

VKTResultIDs VKTComputationQueryTerm::calculateResultsForAllAncestorsOfTagInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    const VKTResultIDs *codes = calculationInput(preliminary, m_subTerms, 0);
    if (!codes)
        return {};
    return calculationCodeTreeWalk(context, *codes, false);
}

VKTResultIDs VKTComputationQueryTerm::calculateResultsForSiblingsOfTagInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    const VKTResultIDs *codes = calculationInput(preliminary, m_subTerms, 0);
    if (!codes)
        return {};
    // Goes one step up to the parents and one step down again. Unlike the walk above, it does not
    // go on to grandparents or to the children of siblings.
    const QList<VKTTag *> start
        = calculationExistingObjectsOfClass<VKTTag>(context, VKTTag::entityName(), *codes);
    // A set, because siblings share parents: each parent's links are then read once, however many
    // of its children are in the operand.
    QSet<VKTTag *> parents;
    for (const VKTTag *code : start)
        for (const VKTTagTagLink *link : code->linksToTags())
            if (calculationTransitive(link))
                if (VKTTag *parent = link->target(); parent && !parent->isDeleted())
                    parents.insert(parent);
    CalculationIDVector out;
    // The starting codes are added by themselves, so a code without a parent still has itself as
    // the result. Those with a parent turn up again below, and the final set holds them once.
    for (const VKTTag *code : start)
        out.push_back(code->objectID());
    for (const VKTTag *parent : std::as_const(parents))
        for (const VKTTagTagLink *link : parent->linksFromTags())
            if (calculationTransitive(link))
                if (const VKTTag *sibling = link->source(); sibling && !sibling->isDeleted())
                    out.push_back(sibling->objectID());
    return VKTResultIDs::fromVector(std::move(out));
}

VKTResultIDs VKTComputationQueryTerm::calculateResultsForQuotationPositionsInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    // The result consists of quotations of the first operand that stand in the relation to some
    // quotation of the second. The second is only compared with and does not enter the result by
    // itself.
    const VKTResultIDs *a = calculationInput(preliminary, m_subTerms, 0);
    const VKTResultIDs *b = calculationInput(preliminary, m_subTerms, 1);
    if (!a || !b)
        return {};
    // Answered before the map or any locator is touched, as no pair exists.
    if (a->isEmpty() || b->isEmpty())
        return VKTResultIDs::empty();

    CalculationIDVector out;
    if (m_operation == VKTComputationQueryOperationQuotationCooccurrence) {
        // The co-occurrence map is symmetric and holds each quotation in its own set, so a
        // quotation of A qualifies when its set shares an ID with B; ask from the smaller side.
        const auto map = VKTQuotationQuotationRelationMap::quotationQuotationRelationMap(context);
        // With 3 quotations in A and 1000 in B, three sets of the map are looked through instead
        // of a thousand.
        if (a->size() <= b->size()) {
            for (const Platform::ObjectID &id : *a) {
                for (const Platform::ObjectID &other : map->cooccurringIDs(id)) {
                    if (b->contains(other)) {
                        out.push_back(id);
                        // One partner in B is enough, and without leaving the loop the same ID
                        // would be added once for each further partner.
                        break;
                    }
                }
            }
        } else {
            // Here the sets of B are read, and each partner that is in A qualifies. This is right
            // because the map is symmetric. A quotation found from several sides is added several
            // times and made unique at the end.
            for (const Platform::ObjectID &id : *b) {
                for (const Platform::ObjectID &other : map->cooccurringIDs(id))
                    if (a->contains(other))
                        out.push_back(other);
            }
        }
        return VKTResultIDs::fromVector(std::move(out));
    }

    // Only quotations of the same document are compared; B is grouped by document once. Text
    // quotations are answered by a sweep over B's text quotations of that document sorted by
    // start; the others (and text quotations that find nothing there) are compared one by one
    // with B's other quotations of that document.
    struct CalculationDocumentQuotations
    {
        // Code units and natural positions are kept in separate sweeps, since their numbers
        // measure different things and cannot be sorted together.
        CalculationTextSweep sweeps[2]; // per text kind
        // Needed when the quotation of A has no stretch or one of the other kind. The sweep cannot
        // answer those, as it keeps positions and not locators.
        QList<CalculationPlacedQuotation> placedOfKind[2]; // the same, for other locators
        QList<CalculationPlacedQuotation> others;
    };
    const QList<CalculationPlacedQuotation> placedA = calculationPlacedQuotations(context, *a);
    QHash<Platform::ObjectID, CalculationDocumentQuotations> bByDocument;
    for (const CalculationPlacedQuotation &placed : calculationPlacedQuotations(context, *b)) {
        // Creates the document's entry when its first quotation arrives. Documents without a
        // placed quotation of B have no entry, which the loop over A uses to skip them.
        CalculationDocumentQuotations &document = bByDocument[placed.documentID];
        if (const auto stretch = calculationTextStretch(*placed.locator)) {
            document.sweeps[stretch->kind].add(placed.quotationID, stretch->start, stretch->end);
            document.placedOfKind[stretch->kind].append(placed);
        } else {
            document.others.append(placed);
        }
    }
    // Must come after all of B has been added and before the first question, and it runs on empty
    // sweeps too.
    for (CalculationDocumentQuotations &document : bByDocument)
        for (CalculationTextSweep &sweep : document.sweeps)
            sweep.prepare();
    // Names the two operations in which a quotation may match itself when it is in both operands.
    // The sweep applies the same rule, so both ways of comparing agree.
    const bool mayBeItself = m_operation == VKTComputationQueryOperationQuotationEncloses
        || m_operation == VKTComputationQueryOperationQuotationIsEnclosedBy;
    const qint64 distanceArgument = m_arguments.isEmpty() ? 0 : m_arguments.first().numberValue();
    // A missing distance counts as 0, which lets only touching stretches pass. A negative one is
    // held at 0, since converting it to unsigned would turn it into a huge limit.
    const quint64 maximumDistance = distanceArgument < 0 ? 0 : quint64(distanceArgument);
    bool reportedMixedKinds = false;
    const auto holdsPairwise = [&](const CalculationPlacedQuotation &quotationA,
                                   const CalculationPlacedQuotation &quotationB) {
        if (!mayBeItself && quotationA.quotationID == quotationB.quotationID)
            return false;
        try {
            return calculationPositionHolds(m_operation, *quotationA.locator, *quotationB.locator,
                                            maximumDistance);
        } catch (const Platform::Exception &exception) {
            // Stored data can put locators of unrelated kinds into one document; such a pair
            // lies in no relation.
            if (!reportedMixedKinds)
                TAVREL_LOG(lcQuery, Warning).noquote()
                    << "Quotations of one document with locators that cannot be compared:"
                    << quotationA.quotationID.debugDescription()
                    << quotationB.quotationID.debugDescription() << exception.what();
            // Reported once in a calculation, because one such document can hold very many pairs
            // that all fail in the same way.
            reportedMixedKinds = true;
            return false;
        }
    };
    for (const CalculationPlacedQuotation &quotationA : placedA) {
        // Looked up and not created, so the map is left as it was built while A is walked.
        const auto found = bByDocument.constFind(quotationA.documentID);
        if (found == bByDocument.cend())
            continue;
        bool holds = false;
        const auto stretch = calculationTextStretch(*quotationA.locator);
        // The stretch's kind chooses the sweep that holds B's quotations measured in the same way.
        // A positive answer here makes the loops below end at once.
        if (stretch)
            holds = found->sweeps[stretch->kind].holds(
                m_operation, quotationA.quotationID, stretch->start, stretch->end, maximumDistance);
        // The quotations that the sweep does not cover, one by one.
        for (int kind = 0; kind < 2; ++kind) {
            // The sweep has already compared a with all of B's quotations of its own kind. Those
            // of the other kind are still asked through their locators. A quotation without a
            // stretch goes through both lists.
            if (stretch && stretch->kind == kind)
                continue;
            // The test of holds comes first in the condition, so the first match ends this loop
            // and those after it.
            for (qsizetype i = 0; !holds && i < found->placedOfKind[kind].size(); ++i)
                holds = holdsPairwise(quotationA, found->placedOfKind[kind].at(i));
        }
        for (qsizetype i = 0; !holds && i < found->others.size(); ++i)
            holds = holdsPairwise(quotationA, found->others.at(i));
        // Added at most once for each quotation of A, whatever number of partners it has.
        if (holds)
            out.push_back(quotationA.quotationID);
    }
    return VKTResultIDs::fromVector(std::move(out));
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationLinkSourceInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    // The operand holds the objects at the source end, and the links that start there are the
    // result.
    return calculationByRelatedObject(context, m_resultType, u"source"_s,
                                      calculationInput(preliminary, m_subTerms, 0));
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationLinkTargetInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    // The counterpart for the other end: the links that arrive at one of the operand's objects.
    return calculationByRelatedObject(context, m_resultType, u"target"_s,
                                      calculationInput(preliminary, m_subTerms, 0));
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationRelationInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    // Selects the links by the relation they carry. Links without a relation match no ID and stay
    // out.
    return calculationByRelatedObject(context, m_resultType, u"relation"_s,
                                      calculationInput(preliminary, m_subTerms, 0));
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationAllInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(preliminary);
    // No condition of its own is added, so what the result type itself demands is all that limits
    // the fetch. No sub-term is read, and the answer is available in the first sweep.
    return calculationFetchIDs(context, VKTEntityNameFromResultType(m_resultType),
                               combinePredicate(Platform::Predicate(), m_resultType));
}
