#include "NavigatorsUI/VKTManagerWindowSupport.h"

#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"
#include "EntityLists/VKTInfoSheet.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "InterfaceUI/VKTWindowController.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Navigators/VKTEntityManagerTerms.h"
#include "NavigatorsUI/NavigatorsUILogging.h"
#include "NavigatorsUI/VKTManagerExports.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/UserInterfaceValidation.h"
#include "Platform/AppKit/ValidatedAction.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTPinnableWindow.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTEphemeralQueryTerm+VKTRestoreableData.h"
#include "QueryEditorsUI/VKTQueryEditorArea.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace VKTManagerWindowSupport {

namespace {

// A frame that lies off every screen moves onto the first one; its size is kept.
QRect onScreen(const QRect &frame)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (screen->availableGeometry().intersects(frame))
            return frame;
    }
    if (screens.isEmpty())
        return frame;
    QRect moved = frame;
    moved.moveTopLeft(screens.first()->availableGeometry().topLeft());
    return moved;
}

class PreviewHostArea : public VKTArea
{
public:
    explicit PreviewHostArea(VKTArea *preview)
        : m_preview(preview)
    {
        if (preview)
            preview->setParent(this);
        setTitle(QCoreApplication::translate("VKTEntityBrowserWindowController", "Preview"));
        setMinSize(QSizeF(200, 80));
    }

protected:
    void loadView() override
    {
        auto *root = new Platform::View();
        auto *layout = new QVBoxLayout(root);
        layout->setContentsMargins(0, 0, 0, 0);
        if (m_preview)
            layout->addWidget(m_preview->view());
        setView(root);
    }

private:
    QPointer<VKTArea> m_preview;
};

VKTSplitArea *parentSplit(VKTArea *area)
{
    return area ? qobject_cast<VKTSplitArea *>(area->parentArea()) : nullptr;
}

// The list's kind, grouping, sorting and selection, named after the window.
VKTManagerListRequest listRequest(const ListExport &source)
{
    VKTManagerListRequest request;
    request.name = source.owner->window()->windowTitle();
    request.resultType = source.resultType;
    if (source.list) {
        request.grouping = source.list->grouping();
        request.sortDescriptors = source.list->sortDescriptors();
        request.selectedEntities = source.list->selectedEntities();
    }
    return request;
}

} // namespace

VKTArea *makePreviewHostArea(VKTArea *preview)
{
    return new PreviewHostArea(preview);
}

bool isPreviewableEntity(const VKTEntity *entity)
{
    return dynamic_cast<const VKTDocument *>(entity) || dynamic_cast<const VKTQuotation *>(entity)
        || dynamic_cast<const VKTTag *>(entity) || dynamic_cast<const VKTMemo *>(entity);
}

QVariantMap windowState(Platform::Window *window, VKTAreaHost *host, VKTEntitiesArea *list)
{
    QVariantMap state;
    state.insert(u"Frame"_s, VKTStringFromRect(window ? QRectF(window->geometry()) : QRectF()));
    auto *pinnable = qobject_cast<VKTPinnableWindow *>(window);
    state.insert(u"Pinned"_s, pinnable && pinnable->isPinned());
    if (host)
        if (const std::optional<QVariantMap> hostState = host->stateDataForRestoration())
            state.insert(u"AreaHost"_s, *hostState);
    state.insert(u"Grouping"_s, QVariant::fromValue<quint64>(list ? list->grouping() : 0));
    return state;
}

void restoreWindowState(const QVariantMap &data, Platform::Window *window, VKTAreaHost *host,
                        VKTEntitiesArea *list, const VKTResultType &resultType)
{
    const QVariant frameValue = data.value(u"Frame"_s);
    const QRectF frame = VKTRectFromString(
        frameValue.typeId() == QMetaType::QString ? frameValue.toString() : QString());
    if (window && frame.width() > 0 && frame.height() > 0)
        window->setGeometry(onScreen(frame.toRect()));
    if (auto *pinnable = qobject_cast<VKTPinnableWindow *>(window)) {
        const QVariant pinned = data.value(u"Pinned"_s);
        pinnable->setPinned(pinned.typeId() == QMetaType::Bool && pinned.toBool());
    }
    const QVariant hostState = data.value(u"AreaHost"_s);
    if (host && hostState.typeId() == QMetaType::QVariantMap)
        host->restoreStateWithData(hostState.toMap());
    if (list) {
        const QVariant grouping = data.value(u"Grouping"_s);
        bool isNumber = false;
        const quint64 value = grouping.toULongLong(&isNumber);
        const bool offered = isNumber && grouping.typeId() != QMetaType::QString
            && VKTEntityGroupings::groupingsForResultType(resultType).contains(value);
        list->setGrouping(offered ? value : 0);
    }
}

VKTEphemeralQueryTermPointer restoredQuery(const QVariantMap &data,
                                           const std::shared_ptr<VKTManagedObjectContext> &context,
                                           const VKTResultType &resultType)
{
    const QVariant filter = data.value(u"Filter"_s);
    if (!filter.isValid() || !context)
        return nullptr;
    const VKTEphemeralQueryTermPointer term = filter.typeId() == QMetaType::QVariantMap
        ? VKTEphemeralQueryTermRestoreableData::restoreTermWithData(filter.toMap(), context.get())
        : nullptr;
    if (term && VKTEphemeralQueryTermRestoreableData::validate(*term)
        && VKTResultTypeEquals(term->resultType(), resultType))
        return term;
    TAVREL_LOG(lcNavigatorsUI, Warning).noquote() << u"Illegal query term: %1"_s.arg(
        term ? term->descriptionWithContext(context.get()) : u"(none)"_s);
    return nullptr;
}

QVariantMap managerState(Platform::Window *window, VKTAreaHost *host, VKTEntitiesArea *list,
                         const VKTEphemeralQueryTermPointer &activeQuery)
{
    QVariantMap state = windowState(window, host, list);
    if (activeQuery)
        state.insert(u"Filter"_s, savedQuery(*activeQuery));
    return state;
}

VKTEphemeralQueryTermPointer
restoreManagerState(const QVariantMap &data, Platform::Window *window, VKTAreaHost *host,
                    VKTEntitiesArea *list, const VKTResultType &resultType,
                    const std::shared_ptr<VKTManagedObjectContext> &context,
                    VKTQueryEditorArea *editor)
{
    restoreWindowState(data, window, host, list, resultType);
    VKTEphemeralQueryTermPointer term = restoredQuery(data, context, resultType);
    if (term && editor)
        editor->setQueryTerm(term);
    return term;
}

VKTEphemeralQueryTermPointer commitSuggestion(const VKTResultType &resultType,
                                              const VKTEphemeralQueryTermPointer &query,
                                              const VKTEphemeralQueryTermPointer &committed,
                                              VKTQueryEditorArea *editor)
{
    VKTEphemeralQueryTermPointer joined
        = VKTEntityManagerTerms::committedQuery(resultType, query, committed);
    // A query changed in place reaches the editor through its observation of the term.
    if (editor && joined != query)
        editor->setQueryTerm(joined);
    return joined;
}

void installContextMenu(VKTWindowController *owner, VKTEntitiesArea *list, qint64 context)
{
    auto *menu = new Platform::Menu(QString());
    list->setContextMenu(menu);
    menu->setParent(list->view(), menu->windowFlags());
    const QPointer<VKTWindowController> weak(owner);
    const QPointer<VKTEntitiesArea> weakList(list);
    QObject::connect(menu, &QMenu::aboutToShow, owner, [weak, weakList, menu, context] {
        if (!weak || !weakList)
            return;
        menu->clear();
        VKTWindowedProjectController *windowed
            = VKTWindowedProjectController::from(weak->projectController().get());
        QList<Platform::Object *> objects;
        for (VKTEntity *entity : weakList->selectedEntitiesForContextMenu())
            objects.append(entity);
        if (!windowed || objects.isEmpty())
            return;
        for (Platform::MenuItem *item :
             windowed->contextMenuItemsForEntities(objects, context, weak.data()))
            menu->addItem(item);
    });
}

void BlocksAfterLoading::perform(VKTEntitiesArea *list, std::function<void()> block)
{
    TAVREL_PARAMETER_ASSERT(block);
    if (list && !list->isLoadingEntities() && m_blocks.isEmpty()) {
        block();
        return;
    }
    m_blocks.append(std::move(block));
}

void BlocksAfterLoading::run()
{
    const QList<std::function<void()>> blocks = std::exchange(m_blocks, {});
    for (const std::function<void()> &block : blocks)
        block();
}

QVariantMap savedQuery(const VKTEphemeralQueryTerm &query)
{
    const VKTEphemeralQueryTerm *saved = &query;
    while (saved->hasSubTerms() && saved->subTerms().size() == 1
           && (saved->operation() == 22 || saved->operation() == 23 || saved->operation() == 24))
        saved = saved->subTerms().first().get();
    return VKTEphemeralQueryTermRestoreableData::stateDataForRestoration(*saved);
}

void fillGroupingButton(QToolButton *button, const VKTResultType &resultType, QObject *receiver,
                        std::function<void(quint64 grouping)> chosen)
{
    QMenu *menu = button->menu();
    if (!menu) {
        menu = new QMenu(button);
        button->setMenu(menu);
    }
    menu->clear();
    const QList<VKTEntityGrouping> groupings
        = VKTEntityGroupings::groupingsForResultType(resultType);
    for (VKTEntityGrouping grouping : groupings) {
        QAction *item = menu->addAction(VKTEntityGroupings::titleForGrouping(grouping));
        item->setData(QVariant::fromValue<quint64>(grouping));
        item->setCheckable(true);
        QObject::connect(item, &QAction::triggered, receiver,
                         [chosen, grouping] { chosen(grouping); });
    }
    button->setEnabled(groupings.size() >= 2);
}

void updateGroupingButton(QToolButton *button, quint64 grouping)
{
    if (!button)
        return;
    button->setText(VKTEntityGroupings::buttonTitleForGrouping(grouping));
    if (QMenu *menu = button->menu()) {
        for (QAction *item : menu->actions())
            item->setChecked(item->data().toULongLong() == grouping);
    }
    button->setFixedSize(button->fontMetrics().horizontalAdvance(button->text()) + 24, 27);
}

bool validateSortItem(Platform::UserInterfaceItem &item, VKTEntitiesArea *list)
{
    const QString action = item.action();
    if (action == u"sortBy:"_s) {
        auto *actionItem = dynamic_cast<Platform::ActionItem *>(&item);
        auto *menuItem
            = actionItem ? qobject_cast<Platform::MenuItem *>(actionItem->qAction()) : nullptr;
        if (!menuItem || !list)
            return true;
        Platform::Menu *submenu = menuItem->submenu();
        if (!submenu) {
            submenu = new Platform::Menu(QString());
            menuItem->setSubmenu(submenu);
        }
        submenu->clear();
        for (const QString &column : list->columnIdentifiers()) {
            if (column == VKTTableColumnIcon)
                continue;
            auto *sortItem
                = new Platform::MenuItem(list->nameOfColumn(column), u"sortEntitiesBy:"_s);
            Platform::ActionItem::setRepresentedObject(sortItem, column);
            sortItem->setCheckable(true);
            sortItem->setChecked(column == list->sortByColumn());
            submenu->addItem(sortItem);
        }
        return true;
    }
    if (action == u"sortEntitiesBy:"_s) {
        const bool current = list && item.representedObject().toString() == list->sortByColumn();
        item.setState(current ? Platform::ControlState::On : Platform::ControlState::Off);
        return true;
    }
    return false;
}

QString sortColumnOfSender(QObject *sender)
{
    auto *action = qobject_cast<QAction *>(sender);
    return action ? Platform::ActionItem(action).representedObject().toString() : QString();
}

void showCollapsibleArea(VKTArea *area, bool shown)
{
    VKTSplitArea *split = parentSplit(area);
    if (!split)
        return;
    if (shown) {
        if (split->isAreaCollapsed(area))
            split->uncollapseArea(area, false);
        area->setCollapsible(false);
    } else {
        area->setCollapsible(true);
        if (!split->isAreaCollapsed(area))
            split->collapseArea(area, false);
    }
}

bool isAreaCollapsed(VKTArea *area)
{
    VKTSplitArea *split = parentSplit(area);
    return split && split->isAreaCollapsed(area);
}

void toggleAreaCollapse(VKTArea *area)
{
    VKTSplitArea *split = parentSplit(area);
    if (!split)
        return;
    if (split->isAreaCollapsed(area))
        split->uncollapseArea(area, false);
    else
        split->collapseArea(area, false);
}

namespace {

// The width the window's layout needs: the toolbar's, whose buttons and search field know their
// sizes only once they are polished and titled.
int laidOutWidth(const QWidget *window)
{
    return window->layout() ? window->layout()->minimumSize().width() : 0;
}

// Keeps a manager window at least as wide as its toolbar whenever the layout asks again.
class ToolbarWidthKeeper : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::LayoutRequest || type == QEvent::Show || type == QEvent::Resize) {
            auto *window = static_cast<QWidget *>(watched);
            const int needed = laidOutWidth(window);
            if (window->minimumWidth() < needed)
                window->setMinimumWidth(needed);
            if (window->width() < needed)
                window->resize(needed, window->height());
        }
        return false;
    }
};

} // namespace

void updateMinimumSize(Platform::Window *window, VKTAreaHost *host)
{
    if (!window || !host || !host->area())
        return;
    if (!window->property("tavrelToolbarWidthKept").toBool()) {
        window->setProperty("tavrelToolbarWidthKept", true);
        window->installEventFilter(new ToolbarWidthKeeper(window));
    }
    const QSizeF minimum = host->area()->minSize();
    const int above = std::max(0, window->height() - host->height());
    // As wide as the toolbar above the host needs too: a narrower window let the toolbar run
    // past its right edge, under the pin button.
    const int toolbar = laidOutWidth(window);
    const QSize content(std::max(toolbar, int(std::ceil(std::min(minimum.width(), 16384.0)))),
                        int(std::ceil(std::min(minimum.height(), 16384.0))) + above);
    window->setMinimumSize(content);
    const QSize grown = window->size().expandedTo(content);
    if (grown != window->size())
        window->resize(grown);
}

int toolbarRightMargin()
{
    // The button moves one button further left in a window that offers full screen.
    return VKTPinnableWindow::pinButtonRightInset + VKTPinnableWindow::pinButtonSize + 4;
}

QToolButton *makeQueryButton(QWidget *parent, Platform::Responder *target)
{
    auto *action = new Platform::ValidatedAction(parent);
    action->setText(QCoreApplication::translate("VKTEntityBrowserWindowController", "Query"));
    action->setToolTip(QCoreApplication::translate("VKTEntityBrowserWindowController",
                                                   "Switch the query on or off"));
    action->setSelector(u"toggleQuery:"_s);
    action->setTarget(target);
    action->setCheckable(true);
    Platform::UserInterfaceValidation::shared().addAction(action);
    auto *button = new QToolButton(parent);
    button->setObjectName(u"QueryButton"_s);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setDefaultAction(action);
    return button;
}

void validateQueryButton(QToolButton *button)
{
    if (button && button->defaultAction())
        Platform::UserInterfaceValidation::validateAction(button->defaultAction());
}

QToolButton *makeActionsButton(QWidget *parent, Platform::Responder *target,
                               const QList<std::pair<QString, QString>> &items)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(u"ActionsButton"_s);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setText(QCoreApplication::translate("VKTEntityBrowserWindowController", "Actions"));
    auto *menu = new Platform::Menu(QString(), button);
    for (const auto &[title, selector] : items) {
        auto *item = new Platform::MenuItem(title, selector);
        item->setTarget(target);
        menu->addItem(item);
    }
    button->setMenu(menu);
    return button;
}

void exportList(const ListExport &source, QObject *sender)
{
    VKTManagerExports *exports = VKTManagerExports::installed();
    VKTWindowController *owner = source.owner;
    VKTProjectController *controller = owner ? owner->projectController().get() : nullptr;
    if (!exports || !controller || !source.list || source.list->isEmpty()
        || !owner->isWindowLoaded()) {
        Platform::Application::shared().beep();
        return;
    }
    auto info = std::make_shared<VKTInfoSheet>();
    info->title = source.infoSheetTitle;
    VKTProject *project = controller->project();
    info->setProject(project);
    info->setUser(project ? project->currentUser() : nullptr);
    info->timestamp = QDateTime::currentDateTime();
    // The query is recorded only while it filters what is exported.
    info->searchTerm = source.activeQuery;
    info->scopeFilter = source.scopeFilters;
    info->globalFilter = source.globalFilters;

    VKTManagerListRequest request = listRequest(source);
    request.filterQueryTerm = source.list->filterQueryTerm();
    request.concreteEntityFilters = source.scopeFilters + source.globalFilters;
    request.infoSheet = info;
    const VKTActionPtr action = exports->entitiesExportAction(request);
    if (!action)
        return;
    const QPointer<VKTWindowController> alive(owner);
    const VKTActionResultPtr result
        = VKTEntitiesAreaActions::performOnArea(source.list, controller, action);
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(controller);
    if (!alive || !result || !result->hasCompleted() || !windowed || !owner->isWindowLoaded())
        return;
    windowed->exportExcel(exports->workbookOfAction(action), sender, owner->window()->windowTitle(),
                          owner->window());
}

void reportList(const ListExport &source)
{
    VKTManagerExports *exports = VKTManagerExports::installed();
    VKTWindowController *owner = source.owner;
    const bool hasEntities = source.list && !source.list->isEmpty();
    if (!exports || !owner || !owner->isWindowLoaded()
        || (!source.reportsEmptyList && !hasEntities)) {
        Platform::Application::shared().beep();
        return;
    }
    VKTManagerListRequest request = listRequest(source);
    request.filterQueryTerm = source.activeQuery;
    request.concreteEntityFilters = source.reportFilters;
    exports->showReportSheet(owner, request, owner->window());
}

std::optional<bool> validateListExportItem(Platform::UserInterfaceItem &item, VKTEntitiesArea *list,
                                           bool reportsEmptyList)
{
    const QString action = item.action();
    if (action != u"export:"_s && action != u"report:"_s)
        return std::nullopt;
    VKTManagerExports *exports = VKTManagerExports::installed();
    const bool available = exports && (action != u"report:"_s || exports->canShowReports());
    if (auto *actionItem = dynamic_cast<Platform::ActionItem *>(&item))
        if (QAction *qAction = actionItem->qAction())
            qAction->setToolTip(available ? QString() : VKTManagerExports::unavailableToolTip());
    if (action == u"report:"_s && reportsEmptyList)
        return available;
    return available && list && !list->isEmpty();
}

} // namespace VKTManagerWindowSupport
