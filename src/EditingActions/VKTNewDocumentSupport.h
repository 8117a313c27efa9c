#pragma once

#include "Actions/VKTActionResult.h"
#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace Platform {
class ManagedObjectContext;
}
class QImage;
class VKTActionContext;
class VKTContentHandle;
class VKTDocument;
class VKTProject;
class VKTUser;

/*!
    What the actions that make documents share: the next document number and the name of a new
    document's first layer.

    \note Thread: the context's queue.
*/
namespace VKTNewDocumentSupport {

// The highest number of the documents in \a context; 0 when there is none.
quint64 highestDocumentNumber(Platform::ManagedObjectContext &context);
// "Layer 1 for Document <number>" from the string tables' "Layer %lu for Document %lu".
QString layerName(quint64 number);
// A text whose lookup table cannot be made: VKTErrorDomain 262 "Could not process content of
// file <fileName>. (Error code: 516)" with the import-failure suggestion.
Platform::Error unprocessableContentError(const QString &fileName);
// The library content of an image stored as PNG; \a result is set when the run ends here.
struct StoredImage
{
    VKTActionResultPtr result;
    VKTContentHandle *handle = nullptr;
};
// Stores the PNG of \a image as library content ("png", "public.png") through a content-handle
// step of \a context. A null image, or one that gives no PNG, fails with VKTErrorDomain 134
// "Could not load image." before anything is stored; a step that does not complete ends the run
// with its result.
StoredImage storeImageAsPNG(VKTActionContext &context, const QImage &image);
// A new image document of \a project (in the project's context) named \a name and numbered
// \a number, with a temporary medium "<name>.png" on \a handle and its first layer (layerName()),
// each stamped as created by \a user at \a date.
VKTDocument *insertImageDocument(VKTProject *project, const QString &name, quint64 number,
                                 VKTContentHandle *handle, const QDateTime &date, VKTUser *user);

} // namespace VKTNewDocumentSupport
