// The word rule's guards against hostile patterns: an expression whose match engine gives up is
// tried once and left out of the rest of the run with one warning, while the literal words of
// the same list still apply; an expression that used up its time budget is left out likewise;
// every distinct candidate is decided once; a cancelled monitor ends a count; thousands of
// distinct words, alike in their first units or in length, count as a plain map counts them;
// texts segmented on other threads give the forms the rule gives on its own, text by text.

#include "WordFrequencies/VKTWordFrequenciesWordRule.h"

#include "Common/VKTProgressMonitor.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "WordFrequencies/VKTStopList.h"

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/IndexSet.h"
#include "Platform/Text/StringCompare.h"
#include "Platform/Text/TextBoundaries.h"

#include <QMap>

#include <algorithm>
#include <random>

using namespace Qt::StringLiterals;

namespace {

const Platform::ObjectID &someDocument()
{
    static const Platform::ObjectID id;
    return id;
}

QMap<QString, quint64> countOf(const VKTWordFrequenciesWordRule &rule, const QString &text,
                               const VKTProgressMonitor *monitor = nullptr,
                               bool *cancelled = nullptr)
{
    const auto counts = rule.countWords(
        { { someDocument(), text } },
        { { someDocument(), Platform::IndexSet(Platform::Range { 0, text.size() }) } }, monitor);
    if (cancelled)
        *cancelled = !counts;
    QMap<QString, quint64> map;
    if (counts) {
        for (auto it = counts->cbegin(); it != counts->cend(); ++it)
            map.insert(it.key(), it.value()->count());
    }
    return map;
}

// The lines of the word rule itself (the match engine logs its own).
QStringList ruleLines(const Platform::CapturingDiagnosticsSink &sink)
{
    QStringList lines;
    for (const auto &line : sink.lines()) {
        if (line.category == u"tavrel.wordfrequencies"_s)
            lines.append(line.message);
    }
    return lines;
}

std::shared_ptr<const VKTWordListExpression> stopExpression(const QList<VKTStopWord> &words)
{
    return VKTStopList::withWords(words).regularExpressionWithCaseInsensitive(false, false);
}

TEST(WordRuleGuards, ExpressionThatGivesUpIsTriedOnceThenLeftOut)
{
    QStringList words { u"the"_s };
    for (int n = 30; n < 60; ++n)
        words.append(QString(n, u'a') + u"b"_s);
    const VKTWordFrequenciesWordRule rule(
        stopExpression({ { u"(a+)+$"_s, true, true, {} }, { u"the"_s, false, true, {} } }), nullptr,
        0, false);
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    const QMap<QString, quint64> counts = countOf(rule, words.join(u' '));
    EXPECT_FALSE(counts.contains(u"the"_s));
    EXPECT_EQ(counts.size(), 30);
    EXPECT_EQ(ruleLines(sink),
              QStringList { u"Regular expression left out of this count: (a+)+$"_s });
}

TEST(WordRuleGuards, ExpressionOverItsBudgetIsLeftOut)
{
    const VKTWordFrequenciesWordRule rule(stopExpression({ { u"colou?r"_s, true, true, {} } }),
                                          nullptr, 0, false, std::chrono::nanoseconds(0));
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    EXPECT_EQ(countOf(rule, u"color colour"_s), (QMap<QString, quint64> { { u"colour"_s, 1 } }));
    EXPECT_EQ(ruleLines(sink).size(), 1);
}

TEST(WordRuleGuards, EachDistinctCandidateIsDecidedOnce)
{
    const VKTWordFrequenciesWordRule rule(nullptr, nullptr, 0, true);
    EXPECT_EQ(countOf(rule, u"The the THE a"_s),
              (QMap<QString, quint64> { { u"the"_s, 3 }, { u"a"_s, 1 } }));
    EXPECT_EQ(rule.distinctCandidateCount(), 4);
    countOf(rule, u"the a"_s);
    EXPECT_EQ(rule.distinctCandidateCount(), 4);
}

// Thousands of distinct words, many alike in their first eight units or differing only in
// length, spread over several batches and several growths of the rule's table: every count is
// the one a plain map of the segmenter's words gives, with case kept and ignored.
TEST(WordRuleCounts, ManyDistinctWordsCountAsAPlainMapCountsThem)
{
    QStringList words;
    for (int n = 0; n < 4000; ++n) {
        const QString stem
            = QStringList { u"a"_s, u"internat"_s, u"Internationali"_s, u"été"_s }[n % 4];
        QString word = stem + QString::number(n / 4, 36);
        if (n % 7 == 0)
            word = word.left(1 + n % 12);
        for (int again = 0; again <= n % 3; ++again)
            words.append(word);
    }
    std::mt19937 shuffle(7);
    std::shuffle(words.begin(), words.end(), shuffle);
    const QString text = words.join(u", "_s);
    for (const bool ignoreCase : { false, true }) {
        QMap<QString, quint64> expected;
        for (const Platform::Range &range :
             Platform::segmentRanges(text, Platform::TextSegmentUnit::Words)) {
            const QString word = text.mid(range.location, range.length);
            ++expected[ignoreCase ? Platform::lowercaseString(word) : word];
        }
        const VKTWordFrequenciesWordRule rule(nullptr, nullptr, 0, ignoreCase);
        EXPECT_EQ(countOf(rule, text), expected) << ignoreCase;
        EXPECT_GT(rule.distinctCandidateCount(), 2000);
    }
}

TEST(WordRuleGuards, CancelledMonitorEndsTheCount)
{
    const VKTWordFrequenciesWordRule rule(nullptr, nullptr, 0, false);
    QStringList words;
    for (int n = 0; n < 3000; ++n)
        words.append(u"w%1"_s.arg(n));
    VKTProgressMonitor monitor;
    monitor.setCancelled(true);
    bool cancelled = false;
    countOf(rule, words.join(u' '), &monitor, &cancelled);
    EXPECT_TRUE(cancelled);
    EXPECT_LE(rule.distinctCandidateCount(), VKTWordFrequenciesWordRule::cancellationInterval);
}

struct PipelineCase
{
    int workers;
    qsizetype jobUnits;
};

void PrintTo(const PipelineCase &c, std::ostream *os)
{
    *os << c.workers << " workers, jobs of " << c.jobUnits << " units";
}

class WordPipeline : public ::testing::TestWithParam<PipelineCase>
{
};

// Texts of seeded words (a long one over several batches, one whose every word is stopped, one
// of blanks and punctuation only, runs that cut words), each under its own tag: every tag is
// seen, in the order added, with the forms and counts of that text a rule of its own gives.
TEST_P(WordPipeline, GivesEachTextsFormsInOrderAsTheRuleAlone)
{
    std::mt19937 random(78);
    const QStringList vocabulary { u"the"_s,        u"The"_s,    u"café"_s,   u"cafe\u0301"_s,
                                   u"well-known"_s, u"it's"_s,   u"42"_s,     u"3.5"_s,
                                   u"ΣΊΣΥΦΟΣ"_s,    u"Straße"_s, u"日本語"_s, u"a"_s };
    QList<QString> texts;
    QList<Platform::IndexSet> runs;
    for (int n = 0; n < 30; ++n) {
        QStringList words;
        const int length = n == 3 ? 2500 : int(random() % 40);
        for (int w = 0; w < length; ++w)
            words.append(vocabulary.at(qsizetype(random() % vocabulary.size()))
                         + (random() % 4 == 0 ? QString::number(random() % 50) : QString()));
        QString text = words.join(random() % 2 ? u" "_s : u", "_s);
        if (n == 5)
            text = u"the the, the"_s;
        if (n == 6)
            text = u"  ,, ;  "_s;
        texts.append(text);
        Platform::IndexSet set(Platform::Range { 0, text.size() });
        if (n % 7 == 1 && text.size() > 10) {
            set = Platform::IndexSet(Platform::Range { 1, text.size() / 2 });
            set.addIndexes(
                Platform::Range { text.size() / 2 + 3, text.size() - text.size() / 2 - 3 });
        }
        runs.append(set);
    }
    for (const bool ignoreCase : { false, true }) {
        const auto stop = VKTStopList::withWords({ { u"the"_s, false, true, {} } })
                              .regularExpressionWithCaseInsensitive(ignoreCase, false);
        QList<QMap<QString, quint64>> expected;
        for (qsizetype n = 0; n < texts.size(); ++n) {
            const VKTWordFrequenciesWordRule alone(stop, nullptr, 0, ignoreCase);
            QMap<QString, quint64> forms;
            alone.visitForms({ { someDocument(), texts.at(n) } },
                             { { someDocument(), runs.at(n) } }, nullptr,
                             [&](qsizetype form) { ++forms[alone.form(form)]; });
            expected.append(forms);
        }
        const VKTWordFrequenciesWordRule rule(stop, nullptr, 0, ignoreCase);
        QList<QMap<QString, quint64>> got;
        QList<qint32> tags;
        VKTWordFrequenciesWordPipeline pipeline(
            rule, GetParam().workers, GetParam().jobUnits, nullptr,
            [&](qint32 tag, std::span<const std::pair<qsizetype, quint64>> forms) {
                if (tags.isEmpty() || tags.last() != tag) {
                    tags.append(tag);
                    got.append(QMap<QString, quint64>());
                }
                for (const auto &[form, count] : forms) {
                    EXPECT_GT(count, 0u);
                    got.last()[rule.form(form)] += count;
                }
            });
        for (qsizetype n = 0; n < texts.size(); ++n)
            ASSERT_TRUE(pipeline.add(qint32(n), texts.at(n), runs.at(n)));
        ASSERT_TRUE(pipeline.finish());
        QList<qint32> allTags;
        for (qint32 n = 0; n < qint32(texts.size()); ++n)
            allTags.append(n);
        EXPECT_EQ(tags, allTags) << ignoreCase;
        EXPECT_EQ(got, expected) << ignoreCase;
        EXPECT_TRUE(got.at(5).isEmpty());
        EXPECT_TRUE(got.at(6).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, WordPipeline,
                         ::testing::Values(PipelineCase { 0, 1 }, PipelineCase { 0, 1 << 20 },
                                           PipelineCase { 1, 5 }, PipelineCase { 3, 1 },
                                           PipelineCase { 3, 60 }, PipelineCase { 3, 1 << 20 }));

// A cancel seen while texts are on their way ends the run: add() and finish() answer false and
// nothing more is delivered.
TEST(WordPipelineCancel, EndsTheRunAndDeliversNothingMore)
{
    QStringList words;
    for (int n = 0; n < 5000; ++n)
        words.append(u"w%1"_s.arg(n));
    const QString text = words.join(u' ');
    for (const int workers : { 0, 2 }) {
        const VKTWordFrequenciesWordRule rule(nullptr, nullptr, 0, false);
        VKTProgressMonitor monitor;
        qsizetype delivered = 0;
        bool afterCancel = false;
        VKTWordFrequenciesWordPipeline pipeline(
            rule, workers, 1, &monitor,
            [&](qint32, std::span<const std::pair<qsizetype, quint64>> forms) {
                EXPECT_FALSE(afterCancel);
                delivered += qsizetype(forms.size());
                if (delivered > 0 && !monitor.isCancelled()) {
                    monitor.cancel();
                    afterCancel = true;
                }
            });
        bool ended = false;
        for (int n = 0; n < 20 && !ended; ++n)
            ended = !pipeline.add(n, text, Platform::IndexSet(Platform::Range { 0, text.size() }));
        EXPECT_TRUE(ended || !pipeline.finish()) << workers;
        EXPECT_FALSE(pipeline.finish()) << workers;
        EXPECT_LE(delivered, VKTWordFrequenciesWordRule::cancellationInterval) << workers;
    }
}

} // namespace
