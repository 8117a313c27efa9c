/*
 * Compares objects of the merge source with the objects they are paired with in the open project
 * and records a change for each kind of difference found. The entity name selects a list of change
 * types from a fixed table; the pairs of that entity are then tested against each type, and a hit
 * appends a change to m_changes. References to other objects are judged through the same
 * source-to-target pairing, so the pairing has to be complete for referenced entities too before
 * changes are looked for. Source and target live in separate contexts, hence pointers are compared
 * after mapping and values by content. Several tests accept differences that the exchange archive
 * or the merge itself introduces, so that a merged copy does not look edited.
 */
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/NSData+VKTAdditions.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/RelationshipPrefetch.h"
#include "Platform/ObjectStore/ValueComparison.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTLocator.h"
#include "Positions/VKTLocatorDataTransformer.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "ProjectExchange/HPRX/VKTHPRXLocatorElement.h"
#include "ProjectMerge/VKTMergeProjectAction.h"
#include "ProjectMerge/VKTMergeProjectAction_p.h"

using namespace Qt::StringLiterals;

namespace {

// Keys whose values are encoded position records. valueChanged compares these by the position they
// decode to, since a plain value comparison would report two records that differ in bytes but mean
// the same place.
bool changesIsLocatorKey(const QString &key)
{
    return key == u"locator"_s || key == u"locator1"_s || key == u"locator2"_s;
}

// Compares the four edges after rounding, not origin and size, because edges are what the archive
// keeps. Left edges at 10.2 and 10.4 land on the same whole number and count as alike, and the
// other three edges must agree in the same way.
bool changesSameWrittenRect(const Platform::Rect &a, const Platform::Rect &b)
{
    using Element = VKTHPRXLocatorElement;
    return Element::roundedEdge(a.minX()) == Element::roundedEdge(b.minX())
        && Element::roundedEdge(a.minY()) == Element::roundedEdge(b.minY())
        && Element::roundedEdge(a.maxX()) == Element::roundedEdge(b.maxX())
        && Element::roundedEdge(a.maxY()) == Element::roundedEdge(b.maxY());
}

// Whether the exchange archive writes the two positions alike: it holds a rectangle's edges as
// whole numbers and a time range in whole milliseconds, so a copy merged in through it carries
// the rounded form of the open project's area or time range, which is no change.
bool changesWrittenAlike(const VKTLocator &a, const VKTLocator &b)
{
    using Element = VKTHPRXLocatorElement;
    const auto *pdfA = dynamic_cast<const VKTPDFRectLocator *>(&a);
    const auto *pdfB = dynamic_cast<const VKTPDFRectLocator *>(&b);
    // One PDF position is enough to settle the answer here: against any other kind the result is
    // false, and it must not fall through to the tests below.
    if (pdfA || pdfB)
        return pdfA && pdfB && pdfA->pageIndex() == pdfB->pageIndex()
            && changesSameWrittenRect(pdfA->rect(), pdfB->rect());
    // The archive writes no page of a picture's area.
    const auto *imageA = dynamic_cast<const VKTImageRectLocator *>(&a);
    const auto *imageB = dynamic_cast<const VKTImageRectLocator *>(&b);
    if (imageA || imageB)
        return imageA && imageB && changesSameWrittenRect(imageA->rect(), imageB->rect());
    const auto *timeA = dynamic_cast<const VKTTimeLocator *>(&a);
    const auto *timeB = dynamic_cast<const VKTTimeLocator *>(&b);
    // Positions of any further kind have no rounded form to compare, so for them the caller's
    // isEqual alone decides.
    if (!timeA || !timeB)
        return false;
    const auto start = [](const VKTTimeLocator &time) {
        return Element::milliseconds(time.startTimeValue(), time.startTimeScale());
    };
    // The end is worked out from start and duration together. The duration is not compared by
    // itself, so ranges with different time scales are alike as long as both ends give the same
    // milliseconds.
    const auto end = [](const VKTTimeLocator &time) {
        return Element::endMilliseconds(time.startTimeValue(), time.startTimeScale(),
                                        time.durationTimeValue(), time.durationTimeScale());
    };
    return start(*timeA) == start(*timeB) && end(*timeA) == end(*timeB);
}

// Two locator records: equal when their locators are, or are written alike in the exchange
// archive (records that are no locator by bytes).
bool changesLocatorRecordsEqual(const QVariant &a, const QVariant &b)
{
    const QByteArray first = a.toByteArray();
    const QByteArray second = b.toByteArray();
    // Identical bytes need no decoding, and this also makes two equal records match when neither
    // can be decoded.
    if (first == second)
        return true;
    const auto one = VKTLocatorDataTransformer::locatorFromRecord(first);
    const auto other = VKTLocatorDataTransformer::locatorFromRecord(second);
    // Differing bytes of which at least one record yields no locator count as different, as there
    // is no position to compare.
    if (!one || !other)
        return false;
    // Exact equality is tried first; the rounded comparison is the more lenient fallback and
    // covers PDF areas, picture areas and time ranges.
    return one->isEqual(other.get()) || changesWrittenAlike(*one, *other);
}

// The ordering of two UUID data (byte-wise); 0 when either is missing.
int changesUUIDOrder(const QVariant &a, const QVariant &b)
{
    if (!a.isValid() || !b.isValid())
        return 0;
    const QByteArray first = a.toByteArray();
    const QByteArray second = b.toByteArray();
    if (first.isEmpty() || second.isEmpty())
        return 0;
    return VKTAdditions::compare(first, second);
}

// A null object gives an invalid variant, which changesUUIDOrder turns into 0. Callers can
// therefore pass an unpaired or missing end without checking it.
QVariant changesUUIDOf(const Platform::ManagedObject *object)
{
    return object ? object->valueForKey(u"uuidData"_s) : QVariant();
}

} // namespace

// Answers which differences are worth testing for an entity. An empty list is a valid answer for a
// known entity that has nothing to compare, whereas an unknown name trips the assertion and then
// also gives an empty list. A new entity therefore needs an entry here even if its list is empty.
// The order within a list is the order in which the changes of one pair are recorded.
QList<quint64> VKTMergeProjectAction::possibleChangeTypesForEntityName(const QString &entityName)
{
    // Built once on the first call and shared by later ones, so it must not depend on the state of
    // a particular merge.
    static const QHash<QString, QList<quint64>> table = [] {
        QHash<QString, QList<quint64>> types {
            { u"Color"_s, { 2 } },
            { u"User"_s, { 2, 5 } },
            { u"Project"_s, { 5 } },
            { u"Document"_s, { 3, 2, 6, 5 } },
            { u"Quotation"_s, { 3, 2, 7, 5 } },
            { u"Tag"_s, { 2, 10, 5, 11 } },
            { u"Memo"_s, { 2, 4, 5 } },
            { u"Network"_s, { 2, 5 } },
            { u"SynchroList"_s, { 2 } },
            { u"Relation"_s, { 2, 10, 5, 16, 17, 18, 19, 20, 21 } },
            { u"EntityGroup"_s, { 2, 5, 11, 12 } },
            { u"SynchroListEntry"_s, { 2, 8, 9 } },
            { u"MemoMemoLink"_s, {} },
            { u"MemoQuotationLink"_s, {} },
            { u"MemoTagLink"_s, {} },
            { u"TagQuotationLink"_s, {} },
            { u"QuotationQuotationLink"_s, { 14, 15, 5 } },
            { u"TagTagLink"_s, { 14, 15, 5 } },
            { u"WordList"_s, { 22 } },
            { u"Word"_s, { 23, 24, 25, 26 } },
        };
        // The node entities share one entry, as they are compared in the same single respect.
        for (const QString &node :
             { u"DocumentNode"_s, u"EntityGroupNode"_s, u"LayerNode"_s, u"MemoNode"_s,
               u"NetworkNode"_s, u"QuotationNode"_s, u"TagNode"_s })
            types.insert(node, { 13 });
        return types;
    }();
    const auto found = table.constFind(entityName);
    TAVREL_SOFT_ASSERT_MSG(found != table.cend(), u"Unsupported entity type: %1"_s.arg(entityName),
                           return {});
    return *found;
}

// Appends to m_changes without clearing it, so a second call for the same entity would record its
// changes again. Objects without a partner do not appear in the pairing and yield nothing here.
// The pairs come from a hash, so the order of changes between different pairs is not defined.
void VKTMergeProjectAction::findChangesForObjectsWithEntityName(const QString &entityName)
{
    const QList<quint64> types = possibleChangeTypesForEntityName(entityName);
    if (types.isEmpty())
        return;
    const QHash<Platform::ManagedObject *, Platform::ManagedObject *> &pairs
        = objectMappingForEntityName(entityName);
    // The comments of every pair are read below: read them for all at once, so that the open
    // project's context asks its parent once per batch rather than once per object.
    if (types.contains(quint64(VKTObjectChangeTypeComment)) && !pairs.isEmpty()) {
        QList<Platform::ManagedObject *> sources, targets;
        sources.reserve(pairs.size());
        targets.reserve(pairs.size());
        for (auto pair = pairs.cbegin(); pair != pairs.cend(); ++pair) {
            // The same filter as in the comparing loop below, so that comments are fetched just
            // for objects that will be compared.
            if (pair.key()->entityName() != entityName)
                continue;
            sources.append(pair.key());
            targets.append(pair.value());
        }
        const QStringList keyPaths { u"comments"_s };
        // Each side is fetched through its own context, because an object belongs to the context
        // it was loaded in.
        Platform::RelationshipPrefetch::prefetch(*m_sourceContext, sources, keyPaths);
        Platform::RelationshipPrefetch::prefetch(*m_targetContext, targets, keyPaths);
    }
    for (auto pair = pairs.cbegin(); pair != pairs.cend(); ++pair) {
        Platform::ManagedObject *source = pair.key();
        Platform::ManagedObject *target = pair.value();
        // Layers are kept under their own entity; only objects of this kind are compared.
        if (source->entityName() != entityName)
            continue;
        // The types are tested independently: a pair that differs in two respects adds two
        // changes, each of which names both objects.
        for (quint64 type : types) {
            if (hasChangeForSourceObject(source, target, type))
                m_changes.append(VKTObjectChange::changeWithEntityDescription(
                    &source->entity(), source, target, type));
        }
    }
}

// Compares two plain values with nil taken into account. Nil against nil is no change, nil against
// "" is none either, nil against "a" is one. The leniency is for text alone: nil against the
// number 0 is a change.
bool VKTMergeProjectAction::hasChangeForSourceValue(const QVariant &sourceValue,
                                                    const QVariant &targetValue) const
{
    const bool sourceNil = Platform::ValueComparison::isNil(sourceValue);
    const bool targetNil = Platform::ValueComparison::isNil(targetValue);
    if (sourceNil && targetNil)
        return false;
    if (!sourceNil && !targetNil)
        return !Platform::ValueComparison::equal(sourceValue, targetValue);
    // nil and the empty text are the same.
    const QVariant &present = sourceNil ? targetValue : sourceValue;
    if (present.metaType().id() == QMetaType::QString)
        return !present.toString().isEmpty();
    return true;
}

// Compares two to-one references by the pairing instead of by their contents: they agree when the
// source's object is paired with exactly the object the target refers to. An edit inside the
// referenced object is thus no change of the reference.
bool VKTMergeProjectAction::hasChangeForSourceRelated(Platform::ManagedObject *source,
                                                      Platform::ManagedObject *target) const
{
    if (!source)
        return target != nullptr;
    // An unpaired source object is new: it equals no object of the target.
    Platform::ManagedObject *mapped = mappedTargetObjectForSourceObject(source);
    // The null test is not redundant: with an unpaired source object and no target object both
    // pointers are null, and comparing them alone would hide the new reference.
    return !mapped || mapped != target;
}

// Compares two to-many relationships without regard to order. Sources A and B paired with a and b
// match the targets b and a; against a and c, the partner of B is not found and the answer is a
// change.
bool VKTMergeProjectAction::hasChangeForSourceObjects(
    const QList<Platform::ManagedObject *> &sourceObjects,
    const QList<Platform::ManagedObject *> &targetObjects) const
{
    // The loop below looks from the source side alone. Without this test, source A against targets
    // a and c would pass, since the extra c is never asked for.
    if (sourceObjects.size() != targetObjects.size())
        return true;
    if (sourceObjects.isEmpty())
        return false;
    const QSet<Platform::ManagedObject *> targets(targetObjects.cbegin(), targetObjects.cend());
    for (Platform::ManagedObject *member : sourceObjects) {
        Platform::ManagedObject *mapped = mappedTargetObjectForSourceObject(member);
        if (!mapped || !targets.contains(mapped))
            return true;
    }
    return false;
}

// Compares two query trees from the root down. Each level checks the term's own values and
// references before descending, and the first difference ends the search.
bool VKTMergeProjectAction::hasChangeInSourceQueryTerm(
    Platform::ManagedObject *sourceQueryTerm, Platform::ManagedObject *targetQueryTerm) const
{
    // Two missing terms are equal, and one missing term is a change. This also makes an entity
    // without a query comparable.
    if (!sourceQueryTerm || !targetQueryTerm)
        return (sourceQueryTerm != nullptr) != (targetQueryTerm != nullptr);
    if (hasChangeForSourceValue(sourceQueryTerm->valueForKey(u"maxDistance"_s),
                                targetQueryTerm->valueForKey(u"maxDistance"_s))
        || hasChangeForSourceValue(sourceQueryTerm->valueForKey(u"operation"_s),
                                   targetQueryTerm->valueForKey(u"operation"_s))
        || hasChangeForSourceRelated(sourceQueryTerm->toOne(u"representedGroup"_s),
                                     targetQueryTerm->toOne(u"representedGroup"_s))
        || hasChangeForSourceRelated(sourceQueryTerm->toOne(u"representedTag"_s),
                                     targetQueryTerm->toOne(u"representedTag"_s)))
        return true;
    const QList<Platform::ManagedObject *> sourceSubTerms = sourceQueryTerm->toMany(u"subTerms"_s);
    const QList<Platform::ManagedObject *> targetSubTerms = targetQueryTerm->toMany(u"subTerms"_s);
    if (sourceSubTerms.size() != targetSubTerms.size())
        return true;
    // Subterms are matched by position, so the same terms in another order count as a change. The
    // equal sizes checked above keep the index valid for both lists.
    for (qsizetype i = 0; i < sourceSubTerms.size(); ++i) {
        if (hasChangeInSourceQueryTerm(sourceSubTerms.at(i), targetSubTerms.at(i)))
            return true;
    }
    return false;
}

// Pairs comments in two passes, each comment being used at most once. Take sources U1 and U2
// against targets U1 and U3, where U2 and U3 share a content handle: the first pass pairs U1 with
// U1, the second pairs U2 with U3, and nothing is left over. The leftovers of both sides are
// returned as well, since they are differences in themselves.
VKTMergeProjectAction::CommentPairing
VKTMergeProjectAction::pairComments(const QList<Platform::ManagedObject *> &sourceComments,
                                    const QList<Platform::ManagedObject *> &targetComments)
{
    CommentPairing pairing;
    QList<Platform::ManagedObject *> unpairedTargets = targetComments;
    QList<Platform::ManagedObject *> unpairedSources;
    // First by UUID, then what is left by content handle.
    for (const QString &key : { u"uuidData"_s, u"contentHandleUUIDData"_s }) {
        // This copy has to be made before unpairedSources is cleared, because the second pass
        // reads what the first one left there.
        const QList<Platform::ManagedObject *> sources
            = key == u"uuidData"_s ? sourceComments : unpairedSources;
        unpairedSources.clear();
        QHash<QByteArray, Platform::ManagedObject *> targetsByKey;
        for (Platform::ManagedObject *comment : std::as_const(unpairedTargets)) {
            const QByteArray value = comment->valueForKey(key).toByteArray();
            // Of several targets with the same key the first is kept; the others stay in
            // unpairedTargets. Empty keys are left out, or comments without a value would be
            // paired with each other.
            if (!value.isEmpty() && !targetsByKey.contains(value))
                targetsByKey.insert(value, comment);
        }
        for (Platform::ManagedObject *comment : sources) {
            const QByteArray value = comment->valueForKey(key).toByteArray();
            // Taking the entry out of the hash stops a second source with the same key from
            // getting the same target; that source goes on to the next pass instead.
            Platform::ManagedObject *target = value.isEmpty() ? nullptr : targetsByKey.take(value);
            if (target) {
                pairing.pairs.append(std::make_pair(comment, target));
                // Keeps a paired target out of the next pass and out of targetOnly.
                unpairedTargets.removeOne(target);
            } else {
                unpairedSources.append(comment);
            }
        }
    }
    pairing.sourceOnly = unpairedSources;
    pairing.targetOnly = unpairedTargets;
    return pairing;
}

// Tests one pair for one type of change. It records nothing itself; the caller adds the change
// when the answer is true.
bool VKTMergeProjectAction::hasChangeForSourceObject(Platform::ManagedObject *source,
                                                     Platform::ManagedObject *target, quint64 type)
{
    // Both types are about an object that exists on one side, while this method is given a pair.
    // Asking for them is a caller's mistake and is answered with no change.
    TAVREL_SOFT_ASSERT_MSG(type != VKTObjectChangeTypeInsertion
                               && type != VKTObjectChangeTypeDeletion,
                           u"Unsupported case"_s, return false);
    const auto valueChanged = [&](const QString &key) {
        // A key that neither entity declares cannot differ, so a list of keys may name properties
        // that some entities lack.
        if (!source->entity().hasProperty(key) && !target->entity().hasProperty(key))
            return false;
        const QVariant sourceValue = source->valueForKey(key);
        const QVariant targetValue = target->valueForKey(key);
        // Records are decoded when both are present. If one is nil, the general comparison below
        // reports the change, and two nil locators are equal.
        if (changesIsLocatorKey(key) && !Platform::ValueComparison::isNil(sourceValue)
            && !Platform::ValueComparison::isNil(targetValue))
            return !changesLocatorRecordsEqual(sourceValue, targetValue);
        return hasChangeForSourceValue(sourceValue, targetValue);
    };
    const auto anyValueChanged = [&](const QStringList &keys) {
        for (const QString &key : keys) {
            if (valueChanged(key))
                return true;
        }
        return false;
    };
    // The relationship is checked first because most tests also run on entities that have no such
    // list. When the source list is reversed, its first and second positions have traded places
    // relative to the target's.
    const bool reversed = source->entity().hasRelationship(u"synchroList"_s)
        && isReversedSourceSynchroList(source->toOne(u"synchroList"_s));
    // Unlike valueChanged, this takes a key for each side, which the reversed lists need.
    const auto locatorChanged = [&](const QString &targetKey, const QString &sourceKey) {
        const QVariant sourceValue = source->valueForKey(sourceKey);
        const QVariant targetValue = target->valueForKey(targetKey);
        if (!Platform::ValueComparison::isNil(sourceValue)
            && !Platform::ValueComparison::isNil(targetValue))
            return !changesLocatorRecordsEqual(sourceValue, targetValue);
        return hasChangeForSourceValue(sourceValue, targetValue);
    };

    switch (type) {
    case VKTObjectChangeTypeName: {
        if (!valueChanged(u"name"_s))
            return false;
        // A name the merge would make unique again into the open project's name is no change:
        // a code both sides added as "Trust" came in as "Trust (2)", and taking the copy's
        // name over once more gives "Trust (2)" again.
        auto *entity = dynamic_cast<VKTEntity *>(target);
        const QString sourceName = source->valueForKey(u"name"_s).toString();
        // Where the uniqueness rule does not apply, or one of the names is empty, the plain
        // difference found above is enough.
        if (!entity || sourceName.isEmpty() || entity->name().isEmpty()
            || !VKTMergeProjectDetail::hasUniqueName(target->entityName()))
            return true;
        // The rule answers the cleaned name or it followed by " (n)": a name that does not
        // begin with the cleaned one is none of them, which needs no look at the other names.
        const QString base
            = VKTEntityNameRule::vkt_cleanedStringAccordingToEntityNameRule(sourceName);
        // Source "Trust" against target "Hope" ends here. A null cleaned name gives nothing to
        // compare with, so that case is left to the full rule below.
        if (!base.isNull() && !entity->name().startsWith(base))
            return true;
        // The rule is asked on behalf of the target entity. For source "Trust" and target "Trust
        // (2)", an answer of "Trust (2)" means no change, while an answer of plain "Trust" means
        // the name really differs.
        return VKTEntityNameRule(entity).uniqueNameWithBaseName(sourceName) != entity->name();
    }
    case VKTObjectChangeTypeNumber:
        // The copy of an edited document took the next free number when it came in.
        if (m_pairedCopies.contains(source))
            return false;
        return valueChanged(u"number"_s);
    case VKTObjectChangeTypeContent:
        return valueChanged(u"contentHandleUUIDData"_s);
    case VKTObjectChangeTypeComment: {
        const CommentPairing pairing
            = pairComments(source->toMany(u"comments"_s), target->toMany(u"comments"_s));
        // An added or removed comment is a change on its own, so contents are compared only when
        // every comment has a partner.
        if (!pairing.sourceOnly.isEmpty() || !pairing.targetOnly.isEmpty())
            return true;
        // Pairs found by content handle already agree in it; what this loop catches is a comment
        // with the same UUID whose content was replaced.
        for (const auto &[sourceComment, targetComment] : pairing.pairs) {
            if (hasChangeForSourceValue(sourceComment->valueForKey(u"contentHandleUUIDData"_s),
                                        targetComment->valueForKey(u"contentHandleUUIDData"_s)))
                return true;
        }
        return false;
    }
    case VKTObjectChangeTypeGeoLocation:
        return anyValueChanged({ u"latitude"_s, u"longitude"_s });
    case VKTObjectChangeTypeLocator:
        return valueChanged(u"locator"_s);
    case VKTObjectChangeTypeFirstLocator:
        // With a reversed source list, the target's locator1 is held against the source's
        // locator2, and the next case does the opposite. Without the swap an unedited entry would
        // be reported for both positions.
        return locatorChanged(u"locator1"_s, reversed ? u"locator2"_s : u"locator1"_s);
    case VKTObjectChangeTypeSecondLocator:
        return locatorChanged(u"locator2"_s, reversed ? u"locator1"_s : u"locator2"_s);
    case VKTObjectChangeTypeColor:
        return hasChangeForSourceRelated(source->toOne(u"color"_s), target->toOne(u"color"_s));
    case VKTObjectChangeTypeQuery:
        return hasChangeInSourceQueryTerm(source->toOne(u"queryTerm"_s),
                                          target->toOne(u"queryTerm"_s));
    case VKTObjectChangeTypeMembers:
        for (const QString &key : { u"includedDocuments"_s, u"includedMemos"_s, u"includedTags"_s,
                                    u"includedNetworks"_s }) {
            if (hasChangeForSourceObjects(source->toMany(key), target->toMany(key)))
                return true;
        }
        return false;
    case VKTObjectChangeTypeNodeLayout:
        return anyValueChanged(VKTMergeProjectDetail::nodeLayoutKeys());
    case VKTObjectChangeTypeRelation:
        return hasChangeForSourceRelated(source->toOne(u"relation"_s),
                                         target->toOne(u"relation"_s));
    case VKTObjectChangeTypeDirection: {
        // The source's ends are first mapped to their partners, so both orders are computed from
        // UUIDs of the open project. If a sorts before b, a link from a to b and one from b to a
        // give opposite signs, hence a change. An unpaired or missing end gives 0, which differs
        // from the order of two distinct known ends. What is compared is the order alone, not
        // which objects the ends are.
        const int sourceOrder = changesUUIDOrder(
            changesUUIDOf(mappedTargetObjectForSourceObject(source->toOne(u"source"_s))),
            changesUUIDOf(mappedTargetObjectForSourceObject(source->toOne(u"target"_s))));
        const int targetOrder = changesUUIDOrder(changesUUIDOf(target->toOne(u"source"_s)),
                                                 changesUUIDOf(target->toOne(u"target"_s)));
        return sourceOrder != targetOrder;
    }
    case VKTObjectChangeTypeLayoutDirection: {
        // The exchange file writes "None" (0, also an unset direction) and left to right (1)
        // with one word and reads it back as 1: the merged project cannot say which of the two
        // it held, so they count as one direction here.
        const auto direction = [](Platform::ManagedObject *object) {
            // Nil and 0 both become 1 before comparing: 0 against 1 is no change, whereas 2
            // against 0 is compared as 2 against 1 and is one.
            const QVariant value = object->valueForKey(u"layoutDirection"_s);
            return Platform::ValueComparison::isNil(value) || value.toLongLong() == 0
                ? QVariant(qint64(1))
                : value;
        };
        return hasChangeForSourceValue(direction(source), direction(target));
    }
    case VKTObjectChangeTypeLineStyle:
        return valueChanged(u"lineStyle"_s);
    case VKTObjectChangeTypeLineWidth:
        return valueChanged(u"lineWidth"_s);
    case VKTObjectChangeTypeShortName:
        return valueChanged(u"shortName"_s);
    case VKTObjectChangeTypeSymbolicName:
        return valueChanged(u"symbolicName"_s);
    case VKTObjectChangeTypeFormalType:
        return anyValueChanged({ u"symmetric"_s, u"transitive"_s });
    case VKTObjectChangeTypeWordListType:
        return valueChanged(u"type"_s);
    case VKTObjectChangeTypeWordEnabled:
        return valueChanged(u"enabled"_s);
    case VKTObjectChangeTypeWordText:
        return valueChanged(u"text"_s);
    case VKTObjectChangeTypeRegularExpression:
        return valueChanged(u"regularExpression"_s);
    case VKTObjectChangeTypeWordComment:
        return valueChanged(u"plainTextComment"_s);
    default:
        // A type without a case above is reported as unchanged, so a type added to the table also
        // needs a case here to have any effect.
        return false;
    }
}
