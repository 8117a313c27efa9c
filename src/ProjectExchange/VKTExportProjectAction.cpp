/*
 * Exports a project to an archive: performWithContext() finds the project again in the action's
 * context and hands it to the exporter for the container format. performHPRX() writes the XML
 * document into a temporary folder, starts its schema check in the background and lets packZip()
 * pack the document and the content files meanwhile. packZip() calls back into performHPRX() for
 * the answer of the check just before it closes the archive, and only a successful close puts the
 * file at its destination. Progress and cancelling run through the thread's progress monitor,
 * which may be absent.
 */
#include "ProjectExchange/VKTExportProjectAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/Archiving/ZipArchive.h"
#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/XML/XMLSchema.h"
#include "ProjectExchange/HPRX/VKTHPRXContentElements.h"
#include "ProjectExchange/HPRX/VKTHPRXCreatorInfo.h"
#include "ProjectExchange/HPRX/VKTHPRXDefinition.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"
#include "ProjectExchange/HPRX/VKTHPRXTextSink.h"
#include "ProjectExchange/HPRX/VKTHPRXXMLGenerator.h"
#include "ProjectExchange/ProjectExchangeLogging.h"
#include "ProjectExchange/VKTExchangeEntryWriter.h"
#include "Shell/VKTApplicationVersion.h"

#include <QDir>
#include <QFileInfo>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

QString exportLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

VKTProgressMonitor *exportMonitor()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
}

void exportSetTaskName(const QString &name)
{
    if (VKTProgressMonitor *monitor = exportMonitor())
        monitor->setTaskName(name);
}

// The error that stands in wherever a step fails without one.
Platform::Error exportGenericError()
{
    return Platform::Error(VKTErrorDomain, 0);
}

// Cancelling reaches this code as an error like others, and this is where it becomes a cancelled
// result. A null error is replaced, so that a failure carries a reason.
VKTActionResultPtr exportFailureOrCancel(const Platform::Error &error)
{
    if (error.hasDomainAndCode(Platform::CocoaErrorDomain, Platform::UserCancelledError))
        return VKTActionResult::cancelled();
    return VKTActionResult::failureWithError(error.isNull() ? exportGenericError() : error);
}

// Removes the replacement folder on every way out.
struct ExportTemporaryFolder
{
    QString path;
    // The path stays empty until the folder exists, so a failed creation removes nothing.
    ~ExportTemporaryFolder()
    {
        if (!path.isEmpty())
            Platform::FileSystem::removeItem(path);
    }
};

// How a content is named in errors: the document that shows it ("%lu: %@"), else its medium or
// memo, else the file.
QString exportSourceName(VKTContentHandle *handle, const VKTHPRXExportSession &session,
                         const QString &file)
{
    // The first document that shows the handle gives the name, for example "3: Interview"; memos
    // are searched only if no document does. The search runs through the lists again for each file
    // packed.
    for (const VKTDocument *document : session.documents()) {
        VKTMedium *medium = document->medium();
        if (medium && medium->contentHandle() == handle)
            return u"%1: %2"_s.arg(document->numberValue()).arg(document->name());
    }
    for (VKTMemo *memo : session.memos())
        if (memo->contentHandle() == handle)
            return memo->name();
    return file;
}

} // namespace

VKTExportProjectAction::VKTExportProjectAction(const QUrl &url, VKTProject *project,
                                               quint64 containerFormat)
    : m_url(url)
    , m_projectID(project ? project->objectID() : Platform::ObjectID())
    , m_containerFormat(containerFormat)
    , m_partSize(VKTExchangeEntryWriter::defaultPartSize)
{
    // These run after the initializers above, which is why the project is tested for null there as
    // well.
    TAVREL_PARAMETER_ASSERT(!url.isEmpty());
    TAVREL_PARAMETER_ASSERT(project != nullptr);
}

VKTExportProjectAction::~VKTExportProjectAction() = default;

QString VKTExportProjectAction::className() const
{
    return u"VKTExportProjectAction"_s;
}

QString VKTExportProjectAction::contentLocation(const VKTContent &content)
{
    // The same name as the element's "loc", so that the document and the archive agree.
    return VKTHPRXSubContentElement::location(content);
}

VKTActionResultPtr VKTExportProjectAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error lookupError;
    // Only the object ID was kept from the constructor, so the project is looked up in the context
    // the action runs in. An object of another class ends as null, like one not found.
    auto *project = dynamic_cast<VKTProject *>(
        projectContext.existingObjectWithID(m_projectID, &lookupError));
    // A lookup can succeed and still give a deleted project or one of the wrong class; no lookup
    // error need be set then, and the generic one takes its place.
    if (!project || project->isDeleted())
        return VKTActionResult::failureWithError(lookupError.isNull() ? exportGenericError()
                                                                      : lookupError);
    // The placeholder is %@, which arg() does not know, hence replace().
    exportSetTaskName(exportLocalized("Exporting Project %@").replace(u"%@"_s, project->name()));
    // Every value other than containerFormatQDPX is exported as HPRX.
    if (m_containerFormat == containerFormatQDPX)
        return performQDPX(*project, context);
    return performHPRX(*project);
}

VKTActionResultPtr VKTExportProjectAction::performHPRX(VKTProject &project)
{
    const VKTHPRXCreatorInfo creator = VKTHPRXCreatorInfo::creatorWithPlatformString(
        VKTHPRXCreatorPlatformStringMac,
        QString::fromLatin1(VKTApplicationVersion::exchangeReleaseString));
    const VKTHPRXDefinition definition(VKTHPRXDefinition::version22, creator);
    VKTHPRXExportSession session(&project, &definition);
    const QString destination = QFileInfo(m_url.toLocalFile()).absoluteFilePath();

    // The document is written beside the destination (the temporary folder may be on another
    // volume, and the document can be large).
    Platform::Error error;
    // Declared before the sink and the validation run, so it is destroyed after them: the folder
    // goes only when nothing declared below still uses the document in it.
    ExportTemporaryFolder folder;
    const auto replacement = Platform::FileSystem::itemReplacementDirectory(destination, &error);
    if (!replacement)
        return exportFailureOrCancel(error);
    // Handed over at once, so that each return from here on removes the folder.
    folder.path = *replacement;
    const QString documentPath = QDir(folder.path).filePath(u"project.vrqx"_s);

    session.gatherEntities();
    // Asked of the monitor directly, because the progress task, which needs the cost, does not
    // exist yet.
    if (exportMonitor() && exportMonitor()->isCancelled())
        return VKTActionResult::cancelled();
    VKTActionProgressTask task(exportMonitor(), session.calculateCost());
    {
        // The block ends the lives of the sink and the generator before documentWritten() and
        // malloc_trim(), so that what they held is free by then.
        auto sink = VKTHPRXTextSink::toFile(documentPath, &error);
        if (!sink)
            return exportFailureOrCancel(error);
        VKTHPRXXMLGenerator generator(session);
        if (!generator.generateXML(*sink, &error)) {
            // Closed without an error argument: the error to report is the generator's, and a
            // second one from closing must not replace it.
            sink->close();
            return exportFailureOrCancel(error);
        }
        if (!sink->close(&error))
            return exportFailureOrCancel(error);
    }
    session.documentWritten();
#ifdef __GLIBC__
    // What the writers held goes back to the system before the check and the packing, which
    // allocate on threads of their own and so from other heaps.
    malloc_trim(0);
#endif
    if (task.isCancelled())
        return VKTActionResult::cancelled();

    // The check: a document that does not parse is a failure; one the schema refuses goes out
    // as written, with a soft assertion. It runs on a thread of its own beside the packing, and
    // the archive takes its name only once it has answered; Cancel ends it at once (it lets go
    // of what it holds in the background).
    const auto schema = Platform::XMLSchema::forResource(VKTHPRXSchemaResourceFolder + u'/'
                                                             + VKTHPRXSchemaResourceName,
                                                         VKTHPRXSchemaResourceType, &error);
    // A schema that cannot be loaded does not stop the export. Its error is set aside for the soft
    // assertion in finishCheck() and cleared from the shared variable, so that a later failure is
    // not reported with it.
    const Platform::Error schemaError = error;
    error = {};
    std::unique_ptr<Platform::XMLValidationRun> check
        = schema ? Platform::XMLValidationRun::start(schema, documentPath) : nullptr;
    VKTProgressMonitor *monitor = exportMonitor();
    // Left empty without a monitor: there is nobody to ask.
    const std::function<bool()> cancelled = monitor
        ? std::function<bool()>([monitor] { return monitor->isCancelled(); })
        : std::function<bool()>();
    // False when the export must stop: cancelled, or a document that does not parse.
    bool answered = false;
    // Collects the answer of the background check. It releases the run, so it is meant to be
    // called once: by packZip() before closing or, if packing failed earlier, by the code after
    // it. It captures locals by reference and must not outlive this method.
    const auto finishCheck = [&](Platform::Error *stop) {
        // Set before waiting: it records that the check was asked, whatever comes of it, and keeps
        // the failure branch below from asking again.
        answered = true;
        Platform::Error found = schemaError;
        const bool checked = check && check->wait(cancelled, &found);
        check.reset();
        // Tested before the result, because a cancelled wait has no verdict on the document, and
        // what it left in found must not be taken for one.
        if (task.isCancelled())
            return Platform::setError(stop, Platform::Error::userCancelled());
        // Only a document that is not well-formed stops the export here; a schema violation passes
        // on to the soft assertion and still returns true.
        if (schema && !checked
            && found.hasDomainAndCode(Platform::XMLErrorDomain, Platform::XMLNotWellFormedError))
            return Platform::setError(stop, found);
        const bool valid = schema && found.isNull();
        TAVREL_SOFT_ASSERT_MSG(
            valid, u"XML validation for HPRX export failed. %1"_s.arg(found.localizedDescription()),
            {});
        return true;
    };

    if (!packZip(documentPath, session, finishCheck, &error)) {
        // A document that does not parse fails the export first, as when the check ran alone.
        Platform::Error stop;
        // If packing failed before the check was asked, this waits for its answer, so a broken
        // document is reported rather than, say, an unreadable content file. The domain test
        // matters when the user cancels during this wait: finishCheck() then returns the cancel
        // error, which is not an XML error, and the packing error is reported as it was.
        if (!answered
            && !error.hasDomainAndCode(Platform::CocoaErrorDomain, Platform::UserCancelledError)
            && !finishCheck(&stop) && stop.domain() == Platform::XMLErrorDomain)
            return VKTActionResult::failureWithError(stop);
        return exportFailureOrCancel(error);
    }
    // Reached only when the archive has closed under its final name.
    task.advance(100);
    return VKTActionResult::unchanged();
}

// Packs the document first, then for each handle its main content, its sub-contents and its PDF
// lookup tables. The beforeClose callback may be empty; if it returns false, the archive is
// discarded and the callback's error is the one returned.
bool VKTExportProjectAction::packZip(const QString &documentPath, VKTHPRXExportSession &session,
                                     const std::function<bool(Platform::Error *)> &beforeClose,
                                     Platform::Error *error)
{
    TAVREL_LOG(lcProjectExchange, Info) << "zipping things up";
    const QString destination = QFileInfo(m_url.toLocalFile()).absoluteFilePath();
    // The archive is written under a temporary name beside the destination and takes its name
    // only at close(): until then an older file stays as it was; discarded, it leaves nothing.
    Platform::ZipArchive archive;
    if (!archive.create(destination, error))
        return false;
    // One writer serves the whole archive, so a path repeated by a later handle is recognized. It
    // holds a reference to the archive and is declared after it for that reason.
    VKTExchangeEntryWriter writer(archive, m_partSize);
    VKTProgressMonitor *monitor = exportMonitor();
    // Leaves error untouched: the call that failed has already filled it.
    const auto fail = [&archive]() {
        archive.discard();
        return false;
    };
    if (!writer.writeFile(documentPath, u"project.vrqx"_s, 9, u"project.vrqx"_s, error))
        return fail();

    for (VKTContentHandle *handle : session.contentHandles()) {
        VKTContent *main = handle->mainContent();
        const QString handleUUID = handle->UUID().toString(QUuid::WithoutBraces).toUpper();
        TAVREL_LOG(lcProjectExchange, Info) << "try to write contentHandle" << handleUUID;
        // A handle without main content is passed over entirely, its sub-contents and tables
        // included.
        if (!main)
            continue;
        const QString mainFile = main->currentURL().toLocalFile();
        exportSetTaskName(exportLocalized("Exporting content %@")
                              .replace(u"%@"_s, QFileInfo(mainFile).fileName()));
        const int mainLevel
            = VKTExchangeEntryWriter::compressionLevel(main->type(), main->extension());
        TAVREL_LOG(lcProjectExchange, Info)
            << "packing mainContent for contentHandle at" << mainFile;
        if (!writer.writeFile(mainFile, u"contents/%1/content"_s.arg(handleUUID), mainLevel,
                              exportSourceName(handle, session, mainFile), error))
            return fail();
        TAVREL_LOG(lcProjectExchange, Info) << "done packing mainContent";
        // Counted after the file is in. A path the writer skipped as a duplicate counts too, since
        // writeFile() returns true for it.
        if (monitor)
            monitor->updateTask(100);
        for (VKTContent *sub : handle->subContents()) {
            const QString subFile = sub->currentURL().toLocalFile();
            TAVREL_LOG(lcProjectExchange, Info) << "  packing subContent at" << subFile;
            // Sub-contents share one folder instead of lying under their handle's UUID. Two
            // handles with the same location therefore meet at one path, where equal bytes are
            // stored once and different ones fail the export.
            if (!writer.writeFile(
                    subFile, u"subContents/"_s + contentLocation(*sub),
                    VKTExchangeEntryWriter::compressionLevel(sub->type(), sub->extension()),
                    exportSourceName(handle, session, subFile), error))
                return fail();
            TAVREL_LOG(lcProjectExchange, Info) << "  done packing subContent";
            if (monitor)
                monitor->updateTask(100);
        }
        for (VKTMediumMetadatum *metadatum :
             session.metadataAttachmentsForContentHandleUUID(handle->UUID())) {
            // Other metadata attachments are not packed by this loop.
            if (metadatum->name() != VKTMediumMetadatumNamePDFLookupTable)
                continue;
            VKTContentHandle *tableHandle = metadatum->contentHandle();
            VKTContent *table = tableHandle ? tableHandle->mainContent() : nullptr;
            // A table entry without a handle or a main content is left out without failing the
            // export.
            if (!table)
                continue;
            TAVREL_LOG(lcProjectExchange, Info) << "  packing PDF LUT metadata";
            const QString tableFile = table->currentURL().toLocalFile();
            // The table lies beside the "content" entry of its handle and takes the main content's
            // compression level, not one worked out from its own type.
            if (!writer.writeFile(tableFile,
                                  u"contents/%1/%2"_s.arg(handleUUID, contentLocation(*table)),
                                  mainLevel, exportSourceName(handle, session, tableFile), error))
                return fail();
            TAVREL_LOG(lcProjectExchange, Info) << "  done packing metadata (LUTs)";
            if (monitor)
                monitor->updateTask(100);
        }
        TAVREL_LOG(lcProjectExchange, Info) << "done with medium";
    }
    exportSetTaskName(exportLocalized("Exporting content"));
    exportSetTaskName(exportLocalized("Finalizing export"));
    TAVREL_LOG(lcProjectExchange, Info) << "finished zipping";
    // The writer asks about cancelling only while it copies blocks, so a cancel after the last
    // block, or with nothing but empty files left, is caught here.
    if (monitor && monitor->isCancelled()) {
        archive.discard();
        return Platform::setError(error, Platform::Error::userCancelled());
    }
    // The last point at which the export can stop without touching the destination: all entries
    // are written, but still under the temporary name. The wait for the check happens inside this
    // call.
    if (beforeClose && !beforeClose(error))
        return fail();
    // A failed close removes its temporary file and leaves the destination as it was.
    return archive.close(error);
}
