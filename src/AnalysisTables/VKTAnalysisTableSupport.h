#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTResultIDs.h"

#include <QString>

#include <QList>

#include <memory>
#include <optional>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
} // namespace Platform
class VKTEphemeralQueryTerm;
class VKTProgressMonitor;

/*!
    What the analysis tables' computations share: the progress of a run on the thread's
    monitor, the IDs the filter terms of one result type allow, and the fetch of an entity by ID
    that logs what it cannot fetch.

    \note Thread: the computation's context's queue.
*/
namespace VKTAnalysisTableSupport {

// The progress of one run on the current thread's monitor, if it has one.
class Progress
{
public:
    Progress();
    void begin(quint64 units);
    void update(quint64 units);
    void end();
    bool isCancelled() const;

private:
    VKTProgressMonitor *m_monitor;
};

// The term's valid result; the empty set for no term or no result.
VKTResultIDs validResultIDs(const VKTComputationQueryTermPointer &term);

// The IDs every term of \a resultType yields (its valid result), intersected; none without such
// a term. Each term, of whatever type, advances \a progress by one unit, and the run is asked
// whether it was cancelled after each: null then.
std::optional<std::optional<VKTResultIDs>>
allowedIDsOfFilterTerms(const QList<std::shared_ptr<VKTEphemeralQueryTerm>> &filterTerms,
                        const VKTResultType &resultType, Platform::ManagedObjectContext *context,
                        Progress &progress);

// The object \a id names in \a context; null for a null ID or context, and, after the Warning
// "Cannot fetch object with ID …: …", for one the context cannot fetch.
Platform::ManagedObject *objectInContext(const Platform::ObjectID &id,
                                         Platform::ManagedObjectContext *context);

// Loads the objects of \a ids (of \a entityName) into \a context with one fetch, so that each
// is then found with its values without a read of its own; those it cannot fetch are left as
// they are (a failed fetch is a Warning).
void loadObjects(Platform::ManagedObjectContext *context, const QString &entityName,
                 const QList<Platform::ObjectID> &ids);

// How many threads of the global queue besides the caller's read documents' texts ahead of a
// run: a few, where the machine has cores to spare.
int readingThreads();

// The string table's text for \a english (the English text is the key).
QString localized(const char *english);

} // namespace VKTAnalysisTableSupport
