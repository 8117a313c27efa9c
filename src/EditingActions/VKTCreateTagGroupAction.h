#pragma once

#include "EditingActions/VKTCreateEntityGroupAction.h"

class VKTTag;

/*!
    \brief Creates a code group (the shape: VKTCreateEntityGroupAction), base name "Code Group",
    undo name "Create Code Group".
*/
class VKTCreateTagGroupAction : public VKTCreateEntityGroupAction
{
public:
    // Hard assertion: a project.
    VKTCreateTagGroupAction(VKTProject *project, std::optional<QString> name,
                            const QList<VKTTag *> &tags);
    explicit VKTCreateTagGroupAction(VKTProject *project);

    QString className() const override;
};
