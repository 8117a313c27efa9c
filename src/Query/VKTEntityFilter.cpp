/*
 * Turns a choice of entities, an input type and a mode into concrete filters, one for each result
 * type the input can narrow, and saves and restores that choice. A filter comes from make() or
 * from restoreTermWithData(), which checks the saved values before it calls make().
 * concreteEntityFilterForResultType() asks servesResultType() first and then fills the cache that
 * allConcreteEntityFilters() draws on as well. The setters drop both caches before they tell the
 * observers, so an observer asking for a concrete filter gets one made from the new values. The
 * entities are held as plain pointers.
 */
#include "Query/VKTEntityFilter.h"

#include "ModelKit/Model/VKTEntity.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Query/VKTConcreteEntityFilter.h"

#include <QUuid>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString entityFilterKeyInputEntityType = u"InputEntityType"_s;
const QString entityFilterKeyInputItemEntityType = u"InputItemEntityType"_s;
const QString entityFilterKeyInputLinkType = u"InputLinkType"_s;
const QString entityFilterKeyInputRelationType = u"InputRelationType"_s;
const QString entityFilterKeyMode = u"Mode"_s;
const QString entityFilterKeyEntities = u"Entities"_s;

// Item types outside these four are refused, so groups of quotations are no input type although
// quotations can be a result type.
bool entityFilterIsGroupItemType(quint64 itemType)
{
    return itemType == VKTEntityTypeDocument || itemType == VKTEntityTypeMemo
        || itemType == VKTEntityTypeTag || itemType == VKTEntityTypeNetwork;
}

// Accepts 1, 2, 3, 5, 6 and 7. That 0 is refused matters on restoring, where a missing or
// unreadable number is read as 0.
bool entityFilterIsRelationType(quint64 relationType)
{
    return relationType >= 1 && relationType <= 7 && relationType != 4;
}

// The input types a filter can have: codes, groups of documents, memos, codes or networks,
// relations of one relation type; every other field zero.
bool entityFilterIsInputType(const VKTResultType &inputType)
{
    switch (inputType.entityType) {
    case VKTEntityTypeTag:
        return inputType.itemEntityType == 0 && inputType.linkType == 0
            && inputType.relationType == 0;
    case VKTEntityTypeGroup:
        return entityFilterIsGroupItemType(inputType.itemEntityType) && inputType.linkType == 0
            && inputType.relationType == 0;
    case VKTEntityTypeRelation:
        return inputType.itemEntityType == 0 && inputType.linkType == 0
            && entityFilterIsRelationType(inputType.relationType);
    default:
        return false;
    }
}

bool entityFilterIsLinkType(const VKTResultType &resultType, VKTLinkType linkType)
{
    return VKTResultTypeEquals(resultType, VKTResultTypeWithLinkType(linkType));
}

bool entityFilterIsEntityType(const VKTResultType &resultType, VKTEntityType entityType)
{
    return VKTResultTypeEquals(resultType, VKTResultType { entityType, 0, 0, 0 });
}

// A whole number of saved state; 0 when absent, negative or of another kind.
quint64 entityFilterUnsignedNumber(const QVariantMap &data, const QString &key,
                                   bool *present = nullptr)
{
    const QVariant value = data.value(key);
    // Presence is judged before the kind. A relation filter whose relation type was saved as the
    // text "3" has it reported as present but read as 0, so restoreTermWithData() does not turn to
    // the older layout and answers null.
    if (present)
        *present = value.isValid();
    switch (value.typeId()) {
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toULongLong();
    case QMetaType::Int:
    case QMetaType::LongLong: {
        const qint64 number = value.toLongLong();
        // A saved -5 becomes 0 here; a plain cast would wrap it to a huge unsigned number.
        return number < 0 ? 0 : quint64(number);
    }
    default:
        return 0;
    }
}

// Values up to the largest qint64 are saved signed. Larger ones stay unsigned, because the cast
// would make them negative and entityFilterUnsignedNumber() would read them back as 0. Reading
// accepts both kinds, so 8 and 2^63 each come back unchanged.
QVariant entityFilterPropertyListNumber(quint64 value)
{
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return QVariant::fromValue(qint64(value));
    return QVariant::fromValue(value);
}

// The 16 bytes of a UUID in its 36-character form; empty for anything else.
QByteArray entityFilterUUIDData(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return QByteArray();
    const QString text = value.toString();
    // QUuid::fromString() also takes the 38-character form in braces; the length test leaves only
    // the form that stateDataForRestoration() writes.
    if (text.size() != 36)
        return QByteArray();
    const QUuid uuid = QUuid::fromString(text);
    // Text of the right length that is no UUID parses to the null UUID, so this test catches parse
    // failures too.
    return uuid.isNull() ? QByteArray() : uuid.toRfc4122();
}

// Searches only the kind of entity the input type names. For groups and relations the item type or
// relation type must match as well, so the UUID of a memo group is not found for a filter of
// document groups.
VKTEntity *entityFilterFindEntity(const QByteArray &uuidData, const VKTResultType &inputType,
                                  Platform::ManagedObjectContext *context)
{
    if (uuidData.isEmpty())
        return nullptr;
    QList<Platform::Predicate> parts { Platform::Predicate::equal(u"uuidData"_s, uuidData) };
    if (inputType.entityType == VKTEntityTypeGroup)
        parts.append(
            Platform::Predicate::equal(u"itemEntityType"_s, qint64(inputType.itemEntityType)));
    if (inputType.entityType == VKTEntityTypeRelation)
        parts.append(Platform::Predicate::equal(u"relationType"_s, qint64(inputType.relationType)));
    Platform::Error error;
    return dynamic_cast<VKTEntity *>(Platform::ObjectStoreConvenience::findFirst(
        *context, VKTEntityNameFromResultType(inputType), Platform::Predicate::andPredicate(parts),
        {}, &error));
}

} // namespace

quint64 VKTEntityFilterEntitySetHash(const QSet<VKTEntity *> &entities)
{
    // A sum of mixed keys: the same for every enumeration order of the same entities.
    quint64 sum = 0;
    for (const VKTEntity *entity : entities) {
        // Mixing each key before adding keeps simple sets apart: with plain keys {1, 4} and {2, 3}
        // would both sum to 5. A null entity adds 0, and overflow wraps, as unsigned arithmetic
        // does. Different sets can still share a sum, so equality is decided by isEqual().
        quint64 key = entity ? quint64(entity->objectID().key()) : 0;
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdull;
        key ^= key >> 33;
        sum += key;
    }
    return sum;
}

// The input type is stored as given. With one that entityFilterIsInputType() refuses, the filter
// is made but serves no result type.
VKTEntityFilterPointer VKTEntityFilter::make(const QSet<VKTEntity *> &entities,
                                             const VKTResultType &inputType,
                                             VKTEntityFilterMode mode)
{
    TAVREL_ASSERT(entities.size() > 0, Platform::invalidParameterMessage("entities.count > 0"));
    // The constructor is private and out of reach for std::make_shared, hence the plain new. The
    // object has to be owned by a shared pointer, since concreteEntityFilterForResultType() calls
    // shared_from_this().
    VKTEntityFilterPointer filter(new VKTEntityFilter);
    filter->m_entities = entities;
    filter->m_inputType = inputType;
    filter->m_mode = mode;
    return filter;
}

void VKTEntityFilter::setEntities(const QSet<VKTEntity *> &entities)
{
    // Compared before the assignment, after which the two sets would always be equal. The caches
    // are dropped in either case; only the notification depends on a real change. The other
    // setters work the same way.
    const bool changed = entities != m_entities;
    m_entities = entities;
    invalidateConcreteFilters();
    if (changed)
        didChange();
}

void VKTEntityFilter::setInputType(const VKTResultType &inputType)
{
    const bool changed = !VKTResultTypeEquals(inputType, m_inputType);
    m_inputType = inputType;
    invalidateConcreteFilters();
    if (changed)
        didChange();
}

void VKTEntityFilter::setMode(VKTEntityFilterMode mode)
{
    const bool changed = mode != m_mode;
    m_mode = mode;
    invalidateConcreteFilters();
    if (changed)
        didChange();
}

quint64 VKTEntityFilter::addChangeObserver(ChangeObserver observer)
{
    // Tokens count up from 1, so 0 can stand for "no observer", and removing the same token twice
    // does nothing the second time.
    const quint64 token = m_nextChangeObserver++;
    m_changeObservers.append({ token, std::move(observer) });
    return token;
}

void VKTEntityFilter::removeChangeObserver(quint64 token)
{
    m_changeObservers.removeIf([token](const auto &entry) { return entry.first == token; });
}

void VKTEntityFilter::didChange()
{
    // A copy: an observer may remove itself.
    const QList<std::pair<quint64, ChangeObserver>> observers = m_changeObservers;
    // The round covers the observers registered when it began: one added meanwhile waits for the
    // next change, and one removed by an earlier observer is still called this time.
    for (const auto &[token, observer] : observers) {
        if (observer)
            observer(*this);
    }
}

bool VKTEntityFilter::servesResultType(const VKTResultType &inputType,
                                       const VKTResultType &resultType)
{
    // Refusing other input types first also means that the relation type converted to a link type
    // below is one of the accepted values.
    if (!entityFilterIsInputType(inputType))
        return false;
    switch (inputType.entityType) {
    case VKTEntityTypeTag:
        return entityFilterIsEntityType(resultType, VKTEntityTypeQuotation)
            || entityFilterIsLinkType(resultType, VKTLinkTypeQuotationQuotation);
    case VKTEntityTypeRelation:
        return entityFilterIsLinkType(resultType,
                                      VKTLinkTypeFromRelationType(inputType.relationType));
    case VKTEntityTypeGroup: {
        const quint64 itemType = inputType.itemEntityType;
        // For groups of memos or networks this is the only match; their links and quotations end
        // at the false below.
        if (entityFilterIsEntityType(resultType, VKTEntityType(itemType)))
            return true;
        if (itemType == VKTEntityTypeTag)
            return entityFilterIsLinkType(resultType, VKTLinkTypeTagTag);
        if (itemType == VKTEntityTypeDocument)
            return entityFilterIsEntityType(resultType, VKTEntityTypeQuotation)
                || entityFilterIsLinkType(resultType, VKTLinkTypeQuotationQuotation);
        return false;
    }
    default:
        return false;
    }
}

VKTConcreteEntityFilterPointer
VKTEntityFilter::concreteEntityFilterForResultType(const VKTResultType &resultType)
{
    if (!servesResultType(m_inputType, resultType))
        return nullptr;
    if (!m_concreteEntityFilterByResultType)
        m_concreteEntityFilterByResultType.emplace();
    const QByteArray key = VKTResultTypeBoxing::bytesWithResultType(resultType);
    const auto found = m_concreteEntityFilterByResultType->constFind(key);
    if (found != m_concreteEntityFilterByResultType->constEnd())
        return *found;
    VKTConcreteEntityFilterPointer filter
        = VKTConcreteEntityFilter::make(shared_from_this(), resultType);
    // A null answer from make() is stored as well, so the attempt is not repeated until the caches
    // are dropped.
    m_concreteEntityFilterByResultType->insert(key, filter);
    return filter;
}

QList<VKTConcreteEntityFilterPointer> VKTEntityFilter::allConcreteEntityFilters()
{
    // An empty list counts as cached too: the optional tells "not yet built" from "built, with no
    // filters".
    if (m_allConcreteEntityFilters)
        return *m_allConcreteEntityFilters;
    QList<VKTResultType> resultTypes;
    // Narrower than servesResultType(): quotation-quotation links and code-code links are served
    // on request but not listed here. A document group therefore gives up to two filters, a code
    // group one.
    switch (m_inputType.entityType) {
    case VKTEntityTypeGroup:
        resultTypes.append(VKTResultType { m_inputType.itemEntityType, 0, 0, 0 });
        if (m_inputType.itemEntityType == VKTEntityTypeDocument)
            resultTypes.append(VKTResultType { VKTEntityTypeQuotation, 0, 0, 0 });
        break;
    case VKTEntityTypeTag:
        resultTypes.append(VKTResultType { VKTEntityTypeQuotation, 0, 0, 0 });
        break;
    case VKTEntityTypeRelation:
        resultTypes.append(VKTResultType {
            VKTEntityTypeLink, 0, VKTLinkTypeFromRelationType(m_inputType.relationType), 0 });
        break;
    default:
        break;
    }
    QList<VKTConcreteEntityFilterPointer> filters;
    for (const VKTResultType &resultType : std::as_const(resultTypes)) {
        // Going through the cache by result type makes the list hold the same objects that a
        // single request returns. Null answers are left out, so callers need not test the entries.
        if (VKTConcreteEntityFilterPointer filter = concreteEntityFilterForResultType(resultType))
            filters.append(filter);
    }
    m_allConcreteEntityFilters = filters;
    return filters;
}

void VKTEntityFilter::invalidateConcreteFilters()
{
    // Both caches have to go together, because the list holds pointers taken from the map and
    // would go on answering with filters of the old values.
    m_concreteEntityFilterByResultType.reset();
    m_allConcreteEntityFilters.reset();
}

// Caches and observers take no part, so two filters of the same choice are equal however they have
// been used.
bool VKTEntityFilter::isEqual(const VKTEntityFilter &other) const
{
    return VKTResultTypeEquals(m_inputType, other.m_inputType) && m_entities == other.m_entities
        && m_mode == other.m_mode;
}

// Covers the same three values as isEqual(). With a type hash of 0, a set hash of 5 and mode m,
// the steps give 31, then 31 * 31 + 5 = 966, then 966 * 31 + m = 29946 + m.
quint64 VKTEntityFilter::hash() const
{
    quint64 hash = VKTResultTypeHash(m_inputType) + 31u;
    hash = hash * 31u + VKTEntityFilterEntitySetHash(m_entities);
    return hash * 31u + m_mode;
}

QString VKTEntityFilterEntitiesDescription(const QSet<VKTEntity *> &entities)
{
    QList<Platform::ObjectID> ids;
    for (const VKTEntity *entity : entities) {
        if (entity)
            ids.append(entity->objectID());
    }
    // The iteration order of a QSet is not fixed, so the IDs are sorted to give equal sets the
    // same text.
    std::sort(ids.begin(), ids.end(), [](const Platform::ObjectID &a, const Platform::ObjectID &b) {
        return a.key() < b.key();
    });
    QStringList parts;
    for (const Platform::ObjectID &id : std::as_const(ids))
        parts.append(id.debugDescription());
    return u"{("_s + parts.join(u", "_s) + u")}"_s;
}

QString VKTEntityFilter::description() const
{
    return u"EntityFilter(inputType: %1, entities: %2, mode: %3)"_s.arg(
        NSStringFromVKTResultType(m_inputType), VKTEntityFilterEntitiesDescription(m_entities),
        QString::number(m_mode));
}

QVariantMap VKTEntityFilter::stateDataForRestoration() const
{
    QVariantList uuids;
    for (const VKTEntity *entity : m_entities) {
        const QByteArray data = entity ? entity->uuidData() : QByteArray();
        // An entity without a 16-byte UUID could not be found again and is left out. The restored
        // filter can thus hold fewer entities, and a state that names none restores to null.
        if (data.size() != 16)
            continue;
        uuids.append(QUuid::fromRfc4122(data).toString(QUuid::WithoutBraces).toUpper());
    }
    return {
        { entityFilterKeyInputEntityType, entityFilterPropertyListNumber(m_inputType.entityType) },
        { entityFilterKeyInputItemEntityType,
          entityFilterPropertyListNumber(m_inputType.itemEntityType) },
        { entityFilterKeyInputLinkType, entityFilterPropertyListNumber(m_inputType.linkType) },
        { entityFilterKeyInputRelationType,
          entityFilterPropertyListNumber(m_inputType.relationType) },
        { entityFilterKeyMode, entityFilterPropertyListNumber(m_mode) },
        { entityFilterKeyEntities, uuids },
    };
}

VKTEntityFilterPointer VKTEntityFilter::restoreTermWithData(const QVariantMap &data,
                                                            Platform::ManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    VKTResultType inputType;
    inputType.entityType = entityFilterUnsignedNumber(data, entityFilterKeyInputEntityType);
    inputType.itemEntityType = entityFilterUnsignedNumber(data, entityFilterKeyInputItemEntityType);
    inputType.linkType = entityFilterUnsignedNumber(data, entityFilterKeyInputLinkType);
    bool hasRelationType = false;
    inputType.relationType
        = entityFilterUnsignedNumber(data, entityFilterKeyInputRelationType, &hasRelationType);
    // In this layout a link type of 3 passes the range test and is converted, while 4 gives
    // relation type 0, which the input type test below refuses.
    if (!hasRelationType && inputType.entityType == VKTEntityTypeRelation) {
        // Older state kept the relation type under the link type.
        inputType.relationType = entityFilterIsRelationType(inputType.linkType)
            ? VKTRelationTypeFromLinkType(inputType.linkType)
            : 0;
        // Has to be cleared, since a relation input type is accepted only with link type 0.
        inputType.linkType = 0;
    }
    // Saved state is outside input: only the input types a filter can have are restored.
    if (!entityFilterIsInputType(inputType))
        return nullptr;
    const VKTEntityFilterMode mode = entityFilterUnsignedNumber(data, entityFilterKeyMode);
    QSet<VKTEntity *> entities;
    const QVariant list = data.value(entityFilterKeyEntities);
    // toList() turns a string list into one variant per string, so both kinds take the same path.
    // Any other kind leaves the set empty.
    if (list.typeId() == QMetaType::QVariantList || list.typeId() == QMetaType::QStringList) {
        // Entries that are malformed or match no entity are skipped without failing the rest, and
        // the set folds duplicates into one.
        for (const QVariant &text : list.toList()) {
            if (VKTEntity *entity
                = entityFilterFindEntity(entityFilterUUIDData(text), inputType, context))
                entities.insert(entity);
        }
    }
    // make() asserts that there is at least one entity, so a state whose entities are all gone has
    // to stop here.
    if (entities.isEmpty())
        return nullptr;
    return make(entities, inputType, mode);
}
