/*
 * Shows documents held in memory through a web engine page and carries messages from their scripts
 * back to the program. Each load stores its content in the view's Private, raises the generation
 * and sends the engine to a URL naming view and generation. One scheme handler, shared through the
 * profile, finds the view by that number and answers from Private only while the generation is
 * current. Markup in parts reaches the engine through streams fed by appendMarkup(). Messages
 * return over the channel to receiveMessage(), which checks the generation again. The scheme has
 * to be registered before the application object exists.
 */
#include "Platform/AppKit/WebView.h"
#include "Platform/AppKit/WebView_p.h"

#include "Platform/AppKit/PlatformUILogging.h"
#include "Platform/Foundation/Log.h"

#include <QApplication>
#include <QBuffer>
#include <QChildEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <algorithm>
#include <climits>
#include <cstring>

using namespace Qt::StringLiterals;

namespace Platform {

namespace {

// Shared by documentURL() and the scheme handler. The handler tests for this name first, so a sub
// content called the same is not served.
constexpr auto documentFileName = "index.html"_L1;

// The page's side of the channel: queues messages until the channel is up, stamps each with the
// generation the document's URL names and a sequence number.
const auto bootstrapScript = uR"((function () {
    if (window.TavrelHost) return;
    var match = /^\/(\d+)\//.exec(window.location.pathname);
    var generation = match && window.location.protocol === 'vkt-doc:' ? Number(match[1]) : -1;
    var sequence = 0, bridge = null, queue = [];
    window.TavrelHost = {
        generation: generation,
        post: function (name, value) {
            var message = JSON.stringify({ g: generation, s: ++sequence, n: String(name),
                                           v: value === undefined ? null : value });
            if (bridge) bridge.post(message); else queue.push(message);
        }
    };
    if (typeof QWebChannel === 'undefined' || typeof qt === 'undefined') return;
    new QWebChannel(qt.webChannelTransport, function (channel) {
        bridge = channel.objects.tavrelBridge;
        for (var i = 0; i < queue.length; ++i) bridge.post(queue[i]);
        queue = [];
    });
})();)"_s;

// The source is read once and kept, even when reading failed and it is empty. The bootstrap script
// then finds no QWebChannel and returns early, so posted messages stay in its queue.
QString channelScriptSource()
{
    static const QString source = [] {
        QFile file(u":/qtwebchannel/qwebchannel.js"_s);
        if (!file.open(QIODevice::ReadOnly)) {
            TAVREL_LOG(lcPlatformUI, Warning) << "cannot read qwebchannel.js from Qt's resources";
            return QString();
        }
        return QString::fromUtf8(file.readAll());
    }();
    return source;
}

// One flag for all views: waitUntil() sets it around its loop, and a wait started from inside that
// loop sees it and gives up.
bool s_waiting = false;

// The scheme must be known before the application object exists, and the engine wants shared
// OpenGL contexts set by then: both happen when the program's code is loaded.
const bool s_registeredBeforeApplication = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    WebView::registerURLScheme();
    return true;
}();

} // namespace

class WebViewSchemeHandler;

// The markup of a load in parts as the engine reads it: what has come so far, then more as it
// comes; the end only after the last part.
class MarkupStream : public QIODevice
{
public:
    MarkupStream(const QByteArray &start, bool complete, QObject *parent)
        : QIODevice(parent)
        , m_bytes(start)
        , m_complete(complete)
    {
        // Opened here because the engine is handed a device it can read at once.
        open(QIODevice::ReadOnly);
    }

    // Both fields change before the signals, so a reader that reacts directly to readyRead()
    // already sees the new bytes and whether they are the last. An empty last part still signals
    // the end.
    void append(const QByteArray &part, bool last)
    {
        if (m_complete)
            return;
        m_bytes += part;
        m_complete = last;
        Q_EMIT readyRead();
        if (last)
            Q_EMIT readChannelFinished();
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        // What readData() has not handed out plus what QIODevice holds in its own buffer. With 100
        // bytes received, 60 handed out and 10 of those still buffered, this is 40 + 10 = 50.
        return m_bytes.size() - m_read + QIODevice::bytesAvailable();
    }
    // The base class reports the end whenever nothing is available, which between two parts would
    // cut the document short; here the last part must have come as well.
    bool atEnd() const override { return m_complete && bytesAvailable() == 0; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = std::min<qint64>(maxSize, m_bytes.size() - m_read);
        // For a sequential device 0 means "nothing now, more may come" and -1 means "finished".
        // Answering -1 between parts would end the document early.
        if (count <= 0)
            return m_complete ? -1 : 0;
        std::memcpy(data, m_bytes.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
    bool m_complete = false;
};

// The state of one view, read directly by the friend classes. The fields from generation to
// subContents describe one load and are replaced together by load() and loadURL().
struct WebView::Private
{
    quint64 viewID = 0;
    // 0 until the first load, which reloadDiscardedPage() takes as "nothing to load again"; it
    // only grows after that.
    quint64 generation = 0;
    QByteArray markup;
    // The markup of a load in parts is not all there yet; the engine's reads of it so far.
    bool markupIncomplete = false;
    // Each stream belongs to its request job and dies with it, so these pointers may turn null
    // while the load is still going on.
    QList<QPointer<MarkupStream>> streams;
    QHash<QString, QByteArray> subContents;
    QWebEngineView *view = nullptr;
    QWebEnginePage *page = nullptr;
    QWebChannel *channel = nullptr;
    QObject *bridge = nullptr;
    QWebEngineUrlRequestInterceptor *interceptor = nullptr;
    NavigationPolicy policy;
    // The proxy last reported, kept so that engineFocusProxyChanged() comes only when it differs.
    QPointer<QWidget> focusProxy;
    // The window the view was last shown in, watched for its closing.
    QPointer<QWidget> shownWindow;
    // The page was discarded and nothing has been loaded since.
    bool discarded = false;
    // The URL of the last loadURL(); empty after a load() of markup.
    QUrl loadedURL;
    // This flag and the next are remembered because the engine may bring a new focus proxy later;
    // eventFilter() then applies them to it.
    bool engineTakesFocus = true;
    bool engineTakesDrops = true;
    int scriptCount = 0;
    // The answer of the print that runs.
    std::function<void(bool)> printDone;
};

namespace {

// Leads from the number in a URL's host to the view. The one scheme handler serves every view of
// the profile and has no other way to tell whose request it got. The constructor adds an entry and
// the destructor removes it.
QHash<quint64, QPointer<WebView>> &viewsByID()
{
    static QHash<quint64, QPointer<WebView>> views;
    return views;
}

} // namespace

// Serves the markup and sub contents of the current load of the view the URL's host names.
class WebViewSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        const QUrl url = job->requestUrl();
        const QString host = url.host();
        const QStringList parts = url.path().split(u'/');
        // "/<generation>/<name>": three parts or more, the first empty.
        bool viewOK = false;
        bool generationOK = false;
        const quint64 viewID = host.startsWith(u'v') ? host.mid(1).toULongLong(&viewOK) : 0;
        const quint64 generation = parts.size() >= 3 ? parts[1].toULongLong(&generationOK) : 0;
        WebView *view = viewOK ? viewsByID().value(viewID).data() : nullptr;
        // The order matters: the view is dereferenced last, after the checks that it exists and
        // that the number was readable.
        if (!view || !generationOK || parts[0].size() != 0 || generation != view->d->generation) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        const QString name = parts.mid(2).join(u'/');
        QByteArray bytes;
        QByteArray type;
        if (name == documentFileName && view->d->markupIncomplete) {
            // The stream starts with all the markup so far, so a second request for the same
            // document also gets it from the beginning. The job is its parent and ends it.
            auto *stream = new MarkupStream(view->d->markup, false, job);
            view->d->streams.append(stream);
            job->reply("text/html;charset=utf-8", stream);
            // Emitted after the stream is in the list, so a slot that calls appendMarkup()
            // directly already reaches it.
            Q_EMIT view->partsRequested(generation);
            return;
        }
        if (name == documentFileName) {
            bytes = view->d->markup;
            type = "text/html;charset=utf-8";
        } else if (isSubContentName(name) && view->d->subContents.contains(name)) {
            bytes = view->d->subContents.value(name);
            // The type comes from the file name alone, never from the bytes; an unknown extension
            // gives Qt's default type, application/octet-stream.
            type = QMimeDatabase()
                       .mimeTypeForFile(name, QMimeDatabase::MatchExtension)
                       .name()
                       .toUtf8();
        } else {
            TAVREL_LOG(lcPlatformUI, Debug) << "no sub content named" << name;
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The buffer has to live as long as the engine reads it, so the job owns it.
        auto *buffer = new QBuffer(job);
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        job->reply(type, buffer);
    }

    // One name in the load's folder: no separator, no "." or "..", the same after cleaning.
    static bool isPlainFileName(const QString &name)
    {
        return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != "."_L1
            && name != ".."_L1 && QDir::cleanPath(name) == name;
    }
    // Plain names joined by "/" ("images/a.png"): below the load's folder, never above it.
    static bool isSubContentName(const QString &name)
    {
        // Empty segments are kept by split(), so "/a.png", "images//a.png" and an empty name are
        // refused along with "../a.png".
        const QStringList segments = name.split(u'/');
        return std::all_of(segments.begin(), segments.end(), isPlainFileName);
    }
};

// Lets through requests of the view's own documents only.
class WebViewInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    WebViewInterceptor(WebView *view)
        : QWebEngineUrlRequestInterceptor(view)
        , m_view(view)
    { }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        // The host is compared as well as the scheme, so the page of view 3 cannot fetch the
        // documents of view 4. Without a view the host would have to be "v0", which no view has
        // because the numbers start at 1.
        if (url.scheme() == WebView::urlScheme()
            && url.host() == u"v%1"_s.arg(m_view ? m_view->d->viewID : 0)) {
            return;
        }
        if (url.scheme() == "about"_L1)
            return;
        info.block(true);
        TAVREL_LOG(lcPlatformUI, Debug) << "blocked a request of" << url.scheme();
        if (!m_view)
            return;
        // Queued, so that slots run from the event loop and not inside the engine's call; the view
        // may be gone by then, hence the second check.
        QMetaObject::invokeMethod(
            m_view.data(),
            [view = m_view, url] {
                if (view)
                    Q_EMIT view->requestBlocked(url);
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<WebView> m_view;
};

// Hands the engine's questions about navigation, console output and new windows to the view; with
// the view gone it refuses navigation and drops console messages.
class WebViewPage : public QWebEnginePage
{
public:
    WebViewPage(QWebEngineProfile *profile, WebView *view)
        : QWebEnginePage(profile, view)
        , m_view(view)
    { }

protected:
    bool acceptNavigationRequest(const QUrl &url, QWebEnginePage::NavigationType type,
                                 bool isMainFrame) override
    {
        if (!m_view)
            return false;
        // Stays Other for a type the switch does not list.
        WebView::NavigationType kind = WebView::NavigationType::Other;
        switch (type) {
        case NavigationTypeLinkClicked:
            kind = WebView::NavigationType::LinkClicked;
            break;
        case NavigationTypeTyped:
            kind = WebView::NavigationType::Typed;
            break;
        case NavigationTypeFormSubmitted:
            kind = WebView::NavigationType::FormSubmitted;
            break;
        case NavigationTypeBackForward:
            kind = WebView::NavigationType::BackForward;
            break;
        case NavigationTypeReload:
            kind = WebView::NavigationType::Reload;
            break;
        case NavigationTypeRedirect:
            kind = WebView::NavigationType::Redirect;
            break;
        case NavigationTypeOther:
            kind = WebView::NavigationType::Other;
            break;
        }
        // A policy replaces the default check entirely, for the main frame and for sub-frames
        // alike.
        if (m_view->d->policy)
            return m_view->d->policy(url, kind, isMainFrame);
        return m_view->isCurrentDocumentURL(url);
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int,
                                  const QString &) override
    {
        if (m_view)
            Q_EMIT m_view->consoleMessage(int(level), message);
    }

    // No window of the page opens another one.
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    QPointer<WebView> m_view;
};

namespace {

// Made on first use, so the application object must exist by then. The profile is a child of qApp
// and the handler a child of the profile; the QPointer turns null when the profile is destroyed.
QWebEngineProfile *sharedProfile()
{
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        // No storage name: off the record, nothing written to disk.
        profile = new QWebEngineProfile(qApp);
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile->installUrlSchemeHandler(WebView::urlScheme().toUtf8(),
                                         new WebViewSchemeHandler(profile));
    }
    return profile;
}

} // namespace

QString WebView::urlScheme()
{
    return u"vkt-doc"_s;
}

QString WebView::userAgent()
{
    return sharedProfile()->httpUserAgent();
}

void WebView::registerURLScheme()
{
    // The initializer above already calls this when the program is loaded; a later call finds the
    // flag set and does nothing.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    QWebEngineUrlScheme scheme(urlScheme().toUtf8());
    // URLs of this scheme have a host and no port or user part; the host is where the view's
    // number goes.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Content of a local scheme can be loaded only from a scheme with local access allowed. The
    // documents fetch their images from this same scheme, so it needs both flags.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme
                    | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

WebView::WebView(QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    // Numbers are not used again, so a late request for a destroyed view cannot reach a newer one.
    static quint64 nextViewID = 1;
    d->viewID = nextViewID++;
    viewsByID().insert(d->viewID, this);

    d->view = new QWebEngineView(this);
    d->page = new WebViewPage(sharedProfile(), this);
    d->interceptor = new WebViewInterceptor(this);
    d->page->setUrlRequestInterceptor(d->interceptor);
    QWebEngineSettings *settings = d->page->settings();
    // This turns off scripts in the page's main world only; the scripts added below run in the
    // application world and are not affected.
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    d->view->setPage(d->page);
    d->view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(d->view, &QWidget::customContextMenuRequested, this, &WebView::contextMenuRequested);

    d->channel = new QWebChannel(this);
    d->bridge = new WebViewBridge(this);
    // The bootstrap script looks the object up under this very name, so both must change together.
    d->channel->registerObject(u"tavrelBridge"_s, d->bridge);
    d->page->setWebChannel(d->channel, QWebEngineScript::ApplicationWorld);
    // The channel's script goes first because the bootstrap script needs QWebChannel to be defined
    // when it runs.
    addUserScript(u"qwebchannel"_s, channelScriptSource(), true);
    addUserScript(u"tavrel-host"_s, bootstrapScript, true);

    connect(d->page, &QWebEnginePage::loadFinished, this,
            [this](bool ok) { Q_EMIT loadFinished(d->generation, ok); });
    connect(d->view, &QWebEngineView::printFinished, this, [this](bool ok) {
        // Taken out and cleared before the call, so isPrinting() is already false inside the
        // callback and it may start the next print.
        std::function<void(bool)> done = std::move(d->printDone);
        d->printDone = nullptr;
        if (done)
            done(ok);
    });
    connect(d->page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus, int exitCode) {
                Q_EMIT renderProcessTerminated(exitCode);
            });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->view);
    d->view->installEventFilter(this);
}

WebView::~WebView()
{
    // First of all, so that a request arriving during the teardown finds no view and is answered
    // as not found.
    viewsByID().remove(d->viewID);
    // The page goes before the view that shows it.
    d->view->setPage(nullptr);
    // The page is a child of this view and would otherwise go in the base destructor, after d,
    // which the handlers of its signals use.
    delete d->page;
}

quint64 WebView::load(const QByteArray &markup, const QHash<QString, QByteArray> &subContents)
{
    d->discarded = false;
    d->loadedURL.clear();
    ++d->generation;
    d->markup = markup;
    d->markupIncomplete = false;
    // Forgets the streams without ending them: parts of the new load must not run into the reads
    // of the old one.
    d->streams.clear();
    d->subContents = subContents;
    // Comes last, because the handler answers from the fields set above.
    d->page->load(documentURL(d->generation));
    return d->generation;
}

quint64 WebView::loadInParts(const QByteArray &firstPart,
                             const QHash<QString, QByteArray> &subContents)
{
    const quint64 generation = load(firstPart, subContents);
    // Set after load(), which resets it. This relies on the engine asking for the document later,
    // not inside page->load(); the handler looks at the flag only when that request comes.
    d->markupIncomplete = true;
    return generation;
}

void WebView::appendMarkup(quint64 generation, const QByteArray &part, bool last)
{
    if (generation != d->generation || !d->markupIncomplete)
        return;
    // Parts are also collected here, so one that comes before the engine has asked is simply part
    // of the stream's start. If even the last part comes before that, the document is served whole
    // and partsRequested() is not emitted.
    d->markup += part;
    d->markupIncomplete = !last;
    for (const QPointer<MarkupStream> &stream : std::as_const(d->streams)) {
        if (stream)
            stream->append(part, last);
    }
    if (last)
        d->streams.clear();
}

// The generation rises here too, which cuts off requests and messages of the earlier load. A
// document of another scheme has generation -1 in the bootstrap script, so receiveMessage() drops
// what it posts.
quint64 WebView::loadURL(const QUrl &url)
{
    d->discarded = false;
    d->loadedURL = url;
    ++d->generation;
    d->markup.clear();
    d->markupIncomplete = false;
    d->streams.clear();
    d->subContents.clear();
    d->page->load(url);
    return d->generation;
}

quint64 WebView::loadGeneration() const
{
    return d->generation;
}

QUrl WebView::documentURL(quint64 generation) const
{
    QUrl url;
    url.setScheme(urlScheme());
    url.setHost(u"v%1"_s.arg(d->viewID));
    url.setPath(u"/%1/%2"_s.arg(generation).arg(documentFileName));
    return url;
}

bool WebView::isCurrentDocumentURL(const QUrl &url) const
{
    // Only the fragment is ignored: a link to "#notes" within the document still matches, while an
    // added query does not.
    return url.adjusted(QUrl::RemoveFragment) == documentURL(d->generation);
}

QString WebView::addUserScript(const QString &name, const QString &source, bool early)
{
    QWebEngineScript script;
    // The running number keeps names distinct when two scripts are added under the same one. The
    // constructor uses 001 and 002, so the first script added afterwards as "size" becomes
    // "003-size".
    script.setName(u"%1-%2"_s.arg(++d->scriptCount, 3, 10, QChar(u'0')).arg(name));
    script.setSourceCode(source);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(early ? QWebEngineScript::DocumentCreation
                                   : QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(false);
    d->page->scripts().insert(script);
    return script.name();
}

void WebView::removeUserScript(const QString &scriptName)
{
    // find() returns a list of its own, so removing from the collection does not disturb the loop.
    // A document that already ran the script keeps its effects.
    for (const QWebEngineScript &script : d->page->scripts().find(scriptName))
        d->page->scripts().remove(script);
}

void WebView::runScript(const QString &source,
                        const std::function<void(const QVariant &)> &callback)
{
    if (callback)
        d->page->runJavaScript(source, QWebEngineScript::ApplicationWorld, callback);
    else
        d->page->runJavaScript(source, QWebEngineScript::ApplicationWorld);
}

QString WebView::scriptValue(const QJsonValue &value)
{
    // A JSON document holds an array or an object, not a bare value, so the value is wrapped in an
    // array and the closing [0] unwraps it. The number 5 becomes JSON.parse("[5]")[0].
    const QByteArray json = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    QString literal;
    literal.reserve(json.size() + 16);
    literal += u"JSON.parse(\""_s;
    for (QChar c : QString::fromUtf8(json)) {
        switch (c.unicode()) {
        case u'"':
            literal += u"\\\""_s;
            break;
        // The text is decoded twice, first as a JavaScript string and then as JSON. Doubling the
        // backslash lets the escapes of the JSON survive the first step and take effect in the
        // second.
        case u'\\':
            literal += u"\\\\"_s;
            break;
        case u'\n':
            literal += u"\\n"_s;
            break;
        case u'\r':
            literal += u"\\r"_s;
            break;
        // This and the next character are valid inside JSON strings, but older JavaScript takes
        // them as line ends, which would break the literal.
        case 0x2028:
            literal += u"\\u2028"_s;
            break;
        case 0x2029:
            literal += u"\\u2029"_s;
            break;
        // Written as an escape so that a value containing "</script>" cannot close a script
        // element the expression is placed in.
        case u'<':
            literal += u"\\u003c"_s;
            break;
        default:
            if (c.unicode() < 0x20)
                literal += u"\\u%1"_s.arg(c.unicode(), 4, 16, QChar(u'0'));
            else
                literal += c;
        }
    }
    literal += u"\")[0]"_s;
    return literal;
}

void WebView::setNavigationPolicy(NavigationPolicy policy)
{
    d->policy = std::move(policy);
}

void WebView::setZoomFactor(double factor)
{
    d->view->setZoomFactor(factor);
}

double WebView::zoomFactor() const
{
    return d->view->zoomFactor();
}

void WebView::setDefaultFontSizes(int standard, int fixed)
{
    QWebEngineSettings *settings = d->page->settings();
    settings->setFontSize(QWebEngineSettings::DefaultFontSize, standard);
    settings->setFontSize(QWebEngineSettings::DefaultFixedFontSize, fixed);
}

int WebView::defaultFontSize() const
{
    return d->page->settings()->fontSize(QWebEngineSettings::DefaultFontSize);
}

int WebView::defaultFixedFontSize() const
{
    return d->page->settings()->fontSize(QWebEngineSettings::DefaultFixedFontSize);
}

void WebView::setPrintsBackgrounds(bool printsBackgrounds)
{
    d->page->settings()->setAttribute(QWebEngineSettings::PrintElementBackgrounds,
                                      printsBackgrounds);
}

bool WebView::printsBackgrounds() const
{
    return d->page->settings()->testAttribute(QWebEngineSettings::PrintElementBackgrounds);
}

void WebView::print(QPrinter &printer, std::function<void(bool)> done)
{
    // The running print keeps its own callback; only the new request is answered with false.
    if (d->printDone) {
        if (done)
            done(false);
        return;
    }
    // Never empty while a print runs: a print without an answer still counts.
    d->printDone = done ? std::move(done) : [](bool) {};
    d->view->print(&printer);
}

bool WebView::isPrinting() const
{
    return bool(d->printDone);
}

QImage WebView::grabImage()
{
    return d->view->grab().toImage();
}

qint64 WebView::renderProcessId() const
{
    return d->page ? d->page->renderProcessPid() : 0;
}

QWidget *WebView::engineFocusProxy() const
{
    return d->view->focusProxy();
}

void WebView::setEngineTakesFocus(bool takesFocus)
{
    d->engineTakesFocus = takesFocus;
    const Qt::FocusPolicy policy = takesFocus ? Qt::StrongFocus : Qt::NoFocus;
    d->view->setFocusPolicy(policy);
    // There is no proxy before the engine has made its widget; eventFilter() handles one that
    // arrives later.
    if (QWidget *proxy = d->view->focusProxy())
        proxy->setFocusPolicy(policy);
}

void WebView::setEngineTakesDrops(bool takesDrops)
{
    d->engineTakesDrops = takesDrops;
    d->view->setAcceptDrops(takesDrops);
    if (QWidget *proxy = d->view->focusProxy())
        proxy->setAcceptDrops(takesDrops);
}

bool WebView::waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound)
{
    // Tested before the nesting check, so a nested call whose condition already holds still
    // succeeds.
    if (condition())
        return true;
    if (s_waiting) {
        TAVREL_LOG(lcPlatformUI, Warning) << "a wait for a web page inside another wait";
        return false;
    }
    s_waiting = true;
    const QDeadlineTimer deadline(bound);
    QEventLoop loop;
    // A precise timer, set again before each round: a coarse one may wake the loop a little
    // before the deadline, and with nothing else to wake it the wait would never end.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wake, &QTimer::timeout, &loop, [] {});
    bool done = false;
    // The condition is tested before the deadline each round, so one that comes true just as the
    // time runs out still counts.
    while (!(done = condition()) && !deadline.hasExpired()) {
        // With a bound of 50 ms and 20 ms gone the timer gets 30. Less than a millisecond left
        // counts as 1, and a bound of 30 days (2,592,000,000 ms) is cut to INT_MAX, after which
        // the loop sets the timer again.
        wake.start(int(std::clamp<qint64>(deadline.remainingTime(), 1, INT_MAX)));
        // Sleeps until some event comes. User input is held back and delivered after the wait, so
        // the user cannot set off actions in the middle of it.
        loop.processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
    s_waiting = false;
    return done;
}

bool WebView::isWaiting()
{
    return s_waiting;
}

void WebView::reloadDiscardedPage()
{
    if (d->generation == 0)
        return;
    // The copies matter because the load functions take references and overwrite these same
    // fields. A load still incomplete stays so under a new generation: parts sent with the old
    // number are dropped, and partsRequested() brings the new one.
    if (d->loadedURL.isEmpty() && d->markupIncomplete)
        loadInParts(QByteArray(d->markup), QHash<QString, QByteArray>(d->subContents));
    else if (d->loadedURL.isEmpty())
        load(QByteArray(d->markup), QHash<QString, QByteArray>(d->subContents));
    else
        loadURL(QUrl(d->loadedURL));
}

void WebView::showEvent(QShowEvent *event)
{
    QWidget *shownIn = window();
    // The filter follows the view: after a move to another window the old one is no longer
    // watched.
    if (shownIn != d->shownWindow) {
        if (d->shownWindow)
            d->shownWindow->removeEventFilter(this);
        d->shownWindow = shownIn;
        if (shownIn != this)
            shownIn->installEventFilter(this);
    }
    QWidget::showEvent(event);
}

// Watches the window for closing, the engine's view for being shown and for new children. The
// event is passed on in every case; the work for closing and for new children is queued until it
// has been handled.
bool WebView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->shownWindow && event->type() == QEvent::Close) {
        // Whether the window closes is its own decision, known once the event is handled. A
        // closed window's page must not keep its renderer (a page still loading or measuring
        // would keep it busy, then resident, until the program ends): it is discarded, which
        // ends the renderer at once; shown again, it loads its document anew.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // A view moved out of the window meanwhile (into one not shown yet) is no
                // longer that window's.
                if (!d->shownWindow || d->shownWindow->isVisible() || window() != d->shownWindow
                    || d->page->lifecycleState() == QWebEnginePage::LifecycleState::Discarded)
                    return;
                // The engine does not discard a visible page, so it is hidden first.
                if (d->page->isVisible())
                    d->page->setVisible(false);
                d->page->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
                // Makes the next Show load the document again. A load() or loadURL() before that
                // clears the flag, so the document is not loaded twice.
                d->discarded = true;
            },
            Qt::QueuedConnection);
    }
    if (watched == d->view && event->type() == QEvent::Show && d->discarded) {
        // Before the engine's view shows the page: the engine would reload the discarded page's
        // last address itself, which serves the markup of its time and is not a load of ours.
        d->discarded = false;
        reloadDiscardedPage();
    }
    if (watched == d->view && event->type() == QEvent::ChildAdded) {
        // The engine sets its focus proxy when a renderer's widget arrives.
        QMetaObject::invokeMethod(
            this,
            [this] {
                QWidget *proxy = d->view->focusProxy();
                // Children can arrive without the proxy changing; those are not reported.
                if (proxy == d->focusProxy)
                    return;
                d->focusProxy = proxy;
                // Only a refusal has to be applied here; otherwise the new proxy keeps the
                // engine's own setting.
                if (proxy && !d->engineTakesFocus)
                    proxy->setFocusPolicy(Qt::NoFocus);
                if (proxy && !d->engineTakesDrops)
                    proxy->setAcceptDrops(false);
                Q_EMIT engineFocusProxyChanged(proxy);
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// With generation 7 current, {"g":7,"s":1,"n":"size","v":120} is emitted as messageReceived(7,
// "size", 120). Once generation 8 has started, the same text is dropped, so a slot never gets a
// message of a replaced document.
void WebView::receiveMessage(const QString &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    const QJsonObject message = document.object();
    const QJsonValue generation = message.value(u"g"_s);
    const QJsonValue name = message.value(u"n"_s);
    // A missing member reads as undefined and fails the type checks, so "g" and "n" are required;
    // "v" may be anything.
    if (error.error != QJsonParseError::NoError || !document.isObject() || !generation.isDouble()
        || !name.isString()) {
        TAVREL_LOG(lcPlatformUI, Debug) << "dropped a malformed page message";
        return;
    }
    if (generation.toDouble() != double(d->generation)) {
        TAVREL_LOG(lcPlatformUI, Debug) << "dropped a page message of generation"
                                        << generation.toDouble() << "(now" << d->generation << ")";
        return;
    }
    Q_EMIT messageReceived(d->generation, name.toString(), message.value(u"v"_s));
}

WebViewBridge::WebViewBridge(WebView *view)
    : QObject(view)
    , m_view(view)
{ }

// Called from the page by this name, as bridge.post() in the bootstrap script, so a new name has
// to be set in both places. The text comes from the page unchecked; receiveMessage() does the
// checking.
void WebViewBridge::post(const QString &json)
{
    if (m_view)
        m_view->receiveMessage(json);
}

} // namespace Platform
