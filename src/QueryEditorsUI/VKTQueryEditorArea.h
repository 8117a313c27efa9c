#pragma once

#include "Areas/VKTArea.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "QueryEditorsUI/VKTQueryEditorTypes.h"
#include "QueryEditorsUI/VKTRule.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <memory>

class VKTConcreteEntityFilter;
class VKTEntity;

namespace Platform {
class ManagedObjectContext;
}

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

    \note Main thread only.
*/
class VKTQueryEditorArea : public VKTArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTQueryEditorArea, VKTArea)

public:
    explicit VKTQueryEditorArea(QObject *parent = nullptr);
    ~VKTQueryEditorArea() override;

    // --- What the trees are built from -----------------------------------------------------
    VKTResultType resultType() const { return m_resultType; }
    // A change rebuilds the title row for the new kind, keeping its criterion objects (and so
    // the chosen quantifier).
    void setResultType(const VKTResultType &resultType);
    Platform::ManagedObjectContext *managedObjectContext() const { return m_context; }
    void setManagedObjectContext(Platform::ManagedObjectContext *context);
    bool allowExtendedOperations() const { return m_allowExtendedOperations; }
    void setAllowExtendedOperations(bool allow) { m_allowExtendedOperations = allow; }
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
