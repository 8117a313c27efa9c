/*
 * Runs the project library window: it builds the widgets, feeds two tables from one set of row
 * methods, and carries out opening, renaming, duplicating and deleting. The tables hold no data of
 * their own; models and delegates ask the controller, which reads the fetched projects and a fixed
 * list of two buttons. The library context has to be set before the window loads, because loading
 * starts the fetch. Static functions manage the one shared controller and the create dialog, and
 * connect both to the library's lifecycle hooks. Commands act either on the selection or on the
 * row last right-clicked.
 */
#include "ShellUI/VKTProjectLibraryWindowController.h"

#include "ShellUI/ShellUILogging.h"
#include "ShellUI/VKTCreateProjectWindowController.h"
#include "ShellUI/VKTDuplicateProjectWindowController.h"
#include "ShellUI/VKTProjectLibraryButtonTableRowView.h"
#include "ShellUI/VKTProjectLibraryButtonTableView.h"
#include "ShellUI/VKTProjectLibraryCommands.h"
#include "ShellUI/VKTProjectLibraryContentView.h"
#include "ShellUI/VKTProjectLibraryGradientView.h"
#include "ShellUI/VKTProjectLibraryTableCellView.h"
#include "ShellUI/VKTProjectLibraryTableRowView.h"
#include "ShellUI/VKTProjectLibraryWindow.h"
#include "ShellUI/VKTProjectNameDialog_p.h"
#include "ShellUI/VKTRenameProjectWindowController.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Externals/WZFoundation/Sheet/NSAlert+Blocks.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "Library/VKTDeleteProjectsAction.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/MainMenu.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "Presentation/VKTProjectProxy+VKTView.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectController/VKTProjectOpening.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

// Layout figures of the window, in points.
constexpr int WindowWidth = 760;
constexpr int WindowHeight = 480;
// Fixed while the projects take the rest: at the opening width of 760 the project table gets 460.
constexpr int SidePaneWidth = 300;
// A minimum for button rows, as the delegate asks for more when wrapped texts need it. The height
// of the button table is derived from it too.
constexpr int ButtonRowHeight = 64;
constexpr int ProjectRowHeight = 46;
constexpr int ApplicationImageSize = 96;

QString text(const char *english)
{
    return VKTProjectNameDialog::text(english);
}

// The image of a button row by its resource name: the platform's icon of the same intent.
QIcon buttonImage(const QString &name)
{
    QStyle *style = QApplication::style();
    if (name == u"VKTNewProject"_s)
        return style->standardIcon(QStyle::SP_FileDialogNewFolder);
    // Any name other than the one tested above gets the open icon, so a new button row needs its
    // own case here.
    return style->standardIcon(QStyle::SP_DialogOpenButton);
}

// Runs a command of a button, a key or a menu: no exception may cross the event handler.
template<typename F> void guarded(const char *what, F &&f)
{
    // A failure is written to the log and goes no further; the caller carries on as if the command
    // had returned normally.
    try {
        f();
    } catch (const std::exception &exception) {
        TAVREL_LOG(lcShellUI, Error).noquote()
            << u"%1 failed: %2"_s.arg(QString::fromUtf8(what), QString::fromUtf8(exception.what()));
    }
}

// The slot does not own the controller. It turns null by itself when the controller is deleted, so
// callers have to test what they read from it.
QPointer<VKTProjectLibraryWindowController> &sharedSlot()
{
    static QPointer<VKTProjectLibraryWindowController> slot;
    return slot;
}

// The create dialog has a slot of its own because it can be shown without the library window, and
// releaseLibraryWindow() takes it down separately.
QPointer<VKTCreateProjectWindowController> &createSlot()
{
    static QPointer<VKTCreateProjectWindowController> slot;
    return slot;
}

// The library controller as the window's delegate: opens every chosen project with its windows
// and closes the library window once each one opened.
class LibraryDelegate : public VKTProjectLibraryWindowControllerDelegate
{
public:
    void didSelectProjectProxies(VKTProjectLibraryWindowController *,
                                 const QList<VKTProjectProxy *> &projectProxies) override
    {
        // Looked up at the moment of the choice, since this delegate keeps no state and may
        // outlast a library controller.
        const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
        if (!library)
            return;
        if (VKTProjectOpening::openSelectedProjectProxies(*library, projectProxies))
            VKTProjectLibraryWindowController::closeLibraryWindow();
    }
};

// Whether a visible window other than \a except that can be main shows (sheets left out). The
// application's own windows (about, preferences: a window controller without a project) are no
// project's window and leave the library window the only way back to the projects.
bool otherMainWindowShown(const Platform::Window *except)
{
    for (Platform::Window *window : Platform::Application::shared().orderedWindows()) {
        if (!window || window == except || !window->isVisible() || !window->canBecomeMainWindow()
            || window->isSheet())
            continue;
        // A window whose controller is not a VKTWindowController makes the cast null and therefore
        // counts as a main window. The library window was already passed over above, since it
        // cannot become main.
        const auto *controller = dynamic_cast<VKTWindowController *>(window->windowController());
        if (controller && !controller->projectController())
            continue;
        return true;
    }
    return false;
}

LibraryDelegate &libraryDelegate()
{
    // One object without state lives until the program ends, so the pointer given to each
    // controller stays valid.
    static LibraryDelegate delegate;
    return delegate;
}

} // namespace

// --- Tables ---

// One table's rows as a list model that asks the controller.
class VKTProjectLibraryWindowController::TableModel : public QAbstractListModel
{
public:
    // The table is the parent and deletes the model. The controller is held weakly, and once it is
    // gone the model reports no rows and no data.
    TableModel(VKTProjectLibraryWindowController *controller, QListView *table)
        : QAbstractListModel(table)
        , m_controller(controller)
        , m_table(table)
    { }
    int rowCount(const QModelIndex &parent) const override
    {
        // A valid parent means a question about the children of a row, and a flat list has none.
        return parent.isValid() || !m_controller ? 0
                                                 : m_controller->numberOfRowsInTableView(m_table);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!m_controller || !index.isValid())
            return {};
        // The value is a map for a button row and a project proxy for a project row. The user role
        // passes it on whole, which is what the delegate paints from; the display role reduces it
        // to a single text.
        const QVariant value = m_controller->objectValueForRow(m_table, index.row());
        if (role == Qt::UserRole)
            return value;
        if (role == Qt::DisplayRole) {
            if (auto *proxy = value.value<VKTProjectProxy *>())
                return proxy->name();
            return value.toMap().value(u"label"_s);
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!m_controller || !index.isValid())
            return Qt::NoItemFlags;
        // Button rows are not selectable, and they are enabled according to isButtonRowEnabled().
        // Project rows are both. The delegate reads the enabled flag to grey out a row and to
        // suppress its hover gradient.
        Qt::ItemFlags flags = Qt::NoItemFlags;
        if (m_controller->shouldSelectRow(m_table, index.row()))
            flags |= Qt::ItemIsSelectable;
        if (m_table != m_controller->buttonTableView()
            || m_controller->isButtonRowEnabled(index.row()))
            flags |= Qt::ItemIsEnabled;
        return flags;
    }
    // Nothing changes between the two calls because the rows live in the controller; the pair just
    // makes the view ask again. A model reset also clears the view's selection and current row.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

private:
    QPointer<VKTProjectLibraryWindowController> m_controller;
    QListView *m_table;
};

namespace {

// The part of a button row that holds its two texts, right of the image.
QRect buttonRowTextRect(const QRect &rowRect)
{
    // The left inset is the margin of 20 plus 48 for the image, which is 32 wide, and the gap
    // after it. A row 300 wide gives a text area from 68 with a width of 220. paintButtonRow()
    // places the image with the same 20 and 12.
    return rowRect.adjusted(20 + 48, 0, -12, 0);
}

// The height of the detail text is not stored; it is height minus labelHeight.
struct ButtonRowText
{
    int labelHeight = 0;
    int height = 0; // both texts
};

// The heights of a button row's texts wrapped to \a width.
ButtonRowText buttonRowText(const QVariantMap &button, const QFont &labelFont,
                            const QFont &detailFont, int width)
{
    // The rectangle is made far taller than any text here, so the width alone decides the
    // wrapping. The width is raised to at least 1 because a table that has not been laid out yet
    // can be narrower than the insets, which makes the text area negative.
    const auto wrappedHeight = [width](const QFont &font, const QString &text) {
        return QFontMetrics(font)
            .boundingRect(QRect(0, 0, std::max(width, 1), 100000),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text)
            .height();
    };
    ButtonRowText text;
    text.labelHeight = wrappedHeight(labelFont, button.value(u"label"_s).toString());
    text.height
        = text.labelHeight + wrappedHeight(detailFont, button.value(u"detailLabel"_s).toString());
    return text;
}

// Draws the rows of one table through its row views and cells.
class RowDelegate : public QStyledItemDelegate
{
public:
    RowDelegate(VKTProjectLibraryWindowController *controller, QListView *table, int rowHeight)
        : QStyledItemDelegate(table)
        , m_controller(controller)
        , m_table(table)
        , m_rowHeight(rowHeight)
    { }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int width = m_table->viewport()->width();
        // Project rows have a fixed height; button rows go on to be measured. The measuring needs
        // the bold label font, as bold text can wrap earlier than the plain font would.
        if (!m_controller || m_table != m_controller->buttonTableView())
            return QSize(width, m_rowHeight);
        // A button row grows when its wrapped texts need more than the usual height.
        QFont labelFont = option.font;
        labelFont.setBold(true);
        const ButtonRowText text
            = buttonRowText(index.data(Qt::UserRole).toMap(), labelFont, option.font,
                            buttonRowTextRect(QRect(0, 0, width, m_rowHeight)).width());
        // The 12 keeps 6 free above and below the texts. Texts 40 high need 52 and stay at the
        // usual 64, while texts 60 high ask for 72.
        return QSize(width, std::max(m_rowHeight, text.height + 12));
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        if (!m_controller)
            return;
        const bool drawsTopBorder = m_controller->rowDrawsTopBorder(m_table, index.row());
        const QVariant value = index.data(Qt::UserRole);
        painter->save();
        // Antialiasing is off so that the one-point separators and borders keep hard edges. The
        // save and restore around the row keep its pens, fonts and clips from reaching the next
        // one.
        painter->setRenderHint(QPainter::Antialiasing, false);
        if (m_table == m_controller->buttonTableView())
            paintButtonRow(*painter, option, value.toMap(), drawsTopBorder, index);
        else
            paintProjectRow(*painter, option, value.value<VKTProjectProxy *>(), drawsTopBorder);
        painter->restore();
    }

private:
    void paintButtonRow(QPainter &painter, const QStyleOptionViewItem &option,
                        const QVariantMap &button, bool drawsTopBorder,
                        const QModelIndex &index) const
    {
        VKTProjectLibraryButtonTableRowView row;
        row.setBounds(QRectF(option.rect));
        row.setDrawsTopBorder(drawsTopBorder);
        // Enabled is read from the model's flags, so painting and the controller's rule for the
        // row agree. It then decides the hover gradient, the image mode and both text colours.
        const bool enabled = index.flags() & Qt::ItemIsEnabled;
        row.setMouseInside(enabled && (option.state & QStyle::State_MouseOver));
        row.drawBackground(painter);
        row.drawSeparator(painter);

        const QRect rect = option.rect.adjusted(20, 0, -12, 0);
        const QIcon image = buttonImage(button.value(u"image"_s).toString());
        // Half the image height is taken from the row's centre, so the image stays centred when
        // the row has grown.
        const QRect imageRect(rect.left(), rect.center().y() - 16, 32, 32);
        image.paint(&painter, imageRect, Qt::AlignCenter,
                    enabled ? QIcon::Normal : QIcon::Disabled);
        QFont labelFont = option.font;
        labelFont.setBold(true);
        const QColor labelColor = enabled ? QColor(40, 40, 40) : QColor(150, 150, 150);
        const QRect textRect = buttonRowTextRect(option.rect);
        // Measured with the helper and fonts that sizeHint() uses. Both see the same wrapping
        // while the row is as wide as the viewport, so the texts fit the height that was asked
        // for.
        const ButtonRowText text = buttonRowText(button, labelFont, option.font, textRect.width());
        const int top = textRect.center().y() - text.height / 2;
        // The texts wrap at word boundaries rather than lose their ends.
        painter.setFont(labelFont);
        painter.setPen(labelColor);
        painter.drawText(QRect(textRect.left(), top, textRect.width(), text.labelHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         button.value(u"label"_s).toString());
        painter.setFont(option.font);
        painter.setPen(enabled ? QColor(110, 110, 110) : QColor(170, 170, 170));
        painter.drawText(QRect(textRect.left(), top + text.labelHeight, textRect.width(),
                               text.height - text.labelHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         button.value(u"detailLabel"_s).toString());
    }

    void paintProjectRow(QPainter &painter, const QStyleOptionViewItem &option,
                         VKTProjectProxy *proxy, bool drawsTopBorder) const
    {
        VKTProjectLibraryTableRowView row;
        row.setBounds(QRectF(option.rect));
        row.setDrawsTopBorder(drawsTopBorder);
        // The painter works in the viewport's coordinates, so the window outline is asked for in
        // those of the viewport, not of the table. Without that clip a selected row could paint
        // into the window's rounded corners.
        if (option.state & QStyle::State_Selected)
            row.drawSelection(painter, VKTProjectLibraryWindowShapeInWidget(m_table->viewport()));
        // The proxy is null when the row lies beyond the projects now listed. A selected row then
        // keeps its background but shows no text.
        if (!proxy)
            return;
        VKTProjectLibraryTableCellView cell;
        cell.setBackgroundStyle(row.interiorBackgroundStyle());
        cell.setTextField(proxy->name());
        cell.setSecondaryTextField(VKTProjectProxyView::detailText(*proxy));
        cell.draw(painter, QRectF(option.rect), option.font);
    }

    QPointer<VKTProjectLibraryWindowController> m_controller;
    QListView *m_table;
    int m_rowHeight;
};

// The project table: hands its keys to the controller first.
class ProjectTableView : public QListView
{
public:
    ProjectTableView(VKTProjectLibraryWindowController *controller, QWidget *parent)
        : QListView(parent)
        , m_controller(controller)
    { }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_controller) {
            // Key events arrive accepted, so the flag is cleared first and then tells whether
            // keyDown() took the key. Keys it leaves alone, such as the arrows, go on to the list
            // view's own handling.
            event->ignore();
            m_controller->keyDown(event);
            if (event->isAccepted())
                return;
        }
        QListView::keyPressEvent(event);
    }

private:
    QPointer<VKTProjectLibraryWindowController> m_controller;
};

} // namespace

// --- The controller ---

VKTProjectLibraryWindowController::VKTProjectLibraryWindowController()
{
    // Builds handlers that call a member function under guarded(). The name is kept as a bare
    // pointer, so it has to be a string literal or something else that lives as long as the
    // handler.
    const auto handler
        = [this](void (VKTProjectLibraryWindowController::*member)(QObject *), const char *what) {
              return [this, member, what](QObject *sender) {
                  guarded(what, [&] { (this->*member)(sender); });
              };
          };
    // The selectors ending in FromMenu act on the row under the context menu; those from "rename:"
    // on act on the table's selection. Keep a new command in the family whose rows it means to
    // use.
    addActionHandler(u"openFromMenu:"_s,
                     handler(&VKTProjectLibraryWindowController::openFromMenu, "Open"));
    addActionHandler(u"renameFromMenu:"_s,
                     handler(&VKTProjectLibraryWindowController::renameFromMenu, "Rename"));
    addActionHandler(u"duplicateFromMenu:"_s,
                     handler(&VKTProjectLibraryWindowController::duplicateFromMenu, "Duplicate"));
    addActionHandler(u"deleteFromMenu:"_s,
                     handler(&VKTProjectLibraryWindowController::deleteFromMenu, "Delete"));
    addActionHandler(u"rename:"_s, handler(&VKTProjectLibraryWindowController::rename, "Rename"));
    addActionHandler(u"delete:"_s,
                     handler(&VKTProjectLibraryWindowController::deleteSelection, "Delete"));
    addActionHandler(u"insertNewline:"_s,
                     handler(&VKTProjectLibraryWindowController::insertNewline, "Open"));
    addActionHandler(u"deleteBackward:"_s,
                     handler(&VKTProjectLibraryWindowController::deleteBackward, "Delete"));
    addActionHandler(u"deleteForward:"_s,
                     handler(&VKTProjectLibraryWindowController::deleteForward, "Delete"));
}

VKTProjectLibraryWindowController::~VKTProjectLibraryWindowController()
{
    // The fetched results controller reports changes to this object, so the link is cut before the
    // members are destroyed.
    if (m_projectsController)
        m_projectsController->setDelegate(nullptr);
}

VKTProjectLibraryWindowController *VKTProjectLibraryWindowController::sharedController()
{
    return sharedSlot().data();
}

VKTProjectLibraryWindowController *
VKTProjectLibraryWindowController::createProjectLibraryWindowController()
{
    if (VKTProjectLibraryWindowController *controller = sharedSlot())
        return controller;
    auto *controller = new VKTProjectLibraryWindowController;
    // The context is handed over while the controller is new, as windowDidLoad() asserts that it
    // is there. A controller that already exists is returned above with the context it has.
    if (const auto library = VKTProjectLibraryController::sharedProjectLibraryController())
        controller->setManagedObjectContext(library->managedObjectContext());
    // The delegate is what opens the chosen projects; without one, double clicks, Return and the
    // Open item do nothing.
    controller->setDelegate(&libraryDelegate());
    sharedSlot() = controller;
    return controller;
}

void VKTProjectLibraryWindowController::showLibraryWindow()
{
    createProjectLibraryWindowController()->showWindow(nullptr);
}

void VKTProjectLibraryWindowController::releaseLibraryWindow()
{
    if (VKTCreateProjectWindowController *dialog = createSlot()) {
        // The slot is emptied before the dialog closes, so anything that runs during the close no
        // longer finds it, and a later request makes a new dialog instead of reusing one about to
        // be deleted.
        createSlot() = nullptr;
        if (dialog->isWindowLoaded())
            dialog->close();
        dialog->deleteLater();
    }
    VKTProjectLibraryWindowController *controller = sharedSlot();
    // Emptied first for the same reason: the old controller survives until its deferred deletion,
    // but sharedController() no longer returns it.
    sharedSlot() = nullptr;
    if (!controller)
        return;
    if (controller->isWindowLoaded())
        controller->close();
    // The fetch is dropped now and not left to the deferred deletion, so it does not stay on the
    // library's context after the release. From here on projects() returns an empty list.
    if (controller->m_projectsController)
        controller->m_projectsController->setDelegate(nullptr);
    controller->m_projectsController.reset();
    controller->deleteLater();
}

void VKTProjectLibraryWindowController::closeLibraryWindow()
{
    VKTProjectLibraryWindowController *controller = sharedSlot();
    // A window that was not loaded or is hidden needs no closing, so callers may call this whether
    // or not the library shows.
    if (!controller || !controller->isWindowLoaded() || !controller->window()->isVisible())
        return;
    // The window makes way for the opened project's window. When that window could not be made
    // it stays: closing it would leave the application running with nothing on screen.
    if (!otherMainWindowShown(controller->window())) {
        TAVREL_LOG(lcShellUI, Warning).noquote()
            << u"The library window stays open: the project's window could not be made"_s;
        return;
    }
    controller->close();
}

void VKTProjectLibraryWindowController::showLibraryWindowWhenNoWindowShows()
{
    VKTProjectLibraryWindowController *controller = sharedSlot();
    const bool shown
        = controller && controller->isWindowLoaded() && controller->window()->isVisible();
    // No window has to be excluded here: a visible library window is already covered by the first
    // test, and it cannot become main in any case.
    if (shown || otherMainWindowShown(nullptr))
        return;
    TAVREL_LOG(lcShellUI, Warning).noquote()
        << u"The project's window could not be made: showing the library window"_s;
    showLibraryWindow();
}

VKTCreateProjectWindowController *VKTProjectLibraryWindowController::createProjectController()
{
    // The dialog is made at first use and kept for later ones. After releaseLibraryWindow() the
    // slot is empty and the next call makes another.
    if (!createSlot())
        createSlot() = new VKTCreateProjectWindowController;
    return createSlot();
}

void VKTProjectLibraryWindowController::newProject(QObject *)
{
    const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
    if (!library)
        return;
    // The completion captures nothing and looks up the library again, because it runs once the
    // dialog is done and the controller seen above may be gone by then. A null proxy means there
    // is no project to open.
    const auto completion = [](VKTProjectProxy *proxy) {
        if (!proxy)
            return;
        const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
        if (library && VKTProjectOpening::openProjectController(*library, proxy, 0, true))
            closeLibraryWindow();
    };
    VKTCreateProjectWindowController *dialog = createProjectController();
    VKTProjectLibraryWindowController *controller = sharedSlot();
    // The dialog is a sheet when the library window is on screen and a window of its own
    // otherwise. Both ways share the completion, which closes the library window after a project
    // has opened.
    if (controller && controller->isWindowLoaded() && controller->window()->isVisible())
        dialog->showSheetWithContext(library->managedObjectContext(), controller->window(),
                                     completion);
    else
        dialog->showWindowWithContext(library->managedObjectContext(), completion);
}

void VKTProjectLibraryWindowController::installLibraryWindowHooks(
    VKTProjectLibraryController &library)
{
    // Saving and restoring treat a missing controller differently: saving reports no state and
    // does not create one, while restoring creates it to have something to apply the frame to.
    library.setLibraryWindowStateHooks(
        { []() -> std::optional<QVariantMap> {
             if (VKTProjectLibraryWindowController *controller = sharedController())
                 return controller->stateDataForRestoration();
             return std::nullopt;
         },
          [](const QVariantMap &state) {
              createProjectLibraryWindowController()->restoreStateWithData(state);
          } });
    library.setLibraryWindowCloser([] { closeLibraryWindow(); });
}

void VKTProjectLibraryWindowController::installLibraryHooks(
    VKTProjectLibraryController::LifecycleHooks hooks)
{
    hooks.showLibraryWindow = [] { guarded("Show library window", [] { showLibraryWindow(); }); };
    hooks.releaseLibraryWindow = [] {
        // The commands leave the responder chain before the window goes, so no menu command can
        // reach them while the library is being taken down.
        VKTProjectLibraryCommands::shared().uninstall();
        releaseLibraryWindow();
    };
    // The menu step runs once the starting controller is shared and before it restores its
    // windows: the moment to hand it the window's state hooks and closer, to put the library's
    // commands into the application's chain and to wire the Open Recent menu.
    hooks.installRecentProjectsMenu = [menu = std::move(hooks.installRecentProjectsMenu)] {
        if (const auto library = VKTProjectLibraryController::sharedProjectLibraryController())
            installLibraryWindowHooks(*library);
        VKTProjectLibraryCommands::shared().install();
        if (Platform::Menu *mainMenu = Platform::MainMenu::menu())
            VKTProjectLibraryCommands::installOpenRecentMenus(*mainMenu);
        // The caller's own menu step was moved into this closure before its place in the hooks was
        // overwritten. It runs last, when the commands and the Open Recent menu are in place, and
        // it may be empty.
        if (menu)
            menu();
    };
    VKTProjectLibraryController::setLifecycleHooks(std::move(hooks));
}

// --- Loading ---

void VKTProjectLibraryWindowController::loadWindow()
{
    // Widgets are created here, while models, delegates and the fetch follow in windowDidLoad().
    // Until then the tables are empty, and row methods have to cope with a missing fetch
    // controller.
    auto *window = new VKTProjectLibraryWindow;
    window->resize(WindowWidth, WindowHeight);
    auto *content = new VKTProjectLibraryContentView;
    window->setContentView(content);

    auto *side = new VKTProjectLibraryGradientView(content);
    side->setFixedWidth(SidePaneWidth);
    m_closeButton = new QPushButton(u"\u2715"_s, side);
    m_closeButton->setObjectName(u"closeButton"_s);
    m_closeButton->setFlat(true);
    m_closeButton->setFixedSize(20, 20);
    m_closeButton->setToolTip(text("Close"));
    // This closes directly. closeLibraryWindow() would refuse unless another main window shows,
    // which suits an opened project but not a user who wants the window gone.
    connect(m_closeButton, &QPushButton::clicked, this, [this] { close(); });
    m_applicationImageView = new QLabel(side);
    m_applicationImageView->setAlignment(Qt::AlignCenter);
    m_applicationImageView->setFixedHeight(ApplicationImageSize);
    m_applicationLabel = new QLabel(side);
    m_applicationLabel->setAlignment(Qt::AlignCenter);
    QFont nameFont = m_applicationLabel->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.8);
    nameFont.setBold(true);
    m_applicationLabel->setFont(nameFont);
    m_versionLabel = new QLabel(side);
    m_versionLabel->setAlignment(Qt::AlignCenter);
    m_versionLabel->setStyleSheet(u"color: #808080;"_s);
    m_buttonTableView = new VKTProjectLibraryButtonTableView(side);
    m_buttonTableView->setObjectName(u"buttonTableView"_s);
    m_buttonTableView->setRowHeight(ButtonRowHeight);
    // Two rows and half a row of spare space: 2 * 64 + 32 = 160. Rows of the usual height end at
    // 128, and the first extra separator would be at 192, so none shows until this height grows.
    m_buttonTableView->setFixedHeight(2 * ButtonRowHeight + ButtonRowHeight / 2);

    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 8, 0, 16);
    sideLayout->setSpacing(6);
    auto *closeRow = new QHBoxLayout;
    closeRow->setContentsMargins(8, 0, 0, 0);
    closeRow->addWidget(m_closeButton);
    closeRow->addStretch(1);
    // No title bar, so no menu bar: the main menu's menus pop up from this button.
    QToolButton *menuButton = Platform::MainMenu::makeMenuButton(side);
    menuButton->setToolTip(text("Menu"));
    closeRow->addWidget(menuButton);
    closeRow->addSpacing(8);
    sideLayout->addLayout(closeRow);
    sideLayout->addSpacing(24);
    sideLayout->addWidget(m_applicationImageView);
    sideLayout->addWidget(m_applicationLabel);
    sideLayout->addWidget(m_versionLabel);
    sideLayout->addStretch(1);
    sideLayout->addWidget(m_buttonTableView);

    auto *projects = new QWidget(content);
    auto *stack = new QStackedLayout(projects);
    // Both widgets stay visible in this mode, and the current one is merely raised. The
    // placeholder therefore lies over the table, and updatePlaceholder() needs to do no more than
    // show or hide it.
    stack->setStackingMode(QStackedLayout::StackAll);
    auto *table = new ProjectTableView(this, projects);
    table->setObjectName(u"tableView"_s);
    table->setFrameShape(QFrame::NoFrame);
    // Several projects can be selected together, so commands meant for one project have to check
    // the count themselves.
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setUniformItemSizes(true);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setAttribute(Qt::WA_TranslucentBackground);
    table->setStyleSheet(u"QListView { background: transparent; }"_s);
    m_tableView = table;
    auto *placeholder = new QLabel(text("There are no projects in your library yet.\nCreate a new "
                                        "project to get started."),
                                   projects);
    placeholder->setObjectName(u"placeholderView"_s);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setWordWrap(true);
    placeholder->setStyleSheet(u"color: #909090;"_s);
    // The label covers the whole table, so it has to let the mouse through for the table beneath
    // to receive clicks and the context menu.
    placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholderView = placeholder;
    stack->addWidget(table);
    stack->addWidget(placeholder);
    stack->setCurrentWidget(placeholder);

    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(side);
    // The stretch gives all extra width to the projects, as the side pane has a fixed one.
    layout->addWidget(projects, 1);
    setWindow(window);
}

void VKTProjectLibraryWindowController::windowDidLoad()
{
    VKTWindowController::windowDidLoad();
    Platform::Window *window = this->window();
    window->setObjectName(u"VKTProjectLibraryWindow"_s);
    // eventFilter() hears of moves and resizes through this, which is how the saved frame is kept
    // current.
    window->installEventFilter(this);

    const Platform::Bundle &bundle = Platform::Bundle::mainBundle();
    m_applicationImageView->setPixmap(
        QApplication::windowIcon().pixmap(ApplicationImageSize, ApplicationImageSize));
    m_applicationLabel->setText(bundle.bundleName());
    QString version = text("Version %@ (%@)");
    // The first placeholder takes the short version and the second, now the first one left, takes
    // the build: 2.1 and 2100 give "Version 2.1 (2100)". A translation has to keep both
    // placeholders in this order.
    version.replace(version.indexOf(u"%@"_s), 2, bundle.shortVersionString());
    version.replace(version.indexOf(u"%@"_s), 2, bundle.bundleVersion());
    m_versionLabel->setText(version);

    m_buttonModel = new TableModel(this, m_buttonTableView);
    m_buttonTableView->setModel(m_buttonModel);
    // A view does not take ownership of its delegate; RowDelegate passes the table to its base
    // class as parent, and that is what frees it.
    m_buttonTableView->setItemDelegate(new RowDelegate(this, m_buttonTableView, ButtonRowHeight));
    connect(m_buttonTableView, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        guarded("Button row", [&] { clickButtonTableRow(index.isValid() ? index.row() : -1); });
    });
    // Connected after setModel(), because that call gives the view the selection model used here.
    connect(m_buttonTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] {
                QItemSelectionModel *selection = m_buttonTableView->selectionModel();
                const QModelIndexList allowed = selectionIndexesForProposedSelection(
                    m_buttonTableView, selection->selectedIndexes());
                // For the button table the allowed list is empty, so any selection is wiped.
                // Clearing raises the signal once more, but then both sizes are 0 and the
                // recursion ends.
                if (allowed.size() != selection->selectedIndexes().size())
                    selection->clearSelection();
            });
    m_projectModel = new TableModel(this, m_tableView);
    m_tableView->setModel(m_projectModel);
    m_tableView->setItemDelegate(new RowDelegate(this, m_tableView, ProjectRowHeight));
    connect(m_tableView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        guarded("Open", [&] { doubleClickTableRow(index.isValid() ? index.row() : -1); });
    });

    // The position is the meaning: isButtonRowEnabled() treats row 1 as the import, and
    // clickButtonTableRow() takes row 0 as the new project. Reordering or adding entries needs
    // changes there.
    m_buttons = {
        { { u"label"_s, text("Create a new Tavrel project") },
          { u"detailLabel"_s, text("Start a new Tavrel project") },
          { u"image"_s, u"VKTNewProject"_s } },
        { { u"label"_s, text("Import a Tavrel project") },
          { u"detailLabel"_s, text("Import an existing project into your Tavrel application") },
          { u"image"_s, u"VKTImportProject"_s } },
    };
    // The model was attached while the list was still empty, so the view has to be told about the
    // rows.
    m_buttonModel->reload();
    // The responder chain and the Qt focus are set separately. The first routes actions from the
    // table, the second brings key presses to it without a click.
    window->makeFirstResponder(Platform::Responder::fromObject(m_tableView));
    m_tableView->setFocus();

    m_contextMenu = new Platform::Menu(QString(), window);
    m_contextMenu->addItemWithTitle(text("Open"), u"openFromMenu:"_s);
    m_contextMenu->addSeparatorItem();
    m_contextMenu->addItemWithTitle(text("Rename…"), u"renameFromMenu:"_s);
    m_contextMenu->addItemWithTitle(text("Duplicate…"), u"duplicateFromMenu:"_s);
    m_contextMenu->addSeparatorItem();
    m_contextMenu->addItemWithTitle(text("Delete"), u"deleteFromMenu:"_s);
    Platform::Menu::setContextMenuProvider(m_tableView->viewport(), [this](const QPoint &position) {
        const QModelIndex index = m_tableView->indexAt(position);
        // The row is stored as the menu is requested, before its items are validated or run. A
        // request over empty space stores -1, which leaves the menu's commands without projects.
        m_clickedRow = index.isValid() ? index.row() : -1;
        return m_contextMenu.data();
    });

    // Transient records never show. The library writes "transient" only for the records it
    // marks so; every other record leaves it unset, which a plain "transient = NO" would hide.
    Platform::FetchRequest request(
        VKTProjectProxy::entityName(),
        Platform::Predicate::parse(u"transient == nil OR transient == NO"_s).value(),
        { Platform::SortDescriptor(u"lastOpened"_s, false) });
    TAVREL_ASSERT(m_managedObjectContext, u"No library context"_s);
    m_projectsController
        = std::make_unique<VKTFetchedResultsController>(request, m_managedObjectContext);
    // The delegate is set before the first fetch so that later changes in the library reach
    // controllerDidChangeContent().
    m_projectsController->setDelegate(this);
    Platform::Error error;
    // A failed fetch is presented when there is a library to do so, and the window opens all the
    // same, with whatever rows the fetch controller reports.
    if (!m_projectsController->performFetchWithError(&error)) {
        if (const auto library = VKTProjectLibraryController::sharedProjectLibraryController())
            library->presentError(error, window);
    }
    reloadTables();
}

bool VKTProjectLibraryWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The state is only marked as changed here; the frame itself is read later, by
    // stateDataForRestoration(). The event is then passed on, not swallowed.
    if (watched == window() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        markRestorableStateInvalid();
    return VKTWindowController::eventFilter(watched, event);
}

Platform::Window *VKTProjectLibraryWindowController::libraryWindow()
{
    // Null until the window has been loaded. Renaming and deleting then do nothing, and
    // duplicating beeps, since their sheets need a window to hang on.
    return isWindowLoaded() ? window() : nullptr;
}

void VKTProjectLibraryWindowController::reloadTables()
{
    // The model does not exist before windowDidLoad(), so a change reported earlier has nothing to
    // reload. The button rows are fixed and are left out.
    if (m_projectModel)
        m_projectModel->reload();
    updatePlaceholder();
}

void VKTProjectLibraryWindowController::updatePlaceholder()
{
    if (m_placeholderView)
        m_placeholderView->setVisible(projects().isEmpty());
}

VKTRenameProjectWindowController *VKTProjectLibraryWindowController::renameProjectController()
{
    // Made at first use and owned by this controller through the parent set below, so it is
    // deleted along with it.
    if (!m_renameProjectController) {
        m_renameProjectController = new VKTRenameProjectWindowController;
        m_renameProjectController->setParent(this);
    }
    return m_renameProjectController;
}

VKTDuplicateProjectWindowController *VKTProjectLibraryWindowController::duplicateProjectController()
{
    if (!m_duplicateProjectController) {
        m_duplicateProjectController = new VKTDuplicateProjectWindowController;
        m_duplicateProjectController->setParent(this);
    }
    return m_duplicateProjectController;
}

// --- Rows and selection ---

QList<VKTProjectProxy *> VKTProjectLibraryWindowController::projects() const
{
    // The order of this list defines the row numbers of the project table.
    // numberOfRowsInTableView() counts the fetched objects before the cast, so both agree as long
    // as each object is a project proxy, which is the entity the request names.
    QList<VKTProjectProxy *> result;
    if (!m_projectsController)
        return result;
    for (Platform::ManagedObject *object : m_projectsController->fetchedObjects())
        if (auto *proxy = dynamic_cast<VKTProjectProxy *>(object))
            result.append(proxy);
    return result;
}

QList<VKTProjectProxy *> VKTProjectLibraryWindowController::selectedProjectProxies() const
{
    QList<VKTProjectProxy *> result;
    if (!m_tableView || !m_tableView->selectionModel())
        return result;
    QList<int> rows;
    for (const QModelIndex &index : m_tableView->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model promises no order for the selected rows. Sorting makes the result follow
    // the table, however the rows were picked.
    std::sort(rows.begin(), rows.end());
    const QList<VKTProjectProxy *> all = projects();
    for (int row : rows)
        if (row >= 0 && row < all.size())
            result.append(all[row]);
    return result;
}

QList<VKTProjectProxy *>
VKTProjectLibraryWindowController::selectedProjectProxiesForContextMenu() const
{
    const QList<VKTProjectProxy *> all = projects();
    if (m_clickedRow < 0 || m_clickedRow >= all.size())
        return {};
    const bool clickedIsSelected = m_tableView && m_tableView->selectionModel()
        && m_tableView->selectionModel()->isRowSelected(m_clickedRow, QModelIndex());
    // A right click inside the selection means all of it, and one outside means just that row.
    // With rows 1 and 3 selected, a click on 3 gives both projects, while a click on 2 gives
    // project 2 and leaves the selection as it is.
    if (clickedIsSelected)
        return selectedProjectProxies();
    return { all[m_clickedRow] };
}

void VKTProjectLibraryWindowController::selectRows(const QList<int> &rows)
{
    if (!m_tableView || !m_tableView->selectionModel())
        return;
    QItemSelection selection;
    for (int row : rows) {
        const QModelIndex index = m_projectModel->index(row, 0);
        if (index.isValid())
            selection.select(index, index);
    }
    // The rows are collected first and applied in one step, replacing the old selection. Rows out
    // of range gave an invalid index and were skipped, and an empty list clears the selection.
    m_tableView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

int VKTProjectLibraryWindowController::numberOfRowsInTableView(const QListView *table) const
{
    // The tables are told apart by pointer. Testing for null first keeps a null argument from
    // matching a table member that is itself still null.
    if (table && table == m_buttonTableView)
        return int(m_buttons.size());
    if (table && table == m_tableView && m_projectsController)
        return int(m_projectsController->fetchedObjects().size());
    return 0;
}

QVariant VKTProjectLibraryWindowController::objectValueForRow(const QListView *table, int row) const
{
    if (table && table == m_buttonTableView)
        return row >= 0 && row < m_buttons.size() ? QVariant(m_buttons[row]) : QVariant();
    if (table && table == m_tableView) {
        const QList<VKTProjectProxy *> all = projects();
        // The bounds are checked on each request, so a row that no longer exists yields an empty
        // value and the delegate draws no text for it.
        if (row >= 0 && row < all.size())
            return QVariant::fromValue(all[row]);
    }
    return {};
}

bool VKTProjectLibraryWindowController::rowDrawsTopBorder(const QListView *table, int row) const
{
    // Button rows rule their own bottom edge, so just the first needs a line on top. Project rows
    // are the other way round: all but the first get a top border, drawn when they are selected.
    return table == m_buttonTableView ? row == 0 : row != 0;
}

bool VKTProjectLibraryWindowController::shouldSelectRow(const QListView *table, int) const
{
    return table != m_buttonTableView;
}

QModelIndexList VKTProjectLibraryWindowController::selectionIndexesForProposedSelection(
    const QListView *table, const QModelIndexList &proposed) const
{
    return table == m_buttonTableView ? QModelIndexList() : proposed;
}

bool VKTProjectLibraryWindowController::isButtonRowEnabled(int row) const
{
    // Rows other than the import count as enabled, even numbers outside the list, so callers check
    // the range themselves, as clickButtonTableRow() does.
    if (row != 1)
        return true;
    const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
    // The same check decides about the "importProject:" menu item, so button and menu agree apart
    // from the modal window test that the menu adds.
    return library && VKTProjectOpening::validateCommand(*library, u"importProject:"_s);
}

void VKTProjectLibraryWindowController::controllerDidChangeContent(VKTFetchedResultsController *)
{
    const QList<VKTProjectProxy *> selected = selectedProjectProxies();
    reloadTables();
    // A reload forgets the selection: keep the rows of the projects still listed.
    const QList<VKTProjectProxy *> all = projects();
    QList<int> rows;
    for (VKTProjectProxy *proxy : selected)
        if (const qsizetype row = all.indexOf(proxy); row >= 0)
            rows.append(int(row));
    if (!rows.isEmpty())
        selectRows(rows);
}

// --- Commands ---

void VKTProjectLibraryWindowController::keyDown(QKeyEvent *event)
{
    // Decided by the key, not by its text: Ctrl is the command key here, and Ctrl+C, Ctrl+H and
    // Ctrl+M carry the control characters of Enter, Backspace and Return as their text.
    const int key = event->key();
    const bool open = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool backward = key == Qt::Key_Backspace;
    const bool forward = key == Qt::Key_Delete;
    // An ignored event tells the project table to handle the key itself, which keeps arrow keys
    // and type-ahead working.
    if (!open && !backward && !forward) {
        event->ignore();
        return;
    }
    // Accepted before the command runs, so the table does not act on the key as well, even when
    // the command finds nothing to do or fails.
    event->accept();
    guarded("Key", [&] {
        if (open)
            insertNewline(nullptr);
        else if (forward)
            deleteForward(nullptr);
        else
            deleteBackward(nullptr);
    });
}

void VKTProjectLibraryWindowController::clickButtonTableRow(int row)
{
    // The row is checked again at the click: -1 stands for no row, and a greyed out import must
    // not start.
    if (row < 0 || row >= m_buttons.size() || !isButtonRowEnabled(row))
        return;
    const QString selector = row == 0 ? u"newProject:"_s : u"importProject:"_s;
    // The action is sent without a target, so it reaches the library's commands by the responder
    // chain as the menu items do, not by a direct call. The commands have to be installed for the
    // click to have an effect.
    Platform::Application::shared().sendAction(selector, nullptr, m_buttonTableView);
}

void VKTProjectLibraryWindowController::doubleClickTableRow(int row)
{
    const QList<VKTProjectProxy *> all = projects();
    // A double click opens just the row it hit, whatever else is selected.
    if (row < 0 || row >= all.size())
        return;
    if (m_delegate)
        m_delegate->didSelectProjectProxies(this, { all[row] });
}

void VKTProjectLibraryWindowController::openFromMenu(QObject *)
{
    const QList<VKTProjectProxy *> projects = selectedProjectProxiesForContextMenu();
    if (projects.isEmpty()) {
        VKTProjectNameDialog::beep();
        return;
    }
    if (m_delegate)
        m_delegate->didSelectProjectProxies(this, projects);
}

void VKTProjectLibraryWindowController::insertNewline(QObject *)
{
    const QList<VKTProjectProxy *> selected = selectedProjectProxies();
    // Return opens a project when exactly one is selected and is silent otherwise, unlike the
    // menu's Open, which takes several projects and beeps when there are none.
    if (selected.size() == 1 && m_delegate)
        m_delegate->didSelectProjectProxies(this, selected);
}

void VKTProjectLibraryWindowController::rename(QObject *)
{
    const QList<VKTProjectProxy *> selected = selectedProjectProxies();
    // Renaming takes exactly one project; none and several are refused alike with a beep, because
    // validateUserInterfaceItem() leaves the command enabled.
    if (selected.size() != 1) {
        VKTProjectNameDialog::beep();
        return;
    }
    renameProjectForProxy(selected.first());
}

void VKTProjectLibraryWindowController::renameFromMenu(QObject *)
{
    const QList<VKTProjectProxy *> projects = selectedProjectProxiesForContextMenu();
    if (projects.size() != 1) {
        VKTProjectNameDialog::beep();
        return;
    }
    renameProjectForProxy(projects.first());
}

void VKTProjectLibraryWindowController::renameProjectForProxy(VKTProjectProxy *proxy)
{
    // An open project has no window of its own to show the sheet on yet: its name is changed
    // from here as well, by the same sheet (which renames through the open controller).
    if (Platform::Window *window = libraryWindow())
        renameProjectController()->showSheetWithProjectProxy(proxy, window, {});
}

void VKTProjectLibraryWindowController::duplicateFromMenu(QObject *)
{
    const QList<VKTProjectProxy *> projects = selectedProjectProxiesForContextMenu();
    Platform::Window *window = libraryWindow();
    if (projects.size() != 1 || !window) {
        VKTProjectNameDialog::beep();
        return;
    }
    VKTProjectProxy *proxy = projects.first();
    const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
    // A project with a live controller counts as open. It is refused with a notice before the name
    // sheet appears, so no name is typed in vain.
    if (library && library->projectControllerForProjectProxy(proxy)) {
        Blocks::showSheetModalForWindow(
            window, text("Warning"), text("Project must be closed before it can be duplicated."),
            Platform::AlertStyle::Warning, text("OK"), {}, nullptr, nullptr);
        return;
    }
    // The sheet can outlast this controller, so the completion holds it weakly and tests it before
    // use.
    const QPointer<VKTProjectLibraryWindowController> self(this);
    duplicateProjectController()->showSheetWithProjectProxy(
        proxy, window, [self](VKTProjectProxy *copy) {
            if (!self || !copy)
                return;
            // The copy can be selected once the fetch lists it. If it is not there yet the index
            // is -1 and the selection stays as it was.
            const qsizetype row = self->projects().indexOf(copy);
            if (row >= 0)
                self->selectRows({ int(row) });
        });
}

void VKTProjectLibraryWindowController::deleteFromMenu(QObject *sender)
{
    const QList<VKTProjectProxy *> projects = selectedProjectProxiesForContextMenu();
    if (projects.isEmpty()) {
        VKTProjectNameDialog::beep();
        return;
    }
    deleteProjects(projects, true, sender);
}

void VKTProjectLibraryWindowController::deleteSelection(QObject *sender)
{
    const QList<VKTProjectProxy *> selected = selectedProjectProxies();
    // An empty selection is ignored without a beep here, while the menu's Delete beeps. Both keys
    // and the "delete:" action take this path.
    if (selected.isEmpty())
        return;
    deleteProjects(selected, false, sender);
}

void VKTProjectLibraryWindowController::deleteBackward(QObject *sender)
{
    deleteSelection(sender);
}

void VKTProjectLibraryWindowController::deleteForward(QObject *sender)
{
    deleteSelection(sender);
}

void VKTProjectLibraryWindowController::deleteProjects(const QList<VKTProjectProxy *> &projects,
                                                       bool fromMenu, QObject *sender)
{
    Platform::Window *window = libraryWindow();
    const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
    if (!window || !library)
        return;
    for (VKTProjectProxy *proxy : projects) {
        // One open project stops the whole request: with three chosen and one of them open,
        // nothing is deleted and the notice appears.
        if (library->projectControllerForProjectProxy(proxy)) {
            Blocks::showSheetModalForWindow(
                window, text("Warning"), text("Project must be closed before it can be deleted."),
                Platform::AlertStyle::Warning, text("OK"), {}, nullptr, nullptr);
            return;
        }
    }
    const QPointer<VKTProjectLibraryWindowController> self(this);
    const QPointer<QObject> senderObject(sender);
    // The confirmation leaves time for projects to disappear by other means, so they are held
    // weakly until it is answered.
    QList<Platform::WeakRef<VKTProjectProxy>> weakProjects;
    for (VKTProjectProxy *proxy : projects)
        weakProjects.append(proxy);
    // The title speaks of several projects on the menu path and of one on the other, whatever the
    // real count. The sheet returns at once, and the deletion runs in the callback.
    Blocks::showSheetModalForWindow(
        window, fromMenu ? text("Delete project(s)?") : text("Delete project?"),
        text("Deleted projects cannot be restored."), Platform::AlertStyle::Warning, text("Cancel"),
        { text("Delete") },
        [self, weakProjects, fromMenu, senderObject](qint64) {
            if (!self)
                return;
            guarded("Delete", [&] {
                QList<VKTProjectProxy *> remaining;
                // Projects that vanished in the meantime are skipped, so the action receives those
                // that still exist, possibly none.
                for (const auto &proxy : weakProjects)
                    if (proxy)
                        remaining.append(proxy.get());
                VKTPerformOptions options;
                // The sender is null when it has been destroyed or is not a platform object, and
                // the action then runs without one.
                options.sender = dynamic_cast<const Platform::Object *>(senderObject.data());
                const VKTActionResultPtr result = VKTActions::performActionFromInterface(
                    self.data(), std::make_shared<VKTDeleteProjectsAction>(remaining), options);
                // The controller is tested again because the action may have run long enough for
                // it to be destroyed. An action that did not complete skips both the clean-up and
                // the refresh.
                if (!self || !result || !result->hasCompleted())
                    return;
                if (const auto library
                    = VKTProjectLibraryController::sharedProjectLibraryController())
                    library->runGarbageCollection();
                // Deleting by key or "delete:" fetches and reloads at once. A deletion from the
                // menu leaves the refresh to controllerDidChangeContent().
                if (!fromMenu && self->m_projectsController) {
                    self->m_projectsController->performFetchWithError();
                    self->reloadTables();
                }
            });
        },
        nullptr);
}

bool VKTProjectLibraryWindowController::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    if (action == u"openFromMenu:"_s)
        return !selectedProjectProxiesForContextMenu().isEmpty();
    if (action == u"deleteFromMenu:"_s || action == u"delete:"_s) {
        // The two delete commands differ in the projects they mean, so the item is judged by the
        // same list that its command will use.
        const QList<VKTProjectProxy *> projects = action == u"delete:"_s
            ? selectedProjectProxies()
            : selectedProjectProxiesForContextMenu();
        if (projects.isEmpty())
            return false;
        // A delete action is built just to be validated and is not performed, so the rules for
        // what may be deleted stay with the action.
        const VKTActionResultPtr result
            = VKTActions::validateAction(this, std::make_shared<VKTDeleteProjectsAction>(projects));
        return result && result->isValid();
    }
    // Rename and duplicate stay enabled even with no project or several; their commands count the
    // projects and beep.
    return true;
}

// --- Restoration ---

std::optional<QVariantMap> VKTProjectLibraryWindowController::stateDataForRestoration() const
{
    // Without a loaded window the saved frame is empty, and restoreStateWithData() ignores an
    // empty one, so such a state does no harm to the window's default size.
    QRectF frame(0, 0, 0, 0);
    if (isWindowLoaded()) {
        const QWidget *window = const_cast<VKTProjectLibraryWindowController *>(this)->window();
        frame = QRectF(window->geometry());
    }
    return QVariantMap { { u"Frame"_s, VKTStringFromRect(frame) } };
}

void VKTProjectLibraryWindowController::restoreStateWithData(const QVariantMap &data)
{
    const QRectF frame = VKTRectFromString(data.value(u"Frame"_s).toString());
    // Written as a negated test so that a frame without a positive width and height is rejected,
    // including one with values that are not numbers. The window then keeps its present geometry.
    if (!(frame.width() > 0 && frame.height() > 0))
        return;
    if (Platform::Window *window = this->window())
        window->setGeometry(frame.toRect());
}

void VKTProjectLibraryWindowController::markRestorableStateInvalid()
{
    VKTRestorable::markRestorableStateInvalid(this);
}
