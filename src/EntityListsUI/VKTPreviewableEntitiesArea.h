#pragma once

#include "Areas/VKTArea.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "EntityListsUI/VKTGlobalFilterEditing.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "Platform/Foundation/EdgeInsets.h"
#include "Platform/ObjectStore/Predicate.h"
#include "ProjectControllerUI/VKTCreateEntityWindowController.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QToolButton>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QKeyEvent;
class VKTInfoSheet;
class VKTPreviewableEntitiesArea;

class VKTAction;
class VKTDocument;
class VKTActionResult;
using VKTActionPtr = std::shared_ptr<VKTAction>;
using VKTActionResultPtr = std::shared_ptr<const VKTActionResult>;

namespace VKTEntitiesAreaActions {
// Runs \a action as a menu command of \a area does (progress, heads-up message, errors shown),
// for the project controller of its chain, else for \a projectController.
VKTActionResultPtr performOnArea(VKTArea *area, VKTProjectController *projectController,
                                 const VKTActionPtr &action);
} // namespace VKTEntitiesAreaActions

// What the previewable list tells its host; every method has an empty default.
class VKTPreviewableEntitiesAreaDelegate
{
public:
    virtual ~VKTPreviewableEntitiesAreaDelegate();
    virtual void previewableEntitiesAreaDidFinishLoadingEntities(VKTPreviewableEntitiesArea *area)
    { }
    virtual void didChangeSelectedEntities(VKTPreviewableEntitiesArea *area,
                                           const QList<VKTEntity *> &entities)
    { }
    virtual void didChooseEntities(VKTPreviewableEntitiesArea *area,
                                   const QList<VKTEntity *> &entities)
    { }
    virtual void didChangeViewMode(VKTPreviewableEntitiesArea *area, quint64 viewMode) { }
};

/*!
    \brief A list of documents, quotations, memos, codes or networks with, at the host's choice,
    a search row (search field, sort, view mode and options buttons), the editor of the
    project's global filters, and for documents, quotations and memos a second list of previews.

    The search text, the host's filter term and the enabled global filters make one filter term
    for both lists (filters first, then the host's term narrowed by the name); both lists get
    the same predicates, placeholder and order, and their selections stay equal. View mode 0
    shows the previews, 1 the plain list; switching only selects the other tab.

    Commands (responder actions): "search:", "sort:" (tags 1 Number, 2 Name, 8888 ascending,
    9999 descending), "changeViewMode:", "createGroup:" (quotation lists: a document group of
    the documents of the selected quotations, or of all listed, each document once), "delete:"
    with "deleteBackward:" and "deleteForward:", "insertNewline:" (the selection is chosen),
    "performFindPanelAction:", "export:" (the list as a spreadsheet) and "report:" (the report
    options sheet, through the presenter the exports install; disabled without one).

    Saved state: "ResultType", "SearchString", "SortByColumn", "SortAscending", "AreaHost",
    "ViewMode"; a state of another result type is ignored whole, a value of the wrong shape key
    by key.

    Key-value observable: "entities", "selectedEntities", "sortByColumn", "sortAscending",
    "viewMode".

    \note Main thread.
*/
class VKTPreviewableEntitiesArea : public VKTArea,
                                   public VKTEntitiesAreaDelegate,
                                   public VKTConcreteEntityFilterEditorAreaDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTPreviewableEntitiesArea, VKTArea)

public:
    // Hard assertion: \a projectController is set ("projectController"). A result type other
    // than entity type 3, 6, 7, 8 or 12 fails the assertion "Unsupported result type: %@".
    VKTPreviewableEntitiesArea(const VKTResultType &resultType, bool compact, bool showSearchField,
                               bool showSortButton, bool showOptionsButton,
                               const QColor &backgroundColor,
                               VKTProjectController *projectController);
    ~VKTPreviewableEntitiesArea() override;

    // The texts of a result type ("Documents", "Search Documents", "No Documents", ...); empty
    // for a type the list does not show.
    struct TypeTexts
    {
        QString title;
        QString imageName;
        QString searchToolTip;
        QString searchPlaceholder;
        QString emptyText;
        QString metricsName;
    };
    static TypeTexts textsForResultType(const VKTResultType &resultType);

    const VKTResultType &resultType() const { return m_resultType; }
    VKTProjectController *projectController() const { return m_projectController; }
    bool isCompact() const { return m_compact; }
    bool showsSearchField() const { return m_showSearchField; }
    bool previewsEnabled() const { return m_previewsEnabled; }
    QColor backgroundColor() const { return m_backgroundColor; }

    quint64 viewMode() const { return m_viewMode; }
    // 0 is ignored without previews.
    void setViewMode(quint64 viewMode);

    Platform::Predicate fetchPredicate() const { return m_fetchPredicate; }
    void setFetchPredicate(const Platform::Predicate &predicate);
    Platform::Predicate filterPredicate() const { return m_filterPredicate; }
    void setFilterPredicate(const Platform::Predicate &predicate);
    VKTEphemeralQueryTermPointer filterQueryTerm() const { return m_filterQueryTerm; }
    void setFilterQueryTerm(const VKTEphemeralQueryTermPointer &term);
    void setPlaceholderImage(const QPixmap &image);
    void setPlaceholderString(const QString &string);
    void setPlaceholderSecondaryString(const QString &string);
    void setPlaceholderEdgeInsets(const Platform::EdgeInsets &insets);
    std::optional<QString> searchString() const { return m_searchString; }
    void setSearchString(const std::optional<QString> &searchString);
    QList<VKTConcreteEntityFilterPointer> concreteEntityFilters() const { return m_filters; }
    std::shared_ptr<VKTInfoSheet> infoSheet() const { return m_infoSheet; }
    void setInfoSheet(const std::shared_ptr<VKTInfoSheet> &sheet) { m_infoSheet = sheet; }
    VKTPreviewableEntitiesAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTPreviewableEntitiesAreaDelegate *delegate) { m_delegate = delegate; }

    // The plain list's; the selection is the shown list's.
    QList<VKTEntity *> entities() const;
    bool isEmpty() const;
    QList<VKTEntity *> selectedEntities() const;
    void setSelectedEntities(const QList<VKTEntity *> &entities);
    QList<VKTEntity *> selectedEntitiesForContextMenu() const;
    void reset();
    void scrollToEntity(VKTEntity *entity);
    void scrollToEntities(const QList<VKTEntity *> &entities);
    QString sortByColumn() const;
    void setSortByColumn(const QString &identifier);
    bool sortAscending() const;
    void setSortAscending(bool ascending);

    // The parts (null before the view is loaded; the preview list and buttons may not exist).
    VKTEntitiesArea *entitiesArea() const { return m_entitiesArea; }
    VKTEntitiesArea *entitiesPreviewArea() const { return m_entitiesPreviewArea; }
    VKTConcreteEntityFilterEditorArea *globalFilterEditorArea() const { return m_filterEditor; }
    VKTTabArea *tabArea() const { return m_tabArea; }
    VKTSplitArea *mainArea() const { return m_mainArea; }
    VKTAreaHost *entitiesAreaHost() const { return m_entitiesAreaHost; }
    VKTNonAnimatedSearchField *searchField() const { return m_searchField; }
    QToolButton *sortButton() const { return m_sortButton; }
    QToolButton *viewModeButton() const { return m_viewModeButton; }
    QToolButton *optionsButton() const { return m_optionsButton; }

    // Commands.
    void search();
    // By the tag of the chosen item.
    void sort(qint64 tag);
    // By the tag of the view-mode item chosen (2: the list, else the previews).
    void changeViewMode(qint64 tag);
    void createGroup(QObject *sender = nullptr);
    // The documents of \a quotations, each once, in the order of the quotations.
    static QList<VKTDocument *> documentsOfQuotations(const QList<VKTEntity *> &quotations);
    // What "report:" hands the report options sheet: the area's title and result type; the
    // shown list's grouping, filter term, order and selection; every concrete filter of the
    // project's global filters but those the filter editor has disabled.
    struct ReportRequest
    {
        QString name;
        VKTResultType resultType;
        quint64 grouping = 0;
        VKTEphemeralQueryTermPointer filterQueryTerm;
        QList<VKTConcreteEntityFilterPointer> concreteEntityFilters;
        QList<Platform::SortDescriptor> sortDescriptors;
        QList<VKTEntity *> selectedEntities;
        std::shared_ptr<VKTManagedObjectContext> managedObjectContext;
    };
    ReportRequest reportRequest() const;
    // Shows the report options sheet for the list (a beep without a presenter or window).
    void report(QObject *sender = nullptr);
    using ReportPresenter
        = std::function<void(VKTPreviewableEntitiesArea &area, const ReportRequest &request)>;
    // Installed at start-up by the module that has the report options window.
    static void setReportPresenter(ReportPresenter presenter);
    static bool hasReportPresenter();
    // The shown entities as a spreadsheet: the workbook of the list as it is filtered, sorted,
    // grouped and selected, saved through the project controller's export panel.
    void exportSpreadsheet(QObject *sender = nullptr);
    void deleteSelection(QObject *sender = nullptr);
    void insertNewline();
    bool keyDown(QKeyEvent *event);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    void updateQueries();
    void updateConcreteEntityFilters();
    void updateGlobalFilterEditorArea();
    void updateSortButton();
    void updateViewMode();
    void updateSizes();

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;
    QString vkt_nameForMetrics() const;

    // Inner lists.
    void entitiesAreaDidFinishLoadingEntities(VKTEntitiesArea *area) override;
    void didDoubleClickEntity(VKTEntitiesArea *area, VKTEntity *entity) override;
    void didChangeSelectedEntities(VKTEntitiesArea *area,
                                   const QList<VKTEntity *> &selectedEntities) override;
    // The filter editor.
    void didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                        const VKTConcreteEntityFilterPointer &filter) override;
    void didRemoveConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;

protected:
    void loadView() override;
    void viewWillUnload() override;

private:
    VKTEntitiesArea *makeList(VKTEntitiesAreaViewMode mode, bool headerHidden);
    QList<VKTEntitiesArea *> lists() const;
    VKTEntitiesArea *shownList() const;
    void copySelection(VKTEntitiesArea *from, VKTEntitiesArea *to);
    QToolButton *makePullDown(const QString &faceImage);
    QList<VKTConcreteEntityFilterPointer> enabledFilters() const;

    VKTResultType m_resultType;
    VKTProjectController *m_projectController = nullptr;
    std::shared_ptr<VKTManagedObjectContext> m_context;
    bool m_compact = false;
    bool m_showSearchField = false;
    bool m_showSortButton = false;
    bool m_showOptionsButton = false;
    bool m_previewsEnabled = false;
    QColor m_backgroundColor;
    quint64 m_viewMode = 1;
    Platform::Predicate m_fetchPredicate;
    Platform::Predicate m_filterPredicate;
    VKTEphemeralQueryTermPointer m_filterQueryTerm;
    QPixmap m_placeholderImage;
    QString m_placeholderString;
    QString m_placeholderSecondaryString;
    Platform::EdgeInsets m_placeholderEdgeInsets;
    std::optional<QString> m_searchString;
    QList<VKTConcreteEntityFilterPointer> m_filters;
    std::shared_ptr<VKTInfoSheet> m_infoSheet;
    VKTPreviewableEntitiesAreaDelegate *m_delegate = nullptr;
    // The sort order until the lists exist.
    QString m_sortByColumn;
    bool m_sortAscending = true;

    QPointer<VKTAreaHost> m_entitiesAreaHost;
    QPointer<VKTSplitArea> m_mainArea;
    QPointer<VKTTabArea> m_tabArea;
    QPointer<VKTConcreteEntityFilterEditorArea> m_filterEditor;
    QPointer<VKTEntitiesArea> m_entitiesArea;
    QPointer<VKTEntitiesArea> m_entitiesPreviewArea;
    QPointer<VKTNonAnimatedSearchField> m_searchField;
    QPointer<QToolButton> m_sortButton;
    QPointer<QToolButton> m_viewModeButton;
    QPointer<QToolButton> m_optionsButton;
    QPointer<VKTCreateEntityWindowController> m_createGroupWindowController;
    quint64 m_globalFiltersToken = 0;
    bool m_copyingSelection = false;
};
