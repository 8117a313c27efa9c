// The locked-down web view: serving through "vkt-doc", isolation of the page's own scripts and of
// remote requests, the channel with its generations, values handed to scripts, the console, the
// navigation policy and the bounded wait. One view serves the whole suite (a page costs a
// renderer); every wait is bounded.

#include "Platform/AppKit/WebView.h"

#include "TestSupport/TavrelTest.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::seconds pageBound(30);

QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Message
{
    quint64 generation;
    QString name;
    QJsonValue value;
};

class WebViewTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        s_view = new WebView;
        s_view->resize(400, 300);
        s_view->addUserScript(u"ready"_s, u"TavrelHost.post('ready', {title: document.title});"_s);
        QObject::connect(s_view, &WebView::messageReceived,
                         [](quint64 generation, const QString &name, const QJsonValue &value) {
                             s_messages.append({ generation, name, value });
                         });
    }
    static void TearDownTestSuite()
    {
        delete s_view;
        s_view = nullptr;
    }

protected:
    void SetUp() override
    {
        s_messages.clear();
        s_view->setNavigationPolicy({});
    }

    // Loads and waits for the document's "ready" message; false when it did not come.
    static bool loadAndWait(const QByteArray &markup, const QHash<QString, QByteArray> &sub = {})
    {
        const quint64 generation = s_view->load(markup, sub);
        return TavrelTest::processEventsUntil(
            [&] {
                return std::any_of(s_messages.begin(), s_messages.end(), [&](const Message &m) {
                    return m.generation == generation && m.name == "ready"_L1;
                });
            },
            pageBound);
    }

    static QVariant evaluate(const QString &script)
    {
        bool answered = false;
        QVariant result;
        s_view->runScript(script, [&](const QVariant &value) {
            answered = true;
            result = value;
        });
        TavrelTest::processEventsUntil([&] { return answered; }, pageBound);
        EXPECT_TRUE(answered) << script.toStdString();
        return result;
    }

    static WebView *s_view;
    static QList<Message> s_messages;
};

WebView *WebViewTest::s_view = nullptr;
QList<Message> WebViewTest::s_messages;

TEST_F(WebViewTest, ServesTheMarkupOfTheCurrentLoadAndReportsItsGeneration)
{
    ASSERT_TRUE(loadAndWait("<html><head><title>one</title></head><body>a</body></html>"));
    const quint64 first = s_view->loadGeneration();
    ASSERT_EQ(s_messages.last().value.toObject().value(u"title"_s).toString(), u"one"_s);

    // Two loads back to back: only the second document reports.
    s_messages.clear();
    s_view->load("<title>dropped</title>");
    ASSERT_TRUE(loadAndWait("<title>two</title>"));
    EXPECT_EQ(s_view->loadGeneration(), first + 2);
    for (const Message &message : std::as_const(s_messages)) {
        EXPECT_EQ(message.generation, first + 2);
        EXPECT_NE(message.value.toObject().value(u"title"_s).toString(), u"dropped"_s);
    }
    EXPECT_TRUE(s_view->isCurrentDocumentURL(s_view->documentURL(first + 2)));
    EXPECT_FALSE(s_view->isCurrentDocumentURL(s_view->documentURL(first)));
    EXPECT_FALSE(s_view->grabImage().isNull());
}

TEST_F(WebViewTest, ThePagesOwnScriptsNeverRun)
{
    ASSERT_TRUE(loadAndWait("<title>t</title><body><script>document.title = 'script ran';"
                            "</script><img src=x onerror=\"document.title = 'handler ran'\">"
                            "<a id=l href=\"javascript:document.title='link ran'\">l</a></body>"));
    evaluate(u"document.getElementById('l').click(); 0"_s);
    EXPECT_EQ(evaluate(u"document.title"_s).toString(), u"t"_s);
}

TEST_F(WebViewTest, RemoteRequestsNeverLeaveTheProcess)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    bool connected = false;
    QObject::connect(&listener, &QTcpServer::newConnection, [&] { connected = true; });
    QSignalSpy blocked(s_view, &WebView::requestBlocked);
    // The page's own requests are refused by the engine (remote access from local content is
    // off) before they reach the interceptor.
    const QByteArray markup
        = u"<body><img src=\"http://127.0.0.1:%1/p.png\">"
          "<img src=\"https://127.0.0.1:%1/q.png\"></body>"_s.arg(listener.serverPort())
              .toUtf8();
    ASSERT_TRUE(loadAndWait(markup));
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return evaluate(u"Array.from(document.images).every(i => i.complete)"_s).toBool(); },
        pageBound));
    EXPECT_EQ(evaluate(u"document.images[1].naturalWidth"_s).toInt(), 0);
    // A navigation the policy lets through still meets the interceptor.
    s_view->setNavigationPolicy([](const QUrl &, WebView::NavigationType, bool) { return true; });
    s_view->loadURL(QUrl(u"http://127.0.0.1:%1/page"_s.arg(listener.serverPort())));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return blocked.count() > 0; }, pageBound));
    EXPECT_EQ(blocked.first().at(0).toUrl().path(), u"/page"_s);
    EXPECT_FALSE(connected);
}

// Sub contents are served by their exact names, plain or of plain segments joined by "/", below
// the load's folder only: nothing above it, no empty segment, no other case, no other scheme.
TEST_F(WebViewTest, SubContentsAreServedByTheirExactNamesOnly)
{
    const QHash<QString, QByteArray> sub { { u"a.png"_s, pngBytes() },
                                           { u"images/a.png"_s, pngBytes() },
                                           { u"images/deep/b.png"_s, pngBytes() } };
    struct Row
    {
        const char *source;
        int width;
    };
    const QList<Row> rows = {
        { "a.png", 4 },
        { "images/a.png", 4 },
        { "images/deep/b.png", 4 },
        // Resolved by the page before it asks: the same name.
        { "images/../images/a.png", 4 },
        { "../a.png", 0 },
        { "../../images/a.png", 0 },
        { "images/%2E%2E/%2E%2E/a.png", 0 },
        { "images//a.png", 0 },
        { "/images/a.png", 0 },
        { "x/a.png", 0 },
        { "A.png", 0 },
        { "Images/a.png", 0 },
        { "images/", 0 },
        { "images/deep", 0 },
        { "images%2F..%2Fa.png", 0 },
        { "file:///etc/hostname", 0 },
    };
    QByteArray markup = "<body>";
    for (const Row &row : rows)
        markup += "<img src=\"" + QByteArray(row.source) + "\">";
    ASSERT_TRUE(loadAndWait(markup + "</body>", sub));
    // Wait until every image has settled (loaded or failed).
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return evaluate(u"Array.from(document.images).every(i => i.complete)"_s).toBool(); },
        pageBound));
    const QStringList widths
        = evaluate(u"Array.from(document.images).map(i => i.naturalWidth).join(',')"_s)
              .toString()
              .split(u',');
    ASSERT_EQ(widths.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(widths[i].toInt(), rows[i].width) << rows[i].source;
}

TEST_F(WebViewTest, MessagesOfAnotherGenerationOrMalformedAreDropped)
{
    ASSERT_TRUE(loadAndWait("<title>t</title>"));
    const quint64 generation = s_view->loadGeneration();
    s_messages.clear();
    // A second client of the channel in the same world sends hand-made messages.
    evaluate(uR"(new QWebChannel(qt.webChannelTransport, function (c) {
        var b = c.objects.tavrelBridge;
        b.post('{"g": %1, "n": "old"}');
        b.post('not json');
        b.post('{"g": "x", "n": "bad"}');
        b.post('{"g": %2, "n": "current", "v": 7}');
    }); 0)"_s.arg(generation - 1)
                 .arg(generation));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !s_messages.isEmpty(); }, pageBound));
    ASSERT_EQ(s_messages.size(), 1);
    EXPECT_EQ(s_messages[0].name, u"current"_s);
    EXPECT_EQ(s_messages[0].value.toInt(), 7);
}

TEST_F(WebViewTest, ValuesReachScriptsVerbatim)
{
    ASSERT_TRUE(loadAndWait("<title>t</title>"));
    const QStringList cases { u"\u201Ctyped\u201D quotes \"and\" 'these'"_s,
                              u"</script><script>alert(1)</script>"_s,
                              u"line\u2028separator\u2029and\nnewline\\backslash"_s,
                              u"\u0001control \U0001F600"_s };
    for (const QString &text : cases) {
        EXPECT_EQ(evaluate(WebView::scriptValue(text)).toString(), text) << text.toStdString();
    }
    const QJsonObject object { { u"a"_s, QJsonArray { 1, u"b"_s } } };
    EXPECT_EQ(evaluate(u"JSON.stringify(%1)"_s.arg(WebView::scriptValue(object))).toString(),
              uR"({"a":[1,"b"]})"_s);
}

TEST_F(WebViewTest, ConsoleMessagesComeOut)
{
    ASSERT_TRUE(loadAndWait("<title>t</title>"));
    QSignalSpy console(s_view, &WebView::consoleMessage);
    evaluate(u"console.log('x'); 0"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return console.count() > 0; }, pageBound));
    EXPECT_EQ(console.first().at(0).toInt(), 0);
    EXPECT_EQ(console.first().at(1).toString(), u"x"_s);
}

TEST_F(WebViewTest, NavigationGoesToThePolicy)
{
    ASSERT_TRUE(loadAndWait("<body><a id=l href=\"https://example.invalid/p\">l</a></body>"));
    QList<std::pair<QUrl, WebView::NavigationType>> asked;
    s_view->setNavigationPolicy([&](const QUrl &url, WebView::NavigationType type, bool) {
        asked.append({ url, type });
        return false;
    });
    const quint64 generation = s_view->loadGeneration();
    evaluate(u"document.getElementById('l').click(); 0"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !asked.isEmpty(); }, pageBound));
    EXPECT_EQ(asked[0].first, QUrl(u"https://example.invalid/p"_s));
    EXPECT_EQ(asked[0].second, WebView::NavigationType::LinkClicked);
    // The refused navigation left the document in place.
    EXPECT_EQ(evaluate(u"location.protocol"_s).toString(), u"vkt-doc:"_s);
    EXPECT_EQ(s_view->loadGeneration(), generation);
}

TEST_F(WebViewTest, ARequestOfAnotherLoadFails)
{
    ASSERT_TRUE(loadAndWait("<title>t</title>"));
    s_view->setNavigationPolicy([](const QUrl &, WebView::NavigationType, bool) { return true; });
    QSignalSpy finished(s_view, &WebView::loadFinished);
    // The URL of an older generation: the handler answers nothing for it.
    const quint64 generation = s_view->loadURL(s_view->documentURL(s_view->loadGeneration() - 1));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return finished.count() > 0; }, pageBound));
    EXPECT_EQ(finished.last().at(0).toULongLong(), generation);
    EXPECT_FALSE(finished.last().at(1).toBool());
}

TEST(WebViewWait, TheWaitIsBoundedAndNeverNested)
{
    using namespace std::chrono_literals;
    EXPECT_TRUE(WebView::waitUntil([] { return true; }, 10ms));
    EXPECT_FALSE(WebView::waitUntil([] { return false; }, 20ms));
    // With nothing else to wake the loop, the wait still ends at its bound.
    EXPECT_FALSE(WebView::waitUntil([] { return false; }, 1500ms));
    EXPECT_FALSE(WebView::isWaiting());

    bool innerAnswer = true;
    bool ranInner = false;
    QTimer::singleShot(0, [&] {
        ranInner = true;
        innerAnswer = WebView::waitUntil([] { return true; }, 10ms) // done at once: no wait
            && !WebView::waitUntil([] { return false; }, 10ms);
    });
    EXPECT_TRUE(WebView::waitUntil([&] { return ranInner; }, 5s));
    EXPECT_TRUE(innerAnswer);
}

// Whether a process runs: there, and not ended waiting to be reaped.
bool processRuns(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')');
    return name > 0 && line.size() > name + 2 && line.at(name + 2) != 'Z'
        && line.at(name + 2) != 'X';
}

// A page ends with its view, and with the window it is shown in when that closes: its renderer
// goes at once, even while a script keeps it busy (a busy renderer notices its page went only
// when the script ends).
TEST(WebViewEnd, ThePageEndsAtOnceWithItsViewOrItsWindowEvenWhileBusy)
{
    enum class Ending { ViewDeleted, WindowClosed };
    for (const Ending ending : { Ending::ViewDeleted, Ending::WindowClosed }) {
        SCOPED_TRACE(ending == Ending::ViewDeleted ? "view deleted" : "window closed");
        auto *window = new QWidget;
        window->resize(400, 300);
        QPointer<WebView> view = new WebView(window);
        view->resize(400, 300);
        view->addUserScript(u"ready"_s, u"TavrelHost.post('ready', {});"_s);
        bool ready = false;
        QObject::connect(view, &WebView::messageReceived,
                         [&](quint64, const QString &name, const QJsonValue &) {
                             ready = ready || name == "ready"_L1;
                         });
        window->show();
        view->load("<title>busy</title><p>text</p>");
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return ready; }, pageBound));
        const qint64 renderer = view->renderProcessId();
        ASSERT_GT(renderer, 0);
        ASSERT_TRUE(processRuns(renderer));
        // A minute of work in the page.
        view->runScript(u"var end = Date.now() + 60000; while (Date.now() < end) {} 0"_s);
        QElapsedTimer started;
        started.start();
        TavrelTest::processEventsUntil([&] { return started.elapsed() > 300; },
                                       std::chrono::seconds(2));
        if (ending == Ending::ViewDeleted)
            delete view.data();
        else
            window->close();
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !processRuns(renderer); },
                                                   std::chrono::seconds(10)));
        delete window;
        QCoreApplication::processEvents();
    }
}

// A view moved out of a window before that window closes (a tab taken into another window) is
// no longer that window's: its page goes on as it was, wherever the view is shown next.
TEST(WebViewEnd, AViewMovedOutOfAWindowKeepsItsPageWhenThatWindowCloses)
{
    auto *first = new QWidget;
    auto *second = new QWidget;
    first->resize(400, 300);
    second->resize(400, 300);
    auto *view = new WebView(first);
    view->resize(400, 300);
    view->addUserScript(u"ready"_s, u"TavrelHost.post('ready', {});"_s);
    int readies = 0;
    QObject::connect(view, &WebView::messageReceived,
                     [&](quint64, const QString &name, const QJsonValue &) {
                         readies += name == "ready"_L1 ? 1 : 0;
                     });
    first->show();
    view->load("<title>moved</title><p>text</p>");
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return readies == 1; }, pageBound));
    const qint64 renderer = view->renderProcessId();
    ASSERT_GT(renderer, 0);
    const auto evaluate = [&](const QString &script) {
        bool answered = false;
        QVariant result;
        view->runScript(script, [&](const QVariant &value) {
            answered = true;
            result = value;
        });
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return answered; }, pageBound));
        return result;
    };
    // State only this page holds: a page loaded anew would not have it.
    evaluate(u"window.keptState = 'kept'; 0"_s);

    // Into a window not shown yet, then the first one closes.
    view->setParent(second);
    view->resize(400, 300);
    view->show();
    first->close();
    // The view handles a close after the event it came in: everything posted before this is done.
    bool afterClose = false;
    QMetaObject::invokeMethod(
        view, [&] { afterClose = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return afterClose; }, pageBound));
    second->show();
    EXPECT_EQ(evaluate(u"window.keptState || 'lost'"_s).toString(), u"kept"_s);
    EXPECT_EQ(view->renderProcessId(), renderer);
    EXPECT_EQ(readies, 1) << "the page was loaded anew";
    delete second;
    delete first;
    QCoreApplication::processEvents();
}

// The page of a closed window is gone; shown again, the view loads its document anew as a load of
// its own (a new generation, announced as loaded), before the engine would show a blank page.
TEST(WebViewEnd, AClosedWindowShownAgainLoadsItsDocumentAnew)
{
    auto *window = new QWidget;
    window->resize(400, 300);
    auto *view = new WebView(window);
    view->resize(400, 300);
    QList<std::pair<quint64, bool>> finished;
    QObject::connect(view, &WebView::loadFinished, [&](quint64 generation, bool ok) {
        finished.append({ generation, ok });
    });
    window->show();
    const quint64 first = view->load("<title>again</title><p>shown again</p>");
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !finished.isEmpty() && view->renderProcessId() > 0; }, pageBound));
    window->close();
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return view->renderProcessId() == 0; }, pageBound));
    finished.clear();
    window->show();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !finished.isEmpty(); }, pageBound));
    EXPECT_GT(finished.constFirst().first, first);
    EXPECT_EQ(finished.constFirst().first, view->loadGeneration());
    EXPECT_TRUE(finished.constFirst().second);
    bool answered = false;
    QString text;
    view->runScript(u"document.body.innerText"_s, [&](const QVariant &value) {
        answered = true;
        text = value.toString();
    });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return answered; }, pageBound));
    EXPECT_EQ(text, u"shown again"_s);
    delete window;
    QCoreApplication::processEvents();
}

} // namespace
