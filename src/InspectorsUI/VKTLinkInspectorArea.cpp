#include "InspectorsUI/VKTLinkInspectorArea.h"

#include "InspectorsUI/VKTAttributesInspectorArea.h"
#include "Platform/Foundation/ObjectClass.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTLinkInspectorArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTLinkInspectorArea>(u"VKTLinkInspectorArea"_s).build();
    return info;
}

VKTLinkInspectorArea::VKTLinkInspectorArea(VKTProjectController *projectController, QObject *parent)
    : VKTInspectorArea(projectController, parent)
{
    setTitleImage(VKTAttributesInspectorArea::titleImageNamed(u"FollowLinkFreestandingTemplate"_s));
    setCollapsible(true);
    // Its one pane, the quotation links, comes with the link panes.
    VKTAttributesInspectorArea::setPanes(this, projectController, {});
}

VKTLinkInspectorArea::~VKTLinkInspectorArea() = default;
