#include "Editors/VKTTextEditorRules.h"

#include "Platform/Text/TextSearch.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace VKTTextEditorRules {

QList<VKTQuotation *> shownQuotations(const QList<VKTQuotation *> &current,
                                      const QList<VKTQuotation *> &selected,
                                      VKTQuotation *highlighted, bool showOnlySelected)
{
    if (!showOnlySelected)
        return current;
    // Sets keep this linear: every quotation of a large document may be selected.
    QList<VKTQuotation *> wanted = selected;
    if (highlighted && !wanted.contains(highlighted))
        wanted.append(highlighted);
    const QSet<VKTQuotation *> wantedSet(wanted.begin(), wanted.end());
    QList<VKTQuotation *> shown;
    shown.reserve(wanted.size());
    QSet<VKTQuotation *> shownSet;
    shownSet.reserve(wanted.size());
    for (VKTQuotation *quotation : current) {
        if (wantedSet.contains(quotation) && !shownSet.contains(quotation)) {
            shown.append(quotation);
            shownSet.insert(quotation);
        }
    }
    for (VKTQuotation *quotation : wanted) {
        if (!shownSet.contains(quotation)) {
            shown.append(quotation);
            shownSet.insert(quotation);
        }
    }
    return shown;
}

std::optional<QList<Platform::Range>> findRanges(const QString &text, const QString &search,
                                                 bool ignoreCase)
{
    if (search.isEmpty())
        return std::nullopt;
    QList<Platform::Range> ranges;
    const Platform::TextSearcher searcher(
        text, search,
        ignoreCase ? Platform::StringCompareOptions(Platform::CaseInsensitiveSearch)
                   : Platform::StringCompareOptions(0));
    qint64 start = 0;
    const qint64 length = text.size();
    while (length - start >= search.size()) {
        const Platform::Range hit = searcher.find(Platform::Range(start, length - start));
        if (hit.location == Platform::NotFound || hit.length <= 0)
            break;
        ranges.append(hit);
        start = hit.location + hit.length;
    }
    return ranges;
}

QList<qsizetype> shownFindIndices(qsizetype matchCount, qsizetype findIndex)
{
    QList<qsizetype> indices;
    const qsizetype first = std::min(matchCount, MaximumFindOverlays);
    indices.reserve(first + 1);
    for (qsizetype i = 0; i < first; ++i)
        indices.append(i);
    if (findIndex >= first && findIndex < matchCount)
        indices.append(findIndex);
    return indices;
}

qsizetype findIndexAfterSearch(qsizetype findIndex, qsizetype matchCount)
{
    return findIndex < matchCount ? findIndex : 0;
}

QString findStatusText(qsizetype matchCount, qsizetype findIndex, bool searchStringIsEmpty)
{
    if (matchCount > 0)
        return u"%1/%2"_s.arg(findIndex + 1).arg(matchCount);
    return searchStringIsEmpty ? QString() : u"0"_s;
}

VKTNaturalRange naturalRangeAtStartOfDocument(quint64 naturalLength)
{
    return VKTNaturalRangeMake(0, std::min<quint64>(1, naturalLength));
}

} // namespace VKTTextEditorRules
