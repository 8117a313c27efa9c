#pragma once

#include "InspectorsUI/VKTInspectorArea.h"

/*!
    \brief The inspector column every host window creates with its project controller: the
    inspector area with the panes of all entity kinds, in the order they stack. Every pane that
    shows entities gets the area's project controller, also those made without one.
*/
class VKTAttributesInspectorArea : public VKTInspectorArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTAttributesInspectorArea, VKTInspectorArea)

public:
    explicit VKTAttributesInspectorArea(VKTProjectController *projectController,
                                        QObject *parent = nullptr);
    ~VKTAttributesInspectorArea() override;

    // The 14 × 14 template image of the bundle's "Icons/<name>.svg", or a null icon.
    static QIcon titleImageNamed(const QString &name);
    // Hands \a panes to setInspectors(), after giving each entity pane \a projectController.
    static void setPanes(VKTInspectorArea *area, VKTProjectController *projectController,
                         const QList<VKTInspector *> &panes);
};
