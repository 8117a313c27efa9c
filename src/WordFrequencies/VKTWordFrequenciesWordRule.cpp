#include "WordFrequencies/VKTWordFrequenciesWordRule.h"

#include "Common/NSCharacterSet+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/StringCompare.h"
#include "Platform/Text/TextBoundaries.h"
#include "WordFrequencies/WordFrequenciesLogging.h"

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

// The matchers of one list: its literal words (one escaped pattern) and its expressions.
struct RuleList
{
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
    list.literals = expression->literals();
    for (const Platform::RegularExpression &each : expression->expressions())
        list.expressions.push_back({ each });
    return list;
}

// \a range of \a text without the white space at its ends.
QStringView trimmedCandidate(const QString &text, Platform::Range range)
{
    const Platform::CharacterSet &blanks = VKTAdditions::vkt_whitespaceAndNewlineCharacterSet();
    qint64 begin = range.location;
    qint64 end = range.location + range.length;
    while (begin < end && blanks.contains(text.at(begin).unicode()))
        ++begin;
    while (end > begin && blanks.contains(text.at(end - 1).unicode()))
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
        if (list.literals && list.literals->matchesWholeText(candidate))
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
        // A key over the text's own units: a word met before costs no copy.
        const QString key = QString::fromRawData(candidate.data(), candidate.size());
        const auto known = decisions.constFind(key);
        if (known != decisions.cend())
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
        decisions.insert(text, index);
        return index;
    }

    RuleList stopList;
    RuleList wordList;
    quint64 wordListType = 0;
    bool ignoreCase = false;
    std::chrono::nanoseconds budget;
    // Trimmed candidate → index of its counted form; -1 for a dropped candidate.
    QHash<QString, qsizetype> decisions;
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
    qint64 sinceQuestion = 0;
    bool cancelled = false;
    for (auto document = indexes.cbegin(); document != indexes.cend() && !cancelled; ++document) {
        const auto text = texts.constFind(document.key());
        if (text == texts.cend())
            continue;
        document->enumerateRanges([&](const Platform::Range &run, bool *stop) {
            for (const Platform::TextSegment &segment :
                 Platform::textSegments(*text, Platform::TextSegmentUnit::Words, run)) {
                if (++sinceQuestion >= cancellationInterval) {
                    sinceQuestion = 0;
                    if (monitor && monitor->isCancelled()) {
                        cancelled = true;
                        *stop = true;
                        return;
                    }
                }
                const QStringView candidate = trimmedCandidate(*text, segment.range);
                if (candidate.isEmpty())
                    continue;
                const qsizetype form = d->formOf(candidate);
                if (form >= 0)
                    visit(form);
            }
        });
    }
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
