#pragma once

#include "Actions/VKTAction.h"
#include "ModelKit/Model/VKTModelTypes.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class VKTActionContext;
class VKTEntity;
class VKTProgressMonitor;

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
class Predicate;
struct SortDescriptor;
} // namespace Platform

/*!
    What the project repair steps share: their progress task, their fetches and their texts.
    The steps run on the thread of the action context's project context.
*/
namespace VKTRepairStep {

// The project object of \a context (the store holds one), or null in a damaged store.
Platform::ManagedObject *projectObject(Platform::ManagedObjectContext &context);
// The failure of a step that needs the project object of a store that has none: 133 "Missing
// project information. Project data seems to be corrupted. (Error code: 133)".
VKTActionResultPtr missingProjectFailure();

// The thread's progress monitor, or null when the thread has none.
VKTProgressMonitor *currentMonitor();
// The localised "Migrating project…" and "Migrate Project".
QString migratingProjectTaskName();
QString migrateProjectUndoName();

// A task of the current monitor (none without a monitor), ended once on every way out. It
// advances the monitor in thousandths of its units (each advance is handed to the monitor's
// thread); what is left is reported before it ends.
class Task
{
public:
    // \a named: the task carries "Migrating project…".
    explicit Task(qsizetype units, bool named = true);
    ~Task();
    Task(const Task &) = delete;
    Task &operator=(const Task &) = delete;

    bool cancelled() const;
    void advance(quint64 units = 1);
    // Ends the task before the object goes (at most once).
    void end();

private:
    VKTProgressMonitor *m_monitor;
    quint64 m_step = 1;
    quint64 m_pending = 0;
    bool m_ended = false;
};

// The walk most steps are: a task of one unit per object (\a named: "Migrating project…");
// \a repair answers whether it stored a value; a cancel seen after an object ends the walk
// (Cancelled, the values stored so far kept). Success when something was stored, else
// Unchanged; with \a namesUndo the undo is named "Migrate Project" unless cancelled.
VKTActionResultPtr walk(VKTActionContext &context, const QList<Platform::ManagedObject *> &objects,
                        const std::function<bool(Platform::ManagedObject &)> &repair, bool named,
                        bool namesUndo);
// The same without naming the undo.
VKTActionResultPtr walk(const QList<Platform::ManagedObject *> &objects,
                        const std::function<bool(Platform::ManagedObject &)> &repair, bool named);

// Every object of \a entityName (a project or library entity) in \a context, with the predicate
// and sort order given. A failing fetch gives nothing and \a error.
QList<Platform::ManagedObject *> fetchAll(Platform::ManagedObjectContext &context,
                                          const QString &entityName,
                                          const Platform::Predicate &predicate,
                                          const QList<Platform::SortDescriptor> &sort,
                                          Platform::Error *error = nullptr);
QList<Platform::ManagedObject *> fetchAll(Platform::ManagedObjectContext &context,
                                          const QString &entityName);

// Two missing values are equal, a missing and a present one differ; texts compare exactly.
bool sameString(const QString &a, const QString &b);
// The string attribute \a key set to \a value where it differs; whether it was stored.
bool storeStringIfDifferent(Platform::ManagedObject &object, const QString &key,
                            const QString &value);

// One stage of the name repairs: the kind, and whether it is sorted by number before the
// creation date (documents and quotations).
struct NameStage
{
    VKTResultType type;
    bool byNumber = false;
    bool relation = false;
};
// Documents, quotations, codes, memos, networks; groups of documents, codes, memos, networks;
// relations of types 1, 2, 3, 5, 6, 7: the fifteen stages in their order.
QList<NameStage> nameStages();
// The stage's entities in its sort order (\a sorted false: in the store's order, which is
// cheaper for large stages); a failing fetch gives nothing and \a error.
QList<VKTEntity *> fetchNameStage(Platform::ManagedObjectContext &context, const NameStage &stage,
                                  Platform::Error *error, bool sorted = true);

// The frame of the name steps: a task of 16 units ("Migrating project…"); for each stage in
// order its entities fetched and \a names run on them (then, for relations, \a symbolicNames and
// \a shortNames), the results combined; the first result that does not complete, or a cancel
// seen after a stage, ends the frame. One unit per stage.
//
// With \a reliesOnOrder, the operations' outcome depends on the stage's order only through the
// entities it names (those given a name made free among the others): a stage none of whose
// entities it names runs on them as the store gives them, and is sorted only otherwise.
using EntitiesOperation = std::function<VKTActionResultPtr(const QList<VKTEntity *> &)>;
using EntityTest = std::function<bool(VKTEntity &)>;
VKTActionResultPtr performNameStages(VKTActionContext &context, const EntitiesOperation &names,
                                     const EntitiesOperation &symbolicNames,
                                     const EntitiesOperation &shortNames,
                                     const EntityTest &reliesOnOrder = {});

} // namespace VKTRepairStep
