/*
 * Sets up a collapsible inspector area with a project pane followed by a comment pane; all the
 * work happens in the constructor, and the class adds no state of its own.
 */
#include "InspectorsUI/VKTProjectInspectorArea.h"

#include "InspectorsUI/VKTAttributesInspectorArea.h"
#include "InspectorsUI/VKTCommentInspector.h"
#include "InspectorsUI/VKTProjectInspector.h"
#include "Platform/Foundation/ObjectClass.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTProjectInspectorArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTProjectInspectorArea>(u"VKTProjectInspectorArea"_s)
              .build();
    return info;
}

VKTProjectInspectorArea::VKTProjectInspectorArea(VKTProjectController *projectController,
                                                 QObject *parent)
    : VKTInspectorArea(projectController, parent)
{
    setTitleImage(VKTAttributesInspectorArea::titleImageNamed(u"IChatTheaterTemplate"_s));
    setCollapsible(true);
    // The controller must not be null here, since the constructor of VKTProjectInspector asserts
    // it.
    VKTAttributesInspectorArea::setPanes(
        this, projectController,
        { new VKTProjectInspector(projectController), new VKTCommentInspector });
}

VKTProjectInspectorArea::~VKTProjectInspectorArea() = default;
