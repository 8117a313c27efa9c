#pragma once

#include "Platform/AppKit/WebView.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class VKTNativeDocument;
namespace Platform {
class Error;
}

// The message of every web-view or DOM call made off the main thread.
QString VKTWebViewMainThreadMessage();
// Raises the internal inconsistency with that message off the main thread.
void VKTAssertWebViewMainThread();

/*!
    \brief The base of every web view of the program: the platform's web view with the program's
    page scripts, load entry points that complete only when the document is shown and its page
    scripts are in place, and calls into named script modules.

    The document's master copy is native (VKTNativeDocument): a load parses the markup, serves
    the page a cleaned copy and keeps the tree. Module calls (callWebScriptMethod()) are answered
    at once by the module functions registered for the view (registerModule()); an unknown module
    answers nothing with the warning "Failed to get moduleScriptObject for method: %1, module:
    %2, arguments: %3", and every call before the page scripts are in place answers nothing
    silently. Commands to the page (evaluateJavaScriptFromString()) are sent and not awaited.

    A load completes after both the engine's end of the load and the page scripts' report that
    they are in place, in either order; a failed load calls its failure block once; a new load
    replaces the blocks of a pending one, which are then never called.

    \note Main thread only: every entry point asserts it (VKTWebViewMainThreadMessage()).
*/
class VKTWebView : public Platform::WebView
{
    Q_OBJECT

public:
    using Completion = std::function<void()>;
    using Failure = std::function<void(const Platform::Error &)>;
    using ModuleFunction
        = std::function<std::optional<QJsonValue>(const QString &method, const QJsonArray &args)>;

    explicit VKTWebView(QWidget *parent = nullptr);
    ~VKTWebView() override;

    // The major number of the engine's "AppleWebKit/" version in its user agent, computed once
    // per process; -1 when the user agent has none.
    static int majorAppleWebKitVersion();
    static int majorAppleWebKitVersionOfUserAgent(const QString &userAgent);

    // Registers the page-script file \a filename ("<filename>.js" in the bundle's "pagescripts")
    // that defines the global object \a undefinedObjectName. Files are added once, in order.
    void addJavaScriptFilename(const QString &filename, const QString &undefinedObjectName);
    const QStringList &javascriptFilenames() const { return m_javascriptFilenames; }

    // Parses \a html as the document's master copy and shows it. Images named by a plain file
    // name are served from \a baseURL's folder (a local folder or none).
    void loadHTMLStringInMainFrame(const QString &html, const QUrl &baseURL, Completion completion,
                                   Failure failure);
    void prepareForLoadWithWebViewCompletion(Completion completion, Failure failure);
    bool hasJavaScriptBeenInjected() const;
    bool isClosing() const { return m_closing; }
    void close();

    std::optional<QJsonValue> callWebScriptMethod(const QString &method, const QString &module,
                                                  const QJsonArray &arguments = {});
    void registerModule(const QString &module, ModuleFunction function);

    // The document's markup without the editing attribute the program sets itself.
    QString HTMLString() const;
    // Sends \a script to the page's program world, for the current load only (a later load's
    // document never runs it); a non-empty result is logged at info level.
    void evaluateJavaScriptFromString(const QString &script);
    void webViewConsoleLog(const QString &message);

    // The master copy of the loaded document; null before the first load.
    VKTNativeDocument *nativeDocument() const { return m_document.get(); }

protected:
    // The loaded document is about to be served: the last moment to change the master copy.
    virtual void documentWillBeServed(VKTNativeDocument &document);
    // The page has reported that it is shown and its scripts are in place.
    virtual void pageDidReport(const QString &name, const QJsonValue &value);
    // A page discarded with its closed window shows the master copy as it is now; a load under
    // way then completes with that one.
    void reloadDiscardedPage() override;
    // Serves the master copy as it is now (edits included) with the images of the last load, in
    // a new load that completes as loadHTMLStringInMainFrame() does.
    void reloadDocumentInMainFrame(Completion completion, Failure failure);

private:
    // The markup of the first blocks served at once when a document is long enough, in units.
    static constexpr qsizetype servedFirstPartLength = 65536;
    // Serves the master copy, a long one in two parts.
    void serveInParts();
    // Starts the served copy of the whole on another thread, once for load \a generation.
    void makeServedRest(quint64 generation);
    void takeServedRest(quint64 generation, const QByteArray &first, const QByteArray &served);
    // How long the served copy of the whole waits for the engine's request of the first part.
    static constexpr int servedRestPatience = 100;
    void postProcessIfFinishedLoadAndClearedWindowObject();
    void postProcessFailedLoadWithError(const Platform::Error &error);
    void injectJavaScriptLibraries();

    QStringList m_javascriptFilenames;
    QString m_injectedReportScriptName;
    QHash<QString, ModuleFunction> m_modules;
    std::unique_ptr<VKTNativeDocument> m_document;
    QHash<QString, QByteArray> m_subContents;
    Completion m_webViewLoadCompletionBlock;
    Failure m_webViewLoadFailureBlock;
    quint64 m_pendingGeneration = 0;
    // A load in parts whose rest is not begun yet, and its first part.
    quint64 m_partsGeneration = 0;
    QByteArray m_servedFirstPart;
    bool m_didFinishLoadingFrame = false;
    bool m_didClearWindowObject = false;
    bool m_hasJavaScriptBeenInjected = false;
    bool m_closing = false;
};
