#include "ModelKit/Model/VKTNode.h"

#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectModel.h"

using namespace Qt::StringLiterals;

namespace {

const QString representedEntityKey = u"representedEntity"_s;

} // namespace

// The node's observation of its own represented entity.
class VKTNode::Observer : public Platform::KeyValueObserver
{
public:
    explicit Observer(VKTNode &node)
        : m_node(node)
    { }

    void observeValueForKeyPath(const QString &keyPath, Platform::Object *object,
                                const Platform::KeyValueChangeRecord &change, void *) override
    {
        if (object != &m_node || keyPath != representedEntityKey)
            return;
        // An emptied relationship keeps the last entity.
        if (auto *entity = Platform::objectCast<Platform::ManagedObject>(change.newValue()))
            m_node.setRepresentedEntityBackup(entity);
    }

private:
    VKTNode &m_node;
};

const Platform::ObjectClass &VKTNode::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTNode>(u"VKTNode"_s)
                                 .affecting(u"representedEntityBackup"_s, { representedEntityKey })
                                 .build();
    return info;
}

VKTNode::VKTNode(const Platform::EntityDescription &entity)
    : VKTModelObject(entity)
{ }

VKTNode::~VKTNode()
{
    if (m_observer && observationsActive())
        removeObserver(m_observer.get(), representedEntityKey, m_observer.get());
}

Platform::ManagedObject *VKTNode::representedEntity() const
{
    return toOne(representedEntityKey);
}

Platform::ManagedObject *VKTNode::representedEntityBackup() const
{
    return m_representedEntityBackup.get();
}

void VKTNode::setRepresentedEntityBackup(Platform::ManagedObject *entity)
{
    m_representedEntityBackup = entity;
}

void VKTNode::updateRepresentedEntityBackupFromExistingRelationship()
{
    setRepresentedEntityBackup(representedEntity());
}

QString VKTNode::nodeEntityNameForEntity(const Platform::ManagedObject *entity)
{
    if (!entity || !entity->managedObjectContext())
        return {};
    const QString name = entity->entityName() + u"Node"_s;
    const Platform::EntityDescription *node
        = entity->managedObjectContext()->model().entityNamed(name);
    return node && node->hasRelationship(representedEntityKey) ? name : QString();
}

void VKTNode::startObservations()
{
    VKTModelObject::startObservations();
    updateRepresentedEntityBackupFromExistingRelationship();
    if (!m_observer)
        m_observer = std::make_unique<Observer>(*this);
    addObserver(m_observer.get(), representedEntityKey, Platform::KeyValueObservingOptionNew,
                m_observer.get());
}

void VKTNode::stopObservations()
{
    VKTModelObject::stopObservations();
    if (m_observer)
        removeObserver(m_observer.get(), representedEntityKey, m_observer.get());
}
