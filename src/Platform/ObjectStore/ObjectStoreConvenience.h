#pragma once

#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/SortDescriptor.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace Platform {

class Error;
class ManagedObject;
class ManagedObjectContext;

/*!
    The one-line forms of the common context operations.

    Every function runs on the calling thread and must be called on the context's queue (inside
    perform/performAndWait for private contexts). Failures of fetches are passed to
    handleError() (the context's error handler, else the default handler, else a log line)
    and also returned through \a error; the function then answers null, empty or -1.

    "First" without sort descriptors is the object with the lowest key (the oldest), so
    find-first answers the same object every time.
*/
namespace ObjectStoreConvenience {

using StoreErrorHandler = std::function<void(const Error &error, ManagedObjectContext *context)>;

// The handler for contexts that have none of their own; empty: log. Any thread.
void setDefaultErrorHandler(StoreErrorHandler handler);
void handleError(const Error &error, ManagedObjectContext *context);

ManagedObject *createInContext(ManagedObjectContext &context, const QString &entityName,
                               Error *error = nullptr);

ManagedObject *findFirst(ManagedObjectContext &context, const QString &entityName,
                         const Predicate &predicate = {}, const QList<SortDescriptor> &sort = {},
                         Error *error = nullptr);
ManagedObject *findFirstByAttribute(ManagedObjectContext &context, const QString &entityName,
                                    const QString &attribute, const QVariant &value,
                                    Error *error = nullptr);
QList<ManagedObject *> findAll(ManagedObjectContext &context, const QString &entityName,
                               const Predicate &predicate = {},
                               const QList<SortDescriptor> &sort = {}, Error *error = nullptr);
QList<ManagedObject *> findAllByAttribute(ManagedObjectContext &context, const QString &entityName,
                                          const QString &attribute, const QVariant &value,
                                          const QList<SortDescriptor> &sort = {},
                                          Error *error = nullptr);
// -1 on failure.
qint64 countOf(ManagedObjectContext &context, const QString &entityName,
               const Predicate &predicate = {}, Error *error = nullptr);
// Deletes every match (delete rules apply at the next processing); the number deleted, or -1.
qint64 deleteAllMatching(ManagedObjectContext &context, const QString &entityName,
                         const Predicate &predicate = {}, Error *error = nullptr);

// The same object in \a other (by ID, loaded there): null and 133000 when \a other does not
// have it (deleted there, or not saved where \a other can see it).
ManagedObject *inContext(ManagedObject *object, ManagedObjectContext &other,
                         Error *error = nullptr);
// Each object's counterpart; an empty list and the first error when one is missing.
QList<ManagedObject *> inContext(const QList<ManagedObject *> &objects, ManagedObjectContext &other,
                                 Error *error = nullptr);

} // namespace ObjectStoreConvenience

} // namespace Platform
