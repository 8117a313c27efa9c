/*
 * Moves managed objects across a pasteboard as archived object-ID URIs and turns such an archive
 * back into objects of a given context. Writers end in the putManagedObjects() overload that takes
 * a type, which archives through archivedURIs(); readers end in the matching
 * managedObjectsFromPasteboard(), which decodes through unarchivedURIs(), drops references to
 * other stores and then loads the rest. The entity and node methods are conversions around these
 * two paths, with putStringOfEntities() adding the text after the references. No state is kept
 * between calls.
 */
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"

#include "InterfaceUI/InterfaceUILogging.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/VKTPresentationHooks.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/Expression.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Shell/VKTConstants.h"

#include <QHash>
#include <QSet>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// Written as the root's class by archivedURIs() and compared by unarchivedURIs(), so a change here
// affects both directions.
const QString pasteboardSupportOrderedSetClass = u"NSOrderedSet"_s;

// Empty for null, for an object that is not an entity and for an entity whose name cannot be
// obtained; putStringOfEntities() then writes no line for it.
QString pasteboardSupportDisplayName(const Platform::ManagedObject *object)
{
    const auto *entity = dynamic_cast<const VKTEntity *>(object);
    if (!entity)
        return {};
    // A quotation's display name is the model's own (its name, else its excerpt).
    if (const auto *quotation = dynamic_cast<const VKTQuotation *>(entity))
        return quotation->displayName();
    // Both hooks may be unset, so they are tested before they are called, and the value is
    // requested only from an entity that answers the key.
    const VKTPresentationHooks hooks = VKTModelPresentationHooks::installed();
    if (!hooks.answersKey || !hooks.valueForKey || !hooks.answersKey(*entity, u"displayName"_s))
        return {};
    return hooks.valueForKey(*entity, u"displayName"_s).toString();
}

// Empty when the context has no coordinator; the reader then finds no matching store and skips
// every reference.
QSet<QUuid> pasteboardSupportStoreUUIDs(const Platform::ManagedObjectContext &context)
{
    QSet<QUuid> uuids;
    if (const Platform::PersistentStoreCoordinator *coordinator
        = context.persistentStoreCoordinator()) {
        for (const Platform::PersistentStore *store : coordinator->persistentStores())
            uuids.insert(store->sqliteStore().storeUUID());
    }
    return uuids;
}

} // namespace

// References between the archived objects are positions in the $objects list, so the order of the
// appends below is part of the format: an object inserted or moved shifts every index after it.
QByteArray VKTManagedObjectPasteboardSupport::archivedURIs(const QList<QUrl> &uris)
{
    // The keyed-archive form written directly: the root ordered set, its class, then each URL
    // (a dictionary with no base and its text) followed by its text, and the URL class last.
    // The archiver would write the same objects (with an array's class for the list) at several
    // times the cost, which a selection of thousands of entities notices.
    const auto uid = [](qsizetype index) {
        // The separate UID type marks a number as a reference to an object; a plain integer would
        // be archived as a value.
        return QVariant::fromValue(Platform::PropertyListUID { quint64(index) });
    };
    // Computed ahead because every URL dictionary refers to the URL class, which is appended last.
    // With two URIs: 0 is $null, 1 the root, 2 the set's class, 3 and 4 the first URL and its
    // text, 5 and 6 the second, and 7 = 3 + 2 * 2 the URL class. With no URIs it is 3.
    const qsizetype urlClass = 3 + 2 * uris.size();
    QVariantList references;
    references.reserve(uris.size());
    QVariantList objects;
    objects.reserve(urlClass + 1);
    objects.append(u"$null"_s);
    // Holds index 1, which $top names as the root; the root's own references are known only after
    // the loop.
    objects.append(QVariant()); // the root, filled in below
    objects.append(QVariantMap {
        { u"$classname"_s, pasteboardSupportOrderedSetClass },
        { u"$classes"_s, QStringList { pasteboardSupportOrderedSetClass, u"NSObject"_s } } });
    const QVariant urlClassReference = uid(urlClass);
    const QVariant noBase = uid(0);
    for (const QUrl &uri : uris) {
        // Taken before the append, when the size is still the index the dictionary is about to
        // get: 3 for the first URL, 5 for the second.
        references.append(uid(objects.size()));
        // The size inside this expression is still the dictionary's own index, so one more is that
        // of the text appended right after it.
        objects.append(QVariantMap { { u"NS.base"_s, noBase },
                                     { u"NS.relative"_s, uid(objects.size() + 1) },
                                     { u"$class"_s, urlClassReference } });
        objects.append(uri.toString(QUrl::FullyEncoded));
    }
    // Must land at urlClass, so nothing may be appended between the loop and this line.
    objects.append(QVariantMap { { u"$classname"_s, u"NSURL"_s },
                                 { u"$classes"_s, QStringList { u"NSURL"_s, u"NSObject"_s } } });
    objects[1] = QVariantMap { { u"NS.objects"_s, references }, { u"$class"_s, uid(2) } };
    const QVariantMap archive {
        { u"$archiver"_s, u"NSKeyedArchiver"_s },
        { u"$version"_s, 100000 },
        { u"$top"_s, QVariantMap { { u"root"_s, uid(1) } } },
        { u"$objects"_s, objects },
    };
    return Platform::PropertyList::toData(archive, Platform::PropertyList::Format::Binary);
}

// Decoding errors are checked before the root's class, so a broken archive gives the warning and
// not the soft assertion as well.
bool VKTManagedObjectPasteboardSupport::unarchivedURIs(const QByteArray &data, QList<QUrl> &uris)
{
    // Emptied first, so that a false return never leaves the caller with URLs of an earlier read.
    uris.clear();
    Platform::KeyedUnarchiver unarchiver(data);
    // Has to be set before the root is decoded to apply to it.
    unarchiver.setRequiresSecureCoding(true);
    // The class is asked for separately because the decoded value is read as a plain list below,
    // which no longer tells a set from an array.
    const QString className = unarchiver.classNameForKey(u"root"_s);
    const QVariant root = unarchiver.decodeObjectForKey(u"root"_s);
    if (!unarchiver.error().isNull()) {
        TAVREL_LOG(lcInterfaceUI, Warning).noquote()
            << u"Exception occurred during deserialization: %1"_s.arg(
                   unarchiver.error().debugDescription());
        return false;
    }
    if (className != pasteboardSupportOrderedSetClass && className != u"NSMutableOrderedSet"_s) {
        const QString read = className.isEmpty() ? u"nil"_s : className;
        TAVREL_SOFT_ASSERT_MSG(false, u"Invalid type of identifiers: %1"_s.arg(read), {});
        // An array goes on to be read; any other class, or none (reported as "nil"), ends here.
        if (className != u"NSArray"_s && className != u"NSMutableArray"_s)
            return false;
    }
    const QVariantList list = root.toList();
    uris.reserve(list.size());
    for (const QVariant &element : list) {
        // Tests the exact type, since toUrl() would also convert a string element to a URL.
        if (element.typeId() == QMetaType::QUrl)
            uris.append(element.toUrl());
    }
    return true;
}

// All three checks come before the pasteboard is touched. The elements must not be null: each is
// dereferenced for its ID.
void VKTManagedObjectPasteboardSupport::putManagedObjects(const ManagedObjectSet &managedObjects,
                                                          Platform::Pasteboard *pasteboard,
                                                          const QString &pasteboardType)
{
    TAVREL_ASSERT(managedObjects.count() > 0,
                  Platform::invalidParameterMessage("managedObjects.count > 0"));
    TAVREL_ASSERT(pasteboard, Platform::invalidParameterMessage("pasteboard"));
    TAVREL_ASSERT(!pasteboardType.isEmpty(),
                  Platform::invalidParameterMessage("pasteboardType.length > 0"));
    QList<QUrl> uris;
    uris.reserve(managedObjects.count());
    for (const Platform::ManagedObject *object : managedObjects)
        uris.append(object->objectID().uriRepresentation());
    pasteboard->addTypes({ pasteboardType });
    pasteboard->setData(archivedURIs(uris), pasteboardType);
}

void VKTManagedObjectPasteboardSupport::putManagedObject(Platform::ManagedObject *managedObject,
                                                         Platform::Pasteboard *pasteboard,
                                                         const QString &pasteboardType)
{
    // A null object leaves the set empty, so it fails the "managedObjects.count > 0" check of the
    // method called below.
    ManagedObjectSet one;
    if (managedObject)
        one.append(managedObject);
    putManagedObjects(one, pasteboard, pasteboardType);
}

void VKTManagedObjectPasteboardSupport::putManagedObjects(const ManagedObjectSet &managedObjects,
                                                          Platform::Pasteboard *pasteboard)
{
    putManagedObjects(managedObjects, pasteboard, VKTPasteboardTypeManagedObjects);
}

// Works in three passes: decode and filter the references, fetch them in batches, then look each
// one up in archive order. The fetched lists themselves are not used; the fetches bring the
// objects into the context for the last pass.
VKTManagedObjectPasteboardSupport::ManagedObjectSet
VKTManagedObjectPasteboardSupport::managedObjectsFromPasteboard(
    Platform::Pasteboard *pasteboard, Platform::ManagedObjectContext *managedObjectContext,
    const QString &pasteboardType)
{
    TAVREL_ASSERT(pasteboard, Platform::invalidParameterMessage("pasteboard"));
    TAVREL_ASSERT(managedObjectContext, Platform::invalidParameterMessage("managedObjectContext"));
    TAVREL_ASSERT(!pasteboardType.isEmpty(),
                  Platform::invalidParameterMessage("pasteboardType.length > 0"));
    const QByteArray data = pasteboard->dataForType(pasteboardType);
    if (data.isEmpty())
        return {};
    QList<QUrl> uris;
    if (!unarchivedURIs(data, uris))
        return {};
    // Parse and check every reference first, then load the objects of each entity in one fetch:
    // one store query per entity instead of one per reference.
    QList<Platform::ObjectID> ids;
    ids.reserve(uris.size());
    QHash<QString, QList<Platform::ObjectID>> idsByEntity;
    // Counts references refused by the filter and objects not found later. List elements that are
    // not URLs were dropped by unarchivedURIs() and appear neither here nor in the total.
    qsizetype skipped = 0;
    const QSet<QUuid> stores = pasteboardSupportStoreUUIDs(*managedObjectContext);
    for (const QUrl &uri : uris) {
        const Platform::ObjectID id
            = Platform::ObjectID::fromURIRepresentation(uri, managedObjectContext->model());
        // Another project's copy names another store; its keys would find unrelated objects.
        if (id.isNull() || !stores.contains(id.storeUUID())) {
            ++skipped;
            continue;
        }
        // ids keeps the archive's order for the result; the hash has no defined order and serves
        // only to group the fetches.
        ids.append(id);
        idsByEntity[id.entityName()].append(id);
    }
    // After a complete batch fetch, a reference whose object the context does not hold is gone;
    // asking the store again for each of them would let a pasteboard of millions of stale or
    // made-up references hold the main thread for minutes.
    bool fetchedAll = false;
    // A single reference gains nothing from a batch, so it goes straight to
    // existingObjectWithID(). Ten references to objects of two entities take two fetches.
    if (ids.size() > 1) {
        fetchedAll = true;
        for (auto it = idsByEntity.constBegin(); it != idsByEntity.constEnd(); ++it) {
            Platform::FetchRequest request(
                it.key(),
                Platform::Predicate::comparison(
                    Platform::Expression::evaluatedObject(), Platform::Predicate::Operator::In,
                    Platform::Expression::constant(QVariant::fromValue(it.value()))));
            // The IDs are grouped by their own entity name, so objects of a subentity have a group
            // and a fetch of their own.
            request.includesSubentities = false;
            request.returnsObjectsAsFaults = false;
            Platform::Error error;
            // One failed fetch clears the flag for all groups: an unregistered object may then
            // merely not have been loaded, so each reference is looked up individually.
            if (!managedObjectContext->fetch(request, &error).has_value())
                fetchedAll = false;
        }
    }
    ManagedObjectSet objects;
    for (const Platform::ObjectID &id : std::as_const(ids)) {
        // Deleted since it was copied: a fault would act on an entity that is gone.
        Platform::ManagedObject *object
            = fetchedAll && !managedObjectContext->objectRegisteredForID(id)
            ? nullptr
            : managedObjectContext->existingObjectWithID(id);
        if (!object) {
            ++skipped;
            continue;
        }
        objects.append(object);
    }
    // For example, five URLs with one from another store and one deleted object log "Skipped 2 of
    // 5".
    if (skipped > 0) {
        TAVREL_LOG(lcInterfaceUI, Info).noquote()
            << u"Skipped %1 of %2 object references of the pasteboard: not objects of this project"_s
                   .arg(skipped)
                   .arg(uris.size());
    }
    return objects;
}

VKTManagedObjectPasteboardSupport::ManagedObjectSet
VKTManagedObjectPasteboardSupport::managedObjectsFromPasteboard(
    Platform::Pasteboard *pasteboard, Platform::ManagedObjectContext *managedObjectContext)
{
    return managedObjectsFromPasteboard(pasteboard, managedObjectContext,
                                        VKTPasteboardTypeManagedObjects);
}

void VKTManagedObjectPasteboardSupport::putStringOfEntities(
    const QList<Platform::ManagedObject *> &objects, Platform::Pasteboard *pasteboard)
{
    TAVREL_ASSERT(pasteboard, Platform::invalidParameterMessage("pasteboard"));
    QStringList names;
    for (const Platform::ManagedObject *object : objects) {
        const QString name = pasteboardSupportDisplayName(object);
        if (!name.isEmpty())
            names.append(name);
    }
    // Returns before the type is added, so the pasteboard does not declare a text it has no
    // content for.
    if (names.isEmpty())
        return;
    pasteboard->addTypes({ Platform::PasteboardTypeString });
    pasteboard->setString(names.join(u'\n'), Platform::PasteboardTypeString);
}

void VKTManagedObjectPasteboardSupport::putEntities(const QList<VKTEntity *> &entities,
                                                    Platform::Pasteboard *pasteboard)
{
    // The set drops repeated entities while the list keeps them: A, B, A gives two references but
    // three lines of text. An empty list fails the count check before any text is written.
    ManagedObjectSet set;
    QList<Platform::ManagedObject *> objects;
    objects.reserve(entities.size());
    for (VKTEntity *entity : entities) {
        set.append(entity);
        objects.append(entity);
    }
    putManagedObjects(set, pasteboard, VKTPasteboardTypeManagedObjects);
    putStringOfEntities(objects, pasteboard);
}

void VKTManagedObjectPasteboardSupport::putNodes(const QList<VKTNode *> &nodes,
                                                 Platform::Pasteboard *pasteboard)
{
    ManagedObjectSet set;
    QList<Platform::ManagedObject *> represented;
    represented.reserve(nodes.size());
    for (VKTNode *node : nodes) {
        set.append(node);
        // May be null for a node without an entity; the node is still referenced, only its line of
        // text is missing.
        represented.append(node->representedEntity());
    }
    putManagedObjects(set, pasteboard, VKTPasteboardTypeManagedObjects);
    putStringOfEntities(represented, pasteboard);
}

// The ordered set also merges an entity with nodes that stand for it: a node of A, then A, then B
// reads as A, B.
QList<VKTEntity *> VKTManagedObjectPasteboardSupport::entitiesFromPasteboard(
    Platform::Pasteboard *pasteboard, Platform::ManagedObjectContext *managedObjectContext)
{
    Platform::OrderedSet<VKTEntity *> entities;
    for (Platform::ManagedObject *object :
         managedObjectsFromPasteboard(pasteboard, managedObjectContext)) {
        if (auto *entity = dynamic_cast<VKTEntity *>(object))
            entities.append(entity);
        else if (auto *node = dynamic_cast<VKTNode *>(object))
            if (auto *represented = dynamic_cast<VKTEntity *>(node->representedEntity()))
                entities.append(represented);
    }
    return entities.values();
}

// Entities are not mapped back to nodes, so an archive of entities alone gives an empty list.
// Duplicates cannot occur, as the source is already an ordered set.
QList<VKTNode *> VKTManagedObjectPasteboardSupport::nodesFromPasteboard(
    Platform::Pasteboard *pasteboard, Platform::ManagedObjectContext *managedObjectContext)
{
    QList<VKTNode *> nodes;
    for (Platform::ManagedObject *object :
         managedObjectsFromPasteboard(pasteboard, managedObjectContext)) {
        if (auto *node = dynamic_cast<VKTNode *>(object))
            nodes.append(node);
    }
    return nodes;
}
