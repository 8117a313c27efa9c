#include "WordFrequencies/VKTWordFrequenciesWordRule.h"

#include "Common/NSCharacterSet+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/StringCompare.h"
#include "Platform/Text/TextBoundaries.h"
#include "WordFrequencies/WordFrequenciesLogging.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <bitset>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One user expression of a run, with the time its matches took so far.
struct RuleExpression
{
    Platform::RegularExpression expression;
    std::chrono::nanoseconds spent { 0 };
    bool leftOut = false;
};

// The matchers of one list: its literal words (one escaped pattern, asked only for a candidate
// that may be one of them) and its expressions.
struct RuleList
{
    std::shared_ptr<const VKTWordListExpression> list;
    std::optional<Platform::RegularExpression> literals;
    std::vector<RuleExpression> expressions;
    bool present = false;
};

RuleList ruleListOf(const std::shared_ptr<const VKTWordListExpression> &expression)
{
    RuleList list;
    if (!expression)
        return list;
    list.present = true;
    list.list = expression;
    list.literals = expression->literals();
    for (const Platform::RegularExpression &each : expression->expressions())
        list.expressions.push_back({ each });
    return list;
}

/*!
    The decision of each distinct candidate of a run: an open-addressing table whose slots hold a
    candidate's length, its first eight code units (zeros after its end), the place of the rest in
    one buffer of code units, and its decision. A run looks up every word it meets here, so a
    lookup of a word of up to eight units reads one slot and nothing else, and no string object is
    made per candidate. A caller that knows its next candidates computes their keys first and asks
    for their slots to be fetched (prefetch()), so that the lookups of many words wait for memory
    together instead of one after another.
*/
class CandidateDecisions
{
public:
    struct Key
    {
        quint64 head[2] {};
        size_t hash = 0;
    };

    CandidateDecisions()
        : m_seed(QHashSeed::globalSeed())
    { }

    // The key of \a candidate (never empty).
    Key keyOf(QStringView candidate) const { return keyOf(candidate, m_seed); }
    // The same with the table's seed given: what any thread may compute for the table.
    static Key keyOf(QStringView candidate, quint64 seed)
    {
        Key key = headOf(candidate);
        quint64 hash = mix(key.head[0] ^ seed ^ 0xa0761d6478bd642fULL,
                           key.head[1] ^ (quint64(candidate.size()) * 0xe7037ed1a0b428dbULL));
        if (candidate.size() > headUnits)
            hash ^= qHash(candidate.sliced(headUnits), seed);
        key.hash = size_t(mix(hash, 0x8ebc6af09c88c6e3ULL));
        return key;
    }
    // The key of \a candidate whose hash keyOf() gave before.
    static Key keyWithHash(QStringView candidate, size_t hash)
    {
        Key key = headOf(candidate);
        key.hash = hash;
        return key;
    }
    quint64 seed() const { return m_seed; }

    void prefetch(const Key &key) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[key.hash & m_mask]);
    }

    // The decision for \a candidate with \a key, or null when it has none yet.
    const qint32 *find(QStringView candidate, const Key &key) const
    {
        if (m_slots.empty())
            return nullptr;
        for (size_t at = key.hash & m_mask;; at = (at + 1) & m_mask) {
            const Slot &slot = m_slots[at];
            if (slot.length == 0)
                return nullptr;
            if (slot.length == quint64(candidate.size()) && slot.head[0] == key.head[0]
                && slot.head[1] == key.head[1]
                && (candidate.size() <= headUnits
                    || std::equal(candidate.utf16() + headUnits,
                                  candidate.utf16() + candidate.size(), m_rest.data() + slot.rest)))
                return &slot.decision;
        }
    }

    // Records \a decision for \a candidate with \a key, which has none yet.
    void insert(QStringView candidate, const Key &key, qint32 decision)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        const Slot slot { { key.head[0], key.head[1] },
                          quint64(m_rest.size()),
                          quint32(candidate.size()),
                          decision };
        if (candidate.size() > headUnits)
            m_rest.insert(m_rest.end(), candidate.utf16() + headUnits,
                          candidate.utf16() + candidate.size());
        place(slot, key.hash);
        ++m_count;
    }

    qsizetype size() const { return qsizetype(m_count); }

private:
    static constexpr qsizetype headUnits = 8;

    static Key headOf(QStringView candidate)
    {
        Key key;
        char16_t head[headUnits] = {};
        std::copy_n(candidate.utf16(), std::min(candidate.size(), headUnits), head);
        std::memcpy(key.head, head, sizeof head);
        return key;
    }

    struct Slot
    {
        quint64 head[2] {};
        quint64 rest = 0; // where the units after the head start in m_rest
        quint32 length = 0; // 0: a free slot
        qint32 decision = -1;
    };

    static quint64 mix(quint64 a, quint64 b)
    {
        const unsigned __int128 product = (unsigned __int128)a * b;
        return quint64(product) ^ quint64(product >> 64);
    }

    void place(const Slot &slot, size_t hash)
    {
        size_t at = hash & m_mask;
        while (m_slots[at].length != 0)
            at = (at + 1) & m_mask;
        m_slots[at] = slot;
    }

    void grow()
    {
        const size_t capacity = std::max<size_t>(1024, m_slots.size() * 2);
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(capacity));
        m_mask = capacity - 1;
        std::vector<char16_t> units;
        for (const Slot &slot : old) {
            if (slot.length == 0)
                continue;
            units.resize(slot.length);
            std::memcpy(units.data(), slot.head,
                        size_t(std::min<qsizetype>(slot.length, headUnits)) * sizeof(char16_t));
            if (slot.length > headUnits)
                std::copy_n(m_rest.begin() + qsizetype(slot.rest), slot.length - headUnits,
                            units.begin() + headUnits);
            place(slot, keyOf(QStringView(units.data(), qsizetype(units.size()))).hash);
        }
    }

    quint64 m_seed;
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_count = 0;
    std::vector<char16_t> m_rest;
};

// Whether \a unit is white space or a line break; ASCII through a table made from the set.
bool isBlank(char16_t unit)
{
    const Platform::CharacterSet &blanks = VKTAdditions::vkt_whitespaceAndNewlineCharacterSet();
    static const std::bitset<128> asciiBlanks = [&blanks] {
        std::bitset<128> table;
        for (char16_t ascii = 0; ascii < 128; ++ascii)
            table[ascii] = blanks.contains(ascii);
        return table;
    }();
    return unit < 128 ? asciiBlanks[unit] : blanks.contains(unit);
}

// \a range of \a text without the white space at its ends.
QStringView trimmedCandidate(const QString &text, Platform::Range range)
{
    qint64 begin = range.location;
    qint64 end = range.location + range.length;
    while (begin < end && isBlank(text.at(begin).unicode()))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1).unicode()))
        --end;
    return QStringView(text).mid(begin, end - begin);
}

} // namespace

VKTWordFrequenciesWordResult::VKTWordFrequenciesWordResult(const QString &word)
    : m_word(word)
{
    TAVREL_PARAMETER_ASSERT(word.length() > 0);
}

QString VKTWordFrequenciesWordResult::description() const
{
    return u"VKTWordFrequenciesWordResult{word:%1, count:%2}"_s.arg(m_word).arg(m_count);
}

struct VKTWordFrequenciesWordRule::Private
{
    // Whether one of \a list's entries matches \a candidate whole; expressions that give up or
    // use up the budget are left out from then on.
    bool matches(RuleList &list, const QString &candidate) const
    {
        if (list.literals && list.list->literalsMayMatch(candidate)
            && list.literals->matchesWholeText(candidate))
            return true;
        for (RuleExpression &each : list.expressions) {
            if (each.leftOut)
                continue;
            Platform::Error stopped;
            const auto start = std::chrono::steady_clock::now();
            const bool matched = each.expression.matchesWholeText(candidate, &stopped);
            each.spent += std::chrono::steady_clock::now() - start;
            if (!stopped.isNull() || each.spent >= budget) {
                each.leftOut = true;
                TAVREL_LOG(lcWordFrequencies, Warning).noquote()
                    << u"Regular expression left out of this count: %1"_s.arg(
                           each.expression.pattern());
            }
            if (matched)
                return true;
        }
        return false;
    }

    // The index of the counted form of \a candidate, or -1 when it is not counted.
    qsizetype formOf(QStringView candidate)
    {
        return formOf(candidate, decisions.keyOf(candidate));
    }
    qsizetype formOf(QStringView candidate, const CandidateDecisions::Key &key)
    {
        if (const qint32 *known = decisions.find(candidate, key))
            return *known;
        const QString text = candidate.toString();
        bool kept = true;
        if (stopList.present && matches(stopList, text))
            kept = false;
        if (kept && wordList.present) {
            const bool listed = matches(wordList, text);
            kept = wordListType == 1 ? !listed : listed;
        }
        qsizetype index = -1;
        if (kept) {
            const QString form = ignoreCase ? Platform::lowercaseString(text) : text;
            const auto existing = formIndexes.constFind(form);
            if (existing != formIndexes.cend()) {
                index = *existing;
            } else {
                index = forms.size();
                forms.append(form);
                formIndexes.insert(form, index);
            }
        }
        decisions.insert(candidate, key, qint32(index));
        return index;
    }

    RuleList stopList;
    RuleList wordList;
    quint64 wordListType = 0;
    bool ignoreCase = false;
    std::chrono::nanoseconds budget;
    // Trimmed candidate → index of its counted form; -1 for a dropped candidate.
    CandidateDecisions decisions;
    // The candidates of the words a run has segmented but not yet looked up, with their keys.
    struct Pending
    {
        QStringView candidate;
        CandidateDecisions::Key key;
    };
    std::vector<Pending> pending;
    // The forms of the kept ones among them.
    std::vector<qsizetype> kept;
    QStringList forms;
    QHash<QString, qsizetype> formIndexes;
};

VKTWordFrequenciesWordRule::VKTWordFrequenciesWordRule(
    std::shared_ptr<const VKTWordListExpression> stopList,
    std::shared_ptr<const VKTWordListExpression> wordList, quint64 wordListType, bool ignoreCase,
    std::chrono::nanoseconds expressionBudget)
    : d(std::make_unique<Private>())
{
    d->stopList = ruleListOf(stopList);
    d->wordList = ruleListOf(wordList);
    d->wordListType = wordListType;
    d->ignoreCase = ignoreCase;
    d->budget = expressionBudget;
}

VKTWordFrequenciesWordRule::~VKTWordFrequenciesWordRule() = default;

bool VKTWordFrequenciesWordRule::keeps(const QString &candidate) const
{
    return d->formOf(candidate) >= 0;
}

qsizetype VKTWordFrequenciesWordRule::distinctCandidateCount() const
{
    return qsizetype(d->decisions.size());
}

const QString &VKTWordFrequenciesWordRule::form(qsizetype index) const
{
    return d->forms.at(index);
}

qsizetype VKTWordFrequenciesWordRule::formCount() const
{
    return d->forms.size();
}

bool VKTWordFrequenciesWordRule::visitForms(const VKTWordFrequenciesTexts &texts,
                                            const VKTWordFrequenciesIndexes &indexes,
                                            const VKTProgressMonitor *monitor,
                                            const std::function<void(qsizetype form)> &visit) const
{
    return visitFormBatches(texts, indexes, monitor, [&visit](std::span<const qsizetype> forms) {
        for (const qsizetype form : forms)
            visit(form);
    });
}

bool VKTWordFrequenciesWordRule::visitFormBatches(
    const VKTWordFrequenciesTexts &texts, const VKTWordFrequenciesIndexes &indexes,
    const VKTProgressMonitor *monitor,
    const std::function<void(std::span<const qsizetype> forms)> &visit) const
{
    // The words are segmented a batch at a time, their slots fetched while the segmentation goes
    // on, then looked up in order; a question whether the run was cancelled ends every batch.
    static constexpr size_t batch = size_t(cancellationInterval);
    bool cancelled = false;
    const auto lookUpPending = [&] {
        d->kept.clear();
        for (const Private::Pending &each : d->pending) {
            const qsizetype form = d->formOf(each.candidate, each.key);
            if (form >= 0)
                d->kept.push_back(form);
        }
        d->pending.clear();
        if (!d->kept.empty())
            visit(d->kept);
        cancelled = monitor && monitor->isCancelled();
        return !cancelled;
    };
    d->pending.clear();
    d->pending.reserve(batch);
    for (auto document = indexes.cbegin(); document != indexes.cend() && !cancelled; ++document) {
        const auto text = texts.constFind(document.key());
        if (text == texts.cend())
            continue;
        document->enumerateRanges([&](const Platform::Range &run, bool *stop) {
            Platform::enumerateWords(*text, run, [&](Platform::Range word) {
                const QStringView candidate = trimmedCandidate(*text, word);
                if (candidate.isEmpty())
                    return true;
                const CandidateDecisions::Key key = d->decisions.keyOf(candidate);
                d->decisions.prefetch(key);
                d->pending.push_back({ candidate, key });
                return d->pending.size() < batch || lookUpPending();
            });
            if (cancelled)
                *stop = true;
        });
    }
    if (!cancelled)
        lookUpPending();
    return !cancelled && !(monitor && monitor->isCancelled());
}

std::optional<VKTWordFrequenciesCounts>
VKTWordFrequenciesWordRule::countWords(const VKTWordFrequenciesTexts &texts,
                                       const VKTWordFrequenciesIndexes &indexes,
                                       const VKTProgressMonitor *monitor) const
{
    VKTWordFrequenciesCounts counts;
    const bool finished = visitForms(texts, indexes, monitor, [&](qsizetype form) {
        const QString &word = d->forms.at(form);
        VKTWordFrequenciesWordResultPointer &result = counts[word];
        if (!result)
            result = std::make_shared<VKTWordFrequenciesWordResult>(word);
        result->increment();
    });
    if (!finished)
        return std::nullopt;
    return counts;
}

namespace {

// One job of a pipeline: texts with the runs to count, and once done, each text's distinct
// trimmed candidates (as places in the text, with their keys' hashes and their numbers of
// occurrences, in the order they first occur), each text's from its `first` on.
struct WordJob
{
    struct Text
    {
        QString text;
        Platform::IndexSet runs;
        qint32 tag = 0;
        size_t first = 0;
        size_t end = 0;
    };
    struct Word
    {
        qint32 start;
        qint32 length;
        size_t hash;
        quint64 count;
    };
    std::vector<Text> texts;
    std::vector<Word> words;
    qsizetype units = 0;

    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;

    // Cuts every text into trimmed candidates and counts each distinct one; stops early once
    // \a stop is set.
    void segment(quint64 seed, const std::atomic<bool> &stop)
    {
        // Indexes into words (+1; 0: free) of one text's distinct candidates, by hash.
        std::vector<qint32> slots;
        size_t mask = 0;
        qint64 sinceLook = 0;
        for (Text &each : texts) {
            each.first = words.size();
            const QString &text = each.text;
            // Segmenting leaves the text where it lies, so the candidates' places are offsets
            // from here, and decide() finds them in the same text.
            const QChar *units = text.constData();
            // Sized by the units counted, not the whole text: a short quotation of a long
            // document clears a small table.
            qsizetype counted = 0;
            for (const Platform::Range &run : each.runs.ranges())
                counted += qsizetype(run.length);
            slots.assign(std::bit_ceil(size_t(std::max<qsizetype>(counted / 8, 64))), 0);
            mask = slots.size() - 1;
            const auto grow = [&] {
                std::vector<qint32>(slots.size() * 2).swap(slots);
                mask = slots.size() - 1;
                for (size_t at = each.first; at < words.size(); ++at) {
                    size_t slot = words[at].hash & mask;
                    while (slots[slot] != 0)
                        slot = (slot + 1) & mask;
                    slots[slot] = qint32(at - each.first + 1);
                }
            };
            each.runs.enumerateRanges([&](const Platform::Range &run, bool *stopRuns) {
                Platform::enumerateWords(text, run, [&](Platform::Range word) {
                    const QStringView candidate = trimmedCandidate(text, word);
                    if (!candidate.isEmpty()) {
                        const size_t hash = CandidateDecisions::keyOf(candidate, seed).hash;
                        const qint32 start = qint32(candidate.data() - units);
                        size_t slot = hash & mask;
                        for (;; slot = (slot + 1) & mask) {
                            const qint32 known = slots[slot];
                            if (known == 0)
                                break;
                            Word &seen = words[each.first + size_t(known - 1)];
                            if (seen.hash == hash && seen.length == candidate.size()
                                && std::equal(candidate.begin(), candidate.end(),
                                              units + seen.start))
                                break;
                        }
                        if (slots[slot] != 0) {
                            ++words[each.first + size_t(slots[slot] - 1)].count;
                        } else {
                            words.push_back({ start, qint32(candidate.size()), hash, 1 });
                            slots[slot] = qint32(words.size() - each.first);
                            if ((words.size() - each.first) * 2 > slots.size())
                                grow();
                        }
                    }
                    if (++sinceLook < VKTWordFrequenciesWordRule::cancellationInterval)
                        return true;
                    sinceLook = 0;
                    return !stop.load(std::memory_order_relaxed);
                });
                if (stop.load(std::memory_order_relaxed))
                    *stopRuns = true;
            });
            each.end = words.size();
        }
    }

    void markDone()
    {
        {
            const std::lock_guard lock(mutex);
            done = true;
        }
        doneChanged.notify_all();
    }
};

} // namespace

int VKTWordFrequenciesWordPipeline::defaultWorkers()
{
    // Read once: it reads the system's list of processors.
    static const unsigned hardware = std::thread::hardware_concurrency();
    return hardware <= 2 ? 0 : int(std::min(hardware - 1, 3u));
}

struct VKTWordFrequenciesWordPipeline::Private
{
    VKTWordFrequenciesWordRule::Private &rule;
    int workers = 0;
    qsizetype jobUnits = 0;
    const VKTProgressMonitor *monitor = nullptr;
    Visitor visit;
    // Set when the run ends early; the jobs still running look at it.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<WordJob> filling;
    std::deque<std::shared_ptr<WordJob>> running;
    bool cancelled = false;
    std::vector<std::pair<qsizetype, quint64>> kept;

    Private(VKTWordFrequenciesWordRule::Private &rule)
        : rule(rule)
    { }

    bool isCancelled()
    {
        if (!cancelled && monitor && monitor->isCancelled()) {
            cancelled = true;
            stop->store(true);
        }
        return cancelled;
    }

    // Hands the job being filled to a worker, or segments and decides it here without workers.
    bool submit()
    {
        std::shared_ptr<WordJob> job = std::exchange(filling, nullptr);
        if (!job)
            return !cancelled;
        if (workers == 0) {
            job->segment(rule.decisions.seed(), *stop);
            return decide(*job);
        }
        running.push_back(job);
        Platform::DispatchQueue::global().async([job, stop = stop, seed = rule.decisions.seed()] {
            job->segment(seed, *stop);
            job->markDone();
        });
        return true;
    }

    // Decides the jobs at the front that are done; with \a waitFor, waits until no more than
    // that many run.
    bool drain(size_t waitFor)
    {
        while (!running.empty()) {
            WordJob &job = *running.front();
            {
                std::unique_lock lock(job.mutex);
                while (!job.done) {
                    if (running.size() <= waitFor)
                        return !cancelled;
                    // The monitor is asked on this thread only; a cancel is seen within 10 ms.
                    lock.unlock();
                    if (isCancelled())
                        return false;
                    lock.lock();
                    job.doneChanged.wait_for(lock, std::chrono::milliseconds(10));
                }
            }
            const std::shared_ptr<WordJob> done = running.front();
            running.pop_front();
            if (!decide(*done))
                return false;
        }
        return !cancelled;
    }

    // The forms of a segmented job's candidates with their counts, a batch at a time, their
    // slots fetched a little ahead.
    bool decide(const WordJob &job)
    {
        if (isCancelled())
            return false;
        static constexpr size_t batch = size_t(VKTWordFrequenciesWordRule::cancellationInterval);
        static constexpr size_t ahead = 16;
        const std::vector<WordJob::Word> &words = job.words;
        for (const WordJob::Text &text : job.texts) {
            const QChar *units = text.text.constData();
            for (size_t from = text.first; from < text.end; from += batch) {
                const size_t to = std::min(text.end, from + batch);
                kept.clear();
                for (size_t at = from; at < to; ++at) {
                    if (at + ahead < to) {
                        CandidateDecisions::Key next;
                        next.hash = words[at + ahead].hash;
                        rule.decisions.prefetch(next);
                    }
                    const WordJob::Word &word = words[at];
                    const QStringView candidate(units + word.start, word.length);
                    const qsizetype form = rule.formOf(
                        candidate, CandidateDecisions::keyWithHash(candidate, word.hash));
                    if (form >= 0)
                        kept.push_back({ form, word.count });
                }
                if (!kept.empty())
                    visit(text.tag, kept);
                if (isCancelled())
                    return false;
            }
            visit(text.tag, {});
        }
        return true;
    }
};

VKTWordFrequenciesWordPipeline::VKTWordFrequenciesWordPipeline(
    const VKTWordFrequenciesWordRule &rule, int workers, qsizetype jobUnits,
    const VKTProgressMonitor *monitor, Visitor visit)
    : d(std::make_unique<Private>(*rule.d))
{
    d->workers = std::max(workers, 0);
    d->jobUnits = std::max<qsizetype>(jobUnits, 1);
    d->monitor = monitor;
    d->visit = std::move(visit);
}

VKTWordFrequenciesWordPipeline::~VKTWordFrequenciesWordPipeline()
{
    // Jobs still running hold their texts themselves; they only need to stop soon.
    d->stop->store(true);
}

bool VKTWordFrequenciesWordPipeline::add(qint32 tag, const QString &text,
                                         const Platform::IndexSet &runs)
{
    if (d->isCancelled())
        return false;
    if (!d->filling)
        d->filling = std::make_shared<WordJob>();
    d->filling->texts.push_back({ text, runs, tag });
    for (const Platform::Range &run : runs.ranges())
        d->filling->units += qsizetype(run.length);
    if (d->filling->units < d->jobUnits)
        return true;
    if (!d->submit())
        return false;
    return d->drain(size_t(d->workers) * 2);
}

bool VKTWordFrequenciesWordPipeline::finish()
{
    if (d->isCancelled() || !d->submit())
        return false;
    return d->drain(0) && !d->isCancelled();
}
