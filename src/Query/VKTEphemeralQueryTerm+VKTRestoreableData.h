#pragma once

#include "Query/VKTEphemeralQueryTerm.h"

#include <QVariantMap>

namespace Platform {
class ManagedObjectContext;
} // namespace Platform

/*!
    Saved window state of ephemeral query terms: a property-list dictionary of a term and its
    subtree, the rebuilding of a tree from it and the structural check that decides whether a
    rebuilt tree may be used.

    Restored state is outside input. Every value is type-checked: a value of another kind than
    its key holds (a "Number" that is no whole number, a "String" that is no string, a "Terms"
    entry that is no dictionary, …) counts as absent, a "Terms" entry that is no dictionary
    restores as an empty node in its place, nesting of "Terms" deeper than maximumDepth is
    restored down to that depth with one empty node below it (so validate() refuses it), and
    "Date" is read as signed seconds (dates before 1970 come back). validate() refuses trees
    deeper than maximumDepth, result types that name no kind of entity (entity types above 15,
    link and relation types 4 or above 7) and every node that cannot be built into a computation
    term.

    \note Thread: the queue of the object context given.
*/
namespace VKTEphemeralQueryTermRestoreableData {

inline constexpr int maximumDepth = 64;

QVariantMap stateDataForRestoration(const VKTEphemeralQueryTerm &term);
// Never fails: what cannot be read or found stays empty.
VKTEphemeralQueryTermPointer restoreTermWithData(const QVariantMap &data,
                                                 Platform::ManagedObjectContext *context);
// Whether the term and its whole subtree are well formed. Reads the term only; logs nothing.
bool validate(const VKTEphemeralQueryTerm &term);
// Whether the four fields name a kind of entity this model has.
bool isPossibleResultType(const VKTResultType &resultType);

} // namespace VKTEphemeralQueryTermRestoreableData
