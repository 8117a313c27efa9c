// Nodes and documents: navigation over a parsed tree, the node names and lengths the position
// code reads, mutation with the DOM's checks, the element-by-ID index through mutation and
// attribute changes, and the ownership rule (a removed node stays usable and can go back).

#include "Platform/DOM/Document.h"

#include "Platform/DOM/DOMException.h"
#include "Platform/DOM/HTMLParser.h"

#include "DOMTestShapes.h"
#include "TestSupport/TavrelTest.h"

using namespace Platform::DOM;
using namespace Qt::StringLiterals;
using DOMTestShapes::shapeOf;

namespace {

// Runs the operation and hands back the code of the DOMException it threw, so that a refusal can
// be compared in one EXPECT_EQ. An exception of another type is not caught here and goes on to the
// test framework.
DOMException::Code domErrorOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const DOMException &exception) {
        return exception.code();
    }
    // Reached when nothing was thrown: an operation that is wrongly allowed gives Code(0), which
    // shows up as a mismatch with the expected code.
    return DOMException::Code(0);
}

TEST(DocumentNavigation, SiblingsChildrenAndElementSiblings)
{
    const auto document = HTMLParser::parseDocument(u"<p>a<b>b</b>c<!--d--><i>e</i>f</p>"_s);
    Element *p = document->body()->firstElementChild();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->childCount(), 6);
    EXPECT_EQ(p->childElementCount(), 2);
    EXPECT_EQ(p->firstChild()->nodeType(), Node::TextNode);
    EXPECT_EQ(p->lastChild()->asText()->data(), u"f"_s);
    EXPECT_EQ(p->firstElementChild()->nodeName(), u"B"_s);
    EXPECT_EQ(p->lastElementChild()->nodeName(), u"I"_s);
    Node *b = p->childAt(1);
    EXPECT_EQ(b->index(), 1);
    EXPECT_EQ(b->previousSibling(), p->firstChild());
    EXPECT_EQ(b->nextSibling()->asText()->data(), u"c"_s);
    EXPECT_EQ(b->asElement()->nextElementSibling(), p->lastElementChild());
    EXPECT_EQ(p->lastElementChild()->previousElementSibling(), b);
    EXPECT_EQ(b->parentNode(), p);
    EXPECT_EQ(b->parentElement(), p);
    EXPECT_EQ(p->childAt(3)->nodeType(), Node::CommentNode);
    // Index 6 is one past the last child; it answers null, not a failure.
    EXPECT_EQ(p->childAt(6), nullptr);
    EXPECT_EQ(p->childNodes().size(), 6);
    // The root element's parent is the document, which is a node but not an element, so only
    // parentNode() reports it.
    EXPECT_EQ(document->documentElement()->parentElement(), nullptr);
    EXPECT_EQ(document->documentElement()->parentNode(), document.get());
}

TEST(DocumentNavigation, NamesTypesAndLengths)
{
    // The text is h, é and an emoji outside the BMP. The first two take one code unit each and the
    // emoji a surrogate pair, so its length is 1 + 1 + 2 = 4.
    const auto document = HTMLParser::parseDocument(u"<p>h\u00E9\U0001F600</p>"_s);
    const Element *p = document->body()->firstElementChild();
    EXPECT_EQ(p->nodeName(), u"P"_s);
    EXPECT_EQ(p->tagName(), u"P"_s);
    EXPECT_EQ(p->localName(), u"p"_s);
    EXPECT_EQ(p->firstChild()->nodeName(), u"#text"_s);
    EXPECT_EQ(document->nodeName(), u"#document"_s);
    EXPECT_EQ(document->ownerDocument(), nullptr);
    EXPECT_EQ(p->ownerDocument(), document.get());
    // Lengths count UTF-16 code units.
    EXPECT_EQ(p->firstChild()->length(), 4);
    // The length of an element is its number of children, here the single text node, and not the
    // length of the text inside it.
    EXPECT_EQ(p->length(), 1);
    EXPECT_EQ(document->body()->nodeName(), u"BODY"_s);
}

TEST(DocumentMutation, AppendInsertRemoveReplace)
{
    const auto document = HTMLParser::parseDocument(u"<p id=p>a</p>"_s);
    Element *p = document->getElementById(u"p"_s);
    Element *b = document->createElement(u"B"_s);
    EXPECT_EQ(b->nodeName(), u"B"_s);
    p->appendChild(b);
    p->insertBefore(document->createTextNode(u"x"_s), b);
    EXPECT_EQ(shapeOf(p), u"P#p(\"a\" \"x\" B)"_s);
    Text *c = document->createTextNode(u"c"_s);
    // The new child comes first and the one it replaces second; "c" takes the place of "a" at the
    // front, and "x" keeps its position.
    p->replaceChild(c, p->firstChild());
    EXPECT_EQ(shapeOf(p), u"P#p(\"c\" \"x\" B)"_s);
    p->removeChild(b);
    EXPECT_EQ(shapeOf(p), u"P#p(\"c\" \"x\")"_s);
    // Inserting a node that is in the tree moves it.
    p->insertBefore(p->lastChild(), p->firstChild());
    EXPECT_EQ(shapeOf(p), u"P#p(\"x\" \"c\")"_s);
    // The count stays at two, which shows that the insertion above took the node from its old
    // place and did not copy it.
    EXPECT_EQ(p->childCount(), 2);
}

TEST(DocumentMutation, RemovedNodeStaysUsableAndCanGoBack)
{
    const auto document = HTMLParser::parseDocument(u"<p>a<b>b<i>c</i></b></p>"_s);
    Element *p = document->body()->firstElementChild();
    Node *b = p->lastChild();
    // remove() only unlinks B: the links to its parent and siblings are cleared, while its own
    // subtree stays whole. The raw pointer remains valid afterwards, which the rest of the test
    // depends on.
    b->remove();
    EXPECT_EQ(b->parentNode(), nullptr);
    EXPECT_EQ(b->previousSibling(), nullptr);
    EXPECT_FALSE(b->isConnected());
    EXPECT_EQ(shapeOf(b), u"B(\"b\" I(\"c\"))"_s);
    document->body()->appendChild(b);
    EXPECT_EQ(shapeOf(document->body()), u"BODY(P(\"a\") B(\"b\" I(\"c\")))"_s);
}

TEST(DocumentMutation, RefusesWhatTheDOMRefuses)
{
    const auto document = HTMLParser::parseDocument(u"<p>a<b>b</b></p><i>x</i>"_s);
    const auto other = HTMLParser::parseDocument(u"<p>z</p>"_s);
    Element *p = document->body()->firstElementChild();
    Element *b = p->firstElementChild();
    Node *text = p->firstChild();
    Element *i = document->body()->lastElementChild();

    // B is inside P, so this would make P a descendant of itself. The next check is the shortest
    // form of the same cycle, a node put into itself.
    EXPECT_EQ(domErrorOf([&] { b->appendChild(p); }), DOMException::HierarchyRequestError);
    EXPECT_EQ(domErrorOf([&] { p->appendChild(p); }), DOMException::HierarchyRequestError);
    EXPECT_EQ(domErrorOf([&] { text->appendChild(document->createTextNode(u"y"_s)); }),
              DOMException::HierarchyRequestError);
    EXPECT_EQ(domErrorOf([&] { p->insertBefore(document->createTextNode(u"y"_s), i); }),
              DOMException::NotFoundError);
    EXPECT_EQ(domErrorOf([&] { p->removeChild(i); }), DOMException::NotFoundError);
    EXPECT_EQ(domErrorOf([&] { p->replaceChild(text, i); }), DOMException::NotFoundError);
    // A node of another document is refused, not adopted silently.
    EXPECT_EQ(domErrorOf([&] { p->appendChild(other->body()); }), DOMException::WrongDocumentError);
    // The document already has its HTML element and can hold only one; the check after it covers
    // text, which can't be a direct child of a document at all.
    EXPECT_EQ(domErrorOf([&] { document->appendChild(document->createElement(u"p"_s)); }),
              DOMException::HierarchyRequestError);
    EXPECT_EQ(domErrorOf([&] { document->appendChild(document->createTextNode(u"t"_s)); }),
              DOMException::HierarchyRequestError);
    // Nothing changed.
    EXPECT_EQ(shapeOf(document->body()), u"BODY(P(\"a\" B(\"b\")) I(\"x\"))"_s);
    // The document element may be replaced by another element.
    Element *html = document->createElement(u"html"_s);
    // Allowed where the append above was not, because the old root leaves in the same step and the
    // document still ends up with one element.
    document->replaceChild(html, document->documentElement());
    EXPECT_EQ(document->documentElement(), html);
}

TEST(DocumentText, SplitSetAndEditData)
{
    const auto document = HTMLParser::parseDocument(u"<p>hello</p>"_s);
    Element *p = document->body()->firstElementChild();
    Text *text = p->firstChild()->asText();
    // The original node keeps the part before the offset and the returned node takes the rest,
    // placed right after it: "hello" cut at 2 gives "he" and "llo".
    Text *rest = text->splitText(2);
    EXPECT_EQ(shapeOf(p), u"P(\"he\" \"llo\")"_s);
    EXPECT_EQ(rest->previousSibling(), text);
    rest->setData(u"y"_s);
    // Traced from "he": inserting at offset 1 gives "h_e", and the append below makes it "h_e!".
    text->insertData(1, u"_"_s);
    text->appendData(u"!"_s);
    EXPECT_EQ(shapeOf(p), u"P(\"h_e!\" \"y\")"_s);
    // A count that runs past the end is cut to what is there, so everything after "h" goes;
    // substringData() below treats its count the same way.
    text->deleteData(1, 100);
    EXPECT_EQ(text->data(), u"h"_s);
    EXPECT_EQ(text->substringData(0, 5), u"h"_s);
    // Unlike a count, an offset past the end is an error: the data is now one unit long, so 2 is
    // out of range. A negative offset is refused with the same code.
    EXPECT_EQ(domErrorOf([&] { text->splitText(2); }), DOMException::IndexSizeError);
    EXPECT_EQ(domErrorOf([&] { text->replaceData(-1, 0, {}); }), DOMException::IndexSizeError);
    EXPECT_EQ(p->textContent(), u"hy"_s);
}

TEST(DocumentIds, IndexFollowsMutationAndAttributes)
{
    const auto document = HTMLParser::parseDocument(u"<p id=a>1</p><p id=b>2</p>"_s);
    Element *a = document->getElementById(u"a"_s);
    Element *b = document->getElementById(u"b"_s);
    ASSERT_NE(a, nullptr);
    a->remove();
    EXPECT_EQ(document->getElementById(u"a"_s), nullptr);
    // Duplicates: the first in tree order wins, whatever the order of insertion.
    a->setAttribute(u"id"_s, u"b"_s);
    document->body()->insertBefore(a, b);
    EXPECT_EQ(document->getElementById(u"b"_s), a);
    // The name is lowered first, so this changes the existing id and adds no second attribute.
    // With the first holder of "b" renamed, the lookup must fall back to the other element that
    // still has that ID.
    a->setAttribute(u"ID"_s, u"c"_s);
    EXPECT_EQ(document->getElementById(u"b"_s), b);
    EXPECT_EQ(document->getElementById(u"c"_s), a);
    b->removeAttribute(u"id"_s);
    EXPECT_EQ(document->getElementById(u"b"_s), nullptr);
    EXPECT_EQ(document->getElementById(QString()), nullptr);
    // Elements of a detached subtree are not found until it is connected.
    Element *span = document->createElement(u"span"_s);
    span->setAttribute(u"id"_s, u"s"_s);
    Element *wrapper = document->createElement(u"div"_s);
    wrapper->appendChild(span);
    EXPECT_EQ(document->getElementById(u"s"_s), nullptr);
    // Only the wrapper is inserted, yet the SPAN inside it becomes findable: connecting a subtree
    // indexes its descendants too.
    document->body()->appendChild(wrapper);
    EXPECT_EQ(document->getElementById(u"s"_s), span);
}

TEST(DocumentIds, MovesWithinTheTreeKeepTheIndexAndTellObservers)
{
    // A node moved from one place of the tree to another stays connected and indexed, the
    // nodes of a subtree taken out leave the index, and an observer hears each step.
    struct Recorder final : TreeObserver
    {
        QStringList events;
        // Each event is written as a short word and the node's name, so the whole sequence can be
        // compared as one list.
        void nodeInserted(const Node &node) override { events << u"in "_s + name(node); }
        void nodeWillBeRemoved(const Node &node) override { events << u"out "_s + name(node); }
        void attributeChanged(const Element &element) override
        {
            events << u"attr "_s + name(element);
        }
        void documentDestroyed() override { events << u"gone"_s; }
        static QString name(const Node &node)
        {
            return node.isElement() ? node.asElement()->id() : node.nodeName();
        }
    };
    auto document
        = HTMLParser::parseDocument(u"<div id=d><p id=p><b id=b>x</b></p></div><div id=e></div>"_s);
    Recorder recorder;
    document->addTreeObserver(&recorder);
    Element *p = document->getElementById(u"p"_s);
    Element *b = document->getElementById(u"b"_s);
    Element *e = document->getElementById(u"e"_s);
    // A move within the tree is heard as "out p" and then "in p". Only the root of the moved
    // subtree is reported; B inside it gets no event of its own.
    e->appendChild(p);
    EXPECT_TRUE(p->isConnected());
    EXPECT_TRUE(b->isConnected());
    EXPECT_TRUE(b->firstChild()->isConnected());
    EXPECT_EQ(document->getElementById(u"b"_s), b);
    EXPECT_EQ(p->parentNode(), e);
    // Out of the tree and back by way of a detached element.
    Element *holder = document->createElement(u"section"_s);
    // The new parent is detached, so the observer hears "out p" with no matching "in". Taking P
    // out of the holder later is silent as well, since neither is in the tree.
    holder->appendChild(p);
    EXPECT_FALSE(p->isConnected());
    EXPECT_FALSE(b->firstChild()->isConnected());
    EXPECT_EQ(document->getElementById(u"b"_s), nullptr);
    b->setAttribute(u"class"_s, u"c"_s); // not told: outside the tree
    holder->removeChild(p);
    // One call, two events: "out d" for the child that leaves, then "in p" for the one that takes
    // its place.
    document->body()->replaceChild(p, document->getElementById(u"d"_s));
    EXPECT_TRUE(b->isConnected());
    EXPECT_EQ(document->getElementById(u"b"_s), b);
    EXPECT_EQ(document->getElementById(u"d"_s), nullptr);
    b->setAttribute(u"title"_s, u"t"_s);
    b->firstChild()->asText()->setData(u"y"_s); // character data: not told
    EXPECT_EQ(
        recorder.events,
        (QStringList { u"out p"_s, u"in p"_s, u"out p"_s, u"out d"_s, u"in p"_s, u"attr b"_s }));
    document->removeTreeObserver(&recorder);
    // The observer is no longer registered, so this removal must leave the six recorded events as
    // they are.
    e->remove();
    EXPECT_EQ(recorder.events.size(), 6);
    document->addTreeObserver(&recorder);
    // Locals are destroyed in reverse order, which would end the recorder before the document.
    // Resetting here destroys the document while its observer is still alive to hear
    // documentDestroyed().
    document.reset();
    EXPECT_EQ(recorder.events.constLast(), u"gone"_s);
}

TEST(DocumentAttributes, LowerCaseNamesForHTML)
{
    const auto document = HTMLParser::parseDocument(u"<p Class=x>a</p>"_s);
    Element *p = document->body()->firstElementChild();
    EXPECT_TRUE(p->hasAttribute(u"CLASS"_s));
    EXPECT_EQ(p->attribute(u"class"_s), u"x"_s);
    // A null string means the attribute is absent. Setting one with a null value, as below, stores
    // it as present, so reading it back gives a string that is not null.
    EXPECT_TRUE(p->attribute(u"title"_s).isNull());
    p->setAttribute(u"Title"_s, QString());
    EXPECT_FALSE(p->attribute(u"title"_s).isNull());
    EXPECT_EQ(p->attributes().last().name, u"title"_s);
    // Only A-Z are lowered, as the parser lowers them: a name with another capital is found
    // by the name the parser kept, and can be removed by it.
    const auto other = HTMLParser::parseDocument(u"<p ONMOUSE\u00D6VER=x>a</p>"_s);
    Element *q = other->body()->firstElementChild();
    ASSERT_EQ(q->attributes().size(), 1);
    // The ASCII capitals are lowered and Ö stays. Full Unicode lowering in a lookup would search
    // for ö and miss the attribute.
    EXPECT_EQ(q->attributes().first().name, u"onmouse\u00D6ver"_s);
    EXPECT_TRUE(q->hasAttribute(q->attributes().first().name));
    EXPECT_EQ(q->attribute(u"OnMouse\u00D6ver"_s), u"x"_s);
    q->removeAttribute(q->attributes().first().name);
    EXPECT_TRUE(q->attributes().isEmpty());
}

TEST(DocumentTreeOrder, ComparesAndWalks)
{
    // Tree order here is P, "a", B, "b", I, "c". An ancestor comes before its descendants, so P
    // against B gives -1.
    const auto document = HTMLParser::parseDocument(u"<p>a<b>b</b></p><i>c</i>"_s);
    Element *p = document->body()->firstElementChild();
    Element *b = p->firstElementChild();
    Element *i = document->body()->lastElementChild();
    EXPECT_EQ(p->compareTreeOrder(b), -1);
    EXPECT_EQ(i->compareTreeOrder(b), 1);
    EXPECT_EQ(b->compareTreeOrder(b), 0);
    // The text in B has no child or next sibling, so the walk climbs past B and P to reach I. With
    // P given as the bound, the same climb stops there and answers null.
    EXPECT_EQ(b->firstChild()->nextInTree(), i);
    EXPECT_EQ(b->firstChild()->nextInTree(p), nullptr);
    EXPECT_EQ(i->previousInTree(), b->firstChild());
    EXPECT_TRUE(p->contains(b->firstChild()));
    EXPECT_FALSE(b->contains(p));
}

} // namespace
