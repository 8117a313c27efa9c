/*
 * Decides from tag names and element siblings alone whether an element begins a new rendered line,
 * and uses that to filter sibling lookups to one line. A sibling is handed on only if it does not
 * itself start a line. Text nodes play no part, because the tests look at element siblings.
 */
#include "Positions/DOMElement+VKTSameLine.h"

#include "Platform/DOM/Node.h"
#include "Platform/Foundation/Assertions.h"

#include <QSet>
#include <QString>

namespace VKTSameLine {

namespace {

// The block tags of the DOM element model except OL and UL.
const QSet<QString> &lineStartingBlockTags()
{
    static const QSet<QString> tags
        = { QStringLiteral("DIV"), QStringLiteral("H1"),  QStringLiteral("H2"),
            QStringLiteral("H3"),  QStringLiteral("H4"),  QStringLiteral("H5"),
            QStringLiteral("H6"),  QStringLiteral("P"),   QStringLiteral("BLOCKQUOTE"),
            QStringLiteral("HR"),  QStringLiteral("PRE"), QStringLiteral("TABLE") };
    return tags;
}

} // namespace

bool vkt_startsOnNewLine(const Platform::DOM::Element *element)
{
    const QString tag = element->tagName().toUpper();
    // A block that is the first element in its parent adds no line of its own, so only a previous
    // element sibling makes it count.
    if (lineStartingBlockTags().contains(tag))
        return element->previousElementSibling() != nullptr;
    if (tag == u"LI") {
        if (element->previousElementSibling())
            return true;
        // The first item of a list takes its answer from the list element: the line is new when
        // something precedes the OL or UL.
        const Platform::DOM::Element *parent = element->parentElement();
        return parent && parent->previousElementSibling();
    }
    if (tag == u"TR")
        return vkt_isFirstTableRow(element);
    return false;
}

// The row must first have no element before it in its parent. If that parent is a section and not
// the TABLE, the element just before the section decides: after a THEAD the row is not the first,
// while after a CAPTION or COLGROUP it is.
bool vkt_isFirstTableRow(const Platform::DOM::Element *element)
{
    TAVREL_ASSERT(element && element->tagName().toUpper() == u"TR",
                  QStringLiteral("Receiver must be a table row element."));
    if (element->previousElementSibling())
        return false;
    const Platform::DOM::Element *parent = element->parentElement();
    if (!parent || parent->tagName().toUpper() == u"TABLE")
        return true;
    const Platform::DOM::Element *section = parent->previousElementSibling();
    if (!section)
        return true;
    const QString name = section->tagName().toLower();
    return name != u"thead" && name != u"tbody" && name != u"tfoot";
}

Platform::DOM::Element *
vkt_sameLineElementForElementSiblingCandidate(const Platform::DOM::Element *,
                                              Platform::DOM::Element *candidate)
{
    return candidate && !vkt_startsOnNewLine(candidate) ? candidate : nullptr;
}

Platform::DOM::Element *vkt_previousElementSiblingOnSameLine(const Platform::DOM::Element *element)
{
    return vkt_sameLineElementForElementSiblingCandidate(element,
                                                         element->previousElementSibling());
}

// The candidate here has the receiver as its previous element sibling, so a following DIV, P or LI
// is rejected every time, while a SPAN or B passes.
Platform::DOM::Element *vkt_nextElementSiblingOnSameLine(const Platform::DOM::Element *element)
{
    return vkt_sameLineElementForElementSiblingCandidate(element, element->nextElementSibling());
}

} // namespace VKTSameLine
