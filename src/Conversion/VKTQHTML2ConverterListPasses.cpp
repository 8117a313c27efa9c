/*
 * Repairs the list structure of the body bottom-up, so that content an inner list pushes out is
 * still seen when the element around it is repaired. Outside a list, a stray item gets a list of
 * its own. A list with neither items nor lists is dissolved into a DIV; in other lists, loose
 * content moves into a neighbouring item or out in front of the list. Alignment is read before an
 * element moves and restored afterwards, since computed values depend on its place.
 */
#include "Conversion/VKTQHTML2ConverterListPasses.h"

#include "Conversion/VKTQHTML2DOMNodeUtilities.h"

#include "Platform/CSS/StyleEngine.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"

using namespace Qt::StringLiterals;
using namespace Platform::DOM;
namespace DOMNode = VKTQHTML2DOMNode;

namespace {

// The child that now stands where the child after \a previous stood (the first child when
// \a previous is none): an index walk that stays at its index after a child left.
Node *listChildAfter(const Node *parent, const Node *previous)
{
    return previous ? previous->nextSibling() : parent->firstChild();
}

struct ListAlignment
{
    QString textAlign;
    QString direction;
};

ListAlignment listAlignmentOf(const Element &element, Platform::CSS::StyleEngine &engine)
{
    return { engine.computedValue(element, u"text-align"),
             engine.computedValue(element, u"direction") };
}

} // namespace

bool VKTQHTML2ConverterHandleInvalidListItemsPass::performWithContext(
    VKTQHTML2ConverterContext &context, Platform::Error *)
{
    if (Element *body = context.DOMDocument()->body())
        handleElement(body, context);
    return true;
}

void VKTQHTML2ConverterHandleInvalidListItemsPass::handleElement(Element *element,
                                                                 VKTQHTML2ConverterContext &context)
{
    // The content of every child first. A child list that is dissolved leaves a DIV in its
    // place, whose content has been repaired already: the walk goes on after it.
    for (Node *child = element->firstChild(); child;) {
        Node *previous = child->previousSibling();
        if (child->isElement())
            handleElement(child->asElement(), context);
        // A list may also have pushed content out in front of itself. For UL with text "a" and an
        // item, "a" now stands at this index and the UL after it, so the UL is visited once more,
        // finds nothing left to move, and the walk goes on.
        Node *atIndex = listChildAfter(element, previous);
        child = atIndex ? atIndex->nextSibling() : nullptr;
    }

    if (!DOMNode::isListElement(element)) {
        for (Node *child = element->firstChild(); child; child = child->nextSibling()) {
            if (!DOMNode::isListItemElement(child))
                continue;
            Element *list = context.createElement(u"ul"_s);
            element->replaceChild(list, child);
            list->appendChild(child);
            // Continues from the new list, because the item's own siblings are now those inside
            // that list. Two neighbouring stray items therefore end in two lists.
            child = list;
        }
        return;
    }

    bool holdsItems = false;
    for (const Node *child = element->firstChild(); child && !holdsItems;
         child = child->nextSibling())
        holdsItems = DOMNode::isListItemElement(child) || DOMNode::isListElement(child);
    // An empty list comes here too and leaves an empty DIV.
    if (!holdsItems) {
        dissolveElement(element, context);
        return;
    }

    Platform::CSS::StyleEngine &engine = context.styleEngine();
    Node *parent = element->parentNode();
    for (Node *child = element->firstChild(); child;) {
        Node *previous = child->previousSibling();
        Node *next = child->nextSibling();
        if (DOMNode::isListItemElement(child)) {
            child = next;
            continue;
        }
        if (DOMNode::isListElement(child)) {
            if (DOMNode::isListItemElement(previous)) {
                previous->appendChild(child);
            } else if (!previous && DOMNode::isListItemElement(next)) {
                next->insertBefore(child, next->firstChild());
            } else if (!previous && !next) {
                Element *item = context.createElement(u"li"_s);
                element->replaceChild(item, child);
                item->appendChild(child);
            }
        } else if (!previous) {
            // Before the list, looking as it did.
            if (parent) {
                // Each piece is inserted directly before the list, so several leading pieces keep
                // their order. The styles must be captured before the move, while the element
                // still inherits from the list.
                if (child->isElement()) {
                    Element *moved = child->asElement();
                    const DOMNode::SavedStyle saved = DOMNode::cloneComputedStyles(moved, engine);
                    const ListAlignment alignment = listAlignmentOf(*moved, engine);
                    parent->insertBefore(moved, element);
                    DOMNode::ensureComputedStyles(moved, saved, engine);
                    DOMNode::ensureTextAlignment(moved, alignment.textAlign, alignment.direction,
                                                 engine);
                } else {
                    parent->insertBefore(child, element);
                }
            }
        } else if (child->isElement()) {
            // Content after an item joins the end of that item, and just its alignment is
            // restored; other inherited styles now come from the item.
            Element *moved = child->asElement();
            const ListAlignment alignment = listAlignmentOf(*moved, engine);
            previous->appendChild(moved);
            DOMNode::ensureTextAlignment(moved, alignment.textAlign, alignment.direction, engine);
        } else {
            previous->appendChild(child);
        }
        // A child still in the list is passed by its saved sibling. Otherwise the walk resumes
        // behind the previous node: a lone nested list wrapped in a new item leads to that item,
        // which is then passed as an ordinary one.
        child = child->parentNode() == element ? next : listChildAfter(element, previous);
    }
}

void VKTQHTML2ConverterHandleInvalidListItemsPass::dissolveElement(
    Element *list, VKTQHTML2ConverterContext &context)
{
    Platform::CSS::StyleEngine &engine = context.styleEngine();
    Node *parent = list->parentNode();
    if (!parent)
        return;
    // Read while the list still has its place and style; the list is removed last, after its
    // children have moved into the DIV.
    const DOMNode::SavedStyle saved = DOMNode::cloneComputedStyles(list, engine);
    const ListAlignment alignment = listAlignmentOf(*list, engine);
    Element *division = context.createElement(u"div"_s);
    DOMNode::insertAfter(parent, division, list);
    DOMNode::ensureComputedStyles(division, saved, engine);

    Element *paragraph = nullptr;
    const auto currentParagraph = [&]() {
        if (!paragraph) {
            paragraph = context.createElement(u"p"_s);
            division->appendChild(paragraph);
            DOMNode::ensureTextAlignment(paragraph, alignment.textAlign, alignment.direction,
                                         engine);
        }
        return paragraph;
    };
    // Each branch moves the first child away, so the loop ends with the list empty. Text "a", B, a
    // DIV and text "c" become a paragraph with "a" and B, the DIV, and a paragraph with "c".
    // Paragraphs are made on demand, so none is left empty.
    while (Node *child = list->firstChild()) {
        if (child->isText()) {
            Element *span = context.createElement(u"span"_s);
            span->appendChild(child);
            currentParagraph()->appendChild(span);
        } else if (DOMNode::isInlineElement(child)) {
            currentParagraph()->appendChild(child);
        } else {
            division->appendChild(child);
            if (child->isElement())
                DOMNode::ensureTextAlignment(child->asElement(), alignment.textAlign,
                                             alignment.direction, engine);
            paragraph = nullptr;
        }
    }
    parent->removeChild(list);
}
