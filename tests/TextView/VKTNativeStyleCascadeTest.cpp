// The style cascade of the master copy: one table of small documents, each with the range asked
// about and the style the page object gives for it (read back through VKTTextStyleInfo's
// reader, as the text web view does).

#include "TextView/VKTNativeStyleCascade.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/Range.h"
#include "Positions/VKTEncodedDOMRange+DOM.h"
#include "TextView/VKTNativeDocument.h"

#include "TestSupport/TavrelTest.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// One row of the table: the markup, the question and the answer in full. The styles stand in
// document order, one per run of text, and an empty list means that the answer must hold no style
// at all, as for a range that names no node or ends before it starts.
struct CascadeCase
{
    // Also the name of the generated test, so it has to be unique in the table and made of letters
    // and digits; GoogleTest rejects spaces and punctuation there.
    const char *name;
    // Goes between the body tags as it is. The id attributes matter: they are the numbers by which
    // the ranges name elements.
    QString body;
    // Each half is an element's id, the index of a text in it and an offset, with the end offset
    // exclusive: 1, 0, 0 to 1, 0, 2 is the "ab" of "abc" in element 1. With VKTNoTextNode as the
    // index, the offset counts the element's children instead, and id 0 is the body.
    VKTEncodedDOMRange range;
    // Per style of the answer: family, weight, italic, size, underline, alignment, colour.
    struct Expected
    {
        // The first name of the font-family list without its quotes, or Times where the markup
        // names none.
        QString family;
        // 400 unless an element such as b or strong makes it 700. A declared 950 does not parse
        // and leaves 400.
        int weight;
        // 1 for italic text, whether from an i element or from font-style, otherwise 0.
        int italic;
        // Counted in the page's pixels despite the key's name: 9pt is 9 * 4 / 3 = 12, and 1.5em
        // inside that is 18. An em refers to the size inherited from the parent, so 0.5em within
        // 20px gives 10.
        double pointSize;
        // Not simply inherited: a span with text-decoration none inside a u stays underlined,
        // while a u that carries the same declaration itself is not.
        bool underline;
        // 2 for centred text and 4 where no valid text-align applies; "middle" is no valid value
        // and leaves 4.
        int alignment;
        QString color;
        // The part of the asked range that this style covers. Asking from offset 1 of element 1 to
        // child 2 of the body gives 1 to 3 of "abc" and the whole of "de"; the empty third
        // paragraph lies behind the end and adds nothing.
        QJsonArray range;
    };
    QList<Expected> styles;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CascadeCase. Without it a failure would print the bytes of the structure instead of the case's
// name.
void PrintTo(const CascadeCase &c, std::ostream *out)
{
    *out << c.name;
}

// Holds no state of its own; it only ties the parameter type to the suite name, which TEST_P and
// INSTANTIATE_TEST_SUITE_P must both repeat.
class NativeStyleCascade : public ::testing::TestWithParam<CascadeCase>
{
};

TEST_P(NativeStyleCascade, GivesTheStyleOfEachText)
{
    const CascadeCase &c = GetParam();
    // The body carries no style here, so whatever a row does not declare comes from the cascade's
    // own defaults.
    VKTNativeDocument document(u"<html><head></head><body>"_s + c.body + u"</body></html>"_s);
    const QJsonArray styles
        = VKTNativeStyleCascade::styleInfoForEncodedDOMRange(document.document(), c.range)
              .value(u"styleInfos"_s)
              .toArray();
    // Has to be an assertion that ends the test: the loop reads both lists with the same index,
    // and a longer answer would run past the expected styles.
    ASSERT_EQ(styles.size(), c.styles.size());
    for (qsizetype i = 0; i < styles.size(); ++i) {
        const QJsonObject style = styles.at(i).toObject();
        const QJsonObject font = style.value(u"font"_s).toObject();
        const auto &expected = c.styles.at(i);
        EXPECT_EQ(font.value(u"family"_s).toString(), expected.family) << i;
        EXPECT_EQ(font.value(u"weight"_s).toInt(), expected.weight) << i;
        EXPECT_EQ(font.value(u"style"_s).toInt(), expected.italic) << i;
        EXPECT_DOUBLE_EQ(font.value(u"pointSize"_s).toDouble(), expected.pointSize) << i;
        EXPECT_EQ(style.value(u"underline"_s).toBool(), expected.underline) << i;
        EXPECT_EQ(style.value(u"paragraphStyle"_s).toObject().value(u"alignment"_s).toInt(),
                  expected.alignment)
            << i;
        const QJsonObject color = style.value(u"foregroundColor"_s).toObject();
        // Turning the fractions into #rrggbb text rounds them to 8 bits a channel, so tiny
        // differences in the doubles do not matter. The alpha value is not compared.
        const QString colorText
            = QColor::fromRgbF(color.value(u"red"_s).toDouble(), color.value(u"green"_s).toDouble(),
                               color.value(u"blue"_s).toDouble())
                  .name();
        EXPECT_EQ(colorText, expected.color) << i;
        // The answer keeps a list of ranges for each style, and the rows expect exactly one in it.
        // Two separate texts of equal style are therefore two styles here, as "abc" and "de" in
        // the row that ends between the body's children.
        EXPECT_EQ(style.value(u"encodedDOMRanges"_s).toArray(), QJsonArray { expected.range }) << i;
    }
}

// The second row shows most of the cascade at once. The paragraph gives 20px and centring to all
// four runs, b raises the weight for itself and the i within it, and i halves the size to 10 and
// turns red. The range starts at offset 1 of "ab" and ends at offset 1 of "gh", so the first and
// last runs are cut to 1 to 2 and 0 to 1, while the two between are whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, NativeStyleCascade,
    ::testing::Values(
        CascadeCase {
            "Defaults",
            u"<p id=\"1\">abc</p>"_s,
            VKTEncodedDOMRangeMake(1, 0, 0, 1, 0, 2),
            { { u"Times"_s, 400, 0, 12, false, 4, u"#000000"_s, { 1, 0, 0, 1, 0, 2 } } } },
        CascadeCase {
            "ElementsAndInlineStyleCascadeAndAreCutToTheRange",
            u"<p id=\"1\" style=\"text-align: center; font-family: 'DejaVu Sans', "
            "serif; font-size: 20px\">ab<b id=\"2\">cd<i id=\"3\" style=\"color: "
            "#ff0000; font-size: 0.5em\">ef</i></b><u id=\"4\">gh</u></p>"_s,
            VKTEncodedDOMRangeMake(1, 0, 1, 4, 0, 1),
            { { u"DejaVu Sans"_s, 400, 0, 20, false, 2, u"#000000"_s, { 1, 0, 1, 1, 0, 2 } },
              { u"DejaVu Sans"_s, 700, 0, 20, false, 2, u"#000000"_s, { 2, 0, 0, 2, 0, 2 } },
              { u"DejaVu Sans"_s, 700, 1, 10, false, 2, u"#ff0000"_s, { 3, 0, 0, 3, 0, 2 } },
              { u"DejaVu Sans"_s, 400, 0, 20, true, 2, u"#000000"_s, { 4, 0, 0, 4, 0, 1 } } } },
        CascadeCase {
            "ACaretGivesTheStyleAtIt",
            u"<p id=\"1\"><strong id=\"2\">ab</strong></p>"_s,
            VKTEncodedDOMRangeMake(2, 0, 1, 2, 0, 1),
            { { u"Times"_s, 700, 0, 12, false, 4, u"#000000"_s, { 2, 0, 1, 2, 0, 1 } } } },
        CascadeCase {
            "PointsAreFourThirdsOfAPixel",
            u"<p id=\"1\" style=\"font-size: 9pt\">ab<span id=\"2\" style=\"font-size: "
            "1.5em\">cd</span></p>"_s,
            VKTEncodedDOMRangeMake(1, 0, 0, 2, 0, 2),
            { { u"Times"_s, 400, 0, 12, false, 4, u"#000000"_s, { 1, 0, 0, 1, 0, 2 } },
              { u"Times"_s, 400, 0, 18, false, 4, u"#000000"_s, { 2, 0, 0, 2, 0, 2 } } } },
        CascadeCase {
            "ValuesThatDoNotParseAreSkipped",
            u"<p id=\"1\" style=\"font-weight: 950; font-size: NaNpx; color: "
            "rgb(1,2); text-align: middle; font-style: italic; unknown: 3\">ab</p>"_s,
            VKTEncodedDOMRangeMake(1, 0, 0, 1, 0, 2),
            { { u"Times"_s, 400, 1, 12, false, 4, u"#000000"_s, { 1, 0, 0, 1, 0, 2 } } } },
        CascadeCase {
            "AnUnderlineAroundCannotBeTakenAwayInside",
            u"<p id=\"1\"><u id=\"2\"><span id=\"3\" style=\"text-decoration: "
            "none\">ab</span></u><u id=\"4\" style=\"text-decoration: none\">cd</u></p>"_s,
            VKTEncodedDOMRangeMake(3, 0, 0, 4, 0, 2),
            { { u"Times"_s, 400, 0, 12, true, 4, u"#000000"_s, { 3, 0, 0, 3, 0, 2 } },
              { u"Times"_s, 400, 0, 12, false, 4, u"#000000"_s, { 4, 0, 0, 4, 0, 2 } } } },
        CascadeCase {
            "ARangeEndingBetweenTheBodysChildrenEndsWithTheChildBefore",
            u"<p id=\"1\">abc</p><p id=\"2\">de</p><p id=\"3\"></p>"_s,
            VKTEncodedDOMRangeMake(1, 0, 1, 0, VKTNoTextNode, 2),
            { { u"Times"_s, 400, 0, 12, false, 4, u"#000000"_s, { 1, 0, 1, 1, 0, 3 } },
              { u"Times"_s, 400, 0, 12, false, 4, u"#000000"_s, { 2, 0, 0, 2, 0, 2 } } } },
        CascadeCase {
            "ARangeStartingBetweenTheBodysChildrenStartsWithTheChildThere",
            u"<p id=\"1\">abc</p><p id=\"2\">de</p>"_s,
            VKTEncodedDOMRangeMake(0, VKTNoTextNode, 1, 2, 0, 1),
            { { u"Times"_s, 400, 0, 12, false, 4, u"#000000"_s, { 2, 0, 0, 2, 0, 1 } } } },
        CascadeCase { "ARangeThatNamesNoNodeGivesNothing",
                      u"<p id=\"1\">ab</p>"_s,
                      VKTEncodedDOMRangeMake(7, 0, 0, 7, 0, 1),
                      {} },
        CascadeCase { "AnEndBeforeTheStartGivesNothing",
                      u"<p id=\"1\">ab</p><p id=\"2\">cd</p>"_s,
                      VKTEncodedDOMRangeMake(2, 0, 0, 1, 0, 1),
                      {} }),
    [](const auto &info) { return std::string(info.param.name); });

// The default comes from the body alone: the paragraph's text is not looked at, and one style is
// expected although no range was given.
TEST(NativeStyleCascadeDefault, IsTheBodysStyleWithoutRanges)
{
    VKTNativeDocument document(
        u"<html><body style=\"font-size: 14pt\"><p id=\"1\">ab</p></body></html>"_s);
    const QJsonArray styles = VKTNativeStyleCascade::defaultStyleInfo(document.document())
                                  .value(u"styleInfos"_s)
                                  .toArray();
    ASSERT_EQ(styles.size(), 1);
    const QJsonObject style = styles.at(0).toObject();
    // 14 points are 18 2/3 of the page's pixels.
    EXPECT_DOUBLE_EQ(style.value(u"font"_s).toObject().value(u"pointSize"_s).toDouble(),
                     14.0 * 4 / 3);
    // No text was asked about, so there is no range to report.
    EXPECT_TRUE(style.value(u"encodedDOMRanges"_s).toArray().isEmpty());
}

// Where text typed at a caret goes: into the text there, or into an empty element, whose own
// style it takes; a caret that names no node has no style.
TEST(NativeStyleCascadeTextAt, IsTheStyleOfThePlaceTheTextGoesTo)
{
    // Element 2 takes its 20px from the paragraph and its weight from b. Elements 3 and 4 are both
    // empty and differ only in the declared size, which shows whether the size comes from the
    // element or from the default.
    VKTNativeDocument document(
        u"<html><body id=\"0\"><p id=\"1\" style=\"font-size: 20px\"><b id=\"2\">ab</b></p>"
        "<p id=\"3\" style=\"font-size: 20px\"></p><p id=\"4\"></p></body></html>"_s);
    const struct
    {
        const char *name;
        VKTEncodedDOMRange caret;
        // Size and weight of the single style expected; no value means that the answer must be
        // empty.
        std::optional<std::pair<double, int>> sizeAndWeight;
    } cases[] = {
        { "InAText", VKTEncodedDOMRangeMake(2, 0, 1, 2, 0, 1), std::pair(20.0, 700) },
        { "InAnEmptyBlock", VKTEncodedDOMRangeMake(3, VKTNoTextNode, 0, 3, VKTNoTextNode, 0),
          std::pair(20.0, 400) },
        { "InAnUnstyledEmptyBlock",
          VKTEncodedDOMRangeMake(4, VKTNoTextNode, 0, 4, VKTNoTextNode, 0), std::pair(12.0, 400) },
        { "InTheBody", VKTEncodedDOMRangeMake(0, VKTNoTextNode, 0, 0, VKTNoTextNode, 0),
          std::pair(12.0, 400) },
        { "NamingNoNode", VKTEncodedDOMRangeMake(9, VKTNoTextNode, 0, 9, VKTNoTextNode, 0),
          std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonArray styles
            = VKTNativeStyleCascade::styleInfoForTextAt(document.document(), c.caret)
                  .value(u"styleInfos"_s)
                  .toArray();
        // An empty answer has no style to read, so the case ends here.
        if (!c.sizeAndWeight) {
            EXPECT_TRUE(styles.isEmpty());
            continue;
        }
        ASSERT_EQ(styles.size(), 1);
        const QJsonObject font = styles.at(0).toObject().value(u"font"_s).toObject();
        EXPECT_EQ(font.value(u"pointSize"_s).toDouble(), c.sizeAndWeight->first);
        EXPECT_EQ(font.value(u"weight"_s).toInt(), c.sizeAndWeight->second);
    }
}

} // namespace

namespace {

struct MaskCase
{
    const char *name;
    QString body;
    VKTEncodedDOMRange range;
    // The bits of all examined nodes joined: a bold text followed by an italic one gives 1 | 2 =
    // 3, although no text is both.
    int mask;
};

void PrintTo(const MaskCase &c, std::ostream *out)
{
    *out << c.name;
}

class NativeStyleMask : public ::testing::TestWithParam<MaskCase>
{
};

TEST_P(NativeStyleMask, IsTheUnionOverTheExaminedNodes)
{
    VKTNativeDocument document(u"<html><body>"_s + GetParam().body + u"</body></html>"_s);
    // The mask is asked for with a live range, not an encoded one, so the encoded numbers are
    // looked up in this document first.
    const auto range = VKTDOMRangeFromEncodedDOMRange(&document.document(), GetParam().range);
    // A null range also gives mask 0, so without this check the rows that expect 0 would pass even
    // if their range had not been found.
    ASSERT_TRUE(range);
    EXPECT_EQ(VKTNativeStyleCascade::styleMaskForDOMRange(range.get()), GetParam().mask);
}

// Partly selected texts count in full: the second row takes only "b" and "c" and still gets both
// bits. In the third the range lies inside the u, yet the centring declared on the paragraph
// around it is in the mask.
INSTANTIATE_TEST_SUITE_P(
    Cases, NativeStyleMask,
    ::testing::Values(
        MaskCase { "PlainTextAddsNothing", u"<p id=\"1\">abc</p>"_s,
                   VKTEncodedDOMRangeMake(1, 0, 0, 1, 0, 2), 0 },
        MaskCase { "BoldThenItalic", u"<p id=\"1\"><b id=\"2\">ab</b><i id=\"3\">cd</i></p>"_s,
                   VKTEncodedDOMRangeMake(2, 0, 1, 3, 0, 1), 1 | 2 },
        MaskCase { "ACentredUnderlinedParagraph",
                   u"<p id=\"1\" style=\"text-align:center\"><u id=\"2\">ab</u></p>"_s,
                   VKTEncodedDOMRangeMake(2, 0, 0, 2, 0, 2), 16 | 4 },
        // The walk stops before the end container's next sibling.
        MaskCase { "TheEndsNextSiblingIsNotExamined",
                   u"<p id=\"1\"><span id=\"2\">ab</span><b id=\"3\">cd</b></p>"_s,
                   VKTEncodedDOMRangeMake(2, 0, 0, 2, 0, 2), 0 }),
    [](const auto &info) { return std::string(info.param.name); });

// A missing range is a valid question with the same answer as plain text.
TEST(NativeStyleMaskWithoutRange, IsZero)
{
    EXPECT_EQ(VKTNativeStyleCascade::styleMaskForDOMRange(nullptr), 0);
}

} // namespace
