/*
 * Finds text that would load or run something and strips it from a parsed document. The string
 * tests stand alone and keep no state; removeActiveContent() walks the tree once and combines
 * them, dropping whole elements first and cleaning the attributes of those that stay. Matching
 * leans towards refusal: a token counts wherever it appears in a style.
 */
#include "Conversion/VKTActiveContent.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"

#include <QList>
#include <QSet>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace VKTActiveContent {

bool isActiveStyle(const QString &css)
{
    QString plain;
    plain.reserve(css.size());
    for (qsizetype i = 0; i < css.size(); ++i) {
        const QChar c = css.at(i);
        if (c == u'/' && i + 1 < css.size() && css.at(i + 1) == u'*') {
            const qsizetype end = css.indexOf(u"*/"_s, i + 2);
            if (end < 0)
                break;
            // Stops on the closing slash; the loop's own increment then steps past it.
            i = end + 1;
            continue;
        }
        if (c == u'\\' && i + 1 < css.size()) {
            // An escape: up to six hex digits and one white space after them, or the next
            // character itself.
            qsizetype j = i + 1;
            // At most six digits are read, so the value cannot overflow. In "\75rl(" the digits 7
            // and 5 give 0x75, the letter u, and reading stops at r, which leaves "url(".
            char32_t code = 0;
            while (j < css.size() && j - i <= 6) {
                const int digit = QStringView(u"0123456789abcdef").indexOf(css.at(j).toLower());
                if (digit < 0)
                    break;
                code = code * 16 + char32_t(digit);
                ++j;
            }
            if (j > i + 1) {
                if (j < css.size() && css.at(j).isSpace())
                    ++j;
                // Zero and values beyond Unicode become the replacement character, which matches
                // no token.
                if (code == 0 || code > 0x10FFFF)
                    code = 0xFFFD;
                plain += QString::fromUcs4(&code, 1).toLower();
                i = j - 1;
            } else {
                plain += css.at(j).toLower();
                i = j;
            }
            continue;
        }
        if (c.isSpace() || c.unicode() < 0x20)
            continue;
        plain += c.toLower();
    }
    static const QStringList active { u"url("_s,      u"image("_s,      u"image-set("_s,
                                      u"@import"_s,   u"expression("_s, u"javascript:"_s,
                                      u"vbscript:"_s, u"behavior:"_s,   u"-moz-binding"_s,
                                      u"element("_s,  u"src("_s };
    for (const QString &token : active) {
        if (plain.contains(token))
            return true;
    }
    return false;
}

bool isActiveURL(const QString &value)
{
    // Collects the characters before the first colon, so " Java Script:x" yields "javascript". A
    // slash, question mark or hash before any colon means a relative address, and a name beyond 16
    // characters cannot be one of the three.
    QString scheme;
    for (QChar c : value) {
        if (c.unicode() <= 0x20)
            continue;
        if (c == u':')
            return scheme == "javascript"_L1 || scheme == "data"_L1 || scheme == "vbscript"_L1;
        if (c == u'/' || c == u'?' || c == u'#' || scheme.size() > 16)
            return false;
        scheme += c.toLower();
    }
    return false;
}

bool isAddressAttribute(const QString &name)
{
    static const QSet<QString> names { u"href"_s,       u"src"_s,     u"srcset"_s,
                                       u"background"_s, u"cite"_s,    u"action"_s,
                                       u"formaction"_s, u"poster"_s,  u"data"_s,
                                       u"lowsrc"_s,     u"dynsrc"_s,  u"longdesc"_s,
                                       u"xlink:href"_s, u"codebase"_s };
    return names.contains(name.toLower());
}

bool isActiveAddress(const QString &name, const QString &value)
{
    if (name.compare("srcset"_L1, Qt::CaseInsensitive) != 0)
        return isActiveURL(value);
    // Splitting at commas may cut a data: address in two, but its first piece still carries the
    // scheme and is recognised.
    const QStringList candidates = value.split(u',');
    for (const QString &candidate : candidates) {
        if (isActiveURL(candidate.trimmed()))
            return true;
    }
    return false;
}

namespace {

bool runsOrEmbeds(const Platform::DOM::Element *element)
{
    // Outside HTML, as in SVG, only script elements are taken.
    if (!element->isHTML())
        return element->localName() == "script"_L1;
    static const QSet<QString> names { u"script"_s, u"iframe"_s, u"frame"_s,  u"frameset"_s,
                                       u"object"_s, u"embed"_s,  u"applet"_s, u"portal"_s,
                                       u"base"_s,   u"link"_s };
    const QString name = element->localName();
    if (names.contains(name))
        return true;
    if (name == "meta"_L1)
        return element->attribute(u"http-equiv"_s)
                   .trimmed()
                   .compare("refresh"_L1, Qt::CaseInsensitive)
            == 0;
    if (name == "style"_L1) {
        // A sheet is kept only when it sits directly in the head and is not active; one without a
        // parent counts as outside the head.
        const Platform::DOM::Node *parent = element->parentNode();
        const bool inHead
            = parent && parent->isElement() && parent->asElement()->hasHTMLName(u"head");
        return !inHead || isActiveStyle(element->textContent());
    }
    return false;
}

bool removeActiveAttributes(Platform::DOM::Element *element)
{
    bool removed = false;
    // The loop runs over its own list, so removing attributes from the element does not disturb
    // it.
    const QList<Platform::DOM::Element::Attribute> attributes = element->attributes();
    for (const Platform::DOM::Element::Attribute &attribute : attributes) {
        if (attribute.name.startsWith("on"_L1, Qt::CaseInsensitive)
            || attribute.name.compare("manifest"_L1, Qt::CaseInsensitive) == 0
            || (isAddressAttribute(attribute.name)
                && isActiveAddress(attribute.name, attribute.value))
            || (attribute.name.compare("style"_L1, Qt::CaseInsensitive) == 0
                && isActiveStyle(attribute.value))) {
            element->removeAttribute(attribute.name);
            removed = true;
        }
    }
    return removed;
}

} // namespace

bool removeActiveContent(Platform::DOM::Document &document)
{
    Platform::DOM::Element *root = document.documentElement();
    if (!root)
        return false;
    // The root loses its active attributes but is never removed itself; the walk below starts
    // after it.
    bool removed = removeActiveAttributes(root);
    Platform::DOM::Node *node = root->nextInTree(root);
    while (node) {
        Platform::DOM::Element *element = node->isElement() ? node->asElement() : nullptr;
        if (element && runsOrEmbeds(element)) {
            // The successor is looked up before the removal, while the element is still linked
            // into the tree. Starting from its last descendant skips the whole subtree: for an
            // iframe holding a p and followed by a div, the walk goes on at the div.
            Platform::DOM::Node *next = element->lastInclusiveDescendant()->nextInTree(root);
            element->remove();
            removed = true;
            node = next;
            continue;
        }
        if (element && removeActiveAttributes(element))
            removed = true;
        node = node->nextInTree(root);
    }
    return removed;
}

} // namespace VKTActiveContent
