#include "NavigatorsUI/VKTProjectNavigatorArea.h"

#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTInterfaceColor.h"
#include "EditingActions/VKTDeleteEntitiesAction.h"
#include "EntityLists/VKTEntitiesFilterTerms.h"
#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Inspectors/Selection/NSResponder+VKTSelection.h"
#include "InspectorsUI/VKTCommentEditing.h"
#include "InspectorsUI/VKTCommentInspector.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "ModelKit/Model/VKTProject.h"
#include "NavigatorsUI/NavigatorsUILogging.h"
#include "NavigatorsUI/VKTEntityNavigatorArea.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ObjectClass.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTEntityFilter.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The search row: a gap of 1, the 19-point field, a gap of 1 and the separator, with the
// borders around them (6 + 19 + 18 + 1, as the entity navigators count it).
constexpr double searchRowHeight = 44;
// The project's own context-menu items in a navigator.
constexpr qint64 navigatorContextMenuContext = 6;

VKTProjectController *requiredNavigatorController(VKTProjectController *controller)
{
    TAVREL_ASSERT(controller != nullptr, Platform::invalidParameterMessage("projectController"));
    return controller;
}

QString navigatorString(const char *text)
{
    return VKTLocalization::VKTLocalizedString(text, QString::fromUtf8(text));
}

QIcon navigatorIcon()
{
    const QString path = Platform::Bundle::mainBundle().pathForResource(
        u"Icons/VKTNewIcon_ObjectExplorer"_s, u"svg"_s);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

} // namespace

VKTProjectNavigatorAreaDelegate::~VKTProjectNavigatorAreaDelegate() = default;

const Platform::ObjectClass &VKTProjectNavigatorArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTProjectNavigatorArea>(u"VKTProjectNavigatorArea"_s)
              .build();
    return info;
}

VKTProjectNavigatorArea::VKTProjectNavigatorArea(VKTProjectController *projectController)
    : m_projectController(requiredNavigatorController(projectController))
{
    setTitle(navigatorString("Explore"));
    setTitleImage(navigatorIcon());
    setAreaIdentifier(u"Project"_s);
    setMinSize(QSizeF(200, 100));
    setCollapsible(true);

    QPointer<VKTProjectNavigatorArea> weak(this);
    addActionHandler(u"search:"_s, [weak](QObject *) {
        if (weak)
            weak->search();
    });
    for (const QString &selector : { u"performFindPanelAction:"_s, u"performTextFinderAction:"_s })
        addActionHandler(selector, [weak](QObject *) {
            if (weak && weak->m_searchField)
                weak->m_searchField->setFocus(Qt::ShortcutFocusReason);
        });
    for (const QString &selector : { u"delete:"_s, u"deleteBackward:"_s, u"deleteForward:"_s })
        addActionHandler(selector, [weak](QObject *sender) {
            if (weak)
                weak->deleteSelectedEntities(sender);
        });
    addActionHandler(u"insertNewline:"_s, [weak](QObject *) {
        if (weak)
            weak->insertNewline();
    });
}

VKTProjectNavigatorArea::~VKTProjectNavigatorArea()
{
    WZObservations::removeAllObservationsForContext(this, this);
    if (m_globalFiltersToken)
        Platform::NotificationCenter::defaultCenter().removeObserver(m_globalFiltersToken);
    if (m_explorer)
        m_explorer->setDelegate(nullptr);
    if (m_filterEditor)
        m_filterEditor->setDelegate(nullptr);
}

QString VKTProjectNavigatorArea::vkt_nameForMetrics() const
{
    return u"VKTProjectNavigatorArea"_s;
}

void VKTProjectNavigatorArea::loadView()
{
    auto *root = new Platform::View();
    root->resize(250, 250);
    const QColor background = VKTInterfaceColor::navigationBackground();
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, background);
    root->setPalette(palette);
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *row = new QWidget(root);
    row->setFixedHeight(21);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(6, 1, 6, 1);
    auto *field = new VKTNonAnimatedSearchField(row);
    field->setObjectName(u"SearchField"_s);
    field->setText(m_searchString);
    field->setToolTip(navigatorString("Show objects with matching name"));
    field->setPlaceholderText(navigatorString("Search"));
    QFont font = field->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    field->setFont(font);
    QPointer<VKTProjectNavigatorArea> weak(this);
    VKTEntityNavigatorArea::connectSearchField(field, this, [weak] {
        if (weak)
            weak->search();
    });
    m_searchField = field;
    rowLayout->addWidget(field, 1);
    layout->addWidget(row);
    layout->addSpacing(1);
    auto *separator = new QFrame(root);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Plain);
    separator->setFixedHeight(1);
    separator->setStyleSheet(u"color: rgba(0, 0, 0, 60);"_s);
    layout->addWidget(separator);

    m_filterEditor = VKTGlobalFilterEditing::makeFilterEditor(
        m_projectController->managedObjectContext(), true);
    m_filterEditor->setDelegate(this);
    m_filterEditor->setCollapsible(true);

    auto *explorer = new VKTEntitiesExplorerArea(
        m_projectController, VKTEntitiesExplorerViewModeProject, true, false, background);
    explorer->setAllowsMultipleSelectedEntities(true);
    explorer->setPriorityIndex(VKTPriorityWorkArea);
    explorer->setDelegate(this);
    m_explorer = explorer;
    updatePlaceholder();
    auto *menu = new Platform::Menu(QString());
    // Setting the menu builds the outline.
    explorer->setContextMenu(menu);
    // Owned by the outline's view, but still a pop-up: a plain reparent would make it a child
    // widget that covers the rows as soon as the view shows.
    menu->setParent(explorer->view(), menu->windowFlags());
    QObject::connect(menu, &QMenu::aboutToShow, this, [weak, menu] {
        if (weak)
            weak->updateContextMenu(menu);
    });

    VKTArea *comments = VKTCommentInspector::makeCommentEditorArea();
    comments->setPriorityIndex(10);
    comments->setCollapsible(false);
    comments->setMinSize(QSizeF(200, 100));
    m_commentEditor = comments;

    m_splitArea = new VKTSplitArea();
    m_splitArea->setVertical(false);
    m_splitArea->setSeparatorLevel(2);
    m_splitArea->addArea(m_filterEditor);
    m_splitArea->addArea(explorer);
    m_splitArea->addArea(comments);
    m_areaHost = new VKTAreaHost(QRect(0, 0, 250, 250), root);
    m_areaHost->setArea(m_splitArea);
    layout->addWidget(m_areaHost, 1);
    setView(root);
    const void *context = this;
    WZObservations::addObservationWithObject(
        this, explorer, QStringList { u"selectedEntities"_s }, WZKeyValueObservingOptionEqualCheck,
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->selectedEntitiesDidChange();
        },
        context);
    WZObservations::addObservationWithObject(
        this, m_splitArea.data(), QStringList { u"minSize"_s, u"maxSize"_s },
        WZKeyValueObservingOptionEqualCheck,
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->updateSizes();
        },
        context);
    m_globalFiltersToken
        = VKTGlobalFilterEditing::observeGlobalFilters(m_projectController, [weak] {
              if (!weak)
                  return;
              weak->updateConcreteEntityFilters();
              weak->updateGlobalFilterEditorArea();
              weak->updateEntitiesExplorerArea();
          });

    updateSizes();
    updateConcreteEntityFilters();
    updateGlobalFilterEditorArea();
    updateEntitiesExplorerArea();
    if (m_pendingAreaHostState)
        m_areaHost->restoreStateWithData(*std::exchange(m_pendingAreaHostState, std::nullopt));
}

void VKTProjectNavigatorArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    WZObservations::removeAllObservationsForContext(this, this);
    if (m_globalFiltersToken)
        Platform::NotificationCenter::defaultCenter().removeObserver(
            std::exchange(m_globalFiltersToken, 0));
    if (m_explorer)
        m_explorer->setDelegate(nullptr);
    if (m_filterEditor)
        m_filterEditor->setDelegate(nullptr);
}

void VKTProjectNavigatorArea::setSearchString(const QString &text)
{
    m_searchString = text;
    if (m_searchField && m_searchField->text() != text)
        m_searchField->setText(text);
    updateEntitiesExplorerArea();
}

void VKTProjectNavigatorArea::search()
{
    if (m_searchField)
        m_searchString = m_searchField->text();
    updateEntitiesExplorerArea();
    markRestorableStateInvalid();
}

QList<VKTEntity *> VKTProjectNavigatorArea::selectedEntities() const
{
    return m_explorer ? m_explorer->selectedEntities() : QList<VKTEntity *>();
}

void VKTProjectNavigatorArea::setSelectedEntities(const QList<VKTEntity *> &entities)
{
    (void)view();
    if (m_explorer)
        m_explorer->setSelectedEntities(entities);
}

QList<Platform::Object *> VKTProjectNavigatorArea::selectedEntitiesForContextMenu() const
{
    return m_explorer ? m_explorer->selectedEntitiesForContextMenu() : QList<Platform::Object *>();
}

void VKTProjectNavigatorArea::setPlaceholderString(const QString &string)
{
    m_placeholderString = string;
    updatePlaceholder();
}

void VKTProjectNavigatorArea::setPlaceholderEdgeInsets(const Platform::EdgeInsets &insets)
{
    m_placeholderEdgeInsets = insets;
    updatePlaceholder();
}

void VKTProjectNavigatorArea::updatePlaceholder()
{
    if (!m_explorer)
        return;
    m_explorer->setPlaceholderString(m_placeholderString.isNull() ? navigatorString("Empty Project")
                                                                  : m_placeholderString);
    Platform::EdgeInsets insets = m_placeholderEdgeInsets;
    insets.top -= searchRowHeight;
    m_explorer->setPlaceholderEdgeInsets(insets);
}

void VKTProjectNavigatorArea::selectedEntitiesDidChange()
{
    const QList<VKTEntity *> entities = selectedEntities();
    // The window's inspector follows what the navigator presents as selected.
    VKTSelectionList selection;
    for (VKTEntity *entity : entities)
        selection.append(VKTSelectedObject(entity));
    VKTSelection::setActiveSelection(this, selection);
    // The comment editor shows the comment of the one selected entity that takes comments.
    QList<VKTEntity *> commentable;
    for (VKTEntity *entity : entities) {
        if (entity->hasCommentsRelationship())
            commentable.append(entity);
    }
    if (auto *editor = dynamic_cast<VKTCommentEditing *>(m_commentEditor.data()))
        editor->setEntity(commentable.size() == 1 ? commentable.constFirst() : nullptr);
    if (m_delegate)
        m_delegate->projectNavigatorAreaDidSelectEntities(this, entities);
}

void VKTProjectNavigatorArea::deleteSelectedEntities(QObject *)
{
    QList<VKTEntity *> entities;
    for (VKTEntity *entity : selectedEntities()) {
        if (!Platform::objectCast<VKTProject>(Platform::objectVariant(entity)))
            entities.append(entity);
    }
    if (entities.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    VKTEntitiesAreaActions::performOnArea(this, m_projectController,
                                          std::make_shared<VKTDeleteEntitiesAction>(entities));
}

void VKTProjectNavigatorArea::insertNewline()
{
    if (m_delegate)
        m_delegate->projectNavigatorAreaDidChooseEntities(this, selectedEntities());
}

bool VKTProjectNavigatorArea::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    if (item.action() == u"delete:"_s)
        return !selectedEntities().isEmpty();
    return VKTArea::validateUserInterfaceItem(item);
}

std::optional<QVariantMap> VKTProjectNavigatorArea::stateDataForRestoration() const
{
    QVariantMap state = VKTArea::stateDataForRestoration().value_or(QVariantMap());
    if (!m_searchString.isNull())
        state.insert(u"SearchString"_s, m_searchString);
    if (m_areaHost) {
        if (const auto host = m_areaHost->stateDataForRestoration())
            state.insert(u"AreaHost"_s, *host);
    } else if (m_pendingAreaHostState) {
        state.insert(u"AreaHost"_s, *m_pendingAreaHostState);
    }
    return state;
}

void VKTProjectNavigatorArea::restoreStateWithData(const QVariantMap &data)
{
    VKTArea::restoreStateWithData(data);
    if (data.contains(u"SearchString"_s)) {
        const QVariant value = data.value(u"SearchString"_s);
        if (value.typeId() == QMetaType::QString)
            setSearchString(value.toString());
        else
            TAVREL_LOG(lcNavigatorsUI, Warning).noquote()
                << u"Ignoring saved SearchString of the project navigator: not a string"_s;
    }
    if (data.contains(u"AreaHost"_s)) {
        const QVariant value = data.value(u"AreaHost"_s);
        if (value.typeId() != QMetaType::QVariantMap)
            TAVREL_LOG(lcNavigatorsUI, Warning).noquote()
                << u"Ignoring saved AreaHost of the project navigator: not a dictionary"_s;
        else if (m_areaHost)
            m_areaHost->restoreStateWithData(value.toMap());
        else
            // The host exists with the view; it takes the state when the view is built.
            m_pendingAreaHostState = value.toMap();
    }
}

void VKTProjectNavigatorArea::entitiesExplorerAreaDidDoubleClickEntity(VKTEntitiesExplorerArea *,
                                                                       VKTEntity *entity)
{
    if (m_delegate && entity)
        m_delegate->projectNavigatorAreaDidChooseEntities(this, { entity });
}

void VKTProjectNavigatorArea::didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *,
                                                            const VKTConcreteEntityFilterPointer &)
{
    updateEntitiesExplorerArea();
}

void VKTProjectNavigatorArea::didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *,
                                                             const VKTConcreteEntityFilterPointer &)
{
    updateEntitiesExplorerArea();
}

void VKTProjectNavigatorArea::didRemoveConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &filter)
{
    VKTGlobalFilterEditing::removeGlobalFilter(m_projectController, filter);
}

void VKTProjectNavigatorArea::updateConcreteEntityFilters()
{
    m_filters.clear();
    for (const VKTEntityFilterPointer &filter : m_projectController->globalFilters()) {
        if (filter)
            m_filters.append(filter->allConcreteEntityFilters());
    }
}

void VKTProjectNavigatorArea::updateGlobalFilterEditorArea()
{
    VKTGlobalFilterEditing::showFilters(m_filterEditor, m_splitArea, m_filters);
}

void VKTProjectNavigatorArea::updateEntitiesExplorerArea()
{
    if (!m_explorer)
        return;
    m_explorer->setConcreteEntityFilters(
        VKTGlobalFilterEditing::enabledFilters(m_filterEditor, m_filters));
    m_explorer->setSearchString(m_searchString);
}

void VKTProjectNavigatorArea::updateSizes()
{
    if (!m_splitArea)
        return;
    const auto [min, max] = VKTGlobalFilterEditing::limitsAround(
        m_splitArea->minSize(), m_splitArea->maxSize(), searchRowHeight);
    setMinSize(min);
    setMaxSize(max);
}

void VKTProjectNavigatorArea::updateContextMenu(Platform::Menu *menu)
{
    menu->clear();
    auto *windowed = VKTWindowedProjectController::from(m_projectController);
    if (!windowed || m_projectController->isClosed())
        return;
    const QList<Platform::Object *> objects = selectedEntitiesForContextMenu();
    if (objects.isEmpty())
        return;
    for (Platform::MenuItem *item :
         windowed->contextMenuItemsForEntities(objects, navigatorContextMenuContext, this))
        menu->addItem(item);
}
