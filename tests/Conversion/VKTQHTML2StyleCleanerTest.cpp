// The style cleaner: forbidden properties out of inline styles (the attribute going with the
// last property), out of head sheets (other rules dropped), the quoted "inherit" font family
// only in head sheets, and the exact names it forbids.

#include "Conversion/VKTQHTML2StyleCleaner.h"

#include "Platform/CSS/StyleDeclaration.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"

#include "TestSupport/TavrelTest.h"

using namespace Platform::DOM;
using namespace Qt::StringLiterals;

namespace {

// Runs the cleaner's static functions on freshly parsed documents and compares the serialized
// element or sheet with an expected text. Cleaning changes the document in place, so each table
// row parses a document of its own and nothing cleaned in one case reaches the next. The expected
// strings also pin the spelling of the result: a style that lost a property comes back with a
// space after the colon and a closing semicolon, while an inline "color:red" that lost nothing
// keeps its source text.
TEST(QHTML2StyleCleaner, ForbiddenNamesAreExact)
{
    for (const QString &name : VKTQHTML2StyleCleaner::illegalCSSProperties())
        EXPECT_TRUE(VKTQHTML2StyleCleaner::isIllegal(name)) << name.toStdString();
    // The loop above would pass for an empty list too, so the length is checked on its own. The
    // inline cases below take out seven names: position, display, top, left, right, bottom and
    // z-index.
    EXPECT_EQ(VKTQHTML2StyleCleaner::illegalCSSProperties().size(), 7);
    // The names are compared with their case: "Display" and "POSITION" count as legal here,
    // although the inline case with "Display: none" loses that property. Folding the case is
    // therefore not the work of isIllegal. The empty name is legal as well.
    for (const char16_t *legal : { u"Display", u"margin-left", u"POSITION", u"float", u"" })
        EXPECT_FALSE(VKTQHTML2StyleCleaner::isIllegal(QStringView(legal)));
}

TEST(QHTML2StyleCleaner, InlineStyles)
{
    const struct
    {
        const char16_t *element;
        const char16_t *cleaned;
    } cases[] = {
        { u"<p id=x style=\"position: absolute\">a</p>", u"<p id=\"x\">a</p>" },
        { u"<p id=x style=\"position: absolute; color: red\">a</p>",
          u"<p id=\"x\" style=\"color: red;\">a</p>" },
        { u"<p id=x style=\"display:none;top:0;left:1px;right:2px;bottom:3px;z-index:4\">a</p>",
          u"<p id=\"x\">a</p>" },
        // CSS reads property names without case: "Display" in a style is display.
        { u"<p id=x style=\"Display: none; margin-left: 2px\">a</p>",
          u"<p id=\"x\" style=\"margin-left: 2px;\">a</p>" },
        { u"<p id=x style=\"color:red\">a</p>", u"<p id=\"x\" style=\"color:red\">a</p>" },
        { u"<p id=x style=\"\">a</p>", u"<p id=\"x\">a</p>" },
        { u"<p id=x>a</p>", u"<p id=\"x\">a</p>" },
        { u"<span id=x style='font-family:\"inherit\"; top: 0'>a</span>",
          u"<span id=\"x\" style=\"font-family: &quot;inherit&quot;;\">a</span>" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.element).toStdString());
        const auto document = HTMLParser::parseDocument(QString::fromUtf16(c.element));
        Element *element = document->getElementById(u"x"_s);
        VKTQHTML2StyleCleaner::removeIllegalCSSPropertiesFromNode(element);
        // The outer HTML is compared, not the attribute's value, because only the tag shows
        // whether an emptied style attribute is gone or merely blank.
        EXPECT_EQ(HTMLSerializer::outerHTML(element), QString::fromUtf16(c.cleaned));
    }

    // Any list of names; text nodes and no node are left alone.
    const auto document
        = HTMLParser::parseDocument(u"<p id=x style='white-space: pre-wrap; color: red'>a</p>"_s);
    Element *p = document->getElementById(u"x"_s);
    // The name "absent" does not occur in the style and must change nothing; only white-space
    // goes, and what is left is written anew as "color: red;".
    VKTQHTML2StyleCleaner::removeCSSPropertiesFromNode({ u"white-space"_s, u"absent"_s }, p);
    EXPECT_EQ(p->attribute(u"style"_s), u"color: red;"_s);
    // The first child is the text "a". No check follows this call or the next: they pass by
    // returning.
    VKTQHTML2StyleCleaner::removeIllegalCSSPropertiesFromNode(p->firstChild());
    VKTQHTML2StyleCleaner::removeIllegalCSSPropertiesFromNode(nullptr);

    // Works on a bare declaration, with no node or attribute around it: left and z-index go, and
    // the font shorthand between them stays in one piece.
    Platform::CSS::StyleDeclaration declaration
        = Platform::CSS::StyleDeclaration::parse(u"left: 0; font: 12px serif; z-index: 2"_s);
    VKTQHTML2StyleCleaner::removeIllegalCSSPropertiesFromStyleDeclaration(declaration);
    EXPECT_EQ(declaration.cssText(), u"font: 12px serif;"_s);
}

TEST(QHTML2StyleCleaner, HeadStyleSheets)
{
    // The font replacement depends on the spelling: font-family:"inherit" becomes vkt_invalidFont,
    // but with a space after the colon the quoted name stays. A sheet with no rule at all keeps
    // its text apart from that replacement, whereas one holding only at-rules ends up empty. A
    // style rule that loses its last property stays as "div { }", unlike the inline attribute,
    // which disappears.
    const struct
    {
        const char16_t *sheet;
        const char16_t *cleaned;
    } cases[] = {
        { u"@media print { p { color: blue } } p { display: block; color: red }",
          u"p { color: red; }" },
        { u"p { font-family:\"inherit\"; color: red } td { font-family:\"inherit\" }",
          u"p { font-family: vkt_invalidFont; color: red; } td { font-family: vkt_invalidFont; }" },
        { u"p { font-family: \"inherit\" }", u"p { font-family: \"inherit\"; }" },
        { u"/* no rules */ font-family:\"inherit\";",
          u"/* no rules */ font-family:vkt_invalidFont;" },
        { u"", u"" },
        { u"@font-face { font-family: x } @import url(a.css);", u"" },
        { u"div { position: fixed }", u"div { }" },
        { u"p { color: red } }} broken { x", u"p { color: red; }" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.sheet).toStdString());
        const auto document
            = HTMLParser::parseDocument(u"<html><head><style>"_s + QString::fromUtf16(c.sheet)
                                        + u"</style></head><body></body></html>"_s);
        VKTQHTML2StyleCleaner::removeIllegalCSSPropertiesFromDocumentHead(document->head());
        // The head's first element is the style element itself, so its inner HTML is the sheet's
        // text as the cleaner left it.
        EXPECT_EQ(HTMLSerializer::innerHTML(document->head()->firstElementChild()),
                  QString::fromUtf16(c.cleaned));
    }
}

TEST(QHTML2StyleCleaner, OnlyTheHeadsCSSSheetsAreRewritten)
{
    const auto document = HTMLParser::parseDocument(
        u"<html><head><style>p { top: 0 }</style><style type=text/plain>font-family:\"inherit\"; p "
        u"{ top: 0 }</style>"
        "</head><body><style>p { font-family:\"inherit\"; top: 0 }</style></body></html>"_s);
    Element *head = document->head();
    // The body is passed first, to the function meant for heads; the check on the third sheet
    // below shows that this call changed nothing in it.
    VKTQHTML2StyleCleaner::removeIllegalCSSPropertiesFromDocumentHead(document->body());
    VKTQHTML2StyleCleaner::removeIllegalCSSPropertiesFromDocumentHead(head);
    const QList<Element *> styles = document->getElementsByTagName(u"style"_s);
    // Document order puts the two head sheets first and the body's sheet last. The count must stop
    // the test when it is wrong, because the indexes 0 to 2 are used below.
    ASSERT_EQ(styles.size(), 3);
    EXPECT_EQ(HTMLSerializer::innerHTML(styles[0]), u"p { }"_s);
    // Not a CSS sheet: only the font family is replaced.
    EXPECT_EQ(HTMLSerializer::innerHTML(styles[1]), u"font-family:vkt_invalidFont; p { top: 0 }"_s);
    // Outside the head: untouched.
    EXPECT_EQ(HTMLSerializer::innerHTML(styles[2]), u"p { font-family:\"inherit\"; top: 0 }"_s);
    // A style element cleaned on its own gets no font-family replacement.
    VKTQHTML2StyleCleaner::removeIllegalCSSPropertiesFromStyleElement(styles[2]);
    EXPECT_EQ(HTMLSerializer::innerHTML(styles[2]), u"p { font-family: \"inherit\"; }"_s);
}

} // namespace
