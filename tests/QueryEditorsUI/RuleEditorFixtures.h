#pragma once

// Shared by the rule editor tests: a shown offscreen window hosting one editor, a delegate that
// records what the editor asks and answers as told, and small criteria trees.

#include "QueryEditorsUI/VKTRuleEditor.h"
#include "QueryEditorsUI/VKTRuleEditorDelegate.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>

namespace Platform {
class Window;
}
class VKTRulePopUpButton;
class VKTRuleView;

namespace RuleEditorTest {

// A window shown offscreen and made key, its content view holding one editor (flipped, filling
// it).
class EditorWindow
{
public:
    explicit EditorWindow(double width = 500, double height = 300);
    ~EditorWindow();

    Platform::Window &window() { return *m_window; }
    VKTRuleEditor &editor() { return *m_editor; }
    // Pumps the event loop until no layout pass is pending; false when one stays pending.
    bool settle();

private:
    std::unique_ptr<Platform::Window> m_window;
    VKTRuleEditor *m_editor = nullptr;
};

// Records the messages as "<message> <rule name>" (rules are named by their represented object)
// and answers with the members below.
class RecordingDelegate : public VKTRuleEditorDelegate
{
public:
    void willUpdateView(VKTRuleEditor &editor, Platform::ControlView &view,
                        const VKTRuleCriterionPtr &criterion, const VKTRulePtr &rule) override;
    bool canAddRuleAfterRule(VKTRuleEditor &editor, const VKTRulePtr &rule) override;
    void addRuleAfterRule(VKTRuleEditor &editor, const VKTRulePtr &rule) override;
    bool canRemoveRule(VKTRuleEditor &editor, const VKTRulePtr &rule) override;
    void removeRule(VKTRuleEditor &editor, const VKTRulePtr &rule) override;
    std::optional<bool> canEmbedInRule(VKTRuleEditor &editor, const VKTRulePtr &rule) override;
    VKTRuleCriterionList criteriaForEmbedInRule(VKTRuleEditor &editor,
                                                const VKTRulePtr &rule) override;
    void embedInRule(VKTRuleEditor &editor, const VKTRulePtr &rule,
                     const VKTRuleCriterionPtr &criterion) override;
    QVariant resultCountOfRule(VKTRuleEditor &editor, const VKTRulePtr &rule) override;
    void didChangeSelectedCriteriaOfRule(VKTRuleEditor &editor, const VKTRulePtr &rule) override;

    QStringList log;
    // Messages not listed are logged; counted per pass by name.
    QHash<QString, int> counts;
    bool canAdd = true;
    bool canRemove = true;
    std::optional<bool> canEmbed;
    VKTRuleCriterionList embedCriteria;
    QVariant count = 7;
    // Views seen by willUpdateView in order.
    QList<Platform::ControlView *> updatedViews;
};

// A rule named \a name (its represented object), with \a criteria.
VKTRulePtr namedRule(const QString &name, const VKTRuleCriterionList &criteria = {});
QString ruleName(const VKTRulePtr &rule);

// The pop-up of level \a level of \a row, or null.
VKTRulePopUpButton *popUpOfRow(VKTRuleView *row, qsizetype level);

} // namespace RuleEditorTest
