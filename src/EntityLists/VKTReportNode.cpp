/*
 * Compares report trees by value: entities by pointer, directed links by identity or content, and
 * child nodes recursively and in order.
 */
#include "EntityLists/VKTReportNode.h"

#include "ModelKit/Model/VKTDirectedLink.h"

bool VKTReportNode::operator==(const VKTReportNode &other) const
{
    // Comparing the pointers first makes two absent links equal.
    const bool sameLink = m_directedLink == other.m_directedLink
        || (m_directedLink && other.m_directedLink
            && m_directedLink->isEqual(*other.m_directedLink));
    return m_entity == other.m_entity && sameLink && m_infos == other.m_infos
        && m_title == other.m_title && m_childNodes == other.m_childNodes;
}
