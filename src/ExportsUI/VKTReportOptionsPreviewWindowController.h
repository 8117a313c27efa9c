#pragma once

#include "Exports/Reports/VKTReportOptionTree.h"
#include "ExportsUI/VKTReportOptionsPresenting.h"
#include "InterfaceUI/Tables/VKTOutlineView.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Platform/AppKit/OutlineView.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QProgressBar;
class QPushButton;
class QScrollArea;
class VKTBackgroundWorker;
class VKTEntity;
class VKTHierarchicalReportGenerator;
class VKTManagedObjectContext;

namespace Platform {
class PopUpButton;
class View;
class WebView;
} // namespace Platform

/*!
    \brief The report window: the options of a hierarchical report of one list's entities in
    two outlines of check boxes (the reported entities' details and related lists; the options
    of the grouping values), which entities are reported (the selection, the list's filter
    term, or all of the type), the grouping, and the report itself, made anew in the background
    after every change and shown in a web view. Save… converts the shown report into a DOC,
    DOCX or ODT file, Print… prints it; each ends the sheet with 1 when it succeeds, Escape
    ends it with 0.

    The options live in a VKTReportOptionTree; ticking, templates and the report nodes are its.
    Changes made in one turn of the event loop (ticks, the filter, the grouping, changes of the
    project's main context) make one new report, asked for after that turn; each run takes a
    deep copy of the options on the main thread. A new run cancels the one before. A run still
    working when the sheet ends or the window closes or goes is cancelled and waited for (the
    main loop turning), so that the project and its contexts may go right after. The sheet ends
    with 0 when the window it hangs from closes.

    The report's pictures (icons, content images) are files beside the report; the web view is
    handed each as a sub content under its file name, and the page names them so.

    \note Main thread only.
*/
class VKTReportOptionsPreviewWindowController : public VKTWindowController,
                                                public Platform::OutlineViewDataSource,
                                                public VKTOutlineViewDelegate
{
    Q_OBJECT

public:
    explicit VKTReportOptionsPreviewWindowController(QObject *parent = nullptr);
    ~VKTReportOptionsPreviewWindowController() override;

    QString windowNibName() const override;

    // --- Inputs, set before the window loads -------------------------------------------------
    // Takes every input of \a request (the project controller included).
    void setRequest(const VKTReportOptionsRequest &request);
    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const { return m_context; }
    void setManagedObjectContext(const std::shared_ptr<VKTManagedObjectContext> &context);
    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    const VKTResultType &entityResultType() const { return m_entityResultType; }
    void setEntityResultType(const VKTResultType &type) { m_entityResultType = type; }
    VKTEntityGrouping grouping() const { return m_grouping; }
    // Updates the grouping button and options when loaded (only when it changes).
    void setGrouping(VKTEntityGrouping grouping);
    const VKTEphemeralQueryTermPointer &filterQueryTerm() const { return m_filterQueryTerm; }
    void setFilterQueryTerm(const VKTEphemeralQueryTermPointer &term) { m_filterQueryTerm = term; }
    void setConcreteEntityFilters(const QList<VKTConcreteEntityFilterPointer> &filters)
    {
        m_concreteEntityFilters = filters;
    }
    void setSortDescriptors(const QList<Platform::SortDescriptor> &descriptors)
    {
        m_sortDescriptors = descriptors;
    }
    const QList<VKTEntity *> &selectedEntities() const { return m_selectedEntities; }
    void setSelectedEntities(const QList<VKTEntity *> &entities) { m_selectedEntities = entities; }
    void setEntityOptionTemplate(const std::optional<VKTReportOptionTemplate> &t)
    {
        m_entityOptionTemplate = t;
    }
    void setGroupingOptionTemplate(const std::optional<VKTReportOptionTemplate> &t)
    {
        m_groupingOptionTemplate = t;
    }

    // --- State -------------------------------------------------------------------------------
    // 0 the selection, 1 the filter term, 2 all entities of the type.
    quint64 filter() const { return m_filter; }
    const QString &title() const { return m_title; }
    VKTReportOptionTree *optionTree() const { return m_tree.get(); }
    bool reportReady() const { return m_reportReady; }
    bool initialPreview() const { return m_initialPreview; }
    // The generator of the last finished report (it owns the report's files).
    std::shared_ptr<VKTHierarchicalReportGenerator> generator() const { return m_generator; }
    // Runs started since the window loaded (each request that reached the worker).
    int previewRuns() const { return m_previewRuns; }

    // --- Outlets -----------------------------------------------------------------------------
    Platform::View *webViewContainer() const;
    Platform::WebView *webView() const;
    QProgressBar *progressIndicator() const;
    QWidget *coverView() const;
    Platform::PopUpButton *filterButton() const;
    Platform::PopUpButton *groupButton() const;
    QWidget *groupingScrollView() const;
    VKTOutlineView *groupingOutlineView() const;
    VKTOutlineView *outlineView() const;
    QPushButton *saveButton() const;
    QPushButton *printButton() const;
    // The grouping outline's height and the space above the main outline, in points.
    double groupingOutlineViewHeight() const { return m_groupingOutlineHeight; }
    double groupingSpacing() const { return m_groupingSpacing; }
    // How much of the page shows: 1 finished, 0.2 while a new one is made, 0 after a failure.
    double previewAlpha() const { return m_previewAlpha; }

    // --- Actions -----------------------------------------------------------------------------
    void selectFilter(int index);
    // By the grouping number of the chosen item.
    void changeGrouping(VKTEntityGrouping grouping);
    // The check box of \a option now shows \a ticked.
    void selectOption(VKTReportOption *option, bool ticked);
    void save(QObject *sender = nullptr);
    void print(QObject *sender = nullptr);
    void cancelOperation(QObject *sender = nullptr);

    // Shows the window as a sheet on \a window (no completion handler).
    void beginSheetOnWindow(Platform::Window *window);

    // --- Steps -------------------------------------------------------------------------------
    void updateView();
    // Asks for a new report after this turn of the event loop; Save and Print are disabled
    // until it is shown.
    void generatePreview();
    // Starts the run at once (the coalesced request's end).
    void generatePreviewNow();

    // --- Window delegate ---------------------------------------------------------------------
    void windowDidBecomeKey(Platform::Window *window) override;
    void windowWillClose(Platform::Window *window) override;

    // --- Outlines ----------------------------------------------------------------------------
    qint64 numberOfChildrenOfItem(Platform::OutlineView *outlineView, void *item) override;
    void *childOfItem(Platform::OutlineView *outlineView, qint64 index, void *item) override;
    bool isItemExpandable(Platform::OutlineView *outlineView, void *item) override;
    QVariant objectValueForTableColumn(Platform::OutlineView *outlineView,
                                       Platform::TableColumn *column, void *item) override;
    QWidget *viewForTableColumn(Platform::OutlineView *outlineView, Platform::TableColumn *column,
                                void *item) override;

    // The report page as the web view gets it: the generator's file with each picture named by
    // its file name, and those pictures as sub contents. False when the file cannot be read.
    static bool reportPage(const VKTHierarchicalReportGenerator &generator, QByteArray *markup,
                           QHash<QString, QByteArray> *subContents);

Q_SIGNALS:
    // The web view has shown a finished report.
    void previewShown();
    // A run ended without a report (failed or cancelled).
    void previewFailed();

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void updateGroupingButton();
    void updateGroupingOptions();
    void expandAll();
    void populateOptionsWithTemplates();
    void updateButtons();
    void reloadOutlines();
    void finishPreview(bool success, const std::shared_ptr<VKTHierarchicalReportGenerator> &made);
    void contextDidChange(const Platform::Notification &notification);
    // Cancels the run and waits until it has stopped; no request is left pending.
    void stopPreview();
    void endSheet(int code);
    void setPreviewAlpha(double alpha);
    QList<std::shared_ptr<VKTReportOption>> childrenOf(Platform::OutlineView *outlineView,
                                                       void *item) const;

    std::shared_ptr<VKTManagedObjectContext> m_context;
    QString m_name;
    VKTResultType m_entityResultType;
    VKTEntityGrouping m_grouping = 0;
    VKTEphemeralQueryTermPointer m_filterQueryTerm;
    QList<VKTConcreteEntityFilterPointer> m_concreteEntityFilters;
    QList<Platform::SortDescriptor> m_sortDescriptors;
    QList<VKTEntity *> m_selectedEntities;
    std::optional<VKTReportOptionTemplate> m_entityOptionTemplate;
    std::optional<VKTReportOptionTemplate> m_groupingOptionTemplate;

    quint64 m_filter = 0;
    QString m_title;
    std::unique_ptr<VKTReportOptionTree> m_tree;
    std::shared_ptr<VKTBackgroundWorker> m_backgroundWorker;
    std::shared_ptr<VKTHierarchicalReportGenerator> m_generator;
    bool m_reportReady = false;
    bool m_initialPreview = false;
    bool m_previewPending = false;
    int m_previewRuns = 0;
    double m_groupingOutlineHeight = 10;
    double m_groupingSpacing = 8;
    QList<Platform::NotificationCenter::ObserverToken> m_observers;

    QPointer<Platform::View> m_webViewContainer;
    QPointer<Platform::WebView> m_webView;
    QPointer<QProgressBar> m_progressIndicator;
    QPointer<QWidget> m_coverView;
    QPointer<QWidget> m_dimView;
    double m_previewAlpha = 1;
    QPointer<Platform::PopUpButton> m_filterButton;
    QPointer<Platform::PopUpButton> m_groupButton;
    QPointer<QWidget> m_groupingScrollView;
    QPointer<VKTOutlineView> m_groupingOutlineView;
    QPointer<VKTOutlineView> m_outlineView;
    QPointer<QPushButton> m_saveButton;
    QPointer<QPushButton> m_printButton;
};
