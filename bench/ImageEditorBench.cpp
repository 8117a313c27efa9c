// Opening a photo in the image editor's frames: a 6000 × 4000 JPEG whose Exif orientation (6)
// turns it a quarter (written once per run), read for its frames' sizes and its first frame
// decoded upright, against QImageReader decoding the same bytes upright alone (the limit's
// base). The counter "ratio" is the figure divided by the base; "limit" is what it must stay
// within.

#include "PagedEditors/VKTImageFrames.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

namespace {

// The JPEG with an Exif block that holds only the orientation tag.
QByteArray withOrientation(const QByteArray &jpeg, quint16 orientation)
{
    QByteArray tiff("II*\0", 4);
    const auto put16 = [&tiff](quint16 v) { tiff.append(char(v & 0xff)).append(char(v >> 8)); };
    const auto put32 = [&put16](quint32 v) {
        put16(quint16(v & 0xffff));
        put16(quint16(v >> 16));
    };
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
    app1.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xff));
    return jpeg.left(2) + app1 + payload + jpeg.mid(2);
}

const QByteArray &photoBytes()
{
    static const QByteArray bytes = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        QPainter painter(&image);
        for (int i = 0; i < 40; ++i)
            painter.fillRect(QRect(i * 150, 0, 150, 4000),
                             QColor::fromHsv((i * 9) % 360, 120, 200));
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
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            reader.setAutoTransform(true);
            reader.setAllocationLimit(512);
            const QImage image = reader.read();
            benchmark::DoNotOptimize(image.constBits());
            if (image.size() != QSize(4000, 6000)) {
                state.SkipWithError("the reader did not turn the photo upright");
                return;
            }
        }
        readerSeconds += secondsOf(timer);
        timer.restart();
        {
            VKTImageFrames frames(bytes);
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
    state.counters["ratio"] = readerSeconds > 0 ? openSeconds / readerSeconds : 0;
    state.counters["limit"] = 1.2;
}
BENCHMARK(BM_ImageFrames_OpenPhotoAgainstReader)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The image plugins (JPEG) are found through the application's library paths.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
