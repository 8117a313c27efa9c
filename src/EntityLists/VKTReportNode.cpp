#include "EntityLists/VKTReportNode.h"

bool VKTReportNode::operator==(const VKTReportNode &other) const
{
    return m_entity == other.m_entity && m_title == other.m_title
        && m_childNodes == other.m_childNodes;
}
