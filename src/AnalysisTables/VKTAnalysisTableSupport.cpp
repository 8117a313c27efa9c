#include "AnalysisTables/VKTAnalysisTableSupport.h"

#include "AnalysisTables/AnalysisTablesLogging.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <algorithm>
#include <thread>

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

void loadObjects(Platform::ManagedObjectContext *context, const QString &entityName,
                 const QList<Platform::ObjectID> &ids)
{
    QList<Platform::ObjectID> named;
    named.reserve(ids.size());
    for (const Platform::ObjectID &id : ids)
        if (!id.isNull())
            named.append(id);
    if (!context || named.size() < 2)
        return;
    Platform::FetchRequest request(entityName,
                                   Platform::Predicate::comparison(
                                       Platform::Expression::evaluatedObject(),
                                       Platform::Predicate::Operator::In,
                                       Platform::Expression::constant(QVariant::fromValue(named))));
    request.returnsObjectsAsFaults = false;
    Platform::Error error;
    if (!context->fetch(request, &error))
        TAVREL_LOG(lcAnalysisTables, Warning).noquote()
            << u"Cannot fetch objects of %1: %2"_s.arg(entityName, error.localizedDescription());
}

int readingThreads()
{
    // Read once: it reads the system's list of processors.
    static const unsigned hardware = std::thread::hardware_concurrency();
    return hardware <= 2 ? 0 : int(std::min(hardware - 1, 3u));
}

QString localized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

} // namespace VKTAnalysisTableSupport
