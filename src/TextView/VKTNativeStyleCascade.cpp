/*
 * Works out how text looks without a renderer, by running a small cascade of default values,
 * element names and inline style attributes over the DOM tree. The style of a node is rebuilt from
 * the defaults on each request, by applying its ancestors from the outermost inwards to one style
 * record that carries the inherited values along. The range functions first turn encoded or DOM
 * positions into nodes, then walk the tree in document order and ask for the style of the nodes
 * they meet. Results leave either as JSON style objects or as a bit mask, and nothing here changes
 * the document.
 */
#include "TextView/VKTNativeStyleCascade.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"
#include "Platform/DOM/Range.h"
#include "Positions/VKTEncodedDOMRange+DOM.h"

#include <QColor>
#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>
#include <optional>

using namespace Platform::DOM;
using namespace Qt::StringLiterals;

namespace {

// The page's own defaults: no style sheet sets a size, so unstyled text is drawn in the
// standard family at the size the web views' preferences give it, 12 pixels.
struct CascadedStyle
{
    QString family = u"Times"_s;
    double pointSize = 12;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    QColor color = QColor(0, 0, 0);
    int alignment = 4; // natural
};

// Reads a size and gives it in pixels, where a bare number counts as pixels too. With 12
// inherited, "1.5em" gives 18, and "9pt" gives 12 whatever is inherited. Zero, negative numbers
// and other units give nothing, so the caller keeps the size it has.
std::optional<double> lengthValue(const QString &value, double inherited)
{
    static const QRegularExpression length(u"^([0-9]*\\.?[0-9]+)\\s*(px|pt|em)?$"_s);
    const QRegularExpressionMatch match = length.match(value);
    if (!match.hasMatch())
        return std::nullopt;
    double number = match.captured(1).toDouble();
    // Sizes are the page's pixels: a point is 4/3 of one.
    if (match.captured(2) == "em"_L1)
        number *= inherited;
    else if (match.captured(2) == "pt"_L1)
        number *= 4.0 / 3.0;
    if (!std::isfinite(number) || number <= 0)
        return std::nullopt;
    return number;
}

// Reads the rgb()/rgba() and hex forms; other text, colour names included, gives nothing and
// leaves the inherited colour in place. Components above 255 are capped and alpha is held to 0–1,
// so "rgba(300, 0, 0, .5)" is full red at half opacity.
std::optional<QColor> colorValue(const QString &value)
{
    static const QRegularExpression rgb(
        u"^rgba?\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*(?:,\\s*([0-9]*\\.?[0-9]+)\\s*)?\\)$"_s);
    if (const QRegularExpressionMatch match = rgb.match(value); match.hasMatch()) {
        const auto component = [&](int i) { return std::min(255, match.captured(i).toInt()); };
        // The alpha group is optional in the pattern, and an empty capture means opaque, not 0.
        const double alpha = match.captured(4).isEmpty()
            ? 1.0
            : std::clamp(match.captured(4).toDouble(), 0.0, 1.0);
        return QColor::fromRgbF(component(1) / 255.0, component(2) / 255.0, component(3) / 255.0,
                                alpha);
    }
    // QColor reads the three-digit form by doubling each digit, so "#f80" is "#ff8800".
    static const QRegularExpression hex(u"^#([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$"_s);
    if (hex.match(value).hasMatch())
        return QColor(value);
    return std::nullopt;
}

// Expects a lower-case property and a trimmed value, in lower case unless it is a family name,
// since the comparisons are exact. The style already holds the inherited values, so a branch that
// leaves its field alone is what makes the property inherit.
void applyDeclaration(CascadedStyle &style, const QString &property, const QString &value)
{
    if (property == "font-family"_L1) {
        // Only the first family of the list is kept, without its quotes: '"Helvetica Neue", Arial'
        // gives Helvetica Neue.
        QString family = value.section(u',', 0, 0).trimmed();
        if (family.size() >= 2 && (family.front() == u'"' || family.front() == u'\'')
            && family.back() == family.front())
            family = family.mid(1, family.size() - 2);
        if (!family.isEmpty())
            style.family = family;
    } else if (property == "font-weight"_L1) {
        bool number = false;
        const int weight = value.toInt(&number);
        // "bolder" is taken as a plain 700, without regard to the weight around it.
        if (value == "bold"_L1 || value == "bolder"_L1)
            style.weight = 700;
        else if (value == "normal"_L1)
            style.weight = 400;
        else if (number && weight >= 100 && weight <= 900)
            style.weight = weight;
    } else if (property == "font-style"_L1) {
        style.italic = value == "italic"_L1 || value == "oblique"_L1;
    } else if (property == "font-size"_L1) {
        // An em is measured against the size the style holds so far, so nested elements compound:
        // 12 with "2em" gives 24, and a child with "0.5em" is back at 12.
        if (const auto size = lengthValue(value, style.pointSize))
            style.pointSize = *size;
    } else if (property == "color"_L1) {
        if (const auto color = colorValue(value))
            style.color = *color;
    } else if (property == "text-decoration"_L1 || property == "text-decoration-line"_L1) {
        // A substring test, so that shorthand such as "underline dotted red" counts. A value
        // without the word clears the underline that a U element has just set.
        style.underline = value.contains(u"underline"_s);
    } else if (property == "text-align"_L1) {
        static const QHash<QString, int> alignments { { u"left"_s, 0 },
                                                      { u"right"_s, 1 },
                                                      { u"center"_s, 2 },
                                                      { u"justify"_s, 3 },
                                                      { u"start"_s, 4 } };
        // The numbers are the codes written to the JSON and used as indexes by the style mask. An
        // unlisted keyword keeps the inherited alignment.
        style.alignment = alignments.value(value, style.alignment);
    }
}

// Applies one element on top of what it inherits. The meaning of the name comes first and the
// style attribute second, so that the attribute wins: a B with "font-weight: normal" ends at 400.
void applyElement(CascadedStyle &style, const Element &element)
{
    const QString name = element.localName();
    // An underline is drawn through every descendant: an element's own decoration adds to the
    // one it is inside, and "none" takes away only its own.
    const bool underlinedAround = style.underline;
    // Cleared so that the declarations below see only this element's own underline; the
    // surrounding one is added back at the end.
    style.underline = false;
    if (name == "b"_L1 || name == "strong"_L1 || name == "th"_L1
        || (name.size() == 2 && name.front() == u'h' && name.back() >= u'1' && name.back() <= u'6'))
        style.weight = 700;
    else if (name == "i"_L1 || name == "em"_L1)
        style.italic = true;
    else if (name == "u"_L1)
        style.underline = true;
    const QString declarations = element.attribute(u"style"_s);
    for (const QString &declaration : declarations.split(u';', Qt::SkipEmptyParts)) {
        // Split at the first colon only, so later colons stay in the value. A piece without a
        // colon is skipped and the rest still count.
        const qsizetype colon = declaration.indexOf(u':');
        if (colon < 0)
            continue;
        const QString property = declaration.left(colon).trimmed().toLower();
        QString value = declaration.mid(colon + 1).trimmed();
        // Removed because "bold !important" would otherwise not match the keyword "bold". The
        // second trim takes off the blank left before it.
        value.remove(u"!important"_s, Qt::CaseInsensitive);
        value = value.trimmed();
        // Family names keep their case; keywords and numbers do not have one.
        applyDeclaration(style, property, property == "font-family"_L1 ? value : value.toLower());
    }
    style.underline = style.underline || underlinedAround;
}

// Gives the style of an element including its own rules, or of another node through its parent.
// The body stops the climb; with a null body, or a node outside it, the climb goes on to the top
// of the tree.
CascadedStyle styleOfNode(const Node *node, const Element *body)
{
    QList<const Element *> ancestors;
    for (const Node *parent = node->isElement() ? node : node->parentNode(); parent;
         parent = parent->parentNode()) {
        // Prepending turns the climb around, so that outer elements are applied first and inner
        // ones override them.
        if (const Element *element = parent->asElement())
            ancestors.prepend(element);
        // Tested after the body has been added, so the body's own style attribute takes part while
        // elements above it do not.
        if (parent == body)
            break;
    }
    CascadedStyle style;
    for (const Element *element : ancestors)
        applyElement(style, *element);
    return style;
}

// Builds one entry of the styleInfos list. The size under pointSize is in pixels, and the colour
// components run from 0 to 1. Callers describing a place without text pass an empty list of
// ranges.
QJsonObject styleJSON(const CascadedStyle &style, const QJsonArray &ranges)
{
    QJsonObject object {
        { u"font"_s,
          QJsonObject { { u"family"_s, style.family },
                        { u"weight"_s, style.weight },
                        { u"style"_s, style.italic ? 1 : 0 },
                        { u"pointSize"_s, style.pointSize } } },
        { u"underline"_s, style.underline },
        { u"paragraphStyle"_s, QJsonObject { { u"alignment"_s, style.alignment } } },
        { u"encodedDOMRanges"_s, ranges },
    };
    object.insert(u"foregroundColor"_s,
                  QJsonObject { { u"red"_s, style.color.redF() },
                                { u"green"_s, style.color.greenF() },
                                { u"blue"_s, style.color.blueF() },
                                { u"alpha"_s, style.color.alphaF() } });
    return object;
}

// The container an encoded range names. Element 0 is the body, as the page data counts it,
// whether or not the body carries that id.
const Node *decodedContainer(const Document &document, qint64 elementID, qint64 textNodeIndex)
{
    if (const Node *node = VKTEncodedDOMRangeDecodeContainer(&document, elementID, textNodeIndex))
        return node;
    const Element *body = document.body();
    // The fallback serves only a body without an id. In other cases the failed lookup stands, and
    // callers have to handle the null result.
    if (elementID != 0 || !body || !body->id().isEmpty())
        return nullptr;
    return textNodeIndex == VKTNoTextNode ? body : body->childAt(textNodeIndex);
}

} // namespace

namespace VKTNativeStyleCascade {

QJsonObject styleInfoForEncodedDOMRange(const Document &document, VKTEncodedDOMRange range)
{
    QJsonArray styles;
    const Element *body = document.body();
    const Node *start = decodedContainer(document, range.startElementID, range.startTextNodeIndex);
    const Node *end = decodedContainer(document, range.endElementID, range.endTextNodeIndex);
    if (!body || !start || !end)
        return QJsonObject { { u"styleInfos"_s, styles } };
    // An element container's offset counts its children: the range starts at the child there
    // (or after the element's last descendant) and ends with the last descendant of the child
    // before the end offset (or at the element itself, before its children). A selection that
    // ends on an empty last line ends between the body's children this way.
    const Node *first = start;
    // With three children, a start offset of 1 begins at the second child, and an offset of 3
    // begins at whatever follows the element's last descendant, which may be nothing.
    if (!start->isText()) {
        const qsizetype offset = std::max<qint64>(range.startOffset, 0);
        first = offset < start->childCount() ? start->childAt(offset)
                                             : start->lastInclusiveDescendant()->nextInTree();
    }
    const Node *last = end;
    if (!end->isText()) {
        const qsizetype offset = std::min<qint64>(range.endOffset, end->childCount());
        last = offset > 0 ? end->childAt(offset - 1)->lastInclusiveDescendant() : end;
    }
    // A caret between children lands here: in a body at offset 1, first is the second child and
    // last lies inside the first child. Without this test the loop would never meet last and would
    // run on to the end of the document.
    if (!first || first->compareTreeOrder(last) > 0)
        return QJsonObject { { u"styleInfos"_s, styles } };
    for (const Node *node = first; node; node = node->nextInTree()) {
        const Text *text = node->asText();
        const Element *parent = text ? text->parentElement() : nullptr;
        const auto id = parent ? VKTEncodeTextContainer(text) : std::nullopt;
        if (text && id) {
            // Only the two boundary texts use the range's offsets; texts between them count in
            // full. From offset 3 in "Hello" to offset 2 in the next text, the parts are 3–5 and
            // 0–2. Clamping the end to no less than from keeps a part from having negative length.
            const qint64 from
                = node == start ? std::clamp<qint64>(range.startOffset, 0, text->dataLength()) : 0;
            const qint64 to = node == end
                ? std::clamp<qint64>(range.endOffset, from, text->dataLength())
                : text->dataLength();
            // Empty parts are dropped, such as a range's end at offset 0 of a further text. A
            // caret within a single text is the exception, since its style is what the caller asks
            // for.
            if (to > from || (node == start && node == end)) {
                const QJsonArray encoded {
                    double(id->elementID), double(id->textNodeIndex), double(from),
                    double(id->elementID), double(id->textNodeIndex), double(to)
                };
                styles.append(styleJSON(styleOfNode(text, body), QJsonArray { encoded }));
            }
        }
        // Tested after the node has been handled, so that the last node is included.
        if (node == last)
            break;
    }
    return QJsonObject { { u"styleInfos"_s, styles } };
}

// Collapses the caret to its start by using the start position for both ends, so a selection's end
// has no influence.
QJsonObject styleInfoForTextAt(const Document &document, VKTEncodedDOMRange caret)
{
    const VKTEncodedDOMRange at
        = VKTEncodedDOMRangeMake(caret.startElementID, caret.startTextNodeIndex, caret.startOffset,
                                 caret.startElementID, caret.startTextNodeIndex, caret.startOffset);
    const Element *body = document.body();
    const Node *container = decodedContainer(document, at.startElementID, at.startTextNodeIndex);
    // Text put between an element's children becomes a child of that element.
    if (!body || !container || !container->isElement()
        || (container != body && !body->contains(container)))
        return styleInfoForEncodedDOMRange(document, at);
    return QJsonObject {
        { u"styleInfos"_s, QJsonArray { styleJSON(styleOfNode(container, body), QJsonArray {}) } }
    };
}

// Without a body, the bare defaults are given.
QJsonObject defaultStyleInfo(const Document &document)
{
    const Element *body = document.body();
    const CascadedStyle style = body ? styleOfNode(body, body) : CascadedStyle();
    return QJsonObject { { u"styleInfos"_s, QJsonArray { styleJSON(style, QJsonArray {}) } } };
}

// Collects the bits of all examined nodes with OR, so mixed styles show together: a left-aligned
// and a centred paragraph give 8 + 16 = 24. A bit says that the style occurs, not that the whole
// range has it.
int styleMaskForDOMRange(const Range *range)
{
    if (!range)
        return 0;
    const Node *root = range->commonAncestorContainer();
    const Node *start = range->startContainer();
    const Node *end = range->endContainer();
    const Element *body = root ? root->document()->body() : nullptr;
    if (!root || !start || !end)
        return 0;
    const Node *stop = end->nextSibling();
    int mask = 0;
    bool examining = false;
    for (const Node *node = root; node && node != stop; node = node->nextInTree(root)) {
        if (!node->isElement() && !node->isText())
            continue;
        // The walk begins at the common ancestor, which may lie well before the range, so nodes
        // are passed over until the start container is met. From then on the flag stays set.
        examining = examining || node == start;
        if (!examining)
            continue;
        const CascadedStyle style = styleOfNode(node, body);
        if (style.weight >= 700)
            mask |= 1;
        if (style.italic)
            mask |= 2;
        if (style.underline)
            mask |= 4;
        // Indexed by the alignment code, whose order differs from that of the bits: code 1 is
        // right and gives 32, code 2 is centre and gives 16.
        static constexpr int alignmentBits[]
            = { 8, 32, 16, 64, 0 }; // left, right, centre, justified
        mask |= alignmentBits[std::clamp(style.alignment, 0, 4)];
    }
    return mask;
}

} // namespace VKTNativeStyleCascade
