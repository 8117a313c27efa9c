/*
 * Describes the class to the object runtime and makes the computed key "UUID" follow the stored
 * bytes it is read from.
 */
#include "ModelKit/Model/VKTDeletedEntity.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTDeletedEntity::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTDeletedEntity>(u"VKTDeletedEntity"_s).build();
    return info;
}

QStringList VKTDeletedEntity::keyPathsForValuesAffectingValueForKey(const QString &key) const
{
    QStringList keys = _VKTDeletedEntity::keyPathsForValuesAffectingValueForKey(key);
    // The inherited dependencies stay in the list.
    if (key == u"UUID"_s)
        keys.append(VKTDeletedEntityAttributes::uuidData());
    return keys;
}
