// The bridge and the text web view on one shared page: loads and their blocks, lookup tables
// from the master copy (the same page data as the native producer's fixtures, the same tree as
// the native parse), module calls, the console, the isolation of the document's own scripts,
// navigation, the context menu, the cover of a disabled view and the abstract.

#include "TextViewUI/VKTTextWebView.h"
#include "PageListing.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "TextView/VKTNativeDocument.h"
#include "TextView/VKTNativeTextLoader.h"
#include "TextView/VKTTextStyleInfo.h"
#include "TextViewUI/VKTTextWebViewDelegate.h"
#include "TextViewUI/VKTWebViewSynchronousLoader.h"

#include "LongPages.h"
#include "TestSupport/DOMListing.h"
#include "TestSupport/TavrelTest.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFocusEvent>
#include <QJsonDocument>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

using namespace Qt::StringLiterals;
using NavigationType = Platform::WebView::NavigationType;
using Platform::Rect;

namespace {

constexpr std::chrono::seconds pageBound(30);
// A page of tens of thousands of paragraphs is measured whole in about ten seconds on an idle
// machine, and in several times that while a whole run starts its suites beside it.
constexpr std::chrono::seconds longPageBound(120);

class RecordingTextWebView : public VKTTextWebView
{
public:
    void webViewDidGenerateTextLUTData(const QJsonObject &data) override
    {
        ++generated;
        lastData = data;
        VKTTextWebView::webViewDidGenerateTextLUTData(data);
    }
    int generated = 0;
    QJsonObject lastData;
};

class RecordingLauncher : public Platform::WorkspaceLauncher
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
    bool startDetached(const QString &, const QStringList &) override { return false; }
    QList<QUrl> opened;
};

QString fixture(const QString &path)
{
    QFile file(TavrelTest::fixturesPath() + u'/' + path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

const QString pageListingScript = TavrelTest::pageDOMListingScript();

class VKTTextWebViewTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        s_view = new RecordingTextWebView;
        s_view->resize(600, 400);
        Platform::Workspace::setLauncher(&s_launcher);
    }
    static void TearDownTestSuite()
    {
        Platform::Workspace::setLauncher(nullptr);
        delete s_view;
        s_view = nullptr;
    }

protected:
    void SetUp() override
    {
        s_view->generated = 0;
        s_launcher.opened.clear();
        s_view->setContextMenuEnabled(false);
        s_view->setEnabled(true);
    }

    struct LoadResult
    {
        int completions = 0;
        int failures = 0;
        bool failureHadError = false;
    };

    // Starts loading \a html with its table, as an editor loads a text, and waits until the view
    // has a measurement: of the part loaded so far, or of the whole page once it has loaded.
    static bool startLoadingWithTable(const QString &html, VKTNativeTextLoader &native,
                                      int &completions)
    {
        if (!native.loadHTMLString(html))
            return false;
        s_view->loadHTMLStringInMainFrameWithLookupTable(
            html, QUrl(), native.lookupTable(), [&completions] { ++completions; },
            [](const Platform::Error &) {});
        return TavrelTest::processEventsUntil(
            [&] { return completions > 0 || s_view->hasCurrentGeometry(); }, pageBound);
    }

    // Loads and waits for the completion or failure (bounded).
    static LoadResult load(const QString &html, std::shared_ptr<VKTTextLookupTable> table = nullptr)
    {
        auto result = std::make_shared<LoadResult>();
        const auto completion = [result] { ++result->completions; };
        const auto failure = [result](const Platform::Error &error) {
            ++result->failures;
            result->failureHadError = !error.domain().isEmpty();
        };
        if (table)
            s_view->loadHTMLStringInMainFrameWithLookupTable(html, QUrl(), table, completion,
                                                             failure);
        else
            s_view->loadHTMLStringInMainFrame(html, QUrl(), completion, failure);
        TavrelTest::processEventsUntil([&] { return result->completions + result->failures > 0; },
                                       pageBound);
        return *result;
    }

    static QVariant evaluate(const QString &script)
    {
        bool answered = false;
        QVariant value;
        s_view->runScript(script, [&](const QVariant &v) {
            answered = true;
            value = v;
        });
        TavrelTest::processEventsUntil([&] { return answered; }, pageBound);
        EXPECT_TRUE(answered);
        return value;
    }

    static RecordingTextWebView *s_view;
    static RecordingLauncher s_launcher;
};

RecordingTextWebView *VKTTextWebViewTest::s_view = nullptr;
RecordingLauncher VKTTextWebViewTest::s_launcher;

TEST_F(VKTTextWebViewTest, LoadsCompleteOnceAndBuildTheirTable)
{
    // Two loads back to back: only the second's blocks run.
    int firstCalls = 0;
    s_view->loadHTMLStringInMainFrame(
        u"<body><p id=\"1\">first</p></body>"_s, QUrl(), [&] { ++firstCalls; },
        [&](const Platform::Error &) { ++firstCalls; });
    const LoadResult second = load(u"<body><p id=\"1\">second</p></body>"_s);
    EXPECT_EQ(second.completions, 1);
    EXPECT_EQ(firstCalls, 0);
    ASSERT_TRUE(s_view->lookupTable());
    EXPECT_EQ(s_view->lookupTable()->string(), u"second"_s);
    EXPECT_EQ(s_view->lookupTableType(), VKTTextLookupTableTypeHTML);
    EXPECT_TRUE(s_view->hasJavaScriptBeenInjected());

    // A given table is taken as it is: no page data is generated.
    const auto table = s_view->HTMLLookupTable();
    s_view->generated = 0;
    const LoadResult given = load(u"<body><p id=\"1\">second</p></body>"_s, table);
    EXPECT_EQ(given.completions, 1);
    EXPECT_EQ(s_view->generated, 0);
    EXPECT_EQ(s_view->lookupTable(), table);

    // A document whose table cannot be built fails once, without an error.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    const LoadResult refused = load(u"<body><p>no id</p></body>"_s);
    EXPECT_EQ(refused.completions, 0);
    EXPECT_EQ(refused.failures, 1);
    EXPECT_FALSE(refused.failureHadError);
    EXPECT_FALSE(s_view->lookupTable());
    const auto lines = sink.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto &line) {
        return line.message.contains(u"Failed to generate the text lookup table data"_s);
    }));
}

TEST_F(VKTTextWebViewTest, PageDataThroughTheBridgeIsTheNativeProducersFixture)
{
    for (const QString &name :
         { u"page-data-paragraphs"_s, u"page-data-table-list"_s, u"page-data-empty"_s }) {
        const QString html = fixture(u"Positions/%1.html"_s.arg(name));
        const QJsonObject expected
            = QJsonDocument::fromJson(fixture(u"Positions/%1.json"_s.arg(name)).toUtf8()).object();
        ASSERT_EQ(load(html).completions, 1) << name.toStdString();
        for (const QString &module :
             { VKTTextWebView::moduleLUTv2_1(), VKTTextWebView::moduleLUTv1() }) {
            s_view->generated = 0;
            s_view->callWebScriptMethod(u"generateLookupTableData"_s, module);
            EXPECT_EQ(s_view->generated, 1);
            EXPECT_EQ(s_view->lastData, expected)
                << name.toStdString() << " " << module.toStdString();
        }
        // The page shows the master copy's tree.
        const QStringList page = evaluate(pageListingScript).toString().split(u'\n');
        VKTNativeDocument prepared(html);
        prepared.makeEmptyDocumentWellFormedIfNeeded();
        prepared.normalizeBody();
        const QStringList nativeLines = TavrelTest::domListing(prepared.document());
        // The served copy carries its security policy as the head's first child.
        QStringList pageWithoutPolicy = page;
        pageWithoutPolicy.removeIf(
            [](const QString &line) { return line.contains(u"\"META\""_s); });
        QStringList nativeWithoutMeta = nativeLines;
        nativeWithoutMeta.removeIf(
            [](const QString &line) { return line.contains(u"\"META\""_s); });
        EXPECT_EQ(pageWithoutPolicy, nativeWithoutMeta) << name.toStdString();
    }
}

TEST_F(VKTTextWebViewTest, TextNodesOverTheEnginesLimitMatchAfterNormalising)
{
    const QString longText(70'000, u'x');
    const QString html = u"<body><p id=\"1\">%1</p></body>"_s.arg(longText);
    ASSERT_EQ(load(html).completions, 1);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return evaluate(u"document.getElementById('1').childNodes.length"_s).toInt() == 1; },
        pageBound));
    EXPECT_EQ(s_view->lookupTable()->string().size(), 70'000);
}

TEST_F(VKTTextWebViewTest, ModuleCallsConsoleAndMarkup)
{
    ASSERT_EQ(load(u"<body contenteditable=\"true\"><p id=\"1\">x</p></body>"_s).completions, 1);
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_FALSE(s_view->callWebScriptMethod(u"f"_s, u"VKT.Tavrel.Nowhere"_s, QJsonArray { 1 }));
    EXPECT_FALSE(s_view->callWebScriptMethod(u"noSuchFunction"_s, VKTTextWebView::moduleHTML()));
    EXPECT_EQ(s_view->callWebScriptMethod(u"hasContent"_s, VKTTextWebView::moduleHTML()),
              QJsonValue(true));
    evaluate(u"console.log('x'); 0"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            const auto lines = sink.lines();
            return std::any_of(lines.begin(), lines.end(), [](const auto &line) {
                return line.message == u"console.log: x"_s
                    && line.level == Platform::LogLevel::Info;
            });
        },
        pageBound));
    const auto lines = sink.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto &line) {
        return line.message
            == u"Failed to get moduleScriptObject for method: f, module: VKT.Tavrel.Nowhere, "
               "arguments: [1]"_s;
    }));
    EXPECT_FALSE(s_view->HTMLString().contains(u"contenteditable"_s));
    EXPECT_TRUE(s_view->HTMLString().contains(u"<p id=\"1\">x</p>"_s));
}

TEST_F(VKTTextWebViewTest, TheDocumentsOwnScriptsNeverReachTheProgram)
{
    ASSERT_EQ(
        load(u"<body><p id=\"1\">x</p><script>Native.webViewDidApplyTransformation("
             "{DOMRangeAfter: [1, 0, 0, 1, 0, 1], delta: 1});</script>"
             "<img id=\"2\" src=x onerror=\"Native.webViewDidApplyTransformation({delta: 2})\">"
             "</body>"_s)
            .completions,
        1);
    // Give a stray message every chance to arrive first.
    evaluate(u"0"_s);
    EXPECT_FALSE(s_view->transformationApplicationDidFinish());
    // The program's world does reach it.
    evaluate(
        u"Native.webViewDidApplyTransformation({DOMRangeAfter: [1, 0, 0, 1, 0, 1], delta: 1}); 0"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return s_view->transformationApplicationDidFinish(); }, pageBound));
    EXPECT_EQ(s_view->transformationDelta(), 1);
}

TEST_F(VKTTextWebViewTest, NavigationFollowsOnlyTheProgramsOwnLoad)
{
    ASSERT_EQ(load(u"<body><p id=\"1\">x</p></body>"_s).completions, 1);
    const QUrl own = s_view->documentURL(s_view->loadGeneration());
    const struct
    {
        const char *name;
        QUrl url;
        NavigationType type;
        bool used;
        bool opened;
    } cases[] = {
        { "about:blank", QUrl(u"about:blank"_s), NavigationType::Other, true, false },
        { "a clicked https link", QUrl(u"https://example.invalid/"_s), NavigationType::LinkClicked,
          false, true },
        { "a clicked http link", QUrl(u"http://example.invalid/"_s), NavigationType::LinkClicked,
          false, true },
        { "a clicked file link", QUrl(u"file:///etc/hosts"_s), NavigationType::LinkClicked, false,
          false },
        { "another scheme", QUrl(u"ftp://example.invalid/"_s), NavigationType::LinkClicked, false,
          false },
        { "a reload", own, NavigationType::Reload, false, false },
        { "a form", QUrl(u"https://example.invalid/"_s), NavigationType::FormSubmitted, false,
          false },
        { "our URL by another navigation", own, NavigationType::Other, false, false },
        { "a typed https URL", QUrl(u"https://example.invalid/"_s), NavigationType::Typed, false,
          false },
    };
    for (const auto &c : cases) {
        s_launcher.opened.clear();
        EXPECT_EQ(s_view->decidePolicyForNavigation(c.url, c.type), c.used) << c.name;
        EXPECT_EQ(s_launcher.opened.size(), c.opened ? 1 : 0) << c.name;
    }
    // While the program's own load runs, its URL is used.
    s_view->loadHTMLStringInMainFrame(u"<body></body>"_s, QUrl(), {}, {});
    EXPECT_TRUE(s_view->decidePolicyForNavigation(s_view->documentURL(s_view->loadGeneration()),
                                                  NavigationType::Typed));
    EXPECT_FALSE(s_view->decidePolicyForNavigation(own, NavigationType::Typed));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !s_view->loadingOfficialContent(); },
                                               pageBound));
}

TEST(VKTWebView, MajorEngineVersionFromTheUserAgent)
{
    const struct
    {
        const char *userAgent;
        int major;
    } cases[] = {
        { "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/102.0",
          537 },
        { "Mozilla/5.0 AppleWebKit/605.1.15", 605 },
        { "Mozilla/5.0 (X11; Linux x86_64) Gecko/20100101", -1 },
        { "AppleWebKit/", -1 },
        { "", -1 },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(VKTWebView::majorAppleWebKitVersionOfUserAgent(QString::fromLatin1(c.userAgent)),
                  c.major)
            << c.userAgent;
    }
    const int major = VKTWebView::majorAppleWebKitVersion();
    EXPECT_GT(major, 0);
    EXPECT_EQ(VKTWebView::majorAppleWebKitVersion(), major);
}

TEST_F(VKTTextWebViewTest, MenuCoverAndAbstract)
{
    EXPECT_FALSE(s_view->contextMenu());
    s_view->setContextMenuEnabled(true);
    const auto menu = s_view->contextMenu();
    ASSERT_TRUE(menu);
    QStringList items;
    for (QAction *action : menu->actions())
        items.append(action->isSeparator() ? u"-"_s
                                           : action->text() + u' ' + action->data().toString());
    EXPECT_EQ(items,
              (QStringList { u"Copy copy:"_s, u"Cut cut:"_s, u"Paste paste:"_s, u"-"_s,
                             u"Insert Timestamp insertTimestamp:"_s }));

    s_view->setEnabled(false);
    QWidget *cover = s_view->disabledOverlayView();
    s_view->setEnabled(false);
    EXPECT_EQ(s_view->disabledOverlayView(), cover);
    EXPECT_EQ(s_view->findChildren<QWidget *>(u"VKTTextWebViewDisabledOverlay"_s).size(), 1);
    EXPECT_FALSE(s_view->isContentEditable());
    EXPECT_EQ(cover->geometry(), s_view->rect());
    s_view->setEnabled(true);
    EXPECT_FALSE(s_view->disabledOverlayView());

    // The selection locator keeps nothing.
    ASSERT_EQ(load(u"<body><p id=\"1\">abc</p></body>"_s).completions, 1);
    s_view->setSelectionLocator(VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(
        VKTNaturalRangeMake(0, 2), *s_view->HTMLLookupTable()));
    s_view->saveSelectionLocator();
    EXPECT_FALSE(s_view->selectionLocator());

    const struct
    {
        const char *name;
        QString text;
        qsizetype length;
    } cases[] = {
        { "250 characters", QString(250, u'a'), 100 },
        { "40 characters", QString(40, u'a'), 40 },
        { "a pair at 99 and 100", QString(99, u'a') + u"\U0001F600"_s + QString(20, u'b'), 99 },
        { "a pair ending at 100", QString(98, u'a') + u"\U0001F600"_s + QString(20, u'b'), 100 },
        { "a combining mark after 100", QString(100, u'a') + u"\u0301"_s + QString(20, u'b'), 99 },
    };
    for (const auto &c : cases) {
        ASSERT_EQ(load(u"<body><p id=\"1\">%1</p></body>"_s.arg(c.text)).completions, 1) << c.name;
        EXPECT_EQ(s_view->abstract().size(), c.length) << c.name;
        EXPECT_EQ(s_view->abstract(), c.text.left(c.length)) << c.name;
    }
}

} // namespace

namespace {

// Three paragraphs; the first wraps after five units. Ten pixels a unit, lines ten high.
const auto locatorDocument
    = u"<body><p id=\"1\">abcdefghij</p><p id=\"2\">klm</p><p id=\"3\">nopqrstu</p></body>"_s;

QJsonObject fakeSnapshot(quint64 generation, quint64 layout)
{
    const auto xs = [](std::initializer_list<double> values) {
        QJsonArray array;
        for (double v : values)
            array.append(v);
        return array;
    };
    return QJsonObject {
        { u"generation"_s, double(generation) },
        { u"layout"_s, double(layout) },
        { u"texts"_s,
          QJsonArray {
              QJsonArray { 1, 0,
                           QJsonArray { QJsonArray { 0, 10, 0, 50 }, QJsonArray { 10, 10, 5, 50 } },
                           xs({ 0, 10, 20, 30, 40, 0, 10, 20, 30, 40, 50 }) },
              QJsonArray { 2, 0, QJsonArray { QJsonArray { 30, 10, 0, 30 } },
                           xs({ 0, 10, 20, 30 }) },
              QJsonArray { 3, 0, QJsonArray { QJsonArray { 50, 10, 0, 80 } },
                           xs({ 0, 10, 20, 30, 40, 50, 60, 70, 80 }) },
          } },
    };
}

class VKTTextWebViewLocatorTest : public VKTTextWebViewTest
{
protected:
    void SetUp() override
    {
        VKTTextWebViewTest::SetUp();
        ASSERT_EQ(load(locatorDocument).completions, 1);
        ASSERT_TRUE(
            TavrelTest::processEventsUntil([] { return s_view->hasCurrentGeometry(); }, pageBound));
        s_view->takeGeometrySnapshot(
            fakeSnapshot(s_view->loadGeneration(), s_view->layoutGeneration()));
        s_view->setContentEditable(true);
    }
};

TEST_F(VKTTextWebViewLocatorTest, TheRealPageMeasuresItsCarets)
{
    ASSERT_EQ(load(u"<body><p id=\"1\">abc</p></body>"_s).completions, 1);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([] { return s_view->hasCurrentGeometry(); }, pageBound));
    const Rect first = s_view->rectForNaturalLocation(0, 1);
    const Rect second = s_view->rectForNaturalLocation(1, 1);
    EXPECT_GT(first.size.height, 0);
    EXPECT_EQ(first.size.width, 0);
    EXPECT_GT(second.origin.x, first.origin.x);
    EXPECT_EQ(s_view->naturalLocationForPoint(Platform::Point(second.origin.x + 1, second.midY())),
              1u);
}

TEST_F(VKTTextWebViewLocatorTest, CaretsLinesAndPoints)
{
    bool wrap = false;
    // At the wrap (5) of an editable view: upstream is the end of the upper line.
    EXPECT_EQ(s_view->rectForNaturalLocation(5, 0, &wrap), Rect(50, 0, 0, 10));
    EXPECT_TRUE(wrap);
    EXPECT_EQ(s_view->naturalRangeForLineContainingNaturalLocation(5, 0),
              VKTNaturalRangeMake(0, 5));
    EXPECT_EQ(s_view->rectForNaturalLocation(5, 1, &wrap), Rect(0, 10, 0, 10));
    EXPECT_EQ(s_view->naturalRangeForLineContainingNaturalLocation(5, 1),
              VKTNaturalRangeMake(5, 5));
    // Either edge of the lower caret is downstream; above it upstream.
    EXPECT_EQ(s_view->affinityForNaturalLocation(5, Platform::Point(0, 10)), 1u);
    EXPECT_EQ(s_view->affinityForNaturalLocation(5, Platform::Point(0, 20)), 1u);
    EXPECT_EQ(s_view->affinityForNaturalLocation(5, Platform::Point(50, 5)), 0u);
    // Location 0 starts its line without measuring.
    EXPECT_EQ(s_view->naturalRangeForLineContainingNaturalLocation(0, 0),
              VKTNaturalRangeMake(0, 5));
    // An empty range has one caret of width 0; a longer one its line parts.
    EXPECT_EQ(s_view->selectionRectsForNaturalRange(VKTNaturalRangeMake(3, 0), 1),
              (QList<Rect> { Rect(30, 0, 0, 10) }));
    EXPECT_EQ(s_view->selectionRectsForNaturalRange(VKTNaturalRangeMake(3, 4), 1),
              (QList<Rect> { Rect(30, 0, 20, 10), Rect(0, 10, 20, 10) }));
    EXPECT_EQ(s_view->naturalLocationForPoint(Platform::Point(12, 33)), 12u);
    EXPECT_EQ(s_view->naturalLocationForPoint(Platform::Point(500, 55)), 23u);
    EXPECT_EQ(s_view->textForNaturalRange(VKTNaturalRangeMake(11, 3)), u"klm"_s);

    // A view that is not editable shows the wrap's caret on the lower line and reports none.
    s_view->setContentEditable(false);
    EXPECT_EQ(s_view->rectForNaturalLocation(5, 0, &wrap), Rect(0, 10, 0, 10));
    EXPECT_FALSE(wrap);
}

TEST_F(VKTTextWebViewLocatorTest, VerticalMovesKeepTheirColumn)
{
    s_view->prepareForMoveUpOrDownFromNaturalLocation(4, 1);
    EXPECT_EQ(s_view->firstXForMoveUpOrDown(), 40);
    const quint64 second = s_view->naturalLocationBelowNaturalLocation(4, 1);
    EXPECT_EQ(second, 9u);
    const quint64 shortLine = s_view->naturalLocationBelowNaturalLocation(second, 1);
    EXPECT_EQ(shortLine, 14u); // the end of "klm", nearest to 40
    EXPECT_EQ(s_view->naturalLocationBelowNaturalLocation(shortLine, 1), 19u); // back at 40
    EXPECT_EQ(s_view->naturalLocationBelowNaturalLocation(19, 1), 23u); // the last line: the end
    s_view->prepareForMoveUpOrDownFromNaturalLocation(2, 1);
    EXPECT_EQ(s_view->naturalLocationAboveNaturalLocation(2, 1), 0u); // up from the first line
}

TEST_F(VKTTextWebViewLocatorTest, NoGeometryWithoutACurrentMeasurement)
{
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    s_view->resetGeometries();
    EXPECT_FALSE(s_view->geometryForHTMLRange(VKTHTMLRangeMakeNone()));
    EXPECT_FALSE(s_view->geometriesForRanges());
    const auto lines = sink.lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last().message, u"invalid range"_s);

    ASSERT_TRUE(s_view->geometryForNaturalLocation(3));
    // A measurement of an older layout is dropped; a new layout has none until measured.
    s_view->takeGeometrySnapshot(
        fakeSnapshot(s_view->loadGeneration(), s_view->layoutGeneration() - 1));
    EXPECT_TRUE(s_view->hasCurrentGeometry());
    s_view->setTextSizeMultiplier(1.0);
    EXPECT_FALSE(s_view->hasCurrentGeometry());
    EXPECT_EQ(s_view->rectForNaturalLocation(3, 1), Rect());
    EXPECT_EQ(s_view->naturalLocationForPoint(Platform::Point(12, 5)), quint64(Platform::NotFound));
    EXPECT_TRUE(
        VKTNaturalRangeEqualsNone(s_view->naturalRangeForLineContainingNaturalLocation(3, 1)));
    EXPECT_EQ(s_view->naturalLocationBelowNaturalLocation(3, 1), quint64(Platform::NotFound));
    // A stored range past the text is brought into it, not refused.
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([] { return s_view->hasCurrentGeometry(); }, pageBound));
    EXPECT_TRUE(s_view->geometryForNaturalRange(VKTNaturalRangeMake(20, 100)));
}

// The measured lines of the fixture (0–10, 10–20, 30–40, 50–60) and a picture from 25 to 48:
// no page ends inside either, and the page after a cut begins at the line that was cut.
TEST_F(VKTTextWebViewLocatorTest, PagesAreCutAboveTheMeasuredLinesAndPictures)
{
    QJsonObject snapshot = fakeSnapshot(s_view->loadGeneration(), s_view->layoutGeneration());
    snapshot.insert(u"boxes"_s, QJsonArray { QJsonArray { 25, 48 } });
    snapshot.insert(u"contentHeight"_s, 60.3);
    s_view->takeGeometrySnapshot(snapshot);
    const double documentHeight = s_view->documentBounds().size.height;
    ASSERT_GT(documentHeight, 61);

    Platform::Range range(0, 0);
    ASSERT_TRUE(s_view->knowsPageRange(&range, 35, 200));
    ASSERT_EQ(s_view->clientRectVerticalExtents().size(), 5);
    // The edge at 35 cuts the picture (25–48) and the line 30–40: the page ends at the
    // picture's top. The next edge, 60, cuts nothing.
    ASSERT_GE(range.length, 3);
    EXPECT_EQ(range.location, 1);
    EXPECT_EQ(range.length, s_view->pageRects().size());
    EXPECT_EQ(s_view->rectForPage(1), Rect(0, 0, 200, 25));
    EXPECT_EQ(s_view->rectForPage(2), Rect(0, 25, 200, 35));
    EXPECT_EQ(s_view->rectForPage(3).origin.y, 60);
    EXPECT_EQ(s_view->rectForPage(range.length).maxY(), documentHeight);
    EXPECT_EQ(s_view->rectForPage(0), Rect());
    EXPECT_EQ(s_view->rectForPage(range.length + 1), Rect());
    EXPECT_FLOAT_EQ(s_view->contentHeight(), 60.3f);

    // The extents a line crosses, between two indexes of the list.
    const auto crossing = s_view->clientRectVerticalExtentsIntersectingHorizontalLine(35, 0, 4);
    ASSERT_TRUE(crossing);
    ASSERT_EQ(crossing->size(), 2);
    EXPECT_TRUE(crossing->at(0).isEqualToExtent(VKTVerticalExtent(25, 48)));
    EXPECT_TRUE(crossing->at(1).isEqualToExtent(VKTVerticalExtent(30, 40)));
    EXPECT_FALSE(s_view->clientRectVerticalExtentsIntersectingHorizontalLine(35, 3, 2));
    EXPECT_FALSE(s_view->clientRectVerticalExtentsIntersectingHorizontalLine(35, 5, 9));

    // No page height: no pages.
    ASSERT_TRUE(s_view->knowsPageRange(&range, 0, 200));
    EXPECT_EQ(range, Platform::Range(1, 0));

    // Without a measurement of the current layout the page gives no rectangles: plain slices.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    s_view->setTextSizeMultiplier(1.0);
    ASSERT_FALSE(s_view->hasCurrentGeometry());
    ASSERT_TRUE(s_view->knowsPageRange(&range, 35, 200));
    EXPECT_TRUE(s_view->clientRectVerticalExtents().isEmpty());
    EXPECT_EQ(s_view->rectForPage(1), Rect(0, 0, 200, 35));
    EXPECT_EQ(s_view->rectForPage(2), Rect(0, 35, 200, 35));
    const auto lines = sink.lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last().message, u"Unable to get client rects"_s);
}

// A plain text's paragraph of lines, served a line a block, is laid out as it would be as one
// inline paragraph: every line box of every line (wrapped lines, leading spaces, the line after
// an empty one) in the same place (a title on one line keeps the paragraph inline).
TEST_F(VKTTextWebViewTest, AParagraphOfLinesIsLaidOutTheSameALineABlock)
{
    QString wrapped;
    for (int i = 0; i < 30; ++i)
        wrapped += u"words of a long line that wraps "_s;
    const QString page = u"<body id=\"0\" style=\"white-space: pre-wrap;\"><p id=\"1\">"
                         "<span id=\"2\"%1>first line</span><br id=\"3\"><span id=\"4\">%2</span>"
                         "<br id=\"5\"><span id=\"6\"></span><br id=\"7\"><span id=\"8\">  after "
                         "the empty line </span><br id=\"9\"><span id=\"10\">last</span></p>"
                         "</body>"_s;
    const auto lineBoxes = [&](const QString &attribute) {
        if (load(page.arg(attribute, wrapped)).completions != 1)
            return QString();
        return evaluate(u"(function () { var out = [], range = document.createRange();"
                        " document.querySelectorAll('p > span').forEach(function (span) {"
                        "  if (!span.firstChild) return;"
                        "  range.selectNodeContents(span.firstChild);"
                        "  Array.prototype.forEach.call(range.getClientRects(), function (r) {"
                        "   out.push([span.id, r.left, r.top, r.right, r.bottom]); }); });"
                        " out.push(document.body.scrollHeight);"
                        " return JSON.stringify(out); })()"_s)
            .toString();
    };
    const QString inlined = lineBoxes(u" title=\"kept inline\""_s);
    ASSERT_EQ(evaluate(u"getComputedStyle(document.getElementById('4')).display"_s).toString(),
              u"inline"_s);
    const QString blocks = lineBoxes(QString());
    ASSERT_EQ(evaluate(u"getComputedStyle(document.getElementById('4')).display"_s).toString(),
              u"block"_s);
    ASSERT_GT(QJsonDocument::fromJson(inlined.toUtf8()).array().size(), 10);
    EXPECT_EQ(blocks, inlined);
}

// A plain text's paragraph of a line longer than the 16,384 units a node may have when measured
// unit by unit: measured by its lines, it has geometry (before, it had none, so nothing in it
// could be selected or coded), each boundary where the page draws it.
TEST_F(VKTTextWebViewTest, ALongPlainLineIsMeasuredByItsLines)
{
    QString line;
    while (line.size() < 40000)
        line += u"the interview went on about the harvest and the town "_s;
    ASSERT_EQ(load(u"<body id=\"0\" style=\"white-space: pre-wrap;\"><p id=\"1\"><span id=\"2\">"
                   "first</span><br id=\"3\"><span id=\"4\">%1</span><br id=\"5\"><span id=\"6\">"
                   "last</span></p></body>"_s.arg(line))
                  .completions,
              1);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([] { return s_view->hasWholeGeometry(); }, pageBound));
    // The page's own left of a few units of the long line.
    const QVariant answer
        = evaluate(u"(function () { var node = document.getElementById('4').firstChild, out = [];"
                   " var range = document.createRange();"
                   " [0, 1000, 20001, 39990].forEach(function (k) {"
                   "  range.setStart(node, k); range.setEnd(node, k + 1);"
                   "  var box = range.getBoundingClientRect();"
                   "  out.push([box.left + window.scrollX, box.top + window.scrollY]); });"
                   " return JSON.stringify(out); })()"_s);
    const QJsonArray boxes = QJsonDocument::fromJson(answer.toString().toUtf8()).array();
    ASSERT_EQ(boxes.size(), 4);
    const int units[] = { 0, 1000, 20001, 39990 };
    // "first" and its line break come before the long line.
    const quint64 start = 6;
    for (int i = 0; i < 4; ++i) {
        const Rect caret = s_view->rectForNaturalLocation(start + quint64(units[i]), 1);
        ASSERT_GT(caret.size.height, 0) << "unit " << units[i];
        EXPECT_NEAR(caret.origin.x, boxes.at(i).toArray().at(0).toDouble(), 0.5) << units[i];
        EXPECT_NEAR(caret.origin.y, boxes.at(i).toArray().at(1).toDouble(), caret.size.height)
            << units[i];
    }
    const auto selection
        = s_view->selectionRectsForNaturalRange(VKTNaturalRangeMake(start + 19000, 2000), 1);
    ASSERT_TRUE(selection);
    EXPECT_FALSE(selection->isEmpty());
}

// A paragraph of plain text is measured from its lines and the advances of its words, not by
// asking the page for the box of every unit, and every boundary is where the page's own box
// of the unit puts it: across wrapped lines, kerning pairs and a bold run. Text with letter
// spacing is measured unit by unit, as before.
TEST_F(VKTTextWebViewTest, PlainTextIsMeasuredByItsLinesWhereThePageWouldPutIt)
{
    QString plain;
    for (int i = 0; i < 12; ++i)
        plain
            += u"AVAT To. Wave yields WA Yo, caf\u00e9 notes from week %1 of the study. "_s.arg(i);
    const QString spaced = u"spaced out words"_s;
    ASSERT_EQ(load(u"<body><p id=\"1\"><span id=\"2\">%1</span><b id=\"3\">bold Type AV</b></p>"
                   "<p id=\"4\" style=\"letter-spacing: 2px\">%2</p></body>"_s.arg(plain, spaced))
                  .completions,
              1);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([] { return s_view->hasCurrentGeometry(); }, pageBound));
    // Count the unit boxes of a new measurement.
    evaluate(u"window.unitBoxes = 0; window.unitBoxOf = Range.prototype.getBoundingClientRect;"
             "Range.prototype.getBoundingClientRect = function () {"
             " ++window.unitBoxes; return window.unitBoxOf.call(this); }; ''"_s);
    s_view->setTextSizeMultiplier(1.0);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([] { return s_view->hasCurrentGeometry(); }, pageBound));
    const int boxes = evaluate(u"Range.prototype.getBoundingClientRect = window.unitBoxOf;"
                               "window.unitBoxes"_s)
                          .toInt();
    const qsizetype units = plain.size() + 12 + spaced.size();
    EXPECT_GE(boxes, spaced.size()) << "the spaced paragraph, unit by unit";
    EXPECT_LT(boxes, units / 4);

    // The page's own left of every unit, in order: the plain paragraph with its bold run, then
    // the spaced one.
    const QVariant answer
        = evaluate(u"(function () { var out = [], range = document.createRange();"
                   " var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);"
                   " for (var node = walker.nextNode(); node; node = walker.nextNode())"
                   "  for (var k = 0; k < node.data.length; ++k) {"
                   "   range.setStart(node, k); range.setEnd(node, k + 1);"
                   "   out.push(range.getBoundingClientRect().left + window.scrollX); }"
                   " return JSON.stringify(out); })()"_s);
    const QJsonArray lefts = QJsonDocument::fromJson(answer.toString().toUtf8()).array();
    ASSERT_EQ(lefts.size(), units);
    // The natural text has a paragraph break between the two paragraphs.
    double worst = 0;
    for (qsizetype i = 0; i < units; ++i) {
        const quint64 location = quint64(i < plain.size() + 12 ? i : i + 1);
        const Rect caret = s_view->rectForNaturalLocation(location, 1);
        ASSERT_GT(caret.size.height, 0) << "unit " << i;
        worst = std::max(worst, std::abs(caret.origin.x - lefts.at(i).toDouble()));
    }
    EXPECT_LT(worst, 0.3) << "the page's boxes and the measured boundaries";

    // Measures again, counting the page's boxes of single units the measurement asks for: a text
    // measured by its lines asks for few. Then the page's own box of the last unit but one of the
    // element \a id and the measured caret at \a location must agree.
    const auto expectMeasuredByLinesWhereThePageDrawsIt = [&](const QString &prelude,
                                                              const char *id, quint64 location) {
        evaluate(
            prelude
            + u"window.unitBoxes = 0; window.unitBoxOf = Range.prototype.getBoundingClientRect;"
              "Range.prototype.getBoundingClientRect = function () {"
              " ++window.unitBoxes; return window.unitBoxOf.call(this); }; ''"_s);
        s_view->setTextSizeMultiplier(1.0);
        ASSERT_TRUE(
            TavrelTest::processEventsUntil([] { return s_view->hasCurrentGeometry(); }, pageBound));
        EXPECT_LT(evaluate(u"Range.prototype.getBoundingClientRect = window.unitBoxOf;"
                           "window.unitBoxes"_s)
                      .toInt(),
                  plain.size() / 4)
            << id;
        const QVariant page = evaluate(
            u"(function () { var node = document.getElementById('%1').firstChild;"
            " var range = document.createRange(); range.setStart(node, node.data.length - 2);"
            " range.setEnd(node, node.data.length - 1);"
            " return String(range.getBoundingClientRect().left + window.scrollX); })()"_s.arg(
                QLatin1String(id)));
        EXPECT_NEAR(s_view->rectForNaturalLocation(location, 1).origin.x, page.toDouble(), 0.3)
            << id;
    };

    // A page of plain text keeps its spaces: its lines are measured by their boxes too.
    ASSERT_EQ(load(u"<body style=\"white-space: pre-wrap;\"><p id=\"1\"><span id=\"2\">%1</span>"
                   "</p></body>"_s.arg(plain))
                  .completions,
              1);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([] { return s_view->hasCurrentGeometry(); }, pageBound));
    expectMeasuredByLinesWhereThePageDrawsIt(QString(), "2", quint64(plain.size() - 2));

    // The style of an element measured last time changes: the next measurement reads it.
    ASSERT_EQ(load(u"<body><p id=\"1\">%1</p></body>"_s.arg(plain)).completions, 1);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([] { return s_view->hasCurrentGeometry(); }, pageBound));
    expectMeasuredByLinesWhereThePageDrawsIt(
        u"document.getElementById('1').style.fontSize = '31px';"_s, "1", quint64(plain.size() - 2));

    // Runs alike but for a rule of the document's own style sheet are each measured by their
    // lines, in their own font: a reading of the first run's style shared with the second
    // would send it unit by unit.
    ASSERT_EQ(load(u"<body><style>span + span { font-size: 23px }</style><p id=\"1\"><span "
                   u"id=\"2\">%1</span>"
                   "<span id=\"3\">%1</span></p></body>"_s.arg(plain))
                  .completions,
              1);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([] { return s_view->hasCurrentGeometry(); }, pageBound));
    expectMeasuredByLinesWhereThePageDrawsIt(QString(), "3", quint64(2 * plain.size() - 2));
}

// Every boundary the measurement reports is where the page's own box of that unit puts it, on
// the same line, whichever way the text was measured: fonts with kerning and ligatures, runs of
// another weight or style inside a line, breaks inside and between words, spaces the page keeps
// or collapses, other scripts and zoom levels.
TEST_F(VKTTextWebViewTest, MeasuredBoundariesAgreeWithThePagesOwnBoxes)
{
    QString sentence;
    for (int i = 0; i < 6; ++i)
        sentence
            += u"AVAT To. Wave yields WA Yo, office fluffy caf\u00e9 notes, week %1. "_s.arg(i);
    const auto span = [](const QString &text, const QString &style = {}, int id = 2) {
        return u"<span id=\"%1\" style=\"%2\">%3</span>"_s.arg(id).arg(style, text);
    };
    QString longWord;
    for (int i = 0; i < 60; ++i)
        longWord += u"abcdefghij"_s;
    const struct
    {
        const char *name;
        QString body;
        double zoom;
    } cases[] = {
        { "kerning and ligatures", span(sentence), 1 },
        { "sans serif", span(sentence, u"font-family: 'DejaVu Sans'"_s), 1 },
        { "monospace", span(sentence, u"font-family: monospace"_s), 1 },
        { "bold and italic runs inside a line",
          u"<span id=\"7\">Before </span><b id=\"9\">bold AVAT</b><span id=\"6\"> and </span>"
          "<i id=\"8\">italic fluffy To</i>%1"_s.arg(span(u", after. "_s + sentence, {}, 5)),
          1 },
        { "soft hyphens", span(QString(sentence).replace(u"yields"_s, u"yi\u00adelds"_s)), 1 },
        { "breaks at hyphens", span(QString(sentence).replace(u"Wave "_s, u"well-known-wave "_s)),
          1 },
        { "non-breaking spaces", span(QString(sentence).replace(u"To. "_s, u"To.\u00a0"_s)), 1 },
        { "tabs", span(QString(sentence).replace(u"To. "_s, u"To.\t"_s)), 1 },
        { "a line ending in a space", span(sentence) + u"<b id=\"9\">AV</b>"_s, 1 },
        { "a long word that breaks",
          span(u"Start %1 end of it all."_s.arg(longWord), u"overflow-wrap: anywhere"_s), 1 },
        { "a long word that overflows", span(u"Start %1 end of it all here."_s.arg(longWord)), 1 },
        { "right to left and mixed",
          span(u"Notes \u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd and more "_s + sentence),
          1 },
        { "emoji", span(QString(sentence).replace(u"Wave"_s, u"Wave \U0001F600"_s)), 1 },
        { "decomposed accents", span(QString(sentence).replace(u"caf\u00e9"_s, u"cafe\u0301"_s)),
          1 },
        { "zoomed in", span(sentence), 1.3 },
        { "zoomed out", span(sentence), 0.8 },
        { "an odd font size", span(sentence, u"font-size: 13.7px"_s), 1 },
        { "small capitals", span(sentence, u"font-variant: small-caps"_s), 1 },
        { "no kerning", span(sentence, u"font-kerning: none"_s), 1 },
        { "speed over legibility", span(sentence, u"text-rendering: optimizeSpeed"_s), 1 },
        { "kept spaces", span(sentence, u"white-space: pre-wrap"_s), 1 },
        { "kept spaces, zoomed in", span(sentence, u"white-space: pre-wrap"_s), 1.3 },
        { "kept spaces, two together",
          span(QString(sentence).replace(u"To. "_s, u"To.  "_s), u"white-space: pre-wrap"_s), 1 },
        { "kept spaces ending a run",
          span(sentence, u"white-space: pre-wrap"_s) + u"<b id=\"9\">AV</b>"_s, 1 },
        { "kept spaces, lines parted by breaks, one beginning and one ending in a space",
          span(u" "_s + sentence, u"white-space: pre-wrap"_s) + u"<br id=\"3\"/>"_s
              + span(sentence, u"white-space: pre-wrap"_s, 4) + u"<br id=\"5\"/>"_s
              + span(sentence.trimmed(), u"white-space: pre-wrap"_s, 6),
          1 },
        { "runs alike but for a style sheet's rule",
          u"<style>span + span { letter-spacing: 1px; font-weight: bold }</style>"_s
              + span(sentence) + span(sentence, {}, 3),
          1 },
    };
    // The page's own box of every unit of every measured text node against the snapshot the
    // measurement posts: the worst distance of a left, and the units on another line.
    const QString compare = uR"((function () {
        var snapshot = window.lastSnapshot, range = document.createRange();
        var worst = 0, wrongLines = [], compared = 0;
        // The snapshot's integers in 1/64 px: per node its id, index, line and boundary
        // counts, its lines, then its boundaries as distances from the one before.
        var numbers = snapshot.texts ? snapshot.texts.split(',').map(Number) : [], p = 0;
        var texts = [];
        while (p < numbers.length) {
            var text = [numbers[p], numbers[p + 1], [], []], lineCount = numbers[p + 2];
            var boundaryCount = numbers[p + 3], x = 0;
            p += 4;
            for (var l = 0; l < lineCount; ++l, p += 4) {
                text[2].push([numbers[p] / 64, numbers[p + 1] / 64, numbers[p + 2],
                              numbers[p + 3] / 64]);
            }
            for (var b = 0; b < boundaryCount; ++b)
                text[3].push((x += numbers[p++]) / 64);
            texts.push(text);
        }
        texts.forEach(function (text) {
            var node = document.getElementById(String(text[0])).childNodes[text[1]];
            var lines = text[2], xs = text[3];
            for (var k = 0; k < node.data.length; ++k) {
                range.setStart(node, k); range.setEnd(node, k + 1);
                var box = range.getBoundingClientRect(), parts = range.getClientRects();
                if (!box.width && !box.height) continue;
                // The first unit after a break at a soft hyphen also holds the hyphen.
                for (var p = 0; p < parts.length; ++p)
                    if (parts[p].width > 0 && parts[p].top > box.top + 0.5) box = parts[p];
                var line = 0;
                while (line + 1 < lines.length && lines[line + 1][2] <= k) ++line;
                var top = lines[line][0], height = lines[line][1];
                var middle = (box.top + box.bottom) / 2 + window.scrollY;
                if (middle < top || middle > top + height)
                    wrongLines.push(k);
                var d = Math.abs(xs[k] - (box.left + window.scrollX));
                if (d > worst) worst = d;
                ++compared;
            }
        });
        return JSON.stringify({ worst: worst, wrongLines: wrongLines.slice(0, 5), compared: compared });
    })())"_s;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(load(u"<body><p id=\"1\">%1</p></body>"_s.arg(c.body)).completions, 1);
        ASSERT_TRUE(
            TavrelTest::processEventsUntil([] { return s_view->hasCurrentGeometry(); }, pageBound));
        evaluate(u"window.lastSnapshot = null; window.hostPost = window.TavrelHost.post;"
                 "window.TavrelHost.post = function (name, data) {"
                 " if (name === 'geometrySnapshot') window.lastSnapshot = data;"
                 " return window.hostPost.apply(this, arguments); }; ''"_s);
        s_view->setTextSizeMultiplier(c.zoom == 1 ? 1.0001 : c.zoom);
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [] {
                return s_view->hasCurrentGeometry()
                    && evaluate(u"!!window.lastSnapshot"_s).toBool();
            },
            pageBound));
        const QJsonObject result
            = QJsonDocument::fromJson(evaluate(compare).toString().toUtf8()).object();
        EXPECT_GT(result.value(u"compared"_s).toInt(), 100);
        EXPECT_LE(result.value(u"worst"_s).toDouble(), 0.5);
        EXPECT_TRUE(result.value(u"wrongLines"_s).toArray().isEmpty())
            << QJsonDocument(result.value(u"wrongLines"_s).toArray()).toJson().toStdString();
    }
    s_view->setTextSizeMultiplier(1.0);
}

// The real page's measurement gives the body's height and a line for every line of text.
TEST_F(VKTTextWebViewTest, TheRealPageMeasuresItsLinesAndPicturesForPrinting)
{
    ASSERT_EQ(load(u"<body style=\"margin: 8px\"><p id=\"1\">abc</p>"
                   "<p id=\"2\"><img id=\"3\" style=\"width: 20px; height: 300px\"></p></body>"_s)
                  .completions,
              1);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([] { return s_view->hasCurrentGeometry(); }, pageBound));
    Platform::Range range;
    ASSERT_TRUE(s_view->knowsPageRange(&range, 100, 300));
    const QList<VKTVerticalExtent> &extents = s_view->clientRectVerticalExtents();
    ASSERT_EQ(extents.size(), 2); // the line of "abc" and the picture
    EXPECT_GT(extents.at(0).bottom(), extents.at(0).top());
    EXPECT_NEAR(extents.at(1).bottom() - extents.at(1).top(), 300, 0.5);
    EXPECT_GT(s_view->contentHeight(), 300);
    // The first page ends at the picture's top: it is taller than a page, so later pages cut it.
    EXPECT_NEAR(s_view->rectForPage(1).maxY(), extents.at(1).top(), 0.01);
}

// A long page is measured around its view port first and the rest in slices after it. Whatever
// is asked for before the rest has come (the far end, a point there after a scroll, a selection
// across the page) is waited for, and answered as the whole measurement answers it.
QString longDocument(int paragraphs)
{
    QString html = u"<body style=\"margin: 8px\">"_s;
    for (int p = 1; p <= paragraphs; ++p)
        html += u"<p id=\"%1\">Paragraph %1 of the long text, with words enough for a line.</p>"_s
                    .arg(p);
    return html + u"</body>"_s;
}

struct FarAnswers
{
    QList<Rect> end;
    QList<Rect> across;
    quint64 underLastLine = 0;
    bool operator==(const FarAnswers &) const = default;
};

FarAnswers farAnswers(VKTTextWebView *view)
{
    const quint64 max = view->lookupTable()->maxNaturalInsertionPointIndex();
    FarAnswers answers;
    answers.end = view->selectionRectsForNaturalRange(VKTNaturalRangeMake(max - 10, 10), 1)
                      .value_or(QList<Rect>());
    answers.across = view->selectionRectsForNaturalRange(VKTNaturalRangeMake(5, max - 20), 1)
                         .value_or(QList<Rect>());
    const Rect last = view->rectForNaturalLocation(max - 4, 1);
    answers.underLastLine
        = view->naturalLocationForPoint(Platform::Point(last.origin.x + 1, last.midY()));
    return answers;
}

// Runs \a ask once the first part of the next measurement has come, the rest not yet; false
// when none came.
bool whenFirstPartComes(VKTTextWebView *view, const std::function<void()> &ask)
{
    bool came = false;
    const auto connection = QObject::connect(view, &VKTTextWebView::geometryDidChange, [&] {
        if (came || !view->hasCurrentGeometry())
            return;
        came = true;
        EXPECT_FALSE(view->hasWholeGeometry());
    });
    TavrelTest::processEventsUntil([&] { return came; }, pageBound);
    QObject::disconnect(connection);
    if (came)
        ask();
    return came;
}

// A long document is served in two parts (its first blocks at once, the rest from another
// thread): the load completes once, after the rest, and the page holds the whole text in order,
// as the master copy does; a short one after it loads as before.
TEST_F(VKTTextWebViewTest, ALongDocumentServedInTwoPartsLoadsWhole)
{
    ASSERT_EQ(load(longDocument(3000)).completions, 1);
    EXPECT_EQ(evaluate(u"document.querySelectorAll('p').length + '|' + "
                       "document.body.lastElementChild.id + '|' + "
                       "document.getElementById('1500').textContent"_s)
                  .toString(),
              u"3000|3000|Paragraph 1500 of the long text, with words enough for a line."_s);
    ASSERT_EQ(load(u"<body><p id=\"1\">short</p></body>"_s).completions, 1);
    EXPECT_EQ(evaluate(u"document.body.textContent"_s).toString(), u"short"_s);
}

// A long paragraph of lines whose end (past the first part) makes it one no more: the first part
// serves it as lines, the copy of the whole does not, so the whole is served again and the page
// shows it as the master copy holds it, completing once.
TEST_F(VKTTextWebViewTest, ALongDocumentWhoseWholeCopyBeginsOtherwiseIsServedAgainWhole)
{
    QString html = u"<body><p id=\"1\">"_s;
    for (int i = 0; i < 3000; ++i) {
        if (i)
            html += u"<br id=\"%1\">"_s.arg(2 * i + 1);
        html += u"<span id=\"%1\">Line %2 of a paragraph of lines</span>"_s.arg(2 * i + 2).arg(i);
    }
    html += u"<b id=\"9000\">end</b></p></body>"_s;
    ASSERT_EQ(load(html).completions, 1);
    EXPECT_EQ(evaluate(u"document.querySelectorAll('p[data-vkt-lines]').length + '|' + "
                       "document.querySelectorAll('p > span').length + '|' + "
                       "document.querySelector('p').lastElementChild.textContent"_s)
                  .toString(),
              u"0|3000|end"_s);
}

class VKTTextWebViewLongPageTest : public VKTTextWebViewTest
{
protected:
    void SetUp() override
    {
        VKTTextWebViewTest::SetUp();
        ASSERT_EQ(load(longDocument(3000)).completions, 1);
        ASSERT_TRUE(
            TavrelTest::processEventsUntil([] { return s_view->hasWholeGeometry(); }, pageBound));
        whole = farAnswers(s_view);
        ASSERT_FALSE(whole.end.isEmpty());
        ASSERT_GT(whole.end[0].origin.y, 30000);
        ASSERT_GE(whole.across.size(), 3000);
        ASSERT_EQ(whole.underLastLine, s_view->lookupTable()->maxNaturalInsertionPointIndex() - 4);
    }
    void TearDown() override { s_view->scrollToPoint(Platform::Point(0, 0)); }

    FarAnswers whole;
};

TEST_F(VKTTextWebViewLongPageTest, FarTextAskedForBeforeItIsMeasuredIsWaitedFor)
{
    s_view->setTextSizeMultiplier(1.0);
    FarAnswers early;
    ASSERT_TRUE(whenFirstPartComes(s_view, [&] { early = farAnswers(s_view); }));
    EXPECT_EQ(early, whole);
    EXPECT_TRUE(s_view->hasWholeGeometry());
}

// While the page's report is handled the engine brings no other, so nothing can wait for the
// rest there: the far text has no geometry yet, and the end of the measurement announces the
// geometry again, which then answers.
TEST_F(VKTTextWebViewLongPageTest, FarTextAskedForWhileThePartIsHandledIsAnnouncedLater)
{
    s_view->setTextSizeMultiplier(1.0);
    int announced = 0;
    std::optional<FarAnswers> inHandler;
    const auto connection = QObject::connect(s_view, &VKTTextWebView::geometryDidChange, [&] {
        ++announced;
        if (!inHandler)
            inHandler = farAnswers(s_view);
    });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return announced == 2; }, pageBound));
    QObject::disconnect(connection);
    ASSERT_TRUE(inHandler);
    EXPECT_TRUE(inHandler->end.isEmpty());
    EXPECT_TRUE(inHandler->across.isEmpty());
    EXPECT_TRUE(s_view->hasWholeGeometry());
    EXPECT_EQ(farAnswers(s_view), whole);
}

TEST_F(VKTTextWebViewLongPageTest, ScrolledToTheEndThePartInViewAnswersFirst)
{
    s_view->scrollToPoint(Platform::Point(0, s_view->documentBounds().height()));
    const Rect viewPort = s_view->viewPortBounds();
    ASSERT_GT(viewPort.origin.y, 30000);
    const Platform::Point top(viewPort.origin.x + 20, viewPort.origin.y + 5);
    const quint64 atTop = s_view->naturalLocationForPoint(top);
    const auto selection
        = s_view->selectionRectsForNaturalRange(VKTNaturalRangeMake(atTop, 100), 1);
    ASSERT_TRUE(selection && !selection->isEmpty());

    s_view->setTextSizeMultiplier(1.0);
    ASSERT_TRUE(whenFirstPartComes(s_view, [&] {
        // Answered from the part around the view port, without waiting for the rest.
        EXPECT_EQ(s_view->naturalLocationForPoint(top), atTop);
        EXPECT_EQ(s_view->selectionRectsForNaturalRange(VKTNaturalRangeMake(atTop, 100), 1),
                  selection);
        EXPECT_FALSE(s_view->hasWholeGeometry());
        EXPECT_EQ(farAnswers(s_view), whole);
    }));
}

// A caret moved to text no part holds yet (Ctrl+End) has its text measured out of turn: its
// rectangle, the one the whole measurement gives, comes before the rest of the page. It waited
// for every slice (about ten seconds at 5,000,000 characters, the program held meanwhile). A
// place past the first slice is reached by the second one, which the page answers after the
// place: that slice is dropped and asked for again past it, and the page is measured whole
// without a gap or a node twice.
TEST_F(VKTTextWebViewLongPageTest, AFarCaretIsMeasuredOutOfTurn)
{
    const quint64 max = s_view->lookupTable()->maxNaturalInsertionPointIndex();
    const auto forget
        = qScopeGuard([] { s_view->setNaturalRangeMeasuredFirst(VKTNaturalRangeMakeNone()); });
    for (const quint64 place : { max - 4, max * 55 / 100 }) {
        SCOPED_TRACE(place);
        const Rect caret = s_view->rectForNaturalLocation(place, 1);
        ASSERT_NE(caret, Rect());
        // The band alone first: a selection already there would be measured with it.
        s_view->setNaturalRangeMeasuredFirst(VKTNaturalRangeMakeNone());
        s_view->setTextSizeMultiplier(1.0);
        ASSERT_TRUE(whenFirstPartComes(s_view, [&] {
            s_view->setNaturalRangeMeasuredFirst(VKTNaturalRangeMake(place, 0));
            EXPECT_EQ(s_view->rectForNaturalLocation(place, 1), caret);
            EXPECT_FALSE(s_view->hasWholeGeometry()) << "the caret waited for the whole page";
        }));
        // The slices go on past the place and the whole page answers as before.
        ASSERT_TRUE(
            TavrelTest::processEventsUntil([] { return s_view->hasWholeGeometry(); }, pageBound));
        EXPECT_EQ(farAnswers(s_view), whole);
    }
}

TEST_F(VKTTextWebViewLongPageTest, AnEditNearTheStartMovesTheFarTextItIsAskedFor)
{
    // Text enough for a few more lines in the first paragraph.
    QString words;
    for (int i = 0; i < 60; ++i)
        words += u"word "_s;
    bool edited = false;
    s_view->transformNaturalRange(
        VKTNaturalRangeMake(3, 0), words, [&](VKTEncodedDOMRange, qint64) { edited = true; },
        [] { ADD_FAILURE(); });
    ASSERT_TRUE(edited);
    FarAnswers after;
    ASSERT_TRUE(whenFirstPartComes(s_view, [&] { after = farAnswers(s_view); }));
    ASSERT_EQ(after.end.size(), whole.end.size());
    EXPECT_GT(after.end[0].origin.y, whole.end[0].origin.y + 30);
    EXPECT_EQ(after.end[0].size, whole.end[0].size);

    // The edited layout measured again, waited for whole, answers the same.
    s_view->setTextSizeMultiplier(1.0);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([] { return s_view->hasWholeGeometry(); }, pageBound));
    EXPECT_EQ(farAnswers(s_view), after);
}

} // namespace

namespace {

// A long page is measured as far as it has settled while the rest still loads: points and
// passages on its first screen answer at once with offsets into the whole text (each point at
// a line's left edge lands on the first character of that line), the same as the whole page's
// measurement answers once the load has ended; a point below the settled text answers nothing
// until then, never a place elsewhere. Three shapes: a plain text's paragraph of lines, with
// and without the top margin the text editor gives its page (given before the part is measured,
// so the end of the load moves nothing), and a page of paragraphs.
TEST_F(VKTTextWebViewTest, ALongPageLoadingAnswersItsFirstScreenWithTheWholeTextsOffsets)
{
    struct Shape
    {
        const char *name;
        QString html;
        bool topMargin; // the text editor's margin above the text, given at the end of a load
    };
    QString paragraphs = u"<body>"_s;
    for (int i = 0; i < 50000; ++i)
        paragraphs
            += u"<p id=\"%1\">Paragraph %2 of a long page of short paragraphs.</p>"_s.arg(i + 1)
                   .arg(i, 5, 10, QChar(u'0'));
    const Shape shapes[] = { { "lines", TavrelTest::paragraphOfLines(50000), false },
                             { "lines, a top margin", TavrelTest::paragraphOfLines(50000), true },
                             { "paragraphs", paragraphs + u"</body>"_s, false } };
    const auto noMargin = qScopeGuard([] { s_view->setShouldAddMarginTopWhitespaceOnLoad(false); });
    // The left edge of the text is at 8 (the body's margin).
    const QList<Platform::Point> points { { 8.5, 12 },  { 8.5, 45 },  { 8.5, 130 },
                                          { 8.5, 260 }, { 8.5, 390 }, { 200, 60 } };
    const Platform::Point below(8.5, 200000);
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        s_view->setShouldAddMarginTopWhitespaceOnLoad(shape.topMargin);
        VKTNativeTextLoader native;
        int completions = 0;
        ASSERT_TRUE(startLoadingWithTable(shape.html, native, completions));
        ASSERT_EQ(completions, 0) << "the page was not measured while it loaded";
        ASSERT_TRUE(s_view->loadingOfficialContent());
        const auto table = s_view->lookupTable();
        QList<quint64> early;
        for (const Platform::Point &point : points) {
            const quint64 location = s_view->naturalLocationForPoint(point);
            ASSERT_NE(location, quint64(Platform::NotFound)) << point.y;
            // At a line's left edge: the first character of a word that begins the line.
            if (point.x < 20) {
                const QString around = table->substringWithNaturalRange(
                    VKTNaturalRangeMake(location == 0 ? 0 : location - 1, location == 0 ? 1 : 2));
                EXPECT_TRUE(around.back().isLetterOrNumber()) << point.y;
                EXPECT_TRUE(location == 0 || !around.front().isLetterOrNumber()) << point.y;
            }
            early.append(location);
        }
        const auto passage = [] {
            return s_view->selectionRectsForNaturalRange(VKTNaturalRangeMake(30, 200), 1)
                .value_or(QList<Rect>());
        };
        const QList<Rect> earlyPassage = passage();
        EXPECT_FALSE(earlyPassage.isEmpty());
        EXPECT_EQ(s_view->naturalLocationForPoint(below), quint64(Platform::NotFound));
        EXPECT_TRUE(s_view->loadingOfficialContent());

        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return completions > 0 && s_view->hasWholeGeometry(); }, longPageBound));
        QList<quint64> whole;
        for (const Platform::Point &point : points)
            whole.append(s_view->naturalLocationForPoint(point));
        EXPECT_EQ(whole, early);
        EXPECT_EQ(passage(), earlyPassage);
        EXPECT_NE(s_view->naturalLocationForPoint(below), quint64(Platform::NotFound));
    }
}

// Whatever a long page holds, a point its loading part answers is the place the whole page's
// measurement gives it, and a passage has the same rectangles: characters written as entities,
// pairs of surrogates, words written right to left, inline elements, a first paragraph longer
// than the page's parser keeps in one text node, a style sheet that comes last and restyles
// the text above it. Points the part does not answer wait for the load.
TEST_F(VKTTextWebViewTest, ALoadingPartAnswersWhatTheWholePageAnswers)
{
    struct Shape
    {
        const char *name;
        QString html;
        bool measuredWhileLoading;
    };
    const auto page
        = [](const QString &first, const QString &paragraph, const QString &last) -> QString {
        QString html = u"<body>"_s + first;
        for (int i = 0; i < 40000; ++i)
            html += QString(paragraph)
                        .replace(u"%1"_s, QString::number(4 * i + 10))
                        .replace(u"%2"_s, QString::number(4 * i + 11))
                        .replace(u"%4"_s, QString::number(4 * i + 12))
                        .replace(u"%5"_s, QString::number(4 * i + 13))
                        .replace(u"%3"_s, u"%1"_s.arg(i, 5, 10, QChar(u'0')));
        return html + last + u"</body>"_s;
    };
    QString longFirst = u"<p id=\"1\">"_s;
    while (longFirst.size() < 100000)
        longFirst += u"a long first paragraph of words "_s;
    longFirst += u"</p>"_s;
    const Shape shapes[] = {
        { "entities and surrogate pairs",
          page({},
               u"<p id=\"%1\">Caf&eacute; &amp; th&eacute; \U0001F600 x&#x1F600;y "
               "na\u00EFve &lt;%3&gt; and more words to wrap the line.</p>"_s,
               {}),
          true },
        { "right to left words",
          page({},
               u"<p id=\"%1\">Line %3 with \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD "
               "and \u0645\u0631\u062D\u0628\u0627 inside its words.</p>"_s,
               {}),
          true },
        { "inline elements",
          page({},
               u"<p id=\"%1\"><span id=\"%2\">Line %3 with </span><b id=\"%4\">bold "
               "words</b><span id=\"%5\"> and more after.</span></p>"_s,
               {}),
          true },
        { "a first paragraph the parser splits",
          page(longFirst, u"<p id=\"%1\">Paragraph %3 after it.</p>"_s, {}), false },
        { "a style sheet last",
          page({}, u"<p id=\"%1\">Paragraph %3 of a page restyled by its end.</p>"_s,
               u"<style>p { font-size: 31px; margin-left: 40px; }</style>"_s),
          false },
    };
    QList<Platform::Point> points;
    for (double y = 4; y < 400; y += 13)
        for (double x = 3; x < 600; x += 37)
            points.append({ x, y });
    const auto passage = [] {
        return s_view->selectionRectsForNaturalRange(VKTNaturalRangeMake(20, 150), 1)
            .value_or(QList<Rect>());
    };
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        VKTNativeTextLoader native;
        int completions = 0;
        ASSERT_TRUE(startLoadingWithTable(shape.html, native, completions));
        QList<std::pair<Platform::Point, quint64>> early;
        QList<Rect> earlyPassage;
        if (completions == 0) {
            for (const Platform::Point &point : points) {
                const quint64 location = s_view->naturalLocationForPoint(point);
                if (location != quint64(Platform::NotFound))
                    early.append({ point, location });
            }
            earlyPassage = passage();
        }
        EXPECT_EQ(!early.isEmpty(), shape.measuredWhileLoading);
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return completions > 0 && s_view->hasWholeGeometry(); }, longPageBound));
        for (const auto &[point, location] : early)
            EXPECT_EQ(s_view->naturalLocationForPoint(point), location)
                << point.x << ", " << point.y;
        if (!earlyPassage.isEmpty())
            EXPECT_EQ(passage(), earlyPassage);
    }
}

// A layout change made while the next text loads (a zoom, a resize, an edit command) reaches no
// page that answers it; the new text is still measured as its load ends, whatever was asked
// before, and a stale measurement is not asked for in between.
TEST_F(VKTTextWebViewTest, ALayoutChangeWhileATextLoadsLeavesItsMeasurementToTheLoad)
{
    ASSERT_EQ(load(u"<body><p id=\"1\">before</p></body>"_s).completions, 1);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([] { return s_view->hasCurrentGeometry(); }, pageBound));
    const struct
    {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        { "zoom", [] { s_view->setTextSizeMultiplier(1.0); } },
        { "stale", [] { s_view->measureIfStale(); } },
        { "both",
          [] {
              s_view->setTextSizeMultiplier(1.0);
              s_view->measureIfStale();
          } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int completions = 0;
        s_view->loadHTMLStringInMainFrame(
            u"<body><p id=\"1\">after</p></body>"_s, QUrl(), [&] { ++completions; },
            [](const Platform::Error &) {});
        c.change();
        EXPECT_FALSE(s_view->isMeasuring()) << "a request no page answers";
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return completions == 1; }, pageBound));
        EXPECT_TRUE(
            TavrelTest::processEventsUntil([] { return s_view->hasCurrentGeometry(); }, pageBound));
        EXPECT_EQ(s_view->lookupTable()->string(), u"after"_s);
    }
}

// The page of a text that is loading has been served already, and a command reaches the page it
// replaces or the new one before its script is in: an edit or a style change made then is
// refused, so page, master copy and table still agree once the text is in.
TEST_F(VKTTextWebViewTest, AnEditWhileATextLoadsIsRefusedAndThePageShowsTheMasterCopy)
{
    const QString after = u"<body><p id=\"1\">after</p></body>"_s;
    ASSERT_EQ(load(after).completions, 1);
    const auto table = s_view->HTMLLookupTable();
    const struct
    {
        const char *name;
        std::function<void(int &done, int &failed)> change;
    } cases[] = {
        { "text",
          [](int &done, int &failed) {
              s_view->transformNaturalRange(
                  VKTNaturalRangeMake(0, 0), u"X"_s, [&](VKTEncodedDOMRange, qint64) { ++done; },
                  [&] { ++failed; });
          } },
        { "style",
          [](int &done, int &failed) {
              s_view->applyStyleInfo(
                  VKTTextStyleInfo(Platform::TextAttributes {
                      { VKTEncodedDOMRangesAttributeName,
                        QVariantList {
                            QVariant::fromValue(VKTEncodedDOMRangeMake(1, 0, 0, 1, 0, 2)) } },
                      { Platform::UnderlineStyleAttributeName, 1 } }),
                  [&] { ++done; }, [&] { ++failed; });
          } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(load(u"<body><p id=\"1\">before</p></body>"_s).completions, 1);
        int completions = 0;
        s_view->loadHTMLStringInMainFrameWithLookupTable(
            after, QUrl(), table, [&] { ++completions; }, [](const Platform::Error &) {});
        int done = 0;
        int failed = 0;
        c.change(done, failed);
        EXPECT_EQ(done, 0);
        EXPECT_EQ(failed, 1);
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return completions == 1; }, pageBound));
        EXPECT_EQ(s_view->lookupTable()->string(), u"after"_s);
        EXPECT_EQ(s_view->HTMLString(),
                  u"<html><head></head><body><p id=\"1\">after</p></body></html>"_s);
        TavrelTest::expectPageShowsTheMasterCopy(s_view, pageBound);
    }
}

TEST_F(VKTTextWebViewTest, AnEndedRendererCoversThePageUntilTheNextLoad)
{
    ASSERT_EQ(load(u"<body><p id=\"1\">kept</p></body>"_s).completions, 1);
    const auto table = s_view->lookupTable();
    Q_EMIT s_view->renderProcessTerminated(9);
    ASSERT_TRUE(s_view->disabledOverlayView());
    EXPECT_EQ(s_view->lookupTable(), table);
    EXPECT_EQ(s_view->plainText(), u"kept"_s);
    EXPECT_FALSE(s_view->hasCurrentGeometry());
    EXPECT_TRUE(s_view->isEnabled());
    ASSERT_EQ(load(u"<body><p id=\"1\">again</p></body>"_s).completions, 1);
    EXPECT_FALSE(s_view->disabledOverlayView());
}

TEST_F(VKTTextWebViewTest, SynchronousLoadsFromAnyThreadAreBounded)
{
    VKTTextWebViewSynchronousLoader loader;
    // On the main thread.
    EXPECT_TRUE(loader.loadHTMLString(u"<body><p id=\"1\">main</p></body>"_s, QUrl(), s_view));
    EXPECT_TRUE(loader.taskDidFinish());
    EXPECT_EQ(loader.plainTextOfWebView(s_view), u"main"_s);
    const std::optional<Platform::AttributedString> styled
        = loader.attributedStringOfWebView(s_view);
    ASSERT_TRUE(styled);
    EXPECT_EQ(styled->string(), u"main"_s);
    EXPECT_FALSE(loader.loadHTMLString(u"<body><p>no id</p></body>"_s, QUrl(), s_view));
    EXPECT_FALSE(loader.taskDidFinishSuccessfully());
    // A local file, and one that is not there.
    const QString path = TavrelTest::sandboxPath() + u"/text.html"_s;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<body><p id=\"1\">from a file \xE2\x80\x9Cquoted\xE2\x80\x9D</p></body>");
    }
    EXPECT_TRUE(loader.loadRequest(QUrl::fromLocalFile(path), s_view));
    EXPECT_EQ(loader.plainTextOfWebView(s_view), u"from a file \u201Cquoted\u201D"_s);
    EXPECT_FALSE(loader.loadRequest(QUrl::fromLocalFile(path + u".missing"_s), s_view));
    EXPECT_FALSE(loader.loadRequest(QUrl(u"https://example.invalid/t.html"_s), s_view));

    // From another thread while the main thread is free.
    struct Outcome
    {
        bool loaded = false;
        bool refused = true;
        bool timedOut = true;
        QString text;
        QString styledText;
        VKTTextWebView *created = nullptr;
        bool createdOnMain = false;
    } outcome;
    std::atomic<bool> done = false;
    std::thread worker([&] {
        VKTTextWebViewSynchronousLoader background;
        outcome.created = background.newTextWebViewFromAnyThread();
        outcome.createdOnMain = outcome.created && outcome.created->thread() == qApp->thread()
            && background.textWebView() == outcome.created;
        outcome.loaded
            = background.loadHTMLString(u"<body><p id=\"1\">away</p></body>"_s, QUrl(), s_view);
        if (auto table = background.lookupTableOfWebView(s_view))
            outcome.text = table->string();
        if (const auto styled = background.attributedStringOfWebView(s_view))
            outcome.styledText = styled->string();
        outcome.refused = background.loadHTMLString(u"<body><p>x</p></body>"_s, QUrl(), s_view);
        background.setLoadBoundForTesting(std::chrono::milliseconds(1));
        outcome.timedOut
            = !background.loadHTMLString(u"<body><p id=\"1\">late</p></body>"_s, QUrl(), s_view);
        done = true;
    });
    const bool finished
        = TavrelTest::processEventsUntil([&] { return done.load(); }, pageBound * 3);
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(outcome.createdOnMain);
    delete outcome.created;
    EXPECT_TRUE(outcome.loaded);
    EXPECT_EQ(outcome.text, u"away"_s);
    EXPECT_EQ(outcome.styledText, u"away"_s) << "the styled text, made on the main thread";
    EXPECT_FALSE(outcome.refused);
    EXPECT_TRUE(outcome.timedOut);
    // The load given up on still ends in the view; let it, so the next test starts clean.
    ASSERT_TRUE(TavrelTest::processEventsUntil([] { return !s_view->loadingOfficialContent(); },
                                               pageBound));

    // Normalising joins adjacent text nodes.
    ASSERT_TRUE(loader.loadHTMLString(u"<body><p id=\"1\">a</p></body>"_s, QUrl(), s_view));
    auto *document = loader.mainFrameDocumentOfWebView(s_view);
    ASSERT_TRUE(document);
    auto *p = document->body()->firstElementChild();
    p->appendChild(document->createTextNode(u"b"_s));
    loader.normalizeBodyOfWebView(s_view);
    ASSERT_EQ(p->childCount(), 1);
    EXPECT_EQ(p->firstChild()->asText()->data(), u"ab"_s);
    EXPECT_FALSE(loader.callWebScriptMethod(u"nothing"_s, VKTTextWebView::moduleHTML(), s_view));
    EXPECT_FALSE(loader.screenshotPNGDataForWebView(s_view).isEmpty());
}

TEST(VKTWebViewSynchronousLoader, AViewDeletedDuringItsLoadEndsTheWaitAsFailed)
{
    // A view of its own (the suite's one must stay); it goes before its page has loaded.
    auto *view = new VKTTextWebView;
    VKTTextWebViewSynchronousLoader loader;
    loader.setLoadBoundForTesting(pageBound * 2);
    QTimer::singleShot(0, [view] { delete view; });
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(loader.loadHTMLString(u"<body><p id=\"1\">gone</p></body>"_s, QUrl(), view));
    // Ended by the view's end, not by the bound.
    EXPECT_LT(waited.elapsed(), std::chrono::milliseconds(pageBound).count());
}

class FocusDelegate : public VKTTextWebViewDelegate
{
public:
    bool textWebViewShouldBecomeFirstResponder(VKTTextWebView *) override
    {
        ++becomeAsked;
        return mayBecome;
    }
    bool textWebViewShouldResignFirstResponder(VKTTextWebView *) override
    {
        ++resignAsked;
        return mayResign;
    }
    void webViewDidEndEditing(VKTTextWebView *) override { ++endedEditing; }
    int becomeAsked = 0;
    int resignAsked = 0;
    int endedEditing = 0;
    bool mayBecome = true;
    bool mayResign = true;
};

TEST_F(VKTTextWebViewTest, FocusHooksAskTheHostAndAnnounceTheEndOfEditing)
{
    ASSERT_EQ(load(u"<body><p id=\"1\">x</p></body>"_s).completions, 1);
    ASSERT_TRUE(TavrelTest::processEventsUntil([] { return s_view->engineFocusProxy() != nullptr; },
                                               pageBound));
    QWidget *proxy = s_view->engineFocusProxy();
    FocusDelegate delegate;
    s_view->setDelegate(&delegate);
    int posted = 0;
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        VKTTextWebView::webViewDidEndEditingNotification(), s_view,
        [&](const Platform::Notification &) { ++posted; });
    const auto focus = [&](QEvent::Type type, Qt::FocusReason reason) {
        QFocusEvent event(type, reason);
        QCoreApplication::sendEvent(proxy, &event);
    };

    const struct
    {
        const char *name;
        QEvent::Type type;
        Qt::FocusReason reason;
        bool mayResign;
        int resignAsked;
        int ended;
    } cases[] = {
        { "a plain loss of focus ends editing", QEvent::FocusOut, Qt::TabFocusReason, true, 1, 1 },
        { "a host's NO keeps the focus", QEvent::FocusOut, Qt::MouseFocusReason, false, 1, 0 },
        { "a popup does not end editing", QEvent::FocusOut, Qt::PopupFocusReason, true, 0, 0 },
        { "another window does not either", QEvent::FocusOut, Qt::ActiveWindowFocusReason, true, 0,
          0 },
    };
    for (const auto &c : cases) {
        delegate.resignAsked = delegate.endedEditing = posted = 0;
        delegate.mayResign = c.mayResign;
        focus(c.type, c.reason);
        EXPECT_EQ(delegate.resignAsked, c.resignAsked) << c.name;
        EXPECT_EQ(delegate.endedEditing, c.ended) << c.name;
        EXPECT_EQ(posted, c.ended) << c.name;
    }
    focus(QEvent::FocusIn, Qt::MouseFocusReason);
    EXPECT_EQ(delegate.becomeAsked, 1);
    EXPECT_EQ(posted, 0);

    Platform::NotificationCenter::defaultCenter().removeObserver(token);
    s_view->setDelegate(nullptr);
}

} // namespace

TEST(VKTTextWebViewEditing, ARangeOverTheWholeDocumentWithoutAnEndEndsAtTheBody)
{
    VKTNativeDocument document(
        u"<html><body id=\"0\"><p id=\"1\">abc</p><p id=\"2\">de</p>fg</body></html>"_s);
    VKTNativeDocument noBody(u""_s);
    noBody.document().documentElement()->removeChild(noBody.document().body());
    const VKTEncodedDOMRange noEnd
        = VKTEncodedDOMRangeMake(1, 0, 0, VKTNoElementID, VKTNoTextNode, 0);
    const VKTEncodedDOMRange atBodyEnd = VKTEncodedDOMRangeMake(1, 0, 0, 0, 2, 2);
    const struct
    {
        const char *name;
        VKTEncodedDOMRange range;
        VKTNaturalRange naturalRange;
        const Platform::DOM::Document *document;
        VKTEncodedDOMRange expected;
    } cases[] = {
        { "whole document", noEnd, { 0, 7 }, &document.document(), atBodyEnd },
        { "no body",
          noEnd,
          { 0, 7 },
          &noBody.document(),
          VKTEncodedDOMRangeMake(1, 0, 0, 0, 0, 0) },
        { "not from 0", noEnd, { 1, 6 }, &document.document(), noEnd },
        { "shorter", noEnd, { 0, 6 }, &document.document(), noEnd },
        { "an end offset",
          VKTEncodedDOMRangeMake(1, 0, 0, VKTNoElementID, VKTNoTextNode, 1),
          { 0, 7 },
          &document.document(),
          VKTEncodedDOMRangeMake(1, 0, 0, VKTNoElementID, VKTNoTextNode, 1) },
    };
    for (const auto &c : cases)
        EXPECT_EQ(VKTTextWebView::fixInvalidEncodedDOMRange(c.range, c.naturalRange, c.document, 7),
                  c.expected)
            << c.name;
}

TEST(VKTTextWebViewEditing, FragmentsWithImagesAreFoundAtAnyDepth)
{
    const struct
    {
        const char *name;
        QString body;
        bool hasImage;
    } cases[] = {
        { "text only", u"<p>a<b>b</b></p><p>c</p>"_s, false },
        { "image first", u"<img src=\"a.png\"><p>a</p>"_s, true },
        { "image deep in a later sibling",
          u"<p>a</p><div><span><i><img src=\"a.png\"></i></span></div>"_s, true },
        { "image after a deep branch", u"<div><div><div>x</div></div></div><img src=\"a.png\">"_s,
          true },
        { "empty", u""_s, false },
    };
    for (const auto &c : cases) {
        VKTNativeDocument document(u"<html><body>"_s + c.body + u"</body></html>"_s);
        EXPECT_EQ(VKTTextWebView::nodeOrDescendantIsIMG(document.document().body()), c.hasImage)
            << c.name;
    }
    EXPECT_FALSE(VKTTextWebView::nodeOrDescendantIsIMG(nullptr));

    // A chain far deeper than any parse makes is walked without recursion.
    // Built from the bottom up and hung into the body at the end, so that no insertion walks
    // the whole chain.
    VKTNativeDocument deep(u"<html><body></body></html>"_s);
    Platform::DOM::Node *const bottom = deep.document().createElement(u"span"_s);
    Platform::DOM::Node *chain = bottom;
    for (int i = 0; i < 200000; ++i) {
        Platform::DOM::Node *above = deep.document().createElement(u"span"_s);
        above->appendChild(chain);
        chain = above;
    }
    deep.document().body()->appendChild(chain);
    EXPECT_FALSE(VKTTextWebView::nodeOrDescendantIsIMG(deep.document().body()));
    bottom->appendChild(deep.document().createElement(u"img"_s));
    EXPECT_TRUE(VKTTextWebView::nodeOrDescendantIsIMG(deep.document().body()));
}
