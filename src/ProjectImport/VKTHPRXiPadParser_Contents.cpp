// The tablet reader's data sources and documents: each source read from the container or from
// the folder beside a plain exchange file, checked against its digest, plain texts made QHTML1
// texts, then stored in the library with its lookup tables; each document gets its medium,
// lookup tables and first layer.

#include "ProjectImport/VKTHPRX2ParserSupport_p.h"
#include "ProjectImport/VKTHPRXiPadParser.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSData+VKTHash.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Conversion/VKTTextImportHelper.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTTextLookupTable.h"
#include "ProjectImport/ProjectImportLogging.h"
#include "ProjectImport/VKTHPRXCreatorPlatform.h"
#include "ProjectImport/VKTHPRXParserDelegate.h"
#include "ProjectImport/VKTImportProjectFromFileAction.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using VKTHPRX2Support::hprx2Fill;

namespace {

// The English text serves as both the lookup key and the fallback, so rewording a message here
// also changes the key its translations are found under.
QString tabletContentsLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// A name that stays inside the folder it is looked up in: one plain component.
bool tabletIsPlainFileName(const QString &name)
{
    // The NUL test matters because the name is later handed to the system as a C string, which
    // ends at the first NUL: "a.pdf" followed by NUL and "x" would be checked as one name and
    // opened as another.
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/')
        && !name.contains(u'\\') && !name.contains(QChar(0));
}

// The text of UTF-16LE bytes; none for an odd length or a broken surrogate pair.
std::optional<QString> tabletDecodeUTF16LE(const QByteArray &data)
{
    // A UTF-16 unit takes two bytes, so 5 bytes hold two units and a stray half. Empty data passes
    // and gives an empty text, which the caller can tell from no text at all.
    if (data.size() % 2 != 0)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf16LE);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

// The code becomes the number of the error object. A number shown to the user has to be written
// into the description or suggestion by the caller, and the two may differ.
Platform::Error VKTHPRXiPadParser::tabletFailure(qint64 code, const QString &description,
                                                 const QString &suggestion) const
{
    return Platform::Error(
        VKTErrorDomain, code,
        VKTImportProjectFromFileAction::userInfoForError(description, suggestion, {}));
}

Platform::Error VKTHPRXiPadParser::errorForFailedProcessingOfContentOfFile(const QString &loc) const
{
    const QString text
        = VKTLocalization::VKTLocalizedString("VKTHPRXiPadParser.createContentHandleWithAttributes."
                                              "failedToProcessFileContentError.description",
                                              u"Could not process content of file at %@."_s)
              .replace(u"%@"_s, loc)
        + u"\n\n"_s + VKTLocalizationErrorImportFailedRecoverySuggestion();
    // 262 is the error's own code, while 516 is the number appended to the text the user reads.
    return tabletFailure(262, tabletContentsLocalized("Error importing Tavrel iPad Project"),
                         VKTLocalization::vkt_stringByAppendingErrorCode(text, 516, true));
}

// Two sources must agree: the declared type picks the renderer, and for images, PDFs, video and
// audio the file extension has to name a conforming type. An empty result means failure, with the
// reason in the error. An unknown declared type is no failure and gives the undefined renderer.
// The extension is an in-out argument.
QString VKTHPRXiPadParser::rendererTypeForTypeString(const QString &type, QString &extension,
                                                     Platform::Error *error) const
{
    const Platform::UniformType extensionType
        = Platform::UniformType::fromFilenameExtension(extension);
    // One match in the list is enough. An image type with the extension "pdf", for example,
    // conforms to nothing in its list, so the error gets code 141 and the result is empty.
    const auto conforming = [&](const QString &renderer, std::initializer_list<QString> types) {
        for (const QString &conformsTo : types)
            if (extensionType.conformsTo(conformsTo))
                return renderer;
        if (error)
            *error = tabletFailure(141,
                                   tabletContentsLocalized("Unexpected content type: %@")
                                       .replace(u"%@"_s, extensionType.identifier()),
                                   QString());
        return QString();
    };
    if (type == HPRXName(u"kImageType"))
        return conforming(VKTRendererTypeImage, { Platform::kUTTypeImage });
    // Texts skip the conformance check, whatever their extension. "txt" comes back as "html"
    // because plain text is converted to QHTML1 before it is stored.
    if (type == u"text/plain"_s || type == HPRXName(u"kQHTML1Type")) {
        extension = u"html"_s;
        return VKTRendererTypeText;
    }
    if (type == HPRXName(u"kPDFType"))
        return conforming(VKTRendererTypePDF, { Platform::kUTTypePDF });
    if (type == HPRXName(u"kVideoType"))
        return conforming(VKTRendererTypeVideo, { Platform::kUTTypeVideo, Platform::kUTTypeMovie });
    if (type == HPRXName(u"kAudioType"))
        return conforming(VKTRendererTypeAudio, { Platform::kUTTypeAudio });
    // Kept as it is: its documents have no renderer.
    return VKTRendererTypeUndefined;
}

std::optional<QByteArray> VKTHPRXiPadParser::fileBesideExchangeFile(const QString &name)
{
    // The name stays in the folder: one plain component, a regular file opened without
    // following a link, no larger than a container entry may be.
    if (!tabletIsPlainFileName(name)) {
        warn(u"The data source location \"%1\" names no file of the documents folder."_s.arg(name));
        return std::nullopt;
    }
    // For an exchange file /a/b/project.xml this is /a/b/documents, in lower case whichever
    // edition wrote the file.
    const QString folder
        = QFileInfo(delegate()->URL().toLocalFile()).absolutePath() + u"/documents"_s;
    // O_DIRECTORY makes the open fail when "documents" is something other than a folder. The
    // descriptor then fixes the folder in which the name is looked up.
    const int folderDescriptor
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor < 0)
        return std::nullopt;
    // The kind of file can be tested only once it is open, and opening a named pipe for reading
    // would wait for a writer; O_NONBLOCK prevents that wait.
    const int descriptor = ::openat(folderDescriptor, QFile::encodeName(name).constData(),
                                    O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    ::close(folderDescriptor);
    if (descriptor < 0)
        return std::nullopt;
    struct stat status
    {
    };
    // The open descriptor is examined, not the path, so the file measured is the very one read
    // below. A size equal to the maximum is accepted. Until QFile takes the descriptor over, each
    // way out has to close it by hand.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_size > VKTImportProjectFromFileAction::maximumEntryDataSize) {
        ::close(descriptor);
        warn(u"The data source file \"%1\" is no regular file of a size that can be read."_s.arg(
            name));
        return std::nullopt;
    }
    QFile file;
    // Once this succeeds, QFile owns the descriptor and closes it on destruction, so the returns
    // below must not close it again.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return std::nullopt;
    }
    // A file that grows while it is read is cut at its size and a byte more, and refused.
    const QByteArray data = file.read(qint64(status.st_size) + 1);
    // A file measured at exactly the maximum that has grown since arrives as maximum + 1 bytes and
    // is turned away here.
    if (data.size() > VKTImportProjectFromFileAction::maximumEntryDataSize)
        return std::nullopt;
    return data;
}

// With the location "a.pdf", an Android container is asked for "Documents/a.pdf" for the source
// itself, but for "documents/a.pdf.lut" when the suffix and the lower-case flag are given. The
// flag has no effect on a plain exchange file.
std::optional<QByteArray>
VKTHPRXiPadParser::dataSourceData(const QString &loc, const QString &suffix, bool lowerCaseFolder)
{
    switch (delegate()->projectFormat()) {
    case VKTHPRXParserDelegate::ContainerFormat: {
        const bool android
            = VKTHPRXCreatorPlatformOfCreator(creatorInfo()) == VKTHPRXCreatorPlatformAndroid;
        const QString folder = android && !lowerCaseFolder ? u"Documents"_s : u"documents"_s;
        // The container's own reason is dropped here; callers see just an empty result and word
        // their own error.
        Platform::Error error;
        return delegate()->dataFromPathInZip(folder + u'/' + loc + suffix, &error);
    }
    case VKTHPRXParserDelegate::PlainFormat:
        // The suffix is added first, so the name check covers the complete file name.
        return fileBesideExchangeFile(loc + suffix);
    default:
        return std::nullopt;
    }
}

// The steps build on each other: renderer, bytes, digest, conversion, storage. A failure at one
// step returns before anything is stored. Documents refer to a source by its ID, so the source has
// to be read before them.
VKTActionResultPtr
VKTHPRXiPadParser::createContentHandleWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    const QString id = attributes.value(names.attID());
    const auto fail
        = [](const Platform::Error &error) { return VKTActionResult::failureWithError(error); };
    if (id.isNull())
        return fail(tabletFailure(128, tabletContentsLocalized("Unknown error"), QString()));
    const QString loc = attributes.value(HPRXName(u"attLoc"));
    const QString extension = attributes.value(HPRXName(u"attExtension"));
    const QString md5 = attributes.value(HPRXName(u"attMD5"));
    const QString type = attributes.value(HPRXName(u"attType"));
    // This UUID serves the progress text alone. An ID that is no UUID shows a random one, while
    // the ID string itself remains the key everywhere below.
    const QUuid named = QUuid::fromString(id);
    setTaskName(tabletContentsLocalized("Importing content %@")
                    .replace(u"%@"_s,
                             (named.isNull() ? QUuid::createUuid() : named)
                                 .toString(QUuid::WithoutBraces)
                                 .toUpper()));

    // The renderer lookup may rewrite its argument to "html", so it gets a copy and the file's own
    // extension is kept for the entry.
    QString storedExtension = extension;
    Platform::Error typeError;
    const QString rendererType = rendererTypeForTypeString(type, storedExtension, &typeError);
    if (rendererType.isEmpty())
        return fail(typeError);
    // Keyed by the source's ID, which createDocumentWithAttributes looks up through the document's
    // "loc".
    m_rendererTypes.insert(id, rendererType);

    const std::optional<QByteArray> data
        = loc.isNull() ? std::nullopt : dataSourceData(loc, {}, false);
    if (!data) {
        TAVREL_LOG(lcProjectImport, Info).noquote()
            << u"Could not locate datasource file %1 in HPRX/HPRM at %2."_s.arg(
                   loc, delegate()->URL().toString());
        // The error object carries 141, whereas the message shows the user 128.
        return fail(tabletFailure(
            141, tabletContentsLocalized("Error importing Tavrel iPad Project"),
            hprx2Fill(tabletContentsLocalized("Could not find content at %@. (Error code: %llu)"),
                      { loc, u"128"_s })));
    }
    // The digest is compared as written: upper-case digits.
    if (md5.isNull() || VKTHash::MD5Hash(*data) != md5) {
        // A source without a digest ends here too and is reported as a mismatch.
        TAVREL_LOG(lcProjectImport, Info).noquote()
            << u"Datasource file %1 has different hash."_s.arg(loc);
        return fail(tabletFailure(
            128, tabletContentsLocalized("Error importing Tavrel iPad Project"),
            hprx2Fill(tabletContentsLocalized(
                          "Datasource at %@ has non-matching hash. (Error code: %llu)"),
                      { id, u"128"_s })));
    }

    // The digest belongs to the bytes as delivered, so conversion may start only after the
    // comparison above.
    QByteArray stored = *data;
    // Sources already in QHTML1 are stored byte for byte; just "text/plain" goes through the
    // conversion.
    if (type == u"text/plain"_s) {
        const std::optional<QString> text = tabletDecodeUTF16LE(*data);
        if (!text)
            return fail(tabletFailure(134, tabletContentsLocalized("Missing plain text string"),
                                      QString()));
        // The bytes change encoding as well: UTF-16LE comes in, UTF-8 is stored.
        stored = m_tabletText.convertText(*text, id).toUtf8();
    }

    VKTContentEntry entry;
    entry.identifier = id;
    entry.loc = loc;
    entry.path = loc;
    // Follows the renderer, not the file: a "txt" source is stored as "html", though its entry
    // keeps the type "text/plain".
    entry.extension = rendererType == VKTRendererTypeText ? u"html"_s : extension;
    entry.type = type;
    return storeDataSource(entry, &stored, true, rendererType);
}

// A null result has two causes: no ".lut" file, reported with code 134, or data that gives no
// table for this PDF, reported with the table reader's own error. The caller may pass no error
// pointer.
std::shared_ptr<VKTPDFLookupTable> VKTHPRXiPadParser::createPDFLookupTableForLocation(
    const QString &location, const Platform::PDFDocument *document, Platform::Error *error)
{
    TAVREL_LOG(lcProjectImport, Info).noquote()
        << u"Creating PDF Lookup Table for location %1"_s.arg(location);
    const std::optional<QByteArray> data = dataSourceData(location, u".lut"_s, true);
    if (!data) {
        if (error)
            *error
                = tabletFailure(134, tabletContentsLocalized("Error importing Tavrel iPad Project"),
                                tabletContentsLocalized("PDF Lookup table is missing."));
        return nullptr;
    }
    Platform::Error tableError;
    std::shared_ptr<VKTPDFLookupTable> table
        = VKTPDFLookupTable::lookupTableWithData(document, *data, &tableError);
    if (!table) {
        TAVREL_LOG(lcProjectImport, Info).noquote()
            << u"Error creating PDF Lookup table: %1"_s.arg(tableError.debugDescription());
        if (error)
            *error = tableError;
    }
    return table;
}

// Builds the document from the outside in: handle, document, medium, first layer, then lookup
// tables and comment. Each step needs the one before it, so the first that fails ends the method.
void VKTHPRXiPadParser::createDocumentWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    m_quotationNumber = 1;
    const QString id = attributes.value(names.attID());
    const QString loc = attributes.value(HPRXName(u"attLoc"));
    const QString name
        = VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(names.attName()));
    setTaskName(tabletContentsLocalized("Importing document \"%@\"").replace(u"%@"_s, name));
    // The document and its first layer share this number. It is used up even if a later step
    // fails.
    const quint64 number = m_docNumber++;
    // An ID such as "doc_" followed by a UUID yields that UUID; an ID whose last piece is none
    // gets a new one.
    const QUuid uuid = UUIDFromID(id, HPRXName(u"kIPadPrimDoc"));
    // Here "loc" holds the ID of a data source, not a file name as it does on the source element.
    const QString rendererType = m_rendererTypes.value(loc);
    VKTContentHandle *handle = m_contentHandles.value(loc);
    if (!handle) {
        recordResult(VKTActionResult::failureWithError(tabletFailure(
            134, tabletContentsLocalized("Error importing Tavrel iPad Project"),
            hprx2Fill(tabletContentsLocalized(
                          "Document %@ shows the data source %@, which the project XML does "
                          "not have before it. (Error code: %llu)"),
                      { id, loc, u"134"_s }))));
        return;
    }

    VKTDocument *document = insertDocument(attributes, uuid, name, number, rendererType);
    if (!document)
        return;

    if (!insertMediumOfDocument(document, handle, loc, attributes))
        return;

    VKTLayer *layer = insertFirstLayer(document, number, attributes);
    if (!layer)
        return;
    // Registered only once medium and layer exist, so a lookup by ID cannot meet a document
    // lacking them.
    if (!id.isNull())
        m_documents.insert(id, document);
    // Quotations that follow are placed on this current document, so it has to be set before their
    // elements arrive. An early return above leaves the previous document in place.
    m_currentDocument = document;
    m_currentLayer = layer;
    m_quotationNumbers = VKTHPRX2NextFreeNumbers(); // numbered per document
    m_currentContentID = loc;

    if (!storeLookupTablesOfDocument(document, document->medium(), rendererType, loc))
        return;
    addCommentOfAttributes(attributes, document);
}
