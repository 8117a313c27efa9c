#include "Conversion/VKTQHTML2ConverterInputPasses.h"

#include "Conversion/VKTQHTML2DOMNodeUtilities.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLElements.h"
#include "Platform/DOM/Node.h"
#include "Platform/Text/Normalization.h"
#include "Positions/DOMElement+VKTSingleDescendant.h"
#include "Positions/DOMHTMLBRElement+VKTEmptyLine.h"

using namespace Qt::StringLiterals;
using namespace Platform::DOM;
namespace DOMNode = VKTQHTML2DOMNode;

namespace {

// Appends the text of \a second to \a first and removes \a second; the joined text is composed
// when it is not (a combining mark that met its letter).
void inputPassesJoinText(Text *first, Text *second)
{
    const QString joined = first->data() + second->data();
    first->setData(Platform::isNormalized(joined, Platform::NormalizationForm::C)
                       ? joined
                       : Platform::normalizedString(joined, Platform::NormalizationForm::C));
    second->remove();
}

// The text nodes of \a root as the stored text reads back: none empty, none beside another.
void inputPassesJoinAdjacentText(Node *root)
{
    Node *node = root->firstChild();
    while (node) {
        Text *text = node->asText();
        if (!text) {
            node = node->nextInTree(root);
            continue;
        }
        while (Node *next = text->nextSibling()) {
            if (!next->isText())
                break;
            inputPassesJoinText(text, next->asText());
        }
        node = text->nextInTree(root);
        if (text->dataLength() == 0)
            text->remove();
    }
}

} // namespace

bool VKTQHTML2ConverterReplaceInputElementsPass::isFormControl(const Node *node)
{
    if (!node || !node->isElement())
        return false;
    const Element *element = node->asElement();
    return element->hasHTMLName(u"input") || element->hasHTMLName(u"select")
        || element->hasHTMLName(u"button") || element->hasHTMLName(u"textarea");
}

bool VKTQHTML2ConverterCollectInputElementsPass::performWithContext(
    VKTQHTML2ConverterContext &context, Platform::Error *)
{
    m_context = &context;
    if (Element *body = context.DOMDocument()->body())
        checkChildNodesOfParentNode(body);
    m_context = nullptr;
    return true;
}

void VKTQHTML2ConverterCollectInputElementsPass::checkChildNodesOfParentNode(Node *parent)
{
    // Depth first without recursion (bodies may be nested deeply): each level keeps its cursor.
    QList<Node *> pending { parent->firstChild() };
    while (!pending.isEmpty()) {
        Node *child = pending.last();
        if (!child) {
            pending.removeLast();
            continue;
        }
        pending.last() = child->nextSibling();
        if (!child->isElement())
            continue;
        if (VKTQHTML2ConverterReplaceInputElementsPass::isFormControl(child)) {
            processInputElement(child->asElement());
            continue;
        }
        if (child->hasChildNodes())
            pending.append(child->firstChild());
    }
}

void VKTQHTML2ConverterCollectInputElementsPass::processInputElement(Element *element)
{
    m_context->inputElementQHTML1EDRs().append(
        DOMNode::encodedDOMRange(element, m_context->childIndexCache()));
}

bool VKTQHTML2ConverterReplaceInputElementsPass::performWithContext(
    VKTQHTML2ConverterContext &context, Platform::Error *)
{
    m_context = &context;
    if (Element *body = context.DOMDocument()->body()) {
        // The places recorded here are those of the stored text, which reads back with no empty
        // text node and no two text nodes side by side: text that the repairs before brought
        // together is joined (and composed) now, not after.
        inputPassesJoinAdjacentText(body);
        checkChildNodesOfParentNode(body);
    }
    m_context = nullptr;
    return true;
}

void VKTQHTML2ConverterReplaceInputElementsPass::checkChildNodesOfParentNode(Node *parent)
{
    // Each level walks the children it had when it began; a handled control is not advanced
    // past: its replacement (or, when it went, the node after it) is looked at next.
    struct Level
    {
        Node *parent;
        Node *next;
        qsizetype remaining;
        // The index of `next`: the walk counts it, so recording a place costs no search.
        qsizetype index;
    };
    QList<Level> pending { { parent, parent->firstChild(), parent->childCount(), 0 } };
    while (!pending.isEmpty()) {
        Level &level = pending.last();
        Node *child = level.next;
        if (!child || level.remaining <= 0 || child->parentNode() != level.parent) {
            pending.removeLast();
            continue;
        }
        if (isFormControl(child)) {
            Node *previous = child->previousSibling();
            Element *control = child->asElement();
            m_currentIndex = level.index;
            if (control->hasHTMLName(u"input"))
                processInputElement(control);
            else if (control->hasHTMLName(u"select"))
                processSelectElement(control);
            else if (control->hasHTMLName(u"button"))
                processButtonElement(control);
            else
                processTextAreaElement(control);
            // The same place again: the replacing span, or what followed the control.
            level.next = previous ? previous->nextSibling() : level.parent->firstChild();
            continue;
        }
        --level.remaining;
        ++level.index;
        level.next = child->nextSibling();
        if (child->isElement() && child->hasChildNodes())
            pending.append({ child, child->firstChild(), child->childCount(), 0 });
    }
}

void VKTQHTML2ConverterReplaceInputElementsPass::processInputElement(Element *element)
{
    const QString type = HTMLElements::inputType(*element);
    const QString content = element->textContent();
    QString text;
    if (type == "text"_L1) {
        text = HTMLElements::inputValue(*element) + content;
    } else if (type == "checkbox"_L1 || type == "radio"_L1) {
        const QString mark = HTMLElements::isChecked(*element) ? u"\u2611"_s : u"\u2610"_s;
        text = content.isEmpty() ? mark : mark + u' ' + content;
    } else {
        text = content;
    }
    if (text.isEmpty())
        removeElement(element);
    else
        replaceElement(element, text);
}

void VKTQHTML2ConverterReplaceInputElementsPass::processSelectElement(Element *element)
{
    const QList<Element *> options = HTMLElements::options(*element);
    const int selected = HTMLElements::selectedIndex(*element);
    const QString text = selected >= 0 && selected < options.size()
        ? options.at(selected)->textContent()
        : QString();
    if (text.isEmpty())
        removeElement(element);
    else
        replaceElement(element, text);
}

void VKTQHTML2ConverterReplaceInputElementsPass::processButtonElement(Element *element)
{
    const QString text = element->textContent();
    if (text.isEmpty())
        removeElement(element);
    else
        replaceElement(element, text);
}

void VKTQHTML2ConverterReplaceInputElementsPass::processTextAreaElement(Element *element)
{
    processButtonElement(element);
}

void VKTQHTML2ConverterReplaceInputElementsPass::replaceElement(Element *element,
                                                                const QString &text)
{
    Element *span = m_context->createElement(u"span"_s);
    span->appendChild(m_context->createTextNode(text));
    element->parentNode()->replaceChild(span, element);
    m_context->inputElementQHTML2EDRs().append(
        DOMNode::encodedDOMRangeOfChild(span, m_currentIndex));
    m_context->setDomChanged(true);
}

void VKTQHTML2ConverterReplaceInputElementsPass::removeElement(Element *element)
{
    const bool standsAlone = VKTSingleDescendant::vkt_isSingleDescendantOfBlockElementInList(
        element, VKTEmptyLine::vkt_legalBlockElementsForEmptyLine());
    Node *parent = element->parentNode();
    Node *before = element->previousSibling();
    Node *after = element->nextSibling();
    parent->removeChild(element);
    // The text on either side meets and becomes one, as the stored text reads back (composed
    // where a combining mark meets its letter): the places of the controls after it count it
    // once. The text before stays, so the walk goes on from there.
    if (before && after && before->isText() && after->isText())
        inputPassesJoinText(before->asText(), after->asText());
    if (standsAlone) {
        Element *br = m_context->createElement(u"br"_s);
        parent->appendChild(br);
        m_context->inputElementQHTML2EDRs().append(
            DOMNode::encodedDOMRangeOfChild(br, parent->childCount() - 1));
    }
    m_context->setDomChanged(true);
}
