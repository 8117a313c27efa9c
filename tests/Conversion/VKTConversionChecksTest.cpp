// The checks of a conversion: word-by-word comparison of plain and attributed strings, the
// mapping of QHTML1 positions to QHTML2, and the comparison of the two HTML texts as loaded.

#include "Conversion/VKTHTMLStringComparisonHelper.h"
#include "Conversion/VKTQHTMLPlainTextMapping.h"
#include "Conversion/VKTStringComparisonHelpers.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/ParagraphStyle.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Shell/VKTConstants.h"
#include "TextView/VKTNativeTextLoader.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

// EXPECT_TRUE does not end the function, so after a failed load the table is still returned and
// the caller's own assertions have to stop the test. A new loader per call keeps tables
// independent of each other.
std::shared_ptr<VKTTextLookupTable> tableOf(const QString &html, VKTTextLookupTableType type)
{
    VKTNativeTextLoader loader;
    // The type applies to the next load, so it has to be set before loadHTMLString.
    loader.setLookupTableTypeForNextLoad(type);
    EXPECT_TRUE(loader.loadHTMLString(html)) << qPrintable(html);
    return loader.lookupTable();
}

// Plain markup without doctype, ids or style. Runs of spaces still count in the EDR table made
// from it: the mapping tests below take the b of "a  b" to be at 3.
QString qhtml1(const QString &body)
{
    return u"<html><body>"_s + body + u"</body></html>"_s;
}

// The pre-wrap style keeps runs of spaces as written, so expected positions can be counted
// straight from the literals. The body takes id 0, and the bodies passed in number their elements
// from 1.
QString qhtml2(const QString &body)
{
    return u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"/></head><body id=\"0\" "
           "style=\"white-space: pre-wrap;\">"_s
        + body + u"</body></html>"_s;
}

} // namespace

TEST(PlainTextComparison, WordsAreComparedIgnoringWhiteSpace)
{
    struct Case
    {
        const char *name;
        QString qhtml1;
        QString qhtml2;
        bool ignoringWhitespace;
        bool equal;
        // Counted in the QHTML1 text: for "abcd" against "ab ce" it is 3, the d, although the e
        // that differs from it is at 4 in QHTML2. Equal cases carry a 0 that is not checked.
        qint64 position;
    };
    // Compared literally, "a b" and "a  b" part at 2, where b meets the second space. When white
    // space is ignored, pieces are joined until they make up the QHTML1 word, so "a b cd" gives
    // "abcd". If a whole word fails, the position is the end of the word before it: in "ab cd ef"
    // that is 5, although "ef" starts at 6, and in "ab cd" against "ab" it is 2.
    const QList<Case> cases {
        { "one space against two, ignoring", u"a b"_s, u"a  b"_s, true, true, 0 },
        { "one space against two, literally", u"a b"_s, u"a  b"_s, false, false, 2 },
        { "a word split in two", u"abc d"_s, u"ab c d"_s, true, true, 0 },
        { "a word split in three", u"abcd"_s, u"a b cd"_s, true, true, 0 },
        { "a split that does not add up", u"abcd"_s, u"ab ce"_s, true, false, 3 },
        { "the third word differs", u"ab cd ef"_s, u"ab cd eg"_s, true, false, 5 },
        { "fewer QHTML2 words", u"ab cd"_s, u"ab"_s, true, false, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that a difference from one case cannot be taken for the
        // result of the next.
        std::optional<VKTStringDifference> difference;
        EXPECT_EQ(VKTPlainTextComparisonHelper::compareQHTML1PlainTextString(
                      c.qhtml1, c.qhtml2, c.ignoringWhitespace, &difference),
                  c.equal);
        EXPECT_EQ(difference.has_value(), !c.equal);
        if (difference)
            EXPECT_EQ(difference->position(), c.position);
    }
    // Two QHTML1 words joined into one: the difference says why and where.
    std::optional<VKTStringDifference> difference;
    // A split QHTML1 word is accepted but joined words are not: "four" and "five" were separate in
    // QHTML1, so "fourfive" has lost a space that mattered.
    EXPECT_FALSE(VKTPlainTextComparisonHelper::compareQHTML1PlainTextString(
        u"one two three four five six"_s, u"one two three fourfive six"_s, true, &difference));
    ASSERT_TRUE(difference);
    EXPECT_EQ(difference->userInfo().value(u"Likely failure reason"_s).toString(),
              u"Missing whitespace"_s);
    // The context holds QHTML1 words, which is why "four" and "five" stand apart here: two words
    // before the failing one, that word, and the one after it.
    EXPECT_EQ(difference->userInfo().value(u"Context"_s).toStringList(),
              (QStringList { u"two"_s, u"three"_s, u"four"_s, u"five"_s }));
    // "four" starts at 14, so 15 lies inside the word and not at the end of the word before,
    // unlike the plain mismatches in the table above.
    EXPECT_EQ(difference->position(), 15);
}

// The attributed comparison is more lenient about length than the plain one: a QHTML2 text that
// merely ends early counts as equal here, while the plain table above expects a difference for "ab
// cd" against "ab".
TEST(PlainTextComparison, AttributedWordsCompareWithTheirFormatting)
{
    using Platform::AttributedString;
    // The value is a simple string and not a font, which is enough because these cases depend on
    // whether both sides carry the same attribute.
    const Platform::TextAttributes bold { { u"VKTStyle.font"_s, u"bold"_s } };
    // Appends the runs in order, each with its own attributes, so a word can be split over runs or
    // a space can have formatting different from its neighbours.
    const auto make = [](const QList<std::pair<QString, Platform::TextAttributes>> &runs) {
        AttributedString string;
        for (const auto &[text, attributes] : runs)
            string.append(AttributedString(text, attributes));
        return string;
    };
    // Shared by all the calls below, so it is read only right after a call that has to fail.
    std::optional<VKTAttributedStringDifference> difference;
    // White space, and a split word, are no difference when ignored.
    EXPECT_TRUE(VKTAttributedStringComparisonHelper::compareQHTML1AttributedString(
        make({ { u"a "_s, {} }, { u"bc"_s, bold } }),
        make({ { u"a  "_s, {} }, { u"b"_s, bold }, { u" "_s, {} }, { u"c"_s, bold } }),
        VKTHTMLStringCompareIgnoringWhitespace, &difference));
    // A word that lost its formatting is.
    EXPECT_FALSE(VKTAttributedStringComparisonHelper::compareQHTML1AttributedString(
        make({ { u"a "_s, {} }, { u"bc"_s, bold } }), make({ { u"a bc"_s, {} } }),
        VKTHTMLStringCompareIgnoringWhitespace, &difference));
    ASSERT_TRUE(difference);
    // The end of "a", the word before the failing one; "bc" itself starts at 2.
    EXPECT_EQ(difference->position(), 1);
    // Fewer QHTML2 words end as equal once the QHTML1 words reach their number.
    EXPECT_TRUE(VKTAttributedStringComparisonHelper::compareQHTML1AttributedString(
        make({ { u"a b c"_s, {} } }), make({ { u"a b"_s, {} } }),
        VKTHTMLStringCompareIgnoringWhitespace, &difference));
    // Paragraph indents count unless reset.
    Platform::ParagraphStyle indented;
    indented.setHeadIndent(20);
    // Both strings carry a paragraph style, so what differs is the head indent, 20 against the
    // default, and not the presence of the attribute.
    const AttributedString withIndent(
        u"a"_s, { { Platform::ParagraphStyleAttributeName, QVariant::fromValue(indented) } });
    const AttributedString withoutIndent(u"a"_s,
                                         { { Platform::ParagraphStyleAttributeName,
                                             QVariant::fromValue(Platform::ParagraphStyle()) } });
    // With options 0 the indent counts. The next call passes the same two strings with the
    // resetting option, so the changed result can come only from that option.
    EXPECT_FALSE(VKTAttributedStringComparisonHelper::compareQHTML1AttributedString(
        withIndent, withoutIndent, 0, &difference));
    EXPECT_TRUE(VKTAttributedStringComparisonHelper::compareQHTML1AttributedString(
        withIndent, withoutIndent, VKTHTMLStringCompareResettingParagraphAttributes, &difference));
    // A QHTML1 word of a list paragraph that QHTML2 lacks (a phantom entry) is passed over on
    // the second try; a word of no paragraph is not.
    const Platform::TextAttributes inList { { Platform::ParagraphStyleAttributeName,
                                              QVariant::fromValue(Platform::ParagraphStyle()) } };
    // Both sides have three words. The bullet fails against a; once it is passed over, a and b
    // find their partners and the result is equal, although c is left without one.
    EXPECT_TRUE(VKTAttributedStringComparisonHelper::compareQHTML1AttributedString(
        make({ { u"\u2022 a b"_s, inList } }), make({ { u"a b c"_s, inList } }),
        VKTHTMLStringCompareIgnoringWhitespace, &difference));
    // The same words without a paragraph style: the bullet is not passed over, and the difference
    // is at 0 because no word comes before it.
    EXPECT_FALSE(VKTAttributedStringComparisonHelper::compareQHTML1AttributedString(
        make({ { u"\u2022 a b"_s, {} } }), make({ { u"a b c"_s, {} } }),
        VKTHTMLStringCompareIgnoringWhitespace, &difference));
    ASSERT_TRUE(difference);
    EXPECT_EQ(difference->position(), 0);
}

TEST(PlainTextMapping, QHTML1RangesMapAcrossChangedWhiteSpace)
{
    struct Case
    {
        const char *name;
        QString qhtml1Text;
        QString qhtml2Body;
        VKTNaturalRange range;
        VKTNaturalRange expected;
        bool changed;
    };
    // In the first case b moves from 3 to 2: without white space it is at 1 in both texts, and the
    // single QHTML2 space before it adds 1. A range of nothing but white space that QHTML2 lacks
    // cannot become empty, so it takes in a neighbour: the b at 1 to its right, or, at the end of
    // the text, the b at 1 to its left. The empty range two spaces into a run of three stays two
    // spaces in, at 3, where the shorter run ends.
    const QList<Case> cases {
        { "a letter after two spaces that became one",
          u"a  b"_s,
          u"<p id=\"1\"><span id=\"2\">a b</span></p>"_s,
          { 3, 1 },
          { 2, 1 },
          false },
        { "two leading spaces where QHTML2 has one",
          u"a  bc"_s,
          u"<p id=\"1\"><span id=\"2\">a bc</span></p>"_s,
          { 1, 4 },
          { 1, 3 },
          false },
        { "white space only where QHTML2 has none widens to the right",
          u"a  b"_s,
          u"<p id=\"1\"><span id=\"2\">ab</span></p>"_s,
          { 1, 2 },
          { 1, 1 },
          false },
        { "white space only at the end widens to the left",
          u"ab  "_s,
          u"<p id=\"1\"><span id=\"2\">ab</span></p>"_s,
          { 2, 2 },
          { 1, 1 },
          false },
        { "an empty range inside a shorter run",
          u"a   b"_s,
          u"<p id=\"1\"><span id=\"2\">a  b</span></p>"_s,
          { 3, 0 },
          { 3, 0 },
          false },
        { "a rule before the range shifts it",
          u"a b"_s,
          u"<p id=\"1\"><span id=\"2\">a</span></p><hr id=\"3\"/><p id=\"4\"><span "
          "id=\"5\">b</span></p>"_s,
          { 2, 1 },
          { 0, 0 },
          false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto table1
            = tableOf(qhtml1(u"<p>"_s + c.qhtml1Text + u"</p>"_s), VKTTextLookupTableTypeEDR);
        // The cast is unchecked and relies on the HTML table type requested in the same call. A
        // null pointer stays null through it, so the assertion below still catches a missing
        // table.
        const auto table2 = std::static_pointer_cast<VKTHTMLLookupTable>(
            tableOf(qhtml2(c.qhtml2Body), VKTTextLookupTableTypeHTML));
        ASSERT_TRUE(table1 && table2);
        Platform::Error error;
        const auto mapping = VKTQHTMLPlainTextMapping::mapping(table1, table2, {}, &error);
        ASSERT_TRUE(mapping) << qPrintable(error.localizedDescription());
        bool changed = false;
        const VKTTextLocator locator
            = mapping->QHTML2LocatorForQHTML1Locator(VKTQHTML1TextLocator(c.range), &changed);
        // An expected length of 0 for a range that is not empty marks the rule case, whose { 0, 0
        // } is not a real expectation. The empty-range case has a length of 0 on both sides and so
        // takes the exact check.
        if (c.expected.length == 0 && c.range.length > 0) {
            // The rule case: the letter lands after the rule's positions and keeps its text.
            EXPECT_EQ(table2->substringWithNaturalRange(locator.naturalRange()), u"b"_s);
            // In QHTML1 the b is at 2; anything above that shows that the rule takes up positions
            // of its own in QHTML2.
            EXPECT_GT(locator.naturalRange().location, 2u);
        } else {
            EXPECT_EQ(locator.naturalRange().location, c.expected.location);
            EXPECT_EQ(locator.naturalRange().length, c.expected.length);
        }
        EXPECT_EQ(changed, c.changed);
    }
}

// The x and the box character are different text, not white space, so the mapping has to be told
// where the input elements are on both sides.
TEST(PlainTextMapping, InputElementsAndRulesChangeTheText)
{
    // QHTML1 "ab[x]cd" with an input element showing "x" at code unit 2; QHTML2 shows "ab☑cd"
    // with its replacement at 2.
    const auto table1 = tableOf(qhtml1(u"<p>abxcd</p>"_s), VKTTextLookupTableTypeEDR);
    const auto table2 = std::static_pointer_cast<VKTHTMLLookupTable>(tableOf(
        qhtml2(u"<p id=\"1\"><span id=\"2\">ab\u2611cd</span></p>"_s), VKTTextLookupTableTypeHTML));
    Platform::Error error;
    // The first list holds the QHTML1 ranges of the input elements, the second the QHTML2 ranges.
    // Both are one code unit long, so positions after the input do not shift.
    const auto mapping = VKTQHTMLPlainTextMapping::mapping(
        table1, table2, { { Platform::Range(2, 1) }, { Platform::Range(2, 1) } }, &error);
    ASSERT_TRUE(mapping) << qPrintable(error.localizedDescription());
    struct Case
    {
        const char *name;
        VKTNaturalRange range;
        VKTNaturalRange expected;
        bool changed;
    };
    // Touching the input is not crossing it: { 0, 2 } ends where the input starts and { 3, 2 }
    // starts where it ends, and neither is reported as changed. { 1, 3 } covers b, the input and
    // c; it maps to the same numbers, so the flag is the only sign that its text differs.
    const QList<Case> cases {
        { "before the input", { 0, 2 }, { 0, 2 }, false },
        { "after the input", { 3, 2 }, { 3, 2 }, false },
        { "across the input", { 1, 3 }, { 1, 3 }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool changed = false;
        const VKTTextLocator locator
            = mapping->QHTML2LocatorForQHTML1Locator(VKTQHTML1TextLocator(c.range), &changed);
        EXPECT_EQ(locator.naturalRange().location, c.expected.location);
        EXPECT_EQ(locator.naturalRange().length, c.expected.length);
        EXPECT_EQ(changed, c.changed);
    }

    // A rule inside the range widens it over the rule and says so.
    const auto ruled = std::static_pointer_cast<VKTHTMLLookupTable>(
        tableOf(qhtml2(u"<p id=\"1\"><span id=\"2\">a</span></p><hr id=\"3\"/><p id=\"4\">"
                       "<span id=\"5\">b</span></p>"_s),
                VKTTextLookupTableTypeHTML));
    // The same two paragraphs without the rule, so the whole QHTML1 text has to map onto a longer
    // QHTML2 text.
    const auto plain = tableOf(qhtml1(u"<p>a</p><p>b</p>"_s), VKTTextLookupTableTypeEDR);
    const auto ruledMapping = VKTQHTMLPlainTextMapping::mapping(plain, ruled, {}, &error);
    ASSERT_TRUE(ruledMapping) << qPrintable(error.localizedDescription());
    bool changed = false;
    const VKTTextLocator whole = ruledMapping->QHTML2LocatorForQHTML1Locator(
        VKTQHTML1TextLocator(VKTNaturalRange { 0, plain->naturalLength() }), &changed);
    EXPECT_TRUE(changed);
    // The full QHTML2 length is reached only if the rule's own positions are part of the range.
    EXPECT_EQ(whole.naturalRange().length, ruled->naturalLength());
}

// Compression takes out the QHTML1 white space before an index; decompression adds back the
// QHTML2 white space the index passes, each range whole (left alignment stops before a range
// that starts at the index, right alignment passes it). Every index of texts with runs of white
// space of different lengths, against the sets themselves.
TEST(PlainTextMapping, CompressionAndDecompressionFollowTheWhiteSpace)
{
    // Both texts hold the words ab, c, d, ef and g, but the runs between them differ in length in
    // both directions, and one text has white space at its start, the other at its end.
    const auto table1 = tableOf(qhtml1(u"<p>  ab   c d    ef g</p>"_s), VKTTextLookupTableTypeEDR);
    const auto table2 = std::static_pointer_cast<VKTHTMLLookupTable>(
        tableOf(qhtml2(u"<p id=\"1\"><span id=\"2\">ab c  d ef   g </span></p>"_s),
                VKTTextLookupTableTypeHTML));
    Platform::Error error;
    const auto mapping = VKTQHTMLPlainTextMapping::mapping(table1, table2, {}, &error);
    ASSERT_TRUE(mapping) << qPrintable(error.localizedDescription());
    // Guards the loop below: with few or no white space ranges the index checks would pass without
    // testing much.
    ASSERT_GE(mapping->whitespaceIndexes1().ranges().size(), 4);
    ASSERT_GE(mapping->whitespaceIndexes2().ranges().size(), 4);
    // Recomputes the expected index by simple addition. It compares the moved result, not the
    // original index, with each range, and so needs the ranges in ascending order. In "ab c  d",
    // index 2 stays 2 when left aligned and becomes 3, the c, when right aligned; index 3 becomes
    // 4 on the left and 6, the d, on the right.
    const auto decompressed = [&](qint64 index, bool right) {
        qint64 result = index;
        for (const Platform::Range &range : mapping->whitespaceIndexes2().ranges()) {
            if (right ? result < range.location : result <= range.location)
                break;
            result += range.length;
        }
        return result;
    };
    // Runs to one past the end position, so an index outside the text is covered too. The cast
    // keeps the comparison signed.
    for (qint64 index = 0; index <= qint64(table1->naturalLength()) + 1; ++index) {
        SCOPED_TRACE(index);
        // The count covers the indexes before this one, so white space at the index itself is not
        // taken off.
        EXPECT_EQ(
            mapping->compressNaturalIndex(index),
            index - mapping->whitespaceIndexes1().countOfIndexesInRange(Platform::Range(0, index)));
        EXPECT_EQ(mapping->decompressNaturalIndex(index, false), decompressed(index, false));
        EXPECT_EQ(mapping->decompressNaturalIndex(index, true), decompressed(index, true));
    }
}

TEST(PlainTextMapping, OnlyTextsThatDifferInWhiteSpaceMap)
{
    const auto table2 = std::static_pointer_cast<VKTHTMLLookupTable>(
        tableOf(qhtml2(u"<p id=\"1\"><span id=\"2\">Caf\u00E9 au lait</span></p>"_s),
                VKTTextLookupTableTypeHTML));
    Platform::Error error;
    // The accent is a separate code unit here and part of the letter in QHTML2, and a line break
    // stands where QHTML2 has a space. Neither stops the mapping.
    EXPECT_TRUE(VKTQHTMLPlainTextMapping::mapping(
        tableOf(qhtml1(u"<p>Cafe\u0301   au\nlait</p>"_s), VKTTextLookupTableTypeEDR), table2, {},
        &error));
    // A missing accent makes a different word, so no mapping is returned and the error is filled
    // instead.
    EXPECT_FALSE(VKTQHTMLPlainTextMapping::mapping(
        tableOf(qhtml1(u"<p>Cafe au lait</p>"_s), VKTTextLookupTableTypeEDR), table2, {}, &error));
    EXPECT_EQ(error.code(), 138);
    EXPECT_EQ(error.localizedDescription(), u"Unable to create mapping for locators."_s);
}

TEST(HTMLStringComparisonTest, ConversionsThatKeepTheTextAreEqual)
{
    VKTHTMLStringComparisonHelper helper;
    Platform::Error error;
    // Markup and white space differ, the words do not.
    EXPECT_TRUE(helper.compareQHTML1String(
        qhtml1(u"<p><font color=red>Hello</font><span>\n   world</span></p>"_s),
        qhtml2(u"<p id=\"1\"><span id=\"2\" style=\"color: red;\">Hello</span><span id=\"3\"> "
               "world</span></p>"_s),
        25, {}, &error))
        << qPrintable(error.localizedDescription());
    // A rule only QHTML2 has is not a difference.
    EXPECT_TRUE(helper.compareQHTML1String(
        qhtml1(u"<p>a</p><p>b</p>"_s),
        qhtml2(u"<p id=\"1\"><span id=\"2\">a</span></p><hr id=\"3\"/><p id=\"4\"><span "
               "id=\"5\">b</span></p>"_s),
        VKTHTMLStringComparePlainTextStrings | VKTHTMLStringCompareIgnoringWhitespace, {}, &error))
        << qPrintable(error.localizedDescription());
}

TEST(HTMLStringComparisonTest, ADifferenceIsReportedByWhatFailed)
{
    VKTHTMLStringComparisonHelper helper;
    const QString source = qhtml1(u"<p><span>Hello </span><b>world</b></p>"_s);
    struct Case
    {
        const char *name;
        QString converted;
        quint64 options;
        QString description;
        bool plain;
        bool attributed;
    };
    // Options 9 and 10 select the plain and the attributed check, and 11 has the bits of both. The
    // wrong word is run with 9 and with 11 to show that the same texts yield one or two recorded
    // differences depending on the options. The lost bold leaves the words equal, so the
    // attributed check has to find it.
    const QList<Case> cases {
        { "a changed word, plain only",
          qhtml2(u"<p id=\"1\"><span id=\"2\">Hello </span><b id=\"3\">word</b></p>"_s), 9,
          u"Plain texts are not equal."_s, true, false },
        { "lost formatting, attributed only",
          qhtml2(u"<p id=\"1\"><span id=\"2\">Hello world</span></p>"_s), 10,
          u"Attributed strings are not equal."_s, false, true },
        { "a changed word, both",
          qhtml2(u"<p id=\"1\"><span id=\"2\">Hello </span><b id=\"3\">word</b></p>"_s), 11,
          u"Plain texts and attributed strings are not equal."_s, true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, since the checks below also expect keys to be absent.
        Platform::Error error;
        EXPECT_FALSE(helper.compareQHTML1String(source, c.converted, c.options, {}, &error));
        // The code is the same whichever check failed; the description and the two user info keys
        // tell them apart.
        EXPECT_EQ(error.code(), 154);
        EXPECT_EQ(error.localizedDescription(), c.description);
        EXPECT_EQ(error.userInfoValue(VKTPlainTextFirstDifferenceKey).isValid(), c.plain);
        EXPECT_EQ(error.userInfoValue(VKTAttributedStringFirstDifferenceKey).isValid(),
                  c.attributed);
    }
    // The same formatting written differently is equal.
    Platform::Error error;
    // A b element and a span with a bold font-weight load as the same formatting, so the
    // comparison goes by the resulting attributes and not by element names.
    EXPECT_TRUE(helper.compareQHTML1String(
        source,
        qhtml2(u"<p id=\"1\"><span id=\"2\">Hello </span><span id=\"3\" style=\"font-weight: "
               "bold;\">world</span></p>"_s),
        11, {}, &error))
        << qPrintable(error.localizedDescription());
}

// A tree read from the QHTML2 text already is loaded for that comparison only: one that ends
// early leaves no tree behind for the next (which would then compare another text's words).
TEST(HTMLStringComparisonTest, AHandedInTreeServesItsOwnComparisonOnly)
{
    const QString source = qhtml1(u"<p><span>Hello </span><b>world</b></p>"_s);
    const QString converted
        = qhtml2(u"<p id=\"1\"><span id=\"2\">Hello </span><b id=\"3\">world</b></p>"_s);
    const QString otherWords
        = qhtml2(u"<p id=\"1\"><span id=\"2\">Other </span><b id=\"3\">words</b></p>"_s);
    // One helper serves all the calls, because a tree left behind could only show in a later call
    // on the same object.
    VKTHTMLStringComparisonHelper helper;
    Platform::Error error;
    // The tree is what the comparison reads.
    helper.setQHTML2Tree(Platform::DOM::HTMLParser::parseDocument(converted));
    EXPECT_TRUE(helper.compareQHTML1String(source, converted, 11, {}, &error));
    helper.setQHTML2Tree(Platform::DOM::HTMLParser::parseDocument(otherWords));
    // Both strings are those of the successful call before, so the failure can come only from the
    // words in the tree.
    EXPECT_FALSE(helper.compareQHTML1String(source, converted, 11, {}, &error));
    // A comparison that stops before its QHTML2 side takes its tree with it.
    helper.setQHTML2Tree(Platform::DOM::HTMLParser::parseDocument(otherWords));
    EXPECT_FALSE(helper.compareQHTML1String(QString(), converted, 11, {}, &error));
    // No tree was handed in for this call, so the converted string itself has to be read. It would
    // fail if the tree with the other words had outlived the call before.
    EXPECT_TRUE(helper.compareQHTML1String(source, converted, 11, {}, &error))
        << qPrintable(error.localizedDescription());
}

// The tree read to look for text beside elements is handed out only for a text left as it was.
TEST(HTMLStringComparisonTest, TheWrappingHandsOutItsTreeOnlyForAnUnchangedText)
{
    struct Row
    {
        const char *what;
        QString html;
        bool unchanged;
    };
    // Text directly in the body is wrapped even when no element stands next to it, as the last row
    // shows.
    const Row rows[] = {
        { "text only inside elements", qhtml1(u"<p><b>often</b></p><p>we met</p>"_s), true },
        { "text beside an element", qhtml1(u"<p>we met <b>often</b></p>"_s), false },
        { "text right in the body", qhtml1(u"we met"_s), false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<Platform::DOM::Document> tree;
        const QString wrapped
            = VKTHTMLStringComparisonHelper::QHTML1StringWithTextBesideElementsWrapped(row.html,
                                                                                       &tree);
        EXPECT_EQ(wrapped == row.html, row.unchanged);
        // Ends the test on a mismatch; the tree is then compared only in the rows that expect one.
        ASSERT_EQ(bool(tree), row.unchanged);
        if (tree) {
            // Comparing the serialized forms with a new parse shows that the search for loose text
            // has not altered the tree it hands out.
            EXPECT_EQ(Platform::DOM::HTMLSerializer::outerHTML(tree.get()),
                      Platform::DOM::HTMLSerializer::outerHTML(
                          Platform::DOM::HTMLParser::parseDocument(row.html).get()));
        }
    }
}

TEST(HTMLStringComparisonTest, MissingStringsAndFailedLoads)
{
    VKTHTMLStringComparisonHelper helper;
    Platform::Error error;
    // A null string is the error here, not an empty one: the QHTML2 side has an empty body but is
    // a real string.
    EXPECT_FALSE(helper.compareQHTML1String(QString(), qhtml2(u""_s), 25, {}, &error));
    EXPECT_EQ(error.code(), 152);
    EXPECT_EQ(error.localizedDescription(), u"QHTML1/2 strings must not be nil."_s);
    // Failure is reported as a null string, so isNull is tested and not isEmpty, which would also
    // accept an empty result.
    EXPECT_TRUE(helper
                    .canonicalStringForHTMLString(QString(), 1, VKTTextLookupTableTypeHTML, {},
                                                  nullptr, &error)
                    .isNull());
    EXPECT_EQ(error.localizedDescription(), u"HTML string must not be nil."_s);

    // Replaces the load step with one that fails, so the retries can be counted without depending
    // on a text that really fails to load.
    class FailingLoads final : public VKTHTMLStringComparisonHelper
    {
    public:
        int loads = 0;

    protected:
        bool loadHTMLString(VKTNativeTextLoader &, const QString &) override
        {
            ++loads;
            return false;
        }
    };
    FailingLoads failing;
    // Has to exist before the comparison runs in order to capture the lines it logs.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    EXPECT_FALSE(failing.compareQHTML1String(qhtml1(u"a"_s), qhtml2(u""_s), 25, {}, &error));
    // Five tries for one text: the comparison gives up after the first side has failed, or the
    // count would be 10.
    EXPECT_EQ(failing.loads, 5);
    EXPECT_EQ(error.code(), 141);
    EXPECT_EQ(error.localizedDescription(),
              u"Failed to load HTML string in HTMLStringComparisonHelper."_s);
    QStringList retries;
    for (const auto &line : sink.lines()) {
        // Other captured lines are passed over, so further warnings do not break the check.
        if (line.message.startsWith(u"Immediately trying"_s))
            retries.append(line.message);
    }
    // Five loads give four lines, since the first try is not a retry and the numbering starts at
    // 2.
    EXPECT_EQ(retries,
              (QStringList { u"Immediately trying to load HTML string again (2 of 5)."_s,
                             u"Immediately trying to load HTML string again (3 of 5)."_s,
                             u"Immediately trying to load HTML string again (4 of 5)."_s,
                             u"Immediately trying to load HTML string again (5 of 5)."_s }));
}
