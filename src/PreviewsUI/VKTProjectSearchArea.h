#pragma once

#include "Areas/VKTArea.h"
#include "Externals/WZFoundation/ExpandableView/WZExpandableHeaderView.h"
#include "InterfaceUI/Search/VKTSearchResult.h"
#include "InterfaceUI/Tables/VKTOutlineView.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Text/AttributedString.h"
#include "QueryEditorsUI/VKTConcreteEntityFilterEditorArea.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>

class QAbstractButton;
class QCheckBox;
class QRadioButton;
class QAbstractScrollArea;
class QTimer;
class VKTBackgroundWorker;
class VKTDocument;
class VKTLocator;
class VKTNonAnimatedSearchField;
class VKTPlaceholderView;
class VKTProjectController;
class VKTSearchWorker;
class WZCancellable;
class WZSeparator;
class WZView;

namespace Platform {
class DraggingDestination;
class ManagedObject;
class ManagedObjectContext;
class Menu;
class Pasteboard;
} // namespace Platform

// The kinds of entities a project search covers (bits).
enum VKTSearchScope : unsigned {
    VKTSearchScopeDocuments = 1,
    VKTSearchScopeQuotations = 2,
    VKTSearchScopeMemos = 4,
    VKTSearchScopeCodes = 8,
    VKTSearchScopeNetworks = 16,
    VKTSearchScopeDocumentGroups = 32,
    VKTSearchScopeMemoGroups = 64,
    VKTSearchScopeCodeGroups = 128,
    VKTSearchScopeNetworkGroups = 256,
    VKTSearchScopeCodeLinks = 512,
    VKTSearchScopeHyperlinks = 1024,
    VKTSearchScopeWholeProject = 2047,
};

/*!
    \brief The search pane of the project window's left column: a text or regular expression
    searched in the names, text contents and comments of the chosen kinds of entities, narrowed
    by the enabled global filters, with one row per entity with hits and, beneath it, one row per
    hit with a highlighted snippet.

    Options. searchScope() (VKTSearchScope bits, default documents), searchElements()
    (VKTSearchElementsType bits, default text contents), searchExtend() (the text unit a hit is
    widened to, 0 none to 6 documents, default words; the pane offers every unit but lines),
    ignoreCase() (default on) and useGrep() (off: the string is matched literally). The last four
    are the saved state ("UseGrep", "SearchExtend", "SearchElements", "SearchScope"); a restored
    value that is no whole number, or out of range, leaves the default (the scope keeps its
    bits below 2048, the elements below 8). The search string and the case option come from and
    go to the find pasteboard, shared with the find bars.

    Searching. The area hands string, options and entitiesForSearchScope() to a VKTSearchWorker;
    a new search cancels the earlier one and the snippets not yet delivered. The results replace
    the outline's rows and are all expanded. The placeholder shows "Searching…" with a progress
    indicator while a search runs and "No Results" when none is found.

    Snippets. A hit row starts 18 points high; the first time its row is shown its snippet is
    computed on the project's queue ("Project Search" worker, earlier runs not cancelled), once
    per hit and search: a hit computing or computed is not asked again, however often its row is
    drawn or measured. The row then grows to the measured text + 4 points, and only that row
    changes.

    Selecting one row opens what it names (the document at a text hit; a quotation's hit opens
    the quotation, then its document at the hit); result rows are copied, dragged and dropped on
    as entities; the context menu is the project's for the rows' entities.

    \note Main thread only; the work it starts runs on the project's background queue.
*/
class VKTProjectSearchArea : public VKTArea,
                             public WZExpandableHeaderViewDelegate,
                             public VKTConcreteEntityFilterEditorAreaDelegate,
                             public Platform::OutlineViewDataSource,
                             public VKTOutlineViewDelegate,
                             public VKTOutlineViewDragImageSource
{
    Q_OBJECT
    TAVREL_OBJECT(VKTProjectSearchArea, VKTArea)

public:
    // A null controller fails the hard assertion "Invalid parameter not satisfying:
    // projectController".
    explicit VKTProjectSearchArea(VKTProjectController *projectController,
                                  QObject *parent = nullptr);
    ~VKTProjectSearchArea() override;

    std::shared_ptr<VKTProjectController> projectController() const;
    Platform::ManagedObjectContext *managedObjectContext() const;

    QString searchString() const { return m_searchString; }
    unsigned searchScope() const { return m_searchScope; }
    unsigned searchElements() const { return m_searchElements; }
    quint64 searchExtend() const { return m_searchExtend; }
    bool ignoreCase() const { return m_ignoreCase; }
    bool useGrep() const { return m_useGrep; }

    // A word from elsewhere (the word frequencies): matched literally, written to the find
    // pasteboard and searched.
    void searchWord(const QString &word);
    // The controls' actions.
    void search();
    void changeScope(unsigned bit);
    void changeElements(unsigned bit);
    void changeExtend(quint64 extend);
    void changeIgnoreCase(bool on);
    void changeUseGrep(bool on);
    void performSearch();
    void updateView();
    // Focuses the search field unless the keyboard is inside the pane already.
    void activate();
    void performFindPanelAction();

    QList<Platform::ManagedObject *> entitiesForSearchScope(unsigned scope) const;
    QList<Platform::ManagedObject *> entitiesForResultType(const VKTResultType &resultType) const;
    void updateConcreteFilters();
    QList<VKTConcreteEntityFilterPointer> concreteEntityFilters() const { return m_filters; }
    void loadSearchStringFromPasteboard();
    void loadSearchStringToPasteboard();

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

    // --- The pane (layout and header titles) ---
    void updateLayoutAnimated(bool animated);
    void updateScopeViewLayout();
    void updateElementsViewLayout();
    void updateExtendViewLayout();
    void updateScopeButton();
    void updateElementsButton();
    void updateExtendButton();
    // The header titles for the options (also without a view).
    static QString scopeTitle(unsigned scope);
    static QString elementsTitle(unsigned elements);
    static QString extendTitle(quint64 extend);

    VKTNonAnimatedSearchField *searchField() const;
    QCheckBox *ignoreCaseButton() const;
    QCheckBox *useGrepButton() const;
    WZExpandableHeaderView *scopeHeaderView() const;
    WZView *scopeView() const;
    WZExpandableHeaderView *elementsHeaderView() const;
    WZView *elementsView() const;
    WZExpandableHeaderView *extendHeaderView() const;
    WZView *extendView() const;
    WZSeparator *separator() const;
    WZSeparator *filterSeparator() const;
    VKTConcreteEntityFilterEditorArea *globalFilterEditorArea() const;
    // The outline scrolls itself: it is the results' scroll view.
    QAbstractScrollArea *scrollView() const;
    VKTOutlineView *outlineView() const;
    VKTPlaceholderView *placeholderView() const;
    // The buttons of an option pane in the order they were added.
    QList<QAbstractButton *> buttonsOfPane(const QWidget *pane) const;

    // --- The results ---
    // Null from the start of a search until it ends.
    const std::optional<QList<VKTSearchResult>> &results() const { return m_results; }
    QList<Platform::ManagedObject *> selectedEntities() const;
    QList<Platform::ManagedObject *> selectedEntitiesForContextMenu() const;
    void copy();
    // Starts the snippet of a hit row unless it is computing or computed in this search.
    void ensurePreviewForItem(const VKTSearchResultLocation *location);
    // How many snippet computations were started since the area was made.
    quint64 snippetComputations() const { return m_snippetComputations; }
    // The cached snippet and row height of a hit (none while not computed).
    std::optional<Platform::AttributedString> resultPreview(const VKTSearchResultLocation *location,
                                                            bool selected) const;
    std::optional<double> resultPreviewHeight(const VKTSearchResultLocation *location) const;
    // The items of the outline: a result or a hit of the current results.
    const VKTSearchResult *resultOfItem(void *item) const;
    const VKTSearchResultLocation *locationOfItem(void *item) const;
    // The context menu for a right click at \a viewportPosition of the outline.
    Platform::Menu *menuForContextMenuAt(const QPoint &viewportPosition);
    // Drops onto the outline: the operation for a drop onto \a row (\a onRow false: between
    // rows), and the drop itself at \a screenPoint.
    quint64 validateDrop(Platform::Pasteboard *pasteboard, qint64 row, bool onRow);
    bool acceptDrop(Platform::Pasteboard *pasteboard, qint64 row, bool onRow,
                    const QPointF &screenPoint);

    // The outline's questions.
    qint64 numberOfChildrenOfItem(Platform::OutlineView *outlineView, void *item) override;
    void *childOfItem(Platform::OutlineView *outlineView, qint64 index, void *item) override;
    bool isItemExpandable(Platform::OutlineView *outlineView, void *item) override;
    QVariant objectValueForTableColumn(Platform::OutlineView *outlineView,
                                       Platform::TableColumn *column, void *item) override;
    bool writeItems(Platform::OutlineView *outlineView, const QList<void *> &items,
                    Platform::Pasteboard *pasteboard) override;
    void willDisplayCell(Platform::OutlineView *outlineView, Platform::TextFieldCell *cell,
                         Platform::TableColumn *column, void *item) override;
    QWidget *viewForTableColumn(Platform::OutlineView *outlineView, Platform::TableColumn *column,
                                void *item) override;
    bool shouldEditTableColumn(Platform::OutlineView *, Platform::TableColumn *, void *) override
    {
        return false;
    }
    Platform::TableRowView *rowViewForItem(Platform::OutlineView *outlineView, void *item) override;
    bool shouldShowOutlineCellForItem(Platform::OutlineView *, void *) override { return false; }
    bool hasVariableRowHeights(Platform::OutlineView *) const override { return true; }
    double heightOfRowByItem(Platform::OutlineView *outlineView, void *item) override;
    void selectionDidChange(Platform::OutlineView *outlineView) override;
    std::optional<qint64> outlineViewLevelForItem(VKTOutlineView *outlineView, void *item) override;
    std::optional<Platform::Rect>
    outlineViewFrameOfCellAtColumn(VKTOutlineView *outlineView, qint64 column, qint64 row,
                                   const Platform::Rect &proposedFrame) override;
    QPixmap outlineViewDragImageForRowsWithIndexes(VKTOutlineView *outlineView,
                                                   const Platform::IndexSet &rows,
                                                   const QList<Platform::TableColumn *> &columns,
                                                   QPoint *offset) override;

    // The header and filter editor's messages.
    void didExpand(WZExpandableHeaderView *header, bool expanded) override;
    void didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                        const VKTConcreteEntityFilterPointer &filter) override;
    void didRemoveConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;

protected:
    void loadView() override;
    void viewWillUnload() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;
    // A new size of the pane lays it out again.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Opening what a selected row names; the project window's entry points (a headless project
    // opens nothing).
    virtual void openEntity(Platform::ManagedObject *entity);
    virtual void openDocumentAtLocator(VKTDocument *document,
                                       const std::shared_ptr<const VKTLocator> &locator);

private:
    struct Snippet
    {
        Platform::AttributedString unselected;
        Platform::AttributedString selected;
        double height = 0;
    };

    void buildPane(WZView *view);
    QCheckBox *loadCheckboxButton(const QString &title, QWidget *parent);
    void loadGlobalFilterEditorArea(WZView *view);
    void setUpOutline(WZView *view);
    void layOutPane(QWidget *pane, int rows);
    void startObserving();
    void stopObserving();
    void loadFromPasteboardWhileKey();
    void searchCompleted(const QList<VKTSearchResult> &results);
    // Starts one run for the snippets waiting, unless a run is computing.
    void startSnippetRun();
    void snippetComputed(const VKTSearchResultLocation *location,
                         const Platform::AttributedString &unselected,
                         const Platform::AttributedString &selected);
    void openRow(qint64 row);
    void updateSelectedCells();
    QList<Platform::ManagedObject *> entitiesOfRows(const Platform::IndexSet &rows) const;

    std::weak_ptr<VKTProjectController> m_projectController;
    std::shared_ptr<Platform::ManagedObjectContext> m_context;
    QString m_searchString;
    unsigned m_searchScope = VKTSearchScopeDocuments;
    unsigned m_searchElements = 2;
    quint64 m_searchExtend = 1;
    bool m_ignoreCase = true;
    bool m_useGrep = false;
    QList<VKTConcreteEntityFilterPointer> m_filters;
    qint64 m_lastChangeCountOfPasteboard = 0;

    std::unique_ptr<VKTSearchWorker> m_searchWorker;
    std::shared_ptr<VKTBackgroundWorker> m_previewWorker;
    std::optional<QList<VKTSearchResult>> m_results;
    // Every search's number: snippets of an earlier search are dropped.
    quint64 m_searchGeneration = 0;
    QHash<const VKTSearchResultLocation *, Snippet> m_snippets;
    QSet<const VKTSearchResultLocation *> m_snippetsInFlight;
    // Asked for and not yet handed to a run, in the order asked.
    QList<const VKTSearchResultLocation *> m_snippetsWaiting;
    bool m_snippetRunActive = false;
    quint64 m_snippetComputations = 0;
    qint64 m_lastOpenedRow = -1;
    qint64 m_contextMenuRow = -1;

    QPointer<VKTNonAnimatedSearchField> m_searchField;
    QPointer<QTimer> m_searchDelay;
    QPointer<QCheckBox> m_ignoreCaseButton;
    QPointer<QCheckBox> m_useGrepButton;
    QPointer<WZExpandableHeaderView> m_scopeHeaderView;
    QPointer<WZView> m_scopeView;
    QPointer<WZExpandableHeaderView> m_elementsHeaderView;
    QPointer<WZView> m_elementsView;
    QPointer<WZExpandableHeaderView> m_extendHeaderView;
    QPointer<WZView> m_extendView;
    QPointer<WZSeparator> m_separator;
    QPointer<WZSeparator> m_filterSeparator;
    QPointer<VKTConcreteEntityFilterEditorArea> m_filterEditor;
    QPointer<VKTOutlineView> m_outlineView;
    QPointer<VKTPlaceholderView> m_placeholderView;
    QHash<const QWidget *, QList<QAbstractButton *>> m_paneButtons;
    std::unique_ptr<Platform::TableRowView> m_rowView;
    QPointer<Platform::Menu> m_contextMenu;
    std::unique_ptr<Platform::DraggingDestination> m_dropDestination;

    QList<quint64> m_observerTokens;
    QMetaObject::Connection m_applicationState;
    std::shared_ptr<WZCancellable> m_activeObservation;
    std::shared_ptr<WZCancellable> m_editorSizeObservation;
    bool m_installed = false;
};
