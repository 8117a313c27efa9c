/*
 * Creates, numbers, moves and removes DOM nodes for the conversion passes, and records tree
 * changes for them in one shared flag. Each element it makes or copies takes its id from one
 * running counter, so ids depend on every call going through the same context. The moving
 * operations follow one order: read a node's computed style at its old place, move it, then
 * restore the look at the new place.
 */
#include "Conversion/VKTQHTML2ConverterContext.h"

#include "Conversion/VKTQHTML2DOMNodeUtilities.h"

#include "Platform/CSS/StyleEngine.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"

#include <utility>

using namespace Qt::StringLiterals;
using namespace Platform::DOM;
namespace DOMNode = VKTQHTML2DOMNode;

// The document must not be null: the style engine is built on a reference to it.
VKTQHTML2ConverterContext::VKTQHTML2ConverterContext(Document *document)
    : m_document(document)
    , m_styleEngine(std::make_unique<Platform::CSS::StyleEngine>(*document))
    , m_childIndexCache(std::make_unique<VKTQHTML2DOMNode::ChildIndexCache>())
{ }

// Defined here because the header only forward-declares the style engine and the index cache, and
// unique_ptr needs the complete types to delete them.
VKTQHTML2ConverterContext::~VKTQHTML2ConverterContext() = default;

Text *VKTQHTML2ConverterContext::createTextNode(const QString &text) const
{
    return m_document->createTextNode(text);
}

Element *VKTQHTML2ConverterContext::createElement(const QString &tagName)
{
    Element *element = m_document->createElement(tagName.toLower());
    assignNewIDToElement(element);
    return element;
}

Element *VKTQHTML2ConverterContext::cloneElement(const Element *element)
{
    // A deep clone copies the id attributes too, so the walk below renumbers the whole copy before
    // it can put duplicates into the document.
    Node *copy = element->cloneNode(true);
    for (Node *node = copy; node; node = node->nextInTree(copy)) {
        if (node->isElement())
            assignNewIDToElement(node->asElement());
    }
    return copy->asElement();
}

void VKTQHTML2ConverterContext::assignNewIDToElement(Element *element)
{
    // Past the highest id is 4294967295, which reads as no element: the body starts afresh.
    if (m_currentID >= highestElementID)
        renumberBody();
    ++m_currentID;
    element->setAttribute(u"id"_s, QString::number(m_currentID));
}

void VKTQHTML2ConverterContext::renumberBody()
{
    Element *body = m_document->body();
    quint32 next = 0;
    for (Node *node = body; node; node = node->nextInTree(body)) {
        if (node->isElement())
            node->asElement()->setAttribute(u"id"_s, QString::number(next++));
    }
    // The counter ends one past the last id given: a body with two elements inside gets 0, 1 and
    // 2, the counter becomes 3, and the next new element gets 4.
    m_currentID = next;
}

void VKTQHTML2ConverterContext::transferChildren(Element *source, Node *target)
{
    const qsizetype count = source->childCount();
    // Inserting before the source keeps the children's order, as each one lands behind those moved
    // earlier.
    const bool beforeSource = target == source->parentNode();
    for (qsizetype i = 0; i < count; ++i) {
        // The first child is fetched anew each time, since the move takes it out of the source.
        Node *child = source->firstChild();
        if (!child)
            break;
        DOMNode::SavedStyle saved;
        // Read before the move, because inherited values change with the parent.
        if (child->isElement() || child->isText())
            saved = DOMNode::cloneComputedStyles(child, *m_styleEngine);
        // Straight from its place to the new one: a child that stays in the document keeps
        // its subtree's bookkeeping, where a stop outside the document would redo it.
        if (beforeSource)
            target->insertBefore(child, source);
        else
            target->appendChild(child);
        if (child->isElement() || child->isText())
            DOMNode::ensureComputedStyles(child, saved, this);
    }
    m_domChanged = true;
}

void VKTQHTML2ConverterContext::removeNode(Node *node)
{
    Node *child = node;
    Node *parent = node ? node->parentNode() : nullptr;
    // Climbs as long as each parent is left empty: removing the only text of a span that is alone
    // in a paragraph takes the span and then the paragraph. A node without a parent is left as it
    // is.
    while (parent) {
        parent->removeChild(child);
        m_domChanged = true;
        if (DOMNode::isAnchorElement(parent)) {
            if (parent->hasChildNodes())
                return;
            if (!parent->asElement()->attributes().isEmpty()) {
                Element *span = createElement(u"span"_s);
                span->appendChild(createTextNode(u" "_s));
                parent->appendChild(span);
                return;
            }
        } else if (DOMNode::isTableCellElement(parent)) {
            // An emptied cell keeps an empty line.
            if (!parent->hasChildNodes()) {
                Element *paragraph = createElement(u"p"_s);
                paragraph->appendChild(createElement(u"br"_s));
                parent->appendChild(paragraph);
            }
            return;
        } else if (DOMNode::isBodyElement(parent)) {
            return;
        } else if (parent->hasChildNodes()) {
            Node *last = parent->lastChild();
            // In the second pass, a line break left last behind other children moves into a
            // paragraph of its own after the parent.
            if (m_isSecondPass && DOMNode::isBreakElement(last) && parent->childCount() >= 2) {
                if (Node *grandparent = parent->parentNode()) {
                    Element *paragraph = createElement(u"p"_s);
                    parent->removeChild(last);
                    paragraph->appendChild(last);
                    DOMNode::insertAfter(grandparent, paragraph, parent);
                }
            }
            return;
        }
        child = parent;
        parent = parent->parentNode();
    }
}

void VKTQHTML2ConverterContext::dissolveElement(Element *element)
{
    QList<Node *> children;
    Node *child = element->firstChild();
    while (child) {
        // Taken before the wrapping, which moves the child into the span and so changes its next
        // sibling.
        Node *next = child->nextSibling();
        if (child->isText()) {
            Element *span = createElement(u"span"_s);
            element->replaceChild(span, child);
            span->appendChild(child);
            m_domChanged = true;
            children.append(span);
        } else {
            children.append(child);
        }
        child = next;
    }
    Node *parent = element->parentNode();
    // Each node goes directly after the element, so the last goes first: for a, b, c the
    // insertions give c, then b c, then a b c.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        Node *moved = *it;
        const bool styled = moved->isElement();
        DOMNode::SavedStyle saved;
        if (styled)
            saved = DOMNode::cloneComputedStyles(moved, *m_styleEngine);
        DOMNode::insertAfter(parent, moved, element);
        if (styled)
            DOMNode::ensureComputedStyles(moved->asElement(), saved, *m_styleEngine);
    }
    // Removed last, as it marks the place for the insertions.
    element->remove();
}

VKTAbstractQHTML2ConverterPass::~VKTAbstractQHTML2ConverterPass() = default;
