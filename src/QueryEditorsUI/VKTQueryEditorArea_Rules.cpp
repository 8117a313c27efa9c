// The two directions between the query editor area's term and its rules: a term tree shown as
// rules (the rules keep their terms as represented objects) and the rules written back into
// those terms.

#include "QueryEditorsUI/VKTQueryEditorArea.h"

#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Query/VKTComputationQueryOperation.h"
#include "QueryEditorsUI/QueryEditorsUILogging.h"
#include "QueryEditorsUI/VKTRuleEditor.h"

#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The criterion number a criterion stands for, or none (entities, values, controls).
std::optional<quint64> rulesCriterionNumber(const VKTRuleCriterionPtr &criterion)
{
    if (!criterion)
        return std::nullopt;
    const QVariant value = criterion->representedObject();
    if (value.typeId() != QMetaType::ULongLong)
        return std::nullopt;
    return value.toULongLong();
}

quint64 rulesNumberAt(const VKTRuleCriterionList &path, qsizetype index)
{
    return index < path.size() ? rulesCriterionNumber(path[index]).value_or(0) : 0;
}

bool rulesSameRepresentedObject(const QVariant &a, const QVariant &b)
{
    const bool aNone = !a.isValid() || a.isNull();
    const bool bNone = !b.isValid() || b.isNull();
    if (aNone || bNone)
        return aNone == bNone;
    if (a.canConvert<Platform::Object *>() && b.canConvert<Platform::Object *>()
        && a.typeId() == b.typeId())
        return qvariant_cast<Platform::Object *>(a) == qvariant_cast<Platform::Object *>(b);
    return a == b;
}

VKTEntity *rulesEntityOf(const VKTRuleCriterionList &path, qsizetype index)
{
    if (index >= path.size())
        return nullptr;
    return dynamic_cast<VKTEntity *>(
        qvariant_cast<Platform::Object *>(path[index]->representedObject()));
}

bool rulesIsSetOperation(quint64 operation)
{
    return operation >= VKTComputationQueryOperationSetIntersect
        && operation <= VKTComputationQueryOperationSetExactlyOne;
}

// A term of operation 9 over exactly one identity term: the members of a group.
bool rulesIsGroupShape(const VKTEphemeralQueryTermPointer &term)
{
    return term && term->operation() == VKTComputationQueryOperationMemberOfGroup
        && term->subTerms().size() == 1
        && term->subTerms().first()->operation() == VKTComputationQueryOperationIdentity;
}

QString rulesEntityTitle(const VKTEntity *entity, const VKTEphemeralQueryTermPointer &term)
{
    if (entity && !entity->name().isEmpty())
        return entity->name();
    return term ? term->description() : QString();
}

} // namespace

VKTEphemeralQueryTermPointer VKTQueryEditorArea::queryTermOfRule(const VKTRulePtr &rule)
{
    return rule ? rule->representedObject().value<VKTEphemeralQueryTermPointer>() : nullptr;
}

VKTRulePtr VKTQueryEditorArea::ruleForTitle()
{
    if (!m_titleRule) {
        m_titleRule = std::make_shared<VKTRule>();
        m_titleRule->setCriteria(criteriaForTitle());
    }
    return m_titleRule;
}

// --- Terms to rules ---------------------------------------------------------------------------

bool VKTQueryEditorArea::updateRules()
{
    if (m_updatingQueryTerms || m_updatingRules || !m_ruleEditor)
        return false;
    m_updatingRules = true;
    const VKTRulePtr title = ruleForTitle();
    m_missingRules.clear();
    if (!m_queryTerm) {
        m_ruleEditor->setRules({ title });
        m_updatingRules = false;
        return false;
    }
    VKTRuleList oldRules = m_ruleEditor->rules();
    oldRules.removeAll(title);

    VKTEphemeralQueryTerms topTerms { m_queryTerm };
    const quint64 operation = m_queryTerm->operation();
    if (rulesIsSetOperation(operation)) {
        const VKTRuleCriterionList titleCriteria = title->criteria();
        if (!titleCriteria.isEmpty()) {
            const VKTRuleCriterionPtr root = titleCriteria.first();
            const VKTRuleCriterionPtr quantifier
                = criterionForQueryCriterion(operation + 1978, root->childCriteria());
            if (quantifier && !quantifier->childCriteria().isEmpty())
                title->setSelectedCriteria(
                    { root, quantifier, quantifier->childCriteria().last() });
        }
        topTerms = m_queryTerm->subTerms();
    }

    bool fellBack = false;
    VKTRuleList rules;
    for (const VKTEphemeralQueryTermPointer &term : std::as_const(topTerms)) {
        VKTRulePtr rule;
        for (const VKTRulePtr &old : std::as_const(oldRules)) {
            if (queryTermOfRule(old) == term) {
                rule = old;
                break;
            }
        }
        if (!rule) {
            rule = std::make_shared<VKTRule>();
            rule->setRepresentedObject(QVariant::fromValue(term));
        }
        if (updateRule(rule, term))
            fellBack = true;
        rules.append(rule);
    }

    VKTRuleList all = rules;
    for (qsizetype i = 0; i < all.size(); ++i)
        all.append(all[i]->childRules());
    m_allRules = all;
    m_ruleEditor->setRules(VKTRuleList { title } + rules);

    m_numbers.clear();
    m_names.clear();
    m_comments.clear();
    m_textContents.clear();
    m_dates.clear();
    m_maxDistances.clear();
    m_ignoreCaseValues.clear();
    m_updatingRules = false;
    return fellBack;
}

bool VKTQueryEditorArea::addEntityPath(VKTRuleCriterionList &path,
                                       const VKTRuleCriterionList &criteria,
                                       VKTQueryCriterion criterion, quint64 operandKind,
                                       VKTEntity *entity)
{
    const VKTRuleCriterionPtr kind = criterionForQueryCriterion(criterion, criteria);
    const VKTRuleCriterionPtr operand
        = kind ? criterionForQueryCriterion(operandKind, kind->childCriteria()) : nullptr;
    if (!operand || operand->childCriteria().isEmpty()) {
        m_missingTitle = rulesEntityTitle(entity, nullptr);
        return true;
    }
    const VKTRuleCriterionList entities = operand->childCriteria();
    VKTRuleCriterionPtr chosen;
    if (entity) {
        chosen = criterionForEntity(entity, entities);
    } else {
        // No entity: the empty choice "----" when the list offers one.
        for (const VKTRuleCriterionPtr &c : entities) {
            if (!c->isSeparator() && !c->representedObject().isValid()) {
                chosen = c;
                break;
            }
        }
    }
    bool fellBack = false;
    if (!chosen) {
        chosen = entities.first();
        m_missingTitle = entity ? rulesEntityTitle(entity, nullptr) : u"----"_s;
        fellBack = true;
    }
    path.append({ kind, operand, chosen });
    return fellBack;
}

bool VKTQueryEditorArea::addRepresentedObjectPath(VKTRuleCriterionList &path,
                                                  const VKTRuleCriterionList &criteria,
                                                  VKTQueryCriterion criterion,
                                                  const QVariant &value)
{
    const VKTRuleCriterionPtr kind = criterionForQueryCriterion(criterion, criteria);
    if (!kind)
        return true;
    VKTRuleCriterionPtr chosen;
    for (const VKTRuleCriterionPtr &c : kind->childCriteria()) {
        if (!c->isSeparator() && rulesSameRepresentedObject(c->representedObject(), value)) {
            chosen = c;
            break;
        }
    }
    if (!chosen)
        return true;
    path.append({ kind, chosen });
    if (!chosen->childCriteria().isEmpty())
        path.append(chosen->childCriteria().first());
    return false;
}

bool VKTQueryEditorArea::addSecondaryPath(VKTRuleCriterionList &path,
                                          const VKTRuleCriterionList &criteria,
                                          VKTQueryCriterion criterion, VKTQueryCriterion secondary)
{
    const VKTRuleCriterionPtr kind = criterionForQueryCriterion(criterion, criteria);
    const VKTRuleCriterionPtr query = kind
        ? criterionForQueryCriterion(VKTQueryCriterionEntitiesOfQuery, kind->childCriteria())
        : nullptr;
    const VKTRuleCriterionPtr quantifier
        = query ? criterionForQueryCriterion(secondary, query->childCriteria()) : nullptr;
    if (!quantifier)
        return true;
    path.append({ kind, query, quantifier });
    return false;
}

bool VKTQueryEditorArea::addSubOperationPath(VKTRuleCriterionList &path,
                                             const VKTRuleCriterionList &criteria,
                                             VKTQueryCriterion criterion, quint64 subOperation)
{
    TAVREL_SOFT_ASSERT_MSG(rulesIsSetOperation(subOperation),
                           u"Unsupported case: %1"_s.arg(subOperation), return false);
    return addSecondaryPath(path, criteria, criterion, subOperation + 1978);
}

bool VKTQueryEditorArea::updateRule(const VKTRulePtr &rule,
                                    const VKTEphemeralQueryTermPointer &term)
{
    const VKTResultType resultType = term ? term->resultType() : VKTResultType {};
    const VKTRuleCriterionList criteria = criteraForResultType(resultType);
    rule->setCriteria(criteria);

    const quint64 op = term ? term->operation() : 0;
    const VKTEphemeralQueryTerms subTerms = term ? term->subTerms() : VKTEphemeralQueryTerms();
    VKTEphemeralQueryTerms childTerms = subTerms;
    VKTRuleCriterionList path;
    bool fellBack = false;
    m_missingTitle.clear();

    const auto singleOf = [&](quint64 operation) {
        return subTerms.size() == 1 && subTerms.first()->operation() == operation;
    };
    const auto entityOperand = [&](VKTQueryCriterion c) {
        if (!singleOf(VKTComputationQueryOperationIdentity))
            return false;
        fellBack
            = addEntityPath(path, criteria, c, VKTQueryCriterionEntity, subTerms.first()->entity());
        childTerms.clear();
        return true;
    };
    const auto groupOperand = [&](VKTQueryCriterion c) {
        if (subTerms.size() != 1 || !rulesIsGroupShape(subTerms.first()))
            return false;
        fellBack = addEntityPath(path, criteria, c, VKTQueryCriterionEntitiesOfGroup,
                                 subTerms.first()->subTerms().first()->entity());
        childTerms.clear();
        return true;
    };
    const auto setOperand = [&](VKTQueryCriterion c) {
        if (subTerms.size() != 1 || !rulesIsSetOperation(subTerms.first()->operation()))
            return false;
        fellBack = addSubOperationPath(path, criteria, c, subTerms.first()->operation());
        childTerms = subTerms.first()->subTerms();
        return true;
    };
    const auto otherOperand = [&](VKTQueryCriterion c) {
        fellBack = addSecondaryPath(path, criteria, c, VKTQueryCriterionAny);
        childTerms = subTerms;
    };
    // The shortcuts 100 to 104 look at the single sub-term S and its single sub-term X; false
    // when they give no path, and the term is then shown by its other operand forms.
    const auto shortcut = [&](VKTQueryCriterion c, bool quantifiedFallback) {
        const VKTEphemeralQueryTermPointer s = subTerms.first();
        VKTRuleCriterionList attempt;
        bool attemptFell = false;
        VKTEphemeralQueryTerms attemptChildren;
        if (s->subTerms().size() == 1) {
            const VKTEphemeralQueryTermPointer x = s->subTerms().first();
            if (rulesIsGroupShape(x)) {
                attemptFell = addEntityPath(attempt, criteria, c, VKTQueryCriterionEntitiesOfGroup,
                                            x->subTerms().first()->entity());
            } else if (x->operation() == VKTComputationQueryOperationIdentity) {
                attemptFell
                    = addEntityPath(attempt, criteria, c, VKTQueryCriterionEntity, x->entity());
            } else if (rulesIsSetOperation(x->operation())) {
                attemptFell = addSubOperationPath(attempt, criteria, c, x->operation());
                attemptChildren = x->subTerms();
            } else if (quantifiedFallback) {
                attemptFell = addSecondaryPath(attempt, criteria, c, VKTQueryCriterionAny);
                attemptChildren = subTerms;
            }
        } else if (quantifiedFallback) {
            attemptFell = addSecondaryPath(attempt, criteria, c, VKTQueryCriterionAny);
            attemptChildren = subTerms;
        }
        if (attempt.isEmpty())
            return false;
        path = attempt;
        fellBack = attemptFell;
        childTerms = attemptChildren;
        return true;
    };

    switch (op) {
    case VKTComputationQueryOperationIdentity: {
        const VKTRuleCriterionPtr kind
            = criterionForQueryCriterion(VKTQueryCriterionIdentity, criteria);
        if (kind && !kind->childCriteria().isEmpty()) {
            VKTRuleCriterionPtr chosen = criterionForEntity(term->entity(), kind->childCriteria());
            if (!chosen) {
                chosen = kind->childCriteria().first();
                m_missingTitle = rulesEntityTitle(term->entity(), term);
                fellBack = true;
            }
            path = { kind, chosen };
        }
        childTerms.clear();
        break;
    }
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: {
        childTerms.clear();
        const VKTRuleCriterionPtr kind = criterionForQueryCriterion(op, criteria);
        if (!kind)
            break;
        path = { kind };
        const VKTRuleCriterionPtr comparator = criterionForQueryCriterion(
            VKTQueryCriterionForComparator(term->comparator()), kind->childCriteria());
        if (!comparator)
            break;
        path.append(comparator);
        const VKTRuleCriterionList values = comparator->childCriteria();
        if (values.isEmpty())
            break;
        if (op == VKTComputationQueryOperationRendererType) {
            const QVariant wanted = term->string() ? QVariant(*term->string()) : QVariant();
            for (const VKTRuleCriterionPtr &c : values) {
                if (rulesSameRepresentedObject(c->representedObject(), wanted)) {
                    path.append(c);
                    break;
                }
            }
        } else {
            path.append(values.first());
        }
        break;
    }
    case 9:
    case 10:
    case 11:
    case 12:
    case 19:
    case 20:
    case 36:
    case 37:
    case 38:
        if (!entityOperand(op) && !groupOperand(op)
            && !(op == VKTComputationQueryOperationDocumentContains
                 && singleOf(VKTComputationQueryOperationHasLinkToTag)
                 && shortcut(VKTQueryCriterionDocumentContainsQuotationHasLinkToTag, true))
            && !setOperand(op))
            otherOperand(op);
        break;
    case 13:
    case 14:
    case 15:
        if (!entityOperand(op) && !groupOperand(op)) {
            bool shown = false;
            if (subTerms.size() == 1) {
                const quint64 inner = subTerms.first()->operation();
                if (inner >= VKTComputationQueryOperationAllDescendantsOfTag
                    && inner <= VKTComputationQueryOperationSiblingsOfTag)
                    shown = shortcut(inner + 74, false);
                else if (op == VKTComputationQueryOperationHasLinkToQuotation
                         && inner == VKTComputationQueryOperationMemberOfDocument)
                    shown = shortcut(VKTQueryCriterionHasLinkToQuotationOfDocument, true);
            }
            if (!shown && !setOperand(op))
                otherOperand(op);
        }
        break;
    case 16:
    case 17:
        childTerms.clear();
        fellBack = addRepresentedObjectPath(path, criteria, op, QVariant(term->flag()));
        break;
    case 18:
        childTerms.clear();
        fellBack = addRepresentedObjectPath(
            path, criteria, op,
            term->color() ? QVariant::fromValue<Platform::Object *>(term->color()) : QVariant());
        break;
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 39:
    case 40:
        if (const VKTRuleCriterionPtr kind
            = criterionForQueryCriterion(VKTQueryCriterionForOperation(op), criteria))
            path = { kind };
        break;
    case 26:
    case 27:
    case 28:
        if (!entityOperand(op) && !groupOperand(op) && !setOperand(op))
            otherOperand(op);
        break;
    default:
        break;
    }

    if (path.isEmpty()) {
        TAVREL_LOG(lcQueryEditorsUI, Warning).noquote()
            << u"No criteria found for operation %1"_s.arg(op);
        path = intialSelectedCriteraForResultType(resultType, criteria);
        fellBack = true;
        if (m_missingTitle.isEmpty())
            m_missingTitle = term ? term->description() : QString();
        childTerms.clear();
    }
    rule->setSelectedCriteria(path);
    if (fellBack)
        m_missingRules.insert(rule.get(), m_missingTitle);

    bool anyFellBack = fellBack;
    const VKTRuleList oldChildren = rule->childRules();
    VKTRuleList children;
    for (const VKTEphemeralQueryTermPointer &childTerm : std::as_const(childTerms)) {
        VKTRulePtr child;
        for (const VKTRulePtr &old : oldChildren) {
            if (queryTermOfRule(old) == childTerm) {
                child = old;
                break;
            }
        }
        if (!child) {
            child = std::make_shared<VKTRule>();
            child->setRepresentedObject(QVariant::fromValue(childTerm));
        }
        if (updateRule(child, childTerm))
            anyFellBack = true;
        children.append(child);
    }
    rule->setChildRules(children);
    return anyFellBack;
}

// --- Rules to terms ---------------------------------------------------------------------------

void VKTQueryEditorArea::updateQuery()
{
    if (m_updatingRules || m_updatingQueryTerms || !m_ruleEditor)
        return;
    m_updatingQueryTerms = true;
    const VKTRulePtr title = ruleForTitle();
    VKTRuleList top = m_ruleEditor->rules();
    top.removeAll(title);
    const VKTEphemeralQueryTerms terms = queryTermsForChildRules(top, m_resultType, {});

    VKTEphemeralQueryTermPointer query;
    if (!terms.isEmpty() || !m_allowNilQuery) {
        quint64 operation = VKTComputationQueryOperationSetIntersect;
        const VKTRuleCriterionList titlePath = title->selectedCriteria();
        if (titlePath.size() >= 2) {
            const quint64 quantifier = rulesNumberAt(titlePath, 1);
            const bool known
                = quantifier >= VKTQueryCriterionAll && quantifier <= VKTQueryCriterionExactlyOne;
            TAVREL_SOFT_ASSERT_MSG(known, u"Unsupported case: %1"_s.arg(quantifier), );
            operation = known ? quantifier - 1978 : quint64(VKTComputationQueryOperationSetUnion);
        }
        query = VKTEphemeralQueryTerm::make();
        query->setResultType(m_resultType);
        query->setOperation(operation);
        query->setSubTerms(terms);
    }
    m_queryTerm = query;
    observeTermTree();
    if (m_delegate)
        m_delegate->queryEditorAreaDidChangeQueryTerm(this);
    m_updatingQueryTerms = false;
    updateRules();
}

VKTEphemeralQueryTerms VKTQueryEditorArea::queryTermsForChildRules(const VKTRuleList &rules,
                                                                   const VKTResultType &resultType,
                                                                   const IndexPath &indexPath)
{
    VKTEphemeralQueryTerms terms;
    for (qsizetype i = 0; i < rules.size(); ++i) {
        IndexPath path = indexPath;
        path.append(i);
        if (VKTEphemeralQueryTermPointer term = queryTermForRule(rules[i], resultType, path))
            terms.append(term);
    }
    return terms;
}

bool VKTQueryEditorArea::isQueryTermResultOfChildRules(const VKTEphemeralQueryTermPointer &term,
                                                       const VKTRuleList &rules)
{
    if (!term)
        return false;
    for (const VKTRulePtr &rule : rules) {
        if (queryTermOfRule(rule) == term)
            return true;
    }
    return false;
}

void VKTQueryEditorArea::switchQueryOperation(quint64 operation, VKTEphemeralQueryTerm &term)
{
    if (term.operation() == operation)
        return;
    term.setOperation(operation);
    term.setEntity(nullptr);
    term.setNumber(1);
    term.setString(std::nullopt);
    term.setDate(std::nullopt);
    term.setFlag(false);
    term.setColor(nullptr);
    term.setComparator(0);
    const bool textTest = operation >= VKTComputationQueryOperationName
        && operation <= VKTComputationQueryOperationTextContent;
    term.setComparatorOptions(textTest ? 1 : 0);
    const bool noOperands = operation <= VKTComputationQueryOperationModificationDate
        || (operation >= VKTComputationQueryOperationHasQueryTerm
            && operation <= VKTComputationQueryOperationHasColor)
        || operation == VKTComputationQueryOperationEmpty;
    if (noOperands)
        term.clearSubTerms();
}

VKTEphemeralQueryTermPointer VKTQueryEditorArea::queryTermForRule(const VKTRulePtr &rule,
                                                                  const VKTResultType &resultType,
                                                                  const IndexPath &indexPath)
{
    VKTEphemeralQueryTermPointer term = queryTermOfRule(rule);
    // A rule that shows a stand-in keeps its term as it came until the user changes that rule.
    if (term && m_missingRules.contains(rule.get()))
        return term;
    const VKTRuleCriterionList path = rule->selectedCriteria();
    const quint64 c = path.isEmpty() ? quint64(VKTQueryCriterionSetUnion) : rulesNumberAt(path, 0);
    const VKTRuleList children = rule->childRules();
    const qsizetype i = m_allRules.indexOf(rule);
    if (!term)
        term = VKTEphemeralQueryTerm::make();
    term->setResultType(resultType);

    const auto comparatorStep = [&] {
        term->setComparator(
            path.size() >= 2 ? VKTQueryComparatorForQueryCriterion(rulesNumberAt(path, 1)) : 4);
        if (c >= VKTQueryCriterionName && c <= VKTQueryCriterionTextContent && i >= 0
            && m_ignoreCaseValues.contains(i)) {
            const quint64 options = term->comparatorOptions();
            term->setComparatorOptions(m_ignoreCaseValues.value(i) ? (options | 1)
                                                                   : (options & ~quint64(1)));
        }
    };
    const auto inner = [&](quint64 outer, quint64 innerOperation) {
        switchQueryOperation(outer, *term);
        VKTEphemeralQueryTermPointer innerTerm
            = term->subTerms().isEmpty() ? nullptr : term->subTerms().first();
        if (!innerTerm || isQueryTermResultOfChildRules(innerTerm, children))
            innerTerm = VKTEphemeralQueryTerm::make();
        switchQueryOperation(innerOperation, *innerTerm);
        innerTerm->setResultType(term->inputType());
        term->setSubTerms({ innerTerm });
        extendQueryTerm(*innerTerm, path, children, indexPath);
    };

    switch (c) {
    case 1:
        switchQueryOperation(c, *term);
        term->setEntity(rulesEntityOf(path, 1));
        break;
    case 2:
        switchQueryOperation(c, *term);
        if (i >= 0 && m_numbers.contains(i))
            term->setNumber(m_numbers.value(i));
        comparatorStep();
        break;
    case 3:
    case 4:
    case 5: {
        switchQueryOperation(c, *term);
        const QHash<qsizetype, QString> &values
            = c == 3 ? m_names : (c == 4 ? m_comments : m_textContents);
        if (i >= 0 && values.contains(i))
            term->setString(values.value(i));
        else if (!term->string())
            term->setString(QString());
        comparatorStep();
        break;
    }
    case 6:
        switchQueryOperation(c, *term);
        term->setString(path.size() >= 3 ? path[2]->representedObject().toString() : QString());
        comparatorStep();
        break;
    case 7:
    case 8:
        switchQueryOperation(c, *term);
        if (i >= 0 && m_dates.contains(i))
            term->setDate(m_dates.value(i));
        else if (!term->date())
            term->setDate(QDateTime::currentDateTime());
        comparatorStep();
        break;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 19:
    case 20:
    case 26:
    case 27:
    case 28:
    case 36:
    case 37:
    case 38:
        switchQueryOperation(c, *term);
        extendQueryTerm(*term, path, children, indexPath);
        break;
    case 16:
    case 17:
        switchQueryOperation(c, *term);
        term->setFlag(path.size() >= 2 ? path[1]->representedObject().toBool() : true);
        break;
    case 18:
        switchQueryOperation(c, *term);
        term->setColor(path.size() >= 2 ? dynamic_cast<VKTColor *>(
                           qvariant_cast<Platform::Object *>(path[1]->representedObject()))
                                        : nullptr);
        break;
    case 21:
    case 22:
    case 23:
    case 24:
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
        switchQueryOperation(c, *term);
        term->setSubTerms(queryTermsForChildRules(children, term->inputType(), indexPath));
        break;
    case 34:
    case 35:
        switchQueryOperation(c, *term);
        if (i >= 0 && m_maxDistances.contains(i))
            term->setNumber(m_maxDistances.value(i));
        else
            term->setNumber(term->number().value_or(0));
        term->setSubTerms(queryTermsForChildRules(children, term->inputType(), indexPath));
        break;
    case 39:
        switchQueryOperation(c, *term);
        break;
    case 100:
    case 101:
    case 102:
        inner(VKTComputationQueryOperationHasLinkToTag, c - 74);
        break;
    case 103:
        inner(VKTComputationQueryOperationHasLinkToQuotation,
              VKTComputationQueryOperationMemberOfDocument);
        break;
    case 104:
        inner(VKTComputationQueryOperationDocumentContains,
              VKTComputationQueryOperationHasLinkToTag);
        break;
    default:
        break;
    }
    return term;
}

void VKTQueryEditorArea::extendQueryTerm(VKTEphemeralQueryTerm &term,
                                         const VKTRuleCriterionList &path,
                                         const VKTRuleList &children, const IndexPath &indexPath)
{
    const VKTResultType input = term.inputType();
    TAVREL_SOFT_ASSERT_MSG(!VKTResultTypeEquals(input, VKTResultTypeUnknown),
                           u"Unexpected intput type of %1"_s.arg(term.description()), return );
    const auto reusable = [&](VKTEphemeralQueryTerm &holder) {
        VKTEphemeralQueryTermPointer first
            = holder.subTerms().isEmpty() ? nullptr : holder.subTerms().first();
        if (!first || isQueryTermResultOfChildRules(first, children))
            first = VKTEphemeralQueryTerm::make();
        return first;
    };
    const quint64 n
        = path.size() >= 2 ? rulesNumberAt(path, 1) : quint64(VKTQueryCriterionEntitiesOfQuery);
    const bool operationNumber = (n <= 39 && n != 25) || (n >= 100 && n <= 104);
    if (n == VKTQueryCriterionEntity
        || (path.size() >= 2 && operationNumber && rulesCriterionNumber(path[1]).has_value())) {
        VKTEphemeralQueryTermPointer operand = reusable(term);
        switchQueryOperation(VKTComputationQueryOperationIdentity, *operand);
        operand->setResultType(input);
        operand->setEntity(rulesEntityOf(path, 2));
        term.setSubTerms({ operand });
    } else if (n == VKTQueryCriterionEntitiesOfGroup) {
        VKTEphemeralQueryTermPointer members = reusable(term);
        switchQueryOperation(VKTComputationQueryOperationMemberOfGroup, *members);
        members->setResultType(input);
        term.setSubTerms({ members });
        VKTEphemeralQueryTermPointer group = reusable(*members);
        switchQueryOperation(VKTComputationQueryOperationIdentity, *group);
        group->setResultType(VKTEphemeralResultTypes::groupsOf(input.entityType));
        group->setEntity(rulesEntityOf(path, 2));
        members->setSubTerms({ group });
    } else if (n == VKTQueryCriterionEntitiesOfQuery) {
        const VKTEphemeralQueryTerms converted
            = queryTermsForChildRules(children, input, indexPath);
        quint64 operation = VKTComputationQueryOperationSetUnion;
        if (path.size() >= 3) {
            const quint64 quantifier = rulesNumberAt(path, 2);
            const bool known
                = quantifier >= VKTQueryCriterionAll && quantifier <= VKTQueryCriterionExactlyOne;
            TAVREL_SOFT_ASSERT_MSG(known, u"Unsupported case: %1"_s.arg(quantifier), );
            if (known)
                operation = quantifier - 1978;
        }
        VKTEphemeralQueryTermPointer set = reusable(term);
        switchQueryOperation(operation, *set);
        set->setResultType(input);
        set->setSubTerms(converted);
        term.setSubTerms({ set });
    } else if ((n >= VKTQueryCriterionAll && n <= VKTQueryCriterionExactlyOne)
               || (n >= VKTQueryCriterionComparatorLessThan
                   && n <= VKTQueryCriterionComparatorContains)) {
        TAVREL_SOFT_ASSERT_MSG(false, u"Unsupported case: %1"_s.arg(n), return );
    }
}
