#pragma once

#include <QStringList>
#include <QVariant>

class VKTModelObject;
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
    // A key the model does not store that the engine answers (a derived relationship, its
    // count, its valid form or its term, by the object's class): true with \a value set; false
    // for a key it does not know.
    bool (*derivedValueForKey)(VKTModelObject *object, const QString &key, QVariant *value)
        = nullptr;
    // The key paths whose changes change such a key; empty for every other key.
    QStringList (*keyPathsAffectingDerivedKey)(const VKTModelObject *object, const QString &key)
        = nullptr;
};

namespace VKTModelQueryHooks {

void install(const VKTQueryHooks &hooks);
// The installed hooks; all null before install().
VKTQueryHooks installed();

} // namespace VKTModelQueryHooks
