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
//
// The window's benchmarks (paint, update, the research project through the window) and the
// session's without a window (BM_AgreementSessionResearchProject: the continua and type-5 runs
// over 1,000 texts; BM_AgreementSessionUpdate: one coding change to the new continua) share one
// research-scale project; each says its figure and limits beside it.

#include "BenchContentsProject.h"
#include "BenchHeadlessProject.h"
#include "BenchRawStore.h"
#include "BenchResearchProject.h"
#include "BenchWidgetsMain.h"

#include "Agreement/Coefficients/VKTAgreementCoefficient.h"
#include "Agreement/UnitizedContinuum/VKTAgreementCodings.h"
#include "Agreement/UnitizedContinuum/VKTUnitizedContinuum.h"
#include "Agreement/UnitizedContinuum/VKTUnitizedContinuumStripGeometry.h"
#include "Agreement/VKTAgreementSession.h"
#include "Agreement/VKTAgreementSessionQueueRunner.h"
#include "Agreement/VKTSemanticDomain.h"
#include "AgreementUI/Documents/VKTAgreementDocumentViewController.h"
#include "AgreementUI/General/VKTAgreementArea.h"
#include "AgreementUI/General/VKTAgreementItemViewController.h"
#include "AgreementUI/Tag/VKTUnitizedContinuumObserverDataView.h"
#include "Common/VKTProgressMonitor.h"
#include "Common/VKTProgressMonitorBatch.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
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

// The limit's sweep: the coders' segments of \a continuum swept together in one loop, every
// intersection's length added into a set × set array for each ordered coder pair. Answers its
// seconds (the segments gathered beforehand, untimed) and the intersections it swept in
// \a swept.
double sweepContinuum(const VKTUnitizedContinuum &continuum, size_t *swept)
{
    struct End
    {
        quint64 end;
        size_t set;
    };
    const auto &codeSets = continuum.codeSets();
    const size_t observers = continuum.observerData().size();
    std::vector<std::vector<End>> segments(observers);
    for (size_t coder = 0; coder < observers; ++coder) {
        for (const auto &segment : continuum.observerData()[coder]->segments()) {
            const auto set = std::find_if(codeSets.cbegin(), codeSets.cend(),
                                          [&](const std::vector<int> &codes) {
                                              return std::ranges::equal(codes, segment.codes);
                                          });
            segments[coder].push_back(
                { VKTMaxDocumentRange(segment.range), size_t(set - codeSets.cbegin()) });
        }
        if (segments[coder].empty())
            return 0;
    }
    const size_t sets = codeSets.size();
    const quint64 length = continuum.continuumLength();
    std::vector<quint64> cells(sets * sets, 0);
    std::vector<size_t> at(observers, 0);
    QElapsedTimer limit;
    limit.start();
    for (quint64 location = 0; location < length; ++*swept) {
        quint64 end = length;
        for (size_t coder = 0; coder < observers; ++coder)
            end = std::min(end, segments[coder][at[coder]].end);
        for (size_t u = 0; u < observers; ++u)
            for (size_t v = 0; v < observers; ++v)
                if (u != v)
                    cells[segments[u][at[u]].set * sets + segments[v][at[v]].set] += end - location;
        for (size_t coder = 0; coder < observers; ++coder)
            if (segments[coder][at[coder]].end == end)
                ++at[coder];
        location = end;
    }
    benchmark::DoNotOptimize(cells.data());
    return double(limit.nsecsElapsed()) / 1e9;
}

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
        {
            // As the session's coefficient run: the progress reaches the monitor's queue
            // together.
            const VKTProgressMonitorBatch progressBatch(&monitor, std::chrono::milliseconds(20));
            for (const quint64 type : { 1ull, 2ull, 3ull, 5ull, 6ull }) {
                const auto coefficient = VKTAgreementCoefficient::makeWithType(type, continuum);
                monitor.beginTask(VKTAgreementCoefficient::progressUnitsForType(type, *continuum));
                benchmark::DoNotOptimize(coefficient->calculate());
                monitor.endTask();
            }
        }
        const double whole = double(timer.nsecsElapsed()) / 1e9;
        wholeSeconds += whole;
        state.SetIterationTime(whole);
        intersections = continuum->intersections().size();

        size_t swept = 0;
        limitSeconds += sweepContinuum(*continuum, &swept);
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

// --- The window -------------------------------------------------------------------------------

using namespace Qt::StringLiterals;

constexpr int domainCodes = 20;
constexpr int shownDocuments = 20;

class AgreementBenchProject : public BenchHeadlessProject
{
public:
    AgreementBenchProject()
        : BenchHeadlessProject(
            u"agreement-bench"_s, u"Research"_s, [](Platform::ManagedObjectContext &context) {
                VKTProject *record = fillBenchResearchProjectRecord(context);
                record->setInIntercoderAgreementMode(true);
                QList<VKTUser *> users;
                for (const QString &name : { u"Ann"_s, u"Bob"_s, u"Cem"_s }) {
                    auto *user = VKTUser::insertInManagedObjectContext(&context);
                    user->setName(name);
                    user->setProject(record);
                    users.append(user);
                }
                QHash<QString, VKTTag *> domain;
                for (Platform::ManagedObject *object :
                     Platform::ObjectStoreConvenience::findAll(context, VKTTag::entityName()))
                    if (auto *tag = dynamic_cast<VKTTag *>(object); tag
                        && tag->name().mid(5).toInt() < domainCodes
                        && tag->name().startsWith(u"Code "_s))
                        domain.insert(tag->name(), tag);
                const QList<VKTTag *> codes = domain.values();
                std::mt19937_64 random(88);
                for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                         context, VKTTagQuotationLink::entityName())) {
                    auto *link = dynamic_cast<VKTTagQuotationLink *>(object);
                    auto *tag = link ? dynamic_cast<VKTTag *>(link->source()) : nullptr;
                    if (!tag)
                        continue;
                    link->setCreatingUser(users[0]);
                    if (!domain.contains(tag->name()))
                        continue;
                    for (int coder = 1; coder < 3; ++coder) {
                        auto *copy = VKTTagQuotationLink::insertInManagedObjectContext(&context);
                        copy->setSource(random() % 5 == 0 ? codes.at(int(random() % codes.size()))
                                                          : tag);
                        copy->setTarget(link->target());
                        copy->setCreatingUser(users[coder]);
                    }
                }
                context.processPendingChanges();
                VKTProjectLibraryController::sharedProjectLibraryController()->save();
            })
    { }
};

// The project, the session and the area, made once for both benchmarks.
struct WindowBench
{
    AgreementBenchProject project;
    Platform::OperationQueue queue { u"Agreement bench queue"_s };
    std::unique_ptr<VKTAgreementSession> session;
    std::unique_ptr<VKTAgreementArea> area;
    std::unique_ptr<QWidget> window;
    QList<VKTUser *> coders;
    QList<VKTTag *> codes;
    quint64 results = 0;
    // Started as each continua result arrives, before the window's own observers see it.
    QElapsedTimer sinceResult;
    bool ready = false;

    WindowBench()
    {
        if (!project.controller) {
            std::fprintf(stderr, "agreement bench: the project did not open\n");
            return;
        }
        queue.setMaxConcurrentOperationCount(1);
        const auto context = project.controller->managedObjectContext();
        VKTProject *record = project.controller->project();
        for (VKTUser *user : record->users())
            if (user->name().size() == 3)
                coders.append(user);
        std::sort(coders.begin(), coders.end(),
                  [](VKTUser *a, VKTUser *b) { return a->name() < b->name(); });
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*context, VKTTag::entityName()))
            if (auto *tag = dynamic_cast<VKTTag *>(object); tag
                && tag->name().startsWith(u"Code "_s) && tag->name().mid(5).toInt() < domainCodes)
                codes.append(tag);
        QList<VKTDocument *> documents;
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*context, VKTDocument::entityName()))
            if (auto *document = dynamic_cast<VKTDocument *>(object))
                documents.append(document);
        session = std::make_unique<VKTAgreementSession>(
            record, std::make_shared<VKTAgreementSessionQueueRunner>(context, queue));
        session->addObserver([this](const QString &keyPath) {
            if (keyPath == VKTAgreementSessionContinuaResultKeyPath) {
                ++results;
                sinceResult.start();
            }
        });
        session->addUsers(coders);
        session->addDocuments(documents);
        waitFor([&] { return !session->isCalculatingDocumentLengths(); });
        auto domain = VKTSemanticDomain::make();
        domain->addTags(codes);
        session->addSemanticDomains({ domain });
        waitFor([&] { return session->continuaResult() && !session->isContinuaRunPending(); });
        area = std::make_unique<VKTAgreementArea>(session.get());
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(area->view());
        window->resize(1000, 700);
        window->show();
        const QList<VKTAgreementDocumentViewController *> items = area->documentViewControllers();
        for (int i = 1; i <= shownDocuments && i < items.size(); ++i)
            items[i]->setCollapsed(false);
        settle();
        // Every text (the project's video is of another kind and stays out).
        ready = session->currentDocuments().size() == documents.size() - 1
            && session->continuaResult();
        if (!ready)
            std::fprintf(stderr,
                         "agreement bench: %lld of %lld documents, %lld coders, %lld codes\n",
                         qlonglong(session->currentDocuments().size()), qlonglong(documents.size()),
                         qlonglong(coders.size()), qlonglong(codes.size()));
    }

    template<class Probe> static void waitFor(Probe probe)
    {
        QElapsedTimer timer;
        timer.start();
        while (!probe() && timer.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Pending events handled and the window painted now.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        window->repaint();
    }
    // The strips of the area whose views show part of themselves in the scroll view now.
    QList<VKTUnitizedContinuumObserverDataView *> visibleStrips(QWidget *within = nullptr) const
    {
        QList<VKTUnitizedContinuumObserverDataView *> found;
        QWidget *viewport = area->scrollView()->viewport();
        const QRect shownRect(QPoint(0, 0), viewport->size());
        for (auto *strip :
             (within ? within : viewport)->findChildren<VKTUnitizedContinuumObserverDataView *>()) {
            if (!strip->isVisible())
                continue;
            const QRect place(strip->mapTo(viewport, QPoint(0, 0)), strip->size());
            if (within || place.intersects(shownRect))
                found.append(strip);
        }
        return found;
    }
};

std::unique_ptr<WindowBench> windowBench;

WindowBench *theWindowBench()
{
    if (!windowBench)
        windowBench = std::make_unique<WindowBench>();
    return windowBench->ready ? windowBench.get() : nullptr;
}

// The limit: the strips' marks, baselines and ticks painted into an image of each strip's size
// with QPainter alone, from the core geometry.
double paintStripsAlone(const QList<VKTUnitizedContinuumObserverDataView *> &strips)
{
    namespace Geometry = VKTUnitizedContinuumStripGeometry;
    QElapsedTimer timer;
    timer.start();
    for (const auto *strip : strips) {
        QImage image(strip->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        const QRectF bounds(QPointF(0, 0), QSizeF(strip->size()));
        const QRectF continuum = Geometry::continuumRect(bounds);
        const auto &data = strip->observerData();
        const quint64 length = data ? data->continuumLength() : 0;
        painter.fillRect(Geometry::toViewRect(QRectF(continuum.x(), Geometry::baselineY(continuum),
                                                     continuum.width(), 1),
                                              bounds.height()),
                         Qt::black);
        if (data && strip->agreementTag()) {
            const VKTUnitizedContinuumStripRects rects(
                continuum, length, data->rangesForTagID(strip->agreementTag()->objectID()));
            for (const auto &entry : rects.entries())
                painter.fillRect(Geometry::toViewRect(entry.rect, bounds.height()), Qt::darkGray);
        }
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_AgreementWindowPaint(benchmark::State &state)
{
    WindowBench *bench = theWindowBench();
    if (!bench) {
        state.SkipWithError("the agreement project or session could not be made");
        return;
    }
    double first = 0, firstLimit = 0, scroll = 0, scrollLimit = 0, expand = 0, expandLimit = 0;
    int expanded = shownDocuments + 1;
    for (auto _ : state) {
        QScrollBar *bar = bench->area->scrollView()->verticalScrollBar();
        bar->setValue(0);
        bench->settle();
        // A new continua run over the same analysis: the time from its result to the painted
        // area.
        const quint64 before = bench->results;
        bench->session->generateContinuaResult();
        WindowBench::waitFor([&] { return bench->results > before; });
        bench->settle();
        // From the result's arrival: the window's observers of the result count too.
        const double paint = double(bench->sinceResult.nsecsElapsed()) / 1e6;
        QElapsedTimer timer;
        first += paint;
        firstLimit += paintStripsAlone(bench->visibleStrips(bench->area->scrollView()->widget()));

        timer.start();
        bar->setValue(bar->value() + bar->pageStep());
        bench->window->repaint();
        scroll += double(timer.nsecsElapsed()) / 1e6;
        scrollLimit += paintStripsAlone(bench->visibleStrips());

        const auto items = bench->area->documentViewControllers();
        VKTAgreementDocumentViewController *item = items.value(expanded++);
        if (!item)
            break;
        timer.restart();
        item->setCollapsed(false);
        bench->settle();
        expand += double(timer.nsecsElapsed()) / 1e6;
        expandLimit += paintStripsAlone(bench->visibleStrips(item->view()));
        state.SetIterationTime(paint / 1e3);
    }
    const double runs = double(state.iterations());
    state.counters["first_paint_ms"] = first / runs;
    state.counters["first_paint_limit_ms"] = firstLimit / runs;
    state.counters["scroll_ms"] = scroll / runs;
    state.counters["scroll_limit_ms"] = scrollLimit / runs;
    state.counters["expand_ms"] = expand / runs;
    state.counters["expand_limit_ms"] = expandLimit / runs;
    state.counters["strips"]
        = double(bench->visibleStrips(bench->area->scrollView()->widget()).size());
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    state.counters["ratio"] = std::max(
        { ratio(first, firstLimit), ratio(scroll, scrollLimit), ratio(expand, expandLimit) });
}

// A coding change in the project window with the agreement window open: one coding of a current
// coder in a current document, from the processing of the change that posts its did-change
// notification to the updated strips and coefficient painted ("update_ms"; making the coding
// before, the store handing out its key, is "coding_ms"). The limit, measured in the same run:
// that document's continua (the domain's and the aggregated domain's) from a snapshot of its
// codings plus its strips painted with QPainter alone. "rebuilt_items_elsewhere": items of other
// documents made anew (none expected).
void BM_AgreementWindowUpdate(benchmark::State &state)
{
    WindowBench *bench = theWindowBench();
    if (!bench) {
        state.SkipWithError("the agreement project or session could not be made");
        return;
    }
    const auto context = bench->project.controller->managedObjectContext();
    const auto items = bench->area->documentViewControllers();
    VKTAgreementDocumentViewController *item = items.value(1);
    VKTDocument *document = bench->session->currentDocuments().first();
    VKTQuotation *target = document->layers().first()->quotations().first();
    bench->session->setCoefficientType(VKTAgreementCoefficientTypeKrippendorff_c_alpha_binary);
    bench->session->calculateCoefficientsResult();
    WindowBench::waitFor([&] { return bench->session->coefficientsResult() != nullptr; });
    bench->settle();
    double whole = 0, limit = 0, coding = 0;
    int rebuilt = 0;
    for (auto _ : state) {
        QList<QObject *> before;
        for (const auto *other : items)
            for (auto *child : other->itemViewControllers())
                before.append(child);
        QElapsedTimer timer;
        timer.start();
        auto *link = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
        link->setSource(bench->codes.at(int(state.iterations()) % bench->codes.size()));
        link->setTarget(target);
        link->setCreatingUser(bench->coders[1]);
        coding += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        context->processPendingChanges();
        WindowBench::waitFor([&] {
            return !bench->session->isContinuaRunPending()
                && bench->session->coefficientsResult() != nullptr;
        });
        bench->settle();
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        whole += elapsed;
        state.SetIterationTime(elapsed / 1e3);

        // The limit: this document's continua (the domain's and the aggregated domain's) from
        // a snapshot of its codings, read beforehand, and its strips painted alone.
        QList<VKTUserID> users;
        for (const VKTUser *coder : std::as_const(bench->coders))
            users.append(coder->objectID());
        const auto snapshot = VKTAgreementCodings::gather(
            *context, { document }, users, bench->session->aggregatedSemanticDomain()->tagIDs());
        if (!snapshot) {
            state.SkipWithError("the codings could not be read");
            return;
        }
        QElapsedTimer alone;
        alone.start();
        for (const VKTSemanticDomainPointer &domain :
             { bench->session->semanticDomains().first(),
               bench->session->aggregatedSemanticDomain() }) {
            const auto built = VKTUnitizedContinuum::makeWithCodings(
                *domain, users, { document->objectID() }, { document->cachedLengthInUnits() },
                snapshot->codingsByUserByDocument(users, { document->objectID() }, *domain));
            benchmark::DoNotOptimize(built.get());
        }
        limit += double(alone.nsecsElapsed()) / 1e6
            + paintStripsAlone(item ? bench->visibleStrips(item->view())
                                    : QList<VKTUnitizedContinuumObserverDataView *>());
        for (const auto *other : items)
            if (other != item)
                for (auto *child : other->itemViewControllers())
                    rebuilt += !before.contains(child);
        context->deleteObject(link);
        context->processPendingChanges();
        WindowBench::waitFor([&] {
            return !bench->session->isContinuaRunPending()
                && bench->session->coefficientsResult() != nullptr;
        });
        bench->settle();
    }
    const double runs = double(state.iterations());
    state.counters["update_ms"] = whole / runs;
    state.counters["coding_ms"] = coding / runs;
    state.counters["limit_ms"] = limit / runs;
    state.counters["ratio"] = limit > 0 ? whole / limit : 0;
    state.counters["rebuilt_items_elsewhere"] = double(rebuilt);
}

// The codings of \a codes by \a coders read with plain SQLite from a copy of the store at
// \a path: each link's code, quotation and coder with its quotation's stored locator and that
// quotation's document. Answers the seconds of the read (-1 when it failed); each row's
// locator bytes go to \a locators.
double rawAgreementCodings(const QString &path, const QList<VKTTag *> &codes,
                           const QList<VKTUser *> &coders, QList<QByteArray> *locators)
{
    const QString copy = path + u".raw"_s;
    sqlite3 *db = BenchRawStore::openRawCopy(path, copy);
    if (!db)
        return -1;
    const BenchRawStore::RawTable link
        = BenchRawStore::rawTable(db, VKTTagQuotationLink::entityName());
    const BenchRawStore::RawTable quotation
        = BenchRawStore::rawTable(db, VKTQuotation::entityName());
    const BenchRawStore::RawTable layer = BenchRawStore::rawTable(db, VKTLayer::entityName());
    QStringList codeKeys, coderKeys;
    for (const VKTTag *code : codes)
        codeKeys << QString::number(code->objectID().key());
    for (const VKTUser *coder : coders)
        coderKeys << QString::number(coder->objectID().key());
    const QByteArray sql
        = u"SELECT CAST(l.\"%2\" AS INTEGER), CAST(l.\"%3\" AS INTEGER), "
          "CAST(l.\"%4\" AS INTEGER), q.\"%7\", CAST(y.\"%10\" AS INTEGER) "
          "FROM \"%1\" l JOIN \"%5\" q ON q.\"%6\" = CAST(l.\"%3\" AS INTEGER) "
          "JOIN \"%8\" y ON y.\"%9\" = CAST(q.\"%11\" AS INTEGER) "
          "WHERE CAST(l.\"%2\" AS INTEGER) IN (%12) AND CAST(l.\"%4\" AS INTEGER) IN (%13)"_s
              .arg(link.name, BenchRawStore::rawColumnNamed(link, u"source"_s),
                   BenchRawStore::rawColumnNamed(link, u"target"_s),
                   BenchRawStore::rawColumnNamed(link, u"creatingUser"_s), quotation.name,
                   quotation.key, BenchRawStore::rawColumnNamed(quotation, u"locator"_s),
                   layer.name, layer.key, BenchRawStore::rawColumnNamed(layer, u"document"_s),
                   BenchRawStore::rawColumnNamed(quotation, u"layer"_s))
              .arg(codeKeys.join(u','), coderKeys.join(u','))
              .toUtf8();
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "limit query failed: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        QFile::remove(copy);
        return -1;
    }
    qint64 sum = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        sum += sqlite3_column_int64(statement, 0) + sqlite3_column_int64(statement, 1)
            + sqlite3_column_int64(statement, 2) + sqlite3_column_int64(statement, 4);
        locators->append(QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, 3)),
                                    sqlite3_column_bytes(statement, 3)));
    }
    sqlite3_finalize(statement);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    benchmark::DoNotOptimize(sum);
    sqlite3_close(db);
    QFile::remove(copy);
    return seconds;
}

// The research project's limits, summed over the runs: plain SQLite reading the coders' codings
// (rawAgreementCodings()), the sweep over every continuum of a result, and the locators read
// decoded by the model's reader (which the limits leave out).
struct ResearchLimits
{
    double read = 0, sweep = 0, decode = 0;
    qsizetype codings = 0, continua = 0;
    size_t intersections = 0;

    // Adds one run's; false (with the benchmark told why) when a limit could not be measured.
    bool add(benchmark::State &state, const QString &store, const WindowBench &bench,
             const VKTAgreementSessionContinuaResult &result)
    {
        QList<QByteArray> locators;
        const double readSeconds = rawAgreementCodings(store, bench.codes, bench.coders, &locators);
        if (readSeconds < 0) {
            state.SkipWithError("the limit could not read the store");
            return false;
        }
        codings = locators.size();
        read += readSeconds * 1e3;
        size_t swept = 0;
        intersections = 0;
        continua = 0;
        for (const auto &[domain, byDocument] : result.entries())
            for (const VKTUnitizedContinuumPointer &continuum : byDocument) {
                sweep += sweepContinuum(*continuum, &swept) * 1e3;
                intersections += continuum->intersections().size();
                ++continua;
            }
        if (swept != intersections) {
            state.SkipWithError("the limit's sweep found other intersections");
            return false;
        }
        QElapsedTimer timer;
        timer.start();
        qsizetype decoded = 0;
        for (const QByteArray &bytes : std::as_const(locators))
            decoded += VKTQuotation::locatorFromRecord(bytes) != nullptr;
        benchmark::DoNotOptimize(decoded);
        decode += double(timer.nsecsElapsed()) / 1e6;
        return true;
    }
};

// Agreement over the research-scale project in intercoder mode (its 1,000 texts coded by three
// coders: the first coder's codings of the 20-code domain copied for the other two, one in five
// given another code of the domain), through the window's session: the continua of the domain
// made anew (the aggregate and one per document) and the coefficients of percent agreement,
// the binary c-alpha and the cu-alpha calculated on them, each run from its request to its
// result on the main thread. The limit, measured in the same run: plain SQLite reading the
// coders' codings of the domain with their quotations' locators and documents from a copy of
// the store ("read_ms"), then BM_AgreementVideo's sweep over every continuum of the result
// ("sweep_ms"). The limit leaves out turning the stored locators into positions, which the
// figure must do: "decode_ms" is the model's locator reader over the bytes read. Counters:
// "ratio", "whole_ms", "limit_ms", "continua_ms" (the continua run alone), "codings" (the
// limit's rows), "continua" (continua swept) and "intersections".
void BM_AgreementResearchProject(benchmark::State &state)
{
    WindowBench *bench = theWindowBench();
    if (!bench) {
        state.SkipWithError("the agreement project or session could not be made");
        return;
    }
    VKTAgreementSession &session = *bench->session;
    const QString store = BenchRawStore::projectStoreBelow(
        VKTResourceManager::sharedResourceManager().applicationDataURL().toLocalFile());
    double whole = 0, continua = 0;
    ResearchLimits limits;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        bool done = false;
        session.generateContinuaResult([&] { done = true; });
        WindowBench::waitFor([&] { return done; });
        continua += double(timer.nsecsElapsed()) / 1e6;
        for (const quint64 type : { VKTAgreementCoefficientTypeSimplePercentAgreement,
                                    VKTAgreementCoefficientTypeKrippendorff_c_alpha_binary,
                                    VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_cu_alpha }) {
            session.setCoefficientType(type);
            done = false;
            session.calculateCoefficientsResult([&] { done = true; });
            WindowBench::waitFor([&] { return done; });
            if (!session.coefficientsResult()) {
                state.SkipWithError("no coefficients came");
                return;
            }
        }
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        whole += elapsed;
        state.SetIterationTime(elapsed / 1e3);
        const VKTAgreementSessionContinuaResultPointer result = session.continuaResult();
        if (!result) {
            state.SkipWithError("no continua came");
            return;
        }
        if (!limits.add(state, store, *bench, *result))
            return;
    }
    const double runs = double(state.iterations());
    const double limit = limits.read + limits.sweep;
    state.counters["whole_ms"] = whole / runs;
    state.counters["limit_ms"] = limit / runs;
    state.counters["read_ms"] = limits.read / runs;
    state.counters["sweep_ms"] = limits.sweep / runs;
    state.counters["decode_ms"] = limits.decode / runs;
    state.counters["continua_ms"] = continua / runs;
    state.counters["codings"] = double(limits.codings);
    state.counters["ratio"] = limit > 0 ? whole / limit : 0;
    state.counters["continua"] = double(limits.continua);
    state.counters["intersections"] = double(limits.intersections);
}

// The main thread's processor time so far, in milliseconds.
double mainThreadMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs the event loop (without spinning, so that the main thread's processor time is the
// work it was given) until \a probe holds; checked after every event the loop handled.
template<class Probe> void runLoopUntil(Probe probe)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (probe())
            loop.quit();
    });
    poll.start();
    if (!probe())
        loop.exec();
}

// A session without a window over the research project's texts, three coders and one 20-code
// domain, its runner on a queue of its own.
struct HeadlessSession
{
    Platform::OperationQueue queue { u"Agreement headless queue"_s };
    std::unique_ptr<VKTAgreementSession> session;
    int continuaResults = 0;

    explicit HeadlessSession(WindowBench &bench)
    {
        queue.setMaxConcurrentOperationCount(1);
        const auto context = bench.project.controller->managedObjectContext();
        session = std::make_unique<VKTAgreementSession>(
            bench.project.controller->project(),
            std::make_shared<VKTAgreementSessionQueueRunner>(context, queue));
        session->addObserver([this](const QString &keyPath) {
            if (keyPath == VKTAgreementSessionContinuaResultKeyPath)
                ++continuaResults;
        });
        session->addUsers(bench.coders);
        session->addDocuments(bench.session->currentDocuments());
        runLoopUntil([&] { return !session->isCalculatingDocumentLengths(); });
        auto domain = VKTSemanticDomain::make();
        domain->addTags(bench.codes);
        session->addSemanticDomains({ domain });
        runLoopUntil([&] { return session->continuaResult() && !session->isContinuaRunPending(); });
    }
    QList<VKTUserID> userIDs() const
    {
        QList<VKTUserID> ids;
        for (const VKTUser *user : session->currentUsers())
            ids.append(user->objectID());
        return ids;
    }
    QSet<VKTTagID> tagIDs() const { return session->aggregatedSemanticDomain()->tagIDs(); }
    // The session's continua built again from \a codings (a snapshot) and each one's type-5
    // coefficient calculated: the computation alone, in milliseconds.
    double computeFromSnapshot(const VKTAgreementCodings &codings) const
    {
        QList<VKTDocumentID> documentIDs;
        QList<quint64> lengths;
        for (const VKTDocument *document : session->currentDocuments()) {
            documentIDs.append(document->objectID());
            lengths.append(document->cachedLengthInUnits());
        }
        const QList<VKTUserID> users = userIDs();
        VKTProgressMonitor monitor;
        monitor.becomeCurrent();
        QElapsedTimer timer;
        timer.start();
        {
            // As the session's runs: the progress reaches the monitor's queue together.
            const VKTProgressMonitorBatch progressBatch(&monitor, std::chrono::milliseconds(20));
            QList<VKTSemanticDomainPointer> domains = session->semanticDomains();
            domains.append(session->aggregatedSemanticDomain());
            for (const VKTSemanticDomainPointer &domain : domains) {
                const auto compute
                    = [&](const QList<VKTDocumentID> &ids, const QList<quint64> &units) {
                          const auto continuum = VKTUnitizedContinuum::makeWithCodings(
                              *domain, users, ids, units,
                              codings.codingsByUserByDocument(users, ids, *domain));
                          const auto coefficient = VKTAgreementCoefficient::makeWithType(
                              VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_multi, continuum);
                          monitor.beginTask(VKTAgreementCoefficient::progressUnitsForType(
                              VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_multi, *continuum));
                          benchmark::DoNotOptimize(coefficient->calculate());
                          monitor.endTask();
                      };
                compute(documentIDs, lengths);
                for (qsizetype i = 0; i < documentIDs.size(); ++i)
                    compute({ documentIDs.at(i) }, { lengths.at(i) });
            }
        }
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        monitor.resignCurrent();
        return elapsed;
    }
};

// Agreement over the research project without a window: a session over its 1,000 texts, the
// three coders and the 20-code domain (the bench project of BM_AgreementResearchProject) makes
// its continua anew (the domain and the aggregated one, each over all documents and per
// document: 2,002) and then the type-5 coefficients (Krippendorff's Cu-alpha) on them, each run
// from its request to its result on the main thread ("whole_ms"). Two limits, measured in the
// same run: "sweep_ms", BM_AgreementVideo's plain sum over the segments of every continuum of
// the result, against "compute_ms", the same continua and coefficients made from a snapshot of
// the codings ("ratio_compute"); and "limit_ms", plain SQLite reading the coders' codings of the
// domain with their locators and documents from a copy of the store ("read_ms") plus the sweep,
// against the whole ("ratio"). "decode_ms": the model's locator reader over the bytes read,
// which the limit leaves out and the figure must do. "gather_ms": the codings read for the
// snapshot (in the main context). "main_thread_ms": the main thread's processor time during the
// runs.
void BM_AgreementSessionResearchProject(benchmark::State &state)
{
    WindowBench *bench = theWindowBench();
    if (!bench) {
        state.SkipWithError("the agreement project or session could not be made");
        return;
    }
    HeadlessSession headless(*bench);
    VKTAgreementSession &session = *headless.session;
    const auto context = bench->project.controller->managedObjectContext();
    const QString store = BenchRawStore::projectStoreBelow(
        VKTResourceManager::sharedResourceManager().applicationDataURL().toLocalFile());
    double whole = 0, main = 0, compute = 0, gather = 0;
    qsizetype gathered = 0;
    ResearchLimits limits;
    for (auto _ : state) {
        const double mainBefore = mainThreadMilliseconds();
        QElapsedTimer timer;
        timer.start();
        bool done = false;
        session.generateContinuaResult([&] { done = true; });
        runLoopUntil([&] { return done; });
        session.setCoefficientType(VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_multi);
        done = false;
        session.calculateCoefficientsResult([&] { done = true; });
        runLoopUntil([&] { return done; });
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        main += mainThreadMilliseconds() - mainBefore;
        whole += elapsed;
        state.SetIterationTime(elapsed / 1e3);
        const VKTAgreementSessionContinuaResultPointer result = session.continuaResult();
        if (!result || !session.coefficientsResult()) {
            state.SkipWithError("no continua or coefficients came");
            return;
        }
        timer.restart();
        const auto snapshot = VKTAgreementCodings::gather(*context, session.currentDocuments(),
                                                          headless.userIDs(), headless.tagIDs());
        gather += double(timer.nsecsElapsed()) / 1e6;
        if (!snapshot) {
            state.SkipWithError("the codings could not be read");
            return;
        }
        gathered = snapshot->size();
        compute += headless.computeFromSnapshot(*snapshot);
        if (!limits.add(state, store, *bench, *result))
            return;
    }
    const double runs = double(state.iterations());
    state.counters["whole_ms"] = whole / runs;
    state.counters["main_thread_ms"] = main / runs;
    state.counters["compute_ms"] = compute / runs;
    state.counters["sweep_ms"] = limits.sweep / runs;
    state.counters["ratio_compute"] = limits.sweep > 0 ? compute / limits.sweep : 0;
    state.counters["read_ms"] = limits.read / runs;
    const double limit = limits.read + limits.sweep;
    state.counters["limit_ms"] = limit / runs;
    state.counters["ratio"] = limit > 0 ? whole / limit : 0;
    state.counters["decode_ms"] = limits.decode / runs;
    state.counters["codings"] = double(limits.codings);
    state.counters["codings_gathered"] = double(gathered);
    state.counters["gather_ms"] = gather / runs;
    state.counters["continua"] = double(limits.continua);
}

// An update after one coding change on the research project without a window: a coder's new
// coding of one text (and, untimed, its removal), from the processing of the change that posts
// its did-change notification to the session's new continua ("update_ms"). Making the coding
// before (the store hands out its key) is "coding_ms", outside the figure. The limit, measured in
// the same run: that text's observer data and continua (the domain's and the aggregated domain's)
// made from a snapshot of its codings alone ("limit_ms"). "main_thread_ms": the main thread's
// processor time from the change to the result (the notification, the reads the run asks of the
// main context, the result's delivery), against a quarter of the limit ("main_ratio" = main /
// limit). The limit leaves out the continua over all documents, which every change of a coding
// alters: "aggregated_ms" makes the two from a snapshot of every coding, "ratio_with_aggregated" is
// the update over both.
void BM_AgreementSessionUpdate(benchmark::State &state)
{
    WindowBench *bench = theWindowBench();
    if (!bench) {
        state.SkipWithError("the agreement project or session could not be made");
        return;
    }
    HeadlessSession headless(*bench);
    // The window's session would follow the same changes: only the headless one stays. The
    // window goes first: it holds the area's views.
    bench->window.reset();
    bench->area.reset();
    bench->session.reset();
    VKTAgreementSession &session = *headless.session;
    const auto context = bench->project.controller->managedObjectContext();
    VKTDocument *document = session.currentDocuments().first();
    VKTQuotation *target = document->layers().first()->quotations().first();
    double whole = 0, limit = 0, main = 0, aggregated = 0, coding = 0;
    for (auto _ : state) {
        const int before = headless.continuaResults;
        QElapsedTimer timer;
        timer.start();
        auto *link = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
        link->setSource(bench->codes.at(int(state.iterations()) % bench->codes.size()));
        link->setTarget(target);
        link->setCreatingUser(bench->coders[1]);
        coding += double(timer.nsecsElapsed()) / 1e6;
        // From here: the change processed, its did-change notification and what follows.
        const double mainBefore = mainThreadMilliseconds();
        timer.restart();
        context->processPendingChanges();
        runLoopUntil(
            [&] { return headless.continuaResults > before && !session.isContinuaRunPending(); });
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        main += mainThreadMilliseconds() - mainBefore;
        whole += elapsed;
        state.SetIterationTime(elapsed / 1e3);

        const auto snapshot = VKTAgreementCodings::gather(*context, { document },
                                                          headless.userIDs(), headless.tagIDs());
        if (!snapshot) {
            state.SkipWithError("the codings could not be read");
            return;
        }
        const QList<VKTUserID> users = headless.userIDs();
        QElapsedTimer alone;
        alone.start();
        for (const VKTSemanticDomainPointer &domain :
             { session.semanticDomains().first(), session.aggregatedSemanticDomain() }) {
            const auto built = VKTUnitizedContinuum::makeWithCodings(
                *domain, users, { document->objectID() }, { document->cachedLengthInUnits() },
                snapshot->codingsByUserByDocument(users, { document->objectID() }, *domain));
            benchmark::DoNotOptimize(built.get());
        }
        limit += double(alone.nsecsElapsed()) / 1e6;

        // What the limit leaves out and the update must do: the continua over all documents
        // (the domain's and the aggregated domain's) made from a snapshot of every coding.
        const QList<VKTDocument *> documents = session.currentDocuments();
        const auto everything
            = VKTAgreementCodings::gather(*context, documents, users, headless.tagIDs());
        if (!everything) {
            state.SkipWithError("the codings could not be read");
            return;
        }
        QList<VKTDocumentID> documentIDs;
        QList<quint64> lengths;
        for (const VKTDocument *each : documents) {
            documentIDs.append(each->objectID());
            lengths.append(each->cachedLengthInUnits());
        }
        alone.restart();
        for (const VKTSemanticDomainPointer &domain :
             { session.semanticDomains().first(), session.aggregatedSemanticDomain() }) {
            const auto built = VKTUnitizedContinuum::makeWithCodings(
                *domain, users, documentIDs, lengths,
                everything->codingsByUserByDocument(users, documentIDs, *domain));
            benchmark::DoNotOptimize(built.get());
        }
        aggregated += double(alone.nsecsElapsed()) / 1e6;

        const int removed = headless.continuaResults;
        context->deleteObject(link);
        context->processPendingChanges();
        runLoopUntil(
            [&] { return headless.continuaResults > removed && !session.isContinuaRunPending(); });
    }
    const double runs = double(state.iterations());
    state.counters["update_ms"] = whole / runs;
    state.counters["coding_ms"] = coding / runs;
    state.counters["limit_ms"] = limit / runs;
    state.counters["ratio"] = limit > 0 ? whole / limit : 0;
    state.counters["main_thread_ms"] = main / runs;
    state.counters["main_ratio"] = limit > 0 ? main / limit : 0;
    state.counters["aggregated_ms"] = aggregated / runs;
    state.counters["ratio_with_aggregated"]
        = limit + aggregated > 0 ? whole / (limit + aggregated) : 0;
}

} // namespace

BENCHMARK(BM_AgreementStripClick)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgreementVideo)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgreementWindowPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AgreementWindowUpdate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AgreementResearchProject)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_AgreementSessionResearchProject)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// Last: it closes the window of the benchmarks before it.
BENCHMARK(BM_AgreementSessionUpdate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv, [] { windowBench.reset(); });
}
