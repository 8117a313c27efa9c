#pragma once

#include "QueryEditorsUI/VKTRule.h"

#include <optional>

class VKTRuleEditor;

namespace Platform {
class ControlView;
}

/*!
    \brief What a rule editor asks its host. Every message is optional: the default bodies are
    the editor's behaviour without it. Where the missing message differs from any answer (may a
    rule be embedded, what does a rule count), the default answers "no answer" (nullopt, an
    invalid count).
*/
class VKTRuleEditorDelegate
{
public:
    virtual ~VKTRuleEditorDelegate();

    // In every pass, once per path level with a view, for the row's own copy of the view: set
    // its value, target and frame here.
    virtual void willUpdateView(VKTRuleEditor &editor, Platform::ControlView &view,
                                const VKTRuleCriterionPtr &criterion, const VKTRulePtr &rule);
    virtual bool canAddRuleAfterRule(VKTRuleEditor &editor, const VKTRulePtr &rule);
    virtual void addRuleAfterRule(VKTRuleEditor &editor, const VKTRulePtr &rule);
    virtual bool canRemoveRule(VKTRuleEditor &editor, const VKTRulePtr &rule);
    virtual void removeRule(VKTRuleEditor &editor, const VKTRulePtr &rule);
    // nullopt: not answered; the embed-in button then shows exactly when there are embed criteria.
    virtual std::optional<bool> canEmbedInRule(VKTRuleEditor &editor, const VKTRulePtr &rule);
    virtual VKTRuleCriterionList criteriaForEmbedInRule(VKTRuleEditor &editor,
                                                        const VKTRulePtr &rule);
    virtual void embedInRule(VKTRuleEditor &editor, const VKTRulePtr &rule,
                             const VKTRuleCriterionPtr &criterion);
    // Declared for hosts; the editor never sends them.
    virtual bool canEmbedOutRule(VKTRuleEditor &editor, const VKTRulePtr &rule);
    virtual void embedOutRule(VKTRuleEditor &editor, const VKTRulePtr &rule);
    // A number, or an invalid variant for none (the count shows empty and red).
    virtual QVariant resultCountOfRule(VKTRuleEditor &editor, const VKTRulePtr &rule);
    // The tool tip of the rule's count; none by default.
    virtual QString resultCountToolTipOfRule(VKTRuleEditor &editor, const VKTRulePtr &rule);
    virtual void didChangeSelectedCriteriaOfRule(VKTRuleEditor &editor, const VKTRulePtr &rule);
};
