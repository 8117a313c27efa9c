/*
 * Finds the innermost first or last element under an element, either by plain descent through
 * element children or by a filtered node iterator that stops only at elements with content. The
 * plain descent accepts an empty element as its result. The non-empty pair walks on until a leaf
 * holds a child node or is of a kind that normally has none. The four searches begin with the same
 * assertion on the receiver, and the small predicates at the end also serve other callers.
 */
#include "Positions/DOMElement+VKTDeepestElementChild.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/NodeIterator.h"
#include "Platform/Foundation/Assertions.h"
#include "Positions/VKTColgroupRejectNodeFilter.h"

namespace VKTDeepestElementChild {

namespace {

void assertNotColgroupOrCol(const Platform::DOM::Element *element)
{
    // The null test comes first so that a null receiver reaches the assertion below instead of
    // being dereferenced here.
    const bool isColumn
        = element && (element->nodeName() == u"COLGROUP" || element->nodeName() == u"COL");
    TAVREL_ASSERT(element && !isColumn,
                  QStringLiteral("HTML element must not be COLGROUP or COL."));
}

// A leaf here has no element children but does have some child node, or is one of the normally
// childless tags. A P holding only text qualifies, an empty P does not, and a BR does.
bool isNonEmptyLeafElement(const Platform::DOM::Element *element, bool fromEnd)
{
    const bool hasElementChild = fromEnd ? element->lastElementChild() != nullptr
                                         : element->firstElementChild() != nullptr;
    const bool hasChild
        = fromEnd ? element->lastChild() != nullptr : element->firstChild() != nullptr;
    return !hasElementChild && (hasChild || vkt_shouldNormallyNotHaveChildren(element));
}

} // namespace

Platform::DOM::Element *vkt_deepestFirstElementChild(const Platform::DOM::Element *element)
{
    assertNotColgroupOrCol(element);
    Platform::DOM::Element *current = element->firstElementChild();
    while (current) {
        // A leading COLGROUP is stepped over at whatever depth the descent has reached, so in a
        // table that opens with column definitions the search goes on into the element that
        // follows them.
        if (current->nodeName() == u"COLGROUP") {
            current = current->nextElementSibling();
            if (!current)
                return nullptr;
        }
        Platform::DOM::Element *child = current->firstElementChild();
        if (!child)
            return current;
        current = child;
    }
    return nullptr;
}

Platform::DOM::Element *vkt_deepestLastElementChild(const Platform::DOM::Element *element)
{
    assertNotColgroupOrCol(element);
    Platform::DOM::Element *current = element->lastElementChild();
    while (current && current->lastElementChild())
        current = current->lastElementChild();
    return current;
}

Platform::DOM::Element *vkt_deepestFirstNonEmptyElementChild(Platform::DOM::Element *element)
{
    assertNotColgroupOrCol(element);
    // An empty element has nothing to find, so no iterator is built. An empty BR, HR, IMG or INPUT
    // passes, because the iterator yields its root first and the receiver itself can then be the
    // answer.
    if (!element->hasChildNodes() && !vkt_shouldNormallyNotHaveChildren(element))
        return nullptr;
    auto iterator = element->document()->createNodeIterator(
        element, Platform::DOM::NodeFilter::ShowElement, VKTColgroupRejectNodeFilter::shared());
    while (Platform::DOM::Node *node = iterator->nextNode()) {
        if (isNonEmptyLeafElement(node->asElement(), false))
            return node->asElement();
    }
    return nullptr;
}

Platform::DOM::Element *vkt_deepestLastNonEmptyElementChild(Platform::DOM::Element *element)
{
    assertNotColgroupOrCol(element);
    if (!element->hasChildNodes() && !vkt_shouldNormallyNotHaveChildren(element))
        return nullptr;
    auto iterator = element->document()->createNodeIterator(
        element, Platform::DOM::NodeFilter::ShowElement, VKTColgroupRejectNodeFilter::shared());
    // A node iterator starts before its root, so it must be run to the end before it can be read
    // backwards. The first previousNode() then gives the last accepted node again, so that node is
    // tested too.
    while (iterator->nextNode()) { }
    while (Platform::DOM::Node *node = iterator->previousNode()) {
        if (isNonEmptyLeafElement(node->asElement(), true))
            return node->asElement();
    }
    return nullptr;
}

bool vkt_hasFirstTextNodeChild(const Platform::DOM::Element *element)
{
    return element->firstChild() && element->firstChild()->isText();
}

bool vkt_hasLastTextNodeChild(const Platform::DOM::Element *element)
{
    return element->lastChild() && element->lastChild()->isText();
}

// Names are compared in upper case exactly as nodeName() gives them, with no case folding.
bool vkt_shouldNormallyNotHaveChildren(const Platform::DOM::Element *element)
{
    const QString name = element->nodeName();
    return name == u"BR" || name == u"HR" || name == u"IMG" || name == u"INPUT";
}

} // namespace VKTDeepestElementChild
