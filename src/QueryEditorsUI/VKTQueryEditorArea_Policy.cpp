// How the query editor area answers its rule editor: child counts and their kinds, adding,
// removing and embedding rules, the rows' value controls, the counts and the area's height.

#include "QueryEditorsUI/VKTQueryEditorArea.h"

#include "Platform/AppKit/ControlPrototype.h"
#include "Platform/AppKit/ScrollView.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTComputationQueryTerm.h"
#include "QueryEditorsUI/QueryEditorsUILogging.h"
#include "QueryEditorsUI/VKTRuleEditor.h"
#include "QueryEditorsUI/VKTRuleView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScopedValueRollback>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr quint64 policyUnlimited = std::numeric_limits<quint64>::max();

quint64 policyNumberAt(const VKTRuleCriterionList &path, qsizetype index)
{
    if (index >= path.size())
        return std::numeric_limits<quint64>::max() - 1;
    const QVariant value = path[index]->representedObject();
    return value.typeId() == QMetaType::ULongLong ? value.toULongLong()
                                                  : std::numeric_limits<quint64>::max() - 1;
}

bool policyTakesOperand(quint64 c)
{
    return (c >= 9 && c <= 15) || c == 19 || c == 20 || (c >= 26 && c <= 28) || (c >= 36 && c <= 38)
        || (c >= 100 && c <= 104);
}

std::pair<quint64, quint64> policyChildRange(const VKTRulePtr &rule)
{
    if (!rule)
        return { 0, 0 };
    const VKTRuleCriterionList path = rule->selectedCriteria();
    const quint64 c = policyNumberAt(path, 0);
    if (c == 21)
        return { 1, 1 };
    if (c >= 22 && c <= 24)
        return { 2, policyUnlimited };
    if (c >= 29 && c <= 35)
        return { 2, 2 };
    if (policyTakesOperand(c)) {
        if (policyNumberAt(path, 1) == VKTQueryCriterionEntitiesOfQuery)
            return { 1, policyUnlimited };
        return { 0, 0 };
    }
    return { 0, 0 };
}

bool policyIsTyping(QWidget *control)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && control && (focus == control || control->isAncestorOf(focus));
}

} // namespace

// --- Child rules ------------------------------------------------------------------------------

quint64 VKTQueryEditorArea::minimumNumberOfChildRulesForRule(const VKTRulePtr &rule)
{
    return policyChildRange(rule).first;
}

quint64 VKTQueryEditorArea::maximumNumberOfChildRulesForRule(const VKTRulePtr &rule)
{
    return policyChildRange(rule).second;
}

VKTResultType VKTQueryEditorArea::resultTypeOfChildRulesForRule(const VKTRulePtr &rule) const
{
    if (!rule)
        return m_resultType;
    const VKTEphemeralQueryTermPointer term = queryTermOfRule(rule);
    TAVREL_SOFT_ASSERT_MSG(term,
                           u"Missing query term for rule: %1"_s.arg(quintptr(rule.get()), 0, 16),
                           return VKTResultType {});
    const VKTResultType r = term->resultType();
    const quint64 c = policyNumberAt(rule->selectedCriteria(), 0);
    const auto of = [](VKTEntityType type) { return VKTEphemeralResultTypes::entitiesOf(type); };
    switch (c) {
    case 9:
        return VKTEphemeralResultTypes::groupsOf(r.entityType);
    case 10:
        return of(r.itemEntityType);
    case 11:
    case 103:
        return of(VKTEntityTypeDocument);
    case 12:
    case 14:
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
        return of(VKTEntityTypeQuotation);
    case 13:
    case 26:
    case 27:
    case 28:
    case 100:
    case 101:
    case 102:
    case 104:
        return of(VKTEntityTypeTag);
    case 15:
        return of(VKTEntityTypeMemo);
    case 19:
    case 20:
        return of(VKTEntityTypeUser);
    case 21:
    case 22:
    case 23:
    case 24:
        return r;
    case 36:
        return of(VKTLinkSourceTypeFromLinkType(r.linkType));
    case 37:
        return of(VKTLinkTargetTypeFromLinkType(r.linkType));
    case 38:
        return VKTResultTypeWithRelationType(VKTRelationTypeFromLinkType(r.linkType));
    default:
        break;
    }
    const bool unexpected = (c >= 1 && c <= 8) || (c >= 16 && c <= 18) || c == 39 || c == 0
        || c == std::numeric_limits<quint64>::max() - 1 || (c >= 1000 && c <= 1002)
        || (c >= 2000 && c <= 2002) || (c >= 3000 && c <= 3009) || c == 3099;
    TAVREL_SOFT_ASSERT_MSG(!unexpected, u"Unexpected child rules for criterion: %1"_s.arg(c), );
    return VKTResultType {};
}

void VKTQueryEditorArea::addChildRules(quint64 count, const VKTRulePtr &parent, qsizetype index)
{
    const VKTResultType childType = resultTypeOfChildRulesForRule(parent);
    for (quint64 n = 0; n < count; ++n) {
        auto rule = std::make_shared<VKTRule>();
        const VKTRuleCriterionList criteria = criteraForResultType(childType);
        rule->setCriteria(criteria);
        rule->setSelectedCriteria(intialSelectedCriteraForResultType(childType, criteria));
        if (parent)
            parent->insertChildRule(rule, index);
        else
            m_ruleEditor->insertRule(rule, index);
    }
}

void VKTQueryEditorArea::ensureCorrectNumberOfChildRulesOfRule(const VKTRulePtr &rule)
{
    const quint64 maximum = maximumNumberOfChildRulesForRule(rule);
    while (quint64(rule->childRules().size()) > maximum)
        rule->removeChildRule(rule->childRules().last());
    if (!rule->childRules().isEmpty()) {
        const VKTResultType childType = resultTypeOfChildRulesForRule(rule);
        VKTRuleList kept;
        for (const VKTRulePtr &child : rule->childRules()) {
            const VKTEphemeralQueryTermPointer term = queryTermOfRule(child);
            if (!term || VKTResultTypeEquals(term->resultType(), childType))
                kept.append(child);
        }
        if (kept.size() != rule->childRules().size())
            rule->setChildRules(kept);
    }
    const quint64 minimum = minimumNumberOfChildRulesForRule(rule);
    const quint64 have = quint64(rule->childRules().size());
    if (have < minimum)
        addChildRules(minimum - have, rule, rule->childRules().size());
}

// --- Adding, removing, embedding --------------------------------------------------------------

bool VKTQueryEditorArea::canAddRuleAfterRule(VKTRuleEditor &, const VKTRulePtr &rule)
{
    const quint64 children = quint64(rule->childRules().size());
    if (minimumNumberOfChildRulesForRule(rule) > 0
        && children < maximumNumberOfChildRulesForRule(rule))
        return true;
    if (const VKTRulePtr parent = rule->parentRule())
        return quint64(parent->childRules().size()) < maximumNumberOfChildRulesForRule(parent);
    return true;
}

void VKTQueryEditorArea::addRuleAfterRule(VKTRuleEditor &editor, const VKTRulePtr &rule)
{
    const quint64 children = quint64(rule->childRules().size());
    if (minimumNumberOfChildRulesForRule(rule) > 0
        && children < maximumNumberOfChildRulesForRule(rule))
        addChildRules(1, rule, 0);
    else if (const VKTRulePtr parent = rule->parentRule())
        addChildRules(1, parent, parent->childRules().indexOf(rule) + 1);
    else
        addChildRules(1, nullptr, editor.rules().indexOf(rule) + 1);
    updateQuery();
}

bool VKTQueryEditorArea::canRemoveRule(VKTRuleEditor &editor, const VKTRulePtr &rule)
{
    if (const VKTRulePtr parent = rule->parentRule())
        return quint64(parent->childRules().size()) > minimumNumberOfChildRulesForRule(parent);
    if (rule == m_titleRule)
        return false;
    return m_allowNilQuery || editor.rules().size() > 2;
}

void VKTQueryEditorArea::removeRule(VKTRuleEditor &editor, const VKTRulePtr &rule)
{
    if (const VKTRulePtr parent = rule->parentRule())
        parent->removeChildRule(rule);
    else
        editor.removeRule(rule);
    updateQuery();
}

std::optional<bool> VKTQueryEditorArea::canEmbedInRule(VKTRuleEditor &editor,
                                                       const VKTRulePtr &rule)
{
    if (rule == m_titleRule)
        return false;
    return !editor.rules().isEmpty();
}

VKTRuleCriterionList VKTQueryEditorArea::criteriaForEmbedInRule(VKTRuleEditor &,
                                                                const VKTRulePtr &rule)
{
    VKTRuleCriterionList list;
    const bool hasTerm = queryTermOfRule(rule) != nullptr;
    for (const VKTRuleCriterionPtr &c : rule->criteria()) {
        if (c->isSeparator()) {
            if (!list.isEmpty() && !list.last()->isSeparator())
                list.append(c);
            continue;
        }
        const QVariant value = c->representedObject();
        const quint64 n = value.typeId() == QMetaType::ULongLong ? value.toULongLong() : 0;
        if (hasTerm && ((n >= 21 && n <= 25) || (n >= 29 && n <= 35)))
            list.append(c);
    }
    if (!list.isEmpty() && list.last()->isSeparator())
        list.removeLast();
    return list;
}

void VKTQueryEditorArea::embedInRule(VKTRuleEditor &editor, const VKTRulePtr &rule,
                                     const VKTRuleCriterionPtr &criterion)
{
    TAVREL_LOG(lcQueryEditorsUI, Info).noquote()
        << u"Embed rule with criterion %1"_s.arg(criterion ? criterion->title() : QString());
    if (!criterion)
        return;
    auto embedding = std::make_shared<VKTRule>();
    embedding->setCriteria(rule->criteria());
    embedding->setSelectedCriteria(criterion->defaultSelectedCriteria());
    if (const VKTEphemeralQueryTermPointer term = queryTermOfRule(rule)) {
        VKTEphemeralQueryTermPointer newTerm = VKTEphemeralQueryTerm::make();
        const QVariant value = criterion->representedObject();
        newTerm->setOperation(value.typeId() == QMetaType::ULongLong ? value.toULongLong() : 0);
        newTerm->setResultType(term->resultType());
        embedding->setRepresentedObject(QVariant::fromValue(newTerm));
    }
    if (const VKTRulePtr parent = rule->parentRule())
        parent->replaceChildRule(rule, embedding);
    else
        editor.replaceRule(rule, embedding);
    embedding->setChildRules({ rule });
    ensureCorrectNumberOfChildRulesOfRule(embedding);
    updateQuery();
}

void VKTQueryEditorArea::userChangedRule(const VKTRulePtr &rule)
{
    // The user's own choice in a rule that showed a stand-in makes its term follow the rule.
    if (rule)
        m_missingRules.remove(rule.get());
}

void VKTQueryEditorArea::didChangeSelectedCriteriaOfRule(VKTRuleEditor &, const VKTRulePtr &rule)
{
    userChangedRule(rule);
    ensureCorrectNumberOfChildRulesOfRule(rule);
    updateQuery();
}

// --- Counts -----------------------------------------------------------------------------------

QVariant VKTQueryEditorArea::resultCountOfRule(VKTRuleEditor &, const VKTRulePtr &rule)
{
    if (!m_context || m_missingRules.contains(rule.get()))
        return QVariant();
    const VKTEphemeralQueryTermPointer term
        = rule == m_titleRule ? m_queryTerm : queryTermOfRule(rule);
    if (!term)
        return QVariant();
    const VKTComputationQueryTermPointer computation
        = term->computationQueryTermForManagedObjectContext(m_context);
    if (!computation)
        return QVariant();
    const VKTResultIDs ids = computation->resultIDs();
    if (ids.isNull())
        return QVariant();
    return QVariant::fromValue(quint64(ids.size()));
}

QString VKTQueryEditorArea::resultCountToolTipOfRule(VKTRuleEditor &, const VKTRulePtr &rule)
{
    const auto found = m_missingRules.constFind(rule.get());
    if (found == m_missingRules.constEnd())
        return QString();
    return tr("Missing: %1").arg(found.value());
}

// --- Value controls ---------------------------------------------------------------------------

qsizetype VKTQueryEditorArea::ruleIndexOfControl(QObject *control) const
{
    // The row names the rule, whatever the control's tag says: the rules may have been rebuilt
    // since the control was tagged (a field being typed in is not re-tagged), and a rule that
    // left them takes no value.
    VKTRuleView *row = VKTRuleView::rowOfControl(control);
    if (!row || !row->rule())
        return -1;
    return m_allRules.indexOf(row->rule());
}

void VKTQueryEditorArea::willUpdateView(VKTRuleEditor &, Platform::ControlView &view,
                                        const VKTRuleCriterionPtr &criterion,
                                        const VKTRulePtr &rule)
{
    if (policyIsTyping(&view))
        return;
    const VKTEphemeralQueryTermPointer term = queryTermOfRule(rule);
    const qsizetype i = m_allRules.indexOf(rule);
    const auto tagAndTarget = [&](bool delegate) {
        view.setProperty("tag", qlonglong(i));
        view.setTarget(this);
        if (!delegate)
            return;
        if (QLineEdit *edit = view.lineEdit();
            edit && !edit->property("vktQueryEditorTyping").toBool()) {
            edit->setProperty("vktQueryEditorTyping", true);
            const QPointer<VKTQueryEditorArea> self(this);
            const QPointer<Platform::ControlView> control(&view);
            connect(edit, &QLineEdit::textEdited, this, [self, control] {
                if (self && control)
                    self->controlTextDidChange(control);
            });
        }
    };
    const auto setText = [&](QHash<qsizetype, QString> &store) {
        const QString text = term && term->string() ? *term->string() : QString();
        if (QLineEdit *edit = view.lineEdit(); edit && edit->text() != text)
            edit->setText(text);
        tagAndTarget(true);
        store.insert(i, text);
    };
    const auto setNumber = [&](QHash<qsizetype, qint64> &store) {
        const std::optional<qint64> number = term ? term->number() : std::nullopt;
        const QString text = QString::number(number.value_or(0));
        if (QLineEdit *edit = view.lineEdit(); edit && edit->text() != text)
            edit->setText(text);
        tagAndTarget(true);
        if (number)
            store.insert(i, *number);
        else
            store.remove(i);
    };
    if (criterion == m_numberCriterion) {
        setNumber(m_numbers);
    } else if (criterion == m_maxDistanceValueCriterion) {
        setNumber(m_maxDistances);
    } else if (criterion == m_nameCriterion) {
        setText(m_names);
    } else if (criterion == m_commentCriterion) {
        setText(m_comments);
    } else if (criterion == m_textContentCriterion) {
        setText(m_textContents);
    } else if (criterion == m_dateCriterion) {
        const QDateTime date = term && term->date() ? *term->date() : QDateTime::currentDateTime();
        if (QDateEdit *edit = view.dateEdit(); edit && edit->date() != date.date())
            edit->setDate(date.date());
        tagAndTarget(false);
        m_dates.insert(i, date);
    } else if (criterion == m_ignoreCaseCriterion) {
        const bool on = term && (term->comparatorOptions() & 1);
        if (QCheckBox *box = view.checkBox(); box && box->isChecked() != on)
            box->setChecked(on);
        tagAndTarget(false);
        m_ignoreCaseValues.insert(i, on);
    }
}

namespace {

QString policyTextOf(QObject *sender)
{
    auto *view = qobject_cast<Platform::ControlView *>(sender);
    QLineEdit *edit = view ? view->lineEdit() : qobject_cast<QLineEdit *>(sender);
    return edit ? edit->text() : QString();
}

} // namespace

void VKTQueryEditorArea::changedNumber(QObject *sender)
{
    const qsizetype i = ruleIndexOfControl(sender);
    if (i < 0)
        return;
    m_numbers.insert(i, policyTextOf(sender).toLongLong());
    userChangedRule(m_allRules[i]);
    updateQuery();
}

void VKTQueryEditorArea::changedMaxDistance(QObject *sender)
{
    const qsizetype i = ruleIndexOfControl(sender);
    if (i < 0)
        return;
    m_maxDistances.insert(i, policyTextOf(sender).toLongLong());
    userChangedRule(m_allRules[i]);
    updateQuery();
}

void VKTQueryEditorArea::changedName(QObject *sender)
{
    const qsizetype i = ruleIndexOfControl(sender);
    if (i < 0)
        return;
    m_names.insert(i, policyTextOf(sender));
    userChangedRule(m_allRules[i]);
    updateQuery();
}

void VKTQueryEditorArea::changedComment(QObject *sender)
{
    const qsizetype i = ruleIndexOfControl(sender);
    if (i < 0)
        return;
    m_comments.insert(i, policyTextOf(sender));
    userChangedRule(m_allRules[i]);
    updateQuery();
}

void VKTQueryEditorArea::changedTextContent(QObject *sender)
{
    const qsizetype i = ruleIndexOfControl(sender);
    if (i < 0)
        return;
    m_textContents.insert(i, policyTextOf(sender));
    userChangedRule(m_allRules[i]);
    updateQuery();
}

void VKTQueryEditorArea::changedDate(QObject *sender)
{
    const qsizetype i = ruleIndexOfControl(sender);
    auto *view = qobject_cast<Platform::ControlView *>(sender);
    QDateEdit *edit = view ? view->dateEdit() : qobject_cast<QDateEdit *>(sender);
    if (i < 0 || !edit)
        return;
    m_dates.insert(i, QDateTime(edit->date(), QTime(0, 0)));
    userChangedRule(m_allRules[i]);
    updateQuery();
}

void VKTQueryEditorArea::changedIgnoreCase(QObject *sender)
{
    const qsizetype i = ruleIndexOfControl(sender);
    auto *view = qobject_cast<Platform::ControlView *>(sender);
    QCheckBox *box = view ? view->checkBox() : qobject_cast<QCheckBox *>(sender);
    if (i < 0 || !box)
        return;
    m_ignoreCaseValues.insert(i, box->isChecked());
    userChangedRule(m_allRules[i]);
    updateQuery();
}

void VKTQueryEditorArea::controlTextDidChange(QObject *control)
{
    auto *view = qobject_cast<Platform::ControlView *>(control);
    if (!view)
        return;
    const QString action = view->action();
    // A host may store typing later than other edits (isTyping()).
    const QScopedValueRollback<bool> typing(m_typing, true);
    if (action == u"changedNumber:"_s)
        changedNumber(control);
    else if (action == u"changedName:"_s)
        changedName(control);
    else if (action == u"changedComment:"_s)
        changedComment(control);
    else if (action == u"changedTextContent:"_s)
        changedTextContent(control);
    else if (action == u"changedMaxDistance:"_s)
        changedMaxDistance(control);
}

// --- Size -------------------------------------------------------------------------------------

void VKTQueryEditorArea::updateSize()
{
    if (!m_ruleEditor)
        return;
    double height = double(m_ruleEditor->numberOfAllRules()) * m_ruleEditor->ruleHeight();
    if (height > 0)
        height -= 1.0;
    const bool scroller = height > 410.0;
    if (scroller)
        height = 410.0;
    if (m_scrollView)
        m_scrollView->setVerticalScrollBarPolicy(scroller ? Qt::ScrollBarAlwaysOn
                                                          : Qt::ScrollBarAlwaysOff);
    setMinSize(QSizeF(200.0, height));
    setMaxSize(QSizeF(std::numeric_limits<double>::max(), height));
}
