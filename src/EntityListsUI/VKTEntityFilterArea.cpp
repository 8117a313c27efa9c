#include "EntityListsUI/VKTEntityFilterArea.h"

#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTInterfaceColor.h"
#include "EditingActions/VKTCreateDocumentGroupAction.h"
#include "EditingActions/VKTCreateMemoGroupAction.h"
#include "EditingActions/VKTCreateNetworkGroupAction.h"
#include "EditingActions/VKTCreateRelationAction.h"
#include "EditingActions/VKTCreateSmartGroupAction.h"
#include "EditingActions/VKTCreateSmartTagAction.h"
#include "EditingActions/VKTCreateTagGroupAction.h"
#include "EditingActions/VKTDeleteEntitiesAction.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"
#include "EntityLists/VKTEntitiesFilterTerms.h"
#include "EntityListsUI/EntityListsUILogging.h"
#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Presentation/VKTEntityIcons.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"

#include <QAction>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using VKTLocalization::VKTLocalizedString;

namespace {

QString filterAreaText(const char *english)
{
    return VKTLocalizedString(english, QString::fromUtf8(english));
}

bool isGroupType(const VKTResultType &type)
{
    return type.entityType == 11
        && (type.itemEntityType == 3 || type.itemEntityType == 7 || type.itemEntityType == 8
            || type.itemEntityType == 12);
}

} // namespace

VKTEntityFilterAreaDelegate::~VKTEntityFilterAreaDelegate() = default;

const Platform::ObjectClass &VKTEntityFilterArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTEntityFilterArea>(u"VKTEntityFilterArea"_s)
              .readOnly(u"entitiesArea"_s, &VKTEntityFilterArea::entitiesArea)
              .readOnly(u"entities"_s, &VKTEntityFilterArea::entities)
              .readOnly(u"selectedEntities"_s, &VKTEntityFilterArea::selectedEntities)
              .readOnly(u"highlightedEntities"_s, &VKTEntityFilterArea::highlightedEntities)
              .affecting(u"entities"_s, { u"entitiesArea.entities"_s })
              .affecting(u"selectedEntities"_s, { u"entitiesArea.selectedEntities"_s })
              .affecting(u"highlightedEntities"_s, { u"entitiesArea.highlightedEntities"_s })
              .build();
    return info;
}

VKTEntityFilterArea::VKTEntityFilterArea(QObject *parent)
    : VKTArea({}, parent)
{
    setCollapsible(true);
    setMinSize(QSizeF(160, 76));
    QPointer<VKTEntityFilterArea> weak(this);
    for (const QString &selector : { u"deleteSelectedEntities:"_s, u"delete:"_s,
                                     u"deleteBackward:"_s, u"deleteForward:"_s }) {
        addActionHandler(selector, [weak](QObject *) {
            if (weak)
                weak->deleteSelectedEntities();
        });
    }
    addActionHandler(u"addEntity:"_s, [weak](QObject *sender) {
        if (weak)
            weak->addEntity(sender);
    });
    addActionHandler(u"addSmartEntity:"_s, [weak](QObject *sender) {
        if (weak)
            weak->addSmartEntity(sender);
    });
    addActionHandler(u"editQuery:"_s, [weak](QObject *) {
        if (weak)
            weak->editQuery();
    });
    for (const QString &selector :
         { u"performFindPanelAction:"_s, u"performTextFinderAction:"_s }) {
        addActionHandler(selector, [weak](QObject *) {
            if (weak && weak->m_searchField)
                weak->m_searchField->setFocus(Qt::ShortcutFocusReason);
        });
    }
}

VKTEntityFilterArea::~VKTEntityFilterArea()
{
    WZObservations::removeAllObservationsForContext(this, this);
    if (m_globalFiltersToken)
        Platform::NotificationCenter::defaultCenter().removeObserver(m_globalFiltersToken);
    if (m_entitiesArea)
        m_entitiesArea->setDelegate(nullptr);
    if (m_filterEditor)
        m_filterEditor->setDelegate(nullptr);
    // The bar lets its items' views go, parentless, instead of deleting them.
    delete m_searchFieldHolder.data();
}

void VKTEntityFilterArea::setProjectController(VKTProjectController *controller)
{
    m_projectController = controller;
    m_context = controller ? controller->managedObjectContext() : nullptr;
}

QList<VKTEntity *> VKTEntityFilterArea::entities() const
{
    return m_entitiesArea ? m_entitiesArea->entities() : QList<VKTEntity *>();
}

QList<VKTEntity *> VKTEntityFilterArea::selectedEntities() const
{
    return m_entitiesArea ? m_entitiesArea->selectedEntities() : QList<VKTEntity *>();
}

void VKTEntityFilterArea::setSelectedEntities(const QList<VKTEntity *> &entities)
{
    if (m_entitiesArea)
        m_entitiesArea->setSelectedEntities(entities);
}

QList<VKTEntity *> VKTEntityFilterArea::highlightedEntities() const
{
    return m_entitiesArea ? m_entitiesArea->highlightedEntities() : QList<VKTEntity *>();
}

void VKTEntityFilterArea::setHighlightedEntities(const QList<VKTEntity *> &entities)
{
    if (m_entitiesArea)
        m_entitiesArea->setHighlightedEntities(entities);
}

QList<VKTEntity *> VKTEntityFilterArea::selectedEntitiesForContextMenu() const
{
    return m_entitiesArea ? m_entitiesArea->selectedEntitiesForContextMenu() : QList<VKTEntity *>();
}

void VKTEntityFilterArea::reset()
{
    setSelectedEntities({});
}

QStringList VKTEntityFilterArea::addEntryTitles() const
{
    if (m_resultType.entityType == 8)
        return { filterAreaText("Add Codes"), filterAreaText("Add Smart Code") };
    if (m_resultType.entityType == 10)
        return { filterAreaText("Add Relation") };
    if (isGroupType(m_resultType))
        return { filterAreaText("Add Group"), filterAreaText("Add Smart Group") };
    return {};
}

void VKTEntityFilterArea::fillAddMenu(QMenu *menu)
{
    const QStringList titles = addEntryTitles();
    QPointer<VKTEntityFilterArea> weak(this);
    for (qsizetype index = 0; index < titles.size(); ++index) {
        QAction *item = menu->addAction(titles.at(index));
        const bool smart = index == 1;
        QObject::connect(item, &QAction::triggered, this, [weak, smart, item] {
            if (!weak)
                return;
            if (smart)
                weak->addSmartEntity(item);
            else
                weak->addEntity(item);
        });
    }
}

void VKTEntityFilterArea::loadView()
{
    QString searchText;
    QString emptyText;
    QString addToolTip;
    switch (m_resultType.entityType) {
    case 8:
        searchText = filterAreaText("Search Codes");
        emptyText = filterAreaText("No Codes");
        addToolTip = filterAreaText("New Code");
        break;
    case 10:
        searchText = filterAreaText("Search Relations");
        emptyText = filterAreaText("No Relations");
        addToolTip = filterAreaText("New Relation");
        break;
    case 11: {
        const char *texts[] = { "Search Document Groups", "Search Memo Groups",
                                "Search Code Groups", "Search Network Groups" };
        const int index = m_resultType.itemEntityType == 3 ? 0
            : m_resultType.itemEntityType == 7             ? 1
            : m_resultType.itemEntityType == 8             ? 2
            : m_resultType.itemEntityType == 12            ? 3
                                                           : -1;
        if (index >= 0)
            searchText = filterAreaText(texts[index]);
        emptyText = filterAreaText("No Groups");
        addToolTip = filterAreaText("New Group");
        break;
    }
    default:
        break;
    }
    TAVREL_ASSERT(!searchText.isEmpty(),
                  u"Unsupported result type: %1"_s.arg(NSStringFromVKTResultType(m_resultType)));

    auto *root = new Platform::View();
    // The layout places the bar, a view of its own, from the top: counted from the top, its frame
    // stays where the layout put it when the view's height changes.
    root->setFlipped(true);
    root->resize(100, 100);
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new WZActionBar(Platform::Rect(0, 0, 100, 23), root);
    bar->setObjectName(u"filterAreaActionBar"_s);
    bar->setFixedHeight(23);
    m_actionBar = bar;
    QPointer<VKTEntityFilterArea> weak(this);

    // The items carry no action of their own: their menus' entries do.
    m_addItem = std::make_shared<WZActionBarItem>();
    m_addItem->setImage(VKTEntityIcons::namedIcon(u"AddTemplate"_s));
    // Both bar menus use the menu font at the small control size.
    const QFont menuFont = Platform::systemFontForControlSize(Platform::ControlSize::Small);
    auto *addMenu = new QMenu(bar);
    addMenu->setFont(menuFont);
    fillAddMenu(addMenu);
    m_addItem->setMenu(addMenu);
    m_addItem->setToolTip(addToolTip);
    m_addItem->setMinSize({ 25, 21 });
    m_addItem->setMaxSize({ 25, 0 });
    m_addItem->setAutovalidates(false);

    auto *field = new VKTNonAnimatedSearchField;
    field->setObjectName(u"SearchField"_s);
    field->setPlaceholderText(searchText);
    QFont font = field->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    field->setFont(font);
    QObject::connect(field, &QLineEdit::textEdited, this, [weak] {
        if (!weak)
            return;
        weak->updateQueries();
        weak->markRestorableStateInvalid();
    });
    m_searchField = field;
    // The bar shows views of the platform's own kind: the field stands in one.
    auto *fieldHolder = new Platform::View;
    auto *fieldLayout = new QHBoxLayout(fieldHolder);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    fieldLayout->setSpacing(0);
    fieldLayout->addWidget(field);
    auto searchItem = std::make_shared<WZActionBarItem>();
    searchItem->setView(fieldHolder);
    m_searchFieldHolder = fieldHolder;
    searchItem->setEdgeInsets({ 1, 0, 1, 2 });
    searchItem->setAutovalidates(false);

    m_sortItem = std::make_shared<WZActionBarItem>();
    auto *sortMenu = new QMenu(bar);
    sortMenu->setFont(menuFont);
    for (const auto &[title, tag] :
         { std::pair { "Ascending", 8888 }, std::pair { "Descending", 9999 } }) {
        QAction *item = sortMenu->addAction(filterAreaText(title));
        item->setData(tag);
        item->setCheckable(true);
        item->setChecked(tag == 8888);
        const qint64 itemTag = tag;
        QObject::connect(item, &QAction::triggered, this, [weak, itemTag] {
            if (weak)
                weak->sort(itemTag);
        });
    }
    m_sortMenu = sortMenu;
    m_sortItem->setMenu(sortMenu);
    m_sortItem->setMinSize({ 20, 21 });
    m_sortItem->setMaxSize({ 20, 0 });
    m_sortItem->setAutovalidates(false);

    bar->setItems({ m_addItem, searchItem, m_sortItem });
    // Until the bar is in a window it shows no views; the field is the bar's meanwhile.
    fieldHolder->setParent(bar);
    layout->addWidget(bar);
    auto *separator = new QFrame(root);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Plain);
    separator->setFixedHeight(1);
    layout->addWidget(separator);

    m_filterEditor = VKTGlobalFilterEditing::makeFilterEditor(m_context, true);
    m_filterEditor->setDelegate(this);
    m_filterEditor->setCollapsible(true);
    m_entitiesArea = new VKTEntitiesArea(m_resultType, m_projectController, 1, true, false,
                                         VKTInterfaceColor::navigationBackground());
    m_entitiesArea->setPlaceholderString(m_placeholderString.isNull() ? emptyText
                                                                      : m_placeholderString);
    m_entitiesArea->setDelegate(this);
    m_entitiesArea->setAreaIdentifier(u"VKTConcreteEntityFilterTable"_s);
    m_contextMenu = new Platform::Menu(QString(), root);
    QObject::connect(m_contextMenu, &QMenu::aboutToShow, this, [weak] {
        if (weak)
            weak->rebuildContextMenu();
    });
    m_entitiesArea->setContextMenu(m_contextMenu);
    m_splitArea = new VKTSplitArea();
    m_splitArea->setVertical(false);
    m_splitArea->addArea(m_filterEditor);
    m_splitArea->addArea(m_entitiesArea);
    m_entitiesAreaHost = new VKTAreaHost(QRect(0, 0, 100, 76), root);
    m_entitiesAreaHost->setArea(m_splitArea);
    layout->addWidget(m_entitiesAreaHost, 1);
    setView(root);

    WZObservations::addObservationWithObject(
        this, m_splitArea, QStringList { u"minSize"_s, u"maxSize"_s },
        WZKeyValueObservingOptionEqualCheck,
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->updateSizes();
        },
        this);
    m_globalFiltersToken
        = VKTGlobalFilterEditing::observeGlobalFilters(m_projectController, [weak] {
              if (!weak)
                  return;
              weak->updateConcreteEntityFilters();
              weak->updateGlobalFilterEditorArea();
              weak->updateQueries();
          });
    m_entitiesArea->setSortByColumn(VKTTableColumnName);
    m_entitiesArea->setSortAscending(true);
    updateSortButton();
    updateSizes();
    updateConcreteEntityFilters();
    updateQueries();
    updateGlobalFilterEditorArea();
}

void VKTEntityFilterArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    WZObservations::removeAllObservationsForContext(this, this);
    if (m_globalFiltersToken)
        Platform::NotificationCenter::defaultCenter().removeObserver(
            std::exchange(m_globalFiltersToken, 0));
    if (m_entitiesArea)
        m_entitiesArea->setDelegate(nullptr);
}

void VKTEntityFilterArea::updateQueries()
{
    if (!m_entitiesArea)
        return;
    using namespace VKTEntitiesFilterTerms;
    const QList<VKTConcreteEntityFilterPointer> enabled
        = VKTGlobalFilterEditing::enabledFilters(m_filterEditor, m_filters);
    m_entitiesArea->setFilterQueryTerm(
        combinedTerm(m_resultType, enabledFilterTerms(m_resultType, enabled, {}),
                     nameTerm(m_resultType, m_searchField ? m_searchField->text() : QString())));
}

void VKTEntityFilterArea::updateConcreteEntityFilters()
{
    m_filters = m_projectController ? VKTEntitiesFilterTerms::concreteEntityFilters(
                    m_projectController->globalFilters(), m_resultType)
                                    : QList<VKTConcreteEntityFilterPointer>();
}

void VKTEntityFilterArea::updateGlobalFilterEditorArea()
{
    VKTGlobalFilterEditing::showFilters(m_filterEditor, m_splitArea, m_filters);
}

void VKTEntityFilterArea::updateSortButton()
{
    if (!m_sortItem || !m_entitiesArea)
        return;
    const QString column = m_entitiesArea->sortByColumn();
    const bool ascending = m_entitiesArea->sortAscending();
    QString image = u"VKTSortNameAscendingTemplate"_s;
    if (column == VKTTableColumnNumber)
        image = ascending ? u"VKTSortNumberAscendingTemplate"_s
                          : u"VKTSortNumberDescendingTemplate"_s;
    else if (column == VKTTableColumnName)
        image = ascending ? u"VKTSortNameAscendingTemplate"_s : u"VKTSortNameDescendingTemplate"_s;
    m_sortItem->setImage(VKTEntityIcons::namedIcon(image));
    for (QAction *item : m_sortMenu->actions()) {
        const qint64 tag = item->data().toLongLong();
        if (tag == 8888)
            item->setChecked(ascending);
        else if (tag == 9999)
            item->setChecked(!ascending);
    }
}

namespace {

// The bar's width that shows the search field's whole placeholder ("Search Code Groups"): the
// add and sort items (25 and 20), the field's right inset (2), the field's leading search icon
// with its margins (26), its frame and text margins (12) and the text.
double filterAreaBarWidthForPlaceholder(const QLineEdit *field)
{
    if (!field || field->placeholderText().isEmpty())
        return 0;
    return 25 + 20 + 2 + 26 + 12
        + std::ceil(QFontMetricsF(field->font()).horizontalAdvance(field->placeholderText()));
}

} // namespace

void VKTEntityFilterArea::updateSizes()
{
    if (!m_splitArea)
        return;
    // At least 160 wide, and wide enough for the search field's placeholder, which a narrower
    // area cut off ("Search Code ...") where the system font is larger.
    const QSizeF min = m_splitArea->minSize();
    const double width
        = std::max({ 160.0, min.width(), filterAreaBarWidthForPlaceholder(m_searchField.data()) });
    setMinSize(QSizeF(width, min.height() + 21 + 1));
}

void VKTEntityFilterArea::sort(qint64 tag)
{
    if (!m_entitiesArea)
        return;
    switch (tag) {
    case 1:
        m_entitiesArea->setSortByColumn(VKTTableColumnNumber);
        break;
    case 2:
        m_entitiesArea->setSortByColumn(VKTTableColumnName);
        break;
    case 8888:
        m_entitiesArea->setSortAscending(true);
        break;
    case 9999:
        m_entitiesArea->setSortAscending(false);
        break;
    default:
        break;
    }
    updateSortButton();
}

void VKTEntityFilterArea::addEntity(QObject *sender)
{
    if (m_resultType.entityType == 8) {
        // The project's sheet for new codes answers it along the chain.
        if (!tryToPerform(u"newCode:"_s, sender))
            Platform::Application::shared().beep();
        return;
    }
    TAVREL_SOFT_ASSERT_MSG(m_resultType.entityType == 10 || isGroupType(m_resultType),
                           u"Unsupported case"_s, return );
    (void)createAndSelectNewEntity();
}

VKTEntity *VKTEntityFilterArea::createAndSelectNewEntity()
{
    VKTProject *project = m_projectController ? m_projectController->project() : nullptr;
    if (!project)
        return nullptr;
    VKTActionPtr action;
    std::function<VKTEntity *()> created;
    if (m_resultType.entityType == 10) {
        auto create = std::make_shared<VKTCreateRelationAction>(project, std::nullopt,
                                                                m_resultType.relationType);
        action = create;
        created = [create] { return create->relation(); };
    } else if (isGroupType(m_resultType)) {
        std::shared_ptr<VKTCreateEntityGroupAction> create;
        switch (m_resultType.itemEntityType) {
        case 3:
            create = std::make_shared<VKTCreateDocumentGroupAction>(project);
            break;
        case 7:
            create = std::make_shared<VKTCreateMemoGroupAction>(project);
            break;
        case 8:
            create = std::make_shared<VKTCreateTagGroupAction>(project);
            break;
        default:
            create = std::make_shared<VKTCreateNetworkGroupAction>(project);
            break;
        }
        action = create;
        created = [create] { return create->entityGroup(); };
    } else {
        TAVREL_SOFT_ASSERT_MSG(false, u"Unsupported case"_s, return nullptr);
    }
    const VKTActionResultPtr result
        = VKTEntitiesAreaActions::performOnArea(this, m_projectController, action);
    if (!result || result->hasNotCompleted())
        return nullptr;
    VKTEntity *entity = created();
    if (!entity || !m_entitiesArea)
        return entity;
    QPointer<VKTEntitiesArea> weakList(m_entitiesArea);
    Platform::WeakRef<VKTEntity> weakEntity(entity);
    m_entitiesArea->performAfterLoading([weakList, weakEntity] {
        VKTEntity *alive = weakEntity.get();
        if (!weakList || !alive || !weakList->entities().contains(alive))
            return;
        weakList->setSelectedEntities({ alive });
        weakList->startEditingOfColumn(VKTTableColumnCompact);
    });
    return entity;
}

void VKTEntityFilterArea::addSmartEntity(QObject *)
{
    VKTProject *project = m_projectController ? m_projectController->project() : nullptr;
    auto *windowed = dynamic_cast<VKTWindowedProjectController *>(m_projectController);
    if (!project)
        return;
    if (m_resultType.entityType == 8) {
        auto create = std::make_shared<VKTCreateSmartTagAction>(project);
        const VKTActionResultPtr result
            = VKTEntitiesAreaActions::performOnArea(this, m_projectController, create);
        if (!result || result->hasNotCompleted() || !create->tag())
            return;
        if (windowed)
            windowed->openQueryEditorForSmartTag(create->tag());
        return;
    }
    TAVREL_SOFT_ASSERT_MSG(isGroupType(m_resultType), u"Unsupported case"_s, return );
    auto create = std::make_shared<VKTCreateSmartGroupAction>(project, m_resultType.itemEntityType);
    const VKTActionResultPtr result
        = VKTEntitiesAreaActions::performOnArea(this, m_projectController, create);
    if (!result || result->hasNotCompleted() || !create->entityGroup())
        return;
    if (windowed)
        windowed->openQueryEditorForSmartGroup(create->entityGroup());
}

void VKTEntityFilterArea::deleteSelectedEntities()
{
    const QList<VKTEntity *> selected = selectedEntities();
    if (selected.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    VKTEntitiesAreaActions::performOnArea(
        this, m_projectController,
        std::make_shared<VKTDeleteEntitiesAction>(selected, m_resultType));
}

void VKTEntityFilterArea::editQuery()
{
    auto *windowed = dynamic_cast<VKTWindowedProjectController *>(m_projectController);
    bool opened = false;
    for (VKTEntity *entity : selectedEntities()) {
        if (auto *tag = dynamic_cast<VKTTag *>(entity); tag && tag->isSmart() && windowed) {
            windowed->openQueryEditorForSmartTag(tag);
            opened = true;
        } else if (auto *group = dynamic_cast<VKTEntityGroup *>(entity);
                   group && group->isSmart() && windowed) {
            windowed->openQueryEditorForSmartGroup(group);
            opened = true;
        }
    }
    if (!opened)
        Platform::Application::shared().beep();
}

bool VKTEntityFilterArea::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    if (action == u"deleteSelectedEntities:"_s || action == u"delete:"_s)
        return !selectedEntities().isEmpty();
    if (action == u"editQuery:"_s) {
        if (m_resultType.entityType != 8 && m_resultType.entityType != 11)
            return false;
        for (VKTEntity *entity : selectedEntities()) {
            auto *tag = dynamic_cast<VKTTag *>(entity);
            auto *group = dynamic_cast<VKTEntityGroup *>(entity);
            if ((tag && tag->isSmart()) || (group && group->isSmart()))
                return true;
        }
        return false;
    }
    return VKTArea::validateUserInterfaceItem(item);
}

void VKTEntityFilterArea::rebuildContextMenu()
{
    if (!m_contextMenu)
        return;
    m_contextMenu->clear();
    fillAddMenu(m_contextMenu);
    auto *controller = dynamic_cast<VKTWindowedProjectController *>(m_projectController);
    const QList<VKTEntity *> entities = selectedEntitiesForContextMenu();
    if (!controller || entities.isEmpty())
        return;
    QList<Platform::Object *> objects(entities.cbegin(), entities.cend());
    const QList<Platform::MenuItem *> items
        = controller->contextMenuItemsForEntities(objects, 3, this);
    if (items.isEmpty())
        return;
    m_contextMenu->addSeparatorItem();
    for (Platform::MenuItem *item : items)
        m_contextMenu->addItem(item);
}

std::optional<QVariantMap> VKTEntityFilterArea::stateDataForRestoration() const
{
    QVariantMap state = VKTArea::stateDataForRestoration().value_or(QVariantMap());
    if (m_searchField && !m_searchField->text().isEmpty())
        state.insert(u"SearchString"_s, m_searchField->text());
    if (m_entitiesAreaHost) {
        if (const auto host = m_entitiesAreaHost->stateDataForRestoration())
            state.insert(u"AreaHost"_s, *host);
    }
    return state;
}

void VKTEntityFilterArea::restoreStateWithData(const QVariantMap &data)
{
    if (data.contains(u"SearchString"_s)) {
        const QVariant value = data.value(u"SearchString"_s);
        if (value.typeId() == QMetaType::QString && m_searchField) {
            m_searchField->setText(value.toString());
            updateQueries();
        } else if (value.typeId() != QMetaType::QString) {
            TAVREL_LOG(lcEntityListsUI, Warning).noquote()
                << u"Ignoring saved SearchString of a filter list: not a text"_s;
        }
    }
    if (data.contains(u"AreaHost"_s)) {
        const QVariant value = data.value(u"AreaHost"_s);
        if (value.typeId() == QMetaType::QVariantMap && m_entitiesAreaHost)
            m_entitiesAreaHost->restoreStateWithData(value.toMap());
        else if (value.typeId() != QMetaType::QVariantMap)
            TAVREL_LOG(lcEntityListsUI, Warning).noquote()
                << u"Ignoring saved AreaHost of a filter list: not a dictionary"_s;
    }
}

void VKTEntityFilterArea::didDoubleClickEntity(VKTEntitiesArea *, VKTEntity *entity)
{
    if (m_delegate && entity)
        m_delegate->didChooseEntities(this, { entity });
}

void VKTEntityFilterArea::didChangeSelectedEntities(VKTEntitiesArea *,
                                                    const QList<VKTEntity *> &selected)
{
    if (m_delegate)
        m_delegate->didChangeSelectedEntities(this, selected);
}

void VKTEntityFilterArea::didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *,
                                                        const VKTConcreteEntityFilterPointer &)
{
    updateQueries();
}

void VKTEntityFilterArea::didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *,
                                                         const VKTConcreteEntityFilterPointer &)
{
    updateQueries();
}

void VKTEntityFilterArea::didRemoveConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &filter)
{
    VKTGlobalFilterEditing::removeGlobalFilter(m_projectController, filter);
}

WZActionBar *VKTEntityFilterArea::actionBar() const
{
    return static_cast<WZActionBar *>(m_actionBar.data());
}
