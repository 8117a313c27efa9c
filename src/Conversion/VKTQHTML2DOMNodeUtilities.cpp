/*
 * Answers questions about a node's kind, legal parents and position, and carries computed styles
 * across moves. The kind tests compare an element's local name or look it up in the name sets;
 * possibleParents turns a kind into a set of parent names, which hasLegalParent checks against the
 * direct parent and findParent against the ancestors. Keeping a look takes two calls in order:
 * cloneComputedStyles before the node moves, ensureComputedStyles after it, which goes through
 * applyStyles and writes just the differences as inline style. Positions kept between calls live
 * in a ChildIndexCache, which drops them when the document's generation changes.
 */
#include "Conversion/VKTQHTML2DOMNodeUtilities.h"

#include "Conversion/VKTQHTML2ConverterContext.h"
#include "Conversion/VKTQHTML2NodesCollections.h"
#include "Conversion/VKTQHTML2StyleCleaner.h"

#include "Platform/CSS/ComputedStyle.h"
#include "Platform/CSS/StyleDeclaration.h"
#include "Platform/CSS/StyleEngine.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Text/Normalization.h"
#include "Positions/DOMElement+VKTIdentifier.h"

using namespace Qt::StringLiterals;
using namespace Platform::DOM;
namespace Collections = VKTQHTML2NodesCollections;

namespace VKTQHTML2DOMNode {

namespace {

// Works for nodes that are not elements too: a text node gives "#text", which matches no element
// name in the sets.
QString lowerName(const Node *node)
{
    return node->nodeName().toLower();
}

// Null and non-element nodes answer false before asElement() is reached, so the kind predicates
// built on this need no null check of their own.
bool isNamed(const Node *node, QStringView name)
{
    return node && node->isElement()
        && node->asElement()->localName().compare(name, Qt::CaseInsensitive) == 0;
}

bool isNamedOneOf(const Node *node, std::initializer_list<QStringView> names)
{
    if (!node || !node->isElement())
        return false;
    const QString &name = node->asElement()->localName();
    for (QStringView candidate : names) {
        if (name.compare(candidate, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The element whose style a node shows: itself, or a text node's parent element.
const Element *styledElement(const Node *node)
{
    if (!node)
        return nullptr;
    if (node->isElement())
        return node->asElement();
    if (node->isText())
        return node->parentElement();
    return nullptr;
}

double leadingNumber(const QString &value)
{
    qsizetype end = 0;
    while (end < value.size()
           && (value.at(end).isDigit() || value.at(end) == u'.' || value.at(end) == u'-'
               || value.at(end) == u'+'))
        ++end;
    return value.left(end).toDouble();
}

// Compares the saved values with the style the node has now and collects the differences in one
// declaration, written once at the end. If nothing differs, neither the tree nor the style
// attribute is touched.
void applyStyles(Node *node, const SavedStyle &saved, Platform::CSS::StyleEngine &engine,
                 VKTQHTML2ConverterContext *context)
{
    const Element *current = styledElement(node);
    // Taken once, before any change below, so each property is compared with the style at the
    // node's new place and not with one partly restored. Without a styled element the style is
    // empty and every usable saved value counts as different.
    const Platform::CSS::ComputedStyle style
        = current ? engine.computedStyle(*current) : Platform::CSS::ComputedStyle();
    // Stays null for a text node, which cannot hold a style attribute; the loop then creates a
    // span when a property first differs.
    Element *target = node->isElement() ? node->asElement() : nullptr;
    // Read only once a property differs: most moves keep every value.
    Platform::CSS::StyleDeclaration declaration;
    bool changed = false;
    for (const auto &[name, savedValue] : saved) {
        if (savedValue.isEmpty() || VKTQHTML2StyleCleaner::isIllegal(name))
            continue;
        const QString value = style.propertyValue(name);
        // An empty current value counts as different, so a property the engine does not report
        // here is still written.
        if (!value.isEmpty() && value == savedValue)
            continue;
        if (!target) {
            // The first differing property wraps the text node in a span of its own.
            Node *parent = node->parentNode();
            // A text node without a parent has no place for a span, and without a context there is
            // nothing to create one; both cases leave the node as it is.
            if (!parent || !context)
                return;
            target = context->createElement(u"span"_s);
            // The span takes the text node's place first and then receives it, so the position
            // among the siblings is kept. Afterwards the node's parent is the span, which matters
            // to a caller walking the old parent's children.
            parent->replaceChild(target, node);
            target->appendChild(node);
        } else if (!changed) {
            // Starts from the element's existing inline style so that writeTo() keeps its other
            // properties. A span made above skips this: it is new, and changed is already true
            // when the second property comes.
            declaration = Platform::CSS::StyleDeclaration::ofElement(*target);
        }
        declaration.setProperty(name, savedValue);
        changed = true;
    }
    if (changed)
        declaration.writeTo(*target);
}

} // namespace

bool isElement(const Node *node)
{
    return node && node->isElement();
}

bool isTextNode(const Node *node)
{
    return node && node->isText();
}

bool isBodyElement(const Node *node)
{
    return isNamed(node, u"body");
}

bool isBreakElement(const Node *node)
{
    return isNamed(node, u"br");
}

bool isParagraphElement(const Node *node)
{
    return isNamed(node, u"p");
}

bool isDivElement(const Node *node)
{
    return isNamed(node, u"div");
}

bool isHeadingElement(const Node *node)
{
    return isNamedOneOf(node, { u"h1", u"h2", u"h3", u"h4", u"h5", u"h6" });
}

bool isAnchorElement(const Node *node)
{
    return isNamed(node, u"a");
}

bool isUListElement(const Node *node)
{
    return isNamed(node, u"ul");
}

bool isOListElement(const Node *node)
{
    return isNamed(node, u"ol");
}

bool isListElement(const Node *node)
{
    return isUListElement(node) || isOListElement(node);
}

bool isListItemElement(const Node *node)
{
    return isNamed(node, u"li");
}

bool isTableElement(const Node *node)
{
    return isNamed(node, u"table");
}

bool isTableRowElement(const Node *node)
{
    return isNamed(node, u"tr");
}

bool isTableCellElement(const Node *node)
{
    return isNamedOneOf(node, { u"td", u"th" });
}

bool isTableSectionElement(const Node *node)
{
    return isNamedOneOf(node, { u"thead", u"tbody", u"tfoot" });
}

bool isHorizontalRuleElement(const Node *node)
{
    return isNamed(node, u"hr");
}

bool isStyleElement(const Node *node)
{
    return isNamed(node, u"style");
}

bool isFontElement(const Node *node)
{
    return isNamed(node, u"font");
}

bool isImageElement(const Node *node)
{
    return isNamed(node, u"img");
}

bool isStrikethroughElement(const Node *node)
{
    return isNamed(node, u"s");
}

bool isSpanElement(const Node *node)
{
    return isNamed(node, u"span");
}

bool isTableColumnGroupElement(const Node *node)
{
    return isNamed(node, u"colgroup");
}

bool isTableColumnElement(const Node *node)
{
    return isNamed(node, u"col");
}

bool isBlockElement(const Node *node)
{
    return isElement(node) && Collections::contains(Collections::blockElements(), node);
}

bool isNormalInlineElement(const Node *node)
{
    return isElement(node) && Collections::contains(Collections::normalInlineElements(), node);
}

bool isInlineElement(const Node *node)
{
    return isElement(node) && Collections::contains(Collections::inlineElements(), node);
}

// Null answers false, but the body does not: "body" is not among the legal names, so a caller
// walking upwards has to stop there itself.
bool isIllegal(const Node *node)
{
    if (!node)
        return false;
    return node->nodeType() == Node::CommentNode
        || !Collections::legalNodes().contains(lowerName(node));
}

// Looks at direct children only and stops as soon as both kinds are seen. Comments count towards
// the two children but as neither kind, so a text node beside a comment is not mixed.
bool hasMixedContent(const Node *node)
{
    if (!isElement(node) || node->childCount() < 2)
        return false;
    bool element = false;
    bool text = false;
    for (const Node *child = node->firstChild(); child; child = child->nextSibling()) {
        element = element || child->isElement();
        text = text || child->isText();
        if (element && text)
            return true;
    }
    return false;
}

bool hasZeroMargin(const Node *node, Platform::CSS::StyleEngine &engine)
{
    if (!isElement(node))
        return false;
    const Platform::CSS::ComputedStyle style = engine.computedStyle(*node->asElement());
    // Margins of 10px and -10px also give true, as the sum is compared and not each side; "auto"
    // counts as 0.
    return leadingNumber(style.propertyValue(u"margin-top"))
        + leadingNumber(style.propertyValue(u"margin-bottom"))
        == 0.0;
}

// The specific kinds come before the general block test, and what is left, such as b, img or a
// null node, falls through to the inline parents. Headings, lists, hr and blockquote reach
// blockParents() through isBlockElement. The result refers to a static set, so callers may keep
// the reference.
const QSet<QString> &possibleParents(const Node *node)
{
    if (isTextNode(node))
        return Collections::textParents();
    if (isBreakElement(node))
        return Collections::breakParents();
    if (isParagraphElement(node) || isDivElement(node))
        return Collections::blockParents();
    if (isAnchorElement(node))
        return Collections::anchorParents();
    if (isListItemElement(node))
        return Collections::listElementParents();
    if (isTableElement(node))
        return Collections::tableParents();
    if (isTableRowElement(node))
        return Collections::tableRowParents();
    if (isTableCellElement(node))
        return Collections::tableColumnParents();
    if (isTableSectionElement(node))
        return Collections::tbodyParents();
    if (isSpanElement(node))
        return Collections::spanParents();
    // A colgroup shares the set of the table sections, since both stand directly under a table.
    if (isTableColumnGroupElement(node))
        return Collections::tbodyParents();
    if (isTableColumnElement(node))
        return Collections::colParents();
    if (isBlockElement(node))
        return Collections::blockParents();
    return Collections::inlineParents();
}

// Stricter than findParent about the body, which passes here only if the node's own set names it:
// a p directly in the body is legal, a span there is not.
bool hasLegalParent(const Node *node)
{
    const Node *parent = node ? node->parentNode() : nullptr;
    return parent && possibleParents(node).contains(lowerName(parent));
}

Node *findParent(const Node *node)
{
    if (!node)
        return nullptr;
    const QSet<QString> &parents = possibleParents(node);
    // Begins at the direct parent, so a node that is already well placed gets its present parent
    // back. For a span in a div in an li the div is passed over and the li returned; were the div
    // directly in the body, the body would be returned.
    for (Node *ancestor = node->parentNode(); ancestor; ancestor = ancestor->parentNode()) {
        if (isBodyElement(ancestor) || parents.contains(lowerName(ancestor)))
            return ancestor;
    }
    return nullptr;
}

std::int64_t childIndex(const Node *node, std::int64_t start)
{
    const Node *parent = node ? node->parentNode() : nullptr;
    if (!parent || start < 0 || start >= parent->childCount())
        return -1;
    // Node::index() counts the previous siblings: linear in the index, so a walk that asks it of
    // every child of a wide parent is quadratic. Only a start past the index misses the node.
    const qsizetype index = node->index();
    // With five children and the node at index 2, a start of 0 to 2 gives 2, and a start of 3 or 4
    // gives -1.
    return index >= start ? index : -1;
}

// Pays for one sweep per parent and then answers from the hash. Any change of the document's
// generation discards every parent's indexes, so the gain comes in walks that leave the tree alone
// between calls.
std::int64_t ChildIndexCache::indexOf(const Node *node)
{
    const Node *parent = node ? node->parentNode() : nullptr;
    if (!parent)
        return -1;
    const Document *document = node->document();
    // The document is compared as well because two documents can have the same generation number.
    // Clearing both containers together keeps a parent from counting as swept while its children's
    // indexes are gone.
    if (document != m_document || document->generation() != m_generation) {
        m_document = document;
        m_generation = document->generation();
        m_sweptParents.clear();
        m_indexes.clear();
    }
    if (!m_sweptParents.contains(parent)) {
        // The generation counts the changes of the document's tree only: children of a parent
        // outside it may move without a trace, so their indexes are not kept.
        if (!parent->isConnected())
            return childIndex(node);
        // The sweep stores every child, not just the one asked for, so later questions about its
        // siblings need no walk.
        m_sweptParents.insert(parent);
        std::int64_t index = 0;
        for (const Node *child = parent->firstChild(); child; child = child->nextSibling())
            m_indexes.insert(child, index++);
    }
    return m_indexes.value(node, -1);
}

// Keeps the same start rule as the uncached overload and differs only in where the index comes
// from.
std::int64_t childIndex(const Node *node, ChildIndexCache &cache, std::int64_t start)
{
    const Node *parent = node ? node->parentNode() : nullptr;
    if (!parent || start < 0 || start >= parent->childCount())
        return -1;
    const std::int64_t index = cache.indexOf(node);
    return index >= start ? index : -1;
}

// A null reference node appends, just as a reference node that is the last child does.
void insertAfter(Node *parent, Node *newChild, Node *refChild)
{
    if (Node *next = refChild ? refChild->nextSibling() : nullptr)
        parent->insertBefore(newChild, next);
    else
        parent->appendChild(newChild);
}

Node *findChild(const Node *node, const QString &name)
{
    if (!node)
        return nullptr;
    // Compares with the upper-case form that HTML elements report as their node name. A text node,
    // named "#text", is therefore not found by its name.
    const QString upper = name.toUpper();
    for (Node *child = node->firstChild(); child; child = child->nextSibling()) {
        if (child->nodeName() == upper)
            return child;
    }
    return nullptr;
}

void removeAllChildren(Node *node)
{
    if (!node)
        return;
    // Asks for the last child again on each turn, since the previous one has just left the list.
    while (Node *child = node->lastChild())
        node->removeChild(child);
}

VKTEncodedDOMRange encodedDOMRange(const Element *element)
{
    TAVREL_ASSERT(element, u"Element must be a DOM element."_s);
    return encodedDOMRangeOfChild(element, childIndex(element));
}

// For the third child of an element with id 7 the range runs from {7, 2} to {7, 3}, with
// VKTNoTextNode in both ends. The id comes from the parent element but childIndex uses the parent
// node, so a root element under the document has a real index beside VKTElementID_NotFound.
VKTEncodedDOMRange encodedDOMRangeOfChild(const Element *element, std::int64_t index)
{
    TAVREL_ASSERT(element, u"Element must be a DOM element."_s);
    const Element *parent = element->parentElement();
    const qint64 parentID
        = parent ? qint64(VKTIdentifier::vkt_identifier(parent)) : qint64(VKTElementID_NotFound);
    return { parentID, VKTNoTextNode, index, parentID, VKTNoTextNode, index + 1 };
}

VKTEncodedDOMRange encodedDOMRange(const Element *element, ChildIndexCache &cache)
{
    TAVREL_ASSERT(element, u"Element must be a DOM element."_s);
    return encodedDOMRangeOfChild(element, childIndex(element, cache));
}

namespace {

// Joins \a second into \a first when their text together is not composed.
bool joinUncomposed(Node *first, Node *second)
{
    if (!first || !second || !first->isText() || !second->isText())
        return false;
    const QString joined = first->asText()->data() + second->asText()->data();
    if (Platform::isNormalized(joined, Platform::NormalizationForm::C))
        return false;
    first->asText()->setData(Platform::normalizedString(joined, Platform::NormalizationForm::C));
    second->remove();
    return true;
}

} // namespace

// Takes in neighbours until a pair is composed as it stands, then moves on. The next node is read
// after the joins, so the walk does not step onto a text node that was just removed.
void composeAdjacentTextNodes(Node *root)
{
    if (!root)
        return;
    Node *node = root->firstChild() ? root->firstChild() : nullptr;
    while (node) {
        // Joining keeps the first of two text nodes: go on from it.
        if (node->isText())
            while (joinUncomposed(node, node->nextSibling())) { }
        node = node->nextInTree(root);
    }
}

// Call it before the move, as the values are those of the node's present place. A text node
// without a parent element gives an empty list, with which ensureComputedStyles changes nothing.
SavedStyle cloneComputedStyles(const Node *node, Platform::CSS::StyleEngine &engine)
{
    TAVREL_ASSERT(node && (node->isElement() || node->isText()), u"Expected element"_s);
    const Element *element = styledElement(node);
    if (!element)
        return {};
    return engine.computedStyle(*element).properties();
}

// A text node is accepted only with a context, because restoring its style may need a new span.
// Without a context a style engine is built for this single call, so a caller with many elements
// does better to pass an engine.
void ensureComputedStyles(Node *node, const SavedStyle &saved, VKTQHTML2ConverterContext *context)
{
    TAVREL_ASSERT(node && (node->isElement() || (node->isText() && context)),
                  u"Expected element"_s);
    if (!context) {
        Platform::CSS::StyleEngine engine(*node->document());
        applyStyles(node, saved, engine, nullptr);
        return;
    }
    applyStyles(node, saved, context->styleEngine(), context);
}

void ensureComputedStyles(Element *element, const SavedStyle &saved,
                          Platform::CSS::StyleEngine &engine)
{
    TAVREL_ASSERT(element, u"Expected element"_s);
    applyStyles(element, saved, engine, nullptr);
}

// Pins the earlier alignment to a physical side, since "start" and "end" would follow the
// direction at the new place. A saved "start" with "rtl" becomes "right"; with a direction other
// than "ltr" or "rtl" the keyword is written unchanged, as are values such as "center".
void ensureTextAlignment(Element *element, const QString &previousTextAlignment,
                         const QString &previousDirection, Platform::CSS::StyleEngine &engine)
{
    TAVREL_ASSERT(element, u"Expected element"_s);
    if (engine.computedValue(*element, u"text-align") == previousTextAlignment)
        return;
    QString alignment = previousTextAlignment;
    if (previousTextAlignment == "start"_L1) {
        if (previousDirection == "ltr"_L1)
            alignment = u"left"_s;
        else if (previousDirection == "rtl"_L1)
            alignment = u"right"_s;
    } else if (previousTextAlignment == "end"_L1) {
        if (previousDirection == "ltr"_L1)
            alignment = u"right"_s;
        else if (previousDirection == "rtl"_L1)
            alignment = u"left"_s;
    }
    Platform::CSS::StyleDeclaration declaration
        = Platform::CSS::StyleDeclaration::ofElement(*element);
    declaration.setProperty(u"text-align", alignment);
    declaration.writeTo(*element);
}

// The match is on whole, case-sensitive class names of one element: "note pre-ws" matches,
// "pre-ws-x" does not, and a class on a higher ancestor is not seen.
bool isPreWS(const Node *node)
{
    TAVREL_ASSERT(node && (node->isElement() || node->isText()), u"Expected type of node"_s);
    const Element *element = styledElement(node);
    return element && element->attribute(u"class"_s).split(u' ').contains(u"pre-ws"_s);
}

bool isPreWrapInContext(const Node *node, VKTQHTML2ConverterContext &context)
{
    TAVREL_ASSERT(node && (node->isElement() || node->isText()), u"Expected type of node"_s);
    const Element *element = styledElement(node);
    if (!element)
        return false;
    // Text directly under the body lands here too, because its styled element is the body.
    if (isBodyElement(element))
        return context.qhtml1IsPreWrapped();
    return context.styleEngine().computedValue(*element, u"white-space") == "pre-wrap"_L1;
}

} // namespace VKTQHTML2DOMNode
