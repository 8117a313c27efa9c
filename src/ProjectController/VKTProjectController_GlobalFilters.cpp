// The global filters of a project and their pruning when entities are deleted.

#include "ProjectController/VKTProjectController.h"

#include "Interface/VKTRestorable.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QVariant>

namespace {

// Order counts: [A, B] and [B, A] differ even though they hold the same filters. Two slots match
// when they hold the same pointer, two nulls included, or when both are non-null and isEqual
// accepts them; a null facing a filter is a difference.
bool sameFilters(const QList<VKTEntityFilterPointer> &a, const QList<VKTEntityFilterPointer> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype index = 0; index < a.size(); ++index) {
        const VKTEntityFilterPointer &left = a.at(index);
        const VKTEntityFilterPointer &right = b.at(index);
        if (left == right)
            continue;
        if (!left || !right || !left->isEqual(*right))
            return false;
    }
    return true;
}

} // namespace

// Nulls are dropped before the comparison, so the stored list holds none and the pruning can
// dereference its filters unchecked. If the remaining list equals the current one, the current
// filter objects stay, with their observers, and nothing is posted.
void VKTProjectController::setGlobalFilters(const QList<VKTEntityFilterPointer> &globalFilters)
{
    QList<VKTEntityFilterPointer> filters;
    for (const VKTEntityFilterPointer &filter : globalFilters) {
        if (filter)
            filters.append(filter);
    }
    if (sameFilters(filters, m_globalFilters))
        return;
    m_globalFilters = filters;
    // The observers hang on the filter objects, so they move to the new list before the change is
    // announced. Left on the old objects, they would miss later edits of the new ones.
    observeGlobalFilters();
    markRestorableStateInvalid();
    Platform::NotificationCenter::defaultCenter().post(
        VKTGlobalFiltersDidChangeNotification, static_cast<const VKTProjectController *>(this),
        { { VKTGlobalFiltersKey, QVariant::fromValue(m_globalFilters) } });
}

// Keeps the order and the objects of filters that hold no deleted entity. A filter that loses some
// entities is replaced by a new one with the same input type and mode, and one that loses them all
// is dropped: [{A, B}, {C}] with B and C deleted gives [{A}] and sets changed to true.
QList<VKTEntityFilterPointer>
VKTProjectController::globalFiltersWithoutEntities(const QList<VKTEntityFilterPointer> &filters,
                                                   const QSet<const void *> &deleted, bool *changed)
{
    bool any = false;
    QList<VKTEntityFilterPointer> pruned;
    pruned.reserve(filters.size());
    for (const VKTEntityFilterPointer &filter : filters) {
        QSet<VKTEntity *> remaining;
        bool shares = false;
        for (VKTEntity *entity : filter->entities()) {
            // The set holds addresses taken from ManagedObject pointers. The cast brings the
            // entity to that same base before its address is compared, since a derived pointer
            // need not have the same value.
            if (deleted.contains(static_cast<const Platform::ManagedObject *>(entity)))
                shares = true;
            else
                remaining.insert(entity);
        }
        if (!shares) {
            pruned.append(filter);
            continue;
        }
        any = true;
        if (!remaining.isEmpty())
            pruned.append(VKTEntityFilter::make(remaining, filter->inputType(), filter->mode()));
    }
    if (changed)
        *changed = any;
    return pruned;
}

void VKTProjectController::markRestorableStateInvalid()
{
    Platform::NotificationCenter::defaultCenter().post(
        VKTRestorableStateInvalidNotification, static_cast<const VKTProjectController *>(this));
}

// The observer holds the controller weakly, so a notification that arrives after its end does
// nothing. Each call that finds a context adds another observation to m_observations.
void VKTProjectController::observeDeletedEntities()
{
    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();
    if (!context)
        return;
    const std::weak_ptr<VKTProjectController> weak = weak_from_this();
    m_observations.append(Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification,
        static_cast<const Platform::ManagedObjectContext *>(context.get()),
        [weak](const Platform::Notification &notification) {
            const std::shared_ptr<VKTProjectController> self = weak.lock();
            if (!self || self->m_globalFilters.isEmpty())
                return;
            const QList<Platform::ManagedObject *> deleted
                = Platform::objectsInNotification(notification, Platform::NSDeletedObjectsKey);
            if (deleted.isEmpty())
                return;
            QSet<const void *> identities;
            identities.reserve(deleted.size());
            for (const Platform::ManagedObject *object : deleted)
                identities.insert(object);
            bool changed = false;
            QList<VKTEntityFilterPointer> pruned
                = globalFiltersWithoutEntities(self->m_globalFilters, identities, &changed);
            // Going through the setter renews the filter observers and posts the change, which a
            // direct assignment to m_globalFilters would leave out.
            if (changed)
                self->setGlobalFilters(pruned);
        },
        QStringLiteral("VKTProjectController.globalFilters")));
}

// No value means that no filter took part; an empty set means that filters took part and no entity
// passes them all. Results {A, B} and {B, C} give {B}.
std::optional<QSet<VKTEntity *>>
VKTProjectController::globalFilteredEntitiesWithResultType(const VKTResultType &resultType) const
{
    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();
    std::optional<QSet<VKTEntity *>> passing;
    if (!context)
        return passing;
    for (const VKTEntityFilterPointer &filter : m_globalFilters) {
        const VKTConcreteEntityFilterPointer concrete
            = filter ? filter->concreteEntityFilterForResultType(resultType) : nullptr;
        const VKTEphemeralQueryTermPointer term = concrete ? concrete->queryTerm() : nullptr;
        // A filter without a term for this result type is passed over. Counted as an empty result,
        // it would empty the whole intersection.
        if (!term)
            continue;
        const QSet<VKTEntity *> result
            = term->computationQueryTermForManagedObjectContext(context.get())->validResult();
        // The first result is taken as it is, because intersecting with an initially empty set
        // would leave nothing.
        if (passing)
            passing->intersect(result);
        else
            passing = result;
    }
    return passing;
}

// The old observers go first, so repeated calls do not pile them up on a filter that stays in the
// list.
void VKTProjectController::observeGlobalFilters()
{
    stopObservingGlobalFilters();
    const std::weak_ptr<VKTProjectController> weak = weak_from_this();
    for (const VKTEntityFilterPointer &filter : std::as_const(m_globalFilters)) {
        const quint64 token = filter->addChangeObserver([weak](VKTEntityFilter &) {
            if (const auto self = weak.lock())
                self->markRestorableStateInvalid();
        });
        m_filterObservations.append({ filter, token });
    }
}

void VKTProjectController::stopObservingGlobalFilters()
{
    // The observations hold their filters weakly. One that is already gone needs no removal, and
    // clearing the list afterwards keeps a token from being removed twice.
    for (const auto &[filter, token] : std::as_const(m_filterObservations)) {
        if (const VKTEntityFilterPointer observed = filter.lock())
            observed->removeChangeObserver(token);
    }
    m_filterObservations.clear();
}
