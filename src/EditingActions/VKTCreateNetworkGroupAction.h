#pragma once

#include "EditingActions/VKTCreateEntityGroupAction.h"

class VKTNetwork;

/*!
    \brief Creates a network group (the shape: VKTCreateEntityGroupAction), base name "Network
   Group", undo name "Create Network Group".
*/
class VKTCreateNetworkGroupAction : public VKTCreateEntityGroupAction
{
public:
    // Hard assertion: a project.
    VKTCreateNetworkGroupAction(VKTProject *project, std::optional<QString> name,
                                const QList<VKTNetwork *> &networks);
    explicit VKTCreateNetworkGroupAction(VKTProject *project);

    QString className() const override;
};
