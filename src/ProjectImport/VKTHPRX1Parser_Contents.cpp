// The version 1 reader's data sources and documents: each data source is stored in the library
// as soon as its element starts (texts that documents show with their EDR lookup tables, PDFs
// with the file's lookup table), and each document gets its medium, lookup tables and first
// layer.

#include "ProjectImport/VKTHPRX1Parser.h"
#include "ProjectImport/VKTHPRX2ParserSupport_p.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Conversion/VKTTextImportHelper.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTNFDStringToArbitraryStringMapping.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"
#include "Positions/VKTTextLookupTable.h"
#include "ProjectImport/ProjectImportLogging.h"
#include "ProjectImport/VKTHPRXParserDelegate.h"
#include "ProjectImport/VKTImportProjectFromFileAction.h"
#include "Shell/VKTConstants.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

using namespace Qt::StringLiterals;
using VKTHPRX2Support::hprx2Fill;
using VKTHPRX2Support::hprx2LenientInteger;

namespace {

QString hprx1ContentsLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

QString hprx1ErrorCodeParagraph(qint64 code)
{
    return u"\n\n"_s
        + VKTLocalization::VKTLocalizedString("error.codeFormat", u"Error code: %li"_s)
              .replace(u"%li"_s, QString::number(code));
}

} // namespace

QString VKTHPRX1Parser::archiveName() const
{
    return QFileInfo(delegate()->URL().toLocalFile()).fileName();
}

Platform::Error VKTHPRX1Parser::contentFailure(qint64 code, const QString &text,
                                               bool suggestion) const
{
    return Platform::Error(
        VKTErrorDomain, code,
        VKTImportProjectFromFileAction::userInfoForError(
            text,
            suggestion ? delegate()->defaultErrorRecoverySuggestionForCreatorInfo(&creatorInfo())
                       : QString(),
            {}));
}

QString VKTHPRX1Parser::rendererTypeForTypeString(const QString &type, QString &extension,
                                                  Platform::Error *error) const
{
    const auto failWith = [&](const Platform::Error &failure) {
        if (error)
            *error = failure;
        return QString();
    };
    const Platform::UniformType extensionType
        = Platform::UniformType::fromFilenameExtension(extension);
    const auto conforming = [&](const QString &renderer, std::initializer_list<QString> types) {
        for (const QString &conformsTo : types)
            if (extensionType.conformsTo(conformsTo))
                return renderer;
        return failWith(contentFailure(141,
                                       hprx1ContentsLocalized("Unexpected content type: %@")
                                           .replace(u"%@"_s, extensionType.identifier()),
                                       false));
    };
    if (type == HPRXName(u"kImageType"))
        return conforming(VKTRendererTypeImage, { Platform::kUTTypeImage });
    if (type == u"text/plain"_s)
        return failWith(contentFailure(
            141, hprx1ContentsLocalized("No renderer type for plain text documents available"),
            false));
    if (type == HPRXName(u"kQHTML1Type")) {
        extension = u"html"_s;
        return VKTRendererTypeText;
    }
    if (type == HPRXName(u"kPDFType"))
        return conforming(VKTRendererTypePDF, { Platform::kUTTypePDF });
    if (type == HPRXName(u"kVideoType"))
        return conforming(VKTRendererTypeVideo,
                          { Platform::kUTTypeVideo, Platform::kUTTypeMovie,
                            u"com.microsoft.advanced-systems-format"_s });
    if (type == HPRXName(u"kAudioType"))
        return conforming(VKTRendererTypeAudio,
                          { Platform::kUTTypeAudio, u"com.microsoft.advanced-systems-format"_s });
    return failWith(contentFailure(
        141,
        hprx2Fill(hprx1ContentsLocalized(
                      "Unknown content type for datasource %@ at %@ in vrqproj archive %@."),
                  { m_currentDataSourceID, m_currentDataSourceLoc, archiveName() }),
        true));
}

const QHash<QString, QStringList> &VKTHPRX1Parser::entriesByFolder()
{
    if (!m_entriesByFolderBuilt) {
        m_entriesByFolderBuilt = true;
        for (const VKTExchangeFileInfo &info : delegate()->allFileInfos()) {
            const qsizetype slash = info.name.lastIndexOf(u'/');
            m_entriesByFolder[slash < 0 ? QString() : info.name.left(slash)].append(info.name);
        }
    }
    return m_entriesByFolder;
}

VKTActionResultPtr VKTHPRX1Parser::createContentHandleWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    const QString id = attributes.value(names.attID());
    const QString loc = attributes.value(HPRXName(u"attLoc"));
    const QString extension = attributes.value(HPRXName(u"attExtension"));
    const QString type = attributes.value(HPRXName(u"attType"));
    const auto fail
        = [](const Platform::Error &error) { return VKTActionResult::failureWithError(error); };
    if (type.startsWith(u"geo"_s)) {
        m_geoContentHandleIDs.insert(id);
        return VKTActionResult::success();
    }
    if (loc.isNull())
        return fail(contentFailure(
            141,
            hprx2Fill(hprx1ContentsLocalized(
                          "Missing location info for datasource %@ in vrqproj archive %@."),
                      { id, archiveName() }),
            true));

    m_currentDataSourceID = id;
    m_currentDataSourceLoc = loc;
    QString storedExtension = extension;
    Platform::Error typeError;
    const QString rendererType = rendererTypeForTypeString(type, storedExtension, &typeError);
    if (rendererType.isEmpty())
        return fail(typeError);

    const QString folder = u"documents/%1"_s.arg(loc);
    const QString mainPath = folder + u"/content"_s;
    const QStringList &entries = entriesByFolder().value(folder);
    if (!entries.contains(mainPath))
        return fail(contentFailure(
            141,
            hprx2Fill(hprx1ContentsLocalized("Could not locate datasource %@ at %@ in vrqproj "
                                             "archive %@. (Error code: %llu)"),
                      { id, loc, archiveName(), u"141"_s }),
            true));

    // The other files of the folder whose extension is not a number ("content.1" is a part
    // of the content, "lookup" the PDF's table), nothing of a deeper folder.
    static const QRegularExpression wholeNumber(u"^[+-]?[0-9]+$"_s);
    auto entry = std::make_shared<VKTContentEntry>();
    entry->identifier = id;
    entry->loc = loc;
    entry->path = mainPath;
    entry->extension = extension;
    entry->type = type;
    for (const QString &name : entries) {
        const QFileInfo file(name);
        const QString suffix = file.suffix();
        if (suffix.isEmpty() || wholeNumber.match(suffix).hasMatch())
            continue;
        Platform::Error readError;
        const std::optional<QByteArray> data = delegate()->dataFromPathInZip(name, &readError);
        if (!data)
            return fail(contentFailure(
                262,
                hprx2Fill(VKTLocalization::VKTLocalizedString(
                              "VKTHPRX1Parser.createContentHandleWithAttributes."
                              "failedToProcessFileContentError.description",
                              u"Could not process content of file %@ in VRQPAC archive %@."_s),
                          { loc, archiveName() })
                    + hprx1ErrorCodeParagraph(262),
                true));
        VKTSubContentInfo info;
        info.data = *data;
        info.hashData = file.completeBaseName().toLatin1();
        info.extension = suffix;
        entry->subContents.append(info);
    }

    return storeDataSource(*entry, nullptr, m_documentContentIDs.contains(id), rendererType);
}

VKTActionResultPtr VKTHPRX1Parser::storeDataSource(const VKTContentEntry &entry,
                                                   const QByteArray *data, bool forDocument,
                                                   const QString &rendererType)
{
    const auto fail
        = [](const Platform::Error &error) { return VKTActionResult::failureWithError(error); };
    const QString &id = entry.identifier;
    const QString &loc = entry.loc;
    // A later data source of the same ID replaces the earlier one.
    m_contentHandles.remove(id);
    if (!m_contentBatch) {
        if (Platform::ManagedObjectContext *library = actionContext()->libraryContext().get())
            m_contentBatch.emplace(library);
    }
    Platform::Error error;
    VKTContentHandle *handle = contentHandleForContentEntry(entry, &error, data, forDocument);
    if (!handle) {
        TAVREL_LOG(lcProjectImport, Info).noquote()
            << u"create content handles failed: %1"_s.arg(error.debugDescription());
        return fail(error.isNull() ? delegate()->defaultErrorWithUnderlyingError({}) : error);
    }
    if (rendererType == VKTRendererTypePDF) {
        VKTContent *main = handle->mainContent();
        Platform::Error pdfError;
        const std::shared_ptr<Platform::PDFDocument> pdf = main
            ? Platform::PDFDocument::documentWithContentsOfFile(main->currentURL().toLocalFile(),
                                                                &pdfError)
            : nullptr;
        Platform::Error tableError;
        const std::shared_ptr<VKTPDFLookupTable> table
            = createPDFLookupTableForLocation(loc, pdf.get(), &tableError);
        if (!table)
            return fail(tableError.isNull() ? delegate()->defaultErrorWithUnderlyingError(pdfError)
                                            : tableError);
        m_PDFLookupTables.insert(id, table);
    }
    return VKTActionResult::success();
}

std::shared_ptr<VKTPDFLookupTable> VKTHPRX1Parser::createPDFLookupTableForLocation(
    const QString &location, const Platform::PDFDocument *document, Platform::Error *error)
{
    Platform::Error readError;
    const std::optional<QByteArray> data
        = delegate()->dataFromPathInZip(u"documents/%1/lookup"_s.arg(location), &readError);
    // Tables of version 1 are matched against the stored PDF, which is given here.
    Platform::Error tableError;
    std::shared_ptr<VKTPDFLookupTable> table = VKTPDFLookupTable::lookupTableWithData(
        document, data.value_or(QByteArray()), &tableError);
    if (!table) {
        if (tableError.isNull())
            tableError = readError;
        TAVREL_LOG(lcProjectImport, Info).noquote()
            << u"Error creating PDF Lookup table: %1"_s.arg(tableError.debugDescription());
        if (error)
            *error = tableError;
    }
    return table;
}

void VKTHPRX1Parser::createDocumentWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    const QString id = attributes.value(names.attID());
    const QString loc = attributes.value(HPRXName(u"attLoc"));
    const QString name = nameWithNumberOfID(
        VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(names.attName())),
        "Document", id);
    setTaskName(hprx1ContentsLocalized("Importing document \"%@\"").replace(u"%@"_s, name));

    // The number is the second piece of the ID ("P_3" → 3), one without it proposes 1; taken
    // from there, the smallest free one.
    const QStringList pieces = id.split(u'_');
    qint64 proposed = pieces.size() >= 2 ? hprx2LenientInteger(pieces.at(1)) : 1;
    if (proposed < 0) {
        warn(u"Document \"%1\" has the negative number %2; it is numbered from 0."_s.arg(name).arg(
            proposed));
        proposed = 0;
    }
    const quint64 number = m_documentNumbers.take(quint64(proposed));
    const QUuid uuid = uniqueUUIDFromXMLAttributes(attributes, names.kDocument());
    const bool geographic = m_geoContentHandleIDs.contains(loc);
    const QString rendererType = geographic ? VKTRendererTypeGeo : m_rendererTypes.value(loc);
    VKTContentHandle *handle = m_contentHandles.value(loc);
    if (!geographic && !handle) {
        recordResult(VKTActionResult::failureWithError(contentFailure(
            134,
            hprx2Fill(hprx1ContentsLocalized(
                          "Document %@ shows the data source %@, which the project XML does "
                          "not have before it. (Error code: %llu)"),
                      { id, loc, u"134"_s }),
            true)));
        return;
    }

    VKTDocument *document = insertDocument(attributes, uuid, name, number, rendererType);
    if (!document)
        return;
    readDocumentPosition(document, attributes);

    if (!geographic) {
        VKTMedium *medium = insertMediumOfDocument(document, handle, loc, attributes);
        if (!medium)
            return;
        if (!storeLookupTablesOfDocument(document, medium, rendererType, loc))
            return;
    }

    VKTLayer *layer = insertFirstLayer(document, number, attributes);
    if (!layer)
        return;

    if (id.isNull())
        warn(u"Document \"%1\" has no ID; nothing can refer to it."_s.arg(name));
    else
        m_documents.insert(id, document);
    m_currentDocument = document;
    m_currentLayer = layer;
    m_quotationNumbers = VKTHPRX2NextFreeNumbers(); // numbered per document
    addCommentWithID(attributes.value(HPRXName(u"attComment")), document);
}

bool VKTHPRX1Parser::storeLookupTablesOfDocument(VKTDocument *document, VKTMedium *medium,
                                                 const QString &rendererType, const QString &loc)
{
    if (rendererType == VKTRendererTypePDF) {
        const std::shared_ptr<VKTPDFLookupTable> table = m_PDFLookupTables.value(loc);
        if (!table) {
            recordResult(VKTActionResult::failureWithError(
                contentFailure(262, hprx1ContentsLocalized("Missing PDF lookup table"), false)));
            return false;
        }
        if (!storeMetadatum(table->serialRepresentation(), medium,
                            VKTMediumMetadatumNamePDFLookupTable))
            return false;
        QStringList pages;
        for (quint64 page = 0; page < table->numberOfPages(); ++page)
            pages.append(table->charactersForPage(page));
        const auto paged = VKTPagedTextNFCLookupTable::pagedLookupTableWithPageStrings(pages);
        if (!storeMetadatum(Platform::KeyedArchiver::archivedDataWithRootObject(
                                QVariant::fromValue(Platform::CodingPtr(paged)), false),
                            medium, VKTMediumMetadatumNameSearchLookupTable))
            return false;
        m_currentPDFLookupTable = table;
    } else if (rendererType == VKTRendererTypeText) {
        const std::shared_ptr<VKTTextLookupTable> table
            = textImportHelper().makeTransactionCurrentForKey(loc)
            ? textImportHelper().currentTextLookupTable()
            : nullptr;
        if (!table) {
            recordResult(
                VKTActionResult::failureWithError(errorForFailedProcessingOfContentOfFile(loc)));
            return false;
        }
        if (!storeMetadatum(Platform::KeyedArchiver::archivedDataWithRootObject(
                                QVariant::fromValue(Platform::CodingPtr(table)), false),
                            medium, VKTMediumMetadatumNameTextLookupTable))
            return false;
        const auto mapping
            = VKTNFDStringToArbitraryStringNaturalMapping::mappingWithString(table->string());
        if (!storeMetadatum(Platform::KeyedArchiver::archivedDataWithRootObject(
                                QVariant::fromValue(Platform::CodingPtr(mapping)), false),
                            medium, VKTMediumMetadatumNameSearchLookupTable))
            return false;
        // Positions in version 1 texts are natural ranges, as in QHTML1 texts of later files.
        m_QHTML1Documents.insert(document);
        m_contentKeysByDocument.insert(document, loc);
    }
    return true;
}

VKTDocument *VKTHPRX1Parser::insertDocument(const Attributes &attributes, const QUuid &uuid,
                                            const QString &name, quint64 number,
                                            const QString &rendererType)
{
    Platform::Error error;
    VKTDocument *document = VKTDocument::insertInManagedObjectContext(
        actionContext()->projectContext().get(), &error);
    if (!document) {
        recordResult(VKTActionResult::failureWithError(error));
        return nullptr;
    }
    document->setUUID(uuid);
    document->setName(name);
    document->setNumberValue(number);
    populateChangelogOfEntity(document, attributes);
    document->setProject(project());
    if (!rendererType.isEmpty())
        document->setRendererType(rendererType);
    return document;
}

VKTMedium *VKTHPRX1Parser::insertMediumOfDocument(VKTDocument *document, VKTContentHandle *handle,
                                                  const QString &loc, const Attributes &attributes)
{
    Platform::Error error;
    VKTMedium *medium
        = VKTMedium::insertInManagedObjectContext(actionContext()->projectContext().get(), &error);
    if (!medium) {
        recordResult(VKTActionResult::failureWithError(error));
        return nullptr;
    }
    medium->setName(QFileInfo(handle->originalPath()).fileName());
    populateChangelogOfEntity(medium, attributes);
    medium->setContentHandle(handle);
    medium->setDataSourceID(loc);
    medium->setTemporaryValue(false);
    document->setMedium(medium);
    return medium;
}

VKTLayer *VKTHPRX1Parser::insertFirstLayer(VKTDocument *document, quint64 number,
                                           const Attributes &attributes)
{
    Platform::Error error;
    VKTLayer *layer
        = VKTLayer::insertInManagedObjectContext(actionContext()->projectContext().get(), &error);
    if (!layer) {
        recordResult(VKTActionResult::failureWithError(error));
        return nullptr;
    }
    layer->setUUID(QUuid::createUuid());
    layer->setName(hprx2Fill(hprx1ContentsLocalized("Layer %lu for Document %lu"),
                             { u"1"_s, QString::number(number) }));
    populateChangelogOfEntity(layer, attributes);
    layer->setDocument(document);
    return layer;
}
