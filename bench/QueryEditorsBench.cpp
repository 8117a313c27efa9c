// The rule editor with large menus, offscreen: 20 rules whose second level lists 5,000 codes (one
// shared criteria list, as an entity list serves every rule). Measured: a layout pass after
// reloadRules(), what every finished count computation causes, beside its 16 ms frame
// ("limit_ms"); and one pop-up's menu from the click to shown, its items brought in step with the
// 5,000 criteria on the way, beside 100 ms.

#include "BenchWidgetsMain.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Platform/AppKit/ControlPrototype.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "QueryEditorsUI/VKTRuleEditor.h"
#include "QueryEditorsUI/VKTRuleEditorDelegate.h"
#include "QueryEditorsUI/VKTRulePopUpButton.h"
#include "QueryEditorsUI/VKTRuleView.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class QueryEditorsBenchDelegate : public VKTRuleEditorDelegate
{
public:
    QVariant resultCountOfRule(VKTRuleEditor &, const VKTRulePtr &) override { return 42; }
};

struct QueryEditorsBenchEditor
{
    Platform::Window window;
    VKTRuleEditor *editor = nullptr;
    QueryEditorsBenchDelegate delegate;
    VKTRuleList rules;

    QueryEditorsBenchEditor()
    {
        window.resize(700, 600);
        auto *content = new Platform::View(Platform::Rect(0, 0, 700, 600));
        window.setContentView(content);
        editor = new VKTRuleEditor(Platform::Rect(0, 0, 700, 600));
        content->addSubview(editor);
        editor->setDelegate(&delegate);
        VKTRuleCriterionList codes;
        for (int i = 0; i < 5000; ++i) {
            auto code
                = VKTRuleCriterion::criterionWithTitle(u"Code %1"_s.arg(i, 4, 10, QChar(u'0')));
            codes.append(code);
        }
        auto coded = VKTRuleCriterion::criterionWithTitle(u"Is coded with"_s, codes);
        auto quotations = VKTRuleCriterion::criterionWithTitle(u"Quotations"_s, { coded });
        quotations->setShowAsOption(false);
        for (int i = 0; i < 20; ++i) {
            auto rule = std::make_shared<VKTRule>();
            rule->setCriteria({ quotations });
            rule->setSelectedCriteria({ quotations, coded, codes.at(i * 97) });
            rules.append(rule);
        }
        editor->setRules(rules);
        window.makeKeyAndOrderFront();
        settle();
    }
    ~QueryEditorsBenchEditor() { editor->setDelegate(nullptr); }

    void settle()
    {
        QElapsedTimer bound;
        bound.start();
        while (editor->updateViewInvocation()->isPending() && bound.elapsed() < 5000)
            QCoreApplication::processEvents();
    }
};

void BM_RuleEditor_PassWithLargeMenus(benchmark::State &state)
{
    QueryEditorsBenchEditor bench;
    for (auto _ : state) {
        bench.editor->reloadRules();
        bench.editor->updateViewInvocation()->invoke();
    }
    state.counters["rows"] = double(bench.editor->numberOfAllRules());
    state.counters["limit_ms"] = 16;
}
BENCHMARK(BM_RuleEditor_PassWithLargeMenus)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RuleEditor_OpenLargeMenu(benchmark::State &state)
{
    QueryEditorsBenchEditor bench;
    VKTRuleView *row = bench.editor->viewForRule(bench.rules.at(3));
    auto *holder = qobject_cast<Platform::ControlView *>(row->selectedCritionItems().at(1)->view());
    auto *popUp = qobject_cast<VKTRulePopUpButton *>(holder->control());
    Platform::Menu *menu = popUp->itemMenu();
    for (auto _ : state) {
        // Each round finds the menu out of step, as after a rebuild of the criteria.
        state.PauseTiming();
        popUp->setCriteria({}, -1);
        popUp->setCriteria(bench.rules.at(3)->selectedCriteria().at(1)->childCriteria(), 3 * 97);
        state.ResumeTiming();
        menu->popup(popUp->mapToGlobal(QPoint(0, 0)));
        QElapsedTimer bound;
        bound.start();
        while (!menu->isVisible() && bound.elapsed() < 5000)
            QCoreApplication::processEvents();
        state.PauseTiming();
        menu->hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["items"] = double(menu->items().size());
    state.counters["limit_ms"] = 100;
}
BENCHMARK(BM_RuleEditor_OpenLargeMenu)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
