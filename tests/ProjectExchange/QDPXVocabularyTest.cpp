// The REFI-QDA vocabulary as data: its names by family against a real project file of another
// program, the versions, times, dates and value conversions, and the path helpers against
// hostile paths from foreign files (no result may leave "sources/" or the base path).

#include "ProjectExchange/QDPX/VKTQDPXDefinition.h"

#include "Common/NSDate+VKTAdditions.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/MediaTime.h"
#include "Platform/XML/XMLSchema.h"
#include "ProjectExchange/QDPX/VKTQDPXErrorGenerator.h"
#include "TestSupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTimeZone>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using QDPXFamily = VKTQDPXDefinition::NameFamily;
using QDPXUse = VKTQDPXDefinition::NameUse;

// Shared by the QDPXVocabulary tests, so each starts from the same definition: version 1.0 with a
// Mac creator. The caller gets its own value and shares no state with another test.
VKTQDPXDefinition qdpxDefinition()
{
    Platform::Error error;
    auto definition = VKTQDPXDefinition::make(
        VKTHPRXCreatorInfo::creatorWithPlatformString(VKTHPRXCreatorPlatformStringMac, u"8.4.4"_s),
        u"1.0"_s, &error);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function that has a result. The dereference after it relies on make() having
    // accepted the version.
    EXPECT_TRUE(definition) << error.debugDescription().toStdString();
    return *definition;
}

// tests/fixtures/refi-qda holds byte copies of the shared REFI-QDA fixtures; its README names
// each file's origin (the hand-authored project covers every element of the format).
QString qdpxFixturePath(const QString &name)
{
    return TavrelTest::fixturesPath() + u"/refi-qda/"_s + name;
}

// One family with the complete list of its entries as text. The test compares whole lists, so an
// entry that is missing, added or moved within the family makes the case fail.
struct QDPXFamilyCase
{
    QDPXFamily family;
    // "accessor=Name", a trailing "/W" for written only, "/R" for read only.
    QStringList names;
};

// Puts a table entry into the one-line form of the expected lists. An entry with accessor
// edgeElement, name Edge and use WrittenOnly gives "edgeElement=Edge/W"; one used both ways gets
// no suffix, as in "nameAttribute=name".
QString qdpxFamilyText(const VKTQDPXDefinition::NameEntry &entry)
{
    const QString use = entry.use == QDPXUse::WrittenOnly ? u"/W"_s
        : entry.use == QDPXUse::ReadOnly                  ? u"/R"_s
                                                          : QString();
    return entry.accessor + u'=' + entry.name + use;
}

} // namespace

// Checks the table from two sides: the entries of each family in their order, and the lookup by
// accessor. The lookup takes no family, so an accessor that several families share, such as
// targetGUIDAttribute in Codebook, Links and Sets, must stand for the same name in each of them.
TEST(QDPXVocabulary, EveryFamilyNamesTheFormatsElementsAndAttributes)
{
    const VKTQDPXDefinition definition = qdpxDefinition();
    // Left of the equals sign is the lookup key, right of it the name in the XML, and the two can
    // differ in spelling: startPostitionAttribute stands for startPosition, and
    // integerVariableValueElement for IntegerValue. The use belongs to the entry, not to the name:
    // modifiedDateTime is written only in Project but used both ways in Sources.
    const QDPXFamilyCase cases[] = {
        { QDPXFamily::Project,
          { u"projectElement=Project/W"_s, u"nameAttribute=name"_s, u"originAttribute=origin"_s,
            u"creatingUserGUIDAttribute=creatingUserGUID"_s,
            u"creationDateTimeAttribute=creationDateTime"_s,
            u"modifyingUserGUIDAttribute=modifyingUserGUID/W"_s,
            u"modifiedDateTimeAttribute=modifiedDateTime/W"_s, u"basePathAttribute=basePath"_s,
            u"GUIDAttribute=guid"_s } },
        { QDPXFamily::Users,
          { u"usersElement=Users"_s, u"userElement=User"_s, u"GUIDAttribute=guid"_s,
            u"nameAttribute=name"_s } },
        { QDPXFamily::Codebook,
          { u"codeBookElement=CodeBook"_s, u"codesElement=Codes"_s, u"codeElement=Code"_s,
            u"codeRefElement=CodeRef"_s, u"GUIDAttribute=guid"_s, u"nameAttribute=name"_s,
            u"isCodableAttribute=isCodable/W"_s, u"colorAttribute=color"_s,
            u"targetGUIDAttribute=targetGUID"_s } },
        { QDPXFamily::Sources,
          { u"sourcesElement=Sources"_s,
            u"textSourceElement=TextSource"_s,
            u"pictureSourceElement=PictureSource"_s,
            u"PDFSourceElement=PDFSource"_s,
            u"audioSourceElement=AudioSource"_s,
            u"videoSourceElement=VideoSource"_s,
            u"representationAttribute=Representation"_s,
            u"plainTextContentElement=PlainTextContent"_s,
            u"transcriptElement=Transcript"_s,
            u"syncPointElement=SyncPoint"_s,
            u"sourceRefElement=SourceRef"_s,
            u"plainTextPathAttribute=plainTextPath"_s,
            u"richTextPathAttribute=richTextPath"_s,
            u"pathAttribute=path"_s,
            u"currentPathAttribute=currentPath/R"_s,
            u"plainTextContentAttribute=plainTextContent/R"_s,
            u"timeStampAttribute=timeStamp"_s,
            u"positionAttribute=position"_s,
            u"creatingUserAttribute=creatingUser"_s,
            u"creationDateTimeAttribute=creationDateTime"_s,
            u"modifyingUserAttribute=modifyingUser"_s,
            u"modifiedDateTimeAttribute=modifiedDateTime"_s } },
        { QDPXFamily::Selections,
          { u"plainTextSelectionElement=PlainTextSelection"_s,
            u"pictureSelectionElement=PictureSelection"_s, u"PDFSelectionElement=PDFSelection"_s,
            u"audioSelectionElement=AudioSelection"_s, u"videoSelectionElement=VideoSelection"_s,
            u"transcriptSelectionElement=TranscriptSelection/R"_s, u"codingElement=Coding"_s,
            u"selectionRefElement=SelectionRef/R"_s, u"startPostitionAttribute=startPosition"_s,
            u"endPositionAttribute=endPosition"_s, u"firstXAttribute=firstX"_s,
            u"firstYAttribute=firstY"_s, u"secondXAttribute=secondX"_s,
            u"secondYAttribute=secondY"_s, u"pageAttribute=page"_s, u"beginAttribute=begin"_s,
            u"endAttribute=end"_s, u"fromSyncPointAttribute=fromSyncPoint/R"_s,
            u"toSyncPointAttribute=toSyncPoint/R"_s } },
        { QDPXFamily::Notes,
          { u"notesElement=Notes"_s, u"noteElement=Note"_s, u"noteRefElement=NoteRef"_s,
            u"descriptionElement=Description"_s, u"plainTextContentElement=PlainTextContent"_s } },
        { QDPXFamily::Links,
          { u"linksElement=Links"_s, u"linkElement=Link"_s, u"directionAttribute=direction"_s,
            u"colorAttribute=color"_s, u"originGUIDAttribute=originGUID"_s,
            u"targetGUIDAttribute=targetGUID"_s } },
        { QDPXFamily::Sets,
          { u"setsElement=Sets"_s, u"setElement=Set"_s, u"memberCodeElement=MemberCode"_s,
            u"memberSourceElement=MemberSource"_s, u"memberNoteElement=MemberNote"_s,
            u"targetGUIDAttribute=targetGUID"_s } },
        { QDPXFamily::Graphs,
          { u"graphsElement=Graphs"_s, u"graphElement=Graph"_s, u"vertexElement=Vertex"_s,
            u"edgeElement=Edge/W"_s, u"lineStyleElement=LineStyle/W"_s,
            u"representedGUIDAttribute=representedGUID"_s, u"shapeAttribute=shape/W"_s,
            u"sourceVertexAttribute=sourceVertex/W"_s, u"targetVertexAttribute=targetVertex/W"_s,
            u"lineStyleAttribute=lineStyle/W"_s } },
        { QDPXFamily::CasesAndVariables,
          { u"casesElement=Cases/R"_s, u"caseElement=Case/R"_s, u"variablesElement=Variables/R"_s,
            u"variableElement=Variable/R"_s, u"variableRefElement=VariableRef/R"_s,
            u"variableValueElement=VariableValue/R"_s, u"textValueElement=TextValue/R"_s,
            u"booleanValueElement=BooleanValue/R"_s,
            u"integerVariableValueElement=IntegerValue/R"_s,
            u"floatVariableValueElement=FloatValue/R"_s, u"dateVariableElement=DateValue/R"_s,
            u"dateTimeVariableValueElement=DateTimeValue/R"_s } },
    };
    for (const QDPXFamilyCase &c : cases) {
        QStringList actual;
        for (const VKTQDPXDefinition::NameEntry &entry :
             VKTQDPXDefinition::namesOfFamily(c.family)) {
            actual.append(qdpxFamilyText(entry));
            // The accessor answers the same name.
            EXPECT_EQ(definition.name(entry.accessor), entry.name) << entry.accessor.toStdString();
        }
        // The lists are compared in order, so reordering a family in the table needs the same
        // change here. The number printed on failure is the family's enum value.
        EXPECT_EQ(actual, c.names) << int(c.family);
    }
    // The getters read the table; the value names stand apart from it.
    EXPECT_EQ(definition.codeRefElement(), u"CodeRef"_s);
    EXPECT_EQ(definition.startPostitionAttribute(), u"startPosition"_s);
    EXPECT_EQ(definition.representationAttribute(), u"Representation"_s);
    // An accessor that is not in the table gives an empty result, so a mistyped key can be told
    // from a name.
    EXPECT_FALSE(definition.name(u"noSuchElement"_s));
    // These are values of attributes, not names of elements or attributes. Their case is part of
    // the format: the line styles are lower case, while the directions and the shape start with a
    // capital. Comparing them as one list shows all six when one differs.
    EXPECT_EQ(
        (QStringList {
            definition.directionOneWayEnumeration(), definition.directionBiderectionalEnumeration(),
            definition.directionAssociativeEnumeration(), definition.lineStyleSolidEnumeration(),
            definition.lineStyleDashedEnumeration(), definition.shapeRectangleEnumeration() }),
        (QStringList { u"OneWay"_s, u"Bidirectional"_s, u"Associative"_s, u"solid"_s, u"dashed"_s,
                       u"Rectangle"_s }));
}

// Walks the fixture once, sorts each name it meets into sets, and judges the sets after the walk.
// One run therefore reports all the unknown names together instead of stopping at the first.
TEST(QDPXVocabulary, AProjectOfAnotherProgramUsesOnlyNamesTheVocabularyHas)
{
    // Every element and attribute of the fixture but the one the system has no use for is a
    // name of the vocabulary; those marked as written only are the ones below.
    QFile file(qdpxFixturePath(u"hand-authored-all-source-types.qde"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The names an import can meet: those used both ways and those that are read only. The same
    // name can also be in the written list, since another family may mark it differently.
    const QStringList read = VKTQDPXDefinition::namesOfUses({ QDPXUse::Both, QDPXUse::ReadOnly });
    const QStringList written = VKTQDPXDefinition::namesOfUses({ QDPXUse::WrittenOnly });
    // The one name that may be missing from the vocabulary without failing the test. Further names
    // the fixture gains must go into the table or be added here.
    const QSet<QString> unnamed = { u"typeOfVariable"_s };
    QSet<QString> unknown;
    QSet<QString> writtenOnly;
    QSet<QString> seen;
    // Records each name as seen, then files it under at most one of the two problem sets. A name
    // that the read list holds ends up in neither.
    const auto check = [&](const QString &name) {
        seen.insert(name);
        // Being in the written list is not enough, because the lists span all families.
        // modifiedDateTime is written only in Project but used both ways in Sources, so it is in
        // both lists and must not count as written only.
        if (written.contains(name) && !read.contains(name))
            writtenOnly.insert(name);
        else if (!read.contains(name) && !unnamed.contains(name))
            unknown.insert(name);
    };
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        // End tags, text and comments carry no new names, so start elements are enough. Attributes
        // can be read only while the reader stands on this token.
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        check(reader.name().toString());
        for (const QXmlStreamAttribute &attribute : reader.attributes()) {
            // The format's own attributes have no prefix and therefore no namespace, even under a
            // default xmlns. The xmlns declarations themselves do not turn up here, since the
            // reader keeps them apart from the attributes.
            if (attribute.namespaceUri().isEmpty()) // not xsi:schemaLocation
                check(attribute.name().toString());
        }
    }
    // atEnd() also becomes true on a parse error, so the loop ends quietly on a damaged fixture.
    // Without this check the sets would cover only the part before the error, and an empty unknown
    // set would prove nothing.
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_TRUE(unknown.isEmpty()) << QStringList(unknown.values()).join(u", "_s).toStdString();
    QStringList writtenOnlyNames = writtenOnly.values();
    // A QSet has no fixed order, so the names are sorted before the comparison. The sort goes by
    // character code, which is why Edge and Project come before isCodable in the expected list.
    writtenOnlyNames.sort();
    EXPECT_EQ(
        writtenOnlyNames,
        (QStringList { u"Edge"_s, u"Project"_s, u"isCodable"_s, u"lineStyle"_s,
                       u"modifyingUserGUID"_s, u"shape"_s, u"sourceVertex"_s, u"targetVertex"_s }));
    // The fixture shows every source and selection kind and the read-only shapes.
    for (const QString &name : { u"PDFSelection"_s, u"TranscriptSelection"_s, u"SelectionRef"_s,
                                 u"VariableValue"_s, u"Representation"_s, u"fromSyncPoint"_s })
        EXPECT_TRUE(seen.contains(name)) << name.toStdString();
}

// Covers both what a 1.0 definition answers and that other versions are refused by each of the two
// factories, make() and makeForImport().
TEST(QDPXVocabulary, OnlyVersionOneZeroIsSupported)
{
    const VKTQDPXDefinition definition = qdpxDefinition();
    EXPECT_EQ(definition.version(), u"1.0"_s);
    EXPECT_EQ(definition.xmlNameSpaceValue(), u"urn:QDA-XML:project:1.0"_s);
    // Name and type of the schema are kept apart because the resource lookup below takes them as
    // separate arguments. Only joined with a dot do they give the file's full name.
    EXPECT_EQ(definition.schemaFileName() + u'.' + definition.schemaFileType(),
              u"QDPX_1.0_Schema.xsd"_s);
    EXPECT_TRUE(definition.xmlSchemaLocation().endsWith(u"/versions/Project/v1.0/Project.xsd"_s));
    EXPECT_TRUE(definition.xmlSchemaLocation().startsWith(u"http://"_s));
    EXPECT_EQ(VKTQDPXDefinition::latestVersion(), u"1.0"_s);
    // Units per second of the times in the format, so a value of 1500 is one and a half seconds.
    // The media time test below depends on this scale.
    EXPECT_EQ(definition.timescale(), 1000);
    const VKTQDPXAttributeList root = definition.schemaAttributesForProject();
    // ASSERT, because the lines below index into the list and a shorter one would be read past its
    // end. The positions are checked too: the default namespace first, then the xsi prefix, then
    // the attribute that uses it.
    ASSERT_EQ(root.size(), 3);
    EXPECT_EQ(root.at(0), std::pair(u"xmlns"_s, u"urn:QDA-XML:project:1.0"_s));
    EXPECT_EQ(root.at(1).first, u"xmlns:xsi"_s);
    // The value is a pair of namespace and location with a space between, as XML Schema defines
    // it. Its first half must equal the xmlns value above, or a validator would not connect the
    // schema with the document.
    EXPECT_EQ(root.at(2),
              std::pair(u"xsi:schemaLocation"_s, u"urn:QDA-XML:project:1.0 schema.xsd"_s));

    // The schema resource it names is in the bundle and compiles.
    Platform::Error error;
    EXPECT_TRUE(Platform::XMLSchema::forResource(VKTQDPXDefinition::schemaFileFolder() + u'/'
                                                     + definition.schemaFileName(),
                                                 definition.schemaFileType(), &error))
        << error.debugDescription().toStdString();

    // The version is matched as text, not as a number: "1" and "1.0.0" are refused just as 1.1 and
    // 2.0 are, and so is a null string.
    for (const QString &version : { u"1.1"_s, u"2.0"_s, u"1"_s, QString(), u"1.0.0"_s }) {
        Platform::Error refused;
        // A fresh error for each version, so that a code left by an earlier round cannot pass for
        // this one. The creator can stay empty because the version alone is enough for a refusal.
        EXPECT_FALSE(VKTQDPXDefinition::make({}, version, &refused)) << version.toStdString();
        EXPECT_EQ(refused.domain(), VKTErrorDomain);
        EXPECT_EQ(refused.code(), 262);
        // The code stands alone, without a name or description. This agrees with the error
        // generator test at the end, where 262 gets no texts either.
        EXPECT_TRUE(refused.userInfo().isEmpty());
        EXPECT_FALSE(VKTQDPXDefinition::makeForImport(version));
    }
    const auto imported = VKTQDPXDefinition::makeForImport(u"1.0"_s);
    ASSERT_TRUE(imported);
    // An import passes no creator, yet the definition still has one, with the Mac platform string.
    // Code that asks an imported definition for its creator's platform can rely on that.
    EXPECT_EQ(imported->creator().platform(), VKTHPRXCreatorPlatformStringMac);
}

// Only the last extension counts. "/a/qdpx" has the letters but no dot, and "Project.qdpx.zip"
// ends in zip, so neither is a container, while upper case makes no difference.
TEST(QDPXVocabulary, TheContainerIsKnownByItsExtensionInAnyCase)
{
    const struct
    {
        const char *path;
        bool container;
    } cases[] = { { "/a/Project.QDPX", true },
                  { "/a/Project.qdpx", true },
                  { "/a/Project.qde", false },
                  { "/a/qdpx", false },
                  { "/a/Project.qdpx.zip", false } };
    for (const auto &c : cases)
        EXPECT_EQ(VKTQDPXDefinition::isQDPXContainerFormat(
                      QUrl::fromLocalFile(QString::fromUtf8(c.path))),
                  c.container)
            << c.path;
}

// Begin is the start in thousandths, cut toward zero. End is the start plus the duration, each cut
// on its own first. Start 19996/10000 gives 1999 and duration 15/10000 gives 1, so the end is
// 2000; adding first would give 20011/10000 and thus 2001.
TEST(QDPXVocabulary, MediaTimesAreThousandthsRoundedTowardZeroPartByPart)
{
    const VKTQDPXDefinition definition = qdpxDefinition();
    using Platform::MediaTime;
    // Three limits show in the later rows. A begin below zero becomes 0, but the end still counts
    // from the stored start: -5000 plus 10000 gives 5000, not 10000. The end does not fall below
    // the begin, so 5 with a duration of -3 gives 5 and 5. A sum beyond 64 bits stays at the
    // largest value instead of wrapping to a negative one.
    const struct
    {
        MediaTime start;
        MediaTime duration;
        const char *begin;
        const char *end;
    } cases[] = {
        { MediaTime::make(12345, 10000), MediaTime::make(0, 10000), "1234", "1234" },
        // Each part is rounded before they are added.
        { MediaTime::make(5, 10000), MediaTime::make(9, 10000), "0", "0" },
        { MediaTime::make(19996, 10000), MediaTime::make(15, 10000), "1999", "2000" },
        { MediaTime::make(90, 1), MediaTime::make(600, 600), "90000", "91000" },
        // Stored times before the medium's start, a negative duration, and times that would
        // leave the 64 bits a reader takes them in.
        { MediaTime::make(-5, 1000), MediaTime::make(3, 1000), "0", "0" },
        { MediaTime::make(-5000, 1000), MediaTime::make(10000, 1000), "0", "5000" },
        { MediaTime::make(5, 1000), MediaTime::make(-3, 1000), "5", "5" },
        { MediaTime::make(std::numeric_limits<qint64>::max(), 1000),
          MediaTime::make(std::numeric_limits<qint64>::max(), 1000), "9223372036854775807",
          "9223372036854775807" },
    };
    for (const auto &c : cases) {
        const Platform::MediaTimeRange range(c.start, c.duration);
        EXPECT_EQ(definition.QDPXStartTimeAttributeForCMTime(range), QString::fromUtf8(c.begin));
        EXPECT_EQ(definition.QDPXEndTimeAttributeForCMTime(range), QString::fromUtf8(c.end));
    }

    // The way back takes begin and end in thousandths and a target timescale. 1000 becomes 1000 *
    // 600 / 1000 = 600, and the difference of 2500 becomes a duration of 1500, since a range holds
    // a duration and not an end.
    const Platform::MediaTimeRange read
        = definition.CMTimeRangeForQDPXStartTimeAttribute(1000, 3500, 600);
    EXPECT_EQ(read.start().value(), 600);
    EXPECT_EQ(read.start().timescale(), 600);
    EXPECT_EQ(read.duration().value(), 1500);
    // Values of a file whose difference leaves 64 bits give no range.
    EXPECT_FALSE(definition
                     .CMTimeRangeForQDPXStartTimeAttribute(std::numeric_limits<qint64>::min(),
                                                           std::numeric_limits<qint64>::max(), 600)
                     .isValid());
}

// Writing has one form, UTC with a Z and whole seconds. Reading is wider and takes a Z or a
// numeric offset, but the whole text has to fit.
TEST(QDPXVocabulary, DatesAreWrittenInUTCAndReadInEitherPattern)
{
    const VKTQDPXDefinition definition = qdpxDefinition();
    const QDateTime utc(QDate(2019, 5, 4), QTime(10, 11, 12), QTimeZone::utc());
    EXPECT_EQ(definition.QDPXStringFromDate(utc), u"2019-05-04T10:11:12Z"_s);
    // The zone is two hours east, so the local time is 12:11:12. The text must name the same
    // instant in UTC, not the local time with a Z behind it.
    EXPECT_EQ(definition.QDPXStringFromDate(utc.toTimeZone(QTimeZone(7200))),
              u"2019-05-04T10:11:12Z"_s);
    // No date gives a null string, and the nil date of the next line counts as no date too. A
    // placeholder date therefore does not end up in a file as if it were a real one.
    EXPECT_TRUE(definition.QDPXStringFromDate(QDateTime()).isNull());
    EXPECT_TRUE(definition.QDPXStringFromDate(VKTAdditions::vkt_nilDate()).isNull());

    const QDateTime expected(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    // An offset says how far the local time is ahead of UTC, so it is subtracted: 03:04:05+01:00
    // is 02:04:05 in UTC, and 03:04:05-08 is 11:04:05. The minutes may follow with a colon,
    // without one, or be left out. A trailing newline, fractions of a second, a space instead of
    // the T and a day like 30 February give an invalid date.
    const struct
    {
        const char *text;
        QDateTime date;
    } cases[] = {
        { "2020-01-02T03:04:05Z", expected },
        { "2020-01-02T03:04:05+01:00", expected.addSecs(-3600) },
        { "2020-01-02T03:04:05+0100", expected.addSecs(-3600) },
        { "2020-01-02T03:04:05-08", expected.addSecs(8 * 3600) },
        { "2020-01-02T03:04:05+0530", expected.addSecs(-5 * 3600 - 1800) },
        // Offsets beyond the zones in use are still offsets; hours past 23 or minutes past
        // 59 are none.
        { "2020-01-02T03:04:05+15:00", expected.addSecs(-15 * 3600) },
        { "2020-01-02T03:04:05-2330", expected.addSecs(23 * 3600 + 1800) },
        { "2020-01-02T03:04:05+24:00", QDateTime() },
        { "2020-01-02T03:04:05+01:60", QDateTime() },
        { "2020-01-02T03:04:05Z\n", QDateTime() },
        { "2020-01-02T03:04:05.250Z", QDateTime() },
        { "2020-02-30T03:04:05Z", QDateTime() },
        { "2020-01-02 03:04:05Z", QDateTime() },
        { "", QDateTime() },
    };
    for (const auto &c : cases) {
        const QDateTime read = definition.dateFromQDXPAttributeString(QString::fromUtf8(c.text));
        // Validity is compared first, because the milliseconds of an invalid date mean nothing.
        EXPECT_EQ(read.isValid(), c.date.isValid()) << c.text;
        if (c.date.isValid()) {
            // Compares instants, so it does not matter in which zone the date that was read is
            // expressed.
            EXPECT_EQ(read.toMSecsSinceEpoch(), c.date.toMSecsSinceEpoch()) << c.text;
        }
    }
}

// The tables are tried in both directions where there are two, then with values just outside them.
// Stored numbers are not limited to the enum's range, so each conversion needs an answer for the
// rest.
TEST(QDPXVocabulary, ValuesConvertBothWaysAndAValueOutsideItsTableIsAnError)
{
    const VKTQDPXDefinition definition = qdpxDefinition();
    // The position is the stored formal type: 0 is Bidirectional, 1 OneWay and 2 Associative.
    // Changing the order would turn the links of existing projects into another kind.
    const QStringList directions = { u"Bidirectional"_s, u"OneWay"_s, u"Associative"_s };
    for (qint64 formalType = 0; formalType < 3; ++formalType) {
        const auto direction = definition.QDPXStringForVKTRelationFormalType(formalType);
        EXPECT_EQ(direction, directions.at(formalType));
        EXPECT_EQ(definition.VKTRelationTypeForQDPXDirection(*direction), formalType);
    }
    EXPECT_EQ(VKTQDPXDefinition::QDPXStringForBool(true), u"true"_s);
    EXPECT_EQ(VKTQDPXDefinition::QDPXStringForBool(false), u"false"_s);
    // An unset line style gives no value and is a case of its own, separate from style 0, which is
    // solid.
    EXPECT_FALSE(definition.QDPXLineStyleForVKTLineStyle(std::nullopt));
    EXPECT_EQ(definition.QDPXLineStyleForVKTLineStyle(0), u"solid"_s);
    EXPECT_EQ(definition.QDPXLineStyleForVKTLineStyle(1), u"dashed"_s);

    // Each row follows one medium through the three lookups: renderer type to source element,
    // source element to selection element, and source element to type. The source name is the link
    // between them, so a new medium needs an entry in each.
    const struct
    {
        QString renderer;
        QString source;
        QString selection;
        VKTQDPXSourceType type;
    } kinds[] = {
        { VKTRendererTypeText, u"TextSource"_s, u"PlainTextSelection"_s, VKTQDPXSourceTypeText },
        { VKTRendererTypeImage, u"PictureSource"_s, u"PictureSelection"_s,
          VKTQDPXSourceTypePicture },
        { VKTRendererTypePDF, u"PDFSource"_s, u"PDFSelection"_s, VKTQDPXSourceTypePDF },
        { VKTRendererTypeAudio, u"AudioSource"_s, u"AudioSelection"_s, VKTQDPXSourceTypeAudio },
        { VKTRendererTypeVideo, u"VideoSource"_s, u"VideoSelection"_s, VKTQDPXSourceTypeVideo },
    };
    for (const auto &kind : kinds) {
        EXPECT_EQ(definition.QDPXSourceTypeElementNameForRendererType(kind.renderer), kind.source);
        EXPECT_EQ(definition.QDPXSelectionElementNameForQDPXSourceType(kind.source),
                  kind.selection);
        EXPECT_EQ(definition.sourceTypeForElementName(kind.source), kind.type);
    }
    // An element that is no source gives the Unknown type here, without an error to pass. The
    // selection lookup below treats the same name, Case, as a failure.
    EXPECT_EQ(definition.sourceTypeForElementName(u"Case"_s), VKTQDPXSourceTypeUnknown);

    // Stored data and foreign files can hold any value: each failure is an error, never a crash.
    const struct
    {
        // Wraps conversions with different arguments and results in one signature, so that a
        // single loop can check them. The bool keeps only whether there was a result.
        std::function<bool(Platform::Error *)> convert;
        const char *name;
        const char *reason;
    } failures[] = {
        { [&](Platform::Error *e) {
             // The message prints the number as unsigned 64 bits, so -1 appears as 2^64 - 1, which
             // is 18446744073709551615. The expected text holds this form on purpose.
             return bool(definition.QDPXStringForVKTRelationFormalType(-1, e));
         },
          "Invalid relation type",
          "There is no relation type that corresponds to: 18446744073709551615" },
        { [&](Platform::Error *e) {
             // The first value past the end of the table, whose valid types are 0 to 2.
             return bool(definition.QDPXStringForVKTRelationFormalType(3, e));
         },
          "Invalid relation type", "There is no relation type that corresponds to: 3" },
        { [&](Platform::Error *e) { return bool(definition.QDPXLineStyleForVKTLineStyle(2, e)); },
          "Invalid relation line style", "There is no line style that corresponds to: 2" },
        { [&](Platform::Error *e) {
             return bool(definition.VKTRelationTypeForQDPXDirection(u"Sideways"_s, e));
         },
          "Invalid link direction.", "Sideways is no valid QDPX link direction" },
        { [&](Platform::Error *e) {
             // A renderer type that exists in the model but has no source element in the format,
             // so it has to fail like an unknown one.
             return bool(
                 definition.QDPXSourceTypeElementNameForRendererType(VKTRendererTypeGeo, e));
         },
          "Invalid QDPX document type",
          "There is no QDPX document type that corresponds to: VKTRendererTypeGeo" },
        { [&](Platform::Error *e) {
             return bool(definition.QDPXSelectionElementNameForQDPXSourceType(u"Case"_s, e));
         },
          "Invalid QDPX selection type",
          "There is no QDPX selection type that corresponds to: Case" },
    };
    for (const auto &failure : failures) {
        Platform::Error error;
        EXPECT_FALSE(failure.convert(&error)) << failure.reason;
        // Each error carries a short title under "name" and a sentence with the refused value as
        // its description. Both are compared to the letter, including the full stop that only the
        // link direction's title has.
        EXPECT_EQ(error.userInfoValue(u"name"_s).toString(), QString::fromUtf8(failure.name));
        EXPECT_EQ(error.localizedDescription(), QString::fromUtf8(failure.reason));
    }
}

// The decision goes by the extension without regard to case. An extension that is not on the short
// list, including an empty one, means conversion, so an unknown format is not passed on unchanged.
TEST(QDPXVocabulary, OnlyPNGAndJPEGAreStoredAsTheyAre)
{
    const VKTQDPXDefinition definition = qdpxDefinition();
    const struct
    {
        const char *extension;
        bool transform;
    } cases[] = { { "png", false }, { "jpg", false },  { "jpeg", false }, { "PNG", false },
                  { "JPG", false }, { "JpEg", false }, { "tif", true },   { "gif", true },
                  { "heic", true }, { "webp", true },  { "", true } };
    for (const auto &c : cases)
        EXPECT_EQ(definition.needsTransformation(QString::fromUtf8(c.extension)), c.transform)
            << c.extension;
    // Two spellings for two purposes: jpeg is the type for the image writer and jpg is the
    // extension of the converted file. They are not interchangeable.
    EXPECT_EQ(definition.imageExportFileTypeForExtension(u"tif"_s), u"jpeg"_s);
    EXPECT_EQ(definition.convertedImageExtension(), u"jpg"_s);
}

// The kind of source decides where its file goes. Text and PDF lie in the container under
// sources/, audio and video outside it below the base path, and the scheme of the path attribute
// says which it is.
TEST(QDPXVocabulary, PathAttributesAndExportPathsBySourceKind)
{
    const VKTQDPXDefinition definition = qdpxDefinition();
    // The form for files inside the container has two slashes, the one for files outside has
    // three. The prefix tests below read the same two forms back.
    EXPECT_EQ(definition.XMLPathAttributeForDocumentName(u"A.txt"_s, VKTRendererTypeText),
              u"internal://A.txt"_s);
    EXPECT_EQ(definition.XMLPathAttributeForDocumentName(u"B.mp4"_s, VKTRendererTypeVideo),
              u"relative:///B.mp4"_s);
    EXPECT_TRUE(
        definition.XMLPathAttributeForDocumentName(u"  \n"_s, VKTRendererTypeText).isNull());
    EXPECT_TRUE(
        definition.XMLPathAttributeForDocumentName(u"A.geo"_s, VKTRendererTypeGeo).isNull());
    EXPECT_TRUE(definition.XMLPathAttributeForDocumentName(u"A.txt"_s, QString()).isNull());

    // A name has to be a single plain file name. Dots that climb, either kind of slash around them
    // and a drive prefix such as "C:" give an empty path. The backslashes count on each platform,
    // since a project can be opened on another system than the one it came from.
    const struct
    {
        const char *fileName;
        QString type;
        const char *path;
    } cases[] = {
        { "A.txt", VKTRendererTypeText, "sources/A.txt" },
        { "P.pdf", VKTRendererTypePDF, "sources/P.pdf" },
        { "B.mp4", VKTRendererTypeAudio, "/home/a/Study Media/B.mp4" },
        { "..", VKTRendererTypeAudio, "" },
        { "../B.mp4", VKTRendererTypeAudio, "" },
        { "a\\..\\B.mp4", VKTRendererTypeAudio, "" },
        { "C:B.txt", VKTRendererTypeText, "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(definition.exportPathForFileName(QString::fromUtf8(c.fileName),
                                                   u"/home/a/Study Media"_s, c.type),
                  QString::fromUtf8(c.path))
            << c.fileName;
    // A bad file name is data and gives an empty path, but these two calls are mistakes of the
    // caller and throw: a kind without a place in the format, and an audio file without a base
    // path to put it under.
    EXPECT_THROW(definition.exportPathForFileName(u"A.geo"_s, QString(), VKTRendererTypeGeo),
                 Platform::InternalInconsistency);
    EXPECT_THROW(definition.exportPathForFileName(u"B.mp4"_s, QString(), VKTRendererTypeAudio),
                 Platform::InternalInconsistency);
}

// The rest after the prefix is normalised first and judged afterwards. "a/../x.txt" becomes
// "x.txt" and is accepted, "a/../../x" still climbs and is refused, and "a/.." is refused because
// it names the folder itself. Leading slashes are dropped, so "/etc/passwd" ends up below the
// folder.
TEST(QDPXVocabulary, ForeignPathsNeverLeaveTheirFolder)
{
    const VKTQDPXDefinition definition = qdpxDefinition();
    const QString base = u"/Users/a/media"_s;
    const struct
    {
        QString path;
        const char *internal; // the archive path
        // The column that does not belong to the row's scheme stays empty and is not compared.
        const char *external; // the file below the base path
        // True also for "internal:doc.txt", which has neither form: the shorter prefix is tried,
        // and reported, before the path is given up.
        bool shorterForm; // a soft assertion for the shorter prefix
    } cases[] = {
        { u"internal://doc.txt"_s, "sources/doc.txt", "", false },
        { u"internal:/doc.txt"_s, "sources/doc.txt", "", true },
        { u"internal:doc.txt"_s, "", "", true },
        { u"internal://a/../x.txt"_s, "sources/x.txt", "", false },
        { u"internal://../../x"_s, "", "", false },
        { u"internal://a/../../x"_s, "", "", false },
        { u"internal://a/.."_s, "", "", false },
        { u"internal://"_s, "", "", false },
        { u"internal:///etc/passwd"_s, "sources/etc/passwd", "", false },
        { u"internal://a\\..\\..\\x"_s, "", "", false },
        { u"internal://C:/x"_s, "", "", false },
        { u"internal://a"_s + QChar(u'\0') + u"b"_s, "", "", false },
        // The prefix is replaced once: a second one is only a folder's name inside.
        { u"internal://sources/internal://x"_s, "sources/sources/internal:/x", "", false },
        { u"relative:///film.mp4"_s, "", "/Users/a/media/film.mp4", false },
        { u"relative://film.mp4"_s, "", "/Users/a/media/film.mp4", true },
        { u"relative:/film.mp4"_s, "", "/Users/a/media/film.mp4", true },
        { u"relative:///sub/clip.mp4"_s, "", "/Users/a/media/sub/clip.mp4", false },
        { u"relative:///"_s, "", "", false },
        { u"relative:///  "_s, "", "", false },
        { u"relative:///..\\x"_s, "", "", false },
        { u"relative:///../x"_s, "", "", false },
        { u"relative:///a/../../media2/x"_s, "", "", false },
        { u"relative:////etc/passwd"_s, "", "/Users/a/media/etc/passwd", false },
        { u"relative:///C:/x"_s, "", "", false },
        { u"relative:///relative:///x"_s, "", "/Users/a/media/relative:/x", false },
    };
    for (const auto &c : cases) {
        const bool internal = c.path.startsWith(u"internal"_s);
        // A new sink for each row, set up before the call, so that the count below belongs to this
        // path alone.
        Platform::CapturingDiagnosticsSink sink;
        const QString result = internal ? definition.replaceInternalPrefixWithZipFolder(c.path)
                                        : definition.replaceExternalPrefixOfPath(c.path, base);
        // Refusals are written as "" in the table, and QString treats a null and an empty string
        // as equal here. That the result is null is checked by the exhaustive test below.
        EXPECT_EQ(result, QString::fromUtf8(internal ? c.internal : c.external))
            << c.path.toStdString();
        const auto events = sink.events();
        EXPECT_EQ(events.size(), c.shorterForm ? 1 : 0) << c.path.toStdString();
        // The count above is an EXPECT and does not stop the test, so first() needs its own guard
        // against an empty list.
        if (c.shorterForm && !events.isEmpty()) {
            EXPECT_EQ(events.first().name, u"DebugAssert"_s);
            EXPECT_TRUE(events.first()
                            .properties.value(u"AssertMessage"_s)
                            .toString()
                            .endsWith(u"FAILED ASSERTION: Path does not start with %1, trying "
                                      "alternative path with one /."_s.arg(
                                          internal ? u"internal://"_s : u"relative:///"_s)));
        }
        // These two look at the scheme alone. They also answer true for paths whose replacement
        // was refused, so a caller must still check the replaced path before using it.
        EXPECT_EQ(definition.isInternal(c.path), internal);
        EXPECT_EQ(definition.isExternal(c.path), !internal);
    }
    // A path of the other scheme has none of the forms.
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_TRUE(definition.replaceInternalPrefixWithZipFolder(u"relative:///x"_s).isNull());
    EXPECT_TRUE(definition.replaceExternalPrefixOfPath(u"internal://x"_s, base).isNull());
}

// Six characters up to length five give 1 + 6 + 36 + 216 + 1296 + 7776 = 9331 rests. With five
// prefixes that makes 46655 paths, each given to both functions.
TEST(QDPXVocabulary, NoShortPathOfDotsSlashesAndDrivesLeavesItsFolder)
{
    // Every path of up to five characters of an alphabet of the usual tricks, behind either
    // scheme: nothing, or a normalised path strictly inside the folder.
    const VKTQDPXDefinition definition = qdpxDefinition();
    const QString base = u"/base/media"_s;
    const QString alphabet = u"./\\:Ca"_s;
    // Null is a refusal and passes. Otherwise the result must start with the folder, be longer
    // than it, and stay the same under cleanPath, which rules out double slashes, "." parts and a
    // slash at the end. Backslashes are checked separately, since cleanPath may leave them alone.
    // The dots are compared as whole parts, so a name such as "..a" is allowed.
    const auto inside = [](const QString &result, const QString &folder) {
        return result.isNull()
            || (result.startsWith(folder) && result.size() > folder.size()
                && QDir::cleanPath(result) == result && !result.contains(u'\\')
                && !result.split(u'/').contains(u".."_s));
    };
    // The shorter prefixes raise soft assertions, here in great number. The sink takes them up for
    // the whole run.
    Platform::CapturingDiagnosticsSink sink;
    QStringList rests = { QString() };
    for (int length = 1; length <= 5; ++length) {
        QStringList longer;
        for (const QString &rest : std::as_const(rests)) {
            // The list also holds the shorter rests of earlier rounds, which have been extended
            // already. Extending them again would add duplicates.
            if (rest.size() != length - 1)
                continue;
            for (const QChar c : alphabet)
                longer.append(rest + c);
        }
        // Added after the inner loop, because appending to a list while iterating over it would
        // invalidate the iterators.
        rests.append(longer);
    }
    for (const QString &rest : std::as_const(rests)) {
        for (const QString &prefix : { u"internal://"_s, u"internal:/"_s, u"relative:///"_s,
                                       u"relative://"_s, u"relative:/"_s }) {
            const QString path = prefix + rest;
            // Each path goes to both functions, whatever its scheme. For a path of the other
            // scheme the expected answer is null, which the check accepts.
            EXPECT_TRUE(inside(definition.replaceInternalPrefixWithZipFolder(path), u"sources/"_s))
                << path.toStdString();
            // The slash belongs to the folder being compared. Without it a sibling such as
            // "/base/media2" would pass as a path inside "/base/media".
            EXPECT_TRUE(inside(definition.replaceExternalPrefixOfPath(path, base), base + u'/'))
                << path.toStdString();
        }
        // Emptied after each rest, so that the captured events do not pile up over thousands of
        // paths.
        sink.clear();
    }
}

TEST(QDPXVocabulary, TextsOfTheFormat)
{
    EXPECT_TRUE(VKTQDPXDefinition::QDPXOriginString().contains(u" , "_s));
    // The memo's title appears once, in the first line. The angle brackets are plain characters of
    // the comment and are expected unescaped.
    EXPECT_EQ(VKTQDPXDefinition::memoReferenceInDocumentComment(u"M"_s),
              u"Corresponding Memo: M\nThis document was created out of an imported <Note>. "
              "There is also a Memo representing the imported <Note>."_s);
}

// Codes 175 and 176 place the second argument in their description, as the schema's file name and
// as the document's title. The other codes tried here give just domain and code.
TEST(QDPXErrorGenerator, OnlyTheSchemaAndLookupTableErrorsCarryTexts)
{
    const Platform::Error schema
        = VKTQDPXErrorGenerator::VKTErrorForVKTErrorCode(175, u"QDPX_1.0_Schema.xsd"_s);
    EXPECT_EQ(schema.domain(), VKTErrorDomain);
    EXPECT_EQ(schema.code(), 175);
    EXPECT_EQ(schema.localizedDescription(),
              u"Export failed because XML schema QDPX_1.0_Schema.xsd could not be found. The "
              "schema file is needed for creating a valid export."_s);
    EXPECT_EQ(schema.localizedRecoverySuggestion(), u"Please contact customer support."_s);

    const Platform::Error table
        = VKTQDPXErrorGenerator::VKTErrorForVKTErrorCode(176, u"Interview 1"_s);
    EXPECT_EQ(table.localizedDescription(),
              u"Export failed because lookup table for document Interview 1 was not found."_s);
    EXPECT_EQ(table.localizedRecoverySuggestion(), u"Please contact customer support."_s);

    // The argument "x" must leave no trace for these codes. A caller who needs a text for one of
    // them has to supply it some other way.
    for (qint64 code : { 262, 177, 0 }) {
        const Platform::Error bare = VKTQDPXErrorGenerator::VKTErrorForVKTErrorCode(code, u"x"_s);
        EXPECT_EQ(bare.domain(), VKTErrorDomain);
        EXPECT_EQ(bare.code(), code);
        EXPECT_TRUE(bare.userInfo().isEmpty());
    }
    // The second argument may be left out, with the same bare error as the result.
    EXPECT_TRUE(VKTQDPXErrorGenerator::VKTErrorForVKTErrorCode(262).userInfo().isEmpty());
}
