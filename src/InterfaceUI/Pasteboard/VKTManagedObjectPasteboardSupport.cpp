#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"

#include "InterfaceUI/InterfaceUILogging.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/VKTPresentationHooks.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Shell/VKTConstants.h"

#include <QSet>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

const QString pasteboardSupportOrderedSetClass = u"NSOrderedSet"_s;

// The "$classname" of the archive's root object, or null when the root is a plain value (a
// string, a number) or the structure is not a keyed archive.
QString pasteboardSupportRootClassName(const QVariant &archive)
{
    const QVariantMap top = archive.toMap().value(u"$top"_s).toMap();
    const QVariantList objects = archive.toMap().value(u"$objects"_s).toList();
    const QVariant root = top.value(u"root"_s);
    if (!root.canConvert<Platform::PropertyListUID>())
        return {};
    const quint64 rootIndex = root.value<Platform::PropertyListUID>().value;
    if (rootIndex >= quint64(objects.size()))
        return {};
    const QVariant classReference = objects.at(qsizetype(rootIndex)).toMap().value(u"$class"_s);
    if (!classReference.canConvert<Platform::PropertyListUID>())
        return {};
    const quint64 classIndex = classReference.value<Platform::PropertyListUID>().value;
    if (classIndex >= quint64(objects.size()))
        return {};
    return objects.at(qsizetype(classIndex)).toMap().value(u"$classname"_s).toString();
}

QString pasteboardSupportDisplayName(const Platform::ManagedObject *object)
{
    const auto *entity = dynamic_cast<const VKTEntity *>(object);
    if (!entity)
        return {};
    const VKTPresentationHooks hooks = VKTModelPresentationHooks::installed();
    if (!hooks.answersKey || !hooks.valueForKey || !hooks.answersKey(*entity, u"displayName"_s))
        return {};
    return hooks.valueForKey(*entity, u"displayName"_s).toString();
}

bool pasteboardSupportHasStore(const Platform::ManagedObjectContext &context, const QUuid &store)
{
    const Platform::PersistentStoreCoordinator *coordinator = context.persistentStoreCoordinator();
    if (!coordinator)
        return false;
    const QList<Platform::PersistentStore *> stores = coordinator->persistentStores();
    return std::any_of(stores.begin(), stores.end(), [&](const Platform::PersistentStore *s) {
        return s->sqliteStore().storeUUID() == store;
    });
}

} // namespace

QByteArray VKTManagedObjectPasteboardSupport::archivedURIs(const QList<QUrl> &uris)
{
    QVariantList list;
    list.reserve(uris.size());
    for (const QUrl &uri : uris)
        list.append(uri);
    // The archiver writes lists as arrays; the pasteboard format names an ordered set, so the
    // root gets a class entry of its own.
    Platform::KeyedArchiver archiver;
    archiver.encodeObject(list, u"root"_s);
    Platform::Error error;
    QVariantMap archive = archiver.propertyList(&error).toMap();
    if (!error.isNull()) {
        TAVREL_LOG(lcInterfaceUI, Warning).noquote()
            << u"Cannot archive object references: %1"_s.arg(error.debugDescription());
        return {};
    }
    QVariantList objects = archive.value(u"$objects"_s).toList();
    const quint64 rootIndex = archive.value(u"$top"_s)
                                  .toMap()
                                  .value(u"root"_s)
                                  .value<Platform::PropertyListUID>()
                                  .value;
    QVariantMap root = objects.value(qsizetype(rootIndex)).toMap();
    objects.append(QVariantMap {
        { u"$classname"_s, pasteboardSupportOrderedSetClass },
        { u"$classes"_s, QStringList { pasteboardSupportOrderedSetClass, u"NSObject"_s } } });
    root.insert(u"$class"_s,
                QVariant::fromValue(Platform::PropertyListUID { quint64(objects.size() - 1) }));
    objects[qsizetype(rootIndex)] = root;
    archive.insert(u"$objects"_s, objects);
    return Platform::PropertyList::toData(archive, Platform::PropertyList::Format::Binary);
}

bool VKTManagedObjectPasteboardSupport::unarchivedURIs(const QByteArray &data, QList<QUrl> &uris)
{
    uris.clear();
    Platform::Error error;
    const QVariant root = Platform::KeyedUnarchiver::unarchivedObject(data, true, {}, &error);
    if (!error.isNull()) {
        TAVREL_LOG(lcInterfaceUI, Warning).noquote()
            << u"Exception occurred during deserialization: %1"_s.arg(error.debugDescription());
        return false;
    }
    const QString className
        = pasteboardSupportRootClassName(Platform::PropertyList::fromData(data));
    if (className != pasteboardSupportOrderedSetClass && className != u"NSMutableOrderedSet"_s) {
        const QString read = className.isEmpty() ? QString::fromUtf8(root.typeName()) : className;
        TAVREL_SOFT_ASSERT_MSG(false, u"Invalid type of identifiers: %1"_s.arg(read), {});
        if (className != u"NSArray"_s && className != u"NSMutableArray"_s)
            return false;
    }
    const QVariantList list = root.toList();
    uris.reserve(list.size());
    for (const QVariant &element : list) {
        if (element.typeId() == QMetaType::QUrl)
            uris.append(element.toUrl());
    }
    return true;
}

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
    ManagedObjectSet objects;
    qsizetype skipped = 0;
    for (const QUrl &uri : uris) {
        const Platform::ObjectID id
            = Platform::ObjectID::fromURIRepresentation(uri, managedObjectContext->model());
        // Another project's copy names another store; its keys would find unrelated objects.
        if (id.isNull() || !pasteboardSupportHasStore(*managedObjectContext, id.storeUUID())) {
            ++skipped;
            continue;
        }
        // Deleted since it was copied: a fault would act on an entity that is gone.
        Platform::ManagedObject *object = managedObjectContext->existingObjectWithID(id);
        if (!object) {
            ++skipped;
            continue;
        }
        objects.append(object);
    }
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
    if (names.isEmpty())
        return;
    pasteboard->addTypes({ Platform::PasteboardTypeString });
    pasteboard->setString(names.join(u'\n'), Platform::PasteboardTypeString);
}

void VKTManagedObjectPasteboardSupport::putEntities(const QList<VKTEntity *> &entities,
                                                    Platform::Pasteboard *pasteboard)
{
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
        represented.append(node->representedEntity());
    }
    putManagedObjects(set, pasteboard, VKTPasteboardTypeManagedObjects);
    putStringOfEntities(represented, pasteboard);
}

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
