/*
 * Gives the migration steps a common frame for going through managed objects while reporting
 * progress, noticing a cancel and collecting one result. Task wraps the thread's progress monitor
 * and does nothing without one; walk() and performNameStages() each hold a Task for their whole
 * run and leave it to the destructor to end it. walk() applies a repair to one object at a time,
 * whereas performNameStages() fetches entities kind by kind and runs operations on whole lists. A
 * cancel stops further work but takes back nothing already stored.
 */
#include "Migration/VKTRepairStepSupport.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace VKTRepairStep {

Platform::ManagedObject *projectObject(Platform::ManagedObjectContext &context)
{
    return Platform::ObjectStoreConvenience::findFirst(context, u"Project"_s);
}

VKTActionResultPtr missingProjectFailure()
{
    constexpr qint64 code = 133;
    // The code is used twice, as the error's number and as the text's argument. QString::arg()
    // fills only numbered markers, so a translation has to keep %1 for 133 to appear.
    return VKTActionResult::failureWithError(Platform::Error::make(
        VKTErrorDomain, code,
        VKTLocalization::VKTLocalizedString(
            "Missing project information. Project data seems to be corrupted. (Error code: %llu)",
            u"Missing project information. Project data seems to be corrupted. (Error code: %1)"_s)
            .arg(code)));
}

VKTProgressMonitor *currentMonitor()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
}

QString migratingProjectTaskName()
{
    return VKTLocalization::VKTLocalizedString("Migrating project…", u"Migrating project…"_s);
}

QString migrateProjectUndoName()
{
    return VKTLocalization::VKTLocalizedString("Migrate Project", u"Migrate Project"_s);
}

// The monitor is looked up once and kept as a plain pointer, so it has to outlive the task.
// Negative unit counts are taken as 0.
Task::Task(qsizetype units, bool named)
    : m_monitor(currentMonitor())
{
    if (!m_monitor)
        return;
    // Integer division with a floor of 1: 16 units give a step of 1, so each unit is reported.
    // 2,501 units give a step of 2, which makes 1,250 updates when advancing singly, and end()
    // reports the last unit.
    m_step = std::max<quint64>(1, quint64(std::max<qsizetype>(units, 0)) / 1000);
    m_monitor->beginTask(quint64(std::max<qsizetype>(units, 0)));
    if (named)
        m_monitor->setTaskName(migratingProjectTaskName());
}

Task::~Task()
{
    end();
}

bool Task::cancelled() const
{
    return m_monitor && m_monitor->isCancelled();
}

// Units collect in m_pending until they reach the step, then go to the monitor in one update.
// Calls after end() are ignored.
void Task::advance(quint64 units)
{
    if (!m_monitor || m_ended)
        return;
    m_pending += units;
    if (m_pending >= m_step) {
        m_monitor->updateTask(m_pending);
        m_pending = 0;
    }
}

// m_ended makes a second call harmless, which is needed because the destructor calls this again
// after an explicit end(). The pending units have to be reported before endTask().
void Task::end()
{
    if (m_monitor && !m_ended) {
        if (m_pending > 0)
            m_monitor->updateTask(m_pending);
        m_monitor->endTask();
    }
    m_pending = 0;
    m_ended = true;
}

// An empty list gives Unchanged. One stored value is enough for Success, and later objects without
// a change do not lower it again.
VKTActionResultPtr walk(const QList<Platform::ManagedObject *> &objects,
                        const std::function<bool(Platform::ManagedObject &)> &repair, bool named)
{
    Task task(objects.size(), named);
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (Platform::ManagedObject *object : objects) {
        if (repair(*object))
            result = VKTActionResult::success();
        // Asked after the repair, so an object is never left half done. A cancel seen after the
        // last object still gives Cancelled, even if values were stored.
        if (task.cancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    return result;
}

VKTActionResultPtr walk(VKTActionContext &context, const QList<Platform::ManagedObject *> &objects,
                        const std::function<bool(Platform::ManagedObject &)> &repair, bool named,
                        bool namesUndo)
{
    const VKTActionResultPtr result = walk(objects, repair, named);
    // Unchanged also names the undo; only a cancelled walk leaves the name as it was.
    if (namesUndo && !result->isCancelled())
        context.setUndoActionName(migrateProjectUndoName());
    return result;
}

QList<Platform::ManagedObject *> fetchAll(Platform::ManagedObjectContext &context,
                                          const QString &entityName,
                                          const Platform::Predicate &predicate,
                                          const QList<Platform::SortDescriptor> &sort,
                                          Platform::Error *error)
{
    return Platform::ObjectStoreConvenience::findAll(context, entityName, predicate, sort, error);
}

// Passes no error on, so here a failing fetch looks like an entity without objects. A step that
// has to tell the two apart needs the longer form.
QList<Platform::ManagedObject *> fetchAll(Platform::ManagedObjectContext &context,
                                          const QString &entityName)
{
    return fetchAll(context, entityName, {}, {});
}

bool sameString(const QString &a, const QString &b)
{
    // QString's == treats a null and an empty string as equal, so the null case is decided first.
    // Null against "" is thus a difference, and null against null is not.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

bool storeStringIfDifferent(Platform::ManagedObject &object, const QString &key,
                            const QString &value)
{
    const QVariant stored = object.value(key);
    const QString current = stored.isNull() ? QString() : stored.toString();
    if (sameString(current, value))
        return false;
    // A null text is stored as an invalid QVariant, which clears the attribute instead of storing
    // an empty text.
    object.setValue(key, value.isNull() ? QVariant() : QVariant(value));
    return true;
}

QList<NameStage> nameStages()
{
    QList<NameStage> stages = {
        { VKTResultTypeWithEntityType(VKTEntityTypeDocument), true },
        { VKTResultTypeWithEntityType(VKTEntityTypeQuotation), true },
        { VKTResultTypeWithEntityType(VKTEntityTypeTag) },
        { VKTResultTypeWithEntityType(VKTEntityTypeMemo) },
        { VKTResultTypeWithEntityType(VKTEntityTypeNetwork) },
    };
    for (const VKTEntityType item :
         { VKTEntityTypeDocument, VKTEntityTypeTag, VKTEntityTypeMemo, VKTEntityTypeNetwork })
        stages.append({ VKTResultTypeWithItemEntityType(item) });
    // Only these stages set the relation flag, which makes performNameStages() run the symbolic
    // and short name operations as well.
    for (const VKTRelationType relation : { 1, 2, 3, 5, 6, 7 })
        stages.append({ VKTResultTypeWithRelationType(relation), false, true });
    return stages;
}

QList<VKTEntity *> fetchNameStage(Platform::ManagedObjectContext &context, const NameStage &stage,
                                  Platform::Error *error, bool sorted)
{
    Platform::FetchRequest request;
    // A type without a fetch request gives an empty list and leaves the error untouched, so the
    // caller sees an empty stage and not a failure.
    if (!VKTEntity::fetchRequestWithResultType(stage.type, &request))
        return {};
    // The order of the two appends matters: number sorts first, and the creation date only decides
    // between equal numbers.
    if (sorted && stage.byNumber)
        request.sortDescriptors.append(Platform::SortDescriptor(u"number"_s));
    if (sorted)
        request.sortDescriptors.append(Platform::SortDescriptor(u"creationDate"_s));
    const auto objects = context.fetch(request, error);
    if (!objects)
        return {};
    QList<VKTEntity *> entities;
    for (Platform::ManagedObject *object : *objects) {
        if (auto *entity = dynamic_cast<VKTEntity *>(object))
            entities.append(entity);
    }
    return entities;
}

// Operations run on each stage even when its list is empty. All three have to be callable, since
// the relation stages use the symbolic and short name ones too.
VKTActionResultPtr performNameStages(VKTActionContext &context, const EntitiesOperation &names,
                                     const EntitiesOperation &symbolicNames,
                                     const EntitiesOperation &shortNames,
                                     const EntityTest &reliesOnOrder)
{
    Task task(16);
    Platform::ManagedObjectContext &project = *context.projectContext();
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const NameStage &stage : nameStages()) {
        Platform::Error error;
        // Sorting a stage costs more than the operations on it: where their outcome does not
        // depend on the order, the entities are taken as the store gives them.
        QList<VKTEntity *> entities = fetchNameStage(project, stage, &error, !reliesOnOrder);
        // The first fetch was unsorted if a test was given. One entity that the test picks is
        // enough to fetch the whole stage again in sorted order.
        if (error.isNull() && reliesOnOrder
            && std::any_of(entities.cbegin(), entities.cend(),
                           [&](VKTEntity *entity) { return reliesOnOrder(*entity); }))
            entities = fetchNameStage(project, stage, &error);
        // Covers both fetches, and comes before the operations so that they do not run on the
        // empty list of a failed fetch.
        if (!error.isNull())
            return VKTActionResult::failureWithError(error);
        QList<const EntitiesOperation *> operations = { &names };
        if (stage.relation)
            operations << &symbolicNames << &shortNames;
        for (const EntitiesOperation *operation : operations) {
            result = result->resultByCombiningWithResult(*(*operation)(entities));
            // Checked after each operation, so a failure in the names keeps the symbolic and short
            // names of that stage from running.
            if (result->hasNotCompleted())
                return result;
        }
        if (task.cancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    return result;
}

} // namespace VKTRepairStep
