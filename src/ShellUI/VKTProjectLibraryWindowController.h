#pragma once

#include "InterfaceUI/VKTWindowController.h"

#include "Interface/VKTFetchedResultsController.h"
#include "Interface/VKTRestorable.h"
#include "Library/VKTProjectLibraryController.h"
#include "Platform/AppKit/Menu.h"
#include "ShellUI/VKTProjectLibraryButtonTableView.h"

#include <QLabel>
#include <QList>
#include <QListView>
#include <QModelIndexList>
#include <QPointer>
#include <QPushButton>
#include <QVariantMap>

#include <memory>
#include <optional>

class QKeyEvent;
class VKTCreateProjectWindowController;
class VKTDuplicateProjectWindowController;
class VKTProjectLibraryWindowController;
class VKTProjectProxy;
class VKTRenameProjectWindowController;

namespace Platform {
class ManagedObjectContext;
class Menu;
class Window;
} // namespace Platform

/*!
    \brief Told which projects the user chose to open in the project library window.
*/
class VKTProjectLibraryWindowControllerDelegate
{
public:
    virtual ~VKTProjectLibraryWindowControllerDelegate() = default;
    virtual void didSelectProjectProxies(VKTProjectLibraryWindowController *controller,
                                         const QList<VKTProjectProxy *> &projectProxies)
        = 0;
};

/*!
    \brief The project library window: the application's start window. It lists the projects of
    the library, most recently opened first (transient records never), offers the rows to create
    a new project and to import one, and opens, renames, duplicates and deletes projects. It
    holds no project and no undo manager: every change goes through the library actions and the
    project name sheets.

    One controller per process (sharedController()), made on first use with the library's main
    context and a delegate that opens the chosen projects through the library and closes the
    window when every one of them opened. installLibraryHooks() hands the library controller what
    it needs of the window.

    Tables are item views: the data source and delegate operations of the design are the
    members below, which the views' models and delegates ask. The saved state has the members of
    VKTRestorable without deriving from it: its header and the library controller's both define
    the notification's name, so no source file can include both.

    \note Main thread only.
*/
class VKTProjectLibraryWindowController : public VKTWindowController,
                                          public VKTFetchedResultsControllerDelegate,
                                          public VKTRestorable
{
    Q_OBJECT

public:
    VKTProjectLibraryWindowController();
    ~VKTProjectLibraryWindowController() override;

    // --- The one controller of the process and the library's hooks ---

    // The controller, none before createProjectLibraryWindowController().
    static VKTProjectLibraryWindowController *sharedController();
    // The controller, made when needed with the shared library controller's main context and
    // the library's delegate.
    static VKTProjectLibraryWindowController *createProjectLibraryWindowController();
    // Shows the controller's window (made when needed).
    static void showLibraryWindow();
    // Closes the window and releases the controller (library shutdown).
    static void releaseLibraryWindow();
    // Closes the window when it is shown (after a project opened from it or elsewhere) and
    // another window that can be main shows; without one (the project's window could not be
    // made) the window stays, with a Warning line.
    static void closeLibraryWindow();
    // Shows the library window, with a Warning line, when no other window that can be main
    // shows (a project opened with display whose window could not be made would otherwise leave
    // nothing on screen).
    static void showLibraryWindowWhenNoWindowShows();
    // The library's new project command: the create-project dialog as a sheet on the library
    // window when it is shown, else as a window; a created project is opened and, when it
    // opened, the library window closes.
    static void newProject(QObject *sender);
    // The create-project dialog of newProject(), made on first use.
    static VKTCreateProjectWindowController *createProjectController();

    // Installs on the library controller what it needs of the window: the lifecycle hooks
    // showLibraryWindow and releaseLibraryWindow (added to \a hooks, whose other members are
    // kept), and, on each controller that starts, the library-window state hooks and the closer,
    // the library's commands in the application's chain (VKTProjectLibraryCommands, removed again
    // when the window is released) and the Open Recent menu of the main menu. Call once at
    // start, before the library controller starts.
    static void installLibraryHooks(VKTProjectLibraryController::LifecycleHooks hooks = {});
    // The per-controller part of installLibraryHooks() for \a library: the state hooks and the
    // window closer.
    static void installLibraryWindowHooks(VKTProjectLibraryController &library);

    // --- Properties ---

    std::shared_ptr<Platform::ManagedObjectContext> managedObjectContext() const
    {
        return m_managedObjectContext;
    }
    // Set before the window loads.
    void setManagedObjectContext(const std::shared_ptr<Platform::ManagedObjectContext> &context)
    {
        m_managedObjectContext = context;
    }
    // Not owned.
    VKTProjectLibraryWindowControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTProjectLibraryWindowControllerDelegate *delegate) { m_delegate = delegate; }

    QLabel *applicationImageView() const { return m_applicationImageView; }
    QLabel *applicationLabel() const { return m_applicationLabel; }
    QLabel *versionLabel() const { return m_versionLabel; }
    QPushButton *closeButton() const { return m_closeButton; }
    QWidget *placeholderView() const { return m_placeholderView; }
    VKTProjectLibraryButtonTableView *buttonTableView() const { return m_buttonTableView; }
    QListView *tableView() const { return m_tableView; }

    VKTFetchedResultsController *projectsController() const { return m_projectsController.get(); }
    // The two button rows: "label", "detailLabel", "image" (a resource name).
    QList<QVariantMap> buttons() const { return m_buttons; }
    VKTRenameProjectWindowController *renameProjectController();
    VKTDuplicateProjectWindowController *duplicateProjectController();

    // The fetched projects, in table order.
    QList<VKTProjectProxy *> projects() const;
    // The projects of the selected rows, in row order.
    QList<VKTProjectProxy *> selectedProjectProxies() const;
    // What a context-menu command acts on: nothing when no row was clicked; the whole selection
    // when the clicked row is selected; else the clicked row alone.
    QList<VKTProjectProxy *> selectedProjectProxiesForContextMenu() const;
    // The row under the last context click (-1: none); set by the table's context menu.
    int clickedRow() const { return m_clickedRow; }
    void setClickedRow(int row) { m_clickedRow = row; }
    // Selects exactly \a rows of the project table.
    void selectRows(const QList<int> &rows);
    // The project table's context menu.
    Platform::Menu *contextMenu() const { return m_contextMenu; }

    // --- Commands ---

    void keyDown(QKeyEvent *event);
    void clickButtonTableRow(int row);
    void doubleClickTableRow(int row);
    void openFromMenu(QObject *sender);
    void renameFromMenu(QObject *sender);
    void duplicateFromMenu(QObject *sender);
    void deleteFromMenu(QObject *sender);
    void rename(QObject *sender);
    // The Edit menu's and the delete keys' "delete:".
    void deleteSelection(QObject *sender);
    void insertNewline(QObject *sender);
    void deleteBackward(QObject *sender);
    void deleteForward(QObject *sender);
    void renameProjectForProxy(VKTProjectProxy *proxy);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // --- Restoration ---

    // "Frame": the window frame as "{{x, y}, {w, h}}" (the zero rectangle without a window).
    // The restorable-state members (the library controller reaches them through its
    // library-window state hooks).
    std::optional<QVariantMap> stateDataForRestoration() const override;
    // Applies "Frame" when its width and height are greater than 0.
    void restoreStateWithData(const QVariantMap &data) override;
    // Posts VKTRestorableStateInvalidNotification with the controller as object.
    void markRestorableStateInvalid();

    // --- Data source and delegate of both tables ---

    void controllerDidChangeContent(VKTFetchedResultsController *controller) override;
    bool wantsChangeReports() const override { return true; }
    int numberOfRowsInTableView(const QListView *table) const;
    QVariant objectValueForRow(const QListView *table, int row) const;
    // Which rows draw a top border: row 0 of the button table, every other row of the
    // project table.
    bool rowDrawsTopBorder(const QListView *table, int row) const;
    bool shouldSelectRow(const QListView *table, int row) const;
    // The rows a proposed selection may select: none of the button table.
    QModelIndexList selectionIndexesForProposedSelection(const QListView *table,
                                                         const QModelIndexList &proposed) const;
    // Whether a button row's command is enabled now (the import row is not: exchange-file import
    // does not exist).
    bool isButtonRowEnabled(int row) const;

protected:
    void loadWindow() override;
    void windowDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void deleteProjects(const QList<VKTProjectProxy *> &projects, bool fromMenu, QObject *sender);
    void updatePlaceholder();
    void reloadTables();
    Platform::Window *libraryWindow();

    std::shared_ptr<Platform::ManagedObjectContext> m_managedObjectContext;
    VKTProjectLibraryWindowControllerDelegate *m_delegate = nullptr;
    QPointer<QLabel> m_applicationImageView;
    QPointer<QLabel> m_applicationLabel;
    QPointer<QLabel> m_versionLabel;
    QPointer<QPushButton> m_closeButton;
    QPointer<QWidget> m_placeholderView;
    QPointer<VKTProjectLibraryButtonTableView> m_buttonTableView;
    QPointer<QListView> m_tableView;
    std::unique_ptr<VKTFetchedResultsController> m_projectsController;
    QList<QVariantMap> m_buttons;
    QPointer<VKTRenameProjectWindowController> m_renameProjectController;
    QPointer<VKTDuplicateProjectWindowController> m_duplicateProjectController;
    QPointer<Platform::Menu> m_contextMenu;
    int m_clickedRow = -1;
    class TableModel;
    TableModel *m_buttonModel = nullptr;
    TableModel *m_projectModel = nullptr;
};
