/*
 * Keeps a group's members in line with its item type and decides whether the group may be saved or
 * deleted. groupMemberKeyOfItemType() ties an item type to one member relationship;
 * includedEntities() reads through it, and validateConsistency() rejects members in the other
 * sets. The item type is also copied into a backup, which commonAwake() and setItemEntityType()
 * refresh and a null type leaves alone. Deletion has its own path: it looks for query terms that
 * stand for the group and climbs from them to the smart codes and groups named in the error.
 */
#include "ModelKit/Model/VKTEntityGroup.h"

#include "ModelKit/VKTModelErrors.h"
#include "Platform/ObjectStore/EntityDescription.h"

using namespace Qt::StringLiterals;

namespace {

const QString groupItemEntityTypeKey = u"itemEntityType"_s;

// The item type as stored: a 16-bit value widened to an unsigned integer.
quint64 groupItemTypeOf(const QVariant &value)
{
    // The signed steps carry the sign along: a stored -1 becomes 18446744073709551615, not 65535,
    // while 3 stays 3.
    return quint64(qint64(qint16(value.toLongLong())));
}

// The members of \a key, or none where the stored entity lacks the relationship.
QList<Platform::ManagedObject *> groupMembersOf(const VKTEntityGroup &group, const QString &key)
{
    if (!group.entity().hasRelationship(key))
        return {};
    return group.toMany(key);
}

// validateConsistency() walks this list, and includedEntities depends on it for notifications. A
// new item type needs its key here as well as in the switch below, or its members go unchecked.
const QStringList groupMemberKeys { VKTEntityGroupRelationships::includedDocuments(),
                                    VKTEntityGroupRelationships::includedMemos(),
                                    VKTEntityGroupRelationships::includedTags(),
                                    VKTEntityGroupRelationships::includedNetworks() };

// The member set that a group of \a itemType may hold, or an empty key.
QString groupMemberKeyOfItemType(quint64 itemType)
{
    switch (itemType) {
    case VKTEntityTypeDocument:
        return VKTEntityGroupRelationships::includedDocuments();
    case VKTEntityTypeMemo:
        return VKTEntityGroupRelationships::includedMemos();
    case VKTEntityTypeTag:
        return VKTEntityGroupRelationships::includedTags();
    case VKTEntityTypeNetwork:
        return VKTEntityGroupRelationships::includedNetworks();
    default:
        return {};
    }
}

} // namespace

const Platform::ObjectClass &VKTEntityGroup::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTEntityGroup>(u"VKTEntityGroup"_s)
              .readOnly(u"itemEntityTypeBackup"_s, &VKTEntityGroup::itemEntityTypeBackup)
              .readOnly(u"itemEntityTypeBackupValue"_s, &VKTEntityGroup::itemEntityTypeBackupValue)
              .readOnly(u"smart"_s, &VKTEntityGroup::isSmart)
              .build();
    return info;
}

void VKTEntityGroup::commonAwake()
{
    _VKTEntityGroup::commonAwake();
    // Runs at awake so that a type that was stored earlier, not set through setItemEntityType(),
    // reaches the backup too.
    updateItemEntityTypeBackup();
}

void VKTEntityGroup::setItemEntityType(const QVariant &value)
{
    willChangeValueForKey(groupItemEntityTypeKey);
    setPrimitiveValue(groupItemEntityTypeKey, value);
    // Must follow the store, since it reads the type back through itemEntityType(). It comes
    // before the closing notification, so observers of the type find the backup already current.
    updateItemEntityTypeBackup();
    didChangeValueForKey(groupItemEntityTypeKey);
}

void VKTEntityGroup::updateItemEntityTypeBackup()
{
    const QVariant type = itemEntityType();
    // The inequality test keeps an awake with an unchanged type from announcing a backup change.
    if (type.isValid() && !type.isNull() && type != m_itemEntityTypeBackup) {
        willChangeValueForKey(u"itemEntityTypeBackup"_s);
        m_itemEntityTypeBackup = type;
        didChangeValueForKey(u"itemEntityTypeBackup"_s);
    }
}

quint64 VKTEntityGroup::itemEntityTypeBackupValue() const
{
    if (!m_itemEntityTypeBackup.isValid())
        return 0;
    return groupItemTypeOf(m_itemEntityTypeBackup);
}

std::optional<QList<Platform::ManagedObject *>> VKTEntityGroup::includedEntities() const
{
    const QString key = groupMemberKeyOfItemType(itemEntityTypeValue());
    // No value means an unsupported item type; an empty list means a supported one without
    // members.
    if (key.isEmpty())
        return std::nullopt;
    return groupMembersOf(*this, key);
}

bool VKTEntityGroup::isSmart() const
{
    return toOne(VKTEntityGroupRelationships::queryTerm()) != nullptr;
}

bool VKTEntityGroup::validateForInsert(Platform::Error *error)
{
    // The inherited rules come first; when they fail, their error stands and the group's own rules
    // are not run.
    return _VKTEntityGroup::validateForInsert(error) && validateConsistency(error);
}

bool VKTEntityGroup::validateForUpdate(Platform::Error *error)
{
    return _VKTEntityGroup::validateForUpdate(error) && validateConsistency(error);
}

bool VKTEntityGroup::validateConsistency(Platform::Error *error)
{
    const QVariant storedType = itemEntityType();
    // A missing type counts as 0, which has no member set, so a group without a type fails just
    // below.
    const quint64 itemType
        = storedType.isValid() && !storedType.isNull() ? groupItemTypeOf(storedType) : 0;
    const QString allowedKey = groupMemberKeyOfItemType(itemType);
    if (allowedKey.isEmpty()) {
        if (error)
            *error = VKTModelErrors::groupMemberTypeNotAllowed(name(), qint64(itemType));
        return false;
    }
    const bool smart = isSmart();
    // The smart test comes before the key test: a smart group fails on its first non-empty set,
    // even the allowed one. An ordinary group of type 3 holding one memo gets past the empty
    // document set, then fails at includedMemos because its allowed key is includedDocuments.
    for (const QString &key : groupMemberKeys) {
        if (groupMembersOf(*this, key).isEmpty())
            continue;
        if (smart) {
            if (error)
                *error = VKTModelErrors::smartGroupWithExplicitMembers(name());
            return false;
        }
        if (key != allowedKey) {
            if (error)
                *error = VKTModelErrors::wrongGroupMemberType(name());
            return false;
        }
    }
    return true;
}

bool VKTEntityGroup::validateForDelete(Platform::Error *error)
{
    // Terms deleted along with the group (a smart code or group deleted in the same save takes
    // its terms with it) no longer stand for it.
    QList<Platform::ManagedObject *> usingTerms;
    for (Platform::ManagedObject *term : toMany(VKTEntityGroupRelationships::usedInQueryTerms())) {
        if (!term->isDeleted())
            usingTerms.append(term);
    }
    if (usingTerms.isEmpty())
        return true;
    // The terms that stand for the group and every term above them, each once, in the order
    // found; the smart codes and groups whose definitions they are.
    QList<Platform::ManagedObject *> terms = usingTerms;
    QList<Platform::ManagedObject *> smartCodes;
    QList<Platform::ManagedObject *> smartGroups;
    // The list grows while it is walked, so size() is read anew each round. For a term T below a
    // term U that a smart code owns, the walk starts as [T], appends U and finds the code at i =
    // 1. The contains() test visits a shared parent once and would also end a loop of terms.
    for (qsizetype i = 0; i < terms.size(); ++i) {
        const Platform::ManagedObject *term = terms.at(i);
        if (Platform::ManagedObject *above = term->toOne(u"superTerm"_s);
            above && !terms.contains(above))
            terms.append(above);
        if (Platform::ManagedObject *code = term->toOne(u"owningTag"_s);
            code && !smartCodes.contains(code))
            smartCodes.append(code);
        if (Platform::ManagedObject *group = term->toOne(u"owningGroup"_s);
            group && !smartGroups.contains(group))
            smartGroups.append(group);
    }
    // The refusal is already settled by the using terms; without an error to fill, the text is not
    // built.
    if (!error)
        return false;
    QString suggestion = VKTModelErrors::localized(
        u"Please remove the following smart codes or smart groups to be able to delete this group."_s);
    if (!smartCodes.isEmpty())
        suggestion += u"\n"_s
            + VKTModelErrors::localized(u"Group is used in the following smart codes:"_s) + u" "_s
            + VKTEntity::entityNamesQuotedAndJoinedByCommaForEntities(smartCodes);
    if (!smartGroups.isEmpty())
        suggestion += u"\n"_s
            + VKTModelErrors::localized(u"Group is used in the following smart groups:"_s) + u" "_s
            + VKTEntity::entityNamesQuotedAndJoinedByCommaForEntities(smartGroups);
    *error = VKTModelErrors::cannotDeleteGroup(name(), suggestion);
    return false;
}

QStringList VKTEntityGroup::keyPathsForValuesAffectingValueForKey(const QString &key) const
{
    QStringList keys = _VKTEntityGroup::keyPathsForValuesAffectingValueForKey(key);
    if (key == u"itemEntityTypeBackupValue"_s)
        keys << u"itemEntityTypeBackup"_s;
    else if (key == u"includedEntities"_s)
        keys << groupMemberKeys;
    else if (key == u"smart"_s)
        keys << VKTEntityGroupRelationships::queryTerm();
    return keys;
}
