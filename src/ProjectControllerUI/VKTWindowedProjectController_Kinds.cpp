// The project's windows by kind: finders walk the registry in order, factories make, configure
// and register a new controller of a registered kind.

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "ProjectControllerUI/ProjectControllerUILogging.h"
#include "ProjectControllerUI/VKTProjectWindowControlling.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTProjectWindowOpening.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Holds the one table of window kinds, keyed by class name, that the registration functions below
// change and that the finders and factories read through kind(). The table is built on the first
// call, so code that registers a kind during static initialisation in another source file still
// finds it ready.
QHash<QByteArray, VKTProjectWindowKind> &kinds()
{
    static QHash<QByteArray, VKTProjectWindowKind> registered;
    return registered;
}

// Fills in the result type alone and leaves the other fields at their defaults. Finders compare
// keys with ==, so a kind whose windows are told apart by result type must give back a key with
// just this field set, or its windows will not be found.
VKTWindowKindKey resultKey(const VKTResultType &resultType)
{
    VKTWindowKindKey key;
    key.resultType = resultType;
    return key;
}

VKTWindowKindKey entityTypeKey(qint64 entityType)
{
    VKTWindowKindKey key;
    key.entityType = entityType;
    return key;
}

// The two fields work together: the view mode picks the sort of explorer, and the roots narrow it
// to certain entities. Passing std::nullopt means that no roots were given, which is not equal to
// a set that is present but empty.
VKTWindowKindKey explorerKey(int viewMode, std::optional<QSet<const VKTEntity *>> rootEntities)
{
    VKTWindowKindKey key;
    key.viewMode = viewMode;
    key.rootEntities = std::move(rootEntities);
    return key;
}

// Turns a list of tags into a key for an explorer in view mode 1. The set drops order and
// duplicates, so the lists A, B, A and B, A both become the set of A and B and lead to the same
// window. Tags are compared by address, so two objects that stand for the same tag would count as
// different roots.
VKTWindowKindKey tagsKey(const QList<VKTTag *> &tags)
{
    QSet<const VKTEntity *> roots;
    for (const VKTTag *tag : tags)
        roots.insert(tag);
    return explorerKey(1, roots);
}

} // namespace

// Registering a class name a second time replaces the earlier kind, because QHash::insert
// overwrites the value of an existing key.
void VKTProjectWindowKinds::registerKind(const QByteArray &className, VKTProjectWindowKind kind)
{
    kinds().insert(className, std::move(kind));
}

// Removing a name that was never registered does nothing. Windows already open stay in the
// controller's registry, but windowControllerOfKind() no longer finds them under this name, since
// it gives up when the kind is unknown.
void VKTProjectWindowKinds::unregisterKind(const QByteArray &className)
{
    kinds().remove(className);
}

bool VKTProjectWindowKinds::isRegistered(const QByteArray &className)
{
    return kinds().contains(className);
}

// Gives a pointer straight into the table, or null for an unknown name. Use it at once and do not
// store it: a later registerKind() or unregisterKind() may move or destroy the entry it points to.
const VKTProjectWindowKind *VKTProjectWindowKinds::kind(const QByteArray &className)
{
    const auto found = kinds().constFind(className);
    return found == kinds().cend() ? nullptr : &found.value();
}

// Must have run before createProjectWindowController() can make anything, because that method goes
// through the same table as the other kinds.
void VKTProjectWindowKinds::registerProjectWindowKind()
{
    // Makes repeated calls harmless, and keeps a kind that was registered earlier under this name
    // from being overwritten.
    if (isRegistered("VKTProjectWindowControlling"))
        return;
    // Project windows have nothing that tells one from another, so the first function answers with
    // an empty key for whichever controller it is given. That matches the empty key passed by
    // createProjectWindowController(). The maker needs neither the project controller nor the key.
    registerKind("VKTProjectWindowControlling",
                 { [](const VKTWindowController *) { return VKTWindowKindKey {}; },
                   [](VKTWindowedProjectController &, const VKTWindowKindKey &) {
                       return static_cast<VKTWindowController *>(new VKTProjectWindowControlling);
                   } });
}

// Keeps the order of windowControllers(), which matters to activeProjectWindowController() because
// it falls back to the first entry.
QList<VKTProjectWindowControlling *> VKTWindowedProjectController::projectWindowControllers() const
{
    QList<VKTProjectWindowControlling *> list;
    for (VKTWindowController *controller : windowControllers()) {
        if (auto *projectWindow = qobject_cast<VKTProjectWindowControlling *>(controller))
            list.append(projectWindow);
    }
    return list;
}

// Prefers the key window, then the main window, then the first project window in the registry, and
// gives null only when this project has no project window. For example, with project windows P1
// and P2 open, a panel as key window and P2 as main window, the result is P2 even though P1 comes
// first.
VKTProjectWindowControlling *VKTWindowedProjectController::activeProjectWindowController() const
{
    const QList<VKTProjectWindowControlling *> projectWindows = projectWindowControllers();
    Platform::Application &application = Platform::Application::shared();
    for (Platform::Window *window : { application.keyWindow(), application.mainWindow() }) {
        // Two casts are needed: the first establishes that the window's controller is a
        // VKTWindowController at all, the second that it is a project window. Either one yields
        // null for other windows, and the loop then moves on.
        auto *controller = window ? qobject_cast<VKTProjectWindowControlling *>(
                               qobject_cast<VKTWindowController *>(window->windowController()))
                                  : nullptr;
        // The key and main windows belong to the whole application, so they may be project windows
        // of another project. Only a controller in this object's own registry is accepted.
        if (controller && projectWindows.contains(controller))
            return controller;
    }
    return projectWindows.isEmpty() ? nullptr : projectWindows.first();
}

// Makes a further project window on each call, whether or not one is open. The cast passes on the
// null that comes back when the kind is not registered.
VKTProjectWindowControlling *VKTWindowedProjectController::createProjectWindowController()
{
    return qobject_cast<VKTProjectWindowControlling *>(
        createWindowControllerOfKind("VKTProjectWindowControlling", VKTWindowKindKey {}));
}

// Backs the finders below. It returns the first match in registry order and does not ask which
// window is key or main, so an "active" finder built on it means the earliest registered match,
// not the frontmost window.
VKTWindowController *
VKTWindowedProjectController::windowControllerOfKind(const QByteArray &className,
                                                     const VKTWindowKindKey &key) const
{
    const VKTProjectWindowKind *kind = VKTProjectWindowKinds::kind(className);
    if (!kind)
        return nullptr;
    for (VKTWindowController *controller : windowControllers()) {
        // inherits() also accepts subclasses of the named class. A kind without a keyOf function
        // matches on class alone and ignores the key that was asked for; otherwise the key worked
        // out from the open window must equal it.
        if (controller->inherits(className.constData())
            && (!kind->keyOf || kind->keyOf(controller) == key))
            return controller;
    }
    return nullptr;
}

// Backs the factories below. It does not look for an existing window first, so callers that want
// to reuse one must call the matching finder before this.
VKTWindowController *
VKTWindowedProjectController::createWindowControllerOfKind(const QByteArray &className,
                                                           const VKTWindowKindKey &key)
{
    const VKTProjectWindowKind *kind = VKTProjectWindowKinds::kind(className);
    // An unregistered name, a kind without a maker and a maker that returns null all end up as a
    // null controller, so the one check below covers the three cases.
    VKTWindowController *controller = kind && kind->make ? kind->make(*this, key) : nullptr;
    if (!controller) {
        TAVREL_LOG(lcProjectControllerUI, Info).noquote()
            << u"No window of kind %1 can be made"_s.arg(QString::fromLatin1(className));
        return nullptr;
    }
    // Registration comes only after a successful make, so the registry gets no null entry, and
    // from here on the finders can see the window. The window is not shown here; that is left to
    // the caller, as in openWordList().
    addWindowController(controller);
    return controller;
}

// The finder and the factory of a pair must pass the same class name and key. If one is changed
// alone, the finder stops recognising windows that the factory made, and callers that look before
// they create would open a new window each time.
VKTWindowController *VKTWindowedProjectController::activeDocumentBrowserWindowController() const
{
    return windowControllerOfKind("VKTEntityBrowserWindowController",
                                  resultKey(VKTResultTypeWithEntityType(3)));
}

VKTWindowController *VKTWindowedProjectController::createDocumentBrowserWindowController()
{
    return createWindowControllerOfKind("VKTEntityBrowserWindowController",
                                        resultKey(VKTResultTypeWithEntityType(3)));
}

VKTWindowController *VKTWindowedProjectController::activeQuotationBrowserWindowController() const
{
    return windowControllerOfKind("VKTEntityBrowserWindowController",
                                  resultKey(VKTResultTypeWithEntityType(6)));
}

VKTWindowController *VKTWindowedProjectController::createQuotationBrowserWindowController()
{
    return createWindowControllerOfKind("VKTEntityBrowserWindowController",
                                        resultKey(VKTResultTypeWithEntityType(6)));
}

VKTWindowController *VKTWindowedProjectController::activeTagBrowserWindowController() const
{
    return windowControllerOfKind("VKTEntityBrowserWindowController",
                                  resultKey(VKTResultTypeWithEntityType(8)));
}

VKTWindowController *VKTWindowedProjectController::createTagBrowserWindowController()
{
    return createWindowControllerOfKind("VKTEntityBrowserWindowController",
                                        resultKey(VKTResultTypeWithEntityType(8)));
}

VKTWindowController *VKTWindowedProjectController::activeMemoBrowserWindowController() const
{
    return windowControllerOfKind("VKTEntityBrowserWindowController",
                                  resultKey(VKTResultTypeWithEntityType(7)));
}

VKTWindowController *VKTWindowedProjectController::createMemoBrowserWindowController()
{
    return createWindowControllerOfKind("VKTEntityBrowserWindowController",
                                        resultKey(VKTResultTypeWithEntityType(7)));
}

VKTWindowController *VKTWindowedProjectController::activeNetworkBrowserWindowController() const
{
    return windowControllerOfKind("VKTEntityBrowserWindowController",
                                  resultKey(VKTResultTypeWithEntityType(12)));
}

VKTWindowController *VKTWindowedProjectController::createNetworkBrowserWindowController()
{
    return createWindowControllerOfKind("VKTEntityBrowserWindowController",
                                        resultKey(VKTResultTypeWithEntityType(12)));
}

VKTWindowController *VKTWindowedProjectController::activeUserBrowserWindowController() const
{
    return windowControllerOfKind("VKTEntityBrowserWindowController",
                                  resultKey(VKTResultTypeWithEntityType(4)));
}

VKTWindowController *VKTWindowedProjectController::createUserBrowserWindowController()
{
    return createWindowControllerOfKind("VKTEntityBrowserWindowController",
                                        resultKey(VKTResultTypeWithEntityType(4)));
}

// Link browsers share their class with the entity browsers above, so the result type in the key is
// the only thing that separates them.
VKTWindowController *VKTWindowedProjectController::activeTagTagLinkBrowserWindowController() const
{
    return windowControllerOfKind("VKTEntityBrowserWindowController",
                                  resultKey(VKTResultTypeWithLinkType(1)));
}

VKTWindowController *VKTWindowedProjectController::createTagTagLinkBrowserWindowController()
{
    return createWindowControllerOfKind("VKTEntityBrowserWindowController",
                                        resultKey(VKTResultTypeWithLinkType(1)));
}

VKTWindowController *
VKTWindowedProjectController::activeQuotationQuotationLinkBrowserWindowController() const
{
    return windowControllerOfKind("VKTEntityBrowserWindowController",
                                  resultKey(VKTResultTypeWithLinkType(2)));
}

VKTWindowController *
VKTWindowedProjectController::createQuotationQuotationLinkBrowserWindowController()
{
    return createWindowControllerOfKind("VKTEntityBrowserWindowController",
                                        resultKey(VKTResultTypeWithLinkType(2)));
}

// The number 1 is also used for the tag link browser. What keeps the two apart is the function
// that builds the result type, so take care to keep the relation and link variants straight when
// copying these methods.
VKTWindowController *
VKTWindowedProjectController::activeTagTagRelationBrowserWindowController() const
{
    return windowControllerOfKind("VKTEntityBrowserWindowController",
                                  resultKey(VKTResultTypeWithRelationType(1)));
}

VKTWindowController *VKTWindowedProjectController::createTagTagRelationBrowserWindowController()
{
    return createWindowControllerOfKind("VKTEntityBrowserWindowController",
                                        resultKey(VKTResultTypeWithRelationType(1)));
}

VKTWindowController *
VKTWindowedProjectController::activeQuotationQuotationRelationBrowserWindowController() const
{
    return windowControllerOfKind("VKTEntityBrowserWindowController",
                                  resultKey(VKTResultTypeWithRelationType(2)));
}

VKTWindowController *
VKTWindowedProjectController::createQuotationQuotationRelationBrowserWindowController()
{
    return createWindowControllerOfKind("VKTEntityBrowserWindowController",
                                        resultKey(VKTResultTypeWithRelationType(2)));
}

// Group browsers have their own class and are keyed by the bare entity type instead of a result
// type. Type 3 here is the same number as in the document browser, but it goes into a different
// key field.
VKTWindowController *
VKTWindowedProjectController::activeDocumentGroupBrowserWindowController() const
{
    return windowControllerOfKind("VKTEntityGroupBrowserWindowController", entityTypeKey(3));
}

VKTWindowController *VKTWindowedProjectController::createDocumentGroupBrowserWindowController()
{
    return createWindowControllerOfKind("VKTEntityGroupBrowserWindowController", entityTypeKey(3));
}

VKTWindowController *
VKTWindowedProjectController::activeQuotationGroupBrowserWindowController() const
{
    return windowControllerOfKind("VKTEntityGroupBrowserWindowController", entityTypeKey(6));
}

VKTWindowController *VKTWindowedProjectController::createQuotationGroupBrowserWindowController()
{
    return createWindowControllerOfKind("VKTEntityGroupBrowserWindowController", entityTypeKey(6));
}

VKTWindowController *VKTWindowedProjectController::activeTagGroupBrowserWindowController() const
{
    return windowControllerOfKind("VKTEntityGroupBrowserWindowController", entityTypeKey(8));
}

VKTWindowController *VKTWindowedProjectController::createTagGroupBrowserWindowController()
{
    return createWindowControllerOfKind("VKTEntityGroupBrowserWindowController", entityTypeKey(8));
}

VKTWindowController *VKTWindowedProjectController::activeMemoGroupBrowserWindowController() const
{
    return windowControllerOfKind("VKTEntityGroupBrowserWindowController", entityTypeKey(7));
}

VKTWindowController *VKTWindowedProjectController::createMemoGroupBrowserWindowController()
{
    return createWindowControllerOfKind("VKTEntityGroupBrowserWindowController", entityTypeKey(7));
}

VKTWindowController *VKTWindowedProjectController::activeNetworkGroupBrowserWindowController() const
{
    return windowControllerOfKind("VKTEntityGroupBrowserWindowController", entityTypeKey(12));
}

VKTWindowController *VKTWindowedProjectController::createNetworkGroupBrowserWindowController()
{
    return createWindowControllerOfKind("VKTEntityGroupBrowserWindowController", entityTypeKey(12));
}

// The empty key means that windows of this kind are not told apart by any content, so the first
// one open is the answer.
VKTWindowController *VKTWindowedProjectController::activeWordFrequenciesWindowController() const
{
    return windowControllerOfKind("VKTWordFrequenciesWindowController", VKTWindowKindKey {});
}

VKTWindowController *VKTWindowedProjectController::createWordFrequenciesWindowController()
{
    return createWindowControllerOfKind("VKTWordFrequenciesWindowController", VKTWindowKindKey {});
}

VKTWindowController *VKTWindowedProjectController::activeWordListsWindowController() const
{
    return windowControllerOfKind("VKTWordListsWindowController", VKTWindowKindKey {});
}

VKTWindowController *VKTWindowedProjectController::createWordListsWindowController()
{
    return createWindowControllerOfKind("VKTWordListsWindowController", VKTWindowKindKey {});
}

// Reuses an open word lists window and makes one only if there is none. A null word list is
// allowed: the window is still shown and its selection is left alone.
void VKTWindowedProjectController::openWordList(Platform::ManagedObject *wordList)
{
    VKTWindowController *controller = activeWordListsWindowController();
    if (!controller)
        controller = createWordListsWindowController();
    // Reached when no window was open and none could be made. The factory has already logged the
    // reason, and the beep tells the user that the command had no effect.
    if (!controller) {
        Platform::Application::shared().beep();
        return;
    }
    controller->showWindow(nullptr);
    // The selecting interface is reached by dynamic_cast because the finder and factory hand back
    // only the base controller type. A controller that does not implement it is still shown, just
    // without a selection.
    if (auto *selecting = dynamic_cast<VKTWordListSelecting *>(controller); selecting && wordList)
        selecting->selectWordList(wordList);
}

// Calls the factory without trying activeWordFrequenciesWindowController() first, unlike
// openWordList(), so an earlier window keeps the entities it was showing.
void VKTWindowedProjectController::openEntitiesInWordFrequencies(
    const QList<Platform::ManagedObject *> &entities)
{
    // Always a window of its own, however many there are.
    VKTWindowController *controller = createWordFrequenciesWindowController();
    if (!controller) {
        Platform::Application::shared().beep();
        return;
    }
    controller->showWindow(nullptr);
    // The list is passed on even when it is empty, so the controller's selectEntities() has to
    // cope with no entities.
    if (auto *selecting = dynamic_cast<VKTEntitySelecting *>(controller))
        selecting->selectEntities(entities);
}

VKTWindowController *VKTWindowedProjectController::activeQueryToolWindowController() const
{
    return windowControllerOfKind("VKTQueryToolWindowController", VKTWindowKindKey {});
}

VKTWindowController *VKTWindowedProjectController::createQueryToolWindowController()
{
    return createWindowControllerOfKind("VKTQueryToolWindowController", VKTWindowKindKey {});
}

VKTWindowController *
VKTWindowedProjectController::activeTagCooccurrenceTableWindowController() const
{
    return windowControllerOfKind("VKTTagCooccurrenceTableWindowController", VKTWindowKindKey {});
}

VKTWindowController *VKTWindowedProjectController::createTagCooccurrenceTableWindowController()
{
    return createWindowControllerOfKind("VKTTagCooccurrenceTableWindowController",
                                        VKTWindowKindKey {});
}

VKTWindowController *VKTWindowedProjectController::activeTagDocumentTableWindowController() const
{
    return windowControllerOfKind("VKTTagDocumentTableWindowController", VKTWindowKindKey {});
}

VKTWindowController *VKTWindowedProjectController::createTagDocumentTableWindowController()
{
    return createWindowControllerOfKind("VKTTagDocumentTableWindowController", VKTWindowKindKey {});
}

VKTWindowController *
VKTWindowedProjectController::activeRedundantCodingsAnalyzerWindowController() const
{
    return windowControllerOfKind("VKTRedundantCodingsAnalyzerWindowController",
                                  VKTWindowKindKey {});
}

VKTWindowController *VKTWindowedProjectController::createRedundantCodingsAnalyzerWindowController()
{
    return createWindowControllerOfKind("VKTRedundantCodingsAnalyzerWindowController",
                                        VKTWindowKindKey {});
}

VKTWindowController *VKTWindowedProjectController::activeAutoCodingWindowController() const
{
    return windowControllerOfKind("VKTAutoCodingWindowController", VKTWindowKindKey {});
}

VKTWindowController *VKTWindowedProjectController::createAutoCodingWindowController()
{
    return createWindowControllerOfKind("VKTAutoCodingWindowController", VKTWindowKindKey {});
}

VKTWindowController *VKTWindowedProjectController::activeFocusGroupsWizardController() const
{
    return windowControllerOfKind("VKTFocusGroupsWizardController", VKTWindowKindKey {});
}

VKTWindowController *VKTWindowedProjectController::createFocusGroupsWizardController()
{
    return createWindowControllerOfKind("VKTFocusGroupsWizardController", VKTWindowKindKey {});
}

// The class name differs from the method name here: these windows are registered and looked up as
// VKTAgreementWindowController.
VKTWindowController *VKTWindowedProjectController::activeIntercoderAgreementWindowController() const
{
    return windowControllerOfKind("VKTAgreementWindowController", VKTWindowKindKey {});
}

VKTWindowController *VKTWindowedProjectController::createIntercoderAgreementWindowController()
{
    return createWindowControllerOfKind("VKTAgreementWindowController", VKTWindowKindKey {});
}

// The three general explorers share one class and differ only in view mode: 0 for the project, 1
// for tags and 2 for tag co-occurrence. None of them names root entities.
VKTWindowController *VKTWindowedProjectController::activeProjectExplorerWindowController() const
{
    return windowControllerOfKind("VKTEntityExplorerWindowController",
                                  explorerKey(0, std::nullopt));
}

VKTWindowController *VKTWindowedProjectController::createProjectExplorerWindowController()
{
    return createWindowControllerOfKind("VKTEntityExplorerWindowController",
                                        explorerKey(0, std::nullopt));
}

// Shares class and view mode 1 with the explorers opened for particular tags. Only the missing
// roots distinguish it, so the kind's keyOf has to report the roots of an explorer that has them;
// otherwise this finder could return a window limited to a few tags.
VKTWindowController *VKTWindowedProjectController::activeTagExplorerWindowController() const
{
    return windowControllerOfKind("VKTEntityExplorerWindowController",
                                  explorerKey(1, std::nullopt));
}

VKTWindowController *VKTWindowedProjectController::createTagExplorerWindowController()
{
    return createWindowControllerOfKind("VKTEntityExplorerWindowController",
                                        explorerKey(1, std::nullopt));
}

VKTWindowController *
VKTWindowedProjectController::activeTagCooccurrenceExplorerWindowController() const
{
    return windowControllerOfKind("VKTEntityExplorerWindowController",
                                  explorerKey(2, std::nullopt));
}

VKTWindowController *VKTWindowedProjectController::createTagCooccurrenceExplorerWindowController()
{
    return createWindowControllerOfKind("VKTEntityExplorerWindowController",
                                        explorerKey(2, std::nullopt));
}

// The inspector is keyed by result type like the entity browsers, but under its own class name, so
// the two never answer for each other's lookups unless one class derives from the other.
VKTWindowController *VKTWindowedProjectController::activeProjectInspectorWindowController() const
{
    return windowControllerOfKind("VKTInspectorWindowController",
                                  resultKey(VKTResultTypeWithEntityType(1)));
}

VKTWindowController *VKTWindowedProjectController::createProjectInspectorWindowController()
{
    return createWindowControllerOfKind("VKTInspectorWindowController",
                                        resultKey(VKTResultTypeWithEntityType(1)));
}

// Query editors for groups and for smart tags are the same kind of window. The entity goes into
// smartGroup here and into smartTag in the other pair, so which field is set records what the
// editor is working on. The key carries the entity pointer itself, so pass the same object when
// finding as when creating.
VKTWindowController *VKTWindowedProjectController::queryEditorWindowControllerForEntityGroup(
    const VKTEntity *group) const
{
    VKTWindowKindKey key;
    key.smartGroup = group;
    return windowControllerOfKind("VKTQueryEditorWindowController", key);
}

VKTWindowController *VKTWindowedProjectController::createQueryEditorWindowControllerForEntityGroup(
    const VKTEntity *group)
{
    VKTWindowKindKey key;
    key.smartGroup = group;
    return createWindowControllerOfKind("VKTQueryEditorWindowController", key);
}

// Sets smartTag and leaves smartGroup at its default. Setting both would describe a window that
// neither pair of methods asks for.
VKTWindowController *VKTWindowedProjectController::queryEditorWindowControllerForSmartTag(
    const VKTEntity *smartTag) const
{
    VKTWindowKindKey key;
    key.smartTag = smartTag;
    return windowControllerOfKind("VKTQueryEditorWindowController", key);
}

VKTWindowController *VKTWindowedProjectController::createQueryEditorWindowControllerForSmartTag(
    const VKTEntity *smartTag)
{
    VKTWindowKindKey key;
    key.smartTag = smartTag;
    return createWindowControllerOfKind("VKTQueryEditorWindowController", key);
}

// Allows one split window per tag to be found again: the key holds the tag being split, so windows
// open for other tags are passed over. The factory below does not check for an existing one, so
// call this first to avoid a second window for the same tag.
VKTWindowController *
VKTWindowedProjectController::splitTagWindowControllerForTag(const VKTEntity *tag) const
{
    VKTWindowKindKey key;
    key.originalTag = tag;
    return windowControllerOfKind("VKTSplitTagWindowController", key);
}

VKTWindowController *
VKTWindowedProjectController::createSplitTagWindowControllerForTag(const VKTEntity *tag)
{
    VKTWindowKindKey key;
    key.originalTag = tag;
    return createWindowControllerOfKind("VKTSplitTagWindowController", key);
}

// Finds the explorer opened for exactly this set of tags, in whatever order they are listed. A
// window for tags A and B is not a match when only A is asked for.
VKTWindowController *VKTWindowedProjectController::activeTagExplorerWindowControllerForTags(
    const QList<VKTTag *> &tags) const
{
    // Without this check an empty list would become a key with an empty root set, which is not the
    // same as the general tag explorer's key without roots. No tags therefore simply means no
    // window.
    if (tags.isEmpty())
        return nullptr;
    return windowControllerOfKind("VKTEntityExplorerWindowController", tagsKey(tags));
}

VKTWindowController *
VKTWindowedProjectController::createTagExplorerWindowControllerForTags(const QList<VKTTag *> &tags)
{
    // An empty list is an error here, while the finder above quietly answers null for it. Callers
    // must check for tags before asking for a new window.
    TAVREL_ASSERT(!tags.isEmpty(), Platform::invalidParameterMessage("tags.count > 0"));
    return createWindowControllerOfKind("VKTEntityExplorerWindowController", tagsKey(tags));
}

// The general form of the group browser finders above: with entity type 3 it makes the same lookup
// as activeDocumentGroupBrowserWindowController(). A type for which no window is open gives null.
VKTWindowController *VKTWindowedProjectController::entityGroupBrowserWindowControllerForEntityType(
    qint64 entityType) const
{
    return windowControllerOfKind("VKTEntityGroupBrowserWindowController",
                                  entityTypeKey(entityType));
}
