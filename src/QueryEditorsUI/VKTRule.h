#pragma once

#include "QueryEditorsUI/VKTRuleCriterion.h"

#include <QColor>

#include <optional>

class VKTRule;
using VKTRulePtr = std::shared_ptr<VKTRule>;
using VKTRuleList = QList<VKTRulePtr>;

/*!
    \brief A node of the rule tree a rule editor shows: one row, its nested rules, the first level
    of its choices (`criteria`) and the path chosen through them (`selectedCriteria`: element 0 is
    one of `criteria`, element k + 1 one of the children of element k).

    Equality is identity. A rule is in at most one parent's `childRules`, and `parentRule` (held
    weakly) names that parent; setChildRules() keeps this: it takes an added rule out of its old
    parent, and stores nothing when the new list only reorders the old one. `backgroundColor`
    none means the editor's default light grey; `representedObject` is the host's own value.

    Observable keys (each setter announces, also when the value stays): "childRules",
    "criteria", "selectedCriteria" (read as the addresses of their elements), "parentRule",
    "backgroundColor", "representedObject".

    \note Main thread only.
*/
class VKTRule : public Platform::Object, public std::enable_shared_from_this<VKTRule>
{
    TAVREL_OBJECT(VKTRule, Platform::Object)

public:
    VKTRule();
    ~VKTRule() override;

    VKTRuleList childRules() const { return m_childRules; }
    void setChildRules(const VKTRuleList &childRules);
    VKTRulePtr parentRule() const { return m_parentRule.lock(); }
    void setParentRule(const VKTRulePtr &parentRule);
    VKTRuleCriterionList criteria() const { return m_criteria; }
    void setCriteria(const VKTRuleCriterionList &criteria);
    VKTRuleCriterionList selectedCriteria() const { return m_selectedCriteria; }
    void setSelectedCriteria(const VKTRuleCriterionList &selectedCriteria);
    std::optional<QColor> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const std::optional<QColor> &color);
    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant &object);

    // The list family of the child rules.
    void addChildRule(const VKTRulePtr &childRule);
    void removeChildRule(const VKTRulePtr &childRule);
    void addChildRulesFromArray(const std::optional<VKTRuleList> &childRules);
    void removeChildRulesInArray(const std::optional<VKTRuleList> &childRules);
    void insertChildRule(const VKTRulePtr &childRule, qsizetype childRuleIndex);
    void replaceChildRule(const VKTRulePtr &previousChildRule, const VKTRulePtr &newChildRule);

    // The list family of the criteria.
    void addCriterion(const VKTRuleCriterionPtr &criterion);
    void removeCriterion(const VKTRuleCriterionPtr &criterion);
    void addCriteriaFromArray(const std::optional<VKTRuleCriterionList> &criteria);
    void removeCriteriaInArray(const std::optional<VKTRuleCriterionList> &criteria);
    void insertCriterion(const VKTRuleCriterionPtr &criterion, qsizetype criterionIndex);
    void replaceCriterion(const VKTRuleCriterionPtr &previousCriterion,
                          const VKTRuleCriterionPtr &newCriterion);

    // The number of parent steps up to a rule without parent.
    qsizetype depth() const;

    // The parent handling of setChildRules() and of an editor's top-level list: the rules of
    // \a newList not in \a oldList are taken out of their parents (the assertion \a
    // unexpectedParentText fails when one still has a parent) and get \a newParent; those only in
    // \a oldList lose their parent. False, and nothing changed, when the two lists hold the same
    // rules.
    static bool reparentRules(const VKTRuleList &oldList, const VKTRuleList &newList,
                              const VKTRulePtr &newParent, const char *unexpectedParentText);

private:
    VKTRuleList m_childRules;
    std::weak_ptr<VKTRule> m_parentRule;
    VKTRuleCriterionList m_criteria;
    VKTRuleCriterionList m_selectedCriteria;
    std::optional<QColor> m_backgroundColor;
    QVariant m_representedObject;
};
