// The criteria trees of the query editor area: what each result type offers, the shared value
// controls, and the caches whose rebuilds reuse the criteria they made before.

#include "QueryEditorsUI/VKTQueryEditorArea.h"

#include "Common/NSString+VKTLocalization.h"
#include "Interface/VKTRendererTypeTransformer.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/ControlPrototype.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ValueTransformer.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm+VKTView.h"

#include <QCheckBox>
#include <QIcon>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString criteriaText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

QImage criteriaImage(const QString &name)
{
    if (name.isEmpty())
        return QImage();
    const QString path
        = Platform::Bundle::mainBundle().pathForResource(u"Icons/"_s + name, u"svg"_s);
    return path.isEmpty() ? QImage() : QIcon(path).pixmap(QSize(16, 16)).toImage();
}

QVariant criteriaNumber(VKTQueryCriterion number)
{
    return QVariant::fromValue<quint64>(number);
}

// The number and distance fields: digits only, at most 2^31 - 1, so that no key makes a negative
// or runaway number the engine would refuse (and turn the term into the undefined one).
class QueryEditorDigitsValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        if (input.isEmpty())
            return Intermediate;
        for (const QChar c : std::as_const(input)) {
            if (c < u'0' || c > u'9')
                return Invalid;
        }
        bool ok = false;
        const qint64 value = input.toLongLong(&ok);
        return ok && value <= VKTQueryEditorArea::maximumFieldNumber ? Acceptable : Invalid;
    }
};

Platform::ControlPrototype::ValidatorFactory criteriaDigitsValidator()
{
    return [](QObject *parent) { return new QueryEditorDigitsValidator(parent); };
}

bool criteriaTypeOffersNamedOperations(VKTEntityType e)
{
    return e == VKTEntityTypeDocument || e == VKTEntityTypeQuotation || e == VKTEntityTypeMemo
        || e == VKTEntityTypeTag || e == VKTEntityTypeGroup || e == VKTEntityTypeNetwork;
}

// The matrix of what each entity type is offered: 'x' always, 'e' with extended operations.
struct CriteriaOffer
{
    VKTQueryCriterion criterion;
    const char *byType; // Doc User Quot Memo Code Link Rel Group Netw
};

const CriteriaOffer criteriaOffers[] = {
    { 2, "e-e------" },   { 3, "eeeee-eee" },  { 4, "eeeeeeeee" },  { 17, "eeeeeeeee" },
    { 5, "e-ee-----" },   { 6, "e-e------" },  { 18, "----e-e--" }, { 16, "----e--e-" },
    { 13, "--xee----" },  { 14, "--eee----" }, { 15, "--eee----" }, { 9, "x--xx---x" },
    { 10, "-------e-" },  { 11, "--e------" }, { 12, "e--------" }, { 103, "----e----" },
    { 104, "e--------" },
};

bool criteriaOffered(VKTQueryCriterion criterion, VKTEntityType e, bool extended)
{
    static const VKTEntityType columns[] = { 3, 4, 6, 7, 8, 9, 10, 11, 12 };
    const auto column = std::find(std::begin(columns), std::end(columns), e);
    if (column == std::end(columns))
        return false;
    for (const CriteriaOffer &offer : criteriaOffers) {
        if (offer.criterion == criterion) {
            const char mark = offer.byType[column - std::begin(columns)];
            return mark == 'x' || (mark == 'e' && extended);
        }
    }
    return false;
}

void criteriaAppendSeparator(VKTRuleCriterionList &list)
{
    if (!list.isEmpty() && !list.last()->isSeparator())
        list.append(VKTRuleCriterion::separatorCriterion());
}

// The far ends of a link type: source and target entity types.
std::pair<VKTEntityType, VKTEntityType> criteriaLinkEnds(VKTLinkType type)
{
    switch (type) {
    case VKTLinkTypeTagTag:
        return { VKTEntityTypeTag, VKTEntityTypeTag };
    case VKTLinkTypeQuotationQuotation:
        return { VKTEntityTypeQuotation, VKTEntityTypeQuotation };
    case VKTLinkTypeTagQuotation:
        return { VKTEntityTypeTag, VKTEntityTypeQuotation };
    case VKTLinkTypeMemoTag:
        return { VKTEntityTypeMemo, VKTEntityTypeTag };
    case VKTLinkTypeMemoQuotation:
        return { VKTEntityTypeMemo, VKTEntityTypeQuotation };
    case VKTLinkTypeMemoMemo:
        return { VKTEntityTypeMemo, VKTEntityTypeMemo };
    default:
        return { VKTEntityTypeUnknown, VKTEntityTypeUnknown };
    }
}

VKTResultType criteriaPlain(VKTEntityType entityType)
{
    return VKTResultType { entityType, 0, 0, 0 };
}

} // namespace

// --- Lookups and titles ---------------------------------------------------------------------

VKTRuleCriterionPtr
VKTQueryEditorArea::criterionForQueryCriterion(VKTQueryCriterion criterion,
                                               const VKTRuleCriterionList &criteria)
{
    for (const VKTRuleCriterionPtr &c : criteria) {
        const QVariant value = c->representedObject();
        if (value.typeId() == QMetaType::ULongLong && value.toULongLong() == criterion)
            return c;
    }
    return nullptr;
}

VKTRuleCriterionPtr VKTQueryEditorArea::criterionForEntity(const VKTEntity *entity,
                                                           const VKTRuleCriterionList &criteria)
{
    if (!entity)
        return nullptr;
    for (const VKTRuleCriterionPtr &c : criteria) {
        auto *object = qvariant_cast<Platform::Object *>(c->representedObject());
        auto *candidate = dynamic_cast<VKTEntity *>(object);
        if (candidate && (candidate == entity || candidate->objectID() == entity->objectID()))
            return c;
    }
    return nullptr;
}

QString VKTQueryEditorArea::titleForComparator(quint64 comparator)
{
    return VKTEphemeralQueryTermView::titleForComparator(comparator);
}

QString VKTQueryEditorArea::titleOfIdentityCriterionForResultType(const VKTResultType &resultType)
{
    return VKTEphemeralQueryTermView::titleOfEntityChildCriterionForResultType(resultType);
}

QString
VKTQueryEditorArea::titleOfEntityChildCriterionForResultType(const VKTResultType &resultType)
{
    return VKTEphemeralQueryTermView::titleOfEntityChildCriterionForResultType(resultType);
}

QString
VKTQueryEditorArea::titleOfGroupChildCriterionForItemEntityType(VKTEntityType itemEntityType)
{
    return VKTEphemeralQueryTermView::titleOfGroupChildCriterionForItemEntityType(itemEntityType);
}

QString
VKTQueryEditorArea::titleOfQueryChildCriterionForItemEntityType(const VKTResultType &resultType)
{
    return VKTEphemeralQueryTermView::titleOfQueryChildCriterionForItemEntityType(resultType);
}

QString VKTQueryEditorArea::titleOfTitleCriterionForResultType(const VKTResultType &resultType)
{
    static const char *const titles[] = {
        "Contains entities which must match",   "Contains projects which must match",
        "Contains media which must match",      "Contains documents which must match",
        "Contains users which must match",      "Contains layers which must match",
        "Contains quotations which must match", "Contains memos which must match",
        "Contains codes which must match",      "Contains links which must match",
        "Contains relations which must match",  "Contains groups which must match",
        "Contains networks which must match",   "Contains queries which must match",
    };
    if (resultType.entityType < std::size(titles))
        return criteriaText(titles[resultType.entityType]);
    TAVREL_SOFT_ASSERT_MSG(resultType.entityType > 15, u"NOT IMPLEMENTED"_s, return QString());
    return QString();
}

// --- Shared value controls ------------------------------------------------------------------

VKTRuleCriterionPtr VKTQueryEditorArea::criterionForNumber()
{
    if (!m_numberCriterion) {
        auto field = Platform::ControlPrototype::prototypeWithKind(
            Platform::ControlPrototypeKind::LineEdit, { 50, 18 });
        field->setFontRole(Platform::ControlFontRole::Small);
        field->setValidatorFactory(criteriaDigitsValidator());
        field->setAction(u"changedNumber:"_s);
        m_numberCriterion = VKTRuleCriterion::criterionWithView(field);
    }
    return m_numberCriterion;
}

VKTRuleCriterionPtr VKTQueryEditorArea::textFieldCriterion(VKTRuleCriterionPtr &slot,
                                                           const QString &action)
{
    if (!slot) {
        auto field = Platform::ControlPrototype::prototypeWithKind(
            Platform::ControlPrototypeKind::LineEdit, { 160, 18 });
        field->setFontRole(Platform::ControlFontRole::Small);
        field->setAction(action);
        slot = VKTRuleCriterion::criterionWithView(field, { criterionForIgnoreCase() });
    }
    return slot;
}

VKTRuleCriterionPtr VKTQueryEditorArea::criterionForName()
{
    return textFieldCriterion(m_nameCriterion, u"changedName:"_s);
}

VKTRuleCriterionPtr VKTQueryEditorArea::criterionForComment()
{
    return textFieldCriterion(m_commentCriterion, u"changedComment:"_s);
}

VKTRuleCriterionPtr VKTQueryEditorArea::criterionForTextContent()
{
    return textFieldCriterion(m_textContentCriterion, u"changedTextContent:"_s);
}

VKTRuleCriterionPtr VKTQueryEditorArea::criterionForIgnoreCase()
{
    if (!m_ignoreCaseCriterion) {
        const QString title = criteriaText("Ignore Case");
        // As wide as the box and its title need.
        QCheckBox measure(title);
        measure.setFont(Platform::systemFontForControlSize(Platform::ControlSize::Small));
        auto box = Platform::ControlPrototype::prototypeWithKind(
            Platform::ControlPrototypeKind::CheckBox,
            { std::ceil(double(measure.sizeHint().width())), 18 });
        box->setTitle(title);
        box->setToolTip(title);
        box->setAction(u"changedIgnoreCase:"_s);
        m_ignoreCaseCriterion = VKTRuleCriterion::criterionWithView(box);
    }
    return m_ignoreCaseCriterion;
}

VKTRuleCriterionPtr VKTQueryEditorArea::criterionForDate()
{
    if (!m_dateCriterion) {
        auto date = Platform::ControlPrototype::prototypeWithKind(
            Platform::ControlPrototypeKind::DateEdit, { 90, 18 });
        date->setAction(u"changedDate:"_s);
        m_dateCriterion = VKTRuleCriterion::criterionWithView(date);
    }
    return m_dateCriterion;
}

VKTRuleCriterionPtr VKTQueryEditorArea::criterionForMaxDistance()
{
    if (!m_maxDistanceCriterion) {
        auto field = Platform::ControlPrototype::prototypeWithKind(
            Platform::ControlPrototypeKind::LineEdit, { 50, 18 });
        field->setFontRole(Platform::ControlFontRole::Small);
        field->setValidatorFactory(criteriaDigitsValidator());
        field->setAction(u"changedMaxDistance:"_s);
        m_maxDistanceValueCriterion = VKTRuleCriterion::criterionWithView(field);
        m_maxDistanceCriterion = VKTRuleCriterion::criterionWithTitle(
            criteriaText("with max distance"), { m_maxDistanceValueCriterion });
        m_maxDistanceCriterion->setShowAsOption(false);
    }
    return m_maxDistanceCriterion;
}

VKTRuleCriterionPtr VKTQueryEditorArea::criterionForBooleanYes()
{
    if (!m_booleanYesCriterion) {
        m_booleanYesCriterion = VKTRuleCriterion::criterionWithTitle(criteriaText("Yes"));
        m_booleanYesCriterion->setRepresentedObject(true);
    }
    return m_booleanYesCriterion;
}

VKTRuleCriterionPtr VKTQueryEditorArea::criterionForBooleanNo()
{
    if (!m_booleanNoCriterion) {
        m_booleanNoCriterion = VKTRuleCriterion::criterionWithTitle(criteriaText("No"));
        m_booleanNoCriterion->setRepresentedObject(false);
    }
    return m_booleanNoCriterion;
}

VKTRuleCriterionList VKTQueryEditorArea::yesNo()
{
    return { criterionForBooleanYes(), criterionForBooleanNo() };
}

// --- Value lists ----------------------------------------------------------------------------

QList<VKTEntity *> VKTQueryEditorArea::entitiesOfResultType(const VKTResultType &resultType)
{
    // Read from the store directly: the query engine computes on its own queue, and waiting for
    // it here would hold the main thread.
    QList<VKTEntity *> entities;
    if (!m_context)
        return entities;
    const VKTEntityType e = resultType.entityType;
    const QString entityName = e == VKTEntityTypeLink
        ? VKTEntityNameFromLinkType(resultType.linkType)
        : VKTEntityNameFromEntityType(e);
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(*m_context, entityName)) {
        auto *entity = dynamic_cast<VKTEntity *>(object);
        if (!entity || entity->isDeleted())
            continue;
        if (e == VKTEntityTypeGroup) {
            auto *group = dynamic_cast<VKTEntityGroup *>(entity);
            if (!group || group->itemEntityTypeValue() != resultType.itemEntityType)
                continue;
        } else if (e == VKTEntityTypeRelation) {
            auto *relation = dynamic_cast<VKTRelation *>(entity);
            if (!relation || relation->relationTypeValue() != resultType.relationType)
                continue;
        }
        entities.append(entity);
    }
    return entities;
}

VKTRuleCriterionList
VKTQueryEditorArea::criteriaForEntitiesWithResultType(const VKTResultType &resultType)
{
    TAVREL_ASSERT(resultType.entityType != VKTEntityTypeUnknown, u"Unexpected entity type"_s);
    TAVREL_ASSERT(resultType.entityType != VKTEntityTypeGroup || resultType.itemEntityType != 0,
                  u"Unexpected invalid item type: %1u"_s.arg(resultType.itemEntityType));
    TAVREL_ASSERT(resultType.entityType != VKTEntityTypeLink || resultType.linkType != 0,
                  u"Unexpected invalid link type: %1"_s.arg(resultType.linkType));
    TAVREL_ASSERT(resultType.entityType != VKTEntityTypeRelation || resultType.relationType != 0,
                  u"Unexpected invalid relation type: %1"_s.arg(resultType.relationType));
    if (m_entityCriteria.valid.contains(resultType) && m_entityCriteria.map.contains(resultType))
        return m_entityCriteria.map.value(resultType);

    QList<VKTEntity *> entities = entitiesOfResultType(resultType);
    const auto excluded = [this](const VKTEntity *entity) {
        for (VKTEntity *out : std::as_const(m_excludedEntities)) {
            if (out == entity)
                return true;
            VKTQueryTerm *definition = nullptr;
            if (auto *tag = dynamic_cast<const VKTTag *>(entity))
                definition = tag->queryTerm();
            else if (auto *group = dynamic_cast<const VKTEntityGroup *>(entity))
                definition = group->queryTerm();
            if (definition && out && definition->usingEntity(out))
                return true;
        }
        return false;
    };
    entities.erase(std::remove_if(entities.begin(), entities.end(), excluded), entities.end());
    std::sort(entities.begin(), entities.end(),
              [](const VKTEntity *a, const VKTEntity *b) { return a->compare(*b) < 0; });

    std::optional<QSet<VKTEntity *>> allowed;
    for (const auto &filter : std::as_const(m_concreteEntityFilters)) {
        if (!filter || !(filter->resultType() == resultType))
            continue;
        const VKTEphemeralQueryTermPointer term = filter->queryTerm();
        const VKTComputationQueryTermPointer computation
            = term ? term->computationQueryTermForManagedObjectContext(m_context) : nullptr;
        // A result not computed yet narrows nothing: the finished computation invalidates the
        // list, and the rebuild reads it.
        if (!computation || !computation->isValid())
            continue;
        const QSet<VKTEntity *> result = computation->result();
        allowed = allowed ? allowed->intersect(result) : result;
    }

    QHash<Platform::ObjectID, VKTRuleCriterionPtr> &byID = m_entityCriteriaByID[resultType];
    QHash<Platform::ObjectID, VKTRuleCriterionPtr> newByID;
    CountedTitles countTerms;
    VKTRuleCriterionList criteria;
    for (VKTEntity *entity : std::as_const(entities)) {
        const QString title = VKTEntityView::titleForEntity(entity);
        VKTRuleCriterionPtr c = byID.value(entity->objectID());
        if (!c)
            c = VKTRuleCriterion::criterionWithTitle(title.isEmpty() ? u" "_s : title);
        else if (c->title() != title && !title.isEmpty())
            c->setTitle(title);
        const bool link = resultType.entityType == VKTEntityTypeLink;
        c->setAttributedTitle(
            VKTEntityView::attributedTitleForEntity(entity, link, false, true, true));
        c->setImage(VKTEntityView::colorImageForEntity(entity));
        c->setRepresentedObject(QVariant::fromValue<Platform::Object *>(entity));
        c->setShowIfNecessary(allowed && !allowed->contains(entity));
        noteCountTerms(entity, countTerms);
        newByID.insert(entity->objectID(), c);
        criteria.append(c);
    }
    if (m_allowNilEntities) {
        VKTRuleCriterionPtr none = byID.value(Platform::ObjectID());
        if (!none)
            none = VKTRuleCriterion::criterionWithTitle(u"----"_s);
        newByID.insert(Platform::ObjectID(), none);
        criteria.prepend(none);
    }
    byID = newByID;
    m_countTerms.insert(resultType, countTerms);
    m_entityCriteria.map.insert(resultType, criteria);
    m_entityCriteria.valid.insert(resultType);
    return criteria;
}

VKTRuleCriterionList VKTQueryEditorArea::criteriaForColors()
{
    if (m_colorCriteriaValid)
        return m_colorCriteria;
    QList<VKTColor *> colors;
    if (m_context) {
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*m_context, VKTColor::entityName())) {
            if (auto *color = dynamic_cast<VKTColor *>(object))
                colors.append(color);
        }
    }
    const auto hue = VKTColor::hueComparator();
    std::stable_sort(colors.begin(), colors.end(),
                     [&hue](const VKTColor *a, const VKTColor *b) { return hue(a, b) < 0; });
    VKTRuleCriterionList criteria;
    if (colors.isEmpty()) {
        criteria.append(VKTRuleCriterion::criterionWithTitle(criteriaText("No colors available")));
    } else {
        VKTRuleCriterionPtr none = m_colorCriteriaByID.value(Platform::ObjectID());
        if (!none) {
            none = VKTRuleCriterion::criterionWithTitle(criteriaText("No Color"));
            none->setImage(VKTEntityView::imageForColor(nullptr));
        }
        QHash<Platform::ObjectID, VKTRuleCriterionPtr> byID { { Platform::ObjectID(), none } };
        criteria.append(none);
        for (VKTColor *color : std::as_const(colors)) {
            const QString name = color->name().isEmpty() ? u" "_s : color->name();
            VKTRuleCriterionPtr c = m_colorCriteriaByID.value(color->objectID());
            if (!c)
                c = VKTRuleCriterion::criterionWithTitle(name);
            else
                c->setTitle(name);
            c->setImage(VKTEntityView::imageForColor(color));
            c->setRepresentedObject(QVariant::fromValue<Platform::Object *>(color));
            byID.insert(color->objectID(), c);
            criteria.append(c);
        }
        m_colorCriteriaByID = byID;
    }
    m_colorCriteria = criteria;
    m_colorCriteriaValid = true;
    return criteria;
}

VKTRuleCriterionList VKTQueryEditorArea::criteriaForContentTypes()
{
    if (!m_contentTypeCriteria.isEmpty())
        return m_contentTypeCriteria;
    VKTRendererTypeTransformer words;
    for (const QString &type : { VKTRendererTypePDF, VKTRendererTypeImage, VKTRendererTypeVideo,
                                 VKTRendererTypeAudio, VKTRendererTypeText, VKTRendererTypeGeo }) {
        auto c = VKTRuleCriterion::criterionWithTitle(words.transformedValue(type).toString());
        c->setRepresentedObject(type);
        m_contentTypeCriteria.append(c);
    }
    return m_contentTypeCriteria;
}

// --- Operands, comparators, operations ------------------------------------------------------

VKTRuleCriterionList VKTQueryEditorArea::childCriteriaForResultType(const VKTResultType &resultType,
                                                                    bool allowsGroups,
                                                                    bool allowsQueries)
{
    const OperandKey key { resultType, allowsGroups, allowsQueries };
    if (m_operandCriteria.valid.contains(key) && m_operandCriteria.map.contains(key))
        return m_operandCriteria.map.value(key);
    const VKTRuleCriterionList previous = m_operandCriteria.map.value(key);

    VKTRuleCriterionList criteria;
    const VKTRuleCriterionList entities = criteriaForEntitiesWithResultType(resultType);
    if (!entities.isEmpty())
        criteria.append(operationCriterion(VKTQueryCriterionEntity, previous, entities,
                                           titleOfEntityChildCriterionForResultType(resultType)));
    const VKTEntityType e = resultType.entityType;
    if (allowsGroups
        && (e == VKTEntityTypeDocument || e == VKTEntityTypeMemo || e == VKTEntityTypeTag
            || e == VKTEntityTypeNetwork)) {
        const VKTRuleCriterionList groups
            = criteriaForEntitiesWithResultType(VKTResultType { VKTEntityTypeGroup, e, 0, 0 });
        if (!groups.isEmpty())
            criteria.append(operationCriterion(VKTQueryCriterionEntitiesOfGroup, previous, groups,
                                               titleOfGroupChildCriterionForItemEntityType(e)));
    }
    if (allowsQueries) {
        VKTRuleCriterionPtr query
            = criterionForQueryCriterion(VKTQueryCriterionEntitiesOfQuery, previous);
        const VKTRuleCriterionList quantifierPrevious
            = query ? query->childCriteria() : VKTRuleCriterionList();
        VKTRuleCriterionList quantifiers;
        const std::pair<VKTQueryCriterion, const char *> kinds[]
            = { { VKTQueryCriterionAll, "All" },
                { VKTQueryCriterionAny, "Any" },
                { VKTQueryCriterionExactlyOne, "Exactly one" } };
        for (const auto &[number, title] : kinds)
            quantifiers.append(
                operationCriterion(number, quantifierPrevious, {}, criteriaText(title)));
        criteria.append(
            operationCriterion(VKTQueryCriterionEntitiesOfQuery, previous, quantifiers,
                               titleOfQueryChildCriterionForItemEntityType(resultType)));
    }
    m_operandCriteria.map.insert(key, criteria);
    m_operandCriteria.valid.insert(key);
    return criteria;
}

VKTRuleCriterionPtr VKTQueryEditorArea::operationCriterion(
    VKTQueryCriterion number, const VKTRuleCriterionList &previousCriteria,
    const VKTRuleCriterionList &childCriteria, const QString &title)
{
    VKTRuleCriterionPtr c = criterionForQueryCriterion(number, previousCriteria);
    if (!c) {
        const QString shown = title.isEmpty() ? VKTQueryCriterionTitle(number) : title;
        c = VKTRuleCriterion::criterionWithTitle(shown.isEmpty() ? u"?"_s : shown, std::nullopt,
                                                 criteriaImage(VKTQueryCriterionImageName(number)),
                                                 {});
        c->setDisplayTitle(VKTQueryCriterionDisplayTitle(number));
        c->setRepresentedObject(criteriaNumber(number));
    }
    c->setChildCriteria(childCriteria);
    return c;
}

VKTRuleCriterionPtr
VKTQueryEditorArea::criterionForComparator(quint64 comparator,
                                           const VKTRuleCriterionList &previousCriteria,
                                           const VKTRuleCriterionList &childCriteria)
{
    return operationCriterion(VKTQueryCriterionForComparator(comparator), previousCriteria,
                              childCriteria, titleForComparator(comparator));
}

VKTRuleCriterionList VKTQueryEditorArea::comparatorsOver(const QList<quint64> &comparators,
                                                         const VKTRuleCriterionPtr &operation,
                                                         const VKTRuleCriterionList &children)
{
    const VKTRuleCriterionList previous
        = operation ? operation->childCriteria() : VKTRuleCriterionList();
    VKTRuleCriterionList list;
    for (quint64 comparator : comparators)
        list.append(criterionForComparator(comparator, previous, children));
    return list;
}

VKTRuleCriterionList VKTQueryEditorArea::criteraForResultType(const VKTResultType &resultType)
{
    const VKTEntityType e = resultType.entityType;
    static const VKTEntityType allowed[] = { 3, 4, 6, 7, 8, 9, 10, 11, 12 };
    if (std::find(std::begin(allowed), std::end(allowed), e) == std::end(allowed))
        ::Platform::raiseInternalInconsistency(
            __FILE__, __LINE__, Q_FUNC_INFO,
            ::Platform::invalidParameterMessage(
                "entityType is one of document, user, quotation, memo, code, link, relation, "
                "group, network"));
    if (m_topLevelCriteria.valid.contains(resultType)
        && m_topLevelCriteria.map.contains(resultType))
        return m_topLevelCriteria.map.value(resultType);
    const VKTRuleCriterionList previous = m_topLevelCriteria.map.value(resultType);
    const bool ext = m_allowExtendedOperations;
    const auto old
        = [&](VKTQueryCriterion number) { return criterionForQueryCriterion(number, previous); };
    // An operation over entities of result type r: its operand kinds (cached per key).
    const auto operands = [&](const VKTResultType &r, bool groups, bool queries) {
        return childCriteriaForResultType(r, groups, queries);
    };
    const auto comparators = [&](VKTQueryCriterion number, const QList<quint64> &list,
                                 const VKTRuleCriterionList &children) {
        return operationCriterion(number, previous, comparatorsOver(list, old(number), children));
    };

    VKTRuleCriterionList list;
    list.append(operationCriterion(VKTQueryCriterionEmpty, previous, {}));
    criteriaAppendSeparator(list);
    if (ext) {
        const VKTRuleCriterionList identity = criteriaForEntitiesWithResultType(resultType);
        if (!identity.isEmpty())
            list.append(operationCriterion(VKTQueryCriterionIdentity, previous, identity,
                                           titleOfIdentityCriterionForResultType(resultType)));
        criteriaAppendSeparator(list);
        const QList<quint64> ordered { 4, 5, 0, 1, 2, 3 };
        const QList<quint64> text { 99, 8, 9, 4 };
        const auto textOperation = [&](VKTQueryCriterion number, const VKTRuleCriterionPtr &field) {
            return comparators(number, text, { field });
        };
        for (VKTQueryCriterion number : { 2, 3, 4, 17, 5, 6, 18, 16 }) {
            if (!criteriaOffered(number, e, ext))
                continue;
            switch (number) {
            case 2:
                list.append(comparators(number, ordered, { criterionForNumber() }));
                break;
            case 3:
                list.append(textOperation(number, criterionForName()));
                break;
            case 4:
                list.append(textOperation(number, criterionForComment()));
                break;
            case 5:
                list.append(textOperation(number, criterionForTextContent()));
                break;
            case 6:
                list.append(comparators(number, { 4, 5 }, criteriaForContentTypes()));
                break;
            case 17:
            case 16:
                list.append(operationCriterion(number, previous, yesNo()));
                break;
            case 18:
                list.append(operationCriterion(number, previous, criteriaForColors()));
                break;
            }
        }
        criteriaAppendSeparator(list);
        list.append(comparators(VKTQueryCriterionCreationDate, ordered, { criterionForDate() }));
        list.append(operationCriterion(VKTQueryCriterionCreatingUser, previous,
                                       operands(criteriaPlain(VKTEntityTypeUser), true, true)));
        list.append(
            comparators(VKTQueryCriterionModificationDate, ordered, { criterionForDate() }));
        list.append(operationCriterion(VKTQueryCriterionModifyingUser, previous,
                                       operands(criteriaPlain(VKTEntityTypeUser), ext, ext)));
    }
    if (criteriaTypeOffersNamedOperations(e)) {
        criteriaAppendSeparator(list);
        for (VKTQueryCriterion number : { 13, 14, 15, 9, 10, 11, 12, 103, 104 }) {
            if (!criteriaOffered(number, e, ext))
                continue;
            VKTRuleCriterionList children;
            bool dropWhenEmpty = false;
            QString title;
            switch (number) {
            case 13:
                children = operands(criteriaPlain(VKTEntityTypeTag), true, ext);
                dropWhenEmpty = true;
                if (e != VKTEntityTypeQuotation)
                    title = criteriaText("Linked with codes");
                break;
            case 14:
                children = operands(criteriaPlain(VKTEntityTypeQuotation), ext, ext);
                break;
            case 15:
                children = operands(criteriaPlain(VKTEntityTypeMemo), ext, ext);
                break;
            case 9:
                children = operands(VKTResultType { VKTEntityTypeGroup, e, 0, 0 }, ext, ext);
                dropWhenEmpty = true;
                break;
            case 10:
                children = operands(criteriaPlain(resultType.itemEntityType), ext, ext);
                break;
            case 11:
            case 103:
                children = operands(criteriaPlain(VKTEntityTypeDocument), ext, ext);
                break;
            case 12:
                children = operands(criteriaPlain(VKTEntityTypeQuotation), ext, ext);
                break;
            case 104:
                children = operands(criteriaPlain(VKTEntityTypeTag), ext, ext);
                break;
            }
            if (dropWhenEmpty && children.isEmpty())
                continue;
            VKTRuleCriterionPtr c = operationCriterion(number, previous, children, title);
            if (number == 13 && e != VKTEntityTypeQuotation && c->displayTitle().isEmpty())
                c->setDisplayTitle(criteriaText("Linked with"));
            list.append(c);
        }
    }
    if (e == VKTEntityTypeLink) {
        criteriaAppendSeparator(list);
        const auto [source, target] = criteriaLinkEnds(resultType.linkType);
        list.append(operationCriterion(VKTQueryCriterionLinkSource, previous,
                                       operands(criteriaPlain(source), ext, ext)));
        list.append(operationCriterion(VKTQueryCriterionLinkTarget, previous,
                                       operands(criteriaPlain(target), ext, ext)));
        list.append(operationCriterion(
            VKTQueryCriterionRelation, previous,
            operands(VKTResultType { VKTEntityTypeRelation, 0, 0, resultType.linkType }, ext,
                     ext)));
    }
    criteriaAppendSeparator(list);
    for (VKTQueryCriterion number : { 23, 24, 22, 21 })
        list.append(operationCriterion(number, previous, {}));
    if (e == VKTEntityTypeTag && ext) {
        criteriaAppendSeparator(list);
        for (VKTQueryCriterion number : { 26, 27, 28 })
            list.append(operationCriterion(number, previous,
                                           operands(criteriaPlain(VKTEntityTypeTag), ext, ext)));
    }
    if (e == VKTEntityTypeQuotation) {
        criteriaAppendSeparator(list);
        for (VKTQueryCriterion number : { 100, 101, 102 }) {
            const VKTRuleCriterionList children
                = operands(criteriaPlain(VKTEntityTypeTag), ext, ext);
            if (!children.isEmpty())
                list.append(operationCriterion(number, previous, children));
        }
        criteriaAppendSeparator(list);
        for (VKTQueryCriterion number : { 29, 30, 31, 32, 33 })
            list.append(operationCriterion(number, previous, {}));
        for (VKTQueryCriterion number : { 34, 35 })
            list.append(operationCriterion(number, previous, { criterionForMaxDistance() }));
    }
    m_topLevelCriteria.map.insert(resultType, list);
    m_topLevelCriteria.valid.insert(resultType);
    return list;
}

VKTRuleCriterionList VKTQueryEditorArea::criteriaForTitle()
{
    if (m_titleCriteria.isEmpty()) {
        auto following
            = VKTRuleCriterion::criterionWithTitle(criteriaText("of the following rules"));
        following->setShowAsOption(false);
        VKTRuleCriterionList quantifiers;
        const std::pair<VKTQueryCriterion, const char *> kinds[]
            = { { VKTQueryCriterionAll, "all" },
                { VKTQueryCriterionAny, "any" },
                { VKTQueryCriterionExactlyOne, "exactly one" } };
        for (const auto &[number, title] : kinds) {
            auto c = VKTRuleCriterion::criterionWithTitle(criteriaText(title), { following });
            c->setRepresentedObject(criteriaNumber(number));
            quantifiers.append(c);
        }
        auto root = VKTRuleCriterion::criterionWithTitle(
            titleOfTitleCriterionForResultType(m_resultType), quantifiers);
        root->setShowAsOption(false);
        m_titleCriteria = { root };
    }
    return m_titleCriteria;
}

VKTRuleCriterionList
VKTQueryEditorArea::intialSelectedCriteraForResultType(const VKTResultType &resultType,
                                                       const VKTRuleCriterionList &criteria)
{
    if (resultType.entityType == VKTEntityTypeQuotation) {
        if (VKTRuleCriterionPtr coded
            = criterionForQueryCriterion(VKTQueryCriterionHasLinkToTag, criteria))
            return coded->defaultSelectedCriteria();
    }
    if (VKTRuleCriterionPtr empty = criterionForQueryCriterion(VKTQueryCriterionEmpty, criteria))
        return empty->defaultSelectedCriteria();
    return {};
}

void VKTQueryEditorArea::invalidateEntityCriteriaForResultTypes(
    const QList<VKTResultType> &resultTypes)
{
    invalidateEntityCriteria(resultTypes);
}

void VKTQueryEditorArea::noteCountTerms(VKTEntity *entity, CountedTitles &terms) const
{
    for (const VKTComputationQueryTermPointer &term :
         VKTEntityView::suffixQueryTermsForEntity(entity))
        terms.insert(term.get(), { entity->objectID(), term->resultCount() });
}

void VKTQueryEditorArea::retitleCountedEntityCriteria(const VKTComputationQueryTerms &validated)
{
    for (auto list = m_countTerms.begin(); list != m_countTerms.end(); ++list) {
        if (list->isEmpty() || !m_entityCriteria.valid.contains(list.key()))
            continue;
        for (const VKTComputationQueryTermPointer &term : validated) {
            const auto counted = list->find(term.get());
            // A pass recomputes every count a change may touch: only the titles whose counts
            // differ from what they show are made again.
            if (counted == list->end() || counted->count == term->resultCount())
                continue;
            counted->count = term->resultCount();
            m_retitleQueue.append({ list.key(), counted->entity });
        }
    }
    retitleQueuedEntityCriteria();
}

void VKTQueryEditorArea::retitleQueuedEntityCriteria()
{
    // About 10 ms of titles.
    constexpr qsizetype batch = 2000;
    bool retitled = false;
    const qsizetype taken = std::min(batch, m_retitleQueue.size());
    for (qsizetype i = 0; i < taken; ++i) {
        const auto &[resultType, id] = m_retitleQueue.at(i);
        // A list made again meanwhile has fresh titles already.
        if (!m_entityCriteria.valid.contains(resultType))
            continue;
        const VKTRuleCriterionPtr c = m_entityCriteriaByID.value(resultType).value(id);
        auto *entity = c
            ? dynamic_cast<VKTEntity *>(qvariant_cast<Platform::Object *>(c->representedObject()))
            : nullptr;
        if (!entity || entity->objectID() != id)
            continue;
        c->setAttributedTitle(VKTEntityView::attributedTitleForEntity(
            entity, resultType.entityType == VKTEntityTypeLink, false, true, true));
        retitled = true;
    }
    m_retitleQueue.remove(0, taken);
    // The rows take the new titles in the rule editor's pass.
    if (retitled && m_ruleEditor)
        m_ruleEditor->reloadRules();
    if (m_retitleQueue.isEmpty() || m_retitleScheduled)
        return;
    m_retitleScheduled = true;
    const QPointer<VKTQueryEditorArea> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_retitleScheduled = false;
        self->retitleQueuedEntityCriteria();
    });
}

bool VKTQueryEditorArea::refreshEntityCriterion(VKTEntity *entity)
{
    const VKTResultType resultType = VKTResultTypeFromEntity(entity);
    // A smart code or group may now use an excluded entity: its list is rebuilt.
    VKTQueryTerm *definition = nullptr;
    if (auto *tag = dynamic_cast<VKTTag *>(entity))
        definition = tag->queryTerm();
    else if (auto *group = dynamic_cast<VKTEntityGroup *>(entity))
        definition = group->queryTerm();
    if (definition && !m_excludedEntities.isEmpty())
        return false;
    const VKTRuleCriterionPtr c = m_entityCriteriaByID.value(resultType).value(entity->objectID());
    auto found = m_entityCriteria.map.find(resultType);
    if (!c || found == m_entityCriteria.map.end())
        return false;
    const QString title = VKTEntityView::titleForEntity(entity);
    if (c->title() != title && !title.isEmpty())
        c->setTitle(title);
    c->setAttributedTitle(VKTEntityView::attributedTitleForEntity(
        entity, resultType.entityType == VKTEntityTypeLink, false, true, true));
    c->setImage(VKTEntityView::colorImageForEntity(entity));
    noteCountTerms(entity, m_countTerms[resultType]);

    // Its place in the order, when a rename moved it: out of the list and in again where it
    // belongs (the empty choice stays first).
    VKTRuleCriterionList &list = found.value();
    const auto entityOf = [](const VKTRuleCriterionPtr &criterion) {
        return dynamic_cast<VKTEntity *>(
            qvariant_cast<Platform::Object *>(criterion->representedObject()));
    };
    const qsizetype index = list.indexOf(c);
    if (index < 0)
        return false;
    const qsizetype first = !list.isEmpty() && !entityOf(list.first()) ? 1 : 0;
    const bool beforeInOrder = index <= first || entityOf(list[index - 1])->compare(*entity) <= 0;
    const bool afterInOrder
        = index + 1 >= list.size() || entity->compare(*entityOf(list[index + 1])) <= 0;
    if (beforeInOrder && afterInOrder)
        return true;
    list.removeAt(index);
    const auto place
        = std::upper_bound(list.begin() + first, list.end(), entity,
                           [&](const VKTEntity *value, const VKTRuleCriterionPtr &criterion) {
                               return value->compare(*entityOf(criterion)) < 0;
                           });
    list.insert(place, c);
    return true;
}
