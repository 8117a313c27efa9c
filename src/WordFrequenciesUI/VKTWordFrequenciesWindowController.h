#pragma once

#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "EntityListsUI/VKTGlobalFilterEditing.h"
#include "Interface/VKTRestorable.h"
#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/Foundation/WeakRef.h"
#include "ProjectControllerUI/VKTPinnableWindow.h"
#include "ProjectControllerUI/VKTProjectWindowOpening.h"
#include "WordFrequencies/VKTWordFrequenciesResult.h"
#include "WordFrequenciesUI/VKTWordFrequenciesEntitySelectionArea.h"
#include "WordFrequenciesUI/VKTWordFrequenciesTableArea.h"
#include "WordFrequenciesUI/VKTWordFrequenciesWithWordListsActionArea.h"

#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>

class VKTBackgroundWorker;
class VKTManagedObjectContext;

/*!
    \brief The word frequencies window of a project: the entity pane at the left; the filter
    editor (codes only), the word table and the list and options pane stacked at the right. It
    counts the chosen entities' words on its worker ("Word Frequencies") whenever the choice,
    ignoring case, separating by entity, the list in force, the enabled filters or anything in
    the project's main context change; a newer run cancels the older one, and only the newest
    result reaches the table. The threshold only filters the table and the export.

    The worker gets object IDs taken on the main thread and fetches the entities and the list
    again in its own context.

    Commands on the table's rows: "copy:" and "copyFromMenu:" (the words, one a line),
    "addWordsToStopList:" (one undo step "Added Words"; one refused word refuses all),
    "removeWordsFromGoList:" (the list's plain words equal to a row word), "search:" (the first
    row's word); a double click searches too. "exportTable:" writes the count with an info
    sheet. Commands without rows, or without a list of the right type, beep.

    Saved state: "Frame", "Pinned" and "AreaHost" (the entity pane's checks with it); the
    options are not saved. The project restores it under "WordFrequenciesWindowController".

    \note Main thread only.
*/
class VKTWordFrequenciesWindowController : public VKTWindowController,
                                           public VKTPinnableWindowDelegate,
                                           public VKTConcreteEntityFilterEditorAreaDelegate,
                                           public VKTWordFrequenciesTableAreaDelegate,
                                           public VKTEntitySelecting,
                                           public VKTRestorable
{
    Q_OBJECT

public:
    using SummaryPointer = VKTWordFrequenciesTableArea::SummaryPointer;

    explicit VKTWordFrequenciesWindowController(QObject *parent = nullptr);
    ~VKTWordFrequenciesWindowController() override;

    // Registers the kind "VKTWordFrequenciesWindowController" with the project windows. Once.
    static void install();

    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const
    {
        return m_context.lock();
    }
    void setManagedObjectContext(const std::shared_ptr<VKTManagedObjectContext> &context)
    {
        m_context = context;
    }
    VKTProject *project() const { return m_project.get(); }
    void setProject(VKTProject *project) { m_project = project; }

    VKTAreaHost *areaHost() const { return m_areaHost; }
    VKTWordFrequenciesEntitySelectionArea *entitySelectionArea() const { return m_entitySelection; }
    VKTConcreteEntityFilterEditorArea *globalFilterEditorArea() const { return m_filterEditor; }
    VKTWordFrequenciesTableArea *tableArea() const { return m_tableArea; }
    VKTWordFrequenciesWithWordListsActionArea *actionArea() const { return m_actionArea; }
    VKTSplitArea *mainArea() const { return m_mainArea; }
    Platform::Menu *tableContextMenu() const { return m_tableMenu; }
    Platform::Menu *entitiesContextMenu() const { return m_entitiesMenu; }
    // Sends "exportTable:" to the window; validated like a menu item.
    QPushButton *exportButton() const { return m_exportButton; }

    bool ignoreCase() const { return m_ignoreCase; }
    bool separateByEntity() const { return m_separateByEntity; }
    quint64 threshold() const { return m_threshold; }
    VKTWordList *wordList() const { return m_wordList.get(); }
    QList<VKTConcreteEntityFilterPointer> concreteEntityFilters() const { return m_filters; }
    bool isLoadingValue() const { return m_loadingValues; }
    // Where the count reads texts and the budget of expressions: the document content by
    // default (a seam for tools and tests).
    void setCountSettings(const VKTWordFrequenciesSettings &settings)
    {
        m_countSettings = settings;
    }
    std::shared_ptr<const VKTWordFrequenciesResult> result() const { return m_result; }
    // How many runs were started and how many reached the table (seams for tests).
    int startedRuns() const { return m_startedRuns; }
    int finishedRuns() const { return m_finishedRuns; }

    // Hands the entities to the entity pane.
    void selectEntities(const QList<Platform::ManagedObject *> &entities) override;
    // Runs \a block once no count is running (at once when none is).
    void performAfterLoading(std::function<void()> block);

    void updateValues();
    void updateConcreteEntityFilters();
    void updateGlobalFilterEditorArea();
    void updateMinimumSize();
    void updatePlaceholder();

    // --- Commands ---
    void copyWords(QObject *sender);
    void copySelectedWords(QObject *sender);
    void addWordsToStopList(QObject *sender);
    void removeWordsFromGoList(QObject *sender);
    void search(QObject *sender);
    void exportTable(QObject *sender);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // --- Delegates ---
    void didDoubleClickSummaryResult(VKTWordFrequenciesTableArea *area,
                                     const SummaryPointer &summary) override;
    void didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                        const VKTConcreteEntityFilterPointer &filter) override;
    void didChangeConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didRemoveConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didChangePinned(VKTPinnableWindow *window, bool pinned) override;

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;
    void markRestorableStateInvalid();
    void windowDidMove(Platform::Window *window) override;
    void windowDidResize(Platform::Window *window) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void loadAreas();
    void observe();
    void registerCommands();
    void didFinishLoading();
    void setIgnoreCase(bool ignoreCase);
    void setSeparateByEntity(bool separate);
    void setThreshold(quint64 threshold);
    void setWordList(VKTWordList *list);
    void fillEntitiesMenu(Platform::Menu &menu);
    // The rows a context-menu command acts on: the clicked row, or the selection it is in.
    QList<SummaryPointer> contextMenuRows() const;
    void copyToPasteboard(const QList<SummaryPointer> &rows);
    QList<VKTConcreteEntityFilterPointer> enabledFilters() const;

    std::weak_ptr<VKTManagedObjectContext> m_context;
    Platform::WeakRef<VKTProject> m_project;
    QPointer<VKTAreaHost> m_areaHost;
    QPointer<VKTWordFrequenciesEntitySelectionArea> m_entitySelection;
    QPointer<VKTConcreteEntityFilterEditorArea> m_filterEditor;
    QPointer<VKTWordFrequenciesTableArea> m_tableArea;
    QPointer<VKTWordFrequenciesWithWordListsActionArea> m_actionArea;
    QPointer<VKTSplitArea> m_mainArea;
    QPointer<Platform::Menu> m_tableMenu;
    QPointer<Platform::Menu> m_entitiesMenu;
    QPointer<QPushButton> m_exportButton;

    bool m_ignoreCase = true;
    bool m_separateByEntity = false;
    quint64 m_threshold = 1;
    Platform::WeakRef<VKTWordList> m_wordList;
    QList<VKTConcreteEntityFilterPointer> m_filters;
    std::shared_ptr<VKTBackgroundWorker> m_worker;
    bool m_loadingValues = false;
    QList<std::function<void()>> m_blocksAfterLoading;
    std::shared_ptr<const VKTWordFrequenciesResult> m_result;
    VKTWordFrequenciesSettings m_countSettings;
    quint64 m_globalFiltersToken = 0;
    int m_startedRuns = 0;
    int m_finishedRuns = 0;
};
