// Feeds arbitrary bytes to the word rule: the first line is a stop-list pattern, the second a
// go-list pattern, the rest the text. The count must end (the match engine's step bound and the
// rule's time budget keep hostile patterns short), and every counted word must be non-empty and
// counted at least once. The two pattern lines also stand as literal words of a list: the list
// must answer for every word of the text as the match engine answers on its pattern of words.

#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/TextBoundaries.h"
#include "WordFrequencies/VKTStopList.h"
#include "WordFrequencies/VKTWordFrequenciesWordRule.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList parts = input.split(u'\n');
    const QString stopPattern = parts.value(0);
    const QString goPattern = parts.value(1);
    const QString text = parts.mid(2).join(u'\n');
    const auto stop = VKTStopList::withWords({ { stopPattern, true, true, {} } })
                          .regularExpressionWithCaseInsensitive(size % 2 == 0, false);
    const auto go = VKTStopList::withWords({ { goPattern, true, true, {} } })
                        .regularExpressionWithCaseInsensitive(size % 2 == 0, false);
    const VKTWordFrequenciesWordRule rule(stop, size % 3 == 0 ? go : nullptr, 2, size % 2 == 0,
                                          std::chrono::milliseconds(50));
    const Platform::ObjectID document;
    const auto counts = rule.countWords(
        { { document, text } },
        { { document, Platform::IndexSet(Platform::Range { 0, text.size() }) } }, nullptr);
    if (!counts)
        std::abort();
    for (auto it = counts->cbegin(); it != counts->cend(); ++it) {
        if (it.key().isEmpty() || it.value()->count() == 0)
            std::abort();
    }
    const bool caseInsensitive = size % 2 == 0;
    const auto literals = VKTStopList::withWords(
                              { { stopPattern, false, true, {} }, { goPattern, false, true, {} } })
                              .regularExpressionWithCaseInsensitive(caseInsensitive, false);
    if (literals && literals->literalsPattern()) {
        const Platform::RegularExpression engine(
            *literals->literalsPattern(),
            Platform::RegularExpression::IcuOnly
                | (caseInsensitive ? Platform::RegularExpression::CaseInsensitive : 0));
        QStringList words { stopPattern, goPattern, stopPattern.toUpper(), goPattern.toLower() };
        for (const Platform::TextSegment &segment :
             Platform::textSegments(text, Platform::TextSegmentUnit::Words))
            words.append(text.mid(segment.range.location, segment.range.length));
        for (const QString &word : std::as_const(words)) {
            if (literals->matches(word) != engine.matchesWholeText(word))
                std::abort();
        }
    }
    return 0;
}
