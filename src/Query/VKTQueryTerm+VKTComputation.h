#pragma once

#include "Query/VKTComputationQueryTerm.h"

#include <QSet>

class VKTEntity;
class VKTQueryTerm;

/*!
    The computation side of a stored query term (VKTQueryTerm): the computation term of its
    own object context that computes the same set, kept current as the stored tree changes.

    Each term keeps one slot for its computation term and its flags with the object itself (an
    associated value), made on first use: a term nobody asks for costs nothing and observes
    nothing. The first computationQueryTerm() builds the term and starts the observations of the
    stored form (operation, distance, sub-terms, represented code and group, owner, parent, and
    whether a represented code or group is smart). A rebuild that yields a different
    computation term makes the parent rebuild, and a root's new term makes every term that
    represents its smart code or group rebuild, up to the roots; an equal term stops the chain.

    Type mismatches that a definition can reach (a group of other members than the definition
    yields, a smart code inside a code group's definition, a position operation outside a
    quotation definition) yield the undefined term with an Info line, never an assertion.

    \note Thread: the term's object context's queue.
*/
namespace VKTQueryTermComputation {

// The computation term, built on first request (which also starts the observations). A
// definition that reaches itself again while it is being built gets the undefined term there.
VKTComputationQueryTermPointer computationQueryTerm(VKTQueryTerm *term);
// The stored computation term; null before the first request.
VKTComputationQueryTermPointer storedComputationQueryTerm(const VKTQueryTerm *term);
// Stores \a computationTerm; a different instance from the current one makes the parent (or,
// for a root, the terms that represent its smart code or group) rebuild.
void setComputationQueryTerm(VKTQueryTerm *term,
                             const VKTComputationQueryTermPointer &computationTerm);
// Builds the computation term from the stored form now.
void updateComputationQueryTerm(VKTQueryTerm *term);
// Rebuilds at once, or, while updates are postponed, remembers that a rebuild is due.
void markModification(VKTQueryTerm *term);

// Clearing postponement rebuilds once when a modification was marked meanwhile.
bool postponeUpdates(const VKTQueryTerm *term);
void setPostponeUpdates(VKTQueryTerm *term, bool postpone);
bool modifiedDuringPostponement(const VKTQueryTerm *term);
void setModifiedDuringPostponement(VKTQueryTerm *term, bool modified);

// The entities of the computation term's result; empty when the term is deleted or has no
// object context.
QSet<VKTEntity *> result(VKTQueryTerm *term);

bool startedOptionalObservations(const VKTQueryTerm *term);
void startOptionalObservations(VKTQueryTerm *term);
void stopOptionalObservations(VKTQueryTerm *term);

// The model's wake-up hook: a term that holds a computation term rebuilds it (after a fetch of
// a fault, an undo or a redo).
void queryTermDidAwake(VKTQueryTerm *term);

} // namespace VKTQueryTermComputation
