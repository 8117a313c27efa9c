#include "EntityListsUI/VKTEntitySubsetSelectionArea.h"

#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTInterfaceColor.h"
#include "EntityLists/VKTEntitiesFilterTerms.h"
#include "EntityListsUI/EntityListsUILogging.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;
using VKTLocalization::VKTLocalizedString;

namespace {

QString subsetText(const char *english)
{
    return VKTLocalizedString(english, QString::fromUtf8(english));
}

QFrame *subsetSeparator(QWidget *parent)
{
    auto *separator = new QFrame(parent);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Plain);
    separator->setFixedHeight(1);
    separator->setStyleSheet(u"color: rgba(0, 0, 0, 60);"_s);
    return separator;
}

} // namespace

VKTEntitySubsetSelectionAreaDelegate::~VKTEntitySubsetSelectionAreaDelegate() = default;

const Platform::ObjectClass &VKTEntitySubsetSelectionArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTEntitySubsetSelectionArea>(
              u"VKTEntitySubsetSelectionArea"_s)
              .readOnly(u"entitiesArea"_s, &VKTEntitySubsetSelectionArea::entitiesArea)
              .readOnly(u"entities"_s, &VKTEntitySubsetSelectionArea::entities)
              .readOnly(u"selectedEntities"_s, &VKTEntitySubsetSelectionArea::selectedEntities)
              .affecting(u"entities"_s, { u"entitiesArea.entities"_s })
              .affecting(u"selectedEntities"_s, { u"entitiesArea.checkedEntities"_s })
              .build();
    return info;
}

std::pair<QString, QString>
VKTEntitySubsetSelectionArea::textsForResultType(const VKTResultType &type)
{
    switch (type.entityType) {
    case 3:
        return { subsetText("Search Documents"), subsetText("No Documents") };
    case 6:
        return { subsetText("Search Quotations"), subsetText("No Quotations") };
    case 7:
        return { subsetText("Search Memos"), subsetText("No Memos") };
    case 8:
        return { subsetText("Search Codes"), subsetText("No Codes") };
    case 10:
        return { subsetText("Search Relations"), QString() };
    case 12:
        return { subsetText("Search Networks"), subsetText("No Networks") };
    case 11:
        switch (type.itemEntityType) {
        case 3:
            return { subsetText("Search Document Groups"), subsetText("No Groups") };
        case 7:
            return { subsetText("Search Memo Groups"), subsetText("No Groups") };
        case 8:
            return { subsetText("Search Code Groups"), subsetText("No Groups") };
        case 12:
            return { subsetText("Search Network Groups"), subsetText("No Groups") };
        default:
            return {};
        }
    default:
        return {};
    }
}

VKTEntitySubsetSelectionArea::VKTEntitySubsetSelectionArea(const VKTResultType &resultType,
                                                           VKTProjectController *projectController)
    : m_resultType(resultType)
    , m_projectController(projectController)
{
    TAVREL_ASSERT(projectController != nullptr,
                  Platform::invalidParameterMessage("projectController"));
    if (projectController)
        m_context = projectController->managedObjectContext();
    setMinSize(QSizeF(200, 100));
    setCollapsible(true);
    QPointer<VKTEntitySubsetSelectionArea> weak(this);
    addActionHandler(u"search:"_s, [weak](QObject *) {
        if (weak)
            weak->search();
    });
    addActionHandler(u"selectAll:"_s, [weak](QObject *) {
        if (weak)
            weak->selectAll();
    });
    addActionHandler(u"deselectAll:"_s, [weak](QObject *) {
        if (weak)
            weak->deselectAll();
    });
}

VKTEntitySubsetSelectionArea::~VKTEntitySubsetSelectionArea()
{
    WZObservations::removeAllObservationsForContext(this, this);
    if (m_globalFiltersToken)
        Platform::NotificationCenter::defaultCenter().removeObserver(m_globalFiltersToken);
    if (m_entitiesArea)
        m_entitiesArea->setDelegate(nullptr);
    if (m_filterEditor)
        m_filterEditor->setDelegate(nullptr);
}

void VKTEntitySubsetSelectionArea::setPlaceholderString(const QString &string)
{
    m_placeholderString = string;
    if (m_entitiesArea)
        m_entitiesArea->setPlaceholderString(string);
}

QList<VKTEntity *> VKTEntitySubsetSelectionArea::entities() const
{
    return m_entitiesArea ? m_entitiesArea->entities() : QList<VKTEntity *>();
}

QList<VKTEntity *> VKTEntitySubsetSelectionArea::selectedEntities() const
{
    return m_entitiesArea ? m_entitiesArea->checkedEntities() : QList<VKTEntity *>();
}

void VKTEntitySubsetSelectionArea::setSelectedEntities(const QList<VKTEntity *> &entities)
{
    if (m_entitiesArea)
        m_entitiesArea->setCheckedEntities(entities);
}

QList<VKTEntity *> VKTEntitySubsetSelectionArea::selectedEntitiesForContextMenu() const
{
    return m_entitiesArea ? m_entitiesArea->selectedEntitiesForContextMenu() : QList<VKTEntity *>();
}

Platform::Menu *VKTEntitySubsetSelectionArea::contextMenu() const
{
    return m_entitiesArea ? m_entitiesArea->contextMenu() : nullptr;
}

void VKTEntitySubsetSelectionArea::setContextMenu(Platform::Menu *menu)
{
    (void)view();
    m_entitiesArea->setContextMenu(menu);
}

void VKTEntitySubsetSelectionArea::scrollToEntity(VKTEntity *entity)
{
    if (m_entitiesArea)
        m_entitiesArea->scrollToEntity(entity);
}

void VKTEntitySubsetSelectionArea::scrollToEntities(const QList<VKTEntity *> &entities)
{
    if (m_entitiesArea)
        m_entitiesArea->scrollToEntities(entities);
}

void VKTEntitySubsetSelectionArea::loadView()
{
    const auto [searchText, emptyText] = textsForResultType(m_resultType);
    const QString placeholder = m_placeholderString.isNull() ? emptyText : m_placeholderString;
    TAVREL_ASSERT(!searchText.isEmpty() && !placeholder.isEmpty(),
                  u"Unsupported result type: %1"_s.arg(NSStringFromVKTResultType(m_resultType)));

    auto *root = new Platform::View();
    root->resize(200, 200);
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(0);

    auto *searchRow = new QWidget(root);
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(7, 0, 7, 0);
    auto *field = new VKTNonAnimatedSearchField(searchRow);
    field->setObjectName(u"SearchField"_s);
    field->setFixedHeight(19);
    field->setText(m_searchString.value_or(QString()));
    field->setPlaceholderText(searchText);
    QFont font = field->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    field->setFont(font);
    QPointer<VKTEntitySubsetSelectionArea> weak(this);
    QObject::connect(field, &QLineEdit::textEdited, this, [weak] {
        if (weak)
            weak->search();
    });
    m_searchField = field;
    searchLayout->addWidget(field);
    layout->addWidget(searchRow);
    layout->addSpacing(4);
    layout->addWidget(subsetSeparator(root));

    m_filterEditor = VKTGlobalFilterEditing::makeFilterEditor(m_context, true);
    m_filterEditor->setDelegate(this);
    m_filterEditor->setCollapsible(true);
    m_entitiesArea = new VKTEntitiesArea(m_resultType, m_projectController, 2, true, false,
                                         VKTInterfaceColor::white());
    m_entitiesArea->setPlaceholderString(placeholder);
    m_entitiesArea->setDelegate(this);
    m_entitiesArea->setAreaIdentifier(areaIdentifier());
    m_splitArea = new VKTSplitArea();
    m_splitArea->setVertical(false);
    m_splitArea->setSeparatorLevel(2);
    m_splitArea->addArea(m_filterEditor);
    m_splitArea->addArea(m_entitiesArea);
    m_entitiesAreaHost = new VKTAreaHost(QRect(0, 0, 200, 120), root);
    m_entitiesAreaHost->setArea(m_splitArea);
    layout->addWidget(m_entitiesAreaHost, 1);
    layout->addWidget(subsetSeparator(root));
    layout->addSpacing(4);

    auto *buttons = new QWidget(root);
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(7, 0, 7, 0);
    buttonLayout->setSpacing(8);
    m_allButton = new QPushButton(subsetText("All"), buttons);
    m_allButton->setToolTip(subsetText("Select All Entities"));
    m_noneButton = new QPushButton(subsetText("None"), buttons);
    m_noneButton->setToolTip(subsetText("Deselect All Entities"));
    for (QPushButton *button : { m_allButton.data(), m_noneButton.data() }) {
        button->setFixedHeight(18);
        button->setFont(font);
        buttonLayout->addWidget(button, 1);
    }
    QObject::connect(m_allButton, &QPushButton::clicked, this, [weak] {
        if (weak)
            weak->selectAll();
    });
    QObject::connect(m_noneButton, &QPushButton::clicked, this, [weak] {
        if (weak)
            weak->deselectAll();
    });
    layout->addWidget(buttons);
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
    updateSizes();
    updateConcreteEntityFilters();
    updateQueries();
    updateGlobalFilterEditorArea();
}

void VKTEntitySubsetSelectionArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    WZObservations::removeAllObservationsForContext(this, this);
    if (m_globalFiltersToken)
        Platform::NotificationCenter::defaultCenter().removeObserver(
            std::exchange(m_globalFiltersToken, 0));
    if (m_entitiesArea)
        m_entitiesArea->setDelegate(nullptr);
}

void VKTEntitySubsetSelectionArea::search()
{
    if (m_searchField)
        m_searchString = m_searchField->text();
    updateQueries();
    markRestorableStateInvalid();
}

void VKTEntitySubsetSelectionArea::selectAll()
{
    setSelectedEntities(entities());
}

void VKTEntitySubsetSelectionArea::deselectAll()
{
    setSelectedEntities({});
}

void VKTEntitySubsetSelectionArea::reset()
{
    if (m_entitiesArea)
        m_entitiesArea->setSelectedEntities({});
}

void VKTEntitySubsetSelectionArea::updateQueries()
{
    if (!m_entitiesArea)
        return;
    using namespace VKTEntitiesFilterTerms;
    const QList<VKTConcreteEntityFilterPointer> enabled
        = VKTGlobalFilterEditing::enabledFilters(m_filterEditor, m_filters);
    m_entitiesArea->setFilterQueryTerm(
        combinedTerm(m_resultType, enabledFilterTerms(m_resultType, enabled, {}),
                     searchTerm(m_resultType, m_queryTerm, m_searchString.value_or(QString()))));
}

void VKTEntitySubsetSelectionArea::updateConcreteEntityFilters()
{
    m_filters = m_projectController ? VKTEntitiesFilterTerms::concreteEntityFilters(
                    m_projectController->globalFilters(), m_resultType)
                                    : QList<VKTConcreteEntityFilterPointer>();
}

void VKTEntitySubsetSelectionArea::updateGlobalFilterEditorArea()
{
    VKTGlobalFilterEditing::showFilters(m_filterEditor, m_splitArea, m_filters);
}

void VKTEntitySubsetSelectionArea::updateSizes()
{
    if (!m_splitArea)
        return;
    // The insets, the search field, both separators and the button strip.
    const auto [min, max]
        = VKTGlobalFilterEditing::limitsAround(m_splitArea->minSize(), m_splitArea->maxSize(), 55);
    setMinSize(min);
    setMaxSize(max);
}

std::optional<QVariantMap> VKTEntitySubsetSelectionArea::stateDataForRestoration() const
{
    QVariantMap state = VKTArea::stateDataForRestoration().value_or(QVariantMap());
    if (m_searchString)
        state.insert(u"SearchString"_s, *m_searchString);
    if (m_entitiesAreaHost) {
        if (const auto host = m_entitiesAreaHost->stateDataForRestoration())
            state.insert(u"AreaHost"_s, *host);
    }
    return state;
}

void VKTEntitySubsetSelectionArea::restoreStateWithData(const QVariantMap &data)
{
    if (data.contains(u"SearchString"_s)) {
        const QVariant value = data.value(u"SearchString"_s);
        if (value.typeId() == QMetaType::QString) {
            m_searchString = value.toString();
            if (m_searchField)
                m_searchField->setText(*m_searchString);
            updateQueries();
        } else {
            TAVREL_LOG(lcEntityListsUI, Warning).noquote()
                << u"Ignoring saved SearchString of a subset chooser: not a text"_s;
        }
    }
    if (data.contains(u"AreaHost"_s)) {
        const QVariant value = data.value(u"AreaHost"_s);
        if (value.typeId() == QMetaType::QVariantMap && m_entitiesAreaHost)
            m_entitiesAreaHost->restoreStateWithData(value.toMap());
        else if (value.typeId() != QMetaType::QVariantMap)
            TAVREL_LOG(lcEntityListsUI, Warning).noquote()
                << u"Ignoring saved AreaHost of a subset chooser: not a dictionary"_s;
    }
}

void VKTEntitySubsetSelectionArea::entitiesAreaDidFinishLoadingEntities(VKTEntitiesArea *)
{
    if (m_delegate)
        m_delegate->entitySubsetSelectionAreaDidFinishLoadingEntities(this);
}

void VKTEntitySubsetSelectionArea::didDoubleClickEntity(VKTEntitiesArea *, VKTEntity *entity)
{
    if (m_delegate)
        m_delegate->didDoubleClickEntity(this, entity);
}

void VKTEntitySubsetSelectionArea::didChangeSelectedEntities(VKTEntitiesArea *,
                                                             const QList<VKTEntity *> &selected)
{
    if (m_delegate)
        m_delegate->didChangeSelectedEntities(this, selected);
}

void VKTEntitySubsetSelectionArea::didEnableConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{
    updateQueries();
}

void VKTEntitySubsetSelectionArea::didDisableConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{
    updateQueries();
}

void VKTEntitySubsetSelectionArea::didRemoveConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &filter)
{
    VKTGlobalFilterEditing::removeGlobalFilter(m_projectController, filter);
}
