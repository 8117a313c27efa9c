#pragma once

namespace Platform::DOM {
class Element;
}

namespace VKTSameLine {

// YES when the rendered element begins a new line after whatever precedes it: a line-starting
// block (DIV, H1 to H6, P, BLOCKQUOTE, HR, PRE, TABLE) with a previous element sibling; an LI
// with a previous element sibling or whose parent element has one; a TR that is the first row
// of its table; NO for every other element.
bool vkt_startsOnNewLine(const Platform::DOM::Element *element);
// YES for the first row of its table (see the navigation docs); the receiver must be a TR
// ("Receiver must be a table row element.").
bool vkt_isFirstTableRow(const Platform::DOM::Element *element);
// The candidate, or none when it starts on a new line.
Platform::DOM::Element *
vkt_sameLineElementForElementSiblingCandidate(const Platform::DOM::Element *element,
                                              Platform::DOM::Element *candidate);
Platform::DOM::Element *vkt_previousElementSiblingOnSameLine(const Platform::DOM::Element *element);
Platform::DOM::Element *vkt_nextElementSiblingOnSameLine(const Platform::DOM::Element *element);

} // namespace VKTSameLine
