/*
 * Reads three pasteboard types through one lambda, so each fails alone: a type with missing or
 * unreadable data leaves its own list empty while the others are still read.
 */
#include "EditingActionsUI/VKTDropPasteboardReading.h"

#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Shell/VKTConstants.h"

VKTDropPasteboard vkt_dropPasteboardFromPasteboard(Platform::Pasteboard *pasteboard)
{
    VKTDropPasteboard references;
    if (!pasteboard)
        return references;
    const auto read = [pasteboard](const QString &type) {
        QList<QUrl> uris;
        const QByteArray data = pasteboard->dataForType(type);
        // Clearing on failure keeps a partly filled list from passing as a complete one.
        if (!data.isEmpty() && !VKTManagedObjectPasteboardSupport::unarchivedURIs(data, uris))
            uris.clear();
        return uris;
    };
    references.managedObjects = read(VKTPasteboardTypeManagedObjects);
    references.dragSourceManagedObjects = read(VKTPasteboardTypeDragSourceManagedObjects);
    references.dragSourceLink = read(VKTPasteboardTypeDragSourceLink);
    return references;
}
