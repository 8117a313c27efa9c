// The context menus of entities: one list of items per selection (entities, associations or
// directed links), in a fixed order and grouped by separators, with the relation and colour
// submenus and the creation of smart codes and groups from the chosen entities.

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "Actions/VKTCompoundAction.h"
#include "ActionsUI/VKTChangeEntityColorAction.h"
#include "Common/NSString+VKTLocalization.h"
#include "EditingActions/VKTChangeRelationAction.h"
#include "EditingActions/VKTCreateDocumentGroupAction.h"
#include "EditingActions/VKTCreateDocumentsFromMemosAction.h"
#include "EditingActions/VKTCreateMemoGroupAction.h"
#include "EditingActions/VKTCreateNetworkGroupAction.h"
#include "EditingActions/VKTCreateSmartGroupAction.h"
#include "EditingActions/VKTCreateSmartTagAction.h"
#include "EditingActions/VKTCreateTagGroupAction.h"
#include "EditingActions/VKTCreateTagsAndLinkToQuotationsAction.h"
#include "EditingActions/VKTDeleteEntitiesAction.h"
#include "EditingActions/VKTDeleteTagsAction.h"
#include "EditingActions/VKTDuplicateDocumentsAction.h"
#include "EditingActions/VKTDuplicateGroupsAction.h"
#include "EditingActions/VKTDuplicateMemosAction.h"
#include "EditingActions/VKTDuplicateNetworksAction.h"
#include "EditingActions/VKTDuplicateRelationsAction.h"
#include "EditingActions/VKTDuplicateTagsAction.h"
#include "EditingActions/VKTFlipLinksAction.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditingActions/VKTRemoveDocumentsFromGroupAction.h"
#include "EditingActions/VKTRemoveMemosFromGroupAction.h"
#include "EditingActions/VKTRemoveNetworksFromGroupAction.h"
#include "EditingActions/VKTRemoveTagsFromGroupAction.h"
#include "EditingActions/VKTSnapshotSmartGroupsAction.h"
#include "EditingActions/VKTSnapshotSmartTagsAction.h"
#include "EditingActions/VKTUnlinkEntitiesAction.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "Externals/WZFoundation/Sheet/NSSavePanel+WZBlocks.h"
#include "InterfaceUI/NSMenuItem+VKTBlocks.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Library/VKTLinkedContentActions.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTEntityAssociation.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Event.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "ProjectControllerUI/ProjectControllerUILogging.h"
#include "ProjectControllerUI/VKTContextMenuTargets.h"
#include "ProjectControllerUI/VKTCreateEntityWindowController.h"
#include "ProjectControllerUI/VKTCreateTagsWindowController.h"
#include "ProjectControllerUI/VKTExportSheets.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTProjectWindowOpening.h"
#include "Query/VKTEntityFilter.h"

#include <QIcon>
#include <QPixmap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Objects = QList<Platform::ManagedObject *>;
using Controller = QPointer<VKTWindowedProjectController>;

// The key is passed a second time as the default text, so it has to be readable English itself. A
// row whose key is only an identifier, such as "Split Code…", calls VKTLocalizedString directly
// with its own default.
QString localized(const char *key)
{
    return VKTLocalization::VKTLocalizedString(key, QString::fromUtf8(key));
}

// Keeps the order of the input and silently leaves out nulls and objects of another class, so the
// result can be shorter than the selection: a code, a memo and a code read as VKTTag give two
// entries.
template<class T> QList<T *> as(const Objects &objects)
{
    QList<T *> typed;
    typed.reserve(objects.size());
    for (Platform::ManagedObject *object : objects)
        if (auto *entity = dynamic_cast<T *>(object))
            typed.append(entity);
    return typed;
}

// Only codes and groups can be smart here; every other object, null included, gives false. The
// plain signature lets it serve as the predicate of std::any_of below.
bool isSmart(const Platform::ManagedObject *object)
{
    if (const auto *tag = dynamic_cast<const VKTTag *>(object))
        return tag->isSmart();
    if (const auto *group = dynamic_cast<const VKTEntityGroup *>(object))
        return group->isSmart();
    return false;
}

// The selection a context menu is for, classified once.
struct Selection
{
    // Decides what subjects means: the chosen entities themselves, the targets of associations, or
    // the targets of directed links.
    enum Shape { Entities, Associations, DirectedLinks };
    Shape shape = Entities;
    // What the rows act on. For associations and directed links these are the targets, so the link
    // objects have to be taken from links instead.
    Objects subjects;
    // Filled for directed links and for a selection of link entities; empty for everything else.
    QList<VKTLink *> links;
    // Filled only from associations. Missing sources and targets are skipped separately, so an
    // index in this list need not belong to the same index in subjects.
    Objects sources;
    VKTResultType sourceType;
    VKTResultType subjectType;
    // Stays 0 unless the selection stands for links, so the comparisons with concrete link types
    // fail for ordinary entities.
    VKTLinkType linkKind = 0;

    VKTEntityType kind() const { return subjectType.entityType; }
    // Tells document groups from code groups, for example: kind() is the group type for both, and
    // only this value differs.
    VKTEntityType itemKind() const { return subjectType.itemEntityType; }
    qsizetype count() const { return subjects.size(); }
};

// The first element decides the expected shape and the others have to follow it, or the result is
// empty and no menu appears. Entities of different kinds do pass; their common type is then
// whatever VKTResultTypeFromEntities makes of them.
std::optional<Selection> classify(const QList<Platform::Object *> &elements)
{
    if (elements.isEmpty())
        return std::nullopt;
    Selection selection;
    // Directed links are taken out explicitly, so that they reach their own branch below even
    // where the association cast accepts them.
    const auto isAssociation = [](Platform::Object *object) {
        return dynamic_cast<VKTEntityAssociation *>(object)
            && !dynamic_cast<VKTDirectedLink *>(object);
    };
    QList<Platform::Object *> items = elements;
    if (isAssociation(items.first())) {
        // One foreign element rejects the whole selection. The static_cast in the loop below
        // relies on this check.
        if (!std::all_of(items.cbegin(), items.cend(), isAssociation))
            return std::nullopt;
        selection.shape = Selection::Associations;
        QList<Platform::Object *> targets;
        for (Platform::Object *object : items) {
            auto *association = static_cast<VKTEntityAssociation *>(object);
            // An association with a missing end still contributes its other end.
            if (Platform::ManagedObject *source = association->source())
                selection.sources.append(source);
            if (Platform::ManagedObject *target = association->target())
                targets.append(target);
        }
        selection.sourceType = VKTResultTypeFromEntities(selection.sources);
        // From here on the targets are classified like a direct selection. An association from a
        // document to a group therefore gives the group as subject, with the document kept in
        // sources.
        items = targets;
    }
    // The list can be empty at this point, when no association had a target, so it must be tested
    // before first(). Targets that are directed links themselves change the shape to
    // DirectedLinks.
    if (!items.isEmpty() && dynamic_cast<VKTDirectedLink *>(items.first())) {
        Objects links;
        for (Platform::Object *object : items) {
            auto *directed = dynamic_cast<VKTDirectedLink *>(object);
            if (!directed)
                return std::nullopt;
            // Link and target are collected independently: a directed link without a link object
            // still adds its target to the subjects.
            if (VKTLink *link = directed->link()) {
                links.append(link);
                selection.links.append(link);
            }
            if (Platform::ManagedObject *target = directed->target())
                selection.subjects.append(target);
        }
        // The collected links have to yield a link type as a whole; otherwise there is no single
        // linkKind to choose the rows by, and the menu stays empty.
        const VKTResultType linkType = VKTResultTypeFromEntities(links);
        if (linkType.entityType != VKTEntityTypeLink)
            return std::nullopt;
        selection.shape = Selection::DirectedLinks;
        selection.linkKind = linkType.linkType;
    } else {
        for (Platform::Object *object : items) {
            auto *entity = dynamic_cast<VKTEntity *>(object);
            if (!entity)
                return std::nullopt;
            selection.subjects.append(entity);
        }
    }
    // Needs the finished list of subjects, whichever branch filled it.
    selection.subjectType = VKTResultTypeFromEntities(selection.subjects);
    // When the links themselves are selected, they are both subjects and links. Copying them over
    // lets Flip Link, Change Relation and Unlink use the same list for both cases. Directed links
    // are excluded because their links and linkKind are already set, while their subjects are the
    // targets.
    if (selection.shape != Selection::DirectedLinks && selection.kind() == VKTEntityTypeLink) {
        selection.links = as<VKTLink>(selection.subjects);
        selection.linkKind = selection.subjectType.linkType;
    }
    return selection;
}

// A null target, or one that is no browser, gives false. The link rows use this to leave out "Open
// … in Manager" when the menu already belongs to that manager.
bool isBrowserOfEntityType(QObject *target, VKTEntityType entityType)
{
    const auto *browser = dynamic_cast<VKTEntityBrowsing *>(target);
    return browser && browser->resultType().entityType == entityType;
}

// The query operation of "Create Smart Code": AND when the manager (or the manager of the filter
// area) filters its codes by all of its entities, else OR.
quint64 smartTagOperation(QObject *target)
{
    // A browser is tested first and settles the answer in either case. 22 stands for AND and 23
    // for OR, the same pair that smartNameForTwoEntities turns into "&" and "|".
    if (const auto *browser = dynamic_cast<VKTEntityBrowsing *>(target)) {
        const VKTEntityFilterPointer filter = browser->localFilter();
        // Only the first entity of the filter is asked for its type and stands for the whole set.
        // A manager filtered by all of two codes gives 22; the same filter in another mode, or a
        // filter by groups, gives 23.
        if (filter && filter->mode() == 1 && !filter->entities().isEmpty()
            && (*filter->entities().cbegin())->entityType() == VKTEntityTypeTag)
            return 22;
        return 23;
    }
    // In the filter area the mode alone counts; the type of the filtering entities is not looked
    // at. An area without a delegate or filter falls back to 23.
    if (const auto *area = dynamic_cast<VKTEntityFilterAreaTarget *>(target)) {
        const VKTEntityBrowsing *browser = area->filterDelegate();
        const VKTEntityFilterPointer filter = browser ? browser->localFilter() : nullptr;
        return filter && filter->mode() == 1 ? 22 : 23;
    }
    return 23;
}

// Differs from the version for codes: only a filter area can lead to AND here. A manager as target
// gives 23 whatever its filter is.
quint64 smartGroupOperation(QObject *target)
{
    if (const auto *area = dynamic_cast<VKTEntityFilterAreaTarget *>(target)) {
        const VKTEntityBrowsing *browser = area->filterDelegate();
        const VKTEntityFilterPointer filter = browser ? browser->localFilter() : nullptr;
        if (filter && filter->mode() == 1)
            return 22;
    }
    return 23;
}

// The removal of \a members from \a group by the group's item type; null (soft assertion) for a
// type without one.
VKTActionPtr removalAction(const Objects &members, VKTEntityGroup *group)
{
    // Each action takes a list of one class, so as<> drops members that do not fit the group's
    // item type before the action sees them.
    switch (group->itemEntityTypeValue()) {
    case VKTEntityTypeDocument:
        return std::make_shared<VKTRemoveDocumentsFromGroupAction>(as<VKTDocument>(members), group);
    case VKTEntityTypeMemo:
        return std::make_shared<VKTRemoveMemosFromGroupAction>(as<VKTMemo>(members), group);
    case VKTEntityTypeTag:
        return std::make_shared<VKTRemoveTagsFromGroupAction>(as<VKTTag>(members), group);
    case VKTEntityTypeNetwork:
        return std::make_shared<VKTRemoveNetworksFromGroupAction>(as<VKTNetwork>(members), group);
    default:
        break;
    }
    TAVREL_SOFT_ASSERT_MSG(false,
                           u"No action for entity type %1"_s.arg(group->itemEntityTypeValue()), );
    // The caller tests for null and leaves this group out, so the removal from the other groups
    // still goes ahead.
    return nullptr;
}

// The linked main content of the document's medium (looked up in the library), or null.
VKTContent *linkedContentOf(Platform::ManagedObject *object)
{
    // Each step carries a null on to the next test, so any object may be passed in, not just
    // documents.
    auto *document = dynamic_cast<VKTDocument *>(object);
    VKTMedium *medium = document ? document->medium() : nullptr;
    if (!medium || medium->contentHandleUUIDData().isEmpty())
        return nullptr;
    // The content handle is looked up in the library's context, not in that of the document; the
    // medium holds only the UUID that connects the two.
    const std::shared_ptr<Platform::ManagedObjectContext> library
        = VKTModel::libraryManagedObjectContext(document->managedObjectContext());
    if (!library)
        return nullptr;
    auto *handle
        = dynamic_cast<VKTContentHandle *>(Platform::ObjectStoreConvenience::findFirstByAttribute(
            *library, VKTContentHandle::entityName(), u"uuidData"_s,
            medium->contentHandleUUIDData()));
    VKTContent *content = handle ? handle->mainContent() : nullptr;
    // Content that is not linked counts as none, which keeps "Change source location" and "Copy
    // into Library" away from documents without an external source.
    return content && content->isLinked() ? content : nullptr;
}

// The same four kinds appear in removalAction and in the "Group …" row, where networks are the
// final else. A kind added here alone would get the title "Group Networks" and the network action.
bool isGroupableKind(VKTEntityType kind)
{
    return kind == VKTEntityTypeDocument || kind == VKTEntityTypeMemo || kind == VKTEntityTypeTag
        || kind == VKTEntityTypeNetwork;
}

// The kinds of the windows some rows open. While a kind is not part of the build (its module
// registers it) the row stays in its place, disabled: choosing it would open nothing.
constexpr const char *managerKind = "VKTEntityBrowserWindowController";
// Groups open in a manager of their own, so the "Open in Manager" row has to validate against this
// name for groups and against managerKind for the rest.
constexpr const char *groupManagerKind = "VKTEntityGroupBrowserWindowController";
constexpr const char *explorerKind = "VKTEntityExplorerWindowController";
constexpr const char *wordFrequenciesKind = "VKTWordFrequenciesWindowController";

// The registration is asked for when the row is validated, not when the menu is built. The block
// keeps only the pointer, so kind must outlive the menu, as the string constants above do.
Platform::MenuItem::ValidationBlock windowKindIsBuilt(const char *kind)
{
    return [kind](Platform::MenuItem &) { return VKTProjectWindowKinds::isRegistered(kind); };
}

// Collects the menu's items; a separator is added only after an item and never twice in a row
// unless asked for (the smart entity's "Edit Query" keeps its own leading separator).
class MenuBuilder
{
public:
    void add(Platform::MenuItem *item) { m_items.append(item); }
    // Returns the new item so that a caller can adjust it further, as the alternate "Delete Code"
    // row does.
    Platform::MenuItem *add(const QString &title, Platform::MenuItem::Block block,
                            Platform::MenuItem::ValidationBlock validation = {},
                            const QString &key = {})
    {
        // The order of arguments changes here: makeMenuItem wants the key second, while add()
        // takes it last because few rows have one.
        auto *item = VKTBlocks::makeMenuItem(title, key, std::move(block), std::move(validation));
        m_items.append(item);
        return item;
    }
    void separator() { m_items.append(Platform::MenuItem::separatorItem()); }
    // Sections compare this with the value at their start to see whether they have added a row and
    // need a closing separator.
    qsizetype size() const { return m_items.size(); }
    // Empties the builder while handing the items over, so no item can be given out twice.
    QList<Platform::MenuItem *> take() { return std::exchange(m_items, {}); }

private:
    QList<Platform::MenuItem *> m_items;
};

} // namespace

// A null action is passed over without effect and gives a null result. Callers therefore test the
// result itself before asking hasCompleted().
VKTActionResultPtr VKTWindowedProjectController::performMenuAction(const VKTActionPtr &action,
                                                                   QObject *sender)
{
    if (!action)
        return nullptr;
    return performCommandAction(action, sender);
}

// Returns at once; the names arrive later through the callback. Whatever the callback captures
// must be checked again by then.
void VKTWindowedProjectController::askForTagNames(std::function<void(const QStringList &)> done)
{
    showCreateTagsSheet(VKTCreateTagsWindowController::ModeAddCoding, std::move(done));
}

// Asks for the name in a sheet and returns before the answer. On each early return with a beep,
// done is not called, so callers must not rely on it for cleaning up.
void VKTWindowedProjectController::askForSmartEntityName(
    const VKTResultType &resultType, std::function<void(const std::optional<QString> &)> done)
{
    Platform::Window *window = windowForSheet();
    if (!project() || !window)
        return Platform::Application::shared().beep();
    auto *sheet
        = qobject_cast<VKTCreateEntityWindowController *>(customSheet(CustomSheet::AddSmartTag));
    // One sheet is reused for all requests. While it is showing, a second request is refused,
    // since it would replace the context and callback of the first. isWindowLoaded() comes first
    // because window() is used directly afterwards.
    if (sheet && sheet->isWindowLoaded() && sheet->window()->isVisible())
        return Platform::Application::shared().beep();
    // Created at the first request and stored in its custom sheet slot, where the next call finds
    // it again.
    if (!sheet) {
        sheet = new VKTCreateEntityWindowController(this);
        setCustomSheet(CustomSheet::AddSmartTag, sheet);
    }
    const Controller self(this);
    sheet->showSheetWithContext(managedObjectContext(), window, resultType, true,
                                [self, done = std::move(done)](const std::optional<QString> &name) {
                                    // The controller may have been destroyed or be closing when
                                    // the sheet ends. The answer is then dropped, so no action
                                    // starts on a project that is going away.
                                    if (self && !self->isClosing() && !self->isClosed())
                                        done(name);
                                });
}

// Builds the rows from top to bottom, each depending on kind, shape, number of subjects and
// context. Most blocks hold copies of the lists and a guarded pointer to the controller, since
// they run after this method has returned. A selection that classify() rejects gives an empty
// list, not a menu of disabled rows.
QList<Platform::MenuItem *>
VKTWindowedProjectController::contextMenuItemsForEntities(const QList<Platform::Object *> &entities,
                                                          qint64 context, QObject *target)
{
    const std::optional<Selection> classified = classify(entities);
    if (!classified)
        return {};
    const Selection selection = *classified;
    const Objects subjects = selection.subjects;
    const VKTEntityType kind = selection.kind();
    const qsizetype count = selection.count();
    const bool entitySelection = selection.shape == Selection::Entities;
    const bool directed = selection.shape == Selection::DirectedLinks;
    const bool associations = selection.shape == Selection::Associations;
    const bool inManager = context == VKTContextMenuContextManager;
    // Turns null when the controller is destroyed, so a menu that outlives it does nothing. Blocks
    // test it again after an action or window call, since that call may have ended the controller.
    const Controller self(this);
    // The target is needed only after the new smart entity exists, possibly after a sheet, and may
    // have disappeared by then.
    const QPointer<QObject> targetGuard(target);
    MenuBuilder menu;

    // Opening.
    const qsizetype openingStart = menu.size();
    // Relations, links and groups have no row "Open"; they are reached through the manager rows
    // instead.
    const bool openable = kind == VKTEntityTypeDocument || kind == VKTEntityTypeQuotation
        || kind == VKTEntityTypeMemo || kind == VKTEntityTypeTag || kind == VKTEntityTypeNetwork
        || kind == VKTEntityTypeSynchroList;
    // In the margin a quotation chosen directly gets no "Open". A quotation that is the target of
    // an association or directed link keeps it there.
    if (openable
        && !(kind == VKTEntityTypeQuotation && entitySelection
             && context == VKTContextMenuContextMargin))
        menu.add(localized("Open"), [self, subjects](Platform::MenuItem &) {
            if (self)
                self->openEntities(subjects, true);
        });
    const bool managed = kind == VKTEntityTypeDocument || kind == VKTEntityTypeQuotation
        || kind == VKTEntityTypeMemo || kind == VKTEntityTypeTag || kind == VKTEntityTypeRelation
        || kind == VKTEntityTypeNetwork;
    // Inside a manager the row is left out for the listed kinds, but groups keep it in every
    // context. Links are not covered here, as they have "Open Link in Manager" further down.
    if (kind == VKTEntityTypeGroup || (managed && !inManager))
        menu.add(
            localized("Open in Manager"),
            [self, subjects](Platform::MenuItem &) {
                if (self)
                    self->openEntitiesInBrowser(subjects);
            },
            windowKindIsBuilt(kind == VKTEntityTypeGroup ? groupManagerKind : managerKind));
    // Opens the quotations of each memo separately, one call per memo, instead of one view for all
    // of them.
    if (kind == VKTEntityTypeMemo)
        menu.add(localized("Open Quotations"), [self, subjects](Platform::MenuItem &) {
            for (VKTMemo *memo : as<VKTMemo>(subjects))
                if (self)
                    self->openMemoQuotations(memo);
        });
    const bool showable = kind == VKTEntityTypeDocument || kind == VKTEntityTypeQuotation
        || kind == VKTEntityTypeMemo || kind == VKTEntityTypeTag || kind == VKTEntityTypeGroup
        || kind == VKTEntityTypeNetwork;
    if (showable)
        menu.add(localized("Open in Network"), [self, subjects](Platform::MenuItem &) {
            // Counted after the cast, because the size decides whether the neighbours are shown:
            // one entity opens with them, two or more open alone.
            QList<VKTEntity *> shown;
            for (Platform::ManagedObject *subject : subjects)
                if (auto *entity = dynamic_cast<VKTEntity *>(subject))
                    shown.append(entity);
            // A single entity comes with its neighbours.
            if (self)
                self->openAdHocNetworkOnEntities(shown, shown.size() == 1, true);
        });
    // Counted in a new word frequencies window: the kinds its entity pane lists.
    const bool countable = entitySelection
        && (kind == VKTEntityTypeDocument || kind == VKTEntityTypeQuotation
            || kind == VKTEntityTypeTag
            || (kind == VKTEntityTypeGroup
                && (selection.itemKind() == VKTEntityTypeDocument
                    || selection.itemKind() == VKTEntityTypeTag)));
    if (countable)
        menu.add(
            localized("Open in Word Frequencies"),
            [self, subjects](Platform::MenuItem &) {
                if (self)
                    self->openEntitiesInWordFrequencies(subjects);
            },
            windowKindIsBuilt(wordFrequenciesKind));
    // The separator belongs to the rows above it. Without this test a kind with no opening rows
    // would start its menu with a line.
    if (menu.size() > openingStart)
        menu.separator();

    // Queries, coding, splitting and groups.
    const qsizetype middleStart = menu.size();
    // count == 1 has to stand before isSmart(), because first() needs a list that is not empty.
    if ((kind == VKTEntityTypeTag || kind == VKTEntityTypeGroup) && count == 1
        && isSmart(subjects.first())) {
        menu.separator();
        menu.add(localized("Edit Query"), [self, subjects, kind](Platform::MenuItem &) {
            if (!self)
                return;
            // The static_casts hold because isSmart() has already found the subject to be a code
            // or a group, and kind tells which of the two it is.
            if (kind == VKTEntityTypeTag)
                self->openQueryEditorForSmartTag(static_cast<VKTTag *>(subjects.first()));
            else
                self->openQueryEditorForSmartGroup(static_cast<VKTEntityGroup *>(subjects.first()));
        });
    }
    // Quotations reached through a directed link are left out; chosen directly or through an
    // association they can be coded.
    if (kind == VKTEntityTypeQuotation && !directed) {
        menu.add(
            localized("Add Coding"),
            [self, subjects](Platform::MenuItem &item) {
                if (!self)
                    return;
                // The names come from a sheet that ends after the menu has closed. The item may be
                // gone by then, and the guarded pointer passes null as sender instead of a
                // dangling address.
                const QPointer<QObject> from(&item);
                self->askForTagNames([self, subjects, from](const QStringList &names) {
                    // No names means there is nothing to create. Controller and project are tested
                    // again because both may have changed while the sheet was open.
                    if (self && !names.isEmpty() && self->project())
                        self->performMenuAction(
                            std::make_shared<VKTCreateTagsAndLinkToQuotationsAction>(
                                self->project(), names, as<VKTQuotation>(subjects)),
                            from);
                });
            },
            {}, u"j"_s);
        menu.add(
            localized("Add Last Used Codes"),
            [self, subjects](Platform::MenuItem &item) {
                // Read when the row is chosen, not when the menu is built, so the codes are the
                // ones used last at that moment. A missing list and an empty one are treated
                // alike.
                const QStringList names
                    = VKTLinkTagsToQuotationsAction::lastUsedTagNames().value_or(QStringList());
                if (self && !names.isEmpty() && self->project())
                    self->performMenuAction(
                        std::make_shared<VKTCreateTagsAndLinkToQuotationsAction>(
                            self->project(), names, as<VKTQuotation>(subjects)),
                        &item);
            },
            [](Platform::MenuItem &) {
                // Greys the row out until some codes have been used, matching the test for an
                // empty list in the block above.
                return !VKTLinkTagsToQuotationsAction::lastUsedTagNames()
                            .value_or(QStringList())
                            .isEmpty();
            },
            u"l"_s);
    }
    // Only where the split-code window is part of the build: the row would open nothing.
    if (kind == VKTEntityTypeTag && count == 1 && !isSmart(subjects.first())
        && VKTProjectWindowKinds::isRegistered("VKTSplitTagWindowController"))
        menu.add(VKTLocalization::VKTLocalizedString(
                     "contextMenuItemsForEntities.entityTypeTag.menuTitle", u"Split Code…"_s),
                 [self, subjects](Platform::MenuItem &) {
                     // The loop makes one pass at most, since the row exists only for a single
                     // code.
                     for (VKTTag *tag : as<VKTTag>(subjects))
                         if (self)
                             self->openSplitTagForTag(tag);
                 });
    // Offered only in a manager and from two entities on; a group from a single entity cannot be
    // made through this row.
    if (inManager && count >= 2 && isGroupableKind(kind)) {
        const QString title = kind == VKTEntityTypeDocument ? localized("Group Documents")
            : kind == VKTEntityTypeMemo                     ? localized("Group Memos")
            : kind == VKTEntityTypeTag                      ? localized("Group Codes")
                                                            : localized("Group Networks");
        menu.add(title, [self, subjects, kind](Platform::MenuItem &item) {
            if (!self || !self->project())
                return;
            // Held through the common base class, so that the code after the branches can ask for
            // entityGroup() whichever kind was created.
            std::shared_ptr<VKTCreateEntityGroupAction> action;
            VKTProject *project = self->project();
            if (kind == VKTEntityTypeDocument)
                action = std::make_shared<VKTCreateDocumentGroupAction>(project, std::nullopt,
                                                                        as<VKTDocument>(subjects));
            else if (kind == VKTEntityTypeMemo)
                action = std::make_shared<VKTCreateMemoGroupAction>(project, std::nullopt,
                                                                    as<VKTMemo>(subjects));
            else if (kind == VKTEntityTypeTag)
                action = std::make_shared<VKTCreateTagGroupAction>(project, std::nullopt,
                                                                   as<VKTTag>(subjects));
            else
                action = std::make_shared<VKTCreateNetworkGroupAction>(project, std::nullopt,
                                                                       as<VKTNetwork>(subjects));
            // The new group exists only once the action has completed. A refused or failed action
            // leaves everything as it was and opens no window.
            const VKTActionResultPtr result = self->performMenuAction(action, &item);
            if (self && result && result->hasCompleted() && action->entityGroup())
                self->openEntitiesInBrowser({ action->entityGroup() });
        });
    }
    // Removing from groups: the groups a manager's list is filtered by, or those of the
    // associations.
    if (inManager && isGroupableKind(kind)) {
        // A null target or one that is no browser gives no filter and so no row: without a filter
        // the manager does not say which groups are meant.
        const auto *browser = dynamic_cast<VKTEntityBrowsing *>(target);
        const VKTEntityFilterPointer filter = browser ? browser->localFilter() : nullptr;
        if (filter && !filter->entities().isEmpty()) {
            // Picks the groups out of the filter's entities now, so a later change of the filter
            // does not alter what the row removes from. The title counts the filter's entities:
            // one gives "Remove from Group", two give "Remove from Groups".
            QList<VKTEntityGroup *> groups;
            for (VKTEntity *entity : filter->entities())
                if (auto *group = dynamic_cast<VKTEntityGroup *>(entity))
                    groups.append(group);
            menu.add(filter->entities().size() == 1 ? localized("Remove from Group")
                                                    : localized("Remove from Groups"),
                     [self, subjects, kind, groups](Platform::MenuItem &item) {
                         if (self)
                             self->removeEntitiesFromGroups(as<VKTEntity>(subjects), kind, groups,
                                                            &item);
                     });
        }
    } else if (associations && isGroupableKind(kind)
               && selection.sourceType.entityType == VKTEntityTypeGroup
               && selection.sourceType.itemEntityType == kind) {
        // Here the associations run from group to member: the sources are the groups, the subjects
        // their members. The item type of the groups must equal the kind of the subjects, for
        // example document groups with documents.
        const QList<VKTEntityGroup *> groups = as<VKTEntityGroup>(selection.sources);
        menu.add(count == 1 ? localized("Remove from Group") : localized("Remove from Groups"),
                 [self, subjects, kind, groups](Platform::MenuItem &item) {
                     if (self)
                         self->removeEntitiesFromGroups(as<VKTEntity>(subjects), kind, groups,
                                                        &item);
                 });
    } else if (associations && kind == VKTEntityTypeGroup
               && isGroupableKind(selection.sourceType.entityType)
               && selection.sourceType.entityType == selection.itemKind()) {
        // The opposite direction: the subjects are groups and the sources their members. With one
        // document associated with groups A and B, count is 2, the title reads "Remove from
        // Groups" and the document is removed from both.
        const QList<VKTEntityGroup *> groups = as<VKTEntityGroup>(subjects);
        const Objects sources = selection.sources;
        const VKTEntityType sourceKind = selection.sourceType.entityType;
        menu.add(count == 1 ? localized("Remove from Group") : localized("Remove from Groups"),
                 [self, sources, sourceKind, groups](Platform::MenuItem &item) {
                     if (self)
                         self->removeEntitiesFromGroups(as<VKTEntity>(sources), sourceKind, groups,
                                                        &item);
                 });
    }
    if (menu.size() > middleStart)
        menu.separator();

    // Smart entities, conversion, the code tree.
    if (kind == VKTEntityTypeTag) {
        // Fixed when the menu is built, from the filter the user sees at that moment. Changing the
        // filter later does not change the operation of this row.
        const quint64 operation = smartTagOperation(target);
        menu.add(localized("Create Smart Code"),
                 [self, subjects, operation, targetGuard](Platform::MenuItem &) {
                     if (self)
                         self->createSmartTagFromEntities(as<VKTTag>(subjects), operation,
                                                          targetGuard);
                 });
    }
    // Groups need at least two subjects, whereas the row for codes above appears for a single one
    // too.
    if (kind == VKTEntityTypeGroup && count >= 2) {
        const quint64 operation = smartGroupOperation(target);
        menu.add(localized("Create Smart Group"),
                 [self, subjects, operation, targetGuard](Platform::MenuItem &) {
                     if (self)
                         self->createSmartGroupFromEntities(as<VKTEntityGroup>(subjects), operation,
                                                            targetGuard);
                 });
    }
    if (kind == VKTEntityTypeMemo) {
        menu.add(VKTLocalization::VKTLocalizedString("Convert Memo to Document",
                                                     u"Convert Memo to Document"_s),
                 [self, subjects](Platform::MenuItem &item) {
                     if (!self)
                         return;
                     const auto action = std::make_shared<VKTCreateDocumentsFromMemosAction>(
                         as<VKTMemo>(subjects));
                     // The documents are read from the action only after it has completed, then
                     // opened together.
                     const VKTActionResultPtr result = self->performMenuAction(action, &item);
                     if (self && result && result->hasCompleted()) {
                         // openEntities() takes a list of general objects, so the typed documents
                         // have to be copied over first.
                         Objects documents;
                         for (VKTDocument *document : action->documents())
                             documents.append(document);
                         self->openEntities(documents, true);
                     }
                 });
        menu.separator();
    }
    if (kind == VKTEntityTypeTag) {
        menu.add(
            localized("Code Tree"),
            [self, subjects](Platform::MenuItem &) {
                if (self)
                    self->openTagsInExplorer(as<VKTTag>(subjects));
            },
            windowKindIsBuilt(explorerKind));
        // In the margin the row for the code tree has a second face: "Delete Code" appears in its
        // place while Option is held.
        if (context == VKTContextMenuContextMargin) {
            // The codes under the click, not the project's active codes: in the margin those
            // may be other codes.
            Platform::MenuItem *remove
                = menu.add(localized("Delete Code"), [self, subjects](Platform::MenuItem &item) {
                      if (self)
                          self->performMenuAction(
                              std::make_shared<VKTDeleteTagsAction>(as<VKTTag>(subjects)), &item);
                  });
            // An alternate stands in for the item directly before it, so this row must stay right
            // behind "Code Tree". A row added between the two would become the one that is
            // replaced.
            remove->setAlternate(true);
            remove->setKeyEquivalentModifierMask(Platform::ModifierFlag::Option);
        }
        // One smart code in the selection is enough for the row, and the action receives the whole
        // selection. Smart groups have the same row further down, next to "Duplicate".
        if (std::any_of(subjects.cbegin(), subjects.cend(), &isSmart))
            menu.add(VKTLocalization::VKTLocalizedString("Create Snapshot", u"Create Snapshot"_s),
                     [self, subjects](Platform::MenuItem &item) {
                         if (self && !subjects.isEmpty())
                             self->performMenuAction(
                                 std::make_shared<VKTSnapshotSmartTagsAction>(as<VKTTag>(subjects)),
                                 &item);
                     });
    }
    // A comment is edited for one subject at a time. Among links only code-code and
    // quotation-quotation links qualify; the other kinds qualify unless they are synchro lists,
    // synchro entries or unknown.
    const bool commentable = count == 1
        && ((kind == VKTEntityTypeLink
             && (selection.linkKind == VKTLinkTypeTagTag
                 || selection.linkKind == VKTLinkTypeQuotationQuotation))
            || (kind != VKTEntityTypeLink && kind != VKTEntityTypeSynchroList
                && kind != VKTEntityTypeSynchroEntry && kind != VKTEntityTypeUnknown));
    // This row carries an action name and no block, so unlike its neighbours it is not handled by
    // a closure from this method.
    if (commentable)
        menu.add(new Platform::MenuItem(localized("Edit Comment…"), u"editComment:"_s));
    // Codes have rows in this section even when several are selected and "Edit Comment…" is
    // missing, so they need the separator in either case.
    if (commentable || kind == VKTEntityTypeTag)
        menu.separator();

    // Colour, links and relations.
    if (kind == VKTEntityTypeTag || kind == VKTEntityTypeRelation) {
        // The submenu is built together with the menu, so its check marks show the colours at the
        // time of opening.
        auto *color = new Platform::MenuItem(localized("Change Color"), QString());
        color->setSubmenu(changeColorMenuForEntities(as<VKTEntity>(subjects), target));
        menu.add(color);
        menu.separator();
    }
    const qsizetype linkStart = menu.size();
    const QList<VKTLink *> links = selection.links;
    // Covers links chosen directly as well as directed links, since classify() fills links and
    // linkKind for both. Links of other kinds cannot be flipped or given a relation here.
    if ((selection.linkKind == VKTLinkTypeTagTag
         || selection.linkKind == VKTLinkTypeQuotationQuotation)
        && !links.isEmpty()) {
        const bool tagTag = selection.linkKind == VKTLinkTypeTagTag;
        menu.add(
            localized("Flip Link"),
            [self, links](Platform::MenuItem &item) {
                if (self)
                    self->performMenuAction(std::make_shared<VKTFlipLinksAction>(links), &item);
            },
            [self, links](Platform::MenuItem &) {
                if (!self)
                    return false;
                // Validates an action built just for this question and never performs it, so the
                // row is enabled only when flipping these very links would be accepted.
                const VKTActionResultPtr result
                    = VKTActions::validateAction(self, std::make_shared<VKTFlipLinksAction>(links));
                return result && result->isValid();
            });
        // Left out only in the manager that lists links. A manager of another type, and every
        // other context, keeps the row.
        if (!(inManager && isBrowserOfEntityType(target, VKTEntityTypeLink)))
            menu.add(
                localized("Open Link in Manager"),
                [self, links, tagTag](Platform::MenuItem &) {
                    if (!self)
                        return;
                    const Objects objects(links.cbegin(), links.cend());
                    // Code-code links and quotation-quotation links open through separate methods;
                    // a selection holds one of the two kinds, so a single flag is enough.
                    if (tagTag)
                        self->openTagTagLinksInBrowser(objects);
                    else
                        self->openQuotationQuotationLinksInBrowser(objects);
                },
                windowKindIsBuilt(managerKind));
        auto *relation = new Platform::MenuItem(localized("Change Relation"), QString());
        // changeRelationsMenuForLinks() gives null for links of different types. Here linkKind has
        // been settled for the whole selection beforehand.
        relation->setSubmenu(changeRelationsMenuForLinks(links, target));
        menu.add(relation);
        if (!(inManager && isBrowserOfEntityType(target, VKTEntityTypeRelation)))
            menu.add(
                localized("Open Relation in Manager"),
                [self, links, tagTag](Platform::MenuItem &) {
                    if (!self)
                        return;
                    // Each relation is listed once, in the order of the links, and links without
                    // one are skipped: three links with relations R, R and S open R and S.
                    Objects relations;
                    for (VKTLink *link : links)
                        if (Platform::ManagedObject *relation = link->relationObject();
                            relation && !relations.contains(relation))
                            relations.append(relation);
                    if (tagTag)
                        self->openTagTagLinkRelationsInBrowser(relations);
                    else
                        self->openQuotationQuotationLinkRelationsInBrowser(relations);
                },
                windowKindIsBuilt(managerKind));
    }
    if (kind == VKTEntityTypeDocument && entitySelection) {
        // Requires a lookup in the library for every chosen document while the menu is being
        // built, so it runs only when documents themselves are selected.
        QList<VKTContent *> linked;
        for (Platform::ManagedObject *subject : subjects)
            if (VKTContent *content = linkedContentOf(subject))
                linked.append(content);
        // With one subject, a list that is not empty can hold only that document's content, so
        // first() belongs to the document captured below.
        if (count == 1 && !linked.isEmpty()) {
            auto *document = static_cast<VKTDocument *>(subjects.first());
            // Passed to the file panel later, which then accepts only files of the type the
            // document already has.
            const QString type = linked.first()->type();
            menu.add(localized("Change source location"),
                     [self, document, type](Platform::MenuItem &item) {
                         if (self)
                             self->relinkDocument(document, type, &item);
                     });
        }
        // Any number of documents may be chosen; those without linked content were left out above,
        // so the action gets just the linked ones.
        if (!linked.isEmpty())
            menu.add(localized("Copy into Library"), [self, linked](Platform::MenuItem &item) {
                if (self)
                    self->performMenuAction(std::make_shared<VKTImportLinkedContentsAction>(linked),
                                            &item);
            });
    }
    if (menu.size() > linkStart)
        menu.separator();

    // Filters, copies, the pasteboard, unlinking and deleting.
    if (kind == VKTEntityTypeTag || kind == VKTEntityTypeGroup) {
        // Kept as the input type of the new filter and as the key by which an earlier filter is
        // replaced.
        const VKTResultType subjectType = selection.subjectType;
        menu.add(
            localized("Set Global Filter"), [self, subjects, subjectType](Platform::MenuItem &) {
                if (!self)
                    return;
                // There is at most one filter per type after this: filters of the same input type
                // are dropped, the others kept. With filters for codes and for document groups
                // set, choosing new codes replaces the first and leaves the second.
                QList<VKTEntityFilterPointer> filters;
                for (const VKTEntityFilterPointer &filter : self->globalFilters())
                    if (filter && !(filter->inputType() == subjectType))
                        filters.append(filter);
                const QList<VKTEntity *> entities = as<VKTEntity>(subjects);
                // The set removes duplicates, which can occur when several associations share a
                // target.
                filters.append(
                    VKTEntityFilter::make(QSet<VKTEntity *>(entities.cbegin(), entities.cend()),
                                          subjectType, VKTEntityFilterMode(0)));
                self->setGlobalFilters(filters);
            });
        menu.separator();
    }
    // Codes are the only kind with extra conditions: they must be selected directly, and the
    // project must not be in intercoder agreement mode. The other kinds below can also be
    // duplicated as targets of associations.
    const bool duplicateCodes = kind == VKTEntityTypeTag && entitySelection
        && !(project() && project()->isInIntercoderAgreementMode());
    if (kind == VKTEntityTypeDocument || duplicateCodes || kind == VKTEntityTypeMemo
        || kind == VKTEntityTypeNetwork || kind == VKTEntityTypeRelation
        || kind == VKTEntityTypeGroup) {
        menu.add(localized("Duplicate"), [self, subjects, kind](Platform::MenuItem &item) {
            if (!self)
                return;
            // Each kind of action has its own accessor with its own list type, so the copies are
            // gathered into one general list and opened by a single call at the end.
            Objects copies;
            const auto copiesOf = [&copies](const auto &list) {
                for (auto *copy : list)
                    copies.append(copy);
            };
            switch (kind) {
            case VKTEntityTypeDocument: {
                auto action
                    = std::make_shared<VKTDuplicateDocumentsAction>(as<VKTDocument>(subjects));
                // The copies are taken only from a completed action. If it did not complete, the
                // list stays empty and no manager opens. The other cases follow the same pattern.
                if (const auto result = self->performMenuAction(action, &item);
                    result && result->hasCompleted())
                    copiesOf(action->documents());
                break;
            }
            case VKTEntityTypeTag: {
                auto action = std::make_shared<VKTDuplicateTagsAction>(as<VKTTag>(subjects));
                if (const auto result = self->performMenuAction(action, &item);
                    result && result->hasCompleted())
                    copiesOf(action->tags());
                break;
            }
            case VKTEntityTypeMemo: {
                auto action = std::make_shared<VKTDuplicateMemosAction>(as<VKTMemo>(subjects));
                if (const auto result = self->performMenuAction(action, &item);
                    result && result->hasCompleted())
                    copiesOf(action->memos());
                break;
            }
            case VKTEntityTypeNetwork: {
                auto action
                    = std::make_shared<VKTDuplicateNetworksAction>(as<VKTNetwork>(subjects));
                if (const auto result = self->performMenuAction(action, &item);
                    result && result->hasCompleted())
                    copiesOf(action->networks());
                break;
            }
            case VKTEntityTypeRelation: {
                auto action
                    = std::make_shared<VKTDuplicateRelationsAction>(as<VKTRelation>(subjects));
                if (const auto result = self->performMenuAction(action, &item);
                    result && result->hasCompleted())
                    copiesOf(action->relations());
                break;
            }
            // Reached only by groups, because the condition around the row admits just the five
            // kinds named above and groups. A kind added to that condition needs its own case
            // here.
            default: {
                auto action
                    = std::make_shared<VKTDuplicateGroupsAction>(as<VKTEntityGroup>(subjects));
                if (const auto result = self->performMenuAction(action, &item);
                    result && result->hasCompleted())
                    copiesOf(action->groups());
                break;
            }
            }
            if (self && !copies.isEmpty())
                self->openEntitiesInBrowser(copies);
        });
    }
    // Duplication with a choice of what the copies take over.
    if (kind == VKTEntityTypeDocument && VKTExportSheets::installed())
        menu.add(localized("Duplicate…"), [self, subjects](Platform::MenuItem &item) {
            if (self)
                self->parametrizedDocumentDuplication(as<VKTDocument>(subjects), &item);
        });
    // The same title as the row for codes above, but with the action for groups; a selection has
    // one kind, so only one of the two can appear.
    if (kind == VKTEntityTypeGroup && std::any_of(subjects.cbegin(), subjects.cend(), &isSmart))
        menu.add(VKTLocalization::VKTLocalizedString("Create Snapshot", u"Create Snapshot"_s),
                 [self, subjects](Platform::MenuItem &item) {
                     if (self && !subjects.isEmpty())
                         self->performMenuAction(std::make_shared<VKTSnapshotSmartGroupsAction>(
                                                     as<VKTEntityGroup>(subjects)),
                                                 &item);
                 });
    if (kind != VKTEntityTypeSynchroList && kind != VKTEntityTypeSynchroEntry) {
        // Works without the controller, so it needs no guard. With associations or directed links
        // it copies the targets, not the links.
        menu.add(localized("Copy"), [subjects](Platform::MenuItem &) {
            Platform::Pasteboard *pasteboard = Platform::Pasteboard::generalPasteboard();
            // Cleared first, so that nothing from an earlier copy remains beside the entities.
            pasteboard->clearContents();
            VKTManagedObjectPasteboardSupport::putEntities(as<VKTEntity>(subjects), pasteboard);
        });
        menu.separator();
    }
    if (directed || kind == VKTEntityTypeLink) {
        // Acts on the links, not on the subjects: for directed links the subjects are the entities
        // at the far end, which stay in the project.
        menu.add(localized("Unlink"), [self, links](Platform::MenuItem &item) {
            if (self)
                self->performMenuAction(std::make_shared<VKTUnlinkEntitiesAction>(links), &item);
        });
    } else if (kind >= VKTEntityTypeMedium && !associations) {
        // The condition compares positions in the enumeration, so where a new kind is placed in
        // VKTEntityType decides whether it gets "Delete". Associations have no such row, because
        // their subjects are the targets and deleting would take the entity itself, not its
        // association.
        const VKTResultType subjectType = selection.subjectType;
        menu.add(localized("Delete"), [self, subjects, subjectType](Platform::MenuItem &item) {
            if (self)
                self->performMenuAction(
                    std::make_shared<VKTDeleteEntitiesAction>(as<VKTEntity>(subjects), subjectType),
                    &item);
        });
    }
    return menu.take();
}

// Builds one removal per group, each with all the entities, and performs them as a single action.
// Null groups and groups without a matching removal are left out.
void VKTWindowedProjectController::removeEntitiesFromGroups(const QList<VKTEntity *> &entities,
                                                            VKTEntityType entityType,
                                                            const QList<VKTEntityGroup *> &groups,
                                                            QObject *sender)
{
    // The kind is not needed: removalAction() goes by the item type of each group and filters the
    // members accordingly.
    Q_UNUSED(entityType);
    const Objects members(entities.cbegin(), entities.cend());
    QList<VKTActionPtr> actions;
    for (VKTEntityGroup *group : groups)
        if (group)
            if (VKTActionPtr action = removalAction(members, group))
                actions.append(action);
    if (actions.isEmpty())
        return;
    // A single removal is performed directly, under its own name and without a compound around it.
    if (actions.size() == 1) {
        performMenuAction(actions.first(), sender);
        return;
    }
    // Several removals go through one compound, so performMenuAction() is called once for the
    // user's one choice and not once per group.
    performMenuAction(
        std::make_shared<VKTCompoundAction>(actions, false, localized("Remove from group")),
        sender);
}

// Lists the relations that fit the links' type and marks those in use. Null means there is no
// common type to offer relations for, either because the list is empty or because the types
// differ. A menu without items means that no object context was available.
Platform::Menu *
VKTWindowedProjectController::changeRelationsMenuForLinks(const QList<VKTLink *> &links, QObject *)
{
    if (links.isEmpty())
        return nullptr;
    const VKTLinkType linkType = links.first()->linkType();
    // A set, because only the number of different relations matters for the marks below.
    QSet<Platform::ManagedObject *> used;
    for (VKTLink *link : links) {
        // A relation belongs to one link type, so a mixed list has no relations that would fit all
        // of its links.
        if (link->linkType() != linkType)
            return nullptr;
        if (Platform::ManagedObject *relation = link->relationObject())
            used.insert(relation);
    }
    const QString title = linkType == VKTLinkTypeTagTag ? localized("Code-Code Relations")
        : linkType == VKTLinkTypeQuotationQuotation     ? localized("Quotation-Quotation Relations")
                                                        : QString();
    auto *menu = new Platform::Menu(title);
    Platform::ManagedObjectContext *context = links.first()->managedObjectContext();
    if (!context)
        return menu;
    // Only relations of the matching type are fetched, so a code-code link is never offered a
    // quotation-quotation relation. The static_cast in the loop relies on the entity name given
    // here.
    const Objects relations = Platform::ObjectStoreConvenience::findAll(
        *context, VKTRelation::entityName(),
        Platform::Predicate::equal(
            u"relationType"_s,
            QVariant::fromValue(quint64(VKTRelationTypeFromLinkType(linkType)))));
    const Controller self(this);
    for (Platform::ManagedObject *object : relations) {
        auto *relation = static_cast<VKTRelation *>(object);
        auto *item = VKTBlocks::makeMenuItem(
            relation->name(), {}, [self, links, relation](Platform::MenuItem &chosen) {
                if (self)
                    self->performMenuAction(
                        std::make_shared<VKTChangeRelationAction>(links, relation), &chosen);
            });
        // Two links that both use R show R as On. If one uses R and the other S, both rows are
        // Mixed, and choosing either one sets it for all links.
        if (used.contains(relation))
            item->setState(used.size() == 1 ? Platform::ControlState::On
                                            : Platform::ControlState::Mixed);
        menu->addItem(item);
    }
    return menu;
}

// Offers "No Color" and all colours of the project's context, sorted by hue and marked by their
// use among the entities. The menu is never null; without a context it holds just the first row.
Platform::Menu *
VKTWindowedProjectController::changeColorMenuForEntities(const QList<VKTEntity *> &entities,
                                                         QObject *)
{
    auto *menu = new Platform::Menu(localized("Change Color"));
    QSet<Platform::ManagedObject *> used;
    // Remembered separately, because an entity without a colour leaves no trace in used but still
    // makes the selection mixed.
    bool someWithout = false;
    Platform::ManagedObjectContext *context = nullptr;
    for (VKTEntity *entity : entities) {
        // Takes the first context an entity offers; all the colours listed below come from it.
        if (!context)
            context = entity->managedObjectContext();
        if (Platform::ManagedObject *color = entity->toOne(u"color"_s))
            used.insert(color);
        else
            someWithout = true;
    }
    const Controller self(this);
    // Makes the block for one row, so that "No Color" and the colours share the same handling. A
    // null colour stands for none.
    const auto change = [self, entities](VKTColor *color) {
        return [self, entities, color](Platform::MenuItem &item) {
            if (self)
                self->performMenuAction(
                    std::make_shared<VKTChangeEntityColorAction>(entities, color), &item);
        };
    };
    auto *none = VKTBlocks::makeMenuItem(localized("No Color"), {}, change(nullptr));
    none->setIcon(QIcon(QPixmap::fromImage(VKTEntityView::imageForColor(nullptr))));
    // On when no entity has a colour, Mixed when some have one and some do not, Off when each has
    // one. An empty list of entities also counts as On.
    none->setState(used.isEmpty()    ? Platform::ControlState::On
                       : someWithout ? Platform::ControlState::Mixed
                                     : Platform::ControlState::Off);
    menu->addItem(none);
    if (!context)
        return menu;
    QList<VKTColor *> colors
        = as<VKTColor>(Platform::ObjectStoreConvenience::findAll(*context, VKTColor::entityName()));
    const auto hue = VKTColor::hueComparator();
    // The comparator gives a three-way result, while the sort needs a yes or no, hence the
    // comparison with 0. The stable sort keeps colours of equal hue in the order they were
    // fetched.
    std::stable_sort(colors.begin(), colors.end(),
                     [&hue](const VKTColor *a, const VKTColor *b) { return hue(a, b) < 0; });
    // Having no colour counts as one more shade. Two red entities give 1, so red is On; one red
    // and one blue give 2, and one red and one without give 1 + 1 = 2, so the colours in use are
    // Mixed.
    const qsizetype shades = used.size() + (someWithout ? 1 : 0);
    for (VKTColor *color : colors) {
        auto *item = VKTBlocks::makeMenuItem(color->name(), {}, change(color));
        item->setIcon(QIcon(QPixmap::fromImage(VKTEntityView::imageForColor(color))));
        if (used.contains(color))
            item->setState(shades == 1 ? Platform::ControlState::On
                                       : Platform::ControlState::Mixed);
        menu->addItem(item);
    }
    return menu;
}

// Makes a name from exactly two entities; any other number, or a null among them, gives an empty
// string. Codes named Joy and Fear become "Joy | Fear" with operation 23 and "Joy & Fear" with 22.
QString VKTWindowedProjectController::smartNameForTwoEntities(const QList<VKTEntity *> &entities,
                                                              quint64 operation) const
{
    if (entities.size() != 2 || !entities.first() || !entities.last())
        return {};
    const QString op = operation == 23 ? u"|"_s : operation == 22 ? u"&"_s : QString();
    // The three texts go into one arg() call, which replaces all the places at once. With chained
    // calls, a "%2" inside an entity's name would be taken for a place marker.
    const QString base = u"%1 %2 %3"_s.arg(entities.first()->name(), op, entities.last()->name());
    Platform::ManagedObjectContext *context = entities.first()->managedObjectContext();
    // Without a context there are no existing names to compare with, so the name is returned
    // unchecked.
    if (!context)
        return base;
    // The rule for the type of the first entity turns the base into a name not yet used; both
    // entities are expected to be of the same type.
    return VKTEntityNameRule::ruleWithResultType(VKTResultTypeFromEntity(entities.first()), context,
                                                 nullptr, true)
        .uniqueNameWithBaseName(base);
}

// Prefers the interface that sets the selection directly. Other targets must be both browsers and
// able to select; anything else, a null target included, is left alone.
void VKTWindowedProjectController::selectEntitiesInTarget(const QList<VKTEntity *> &entities,
                                                          QObject *target)
{
    if (auto *setting = dynamic_cast<VKTEntitySelectionSetting *>(target)) {
        setting->setSelectedEntities(entities);
        return;
    }
    if (dynamic_cast<VKTEntityBrowsing *>(target))
        if (auto *selecting = dynamic_cast<VKTEntitySelecting *>(target))
            selecting->selectEntities(Objects(entities.cbegin(), entities.cend()));
}

// Two codes get a name made from their own names and need no question; one code, or three and
// more, open the sheet first. Both ways end in the same create block.
void VKTWindowedProjectController::createSmartTagFromEntities(const QList<VKTTag *> &tags,
                                                              quint64 operation, QObject *target)
{
    const Controller self(this);
    const QPointer<QObject> targetGuard(target);
    // Copied into the sheet's callback, so it outlives this call and holds its own lists and
    // guarded pointers. It does not capture this, which works only as long as
    // selectEntitiesInTarget() is static.
    const auto create = [self, tags, operation, targetGuard](const QString &name) {
        if (!self || !self->project())
            return;
        const auto action
            = std::make_shared<VKTCreateSmartTagAction>(self->project(), name, tags, operation);
        self->performMenuAction(action, self);
        // Asks the action for its code instead of looking at the result: without a new code there
        // is nothing to select.
        if (self && action->tag())
            selectEntitiesInTarget({ action->tag() }, targetGuard);
    };
    if (tags.size() == 2) {
        create(smartNameForTwoEntities({ tags.first(), tags.last() }, operation));
        return;
    }
    askForSmartEntityName(VKTResultType { VKTEntityTypeTag, 0, 0, 0 },
                          [create](const std::optional<QString> &name) {
                              // An absent name creates nothing.
                              if (name)
                                  create(*name);
                          });
}

// Runs like the version for codes, with a name made from two groups and a question otherwise. The
// menu offers it from two groups on, so the sheet comes into play at three.
void VKTWindowedProjectController::createSmartGroupFromEntities(
    const QList<VKTEntityGroup *> &groups, quint64 operation, QObject *target)
{
    const Controller self(this);
    const QPointer<QObject> targetGuard(target);
    const auto create = [self, groups, operation, targetGuard](const QString &name) {
        if (!self || !self->project())
            return;
        const auto action
            = VKTCreateSmartGroupAction::makeWithGroups(self->project(), name, groups, operation);
        // The factory can decline and return null, so this must be tested before the action is
        // performed and asked for its group.
        if (!action)
            return;
        self->performMenuAction(action, self);
        if (self && action->entityGroup())
            selectEntitiesInTarget({ action->entityGroup() }, targetGuard);
    };
    if (groups.size() == 2) {
        create(smartNameForTwoEntities({ groups.first(), groups.last() }, operation));
        return;
    }
    // The type is derived from the groups themselves, because the sheet has to know their item
    // type too. For codes a fixed type is enough.
    const Objects objects(groups.cbegin(), groups.cend());
    askForSmartEntityName(VKTResultTypeFromEntities(objects),
                          [create](const std::optional<QString> &name) {
                              if (name)
                                  create(*name);
                          });
}

// Looks for an explorer that already shows these codes and creates one only if there is none, so
// repeated choices bring up the same window. Creation can fail as well, hence the second test.
void VKTWindowedProjectController::openTagsInExplorer(const QList<VKTTag *> &tags)
{
    if (tags.isEmpty())
        return;
    VKTWindowController *explorer = activeTagExplorerWindowControllerForTags(tags);
    if (!explorer)
        explorer = createTagExplorerWindowControllerForTags(tags);
    if (explorer)
        explorer->showWindow(nullptr);
}

// Reuses the editor already open for this code, so that one query is not edited in two windows at
// once.
void VKTWindowedProjectController::openQueryEditorForSmartTag(VKTTag *tag)
{
    VKTWindowController *editor = queryEditorWindowControllerForSmartTag(tag);
    if (!editor)
        editor = createQueryEditorWindowControllerForSmartTag(tag);
    if (editor)
        editor->showWindow(nullptr);
}

// The counterpart for groups, with a lookup and creation of its own, because the editors are found
// by the entity they belong to.
void VKTWindowedProjectController::openQueryEditorForSmartGroup(VKTEntityGroup *group)
{
    VKTWindowController *editor = queryEditorWindowControllerForEntityGroup(group);
    if (!editor)
        editor = createQueryEditorWindowControllerForEntityGroup(group);
    if (editor)
        editor->showWindow(nullptr);
}

// Follows the same order of lookup, creation and showing. Its menu row exists only where this
// window kind is registered, and only for codes that are not smart.
void VKTWindowedProjectController::openSplitTagForTag(VKTTag *tag)
{
    VKTWindowController *split = splitTagWindowControllerForTag(tag);
    if (!split)
        split = createSplitTagWindowControllerForTag(tag);
    if (split)
        split->showWindow(nullptr);
}

// Starts the choice of a file and returns; the document is changed only when the handler receives
// a URL, and not at all if the user cancels.
void VKTWindowedProjectController::relinkDocument(VKTDocument *document, const QString &type,
                                                  QObject *sender)
{
    const QPointer<VKTWindowedProjectController> self(this);
    // The menu item that sent the command may be gone when the panel closes; the sender is then
    // null.
    const QPointer<QObject> from(sender);
    chooseRelinkedFile(type, [self, document, from](const QUrl &url) {
        if (self && document)
            self->performMenuAction(std::make_shared<VKTUpdateLinkedContentAction>(document, url),
                                    from);
    });
}

// Calls chosen at most once, and only with a confirmed file. Cancelling ends without a call, so
// the caller learns nothing of it.
void VKTWindowedProjectController::chooseRelinkedFile(const QString &type,
                                                      std::function<void(const QUrl &)> chosen)
{
    // The handler runs after the modal loop has returned: the panel lives as long as it does.
    auto panel = std::make_shared<Platform::OpenPanel>();
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(false);
    panel->setAllowsMultipleSelection(false);
    // Limits the choice to the one type given, so the replacement has the same type as the content
    // it stands for.
    panel->setAllowedFileTypes({ type });
    // The block owns a share of the panel, because it reads the paths after the panel has closed.
    // A confirmed panel without a path is treated like a cancelled one.
    auto done = [panel, chosen = std::move(chosen)](Platform::ModalResponse response) {
        if (response == Platform::ModalResponseOK && !panel->paths().isEmpty())
            chosen(QUrl::fromLocalFile(panel->paths().first()));
    };
    // With a window the panel opens as its sheet and done runs when it ends. Without one the panel
    // runs modally, this call blocks until the user has answered, and done gets the response
    // directly.
    if (Platform::Window *window = windowForSheet())
        WZBlocks::wz_beginSheetApplicationModalForWindow(*panel, window, std::move(done));
    else
        done(panel->runModal());
}
