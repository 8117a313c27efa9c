/*
 * Pairs the objects of a source project with those of a target, one entity kind per call, and
 * queues an insertion for each source object left unpaired. A first pass matches primary keys and
 * accepts a match where owners agree; a second matches secondary keys for kinds that have one.
 * Pairs go to m_objectMapping, or to m_rowPairs for links handled as rows, and
 * mappedTargetObjectForSourceObject reads both. Owners and link ends are looked up there, so their
 * kinds (groups aside) must come first. A missing or shared primary key ends a call with false
 * before it registers or queues anything.
 */
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelObject.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/Expression.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/RelationshipPrefetch.h"
#include "Platform/ObjectStore/StoreChangeSet.h"
#include "ProjectMerge/ProjectMergeLogging.h"
#include "ProjectMerge/VKTMergeProjectAction.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The kinds keyed by network and represented entity instead of by their own UUID data. Key
// building, the owner check, the search for earlier copies and the choice of index all consult
// this list, so a node kind left out of it would be keyed by UUID alone in all four.
const QStringList &mappingNodeEntityNames()
{
    static const QStringList names { u"DocumentNode"_s, u"EntityGroupNode"_s, u"LayerNode"_s,
                                     u"MemoNode"_s,     u"NetworkNode"_s,     u"QuotationNode"_s,
                                     u"TagNode"_s };
    return names;
}

// The kinds with a source and a target end. A name in this list gives the kind a secondary key
// over its ends and an owner check on both ends, and makes it a candidate for pairing by rows.
const QStringList &mappingLinkEntityNames()
{
    static const QStringList names {
        u"MemoMemoLink"_s,     u"MemoQuotationLink"_s,      u"MemoTagLink"_s,
        u"TagQuotationLink"_s, u"QuotationQuotationLink"_s, u"TagTagLink"_s
    };
    return names;
}

// The UUID data of \a object as a key position; nil for no object or empty data.
QVariant mappingUUIDValue(const Platform::ManagedObject *object)
{
    // Null, an unset attribute and an empty byte array all collapse into one invalid QVariant, so
    // callers need a single isValid() test. Anything else comes back as a QByteArray, which keeps
    // key parts comparable whatever type the attribute was stored as.
    if (!object)
        return {};
    const QVariant value = object->valueForKey(u"uuidData"_s);
    if (!value.isValid() || value.toByteArray().isEmpty())
        return {};
    return value.toByteArray();
}

QString mappingDescription(const Platform::ManagedObject *object)
{
    return object ? object->description() : u"(null)"_s;
}

// The secondary key of a link: the unordered pair of its ends' identities (a missing end first),
// and the coder's where codings pair by coder; none when both ends are missing.
std::optional<VKTTupleKey> mappingLinkKey(QVariant first, QVariant second,
                                          const std::optional<QVariant> &coder)
{
    // Both ends are expected to hold a quintptr, as identityOfEnd makes them; rank() reads an
    // invalid one as 0.
    if (!first.isValid() && !second.isValid())
        return std::nullopt;
    const auto rank
        = [](const QVariant &end) { return end.isValid() ? end.value<quintptr>() : quintptr(0); };
    // Ordering by address makes the key independent of direction: ends 0x20 and 0x10 are swapped
    // to (0x10, 0x20), the same key the opposite link gives. A missing end ranks 0 and therefore
    // comes first.
    if (rank(second) < rank(first))
        std::swap(first, second);
    // An engaged optional holding an invalid value still gives a three-part key: the coder counts
    // for this kind, but this link has none. A disengaged optional leaves the coder out of the
    // comparison.
    if (coder)
        return VKTTupleKey::keyWithObject1(first, second, *coder);
    return VKTTupleKey::keyWithObject1(first, second);
}

} // namespace

// Builds the primary key used by the first pass. Nothing is returned when the object has no usable
// identity, and the caller then gives up on the whole kind, not just on this object.
std::optional<VKTTupleKey>
VKTMergeProjectAction::identityKeyForObject(Platform::ManagedObject *object)
{
    TAVREL_PARAMETER_ASSERT(object);
    const QString entityName = object->entityName();
    if (entityName == u"Project"_s) {
        // The key is random but created once and kept, so the source's project and the target's
        // project receive the same one and pair whatever their UUID data are. It also means that a
        // second Project object in either context counts as a duplicate key and fails the mapping.
        if (!m_projectKey)
            m_projectKey = QUuid::createUuid();
        return VKTTupleKey::keyWithObject(QVariant::fromValue(*m_projectKey));
    }
    if (mappingNodeEntityNames().contains(entityName)) {
        const QVariant network = mappingUUIDValue(object->toOne(u"network"_s));
        const QVariant represented = mappingUUIDValue(object->toOne(u"representedEntity"_s));
        // One missing part is tolerated and leaves an invalid value in its place. Two nodes for
        // the same entity in the same network share a key, which the index treats as a failure.
        if (!network.isValid() && !represented.isValid())
            return std::nullopt;
        return VKTTupleKey::keyWithObject1(network, represented);
    }
    const QVariant uuid = mappingUUIDValue(object);
    if (!uuid.isValid())
        return std::nullopt;
    // The content is part of the key so that an edited document doesn't pair with its other state:
    // UUID U with content A gives (U, A), the target's U with content B gives (U, B), and the two
    // don't match. Such a source document is then looked up as an earlier copy or inserted.
    if (entityName == u"Document"_s)
        return VKTTupleKey::keyWithObject1(uuid, mainContentKeyOfDocument(object));
    // Relations with equal UUID data but different types stay apart in the same way.
    if (entityName == u"Relation"_s)
        return VKTTupleKey::keyWithObject1(uuid, object->valueForKey(u"relationType"_s));
    return VKTTupleKey::keyWithObject(uuid);
}

// The UUID data of the document's main content, or an invalid value when any step from medium to
// handle to content is missing. Source documents are answered from a table read in bulk; those of
// other contexts use it only while m_readsMainContentKeys is set.
QVariant VKTMergeProjectAction::mainContentKeyOfDocument(Platform::ManagedObject *document) const
{
    if (m_readsMainContentKeys || document->managedObjectContext() == m_sourceContext) {
        if (const QHash<Platform::ObjectID, QVariant> *keys
            = mainContentKeysOfContext(document->managedObjectContext())) {
            // An entry with an invalid value is an answer too: the document has no main content.
            // Only a document without an entry, such as one added after the table was read, goes
            // on to the walk over its relationships.
            const auto found = keys->constFind(document->objectID());
            if (found != keys->cend())
                return *found;
        }
    }
    if (auto *medium = dynamic_cast<VKTMedium *>(document->toOne(u"medium"_s))) {
        if (VKTContentHandle *handle = medium->contentHandle())
            return mappingUUIDValue(handle->mainContent());
    }
    return {};
}

// Returns the context's table of main content keys by document ID, building it on first use with
// four fetches joined in memory instead of several reads per document. Null means that the table
// can't be had and the caller has to walk the relationships. The pointer leads into
// m_mainContentKeys, so use it before another context's table is added.
const QHash<Platform::ObjectID, QVariant> *
VKTMergeProjectAction::mainContentKeysOfContext(Platform::ManagedObjectContext *context) const
{
    if (!context)
        return nullptr;
    if (const auto known = m_mainContentKeys.constFind(context); known != m_mainContentKeys.cend())
        return known->has_value() ? &**known : nullptr;
    // Indexing creates a disengaged entry before anything can fail. Each early return below leaves
    // it that way, so a failed attempt is remembered and isn't repeated for every document. The
    // reference stays good only while nothing else is inserted into m_mainContentKeys.
    std::optional<QHash<Platform::ObjectID, QVariant>> &keys = m_mainContentKeys[context];
    // Handles and contents are read from the library context, documents and media from the
    // project's own. Holding the shared pointer keeps the library context alive through the
    // fetches.
    const std::shared_ptr<Platform::ManagedObjectContext> library
        = VKTModel::libraryManagedObjectContext(context);
    if (!library)
        return nullptr;
    // The rows as each context sees its objects, as the documents' relationships and the
    // library references read them one by one.
    const auto rows = [](Platform::ManagedObjectContext &from, const QString &entity,
                         const QStringList &properties) {
        Platform::FetchRequest request(entity);
        request.propertiesToFetch = properties;
        Platform::Error error;
        return from.fetchDictionariesIncludingPendingChanges(request, &error);
    };
    const QString uuidKey = u"uuidData"_s;
    const auto documents = rows(*context, u"Document"_s, { u"medium"_s });
    const auto media = rows(*context, VKTMedium::entityName(), { u"contentHandleUUIDData"_s });
    const auto handles
        = rows(*library, VKTContentHandle::entityName(), { uuidKey, u"mainContent"_s });
    const auto contents = rows(*library, VKTContent::entityName(), { uuidKey });
    if (!documents || !media || !handles || !contents)
        return nullptr;
    // An unset relationship becomes a null ObjectID, which the lookups below turn into an empty
    // byte array through value().
    const auto objectID = [](const Platform::StoreRow &row, const QString &key) {
        const QVariant value = row.values.value(key);
        return value.isValid() ? value.value<Platform::ObjectID>() : Platform::ObjectID();
    };
    QHash<Platform::ObjectID, QByteArray> contentUUIDs;
    contentUUIDs.reserve(contents->size());
    for (const Platform::StoreRow &row : *contents)
        contentUUIDs.insert(row.objectID, row.values.value(uuidKey).toByteArray());
    // A handle's UUID data finds the first handle of a fetch, as the reference's fetch does.
    QHash<QByteArray, QVariant> mainContentOfHandle;
    mainContentOfHandle.reserve(handles->size());
    for (const Platform::StoreRow &row : *handles) {
        const QByteArray uuid = row.values.value(uuidKey).toByteArray();
        // Later handles with the same UUID data are skipped even when the first one has no main
        // content, so that first handle's invalid value stands.
        if (uuid.isEmpty() || mainContentOfHandle.contains(uuid))
            continue;
        const QByteArray content = contentUUIDs.value(objectID(row, u"mainContent"_s));
        mainContentOfHandle.insert(uuid, content.isEmpty() ? QVariant() : QVariant(content));
    }
    QHash<Platform::ObjectID, QByteArray> handleOfMedium;
    handleOfMedium.reserve(media->size());
    for (const Platform::StoreRow &row : *media)
        handleOfMedium.insert(row.objectID,
                              row.values.value(u"contentHandleUUIDData"_s).toByteArray());
    QHash<Platform::ObjectID, QVariant> found;
    found.reserve(documents->size());
    // Each fetched document gets an entry, also without a medium, a handle or a content. For
    // example, document D with medium M, handle UUID H and content UUID C ends as D -> C, and a
    // document without a medium ends as an invalid value.
    for (const Platform::StoreRow &row : *documents) {
        const QByteArray handle = handleOfMedium.value(objectID(row, u"medium"_s));
        found.insert(row.objectID,
                     handle.isEmpty() ? QVariant() : mainContentOfHandle.value(handle));
    }
    keys = std::move(found);
    return &*keys;
}

// Derives the UUID data of the copy that stands for a source document or quotation. A version 5
// UUID is a hash of its input, so the same object with the same document content gives the same
// result in every merge, which is how an earlier copy is found again. Other kinds, and objects
// without UUID data or main content, give an empty array.
QByteArray VKTMergeProjectAction::copyUUIDForSourceObject(Platform::ManagedObject *source) const
{
    Platform::ManagedObject *document = nullptr;
    if (source->entityName() == u"Document"_s) {
        document = source;
    } else if (source->entityName() == u"Quotation"_s) {
        // A quotation is tied to the content of the document its layer belongs to, so once that
        // content changes, its copy UUID changes with the document's.
        if (Platform::ManagedObject *layer = source->toOne(u"layer"_s))
            document = layer->toOne(u"document"_s);
    }
    if (!document)
        return {};
    const QVariant uuid = mappingUUIDValue(source);
    const QVariant content = mainContentKeyOfDocument(document);
    if (!uuid.isValid() || !content.isValid())
        return {};
    // A name-based UUID in a namespace of the merge's own.
    static const QUuid nameSpace(u"{5d2a6c1e-8f43-4b7a-9e21-3c0f6b8d4a17}"_s);
    // Changing the namespace or the order of the two parts would change every derived UUID, and
    // copies already stored in projects would no longer be recognised.
    return VKTModelObject::dataFromUUID(
        QUuid::createUuidV5(nameSpace, uuid.toByteArray() + content.toByteArray()));
}

// Finds the target object that an earlier merge made from this source object, for use when the
// primary key gave no acceptable pair. The search key describes the copy, not the source, and
// targetOfKey looks it up in the index the caller has already built.
Platform::ManagedObject *VKTMergeProjectAction::earlierCopyOfSourceObject(
    const QString &entityName, Platform::ManagedObject *source,
    const std::function<Platform::ManagedObject *(const VKTTupleKey &)> &targetOfKey,
    const QSet<Platform::ManagedObject *> &pairedTargets)
{
    std::optional<VKTTupleKey> key;
    if (entityName == u"Document"_s || entityName == u"Quotation"_s) {
        const QByteArray copyUUID = copyUUIDForSourceObject(source);
        if (copyUUID.isEmpty())
            return nullptr;
        // The shape of the key must match that of the caller's index: documents are indexed by
        // UUID and main content, quotations by UUID alone. The copy UUID is known to be non-empty
        // here, so the document's content part is valid.
        key = entityName == u"Document"_s
            ? VKTTupleKey::keyWithObject1(copyUUID, mainContentKeyOfDocument(source))
            : VKTTupleKey::keyWithObject(copyUUID);
    } else if (mappingNodeEntityNames().contains(entityName)) {
        // A node of a copied document or quotation: by the pairs of its network and entity.
        const QVariant network
            = mappingUUIDValue(mappedTargetObjectForSourceObject(source->toOne(u"network"_s)));
        const QVariant represented = mappingUUIDValue(
            mappedTargetObjectForSourceObject(source->toOne(u"representedEntity"_s)));
        // Stricter than the primary key, which accepts one missing part: without a pair for both
        // network and entity there is nothing that ties this node to a copy.
        if (!network.isValid() || !represented.isValid())
            return nullptr;
        key = VKTTupleKey::keyWithObject1(network, represented);
    } else {
        return nullptr;
    }
    Platform::ManagedObject *target = targetOfKey(*key);
    // A target that already has a pair isn't given to a second source object here, and the owners
    // must agree just as for a primary match.
    if (!target || pairedTargets.contains(target) || !ownersAgree(entityName, source, target))
        return nullptr;
    return target;
}

bool VKTMergeProjectAction::hasSecondaryIdentityKeyForEntityName(const QString &entityName)
{
    return entityName == u"Color"_s || entityName == u"SynchroListEntry"_s
        || mappingLinkEntityNames().contains(entityName);
}

// Expresses an object as the address of its target pair, or its own address where it has none. A
// target object isn't a source in the mapping and stands for itself, so links on both sides that
// meet at paired ends get equal numbers. The value is meaningful only while the object lives, and
// changes once a pair is registered for it.
QVariant VKTMergeProjectAction::identityOfEnd(Platform::ManagedObject *end) const
{
    Platform::ManagedObject *mapped = mappedOrSelf(end);
    return mapped ? QVariant::fromValue(quintptr(mapped)) : QVariant();
}

Platform::ManagedObject *VKTMergeProjectAction::mappedOrSelf(Platform::ManagedObject *object) const
{
    if (!object)
        return nullptr;
    Platform::ManagedObject *mapped = mappedTargetObjectForSourceObject(object);
    return mapped ? mapped : object;
}

// Builds the key of the second pass, for objects whose UUID data differ although they mean the
// same thing: colors by name and components, synchro list entries by positions and list, links by
// their ends. It reads the mapping, so lists, link ends and users need their pairs before it is
// called.
std::optional<VKTTupleKey>
VKTMergeProjectAction::secondaryIdentityKeyForObject(Platform::ManagedObject *object)
{
    TAVREL_PARAMETER_ASSERT(object);
    const QString entityName = object->entityName();
    if (entityName == u"Color"_s)
        return VKTTupleKey::keyWithObject1(
            object->valueForKey(u"name"_s), object->valueForKey(u"foregroundRed"_s),
            object->valueForKey(u"foregroundGreen"_s), object->valueForKey(u"foregroundBlue"_s));
    if (entityName == u"SynchroListEntry"_s) {
        QVariant first = object->valueForKey(u"locator1"_s);
        QVariant second = object->valueForKey(u"locator2"_s);
        // When the source list holds its documents in the opposite order, its first locator
        // belongs to the target's second document. With locators (3, 7) in a reversed source list,
        // the key starts with (7, 3), as the matching target entry's does. Target lists are never
        // entered in that set here.
        if (isReversedSourceSynchroList(object->toOne(u"synchroList"_s)))
            std::swap(first, second);
        if (!first.isValid() && !second.isValid())
            return std::nullopt;
        // Entries pair only within their list (the source list by its pair): equal positions
        // in two transcripts (their start entries) are two entries.
        return VKTTupleKey::keyWithObject1(first, second,
                                           identityOfEnd(object->toOne(u"synchroList"_s)));
    }
    if (mappingLinkEntityNames().contains(entityName)) {
        // One key for both directions.
        std::optional<QVariant> coder;
        // Where the target project allows duplicates, two users who applied one tag to one
        // quotation keep separate links, because the coder is part of the key. Otherwise their
        // links share a key and are treated as one.
        if (entityName == u"TagQuotationLink"_s && m_targetProject
            && m_targetProject->allowsDuplicateTagQuotationLinksValue())
            coder = identityOfEnd(object->toOne(u"creatingUser"_s));
        return mappingLinkKey(identityOfEnd(object->toOne(u"source"_s)),
                              identityOfEnd(object->toOne(u"target"_s)), coder);
    }
    return std::nullopt;
}

// Creates an empty mapping for a kind on first access and returns a reference into
// m_objectMapping, which a later access for a new kind may invalidate.
QHash<Platform::ManagedObject *, Platform::ManagedObject *> &
VKTMergeProjectAction::objectMappingForEntityName(const QString &entityName)
{
    return m_objectMapping[entityName];
}

void VKTMergeProjectAction::registerMappingForSourceObject(Platform::ManagedObject *sourceObject,
                                                           Platform::ManagedObject *targetObject)
{
    TAVREL_PARAMETER_ASSERT(sourceObject);
    TAVREL_PARAMETER_ASSERT(targetObject);
    // Filed under the source's entity name, the one the lookup uses. Registering a source object
    // again replaces its pair, and several source objects may lead to one target.
    objectMappingForEntityName(sourceObject->entityName()).insert(sourceObject, targetObject);
}

// Answers the target pair of a source object, or null where it has none. Object pairs are tried
// first, then the ID pairs of links handled as rows. Although const, it brings the row index up to
// date on the way.
Platform::ManagedObject *
VKTMergeProjectAction::mappedTargetObjectForSourceObject(Platform::ManagedObject *source) const
{
    if (!source)
        return nullptr;
    const auto kind = m_objectMapping.constFind(source->entityName());
    if (kind != m_objectMapping.cend()) {
        if (Platform::ManagedObject *target = kind->value(source, nullptr))
            return target;
    }
    if (m_rowPairs.isEmpty() || !pairsByRows(source->entityName()))
        return nullptr;
    // A later pair of a source link replaces an earlier one, as it would in the index.
    if (m_rowPairsIndexed < m_rowPairs.size()) {
        m_rowPairIndex.reserve(m_rowPairs.size());
        for (; m_rowPairsIndexed < m_rowPairs.size(); ++m_rowPairsIndexed) {
            const auto &[sourceID, targetID] = m_rowPairs.at(m_rowPairsIndexed);
            m_rowPairIndex.insert(sourceID, targetID);
        }
    }
    const auto paired = m_rowPairIndex.constFind(source->objectID());
    if (paired == m_rowPairIndex.cend() || !m_targetContext)
        return nullptr;
    return m_targetContext->objectWithID(*paired);
}

// Links of a kind with no possible change types have no differences to compare once paired, so
// their IDs are enough and the objects needn't be loaded. Pairing and lookup both ask this
// function, which keeps them agreed on where a kind's pairs are stored.
bool VKTMergeProjectAction::pairsByRows(const QString &entityName)
{
    return mappingLinkEntityNames().contains(entityName)
        && possibleChangeTypesForEntityName(entityName).isEmpty();
}

// The row version of the mapping for links: same passes and same warnings as for objects, but with
// positions in the fetched row lists and ObjectIDs in place of pointers. Pairs are appended to
// m_rowPairs, and link objects are loaded only for warnings and for insertions.
bool VKTMergeProjectAction::findMappingOfLinkRows(const QString &entityName)
{
    namespace Store = Platform::ObjectStoreConvenience;
    using Platform::ObjectID;
    // The rows as each context sees its objects (pending changes laid over the stored rows),
    // in the order a fetch finds the objects.
    const QString uuidKey = u"uuidData"_s;
    const bool byCoder = entityName == u"TagQuotationLink"_s && m_targetProject
        && m_targetProject->allowsDuplicateTagQuotationLinksValue();
    // One request serves both contexts, so rows of both sides have the same properties. The coder
    // is fetched only where it takes part in the key.
    Platform::FetchRequest request(entityName);
    request.propertiesToFetch = { uuidKey, u"source"_s, u"target"_s };
    if (byCoder)
        request.propertiesToFetch.append(u"creatingUser"_s);
    Platform::Error error;
    const std::optional<QList<Platform::StoreRow>> sourceRows
        = m_sourceContext->fetchDictionariesIncludingPendingChanges(request, &error);
    TAVREL_ASSERT(sourceRows, u"Unabled to fetch object: %1"_s.arg(error.debugDescription()));
    const std::optional<QList<Platform::StoreRow>> targetRows
        = m_targetContext->fetchDictionariesIncludingPendingChanges(request, &error);
    TAVREL_ASSERT(targetRows, u"Unabled to fetch object: %1"_s.arg(error.debugDescription()));

    // Loads the object just for the log text; one that can't be loaded is logged as "(null)" and
    // its error is dropped.
    const auto describe = [](Platform::ManagedObjectContext *context, const ObjectID &id) {
        Platform::Error ignored;
        return mappingDescription(context->existingObjectWithID(id, &ignored));
    };
    const auto warnMissing
        = [&describe](const QString &side, Platform::ManagedObjectContext *context,
                      const ObjectID &id) {
              TAVREL_LOG(lcProjectMerge, Warning).noquote()
                  << u"No identity key for %1 object: %2"_s.arg(side, describe(context, id));
          };
    const auto warnShared
        = [&describe](const QString &side, Platform::ManagedObjectContext *context,
                      const ObjectID &taken, const ObjectID &id) {
              TAVREL_LOG(lcProjectMerge, Warning).noquote()
                  << u"Multiple %1 objects for same identity key: %2, %3"_s.arg(
                         side, describe(context, taken), describe(context, id));
          };
    // A link's primary key is its UUID data alone: the data themselves index the rows (empty
    // for none), which finds the pairs a key made of them would.
    const auto uuidOf = [&uuidKey](const Platform::StoreRow &row) {
        return row.values.value(uuidKey).toByteArray();
    };
    const auto idOf = [](const Platform::StoreRow &row, const QString &key) {
        const QVariant value = row.values.value(key);
        return value.isValid() ? value.value<ObjectID>() : ObjectID();
    };
    // The pair of a source end, as the object pairing answers it.
    QHash<ObjectID, ObjectID> endPairs;
    // Many links share an end, so each end is resolved once. An end without a pair is stored as a
    // null ID, which spares repeating the failed lookup as well.
    const auto mappedEnd = [&](const ObjectID &end) -> ObjectID {
        const auto found = endPairs.constFind(end);
        if (found != endPairs.cend())
            return *found;
        Platform::ManagedObject *mapped
            = mappedTargetObjectForSourceObject(m_sourceContext->objectWithID(end));
        return *endPairs.insert(end, mapped ? mapped->objectID() : ObjectID());
    };

    // Primary keys: every link needs one, unique within its project.
    const auto indexRows
        = [&](const QList<Platform::StoreRow> &rows, Platform::ManagedObjectContext *context,
              const QString &side,
              QList<QByteArray> *keys) -> std::optional<QHash<QByteArray, qsizetype>> {
        QHash<QByteArray, qsizetype> index;
        index.reserve(rows.size());
        // Each row either adds a key or ends the function, so keys->at(i) belongs to rows.at(i) in
        // the result; skipping a row here would shift the source keys against their rows.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QByteArray key = uuidOf(rows.at(i));
            if (key.isEmpty()) {
                warnMissing(side, context, rows.at(i).objectID);
                return std::nullopt;
            }
            if (const auto taken = index.constFind(key); taken != index.cend()) {
                warnShared(side, context, rows.at(*taken).objectID, rows.at(i).objectID);
                return std::nullopt;
            }
            index.insert(key, i);
            if (keys)
                keys->append(key);
        }
        return index;
    };
    QList<QByteArray> sourceKeys;
    sourceKeys.reserve(sourceRows->size());
    // The source index is built only to prove the keys present and unique and is then dropped; the
    // keys are kept by position. Both sides are checked before the first pair is appended.
    if (!indexRows(*sourceRows, m_sourceContext, u"source"_s, &sourceKeys))
        return false;
    const std::optional<QHash<QByteArray, qsizetype>> targetIndexed
        = indexRows(*targetRows, m_targetContext, u"target"_s, nullptr);
    if (!targetIndexed)
        return false;
    const QHash<QByteArray, qsizetype> &targetIndex = *targetIndexed;

    // Pairs by primary key, where both ends are paired with the target link's ends.
    const auto agree = [&](const ObjectID &sourceEnd, const ObjectID &targetEnd) {
        if (sourceEnd.isNull())
            return targetEnd.isNull();
        return mappedEnd(sourceEnd) == targetEnd;
    };
    QList<qsizetype> sourceOnly;
    // By row of the target's links: paired already.
    std::vector<bool> pairedTargets(size_t(targetRows->size()), false);
    m_rowPairs.reserve(m_rowPairs.size() + sourceRows->size());
    for (qsizetype i = 0; i < sourceRows->size(); ++i) {
        const Platform::StoreRow &source = sourceRows->at(i);
        const auto found = targetIndex.constFind(sourceKeys.at(i));
        if (found == targetIndex.cend()) {
            sourceOnly.append(i);
            continue;
        }
        const Platform::StoreRow &target = targetRows->at(*found);
        // This check respects direction: a link that runs from A to B in the source and from B to
        // A in the target fails it despite equal UUID data. It can still pair in the second pass,
        // whose key ignores direction.
        if (!agree(idOf(source, u"source"_s), idOf(target, u"source"_s))
            || !agree(idOf(source, u"target"_s), idOf(target, u"target"_s))) {
            sourceOnly.append(i);
            continue;
        }
        m_rowPairs.append({ source.objectID, target.objectID });
        pairedTargets[size_t(*found)] = true;
    }

    // The second pass over what is left, by the ends (and the coder): the same key whichever
    // end is which. An end stands for itself where it has no pair.
    if (!sourceOnly.isEmpty()) {
        QList<qsizetype> targetOnly;
        for (qsizetype i = 0; i < targetRows->size(); ++i) {
            if (!pairedTargets[size_t(i)])
                targetOnly.append(i);
        }
        if (!targetOnly.isEmpty()) {
            // Works as identityOfEnd does, starting from row IDs: a paired source end is
            // represented by the object in the target context, an unpaired one by its own object,
            // and a target end by itself. The addresses can be compared because each context is
            // asked for its objects through objectWithID.
            const auto secondaryKey
                = [&](const Platform::StoreRow &row, bool source) -> std::optional<VKTTupleKey> {
                const auto identity = [&](const QString &key) -> QVariant {
                    const ObjectID end = idOf(row, key);
                    if (end.isNull())
                        return {};
                    ObjectID mapped = source ? mappedEnd(end) : ObjectID();
                    Platform::ManagedObject *object = mapped.isNull()
                        ? (source ? m_sourceContext : m_targetContext)->objectWithID(end)
                        : m_targetContext->objectWithID(mapped);
                    return QVariant::fromValue(quintptr(object));
                };
                return mappingLinkKey(identity(u"source"_s), identity(u"target"_s),
                                      byCoder ? std::optional<QVariant>(identity(u"creatingUser"_s))
                                              : std::nullopt);
            };
            QHash<VKTTupleKey, qsizetype> targetSecondary;
            for (qsizetype i : std::as_const(targetOnly)) {
                const std::optional<VKTTupleKey> key = secondaryKey(targetRows->at(i), false);
                if (!key) {
                    warnMissing(u"target"_s, m_targetContext, targetRows->at(i).objectID);
                    continue;
                }
                // Unlike a shared primary key, a shared secondary key isn't a failure. The first
                // target link keeps the key, and later ones are logged and left without a pair.
                if (const auto taken = targetSecondary.constFind(*key);
                    taken != targetSecondary.cend()) {
                    warnShared(u"target"_s, m_targetContext, targetRows->at(*taken).objectID,
                               targetRows->at(i).objectID);
                    continue;
                }
                targetSecondary.insert(*key, i);
            }
            QList<qsizetype> stillSourceOnly;
            QHash<VKTTupleKey, qsizetype> sourceSecondary;
            for (qsizetype i : std::as_const(sourceOnly)) {
                const std::optional<VKTTupleKey> key = secondaryKey(sourceRows->at(i), true);
                if (!key) {
                    warnMissing(u"source"_s, m_sourceContext, sourceRows->at(i).objectID);
                    stillSourceOnly.append(i);
                    continue;
                }
                if (const auto taken = sourceSecondary.constFind(*key);
                    taken != sourceSecondary.cend()) {
                    warnShared(u"source"_s, m_sourceContext, sourceRows->at(*taken).objectID,
                               sourceRows->at(i).objectID);
                } else {
                    sourceSecondary.insert(*key, i);
                }
                // A second source link of a key still pairs with the target's link; without one
                // it is inserted.
                if (const auto target = targetSecondary.constFind(*key);
                    target != targetSecondary.cend())
                    m_rowPairs.append(
                        { sourceRows->at(i).objectID, targetRows->at(*target).objectID });
                else
                    stillSourceOnly.append(i);
            }
            // Replaced only when there were target links to compare with. If all of them were
            // paired in the first pass, every source link left over is inserted.
            sourceOnly = stillSourceOnly;
        }
    }

    // The links that come in are read together (each read alone is a query of its own).
    if (sourceOnly.size() > 1) {
        QList<ObjectID> incoming;
        incoming.reserve(sourceOnly.size());
        for (qsizetype i : std::as_const(sourceOnly))
            incoming.append(sourceRows->at(i).objectID);
        Platform::FetchRequest read(
            entityName,
            Platform::Predicate::comparison(
                Platform::Expression::evaluatedObject(), Platform::Predicate::Operator::In,
                Platform::Expression::constant(QVariant::fromValue(incoming))));
        read.returnsObjectsAsFaults = false;
        (void)m_sourceContext->fetch(read);
    }
    for (qsizetype i : std::as_const(sourceOnly)) {
        Platform::ManagedObject *object
            = m_sourceContext->existingObjectWithID(sourceRows->at(i).objectID, &error);
        TAVREL_ASSERT(object, u"Unabled to fetch object: %1"_s.arg(error.debugDescription()));
        m_changes.append(
            VKTObjectChange::insertionWithEntityDescription(&object->entity(), object));
    }
    return true;
}

// Guards against pairing objects that share a key but belong to different parents. It decides from
// the mapping made so far, so a kind checked before its owners are paired would lose pairs it
// should have. Kinds without a rule here agree by default.
bool VKTMergeProjectAction::ownersAgree(const QString &entityName, Platform::ManagedObject *source,
                                        Platform::ManagedObject *target) const
{
    // Each owner of the source must be paired with the target's owner: no owner on either side
    // agrees, an unpaired owner never does.
    const auto agree
        = [this](Platform::ManagedObject *sourceOwner, Platform::ManagedObject *targetOwner) {
              if (!sourceOwner)
                  return !targetOwner;
              return mappedTargetObjectForSourceObject(sourceOwner) == targetOwner;
          };
    const auto documentOf = [](Platform::ManagedObject *quotation) -> Platform::ManagedObject * {
        Platform::ManagedObject *layer = quotation->toOne(u"layer"_s);
        return layer ? layer->toOne(u"document"_s) : nullptr;
    };
    // Compares the documents behind the layers, not the layers themselves, so the pairing of
    // layers has no influence on quotations.
    if (entityName == u"Quotation"_s)
        return agree(documentOf(source), documentOf(target));
    if (mappingLinkEntityNames().contains(entityName))
        return agree(source->toOne(u"source"_s), target->toOne(u"source"_s))
            && agree(source->toOne(u"target"_s), target->toOne(u"target"_s));
    if (mappingNodeEntityNames().contains(entityName)) {
        if (!agree(source->toOne(u"network"_s), target->toOne(u"network"_s)))
            return false;
        // Groups are paired after their nodes, by UUID alone, which the node's key holds.
        if (entityName == u"EntityGroupNode"_s)
            return true;
        return agree(source->toOne(u"representedEntity"_s), target->toOne(u"representedEntity"_s));
    }
    if (entityName == u"SynchroListEntry"_s)
        return agree(source->toOne(u"synchroList"_s), target->toOne(u"synchroList"_s));
    return true;
}

// Maps one kind completely: indexes both sides, pairs by primary key or earlier copy, pairs the
// rest by secondary key, and queues what remains as insertions. A false result comes from the
// index step, before the mapping or the changes have been touched.
bool VKTMergeProjectAction::findMappingForObjectsWithEntityName(const QString &entityName)
{
    if (pairsByRows(entityName))
        return findMappingOfLinkRows(entityName);
    namespace Store = Platform::ObjectStoreConvenience;
    Platform::Error error;
    const QList<Platform::ManagedObject *> sourceObjects
        = Store::findAll(*m_sourceContext, entityName, {}, {}, &error);
    TAVREL_ASSERT(error.isNull(), u"Unabled to fetch object: %1"_s.arg(error.debugDescription()));
    const QList<Platform::ManagedObject *> targetObjects
        = Store::findAll(*m_targetContext, entityName, {}, {}, &error);
    TAVREL_ASSERT(error.isNull(), u"Unabled to fetch object: %1"_s.arg(error.debugDescription()));
    // The layers of every pair are read below, and those of the open project's documents again
    // by the merge: read them for all documents at once rather than one document at a time.
    if (entityName == u"Document"_s) {
        const QStringList keyPaths { u"layers"_s };
        Platform::RelationshipPrefetch::prefetch(*m_sourceContext, sourceObjects, keyPaths);
        Platform::RelationshipPrefetch::prefetch(*m_targetContext, targetObjects, keyPaths);
    }

    // Primary keys: every object needs one, unique within its project. A kind whose key is its
    // UUID data alone is indexed by the data themselves, which finds the pairs a key made of
    // them would.
    const bool byUUID = entityName != u"Project"_s && entityName != u"Document"_s
        && entityName != u"Relation"_s && !mappingNodeEntityNames().contains(entityName);
    const auto uuidKeyOf = [](Platform::ManagedObject *object) -> std::optional<QByteArray> {
        QByteArray uuid = object->valueForKey(u"uuidData"_s).toByteArray();
        if (uuid.isEmpty())
            return std::nullopt;
        return uuid;
    };
    // The key function, index and key list are generic so that byte array and tuple keys share one
    // body. As long as it returns true, keys holds one key per object in the order of the objects,
    // which the pairing loop relies on.
    const auto indexObjects = [&](const QList<Platform::ManagedObject *> &objects,
                                  const QString &side, auto keyOf, auto &index, auto *keys) {
        index.reserve(objects.size());
        for (Platform::ManagedObject *object : objects) {
            const auto key = keyOf(object);
            if (!key) {
                TAVREL_LOG(lcProjectMerge, Warning).noquote()
                    << u"No identity key for %1 object: %2"_s.arg(side, mappingDescription(object));
                return false;
            }
            if (Platform::ManagedObject *taken = index.value(*key, nullptr)) {
                TAVREL_LOG(lcProjectMerge, Warning).noquote()
                    << u"Multiple %1 objects for same identity key: %2, %3"_s.arg(
                           side, mappingDescription(taken), mappingDescription(object));
                return false;
            }
            index.insert(*key, object);
            if (keys)
                keys->append(*key);
        }
        return true;
    };
    const auto tupleKeyOf
        = [this](Platform::ManagedObject *object) { return identityKeyForObject(object); };
    QHash<QByteArray, Platform::ManagedObject *> sourceByUUID, targetByUUID;
    QList<QByteArray> sourceUUIDs;
    QHash<VKTTupleKey, Platform::ManagedObject *> sourceIndex, targetIndex;
    QList<VKTTupleKey> sourceKeys;
    if (byUUID) {
        sourceUUIDs.reserve(sourceObjects.size());
        // The null pointer is cast because the generic lambda deduces the element type of its key
        // list from it; a bare nullptr would not compile. The source index is needed only for the
        // uniqueness check and is released afterwards.
        if (!indexObjects(sourceObjects, u"source"_s, uuidKeyOf, sourceByUUID, &sourceUUIDs)
            || !indexObjects(targetObjects, u"target"_s, uuidKeyOf, targetByUUID,
                             static_cast<QList<QByteArray> *>(nullptr)))
            return false;
        sourceByUUID = {};
    } else {
        sourceKeys.reserve(sourceObjects.size());
        if (!indexObjects(sourceObjects, u"source"_s, tupleKeyOf, sourceIndex, &sourceKeys)
            || !indexObjects(targetObjects, u"target"_s, tupleKeyOf, targetIndex,
                             static_cast<QList<VKTTupleKey> *>(nullptr)))
            return false;
        sourceIndex = {};
    }
    // The target object of a primary key.
    const auto targetOfKey = [&](const VKTTupleKey &key) -> Platform::ManagedObject * {
        if (!byUUID)
            return targetIndex.value(key, nullptr);
        // An index by UUID can't answer a key of several parts, so such a key finds nothing
        // instead of being matched on its first part alone.
        return key.object2().isValid() ? nullptr
                                       : targetByUUID.value(key.object1().toByteArray(), nullptr);
    };

    // Pairs by primary key, where the owners agree.
    QList<Platform::ManagedObject *> sourceOnly;
    QSet<Platform::ManagedObject *> pairedTargets;
    pairedTargets.reserve(targetObjects.size());
    // A quotation's owners agree as its layer's and the target's layer's do: answered once
    // per pair of layers (the documents are paired before the quotations).
    QHash<std::pair<Platform::ManagedObject *, Platform::ManagedObject *>, bool> layersAgree;
    // Caching by layers is valid because the owner check for a quotation looks at nothing but the
    // documents behind them. For 500 quotations in one pair of layers, ownersAgree runs once; two
    // missing layers form a cache entry like any other.
    const auto agree = [&](Platform::ManagedObject *source, Platform::ManagedObject *target) {
        if (entityName != u"Quotation"_s)
            return ownersAgree(entityName, source, target);
        const auto layers = std::make_pair(source->toOne(u"layer"_s), target->toOne(u"layer"_s));
        if (const auto known = layersAgree.constFind(layers); known != layersAgree.cend())
            return *known;
        return *layersAgree.insert(layers, ownersAgree(entityName, source, target));
    };
    for (qsizetype i = 0; i < sourceObjects.size(); ++i) {
        Platform::ManagedObject *source = sourceObjects.at(i);
        Platform::ManagedObject *target = byUUID ? targetByUUID.value(sourceUUIDs.at(i), nullptr)
                                                 : targetIndex.value(sourceKeys.at(i), nullptr);
        // A match whose owners disagree is handled like no match, so it too can pair with an
        // earlier copy or with an object found by secondary key.
        if (!target || !agree(source, target)) {
            // An edited document merged before came in as a copy under UUIDs of its own:
            // merged again, it pairs with that copy.
            target = earlierCopyOfSourceObject(entityName, source, targetOfKey, pairedTargets);
            if (!target) {
                sourceOnly.append(source);
                continue;
            }
            // Remembers which source documents were paired with a copy and not through their own
            // primary key.
            if (entityName == u"Document"_s)
                m_pairedCopies.insert(source);
        }
        // Registered inside the loop, so later objects of the same kind can already see this pair
        // when their own references are looked up.
        registerMappingForSourceObject(source, target);
        pairedTargets.insert(target);
        if (entityName == u"Document"_s) {
            const QList<Platform::ManagedObject *> sourceLayers = source->toMany(u"layers"_s);
            const QList<Platform::ManagedObject *> targetLayers = target->toMany(u"layers"_s);
            // Only the first layer of each document is paired, and only when both documents have
            // one.
            if (!sourceLayers.isEmpty() && !targetLayers.isEmpty())
                registerMappingForSourceObject(sourceLayers.first(), targetLayers.first());
        } else if (entityName == u"SynchroList"_s) {
            const QList<Platform::ManagedObject *> sourceDocuments = source->toMany(u"documents"_s);
            const QList<Platform::ManagedObject *> targetDocuments = target->toMany(u"documents"_s);
            // Fewer than two documents have no order to reverse.
            if (sourceDocuments.size() >= 2 && sourceDocuments.size() == targetDocuments.size()) {
                bool reversed = true;
                // Compares the source's documents from the end with the target's from the start.
                // Source [A, B] against target [B, A] matches B with B and A with A, so it counts
                // as reversed; against [A, B] it stops at the first step, since B differs from A.
                // The entries' secondary keys depend on this, so lists have to be mapped before
                // entries.
                for (qsizetype d = 0; d < sourceDocuments.size() && reversed; ++d)
                    reversed = mappingUUIDValue(sourceDocuments.at(sourceDocuments.size() - 1 - d))
                        == mappingUUIDValue(targetDocuments.at(d));
                if (reversed)
                    m_reversedSourceSynchroLists.insert(source);
            }
        }
    }

    // The second pass over what is left, by secondary key.
    if (!sourceOnly.isEmpty() && hasSecondaryIdentityKeyForEntityName(entityName)) {
        QList<Platform::ManagedObject *> targetOnly;
        for (Platform::ManagedObject *object : targetObjects) {
            if (!pairedTargets.contains(object))
                targetOnly.append(object);
        }
        if (!targetOnly.isEmpty()) {
            QHash<VKTTupleKey, Platform::ManagedObject *> targetSecondary;
            for (Platform::ManagedObject *object : std::as_const(targetOnly)) {
                const std::optional<VKTTupleKey> key = secondaryIdentityKeyForObject(object);
                // Returning false is reserved for primary keys. Here a target object without a
                // key, or with one already taken, is only logged and can't be found by the source
                // objects below.
                if (!key) {
                    TAVREL_LOG(lcProjectMerge, Warning).noquote()
                        << u"No identity key for target object: %1"_s.arg(
                               mappingDescription(object));
                    continue;
                }
                if (Platform::ManagedObject *taken = targetSecondary.value(*key, nullptr)) {
                    TAVREL_LOG(lcProjectMerge, Warning).noquote()
                        << u"Multiple target objects for same identity key: %1, %2"_s.arg(
                               mappingDescription(taken), mappingDescription(object));
                    continue;
                }
                targetSecondary.insert(*key, object);
            }
            QList<Platform::ManagedObject *> stillSourceOnly;
            QHash<VKTTupleKey, Platform::ManagedObject *> sourceSecondary;
            for (Platform::ManagedObject *object : std::as_const(sourceOnly)) {
                const std::optional<VKTTupleKey> key = secondaryIdentityKeyForObject(object);
                // Without a key the object can't be matched, so it stays in the list and is
                // inserted.
                if (!key) {
                    TAVREL_LOG(lcProjectMerge, Warning).noquote()
                        << u"No identity key for source object: %1"_s.arg(
                               mappingDescription(object));
                    stillSourceOnly.append(object);
                    continue;
                }
                if (Platform::ManagedObject *taken = sourceSecondary.value(*key, nullptr)) {
                    TAVREL_LOG(lcProjectMerge, Warning).noquote()
                        << u"Multiple source objects for same identity key: %1, %2"_s.arg(
                               mappingDescription(taken), mappingDescription(object));
                } else {
                    sourceSecondary.insert(*key, object);
                }
                // A second source object of a key still pairs with the target's object, so
                // that whatever refers to it finds a pair; without one it is inserted.
                if (Platform::ManagedObject *target = targetSecondary.value(*key, nullptr))
                    registerMappingForSourceObject(object, target);
                else
                    stillSourceOnly.append(object);
            }
            // Keeps the order of the source objects, so insertions are queued in the order in
            // which the fetch returned them.
            sourceOnly = stillSourceOnly;
        }
    }

    // One insertion is queued for each object that neither pass nor the search for an earlier copy
    // could pair; paired objects add nothing to m_changes here.
    for (Platform::ManagedObject *object : std::as_const(sourceOnly))
        m_changes.append(
            VKTObjectChange::insertionWithEntityDescription(&object->entity(), object));
    return true;
}
