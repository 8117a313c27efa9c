#include "Positions/VKTColgroupAndFormattingWhitespaceRejectNodeFilter.h"

#include "Common/NSCharacterSet+VKTAdditions.h"
#include "Platform/DOM/Node.h"
#include "Platform/Text/CharacterSet.h"

#include <QSet>
#include <QString>

namespace {

// The parents text may have in QHTML2: the normal inline elements and pre.
const QSet<QString> &legalTextParentNames()
{
    static const QSet<QString> names
        = { QStringLiteral("a"),   QStringLiteral("b"),    QStringLiteral("code"),
            QStringLiteral("em"),  QStringLiteral("i"),    QStringLiteral("q"),
            QStringLiteral("u"),   QStringLiteral("span"), QStringLiteral("strong"),
            QStringLiteral("sub"), QStringLiteral("sup"),  QStringLiteral("pre") };
    return names;
}

} // namespace

bool VKTColgroupAndFormattingWhitespaceRejectNodeFilter::nodeIsFormattingWhitespace(
    const Platform::DOM::Node &node)
{
    const Platform::DOM::Text *text = node.asText();
    if (!text)
        return false;
    const Platform::DOM::Node *parent = node.parentNode();
    if (parent && legalTextParentNames().contains(parent->nodeName().toLower()))
        return false;
    return Platform::stringByTrimmingCharacters(
               text->data(), VKTAdditions::vkt_breakingWhitespaceAndNewlineExtendedCharacterSet())
        .isEmpty();
}

Platform::DOM::NodeFilter::Result VKTColgroupAndFormattingWhitespaceRejectNodeFilter::acceptNode(
    const Platform::DOM::Node &node) const
{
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
