// The shared part of the text lookup tables (built from page data through a minimal kind of
// table, since the base is never built on its own) and the native producer of the page data:
// the producer must give exactly the object of the fixtures for the same text, refuse what it
// cannot describe, and the tables must refuse page data and archives they cannot trust.

#include "Positions/VKTTextLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "TestSupport/TavrelTest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// The smallest kind of table: the shared part and nothing else, with a version of its own.
class TextTableOfTests final : public VKTTextLookupTable
{
public:
    static constexpr quint64 version = 7;

    // Construction takes two steps: an empty table is made, then initWithLUTData fills it from the
    // page data. A refusal shows as a null pointer, so the tests never get a half-filled table.
    static std::shared_ptr<TextTableOfTests> tableWithLUTData(const QJsonObject &data)
    {
        std::shared_ptr<TextTableOfTests> table(new TextTableOfTests);
        return table->initWithLUTData(data) ? table : nullptr;
    }
    // Answers from the member and not from the constant, so that one instance can be archived
    // under another version while a freshly decoded table still expects 7.
    quint64 classCurrentVersion() const override { return m_version; }
    QString classNameForKeyedArchiver() const override { return u"TextTableOfTests"_s; }
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override
    {
        sharedEncodeWithCoder(coder);
    }
    // The new table starts with the default version, so an archive written under 3 does not match
    // the 7 of the table that reads it. A false result of sharedInitWithCoder becomes null.
    static Platform::CodingPtr decodeWithCoder(Platform::KeyedUnarchiver &coder)
    {
        std::shared_ptr<TextTableOfTests> table(new TextTableOfTests);
        return table->sharedInitWithCoder(coder) ? table : nullptr;
    }
    void setArchiveVersion(quint64 archiveVersion) { m_version = archiveVersion; }
    // Changes the text alone and leaves the mapping between characters and code units as it was
    // built, which gives a test an archive whose text and mapping disagree.
    void replaceString(const QString &string) { setString(string); }

private:
    quint64 m_version = version;
};

// Reports a file that cannot be opened and goes on, since the fatal ASSERT macros need a function
// returning void and this one returns the bytes. The caller then gets an empty array.
QByteArray textTableFixture(const QString &name)
{
    QFile file(TavrelTest::fixturesPath() + u"/Positions/"_s + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

QJsonObject textTableData(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    EXPECT_TRUE(document.isObject()) << json.toStdString();
    return document.object();
}

// Page data that is enough for a table. undeletable is the JSON text of an array, so a test can
// write the indexes as they stand in page data.
QJsonObject textTableDataWith(const QString &text, const QByteArray &undeletable = "[]")
{
    QJsonObject data = textTableData(R"({"nextAvailableNumericElementID": 4, "imageNames": []})");
    data.insert(u"canonicalString"_s, text);
    data.insert(u"undeletableCodeUnitIndexes"_s,
                QJsonDocument::fromJson("{\"a\":" + undeletable + "}").object().value(u"a"_s));
    return data;
}

// Archives a copy of the table and decodes that, so the caller's table stays as it is. The result
// is null when the archive is refused, and callers must check it before use.
std::shared_ptr<TextTableOfTests> textTableRoundTripped(const TextTableOfTests &table,
                                                        Platform::Error *error = nullptr)
{
    VKTTextLookupTable::registerClassesForKeyedUnarchiver();
    // The unarchiver finds decoders by class name, so the test's own class has to be registered
    // beside those of the shared part before anything is decoded.
    Platform::KeyedUnarchiver::registerClass(u"TextTableOfTests"_s, {},
                                             &TextTableOfTests::decodeWithCoder);
    const QByteArray data = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(std::make_shared<TextTableOfTests>(table))), true);
    EXPECT_FALSE(data.isEmpty());
    // The test's class is added to the allowed names because the root object is of that class. The
    // cast turns any other root, or none, into null.
    return std::dynamic_pointer_cast<TextTableOfTests>(
        Platform::KeyedUnarchiver::unarchivedObject(
            data, true, VKTTextLookupTable::classNamesForSecureDecoding() << u"TextTableOfTests"_s,
            error)
            .value<Platform::CodingPtr>());
}

} // namespace

// Producer: the fixtures' texts give exactly the fixtures' page data.

class LookupTablePageDataFixtureTest : public testing::TestWithParam<const char *>
{
};

TEST_P(LookupTablePageDataFixtureTest, givesThePageDataOfTheFixture)
{
    const QString name = QString::fromLatin1(GetParam());
    const auto document
        = Platform::DOM::HTMLParser::parseDocument(textTableFixture(name + u".html"_s));
    const QJsonObject produced = VKTLookupTablePageData::pageDataForDocument(*document);
    const QJsonObject expected = textTableData(textTableFixture(name + u".json"_s));
    // Values are compared key by key so that a failure names the key that differs. Each is put
    // into an array of one because a QJsonDocument holds only an array or an object, while some
    // values are plain numbers or strings.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(QJsonDocument(QJsonArray { produced.value(it.key()) }).toJson().toStdString(),
                  QJsonDocument(QJsonArray { it.value() }).toJson().toStdString())
            << it.key().toStdString();
    // The loop above walks the expected keys only; this catches a key that the producer adds.
    // QJsonObject keeps its keys sorted, so the order of insertion plays no part.
    EXPECT_EQ(produced.keys(), expected.keys());
    // Tables build from either source alike.
    const auto fromProducer = TextTableOfTests::tableWithLUTData(produced);
    const auto fromFixture = TextTableOfTests::tableWithLUTData(expected);
    ASSERT_TRUE(fromProducer && fromFixture);
    EXPECT_EQ(fromProducer->string(), fromFixture->string());
    EXPECT_EQ(fromProducer->naturalLength(), fromFixture->naturalLength());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LookupTablePageDataFixtureTest,
                         testing::Values("page-data-paragraphs", "page-data-table-list",
                                         "page-data-empty"),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the hyphens go: page-data-table-list becomes
                             // pagedatatablelist.
                             return QString::fromLatin1(info.param).remove(u'-').toStdString();
                         });

struct PageDataRefusal
{
    const char *name;
    const char *html;
};

class LookupTablePageDataRefusalTest : public testing::TestWithParam<PageDataRefusal>
{
};

// A refusal is an empty object. It cannot be taken for the page data of an empty page, since the
// page-data-empty fixture gives data from which a table is built.
TEST_P(LookupTablePageDataRefusalTest, givesNoPageData)
{
    const auto document
        = Platform::DOM::HTMLParser::parseDocument(QString::fromUtf8(GetParam().html));
    EXPECT_TRUE(VKTLookupTablePageData::pageDataForDocument(*document).isEmpty());
}

// Two numbers sit at the edges of the integer types: 4294967296 is 2 to the power of 32, whose low
// 32 bits are 0, the number of the body, and 2147483648 is one more than the largest signed 32-bit
// number. In impliedTableSection the page numbers each element it writes, but the HTML parser puts
// a tbody between table and tr, and that one has no number. repeatedNumber has its two spans under
// different parents, so a number must be unique in the whole page.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookupTablePageDataRefusalTest,
    testing::Values(
        PageDataRefusal { "elementWithoutNumber", R"(<body id="0"><p>a</p></body>)" },
        PageDataRefusal { "elementWithWordForNumber", R"(<body id="0"><p id="x">a</p></body>)" },
        PageDataRefusal { "textBesideElements",
                          R"(<body id="0"><p id="1">a<span id="2">b</span></p></body>)" },
        PageDataRefusal { "textInTheBody", R"(<body id="0">loose</body>)" },
        PageDataRefusal {
            "repeatedNumber",
            R"(<body id="0"><p id="1"><span id="2">a</span></p><p id="3"><span id="2">b</span></p></body>)" },
        PageDataRefusal { "numberOfTheBody",
                          R"(<body id="0"><p id="0"><span id="1">a</span></p></body>)" },
        PageDataRefusal { "numberWhoseLowBitsAreTheBody",
                          R"(<body id="0"><p id="4294967296"><span id="1">a</span></p></body>)" },
        PageDataRefusal { "numberAboveTheSigned32BitRange",
                          R"(<body id="0"><p id="2147483648"><span id="1">a</span></p></body>)" },
        PageDataRefusal {
            "impliedTableSection",
            R"(<body id="0"><table id="1"><tr id="2"><td id="3">a</td></tr></table></body>)" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LookupTablePageDataTest, skipsColumnGroupsAndSeparatesBlocksAfterInlineContent)
{
    const auto document = Platform::DOM::HTMLParser::parseDocument(
        uR"(<body id="0"><div id="1"><span id="2">a</span><p id="3">b</p></div><table id="4"><colgroup id="5"><col id="6"></colgroup><tbody id="7"><tr id="8"><td id="9">c</td></tr></tbody></table></body>)"_s);
    const QJsonObject data = VKTLookupTablePageData::pageDataForDocument(*document);
    EXPECT_EQ(data.value(u"canonicalString"_s).toString(), u"a\nb\nc"_s);
    QList<int> ids;
    for (const QJsonValue &entry : data.value(u"encodedElementRanges"_s).toArray())
        ids.append(entry.toArray().at(0).toInt());
    // The colgroup and its col, numbered 5 and 6, have no entry, while the section, row and cell
    // of the same table keep theirs in document order.
    EXPECT_EQ(ids, (QList<int> { 1, 2, 3, 4, 7, 8, 9 }));
    // One more than 9, the highest number in the page, so a new element cannot take a number
    // already in use.
    EXPECT_EQ(data.value(u"nextAvailableNumericElementID"_s).toDouble(), 10.0);
}

TEST(LookupTablePageDataTest, separatesTheFirstItemOfAListFromTheElementBeforeTheList)
{
    // The element model finds the element before a list's first item as the list's previous
    // sibling: the item carries the separator, the list none.
    const auto document = Platform::DOM::HTMLParser::parseDocument(
        uR"(<body id="0"><p id="1"><span id="2">a</span></p><ul id="3"><li id="4"><span id="5">b</span><ol id="6"><li id="7">c</li></ol></li></ul><ul id="8"><p id="9">d</p></ul></body>)"_s);
    const QJsonObject data = VKTLookupTablePageData::pageDataForDocument(*document);
    EXPECT_EQ(data.value(u"canonicalString"_s).toString(), u"a\nb\nc\nd"_s);
    // An entry starts with the element's number, its parent's number, and the location and length
    // of its own text, followed by the tag name. The letter b is at 2 and c at 4, so span 5 has
    // parent 4 and the range 2, 1, and item 7 has parent 6 and the range 4, 1. The last number is
    // 9 or 10 just for 4, 7 and 8, the elements with a newline in front: two first items, and list
    // 8 itself, as it starts with a paragraph.
    EXPECT_EQ(
        QJsonDocument(data.value(u"encodedElementRanges"_s).toArray())
            .toJson(QJsonDocument::Compact)
            .toStdString(),
        std::string(R"([[1,0,0,0,"P",1],[2,1,0,1,"SPAN",2],[3,0,1,0,"UL",1],[4,3,2,0,"LI",9],)"
                    R"([5,4,2,1,"SPAN",2],[6,4,3,0,"OL",1],[7,6,4,1,"LI",10],[8,0,6,0,"UL",9],)"
                    R"([9,8,6,1,"P",2]])"));
    const QJsonArray runs = data.value(u"encodedDOMRangesByCodeUnitRLE"_s).toArray();
    // Seven code units give seven runs: the four letters at the even places and the three newlines
    // at the odd ones. The size is asserted because places 1 and 3 are read below.
    ASSERT_EQ(runs.size(), 7);
    // The first newline runs from the body, after its first child, to the start of list 3; -1
    // stands where a range ends in an element and not in a text node.
    EXPECT_EQ(QJsonDocument(runs.at(1).toArray()).toJson(QJsonDocument::Compact),
              "[0,-1,1,3,-1,0]");
    EXPECT_EQ(QJsonDocument(runs.at(3).toArray()).toJson(QJsonDocument::Compact),
              "[4,-1,1,6,-1,0]");
}

TEST(LookupTablePageDataTest, namesElementsOfOneLocalNameByTheirNamespace)
{
    // An HTML element's tag name is upper case, an SVG element's as written.
    const auto document = Platform::DOM::HTMLParser::parseDocument(
        uR"(<body id="0"><p id="1"><a id="2">x</a></p><p id="3"><svg id="4"><a id="5">y</a></svg></p><p id="6"><a id="7">z</a></p></body>)"_s);
    const QJsonObject data = VKTLookupTablePageData::pageDataForDocument(*document);
    EXPECT_EQ(data.value(u"canonicalString"_s).toString(), u"x\ny\nz"_s);
    QStringList names;
    for (const QJsonValue &entry : data.value(u"encodedElementRanges"_s).toArray())
        names.append(entry.toArray().at(4).toString());
    // The link numbered 7 comes after the SVG one and must be upper case again, so a name may not
    // be remembered by local name alone: both kinds have the local name a.
    EXPECT_EQ(names, (QStringList { u"P"_s, u"A"_s, u"P"_s, u"svg"_s, u"a"_s, u"P"_s, u"A"_s }));
}

TEST(LookupTablePageDataTest, listsEveryTextNodeOfAnElementInTheRunsByCodeUnit)
{
    auto document = Platform::DOM::HTMLParser::parseDocument(
        uR"(<body id="0"><p id="1">abcdef</p></body>)"_s);
    auto *paragraph = document->getElementById(u"1"_s);
    // The parser makes one text node of the paragraph, so it is split by hand into abcd and ef,
    // two neighbours under one element.
    paragraph->firstChild()->asText()->splitText(4);
    const QJsonObject data = VKTLookupTablePageData::pageDataForDocument(*document);
    EXPECT_EQ(data.value(u"canonicalString"_s).toString(), u"abcdef"_s);
    // The text stays whole while the runs keep the nodes apart: four code units in text node 0,
    // then two in text node 1, each counted from 0 within its own node.
    EXPECT_EQ(QJsonDocument(data.value(u"encodedDOMRangesByCodeUnitRLE"_s).toArray())
                  .toJson(QJsonDocument::Compact),
              "[[1,0,0,1,0,4],[1,1,0,1,1,2]]");
}

// Building from page data.

struct TextTableRefusal
{
    const char *name;
    const char *json;
};

class TextLookupTableRefusalTest : public testing::TestWithParam<TextTableRefusal>
{
};

TEST_P(TextLookupTableRefusalTest, givesNoTable)
{
    EXPECT_FALSE(TextTableOfTests::tableWithLUTData(textTableData(GetParam().json)));
}

// Each object has one fault, so a case is refused only for the reason in its name. 0.7 is a
// number, but cut to a whole number it is 0, which cannot be the next element number. The
// undeletable indexes may be left out; once given, they must be numbers and may not go down, so
// [2, 1] is refused although both lie inside abc.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextLookupTableRefusalTest,
    testing::Values(
        TextTableRefusal { "noCanonicalString",
                           R"({"nextAvailableNumericElementID": 1, "imageNames": []})" },
        TextTableRefusal { "canonicalStringNotText",
                           R"({"canonicalString": 5, "nextAvailableNumericElementID": 1,
                               "imageNames": []})" },
        TextTableRefusal { "nextElementIDZero",
                           R"({"canonicalString": "a", "nextAvailableNumericElementID": 0.7,
                               "imageNames": []})" },
        TextTableRefusal { "nextElementIDMissing",
                           R"({"canonicalString": "a", "imageNames": []})" },
        TextTableRefusal { "nextElementIDText",
                           R"({"canonicalString": "a", "nextAvailableNumericElementID": "3",
                               "imageNames": []})" },
        TextTableRefusal { "noImageNames",
                           R"({"canonicalString": "a", "nextAvailableNumericElementID": 1})" },
        TextTableRefusal { "imageNameNotText",
                           R"({"canonicalString": "a", "nextAvailableNumericElementID": 1,
                               "imageNames": [3]})" },
        TextTableRefusal { "undeletableNotANumber",
                           R"({"canonicalString": "a", "nextAvailableNumericElementID": 1,
                               "imageNames": [], "undeletableCodeUnitIndexes": [null]})" },
        TextTableRefusal { "undeletableOutOfOrder",
                           R"({"canonicalString": "abc", "nextAvailableNumericElementID": 1,
                               "imageNames": [], "undeletableCodeUnitIndexes": [2, 1]})" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TextLookupTableTest, readsNumbersTruncatedToTheirLow64Bits)
{
    // 5.9 loses its fraction, -1 wraps round to 2 to the power of 64 minus 1, and 70000 passes
    // through whole although it needs more than 16 bits. A string of digits is not converted.
    EXPECT_EQ(VKTTextLookupTable::unsignedFromPageDataNumber(QJsonValue(5.9)), 5u);
    EXPECT_EQ(VKTTextLookupTable::unsignedFromPageDataNumber(QJsonValue(-1.0)),
              std::numeric_limits<quint64>::max());
    EXPECT_EQ(VKTTextLookupTable::unsignedFromPageDataNumber(QJsonValue(70000.0)), 70000u);
    EXPECT_FALSE(VKTTextLookupTable::unsignedFromPageDataNumber(QJsonValue(u"1"_s)));
    EXPECT_FALSE(VKTTextLookupTable::unsignedFromPageDataNumber(QJsonValue()));
}

TEST(TextLookupTableTest, emptyTextHasZeroLengthsAndAnEmptyInsertionPoint)
{
    const auto table = TextTableOfTests::tableWithLUTData(textTableDataWith(u""_s));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->naturalLength(), 0u);
    EXPECT_EQ(table->codeUnitLength(), 0u);
    // With text, the last character index is the length minus one (5 of 6 in the next test). Here
    // it must stop at 0, as an unsigned 0 minus 1 would wrap round.
    EXPECT_EQ(table->maxNaturalCharacterIndex(), 0u);
    EXPECT_EQ(table->substringWithNaturalRange(VKTNaturalRangeMake(0, 0)), u""_s);
    // Null and empty differ: an empty range gives an empty string, a range reaching past the text
    // a null one, so isNull is how a caller learns of a refusal.
    EXPECT_FALSE(table->substringWithNaturalRange(VKTNaturalRangeMake(0, 0)).isNull());
    EXPECT_TRUE(table->substringWithNaturalRange(VKTNaturalRangeMake(0, 1)).isNull());
    EXPECT_EQ(table->naturalRangeForInsertionPointAtEndOfDocument().location, 0u);
}

TEST(TextLookupTableTest, convertsAcrossCharactersOfSeveralCodeUnits)
{
    // "a", a surrogate pair, "e" with a combining accent, " bc"
    const auto table
        = TextTableOfTests::tableWithLUTData(textTableDataWith(u"a\U0001F600e\u0301 bc"_s));
    ASSERT_TRUE(table);
    // Six characters in eight code units: a at 0, the pair at 1 and 2, e and its accent at 3 and
    // 4, the space at 5, b at 6 and c at 7.
    EXPECT_EQ(table->naturalLength(), 6u);
    EXPECT_EQ(table->codeUnitLength(), 8u);
    EXPECT_EQ(table->maxNaturalCharacterIndex(), 5u);
    EXPECT_EQ(table->codeUnitIndexForNaturalIndex(2), 3u);
    EXPECT_EQ(table->codeUnitIndexForNaturalIndex(3), 5u);
    EXPECT_EQ(table->codeUnitIndexForNaturalIndex(6), 8u);
    EXPECT_EQ(table->naturalIndexForCodeUnitIndex(8), 6u);
    EXPECT_EQ(table->codeUnitRangeForNaturalRange(VKTNaturalRangeMake(1, 2)),
              (Platform::Range { 1, 4 }));
    EXPECT_EQ(table->substringWithNaturalRange(VKTNaturalRangeMake(1, 2)), u"\U0001F600e\u0301"_s);
    EXPECT_EQ(table->substringWithNaturalRange(VKTNaturalRangeMake(4, 2)), u"bc"_s);
    // Ranges that end past the text are refused, not shortened: 4 plus 3 is beyond 6 characters, 7
    // plus 2 beyond 8 code units.
    EXPECT_TRUE(table->substringWithNaturalRange(VKTNaturalRangeMake(4, 3)).isNull());
    EXPECT_TRUE(table->substringWithCodeUnitRange({ 7, 2 }).isNull());
    EXPECT_TRUE(table->substringWithCodeUnitRange({ Platform::NotFound, 0 }).isNull());
    EXPECT_EQ(table->nextWordFromNaturalIndex(4, true), 6u);
    EXPECT_EQ(table->nextWordFromNaturalIndex(6, false), 4u);
}

TEST(TextLookupTableTest, answersTheUndeletableQuestionsInCodeUnits)
{
    // Code units 1 and 2 (the surrogate pair, one character) and 70000 are undeletable.
    const auto table = TextTableOfTests::tableWithLUTData(
        textTableDataWith(u"a\U0001F600bc"_s, "[1, 2, 70000]"));
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->naturalIndexIsUndeletable(1));
    EXPECT_FALSE(table->naturalIndexIsUndeletable(0));
    EXPECT_TRUE(table->naturalRangeIsUndeletable(VKTNaturalRangeMake(1, 1)));
    // The whole range has to be undeletable: character 2 is b at code unit 3, which is not listed.
    // An empty range does not count as undeletable either.
    EXPECT_FALSE(table->naturalRangeIsUndeletable(VKTNaturalRangeMake(1, 2)));
    EXPECT_FALSE(table->naturalRangeIsUndeletable(VKTNaturalRangeMake(1, 0)));
    EXPECT_TRUE(table->naturalRangeContainsUndeletableIndexes(VKTNaturalRangeMake(0, 2)));
    EXPECT_FALSE(table->naturalRangeContainsUndeletableIndexes(VKTNaturalRangeMake(2, 2)));
    // Counts code units, not characters: the pair is one character but adds two, and 70000 lies
    // outside the range.
    EXPECT_EQ(table->numberOfUndeletableIndexesInNaturalRange(VKTNaturalRangeMake(0, 4)), 2u);
    EXPECT_EQ(table->undeletableCodeUnitIndexes()->at(2), 70000);

    QJsonObject withoutArray = textTableDataWith(u"ab"_s);
    withoutArray.remove(u"undeletableCodeUnitIndexes"_s);
    const auto plain = TextTableOfTests::tableWithLUTData(withoutArray);
    ASSERT_TRUE(plain);
    // Page data without the key gives a table with no index array at all, which the questions
    // below must treat as nothing being undeletable.
    EXPECT_FALSE(plain->undeletableCodeUnitIndexes());
    EXPECT_FALSE(plain->naturalRangeIsUndeletable(VKTNaturalRangeMake(0, 2)));
    EXPECT_EQ(plain->numberOfUndeletableIndexesInNaturalRange(VKTNaturalRangeMake(0, 2)), 0u);
}

// Archives.

TEST(TextLookupTableArchiveTest, roundTripsTheSharedKeysAndReadsTheTextAlone)
{
    QJsonObject data = textTableDataWith(u"Gr\u00FC\u00DFe"_s, "[0, 3]");
    data.insert(u"imageNames"_s, QJsonArray { u"b.png"_s, u"a.png"_s });
    const auto table = TextTableOfTests::tableWithLUTData(data);
    ASSERT_TRUE(table);
    const auto decoded = textTableRoundTripped(*table);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->string(), table->string());
    EXPECT_EQ(decoded->naturalLength(), 5u);
    EXPECT_EQ(decoded->nextAvailableNumericElementID(), 4u);
    EXPECT_EQ(decoded->imageNames(), (QSet<QString> { u"a.png"_s, u"b.png"_s }));
    EXPECT_EQ(decoded->undeletableCodeUnitIndexes()->elements(), (std::vector<qint64> { 0, 3 }));

    const QByteArray archive = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(table)), true);
    EXPECT_EQ(VKTTextLookupTable::stringFromLookupTableKeyedArchiveData(archive),
              u"Gr\u00FC\u00DFe"_s);
    EXPECT_TRUE(VKTTextLookupTable::stringFromLookupTableKeyedArchiveData("not a plist").isNull());
}

// The archived text's bytes replaced in place (same length): only UTF-8 is read, and neither an
// encoded surrogate, an overlong form, a stray or missing continuation byte, 0xFF nor a leading
// byte order mark (dropped when decoded) passes; a replacement character and a byte order mark
// inside the text are kept.
TEST(TextLookupTableArchiveTest, refusesATextThatIsNotUTF8)
{
    // The tail holds a real U+FFFD, the character that decoders put in place of bad bytes, so
    // finding it in the decoded text cannot serve as the sign of a refusal.
    const QString after = u" ab \uFEFF \uFFFD cd"_s;
    const auto table = TextTableOfTests::tableWithLUTData(textTableDataWith(u"QQQQ"_s + after));
    ASSERT_TRUE(table);
    VKTTextLookupTable::registerClassesForKeyedUnarchiver();
    Platform::KeyedUnarchiver::registerClass(u"TextTableOfTests"_s, {},
                                             &TextTableOfTests::decodeWithCoder);
    const QByteArray archive = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(table)), true);
    // The placeholder must occur once, in the text, or the replacement below would also change
    // some other part of the archive.
    ASSERT_EQ(archive.count("QQQQ"), 1);
    // In missingContinuation the lead byte E2 calls for two continuation bytes, gets 82, and then
    // meets the space that starts the tail.
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool read;
    } cases[] = {
        { "ascii", "WXYZ", true },
        { "encodedSurrogate", "\xED\xA0\x80Z", false },
        { "overlongSlash", "\xC0\xAFYZ", false },
        { "strayContinuation", "W\x80YZ", false },
        { "missingContinuation", "WX\xE2\x82", false },
        { "byteFF", "WXY\xFF", false },
        { "leadingByteOrderMark", "\xEF\xBB\xBFZ", false },
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        QByteArray changed = archive;
        changed.replace("QQQQ", each.bytes);
        ASSERT_EQ(changed.size(), archive.size());
        const auto decoded = std::dynamic_pointer_cast<TextTableOfTests>(
            Platform::KeyedUnarchiver::unarchivedObject(
                changed, true,
                VKTTextLookupTable::classNamesForSecureDecoding() << u"TextTableOfTests"_s)
                .value<Platform::CodingPtr>());
        EXPECT_EQ(decoded != nullptr, each.read);
        EXPECT_EQ(VKTTextLookupTable::stringFromLookupTableKeyedArchiveData(changed).isNull(),
                  !each.read);
        if (decoded)
            EXPECT_EQ(decoded->string(), QString::fromUtf8(each.bytes) + after);
    }
}

TEST(TextLookupTableArchiveTest, refusesAnotherVersionAndATextTheMappingDoesNotCover)
{
    const auto table = TextTableOfTests::tableWithLUTData(textTableDataWith(u"abc"_s));
    ASSERT_TRUE(table);
    TextTableOfTests otherVersion = *table;
    otherVersion.setArchiveVersion(3);
    Platform::Error error;
    EXPECT_FALSE(textTableRoundTripped(otherVersion, &error));
    EXPECT_EQ(error.code(), Platform::CoderReadCorruptError);

    // The mapping was built for three characters and the text now has four. The version is the
    // right one here, so it is the disagreement that must be noticed.
    TextTableOfTests longer = *table;
    longer.replaceString(u"abcd"_s);
    EXPECT_FALSE(textTableRoundTripped(longer));
}
