#pragma once

#include "ModelKit/Model/VKTModelObject.h"
#include "Platform/Foundation/WeakRef.h"

#include <memory>

/*!
    \brief The root of the seven node entities: the place of one represented entity in one
    network. Nodes have no name, UUID, dates or users.

    While its observations run (from awake until it turns into a fault) a node watches its own
    "representedEntity": each new entity becomes representedEntityBackup, while clearing the
    relationship keeps the last one, so code reacting to deletions can still see what the node
    showed. Each start of the observations takes the current value as the backup, nil included.

    \note Thread: the context's queue.
*/
class VKTNode : public VKTModelObject
{
    TAVREL_OBJECT(VKTNode, VKTModelObject)
public:
    explicit VKTNode(const Platform::EntityDescription &entity);
    ~VKTNode() override;

    Platform::ManagedObject *representedEntity() const;
    Platform::ManagedObject *representedEntityBackup() const;
    void updateRepresentedEntityBackupFromExistingRelationship();

    // The node entity name for \a entity ("TagNode" for a code, "EntityGroupNode" for a
    // group...); empty for an entity of a kind that has no nodes.
    static QString nodeEntityNameForEntity(const Platform::ManagedObject *entity);

protected:
    void startObservations() override;
    void stopObservations() override;

private:
    class Observer;
    void setRepresentedEntityBackup(Platform::ManagedObject *entity);

    std::unique_ptr<Observer> m_observer;
    // Weak: the context owns its objects; a deleted entity stays readable until the context's
    // reset.
    Platform::WeakRef<Platform::ManagedObject> m_representedEntityBackup;
};
