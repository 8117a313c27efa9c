#include "EntityListsUI/VKTPreviewableEntitiesArea.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "Common/NSString+VKTLocalization.h"
#include "EditingActions/VKTCreateDocumentGroupAction.h"
#include "EditingActions/VKTDeleteEntitiesAction.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"
#include "EntityLists/VKTEntitiesFilterTerms.h"
#include "EntityLists/VKTInfoSheet.h"
#include "EntityListsUI/EntityListsUILogging.h"
#include "Exports/VKTEntitiesExportAction.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Presentation/VKTEntityIcons.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTCreateEntityWindowController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTEntityFilter.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;
using VKTLocalization::VKTLocalizedString;

namespace {

constexpr qint64 sortByNumberTag = 1;
constexpr qint64 sortByNameTag = 2;
constexpr qint64 sortAscendingTag = 8888;
constexpr qint64 sortDescendingTag = 9999;
constexpr qint64 previewsTag = 1;
constexpr qint64 listTag = 2;

QString localized(const char *english)
{
    return VKTLocalizedString(english, QString::fromUtf8(english));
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

} // namespace

VKTActionResultPtr VKTEntitiesAreaActions::performOnArea(VKTArea *area,
                                                         VKTProjectController *projectController,
                                                         const VKTActionPtr &action)
{
    VKTPerformOptions options;
    options.sender = area;
    if (VKTActions::projectControllerForAction(area) || !projectController)
        return VKTActions::performAction(area, action, options);
    return VKTActions::performAction(projectController->shared_from_this(), action, options);
}

VKTPreviewableEntitiesAreaDelegate::~VKTPreviewableEntitiesAreaDelegate() = default;

const Platform::ObjectClass &VKTPreviewableEntitiesArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTPreviewableEntitiesArea>(
              u"VKTPreviewableEntitiesArea"_s)
              .readOnly(u"entitiesArea"_s, &VKTPreviewableEntitiesArea::entitiesArea)
              .readOnly(u"entitiesPreviewArea"_s, &VKTPreviewableEntitiesArea::entitiesPreviewArea)
              .readOnly(u"viewMode"_s, &VKTPreviewableEntitiesArea::viewMode)
              .readOnly(u"entities"_s, &VKTPreviewableEntitiesArea::entities)
              .readOnly(u"selectedEntities"_s, &VKTPreviewableEntitiesArea::selectedEntities)
              .readOnly(u"sortByColumn"_s, &VKTPreviewableEntitiesArea::sortByColumn)
              .readOnly(u"sortAscending"_s, &VKTPreviewableEntitiesArea::sortAscending)
              .affecting(u"entities"_s, { u"entitiesArea.entities"_s })
              .affecting(u"selectedEntities"_s,
                         { u"viewMode"_s, u"entitiesArea.selectedEntities"_s,
                           u"entitiesPreviewArea.selectedEntities"_s })
              .affecting(u"sortByColumn"_s, { u"entitiesArea.sortByColumn"_s })
              .affecting(u"sortAscending"_s, { u"entitiesArea.sortAscending"_s })
              .build();
    return info;
}

VKTPreviewableEntitiesArea::TypeTexts
VKTPreviewableEntitiesArea::textsForResultType(const VKTResultType &type)
{
    const bool plain = type.itemEntityType == 0 && type.linkType == 0 && type.relationType == 0;
    if (!plain)
        return {};
    switch (type.entityType) {
    case 3:
        return { localized("Documents"),
                 u"VKTNewIcon_NavigatorTitle_Document"_s,
                 localized("Show documents with matching name"),
                 localized("Search Documents"),
                 localized("No Documents"),
                 u"VKTPreviewableEntitiesArea Document"_s };
    case 6:
        return { localized("Quotations"),
                 u"VKTNewIcon_NavigatorTitle_Quotation"_s,
                 localized("Show quotations with matching name"),
                 localized("Search Quotations"),
                 localized("No Quotations"),
                 u"VKTPreviewableEntitiesArea Quotation"_s };
    case 7:
        return { localized("Memos"),
                 u"VKTNewIcon_NavigatorTitle_Memo"_s,
                 localized("Show memos with matching name"),
                 localized("Search Memos"),
                 localized("No Memos"),
                 u"VKTPreviewableEntitiesArea Memo"_s };
    case 8:
        return { localized("Codes"),
                 u"VKTNewIcon_NavigatorTitle_Code"_s,
                 localized("Show codes with matching name"),
                 localized("Search Codes"),
                 localized("No Codes"),
                 u"VKTPreviewableEntitiesArea Tag"_s };
    case 12:
        return { localized("Networks"),
                 u"VKTNewIcon_NavigatorTitle_NetworkView"_s,
                 localized("Show networks with matching name"),
                 localized("Search Networks"),
                 localized("No Networks"),
                 u"VKTPreviewableEntitiesArea Network"_s };
    default:
        return {};
    }
}

VKTPreviewableEntitiesArea::VKTPreviewableEntitiesArea(const VKTResultType &resultType,
                                                       bool compact, bool showSearchField,
                                                       bool showSortButton, bool showOptionsButton,
                                                       const QColor &backgroundColor,
                                                       VKTProjectController *projectController)
    : m_resultType(resultType)
    , m_projectController(projectController)
    , m_compact(compact)
    , m_showSearchField(showSearchField)
    , m_showSortButton(showSortButton)
    , m_showOptionsButton(showOptionsButton)
    , m_backgroundColor(backgroundColor)
{
    TAVREL_ASSERT(projectController != nullptr,
                  Platform::invalidParameterMessage("projectController"));
    if (projectController)
        m_context = projectController->managedObjectContext();
    const VKTEntityType type = resultType.entityType;
    m_previewsEnabled = VKTResultTypeEquals(resultType, VKTResultTypeWithEntityType(type))
        && (type == 3 || type == 6 || type == 7);
    m_viewMode = m_previewsEnabled ? 0 : 1;
    m_sortByColumn = type == 3 || type == 6 ? VKTTableColumnNumber : VKTTableColumnName;
    const TypeTexts texts = textsForResultType(resultType);
    TAVREL_ASSERT(!texts.title.isEmpty(),
                  u"Unsupported result type: %1"_s.arg(NSStringFromVKTResultType(resultType)));
    setTitle(texts.title);
    setTitleImage(QIcon(QPixmap::fromImage(VKTEntityIcons::namedIcon(texts.imageName))));
    setAreaIdentifier(texts.title.isEmpty() ? QString() : QString::fromUtf8([type] {
        switch (type) {
        case 3:
            return "Documents";
        case 6:
            return "Quotations";
        case 7:
            return "Memos";
        case 8:
            return "Codes";
        default:
            return "Networks";
        }
    }()));
    setMinSize(QSizeF(200, 100));
    setCollapsible(true);

    QPointer<VKTPreviewableEntitiesArea> weak(this);
    addActionHandler(u"search:"_s, [weak](QObject *) {
        if (weak)
            weak->search();
    });
    addActionHandler(u"performFindPanelAction:"_s, [weak](QObject *) {
        if (weak && weak->m_searchField)
            weak->m_searchField->setFocus(Qt::ShortcutFocusReason);
    });
    addActionHandler(u"performTextFinderAction:"_s, [weak](QObject *) {
        if (weak && weak->m_searchField)
            weak->m_searchField->setFocus(Qt::ShortcutFocusReason);
    });
    addActionHandler(u"createGroup:"_s, [weak](QObject *sender) {
        if (weak)
            weak->createGroup(sender);
    });
    addActionHandler(u"export:"_s, [weak](QObject *sender) {
        if (weak)
            weak->exportSpreadsheet(sender);
    });
    addActionHandler(u"report:"_s, [weak](QObject *sender) {
        if (weak)
            weak->report(sender);
    });
    for (const QString &selector : { u"delete:"_s, u"deleteBackward:"_s, u"deleteForward:"_s }) {
        addActionHandler(selector, [weak](QObject *sender) {
            if (weak)
                weak->deleteSelection(sender);
        });
    }
    addActionHandler(u"insertNewline:"_s, [weak](QObject *) {
        if (weak)
            weak->insertNewline();
    });
}

VKTPreviewableEntitiesArea::~VKTPreviewableEntitiesArea()
{
    WZObservations::removeAllObservationsForContext(this, this);
    // The inner areas may outlive the area until their tree lets them go.
    for (VKTEntitiesArea *list : lists())
        list->setDelegate(nullptr);
    if (m_filterEditor)
        m_filterEditor->setDelegate(nullptr);
    if (m_globalFiltersToken)
        Platform::NotificationCenter::defaultCenter().removeObserver(m_globalFiltersToken);
}

QString VKTPreviewableEntitiesArea::vkt_nameForMetrics() const
{
    const QString name = textsForResultType(m_resultType).metricsName;
    return name.isEmpty() ? u"VKTPreviewableEntitiesArea Undefined"_s : name;
}

// --- Properties ----------------------------------------------------------------------------

QList<VKTEntitiesArea *> VKTPreviewableEntitiesArea::lists() const
{
    QList<VKTEntitiesArea *> lists;
    if (m_entitiesArea)
        lists.append(m_entitiesArea);
    if (m_entitiesPreviewArea)
        lists.append(m_entitiesPreviewArea);
    return lists;
}

VKTEntitiesArea *VKTPreviewableEntitiesArea::shownList() const
{
    return m_viewMode == 0 && m_entitiesPreviewArea ? m_entitiesPreviewArea.data()
                                                    : m_entitiesArea.data();
}

void VKTPreviewableEntitiesArea::setViewMode(quint64 viewMode)
{
    if (viewMode == 0 && !m_previewsEnabled)
        return;
    if (viewMode != m_viewMode)
        changeValueForKey(u"viewMode"_s, [&] { m_viewMode = viewMode; });
    updateViewMode();
}

void VKTPreviewableEntitiesArea::setFetchPredicate(const Platform::Predicate &predicate)
{
    m_fetchPredicate = predicate;
    for (VKTEntitiesArea *list : lists())
        list->setFetchPredicate(predicate);
}

void VKTPreviewableEntitiesArea::setFilterPredicate(const Platform::Predicate &predicate)
{
    m_filterPredicate = predicate;
    for (VKTEntitiesArea *list : lists())
        list->setFilterPredicate(predicate);
}

void VKTPreviewableEntitiesArea::setFilterQueryTerm(const VKTEphemeralQueryTermPointer &term)
{
    if (term == m_filterQueryTerm)
        return;
    m_filterQueryTerm = term;
    if (isViewLoaded())
        updateQueries();
}

void VKTPreviewableEntitiesArea::setPlaceholderImage(const QPixmap &image)
{
    m_placeholderImage = image;
    for (VKTEntitiesArea *list : lists())
        list->setPlaceholderImage(image);
}

void VKTPreviewableEntitiesArea::setPlaceholderString(const QString &string)
{
    m_placeholderString = string;
    for (VKTEntitiesArea *list : lists())
        list->setPlaceholderString(string);
}

void VKTPreviewableEntitiesArea::setPlaceholderSecondaryString(const QString &string)
{
    m_placeholderSecondaryString = string;
    for (VKTEntitiesArea *list : lists())
        list->setPlaceholderSecondaryString(string);
}

void VKTPreviewableEntitiesArea::setPlaceholderEdgeInsets(const Platform::EdgeInsets &insets)
{
    m_placeholderEdgeInsets = insets;
    for (VKTEntitiesArea *list : lists())
        list->setPlaceholderEdgeInsets(insets);
}

void VKTPreviewableEntitiesArea::setSearchString(const std::optional<QString> &searchString)
{
    m_searchString = searchString;
    if (m_searchField && m_searchField->text() != searchString.value_or(QString()))
        m_searchField->setText(searchString.value_or(QString()));
}

QList<VKTEntity *> VKTPreviewableEntitiesArea::entities() const
{
    return m_entitiesArea ? m_entitiesArea->entities() : QList<VKTEntity *>();
}

bool VKTPreviewableEntitiesArea::isEmpty() const
{
    return !m_entitiesArea || m_entitiesArea->isEmpty();
}

QList<VKTEntity *> VKTPreviewableEntitiesArea::selectedEntities() const
{
    VKTEntitiesArea *list = shownList();
    return list ? list->selectedEntities() : QList<VKTEntity *>();
}

void VKTPreviewableEntitiesArea::setSelectedEntities(const QList<VKTEntity *> &entities)
{
    for (VKTEntitiesArea *list : lists())
        list->setSelectedEntities(entities);
}

QList<VKTEntity *> VKTPreviewableEntitiesArea::selectedEntitiesForContextMenu() const
{
    VKTEntitiesArea *list = shownList();
    return list ? list->selectedEntitiesForContextMenu() : QList<VKTEntity *>();
}

void VKTPreviewableEntitiesArea::reset()
{
    if (m_entitiesArea)
        m_entitiesArea->setSelectedEntities({});
}

void VKTPreviewableEntitiesArea::scrollToEntity(VKTEntity *entity)
{
    if (VKTEntitiesArea *list = shownList())
        list->scrollToEntity(entity);
}

void VKTPreviewableEntitiesArea::scrollToEntities(const QList<VKTEntity *> &entities)
{
    if (VKTEntitiesArea *list = shownList())
        list->scrollToEntities(entities);
}

QString VKTPreviewableEntitiesArea::sortByColumn() const
{
    return m_entitiesArea ? m_entitiesArea->sortByColumn() : m_sortByColumn;
}

void VKTPreviewableEntitiesArea::setSortByColumn(const QString &identifier)
{
    m_sortByColumn = identifier;
    for (VKTEntitiesArea *list : lists())
        list->setSortByColumn(identifier);
}

bool VKTPreviewableEntitiesArea::sortAscending() const
{
    return m_entitiesArea ? m_entitiesArea->sortAscending() : m_sortAscending;
}

void VKTPreviewableEntitiesArea::setSortAscending(bool ascending)
{
    m_sortAscending = ascending;
    for (VKTEntitiesArea *list : lists())
        list->setSortAscending(ascending);
}

// --- View ----------------------------------------------------------------------------------

QToolButton *VKTPreviewableEntitiesArea::makePullDown(const QString &faceImage)
{
    auto *button = new QToolButton();
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIcon(QIcon(QPixmap::fromImage(VKTEntityIcons::namedIcon(faceImage))));
    button->setFixedSize(36, 19);
    auto *menu = new QMenu(button);
    QFont font = menu->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    menu->setFont(font);
    // The face item: no action.
    QAction *face = menu->addAction(QString());
    face->setData(0);
    face->setVisible(false);
    button->setMenu(menu);
    return button;
}

VKTEntitiesArea *VKTPreviewableEntitiesArea::makeList(VKTEntitiesAreaViewMode mode,
                                                      bool headerHidden)
{
    auto *list = new VKTEntitiesArea(m_resultType, m_projectController, mode, headerHidden, false,
                                     m_backgroundColor);
    list->setFetchPredicate(m_fetchPredicate);
    list->setFilterPredicate(m_filterPredicate);
    list->setPlaceholderImage(m_placeholderImage);
    QString placeholder = m_placeholderString;
    if (placeholder.isNull()) {
        placeholder = textsForResultType(m_resultType).emptyText;
        TAVREL_ASSERT(
            !placeholder.isEmpty(),
            u"Unsupported result type: %1"_s.arg(NSStringFromVKTResultType(m_resultType)));
    }
    list->setPlaceholderString(placeholder);
    list->setPlaceholderSecondaryString(m_placeholderSecondaryString);
    list->setPlaceholderEdgeInsets(m_placeholderEdgeInsets);
    list->setDelegate(this);
    // The project's items for the entities under the click, as lists of entities show them.
    list->setContextMenuContext(6);
    (void)list->view();
    return list;
}

void VKTPreviewableEntitiesArea::loadView()
{
    auto *root = new Platform::View();
    root->resize(250, 250);
    if (m_backgroundColor.isValid()) {
        root->setAutoFillBackground(true);
        QPalette palette = root->palette();
        palette.setColor(QPalette::Window, m_backgroundColor);
        root->setPalette(palette);
    }
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    if (m_showSearchField) {
        auto *row = new QWidget(root);
        row->setFixedHeight(21);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(6, 1, 6, 1);
        rowLayout->setSpacing(0);
        const TypeTexts texts = textsForResultType(m_resultType);
        TAVREL_ASSERT(
            !texts.title.isEmpty(),
            u"Unsupported result type: %1"_s.arg(NSStringFromVKTResultType(m_resultType)));
        auto *field = new VKTNonAnimatedSearchField(row);
        field->setObjectName(u"SearchField"_s);
        field->setText(m_searchString.value_or(QString()));
        field->setToolTip(texts.searchToolTip);
        field->setPlaceholderText(texts.searchPlaceholder);
        QFont font = field->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        field->setFont(font);
        QPointer<VKTPreviewableEntitiesArea> weak(this);
        QObject::connect(field, &QLineEdit::textEdited, this, [weak] {
            if (weak)
                weak->search();
        });
        m_searchField = field;
        rowLayout->addWidget(field, 1);
        const bool documentsOrQuotations
            = m_resultType.entityType == 3 || m_resultType.entityType == 6;
        if (m_showSortButton) {
            QToolButton *sortButton = makePullDown(u"VKTSortNameAscendingTemplate"_s);
            QMenu *menu = sortButton->menu();
            const auto addSortItem = [&](const char *title, qint64 tag) {
                QAction *item = menu->addAction(localized(title));
                item->setData(tag);
                item->setCheckable(true);
                QObject::connect(item, &QAction::triggered, this, [weak, tag] {
                    if (weak)
                        weak->sort(tag);
                });
            };
            if (documentsOrQuotations) {
                addSortItem("Number", sortByNumberTag);
                addSortItem("Name", sortByNameTag);
                menu->addSeparator();
            }
            addSortItem("Ascending", sortAscendingTag);
            addSortItem("Descending", sortDescendingTag);
            m_sortButton = sortButton;
            rowLayout->addWidget(sortButton);
        }
        if (m_previewsEnabled) {
            QToolButton *modeButton = makePullDown(u"VKTNewIcon_PreviewTemplate"_s);
            const auto addModeItem = [&](const char *title, const QString &image, qint64 tag) {
                QAction *item = modeButton->menu()->addAction(
                    QIcon(QPixmap::fromImage(VKTEntityIcons::namedIcon(image))), localized(title));
                item->setData(tag);
                item->setCheckable(true);
                QObject::connect(item, &QAction::triggered, this, [weak, tag] {
                    if (weak)
                        weak->changeViewMode(tag);
                });
            };
            addModeItem("Previews", u"VKTViewModePreviewTemplate"_s, previewsTag);
            addModeItem("List", u"VKTViewModeListTemplate"_s, listTag);
            m_viewModeButton = modeButton;
            rowLayout->addWidget(modeButton);
        }
        if (m_showOptionsButton) {
            QToolButton *options = makePullDown(u"VKTNewIcon_OptionsTemplate"_s);
            QMenu *menu = options->menu();
            if (m_resultType.entityType == 6) {
                QAction *group = menu->addAction(localized("Create Document Group"));
                group->setData(u"createGroup:"_s);
                QObject::connect(group, &QAction::triggered, this, [weak, group] {
                    if (weak)
                        weak->createGroup(group);
                });
            }
            menu->addSeparator();
            QAction *spreadsheet = menu->addAction(localized("Export as Spreadsheet"));
            spreadsheet->setData(u"export:"_s);
            QObject::connect(spreadsheet, &QAction::triggered, this, [weak, spreadsheet] {
                if (weak)
                    weak->exportSpreadsheet(spreadsheet);
            });
            QAction *report = menu->addAction(localized("Export as Report"));
            report->setData(u"report:"_s);
            if (hasReportPresenter()) {
                QObject::connect(report, &QAction::triggered, this, [weak, report] {
                    if (weak)
                        weak->report(report);
                });
            } else {
                report->setEnabled(false);
                report->setToolTip(localized("Reports are not available yet"));
            }
            menu->setToolTipsVisible(true);
            m_optionsButton = options;
            rowLayout->addWidget(options);
        }
        layout->addWidget(row);
        auto *separator = new QFrame(root);
        separator->setFrameShape(QFrame::HLine);
        separator->setFrameShadow(QFrame::Plain);
        separator->setFixedHeight(1);
        separator->setStyleSheet(u"color: rgba(0, 0, 0, 60);"_s);
        layout->addSpacing(1);
        layout->addWidget(separator);
    }

    m_filterEditor = VKTGlobalFilterEditing::makeFilterEditor(m_context, true);
    m_filterEditor->setDelegate(this);
    m_filterEditor->setCollapsible(true);
    m_entitiesArea = makeList(m_compact ? 1 : 0, m_compact);
    if (m_previewsEnabled)
        m_entitiesPreviewArea = makeList(3, true);

    m_tabArea = new VKTTabArea();
    m_tabArea->setStyle(2);
    if (m_entitiesPreviewArea)
        m_tabArea->addArea(m_entitiesPreviewArea);
    m_tabArea->addArea(m_entitiesArea);
    m_mainArea = new VKTSplitArea();
    m_mainArea->setVertical(false);
    m_mainArea->setSeparatorLevel(2);
    m_mainArea->addArea(m_filterEditor);
    m_mainArea->addArea(m_tabArea);
    m_entitiesAreaHost = new VKTAreaHost(QRect(0, 0, 250, 250), root);
    m_entitiesAreaHost->setArea(m_mainArea);
    layout->addWidget(m_entitiesAreaHost, 1);
    setView(root);

    QPointer<VKTPreviewableEntitiesArea> weak(this);
    const void *context = this;
    WZObservations::addObservationWithObject(
        this, m_mainArea, QStringList { u"minSize"_s, u"maxSize"_s },
        WZKeyValueObservingOptionEqualCheck,
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->updateSizes();
        },
        context);
    const auto follow = [this, weak, context](VKTEntitiesArea *from, VKTEntitiesArea *to) {
        QPointer<VKTEntitiesArea> weakFrom(from);
        QPointer<VKTEntitiesArea> weakTo(to);
        WZObservations::addObservationWithObject(
            this, from, u"selectedEntities"_s, WZKeyValueObservingOptionEqualCheck,
            [weak, weakFrom, weakTo](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
                if (weak && weakFrom && weakTo)
                    weak->copySelection(weakFrom, weakTo);
            },
            context);
    };
    if (m_entitiesPreviewArea) {
        follow(m_entitiesArea, m_entitiesPreviewArea);
        follow(m_entitiesPreviewArea, m_entitiesArea);
    }
    m_globalFiltersToken
        = VKTGlobalFilterEditing::observeGlobalFilters(m_projectController, [weak] {
              if (!weak)
                  return;
              weak->updateConcreteEntityFilters();
              weak->updateGlobalFilterEditorArea();
              weak->updateQueries();
          });

    setSortByColumn(m_sortByColumn);
    setSortAscending(m_sortAscending);
    updateSortButton();
    updateViewMode();
    updateSizes();
    updateConcreteEntityFilters();
    updateQueries();
    updateGlobalFilterEditorArea();
    // Both lists stay loaded, filtered and sorted, so that switching is immediate.
    for (VKTEntitiesArea *list : lists())
        list->loadWhileHidden();
}

void VKTPreviewableEntitiesArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    WZObservations::removeAllObservationsForContext(this, this);
    if (m_globalFiltersToken)
        Platform::NotificationCenter::defaultCenter().removeObserver(
            std::exchange(m_globalFiltersToken, 0));
    // Only the area's own parts: the host it is installed in keeps its view.
    for (VKTEntitiesArea *list : lists())
        list->setDelegate(nullptr);
    if (m_filterEditor)
        m_filterEditor->setDelegate(nullptr);
}

void VKTPreviewableEntitiesArea::copySelection(VKTEntitiesArea *from, VKTEntitiesArea *to)
{
    if (m_copyingSelection || from->selectedEntities() == to->selectedEntities())
        return;
    m_copyingSelection = true;
    to->setSelectedEntities(from->selectedEntities());
    m_copyingSelection = false;
}

// --- Updates -------------------------------------------------------------------------------

QList<VKTConcreteEntityFilterPointer> VKTPreviewableEntitiesArea::enabledFilters() const
{
    return VKTGlobalFilterEditing::enabledFilters(m_filterEditor, m_filters);
}

void VKTPreviewableEntitiesArea::updateQueries()
{
    using namespace VKTEntitiesFilterTerms;
    const VKTEphemeralQueryTermPointer base
        = searchTerm(m_resultType, m_filterQueryTerm, m_searchString.value_or(QString()));
    const VKTEphemeralQueryTermPointer term
        = combinedTerm(m_resultType, enabledFilterTerms(m_resultType, enabledFilters(), {}), base);
    for (VKTEntitiesArea *list : lists())
        list->setFilterQueryTerm(term);
}

void VKTPreviewableEntitiesArea::updateConcreteEntityFilters()
{
    m_filters = m_projectController ? VKTEntitiesFilterTerms::concreteEntityFilters(
                    m_projectController->globalFilters(), m_resultType)
                                    : QList<VKTConcreteEntityFilterPointer>();
}

void VKTPreviewableEntitiesArea::updateGlobalFilterEditorArea()
{
    VKTGlobalFilterEditing::showFilters(m_filterEditor, m_mainArea, m_filters);
}

void VKTPreviewableEntitiesArea::updateSizes()
{
    if (!m_mainArea)
        return;
    // The search row takes 44 points (6 + 19 + 18 + 1).
    const auto [min, max] = VKTGlobalFilterEditing::limitsAround(
        m_mainArea->minSize(), m_mainArea->maxSize(), m_showSearchField ? 44 : 0);
    setMinSize(min);
    setMaxSize(max);
}

void VKTPreviewableEntitiesArea::updateSortButton()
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
    const QIcon icon(QPixmap::fromImage(VKTEntityIcons::namedIcon(image)));
    m_sortButton->setIcon(icon);
    m_sortButton->setProperty("faceImage", image);
    if (QAction *face = itemWithTag(m_sortButton, 0))
        face->setIcon(icon);
    if (QAction *item = itemWithTag(m_sortButton, sortByNumberTag))
        item->setChecked(column == VKTTableColumnNumber);
    if (QAction *item = itemWithTag(m_sortButton, sortByNameTag))
        item->setChecked(column == VKTTableColumnName);
    if (QAction *item = itemWithTag(m_sortButton, sortAscendingTag))
        item->setChecked(ascending);
    if (QAction *item = itemWithTag(m_sortButton, sortDescendingTag))
        item->setChecked(!ascending);
}

void VKTPreviewableEntitiesArea::updateViewMode()
{
    VKTEntitiesArea *shown = shownList();
    if (shown && m_tabArea && m_tabArea->selectedArea() != shown)
        shown->makeAreaVisible();
    if (QAction *item = itemWithTag(m_viewModeButton, previewsTag))
        item->setChecked(m_viewMode == 0);
    if (QAction *item = itemWithTag(m_viewModeButton, listTag))
        item->setChecked(m_viewMode == 1);
}

// --- Commands ------------------------------------------------------------------------------

void VKTPreviewableEntitiesArea::search()
{
    if (m_searchField)
        m_searchString = m_searchField->text();
    updateQueries();
    markRestorableStateInvalid();
}

void VKTPreviewableEntitiesArea::sort(qint64 tag)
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

void VKTPreviewableEntitiesArea::changeViewMode(qint64 tag)
{
    const quint64 mode = tag == listTag ? 1 : 0;
    setViewMode(mode);
    if (m_delegate)
        m_delegate->didChangeViewMode(this, m_viewMode);
}

QList<VKTDocument *>
VKTPreviewableEntitiesArea::documentsOfQuotations(const QList<VKTEntity *> &quotations)
{
    QList<VKTDocument *> documents;
    QSet<VKTDocument *> seen;
    for (VKTEntity *entity : quotations) {
        auto *quotation = dynamic_cast<VKTQuotation *>(entity);
        VKTLayer *layer = quotation ? quotation->layer() : nullptr;
        VKTDocument *document = layer ? layer->document() : nullptr;
        if (document && !seen.contains(document)) {
            seen.insert(document);
            documents.append(document);
        }
    }
    return documents;
}

void VKTPreviewableEntitiesArea::createGroup(QObject *sender)
{
    QList<VKTEntity *> quotations = selectedEntities();
    if (quotations.isEmpty())
        quotations = entities();
    const QList<VKTDocument *> documents = documentsOfQuotations(quotations);
    if (documents.isEmpty() || !m_projectController) {
        Platform::Application::shared().beep();
        return;
    }
    if (!m_createGroupWindowController)
        m_createGroupWindowController = new VKTCreateEntityWindowController(this);
    QPointer<VKTPreviewableEntitiesArea> weak(this);
    QList<Platform::WeakRef<VKTDocument>> weakDocuments(documents.cbegin(), documents.cend());
    m_createGroupWindowController->showSheetWithContext(
        m_context, qobject_cast<Platform::Window *>(view()->window()),
        VKTResultTypeWithItemEntityType(3), false,
        [weak, weakDocuments](const std::optional<QString> &name) {
            if (!weak || !name || !weak->m_projectController)
                return;
            QList<VKTDocument *> documents;
            for (const auto &document : weakDocuments) {
                if (VKTDocument *alive = document.get())
                    documents.append(alive);
            }
            auto action = std::make_shared<VKTCreateDocumentGroupAction>(
                weak->m_projectController->project(), *name, documents);
            const VKTActionResultPtr result
                = VKTEntitiesAreaActions::performOnArea(weak, weak->m_projectController, action);
            auto *windowed
                = dynamic_cast<VKTWindowedProjectController *>(weak->m_projectController);
            if (result && !result->hasNotCompleted() && action->entityGroup() && windowed)
                windowed->openEntities({ action->entityGroup() }, true);
        });
}

namespace {

VKTPreviewableEntitiesArea::ReportPresenter &reportPresenterSlot()
{
    static VKTPreviewableEntitiesArea::ReportPresenter presenter;
    return presenter;
}

} // namespace

void VKTPreviewableEntitiesArea::setReportPresenter(ReportPresenter presenter)
{
    reportPresenterSlot() = std::move(presenter);
}

bool VKTPreviewableEntitiesArea::hasReportPresenter()
{
    return bool(reportPresenterSlot());
}

VKTPreviewableEntitiesArea::ReportRequest VKTPreviewableEntitiesArea::reportRequest() const
{
    ReportRequest request;
    request.name = title();
    request.resultType = m_resultType;
    request.managedObjectContext = m_context;
    // The shown list: the previews in mode 0, the plain list in mode 1.
    VKTEntitiesArea *shown
        = m_viewMode == 0 && m_entitiesPreviewArea ? m_entitiesPreviewArea : m_entitiesArea;
    if (shown) {
        request.grouping = shown->grouping();
        request.filterQueryTerm = shown->filterQueryTerm();
        request.sortDescriptors = shown->sortDescriptors();
    }
    request.selectedEntities = selectedEntities();
    // Every global filter's concrete filters (of every result type), less those of this list
    // that the filter editor has disabled.
    const QList<VKTConcreteEntityFilterPointer> enabled = enabledFilters();
    QList<VKTConcreteEntityFilterPointer> disabled;
    for (const VKTConcreteEntityFilterPointer &filter : m_filters)
        if (!enabled.contains(filter))
            disabled.append(filter);
    if (m_projectController) {
        for (const VKTEntityFilterPointer &global : m_projectController->globalFilters()) {
            if (!global)
                continue;
            for (const VKTConcreteEntityFilterPointer &filter : global->allConcreteEntityFilters())
                if (!disabled.contains(filter))
                    request.concreteEntityFilters.append(filter);
        }
    }
    return request;
}

void VKTPreviewableEntitiesArea::report(QObject *)
{
    const ReportPresenter &presenter = reportPresenterSlot();
    if (!presenter || !m_entitiesArea || !view() || !view()->window()) {
        Platform::Application::shared().beep();
        return;
    }
    presenter(*this, reportRequest());
}

void VKTPreviewableEntitiesArea::exportSpreadsheet(QObject *sender)
{
    auto *windowed = dynamic_cast<VKTWindowedProjectController *>(m_projectController);
    QWidget *window = view() ? view()->window() : nullptr;
    if (!windowed || !m_entitiesArea || !window) {
        Platform::Application::shared().beep();
        return;
    }
    // The plain list holds the grouping, the combined term and the order in both view modes.
    const QList<VKTConcreteEntityFilterPointer> filters = enabledFilters();
    if (m_infoSheet) {
        m_infoSheet->searchString = m_searchString.value_or(QString());
        m_infoSheet->globalFilter = filters;
    }
    const auto action = std::make_shared<VKTEntitiesExportAction>(
        m_resultType, m_entitiesArea->grouping(), m_entitiesArea->filterQueryTerm(), filters,
        m_entitiesArea->sortDescriptors(), selectedEntities(), m_infoSheet);
    const QPointer<VKTPreviewableEntitiesArea> alive(this);
    const VKTActionResultPtr result
        = VKTEntitiesAreaActions::performOnArea(this, m_projectController, action);
    if (!alive || !result || !result->hasCompleted() || !action->excelExport() || !view())
        return;
    QWidget *shownIn = view()->window();
    windowed->exportExcel(action->excelExport(), sender, shownIn->windowTitle(),
                          qobject_cast<Platform::Window *>(shownIn));
}

void VKTPreviewableEntitiesArea::deleteSelection(QObject *sender)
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

void VKTPreviewableEntitiesArea::insertNewline()
{
    if (m_delegate)
        m_delegate->didChooseEntities(this, selectedEntities());
}

bool VKTPreviewableEntitiesArea::keyDown(QKeyEvent *event)
{
    const QString text = event->text();
    if (text.size() != 1)
        return false;
    switch (text.at(0).unicode()) {
    case 3:
    case 13:
        insertNewline();
        return true;
    case 8:
    case 127:
        deleteSelection(nullptr);
        return true;
    default:
        return false;
    }
}

bool VKTPreviewableEntitiesArea::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    if (action == u"delete:"_s || action == u"deleteBackward:"_s || action == u"deleteForward:"_s)
        return !selectedEntities().isEmpty();
    if (action == u"report:"_s)
        return hasReportPresenter();
    return VKTArea::validateUserInterfaceItem(item);
}

// --- Inner lists and the filter editor -------------------------------------------------------

void VKTPreviewableEntitiesArea::entitiesAreaDidFinishLoadingEntities(VKTEntitiesArea *area)
{
    // The host hears every load of either list (a change of the data, of the list's own filters
    // or of its query term): entities() answers from the plain list while the preview list may
    // be the one shown, and neither is sure to finish first.
    if (m_delegate && lists().contains(area))
        m_delegate->previewableEntitiesAreaDidFinishLoadingEntities(this);
}

void VKTPreviewableEntitiesArea::didDoubleClickEntity(VKTEntitiesArea *, VKTEntity *entity)
{
    if (m_delegate && entity)
        m_delegate->didChooseEntities(this, { entity });
}

void VKTPreviewableEntitiesArea::didChangeSelectedEntities(VKTEntitiesArea *,
                                                           const QList<VKTEntity *> &entities)
{
    if (m_delegate)
        m_delegate->didChangeSelectedEntities(this, entities);
}

void VKTPreviewableEntitiesArea::didEnableConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{
    updateQueries();
}

void VKTPreviewableEntitiesArea::didDisableConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{
    updateQueries();
}

void VKTPreviewableEntitiesArea::didRemoveConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &filter)
{
    VKTGlobalFilterEditing::removeGlobalFilter(m_projectController, filter);
}

// --- Saved state ---------------------------------------------------------------------------

std::optional<QVariantMap> VKTPreviewableEntitiesArea::stateDataForRestoration() const
{
    QVariantMap state = VKTArea::stateDataForRestoration().value_or(QVariantMap());
    state.insert(u"ResultType"_s, VKTResultTypeToDictionary(m_resultType));
    if (m_searchString)
        state.insert(u"SearchString"_s, *m_searchString);
    const QString sortBy = sortByColumn();
    if (!sortBy.isEmpty())
        state.insert(u"SortByColumn"_s, sortBy);
    state.insert(u"SortAscending"_s, sortAscending());
    if (m_entitiesAreaHost) {
        if (const auto host = m_entitiesAreaHost->stateDataForRestoration())
            state.insert(u"AreaHost"_s, *host);
    }
    state.insert(u"ViewMode"_s, QVariant::fromValue<quint64>(m_viewMode));
    return state;
}

void VKTPreviewableEntitiesArea::restoreStateWithData(const QVariantMap &data)
{
    const QVariant type = data.value(u"ResultType"_s);
    if (type.typeId() != QMetaType::QVariantMap
        || !VKTResultTypeEquals(VKTResultTypeFromDictionary(type.toMap()), m_resultType))
        return;
    const auto warn = [](const QString &key) {
        TAVREL_LOG(lcEntityListsUI, Warning).noquote()
            << u"Ignoring saved %1 of a previewable list: not of the expected kind"_s.arg(key);
    };
    if (data.contains(u"SearchString"_s)) {
        const QVariant value = data.value(u"SearchString"_s);
        if (value.typeId() == QMetaType::QString) {
            setSearchString(value.toString());
            updateQueries();
        } else {
            warn(u"SearchString"_s);
        }
    }
    if (data.contains(u"SortByColumn"_s)) {
        const QVariant value = data.value(u"SortByColumn"_s);
        if (value.typeId() == QMetaType::QString
            && VKTEntitiesColumns::isColumnIdentifier(value.toString()))
            setSortByColumn(value.toString());
        else
            warn(u"SortByColumn"_s);
    }
    if (data.contains(u"SortAscending"_s)) {
        const QVariant value = data.value(u"SortAscending"_s);
        if (value.canConvert<bool>() && value.typeId() != QMetaType::QString)
            setSortAscending(value.toBool());
        else
            warn(u"SortAscending"_s);
    }
    updateSortButton();
    if (data.contains(u"AreaHost"_s)) {
        const QVariant value = data.value(u"AreaHost"_s);
        if (value.typeId() == QMetaType::QVariantMap && m_entitiesAreaHost)
            m_entitiesAreaHost->restoreStateWithData(value.toMap());
        else if (value.typeId() != QMetaType::QVariantMap)
            warn(u"AreaHost"_s);
    }
    if (data.contains(u"ViewMode"_s)) {
        bool ok = false;
        const qulonglong mode = data.value(u"ViewMode"_s).toULongLong(&ok);
        if (ok && mode <= 1)
            setViewMode(mode);
        else
            warn(u"ViewMode"_s);
    }
    updateViewMode();
}
