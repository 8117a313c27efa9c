#pragma once

#include "Areas/VKTArea.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Text/AttributedString.h"
#include "QueryEditorsUI/VKTRuleEditor.h"
#include "QueryEditorsUI/VKTRuleEditorDelegate.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>

class VKTConcreteEntityFilter;
class VKTConcreteEntityFilterEditorArea;
class VKTEntity;
using VKTConcreteEntityFilterPointer = std::shared_ptr<VKTConcreteEntityFilter>;

namespace Platform {
class ManagedObjectContext;
}

// What the filter editor tells its host; every message has an empty default.
class VKTConcreteEntityFilterEditorAreaDelegate
{
public:
    virtual ~VKTConcreteEntityFilterEditorAreaDelegate();
    // The user ticked or cleared a rule's box; the flag is stored already.
    virtual void didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                               const VKTConcreteEntityFilterPointer &filter);
    virtual void didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                                const VKTConcreteEntityFilterPointer &filter);
    // The user clicked a rule's remove button; the rule stays until the host hands in new filters.
    virtual void didRemoveConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                               const VKTConcreteEntityFilterPointer &filter);
    // The user chose "all" or "any"; the owning entity filter's mode is set already.
    virtual void didChangeConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                               const VKTConcreteEntityFilterPointer &filter);
};

/*!
    \brief The filter pane of lists and editors: one rule per concrete entity filter, a box that
    switches the filter on or off and a sentence of what it keeps with the entities' names in
    bold; with several entities a choice of "all" or "any" of them.

        auto *filters = new VKTConcreteEntityFilterEditorArea;
        filters->setManagedObjectContext(context);
        filters->setCompact(true);                  // narrow side panes
        filters->setDelegate(host);
        filters->setCollapsible(true);
        filters->setConcreteEntityFilters(globalFiltersForMyResultType);

    The area never changes a filter's entities; it reports what the user did and leaves the rest
    to the host. Filters start enabled; a filter handed in again (an equal one: same result and
    input type, entities and mode) keeps its flag, one no longer handed in is forgotten. Normal
    presentation shows counts and remove buttons, compact presentation neither. Without a
    `backgroundColor` each rule takes the colour of its result kind. The area is as high as its
    rules, so an enclosing split gives it exactly that.

    Every control finds its rule through its row and checks that the rule is still the one at its
    tag: a click that comes after the filters changed, before the next pass re-tagged the boxes,
    does nothing.

    \note Main thread only.
*/
class VKTConcreteEntityFilterEditorArea : public VKTArea, public VKTRuleEditorDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTConcreteEntityFilterEditorArea, VKTArea)

public:
    explicit VKTConcreteEntityFilterEditorArea(QObject *parent = nullptr);
    ~VKTConcreteEntityFilterEditorArea() override;

    Platform::ManagedObjectContext *managedObjectContext() const { return m_context; }
    void setManagedObjectContext(Platform::ManagedObjectContext *context);
    QList<VKTConcreteEntityFilterPointer> concreteEntityFilters() const { return m_filters; }
    // An equal list changes nothing.
    void setConcreteEntityFilters(const QList<VKTConcreteEntityFilterPointer> &filters);
    std::optional<QColor> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const std::optional<QColor> &color);
    bool isCompact() const { return m_compact; }
    void setCompact(bool compact);
    VKTConcreteEntityFilterEditorAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTConcreteEntityFilterEditorAreaDelegate *delegate) { m_delegate = delegate; }

    bool isEnableOfConcreteEntityFilter(const VKTConcreteEntityFilterPointer &filter) const;
    // Stores the flag; the delegate is not told.
    void setEnable(bool enable, const VKTConcreteEntityFilterPointer &filter);

    VKTRuleEditor *ruleEditor() const { return m_ruleEditor; }
    VKTRuleList allRules() const { return m_allRules; }
    // The rule of \a filter (the same object), or null.
    VKTRulePtr ruleForConcreteEntityFilter(const VKTConcreteEntityFilterPointer &filter) const;
    bool updateRules();
    void updateRule(const VKTRulePtr &rule, const VKTConcreteEntityFilterPointer &filter,
                    qsizetype ruleIndex);
    void updateSizes();
    // The names of the entities with a name, in their default order, bold, joined by ", ".
    static Platform::AttributedString namesOfEntities(const QSet<VKTEntity *> &entities,
                                                      const VKTResultType &inputType);
    // The root criterion carrying the enable box (action "changedEnabled:").
    static VKTRuleCriterionPtr
    enabledCriterionWithChildCriteria(const VKTRuleCriterionList &children);
    VKTRuleCriterionList criteriaForMemberOfGroup(VKTEntity *group,
                                                  const VKTConcreteEntityFilterPointer &filter);
    VKTRuleCriterionList criteriaForMemberOfGroups(const QSet<VKTEntity *> &groups,
                                                   const VKTConcreteEntityFilterPointer &filter);
    VKTRuleCriterionList criteriaForHasLinkToTag(VKTEntity *code,
                                                 const VKTConcreteEntityFilterPointer &filter);
    VKTRuleCriterionList criteriaForHasLinkToTags(const QSet<VKTEntity *> &codes,
                                                  const VKTConcreteEntityFilterPointer &filter);
    VKTRuleCriterionList criteriaForRelations(const QSet<VKTEntity *> &relations,
                                              const VKTConcreteEntityFilterPointer &filter);
    // The enable box's action.
    void changedEnabled(QObject *sender);

    // The rule editor's questions.
    void willUpdateView(VKTRuleEditor &editor, Platform::ControlView &view,
                        const VKTRuleCriterionPtr &criterion, const VKTRulePtr &rule) override;
    bool canAddRuleAfterRule(VKTRuleEditor &editor, const VKTRulePtr &rule) override;
    bool canRemoveRule(VKTRuleEditor &editor, const VKTRulePtr &rule) override;
    void removeRule(VKTRuleEditor &editor, const VKTRulePtr &rule) override;
    std::optional<bool> canEmbedInRule(VKTRuleEditor &editor, const VKTRulePtr &rule) override;
    QVariant resultCountOfRule(VKTRuleEditor &editor, const VKTRulePtr &rule) override;
    void didChangeSelectedCriteriaOfRule(VKTRuleEditor &editor, const VKTRulePtr &rule) override;

    static VKTConcreteEntityFilterPointer filterOfRule(const VKTRulePtr &rule);

protected:
    void loadView() override;
    void viewWillUnload() override;

private:
    VKTRuleCriterionPtr titleCriterion(const QString &format, const QSet<VKTEntity *> &entities,
                                       const VKTResultType &inputType) const;
    VKTRuleCriterionList severalEntities(const QString &prefix, const QString &format,
                                         const QSet<VKTEntity *> &entities,
                                         const VKTConcreteEntityFilterPointer &filter);
    void stopObserving();

    Platform::ManagedObjectContext *m_context = nullptr;
    QList<VKTConcreteEntityFilterPointer> m_filters;
    std::optional<QColor> m_backgroundColor;
    bool m_compact = false;
    VKTConcreteEntityFilterEditorAreaDelegate *m_delegate = nullptr;
    QPointer<VKTRuleEditor> m_ruleEditor;
    VKTRuleList m_allRules;
    // The flags by filter, found by equality (an equal new filter object keeps the flag).
    QList<std::pair<VKTConcreteEntityFilterPointer, bool>> m_enabledFlagValues;
    bool m_updatingRules = false;
    QList<quint64> m_notificationTokens;
};
