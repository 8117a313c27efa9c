// HUD notices shown in quick succession over a window: ten messages, each painted in the frame
// after it was shown (a grab of the HUD window), against the limit of the same number of frames
// of a plain translucent window of the same size. Counters: the most notices that existed at
// once (at most nine) and the notices left once the window went (none; their timers go with
// them). Then the paints of a fade over a full stack: nine notices painted 30 times (the steps of
// a fade while the stack scrolls) from their rendered images, against the same paints of their
// parts drawn one by one.

#include "ProjectControllerUI/VKTHudLayer.h"
#include "ProjectControllerUI/VKTHudManager.h"
#include "ProjectControllerUI/VKTHudWindow.h"
#include "ProjectControllerUI/VKTWindow.h"

#include "Platform/AppKit/AnimationContext.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int Messages = 10;

void BM_TenHudMessagesEachPainted(benchmark::State &state)
{
    qsizetype mostNotices = 0;
    qsizetype noticesLeft = 0;
    for (auto _ : state) {
        auto *window = new VKTWindow;
        window->setGeometry(100, 100, 800, 600);
        window->show();
        VKTHudManager manager;
        QList<QPointer<VKTHudLayer>> made;
        QElapsedTimer timer;
        timer.start();
        for (int index = 0; index < Messages; ++index) {
            manager.showHudWithText(u"Undo: Typing %1"_s.arg(index), window);
            made.append(manager.container().constLast());
            const QPixmap frame = window->hudWindow()->grab();
            benchmark::DoNotOptimize(frame.cacheKey());
            mostNotices = std::max(mostNotices, window->hudWindow()->huds().size());
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        window->closeWindow();
        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        noticesLeft = std::count_if(made.cbegin(), made.cend(),
                                    [](const QPointer<VKTHudLayer> &hud) { return !hud.isNull(); });
    }
    state.counters["mostNotices"] = double(mostNotices);
    state.counters["noticesLeft"] = double(noticesLeft);
}
BENCHMARK(BM_TenHudMessagesEachPainted)->UseManualTime()->Unit(benchmark::kMillisecond);

// The limit: as many frames of a translucent window of the HUD's size that draws nothing.
void BM_TenPlainTranslucentFrames(benchmark::State &state)
{
    for (auto _ : state) {
        QWidget window;
        window.setAttribute(Qt::WA_TranslucentBackground, true);
        window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        window.setGeometry(100, 100, 800, 600);
        window.show();
        QElapsedTimer timer;
        timer.start();
        for (int index = 0; index < Messages; ++index) {
            window.update();
            const QPixmap frame = window.grab();
            benchmark::DoNotOptimize(frame.cacheKey());
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_TenPlainTranslucentFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

// The paints of a fade's steps over nine stacked notices, each paint of every notice at its place
// in the HUD window, from the notices' images; the limit beside it draws their parts one by one.
void BM_FadeStepsOverNineStackedNotices(benchmark::State &state)
{
    constexpr int Steps = 30;
    constexpr int Notices = 9;
    auto *window = new VKTWindow;
    window->setGeometry(100, 100, 800, 600);
    window->show();
    VKTHudManager manager;
    for (int index = 0; index < Notices; ++index)
        manager.showHudWithText(u"Undo: Create Quotation and Code %1"_s.arg(index), window);
    VKTHudWindow *hudWindow = window->hudWindow();
    Platform::AnimationContext::setDurationScale(0);
    const double scrolledTo = -hudWindow->contentsRect().size.height;
    QImage frame(hudWindow->size(), QImage::Format_ARGB32_Premultiplied);
    const QList<VKTHudLayer *> huds = hudWindow->huds();
    const auto paintSteps = [&](bool cached) {
        QElapsedTimer timer;
        timer.start();
        for (int step = 0; step < Steps; ++step) {
            // The newest notice fades in while the stack scrolls up to it.
            huds.constLast()->setOpacity(double(step + 1) / Steps);
            hudWindow->setScrollY(scrolledTo + double(Steps - step - 1) * 1.37);
            frame.fill(Qt::transparent);
            QPainter painter(&frame);
            painter.setRenderHint(QPainter::Antialiasing);
            for (VKTHudLayer *hud : huds) {
                painter.save();
                painter.translate(hudWindow->widgetRectOfHud(hud).topLeft());
                if (cached)
                    hud->paint(painter);
                else
                    hud->paintUncached(painter);
                painter.restore();
            }
        }
        return timer.nsecsElapsed();
    };
    qint64 limit = 0;
    for (auto _ : state) {
        const qint64 cached = paintSteps(true);
        limit += paintSteps(false);
        state.SetIterationTime(double(cached) / 1e9);
    }
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["parts_one_by_one_ms"] = double(limit) / 1e6 / iterations;
    Platform::AnimationContext::setDurationScale(1);
    window->closeWindow();
    delete window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_FadeStepsOverNineStackedNotices)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + u"/hud-bench-home-XXXXXX"_s);
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(variable, home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Final states at once: the frames measured are the ones after each message.
    Platform::AnimationContext::setDurationScale(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
