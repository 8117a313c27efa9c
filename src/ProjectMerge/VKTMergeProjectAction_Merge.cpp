/*
 * Merges a source project into the open target project from a prepared list of changes.
 * mergeChanges drives it: it keeps the changes the strategy applies, refuses the whole merge if
 * one has an unresolvable reference, creates and pairs the new objects, fills them, then makes
 * UUIDs, names and numbers unique and removes ownerless query terms. The pairing of source objects
 * with target objects is the state nearly all steps share: relationships are copied by looking up
 * the pair of what the source points to, so a pair has to be registered before a relationship to
 * it is copied. The counting caches belong to a single run and are emptied once the objects are
 * filled.
 */
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Validation/VKTEntityNameMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/PendingDataRows.h"
#include "Platform/ObjectStore/RelationshipDescription.h"
#include "Platform/ObjectStore/StoreChangeSet.h"
#include "ProjectMerge/ProjectMergeLogging.h"
#include "ProjectMerge/VKTMergeProjectAction.h"
#include "ProjectMerge/VKTMergeProjectAction_p.h"
#include "ProjectMerge/VKTObjectChangeNode.h"

using namespace Qt::StringLiterals;
using namespace VKTMergeProjectDetail;

namespace {

using MergeObject = Platform::ManagedObject *;

// Built on the first call and handed out by reference afterwards. Membership in this list is what
// makes an object a link here: it then needs both ends to be inserted, and it is not attached to
// the project directly.
const QStringList &mergeLinkEntityNames()
{
    static const QStringList names {
        u"MemoMemoLink"_s,     u"MemoQuotationLink"_s,      u"MemoTagLink"_s,
        u"TagQuotationLink"_s, u"QuotationQuotationLink"_s, u"TagTagLink"_s
    };
    return names;
}

// Nodes are told by their C++ class, unlike links, which are told by entity name. A null object
// gives false.
bool mergeIsNode(const MergeObject object)
{
    return dynamic_cast<const VKTNode *>(object) != nullptr;
}

// Reads the entity name from the object, so the object must not be null.
bool mergeIsLink(const MergeObject object)
{
    return mergeLinkEntityNames().contains(object->entityName());
}

// The kinds whose numbers are made unique.
bool mergeHasUniqueNumber(const QString &entity)
{
    return entity == u"Document"_s || entity == u"Quotation"_s;
}

// Tells whether a change carries the source's modification date and user over to the target. An
// insertion needs no such step because applyInsertion copies all attributes and the users anyway;
// added comments and moved nodes do not count as a modification of the object itself.
bool mergeRecordsModification(quint64 type)
{
    return type != VKTObjectChangeTypeInsertion && type != VKTObjectChangeTypeComment
        && type != VKTObjectChangeTypeNodeLayout;
}

} // namespace

// What an applied change refers to in the source must have a pair or be inserted itself; this
// is checked for every change the strategy applies before anything is written.
bool VKTMergeProjectAction::referencesAreResolvable(const VKTObjectChange &change, quint64 strategy,
                                                    const QSet<MergeObject> &inserted) const
{
    MergeObject source = change.sourceObject();
    // A missing reference counts as resolved, since there is nothing to map. The inserted set
    // stands in for pairs that do not exist yet: mergeChanges runs this check before it creates
    // the new objects and registers them.
    const auto resolvable = [&](MergeObject object) {
        return !object || mappedTargetObjectForSourceObject(object) || inserted.contains(object);
    };
    // Answering null, or an empty list below, for a relationship the entity does not have lets the
    // same list of keys be tried on every kind of source object.
    const auto toOne = [source](const QString &key) -> MergeObject {
        return source->entity().hasRelationship(key) ? source->toOne(key) : nullptr;
    };
    const auto toMany = [source](const QString &key) {
        return source->entity().hasRelationship(key) ? source->toMany(key) : QList<MergeObject>();
    };
    const auto allResolvable = [&](const QList<MergeObject> &objects) {
        return std::all_of(objects.cbegin(), objects.cend(), resolvable);
    };
    const auto commentsResolvable = [&](const QList<MergeObject> &comments) {
        for (MergeObject comment : comments) {
            if (!resolvable(comment->toOne(u"creatingUser"_s))
                || !resolvable(comment->toOne(u"modifyingUser"_s)))
                return false;
        }
        return true;
    };
    // A term met twice is a cycle of sub-terms, which no merge of terms can copy.
    QSet<MergeObject> visitedTerms;
    // The lambda receives itself as its first argument because a lambda held in an auto variable
    // cannot name itself in its own body. Refusing repeated terms here is also what guarantees
    // that the recursion in mergeSourceQueryTerm comes to an end.
    const auto termResolvable = [&](auto &&self, MergeObject term) -> bool {
        if (!term)
            return true;
        if (visitedTerms.contains(term))
            return false;
        visitedTerms.insert(term);
        if (!resolvable(term->toOne(u"representedTag"_s))
            || !resolvable(term->toOne(u"representedGroup"_s)))
            return false;
        for (MergeObject sub : term->toMany(u"subTerms"_s)) {
            if (!self(self, sub))
                return false;
        }
        return true;
    };
    const bool modification = strategy != VKTMergeStrategyKeepTarget
        && mergeRecordsModification(change.type())
        && dynamic_cast<VKTEntity *>(change.targetObject());
    if (modification && !resolvable(toOne(u"modifyingUser"_s)))
        return false;

    switch (change.type()) {
    case VKTObjectChangeTypeInsertion: {
        // A link needs both ends: one without would be written dangling.
        if (mergeIsLink(source) && (!toOne(u"source"_s) || !toOne(u"target"_s)))
            return false;
        // Likewise a node without its network or what it shows.
        if (mergeIsNode(source) && (!toOne(u"network"_s) || !toOne(u"representedEntity"_s)))
            return false;
        // The keys cover the to-one relationships that applyInsertion copies for the different
        // kinds. copyRelationshipsFromSourceObject asserts that a pair exists, so a key added
        // there has to be added here too, or a bad reference would stop the merge halfway through
        // its writes instead of before them.
        for (const QString &key : { u"creatingUser"_s, u"modifyingUser"_s, u"owner"_s, u"color"_s,
                                    u"source"_s, u"target"_s, u"relation"_s, u"synchroList"_s,
                                    u"network"_s, u"representedEntity"_s, u"wordList"_s }) {
            if (!resolvable(toOne(key)))
                return false;
        }
        for (const QString &key : { u"includedDocuments"_s, u"includedMemos"_s, u"includedTags"_s,
                                    u"includedNetworks"_s, u"documents"_s }) {
            if (!allResolvable(toMany(key)))
                return false;
        }
        if (!termResolvable(termResolvable, toOne(u"queryTerm"_s)))
            return false;
        if (!commentsResolvable(toMany(u"comments"_s)))
            return false;
        // A quotation is put on a layer of its document's pair, so that document must end up with
        // at least one layer. For a paired document the target's layers count; for one that is
        // being inserted the source's layers count, because they are copied along with it.
        if (source->entityName() == u"Quotation"_s) {
            MergeObject layer = toOne(u"layer"_s);
            MergeObject document = layer ? layer->toOne(u"document"_s) : nullptr;
            if (!document)
                return false;
            if (MergeObject paired = mappedTargetObjectForSourceObject(document))
                return !paired->toMany(u"layers"_s).isEmpty();
            return inserted.contains(document) && !document->toMany(u"layers"_s).isEmpty();
        }
        // The medium and the layers have no insertion change of their own. They are copied while
        // their document is applied, so their colours and users have to be checked together with
        // the document.
        if (source->entityName() == u"Document"_s) {
            if (MergeObject medium = toOne(u"medium"_s)) {
                for (const QString &key :
                     { u"color"_s, u"creatingUser"_s, u"modifyingUser"_s, u"owner"_s }) {
                    if (!resolvable(medium->toOne(key)))
                        return false;
                }
            }
            for (MergeObject layer : toMany(u"layers"_s)) {
                for (const QString &key :
                     { u"color"_s, u"creatingUser"_s, u"modifyingUser"_s, u"owner"_s }) {
                    if (!resolvable(layer->toOne(key)))
                        return false;
                }
            }
        }
        return true;
    }
    // All comments of the source are checked, not just the new ones, because a strategy that takes
    // the source also copies the users of comments that already have a partner.
    case VKTObjectChangeTypeComment:
        return commentsResolvable(toMany(u"comments"_s));
    case VKTObjectChangeTypeColor:
        return resolvable(toOne(u"color"_s));
    case VKTObjectChangeTypeQuery:
        return termResolvable(termResolvable, toOne(u"queryTerm"_s));
    // Members that are themselves being inserted pass through the inserted set, so a group may
    // gain an object that arrives in the same merge.
    case VKTObjectChangeTypeMembers:
        for (const QString &key : { u"includedDocuments"_s, u"includedMemos"_s, u"includedTags"_s,
                                    u"includedNetworks"_s }) {
            if (!allResolvable(toMany(key)))
                return false;
        }
        return true;
    case VKTObjectChangeTypeRelation:
        return resolvable(toOne(u"relation"_s));
    default:
        return true;
    }
}

// Decides from the strategy and the current contents whether a change has any effect. Insertions,
// missing members and missing comments are applied even under VKTMergeStrategyKeepTarget, since
// they add without overwriting; deletions are not applied under any strategy, and the remaining
// types follow takeSource. For an insertion the target object is not read, as mergeChanges creates
// it only after asking.
bool VKTMergeProjectAction::appliesChange(const VKTObjectChange &change, quint64 strategy) const
{
    const bool takeSource = strategy != VKTMergeStrategyKeepTarget;
    switch (change.type()) {
    case VKTObjectChangeTypeInsertion:
        return true;
    case VKTObjectChangeTypeMembers:
        // Members are only added: applied where a source member is not yet one of the target
        // (a group that only the open project gave more members is no reason to apply).
        for (const QString &key : { u"includedDocuments"_s, u"includedMemos"_s, u"includedTags"_s,
                                    u"includedNetworks"_s }) {
            // Suppose source members A and B pair with A' and B', and the target group holds A'
            // and C. B' is missing, so the change applies. With A alone in the source nothing is
            // missing and the answer is false, although C exists just in the target. A member
            // without a pair also counts as missing.
            const QList<MergeObject> members = change.targetObject()->toMany(key);
            const QSet<MergeObject> targetMembers(members.cbegin(), members.cend());
            for (MergeObject member : change.sourceObject()->toMany(key)) {
                MergeObject mapped = mappedTargetObjectForSourceObject(member);
                if (!mapped || !targetMembers.contains(mapped))
                    return true;
            }
        }
        return false;
    case VKTObjectChangeTypeDeletion:
        return false;
    case VKTObjectChangeTypeComment: {
        const CommentPairing pairing = pairComments(change.sourceObject()->toMany(u"comments"_s),
                                                    change.targetObject()->toMany(u"comments"_s));
        if (!pairing.sourceOnly.isEmpty())
            return true;
        // Taking the source changes something only where a pair's contents differ (a comment
        // only the open project has is no reason to apply).
        return takeSource
            && std::any_of(pairing.pairs.cbegin(), pairing.pairs.cend(), [this](const auto &pair) {
                   return hasChangeForSourceValue(
                       pair.first->valueForKey(u"contentHandleUUIDData"_s),
                       pair.second->valueForKey(u"contentHandleUUIDData"_s));
               });
    }
    default:
        return takeSource;
    }
}

// Copies each attribute that both entities know and skips those the target's entity lacks. On a
// new object this brings over the source's UUID, number and name as well, which is why the
// uniqueness pass in mergeChanges has to follow.
void VKTMergeProjectAction::copyAttributesFromSourceObject(MergeObject sourceObject,
                                                           MergeObject targetObject)
{
    TAVREL_PARAMETER_ASSERT(sourceObject);
    TAVREL_PARAMETER_ASSERT(targetObject);
    for (const QString &name : sourceObject->entity().attributeNames()) {
        if (targetObject->entity().hasAttribute(name))
            targetObject->setValueForKey(name, sourceObject->valueForKey(name));
    }
}

// Copies the named relationships, replacing each source object by its pair. Names that one of the
// two entities lacks are skipped, so callers may pass keys that do not fit every kind. A related
// object without a pair trips the assertion; the callers rely on referencesAreResolvable having
// been asked first.
void VKTMergeProjectAction::copyRelationshipsFromSourceObject(MergeObject sourceObject,
                                                              MergeObject targetObject,
                                                              const QStringList &relationshipNames,
                                                              bool merge)
{
    TAVREL_PARAMETER_ASSERT(sourceObject);
    TAVREL_PARAMETER_ASSERT(targetObject);
    for (const QString &name : relationshipNames) {
        const Platform::RelationshipDescription *relationship
            = sourceObject->entity().relationshipNamed(name);
        if (!relationship || !targetObject->entity().hasRelationship(name))
            continue;
        if (!relationship->isToMany()) {
            MergeObject related = sourceObject->toOne(name);
            if (related) {
                MergeObject mapped = mappedTargetObjectForSourceObject(related);
                TAVREL_ASSERT(
                    mapped,
                    u"Unable to find mapped object for source: %1"_s.arg(related->description()));
                targetObject->setToOne(name, mapped);
            } else if (!merge) {
                targetObject->setToOne(name, nullptr);
            }
            continue;
        }
        const QList<MergeObject> members = sourceObject->toMany(name);
        // An empty source list leaves the target's members as they are, in both modes.
        if (members.isEmpty())
            continue;
        // Merging starts from what the target already has, replacing starts from nothing. With
        // source members A and B paired to A' and B', and a target holding A' and C, merging gives
        // A', C, B' while replacing gives A', B'. The contains test keeps a member from being
        // listed twice.
        QList<MergeObject> result = merge ? targetObject->toMany(name) : QList<MergeObject>();
        for (MergeObject member : members) {
            MergeObject mapped = mappedTargetObjectForSourceObject(member);
            TAVREL_ASSERT(
                mapped,
                u"Unable to find mapped object for source: %1"_s.arg(member->description()));
            if (!result.contains(mapped))
                result.append(mapped);
        }
        targetObject->setToMany(name, result);
    }
}

// Carries date and user over as one unit, and just when the source was modified later. A target
// without a valid date takes any valid source date; equal dates, or a source without a valid one,
// leave the target unchanged. Objects that are not VKTEntity on both sides are ignored.
void VKTMergeProjectAction::mergeModificationOfSourceObject(MergeObject sourceObject,
                                                            MergeObject targetObject)
{
    auto *source = dynamic_cast<VKTEntity *>(sourceObject);
    auto *target = dynamic_cast<VKTEntity *>(targetObject);
    if (!source || !target)
        return;
    if (source->modificationDate().isValid()
        && (!target->modificationDate().isValid()
            || source->modificationDate() > target->modificationDate())) {
        target->setModificationDate(source->modificationDate());
        target->setToOne(u"modifyingUser"_s,
                         mappedTargetObjectForSourceObject(source->toOne(u"modifyingUser"_s)));
    }
}

// Creates the target's copy of a comment, attaches it to the owner and pairs it with its source.
// The copy starts with the source's UUID, and m_addedComments remembers it so that mergeChanges
// can check that UUID later. Both users must already have pairs.
MergeObject VKTMergeProjectAction::copyComment(MergeObject sourceComment, MergeObject owner)
{
    MergeObject comment
        = Platform::ObjectStoreConvenience::createInContext(*m_targetContext, u"Comment"_s);
    copyAttributesFromSourceObject(sourceComment, comment);
    copyRelationshipsFromSourceObject(sourceComment, comment,
                                      { u"creatingUser"_s, u"modifyingUser"_s }, false);
    owner->addToMany(u"comments"_s, comment);
    registerMappingForSourceObject(sourceComment, comment);
    m_addedComments.append(comment);
    return comment;
}

// Makes the target term equal to the source term, working down through the sub-terms. Existing
// target terms are reused and overwritten by position rather than matched by content.
void VKTMergeProjectAction::mergeSourceQueryTerm(MergeObject sourceQueryTerm,
                                                 MergeObject targetQueryTerm)
{
    TAVREL_PARAMETER_ASSERT(sourceQueryTerm);
    TAVREL_PARAMETER_ASSERT(targetQueryTerm);
    copyAttributesFromSourceObject(sourceQueryTerm, targetQueryTerm);
    // Copied in replacing mode, so a reference the source term lacks is cleared on a reused target
    // term. Without that, a term that used to stand for a tag could keep the tag after becoming
    // one for a group.
    copyRelationshipsFromSourceObject(
        sourceQueryTerm, targetQueryTerm,
        { u"representedTag"_s, u"representedGroup"_s, u"owningTag"_s, u"owningGroup"_s }, false);
    registerMappingForSourceObject(sourceQueryTerm, targetQueryTerm);
    const QList<MergeObject> sourceSubTerms = sourceQueryTerm->toMany(u"subTerms"_s);
    QList<MergeObject> targetSubTerms = targetQueryTerm->toMany(u"subTerms"_s);
    // Brings the target's list to the source's length before recursing. With three source
    // sub-terms and one in the target, the one is reused and two are created; with one against
    // three, two are dropped from the list. Dropped terms are not deleted here: the clean-up at
    // the end of mergeChanges removes those that have neither an owner nor a super-term.
    if (targetSubTerms.size() > sourceSubTerms.size())
        targetSubTerms.resize(sourceSubTerms.size());
    while (targetSubTerms.size() < sourceSubTerms.size())
        targetSubTerms.append(
            Platform::ObjectStoreConvenience::createInContext(*m_targetContext, u"QueryTerm"_s));
    targetQueryTerm->setToMany(u"subTerms"_s, targetSubTerms);
    for (qsizetype i = 0; i < sourceSubTerms.size(); ++i)
        mergeSourceQueryTerm(sourceSubTerms.at(i), targetSubTerms.at(i));
}

// Fills an object that mergeChanges has already created and paired. Attributes come first, then
// the relationships that suit the kind, and comments last. Since all inserted objects are paired
// before any is filled, links, nodes and groups can refer to objects whose own change comes later
// in the list; quotations are the exception, as they need their document filled before them.
void VKTMergeProjectAction::applyInsertion(const VKTObjectChange &change)
{
    namespace Store = Platform::ObjectStoreConvenience;
    MergeObject source = change.sourceObject();
    MergeObject target = change.targetObject();
    copyAttributesFromSourceObject(source, target);
    const QString entity = source->entityName();
    if (dynamic_cast<VKTEntity *>(target)) {
        copyRelationshipsFromSourceObject(
            source, target, { u"creatingUser"_s, u"modifyingUser"_s, u"owner"_s }, false);
        // The project is set directly to m_targetProject instead of being looked up as the pair of
        // the source's project. Quotations, synchro list entries and links are left out.
        if (entity != u"Project"_s && entity != u"Quotation"_s && entity != u"SynchroListEntry"_s
            && !mergeIsLink(target) && target->entity().hasRelationship(u"project"_s))
            target->setToOne(u"project"_s, m_targetProject);
    }
    const QStringList ownedUsers { u"color"_s, u"creatingUser"_s, u"modifyingUser"_s, u"owner"_s };
    if (entity == u"Document"_s) {
        // The medium, its metadata and the layers are created here, not in the creation step,
        // because no change stands for them. Each copy is paired with its source at once, which is
        // how a quotation applied later finds the copy of its own layer.
        if (MergeObject medium = source->toOne(u"medium"_s)) {
            MergeObject newMedium = Store::createInContext(*m_targetContext, u"Medium"_s);
            copyAttributesFromSourceObject(medium, newMedium);
            copyRelationshipsFromSourceObject(medium, newMedium, ownedUsers, false);
            target->setToOne(u"medium"_s, newMedium);
            registerMappingForSourceObject(medium, newMedium);
            for (MergeObject metadatum : medium->toMany(u"metadata"_s)) {
                MergeObject newMetadatum
                    = Store::createInContext(*m_targetContext, u"MediumMetadatum"_s);
                copyAttributesFromSourceObject(metadatum, newMetadatum);
                newMedium->addToMany(u"metadata"_s, newMetadatum);
                registerMappingForSourceObject(metadatum, newMetadatum);
            }
        }
        for (MergeObject layer : source->toMany(u"layers"_s)) {
            MergeObject newLayer = Store::createInContext(*m_targetContext, u"Layer"_s);
            copyAttributesFromSourceObject(layer, newLayer);
            copyRelationshipsFromSourceObject(layer, newLayer, ownedUsers, false);
            target->addToMany(u"layers"_s, newLayer);
            registerMappingForSourceObject(layer, newLayer);
        }
    } else if (entity == u"Quotation"_s) {
        MergeObject layer = source->toOne(u"layer"_s);
        // Reads the layers of the document's pair, and for a new document these exist only once
        // its own insertion has been applied. The changes must therefore list a document before
        // its quotations. An empty list would leave layers.first() nothing to return, which
        // referencesAreResolvable rules out by asking for a layer.
        const QList<MergeObject> layers
            = mappedTargetObjectForSourceObject(layer->toOne(u"document"_s))->toMany(u"layers"_s);
        // The pair of its own layer where that is a layer of the document's pair (every layer
        // of a new document is paired), else one of them.
        MergeObject mapped = mappedTargetObjectForSourceObject(layer);
        target->setToOne(u"layer"_s, layers.contains(mapped) ? mapped : layers.first());
    } else if (entity == u"Tag"_s || entity == u"EntityGroup"_s) {
        QStringList keys { u"color"_s };
        // A group refers to its members through their pairs, so members inserted by the same merge
        // are found even if they are still empty at this point.
        if (entity == u"EntityGroup"_s)
            keys += { u"includedDocuments"_s, u"includedMemos"_s, u"includedTags"_s,
                      u"includedNetworks"_s };
        copyRelationshipsFromSourceObject(source, target, keys, false);
        // The new term is attached to its owner before it is filled. mergeSourceQueryTerm then
        // sets the owning tag or group again from the source term's own references.
        if (MergeObject term = source->toOne(u"queryTerm"_s)) {
            MergeObject newTerm = Store::createInContext(*m_targetContext, u"QueryTerm"_s);
            target->setToOne(u"queryTerm"_s, newTerm);
            mergeSourceQueryTerm(term, newTerm);
        }
    } else if (entity == u"Relation"_s) {
        copyRelationshipsFromSourceObject(source, target, { u"color"_s }, false);
    } else if (mergeIsLink(target)) {
        copyRelationshipsFromSourceObject(source, target,
                                          { u"source"_s, u"target"_s, u"relation"_s }, false);
    } else if (entity == u"SynchroList"_s) {
        copyRelationshipsFromSourceObject(source, target, { u"documents"_s }, false);
    } else if (entity == u"SynchroListEntry"_s) {
        copyRelationshipsFromSourceObject(source, target, { u"synchroList"_s }, false);
        // Where the source list holds its two sides the other way round from its pair, the
        // locators have to change places. An entry with locator1 = 5 and locator2 = 9 is stored
        // with 9 and 5. The swap works on the values already copied to the target, so it has to
        // come after the attributes.
        if (isReversedSourceSynchroList(source->toOne(u"synchroList"_s))) {
            const QVariant first = target->valueForKey(u"locator1"_s);
            target->setValueForKey(u"locator1"_s, target->valueForKey(u"locator2"_s));
            target->setValueForKey(u"locator2"_s, first);
        }
    } else if (mergeIsNode(target)) {
        copyRelationshipsFromSourceObject(source, target, { u"network"_s, u"representedEntity"_s },
                                          false);
    } else if (entity == u"Word"_s) {
        copyRelationshipsFromSourceObject(source, target, { u"wordList"_s }, false);
    }
    if (dynamic_cast<VKTEntity *>(target) && source->entity().hasRelationship(u"comments"_s)) {
        for (MergeObject comment : source->toMany(u"comments"_s))
            copyComment(comment, target);
    }
}

// Carries out one change that appliesChange has let through. Most types copy a few attributes or a
// single relationship from source to target. The strategy is consulted just for comments, since
// the other overwriting types do not get this far when the target is to be kept.
void VKTMergeProjectAction::applyChange(const VKTObjectChange &change, quint64 strategy)
{
    MergeObject source = change.sourceObject();
    MergeObject target = change.targetObject();
    // Copies the named attributes and skips those the target's entity does not have. Values are
    // passed on as they are, so an unset one in the source replaces what the target held.
    const auto take = [&](const QStringList &keys) {
        for (const QString &key : keys) {
            if (target->entity().hasAttribute(key))
                target->setValueForKey(key, source->valueForKey(key));
        }
    };
    // Concerns entries of a synchro list; for kinds without that relationship it is false. When it
    // is true, the source's second locator belongs to the target's first side and the other way
    // round.
    const bool reversed = source->entity().hasRelationship(u"synchroList"_s)
        && isReversedSourceSynchroList(source->toOne(u"synchroList"_s));
    switch (change.type()) {
    case VKTObjectChangeTypeInsertion:
        applyInsertion(change);
        break;
    case VKTObjectChangeTypeName:
        take({ u"name"_s });
        break;
    case VKTObjectChangeTypeNumber:
        take({ u"number"_s });
        break;
    case VKTObjectChangeTypeContent:
        take({ u"contentHandleUUIDData"_s, u"plainText"_s });
        break;
    case VKTObjectChangeTypeComment: {
        const CommentPairing pairing
            = pairComments(source->toMany(u"comments"_s), target->toMany(u"comments"_s));
        // Pairs are registered under every strategy, but their contents are overwritten only when
        // the source is taken. Source comments without a partner are added in both cases.
        for (const auto &[sourceComment, targetComment] : pairing.pairs) {
            registerMappingForSourceObject(sourceComment, targetComment);
            if (strategy != VKTMergeStrategyKeepTarget) {
                copyAttributesFromSourceObject(sourceComment, targetComment);
                copyRelationshipsFromSourceObject(sourceComment, targetComment,
                                                  { u"creatingUser"_s, u"modifyingUser"_s }, false);
            }
        }
        for (MergeObject sourceComment : pairing.sourceOnly)
            copyComment(sourceComment, target);
        break;
    }
    case VKTObjectChangeTypeGeoLocation:
        take({ u"latitude"_s, u"longitude"_s });
        break;
    case VKTObjectChangeTypeLocator:
        take({ u"locator"_s });
        break;
    case VKTObjectChangeTypeFirstLocator:
        target->setValueForKey(u"locator1"_s,
                               source->valueForKey(reversed ? u"locator2"_s : u"locator1"_s));
        break;
    case VKTObjectChangeTypeSecondLocator:
        target->setValueForKey(u"locator2"_s,
                               source->valueForKey(reversed ? u"locator1"_s : u"locator2"_s));
        break;
    case VKTObjectChangeTypeColor:
        copyRelationshipsFromSourceObject(source, target, { u"color"_s }, false);
        break;
    case VKTObjectChangeTypeQuery:
        // An existing term of the target is rewritten in place, otherwise a new one is created. If
        // the source has no query, the reference is cleared and the old term is left to the
        // clean-up in mergeChanges.
        if (MergeObject term = source->toOne(u"queryTerm"_s)) {
            MergeObject targetTerm = target->toOne(u"queryTerm"_s);
            if (!targetTerm) {
                targetTerm = Platform::ObjectStoreConvenience::createInContext(*m_targetContext,
                                                                               u"QueryTerm"_s);
                target->setToOne(u"queryTerm"_s, targetTerm);
            }
            mergeSourceQueryTerm(term, targetTerm);
        } else {
            target->setToOne(u"queryTerm"_s, nullptr);
        }
        break;
    case VKTObjectChangeTypeMembers:
        // Merging mode keeps the members that only the target has; replacing would drop them.
        copyRelationshipsFromSourceObject(source, target,
                                          { u"includedDocuments"_s, u"includedMemos"_s,
                                            u"includedTags"_s, u"includedNetworks"_s },
                                          true);
        break;
    case VKTObjectChangeTypeNodeLayout:
        take(VKTMergeProjectDetail::nodeLayoutKeys());
        break;
    case VKTObjectChangeTypeRelation:
        copyRelationshipsFromSourceObject(source, target, { u"relation"_s }, false);
        break;
    // Turns the target's link round by exchanging its own two ends, without reading the source.
    // Both ends are read before either is written, because the first assignment overwrites one of
    // them.
    case VKTObjectChangeTypeDirection: {
        MergeObject from = target->toOne(u"source"_s);
        MergeObject to = target->toOne(u"target"_s);
        target->setToOne(u"source"_s, to);
        target->setToOne(u"target"_s, from);
        break;
    }
    case VKTObjectChangeTypeLayoutDirection:
        take({ u"layoutDirection"_s });
        break;
    case VKTObjectChangeTypeLineStyle:
        take({ u"lineStyle"_s });
        break;
    case VKTObjectChangeTypeLineWidth:
        take({ u"lineWidth"_s });
        break;
    case VKTObjectChangeTypeShortName:
        take({ u"shortName"_s });
        break;
    case VKTObjectChangeTypeSymbolicName:
        take({ u"symbolicName"_s });
        break;
    case VKTObjectChangeTypeFormalType:
        take({ u"symmetric"_s, u"transitive"_s });
        break;
    case VKTObjectChangeTypeWordListType:
        take({ u"type"_s });
        break;
    case VKTObjectChangeTypeWordEnabled:
        take({ u"enabled"_s });
        break;
    case VKTObjectChangeTypeWordText:
        take({ u"text"_s });
        break;
    case VKTObjectChangeTypeRegularExpression:
        take({ u"regularExpression"_s });
        break;
    case VKTObjectChangeTypeWordComment:
        take({ u"plainTextComment"_s });
        break;
    default:
        break;
    }
}

// Runs the whole merge for one strategy. The order of the steps matters: references are checked
// while nothing has been written, pairs are registered before relationships are copied, uniqueness
// is judged when all objects carry their copied values, and query terms are cleaned up once the
// terms have their owners.
VKTActionResultPtr VKTMergeProjectAction::mergeChanges(quint64 strategy)
{
    namespace Store = Platform::ObjectStoreConvenience;
    // Before anything is written: every reference of what is applied must resolve.
    // A new document brings its layers and medium with it.
    QSet<MergeObject> inserted;
    for (const VKTObjectChangePtr &change : std::as_const(m_changes)) {
        if (change->type() != VKTObjectChangeTypeInsertion)
            continue;
        MergeObject source = change->sourceObject();
        inserted.insert(source);
        if (source->entityName() == u"Document"_s) {
            // Quotations and others may refer to these, yet they have no change of their own, so
            // they are announced here along with their document.
            for (MergeObject layer : source->toMany(u"layers"_s))
                inserted.insert(layer);
            if (MergeObject medium = source->toOne(u"medium"_s))
                inserted.insert(medium);
        }
    }
    QList<VKTObjectChangePtr> applied;
    // The loop writes nothing, so returning from it leaves the target as it was. The changes that
    // pass keep the order of m_changes, and the later steps depend on that order.
    for (const VKTObjectChangePtr &change : std::as_const(m_changes)) {
        if (!appliesChange(*change, strategy))
            continue;
        if (!referencesAreResolvable(*change, strategy, inserted)) {
            TAVREL_LOG(lcProjectMerge, Warning).noquote()
                << u"Unresolved reference of change: %1"_s.arg(change->description());
            return VKTActionResult::failureWithError(
                mergeError(localized("Unable to map objects."), QString()));
        }
        applied.append(change);
    }

    // 1. Creation: every new object exists and is paired before any is filled.
    for (const VKTObjectChangePtr &change : std::as_const(applied)) {
        if (change->type() != VKTObjectChangeTypeInsertion)
            continue;
        // The new object is stored in the change and registered as the pair. From here on the
        // change has a target like any other, and references to its source object can be mapped.
        MergeObject created
            = Store::createInContext(*m_targetContext, change->sourceObject()->entityName());
        change->setTargetObject(created);
        registerMappingForSourceObject(change->sourceObject(), created);
    }
    // 2. Application, in the order of the changes.
    m_addedComments.clear();
    for (const VKTObjectChangePtr &change : std::as_const(applied)) {
        applyChange(*change, strategy);
        if (mergeRecordsModification(change->type()))
            mergeModificationOfSourceObject(change->sourceObject(), change->targetObject());
    }
    // 3. Uniqueness.
    m_uuidCounts.clear();
    m_uuidsAsked.clear();
    m_numberCounts.clear();
    m_quotationNumbersByLayer.clear();
    m_quotationNumbersRead = false;
    // The name maps know the stored names: the names the open project was given since its last
    // save (in this context or the ones it descends from) are noted first, so that an inserted
    // object does not take one of them.
    QSet<QString> namedKinds;
    // Gathers the kinds in which this merge may bring in a name: by inserting an object, or by
    // taking over a changed name. Other kinds are spared the loop over all their objects below.
    for (const VKTObjectChangePtr &change : std::as_const(applied)) {
        const QString entity = change->targetObject()->entityName();
        if (VKTMergeProjectDetail::hasUniqueName(entity)
            && (change->type() == VKTObjectChangeTypeInsertion
                || (change->type() == VKTObjectChangeTypeName
                    && strategy != VKTMergeStrategyKeepTarget)))
            namedKinds.insert(entity);
    }
    for (const QString &entity : std::as_const(namedKinds)) {
        for (MergeObject object : Store::findAll(*m_targetContext, entity)) {
            auto *named = dynamic_cast<VKTEntity *>(object);
            if (!named || named->name().isEmpty())
                continue;
            if (const auto map = VKTEntityNameMap::entitiyNameMapWithType(
                    VKTResultTypeFromEntity(named), m_targetContext))
                map->noteEntityName(named->name(), named->objectID());
        }
    }
    // UUID data first, in the order of the changes (names and numbers read none of it): what
    // is asked for is known before the counts are read, so that they are read for those
    // values alone.
    QList<std::pair<MergeObject, QByteArray>> uuidChecks;
    // Notes an object for the UUID check without deciding anything yet. uuidCountsForEntity reads
    // the counts of a kind once, and just for the values noted in m_uuidsAsked; a value noted
    // after that reading would have no count and look free. The first choice is noted too, because
    // makeUUIDUniqueOfTargetObject may switch to it.
    const auto check = [&](MergeObject object, const QByteArray &firstChoice = QByteArray()) {
        if (!object->entity().hasAttribute(u"uuidData"_s))
            return;
        uuidChecks.append({ object, firstChoice });
        QSet<QByteArray> &asked = m_uuidsAsked[object->entityName()];
        asked.insert(object->valueForKey(u"uuidData"_s).toByteArray());
        if (!firstChoice.isEmpty())
            asked.insert(firstChoice);
    };
    for (const VKTObjectChangePtr &change : std::as_const(applied)) {
        if (change->type() != VKTObjectChangeTypeInsertion)
            continue;
        MergeObject target = change->targetObject();
        const QString entity = target->entityName();
        // The copy of an edited document and its quotations take UUIDs made from the source's
        // where theirs are taken, so that the same copy merged again pairs.
        if (!mergeIsNode(target) && entity != u"DeletedEntity"_s && entity != u"QueryTerm"_s)
            check(target,
                  change->sourceObject() ? copyUUIDForSourceObject(change->sourceObject())
                                         : QByteArray());
        if (entity == u"Document"_s) {
            // Layers and medium were created while the document was applied, so no change in this
            // loop has them as its target; they are reached through the document instead.
            QList<MergeObject> owned = target->toMany(u"layers"_s);
            if (MergeObject medium = target->toOne(u"medium"_s))
                owned.append(medium);
            for (MergeObject object : std::as_const(owned)) {
                check(object);
                for (MergeObject comment : object->toMany(u"comments"_s))
                    check(comment);
            }
            // The medium's metadata are copies too: a document that did not pair with the open
            // project's of its UUID brings metadata of their UUIDs.
            if (MergeObject medium = target->toOne(u"medium"_s)) {
                for (MergeObject metadatum : medium->toMany(u"metadata"_s))
                    check(metadatum);
            }
        }
        if (target->entity().hasRelationship(u"comments"_s)) {
            for (MergeObject comment : target->toMany(u"comments"_s))
                check(comment);
        }
    }
    // Comments a comment change added take unique UUIDs as well.
    for (MergeObject comment : std::as_const(m_addedComments))
        check(comment);
    for (const auto &[object, firstChoice] : std::as_const(uuidChecks))
        makeUUIDUniqueOfTargetObject(object, firstChoice);
    // Names and numbers are settled one change at a time, so an object sees what was given to
    // those before it. For changes other than insertions this happens only when the source's value
    // was taken, as otherwise the target still has its own.
    for (const VKTObjectChangePtr &change : std::as_const(applied)) {
        MergeObject target = change->targetObject();
        const QString entity = target->entityName();
        if (change->type() == VKTObjectChangeTypeInsertion) {
            if (VKTMergeProjectDetail::hasUniqueName(entity))
                makeNameUniqueOfTargetObject(target);
            if (mergeHasUniqueNumber(entity))
                makeNumberUniqueOfTargetObject(target);
        } else if (strategy != VKTMergeStrategyKeepTarget) {
            if (change->type() == VKTObjectChangeTypeName
                && VKTMergeProjectDetail::hasUniqueName(entity))
                makeNameUniqueOfTargetObject(target);
            if (change->type() == VKTObjectChangeTypeNumber && mergeHasUniqueNumber(entity))
                makeNumberUniqueOfTargetObject(target);
        }
    }
    // 4. Clean-up of query terms without owner.
    m_targetContext->processPendingChanges();
    // Looks at all query terms of the context, not just those touched by this merge. A term stays
    // if it has an owning tag, an owning group or a super-term; terms replaced by applyChange or
    // cut off by mergeSourceQueryTerm have none of these left.
    for (MergeObject term : Store::findAll(*m_targetContext, u"QueryTerm"_s)) {
        if (!term->toOne(u"owningTag"_s) && !term->toOne(u"owningGroup"_s)
            && !term->toOne(u"superTerm"_s))
            m_targetContext->deleteObject(term);
    }

    setPerformedChanges(applied);
    m_performedChangeNodes.clear();
    // The result tree is built anew from the root nodes; roots for which filterNodes gives nothing
    // are left out.
    for (const VKTObjectChangeNodePtr &root : std::as_const(m_rootNodes)) {
        if (VKTObjectChangeNodePtr kept = filterNodes(root))
            m_performedChangeNodes.append(kept);
    }
    return VKTActionResult::success();
}

// Gives the object a UUID that no other object of its kind holds. The counts include the object
// itself, so 1 means free and 2 means taken. Say a new object arrives with A, which an existing
// one has: A has count 2, drops to 1, and the first choice B is tried. If B then has count 1 it
// stays; if it has 2, B is given back and a random UUID follows.
void VKTMergeProjectAction::makeUUIDUniqueOfTargetObject(MergeObject target,
                                                         const QByteArray &firstChoice)
{
    if (!target->entity().hasAttribute(u"uuidData"_s))
        return;
    QHash<QByteArray, int> &counts = uuidCountsForEntity(target->entity());
    QByteArray uuid = target->valueForKey(u"uuidData"_s).toByteArray();
    // An object without a UUID gets a random one and is entered in the counts, since rows without
    // a value were not counted.
    if (uuid.isEmpty()) {
        uuid = VKTModelObject::dataFromUUID(QUuid::createUuid());
        target->setValueForKey(u"uuidData"_s, uuid);
        ++counts[uuid];
    }
    // Taken when another object of the kind holds it.
    bool chosen = firstChoice.isEmpty();
    // The first choice is tried at most once; chosen starts out true when there is none, so random
    // UUIDs are used straight away. Counts are adjusted on every turn so that the next object
    // checked sees the UUID given up and the one taken.
    while (counts.value(uuid) > 1) {
        --counts[uuid];
        uuid = chosen ? VKTModelObject::dataFromUUID(QUuid::createUuid()) : firstChoice;
        chosen = true;
        target->setValueForKey(u"uuidData"_s, uuid);
        ++counts[uuid];
    }
}

// Gives, for one kind, how many objects hold each UUID that was asked about. The result is cached
// under the entity's name for the rest of the run, and callers update it through the returned
// reference, so the rows are read once per kind.
QHash<QByteArray, int> &
VKTMergeProjectAction::uuidCountsForEntity(const Platform::EntityDescription &entity)
{
    const QString entityName = entity.name();
    auto found = m_uuidCounts.find(entityName);
    if (found != m_uuidCounts.end())
        return *found;
    // From the rows as the open project's context sees them (the objects made so far
    // included), without an object made for each: of the values the pass asks for, looked up
    // in the kind and its subentities.
    QHash<QByteArray, int> counts;
    QStringList kinds;
    QList<const Platform::EntityDescription *> pending { &entity };
    // Collects the entity and, level by level, all entities derived from it, so that a UUID held
    // by an object of a subentity counts as taken too.
    while (!pending.isEmpty()) {
        const Platform::EntityDescription *kind = pending.takeFirst();
        kinds.append(kind->name());
        pending += kind->subentities();
    }
    QSet<QByteArray> values = m_uuidsAsked.value(entityName);
    // The empty value gets in when an object without a UUID is noted. It is no UUID to look up,
    // and such objects receive a new one anyway.
    values.remove(QByteArray());
    Platform::Error error;
    const std::optional<QList<Platform::StoreRow>> rows
        = Platform::fetchDataRowsIncludingPendingChanges(m_targetContext, kinds, u"uuidData"_s,
                                                         values, &error);
    TAVREL_ASSERT(rows, u"Unabled to fetch object: %1"_s.arg(error.debugDescription()));
    counts.reserve(rows->size());
    for (const Platform::StoreRow &row : *rows) {
        const QByteArray uuid = row.values.value(u"uuidData"_s).toByteArray();
        if (!uuid.isEmpty())
            ++counts[uuid];
    }
    return *m_uuidCounts.insert(entityName, counts);
}

// Leaves a name alone if it is already clean and not borne by another object, and otherwise asks
// the naming rule for a unique one. A null name is skipped, while an empty one goes on to the
// rule.
void VKTMergeProjectAction::makeNameUniqueOfTargetObject(MergeObject target)
{
    auto *entity = dynamic_cast<VKTEntity *>(target);
    if (!entity || entity->name().isNull())
        return;
    Platform::ManagedObjectContext *context = entity->managedObjectContext();
    const std::shared_ptr<VKTEntityNameMap> map
        = VKTEntityNameMap::entitiyNameMapWithType(VKTResultTypeFromEntity(entity), context);
    // The rule answers its cleaned base where no other entity of the kind bears it, which is
    // what its map says: a name that is already clean and free stays, without the rule's read
    // of every entity whose name begins with it.
    const QString name = entity->name();
    const auto takenByAnother = [&] {
        const std::optional<QList<MergeObject>> bearers
            = map ? map->entitiesByName(name, context) : std::nullopt;
        // The object may itself be among the bearers, so it is left out of the comparison. Where
        // the map gives no answer, the name counts as not taken.
        return bearers
            && std::any_of(bearers->cbegin(), bearers->cend(),
                           [entity](MergeObject bearer) { return bearer != entity; });
    };
    // An empty name cleans to none (equal to it as a string), and the rule gives it the kind's
    // base name.
    const QString cleaned = VKTEntityNameRule::vkt_cleanedStringAccordingToEntityNameRule(name);
    if (cleaned.isNull() || cleaned != name || takenByAnother()) {
        const QString unique = VKTEntityNameRule(entity).uniqueNameWithBaseName(name);
        if (!unique.isNull() && unique != name)
            entity->setName(unique);
    }
    // Later questions of the same run see the name given here.
    if (map)
        map->noteEntityName(entity->name(), entity->objectID());
}

// Gives the object a new number if another one in the same scope has it. Quotations are counted
// per layer, documents across the project. With documents 1, 2 and 3 present, an inserted number 2
// has count 2 and becomes 4, one above the highest; an inserted 3 that follows then becomes 5.
// Gaps are not filled, and an object without a number is left without one.
void VKTMergeProjectAction::makeNumberUniqueOfTargetObject(MergeObject target)
{
    const QVariant value = target->valueForKey(u"number"_s);
    if (!value.isValid())
        return;
    const qint64 number = value.toLongLong();
    const bool quotation = target->entityName() == u"Quotation"_s;
    MergeObject scope = quotation ? target->toOne(u"layer"_s) : nullptr;
    NumberCounts &counts = numberCountsForScope(quotation, scope);
    if (counts.counts.value(number) <= 1)
        return;
    const qint64 next = counts.highest + 1;
    // The shared counts follow the change at once. The old number is free of its duplicate, so the
    // other holder keeps it when it is checked later, and raising the highest stops the next
    // duplicate from getting the same new number.
    --counts.counts[number];
    ++counts.counts[next];
    counts.highest = next;
    target->setValueForKey(u"number"_s, next);
}

// Returns the counts for one scope, reading them on first use. The key joins the flag with the
// layer, so documents use false with a null layer and share a single entry. Callers change the
// counts through the reference, which makes the cached copy, not the store, the valid one for the
// rest of the run.
VKTMergeProjectAction::NumberCounts &VKTMergeProjectAction::numberCountsForScope(bool quotations,
                                                                                 MergeObject layer)
{
    const auto key = std::make_pair(quotations, layer);
    auto found = m_numberCounts.find(key);
    if (found != m_numberCounts.end())
        return *found;
    if (quotations) {
        // The numbers of all quotations from their rows, as this context sees them, by layer,
        // read once when the first layer is asked for: a layer's quotations change their
        // numbers only after its counts were asked for. Reading the layers' quotations instead
        // would load each layer's list here, which its save then makes the context above read
        // as well.
        if (!m_quotationNumbersRead) {
            m_quotationNumbersRead = true;
            Platform::FetchRequest request(u"Quotation"_s);
            request.propertiesToFetch = { u"layer"_s, u"number"_s };
            Platform::Error error;
            const std::optional<QList<Platform::StoreRow>> rows
                = m_targetContext->fetchDictionariesIncludingPendingChanges(request, &error);
            TAVREL_ASSERT(rows, u"Unabled to fetch object: %1"_s.arg(error.debugDescription()));
            for (const Platform::StoreRow &row : *rows) {
                const QVariant owner = row.values.value(u"layer"_s);
                const QVariant value = row.values.value(u"number"_s);
                // A quotation without a layer or without a number belongs to no scope and can
                // collide with nothing.
                if (!owner.isValid() || !value.isValid())
                    continue;
                NumberCounts &counts = m_quotationNumbersByLayer[owner.value<Platform::ObjectID>()];
                const qint64 number = value.toLongLong();
                ++counts.counts[number];
                counts.highest = std::max(counts.highest, number);
            }
        }
        // The layer's counts are moved out of the intermediate table, since from now on the copy
        // in m_numberCounts is the one kept up to date. A layer without quotations, or no layer at
        // all, starts with empty counts.
        NumberCounts counts
            = layer ? m_quotationNumbersByLayer.take(layer->objectID()) : NumberCounts();
        return *m_numberCounts.insert(key, counts);
    }
    NumberCounts counts;
    const QList<MergeObject> objects
        = Platform::ObjectStoreConvenience::findAll(*m_targetContext, u"Document"_s);
    for (MergeObject object : objects) {
        // A deleted document no longer occupies its number.
        if (object->isDeleted())
            continue;
        const QVariant value = object->valueForKey(u"number"_s);
        if (!value.isValid())
            continue;
        const qint64 number = value.toLongLong();
        ++counts.counts[number];
        counts.highest = std::max(counts.highest, number);
    }
    return *m_numberCounts.insert(key, counts);
}

// The attributes that VKTObjectChangeTypeNodeLayout carries over as one group: position, size,
// stacking order and what the node shows.
const QStringList &VKTMergeProjectDetail::nodeLayoutKeys()
{
    static const QStringList keys { u"frameX"_s,
                                    u"frameY"_s,
                                    u"frameWidth"_s,
                                    u"frameHeight"_s,
                                    u"positionedManually"_s,
                                    u"resizedManually"_s,
                                    u"showsComment"_s,
                                    u"showsPreview"_s,
                                    u"zIndex"_s };
    return keys;
}

// Kinds listed here have their names made unique in mergeChanges, both on insertion and when a
// changed name is taken over. Documents and quotations are missing from the list; for them the
// number is made unique instead.
bool VKTMergeProjectDetail::hasUniqueName(const QString &entityName)
{
    static const QStringList names { u"Tag"_s,         u"Memo"_s,     u"Network"_s,
                                     u"EntityGroup"_s, u"Relation"_s, u"SynchroList"_s };
    return names.contains(entityName);
}
