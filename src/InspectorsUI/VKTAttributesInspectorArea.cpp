/*
 * Assembles the stack of inspector panes for one project. The constructor sets up the area's title
 * image, creates the panes in stacking order and passes them to setPanes(), which fills in missing
 * project controllers before the list reaches setInspectors(). Some panes take the controller in
 * their own constructor, the others get it in that step. Both helpers are static and work on their
 * arguments alone, so other code can use them for an area of its own.
 */
#include "InspectorsUI/VKTAttributesInspectorArea.h"

#include "InspectorsUI/VKTAbstractLinkInspector.h"
#include "InspectorsUI/VKTCommentInspector.h"
#include "InspectorsUI/VKTDocumentInspector.h"
#include "InspectorsUI/VKTGroupInspector.h"
#include "InspectorsUI/VKTLinkRelationInspector.h"
#include "InspectorsUI/VKTMemberInspector.h"
#include "InspectorsUI/VKTMemoInspector.h"
#include "InspectorsUI/VKTNetworkInspector.h"
#include "InspectorsUI/VKTOwnershipInspector.h"
#include "InspectorsUI/VKTProjectInspector.h"
#include "InspectorsUI/VKTQuotationInspector.h"
#include "InspectorsUI/VKTRelationInspector.h"
#include "InspectorsUI/VKTTagInspector.h"
#include "InspectorsUI/VKTUserInspector.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QIcon>

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTAttributesInspectorArea::staticObjectClass()
{
    // A function-local static is built on the first call and kept until the program ends, so the
    // returned reference stays valid for callers that hold on to it.
    static const auto info = Platform::ObjectClass::Builder<VKTAttributesInspectorArea>(
                                 u"VKTAttributesInspectorArea"_s)
                                 .build();
    return info;
}

VKTAttributesInspectorArea::VKTAttributesInspectorArea(VKTProjectController *projectController,
                                                       QObject *parent)
    : VKTInspectorArea(projectController, parent)
{
    setTitleImage(titleImageNamed(u"RevealFreestandingTemplate"_s));
    setCollapsible(true);
    // The stacking order of every entity kind's panes; the kinds' own panes join in place.
    setPanes(this, projectController,
             {
                 new VKTProjectInspector(projectController),
                 new VKTDocumentInspector,
                 new VKTQuotationInspector(projectController),
                 new VKTTagInspector(projectController),
                 new VKTMemoInspector,
                 new VKTNetworkInspector,
                 new VKTGroupInspector,
                 new VKTLinkRelationInspector(projectController),
                 new VKTRelationInspector,
                 new VKTUserInspector,
                 new VKTDirectedLinkOwnerInspector,
                 new VKTCommentInspector,
                 new VKTGroupMembershipInspector(projectController),
                 new VKTMemberInspector(projectController),
                 new VKTTagLinkInspector(projectController),
                 new VKTQuotationLinkInspector(projectController),
                 new VKTMemoLinkInspector(projectController),
                 new VKTOwnershipInspector,
             });
}

VKTAttributesInspectorArea::~VKTAttributesInspectorArea() = default;

QIcon VKTAttributesInspectorArea::titleImageNamed(const QString &name)
{
    // The name is given without folder or suffix: "RevealFreestandingTemplate" is looked up as
    // "Icons/RevealFreestandingTemplate" of type "svg".
    const QString path
        = Platform::Bundle::mainBundle().pathForResource(u"Icons/"_s + name, u"svg"_s);
    if (path.isEmpty())
        return {};
    // The inner icon renders the file at 14 × 14 and the outer one holds just that pixmap, so a
    // view asking for a larger icon does not get the drawing scaled up.
    return QIcon(QIcon(path).pixmap(14, 14));
}

void VKTAttributesInspectorArea::setPanes(VKTInspectorArea *area,
                                          VKTProjectController *projectController,
                                          const QList<VKTInspector *> &panes)
{
    for (VKTInspector *pane : panes) {
        // The cast picks out the panes that show entities. Other panes have no controller to set
        // and go into the area unchanged.
        if (auto *entityPane = dynamic_cast<VKTLinkedEntityInspector *>(pane)) {
            // A controller given at construction is kept; the argument fills in just for panes
            // that have none.
            if (!entityPane->projectController())
                entityPane->setProjectController(projectController);
        }
    }
    // Comes after the loop, so that entity panes already have their controller when the area
    // receives them.
    area->setInspectors(panes);
}
