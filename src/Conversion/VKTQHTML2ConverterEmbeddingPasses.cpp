/*
 * Walks the body depth first and wraps text or inline elements that stand under a parent not
 * allowed to hold them. Both passes finish an element's descendants before its own children, and
 * each loop continues behind a wrapper it has just made, so new wrappers are not examined in the
 * same run. Whether a node is misplaced is decided by hasLegalParent alone.
 */
#include "Conversion/VKTQHTML2ConverterEmbeddingPasses.h"

#include "Conversion/VKTQHTML2DOMNodeUtilities.h"
#include "Conversion/VKTQHTML2NodesCollections.h"

#include "Platform/CSS/StyleEngine.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"

#include <QSet>

using namespace Qt::StringLiterals;
using namespace Platform::DOM;
namespace DOMNode = VKTQHTML2DOMNode;

namespace {

// The parents in which loose text is wrapped.
const QSet<QString> &embeddingWrappingParents()
{
    // Built once, on first use. The names are looked up in lower case, so callers must lower the
    // node name first.
    static const QSet<QString> names = QSet<QString>(VKTQHTML2NodesCollections::spanParents())
                                           .unite(VKTQHTML2NodesCollections::blockParents());
    return names;
}

// Finds where to go on after a child has been moved away. The caller must take the previous
// sibling before the move, since the moved child's own siblings are then those of its new place; a
// null previous means the moved child was the first.
Node *embeddingChildAfter(const Node *parent, const Node *previous)
{
    return previous ? previous->nextSibling() : parent->firstChild();
}

} // namespace

bool VKTQHTML2ConverterEmbedTextNodesPass::performWithContext(VKTQHTML2ConverterContext &context,
                                                              Platform::Error *)
{
    // A document without a body is left unchanged and still counts as success.
    if (Element *body = context.DOMDocument()->body())
        handleElement(body, context);
    return true;
}

void VKTQHTML2ConverterEmbedTextNodesPass::handleElement(Element *element,
                                                         VKTQHTML2ConverterContext &context)
{
    for (Node *child = element->firstChild(); child; child = child->nextSibling()) {
        if (child->isElement())
            handleElement(child->asElement(), context);
    }
    // Checked only after the recursion, so an element that gets no wrappers itself still has its
    // descendants handled.
    if (!embeddingWrappingParents().contains(element->nodeName().toLower()))
        return;
    Node *parent = element->parentNode();
    const bool inPre = parent && parent->isElement() && parent->asElement()->hasHTMLName(u"pre");
    Element *lastSpan = nullptr;
    for (Node *child = element->firstChild(); child;) {
        if (!child->isText() || DOMNode::hasLegalParent(child)) {
            child = child->nextSibling();
            continue;
        }
        Node *previous = child->previousSibling();
        // Text joins the latest span only when it directly follows it. With the loose texts a and
        // b, a line break and the loose text c, a and b share one span, while c follows the break
        // and gets a new one.
        if (lastSpan && previous == lastSpan) {
            lastSpan->appendChild(child);
            child = embeddingChildAfter(element, previous);
        } else if (inPre) {
            // The text lands before the element, behind the point the caller's loop over the PRE
            // has reached, so that loop is not disturbed.
            parent->insertBefore(child, element);
            child = embeddingChildAfter(element, previous);
        } else {
            Element *span = context.createElement(u"span"_s);
            element->replaceChild(span, child);
            span->appendChild(child);
            lastSpan = span;
            child = span->nextSibling();
        }
    }
}

bool VKTQHTML2ConverterEmbedInlineElementsPass::performWithContext(
    VKTQHTML2ConverterContext &context, Platform::Error *)
{
    if (Element *body = context.DOMDocument()->body())
        handleElement(body, context);
    return true;
}

void VKTQHTML2ConverterEmbedInlineElementsPass::handleElement(Element *element,
                                                              VKTQHTML2ConverterContext &context)
{
    for (Node *child = element->firstChild(); child; child = child->nextSibling()) {
        if (child->isElement())
            handleElement(child->asElement(), context);
    }
    Platform::CSS::StyleEngine &engine = context.styleEngine();
    const bool isList = DOMNode::isListElement(element);
    Element *lastParagraph = nullptr;
    for (Node *child = element->firstChild(); child;) {
        if (!child->isElement()) {
            child = child->nextSibling();
            continue;
        }
        if (!DOMNode::isInlineElement(child) || DOMNode::hasLegalParent(child)) {
            // A block or a rightly placed element ends the run, so the next loose inline element
            // starts a new paragraph. Text in between ends it too, because the previous sibling is
            // then no longer the paragraph.
            lastParagraph = nullptr;
            child = child->nextSibling();
            continue;
        }
        Node *previous = child->previousSibling();
        if (lastParagraph && previous == lastParagraph && !isList) {
            lastParagraph->appendChild(child);
            child = embeddingChildAfter(element, previous);
        } else if (isList) {
            // List items are not shared: two loose inline elements in a row become two items.
            Element *item = context.createElement(u"li"_s);
            element->replaceChild(item, child);
            item->appendChild(child);
            child = item->nextSibling();
        } else {
            const QString textAlign = engine.computedValue(*element, u"text-align");
            const QString direction = engine.computedValue(*element, u"direction");
            Element *paragraph = context.createElement(u"p"_s);
            // HTML gives paragraphs vertical margins by default, which would open gaps around
            // content that had none.
            paragraph->setAttribute(u"style"_s, u"margin-top: 0pt; margin-bottom: 0pt;"_s);
            element->replaceChild(paragraph, child);
            paragraph->appendChild(child);
            // Done once the paragraph stands in the element and holds the child, so its alignment
            // is settled against the styles it inherits there.
            DOMNode::ensureTextAlignment(paragraph, textAlign, direction, engine);
            lastParagraph = paragraph;
            child = paragraph->nextSibling();
        }
    }
}
