#include "Conversion/VKTQHTML2ConverterBodyPasses.h"

#include "Conversion/ConversionLogging.h"
#include "Conversion/VKTQHTML2ConverterInputPasses.h"
#include "Conversion/VKTQHTML2DOMNodeUtilities.h"
#include "Conversion/VKTQHTML2StyleCleaner.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Platform/CSS/StyleDeclaration.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"
#include "Platform/DOM/NodeFilter.h"
#include "Platform/DOM/NodeIterator.h"
#include "Platform/Foundation/Log.h"
#include "Positions/DOMElement+VKTIdentifier.h"
#include "Positions/DOMHTMLBRElement+VKTEmptyLine.h"

#include <QHash>

#include <QSet>

using namespace Qt::StringLiterals;
using namespace Platform::DOM;
namespace DOMNode = VKTQHTML2DOMNode;

namespace {

constexpr qint64 bodyCheckFailedCode = 156;

// The interface class an HTML element has in the DOM: elements without one of their own share
// the general one (""), of which every element is an instance.
QString bodyPassesDOMClass(const Node *node)
{
    static const QHash<QString, QString> classes {
        { u"h1"_s, u"heading"_s },
        { u"h2"_s, u"heading"_s },
        { u"h3"_s, u"heading"_s },
        { u"h4"_s, u"heading"_s },
        { u"h5"_s, u"heading"_s },
        { u"h6"_s, u"heading"_s },
        { u"p"_s, u"paragraph"_s },
        { u"div"_s, u"div"_s },
        { u"ul"_s, u"ulist"_s },
        { u"ol"_s, u"olist"_s },
        { u"li"_s, u"li"_s },
        { u"dl"_s, u"dlist"_s },
        { u"dir"_s, u"directory"_s },
        { u"menu"_s, u"menu"_s },
        { u"table"_s, u"table"_s },
        { u"thead"_s, u"section"_s },
        { u"tbody"_s, u"section"_s },
        { u"tfoot"_s, u"section"_s },
        { u"tr"_s, u"row"_s },
        { u"td"_s, u"cell"_s },
        { u"th"_s, u"cell"_s },
        { u"caption"_s, u"caption"_s },
        { u"col"_s, u"col"_s },
        { u"colgroup"_s, u"col"_s },
        { u"pre"_s, u"pre"_s },
        { u"listing"_s, u"pre"_s },
        { u"xmp"_s, u"pre"_s },
        { u"blockquote"_s, u"quote"_s },
        { u"q"_s, u"quote"_s },
        { u"hr"_s, u"hr"_s },
        { u"br"_s, u"br"_s },
        { u"a"_s, u"anchor"_s },
        { u"img"_s, u"image"_s },
        { u"font"_s, u"font"_s },
        { u"body"_s, u"body"_s },
        { u"html"_s, u"html"_s },
        { u"form"_s, u"form"_s },
        { u"fieldset"_s, u"fieldset"_s },
        { u"legend"_s, u"legend"_s },
        { u"label"_s, u"label"_s },
        { u"input"_s, u"input"_s },
        { u"select"_s, u"select"_s },
        { u"option"_s, u"option"_s },
        { u"button"_s, u"button"_s },
        { u"textarea"_s, u"textarea"_s },
        { u"iframe"_s, u"iframe"_s },
        { u"object"_s, u"object"_s },
        { u"embed"_s, u"embed"_s },
        { u"map"_s, u"map"_s },
        { u"area"_s, u"area"_s },
        { u"ins"_s, u"mod"_s },
        { u"del"_s, u"mod"_s },
    };
    return classes.value(node->nodeName().toLower());
}

// The element is an instance of its parent's interface class or of one derived from it.
bool bodyPassesIsInstanceOfParentClass(const Element *element, const Node *parent)
{
    const QString parentClass = bodyPassesDOMClass(parent);
    return parentClass.isEmpty() || parentClass == bodyPassesDOMClass(element);
}

// Nothing in the element but text, spans and line breaks: in a pre its spans give way to their
// text, so all of it becomes the pre's own text.
bool bodyPassesHoldsOnlyText(const Element *element)
{
    for (const Node *node = element->firstChild(); node; node = node->nextInTree(element)) {
        if (const Element *inner = node->isElement() ? node->asElement() : nullptr) {
            if (!DOMNode::isSpanElement(inner) && !DOMNode::isBreakElement(inner))
                return false;
        }
    }
    return true;
}

// An element the engine lays out as a block that QHTML2 has no name for, holding text or inline
// elements: one that gave way to its children would run its text into its neighbours'
// ("<dt>a</dt><dd>b</dd>" would show "ab").
bool bodyPassesIsLaidOutAsBlock(const Node *node)
{
    static const QSet<QString> names {
        u"address"_s,   u"article"_s, u"aside"_s,   u"section"_s,    u"header"_s,  u"footer"_s,
        u"nav"_s,       u"main"_s,    u"figure"_s,  u"figcaption"_s, u"center"_s,  u"form"_s,
        u"fieldset"_s,  u"legend"_s,  u"details"_s, u"summary"_s,    u"hgroup"_s,  u"menu"_s,
        u"dir"_s,       u"dl"_s,      u"dt"_s,      u"dd"_s,         u"listing"_s, u"xmp"_s,
        u"plaintext"_s, u"search"_s,
    };
    static const QSet<QString> blocks { u"p"_s,  u"div"_s, u"h1"_s, u"h2"_s,    u"h3"_s,
                                        u"h4"_s, u"h5"_s,  u"h6"_s, u"ul"_s,    u"ol"_s,
                                        u"li"_s, u"pre"_s, u"hr"_s, u"table"_s, u"blockquote"_s };
    const Element *element = node->asElement();
    if (!element->isHTML() || !names.contains(element->localName()))
        return false;
    // One that holds only blocks may give way to them: they stay apart.
    for (const Node *child = element->firstChild(); child; child = child->nextSibling()) {
        if (const Text *text = child->asText()) {
            if (!text->data().trimmed().isEmpty())
                return true;
        } else if (const Element *inner = child->isElement() ? child->asElement() : nullptr) {
            if (!blocks.contains(inner->localName()) && !names.contains(inner->localName()))
                return true;
        }
    }
    return false;
}

// What HTML's rendering never shows (the code of scripts and style sheets, templates, the
// head's elements): its content is no text of the document.
bool bodyPassesIsNeverShown(const Element *element)
{
    static const QSet<QString> names {
        u"area"_s, u"base"_s,   u"basefont"_s, u"datalist"_s, u"head"_s,
        u"link"_s, u"meta"_s,   u"noembed"_s,  u"noframes"_s, u"param"_s,
        u"rp"_s,   u"script"_s, u"style"_s,    u"template"_s, u"title"_s,
    };
    return names.contains(element->localName().toLower());
}

} // namespace

// --- Illegal elements -------------------------------------------------------------------------

bool VKTQHTML2ConverterRemoveIllegalElementsPass::performWithContext(
    VKTQHTML2ConverterContext &context, Platform::Error *)
{
    m_context = &context;
    if (Element *body = context.DOMDocument()->body()) {
        checkChildNodesOfParentNode(body);
        // Text that met text where an element gave way stays composed.
        DOMNode::composeAdjacentTextNodes(body);
    }
    m_context = nullptr;
    return true;
}

void VKTQHTML2ConverterRemoveIllegalElementsPass::checkChildNodesOfParentNode(Node *parent)
{
    // The walk goes by index, with a cursor on the node at the index so that wide parents stay
    // linear.
    qsizetype index = 0;
    qsizetype end = parent->childCount();
    Node *cursor = parent->firstChild();
    while (index < end) {
        if (!cursor || index >= parent->childCount()) {
            --end;
            continue;
        }
        Node *child = cursor;
        if (child->isText() || VKTQHTML2ConverterReplaceInputElementsPass::isFormControl(child)) {
            cursor = child->nextSibling();
            ++index;
            continue;
        }
        if (child->isElement() && DOMNode::isIllegal(child) && bodyPassesIsLaidOutAsBlock(child))
            child = replaceIllegalBlock(child->asElement());
        if (child->isElement() && DOMNode::isIllegal(child) && !DOMNode::isFontElement(child)
            && !DOMNode::isStrikethroughElement(child)) {
            const qsizetype moved
                = bodyPassesIsNeverShown(child->asElement()) ? 0 : child->childCount();
            cursor = removeIllegalNode(child->asElement());
            end = parent->childCount();
            // Back by the number of children that took the element's place, not below 0.
            qsizetype back = std::min(moved, index);
            index -= back;
            while (back-- > 0 && cursor && cursor->previousSibling())
                cursor = cursor->previousSibling();
            continue;
        }
        if (child->isElement()) {
            Element *element = child->asElement();
            VKTQHTML2StyleCleaner::removeIllegalCSSPropertiesFromNode(element);
            if (DOMNode::isImageElement(element) && element->hasAttribute(u"usemap"_s))
                element->removeAttribute(u"usemap"_s);
            if (element->hasChildNodes())
                checkChildNodesOfParentNode(element);
        }
        cursor = child->nextSibling();
        ++index;
    }
}

Element *VKTQHTML2ConverterRemoveIllegalElementsPass::replaceIllegalBlock(Element *element)
{
    Node *parent = element->parentNode();
    Element *division = m_context->createElement(u"div"_s);
    if (VKTIdentifier::vkt_identifier(element) != VKTElementID_NotFound)
        division->setAttribute(u"id"_s, element->attribute(u"id"_s));
    parent->insertBefore(division, element);
    m_context->transferChildren(element, division);
    parent->removeChild(element);
    m_context->setDomChanged(true);
    return division;
}

Node *VKTQHTML2ConverterRemoveIllegalElementsPass::removeIllegalNode(Element *element)
{
    Node *parent = element->parentNode();
    Node *before = element->previousSibling();
    // A script or style sheet goes with its code, which would otherwise become text.
    const bool hadChildren = element->hasChildNodes() && !bodyPassesIsNeverShown(element);
    if (hadChildren)
        m_context->transferChildren(element, parent);
    Node *firstMoved = before ? before->nextSibling() : parent->firstChild();
    Node *after = element->nextSibling();
    parent->removeChild(element);
    m_context->setDomChanged(true);
    const bool emptyBlock = !parent->hasChildNodes()
        && VKTEmptyLine::vkt_legalBlockElementsForEmptyLine().contains(
            parent->nodeName().toUpper());
    if (emptyBlock || DOMNode::isSpanElement(parent))
        parent->appendChild(m_context->createElement(u"br"_s));
    return hadChildren ? firstMoved : after;
}

// --- Body and post pass -----------------------------------------------------------------------

bool VKTQHTML2ConverterHandleBodyPass::performWithContext(VKTQHTML2ConverterContext &context,
                                                          Platform::Error *)
{
    context.setQhtml1IsPreWrapped(false);
    Element *body = context.DOMDocument()->body();
    if (!body)
        return true;
    if (!body->attributes().isEmpty()) {
        if (VKTIdentifier::vkt_identifier(body) != 0)
            body->setAttribute(u"id"_s, u"0"_s);
        const QString whiteSpace
            = Platform::CSS::StyleDeclaration::ofElement(*body).getPropertyValue(u"white-space");
        if (whiteSpace == "pre-wrap"_L1)
            context.setQhtml1IsPreWrapped(true);
    } else {
        body->setAttribute(u"id"_s, u"0"_s);
    }
    return true;
}

bool VKTQHTML2ConverterPostPass::performWithContext(VKTQHTML2ConverterContext &context,
                                                    Platform::Error *)
{
    Document *document = context.DOMDocument();
    Element *body = document->body();
    if (!body)
        return true;
    static const QList<QString> whiteSpace { u"white-space"_s };
    const std::unique_ptr<NodeIterator> iterator
        = document->createNodeIterator(body, NodeFilter::ShowElement);
    iterator->nextNode(); // the body
    while (Node *node = iterator->nextNode())
        VKTQHTML2StyleCleaner::removeCSSPropertiesFromNode(whiteSpace, node);
    Platform::CSS::StyleDeclaration style = Platform::CSS::StyleDeclaration::ofElement(*body);
    style.setProperty(u"white-space", u"pre-wrap");
    style.writeTo(*body);
    return true;
}

// --- Body check -------------------------------------------------------------------------------

bool VKTQHTML2ConverterBodyCheck::performWithContext(VKTQHTML2ConverterContext &context,
                                                     Platform::Error *error)
{
    m_context = &context;
    context.setIsSecondPass(false);
    Document *document = context.DOMDocument();
    Element *body = document->body();
    if (!body) {
        body = context.createElement(u"body"_s);
        Element *paragraph = context.createElement(u"p"_s);
        paragraph->appendChild(context.createElement(u"br"_s));
        body->appendChild(paragraph);
        document->documentElement()->appendChild(body);
    }
    m_walkCount = 1;
    bool changed = false;
    do {
        context.setDomChanged(false);
        drilldown(body);
        changed = context.domChanged();
        if (changed) {
            body = document->body();
            ++m_walkCount;
        }
    } while (changed && m_walkCount <= maximumWalks);
    // Text that met text where an element gave way or went stays composed.
    DOMNode::composeAdjacentTextNodes(body);
    m_context = nullptr;
    if (m_walkCount > maximumWalks) {
        const QString message = u"%1  Stopped at iteration %2"_s.arg(
            u"-[VKTQHTML2Converter checkBodyWithError:]"_s, QString::number(m_walkCount));
        TAVREL_LOG(lcConversion, Warning).noquote() << message;
        Platform::setError(error,
                           Platform::Error::make(VKTErrorDomain, bodyCheckFailedCode, message));
        return false;
    }
    context.setIsSecondPass(true);
    return true;
}

void VKTQHTML2ConverterBodyCheck::drilldown(Node *node)
{
    // By index up to the children the walk began with; a handler may move the child, so the
    // next one is found from the node before it.
    qsizetype remaining = node->childCount();
    Node *child = node->firstChild();
    while (child && remaining-- > 0) {
        Node *previous = child->previousSibling();
        if (child->isElement()) {
            Element *element = child->asElement();
            if (DOMNode::isDivElement(element))
                handleDiv(element);
            else if (DOMNode::isParagraphElement(element))
                handleParagraph(element);
            else if (DOMNode::isBreakElement(element))
                ;
            else if (DOMNode::isAnchorElement(element))
                handleAnchor(element);
            else if (DOMNode::isHorizontalRuleElement(element) && !DOMNode::hasLegalParent(element))
                handleHR(element);
            else if (DOMNode::isSpanElement(element))
                handleSpan(element);
            else if (DOMNode::isBlockElement(element))
                handleBlockElement(element);
            if (element->hasChildNodes())
                drilldown(element);
        }
        if (child->parentNode() == node)
            child = child->nextSibling();
        else
            child = previous && previous->parentNode() == node ? previous->nextSibling()
                                                               : node->firstChild();
    }
}

void VKTQHTML2ConverterBodyCheck::handleDiv(Element *div)
{
    if (!div->hasChildNodes())
        m_context->removeNode(div);
}

void VKTQHTML2ConverterBodyCheck::handleParagraph(Element *paragraph)
{
    if (DOMNode::hasLegalParent(paragraph))
        return;
    Node *parent = paragraph->parentNode();
    if (parent->nodeName().compare("pre"_L1, Qt::CaseInsensitive) == 0 && parent->parentNode()
        && (!bodyPassesHoldsOnlyText(paragraph) || paragraph->previousElementSibling())) {
        // Poured into the pre, a link or a bold word would stand beside the pre's text, or the
        // text beside a line break before it, which no lookup table can describe: the paragraph
        // leaves the pre with its look instead, as a block of the body does.
        Node *grandparent = parent->parentNode();
        const DOMNode::SavedStyle saved
            = DOMNode::cloneComputedStyles(paragraph, m_context->styleEngine());
        if (paragraph->nextSibling()) {
            Element *copy = parent->cloneNode(false)->asElement();
            m_context->assignNewIDToElement(copy);
            DOMNode::insertAfter(grandparent, copy, parent);
            while (Node *following = paragraph->nextSibling())
                copy->appendChild(following);
        }
        DOMNode::insertAfter(grandparent, paragraph, parent);
        DOMNode::ensureComputedStyles(paragraph, saved, m_context->styleEngine());
        if (!parent->hasChildNodes())
            parent->remove();
        m_context->setDomChanged(true);
        return;
    }
    if (paragraph->nextSibling()) {
        Element *br = m_context->createElement(u"br"_s);
        if (parent->nodeName().compare("pre"_L1, Qt::CaseInsensitive) == 0
            && parent->parentNode()) {
            // The preformatted block splits where the paragraph ended.
            Element *copy = parent->cloneNode(false)->asElement();
            m_context->assignNewIDToElement(copy);
            Element *line = m_context->createElement(u"p"_s);
            line->appendChild(br);
            DOMNode::insertAfter(parent->parentNode(), line, parent);
            DOMNode::insertAfter(parent->parentNode(), copy, line);
            while (Node *following = paragraph->nextSibling())
                copy->appendChild(following);
        } else {
            paragraph->appendChild(br);
        }
    }
    m_context->transferChildren(paragraph, parent);
    paragraph->remove();
    m_context->setDomChanged(true);
}

void VKTQHTML2ConverterBodyCheck::handleBlockElement(Element *element)
{
    if (DOMNode::hasLegalParent(element))
        return;
    Node *parent = element->parentNode();
    if (bodyPassesIsInstanceOfParentClass(element, parent)) {
        if (DOMNode::isListElement(element)) {
            Element *item = m_context->createElement(u"li"_s);
            item->setAttribute(u"style"_s, u"list-style-type:none;"_s);
            parent->insertBefore(item, element);
            item->appendChild(element);
        } else {
            m_context->transferChildren(element, parent);
            element->remove();
        }
        m_context->setDomChanged(true);
        return;
    }
    TAVREL_LOG(lcConversion, Info).noquote() << u"node name = %1"_s.arg(element->nodeName());
    Node *grandparent = parent->parentNode();
    // Nothing stands above the body that could take the block.
    if (!grandparent || DOMNode::isBodyElement(parent))
        return;
    if (element == parent->firstChild()) {
        grandparent->insertBefore(element, parent);
    } else if (element == parent->lastChild()) {
        DOMNode::insertAfter(grandparent, element, parent);
    } else {
        // Between other children: the block goes after the parent, and a shallow copy of the
        // parent after it takes every child that followed the block, in order.
        Element *copy = parent->cloneNode(false)->asElement();
        m_context->assignNewIDToElement(copy);
        while (Node *following = element->nextSibling())
            copy->appendChild(following);
        DOMNode::insertAfter(grandparent, element, parent);
        DOMNode::insertAfter(grandparent, copy, element);
    }
    m_context->setDomChanged(true);
}

void VKTQHTML2ConverterBodyCheck::handleAnchor(Element *anchor)
{
    if (anchor->hasChildNodes())
        return;
    if (!anchor->attributes().isEmpty() && anchor->hasAttribute(u"name"_s)) {
        const auto takesIn = [](const Node *node) {
            return node && (node->isText() || DOMNode::isInlineElement(node));
        };
        Node *neighbour = anchor->nextSibling();
        if (!takesIn(neighbour))
            neighbour = takesIn(anchor->previousSibling()) ? anchor->previousSibling() : nullptr;
        if (neighbour)
            anchor->appendChild(neighbour);
        else
            anchor->appendChild(m_context->createElement(u"br"_s));
        m_context->setDomChanged(true);
        return;
    }
    m_context->removeNode(anchor);
}

void VKTQHTML2ConverterBodyCheck::handleSpan(Element *span)
{
    Node *parent = span->parentNode();
    // Most spans stand outside a pre and hold something: nothing to read of their style (a walk
    // of the body runs again for every change that the one before it made).
    if (span->hasChildNodes() && parent->nodeName().compare("pre"_L1, Qt::CaseInsensitive) != 0)
        return;
    Platform::CSS::StyleDeclaration style = Platform::CSS::StyleDeclaration::ofElement(*span);
    const bool hasWidth = !style.getPropertyValue(u"width").isEmpty();
    if (span->hasChildNodes()) {
        // The tab an empty span with a width was given stays: moving it out would empty the
        // span for the next walk to fill again, and two such spans would keep every walk
        // changing the body.
        if (hasWidth && span->childCount() == 1 && span->firstChild()->isText()
            && span->firstChild()->asText()->data() == "\t"_L1)
            return;
        while (Node *child = span->firstChild())
            parent->insertBefore(child, span);
        m_context->setDomChanged(true);
        return;
    }
    if (!hasWidth)
        return;
    span->appendChild(m_context->createTextNode(u"\t"_s));
    m_context->setWhitespaceChanged(true);
    style.setProperty(u"display", u"inline-block");
    if (style.getPropertyValue(u"white-space").isEmpty())
        style.setProperty(u"white-space", u"pre-wrap");
    style.writeTo(*span);
}

void VKTQHTML2ConverterBodyCheck::handleHR(Element *rule)
{
    Node *target = DOMNode::findParent(rule);
    Node *copy = rule->cloneNode(true);
    if (target && !DOMNode::isBodyElement(target)) {
        target->appendChild(copy);
    } else if (target) {
        // Right after the top-level block that held the rule.
        Node *topLevel = rule;
        while (topLevel->parentNode() && topLevel->parentNode() != target)
            topLevel = topLevel->parentNode();
        DOMNode::insertAfter(target, copy, topLevel);
    }
    m_context->removeNode(rule);
    m_context->setDomChanged(true);
}
