/*
 * Lets code on any thread use web views, which accept calls on the main thread only. Short calls
 * go through performOnMainThread(), which returns when the work is done; loads go through load(),
 * which starts the view's asynchronous load and waits, up to m_bound, for its completion or
 * failure block. The text variant adds lookup tables, range conversion and text extraction on the
 * same pattern. A null view is accepted throughout and gives an empty result or no effect.
 */
#include "TextViewUI/VKTWebViewSynchronousLoader.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/Range.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Positions/VKTHTMLLookupTable+ContentAlignment.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTHTMLRangeExtensions.h"
#include "TextView/VKTNativeDocument.h"
#include "TextViewUI/TextViewUILogging.h"
#include "TextViewUI/VKTTextWebView.h"

#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QSemaphore>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// What a load's blocks report; shared with them, so a report after the caller gave up touches
// nothing the caller still owns.
struct LoadState
{
    // Wakes a caller waiting on another thread; a caller on the main thread polls the finished
    // flag instead.
    QSemaphore done;
    // Set by the first report or by the caller giving up, whichever comes first; later reports see
    // it and do nothing.
    std::atomic<bool> finished = false;
    std::atomic<bool> succeeded = false;
    // The view's end while its load runs (main thread only).
    QMetaObject::Connection viewDestroyed;
};

} // namespace

VKTWebViewSynchronousLoader::VKTWebViewSynchronousLoader() = default;
VKTWebViewSynchronousLoader::~VKTWebViewSynchronousLoader() = default;

// Callers pass lambdas that fill their local variables by reference, so this must not return
// before the work has ended: it runs in place on the main thread and through sync() elsewhere.
void VKTWebViewSynchronousLoader::performOnMainThread(const std::function<void()> &work)
{
    m_taskDidFinish = false;
    if (Platform::isMainThread())
        work();
    else
        Platform::DispatchQueue::main().sync(work);
    m_taskDidFinish = true;
}

VKTWebView *VKTWebViewSynchronousLoader::createWebView()
{
    // Created without a parent, so no parent widget will delete it.
    return new VKTWebView;
}

VKTWebView *VKTWebViewSynchronousLoader::newWebViewFromAnyThread()
{
    VKTWebView *view = nullptr;
    performOnMainThread([&] { view = createWebView(); });
    return view;
}

bool VKTWebViewSynchronousLoader::loadHTMLString(const QString &html, const QUrl &baseURL,
                                                 VKTWebView *webView)
{
    return load(webView, [html, baseURL, webView](Completion completion, Failure failure) {
        // The base class's load method is not virtual: without the cast, a text view would be
        // loaded through the base version and skip its own.
        if (auto *text = qobject_cast<VKTTextWebView *>(webView))
            text->loadHTMLStringInMainFrame(html, baseURL, completion, failure);
        else
            webView->loadHTMLStringInMainFrame(html, baseURL, completion, failure);
    });
}

bool VKTWebViewSynchronousLoader::loadRequest(const QUrl &fileURL, VKTWebView *webView)
{
    return load(webView, [fileURL, webView](Completion completion, Failure failure) {
        // Only text views can load a file. Any other view fails at once, inside the start call, so
        // the wait ends without running to its bound.
        if (auto *text = qobject_cast<VKTTextWebView *>(webView))
            text->loadRequestInMainFrame(fileURL, completion, failure);
        else
            failure(Platform::Error());
    });
}

bool VKTWebViewSynchronousLoader::load(VKTWebView *webView,
                                       const std::function<void(Completion, Failure)> &startLoad)
{
    // Reset before the null check, so a call without a view does not leave the success of an
    // earlier load standing.
    m_taskDidFinishSuccessfully = false;
    if (!webView)
        return false;
    auto state = std::make_shared<LoadState>();
    // Everything is captured by value because this may run after the caller has given up and
    // returned. The QPointer turns null if the view is deleted before the start gets its turn on
    // the main thread.
    auto start = [state, startLoad, view = QPointer<VKTWebView>(webView)] {
        const auto report = [state](bool ok) {
            QObject::disconnect(state->viewDestroyed);
            if (state->finished.exchange(true))
                return;
            // Stored before the semaphore is released, so the woken thread reads the final value.
            state->succeeded = ok;
            state->done.release();
        };
        // A view deleted before its load ends never reports it: that ends the wait as failed.
        if (!view) {
            report(false);
            return;
        }
        // Connected before the load starts, since the load may report at once: the report then
        // finds the connection and removes it. Made afterwards, it would outlive the load.
        state->viewDestroyed
            = QObject::connect(view.data(), &QObject::destroyed, [report] { report(false); });
        startLoad([report] { report(true); }, [report](const Platform::Error &) { report(false); });
    };
    bool ended = false;
    // The load's signals arrive on the main thread, so blocking it on the semaphore would hold
    // back the very load it waits for. waitUntil() checks the flag instead.
    if (Platform::isMainThread()) {
        m_taskDidFinish = false;
        start();
        ended = Platform::WebView::waitUntil([&] { return state->finished.load(); }, m_bound);
        m_taskDidFinish = true;
    } else {
        Platform::DispatchQueue::main().async(start);
        ended = state->done.tryAcquire(1, int(m_bound.count()));
    }
    // With a bound of 5000 ms, a load that reports after 6000 ms finds the flag already set and
    // changes nothing; the caller has had its false. VKTWebView::close() drops a load's blocks
    // uncalled, so closing the view during a load also ends here.
    if (!ended) {
        // Give up for good: a report that comes later is ignored.
        state->finished = true;
        TAVREL_LOG(lcTextViewUI, Warning)
            << "the web view did not end the load within" << m_bound.count() << "ms";
        return false;
    }
    m_taskDidFinishSuccessfully = state->succeeded;
    return m_taskDidFinishSuccessfully;
}

Platform::DOM::Document *
VKTWebViewSynchronousLoader::mainFrameDocumentOfWebView(VKTWebView *webView)
{
    // The document belongs to the view's master copy, which the next load of markup replaces; the
    // pointer must not be kept beyond that or beyond the view.
    Platform::DOM::Document *document = nullptr;
    performOnMainThread([&] {
        if (webView && webView->nativeDocument())
            document = &webView->nativeDocument()->document();
    });
    return document;
}

QString VKTWebViewSynchronousLoader::HTMLStringOfMainFrameOfWebView(VKTWebView *webView)
{
    QString markup;
    performOnMainThread([&] { markup = webView ? webView->HTMLString() : QString(); });
    return markup;
}

QByteArray VKTWebViewSynchronousLoader::screenshotPNGDataForWebView(VKTWebView *webView)
{
    QByteArray png;
    performOnMainThread([&] {
        if (!webView)
            return;
        const QImage image = webView->grabImage();
        // A view that yields no image gives empty data, the same as a null view.
        if (image.isNull())
            return;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    });
    return png;
}

void VKTWebViewSynchronousLoader::addJavaScriptFilename(const QString &filename,
                                                        const QString &undefinedObjectName,
                                                        VKTWebView *webView)
{
    performOnMainThread([&] {
        if (webView)
            webView->addJavaScriptFilename(filename, undefinedObjectName);
    });
}

std::optional<QJsonValue> VKTWebViewSynchronousLoader::callWebScriptMethod(const QString &method,
                                                                           const QString &module,
                                                                           VKTWebView *webView)
{
    // Stays empty for a null view, for an unknown module and for calls made before the page
    // scripts are in place.
    std::optional<QJsonValue> result;
    performOnMainThread([&] {
        if (webView)
            result = webView->callWebScriptMethod(method, module);
    });
    return result;
}

void VKTWebViewSynchronousLoader::normalizeBodyOfWebView(VKTWebView *webView)
{
    performOnMainThread([&] {
        if (webView && webView->nativeDocument()) {
            // The master copy and the page are separate trees, so each gets its own normalization.
            // The page's is sent and not awaited; its script ends in an empty string because a
            // non-empty result would be logged.
            webView->nativeDocument()->normalizeBody();
            webView->evaluateJavaScriptFromString(
                u"document.body && document.body.normalize(); ''"_s);
        }
    });
}

void VKTWebViewSynchronousLoader::closeWebView(VKTWebView *webView)
{
    performOnMainThread([&] {
        // Closing blanks the page and drops pending blocks but does not delete the view.
        if (webView)
            webView->close();
    });
}

VKTWebView *VKTTextWebViewSynchronousLoader::createWebView()
{
    return new VKTTextWebView;
}

VKTTextWebView *VKTTextWebViewSynchronousLoader::newTextWebViewFromAnyThread()
{
    // The static cast relies on createWebView() making a VKTTextWebView; an override that returns
    // another type would break it.
    m_textWebView = static_cast<VKTTextWebView *>(newWebViewFromAnyThread());
    return m_textWebView;
}

void VKTTextWebViewSynchronousLoader::setLookupTableType(VKTTextLookupTableType type,
                                                         VKTTextWebView *webView)
{
    performOnMainThread([&] {
        // Applies to the next load, so it has to be called before loadHTMLString() or
        // loadRequest().
        if (webView)
            webView->setLookupTableTypeForNextLoad(type);
    });
}

std::shared_ptr<VKTTextLookupTable>
VKTTextWebViewSynchronousLoader::lookupTableOfWebView(VKTTextWebView *webView)
{
    // The shared pointer keeps the table alive for the caller even if the view lets go of it.
    std::shared_ptr<VKTTextLookupTable> table;
    performOnMainThread([&] { table = webView ? webView->lookupTable() : nullptr; });
    return table;
}

Platform::Range
VKTTextWebViewSynchronousLoader::codeUnitRangeForEncodedDOMRange(VKTEncodedDOMRange range,
                                                                 VKTTextWebView *webView)
{
    // Returned unchanged, as NotFound with length 0, when the view, its document or its lookup
    // table is absent.
    Platform::Range result(Platform::NotFound, 0);
    performOnMainThread([&] {
        if (!webView || !webView->nativeDocument() || !webView->lookupTable())
            return;
        result = VKTHTMLLookupTableEncodedDOMRange::codeUnitRangeForEncodedDOMRange(
            *webView->HTMLLookupTable(), range, &webView->nativeDocument()->document());
    });
    return result;
}

std::unique_ptr<Platform::DOM::Range>
VKTTextWebViewSynchronousLoader::DOMRangeFromHTMLRange(VKTHTMLRange range,
                                                       Platform::DOM::Document *document)
{
    std::unique_ptr<Platform::DOM::Range> result;
    performOnMainThread([&] {
        // A null document or the "none" range gives a null pointer without attempting a
        // conversion.
        if (document && !VKTHTMLRangeEqualsNone(range))
            result = VKTDOMRangeFromHTMLRange(range, document);
    });
    return result;
}

QString VKTTextWebViewSynchronousLoader::plainTextOfWebView(VKTTextWebView *webView)
{
    QString text;
    performOnMainThread([&] { text = webView ? webView->plainText() : QString(); });
    return text;
}

std::optional<Platform::AttributedString>
VKTTextWebViewSynchronousLoader::attributedStringOfWebView(VKTTextWebView *webView)
{
    // A null view gives no value here, whereas plainTextOfWebView() gives an empty string.
    std::optional<Platform::AttributedString> text;
    performOnMainThread([&] {
        if (webView)
            text = webView->attributedString();
    });
    return text;
}
