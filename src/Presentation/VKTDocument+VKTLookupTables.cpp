#include "Presentation/VKTDocument+VKTLookupTables.h"

#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTSharedContextCache.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Positions/VKTEDRLookupTable.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"
#include "Positions/VKTPagedTextNFDLookupTable.h"
#include "Presentation/PresentationLogging.h"

#include <QFile>
#include <QUuid>

#include <functional>

using namespace Qt::StringLiterals;

namespace VKTDocumentView {

namespace {

using LookupTableDecoder
    = std::function<Platform::CodingPtr(const QByteArray &data, const QString &metadatum)>;

QString lookupTableMetadatumDescription(const VKTMediumMetadatum *metadatum)
{
    return metadatum ? metadatum->objectID().debugDescription() : QStringLiteral("(null)");
}

// Steps shared by the three tables: cache, metadatum, content handle, file, decoding. With
// \a uncached, the context's cache is neither asked nor given the table, and \a uncached is
// given it with the size of its archive.
Platform::CodingPtr lookupTableOfMetadatum(VKTDocument *document, const QString &name,
                                           const LookupTableDecoder &decode,
                                           VKTLookupTableRead *uncached = nullptr)
{
    Platform::ManagedObjectContext *context = document ? document->managedObjectContext() : nullptr;
    // A shared cache goes with any change of the context it was made for, and the contexts
    // reading through it change no text. There a table is kept under its document and name
    // alone, so that reads run after run (a search, then Code All over its results) find it
    // without faulting the medium, its metadata and content handle in again.
    const bool shared = !uncached && context && VKTModel::hasSharedCache(context);
    QString key;
    if (shared) {
        const Platform::ObjectID id = document->objectID();
        key = u"VKTDocumentLookupTable\n"_s + id.storeUUID().toString(QUuid::WithoutBraces) + u'/'
            + id.rootEntityName() + u'/' + QString::number(id.key()) + u'\n' + name;
        if (const std::optional<QVariant> cached = VKTModel::cache(context).object(key))
            return cached->value<Platform::CodingPtr>();
    }
    VKTMedium *medium = document ? document->medium() : nullptr;
    if (!medium)
        return nullptr;
    if (!context || !VKTModel::libraryManagedObjectContext(context)) {
        TAVREL_LOG(lcPresentation, Warning) << "Need Library Context";
        return nullptr;
    }
    // A table's data is never rewritten in place: replacing it gives the metadatum a new content
    // handle. Keying by the handle too lets a replaced table go without anyone dropping the
    // cache, in every context that reads it (the main context's cache lives as long as the
    // project is open).
    VKTMediumMetadatum *metadatum = medium->metadatumWithName(name);
    VKTContentHandle *handle = metadatum ? metadatum->contentHandle() : nullptr;
    if (!shared) {
        key = medium->objectID().uriRepresentation().toString() + u'\n' + name + u'\n'
            + (handle ? handle->objectID().uriRepresentation().toString() : QString());
    }
    VKTModel::ContextCache &cache = VKTModel::cache(context);
    if (!uncached && !shared) {
        if (const std::optional<QVariant> cached = cache.object(key))
            return cached->value<Platform::CodingPtr>();
    }
    auto fail = [&]() -> Platform::CodingPtr {
        if (!uncached)
            cache.insert(key, QVariant::fromValue(Platform::CodingPtr()));
        return nullptr;
    };

    if (!handle) {
        TAVREL_LOG(lcPresentation, Warning).noquote()
            << "Cannot find content handle data for metadatum"
            << lookupTableMetadatumDescription(metadatum);
        return fail();
    }
    const VKTContent *content = handle->mainContent();
    const QUrl url = content ? content->currentURL() : QUrl();
    QByteArray data;
    QString readError;
    bool read = false;
    if (url.isLocalFile()) {
        QFile file(url.toLocalFile());
        if (file.open(QIODevice::ReadOnly)) {
            data = file.readAll();
            read = file.error() == QFileDevice::NoError;
        }
        if (!read)
            readError = file.errorString() + QStringLiteral(" (") + url.toLocalFile() + u')';
    }
    if (!read) {
        TAVREL_LOG(lcPresentation, Warning).noquote()
            << "Cannot read data for metadatum" << lookupTableMetadatumDescription(metadatum) << ':'
            << readError;
        return fail();
    }
    const Platform::CodingPtr table = decode(data, lookupTableMetadatumDescription(metadatum));
    if (!table)
        return fail();
    if (uncached) {
        uncached->table = table;
        uncached->archiveSize = data.size();
    } else {
        cache.insert(key, QVariant::fromValue(table), data.size());
    }
    return table;
}

// A keyed archive decoded with only \a allowed classes (and the platform's value classes).
Platform::CodingPtr lookupTableUnarchived(const QByteArray &data, const QStringList &allowed,
                                          const QString &metadatum)
{
    Platform::Error error;
    const QVariant root = Platform::KeyedUnarchiver::unarchivedObject(data, true, allowed, &error);
    const Platform::CodingPtr table = root.value<Platform::CodingPtr>();
    if (!table) {
        TAVREL_LOG(lcPresentation, Warning).noquote()
            << "Cannot read lookup table for metadatum" << metadatum << ':'
            << (error.isNull() ? QStringLiteral("no table in the archive")
                               : error.debugDescription());
    }
    return table;
}

void registerLookupTableClasses()
{
    VKTHTMLLookupTable::registerClassForKeyedUnarchiver();
    VKTEDRLookupTable::registerClassForKeyedUnarchiver();
    VKTPagedTextNFCLookupTable::registerClassForKeyedUnarchiver();
    VKTPagedTextNFDLookupTable::registerClassForKeyedUnarchiver();
}

// A text lookup table: of type VKTTextLookupTableTypeHTML, else none.
Platform::CodingPtr decodedTextLookupTable(const QByteArray &data, const QString &metadatum)
{
    registerLookupTableClasses();
    QStringList allowed = VKTHTMLLookupTable::classNamesForSecureDecoding();
    allowed += VKTEDRLookupTable::classNamesForSecureDecoding();
    const Platform::CodingPtr decoded = lookupTableUnarchived(data, allowed, metadatum);
    if (!decoded)
        return nullptr;
    const auto text = std::dynamic_pointer_cast<VKTTextLookupTable>(decoded);
    if (!text || text->type() != VKTTextLookupTableTypeHTML) {
        TAVREL_LOG(lcPresentation, Warning)
            << "The text lookup table must be of type VKTTextLookupTableTypeHTML";
        return nullptr;
    }
    return decoded;
}

// A search lookup table of either normal form.
Platform::CodingPtr decodedSearchLookupTable(const QByteArray &data, const QString &metadatum)
{
    registerLookupTableClasses();
    QStringList allowed = VKTPagedTextNFCLookupTable::classNamesForSecureDecoding();
    allowed += VKTPagedTextNFDLookupTable::classNamesForSecureDecoding();
    return lookupTableUnarchived(data, allowed, metadatum);
}

} // namespace

std::shared_ptr<const VKTTextLookupTable> textLookupTable(VKTDocument *document)
{
    return std::dynamic_pointer_cast<const VKTTextLookupTable>(lookupTableOfMetadatum(
        document, VKTMediumMetadatumNameTextLookupTable, decodedTextLookupTable));
}

VKTLookupTableRead readTextLookupTable(VKTDocument *document)
{
    VKTLookupTableRead read;
    lookupTableOfMetadatum(document, VKTMediumMetadatumNameTextLookupTable, decodedTextLookupTable,
                           &read);
    return read;
}

std::shared_ptr<const VKTPDFLookupTable> pdfLookupTable(VKTDocument *document)
{
    const Platform::CodingPtr table = lookupTableOfMetadatum(
        document, VKTMediumMetadatumNamePDFLookupTable,
        [](const QByteArray &data, const QString &metadatum) -> Platform::CodingPtr {
            Platform::Error error;
            std::shared_ptr<VKTPDFLookupTable> read
                = VKTPDFLookupTable::lookupTableWithStoredData(nullptr, data, &error);
            if (!read) {
                TAVREL_LOG(lcPresentation, Warning).noquote()
                    << "Cannot read lookup table for metadatum" << metadatum << ':'
                    << error.debugDescription();
            }
            return read;
        });
    return std::dynamic_pointer_cast<const VKTPDFLookupTable>(table);
}

Platform::CodingPtr searchLookupTable(VKTDocument *document)
{
    return lookupTableOfMetadatum(document, VKTMediumMetadatumNameSearchLookupTable,
                                  decodedSearchLookupTable);
}

VKTLookupTableRead readSearchLookupTable(VKTDocument *document)
{
    VKTLookupTableRead read;
    lookupTableOfMetadatum(document, VKTMediumMetadatumNameSearchLookupTable,
                           decodedSearchLookupTable, &read);
    return read;
}

} // namespace VKTDocumentView
