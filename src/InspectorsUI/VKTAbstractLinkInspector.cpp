/*
 * Gathers the links of the inspected entities and lists the entities at their other ends as table
 * rows. A load enters through collectRows(), which clears the cached links and rows and calls
 * updateInspectedLinks(); there a subclass hands collectLinks() two link getters and a row type.
 * Because rows are entities and not links, commands on a selection go back through
 * linksOfEntities() to find the links behind the rows, while opening uses the entities directly.
 */
#include "InspectorsUI/VKTAbstractLinkInspector.h"

#include "Actions/VKTActionResult.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "EditingActions/VKTUnlinkEntitiesAction.h"
#include "Inspectors/Model/VKTInspectedObject.h"
#include "InspectorsUI/VKTChangedObjects.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/Foundation/ObjectValue.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// An entity of a class not tested here gives an empty list. The other link getters do the same, so
// collectLinks() can call any pair of them on any inspected entity.
VKTLink::DirectedLinks linksFromTags(VKTEntity *entity)
{
    if (auto *quotation = dynamic_cast<VKTQuotation *>(entity))
        return quotation->sortedDirectedLinksFromTags();
    if (auto *tag = dynamic_cast<VKTTag *>(entity))
        return tag->sortedDirectedLinksFromTags();
    return {};
}

VKTLink::DirectedLinks linksToTags(VKTEntity *entity)
{
    if (auto *tag = dynamic_cast<VKTTag *>(entity))
        return tag->sortedDirectedLinksToTags();
    if (auto *memo = dynamic_cast<VKTMemo *>(entity))
        return memo->sortedDirectedLinksToTags();
    return {};
}

VKTLink::DirectedLinks linksFromMemos(VKTEntity *entity)
{
    if (auto *quotation = dynamic_cast<VKTQuotation *>(entity))
        return quotation->sortedDirectedLinksFromMemos();
    if (auto *tag = dynamic_cast<VKTTag *>(entity))
        return tag->sortedDirectedLinksFromMemos();
    if (auto *memo = dynamic_cast<VKTMemo *>(entity))
        return memo->sortedDirectedLinksFromMemos();
    return {};
}

// Answers for memos only, so with a quotation or tag inspected the memo pane's rows come from
// linksFromMemos() alone.
VKTLink::DirectedLinks linksToMemos(VKTEntity *entity)
{
    if (auto *memo = dynamic_cast<VKTMemo *>(entity))
        return memo->sortedDirectedLinksToMemos();
    return {};
}

// Answers for quotations only; a tag or memo fills the quotation pane through linksToQuotations().
VKTLink::DirectedLinks linksFromQuotations(VKTEntity *entity)
{
    if (auto *quotation = dynamic_cast<VKTQuotation *>(entity))
        return quotation->sortedDirectedLinksFromQuotations();
    return {};
}

VKTLink::DirectedLinks linksToQuotations(VKTEntity *entity)
{
    if (auto *quotation = dynamic_cast<VKTQuotation *>(entity))
        return quotation->sortedDirectedLinksToQuotations();
    if (auto *tag = dynamic_cast<VKTTag *>(entity))
        return tag->sortedDirectedLinksToQuotations();
    if (auto *memo = dynamic_cast<VKTMemo *>(entity))
        return memo->sortedDirectedLinksToQuotations();
    return {};
}

// The end a row shows of a link still stored with both ends, or null. The link is looked up
// once: a busy code's pane asks this of every one of its codings.
VKTEntity *liveTarget(const std::shared_ptr<VKTDirectedLink> &directed)
{
    VKTLink *link = directed ? directed->link() : nullptr;
    if (!link || link->isDeleted() || !link->managedObjectContext())
        return nullptr;
    VKTEntity *source = link->sourceEntity();
    VKTEntity *target = link->targetEntity();
    if (!source || !target)
        return nullptr;
    // For a link stored from A to B, the forward direction shows B and the backward one shows A,
    // so the row is the far end as seen from the inspected entity.
    return directed->forwardDirection() ? target : source;
}

} // namespace

const Platform::ObjectClass &VKTAbstractLinkInspector::staticObjectClass()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const auto info
        = Platform::ObjectClass::Builder<VKTAbstractLinkInspector>(u"VKTAbstractLinkInspector"_s)
              .build();
    return info;
}

VKTAbstractLinkInspector::VKTAbstractLinkInspector(VKTProjectController *projectController,
                                                   QObject *parent)
    : VKTEntityTableInspector(projectController, u"VKTAbstractLinkInspector"_s,
                              u"VKTAbstractLinkInspector UVI"_s, parent)
{
    setTitle(tr("Links"));
    // These names must match the strings returned by doubleActionSelector(), removeSelector() and
    // rowActions(). Subclasses get both handlers because this constructor runs before theirs.
    addActionHandler(u"selectLink:"_s, [this](QObject *sender) { selectLink(sender); });
    addActionHandler(u"deleteLinks:"_s, [this](QObject *sender) { deleteLinks(sender); });
}

VKTAbstractLinkInspector::~VKTAbstractLinkInspector() = default;

QString VKTAbstractLinkInspector::inspectorCategory() const
{
    return VKTInspectorCategoryLinks;
}

void VKTAbstractLinkInspector::updateInspectedLinks()
{
    // collectRows() calls this on every load, so a concrete pane has to override it and call
    // collectLinks().
    TAVREL_ASSERT(false, u"Abstract methods"_s);
}

QList<VKTEntity *> VKTAbstractLinkInspector::inspectedEntities() const
{
    QList<VKTEntity *> entities;
    for (const VKTSelectedObject &object : inspectedObjects()) {
        // The proposed object may be replaced by another before the cast; an element that ends up
        // without an entity gives null and is dropped.
        auto *entity
            = dynamic_cast<VKTEntity *>(inspectedObjectForProposedInspectedObject(object).object());
        // Deleted entities and those without a context are left out here, before the getters read
        // their links.
        if (entity && !entity->isDeleted() && entity->managedObjectContext())
            entities.append(entity);
    }
    return entities;
}

// Works in three steps: collect the live links with their targets, drop those the global filter
// hides, then reduce the targets to unique rows. With two links to the same tag, both stay in
// m_inspectedLinks while the table gets one row.
void VKTAbstractLinkInspector::collectLinks(LinkList first, LinkList second, VKTEntityType rowType)
{
    QList<std::pair<std::shared_ptr<VKTDirectedLink>, VKTEntity *>> links;
    for (VKTEntity *entity : inspectedEntities()) {
        for (const LinkList &list : { first, second }) {
            for (const auto &link : list(entity)) {
                // Pairing the link with its target here means the later steps need not read the
                // link's ends again.
                if (VKTEntity *target = liveTarget(link))
                    links.append({ link, target });
            }
        }
    }
    const std::shared_ptr<VKTProjectController> controller = projectController();
    // No controller or no set means that nothing is filtered, whereas a set that is present but
    // empty hides every row.
    const std::optional<QSet<VKTEntity *>> admitted = controller
        ? controller->globalFilteredEntitiesWithResultType(VKTResultTypeWithEntityType(rowType))
        : std::nullopt;
    VKTLink::DirectedLinks kept;
    QList<VKTEntity *> rows;
    QSet<const void *> seen;
    for (const auto &[link, target] : std::as_const(links)) {
        // A hidden target loses its link as well as its row, so commands on the selection cannot
        // reach links that are not shown.
        if (admitted && !admitted->contains(target))
            continue;
        kept.append(link);
        if (!seen.contains(target)) {
            seen.insert(target);
            rows.append(target);
        }
    }
    // Only the rows are sorted; the links keep the order in which they were gathered, and are
    // matched to rows by entity and not by position.
    sortRows(rows, rowType);
    // Both members are replaced, not extended, so a second collectLinks() call within one update
    // would discard the first one's result.
    m_inspectedLinks = kept;
    m_collectedRows = rows;
}

QList<VKTEntity *> VKTAbstractLinkInspector::collectRows()
{
    // Cleared up front so that an override which collects nothing gives an empty table instead of
    // the previous rows.
    m_inspectedLinks.clear();
    m_collectedRows.clear();
    updateInspectedLinks();
    return m_collectedRows;
}

bool VKTAbstractLinkInspector::changeConcernsPane(const VKTChangedObjects &changed) const
{
    // A link made, changed or deleted changes its ends too (they are reported as updated, also
    // when a merge unlinks them), so neither the changed entities' links nor the changed links'
    // ends need be read: of a notice with thousands of new codings elsewhere that would read
    // the links of every quotation it touched, and the ends of every coding, in every pane.
    // The pane's own objects are looked up in the notice's set: an inspected entity that gained
    // or lost a link, a shown link or row that changed or went away (also a link whose ends are
    // already cleared, or one that now joins other entities), any relation (the rows show them).
    if (changed.containsRelation() || changed.intersects(inspectedObjectSet()))
        return true;
    for (const auto &link : m_inspectedLinks) {
        if (link && changed.contains(link->link()))
            return true;
    }
    for (VKTEntity *entity : rowEntities()) {
        if (changed.contains(entity))
            return true;
    }
    return false;
}

// Maps rows back to every shown link that leads to them, so one selected row can give several
// links.
VKTLink::DirectedLinks
VKTAbstractLinkInspector::linksOfEntities(const QList<VKTEntity *> &entities) const
{
    QSet<const void *> targets;
    for (VKTEntity *entity : entities)
        targets.insert(entity);
    VKTLink::DirectedLinks links;
    for (const auto &link : m_inspectedLinks) {
        // The target is worked out anew because a link may have been deleted since the last load;
        // such a link gives null and is skipped.
        if (VKTEntity *target = liveTarget(link); target && targets.contains(target))
            links.append(link);
    }
    return links;
}

VKTLink::DirectedLinks VKTAbstractLinkInspector::selectedLinks() const
{
    return linksOfEntities(selectedEntities());
}

VKTLink::DirectedLinks VKTAbstractLinkInspector::selectedLinksForContextMenu() const
{
    return linksOfEntities(selectedEntitiesForContextMenu());
}

QVariantList VKTAbstractLinkInspector::selectedItems() const
{
    QVariantList items;
    // Hands out the row entities themselves, while contextMenuObjects() gives the links behind the
    // same rows.
    for (VKTEntity *entity : selectedEntitiesForContextMenu())
        items.append(Platform::objectVariant(entity));
    return items;
}

QList<Platform::Object *> VKTAbstractLinkInspector::contextMenuObjects() const
{
    QList<Platform::Object *> objects;
    // The raw pointers lean on the shared pointers in m_inspectedLinks, as the list looped over
    // here is a temporary, so they should not be kept across a reload.
    for (const auto &link : selectedLinksForContextMenu())
        objects.append(link.get());
    return objects;
}

QString VKTAbstractLinkInspector::doubleActionSelector() const
{
    return u"selectLink:"_s;
}

QString VKTAbstractLinkInspector::removeSelector() const
{
    return u"deleteLinks:"_s;
}

QStringList VKTAbstractLinkInspector::rowActions() const
{
    return { u"deleteLinks:"_s, u"delete:"_s, u"copy:"_s };
}

void VKTAbstractLinkInspector::selectLink(QObject *)
{
    const QList<VKTEntity *> entities = selectedEntities();
    // Tested before the controller is fetched, so an empty selection just beeps and never reaches
    // the assertion below.
    if (entities.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    // The local shared pointer keeps the controller alive for the whole loop of open calls.
    const std::shared_ptr<VKTProjectController> controller = projectController();
    TAVREL_ASSERT(controller != nullptr, u"No project controller available"_s);
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(controller.get());
    // A controller that is closed or has no windowed form counts as an ordinary refusal with a
    // beep, unlike a missing one, which is asserted.
    if (!windowed || controller->isClosed()) {
        Platform::Application::shared().beep();
        return;
    }
    // Opens every selected row in turn, not just the first. A new row type needs its own branch
    // here, or it falls through to the assertion.
    for (VKTEntity *entity : entities) {
        if (auto *document = dynamic_cast<VKTDocument *>(entity))
            windowed->openDocument(document, true);
        else if (auto *quotation = dynamic_cast<VKTQuotation *>(entity))
            windowed->openQuotation(quotation, true);
        else if (auto *tag = dynamic_cast<VKTTag *>(entity))
            windowed->openTag(tag);
        else if (auto *memo = dynamic_cast<VKTMemo *>(entity))
            windowed->openMemo(memo, true);
        else if (auto *network = dynamic_cast<VKTNetwork *>(entity))
            windowed->openNetwork(network, true);
        else
            TAVREL_ASSERT(false, u"Unable to handle open entity %1"_s.arg(entity->description()));
    }
}

void VKTAbstractLinkInspector::deleteLinks(QObject *)
{
    const VKTLink::DirectedLinks links = selectedLinks();
    QList<VKTLink *> stored;
    // When both ends of a link are inspected, its two directions can appear as separate directed
    // links over the same VKTLink. Selecting both rows must still pass that link to the action
    // once.
    QSet<const void *> seen;
    for (const auto &directed : links) {
        // Needs no null test on directed, since linksOfEntities() keeps only links for which
        // liveTarget() found an entity.
        VKTLink *link = directed->link();
        if (link && !seen.contains(link)) {
            seen.insert(link);
            stored.append(link);
        }
    }
    if (stored.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    // All links go into a single action, so the deletion is performed as one step and not link by
    // link.
    VKTActions::performActionFromInterface(this, std::make_shared<VKTUnlinkEntitiesAction>(stored));
}

// --- The kinds ---

VKTTagLinkInspector::VKTTagLinkInspector(VKTProjectController *projectController, QObject *parent)
    : VKTAbstractLinkInspector(projectController, parent)
{
    setTitle(tr("Codings"));
}

const Platform::ObjectClass &VKTTagLinkInspector::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTTagLinkInspector>(u"VKTTagLinkInspector"_s).build();
    return info;
}

void VKTTagLinkInspector::updateInspectedLinks()
{
    // One quotation among the inspected entities is enough: a quotation with a memo gives
    // "Codings", a memo alone "Linked Codes". The title is set on every load because the selection
    // may change kind, so the constructor's title lasts only until then.
    bool quotation = false;
    for (VKTEntity *entity : inspectedEntities())
        quotation = quotation || dynamic_cast<VKTQuotation *>(entity);
    setTitle(quotation ? tr("Codings") : tr("Linked Codes"));
    collectLinks(&linksFromTags, &linksToTags, VKTEntityTypeTag);
}

VKTMemoLinkInspector::VKTMemoLinkInspector(VKTProjectController *projectController, QObject *parent)
    : VKTAbstractLinkInspector(projectController, parent)
{
    setTitle(tr("Linked Memos"));
}

const Platform::ObjectClass &VKTMemoLinkInspector::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTMemoLinkInspector>(u"VKTMemoLinkInspector"_s).build();
    return info;
}

void VKTMemoLinkInspector::updateInspectedLinks()
{
    // The title fits every kind of inspected entity, so unlike the other two panes this one need
    // not look at them first.
    collectLinks(&linksFromMemos, &linksToMemos, VKTEntityTypeMemo);
}

VKTQuotationLinkInspector::VKTQuotationLinkInspector(VKTProjectController *projectController,
                                                     QObject *parent)
    : VKTAbstractLinkInspector(projectController, parent)
{
    setTitle(tr("Linked Quotations"));
}

const Platform::ObjectClass &VKTQuotationLinkInspector::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTQuotationLinkInspector>(u"VKTQuotationLinkInspector"_s)
              .build();
    return info;
}

void VKTQuotationLinkInspector::updateInspectedLinks()
{
    // A single tag among the inspected entities switches the title to "Coded Quotations". This
    // affects the title only; the same two getters are used either way.
    bool code = false;
    for (VKTEntity *entity : inspectedEntities())
        code = code || dynamic_cast<VKTTag *>(entity);
    setTitle(code ? tr("Coded Quotations") : tr("Linked Quotations"));
    collectLinks(&linksFromQuotations, &linksToQuotations, VKTEntityTypeQuotation);
}
