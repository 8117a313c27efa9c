#include "AnalysisTables/VKTAnalysisTableSupport.h"

#include "AnalysisTables/AnalysisTablesLogging.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTEphemeralQueryTerm.h"

using namespace Qt::StringLiterals;

namespace VKTAnalysisTableSupport {

Progress::Progress()
    : m_monitor(VKTProgressMonitor::hasCurrentProgressMonitor()
                    ? VKTProgressMonitor::currentProgressMonitor()
                    : nullptr)
{ }

void Progress::begin(quint64 units)
{
    if (m_monitor)
        m_monitor->beginTask(units);
}

void Progress::update(quint64 units)
{
    if (m_monitor)
        m_monitor->updateTask(units);
}

void Progress::end()
{
    if (m_monitor)
        m_monitor->endTask();
}

bool Progress::isCancelled() const
{
    return m_monitor && m_monitor->isCancelled();
}

VKTResultIDs validResultIDs(const VKTComputationQueryTermPointer &term)
{
    if (!term)
        return VKTResultIDs::empty();
    VKTResultIDs ids = term->validResultIDs();
    return ids.isNull() ? VKTResultIDs::empty() : ids;
}

std::optional<std::optional<VKTResultIDs>>
allowedIDsOfFilterTerms(const QList<std::shared_ptr<VKTEphemeralQueryTerm>> &filterTerms,
                        const VKTResultType &resultType, Platform::ManagedObjectContext *context,
                        Progress &progress)
{
    std::optional<VKTResultIDs> allowed;
    for (const std::shared_ptr<VKTEphemeralQueryTerm> &term : filterTerms) {
        if (term && VKTResultTypeEquals(term->resultType(), resultType)) {
            const VKTResultIDs ids
                = validResultIDs(term->computationQueryTermForManagedObjectContext(context));
            allowed = allowed ? allowed->intersected(ids) : ids;
        }
        if (progress.isCancelled())
            return std::nullopt;
        progress.update(1);
    }
    return allowed;
}

Platform::ManagedObject *objectInContext(const Platform::ObjectID &id,
                                         Platform::ManagedObjectContext *context)
{
    if (id.isNull() || !context)
        return nullptr;
    Platform::Error error;
    Platform::ManagedObject *object = context->existingObjectWithID(id, &error);
    if (!object) {
        TAVREL_LOG(lcAnalysisTables, Warning).noquote()
            << u"Cannot fetch object with ID %1: %2"_s.arg(id.uriRepresentation().toString(),
                                                           error.localizedDescription());
    }
    return object;
}

QString localized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

} // namespace VKTAnalysisTableSupport
