#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QPrinter;

namespace Platform {

/*!
    \brief A web page in a widget, locked down for showing the program's own documents.

    Every view shares one off-the-record profile. Documents are served through the "vkt-doc"
    scheme (registerURLScheme() must run before the QApplication exists): load() hands over the
    markup and the sub contents (images by relative file name) of one load, each load gets a new
    generation, and its URL names the view and the generation, so a request of a replaced load is
    answered with nothing. A request interceptor blocks every other scheme, the page's own scripts
    never run (JavascriptEnabled off) and local content cannot reach remote URLs.

    The program's scripts run in the application world: addUserScript() adds a script to every
    document, runScript() evaluates one now. In that world "TavrelHost.post(name, value)" sends a
    message to the program through a QWebChannel; a message carries the generation of its
    document and is dropped (one Debug line) when that generation is not the current one or when
    it is malformed.

    Navigation goes to the policy callback (setNavigationPolicy()); without one, only the current
    load's own URL is followed. Console messages come out as consoleMessage(). The engine's
    context menu is never shown: contextMenuRequested() lets the owner show its own.

    waitUntil() is the one bounded wait: it runs the event loop without user input until a
    condition holds or the bound passes, and fails closed (false) when nested in another wait.

    \note Main thread only.
*/
class WebView : public QWidget
{
    Q_OBJECT

public:
    // The navigation types, as the engine reports them.
    enum class NavigationType {
        LinkClicked,
        Typed,
        FormSubmitted,
        BackForward,
        Reload,
        Redirect,
        Other,
    };

    static QString urlScheme(); // "vkt-doc"
    // Registers the scheme (secure, local). Call once before the QApplication is created.
    static void registerURLScheme();

    // The engine's user agent (the shared profile's).
    static QString userAgent();

    explicit WebView(QWidget *parent = nullptr);
    ~WebView() override;

    // Starts a load of \a markup (UTF-8) with \a subContents, file name → bytes (plain names,
    // or plain names joined by "/" for the files of sub-folders: "images/a.png"). Answers the new
    // generation. Ends in loadFinished() for that generation.
    quint64 load(const QByteArray &markup, const QHash<QString, QByteArray> &subContents = {});
    // A load whose markup comes in parts: \a firstPart now, the rest through appendMarkup(). The
    // engine is served each part as it comes, so the page parses and paints its start while the
    // rest is made; the load ends after the last part.
    quint64 loadInParts(const QByteArray &firstPart,
                        const QHash<QString, QByteArray> &subContents = {});
    // The next part of the markup of load \a generation, \a last ending it; nothing for another
    // load or one that is complete.
    void appendMarkup(quint64 generation, const QByteArray &part, bool last);
    // Loads a URL of any scheme as given (about:blank, a test's URL); a new generation too.
    quint64 loadURL(const QUrl &url);
    quint64 loadGeneration() const;
    // The URL of the document of \a generation ("vkt-doc://v<view>/<generation>/index.html").
    QUrl documentURL(quint64 generation) const;
    // Whether \a url is this view's document URL of the current generation.
    bool isCurrentDocumentURL(const QUrl &url) const;

    // A script added to every document in the application world, after the channel's (at
    // document creation when \a early, else when the document is ready). Scripts keep their
    // order. Answers the script's name in the page's collection.
    QString addUserScript(const QString &name, const QString &source, bool early = false);
    void removeUserScript(const QString &scriptName);
    // Evaluates \a source in the application world of the current document; \a callback (when
    // given) gets the result later.
    void runScript(const QString &source,
                   const std::function<void(const QVariant &)> &callback = {});
    // The JavaScript expression that yields \a value: a JSON.parse() of a string literal, so no
    // value is ever spliced into a script as code.
    static QString scriptValue(const QJsonValue &value);

    using NavigationPolicy = std::function<bool(const QUrl &, NavigationType, bool mainFrame)>;
    void setNavigationPolicy(NavigationPolicy policy);

    void setZoomFactor(double factor);
    double zoomFactor() const;

    // The size, in CSS pixels, of text that no style sizes, and of monospaced text (the engine's
    // default: 16 and 13).
    void setDefaultFontSizes(int standard, int fixed);
    int defaultFontSize() const;
    int defaultFixedFontSize() const;

    // Whether printing draws the page's background colours and images (the
    // engine's default: yes).
    void setPrintsBackgrounds(bool printsBackgrounds);
    bool printsBackgrounds() const;
    // Prints the current document to \a printer with its page layout (paper and margins), as
    // the engine lays the page out for paper; \a done gets whether it printed, once the engine
    // has finished. One print at a time: a second one while a print runs is answered false at
    // once. The printer must outlive the print.
    void print(QPrinter &printer, std::function<void(bool)> done);
    bool isPrinting() const;

    // A picture of the page as it is shown now.
    QImage grabImage();
    // The widget of the engine that takes the keyboard focus (changes when the renderer does;
    // see engineFocusProxyChanged()); null before the first load.
    QWidget *engineFocusProxy() const;
    // Whether the engine's widgets may take the focus (default yes).
    void setEngineTakesFocus(bool takesFocus);
    // Whether the engine takes drops (default yes); without it a drop goes to this view's parent.
    void setEngineTakesDrops(bool takesDrops);

    // The process of the page's renderer; 0 while there is none. The page ends with the view
    // and with the window it is shown in when that closes: its renderer goes at once (busy or
    // not); the page of a closed window that is shown again loads its document anew
    // (reloadDiscardedPage()).
    qint64 renderProcessId() const;

    // Runs the event loop (user input excluded) until \a condition holds or \a bound passes.
    // False when the bound passed or when another wait is running (no nesting).
    static bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound);
    static bool isWaiting();

Q_SIGNALS:
    void loadFinished(quint64 generation, bool ok);
    // The engine asked for the markup of load \a generation in parts and was given what has come.
    void partsRequested(quint64 generation);
    void messageReceived(quint64 generation, const QString &name, const QJsonValue &value);
    // level: 0 info, 1 warning, 2 error.
    void consoleMessage(int level, const QString &message);
    void contextMenuRequested(const QPoint &position);
    void renderProcessTerminated(int exitCode);
    void engineFocusProxyChanged(QWidget *proxy);
    // A request of another scheme was refused.
    void requestBlocked(const QUrl &url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // The page was discarded with its closed window and the view is being shown again: it shows
    // nothing until something is loaded. By default the last load() is served again (or the
    // last URL loaded again) as a new generation; an owner whose document has changed since
    // loads what it shows now instead.
    virtual void reloadDiscardedPage();

private:
    friend class WebViewPage;
    friend class WebViewSchemeHandler;
    friend class WebViewBridge;
    friend class WebViewInterceptor;
    struct Private;
    std::unique_ptr<Private> d;
    void receiveMessage(const QString &json);
};

} // namespace Platform
