#pragma once

#include "Platform/Foundation/OrderedSet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

class VKTEntity;
class VKTNode;

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
class Pasteboard;
} // namespace Platform

/*!
    \brief Copies and drags stored objects between the program's views as references, never as
    copies of their data.

    The data of VKTPasteboardTypeManagedObjects, VKTPasteboardTypeDragSourceManagedObjects and
    VKTPasteboardTypeDragSourceLink is a keyed archive (binary property list) whose root is an
    ordered set ("NSOrderedSet") of the objects' object-ID URIs, in the order given. Entities and
    nodes also put their display names on the pasteboard as plain text for other programs, one
    per line ("\n", no final line feed), when at least one has a name.

    Writers add their types to what the pasteboard already declares; clearing it first is the
    caller's business.

    Reading trusts nothing: the data may come from any program through the system clipboard or
    from another project. The archive is decoded with secure coding (the platform's value classes
    only, bounded depth and size); an unreadable archive logs the warning "Exception occurred
    during deserialization: %@" and reads as nothing; a root that is not an ordered set fails the
    soft assertion "Invalid type of identifiers: %@", after which an array is still read.
    References that are not object-ID URLs of this context's stores, or whose object is gone
    (deleted since it was copied), are skipped, with one info line per read. An empty answer
    means nothing to paste or drop.

        VKTManagedObjectPasteboardSupport::putEntities(selection,
   Platform::Pasteboard::generalPasteboard()); const QList<VKTEntity *> pasted =
   VKTManagedObjectPasteboardSupport::entitiesFromPasteboard(
            Platform::Pasteboard::generalPasteboard(), context);

    \note Main thread only. Missing arguments are programming errors: "Invalid parameter not
    satisfying: %@" with "managedObjects.count > 0", "pasteboard", "pasteboardType.length > 0"
    or "managedObjectContext".
*/
class VKTManagedObjectPasteboardSupport
{
public:
    using ManagedObjectSet = Platform::OrderedSet<Platform::ManagedObject *>;

    static void putManagedObjects(const ManagedObjectSet &managedObjects,
                                  Platform::Pasteboard *pasteboard, const QString &pasteboardType);
    static void putManagedObject(Platform::ManagedObject *managedObject,
                                 Platform::Pasteboard *pasteboard, const QString &pasteboardType);
    // Under VKTPasteboardTypeManagedObjects.
    static void putManagedObjects(const ManagedObjectSet &managedObjects,
                                  Platform::Pasteboard *pasteboard);

    // The objects of the archive under \a pasteboardType that \a managedObjectContext has, in
    // archive order; empty for no data, an unreadable archive or no object found.
    [[nodiscard]] static ManagedObjectSet
    managedObjectsFromPasteboard(Platform::Pasteboard *pasteboard,
                                 Platform::ManagedObjectContext *managedObjectContext,
                                 const QString &pasteboardType);
    [[nodiscard]] static ManagedObjectSet
    managedObjectsFromPasteboard(Platform::Pasteboard *pasteboard,
                                 Platform::ManagedObjectContext *managedObjectContext);

    // The display names of the entities among \a objects as plain text (nothing without a name).
    static void putStringOfEntities(const QList<Platform::ManagedObject *> &objects,
                                    Platform::Pasteboard *pasteboard);
    // Each entity once, in first-occurrence order, under VKTPasteboardTypeManagedObjects; the
    // text has a line for every element of \a entities as given.
    static void putEntities(const QList<VKTEntity *> &entities, Platform::Pasteboard *pasteboard);
    // Entities read back; a node stands for its represented entity, anything else is dropped;
    // each entity once.
    [[nodiscard]] static QList<VKTEntity *>
    entitiesFromPasteboard(Platform::Pasteboard *pasteboard,
                           Platform::ManagedObjectContext *managedObjectContext);
    // The nodes, with the names of their represented entities as the text.
    static void putNodes(const QList<VKTNode *> &nodes, Platform::Pasteboard *pasteboard);
    [[nodiscard]] static QList<VKTNode *>
    nodesFromPasteboard(Platform::Pasteboard *pasteboard,
                        Platform::ManagedObjectContext *managedObjectContext);

    // The archive of \a uris, as written to the pasteboard.
    [[nodiscard]] static QByteArray archivedURIs(const QList<QUrl> &uris);
    // The URLs of an archive as a reader accepts them: an ordered set (or, after the soft
    // assertion, an array) of URLs; other elements are dropped. False for data that is no such
    // archive.
    static bool unarchivedURIs(const QByteArray &data, QList<QUrl> &uris);
};
