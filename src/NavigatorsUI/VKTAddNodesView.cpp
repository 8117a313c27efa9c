#include "NavigatorsUI/VKTAddNodesView.h"

#include "Areas/VKTAreaHost.h"
#include "Areas/VKTBoxArea.h"
#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTInterfaceColor.h"
#include "EntityLists/VKTEntitiesFilterTerms.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/Views/WZValidatedButton.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "NavigatorsUI/VKTManagerWindowSupport.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/Predicate.h"
#include "PreviewsUI/VKTEntityPreviewArea.h"
#include "ProjectController/VKTProjectController.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString addNodesString(const char *text)
{
    return QCoreApplication::translate("VKTAddNodesView_", text);
}

QString defaultString(const char *text)
{
    return VKTLocalization::VKTLocalizedString(text, QString::fromUtf8(text));
}

template<class T> T *requiredParameter(T *value, const char *name)
{
    TAVREL_ASSERT(value != nullptr, Platform::invalidParameterMessage(name));
    return value;
}

} // namespace

VKTAddNodesViewDelegate::~VKTAddNodesViewDelegate() = default;

VKTAddNodesView::VKTAddNodesView(const QRect &frame, VKTNetwork *network,
                                 VKTProjectController *projectController, QWidget *parent)
    : Platform::View(parent)
    , m_network(requiredParameter(network, "network"))
    , m_projectController(requiredParameter(projectController, "projectController"))
{
    setGeometry(frame);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, VKTInterfaceColor::windowBackground());
    setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(6);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);

    m_titleLabel = new QLabel(addNodesString("Add Nodes"), this);
    QFont bold = small;
    bold.setBold(true);
    m_titleLabel->setFont(bold);
    QPalette titlePalette = m_titleLabel->palette();
    titlePalette.setColor(QPalette::WindowText, VKTInterfaceColor::titleLabel());
    m_titleLabel->setPalette(titlePalette);
    m_titleLabel->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(m_titleLabel);

    auto *typeRow = new QHBoxLayout;
    typeRow->setContentsMargins(8, 0, 8, 0);
    m_entityTypeLabel = new QLabel(addNodesString("Type:"), this);
    m_entityTypeLabel->setFont(small);
    typeRow->addWidget(m_entityTypeLabel);
    m_entityTypeButton = new QComboBox(this);
    m_entityTypeButton->setObjectName(u"EntityTypeButton"_s);
    m_entityTypeButton->setFont(small);
    typeRow->addWidget(m_entityTypeButton, 1);
    layout->addLayout(typeRow);

    const struct
    {
        const char *title;
        VKTResultType type;
        bool previewShown;
    } kinds[] = {
        { "Documents", VKTResultTypeWithEntityType(3), true },
        { "Quotations", VKTResultTypeWithEntityType(6), true },
        { "Codes", VKTResultTypeWithEntityType(8), true },
        { "Memos", VKTResultTypeWithEntityType(7), true },
        { "Networks", VKTResultTypeWithEntityType(12), false },
        { "Document Groups", VKTResultTypeWithItemEntityType(3), false },
        { "Code Groups", VKTResultTypeWithItemEntityType(8), false },
        { "Memo Groups", VKTResultTypeWithItemEntityType(7), false },
        { "Network Groups", VKTResultTypeWithItemEntityType(12), false },
    };
    QPointer<VKTAddNodesView> weak(this);
    // Only what has no node in this network yet.
    const std::optional<Platform::Predicate> withoutNode = Platform::Predicate::parse(
        u"NONE nodes.network == %@"_s, { Platform::objectVariant(m_network) });
    TAVREL_ASSERT(withoutNode.has_value(), u"Cannot create the add-nodes predicate"_s);

    // The root first, so each area made below is owned by the tree as soon as it joins it.
    auto *box = new VKTBoxArea;
    box->setBorderColor(Qt::lightGray);
    m_rootArea = box;
    m_tabArea = new VKTTabArea;
    m_tabArea->setStyle(2);
    box->addArea(m_tabArea);
    const auto context = m_projectController->managedObjectContext();
    for (const auto &kind : kinds) {
        m_entityTypeButton->addItem(defaultString(kind.title));
        m_resultTypes.append(kind.type);
        Kind parts;
        auto *split = new VKTSplitArea;
        split->setVertical(false);
        m_tabArea->addArea(split);
        parts.split = split;
        parts.filterEditor = VKTGlobalFilterEditing::makeFilterEditor(context, true);
        parts.filterEditor->setDelegate(this);
        parts.filterEditor->setCollapsible(true);
        split->addArea(parts.filterEditor);
        parts.list = new VKTEntitiesArea(kind.type, m_projectController, 1, true, false, Qt::white);
        parts.list->setFilterPredicate(*withoutNode);
        parts.list->setDelegate(this);
        parts.list->setPriorityIndex(10);
        split->addArea(parts.list);
        // Every change of a list's selection, the user's or a caller's.
        WZObservations::addObservationWithObject(
            parts.list.data(), parts.list.data(), u"selectedEntities"_s,
            WZKeyValueObservingOptionEqualCheck,
            [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
                if (weak)
                    weak->selectionDidChange();
            },
            this);
        parts.preview = new VKTEntityPreviewArea(
            m_projectController ? m_projectController->weak_from_this().lock() : nullptr, true,
            true, true, false, Qt::white);
        VKTArea *previewHost = VKTManagerWindowSupport::makePreviewHostArea(parts.preview);
        previewHost->setMinSize(QSizeF(200, 100));
        previewHost->setCollapsible(true);
        split->addArea(previewHost);
        if (!kind.previewShown)
            split->collapseArea(previewHost, true);
        m_kinds.append(parts);
    }
    m_areaHost = new VKTAreaHost(QRect(0, 0, frame.width() + 2, 300), this);
    m_areaHost->setArea(m_rootArea);
    // The host runs one point past both edges.
    auto *hostRow = new QHBoxLayout;
    hostRow->setContentsMargins(-1, 0, -1, 0);
    hostRow->addWidget(m_areaHost);
    layout->addLayout(hostRow, 1);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(8, 0, 8, 0);
    buttonRow->addStretch(1);
    m_addNodesButton = new WZValidatedButton(addNodesString("Add"), this);
    m_addNodesButton->setObjectName(u"AddNodesButton"_s);
    m_addNodesButton->setMinimumWidth(90);
    m_addNodesButton->setToolTip(
        addNodesString("Add nodes for the selected entities to the network."));
    m_addNodesButton->setTarget(this);
    m_addNodesButton->setAction(u"addNodes:"_s);
    buttonRow->addWidget(m_addNodesButton);
    layout->addLayout(buttonRow);

    addActionHandler(u"addNodes:"_s, [weak](QObject *) {
        if (weak)
            weak->addNodes();
    });
    addActionHandler(u"selectEntityType:"_s, [weak](QObject *) {
        if (weak)
            weak->selectEntityType();
    });
    QObject::connect(m_entityTypeButton, &QComboBox::activated, this, [weak] {
        if (weak)
            weak->selectEntityType();
    });
    m_globalFiltersToken
        = VKTGlobalFilterEditing::observeGlobalFilters(m_projectController, [weak] {
              if (weak)
                  weak->updateConcreteEntityFilters();
          });
    updateConcreteEntityFilters();
}

VKTAddNodesView::~VKTAddNodesView()
{
    if (m_globalFiltersToken)
        Platform::NotificationCenter::defaultCenter().removeObserver(m_globalFiltersToken);
    for (const Kind &kind : std::as_const(m_kinds)) {
        if (kind.list) {
            WZObservations::removeAllObservationsForContext(kind.list.data(), this);
            kind.list->setDelegate(nullptr);
        }
        if (kind.filterEditor)
            kind.filterEditor->setDelegate(nullptr);
    }
    if (m_areaHost)
        m_areaHost->setArea(nullptr);
    delete m_rootArea.data();
}

VKTEntitiesArea *VKTAddNodesView::entitiesArea(qsizetype index) const
{
    return index >= 0 && index < m_kinds.size() ? m_kinds.at(index).list.data() : nullptr;
}

VKTConcreteEntityFilterEditorArea *VKTAddNodesView::globalFilterEditorArea(qsizetype index) const
{
    return index >= 0 && index < m_kinds.size() ? m_kinds.at(index).filterEditor.data() : nullptr;
}

VKTEntityPreviewArea *VKTAddNodesView::previewArea(qsizetype index) const
{
    return index >= 0 && index < m_kinds.size() ? m_kinds.at(index).preview.data() : nullptr;
}

qsizetype VKTAddNodesView::chosenKind() const
{
    const int index = m_entityTypeButton->currentIndex();
    return index >= 0 && index < m_kinds.size() ? index : -1;
}

void VKTAddNodesView::selectEntityType()
{
    const qsizetype index = chosenKind();
    if (index < 0) {
        Platform::Application::shared().beep();
        return;
    }
    if (VKTArea *split = m_kinds.at(index).split)
        split->makeAreaVisible();
    if (m_addNodesButton)
        m_addNodesButton->validateButton();
}

void VKTAddNodesView::addNodes()
{
    const qsizetype index = chosenKind();
    const QList<VKTEntity *> selected = index >= 0 && m_kinds.at(index).list
        ? m_kinds.at(index).list->selectedEntities()
        : QList<VKTEntity *>();
    if (selected.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    if (m_delegate)
        m_delegate->addNodesViewDidChooseNodesForEntities(this, selected);
}

bool VKTAddNodesView::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    if (item.action() != u"addNodes:"_s)
        return true;
    const qsizetype index = chosenKind();
    return index >= 0 && m_kinds.at(index).list
        && !m_kinds.at(index).list->selectedEntities().isEmpty();
}

// --- Filters -----------------------------------------------------------------------------------

void VKTAddNodesView::updateConcreteEntityFilters()
{
    const QList<VKTEntityFilterPointer> &global = m_projectController->globalFilters();
    for (qsizetype i = 0; i < m_kinds.size(); ++i)
        m_kinds[i].filters = global.isEmpty()
            ? QList<VKTConcreteEntityFilterPointer>()
            : VKTEntitiesFilterTerms::concreteEntityFilters(global, m_resultTypes.at(i));
    updateGlobalFilterEditorArea();
    updateQueries();
}

void VKTAddNodesView::updateGlobalFilterEditorArea()
{
    for (const Kind &kind : std::as_const(m_kinds))
        VKTGlobalFilterEditing::showFilters(
            kind.filterEditor, qobject_cast<VKTSplitArea *>(kind.split.data()), kind.filters);
}

void VKTAddNodesView::updateQueries()
{
    for (qsizetype i = 0; i < m_kinds.size(); ++i) {
        const Kind &kind = m_kinds.at(i);
        if (!kind.list)
            continue;
        const VKTConcreteEntityFilterEditorArea *editor = kind.filterEditor;
        const VKTEphemeralQueryTerms terms = VKTEntitiesFilterTerms::enabledFilterTerms(
            m_resultTypes.at(i), kind.filters,
            [editor](const VKTConcreteEntityFilterPointer &filter) {
                return !editor || editor->isEnableOfConcreteEntityFilter(filter);
            });
        kind.list->setFilterQueryTerm(
            VKTEntitiesFilterTerms::combinedTerm(m_resultTypes.at(i), terms, nullptr));
    }
}

void VKTAddNodesView::updatePreviewAreas()
{
    for (const Kind &kind : std::as_const(m_kinds)) {
        if (!kind.preview || !kind.list)
            continue;
        VKTEntity *shown = nullptr;
        int previewables = 0;
        for (VKTEntity *entity : kind.list->selectedEntities()) {
            if (VKTManagerWindowSupport::isPreviewableEntity(entity)) {
                shown = entity;
                ++previewables;
            }
        }
        kind.preview->setEntity(previewables == 1 ? shown : nullptr);
    }
}

void VKTAddNodesView::didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *,
                                                    const VKTConcreteEntityFilterPointer &)
{
    updateQueries();
}

void VKTAddNodesView::didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *,
                                                     const VKTConcreteEntityFilterPointer &)
{
    updateQueries();
}

void VKTAddNodesView::didRemoveConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *,
                                                    const VKTConcreteEntityFilterPointer &filter)
{
    // The project's change notice brings every kind along.
    VKTGlobalFilterEditing::removeGlobalFilter(m_projectController, filter);
}

// --- Lists -------------------------------------------------------------------------------------

void VKTAddNodesView::didDoubleClickEntity(VKTEntitiesArea *area, VKTEntity *)
{
    // The whole selection, not only the row clicked.
    const QList<VKTEntity *> selected = area ? area->selectedEntities() : QList<VKTEntity *>();
    if (selected.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    if (m_delegate)
        m_delegate->addNodesViewDidChooseNodesForEntities(this, selected);
}

void VKTAddNodesView::selectionDidChange()
{
    updatePreviewAreas();
    if (m_addNodesButton)
        m_addNodesButton->validateButton();
}

// --- State -------------------------------------------------------------------------------------

std::optional<QVariantMap> VKTAddNodesView::stateDataForRestoration() const
{
    QVariantMap state;
    if (m_areaHost)
        if (const std::optional<QVariantMap> host = m_areaHost->stateDataForRestoration())
            state.insert(u"AreaHost"_s, *host);
    return state;
}

void VKTAddNodesView::restoreStateWithData(const QVariantMap &data)
{
    const QVariant host = data.value(u"AreaHost"_s);
    if (m_areaHost && host.typeId() == QMetaType::QVariantMap)
        m_areaHost->restoreStateWithData(host.toMap());
}

void VKTAddNodesView::markRestorableStateInvalid()
{
    VKTRestorable::markRestorableStateInvalid(this);
}
