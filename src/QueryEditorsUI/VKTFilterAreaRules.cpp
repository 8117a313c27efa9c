// The shared rule handling of the two filter panes.

#include "QueryEditorsUI/VKTFilterAreaRules_p.h"

#include "Areas/VKTArea.h"
#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Platform/AppKit/ControlPrototype.h"
#include "QueryEditorsUI/VKTRuleEditor.h"
#include "QueryEditorsUI/VKTRuleView.h"

#include <QApplication>
#include <QCheckBox>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace VKTFilterAreaRules {

std::pair<Platform::View *, VKTRuleEditor *>
makeRuleEditorView(VKTRuleEditorDelegate *delegate, bool showResultCount, bool showRemoveRule)
{
    auto *view = new WZView(Platform::Rect(0, 0, 200, 200));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *editor = new VKTRuleEditor(Platform::Rect(0, 0, 200, 201));
    editor->setShowResultCount(showResultCount);
    editor->setShowAddRule(false);
    editor->setShowRemoveRule(showRemoveRule);
    editor->setShowEmbedInRule(false);
    editor->setCanRemoveAllRules(true);
    editor->setDelegate(delegate);
    layout->addWidget(editor);
    layout->addStretch(1);
    return { view, editor };
}

void observeRowCount(Platform::Object *owner, VKTRuleEditor *editor, std::function<void()> changed,
                     const void *observationContext)
{
    WZObservations::addObservationWithObject(
        owner, editor, u"numberOfAllRules"_s, WZKeyValueObservingOptionEqualCheck,
        [changed = std::move(changed)](WZBlockObservation &,
                                       const Platform::KeyValueChangeRecord &) { changed(); },
        observationContext);
}

VKTRuleList withChildRules(const VKTRuleList &rules)
{
    VKTRuleList all = rules;
    for (qsizetype i = 0; i < all.size(); ++i)
        all.append(all[i]->childRules());
    return all;
}

bool isEnableBoxToUpdate(const Platform::ControlView &view, const VKTRuleCriterionPtr &criterion,
                         const VKTRulePtr &rule)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && (focus == &view || view.isAncestorOf(focus)))
        return false;
    const VKTRuleCriterionList path = rule->selectedCriteria();
    return !path.isEmpty() && path.first() == criterion;
}

void tagEnableBox(Platform::ControlView &view, const VKTRuleList &allRules, const VKTRulePtr &rule,
                  Platform::Responder *target)
{
    view.setProperty("tag", qlonglong(allRules.indexOf(rule)));
    view.setTarget(target);
}

Platform::ControlView *currentEnableBox(QObject *sender, const VKTRuleList &allRules,
                                        VKTRulePtr *rule)
{
    VKTRuleView *row = VKTRuleView::rowOfControl(sender);
    auto *view = qobject_cast<Platform::ControlView *>(sender);
    if (!row || !view || !view->checkBox())
        return nullptr;
    const qsizetype tag = qsizetype(view->property("tag").toLongLong());
    if (tag < 0 || tag >= allRules.size() || allRules[tag] != row->rule())
        return nullptr;
    if (rule)
        *rule = row->rule();
    return view;
}

void fitToRules(VKTArea &area, VKTRuleEditor *editor)
{
    if (!editor)
        return;
    double height = double(editor->numberOfAllRules()) * editor->ruleHeight();
    if (height > 0)
        height -= 1.0;
    area.setMinSize(QSizeF(160.0, height));
    area.setMaxSize(QSizeF(std::numeric_limits<double>::max(), height));
    editor->setFixedHeight(int(std::ceil(height)));
}

} // namespace VKTFilterAreaRules
