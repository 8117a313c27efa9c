/*
 * Sets up a collapsible inspector area whose one pane is a quotation link inspector; the
 * constructor does all the work, taking the title image and the pane setup from static helpers of
 * the attributes area.
 */
#include "InspectorsUI/VKTLinkInspectorArea.h"

#include "InspectorsUI/VKTAbstractLinkInspector.h"
#include "InspectorsUI/VKTAttributesInspectorArea.h"
#include "Platform/Foundation/ObjectClass.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTLinkInspectorArea::staticObjectClass()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const auto info
        = Platform::ObjectClass::Builder<VKTLinkInspectorArea>(u"VKTLinkInspectorArea"_s).build();
    return info;
}

VKTLinkInspectorArea::VKTLinkInspectorArea(VKTProjectController *projectController, QObject *parent)
    : VKTInspectorArea(projectController, parent)
{
    setTitleImage(VKTAttributesInspectorArea::titleImageNamed(u"FollowLinkFreestandingTemplate"_s));
    setCollapsible(true);
    VKTAttributesInspectorArea::setPanes(this, projectController,
                                         { new VKTQuotationLinkInspector(projectController) });
}

VKTLinkInspectorArea::~VKTLinkInspectorArea() = default;
