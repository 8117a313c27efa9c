#pragma once

#include "Positions/VKTEncodedDOMRange.h"
#include "Positions/VKTHTMLRange.h"
#include "Positions/VKTTextLookupTable.h"

#include "Platform/Foundation/Range.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class VKTWebView;
class VKTTextWebView;
namespace Platform {
class AttributedString;
class Error;
} // namespace Platform
namespace Platform::DOM {
class Document;
class Range;
} // namespace Platform::DOM

/*!
    \brief Blocking web-view operations for any thread: each runs its work on the main thread
    (at once there, through the main queue elsewhere) and returns its result.

    A load waits until the web view reports the end of the load, for at most loadBound() (30 s):
    on the main thread by running the event loop (user input excluded; a load inside another
    bounded wait answers false at once), elsewhere on a semaphore while the main thread works.
    When the bound passes the load answers false and logs one warning; a late report of the
    web view then changes nothing.

    Web views made here belong to the caller, who closes them with closeWebView().
*/
class VKTWebViewSynchronousLoader
{
public:
    VKTWebViewSynchronousLoader();
    virtual ~VKTWebViewSynchronousLoader();

    static std::chrono::milliseconds loadBound() { return std::chrono::seconds(30); }
    // For tests: a shorter bound.
    void setLoadBoundForTesting(std::chrono::milliseconds bound) { m_bound = bound; }

    VKTWebView *newWebViewFromAnyThread();
    bool loadHTMLString(const QString &html, const QUrl &baseURL, VKTWebView *webView);
    // A local file, as the text web view loads one (text web views only; NO for others).
    bool loadRequest(const QUrl &fileURL, VKTWebView *webView);
    Platform::DOM::Document *mainFrameDocumentOfWebView(VKTWebView *webView);
    QString HTMLStringOfMainFrameOfWebView(VKTWebView *webView);
    QByteArray screenshotPNGDataForWebView(VKTWebView *webView);
    void addJavaScriptFilename(const QString &filename, const QString &undefinedObjectName,
                               VKTWebView *webView);
    std::optional<QJsonValue> callWebScriptMethod(const QString &method, const QString &module,
                                                  VKTWebView *webView);
    void normalizeBodyOfWebView(VKTWebView *webView);
    void closeWebView(VKTWebView *webView);

    bool taskDidFinish() const { return m_taskDidFinish; }
    bool taskDidFinishSuccessfully() const { return m_taskDidFinishSuccessfully; }

protected:
    using Completion = std::function<void()>;
    using Failure = std::function<void(const Platform::Error &)>;
    virtual VKTWebView *createWebView();
    // Starts a load on the main thread and waits for its end within the bound.
    bool load(VKTWebView *webView, const std::function<void(Completion, Failure)> &startLoad);
    // Runs \a work on the main thread and returns when it is done.
    void performOnMainThread(const std::function<void()> &work);

private:
    std::chrono::milliseconds m_bound = loadBound();
    bool m_taskDidFinish = false;
    bool m_taskDidFinishSuccessfully = false;
};

// The same for text web views, with what they add.
class VKTTextWebViewSynchronousLoader : public VKTWebViewSynchronousLoader
{
public:
    VKTTextWebView *newTextWebViewFromAnyThread();
    VKTTextWebView *textWebView() const { return m_textWebView; }
    void setTextWebView(VKTTextWebView *view) { m_textWebView = view; }

    void setLookupTableType(VKTTextLookupTableType type, VKTTextWebView *webView);
    std::shared_ptr<VKTTextLookupTable> lookupTableOfWebView(VKTTextWebView *webView);
    Platform::Range codeUnitRangeForEncodedDOMRange(VKTEncodedDOMRange range,
                                                    VKTTextWebView *webView);
    std::unique_ptr<Platform::DOM::Range> DOMRangeFromHTMLRange(VKTHTMLRange range,
                                                                Platform::DOM::Document *document);
    QString plainTextOfWebView(VKTTextWebView *webView);
    // The styled text the text web view makes of its document; none without a lookup table.
    std::optional<Platform::AttributedString> attributedStringOfWebView(VKTTextWebView *webView);

protected:
    VKTWebView *createWebView() override;

private:
    VKTTextWebView *m_textWebView = nullptr;
};
