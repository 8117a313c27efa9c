/*
 * Finds the highest document number in use, names first layers, stores images as PNG library
 * content and inserts the medium, document and layer that make up an image document. For an image
 * the order matters: storeImageAsPNG() comes first and its result is checked, and only then does
 * its handle go to insertImageDocument(). The functions keep no state between calls.
 */
#include "EditingActions/VKTNewDocumentSupport.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "Library/VKTCreateContentHandleFromDataAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>

using namespace Qt::StringLiterals;

quint64 VKTNewDocumentSupport::highestDocumentNumber(Platform::ManagedObjectContext &context)
{
    quint64 highest = 0;
    // Walks all documents on each call, so gaps are not filled: numbers 1, 2 and 7 give 7, not 3.
    // The cast is unchecked and relies on the fetch by entity name returning nothing but
    // documents.
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(context, VKTDocument::entityName()))
        highest = std::max(highest, static_cast<VKTDocument *>(object)->numberValue());
    return highest;
}

QString VKTNewDocumentSupport::layerName(quint64 number)
{
    // The placeholders are filled by position, so a translated format must keep the layer's place
    // before the document's. The layer number is fixed at 1; number 7 gives "Layer 1 for Document
    // 7" in English.
    QString name = VKTProjectActionSupport::localized("Layer %lu for Document %lu");
    const qsizetype first = name.indexOf(u"%lu"_s);
    if (first >= 0)
        name.replace(first, 3, u"1"_s);
    // Searching from the start again finds the second placeholder, because the first has been
    // replaced by now.
    const qsizetype second = name.indexOf(u"%lu"_s);
    if (second >= 0)
        name.replace(second, 3, QString::number(number));
    return name;
}

Platform::Error VKTNewDocumentSupport::unprocessableContentError(const QString &fileName)
{
    // The error's own code is 262, while 516 appears only in the text shown to the user; changing
    // one does not change the other.
    return Platform::Error(
        VKTErrorDomain, 262,
        { { Platform::LocalizedDescriptionKey,
            VKTProjectActionSupport::localized(
                "Could not process content of file %@. (Error code: %llu)")
                .replace(u"%@"_s, fileName)
                .replace(u"%llu"_s, u"516"_s) },
          { Platform::LocalizedRecoverySuggestionErrorKey,
            VKTProjectActionSupport::localized(
                "Please contact support and supply the file you were trying to import.") } });
}

VKTNewDocumentSupport::StoredImage VKTNewDocumentSupport::storeImageAsPNG(VKTActionContext &context,
                                                                          const QImage &image)
{
    // Stays empty for a null image and after a failed save alike, so the one check below covers
    // both cases.
    QByteArray png;
    if (!image.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A save that fails midway may have written some bytes already; clearing them keeps a
        // broken PNG from being stored.
        if (!image.save(&buffer, "PNG"))
            png.clear();
    }
    if (png.isEmpty())
        return { VKTActionResult::failureWithError(Platform::Error::make(
                     VKTErrorDomain, 134,
                     VKTProjectActionSupport::localized("Could not load image."))),
                 nullptr };
    // Held in a variable because the handle is read from the action object after it has run.
    const auto store
        = std::make_shared<VKTCreateContentHandleFromDataAction>(png, u"png"_s, u"public.png"_s);
    const VKTActionResultPtr stored = context.performAction(store);
    if (stored->hasNotCompleted())
        return { stored, nullptr };
    // A null result tells the caller to go on; the handle is meaningful only in that case.
    return { nullptr, store->contentHandle() };
}

VKTDocument *VKTNewDocumentSupport::insertImageDocument(VKTProject *project, const QString &name,
                                                        quint64 number, VKTContentHandle *handle,
                                                        const QDateTime &date, VKTUser *user)
{
    // Taking the context from the project puts the three new objects in the same context as the
    // project they hang from. The project must not be null.
    Platform::ManagedObjectContext *context = project->managedObjectContext();
    auto *medium = VKTMedium::insertInManagedObjectContext(context);
    // Only the medium's name gets the suffix: "Photo" gives a medium "Photo.png" and a document
    // "Photo".
    medium->setName(name + u".png"_s);
    medium->setContentHandle(handle);
    medium->setTemporaryValue(true);
    VKTProjectActionSupport::stampCreated(*medium, date, user);
    auto *document = VKTDocument::insertInManagedObjectContext(context);
    document->setName(name);
    document->setNumberValue(number);
    document->setRendererType(VKTRendererTypeImage);
    document->setProject(project);
    document->setMedium(medium);
    VKTProjectActionSupport::stampCreated(*document, date, user);
    auto *layer = VKTLayer::insertInManagedObjectContext(context);
    // The same number goes into the document and its layer's name, so the two agree.
    layer->setName(layerName(number));
    layer->setDocument(document);
    VKTProjectActionSupport::stampCreated(*layer, date, user);
    return document;
}
