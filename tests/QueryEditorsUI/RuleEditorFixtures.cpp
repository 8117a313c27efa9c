/*
 * Hosts one rule editor in a real window and answers its delegate calls from members a test can
 * set, so the test can drive the editor and then read what it asked. The EditorWindow constructor
 * pumps events until the window is visible; after a change, settle() pumps them until the pending
 * layout pass has run. RecordingDelegate names rules in its log through ruleName, which reads back
 * the represented object that namedRule stored.
 */
#include "RuleEditorFixtures.h"

#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Platform/AppKit/ControlPrototype.h"
#include "Platform/AppKit/Window.h"
#include "QueryEditorsUI/VKTRulePopUpButton.h"
#include "QueryEditorsUI/VKTRuleView.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>

namespace RuleEditorTest {

EditorWindow::EditorWindow(double width, double height)
    : m_window(std::make_unique<Platform::Window>())
{
    m_window->resize(int(width), int(height));
    auto *content = new Platform::View(Platform::Rect(0, 0, width, height));
    m_window->setContentView(content);
    m_editor = new VKTRuleEditor(Platform::Rect(0, 0, width, height));
    content->addSubview(m_editor);
    m_editor->show();
    m_window->move(20, 20);
    m_window->makeKeyAndOrderFront();
    TavrelTest::processEventsUntil([this] { return m_window->isVisible(); });
    TavrelTest::releaseHeldInput(m_window->windowHandle());
}

// The delegate is detached first, while the editor still exists: a delegate declared after this
// window in a test is destroyed before it, and teardown must not call into it.
EditorWindow::~EditorWindow()
{
    m_editor->setDelegate(nullptr);
    m_window->closeWindow();
    m_window.reset();
    // Objects released with deleteLater() are destroyed here, since no event loop may run again
    // before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool EditorWindow::settle()
{
    return TavrelTest::processEventsUntil(
        [this] { return !m_editor->updateViewInvocation()->isPending(); });
}

void RecordingDelegate::willUpdateView(VKTRuleEditor &, Platform::ControlView &view,
                                       const VKTRuleCriterionPtr &, const VKTRulePtr &rule)
{
    ++counts[QStringLiteral("willUpdateView")];
    log.append(QStringLiteral("willUpdateView ") + ruleName(rule));
    updatedViews.append(&view);
}

bool RecordingDelegate::canAddRuleAfterRule(VKTRuleEditor &, const VKTRulePtr &)
{
    // Counted but not logged, so a test that compares the whole log does not depend on how often
    // the editor asks.
    ++counts[QStringLiteral("canAdd")];
    return canAdd;
}

void RecordingDelegate::addRuleAfterRule(VKTRuleEditor &, const VKTRulePtr &rule)
{
    log.append(QStringLiteral("add ") + ruleName(rule));
}

bool RecordingDelegate::canRemoveRule(VKTRuleEditor &, const VKTRulePtr &)
{
    return canRemove;
}

void RecordingDelegate::removeRule(VKTRuleEditor &, const VKTRulePtr &rule)
{
    log.append(QStringLiteral("remove ") + ruleName(rule));
}

std::optional<bool> RecordingDelegate::canEmbedInRule(VKTRuleEditor &, const VKTRulePtr &)
{
    return canEmbed;
}

VKTRuleCriterionList RecordingDelegate::criteriaForEmbedInRule(VKTRuleEditor &, const VKTRulePtr &)
{
    return embedCriteria;
}

void RecordingDelegate::embedInRule(VKTRuleEditor &, const VKTRulePtr &rule,
                                    const VKTRuleCriterionPtr &criterion)
{
    // The criterion must not be null, as its title ends the entry: rule "A" and title "All" give
    // "embed A All".
    log.append(QStringLiteral("embed ") + ruleName(rule) + QLatin1Char(' ') + criterion->title());
}

QVariant RecordingDelegate::resultCountOfRule(VKTRuleEditor &, const VKTRulePtr &)
{
    ++counts[QStringLiteral("count")];
    return count;
}

void RecordingDelegate::didChangeSelectedCriteriaOfRule(VKTRuleEditor &, const VKTRulePtr &rule)
{
    log.append(QStringLiteral("changed ") + ruleName(rule));
}

VKTRulePtr namedRule(const QString &name, const VKTRuleCriterionList &criteria)
{
    auto rule = std::make_shared<VKTRule>();
    rule->setRepresentedObject(name);
    rule->setCriteria(criteria);
    return rule;
}

QString ruleName(const VKTRulePtr &rule)
{
    return rule ? rule->representedObject().toString() : QStringLiteral("(none)");
}

VKTRulePopUpButton *popUpOfRow(VKTRuleView *row, qsizetype level)
{
    // A row with two items accepts levels 0 and 1 and gives null for 2; a negative level is not
    // caught, so callers must not pass one.
    if (!row || level >= row->selectedCritionItems().size())
        return nullptr;
    auto *holder
        = qobject_cast<Platform::ControlView *>(row->selectedCritionItems().at(level)->view());
    return holder ? qobject_cast<VKTRulePopUpButton *>(holder->control()) : nullptr;
}

} // namespace RuleEditorTest
