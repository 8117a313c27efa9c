#include "WordFrequenciesUI/VKTWordFrequenciesEntitySelectionArea.h"

#include "Areas/VKTAreaHost.h"
#include "Areas/VKTTabArea.h"
#include "Common/VKTInterfaceColor.h"
#include "EntityListsUI/VKTGlobalFilterEditing.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/PopUpButton.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "WordFrequencies/VKTWordFrequenciesSupport.h"
#include "WordFrequenciesUI/WordFrequenciesUILogging.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// The observations of the hosted area's limits.
const void *const HostSizeContext = &HostSizeContext;

// Above the pop-up, the pop-up, below it and the separator.
constexpr double ChooserHeight = 38;

QFont smallSystemFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(Platform::systemFontSizeForControlSize(Platform::ControlSize::Small));
    return font;
}

const char *const KindTitles[]
    = { "Documents", "Quotations", "Codes", "Document Groups", "Code Groups" };

} // namespace

VKTWordFrequenciesEntitySelectionAreaDelegate::~VKTWordFrequenciesEntitySelectionAreaDelegate()
    = default;

const Platform::ObjectClass &VKTWordFrequenciesEntitySelectionArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTWordFrequenciesEntitySelectionArea>(
              u"VKTWordFrequenciesEntitySelectionArea"_s)
              .readOnly(u"resultType"_s, &VKTWordFrequenciesEntitySelectionArea::resultType)
              .readOnly(u"currentEntitiesArea"_s,
                        &VKTWordFrequenciesEntitySelectionArea::currentEntitiesArea)
              .readOnly(u"selectedEntities"_s,
                        &VKTWordFrequenciesEntitySelectionArea::selectedEntities)
              .affecting(u"selectedEntities"_s, { u"currentEntitiesArea.selectedEntities"_s })
              .build();
    return info;
}

QList<VKTResultType> VKTWordFrequenciesEntitySelectionArea::kinds()
{
    return { VKTResultTypeWithEntityType(VKTEntityTypeDocument),
             VKTResultTypeWithEntityType(VKTEntityTypeQuotation),
             VKTResultTypeWithEntityType(VKTEntityTypeTag),
             VKTResultTypeWithItemEntityType(VKTEntityTypeDocument),
             VKTResultTypeWithItemEntityType(VKTEntityTypeTag) };
}

VKTWordFrequenciesEntitySelectionArea::VKTWordFrequenciesEntitySelectionArea(
    VKTProjectController *projectController)
    : m_projectController(projectController)
    , m_resultType(kinds().first())
{ }

VKTWordFrequenciesEntitySelectionArea::~VKTWordFrequenciesEntitySelectionArea()
{
    WZObservations::removeAllObservationsForContext(this, HostSizeContext);
    // The lists may outlive the pane until they are released as orphans, and a list that ends
    // loading tells its delegate.
    for (const QPointer<VKTEntitySubsetSelectionArea> &area : std::as_const(m_entitiesAreas)) {
        if (area)
            area->setDelegate(nullptr);
    }
}

QList<VKTEntitySubsetSelectionArea *> VKTWordFrequenciesEntitySelectionArea::entitiesAreas() const
{
    QList<VKTEntitySubsetSelectionArea *> areas;
    for (const QPointer<VKTEntitySubsetSelectionArea> &area : m_entitiesAreas)
        areas.append(area.data());
    return areas;
}

void VKTWordFrequenciesEntitySelectionArea::loadView()
{
    auto *root = new WZView(Platform::Rect(0, 0, 200, 200));
    root->setBackgroundColor(VKTInterfaceColor::windowBackground());

    auto *label = new QLabel(VKTWordFrequenciesSupport::localized("Type:"), root);
    label->setFont(smallSystemFont());
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_entityTypeLabel = label;

    auto *button = new Platform::PopUpButton(root);
    button->setObjectName(u"EntityTypeButton"_s);
    button->setFont(smallSystemFont());
    for (const char *title : KindTitles)
        button->addItemWithTitle(VKTWordFrequenciesSupport::localized(title));
    button->selectItemAtIndex(0);
    QPointer<VKTWordFrequenciesEntitySelectionArea> weak(this);
    QObject::connect(button, &Platform::PopUpButton::itemChosen, this, [weak, button] {
        if (weak)
            weak->selectEntityType(button->indexOfSelectedItem());
    });
    m_entityTypeButton = button;

    auto *separator = new WZSeparator(root);
    separator->setLevel(2);
    separator->setFixedHeight(1);
    m_separator = separator;

    auto *host = new VKTAreaHost(QRect(0, 0, 200, 160), root);
    QList<VKTArea *> lists;
    for (const VKTResultType &kind : kinds()) {
        auto *list = new VKTEntitySubsetSelectionArea(kind, m_projectController);
        list->setDelegate(this);
        list->setPriorityIndex(10);
        m_entitiesAreas.append(list);
        lists.append(list);
    }
    m_currentEntitiesArea = m_entitiesAreas.first();
    auto *tabs = new VKTTabArea();
    tabs->setStyle(2);
    tabs->setAreas(lists);
    m_tabArea = tabs;
    host->setArea(tabs);
    m_entitiesAreaHost = host;

    // "H:|-8-[label]-8-[button]-8-|", "V:|-8-[button]-4-[separator(1)][host]|", the label on
    // the pop-up's line.
    auto *layout = new QGridLayout(root);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setHorizontalSpacing(0);
    layout->setVerticalSpacing(0);
    auto *chooser = new QHBoxLayout;
    chooser->setContentsMargins(8, 0, 8, 0);
    chooser->setSpacing(8);
    chooser->addWidget(label);
    chooser->addWidget(button, 1);
    layout->addLayout(chooser, 0, 0);
    layout->setRowMinimumHeight(1, 4);
    layout->addWidget(separator, 2, 0);
    layout->addWidget(host, 3, 0);
    layout->setRowStretch(3, 1);
    setView(root);

    WZObservations::addObservationWithObject(
        this, host, QStringList { u"area.minSize"_s, u"area.maxSize"_s },
        WZKeyValueObservingOptionEqualCheck,
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->updateSizes();
        },
        HostSizeContext);
    updateSizes();
}

void VKTWordFrequenciesEntitySelectionArea::updateSizes()
{
    VKTArea *hosted = m_entitiesAreaHost ? m_entitiesAreaHost->area() : nullptr;
    if (!hosted)
        return;
    const auto [min, max]
        = VKTGlobalFilterEditing::limitsAround(hosted->minSize(), hosted->maxSize(), ChooserHeight);
    setMinSize(min);
    setMaxSize(max);
}

QList<VKTEntity *> VKTWordFrequenciesEntitySelectionArea::selectedEntities() const
{
    return m_currentEntitiesArea ? m_currentEntitiesArea->selectedEntities() : QList<VKTEntity *>();
}

QList<VKTEntity *> VKTWordFrequenciesEntitySelectionArea::selectedEntitiesForContextMenu() const
{
    return m_currentEntitiesArea ? m_currentEntitiesArea->selectedEntitiesForContextMenu()
                                 : QList<VKTEntity *>();
}

Platform::Menu *VKTWordFrequenciesEntitySelectionArea::contextMenu() const
{
    return m_currentEntitiesArea ? m_currentEntitiesArea->contextMenu() : nullptr;
}

void VKTWordFrequenciesEntitySelectionArea::setContextMenu(Platform::Menu *menu)
{
    view();
    for (const QPointer<VKTEntitySubsetSelectionArea> &area : std::as_const(m_entitiesAreas)) {
        if (area)
            area->setContextMenu(menu);
    }
}

void VKTWordFrequenciesEntitySelectionArea::setCurrentIndex(int index)
{
    view();
    VKTEntitySubsetSelectionArea *area = m_entitiesAreas.value(index);
    if (!area)
        return;
    if (m_entityTypeButton && m_entityTypeButton->indexOfSelectedItem() != index)
        m_entityTypeButton->selectItemAtIndex(index);
    area->makeAreaVisible();
    const VKTResultType type = area->resultType();
    if (!(type == m_resultType))
        changeValueForKey(u"resultType"_s, [&] { m_resultType = type; });
    if (area != m_currentEntitiesArea)
        changeValueForKey(u"currentEntitiesArea"_s, [&] { m_currentEntitiesArea = area; });
}

void VKTWordFrequenciesEntitySelectionArea::selectEntityType(int index)
{
    if (index < 0 || index >= m_entitiesAreas.size()) {
        Platform::Application::shared().beep();
        return;
    }
    setCurrentIndex(index);
    markRestorableStateInvalid();
}

void VKTWordFrequenciesEntitySelectionArea::selectEntities(const QList<VKTEntity *> &entities)
{
    view();
    const QHash<QByteArray, QSet<VKTEntity *>> byType
        = VKTEntityGroupings::sortEntitiesByResultType(entities);
    int shown = -1;
    for (int index = 0; index < m_entitiesAreas.size(); ++index) {
        VKTEntitySubsetSelectionArea *area = m_entitiesAreas.at(index);
        if (!area)
            continue;
        const QSet<VKTEntity *> of
            = byType.value(VKTResultTypeBoxing::bytesWithResultType(area->resultType()));
        // In the order the caller gave them.
        QList<VKTEntity *> chosen;
        for (VKTEntity *entity : entities) {
            if (of.contains(entity) && !chosen.contains(entity))
                chosen.append(entity);
        }
        area->setSelectedEntities(chosen);
        area->scrollToEntities(chosen);
        if (!chosen.isEmpty())
            shown = index;
    }
    if (shown >= 0)
        setCurrentIndex(shown);
    else if (m_currentEntitiesArea)
        m_currentEntitiesArea->makeAreaVisible();
}

void VKTWordFrequenciesEntitySelectionArea::addNodes()
{
    const int index = m_entityTypeButton ? m_entityTypeButton->indexOfSelectedItem() : -1;
    VKTEntitySubsetSelectionArea *area = m_entitiesAreas.value(index);
    const QList<VKTEntity *> chosen = area ? area->selectedEntities() : QList<VKTEntity *>();
    if (chosen.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    if (m_delegate)
        m_delegate->didChooseEntities(this, chosen);
}

std::optional<QVariantMap> VKTWordFrequenciesEntitySelectionArea::stateDataForRestoration() const
{
    QVariantMap state = VKTArea::stateDataForRestoration().value_or(QVariantMap());
    const int index = m_entityTypeButton ? m_entityTypeButton->indexOfSelectedItem()
                                         : int(m_entitiesAreas.indexOf(m_currentEntitiesArea));
    if (index >= 0)
        state.insert(u"EntityType"_s, QVariant::fromValue<qulonglong>(quint64(index)));
    if (m_entitiesAreaHost) {
        if (const std::optional<QVariantMap> host = m_entitiesAreaHost->stateDataForRestoration())
            state.insert(u"AreaHost"_s, *host);
    }
    return state;
}

void VKTWordFrequenciesEntitySelectionArea::restoreStateWithData(const QVariantMap &data)
{
    view();
    const QVariant type = data.value(u"EntityType"_s);
    bool isNumber = false;
    const qlonglong index = type.toLongLong(&isNumber);
    // A number of the five kinds only: anything else comes from no pane of ours.
    if (isNumber && type.typeId() != QMetaType::QString && type.typeId() != QMetaType::Bool) {
        TAVREL_LOG(lcWordFrequenciesUI, Info).noquote() << u"entityTypeIndex: %1"_s.arg(index);
        if (index >= 0 && index < m_entitiesAreas.size())
            setCurrentIndex(int(index));
    }
    const QVariant host = data.value(u"AreaHost"_s);
    if (host.typeId() == QMetaType::QVariantMap && m_entitiesAreaHost)
        m_entitiesAreaHost->restoreStateWithData(host.toMap());
}
