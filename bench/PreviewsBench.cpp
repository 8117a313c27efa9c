// The previews of entities, offscreen, over a headless project.
//
// BM_Preview_Text: a text preview given a memo until its text is painted, from setEntity() to
// the end of the first paint of the view: 30,000 characters in the scrolling form (goal: under
// 50 ms), 1,000,000 characters in the wrapping form of the Preview column (goal: under 100 ms)
// and in the scrolling form (goal: under 100 ms). The limit beside it is what any preview must
// at least do: the memo's text read on the main thread and painted by a bare widget of the same
// form (a read-only QPlainTextEdit, or the lines that fit drawn with QPainter).
//
// BM_Preview_Image: an image preview given an image document holding a 4,000 × 3,000 PNG until
// the fitted image is painted. The limit beside it is QImageReader decoding that file alone
// (goal: "ratio" at most 1.5).

#include "BenchHeadlessProject.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/AppKit/Window.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "PreviewsUI/VKTEntityImagePreviewArea.h"
#include "PreviewsUI/VKTEntityTextPreviewArea.h"
#include "PreviewsUI/VKTPreviewImageView.h"
#include "PreviewsUI/VKTWrappingTextPreviewField.h"
#include "Query/VKTQueryModelHooks.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEvent>
#include <QImageReader>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QSize PreviewBenchSize(400, 300);

QString previewBenchText(int length)
{
    const QString sentence = u"The interviewer asked about the harvest and the weather; she said "
                             "that a bad year means a long winter for the family. "_s;
    QString text;
    text.reserve(length + sentence.size());
    int line = 0;
    while (text.size() < length) {
        text += sentence;
        if (++line % 4 == 0)
            text += u'\n';
    }
    text.truncate(length);
    return text;
}

class PreviewBenchProject : public BenchHeadlessProject
{
public:
    PreviewBenchProject()
        : BenchHeadlessProject(u"previews-bench"_s, u"Previews bench"_s,
                               [](Platform::ManagedObjectContext &context) {
                                   for (const int length : { 30000, 1000000 }) {
                                       auto *memo = VKTMemo::insertInManagedObjectContext(&context);
                                       memo->setName(u"Memo %1"_s.arg(length));
                                       memo->setPlainText(previewBenchText(length));
                                   }
                               })
    {
        if (!controller)
            return;
        const auto main = controller->managedObjectContext();
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*main, VKTMemo::entityName())) {
            auto *memo = dynamic_cast<VKTMemo *>(object);
            if (memo)
                (memo->plainText().size() > 100000 ? longMemo : shortMemo) = memo;
        }
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::darkGreen);
        for (int y = 0; y < 3000; y += 50)
            painter.fillRect(QRect(0, y, 4000, 20), QColor(200, 180, 60));
        painter.end();
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        imageDocument = VKTDocument::insertInManagedObjectContext(main.get());
        imageDocument->setName(u"Photo"_s);
        imageDocument->setRendererType(VKTRendererTypeImage);
        auto *medium = VKTMedium::insertInManagedObjectContext(main.get());
        medium->setName(u"Photo"_s);
        medium->setContentHandle(VKTContentHandle::contentHandleWithData(
            png, QString(), u"public.png"_s, library->managedObjectContext().get()));
        imageDocument->setMedium(medium);
        main->processPendingChanges();
        library->managedObjectContext()->processPendingChanges();
    }

    VKTMemo *shortMemo = nullptr;
    VKTMemo *longMemo = nullptr;
    VKTDocument *imageDocument = nullptr;
    QByteArray png;
};

PreviewBenchProject *sharedPreviewProject = nullptr;

// A widget in a window of its own at the preview's size, shown.
struct PreviewBenchWindow
{
    explicit PreviewBenchWindow(QWidget *view)
    {
        auto *content = new Platform::View;
        window.setContentView(content);
        window.resize(PreviewBenchSize);
        view->setParent(content);
        view->setGeometry(QRect(QPoint(), PreviewBenchSize));
        window.show();
    }
    Platform::Window window;
};

// Counts the paints of a widget.
class PreviewPaintCounter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

template<typename Done> bool previewBenchPump(Done done, int timeoutMs = 30000)
{
    QElapsedTimer total;
    total.start();
    while (!done()) {
        if (total.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The floor of a text preview: the text read here and painted by the bare widget.
double previewTextLimitMs(const QString &text, bool scrolling)
{
    QElapsedTimer timer;
    timer.start();
    if (scrolling) {
        QPlainTextEdit edit;
        edit.setReadOnly(true);
        edit.setPlainText(text);
        edit.resize(PreviewBenchSize);
        edit.grab();
    } else {
        VKTWrappingTextPreviewField field;
        field.resize(PreviewBenchSize);
        field.setStringValue(text);
        field.grab();
    }
    return timer.nsecsElapsed() / 1e6;
}

void BM_Preview_Text(benchmark::State &state)
{
    PreviewBenchProject &project = *sharedPreviewProject;
    const bool scrolling = state.range(1) != 0;
    VKTMemo *memo = state.range(0) > 100000 ? project.longMemo : project.shortMemo;
    double total = 0;
    double limit = 0;
    int runs = 0;
    for (auto _ : state) {
        auto preview = std::make_unique<VKTEntityTextPreviewArea>(project.controller, scrolling,
                                                                  scrolling, Qt::white);
        PreviewBenchWindow shown(preview->view());
        previewBenchPump([&] { return preview->view()->isVisible(); });
        QWidget *text = scrolling ? static_cast<QWidget *>(preview->textView())
                                  : static_cast<QWidget *>(preview->textField());
        QWidget *painted = scrolling ? preview->textView()->viewport() : text;
        PreviewPaintCounter counter;
        painted->installEventFilter(&counter);
        QElapsedTimer timer;
        timer.start();
        preview->setEntity(memo);
        if (!previewBenchPump([&] { return text->isVisible() && counter.paints > 0; })) {
            state.SkipWithError("the text was not painted");
            return;
        }
        total += timer.nsecsElapsed() / 1e6;
        painted->removeEventFilter(&counter);
        limit += previewTextLimitMs(memo->plainText(), scrolling);
        ++runs;
    }
    state.counters["ms"] = total / runs;
    state.counters["limit_ms"] = limit / runs;
    state.counters["ratio"] = limit > 0 ? total / limit : 0;
    state.counters["goal_ms"] = state.range(0) > 100000 ? 100.0 : 50.0;
}
BENCHMARK(BM_Preview_Text)
    ->Args({ 30000, 1 })
    ->Args({ 1000000, 0 })
    ->Args({ 1000000, 1 })
    ->ArgNames({ "chars", "scrolling" })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_Preview_Image(benchmark::State &state)
{
    PreviewBenchProject &project = *sharedPreviewProject;
    double total = 0;
    double limit = 0;
    int runs = 0;
    for (auto _ : state) {
        auto preview = std::make_unique<VKTEntityImagePreviewArea>(project.controller, true, true,
                                                                   Qt::white);
        PreviewBenchWindow shown(preview->view());
        previewBenchPump([&] { return preview->view()->isVisible(); });
        PreviewPaintCounter counter;
        preview->imageView()->installEventFilter(&counter);
        QElapsedTimer timer;
        timer.start();
        preview->setEntity(project.imageDocument);
        if (!previewBenchPump([&] {
                return preview->imageView()->isVisibleTo(preview->view()) && counter.paints > 0;
            })) {
            state.SkipWithError("the image was not painted");
            return;
        }
        total += timer.nsecsElapsed() / 1e6;
        preview->imageView()->removeEventFilter(&counter);
        QElapsedTimer decoding;
        decoding.start();
        QBuffer buffer(&project.png);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        const QImage decoded = reader.read();
        limit += decoding.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(decoded.constBits());
        ++runs;
    }
    state.counters["ms"] = total / runs;
    state.counters["limit_ms"] = limit / runs;
    state.counters["ratio"] = limit > 0 ? total / limit : 0;
    state.counters["goal_ratio"] = 1.5;
}
BENCHMARK(BM_Preview_Image)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + u"/previews-bench-home-XXXXXX"_s);
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(variable, home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    benchmark::Initialize(&argc, argv);
    {
        PreviewBenchProject project;
        if (!project.controller || !project.longMemo || !project.shortMemo)
            return 1;
        sharedPreviewProject = &project;
        benchmark::RunSpecifiedBenchmarks();
        sharedPreviewProject = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
