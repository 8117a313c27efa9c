/*
 * Reads listed pairs of quotations and judges them against live objects; the functions keep no
 * state between calls. The list side takes tags from the map and narrows pairs by object ID alone,
 * without loading a quotation. The repair side resolves both IDs through existingQuotation() and
 * then tests document, coding and position again. The merge side counts links that are not deleted
 * and turns two yes/no answers into a direction.
 */
#include "CodingTools/VKTRedundantCodingsRules.h"

#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Validation/VKTRedundantCodingsMap.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTLocator.h"

#include <algorithm>

namespace VKTRedundantCodingsRules {

namespace {

// Links marked deleted can still be in the list, so the list's size would count too many.
template<typename Link> qsizetype liveLinks(const QList<Link *> &links)
{
    qsizetype count = 0;
    for (const Link *link : links)
        if (link && !link->isDeleted())
            ++count;
    return count;
}

bool isCodedWith(const VKTQuotation *quotation, const VKTTag *tag)
{
    for (const VKTTagQuotationLink *link : quotation->linksFromTags())
        if (link && !link->isDeleted() && link->source() == tag)
            return true;
    return false;
}

// Each locator must accept the other's class, so the order of the two quotations does not decide
// whether they are comparable. A missing locator or a platform exception during the comparison
// counts as no co-occurrence.
bool locatorsCooccur(const VKTQuotation *first, const VKTQuotation *second)
{
    const VKTLocatorPtr one = first->locatorObject();
    const VKTLocatorPtr other = second->locatorObject();
    if (!one || !other || !one->isOfReceiverClass(other.get())
        || !other->isOfReceiverClass(one.get()))
        return false;
    try {
        return one->cooccursLocator(other.get());
    } catch (const Platform::Exception &) {
        return false;
    }
}

} // namespace

bool isSimpleQuotation(const VKTQuotation *quotation)
{
    if (!quotation)
        return false;
    // One code link and nothing else is simple; one code link plus one memo link is not.
    return liveLinks(quotation->linksFromTags()) < 2 && liveLinks(quotation->linksFromMemos()) == 0
        && liveLinks(quotation->linksFromQuotations()) == 0
        && liveLinks(quotation->linksToQuotations()) == 0;
}

MergeDirection mergeDirection(bool leftIsSimple, bool rightIsSimple)
{
    // The right side is tested first, so two simple quotations give RightIntoLeft.
    if (rightIsSimple)
        return MergeDirection::RightIntoLeft;
    if (leftIsSimple)
        return MergeDirection::LeftIntoRight;
    return MergeDirection::Ask;
}

// A null quotation counts as not simple, so two nulls give Ask.
MergeDirection mergeDirection(const VKTQuotation *left, const VKTQuotation *right)
{
    return mergeDirection(isSimpleQuotation(left), isSimpleQuotation(right));
}

QList<VKTRedundantCoding>
filteredRedundantCodings(const QList<VKTRedundantCoding> &codings,
                         const std::optional<QSet<Platform::ObjectID>> &allowedQuotations)
{
    // No filter and an empty filter differ: without a set every pair stays, with an empty set none
    // does.
    if (!allowedQuotations)
        return codings;
    QList<VKTRedundantCoding> kept;
    for (const VKTRedundantCoding &coding : codings)
        if (allowedQuotations->contains(coding.quotationID1())
            && allowedQuotations->contains(coding.quotationID2()))
            kept.append(coding);
    return kept;
}

VKTQuotation *existingQuotation(Platform::ManagedObjectContext *context,
                                const Platform::ObjectID &id)
{
    if (!context || id.isNull())
        return nullptr;
    // The cast also turns an object of another class into null.
    auto *quotation = dynamic_cast<VKTQuotation *>(context->existingObjectWithID(id));
    return quotation && !quotation->isDeleted() ? quotation : nullptr;
}

bool isCurrentRedundantCoding(Platform::ManagedObjectContext *context, const VKTTag *tag,
                              const VKTRedundantCoding &coding)
{
    // Two equal IDs would pass every later test that compares the quotations, so they are refused
    // here.
    if (!tag || tag->isDeleted() || coding.quotationID1() == coding.quotationID2())
        return false;
    VKTQuotation *left = existingQuotation(context, coding.quotationID1());
    VKTQuotation *right = existingQuotation(context, coding.quotationID2());
    // Layers are checked before their documents are read, and two missing documents do not count
    // as the same one.
    if (!left || !right || !left->layer() || !right->layer()
        || left->layer()->document() != right->layer()->document() || !left->layer()->document())
        return false;
    return isCodedWith(left, tag) && isCodedWith(right, tag) && locatorsCooccur(left, right);
}

QList<Platform::ObjectID> tagsWithRedundantCodings(Platform::ManagedObjectContext *context)
{
    QList<Platform::ObjectID> tags;
    if (!context)
        return tags;
    const std::shared_ptr<VKTRedundantCodingsMap> map
        = VKTRedundantCodingsMap::redundantCodingsMap(context);
    // A tag may be a key with an empty list; such a tag is left out.
    for (auto it = map->redundantCodingsByTags().cbegin();
         it != map->redundantCodingsByTags().cend(); ++it)
        if (!it.value().isEmpty())
            tags.append(it.key());
    std::sort(tags.begin(), tags.end());
    return tags;
}

} // namespace VKTRedundantCodingsRules
