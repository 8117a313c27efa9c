/*
 * Turns a project into a styled page in two progress steps: a nested action writes the project as
 * temporary XML, then a transform reads that file and its output goes to the target. Each stage
 * that fails or is cancelled returns at once, so the next one starts only from complete input. The
 * time limit is one value shared by the whole process and is read just before a transform starts.
 */
#include "Exports/VKTReportExportAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Exports/ExportsLogging.h"
#include "Exports/VKTXMLExportAction.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/TemporaryFile.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/XML/XMLSchema.h"
#include "Platform/XML/XSLTransform.h"

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

QString reportExportLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// Milliseconds, one minute by default. The value is atomic, so setting it on one thread while an
// export reads it on another is no data race.
std::atomic<qint64> &reportExportTimeLimit()
{
    static std::atomic<qint64> limit { 60000 };
    return limit;
}

// Serves the failures detected in this action itself, which all carry the same code and differ in
// their text; errors from the file and XSLT calls are passed on unchanged.
VKTActionResultPtr reportExportFailure(const QString &description)
{
    return VKTActionResult::failureWithError(
        Platform::Error::make(VKTErrorDomain, 275, description));
}

} // namespace

// The project is kept as a plain pointer, so it must outlive the action.
VKTReportExportAction::VKTReportExportAction(const QUrl &URL, VKTProject *project,
                                             const QUrl &stylesheetURL, quint64 options)
    : m_URL(URL)
    , m_project(project)
    , m_stylesheetURL(stylesheetURL)
    , m_options(options)
{
    TAVREL_PARAMETER_ASSERT(project);
    TAVREL_PARAMETER_ASSERT(!stylesheetURL.isEmpty());
}

VKTReportExportAction::~VKTReportExportAction() = default;

QString VKTReportExportAction::className() const
{
    return u"VKTReportExportAction"_s;
}

QString VKTReportExportAction::pathOfURL(const QUrl &url)
{
    if (url.isLocalFile())
        return url.toLocalFile();
    // Qt reads resources through paths that begin with a colon: "qrc:/Stylesheets/a.xsl" has the
    // path "/Stylesheets/a.xsl" and becomes ":/Stylesheets/a.xsl".
    if (url.scheme() == "qrc"_L1)
        return u":"_s + url.path();
    return QString();
}

std::chrono::milliseconds VKTReportExportAction::transformTimeLimit()
{
    return std::chrono::milliseconds(reportExportTimeLimit().load());
}

void VKTReportExportAction::setTransformTimeLimit(std::chrono::milliseconds limit)
{
    reportExportTimeLimit() = limit.count();
}

VKTActionResultPtr VKTReportExportAction::performWithContext(VKTActionContext &context)
{
    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    VKTActionProgressTask task(monitor, 2, reportExportLocalized("Creating report…"));

    // Declared at function scope because the transform further down still reads this file by its
    // path.
    Platform::TemporaryFile xml;
    xml.setPrefix(u"VKTReportExport-"_s);
    xml.setSuffix(u".xml"_s);
    const QString xmlPath = xml.path();
    if (xmlPath.isEmpty())
        return VKTActionResult::failureWithError(xml.error());

    const auto exporting
        = std::make_shared<VKTXMLExportAction>(QUrl::fromLocalFile(xmlPath), m_project, m_options);
    const VKTActionResultPtr exported = context.performAction(exporting);
    // A missing result counts as cancelled; any other incomplete result goes to the caller as it
    // is, keeping its error.
    if (!exported || !exported->hasCompleted())
        return exported ? exported : VKTActionResult::cancelled();
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    if (m_URL.isEmpty() || !m_URL.isLocalFile())
        return reportExportFailure(
            reportExportLocalized("The report has no place to be written to."));
    const QString stylesheetPath = pathOfURL(m_stylesheetURL);
    if (stylesheetPath.isEmpty())
        return reportExportFailure(
            reportExportLocalized("The report's stylesheet %1 cannot be read.")
                .arg(m_stylesheetURL.toDisplayString()));

    Platform::Error error;
    const std::shared_ptr<const Platform::XSLTransform> transform
        = Platform::XSLTransform::fromFile(stylesheetPath, &error);
    if (!transform) {
        TAVREL_LOG(lcExports, Warning).noquote()
            << u"Could not read the report stylesheet: %1"_s.arg(error.debugDescription());
        return VKTActionResult::failureWithError(error);
    }
    Platform::XSLTransform::Options options;
    options.timeLimit = transformTimeLimit();
    // Without a monitor no cancel check is set, and only the time limit can stop the transform
    // early.
    if (monitor)
        options.isCancelled = [monitor] { return monitor->isCancelled(); };
    const std::optional<QByteArray> page = transform->transformFile(xmlPath, options, &error);
    if (!page) {
        // A cancelled transform arrives as an error, so it is picked out before the logging below;
        // otherwise a user's cancel would be reported as a failure. The domain is compared as well
        // because a code has meaning only within its domain. Running over the time limit does not
        // match and stays a failure.
        if (error.domain() == Platform::XMLErrorDomain
            && error.code() == Platform::XSLTTransformCancelledError)
            return VKTActionResult::cancelled();
        TAVREL_LOG(lcExports, Warning).noquote()
            << u"Could not apply the report stylesheet: %1"_s.arg(error.debugDescription());
        return VKTActionResult::failureWithError(error);
    }
    // A transform can succeed and still produce no bytes; stopping here keeps an existing target
    // from being replaced by an empty file.
    if (page->isEmpty())
        return reportExportFailure(
            reportExportLocalized("The report's stylesheet made an empty page."));
    if (!Platform::FileSystem::writeDataAtomically(*page, m_URL.toLocalFile(), &error))
        return VKTActionResult::failureWithError(error);

    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(reportExportLocalized("Export Report"));
    return VKTActionResult::success();
}
