#pragma once

#include "Areas/VKTArea.h"
#include "QueryEditorsUI/VKTRuleEditor.h"
#include "QueryEditorsUI/VKTRuleEditorDelegate.h"

#include <QColor>
#include <QPointer>

#include <optional>

class VKTCompactFilterArea;

// What the compact filter area tells its host; every message has an empty default.
class VKTCompactFilterAreaDelegate
{
public:
    virtual ~VKTCompactFilterAreaDelegate();
    // The user ticked or cleared the box; filterEnabled is set already.
    virtual void compactFilterAreaDidEnableFilter(VKTCompactFilterArea *area);
    virtual void compactFilterAreaDidDisableFilter(VKTCompactFilterArea *area);
    // The user clicked the remove button; the rule stays until the host clears filterActive.
    virtual void compactFilterAreaDidRemoveFilter(VKTCompactFilterArea *area);
};

/*!
    \brief A one-line filter pane for a host that keeps one combined filter: while a filter is
    active a single rule, a box and the words "Global Filter", with a remove button when the
    filter is removable. The area only reports what the user did.

    The host sets filterEnabled to match its filter before the rule shows; a change of
    filterActive shows or hides the rule at once, a change of filterRemovable or the background
    takes effect at the next rebuild. Every control finds its rule through its row and checks it
    is still the shown one.

    \note Main thread only.
*/
class VKTCompactFilterArea : public VKTArea, public VKTRuleEditorDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTCompactFilterArea, VKTArea)

public:
    explicit VKTCompactFilterArea(QObject *parent = nullptr);
    ~VKTCompactFilterArea() override;

    std::optional<QColor> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const std::optional<QColor> &color) { m_backgroundColor = color; }
    bool isFilterActive() const { return m_filterActive; }
    // An equal value rebuilds nothing.
    void setFilterActive(bool active);
    bool isFilterEnabled() const { return m_filterEnabled; }
    void setFilterEnabled(bool enabled) { m_filterEnabled = enabled; }
    bool isFilterRemovable() const { return m_filterRemovable; }
    void setFilterRemovable(bool removable) { m_filterRemovable = removable; }
    VKTCompactFilterAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTCompactFilterAreaDelegate *delegate) { m_delegate = delegate; }

    VKTRuleEditor *ruleEditor() const { return m_ruleEditor; }
    VKTRuleList allRules() const { return m_allRules; }
    bool updateRules();
    void updateSizes();
    VKTRuleCriterionList criteriaForCompactMode();
    void changedEnabled(QObject *sender);

    void willUpdateView(VKTRuleEditor &editor, Platform::ControlView &view,
                        const VKTRuleCriterionPtr &criterion, const VKTRulePtr &rule) override;
    bool canAddRuleAfterRule(VKTRuleEditor &editor, const VKTRulePtr &rule) override;
    bool canRemoveRule(VKTRuleEditor &editor, const VKTRulePtr &rule) override;
    void removeRule(VKTRuleEditor &editor, const VKTRulePtr &rule) override;
    std::optional<bool> canEmbedInRule(VKTRuleEditor &editor, const VKTRulePtr &rule) override;
    QVariant resultCountOfRule(VKTRuleEditor &editor, const VKTRulePtr &rule) override;

protected:
    void loadView() override;
    void viewWillUnload() override;

private:
    std::optional<QColor> m_backgroundColor;
    bool m_filterActive = false;
    bool m_filterEnabled = false;
    bool m_filterRemovable = false;
    VKTCompactFilterAreaDelegate *m_delegate = nullptr;
    QPointer<VKTRuleEditor> m_ruleEditor;
    VKTRuleList m_allRules;
    bool m_updatingRules = false;
};
