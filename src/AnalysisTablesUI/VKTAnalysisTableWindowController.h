#pragma once

#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "EntityListsUI/VKTGlobalFilterEditing.h"
#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "Interface/VKTRestorable.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Platform/AppKit/Popover.h"
#include "ProjectControllerUI/VKTPinnableWindow.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <memory>

class VKTManagedObjectContext;

/*!
    \brief What the two analysis table windows share: the project's main context, the area
    host with the lists at the left and the filter editor in the main split, the bar's buttons
    and the areas control, the enabled filters, the runs' bookkeeping and the commands and
    delegate calls that read only these.

    A subclass builds the areas, computes the table (updateValues()), keeps the areas control
    in step (updateButtons()) and collapses its own bottom area (toggleBottom()).

    \note Main thread only.
*/
class VKTAnalysisTableWindowController : public VKTWindowController,
                                         public VKTPinnableWindowDelegate,
                                         public VKTAreaHostDelegate,
                                         public VKTConcreteEntityFilterEditorAreaDelegate,
                                         public VKTPreviewableEntitiesAreaDelegate,
                                         public Platform::PopoverDelegate,
                                         public VKTRestorable
{
    Q_OBJECT

public:
    VKTAnalysisTableWindowController(const QString &windowNibName, QObject *parent);
    ~VKTAnalysisTableWindowController() override;

    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const
    {
        return m_context.lock();
    }
    void setManagedObjectContext(const std::shared_ptr<VKTManagedObjectContext> &context);

    VKTAreaHost *areaHost() const { return m_areaHost; }
    VKTSplitArea *leftArea() const { return m_leftArea; }
    VKTSplitArea *mainArea() const { return m_mainArea; }
    VKTConcreteEntityFilterEditorArea *globalFilterEditorArea() const { return m_filterEditor; }
    Platform::Popover *optionsPopover() const { return m_optionsPopover; }
    // The areas control's segments: 0 the lists, 1 the quotations.
    QToolButton *areasControlSegment(int segment) const;
    QPushButton *optionsButton() const { return m_optionsButton; }
    QPushButton *exportButton() const { return m_exportButton; }

    QList<VKTConcreteEntityFilterPointer> concreteEntityFilters() const { return m_filters; }
    bool isLoadingValue() const { return m_loadingValues; }
    // How many runs were started and how many reached the table (seams for tests).
    int startedRuns() const { return m_startedRuns; }
    int finishedRuns() const { return m_finishedRuns; }

    // Runs \a block once no computation is running (at once when none is).
    void performAfterLoading(std::function<void()> block);

    virtual void updateValues() = 0;
    virtual void updateButtons() = 0;
    void updateMinimumSize();
    void updateGlobalFilterEditorArea();

    // --- Commands ---
    void toggleAreas(QObject *sender);
    void toggleLeft(QObject *sender);
    virtual void toggleBottom(QObject *sender) = 0;

    // --- Delegates ---
    void didCollapseArea(VKTAreaHost *host, VKTArea *area) override;
    void didUncollapseArea(VKTAreaHost *host, VKTArea *area) override;
    void didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                        const VKTConcreteEntityFilterPointer &filter) override;
    void didRemoveConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didChangePinned(VKTPinnableWindow *window, bool pinned) override;

    void markRestorableStateInvalid();
    void windowDidMove(Platform::Window *window) override;
    void windowDidResize(Platform::Window *window) override;

protected:
    // Makes the window: \a objectName, \a title, \a size, the area host of \a hostSize above
    // the command bar, whose buttons and segments this controller keeps.
    void loadTableWindow(const QString &objectName, const QString &title, const QSize &size,
                         const QSize &hostSize);
    // "Frame", "Pinned" and "AreaHost" of the window, then \a options.
    QVariantMap tableStateData(const QVariantMap &options) const;
    // Restores the frame, the pin and the area host of \a data, then the options
    // (\a restoreOptions), then the areas control.
    void restoreTableState(const QVariantMap &data, const std::function<void()> &restoreOptions);
    QList<VKTConcreteEntityFilterPointer> enabledFilters() const;
    // Toggles \a area in its parent split (collapsing towards \a direction).
    void toggleArea(VKTArea *area, bool direction);

    std::weak_ptr<VKTManagedObjectContext> m_context;
    QPointer<VKTAreaHost> m_areaHost;
    QPointer<VKTSplitArea> m_leftArea;
    QPointer<VKTSplitArea> m_mainArea;
    QPointer<VKTConcreteEntityFilterEditorArea> m_filterEditor;
    QPointer<QToolButton> m_segments[2];
    QPointer<QPushButton> m_optionsButton;
    QPointer<QPushButton> m_exportButton;
    QPointer<Platform::Popover> m_optionsPopover;

    QList<VKTConcreteEntityFilterPointer> m_filters;
    bool m_loadingValues = false;
    QList<std::function<void()>> m_blocksAfterLoading;
    quint64 m_globalFiltersToken = 0;
    int m_startedRuns = 0;
    int m_finishedRuns = 0;
};
