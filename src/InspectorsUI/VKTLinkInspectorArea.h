#pragma once

#include "InspectorsUI/VKTInspectorArea.h"

// An inspector area of the quotation links pane (no window of the program creates one).
class VKTLinkInspectorArea : public VKTInspectorArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTLinkInspectorArea, VKTInspectorArea)

public:
    explicit VKTLinkInspectorArea(VKTProjectController *projectController,
                                  QObject *parent = nullptr);
    ~VKTLinkInspectorArea() override;
};
