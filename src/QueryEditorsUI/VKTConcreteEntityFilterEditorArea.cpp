// The filter pane: one rule per concrete entity filter (enable box, sentence with the entities'
// names in bold, "all"/"any" where a filter has several entities).

#include "QueryEditorsUI/VKTConcreteEntityFilterEditorArea.h"

#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Platform/AppKit/ControlPrototype.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/ParagraphStyle.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "QueryEditorsUI/VKTFilterAreaRules_p.h"

#include <QCheckBox>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

void *const filterEditorObservationContext = const_cast<void **>(&filterEditorObservationContext);

QString filterText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The titles by result kind: one group, several groups (prefix), one code, several codes.
struct FilterTitles
{
    const char *oneGroup;
    const char *groupsPrefix;
    const char *oneCode;
    const char *codesPrefix;
};

std::optional<FilterTitles> filterTitlesForResultType(const VKTResultType &r)
{
    switch (r.entityType) {
    case VKTEntityTypeDocument:
        return FilterTitles { "Filter documents in group %@", "Filter documents in", nullptr,
                              nullptr };
    case VKTEntityTypeQuotation:
        return FilterTitles { "Filter quotations of documents in group %@",
                              "Filter quotations of documents in",
                              "Filter quotations, which are coded with code %@",
                              "Filter quotations, which are coded with" };
    case VKTEntityTypeMemo:
        return FilterTitles { "Filter memos in group %@", "Filter memos in", nullptr, nullptr };
    case VKTEntityTypeTag:
        return FilterTitles { "Filter codes in group %@", "Filter codes in", nullptr, nullptr };
    case VKTEntityTypeNetwork:
        return FilterTitles { "Filter networks in group %@", "Filter networks in", nullptr,
                              nullptr };
    case VKTEntityTypeLink:
        if (r.linkType == VKTLinkTypeTagTag)
            return FilterTitles { "Filter links with codes in group %@",
                                  "Filter links with codes in", nullptr, nullptr };
        if (r.linkType == VKTLinkTypeQuotationQuotation)
            return FilterTitles { "Filter links with quotations of documents in group %@",
                                  "Filter links with quotations of documents in",
                                  "Filter links with quotations, which are coded with code %@",
                                  "Filter links with quotations, which are coded with" };
        break;
    default:
        break;
    }
    return std::nullopt;
}

std::optional<QColor> filterBackgroundForResultType(const VKTResultType &r)
{
    switch (r.entityType) {
    case VKTEntityTypeDocument:
        return VKTInterfaceColor::globalDocumentFilterBackground();
    case VKTEntityTypeQuotation:
        return VKTInterfaceColor::globalQuotationFilterBackground();
    case VKTEntityTypeMemo:
        return VKTInterfaceColor::globalMemoFilterBackground();
    case VKTEntityTypeTag:
        return VKTInterfaceColor::globalTagFilterBackground();
    case VKTEntityTypeNetwork:
        return VKTInterfaceColor::globalNetworkFilterBackground();
    default:
        return std::nullopt;
    }
}

} // namespace

VKTConcreteEntityFilterEditorAreaDelegate::~VKTConcreteEntityFilterEditorAreaDelegate() = default;
void VKTConcreteEntityFilterEditorAreaDelegate::didEnableConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{ }
void VKTConcreteEntityFilterEditorAreaDelegate::didDisableConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{ }
void VKTConcreteEntityFilterEditorAreaDelegate::didRemoveConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{ }
void VKTConcreteEntityFilterEditorAreaDelegate::didChangeConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{ }

const Platform::ObjectClass &VKTConcreteEntityFilterEditorArea::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTConcreteEntityFilterEditorArea>(
                                 u"VKTConcreteEntityFilterEditorArea"_s)
                                 .build();
    return info;
}

VKTConcreteEntityFilterEditorArea::VKTConcreteEntityFilterEditorArea(QObject *parent)
    : VKTArea(QString(), parent)
{
    setMinSize(QSizeF(200, 21));
    setMaxSize(QSizeF(std::numeric_limits<double>::max(), 21));
    addActionHandler(u"changedEnabled:"_s, [this](QObject *sender) { changedEnabled(sender); });
}

VKTConcreteEntityFilterEditorArea::~VKTConcreteEntityFilterEditorArea()
{
    stopObserving();
    if (m_ruleEditor)
        m_ruleEditor->setDelegate(nullptr);
}

void VKTConcreteEntityFilterEditorArea::setManagedObjectContext(
    Platform::ManagedObjectContext *context)
{
    m_context = context;
}

void VKTConcreteEntityFilterEditorArea::setBackgroundColor(const std::optional<QColor> &color)
{
    m_backgroundColor = color;
}

void VKTConcreteEntityFilterEditorArea::setCompact(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    if (m_ruleEditor)
        updateRules();
}

void VKTConcreteEntityFilterEditorArea::setConcreteEntityFilters(
    const QList<VKTConcreteEntityFilterPointer> &filters)
{
    bool equal = filters.size() == m_filters.size();
    for (qsizetype i = 0; equal && i < filters.size(); ++i)
        equal = filters[i] == m_filters[i]
            || (filters[i] && m_filters[i] && filters[i]->isEqual(*m_filters[i]));
    if (equal)
        return;
    m_filters = filters;
    if (m_ruleEditor)
        updateRules();
}

bool VKTConcreteEntityFilterEditorArea::isEnableOfConcreteEntityFilter(
    const VKTConcreteEntityFilterPointer &filter) const
{
    if (!filter)
        return true;
    for (const auto &[known, enabled] : m_enabledFlagValues) {
        if (known == filter || known->isEqual(*filter))
            return enabled;
    }
    return true;
}

void VKTConcreteEntityFilterEditorArea::setEnable(bool enable,
                                                  const VKTConcreteEntityFilterPointer &filter)
{
    if (!filter)
        return;
    for (auto &[known, enabled] : m_enabledFlagValues) {
        if (known == filter || known->isEqual(*filter)) {
            enabled = enable;
            return;
        }
    }
    m_enabledFlagValues.append({ filter, enable });
}

VKTConcreteEntityFilterPointer
VKTConcreteEntityFilterEditorArea::filterOfRule(const VKTRulePtr &rule)
{
    return rule ? rule->representedObject().value<VKTConcreteEntityFilterPointer>() : nullptr;
}

VKTRulePtr VKTConcreteEntityFilterEditorArea::ruleForConcreteEntityFilter(
    const VKTConcreteEntityFilterPointer &filter) const
{
    for (const VKTRulePtr &rule : m_allRules) {
        if (filterOfRule(rule) == filter)
            return rule;
    }
    return nullptr;
}

// --- View -------------------------------------------------------------------------------------

void VKTConcreteEntityFilterEditorArea::loadView()
{
    const auto [view, editor] = VKTFilterAreaRules::makeRuleEditorView(this, !m_compact, true);
    m_ruleEditor = editor;
    setView(view);

    const QPointer<VKTConcreteEntityFilterEditorArea> self(this);
    VKTFilterAreaRules::observeRowCount(
        this, editor,
        [self] {
            if (self)
                self->updateSizes();
        },
        filterEditorObservationContext);
    if (m_context) {
        if (const auto queries = VKTComputationQueries::queryContext(m_context)) {
            m_notificationTokens.append(Platform::NotificationCenter::defaultCenter().addObserver(
                VKTComputationQueryContextDidFinishComputation, queries.get(),
                [self](const Platform::Notification &) {
                    if (self && self->m_ruleEditor)
                        self->m_ruleEditor->reloadRules();
                },
                u"VKTConcreteEntityFilterEditorArea"_s));
        }
    }
    updateRules();
    updateSizes();
}

void VKTConcreteEntityFilterEditorArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    stopObserving();
    if (m_ruleEditor)
        m_ruleEditor->setDelegate(nullptr);
}

void VKTConcreteEntityFilterEditorArea::stopObserving()
{
    WZObservations::removeAllObservationsForContext(this, filterEditorObservationContext);
    for (quint64 token : std::as_const(m_notificationTokens))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_notificationTokens.clear();
}

void VKTConcreteEntityFilterEditorArea::updateSizes()
{
    VKTFilterAreaRules::fitToRules(*this, m_ruleEditor);
}

// --- Rules --------------------------------------------------------------------------------------

bool VKTConcreteEntityFilterEditorArea::updateRules()
{
    if (m_updatingRules || !m_ruleEditor)
        return false;
    m_updatingRules = true;
    const VKTRuleList old = m_ruleEditor->rules();
    VKTRuleList rules;
    for (qsizetype i = 0; i < m_filters.size(); ++i) {
        const VKTConcreteEntityFilterPointer &filter = m_filters[i];
        if (!filter)
            continue;
        VKTRulePtr rule;
        for (const VKTRulePtr &candidate : old) {
            if (filterOfRule(candidate) == filter) {
                rule = candidate;
                break;
            }
        }
        if (!rule) {
            rule = std::make_shared<VKTRule>();
            rule->setRepresentedObject(QVariant::fromValue(filter));
            rule->setBackgroundColor(m_backgroundColor);
        }
        updateRule(rule, filter, i);
        rules.append(rule);
    }
    m_allRules = VKTFilterAreaRules::withChildRules(rules);
    m_ruleEditor->setRules(rules);
    if (m_ruleEditor->showRemoveRule() != !m_compact)
        m_ruleEditor->setShowRemoveRule(!m_compact);
    if (m_ruleEditor->showResultCount() != !m_compact)
        m_ruleEditor->setShowResultCount(!m_compact);

    // Flags of shown filters stay (an equal new filter object takes its predecessor's), the
    // others are dropped.
    QList<std::pair<VKTConcreteEntityFilterPointer, bool>> flags;
    for (const VKTConcreteEntityFilterPointer &filter : std::as_const(m_filters)) {
        if (filter && !isEnableOfConcreteEntityFilter(filter))
            flags.append({ filter, false });
    }
    m_enabledFlagValues = flags;
    m_updatingRules = false;
    return false;
}

void VKTConcreteEntityFilterEditorArea::updateRule(const VKTRulePtr &rule,
                                                   const VKTConcreteEntityFilterPointer &filter,
                                                   qsizetype)
{
    const VKTResultType input = filter->inputType();
    const VKTResultType result = filter->resultType();
    rule->setBackgroundColor(m_backgroundColor ? m_backgroundColor
                                               : filterBackgroundForResultType(result));
    const QSet<VKTEntity *> entities = filter->entities();
    VKTEntity *any = entities.isEmpty() ? nullptr : *entities.cbegin();

    VKTRuleCriterionList criteria;
    const bool quotationResult = result.entityType == VKTEntityTypeQuotation;
    const bool linkOf = [&] { return result.entityType == VKTEntityTypeLink; }();
    if (input.entityType == VKTEntityTypeTag
        && (quotationResult || (linkOf && result.linkType == VKTLinkTypeQuotationQuotation))) {
        criteria = entities.size() < 2 ? criteriaForHasLinkToTag(any, filter)
                                       : criteriaForHasLinkToTags(entities, filter);
    } else if (input.entityType == VKTEntityTypeRelation && linkOf
               && result.relationType == input.relationType) {
        criteria = criteriaForRelations(entities, filter);
    } else if (input.entityType == VKTEntityTypeGroup
               && (input.itemEntityType == result.entityType
                   || (input.itemEntityType == VKTEntityTypeTag && linkOf
                       && result.linkType == VKTLinkTypeTagTag)
                   || (input.itemEntityType == VKTEntityTypeDocument
                       && (quotationResult
                           || (linkOf && result.linkType == VKTLinkTypeQuotationQuotation))))) {
        criteria = entities.size() > 1 ? criteriaForMemberOfGroups(entities, filter)
                                       : criteriaForMemberOfGroup(any, filter);
    } else {
        TAVREL_SOFT_ASSERT_MSG(false, u"Unsupported case"_s, );
        rule->setCriteria({});
        rule->setSelectedCriteria({});
        return;
    }
    rule->setCriteria(criteria);
    VKTRuleCriterionList path;
    if (!criteria.isEmpty()) {
        const VKTRuleCriterionPtr root = criteria.first();
        path = root->defaultSelectedCriteria();
        // Several entities: the choice follows the filter's mode.
        if (path.size() >= 3) {
            const VKTRuleCriterionList choices = path[1]->childCriteria();
            const qsizetype wanted = filter->mode() == VKTEntityFilterMode(1) ? 0 : 1;
            if (wanted < choices.size()) {
                path[2] = choices[wanted];
                path = path.mid(0, 3) + choices[wanted]->childCriteria().mid(0, 1);
            }
        }
    }
    rule->setSelectedCriteria(path);
}

Platform::AttributedString
VKTConcreteEntityFilterEditorArea::namesOfEntities(const QSet<VKTEntity *> &entities,
                                                   const VKTResultType &)
{
    // Codes, groups and relations in their lists' order: by name, case- and
    // diacritic-insensitively with numbers by value (VKTEntity::compare). Entities without a name
    // are left out before, as they compare equal to any other.
    QList<VKTEntity *> sorted;
    for (VKTEntity *entity : entities)
        if (entity && !entity->name().isEmpty())
            sorted.append(entity);
    std::stable_sort(sorted.begin(), sorted.end(), [](const VKTEntity *a, const VKTEntity *b) {
        const int order = a->compare(*b);
        return order != 0 ? order < 0 : a < b;
    });
    QFont bold = Platform::systemFontForControlSize(Platform::ControlSize::Small, QFont::Bold);
    const Platform::TextAttributes boldAttributes {
        { Platform::FontAttributeName, QVariant::fromValue(Platform::Font::fromQFont(bold)) }
    };
    Platform::AttributedString names;
    for (const VKTEntity *entity : std::as_const(sorted)) {
        if (!entity || entity->name().isEmpty())
            continue;
        if (names.length() > 0)
            names.append(Platform::AttributedString(filterText(", ")));
        names.append(Platform::AttributedString(entity->name(), boldAttributes));
    }
    return names;
}

VKTRuleCriterionPtr VKTConcreteEntityFilterEditorArea::enabledCriterionWithChildCriteria(
    const VKTRuleCriterionList &children)
{
    QCheckBox measure;
    measure.setFont(Platform::systemFontForControlSize(Platform::ControlSize::Small));
    auto box = Platform::ControlPrototype::prototypeWithKind(
        Platform::ControlPrototypeKind::CheckBox,
        { std::ceil(double(measure.sizeHint().width())), 18 });
    box->setAction(u"changedEnabled:"_s);
    return VKTRuleCriterion::criterionWithView(box, children);
}

VKTRuleCriterionPtr VKTConcreteEntityFilterEditorArea::titleCriterion(
    const QString &format, const QSet<VKTEntity *> &entities, const VKTResultType &inputType) const
{
    const Platform::AttributedString names = namesOfEntities(entities, inputType);
    const qsizetype at = format.indexOf(u"%@"_s);
    Platform::AttributedString text(at < 0 ? format : format.left(at));
    if (at >= 0) {
        text.append(names);
        text.append(Platform::AttributedString(format.mid(at + 2)));
    }
    auto criterion
        = VKTRuleCriterion::criterionWithTitle(text.string().isEmpty() ? u" "_s : text.string());
    criterion->setShowAsOption(false);
    if (!m_compact) {
        Platform::ParagraphStyle paragraph;
        paragraph.setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
        text.addAttribute(Platform::ParagraphStyleAttributeName, QVariant::fromValue(paragraph),
                          text.range());
        criterion->setAttributedTitle(text);
    }
    return criterion;
}

VKTRuleCriterionList
VKTConcreteEntityFilterEditorArea::severalEntities(const QString &prefix, const QString &format,
                                                   const QSet<VKTEntity *> &entities,
                                                   const VKTConcreteEntityFilterPointer &filter)
{
    const VKTRuleCriterionPtr title = titleCriterion(format, entities, filter->inputType());
    auto all = VKTRuleCriterion::criterionWithTitle(filterText("all"), { title });
    all->setRepresentedObject(QVariant::fromValue<quint64>(1));
    auto anyOf = VKTRuleCriterion::criterionWithTitle(filterText("any"), { title });
    anyOf->setRepresentedObject(QVariant::fromValue<quint64>(0));
    auto head = VKTRuleCriterion::criterionWithTitle(prefix, { all, anyOf });
    head->setShowAsOption(false);
    return { enabledCriterionWithChildCriteria({ head }) };
}

VKTRuleCriterionList VKTConcreteEntityFilterEditorArea::criteriaForMemberOfGroup(
    VKTEntity *group, const VKTConcreteEntityFilterPointer &filter)
{
    const auto titles = filterTitlesForResultType(filter->resultType());
    TAVREL_SOFT_ASSERT_MSG(titles, u"Unsupported case: %1"_s.arg(filter->description()), return {});
    QSet<VKTEntity *> one;
    if (group)
        one.insert(group);
    return { enabledCriterionWithChildCriteria(
        { titleCriterion(filterText(titles->oneGroup), one, filter->inputType()) }) };
}

VKTRuleCriterionList VKTConcreteEntityFilterEditorArea::criteriaForMemberOfGroups(
    const QSet<VKTEntity *> &groups, const VKTConcreteEntityFilterPointer &filter)
{
    const auto titles = filterTitlesForResultType(filter->resultType());
    TAVREL_SOFT_ASSERT_MSG(titles, u"Unsupported case: %1"_s.arg(filter->description()), return {});
    return severalEntities(filterText(titles->groupsPrefix), filterText("of the groups %@"), groups,
                           filter);
}

VKTRuleCriterionList VKTConcreteEntityFilterEditorArea::criteriaForHasLinkToTag(
    VKTEntity *code, const VKTConcreteEntityFilterPointer &filter)
{
    const auto titles = filterTitlesForResultType(filter->resultType());
    TAVREL_SOFT_ASSERT_MSG(titles && titles->oneCode,
                           u"Unsupported case: %1"_s.arg(filter->description()), return {});
    QSet<VKTEntity *> one;
    if (code)
        one.insert(code);
    return { enabledCriterionWithChildCriteria(
        { titleCriterion(filterText(titles->oneCode), one, filter->inputType()) }) };
}

VKTRuleCriterionList VKTConcreteEntityFilterEditorArea::criteriaForHasLinkToTags(
    const QSet<VKTEntity *> &codes, const VKTConcreteEntityFilterPointer &filter)
{
    const auto titles = filterTitlesForResultType(filter->resultType());
    TAVREL_SOFT_ASSERT_MSG(titles && titles->codesPrefix,
                           u"Unsupported case: %1"_s.arg(filter->description()), return {});
    return severalEntities(filterText(titles->codesPrefix), filterText("of the codes %@"), codes,
                           filter);
}

VKTRuleCriterionList VKTConcreteEntityFilterEditorArea::criteriaForRelations(
    const QSet<VKTEntity *> &relations, const VKTConcreteEntityFilterPointer &filter)
{
    return { enabledCriterionWithChildCriteria({ titleCriterion(
        filterText("Filter links with relation(s) %@"), relations, filter->inputType()) }) };
}

// --- The rule editor's questions ----------------------------------------------------------------

void VKTConcreteEntityFilterEditorArea::willUpdateView(VKTRuleEditor &, Platform::ControlView &view,
                                                       const VKTRuleCriterionPtr &criterion,
                                                       const VKTRulePtr &rule)
{
    if (!VKTFilterAreaRules::isEnableBoxToUpdate(view, criterion, rule))
        return;
    if (QCheckBox *box = view.checkBox()) {
        const bool on = isEnableOfConcreteEntityFilter(filterOfRule(rule));
        if (box->isChecked() != on)
            box->setChecked(on);
    }
    VKTFilterAreaRules::tagEnableBox(view, m_allRules, rule, this);
}

void VKTConcreteEntityFilterEditorArea::changedEnabled(QObject *sender)
{
    // The row names the rule; it must still be the one at the box's tag.
    VKTRulePtr rule;
    Platform::ControlView *view = VKTFilterAreaRules::currentEnableBox(sender, m_allRules, &rule);
    if (!view)
        return;
    const VKTConcreteEntityFilterPointer filter = filterOfRule(rule);
    if (!filter)
        return;
    const bool on = view->checkBox()->isChecked();
    setEnable(on, filter);
    if (!m_delegate)
        return;
    if (on)
        m_delegate->didEnableConcreteEntityFilter(this, filter);
    else
        m_delegate->didDisableConcreteEntityFilter(this, filter);
}

bool VKTConcreteEntityFilterEditorArea::canAddRuleAfterRule(VKTRuleEditor &, const VKTRulePtr &)
{
    return false;
}

bool VKTConcreteEntityFilterEditorArea::canRemoveRule(VKTRuleEditor &, const VKTRulePtr &)
{
    return true;
}

void VKTConcreteEntityFilterEditorArea::removeRule(VKTRuleEditor &, const VKTRulePtr &rule)
{
    if (m_delegate)
        if (const VKTConcreteEntityFilterPointer filter = filterOfRule(rule))
            m_delegate->didRemoveConcreteEntityFilter(this, filter);
}

std::optional<bool> VKTConcreteEntityFilterEditorArea::canEmbedInRule(VKTRuleEditor &,
                                                                      const VKTRulePtr &)
{
    return false;
}

QVariant VKTConcreteEntityFilterEditorArea::resultCountOfRule(VKTRuleEditor &,
                                                              const VKTRulePtr &rule)
{
    const VKTConcreteEntityFilterPointer filter = filterOfRule(rule);
    if (!filter || !m_context)
        return QVariant();
    const VKTEphemeralQueryTermPointer term = filter->queryTerm();
    if (!term)
        return QVariant();
    const VKTComputationQueryTermPointer computation
        = term->computationQueryTermForManagedObjectContext(m_context);
    const VKTResultIDs ids = computation ? computation->resultIDs() : VKTResultIDs();
    return ids.isNull() ? QVariant() : QVariant::fromValue(quint64(ids.size()));
}

void VKTConcreteEntityFilterEditorArea::didChangeSelectedCriteriaOfRule(VKTRuleEditor &,
                                                                        const VKTRulePtr &rule)
{
    const VKTConcreteEntityFilterPointer filter = filterOfRule(rule);
    if (!filter)
        return;
    const VKTRuleCriterionList path = rule->selectedCriteria();
    const VKTEntityFilterMode mode = path.size() >= 3
        ? VKTEntityFilterMode(path[2]->representedObject().toULongLong())
        : VKTEntityFilterMode(1);
    // The filter's owner may be gone (another window dropped the global filter): then nothing
    // is set and nobody is told.
    const VKTEntityFilterPointer owner = filter->entityFilter();
    if (!owner)
        return;
    owner->setMode(mode);
    if (m_delegate)
        m_delegate->didChangeConcreteEntityFilter(this, filter);
}
