#include "Platform/ObjectStore/RelationshipDescription.h"

namespace Platform {

QString deleteRuleName(DeleteRule rule)
{
    switch (rule) {
    case DeleteRule::NoAction:
        return QStringLiteral("NoAction");
    case DeleteRule::Nullify:
        return QStringLiteral("Nullify");
    case DeleteRule::Cascade:
        return QStringLiteral("Cascade");
    case DeleteRule::Deny:
        return QStringLiteral("Deny");
    }
    return QString();
}

RelationshipDescription::RelationshipDescription(const QString &name,
                                                 const QString &destinationEntityName, bool toMany)
    : m_name(name)
    , m_destinationEntityName(destinationEntityName)
    , m_toMany(toMany)
{ }

RelationshipDescription::Storage RelationshipDescription::storage() const
{
    if (!m_toMany)
        return Storage::KeyColumn;
    if (m_inverse && !m_inverse->isToMany())
        return Storage::InverseKeyColumn;
    return Storage::JoinTable;
}

} // namespace Platform
