// Word lists: what the matcher of a list matches (whole words only, literal words taken
// literally, case folding on request, disabled and empty entries and broken expressions left
// out, and each expression's own groups and back-references kept), the word-list file (a round
// trip, the older text form, and every shape it refuses without inserting anything), a failed
// write, and the four default lists of the bundle.

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// One word of a list: its text, whether it is an expression, whether it is enabled.
struct WordSpec
{
    QString text;
    // The defaults let a case write just the text for an enabled plain word.
    bool regularExpression = false;
    bool enabled = true;
};

VKTWordList *makeWordList(Platform::ManagedObjectContext *context, const QList<WordSpec> &specs)
{
    VKTWordList *list = VKTWordList::insertInManagedObjectContext(context);
    for (const WordSpec &spec : specs) {
        VKTWord *word = VKTWord::insertInManagedObjectContext(context);
        word->setText(spec.text);
        word->setRegularExpressionValue(spec.regularExpression);
        word->setEnabledValue(spec.enabled);
        // Setting the list on the word is enough; list->words() then contains it through the
        // inverse relationship.
        word->setWordList(list);
    }
    return list;
}

// A failed count gives -1, so it cannot pass for the 0 that the refusal tests expect.
qint64 countOf(Platform::ManagedObjectContext *context, const QString &entity)
{
    return context->count(Platform::FetchRequest(entity)).value_or(-1);
}

struct MatchCase
{
    const char *name;
    QList<WordSpec> words;
    bool caseInsensitive;
    bool expressionsOnly;
    // A list that gives a matcher therefore needs at least one candidate here or in notMatching,
    // or the test would expect null.
    QStringList matching; // candidates that match; empty with none: the list answers null
    QStringList notMatching;
    // Number of warning lines logged while the matcher is built, one for a broken expression.
    qsizetype warnings = 0;
};

void PrintTo(const MatchCase &c, std::ostream *os)
{
    *os << c.name;
}

class WordListMatching : public ::testing::TestWithParam<MatchCase>
{
protected:
    ModelKitTest::ModelStores stores;
};

TEST_P(WordListMatching, MatchesWholeCandidates)
{
    const MatchCase &c = GetParam();
    const VKTWordList *list = makeWordList(stores.project(), c.words);
    // The sink has to exist before the matcher is built, because broken expressions are reported
    // during the building.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    const std::shared_ptr<const VKTWordListExpression> expression
        = list->regularExpressionWithCaseInsensitive(c.caseInsensitive, c.expressionsOnly);
    // Checked before the early return, so that OnlyABrokenExpression, which gives no matcher,
    // still has to log its warning.
    EXPECT_EQ(sink.lines().size(), c.warnings);
    if (c.matching.isEmpty() && c.notMatching.isEmpty()) {
        EXPECT_EQ(expression, nullptr);
        return;
    }
    ASSERT_NE(expression, nullptr);
    for (const QString &candidate : c.matching)
        EXPECT_TRUE(expression->matches(candidate)) << candidate.toStdString();
    for (const QString &candidate : c.notMatching)
        EXPECT_FALSE(expression->matches(candidate)) << candidate.toStdString();
}

// Patterns are chosen so that a wrong reading shows. Read as an expression, e.g would match exg,
// a+b would match aab and (c) would match c; \E would end a quoted section early. In
// BrokenExpressionLeftOut the bad entry logs one warning and is not taken literally either, while
// x+ and the plain word go on working. In AlternationStaysInsideItsEntry, anchors put around ab|cd
// without a group would bind to one branch each, and abcd would match.
const MatchCase matchCases[] = {
    { "AllDisabled",
      { { u"the"_s, false, false }, { u"-+"_s, true, false } },
      true,
      false,
      {},
      {} },
    { "AllEmpty", { { u""_s }, { QString(), true } }, true, false, {}, {} },
    { "ExpressionsOnlyWithPlainWords", { { u"the"_s }, { u"and"_s } }, false, true, {}, {} },
    { "ExpressionsOnlyKeepsTheExpression",
      { { u"the"_s }, { u"-+"_s, true } },
      false,
      true,
      { u"---"_s },
      { u"the"_s } },
    { "WholeWordsOnly", { { u"the"_s } }, false, false, { u"the"_s }, { u"there"_s, u"bathe"_s } },
    { "DotInAPlainWordIsLiteral",
      { { u"e.g"_s } },
      false,
      false,
      { u"e.g"_s },
      { u"exg"_s, u"e.gx"_s } },
    { "PlainWordsWithPatternCharacters",
      { { u"a+b"_s }, { u"(c)"_s }, { u"\\E"_s } },
      false,
      false,
      { u"a+b"_s, u"(c)"_s, u"\\E"_s },
      { u"aab"_s, u"c"_s } },
    { "CaseInsensitive", { { u"The"_s } }, true, false, { u"the"_s, u"THE"_s }, {} },
    { "CaseSensitive", { { u"The"_s } }, false, false, { u"The"_s }, { u"the"_s } },
    { "CaseInsensitiveExpression", { { u"und|oder"_s, true } }, true, false, { u"ODER"_s }, {} },
    { "BrokenExpressionLeftOut",
      { { u"(ab"_s, true }, { u"x+"_s, true }, { u"the"_s } },
      false,
      false,
      { u"xx"_s, u"the"_s },
      { u"(ab"_s, u"ab"_s },
      1 },
    { "OnlyABrokenExpression", { { u"(ab"_s, true } }, false, false, {}, {}, 1 },
    // Joined into one alternation, the second expression's \1 would name the first one's group.
    { "BackReferencesKeepTheirGroups",
      { { u"(a)\\1"_s, true }, { u"(b)\\1"_s, true } },
      false,
      false,
      { u"aa"_s, u"bb"_s },
      { u"ab"_s, u"ba"_s } },
    { "AlternationStaysInsideItsEntry",
      { { u"ab|cd"_s, true }, { u"xyz"_s } },
      false,
      false,
      { u"ab"_s, u"cd"_s, u"xyz"_s },
      { u"abcd"_s, u"cdxyz"_s } },
    { "DefaultExpressions",
      { { VKTWord::defaultRegularExpressions().at(0), true },
        { VKTWord::defaultRegularExpressions().at(1), true } },
      false,
      false,
      { u"x"_s, u"12"_s, u"3,50"_s, u"1.000.000"_s },
      { u"xy"_s, u"12a"_s } },
};

INSTANTIATE_TEST_SUITE_P(Cases, WordListMatching, ::testing::ValuesIn(matchCases),
                         [](const auto &info) { return std::string(info.param.name); });

using WordTuple = std::tuple<QString, bool, bool, QString>;

// The words of \a list in a fixed order.
QList<WordTuple> wordsOf(const VKTWordList *list)
{
    // Tuples compare field by field, text first, so words with equal text are ordered by their
    // flags and remark. A null and an empty QString compare as equal, so an absent remark looks
    // like an empty one here; AbsentValuesStayAbsent checks for null separately.
    QList<WordTuple> words;
    for (const VKTWord *word : list->words())
        words.append({ word->text(), word->regularExpressionValue(), word->enabledValue(),
                       word->plainTextComment() });
    std::sort(words.begin(), words.end());
    return words;
}

class WordListFiles : public ::testing::Test
{
protected:
    // Each call writes to the same path and replaces what was there.
    QString write(const QByteArray &bytes)
    {
        const QString path = folder.filePath(u"list.plist"_s);
        QFile file(path);
        // An ASSERT macro returns without a value, so it cannot be used in a function that returns
        // a string.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is flushed and closed when it goes out of scope at the return, so the caller
        // can read it at once.
        file.write(bytes);
        return path;
    }

    ModelKitTest::ModelStores stores;
    QTemporaryDir folder;
};

TEST_F(WordListFiles, StoreThenLoadGivesTheSameListWithANewUUID)
{
    // The three words cover a plain word, an expression and a disabled one, so a flag lost or
    // swapped in the file shows up in the comparison.
    VKTWordList *list = makeWordList(
        stores.project(), { { u"the"_s }, { u"-+"_s, true }, { u"off"_s, false, false } });
    list->setName(u"Mine"_s);
    list->setTypeValue(VKTWordListTypeGoList);
    // Which word comes first does not matter, since both lists are compared in sorted order.
    list->words().first()->setPlainTextComment(u"a remark"_s);
    const QUrl url = QUrl::fromLocalFile(folder.filePath(u"Mine.plist"_s));
    Platform::Error error;
    ASSERT_TRUE(list->storePropertyListToURL(url, &error))
        << error.debugDescription().toStdString();
    // Filled in by the reader with the form it recognised, to show that lists are written as XML
    // and not in binary.
    Platform::PropertyList::Format format {};
    EXPECT_TRUE(Platform::PropertyList::readFromFile(url.toLocalFile(), &format).isValid());
    EXPECT_EQ(format, Platform::PropertyList::Format::XML);

    // Loaded into the context that still holds the original, so two lists with the same content
    // exist side by side. That is why the UUID has to be a new one.
    VKTWordList *loaded = VKTWordList::loadPropertyListFromURL(url, stores.project(), &error);
    ASSERT_NE(loaded, nullptr) << error.debugDescription().toStdString();
    EXPECT_EQ(loaded->name(), u"Mine"_s);
    EXPECT_EQ(loaded->typeValue(), quint64(VKTWordListTypeGoList));
    EXPECT_EQ(wordsOf(loaded), wordsOf(list));
    EXPECT_NE(loaded->UUID(), list->UUID());
    EXPECT_FALSE(loaded->UUID().isNull());
    // Both lists must also pass validation together in one save.
    EXPECT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
}

TEST_F(WordListFiles, AbsentValuesStayAbsent)
{
    VKTWordList *list = VKTWordList::insertInManagedObjectContext(stores.project());
    VKTWord *word = VKTWord::insertInManagedObjectContext(stores.project());
    word->setWordList(list);
    const QVariantMap file = list->wordListFile().propertyList();
    // Unset values leave no key behind, not even for the name or type. The word itself is kept as
    // an empty dictionary, so the number of words survives.
    EXPECT_EQ(file.keys(), QStringList { u"words"_s });
    EXPECT_EQ(file.value(u"words"_s).toList(), QVariantList { QVariantMap() });

    // The other direction: a file with nothing but the text of one word.
    const QString path = write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>words</key><array><dict><key>text</key><string>so</string></dict></array></dict></plist>
)");
    VKTWordList *loaded
        = VKTWordList::loadPropertyListFromURL(QUrl::fromLocalFile(path), stores.project());
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->name().isNull());
    // An invalid variant, not a zero, tells that the type was never given. The same goes for the
    // two flags of the word below.
    EXPECT_FALSE(loaded->type().isValid());
    ASSERT_EQ(loaded->words().size(), 1);
    EXPECT_FALSE(loaded->words().first()->enabled().isValid());
    EXPECT_FALSE(loaded->words().first()->regularExpression().isValid());
}

// The same go list in each form (tests/fixtures/ModelKit/WordLists/make-word-lists.py); the
// older text form writes its numbers and booleans as strings.
class WordListForms : public ::testing::TestWithParam<const char *>
{
protected:
    ModelKitTest::ModelStores stores;
};

TEST_P(WordListForms, ReadTheSameList)
{
    // The parameter is the middle part of the file name, as in go-list.xml.plist.
    const QString path = TavrelTest::fixturesPath() + u"/ModelKit/WordLists/go-list."_s
        + QLatin1StringView(GetParam()) + u".plist"_s;
    Platform::Error error;
    VKTWordList *loaded
        = VKTWordList::loadPropertyListFromURL(QUrl::fromLocalFile(path), stores.project(), &error);
    ASSERT_NE(loaded, nullptr) << error.debugDescription().toStdString();
    EXPECT_EQ(loaded->name(), u"Go list"_s);
    EXPECT_EQ(loaded->typeValue(), quint64(VKTWordListTypeGoList));
    // The expression is (a)\1 once the C++ escape is removed. The list is sorted like the result
    // of wordsOf(), so the order in which it is written here has no effect.
    QList<WordTuple> expected { { u"interview"_s, false, true, u"kept in counts"_s },
                                { u"(a)\\1"_s, true, true, QString() },
                                { u"off"_s, false, false, QString() } };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(wordsOf(loaded), expected);
    const auto expression = loaded->regularExpressionWithCaseInsensitive(false, false);
    ASSERT_NE(expression, nullptr);
    // This matches only if the word came back as an expression; taken literally, (a)\1 would not
    // match aa. The next check shows in the same way that the disabled flag was read, also from
    // the text form where it is a string.
    EXPECT_TRUE(expression->matches(u"aa"_s));
    EXPECT_FALSE(expression->matches(u"off"_s));
}

// The parameters are pointers to string literals, which live for the whole program, so they can be
// kept until the tests run.
INSTANTIATE_TEST_SUITE_P(Forms, WordListForms, ::testing::Values("xml", "binary", "text"),
                         [](const auto &info) { return std::string(info.param); });

struct BadFileCase
{
    const char *name;
    QByteArray bytes; // empty: no file at all
    // Compared together with the Cocoa error domain.
    qint64 code;
};

void PrintTo(const BadFileCase &c, std::ostream *os)
{
    *os << c.name;
}

class WordListRefusal : public ::testing::TestWithParam<BadFileCase>
{
protected:
    ModelKitTest::ModelStores stores;
    QTemporaryDir folder;
};

// Wraps a body in the XML frame, so that a case shows just the part that is wrong.
QByteArray xmlList(const QByteArray &body)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">)" + body + "</plist>";
}

TEST_P(WordListRefusal, GivesAnErrorAndInsertsNothing)
{
    const BadFileCase &c = GetParam();
    const QString path = folder.filePath(u"list.plist"_s);
    // Without bytes no file is made and the path leads nowhere. Otherwise the file is closed at
    // the end of this block, so its content is on disk before the loader opens it.
    if (!c.bytes.isEmpty()) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
    }
    Platform::Error error;
    EXPECT_EQ(
        VKTWordList::loadPropertyListFromURL(QUrl::fromLocalFile(path), stores.project(), &error),
        nullptr);
    EXPECT_TRUE(error.hasDomainAndCode(Platform::CocoaErrorDomain, c.code))
        << error.debugDescription().toStdString();
    // Unsaved objects would be counted as well, so these zeros mean that no half-built list stays
    // in the context, where the next save would store it.
    EXPECT_EQ(countOf(stores.project(), VKTWordList::entityName()), 0);
    EXPECT_EQ(countOf(stores.project(), VKTWord::entityName()), 0);
}

// Apart from the absent file, each case ends in the same corrupt-file error, whether the text is
// no property list at all or a valid one with the wrong shape. Types have to be known whole
// numbers: 5, -1 and 1.5 are refused. Flags may be strings in the older form, but "maybe" is none
// of the accepted ones, nor is the integer 2. In LaterWordBroken the first word is fine, so it
// must not be left behind when the second one fails.
const BadFileCase badFileCases[] = {
    { "Missing", {}, Platform::FileReadNoSuchFileError },
    { "NoPropertyList", "a list of words", Platform::PropertyListReadCorruptError },
    { "Array", xmlList("<array><string>the</string></array>"),
      Platform::PropertyListReadCorruptError },
    { "NameNumber", xmlList("<dict><key>name</key><integer>3</integer></dict>"),
      Platform::PropertyListReadCorruptError },
    { "UnknownType", xmlList("<dict><key>type</key><integer>5</integer></dict>"),
      Platform::PropertyListReadCorruptError },
    { "NegativeType", xmlList("<dict><key>type</key><integer>-1</integer></dict>"),
      Platform::PropertyListReadCorruptError },
    { "RealType", xmlList("<dict><key>type</key><real>1.5</real></dict>"),
      Platform::PropertyListReadCorruptError },
    { "WordsDictionary", xmlList("<dict><key>words</key><dict/></dict>"),
      Platform::PropertyListReadCorruptError },
    { "WordString", xmlList("<dict><key>words</key><array><string>the</string></array></dict>"),
      Platform::PropertyListReadCorruptError },
    { "TextData",
      xmlList("<dict><key>words</key><array><dict><key>text</key><data>AA==</data></dict>"
              "</array></dict>"),
      Platform::PropertyListReadCorruptError },
    { "EnabledTwo",
      xmlList("<dict><key>words</key><array><dict><key>text</key><string>a</string>"
              "<key>enabled</key><integer>2</integer></dict></array></dict>"),
      Platform::PropertyListReadCorruptError },
    { "LaterWordBroken",
      xmlList("<dict><key>words</key><array><dict><key>text</key><string>a</string></dict>"
              "<dict><key>regex</key><string>maybe</string></dict></array></dict>"),
      Platform::PropertyListReadCorruptError },
};

INSTANTIATE_TEST_SUITE_P(Cases, WordListRefusal, ::testing::ValuesIn(badFileCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WordListFiles, FailedWriteIsReported)
{
    const VKTWordList *list = makeWordList(stores.project(), { { u"the"_s } });
    Platform::Error error;
    // The folder in this path does not exist, and storing does not create it.
    EXPECT_FALSE(list->storePropertyListToURL(
        QUrl::fromLocalFile(folder.filePath(u"missing/list.plist"_s)), &error));
    EXPECT_TRUE(error.hasDomainAndCode(Platform::CocoaErrorDomain, Platform::FileNoSuchFileError))
        << error.debugDescription().toStdString();
    // A URL that is not a local file is refused too; only the answer is checked, as the error
    // object was already filled above.
    EXPECT_FALSE(list->storePropertyListToURL(QUrl(u"https://example.org/list.plist"_s), &error));
}

struct DefaultListCase
{
    const char *name;
    // A lower-case word that the list contains; its upper-case form is tried too.
    QString stopWord;
};

void PrintTo(const DefaultListCase &c, std::ostream *os)
{
    *os << c.name;
}

class DefaultWordLists : public ::testing::TestWithParam<DefaultListCase>
{
protected:
    ModelKitTest::ModelStores stores;
};

TEST_P(DefaultWordLists, LoadAsStopListsWithTheDefaultExpressions)
{
    const DefaultListCase &c = GetParam();
    // The case name serves both as the resource name and, below, as the expected name of the list.
    const QUrl url = Platform::Bundle::mainBundle().URLForResource(
        u"WordLists/"_s + QLatin1StringView(c.name), u"plist"_s);
    ASSERT_FALSE(url.isEmpty());
    Platform::Error error;
    VKTWordList *list = VKTWordList::loadPropertyListFromURL(url, stores.project(), &error);
    ASSERT_NE(list, nullptr) << error.debugDescription().toStdString();
    EXPECT_EQ(list->name(), QLatin1StringView(c.name));
    EXPECT_EQ(list->typeValue(), quint64(VKTWordListTypeStopList));
    EXPECT_GT(list->words().size(), 100);
    QStringList defaults;
    for (const VKTWord *word : list->words()) {
        EXPECT_TRUE(word->enabledValue());
        // Collects the default expressions found among the words. As both sides are sorted and
        // compared whole, one that is absent or present twice fails the test.
        if (word->isDefaultRegularExpression())
            defaults.append(word->text());
    }
    defaults.sort();
    QStringList expected = VKTWord::defaultRegularExpressions();
    expected.sort();
    EXPECT_EQ(defaults, expected);

    // Started after loading, so it catches what building the matcher logs. An empty sink means
    // that none of the expressions in the list is broken.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    const auto expression = list->regularExpressionWithCaseInsensitive(true, false);
    EXPECT_TRUE(sink.lines().isEmpty());
    ASSERT_NE(expression, nullptr);
    EXPECT_TRUE(expression->matches(c.stopWord));
    // For über and también this needs case folding beyond ASCII, as ÜBER and TAMBIÉN must match.
    EXPECT_TRUE(expression->matches(c.stopWord.toUpper()));
    // The default expressions take numbers, as 12 in the DefaultExpressions case. The word after
    // it guards against a matcher that accepts everything.
    EXPECT_TRUE(expression->matches(u"2026"_s));
    EXPECT_FALSE(expression->matches(u"interview"_s));
    EXPECT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
}

// The German and Spanish words hold letters outside ASCII, so they also show that the encoding of
// those files is read correctly.
const DefaultListCase defaultListCases[] = {
    { "English", u"the"_s },
    { "French", u"les"_s },
    { "German", u"über"_s },
    { "Spanish", u"también"_s },
};

INSTANTIATE_TEST_SUITE_P(Cases, DefaultWordLists, ::testing::ValuesIn(defaultListCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
