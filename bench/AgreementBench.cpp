// Agreement over a 2-hour video (7,200,000 ms) coded by 3 coders with 500 codings each of a
// 10-code domain: each coder's codings are seeded stretches of 2 to 30 s, about a third of them
// overlapping the one before, and the other coders' copies are jittered by up to ±2 s with one in
// five given another code. Each run builds the observer data and the continuum from the gathered
// codings (no store) and computes types 1, 2, 3, 5 and 6 on it. The limit, measured in the same
// run, is the plain sum over the same segments in one loop: the coders' segments swept together,
// every intersection's length added into a code-set × code-set array for each ordered coder
// pair. Counters: "ratio" (the whole over the limit), "whole_ms", "limit_ms", "continuum_ms"
// (observer data and continuum alone),
// "intersections", and "intersections_10x" (the same codings on a ten times longer recording:
// the work and the memory follow the codings, not the units).
//
// BM_AgreementStripClick: the same codings as strips of the agreement window, one strip per coder
// holding all of that coder's 500 codings, 641 points wide (616 for the continuum). A run answers
// 30,000 seeded clicks over the three strips (every x, the middle row) with the strip's hit test;
// the limit, measured beside it, is std::upper_bound over a plain sorted array of the same
// rectangles' left edges for the same clicks. Counters: "ratio", "click_us" (one hit test),
// "limit_us", "hits" (clicks that found a quotation).

#include "Agreement/Coefficients/VKTAgreementCoefficient.h"
#include "Agreement/UnitizedContinuum/VKTUnitizedContinuum.h"
#include "Agreement/UnitizedContinuum/VKTUnitizedContinuumStripGeometry.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/VKTObjectModels.h"

#include <QElapsedTimer>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr quint64 recording = 7200000;
constexpr int coders = 3;
constexpr int codings = 500;
constexpr int codes = 10;

struct Scene
{
    Platform::ObjectModel model = VKTProjectModel::currentManagedObjectModel();
    QUuid store = QUuid::createUuid();
    VKTSemanticDomainPointer domain = VKTSemanticDomain::make();
    QList<VKTUserID> users;
    QList<QList<QList<VKTAgreementCoding>>> codingsByUser;

    template<class ID> ID make(const QString &entity, qint64 key) const
    {
        return ID(Platform::ObjectID(model.entityNamed(entity), key, store));
    }

    explicit Scene(quint64 stretch)
    {
        QList<VKTTagID> tags;
        for (int code = 0; code < codes; ++code)
            tags.append(make<VKTTagID>(QStringLiteral("Tag"), code + 1));
        domain->addTagIDs(tags);
        std::mt19937_64 random(86);
        struct Base
        {
            int code;
            quint64 location, length;
        };
        std::vector<Base> base;
        quint64 cursor = 0;
        for (int i = 0; i < codings; ++i) {
            const quint64 length = (2000 + random() % 28000) * stretch;
            const bool overlap = i > 0 && random() % 3 == 0;
            const quint64 location = overlap ? base.back().location + base.back().length / 2
                                             : cursor + (random() % 5000) * stretch;
            base.push_back({ int(random() % codes), location, length });
            cursor = std::max(cursor, location + length);
        }
        const double scale = double(recording * stretch) / double(cursor);
        qint64 key = 0;
        for (int coder = 0; coder < coders; ++coder) {
            users.append(make<VKTUserID>(QStringLiteral("User"), coder + 1));
            QList<VKTAgreementCoding> list;
            for (const Base &b : base) {
                const qint64 jitter = coder == 0 ? 0 : qint64(random() % 4001) - 2000;
                const quint64 location
                    = quint64(std::max<qint64>(0, qint64(double(b.location) * scale) + jitter));
                const quint64 length
                    = quint64(std::max<qint64>(1, qint64(double(b.length) * scale) - jitter));
                const int code = coder > 0 && random() % 5 == 0 ? int(random() % codes) : b.code;
                ++key;
                list.append({ make<VKTTagQuotationLinkID>(QStringLiteral("TagQuotationLink"), key),
                              tags.at(code),
                              make<VKTQuotationID>(QStringLiteral("Quotation"), key),
                              { location, length } });
            }
            codingsByUser.append({ list });
        }
    }
    VKTUnitizedContinuumPointer build(quint64 stretch) const
    {
        return VKTUnitizedContinuum::makeWithCodings(
            *domain, users, { make<VKTDocumentID>(QStringLiteral("Document"), 1) },
            { recording * stretch }, codingsByUser);
    }
};

void BM_AgreementVideo(benchmark::State &state)
{
    const Scene scene(1);
    VKTProgressMonitor monitor;
    monitor.becomeCurrent();
    double wholeSeconds = 0, continuumSeconds = 0, limitSeconds = 0;
    size_t intersections = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto continuum = scene.build(1);
        continuumSeconds += double(timer.nsecsElapsed()) / 1e9;
        for (const quint64 type : { 1ull, 2ull, 3ull, 5ull, 6ull }) {
            const auto coefficient = VKTAgreementCoefficient::makeWithType(type, continuum);
            monitor.beginTask(VKTAgreementCoefficient::progressUnitsForType(type, *continuum));
            benchmark::DoNotOptimize(coefficient->calculate());
            monitor.endTask();
        }
        const double whole = double(timer.nsecsElapsed()) / 1e9;
        wholeSeconds += whole;
        state.SetIterationTime(whole);
        intersections = continuum->intersections().size();

        // The limit: the coders' segments of this continuum swept together in one loop, every
        // intersection's length added into a set × set array for each ordered coder pair.
        struct End
        {
            quint64 end;
            size_t set;
        };
        const auto &codeSets = continuum->codeSets();
        std::vector<std::vector<End>> segments(coders);
        for (int coder = 0; coder < coders; ++coder)
            for (const auto &segment : continuum->observerData()[size_t(coder)]->segments()) {
                const auto set = std::find(codeSets.cbegin(), codeSets.cend(), segment.codes);
                segments[size_t(coder)].push_back(
                    { VKTMaxDocumentRange(segment.range), size_t(set - codeSets.cbegin()) });
            }
        const size_t sets = codeSets.size();
        const quint64 length = continuum->continuumLength();
        std::vector<quint64> cells(sets * sets, 0);
        size_t swept = 0;
        QElapsedTimer limit;
        limit.start();
        size_t at[coders] = {};
        for (quint64 location = 0; location < length; ++swept) {
            quint64 end = length;
            for (int coder = 0; coder < coders; ++coder)
                end = std::min(end, segments[size_t(coder)][at[coder]].end);
            for (int u = 0; u < coders; ++u)
                for (int v = 0; v < coders; ++v)
                    if (u != v)
                        cells[segments[size_t(u)][at[u]].set * sets
                              + segments[size_t(v)][at[v]].set]
                            += end - location;
            for (int coder = 0; coder < coders; ++coder)
                if (segments[size_t(coder)][at[coder]].end == end)
                    ++at[coder];
            location = end;
        }
        benchmark::DoNotOptimize(cells.data());
        limitSeconds += double(limit.nsecsElapsed()) / 1e9;
        if (swept != intersections) {
            state.SkipWithError("the limit's sweep found other intersections");
            break;
        }
    }
    monitor.resignCurrent();
    const double runs = double(state.iterations());
    state.counters["ratio"] = limitSeconds > 0 ? wholeSeconds / limitSeconds : 0;
    state.counters["whole_ms"] = wholeSeconds / runs * 1e3;
    state.counters["limit_ms"] = limitSeconds / runs * 1e3;
    state.counters["continuum_ms"] = continuumSeconds / runs * 1e3;
    state.counters["intersections"] = double(intersections);
    const Scene longer(10);
    state.counters["intersections_10x"] = double(longer.build(10)->intersections().size());
}

void BM_AgreementStripClick(benchmark::State &state)
{
    namespace Geometry = VKTUnitizedContinuumStripGeometry;
    const Scene scene(1);
    const QRectF bounds(0, 0, 641, Geometry::StripHeight);
    const QRectF continuum = Geometry::continuumRect(bounds);
    std::vector<VKTUnitizedContinuumStripRects> strips;
    std::vector<std::vector<double>> starts;
    for (const auto &documents : scene.codingsByUser) {
        QList<VKTUnitizedContinuumRangeQuotationIDPair> ranges;
        for (const VKTAgreementCoding &coding : documents.first())
            ranges.append({ coding.range, coding.quotationID, coding.linkID });
        strips.emplace_back(continuum, recording, ranges);
        std::vector<double> lefts;
        for (const auto &entry : strips.back().entries())
            lefts.push_back(entry.rect.x());
        starts.push_back(std::move(lefts));
    }
    constexpr int clicks = 30000;
    std::mt19937_64 random(87);
    std::vector<QPointF> points;
    for (int i = 0; i < clicks; ++i)
        points.emplace_back(continuum.x() + double(random() % 6160) / 10.0,
                            Geometry::StripHeight / 2);
    double clickSeconds = 0, limitSeconds = 0;
    size_t hits = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        hits = 0;
        for (int i = 0; i < clicks; ++i)
            hits += strips[size_t(i) % strips.size()].entryAtPoint(points[size_t(i)]) != nullptr;
        const double whole = double(timer.nsecsElapsed()) / 1e9;
        clickSeconds += whole;
        state.SetIterationTime(whole);
        benchmark::DoNotOptimize(hits);

        timer.restart();
        size_t found = 0;
        for (int i = 0; i < clicks; ++i) {
            const std::vector<double> &lefts = starts[size_t(i) % starts.size()];
            found += size_t(std::upper_bound(lefts.cbegin(), lefts.cend(), points[size_t(i)].x())
                            - lefts.cbegin());
        }
        limitSeconds += double(timer.nsecsElapsed()) / 1e9;
        benchmark::DoNotOptimize(found);
    }
    const double runs = double(state.iterations()) * clicks;
    state.counters["ratio"] = limitSeconds > 0 ? clickSeconds / limitSeconds : 0;
    state.counters["click_us"] = clickSeconds / runs * 1e6;
    state.counters["limit_us"] = limitSeconds / runs * 1e6;
    state.counters["hits"] = double(hits);
}

} // namespace

BENCHMARK(BM_AgreementStripClick)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgreementVideo)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
