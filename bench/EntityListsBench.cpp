// Sorting a list's names, 100 000 of them (a research project's quotations): once with a sort key
// read once per name, once with the name comparison per comparison as before, and beside both the
// limit, a plain sort of the same strings by code units. The goal is the key sort within a small
// factor of the limit; the comparison sort shows what the keys save.

#include "EntityLists/VKTEntitiesSortKeys.h"

#include "Common/NSString+VKTAdditions.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <algorithm>
#include <numeric>
#include <random>

using namespace Qt::StringLiterals;

namespace {

const QStringList &names()
{
    static const QStringList list = [] {
        const QStringList words { u"Code"_s, u"Über"_s,   u"interview"_s, u"Æsop"_s,  u"café"_s,
                                  u"Memo"_s, u"résumé"_s, u"Quote"_s,     u"naïve"_s, u"ZEIT"_s };
        std::mt19937 random(41);
        QStringList made;
        made.reserve(100000);
        for (int i = 0; i < 100000; ++i) {
            const QString &word = words[qsizetype(random() % words.size())];
            made.append(u"%1 %2 %3"_s.arg(word)
                            .arg(random() % 5000)
                            .arg(words[qsizetype(random() % words.size())].toLower()));
        }
        return made;
    }();
    return list;
}

void BM_SortNamesByKeys(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<std::pair<VKTNameSortKey, qsizetype>> keyed;
        keyed.reserve(size_t(names().size()));
        for (qsizetype i = 0; i < names().size(); ++i)
            keyed.emplace_back(VKTEntitiesSortKeys::nameSortKey(names()[i]), i);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
            return VKTEntitiesSortKeys::compareNameSortKeys(a.first, b.first) < 0;
        });
        benchmark::DoNotOptimize(keyed.front().second);
    }
}
BENCHMARK(BM_SortNamesByKeys)->Unit(benchmark::kMillisecond);

void BM_SortNamesByComparison(benchmark::State &state)
{
    for (auto _ : state) {
        QList<qsizetype> order(names().size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [](qsizetype a, qsizetype b) {
            return VKTAdditions::vkt_localizedStandardCaseInsensitiveCompare(names()[a], names()[b])
                < 0;
        });
        benchmark::DoNotOptimize(order.front());
    }
}
BENCHMARK(BM_SortNamesByComparison)->Unit(benchmark::kMillisecond);

// The limit: the same strings sorted by their code units, no folding.
void BM_SortNamesLimit(benchmark::State &state)
{
    for (auto _ : state) {
        QList<qsizetype> order(names().size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [](qsizetype a, qsizetype b) { return names()[a] < names()[b]; });
        benchmark::DoNotOptimize(order.front());
    }
}
BENCHMARK(BM_SortNamesLimit)->Unit(benchmark::kMillisecond);

} // namespace
