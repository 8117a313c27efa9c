// A long plain-text document in the text document editor, offscreen: 5,000,000 characters of
// prose in a few hundred paragraphs, made as the import of a plain text makes its page (one span a
// line) and opened through the editor's maker in a window.
// - First screen: from the maker until the view shows text. Beside it the limit: the same markup
//   loaded by a plain QWebEngineView until it shows text. Goal: ratio ≤ 3.
// - Codable: from the maker until a point on the first screen has a character and a passage
//   selected there is the editor's selection, of exactly that range, and Add Coding applies to
//   it (while the page may still load the rest). Limit as above. Goal: ratio ≤ 5. "loading" says
//   how many iterations were codable before the page's load had ended.
// - Scrolling: the opened document scrolled to its end and back to its top; each scroll timed
//   until the page has reported the new view port. Beside it the limit: one event turn. Goal:
//   under 16 ms a scroll.
// - Find keys: a word typed key by key into the find bar of the opened document, each key timed
//   until the bar shows its count and the current match is drawn. Beside it the limit: one pass
//   of a plain QString::indexOf over the text for the first letter's every match. Goal: under
//   16 ms a key.
// Both views are grabbed the same way to tell a painted screen ("shows text": dark pixels in the
// picture of the engine's widget), so the grabbing costs both sides alike.

#include "BenchProjectStores.h"
#include "BenchShownEditor.h"
#include "BenchWebViewMain.h"

#include "Areas/VKTAreaHost.h"
#include "Conversion/VKTTextImportHelper.h"
#include "EditingActions/VKTPlainTextPage.h"
#include "EditorsUI/VKTEditorsUI.h"
#include "EditorsUI/VKTTextDocumentEditorArea.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/WebView.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/Foundation/Range.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "PreviewsUI/VKTFindPanel.h"
#include "PreviewsUI/VKTFindSearchField.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTQueryModelHooks.h"
#include "TextViewUI/VKTTextView.h"
#include "TextViewUI/VKTTextWebView.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// How long a 5 MB text may take to any state the benchmarks wait for.
constexpr int longTextPatience = 600000;

// Prose to build the long text from: the licence texts every system carries, then the
// documentation's plain texts, each cut into its paragraphs (lines joined, white space
// collapsed).
QStringList proseParagraphs()
{
    QStringList paragraphs;
    const QRegularExpression blankLine(u"\\n[ \\t]*\\n"_s);
    const QRegularExpression space(u"\\s+"_s);
    auto take = [&](const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QString text = QString::fromUtf8(file.readAll());
        // Text files only: no NUL, nothing that is not UTF-8.
        if (text.contains(QChar(0)) || text.contains(QChar::ReplacementCharacter))
            return;
        for (QString paragraph : text.split(blankLine)) {
            paragraph = paragraph.replace(space, u" "_s).trimmed();
            // Prose, not headings or tables.
            if (paragraph.size() >= 200)
                paragraphs.append(paragraph);
        }
    };
    for (const char *folder : { "/usr/share/common-licenses", "/usr/share/doc" }) {
        QDirIterator files(QString::fromLatin1(folder), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext() && paragraphs.size() < 4000) {
            const QString path = files.next();
            if (path.endsWith(u".gz"_s) || path.endsWith(u".html"_s)
                || QFileInfo(path).size() > 400000)
                continue;
            take(path);
        }
    }
    if (paragraphs.isEmpty())
        paragraphs.append(
            u"It was a long day and we talked about the work, the town and the people "
            "who came by in the evenings, and of the harvest that was late that "
            "year because of the rain."_s);
    return paragraphs;
}

// \a characters of prose in paragraphs of 6,000 to 22,000 characters (a few hundred of them at
// 5,000,000), separated by blank lines as a plain text file has them.
QString longText(qsizetype characters)
{
    static const QStringList prose = proseParagraphs();
    QString text;
    text.reserve(characters + 30000);
    int next = 0;
    for (int paragraph = 0; text.size() < characters; ++paragraph) {
        const qsizetype length = 6000 + (paragraph * 7919) % 16000;
        const qsizetype start = text.size();
        while (text.size() - start < length)
            text += prose.at(next++ % prose.size()) + u' ';
        text.chop(1);
        text += u"\n\n"_s;
    }
    text.truncate(characters);
    return text;
}

// Whether a picture shows text: dark pixels in its upper half.
bool showsText(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    int dark = 0;
    for (int y = 0; y < image.height() / 2; y += 2) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2) {
            if (qGray(line[x]) < 96 && ++dark > 50)
                return true;
        }
    }
    return false;
}

// A plain-text document of \a characters in a project of its own, stored as the import stores
// it (the page of its lines, converted, with its table), with \a quotations coded passages
// spread evenly over it.
struct LongDocument
{
    LongDocument(qsizetype characters, int quotations)
        : characters(characters)
        , quotations(quotations)
    { }

    qsizetype characters;
    int quotations;
    BenchProjectStores stores;
    std::shared_ptr<BenchProject> project = std::make_shared<BenchProject>();
    VKTDocument *document = nullptr;
    QByteArray markup;

    bool build()
    {
        if (document)
            return true;
        if (!stores.open())
            return false;
        const QString page = VKTPlainTextPage::pageWithPlainText(
            longText(characters), VKTPlainTextPage::Kind::TextDocument);
        VKTTextImportHelper helper;
        if (!helper.createTextLookupTableForContentData(page.toUtf8(), true, &markup))
            return false;
        const auto dom = Platform::DOM::HTMLParser::parseDocument(QString::fromUtf8(markup));
        const std::shared_ptr<VKTHTMLLookupTable> table = VKTHTMLLookupTable::tableWithLUTData(
            VKTLookupTablePageData::pageDataForDocument(*dom));

        VKTManagedObjectContext *context = stores.project.get();
        auto *owner = VKTProject::insertInManagedObjectContext(context);
        owner->setName(u"Long"_s);
        auto *user = VKTUser::insertInManagedObjectContext(context);
        user->setName(u"Editor"_s);
        owner->setCurrentUser(user);
        VKTRelation::createDefaultRelationsForManagedObjectContext(context);
        document = VKTDocument::insertInManagedObjectContext(context);
        document->setNumberValue(1);
        document->setName(u"Long text"_s);
        document->setRendererType(VKTRendererTypeText);
        document->setProject(owner);
        auto *medium = VKTMedium::insertInManagedObjectContext(context);
        medium->setName(u"Long text.txt"_s);
        medium->setContentHandle(VKTContentHandle::contentHandleWithData(
            markup, QString(), u"com.tavrel.qhtml2"_s, stores.library.get()));
        document->setMedium(medium);
        auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(context);
        metadatum->setName(VKTMediumMetadatumNameTextLookupTable);
        metadatum->setMedium(medium);
        metadatum->setContentHandle(VKTContentHandle::contentHandleWithData(
            Platform::KeyedArchiver::archivedDataWithRootObject(
                QVariant::fromValue(Platform::CodingPtr(table)), false),
            QString(), u"public.data"_s, stores.library.get()));
        auto *layer = VKTLayer::insertInManagedObjectContext(context);
        layer->setDocument(document);
        QList<VKTTag *> tags;
        for (int c = 0; c < 50 && quotations > 0; ++c) {
            auto *code = VKTTag::insertInManagedObjectContext(context);
            code->setName(u"Code %1"_s.arg(c));
            tags.append(code);
        }
        const quint64 length = quint64(table->string().size());
        for (int q = 0; q < quotations; ++q) {
            auto *quotation = VKTQuotation::insertInManagedObjectContext(context);
            quotation->setLayer(layer);
            quotation->setNumberValue(quint64(q + 1));
            const quint64 location = length / quint64(quotations) * quint64(q) + 5;
            const auto locator = VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(
                VKTNaturalRangeMake(location, 30), *table);
            quotation->setLocatorObject(locator.get());
            auto *link = VKTTagQuotationLink::insertInManagedObjectContext(context);
            link->setSource(tags.at(q % tags.size()));
            link->setTarget(quotation);
        }
        context->processPendingChanges();
        VKTEditorsUI::install();
        return true;
    }

    VKTTextDocumentEditorArea *makeEditor() const
    {
        const VKTEditorAreas::DocumentEditorMaker *maker
            = VKTEditorAreas::documentEditorMaker(VKTRendererTypeText);
        Platform::Error error;
        return maker
            ? qobject_cast<VKTTextDocumentEditorArea *>((*maker)(document, project.get(), &error))
            : nullptr;
    }
};

LongDocument *&fiveMillion()
{
    static LongDocument *document = nullptr;
    return document;
}

LongDocument *builtFiveMillion()
{
    if (!fiveMillion())
        fiveMillion() = new LongDocument(5'000'000, 0);
    return fiveMillion()->build() ? fiveMillion() : nullptr;
}

LongDocument *&oneMillion()
{
    static LongDocument *document = nullptr;
    return document;
}

bool firstScreenShown(VKTTextDocumentEditorArea *editor)
{
    VKTTextView *view = editor ? editor->textView() : nullptr;
    return view && view->textWebView() && showsText(view->textWebView()->grabImage());
}

// Add Coding (Ctrl+J) as the menu asks the editor whether it applies.
class AddCodingItem : public Platform::UserInterfaceItem
{
public:
    QString action() const override { return u"assignTags:"_s; }
};

// A point on the first screen has a character, and a passage selected there is the editor's
// selection, of exactly that range of the whole text, which Add Coding takes: the page may still
// be loading the rest.
bool codable(VKTTextDocumentEditorArea *editor)
{
    VKTTextView *view = editor ? editor->textView() : nullptr;
    if (!view || !editor->lookupTable() || !view->textWebView()->hasCurrentGeometry())
        return false;
    const quint64 location = view->textWebView()->naturalLocationForPoint(Platform::Point(120, 60));
    if (location == quint64(Platform::NotFound))
        return false;
    const VKTNaturalRange selected = VKTNaturalRangeMake(location, 40);
    view->setSelectedRange(selected);
    QCoreApplication::processEvents();
    const VKTLocatorPtr locator = editor->temporarySelectionLocator();
    const auto *text = dynamic_cast<const VKTTextLocator *>(locator.get());
    AddCodingItem addCoding;
    return editor->hasTemporarySelection() && text && text->naturalRange() == selected
        && editor->validateUserInterfaceItem(addCoding);
}

// The whole text loaded, and codable.
bool opened(VKTTextDocumentEditorArea *editor)
{
    return editor && editor->hasLoadedText() && codable(editor);
}

// The limit: the same markup in a plain QWebEngineView, read from a file, until it shows text.
qint64 plainFirstPaint(const QByteArray &markup)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(u"long.html"_s);
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(markup) != markup.size())
            return 0;
    }
    QWebEngineView view;
    view.resize(800, 700);
    view.show();
    QElapsedTimer timer;
    timer.start();
    view.load(QUrl::fromLocalFile(path));
    if (!benchPumpUntil([&] { return showsText(view.grab().toImage()); }, longTextPatience))
        return 0;
    const qint64 elapsed = timer.nsecsElapsed();
    view.setUrl(QUrl(u"about:blank"_s));
    QCoreApplication::processEvents();
    return elapsed;
}

void openLong(benchmark::State &state, LongDocument *document,
              const std::function<bool(VKTTextDocumentEditorArea *)> &reached, double goal)
{
    if (!document) {
        state.SkipWithError("the document was not made");
        return;
    }
    qint64 openTotal = 0;
    qint64 makerTotal = 0;
    qint64 limitTotal = 0;
    int whileLoading = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            VKTTextDocumentEditorArea *made = document->makeEditor();
            // The maker's share: reading the document's lookup table and checking it.
            makerTotal += timer.nsecsElapsed();
            ShownEditor shown(made);
            if (!benchPumpUntil([&] { return reached(shown.editor); }, longTextPatience)) {
                state.SkipWithError("the state was not reached");
                return;
            }
            const qint64 open = timer.nsecsElapsed();
            state.SetIterationTime(double(open) / 1e9);
            openTotal += open;
            if (shown.editor->textView()->textWebView()->loadingOfficialContent())
                ++whileLoading;
        }
        const qint64 limit = plainFirstPaint(document->markup);
        if (!limit) {
            state.SkipWithError("the plain view showed nothing");
            return;
        }
        limitTotal += limit;
    }
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["ms"] = double(openTotal) / 1e6 / iterations;
    state.counters["maker_ms"] = double(makerTotal) / 1e6 / iterations;
    state.counters["limit_ms"] = double(limitTotal) / 1e6 / iterations;
    state.counters["ratio"] = limitTotal > 0 ? double(openTotal) / double(limitTotal) : 0.0;
    state.counters["goal_ratio"] = goal;
    state.counters["characters"] = double(document->characters);
    state.counters["loading"] = whileLoading;
}

void BM_LargeText_FirstScreen(benchmark::State &state)
{
    openLong(state, builtFiveMillion(), firstScreenShown, 3);
}
BENCHMARK(BM_LargeText_FirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LargeText_Codable(benchmark::State &state)
{
    openLong(state, builtFiveMillion(), codable, 5);
}
BENCHMARK(BM_LargeText_Codable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// 1,000,000 characters with 2,000 quotations, opened: the whole text loaded (its quotations
// placed with it) and its first screen codable. Goal: ratio ≤ 3.
void BM_LargeText_OpenMillionTwoThousandQuotations(benchmark::State &state)
{
    if (!oneMillion())
        oneMillion() = new LongDocument(1'000'000, 2'000);
    openLong(state, oneMillion()->build() ? oneMillion() : nullptr, opened, 3);
}
BENCHMARK(BM_LargeText_OpenMillionTwoThousandQuotations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The opened 5,000,000 characters scrolled to the end and back, each scroll until the page has
// reported its view port there.
void BM_LargeText_ScrollToEndAndBack(benchmark::State &state)
{
    LongDocument *document = builtFiveMillion();
    if (!document) {
        state.SkipWithError("the document was not made");
        return;
    }
    ShownEditor shown(document->makeEditor());
    if (!benchPumpUntil([&] { return opened(shown.editor); }, longTextPatience)) {
        state.SkipWithError("not opened");
        return;
    }
    VKTTextWebView *web = shown.editor->textView()->textWebView();
    qint64 scrollTotal = 0;
    qint64 limitTotal = 0;
    qint64 worst = 0;
    int scrolls = 0;
    for (auto _ : state) {
        for (const bool toEnd : { true, false }) {
            const double bottom
                = web->documentBounds().size.height - web->viewPortBounds().size.height;
            const double target = toEnd ? bottom : 0;
            QElapsedTimer timer;
            timer.start();
            web->scrollToPoint(Platform::Point(0, target));
            if (!benchPumpUntil(
                    [&] { return std::abs(web->viewPortBounds().origin.y - target) < 1; }, 10000)) {
                state.SkipWithError("the page did not scroll");
                return;
            }
            shown.editor->view()->repaint();
            const qint64 elapsed = timer.nsecsElapsed();
            scrollTotal += elapsed;
            worst = std::max(worst, elapsed);
            ++scrolls;
            timer.restart();
            QCoreApplication::processEvents();
            limitTotal += timer.nsecsElapsed();
        }
    }
    state.counters["ms_per_scroll"] = double(scrollTotal) / 1e6 / std::max(1, scrolls);
    state.counters["worst_ms"] = double(worst) / 1e6;
    state.counters["limit_ms"] = double(limitTotal) / 1e6 / std::max(1, scrolls);
    state.counters["goal_ms"] = 16;
}
BENCHMARK(BM_LargeText_ScrollToEndAndBack)->Unit(benchmark::kMillisecond)->Iterations(5);

// The opened 5,000,000 characters: "software" typed into the find bar, one key at a time.
void BM_LargeText_FindKeys(benchmark::State &state)
{
    LongDocument *document = builtFiveMillion();
    if (!document) {
        state.SkipWithError("the document was not made");
        return;
    }
    ShownEditor shown(document->makeEditor());
    if (!benchPumpUntil([&] { return opened(shown.editor); }, longTextPatience)) {
        state.SkipWithError("not opened");
        return;
    }
    VKTTextDocumentEditorArea *editor = shown.editor;
    editor->showFindPanel(nullptr);
    QLineEdit *field = editor->findPanel() ? editor->findPanel()->searchField() : nullptr;
    if (!field) {
        state.SkipWithError("no find bar");
        return;
    }
    const QString word = u"software"_s;
    const QString text = editor->lookupTable()->string();
    qint64 keyTotal = 0;
    qint64 worst = 0;
    qint64 limitTotal = 0;
    int keys = 0;
    qint64 matches = 0;
    for (auto _ : state) {
        field->clear();
        for (const QChar letter : word) {
            QElapsedTimer timer;
            timer.start();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(field, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(field, &release);
            if (!benchPumpUntil(
                    [&] {
                        return editor->findStatusText().endsWith(
                                   u"/%1"_s.arg(editor->findLocatorCount()))
                            && !editor->updateViewInvocation()->isPending();
                    },
                    10000)) {
                state.SkipWithError("the find bar showed no count");
                return;
            }
            shown.editor->view()->repaint();
            const qint64 elapsed = timer.nsecsElapsed();
            keyTotal += elapsed;
            worst = std::max(worst, elapsed);
            ++keys;
        }
        matches = editor->findLocatorCount();
        QElapsedTimer timer;
        timer.start();
        qsizetype found = 0;
        for (qsizetype at = text.indexOf(word.left(1), 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(word.left(1), at + 1, Qt::CaseInsensitive))
            ++found;
        benchmark::DoNotOptimize(found);
        limitTotal += timer.nsecsElapsed();
    }
    const double rounds = double(std::max<int64_t>(1, state.iterations()));
    state.counters["ms_per_key"] = double(keyTotal) / 1e6 / std::max(1, keys);
    state.counters["worst_ms"] = double(worst) / 1e6;
    state.counters["limit_ms"] = double(limitTotal) / 1e6 / rounds;
    state.counters["goal_ms"] = 16;
    state.counters["matches"] = double(matches);
}
BENCHMARK(BM_LargeText_FindKeys)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runWebViewBenchmarks(argc, argv, u"large-text-bench"_s, [] {
        for (LongDocument *document : { fiveMillion(), oneMillion() }) {
            if (document)
                QDir(document->stores.folder.path()).removeRecursively();
        }
    });
}
