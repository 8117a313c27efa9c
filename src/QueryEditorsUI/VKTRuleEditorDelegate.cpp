#include "QueryEditorsUI/VKTRuleEditorDelegate.h"

VKTRuleEditorDelegate::~VKTRuleEditorDelegate() = default;

void VKTRuleEditorDelegate::willUpdateView(VKTRuleEditor &, Platform::ControlView &,
                                           const VKTRuleCriterionPtr &, const VKTRulePtr &)
{ }

bool VKTRuleEditorDelegate::canAddRuleAfterRule(VKTRuleEditor &, const VKTRulePtr &)
{
    return true;
}

void VKTRuleEditorDelegate::addRuleAfterRule(VKTRuleEditor &, const VKTRulePtr &) { }

bool VKTRuleEditorDelegate::canRemoveRule(VKTRuleEditor &, const VKTRulePtr &)
{
    return true;
}

void VKTRuleEditorDelegate::removeRule(VKTRuleEditor &, const VKTRulePtr &) { }

std::optional<bool> VKTRuleEditorDelegate::canEmbedInRule(VKTRuleEditor &, const VKTRulePtr &)
{
    return std::nullopt;
}

VKTRuleCriterionList VKTRuleEditorDelegate::criteriaForEmbedInRule(VKTRuleEditor &,
                                                                   const VKTRulePtr &)
{
    return {};
}

void VKTRuleEditorDelegate::embedInRule(VKTRuleEditor &, const VKTRulePtr &,
                                        const VKTRuleCriterionPtr &)
{ }

bool VKTRuleEditorDelegate::canEmbedOutRule(VKTRuleEditor &, const VKTRulePtr &)
{
    return false;
}

void VKTRuleEditorDelegate::embedOutRule(VKTRuleEditor &, const VKTRulePtr &) { }

QVariant VKTRuleEditorDelegate::resultCountOfRule(VKTRuleEditor &, const VKTRulePtr &)
{
    return QVariant();
}

void VKTRuleEditorDelegate::didChangeSelectedCriteriaOfRule(VKTRuleEditor &, const VKTRulePtr &) { }

QString VKTRuleEditorDelegate::resultCountToolTipOfRule(VKTRuleEditor &, const VKTRulePtr &)
{
    return QString();
}
