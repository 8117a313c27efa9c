// The REFI-QDA branch of the project export: the document, the archive, the summary.

#include "ProjectExchange/VKTExportProjectAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/Archiving/ZipArchive.h"
#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Log.h"
#include "ProjectExchange/HPRX/VKTHPRXCreatorInfo.h"
#include "ProjectExchange/ProjectExchangeLogging.h"
#include "ProjectExchange/QDPX/VKTQDPXDefinition.h"
#include "ProjectExchange/QDPX/VKTQDPXErrorGenerator.h"
#include "ProjectExchange/QDPX/VKTQDPXExportSession.h"
#include "ProjectExchange/VKTExchangeEntryWriter.h"
#include "Shell/VKTApplicationVersion.h"
#include "Shell/VKTConstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

QString qdpxActionString(const char *english)
{
    return QCoreApplication::translate("VKTExportProjectAction", english);
}

VKTProgressMonitor *qdpxActionMonitor()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
}

void qdpxActionTaskName(const QString &name)
{
    if (VKTProgressMonitor *monitor = qdpxActionMonitor())
        monitor->setTaskName(name);
}

VKTActionResultPtr qdpxActionFailure(const Platform::Error &error)
{
    if (error.hasDomainAndCode(Platform::CocoaErrorDomain, Platform::UserCancelledError))
        return VKTActionResult::cancelled();
    return VKTActionResult::failureWithError(error.isNull() ? Platform::Error(VKTErrorDomain, 0)
                                                            : error);
}

// Removes the replacement folder on every way out.
struct QDPXTemporaryFolder
{
    QString path;
    ~QDPXTemporaryFolder()
    {
        if (!path.isEmpty())
            Platform::FileSystem::removeItem(path);
    }
};

// The folder of external sources: the destination without its extension, a blank and "Media".
QString qdpxBasePath(const QString &destination)
{
    const QFileInfo info(destination);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? destination : destination.chopped(suffix.size() + 1);
    return stem + u" Media"_s;
}

} // namespace

VKTActionResultPtr VKTExportProjectAction::performQDPX(VKTProject &project,
                                                       VKTActionContext &context)
{
    qdpxActionTaskName(qdpxActionString("Writing XML file…"));
    const VKTHPRXCreatorInfo creator = VKTHPRXCreatorInfo::creatorWithPlatformString(
        VKTHPRXCreatorPlatformStringMac,
        QString::fromLatin1(VKTApplicationVersion::exchangeReleaseString));
    Platform::Error error;
    const auto definition
        = VKTQDPXDefinition::make(creator, VKTQDPXDefinition::latestVersion(), &error);
    if (!definition)
        return qdpxActionFailure(error);
    const QString destination = QFileInfo(m_url.toLocalFile()).absoluteFilePath();
    VKTQDPXExportSession session(&project, &*definition, &context);
    session.setBasePath(qdpxBasePath(destination));

    // The document is written beside the destination (the temporary folder may be on another
    // volume, and the document can be large).
    QDPXTemporaryFolder folder;
    const auto replacement = Platform::FileSystem::itemReplacementDirectory(destination, &error);
    if (!replacement)
        return qdpxActionFailure(error);
    folder.path = *replacement;
    const QString documentName = u"project."_s + VKTQDPXDefinition::XMLFileExtension();
    const QString documentPath = QDir(folder.path).filePath(documentName);
    if (!session.generateXML(documentPath, &error))
        return qdpxActionFailure(error);
    VKTActionProgressTask *task = session.progressTask();
    if (task && task->isCancelled())
        return VKTActionResult::cancelled();

    TAVREL_LOG(lcProjectExchange, Info) << "zipping things up";
    // Strict readers look for "project.qde" and read no split entries: the document and every
    // source are one entry each.
    Platform::ZipArchive archive;
    if (!archive.create(destination, &error))
        return qdpxActionFailure(error);
    VKTExchangeEntryWriter writer(archive, std::numeric_limits<qint64>::max());
    if (!writer.writeFile(documentPath, documentName, 9, documentName, &error)) {
        archive.discard();
        return qdpxActionFailure(error);
    }
    qdpxActionTaskName(qdpxActionString("Exporting content"));
    qdpxActionTaskName(qdpxActionString("Finalizing export"));
    TAVREL_LOG(lcProjectExchange, Info) << "finished zipping";
    if (VKTProgressMonitor *monitor = qdpxActionMonitor(); monitor && monitor->isCancelled()) {
        archive.discard();
        return VKTActionResult::cancelled();
    }
    if (!archive.close(&error))
        return qdpxActionFailure(error);
    if (task)
        task->advance(100);

    session.addNote(1, u"Relations"_s,
                    qdpxActionString("Relations may lose some of their character (short name, "
                                     "symbol, line width, layout direction). Unused relations "
                                     "were not exported. The exchange format does not support "
                                     "free relations."));
    QVariantList summary;
    for (const VKTConversionResult &note : session.exportSummary())
        summary.append(note.toVariantMap());
    return VKTActionResult::mixedWithError(Platform::Error(
        VKTErrorDomain, VKTQDPXErrorCodeExportFinished,
        { { VKTConversionSummaryKey, summary },
          { Platform::LocalizedDescriptionKey, qdpxActionString("Project export finished.") },
          { Platform::LocalizedRecoverySuggestionErrorKey,
            qdpxActionString("The project was exported successfully. Due to the limitations of "
                             "cross-application formats, some details may not have been "
                             "transferred exactly. Please check below for potential issues.") } }));
}
