#include "EditingActions/VKTDropAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTCompoundAction.h"
#include "Common/NSString+VKTAdditions.h"
#include "EditingActions/EditingActionsLogging.h"
#include "EditingActions/VKTAddEntitiesToGroupsAction.h"
#include "EditingActions/VKTDropMenu.h"
#include "EditingActions/VKTLinkMemosToMemosAction.h"
#include "EditingActions/VKTLinkMemosToQuotationsAction.h"
#include "EditingActions/VKTLinkQuotationsToQuotationsAction.h"
#include "EditingActions/VKTLinkTagsToMemosAction.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditingActions/VKTLinkTagsToTagsAction.h"
#include "EditingActions/VKTMergeGroupsAction.h"
#include "EditingActions/VKTMergeQuotationsAction.h"
#include "EditingActions/VKTMergeTagsAction.h"
#include "EditingActions/VKTMergeUsersAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EditingActions/VKTUnlinkMemosFromQuotationsAction.h"
#include "EditingActions/VKTUnlinkTagsFromQuotationsAction.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Validation/VKTLinkMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTLocator.h"
#include "Presentation/VKTDirectedLink+VKTView.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Names are cut to this length before they go into the menu titles, and the dim ranges are
// measured on the cut names.
constexpr qint64 labelLength = 18;

// Guards marginHandler, which can be replaced while a run is reading it.
QMutex marginHandlerMutex;
std::shared_ptr<const VKTDropAction::MarginDropHandler> marginHandler;

// A null object gives a null ID, which inContext turns back into nullptr. That lets the optional
// link and quotation of a drop be absent without special handling.
Platform::ObjectID idOf(const Platform::ManagedObject *object)
{
    return object ? object->objectID() : Platform::ObjectID();
}

// The lookup error is dropped on purpose of the result: callers see nullptr for a null ID and for
// an object that is not found, and cannot tell them apart.
template<class T>
T *inContext(const Platform::ObjectID &id, Platform::ManagedObjectContext &context)
{
    if (id.isNull())
        return nullptr;
    Platform::Error error;
    return Support::existing<T>(id, context, &error);
}

// The objects of \a uris in \a context; references of other stores, of no object or of deleted
// objects are left out.
QList<Platform::ManagedObject *> objectsOfURIs(const QList<QUrl> &uris,
                                               Platform::ManagedObjectContext &context)
{
    QList<Platform::ManagedObject *> objects;
    for (const QUrl &uri : uris) {
        const Platform::ObjectID id
            = Platform::ObjectID::fromURIRepresentation(uri, context.model());
        if (id.isNull())
            continue;
        Platform::Error error;
        Platform::ManagedObject *object = Support::existingObject(id, context, &error);
        if (object && !object->isDeleted())
            objects.append(object);
    }
    return objects;
}

QList<Platform::ManagedObject *> asObjects(const QList<VKTEntity *> &entities)
{
    return { entities.begin(), entities.end() };
}

// Entities of another type are left out, so the result can be shorter than the input.
template<class T> QList<T *> castAll(const QList<VKTEntity *> &entities)
{
    QList<T *> cast;
    for (VKTEntity *entity : entities) {
        if (auto *object = dynamic_cast<T *>(entity))
            cast.append(object);
    }
    return cast;
}

VKTEntityType entityTypeOf(const VKTResultType &type)
{
    return type.entityType;
}

// Both refusals of this action share code 128 and differ only in their text.
Platform::Error dropError(const char *text)
{
    return Platform::Error::make(VKTErrorDomain, 128, Support::localized(text));
}

// Only codes and groups can be smart here; every other entity, and null, answers false.
bool isSmart(const VKTEntity *entity)
{
    if (const auto *tag = dynamic_cast<const VKTTag *>(entity))
        return tag->isSmart();
    if (const auto *group = dynamic_cast<const VKTEntityGroup *>(entity))
        return group->isSmart();
    return false;
}

// The relations of \a relationType, each once, by name ignoring case.
QList<VKTRelation *> relationsOfType(VKTRelationType relationType,
                                     Platform::ManagedObjectContext &context)
{
    QList<VKTRelation *> relations;
    for (Platform::ManagedObject *object : Store::findAll(context, VKTRelation::entityName())) {
        auto *relation = dynamic_cast<VKTRelation *>(object);
        if (relation && !relation->isDeleted()
            && relation->relationType().toULongLong() == relationType)
            relations.append(relation);
    }
    // The sort is stable, so relations whose names differ only in case keep the order in which the
    // store returned them.
    std::stable_sort(relations.begin(), relations.end(), [](VKTRelation *a, VKTRelation *b) {
        return a->name().compare(b->name(), Qt::CaseInsensitive) < 0;
    });
    return relations;
}

// A choice item: \a format filled with \a first and \a second, both dim.
VKTDropMenuItem choiceItem(const QString &title, const QString &format, const QString &first,
                           const QString &second)
{
    VKTDropMenuItem item;
    item.kind = VKTDropMenuItem::Kind::Choice;
    item.title = title;
    item.displayedTitle = Support::filledFormat(format, { first, second });
    // The first occurrence of each label, as the format places them.
    const qsizetype firstAt = format.indexOf(u"%@"_s);
    // The second range starts where the format has the second "%@", moved by the difference
    // between the first label and its two-character placeholder. In "Merge quotation %@ into %@"
    // the placeholders stand at 16 and 24; with a first label of 5 characters the second label
    // starts at 24 - 2 + 5 = 27.
    if (firstAt >= 0) {
        item.dimRanges.append({ firstAt, first.size() });
        const qsizetype secondInFormat = format.indexOf(u"%@"_s, firstAt + 2);
        if (secondInFormat >= 0)
            item.dimRanges.append({ secondInFormat - 2 + first.size(), second.size() });
    }
    return item;
}

// A separator takes up an index in the menu like any other item, which the index arithmetic of the
// callers has to count in.
VKTDropMenuItem separatorItem()
{
    VKTDropMenuItem item;
    item.kind = VKTDropMenuItem::Kind::Separator;
    return item;
}

VKTDropMenuItem headerItem(const QString &title)
{
    VKTDropMenuItem item;
    item.kind = VKTDropMenuItem::Kind::Header;
    item.title = title;
    item.displayedTitle = title;
    return item;
}

// The items follow the order of the relations with nothing in between, so a chosen index minus the
// index of the first relation item is the position in the list.
void appendRelationItems(VKTDropMenu &menu, const QList<VKTRelation *> &relations,
                         const QString &source, const QString &destination)
{
    for (VKTRelation *relation : relations) {
        VKTDropMenuItem item;
        item.kind = VKTDropMenuItem::Kind::Relation;
        item.title = relation->name();
        // The blanks belong to the middle part and stay undimmed. With a source of 4 characters
        // and a relation name of 6, the middle has 8 and the destination starts at 12.
        const QString middle = Support::filledFormat(u" %@ "_s, { relation->name() });
        item.displayedTitle = source + middle + destination;
        item.dimRanges
            = { { 0, source.size() }, { source.size() + middle.size(), destination.size() } };
        menu.items.append(item);
    }
}

// A lookup without a result is treated as an empty list, so callers can append it directly.
QList<VKTLink *> asLinks(const std::optional<QList<VKTLink *>> &links)
{
    return links.value_or(QList<VKTLink *> {});
}

// The carried link when it codes \a from with one of \a tags; a reference to any other link is
// none of this drag's and must not be removed by it.
VKTLink *draggedLinkOf(VKTLink *carried, const QList<VKTTag *> &tags, const VKTQuotation *from)
{
    auto *link = dynamic_cast<VKTTagQuotationLink *>(carried);
    // A null answer makes the callers look the links up in the link map instead.
    if (!link || !from || link->target() != from)
        return nullptr;
    return tags.contains(link->source()) ? link : nullptr;
}

} // namespace

// The destination must not be null: only its ID is kept. The properties are worked out at once in
// the destination's own context, so the drag operation and the types are known before validation;
// innerAction works them out again in the context of the run.
VKTDropAction::VKTDropAction(VKTEntity *destinationEntity, VKTTagQuotationLink *destinationLink,
                             const VKTDropPasteboard &draggingPasteboard, const QPointF &dropPoint,
                             bool destinationIsMargin, bool modifierIsPressed,
                             VKTQuotation *dragTargetQuotation)
    : m_destinationID(idOf(destinationEntity))
    , m_destinationLinkID(idOf(destinationLink))
    , m_dragTargetQuotationID(idOf(dragTargetQuotation))
    , m_pasteboard(draggingPasteboard)
    , m_dropPoint(dropPoint)
    , m_destinationIsMargin(destinationIsMargin)
    , m_modifierIsPressed(modifierIsPressed)
{
    TAVREL_ASSERT(destinationEntity, Platform::invalidParameterMessage("destinationEntity"));
    if (Platform::ManagedObjectContext *context = destinationEntity->managedObjectContext())
        updateCalculatedProperties(*context);
}

// A plain drop: outside the margin, without modifier, destination link or target quotation.
VKTDropAction::VKTDropAction(VKTEntity *destinationEntity,
                             const VKTDropPasteboard &draggingPasteboard, const QPointF &dropPoint)
    : VKTDropAction(destinationEntity, nullptr, draggingPasteboard, dropPoint, false, false,
                    nullptr)
{ }

VKTDropAction::~VKTDropAction() = default;

QString VKTDropAction::className() const
{
    return u"VKTDropAction"_s;
}

void VKTDropAction::setMarginDropHandler(MarginDropHandler handler)
{
    // An empty function becomes a null pointer, which is the run's test for "no handler". It is
    // built before the lock is taken.
    auto replacement
        = handler ? std::make_shared<const MarginDropHandler>(std::move(handler)) : nullptr;
    QMutexLocker locker(&marginHandlerMutex);
    marginHandler = std::move(replacement);
}

QList<VKTEntity *> VKTDropAction::entitiesFromPasteboard(const VKTDropPasteboard &pasteboard,
                                                         Platform::ManagedObjectContext &context)
{
    QList<VKTEntity *> entities;
    QSet<VKTEntity *> seen;
    // A dragged node stands for its entity, and duplicates are judged after that step. A node and
    // its own entity dragged together therefore count once, at the place of whichever came first.
    // A node without an entity falls out at the cast.
    for (Platform::ManagedObject *object : objectsOfURIs(pasteboard.managedObjects, context)) {
        if (auto *node = dynamic_cast<VKTNode *>(object))
            object = node->representedEntity();
        auto *entity = dynamic_cast<VKTEntity *>(object);
        if (entity && !entity->isDeleted() && !seen.contains(entity)) {
            seen.insert(entity);
            entities.append(entity);
        }
    }
    return entities;
}

// Only the first object counts: if it is not a quotation the answer is nullptr, even when a
// quotation follows.
VKTQuotation *
VKTDropAction::dragSourceQuotationFromPasteboard(const VKTDropPasteboard &pasteboard,
                                                 Platform::ManagedObjectContext &context)
{
    const QList<Platform::ManagedObject *> objects
        = objectsOfURIs(pasteboard.dragSourceManagedObjects, context);
    return objects.isEmpty() ? nullptr : dynamic_cast<VKTQuotation *>(objects.first());
}

VKTLink *VKTDropAction::dragSourceLinkFromPasteboard(const VKTDropPasteboard &pasteboard,
                                                     Platform::ManagedObjectContext &context)
{
    const QList<Platform::ManagedObject *> objects
        = objectsOfURIs(pasteboard.dragSourceLink, context);
    return objects.isEmpty() ? nullptr : dynamic_cast<VKTLink *>(objects.first());
}

// Tells what a drop would do without opening a menu or building an action. The answer is stored in
// m_dragOperation, where None refuses the drop and Move decides whether links are taken from the
// source quotation. The cases have to stay in step with actionForValidation, or a drop that was
// offered would find no action.
VKTDragOperation VKTDropAction::dragOperationWithDestinationEntity(
    VKTEntity *destination, const VKTDropPasteboard &pasteboard, bool destinationIsMargin,
    bool modifierIsPressed, Platform::ManagedObjectContext &context)
{
    if (!destination)
        return VKTDragOperationNone;
    const QList<VKTEntity *> sources = entitiesFromPasteboard(pasteboard, context);
    if (sources.isEmpty())
        return VKTDragOperationNone;
    VKTQuotation *dragSource = dragSourceQuotationFromPasteboard(pasteboard, context);
    // Labels dropped back on the quotation they came from: none for any number of them, so a
    // move never unlinks what it just found linked.
    if ((sources.size() == 1 && sources.first() == destination)
        || (dragSource && dragSource == destination))
        return VKTDragOperationNone;
    const VKTResultType destinationType = VKTResultTypeFromEntity(destination);
    const VKTResultType sourceType = VKTResultTypeFromEntities(asObjects(sources));
    if (VKTResultTypeEquals(destinationType, VKTResultTypeUnknown)
        || VKTResultTypeEquals(sourceType, VKTResultTypeUnknown))
        return VKTDragOperationNone;
    const VKTEntityType dropped = entityTypeOf(sourceType);
    // Only a drag that starts at a quotation and ends in the margin can become a move, or use the
    // modifier.
    const bool fromQuotationInMargin = destinationIsMargin && dragSource;
    switch (entityTypeOf(destinationType)) {
    case VKTEntityTypeUser:
        return dropped == VKTEntityTypeUser ? VKTDragOperationGeneric : VKTDragOperationNone;
    case VKTEntityTypeQuotation:
        if (dropped == VKTEntityTypeQuotation)
            return VKTDragOperationLink;
        if (dropped == VKTEntityTypeMemo || dropped == VKTEntityTypeTag) {
            // A code dragged in the margin from quotation A to B is moved, or copied with the
            // modifier held. The same code dropped on B without a source quotation is copied, and
            // a memo is linked.
            if (fromQuotationInMargin)
                return modifierIsPressed ? VKTDragOperationCopy : VKTDragOperationMove;
            return dropped == VKTEntityTypeMemo ? VKTDragOperationLink : VKTDragOperationCopy;
        }
        return VKTDragOperationNone;
    case VKTEntityTypeMemo:
        if (dropped == VKTEntityTypeQuotation || dropped == VKTEntityTypeMemo
            || dropped == VKTEntityTypeTag)
            return VKTDragOperationLink;
        return VKTDragOperationNone;
    case VKTEntityTypeTag:
        // A smart code cannot be applied to quotations by a drop, so only ordinary codes accept
        // them.
        if (dropped == VKTEntityTypeQuotation)
            return isSmart(destination) ? VKTDragOperationNone : VKTDragOperationGeneric;
        if (dropped == VKTEntityTypeMemo)
            return VKTDragOperationLink;
        // For a code on a code the value does not choose the action, it only has to differ from
        // None: the menu decides later whether to merge, replace or link.
        if (dropped == VKTEntityTypeTag)
            return fromQuotationInMargin && modifierIsPressed ? VKTDragOperationCopy
                                                              : VKTDragOperationLink;
        return VKTDragOperationNone;
    case VKTEntityTypeGroup: {
        if (isSmart(destination))
            return VKTDragOperationNone;
        // A single group of the same type is merged into the destination, unless it is smart. This
        // is tested before the item type below.
        if (sources.size() == 1 && dropped == VKTEntityTypeGroup
            && VKTResultTypeEquals(sourceType, destinationType))
            return isSmart(sources.first()) ? VKTDragOperationNone : VKTDragOperationGeneric;
        // Otherwise the dropped entities must be of the type that the destination group holds.
        if (VKTResultTypeEquals(sourceType,
                                VKTResultTypeWithEntityType(destinationType.itemEntityType)))
            return VKTDragOperationCopy;
        return VKTDragOperationNone;
    }
    default:
        return VKTDragOperationNone;
    }
}

// Outside the margin and without the modifier, so this form never answers Move.
VKTDragOperation
VKTDropAction::dragOperationWithDestinationEntity(VKTEntity *destination,
                                                  const VKTDropPasteboard &pasteboard,
                                                  Platform::ManagedObjectContext &context)
{
    return dragOperationWithDestinationEntity(destination, pasteboard, false, false, context);
}

// Serves a drop on quotations in general, with no particular one as destination, so there is no
// test for dropping something on itself. The answers match those of a quotation destination
// outside the margin.
VKTDragOperation VKTDropAction::dragOperationForDestinationResultTypeQuotation(
    const VKTDropPasteboard &pasteboard, Platform::ManagedObjectContext &context)
{
    const QList<VKTEntity *> sources = entitiesFromPasteboard(pasteboard, context);
    if (sources.isEmpty())
        return VKTDragOperationNone;
    switch (entityTypeOf(VKTResultTypeFromEntities(asObjects(sources)))) {
    case VKTEntityTypeQuotation:
    case VKTEntityTypeMemo:
        return VKTDragOperationLink;
    case VKTEntityTypeTag:
        return VKTDragOperationCopy;
    default:
        return VKTDragOperationNone;
    }
}

// Resolves everything that depends on the context, and has to run again whenever the context or
// the store's content may have changed. The drag operation comes last because it needs the
// destination resolved above it.
void VKTDropAction::updateCalculatedProperties(Platform::ManagedObjectContext &context)
{
    const QList<VKTEntity *> sources = entitiesFromPasteboard(m_pasteboard, context);
    m_sourceEntities.clear();
    // Weak references, so an entity that goes away later disappears from sourceEntities() instead
    // of leaving a dangling pointer.
    for (VKTEntity *entity : sources)
        m_sourceEntities.append(Platform::WeakRef<VKTEntity>(entity));
    m_sourceLink = dragSourceLinkFromPasteboard(m_pasteboard, context);
    m_sourceResultType = VKTResultTypeFromEntities(asObjects(sources));
    m_destination = inContext<VKTEntity>(m_destinationID, context);
    m_destinationLink = inContext<VKTTagQuotationLink>(m_destinationLinkID, context);
    m_dragTargetQuotation = inContext<VKTQuotation>(m_dragTargetQuotationID, context);
    m_destinationResultType
        = m_destination ? VKTResultTypeFromEntity(m_destination.get()) : VKTResultTypeUnknown;
    m_dragOperation = dragOperationWithDestinationEntity(
        m_destination.get(), m_pasteboard, m_destinationIsMargin, m_modifierIsPressed, context);
}

// Entities gone since the last update are left out, so the list can be shorter than what was
// dropped, or empty.
QList<VKTEntity *> VKTDropAction::sourceEntities() const
{
    QList<VKTEntity *> sources;
    for (const Platform::WeakRef<VKTEntity> &entity : m_sourceEntities) {
        if (entity)
            sources.append(entity.get());
    }
    return sources;
}

// The two types are those of the latest updateCalculatedProperties call.
QVariantMap VKTDropAction::metricProperties() const
{
    QVariantMap properties = VKTProjectAction::metricProperties();
    properties.insert(u"destinationIsMargin"_s, m_destinationIsMargin ? u"true"_s : u"false"_s);
    properties.insert(u"sourceResultType"_s, NSStringFromVKTResultType(m_sourceResultType));
    properties.insert(u"destinationResultType"_s,
                      NSStringFromVKTResultType(m_destinationResultType));
    return properties;
}

// Codes the destination quotation and, for a move, also removes the codes' links to the quotation
// they were dragged from. It reads m_dragOperation, so updateCalculatedProperties must have run
// before it.
VKTActionPtr VKTDropAction::quotationReceiveDropFromTags(Platform::ManagedObjectContext &context)
{
    auto *destination = dynamic_cast<VKTQuotation *>(m_destination.get());
    const QList<VKTTag *> tags = castAll<VKTTag>(sourceEntities());
    const auto coding
        = std::make_shared<VKTLinkTagsToQuotationsAction>(tags, QList { destination });
    if (m_dragOperation != VKTDragOperationMove || m_modifierIsPressed)
        return coding;
    VKTQuotation *dragSource = dragSourceQuotationFromPasteboard(m_pasteboard, context);
    if (!dragSource)
        return coding;
    QList<VKTLink *> links;
    // The link carried by the drag names exactly one coding to remove. Without a usable one, all
    // links between the dropped codes and the source quotation are taken.
    if (VKTLink *dragged = draggedLinkOf(m_sourceLink.get(), tags, dragSource)) {
        links.append(dragged);
    } else {
        const auto map = VKTLinkMap::linkMapForLinkType(VKTLinkTypeTagQuotation, &context);
        for (VKTTag *tag : tags)
            links += asLinks(map->linksForSource(tag, dragSource));
    }
    // The source holds none of these codes, so there is nothing to remove and a plain coding is
    // enough.
    if (links.isEmpty())
        return coding;
    // The compound lists the new coding before the removal and gives both steps one common undo
    // name.
    return std::make_shared<VKTCompoundAction>(
        QList<VKTActionPtr> { coding, std::make_shared<VKTUnlinkTagsFromQuotationsAction>(links) },
        false, Support::localized("Move Code(s) to new Quotation"));
}

// The counterpart for memos: it links them to the destination and, for a move, removes their links
// to the source quotation.
VKTActionPtr VKTDropAction::quotationReceiveDropFromMemos(Platform::ManagedObjectContext &context)
{
    auto *destination = dynamic_cast<VKTQuotation *>(m_destination.get());
    const QList<VKTMemo *> memos = castAll<VKTMemo>(sourceEntities());
    const auto linking
        = std::make_shared<VKTLinkMemosToQuotationsAction>(memos, QList { destination });
    VKTQuotation *dragSource = dragSourceQuotationFromPasteboard(m_pasteboard, context);
    if (!dragSource || m_dragOperation != VKTDragOperationMove)
        return linking;
    const auto map = VKTLinkMap::linkMapForLinkType(VKTLinkTypeMemoQuotation, &context);
    QList<VKTLink *> links;
    for (VKTMemo *memo : memos) {
        // At most one link per memo is removed, the first one the map returns. For codes, by
        // contrast, all links found are taken.
        const QList<VKTLink *> found = asLinks(map->linksForSource(memo, dragSource));
        if (!found.isEmpty())
            links.append(found.first());
    }
    if (links.isEmpty())
        return linking;
    return std::make_shared<VKTCompoundAction>(
        QList<VKTActionPtr> { linking,
                              std::make_shared<VKTUnlinkMemosFromQuotationsAction>(links) },
        false, Support::localized("Move Memo(s) to new Quotation"));
}

// Builds a link for validation, or asks through a menu whether to merge or link. A null result
// with *cancelled set means that the user chose nothing or that the project was not found.
VKTActionPtr VKTDropAction::quotationReceiveDropFromQuotations(bool validation, bool *cancelled,
                                                               VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    auto *destination = dynamic_cast<VKTQuotation *>(m_destination.get());
    const QList<VKTQuotation *> quotations = castAll<VKTQuotation>(sourceEntities());
    // Validation must not open a menu, so a default relation stands in for the user's choice. It
    // is whichever the unordered set yields first, which is enough to test the link but must not
    // be relied on as a particular relation.
    if (validation) {
        const QSet<VKTRelation *> defaults
            = VKTRelation::defaultQuotationQuotationRelationsForManagedObjectContext(
                &projectContext);
        return std::make_shared<VKTLinkQuotationsToQuotationsAction>(
            quotations, defaults.isEmpty() ? nullptr : *defaults.begin(), QList { destination });
    }
    // One named quotation shows its name. Several, or one without a name, show a count, such as "3
    // Quotations".
    const QString source = VKTAdditions::vkt_stringByTruncatingToLength(
        quotations.size() == 1 && !quotations.first()->displayName().isEmpty()
            ? quotations.first()->displayName()
            : Support::filledFormat(Support::localized("%lu Quotations"),
                                    { QString::number(quotations.size()) }),
        labelLength);
    const QString target
        = VKTAdditions::vkt_stringByTruncatingToLength(destination->displayName(), labelLength);
    const QList<VKTRelation *> relations
        = relationsOfType(VKTRelationTypeQuotationQuotation, projectContext);

    VKTDropMenu menu;
    menu.globalPoint = m_dropPoint;
    // -1 means that the menu lacks the item, so no index of a real item can equal it.
    qsizetype mergeItem = -1;
    qsizetype expandItem = -1;
    // Merging absorbs exactly one quotation, so with several only the link relations are offered.
    if (quotations.size() == 1) {
        mergeItem = menu.items.size();
        menu.items.append(choiceItem(Support::localized("Merge Quotations"),
                                     Support::localized("Merge quotation %@ into %@"), source,
                                     target));
        const VKTLocatorPtr absorbedLocator = quotations.first()->locatorObject();
        const VKTLocatorPtr targetLocator = destination->locatorObject();
        // Expanding the boundaries is offered only if both quotations have a locator and the two
        // can be merged into one.
        if (absorbedLocator && targetLocator
            && absorbedLocator->mergeWithLocator(targetLocator.get())) {
            expandItem = menu.items.size();
            menu.items.append(
                choiceItem(Support::localized("Merge Quotations and expand boundaries"),
                           Support::localized("Merge quotation %@ into %@ and expand boundaries"),
                           source, target));
        }
        menu.items.append(separatorItem());
    }
    menu.items.append(headerItem(Support::localized("Link Quotation to Quotation")));
    menu.items.append(separatorItem());
    // Counted instead of fixed, because the merge items may be missing. With both of them the
    // first relation is item 5, so choosing item 7 takes relation 2. With several quotations it is
    // item 2.
    const qsizetype firstRelation = menu.items.size();
    appendRelationItems(menu, relations, source, target);

    const std::optional<qsizetype> chosen = VKTDropMenus::popUp(context, menu);
    // Reported through *cancelled, since a null action alone would be taken for a combination that
    // is not supported.
    if (!chosen) {
        *cancelled = true;
        return nullptr;
    }
    // Both items build the same merge; the third argument alone tells whether the boundaries grow.
    if (*chosen == mergeItem || *chosen == expandItem) {
        Platform::Error error;
        VKTProject *project = Support::projectInContext(projectContext, &error);
        if (!project) {
            *cancelled = true;
            return nullptr;
        }
        return std::make_shared<VKTMergeQuotationsAction>(destination, quotations.first(),
                                                          *chosen == expandItem, project);
    }
    // Neither merge item was chosen, so the index lies among the relation items.
    return std::make_shared<VKTLinkQuotationsToQuotationsAction>(
        quotations, relations.at(*chosen - firstRelation), QList { destination });
}

// Builds a link for validation, or offers to merge the codes, to replace the destination's coding
// in the margin, or to link the codes by a relation. The last needs no project, the merge does.
VKTActionPtr VKTDropAction::tagReceiveDropFromTags(bool validation, bool *cancelled,
                                                   VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    auto *destination = dynamic_cast<VKTTag *>(m_destination.get());
    const QList<VKTTag *> tags = castAll<VKTTag>(sourceEntities());
    // As for quotations, any default relation stands in for the menu, or none if there is no
    // default.
    if (validation) {
        const QSet<VKTRelation *> defaults
            = VKTRelation::defaultTagTagRelationsForManagedObjectContext(&projectContext);
        return std::make_shared<VKTLinkTagsToTagsAction>(
            tags, defaults.isEmpty() ? nullptr : *defaults.begin(), QList { destination });
    }
    // The agreement mode is the destination's own project's, whoever created the code.
    Platform::Error error;
    VKTProject *project = Support::projectInContext(projectContext, &error);
    const bool agreementMode = project && project->isInIntercoderAgreementMode();
    VKTQuotation *dragSource = dragSourceQuotationFromPasteboard(m_pasteboard, projectContext);
    const QString source = VKTAdditions::vkt_stringByTruncatingToLength(
        tags.size() == 1 ? tags.first()->name()
                         : Support::filledFormat(Support::localized("%lu Codes"),
                                                 { QString::number(tags.size()) }),
        labelLength);
    const QString target
        = VKTAdditions::vkt_stringByTruncatingToLength(destination->name(), labelLength);
    const QList<VKTRelation *> relations = relationsOfType(VKTRelationTypeTagTag, projectContext);
    // One smart code on either side removes both merge and replace from the menu and leaves only
    // the relations.
    const bool anySmart = destination->isSmart()
        || std::any_of(tags.begin(), tags.end(), [](VKTTag *tag) { return tag->isSmart(); });
    VKTQuotation *dragTarget = m_dragTargetQuotation.get();

    VKTDropMenu menu;
    menu.globalPoint = m_dropPoint;
    qsizetype mergeItem = -1;
    qsizetype replaceItem = -1;
    if (!anySmart) {
        mergeItem = menu.items.size();
        menu.items.append(choiceItem(Support::localized("Merge Codes"),
                                     Support::localized("Merge code %@ into %@"), source, target));
        menu.items.append(separatorItem());
    }
    // Replacing concerns a coding of one quotation, so it needs a margin drop with a target
    // quotation. That must not be the one the drag came from.
    if (m_destinationIsMargin && dragTarget && dragTarget != dragSource && !anySmart) {
        QString destinationText = target;
        // In agreement mode the title names the coding together with its creating user, because
        // then only this one link is replaced and not every link of the code to the quotation.
        if (agreementMode && m_destinationLink) {
            if (const auto directed
                = m_destinationLink->directedLinkForSource(m_destinationLink->target()))
                destinationText = VKTDirectedLinkView::titleWithCreatingUser(*directed);
        }
        replaceItem = menu.items.size();
        menu.items.append(choiceItem(Support::localized("Replace Code"),
                                     Support::localized("Replace %@ with %@"), destinationText,
                                     source));
        menu.items.append(separatorItem());
    }
    menu.items.append(headerItem(Support::localized("Link Code to Code")));
    // Without smart codes and without the replace item, merge, separator and header come first, so
    // relations start at 3. With the replace item they start at 5, and with a smart code at 1.
    // Unlike the quotation menu, no separator follows the header.
    const qsizetype firstRelation = menu.items.size();
    appendRelationItems(menu, relations, source, target);

    const std::optional<qsizetype> chosen = VKTDropMenus::popUp(context, menu);
    if (!chosen) {
        *cancelled = true;
        return nullptr;
    }
    // The merge action needs the project, so without one the drop ends as cancelled.
    if (*chosen == mergeItem) {
        if (!project) {
            *cancelled = true;
            return nullptr;
        }
        return std::make_shared<VKTMergeTagsAction>(destination, tags, project);
    }
    if (*chosen == replaceItem) {
        const auto map = VKTLinkMap::linkMapForLinkType(VKTLinkTypeTagQuotation, &projectContext);
        QList<VKTLink *> destinationLinks;
        // In agreement mode only the coding that was dropped on gives way, so other links between
        // this code and the quotation stay. Otherwise all of them are replaced.
        if (agreementMode && m_destinationLink)
            destinationLinks.append(m_destinationLink.get());
        else
            destinationLinks = asLinks(map->linksForSource(destination, dragTarget));
        // Up to three steps in this order: take the old code off the target quotation, code it
        // with the dropped codes, and take those off the quotation they came from. Unlink steps
        // with no links are left out.
        QList<VKTActionPtr> steps;
        if (!destinationLinks.isEmpty())
            steps.append(std::make_shared<VKTUnlinkTagsFromQuotationsAction>(destinationLinks));
        steps.append(std::make_shared<VKTLinkTagsToQuotationsAction>(tags, QList { dragTarget }));
        // Holding the modifier keeps the dropped codes on their source quotation, as it turns a
        // move into a copy elsewhere.
        if (dragSource && !m_modifierIsPressed) {
            QList<VKTLink *> sourceLinks;
            VKTLink *dragged = draggedLinkOf(m_sourceLink.get(), tags, dragSource);
            // Outside agreement mode the carried link is not used on its own: every link of the
            // dropped codes to the source quotation is removed.
            if (agreementMode && dragged) {
                sourceLinks.append(dragged);
            } else {
                for (VKTTag *tag : tags)
                    sourceLinks += asLinks(map->linksForSource(tag, dragSource));
            }
            if (!sourceLinks.isEmpty())
                steps.append(std::make_shared<VKTUnlinkTagsFromQuotationsAction>(sourceLinks));
        }
        return std::make_shared<VKTCompoundAction>(steps, false,
                                                   Support::localized("Replace Code"));
    }
    return std::make_shared<VKTLinkTagsToTagsAction>(tags, relations.at(*chosen - firstRelation),
                                                     QList { destination });
}

// Chooses the action by destination type, then by dropped type. The validation flag matters only
// for quotations on a quotation and codes on a code, where the run opens a menu. A null result
// means that the user withdrew if *cancelled is set, and that no action fits otherwise.
VKTActionPtr VKTDropAction::actionForValidation(bool validation, bool *cancelled,
                                                VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    VKTEntity *destination = m_destination.get();
    const QList<VKTEntity *> sources = sourceEntities();
    // Either can be missing if the objects have gone since the IDs were stored.
    if (!destination || sources.isEmpty())
        return nullptr;
    const VKTEntityType dropped = entityTypeOf(m_sourceResultType);
    VKTActionPtr action;
    switch (entityTypeOf(m_destinationResultType)) {
    case VKTEntityTypeUser:
        if (VKTResultTypeEquals(m_sourceResultType, m_destinationResultType))
            action = std::make_shared<VKTMergeUsersAction>(dynamic_cast<VKTUser *>(destination),
                                                           castAll<VKTUser>(sources));
        break;
    case VKTEntityTypeQuotation:
        if (dropped == VKTEntityTypeTag)
            action = quotationReceiveDropFromTags(projectContext);
        else if (dropped == VKTEntityTypeMemo)
            action = quotationReceiveDropFromMemos(projectContext);
        else if (dropped == VKTEntityTypeQuotation)
            action = quotationReceiveDropFromQuotations(validation, cancelled, context);
        break;
    case VKTEntityTypeMemo: {
        // The link actions fix the order of their arguments, whichever side was dragged.
        // Quotations dropped on a memo therefore use the same action as memos dropped on a
        // quotation, with the memo still in the first list.
        auto *memo = dynamic_cast<VKTMemo *>(destination);
        if (dropped == VKTEntityTypeTag)
            action = std::make_shared<VKTLinkTagsToMemosAction>(QList { memo },
                                                                castAll<VKTTag>(sources));
        else if (dropped == VKTEntityTypeMemo)
            action = std::make_shared<VKTLinkMemosToMemosAction>(castAll<VKTMemo>(sources),
                                                                 QList { memo });
        else if (dropped == VKTEntityTypeQuotation)
            action = std::make_shared<VKTLinkMemosToQuotationsAction>(
                QList { memo }, castAll<VKTQuotation>(sources));
        break;
    }
    case VKTEntityTypeTag: {
        auto *tag = dynamic_cast<VKTTag *>(destination);
        // For quotations on a smart code no branch matches and the action stays null, in line with
        // the None of the drag operation.
        if (dropped == VKTEntityTypeQuotation && !tag->isSmart())
            action = std::make_shared<VKTLinkTagsToQuotationsAction>(
                QList { tag }, castAll<VKTQuotation>(sources));
        else if (dropped == VKTEntityTypeMemo)
            action = std::make_shared<VKTLinkTagsToMemosAction>(castAll<VKTMemo>(sources),
                                                                QList { tag });
        else if (dropped == VKTEntityTypeTag)
            action = tagReceiveDropFromTags(validation, cancelled, context);
        break;
    }
    case VKTEntityTypeGroup: {
        auto *group = dynamic_cast<VKTEntityGroup *>(destination);
        // The tests of this case mirror those for groups in dragOperationWithDestinationEntity: a
        // smart destination takes nothing, a single group of the same type is merged, and other
        // entities must be of the group's item type.
        if (group->isSmart())
            break;
        if (sources.size() == 1 && dropped == VKTEntityTypeGroup
            && VKTResultTypeEquals(m_sourceResultType, m_destinationResultType)) {
            auto *absorbed = dynamic_cast<VKTEntityGroup *>(sources.first());
            if (!absorbed->isSmart())
                action = std::make_shared<VKTMergeGroupsAction>(group, absorbed);
        } else if (VKTResultTypeEquals(
                       m_sourceResultType,
                       VKTResultTypeWithEntityType(m_destinationResultType.itemEntityType))) {
            action = std::make_shared<VKTAddEntitiesToGroupsAction>(sources, QList { group });
        }
        break;
    }
    default:
        break;
    }
    // A withdrawn choice is no missing case, so only a combination without an action is logged.
    if (!action && !*cancelled)
        TAVREL_LOG(lcEditingActions, Info).noquote()
            << u"WARNING! VKTDropAction does not implement destination type %1 yet!"_s.arg(
                   NSStringFromVKTResultType(m_destinationResultType));
    return action;
}

// Returns an action, or nullptr with the refusal filled in, so callers can return the refusal
// without a further test.
VKTActionPtr VKTDropAction::innerAction(bool validation, VKTActionContext &context,
                                        VKTActionResultPtr &refusal)
{
    // Must come first: time has passed since the constructor, and validation and the run may see
    // different contents of the store, so nothing worked out earlier is reused.
    updateCalculatedProperties(*context.projectContext());
    // A drop that is no longer possible is refused here, before any menu could open.
    if (!m_destination || m_sourceEntities.isEmpty() || m_dragOperation == VKTDragOperationNone) {
        refusal = VKTActionResult::failureWithError(dropError("Drag not possible."));
        return nullptr;
    }
    bool cancelled = false;
    VKTActionPtr inner = actionForValidation(validation, &cancelled, context);
    if (cancelled)
        refusal = VKTActionResult::cancelled();
    else if (!inner)
        refusal = VKTActionResult::failureWithError(
            dropError("VKTDropAction not implemented for this source/destination combination"));
    return cancelled ? nullptr : inner;
}

// Passes true to innerAction, so a drop can be validated without the user being asked anything.
VKTActionResultPtr VKTDropAction::validateWithContext(VKTActionContext &context)
{
    VKTActionResultPtr refusal;
    const VKTActionPtr inner = innerAction(true, context, refusal);
    if (!inner)
        return refusal;
    const VKTActionResultPtr validated = context.validateAction(inner);
    // Quotations on a quotation and codes on a code validate a link with a default relation in
    // place of the menu; that link being there already still leaves the merges and the other
    // relations to choose from, so the drop must go on to ask.
    const VKTEntityType destinationType = entityTypeOf(m_destinationResultType);
    const VKTEntityType droppedType = entityTypeOf(m_sourceResultType);
    const bool asks = destinationType == droppedType
        && (destinationType == VKTEntityTypeQuotation || destinationType == VKTEntityTypeTag);
    return asks && validated->isUnchanged() ? VKTActionResult::success() : validated;
}

// Builds the action anew instead of reusing the validated one, because only now may the menu open
// and the user's choice decide. The result of the chosen action is the result of the drop.
VKTActionResultPtr VKTDropAction::performWithContext(VKTActionContext &context)
{
    VKTActionResultPtr refusal;
    const VKTActionPtr inner = innerAction(false, context, refusal);
    if (!inner)
        return refusal;
    if (m_destinationIsMargin) {
        std::shared_ptr<const MarginDropHandler> activate;
        {
            // Only the pointer is copied under the lock. The handler then runs without it, and
            // stays alive even if it is replaced before the queued call.
            QMutexLocker locker(&marginHandlerMutex);
            activate = marginHandler;
        }
        if (activate && QCoreApplication::instance()) {
            const QPointF point = m_dropPoint;
            // Queued to the application object's thread, so the handler runs from the event loop
            // there and not inside this call. It captures copies, since the action may be gone by
            // then. It is posted before the inner action runs, and so whatever that action's
            // outcome.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [activate, point] { (*activate)(point); },
                Qt::QueuedConnection);
        }
    }
    return context.performAction(inner);
}
