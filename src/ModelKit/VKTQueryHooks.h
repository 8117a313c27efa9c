#pragma once

class VKTQueryTerm;

/*!
    \brief What the data model asks of the query engine, which sits above it: the model
    declares the hooks, the query engine installs them (VKTQueryModelHooks::install(), called by
    whoever starts the application and by the query suite's test environment).

    Every hook may be null (nothing installed): the model then does without the engine.

    \note Thread: install before any object context is used; the hooks are read on each
    context's queue.
*/
struct VKTQueryHooks
{
    // A stored query term woke up (after insertion, a fetch or an undo or redo).
    void (*queryTermDidAwake)(VKTQueryTerm *term) = nullptr;
    // A stored query term stops its observations (it turns into a fault).
    void (*queryTermStopObservations)(VKTQueryTerm *term) = nullptr;
};

namespace VKTModelQueryHooks {

void install(const VKTQueryHooks &hooks);
// The installed hooks; all null before install().
VKTQueryHooks installed();

} // namespace VKTModelQueryHooks
