#pragma once

#include "InspectorsUI/VKTInspectorArea.h"

// An inspector area of the project's own panes (no window of the program creates one).
class VKTProjectInspectorArea : public VKTInspectorArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTProjectInspectorArea, VKTInspectorArea)

public:
    explicit VKTProjectInspectorArea(VKTProjectController *projectController,
                                     QObject *parent = nullptr);
    ~VKTProjectInspectorArea() override;
};
