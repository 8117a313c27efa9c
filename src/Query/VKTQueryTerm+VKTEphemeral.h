#pragma once

#include "Query/VKTEphemeralQueryTerm.h"

#include <QList>
#include <QString>

namespace Platform {
class Error;
} // namespace Platform

class VKTQueryTerm;

// The error domain of refused query-term conversions.
inline const QString VKTQueryErrorDomain = QStringLiteral("VKTQueryErrorDomain");
enum : qint64 {
    // The ephemeral tree has a node without a stored form, or a malformed one.
    VKTQueryErrorCannotConvertEphemeralQueryTerm = 1,
};

/*!
    Conversion between a stored definition (VKTQueryTerm, the stored operation numbers) and the
    ephemeral tree the query editors change (VKTEphemeralQueryTerm, the computation operation
    numbers).

    updateWithEphemeralQueryTerm() checks the whole ephemeral tree before it writes anything: a
    node without a stored form (an undefined, number or name test, …), a wrong number of
    sub-terms, an operand that is not an identity or an entity of the wrong kind refuses the
    update with an error of VKTQueryErrorDomain and leaves the stored tree as it was. Writes are
    conditional (a field is written only when it changes, nodes are reused by position), so an
    update that changes nothing posts no change notification and rebuilds no computation term.

    \note Thread: the stored term's object context's queue. The ephemeral tree's entities may
    belong to another object context; they are moved into the stored term's by object ID.
*/
namespace VKTQueryTermEphemeral {

// A new ephemeral tree equivalent to the subtree of \a term; \a term is not changed.
VKTEphemeralQueryTermPointer newEphemeralQueryTerm(const VKTQueryTerm *term);

// Rewrites the subtree of \a term to the stored form of \a ephemeral. False, with \a error set
// and nothing written, when the tree has no stored form; false with the store's error when a new
// sub-term cannot be given a key (read-only store, full disk), the part written so far then left
// for the caller to discard with its action.
bool updateWithEphemeralQueryTerm(VKTQueryTerm *term, const VKTEphemeralQueryTerm &ephemeral,
                                  Platform::Error *error = nullptr);

// Deletes the last sub-terms or appends new empty ones until \a term has \a count. False, with
// \a error set, when the store cannot give a new sub-term a key.
[[nodiscard]] bool ensureNumberOfSubTerms(VKTQueryTerm *term, qsizetype count,
                                          Platform::Error *error);

// Whether \a ephemeral has a stored form; \a reason tells why not.
bool canStoreEphemeralQueryTerm(const VKTEphemeralQueryTerm &ephemeral,
                                Platform::ManagedObjectContext *context, QString *reason = nullptr);

} // namespace VKTQueryTermEphemeral
