/*
 * Turns proposed objects into the entities they stand for and opens a comment popover for the
 * chosen one. Both constructors register the same "editComment:" handler; it finds the entities
 * from the sender, asks the overridable anchor methods where to point and calls the maker that all
 * panes share. Validation picks its entities by the same menu rule as the handler, so the two must
 * change together.
 */
#include "InspectorsUI/VKTLinkedEntityInspector.h"

#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTEntityAssociation.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectClass.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTPopoverController.h"

using namespace Qt::StringLiterals;

namespace {

// One maker for all panes, empty until setCommentPopoverMaker() is called; as a function-local
// static it is ready whenever it is first used.
VKTLinkedEntityInspector::CommentPopoverMaker &commentPopoverMaker()
{
    static VKTLinkedEntityInspector::CommentPopoverMaker maker;
    return maker;
}

// Used both to register the handler and to validate the item, so the two names cannot drift apart.
const QString EditCommentSelector = u"editComment:"_s;

} // namespace

const Platform::ObjectClass &VKTLinkedEntityInspector::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTLinkedEntityInspector>(u"VKTLinkedEntityInspector"_s)
              .build();
    return info;
}

VKTLinkedEntityInspector::VKTLinkedEntityInspector(VKTProjectController *projectController,
                                                   QObject *parent)
    : VKTInspector({}, parent)
{
    TAVREL_PARAMETER_ASSERT(projectController);
    setProjectController(projectController);
    addActionHandler(EditCommentSelector, [this](QObject *sender) { editComment(sender); });
}

VKTLinkedEntityInspector::VKTLinkedEntityInspector(const QString &nibName, QObject *parent)
    : VKTInspector(nibName, parent)
{
    addActionHandler(EditCommentSelector, [this](QObject *sender) { editComment(sender); });
}

VKTLinkedEntityInspector::~VKTLinkedEntityInspector() = default;

VKTSelectedObject VKTLinkedEntityInspector::inspectedObjectForProposedInspectedObject(
    const VKTSelectedObject &object) const
{
    Platform::Object *candidate = object.object();
    if (dynamic_cast<VKTEntity *>(candidate))
        return object;
    // An association is replaced by its target. If the target is not an entity, the empty object
    // below is returned, as for other kinds of object.
    if (auto *association = dynamic_cast<VKTEntityAssociation *>(candidate)) {
        if (auto *target = dynamic_cast<VKTEntity *>(association->target()))
            return VKTSelectedObject(static_cast<Platform::Object *>(target));
    }
    return {};
}

std::shared_ptr<VKTProjectController> VKTLinkedEntityInspector::projectController() const
{
    return m_projectController.lock();
}

void VKTLinkedEntityInspector::setProjectController(VKTProjectController *projectController)
{
    // Null is allowed and clears the reference.
    m_projectController = projectController ? projectController->weak_from_this()
                                            : std::weak_ptr<VKTProjectController>();
}

QWidget *VKTLinkedEntityInspector::anchorViewForPopoverForEntities(const QList<VKTEntity *> &)
{
    return view();
}

Platform::Rect VKTLinkedEntityInspector::anchorRectForPopoverForEntities(const QList<VKTEntity *> &,
                                                                         QWidget *anchor)
{
    // The whole anchor in its own coordinates: a view of 260 by 90 gives (0, 0, 260, 90), and no
    // anchor gives an empty rectangle.
    return anchor ? Platform::Rect(0, 0, anchor->width(), anchor->height()) : Platform::Rect();
}

QList<VKTEntity *> VKTLinkedEntityInspector::entitiesForSender(QObject *sender) const
{
    // A null sender, or one that is not a menu item, fails the cast and falls through to the
    // normal selection.
    if (auto *item = qobject_cast<Platform::MenuItem *>(sender)) {
        if (!item->isInMainMenu())
            return selectedEntitiesForContextMenu();
    }
    return selectedEntities();
}

void VKTLinkedEntityInspector::editComment(QObject *sender)
{
    const QList<VKTEntity *> entities = entitiesForSender(sender);
    // Only the first entity is used, even if a sender other than a validated menu item comes with
    // several selected.
    VKTEntity *entity = entities.isEmpty() ? nullptr : entities.constFirst();
    // Only entities with a comments relationship take a comment.
    if (!entity || !entity->hasCommentsRelationship())
        return;
    QWidget *anchor = anchorViewForPopoverForEntities({ entity });
    const CommentPopoverMaker &maker = commentPopoverMaker();
    // Tested before the member is replaced, so a popover that already exists is kept when no new
    // one can be made.
    if (!maker || !anchor)
        return;
    // The local shared pointer keeps the project controller alive while the popover is made and
    // presented; the maker gets null if the controller is already gone.
    const std::shared_ptr<VKTProjectController> controller = projectController();
    // The assignment destroys the pane's previous popover controller. The maker may return null,
    // and then nothing is presented.
    m_popoverController = maker(entity, controller.get());
    if (m_popoverController)
        m_popoverController->presentPopoverFromView(
            anchor, anchorRectForPopoverForEntities({ entity }, anchor));
}

bool VKTLinkedEntityInspector::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    if (item.action() != EditCommentSelector)
        return false;
    auto *menuItem = qobject_cast<Platform::MenuItem *>(item.senderObject());
    if (!menuItem)
        return false;
    const QList<VKTEntity *> entities
        = menuItem->isInMainMenu() ? selectedEntities() : selectedEntitiesForContextMenu();
    // The command is offered for exactly one entity; with none or several the item is invalid.
    return entities.size() == 1;
}

void VKTLinkedEntityInspector::setCommentPopoverMaker(CommentPopoverMaker maker)
{
    // Takes effect for existing panes too, since editComment() looks the maker up on each call.
    commentPopoverMaker() = std::move(maker);
}
