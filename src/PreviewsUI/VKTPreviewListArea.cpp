#include "PreviewsUI/VKTPreviewListArea.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/ScrollView.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "PreviewsUI/VKTEntityPreviewArea.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QThread>
#include <QToolButton>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {

const QString PreviewViewIdentifier = u"previewView"_s;

// A preview row's container: it owns its entity preview, whose view fills it.
class PreviewRowContainer : public WZView
{
public:
    PreviewRowContainer(std::unique_ptr<VKTEntityPreviewArea> preview, QWidget *parent)
        : WZView(parent)
        , m_preview(std::move(preview))
    {
        m_preview->view()->setParent(this);
        m_preview->view()->show();
    }
    ~PreviewRowContainer() override
    {
        // The preview's view goes with the preview, not with this widget's children.
        if (m_preview->isViewLoaded())
            m_preview->view()->setParent(nullptr);
    }
    VKTEntityPreviewArea *preview() const { return m_preview.get(); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        WZView::resizeEvent(event);
        m_preview->view()->setGeometry(rect());
    }

private:
    std::unique_ptr<VKTEntityPreviewArea> m_preview;
};

const Platform::KeyValueAccess &previewListKeyValueAccess()
{
    static const Platform::FunctionKeyValueAccess access(
        [](const QVariant &object, const QString &key) {
            Platform::Object *target = Platform::objectFromVariant(object);
            return target ? target->valueForKey(key) : QVariant();
        });
    return access;
}

} // namespace

VKTPreviewListArea::VKTPreviewListArea(
    const std::shared_ptr<VKTProjectController> &projectController, bool scrollable,
    const QColor &backgroundColor, const QString &invocationName, bool iconRoomAlways,
    QObject *parent)
    : VKTArea({}, parent)
    , m_projectController(projectController)
    , m_scrollable(scrollable)
    , m_backgroundColor(backgroundColor)
    , m_invocationName(invocationName)
    , m_iconRoomAlways(iconRoomAlways)
{ }

VKTPreviewListArea::~VKTPreviewListArea()
{
    for (const auto token : std::as_const(m_observers))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    if (m_updateViewInvocation)
        m_updateViewInvocation->cancel();
    if (m_tableView) {
        m_tableView->setDelegate(nullptr);
        m_tableView->setDataSource(nullptr);
    }
}

std::shared_ptr<VKTProjectController> VKTPreviewListArea::projectController() const
{
    return m_projectController.lock();
}

Platform::TableView *VKTPreviewListArea::tableView() const
{
    return m_tableView;
}

VKTEntity *VKTPreviewListArea::entityForRow(qint64 row) const
{
    const QList<VKTEntity *> entities = listedEntities();
    const qint64 index = row / 2;
    return row >= 0 && index < entities.size() ? entities.at(index) : nullptr;
}

void VKTPreviewListArea::loadView()
{
    auto *root = new WZView(Platform::Rect(0, 0, 200, 200));
    root->resize(200, 200);
    if (m_backgroundColor.isValid())
        root->setBackgroundColor(m_backgroundColor);

    // The table scrolls itself: its scroll bars and wheel are the scroll view's settings.
    auto *table = new Platform::TableView(root);
    table->setGeometry(0, 0, root->width(), root->height() + 1);
    table->setFrameShape(QFrame::NoFrame);
    const Qt::ScrollBarPolicy bars = m_scrollable ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    table->setHorizontalScrollBarPolicy(bars);
    table->setVerticalScrollBarPolicy(bars);
    if (!m_scrollable)
        table->viewport()->installEventFilter(this);
    if (m_backgroundColor.isValid() && m_backgroundColor.alpha() > 0) {
        QPalette palette = table->palette();
        palette.setColor(QPalette::Base, m_backgroundColor);
        table->setPalette(palette);
    }
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setGridStyleMask(Platform::TableViewSolidVerticalGridLine);
    table->horizontalHeader()->hide();
    table->setFloatsGroupRows(true);
    table->setUsesViewPool(true);
    table->setRowHeight(PreviewRowHeight);
    table->setGroupRowHeight(TitleRowHeight);
    auto column = std::make_unique<Platform::TableColumn>(u"Entities"_s);
    column->setWidth(table->width() + 3000);
    column->setResizingMask(Platform::TableColumn::AutoresizingMask);
    column->setEditable(false);
    Platform::TableColumn *added = table->addTableColumn(std::move(column));
    table->setDelegate(this);
    table->setDataSource(this);
    m_tableView = table;
    root->installEventFilter(this);

    const QPointer<VKTPreviewListArea> self(this);
    m_updateViewInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [self] {
            if (self)
                self->updateView();
        },
        m_invocationName);
    setView(root);
    added->setWidth(table->viewport()->width());
    table->reloadData();
}

bool VKTPreviewListArea::eventFilter(QObject *watched, QEvent *event)
{
    if (m_tableView && watched == m_tableView->viewport() && event->type() == QEvent::Wheel) {
        // Not scrollable: the wheel goes, unchanged, to the scroll view that holds the list, as
        // a scroll view whose scrolling is off hands it on.
        for (QWidget *up = m_tableView->parentWidget(); up; up = up->parentWidget())
            if (auto *next = qobject_cast<Platform::ScrollView *>(up)) {
                next->scrollWheel(static_cast<QWheelEvent *>(event));
                break;
            }
        return true;
    }
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize && m_tableView)
        m_tableView->setGeometry(0, 0, view()->width(), view()->height() + 1);
    return VKTArea::eventFilter(watched, event);
}

void VKTPreviewListArea::viewDidInstall()
{
    VKTArea::viewDidInstall();
    m_installed = true;
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    const QPointer<VKTPreviewListArea> self(this);
    if (const auto controller = projectController()) {
        const auto context = controller->managedObjectContext();
        m_observers << center.addObserver(
            Platform::NSManagedObjectContextObjectsDidChangeNotification, context.get(),
            [self](const Platform::Notification &) {
                if (self)
                    self->scheduleUpdate();
            },
            m_invocationName);
        if (const auto queries = VKTComputationQueries::queryContext(context.get()))
            m_observers << center.addObserver(
                VKTComputationQueryContextDidFinishComputation, queries.get(),
                [self](const Platform::Notification &) {
                    TAVREL_SOFT_ASSERT_MSG(QThread::currentThread()
                                               == QCoreApplication::instance()->thread(),
                                           u"Expected result on main thread"_s, return );
                    if (self)
                        self->scheduleUpdate();
                },
                m_invocationName);
    }
    Platform::RunLoop::main().perform([self] {
        if (self && self->m_installed)
            self->updateView();
    });
}

void VKTPreviewListArea::viewWillUninstall()
{
    VKTArea::viewWillUninstall();
    m_installed = false;
    for (const auto token : std::as_const(m_observers))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_observers.clear();
    if (m_updateViewInvocation)
        m_updateViewInvocation->cancel();
}

void VKTPreviewListArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    if (m_tableView) {
        m_tableView->setDelegate(nullptr);
        m_tableView->setDataSource(nullptr);
    }
    if (m_updateViewInvocation)
        m_updateViewInvocation->cancel();
}

void VKTPreviewListArea::scheduleUpdate()
{
    if (m_installed && m_updateViewInvocation)
        m_updateViewInvocation->schedule();
}

void VKTPreviewListArea::updateView()
{
    ++m_updates;
    computeEntities();
    if (!m_tableView)
        return;
    m_tableView->reloadData();
    m_tableView->scrollRowToVisible(0);
}

QList<VKTEntity *> VKTPreviewListArea::filteredAndSorted(const QList<VKTEntity *> &entities,
                                                         quint64 entityType) const
{
    const VKTResultType resultType = VKTResultTypeWithEntityType(entityType);
    QList<VKTEntity *> kept = entities;
    if (const auto controller = projectController())
        if (const std::optional<QSet<VKTEntity *>> passing
            = controller->globalFilteredEntitiesWithResultType(resultType))
            kept.removeIf([&](VKTEntity *entity) { return !passing->contains(entity); });
    QVariantList values;
    values.reserve(kept.size());
    for (VKTEntity *entity : std::as_const(kept))
        values.append(Platform::objectVariant(entity));
    Platform::SortDescriptor::sortObjects(
        values,
        VKTEntityGroupings::defaultSortDescriptorsForResultType(resultType)
            .value_or(QList<Platform::SortDescriptor>()),
        previewListKeyValueAccess());
    QList<VKTEntity *> sorted;
    sorted.reserve(values.size());
    for (const QVariant &value : std::as_const(values))
        sorted.append(Platform::objectCast<VKTEntity>(value));
    return sorted;
}

qint64 VKTPreviewListArea::numberOfRowsInTableView(Platform::TableView *)
{
    return 2 * listedEntities().size();
}

QVariant VKTPreviewListArea::objectValueForTableColumn(Platform::TableView *,
                                                       Platform::TableColumn *, qint64)
{
    // The rows are views.
    return {};
}

bool VKTPreviewListArea::isGroupRow(Platform::TableView *, qint64 row)
{
    return row % 2 == 0;
}

QWidget *VKTPreviewListArea::viewForTableColumn(Platform::TableView *tableView,
                                                Platform::TableColumn *, qint64 row)
{
    VKTEntity *entity = entityForRow(row);
    if (row % 2 == 0)
        return groupViewForEntity(entity, row);
    auto *container = static_cast<PreviewRowContainer *>(
        tableView->makeViewWithIdentifier(PreviewViewIdentifier));
    if (!container) {
        auto preview = std::make_unique<VKTEntityPreviewArea>(projectController(), false, true,
                                                              false, false, m_backgroundColor);
        container = new PreviewRowContainer(std::move(preview), tableView->viewport());
        container->resize(tableView->viewport()->width(), int(PreviewRowHeight));
        Platform::TableView::setIdentifierOfView(container, PreviewViewIdentifier);
    }
    container->preview()->setEntity(entity);
    m_previewRows.insert(row, container);
    return container;
}

void VKTPreviewListArea::didRemoveRowView(Platform::TableView *, qint64 row)
{
    // A preview that left its row stops loading and playing.
    const QPointer<QWidget> container = m_previewRows.take(row);
    if (container)
        static_cast<PreviewRowContainer *>(container.data())->preview()->setEntity(nullptr);
}

QWidget *VKTPreviewListArea::groupViewForEntity(VKTEntity *entity, qint64 row)
{
    const int width = m_tableView ? m_tableView->viewport()->width() : 200;
    auto *bar = new WZView(Platform::Rect(0, 0, width, TitleRowHeight));
    bar->resize(width, int(TitleRowHeight));
    bar->setBackgroundColor(VKTInterfaceColor::windowBackground());

    const QImage icon = entity ? VKTEntityView::iconImageOfEntity(entity) : QImage();
    const bool iconShown = !icon.isNull();
    if (iconShown) {
        auto *image = new QLabel(bar);
        image->setGeometry(2, 2, 16, 16);
        image->setPixmap(
            QPixmap::fromImage(icon).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    auto *title = new QLabel(bar);
    const bool roomForIcon = iconShown || m_iconRoomAlways;
    title->setGeometry(roomForIcon ? 20 : 2, 2, std::max(0, width - (roomForIcon ? 40 : 22)), 14);
    title->setObjectName(u"title"_s);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setTextFormat(Qt::RichText);
    const auto escaped = [](const QString &text) { return text.toHtmlEscaped(); };
    const QString textColor = VKTInterfaceColor::controlText().name();
    QString html;
    if (auto *quotation = dynamic_cast<VKTQuotation *>(entity)) {
        const VKTLayer *layer = quotation->layer();
        const VKTDocument *document = layer ? layer->document() : nullptr;
        html = u"<span style=\"color:%1\">%2</span><span style=\"color:%3\">%4</span>"_s.arg(
            VKTInterfaceColor::gray().name(),
            escaped(u"%1:%2 "_s.arg(document ? document->numberValue() : 0)
                        .arg(quotation->numberValue())),
            textColor, escaped(quotation->displayName()));
    } else if (entity) {
        html = u"<span style=\"color:%1\">%2</span>"_s.arg(textColor, escaped(entity->name()));
    }
    title->setText(html);

    auto *button = new QToolButton(bar);
    button->setGeometry(width - 20, 0, 20, 20);
    button->setAutoRaise(true);
    button->setIconSize(QSize(12, 12));
    const QString path = Platform::Bundle::mainBundle().pathForResource(
        u"Icons/FollowLinkFreestandingTemplate"_s, u"svg"_s);
    if (!path.isEmpty())
        button->setIcon(QIcon(path));
    button->setProperty("tag", row);
    button->setObjectName(u"open"_s);
    const QPointer<VKTPreviewListArea> self(this);
    QObject::connect(button, &QToolButton::clicked, bar, [self, row] {
        if (self)
            self->openQuotation(row);
    });
    return bar;
}

void VKTPreviewListArea::openQuotation(qint64 row)
{
    std::shared_ptr<VKTProjectController> controller = projectController();
    if (!controller) {
        QWidget *window = isViewLoaded() ? view()->window() : nullptr;
        TAVREL_SOFT_ASSERT_MSG(window && window != view(), u"Expected window"_s, );
        if (const auto library = VKTProjectLibraryController::sharedProjectLibraryController())
            controller = std::dynamic_pointer_cast<VKTProjectController>(
                library->projectControllerForWindow(window));
        m_projectController = controller;
    }
    TAVREL_SOFT_ASSERT_MSG(controller, u"Expected project controller"_s, return );
    openItem(row / 2);
}
