// The text web view in its page: from the load call to a placeable caret (the document shown,
// its table built and the page's layout measured) for 100,000 and 1,000,000 characters, each
// beside the bare load of the same markup into a plain web view (no table, no measurement); and the
// page's measurement of its layout alone, also of a page made of a plain text. Then the text view
// over a shown text of 100,000 characters: a click to a drawn caret and each mouse move of a drag
// selection (the overlay view's steps, the text view's answers and the redrawn selection), beside
// the position lookup alone that each of them makes; a held down arrow beside the location below
// alone; a keystroke beside the table renewal it makes. Last, the formatting bar brought up to date
// with 10,000 style runs beside the summary of the same runs alone (the flags the bar is built on).

#include "Margin/VKTTextOverlay.h"
#include "MarginUI/VKTOverlayView.h"
#include "Platform/AppKit/WebView.h"
#include "Platform/Text/ParagraphStyle.h"
#include "TextView/VKTTextStyleInfo.h"
#include "TextViewUI/VKTTextActionBar.h"
#include "TextViewUI/VKTTextView.h"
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

// From the load call until a caret can be placed in a text of the given length.
void loadToPlaceableCaret(benchmark::State &state, int characters)
{
    const QString html = benchHTML(characters);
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

void BM_TextViewUI_LoadToPlaceableCaret100k(benchmark::State &state)
{
    loadToPlaceableCaret(state, 100000);
}
BENCHMARK(BM_TextViewUI_LoadToPlaceableCaret100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same for a text of 1,000,000 characters (goal: 2.5 s).
void BM_TextViewUI_LoadToPlaceableCaret1M(benchmark::State &state)
{
    loadToPlaceableCaret(state, 1000000);
}
BENCHMARK(BM_TextViewUI_LoadToPlaceableCaret1M)->Unit(benchmark::kMillisecond)->Iterations(2);

// The limit beside them: the same markup shown by a plain view.
void barePageLoad(benchmark::State &state, int characters)
{
    const QByteArray markup = benchHTML(characters).toUtf8();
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

void BM_TextViewUI_BarePageLoad100k(benchmark::State &state)
{
    barePageLoad(state, 100000);
}
BENCHMARK(BM_TextViewUI_BarePageLoad100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextViewUI_BarePageLoad1M(benchmark::State &state)
{
    barePageLoad(state, 1000000);
}
BENCHMARK(BM_TextViewUI_BarePageLoad1M)->Unit(benchmark::kMillisecond)->Iterations(2);

// \a html loaded once, then its layout measured again in each round.
void measurePage(benchmark::State &state, const QString &html)
{
    VKTTextWebView *view = textView();
    bool loaded = false;
    view->loadHTMLStringInMainFrame(
        html, QUrl(), [&] { loaded = true; }, [&](const Platform::Error &) { loaded = true; });
    pumpUntil([&] { return loaded && view->hasWholeGeometry(); });
    for (auto _ : state) {
        // A new layout generation: measured again, all of it (the part in view first, then the
        // rest in slices).
        view->setTextSizeMultiplier(1.0);
        if (!pumpUntil([&] { return view->hasWholeGeometry(); }))
            state.SkipWithError("no measurement");
    }
}

void BM_TextViewUI_PageMeasurement(benchmark::State &state)
{
    measurePage(state, benchHTML(state.range(0)));
}
BENCHMARK(BM_TextViewUI_PageMeasurement)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A page as the program makes one of a plain text: the body keeps its spaces, each line of the
// text a run of its own, the lines parted by line breaks.
QString plainTextPageHTML(qsizetype characters)
{
    QString text = u"<!DOCTYPE html><html><head><style type=\"text/css\"></style></head>"
                   u"<body id=\"0\" style=\"white-space: pre-wrap;\"><p id=\"1\">"_s;
    qsizetype count = 0;
    int id = 2;
    for (int line = 0; count < characters; ++line) {
        QString words;
        for (int part = 0; part < 5; ++part)
            words += u"Interview %1 with the caf\u00e9 owner, part %2. "_s.arg(line).arg(part);
        if (line)
            text += u"<br id=\"%1\"/>"_s.arg(id++);
        text += u"<span id=\"%1\">%2</span>"_s.arg(id++).arg(words.trimmed());
        count += words.size();
    }
    return text + u"</p></body></html>\n"_s;
}

void BM_TextViewUI_PlainTextPageMeasurement(benchmark::State &state)
{
    measurePage(state, plainTextPageHTML(state.range(0)));
}
BENCHMARK(BM_TextViewUI_PlainTextPageMeasurement)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

VKTTextView *loadedTextView()
{
    static VKTTextView *view = [] {
        auto *v = new VKTTextView(Platform::Rect(0, 0, 800, 600));
        bool loaded = false;
        v->loadHTMLStringInMainFrame(
            benchHTML(100000), QUrl(), [&] { loaded = true; },
            [&](const Platform::Error &) { loaded = true; });
        pumpUntil([&] { return loaded && v->textWebView()->hasWholeGeometry(); });
        v->setContentEditable(true);
        return v;
    }();
    return view;
}

// A point of the fifth line of the view port, in the overlay view's and the document's
// coordinates.
std::pair<Platform::Point, Platform::Point> pointsOnALine(double x)
{
    VKTTextView *view = loadedTextView();
    const Platform::Rect line = view->textWebView()->rectForNaturalLocation(
        view->textWebView()->naturalLocationForPoint(Platform::Point(x, 100)), 1);
    const Platform::Point document(x, line.midY());
    return { view->overlayView()->convertPointFromLocation(document), document };
}

void BM_TextViewUI_ClickToCaret100k(benchmark::State &state)
{
    VKTTextView *view = loadedTextView();
    VKTOverlayView *overlays = view->overlayView();
    const auto [first, firstInDocument] = pointsOnALine(120);
    const auto [second, secondInDocument] = pointsOnALine(260);
    bool even = false;
    for (auto _ : state) {
        const Platform::Point at = (even = !even) ? first : second;
        overlays->mouseDownAt(at, 1, {});
        overlays->mouseUpAt(at, {});
        overlays->updateView();
    }
    if (view->selectedRange().length != 0 || view->selectedRange().location == quint64(-1))
        state.SkipWithError("no caret");
}
BENCHMARK(BM_TextViewUI_ClickToCaret100k)->Unit(benchmark::kMillisecond);

// Each move of a drag selection, the press made once.
void BM_TextViewUI_DragSelectionMove100k(benchmark::State &state)
{
    VKTTextView *view = loadedTextView();
    VKTOverlayView *overlays = view->overlayView();
    const auto [start, startInDocument] = pointsOnALine(40);
    const auto [near, nearInDocument] = pointsOnALine(300);
    const auto [far, farInDocument] = pointsOnALine(500);
    overlays->mouseDownAt(start, 1, {});
    bool even = false;
    for (auto _ : state) {
        overlays->mouseDraggedTo((even = !even) ? near : far);
        overlays->updateView();
    }
    overlays->mouseUpAt(far, {});
    if (view->selectedRange().length == 0)
        state.SkipWithError("no selection");
}
BENCHMARK(BM_TextViewUI_DragSelectionMove100k)->Unit(benchmark::kMillisecond);

// A selection set by a caller (a key move) and drawn, in a text without quotations and in one
// with 3,000 of them: moving the caret redraws the caret, not every quotation.
void BM_TextViewUI_SelectionChangeAmongQuotations100k(benchmark::State &state)
{
    VKTTextView *view = loadedTextView();
    VKTOverlayList quotations;
    for (int i = 0; i < state.range(0); ++i) {
        auto quotation = std::make_shared<VKTTextOverlay>();
        quotation->setNaturalRange(VKTNaturalRangeMake(quint64(i) * 30, 12));
        quotations.append(quotation);
    }
    view->setOverlays(quotations);
    view->overlayView()->updateView();
    quint64 location = 0;
    for (auto _ : state) {
        location = location == 40 ? 41 : 40;
        view->setSelectedRange(VKTNaturalRangeMake(location, 0));
        // Whatever redrawing the change scheduled.
        QCoreApplication::processEvents();
    }
    view->setOverlays({});
    view->overlayView()->updateView();
}
BENCHMARK(BM_TextViewUI_SelectionChangeAmongQuotations100k)
    ->Arg(0)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond);

// The limit beside both: the position under the pointer alone.
void BM_TextViewUI_PositionLookup100k(benchmark::State &state)
{
    VKTTextWebView *web = loadedTextView()->textWebView();
    const auto [at, inDocument] = pointsOnALine(260);
    for (auto _ : state)
        benchmark::DoNotOptimize(web->naturalLocationForPoint(inDocument));
}
BENCHMARK(BM_TextViewUI_PositionLookup100k)->Unit(benchmark::kMillisecond);

// A held down arrow: each moveDown: of a run (the goal column kept, the view scrolled to the
// caret), beside the location below alone. The caret goes back to the top every 1,000 lines.
void BM_TextViewUI_HeldDownArrow100k(benchmark::State &state)
{
    VKTTextView *view = loadedTextView();
    view->setSelectedRange(VKTNaturalRangeMake(5, 0), 1, false);
    int lines = 0;
    for (auto _ : state) {
        view->doCommandBySelector(u"moveDown:"_s);
        if (++lines == 1000) {
            lines = 0;
            view->setSelectedRange(VKTNaturalRangeMake(5, 0), 1, false);
        }
    }
    if (view->selectedRange().location == 5 && lines > 0)
        state.SkipWithError("the caret did not move");
}
BENCHMARK(BM_TextViewUI_HeldDownArrow100k)->Unit(benchmark::kMillisecond);

void BM_TextViewUI_LocationBelow100k(benchmark::State &state)
{
    VKTTextWebView *web = loadedTextView()->textWebView();
    web->prepareForMoveUpOrDownFromNaturalLocation(5, 1);
    quint64 location = 5;
    int lines = 0;
    for (auto _ : state) {
        location = web->naturalLocationBelowNaturalLocation(location, 1);
        if (++lines == 1000 || location == quint64(Platform::NotFound)) {
            lines = 0;
            location = 5;
        }
    }
}
BENCHMARK(BM_TextViewUI_LocationBelow100k)->Unit(benchmark::kMillisecond);

// A keystroke: the tree edited, the table renewed, the page told and the edit logged; beside
// the table's renewal alone, which every keystroke makes.
void BM_TextViewUI_Keystroke100k(benchmark::State &state)
{
    VKTTextView *view = loadedTextView();
    view->setSelectedRange(VKTNaturalRangeMake(20, 0), 1, false);
    for (auto _ : state)
        view->insertText(u"x"_s, { Platform::NotFound, 0 });
    if (view->selectedRange().location == 20)
        state.SkipWithError("nothing was typed");
}
BENCHMARK(BM_TextViewUI_Keystroke100k)->Unit(benchmark::kMillisecond);

void BM_TextViewUI_TableRenewal100k(benchmark::State &state)
{
    VKTTextWebView *web = loadedTextView()->textWebView();
    for (auto _ : state)
        web->renewLookupTableWithCompletion(nullptr, nullptr);
}
BENCHMARK(BM_TextViewUI_TableRenewal100k)->Unit(benchmark::kMillisecond);

// 10,000 distinct runs: three families, ten sizes, the four trait combinations, seven colours,
// one encoded range each.
QList<Platform::TextAttributes> styleRuns10k()
{
    const QString families[] = { u"DejaVu Sans"_s, u"DejaVu Serif"_s, u"DejaVu Sans Mono"_s };
    QList<Platform::TextAttributes> runs;
    for (int i = 0; i < 10000; ++i) {
        Platform::ParagraphStyle paragraph;
        paragraph.setAlignment(Platform::TextAlignment(i % 3));
        const Platform::Font font(families[i % 3], 9 + i % 10, Platform::Font::Traits(i % 4));
        runs.append(
            { { Platform::FontAttributeName, QVariant::fromValue(font) },
              { Platform::ForegroundColorAttributeName, QColor::fromHsv(i % 7 * 50, 255, 200) },
              { Platform::UnderlineStyleAttributeName, i % 2 },
              { Platform::ParagraphStyleAttributeName, QVariant::fromValue(paragraph) },
              { VKTEncodedDOMRangesAttributeName,
                QVariantList {
                    QVariant::fromValue(VKTEncodedDOMRange { i + 1, 0, 0, i + 1, 0, 5 }) } } });
    }
    return runs;
}

void BM_TextViewUI_ActionBarUpdate10kRuns(benchmark::State &state)
{
    const QList<Platform::TextAttributes> runs = styleRuns10k();
    VKTTextActionBar bar(Platform::Rect(0, 0, 600, VKTTextActionBarHeight));
    for (auto _ : state) {
        bar.setAllAttributes({});
        bar.setAllAttributes(runs);
        bar.updateView();
    }
}
BENCHMARK(BM_TextViewUI_ActionBarUpdate10kRuns)->Unit(benchmark::kMillisecond);

void BM_TextViewUI_StyleFlags10kRuns(benchmark::State &state)
{
    const QList<Platform::TextAttributes> runs = styleRuns10k();
    for (auto _ : state) {
        const VKTTextStyleInfoFlags flags(runs);
        benchmark::DoNotOptimize(flags.allBold());
    }
}
BENCHMARK(BM_TextViewUI_StyleFlags10kRuns)->Unit(benchmark::kMillisecond);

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
    delete loadedTextView();
    return 0;
}
