/*
 * Ties one network's editor to its surroundings by registering notification observers plus one
 * key-value observation, and turns each report into a call on the delegate. The callbacks capture
 * this object and look up the delegate when they fire, so a missing delegate makes them do
 * nothing. The tokens and the minimum-size flag record what is registered, and removal works from
 * them alone.
 */
#include "NetworkEditorUI/VKTNetworkEditorAreaObservations.h"

#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "QueryEditorsUI/VKTConcreteEntityFilterEditorArea.h"

using namespace Qt::StringLiterals;

VKTNetworkEditorAreaObservationDelegate::~VKTNetworkEditorAreaObservationDelegate() = default;

VKTNetworkEditorAreaObservations::VKTNetworkEditorAreaObservations(
    VKTNetwork *network, Platform::ManagedObjectContext *context,
    VKTConcreteEntityFilterEditorArea *globalFilterEditorArea,
    const std::shared_ptr<VKTProjectController> &projectController)
    : m_network(network)
    , m_context(context)
    , m_globalFilterEditorArea(globalFilterEditorArea)
    , m_projectController(projectController)
{ }

VKTNetworkEditorAreaObservations::~VKTNetworkEditorAreaObservations()
{
    // The registered callbacks hold a raw pointer to this object, so they must be gone before its
    // members are.
    removeObservations();
}

void VKTNetworkEditorAreaObservations::addObservations()
{
    // Dropping earlier registrations first means a repeated call replaces them; otherwise each
    // change would reach the delegate twice.
    removeObservations();
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    m_tokens.append(center.addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification, m_context,
        [this](const Platform::Notification &notification) { contextDidChange(notification); },
        u"VKTNetworkEditorAreaObservations context"_s));
    // The sender to listen to is the query context belonging to this context, so without a context
    // there is nothing to register.
    if (m_context)
        m_tokens.append(center.addObserver(
            VKTComputationQueryContextDidFinishComputation,
            VKTComputationQueries::queryContext(m_context).get(),
            [this](const Platform::Notification &) {
                if (m_delegate)
                    m_delegate->doUpdateFilteredEntities();
            },
            u"VKTNetworkEditorAreaObservations computation"_s));
    m_tokens.append(center.addObserver(
        VKTGlobalFiltersDidChangeNotification, nullptr,
        [this](const Platform::Notification &notification) {
            // Only this project's filters: another open project's change is not ours.
            if (m_delegate && m_projectController
                && notification.object == m_projectController.get())
                m_delegate->doUpdateConcreteEntityFilters();
        },
        u"VKTNetworkEditorAreaObservations filters"_s));
    if (m_globalFilterEditorArea) {
        WZObservations::addObservationWithObject(
            m_globalFilterEditorArea, m_globalFilterEditorArea, u"minSize"_s,
            WZKeyValueObservingOptionEqualCheck,
            [this](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
                if (m_delegate)
                    m_delegate->doUpdateFramesAnimated(true);
            },
            this);
        m_observingMinSize = true;
    }
    // This first request is made only if the delegate is already set, so set it before calling
    // this method.
    if (m_delegate)
        m_delegate->doUpdateConcreteEntityFilters();
}

void VKTNetworkEditorAreaObservations::removeObservations()
{
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    for (const Platform::NotificationCenter::ObserverToken token : std::as_const(m_tokens))
        center.removeObserver(token);
    m_tokens.clear();
    // The guarded pointer turns null once the strip is destroyed, and then there is nothing to
    // detach from. Passing this object as the context limits removal to the observation added
    // here.
    if (m_observingMinSize && m_globalFilterEditorArea)
        WZObservations::removeAllObservationsForContext(m_globalFilterEditorArea, this);
    m_observingMinSize = false;
}

void VKTNetworkEditorAreaObservations::contextDidChange(const Platform::Notification &notification)
{
    if (!m_delegate)
        return;
    for (Platform::ManagedObject *object :
         Platform::objectsInNotification(notification, Platform::NSDeletedObjectsKey)) {
        // The early return keeps a reload from following the request to close, when the network is
        // already deleted.
        if (object == m_network) {
            m_delegate->doRemoveFromParentArea();
            return;
        }
    }
    m_delegate->doReloadNodes();
}
