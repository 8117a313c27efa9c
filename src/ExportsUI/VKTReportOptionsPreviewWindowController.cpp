/*
 * Builds the report options sheet and keeps an HTML preview of the report in step with its filter,
 * grouping and option tree. Requests for a preview go to generatePreview(), which gathers those of
 * one event-loop turn; generatePreviewNow() then takes the inputs on the main thread and hands
 * them to the background worker, and finishPreview() loads the page that comes back. m_reportReady
 * ties this to saving and printing: a request clears it and a page that could be read sets it.
 * setRequest() has to come before the window loads, because windowDidLoad() builds the tree and
 * the grouping menu from its values. Ending the sheet, closing the window and destruction go
 * through stopPreview().
 */
#include "ExportsUI/VKTReportOptionsPreviewWindowController.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "ActionsUI/VKTBackgroundWorker.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTInterfaceColor.h"
#include "Common/VKTProgressMonitor.h"
#include "Exports/Reports/VKTWordExportAction.h"
#include "Exports/VKTHierarchicalReportGenerator.h"
#include "ExportsUI/VKTOptionButtonCell.h"
#include "ExportsUI/VKTReportOptionTableCellView.h"
#include "Externals/WZFoundation/Sheet/NSSavePanel+WZBlocks.h"
#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "InterfaceUI/Views/Export/VKTWordExportAccessoryView.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/PopUpButton.h"
#include "Platform/AppKit/PrintInfo.h"
#include "Platform/AppKit/PrintOperation.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/WebView.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/Text/StringFormat.h"
#include "ProjectController/VKTProjectController.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The literals are UTF-8 and some hold an ellipsis character ("Save…"), hence fromUtf8() for the
// second argument.
QString reportWindowText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// Used for the rows themselves and for the computed height of the grouping outline; with two
// different values the last grouping rows would be cut off or followed by a gap.
constexpr double optionRowHeight = 19;
// Zoom of the page in the window. print() goes to 1.0 for the paper and comes back to this value
// afterwards.
constexpr double textSizeOnScreen = 0.75;

} // namespace

// The window is null here because loadWindow() builds it later; the cast picks the base
// constructor that takes a window.
VKTReportOptionsPreviewWindowController::VKTReportOptionsPreviewWindowController(QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
{
    // These are the same methods the buttons call, reachable by action name as well. They can
    // therefore run while a button is disabled, which is why save() and print() test m_reportReady
    // themselves.
    addActionHandler(u"save:"_s, [this](QObject *sender) { save(sender); });
    addActionHandler(u"print:"_s, [this](QObject *sender) { print(sender); });
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancelOperation(sender); });
}

// The observers go first. Their QPointer guards do not help during this destructor, since a
// QPointer to a plain QObject becomes null only in ~QObject(), after the members here are gone.
VKTReportOptionsPreviewWindowController::~VKTReportOptionsPreviewWindowController()
{
    for (const auto token : std::as_const(m_observers))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    // A run still working reads the project: it stops before the project may go.
    stopPreview();
    // This object is data source and delegate of both outlines. A view that outlives it would
    // otherwise call into a destroyed controller at its next layout or reload.
    if (m_outlineView) {
        m_outlineView->setOutlineDataSource(nullptr);
        m_outlineView->setOutlineDelegate(nullptr);
    }
    if (m_groupingOutlineView) {
        m_groupingOutlineView->setOutlineDataSource(nullptr);
        m_groupingOutlineView->setOutlineDelegate(nullptr);
    }
}

// loadWindow() builds the window in code and does not look at this name.
QString VKTReportOptionsPreviewWindowController::windowNibName() const
{
    return u"VKTReportOptionsPreviewWindowController"_s;
}

// Only stores the values; nothing on a loaded window is refreshed. The grouping is set directly
// instead of through setGrouping(), as there are no controls to update yet.
void VKTReportOptionsPreviewWindowController::setRequest(const VKTReportOptionsRequest &request)
{
    setProjectController(request.projectController);
    setManagedObjectContext(request.managedObjectContext);
    m_name = request.name;
    m_entityResultType = request.entityResultType;
    // No grouping becomes 0, the value that stands for "ungrouped" throughout this class.
    m_grouping = request.grouping.value_or(0);
    m_filterQueryTerm = request.filterQueryTerm;
    m_concreteEntityFilters = request.concreteEntityFilters;
    m_sortDescriptors = request.sortDescriptors;
    // These are plain pointers to objects of the main context. Once the window is loaded,
    // contextDidChange() takes out the ones the context reports as deleted.
    m_selectedEntities = request.selectedEntities;
    // Both templates are kept beyond loading because updateView() applies them each time it runs.
    m_entityOptionTemplate = request.entityOptionTemplate;
    m_groupingOptionTemplate = request.groupingOptionTemplate;
}

void VKTReportOptionsPreviewWindowController::setManagedObjectContext(
    const std::shared_ptr<VKTManagedObjectContext> &context)
{
    m_context = context;
}

// Brings the button and the grouping options in line but asks for no preview itself;
// changeGrouping() adds that. Before the window is loaded only the value is kept, and
// windowDidLoad() picks it up.
void VKTReportOptionsPreviewWindowController::setGrouping(VKTEntityGrouping grouping)
{
    if (grouping == m_grouping)
        return;
    m_grouping = grouping;
    if (!isWindowLoaded())
        return;
    updateGroupingButton();
    updateGroupingOptions();
}

// --- Outlets ---------------------------------------------------------------------------------

Platform::View *VKTReportOptionsPreviewWindowController::webViewContainer() const
{
    return m_webViewContainer;
}
Platform::WebView *VKTReportOptionsPreviewWindowController::webView() const
{
    return m_webView;
}
QProgressBar *VKTReportOptionsPreviewWindowController::progressIndicator() const
{
    return m_progressIndicator;
}
QWidget *VKTReportOptionsPreviewWindowController::coverView() const
{
    return m_coverView;
}
Platform::PopUpButton *VKTReportOptionsPreviewWindowController::filterButton() const
{
    return m_filterButton;
}
Platform::PopUpButton *VKTReportOptionsPreviewWindowController::groupButton() const
{
    return m_groupButton;
}
QWidget *VKTReportOptionsPreviewWindowController::groupingScrollView() const
{
    return m_groupingScrollView;
}
VKTOutlineView *VKTReportOptionsPreviewWindowController::groupingOutlineView() const
{
    return m_groupingOutlineView;
}
VKTOutlineView *VKTReportOptionsPreviewWindowController::outlineView() const
{
    return m_outlineView;
}
QPushButton *VKTReportOptionsPreviewWindowController::saveButton() const
{
    return m_saveButton;
}
QPushButton *VKTReportOptionsPreviewWindowController::printButton() const
{
    return m_printButton;
}

// --- Loading ---------------------------------------------------------------------------------

void VKTReportOptionsPreviewWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    window->setObjectName(u"ReportOptionsPreviewWindow"_s);
    window->setWindowTitle(reportWindowText("Report"));
    auto *content = new Platform::View;
    auto *columns = new QHBoxLayout(content);

    auto *left = new QVBoxLayout;
    m_filterButton = new Platform::PopUpButton(content);
    m_filterButton->setObjectName(u"filterButton"_s);
    // The order of these titles is the meaning of m_filter: 0 selection, 1 filter term, 2 all.
    // updateView(), selectFilter() and generatePreviewNow() rely on these positions, so a new
    // entry must not shift them.
    for (const char *title : { "Selected entities", "Filtered entities", "All entities" })
        m_filterButton->addItemWithTitle(reportWindowText(title));
    connect(m_filterButton, &Platform::PopUpButton::itemChosen, this,
            [this] { selectFilter(m_filterButton->indexOfSelectedItem()); });
    left->addWidget(m_filterButton);
    m_groupButton = new Platform::PopUpButton(content);
    m_groupButton->setObjectName(u"groupButton"_s);
    connect(m_groupButton, &Platform::PopUpButton::itemChosen, this,
            [this](Platform::MenuItem *item) {
                // The item carries its grouping as a quint64, put there by windowDidLoad(), so the
                // choice does not depend on the item's position or title.
                if (item)
                    changeGrouping(item->representedObject().toULongLong());
            });
    left->addWidget(m_groupButton);

    // Makes both outlines alike, so childrenOf() has to tell them apart by pointer.
    const auto makeOutline = [this, content](const QString &name) {
        auto *outline = new VKTOutlineView(content);
        outline->setObjectName(name);
        auto *column
            = outline->addTableColumn(std::make_unique<Platform::TableColumn>(u"option"_s));
        outline->setOutlineTableColumn(column);
        outline->horizontalHeader()->hide();
        outline->horizontalHeader()->setStretchLastSection(true);
        outline->setRowHeight(optionRowHeight);
        // Only the check boxes act; rows are never selected.
        outline->setSelectionMode(QAbstractItemView::NoSelection);
        outline->setFocusPolicy(Qt::NoFocus);
        // The tree does not exist yet at this point. An outline that asks for rows now gets an
        // empty list from childrenOf(), until windowDidLoad() makes the tree and reloads.
        outline->setOutlineDelegate(this);
        outline->setOutlineDataSource(this);
        return outline;
    };
    // A plain wrapper, so that updateGroupingOptions() can hide the whole grouping part at once
    // when the grouping has no options.
    m_groupingScrollView = new QWidget(content);
    auto *groupingLayout = new QVBoxLayout(m_groupingScrollView);
    groupingLayout->setContentsMargins(0, 0, 0, 0);
    m_groupingOutlineView = makeOutline(u"groupingOutlineView"_s);
    groupingLayout->addWidget(m_groupingOutlineView);
    left->addWidget(m_groupingScrollView);
    m_outlineView = makeOutline(u"outlineView"_s);
    // The stretch gives this outline the height that is left over; the grouping outline above has
    // a fixed height that follows its row count.
    left->addWidget(m_outlineView, 1);
    auto *optionsPane = new QWidget(content);
    optionsPane->setLayout(left);
    // With the pane fixed at 300, widening the window goes entirely to the preview column, which
    // has the stretch.
    optionsPane->setFixedWidth(300);
    columns->addWidget(optionsPane);

    auto *right = new QVBoxLayout;
    m_webViewContainer = new Platform::View(content);
    m_webViewContainer->setObjectName(u"webViewContainer"_s);
    auto *containerLayout = new QVBoxLayout(m_webViewContainer);
    // One pixel on each side keeps the web view off the border that windowDidLoad() draws around
    // the container.
    containerLayout->setContentsMargins(1, 1, 1, 1);
    m_webView = new Platform::WebView(m_webViewContainer);
    containerLayout->addWidget(m_webView);
    // The cover and the dim view below are deliberately in no layout: they lie on top of the web
    // view. Whoever shows one must first set its geometry and raise it, as print() and
    // setPreviewAlpha() do.
    m_coverView = new QWidget(m_webViewContainer);
    m_coverView->setObjectName(u"coverView"_s);
    m_coverView->setAutoFillBackground(true);
    m_coverView->hide();
    m_dimView = new QWidget(m_webViewContainer);
    m_dimView->setObjectName(u"dimView"_s);
    // The page can still be scrolled while it is dimmed, because mouse events pass through the
    // veil.
    m_dimView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dimView->hide();
    right->addWidget(m_webViewContainer, 1);

    auto *buttons = new QHBoxLayout;
    m_progressIndicator = new QProgressBar(content);
    m_progressIndicator->setObjectName(u"progressIndicator"_s);
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setFixedWidth(160);
    buttons->addWidget(m_progressIndicator);
    buttons->addStretch(1);
    auto *cancel = new QPushButton(reportWindowText("Cancel"), content);
    cancel->setObjectName(u"cancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, [this] { cancelOperation(nullptr); });
    buttons->addWidget(cancel);
    m_printButton = new QPushButton(reportWindowText("Print…"), content);
    m_printButton->setObjectName(u"printButton"_s);
    connect(m_printButton, &QPushButton::clicked, this, [this] { print(m_printButton); });
    buttons->addWidget(m_printButton);
    m_saveButton = new QPushButton(reportWindowText("Save…"), content);
    m_saveButton->setObjectName(u"saveButton"_s);
    m_saveButton->setDefault(true);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(m_saveButton); });
    buttons->addWidget(m_saveButton);
    right->addLayout(buttons);
    columns->addLayout(right, 1);

    // Escape also while the page has the keyboard.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { cancelOperation(nullptr); });

    window->setContentView(content);
    window->resize(1000, 700);
    setWindow(window);
}

// The order matters: the tree must exist before updateGroupingOptions() passes it the grouping,
// and the outline must be reloaded before its items can be expanded. Should the tree ask for a
// preview during loading, the run is merely queued for the next event-loop turn, when the worker
// made further down exists.
void VKTReportOptionsPreviewWindowController::windowDidLoad()
{
    VKTWindowController::windowDidLoad();
    // 1. The preview's frame and text size; the progress from 0 to 1.
    QPalette colours = m_webViewContainer->palette();
    colours.setColor(QPalette::Window, VKTInterfaceColor::white());
    m_webViewContainer->setPalette(colours);
    m_webViewContainer->setAutoFillBackground(true);
    const QColor border = VKTInterfaceColor::calibratedWhite_0_663_alpha_1_0();
    // The id selector keeps the border on the container alone; a rule without a selector would
    // also apply to the child widgets. It has to match the object name given in loadWindow().
    m_webViewContainer->setStyleSheet(
        u"#webViewContainer { border: 1px solid %1; }"_s.arg(border.name()));
    m_coverView->setPalette(colours);
    m_webView->setZoomFactor(textSizeOnScreen);
    // A progress bar counts in integers, so the fraction from 0 to 1 is shown in thousandths.
    m_progressIndicator->setRange(0, 1000);
    m_progressIndicator->setValue(0);
    m_progressIndicator->hide();

    // 2. The grouping pull-down: its face names the grouping, its items the groupings offered.
    m_groupButton->setUsesItemFromMenu(false);
    m_groupButton->removeAllItems();
    m_groupButton->faceItem()->setText(VKTEntityGroupings::buttonTitleForGrouping(0));
    const QList<VKTEntityGrouping> groupings
        = VKTEntityGroupings::groupingsForResultType(m_entityResultType);
    for (const VKTEntityGrouping grouping : groupings) {
        Platform::MenuItem *item
            = m_groupButton->addItemWithTitle(VKTEntityGroupings::titleForGrouping(grouping));
        // Stored as exactly quint64, since updateGroupingButton() and the itemChosen handler read
        // it back with toULongLong().
        item->setRepresentedObject(QVariant::fromValue<quint64>(grouping));
    }
    // With one grouping or none there is nothing to choose.
    m_groupButton->setEnabled(groupings.size() >= 2);

    // 3.–6. The grouping button, the root option, the grouping options, the outline.
    updateGroupingButton();
    m_tree = std::make_unique<VKTReportOptionTree>(m_entityResultType);
    // The tree asks for a new preview through this callback, so selectOption() does not have to.
    // The bare this relies on the tree being owned by the controller.
    m_tree->previewRequested = [this] { generatePreview(); };
    updateGroupingOptions();
    m_outlineView->reloadOutline();
    expandAll();

    // 7. The context is required.
    TAVREL_ASSERT(m_context, u"Missing managed object context"_s);

    // 8. Deleted selected entities leave the selection; the view follows the context.
    const QPointer<VKTReportOptionsPreviewWindowController> self(this);
    // Giving the context as the object limits this observer to changes in the project window's
    // context; edits in other contexts do not refresh the preview.
    m_observers.append(Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification, m_context.get(),
        [self](const Platform::Notification &notification) {
            if (self)
                self->contextDidChange(notification);
        },
        u"VKTReportOptionsPreviewWindowController"_s));

    // The sheet goes with the window it hangs from (its project closing closes that window).
    m_observers.append(Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::WindowWillCloseNotification, nullptr,
        [self](const Platform::Notification &notification) {
            // No sender was given above, so this runs for the closing of windows in general and
            // must itself pick out the one the sheet hangs from.
            if (self && self->isWindowLoaded() && self->window()->isSheet()
                && notification.object == self->window()->sheetParent())
                self->endSheet(0);
        },
        u"VKTReportOptionsPreviewWindowController"_s));

    // 9. The worker and its progress.
    m_backgroundWorker = VKTBackgroundWorker::make(u"Report Options Preview Window Controller"_s);
    // This may be replaced later: generatePreviewNow() compares the controllers before each run.
    m_backgroundWorker->setProjectController(projectController());
    m_backgroundWorker->setOnStart([self] {
        if (!self || !self->m_progressIndicator)
            return;
        // A range of 0 to 0 makes the bar a busy indicator, shown until the run reports its first
        // progress.
        self->m_progressIndicator->setRange(0, 0);
        self->m_progressIndicator->show();
    });
    m_backgroundWorker->setOnProgress([self](VKTProgressMonitor &monitor) {
        if (!self || !self->m_progressIndicator)
            return;
        // For example, 0.437 becomes 437.
        const int value = int(monitor.progressPercent() * 1000);
        // A maximum of 0 means the bar is still the busy indicator from the start of the run, so
        // the measured range has to come back before a value can be shown.
        if (self->m_progressIndicator->maximum() == 0)
            self->m_progressIndicator->setRange(0, 1000);
        if (self->m_progressIndicator->value() != value)
            self->m_progressIndicator->setValue(value);
    });
    m_backgroundWorker->setOnFinish([self] {
        if (self && self->m_progressIndicator)
            self->m_progressIndicator->hide();
    });

    // 10.
    updateView();
    updateButtons();
}

// The selection is cleaned even while the window is hidden, because a later run reads the object
// IDs of these entities. Only the refresh of the view waits for a visible window.
void VKTReportOptionsPreviewWindowController::contextDidChange(
    const Platform::Notification &notification)
{
    const QList<Platform::ManagedObject *> deleted
        = Platform::objectsInNotification(notification, Platform::NSDeletedObjectsKey);
    if (!m_selectedEntities.isEmpty() && !deleted.isEmpty()) {
        // Only addresses are compared here; the deleted objects themselves are not read. The cast
        // brings both sides to the base type the notification's list holds.
        m_selectedEntities.removeIf([&deleted](VKTEntity *entity) {
            return deleted.contains(static_cast<Platform::ManagedObject *>(entity));
        });
    }
    if (isWindowLoaded() && window()->isVisible())
        updateView();
}

// --- The view --------------------------------------------------------------------------------

void VKTReportOptionsPreviewWindowController::updateView()
{
    // Makes the controls agree with the current selection and filter term, then refills the
    // options. Before the window has first become key it starts no preview, so calling it from
    // windowDidLoad() is cheap.
    if (!isWindowLoaded() || !m_tree)
        return;
    Platform::MenuItem *selectionItem = m_filterButton->itemAtIndex(0);
    Platform::MenuItem *termItem = m_filterButton->itemAtIndex(1);
    // A choice without anything behind it is hidden. "All entities" is left alone and so remains
    // as the last resort.
    selectionItem->setVisible(!m_selectedEntities.isEmpty());
    termItem->setVisible(m_filterQueryTerm != nullptr);
    // The two steps form a chain and must stay in this order. With no selection and no term, 0
    // becomes 1 here and then 2 below. With a selection but no term, 1 goes back to 0.
    if (m_selectedEntities.isEmpty() && m_filter == 0)
        m_filter = 1;
    if (!m_filterQueryTerm && m_filter == 1)
        m_filter = m_selectedEntities.isEmpty() ? 2 : 0;
    m_filterButton->selectItemAtIndex(int(m_filter));
    populateOptionsWithTemplates();
    reloadOutlines();
    if (m_initialPreview)
        generatePreview();
}

// The face and the selected item are set separately, because the button was told not to take its
// face from the menu.
void VKTReportOptionsPreviewWindowController::updateGroupingButton()
{
    if (!m_groupButton)
        return;
    m_groupButton->faceItem()->setText(VKTEntityGroupings::buttonTitleForGrouping(m_grouping));
    for (int index = 0; index < m_groupButton->numberOfItems(); ++index) {
        Platform::MenuItem *item = m_groupButton->itemAtIndex(index);
        if (item && item->representedObject().toULongLong() == m_grouping
            && m_groupButton->selectedItem() != item)
            m_groupButton->selectItem(item);
    }
}

void VKTReportOptionsPreviewWindowController::updateGroupingOptions()
{
    if (!m_tree)
        return;
    // The tree must know the grouping before its child options are counted, as the heights below
    // follow from that count.
    m_tree->setGrouping(m_grouping);
    const qsizetype count = m_tree->groupingChildOptions().size();
    // Three options give 19 * 3 + 3 = 60. With none the sum would be 3, so the minimum of 10
    // applies.
    m_groupingOutlineHeight = std::max(optionRowHeight * double(count) + 3, 10.0);
    // Three options give 57 + 3 + 16 = 76, none gives 8.
    m_groupingSpacing = count > 0 ? optionRowHeight * double(count) + 3 + 16 : 8;
    if (m_groupingOutlineView) {
        m_groupingOutlineView->setFixedHeight(int(m_groupingOutlineHeight));
        m_groupingOutlineView->reloadOutline();
    }
    if (m_groupingScrollView)
        m_groupingScrollView->setVisible(count > 0);
    if (m_outlineView)
        m_outlineView->reloadOutline();
}

// Opens the active options of the main outline from the top down. It starts with the root's
// children, because the root option itself has no row.
void VKTReportOptionsPreviewWindowController::expandAll()
{
    if (!m_outlineView || !m_tree)
        return;
    QList<std::shared_ptr<VKTReportOption>> pending = m_tree->entityOption()->options();
    while (!pending.isEmpty()) {
        const std::shared_ptr<VKTReportOption> option = pending.takeFirst();
        // Skipping an inactive option also skips everything below it, since its children are not
        // added to the list.
        if (!option->isActive() || option->options().isEmpty())
            continue;
        m_outlineView->expandItem(option.get(), false);
        // Children go to the front, which gives the order of the rows: with B waiting and A having
        // A1 and A2, the list becomes A1, A2, B. A parent is thus expanded before its children are
        // reached.
        pending = option->options() + pending;
    }
}

void VKTReportOptionsPreviewWindowController::populateOptionsWithTemplates()
{
    if (m_tree)
        m_tree->populateOptionsWithTemplates(m_entityOptionTemplate, m_groupingOptionTemplate);
}

void VKTReportOptionsPreviewWindowController::reloadOutlines()
{
    if (m_outlineView)
        m_outlineView->reloadOutline();
    if (m_groupingOutlineView)
        m_groupingOutlineView->reloadOutline();
}

void VKTReportOptionsPreviewWindowController::updateButtons()
{
    if (m_saveButton)
        m_saveButton->setEnabled(m_reportReady);
    if (m_printButton)
        m_printButton->setEnabled(m_reportReady);
}

// --- Actions ---------------------------------------------------------------------------------

void VKTReportOptionsPreviewWindowController::selectFilter(int index)
{
    // The range matches the three menu entries. It also catches the -1 a button without a selected
    // item would give.
    if (index < 0 || index > 2)
        return;
    m_filter = quint64(index);
    // When the user chose the item the button already shows it; this is for callers that set the
    // filter from code.
    if (m_filterButton && m_filterButton->indexOfSelectedItem() != index)
        m_filterButton->selectItemAtIndex(index);
    generatePreview();
}

// A preview is requested even if the grouping is unchanged, where setGrouping() returns early.
void VKTReportOptionsPreviewWindowController::changeGrouping(VKTEntityGrouping grouping)
{
    setGrouping(grouping);
    generatePreview();
}

void VKTReportOptionsPreviewWindowController::selectOption(VKTReportOption *option, bool ticked)
{
    if (!option || !m_tree)
        return;
    // The clicked check box has already toggled itself, so the outlines are reloaded whatever the
    // tree answers; that refills the row from the option's real state. shared_from_this() needs
    // options that are owned by a shared_ptr, as those in the tree's lists are.
    if (!m_tree->selectOption(option->shared_from_this(), ticked)) {
        reloadOutlines();
        return;
    }
    reloadOutlines();
}

void VKTReportOptionsPreviewWindowController::cancelOperation(QObject *)
{
    endSheet(0);
}

// The flag goes first, so that a preview queued for the next turn finds it cleared and does
// nothing. The call then blocks until a run in progress has ended.
void VKTReportOptionsPreviewWindowController::stopPreview()
{
    m_previewPending = false;
    if (m_backgroundWorker)
        m_backgroundWorker->cancelAndWait();
}

// The code tells how the sheet ended: 0 when cancelled or when its parent window closes, 1 after a
// completed save or print.
void VKTReportOptionsPreviewWindowController::endSheet(int code)
{
    if (!isWindowLoaded())
        return;
    // Nothing reads the project for a sheet that has ended.
    stopPreview();
    // The window may also be open without being a sheet; then it is simply closed and the code is
    // dropped.
    if (window()->isSheet())
        WZBlocks::wz_endSheetWithReturnCode(*this, code);
    else
        window()->closeWindow();
}

void VKTReportOptionsPreviewWindowController::beginSheetOnWindow(Platform::Window *parentWindow)
{
    Platform::Window *sheet = window();
    // The sheet stays within its window where that is large enough for the options and a page.
    if (parentWindow) {
        const QSize room = parentWindow->size();
        // A parent of 900 by 600 gives a sheet of 880 by 580. One of 500 by 400 gives the minimum
        // of 640 by 480, which is larger than the parent.
        sheet->resize(std::clamp(room.width() - 20, 640, 1000),
                      std::clamp(room.height() - 20, 480, 700));
    }
    WZBlocks::wz_beginSheetModalForWindow(*this, parentWindow, {});
}

// The first preview waits until the window is key. Becoming key again, for instance after the save
// panel, must not start another one, hence the flag; from then on updateView() makes previews too.
void VKTReportOptionsPreviewWindowController::windowDidBecomeKey(Platform::Window *window)
{
    VKTWindowController::windowDidBecomeKey(window);
    if (m_initialPreview)
        return;
    m_initialPreview = true;
    generatePreview();
}

void VKTReportOptionsPreviewWindowController::windowWillClose(Platform::Window *window)
{
    VKTWindowController::windowWillClose(window);
    // The project may close right after its windows: the run stops first.
    stopPreview();
}

// --- The preview -----------------------------------------------------------------------------

void VKTReportOptionsPreviewWindowController::generatePreview()
{
    // Saving and printing are disabled at once, not when the run starts, so a report that no
    // longer matches the options cannot be exported in between.
    m_reportReady = false;
    updateButtons();
    if (m_previewPending)
        return;
    m_previewPending = true;
    // Every change of this turn (ticks, filter, grouping, the context) makes one report.
    const QPointer<VKTReportOptionsPreviewWindowController> self(this);
    // A timer of 0 fires when control returns to the event loop, after the current handlers are
    // done.
    QTimer::singleShot(0, this, [self] {
        // The flag is tested again because stopPreview() may have withdrawn the request meanwhile.
        if (self && self->m_previewPending)
            self->generatePreviewNow();
    });
}

void VKTReportOptionsPreviewWindowController::generatePreviewNow()
{
    // Cleared before the inputs are read, so a change that comes after this point queues a run of
    // its own.
    m_previewPending = false;
    m_reportReady = false;
    updateButtons();
    if (!m_tree)
        return;

    // The run's inputs, taken now on the main thread.
    std::optional<QList<Platform::ObjectID>> selection;
    VKTEphemeralQueryTermPointer term;
    if (m_filter == 0) {
        QList<Platform::ObjectID> ids;
        for (VKTEntity *entity : std::as_const(m_selectedEntities))
            if (entity)
                ids.append(entity->objectID());
        selection = ids;
    } else if (m_filter == 1) {
        term = m_filterQueryTerm;
    }
    const QList<VKTConcreteEntityFilterPointer> filters = m_concreteEntityFilters;
    const VKTEntityGrouping grouping = m_grouping;
    const VKTResultType resultType = m_entityResultType;
    const QList<Platform::SortDescriptor> sortDescriptors = m_sortDescriptors;
    // The user can go on ticking options during the run; the worker therefore reads a snapshot and
    // not m_tree.
    const VKTReportOptionTree::Snapshot options = m_tree->snapshot();

    QString title = VKTReportOptionTree::titleOfEntitiesWithResultType(resultType);
    // The two parts go through a localised format instead of being joined, so that a translation
    // can place them.
    if (grouping != 0)
        title = Platform::stringWithFormat(
            reportWindowText("%@ %@"),
            { title, VKTEntityGroupings::sentenceTitleForGrouping(grouping) });
    if (m_filter == 0)
        title += reportWindowText(" (selection)");
    m_title = title;

    if (!isWindowLoaded()) {
        // A missing window is only reported and the run goes on; a missing project controller
        // below ends the method, since the worker needs it.
        TAVREL_SOFT_ASSERT_MSG(false, u"Expected window"_s, (void)0);
    }
    const std::shared_ptr<VKTProjectController> controller = projectController();
    TAVREL_SOFT_ASSERT_MSG(controller, u"Expected project controller"_s, return );
    if (m_backgroundWorker->projectController() != controller)
        m_backgroundWorker->setProjectController(controller);
    // The old page stays faintly visible until the new one has loaded.
    setPreviewAlpha(0.2);
    ++m_previewRuns;

    // The lambdas hold const copies, so results pass from the worker's block to the completion
    // through these shared boxes. An empty generator also marks a run that never got as far as
    // making one, even though success starts as true.
    auto made = std::make_shared<std::shared_ptr<VKTHierarchicalReportGenerator>>();
    auto success = std::make_shared<bool>(true);
    const QPointer<VKTReportOptionsPreviewWindowController> self(this);
    // The block uses the copied locals and no member of the controller, which the main thread may
    // be changing meanwhile. The monitor can be null and is tested at each use.
    m_backgroundWorker->performBlock(
        [=](Platform::ManagedObjectContext &projectChild,
            Platform::ManagedObjectContext &libraryChild) {
            VKTProgressMonitor *monitor = VKTProgressMonitor::currentProgressMonitor();
            if (monitor)
                monitor->beginTask(1);
            const QList<VKTEntity *> entities = VKTReportOptionTree::currentEntities(
                selection, resultType, term, filters, sortDescriptors, &projectChild);
            // Without nodes the report is generated empty instead of failing.
            const QList<VKTReportNode> nodes
                = VKTReportOptionTree::reportNodesForEntities(entities, grouping, resultType,
                                                              *options.entityOption,
                                                              options.groupingOption.get())
                      .value_or(QList<VKTReportNode>());
            auto generator
                = std::make_shared<VKTHierarchicalReportGenerator>(title, term, filters, nodes);
            // The children live as long as the run; the generator reads them only here.
            const std::shared_ptr<Platform::ManagedObjectContext> project(
                std::shared_ptr<Platform::ManagedObjectContext>(), &projectChild);
            // Both pointers use the aliasing constructor with an empty owner: they point at the
            // worker's contexts but do not own or delete them, so they must not be kept after the
            // block.
            const std::shared_ptr<Platform::ManagedObjectContext> library(
                std::shared_ptr<Platform::ManagedObjectContext>(), &libraryChild);
            const VKTActionResultPtr result
                = generator->generateWithProjectContext(project, library);
            // A missing, failed or cancelled result is treated alike and leaves the generator box
            // empty.
            if (!result || result->isFailure() || result->isCancelled()) {
                *success = false;
            } else {
                *made = generator;
                // The run can be cancelled just as the report is finished. The generator is then
                // set, but the result is still discarded.
                if (monitor && monitor->isCancelled())
                    *success = false;
                else if (monitor)
                    monitor->updateTask(1);
            }
            if (monitor)
                monitor->endTask();
        },
        [self, made, success](const std::shared_ptr<Platform::ManagedObjectContext> &,
                              const std::shared_ptr<Platform::ManagedObjectContext> &) {
            if (self)
                self->finishPreview(*success && *made, *made);
        });
}

// Reads the report and its pictures into memory, so that the web view needs no access to the
// files. It returns false only if the page cannot be opened; a picture that cannot be read is
// skipped and its reference stays as it was.
bool VKTReportOptionsPreviewWindowController::reportPage(
    const VKTHierarchicalReportGenerator &generator, QByteArray *markup,
    QHash<QString, QByteArray> *subContents)
{
    QFile file(generator.reportURL().toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray page = file.readAll();
    const QString document = generator.reportURL().toLocalFile();
    for (const QString &path : generator.temporaryFilePaths()) {
        // The list of temporary files may contain the page itself, which is not a picture.
        if (path.isEmpty() || path == document)
            continue;
        QFile picture(path);
        if (!picture.open(QIODevice::ReadOnly))
            continue;
        const QString name = QFileInfo(path).fileName();
        // The key is the bare file name, so pictures from different folders need different names;
        // a second one of the same name would replace the first.
        subContents->insert(name, picture.readAll());
        // The page names each picture by its path; the web view knows it by its name.
        const QByteArray named = QByteArray("src='") + name.toHtmlEscaped().toUtf8() + "'";
        // The path is looked for in both spellings, escaped and plain: a folder "a&b" may stand in
        // the page as "a&amp;b". For example, src='/tmp/r/p1.png' becomes src='p1.png'. Only
        // single-quoted attributes are matched.
        const QByteArray escaped = QByteArray("src='") + path.toHtmlEscaped().toUtf8() + "'";
        const QByteArray plain = QByteArray("src='") + path.toUtf8() + "'";
        page.replace(escaped, named);
        page.replace(plain, named);
    }
    *markup = page;
    return true;
}

void VKTReportOptionsPreviewWindowController::finishPreview(
    bool success, const std::shared_ptr<VKTHierarchicalReportGenerator> &made)
{
    QByteArray markup;
    QHash<QString, QByteArray> subContents;
    // reportPage() comes last in the condition because it dereferences the generator.
    if (success && made && m_webView && reportPage(*made, &markup, &subContents)) {
        // Kept because save() converts the very file this preview was made from.
        m_generator = made;
        m_webView->load(markup, subContents);
        m_reportReady = true;
        updateButtons();
        const QPointer<VKTReportOptionsPreviewWindowController> self(this);
        // Taken after load(), so it is the number of this load. A late loadFinished from an
        // earlier page has another number and must not lift the veil.
        const quint64 generation = m_webView->loadGeneration();
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(m_webView, &Platform::WebView::loadFinished, this,
                              [self, generation, connection](quint64 finished, bool) {
                                  // The connection is held in a shared pointer because the lambda
                                  // needs it to disconnect itself, while connect() returns it only
                                  // after the lambda has been made.
                                  if (finished != generation)
                                      return;
                                  QObject::disconnect(*connection);
                                  if (!self)
                                      return;
                                  if (self->m_progressIndicator)
                                      self->m_progressIndicator->hide();
                                  // The veil goes only now that the new page is in place; lifting
                                  // it earlier would show the old page as if it were current.
                                  self->setPreviewAlpha(1);
                                  Q_EMIT self->previewShown();
                              });
        return;
    }
    // The preview disappears.
    setPreviewAlpha(0);
    // Save and print stay disabled here, since generatePreviewNow() has cleared m_reportReady.
    Q_EMIT previewFailed();
}

// Takes 0 for a hidden page up to 1 for a fully visible one. The veil's opacity is the reverse, on
// a scale to 255: 0.2 gives 0.8 * 255 = 204, 0 gives 255, and at 1 the veil is hidden.
void VKTReportOptionsPreviewWindowController::setPreviewAlpha(double alpha)
{
    m_previewAlpha = alpha;
    if (!m_dimView || !m_webViewContainer)
        return;
    // A white veil over the page: the page's own opacity cannot be set.
    m_dimView->setStyleSheet(
        u"background-color: rgba(255, 255, 255, %1);"_s.arg(int(std::lround((1 - alpha) * 255))));
    m_dimView->setGeometry(m_webViewContainer->rect());
    m_dimView->raise();
    m_dimView->setVisible(alpha < 1);
}

// --- Saving and printing ---------------------------------------------------------------------

void VKTReportOptionsPreviewWindowController::save(QObject *)
{
    if (!m_reportReady || !m_generator) {
        Platform::Application::shared().beep();
        return;
    }
    auto panel = std::make_shared<Platform::SavePanel>();
    panel->setNameFieldStringValue(VKTAdditions::vkt_filesystemCompatibleString(m_name));
    panel->setNameFieldLabel(reportWindowText("Export as:"));
    auto *accessory = new VKTWordExportAccessoryView(Platform::Rect(0, 0, 400, 60));
    const std::weak_ptr<Platform::SavePanel> weakPanel = panel;
    // The panel holds the accessory view, so a strong pointer to the panel in the accessory's
    // callback would keep both alive in a circle.
    accessory->setOnChange([weakPanel](VKTWordExportAccessoryView &changed) {
        if (const auto held = weakPanel.lock())
            held->setAllowedFileTypes(
                { VKTWordExportAccessoryView::fileTypeForFormat(changed.format()) });
    });
    // The callback runs on a change only, so the type for the initial format is set by hand.
    panel->setAllowedFileTypes(
        { VKTWordExportAccessoryView::fileTypeForFormat(accessory->format()) });
    panel->setAccessoryView(accessory);
    const QPointer<VKTWordExportAccessoryView> accessoryAlive(accessory);
    const QPointer<VKTReportOptionsPreviewWindowController> self(this);
    // A new preview may replace m_generator while the panel is open. This copy keeps the report
    // that was shown when saving began.
    const std::shared_ptr<VKTHierarchicalReportGenerator> generator = m_generator;
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *panel, window(),
        [self, panel, accessoryAlive, generator](Platform::ModalResponse response) {
            // Both choices must be read before the accessory is deleted below. It is deleted on
            // cancel too, so this comes before the response is tested.
            const quint64 format = accessoryAlive ? accessoryAlive->format() : 3;
            const bool openAfter = accessoryAlive && accessoryAlive->openExternally();
            delete accessoryAlive.data();
            if (!self || response != Platform::ModalResponseOK)
                return;
            const QString path = panel->path();
            auto action = std::make_shared<VKTWordExportAction>(format, QUrl::fromLocalFile(path),
                                                                generator->reportURL());
            const VKTActionResultPtr result
                = VKTActions::performActionFromInterface(self.data(), action);
            // The controller may have gone while the action was performed, so it is tested again.
            // Unless the action completed, the sheet stays open and the user can try again.
            if (!self || !result || !result->hasCompleted())
                return;
            if (openAfter)
                Platform::Workspace::sharedWorkspace().openFile(path);
            self->endSheet(1);
        });
}

void VKTReportOptionsPreviewWindowController::print(QObject *)
{
    // A second print is refused while one is running, because both would share the web view and
    // its zoom.
    if (!m_reportReady || !m_webView || m_webView->isPrinting()) {
        Platform::Application::shared().beep();
        return;
    }
    // The cover hides the page while its zoom jumps from the screen size to the print size and
    // back.
    m_coverView->setGeometry(m_webViewContainer->rect());
    m_coverView->raise();
    m_coverView->show();
    m_webView->setZoomFactor(1.0);
    m_webView->setPrintsBackgrounds(true);
    const QPointer<VKTReportOptionsPreviewWindowController> self(this);
    Platform::PrintOperation::runWebPrintOperation(
        m_webView, Platform::PrintInfo::sharedPrintInfo(), m_name, window(), [self](bool printed) {
            // Zoom and cover are restored whether or not anything was printed; after a cancelled
            // print the sheet stays open with its preview as before.
            if (!self)
                return;
            if (self->m_webView)
                self->m_webView->setZoomFactor(textSizeOnScreen);
            if (self->m_coverView)
                self->m_coverView->hide();
            if (printed)
                self->endSheet(1);
        });
}

// --- Outlines --------------------------------------------------------------------------------

QList<std::shared_ptr<VKTReportOption>>
VKTReportOptionsPreviewWindowController::childrenOf(Platform::OutlineView *outlineView,
                                                    void *item) const
{
    // Items are the raw VKTReportOption pointers that childOfItem() gave out. The tree owns the
    // options, so an outline has to be reloaded when the tree's options are replaced, as
    // updateGroupingOptions() does.
    if (item)
        return static_cast<VKTReportOption *>(item)->options();
    if (!m_tree)
        return {};
    // A null item stands for the invisible root, and here the two outlines differ: one shows the
    // grouping's options, the other those of the entities.
    if (outlineView == m_groupingOutlineView)
        return m_tree->groupingChildOptions();
    return m_tree->entityOption()->options();
}

qint64
VKTReportOptionsPreviewWindowController::numberOfChildrenOfItem(Platform::OutlineView *outlineView,
                                                                void *item)
{
    return childrenOf(outlineView, item).size();
}

void *VKTReportOptionsPreviewWindowController::childOfItem(Platform::OutlineView *outlineView,
                                                           qint64 index, void *item)
{
    const QList<std::shared_ptr<VKTReportOption>> children = childrenOf(outlineView, item);
    // An index out of range gives null instead of reaching past the list. The pointer outlives the
    // local list because the tree shares ownership of the option.
    return index >= 0 && index < children.size() ? children.at(index).get() : nullptr;
}

bool VKTReportOptionsPreviewWindowController::isItemExpandable(Platform::OutlineView *outlineView,
                                                               void *item)
{
    return item && !childrenOf(outlineView, item).isEmpty();
}

QVariant VKTReportOptionsPreviewWindowController::objectValueForTableColumn(Platform::OutlineView *,
                                                                            Platform::TableColumn *,
                                                                            void *item)
{
    return item ? static_cast<VKTReportOption *>(item)->title() : QString();
}

QWidget *
VKTReportOptionsPreviewWindowController::viewForTableColumn(Platform::OutlineView *outlineView,
                                                            Platform::TableColumn *, void *item)
{
    auto *cell = qobject_cast<VKTReportOptionTableCellView *>(
        outlineView->makeViewWithIdentifier(VKTReportOptionTableCellView::identifier()));
    if (!cell) {
        cell = new VKTReportOptionTableCellView;
        // Connected once, when the cell is made, and not for each option; connecting at each reuse
        // would handle one click several times. The handler looks up the option at the moment of
        // the click, so a reused cell acts on the row it shows now.
        connect(cell->checkBox(), &QCheckBox::clicked, this, [this, cell](bool ticked) {
            auto *option = static_cast<VKTReportOption *>(cell->property("option").value<void *>());
            selectOption(option, ticked);
        });
    }
    auto *option = static_cast<VKTReportOption *>(item);
    // Has to be stored as void *, the type the click handler reads back; it is renewed at each
    // fill, even with null, so that no former option remains.
    cell->setProperty("option", QVariant::fromValue<void *>(option));
    if (option)
        cell->setOption(*option);
    return cell;
}
