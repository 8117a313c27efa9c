/*
 * Keeps a tree of rules in which each rule holds its child rules, its criteria and a link to its
 * parent. The editing methods do not change a list in place: helpers in VKTRuleLists build a new
 * list, which then goes through setChildRules or setCriteria. For child rules, that setter first
 * updates the parent links on both sides and then stores the list. Setters make their change
 * inside changeValueForKey, under the same key names that the class description registers for
 * reading.
 */
#include "QueryEditorsUI/VKTRule.h"

#include "Platform/Foundation/ObjectClass.h"
#include "QueryEditorsUI/VKTRuleLists_p.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Handed to the list helpers, which serve child rules and criteria alike, so that their messages
// can name the list concerned.
const VKTRuleLists::Texts ruleChildTexts {
    "childRule",         "childRules",   "childRuleIndex <= [previousChildRules count]",
    "previousChildRule", "newChildRule", "Compound childRule does not contain childRule",
};

const VKTRuleLists::Texts ruleCriterionTexts {
    "criterion",         "criteria",     "criterionIndex <= [previousCriteria count]",
    "previousCriterion", "newCriterion", "Rule does not contain criterion",
};

} // namespace

const Platform::ObjectClass &VKTRule::staticObjectClass()
{
    // Built once on the first call and shared afterwards; the language makes this initialisation
    // thread-safe.
    static const auto info = [] {
        Platform::ObjectClass::Builder<VKTRule> builder(u"VKTRule"_s);
        // The name must stay equal to the key that setChildRules passes to changeValueForKey. The
        // same holds for the other properties below.
        builder.add(
            u"childRules"_s,
            [](const Platform::Object &o) {
                return QVariant(VKTRuleListValue(static_cast<const VKTRule &>(o).childRules()));
            },
            {}, false);
        builder.add(
            u"criteria"_s,
            [](const Platform::Object &o) {
                return QVariant(VKTRuleListValue(static_cast<const VKTRule &>(o).criteria()));
            },
            {}, false);
        builder.add(
            u"selectedCriteria"_s,
            [](const Platform::Object &o) {
                return QVariant(
                    VKTRuleListValue(static_cast<const VKTRule &>(o).selectedCriteria()));
            },
            {}, false);
        // The parent is exposed as its bare address, 0 for a rule without a parent. The number
        // does not keep the parent alive.
        builder.add(
            u"parentRule"_s,
            [](const Platform::Object &o) {
                return QVariant::fromValue(
                    quintptr(static_cast<const VKTRule &>(o).parentRule().get()));
            },
            {}, false);
        builder.add(
            u"backgroundColor"_s,
            [](const Platform::Object &o) {
                const auto color = static_cast<const VKTRule &>(o).backgroundColor();
                // A rule without a color gives an invalid QVariant, which differs from any color,
                // even a transparent one.
                return color ? QVariant(*color) : QVariant();
            },
            {}, false);
        builder.readOnly(u"representedObject"_s, &VKTRule::representedObject);
        return builder.build();
    }();
    return info;
}

VKTRule::VKTRule() = default;
VKTRule::~VKTRule() = default;

// Brings the parent links in line with a change from oldList to newList, without storing either
// list. Rules that dropped out lose their parent, new ones leave their former parent and get
// newParent. Going from [a, b] to [b, c] clears the parent of a, leaves b alone and moves c. The
// lists must not contain null pointers, because each added or removed rule is dereferenced.
bool VKTRule::reparentRules(const VKTRuleList &oldList, const VKTRuleList &newList,
                            const VKTRulePtr &newParent, const char *unexpectedParentText)
{
    QSet<VKTRule *> oldSet;
    for (const VKTRulePtr &rule : oldList)
        oldSet.insert(rule.get());
    QSet<VKTRule *> newSet;
    for (const VKTRulePtr &rule : newList)
        newSet.insert(rule.get());
    const QSet<VKTRule *> removed = oldSet - newSet;
    const QSet<VKTRule *> added = newSet - oldSet;
    // The comparison is by set, so order and repeats do not count: [a, b] and [b, a] give false.
    if (removed.isEmpty() && added.isEmpty())
        return false;
    // In list order, so that the outcome does not depend on the set's order.
    for (const VKTRulePtr &rule : oldList) {
        if (removed.contains(rule.get()))
            rule->setParentRule(nullptr);
    }
    QSet<VKTRule *> done;
    for (const VKTRulePtr &rule : newList) {
        // A rule listed twice is handled once. On a second pass it would already have newParent,
        // which would then be asked to remove it again.
        if (!added.contains(rule.get()) || done.contains(rule.get()))
            continue;
        done.insert(rule.get());
        // The former parent runs its own setChildRules, which calls reparentRules there and clears
        // the rule's parent link. The assertion below relies on this, so the removal must precede
        // setting the new parent.
        if (VKTRulePtr parent = rule->parentRule())
            parent->removeChildRule(rule);
        TAVREL_ASSERT(!rule->parentRule(), QString::fromLatin1(unexpectedParentText));
        // A null newParent just detaches the added rules from their former parents.
        if (newParent)
            rule->setParentRule(newParent);
    }
    return true;
}

void VKTRule::setChildRules(const VKTRuleList &childRules)
{
    // The rule must already be owned by a shared pointer, or shared_from_this throws; this rules
    // out calls from the constructor. A false result leaves the stored list as it is and reports
    // no change.
    if (!reparentRules(m_childRules, childRules, shared_from_this(), "Unexpected parent childRule"))
        return;
    changeValueForKey(u"childRules"_s, [&] { m_childRules = childRules; });
}

// Sets only this side of the link and touches no parent's child list. Use addChildRule or
// removeChildRule to move a rule, so that both sides stay in step.
void VKTRule::setParentRule(const VKTRulePtr &parentRule)
{
    changeValueForKey(u"parentRule"_s, [&] { m_parentRule = parentRule; });
}

void VKTRule::setCriteria(const VKTRuleCriterionList &criteria)
{
    // Criteria get no parent link, so the list is stored directly, and without a comparison even
    // an equal list counts as a change.
    changeValueForKey(u"criteria"_s, [&] { m_criteria = criteria; });
}

void VKTRule::setSelectedCriteria(const VKTRuleCriterionList &selectedCriteria)
{
    changeValueForKey(u"selectedCriteria"_s, [&] { m_selectedCriteria = selectedCriteria; });
}

void VKTRule::setBackgroundColor(const std::optional<QColor> &color)
{
    changeValueForKey(u"backgroundColor"_s, [&] { m_backgroundColor = color; });
}

void VKTRule::setRepresentedObject(const QVariant &object)
{
    changeValueForKey(u"representedObject"_s, [&] { m_representedObject = object; });
}

void VKTRule::addChildRule(const VKTRulePtr &childRule)
{
    setChildRules(VKTRuleLists::adding(m_childRules, childRule, ruleChildTexts));
}

void VKTRule::removeChildRule(const VKTRulePtr &childRule)
{
    // An empty result means there is nothing to store, so the setter is skipped and no change is
    // reported. The other removing and replacing methods follow the same pattern.
    if (auto list = VKTRuleLists::removing(m_childRules, childRule))
        setChildRules(*list);
}

void VKTRule::addChildRulesFromArray(const std::optional<VKTRuleList> &childRules)
{
    setChildRules(VKTRuleLists::addingArray(m_childRules, childRules, ruleChildTexts));
}

void VKTRule::removeChildRulesInArray(const std::optional<VKTRuleList> &childRules)
{
    if (auto list = VKTRuleLists::removingArray(m_childRules, childRules))
        setChildRules(*list);
}

void VKTRule::insertChildRule(const VKTRulePtr &childRule, qsizetype childRuleIndex)
{
    setChildRules(VKTRuleLists::inserting(m_childRules, childRule, childRuleIndex, ruleChildTexts));
}

void VKTRule::replaceChildRule(const VKTRulePtr &previousChildRule, const VKTRulePtr &newChildRule)
{
    // The new list goes to the setter in one step, so the previous rule loses its parent and the
    // new one gains it within a single change of childRules.
    if (auto list
        = VKTRuleLists::replacing(m_childRules, previousChildRule, newChildRule, ruleChildTexts))
        setChildRules(*list);
}

void VKTRule::addCriterion(const VKTRuleCriterionPtr &criterion)
{
    setCriteria(VKTRuleLists::adding(m_criteria, criterion, ruleCriterionTexts));
}

void VKTRule::removeCriterion(const VKTRuleCriterionPtr &criterion)
{
    if (auto list = VKTRuleLists::removing(m_criteria, criterion))
        setCriteria(*list);
}

void VKTRule::addCriteriaFromArray(const std::optional<VKTRuleCriterionList> &criteria)
{
    setCriteria(VKTRuleLists::addingArray(m_criteria, criteria, ruleCriterionTexts));
}

void VKTRule::removeCriteriaInArray(const std::optional<VKTRuleCriterionList> &criteria)
{
    if (auto list = VKTRuleLists::removingArray(m_criteria, criteria))
        setCriteria(*list);
}

void VKTRule::insertCriterion(const VKTRuleCriterionPtr &criterion, qsizetype criterionIndex)
{
    setCriteria(VKTRuleLists::inserting(m_criteria, criterion, criterionIndex, ruleCriterionTexts));
}

void VKTRule::replaceCriterion(const VKTRuleCriterionPtr &previousCriterion,
                               const VKTRuleCriterionPtr &newCriterion)
{
    if (auto list
        = VKTRuleLists::replacing(m_criteria, previousCriterion, newCriterion, ruleCriterionTexts))
        setCriteria(*list);
}

// Counts the parents above this rule: 0 for a root, 2 for a child of a root's child.
qsizetype VKTRule::depth() const
{
    qsizetype depth = 0;
    // Bounded by the number of distinct rules on the way, so that a loop of parents ends.
    QSet<const VKTRule *> seen { this };
    for (VKTRulePtr parent = parentRule(); parent; parent = parent->parentRule()) {
        // If a and b are each other's parent, a counts b, meets itself again and stops with 1.
        if (seen.contains(parent.get()))
            break;
        seen.insert(parent.get());
        ++depth;
    }
    return depth;
}
