#pragma once

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Areas/VKTArea.h"
#include "Editors/VKTShadowLocatorMap.h"
#include "EntityListsUI/VKTGlobalFilterEditing.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitView.h"
#include "MarginUI/VKTMarginView.h"
#include "Platform/Foundation/EdgeInsets.h"
#include "ProjectControllerUI/VKTEditorAreas.h"

#include <QPointer>

#include <algorithm>
#include <functional>

class VKTDirectedLink;
class VKTDocumentPrintingView;
class VKTDocument;
class VKTLayer;
class VKTPlaceholderView;
class VKTPopoverController;
class VKTQuotation;
class VKTSynchroList;
class VKTSynchroListEntry;
class VKTSynchroListController;
class VKTWindowedProjectController;
class WZActionBarItem;
class WZPrioritySplitViewItem;

namespace Platform {
class ManagedObject;
class PrintOperation;
class ToolbarItem;
class UserInterfaceItem;
} // namespace Platform

// Element by element: QList's own comparison hands memcmp a null pointer for an empty list that
// was never allocated, which the sanitizers rightly refuse.
template<typename T> bool VKTSameList(const QList<T> &a, const QList<T> &b)
{
    return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin());
}

/*!
    \brief The common base of the document editors: one document in a project window's tab area,
    its document view beside the coding margin in a priority split view, the selected layer and
    its quotations, the selection, the restorable layout and the shadow locators.

    The view: a white 600 × 250 view; a split view (vertical, level 2) fills it, the document
    pane (min 300, priority 0, not collapsible) left, the margin (min 100, priority 1,
    collapsible) right; the first division gives the document min(500, width − 100). Subclasses
    supply the document view (loadDocumentViewForScreenWithFrame()) and the margin's location
    ranges.

    Restorable state: "MarginCollapsed" (always), "MarginPosition" (only while the margin shows),
    "Margin" (the margin's own state). A restored position that is not a number, negative or
    beyond the split view is ignored.

    The layer shown is the first in creation-date, then name order that has quotations (else the
    first); currentQuotations() are its quotations in the same order, and the selection keeps
    only current quotations. Both follow the document's context.

    \note Main thread.
*/
class VKTDocumentEditorArea : public VKTArea,
                              public VKTDocumentEditor,
                              public VKTActiveEntitiesHolding,
                              public VKTMarginViewDataSource,
                              public VKTMarginViewDelegate,
                              public VKTEntityContextMenuProviding,
                              public VKTConcreteEntityFilterEditorAreaDelegate,
                              public WZPrioritySplitViewDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTDocumentEditorArea, VKTArea)

public:
    // Hard assertions on a null \a document or \a projectController.
    VKTDocumentEditorArea(VKTDocument *document, VKTWindowedProjectController *projectController,
                          QObject *parent = nullptr);
    ~VKTDocumentEditorArea() override;

    VKTDocument *document() const override { return m_document; }
    VKTWindowedProjectController *projectController() const { return m_projectController; }

    VKTLayer *selectedLayer() const { return m_selectedLayer; }
    QList<VKTQuotation *> currentQuotations() const { return m_currentQuotations; }
    QList<VKTQuotation *> selectedQuotations() const { return m_selectedQuotations; }
    void setSelectedQuotations(const QList<VKTQuotation *> &quotations) override;
    // The given quotations of this document become the selection; the first is scrolled to.
    void setActiveQuotations(const QList<VKTQuotation *> &quotations) override;
    // The selected quotations, else the quotation of the first selected label.
    QList<VKTQuotation *> activeQuotations() const override;
    // The code of the first selected label; the editor never takes the active codes.
    QList<VKTTag *> activeTags() const override;
    bool holdsActive(Kind kind) const override
    {
        return kind == Kind::Quotations || kind == Kind::Tags;
    }
    bool takesActive(Kind kind) const override { return kind == Kind::Quotations; }
    VKTQuotation *highlightedQuotation() const { return m_highlightedQuotation; }
    void setHighlightedQuotation(VKTQuotation *quotation);
    VKTMarginView::LabelObjects selectedQuotationAssociations() const
    {
        return m_selectedQuotationAssociations;
    }
    void setSelectedQuotationAssociations(const VKTMarginView::LabelObjects &associations);

    // The timestamps of the current synchro list (transcript) shown in this editor.
    VKTSynchroList *currentSynchroList() const { return m_currentSynchroList; }
    void setCurrentSynchroList(VKTSynchroList *synchroList);
    // The controller of the transcript this editor is attached to (held strongly).
    std::shared_ptr<VKTSynchroListController> currentSynchroListController() const
    {
        return m_currentSynchroListController;
    }
    void
    setCurrentSynchroListController(const std::shared_ptr<VKTSynchroListController> &controller)
    {
        m_currentSynchroListController = controller;
    }
    bool isSynchroListEditable() const { return m_synchroListEditable; }
    void setSynchroListEditable(bool editable);
    QList<VKTSynchroListEntry *> selectedSynchroListEntries() const
    {
        return m_selectedSynchroListEntries;
    }
    void setSelectedSynchroListEntries(const QList<VKTSynchroListEntry *> &entries);
    VKTSynchroListEntry *highlightedSynchroListEntry() const
    {
        return m_highlightedSynchroListEntry;
    }
    void setHighlightedSynchroListEntry(VKTSynchroListEntry *entry);

    void updateSelectedLayer();
    void updateCurrentQuotations();

    // The margin scrolls to the quotation's label.
    void scrollToQuotation(VKTQuotation *quotation, bool animated) override;
    // Opens a transcript of the document: a current one closes first, the list's other document
    // opens beside this editor, and a new controller joins both editors. Nothing for the current
    // list, for an editor that shows no transcripts, or for a list without another document.
    void openSynchroList(VKTSynchroList *synchroList) override;
    // The controller lets go of every editor; no transcript is current afterwards.
    void closeSynchroList();

    // --- Global filters ---

    // The concrete filters the project's global filters yield for codes, quotations, memos and
    // networks, in that order; none without global filters.
    QList<VKTConcreteEntityFilterPointer> concreteEntityFilters() const
    {
        return m_concreteEntityFilters;
    }
    // The strip above the split view that shows them, each with its enable box; as high as its
    // minimum (none without filters), the separator under it shown only while it has height.
    VKTConcreteEntityFilterEditorArea *globalFilterEditorArea() const
    {
        return m_globalFilterEditorArea;
    }
    QWidget *globalFilterEditorSeparator() const;
    void updateConcreteEntityFilters();
    // The margin shows what the enabled filters let through.
    void updateMarginViewConcreteEntityFilters();
    void didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                        const VKTConcreteEntityFilterPointer &filter) override;
    // The project's global filters lose the removed filter's entity filter.
    void didRemoveConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;

    // Off at creation; the editors that quote without a selection step read it.
    bool isDirectQuoting() const { return m_directQuoting; }
    void setDirectQuoting(bool directQuoting)
    {
        if (m_directQuoting == directQuoting)
            return;
        m_directQuoting = directQuoting;
        Q_EMIT directQuotingChanged();
    }

    WZPrioritySplitView *splitView() const { return m_splitView; }
    // Hidden and of no size; once an editor shows it, it lies over the split view and follows
    // its frame.
    VKTPlaceholderView *placeholderView() const;
    Platform::View *documentView() const { return m_documentView; }
    VKTMarginView *marginView() const { return m_marginView; }
    bool isMarginCollapsed() const;

    // A passage, rectangle or time range selected in the document that is no quotation yet; none
    // in the base.
    virtual bool hasTemporarySelection() const { return false; }
    virtual VKTLocatorPtr temporarySelectionLocator() const { return nullptr; }

    // --- Coding, copy and delete commands (the responder chain's "…:" actions) ---

    void newQuotationFromSelection(QObject *sender);
    // The create-codes sheet of the project controller; its names code the temporary selection
    // (a new quotation) or the quotations selected when it opened.
    void assignTags(QObject *sender);
    // Developer's commands: random quotations in the selected layer (PDF and text documents),
    // random rectangles for them (PDF documents); a beep for any other document.
    void newTestQuotations(QObject *sender);
    void modifyTestQuotations(QObject *sender);
    void assignTagsAgain(QObject *sender);
    void assignTagInVivo(QObject *sender);
    void copy(QObject *sender);
    // The selected quotations, else one selected link label, else the selected timestamps.
    void deleteSelection(QObject *sender);
    void deselectAll(QObject *sender);
    void toggleMargin(QObject *sender);
    void openSelectedEntitiesInBrowser(QObject *sender);
    void openSelectedLinkInBrowser(QObject *sender);
    void openSelectedLinkRelationInBrowser(QObject *sender);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // --- Comment, export and transcript commands ---

    // The comment popover of the first selected quotation, else of the first selected label's
    // target; nothing for an entity that carries no comments.
    void editComment(QObject *sender);
    // A folder panel as a sheet on the editor's window; the document is exported into the
    // folder chosen.
    void exportDocuments(QObject *sender);
    // Lets go of the transcript, or opens one of the document's transcripts beside the editor.
    void toggleSynchroList(QObject *sender);
    // A new timestamp joining the positions the editors of the transcript stand at (locator 1
    // that of the list's first document), then selected in every editor; a beep without a
    // transcript or a position.
    void addSynchroListEntry(QObject *sender);
    // The margin's track of the quotation, else the document view. Hard assertion on null.
    QWidget *anchorViewForQuotationPopover(VKTQuotation *quotation) const;
    // The popover opened last (comment or preview); a new one disposes of it.
    VKTPopoverController *popoverController() const { return m_popoverController.get(); }
    void setPopoverController(std::unique_ptr<VKTPopoverController> controller);
    // The position the editor stands at; the temporary selection's locator in the base.
    virtual VKTLocatorPtr currentLocator() const { return temporarySelectionLocator(); }

    // --- Printing ---

    // Prints the document beside its margin: the print panel as a sheet on the project's
    // window, titled "<project> - <document>". The printing views live until the print ends.
    void printDocument(QObject *sender);
    VKTDocumentPrintingView *printingView() const { return m_printingView.get(); }
    QWidget *documentViewForPrint() const { return m_documentViewForPrint; }
    VKTMarginView *marginViewForPrint() const { return m_marginViewForPrint.get(); }
    // The print operation of the running print, else null.
    Platform::PrintOperation *printOperation() const { return m_printOperation.get(); }
    // The end of a print, whatever its outcome: the printing views go.
    void cleanUpAfterPrintOperationDidRun(Platform::PrintOperation *operation, bool success);

    // Shadow locators.
    void createShadowLocators();
    void removeShadowLocators() { m_shadowLocators.remove(); }
    bool hasShadowLocators() const { return m_shadowLocators.exists(); }
    // A null \a locator is the null marker (no position).
    void setShadowLocatorForQuotation(const VKTLocatorPtr &locator, VKTQuotation *quotation);
    void setShadowLocatorForSynchroListEntry(const VKTLocatorPtr &locator,
                                             VKTSynchroListEntry *entry);
    VKTLocatorPtr locatorForQuotation(VKTQuotation *quotation) const;
    VKTLocatorPtr locatorForSynchroListEntry(VKTSynchroListEntry *entry) const;

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

    QString description() const override;

    // Margin data source and delegate.
    VKTLocationRange marginViewLocationRangeForQuotation(VKTMarginView *margin,
                                                         VKTQuotation *quotation) override;
    const void *projectController(VKTMarginView *margin) override;
    // The project controller's context-menu items for the margin's labels and bars.
    VKTEntityContextMenuProviding *contextMenuProvider(VKTMarginView *margin) override;
    QList<Platform::MenuItem *>
    contextMenuItemsForEntities(const QList<Platform::Object *> &entities, qint64 context,
                                QObject *target) override;
    void marginViewDidSelectQuotations(VKTMarginView *margin,
                                       const QList<VKTQuotation *> &quotations) override;
    void marginViewDidSelectQuotationAssociations(
        VKTMarginView *margin, const VKTMarginView::LabelObjects &associations) override;
    // A double click on a bar shows the quotation's comment popover; on a label, a preview of a
    // quotation or memo it names, else the comment popover of its target.
    bool answersDoubleClickOnQuotation() const override { return true; }
    bool answersDoubleClickOnQuotationAssociation() const override { return true; }
    void marginViewDidDoubleClickQuotation(VKTMarginView *margin, VKTQuotation *quotation) override;
    void marginViewDidDoubleClickQuotationAssociation(
        VKTMarginView *margin, const std::shared_ptr<VKTEntityAssociation> &association) override;

    // Split view delegate: collapsing, expanding and moving the divider mark the state invalid.
    void didCollapseItem(WZPrioritySplitView *splitView, WZPrioritySplitViewItem *item) override;
    void didUncollapseItem(WZPrioritySplitView *splitView, WZPrioritySplitViewItem *item) override;

Q_SIGNALS:
    void currentQuotationsChanged();
    void selectedQuotationsChanged();
    void highlightedQuotationChanged();
    void selectedQuotationAssociationsChanged();
    void directQuotingChanged();
    void currentSynchroListChanged();
    void synchroListEditableChanged();
    void selectedSynchroListEntriesChanged();
    void highlightedSynchroListEntryChanged();
    // After every change of the document's context that leaves the editor open.
    void documentContextDidChange();

protected:
    // An action bar shows views of the program's own: a view that holds \a control alone,
    // edge to edge.
    static Platform::View *actionBarHolderOf(QWidget *control);
    // An action bar item showing \a view within those sizes and insets, validated by no one.
    static std::shared_ptr<WZActionBarItem> actionBarViewItem(Platform::View *view,
                                                              Platform::Size minSize,
                                                              Platform::Size maxSize,
                                                              Platform::EdgeInsets insets);
    // A toolbar item (identifier and label \a identifier) whose validated button, titled
    // \a title, sends \a selector to this editor; a child of the editor.
    Platform::ToolbarItem *createToolbarItem(const QString &title, const QString &selector,
                                             const QString &identifier);
    // Shows \a items as the editor's toolbar items and keeps them as its own: they go, with
    // their views, when the editor removes them (the editor's destructor must).
    void setOwnToolbarItems(const QList<Platform::ToolbarItem *> &items);
    // A toolbar holds its items by pointer, and a window's toolbar deletes the items it holds
    // when it goes: the editor's own items leave their toolbar before they go, with their views.
    void removeOwnToolbarItems();
    const QList<QPointer<Platform::ToolbarItem>> &ownToolbarItems() const
    {
        return m_ownToolbarItems;
    }
    // Validates the toolbars that show the editor's own items now, and the validated controls
    // that follow them (all of them without such a toolbar): for a change the next pass after
    // an input event does not see, one that came without an event or after a validation its
    // own work caused.
    void validateToolbarItemsNow();
    // The separator between groups of an action bar's items (1 wide, 4 points clear of the top
    // and bottom, not validated).
    static std::shared_ptr<WZActionBarItem> separatorActionBarItem();
    void loadView() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;

    virtual void loadSplitViewWithFrame(const Platform::Rect &frame);
    // The hidden placeholder (placeholderView()), a child of the editor's view above the split
    // view; loadView() makes it after the split view.
    virtual void loadPlaceholderView(QWidget *view);
    // A plain view; every editor replaces it.
    virtual Platform::View *loadDocumentViewForScreenWithFrame(const Platform::Rect &frame);
    virtual VKTMarginView *loadMarginViewForScreenWithFrame(const Platform::Rect &frame);
    // The document was deleted: the editor leaves its parent area right after this.
    virtual void documentWillClose() { }
    // The printing view of a print (setPrintingView()) with its document view
    // (loadDocumentViewForPrint()) and margin (loadMarginViewForPrint()). Every editor that
    // prints provides the first two; the base's log "Abstract method %s" and fail.
    virtual void loadPrintingView();
    virtual void loadDocumentViewForPrint();
    // A 100 × 100 margin of the document's context for the print, its data source this editor,
    // showing the current quotations.
    void loadMarginViewForPrint();
    void setPrintingView(std::unique_ptr<VKTDocumentPrintingView> view);
    void setDocumentViewForPrint(QWidget *view) { m_documentViewForPrint = view; }

private:
    void registerCommands();
    bool canCreateTestQuotations() const;
    bool canModifyTestQuotations() const;
    // A quotation at \a locator coded with \a names, then selected.
    void codeSelectedPassage(const VKTLocatorPtr &locator, const QStringList &names, bool inVivo);
    void codeQuotation(VKTQuotation *quotation, const QStringList &names, bool inVivo);
    void publishActiveSelection();
    QList<std::shared_ptr<VKTDirectedLink>> selectedDirectedLinks() const;
    using LinkBrowser
        = bool (VKTWindowedProjectController::*)(const QList<Platform::ManagedObject *> &);
    // The links' objects of the selected labels in the browser of their link type.
    void openSelectedLinks(
        const std::function<Platform::ManagedObject *(const VKTDirectedLink &)> &objectOf,
        LinkBrowser quotationQuotation, LinkBrowser tagTag);
    void setCurrentQuotations(const QList<VKTQuotation *> &quotations);
    void contextDidChange(const QList<Platform::ManagedObject *> &deleted);

    VKTDocument *m_document = nullptr;
    VKTWindowedProjectController *m_projectController = nullptr;
    VKTLayer *m_selectedLayer = nullptr;
    QList<VKTQuotation *> m_currentQuotations;
    QList<VKTQuotation *> m_selectedQuotations;
    VKTQuotation *m_highlightedQuotation = nullptr;
    VKTMarginView::LabelObjects m_selectedQuotationAssociations;
    VKTSynchroList *m_currentSynchroList = nullptr;
    std::shared_ptr<VKTSynchroListController> m_currentSynchroListController;
    bool m_synchroListEditable = false;
    QList<VKTSynchroListEntry *> m_selectedSynchroListEntries;
    VKTSynchroListEntry *m_highlightedSynchroListEntry = nullptr;
    QPointer<WZPrioritySplitView> m_splitView;
    QPointer<VKTPlaceholderView> m_placeholderView;
    bool m_directQuoting = false;
    QPointer<Platform::View> m_documentView;
    QPointer<VKTMarginView> m_marginView;
    std::shared_ptr<WZPrioritySplitViewItem> m_documentItem;
    std::shared_ptr<WZPrioritySplitViewItem> m_marginItem;
    VKTShadowLocatorMap m_shadowLocators;
    quint64 m_contextObserver = 0;
    void loadGlobalFilterEditorArea();
    void updateGlobalFilterEditorArea();
    void updateGlobalFilterEditorHeight();

    QPointer<VKTConcreteEntityFilterEditorArea> m_globalFilterEditorArea;
    QPointer<QWidget> m_globalFilterEditorSeparator;
    QList<VKTConcreteEntityFilterPointer> m_concreteEntityFilters;
    quint64 m_globalFiltersObserver = 0;
    std::unique_ptr<VKTPopoverController> m_popoverController;
    std::unique_ptr<VKTDocumentPrintingView> m_printingView;
    QPointer<QWidget> m_documentViewForPrint;
    QList<QPointer<Platform::ToolbarItem>> m_ownToolbarItems;
    std::unique_ptr<VKTMarginView> m_marginViewForPrint;
    std::unique_ptr<Platform::PrintOperation> m_printOperation;
};
