// The previews of entities, offscreen, over a headless project.
//
// BM_Preview_Text: a text preview given a memo until its text is painted, from setEntity() to
// the end of the first paint of the view: 30,000 characters in the scrolling form (goal: under
// 50 ms), 1,000,000 characters in the wrapping form of the Preview column (goal: under 100 ms)
// and in the scrolling form (goal: under 100 ms). The limit beside it is what any preview must
// at least do: the memo's text read on the main thread and painted by a bare widget of the same
// form (a read-only QPlainTextEdit, or the lines that fit drawn with QPainter).
//
// BM_Preview_Quotation: the same for a text quotation quoting the whole of a text document of
// 30,000 characters (goal: under 50 ms) and of 1,000,000 characters in both forms (goal: under
// 100 ms each), the limit reading the quotation's text instead.
//
// BM_Preview_Image: an image preview given an image document holding a 4,000 × 3,000 PNG until
// the fitted image is painted; BM_Preview_ImageQuotation: the same for an area quotation of
// 2,400 × 1,800 pixels of it. The limit beside each is QImageReader decoding that file alone
// (goal: "ratio" at most 1.5).
//
// The project search, in a pane 250 × 600, over the research-scale project with its contents
// (1,000 text documents of about 30,000 characters in pseudo-words of Zipf frequencies, 100,000
// quotations, 5,000 codes, 1,000 memos), searching its documents:
// BM_ProjectSearch_Literal: a word found in about half of the documents, ignoring case, text
// contents, widened to words, from performSearch() to the results in the outline, warm and cold
// (the first search, no table cached); the limit beside it scans the same texts (read once
// beforehand) line by line with QString::indexOf(…, Qt::CaseInsensitive) (goal: "ratio" at
// most 3). BM_ProjectSearch_Regex: \b\w+ung\b with "Use RegEx"; the limit QRegularExpression
// over the same texts alone, with Unicode properties as the search's engine reads words (goal:
// "ratio" at most 2); beside it ICU alone over the same texts ("engine_ms"), the engine the
// patterns are written for, which the search leaves to PCRE2 where both match alike. The main
// thread waits for the results as the application's does, asleep until an event comes; beside
// the figures, the processor time of the search's threads ("cpu_ms", the main thread's alone
// "main_cpu_ms") and how often a thread of the process waited for another ("waits") or lost its
// core ("preempted"), per search: what a busy machine makes slower when the limit is not.
// BM_ProjectSearch_Outline: the results of a word found in each of the 1,000 documents, the one
// closest to 20 times a text (also inside longer words; "rows" says how many hits there are),
// reloaded and expanded (goal: under 100 ms), then scrolled page by page to the end: each page step
// (goal: under 16 ms) and the snippets computed, which must be one per hit shown
// ("computed_per_row" 1). BM_ProjectSearch_ActionWait: a step of an action (a block on the
// project's queue) handed to the queue 0.1 s into the literal search: how long it waits to run
// (goal: under 200 ms), and a second search started 50 ms into the first: how long the first
// goes on running on the queue after it ("first_stop_ms", goal: under 20 ms).
// BM_ProjectSearch_Scope: entitiesForSearchScope() of the whole project
// with three enabled global filters, on the main thread (goal: under 100 ms); the first call
// ("first_ms") and the later ones ("later_ms") apart.

#include "BenchContentsProject.h"
#include "BenchHeadlessProject.h"
#include "BenchResearchProject.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Operation.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "Platform/Text/RegularExpression.h"
#include "Positions/VKTImageRectLocator.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "PreviewsUI/VKTEntityImagePreviewArea.h"
#include "PreviewsUI/VKTEntityTextPreviewArea.h"
#include "PreviewsUI/VKTPreviewContent.h"
#include "PreviewsUI/VKTPreviewImageView.h"
#include "PreviewsUI/VKTProjectSearchArea.h"
#include "PreviewsUI/VKTWrappingTextPreviewField.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTQueryModelHooks.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <limits>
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
        auto *imageLayer = VKTLayer::insertInManagedObjectContext(main.get());
        imageLayer->setDocument(imageDocument);
        imageQuotation = VKTQuotation::insertInManagedObjectContext(main.get());
        const VKTImageRectLocator area(0, Platform::Rect(500, 400, 2400, 1800));
        imageQuotation->setLocatorObject(&area);
        imageQuotation->setLayer(imageLayer);
        shortQuotation = textQuotation(30000);
        longQuotation = textQuotation(1000000);
        main->processPendingChanges();
        library->managedObjectContext()->processPendingChanges();
    }

    // A text document of \a length characters in paragraphs of about 300, with its stored
    // lookup table, and a quotation of the whole of its text.
    VKTQuotation *textQuotation(int length)
    {
        const auto main = controller->managedObjectContext();
        const QString text = previewBenchText(length);
        QString html = u"<html><body>"_s;
        int paragraphs = 0;
        qsizetype lastLength = 0;
        for (qsizetype at = 0; at < text.size(); at += 300) {
            const QString paragraph = text.mid(at, 300).replace(u'\n', u' ');
            ++paragraphs;
            html += u"<p id=\"%1\">"_s.arg(paragraphs) + paragraph.toHtmlEscaped() + u"</p>"_s;
            lastLength = paragraph.size();
        }
        html += u"</body></html>"_s;
        Platform::ManagedObjectContext *libraryContext = library->managedObjectContext().get();
        auto *document = VKTDocument::insertInManagedObjectContext(main.get());
        document->setName(u"Text %1"_s.arg(length));
        document->setRendererType(VKTRendererTypeText);
        auto *medium = VKTMedium::insertInManagedObjectContext(main.get());
        medium->setName(document->name());
        medium->setContentHandle(VKTContentHandle::contentHandleWithData(
            html.toUtf8(), QString(), u"com.tavrel.qhtml2"_s, libraryContext));
        document->setMedium(medium);
        const auto table
            = VKTHTMLLookupTable::tableWithLUTData(VKTLookupTablePageData::pageDataForDocument(
                *Platform::DOM::HTMLParser::parseDocument(html)));
        auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(main.get());
        metadatum->setName(VKTMediumMetadatumNameTextLookupTable);
        metadatum->setMedium(medium);
        metadatum->setContentHandle(VKTContentHandle::contentHandleWithData(
            Platform::KeyedArchiver::archivedDataWithRootObject(
                QVariant::fromValue(Platform::CodingPtr(table)), false),
            QString(), u"public.data"_s, libraryContext));
        auto *layer = VKTLayer::insertInManagedObjectContext(main.get());
        layer->setDocument(document);
        auto *quotation = VKTQuotation::insertInManagedObjectContext(main.get());
        const VKTTextLocator whole(VKTHTMLRange {
            VKTHTMLLocationMakeWithTextOffset(1, 0),
            VKTHTMLLocationMakeWithTextOffset(quint32(paragraphs), quint32(lastLength)) });
        quotation->setLocatorObject(&whole);
        quotation->setLayer(layer);
        return quotation;
    }

    VKTMemo *shortMemo = nullptr;
    VKTMemo *longMemo = nullptr;
    VKTDocument *imageDocument = nullptr;
    VKTQuotation *imageQuotation = nullptr;
    VKTQuotation *shortQuotation = nullptr;
    VKTQuotation *longQuotation = nullptr;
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

// A text preview given \a entity until its text is painted, and the limit beside it: the
// entity's text read on the main thread and painted by the bare widget of the same form.
void previewTextBench(benchmark::State &state, Platform::ManagedObject *entity, bool scrolling,
                      double goalMs)
{
    PreviewBenchProject &project = *sharedPreviewProject;
    double total = 0;
    double limit = 0;
    int runs = 0;
    qsizetype characters = 0;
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
        preview->setEntity(entity);
        if (!previewBenchPump([&] { return text->isVisible() && counter.paints > 0; })) {
            state.SkipWithError("the text was not painted");
            return;
        }
        total += timer.nsecsElapsed() / 1e6;
        painted->removeEventFilter(&counter);
        QElapsedTimer reading;
        reading.start();
        const QString content = VKTPreviewContent::textContent(entity).value_or(QString());
        limit += reading.nsecsElapsed() / 1e6 + previewTextLimitMs(content, scrolling);
        characters = content.size();
        ++runs;
    }
    state.counters["ms"] = total / runs;
    state.counters["limit_ms"] = limit / runs;
    state.counters["ratio"] = limit > 0 ? total / limit : 0;
    state.counters["goal_ms"] = goalMs;
    state.counters["characters"] = double(characters);
}

void BM_Preview_Text(benchmark::State &state)
{
    PreviewBenchProject &project = *sharedPreviewProject;
    VKTMemo *memo = state.range(0) > 100000 ? project.longMemo : project.shortMemo;
    previewTextBench(state, memo, state.range(1) != 0, state.range(0) > 100000 ? 100.0 : 50.0);
}
BENCHMARK(BM_Preview_Text)
    ->Args({ 30000, 1 })
    ->Args({ 1000000, 0 })
    ->Args({ 1000000, 1 })
    ->ArgNames({ "chars", "scrolling" })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A text quotation of a document of 30,000 characters (scrolling form) and of 1,000,000
// characters (the wrapping and the scrolling form), quoting the whole text.
void BM_Preview_Quotation(benchmark::State &state)
{
    PreviewBenchProject &project = *sharedPreviewProject;
    VKTQuotation *quotation
        = state.range(0) > 100000 ? project.longQuotation : project.shortQuotation;
    previewTextBench(state, quotation, state.range(1) != 0, state.range(0) > 100000 ? 100.0 : 50.0);
}
BENCHMARK(BM_Preview_Quotation)
    ->Args({ 30000, 1 })
    ->Args({ 1000000, 0 })
    ->Args({ 1000000, 1 })
    ->ArgNames({ "chars", "scrolling" })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// An image preview given \a entity until the fitted image is painted; the limit beside it is
// QImageReader decoding the document's PNG alone.
void previewImageBench(benchmark::State &state, Platform::ManagedObject *entity)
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
        preview->setEntity(entity);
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

void BM_Preview_Image(benchmark::State &state)
{
    previewImageBench(state, sharedPreviewProject->imageDocument);
}
BENCHMARK(BM_Preview_Image)->Unit(benchmark::kMillisecond)->Iterations(5);

// An image area quotation of 2,400 × 1,800 pixels of the 4,000 × 3,000 PNG.
void BM_Preview_ImageQuotation(benchmark::State &state)
{
    previewImageBench(state, sharedPreviewProject->imageQuotation);
}
BENCHMARK(BM_Preview_ImageQuotation)->Unit(benchmark::kMillisecond)->Iterations(5);

// --- The project search ----------------------------------------------------------------------

// The research-scale project with its contents, opened through a project controller, with the
// texts of its documents read once and the words the benchmarks search for.
class SearchBenchProject : public BenchHeadlessProject
{
public:
    SearchBenchProject()
        : BenchHeadlessProject(
            u"search-bench"_s, u"Research"_s, [](Platform::ManagedObjectContext &context) {
                fillBenchResearchProjectRecord(context, BenchContentsWords::Zipf);
                context.processPendingChanges();
                VKTProjectLibraryController::sharedProjectLibraryController()->save();
            })
    { }

    // The word of Zipf rank 1,440: with the longer words it is part of, it is found in about
    // half of the documents (chosen before any text is read, for the cold search).
    static QString halfWord() { return QString::fromUtf8(BenchZipfWords::wordOfRank(1440)); }

    // Reads the documents' texts (after the cold search) and chooses the word found in every
    // document, as the search finds it (also inside longer words), closest to 20 times a text.
    void readTexts()
    {
        if (!texts.isEmpty() || !controller)
            return;
        Platform::FetchRequest request(VKTDocument::entityName());
        request.sortDescriptors = { Platform::SortDescriptor(u"number"_s) };
        QHash<QString, qint64> documents;
        QHash<QString, qint64> occurrences;
        for (Platform::ManagedObject *object :
             controller->managedObjectContext()->fetch(request).value_or(
                 QList<Platform::ManagedObject *>())) {
            auto *document = dynamic_cast<VKTDocument *>(object);
            if (!document || document->rendererType() != VKTRendererTypeText)
                continue;
            texts.append(VKTDocumentView::textContent(document));
            QSet<QString> seen;
            for (const QString &word : texts.last().split(u' ', Qt::SkipEmptyParts)) {
                if (word.size() < 4 || !word.front().isLetter() || !word.back().isLetter())
                    continue;
                ++occurrences[word];
                if (!seen.contains(word)) {
                    seen.insert(word);
                    ++documents[word];
                }
            }
        }
        qint64 twentyDistance = std::numeric_limits<qint64>::max();
        for (auto it = documents.cbegin(); it != documents.cend(); ++it) {
            // A word of every text that is not too common on its own.
            if (it.value() != texts.size() || occurrences.value(it.key()) > 20 * texts.size())
                continue;
            qint64 found = 0;
            for (const QString &text : std::as_const(texts))
                found += text.count(it.key(), Qt::CaseInsensitive);
            const qint64 distance = std::abs(found - 20 * texts.size());
            if (distance < twentyDistance) {
                twentyDistance = distance;
                twentyWord = it.key();
            }
        }
    }

    QStringList texts;
    QString twentyWord;
};

// Turns the event loop until \a done answers true or \a timeoutMs have passed; whether it did.
// The loop sleeps until an event comes, as the application's does: a thread that waits for the
// main thread is answered at once, and the main thread takes no processor time from the search's
// own threads meanwhile (a loop that spins would, and more so the busier the machine). It looks
// again at least every millisecond.
template<typename Done> bool searchBenchWait(Done done, int timeoutMs = 30000)
{
    QElapsedTimer total;
    total.start();
    QTimer tick;
    tick.start(1);
    while (!done()) {
        if (total.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The processor time of the process and of the main thread, and the times a thread of the
// process gave up its core to wait, so far.
struct SearchBenchUsage
{
    double processMs = 0;
    double mainMs = 0;
    double waits = 0;
    double preempted = 0;

    static SearchBenchUsage now()
    {
        rusage process {};
        getrusage(RUSAGE_SELF, &process);
        timespec main {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &main);
        const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
        return { ms(process.ru_utime) + ms(process.ru_stime),
                 main.tv_sec * 1e3 + main.tv_nsec / 1e6, double(process.ru_nvcsw),
                 double(process.ru_nivcsw) };
    }
    SearchBenchUsage operator-(const SearchBenchUsage &o) const
    {
        return { processMs - o.processMs, mainMs - o.mainMs, waits - o.waits,
                 preempted - o.preempted };
    }
    SearchBenchUsage &operator+=(const SearchBenchUsage &o)
    {
        processMs += o.processMs;
        mainMs += o.mainMs;
        waits += o.waits;
        preempted += o.preempted;
        return *this;
    }
};

struct SearchBenchPane
{
    explicit SearchBenchPane(VKTProjectController *controller)
        : area(controller)
    {
        auto *content = new Platform::View;
        window.setContentView(content);
        window.resize(250, 600);
        area.view()->setParent(content);
        area.view()->setGeometry(0, 0, 250, 600);
        window.show();
        previewBenchPump([&] { return area.view()->isVisible(); });
        area.restoreStateWithData({ { u"SearchScope"_s, VKTSearchScopeDocuments } });
    }
    // Searches and waits for the results in the outline; the milliseconds it took.
    double search(const QString &string, bool useGrep)
    {
        area.changeUseGrep(useGrep);
        previewBenchPump([&] { return area.results().has_value(); });
        area.searchField()->setText(string);
        const SearchBenchUsage before = SearchBenchUsage::now();
        QElapsedTimer timer;
        timer.start();
        area.search();
        if (!searchBenchWait([&] { return area.results().has_value(); }, 120000))
            return -1;
        const double ms = timer.nsecsElapsed() / 1e6;
        used = SearchBenchUsage::now() - before;
        return ms;
    }
    // What the last search used.
    SearchBenchUsage used;
    // The pane goes after the window that shows its view.
    VKTProjectSearchArea area;
    Platform::Window window;
};

// The milliseconds the limit takes; \a found, when given, is set to the matches it counted.
double searchBenchLimitMs(const QStringList &texts, const QString &string, bool useGrep,
                          qint64 *foundOut = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    qint64 found = 0;
    // The search's engine reads \w, \b and case in Unicode terms (a word holds "é"); so does
    // the limit, or it matches other words than the search does.
    const QRegularExpression expression(string,
                                        QRegularExpression::MultilineOption
                                            | QRegularExpression::CaseInsensitiveOption
                                            | QRegularExpression::UseUnicodePropertiesOption);
    for (const QString &text : texts) {
        if (useGrep) {
            auto matches = expression.globalMatch(text);
            while (matches.hasNext()) {
                matches.next();
                ++found;
            }
            continue;
        }
        for (const QStringView line : QStringView(text).split(u'\n'))
            for (qsizetype at = line.indexOf(string, 0, Qt::CaseInsensitive); at >= 0;
                 at = line.indexOf(string, at + 1, Qt::CaseInsensitive))
                ++found;
    }
    benchmark::DoNotOptimize(found);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (foundOut)
        *foundOut = found;
    return ms;
}

// The milliseconds ICU (Platform::RegularExpression with IcuOnly, the pattern compiled as the
// search compiles it) takes to enumerate the matches of \a string over the texts alone.
double searchBenchEngineMs(const QStringList &texts, const QString &string, qint64 *foundOut)
{
    QElapsedTimer timer;
    timer.start();
    const Platform::RegularExpression expression(string,
                                                 Platform::RegularExpression::AnchorsMatchLines
                                                     | Platform::RegularExpression::CaseInsensitive
                                                     | Platform::RegularExpression::IcuOnly);
    qint64 found = 0;
    for (const QString &text : texts)
        expression.enumerateMatches(text, { 0, text.size() },
                                    [&found](const Platform::RegularExpressionMatch &) {
                                        ++found;
                                        return true;
                                    });
    const double ms = timer.nsecsElapsed() / 1e6;
    *foundOut = found;
    return ms;
}

// The research-scale project, made on first use and closed by main(); the first search over it
// is the cold one (no table cached), before the texts are read for the limits.
std::unique_ptr<SearchBenchProject> searchBenchProjectHeld;
double searchBenchColdMs = -1;

SearchBenchProject *searchBenchProject()
{
    std::unique_ptr<SearchBenchProject> &project = searchBenchProjectHeld;
    if (!project) {
        project = std::make_unique<SearchBenchProject>();
        if (project->controller) {
            SearchBenchPane pane(project->controller.get());
            searchBenchColdMs = pane.search(SearchBenchProject::halfWord(), false);
            project->readTexts();
        }
    }
    return project->controller && !project->texts.isEmpty() ? project.get() : nullptr;
}

void BM_ProjectSearch(benchmark::State &state)
{
    SearchBenchProject *project = searchBenchProject();
    if (!project) {
        state.SkipWithError("no project");
        return;
    }
    // 0: the literal. 1: \b\w+ung\b; the generated words of the texts never hold "ung", so
    // every text is passed over by the text all matches must hold, and no engine runs.
    // 2: the same form ending in the last three letters of the literal, which the texts hold
    // (PCRE2 runs in every line that holds them).
    const bool useGrep = state.range(0) != 0;
    const QString string = state.range(0) == 2
        ? u"\\b\\w+"_s + SearchBenchProject::halfWord().right(3) + u"\\b"_s
        : useGrep ? u"\\b\\w+ung\\b"_s
                  : SearchBenchProject::halfWord();
    SearchBenchPane pane(project->controller.get());
    pane.search(string, useGrep);
    double total = 0;
    double limit = 0;
    qint64 limitFound = 0;
    double engine = 0;
    qint64 engineFound = 0;
    int runs = 0;
    SearchBenchUsage usage;
    for (auto _ : state) {
        const double ms = pane.search(string, useGrep);
        if (ms < 0) {
            state.SkipWithError("no results");
            return;
        }
        total += ms;
        usage += pane.used;
        limit += searchBenchLimitMs(project->texts, string, useGrep, &limitFound);
        if (useGrep)
            engine += searchBenchEngineMs(project->texts, string, &engineFound);
        ++runs;
    }
    state.SetLabel(QString(u"\""_s + string + u"\""_s).toStdString());
    state.counters["ms"] = total / runs;
    if (!useGrep)
        state.counters["cold_ms"] = searchBenchColdMs;
    state.counters["limit_ms"] = limit / runs;
    state.counters["ratio"] = limit > 0 ? total / limit : 0;
    state.counters["goal_ratio"] = useGrep ? 2.0 : 3.0;
    // Where the search's time went: the processor time of all its threads and of the main
    // thread alone, and how often a thread waited (for another thread) or lost its core.
    state.counters["cpu_ms"] = usage.processMs / runs;
    state.counters["main_cpu_ms"] = usage.mainMs / runs;
    state.counters["waits"] = usage.waits / runs;
    state.counters["preempted"] = usage.preempted / runs;
    state.counters["results"] = pane.area.results() ? double(pane.area.results()->size()) : 0;
    qint64 hits = 0;
    for (const VKTSearchResult &result : pane.area.results().value_or(QList<VKTSearchResult>()))
        hits += result.locations().size();
    state.counters["hits"] = double(hits);
    // What the limit matched: as many matches as the search has hits when both match the same.
    state.counters["limit_hits"] = double(limitFound);
    if (useGrep) {
        // The search's own engine over the same texts, reported beside the goal's limit.
        state.counters["engine_ms"] = engine / runs;
        state.counters["engine_hits"] = double(engineFound);
        state.counters["engine_ratio"] = engine > 0 ? total / engine : 0;
    }
}
BENCHMARK(BM_ProjectSearch)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("regex")
    ->Name("BM_ProjectSearch_Literal_or_Regex")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_ProjectSearch_Outline(benchmark::State &state)
{
    SearchBenchProject *project = searchBenchProject();
    if (!project) {
        state.SkipWithError("no project");
        return;
    }
    SearchBenchPane pane(project->controller.get());
    if (pane.search(project->twentyWord, false) < 0 || pane.area.results()->size() != 1000) {
        state.SkipWithError("not 1,000 results");
        return;
    }
    VKTOutlineView *outline = pane.area.outlineView();
    double reload = 0;
    double pageMax = 0;
    double pageTotal = 0;
    qint64 pages = 0;
    quint64 computed = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        outline->reloadOutline();
        outline->expandItem(nullptr, true);
        outline->viewport()->grab();
        reload = timer.nsecsElapsed() / 1e6;
        rows = outline->numberOfRows();
        const quint64 before = pane.area.snippetComputations();
        QScrollBar *bar = outline->verticalScrollBar();
        bar->setValue(0);
        qint64 shown = 0;
        while (true) {
            QElapsedTimer step;
            step.start();
            bar->setValue(bar->value() + bar->pageStep());
            outline->viewport()->grab();
            const double ms = step.nsecsElapsed() / 1e6;
            pageMax = std::max(pageMax, ms);
            pageTotal += ms;
            ++pages;
            shown += outline->rowsInRect(outline->visibleRect()).length;
            // The snippets asked for arrive between the steps, as they would while reading.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (bar->value() >= bar->maximum())
                break;
        }
        previewBenchPump([&] { return false; }, 200);
        computed = pane.area.snippetComputations() - before;
        benchmark::DoNotOptimize(shown);
    }
    state.SetLabel(QString(u"\""_s + project->twentyWord + u"\""_s).toStdString());
    state.counters["reload_ms"] = reload;
    state.counters["goal_reload_ms"] = 100;
    state.counters["page_ms"] = pages ? pageTotal / pages : 0;
    state.counters["page_max_ms"] = pageMax;
    state.counters["goal_page_ms"] = 16;
    state.counters["rows"] = double(rows);
    state.counters["computed"] = double(computed);
    // Every hit row was shown once on the way down: one snippet each, never more.
    state.counters["computed_per_row"] = rows > 1000 ? double(computed) / double(rows - 1000) : 0;
}
BENCHMARK(BM_ProjectSearch_Outline)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ProjectSearch_ActionWait(benchmark::State &state)
{
    SearchBenchProject *project = searchBenchProject();
    if (!project) {
        state.SkipWithError("no project");
        return;
    }
    SearchBenchPane pane(project->controller.get());
    pane.search(SearchBenchProject::halfWord(), false);
    double waited = 0;
    double stopped = 0;
    qsizetype stoppedRunning = 0;
    for (auto _ : state) {
        pane.area.searchField()->setText(SearchBenchProject::halfWord());
        pane.area.search();
        previewBenchPump([] { return false; }, 100);
        QElapsedTimer timer;
        timer.start();
        std::atomic<qint64> ran { -1 };
        project->controller->backgroundOperationQueue().addOperationWithBlock(
            [&ran, &timer] { ran = timer.nsecsElapsed(); });
        previewBenchPump([&] { return ran >= 0 && pane.area.results().has_value(); }, 120000);
        waited = ran / 1e6;

        // A second search 50 ms into the first: how long the first goes on (its operation on the
        // queue still running) after the second was started.
        pane.area.search();
        previewBenchPump([] { return false; }, 50);
        QList<std::shared_ptr<Platform::Operation>> running;
        for (const auto &operation : project->controller->backgroundOperationQueue().operations())
            if (operation->isExecuting())
                running.append(operation);
        QElapsedTimer second;
        second.start();
        pane.area.search();
        // The main thread keeps turning: a slice may wait for the main context.
        for (const auto &operation : std::as_const(running))
            while (!operation->isFinished() && second.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
        stopped = second.nsecsElapsed() / 1e6;
        stoppedRunning = running.size();
        previewBenchPump([&] { return pane.area.results().has_value(); }, 120000);
    }
    state.counters["ms"] = waited;
    state.counters["goal_ms"] = 200;
    state.counters["first_stop_ms"] = stopped;
    state.counters["goal_first_stop_ms"] = 20;
    state.counters["running_at_second"] = double(stoppedRunning);
}
BENCHMARK(BM_ProjectSearch_ActionWait)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ProjectSearch_Scope(benchmark::State &state)
{
    SearchBenchProject *project = searchBenchProject();
    if (!project) {
        state.SkipWithError("no project");
        return;
    }
    // Three global filters, each of the codes of a group of 3,000, overlapping in 1,000 codes.
    Platform::ManagedObjectContext &context = *project->controller->managedObjectContext();
    QList<VKTTag *> tags;
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(context, VKTTag::entityName()))
        if (auto *tag = dynamic_cast<VKTTag *>(object))
            tags.append(tag);
    std::sort(tags.begin(), tags.end(),
              [](const VKTTag *a, const VKTTag *b) { return a->name() < b->name(); });
    QList<VKTEntityFilterPointer> filters;
    QList<VKTEntityGroup *> groups;
    for (int i = 0; i < 3 && tags.size() >= 5000; ++i) {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(&context);
        group->setName(u"Filter %1"_s.arg(i));
        group->setItemEntityTypeValue(8);
        group->setIncludedTags(tags.mid(i * 1000, 3000));
        groups.append(group);
        filters.append(VKTEntityFilter::make({ group }, VKTResultTypeWithItemEntityType(8),
                                             VKTEntityFilterModeAny));
    }
    context.processPendingChanges();
    project->controller->setGlobalFilters(filters);
    SearchBenchPane pane(project->controller.get());
    double total = 0;
    qint64 entities = 0;
    int runs = 0;
    double first = -1;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        entities = pane.area.entitiesForSearchScope(VKTSearchScopeWholeProject).size();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (first < 0)
            first = ms;
        total += ms;
        ++runs;
    }
    state.counters["ms"] = total / runs;
    // The first call of a run reads the objects not loaded yet; the later ones find them loaded.
    state.counters["first_ms"] = first;
    state.counters["later_ms"] = runs > 1 ? (total - first) / (runs - 1) : 0;
    state.counters["goal_ms"] = 100;
    state.counters["filters"] = double(pane.area.concreteEntityFilters().size());
    state.counters["entities"] = double(entities);
    project->controller->setGlobalFilters({});
    for (VKTEntityGroup *group : std::as_const(groups))
        context.deleteObject(group);
    context.processPendingChanges();
}
BENCHMARK(BM_ProjectSearch_Scope)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + u"/previews-bench-home-XXXXXX"_s);
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(variable, home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Platform::AnimationContext::setDurationScale(0);
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    benchmark::Initialize(&argc, argv);
    {
        PreviewBenchProject project;
        if (!project.controller || !project.longMemo || !project.shortMemo)
            return 1;
        sharedPreviewProject = &project;
        benchmark::RunSpecifiedBenchmarks();
        // The last snippet run may still read through the main context: the queue is waited
        // for with the main thread running, before the project goes.
        if (searchBenchProjectHeld && searchBenchProjectHeld->controller)
            searchBenchProjectHeld->controller->backgroundOperationQueue()
                .waitUntilAllOperationsAreFinished(Platform::RunLoopMode::Default);
        searchBenchProjectHeld.reset();
        sharedPreviewProject = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
