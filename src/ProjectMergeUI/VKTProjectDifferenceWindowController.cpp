#include "ProjectMergeUI/VKTProjectDifferenceWindowController.h"

#include "ActionsUI/VKTProgressWindowController.h"
#include "Common/VKTProgressMonitor.h"
#include "Externals/WZFoundation/Sheet/NSSavePanel+WZBlocks.h"
#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "InterfaceUI/Tables/VKTOutlineView.h"
#include "InterfaceUI/Views/Export/VKTWordExportAccessoryView.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/TemporaryFile.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/OperationQueue.h"
#include "ProjectControllerUI/VKTMergeReportPanel.h"
#include "ProjectMerge/VKTObjectChangeNode.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString differenceCellIdentifier = u"TableCellView"_s;

QString differenceText(const char *text)
{
    return QCoreApplication::translate("Localizable", text);
}

struct DifferenceWriterRegistry
{
    QMutex mutex;
    VKTProjectDifferenceWindowController::ReportWriter writer;
};

DifferenceWriterRegistry &differenceWriterRegistry()
{
    static DifferenceWriterRegistry registry;
    return registry;
}

const QList<std::shared_ptr<VKTObjectChangeNode>> noDifferenceNodes;

} // namespace

VKTProjectDifferenceWindowController::VKTProjectDifferenceWindowController(QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
{
    addActionHandler(u"done:"_s, [this](QObject *sender) { done(sender); });
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancelOperation(sender); });
    addActionHandler(u"switchStrategy:"_s, [this](QObject *sender) { switchStrategy(sender); });
    addActionHandler(u"exportMergeReport:"_s,
                     [this](QObject *sender) { exportMergeReport(sender); });
}

VKTProjectDifferenceWindowController::~VKTProjectDifferenceWindowController()
{
    if (m_outline) {
        m_outline->setOutlineDataSource(nullptr);
        m_outline->setOutlineDelegate(nullptr);
    }
}

QString VKTProjectDifferenceWindowController::windowNibName() const
{
    return u"VKTProjectDifferenceWindowController"_s;
}

VKTOutlineView *VKTProjectDifferenceWindowController::outlineView() const
{
    return m_outline;
}

QRadioButton *VKTProjectDifferenceWindowController::keepButton() const
{
    return m_keepButton;
}

QRadioButton *VKTProjectDifferenceWindowController::takeButton() const
{
    return m_takeButton;
}

QPushButton *VKTProjectDifferenceWindowController::exportButton() const
{
    return m_exportButton;
}

void VKTProjectDifferenceWindowController::setReportWriter(ReportWriter writer)
{
    QMutexLocker locker(&differenceWriterRegistry().mutex);
    differenceWriterRegistry().writer = std::move(writer);
}

VKTProjectDifferenceWindowController::ReportWriter
VKTProjectDifferenceWindowController::reportWriter()
{
    QMutexLocker locker(&differenceWriterRegistry().mutex);
    return differenceWriterRegistry().writer;
}

void VKTProjectDifferenceWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    window->setWindowTitle(differenceText("Merge Project"));
    auto *content = new Platform::View;
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(new QLabel(
        differenceText("These are the differences between this project and the project you "
                       "merge in."),
        content));

    m_outline = new VKTOutlineView(content);
    auto *column = m_outline->addTableColumn(std::make_unique<Platform::TableColumn>(u"title"_s));
    m_outline->setOutlineTableColumn(column);
    m_outline->horizontalHeader()->hide();
    m_outline->horizontalHeader()->setStretchLastSection(true);
    // Cell views only for the rows shown: a tree of many changes stays quick to open.
    m_outline->setUsesViewPool(true);
    m_outline->setOutlineDelegate(this);
    m_outline->setOutlineDataSource(this);
    layout->addWidget(m_outline, 1);

    auto *strategies = new QButtonGroup(content);
    m_keepButton = new QRadioButton(differenceText("Keep the values of this project"), content);
    m_keepButton->setProperty("tag", 0);
    m_takeButton
        = new QRadioButton(differenceText("Take over the values of the merged project"), content);
    m_takeButton->setProperty("tag", 1);
    for (QRadioButton *button : { m_keepButton.data(), m_takeButton.data() }) {
        strategies->addButton(button);
        connect(button, &QRadioButton::clicked, this, [this, button] { switchStrategy(button); });
        layout->addWidget(button);
    }

    auto *buttons = new QHBoxLayout;
    m_exportButton = new QPushButton(differenceText("Export Report…"), content);
    connect(m_exportButton, &QPushButton::clicked, this, [this] { exportMergeReport(nullptr); });
    buttons->addWidget(m_exportButton);
    buttons->addStretch(1);
    auto *cancel = new QPushButton(differenceText("Cancel"), content);
    connect(cancel, &QPushButton::clicked, this, [this] { cancelOperation(nullptr); });
    buttons->addWidget(cancel);
    auto *merge = new QPushButton(differenceText("Merge"), content);
    merge->setDefault(true);
    connect(merge, &QPushButton::clicked, this, [this] { done(nullptr); });
    buttons->addWidget(merge);
    layout->addLayout(buttons);

    window->setContentView(content);
    window->resize(560, 420);
    setWindow(window);
}

void VKTProjectDifferenceWindowController::windowDidLoad()
{
    VKTWindowController::windowDidLoad();
    m_keep = true;
    if (m_keepButton)
        m_keepButton->setChecked(true);
}

void VKTProjectDifferenceWindowController::setNodes(
    const QList<std::shared_ptr<VKTObjectChangeNode>> &nodes)
{
    // The old nodes stay alive until the outline has let their items go.
    const QList<std::shared_ptr<VKTObjectChangeNode>> previous = m_nodes;
    m_nodes = nodes;
    if (m_outline)
        m_outline->reloadOutline();
}

void VKTProjectDifferenceWindowController::showSheetWithNodes(
    const QList<std::shared_ptr<VKTObjectChangeNode>> &nodes, Platform::Window *window,
    CompletionHandler completionHandler)
{
    // An empty tree is asked about too: differences the tree leaves out (relations other than
    // those between codes or between quotations) are merged all the same.
    TAVREL_PARAMETER_ASSERT(completionHandler);
    m_nodes = nodes;
    this->window();
    if (m_exportButton)
        m_exportButton->setVisible(bool(reportWriter()));
    m_outline->reloadOutline();
    QPointer<VKTProjectDifferenceWindowController> controller(this);
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *this, window, [controller, completionHandler](Platform::ModalResponse response) {
            completionHandler(response == 1, controller ? controller->keep() : true);
        });
}

void VKTProjectDifferenceWindowController::done(QObject *)
{
    WZBlocks::wz_endSheetWithReturnCode(*this, 1);
}

void VKTProjectDifferenceWindowController::cancelOperation(QObject *)
{
    WZBlocks::wz_endSheetWithReturnCode(*this, 0);
}

void VKTProjectDifferenceWindowController::switchStrategy(QObject *sender)
{
    m_keep = !sender || sender->property("tag").toLongLong() == 0;
}

bool VKTProjectDifferenceWindowController::validateUserInterfaceItem(Platform::UserInterfaceItem &)
{
    return true;
}

// --- The report ---

void VKTProjectDifferenceWindowController::exportMergeReport(QObject *)
{
    if (!reportWriter())
        return;
    const VKTMergeReportPanel asked = VKTMergeReportPanel::make();
    const std::shared_ptr<Platform::SavePanel> panel = asked.panel;
    const auto accessory = asked.accessory;
    QPointer<VKTProjectDifferenceWindowController> controller(this);
    WZBlocks::wz_beginSheetModalForWindow(
        *panel, window(), [controller, panel, accessory](Platform::ModalResponse response) {
            const std::unique_ptr<VKTWordExportAccessoryView> owned(accessory->data());
            if (!controller || response != Platform::ModalResponseOK || !owned)
                return;
            controller->writeReport(QUrl::fromLocalFile(panel->path()), owned->format(),
                                    owned->openExternally());
        });
}

void VKTProjectDifferenceWindowController::writeReport(const QUrl &target, quint64 format,
                                                       bool openExternally)
{
    const ReportWriter writer = reportWriter();
    if (!writer)
        return;
    if (!m_queue) {
        m_queue
            = std::make_unique<Platform::OperationQueue>(u"VKTProjectDifferenceWindowController"_s);
        m_queue->setMaxConcurrentOperationCount(1);
    }
    const QByteArray report = VKTObjectChangeNode::generateReportForNodes(m_nodes).toUtf8();
    bool succeeded = false;
    Platform::Error error;
    VKTProgressWindowController progress;
    progress.performBlock(
        [&] {
            // The page lives in a temporary file as long as the work runs.
            Platform::TemporaryFile page;
            page.setSuffix(u".html"_s);
            succeeded = page.create(&error)
                && Platform::FileSystem::writeDataAtomically(report, page.path(), &error);
            if (!succeeded)
                return;
            VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
                ? VKTProgressMonitor::currentProgressMonitor()
                : nullptr;
            if (monitor && monitor->isCancelled())
                return;
            succeeded = writer(QUrl::fromLocalFile(page.path()), target, format, &error);
        },
        window(), m_queue.get(), false);
    if (!succeeded) {
        presentError(error, window(), {});
        return;
    }
    if (openExternally)
        Platform::Workspace::sharedWorkspace().openURL(target);
}

// --- The outline ---

const QList<std::shared_ptr<VKTObjectChangeNode>> &
VKTProjectDifferenceWindowController::childrenOf(void *item) const
{
    if (!item)
        return m_nodes;
    return static_cast<VKTObjectChangeNode *>(item)->children();
}

qint64 VKTProjectDifferenceWindowController::numberOfChildrenOfItem(Platform::OutlineView *,
                                                                    void *item)
{
    return childrenOf(item).size();
}

void *VKTProjectDifferenceWindowController::childOfItem(Platform::OutlineView *, qint64 index,
                                                        void *item)
{
    const QList<std::shared_ptr<VKTObjectChangeNode>> &children = childrenOf(item);
    return index >= 0 && index < children.size() ? children.at(index).get() : nullptr;
}

bool VKTProjectDifferenceWindowController::isItemExpandable(Platform::OutlineView *, void *item)
{
    return item && !static_cast<VKTObjectChangeNode *>(item)->children().isEmpty();
}

QVariant VKTProjectDifferenceWindowController::objectValueForTableColumn(Platform::OutlineView *,
                                                                         Platform::TableColumn *,
                                                                         void *item)
{
    return item ? static_cast<VKTObjectChangeNode *>(item)->title() : QString();
}

QWidget *
VKTProjectDifferenceWindowController::viewForTableColumn(Platform::OutlineView *outlineView,
                                                         Platform::TableColumn *, void *item)
{
    auto *label
        = qobject_cast<QLabel *>(outlineView->makeViewWithIdentifier(differenceCellIdentifier));
    if (!label) {
        label = new QLabel;
        label->setTextFormat(Qt::PlainText);
        Platform::TableView::setIdentifierOfView(label, differenceCellIdentifier);
    }
    label->setText(item ? static_cast<VKTObjectChangeNode *>(item)->title() : QString());
    return label;
}
