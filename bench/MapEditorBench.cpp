// The offline map: a frame of the standard map at 1280 × 800 from the world to a city, against
// QPainter filling the same prepared polygons alone (limit 1.5), with its slowest frame against
// the 16 ms of a frame at 60 Hz ("slowest_ratio", limit 1), after the names prepared as a map
// view prepares them when it is made ("prepare_s"; the first frame "first_frame_s"); a
// satellite frame against drawing the cached Mercator texture alone, once for each copy of the
// world the frame shows (limit 1.2); 1,000 quotation pins rebuilt on the map view (under
// 100 ms); the margin's ranges of a scroll step (under 2 ms). Then the geographic editor over a
// stored document of 1,000 quotations about Nairobi, shown in a window of 1280 × 800: the pins
// rebuilt after one quotation's position changed in the store, from the change to the pin at its
// new place (under 100 ms); and a scroll step of the map with those quotations in the margin, the
// margin following the map (under 2 ms), with the map's own move before it ("map_move_s": its 1,000
// pins placed anew) and the margin's drawing of its 1,000 bars after it ("margin_draw_s"). The
// counter "ratio" is the figure divided by the base; "limit" is the goal.

#include "BenchProjectStores.h"
#include "BenchShownEditor.h"
#include "BenchWidgetsMain.h"
#include "MarginUI/VKTMarginView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "PagedEditors/VKTMapRules.h"
#include "PagedEditorsUI/VKTGeoDocumentEditorArea.h"
#include "PagedEditorsUI/VKTMKMapView.h"
#include "PagedEditorsUI/VKTMKPinAnnotationView.h"
#include "Platform/Map/MapData.h"
#include "Platform/Map/MapRenderer.h"
#include "Positions/VKTGeoLocator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace Platform;

// From the whole world to a city, 1280 × 800 pixels, around Nairobi.
MapRenderRequest requestAtZoom(int zoom, MapType type)
{
    MapRenderRequest request;
    request.pixelSize = QSize(1280, 800);
    request.type = type;
    const double width = Map::WorldSize / std::ldexp(1.0, zoom);
    const MapPoint centre = Map::mapPointForCoordinate({ -1.29, 36.82 });
    request.mapRect = Map::mapRectFittingAspect(
        MapRect(centre.x - width / 2, centre.y - width / 2, width, width), QSizeF(1280, 800));
    return request;
}

void BM_Map_StandardFrameAgainstFilling(benchmark::State &state)
{
    const auto data = MapData::shared();
    const MapRenderRequest request = requestAtZoom(int(state.range(0)), MapType::Standard);
    const QList<QPolygonF> polygons = MapRenderer::preparedPolygons(*data, request);
    double frameSeconds = 0, fillSeconds = 0, slowest = 0;
    QImage target(request.pixelSize, QImage::Format_ARGB32_Premultiplied);
    // The map view draws each frame over the last one's pixels, as the base fills its target.
    QImage frame;
    // What a map view prepares off the main thread when it is made, before its first frame
    // ("prepare_s", not counted in the frames).
    QElapsedTimer prepareTimer;
    prepareTimer.start();
    MapRenderer::prepareText(*data, MapType::Standard, 1);
    const double prepareSeconds = prepareTimer.nsecsElapsed() / 1e9;
    double firstSeconds = -1;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        MapRenderer::renderInto(frame, *data, nullptr, request);
        benchmark::DoNotOptimize(frame.constBits());
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (firstSeconds < 0)
            firstSeconds = seconds;
        frameSeconds += seconds;
        slowest = std::max(slowest, seconds);
        timer.restart();
        target.fill(MapRenderer::WaterColor);
        QPainter painter(&target);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x9a, 0x93, 0x8a), 0.75));
        painter.setBrush(MapRenderer::LandColor);
        for (const QPolygonF &polygon : polygons)
            painter.drawPolygon(polygon);
        painter.end();
        fillSeconds += timer.nsecsElapsed() / 1e9;
    }
    const double iterations = double(state.iterations());
    state.counters["frame_s"] = frameSeconds / iterations;
    state.counters["slowest_frame_s"] = slowest;
    state.counters["first_frame_s"] = firstSeconds;
    state.counters["prepare_s"] = prepareSeconds;
    state.counters["fill_s"] = fillSeconds / iterations;
    state.counters["polygons"] = double(polygons.size());
    state.counters["ratio"] = fillSeconds > 0 ? frameSeconds / fillSeconds : 0;
    state.counters["limit"] = 1.5;
    state.counters["slowest_ratio"] = slowest / 0.016;
    state.counters["slowest_limit"] = 1.0;
}
BENCHMARK(BM_Map_StandardFrameAgainstFilling)
    ->Arg(0)
    ->Arg(3)
    ->Arg(6)
    ->Arg(9)
    ->Arg(12)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void BM_Map_SatelliteFrameAgainstTexture(benchmark::State &state)
{
    const auto data = MapData::shared();
    const std::shared_ptr<const QImage> texture = MapTexture::shared();
    if (!texture) {
        state.SkipWithError("no satellite texture installed (marble-qt-data)");
        return;
    }
    const MapRenderRequest request = requestAtZoom(int(state.range(0)), MapType::Satellite);
    double frameSeconds = 0, oneCopySeconds = 0;
    QImage target(request.pixelSize, QImage::Format_ARGB32_Premultiplied);
    const double scale = texture->width() / Map::WorldSize;
    const MapRect &rect = request.mapRect;
    const double top = std::max(0.0, rect.minY()), bottom = std::min(Map::WorldSize, rect.maxY());
    const QRectF source(rect.minX() * scale, top * scale, rect.size.width * scale,
                        (bottom - top) * scale);
    const QRectF shown(0, (top - rect.minY()) / rect.size.height * 800, 1280,
                       (bottom - top) / rect.size.height * 800);
    // The base draws every copy of the world the rect reaches, each as one image clipped to the
    // world: a map rect reaching over the antimeridian (the world's frame, 0.8 worlds wide about
    // Nairobi) shows a strip of the next copy, which the map must draw, or a band of water would
    // stand at the world's edge. "one_copy_s" draws the texture once, leaving that strip out.
    QList<std::pair<QRectF, QRectF>> copies;
    const double sx = 1280 / rect.size.width;
    for (double copy = std::floor(rect.minX() / Map::WorldSize);
         copy <= std::floor((rect.maxX() - 1) / Map::WorldSize); ++copy) {
        const double offset = copy * Map::WorldSize;
        const double left = std::max(rect.minX(), offset);
        const double right = std::min(rect.maxX(), offset + Map::WorldSize);
        if (right > left && bottom > top)
            copies.append({ QRectF((left - rect.minX()) * sx, shown.top(), (right - left) * sx,
                                   shown.height()),
                            QRectF((left - offset) * scale, top * scale, (right - left) * scale,
                                   (bottom - top) * scale) });
    }
    double textureSeconds = 0;
    QImage frame;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        MapRenderer::renderInto(frame, *data, texture, request);
        benchmark::DoNotOptimize(frame.constBits());
        frameSeconds += timer.nsecsElapsed() / 1e9;
        timer.restart();
        target.fill(MapRenderer::WaterColor);
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(shown, *texture, source);
        painter.end();
        oneCopySeconds += timer.nsecsElapsed() / 1e9;
        // Side by side the copies cover the target's width; water only where the rect reaches
        // above or below the world (nowhere at these zooms), as in the frame.
        timer.restart();
        if (rect.minY() < 0 || rect.maxY() > Map::WorldSize)
            target.fill(MapRenderer::WaterColor);
        QPainter each(&target);
        each.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const auto &[to, from] : std::as_const(copies))
            each.drawImage(to, *texture, from);
        each.end();
        textureSeconds += timer.nsecsElapsed() / 1e9;
    }
    const double iterations = double(state.iterations());
    state.counters["frame_s"] = frameSeconds / iterations;
    state.counters["texture_s"] = textureSeconds / iterations;
    state.counters["copies"] = double(copies.size());
    state.counters["one_copy_s"] = oneCopySeconds / iterations;
    state.counters["ratio"] = textureSeconds > 0 ? frameSeconds / textureSeconds : 0;
    state.counters["ratio_one_copy"] = oneCopySeconds > 0 ? frameSeconds / oneCopySeconds : 0;
    state.counters["limit"] = 1.2;
}
BENCHMARK(BM_Map_SatelliteFrameAgainstTexture)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

class QuotationPins : public VKTMKMapViewDelegate
{
public:
    VKTMKPinAnnotationView *viewForAnnotation(VKTMKMapView *,
                                              const VKTMKAnnotationPtr &annotation) override
    {
        auto *view = new VKTMKQuotationPinAnnotationView(annotation, QString());
        view->setDraggable(true);
        return view;
    }
};

void BM_Map_ThousandPinsRebuilt(benchmark::State &state)
{
    QuotationPins pins;
    VKTMKMapView map(Platform::Rect(0, 0, 1280, 800));
    map.resize(1280, 800);
    map.setDelegate(&pins);
    double seconds = 0;
    for (auto _ : state) {
        QList<VKTMKAnnotationPtr> annotations;
        for (int i = 0; i < 1000; ++i)
            annotations.append(std::make_shared<VKTMKPointAnnotation>(
                Coordinate { -60 + (i % 120), -170 + (i * 7 % 340) }));
        QElapsedTimer timer;
        timer.start();
        map.removeAllAnnotations();
        map.addAnnotations(annotations);
        seconds += timer.nsecsElapsed() / 1e9;
        // The views of the last rebuild go as they would between two turns of the run loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double perRebuild = seconds / double(state.iterations());
    state.counters["rebuild_s"] = perRebuild;
    state.counters["ratio"] = perRebuild / 0.1;
    state.counters["limit"] = 1.0;
}
BENCHMARK(BM_Map_ThousandPinsRebuilt)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_Map_MarginScrollStep(benchmark::State &state)
{
    VKTMarginView margin(Platform::Rect(0, 0, 200, 800));
    MapRect visible(0, Map::WorldSize / 3, Map::WorldSize / 64, Map::WorldSize / 100);
    double seconds = 0;
    for (auto _ : state) {
        visible.origin.y += visible.size.height / 40;
        QElapsedTimer timer;
        timer.start();
        const VKTMapRules::MarginGeometry geometry
            = VKTMapRules::marginGeometry(Map::worldRect(), visible, 800);
        margin.setLocationRange(
            VKTLocationRangeMake(geometry.locationMinimum, geometry.locationMaximum));
        margin.setScrollRange(VKTLocationRangeMake(geometry.scrollMinimum, geometry.scrollMaximum));
        margin.setScrollLocation(geometry.scrollLocation);
        seconds += timer.nsecsElapsed() / 1e9;
    }
    const double perStep = seconds / double(state.iterations());
    state.counters["step_s"] = perStep;
    state.counters["ratio"] = perStep / 0.002;
    state.counters["limit"] = 1.0;
}
BENCHMARK(BM_Map_MarginScrollStep)->Iterations(200)->Unit(benchmark::kMicrosecond);

// A stored geographic document of 1,000 quotations spread over 4° about Nairobi, and its editor
// shown in a window of 1280 × 800 with the map fitted to them.
struct GeoEditorProject
{
    BenchProjectStores stores;
    BenchProject controller;
    VKTDocument *document = nullptr;
    QList<VKTQuotation *> quotations;
    Platform::Window window;
    QPointer<VKTGeoDocumentEditorArea> editor;
    bool ready = false;

    GeoEditorProject()
    {
        if (!stores.open())
            return;
        using namespace Qt::StringLiterals;
        VKTManagedObjectContext *context = stores.project.get();
        auto *project = VKTProject::insertInManagedObjectContext(context);
        project->setName(u"Bench"_s);
        document = VKTDocument::insertInManagedObjectContext(context);
        document->setNumberValue(1);
        document->setName(u"Places"_s);
        document->setRendererType(VKTRendererTypeGeo);
        document->setProject(project);
        auto *layer = VKTLayer::insertInManagedObjectContext(context);
        layer->setDocument(document);
        for (int i = 0; i < 1000; ++i) {
            auto *quotation = VKTQuotation::insertInManagedObjectContext(context);
            quotation->setLayer(layer);
            quotation->setNumberValue(i + 1);
            const VKTGeoLocator locator(-3.3 + (i % 40) * 0.1, 34.8 + (i / 40) * 0.16, 0, 1, 0,
                                        50000, 0);
            quotation->setLocatorObject(&locator);
            quotations.append(quotation);
        }
        context->processPendingChanges();
        Platform::Error error;
        editor = VKTGeoDocumentEditorArea::make(document, &controller, &error);
        if (!editor)
            return;
        auto *host = new VKTAreaHost(QRect(0, 0, 1280, 800));
        window.setContentView(host);
        window.resize(1280, 800);
        host->setArea(editor);
        window.show();
        ready = benchPumpUntil([&] {
            return window.windowHandle() && window.windowHandle()->isExposed()
                && editor->viewInstalled() && editor->initialZoomed() && editor->mapView()
                && editor->mapView()->annotations().size() == 1000
                && !editor->mapView()->isAnimating();
        });
        QApplication::processEvents();
    }
    ~GeoEditorProject()
    {
        window.close();
        QApplication::processEvents();
    }
};

void BM_GeoEditor_ThousandPinsAfterALocatorChange(benchmark::State &state)
{
    GeoEditorProject shown;
    if (!shown.ready) {
        state.SkipWithError("the geographic editor did not show its 1,000 pins");
        return;
    }
    VKTGeoDocumentEditorArea *editor = shown.editor;
    VKTQuotation *moved = shown.quotations.first();
    double seconds = 0;
    double slowest = 0;
    int step = 0;
    for (auto _ : state) {
        ++step;
        const double latitude = -3.3 + (step % 7) * 0.05;
        const VKTGeoLocator locator(latitude, 35.0, 0, 1, 0, 50000, 0);
        QElapsedTimer timer;
        timer.start();
        moved->setLocatorObject(&locator);
        shown.stores.project->processPendingChanges();
        const bool rebuilt = benchPumpUntil(
            [&] {
                const VKTMKAnnotationPtr pin = editor->annotationForQuotation(moved);
                return pin && std::abs(pin->coordinate.latitude - latitude) < 1e-9
                    && editor->mapView()->annotations().size() == 1000
                    && editor->mapView()->viewForAnnotation(pin);
            },
            5000);
        const double took = timer.nsecsElapsed() / 1e9;
        if (!rebuilt) {
            state.SkipWithError("the pins did not follow the change");
            return;
        }
        seconds += took;
        slowest = std::max(slowest, took);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double perRebuild = seconds / double(state.iterations());
    state.counters["rebuild_s"] = perRebuild;
    state.counters["slowest_s"] = slowest;
    state.counters["ratio"] = perRebuild / 0.1;
    state.counters["limit"] = 1.0;
}
BENCHMARK(BM_GeoEditor_ThousandPinsAfterALocatorChange)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

void BM_GeoEditor_MarginScrollStep(benchmark::State &state)
{
    GeoEditorProject shown;
    if (!shown.ready) {
        state.SkipWithError("the geographic editor did not show its 1,000 pins");
        return;
    }
    VKTGeoDocumentEditorArea *editor = shown.editor;
    VKTMKMapView *map = editor->mapView();
    VKTMarginView *margin = editor->marginView();
    if (!margin || margin->quotations().size() != 1000) {
        state.SkipWithError("the margin does not hold the 1,000 quotations");
        return;
    }
    MapRect visible = map->visibleMapRect();
    double seconds = 0;
    double slowest = 0;
    double mapSeconds = 0;
    double drawSeconds = 0;
    int step = 0;
    for (auto _ : state) {
        // Down and back up by a fortieth of the shown height a step, as a wheel scrolls.
        visible.origin.y += (step++ / 20 % 2 == 0 ? 1 : -1) * visible.size.height / 40;
        // The map's own move (its frame and its 1,000 pins placed anew), told to no one, then
        // the editor told of it as the map tells it: the margin follows.
        QElapsedTimer timer;
        timer.start();
        map->setDelegate(nullptr);
        map->setVisibleMapRect(visible, false);
        map->setDelegate(editor);
        mapSeconds += timer.nsecsElapsed() / 1e9;
        timer.restart();
        editor->regionDidChange(map, false);
        const double took = timer.nsecsElapsed() / 1e9;
        seconds += took;
        slowest = std::max(slowest, took);
        // The margin drawn with its 1,000 bars at their new places, beside the figure.
        timer.restart();
        margin->repaint();
        drawSeconds += timer.nsecsElapsed() / 1e9;
        // The map's own frame is drawn between the steps, as the next display would.
        map->repaint();
    }
    const double iterations = double(state.iterations());
    const double perStep = seconds / iterations;
    state.counters["step_s"] = perStep;
    state.counters["slowest_s"] = slowest;
    state.counters["map_move_s"] = mapSeconds / iterations;
    state.counters["margin_draw_s"] = drawSeconds / iterations;
    state.counters["ratio"] = perStep / 0.002;
    state.counters["limit"] = 1.0;
}
BENCHMARK(BM_GeoEditor_MarginScrollStep)->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
