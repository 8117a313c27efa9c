#pragma once

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "Externals/WZFoundation/ViewController/WZContainerView.h"
#include "Inspectors/Selection/NSResponder+VKTSelection.h"
#include "Interface/VKTRestorable.h"
#include "NavigatorsUI/VKTEntityNavigatorArea.h"
#include "NavigatorsUI/VKTJumpBarController.h"
#include "NavigatorsUI/VKTProjectNavigatorArea.h"
#include "Platform/Foundation/WeakRef.h"
#include "PreviewsUI/VKTProjectSearchArea.h"
#include "ProjectControllerUI/VKTProjectWindowControlling.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectWindowUI/VKTPlaceholderArea.h"

#include <QPointer>

#include <memory>
#include <optional>

class QWidget;
class VKTArea;
class VKTCompoundArea;
class VKTManagedObjectContext;
class VKTProject;
class VKTSplitArea;
class VKTTabArea;

namespace Platform {
class Menu;
class MenuItem;
class Toolbar;
class ToolbarItem;
class UserInterfaceItem;
} // namespace Platform

// Posted by a project window controller (as object) when its active editor changed.
inline const QString VKTActiveDocumentsDidChange = QStringLiteral("VKTActiveDocumentsDidChange");
inline const QString VKTActiveQuotationsDidChange = QStringLiteral("VKTActiveQuotationsDidChange");
inline const QString VKTActiveMemosDidChange = QStringLiteral("VKTActiveMemosDidChange");
inline const QString VKTActiveTagsDidChange = QStringLiteral("VKTActiveTagsDidChange");

/*!
    \brief The main window of an open project: navigators and the project search on the left,
    the tab areas of the editors in the middle, the inspector on the right, a jump bar above, all
    in one area host.

    Layout state ("Frame", "PrimaryArea", "AreaHost") is the project's saved window state and is
    outside input: "Children" nested deeper than MaximumLayoutDepth levels are cut (one Warning
    line), values of the wrong type read as absent, unknown node types are skipped, editors whose
    entity is gone are left out, and a "Frame" of zero size is ignored, one off every screen is
    moved onto the primary screen.

    Editors are made by the makers the editor modules register (VKTEditorAreas); a document of
    a renderer type without maker fails with VKTErrorDomain 131. Only editors are activatable:
    the active editor (activeWorkArea()) contributes its actions, toolbar items and menu items,
    answers the active entities it holds and receives the actions nothing else on the chain
    answers.

    \note Main thread only.
*/
class VKTProjectWindowController : public VKTProjectWindowControlling,
                                   public VKTRestorable,
                                   public VKTAreaHostDelegate,
                                   public VKTActiveEntitiesHolding,
                                   public VKTActiveSelectionProviding,
                                   public VKTProjectNavigatorAreaDelegate,
                                   public VKTEntityNavigatorAreaDelegate,
                                   public VKTJumpBarControllerDelegate
{
    Q_OBJECT

public:
    static constexpr int MaximumLayoutDepth = 64;
    static constexpr double JumpBarHeight = 25;
    static constexpr QSizeF EditorTabAreaMinSize { 200, 122 };

    explicit VKTProjectWindowController(QObject *parent = nullptr);
    ~VKTProjectWindowController() override;

    // Makes the project window's kind the one the project controllers make, registers the
    // kinds of the code and memo quotation windows, and makes a drop in a coding margin activate
    // the editor it landed in.
    static void install();
    // Makes active the first document editor, in the order of allDocumentEditorAreas(), of the
    // project window at \a globalPoint whose view holds the view there; nothing when the window
    // there is no project window or no editor holds that view.
    static void activateDocumentEditorAtScreenPoint(const QPoint &globalPoint);

    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const;
    void setManagedObjectContext(const std::shared_ptr<VKTManagedObjectContext> &context);
    VKTProject *project() const { return m_project; }
    void setProject(VKTProject *project) { m_project = project; }

    QString windowNibName() const override { return QStringLiteral("VKTProjectWindowController"); }

    // --- The tree (built when the window loads) ---
    VKTAreaHost *areaHost() const { return m_areaHost; }
    WZContainerView *jumpBarContainerView() const { return m_jumpBarContainerView; }
    // The bar in the container; made when the window loads.
    VKTJumpBarController *jumpBarController() const { return m_jumpBarController.get(); }
    VKTSplitArea *mainArea() const { return m_mainArea; }
    VKTSplitArea *leftArea() const { return m_leftArea; }
    VKTTabArea *leftContainerArea() const { return m_leftContainerArea; }
    VKTSplitArea *primaryArea() const { return m_primaryArea; }
    VKTSplitArea *rightArea() const { return m_rightArea; }
    VKTArea *inspectorArea() const { return m_inspectorArea; }
    VKTProjectSearchArea *projectSearchArea() const { return m_projectSearchArea; }
    // The top content border of the window: 25 with the jump bar, 0 without it or in full screen.
    double topContentBorder() const { return m_topContentBorder; }

    // --- Layout state ---
    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;
    void restoreAreaWithData(VKTCompoundArea *area, const QVariantMap &node);
    QVariantMap stateDataForArea(const VKTArea *area) const;
    void markRestorableStateInvalid();
    void updateMinimumSize();
    void updateJumpBarAnimated(bool animated);
    bool isJumpBarHidden() const;
    void setJumpBarHidden(bool hidden);

    // --- Window ---
    QString windowTitle() const override;
    bool windowShouldClose(Platform::Window *window) override;
    void windowDidClose(Platform::Window *window) override;
    void windowDidBecomeKey(Platform::Window *window) override;
    void windowDidMove(Platform::Window *window) override;
    void windowDidResize(Platform::Window *window) override;
    void windowWillEnterFullScreen();
    void windowDidExitFullScreen();

    // --- Editors ---
    VKTArea *createAreaForDocument(VKTDocument *document, Platform::Error *error);
    VKTArea *createAreaForDocument(VKTDocument *document);
    VKTArea *createAreaForMemo(VKTMemo *memo, Platform::Error *error);
    VKTArea *createAreaForMemo(VKTMemo *memo);
    VKTArea *createAreaForNetwork(VKTNetwork *network);
    VKTArea *areaForDocument(const VKTDocument *document) const;
    VKTArea *areaForDocument(const VKTDocument *document, VKTArea *nextToArea,
                             VKTAreaSide side) const;
    VKTArea *areaForMemo(const VKTMemo *memo) const;
    VKTArea *areaForNetwork(const VKTNetwork *network) const;
    QList<VKTArea *> allDocumentEditorAreas() const;
    static QList<VKTTabArea *> findTabAreasInArea(VKTArea *area);
    static VKTTabArea *findFirstTabAreaInArea(VKTArea *area);
    static VKTTabArea *findTabAreaNextToArea(VKTArea *area, VKTAreaSide side);
    void openEditorArea(VKTArea *editor);
    void openEditorArea(VKTArea *editor, VKTArea *nextToArea, VKTAreaSide side);

    QObject *openDocument(VKTDocument *document) override;
    VKTArea *openDocument(VKTDocument *document, VKTArea *nextToArea, VKTAreaSide side);
    // To the right of \a area.
    QObject *openDocumentBesideArea(VKTDocument *document, VKTArea *area) override;
    QObject *openDocumentWithLocator(VKTDocument *document, const VKTLocatorPtr &locator) override;
    QObject *openQuotation(VKTQuotation *quotation) override;
    QObject *openMemo(VKTMemo *memo) override;
    VKTArea *openMemo(VKTMemo *memo, VKTArea *nextToArea, VKTAreaSide side);
    QObject *openNetwork(VKTNetwork *network) override;
    VKTArea *openNetwork(VKTNetwork *network, VKTArea *nextToArea, VKTAreaSide side);
    QObject *openSynchroList(VKTSynchroList *synchroList) override;
    void searchWord(const QString &word) override;
    // What the navigators report: each chosen entity opened by kind.
    void entityNavigatorAreaDidChooseEntities(qint64 navigatorEntityType,
                                              const QList<Platform::ManagedObject *> &entities);
    void entityNavigatorAreaDidChooseEntities(VKTEntityNavigatorArea *navigator,
                                              const QList<VKTEntity *> &entities) override;
    void projectNavigatorAreaDidChooseEntities(const QList<Platform::ManagedObject *> &entities);
    void projectNavigatorAreaDidChooseEntities(VKTProjectNavigatorArea *navigator,
                                               const QList<VKTEntity *> &entities) override;
    // The first tab of the left column; null in a window made without a project controller.
    VKTProjectNavigatorArea *projectNavigatorArea() const { return m_projectNavigatorArea; }

    // --- Active editor ---
    VKTArea *activeWorkArea() const { return m_activeWorkArea; }
    VKTTabArea *lastTabAreaForActiveArea() const { return m_lastTabAreaForActiveArea; }
    void selectActiveArea(VKTArea *area);
    void updateUI();
    void updateActions();
    void updateActiveState();
    void updateSplitButtons();

    bool holdsActive(Kind kind) const override;
    bool takesActive(Kind kind) const override;
    QList<VKTDocument *> activeDocuments() const override;
    QList<VKTQuotation *> activeQuotations() const override;
    QList<VKTTag *> activeTags() const override;
    QList<VKTMemo *> activeMemos() const override;
    void setActiveDocuments(const QList<VKTDocument *> &documents) override;
    void setActiveQuotations(const QList<VKTQuotation *> &quotations) override;
    void setActiveTags(const QList<VKTTag *> &tags) override;
    void setActiveMemos(const QList<VKTMemo *> &memos) override;
    // The active editor's answer (VKTSelection::activeSelection() from it: what it provides or
    // published) when that holds an element, else the window's own selection (the active
    // editor's document, memo or network), else none.
    std::optional<VKTSelectionList> activeSelection() override;

    Platform::Responder *supplementalTargetForAction(const QString &selector,
                                                     QObject *sender) override;
    bool respondsToAction(const QString &selector) const override;
    bool performAction(const QString &selector, QObject *sender) override;
    void doCommandBySelector(const QString &selector) override;

    // --- Area policy (the host's delegate) ---
    void didMakeAreaActive(VKTAreaHost *host, VKTArea *area) override;
    bool shouldPruneArea(VKTAreaHost *host, VKTArea *area) override;
    bool shouldMaximizeArea(VKTAreaHost *host, VKTArea *area) override;
    void didCollapseArea(VKTAreaHost *host, VKTArea *area) override;
    void didUncollapseArea(VKTAreaHost *host, VKTArea *area) override;
    bool shouldCloseArea(VKTAreaHost *host, VKTArea *area) override;
    void willCloseArea(VKTAreaHost *host, VKTArea *area) override;
    void didCloseArea(VKTAreaHost *host, VKTArea *area) override;
    void addSplitArea(VKTAreaHost *host, VKTArea *tabArea) override;
    void removeSplitArea(VKTAreaHost *host, VKTArea *tabArea) override;
    bool shouldDragAreaAtArea(VKTAreaHost *host, VKTArea *area, VKTArea *target,
                              VKTAreaSide side) override;
    void didDragAreaAtArea(VKTAreaHost *host, VKTArea *area, VKTArea *target,
                           VKTAreaSide side) override;
    void didDragAreaToLeaveAtRect(VKTAreaHost *host, VKTArea *area,
                                  const Platform::Rect &screenRect) override;
    void duplicateArea(VKTAreaHost *host, VKTArea *area, VKTAreaSide side) override;

    // The question asked before an ad hoc network that was changed closes: answers the button
    // index (0 "Close and delete network", 1 "Close and save network", anything else keeps
    // the editor). The default runs the alert as a sheet on the window.
    using AdHocNetworkQuestion = std::function<int(VKTNetwork *network)>;
    void setAdHocNetworkQuestion(AdHocNetworkQuestion question);
    // Deletes an ad hoc network left unchanged by its closed editor; the default performs the
    // delete-networks action when one is installed (setNetworkDeleter).
    using NetworkDeleter = std::function<void(VKTProjectWindowController *, VKTNetwork *)>;
    static void setNetworkDeleter(NetworkDeleter deleter);

    // Commands a module above this one adds to every project window (the report commands):
    // registerCommands() is called as each window registers its own, validate() for the items of
    // every action the window does not validate itself (none: not one of the extension's).
    class CommandExtension
    {
    public:
        virtual ~CommandExtension();
        virtual void registerCommands(VKTProjectWindowController &window) = 0;
        virtual std::optional<bool> validate(VKTProjectWindowController &window,
                                             Platform::UserInterfaceItem &item)
            = 0;
    };
    // Windows made from now on get the extension's commands.
    static void addCommandExtension(std::shared_ptr<CommandExtension> extension);
    static void removeCommandExtension(const std::shared_ptr<CommandExtension> &extension);

    // --- Side bars (the jump bar's buttons) ---
    void collapseLeftArea();
    void uncollapseLeftArea();
    void collapseRightArea();
    void uncollapseRightArea();
    void jumpBarDidChangeShowsLeftSidebar(bool shows);
    void jumpBarDidChangeShowsRightSidebar(bool shows);
    void jumpBarDidEnterLeftSidebarButton();
    void jumpBarDidExitLeftSidebarButton();
    void jumpBarDidEnterRightSidebarButton();
    void jumpBarDidExitRightSidebarButton();
    bool showsLeftSidebar() const { return m_showsLeftSidebar; }
    bool showsRightSidebar() const { return m_showsRightSidebar; }
    // The jump bar's reports, answered by the operations above.
    void jumpBarControllerDidChangeShowsLeftSidebar(VKTJumpBarController *, bool shows) override
    {
        jumpBarDidChangeShowsLeftSidebar(shows);
    }
    void jumpBarControllerDidChangeShowsRightSidebar(VKTJumpBarController *, bool shows) override
    {
        jumpBarDidChangeShowsRightSidebar(shows);
    }
    void jumpBarControllerDidEnteredLeftSidebaeButton(VKTJumpBarController *) override
    {
        jumpBarDidEnterLeftSidebarButton();
    }
    void jumpBarControllerDidExitedLeftSidebaeButton(VKTJumpBarController *) override
    {
        jumpBarDidExitLeftSidebarButton();
    }
    void jumpBarControllerDidEnteredRightSidebaeButton(VKTJumpBarController *) override
    {
        jumpBarDidEnterRightSidebarButton();
    }
    void jumpBarControllerDidExitedRightSidebaeButton(VKTJumpBarController *) override
    {
        jumpBarDidExitRightSidebarButton();
    }

    // --- Toolbar, menus and commands ---
    Platform::Toolbar *toolbar() const { return m_toolbar.get(); }
    QList<Platform::ToolbarItem *> allToolbarItems() const;
    QList<Platform::ToolbarItem *> toolbarItems() const;
    QList<Platform::MenuItem *> menuItems() const;
    QStringList toolbarAllowedItemIdentifiers() const;
    QStringList toolbarDefaultItemIdentifiers() const;
    Platform::ToolbarItem *toolbarItemForItemIdentifier(const QString &identifier);
    Platform::ToolbarItem *newEntityToolbarItem();
    // The new-entity pull-down's entries ("New Text Document" third with text editing on).
    static void fillNewEntityMenu(Platform::Menu &menu, bool textEditingEnabled);
    Platform::ToolbarItem *undoRedoToolbarItem();
    void updateToolbarItems();
    void updateMenuItems();
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    void performClose(QObject *sender);
    void duplicateCurrentTab(QObject *sender);
    void moveCurrentTabToNewWindow(QObject *sender);
    void undoRedoSegmentedControlClicked(int segment, QObject *sender);
    void showNavigator(qint64 entityType, QObject *sender);
    void showProjectSearch(QObject *sender);
    void toggleJumpBar(QObject *sender);
    void toggleNavigator(QObject *sender);
    void toggleInspector(QObject *sender);
    void sortEntitiesBy(QObject *sender);
    // The selected tab of the left column when it is an entity navigator.
    VKTEntityNavigatorArea *selectedEntityNavigatorArea() const;

    // The navigator areas of the "Left" tab area in order (project navigator first).
    QList<VKTArea *> navigatorAreas() const;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void buildDefaultTree();
    void layOutContent();
    void restoreAreaWithData(VKTCompoundArea *area, const QVariantMap &node, int depth, bool *cut);
    VKTArea *restoredEditor(const QVariantMap &node);
    bool isInsidePrimaryArea(const VKTArea *area) const;
    bool isEditor(const VKTArea *area) const;
    int editorCountInPrimaryArea() const;
    void activateAfterRestoration();
    void setShowsLeftSidebar(bool shows);
    void setShowsRightSidebar(bool shows);
    void registerCommands();
    void updateNavigationBackground();
    void postActiveEntityNotifications();
    // The window when it is loaded (never loads it).
    Platform::Window *loadedWindow() const;

    std::shared_ptr<VKTManagedObjectContext> m_context;
    VKTProject *m_project = nullptr;

    QPointer<VKTAreaHost> m_areaHost;
    QPointer<WZContainerView> m_jumpBarContainerView;
    std::unique_ptr<VKTJumpBarController> m_jumpBarController;
    QPointer<QWidget> m_contentView;
    QPointer<VKTSplitArea> m_mainArea;
    QPointer<VKTSplitArea> m_leftArea;
    QPointer<VKTTabArea> m_leftContainerArea;
    QPointer<VKTSplitArea> m_primaryArea;
    QPointer<VKTSplitArea> m_rightArea;
    QPointer<VKTArea> m_inspectorArea;
    QPointer<VKTProjectSearchArea> m_projectSearchArea;
    QList<QPointer<VKTArea>> m_navigatorAreas;
    QPointer<VKTProjectNavigatorArea> m_projectNavigatorArea;
    QPointer<VKTArea> m_activeWorkArea;
    QPointer<VKTTabArea> m_lastTabAreaForActiveArea;
    double m_topContentBorder = JumpBarHeight;
    bool m_showsLeftSidebar = true;
    bool m_showsRightSidebar = true;
    bool m_loadingWindow = false;

    std::unique_ptr<Platform::Toolbar> m_toolbar;
    QList<QPointer<Platform::ToolbarItem>> m_allToolbarItems;
    QList<QPointer<Platform::ToolbarItem>> m_toolbarItems;
    QList<QPointer<Platform::MenuItem>> m_menuItems;
    QPointer<Platform::ToolbarItem> m_newEntityToolbarItem;
    QPointer<Platform::ToolbarItem> m_undoRedoToolbarItem;
    AdHocNetworkQuestion m_adHocNetworkQuestion;
    QList<QMetaObject::Connection> m_connections;
};
