// Tree walkers and node iterators. The filter cases pin the difference the navigation code
// depends on (reject skips a subtree in a tree walker but only the node in a node iterator); the
// removal cases pin that a node iterator keeps its place when the nodes around its reference are
// removed, by the DOM's rules.

#include "Platform/DOM/NodeIterator.h"
#include "Platform/DOM/TreeWalker.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"

#include "TestSupport/TavrelTest.h"

using namespace Platform::DOM;
using namespace Qt::StringLiterals;

namespace {

QString nameOf(const Node *node)
{
    if (!node)
        return u"none"_s;
    return node->isText() ? node->asText()->data() : node->nodeName();
}

std::shared_ptr<const NodeFilter> rejectNamed(const QString &name)
{
    return NodeFilter::fromFunction([name](const Node &node) {
        return node.nodeName() == name ? NodeFilter::Reject : NodeFilter::Accept;
    });
}

template<typename Next> QStringList collect(Next next)
{
    QStringList names;
    while (const Node *node = next())
        names.append(nameOf(node));
    return names;
}

constexpr auto traversalHTML
    = u"<table><colgroup><col><col></colgroup><tr><td>x</td></tr></table><p>y</p>";

TEST(Traversal, RejectInATreeWalker_SkipsTheSubtree)
{
    const auto document = HTMLParser::parseDocument(QString::fromUtf16(traversalHTML));
    auto walker = document->createTreeWalker(document->body(), NodeFilter::ShowElement,
                                             rejectNamed(u"COLGROUP"_s));
    EXPECT_EQ(collect([&] { return walker->nextNode(); }),
              QStringList({ u"TABLE"_s, u"TBODY"_s, u"TR"_s, u"TD"_s, u"P"_s }));
}

TEST(Traversal, RejectInANodeIterator_SkipsOnlyTheNode)
{
    const auto document = HTMLParser::parseDocument(QString::fromUtf16(traversalHTML));
    auto iterator = document->createNodeIterator(document->body(), NodeFilter::ShowElement,
                                                 rejectNamed(u"COLGROUP"_s));
    EXPECT_EQ(collect([&] { return iterator->nextNode(); }),
              QStringList({ u"BODY"_s, u"TABLE"_s, u"COL"_s, u"COL"_s, u"TBODY"_s, u"TR"_s, u"TD"_s,
                            u"P"_s }));
    EXPECT_EQ(collect([&] { return iterator->previousNode(); }),
              QStringList({ u"P"_s, u"TD"_s, u"TR"_s, u"TBODY"_s, u"COL"_s, u"COL"_s, u"TABLE"_s,
                            u"BODY"_s }));
}

TEST(Traversal, NodeIterator_ShowsElementsAndText)
{
    const auto document = HTMLParser::parseDocument(u"<p>a<!--c--><b>b</b></p>"_s);
    auto iterator = document->createNodeIterator(document->body(),
                                                 NodeFilter::ShowElement | NodeFilter::ShowText);
    EXPECT_EQ(collect([&] { return iterator->nextNode(); }),
              QStringList({ u"BODY"_s, u"P"_s, u"a"_s, u"B"_s, u"b"_s }));
}

TEST(Traversal, TreeWalker_MovesFromASetCurrentNode)
{
    const auto document
        = HTMLParser::parseDocument(u"<p id=1>a<b id=2>b</b><i id=3>c</i></p><p id=4>d</p>"_s);
    auto walker = document->createTreeWalker(document->body(), NodeFilter::ShowElement);
    walker->setCurrentNode(document->getElementById(u"2"_s));
    EXPECT_EQ(walker->previousNode(), document->getElementById(u"1"_s));
    walker->setCurrentNode(document->getElementById(u"3"_s));
    EXPECT_EQ(walker->nextNode(), document->getElementById(u"4"_s));
    EXPECT_EQ(walker->nextNode(), nullptr);
    EXPECT_EQ(walker->currentNode(), document->getElementById(u"4"_s));
    EXPECT_EQ(walker->previousSibling(), document->getElementById(u"1"_s));
    EXPECT_EQ(walker->lastChild(), document->getElementById(u"3"_s));
    EXPECT_EQ(walker->previousSibling(), document->getElementById(u"2"_s));
    EXPECT_EQ(walker->parentNode(), document->getElementById(u"1"_s));
    EXPECT_EQ(walker->firstChild(), document->getElementById(u"2"_s));
    EXPECT_EQ(walker->nextSibling(), document->getElementById(u"3"_s));
    walker->setCurrentNode(document->body());
    EXPECT_EQ(walker->previousNode(), nullptr);
    EXPECT_EQ(walker->parentNode(), nullptr);
}

TEST(Traversal, TreeWalkerSkip_StillSeesChildren)
{
    const auto document = HTMLParser::parseDocument(u"<div><p>a</p></div><p>b</p>"_s);
    auto walker = document->createTreeWalker(
        document->body(), NodeFilter::ShowElement, NodeFilter::fromFunction([](const Node &node) {
            return node.nodeName() == u"DIV" ? NodeFilter::Skip : NodeFilter::Accept;
        }));
    EXPECT_EQ(walker->firstChild()->textContent(), u"a"_s);
    EXPECT_EQ(walker->nextSibling()->textContent(), u"b"_s);
}

struct IteratorRemovalCase
{
    const char *name;
    int steps; // nextNode() calls before the removal
    QString removeId; // the element removed
    QString nextName; // what nextNode() gives afterwards
    QString previousName;
};

void PrintTo(const IteratorRemovalCase &testCase, std::ostream *os)
{
    *os << testCase.name;
}

class IteratorRemoval : public ::testing::TestWithParam<IteratorRemovalCase>
{
};

// The iterator runs over BODY, P#1, B#2, I#3, P#4 (elements only).
TEST_P(IteratorRemoval, KeepsItsPlace)
{
    const auto document
        = HTMLParser::parseDocument(u"<p id=1><b id=2>b</b><i id=3>c</i></p><p id=4>d</p>"_s);
    auto iterator = document->createNodeIterator(document->body(), NodeFilter::ShowElement);
    for (int i = 0; i < GetParam().steps; ++i)
        iterator->nextNode();
    document->getElementById(GetParam().removeId)->remove();
    auto other = document->createNodeIterator(document->body(), NodeFilter::ShowElement);
    const Node *next = iterator->nextNode();
    EXPECT_EQ(next ? next->asElement()->id() : u"none"_s, GetParam().nextName);
    const Node *previous = iterator->previousNode();
    EXPECT_EQ(previous ? previous->asElement()->id() : u"none"_s, GetParam().previousName);
}

const IteratorRemovalCase iteratorRemovalCases[] = {
    // The reference is B#2 (pointer after it); its parent goes.
    { "AncestorOfReference", 3, u"1"_s, u"4"_s, u"4"_s },
    // The reference itself goes: the iterator falls back to the node before.
    { "ReferenceRemoved", 3, u"2"_s, u"3"_s, u"3"_s },
    // A sibling before the reference goes; the reference (I#3) is untouched.
    { "SiblingBeforeReference", 4, u"2"_s, u"4"_s, u"4"_s },
    // A later node goes: nothing moves.
    { "NodeAfterReference", 3, u"3"_s, u"4"_s, u"4"_s },
};

INSTANTIATE_TEST_SUITE_P(Cases, IteratorRemoval, ::testing::ValuesIn(iteratorRemovalCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Traversal, IteratorWithPointerBefore_MovesToTheNextNode)
{
    const auto document = HTMLParser::parseDocument(u"<p id=1><b id=2>b</b></p><p id=3>d</p>"_s);
    auto iterator = document->createNodeIterator(document->body(), NodeFilter::ShowElement);
    iterator->nextNode();
    iterator->nextNode();
    iterator->nextNode(); // B#2
    EXPECT_EQ(iterator->previousNode()->asElement()->id(), u"2"_s);
    EXPECT_TRUE(iterator->pointerBeforeReferenceNode());
    document->getElementById(u"1"_s)->remove();
    EXPECT_EQ(iterator->referenceNode()->asElement()->id(), u"3"_s);
    EXPECT_EQ(iterator->nextNode()->asElement()->id(), u"3"_s);
}

} // namespace

namespace {

// Removing an ancestor of the root takes the whole walk away: the iterator stays inside its
// (now detached) root instead of moving to the nodes left around the removed ancestor.
TEST(Traversal, IteratorWhoseRootsAncestorIsRemoved_StaysInsideTheRoot)
{
    const auto document = HTMLParser::parseDocument(
        u"<p id=0>a</p><div id=d><p id=1><b id=2>b</b><i id=3>c</i></p></div><p id=4>d</p>"_s);
    Node *root = document->getElementById(u"1"_s);
    Node *division = document->getElementById(u"d"_s);
    Node *after = document->getElementById(u"4"_s);
    for (const bool pointerBefore : { false, true }) {
        SCOPED_TRACE(pointerBefore ? "pointer before" : "pointer after");
        auto iterator = document->createNodeIterator(root, NodeFilter::ShowElement);
        iterator->nextNode();
        iterator->nextNode(); // B#2
        if (pointerBefore)
            iterator->previousNode();
        division->remove();
        EXPECT_EQ(iterator->referenceNode(), root->firstChild());
        EXPECT_EQ(collect([&] { return iterator->nextNode(); }),
                  pointerBefore ? QStringList({ u"B"_s, u"I"_s }) : QStringList({ u"I"_s }));
        document->body()->insertBefore(division, after);
    }
}

} // namespace
