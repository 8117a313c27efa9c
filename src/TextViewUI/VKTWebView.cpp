#include "TextViewUI/VKTWebView.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "TextView/VKTNativeDocument.h"
#include "TextViewUI/TextViewUILogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int defaultFontSizePreference = 12;

// Posted once every program script of the document has run: it is kept the last script of the
// view (the page has no timers to defer it with: its scripts are switched off).
const auto injectedReportScript = uR"(TavrelHost.post('webViewScriptsInjected', null);)"_s;

QHash<QString, QString> &undefinedObjectNamesByFilename()
{
    static QHash<QString, QString> names;
    return names;
}

QHash<QString, QString> &scriptCodeByFilename()
{
    static QHash<QString, QString> code;
    return code;
}

QString argumentsDescription(const QJsonArray &arguments)
{
    return QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
}

} // namespace

QString VKTWebViewMainThreadMessage()
{
    return u"All calls to web views or DOM objects must be made on the main thread. Use "
           "VKTWebViewSynchronousLoader (or a subclass of it) if you must interact with a web "
           "view or DOM object from a different thread."_s;
}

void VKTAssertWebViewMainThread()
{
    TAVREL_ASSERT(Platform::isMainThread(), VKTWebViewMainThreadMessage());
}

VKTWebView::VKTWebView(QWidget *parent)
    : Platform::WebView(parent)
{
    VKTAssertWebViewMainThread();
    // The preferences of every web view of the program: unstyled and monospaced text at 12.
    setDefaultFontSizes(defaultFontSizePreference, defaultFontSizePreference);
    m_injectedReportScriptName = addUserScript(u"injected-report"_s, injectedReportScript);
    // Queued: the engine reads the first part before the master's markup is written.
    connect(
        this, &Platform::WebView::partsRequested, this,
        [this](quint64 generation) { makeServedRest(generation); }, Qt::QueuedConnection);
    connect(this, &Platform::WebView::loadFinished, this, [this](quint64 generation, bool ok) {
        if (generation != m_pendingGeneration || !m_pendingGeneration)
            return;
        if (!ok) {
            postProcessFailedLoadWithError(Platform::Error::make(
                u"VKTWebViewErrorDomain"_s, 1, u"The document could not be loaded."_s));
            return;
        }
        // The engine's end of the load stands for the cleared window object as well: the page
        // scripts' report below is what says they are in place.
        m_didFinishLoadingFrame = true;
        postProcessIfFinishedLoadAndClearedWindowObject();
    });
    connect(this, &Platform::WebView::messageReceived, this,
            [this](quint64 generation, const QString &name, const QJsonValue &value) {
                if (name == "webViewScriptsInjected"_L1) {
                    if (generation != m_pendingGeneration)
                        return;
                    m_didClearWindowObject = true;
                    postProcessIfFinishedLoadAndClearedWindowObject();
                    return;
                }
                pageDidReport(name, value);
            });
    connect(this, &Platform::WebView::consoleMessage, this,
            [this](int, const QString &message) { webViewConsoleLog(message); });
    connect(this, &Platform::WebView::renderProcessTerminated, this, [this](int exitCode) {
        TAVREL_LOG(lcTextViewUI, Warning) << "the web page's renderer ended with" << exitCode;
        if (m_pendingGeneration) {
            postProcessFailedLoadWithError(Platform::Error::make(
                u"VKTWebViewErrorDomain"_s, 2, u"The web page's renderer ended."_s));
        }
    });
}

VKTWebView::~VKTWebView() = default;

int VKTWebView::majorAppleWebKitVersionOfUserAgent(const QString &userAgent)
{
    static const QRegularExpression version(uR"(.*AppleWebKit/(\d+).*)"_s);
    const QRegularExpressionMatch match = version.match(userAgent);
    bool ok = false;
    const int major = match.hasMatch() ? match.captured(1).toInt(&ok) : -1;
    return ok ? major : -1;
}

int VKTWebView::majorAppleWebKitVersion()
{
    VKTAssertWebViewMainThread();
    static const int major = majorAppleWebKitVersionOfUserAgent(Platform::WebView::userAgent());
    return major;
}

void VKTWebView::addJavaScriptFilename(const QString &filename, const QString &undefinedObjectName)
{
    VKTAssertWebViewMainThread();
    undefinedObjectNamesByFilename().insert(filename, undefinedObjectName);
    if (m_javascriptFilenames.contains(filename))
        return;
    m_javascriptFilenames.append(filename);
    auto cached = scriptCodeByFilename().constFind(filename);
    if (cached == scriptCodeByFilename().constEnd()) {
        QFile file(
            Platform::Bundle::mainBundle().pathForResource(filename, u"js"_s, u"pagescripts"_s));
        if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly)) {
            TAVREL_LOG(lcTextViewUI, Warning).noquote()
                << u"Unable to load JavaScript library %1"_s.arg(filename);
            return;
        }
        cached = scriptCodeByFilename().insert(filename, QString::fromUtf8(file.readAll()));
    }
    // At the document's creation: a page that loads in parts can be asked about the part it
    // has parsed before the rest arrives.
    addUserScript(filename, *cached, true);
    removeUserScript(m_injectedReportScriptName);
    m_injectedReportScriptName = addUserScript(u"injected-report"_s, injectedReportScript);
}

void VKTWebView::loadHTMLStringInMainFrame(const QString &html, const QUrl &baseURL,
                                           Completion completion, Failure failure)
{
    VKTAssertWebViewMainThread();
    prepareForLoadWithWebViewCompletion(std::move(completion), std::move(failure));
    m_document = std::make_unique<VKTNativeDocument>(html);
    documentWillBeServed(*m_document);

    // Sub contents: each image named by a plain file name found in the base folder itself.
    // The page data names them; a text without an image element (a plain text's page: the page
    // data took 20 ms at 5,000,000 characters) has none to look for.
    QHash<QString, QByteArray> subContents;
    if (baseURL.isLocalFile() && m_document->hasImageElement()) {
        const QString folder = QFileInfo(baseURL.toLocalFile()).canonicalFilePath();
        const QJsonObject pageData = m_document->pageData();
        for (const QJsonValue &value : pageData.value(u"imageNames"_s).toArray()) {
            const QString name = value.toString();
            if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == "."_L1
                || name == ".."_L1 || folder.isEmpty()) {
                continue;
            }
            const QFileInfo info(QDir(folder).filePath(name));
            if (info.canonicalPath() != folder || info.fileName() != name || !info.isFile())
                continue;
            QFile file(info.canonicalFilePath());
            if (file.open(QIODevice::ReadOnly))
                subContents.insert(name, file.readAll());
        }
    }
    m_subContents = subContents;
    serveInParts();
}

void VKTWebView::serveInParts()
{
    // A long document's served copy (a second parse of the whole markup) took a quarter of a
    // second at 5,000,000 characters before the page got its first byte. The page now gets the
    // served copy of the first blocks at once and shows them, while the copy of the whole is
    // made on another thread from the master's markup; the rest follows it. A whole copy that
    // does not begin as the first part did (the parse of the whole gave its first blocks back
    // otherwise) is loaded again, whole.
    QByteArray first = m_document->servedMarkupFirstPart(servedFirstPartLength);
    if (first.isEmpty()) {
        m_pendingGeneration = load(m_document->servedMarkup(), m_subContents);
        return;
    }
    const quint64 generation = loadInParts(first, m_subContents);
    m_pendingGeneration = generation;
    m_partsGeneration = generation;
    m_servedFirstPart = std::move(first);
    // The master's markup is written on this thread, which answers the engine's request too:
    // after the request (or a moment without one), so that the first part goes out first.
    QPointer<VKTWebView> self(this);
    QTimer::singleShot(servedRestPatience, this, [self, generation] {
        if (self)
            self->makeServedRest(generation);
    });
}

void VKTWebView::makeServedRest(quint64 generation)
{
    if (generation != m_partsGeneration || generation != loadGeneration() || !m_document)
        return;
    m_partsGeneration = 0;
    QPointer<VKTWebView> self(this);
    Platform::DispatchQueue::global().async([self, generation,
                                             first = std::exchange(m_servedFirstPart, {}),
                                             markup = m_document->outerHTML()] {
        QByteArray served = VKTNativeDocument::servedMarkupOf(markup);
        Platform::DispatchQueue::main().async(
            [self, generation, first, served = std::move(served)] {
                if (self)
                    self->takeServedRest(generation, first, served);
            });
    });
}

void VKTWebView::takeServedRest(quint64 generation, const QByteArray &first,
                                const QByteArray &served)
{
    if (generation != loadGeneration() || m_closing)
        return;
    if (served.startsWith(first)) {
        appendMarkup(generation, served.mid(first.size()), true);
        return;
    }
    TAVREL_LOG(lcTextViewUI, Info) << "the served copy's first blocks came out otherwise; served "
                                      "whole again";
    m_didFinishLoadingFrame = false;
    m_didClearWindowObject = false;
    m_pendingGeneration = load(served, m_subContents);
}

void VKTWebView::reloadDocumentInMainFrame(Completion completion, Failure failure)
{
    VKTAssertWebViewMainThread();
    prepareForLoadWithWebViewCompletion(std::move(completion), std::move(failure));
    serveInParts();
}

void VKTWebView::reloadDiscardedPage()
{
    if (!m_document || m_closing) {
        Platform::WebView::reloadDiscardedPage();
        return;
    }
    if (!m_pendingGeneration) {
        reloadDocumentInMainFrame({}, {});
        return;
    }
    // The load under way never reached the page: its blocks wait for the new one.
    m_didFinishLoadingFrame = false;
    m_didClearWindowObject = false;
    m_pendingGeneration = load(m_document->servedMarkup(), m_subContents);
}

void VKTWebView::prepareForLoadWithWebViewCompletion(Completion completion, Failure failure)
{
    m_webViewLoadCompletionBlock = std::move(completion);
    m_webViewLoadFailureBlock = std::move(failure);
    m_didFinishLoadingFrame = false;
    m_didClearWindowObject = false;
}

bool VKTWebView::hasJavaScriptBeenInjected() const
{
    VKTAssertWebViewMainThread();
    return m_hasJavaScriptBeenInjected;
}

void VKTWebView::close()
{
    VKTAssertWebViewMainThread();
    m_closing = true;
    m_webViewLoadCompletionBlock = nullptr;
    m_webViewLoadFailureBlock = nullptr;
    m_pendingGeneration = 0;
    loadURL(QUrl(u"about:blank"_s));
}

void VKTWebView::postProcessIfFinishedLoadAndClearedWindowObject()
{
    if (!m_didFinishLoadingFrame || !m_didClearWindowObject)
        return;
    m_didFinishLoadingFrame = false;
    m_didClearWindowObject = false;
    m_pendingGeneration = 0;
    injectJavaScriptLibraries();
    if (Completion completion = std::exchange(m_webViewLoadCompletionBlock, nullptr)) {
        m_webViewLoadFailureBlock = nullptr;
        completion();
    }
}

void VKTWebView::postProcessFailedLoadWithError(const Platform::Error &error)
{
    m_didFinishLoadingFrame = false;
    m_didClearWindowObject = false;
    m_pendingGeneration = 0;
    if (Failure failure = std::exchange(m_webViewLoadFailureBlock, nullptr))
        failure(error);
}

void VKTWebView::injectJavaScriptLibraries()
{
    // The files were added to every document when they were registered; here the document's
    // copy is declared in place.
    m_hasJavaScriptBeenInjected = true;
}

std::optional<QJsonValue> VKTWebView::callWebScriptMethod(const QString &method,
                                                          const QString &module,
                                                          const QJsonArray &arguments)
{
    VKTAssertWebViewMainThread();
    if (!m_hasJavaScriptBeenInjected)
        return std::nullopt;
    const auto found = m_modules.constFind(module);
    if (found == m_modules.constEnd()) {
        TAVREL_LOG(lcTextViewUI, Warning).noquote()
            << u"Failed to get moduleScriptObject for method: %1, module: %2, arguments: %3"_s.arg(
                   method, module, argumentsDescription(arguments));
        return std::nullopt;
    }
    return (*found)(method, arguments);
}

void VKTWebView::registerModule(const QString &module, ModuleFunction function)
{
    m_modules.insert(module, std::move(function));
}

QString VKTWebView::HTMLString() const
{
    VKTAssertWebViewMainThread();
    if (!m_document)
        return QString();
    static const QRegularExpression editable(uR"re( contenteditable="(true|false)")re"_s);
    return m_document->outerHTML().remove(editable);
}

void VKTWebView::evaluateJavaScriptFromString(const QString &script)
{
    VKTAssertWebViewMainThread();
    // A command meant for this load never reaches the document of a later one.
    const QString guarded
        = u"if (window.TavrelHost && TavrelHost.generation === %1) { %2\n} else { '' }"_s
              .arg(loadGeneration())
              .arg(script);
    runScript(guarded, [](const QVariant &result) {
        const QString text = result.toString();
        if (!text.isEmpty()) {
            TAVREL_LOG(lcTextViewUI, Info).noquote()
                << u"%1  Error: '%2'"_s.arg(u"evaluateJavaScriptFromString"_s, text);
        }
    });
}

void VKTWebView::webViewConsoleLog(const QString &message)
{
    TAVREL_LOG(lcTextViewUI, Info).noquote() << u"console.log: %1"_s.arg(message);
}

void VKTWebView::documentWillBeServed(VKTNativeDocument &) { }

void VKTWebView::pageDidReport(const QString &, const QJsonValue &) { }
