#include "ProjectExchange/QDPX/VKTQDPXExportSession.h"

#include "Platform/Foundation/Assertions.h"

VKTQDPXExportSession::VKTQDPXExportSession(VKTProject *project, const VKTQDPXDefinition *definition)
    : m_project(project)
    , m_definition(definition)
{
    TAVREL_PARAMETER_ASSERT(definition != nullptr);
}
