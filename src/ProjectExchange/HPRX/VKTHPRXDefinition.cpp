#include "ProjectExchange/HPRX/VKTHPRXDefinition.h"

#include "Platform/Foundation/Bundle.h"

using namespace Qt::StringLiterals;

VKTHPRXDefinition::VKTHPRXDefinition(quint64 version, const VKTHPRXCreatorInfo &creator)
    : m_version(version)
    , m_creator(creator)
{ }

QString VKTHPRXDefinition::HPRXVersionAsString() const
{
    return u"%1.%2"_s.arg(m_version / 100000).arg(m_version % 100000 / 100);
}

QString VKTHPRXDefinition::schemaLocationValue() const
{
    return VKTHPRXNamespaceURI + u' '
        + Platform::Bundle::mainBundle().pathForResource(
            VKTHPRXSchemaResourceName, VKTHPRXSchemaResourceType, VKTHPRXSchemaResourceFolder);
}
