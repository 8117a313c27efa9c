/*
 * Turns the flat list of merge changes into the tree of titled nodes and can prune such a tree to
 * the changes that were performed. Three passes over the same list pick out colors, entities with
 * their timestamps and network nodes, and word lists with their words. Each pass files changes by
 * object, sorts the objects and builds leaves under headings. A leaf carries a change and a
 * heading carries only a title and children, and the filter relies on this difference. The order
 * in which objects first appear in the list decides wherever sorting leaves a tie.
 */
#include "Common/NSString+VKTAdditions.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "Platform/Text/StringFormat.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "ProjectMerge/VKTMergeProjectAction.h"
#include "ProjectMerge/VKTMergeProjectAction_p.h"
#include "ProjectMerge/VKTObjectChangeNode.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace VKTMergeProjectDetail;

namespace {

using TreeObject = Platform::ManagedObject *;
using TreeChanges = QList<VKTObjectChangePtr>;

// Values filed by object, the objects in the order first seen.
template<typename Value> struct TreeOrderedFiling
{
    // Holds the same keys as the hash, each once. It is needed because a QHash iterates in no
    // dependable order, and the tree should follow the order of the changes.
    QList<TreeObject> objects;
    QHash<TreeObject, Value> values;

    // Creates an empty value on first access and records the object in both containers, so merely
    // reading through it adds an entry; lookups that must not do so go through values directly.
    // The returned reference should be used at once, since a later insertion may move the hash's
    // contents.
    Value &operator[](TreeObject object)
    {
        auto found = values.find(object);
        if (found == values.end()) {
            objects.append(object);
            found = values.insert(object, {});
        }
        return *found;
    }
    bool contains(TreeObject object) const { return values.contains(object); }
};

// Changes filed by object.
using TreeFiling = TreeOrderedFiling<TreeChanges>;
// A filing one level deeper: per object, its sub-objects with their changes.
using TreeNestedFiling = TreeOrderedFiling<TreeFiling>;

// One titled leaf per change of \a own.
QList<VKTObjectChangeNodePtr> treeLeaves(const VKTMergeProjectAction &action,
                                         const TreeChanges &own)
{
    QList<VKTObjectChangeNodePtr> leaves;
    leaves.reserve(own.size());
    for (const VKTObjectChangePtr &change : own) {
        auto leaf = std::make_shared<VKTObjectChangeNode>();
        leaf->setTitle(action.titleForChange(*change));
        // The change marks this node as a leaf and is what filterNodes checks against the
        // performed set.
        leaf->setChange(change);
        leaves.append(leaf);
    }
    return leaves;
}

// Lets sort descriptors read model objects: it resolves a key on an object and turns the result
// into something that can be compared.
class TreeKeyValueAccess : public Platform::KeyValueAccess
{
public:
    QVariant valueForKey(const QVariant &object, const QString &key) const override
    {
        // A descriptor may sort by the object itself, which is not a property to look up, so this
        // key is answered before any object is asked.
        if (key == QLatin1String("self"))
            return object;
        Platform::Object *target = Platform::objectFromVariant(object);
        if (!target)
            return {};
        const QVariant value = target->valueForKey(key);
        // A to-many value is unpacked into its elements, so the sorting works on plain values and
        // not on the relation wrapper.
        if (Platform::ToMany::isToMany(value))
            return Platform::ToMany::elements(value);
        return value;
    }
    QVariant comparableValue(const QVariant &value) const override
    {
        // Managed objects have no natural order, so their object IDs are compared in their place.
        if (auto *managed = Platform::objectCast<Platform::ManagedObject>(value))
            return QVariant::fromValue(managed->objectID());
        return value;
    }
};

// Returns the objects in the default order for the given kind. Where the kind defines no order, or
// there are fewer than two objects, the list comes back in the order it was given.
QList<TreeObject> treeSorted(const QList<TreeObject> &objects, const VKTResultType &resultType)
{
    const std::optional<QList<Platform::SortDescriptor>> order
        = VKTEntityGroupings::defaultSortDescriptorsForResultType(resultType);
    if (!order || objects.size() < 2)
        return objects;
    QVariantList values;
    values.reserve(objects.size());
    for (TreeObject object : objects)
        values.append(Platform::objectVariant(object));
    // The accessor has no state, so one shared instance serves every call.
    static const TreeKeyValueAccess access;
    Platform::SortDescriptor::sortObjects(values, *order, access);
    QList<TreeObject> sorted;
    sorted.reserve(values.size());
    for (const QVariant &value : std::as_const(values))
        sorted.append(Platform::objectCast<Platform::ManagedObject>(value));
    return sorted;
}

// True for an object whose only change is its own insertion or deletion. That leaf's title already
// names the object, so a heading above it would say the same twice. A lone change of another type,
// such as "Changed content", does not name the object and still needs the heading. An empty list
// gives false, which keeps objects that appear only because of their sub-objects.
bool treeIsSingleLeaf(const TreeChanges &changes)
{
    return changes.size() == 1
        && (changes.first()->type() == VKTObjectChangeTypeInsertion
            || changes.first()->type() == VKTObjectChangeTypeDeletion);
}

VKTObjectChangeNodePtr treeHeading(const QString &title, const QList<VKTObjectChangeNodePtr> &nodes)
{
    auto heading = std::make_shared<VKTObjectChangeNode>();
    heading->setTitle(title);
    heading->setChildren(nodes);
    return heading;
}

// Lets everything through that is not a relation, including null, so it can be asked about either
// side of a change. Relations pass only when they join two tags or two quotations.
bool treeIsShownRelation(Platform::ManagedObject *object)
{
    auto *relation = dynamic_cast<VKTRelation *>(object);
    if (!relation)
        return true;
    const quint64 type = relation->relationTypeValue();
    return type == VKTRelationTypeTagTag || type == VKTRelationTypeQuotationQuotation;
}

// Kinds: entity type and item type ascending, then link and relation type descending.
bool treeKindLess(const VKTResultType &a, const VKTResultType &b)
{
    // Entity types run upwards but link and relation types run downwards, so special kinds precede
    // the general one: among links, type 3 (Codings) comes before type 0 (Links). Both values must
    // be equal before the next is compared, or the order would not be valid for sorting.
    if (a.entityType != b.entityType)
        return a.entityType < b.entityType;
    if (a.itemEntityType != b.itemEntityType)
        return a.itemEntityType < b.itemEntityType;
    if (a.linkType != b.linkType)
        return a.linkType > b.linkType;
    return a.relationType > b.relationType;
}

} // namespace

// The order of the three calls is the order of the top-level nodes. Each pass receives all changes
// and ignores those it does not handle. The color and word list passes add at most one root, the
// entity pass one for each kind.
void VKTMergeProjectAction::calculateChangeNodes()
{
    QList<VKTObjectChangeNodePtr> nodes = calculateChangeNodesForColorChanges(m_changes);
    nodes += calculateChangeNodesForEntityChanges(m_changes);
    nodes += calculateChangeNodesForWordListChanges(m_changes);
    setRootNodes(nodes);
}

QList<VKTObjectChangeNodePtr> VKTMergeProjectAction::calculateChangeNodesForColorChanges(
    const QList<VKTObjectChangePtr> &changes) const
{
    // The leaves of \a changes, in order.
    TreeFiling colors;
    for (const VKTObjectChangePtr &change : changes) {
        // The target is preferred and the source is used only if the target is not a color, as
        // with an insertion that has no target. Changes with the same target are thus gathered
        // under one key.
        auto *color = dynamic_cast<VKTColor *>(change->targetObject());
        if (!color)
            color = dynamic_cast<VKTColor *>(change->sourceObject());
        if (!color)
            continue;
        colors[color].append(change);
    }
    if (colors.objects.isEmpty())
        return {};
    QList<TreeObject> ordered = colors.objects;
    // The comparator gives a signed result, so it is compared with zero to obtain the less-than
    // that the sort expects. The static casts are sound because only VKTColor objects were filed.
    const auto compare = VKTColor::hueComparator();
    std::stable_sort(ordered.begin(), ordered.end(), [&compare](TreeObject a, TreeObject b) {
        return compare(static_cast<VKTColor *>(a), static_cast<VKTColor *>(b)) < 0;
    });
    QList<VKTObjectChangeNodePtr> nodes;
    nodes.reserve(ordered.size());
    for (TreeObject color : std::as_const(ordered)) {
        const TreeChanges own = colors.values.value(color);
        const QList<VKTObjectChangeNodePtr> leaves = treeLeaves(*this, own);
        // A color that was just added or deleted stands as a bare leaf. Otherwise it gets a
        // heading with the number of its changes: two changes to Red give "Color Red (2)".
        if (treeIsSingleLeaf(own))
            nodes.append(leaves.first());
        else
            nodes.append(treeHeading(
                Platform::stringWithFormat(localized("Color %@ (%lu)"),
                                           { static_cast<VKTColor *>(color)->name(),
                                             QVariant::fromValue(quint64(own.size())) }),
                leaves));
    }
    // Counts colors, not changes: three colors with five changes between them give "Colors (3)".
    return { treeHeading(Platform::stringWithFormat(localized("Colors (%lu)"),
                                                    { QVariant::fromValue(quint64(nodes.size())) }),
                         nodes) };
}

// First files every change under its kind, its transcript or its network, then completes the list
// of kinds and builds one root for each. Timestamps and nodes do not become roots of their own but
// hang below the object that owns them.
QList<VKTObjectChangeNodePtr> VKTMergeProjectAction::calculateChangeNodesForEntityChanges(
    const QList<VKTObjectChangePtr> &changes) const
{
    // Keyed by the byte form of the kind, with the list beside it keeping the kinds themselves for
    // sorting and titles.
    QHash<QByteArray, TreeFiling> entitiesByKind;
    QList<VKTResultType> kinds;
    TreeNestedFiling timestamps;
    TreeNestedFiling nodesByNetwork;

    for (const VKTObjectChangePtr &change : changes) {
        TreeObject source = change->sourceObject();
        TreeObject target = change->targetObject();
        auto *entry = dynamic_cast<VKTSynchroListEntry *>(target);
        if (!entry)
            entry = dynamic_cast<VKTSynchroListEntry *>(source);
        // Tested before the general entity case, so that a timestamp is filed under its transcript
        // even if it also counts as an entity.
        if (entry) {
            // Both keys are passed through mappedOrSelf, so changes whose lists or entries resolve
            // to the same object share a branch.
            TreeObject list = mappedOrSelf(entry->toOne(u"synchroList"_s));
            timestamps[list][mappedOrSelf(entry)].append(change);
            continue;
        }
        if (dynamic_cast<VKTEntity *>(source) || dynamic_cast<VKTEntity *>(target)) {
            // One relation of a type that is not shown, on either side, is enough to leave the
            // change out of the tree.
            if (!treeIsShownRelation(source) || !treeIsShownRelation(target))
                continue;
            TreeObject entity = target ? target : source;
            const VKTResultType kind = VKTResultTypeFromEntity(entity);
            const QByteArray key = VKTResultTypeBoxing::bytesWithResultType(kind);
            // Has to come before the filing below, because the subscript inserts the key and the
            // kind would then never be recorded.
            if (!entitiesByKind.contains(key))
                kinds.append(kind);
            entitiesByKind[key][entity].append(change);
            continue;
        }
        auto *node = dynamic_cast<VKTNode *>(target);
        if (!node)
            node = dynamic_cast<VKTNode *>(source);
        if (node) {
            TreeObject network = mappedOrSelf(node->toOne(u"network"_s));
            TreeObject represented = mappedOrSelf(node->representedEntity());
            nodesByNetwork[network][represented].append(change);
        }
    }

    const VKTResultType networks = VKTResultTypeWithEntityType(VKTEntityTypeNetwork);
    const VKTResultType transcripts = VKTResultTypeWithEntityType(VKTEntityTypeSynchroList);
    // A network can be listed because of its nodes alone. Its kind was not recorded above in that
    // case and is added here, or the node changes would have no root. The same holds for
    // transcripts and their timestamps.
    if (!nodesByNetwork.objects.isEmpty() && !kinds.contains(networks))
        kinds.append(networks);
    if (!timestamps.objects.isEmpty() && !kinds.contains(transcripts))
        kinds.append(transcripts);
    if (kinds.isEmpty())
        return {};
    std::stable_sort(kinds.begin(), kinds.end(), treeKindLess);

    const auto leavesFor = [this](const TreeChanges &own) { return treeLeaves(*this, own); };

    QList<VKTObjectChangeNodePtr> roots;
    for (const VKTResultType &kind : std::as_const(kinds)) {
        // Yields an empty filing for a kind that was added only for the sake of sub-objects.
        const TreeFiling filed
            = entitiesByKind.value(VKTResultTypeBoxing::bytesWithResultType(kind));
        QList<TreeObject> objects = filed.objects;
        const bool isNetworks = kind == networks;
        const bool isTranscripts = kind == transcripts;
        // Adds owners that have no change of their own, skipping those already listed, so that no
        // object appears twice.
        const auto addObjects = [&objects, &filed](const QList<TreeObject> &more) {
            for (TreeObject object : more) {
                if (!filed.contains(object) && !objects.contains(object))
                    objects.append(object);
            }
        };
        if (isNetworks)
            addObjects(nodesByNetwork.objects);
        if (isTranscripts)
            addObjects(timestamps.objects);
        // Sorted only after the owners were added, so that they take their place among the changed
        // objects and do not trail behind them.
        objects = treeSorted(objects, kind);

        QList<VKTObjectChangeNodePtr> objectNodes;
        for (TreeObject object : std::as_const(objects)) {
            const TreeChanges own = filed.values.value(object);
            // An inserted or deleted object ends here as one leaf, and changes of its timestamps
            // or nodes are not listed below it.
            if (treeIsSingleLeaf(own)) {
                objectNodes += leavesFor(own);
                continue;
            }
            QList<VKTObjectChangeNodePtr> children = leavesFor(own);
            // Timestamps of a transcript, node changes of a network: one level further down.
            const auto addSubBranch = [&](const TreeNestedFiling &nested, bool forNodes) {
                const auto found = nested.values.constFind(object);
                if (found == nested.values.cend())
                    return;
                for (TreeObject sub : treeSorted(found->objects, kind)) {
                    const TreeChanges subChanges = found->values.value(sub);
                    if (treeIsSingleLeaf(subChanges))
                        children += leavesFor(subChanges);
                    else
                        children.append(treeHeading(forNodes
                                                        ? titleForNodeEntity(sub, subChanges.size())
                                                        : titleForEntity(sub, subChanges.size()),
                                                    leavesFor(subChanges)));
                }
            };
            if (isTranscripts)
                addSubBranch(timestamps, false);
            if (isNetworks)
                addSubBranch(nodesByNetwork, true);
            objectNodes.append(treeHeading(titleForEntity(object, own.size()), children));
        }
        // Each object contributed exactly one node, so the size is the number of objects and not
        // of changes.
        roots.append(
            treeHeading(titleForResultType(kind, quint64(objectNodes.size())), objectNodes));
    }
    return roots;
}

// Builds one root for all stop and go lists, with the changes of a list first and its changed
// words after them.
QList<VKTObjectChangeNodePtr> VKTMergeProjectAction::calculateChangeNodesForWordListChanges(
    const QList<VKTObjectChangePtr> &changes) const
{
    TreeFiling listChanges;
    TreeNestedFiling wordChanges;
    // Collects every list once, whether it was changed itself or only through its words; neither
    // filing alone would hold them all.
    QList<TreeObject> lists;
    for (const VKTObjectChangePtr &change : changes) {
        TreeObject source = change->sourceObject();
        TreeObject target = change->targetObject();
        if (dynamic_cast<VKTWordList *>(target) || dynamic_cast<VKTWordList *>(source)) {
            TreeObject list = dynamic_cast<VKTWordList *>(target) ? target : source;
            listChanges[list].append(change);
            if (!lists.contains(list))
                lists.append(list);
            continue;
        }
        auto *word = dynamic_cast<VKTWord *>(target);
        if (!word)
            word = dynamic_cast<VKTWord *>(source);
        if (!word)
            continue;
        // A word is filed under the list it belongs to. The result may be null, and the helpers
        // for name and type below allow for that.
        TreeObject list = mappedOrSelf(word->toOne(u"wordList"_s));
        wordChanges[list][word].append(change);
        if (!lists.contains(list))
            lists.append(list);
    }
    if (lists.isEmpty())
        return {};
    const auto listName = [](TreeObject list) {
        return list ? list->valueForKey(u"name"_s).toString() : QString();
    };
    const auto listType
        = [](TreeObject list) { return list ? list->valueForKey(u"type"_s).toULongLong() : 0; };
    // Higher types come first, so go lists (type 2) precede stop lists, and a missing list counts
    // as type 0 with an empty name. Within a type the names decide, regardless of case.
    std::stable_sort(lists.begin(), lists.end(), [&](TreeObject a, TreeObject b) {
        if (listType(a) != listType(b))
            return listType(a) > listType(b);
        return VKTAdditions::vkt_localizedStandardCaseInsensitiveCompare(listName(a), listName(b))
            < 0;
    });

    const auto leavesFor = [this](const TreeChanges &own) { return treeLeaves(*this, own); };
    QList<VKTObjectChangeNodePtr> nodes;
    for (TreeObject list : std::as_const(lists)) {
        const TreeChanges own = listChanges.values.value(list);
        // As with entities, a list that was only added or deleted is a single leaf, and its words
        // are not broken out.
        if (treeIsSingleLeaf(own)) {
            nodes += leavesFor(own);
            continue;
        }
        QList<VKTObjectChangeNodePtr> children = leavesFor(own);
        // Looks up without inserting. No entry means that only the list itself changed, and the
        // heading is built from its own leaves.
        const auto words = wordChanges.values.constFind(list);
        if (words != wordChanges.values.cend()) {
            QList<TreeObject> ordered = words->objects;
            const auto text
                = [](TreeObject word) { return word->valueForKey(u"text"_s).toString(); };
            std::stable_sort(ordered.begin(), ordered.end(), [&](TreeObject a, TreeObject b) {
                return VKTAdditions::vkt_localizedStandardCaseInsensitiveCompare(text(a), text(b))
                    < 0;
            });
            for (TreeObject word : std::as_const(ordered)) {
                // Never empty, since a word is filed only together with a change.
                const TreeChanges wordOwn = words->values.value(word);
                if (treeIsSingleLeaf(wordOwn))
                    children += leavesFor(wordOwn);
                else
                    children.append(
                        treeHeading(titleForWord(static_cast<VKTWord *>(word), wordOwn.size()),
                                    leavesFor(wordOwn)));
            }
        }
        // A dynamic_cast is used because the list may be null, which titleForWordList accepts.
        nodes.append(
            treeHeading(titleForWordList(dynamic_cast<VKTWordList *>(list), own.size()), children));
    }
    return { treeHeading(Platform::stringWithFormat(localized("Stop and Go Lists (%lu)"),
                                                    { QVariant::fromValue(quint64(nodes.size())) }),
                         nodes) };
}

// Prunes a tree from the bottom up and returns the node itself, or null when nothing in it was
// performed. The nodes are altered in place and not copied, so whoever else holds the tree sees it
// shrink as well.
VKTObjectChangeNodePtr VKTMergeProjectAction::filterNodes(const VKTObjectChangeNodePtr &node) const
{
    if (!node)
        return nullptr;
    // Membership is by address, so the tree has to carry the very change objects that were
    // recorded as performed; an equal copy would not be found.
    if (node->change() && !m_performedSet.contains(node->change().get()))
        return nullptr;
    // A heading that never had children is dropped here. One that loses all its children is caught
    // further down, after the recursion.
    if (!node->change() && node->children().isEmpty())
        return nullptr;
    if (!node->children().isEmpty()) {
        // The survivors are gathered apart and set only after the loop, so the list being walked
        // is not altered meanwhile.
        QList<VKTObjectChangeNodePtr> kept;
        for (const VKTObjectChangeNodePtr &child : node->children()) {
            if (VKTObjectChangeNodePtr survivor = filterNodes(child))
                kept.append(survivor);
        }
        // Applies to headings only: a node with a performed change stays even if none of its
        // children survive.
        if (!node->change() && kept.isEmpty())
            return nullptr;
        node->setChildren(kept);
    }
    return node;
}
