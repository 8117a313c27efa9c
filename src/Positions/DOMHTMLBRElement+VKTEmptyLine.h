#pragma once

#include <QStringList>

namespace Platform::DOM {
class Element;
}

namespace VKTEmptyLine {

// "P", "TD", "TH", "H1" … "H6", "LI": the blocks a line break may be the whole content of.
const QStringList &vkt_legalBlockElementsForEmptyLine();
// YES when the line break is the whole content of a paragraph, cell, heading or list item.
bool vkt_isInEmptyBlock(const Platform::DOM::Element *br);

} // namespace VKTEmptyLine
