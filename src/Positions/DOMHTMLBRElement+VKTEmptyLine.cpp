/*
 * Tells whether a line break stands alone in its block, by handing a fixed list of block names to
 * the single-descendant climb. Inline wrappers around the break are allowed as long as nothing
 * sits beside them.
 */
#include "Positions/DOMHTMLBRElement+VKTEmptyLine.h"

#include "Positions/DOMElement+VKTSingleDescendant.h"

namespace VKTEmptyLine {

const QStringList &vkt_legalBlockElementsForEmptyLine()
{
    static const QStringList names
        = { QStringLiteral("P"),  QStringLiteral("TD"), QStringLiteral("TH"), QStringLiteral("H1"),
            QStringLiteral("H2"), QStringLiteral("H3"), QStringLiteral("H4"), QStringLiteral("H5"),
            QStringLiteral("H6"), QStringLiteral("LI") };
    return names;
}

bool vkt_isInEmptyBlock(const Platform::DOM::Element *br)
{
    return VKTSingleDescendant::vkt_isSingleDescendantOfBlockElementInList(
        br, vkt_legalBlockElementsForEmptyLine());
}

} // namespace VKTEmptyLine
