#pragma once

#include "Areas/VKTArea.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/AppKit/ScrollView.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "QueryEditorsUI/VKTQueryEditorTypes.h"
#include "QueryEditorsUI/VKTRule.h"
#include "QueryEditorsUI/VKTRuleEditor.h"
#include "QueryEditorsUI/VKTRuleEditorDelegate.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

#include <memory>

class VKTComputationQueryTerm;
class VKTConcreteEntityFilter;
class VKTEntity;
class VKTQueryEditorArea;

namespace Platform {
class ManagedObjectContext;
}

// Told when the area has written a new query term from its rules (never for a term the host set).
class VKTQueryEditorAreaDelegate
{
public:
    virtual ~VKTQueryEditorAreaDelegate();
    virtual void queryEditorAreaDidChangeQueryTerm(VKTQueryEditorArea *area);
};

/*!
    \brief The area that edits an ephemeral query term of a result type as rules of a rule editor.

    This part of the area builds the criteria trees the rules walk: per result type the
    operations it offers (what the area's switches allow), under them comparators, operand kinds,
    quantifiers and finally values (entities, colours, content types, Yes and No) or one of the
    shared value controls (number, text, date fields and the ignore-case box; one prototype each,
    every row makes its copy). The numbers in the represented objects are VKTQueryCriterion values.

    Trees are cached per result type and built on demand. invalidateEntityCriteriaForResultTypes()
    clears valid flags only: a rebuild finds the criteria it made before (by number, entities and
    colours by object ID) and gives them fresh children, so a rule that chose a criterion still
    points at the same object afterwards.

    The area shows its queryTerm as rules: a title row choosing "all", "any" or "exactly one" of
    the rules below, then one rule per top-level term (updateRules()); an edit in the rules
    writes a new top-level term, reusing the terms of the rules, and tells the delegate
    (updateQuery()). A rule whose term the rules cannot show (its entity is not offered, its
    operation has no criterion) shows a stand-in marked as missing, and its term is kept as it is
    until the user changes that very rule: neither a rebuild nor an edit of another rule rewrites
    a stored query behind the user's back.

    \note Main thread only.
*/
class VKTQueryEditorArea : public VKTArea, public VKTRuleEditorDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTQueryEditorArea, VKTArea)

public:
    explicit VKTQueryEditorArea(QObject *parent = nullptr);
    ~VKTQueryEditorArea() override;

    // --- The edited term --------------------------------------------------------------------
    VKTEphemeralQueryTermPointer queryTerm() const { return m_queryTerm; }
    // Observes the new tree and rebuilds the rules; the delegate is not told.
    void setQueryTerm(const VKTEphemeralQueryTermPointer &term);
    VKTQueryEditorAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTQueryEditorAreaDelegate *delegate) { m_delegate = delegate; }

    // --- What the trees are built from -----------------------------------------------------
    VKTResultType resultType() const { return m_resultType; }
    // A change rebuilds the title row for the new kind, keeping its criterion objects (and so
    // the chosen quantifier).
    void setResultType(const VKTResultType &resultType);
    Platform::ManagedObjectContext *managedObjectContext() const { return m_context; }
    void setManagedObjectContext(Platform::ManagedObjectContext *context);
    bool allowExtendedOperations() const { return m_allowExtendedOperations; }
    void setAllowExtendedOperations(bool allow);
    bool allowNilEntities() const { return m_allowNilEntities; }
    void setAllowNilEntities(bool allow) { m_allowNilEntities = allow; }
    bool allowNilQuery() const { return m_allowNilQuery; }
    void setAllowNilQuery(bool allow) { m_allowNilQuery = allow; }
    // Left out of every entity list, with the smart codes and groups whose definitions use them.
    QList<VKTEntity *> excludedEntities() const;
    void setExcludedEntities(const QList<VKTEntity *> &entities);
    // Entities outside the results of the filters of their result type are hidden in the menus
    // unless chosen.
    QList<std::shared_ptr<VKTConcreteEntityFilter>> concreteEntityFilters() const
    {
        return m_concreteEntityFilters;
    }
    void setConcreteEntityFilters(const QList<std::shared_ptr<VKTConcreteEntityFilter>> &filters);

    // --- The trees ---------------------------------------------------------------------------
    // The top-level criteria of a result type of entity type 3, 4, 6, 7, 8, 9, 10, 11 or 12.
    VKTRuleCriterionList criteraForResultType(const VKTResultType &resultType);
    // The title row's root, made on first use from the result type of that moment.
    VKTRuleCriterionList criteriaForTitle();
    // The path a new rule starts with: for quotations the default path of "Is coded with" when
    // offered, else "Undefined (Empty)" alone.
    VKTRuleCriterionList intialSelectedCriteraForResultType(const VKTResultType &resultType,
                                                            const VKTRuleCriterionList &criteria);
    static VKTRuleCriterionPtr criterionForQueryCriterion(VKTQueryCriterion criterion,
                                                          const VKTRuleCriterionList &criteria);
    static VKTRuleCriterionPtr criterionForEntity(const VKTEntity *entity,
                                                  const VKTRuleCriterionList &criteria);
    VKTRuleCriterionList childCriteriaForResultType(const VKTResultType &resultType,
                                                    bool allowsGroups, bool allowsQueries);
    VKTRuleCriterionList criteriaForEntitiesWithResultType(const VKTResultType &resultType);
    VKTRuleCriterionList criteriaForColors();
    VKTRuleCriterionList criteriaForContentTypes();
    VKTRuleCriterionPtr criterionForComparator(quint64 comparator,
                                               const VKTRuleCriterionList &previousCriteria,
                                               const VKTRuleCriterionList &childCriteria);

    static QString titleForComparator(quint64 comparator);
    static QString titleOfIdentityCriterionForResultType(const VKTResultType &resultType);
    static QString titleOfEntityChildCriterionForResultType(const VKTResultType &resultType);
    static QString titleOfGroupChildCriterionForItemEntityType(VKTEntityType itemEntityType);
    static QString titleOfQueryChildCriterionForItemEntityType(const VKTResultType &resultType);
    // "Contains <kind> which must match".
    static QString titleOfTitleCriterionForResultType(const VKTResultType &resultType);

    // The shared value controls and values, made once.
    VKTRuleCriterionPtr criterionForNumber();
    VKTRuleCriterionPtr criterionForName();
    VKTRuleCriterionPtr criterionForComment();
    VKTRuleCriterionPtr criterionForTextContent();
    VKTRuleCriterionPtr criterionForIgnoreCase();
    VKTRuleCriterionPtr criterionForDate();
    VKTRuleCriterionPtr criterionForMaxDistance();
    VKTRuleCriterionPtr criterionForBooleanYes();
    VKTRuleCriterionPtr criterionForBooleanNo();

    // The entity lists of these result types (those built) lose their validity, and with them
    // every top-level and operand tree; the objects stay for the rebuild.
    void invalidateEntityCriteriaForResultTypes(const QList<VKTResultType> &resultTypes);

    // The largest number the number and distance fields take (2^31 - 1).
    static constexpr qint64 maximumFieldNumber = 2147483647;

    // --- The rules -----------------------------------------------------------------------------
    VKTRuleEditor *ruleEditor() const { return m_ruleEditor; }
    Platform::ScrollView *scrollView() const { return m_scrollView; }
    // Every rule but the title row: top-level rules first, then the child rules breadth first.
    VKTRuleList allRules() const { return m_allRules; }
    VKTRulePtr ruleForTitle();
    // True when a rule fell back.
    bool updateRules();
    bool updateRule(const VKTRulePtr &rule, const VKTEphemeralQueryTermPointer &term);
    // The rule shows a stand-in for a term it cannot show; its term is kept as it is.
    // Whether entity titles wait to show counts the engine has computed (they follow in
    // batches on the next turns).
    bool hasQueuedTitles() const { return !m_retitleQueue.isEmpty(); }
    bool isRuleMissing(const VKTRulePtr &rule) const { return m_missingRules.contains(rule.get()); }
    QString missingTitleOfRule(const VKTRulePtr &rule) const
    {
        return m_missingRules.value(rule.get());
    }
    static VKTEphemeralQueryTermPointer queryTermOfRule(const VKTRulePtr &rule);

    // --- Rules to terms ---------------------------------------------------------------------
    using IndexPath = QList<qsizetype>;
    void updateQuery();
    VKTEphemeralQueryTerms queryTermsForChildRules(const VKTRuleList &rules,
                                                   const VKTResultType &resultType,
                                                   const IndexPath &indexPath);
    VKTEphemeralQueryTermPointer queryTermForRule(const VKTRulePtr &rule,
                                                  const VKTResultType &resultType,
                                                  const IndexPath &indexPath);
    static void switchQueryOperation(quint64 operation, VKTEphemeralQueryTerm &term);
    void extendQueryTerm(VKTEphemeralQueryTerm &term, const VKTRuleCriterionList &selectedCriteria,
                         const VKTRuleList &childRules, const IndexPath &indexPath);
    static bool isQueryTermResultOfChildRules(const VKTEphemeralQueryTermPointer &term,
                                              const VKTRuleList &rules);

    // --- Rule policy ----------------------------------------------------------------------------
    static quint64 minimumNumberOfChildRulesForRule(const VKTRulePtr &rule);
    static quint64 maximumNumberOfChildRulesForRule(const VKTRulePtr &rule);
    VKTResultType resultTypeOfChildRulesForRule(const VKTRulePtr &rule) const;
    void addChildRules(quint64 count, const VKTRulePtr &parent, qsizetype index);
    void ensureCorrectNumberOfChildRulesOfRule(const VKTRulePtr &rule);
    // The value actions (sender: the row's control) and the typing of a text field.
    void changedNumber(QObject *sender);
    void changedName(QObject *sender);
    void changedComment(QObject *sender);
    void changedTextContent(QObject *sender);
    void changedDate(QObject *sender);
    void changedMaxDistance(QObject *sender);
    void changedIgnoreCase(QObject *sender);
    void controlTextDidChange(QObject *control);
    // True while a key typed into a value field is written into the term: the delegate is told
    // of every key, and a host that stores edits may wait for the typing to pause.
    bool isTyping() const { return m_typing; }
    void updateSize();

    // The rule editor's questions.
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
    QString resultCountToolTipOfRule(VKTRuleEditor &editor, const VKTRulePtr &rule) override;
    void didChangeSelectedCriteriaOfRule(VKTRuleEditor &editor, const VKTRulePtr &rule) override;

protected:
    void loadView() override;
    void viewWillUnload() override;

private:
    struct OperandKey
    {
        VKTResultType resultType;
        bool allowsGroups = false;
        bool allowsQueries = false;
        friend bool operator==(const OperandKey &, const OperandKey &) = default;
    };
    friend size_t qHash(const OperandKey &key, size_t seed)
    {
        return qHashMulti(seed, key.resultType, key.allowsGroups, key.allowsQueries);
    }
    template<class Map> struct Cached
    {
        Map map;
        QSet<typename Map::key_type> valid;
    };

    VKTRuleCriterionPtr operationCriterion(VKTQueryCriterion number,
                                           const VKTRuleCriterionList &previousCriteria,
                                           const VKTRuleCriterionList &childCriteria,
                                           const QString &title = {});
    VKTRuleCriterionList comparatorsOver(const QList<quint64> &comparators,
                                         const VKTRuleCriterionPtr &operation,
                                         const VKTRuleCriterionList &children);
    VKTRuleCriterionList yesNo();
    VKTRuleCriterionPtr textFieldCriterion(VKTRuleCriterionPtr &slot, const QString &action);
    QList<VKTEntity *> entitiesOfResultType(const VKTResultType &resultType);
    // True when one of the lists was valid.
    bool invalidateEntityCriteria(const QList<VKTResultType> &resultTypes);

    // Path builders: true when the rule fell back (the path is then empty, or shows the first
    // entity in place of the term's).
    bool addEntityPath(VKTRuleCriterionList &path, const VKTRuleCriterionList &criteria,
                       VKTQueryCriterion criterion, quint64 operandKind, VKTEntity *entity);
    bool addRepresentedObjectPath(VKTRuleCriterionList &path, const VKTRuleCriterionList &criteria,
                                  VKTQueryCriterion criterion, const QVariant &value);
    bool addSecondaryPath(VKTRuleCriterionList &path, const VKTRuleCriterionList &criteria,
                          VKTQueryCriterion criterion, VKTQueryCriterion secondary);
    bool addSubOperationPath(VKTRuleCriterionList &path, const VKTRuleCriterionList &criteria,
                             VKTQueryCriterion criterion, quint64 subOperation);
    qsizetype ruleIndexOfControl(QObject *control) const;
    void observeTermTree();
    void stopObservingTerms();
    void contextObjectsDidChange(const QList<VKTResultType> &resultTypes,
                                 const QList<VKTEntity *> &updated);
    // Brings the criterion of an updated entity in a valid list up to date in place (titles,
    // image, place in the order); false when the list must be rebuilt instead (the entity is
    // not in it, or it has a definition whose use of excluded entities may have changed).
    bool refreshEntityCriterion(VKTEntity *entity);
    // What an entity title's count was made from: the entity and the count it showed.
    struct CountedTitle
    {
        Platform::ObjectID entity;
        qsizetype count = 0;
    };
    using CountedTitles = QHash<const VKTComputationQueryTerm *, CountedTitle>;
    // Notes the terms the counts of \a entity's title read, with the counts shown.
    void noteCountTerms(VKTEntity *entity, CountedTitles &terms) const;
    // Queues the entity criteria whose counts \a validated changed to be titled anew, and titles
    // the first of them; the rest follow on later turns, a batch each, so that the pass that
    // first counts a list of 100,000 quotations does not hold the main thread at once.
    void
    retitleCountedEntityCriteria(const QList<std::shared_ptr<VKTComputationQueryTerm>> &validated);
    void retitleQueuedEntityCriteria();
    void
    queryComputationDidFinish(const QList<std::shared_ptr<VKTComputationQueryTerm>> &validated);
    void userChangedRule(const VKTRulePtr &rule);

    VKTEphemeralQueryTermPointer m_queryTerm;
    VKTQueryEditorAreaDelegate *m_delegate = nullptr;
    QPointer<VKTRuleEditor> m_ruleEditor;
    QPointer<Platform::ScrollView> m_scrollView;
    // The observed nodes of the term tree with their observer tokens.
    QHash<VKTEphemeralQueryTerm *, std::pair<std::weak_ptr<VKTEphemeralQueryTerm>, quint64>>
        m_observedQueryTerms;
    QList<quint64> m_notificationTokens;
    VKTRuleList m_allRules;
    VKTRulePtr m_titleRule;
    QHash<VKTRule *, QString> m_missingRules;
    bool m_updatingRules = false;
    bool m_updatingQueryTerms = false;
    bool m_typing = false;
    QString m_missingTitle;
    // The values of the rows' controls by rule index.
    QHash<qsizetype, qint64> m_numbers;
    QHash<qsizetype, QString> m_names;
    QHash<qsizetype, QString> m_comments;
    QHash<qsizetype, QString> m_textContents;
    QHash<qsizetype, QDateTime> m_dates;
    QHash<qsizetype, qint64> m_maxDistances;
    QHash<qsizetype, bool> m_ignoreCaseValues;

    VKTResultType m_resultType;
    Platform::ManagedObjectContext *m_context = nullptr;
    bool m_allowExtendedOperations = false;
    bool m_allowNilEntities = false;
    bool m_allowNilQuery = false;
    QList<VKTEntity *> m_excludedEntities;
    QList<std::shared_ptr<VKTConcreteEntityFilter>> m_concreteEntityFilters;

    VKTRuleCriterionList m_titleCriteria;
    VKTRuleCriterionList m_colorCriteria;
    QHash<Platform::ObjectID, VKTRuleCriterionPtr> m_colorCriteriaByID;
    bool m_colorCriteriaValid = false;
    VKTRuleCriterionList m_contentTypeCriteria;
    Cached<QHash<VKTResultType, VKTRuleCriterionList>> m_entityCriteria;
    QHash<VKTResultType, QHash<Platform::ObjectID, VKTRuleCriterionPtr>> m_entityCriteriaByID;
    // Per entity list, the terms whose results the counts in its titles show: a title made
    // before its count was computed, or before a change elsewhere was counted, is made again
    // once the count it shows is no longer the term's.
    QHash<VKTResultType, CountedTitles> m_countTerms;
    QList<std::pair<VKTResultType, Platform::ObjectID>> m_retitleQueue;
    bool m_retitleScheduled = false;
    Cached<QHash<OperandKey, VKTRuleCriterionList>> m_operandCriteria;
    Cached<QHash<VKTResultType, VKTRuleCriterionList>> m_topLevelCriteria;

    VKTRuleCriterionPtr m_numberCriterion;
    VKTRuleCriterionPtr m_nameCriterion;
    VKTRuleCriterionPtr m_commentCriterion;
    VKTRuleCriterionPtr m_textContentCriterion;
    VKTRuleCriterionPtr m_ignoreCaseCriterion;
    VKTRuleCriterionPtr m_dateCriterion;
    VKTRuleCriterionPtr m_maxDistanceValueCriterion;
    VKTRuleCriterionPtr m_maxDistanceCriterion;
    VKTRuleCriterionPtr m_booleanYesCriterion;
    VKTRuleCriterionPtr m_booleanNoCriterion;
};
