#pragma once

// What the two filter panes (the compact one and the concrete entity filter editor) do alike
// with their rule editor: the enable box of a rule's first criterion, tagged with the rule's
// place among all rules, and a height that fits the rows exactly.

#include "QueryEditorsUI/VKTRule.h"

#include <functional>
#include <utility>

class QObject;
class QWidget;
class VKTArea;
class VKTRuleEditor;
class VKTRuleEditorDelegate;

namespace Platform {
class ControlView;
class Object;
class Responder;
class View;
} // namespace Platform

namespace VKTFilterAreaRules {

// A view with a rule editor at its top that asks \a delegate, adds no rules, embeds none and
// may remove every rule; the view and its editor.
std::pair<Platform::View *, VKTRuleEditor *>
makeRuleEditorView(VKTRuleEditorDelegate *delegate, bool showResultCount, bool showRemoveRule);

// Calls \a changed whenever the number of rows of \a editor changes, until the observations
// of \a owner under \a observationContext are removed.
void observeRowCount(Platform::Object *owner, VKTRuleEditor *editor, std::function<void()> changed,
                     const void *observationContext);

// The rules and, after them, their child rules, level by level.
VKTRuleList withChildRules(const VKTRuleList &rules);

// Whether \a view of \a criterion of \a rule is the enable box to refresh: the first selected
// criterion of the rule, and not the control the user is typing in.
bool isEnableBoxToUpdate(const Platform::ControlView &view, const VKTRuleCriterionPtr &criterion,
                         const VKTRulePtr &rule);

// Tags the box with the rule's index in \a allRules and sends its action to \a target.
void tagEnableBox(Platform::ControlView &view, const VKTRuleList &allRules, const VKTRulePtr &rule,
                  Platform::Responder *target);

// The enable box that sent an action, when its row's rule is still the one at its tag; else
// null (a click that came after the rules changed, before the boxes were re-tagged).
Platform::ControlView *currentEnableBox(QObject *sender, const VKTRuleList &allRules,
                                        VKTRulePtr *rule = nullptr);

// Makes \a area and \a editor exactly as high as the editor's rows (rows × row height − 1).
void fitToRules(VKTArea &area, VKTRuleEditor *editor);

} // namespace VKTFilterAreaRules
