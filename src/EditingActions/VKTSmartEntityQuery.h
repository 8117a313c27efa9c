#pragma once

#include "Platform/ObjectStore/ObjectID.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace Platform {
class Error;
class ManagedObjectContext;
} // namespace Platform
class VKTQueryTerm;

/*!
    The query a new smart group or smart code stores: a ready ephemeral term, or a combination
    (union 23, intersection 22, exactly one 24) of groups or codes kept by object ID and built
    into a term in the run's context, so the main context's objects are never read on the
    action's queue. A combined group or code gone by then becomes a leaf of operation 0.
*/
struct VKTSmartEntityQuery
{
    enum class Operands { Groups, Codes };

    // A combination of \a ids (repeats kept) under \a operation, dated \a date.
    static VKTSmartEntityQuery combination(quint64 operation, Operands operands,
                                           QList<Platform::ObjectID> ids, quint64 itemEntityType,
                                           QDateTime date);

    // The term of \a context to store: the given one, the combination built, or none.
    VKTEphemeralQueryTermPointer termInContext(Platform::ManagedObjectContext &context) const;

    // A new stored term for the owner in \a context: empty (operation 500), rewritten from the
    // query when there is one. Null, with \a error, when the query has no stored form.
    VKTQueryTerm *newStoredTerm(Platform::ManagedObjectContext &context,
                                Platform::Error *error) const;

    VKTEphemeralQueryTermPointer given;
    std::optional<quint64> operation;
    Operands operands = Operands::Groups;
    QList<Platform::ObjectID> ids;
    quint64 itemEntityType = 0;
    QDateTime date;
};
