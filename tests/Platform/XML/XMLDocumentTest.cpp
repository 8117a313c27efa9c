// The tree of an XML document: taking parts out while it is read.

#include "TestSupport/TavrelTest.h"

#include "Platform/XML/XMLDocument.h"

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

QStringList childNames(const XMLNode &element)
{
    QStringList names;
    for (const XMLNode &child : element.childElements())
        names.append(child.localName() + u'#' + child.attributeValue(u"n"_s));
    return names;
}

// A removed element goes with its subtree and leaves its siblings in order; a removed attribute
// is gone in every namespace, the element's other attributes and children stay.
TEST(XMLDocumentTest, PartsTakenOutLeaveTheRestAsItWas)
{
    const auto document = XMLDocument::fromData("<r xmlns:p=\"urn:p\"><a n=\"1\"><deep/></a><b "
                                                "n=\"2\" p:n=\"x\" keep=\"k\"><c n=\"3\"/></b>"
                                                "<a n=\"4\"/></r>");
    ASSERT_TRUE(document);
    const XMLNode root = document->root();
    XMLNode first = root.firstChildElement(u"a"_s);
    first.removeFromDocument();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(childNames(root), (QStringList { u"b#2"_s, u"a#4"_s }));
    EXPECT_TRUE(root.firstDescendantElement(u"deep"_s).isNull());

    XMLNode b = root.firstChildElement(u"b"_s);
    b.removeAttribute(u"n"_s);
    EXPECT_FALSE(b.attribute(u"n"_s));
    EXPECT_FALSE(b.attribute(u"p:n"_s));
    EXPECT_EQ(b.attribute(u"keep"_s), u"k"_s);
    EXPECT_EQ(childNames(b), QStringList { u"c#3"_s });
    // Removing what is not there, or the document's own node, changes nothing.
    b.removeAttribute(u"missing"_s);
    XMLNode none;
    none.removeFromDocument();
    EXPECT_EQ(childNames(root), (QStringList { u"b#"_s, u"a#4"_s }));
}

} // namespace
