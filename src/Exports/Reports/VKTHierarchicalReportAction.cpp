/*
 * Runs the report generator and the word writer one after the other under a single progress task.
 * The constructor only checks and keeps its arguments; performWithContext() hands them to a
 * generator, and the URL of the report it wrote becomes the input of the conversion to m_url. The
 * action's result is the generator's when that one stops early, otherwise the converter's.
 */
#include "Exports/Reports/VKTHierarchicalReportAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Exports/Reports/VKTWordExportAction.h"
#include "Exports/VKTHierarchicalReportGenerator.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

VKTHierarchicalReportAction::VKTHierarchicalReportAction(
    quint64 format, const QUrl &url, const QString &title,
    VKTEphemeralQueryTermPointer filterQueryTerm,
    const QList<VKTConcreteEntityFilterPointer> &concreteEntityFilters,
    const QList<VKTReportNode> &nodes)
    : m_format(format)
    , m_url(url)
    , m_title(title)
    , m_filterQueryTerm(std::move(filterQueryTerm))
    , m_concreteEntityFilters(concreteEntityFilters)
    , m_nodes(nodes)
{
    TAVREL_ASSERT(!url.isEmpty(), Platform::invalidParameterMessage("URL"));
    TAVREL_ASSERT(nodes.count() > 0, Platform::invalidParameterMessage("nodes.count > 0"));
}

VKTHierarchicalReportAction::~VKTHierarchicalReportAction() = default;

QString VKTHierarchicalReportAction::className() const
{
    return u"VKTHierarchicalReportAction"_s;
}

VKTActionResultPtr VKTHierarchicalReportAction::performWithContext(VKTActionContext &context)
{
    // The current monitor is asked for only when there is one; otherwise the task gets null.
    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    VKTActionProgressTask task(
        monitor, 2,
        VKTLocalization::VKTLocalizedString("Generating report…", u"Generating report…"_s));
    // A local of the whole method, so it outlives the conversion, which reads the report at the
    // generator's URL.
    VKTHierarchicalReportGenerator generator(m_title, m_filterQueryTerm, m_concreteEntityFilters,
                                             m_nodes);
    const VKTActionResultPtr generated
        = generator.generateWithProjectContext(context.projectContext(), context.libraryContext());
    // A null result also stops the action and is passed on as it is, so callers can receive null.
    if (!generated || generated->isFailure() || generated->isCancelled())
        return generated;
    TAVREL_ASSERT(!generator.reportURL().isEmpty(), u"URL expected"_s);
    return VKTWordExportAction::convertReport(task, generator.reportURL(), m_url, m_format);
}
