/*
 * Decides which DOM nodes a traversal passes over: column groups, and blank text that merely lays
 * out the markup. The white space test looks at the parent before it reads the text, because
 * blanks inside an inline element or pre are content. The filter holds no state, so one shared
 * instance can serve all callers.
 */
#include "Positions/VKTColgroupAndFormattingWhitespaceRejectNodeFilter.h"

#include "Common/NSCharacterSet+VKTAdditions.h"
#include "Platform/DOM/Node.h"
#include "Platform/Text/CharacterSet.h"

#include <QString>

namespace {

// The parents text may have in QHTML2: the normal inline elements and pre. Compared without
// making strings: every text node of every lookup-table renewal asks.
bool isLegalTextParentName(QStringView name)
{
    static constexpr QLatin1StringView names[]
        = { QLatin1StringView("a"),   QLatin1StringView("b"),    QLatin1StringView("code"),
            QLatin1StringView("em"),  QLatin1StringView("i"),    QLatin1StringView("q"),
            QLatin1StringView("u"),   QLatin1StringView("span"), QLatin1StringView("strong"),
            QLatin1StringView("sub"), QLatin1StringView("sup"),  QLatin1StringView("pre") };
    for (const QLatin1StringView candidate : names) {
        // Names of another size are ruled out before the slower comparison without case.
        if (name.size() == candidate.size() && name.compare(candidate, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

bool VKTColgroupAndFormattingWhitespaceRejectNodeFilter::nodeIsFormattingWhitespace(
    const Platform::DOM::Node &node)
{
    const Platform::DOM::Text *text = node.asText();
    if (!text)
        return false;
    const Platform::DOM::Node *parent = node.parentNode();
    // An element's name is its local name (in upper case for HTML), compared without case.
    const Platform::DOM::Element *element = parent ? parent->asElement() : nullptr;
    // Blank text under such a parent is kept as content. Text without a parent goes on to the
    // character test.
    if (element ? isLegalTextParentName(element->localName())
                : parent && isLegalTextParentName(parent->nodeName()))
        return false;
    // White space only: no code point outside the set.
    const Platform::CharacterSet &blanks
        = VKTAdditions::vkt_breakingWhitespaceAndNewlineExtendedCharacterSet();
    const QString &data = text->data();
    // An empty text skips the loop and counts as formatting white space.
    for (qsizetype i = 0; i < data.size();) {
        char32_t codePoint = data.at(i).unicode();
        // A surrogate pair is joined and tested as one code point. A lone surrogate is tested by
        // its own value and advances by one, so malformed text cannot stall the loop or read past
        // the end.
        if (QChar::isHighSurrogate(codePoint) && i + 1 < data.size()
            && data.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(data.at(i), data.at(i + 1));
            i += 2;
        } else {
            ++i;
        }
        if (!blanks.contains(codePoint))
            return false;
    }
    return true;
}

Platform::DOM::NodeFilter::Result VKTColgroupAndFormattingWhitespaceRejectNodeFilter::acceptNode(
    const Platform::DOM::Node &node) const
{
    // This comparison heeds case, so a column group is recognised by its upper-case name only.
    if (nodeIsFormattingWhitespace(node) || node.nodeName() == u"COLGROUP")
        return Reject;
    return Accept;
}

std::shared_ptr<const VKTColgroupAndFormattingWhitespaceRejectNodeFilter>
VKTColgroupAndFormattingWhitespaceRejectNodeFilter::shared()
{
    static const auto filter
        = std::make_shared<const VKTColgroupAndFormattingWhitespaceRejectNodeFilter>();
    return filter;
}
