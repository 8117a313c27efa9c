// The one-line filter pane: a box and "Global Filter" while a filter is active.

#include "QueryEditorsUI/VKTCompactFilterArea.h"

#include "Common/NSString+VKTLocalization.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Platform/AppKit/ControlPrototype.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/ObjectClass.h"
#include "QueryEditorsUI/QueryEditorsUILogging.h"
#include "QueryEditorsUI/VKTConcreteEntityFilterEditorArea.h"
#include "QueryEditorsUI/VKTFilterAreaRules_p.h"

#include <QCheckBox>

#include <limits>

using namespace Qt::StringLiterals;

namespace {
void *const compactFilterObservationContext = const_cast<void **>(&compactFilterObservationContext);
} // namespace

VKTCompactFilterAreaDelegate::~VKTCompactFilterAreaDelegate() = default;
void VKTCompactFilterAreaDelegate::compactFilterAreaDidEnableFilter(VKTCompactFilterArea *) { }
void VKTCompactFilterAreaDelegate::compactFilterAreaDidDisableFilter(VKTCompactFilterArea *) { }
void VKTCompactFilterAreaDelegate::compactFilterAreaDidRemoveFilter(VKTCompactFilterArea *) { }

const Platform::ObjectClass &VKTCompactFilterArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTCompactFilterArea>(u"VKTCompactFilterArea"_s).build();
    return info;
}

VKTCompactFilterArea::VKTCompactFilterArea(QObject *parent)
    : VKTArea(QString(), parent)
{
    setMinSize(QSizeF(200, 21));
    setMaxSize(QSizeF(std::numeric_limits<double>::max(), 21));
    addActionHandler(u"changedEnabled:"_s, [this](QObject *sender) { changedEnabled(sender); });
}

VKTCompactFilterArea::~VKTCompactFilterArea()
{
    WZObservations::removeAllObservationsForContext(this, compactFilterObservationContext);
    if (m_ruleEditor)
        m_ruleEditor->setDelegate(nullptr);
}

void VKTCompactFilterArea::setFilterActive(bool active)
{
    if (m_filterActive == active)
        return;
    m_filterActive = active;
    if (m_ruleEditor)
        updateRules();
}

void VKTCompactFilterArea::loadView()
{
    const auto [view, editor]
        = VKTFilterAreaRules::makeRuleEditorView(this, false, m_filterRemovable);
    m_ruleEditor = editor;
    setView(view);
    const QPointer<VKTCompactFilterArea> self(this);
    VKTFilterAreaRules::observeRowCount(
        this, editor,
        [self] {
            if (self)
                self->updateSizes();
        },
        compactFilterObservationContext);
    updateRules();
    updateSizes();
}

void VKTCompactFilterArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    WZObservations::removeAllObservationsForContext(this, compactFilterObservationContext);
    if (m_ruleEditor)
        m_ruleEditor->setDelegate(nullptr);
}

VKTRuleCriterionList VKTCompactFilterArea::criteriaForCompactMode()
{
    auto title = VKTRuleCriterion::criterionWithTitle(
        VKTLocalization::VKTLocalizedString("Global Filter", u"Global Filter"_s));
    title->setShowAsOption(false);
    return { VKTConcreteEntityFilterEditorArea::enabledCriterionWithChildCriteria({ title }) };
}

bool VKTCompactFilterArea::updateRules()
{
    TAVREL_LOG(lcQueryEditorsUI, Info).noquote()
        << u"Update rules: active: %1"_s.arg(m_filterActive ? 1 : 0);
    if (m_updatingRules || !m_ruleEditor)
        return false;
    m_updatingRules = true;
    VKTRuleList rules;
    if (m_filterActive) {
        VKTRulePtr rule = m_ruleEditor->rules().isEmpty() ? nullptr : m_ruleEditor->rules().first();
        if (!rule) {
            rule = std::make_shared<VKTRule>();
            rule->setBackgroundColor(m_backgroundColor);
            const VKTRuleCriterionList criteria = criteriaForCompactMode();
            rule->setCriteria(criteria);
            rule->setSelectedCriteria(criteria.first()->defaultSelectedCriteria());
        }
        rules.append(rule);
    }
    m_allRules = VKTFilterAreaRules::withChildRules(rules);
    m_ruleEditor->setRules(rules);
    m_ruleEditor->setShowResultCount(false);
    m_ruleEditor->setShowRemoveRule(m_filterRemovable);
    m_updatingRules = false;
    return false;
}

void VKTCompactFilterArea::updateSizes()
{
    VKTFilterAreaRules::fitToRules(*this, m_ruleEditor);
}

void VKTCompactFilterArea::willUpdateView(VKTRuleEditor &, Platform::ControlView &view,
                                          const VKTRuleCriterionPtr &criterion,
                                          const VKTRulePtr &rule)
{
    if (!VKTFilterAreaRules::isEnableBoxToUpdate(view, criterion, rule))
        return;
    if (QCheckBox *box = view.checkBox(); box && box->isChecked() != m_filterEnabled)
        box->setChecked(m_filterEnabled);
    VKTFilterAreaRules::tagEnableBox(view, m_allRules, rule, this);
}

void VKTCompactFilterArea::changedEnabled(QObject *sender)
{
    Platform::ControlView *view = VKTFilterAreaRules::currentEnableBox(sender, m_allRules);
    if (!view)
        return;
    m_filterEnabled = view->checkBox()->isChecked();
    if (!m_delegate)
        return;
    if (m_filterEnabled)
        m_delegate->compactFilterAreaDidEnableFilter(this);
    else
        m_delegate->compactFilterAreaDidDisableFilter(this);
}

bool VKTCompactFilterArea::canAddRuleAfterRule(VKTRuleEditor &, const VKTRulePtr &)
{
    return false;
}

bool VKTCompactFilterArea::canRemoveRule(VKTRuleEditor &, const VKTRulePtr &)
{
    return true;
}

void VKTCompactFilterArea::removeRule(VKTRuleEditor &, const VKTRulePtr &)
{
    if (m_delegate)
        m_delegate->compactFilterAreaDidRemoveFilter(this);
}

std::optional<bool> VKTCompactFilterArea::canEmbedInRule(VKTRuleEditor &, const VKTRulePtr &)
{
    return false;
}

QVariant VKTCompactFilterArea::resultCountOfRule(VKTRuleEditor &, const VKTRulePtr &)
{
    return QVariant();
}
