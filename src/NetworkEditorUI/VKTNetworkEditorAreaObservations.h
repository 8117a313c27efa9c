#pragma once

#include "Platform/Foundation/NotificationCenter.h"

#include <QList>
#include <QPointer>

#include <memory>

class VKTConcreteEntityFilterEditorArea;
class VKTNetwork;
class VKTProjectController;

namespace Platform {
class ManagedObjectContext;
}

// The network editor: what it rebuilds for each observed change.
class VKTNetworkEditorAreaObservationDelegate
{
public:
    virtual ~VKTNetworkEditorAreaObservationDelegate();
    virtual void doRemoveFromParentArea() = 0;
    virtual void doUpdateLayoutType() = 0;
    virtual void doReloadNodes() = 0;
    virtual void doUpdateFilteredEntities() = 0;
    virtual void doUpdateConcreteEntityFilters() = 0;
    virtual void doUpdateFramesAnimated(bool animated) = 0;
};

/*!
    \brief What the network editor follows in its project while it shows one network, each turned
    into one request to the delegate: a deleted network closes the editor, any other change of the
    project context reloads its nodes, a finished query computation recomputes the filtered
    entities, a change of this project's global filters rebuilds the concrete filters, and a new
    minimum size of the filter strip relays out the frames.

        observations.setDelegate(editor);
        observations.addObservations();   // asks for the concrete filters at once
        ...
        observations.removeObservations();

    \note Main thread only.
*/
class VKTNetworkEditorAreaObservations
{
public:
    VKTNetworkEditorAreaObservations(
        VKTNetwork *network, Platform::ManagedObjectContext *context,
        VKTConcreteEntityFilterEditorArea *globalFilterEditorArea,
        const std::shared_ptr<VKTProjectController> &projectController);
    ~VKTNetworkEditorAreaObservations();
    VKTNetworkEditorAreaObservations(const VKTNetworkEditorAreaObservations &) = delete;
    VKTNetworkEditorAreaObservations &operator=(const VKTNetworkEditorAreaObservations &) = delete;

    VKTNetworkEditorAreaObservationDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTNetworkEditorAreaObservationDelegate *delegate) { m_delegate = delegate; }
    VKTNetwork *network() const { return m_network; }
    Platform::ManagedObjectContext *managedObjectContext() const { return m_context; }

    void addObservations();
    void removeObservations();

private:
    void contextDidChange(const Platform::Notification &notification);

    VKTNetworkEditorAreaObservationDelegate *m_delegate = nullptr;
    VKTNetwork *m_network;
    Platform::ManagedObjectContext *m_context;
    QPointer<VKTConcreteEntityFilterEditorArea> m_globalFilterEditorArea;
    std::shared_ptr<VKTProjectController> m_projectController;
    QList<Platform::NotificationCenter::ObserverToken> m_tokens;
    bool m_observingMinSize = false;
};
