#pragma once

#include "Common/VKTWeakReferenceKey.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "QueryEditorsUI/VKTRule.h"

#include <QHash>
#include <QPointer>

#include <memory>

class QObject;
class VKTRuleEditorDelegate;
class VKTRulePopUpButton;
class VKTRuleView;
class WZActionBarItem;
class WZDelayedInvocation;

/*!
    \brief The view under every query and filter editor: it shows a tree of rules as rows,
    one per rule at every depth, and lets the user choose criteria in each row.

        editor->setDelegate(host);              // answers counts, add, remove, embed
        editor->setRules({ first, second });    // the next run-loop turn lays the rows out

    The editor changes no rule tree itself: the add, remove and embed-in buttons and the embed
    menu ask the delegate, which changes `rules` or a rule's child rules. The only thing the editor
    writes into rules is `selectedCriteria`: the user's choice in a pop-up, and the repaired path
    of the layout pass (updateView()).

    Layout passes are coalesced: setting `rules`, `ruleHeight` or a show flag to a different
    value, a change of an observed rule's child rules, criteria or selected criteria, and
    reloadRules() schedule the delayed invocation "VKTRuleEditor UVI", which runs at most one pass
    per turn of the main run loop; nothing is scheduled while a pass runs. Criteria and the
    delegate's answers are not observed: a host that changes them calls reloadRules().

    The editor is flipped; its rows are stacked from the top, the first h − 1 high, the others h
    (h = `ruleHeight`), so the stack is rows × h − 1 high. As the document view of a scroll view
    the editor keeps the visible width and the height of its rows.

    \note Main thread only. The delegate is not owned; a host clears it before it goes.
*/
class VKTRuleEditor : public WZView
{
    TAVREL_OBJECT(VKTRuleEditor, WZView)

public:
    explicit VKTRuleEditor(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTRuleEditor() override;

    VKTRuleList rules() const { return m_rules; }
    // Parent handling as a rule's setChildRules(), except that top-level rules get no parent;
    // a list that only reorders the rules is not stored.
    void setRules(const VKTRuleList &rules);
    void addRule(const VKTRulePtr &rule);
    void removeRule(const VKTRulePtr &rule);
    void addRulesFromArray(const std::optional<VKTRuleList> &rules);
    void removeRulesInArray(const std::optional<VKTRuleList> &rules);
    void insertRule(const VKTRulePtr &rule, qsizetype ruleIndex);
    void replaceRule(const VKTRulePtr &previousRule, const VKTRulePtr &newRule);

    double ruleHeight() const { return m_ruleHeight; }
    void setRuleHeight(double height);
    bool showResultCount() const { return m_showResultCount; }
    void setShowResultCount(bool show);
    bool showAddRule() const { return m_showAddRule; }
    void setShowAddRule(bool show);
    bool showRemoveRule() const { return m_showRemoveRule; }
    void setShowRemoveRule(bool show);
    bool showEmbedInRule() const { return m_showEmbedInRule; }
    void setShowEmbedInRule(bool show);
    // Set by the hosts; nothing in the editor depends on it.
    bool canRemoveAllRules() const { return m_canRemoveAllRules; }
    void setCanRemoveAllRules(bool can) { m_canRemoveAllRules = can; }

    // The rows of the last pass (rules at every depth); observable as "numberOfAllRules".
    quint64 numberOfAllRules() const { return m_numberOfAllRules; }

    VKTRuleEditorDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTRuleEditorDelegate *delegate) { m_delegate = delegate; }

    bool isUpdatingView() const { return m_updatingView; }
    std::shared_ptr<WZDelayedInvocation> updateViewInvocation() const
    {
        return m_updateViewInvocation;
    }
    // The row of \a rule in the last pass, or null.
    VKTRuleView *viewForRule(const VKTRulePtr &rule) const;
    // The rows in order, as the last pass left them.
    QList<VKTRuleView *> ruleViews() const;
    // The rules whose changes schedule a pass.
    VKTRuleList observedRules() const;
    VKTRulePtr ruleForEmbedInMenu() const { return m_ruleForEmbedInMenu; }

    // Schedules a layout pass (unless one runs).
    void reloadRules();
    // The layout pass.
    void updateView();

    // The actions of the row controls (sent with the control as sender).
    void selectCriterion(QObject *sender);
    void selectAddRule(QObject *sender);
    void selectRemoveRule(QObject *sender);
    void selectEmbedInRule(QObject *sender);
    void selectCriterionForEmbedIn(QObject *sender);
    void selectEmbedOutRule(QObject *sender);

    // The width of a criterion's label: its styled or plain display title (else title) in the
    // small system font (a run's own font wins), plus the image's width and 4.
    static double labelWidthOfCriterion(const VKTRuleCriterion &criterion);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // As a scroll view's document view the editor follows its clip view's width.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleUpdate();
    void observeRules();
    void observeRule(const VKTRulePtr &rule, QHash<VKTRule *, VKTRulePtr> &newSet);
    void fitToScrollView(double height);
    QPointer<QWidget> m_fittedClipView;
    VKTRulePtr ruleOfSender(QObject *sender) const;

    struct RowBuild;
    std::shared_ptr<WZActionBarItem> criterionItem(RowBuild &build, qsizetype level,
                                                   const VKTRuleCriterionList &list,
                                                   const VKTRuleCriterionPtr &chosen);
    void appendTrailingItems(RowBuild &build);

    VKTRuleList m_rules;
    double m_ruleHeight = 25.0;
    bool m_showResultCount = true;
    bool m_showAddRule = true;
    bool m_showRemoveRule = true;
    bool m_showEmbedInRule = true;
    bool m_canRemoveAllRules = false;
    quint64 m_numberOfAllRules = 0;
    VKTRuleEditorDelegate *m_delegate = nullptr;
    bool m_updatingView = false;
    std::shared_ptr<WZDelayedInvocation> m_updateViewInvocation;
    QHash<VKTWeakReferenceKey, QPointer<VKTRuleView>> m_viewForRules;
    QList<QPointer<VKTRuleView>> m_rows;
    QHash<VKTRule *, VKTRulePtr> m_observedRules;
    VKTRulePtr m_ruleForEmbedInMenu;
};
