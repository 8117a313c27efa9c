// The document editor's coding, copy and delete commands and their validation.

#include "EditorsUI/VKTDocumentEditorArea.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/NSString+VKTAdditions.h"
#include "EditingActions/VKTCreateQuotationAndTagsAndLinkToQuotationsAction.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "EditingActions/VKTCreateSynchroListEntryAction.h"
#include "EditingActions/VKTCreateTagsAndLinkToQuotationsAction.h"
#include "EditingActions/VKTCreateTestQuotationsAction.h"
#include "EditingActions/VKTDeleteQuotationsAction.h"
#include "EditingActions/VKTDeleteSynchroListEntriesAction.h"
#include "EditingActions/VKTExportDocumentsAction.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditingActions/VKTModifyTestQuotationsAction.h"
#include "EditingActions/VKTUnlinkEntitiesAction.h"
#include "EditorsUI/EditorsUILogging.h"
#include "EditorsUI/Printing/VKTDocumentPrintingAccessoryController.h"
#include "EditorsUI/Printing/VKTDocumentPrintingView.h"
#include "EditorsUI/VKTCommentPopover.h"
#include "EditorsUI/VKTSynchroListController.h"
#include "Externals/WZFoundation/Sheet/NSSavePanel+WZBlocks.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitViewItem.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "MarginUI/VKTAnnotationView.h"
#include "MarginUI/VKTSubAnnotationView.h"
#include "MarginUI/VKTTrackView.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/PrintOperation.h"
#include "Platform/AppKit/ScrollView.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/WeakRef.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTQuotation+VKTContent.h"
#include "PreviewsUI/VKTPreviewPopoverContentController.h"
#include "ProjectControllerUI/VKTPopoverController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;

namespace {

void beep()
{
    Platform::Application::shared().beep();
}

bool completed(const VKTActionResultPtr &result)
{
    return result && result->hasCompleted();
}

QString cleaned(const QString &text)
{
    return VKTAdditions::vkt_stringByRemovingLineBreaksAndTrimmingWhitespace(text);
}

QList<Platform::ManagedObject *> managedObjects(const QList<VKTQuotation *> &quotations)
{
    return { quotations.begin(), quotations.end() };
}

} // namespace

void VKTDocumentEditorArea::registerCommands()
{
    const auto command = [this](void (VKTDocumentEditorArea::*member)(QObject *)) {
        return [this, member](QObject *sender) { (this->*member)(sender); };
    };
    addActionHandler(u"newQuotationFromSelection:"_s,
                     command(&VKTDocumentEditorArea::newQuotationFromSelection));
    addActionHandler(u"assignTags:"_s, command(&VKTDocumentEditorArea::assignTags));
    addActionHandler(u"newTestQuotations:"_s, command(&VKTDocumentEditorArea::newTestQuotations));
    addActionHandler(u"modifyTestQuotations:"_s,
                     command(&VKTDocumentEditorArea::modifyTestQuotations));
    addActionHandler(u"assignTagsAgain:"_s, command(&VKTDocumentEditorArea::assignTagsAgain));
    addActionHandler(u"assignTagInVivo:"_s, command(&VKTDocumentEditorArea::assignTagInVivo));
    addActionHandler(u"copy:"_s, command(&VKTDocumentEditorArea::copy));
    addActionHandler(u"delete:"_s, command(&VKTDocumentEditorArea::deleteSelection));
    addActionHandler(u"deleteBackward:"_s, command(&VKTDocumentEditorArea::deleteSelection));
    addActionHandler(u"deleteForward:"_s, command(&VKTDocumentEditorArea::deleteSelection));
    addActionHandler(u"deselectAll:"_s, command(&VKTDocumentEditorArea::deselectAll));
    addActionHandler(u"toggleMargin:"_s, command(&VKTDocumentEditorArea::toggleMargin));
    addActionHandler(u"openSelectedEntitiesInBrowser:"_s,
                     command(&VKTDocumentEditorArea::openSelectedEntitiesInBrowser));
    addActionHandler(u"openSelectedLinkInBrowser:"_s,
                     command(&VKTDocumentEditorArea::openSelectedLinkInBrowser));
    addActionHandler(u"openSelectedLinkRelationInBrowser:"_s,
                     command(&VKTDocumentEditorArea::openSelectedLinkRelationInBrowser));
    addActionHandler(u"editComment:"_s, command(&VKTDocumentEditorArea::editComment));
    addActionHandler(u"exportDocuments:"_s, command(&VKTDocumentEditorArea::exportDocuments));
    addActionHandler(u"toggleSynchroList:"_s, command(&VKTDocumentEditorArea::toggleSynchroList));
    addActionHandler(u"addSynchroListEntry:"_s,
                     command(&VKTDocumentEditorArea::addSynchroListEntry));
    addActionHandler(u"printDocument:"_s, command(&VKTDocumentEditorArea::printDocument));
}

void VKTDocumentEditorArea::newQuotationFromSelection(QObject *)
{
    if (!hasTemporarySelection()) {
        beep();
        return;
    }
    auto action = std::make_shared<VKTCreateQuotationsAction>(
        m_selectedLayer, QList<VKTLocatorPtr> { temporarySelectionLocator() });
    if (completed(VKTActions::performActionFromInterface(this, action)))
        setSelectedQuotations(action->quotations());
}

void VKTDocumentEditorArea::codeSelectedPassage(const VKTLocatorPtr &locator,
                                                const QStringList &names, bool inVivo)
{
    auto action = std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
        m_selectedLayer, QList<VKTLocatorPtr> { locator }, names);
    action->setInVivoCoding(inVivo);
    if (completed(VKTActions::performActionFromInterface(this, action)))
        setSelectedQuotations(action->quotations());
}

void VKTDocumentEditorArea::codeQuotation(VKTQuotation *quotation, const QStringList &names,
                                          bool inVivo)
{
    auto action = std::make_shared<VKTCreateTagsAndLinkToQuotationsAction>(
        quotation->layer()->document()->project(), names, QList<VKTQuotation *> { quotation });
    action->setInVivoCoding(inVivo);
    VKTActions::performActionFromInterface(this, action);
}

void VKTDocumentEditorArea::assignTags(QObject *)
{
    const bool temporary = hasTemporarySelection();
    if (!temporary && m_selectedQuotations.isEmpty()) {
        beep();
        return;
    }
    // The names code the selection as it was when the sheet opened; what went meanwhile is left
    // out.
    const VKTLocatorPtr locator = temporary ? temporarySelectionLocator() : nullptr;
    const Platform::WeakRef<VKTLayer> layer(m_selectedLayer);
    const Platform::WeakRef<VKTProject> project(m_document->project());
    QList<Platform::WeakRef<VKTQuotation>> quotations;
    for (VKTQuotation *quotation : std::as_const(m_selectedQuotations))
        quotations.append(quotation);
    const QPointer<VKTDocumentEditorArea> self(this);
    m_projectController->showAddCodingSheet([self, temporary, locator, layer, project,
                                             quotations](const QStringList &names) {
        if (!self || names.isEmpty())
            return;
        if (temporary) {
            if (VKTLayer *selectedLayer = layer.get()) {
                auto action = std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
                    selectedLayer, QList<VKTLocatorPtr> { locator }, names);
                if (completed(VKTActions::performActionFromInterface(self, action)))
                    self->setSelectedQuotations(action->quotations());
            }
            return;
        }
        QList<VKTQuotation *> live;
        for (const auto &quotation : quotations) {
            if (VKTQuotation *object = quotation.get(); object && !object->isDeleted())
                live.append(object);
        }
        if (project.get() && !live.isEmpty())
            VKTActions::performActionFromInterface(
                self,
                std::make_shared<VKTCreateTagsAndLinkToQuotationsAction>(project.get(), names,
                                                                         live));
    });
}

bool VKTDocumentEditorArea::canCreateTestQuotations() const
{
    const QString type = m_document->rendererType();
    return m_selectedLayer && (type == VKTRendererTypePDF || type == VKTRendererTypeText);
}

bool VKTDocumentEditorArea::canModifyTestQuotations() const
{
    return m_selectedLayer && m_document->rendererType() == VKTRendererTypePDF;
}

void VKTDocumentEditorArea::newTestQuotations(QObject *)
{
    // The action holds only for the documents it can fill.
    if (!canCreateTestQuotations()) {
        beep();
        return;
    }
    VKTActions::performActionFromInterface(
        this, std::make_shared<VKTCreateTestQuotationsAction>(m_selectedLayer));
}

void VKTDocumentEditorArea::modifyTestQuotations(QObject *)
{
    if (!canModifyTestQuotations()) {
        beep();
        return;
    }
    VKTActions::performActionFromInterface(
        this, std::make_shared<VKTModifyTestQuotationsAction>(m_selectedLayer));
}

void VKTDocumentEditorArea::assignTagsAgain(QObject *)
{
    const QStringList names
        = VKTLinkTagsToQuotationsAction::lastUsedTagNames().value_or(QStringList());
    if (names.isEmpty())
        return;
    if (hasTemporarySelection())
        codeSelectedPassage(temporarySelectionLocator(), names, false);
    else if (m_selectedQuotations.size() == 1)
        codeQuotation(m_selectedQuotations.first(), names, false);
    else
        beep();
}

void VKTDocumentEditorArea::assignTagInVivo(QObject *)
{
    if (hasTemporarySelection()) {
        const VKTLocatorPtr locator = temporarySelectionLocator();
        const QString text = VKTDocumentView::textContentForLocator(m_document, locator.get());
        // The code is named with the text as selected, spaces included.
        if (text.isEmpty())
            beep();
        else
            codeSelectedPassage(locator, { text }, true);
        return;
    }
    const QString text = m_selectedQuotations.size() == 1
        ? VKTQuotationView::textContent(*m_selectedQuotations.first())
        : QString();
    if (text.isEmpty())
        beep();
    else
        codeQuotation(m_selectedQuotations.first(), { cleaned(text) }, true);
}

void VKTDocumentEditorArea::copy(QObject *)
{
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::generalPasteboard();
    if (hasTemporarySelection()) {
        const VKTLocatorPtr locator = temporarySelectionLocator();
        const QString text = VKTDocumentView::textContentForLocator(m_document, locator.get());
        if (text.isEmpty()) {
            beep();
            return;
        }
        pasteboard->declareTypes({ Platform::PasteboardTypeString });
        pasteboard->setString(text, Platform::PasteboardTypeString);
        return;
    }
    if (!m_selectedQuotations.isEmpty()) {
        pasteboard->clearContents();
        VKTManagedObjectPasteboardSupport::putEntities(
            QList<VKTEntity *>(m_selectedQuotations.begin(), m_selectedQuotations.end()),
            pasteboard);
        if (m_selectedQuotations.size() == 1) {
            // Plain text pastes the quoted passage instead of the quotation's name.
            const QString text = VKTQuotationView::textContent(*m_selectedQuotations.first());
            if (!text.isEmpty())
                pasteboard->setString(text, Platform::PasteboardTypeString);
        }
        return;
    }
    if (!m_selectedQuotationAssociations.isEmpty()) {
        QList<VKTEntity *> targets;
        for (const auto &association : m_selectedQuotationAssociations) {
            if (auto *entity = dynamic_cast<VKTEntity *>(association->target()))
                targets.append(entity);
        }
        pasteboard->clearContents();
        VKTManagedObjectPasteboardSupport::putEntities(targets, pasteboard);
        return;
    }
    beep();
}

QList<std::shared_ptr<VKTDirectedLink>> VKTDocumentEditorArea::selectedDirectedLinks() const
{
    QList<std::shared_ptr<VKTDirectedLink>> links;
    for (const auto &association : m_selectedQuotationAssociations) {
        if (auto link = std::dynamic_pointer_cast<VKTDirectedLink>(association))
            links.append(link);
    }
    return links;
}

void VKTDocumentEditorArea::deleteSelection(QObject *sender)
{
    if (!m_selectedQuotations.isEmpty()) {
        if (completed(VKTActions::performActionFromInterface(
                this, std::make_shared<VKTDeleteQuotationsAction>(m_selectedQuotations)))) {
            setSelectedQuotations({});
            setHighlightedQuotation(nullptr);
        }
        return;
    }
    const QList<std::shared_ptr<VKTDirectedLink>> links = selectedDirectedLinks();
    if (links.isEmpty()) {
        if (m_selectedSynchroListEntries.isEmpty()) {
            beep();
            return;
        }
        // The command's own sender goes with the usage event.
        VKTPerformOptions options;
        options.sender = dynamic_cast<const Platform::Object *>(sender);
        if (completed(VKTActions::performActionFromInterface(
                this,
                std::make_shared<VKTDeleteSynchroListEntriesAction>(m_selectedSynchroListEntries),
                options))) {
            setSelectedSynchroListEntries({});
            setHighlightedSynchroListEntry(nullptr);
        }
        return;
    }
    if (links.size() != 1) {
        beep();
        return;
    }
    const std::shared_ptr<VKTDirectedLink> &selected = links.first();
    auto *quotation = dynamic_cast<VKTQuotation *>(selected->source());
    if (!quotation || !selected->link()) {
        beep();
        return;
    }
    // The label that takes the selection: the next in the quotation's label order, else the
    // previous one.
    VKTLink::DirectedLinks order = quotation->sortedDirectedLinksFromTags();
    order += quotation->sortedDirectedLinksFromMemos();
    order += quotation->sortedDirectedLinksFromQuotations();
    order += quotation->sortedDirectedLinksToQuotations();
    std::shared_ptr<VKTDirectedLink> next;
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (!order.at(i)->isEqual(*selected))
            continue;
        if (i + 1 < order.size())
            next = order.at(i + 1);
        else if (i > 0)
            next = order.at(i - 1);
        break;
    }
    if (!completed(VKTActions::performActionFromInterface(
            this,
            std::make_shared<VKTUnlinkEntitiesAction>(QList<VKTLink *> { selected->link() }))))
        return;
    if (next) {
        setSelectedQuotationAssociations({ next });
    } else {
        setSelectedQuotationAssociations({});
        setSelectedQuotations({ quotation });
    }
}

void VKTDocumentEditorArea::deselectAll(QObject *)
{
    setSelectedQuotations({});
    setSelectedQuotationAssociations({});
    setSelectedSynchroListEntries({});
}

void VKTDocumentEditorArea::toggleMargin(QObject *)
{
    if (!m_splitView || !m_marginItem)
        return;
    if (isMarginCollapsed())
        m_splitView->uncollapseItem(m_marginItem.get());
    else
        m_splitView->collapseItem(m_marginItem.get());
}

void VKTDocumentEditorArea::openSelectedEntitiesInBrowser(QObject *)
{
    if (!m_selectedQuotations.isEmpty()) {
        m_projectController->openQuotationsInBrowser(managedObjects(m_selectedQuotations));
        return;
    }
    for (const auto &association : m_selectedQuotationAssociations) {
        auto *entity = dynamic_cast<VKTEntity *>(association->target());
        if (!entity)
            continue;
        const QList<Platform::ManagedObject *> one { entity };
        switch (entity->entityType()) {
        case VKTEntityTypeDocument:
            m_projectController->openDocumentsInBrowser(one);
            break;
        case VKTEntityTypeQuotation:
            m_projectController->openQuotationsInBrowser(one);
            break;
        case VKTEntityTypeMemo:
            m_projectController->openMemosInBrowser(one);
            break;
        case VKTEntityTypeTag:
            m_projectController->openTagsInBrowser(one);
            break;
        case VKTEntityTypeNetwork:
            m_projectController->openNetworksInBrowser(one);
            break;
        default:
            break;
        }
    }
}

namespace {

// The selected links' objects (their links or their relations, as \a objectOf answers; none
// skipped) and their common type; none, after a beep, when the types differ; none without links.
std::optional<std::pair<VKTLinkType, QList<Platform::ManagedObject *>>> objectsOfSelectedLinks(
    const QList<std::shared_ptr<VKTDirectedLink>> &links,
    const std::function<Platform::ManagedObject *(const VKTDirectedLink &)> &objectOf)
{
    if (links.isEmpty())
        return std::nullopt;
    const VKTLinkType type = links.first()->linkType();
    QList<Platform::ManagedObject *> objects;
    for (const auto &link : links) {
        if (link->linkType() != type) {
            beep();
            return std::nullopt;
        }
        if (Platform::ManagedObject *object = objectOf(*link))
            objects.append(object);
    }
    return std::make_pair(type, objects);
}

} // namespace

void VKTDocumentEditorArea::openSelectedLinkInBrowser(QObject *)
{
    openSelectedLinks([](const VKTDirectedLink &link) { return link.link(); },
                      &VKTWindowedProjectController::openQuotationQuotationLinksInBrowser,
                      &VKTWindowedProjectController::openTagTagLinksInBrowser);
}

void VKTDocumentEditorArea::openSelectedLinkRelationInBrowser(QObject *)
{
    openSelectedLinks([](const VKTDirectedLink &link) { return link.relation(); },
                      &VKTWindowedProjectController::openQuotationQuotationLinkRelationsInBrowser,
                      &VKTWindowedProjectController::openTagTagLinkRelationsInBrowser);
}

void VKTDocumentEditorArea::openSelectedLinks(
    const std::function<Platform::ManagedObject *(const VKTDirectedLink &)> &objectOf,
    LinkBrowser quotationQuotation, LinkBrowser tagTag)
{
    const auto objects = objectsOfSelectedLinks(selectedDirectedLinks(), objectOf);
    if (!objects)
        return;
    if (objects->first == VKTLinkTypeQuotationQuotation)
        (m_projectController->*quotationQuotation)(objects->second);
    else if (objects->first == VKTLinkTypeTagTag)
        (m_projectController->*tagTag)(objects->second);
}

bool VKTDocumentEditorArea::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    const bool temporary = hasTemporarySelection();
    const auto selectedText = [this] {
        const VKTLocatorPtr locator = temporarySelectionLocator();
        return VKTDocumentView::textContentForLocator(m_document, locator.get());
    };
    if (action == u"delete:"_s || action == u"deselectAll:"_s)
        return !m_selectedQuotations.isEmpty() || !m_selectedQuotationAssociations.isEmpty()
            || !m_selectedSynchroListEntries.isEmpty();
    if (action == u"newQuotationFromSelection:"_s)
        return temporary;
    if (action == u"assignTags:"_s)
        return temporary || !m_selectedQuotations.isEmpty();
    if (action == u"assignTagsAgain:"_s)
        return (temporary || !m_selectedQuotations.isEmpty())
            && !VKTLinkTagsToQuotationsAction::lastUsedTagNames().value_or(QStringList()).isEmpty();
    if (action == u"assignTagInVivo:"_s) {
        if (temporary)
            return !cleaned(selectedText()).isEmpty();
        if (m_selectedQuotations.size() != 1)
            return false;
        VKTQuotation *quotation = m_selectedQuotations.first();
        const VKTLocatorPtr locator = locatorForQuotation(quotation);
        return !cleaned(VKTQuotationView::textContentForLocator(*quotation, locator.get()))
                    .isEmpty();
    }
    if (action == u"newTestQuotations:"_s)
        return canCreateTestQuotations();
    if (action == u"modifyTestQuotations:"_s)
        return canModifyTestQuotations();
    if (action == u"copy:"_s) {
        if (temporary)
            return !selectedText().isEmpty();
        return !m_selectedQuotations.isEmpty() || !m_selectedQuotationAssociations.isEmpty();
    }
    if (action == u"toggleMargin:"_s) {
        auto *window = view() ? qobject_cast<Platform::Window *>(view()->window()) : nullptr;
        const bool key = window && window->isKeyWindow();
        item.setHidden(!key);
        item.setTitle(isMarginCollapsed() ? tr("Show Margin") : tr("Hide Margin"));
        return key;
    }
    if (action == u"exportDocuments:"_s)
        return true;
    if (action == u"editComment:"_s)
        return m_selectedQuotationAssociations.size() == 1 || m_selectedQuotations.size() == 1;
    if (action == u"toggleSynchroList:"_s)
        return !m_document->synchroLists().isEmpty();
    if (action == u"addSynchroListEntry:"_s)
        return m_currentSynchroList;
    return VKTArea::validateUserInterfaceItem(item);
}

// --- Comment, export and transcripts ---------------------------------------------------------

QWidget *VKTDocumentEditorArea::anchorViewForQuotationPopover(VKTQuotation *quotation) const
{
    TAVREL_PARAMETER_ASSERT(quotation);
    if (quotation && m_marginView) {
        if (QWidget *track = m_marginView->trackViewForQuotation(quotation))
            return track;
    }
    return m_documentView;
}

void VKTDocumentEditorArea::setPopoverController(std::unique_ptr<VKTPopoverController> controller)
{
    // The popover shown before goes with its controller.
    if (m_popoverController)
        m_popoverController->disposePopover();
    m_popoverController = std::move(controller);
}

void VKTDocumentEditorArea::editComment(QObject *)
{
    VKTQuotation *quotation
        = m_selectedQuotations.isEmpty() ? nullptr : m_selectedQuotations.first();
    QWidget *anchor = nullptr;
    VKTEntity *entity = quotation;
    if (!quotation && !m_selectedQuotationAssociations.isEmpty()) {
        const VKTMarginView::LabelObject &label = m_selectedQuotationAssociations.first();
        entity = dynamic_cast<VKTEntity *>(label->target());
        if (m_marginView)
            anchor = m_marginView->viewForEntityAssociation(label);
    }
    if (!entity || !entity->hasCommentsRelationship())
        return;
    setPopoverController(
        VKTCommentPopover::createPopoverControllerForEntity(entity, m_projectController));
    if (quotation)
        anchor = anchorViewForQuotationPopover(quotation);
    // A margin out of sight (collapsed) cannot hold the popover: the document view does.
    if (!anchor || !anchor->isVisible())
        anchor = m_documentView;
    if (m_popoverController && anchor)
        m_popoverController->presentPopoverFromView(
            anchor, Platform::Rect(0, 0, anchor->width(), anchor->height()));
}

void VKTDocumentEditorArea::marginViewDidDoubleClickQuotation(VKTMarginView *,
                                                              VKTQuotation *quotation)
{
    if (!quotation || !m_marginView)
        return;
    QWidget *anchor = m_marginView->annotationViewForQuotation(quotation);
    setPopoverController(
        VKTCommentPopover::createPopoverControllerForEntity(quotation, m_projectController));
    if (m_popoverController && anchor)
        m_popoverController->presentPopoverFromView(
            anchor, Platform::Rect(0, 0, anchor->width(), anchor->height()));
}

void VKTDocumentEditorArea::marginViewDidDoubleClickQuotationAssociation(
    VKTMarginView *, const std::shared_ptr<VKTEntityAssociation> &association)
{
    TAVREL_ASSERT(m_projectController, u"No project controller available"_s);
    auto *target = association ? dynamic_cast<VKTEntity *>(association->target()) : nullptr;
    if (!target || !m_projectController || !m_marginView)
        return;
    const VKTEntityType type = target->entityType();
    // Quotations and memos named by a label are previewed; anything else shows its comment.
    if (type == VKTEntityTypeQuotation || type == VKTEntityTypeMemo)
        setPopoverController(VKTPreviewPopoverContentController::createPopoverControllerForEntity(
            target, m_projectController));
    else if (target->hasCommentsRelationship())
        setPopoverController(
            VKTCommentPopover::createPopoverControllerForEntity(target, m_projectController));
    else
        return;
    QWidget *anchor = m_marginView->viewForEntityAssociation(association);
    if (m_popoverController && anchor)
        m_popoverController->presentPopoverFromView(
            anchor, Platform::Rect(0, 0, anchor->width(), anchor->height()));
}

void VKTDocumentEditorArea::exportDocuments(QObject *sender)
{
    auto panel = std::make_shared<Platform::OpenPanel>();
    panel->setCanChooseFiles(false);
    panel->setCanChooseDirectories(true);
    panel->setCanCreateDirectories(true);
    panel->setAllowsMultipleSelection(false);
    panel->setTitle(tr("Export Documents"));
    panel->setPrompt(tr("Export"));
    panel->setMessage(tr("Choose folder for export"));
    auto *window = view() ? qobject_cast<Platform::Window *>(view()->window()) : nullptr;
    const QPointer<VKTDocumentEditorArea> self(this);
    const QPointer<QObject> from(sender);
    WZBlocks::wz_beginSheetModalForWindow(
        *panel, window, [self, panel, from](Platform::ModalResponse response) {
            if (!self || response != Platform::ModalResponseOK || panel->path().isEmpty()
                || !self->m_document || self->m_document->isDeleted())
                return;
            VKTPerformOptions options;
            options.sender = dynamic_cast<const Platform::Object *>(from.data());
            VKTActions::performActionFromInterface(
                self,
                std::make_shared<VKTExportDocumentsAction>(
                    QList<VKTDocument *> { self->m_document }, QUrl::fromLocalFile(panel->path())),
                options);
        });
}

void VKTDocumentEditorArea::toggleSynchroList(QObject *)
{
    if (!dynamic_cast<VKTSynchroListControllerDelegate *>(this))
        return;
    if (const std::shared_ptr<VKTSynchroListController> controller
        = m_currentSynchroListController) {
        controller->detachAllEditors();
        return;
    }
    const QList<VKTSynchroList *> lists = m_document->synchroLists();
    if (!lists.isEmpty())
        openSynchroList(lists.first());
}

void VKTDocumentEditorArea::addSynchroListEntry(QObject *sender)
{
    auto *self = dynamic_cast<VKTSynchroListControllerDelegate *>(this);
    const std::shared_ptr<VKTSynchroListController> controller = m_currentSynchroListController;
    const VKTLocatorPtr own = currentLocator();
    if (!self || !controller || !own) {
        beep();
        return;
    }
    // The last other editor in the controller's order decides.
    VKTLocatorPtr other;
    for (VKTSynchroListControllerDelegate *editor : controller->attachedDocumentEditors()) {
        if (editor != self)
            other = editor->synchroListCurrentLocator();
    }
    VKTSynchroList *list = m_currentSynchroList;
    if (!other || !list) {
        beep();
        return;
    }
    // Locator 1 always belongs to the list's first document.
    const QList<VKTDocument *> documents = list->documents();
    const bool first = !documents.isEmpty() && documents.first() == m_document;
    const auto action = std::make_shared<VKTCreateSynchroListEntryAction>(list, first ? own : other,
                                                                          first ? other : own);
    VKTPerformOptions options;
    options.sender = dynamic_cast<const Platform::Object *>(sender);
    if (completed(VKTActions::performActionFromInterface(this, action, options)))
        controller->selectSynchroListEntries({ action->synchroListEntry() });
}

// --- Printing ---------------------------------------------------------------------------------

void VKTDocumentEditorArea::loadPrintingView()
{
    TAVREL_LOG(lcEditorsUI, Info).noquote()
        << u"Abstract method %1"_s.arg(QLatin1StringView(Q_FUNC_INFO));
    TAVREL_ASSERT(false, u"unrecognized selector loadPrintingView"_s);
}

void VKTDocumentEditorArea::loadDocumentViewForPrint()
{
    TAVREL_LOG(lcEditorsUI, Info).noquote()
        << u"Abstract method %1"_s.arg(QLatin1StringView(Q_FUNC_INFO));
    TAVREL_ASSERT(false, u"unrecognized selector loadDocumentViewForPrint"_s);
}

void VKTDocumentEditorArea::loadMarginViewForPrint()
{
    auto margin = std::make_unique<VKTMarginView>(Platform::Rect(0, 0, 100, 100));
    margin->setAttribute(Qt::WA_DontShowOnScreen);
    margin->setFlipped(true);
    margin->setManagedObjectContext(m_document->managedObjectContext()->weak_from_this().lock());
    margin->setDataSource(this);
    margin->setQuotations(m_currentQuotations);
    if (Platform::ScrollView *scroll = margin->scrollView()) {
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    m_marginViewForPrint = std::move(margin);
}

void VKTDocumentEditorArea::setPrintingView(std::unique_ptr<VKTDocumentPrintingView> view)
{
    m_printingView = std::move(view);
}

void VKTDocumentEditorArea::printDocument(QObject *sender)
{
    TAVREL_LOG(lcEditorsUI, Info).noquote() << u"%1  %2"_s.arg(
        QLatin1StringView(Q_FUNC_INFO), sender ? sender->objectName() : u"(null)"_s);
    loadPrintingView();
    if (!m_printingView)
        return;
    m_printOperation = Platform::PrintOperation::printOperationWithView(
        m_printingView.get(), m_printingView->initialPrintInfo());
    Platform::PrintOperation *operation = m_printOperation.get();
    operation->setJobTitle(
        u"%1 - %2"_s.arg(m_projectController->displayName(), m_document->name()));
    if (m_printingView->usesAccessoryView()) {
        auto *accessory = new VKTDocumentPrintingAccessoryController;
        accessory->setRepresentedObject(&operation->printInfo());
        QObject::connect(accessory, &VKTDocumentPrintingAccessoryController::previewNeedsUpdate,
                         accessory, [operation] { operation->updatePreview(); });
        operation->addAccessoryView(accessory);
        m_printingView->setAccessoryController(accessory);
    }
    VKTMetricsEvent().postWithEventName(VKTMetricsPrintDocumentEventName, {}, {}, className(),
                                        dynamic_cast<Platform::Object *>(sender));
    QPointer<VKTDocumentEditorArea> self(this);
    operation->runOperationModalForWindow(
        m_projectController->windowForSheet(), [self, operation](bool printed) {
            if (self)
                self->cleanUpAfterPrintOperationDidRun(operation, printed);
        });
}

void VKTDocumentEditorArea::cleanUpAfterPrintOperationDidRun(Platform::PrintOperation *operation,
                                                             bool)
{
    if (operation != m_printOperation.get())
        return;
    if (m_marginViewForPrint)
        m_marginViewForPrint->setDataSource(nullptr);
    // The operation calls this from its own completion: it goes after that returned, or with the
    // queued call when the editor goes first and the call never runs.
    if (m_printOperation) {
        std::shared_ptr<Platform::PrintOperation> done(m_printOperation.release());
        QMetaObject::invokeMethod(
            this, [done] {}, Qt::QueuedConnection);
    }
    m_printingView.reset();
    m_documentViewForPrint = nullptr;
    m_marginViewForPrint.reset();
}
