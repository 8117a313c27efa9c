// The HTML lookup table: conversions between code units and HTML locations over runs of text,
// implicit-text elements and separators, the snapping of offsets in elements without text, the
// positions outside the text that stored data can carry, and the refusal of page data and
// archives whose runs or element records are inconsistent.

#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"
#include "Positions/VKTTextLocator.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Text/TextBoundaries.h"
#include "Positions/DOMElement+VKTIdentifier.h"
#include "Positions/PositionsPrinters.h"
#include "TestSupport/TavrelTest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <random>

using namespace Qt::StringLiterals;

namespace {

// "Helloyou" in two inline elements of paragraph 1, a separator, then paragraph 4 with "a", a
// line break and an image: "Helloyou\na\n\uFFFC".
const QString htmlTableParagraphs
    = uR"(<body id="0"><p id="1"><span id="2">Hello</span><b id="3">you</b></p><p id="4"><span id="5">a</span><br id="6"><img id="7" src="cat.png"></p></body>)"_s;

// The chain runs HTML text, document, page data, table. The table comes back as a shared pointer
// that is null when the page data is refused, so callers assert on it before they dereference. The
// document is local here, so what the callers ask of the table is asked without keeping the
// document.
std::shared_ptr<VKTHTMLLookupTable> htmlTableOf(const QString &html)
{
    const auto document = Platform::DOM::HTMLParser::parseDocument(html);
    return VKTHTMLLookupTable::tableWithLUTData(
        VKTLookupTablePageData::pageDataForDocument(*document));
}

// The offset counts code units inside one element's own text, not inside the whole table string:
// offset 1 of element 3 is the "o" of "you", which is unit 6 of the string.
VKTHTMLLocation htmlText(VKTElementID id, quint32 offset)
{
    return VKTHTMLLocationMakeWithTextOffset(id, offset);
}
VKTHTMLLocation htmlStart(VKTElementID id)
{
    return VKTHTMLLocationMakeWithElementLocation(id, VKTElementLocationAtStart);
}
VKTHTMLLocation htmlEnd(VKTElementID id)
{
    return VKTHTMLLocationMakeWithElementLocation(id, VKTElementLocationAtEnd);
}

// The archiver takes a shared object, while the callers hand in a plain reference, so a copy
// supplies the pointer. An equality check on these bytes therefore covers copy() as well as the
// encoding.
QByteArray htmlTableArchive(const VKTHTMLLookupTable &table)
{
    return Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(table.copy())), true);
}

// Registration comes first so that the class can be found by name while decoding. If the decoder
// gives nothing, the variant holds no pointer, value() falls back to a null one and the cast
// passes it on, which is how a refused archive reaches the tests as false.
std::shared_ptr<VKTHTMLLookupTable> htmlTableUnarchived(const QByteArray &data)
{
    VKTHTMLLookupTable::registerClassForKeyedUnarchiver();
    return std::dynamic_pointer_cast<VKTHTMLLookupTable>(
        Platform::KeyedUnarchiver::unarchivedObject(
            data, true, VKTHTMLLookupTable::classNamesForSecureDecoding())
            .value<Platform::CodingPtr>());
}

// The archive with the root object's value under \a key replaced.
QByteArray htmlTableArchiveWith(const QByteArray &archive, const QString &key,
                                const QVariant &value)
{
    // A keyed archive is a property list with a flat list of objects, and "$top" holds the index
    // of the root object in that list. The maps and lists taken out here are copies, so changes
    // count only once they are put back, innermost first.
    QVariantMap plist = Platform::PropertyList::fromData(archive).toMap();
    QVariantList objects = plist.value(u"$objects"_s).toList();
    const quint64 root
        = plist.value(u"$top"_s).toMap().value(u"root"_s).value<Platform::PropertyListUID>().value;
    QVariantMap object = objects[qsizetype(root)].toMap();
    // A collection is stored as a reference into the object list, so the slot it points to is
    // replaced and the reference stays as it was. A plain value such as the version number sits in
    // the root object itself and is overwritten there, or added if the key is absent. The exact
    // type is checked as well as convertibility, so that a value that could merely be converted is
    // not followed as an index.
    if (object.value(key).canConvert<Platform::PropertyListUID>()
        && object.value(key).typeId() == qMetaTypeId<Platform::PropertyListUID>())
        objects[qsizetype(object.value(key).value<Platform::PropertyListUID>().value)] = value;
    else
        object.insert(key, value);
    objects[qsizetype(root)] = object;
    plist.insert(u"$objects"_s, objects);
    return Platform::PropertyList::toData(plist, Platform::PropertyList::Format::Binary);
}

} // namespace

struct HTMLLocationCase
{
    const char *name;
    quint64 codeUnitIndex;
    // Selects the side of the code unit: 0 asks for the place before it, 1 for the place after it.
    VKTLocationPosition position;
    VKTHTMLLocation location;
};

class HTMLLookupTableLocationTest : public testing::TestWithParam<HTMLLocationCase>
{
};

// The string is asserted first because the indexes in the cases are counted on it: "Hello" is 0 to
// 4, "you" 5 to 7, the separator 8, "a" 9, the line break 10 and the image 11, which makes the
// length 12.
TEST_P(HTMLLookupTableLocationTest, locatesTheCodeUnit)
{
    const auto table = htmlTableOf(htmlTableParagraphs);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->string(), u"Helloyou\na\n\uFFFC"_s);
    EXPECT_EQ(table->HTMLLocationForCodeUnitIndex(GetParam().codeUnitIndex, GetParam().position),
              GetParam().location);
}

// One boundary can have two locations, and the side decides between them. After unit 4 is offset 5
// of element 2, while before unit 5 is offset 0 of element 3, though both lie between "o" and "y".
// The separator at 8 belongs to neither paragraph: its near side is the end of element 1 and its
// far side the start of element 4. Index 12, equal to the length, is still a valid place; 13 is
// not.
INSTANTIATE_TEST_SUITE_P(
    Cases, HTMLLookupTableLocationTest,
    testing::Values(HTMLLocationCase { "textStart", 0, 0, htmlText(2, 0) },
                    HTMLLocationCase { "textAfterLast", 4, 1, htmlText(2, 5) },
                    HTMLLocationCase { "nextElementsText", 5, 0, htmlText(3, 0) },
                    HTMLLocationCase { "separatorBefore", 8, 0, htmlEnd(1) },
                    HTMLLocationCase { "separatorAfter", 8, 1, htmlStart(4) },
                    HTMLLocationCase { "lineBreakBefore", 10, 0, htmlStart(6) },
                    HTMLLocationCase { "lineBreakAfter", 10, 1, htmlEnd(6) },
                    HTMLLocationCase { "endOfText", 12, 0, htmlEnd(7) },
                    HTMLLocationCase { "pastTheText", 13, 0, VKTHTMLLocationMakeNone() },
                    HTMLLocationCase { "notFound", quint64(Platform::NotFound), 0,
                                       VKTHTMLLocationMakeNone() }),
    [](const auto &info) { return std::string(info.param.name); });

// Builds the table from hand-written page data. In a range entry the first number is the element,
// the third the start and the fourth the length, so the entries cover units 0 to 4 and 6 to 8 and
// leave the newline at 5 uncovered. That hole becomes a separator run.
TEST(HTMLLookupTableTest, separatorAndTextOfTwoParagraphsFromPageData)
{
    const auto table = VKTHTMLLookupTable::tableWithLUTData(
        QJsonDocument::fromJson(R"({"canonicalString": "abcde\nfgh",
            "nextAvailableNumericElementID": 3, "imageNames": [],
            "encodedElementRanges": [[1, 0, 0, 5, "p", 2], [2, 0, 6, 3, "P", 10]]})")
            .object());
    ASSERT_TRUE(table);
    const auto separator = table->codeUnitIndexToHTMLLocationMappingForCodeUnitIndex(5);
    EXPECT_TRUE(VKTCUIndexToHTMLLocationMappingIsElementGap(separator));
    // A separator run carries its length negated, which tells it from a run of text: one newline
    // gives -1. Code that adds up run lengths has to take the magnitude.
    EXPECT_EQ(separator.signedCodeUnitLength, -1);
    const auto text = table->codeUnitIndexToHTMLLocationMappingForCodeUnitIndex(7);
    // Any index inside a run finds the whole run. Index 7 is the "g" of "fgh", and the answer is
    // the run that starts at 6 in element 2 with length 3.
    EXPECT_EQ(text, VKTCUIndexToHTMLLocationMappingMakeWithElementID(6, 2, 3));
    EXPECT_EQ(table->HTMLLocationForCodeUnitIndex(5, 0), htmlEnd(1));
    EXPECT_EQ(table->HTMLLocationForCodeUnitIndex(5, 1), htmlStart(2));
}

// The end of a range that is not empty is taken as the place after its last unit, not as the place
// before the next one. This keeps the end in the element that holds the last unit, which matters
// where two elements touch.
TEST(HTMLLookupTableTest, convertsRangesBothWays)
{
    const auto table = htmlTableOf(htmlTableParagraphs);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->HTMLRangeForCodeUnitRange({ 1, 1 }),
              VKTHTMLRangeMake(htmlText(2, 1), htmlText(2, 2)));
    EXPECT_EQ(table->HTMLRangeForCodeUnitRange({ 0, 0 }),
              VKTHTMLRangeMakeInsertionPoint(htmlText(2, 0)));
    // The end of the text and the end of a range over the last code unit are one place.
    EXPECT_EQ(table->HTMLRangeForCodeUnitRange({ 12, 0 }),
              VKTHTMLRangeMakeInsertionPoint(htmlEnd(7)));
    EXPECT_EQ(table->HTMLRangeForCodeUnitRange({ 11, 1 }).endLocation, htmlEnd(7));
    // The check is on the end of the range, not only on its start: 11 + 2 is 13, one past the
    // length of 12, so the whole range is refused and not shortened.
    EXPECT_TRUE(VKTHTMLRangeEqualsNone(table->HTMLRangeForCodeUnitRange({ 11, 2 })));
    EXPECT_TRUE(VKTHTMLRangeEqualsNone(table->HTMLRangeForCodeUnitRange({ 13, 0 })));
    EXPECT_TRUE(
        VKTHTMLRangeEqualsNone(table->HTMLRangeForCodeUnitRange({ Platform::NotFound, 0 })));

    // Offset 1 of element 2 is unit 1. Element 3 starts at 5, so its offset 2 is unit 7, and the
    // range is 1 with length 6. The same two ends in reverse order give the same range, because
    // the result does not depend on which end comes first.
    const VKTHTMLRange forward = VKTHTMLRangeMake(htmlText(2, 1), htmlText(3, 2));
    EXPECT_EQ(table->codeUnitRangeForHTMLRange(forward), (Platform::Range { 1, 6 }));
    EXPECT_EQ(table->codeUnitRangeForHTMLRange(VKTHTMLRangeMake(htmlText(3, 2), htmlText(2, 1))),
              (Platform::Range { 1, 6 }));
    EXPECT_EQ(table->codeUnitRangeForHTMLRange(VKTHTMLRangeMakeInsertionPoint(htmlText(3, 1))),
              (Platform::Range { 6, 0 }));
    // One end in an element the table does not know is enough to lose the range. The answer is
    // NotFound with length 0 and does not fall back on the end that could be found.
    EXPECT_EQ(table->codeUnitRangeForHTMLRange(VKTHTMLRangeMake(htmlText(2, 0), htmlText(99, 0))),
              (Platform::Range { Platform::NotFound, 0 }));
    EXPECT_EQ(table->substringWithHTMLRange(VKTHTMLRangeMake(htmlStart(1), htmlEnd(1))),
              u"Helloyou"_s);
    // The missing range gives a null string, not merely an empty one, so a caller can tell "no
    // such place" from "no text there".
    EXPECT_TRUE(
        table->substringWithHTMLRange(VKTHTMLRangeMake(htmlStart(98), htmlEnd(1))).isNull());
    // Natural and code unit ranges have the same numbers here because this stretch holds no
    // character made of several units. The golden archive test further down covers a text where
    // they differ.
    EXPECT_EQ(table->naturalRangeForHTMLRange(forward), VKTNaturalRangeMake(1, 6));
    EXPECT_TRUE(VKTNaturalRangeEqualsNone(
        table->naturalRangeForHTMLRange(VKTHTMLRangeMakeInsertionPoint(htmlText(99, 0)))));

    // The first five characters end at offset 5 of element 2 and not at offset 0 of element 3, so
    // a locator over "Hello" stays within the element it quotes.
    const auto locator
        = VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(VKTNaturalRangeMake(0, 5), *table);
    EXPECT_EQ(locator->HTMLRange(), VKTHTMLRangeMake(htmlText(2, 0), htmlText(2, 5)));
    EXPECT_EQ(VKTTextLocatorHTMLLookupTable::locatorWithHTMLRange(forward, *table)->naturalRange(),
              VKTNaturalRangeMake(1, 6));
}

struct HTMLCodeUnitCase
{
    const char *name;
    VKTHTMLLocation location;
    quint64 codeUnitIndex;
};

class HTMLLookupTableCodeUnitTest : public testing::TestWithParam<HTMLCodeUnitCase>
{
};

TEST_P(HTMLLookupTableCodeUnitTest, findsTheCodeUnit)
{
    const auto table = htmlTableOf(htmlTableParagraphs);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->codeUnitIndexForHTMLLocation(GetParam().location), GetParam().codeUnitIndex);
}

// Element 2 has 5 units, so offset 9 is cut to 5. Paragraph 1 has no text of its own but spans
// units 0 to 8 through its children, so an offset in it cannot name a unit and snaps to an edge:
// 4, exactly half of 8, goes to the start, and 5 goes to the end at 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, HTMLLookupTableCodeUnitTest,
    testing::Values(HTMLCodeUnitCase { "textOffset", htmlText(3, 1), 6 },
                    HTMLCodeUnitCase { "offsetPastTheTextIsClamped", htmlText(2, 9), 5 },
                    HTMLCodeUnitCase { "elementStart", htmlStart(1), 0 },
                    HTMLCodeUnitCase { "elementEnd", htmlEnd(1), 8 },
                    HTMLCodeUnitCase { "middleOfElementWithoutTextGoesToStart", htmlText(1, 4), 0 },
                    HTMLCodeUnitCase { "secondHalfGoesToEnd", htmlText(1, 5), 8 },
                    HTMLCodeUnitCase { "unknownElement", htmlText(99, 0),
                                       quint64(Platform::NotFound) }),
    [](const auto &info) { return std::string(info.param.name); });

// With no text there is a single place, so the start of the body answers for index 0 and for the
// empty range. In the other direction even elements 5 and 9, which this document lacks, give the
// range 0 with length 0, where a table with text would answer NotFound.
TEST(HTMLLookupTableTest, emptyTextAnswersTheStartOfTheBody)
{
    const auto table = htmlTableOf(uR"(<body id="0"></body>)"_s);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->HTMLLocationForCodeUnitIndex(0, 0), htmlStart(0));
    EXPECT_EQ(table->HTMLRangeForCodeUnitRange({ 0, 0 }),
              VKTHTMLRangeMakeInsertionPoint(htmlStart(0)));
    EXPECT_EQ(table->codeUnitRangeForHTMLRange(VKTHTMLRangeMake(htmlText(5, 1), htmlEnd(9))),
              (Platform::Range { 0, 0 }));
    EXPECT_TRUE(table->codeUnitRangesForHorizontalRuleElements().isEmpty());
}

// A rule occupies one U+FFFC unit, the same character that stands for an image, so the character
// alone does not identify a rule. Counting "a", newline, rule, newline, "b", newline, rule puts
// the two rules at 2 and 6, with length 1.
TEST(HTMLLookupTableTest, listsTheRangesOfHorizontalRules)
{
    const auto table = htmlTableOf(
        uR"(<body id="0"><p id="1">a</p><hr id="2"><p id="3">b</p><hr id="4"></body>)"_s);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->string(), u"a\n\uFFFC\nb\n\uFFFC"_s);
    EXPECT_EQ(table->codeUnitRangesForHorizontalRuleElements(),
              (QList<Platform::Range> { { 2, 1 }, { 6, 1 } }));
}

// The sink has to exist before the first call, since it gathers the events raised while it is
// alive. The range from 10 with length 5 ends at 15, past 12, and raises one event; the later
// calls with ranges inside the text must leave the count at 1.
TEST(HTMLLookupTableTest, softVariantReportsARangePastTheTextOnce)
{
    const auto table = htmlTableOf(htmlTableParagraphs);
    ASSERT_TRUE(table);
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_TRUE(VKTHTMLRangeEqualsNone(table->aboveBelow_HTMLRangeForCodeUnitRange({ 10, 5 })));
    ASSERT_EQ(sink.events().size(), 1);
    EXPECT_EQ(sink.events().first().name, u"DebugAssert"_s);
    EXPECT_EQ(table->aboveBelow_HTMLRangeForCodeUnitRange({ 1, 1 }),
              table->HTMLRangeForCodeUnitRange({ 1, 1 }));
    EXPECT_EQ(table->aboveBelow_HTMLRangeForNaturalRange(VKTNaturalRangeMake(1, 1)),
              table->HTMLRangeForCodeUnitRange({ 1, 1 }));
    EXPECT_EQ(sink.events().size(), 1);
}

struct HTMLPageDataRefusal
{
    const char *name;
    const char *json;
};

class HTMLLookupTableRefusalTest : public testing::TestWithParam<HTMLPageDataRefusal>
{
};

// The JSON of a case has to stay well formed. Text that Qt cannot parse yields an empty object,
// and a refusal of that would say nothing about the rule the case is named for.
TEST_P(HTMLLookupTableRefusalTest, givesNoTable)
{
    EXPECT_FALSE(VKTHTMLLookupTable::tableWithLUTData(
        QJsonDocument::fromJson(QByteArray(GetParam().json)).object()));
}

// The cases differ from usable data in one respect. An element of 5 units does not fit in "abc";
// an element of length 0 leaves the three units of "abc" without a run; and one of 3 units leaves
// the last unit of "abcd" uncovered. Runs therefore have to cover the text exactly, neither more
// nor less.
INSTANTIATE_TEST_SUITE_P(
    Cases, HTMLLookupTableRefusalTest,
    testing::Values(HTMLPageDataRefusal { "noElementRanges", R"({"canonicalString": "abc",
            "nextAvailableNumericElementID": 2, "imageNames": []})" },
                    HTMLPageDataRefusal { "elementsPastTheText", R"({"canonicalString": "abc",
            "nextAvailableNumericElementID": 2, "imageNames": [],
            "encodedElementRanges": [[1, 0, 0, 5, "P", 2]]})" },
                    HTMLPageDataRefusal { "textWithoutRuns", R"({"canonicalString": "abc",
            "nextAvailableNumericElementID": 2, "imageNames": [],
            "encodedElementRanges": [[1, 0, 0, 0, "P", 0]]})" },
                    HTMLPageDataRefusal { "runsShorterThanTheText", R"({"canonicalString": "abcd",
            "nextAvailableNumericElementID": 2, "imageNames": [],
            "encodedElementRanges": [[1, 0, 0, 3, "P", 2]]})" }),
    [](const auto &info) { return std::string(info.param.name); });

// Comparing the collections one by one shows which of them went wrong, and the byte comparison
// afterwards catches whatever they do not cover. It also requires that encoding the same content
// twice gives the same bytes.
TEST(HTMLLookupTableArchiveTest, roundTripsEveryKeyAndRefusesAnotherVersion)
{
    const auto table = htmlTableOf(htmlTableParagraphs);
    ASSERT_TRUE(table);
    const QByteArray archive = htmlTableArchive(*table);
    const auto decoded = htmlTableUnarchived(archive);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->type(), VKTTextLookupTableTypeHTML);
    EXPECT_EQ(decoded->string(), table->string());
    EXPECT_EQ(decoded->imageNames(), QSet<QString> { u"cat.png"_s });
    EXPECT_EQ(decoded->codeUnitIndexToHTMLLocationMappings()->data(),
              table->codeUnitIndexToHTMLLocationMappings()->data());
    EXPECT_EQ(decoded->HTMLElementToCodeUnitIndexMappings()->data(),
              table->HTMLElementToCodeUnitIndexMappings()->data());
    EXPECT_EQ(decoded->HTMLElementsByID()->data(), table->HTMLElementsByID()->data());
    EXPECT_EQ(decoded->HTMLElementIDs()->data(), table->HTMLElementIDs()->data());
    EXPECT_EQ(htmlTableArchive(*decoded), archive);
    EXPECT_EQ(decoded->HTMLLocationForCodeUnitIndex(8, 1), htmlStart(4));

    // Version 2 is refused and 3 accepted, with both archives going through the same rewriting.
    // The accepted one shows that the rewriting leaves an archive readable, so a refusal comes
    // from the changed value.
    EXPECT_FALSE(htmlTableUnarchived(htmlTableArchiveWith(archive, u"Version"_s, qint64(2))));
    EXPECT_TRUE(htmlTableUnarchived(htmlTableArchiveWith(archive, u"Version"_s, qint64(3))));
}

// The alterations start from the same good archive and change one collection, so a refusal points
// at one rule. The maps are copied before they are changed, because the table is still needed
// unchanged for the later steps.
TEST(HTMLLookupTableArchiveTest, refusesStoredRecordsThatBreakTheInvariants)
{
    const auto table = htmlTableOf(htmlTableParagraphs);
    ASSERT_TRUE(table);
    const QByteArray archive = htmlTableArchive(*table);

    // Element 2 ending (at 3) before it starts (at 5).
    auto elements = table->HTMLElementToCodeUnitIndexMappings()->copy();
    elements->insert(2, VKTHTMLElementToCUIndexMappingMakeTextNode(2, 5, 0));
    elements->insert(2, VKTHTMLElementToCodeUnitIndexMapping { 2, 5, 3 });
    EXPECT_FALSE(htmlTableUnarchived(htmlTableArchiveWith(
        archive, u"AD7B3CBF-D468-4E75-9CA0-6018550285A2"_s, elements->data())));

    // Runs with a gap.
    auto runs = table->codeUnitIndexToHTMLLocationMappings()->copy();
    // "you" occupies units 5 to 7. Cutting its run to length 2 leaves unit 7 without a run before
    // the separator at 8.
    runs->insert(5, VKTCUIndexToHTMLLocationMappingMakeWithElementID(5, 3, 2));
    EXPECT_FALSE(htmlTableUnarchived(
        htmlTableArchiveWith(archive, u"26FEED43-E10C-4EBC-8811-B31731DF55EE"_s, runs->data())));

    // Here the type is wrong instead of the content: plain bytes stand where the element records
    // belong, and the decoder has to refuse them without reading them as records.
    EXPECT_FALSE(htmlTableUnarchived(
        htmlTableArchiveWith(archive, u"13ECA0A0-CFE5-4406-BB51-0CD348A8294D"_s, QByteArray("x"))));

    // The record under key 3 of element 2.
    auto records = table->HTMLElementsByID()->copy();
    // A record knows its own element, so the key it is filed under has to agree with it. Lookups
    // go by key and would otherwise answer for element 3 with the data of element 2.
    records->insert(3, table->HTMLElementsByID()->get(2));
    EXPECT_FALSE(htmlTableUnarchived(
        htmlTableArchiveWith(archive, u"13ECA0A0-CFE5-4406-BB51-0CD348A8294D"_s, records->data())));

    // The document order naming element 9, which has neither record nor mapping.
    VKTIntegerPointerArray order = *table->HTMLElementIDs();
    order.add(9);
    EXPECT_FALSE(htmlTableUnarchived(
        htmlTableArchiveWith(archive, u"993F63DA-C650-4007-BF79-63BB3BD6835F"_s, order.data())));

    // The run of "you" in element 9.
    auto strayRuns = table->codeUnitIndexToHTMLLocationMappings()->copy();
    // The run keeps its start and its length of 3, so the text is still covered without a gap.
    // Only the reference to an element without a mapping is wrong, which checking the lengths
    // alone would not notice.
    strayRuns->insert(5, VKTCUIndexToHTMLLocationMappingMakeWithElementID(5, 9, 3));
    EXPECT_FALSE(htmlTableUnarchived(htmlTableArchiveWith(
        archive, u"26FEED43-E10C-4EBC-8811-B31731DF55EE"_s, strayRuns->data())));

    // Undeletable indexes out of order, which the searches by halves would miss.
    VKTIntegerPointerArray undeletable;
    undeletable.add(4);
    undeletable.add(2);
    EXPECT_FALSE(htmlTableUnarchived(htmlTableArchiveWith(
        archive, u"B20094C7-D802-43CD-A44A-132A1ACED128"_s, undeletable.data())));
}

// The range 2 to 8 runs from inside "Hello" through "you" and includes the separator, so the copy
// has to carry over text runs and separator runs alike to give the same answer.
TEST(HTMLLookupTableTest, copyAnswersAsTheTable)
{
    const auto table = htmlTableOf(htmlTableParagraphs);
    ASSERT_TRUE(table);
    const auto copy = table->copy();
    EXPECT_EQ(copy->string(), table->string());
    EXPECT_EQ(copy->HTMLRangeForCodeUnitRange({ 2, 7 }),
              table->HTMLRangeForCodeUnitRange({ 2, 7 }));
    EXPECT_TRUE(table->description().contains(u"HTMLElements (in document order)"_s));
}

// The emoji takes two code units but counts as one natural character, so the string has 4 units
// and a natural length of 3. Natural range 1 with length 2 is the emoji and "b", that is units 1
// to 3, which gives offsets 1 to 4 in element 1.
TEST(HTMLLookupTableArchiveTest, readsTheGoldenArchiveAndWritesItsValuesAgain)
{
    QFile file(TavrelTest::fixturesPath() + u"/Positions/html-lookup-table.archive"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray golden = file.readAll();
    const auto table = htmlTableUnarchived(golden);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->string(), u"a\U0001F600b"_s);
    EXPECT_EQ(table->naturalLength(), 3u);
    EXPECT_EQ(table->nextAvailableNumericElementID(), 2u);
    EXPECT_EQ(table->imageNames(), QSet<QString> { u"cat.png"_s });
    EXPECT_TRUE(table->naturalIndexIsUndeletable(2));
    EXPECT_EQ(table->HTMLRangeForNaturalRange(VKTNaturalRangeMake(1, 2)),
              VKTHTMLRangeMake(htmlText(1, 1), htmlText(1, 4)));
    EXPECT_EQ(table->codeUnitIndexForHTMLLocation(htmlEnd(0)), 4u);
    EXPECT_EQ(VKTTextLookupTable::stringFromLookupTableKeyedArchiveData(golden), u"a\U0001F600b"_s);
    // The second archive is compared by its decoded values and not with the bytes of the fixture,
    // so the fixture may be laid out differently from what the archiver writes.
    const auto again = htmlTableUnarchived(htmlTableArchive(*table));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->HTMLElementsByID()->data(), table->HTMLElementsByID()->data());
    EXPECT_EQ(again->codeUnitIndexToHTMLLocationMappings()->data(),
              table->codeUnitIndexToHTMLLocationMappings()->data());
}

namespace {

// Everything a table holds, in its stored form.
QByteArray archiveOf(const std::shared_ptr<VKTHTMLLookupTable> &table)
{
    return Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(table)), false);
}

// A file that cannot be opened gives an empty string, the same as an empty file. Callers assert
// that the text is not empty, so that a missing fixture fails the test and does not pass as an
// empty document.
QString readFixture(const QString &name)
{
    QFile file(TavrelTest::fixturesPath() + u"/Positions/"_s + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// A table made from the previous one after the text of one element changed equals the table
// built from the changed document's page data, edit after edit: insertions, deletions and
// replacements of any length, composed characters and pairs among them, in the first, a middle
// and the last element, in table cells and list items.
TEST(VKTHTMLLookupTableEdits, ATableForAnEditedTextIsTheOneBuiltFromThePageData)
{
    // The pieces mix lengths, a base with a combining mark, a surrogate pair, a space and
    // precomposed letters. The index drawn below is taken modulo 7, so that number has to follow
    // the length of this list.
    const QString pieces[] = { u"x"_s,   u"Hello"_s,         u"e\u0301"_s, u"\U0001F600"_s,
                               u"a b"_s, u"\u00e9t\u00e9"_s, u"Z"_s };
    for (const QString &html : { htmlTableParagraphs, readFixture(u"page-data-paragraphs.html"_s),
                                 readFixture(u"page-data-table-list.html"_s) }) {
        ASSERT_FALSE(html.isEmpty());
        const auto document = Platform::DOM::HTMLParser::parseDocument(html);
        std::shared_ptr<VKTHTMLLookupTable> table = VKTHTMLLookupTable::tableWithLUTData(
            VKTLookupTablePageData::pageDataForDocument(*document));
        ASSERT_TRUE(table);
        // The text nodes that are the only text of an element holding text.
        QList<Platform::DOM::Text *> texts;
        // The table is given the new text of a whole element, while the loop below edits a single
        // node. Requiring that the node is the only child makes the two the same. Blank nodes are
        // left out, as are parents without a mapping in the table.
        for (Platform::DOM::Node *node = document->body(); node; node = node->nextInTree()) {
            Platform::DOM::Text *text = node->asText();
            const auto *parent = text ? text->parentElement() : nullptr;
            if (parent && parent->childCount() == 1 && !text->data().trimmed().isEmpty()
                && table->HTMLElementToCodeUnitIndexMappings()->find(
                    VKTIdentifier::vkt_identifier(parent)))
                texts.append(text);
        }
        ASSERT_FALSE(texts.isEmpty());
        // The seed is fixed and the generator's sequence is laid down by the C++ standard, so a
        // failing edit number can be reached again. It is seeded anew for each document, so adding
        // a document at the end leaves the edits of the others unchanged.
        std::mt19937 random(7);
        for (int edit = 0; edit < 200; ++edit) {
            SCOPED_TRACE(edit);
            Platform::DOM::Text *text = texts.at(qsizetype(random() % texts.size()));
            QString data = text->data();
            // The modulus is one more than the size, so the position may be the end of the text
            // and appending is among the edits.
            const qsizetype from = qsizetype(random() % (data.size() + 1));
            // Never into a pair or between a base and its mark.
            const qsizetype at = Platform::composedCharacterSequenceAt(data, from).location;
            const qsizetype removed
                = std::min<qsizetype>(qsizetype(random() % 4), data.size() - at);
            const qsizetype end = removed == 0 ? at : [&] {
                const Platform::Range last
                    = Platform::composedCharacterSequenceAt(data, at + removed - 1);
                return last.location + last.length;
            }();
            data.replace(at, end - at, random() % 3 == 0 ? QString() : pieces[random() % 7]);
            // Deletions can leave the text empty or blank, and an empty text cannot be derived. A
            // single letter keeps the element among those that hold text, so the node can be drawn
            // again.
            if (data.trimmed().isEmpty())
                data = u"k"_s;
            // The document has to change before the page data is taken from it below, while the
            // derived table sees only the previous table and the new string. The two results thus
            // reach the same state by separate ways.
            text->setData(data);
            const VKTElementID id = VKTIdentifier::vkt_identifier(text->parentElement());
            const std::shared_ptr<VKTHTMLLookupTable> derived
                = table->tableByReplacingTextOfElement(id, data);
            const std::shared_ptr<VKTHTMLLookupTable> built = VKTHTMLLookupTable::tableWithLUTData(
                VKTLookupTablePageData::pageDataForDocument(*document));
            ASSERT_TRUE(derived);
            ASSERT_TRUE(built);
            // The strings come first because a difference in them is easy to read; the archives
            // then compare everything else that is stored.
            ASSERT_EQ(derived->string(), built->string());
            ASSERT_EQ(archiveOf(derived), archiveOf(built));
            // The derived table, not the built one, is the base of the next edit, so a small error
            // in one step would be carried along and show up later.
            table = derived;
        }
    }
}

// Refusal is a null result and leaves the caller to build the table anew. Replacing "Hello" by
// "Hi" shortens the text by 3 units, and all that follows element 2 has to move with it.
TEST(VKTHTMLLookupTableEdits, OnlyAnElementHoldingTextIsDerived)
{
    const std::shared_ptr<VKTHTMLLookupTable> table = htmlTableOf(htmlTableParagraphs);
    ASSERT_TRUE(table);
    // A paragraph of inline elements, an image, an unknown element, no text left.
    EXPECT_FALSE(table->tableByReplacingTextOfElement(1, u"abc"_s));
    EXPECT_FALSE(table->tableByReplacingTextOfElement(7, u"abc"_s));
    EXPECT_FALSE(table->tableByReplacingTextOfElement(99, u"abc"_s));
    EXPECT_FALSE(table->tableByReplacingTextOfElement(2, QString()));
    const std::shared_ptr<VKTHTMLLookupTable> derived
        = table->tableByReplacingTextOfElement(2, u"Hi"_s);
    ASSERT_TRUE(derived);
    EXPECT_EQ(derived->string(), u"Hiyou\na\n\uFFFC"_s);
}

// Elements whose text is more than one text node (a comment or a skipped element between two,
// a text the parser cut at 65,536 units) and edits that leave one of them formatting white
// space: the derived table is the one built from the changed document's page data.
TEST(VKTHTMLLookupTableEdits, AnElementOfSeveralTextsIsDerivedWhole)
{
    // 70,000 units exceed one text node, so the paragraph gets two: one of 65,536 and one of
    // 4,464. The cases that name child 1 or child 0 of it change one part and leave the other.
    const QString longText = QString(70000, u'w');
    struct Case
    {
        const char *name;
        QString html;
        VKTElementID element;
        int textChild; // the child whose text changes
        QString data;
    };
    // The child index counts comments and skipped elements too: in "ab", comment, "cd" the second
    // text is child 2. The case that turns it into a space leaves "ab" as the element's whole
    // text.
    const Case cases[] = {
        { "second text after a comment",
          u"<body id=\"0\"><p id=\"1\">ab<!--c-->cd</p><p id=\"2\">x</p></body>"_s, 1, 2,
          u"cXd"_s },
        { "first text before a comment",
          u"<body id=\"0\"><p id=\"1\">ab<!--c-->cd</p><p id=\"2\">x</p></body>"_s, 1, 0, u"a"_s },
        { "text after a skipped element",
          u"<body id=\"0\"><p id=\"1\">ab<script id=\"3\"></script>cd</p><p id=\"2\">x</p></body>"_s,
          1, 2, u"cdef"_s },
        { "a text becomes formatting white space",
          u"<body id=\"0\"><p id=\"1\">ab<!--c-->cd</p><p id=\"2\">x</p></body>"_s, 1, 2, u" "_s },
        { "the second part of a cut text",
          u"<body id=\"0\"><p id=\"1\">"_s + longText + u"</p><p id=\"2\">x</p></body>"_s, 1, 1,
          u"tail"_s },
        { "the first part of a cut text",
          u"<body id=\"0\"><p id=\"1\">"_s + longText + u"</p><p id=\"2\">x</p></body>"_s, 1, 0,
          u"head"_s },
        { "a span in a cell of the last row",
          u"<body id=\"0\"><table id=\"1\"><tbody id=\"2\"><tr id=\"3\"><td id=\"4\">a</td></tr>"
          "<tr id=\"5\"><td id=\"6\"><span id=\"7\">b</span></td><td id=\"8\">c</td></tr>"
          "</tbody></table><p id=\"9\">d</p></body>"_s,
          7, 0, u"b\r\n"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = Platform::DOM::HTMLParser::parseDocument(c.html);
        const std::shared_ptr<VKTHTMLLookupTable> table = VKTHTMLLookupTable::tableWithLUTData(
            VKTLookupTablePageData::pageDataForDocument(*document));
        ASSERT_TRUE(table);
        Platform::DOM::Element *element = document->getElementById(QString::number(c.element));
        ASSERT_TRUE(element);
        Platform::DOM::Node *child = element->childAt(c.textChild);
        // Confirms that the index of the case really names a text node, so a change to its HTML
        // fails here and not in the call that follows.
        ASSERT_TRUE(child && child->isText());
        child->asText()->setData(c.data);
        // The element's text as the page data counts it.
        QString text;
        // Only direct children are joined, and blank ones are left out whole, while white space
        // inside a kept text stays. Changing "cd" to "cXd" gives "abcXd"; "b\r\n" is passed on
        // with its line ending.
        for (Platform::DOM::Node *node = element->firstChild(); node; node = node->nextSibling()) {
            if (node->isText() && !node->asText()->data().trimmed().isEmpty())
                text += node->asText()->data();
        }
        // The table was built before the change, so it still describes the old text. It has to
        // derive the new one from the element and the joined string alone, without being told
        // which of the text nodes changed.
        const std::shared_ptr<VKTHTMLLookupTable> derived
            = table->tableByReplacingTextOfElement(c.element, text);
        const std::shared_ptr<VKTHTMLLookupTable> built = VKTHTMLLookupTable::tableWithLUTData(
            VKTLookupTablePageData::pageDataForDocument(*document));
        ASSERT_TRUE(built);
        ASSERT_TRUE(derived);
        EXPECT_EQ(archiveOf(derived), archiveOf(built));
    }
}
