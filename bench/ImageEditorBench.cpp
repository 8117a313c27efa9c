// Opening a photo in the image editor's frames: a 6000 × 4000 JPEG whose Exif orientation (6)
// turns it a quarter (written once per run), read for its frames' sizes and its first frame
// decoded upright, against QImageReader decoding the same bytes upright alone (the limit's
// base). The same photo stored as an image document and opened in the image editor as the
// program does it: into a window already shown (1280 × 800), the editor made, installed and
// displayed until its page shows the upright photo, against the same decoding alone. A frame of the
// upright photo's page view (offscreen, 1280 × 800, at 20 %) while a pinch changes the
// magnification (the quick drawing), against the 16 ms of a frame at 60 Hz, with the smooth drawing
// beside it. The counter "ratio" is the figure divided by the base; "limit" is what it must stay
// within.

#include "BenchProjectStores.h"
#include "BenchShownEditor.h"
#include "BenchWidgetsMain.h"
#include "Externals/WZFoundation/Views/WZMagnificationView.h"
#include "InterfaceUI/Views/VKTFlippedClipView.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "PagedEditors/VKTImageFrames.h"
#include "PagedEditorsUI/VKTImageDocumentEditorArea.h"
#include "PagedEditorsUI/VKTImageView.h"
#include "PagedEditorsUI/VKTPagedDocumentView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPainter>
#include <QWindow>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// The JPEG with an Exif block that holds only the orientation tag.
QByteArray withOrientation(const QByteArray &jpeg, quint16 orientation)
{
    // The length is given because the header ends in a zero byte, which would otherwise end the
    // string. "II" declares little-endian order, so the helpers below write the low byte and the
    // low word first.
    QByteArray tiff("II*\0", 4);
    const auto put16 = [&tiff](quint16 v) { tiff.append(char(v & 0xff)).append(char(v >> 8)); };
    const auto put32 = [&put16](quint32 v) {
        put16(quint16(v & 0xffff));
        put16(quint16(v >> 16));
    };
    // The directory starts at offset 8, right after this header, and has one entry: tag 0x0112
    // (orientation), type 3 (a 16-bit number), count 1. The value fills the first two bytes of a
    // four-byte field, so a zero pads it, and the last zero says that no directory follows. That
    // makes 26 bytes.
    put32(8);
    put16(1);
    put16(0x0112);
    put16(3);
    put32(1);
    put16(orientation);
    put16(0);
    put32(0);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xff\xe1", 2);
    // JPEG segment lengths are big-endian, unlike the block inside, and count their own two bytes
    // but not the marker: 6 + 26 + 2 = 34, written as 0x00 0x22.
    app1.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xff));
    // The segment goes in straight after the two-byte start marker, so the input must be a JPEG
    // that begins with it. The picture data is not encoded again.
    return jpeg.left(2) + app1 + payload + jpeg.mid(2);
}

const QByteArray &photoBytes()
{
    static const QByteArray bytes = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        QPainter painter(&image);
        // 40 stripes of 150 pixels cover the full 6000, with hues from 0 to 351 in steps of 9.
        for (int i = 0; i < 40; ++i)
            painter.fillRect(QRect(i * 150, 0, 150, 4000),
                             QColor::fromHsv((i * 9) % 360, 120, 200));
        // The painter must be done with the image before it is encoded.
        painter.end();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 85);
        return withOrientation(jpeg, 6);
    }();
    return bytes;
}

double secondsOf(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_ImageFrames_OpenPhotoAgainstReader(benchmark::State &state)
{
    const QByteArray &bytes = photoBytes();
    double openSeconds = 0;
    double readerSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            // The inner scope destroys reader, buffer and image before the time is read, so
            // cleaning up counts here just as it does for the frames below.
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            reader.setAutoTransform(true);
            // In megabytes. The decoded photo needs 6000 × 4000 × 4 = 96,000,000 bytes, well
            // within it.
            reader.setAllocationLimit(512);
            const QImage image = reader.read();
            benchmark::DoNotOptimize(image.constBits());
            // Swapped sides show that the orientation was applied. A failed read gives a null
            // image and ends here too.
            if (image.size() != QSize(4000, 6000)) {
                state.SkipWithError("the reader did not turn the photo upright");
                return;
            }
        }
        readerSeconds += secondsOf(timer);
        timer.restart();
        {
            VKTImageFrames frames(bytes);
            // The frames are made from the bytes in each iteration, so reading the sizes is timed
            // along with the decoding.
            const QImage image = frames.image(0);
            benchmark::DoNotOptimize(image.constBits());
            if (image.size() != QSize(4000, 6000)) {
                state.SkipWithError("the frames did not turn the photo upright");
                return;
            }
        }
        openSeconds += secondsOf(timer);
    }
    const double iterations = double(state.iterations());
    state.counters["open_s"] = openSeconds / iterations;
    state.counters["reader_s"] = readerSeconds / iterations;
    // Totals are divided, so the ratio compares the averages: 0.33 s against 0.30 s gives 1.1,
    // within the 1.2 below. The benchmark's own time covers both halves of an iteration; the
    // counters tell them apart.
    state.counters["ratio"] = readerSeconds > 0 ? openSeconds / readerSeconds : 0;
    state.counters["limit"] = 1.2;
}
BENCHMARK(BM_ImageFrames_OpenPhotoAgainstReader)->Iterations(5)->Unit(benchmark::kMillisecond);

// The reader decoding the photo upright alone, as the base of both openings.
bool decodeAlone()
{
    // Uses the same settings as the reader in the benchmark above, so the two ratios have the same
    // base; a change to one belongs in the other. Returns false when the photo could not be read
    // or was not turned.
    QBuffer buffer;
    buffer.setData(photoBytes());
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(512);
    const QImage image = reader.read();
    benchmark::DoNotOptimize(image.constBits());
    return image.size() == QSize(4000, 6000);
}

void BM_ImageEditor_OpenPhotoAgainstReader(benchmark::State &state)
{
    BenchProjectStores stores;
    BenchProject controller;
    if (!stores.open()) {
        state.SkipWithError("no stores");
        return;
    }
    VKTManagedObjectContext *context = stores.project.get();
    auto *project = VKTProject::insertInManagedObjectContext(context);
    project->setName(u"Bench"_s);
    auto *document = VKTDocument::insertInManagedObjectContext(context);
    document->setNumberValue(1);
    document->setName(u"Photo"_s);
    document->setRendererType(VKTRendererTypeImage);
    document->setProject(project);
    auto *medium = VKTMedium::insertInManagedObjectContext(context);
    // The photo's bytes go through the library store, while the document and medium are in the
    // project store.
    medium->setContentHandle(VKTContentHandle::contentHandleWithData(
        photoBytes(), QString(), u"public.jpeg"_s, stores.library.get()));
    document->setMedium(medium);
    VKTLayer::insertInManagedObjectContext(context)->setDocument(document);
    context->processPendingChanges();

    Platform::Window window;
    auto *host = new VKTAreaHost(QRect(0, 0, 1280, 800));
    window.setContentView(host);
    window.resize(1280, 800);
    window.show();
    // Waits up to five seconds for the window to be exposed, so that its first appearance is not
    // charged to the first editor.
    benchPumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); },
                   5000);
    double editorSeconds = 0;
    double readerSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Platform::Error error;
        // A guarded pointer, which turns null if the editor is deleted elsewhere while events run.
        QPointer<VKTImageDocumentEditorArea> editor
            = VKTImageDocumentEditorArea::make(document, &controller, &error);
        if (!editor) {
            state.SkipWithError("no editor");
            return;
        }
        host->setArea(editor);
        VKTImagePageView *page = nullptr;
        // Events have to run for the editor to load. The page is looked up afresh on each test,
        // and not before the view is installed and loading has ended; a first subview of another
        // type gives null and the wait goes on.
        benchPumpUntil([&] {
            if (!editor->viewInstalled() || editor->isLoadingDocument())
                return false;
            const QList<Platform::View *> views = editor->pagedDocumentView()->subviews();
            page = views.isEmpty() ? nullptr : dynamic_cast<VKTImagePageView *>(views.first());
            return page && !page->image().isNull();
        });
        // The wait can also end without a page, so the pointer is tested again before its image is
        // used.
        if (!page || page->image().size() != QSize(4000, 6000)) {
            state.SkipWithError("the editor did not show the photo upright");
            return;
        }
        // Its first display, as the window's next frame draws it.
        window.repaint();
        // repaint() draws at once, without waiting for the event loop, so the first display falls
        // within the measured time.
        editorSeconds += secondsOf(timer);
        // The host lets go of the editor before it is deleted. Events left over from the removal
        // are run before the timer restarts, so they count for neither side.
        host->setArea(nullptr);
        delete editor.data();
        QApplication::processEvents();
        timer.restart();
        if (!decodeAlone()) {
            state.SkipWithError("the reader did not turn the photo upright");
            return;
        }
        readerSeconds += secondsOf(timer);
    }
    const double iterations = double(state.iterations());
    state.counters["editor_s"] = editorSeconds / iterations;
    state.counters["reader_s"] = readerSeconds / iterations;
    state.counters["ratio"] = readerSeconds > 0 ? editorSeconds / readerSeconds : 0;
    state.counters["limit"] = 1.2;
    host->setArea(nullptr);
    window.close();
    QApplication::processEvents();
}
BENCHMARK(BM_ImageEditor_OpenPhotoAgainstReader)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ImageView_PinchFrame(benchmark::State &state)
{
    // Decoding happens once, before the loop; the frames measured below only draw.
    VKTImageFrames frames(photoBytes());
    const QImage photo = frames.image(0);
    // The views nest as scroll view, clip view, magnification view, page container, page.
    // Container and page take the upright size of 4000 × 6000, the same as the content size.
    VKTUnresponsiveScrollView scroll;
    scroll.setContentView(new VKTFlippedClipView);
    scroll.resize(1280, 800);
    auto *magnification = new WZMagnificationView(Platform::Rect(0, 0, 1280, 800));
    scroll.setDocumentView(magnification);
    auto *container = new VKTPagedDocumentView(Platform::Rect(0, 0, 4000, 6000));
    magnification->addSubview(container);
    auto *page = new VKTImagePageView(Platform::Rect(0, 0, 4000, 6000));
    container->addSubview(page);
    page->setImage(photo);
    magnification->setContentSize(Platform::Size(4000, 6000));
    // At 0.2 the page measures 800 × 1200, so its full width fits the view but its height goes
    // beyond the 800 pixels there.
    magnification->setMagnificationFactor(0.2);
    scroll.show();
    QApplication::processEvents();
    VKTImageView *view = page->imageView();
    const auto frameSeconds = [&](quint64 phase) {
        // The phase is set before the timer starts, so the figure holds the drawing alone.
        // repaint() is needed because update() would merely schedule the drawing for later.
        magnification->setMagnificationPhase(phase);
        QElapsedTimer timer;
        timer.start();
        view->repaint();
        return secondsOf(timer);
    };
    double fastSeconds = 0;
    double sharpSeconds = 0;
    for (auto _ : state) {
        fastSeconds += frameSeconds(quint64(Qt::ZoomNativeGesture));
        // Must be asked before the gesture's end is set below, which brings back the smooth
        // drawing. Without this check a slow or changed path could be reported as the quick one.
        if (!view->isFast()) {
            state.SkipWithError("the drawing during the pinch was not the quick one");
            return;
        }
        sharpSeconds += frameSeconds(quint64(Qt::EndNativeGesture));
    }
    const double iterations = double(state.iterations());
    state.counters["fast_frame_s"] = fastSeconds / iterations;
    state.counters["sharp_frame_s"] = sharpSeconds / iterations;
    // The average quick frame in parts of 16 ms: 0.004 s gives 0.25. The smooth frame is reported
    // beside it but has no limit, as it is drawn once the pinch is over.
    state.counters["ratio"] = fastSeconds / iterations / 0.016;
    state.counters["limit"] = 1.0;
}
BENCHMARK(BM_ImageView_PinchFrame)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
