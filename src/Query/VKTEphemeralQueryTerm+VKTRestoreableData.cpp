/*
 * Converts a tree of query terms into nested property-list maps and back, and decides whether a
 * rebuilt tree is well formed. Saving recurses through the sub-terms. Restoring starts at depth 0,
 * reads each key through type-checking helpers and looks up entities and colours by UUID in the
 * given context. Restoring does not judge the result, so a restored tree has to go through
 * validate() before use. That check walks the tree through validateAt() and two helpers that call
 * back into it, all passing the depth along.
 */
#include "Query/VKTEphemeralQueryTerm+VKTRestoreableData.h"

#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Query/VKTComputationQueryOperation.h"

#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace VKTEphemeralQueryTermRestoreableData {

namespace {

// These spellings are the saved format and the lookup is case-sensitive, so a changed key makes
// existing state read as absent. That includes the lower-case first letter of "comparator".
const QString keyResultEntityType = u"ResultEntityType"_s;
const QString keyResultItemEntityType = u"ResultItemEntityType"_s;
const QString keyResultLinkType = u"ResultLinkType"_s;
const QString keyResultRelationType = u"ResultRelationType"_s;
const QString keyOperation = u"Operation"_s;
const QString keyEntity = u"Entity"_s;
const QString keyNumber = u"Number"_s;
const QString keyString = u"String"_s;
const QString keyDate = u"Date"_s;
const QString keyFlag = u"Flag"_s;
const QString keyColor = u"Color"_s;
const QString keyComparator = u"comparator"_s;
const QString keyComparatorOptions = u"ComparatorOptions"_s;
const QString keyTerms = u"Terms"_s;

// Dates further than this from 1970 are refused (the limit of QDateTime's milliseconds is far
// beyond; this keeps the arithmetic exact).
constexpr double maximumDateSeconds = 1e13;

// Bool and Double are deliberately outside this set: a saved 3.0 is no whole number here, and
// restore() handles booleans and fractional dates separately.
bool isIntegerKind(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// A whole number that fits qint64; none for any other kind or value.
std::optional<qint64> signedNumber(const QVariant &value)
{
    if (!isIntegerKind(value))
        return std::nullopt;
    // Unsigned values are compared before the cast because those above the signed range have no
    // qint64 equivalent: 9223372036854775807 is returned, 9223372036854775808 gives none.
    if (value.typeId() == QMetaType::ULongLong) {
        const quint64 number = value.toULongLong();
        if (number > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    return value.toLongLong();
}

// An unsigned whole number; 0 when absent, of another kind or negative.
quint64 unsignedNumber(const QVariantMap &data, const QString &key, bool *present = nullptr)
{
    const QVariant value = data.value(key);
    // Presence means that the key holds some valid value, whatever its kind. A string under the
    // key therefore reports present and still yields 0.
    if (present)
        *present = value.isValid();
    if (!isIntegerKind(value))
        return 0;
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::UInt)
        return value.toULongLong();
    const qint64 number = value.toLongLong();
    return number < 0 ? 0 : quint64(number);
}

// Property lists keep whole numbers signed; only values above the signed range stay unsigned.
QVariant propertyListNumber(quint64 value)
{
    // Counterpart of unsignedNumber(): 5 is stored as a signed 5, while 9223372036854775808 stays
    // unsigned and is read back through the unsigned branch there.
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return QVariant::fromValue(qint64(value));
    return QVariant::fromValue(value);
}

QString uuidText(const QByteArray &uuidData)
{
    // Data of any other length gives a null string, which uuidDataOfText() later turns into empty
    // bytes, so the object is simply not found on restoring.
    if (uuidData.size() != 16)
        return QString();
    return QUuid::fromRfc4122(uuidData).toString(QUuid::WithoutBraces).toUpper();
}

// The 16 bytes of a UUID in its 36-character text form; empty for anything else.
QByteArray uuidDataOfText(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return QByteArray();
    const QString text = value.toString();
    // The length test admits the 36-character form that uuidText() writes and refuses the
    // 38-character form with braces, which QUuid would also parse.
    if (text.size() != 36)
        return QByteArray();
    const QUuid uuid = QUuid::fromString(text);
    return uuid.isNull() ? QByteArray() : uuid.toRfc4122();
}

bool isLinkOrRelationType(quint64 type)
{
    // Accepts 0, 1, 2, 3, 5, 6 and 7. Since 0 passes, callers that need a definite link type test
    // for 0 themselves.
    return type == 0 || (type <= 7 && type != 4);
}

Platform::ManagedObject *findEntity(const QByteArray &uuidData, const VKTResultType &resultType,
                                    Platform::ManagedObjectContext *context)
{
    if (uuidData.isEmpty() || !context || !isPossibleResultType(resultType)
        || resultType.entityType == VKTEntityTypeUnknown)
        return nullptr;
    // The UUID alone is not enough for groups and relations: their item type or relation type must
    // match too, so a UUID saved with one kind of group does not bring back a group of another
    // kind.
    QList<Platform::Predicate> parts { Platform::Predicate::equal(u"uuidData"_s, uuidData) };
    if (resultType.entityType == VKTEntityTypeGroup)
        parts.append(
            Platform::Predicate::equal(u"itemEntityType"_s, qint64(resultType.itemEntityType)));
    if (resultType.entityType == VKTEntityTypeRelation)
        parts.append(
            Platform::Predicate::equal(u"relationType"_s, qint64(resultType.relationType)));
    QString entityName;
    try {
        // A result type without an entity name may raise here. Catching it keeps restoring free of
        // failures: the term just ends up without its entity.
        entityName = VKTEntityNameFromResultType(resultType);
    } catch (const Platform::InternalInconsistency &) {
        return nullptr;
    }
    if (entityName.isEmpty())
        return nullptr;
    // The error is dropped on purpose of the contract: a failed fetch and a missing object both
    // come back as null.
    Platform::Error error;
    return Platform::ObjectStoreConvenience::findFirst(
        *context, entityName, Platform::Predicate::andPredicate(parts), {}, &error);
}

VKTEphemeralQueryTermPointer restore(const QVariantMap &data,
                                     Platform::ManagedObjectContext *context, int depth)
{
    VKTEphemeralQueryTermPointer term = VKTEphemeralQueryTerm::make();
    VKTResultType resultType;
    resultType.entityType = unsignedNumber(data, keyResultEntityType);
    resultType.itemEntityType = unsignedNumber(data, keyResultItemEntityType);
    resultType.linkType = unsignedNumber(data, keyResultLinkType);
    bool hasRelationType = false;
    resultType.relationType = unsignedNumber(data, keyResultRelationType, &hasRelationType);
    if (!hasRelationType) {
        // Older state kept the relation type of relation terms as their link type.
        if (resultType.entityType == VKTEntityTypeRelation
            && isLinkOrRelationType(resultType.linkType)) {
            // The relation type must be derived before the link type is cleared. A relation term
            // saved with link type 3 and no relation key gets the relation type belonging to link
            // type 3, and its link type becomes 0.
            resultType.relationType = VKTRelationTypeFromLinkType(resultType.linkType);
            resultType.linkType = 0;
        } else {
            resultType.relationType = 0;
        }
    }
    term->setResultType(resultType);
    term->setOperation(unsignedNumber(data, keyOperation));

    if (data.contains(keyEntity)) {
        // The lookup depends on the result type, so it has to follow the relation type conversion
        // above. A key whose entity is not found sets a null entity.
        auto *entity = dynamic_cast<VKTEntity *>(
            findEntity(uuidDataOfText(data.value(keyEntity)), resultType, context));
        term->setEntity(entity);
    }
    // An absent or unsuitable number stays unset, distinct from a saved 0. validateAt() relies on
    // this when an operation requires a number.
    term->setNumber(signedNumber(data.value(keyNumber)));
    if (data.value(keyString).typeId() == QMetaType::QString)
        term->setString(data.value(keyString).toString());
    const QVariant date = data.value(keyDate);
    if (date.typeId() == QMetaType::Double || isIntegerKind(date)) {
        // The fraction is cut towards zero: 1500 ms is saved as 1.5 and comes back as second 1,
        // and -1.5 becomes -1. NaN and infinities are refused before the cast to qint64, which has
        // no defined result for them.
        const double seconds = std::trunc(date.toDouble());
        if (std::isfinite(seconds) && std::fabs(seconds) <= maximumDateSeconds)
            term->setDate(QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC));
    }
    const QVariant flag = data.value(keyFlag);
    if (flag.typeId() == QMetaType::Bool)
        term->setFlag(flag.toBool());
    else if (isIntegerKind(flag))
        term->setFlag(flag.toLongLong() != 0);
    if (data.contains(keyColor)) {
        const QByteArray uuidData = uuidDataOfText(data.value(keyColor));
        VKTColor *color = nullptr;
        if (!uuidData.isEmpty() && context) {
            Platform::Error error;
            color = dynamic_cast<VKTColor *>(Platform::ObjectStoreConvenience::findFirst(
                *context, VKTColor::entityName(),
                Platform::Predicate::equal(u"uuidData"_s, uuidData), {}, &error));
        }
        term->setColor(color);
    }
    term->setComparator(unsignedNumber(data, keyComparator));
    term->setComparatorOptions(unsignedNumber(data, keyComparatorOptions));

    const QVariant terms = data.value(keyTerms);
    // A node at depth 64 with saved sub-terms gets one empty child at depth 65, which validateAt()
    // refuses because 65 exceeds 64. With an empty list it stays a leaf.
    if (terms.typeId() == QMetaType::QVariantList && depth >= maximumDepth) {
        // Nesting cut off here keeps one empty node in its place, one level beyond the bound,
        // so that the shortened tree never passes validate() as a different query.
        if (!terms.toList().isEmpty())
            term->setSubTerms({ VKTEphemeralQueryTerm::make() });
    } else if (terms.typeId() == QMetaType::QVariantList) {
        const QVariantList list = terms.toList();
        VKTEphemeralQueryTerms subTerms;
        // Order and count are kept, since validateAt() checks the number of operands. Dropping an
        // unreadable entry would let three operands pass as two.
        for (const QVariant &entry : list) {
            if (entry.typeId() == QMetaType::QVariantMap)
                subTerms.append(restore(entry.toMap(), context, depth + 1));
            else
                subTerms.append(VKTEphemeralQueryTerm::make());
        }
        if (!subTerms.isEmpty())
            term->setSubTerms(subTerms);
    }
    return term;
}

bool hasNoSubTerms(const VKTEphemeralQueryTerm &term)
{
    return term.subTerms().isEmpty();
}

// Compares the entity type alone; item, link and relation types are left to the other checks.
bool typeIn(const VKTEphemeralQueryTerm &term, std::initializer_list<VKTEntityType> types)
{
    return std::find(types.begin(), types.end(), term.resultType().entityType) != types.end();
}

bool comparatorNotIn(const VKTEphemeralQueryTerm &term, std::initializer_list<quint64> refused)
{
    return std::find(refused.begin(), refused.end(), term.comparator()) == refused.end();
}

bool validateAt(const VKTEphemeralQueryTerm &term, int depth);

bool oneValidSubTerm(const VKTEphemeralQueryTerm &term, const VKTResultType &type, int depth)
{
    // The size test must come first, as it guards first(). The sub-term is then checked one level
    // deeper before its type is compared.
    return term.subTerms().size() == 1 && validateAt(*term.subTerms().first(), depth + 1)
        && VKTResultTypeEquals(term.subTerms().first()->resultType(), type);
}

bool allValidOfType(const VKTEphemeralQueryTerm &term, const VKTResultType &type, int depth)
{
    // An empty list passes, so callers test the number of sub-terms beforehand.
    for (const VKTEphemeralQueryTermPointer &subTerm : term.subTerms()) {
        if (!validateAt(*subTerm, depth + 1) || !VKTResultTypeEquals(subTerm->resultType(), type))
            return false;
    }
    return true;
}

bool ordinaryType(const VKTEphemeralQueryTerm &term)
{
    return typeIn(term, { 3, 4, 6, 7, 8, 9, 10, 11, 12 });
}

bool validateAt(const VKTEphemeralQueryTerm &term, int depth)
{
    // Testing the depth first bounds the recursion. The root is at 0 and the deepest accepted node
    // at 64, which makes 65 levels.
    if (depth > maximumDepth || !isPossibleResultType(term.resultType()))
        return false;
    const VKTResultType own = term.resultType();
    const VKTResultType quotations = VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeQuotation);
    const qsizetype count = term.subTerms().size();
    // Kinds the factory cannot build a term of: no entity type, a group without item type.
    if (term.operation() != 0
        && (own.entityType == VKTEntityTypeUnknown
            || (own.entityType == VKTEntityTypeGroup && own.itemEntityType == 0)))
        return false;
    switch (term.operation()) {
    case 0:
    case 1:
    case 17:
    case 39:
    case 40:
        return hasNoSubTerms(term);
    case 2:
        // The refused comparators are the text ones (matches, like, begins with, ends with,
        // contains), leaving ordering and equality for numbers.
        return term.number() && hasNoSubTerms(term) && comparatorNotIn(term, { 6, 7, 8, 9, 99 })
            && typeIn(term, { 3, 6 });
    case 3:
        return hasNoSubTerms(term) && comparatorNotIn(term, { 0, 1, 2, 3, 6, 7 })
            && typeIn(term, { 3, 4, 6, 7, 8, 10, 11, 12 });
    case 4:
        return hasNoSubTerms(term) && comparatorNotIn(term, { 0, 1, 2, 3, 6, 7 })
            && ordinaryType(term);
    case 5:
        return hasNoSubTerms(term) && comparatorNotIn(term, { 0, 1, 2, 3, 6, 7 })
            && typeIn(term, { 3, 6, 7 });
    case 6:
        // Of the comparators that have a title, just 4 (is) and 5 (is not) remain.
        return hasNoSubTerms(term) && comparatorNotIn(term, { 0, 1, 2, 3, 6, 7, 8, 9, 99 })
            && typeIn(term, { 3, 6 });
    case 7:
    case 8:
        return term.date() && hasNoSubTerms(term) && comparatorNotIn(term, { 6, 7, 8, 9, 99 });
    case 9:
        // The sub-term must yield groups whose items are of this term's own kind: a term for
        // documents needs groups of documents. Operation 10 is the reverse and excludes groups of
        // groups.
        return oneValidSubTerm(term, VKTEphemeralResultTypes::groupsOf(own.entityType), depth);
    case 10:
        return own.entityType == VKTEntityTypeGroup && own.itemEntityType != 0
            && own.itemEntityType != VKTEntityTypeGroup
            && oneValidSubTerm(term, VKTEphemeralResultTypes::entitiesOf(own.itemEntityType),
                               depth);
    case 11:
        return typeIn(term, { 6 })
            && oneValidSubTerm(term, VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeDocument),
                               depth);
    case 12:
        return typeIn(term, { 3 }) && oneValidSubTerm(term, quotations, depth);
    case 13:
        return typeIn(term, { 3, 6, 7, 8 })
            && oneValidSubTerm(term, VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeTag), depth);
    case 14:
        return typeIn(term, { 6, 7, 8 }) && oneValidSubTerm(term, quotations, depth);
    case 15:
        return typeIn(term, { 6, 7, 8 })
            && oneValidSubTerm(term, VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeMemo), depth);
    case 18:
        return hasNoSubTerms(term) && typeIn(term, { 8, 10 });
    case 19:
    case 20:
        return ordinaryType(term)
            && oneValidSubTerm(term, VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeUser), depth);
    case 21:
        return ordinaryType(term) && oneValidSubTerm(term, own, depth);
    case 22:
    case 23:
    case 24:
    case 25:
        return ordinaryType(term) && count >= 2 && allValidOfType(term, own, depth);
    case 26:
    case 27:
    case 28:
        return typeIn(term, { 8 })
            && oneValidSubTerm(term, VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeTag), depth);
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
        return typeIn(term, { 6 }) && count == 2 && allValidOfType(term, quotations, depth);
    case 34:
    case 35:
        return term.number() && *term.number() >= 0 && typeIn(term, { 6 }) && count == 2
            && allValidOfType(term, quotations, depth);
    case 36:
    case 37:
        // The sub-term's expected type is derived from the link type, so 0 is refused separately:
        // it passes isLinkOrRelationType() but names no definite pair of ends.
        if (!typeIn(term, { 9 }) || !isLinkOrRelationType(own.linkType) || own.linkType == 0)
            return false;
        return oneValidSubTerm(
            term,
            VKTEphemeralResultTypes::entitiesOf(term.operation() == 36
                                                    ? VKTLinkSourceTypeFromLinkType(own.linkType)
                                                    : VKTLinkTargetTypeFromLinkType(own.linkType)),
            depth);
    case 38:
        if (!typeIn(term, { 9 }) || !isLinkOrRelationType(own.linkType) || own.linkType == 0)
            return false;
        return oneValidSubTerm(
            term, VKTResultTypeWithRelationType(VKTRelationTypeFromLinkType(own.linkType)), depth);
    default:
        return false;
    }
}

} // namespace

bool isPossibleResultType(const VKTResultType &resultType)
{
    return VKTEphemeralQueryTerm::isPossibleResultType(resultType);
}

QVariantMap stateDataForRestoration(const VKTEphemeralQueryTerm &term)
{
    // Optional values are written just when set, so that they restore as unset. The relation type
    // is written even when it is 0, which keeps data saved here off the conversion path for older
    // state in restore().
    QVariantMap data;
    const VKTResultType resultType = term.resultType();
    data.insert(keyResultEntityType, propertyListNumber(resultType.entityType));
    data.insert(keyResultItemEntityType, propertyListNumber(resultType.itemEntityType));
    data.insert(keyResultLinkType, propertyListNumber(resultType.linkType));
    data.insert(keyResultRelationType, propertyListNumber(resultType.relationType));
    data.insert(keyOperation, propertyListNumber(term.operation()));
    if (VKTEntity *entity = term.entity())
        data.insert(keyEntity, uuidText(entity->uuidData()));
    if (term.number())
        data.insert(keyNumber, QVariant::fromValue(*term.number()));
    if (term.string())
        data.insert(keyString, *term.string());
    if (term.date())
        data.insert(keyDate, double(term.date()->toMSecsSinceEpoch()) / 1000.0);
    data.insert(keyFlag, term.flag());
    if (VKTColor *color = term.color())
        data.insert(keyColor, uuidText(color->uuidData()));
    data.insert(keyComparator, propertyListNumber(term.comparator()));
    data.insert(keyComparatorOptions, propertyListNumber(term.comparatorOptions()));
    if (!term.subTerms().isEmpty()) {
        QVariantList terms;
        for (const VKTEphemeralQueryTermPointer &subTerm : term.subTerms())
            terms.append(stateDataForRestoration(*subTerm));
        data.insert(keyTerms, terms);
    }
    return data;
}

VKTEphemeralQueryTermPointer restoreTermWithData(const QVariantMap &data,
                                                 Platform::ManagedObjectContext *context)
{
    return restore(data, context, 0);
}

bool validate(const VKTEphemeralQueryTerm &term)
{
    return validateAt(term, 0);
}

} // namespace VKTEphemeralQueryTermRestoreableData
