#include "NavigatorsUI/VKTEntityNavigatorArea.h"

#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTInterfaceColor.h"
#include "EditingActions/VKTCreateNetworkAction.h"
#include "EditingActions/VKTDeleteEntitiesAction.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"
#include "EntityLists/VKTEntitiesFilterTerms.h"
#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Inspectors/Selection/NSResponder+VKTSelection.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTTag.h"
#include "NavigatorsUI/NavigatorsUILogging.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/ValidatedAction.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Presentation/VKTEntityIcons.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The search row: a gap of 1, the 19-point row, a gap of 1 and the separator, with the
// borders around them (6 + 19 + 18 + 1).
constexpr double entitySearchRowHeight = 44;
// The project's own context-menu items in a navigator.
constexpr qint64 entityNavigatorContextMenuContext = 6;
constexpr qint64 sortByNumberTag = 1;
constexpr qint64 sortByNameTag = 2;
constexpr qint64 sortAscendingTag = 8888;
constexpr qint64 sortDescendingTag = 9999;

QString entityNavigatorString(const char *text)
{
    return VKTLocalization::VKTLocalizedString(text, QString::fromUtf8(text));
}

VKTProjectController *requiredEntityNavigatorController(VKTProjectController *controller)
{
    TAVREL_ASSERT(controller != nullptr, Platform::invalidParameterMessage("projectController"));
    return controller;
}

bool sortsByNumberFirst(const VKTResultType &type)
{
    return type.entityType == 3 || type.entityType == 6;
}

QAction *itemWithTag(QToolButton *button, qint64 tag)
{
    if (!button || !button->menu())
        return nullptr;
    for (QAction *action : button->menu()->actions()) {
        if (!action->isSeparator() && action->data().toLongLong() == tag)
            return action;
    }
    return nullptr;
}

QIcon namedIcon(const QString &name)
{
    const QImage image = VKTEntityIcons::namedIcon(name);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// The tab image: the kind's title image, else the bundle's icon of the kind (the left column's
// tab bar shows images only).
QIcon titleIcon(const QString &imageName, VKTEntityType entityType)
{
    QIcon icon = namedIcon(imageName);
    if (!icon.isNull())
        return QIcon(icon.pixmap(16, 16));
    const char16_t *fallback = u"VKTNewIcon_NetworkView";
    switch (entityType) {
    case 3:
        fallback = u"VKTNewIcon_Document_Generic";
        break;
    case 6:
        fallback = u"VKTNewIcon_Quotation_Generic";
        break;
    case 7:
        fallback = u"VKTNewIcon_Memo";
        break;
    case 8:
        fallback = u"VKTNewIcon_Code";
        break;
    default:
        break;
    }
    const QString path = Platform::Bundle::mainBundle().pathForResource(
        u"Icons/"_s + QString::fromUtf16(fallback), u"svg"_s);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

} // namespace

VKTEntityNavigatorAreaDelegate::~VKTEntityNavigatorAreaDelegate() = default;

const Platform::ObjectClass &VKTEntityNavigatorArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTEntityNavigatorArea>(u"VKTEntityNavigatorArea"_s)
              .readOnly(u"entitiesArea"_s, &VKTEntityNavigatorArea::entitiesArea)
              .readOnly(u"entities"_s, &VKTEntityNavigatorArea::entities)
              .readOnly(u"selectedEntities"_s, &VKTEntityNavigatorArea::selectedEntities)
              .readOnly(u"sortByColumn"_s, &VKTEntityNavigatorArea::sortByColumn)
              .readOnly(u"sortAscending"_s, &VKTEntityNavigatorArea::sortAscending)
              .affecting(u"entities"_s, { u"entitiesArea.entities"_s })
              .affecting(u"selectedEntities"_s, { u"entitiesArea.selectedEntities"_s })
              .affecting(u"sortByColumn"_s, { u"entitiesArea.sortByColumn"_s })
              .affecting(u"sortAscending"_s, { u"entitiesArea.sortAscending"_s })
              .build();
    return info;
}

VKTEntityNavigatorArea::KindTexts
VKTEntityNavigatorArea::textsForResultType(const VKTResultType &resultType)
{
    // The lists of one kind share their wording; only the identifier and the metrics name are
    // the navigator's.
    const VKTPreviewableEntitiesArea::TypeTexts texts
        = VKTPreviewableEntitiesArea::textsForResultType(resultType);
    if (texts.title.isEmpty())
        return {};
    const char *identifier = nullptr;
    const char *metrics = nullptr;
    switch (resultType.entityType) {
    case 3:
        identifier = "Documents";
        metrics = "Document";
        break;
    case 6:
        identifier = "Quotations";
        metrics = "Quotation";
        break;
    case 7:
        identifier = "Memos";
        metrics = "Memo";
        break;
    case 8:
        identifier = "Codes";
        metrics = "Tag";
        break;
    case 12:
        identifier = "Networks";
        metrics = "Network";
        break;
    default:
        return {};
    }
    return { texts.title,
             texts.imageName,
             QString::fromLatin1(identifier),
             texts.searchToolTip,
             texts.searchPlaceholder,
             texts.emptyText,
             u"VKTEntityNavigatorArea "_s + QString::fromLatin1(metrics) };
}

VKTEntityNavigatorArea::VKTEntityNavigatorArea(const VKTResultType &resultType,
                                               VKTProjectController *projectController)
    : m_resultType(resultType)
    , m_projectController(requiredEntityNavigatorController(projectController))
{
    if (m_projectController)
        m_context = m_projectController->managedObjectContext();
    const KindTexts texts = textsForResultType(resultType);
    TAVREL_ASSERT(!texts.title.isEmpty(),
                  u"Unsupported result type: %1"_s.arg(NSStringFromVKTResultType(resultType)));
    setTitle(texts.title);
    setTitleImage(titleIcon(texts.imageName, resultType.entityType));
    setAreaIdentifier(texts.identifier);
    setMinSize(QSizeF(200, 100));
    setCollapsible(true);
    m_sortByColumn = sortsByNumberFirst(resultType) ? VKTTableColumnNumber : VKTTableColumnName;

    QPointer<VKTEntityNavigatorArea> weak(this);
    const auto command = [this, weak](const QString &selector, auto body) {
        addActionHandler(selector, [weak, body](QObject *sender) {
            if (weak)
                body(weak.data(), sender);
        });
    };
    command(u"search:"_s, [](VKTEntityNavigatorArea *area, QObject *) { area->search(); });
    command(u"sort:"_s, [](VKTEntityNavigatorArea *area, QObject *sender) {
        if (auto *item = qobject_cast<Platform::ValidatedAction *>(sender))
            area->sort(item->tag());
        else if (auto *action = qobject_cast<QAction *>(sender))
            area->sort(action->data().toLongLong());
    });
    command(u"add:"_s, [](VKTEntityNavigatorArea *area, QObject *sender) { area->add(sender); });
    for (const QString &selector : { u"delete:"_s, u"deleteBackward:"_s, u"deleteForward:"_s })
        command(selector, [](VKTEntityNavigatorArea *area, QObject *sender) {
            area->deleteSelection(sender);
        });
    command(u"insertNewline:"_s,
            [](VKTEntityNavigatorArea *area, QObject *) { area->insertNewline(); });
    command(u"selectAll:"_s, [](VKTEntityNavigatorArea *area, QObject *) { area->selectAll(); });
    command(u"deselectAll:"_s, [](VKTEntityNavigatorArea *area, QObject *) { area->reset(); });
    command(u"exportCodeList:"_s,
            [](VKTEntityNavigatorArea *area, QObject *sender) { area->exportCodeList(sender); });
    for (const QString &selector : { u"performFindPanelAction:"_s, u"performTextFinderAction:"_s })
        command(selector, [](VKTEntityNavigatorArea *area, QObject *) {
            if (area->m_searchField)
                area->m_searchField->setFocus(Qt::ShortcutFocusReason);
        });
}

VKTEntityNavigatorArea::~VKTEntityNavigatorArea()
{
    WZObservations::removeAllObservationsForContext(this, this);
    if (m_globalFiltersToken)
        Platform::NotificationCenter::defaultCenter().removeObserver(m_globalFiltersToken);
    // The inner areas may outlive the navigator until their tree lets them go.
    if (m_entitiesArea)
        m_entitiesArea->setDelegate(nullptr);
    if (m_filterEditor)
        m_filterEditor->setDelegate(nullptr);
}

QString VKTEntityNavigatorArea::vkt_nameForMetrics() const
{
    const QString name = textsForResultType(m_resultType).metricsName;
    return name.isEmpty() ? u"VKTEntityNavigatorArea Undefined"_s : name;
}

// --- View ----------------------------------------------------------------------------------

void VKTEntityNavigatorArea::connectSearchField(VKTNonAnimatedSearchField *field, QObject *owner,
                                                std::function<void()> search)
{
    QObject::connect(field, &QLineEdit::textEdited, owner, search);
    QObject::connect(field, &Platform::SearchField::searchCleared, owner, search);
    struct ReturnFilter : QObject
    {
        std::function<void()> search;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() != QEvent::KeyPress)
                return false;
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter)
                return false;
            search();
            return true;
        }
    };
    auto *filter = new ReturnFilter;
    filter->setParent(field);
    filter->search = std::move(search);
    field->installEventFilter(filter);
}

QWidget *VKTEntityNavigatorArea::makeSearchRow(QWidget *parent)
{
    const KindTexts texts = textsForResultType(m_resultType);
    auto *row = new QWidget(parent);
    row->setFixedHeight(21);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(6, 1, 6, 1);
    rowLayout->setSpacing(0);
    auto *field = new VKTNonAnimatedSearchField(row);
    field->setObjectName(u"SearchField"_s);
    field->setText(m_searchString);
    field->setToolTip(texts.searchToolTip);
    field->setPlaceholderText(texts.searchPlaceholder);
    QFont font = field->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    field->setFont(font);
    QPointer<VKTEntityNavigatorArea> weak(this);
    connectSearchField(field, this, [weak] {
        if (weak)
            weak->search();
    });
    m_searchField = field;
    rowLayout->addWidget(field, 1);

    auto *button = new QToolButton(row);
    button->setObjectName(u"SortButton"_s);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFixedSize(26, 19);
    button->setFocusPolicy(Qt::NoFocus);
    auto *menu = new QMenu(button);
    menu->setFont(font);
    // The face item: no action.
    QAction *face = menu->addAction(QString());
    face->setData(0);
    face->setVisible(false);
    const auto addSortItem = [&](const char *title, qint64 tag) {
        QAction *item = menu->addAction(entityNavigatorString(title));
        item->setData(tag);
        item->setCheckable(true);
        QObject::connect(item, &QAction::triggered, this, [weak, tag] {
            if (weak)
                weak->sort(tag);
        });
    };
    if (sortsByNumberFirst(m_resultType)) {
        addSortItem("Number", sortByNumberTag);
        addSortItem("Name", sortByNameTag);
        menu->addSeparator();
    }
    addSortItem("Ascending", sortAscendingTag);
    addSortItem("Descending", sortDescendingTag);
    button->setMenu(menu);
    m_sortButton = button;
    rowLayout->addWidget(button);
    return row;
}

void VKTEntityNavigatorArea::loadView()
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
    layout->addWidget(makeSearchRow(root));
    layout->addSpacing(1);
    auto *separator = new QFrame(root);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Plain);
    separator->setFixedHeight(1);
    separator->setStyleSheet(u"color: rgba(0, 0, 0, 60);"_s);
    layout->addWidget(separator);

    m_filterEditor = VKTGlobalFilterEditing::makeFilterEditor(m_context, true);
    m_filterEditor->setDelegate(this);
    m_filterEditor->setCollapsible(true);

    auto *list = new VKTEntitiesArea(m_resultType, m_projectController, 1, true, false, background);
    list->setDelegate(this);
    m_entitiesArea = list;
    list->setPlaceholderImage(m_placeholderImage);
    list->setPlaceholderSecondaryString(m_placeholderSecondaryString);
    updatePlaceholder();
    auto *menu = new Platform::Menu(QString());
    list->setContextMenu(menu);
    // Owned by the list's view, but still a pop-up: a plain reparent would make it a child
    // widget that covers the rows.
    menu->setParent(list->view(), menu->windowFlags());
    QPointer<VKTEntityNavigatorArea> weak(this);
    QObject::connect(menu, &QMenu::aboutToShow, this, [weak, menu] {
        if (weak)
            weak->updateContextMenu(menu);
    });

    m_splitArea = new VKTSplitArea();
    m_splitArea->setVertical(false);
    m_splitArea->setSeparatorLevel(2);
    m_splitArea->addArea(m_filterEditor);
    m_splitArea->addArea(list);
    m_areaHost = new VKTAreaHost(QRect(0, 0, 250, 250), root);
    m_areaHost->setArea(m_splitArea);
    layout->addWidget(m_areaHost, 1);
    setView(root);

    const void *context = this;
    WZObservations::addObservationWithObject(
        this, m_splitArea.data(), QStringList { u"minSize"_s, u"maxSize"_s },
        WZKeyValueObservingOptionEqualCheck,
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->updateSizes();
        },
        context);
    // The window's inspector follows what the navigator presents as selected, whoever selected.
    WZObservations::addObservationWithObject(
        this, list, QStringList { u"selectedEntities"_s }, WZKeyValueObservingOptionEqualCheck,
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->publishSelection();
        },
        context);
    m_globalFiltersToken
        = VKTGlobalFilterEditing::observeGlobalFilters(m_projectController, [weak] {
              if (!weak)
                  return;
              weak->updateConcreteEntityFilters();
              weak->updateGlobalFilterEditorArea();
              weak->updateQueries();
          });

    // The initial order (or the one restored before the list existed), then the host's state.
    list->setSortByColumn(m_sortByColumn);
    list->setSortAscending(m_sortAscending);
    if (m_pendingAreaHostState)
        m_areaHost->restoreStateWithData(*std::exchange(m_pendingAreaHostState, std::nullopt));
    updateSortButton();
    updateSizes();
    updateConcreteEntityFilters();
    updateQueries();
    updateGlobalFilterEditorArea();
}

void VKTEntityNavigatorArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    WZObservations::removeAllObservationsForContext(this, this);
    if (m_globalFiltersToken)
        Platform::NotificationCenter::defaultCenter().removeObserver(
            std::exchange(m_globalFiltersToken, 0));
    if (m_entitiesArea) {
        m_sortByColumn = m_entitiesArea->sortByColumn();
        m_sortAscending = m_entitiesArea->sortAscending();
        m_entitiesArea->setDelegate(nullptr);
        if (Platform::Menu *menu = m_entitiesArea->contextMenu())
            menu->disconnect(this);
    }
    if (m_filterEditor)
        m_filterEditor->setDelegate(nullptr);
}

// --- Properties ----------------------------------------------------------------------------

void VKTEntityNavigatorArea::setSearchString(const QString &text)
{
    m_searchString = text;
    if (m_searchField && m_searchField->text() != text)
        m_searchField->setText(text);
    updateQueries();
}

void VKTEntityNavigatorArea::setQueryTerm(const VKTEphemeralQueryTermPointer &term)
{
    if (term == m_queryTerm)
        return;
    m_queryTerm = term;
    updateQueries();
}

QList<VKTEntity *> VKTEntityNavigatorArea::entities() const
{
    return m_entitiesArea ? m_entitiesArea->entities() : QList<VKTEntity *>();
}

QList<VKTEntity *> VKTEntityNavigatorArea::selectedEntities() const
{
    return m_entitiesArea ? m_entitiesArea->selectedEntities() : QList<VKTEntity *>();
}

void VKTEntityNavigatorArea::setSelectedEntities(const QList<VKTEntity *> &entities)
{
    (void)view();
    if (m_entitiesArea)
        m_entitiesArea->setSelectedEntities(entities);
}

QList<VKTEntity *> VKTEntityNavigatorArea::selectedEntitiesForContextMenu() const
{
    return m_entitiesArea ? m_entitiesArea->selectedEntitiesForContextMenu() : QList<VKTEntity *>();
}

QString VKTEntityNavigatorArea::sortByColumn() const
{
    return m_entitiesArea ? m_entitiesArea->sortByColumn() : m_sortByColumn;
}

void VKTEntityNavigatorArea::setSortByColumn(const QString &identifier)
{
    m_sortByColumn = identifier;
    if (m_entitiesArea)
        m_entitiesArea->setSortByColumn(identifier);
    updateSortButton();
}

bool VKTEntityNavigatorArea::sortAscending() const
{
    return m_entitiesArea ? m_entitiesArea->sortAscending() : m_sortAscending;
}

void VKTEntityNavigatorArea::setSortAscending(bool ascending)
{
    m_sortAscending = ascending;
    if (m_entitiesArea)
        m_entitiesArea->setSortAscending(ascending);
    updateSortButton();
}

void VKTEntityNavigatorArea::setPlaceholderImage(const QPixmap &image)
{
    m_placeholderImage = image;
    if (m_entitiesArea)
        m_entitiesArea->setPlaceholderImage(image);
}

void VKTEntityNavigatorArea::setPlaceholderString(const QString &string)
{
    m_placeholderString = string;
    updatePlaceholder();
}

void VKTEntityNavigatorArea::setPlaceholderSecondaryString(const QString &string)
{
    m_placeholderSecondaryString = string;
    if (m_entitiesArea)
        m_entitiesArea->setPlaceholderSecondaryString(string);
}

void VKTEntityNavigatorArea::setPlaceholderEdgeInsets(const Platform::EdgeInsets &insets)
{
    m_placeholderEdgeInsets = insets;
    updatePlaceholder();
}

void VKTEntityNavigatorArea::updatePlaceholder()
{
    if (!m_entitiesArea)
        return;
    m_entitiesArea->setPlaceholderString(m_placeholderString.isNull()
                                             ? textsForResultType(m_resultType).emptyText
                                             : m_placeholderString);
    Platform::EdgeInsets insets = m_placeholderEdgeInsets;
    insets.top -= entitySearchRowHeight;
    m_entitiesArea->setPlaceholderEdgeInsets(insets);
}

// --- Updates -------------------------------------------------------------------------------

void VKTEntityNavigatorArea::updateQueries()
{
    if (!m_entitiesArea)
        return;
    using namespace VKTEntitiesFilterTerms;
    const VKTEphemeralQueryTermPointer base = searchTerm(m_resultType, m_queryTerm, m_searchString);
    const auto enabled = VKTGlobalFilterEditing::enabledFilters(m_filterEditor, m_filters);
    m_entitiesArea->setFilterQueryTerm(
        combinedTerm(m_resultType, enabledFilterTerms(m_resultType, enabled, {}), base));
}

void VKTEntityNavigatorArea::updateConcreteEntityFilters()
{
    m_filters = VKTEntitiesFilterTerms::concreteEntityFilters(m_projectController->globalFilters(),
                                                              m_resultType);
}

void VKTEntityNavigatorArea::updateGlobalFilterEditorArea()
{
    VKTGlobalFilterEditing::showFilters(m_filterEditor, m_splitArea, m_filters);
}

void VKTEntityNavigatorArea::updateSortButton()
{
    if (!m_sortButton)
        return;
    const QString column = sortByColumn();
    const bool ascending = sortAscending();
    QString image = u"VKTSortNameAscendingTemplate"_s;
    if (column == VKTTableColumnNumber)
        image = ascending ? u"VKTSortNumberAscendingTemplate"_s
                          : u"VKTSortNumberDescendingTemplate"_s;
    else if (column == VKTTableColumnName)
        image = ascending ? u"VKTSortNameAscendingTemplate"_s : u"VKTSortNameDescendingTemplate"_s;
    const QIcon icon = namedIcon(image);
    m_sortButton->setIcon(icon);
    m_sortButton->setProperty("faceImage", image);
    if (QAction *face = itemWithTag(m_sortButton, 0))
        face->setIcon(icon);
    const std::pair<qint64, bool> states[] = {
        { sortByNumberTag, column == VKTTableColumnNumber },
        { sortByNameTag, column == VKTTableColumnName },
        { sortAscendingTag, ascending },
        { sortDescendingTag, !ascending },
    };
    for (const auto &[tag, on] : states) {
        if (QAction *item = itemWithTag(m_sortButton, tag))
            item->setChecked(on);
    }
}

void VKTEntityNavigatorArea::updateSizes()
{
    if (!m_splitArea)
        return;
    const auto [min, max] = VKTGlobalFilterEditing::limitsAround(
        m_splitArea->minSize(), m_splitArea->maxSize(), entitySearchRowHeight);
    setMinSize(min);
    setMaxSize(max);
}

void VKTEntityNavigatorArea::updateContextMenu(Platform::Menu *menu)
{
    menu->clear();
    auto *windowed = VKTWindowedProjectController::from(m_projectController);
    if (!windowed || m_projectController->isClosed())
        return;
    QList<Platform::Object *> objects;
    for (VKTEntity *entity : selectedEntitiesForContextMenu())
        objects.append(entity);
    if (objects.isEmpty())
        return;
    for (Platform::MenuItem *item :
         windowed->contextMenuItemsForEntities(objects, entityNavigatorContextMenuContext, this))
        menu->addItem(item);
}

void VKTEntityNavigatorArea::publishSelection()
{
    VKTSelectionList selection;
    for (VKTEntity *entity : selectedEntities())
        selection.append(VKTSelectedObject(entity));
    VKTSelection::setActiveSelection(this, selection);
}

// --- Commands ------------------------------------------------------------------------------

void VKTEntityNavigatorArea::search()
{
    if (m_searchField)
        m_searchString = m_searchField->text();
    updateQueries();
    markRestorableStateInvalid();
}

void VKTEntityNavigatorArea::sort(qint64 tag)
{
    switch (tag) {
    case sortByNumberTag:
        setSortByColumn(VKTTableColumnNumber);
        break;
    case sortByNameTag:
        setSortByColumn(VKTTableColumnName);
        break;
    case sortAscendingTag:
        setSortAscending(true);
        break;
    case sortDescendingTag:
        setSortAscending(false);
        break;
    default:
        break;
    }
    updateSortButton();
    markRestorableStateInvalid();
}

void VKTEntityNavigatorArea::add(QObject *sender)
{
    switch (m_resultType.entityType) {
    case 3:
        Platform::Application::shared().sendAction(u"importDocuments:"_s, nullptr, sender);
        break;
    case 8:
        Platform::Application::shared().sendAction(u"newCode:"_s, nullptr, sender);
        break;
    case 12:
        VKTEntitiesAreaActions::performOnArea(
            this, m_projectController,
            std::make_shared<VKTCreateNetworkAction>(m_projectController->project(), std::nullopt,
                                                     false));
        break;
    default:
        Platform::Application::shared().beep();
        break;
    }
}

void VKTEntityNavigatorArea::deleteSelection(QObject *)
{
    // Taken before the action runs: what runs while it spins the event loop may change the
    // selection.
    const QList<VKTEntity *> selected = selectedEntities();
    if (selected.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    VKTEntitiesAreaActions::performOnArea(
        this, m_projectController,
        std::make_shared<VKTDeleteEntitiesAction>(selected, m_resultType));
}

void VKTEntityNavigatorArea::exportCodeList(QObject *sender)
{
    VKTWindowedProjectController *controller
        = VKTWindowedProjectController::from(m_projectController);
    if (!controller) {
        Platform::Application::shared().beep();
        return;
    }
    // The codes' navigator exports the codes it lists; any other navigator answers the command
    // with the project's whole code list, as the window would without it.
    if (m_resultType.entityType != VKTEntityTypeTag) {
        controller->exportCodeList(sender);
        return;
    }
    QList<VKTTag *> tags;
    for (VKTEntity *entity : entities())
        if (auto *tag = dynamic_cast<VKTTag *>(entity))
            tags.append(tag);
    controller->exportCodeListOfTags(tags, sender);
}

void VKTEntityNavigatorArea::insertNewline()
{
    if (m_delegate)
        m_delegate->entityNavigatorAreaDidChooseEntities(this, selectedEntities());
}

void VKTEntityNavigatorArea::selectAll()
{
    setSelectedEntities(entities());
}

bool VKTEntityNavigatorArea::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    if (action == u"delete:"_s || action == u"deselectAll:"_s)
        return !selectedEntities().isEmpty();
    if (action == u"selectAll:"_s)
        return selectedEntities().size() < entities().size();
    // Answered by every navigator: the codes' with the codes it lists, the others with all.
    if (action == u"exportCodeList:"_s)
        return VKTWindowedProjectController::from(m_projectController) != nullptr;
    return VKTArea::validateUserInterfaceItem(item);
}

// --- List and filter line --------------------------------------------------------------------

void VKTEntityNavigatorArea::didDoubleClickEntity(VKTEntitiesArea *, VKTEntity *entity)
{
    if (m_delegate && entity)
        m_delegate->entityNavigatorAreaDidChooseEntities(this, { entity });
}

void VKTEntityNavigatorArea::didChangeSelectedEntities(VKTEntitiesArea *,
                                                       const QList<VKTEntity *> &entities)
{
    if (m_delegate)
        m_delegate->entityNavigatorAreaDidSelectEntities(this, entities);
}

void VKTEntityNavigatorArea::didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *,
                                                           const VKTConcreteEntityFilterPointer &)
{
    updateQueries();
}

void VKTEntityNavigatorArea::didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *,
                                                            const VKTConcreteEntityFilterPointer &)
{
    updateQueries();
}

void VKTEntityNavigatorArea::didRemoveConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &filter)
{
    VKTGlobalFilterEditing::removeGlobalFilter(m_projectController, filter);
}

// --- Saved state ---------------------------------------------------------------------------

std::optional<QVariantMap> VKTEntityNavigatorArea::stateDataForRestoration() const
{
    QVariantMap state = VKTArea::stateDataForRestoration().value_or(QVariantMap());
    state.insert(u"ResultType"_s, VKTResultTypeToDictionary(m_resultType));
    if (!m_searchString.isNull())
        state.insert(u"SearchString"_s, m_searchString);
    // The order the list has, or will get when it is built.
    state.insert(u"SortByColumn"_s, sortByColumn());
    state.insert(u"SortAscending"_s, sortAscending());
    if (m_areaHost) {
        if (const auto host = m_areaHost->stateDataForRestoration())
            state.insert(u"AreaHost"_s, *host);
    } else if (m_pendingAreaHostState) {
        state.insert(u"AreaHost"_s, *m_pendingAreaHostState);
    }
    return state;
}

void VKTEntityNavigatorArea::restoreStateWithData(const QVariantMap &data)
{
    const QVariant type = data.value(u"ResultType"_s);
    if (type.typeId() != QMetaType::QVariantMap
        || !VKTResultTypeEquals(VKTResultTypeFromDictionary(type.toMap()), m_resultType))
        return;
    const auto ignore = [](const QString &key) {
        TAVREL_LOG(lcNavigatorsUI, Warning).noquote()
            << u"Ignoring saved %1 of an entity navigator: not of the expected kind"_s.arg(key);
    };
    if (data.contains(u"SearchString"_s)) {
        const QVariant value = data.value(u"SearchString"_s);
        if (value.typeId() == QMetaType::QString)
            setSearchString(value.toString());
        else
            ignore(u"SearchString"_s);
    }
    if (data.contains(u"SortByColumn"_s)) {
        const QVariant value = data.value(u"SortByColumn"_s);
        if (value.typeId() == QMetaType::QString
            && VKTEntitiesColumns::isColumnIdentifier(value.toString()))
            setSortByColumn(value.toString());
        else
            ignore(u"SortByColumn"_s);
    }
    if (data.contains(u"SortAscending"_s)) {
        const QVariant value = data.value(u"SortAscending"_s);
        if (value.canConvert<bool>() && value.typeId() != QMetaType::QString)
            setSortAscending(value.toBool());
        else
            ignore(u"SortAscending"_s);
    }
    if (data.contains(u"AreaHost"_s)) {
        const QVariant value = data.value(u"AreaHost"_s);
        if (value.typeId() != QMetaType::QVariantMap)
            ignore(u"AreaHost"_s);
        else if (m_areaHost)
            m_areaHost->restoreStateWithData(value.toMap());
        else
            // The host exists with the view; it takes the state when the view is built.
            m_pendingAreaHostState = value.toMap();
    }
    updateSortButton();
}
