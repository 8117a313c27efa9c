// The word and word-list name rules against a real project store: validation as two tables
// (cleaning, the single-word test, exact uniqueness of words within their own list and
// uniqueness of list names ignoring case and diacritics, the rule's own object excluded), the
// free texts and names as two tables of the numbered series (the single digit that the pattern
// takes, the empty stem), and the missing-input preconditions.

#include "WordFrequencies/VKTWordListNameRule.h"
#include "WordFrequencies/VKTWordTextRule.h"

#include "../ModelKit/ModelStores.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

// Runs the word and list name rules against lists built in a project store that is new for each
// test, since the fixture owns it. The validation suites store a case's words or lists, build a
// rule for a new or an existing object, and check the answer, the cleaned text and the error. The
// series suites store the taken texts and compare the free one that the rule proposes. A last test
// covers null inputs.
class WordListRules : public ::testing::Test
{
protected:
    VKTWordList *list(const QString &name, const QStringList &texts = {})
    {
        auto *list = VKTWordList::insertInManagedObjectContext(stores.project());
        list->setName(name);
        list->setTypeValue(VKTWordListTypeStopList);
        for (const QString &text : texts) {
            auto *word = VKTWord::insertInManagedObjectContext(stores.project());
            word->setText(text);
            word->setEnabledValue(true);
            word->setWordList(list);
        }
        // Comes after the loop so that one pass takes in the list together with all its words.
        stores.project()->processPendingChanges();
        return list;
    }
    // The comparison is exact, so "cat" does not find "Cat". A text that is not in the list gives
    // null, which the word rule's constructor refuses by throwing, so a mistyped row fails instead
    // of running as a new word.
    VKTWord *wordOf(VKTWordList *list, const QString &text)
    {
        for (VKTWord *word : list->words())
            if (word->text() == text)
                return word;
        return nullptr;
    }

    ModelKitTest::ModelStores stores;
};

// A non-empty edited text must be one of stored. The message is compared only when code is not 0,
// so valid rows leave it out.
struct WordCase
{
    const char *name;
    QStringList stored; // the list's words
    QString edited; // the word being renamed; empty: a new word
    QString text;
    QString cleaned;
    qint64 code; // 0: valid
    QString message = {};
};

// GoogleTest finds this overload by argument type and shows the case's name in its output instead
// of the raw bytes of the struct.
void PrintTo(const WordCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter, because WordListRules already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class WordTextValidation : public WordListRules, public ::testing::WithParamInterface<WordCase>
{
};

TEST_P(WordTextValidation, CleansThenChecks)
{
    const WordCase &c = GetParam();
    VKTWordList *words = list(u"Words"_s, c.stored);
    // A second list in the same project, so that "elsewhere" being accepted for the first one
    // shows that uniqueness stops at the list's own words.
    list(u"Other"_s, { u"elsewhere"_s });
    // Built from a list, the rule checks a new word against all the words there; built from a
    // word, it leaves that word out. This is why "Cat" fails as a new word beside "Cat" but passes
    // as the text of that same word.
    const VKTWordTextRule rule
        = c.edited.isEmpty() ? VKTWordTextRule(words) : VKTWordTextRule(wordOf(words, c.edited));
    // validateText rewrites its argument, so it gets a copy and the case keeps the raw input.
    QString text = c.text;
    Platform::Error error;
    EXPECT_EQ(rule.validateText(text, &error), c.code == 0);
    // Stands before the early return because rejected texts are cleaned too: "big\ncat" comes back
    // as "big cat" along with code 521. An expected QString() matches any empty result, since Qt
    // compares null and empty strings as equal.
    EXPECT_EQ(text, c.cleaned);
    if (c.code == 0)
        return;
    EXPECT_EQ(error.domain(), VKTErrorDomain);
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(error.localizedDescription(), c.message);
    // Starts again from the raw text, as the first call has already cleaned the other copy.
    QString again = c.text;
    EXPECT_FALSE(rule.validateText(again, nullptr)) << "a null error pointer only answers false";
}

// Cleaning comes before the checks: " cat" loses its space and only then collides with the stored
// "cat", giving 520, and a text of spaces alone ends up empty, giving 519. Case counts here, so
// "cat" may stand beside "Cat".
INSTANTIATE_TEST_SUITE_P(
    Cases, WordTextValidation,
    ::testing::Values(
        WordCase { "Trimmed", {}, {}, u"  cat \t"_s, u"cat"_s, 0 },
        WordCase { "OnlySpaces", {}, {}, u"   "_s, QString(), 519, u"No word given."_s },
        WordCase {
            "OnlyInvisible", {}, {}, u"\u200B\u00AD"_s, QString(), 519, u"No word given."_s },
        WordCase { "LineBreakBetweenWords",
                   {},
                   {},
                   u"big\ncat"_s,
                   u"big cat"_s,
                   521,
                   u"Please enter a single word"_s },
        WordCase { "TakenExactly",
                   { u"Cat"_s },
                   {},
                   u"Cat"_s,
                   u"Cat"_s,
                   520,
                   u"Word \"Cat\" is already in the list"_s },
        WordCase { "OtherCaseIsAnotherWord", { u"Cat"_s }, {}, u"cat"_s, u"cat"_s, 0 },
        WordCase { "OtherListDoesNotCount", {}, {}, u"elsewhere"_s, u"elsewhere"_s, 0 },
        WordCase { "OwnTextPasses", { u"Cat"_s }, u"Cat"_s, u"Cat"_s, u"Cat"_s, 0 },
        WordCase {
            "RenameToOtherCaseOfAnother", { u"dog"_s, u"Cat"_s }, u"dog"_s, u"cat"_s, u"cat"_s, 0 },
        WordCase { "RenameToAnother",
                   { u"dog"_s, u"cat"_s },
                   u"dog"_s,
                   u" cat"_s,
                   u"cat"_s,
                   520,
                   u"Word \"cat\" is already in the list"_s }),
    [](const auto &info) { return std::string(info.param.name); });

// The edited name must repeat one of lists exactly. One that is not found leaves the pointer in
// the test null, and the case then runs as a new list.
struct NameCase
{
    const char *name;
    QStringList lists;
    QString edited; // the list being renamed; empty: a new list
    QString text;
    QString cleaned;
    qint64 code;
    QString message = {};
};

void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name;
}

class WordListNameValidation : public WordListRules, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(WordListNameValidation, CleansThenChecks)
{
    const NameCase &c = GetParam();
    VKTWordList *edited = nullptr;
    for (const QString &name : c.lists) {
        VKTWordList *made = list(name);
        if (name == c.edited)
            edited = made;
    }
    // The rule for an existing list ignores that list's own name: "Stop" may become "stop", while
    // "Go" may not become "STOP" because another list has it. The project rule compares with every
    // list.
    const VKTWordListNameRule rule
        = edited ? VKTWordListNameRule(edited) : VKTWordListNameRule(stores.project());
    QString name = c.text;
    Platform::Error error;
    EXPECT_EQ(rule.validateName(name, &error), c.code == 0);
    EXPECT_EQ(name, c.cleaned);
    if (c.code == 0)
        return;
    EXPECT_EQ(error.domain(), VKTErrorDomain);
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(error.localizedDescription(), c.message);
}

// A name that is too long is cut and still valid: 1200 characters come back as 1000 with code 0.
// Messages quote the cleaned name as typed, not the stored one it collides with.
INSTANTIATE_TEST_SUITE_P(
    Cases, WordListNameValidation,
    ::testing::Values(
        NameCase {
            "SeveralWordsTrimmed", {}, {}, u" Lexicon of terms "_s, u"Lexicon of terms"_s, 0 },
        NameCase { "Empty", {}, {}, u" \n"_s, QString(), 515, u"No name given."_s },
        NameCase { "CollidesIgnoringDiacritics",
                   { u"Stopwords"_s },
                   {},
                   u"stopw\u00F6rds"_s,
                   u"stopw\u00F6rds"_s,
                   514,
                   u"List \"stopw\u00F6rds\" has a non unique name"_s },
        NameCase { "OwnNameInOtherCase", { u"Stop"_s }, u"Stop"_s, u"stop"_s, u"stop"_s, 0 },
        NameCase { "AnotherListInOtherCase",
                   { u"Stop"_s, u"Go"_s },
                   u"Go"_s,
                   u"STOP "_s,
                   u"STOP"_s,
                   514,
                   u"List \"STOP\" has a non unique name"_s },
        NameCase { "CutTo1000", {}, {}, QString(1200, u'n'), QString(1000, u'n'), 0 }),
    [](const auto &info) { return std::string(info.param.name); });

// Serves both series suites: taken holds the words of one list in the first and the names of whole
// lists in the second. An empty base asks for the default text.
struct SeriesCase
{
    const char *name;
    QStringList taken;
    QString base;
    QString expected;
};

void PrintTo(const SeriesCase &c, std::ostream *os)
{
    *os << c.name;
}

class WordTextSeries : public WordListRules, public ::testing::WithParamInterface<SeriesCase>
{
};

TEST_P(WordTextSeries, GivesTheFirstFreeText)
{
    const SeriesCase &c = GetParam();
    EXPECT_EQ(VKTWordTextRule(list(u"Words"_s, c.taken)).newUnqiueTextWithBaseText(c.base),
              c.expected);
}

// A taken base goes on from its number, so "term_4" gives "term_5". Only one digit is read:
// "covid_19" counts as "covid" with 1, hence "covid_2". With nothing before the underscore, "Word"
// becomes the stem, and the 7 matters only once "Word" is taken, giving "Word_8".
INSTANTIATE_TEST_SUITE_P(
    Cases, WordTextSeries,
    ::testing::Values(SeriesCase { "EmptyList", {}, QString(), u"Word"_s },
                      SeriesCase {
                          "AfterWord2", { u"Word"_s, u"Word_2"_s }, QString(), u"Word_3"_s },
                      SeriesCase { "FreeBaseUnchanged", { u"term"_s }, u"term_4"_s, u"term_4"_s },
                      SeriesCase { "TakenBaseCounts", { u"term_4"_s }, u"term_4"_s, u"term_5"_s },
                      SeriesCase { "OneDigitOnly", { u"covid_19"_s }, u"covid_19"_s, u"covid_2"_s },
                      SeriesCase { "EmptyStemFree", {}, u"_7"_s, u"Word"_s },
                      SeriesCase { "EmptyStemTaken", { u"Word"_s }, u"_7"_s, u"Word_8"_s }),
    [](const auto &info) { return std::string(info.param.name); });

class WordListNameSeries : public WordListRules, public ::testing::WithParamInterface<SeriesCase>
{
};

TEST_P(WordListNameSeries, GivesTheFirstFreeName)
{
    const SeriesCase &c = GetParam();
    for (const QString &name : c.taken)
        list(name);
    // The rule is made from the project, so no list is left out and a list's own name counts as
    // taken, as when copying it.
    EXPECT_EQ(VKTWordListNameRule(stores.project()).newUnqiueNameWithBaseName(c.base), c.expected);
}

// The number must be a single digit in parentheses. "Terms (12)" therefore stays whole as the stem
// and gives "Terms (12) (2)", while "Terms (2) old" is cut to "Terms" and goes on to 3. Taken
// names are compared ignoring case, so the lower-case "(2)" pushes the default name to "(3)".
INSTANTIATE_TEST_SUITE_P(
    Cases, WordListNameSeries,
    ::testing::Values(
        SeriesCase { "NoLists", {}, QString(), u"New Stop or Go List"_s },
        SeriesCase { "TakenIgnoringCase",
                     { u"New Stop or Go List"_s, u"new stop or go list (2)"_s },
                     QString(),
                     u"New Stop or Go List (3)"_s },
        SeriesCase { "NumberedBase", { u"Default (2)"_s }, u"Default (2)"_s, u"Default (3)"_s },
        SeriesCase { "TextAfterTheNumberDropped",
                     { u"Terms (2) old"_s },
                     u"Terms (2) old"_s,
                     u"Terms (3)"_s },
        SeriesCase {
            "TwoDigitsAreNoNumber", { u"Terms (12)"_s }, u"Terms (12)"_s, u"Terms (12) (2)"_s },
        SeriesCase { "CopyOfItself", { u"Stopwords"_s }, u"Stopwords"_s, u"Stopwords (2)"_s }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WordListRules, MissingInputsFailTheirPreconditions)
{
    // The casts choose the constructor, since a bare nullptr would fit both the list and the word
    // overload.
    EXPECT_THROW(VKTWordTextRule(static_cast<VKTWordList *>(nullptr)),
                 Platform::InternalInconsistency);
    EXPECT_THROW(VKTWordTextRule(static_cast<VKTWord *>(nullptr)), Platform::InternalInconsistency);
    EXPECT_THROW(VKTWordListNameRule(static_cast<VKTWordList *>(nullptr)),
                 Platform::InternalInconsistency);
    EXPECT_THROW(VKTWordListNameRule(static_cast<Platform::ManagedObjectContext *>(nullptr)),
                 Platform::InternalInconsistency);
}

} // namespace
