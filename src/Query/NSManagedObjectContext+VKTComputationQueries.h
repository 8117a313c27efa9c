#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Query/VKTComputationQueryTerm.h"

#include <QList>
#include <QSet>

#include <memory>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
} // namespace Platform

class VKTComputationQueryContext;
class VKTEntity;

/*!
    The query context of an object context and the object ID conversions the query engine uses.

    \note Thread: the context's queue; queryContext() may be called from any thread (reading and
    setting the attachment are indivisible).
*/
namespace VKTComputationQueries {

// The object context's query context, made and attached on first use (the object context holds
// it). A null context fails the hard assertion.
std::shared_ptr<VKTComputationQueryContext> queryContext(Platform::ManagedObjectContext *context);
// The query context's factory.
VKTComputationQueryTermPointer
queryTermWithResultType(Platform::ManagedObjectContext *context, const VKTResultType &resultType,
                        quint64 operation, const VKTQueryArguments &arguments = {},
                        const VKTComputationQueryTerms &subTerms = {});

// The IDs of the objects that are not deleted.
VKTResultIDs resultObjectIDsForResultObjects(Platform::ManagedObjectContext *context,
                                             const QList<Platform::ManagedObject *> &objects);
VKTResultIDs resultObjectIDsForResultObjects(Platform::ManagedObjectContext *context,
                                             const Platform::ObjectSet &objects);
// The objects of \a ids that exist in \a context and are not deleted; IDs that cannot be
// resolved are skipped.
QSet<VKTEntity *> resultObjectsForResultObjectIDs(Platform::ManagedObjectContext *context,
                                                  const VKTResultIDs &ids);

} // namespace VKTComputationQueries
