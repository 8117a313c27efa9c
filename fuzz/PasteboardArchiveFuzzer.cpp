// Feeds arbitrary bytes to the reader of stored-object references on a pasteboard, as any
// program may put them on the system clipboard under the program's types. A refused archive
// yields no URL, and every URL read must parse (or not) as an object ID of the project model
// without touching a store.

#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QByteArray>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Platform::ObjectModel model = VKTProjectModel::currentManagedObjectModel();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QUrl> uris;
    const bool readable = VKTManagedObjectPasteboardSupport::unarchivedURIs(input, uris);
    if (!readable && !uris.isEmpty())
        std::abort(); // URLs from an archive that was refused
    for (const QUrl &uri : uris)
        (void)Platform::ObjectID::fromURIRepresentation(uri, model);
    return 0;
}
