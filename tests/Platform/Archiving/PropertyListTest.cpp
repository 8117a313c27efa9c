// Property lists: every value kind round-trips through both formats, including the edges where
// the binary encoding changes shape (integer widths, counts of 15 and more that need an extra
// integer, more than 256 objects that need two-byte references, non-ASCII strings written as
// UTF-16). Reading is checked against XML as the platform writes it, and against what an
// independent implementation (libplist) makes of our output. The hostile inputs are the ways a
// damaged or crafted file attacks a reader: truncation at every length, offsets and references
// out of range, cycles, counts larger than the file, nesting deep enough to exhaust a recursive
// parser, shared sub-lists that expand exponentially, and XML entity tricks.

#include "TestSupport/TavrelTest.h"

#include "ArchiveShapes.h"
#include "Platform/Archiving/PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <plist/plist.h>

#include <cmath>
#include <limits>

using namespace Platform;
using Format = PropertyList::Format;

namespace {

// The wrapped PropertyListUID keeps its own type inside the variant, so a reader that hands back a
// plain integer 7 for a UID of 7 fails the comparisons that use this helper.
QVariant plistUid(quint64 value)
{
    return QVariant::fromValue(PropertyListUID { value });
}

// The text carries its own Z. Setting the spec afterwards relabels the date as UTC without
// shifting the clock time, so the result can't depend on the machine's time zone.
QDateTime utc(const char *iso)
{
    QDateTime date = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    date.setTimeSpec(Qt::UTC);
    return date;
}

// Builds the distinct values 0, 1000, 2000 and so on. Being distinct, they can't be merged by a
// writer that stores equal objects once: 300 of them plus the list make 301 objects, which is past
// what one-byte references can address. They are qint64 because that is the type the readers give
// back.
QVariantList numbers(int count)
{
    QVariantList list;
    for (int i = 0; i < count; ++i)
        list.append(qint64(i * 1000));
    return list;
}

// --- round trips -------------------------------------------------------------------------------

struct RoundTripCase
{
    const char *name;
    QVariant value;
    bool xml = true; // false where XML cannot keep the value exactly (sub-second dates, floats)
};

// Each case runs once per format. The tuple comes from Combine in the instantiation below, so a
// new entry in the table is tested in both formats without further code.
class PropertyListRoundTrip : public ::testing::TestWithParam<std::tuple<RoundTripCase, Format>>
{
};

TEST_P(PropertyListRoundTrip, ReadsBackWhatItWrote)
{
    const auto &[testCase, format] = GetParam();
    // Skipping is visible in the test report, whereas an early return would count as a pass.
    if (format == Format::XML && !testCase.xml)
        GTEST_SKIP() << "not representable exactly in XML";
    Error error;
    const QByteArray data = PropertyList::toData(testCase.value, format, &error);
    ASSERT_FALSE(data.isEmpty()) << error.debugDescription().toStdString();
    // Starts as a format that toData never writes, so the check on it passes only if the reader
    // really stored what it detected.
    Format detected = Format::OpenStep;
    const QVariant back = PropertyList::fromData(data, &detected, &error);
    ASSERT_TRUE(back.isValid()) << error.debugDescription().toStdString();
    EXPECT_EQ(detected, format);
    EXPECT_EQ(back, testCase.value);
    // QVariant compares numbers by value, so an int 1 equals a qint64 1 and the check above would
    // accept a changed type. This one pins the type of the outermost value. It is also why the
    // Float case is left out of XML: 1.5 is exact as text, but the type would not survive.
    EXPECT_EQ(back.typeId(), testCase.value.typeId());
}

// Holds the same inner dictionary twice, a list inside a dictionary inside a list, and both kinds
// of empty container. The libplist, truncation, corruption and file tests use it too, so a change
// here changes the bytes they all work on.
QVariantMap nestedDictionary()
{
    QVariantMap inner { { QStringLiteral("words"),
                          QVariantList { QStringLiteral("a"), QStringLiteral("b") } },
                        { QStringLiteral("enabled"), true } };
    return { { QStringLiteral("name"), QStringLiteral("English") },
             { QStringLiteral("list"), QVariantList { inner, inner, QVariantList {} } },
             { QStringLiteral("empty"), QVariantMap {} } };
}

// The integers sit on the width steps: 255 is the last that fits one byte, 256 the first to need
// two, 65536 four and 4294967296 (2^32) eight. UInt64Max is beyond qint64 and must come back
// unsigned. LineEndings matters because XML parsers turn a raw \r\n into \n, so the writer has to
// escape the \r. UnicodeString has a character that needs a surrogate pair, and an e with a
// combining accent that must not be composed. Data gives its length because its first byte is
// zero, which would end a C string.
const RoundTripCase roundTripCases[] = {
    { "AsciiString", QStringLiteral("Lock") },
    { "EmptyString", QString() },
    { "UnicodeString", QStringLiteral("Straße ✓ \U0001F600 e\u0301") },
    { "LongString", QStringLiteral("a string longer than fifteen characters") },
    { "XMLSpecialCharacters", QStringLiteral("<a> & \"b\" 'c'") },
    { "LineEndings", QStringLiteral("a\r\nb\rc\n\td ") },
    { "Zero", qint64(0) },
    { "OneByteInteger", qint64(255) },
    { "TwoByteInteger", qint64(256) },
    { "FourByteInteger", qint64(65536) },
    { "EightByteInteger", qint64(4294967296LL) },
    { "MinusOne", qint64(-1) },
    { "Int64Min", std::numeric_limits<qint64>::min() },
    { "Int64Max", std::numeric_limits<qint64>::max() },
    { "UInt64Max", std::numeric_limits<quint64>::max() },
    { "Real", 0.1 },
    { "NegativeHugeReal", -1e300 },
    { "Infinity", std::numeric_limits<double>::infinity() },
    { "Float", 1.5f, false },
    { "True", true },
    { "False", false },
    { "DateWholeSeconds", utc("2024-02-29T23:59:59Z") },
    { "DateBeforeReference", utc("1901-12-13T20:45:52Z") },
    { "DateMilliseconds", QDateTime::fromMSecsSinceEpoch(1700000000123LL, Qt::UTC), false },
    { "EmptyData", QByteArray() },
    { "Data", QByteArray("\x00\x01\xFF", 3) },
    { "DataOfManyLines", QByteArray(500, '\xA5') },
    { "UID", plistUid(7) },
    { "WideUID", plistUid(70000) },
    { "EmptyArray", QVariantList {} },
    { "EmptyDictionary", QVariantMap {} },
    { "ArrayOfFifteen", numbers(15) },
    { "ArrayNeedingTwoByteReferences", numbers(300) },
    { "NestedDictionary", nestedDictionary() },
    { "UIDsInArchiveShape",
      QVariantMap {
          { QStringLiteral("$top"), QVariantMap { { QStringLiteral("root"), plistUid(1) } } },
          { QStringLiteral("$objects"), QVariantList { QStringLiteral("$null"), plistUid(0) } } } },
};

// Combine pairs every case with both formats.
INSTANTIATE_TEST_SUITE_P(Cases, PropertyListRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(roundTripCases),
                                            ::testing::Values(Format::XML, Format::Binary)),
                         [](const auto &info) {
                             // The suffix keeps the names unique, which gtest requires: the case
                             // Zero becomes Zero_XML and Zero_Binary. Case names may hold only
                             // letters, digits and underscores.
                             return std::string(std::get<0>(info.param).name)
                                 + (std::get<1>(info.param) == Format::XML ? "_XML" : "_Binary");
                         });

// NaN does not equal itself, so it can't be an entry in the round-trip table, whose test compares
// with EXPECT_EQ.
TEST(PropertyList, NaNRoundTripsInBothFormats)
{
    for (Format format : { Format::XML, Format::Binary }) {
        const QVariant back = PropertyList::fromData(
            PropertyList::toData(std::numeric_limits<double>::quiet_NaN(), format));
        ASSERT_EQ(back.typeId(), QMetaType::Double);
        EXPECT_TRUE(std::isnan(back.toDouble()));
    }
}

// The writer takes more types than the readers produce. A hash comes back as a map, a string list
// as a variant list, and int and uint as 64-bit integers. Numbers are compared by value here, so
// the test fixes the kinds of the containers but not the exact integer type.
TEST(PropertyList, WritesAcceptedInputTypesAsTheirPropertyListKind)
{
    const QVariantHash hash { { QStringLiteral("k"), int(3) } };
    const QVariant back = PropertyList::fromData(PropertyList::toData(
        QVariantList { QVariant::fromValue(hash), QStringList { QStringLiteral("s") }, uint(4) },
        Format::Binary));
    EXPECT_EQ(back,
              QVariant(QVariantList { QVariantMap { { QStringLiteral("k"), qint64(3) } },
                                      QVariantList { QStringLiteral("s") }, qint64(4) }));
}

// --- old-style text ---------------------------------------------------------------------------

struct OpenStepCase
{
    const char *name;
    const char *text;
    QVariant expected;
};

// These cases only read, since old-style text has no writer to make a round trip with.
class PropertyListOpenStep : public ::testing::TestWithParam<OpenStepCase>
{
};

TEST_P(PropertyListOpenStep, ReadsAsStringsArraysDictionariesAndData)
{
    Error error;
    // Starts as XML, so the comparison with OpenStep below shows that the reader set it.
    PropertyList::Format format = PropertyList::Format::XML;
    const QVariant value = PropertyList::fromData(QByteArray(GetParam().text), &format, &error);
    EXPECT_TRUE(error.isNull()) << error.debugDescription().toStdString();
    EXPECT_EQ(format, PropertyList::Format::OpenStep);
    EXPECT_EQ(value, GetParam().expected);
}

// This format has no numbers, dates or booleans, so the expected leaves are strings or data.
// WordList ends its array with a comma, which must not add an empty element. In Escapes, \101 is
// octal for 65, the letter A, and \U00e9 is a UTF-16 unit in hex. The hex digits of Data may have
// spaces between them. StringsFile has pairs with no braces around them and must still read as a
// dictionary.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropertyListOpenStep,
    ::testing::Values(
        OpenStepCase {
            "WordList", "{ name = English; words = (the, \"a b\", ); }",
            QVariantMap { { QStringLiteral("name"), QStringLiteral("English") },
                          { QStringLiteral("words"),
                            QVariantList { QStringLiteral("the"), QStringLiteral("a b") } } } },
        OpenStepCase { "BareString", "  path/to:file.txt-1 ",
                       QStringLiteral("path/to:file.txt-1") },
        OpenStepCase { "Escapes", "\"tab\\t quote\\\" nl\\n \\U00e9 \\101\"",
                       QStringLiteral("tab\t quote\" nl\n \u00e9 A") },
        OpenStepCase { "SingleQuoted", "'say \"hi\"'", QStringLiteral("say \"hi\"") },
        OpenStepCase { "Data", "<0fbd 77 >", QByteArray("\x0f\xbd\x77", 3) },
        OpenStepCase { "Comments", "// head\n( /* inner */ a )",
                       QVariantList { QStringLiteral("a") } },
        OpenStepCase { "EmptyContainers", "{ a = (); b = {}; }",
                       QVariantMap { { QStringLiteral("a"), QVariantList {} },
                                     { QStringLiteral("b"), QVariantMap {} } } },
        OpenStepCase { "StringsFile", "\"Cancel\" = \"Abbrechen\";\nOK = OK;",
                       QVariantMap { { QStringLiteral("Cancel"), QStringLiteral("Abbrechen") },
                                     { QStringLiteral("OK"), QStringLiteral("OK") } } },
        OpenStepCase { "UTF8", "(\"Größe\")", QVariantList { QStringLiteral("Größe") } }),
    [](const auto &info) { return std::string(info.param.name); });

// OpenStep is a format that can only be detected. Asking to write it has to report an error as
// well as return nothing, or a caller could take the empty result for output.
TEST(PropertyList, OldStyleTextIsNeverWritten)
{
    Error error;
    EXPECT_TRUE(PropertyList::toData(QStringLiteral("a"), PropertyList::Format::OpenStep, &error)
                    .isEmpty());
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, PropertyListWriteInvalidError));
}

// --- the platform's XML ------------------------------------------------------------------------

const char platformXML[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CreationDate</key>
	<date>2023-05-06T07:08:09Z</date>
	<key>Computer</key>
	<string>Mac &amp; Co &lt;1&gt;</string>
	<key>UserID</key>
	<integer>-42</integer>
	<key>Scale</key>
	<real>0.10000000000000001</real>
	<key>Enabled</key>
	<true/>
	<key>Blob</key>
	<data>
	AAEC
	/w==
	</data>
	<key>Words</key>
	<array>
		<dict>
			<key>text</key>
			<string>the</string>
			<key>regex</key>
			<false/>
		</dict>
		<string></string>
	</array>
	<key>Ref</key>
	<dict>
		<key>CF$UID</key>
		<integer>3</integer>
	</dict>
	<key>Empty</key>
	<dict/>
</dict>
</plist>
)";

// Covers what our own writer's output might not show: the DOCTYPE line, tab indentation, entities
// in text and base64 split over lines.
TEST(PropertyList, ReadsXMLAsThePlatformWritesIt)
{
    Error error;
    Format format = Format::Binary;
    const QVariant value = PropertyList::fromData(QByteArray(platformXML), &format, &error);
    ASSERT_TRUE(value.isValid()) << error.debugDescription().toStdString();
    EXPECT_EQ(format, Format::XML);
    const QVariantMap map = value.toMap();
    EXPECT_EQ(map.value(QStringLiteral("CreationDate")), QVariant(utc("2023-05-06T07:08:09Z")));
    EXPECT_EQ(map.value(QStringLiteral("Computer")), QVariant(QStringLiteral("Mac & Co <1>")));
    EXPECT_EQ(map.value(QStringLiteral("UserID")), QVariant(qint64(-42)));
    // The file spells the number with seventeen significant digits, which is enough to give
    // exactly the same double as the literal 0.1, so no tolerance is needed.
    EXPECT_EQ(map.value(QStringLiteral("Scale")), QVariant(0.1));
    EXPECT_EQ(map.value(QStringLiteral("Enabled")), QVariant(true));
    // The blob spans two indented lines: AAEC gives the bytes 00 01 02 and /w== gives FF. The line
    // breaks and tabs between them must be skipped, not refused as bad base64.
    EXPECT_EQ(map.value(QStringLiteral("Blob")), QVariant(QByteArray("\x00\x01\x02\xFF", 4)));
    const QVariantList words = map.value(QStringLiteral("Words")).toList();
    // Must be an assertion: the next lines index into the list and would run past its end if an
    // element were lost.
    ASSERT_EQ(words.size(), 2);
    EXPECT_EQ(words[0],
              QVariant(QVariantMap { { QStringLiteral("text"), QStringLiteral("the") },
                                     { QStringLiteral("regex"), false } }));
    // An empty element is a valid, empty string. An invalid variant here would mean that the value
    // was dropped.
    EXPECT_EQ(words[1], QVariant(QString()));
    // XML has no element for a UID, so a dictionary whose one key is CF$UID with an integer stands
    // for it and must not come back as a map.
    EXPECT_EQ(map.value(QStringLiteral("Ref")), plistUid(3));
    EXPECT_EQ(map.value(QStringLiteral("Empty")), QVariant(QVariantMap {}));
}

// Compares byte for byte, so indentation, self-closed empty containers, the separate lines around
// base64 and the final newline are all part of what is checked. QVariantMap iterates in key order,
// which makes the output the same on each run.
TEST(PropertyList, WritesXMLInThePlatformLayout)
{
    const QVariantMap value { { QStringLiteral("a"), QVariantList {} },
                              { QStringLiteral("b"),
                                QVariantList { qint64(1), QByteArray("xyz") } },
                              { QStringLiteral("c"), QVariantMap {} },
                              { QStringLiteral("d"), utc("2001-01-01T00:00:00Z") } };
    const QByteArray expected = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>a</key>
	<array/>
	<key>b</key>
	<array>
		<integer>1</integer>
		<data>
		eHl6
		</data>
	</array>
	<key>c</key>
	<dict/>
	<key>d</key>
	<date>2001-01-01T00:00:00Z</date>
</dict>
</plist>
)";
    EXPECT_EQ(PropertyList::toData(value, Format::XML), expected);
}

// An independent reader must understand what we write, and we what it writes.
TEST(PropertyList, InteroperatesWithLibplist)
{
    const QVariant value = nestedDictionary();
    // Our output is parsed by libplist in both formats, and libplist's XML and binary versions of
    // it are then read by us. That gives four readings, each of which must equal the starting
    // value.
    for (Format format : { Format::XML, Format::Binary }) {
        const QByteArray data = PropertyList::toData(value, format);
        // Set to null beforehand, since a null node is how a failed parse is noticed below.
        plist_t node = nullptr;
        plist_from_memory(data.constData(), uint32_t(data.size()), &node);
        ASSERT_NE(node, nullptr);
        char *xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(node, &xml, &length);
        EXPECT_EQ(PropertyList::fromData(QByteArray(xml, qsizetype(length))), value);
        char *binary = nullptr;
        plist_to_bin(node, &binary, &length);
        EXPECT_EQ(PropertyList::fromData(QByteArray(binary, qsizetype(length))), value);
        // The buffers were allocated by libplist and must go back through its own functions. The
        // byte arrays made from them above are copies, so nothing refers to this memory any more.
        plist_to_xml_free(xml);
        plist_to_bin_free(binary);
        plist_free(node);
    }
}

// --- writer refusals ---------------------------------------------------------------------------

struct RefusalCase
{
    // The flags xml and binary are true where that format must refuse the value. They differ for
    // text that XML 1.0 can't contain but the binary form can store.
    const char *name;
    QVariant value;
    bool xml;
    bool binary;
};

class PropertyListRefusal : public ::testing::TestWithParam<RefusalCase>
{
};

// Gives depth + 1 lists in all, because the empty one at the centre counts too: nested(0) is []
// and nested(2) is [[[]]]. So nested(maximumDepth - 1) is the deepest value still allowed.
QVariant nested(int depth)
{
    QVariant value = QVariantList {};
    for (int i = 0; i < depth; ++i)
        value = QVariantList { value };
    return value;
}

// A list of 10 nested lists, and the same list again at the bottom of a chain of lists, so that
// the deepest list lies \a levels deep only through the shared one.
QVariant sharedReachedAt(int levels)
{
    // nested(9) is 10 lists deep. The loop wraps it levels - 11 times, which makes levels - 1, and
    // the outer list adds the last one. For 20 levels that is 10 + 9 + 1. With 11 levels or fewer
    // the loop does nothing and the result is 11 deep.
    const QVariant inner = nested(9);
    QVariant chain = inner;
    for (int i = 0; i < levels - 11; ++i)
        chain = QVariantList { chain };
    // The shared list comes first on its own, at a shallow level, and only then at the end of the
    // chain. A writer that checks the depth of a list just the first time it meets it would accept
    // the whole value.
    return QVariantList { inner, chain };
}

TEST_P(PropertyListRefusal, FailsWithInvalidError)
{
    const RefusalCase &c = GetParam();
    for (Format format : { Format::XML, Format::Binary }) {
        const bool refused = format == Format::XML ? c.xml : c.binary;
        Error error;
        const QByteArray data = PropertyList::toData(c.value, format, &error);
        // Checks both directions: a refused value must give no bytes, and an accepted one must
        // give some, so a writer that refuses too much fails as well.
        EXPECT_EQ(data.isEmpty(), refused) << (format == Format::XML ? "XML" : "binary");
        if (refused) {
            EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, PropertyListWriteInvalidError));
        }
        // The check without writing has to give the same answer as the writer, since a caller may
        // use it to decide whether to write at all.
        EXPECT_EQ(PropertyList::isValidPropertyList(c.value, format), !refused);
    }
}

// An invalid date is tried alone and inside an array, so the check must reach nested values. The
// depth cases bracket the limit: nested(maximumDepth) is one list too deep and nested(maximumDepth
// - 1) just fits. The shared pair does the same for a list that is reached by two paths.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropertyListRefusal,
    ::testing::Values(
        RefusalCase { "Invalid", QVariant(), true, true },
        RefusalCase { "Null", QVariant::fromValue(nullptr), true, true },
        RefusalCase { "UnsupportedType", QVariant::fromValue(QList<int> { 1 }), true, true },
        RefusalCase { "InvalidDate", QDateTime(), true, true },
        RefusalCase { "InvalidDateInsideArray", QVariantList { qint64(1), QDateTime() }, true,
                      true },
        RefusalCase { "ControlCharacter", QStringLiteral("a\x01b"), true, false },
        RefusalCase { "LoneSurrogate", QString(QChar(0xD800)), true, false },
        RefusalCase { "ControlCharacterInKey", QVariantMap { { QStringLiteral("\x02"), true } },
                      true, false },
        RefusalCase { "TooDeep", nested(PropertyList::maximumDepth + 1), true, true },
        RefusalCase { "OneLevelTooDeep", nested(PropertyList::maximumDepth), true, true },
        RefusalCase { "DeepestAllowed", nested(PropertyList::maximumDepth - 1), false, false },
        RefusalCase { "SharedPartReachedTooDeep", sharedReachedAt(PropertyList::maximumDepth + 1),
                      true, true },
        RefusalCase { "SharedPartReachedAtTheLimit", sharedReachedAt(PropertyList::maximumDepth),
                      false, false }),
    [](const auto &info) { return std::string(info.param.name); });

// --- hostile input -----------------------------------------------------------------------------

// A binary property list from the given objects, with one-byte offsets and references.
QByteArray binaryPlist(const QList<QByteArray> &objects, quint64 top = 0, quint64 countOverride = 0,
                       int refSize = 1)
{
    // The file is the 8-byte header, the objects, a table with one offset per object, and a
    // 32-byte trailer. The trailer has 6 zero bytes, the offset size, the reference size, then the
    // object count, top object and table offset as 8 bytes each.
    QByteArray out("bplist00");
    QList<int> offsets;
    for (const QByteArray &object : objects) {
        // Taken before the object is appended, so it is where the object starts. The table stores
        // it in one byte, so each object has to start below 256.
        offsets.append(int(out.size()));
        out.append(object);
    }
    const quint64 tableOffset = quint64(out.size());
    for (int offset : offsets)
        out.append(char(offset));
    out.append(6, '\0');
    out.append(char(1));
    out.append(char(refSize));
    // The format is big-endian, so the highest byte goes first: shift 56 down to 0.
    auto append64 = [&](quint64 v) {
        for (int shift = 56; shift >= 0; shift -= 8)
            out.append(char((v >> shift) & 0xFF));
    };
    // Zero stands for the true number of objects, so a count of zero can't be forged with this
    // helper.
    append64(countOverride ? countOverride : quint64(objects.size()));
    append64(top);
    append64(tableOffset);
    return out;
}

// Takes ints because a list of char would reject values such as 0xFF as narrowing. The cast keeps
// the low 8 bits.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Objects 0..levels-1: each an array holding the next object twice; the last an empty array.
QByteArray exponentialPlist(int levels)
{
    // Marker 0xA2 is an array of two, and both references name the next object. With 2 levels the
    // file has 3 objects but expands to 1 + 2 + 4 = 7 values; in general levels + 1 objects become
    // 2^(levels + 1) - 1. File size therefore says nothing about the cost of walking the value.
    // References and offsets are single bytes, which caps levels at 82.
    QList<QByteArray> objects;
    for (int i = 0; i < levels; ++i)
        objects.append(bytes({ 0xA2, i + 1, i + 1 }));
    objects.append(bytes({ 0xA0 }));
    return binaryPlist(objects);
}

// A binary property list of arrays only, with two-byte offsets and references: arrays[i] lists
// the arrays that array i holds (fewer than 15); the first is the top object.
QByteArray arraysPlist(const QList<QList<int>> &arrays)
{
    // Two-byte offsets and references allow for nesting deeper than the 256 objects that
    // binaryPlist can address. The whole object area must stay below 65536 bytes.
    QByteArray out("bplist00");
    QList<int> offsets;
    for (const QList<int> &held : arrays) {
        offsets.append(int(out.size()));
        // The low four bits hold the count. A value of 15 there would announce a separate integer
        // with the real count, which this helper does not write.
        out.append(char(0xA0 | held.size()));
        for (int index : held) {
            // High byte first: index 300 is written as 0x01 0x2C.
            out.append(char(index >> 8));
            out.append(char(index & 0xFF));
        }
    }
    const int tableOffset = int(out.size());
    for (int offset : offsets) {
        out.append(char(offset >> 8));
        out.append(char(offset & 0xFF));
    }
    out.append(6, '\0');
    out.append(char(2));
    out.append(char(2));
    for (quint64 v : { quint64(arrays.size()), quint64(0), quint64(tableOffset) })
        for (int shift = 56; shift >= 0; shift -= 8)
            out.append(char((v >> shift) & 0xFF));
    return out;
}

// A chain of \a depth arrays, each holding the next.
QByteArray deepBinary(int depth)
{
    // Array i holds just array i + 1. The empty array added after the loop gives the last
    // reference a target, so the nesting is depth + 1, as with nested(): a depth of 1 gives [[]].
    QList<QList<int>> arrays;
    for (int i = 0; i < depth; ++i)
        arrays.append(QList<int> { i + 1 });
    arrays.append(QList<int> {});
    return arraysPlist(arrays);
}

// The top array reaches its deepest array \a levels deep only through a shared one.
QByteArray sharedReachedAtBinary(int levels)
{
    return arraysPlist(ArchiveShapes::sharedReachedAt(levels));
}

// Nests exactly depth arrays, with no extra one at the centre: a depth of 2 gives (()). The prefix
// and suffix let the arrays be the value of a pair, as in "a = (());", which is the form of a
// strings file.
QByteArray deepOldStyle(int depth, const QByteArray &prefix = {}, const QByteArray &suffix = {})
{
    return prefix + QByteArray(depth, '(') + QByteArray(depth, ')') + suffix;
}

// Nests exactly depth arrays, the innermost being empty. There is no XML declaration or DOCTYPE,
// and the depth cases that must be readable rely on the reader accepting that.
QByteArray deepXML(int depth)
{
    QByteArray out("<plist>");
    for (int i = 0; i < depth; ++i)
        out.append("<array>");
    for (int i = 0; i < depth; ++i)
        out.append("</array>");
    out.append("</plist>");
    return out;
}

struct HostileCase
{
    const char *name;
    QByteArray data;
};

// Here success means a clean refusal. A crash, a hang or memory exhaustion ends the run instead of
// failing one check.
class PropertyListHostileInput : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(PropertyListHostileInput, FailsWithCorruptError)
{
    Error error;
    // Passing null for the format also covers callers that don't want to know it.
    const QVariant value = PropertyList::fromData(GetParam().data, nullptr, &error);
    EXPECT_FALSE(value.isValid()) << ::testing::PrintToString(value);
    // Whatever is wrong with the bytes, and whichever parser finds it, the caller sees one error
    // code. The details go into the failure reason, which must not be empty.
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, PropertyListReadCorruptError))
        << error.debugDescription().toStdString();
    EXPECT_FALSE(error.localizedFailureReason().isEmpty());
}

// In the binary cases 0x09 is true, 0xA1 an array of one, and 0xD1 a dictionary of one with its
// key reference before its value. A low half of 0xF means that the count follows as an integer.
// IndirectCycle is array 0 holding dictionary 1, whose value is array 0 again. HugeStringCount
// asks for 2^31 - 1 units of two bytes, so the byte length no longer fits a signed 32-bit integer.
// HugeArrayCount is 2^62 - 1, where multiplying before comparing with the file size could wrap.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropertyListHostileInput,
    ::testing::Values(
        HostileCase { "Empty", QByteArray() }, HostileCase { "Whitespace", QByteArray(" \n\t") },
        HostileCase { "Garbage", bytes({ 0x01, 0x02, 0x03, 0xFE }) },
        HostileCase { "OldStyleUnterminatedString", QByteArray("{ name = \"English; }") },
        HostileCase { "OldStyleMissingSemicolon", QByteArray("{ a = b }") },
        HostileCase { "OldStyleMissingEquals", QByteArray("{ a b; }") },
        HostileCase { "OldStyleUnterminatedArray", QByteArray("(a, b") },
        HostileCase { "OldStyleOddHexDigits", QByteArray("<0fb>") },
        HostileCase { "OldStyleBadHex", QByteArray("{ d = <0g>; }") },
        HostileCase { "OldStyleUnterminatedComment", QByteArray("/* a") },
        HostileCase { "OldStyleTrailingText", QByteArray("(a) b") },
        HostileCase { "OldStyleDeepNesting", QByteArray(100000, '(') },
        HostileCase { "HeaderOnly", QByteArray("bplist00") },
        HostileCase { "OtherBinaryVersion", QByteArray("bplist15") + QByteArray(40, '\0') },
        HostileCase { "TopObjectOutOfRange", binaryPlist({ bytes({ 0x09 }) }, 5) },
        HostileCase { "CountLargerThanTable", binaryPlist({ bytes({ 0x09 }) }, 0, 1000) },
        HostileCase { "HugeObjectCount", binaryPlist({ bytes({ 0x09 }) }, 0, quint64(1) << 62) },
        HostileCase { "ReferenceOutOfRange", binaryPlist({ bytes({ 0xA1, 0x07 }) }) },
        HostileCase { "ArrayContainsItself", binaryPlist({ bytes({ 0xA1, 0x00 }) }) },
        HostileCase { "IndirectCycle",
                      binaryPlist({ bytes({ 0xA1, 0x01 }), bytes({ 0xD1, 0x02, 0x00 }),
                                    bytes({ 0x51, 'k' }) }) },
        HostileCase { "CycleThroughKey", binaryPlist({ bytes({ 0xD1, 0x00, 0x00 }) }) },
        HostileCase { "HugeArrayCount",
                      binaryPlist({ bytes({ 0xAF, 0x13, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF }) }) },
        HostileCase { "NegativeCount",
                      binaryPlist({ bytes({ 0x4F, 0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF }) }) },
        HostileCase { "HugeStringCount",
                      binaryPlist({ bytes({ 0x6F, 0x12, 0x7F, 0xFF, 0xFF, 0xFF }) }) },
        HostileCase { "StringPastEnd", binaryPlist({ bytes({ 0x55, 'a', 'b' }) }) },
        HostileCase { "DictionaryKeyNotString",
                      binaryPlist({ bytes({ 0xD1, 0x01, 0x01 }), bytes({ 0x10, 0x05 }) }) },
        HostileCase { "UnknownMarker", binaryPlist({ bytes({ 0x70 }) }) },
        HostileCase { "NullObject", binaryPlist({ bytes({ 0x00 }) }) },
        HostileCase { "DateNotFinite",
                      binaryPlist({ bytes({ 0x33, 0x7F, 0xF0, 0, 0, 0, 0, 0, 0 }) }) },
        HostileCase {
            "OversizedUID",
            binaryPlist({ bytes({ 0x8F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 }) }) },
        HostileCase {
            "IntegerBeyond64Bits",
            binaryPlist({ bytes({ 0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0 }) }) },
        HostileCase { "ZeroReferenceSize", binaryPlist({ bytes({ 0x09 }) }, 0, 0, 0) },
        HostileCase { "ExponentialSharing", exponentialPlist(40) },
        HostileCase { "DeepBinaryNesting", deepBinary(PropertyList::maximumDepth + 10) },
        HostileCase { "DeepXMLNesting", deepXML(200000) },
        HostileCase { "XMLUnknownElement", QByteArray("<plist><set/></plist>") },
        HostileCase { "XMLKeyWithoutValue",
                      QByteArray("<plist><dict><key>a</key></dict></plist>") },
        HostileCase { "XMLValueWithoutKey", QByteArray("<plist><dict><true/></dict></plist>") },
        HostileCase { "XMLBadInteger", QByteArray("<plist><integer>12a</integer></plist>") },
        HostileCase { "XMLIntegerOverflow",
                      QByteArray("<plist><integer>-99999999999999999999</integer></plist>") },
        HostileCase { "XMLBadReal", QByteArray("<plist><real>one</real></plist>") },
        HostileCase { "XMLBadDate", QByteArray("<plist><date>yesterday</date></plist>") },
        HostileCase { "XMLBadBase64", QByteArray("<plist><data>!!!!</data></plist>") },
        HostileCase { "XMLTwoRoots", QByteArray("<plist><true/><false/></plist>") },
        HostileCase { "XMLUnclosed", QByteArray("<plist><array><string>a</string>") },
        HostileCase { "XMLNoValue", QByteArray("<plist></plist>") },
        HostileCase { "XMLNestedInLeaf", QByteArray("<plist><string><true/></string></plist>") },
        HostileCase { "XMLEntityExpansion",
                      QByteArray("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a "
                                 "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"><!ENTITY b "
                                 "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
                                 "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d "
                                 "\"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                                 "<plist><string>&d;&d;&d;&d;&d;&d;&d;&d;</string></plist>") },
        HostileCase { "XMLExternalEntity",
                      QByteArray("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x SYSTEM "
                                 "\"file:///etc/passwd\">]><plist><string>&x;</string></plist>") }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PropertyList, SharedObjectsWithinTheLimitAreRead)
{
    // 16 levels of sharing expand to 2^17 values: allowed, and the shared lists stay shared.
    const QVariant value = PropertyList::fromData(exponentialPlist(16));
    ASSERT_TRUE(value.isValid());
    // Looks at the top level only. The full value has 131071 lists when followed along every path.
    EXPECT_EQ(value.toList().size(), 2);
}

// Every reader holds the same depth limit as the writers: what one reads, both write, and the
// output reads back.
struct DepthCase
{
    // The flag readable says on which side of the limit the data lies. A case that is readable is
    // also written and read again.
    const char *name;
    QByteArray data;
    bool readable;
};

class PropertyListDepthLimit : public ::testing::TestWithParam<DepthCase>
{
};

// Puts innermost inside depth arrays, so a container there lies at depth + 1 while a leaf adds no
// level.
QByteArray xmlAtDepth(int depth, const QByteArray &innermost)
{
    return "<plist>" + QByteArray("<array>").repeated(depth) + innermost
        + QByteArray("</array>").repeated(depth) + "</plist>";
}

TEST_P(PropertyListDepthLimit, ReadersAndWritersAgree)
{
    const DepthCase &c = GetParam();
    Error error;
    const QVariant value = PropertyList::fromData(c.data, nullptr, &error);
    // An assertion, since after a mismatch the value does not fit the branch that follows.
    ASSERT_EQ(value.isValid(), c.readable) << error.debugDescription().toStdString();
    if (!c.readable) {
        EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, PropertyListReadCorruptError));
        // There is no value to hand to the writers once the reader has refused.
        return;
    }
    for (Format format : { Format::XML, Format::Binary }) {
        Error writeError;
        const QByteArray written = PropertyList::toData(value, format, &writeError);
        ASSERT_FALSE(written.isEmpty()) << (format == Format::XML ? "XML: " : "binary: ")
                                        << writeError.debugDescription().toStdString();
        // EXPECT_TRUE on the comparison, because EXPECT_EQ would print both deeply nested values
        // on failure.
        EXPECT_TRUE(PropertyList::fromData(written) == value)
            << (format == Format::XML ? "XML" : "binary");
    }
}

constexpr int depthLimit = PropertyList::maximumDepth;

// The arguments differ because the builders count differently. deepXML and deepOldStyle nest
// exactly what they are given, while deepBinary adds one, so depthLimit - 1 is its case at the
// limit. A strings file has depthLimit - 1 arrays plus the dictionary around them, which again
// makes depthLimit.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropertyListDepthLimit,
    ::testing::Values(
        DepthCase { "XMLAtTheLimit", deepXML(depthLimit), true },
        DepthCase { "XMLPastTheLimit", deepXML(depthLimit + 1), false },
        // A UID is written as a dictionary in XML but is no container.
        DepthCase { "XMLIdentifierAtTheLimit",
                    xmlAtDepth(depthLimit, "<dict><key>CF$UID</key><integer>7</integer></dict>"),
                    true },
        DepthCase { "XMLDictionaryPastTheLimit",
                    xmlAtDepth(depthLimit, "<dict><key>a</key><true/></dict>"), false },
        DepthCase { "BinaryAtTheLimit", deepBinary(depthLimit - 1), true },
        DepthCase { "BinaryPastTheLimit", deepBinary(depthLimit), false },
        DepthCase { "BinarySharedPartAtTheLimit", sharedReachedAtBinary(depthLimit), true },
        DepthCase { "BinarySharedPartPastTheLimit", sharedReachedAtBinary(depthLimit + 1), false },
        DepthCase { "OldStyleAtTheLimit", deepOldStyle(depthLimit), true },
        DepthCase { "OldStylePastTheLimit", deepOldStyle(depthLimit + 1), false },
        // The pairs of a strings file make a dictionary around their values.
        DepthCase { "OldStyleStringsFileAtTheLimit", deepOldStyle(depthLimit - 1, "a = ", ";"),
                    true },
        DepthCase { "OldStyleStringsFilePastTheLimit", deepOldStyle(depthLimit, "a = ", ";"),
                    false }),
    [](const auto &info) { return std::string(info.param.name); });

// A value read with shared parts is written with them shared (the binary form) or not at all
// when it expands past what the readers accept.
TEST(PropertyList, SharedPartsAreWrittenOnceOrRefusedPastTheLimit)
{
    // 17 lists that expand to 2^17 values.
    const QVariant shared = PropertyList::fromData(exponentialPlist(16));
    ASSERT_TRUE(shared.isValid());
    const QByteArray binary = PropertyList::toData(shared, Format::Binary);
    // Stored once each, the 17 lists need 8 bytes of header, 16 * 3 + 1 of objects, 17 of offsets
    // and 32 of trailer: 106 bytes. Written out in full they would be over a hundred thousand
    // objects.
    EXPECT_LT(binary.size(), 200);
    EXPECT_TRUE(PropertyList::fromData(binary) == shared);
    // XML has no way to refer to an earlier element, so here the lists are written out in full and
    // the result must still lie within what the reader accepts.
    const QByteArray xml = PropertyList::toData(shared, Format::XML);
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_TRUE(PropertyList::fromData(xml) == shared);

    // The same data at a thousand places is stored once.
    const QVariantList blobs(1000, QByteArray(4096, 'x'));
    // One copy of 4096 bytes plus a thousand one-byte references stays well below 8192, while
    // separate copies would take about four million bytes.
    EXPECT_LT(PropertyList::toData(blobs, Format::Binary).size(), 2 * 4096);

    // Built in memory past the readers' limit: neither form would read back.
    QVariant tooMany = QVariantList {};
    // Each pass doubles the expanded size, which ends at 2^25 - 1, over 33 million lists. In
    // memory there are only 25, as both elements share their data. The writer has to refuse by the
    // expanded count, even in the binary form, where the output itself would be tiny.
    for (int i = 0; i < 24; ++i)
        tooMany = QVariantList { tooMany, tooMany };
    for (Format format : { Format::XML, Format::Binary }) {
        Error error;
        EXPECT_TRUE(PropertyList::toData(tooMany, format, &error).isEmpty());
        EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, PropertyListWriteInvalidError))
            << error.debugDescription().toStdString();
    }
}

// deepBinary adds an array of its own, so its case is exactly at the limit, while the XML case is
// one level below it.
TEST(PropertyList, DeepestAllowedNestingIsRead)
{
    EXPECT_TRUE(PropertyList::fromData(deepBinary(PropertyList::maximumDepth - 1)).isValid());
    EXPECT_TRUE(PropertyList::fromData(deepXML(PropertyList::maximumDepth - 1)).isValid());
}

// Every prefix of a valid list is refused without a crash; only the whole list is read.
TEST(PropertyList, EveryTruncationFailsCleanly)
{
    for (Format format : { Format::XML, Format::Binary }) {
        const QByteArray data = PropertyList::toData(nestedDictionary(), format);
        // Stops before the full size, so the complete list is not among the prefixes. For binary,
        // lengths 1 to 5 are skipped, but from "bplist" on the data must be refused. Length 0 is
        // tested in both formats.
        for (qsizetype length = 0; length < data.size(); ++length) {
            // XML may still parse once only the final newline is missing; the first bytes of
            // "bplist00" alone are a valid old-style string.
            if ((format == Format::XML && length == data.size() - 1)
                || (format == Format::Binary && length > 0 && length < 6))
                continue;
            // A new error for each length, so that one left from an earlier prefix can't satisfy
            // the check below.
            Error error;
            EXPECT_FALSE(PropertyList::fromData(data.left(length), nullptr, &error).isValid())
                << "length " << length;
            EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, PropertyListReadCorruptError));
        }
    }
}

// Flipping each byte of a binary list must never crash or hang; most flips are refused.
TEST(PropertyList, EveryByteCorruptionIsHandled)
{
    const QByteArray data = PropertyList::toData(nestedDictionary(), Format::Binary);
    for (qsizetype at = 0; at < data.size(); ++at) {
        // The three masks change the lowest bit, the highest bit and all bits. An offset or count
        // thus moves by one, jumps by 128 or is inverted: a marker 0xA3 becomes 0xA2, 0x23 or
        // 0x5C.
        for (int flip : { 0x01, 0x80, 0xFF }) {
            QByteArray damaged = data;
            damaged[at] = char(damaged[at] ^ flip);
            Error error;
            const QVariant value = PropertyList::fromData(damaged, nullptr, &error);
            // Damage inside a string may still leave a valid list, so either outcome is accepted.
            // What must hold is that a value comes without an error and a missing value with one.
            EXPECT_EQ(value.isValid(), error.isNull()) << "byte " << at;
        }
    }
}

// --- files -------------------------------------------------------------------------------------

class PropertyListFile : public ::testing::Test
{
protected:
    // gtest makes a new fixture for each test, so each starts with an empty folder, which is
    // removed with its contents when the fixture is destroyed. The checks that count files depend
    // on this.
    QTemporaryDir m_folder;
    QString path(const char *name) const { return m_folder.filePath(QString::fromLatin1(name)); }
};

TEST_F(PropertyListFile, WritesAtomicallyAndReadsBack)
{
    const QString file = path("State.plist");
    Error error;
    ASSERT_TRUE(PropertyList::writeToFile(nestedDictionary(), file, Format::XML, &error));
    // Narrows the file to its owner before it is replaced. The check further down then shows that
    // the second write keeps these permissions and does not fall back to the defaults of a newly
    // created file.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    // The second write uses the other format and a different value, so reading back can't succeed
    // with anything left from the first.
    ASSERT_TRUE(PropertyList::writeToFile(QVariantMap { { QStringLiteral("v"), qint64(2) } }, file,
                                          Format::Binary, &error));
    Format format = Format::XML;
    EXPECT_EQ(PropertyList::readFromFile(file, &format, &error),
              QVariant(QVariantMap { { QStringLiteral("v"), qint64(2) } }));
    EXPECT_EQ(format, Format::Binary);
    EXPECT_FALSE(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther));
    // Nothing but the target may remain, so a temporary file used on the way has to be gone.
    // Hidden files are listed as well, since such a file may have a name that starts with a dot.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList { QStringLiteral("State.plist") });
}

TEST_F(PropertyListFile, FailedWriteKeepsTheOldFile)
{
    const QString file = path("Lock.plist");
    ASSERT_TRUE(PropertyList::writeToFile(QStringLiteral("old"), file, Format::XML));
    Error error;
    // An invalid date can't be written, so this fails while the bytes are being made. The old
    // content must be left as it was.
    EXPECT_FALSE(PropertyList::writeToFile(QDateTime(), file, Format::XML, &error));
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, PropertyListWriteInvalidError));
    EXPECT_EQ(PropertyList::readFromFile(file), QVariant(QStringLiteral("old")));

    // This value is fine, but the folder does not exist, so the failure comes from the file
    // system.
    EXPECT_FALSE(PropertyList::writeToFile(QStringLiteral("new"), path("missing/Lock.plist"),
                                           Format::XML, &error));
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, FileNoSuchFileError))
        << error.debugDescription().toStdString();
    // The system's own error stays reachable beneath the Cocoa one, so the cause is not lost in
    // the translation.
    EXPECT_EQ(error.underlyingError().domain(), POSIXErrorDomain);
    // Still only the old file, which shows that neither failed write left a partial one in the
    // folder.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(PropertyListFile, ReadErrorsNameTheFile)
{
    Error error;
    EXPECT_FALSE(PropertyList::readFromFile(path("absent.plist"), nullptr, &error).isValid());
    // A missing file has a code of its own when reading. It differs from the one for a write into
    // a missing folder and from the one for unreadable content, so callers can tell a first start
    // from damage.
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, FileReadNoSuchFileError));

    QFile garbage(path("garbage.plist"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("\x01\x02\x03");
    // Closing flushes the buffered bytes. Without it the reader could find an empty file, which is
    // also refused as corrupt, and the test would pass for the wrong reason.
    garbage.close();
    EXPECT_FALSE(PropertyList::readFromFile(garbage.fileName(), nullptr, &error).isValid());
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, PropertyListReadCorruptError));
    // The parser sees only bytes, so the path has to be added by the function that reads the file.
    EXPECT_EQ(error.userInfoValue(FilePathErrorKey), QVariant(garbage.fileName()));
}

} // namespace
