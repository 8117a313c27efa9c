/*
 * Fills two tables about group membership and turns their row selection into removals and
 * navigation. collectRows() asks the subclass's rowsOfEntity() what is linked to an inspected
 * object, keeps one pair per link in m_associations and returns each linked entity once as a row.
 * associationsOfEntities() maps selected rows back to those pairs, which feed the context menu and
 * removeFromGroup(). The concrete panes run this flow in opposite directions: the group is the
 * source of a pair in one and the target in the other. Shared code must therefore ask
 * groupOfAssociation() and memberOfAssociation() which end is which.
 */
#include "InspectorsUI/VKTMemberInspector.h"

#include "Actions/VKTCompoundAction.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "EditingActions/VKTRemoveDocumentsFromGroupAction.h"
#include "EditingActions/VKTRemoveMemosFromGroupAction.h"
#include "EditingActions/VKTRemoveNetworksFromGroupAction.h"
#include "EditingActions/VKTRemoveTagsFromGroupAction.h"
#include "Inspectors/Model/VKTInspectedObject.h"
#include "InspectorsUI/VKTChangedObjects.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityAssociation.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/Foundation/ObjectValue.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTEntity+VKTQueries.h"
#include "Query/VKTEntityGroup+VKTQueries.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Wraps a single member in the remove action for its type. The cast checks the real type of the
// object, so a member that is not a Member gives null instead of an action holding a wrong
// pointer.
template<class Member, class Action>
VKTActionPtr memberRemoval(VKTEntity *member, VKTEntityGroup *group)
{
    auto *typed = dynamic_cast<Member *>(member);
    if (!typed)
        return nullptr;
    return std::make_shared<Action>(QList<Member *> { typed }, group);
}

// The remove action for the group's item type; none for another type.
VKTActionPtr removalFromGroup(VKTEntity *member, VKTEntityGroup *group, bool *knownType)
{
    *knownType = true;
    // The group's item type picks the action, not the member's own type. A memo paired with a
    // group of tags reaches the VKTTag cast, fails it and gives null while knownType stays true.
    switch (group->itemEntityTypeValue()) {
    case VKTEntityTypeDocument:
        return memberRemoval<VKTDocument, VKTRemoveDocumentsFromGroupAction>(member, group);
    case VKTEntityTypeMemo:
        return memberRemoval<VKTMemo, VKTRemoveMemosFromGroupAction>(member, group);
    case VKTEntityTypeTag:
        return memberRemoval<VKTTag, VKTRemoveTagsFromGroupAction>(member, group);
    case VKTEntityTypeNetwork:
        return memberRemoval<VKTNetwork, VKTRemoveNetworksFromGroupAction>(member, group);
    // knownType tells the two null results apart: false means no action exists for this item type,
    // true means the member did not fit the group.
    default:
        *knownType = false;
        return nullptr;
    }
}

// Guards against null, deleted objects and objects that have no managed object context. The null
// test must stay first, as the other two call into the object.
bool isStoredMemberObject(const Platform::ManagedObject *object)
{
    return object && !object->isDeleted() && object->managedObjectContext();
}

} // namespace

const Platform::ObjectClass &VKTAbstractMembershipInspector::staticObjectClass()
{
    // Built on the first call and kept in a function static, so later calls return a reference to
    // the same object.
    static const auto info = Platform::ObjectClass::Builder<VKTAbstractMembershipInspector>(
                                 u"VKTAbstractMembershipInspector"_s)
                                 .build();
    return info;
}

// className serves twice: as the pane's class name and as the stem of a second name, for example
// "VKTMemberInspector UVI".
VKTAbstractMembershipInspector::VKTAbstractMembershipInspector(
    VKTProjectController *projectController, const QString &className, QObject *parent)
    : VKTEntityTableInspector(projectController, className, className + u" UVI"_s, parent)
{
    // Registered here once for both panes; the string has to match removeSelector() and the entry
    // in the subclasses' rowActions().
    addActionHandler(u"removeFromGroup:"_s, [this](QObject *sender) { removeFromGroup(sender); });
}

VKTAbstractMembershipInspector::~VKTAbstractMembershipInspector() = default;

QList<VKTEntity *> VKTAbstractMembershipInspector::collectRows()
{
    // The pairs are rebuilt together with the rows. Pairs left from an earlier pass would let a
    // selection act on links that are no longer shown.
    m_associations.clear();
    QList<VKTEntity *> rows;
    QSet<const void *> seen;
    for (const VKTSelectedObject &object : inspectedObjects()) {
        Platform::Object *proposed = object.object();
        // Two views of one inspected object are kept: entity is what it resolves to and supplies
        // the rows, while source is the object as it was given and goes into the pair.
        auto *entity
            = dynamic_cast<VKTEntity *>(inspectedObjectForProposedInspectedObject(object).object());
        auto *source = dynamic_cast<Platform::ManagedObject *>(proposed);
        if (!isStoredMemberObject(entity) || !isStoredMemberObject(source))
            continue;
        // A QSet has no defined order. The rows are sorted further down, but m_associations keeps
        // whatever order this loop produces.
        for (VKTEntity *row : rowsOfEntity(entity)) {
            if (!isStoredMemberObject(row))
                continue;
            // The pair is added before the duplicate test, so a row can stand for several pairs.
            // With groups A and B inspected and memo M in both, there are two pairs, A-M and B-M,
            // but one row M; removing that row takes M out of both groups.
            m_associations.append(std::make_shared<VKTEntityAssociation>(source, row));
            if (!seen.contains(row)) {
                seen.insert(row);
                rows.append(row);
            }
        }
    }
    // By name in any case (groups and members alike).
    sortRows(rows, VKTEntityTypeTag);
    return rows;
}

// The listed rows count as well as the inspected objects: a renamed member changes the table even
// when the group it belongs to has not changed.
bool VKTAbstractMembershipInspector::changeConcernsPane(const VKTChangedObjects &changed) const
{
    if (changed.intersects(inspectedObjectSet()))
        return true;
    for (VKTEntity *entity : rowEntities()) {
        if (changed.contains(entity))
            return true;
    }
    return false;
}

VKTAbstractMembershipInspector::Associations
VKTAbstractMembershipInspector::associationsOfEntities(const QList<VKTEntity *> &entities) const
{
    // Entities and targets are matched by address, through the common const void pointer type.
    QSet<const void *> targets;
    for (VKTEntity *entity : entities)
        targets.insert(entity);
    Associations found;
    // Walking the pairs rather than the entities finds all pairs of a row and returns them in the
    // order of m_associations, not in selection order. An empty selection gives an empty list.
    for (const auto &association : m_associations) {
        Platform::ManagedObject *target = association->target();
        if (target && targets.contains(target))
            found.append(association);
    }
    return found;
}

VKTAbstractMembershipInspector::Associations
VKTAbstractMembershipInspector::selectedAssociations() const
{
    return associationsOfEntities(selectedEntities());
}

// Differs from selectedAssociations() in the rows it starts from: those the context menu applies
// to, which selectedEntitiesForContextMenu() decides.
VKTAbstractMembershipInspector::Associations
VKTAbstractMembershipInspector::selectedAssociationsForContextMenu() const
{
    return associationsOfEntities(selectedEntitiesForContextMenu());
}

QVariantList VKTAbstractMembershipInspector::selectedItems() const
{
    QVariantList items;
    // The loop's list is temporary. What keeps the associations alive after it is m_associations,
    // which the next collectRows() clears.
    for (const auto &association : selectedAssociationsForContextMenu())
        items.append(Platform::objectVariant(association.get()));
    return items;
}

QList<Platform::Object *> VKTAbstractMembershipInspector::contextMenuObjects() const
{
    QList<Platform::Object *> objects;
    // These are raw pointers owned through m_associations, so a caller should not hold them across
    // a new collectRows().
    for (const auto &association : selectedAssociationsForContextMenu())
        objects.append(association.get());
    return objects;
}

QString VKTAbstractMembershipInspector::removeSelector() const
{
    return u"removeFromGroup:"_s;
}

// Entities that are not groups fail the cast and are dropped along with the smart groups, so the
// result may be empty even for a filled input.
QList<Platform::ManagedObject *>
VKTAbstractMembershipInspector::withoutSmartGroups(const QList<VKTEntity *> &entities)
{
    QList<Platform::ManagedObject *> groups;
    for (VKTEntity *entity : entities) {
        auto *group = dynamic_cast<VKTEntityGroup *>(entity);
        if (group && !group->isSmart())
            groups.append(group);
    }
    return groups;
}

// A closed controller gives null too, so callers must test the result. The shared pointer held
// here ends with the call; the returned pointer does not keep the controller alive.
VKTWindowedProjectController *VKTAbstractMembershipInspector::windowedProjectController() const
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    TAVREL_ASSERT(controller != nullptr, u"No project controller available"_s);
    return controller->isClosed() ? nullptr : VKTWindowedProjectController::from(controller.get());
}

// Works in three steps: collect the usable pairs, build one action per pair, then perform them as
// a single action. The rows come from the plain selection, not from the context menu's.
void VKTAbstractMembershipInspector::removeFromGroup(QObject *)
{
    // The pairs are taken before the run: it turns the run loop.
    const Associations selected = selectedAssociations();
    QList<std::pair<VKTEntity *, VKTEntityGroup *>> pairs;
    for (const auto &association : selected) {
        VKTEntityGroup *group = groupOfAssociation(*association);
        VKTEntity *member = memberOfAssociation(*association);
        // Drops pairs whose group or member is gone or was not of the expected type, since a
        // failed cast arrives here as null. The check on group has to come before isSmart() is
        // called on it.
        if (isStoredMemberObject(group) && isStoredMemberObject(member) && !group->isSmart())
            pairs.append({ member, group });
    }
    QList<VKTActionPtr> actions;
    for (const auto &[member, group] : std::as_const(pairs)) {
        bool knownType = true;
        VKTActionPtr action = removalFromGroup(member, group, &knownType);
        // An item type without an action is reported and its pair skipped; the remaining pairs
        // still go through.
        TAVREL_SOFT_ASSERT_MSG(knownType,
                               u"No action for entity type %1"_s.arg(group->itemEntityTypeValue()),
                               continue);
        // Null here means the member did not match the group's item type; such a pair is left out
        // without a report.
        if (action)
            actions.append(action);
    }
    // Reached with no selection as well as when all selected pairs were filtered out, for example
    // when they belong to smart groups.
    if (actions.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    // A lone action runs as it is and keeps its own name. Three pairs of which one gave no action
    // end up as a compound of two under the common title.
    const VKTActionPtr action = actions.size() == 1
        ? actions.first()
        : std::make_shared<VKTCompoundAction>(actions, false, tr("Remove from group"));
    VKTActions::performActionFromInterface(this, action);
}

// --- Members of the inspected groups ---

const Platform::ObjectClass &VKTMemberInspector::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTMemberInspector>(u"VKTMemberInspector"_s).build();
    return info;
}

VKTMemberInspector::VKTMemberInspector(VKTProjectController *projectController, QObject *parent)
    : VKTAbstractMembershipInspector(projectController, u"VKTMemberInspector"_s, parent)
{
    // The layout's title.
    setTitle(tr("Members"));
    // The selector strings tie the parts together: doubleActionSelector() and rowActions() return
    // the same texts, so a change to one has to be made in all of them.
    addActionHandler(u"selectMember:"_s, [this](QObject *sender) { selectMember(sender); });
    addActionHandler(u"openMembersInBrowser:"_s,
                     [this](QObject *sender) { openMembersInBrowser(sender); });
}

QString VKTMemberInspector::inspectorCategory() const
{
    return VKTInspectorCategoryMember;
}

// An inspected entity that is not a group contributes no rows rather than an error.
QSet<VKTEntity *> VKTMemberInspector::rowsOfEntity(VKTEntity *entity) const
{
    auto *group = dynamic_cast<VKTEntityGroup *>(entity);
    return group ? VKTEntityGroupQueries::allEntities(group) : QSet<VKTEntity *>();
}

// The source is the object as it was proposed to the pane. If that is not itself a group, the cast
// gives null and removeFromGroup() skips the pair.
VKTEntityGroup *
VKTMemberInspector::groupOfAssociation(const VKTEntityAssociation &association) const
{
    return dynamic_cast<VKTEntityGroup *>(association.source());
}

VKTEntity *VKTMemberInspector::memberOfAssociation(const VKTEntityAssociation &association) const
{
    return dynamic_cast<VKTEntity *>(association.target());
}

QString VKTMemberInspector::doubleActionSelector() const
{
    return u"selectMember:"_s;
}

QStringList VKTMemberInspector::rowActions() const
{
    return { u"openMembersInBrowser:"_s, u"removeFromGroup:"_s, u"copy:"_s };
}

// Bound to the double click. Without a window or a selection it returns silently, unlike
// openMembersInBrowser(), which beeps on an empty selection.
void VKTMemberInspector::selectMember(QObject *)
{
    VKTWindowedProjectController *windowed = windowedProjectController();
    const QList<VKTEntity *> members = selectedEntities();
    if (!windowed || members.isEmpty())
        return;
    windowed->openEntities(QList<Platform::ManagedObject *>(members.begin(), members.end()), true);
}

// The selection is tested before the controller, so an empty selection beeps even when no windowed
// controller exists; a filled one without a window does nothing.
void VKTMemberInspector::openMembersInBrowser(QObject *)
{
    const QList<VKTEntity *> members = selectedEntities();
    if (members.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    if (VKTWindowedProjectController *windowed = windowedProjectController())
        windowed->openEntitiesInBrowser(
            QList<Platform::ManagedObject *>(members.begin(), members.end()));
}

// --- Groups of the inspected entities ---

const Platform::ObjectClass &VKTGroupMembershipInspector::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTGroupMembershipInspector>(
                                 u"VKTGroupMembershipInspector"_s)
                                 .build();
    return info;
}

VKTGroupMembershipInspector::VKTGroupMembershipInspector(VKTProjectController *projectController,
                                                         QObject *parent)
    : VKTAbstractMembershipInspector(projectController, u"VKTGroupMembershipInspector"_s, parent)
{
    setTitle(tr("Groups"));
    addActionHandler(u"selectGroup:"_s, [this](QObject *sender) { selectGroup(sender); });
    addActionHandler(u"openGroupsInBrowser:"_s,
                     [this](QObject *sender) { openGroupsInBrowser(sender); });
}

QString VKTGroupMembershipInspector::inspectorCategory() const
{
    return VKTInspectorCategoryGroupMembership;
}

// The reverse of the member pane: the groups an entity belongs to become the rows, and so the
// targets of the pairs.
QSet<VKTEntity *> VKTGroupMembershipInspector::rowsOfEntity(VKTEntity *entity) const
{
    return VKTEntityQueries::allGroups(entity);
}

VKTEntityGroup *
VKTGroupMembershipInspector::groupOfAssociation(const VKTEntityAssociation &association) const
{
    return dynamic_cast<VKTEntityGroup *>(association.target());
}

// The member is the inspected object itself, so the cast gives null when the object given to the
// pane is not an entity.
VKTEntity *
VKTGroupMembershipInspector::memberOfAssociation(const VKTEntityAssociation &association) const
{
    return dynamic_cast<VKTEntity *>(association.source());
}

QString VKTGroupMembershipInspector::doubleActionSelector() const
{
    return u"selectGroup:"_s;
}

QStringList VKTGroupMembershipInspector::rowActions() const
{
    return { u"openGroupsInBrowser:"_s, u"removeFromGroup:"_s, u"copy:"_s };
}

// Passes the selected groups on unfiltered, smart ones included, whereas openGroupsInBrowser()
// leaves smart groups out.
void VKTGroupMembershipInspector::selectGroup(QObject *)
{
    VKTWindowedProjectController *windowed = windowedProjectController();
    const QList<VKTEntity *> groups = selectedEntities();
    if (!windowed || groups.isEmpty())
        return;
    windowed->openEntityGroupsInBrowser(
        QList<Platform::ManagedObject *>(groups.begin(), groups.end()));
}

void VKTGroupMembershipInspector::openGroupsInBrowser(QObject *)
{
    const QList<VKTEntity *> selected = selectedEntities();
    if (selected.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    // Smart groups are filtered out before opening. Of three selected groups with one smart, two
    // open; if all are smart, the result is empty and it beeps as for an empty selection.
    const QList<Platform::ManagedObject *> groups = withoutSmartGroups(selected);
    if (groups.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    if (VKTWindowedProjectController *windowed = windowedProjectController())
        windowed->openEntityGroupsInBrowser(groups);
}
