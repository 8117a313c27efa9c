#pragma once

#include "Networks/VKTNKViewModelObject.h"

class VKTNKNetworkViewModel;

/*!
    \brief A member of a network view model: it refers weakly to the network that holds it (set
    when added, cleared when removed).

    \note Thread: main.
*/
class VKTNKViewModelChildObject : public VKTNKViewModelObject
{
public:
    VKTNKViewModelChildObject() = default;

    std::shared_ptr<VKTNKNetworkViewModel> network() const { return m_network.lock(); }
    void setNetwork(const std::shared_ptr<VKTNKNetworkViewModel> &network) { m_network = network; }
    // The network's UUID, or null without a network.
    QUuid networkUUID() const;

    QString description() const override;

protected:
    explicit VKTNKViewModelChildObject(FromArchive tag)
        : VKTNKViewModelObject(tag)
    { }

private:
    std::weak_ptr<VKTNKNetworkViewModel> m_network;
};
