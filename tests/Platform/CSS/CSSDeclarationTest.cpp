// Declaration blocks: what a parse keeps and how it writes it back (the inline styles the
// conversion reads, edits and stores), the shorthands of stored texts, the CSSOM edits, and
// text that is not CSS.

#include "Platform/CSS/StyleDeclaration.h"

#include "TestSupport/TavrelTest.h"

using namespace Platform::CSS;
using namespace Qt::StringLiterals;

namespace {

// One case: input is given to parse and cssText is the exact text the block must write. An empty
// cssText means that no declaration of the input was kept.
struct RoundTrip
{
    const char16_t *input;
    const char16_t *cssText;
};

// Each case is parsed, written and compared, and then the written text is parsed and written
// again. The second pass guards stored styles: a block that changed on each reading would drift
// every time a document is saved.
TEST(CSSDeclaration, ParseAndWriteBack)
{
    const RoundTrip cases[] = {
        { u"color: red", u"color: red;" },
        { u"  COLOR :red ;; font-family:  \"Times New Roman\" ,  serif ",
          u"color: red; font-family: \"Times New Roman\" , serif;" },
        { u"color: red !important; color: blue", u"color: red !important;" },
        { u"color: red; color: blue", u"color: blue;" },
        { u"color: red; background-color: rgb(1, 2, 3)",
          u"color: red; background-color: rgb(1, 2, 3);" },
        { u"color: /* note */ red", u"color: red;" },
        { u"color", u"" },
        { u"color:", u"" },
        { u": red; color: green", u"color: green;" },
        { u"color: red } p { color: blue", u"" },
        { u"color: red; width: calc(1px + (2px; height: 3px", u"color: red;" },
        { u"font-family: \"a;b\"; color: red", u"font-family: \"a;b\"; color: red;" },
        { u"c\\olor: red", u"color: red;" },
        { u"width: expression(alert(1)); color: red", u"width: expression(alert(1)); color: red;" },
        { u"background-image: url(\"javascript:alert(1)\")",
          u"background-image: url(\"javascript:alert(1)\");" },
        { u"background-image: url( a b ); color: red", u"color: red;" },
        { u"background-image: url(a(b)); color: red", u"color: red;" },
        { u"background-image: url( x.png )", u"background-image: url( x.png );" },
        { u"color: red /* unclosed", u"color: red;" },
        { u"--Custom: 1", u"--Custom: 1;" },
        { u"color: \"unclosed\n; color: blue", u"color: blue;" },
        // Text that would read differently once written back with more after it is dropped.
        { u"color: red; font-family: \"cut off", u"color: red;" },
        { u"color: red; background: url(cut", u"color: red;" },
        { u"color: red \\", u"" },
        { u"a\\:b: 1; color: red", u"a\\:b: 1; color: red;" },
        { u"color: a/**/b", u"color: a b;" },
    };
    for (const RoundTrip &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.input).toStdString());
        const StyleDeclaration declaration = StyleDeclaration::parse(QString::fromUtf16(c.input));
        // The whole text is compared, so order, spacing and the closing semicolon are checked too.
        EXPECT_EQ(declaration.cssText(), QString::fromUtf16(c.cssText));
        // What was written reads back as the same block.
        EXPECT_EQ(StyleDeclaration::parse(declaration.cssText()).cssText(), declaration.cssText());
    }
}

// One shorthand case. The longhands are the name and value pairs to look up after the parse; they
// may be a selection, as with the padding case, which asks for padding-left alone. An empty list
// leaves just cssText to be checked.
struct Expansion
{
    const char16_t *input;
    QList<QPair<QString, QString>> longhands;
    const char16_t *cssText;
};

// A shorthand is looked up through its longhands and written as a shorthand again when the
// longhands allow it. Both directions are tested on the same parsed block.
TEST(CSSDeclaration, ShorthandsExpandAndComeBack)
{
    // Setting margin-left to 5px after "margin: 1px" changes one side, and as left and right now
    // differ, all four values must be written: 1px 1px 1px 5px. Two margin longhands alone do not
    // make up a margin and stay as they are. A font needs both size and family, so "font: bold"
    // and "font: 12px" give nothing, and a fifth margin value voids the declaration. "list-style:
    // square inside" comes back as "inside square", since writing follows a fixed order and not
    // that of the input. An important margin also holds against a later margin-top.
    const Expansion cases[] = {
        { u"margin: 0pt",
          { { u"margin-top"_s, u"0pt"_s }, { u"margin-left"_s, u"0pt"_s } },
          u"margin: 0pt;" },
        { u"margin: 1px 2px",
          { { u"margin-top"_s, u"1px"_s },
            { u"margin-right"_s, u"2px"_s },
            { u"margin-bottom"_s, u"1px"_s },
            { u"margin-left"_s, u"2px"_s } },
          u"margin: 1px 2px;" },
        { u"padding: 1px 2px 3px 4px",
          { { u"padding-left"_s, u"4px"_s } },
          u"padding: 1px 2px 3px 4px;" },
        { u"margin: 1px; margin-left: 5px",
          { { u"margin-left"_s, u"5px"_s } },
          u"margin: 1px 1px 1px 5px;" },
        { u"margin-top: 0pt; margin-bottom: 0pt;",
          { { u"margin-top"_s, u"0pt"_s }, { u"margin-bottom"_s, u"0pt"_s } },
          u"margin-top: 0pt; margin-bottom: 0pt;" },
        { u"margin: 1px 2px 3px 4px 5px", {}, u"" },
        { u"font: italic bold 12px/1.5 Arial, sans-serif",
          { { u"font-style"_s, u"italic"_s },
            { u"font-variant"_s, u"normal"_s },
            { u"font-weight"_s, u"bold"_s },
            { u"font-size"_s, u"12px"_s },
            { u"line-height"_s, u"1.5"_s },
            { u"font-family"_s, u"Arial, sans-serif"_s } },
          u"font: italic bold 12px/1.5 Arial, sans-serif;" },
        { u"font: 10pt \"Lucida Grande\"",
          { { u"font-size"_s, u"10pt"_s },
            { u"line-height"_s, u"normal"_s },
            { u"font-family"_s, u"\"Lucida Grande\""_s } },
          u"font: 10pt \"Lucida Grande\";" },
        { u"font: bold", {}, u"" },
        { u"font: 12px", {}, u"" },
        { u"text-decoration: underline",
          { { u"text-decoration-line"_s, u"underline"_s },
            { u"text-decoration-style"_s, u"solid"_s },
            { u"text-decoration-color"_s, u"currentcolor"_s } },
          u"text-decoration: underline;" },
        { u"text-decoration: line-through underline red",
          { { u"text-decoration-line"_s, u"line-through underline"_s },
            { u"text-decoration-color"_s, u"red"_s } },
          u"text-decoration: line-through underline red;" },
        { u"list-style: none",
          { { u"list-style-type"_s, u"none"_s }, { u"list-style-image"_s, u"none"_s } },
          u"list-style: none;" },
        { u"list-style: square inside",
          { { u"list-style-type"_s, u"square"_s }, { u"list-style-position"_s, u"inside"_s } },
          u"list-style: inside square;" },
        { u"list-style-type:none;",
          { { u"list-style-type"_s, u"none"_s } },
          u"list-style-type: none;" },
        { u"margin: inherit", { { u"margin-right"_s, u"inherit"_s } }, u"margin: inherit;" },
        { u"margin: 1px !important; margin-top: 2px",
          { { u"margin-top"_s, u"1px"_s } },
          u"margin: 1px !important;" },
    };
    for (const Expansion &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.input).toStdString());
        const StyleDeclaration declaration = StyleDeclaration::parse(QString::fromUtf16(c.input));
        // The trace shows only the input, so the failing longhand's name is added to the message.
        for (const auto &[name, value] : c.longhands)
            EXPECT_EQ(declaration.getPropertyValue(name), value) << name.toStdString();
        EXPECT_EQ(declaration.cssText(), QString::fromUtf16(c.cssText));
    }
}

// The steps share one declaration and build on each other, so moving a step changes what the later
// expectations see.
TEST(CSSDeclaration, EditsInPlaceAndRemovesLonghandsOfAShorthand)
{
    StyleDeclaration declaration
        = StyleDeclaration::parse(u"color: red; position: absolute; margin: 0px"_s);
    // The margin counts as its four sides: color, position and four margins make 6. An index past
    // the end gives an empty string.
    EXPECT_EQ(declaration.length(), 6);
    EXPECT_EQ(declaration.item(1), u"position"_s);
    EXPECT_EQ(declaration.item(9), u""_s);
    EXPECT_EQ(declaration.getPropertyValue(u"margin"), u"0px"_s);

    // A property that is already there keeps its place, so color stays first, and a new one goes
    // to the end. Names are taken without regard to case: "Text-Decoration" is written in lower
    // case.
    declaration.setProperty(u"color", u"blue");
    declaration.setProperty(u"Text-Decoration", u"line-through");
    EXPECT_EQ(declaration.cssText(),
              u"color: blue; position: absolute; margin: 0px; text-decoration: line-through;"_s);

    // Removal returns the old value, which is empty the second time because nothing is left to
    // remove. Removing margin takes away all four sides and returns the value they had as a
    // shorthand.
    EXPECT_EQ(declaration.removeProperty(u"position"), u"absolute"_s);
    EXPECT_EQ(declaration.removeProperty(u"position"), u""_s);
    EXPECT_EQ(declaration.removeProperty(u"margin"), u"0px"_s);
    EXPECT_EQ(declaration.cssText(), u"color: blue; text-decoration: line-through;"_s);

    // Only one longhand left: written as a longhand, no shorthand value.
    declaration.setProperty(u"margin", u"1px");
    // Three of the four sides remain, so margin has no value to give, while margin-top still
    // answers 1px.
    declaration.removeProperty(u"margin-left");
    EXPECT_EQ(declaration.getPropertyValue(u"margin"), u""_s);
    EXPECT_EQ(declaration.getPropertyValue(u"margin-top"), u"1px"_s);

    // An empty value removes; an unreadable one changes nothing; priority is never set.
    declaration.setProperty(u"color", u"");
    EXPECT_EQ(declaration.getPropertyValue(u"color"), u""_s);
    // The value must be readable as a single value to its end. A semicolon or a stray brace makes
    // the call do nothing, so neither the 1px nor the position behind it gets in.
    declaration.setProperty(u"width", u"1px; position: fixed");
    declaration.setProperty(u"width", u"1px }");
    EXPECT_EQ(declaration.getPropertyValue(u"width"), u""_s);
    StyleDeclaration important = StyleDeclaration::parse(u"color: red !important"_s);
    EXPECT_EQ(important.getPropertyPriority(u"color"), u"important"_s);
    // Setting a value replaces the priority along with it: the red was important, the green is
    // not.
    important.setProperty(u"color", u"green");
    EXPECT_EQ(important.getPropertyPriority(u"color"), u""_s);
    EXPECT_EQ(important.cssText(), u"color: green;"_s);
}

// Very long or broken inputs must come to an end without exhausting the stack, and declarations
// that can still be told apart must survive.
TEST(CSSDeclaration, HostileTextEndsAndKeepsWhatCanBeRead)
{
    const QString huge = u"width: "_s + QString(200000, u'9') + u"px; color: red"_s;
    EXPECT_EQ(StyleDeclaration::parse(huge).getPropertyValue(u"color"), u"red"_s);
    // The parentheses are not closed, so the colon and the colour lie inside them and no
    // declaration is found.
    const QString opened = QString(100000, u'(') + u"color: red"_s;
    EXPECT_TRUE(StyleDeclaration::parse(opened).isEmpty());
    // The stray braces spoil only the text up to the first semicolon; the colour after it is read
    // normally.
    const QString braces = QString(100000, u'}') + u";color: red"_s;
    EXPECT_EQ(StyleDeclaration::parse(braces).cssText(), u"color: red;"_s);
    const QString escapes = u"color: "_s + QString(50000, u'\\');
    // The result is not compared; the line asks only that parsing and writing 50000 backslashes
    // come to an end.
    StyleDeclaration::parse(escapes).cssText();
    // The escapes name code point zero and the one just above the Unicode maximum of 10FFFF.
    // Neither may void its declaration, so both count.
    EXPECT_EQ(StyleDeclaration::parse(u"color: \\0 red; font-family: \\110000"_s).length(), 2);
}

} // namespace
