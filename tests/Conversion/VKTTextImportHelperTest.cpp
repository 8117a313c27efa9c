// The text import helper: tables and trees of loaded texts, the composed form and the text
// handed back, texts that give no table, other table kinds, transactions under keys.

#include "Conversion/VKTTextImportHelper.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/Node.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Positions/VKTEDRLookupTable.h"
#include "Positions/VKTHTMLLookupTable.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

// The accent is a separate code unit here: "e" followed by U+0301, so the paragraph holds five
// UTF-16 units but reads as four characters. Tests that ask for composing load this text and
// compare the result with the next constant.
const QString decomposed
    = u"<!DOCTYPE html><html><head></head><body><p id=\"1\">Cafe\u0301</p></body></html>"_s;
// The same markup with the accented letter as the single unit U+00E9. The two constants must
// differ in nothing else, because the tests compare whole serialised documents, not only their
// text.
const QString composed
    = u"<!DOCTYPE html><html><head></head><body><p id=\"1\">Caf\u00e9</p></body></html>"_s;

TEST(TextImportHelper, LoadsATextAndMakesItsHTMLTable)
{
    VKTTextImportHelper helper;
    // A non-empty start value lets the check at the end tell "never written" from "written as
    // empty".
    QString converted = u"untouched"_s;
    ASSERT_TRUE(helper.createTextLookupTableForContentHTML(decomposed, VKTTextLookupTableTypeHTML,
                                                           false, &converted));
    ASSERT_TRUE(helper.currentTextLookupTable());
    EXPECT_EQ(helper.currentTextLookupTable()->type(), VKTTextLookupTableTypeHTML);
    // Five code units give four natural positions even though composing was not asked for: the
    // letter and its combining mark count as one.
    EXPECT_EQ(helper.currentTextLookupTable()->naturalLength(), 4u);
    ASSERT_TRUE(helper.currentDOMDocument());
    EXPECT_TRUE(helper.currentDOMDocument()->body());
    // With the composing argument false the out string is not written, although the call succeeds.
    EXPECT_EQ(converted, u"untouched"_s);
}

TEST(TextImportHelper, ComposedFormIsHandedBack)
{
    VKTTextImportHelper helper;
    QString converted;
    ASSERT_TRUE(helper.createTextLookupTableForContentHTML(decomposed, VKTTextLookupTableTypeHTML,
                                                           true, &converted));
    EXPECT_EQ(converted, composed);
    EXPECT_EQ(helper.currentDOMDocument()->body()->textContent(), u"Caf\u00e9"_s);

    // A text already composed whose serialisation equals it comes back as the same string.
    const QString source = QString::fromUtf8(composed.toUtf8());
    QString again;
    ASSERT_TRUE(helper.createTextLookupTableForContentHTML(source, VKTTextLookupTableTypeHTML, true,
                                                           &again));
    // Comparing the buffers' addresses, not the characters, proves that the caller's string itself
    // is handed back and not an equal copy. The source was rebuilt from UTF-8 so that it has a
    // buffer of its own. constData() is needed on the result because data() could detach a shared
    // string and change the address.
    EXPECT_EQ(again.constData(), source.constData());

    QByteArray data;
    // The data overload takes and returns UTF-8 bytes, so its result is compared with the encoded
    // form of the composed text.
    ASSERT_TRUE(helper.createTextLookupTableForContentData(decomposed.toUtf8(), true, &data));
    EXPECT_EQ(data, composed.toUtf8());
}

// A combining mark that opens a text or an attribute value composes with nothing before it:
// U+0338 after a start tag's ">" or an unquoted value's "=" would make "\u226F" or "\u2260" of the
// markup if the markup itself were composed, and break the element.
TEST(TextImportHelper, ComposingTheTextLeavesTheMarkupAlone)
{
    struct Row
    {
        const char *what;
        QString body;
        QString text; // the body's text, composed
        QString title; // the first p's title, when it has one
    };
    // In the first row U+0338 opens its own text node and must stay there uncomposed, while "e"
    // and U+0301 in the next element still become U+00E9. In the second, the mark opens the
    // title's value and "A" with U+030A becomes U+00C5. The third has nothing to compose, so a
    // tree handed in already matches the text.
    const QList<Row> rows {
        { "after a start tag",
          u"<p id=\"1\"><b id=\"2\">\u0338a</b><i id=\"3\">e\u0301</i></p>"_s,
          u"\u0338a\u00e9"_s,
          {} },
        { "an unquoted value", u"<p id=\"1\" title=\u0338t>A\u030A</p>"_s, u"\u00c5"_s,
          u"\u0338t"_s },
        { "a text composed already",
          u"<p id=\"1\"><b id=\"2\">caf\u00e9</b></p>"_s,
          u"caf\u00e9"_s,
          {} },
    };
    // A caller's tree of the text as given serves only when composing leaves the text as it
    // was: the table and the text handed back are those of the composed text either way.
    for (const bool treeHandedIn : { false, true }) {
        for (const VKTTextLookupTableType type :
             { VKTTextLookupTableTypeHTML, VKTTextLookupTableTypeEDR }) {
            for (const Row &row : rows) {
                SCOPED_TRACE(std::string(row.what)
                             + (type == VKTTextLookupTableTypeEDR ? " (EDR)" : " (HTML)")
                             + (treeHandedIn ? ", its tree handed in" : ""));
                const QString html = u"<!DOCTYPE html><html><head></head><body>"_s + row.body
                    + u"</body></html>"_s;
                VKTTextImportHelper helper;
                QString converted;
                // The tree handed in is parsed from the uncomposed markup. For the second row its
                // paragraph holds two units, "A" and U+030A, so a helper that kept this tree would
                // fail the text checks below, which expect one.
                ASSERT_TRUE(helper.createTextLookupTableForContentHTML(
                    html, type, true, &converted,
                    treeHandedIn ? Platform::DOM::HTMLParser::parseDocument(html) : nullptr));
                const Platform::DOM::Element *body = helper.currentDOMDocument()->body();
                ASSERT_TRUE(body);
                EXPECT_EQ(body->textContent(), row.text);
                EXPECT_EQ(helper.currentTextLookupTable()->string(), row.text);
                const Platform::DOM::Element *p = body->firstElementChild();
                ASSERT_TRUE(p);
                EXPECT_EQ(p->localName(), u"p"_s);
                // QString's comparison treats null and empty as equal, so this line alone would
                // accept a paragraph with an empty title where none is expected. The attribute
                // count that follows settles it: one for the id, two when the row has a title.
                EXPECT_EQ(p->attribute(u"title"_s), row.title);
                EXPECT_EQ(p->attributes().size(), row.title.isNull() ? 1 : 2);
                EXPECT_FALSE(converted.contains(QChar(0x226F)));
                EXPECT_FALSE(converted.contains(QChar(0x2260)));
            }
        }
    }
}

TEST(TextImportHelper, ATextWithoutATableOrAnotherKindLeavesTheCurrentOnes)
{
    VKTTextImportHelper helper;
    ASSERT_TRUE(helper.createTextLookupTableForContentData(composed.toUtf8()));
    const auto table = helper.currentTextLookupTable();
    const auto document = helper.currentDOMDocument();

    struct Case
    {
        const char *name;
        QByteArray data;
        VKTTextLookupTableType type;
    };
    // The first row fails for the missing id, the second for text lying directly in the body
    // beside a paragraph. The third uses a text this helper has just loaded, so only the kind of
    // table asked for can make it fail. The fourth has the same mixture as the second, one level
    // down, and asks for encoded ranges.
    const Case cases[] = {
        { "element without id", "<html><body><p>x</p></body></html>", VKTTextLookupTableTypeHTML },
        { "text beside elements", "<html><body>x<p id=\"1\">y</p></body></html>",
          VKTTextLookupTableTypeHTML },
        { "a table of no kind", composed.toUtf8(), VKTTextLookupTableTypeNone },
        { "encoded ranges of text beside elements", "<html><body><p>x<b>y</b></p></body></html>",
          VKTTextLookupTableTypeEDR },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        QByteArray converted = "untouched";
        EXPECT_FALSE(
            helper.createTextLookupTableForContentData(row.data, row.type, true, &converted));
        EXPECT_EQ(converted, "untouched");
        // A refused text must replace neither the table nor the document. If the new tree were
        // stored before its table was known to work, the helper would hold a table that describes
        // another tree.
        EXPECT_EQ(helper.currentTextLookupTable(), table);
        EXPECT_EQ(helper.currentDOMDocument(), document);
    }
}

TEST(TextImportHelper, TransactionsKeepTextsUnderKeys)
{
    VKTTextImportHelper helper;
    // A key under which nothing was filed is refused, also on a helper that has never loaded a
    // text.
    EXPECT_FALSE(helper.makeTransactionCurrentForKey(u"a"_s));

    ASSERT_TRUE(helper.createTextLookupTableForContentData(composed.toUtf8()));
    const auto first = helper.currentTextLookupTable();
    // Committing moves the current table and document under the key together and leaves nothing
    // current, so the next load starts a new transaction. The table is remembered beforehand to
    // check below that the very same object returns.
    helper.commitCurrentTransactionForKey(u"a"_s);
    EXPECT_FALSE(helper.currentTextLookupTable());
    EXPECT_FALSE(helper.currentDOMDocument());

    ASSERT_TRUE(helper.createTextLookupTableForContentData(decomposed.toUtf8()));
    const auto second = helper.currentTextLookupTable();
    helper.commitCurrentTransactionForKey(u"b"_s);
    // Nothing current: committing files nothing.
    helper.commitCurrentTransactionForKey(u"c"_s);
    // Two texts were loaded and three commits made. A count of three would mean that the commit
    // with nothing current had filed an empty entry under "c".
    EXPECT_EQ(helper.textLookupTables().size(), 2);
    EXPECT_EQ(helper.domDocuments().size(), 2);

    ASSERT_TRUE(helper.makeTransactionCurrentForKey(u"a"_s));
    EXPECT_EQ(helper.currentTextLookupTable(), first);
    // The failed switch leaves the transaction of "a" current instead of clearing it.
    EXPECT_FALSE(helper.makeTransactionCurrentForKey(u"c"_s));
    EXPECT_EQ(helper.currentTextLookupTable(), first);
    ASSERT_TRUE(helper.makeTransactionCurrentForKey(u"b"_s));
    EXPECT_EQ(helper.currentTextLookupTable(), second);
    // The document changes along with the table. It is compared with the entry still filed under
    // "b": making a transaction current does not take it out of the maps.
    EXPECT_EQ(helper.currentDOMDocument(), helper.domDocuments().value(u"b"_s));
}

// A text node longer than 16 bits can count keeps its whole length, and the text after it its
// place.
TEST(TextImportHelper, ATextNodeOverSixtyFiveThousandUnitsKeepsItsLength)
{
    // A 16-bit length holds at most 65535, so 70000 would wrap to 4464 and shift the position of
    // the second paragraph's text.
    const QString html = u"<html><body><p id=\"1\">"_s + QString(70000, u'a')
        + u"</p><p id=\"2\">b</p></body></html>"_s;
    VKTTextImportHelper helper;
    QString converted;
    ASSERT_TRUE(helper.createTextLookupTableForContentHTML(html, VKTTextLookupTableTypeHTML, true,
                                                           &converted));
    // The natural length is 70000 for the first paragraph, one for the break between the
    // paragraphs and one for "b". The text content below has no break in it and is therefore one
    // shorter.
    EXPECT_EQ(helper.currentTextLookupTable()->naturalLength(), 70002u);
    EXPECT_EQ(helper.currentDOMDocument()->body()->textContent().size(), 70001);
}

} // namespace

TEST(TextImportHelper, EncodedRangeTablesDescribeTheTreeTheyCameWith)
{
    VKTTextImportHelper helper;
    // These paragraphs carry no ids. A table of the HTML kind refuses such a text, as the case
    // "element without id" shows, but one of encoded ranges can be made from it.
    const QString text = u"<html><body><p>Cafe\u0301</p><p>au lait</p></body></html>"_s;
    QString converted;
    ASSERT_TRUE(helper.createTextLookupTableForContentHTML(text, VKTTextLookupTableTypeEDR, true,
                                                           &converted));
    const auto table = helper.currentTextLookupTable();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->type(), VKTTextLookupTableTypeEDR);
    // Only the start is compared, which leaves open how the table's string separates the two
    // paragraphs.
    EXPECT_TRUE(table->string().startsWith(u"Caf\u00E9"_s)) << qPrintable(table->string());
    EXPECT_TRUE(converted.contains(u"Caf\u00E9"_s));
    ASSERT_TRUE(helper.currentDOMDocument());
    // The table's ranges name the nodes of the tree kept with it.
    const auto &edr = static_cast<const VKTEDRLookupTable &>(*table);
    const Platform::DOM::Node *first = helper.currentDOMDocument()->body()->firstChild();
    ASSERT_TRUE(first && first->firstChild());
    // The range goes from natural positions to nodes of the tree and back to code units. Both ends
    // agree at 0 and 4 because the text was composed; with the accent as a unit of its own the
    // same four positions would cover five code units.
    const VKTEncodedDOMRange range = edr.encodedDOMRangeForNaturalRange({ 0, 4 });
    EXPECT_EQ(edr.codeUnitRangeForEncodedDOMRange(range), Platform::Range(0, 4));
    helper.commitCurrentTransactionForKey(u"a"_s);
    // A second text is made current and not committed, so that going back to "a" has to replace it
    // with the earlier table.
    ASSERT_TRUE(helper.createEDRLookupTableForContentData("<html><body><p>x</p></body></html>"));
    EXPECT_TRUE(helper.makeTransactionCurrentForKey(u"a"_s));
    EXPECT_EQ(helper.currentTextLookupTable(), table);
}

namespace {

class CreatorDefinition final : public VKTHPRXConverterDefinition
{
public:
    // This one-entry map is what the failure messages below spell out as "{platform = 3}".
    QVariant creatorInfo() const override { return QVariantMap { { u"platform"_s, 3 } }; }
};

// Makes the range its attributes spell: "location" and "length".
class AttributeNaturalRangeConverter final : public VKTHPRXAttributesToNaturalRangeConverter
{
public:
    // The attributes are taken by value and moved in, so the converter does not depend on the
    // caller's map staying alive.
    explicit AttributeNaturalRangeConverter(Attributes attributes)
        : m_attributes(std::move(attributes))
    { }
    // On failure the description is set and the range is left as it was; resetting the range is up
    // to the helper, which the last case of the table below relies on.
    bool makeNaturalRange(VKTNaturalRange *range, QString *failureDescription) override
    {
        // Only the location is required. A missing length reads as an empty string, which
        // toULongLong() turns into 0, and so gives an empty range.
        if (!m_attributes.contains(u"location"_s)) {
            *failureDescription = u"No location."_s;
            return false;
        }
        *range = { m_attributes.value(u"location"_s).toULongLong(),
                   m_attributes.value(u"length"_s).toULongLong() };
        return true;
    }

private:
    Attributes m_attributes;
};

} // namespace

TEST(TextImportHelper, PositionsOfExchangeFilesNeedAConverter)
{
    const CreatorDefinition definition;
    VKTTextImportHelper helper;
    VKTHTMLRange htmlRange {};
    VKTNaturalRange naturalRange { 1, 1 };
    QString failure;
    {
        // Nothing loaded, nothing installed.
        Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
        EXPECT_FALSE(helper.makeHTMLRange(&htmlRange, {}, definition, &failure));
        EXPECT_EQ(failure,
                  u"Unable to create HTML range converter for creatorInfo "
                  "configuration: {platform = 3}"_s);
        EXPECT_TRUE(VKTEqualHTMLRanges(htmlRange, VKTHTMLRangeMakeNone()));
        EXPECT_FALSE(helper.makeNaturalRange(&naturalRange, {}, definition, false, &failure));
        EXPECT_EQ(failure,
                  u"Unable to create natural range converter for creatorInfo "
                  "configuration: {platform = 3}"_s);
        // Each of the two failed calls logs one line besides filling in its failure text.
        EXPECT_EQ(sink.lines().size(), 2);
    }
    ASSERT_TRUE(helper.createTextLookupTableForContentHTML(composed, VKTTextLookupTableTypeHTML,
                                                           false, nullptr));
    // A loaded text is not enough: without an installed factory there is still no converter to
    // read the attributes.
    EXPECT_FALSE(helper.makeNaturalRange(&naturalRange, {}, definition, false, &failure));

    // The factory is static and outlives this test's helper, so it is removed again at the end. It
    // ignores what kind of range is wanted and returns a natural-range converter every time.
    VKTHPRXAttributesToRangeConverter::setFactory(
        [](const auto &attributes, const auto &, const auto &, const auto &) {
            return std::make_unique<AttributeNaturalRangeConverter>(attributes);
        });
    struct Case
    {
        const char *name;
        VKTHPRXAttributesToRangeConverter::Attributes attributes;
        bool mayExceed;
        bool made;
        QString failure;
    };
    // The text is "Café": four natural positions.
    const QList<Case> cases {
        { "inside", { { u"location"_s, u"1"_s }, { u"length"_s, u"3"_s } }, false, true, {} },
        { "empty at the end",
          { { u"location"_s, u"4"_s }, { u"length"_s, u"0"_s } },
          false,
          true,
          {} },
        { "past the end",
          { { u"location"_s, u"2"_s }, { u"length"_s, u"3"_s } },
          false,
          false,
          u"Natural range {2, 3} exceeds natural length 4 of document."_s },
        { "past the end, allowed",
          { { u"location"_s, u"2"_s }, { u"length"_s, u"3"_s } },
          true,
          true,
          {} },
        { "start past the end, allowed",
          { { u"location"_s, u"5"_s }, { u"length"_s, u"0"_s } },
          true,
          false,
          u"Natural range {5, 0} exceeds natural length 4 of document."_s },
        { "a huge length",
          { { u"location"_s, u"2"_s }, { u"length"_s, u"18446744073709551615"_s } },
          false,
          false,
          {} },
        { "the converter's own failure", {}, false, false, u"No location."_s },
    };
    // With a natural length of 4, {1, 3} and {4, 0} both end at 4 and pass. {2, 3} ends at 5 and
    // passes only when exceeding is allowed, while {5, 0} starts beyond the end and is refused
    // even then. For the huge length, 2 + 18446744073709551615 wraps to 1 in 64 bits, so a check
    // that simply added the two would take the range for one inside the text.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that a message from the row before cannot satisfy this one.
        failure.clear();
        // A range that is not "none" shows that a failing call itself resets it. In the row
        // without attributes the converter never touches the range, so the reset must come from
        // the helper.
        naturalRange = { 7, 7 };
        EXPECT_EQ(
            helper.makeNaturalRange(&naturalRange, c.attributes, definition, c.mayExceed, &failure),
            c.made);
        if (!c.made) {
            EXPECT_TRUE(VKTEqualNaturalRanges(naturalRange, VKTNaturalRangeMakeNone()));
            // An empty expected text means that only the refusal is checked, not its wording.
            if (!c.failure.isEmpty())
                EXPECT_EQ(failure, c.failure);
        }
    }
    // A natural-range converter is no HTML-range converter.
    EXPECT_FALSE(helper.makeHTMLRange(&htmlRange, {}, definition, &failure));
    EXPECT_TRUE(failure.startsWith(u"Unable to create HTML range converter"_s));
    // An empty factory restores the state without converters for tests that run later in the same
    // process.
    VKTHPRXAttributesToRangeConverter::setFactory({});
}
