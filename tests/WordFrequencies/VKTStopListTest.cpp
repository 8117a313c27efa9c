// The stop list: its four defaults (a new list, a missing file, an empty file, a file of another
// shape); the matcher as a table of lists against words (plain words taken literally, a broken
// expression left out with its warning while the rest still match, disabled and empty entries,
// expressions only, case folding, and expressions whose groups would clash or renumber if they
// were joined into one pattern); adding words; the file: a round trip, the swapped flag keys,
// binary files, wrong types and missing keys, and a write that fails; the workbook XML to the
// letter.

#include "WordFrequencies/VKTStopList.h"

#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Expected start content, in the order the list must keep, since the tests compare whole lists
// with it. Each entry is an enabled expression, which is why a new list has nothing to show in
// wordsWithoutRegularExpresssions().
QList<VKTStopWord> defaultWords()
{
    // The fields are text, expression flag, enabled flag and comment. The third pattern is a
    // backslash followed by the en dash U+2013, so it differs from the second although both carry
    // the same comment; a comment does not identify an entry.
    return {
        { u"\\d+"_s, true, true, u"Numbers"_s },
        { u"\\-+"_s, true, true, u"Multiple hyphens"_s },
        { u"\\\u2013+"_s, true, true, u"Multiple hyphens"_s },
        { u"\\_+"_s, true, true, u"Multiple underscores"_s },
    };
}

// An entry taken literally. The comment is a null string, so comparing with an entry read from a
// file also checks that no comment turned up there.
VKTStopWord plain(const QString &word, bool enabled = true)
{
    return { word, false, enabled, QString() };
}

// The same as plain() with the expression flag set. The two helpers give unequal entries for equal
// text, and the adding tests rely on that.
VKTStopWord pattern(const QString &word, bool enabled = true)
{
    return { word, true, enabled, QString() };
}

// Gives each test its own temporary folder, so files of one test cannot be read by another and the
// folder goes away with the fixture.
class StopListFile : public ::testing::Test
{
protected:
    // Only forms the path; nothing is created. Tests can therefore ask for a file that does not
    // exist, or for one in a folder that does not exist.
    QUrl url(const QString &name = u"Stoplist.plist"_s) const
    {
        return QUrl::fromLocalFile(dir.filePath(name));
    }
    // Writes any root value, also shapes a stop list would not store itself. The name is the
    // default one each time, so a second call in a test replaces the file of the first. The check
    // is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    QUrl write(const QVariant &root,
               Platform::PropertyList::Format format = Platform::PropertyList::Format::XML)
    {
        const QUrl file = url();
        EXPECT_TRUE(Platform::PropertyList::writeToFile(root, file.toLocalFile(), format));
        return file;
    }

    QTemporaryDir dir;
};

TEST(StopListDefaults, NewListHasTheFourDefaultsInOrder)
{
    EXPECT_EQ(VKTStopList().words(), defaultWords());
    EXPECT_TRUE(VKTStopList().wordsWithoutRegularExpresssions().isEmpty());
}

TEST(StopListDefaults, LoadingThemAgainEnablesInsteadOfAdding)
{
    // The first default is disabled and given another comment. Loading the defaults must find it
    // by its text and kind, enable it and put the default comment back; a fifth entry or a
    // surviving \"mine\" would fail the comparison.
    QList<VKTStopWord> words = defaultWords();
    words[0].enabled = false;
    words[0].comment = u"mine"_s;
    VKTStopList list = VKTStopList::withWords(words);
    list.loadDefaults();
    EXPECT_EQ(list.words(), defaultWords());
}

TEST_F(StopListFile, MissingEmptyOrDictionaryFileGivesTheDefaults)
{
    EXPECT_EQ(VKTStopList(url(u"missing.plist"_s)).words(), defaultWords());
    // An empty array is treated like no file at all, so a list stored with no entries does not
    // come back empty through this constructor.
    EXPECT_EQ(VKTStopList(write(QVariantList())).words(), defaultWords());
    EXPECT_EQ(VKTStopList(write(QVariantMap { { u"word"_s, u"the"_s } })).words(), defaultWords());
}

TEST_F(StopListFile, LoadingAnUnreadableFileEmptiesTheList)
{
    // The content is no property list in any format. The list starts with the four defaults, so
    // the empty result shows that loading replaces what was there even when nothing could be read,
    // unlike the constructor on a missing file, which gives the defaults.
    QFile file(url().toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a property list");
    file.close();
    VKTStopList list;
    list.loadPropertyListFromURL(url());
    EXPECT_TRUE(list.words().isEmpty());
}

// One row of the matcher table: the entries and two switches go in, and words that must and must
// not match come out.
struct ExpressionCase
{
    // Becomes part of the test's name, so it has to be unique in the table and made of letters and
    // digits only.
    const char *name;
    QList<VKTStopWord> words;
    bool caseInsensitive;
    bool expressionsOnly;
    QStringList matching; // both empty: the list gives no matcher
    QStringList notMatching;
    // Number of expressions expected to be refused. It defaults to none, so a row that does not
    // mention it also checks that nothing was logged.
    qsizetype warnings = 0;
};

// Found by the test library through its argument type; a failing row is then shown by its name
// instead of as raw bytes.
void PrintTo(const ExpressionCase &c, std::ostream *os)
{
    *os << c.name;
}

class StopListExpression : public ::testing::TestWithParam<ExpressionCase>
{
};

TEST_P(StopListExpression, MatchesWholeWords)
{
    const ExpressionCase &c = GetParam();
    const VKTStopList list = VKTStopList::withWords(c.words);
    // Has to exist before the matcher is made, because broken expressions are reported while it is
    // being built.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    const auto expression
        = list.regularExpressionWithCaseInsensitive(c.caseInsensitive, c.expressionsOnly);
    // Stops the test on a mismatch, since first() below needs at least one line.
    ASSERT_EQ(sink.lines().size(), c.warnings);
    if (c.warnings > 0) {
        EXPECT_TRUE(sink.lines().first().message.startsWith(
            u"Invalid regular expression for stop word: "_s));
    }
    // No matcher at all is a different answer from a matcher that matches nothing. Callers must
    // test for null, as happens with a list whose entries are all disabled or empty.
    if (c.matching.isEmpty() && c.notMatching.isEmpty()) {
        EXPECT_EQ(expression, nullptr);
        return;
    }
    ASSERT_NE(expression, nullptr);
    for (const QString &word : c.matching)
        EXPECT_TRUE(expression->matches(word)) << word.toStdString();
    for (const QString &word : c.notMatching)
        EXPECT_FALSE(expression->matches(word)) << word.toStdString();
}

// The words are tested whole: the default for hyphens takes \"---\" but not \"a-b\", and \"-_\"
// fails because no single entry covers both signs. In the row with the broken \"(x\", one warning
// is expected and \"the\" still matches, while the same text as a plain word is fine and matches
// itself. The folding row needs \"STRASSE\" and the sharp s spelling as two branches of its
// pattern, since it lists both.
INSTANTIATE_TEST_SUITE_P(
    Cases, StopListExpression,
    ::testing::Values(ExpressionCase { "Defaults",
                                       defaultWords(),
                                       false,
                                       false,
                                       { u"2027"_s, u"---"_s, u"\u2013\u2013"_s, u"__"_s },
                                       { u"a-b"_s, u"x1"_s, u"-_"_s } },
                      ExpressionCase { "PlainWordIsLiteral",
                                       { plain(u"a.b"_s), plain(u"(x"_s) },
                                       false,
                                       false,
                                       { u"a.b"_s, u"(x"_s },
                                       { u"axb"_s, u"x"_s } },
                      ExpressionCase { "BrokenExpressionLeftOutTheRestMatch",
                                       { pattern(u"(x"_s), plain(u"the"_s) },
                                       false,
                                       false,
                                       { u"the"_s },
                                       { u"(x"_s, u"x"_s },
                                       1 },
                      ExpressionCase { "WholeWordOnly",
                                       { plain(u"the"_s), pattern(u"colou?r"_s) },
                                       false,
                                       false,
                                       { u"the"_s, u"color"_s, u"colour"_s },
                                       { u"there"_s, u"then"_s, u"colours"_s } },
                      ExpressionCase { "AllDisabledOrEmpty",
                                       { plain(u"the"_s, false), pattern(u"-+"_s, false),
                                         plain(QString()), pattern(u""_s) },
                                       false,
                                       false,
                                       {},
                                       {} },
                      ExpressionCase { "ExpressionsOnlyWithPlainWords",
                                       { plain(u"the"_s), plain(u"and"_s) },
                                       false,
                                       true,
                                       {},
                                       {} },
                      ExpressionCase { "ExpressionsOnlyKeepsTheExpressions",
                                       { plain(u"the"_s), pattern(u"-+"_s) },
                                       false,
                                       true,
                                       { u"--"_s },
                                       { u"the"_s } },
                      ExpressionCase { "CaseFoldedOnRequest",
                                       { plain(u"THE"_s), pattern(u"stra(ss|\u00DF)e"_s) },
                                       true,
                                       false,
                                       { u"the"_s, u"The"_s, u"STRASSE"_s, u"Stra\u00DFe"_s },
                                       { u"them"_s } },
                      ExpressionCase { "CaseKeptOtherwise",
                                       { plain(u"THE"_s) },
                                       false,
                                       false,
                                       { u"THE"_s },
                                       { u"the"_s, u"The"_s } },
                      // Joined into one pattern, the back-reference would point at another group
                      // and the two groups named x would not compile: nothing would match.
                      ExpressionCase {
                          "GroupsAndBackReferencesKeepTheirMeaning",
                          { pattern(u"(a)\\1"_s), pattern(u"(?<x>b+)"_s), pattern(u"(?<x>c+)"_s) },
                          false,
                          false,
                          { u"aa"_s, u"bb"_s, u"cc"_s },
                          { u"a"_s, u"ab"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StopListAdding, EnablesTheEntryOfTheSameKindOrAppends)
{
    // Two disabled entries of different kinds, so that each call below can be seen to touch the
    // right one.
    VKTStopList list = VKTStopList::withWords({ plain(u"the"_s, false), pattern(u"and"_s, false) });
    // A copy taken before the change; it must not follow the list when entries are enabled in
    // place.
    const QList<VKTStopWord> before = list.words();

    EXPECT_EQ(list.addWord(u"the"_s), plain(u"the"_s));
    EXPECT_EQ(list.words().size(), 2);
    EXPECT_FALSE(before.first().enabled) << "the previous array is left as it was";

    // The text exists only as a disabled expression, so a plain entry is appended and the list
    // grows from two to three. Adding the expression next finds the entry at index 1 and only
    // enables it, so the size stays three.
    EXPECT_EQ(list.addWord(u"and"_s), plain(u"and"_s));
    ASSERT_EQ(list.words().size(), 3);
    EXPECT_FALSE(list.words().at(1).enabled) << "the pattern of the same text stays as it was";
    EXPECT_EQ(list.addRegex(u"and"_s), pattern(u"and"_s));
    EXPECT_EQ(list.words().size(), 3);

    // The second argument asks for the expression. The lookup in the next line keeps case, so
    // \"AND\" finds nothing even though \"and\" is there in both kinds.
    ASSERT_NE(list.wordWithWord(u"and"_s, true), nullptr);
    EXPECT_EQ(list.wordWithWord(u"AND"_s), nullptr);
    EXPECT_EQ(list.wordsWithoutRegularExpresssions(), (QStringList { u"the"_s, u"and"_s }));
}

TEST_F(StopListFile, RoundTripKeepsWordsFlagsAndComments)
{
    // The three entries cover each combination that matters for storing: plain with a comment, a
    // disabled expression without one, and an entry with a null word.
    const QList<VKTStopWord> words {
        { u"the"_s, false, true, u"article"_s },
        { u"\\d+"_s, true, false, QString() },
        { QString(), false, false, u"no word"_s },
    };
    ASSERT_TRUE(VKTStopList::withWords(words).storePropertyListToURL(url()));
    EXPECT_EQ(VKTStopList(url()).words(), words);

    // The stored keys hold each other's flag, as earlier files do.
    const QVariantList stored = Platform::PropertyList::readFromFile(url().toLocalFile()).toList();
    ASSERT_EQ(stored.size(), 3);
    // The entry is an expression that is disabled, yet \"regex\" is stored false and \"enabled\"
    // true. Writing and reading swap them alike, so a change on one side only would turn stored
    // words into disabled expressions. The null comment leaves no key behind.
    EXPECT_EQ(
        stored.at(1).toMap(),
        (QVariantMap { { u"word"_s, u"\\d+"_s }, { u"regex"_s, false }, { u"enabled"_s, true } }));
    // A null word is left out rather than stored as an empty text, and the round trip above shows
    // the entry still survives.
    EXPECT_FALSE(stored.at(2).toMap().contains(u"word"_s));
}

TEST_F(StopListFile, ReadsTheSwappedKeysWrongTypesAndBinaryFiles)
{
    // The first entry reads as plain and enabled because the keys are swapped. Four elements give
    // three entries: one is skipped, and two become default entries instead of failing the whole
    // file.
    const QVariantList root {
        QVariantMap { { u"word"_s, u"the"_s }, { u"regex"_s, true }, { u"enabled"_s, false } },
        QVariantMap { { u"word"_s, 12 }, { u"regex"_s, u"yes"_s }, { u"comment"_s, true } },
        u"not a dictionary"_s,
        QVariantMap {},
    };
    // The reader is not told the format, so it has to recognise both by itself.
    for (const auto format :
         { Platform::PropertyList::Format::XML, Platform::PropertyList::Format::Binary }) {
        const VKTStopList list(write(root, format));
        EXPECT_EQ(list.words(),
                  (QList<VKTStopWord> { plain(u"the"_s), VKTStopWord(), VKTStopWord() }));
    }
}

TEST_F(StopListFile, FailedWriteIsReportedAndKeepsTheOldFile)
{
    const QUrl file = url();
    ASSERT_TRUE(VKTStopList::withWords({ plain(u"old"_s) }).storePropertyListToURL(file));
    // Write permission is taken from the folder and not from the file, so this fails only if
    // writing needs to create something beside the old file.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Root may write whatever the permissions say, so the failure cannot be provoked there.
    if (QFileInfo(dir.path()).isWritable())
        GTEST_SKIP() << "the folder stays writable (running as root)";

    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    Platform::Error error;
    EXPECT_FALSE(VKTStopList::withWords({ plain(u"new"_s) }).storePropertyListToURL(file, &error));
    EXPECT_FALSE(error.isNull());
    // One failure gives one log line as well as the error object; first() below depends on it.
    ASSERT_EQ(sink.lines().size(), 1);
    EXPECT_EQ(sink.lines().first().level, Platform::LogLevel::Warning);
    // Without write permission the temporary folder could not be emptied and removed at the end of
    // the test.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(VKTStopList(file).words(), QList<VKTStopWord> { plain(u"old"_s) });
}

TEST_F(StopListFile, WriteIntoAMissingFolderFails)
{
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    Platform::Error error;
    // The folders on the way are not created for the caller; the write fails, fills in the error
    // and logs once.
    EXPECT_FALSE(
        VKTStopList().storePropertyListToURL(url(u"no/such/folder/Stoplist.plist"_s), &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(sink.lines().size(), 1);
}

TEST(StopListXML, WritesTheSheetToTheLetter)
{
    const VKTStopList list = VKTStopList::withWords({
        { u"a<b"_s, false, true, u"say \"x\"\n"_s },
        { u"\\d+"_s, true, false, QString() },
    });
    // The comment ends in a line break, which does not reach the cell, while quotes and the angle
    // bracket are escaped. Flags are written as yes and no, and a null comment still gives an
    // empty cell so the columns stay aligned.
    EXPECT_EQ(list.XMLString(),
              u"<?xml version='1.0' encoding='UTF-8'?>\n<workbook>\n <sheet>\n"
              "  <row freeze='true'>\n"
              "   <col autofitCol='true'><bold>word</bold></col>\n"
              "   <col autofitCol='true'><bold>regex</bold></col>\n"
              "   <col autofitCol='true'><bold>enabled</bold></col>\n"
              "   <col autofitCol='true'><bold>comment</bold></col>\n"
              "  </row>\n"
              "  <row>\n"
              "   <col>a&lt;b</col>\n   <col>no</col>\n   <col>yes</col>\n"
              "   <col>say &quot;x&quot;</col>\n"
              "  </row>\n"
              "  <row>\n"
              "   <col>\\d+</col>\n   <col>yes</col>\n   <col>no</col>\n   <col></col>\n"
              "  </row>\n"
              " </sheet>\n</workbook>\n"_s);
}

TEST(StopListXML, CutsLongCellsTo32767)
{
    const QString longWord(40000, u'w');
    const QString xml = VKTStopList::withWords({ plain(longWord) }).XMLString();
    // The cut cell has 32766 units of the word and one ellipsis, 32767 together, so the mark
    // counts towards the limit.
    const QString cell = u"   <col>"_s + QString(32766, u'w') + u"\u2026</col>\n"_s;
    EXPECT_TRUE(xml.contains(cell));
}

} // namespace
