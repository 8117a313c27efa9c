#pragma once

#include "AnalysisTablesUI/VKTAnalysisTableWindowController.h"
#include "AnalysisTablesUI/VKTTagCooccurrenceTableArea.h"
#include "AnalysisTablesUI/VKTTagCooccurrenceTableOptionsArea.h"
#include "Areas/VKTBoxArea.h"
#include "Areas/VKTSplitArea.h"
#include "EntityListsUI/VKTEntitySubsetSelectionArea.h"
#include "EntityListsUI/VKTGlobalFilterEditing.h"
#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "Interface/VKTRestorable.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/Popover.h"
#include "ProjectControllerUI/VKTPinnableWindow.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <memory>

class VKTBackgroundWorker;
class VKTManagedObjectContext;
class VKTTagCooccurrenceTable;
class VKTTagCooccurrenceTableOptions;

/*!
    \brief The code co-occurrence window of a project: the "Columns" and "Rows" code lists at the
    left; the filter editor, the table and the quotations of the chosen cell's two codes (in
    the boxes "Quotations of Column Code" and "Quotations of Row Code") stacked at the right.

    It computes the table of the checked codes on its worker ("Code Co-Occurrence Table")
    whenever the checks, the enabled filters or anything in the project's main context change;
    a newer run cancels the older one and only the newest reaches the table. With no code
    checked in one of the lists nothing is computed ("No Values"). The worker gets object IDs
    and fetches the codes again in its own context. Options only redraw the table (and make the
    saved state out of date); one options object is shared by the window, the table and the
    options pane.

    Choosing a cell lists, in each box, the quotations of that box's code that co-occur with a
    quotation of the other code (nothing where both are the same code).

    Commands: "toggleAreas:" (the segment of the areas control), "toggleLeft:", "toggleBottom:",
    "editOptions:" (the options popover), "compactTable:" (unchecks the codes whose whole column
    or row is empty; other checks stay; without a table or with an empty one it beeps),
    "exportTable:" (enabled while a non-empty table is shown and nothing is computed).

    Saved state: "Frame", "Pinned", "AreaHost" (the lists' checks with it) and the options. The
    project restores it under "TagCooccurrenceTableWindowController".

    \note Main thread only.
*/
class VKTTagCooccurrenceTableWindowController : public VKTAnalysisTableWindowController
{
    Q_OBJECT

public:
    explicit VKTTagCooccurrenceTableWindowController(QObject *parent = nullptr);
    ~VKTTagCooccurrenceTableWindowController() override;

    // Registers the kind "VKTTagCooccurrenceTableWindowController" with the project windows.
    static void install();

    VKTSplitArea *bottomArea() const { return m_bottomArea; }
    VKTTagCooccurrenceTableArea *tableArea() const { return m_tableArea; }
    VKTEntitySubsetSelectionArea *firstTagsSelectionArea() const { return m_firstTags; }
    VKTEntitySubsetSelectionArea *secondTagsSelectionArea() const { return m_secondTags; }
    VKTPreviewableEntitiesArea *sourceQuotationsArea() const { return m_sourceQuotations; }
    VKTBoxArea *sourceQuotationsBoxArea() const { return m_sourceBox; }
    VKTPreviewableEntitiesArea *targetQuotationsArea() const { return m_targetQuotations; }
    VKTBoxArea *targetQuotationsBoxArea() const { return m_targetBox; }
    VKTTagCooccurrenceTableOptionsArea *optionsArea() const { return m_optionsArea.get(); }

    const std::shared_ptr<VKTTagCooccurrenceTableOptions> &options() const { return m_options; }
    const std::shared_ptr<const VKTTagCooccurrenceTable> &tagCooccurrenceTable() const
    {
        return m_table;
    }

    void updateValues() override;
    void updateQuotations();
    void updatePlaceholder();
    void updateButtons() override;
    void updateConcreteEntityFilters();

    // --- Commands ---
    void toggleBottom(QObject *sender) override;
    void editOptions(QObject *sender);
    void compactTable(QObject *sender);
    void exportTable(QObject *sender);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // --- Delegates ---
    void didChooseEntities(VKTPreviewableEntitiesArea *area,
                           const QList<VKTEntity *> &entities) override;
    void popoverDidClose(Platform::Popover &popover) override;

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void loadAreas();
    void observe();
    void registerCommands();
    void didFinishLoading();
    void fillContextMenu(Platform::Menu &menu);

    QPointer<VKTSplitArea> m_bottomArea;
    QPointer<VKTTagCooccurrenceTableArea> m_tableArea;
    QPointer<VKTEntitySubsetSelectionArea> m_firstTags;
    QPointer<VKTEntitySubsetSelectionArea> m_secondTags;
    QPointer<VKTPreviewableEntitiesArea> m_sourceQuotations;
    QPointer<VKTBoxArea> m_sourceBox;
    QPointer<VKTPreviewableEntitiesArea> m_targetQuotations;
    QPointer<VKTBoxArea> m_targetBox;
    QPointer<Platform::Menu> m_firstTagsMenu;
    QPointer<Platform::Menu> m_secondTagsMenu;
    std::unique_ptr<VKTTagCooccurrenceTableOptionsArea> m_optionsArea;

    std::shared_ptr<VKTTagCooccurrenceTableOptions> m_options;
    std::shared_ptr<VKTBackgroundWorker> m_worker;
    std::shared_ptr<const VKTTagCooccurrenceTable> m_table;
};
