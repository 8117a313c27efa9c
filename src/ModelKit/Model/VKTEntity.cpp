/*
 * Implements what the named entities share: access to stored values by key, the UUID with its
 * backup, the union of the links and fetches by result type. setUUID() writes through
 * setUuidData(), which also refreshes the backup, while commonAwake() refreshes it for data that
 * is already there. Key look-ups turn to the presentation hooks only when neither the entity
 * description nor the object class declares the key. The UUID check is registered during static
 * initialization and carried out by VKTObjectUUIDMap.
 */
#include "ModelKit/Model/VKTEntity.h"

#include "Common/NSString+VKTLocalization.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTModelErrors.h"
#include "ModelKit/VKTPresentationHooks.h"
#include "ModelKit/Validation/VKTObjectUUIDMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/Text/StringCompare.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Has to stay above validatorsRegistered: the dynamic initializers of one source file run in the
// order of definition, and the registration reads this key.
const QString uuidDataKey = u"uuidData"_s;

// One-time registration of the key validators of this class.
const bool validatorsRegistered = [] {
    Platform::ManagedObject::registerKeyValidator<VKTEntity>(uuidDataKey,
                                                             &VKTEntity::validateUuidData);
    return true;
}();

// The link relationships joined by allLinks, by entity kind.
QStringList linkKeys(VKTEntityType type)
{
    // Serves both allLinks() and the observers' dependencies of that key, so a relationship added
    // here reaches both.
    switch (type) {
    case VKTEntityTypeQuotation:
        return { u"linksFromQuotations"_s, u"linksToQuotations"_s, u"linksFromTags"_s,
                 u"linksFromMemos"_s };
    case VKTEntityTypeTag:
        return { u"linksToQuotations"_s, u"linksFromTags"_s, u"linksToTags"_s,
                 u"linksFromMemos"_s };
    case VKTEntityTypeMemo:
        return { u"linksToQuotations"_s, u"linksToTags"_s, u"linksFromMemos"_s, u"linksToMemos"_s };
    default:
        return {};
    }
}

} // namespace

const Platform::ObjectClass &VKTEntity::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTEntity>(u"VKTEntity"_s)
                                 .readOnly(u"uuidDataBackup"_s, &VKTEntity::uuidDataBackup)
                                 .affecting(u"UUID"_s, { uuidDataKey })
                                 .affecting(u"UUIDBackup"_s, { u"uuidDataBackup"_s })
                                 .readOnly(u"currentComment"_s, &VKTEntity::currentComment)
                                 .affecting(u"currentComment"_s, { u"comments"_s })
                                 .build();
    return info;
}

VKTEntity::VKTEntity(const Platform::EntityDescription &entity)
    : VKTModelObject(entity)
{
    Q_UNUSED(validatorsRegistered);
}

void VKTEntity::awakeFromInsert()
{
    VKTModelObject::awakeFromInsert();
    // Goes through setUuidData(), so a new entity has its backup from the start.
    setUUID(QUuid::createUuid());
}

void VKTEntity::commonAwake()
{
    VKTModelObject::commonAwake();
    // An entity that awakes with UUID data gets its backup here, without any setter having run.
    updateUUIDDataBackup();
}

QString VKTEntity::name() const
{
    return stringValue(u"name"_s);
}

void VKTEntity::setName(const QString &name)
{
    // Only a null string clears the attribute; an empty one that is not null is stored as an empty
    // name.
    setValue(u"name"_s, name.isNull() ? QVariant() : QVariant(name));
}

QDateTime VKTEntity::creationDate() const
{
    return dateValue(u"creationDate"_s);
}

void VKTEntity::setCreationDate(const QDateTime &date)
{
    setValue(u"creationDate"_s, date.isValid() ? QVariant(date) : QVariant());
}

QDateTime VKTEntity::modificationDate() const
{
    return dateValue(u"modificationDate"_s);
}

void VKTEntity::setModificationDate(const QDateTime &date)
{
    setValue(u"modificationDate"_s, date.isValid() ? QVariant(date) : QVariant());
}

QByteArray VKTEntity::uuidData() const
{
    return dataValue(uuidDataKey);
}

void VKTEntity::setUuidData(const QByteArray &data)
{
    willChangeValueForKey(uuidDataKey);
    // The value is written as a primitive between announcements made by hand. The backup is
    // refreshed before the closing one, so whoever reacts to it already reads the new backup.
    setPrimitiveValue(uuidDataKey, data.isNull() ? QVariant() : QVariant(data));
    updateUUIDDataBackup();
    didChangeValueForKey(uuidDataKey);
}

VKTUser *VKTEntity::creatingUser() const
{
    return toOneAs<VKTUser>(u"creatingUser"_s);
}

void VKTEntity::setCreatingUser(VKTUser *user)
{
    setToOne(u"creatingUser"_s, user);
}

VKTUser *VKTEntity::modifyingUser() const
{
    return toOneAs<VKTUser>(u"modifyingUser"_s);
}

void VKTEntity::setModifyingUser(VKTUser *user)
{
    setToOne(u"modifyingUser"_s, user);
}

VKTUser *VKTEntity::owner() const
{
    return toOneAs<VKTUser>(u"owner"_s);
}

void VKTEntity::setOwner(VKTUser *user)
{
    setToOne(u"owner"_s, user);
}

QUuid VKTEntity::UUID() const
{
    const QUuid uuid = UUIDFromData(uuidData());
    // Tests the raw bytes, as the converted value could not tell missing data from a stored null
    // UUID. Only the length counts: 16 bytes of any value pass.
    TAVREL_ASSERT(!uuidData().isEmpty() && uuidData().size() == 16,
                  u"Entity has invalid UUID: %1"_s.arg(objectID().uriRepresentation().toString()));
    return uuid;
}

void VKTEntity::setUUID(const QUuid &uuid)
{
    // Always yields 16 bytes; the null UUID becomes 16 zero bytes here, not missing data.
    setUuidData(uuid.toRfc4122());
}

QUuid VKTEntity::UUIDBackup() const
{
    // Reads the remembered bytes only, so it still answers after uuidData has been cleared.
    TAVREL_ASSERT(m_uuidDataBackup.size() == 16,
                  u"Entity has invalid UUID: %1"_s.arg(objectID().uriRepresentation().toString()));
    return UUIDFromData(m_uuidDataBackup);
}

void VKTEntity::updateUUIDDataBackup()
{
    const QByteArray data = uuidData();
    // Empty data is passed over to keep the last UUID: after A, then no data, the backup is still
    // A, and it changes only when B is set. Equal data is passed over too, so that nothing is
    // announced without a change.
    if (!data.isEmpty() && data != m_uuidDataBackup) {
        willChangeValueForKey(u"uuidDataBackup"_s);
        m_uuidDataBackup = data;
        didChangeValueForKey(u"uuidDataBackup"_s);
    }
}

QList<Platform::ManagedObject *> VKTEntity::allLinks() const
{
    QList<Platform::ManagedObject *> links;
    QSet<Platform::ManagedObject *> seen; // a self-link is in two of the relationships
    for (const QString &key : linkKeys(entityType())) {
        // A relationship this entity's description lacks is skipped instead of being asked for.
        if (!entity().hasRelationship(key))
            continue;
        for (Platform::ManagedObject *link : toMany(key)) {
            if (!seen.contains(link)) {
                seen.insert(link);
                // The list follows the order of linkKeys(), each link standing where it was first
                // met.
                links.append(link);
            }
        }
    }
    return links;
}

QStringList VKTEntity::keyPathsForValuesAffectingValueForKey(const QString &key) const
{
    QStringList keys = VKTModelObject::keyPathsForValuesAffectingValueForKey(key);
    if (key == u"allLinks"_s)
        keys.append(linkKeys(entityType()));
    // The same test as in valueForKey(); the two must agree, or a derived key would be readable
    // without its observers hearing of changes.
    if (!entity().hasProperty(key) && !objectClass().property(key)) {
        const VKTPresentationHooks hooks = VKTModelPresentationHooks::installed();
        if (hooks.keyPathsForValuesAffectingKey && hooks.answersKey && hooks.answersKey(*this, key))
            keys.append(hooks.keyPathsForValuesAffectingKey(*this, key));
    }
    return keys;
}

QVariant VKTEntity::valueForKey(const QString &key) const
{
    // Declared keys never reach the hooks, so a hook cannot shadow a stored value. Each function
    // is tested before its call because a hook may be unset; the key then falls through to the
    // base class.
    if (!entity().hasProperty(key) && !objectClass().property(key)) {
        const VKTPresentationHooks hooks = VKTModelPresentationHooks::installed();
        if (hooks.valueForKey && hooks.answersKey && hooks.answersKey(*this, key))
            return hooks.valueForKey(*this, key);
    }
    return VKTModelObject::valueForKey(key);
}

bool VKTEntity::hasCommentsRelationship() const
{
    return entity().hasRelationship(u"comments"_s);
}

bool VKTEntity::hasNodesRelationship() const
{
    return entity().hasRelationship(u"nodes"_s);
}

Platform::ManagedObject *VKTEntity::currentComment() const
{
    // The key "currentComment" is offered on every entity, so kinds without the relationship must
    // be answered before it is read.
    if (!hasCommentsRelationship())
        return nullptr;
    const QList<Platform::ManagedObject *> comments = toMany(u"comments"_s);
    return comments.isEmpty() ? nullptr : comments.first();
}

Platform::ManagedObject *VKTEntity::nodeInNetwork(const Platform::ManagedObject *network) const
{
    // Other kinds leave here, before the "nodes" relationship is read.
    switch (entityType()) {
    case VKTEntityTypeDocument:
    case VKTEntityTypeLayer:
    case VKTEntityTypeQuotation:
    case VKTEntityTypeMemo:
    case VKTEntityTypeTag:
    case VKTEntityTypeGroup:
    case VKTEntityTypeNetwork:
        break;
    default:
        return nullptr;
    }
    for (Platform::ManagedObject *node : toMany(u"nodes"_s)) {
        // Compared by pointer, so the network has to be the object of the same context. A null
        // network matches a node that has none.
        if (node->toOne(u"network"_s) == network)
            return node;
    }
    return nullptr;
}

int VKTEntity::compare(const VKTEntity &other) const
{
    const QString mine = name();
    const QString theirs = other.name();
    if (mine.isEmpty() || theirs.isEmpty())
        return 0;
    // With the numeric option "Item 2" comes before "Item 10", and with the other two "Zoë" and
    // "zoe" compare as the same.
    return Platform::compareStrings(mine, theirs,
                                    Platform::CaseInsensitiveSearch
                                        | Platform::DiacriticInsensitiveSearch
                                        | Platform::NumericSearch);
}

bool VKTEntity::validateUuidData(QVariant &value, Platform::Error *error)
{
    return VKTObjectUUIDMap::validateUUIDData(*this, value, error);
}

bool VKTEntity::fetchRequestWithResultType(const VKTResultType &resultType,
                                           Platform::FetchRequest *request)
{
    const QString entityName = VKTEntityNameFromResultType(resultType);
    // Returns before the request is touched, so the caller's request keeps its former content on
    // false.
    if (entityName.isEmpty())
        return false;
    *request = Platform::FetchRequest(entityName);
    // Relations of all types share one class, as do groups of all item types, so the name alone
    // would fetch too many; the other kinds need no predicate.
    if (resultType.entityType == VKTEntityTypeRelation)
        request->predicate = Platform::Predicate::equal(
            u"relationType"_s, QVariant::fromValue(qint64(resultType.relationType)));
    else if (resultType.entityType == VKTEntityTypeGroup)
        request->predicate = Platform::Predicate::equal(
            u"itemEntityType"_s, QVariant::fromValue(qint64(resultType.itemEntityType)));
    return true;
}

QList<Platform::ManagedObject *>
VKTEntity::allWithResultType(const VKTResultType &resultType,
                             Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    Platform::FetchRequest request;
    if (!fetchRequestWithResultType(resultType, &request))
        return {};
    // A failed fetch gives an empty list, which callers cannot tell from a context without such
    // objects.
    return context->fetch(request).value_or(QList<Platform::ManagedObject *>());
}

QString VKTEntity::entityNamesQuotedAndJoinedByCommaForEntities(
    const QList<Platform::ManagedObject *> &entities)
{
    const QString format
        = VKTLocalization::VKTLocalizedString("objectFormatSpecifierInQuotes", u"“%@”"_s);
    QStringList names;
    for (Platform::ManagedObject *object : entities) {
        // Replaces the "%@" of the localized format in a fresh copy for each name; arg() would not
        // know that placeholder. Entities named A and B give “A”, “B” with the default format, and
        // one without a name gives an empty pair of quotation marks.
        if (auto *entity = dynamic_cast<VKTEntity *>(object))
            names.append(QString(format).replace(u"%@"_s, entity->name()));
    }
    return names.join(u", "_s);
}
