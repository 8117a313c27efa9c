#pragma once

#include "Platform/Foundation/IndexSet.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>

class VKTProgressMonitor;
class VKTWordListExpression;

/*!
    \brief One counted word in one entity, or in the whole run: its counted form (never empty)
    and how often it occurs.
*/
class VKTWordFrequenciesWordResult
{
public:
    // Count 0. An empty word fails the hard assertion "word.length > 0".
    explicit VKTWordFrequenciesWordResult(const QString &word);

    const QString &word() const { return m_word; }
    quint64 count() const { return m_count; }
    // UTF-16 code units of word().
    quint64 length() const { return quint64(m_word.size()); }
    void increment() { ++m_count; }
    void setCount(quint64 count) { m_count = count; }

    // "VKTWordFrequenciesWordResult{word:…, count:…}".
    QString description() const;

private:
    QString m_word;
    quint64 m_count = 0;
};

using VKTWordFrequenciesWordResultPointer = std::shared_ptr<VKTWordFrequenciesWordResult>;
// Each counted word and its result.
using VKTWordFrequenciesCounts = QHash<QString, VKTWordFrequenciesWordResultPointer>;
// The texts of a run, one per document, and the positions of each that one count covers (UTF-16
// code units).
using VKTWordFrequenciesTexts = QHash<Platform::ObjectID, QString>;
using VKTWordFrequenciesIndexes = QHash<Platform::ObjectID, Platform::IndexSet>;

/*!
    \brief The word rule of one count: which candidate words of a text are counted, and in what
    form.

    Every maximal run of positions is cut into words (Platform::textSegments, Words: the run is
    segmented as if it were the whole text, so a word that crosses the run's edge is cut there);
    each word is trimmed of white space and dropped when empty; a stop-list matcher that matches
    it whole drops it; a word-list matcher does the same for a stop list (type 1) and keeps only
    what it matches whole for any other type (a go list). Both tests see the trimmed word before
    case folding; with ignore case the counted form is lowercaseString() of it and the matchers
    are case-insensitive.

    Whether a word is kept depends on its trimmed text alone, so the rule remembers the answer
    per distinct text for its whole life (one run), and asks the matchers once per text. A user's
    expression whose match engine gives up, or whose matches took the budget together, is left
    out of the rest of the run, with one Warning "Regular expression left out of this count: …".
    The literal words are one escaped pattern that cannot backtrack and are never left out.

    \note One thread at a time (the run's).
*/
class VKTWordFrequenciesWordRule
{
public:
    static constexpr std::chrono::milliseconds defaultExpressionBudget { 2000 };
    // How many candidate words a count looks at between two questions whether it was cancelled.
    static constexpr qint64 cancellationInterval = 1000;

    VKTWordFrequenciesWordRule(std::shared_ptr<const VKTWordListExpression> stopList,
                               std::shared_ptr<const VKTWordListExpression> wordList,
                               quint64 wordListType, bool ignoreCase,
                               std::chrono::nanoseconds expressionBudget = defaultExpressionBudget);
    ~VKTWordFrequenciesWordRule();
    VKTWordFrequenciesWordRule(const VKTWordFrequenciesWordRule &) = delete;
    VKTWordFrequenciesWordRule &operator=(const VKTWordFrequenciesWordRule &) = delete;

    // The words of \a indexes (per document, positions of that document's text in \a texts)
    // with their counts. Null when \a monitor reported the run cancelled.
    std::optional<VKTWordFrequenciesCounts> countWords(const VKTWordFrequenciesTexts &texts,
                                                       const VKTWordFrequenciesIndexes &indexes,
                                                       const VKTProgressMonitor *monitor) const;
    // The same words as indexes of their counted forms (form()), each occurrence in turn, for
    // callers that keep their own counts. False when \a monitor reported the run cancelled.
    bool visitForms(const VKTWordFrequenciesTexts &texts, const VKTWordFrequenciesIndexes &indexes,
                    const VKTProgressMonitor *monitor,
                    const std::function<void(qsizetype form)> &visit) const;
    // The same forms in the same order, some at a time.
    bool visitFormBatches(const VKTWordFrequenciesTexts &texts,
                          const VKTWordFrequenciesIndexes &indexes,
                          const VKTProgressMonitor *monitor,
                          const std::function<void(std::span<const qsizetype> forms)> &visit) const;
    // The counted forms met so far, by index.
    const QString &form(qsizetype index) const;
    qsizetype formCount() const;

    // Whether a trimmed, non-empty candidate is counted.
    bool keeps(const QString &candidate) const;
    // The distinct texts the rule decided on so far.
    qsizetype distinctCandidateCount() const;

private:
    friend class VKTWordFrequenciesWordPipeline;
    struct Private;
    std::unique_ptr<Private> d;
};

/*!
    \brief The words of many texts for one rule, segmented on other threads while the caller
    reads on, and decided in the order the texts were added, on the caller's thread.

    Each added text (with the runs of it to count and a tag of the caller's) goes into a job of
    about \a jobUnits code units; a job is cut into words, trimmed and keyed by one of \a workers
    threads of the global queue (none: on the caller's thread when the job is full). Jobs ahead
    are bounded, so the caller waits where it reads faster than the words are found. A worker
    counts each text's distinct candidates, so the caller's thread decides and counts each once
    per text. The visitor gets every text's kept forms with their counts in batches of at most
    VKTWordFrequenciesWordRule's cancellationInterval distinct candidates, texts in the order
    added, each with the text's tag, and once more with no forms when a text's words are done, so
    that every added tag is seen. The same forms and counts as visitFormBatches() over the same
    texts.

    A run ends when the monitor reports it cancelled: add() and finish() then answer false and
    the visitor is not called again; jobs still running stop within a thousand words and hold
    nothing of the caller's.

    \note One thread at a time (the rule's), except for the workers it starts itself.
*/
class VKTWordFrequenciesWordPipeline
{
public:
    // Forms with their numbers of occurrences in the text.
    using Visitor
        = std::function<void(qint32 tag, std::span<const std::pair<qsizetype, quint64>> forms)>;
    // The workers the program uses: a few, where the machine has cores to spare.
    static int defaultWorkers();
    static constexpr qsizetype defaultJobUnits = 16384;

    VKTWordFrequenciesWordPipeline(const VKTWordFrequenciesWordRule &rule, int workers,
                                   qsizetype jobUnits, const VKTProgressMonitor *monitor,
                                   Visitor visit);
    ~VKTWordFrequenciesWordPipeline();
    VKTWordFrequenciesWordPipeline(const VKTWordFrequenciesWordPipeline &) = delete;
    VKTWordFrequenciesWordPipeline &operator=(const VKTWordFrequenciesWordPipeline &) = delete;

    // Counts \a runs of \a text under \a tag. False once the run was cancelled.
    bool add(qint32 tag, const QString &text, const Platform::IndexSet &runs);
    // Decides what is left. False when the run was cancelled.
    bool finish();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
