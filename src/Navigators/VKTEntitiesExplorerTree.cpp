/*
 * Decides what an entity explorer lists below each object and which title and icon a row gets.
 * childrenOfObject() is the entry: with no object it gives the roots of the view mode, otherwise
 * it picks a rule by the object's kind. Entities and associations found that way go through
 * filters, search text and sorting. Associations, pairs and document markers come from pools, so
 * that equal ones are the same object on each call and rows can be matched by identity. In
 * co-occurrence mode query terms are cached by pair and carried from one refresh to the next.
 */
#include "Navigators/VKTEntitiesExplorerTree.h"

#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTTupleKey.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityAssociation.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "Platform/Text/StringFormat.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTDocument+VKTQueries.h"
#include "Query/VKTEntityGroup+VKTQueries.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "Query/VKTTag+VKTQueries.h"

#include <map>

using namespace Qt::StringLiterals;

namespace VKTEntitiesExplorerKindItems {

QStringList all()
{
    // A project's rows appear in this order, and isKindItem() accepts just these strings, so a new
    // kind must be added here to be listed or recognised.
    return { documents, tags,       memos,         networks,    documentGroups,
             tagGroups, memoGroups, networkGroups, synchroLists };
}

bool isKindItem(const QVariant &object)
{
    // The type is tested first because toString() also turns other variants, such as numbers, into
    // text.
    return object.metaType() == QMetaType::fromType<QString>() && all().contains(object.toString());
}

} // namespace VKTEntitiesExplorerKindItems

namespace {

// These two differ so that the markers of one document in its two stages get different hashes.
constexpr quint64 firstStageSalt = 0x8109A27EBull;
constexpr quint64 laterStageSalt = 0x17A69E23Bull;

VKTResultType typeOf(VKTEntityType entityType)
{
    return VKTResultTypeWithEntityType(entityType);
}

// A pair key of view mode 2, kept by the tree so that equal pairs are one object.
class PairObject : public Platform::Object
{
    TAVREL_OBJECT(PairObject, Platform::Object)
public:
    explicit PairObject(const VKTTupleKey &key)
        : key(key)
    { }
    QString description() const override { return key.description(); }
    VKTTupleKey key;
};

const Platform::ObjectClass &PairObject::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<PairObject>(u"VKTEntitiesExplorerPairKey"_s).build();
    return info;
}

const Platform::KeyValueAccess &entityKeyValueAccess()
{
    // Lets the sort descriptors read values by key. Something that is not an object gives an
    // invalid variant.
    static const Platform::FunctionKeyValueAccess access(
        [](const QVariant &object, const QString &key) {
            Platform::Object *target = Platform::objectFromVariant(object);
            return target ? target->valueForKey(key) : QVariant();
        });
    return access;
}

// T must derive from VKTEntity and be fully defined for the pointer conversion to compile. Null
// entries are dropped here, so the lists passed on to filtering hold none.
template<class T> QList<VKTEntity *> asEntities(const QList<T *> &objects)
{
    QList<VKTEntity *> entities;
    entities.reserve(objects.size());
    for (T *object : objects) {
        if (object)
            entities.append(object);
    }
    return entities;
}

// The root operations of a query term's sub-terms that list themselves, those whose own
// children are listed, and the same-operation chains that are flattened.
bool listsItself(quint64 operation)
{
    switch (operation) {
    case VKTQueryOperationUndefined:
    case VKTQueryOperationComplement:
    case VKTQueryOperationAllDescendants:
    case VKTQueryOperationAllAncestors:
    case VKTQueryOperationSiblings:
    case VKTQueryOperationCooccurrence:
    case VKTQueryOperationEncloses:
    case VKTQueryOperationIsEnclosedBy:
    case VKTQueryOperationOverlapsAtStart:
    case VKTQueryOperationOverlapsAtEnd:
    case VKTQueryOperationFollows:
    case VKTQueryOperationPrecedes:
    case VKTQueryOperationEmpty:
        return true;
    // Set operations end up here and are caught by isSetOperation(). An operation that neither of
    // these functions nor VKTQueryOperationIsIdentity() accepts leaves its sub-term out of the
    // rows.
    default:
        return false;
    }
}

// A sub-term with one of these operations is a row of its own under a term with another operation,
// and is dissolved into its parts under a term with the same one.
bool isSetOperation(quint64 operation)
{
    return operation == VKTQueryOperationIntersection || operation == VKTQueryOperationUnion
        || operation == VKTQueryOperationExactlyOneOf;
}

} // namespace

// ---------------------------------------------------------------------------------------------

const Platform::ObjectClass &VKTEntitiesExplorerAdocObject::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTEntitiesExplorerAdocObject>(
                                 u"VKTEntitiesExplorerAdocObject"_s)
                                 .readOnly(u"document"_s, &VKTEntitiesExplorerAdocObject::document)
                                 .build();
    return info;
}

VKTEntitiesExplorerAdocObject::VKTEntitiesExplorerAdocObject(VKTDocument *document, bool firstStage)
    : m_document(document)
    , m_firstStage(firstStage)
{
    TAVREL_ASSERT(document != nullptr, Platform::invalidParameterMessage("document"));
    // Taken from the document's address once, so the hash needs no living document afterwards.
    m_storedHash
        = quint64(qHash(quintptr(document))) ^ (firstStage ? firstStageSalt : laterStageSalt);
}

VKTDocument *VKTEntitiesExplorerAdocObject::document() const
{
    return m_document.data();
}

bool VKTEntitiesExplorerAdocObject::isEqual(const VKTEntitiesExplorerAdocObject &other) const
{
    if (&other == this)
        return true;
    // Once its document is gone, a marker equals nothing but itself: two markers without documents
    // must not pass for the same row.
    VKTDocument *own = document();
    return own && own == other.document() && m_firstStage == other.m_firstStage;
}

QString VKTEntitiesExplorerAdocObject::description() const
{
    VKTDocument *own = document();
    return u"VKTEntitiesExplorerAdocObject{document=%1, firstStage=%2}"_s.arg(
        own ? own->name() : u"nil"_s, m_firstStage ? u"YES"_s : u"NO"_s);
}

// ---------------------------------------------------------------------------------------------

struct VKTEntitiesExplorerTree::Pools
{
    // Associations by their equality (the same two IDs in the same order, or the same directed
    // link); a row's object stays alive while the tree lives.
    std::multimap<size_t, std::shared_ptr<VKTEntityAssociation>> associations;
    // The stage is part of the key, since one document may be shown both as a recording with rows
    // below it and as a transcript without.
    QHash<QPair<VKTDocument *, bool>, std::shared_ptr<VKTEntitiesExplorerAdocObject>> adocs;
    QHash<VKTTupleKey, std::shared_ptr<PairObject>> pairs;
};

VKTEntitiesExplorerTree::VKTEntitiesExplorerTree(VKTProject *project,
                                                 Platform::ManagedObjectContext *context,
                                                 VKTEntitiesExplorerViewMode viewMode)
    : m_project(project)
    , m_context(context)
    , m_viewMode(viewMode)
    , m_pools(std::make_unique<Pools>())
{ }

// Defined here because the unique_ptr needs the complete Pools type to delete it.
VKTEntitiesExplorerTree::~VKTEntitiesExplorerTree() = default;

VKTProject *VKTEntitiesExplorerTree::project() const
{
    return m_project.data();
}

// A list set here, even an empty one, becomes the roots as it stands: childrenOfObject() applies
// neither filters nor search text nor sorting to it. With std::nullopt the view mode chooses the
// roots again.
void VKTEntitiesExplorerTree::setRootEntities(const std::optional<QList<VKTEntity *>> &entities)
{
    m_rootEntities = entities;
}

void VKTEntitiesExplorerTree::setConcreteEntityFilters(
    const QList<std::shared_ptr<VKTConcreteEntityFilter>> &filters)
{
    m_filters = filters;
    // Resets the optional itself, which means "not built yet", so the next quotationsFilterTerm()
    // walks the new filters.
    m_quotationsFilterTerm.reset();
    m_cachedTerms.clear();
    m_previousCachedTerms.clear();
}

void VKTEntitiesExplorerTree::beginRefresh()
{
    // Only this mode reaches pairTerm(), so the others have no terms to carry over.
    if (m_viewMode != VKTEntitiesExplorerViewModeCodeCooccurrence)
        return;
    // The last round's terms step aside and the cache starts empty. pairTerm() brings a term back
    // when its pair is asked for. If P1, P2 and P3 were cached and only P1 and P3 are asked for,
    // P2 is gone after endRefresh().
    m_previousCachedTerms = std::exchange(m_cachedTerms, {});
    m_cachedTerms.reserve(m_previousCachedTerms.size());
    // Called for its side effect: the combined term is built now, before any children are
    // requested.
    quotationsFilterTerm();
}

void VKTEntitiesExplorerTree::endRefresh()
{
    m_previousCachedTerms.clear();
}

std::shared_ptr<VKTComputationQueryTerm> VKTEntitiesExplorerTree::quotationsFilterTerm()
{
    // A stored null pointer is an answer too: it says that no term applies, and it is returned
    // without walking the filters again.
    if (m_quotationsFilterTerm)
        return *m_quotationsFilterTerm;
    const VKTResultType quotations = typeOf(6);
    VKTEphemeralQueryTermPointer combined;
    for (const auto &filter : std::as_const(m_filters)) {
        if (!filter || !(filter->resultType() == quotations))
            continue;
        VKTEphemeralQueryTermPointer term = filter->queryTerm();
        if (!term)
            continue;
        // Terms are folded from the left: a single one is used unwrapped, and F1, F2, F3 become a
        // term over F3 and the term over F1 and F2.
        if (!combined) {
            combined = term;
            continue;
        }
        auto intersection = VKTEphemeralQueryTerm::make();
        intersection->setResultType(quotations);
        intersection->setOperation(22);
        intersection->setSubTerms({ combined, term });
        combined = intersection;
    }
    // Built once for the combined term. Without a context the result is null, and that null is
    // kept until the filters are set again.
    m_quotationsFilterTerm = combined && m_context
        ? combined->computationQueryTermForManagedObjectContext(m_context)
        : nullptr;
    return *m_quotationsFilterTerm;
}

// ---------------------------------------------------------------------------------------------
// Filtering and sorting

std::optional<QSet<VKTEntity *>>
VKTEntitiesExplorerTree::filteredEntitiesWithResultType(const VKTResultType &type)
{
    // For type 14 the document filters (type 3) are evaluated, and the allowed documents are
    // turned into transcripts at the end.
    const bool synchroLists = type.entityType == 14;
    const VKTResultType wanted = synchroLists ? typeOf(3) : type;
    // std::nullopt says that no filter applied and everything passes, while an empty set says that
    // filters applied and nothing passes. Callers must keep the two apart.
    std::optional<QSet<VKTEntity *>> allowed;
    for (const auto &filter : std::as_const(m_filters)) {
        if (!filter || !(filter->resultType() == wanted) || !m_context)
            continue;
        VKTEphemeralQueryTermPointer term = filter->queryTerm();
        if (!term)
            continue;
        const QSet<VKTEntity *> result
            = term->computationQueryTermForManagedObjectContext(m_context)->result();
        // The first result is taken whole, since intersecting with an empty start would leave
        // nothing. Results {a, b, c} and {b, c, d} leave {b, c}.
        if (!allowed)
            allowed = result;
        else
            allowed->intersect(result);
    }
    if (!synchroLists || !allowed)
        return allowed;
    // A transcript counts when every one of its documents is allowed by every filter.
    QSet<VKTEntity *> transcripts;
    for (VKTEntity *entity : std::as_const(*allowed)) {
        auto *document = Platform::objectCast<VKTDocument>(Platform::objectVariant(entity));
        if (!document)
            continue;
        for (VKTSynchroList *list : document->synchroLists()) {
            const QList<VKTDocument *> members = list->documents();
            // With documents d1 and d2 in a list and only d1 allowed, the list is reached through
            // d1 but rejected because of d2. If both are allowed it is reached twice, and the set
            // keeps it once.
            const bool all = std::all_of(members.begin(), members.end(),
                                         [&](VKTDocument *d) { return allowed->contains(d); });
            if (all)
                transcripts.insert(list);
        }
    }
    return transcripts;
}

// Without search text everything matches, even a null entity. With text, an entity without a name
// never matches. Both sides are lowered, so "INT" finds "Interview".
bool VKTEntitiesExplorerTree::matchesSearch(const VKTEntity *entity) const
{
    if (m_searchString.isEmpty())
        return true;
    if (!entity)
        return false;
    const QString name = entity->name();
    return !name.isEmpty() && name.toLower().contains(m_searchString.toLower());
}

QSet<VKTEntity *> VKTEntitiesExplorerTree::filterEntities(const QSet<VKTEntity *> &entities,
                                                          const VKTResultType &type)
{
    QSet<VKTEntity *> kept = entities;
    // Without a filter for the type the set stays whole; only a set that is present, even an empty
    // one, narrows it.
    if (const auto allowed = filteredEntitiesWithResultType(type))
        kept.intersect(*allowed);
    if (!m_searchString.isEmpty()) {
        // erase() returns the next position, so the iterator is advanced by hand only when the
        // entity stays.
        for (auto it = kept.begin(); it != kept.end();) {
            if (matchesSearch(*it))
                ++it;
            else
                it = kept.erase(it);
        }
    }
    return kept;
}

QList<VKTEntityAssociation *>
VKTEntitiesExplorerTree::filterEntityAssociations(const QList<VKTEntityAssociation *> &associations,
                                                  const VKTResultType &targetType)
{
    // Fetched once before the loop, because each call evaluates the filters' query terms anew.
    const auto allowed = filteredEntitiesWithResultType(targetType);
    QList<VKTEntityAssociation *> kept;
    for (VKTEntityAssociation *association : associations) {
        auto *target = association
            ? Platform::objectCast<VKTEntity>(Platform::objectVariant(association->target()))
            : nullptr;
        // A row needs an entity to show, so an association without a target, or with one that is
        // no VKTEntity, is left out.
        if (!target)
            continue;
        if (allowed && !allowed->contains(target))
            continue;
        if (!matchesSearch(target))
            continue;
        kept.append(association);
    }
    return kept;
}

// A set has no order of its own, so the order of the rows rests on the sort descriptors for the
// type. If the type has none, an empty list of descriptors is handed to the sort.
QList<VKTEntity *> VKTEntitiesExplorerTree::sortedEntities(const QSet<VKTEntity *> &entities,
                                                           const VKTResultType &type)
{
    QVariantList values;
    values.reserve(entities.size());
    for (VKTEntity *entity : entities)
        values.append(Platform::objectVariant(entity));
    const auto descriptors = VKTEntityGroupings::defaultSortDescriptorsForResultType(type);
    Platform::SortDescriptor::sortObjects(
        values, descriptors.value_or(QList<Platform::SortDescriptor>()), entityKeyValueAccess());
    QList<VKTEntity *> sorted;
    sorted.reserve(values.size());
    for (const QVariant &value : std::as_const(values))
        sorted.append(Platform::objectCast<VKTEntity>(value));
    return sorted;
}

QList<VKTEntityAssociation *>
VKTEntitiesExplorerTree::sortedEntityAssociations(const QList<VKTEntityAssociation *> &associations,
                                                  const VKTResultType &targetType)
{
    QVariantList values;
    values.reserve(associations.size());
    for (VKTEntityAssociation *association : associations)
        values.append(Platform::objectVariant(association));
    // The descriptors are chosen by the type of the target, but the values sorted are the
    // associations, so the key paths are read from the association and not from its target.
    Platform::SortDescriptor::sortObjects(
        values,
        VKTEntityGroupings::defaultSortDescriptorsForDirectedLinkWithTargetResultType(targetType),
        entityKeyValueAccess());
    QList<VKTEntityAssociation *> sorted;
    sorted.reserve(values.size());
    for (const QVariant &value : std::as_const(values))
        sorted.append(Platform::objectCast<VKTEntityAssociation>(value));
    return sorted;
}

QVariantList VKTEntitiesExplorerTree::filteredSortedEntities(const QList<VKTEntity *> &entities,
                                                             const VKTResultType &type)
{
    QVariantList result;
    // Passing through a set also removes repeats, so an entity gathered twice by a caller gives
    // one row.
    const QSet<VKTEntity *> kept
        = filterEntities(QSet<VKTEntity *>(entities.begin(), entities.end()), type);
    // A count needs no order.
    for (VKTEntity *entity : m_countingOnly ? kept.values() : sortedEntities(kept, type))
        result.append(Platform::objectVariant(entity));
    return result;
}

// One target type selects both the filters and the order. Callers with several kinds of rows call
// this once per kind and append the results, so each kind stays a block sorted in itself.
QVariantList VKTEntitiesExplorerTree::filteredSortedAssociations(
    const QList<VKTEntityAssociation *> &associations, const VKTEntityType targetType)
{
    QVariantList result;
    const VKTResultType type = typeOf(targetType);
    for (VKTEntityAssociation *association :
         sortedEntityAssociations(filterEntityAssociations(associations, type), type))
        result.append(Platform::objectVariant(association));
    return result;
}

// ---------------------------------------------------------------------------------------------
// Kept objects

VKTEntityAssociation *
VKTEntitiesExplorerTree::keep(std::shared_ptr<VKTEntityAssociation> association)
{
    // The hash narrows the search to a few candidates and isEqual() decides. Handing back the
    // earlier object matters because VKTEntitiesExplorerIsSameObject() compares objects by
    // address: an equal but new association would pass for a different row.
    const size_t hash = association->hash();
    auto [first, last] = m_pools->associations.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        // Asked in both directions, so that two associations are merged only if each accepts the
        // other.
        if (it->second->isEqual(*association) && association->isEqual(*it->second))
            return it->second.get();
    }
    // Read before the move empties the pointer. The address stays valid because the pool holds the
    // object from then on.
    VKTEntityAssociation *kept = association.get();
    m_pools->associations.emplace(hash, std::move(association));
    return kept;
}

QList<VKTEntityAssociation *> VKTEntitiesExplorerTree::keepAll(const VKTLink::DirectedLinks &links)
{
    QList<VKTEntityAssociation *> kept;
    kept.reserve(links.size());
    for (const auto &link : links) {
        // Null links are skipped here, as keep() dereferences what it is given.
        if (link)
            kept.append(keep(link));
    }
    return kept;
}

QVariant VKTEntitiesExplorerTree::keepAdoc(VKTDocument *document, bool firstStage)
{
    // The subscript creates an empty entry for a new key, which is filled below. An entry whose
    // document is gone is replaced as well, since a new document can come to lie at the same
    // address.
    auto &kept = m_pools->adocs[qMakePair(document, firstStage)];
    if (!kept || !kept->document())
        kept = std::make_shared<VKTEntitiesExplorerAdocObject>(document, firstStage);
    return Platform::objectVariant(kept.get());
}

// The first object is the one the pair is listed under, the second the code it shows. The order
// counts: entityOfObject() reads the second, and pairTerm() chooses its query by the first.
QVariant VKTEntitiesExplorerTree::keepPair(const QVariant &first, const QVariant &second)
{
    const VKTTupleKey key = VKTTupleKey::keyWithObject1(first, second);
    auto &kept = m_pools->pairs[key];
    if (!kept)
        kept = std::make_shared<PairObject>(key);
    return Platform::objectVariant(kept.get());
}

// ---------------------------------------------------------------------------------------------
// Children

std::optional<QVariantList> VKTEntitiesExplorerTree::childrenOfObject(const QVariant &object)
{
    VKTProject *project = this->project();
    if (Platform::isNil(object)) {
        QVariantList roots;
        // Checked ahead of the view mode, so given roots win in every mode.
        if (m_rootEntities) {
            for (VKTEntity *entity : std::as_const(*m_rootEntities))
                roots.append(Platform::objectVariant(entity));
            return roots;
        }
        switch (m_viewMode) {
        case VKTEntitiesExplorerViewModeProject:
            if (project)
                roots.append(Platform::objectVariant(project));
            return roots;
        case VKTEntitiesExplorerViewModeCodeForest: {
            if (!project)
                return std::nullopt;
            QList<VKTEntity *> tops;
            // Only codes without a link to another code are roots; the others appear through the
            // incoming links of a code. With B linked to A and C linked to B, only A is a root, B
            // is listed under A and C under B.
            for (VKTTag *tag : project->tags()) {
                if (tag && tag->linksToTags().isEmpty())
                    tops.append(tag);
            }
            return filteredSortedEntities(tops, typeOf(8));
        }
        case VKTEntitiesExplorerViewModeCodeCooccurrence:
            return QVariantList { VKTEntitiesExplorerKindItems::tags,
                                  VKTEntitiesExplorerKindItems::documents };
        default:
            return std::nullopt;
        }
    }

    // Must come before the mode test: the roots of co-occurrence mode are kind strings themselves,
    // and childrenInCooccurrenceMode() has no rule for them.
    if (VKTEntitiesExplorerKindItems::isKindItem(object))
        return childrenOfKindItem(object.toString());
    if (m_viewMode == VKTEntitiesExplorerViewModeCodeCooccurrence)
        return childrenInCooccurrenceMode(object);

    if (auto *adoc = Platform::objectCast<VKTEntitiesExplorerAdocObject>(object)) {
        VKTDocument *document = adoc->document();
        // Only a first-stage marker has rows below it. A recording R that shares synchro lists
        // with T1 and T2 lists T1 and T2 as later-stage markers, and these list nothing, so R does
        // not turn up again beneath its own transcripts.
        if (!adoc->firstStage() || !document)
            return QVariantList();
        QList<VKTEntity *> others;
        for (VKTSynchroList *list : document->synchroLists()) {
            VKTDocument *other = list ? list->otherDocumentForDocument(document) : nullptr;
            if (other && !others.contains(other))
                others.append(other);
        }
        QVariantList children;
        for (const QVariant &entity : filteredSortedEntities(others, typeOf(3)))
            children.append(keepAdoc(Platform::objectCast<VKTDocument>(entity), false));
        return children;
    }
    if (Platform::objectCast<VKTQueryTerm>(object))
        return childrenOfQueryTerm(object);
    if (Platform::objectCast<VKTProject>(object)) {
        QVariantList kinds;
        for (const QString &kind : VKTEntitiesExplorerKindItems::all())
            kinds.append(kind);
        return kinds;
    }
    if (auto *document = Platform::objectCast<VKTDocument>(object)) {
        // Quotations of all layers are gathered before sorting, so the order runs across layers
        // and not layer by layer.
        QList<VKTEntity *> quotations;
        for (VKTLayer *layer : document->layers()) {
            if (layer)
                quotations.append(asEntities(layer->quotations()));
        }
        return filteredSortedEntities(quotations, typeOf(6));
    }
    if (auto *quotation = Platform::objectCast<VKTQuotation>(object)) {
        QVariantList children
            = filteredSortedAssociations(keepAll(quotation->sortedDirectedLinksFromTags()), 8);
        // Links in both directions are joined before sorting, so the related quotations form one
        // sorted block whichever side the link started from.
        QList<VKTEntityAssociation *> quotationLinks
            = keepAll(quotation->sortedDirectedLinksToQuotations());
        quotationLinks.append(keepAll(quotation->sortedDirectedLinksFromQuotations()));
        children.append(filteredSortedAssociations(quotationLinks, 6));
        children.append(
            filteredSortedAssociations(keepAll(quotation->sortedDirectedLinksFromMemos()), 7));
        return children;
    }
    if (auto *memo = Platform::objectCast<VKTMemo>(object)) {
        QVariantList children
            = filteredSortedAssociations(keepAll(memo->sortedDirectedLinksToTags()), 8);
        children.append(
            filteredSortedAssociations(keepAll(memo->sortedDirectedLinksToQuotations()), 6));
        // Joined in both directions like the quotation links above.
        QList<VKTEntityAssociation *> memoLinks = keepAll(memo->sortedDirectedLinksToMemos());
        memoLinks.append(keepAll(memo->sortedDirectedLinksFromMemos()));
        children.append(filteredSortedAssociations(memoLinks, 7));
        return children;
    }
    if (auto *tag = Platform::objectCast<VKTTag>(object)) {
        const VKTLink::DirectedLinks incoming = tag->sortedDirectedLinksFromTags();
        const VKTLink::DirectedLinks outgoing = tag->sortedDirectedLinksToTags();
        QList<VKTEntityAssociation *> links = keepAll(incoming);
        // Incoming links are all taken, outgoing ones only for a symmetric relation. With A linked
        // to B, A is listed under B in any case, but B is listed under A only if the relation
        // holds both ways.
        for (const auto &link : outgoing) {
            auto *stored
                = Platform::objectCast<VKTTagTagLink>(Platform::objectVariant(link->link()));
            if (stored && stored->relation() && stored->relation()->symmetricValue())
                links.append(keep(link));
        }
        QVariantList children = filteredSortedAssociations(links, 8);
        // Added after the links and outside the filters and the search text, so a code's query
        // term stays visible while a search hides its links.
        if (tag->queryTerm())
            children.append(Platform::objectVariant(tag->queryTerm()));
        return children;
    }
    if (auto *group = Platform::objectCast<VKTEntityGroup>(object)) {
        // Groups of documents (3), codes (8), memos (7) and networks (12) have rows below them;
        // for another item type the group counts as having no children.
        const VKTEntityType itemType = VKTEntityType(group->itemEntityTypeValue());
        if (itemType != 3 && itemType != 8 && itemType != 7 && itemType != 12)
            return std::nullopt;
        QVariantList children;
        if (group->queryTerm())
            children.append(Platform::objectVariant(group->queryTerm()));
        QList<VKTEntityAssociation *> memberships;
        // An association is made for each member on every call. keep() swaps it for an equal one
        // from an earlier call, so the member rows keep their identity.
        for (VKTEntity *member : VKTEntityGroupQueries::allEntities(group))
            memberships.append(keep(std::make_shared<VKTEntityAssociation>(group, member)));
        children.append(filteredSortedAssociations(memberships, itemType));
        return children;
    }
    if (auto *network = Platform::objectCast<VKTNetwork>(object)) {
        // byKind[i] collects the entities of type kinds[i], and the order of kinds is the order of
        // the blocks: documents, quotations, codes, memos. Groups and networks follow after them.
        QList<VKTEntity *> byKind[4];
        const VKTEntityType kinds[4] = { 3, 6, 8, 7 };
        // A QMap is walked by ascending key, which gives the group blocks a fixed order: item
        // types 3, 7, 8 and 12 come out in that sequence.
        QMap<VKTEntityType, QList<VKTEntity *>> groupsByType;
        QList<VKTEntity *> networks;
        for (VKTNode *node : network->allNodes()) {
            auto *entity = node ? Platform::objectCast<VKTEntity>(
                               Platform::objectVariant(node->representedEntity()))
                                : nullptr;
            if (!entity)
                continue;
            for (int kind = 0; kind < 4; ++kind) {
                // Several nodes of a network may stand for the same entity, which is still listed
                // once.
                if (entity->entityType() == kinds[kind] && !byKind[kind].contains(entity))
                    byKind[kind].append(entity);
            }
            if (auto *group
                = Platform::objectCast<VKTEntityGroup>(Platform::objectVariant(entity))) {
                auto &groups = groupsByType[VKTEntityType(group->itemEntityTypeValue())];
                if (!groups.contains(entity))
                    groups.append(entity);
            } else if (entity->entityType() == 12 && !networks.contains(entity)) {
                networks.append(entity);
            }
        }
        QVariantList children;
        for (int kind = 0; kind < 4; ++kind)
            children.append(filteredSortedEntities(byKind[kind], typeOf(kinds[kind])));
        // Filters are looked up by the groups' own result type, so a filter on documents does not
        // thin out the document groups.
        for (auto it = groupsByType.cbegin(); it != groupsByType.cend(); ++it)
            children.append(
                filteredSortedEntities(it.value(), VKTResultTypeWithItemEntityType(it.key())));
        children.append(filteredSortedEntities(networks, typeOf(12)));
        return children;
    }
    if (auto *association = Platform::objectCast<VKTEntityAssociation>(object)) {
        Platform::ManagedObject *target = association->target();
        if (!target)
            return std::nullopt;
        // A row for an association opens like its target. The call goes just one level deep, as it
        // lists the target's children without opening them.
        return childrenOfObject(Platform::objectVariant(target));
    }
    return std::nullopt;
}

QVariantList VKTEntitiesExplorerTree::childrenOfKindItem(const QString &kind)
{
    namespace Kinds = VKTEntitiesExplorerKindItems;
    VKTProject *project = this->project();
    if (!project)
        return {};
    if (kind == Kinds::documents)
        return filteredSortedEntities(asEntities(project->documents()), typeOf(3));
    if (kind == Kinds::tags)
        return filteredSortedEntities(asEntities(project->tags()), typeOf(8));
    if (kind == Kinds::memos)
        return filteredSortedEntities(asEntities(project->memos()), typeOf(7));
    if (kind == Kinds::networks)
        return filteredSortedEntities(asEntities(project->networks()), typeOf(12));
    if (kind == Kinds::synchroLists) {
        // A recording is listed while one of its transcripts survives the filters and the
        // search text, as a transcript row would.
        const auto allowedLists = filteredEntitiesWithResultType(typeOf(14));
        // std::nullopt here means that no document filter applies, in which case each transcript
        // passes and only the search text is tested.
        QList<VKTEntity *> recordings;
        for (VKTDocument *document : project->documents()) {
            if (!document
                || (document->rendererType() != VKTRendererTypeAudio
                    && document->rendererType() != VKTRendererTypeVideo))
                continue;
            const QList<VKTSynchroList *> lists = document->synchroLists();
            const bool any = std::any_of(lists.begin(), lists.end(), [&](VKTSynchroList *list) {
                return list && (!allowedLists || allowedLists->contains(list))
                    && matchesSearch(list);
            });
            if (any)
                recordings.append(document);
        }
        QVariantList children;
        // True marks the first stage, which is what lets childrenOfObject() list the transcripts
        // below the recording.
        for (const QVariant &entity : filteredSortedEntities(recordings, typeOf(3)))
            children.append(keepAdoc(Platform::objectCast<VKTDocument>(entity), true));
        return children;
    }
    // Zero stands for "not a group kind", so a string that matches none of the cases returns an
    // empty list below.
    VKTEntityType itemType = 0;
    if (kind == Kinds::documentGroups)
        itemType = 3;
    else if (kind == Kinds::tagGroups)
        itemType = 8;
    else if (kind == Kinds::memoGroups)
        itemType = 7;
    else if (kind == Kinds::networkGroups)
        itemType = 12;
    if (!itemType || !m_context)
        return {};
    const std::optional<Platform::Predicate> predicate = Platform::Predicate::parse(
        u"itemEntityType == %@ "_s, { QVariant::fromValue(quint64(itemType)) });
    if (!predicate)
        return {};
    QList<VKTEntity *> groups;
    // The groups are fetched from the context by item type and not read from the project, so the
    // context is needed here as well as the project.
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(*m_context, u"EntityGroup"_s, *predicate)) {
        if (auto *group = Platform::objectCast<VKTEntity>(Platform::objectVariant(object)))
            groups.append(group);
    }
    return filteredSortedEntities(groups, VKTResultTypeWithItemEntityType(itemType));
}

std::optional<QVariantList> VKTEntitiesExplorerTree::childrenOfQueryTerm(const QVariant &object)
{
    auto *term = Platform::objectCast<VKTQueryTerm>(object);
    QVariantList children;
    // The term's own code and group come first, ahead of anything found in its sub-terms.
    if (term->representedTag())
        children.append(Platform::objectVariant(term->representedTag()));
    if (term->representedGroup())
        children.append(Platform::objectVariant(term->representedGroup()));
    const quint64 operation = term->operationValue();
    // Same-operation chains are flattened without recursion: a work list of sub-term lists.
    QList<VKTQueryTerm *> pending = term->subTerms();
    for (qsizetype next = 0; next < pending.size(); ++next) {
        VKTQueryTerm *sub = pending[next];
        // Null entries are tolerated here, so a gap in a list of sub-terms costs nothing but a
        // step.
        if (!sub)
            continue;
        const quint64 subOperation = sub->operationValue();
        // A term is shown as a row if its operation lists itself or if it is a set operation
        // unlike the outer one, because dissolving it would then lose how its parts are combined.
        if (listsItself(subOperation)
            || (isSetOperation(subOperation) && subOperation != operation)) {
            children.append(Platform::objectVariant(sub));
        } else if (isSetOperation(subOperation)) {
            const QList<VKTQueryTerm *> inner = sub->subTerms();
            // The inner terms go directly behind the current one, so they are visited before its
            // later neighbours. For a, (b, c), d under one operation the list grows to a, (b, c),
            // b, c, d, and the rows come out as a, b, c, d. The gap is opened with nulls and
            // filled in the loop below.
            pending.insert(next + 1, inner.size(), nullptr);
            for (qsizetype i = 0; i < inner.size(); ++i)
                pending[next + 1 + i] = inner[i];
        } else if (VKTQueryOperationIsIdentity(subOperation)) {
            // An identity term merely names a code or a group, so that object becomes the row
            // instead of the term.
            if (sub->representedTag())
                children.append(Platform::objectVariant(sub->representedTag()));
            if (sub->representedGroup())
                children.append(Platform::objectVariant(sub->representedGroup()));
        }
    }
    return children;
}

std::optional<QVariantList>
VKTEntitiesExplorerTree::childrenInCooccurrenceMode(const QVariant &object)
{
    if (auto *tag = Platform::objectCast<VKTTag>(object)) {
        const auto term = VKTTagQueries::cooccurringTagsWithFilterTermComputationQueryTerm(
            tag, quotationsFilterTerm());
        QVariantList children;
        // Each code is wrapped in a pair with the code above it. The same code can occur under
        // several parents with different quotations below, and the pair keeps these rows and their
        // children apart.
        for (const QVariant &code : filteredSortedEntities(
                 term ? term->result().values() : QList<VKTEntity *>(), typeOf(8)))
            children.append(keepPair(object, code));
        return children;
    }
    if (auto *document = Platform::objectCast<VKTDocument>(object)) {
        QVariantList children;
        for (const QVariant &code :
             filteredSortedEntities(VKTDocumentQueries::usedTags(document).values(), typeOf(8)))
            children.append(keepPair(object, code));
        return children;
    }
    if (auto *pair = Platform::objectCast<PairObject>(object)) {
        const auto term = pairTerm(pair->key);
        // The pair's term knows nothing of the filters. They come in here, as
        // filteredSortedEntities() looks up those for quotations and applies the search text.
        return filteredSortedEntities(term ? term->result().values() : QList<VKTEntity *>(),
                                      typeOf(6));
    }
    // Quotations are the expected end of the descent in this mode, so they return before the
    // assertion for objects without a rule.
    if (Platform::objectCast<VKTQuotation>(object))
        return std::nullopt;
    TAVREL_SOFT_ASSERT_MSG(false,
                           Platform::stringWithFormat(u"Unsupported entity: %@"_s, { object }),
                           return std::nullopt);
    return std::nullopt;
}

std::shared_ptr<VKTComputationQueryTerm> VKTEntitiesExplorerTree::pairTerm(const VKTTupleKey &key)
{
    // The last round's terms are asked first, then this round's. Outside a refresh the former are
    // empty and m_cachedTerms answers alone.
    auto term = m_previousCachedTerms.value(key);
    if (!term)
        term = m_cachedTerms.value(key);
    if (!term) {
        auto *first = Platform::objectCast<VKTEntity>(key.object1());
        auto *second = Platform::objectCast<VKTEntity>(key.object2());
        TAVREL_SOFT_ASSERT_MSG(first && second, u"Expected entities"_s, {});
        const VKTResultType quotations = typeOf(6);
        // Builds a leaf term that stands for one given entity of the given type.
        auto identity = [](VKTEntity *entity, VKTEntityType type) {
            auto term = VKTEphemeralQueryTerm::make();
            term->setResultType(VKTResultTypeWithEntityType(type));
            term->setOperation(1);
            term->setEntity(entity);
            return term;
        };
        // Wraps sub-terms in an operation whose result is quotations, whatever the sub-terms stand
        // for.
        auto over = [&](quint64 operation, const VKTEphemeralQueryTerms &subTerms) {
            auto term = VKTEphemeralQueryTerm::make();
            term->setResultType(quotations);
            term->setOperation(operation);
            term->setSubTerms(subTerms);
            return term;
        };
        VKTEphemeralQueryTermPointer built;
        // The class of the first object decides the shape. A document and a code need a different
        // operation around each leaf, while two codes get the same one on both sides.
        if (Platform::objectCast<VKTDocument>(key.object1())) {
            built
                = over(22, { over(11, { identity(first, 3) }), over(13, { identity(second, 8) }) });
        } else {
            built
                = over(29, { over(13, { identity(first, 8) }), over(13, { identity(second, 8) }) });
        }
        term = m_context ? built->computationQueryTermForManagedObjectContext(m_context) : nullptr;
    }
    // Done for a term found in the cache as well, since this is what carries it from the last
    // round into the current one. A null stored here counts as a miss next time, so the term is
    // built again once there is a context.
    m_cachedTerms.insert(key, term);
    return term;
}

// ---------------------------------------------------------------------------------------------
// What a row shows

VKTEntity *VKTEntitiesExplorerTree::entityOfObject(const QVariant &object) const
{
    // An association shows its target, so its row has the title of the entity at the other end.
    // The result is null if the target is missing or is no VKTEntity.
    if (auto *association = Platform::objectCast<VKTEntityAssociation>(object))
        return Platform::objectCast<VKTEntity>(Platform::objectVariant(association->target()));
    if (auto *adoc = Platform::objectCast<VKTEntitiesExplorerAdocObject>(object))
        return adoc->document();
    if (auto *pair = Platform::objectCast<PairObject>(object)) {
        // The second object is the code listed below the first; outside co-occurrence mode a pair
        // has no entity to show.
        return m_viewMode == VKTEntitiesExplorerViewModeCodeCooccurrence
            ? Platform::objectCast<VKTEntity>(pair->key.object2())
            : nullptr;
    }
    return Platform::objectCast<VKTEntity>(object);
}

QString VKTEntitiesExplorerTree::titleOfObject(const QVariant &object)
{
    namespace Kinds = VKTEntitiesExplorerKindItems;
    if (Kinds::isKindItem(object)) {
        const QString kind = object.toString();
        // The count follows the filters and the search text at this moment.
        m_countingOnly = true;
        // Counts by running the same rule that lists the rows, so the number in the title agrees
        // with what opening the row gives. The flag skips only the sorting in
        // filteredSortedEntities(); filters and search text still apply.
        const auto count = childrenOfObject(object).value_or(QVariantList()).size();
        // Cleared before anything else runs, because with the flag left on the next real listing
        // would come out unsorted.
        m_countingOnly = false;
        QString format;
        if (kind == Kinds::documents)
            format = VKTLocalization::VKTLocalizedString("Documents (%lu)", u"Documents (%lu)"_s);
        else if (kind == Kinds::tags)
            format = VKTLocalization::VKTLocalizedString("Codes (%lu)", u"Codes (%lu)"_s);
        else if (kind == Kinds::memos)
            format = VKTLocalization::VKTLocalizedString("Memos (%lu)", u"Memos (%lu)"_s);
        else if (kind == Kinds::networks)
            format = VKTLocalization::VKTLocalizedString("Networks (%lu)", u"Networks (%lu)"_s);
        else if (kind == Kinds::documentGroups)
            format = VKTLocalization::VKTLocalizedString("Document Groups (%lu)",
                                                         u"Document Groups (%lu)"_s);
        else if (kind == Kinds::tagGroups)
            format
                = VKTLocalization::VKTLocalizedString("Code Groups (%lu)", u"Code Groups (%lu)"_s);
        else if (kind == Kinds::memoGroups)
            format
                = VKTLocalization::VKTLocalizedString("Memo Groups (%lu)", u"Memo Groups (%lu)"_s);
        else if (kind == Kinds::networkGroups)
            format = VKTLocalization::VKTLocalizedString("Network Groups (%lu)",
                                                         u"Network Groups (%lu)"_s);
        else
            format = VKTLocalization::VKTLocalizedString("Multimedia Transcripts (%lu)",
                                                         u"Multimedia Transcripts (%lu)"_s);
        // The count is passed as an unsigned 64-bit number to go with the %lu in the formats
        // above.
        return Platform::stringWithFormat(format, { QVariant::fromValue(quint64(count)) });
    }
    // Query terms are titled by their own display value and are therefore tested ahead of the
    // general entity lookup.
    if (auto *term = Platform::objectCast<VKTQueryTerm>(object))
        return term->displayValue();
    if (VKTEntity *entity = entityOfObject(object))
        return VKTEntityView::titleForEntity(entity);
    return {};
}

QString VKTEntitiesExplorerTree::iconNameOfObject(const QVariant &object) const
{
    namespace Kinds = VKTEntitiesExplorerKindItems;
    if (Kinds::isKindItem(object)) {
        // Built on the first call and shared from then on. A kind without an entry here would get
        // an empty name from value(), so a new kind needs a line in this table too.
        static const QHash<QString, QString> icons {
            { Kinds::documents, u"VKTNewIcon_Document_Generic"_s },
            { Kinds::tags, u"VKTNewIcon_Code"_s },
            { Kinds::memos, u"VKTNewIcon_Memo"_s },
            { Kinds::networks, u"VKTNewIcon_NetworkView"_s },
            { Kinds::documentGroups, u"VKTNewIcon_DocumentGroup"_s },
            { Kinds::tagGroups, u"VKTNewIcon_CodeGroup"_s },
            { Kinds::memoGroups, u"VKTNewIcon_MemoGroup"_s },
            { Kinds::networkGroups, u"VKTNewIcon_NetworkViewGroup"_s },
            { Kinds::synchroLists, u"VKTNewIcon_Document_Generic"_s },
        };
        return icons.value(object.toString());
    }
    // A pair's row shows its second object, a code, and so carries the same icon as the codes
    // item.
    if (Platform::objectCast<PairObject>(object))
        return u"VKTNewIcon_Code"_s;
    return {};
}
