/*
 * Orders vertical spans by exact double comparison with no tolerance, the bottoms deciding only
 * when neither top is greater: {1, 5} sorts before {1, 7}, and {2, 0} sorts after both.
 */
#include "TextView/VKTVerticalExtent.h"

using namespace Qt::StringLiterals;

int VKTVerticalExtent::compare(const VKTVerticalExtent &other) const
{
    if (other.m_top > m_top)
        return -1;
    if (m_top > other.m_top)
        return 1;
    if (other.m_bottom > m_bottom)
        return -1;
    if (m_bottom > other.m_bottom)
        return 1;
    return 0;
}

bool VKTVerticalExtent::isEqualToExtent(const VKTVerticalExtent &other) const
{
    return m_top == other.m_top && m_bottom == other.m_bottom;
}

QString VKTVerticalExtent::description() const
{
    return u"<VKTVerticalExtent>  {%1, %2}"_s.arg(m_top, 0, 'f', 6).arg(m_bottom, 0, 'f', 6);
}
