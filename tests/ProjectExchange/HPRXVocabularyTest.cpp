// The HPRX vocabulary of the five versions: the names each version has and has not, the version
// texts and numbers, their order, the schema location of 2.2; and the dates of the format,
// written in UTC and read in the version's patterns and the 12-hour form.

#include "TestSupport/TavrelTest.h"

#include "Common/NSDate+VKTAdditions.h"
#include "Platform/Foundation/Bundle.h"
#include "ProjectExchange/HPRX/VKTHPRXDateFormatter.h"
#include "ProjectExchange/HPRX/VKTHPRXDefinition.h"

#include <QTimeZone>

#include <cstdlib>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// Every definition and formatter in these tests is built with this one creator. No expectation
// depends on its platform or its version text.
const VKTHPRXCreatorInfo vocabularyCreator
    = VKTHPRXCreatorInfo::creatorWithPlatformString(VKTHPRXCreatorPlatformStringMac, u"8.4.4"_s);

// One row of the table: a version, and what its vocabulary must answer.
struct VersionNames
{
    // Major times 100000 plus minor times 100, so 2.1 is 200100.
    quint64 version;
    const char *text;
    // Counts the properties for which the version gives a name; the rest must give none. For 1.0
    // that is 155 with a name and 50 without.
    int present; // of the 205 names
    // Names that tell the versions apart, with the version's value ("" = no name).
    std::vector<std::pair<const char *, const char *>> names;
};

class HPRXVocabularyVersion : public ::testing::TestWithParam<VersionNames>
{
};

// Checks a version from two sides: the count covers the whole vocabulary, and the row's pairs pin
// single values. A wrong value for a property the row doesn't list passes as long as it isn't
// empty.
TEST_P(HPRXVocabularyVersion, HasItsNamesAndNoOthers)
{
    const VersionNames &c = GetParam();
    const VKTHPRXDefinition definition(c.version, vocabularyCreator);
    EXPECT_EQ(definition.HPRXVersionAsString(), QString::fromLatin1(c.text));
    const QStringList properties = VKTHPRXDefinition::propertyNames();
    EXPECT_EQ(properties.size(), 205);
    // The size alone would miss a duplicate that hides a lost name: 204 different names and one
    // repeated still make 205.
    EXPECT_EQ(QSet<QString>(properties.cbegin(), properties.cend()).size(), 205) << "unique";
    int present = 0;
    for (const QString &property : properties)
        if (const auto name = definition.name(property)) {
            ++present;
            // A property without a name must come back as no value, not as an empty string, or it
            // would be counted as present.
            EXPECT_FALSE(name->isEmpty()) << property.toStdString();
        }
    EXPECT_EQ(present, c.present);
    for (const auto &[property, value] : c.names) {
        const auto name = definition.name(QString::fromLatin1(property));
        // Looks at the first character, so an empty literal in the row means that the version must
        // have no name here.
        if (*value == 0)
            EXPECT_FALSE(name.has_value()) << property;
        else
            EXPECT_EQ(name.value_or(u"<none>"_s), QString::fromLatin1(value)) << property;
    }
    // Asked in each version of the table, and none may know it, so it stands here and not in the
    // rows.
    EXPECT_FALSE(definition.name(u"kCoAuthor"_s).has_value());
}

// Shared by the rows for 1.0 and 1.1, so a change here alters what both must answer.
const std::vector<std::pair<const char *, const char *>> namesOf1x = {
    { "kDataSource", "dataSource" },
    { "kQuotation", "q" },
    { "attCreatingUser", "au" },
    { "attType", "mime" },
    { "kImageType", "bmp" },
    { "kPDFType", "text/pdf" },
    { "kVideoType", "vid" },
    { "kAudioType", "snd" },
    { "kQHTML1Type", "text/qhtml" },
    { "kQHTML2Type", "" },
    { "attHasLinkedContent", "" },
    { "sContents", "" },
    { "attPassword", "" },
    { "sWordLists", "" },
    { "kHPRXHeader", "ziziziRU" },
    { "kProject", "dovaZode" },
    { "attStartSegment", "sSegment" },
    { "kIPadTagQuotationLink", "iLink" },
};

// A later version isn't simply a larger one: kQHTML1Type is "text/qhtml" in 1.x, has no name in
// 2.0 and is "qhtml1" in 2.1. Two properties may also share a name, as attLoc and attLocation do
// in 2.2. A property added to the vocabulary changes the total of 205 and the count of each
// version that names it. The last argument builds test names such as v200100 from the number,
// because GoogleTest doesn't allow the dot of "2.1" there.
INSTANTIATE_TEST_SUITE_P(
    Table, HPRXVocabularyVersion,
    ::testing::Values(VersionNames { 100000, "1.0", 155, namesOf1x },
                      VersionNames { 100100, "1.1", 155, namesOf1x },
                      VersionNames { 200000,
                                     "2.0",
                                     191,
                                     { { "kDataSource", "content" },
                                       { "kQuotation", "quotation" },
                                       { "attCreatingUser", "cUser" },
                                       { "kImageType", "graphic" },
                                       { "kQHTML1Type", "" },
                                       { "kQHTML2Type", "text" },
                                       { "attHasLinkedContent", "hasLinkedMedia" },
                                       { "attHasQHTML1Content", "" },
                                       { "attAllowDuplicateCodings", "" },
                                       { "sContents", "contents" },
                                       { "kQueryOperationEmpty", "qtEmpty" },
                                       { "attZOrder", "zOrder" },
                                       { "sWordLists", "" } } },
                      VersionNames { 200100,
                                     "2.1",
                                     194,
                                     { { "kQHTML1Type", "qhtml1" },
                                       { "kQHTML2Type", "qhtml2" },
                                       { "attHasQHTML1Content", "hasQHtml1Content" },
                                       { "attAllowDuplicateCodings", "allowDuplicateCodings" },
                                       { "sWordLists", "" },
                                       { "kWordListTypeStop", "" } } },
                      VersionNames { 200200,
                                     "2.2",
                                     204,
                                     { { "sWordLists", "wordLists" },
                                       { "kWordList", "wordList" },
                                       { "kWordListEntry", "wordListEntry" },
                                       { "kWordListTypeStop", "stop" },
                                       { "kWordListTypeGo", "go" },
                                       { "attWordListType", "listType" },
                                       { "attCommentString", "commentString" },
                                       { "attIsRegEx", "isRegEx" },
                                       { "attIsEnabled", "isEnabled" },
                                       { "attWordListEntryText", "text" },
                                       { "attLoc", "loc" },
                                       { "attLocation", "loc" },
                                       { "kQueryOperationQuotationOverlapsAtEnd", "qtOverlapped" },
                                       { "attTargetAltitudeMode", "altitudeMode" } } }),
    [](const auto &info) { return "v" + std::to_string(info.param.version); });

TEST(HPRXVocabulary, VersionTextsAndTheirOrder)
{
    const struct
    {
        QString text;
        // 0 stands for a text that matches no known version.
        quint64 version;
    } cases[] = {
        { u"1.0.7"_s, 100000 }, { u"1.1"_s, 100100 }, { u"2.x"_s, 200000 }, { u" 2.1"_s, 200100 },
        { u"2.2"_s, 200200 },   { u"2.3"_s, 0 },      { u"1.5"_s, 0 },      { u"3.0"_s, 0 },
    };
    // The texts needn't be exact: a third part ("1.0.7"), a minor part that is no digit ("2.x")
    // and a leading space are accepted. An unknown minor such as "2.3" isn't rounded down to 2.2
    // but gives 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(VKTHPRXDefinition::versionForVersionString(c.text), c.version);
        // Fresh for each text, so that an error left by an earlier one can't satisfy the check
        // below.
        Platform::Error error;
        const auto definition
            = VKTHPRXDefinition::definitionForVersionString(c.text, vocabularyCreator, &error);
        EXPECT_EQ(definition.has_value(), c.version != 0);
        // The message carries the parsed number, not the text, so "2.3" and "3.0" fail with the
        // same words.
        if (c.version == 0)
            EXPECT_EQ(error.localizedFailureReason(), u"Invalid HPRX version 0"_s);
        else
            EXPECT_EQ(definition->HPRXVersion(), c.version);
    }
    // "2" alone names no version, and is no error either.
    Platform::Error error;
    EXPECT_FALSE(VKTHPRXDefinition::definitionForVersionString(u"2"_s, vocabularyCreator, &error));
    // A caller therefore has to test the returned optional; a null error doesn't prove that there
    // is a definition.
    EXPECT_TRUE(error.isNull());

    // The sign is that of the first argument against the second: -1 when the first is older.
    EXPECT_EQ(VKTHPRXDefinition::compareHPRXVersion(200100, 200200), -1);
    EXPECT_EQ(VKTHPRXDefinition::compareHPRXVersion(200200, 200200), 0);
    EXPECT_EQ(VKTHPRXDefinition::compareHPRXVersion(200200, 100000), 1);
    EXPECT_TRUE(VKTHPRXDefinition::isHPRXVersionGreaterThanOrEqual(200200, 200100));
    EXPECT_TRUE(VKTHPRXDefinition::isHPRXVersionGreaterThanOrEqual(200100, 200100));
    EXPECT_FALSE(VKTHPRXDefinition::isHPRXVersionGreaterThanOrEqual(100100, 200000));
}

TEST(HPRXVocabulary, DatePatternsAndTheSchemaLocationOf22)
{
    const VKTHPRXDefinition old(VKTHPRXDefinition::version11, vocabularyCreator);
    const VKTHPRXDefinition current(VKTHPRXDefinition::version22, vocabularyCreator);
    EXPECT_TRUE(old.oldDateFormats().isEmpty());
    // The one older pattern is that of 1.1, which lets a 2.2 reader take dates without the final
    // Z.
    EXPECT_EQ(current.oldDateFormats(), QStringList { old.HPRXDateFormat() });
    // The Z is quoted, so it is plain text and converts nothing. The time must already be in UTC
    // when the pattern is applied.
    EXPECT_EQ(current.HPRXDateFormat(), u"yyyy'-'MM'-'dd'T'HH':'mm':'ss'Z'"_s);

    EXPECT_EQ(current.schemaLocationKey(), u"trml:schemaLocation"_s);
    const QString value = current.schemaLocationValue();
    const QString path = Platform::Bundle::mainBundle().pathForResource(u"tavrel_hu_2.7[v2.1]d"_s,
                                                                        u"xsd"_s, u"Schemas"_s);
    // Stops the test here, since with an empty path the next comparison could succeed on the
    // address and the space alone.
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(value, u"http://tavrel.org/trml/2.2 "_s + path);
    Platform::Error error;
    // 2.1 has no schema location: the result is empty and the error is filled. Its text has no
    // number, unlike the one for an unknown version text.
    EXPECT_TRUE(VKTHPRXDefinition(VKTHPRXDefinition::version21, vocabularyCreator)
                    .schemaLocationValue(&error)
                    .isEmpty());
    EXPECT_EQ(error.localizedFailureReason(), u"Invalid HPRX version"_s);
}

// Runs with the system zone set to Europe/Berlin (restored afterwards).
class HPRXDates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The value is copied at once, because the pointer from getenv may no longer be valid
        // after the environment is changed.
        const char *zone = std::getenv("TZ");
        m_zone = zone ? QByteArray(zone) : QByteArray();
        // An unset TZ and an empty one leave the same empty array, and they mean different zones,
        // so the difference is kept apart.
        m_hadZone = zone != nullptr;
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library read TZ again; changing the variable alone may leave the former zone
        // in use.
        tzset();
    }
    void TearDown() override
    {
        // A variable that wasn't there is removed, not set to an empty text.
        if (m_hadZone)
            qputenv("TZ", m_zone);
        else
            qunsetenv("TZ");
        // Needed here too, or later tests in the same process could still run in the Berlin zone.
        tzset();
    }

private:
    QByteArray m_zone;
    bool m_hadZone = false;
};

TEST_F(HPRXDates, AreWrittenInUTCAndReadInEveryAcceptedForm)
{
    const VKTHPRXDateFormatter current(
        VKTHPRXDefinition(VKTHPRXDefinition::version22, vocabularyCreator));
    const VKTHPRXDateFormatter old(
        VKTHPRXDefinition(VKTHPRXDefinition::version11, vocabularyCreator));
    const QDateTime instant(QDate(2019, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    EXPECT_EQ(current.stringFromDate(instant), u"2019-03-04T05:06:07Z"_s);
    // The same instant reads 06:06:07 in Berlin, an hour ahead in March. A formatter that wrote
    // the clock time it was given would fail here.
    EXPECT_EQ(current.stringFromDate(instant.toLocalTime()), u"2019-03-04T05:06:07Z"_s);
    EXPECT_EQ(old.stringFromDate(instant), u"2019-03-04T05:06:07"_s);

    EXPECT_EQ(current.dateFromString(u"2019-03-04T05:06:07Z"_s), instant);
    // Without the Z the text still counts as UTC; read as Berlin time it would be 04:06:07 UTC.
    EXPECT_EQ(current.dateFromString(u"2019-03-04T05:06:07"_s), instant);
    EXPECT_EQ(old.dateFromString(u"2019-03-04T05:06:07"_s), instant);
    // 1.1 has no older patterns to fall back on, so the extra Z makes the date invalid.
    EXPECT_FALSE(old.dateFromString(u"2019-03-04T05:06:07Z"_s).isValid());
    // The 12-hour form is read in the system's zone: 17:06:07 in Berlin is 16:06:07 UTC.
    EXPECT_EQ(current.dateFromString(u"2019-03-04T05:06:07 PM"_s).toUTC(),
              QDateTime(QDate(2019, 3, 4), QTime(16, 6, 7), QTimeZone::utc()));
    // A pattern must fit the whole text: a missing time, one character too many or a month 13
    // gives an invalid date, not a partly read one.
    for (const QString &bad : { u""_s, u"2019-03-04"_s, u"2019-03-04T05:06:07Zx"_s,
                                u"2019-13-04T05:06:07Z"_s, u"yesterday"_s })
        EXPECT_FALSE(current.dateFromString(bad).isValid()) << bad.toStdString();

    // The nil date is written like an ordinary date, with the year padded to four digits, and must
    // come back as the same value. A detour through local time would shift it.
    EXPECT_EQ(current.stringFromDate(VKTAdditions::vkt_nilDate()), u"0001-12-30T00:00:00Z"_s);
    EXPECT_EQ(current.dateFromString(u"0001-12-30T00:00:00Z"_s), VKTAdditions::vkt_nilDate());

    VKTHPRXDateFormatter formatter(
        VKTHPRXDefinition(VKTHPRXDefinition::version22, vocabularyCreator));
    Platform::Error error;
    // The call must return false and also fill the error.
    EXPECT_FALSE(formatter.setLocale(u"de_DE"_s, &error));
    EXPECT_EQ(error.localizedFailureReason(),
              u"Setting locale on VKTHPRXDateFormatter not allowed"_s);
}

} // namespace
