// Opening entities: each kind routed to the window that shows it (the project window's editors,
// the code and memo quotation windows, the managers).

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "EditingActions/VKTCreateNetworkAction.h"
#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/ModifierSource.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "ProjectControllerUI/ProjectControllerUILogging.h"
#include "ProjectControllerUI/VKTProjectWindowControlling.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"

using namespace Qt::StringLiterals;

namespace {

using Entities = QList<Platform::ManagedObject *>;

// Shows \a manager (or does nothing without one) and selects \a entities in it.
bool showSelected(VKTWindowController *manager, const Entities &entities)
{
    // False tells the caller that nothing was shown, which the manager openers pass on as their
    // own result.
    if (!manager)
        return false;
    // The manager is shown before the selection is made. The result reports the window, not the
    // selection: a manager that does not implement VKTEntitySelecting still comes up and still
    // gives true.
    manager->showWindow(nullptr);
    if (auto *selecting = dynamic_cast<VKTEntitySelecting *>(manager))
        selecting->selectEntities(entities);
    return true;
}

} // namespace

// Walks the list in order and returns true if at least one entity was opened, so one failure does
// not hide another's success. Objects that are not a VKTEntity are skipped. toFront reaches only
// the kinds shown in the project window; tags, relations, groups and users go to windows of their
// own, which are shown in any case.
bool VKTWindowedProjectController::openEntities(const Entities &entities, bool toFront)
{
    bool opened = false;
    Entities users;
    for (Platform::ManagedObject *object : entities) {
        auto *entity = dynamic_cast<VKTEntity *>(object);
        if (!entity)
            continue;
        switch (entity->entityType()) {
        case VKTEntityTypeDocument:
            // The call stands left of || on purpose: with opened first, short-circuiting would
            // skip every later document once one entity had opened. The other cases keep the same
            // order.
            opened = openDocument(static_cast<VKTDocument *>(object), toFront) || opened;
            break;
        case VKTEntityTypeQuotation:
            opened = openQuotation(static_cast<VKTQuotation *>(object), toFront) || opened;
            break;
        // openMemo gives null while Option is held, so the flag is tested here as well: one memo
        // opened with Option down yields null, then true from the flag, and the result is true.
        case VKTEntityTypeMemo:
            // With Option held the memo's quotations window shows and nothing answers.
            opened = openMemo(static_cast<VKTMemo *>(object), toFront)
                || Platform::ModifierSource::currentFlags().testFlag(Platform::ModifierFlag::Option)
                || opened;
            break;
        case VKTEntityTypeTag:
            // openTag returns nothing, so a tag counts as opened without a check.
            openTag(static_cast<VKTTag *>(object));
            opened = true;
            break;
        case VKTEntityTypeNetwork:
            opened = openNetwork(static_cast<VKTNetwork *>(object), toFront) || opened;
            break;
        case VKTEntityTypeSynchroList:
            opened = openSynchroList(static_cast<VKTSynchroList *>(object), toFront) || opened;
            break;
        case VKTEntityTypeUser:
            users.append(object);
            break;
        case VKTEntityTypeRelation:
        case VKTEntityTypeGroup:
            // Relations and groups have no editor in the project window and go to their managers.
            // Each goes in a list of its own, so two groups in the input make two calls, each
            // selecting one group.
            openEntitiesInBrowser({ object });
            opened = true;
            break;
        case VKTEntityTypeUnknown:
        case VKTEntityTypeProject:
        case VKTEntityTypeMedium:
        case VKTEntityTypeLayer:
        case VKTEntityTypeLink:
        case VKTEntityTypeQuery:
        case VKTEntityTypeSynchroEntry:
            // These kinds are logged and leave the result as it was. Links are among them,
            // although openEntitiesInBrowser does have managers for links.
            TAVREL_LOG(lcProjectControllerUI, Warning).noquote()
                << u"Unsupported entity: %1"_s.arg(entity->description());
            break;
        default:
            break;
        }
    }
    // Users open together, selected in the user manager.
    if (!users.isEmpty())
        opened = openUsersInBrowser(users) || opened;
    return opened;
}

// Sorts the entities into one list per manager, then hands each list over in a single call, so
// that a manager receives its whole selection at once. The openers' results are dropped; callers
// learn nothing about what was shown.
void VKTWindowedProjectController::openEntitiesInBrowser(const Entities &entities)
{
    Entities documents, quotations, memos, tags, networks, groups, users;
    Entities tagTagLinks, quotationQuotationLinks, tagTagRelations, quotationQuotationRelations;
    for (Platform::ManagedObject *object : entities) {
        auto *entity = dynamic_cast<VKTEntity *>(object);
        if (!entity)
            continue;
        switch (entity->entityType()) {
        case VKTEntityTypeDocument:
            documents.append(object);
            break;
        case VKTEntityTypeQuotation:
            quotations.append(object);
            break;
        case VKTEntityTypeMemo:
            memos.append(object);
            break;
        case VKTEntityTypeTag:
            tags.append(object);
            break;
        case VKTEntityTypeNetwork:
            networks.append(object);
            break;
        case VKTEntityTypeGroup:
            groups.append(object);
            break;
        case VKTEntityTypeUser:
            users.append(object);
            break;
        case VKTEntityTypeLink: {
            // The link type decides the manager: 1 goes to the tag list, 2 to the quotation list,
            // and other values are left out. Links of types 1, 2 and 2 give one entry in
            // tagTagLinks and two in quotationQuotationLinks.
            const VKTLinkType type = static_cast<VKTLink *>(entity)->linkType();
            if (type == 1)
                tagTagLinks.append(object);
            else if (type == 2)
                quotationQuotationLinks.append(object);
            break;
        }
        case VKTEntityTypeRelation: {
            // Relations use the same two numbers as links but have separate managers, so they must
            // not share the link lists.
            const quint64 type = static_cast<VKTRelation *>(entity)->relationTypeValue();
            if (type == 1)
                tagTagRelations.append(object);
            else if (type == 2)
                quotationQuotationRelations.append(object);
            break;
        }
        // Kinds without a manager here, such as synchro lists, are dropped without a log entry.
        default:
            break;
        }
    }
    // Every opener is called, even with an empty list, and relies on the openers returning before
    // they look up or create a window. With a mixed list the managers come up in this order, users
    // last.
    openDocumentsInBrowser(documents);
    openQuotationsInBrowser(quotations);
    openMemosInBrowser(memos);
    openTagsInBrowser(tags);
    openTagTagLinksInBrowser(tagTagLinks);
    openQuotationQuotationLinksInBrowser(quotationQuotationLinks);
    openTagTagLinkRelationsInBrowser(tagTagRelations);
    openQuotationQuotationLinkRelationsInBrowser(quotationQuotationRelations);
    openEntityGroupsInBrowser(groups);
    openNetworksInBrowser(networks);
    openUsersInBrowser(users);
}

// Shared body of the openers below. Kind is pasted into two method names: Tag gives
// activeTagBrowserWindowController and createTagBrowserWindowController. An active manager is
// reused and a new one is created only when there is none. The empty check must stay first, or
// openEntitiesInBrowser would bring up a manager for every kind.
#define VKT_OPEN_IN_MANAGER(Name, Kind)                                                            \
    bool VKTWindowedProjectController::Name(const Entities &entities)                              \
    {                                                                                              \
        if (entities.isEmpty())                                                                    \
            return false;                                                                          \
        VKTWindowController *manager = active##Kind##BrowserWindowController();                    \
        if (!manager)                                                                              \
            manager = create##Kind##BrowserWindowController();                                     \
        return showSelected(manager, entities);                                                    \
    }

// A new line here needs both the active and the create method declared under the pasted names.
// Entity groups are not in this list because their manager depends on the type of the items they
// hold.
VKT_OPEN_IN_MANAGER(openDocumentsInBrowser, Document)
VKT_OPEN_IN_MANAGER(openQuotationsInBrowser, Quotation)
VKT_OPEN_IN_MANAGER(openTagsInBrowser, Tag)
VKT_OPEN_IN_MANAGER(openMemosInBrowser, Memo)
VKT_OPEN_IN_MANAGER(openNetworksInBrowser, Network)
VKT_OPEN_IN_MANAGER(openUsersInBrowser, User)
VKT_OPEN_IN_MANAGER(openTagTagLinksInBrowser, TagTagLink)
VKT_OPEN_IN_MANAGER(openQuotationQuotationLinksInBrowser, QuotationQuotationLink)
VKT_OPEN_IN_MANAGER(openTagTagLinkRelationsInBrowser, TagTagRelation)
VKT_OPEN_IN_MANAGER(openQuotationQuotationLinkRelationsInBrowser, QuotationQuotationRelation)

#undef VKT_OPEN_IN_MANAGER

bool VKTWindowedProjectController::openEntityGroupsInBrowser(const Entities &groups)
{
    // Groups are split by the entity type of their items and each type has its own manager, so two
    // tag groups and one memo group bring up two windows, the first with two groups selected.
    if (groups.isEmpty())
        return false;
    // A list with a contains check keeps the order of first appearance, which becomes the order in
    // which the windows are shown: tag, memo, tag gives tag, memo.
    QList<quint64> itemTypes;
    for (Platform::ManagedObject *object : groups) {
        auto *group = dynamic_cast<VKTEntityGroup *>(object);
        // A group without a valid item type cannot be matched to a manager and is passed over. If
        // that holds for all the groups, no window is shown and the result is false.
        if (!group || !group->itemEntityType().isValid())
            continue;
        const quint64 type = group->itemEntityType().toULongLong();
        if (!itemTypes.contains(type))
            itemTypes.append(type);
    }
    bool shown = false;
    for (quint64 type : std::as_const(itemTypes)) {
        Entities ofType;
        for (Platform::ManagedObject *object : groups) {
            auto *group = dynamic_cast<VKTEntityGroup *>(object);
            // The tests of the first pass are repeated because this loop runs over the unfiltered
            // input again.
            if (group && group->itemEntityType().isValid()
                && group->itemEntityType().toULongLong() == type)
                ofType.append(object);
        }
        VKTWindowController *manager
            = entityGroupBrowserWindowControllerForEntityType(qint64(type));
        // Only a type with no manager open yet gets a new one; these five item types are the ones
        // that can be created.
        if (!manager) {
            switch (type) {
            case VKTEntityTypeDocument:
                manager = createDocumentGroupBrowserWindowController();
                break;
            case VKTEntityTypeQuotation:
                manager = createQuotationGroupBrowserWindowController();
                break;
            case VKTEntityTypeMemo:
                manager = createMemoGroupBrowserWindowController();
                break;
            case VKTEntityTypeTag:
                manager = createTagGroupBrowserWindowController();
                break;
            case VKTEntityTypeNetwork:
                manager = createNetworkGroupBrowserWindowController();
                break;
            default:
                // Any other item type is a programming error. Should execution go on past the
                // assertion, manager is still null and the check below skips this type while the
                // remaining ones are handled.
                TAVREL_ASSERT(false, u"Unable to handle entity type %1"_s.arg(type));
            }
        }
        if (!manager)
            continue;
        // Here the selection is set before the window is shown, the reverse of showSelected.
        if (auto *selecting = dynamic_cast<VKTEntityGroupSelecting *>(manager))
            selecting->selectEntityGroups(ofType);
        manager->showWindow(nullptr);
        shown = true;
    }
    return shown;
}

// --- In the project window ---

VKTProjectWindowControlling *VKTWindowedProjectController::projectWindowForOpening(bool toFront)
{
    // Finds the active project window and never creates one, so the methods built on it give null,
    // or do nothing, when there is none. With toFront false the window is not shown again, but the
    // entity is still opened in it.
    VKTProjectWindowControlling *projectWindow = activeProjectWindowController();
    if (projectWindow && toFront)
        projectWindow->showWindow(nullptr);
    return projectWindow;
}

// The pattern for the openers that follow: assert the argument, get the project window, forward
// the call. The returned object comes from the project window; null means that nothing was opened,
// and openEntities turns it into its bool.
QObject *VKTWindowedProjectController::openDocument(VKTDocument *document, bool toFront)
{
    TAVREL_PARAMETER_ASSERT(document);
    VKTProjectWindowControlling *projectWindow = projectWindowForOpening(toFront);
    return projectWindow ? projectWindow->openDocument(document) : nullptr;
}

QObject *VKTWindowedProjectController::openDocumentWithLocator(VKTDocument *document,
                                                               const VKTLocatorPtr &locator,
                                                               bool toFront)
{
    TAVREL_PARAMETER_ASSERT(document);
    // The locator is required; without one, openDocument is the call to use.
    TAVREL_PARAMETER_ASSERT(locator);
    VKTProjectWindowControlling *projectWindow = projectWindowForOpening(toFront);
    return projectWindow ? projectWindow->openDocumentWithLocator(document, locator) : nullptr;
}

QObject *VKTWindowedProjectController::openQuotation(VKTQuotation *quotation, bool toFront)
{
    TAVREL_PARAMETER_ASSERT(quotation);
    VKTProjectWindowControlling *projectWindow = projectWindowForOpening(toFront);
    return projectWindow ? projectWindow->openQuotation(quotation) : nullptr;
}

QObject *VKTWindowedProjectController::openMemo(VKTMemo *memo, bool toFront)
{
    TAVREL_PARAMETER_ASSERT(memo);
    // The modifier is read at the moment of the call, so it also acts on calls that do not come
    // straight from a click. The null returned here does not mean failure, which is why
    // openEntities tests Option itself.
    if (Platform::ModifierSource::currentFlags().testFlag(Platform::ModifierFlag::Option)) {
        openMemoQuotations(memo);
        return nullptr;
    }
    VKTProjectWindowControlling *projectWindow = projectWindowForOpening(toFront);
    return projectWindow ? projectWindow->openMemo(memo) : nullptr;
}

QObject *VKTWindowedProjectController::openNetwork(VKTNetwork *network, bool toFront)
{
    TAVREL_PARAMETER_ASSERT(network);
    VKTProjectWindowControlling *projectWindow = projectWindowForOpening(toFront);
    return projectWindow ? projectWindow->openNetwork(network) : nullptr;
}

void VKTWindowedProjectController::openAdHocNetworkOnEntities(const QList<VKTEntity *> &entities,
                                                              bool addNeighbors, bool)
{
    // The action needs a project to work on; without one the user only hears a beep. The last,
    // unnamed parameter has no effect.
    if (!project())
        return Platform::Application::shared().beep();
    // The action is held in a shared pointer because it is read again after it has run, to get the
    // network it made.
    const auto action = std::make_shared<VKTCreateNetworkAction>(project(), std::nullopt, true,
                                                                 entities, addNeighbors);
    // The new network always comes to the front.
    if (performProjectAction(action, this) && action->network())
        openNetwork(action->network(), true);
}

QObject *VKTWindowedProjectController::openSynchroList(VKTSynchroList *synchroList, bool toFront)
{
    TAVREL_PARAMETER_ASSERT(synchroList);
    VKTProjectWindowControlling *projectWindow = projectWindowForOpening(toFront);
    return projectWindow ? projectWindow->openSynchroList(synchroList) : nullptr;
}

void VKTWindowedProjectController::searchWord(const QString &word, bool toFront)
{
    // Only a null string is rejected. An empty but non-null string passes the assertion and is
    // handed on to the project window.
    TAVREL_PARAMETER_ASSERT(!word.isNull());
    if (VKTProjectWindowControlling *projectWindow = projectWindowForOpening(toFront))
        projectWindow->searchWord(word);
}

// --- The quotation windows of a code or memo ---

namespace {

// Keeps to one window per class in a project: an open one is reused and given the new subject,
// otherwise one is created. The class is given by name, so this code does not depend on the window
// classes themselves.
void showSubjectWindow(VKTWindowedProjectController &project, const QByteArray &className,
                       VKTEntity *subject)
{
    VKTWindowController *window = nullptr;
    for (VKTWindowController *controller : project.windowControllers()) {
        // inherits compares names from Qt's meta-object data and also accepts subclasses. The
        // first match in registry order is taken.
        if (controller->inherits(className.constData())) {
            window = controller;
            break;
        }
    }
    if (!window) {
        VKTWindowKindKey key;
        // Creation can yield null, in which case the request ends quietly below.
        window = project.createWindowControllerOfKind(className, key);
    }
    if (!window)
        return;
    // The subject is set before the window is shown, so a reused window does not come up with the
    // previous tag or memo.
    if (auto *subjectWindow = dynamic_cast<VKTEntitySubjectWindow *>(window))
        subjectWindow->setSubject(subject);
    window->showWindow(nullptr);
}

} // namespace

void VKTWindowedProjectController::openTag(VKTTag *tag)
{
    TAVREL_PARAMETER_ASSERT(tag);
    // Opening tag B while the window shows tag A switches that window to B; no second window
    // appears. The string must match the window's class name exactly, as it serves both the search
    // and the creation.
    showSubjectWindow(*this, "VKTTagQuotationsWindowController", tag);
}

void VKTWindowedProjectController::openMemoQuotations(VKTMemo *memo)
{
    TAVREL_PARAMETER_ASSERT(memo);
    // Reached from openMemo when Option is held. The memo window has a class of its own, so it can
    // stay open beside the one for tags.
    showSubjectWindow(*this, "VKTMemoQuotationsWindowController", memo);
}

void VKTWindowedProjectController::entitiesWindowControllerDidSelectEntity(
    VKTWindowController *controller, VKTEntity *entity)
{
    // Only quotations are followed into the project window; selecting another kind of entity, or
    // none, changes nothing.
    auto *quotation = dynamic_cast<VKTQuotation *>(entity);
    if (!quotation)
        return;
    // Order matters: opening with toFront shows the project window, and the controller is then
    // shown again so that the list the user is working in does not stay behind it.
    openQuotation(quotation, true);
    if (controller)
        controller->showWindow(nullptr);
}
