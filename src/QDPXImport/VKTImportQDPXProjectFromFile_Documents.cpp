// Documents from sources: the file of each source, the document the create-documents action
// makes of it, its GUID and name, its plain text, and the quotations of its kind.

#include "QDPXImport/VKTImportQDPXProjectFromFile.h"

#include "Actions/NSError+VKTActions.h"
#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "EditingActions/VKTCreateDocumentsAction.h"
#include "EditingActions/VKTDeleteDocumentsAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/Validation/VKTLinkMap.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Positions/VKTTextLookupTable.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "QDPXImport/QDPXImportLogging.h"
#include "Shell/VKTConstants.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString documentsLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

Platform::Error documentsError()
{
    return Platform::Error(VKTErrorDomain, VKTQDPXImportErrorCodeSource);
}

bool documentsIsRichText(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    return extension == u"docx"_s || extension == u"doc"_s || extension == u"rtf"_s
        || extension == u"odt"_s;
}

// The file name a source's inline text is written under: the source's name (its last path
// part) cut to what file systems take, "Source" without one. The document is named apart.
QString documentsInlineFileName(const QString &title)
{
    QString base = title.section(u'/', -1);
    base.remove(QChar(0));
    // Well under the longest file name: the library keeps its copy under a longer name.
    constexpr qsizetype longestBase = 100;
    while (base.toUtf8().size() > longestBase) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    if (base.trimmed().isEmpty())
        base = u"Source"_s;
    return base + u".txt"_s;
}

} // namespace

VKTActionResultPtr
VKTImportQDPXProjectFromFile::combineElementResult(const VKTActionResultPtr &result,
                                                   const VKTActionResultPtr &element)
{
    if (!element->isFailure())
        return result->resultByCombiningWithResult(*element, true);
    if (result->isSuccess() || result->isMixed())
        return VKTActionResult::mixedWithError(
            VKTActions::combineError(result->error(), element->error()));
    return result;
}

QList<Platform::XMLNode> VKTImportQDPXProjectFromFile::parseSources() const
{
    const VKTQDPXDefinition &names = *m_definition;
    const Platform::XMLNode sources = m_document->root().firstChildElement(names.sourcesElement());
    QList<Platform::XMLNode> found;
    for (const Platform::XMLNode &child : sources.childElements()) {
        if (names.sourceTypeForElementName(child.localName()) != 0)
            found.append(child);
    }
    return found;
}

void VKTImportQDPXProjectFromFile::readCodingsOfCodesAhead()
{
    // The duplicate-coding check reads a code's codings the first time the code is coded, in a
    // fetch that judges every pending coding: late in a large import, each such read went over
    // the codings made so far. Read here, while none is pending, each costs little; the map
    // notes every coding the link action makes from then on.
    Platform::ManagedObjectContext *project = m_childActionContext.projectContext().get();
    const auto map
        = project ? VKTLinkMap::linkMapForLinkType(VKTLinkTypeTagQuotation, project) : nullptr;
    if (!map)
        return;
    for (Platform::ManagedObject *object : std::as_const(m_createdEntityByUUID))
        if (auto *code = dynamic_cast<VKTTag *>(object); code && !code->isDeleted())
            map->linksForSource(code, code);
}

void VKTImportQDPXProjectFromFile::addPartTime(const QString &name, qint64 nanoseconds)
{
    for (auto &[part, sum] : m_partNanoseconds)
        if (part == name) {
            sum += nanoseconds;
            return;
        }
    m_partNanoseconds.append({ name, nanoseconds });
}

VKTActionResultPtr VKTImportQDPXProjectFromFile::createDocumentsAndQuotations()
{
    m_partNanoseconds.clear();
    readCodingsOfCodesAhead();
    const QList<Platform::XMLNode> sources = parseSources();
    if (m_monitor) {
        m_monitor->setTaskName(documentsLocalized("Importing documents…"));
        m_monitor->beginTask(quint64(sources.size()));
    }
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const Platform::XMLNode &source : sources) {
        if (m_monitor && m_monitor->isCancelled()) {
            result = VKTActionResult::cancelled();
            break;
        }
        result = combineElementResult(result, createDocumentAndQuotations(source));
        // The lookup tables this source read are not asked for again here: kept, the context's
        // cache would hold every document's tables to the end of the import.
        if (Platform::ManagedObjectContext *project = m_childActionContext.projectContext().get())
            VKTModel::cache(project).removeAll();
        if (m_monitor)
            m_monitor->updateTask(1);
    }
    if (m_monitor)
        m_monitor->endTask();
    for (const auto &[part, nanoseconds] : std::as_const(m_partNanoseconds))
        TAVREL_LOG(lcQDPXImport, Info).noquote()
            << u"Import step %1: %2 ms"_s.arg(part).arg(nanoseconds / 1'000'000);
    return result;
}

VKTActionResultPtr
VKTImportQDPXProjectFromFile::createDocumentAndQuotations(const Platform::XMLNode &source)
{
    const VKTQDPXSourceType type = m_definition->sourceTypeForElementName(source.localName());
    Platform::Error error;
    QElapsedTimer part;
    part.start();
    VKTDocument *document = createDocumentForXMLElement(source, type, &error, false, false);
    addPartTime(u"document"_s, part.nsecsElapsed());
    if (!document) {
        addSummaryItem(VKTQDPXSummaryError, userfacingElementName(source),
                       documentsLocalized("Document not imported."));
        Platform::Error failure(VKTErrorDomain, VKTQDPXImportErrorCodeSource);
        if (!error.isNull())
            failure = failure.withUnderlyingError(error);
        return VKTActionResult::failureWithError(failure);
    }
    const VKTActionResultPtr quotations
        = createQuotationsFromDocumentXMLElement(source, document, type);
    // Codings of a whole source have no quotation to go to.
    if (!source.childElements(m_definition->codingElement()).isEmpty())
        addDroppedKindRow(u"SourceCoding"_s, m_definition->codingElement(),
                          documentsLocalized("Codings of whole sources were not imported."));
    // The comment goes to the object registered under the source's GUID (normally the document).
    const QUuid uuid = UUIDFromGUID(source.attribute(m_definition->GUIDAttribute()));
    Platform::ManagedObject *owner = uuid.isNull() ? nullptr : createdEntity(uuid);
    createCommentForEntity(owner ? owner
                                 : static_cast<Platform::ManagedObject *>(m_lastSourceDocument),
                           source, true, true);
    if (type == VKTQDPXSourceType(1)) {
        part.restart();
        releaseReadSelections(source);
        addPartTime(u"release"_s, part.nsecsElapsed());
    }
    return quotations;
}

VKTActionResultPtr VKTImportQDPXProjectFromFile::createQuotationsFromDocumentXMLElement(
    const Platform::XMLNode &source, VKTDocument *document, VKTQDPXSourceType type)
{
    const VKTQDPXDefinition &names = *m_definition;
    if (type == VKTQDPXSourceType(1))
        return createTextLocatorsAndCodingsInDocument(document, source);
    const QString kind = source.localName();
    if (kind == names.PDFSourceElement())
        return createPDFLocatorsInDocument(document, source);
    if (kind == names.pictureSourceElement())
        return createPictureLocatorsInDocument(document, source);
    if (kind == names.audioSourceElement())
        return createAudioLocatorsInDocument(document, source);
    if (kind == names.videoSourceElement())
        return createVideoLocatorsInDocument(document, source);
    return VKTActionResult::unchanged();
}

void VKTImportQDPXProjectFromFile::releaseReadSelections(const Platform::XMLNode &source)
{
    // After the selection step a text selection is read only for the notes it or its codings
    // name (the memo step finds the quotation by the selection's GUID and links the notes):
    // a selection naming none goes; of the others, the attributes only the selection step reads.
    const VKTQDPXDefinition &names = *m_definition;
    const QStringList read { names.startPostitionAttribute(), names.endPositionAttribute(),
                             names.creatingUserAttribute(),   names.creationDateTimeAttribute(),
                             names.modifyingUserAttribute(),  names.modifiedDateTimeAttribute() };
    for (Platform::XMLNode selection : source.childElements(names.plainTextSelectionElement())) {
        const QList<Platform::XMLNode> children = selection.childElements();
        const bool namesNotes
            = std::any_of(children.cbegin(), children.cend(), [&](const Platform::XMLNode &child) {
                  return child.localName() != names.descriptionElement();
              });
        if (!namesNotes) {
            selection.removeFromDocument();
            continue;
        }
        for (const QString &attribute : read)
            if (!attribute.isEmpty())
                selection.removeAttribute(attribute);
    }
}

bool VKTImportQDPXProjectFromFile::hasPlainTextContent(const Platform::XMLNode &element,
                                                       QString *plainText) const
{
    const VKTQDPXDefinition &names = *m_definition;
    if (const std::optional<QString> inline_
        = element.attribute(names.plainTextContentAttribute())) {
        *plainText = *inline_;
        return true;
    }
    const Platform::XMLNode child = element.firstChildElement(names.plainTextContentElement());
    if (child.isNull())
        return false;
    *plainText = child.stringValue();
    return true;
}

std::optional<QString>
VKTImportQDPXProjectFromFile::getPlaintextForXMLElement(const Platform::XMLNode &element,
                                                        Platform::Error *error)
{
    const VKTQDPXDefinition &names = *m_definition;
    const QString kind = element.localName();
    if (kind == names.PDFSourceElement()) {
        const Platform::XMLNode representation
            = element.firstChildElement(names.representationAttribute());
        QString text;
        if (representation.isNull()) {
            TAVREL_LOG(lcQDPXImport, Info).noquote() << u"No representation for PDF found."_s;
            return std::nullopt;
        }
        if (hasPlainTextContent(representation, &text))
            return text;
        return std::nullopt;
    }
    if (kind != names.textSourceElement() && kind != names.transcriptElement() && kind != u"Note"_s)
        return std::nullopt;
    QString text;
    if (hasPlainTextContent(element, &text))
        return text;
    const std::optional<QString> path = element.attribute(names.plainTextPathAttribute());
    if (!path) {
        Platform::setError(error, documentsError());
        return std::nullopt;
    }
    // An internal path names its entry; a path without a scheme names one too (as the exporter
    // of some programs writes it).
    QString entry = m_definition->isInternal(*path)
        ? m_definition->replaceInternalPrefixWithZipFolder(*path)
        : QString();
    if (entry.isEmpty() && !path->contains(u':') && !path->startsWith(u'/'))
        entry = u"sources/"_s + *path;
    if (entry.isEmpty()) {
        Platform::setError(error, documentsError());
        return std::nullopt;
    }
    Platform::Error readError;
    std::optional<QByteArray> data = extractDataForPath(entry, &readError);
    if (!data && entry.startsWith(u"sources/"_s) && !m_definition->isInternal(*path)) {
        // The one entry that matches without regard to case.
        for (const FileInfo &info : std::as_const(m_allFileInfos)) {
            if (info.name.compare(entry, Qt::CaseInsensitive) == 0) {
                data = extractDataForPath(info.name, &readError);
                break;
            }
        }
    }
    if (!data) {
        Platform::setError(error, readError.isNull() ? documentsError() : readError);
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(*data);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

VKTDocument *VKTImportQDPXProjectFromFile::createDocumentForXMLElement(
    const Platform::XMLNode &element, VKTQDPXSourceType type, Platform::Error *error,
    bool refreshGUID, bool usePlainText)
{
    const VKTQDPXDefinition &names = *m_definition;
    const QString title = userfacingElementName(element);
    const bool text = type == VKTQDPXSourceType(1);
    std::optional<QString> file;
    Platform::Error fileError;
    bool fromRichText = false;
    if (text && !usePlainText) {
        if (const std::optional<QString> rich = element.attribute(names.richTextPathAttribute()))
            file = fileOnDiskURLForPaths({ *rich }, &fileError);
        if (!file)
            return createDocumentForXMLElement(element, type, error, refreshGUID, true);
        fromRichText = true;
    } else if (text) {
        if (const std::optional<QString> plain = element.attribute(names.plainTextPathAttribute()))
            file = fileOnDiskURLForPaths({ *plain }, &fileError);
        QString inlineText;
        if (!file && hasPlainTextContent(element, &inlineText))
            file = writeFileDataToDisk(inlineText.toUtf8(), documentsInlineFileName(title),
                                       &fileError);
    } else {
        file = fileOnDiskURLForSource(element, &fileError);
    }
    if (!file) {
        addSummaryItem(VKTQDPXSummaryError, title,
                       documentsLocalized("Unable to import document. The file could not be "
                                          "written."));
        Platform::setError(error, fileError.isNull() ? documentsError() : fileError);
        return nullptr;
    }

    const QString extension = QFileInfo(*file).suffix().toLower();
    const bool windowsMedia
        = extension == u"wmv"_s || extension == u"wma"_s || extension == u"asf"_s;
    if (windowsMedia && type == VKTQDPXSourceType(5))
        addSummaryItem(VKTQDPXSummaryError, title,
                       VKTLocalization::VKTLocalizedString(
                           "createDocument.WMV.userFacingDescription",
                           u"Windows Media Video file (.wmv) was imported but cannot be played in "
                           u"Tavrel Mac.\nRelated data like links and quotations are not lost.\n"
                           u"Consider using the Windows version of Tavrel for this project."_s));
    else if (windowsMedia && type == VKTQDPXSourceType(4))
        addSummaryItem(VKTQDPXSummaryError, title,
                       VKTLocalization::VKTLocalizedString(
                           "createDocument.WMA.userFacingDescription",
                           u"Windows Media Audio file (.wma) was imported but cannot be played in "
                           u"Tavrel Mac.\nRelated data like links and quotations are not lost.\n"
                           u"Consider using the Windows version of Tavrel for this project."_s));

    // Audio and video sources are tested by their file name's type before anything is made.
    if (!windowsMedia && (type == VKTQDPXSourceType(4) || type == VKTQDPXSourceType(5))) {
        const Platform::UniformType fileType
            = Platform::UniformType::fromFilenameExtension(extension);
        const bool video = type == VKTQDPXSourceType(5);
        const bool fits = video ? fileType.conformsTo(Platform::kUTTypeVideo)
                || fileType.conformsTo(Platform::kUTTypeMovie)
                                : fileType.conformsTo(Platform::kUTTypeAudio);
        if (!fits) {
            addSummaryItem(VKTQDPXSummaryError, title,
                           video ? documentsLocalized("Document not imported. Video format is not "
                                                      "supported.")
                                 : documentsLocalized("Document not imported. Audio format is not "
                                                      "supported."));
            Platform::setError(error,
                               Platform::Error(VKTErrorDomain, VKTQDPXImportErrorCodeUnsupported));
            return nullptr;
        }
    }
    const auto create = std::make_shared<VKTCreateDocumentsAction>(
        m_project, QList<QUrl> { QUrl::fromLocalFile(*file) }, false, text, windowsMedia);
    // The text's table is read next (its maps, its quotations' texts); the cache is emptied
    // after each source.
    create->setRemembersTextLookupTables(true);
    const VKTActionResultPtr made = m_childActionContext.performAction(create);
    const std::optional<QList<VKTDocument *>> documents = create->documents();
    VKTDocument *document = documents && !documents->isEmpty() ? documents->first() : nullptr;
    if (!made->isSuccess() || !document) {
        // Rich text this system cannot convert is made from the plain text instead.
        if (fromRichText && documentsIsRichText(*file)) {
            VKTDocument *plain
                = createDocumentForXMLElement(element, type, error, refreshGUID, true);
            if (plain)
                addSummaryItem(VKTQDPXSummaryWarning, title,
                               documentsLocalized("Formatting not imported. The document was "
                                                  "made from its plain text."));
            return plain;
        }
        addSummaryItem(VKTQDPXSummaryError, title, documentsLocalized("Document not imported."));
        Platform::setError(error,
                           Platform::Error(VKTErrorDomain, VKTQDPXImportErrorCodeSource)
                               .withUnderlyingError(made->error()));
        return nullptr;
    }
    if (text && fromRichText) {
        const std::shared_ptr<const VKTTextLookupTable> table
            = VKTDocumentView::textLookupTable(document);
        if (!table || VKTAdditions::vkt_isEmpty(table->string())) {
            const auto remove
                = std::make_shared<VKTDeleteDocumentsAction>(QList<VKTDocument *> { document });
            // A document that stays is reported (log and usage event); the import goes on.
            TAVREL_SOFT_ASSERT_MSG(m_childActionContext.performAction(remove)->isSuccess(),
                                   u"Document not deleted"_s, (void)0);
            return createDocumentForXMLElement(element, type, error, refreshGUID, true);
        }
    }
    const QUuid uuid = refreshGUID ? QUuid::createUuid()
                                   : UUIDFromGUID(element.attribute(names.GUIDAttribute()));
    if (!uuid.isNull()) {
        document->setUUID(uuid);
        addQDPXCreatedEntityByUUID(uuid, document);
    }
    document->setName(title);
    Platform::Error plainError;
    m_currentQDPXPlainTextContent
        = getPlaintextForXMLElement(element, &plainError).value_or(QString());
    m_lastSourceDocument = document;
    return document;
}
