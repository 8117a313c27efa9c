#pragma once

#include "Platform/Foundation/Error.h"

#include <QList>
#include <QString>

namespace Platform {
class ManagedObject;
} // namespace Platform
class VKTEntityGroup;
class VKTQueryTerm;
class VKTTag;

/*!
    Codes and groups that stand in stored queries, which a delete must refuse: the smart codes and
    smart groups whose query trees hold them, and the refusal naming them.

    \note Thread: the terms' context's queue.
*/
namespace VKTQueryUse {

// The owners of the trees that hold \a terms (each term walked up through superTerm to its
// root; a loop in a damaged store is walked once).
struct Owners
{
    QList<VKTTag *> smartCodes;
    QList<VKTEntityGroup *> smartGroups;

    void addOwnersOfTerms(const QList<VKTQueryTerm *> &terms);
};

// The English texts of one kind's refusal, looked up when the error is made.
struct Texts
{
    const char *one; // "Unable to delete code \"%@\""
    const char *several; // "Unable to delete codes"
    const char *smartCodesAdvice;
    const char *smartCodesList;
    const char *smartGroupsAdvice;
    const char *smartGroupsList;
};

// Code 12 of \a domain: \a texts' description for one blocked entity (its name), for two to
// four (their quoted names), alone for more; the suggestion names the smart codes, then the
// smart groups.
Platform::Error inUseError(const QString &domain, const QList<Platform::ManagedObject *> &blocked,
                           const Owners &owners, const Texts &texts);

} // namespace VKTQueryUse
