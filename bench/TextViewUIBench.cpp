// The text web view in its page: from the load call to a placeable caret (the document shown,
// its table built and the page's layout measured) for 100,000 characters, beside the bare load
// of the same markup into a plain web view (no table, no measurement); and the page's
// measurement of its layout alone.

#include "Platform/AppKit/WebView.h"
#include "TextViewUI/VKTTextWebView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString benchHTML(qsizetype characters)
{
    QString text = u"<!DOCTYPE html><html><head></head><body>\n"_s;
    qsizetype count = 0;
    int id = 1;
    for (int paragraph = 0; count < characters; ++paragraph) {
        text += u"<p id=\"%1\">"_s.arg(id++);
        for (int run = 0; run < 5; ++run) {
            const QString words
                = u"Interview %1 with the caf\u00e9 owner, part %2. "_s.arg(paragraph).arg(run);
            text += (run == 2 ? u"<b id=\"%1\">%2</b>"_s : u"<span id=\"%1\">%2</span>"_s)
                        .arg(id++)
                        .arg(words);
            count += words.size();
        }
        text += u"</p>\n"_s;
        ++count;
    }
    return text + u"</body></html>\n"_s;
}

bool pumpUntil(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(60000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

VKTTextWebView *textView()
{
    static VKTTextWebView *view = [] {
        auto *v = new VKTTextWebView;
        v->resize(800, 600);
        return v;
    }();
    return view;
}

Platform::WebView *plainView()
{
    static Platform::WebView *view = [] {
        auto *v = new Platform::WebView;
        v->resize(800, 600);
        return v;
    }();
    return view;
}

void BM_TextViewUI_LoadToPlaceableCaret100k(benchmark::State &state)
{
    const QString html = benchHTML(100000);
    VKTTextWebView *view = textView();
    for (auto _ : state) {
        bool completed = false;
        view->loadHTMLStringInMainFrame(
            html, QUrl(), [&] { completed = true; },
            [&](const Platform::Error &) { completed = true; });
        if (!pumpUntil([&] { return completed && view->hasCurrentGeometry(); })
            || view->rectForNaturalLocation(0, 1).size.height <= 0) {
            state.SkipWithError("no caret");
        }
    }
}
BENCHMARK(BM_TextViewUI_LoadToPlaceableCaret100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// The limit beside it: the same markup shown by a plain view.
void BM_TextViewUI_BarePageLoad100k(benchmark::State &state)
{
    const QByteArray markup = benchHTML(100000).toUtf8();
    Platform::WebView *view = plainView();
    for (auto _ : state) {
        bool finished = false;
        const auto connection = QObject::connect(view, &Platform::WebView::loadFinished,
                                                 [&](quint64, bool) { finished = true; });
        view->load(markup);
        pumpUntil([&] { return finished; });
        QObject::disconnect(connection);
    }
}
BENCHMARK(BM_TextViewUI_BarePageLoad100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextViewUI_PageMeasurement(benchmark::State &state)
{
    VKTTextWebView *view = textView();
    bool loaded = false;
    view->loadHTMLStringInMainFrame(
        benchHTML(state.range(0)), QUrl(), [&] { loaded = true; },
        [&](const Platform::Error &) { loaded = true; });
    pumpUntil([&] { return loaded && view->hasCurrentGeometry(); });
    for (auto _ : state) {
        view->setTextSizeMultiplier(1.0); // a new layout generation: measured again
        if (!pumpUntil([&] { return view->hasCurrentGeometry(); }))
            state.SkipWithError("no measurement");
    }
}
BENCHMARK(BM_TextViewUI_PageMeasurement)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + u"/textview-ui-bench-home-XXXXXX"_s);
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(variable, home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete textView();
    delete plainView();
    return 0;
}
