/*
 * Loads text documents into a web view, keeps the lookup table that belongs to the shown text, and
 * decides which navigations and page reports are accepted. A load goes through loadWithTable to
 * didFinishLoadAndInjectedJavaScript, which generates a table unless one is already held, and ends
 * in postProcessCompletedLoad or postProcessFailedLoad, where the stored block runs. Script
 * modules are answered natively from the master document, so a request for table data comes back
 * into this object as a plain call. Flags such as m_loadingOfficialContent, m_rendererEnded and
 * m_reloadingDiscardedPage link the steps, and the order in which they are set and cleared
 * matters. setUp has to run before the first load, as it registers the modules and the navigation
 * policy.
 */
#include "TextViewUI/VKTTextWebView.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Text/TextBoundaries.h"
#include "Positions/DOMElement+VKTDeepestContentLocation.h"
#include "Positions/VKTEDRLookupTable.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "TextView/VKTGeometryIndex.h"
#include "TextView/VKTHTMLRangeToTextLocatorGeometryMap.h"
#include "TextView/VKTNativeDocument.h"
#include "TextView/VKTNativeStyleCascade.h"
#include "TextView/VKTNativeTextLoader.h"
#include "TextViewUI/TextViewUILogging.h"
#include "TextViewUI/VKTTextWebViewDelegate.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QMenu>
#include <QScopeGuard>

#include <cerrno>
#include <cmath>

using namespace Qt::StringLiterals;
using NavigationType = Platform::WebView::NavigationType;

namespace {

// Upper bound of ten seconds for the wait in renewLookupTableWithCompletion; the wait is over
// sooner once the renewal flag is set.
constexpr std::chrono::milliseconds lookupTableRenewalWait(10'000);
// Counted in UTF-16 code units, as QString counts, so a character outside the basic plane uses up
// two of the hundred.
constexpr qsizetype abstractLength = 100;

QString tableTypeName(VKTTextLookupTableType type)
{
    // Every type but EDR gets the HTML name, None included; the result only serves the texts of
    // assertions.
    return type == VKTTextLookupTableTypeEDR ? u"VKTTextLookupTableTypeEDR"_s
                                             : u"VKTTextLookupTableTypeHTML"_s;
}

// The engine's numbering of navigation types: 0 link, 1 form, 2 back or forward, 3 reload,
// 4 form resubmitted, 5 other (typed, redirect and the program's own loads among them).
bool isOtherNavigation(NavigationType type)
{
    // Link clicks, forms, back or forward and reloads fall outside this group, so
    // decidePolicyForNavigation refuses them even when they lead to the view's own document URL.
    return type == NavigationType::Typed || type == NavigationType::Other
        || type == NavigationType::Redirect;
}

} // namespace

VKTTextWebViewDelegate::~VKTTextWebViewDelegate() = default;

VKTTextWebView::VKTTextWebView(QWidget *parent)
    : VKTWebView(parent)
{
    setUp();
}

VKTTextWebView::~VKTTextWebView() = default;

void VKTTextWebView::setUp()
{
    // A second call must not connect the signals again, or each handler would run twice for one
    // signal.
    if (m_hasCompletedSetUp)
        return;
    // The type stays in force after a load: every later load uses it as well until
    // setLookupTableTypeForNextLoad changes it.
    m_lookupTableTypeForNextLoad = VKTTextLookupTableTypeHTML;
    addJavaScriptFilename(u"tavrel"_s, u"VKT"_s);
    // A navigation inside a subframe is refused here without asking decidePolicyForNavigation,
    // which judges the main frame only.
    setNavigationPolicy([this](const QUrl &url, NavigationType type, bool mainFrame) {
        return mainFrame && decidePolicyForNavigation(url, type);
    });
    connect(this, &Platform::WebView::contextMenuRequested, this, [this](const QPoint &position) {
        // exec returns when the menu has closed, so the unique_ptr keeps the menu alive for as
        // long as it is shown. A null menu means context menus are turned off.
        if (std::unique_ptr<QMenu> menu = contextMenu())
            menu->exec(mapToGlobal(position));
    });
    connect(this, &Platform::WebView::engineFocusProxyChanged, this, [this](QWidget *proxy) {
        // The old proxy loses the filter before the new one gets it, so focus changes are taken
        // from one widget at a time. A null proxy simply ends the watching.
        if (m_watchedFocusProxy)
            m_watchedFocusProxy->removeEventFilter(this);
        m_watchedFocusProxy = proxy;
        if (proxy)
            proxy->installEventFilter(this);
    });
    // A renderer that ends leaves the text and its table as they are (they are native); the
    // page is covered until the next load, which starts a new renderer.
    connect(this, &Platform::WebView::renderProcessTerminated, this, [this] {
        // Remembered so that the next load knows the cover was put up for this reason and takes it
        // away again.
        m_rendererEnded = true;
        // Measurements asked of the ended renderer can no longer be answered; they are dropped
        // together with the geometry taken from its layout.
        m_measurementUnderWay.reset();
        m_sliceUnderWay.reset();
        m_geometryIndex.reset();
        resetGeometries();
        showCover();
    });
    // The engine reads a long document's markup as it comes: the part it has parsed is measured
    // before the rest arrives, unless a style sheet still to come may restyle it.
    connect(this, &Platform::WebView::partsRequested, this, [this](quint64 generation) {
        // A request that belongs to an earlier load carries another generation and is ignored, as
        // is one that comes after the load has finished.
        if (generation != loadGeneration() || !m_loadingOfficialContent || !nativeDocument()
            || nativeDocument()->hasStyleSheetInBody())
            return;
        m_partsLoadGeneration = generation;
        askForLoadedPart();
    });
    registerNativeModules();
    // Runs before m_hasCompletedSetUp is set: setEnabled returns early for an unchanged state only
    // after set-up, so here its body runs whatever m_enabled starts with.
    setEnabled(true);
    m_hasCompletedSetUp = true;
}

// The page-script modules, answered by the master copy of the document at once.
void VKTTextWebView::registerNativeModules()
{
    registerPrintingModule();
    // In all these handlers nullopt marks a call that was not answered (unknown method, no
    // document, unreadable argument), while an empty QJsonValue marks one that was carried out and
    // has nothing to return.
    registerModule(
        moduleTransform(),
        [this](const QString &method, const QJsonArray &arguments) -> std::optional<QJsonValue> {
            if (method == "transformEncodedDOMRange"_L1)
                return transformEncodedDOMRange(arguments);
            if (method == "makeEmptyDocumentWellFormedIfNeeded"_L1 && nativeDocument()) {
                nativeDocument()->makeEmptyDocumentWellFormedIfNeeded();
                return QJsonValue();
            }
            return std::nullopt;
        });
    // Both table modules share this handler. The data is the same for either; which table is built
    // from it depends on m_lookupTableTypeForNextLoad, not on the module that was called.
    const auto generate
        = [this](const QString &method, const QJsonArray &) -> std::optional<QJsonValue> {
        if (method != "generateLookupTableData"_L1 || !nativeDocument())
            return std::nullopt;
        // Stores the new table and sets the renewal flag before the call returns, so
        // renewLookupTableWithCompletion finds its condition met when it starts to wait.
        webViewDidGenerateTextLUTData(nativeDocument()->pageData());
        return QJsonValue();
    };
    registerModule(moduleLUTv1(), generate);
    registerModule(moduleLUTv2_1(), generate);
    const auto style
        = [this](const QString &method, const QJsonArray &arguments) -> std::optional<QJsonValue> {
        VKTNativeDocument *document = nativeDocument();
        if (!document)
            return std::nullopt;
        if (method == "defaultStyleInfo"_L1)
            return VKTNativeStyleCascade::defaultStyleInfo(document->document());
        if (method == "styleInfoForEncodedDOMRange"_L1) {
            // With an empty argument list at(0) gives an undefined value instead of failing, and a
            // range that cannot be read leaves the call unanswered.
            const std::optional<VKTEncodedDOMRange> range
                = encodedDOMRangeFromJSON(arguments.at(0));
            if (!range)
                return std::nullopt;
            return VKTNativeStyleCascade::styleInfoForEncodedDOMRange(document->document(), *range);
        }
        return std::nullopt;
    };
    // This module answers applyMultipleStyleInfoJSON besides the methods shared with moduleStyle2.
    // The shared handler is captured by value because the local variable ends with this function
    // while the registered handler lives on.
    registerModule(moduleStyle(),
                   [this, style](const QString &method,
                                 const QJsonArray &arguments) -> std::optional<QJsonValue> {
                       if (method == "applyMultipleStyleInfoJSON"_L1)
                           return applyMultipleStyleInfoJSON(arguments);
                       return style(method, arguments);
                   });
    registerModule(moduleStyle2(), style);
    registerModule(moduleHTML(),
                   [this](const QString &method, const QJsonArray &) -> std::optional<QJsonValue> {
                       if (method == "hasContent"_L1 && nativeDocument())
                           return nativeDocument()->hasContent();
                       return std::nullopt;
                   });
    registerModule(moduleSetup(),
                   [this](const QString &method, const QJsonArray &) -> std::optional<QJsonValue> {
                       VKTNativeDocument *document = nativeDocument();
                       if (!document)
                           return std::nullopt;
                       if (method == "addUTF8CharacterSetIfNeeded"_L1)
                           return document->addUTF8CharacterSetIfNeeded();
                       // JSON numbers are doubles, hence the explicit conversion of the counts
                       // here and below.
                       if (method == "removeNonNumericElementIDs"_L1)
                           return double(document->removeNonNumericElementIDs());
                       if (method == "addMissingElementIDs"_L1)
                           return double(document->addMissingElementIDs());
                       return std::nullopt;
                   });
}

bool VKTTextWebView::isEmbeddedInTextView() const
{
    VKTAssertWebViewMainThread();
    // Decided by the recorded name of the creator, not by the widget's parent; plainText relies on
    // it to choose its source.
    return m_creatorClassName == "VKTTextView"_L1;
}

std::shared_ptr<VKTTextLookupTable> VKTTextWebView::lookupTable() const
{
    VKTAssertWebViewMainThread();
    return m_lookupTable;
}

// Hands out the current table as the concrete type. The cast gives null both when there is no
// table and when it is of the other type, and the assertion then names the type needed and the
// accessor that asked. Callers that do not know the type should ask lookupTableType first.
template<typename Table>
std::shared_ptr<Table> VKTTextWebView::tableOfType(VKTTextLookupTableType type,
                                                   const char *operation) const
{
    VKTAssertWebViewMainThread();
    auto table = std::dynamic_pointer_cast<Table>(m_lookupTable);
    TAVREL_ASSERT(table,
                  u"The text lookup table must be of type %1.\n%2"_s.arg(
                      tableTypeName(type), QLatin1StringView(operation)));
    return table;
}

std::shared_ptr<VKTHTMLLookupTable> VKTTextWebView::HTMLLookupTable() const
{
    return tableOfType<VKTHTMLLookupTable>(VKTTextLookupTableTypeHTML, "HTMLLookupTable");
}

std::shared_ptr<VKTEDRLookupTable> VKTTextWebView::EDRLookupTable() const
{
    return tableOfType<VKTEDRLookupTable>(VKTTextLookupTableTypeEDR, "EDRLookupTable");
}

VKTTextLookupTableType VKTTextWebView::lookupTableType() const
{
    VKTAssertWebViewMainThread();
    // Having no table is a regular state, for instance while a load without a handed-in table is
    // under way, and is reported as None.
    return m_lookupTable ? m_lookupTable->type() : VKTTextLookupTableTypeNone;
}

VKTTextLookupTableType VKTTextWebView::lookupTableTypeForNextLoad() const
{
    VKTAssertWebViewMainThread();
    return m_lookupTableTypeForNextLoad;
}

void VKTTextWebView::setLookupTableTypeForNextLoad(VKTTextLookupTableType type)
{
    VKTAssertWebViewMainThread();
    // None cannot be built: webViewDidGenerateTextLUTData has builders for the HTML and EDR types
    // only and would leave the view without a table.
    TAVREL_ASSERT(type != VKTTextLookupTableTypeNone,
                  u"lookupTableTypeForNextLoad must not be VKTTextLookupTableTypeNone"_s);
    m_lookupTableTypeForNextLoad = type;
}

void VKTTextWebView::renewLookupTableWithCompletion(std::function<void()> completion,
                                                    std::function<void()> failure)
{
    // Has to be cleared before the script call, because the native handler sets it during that
    // call. Cleared afterwards, the signal would be lost and the wait would run its full length.
    m_lookupTableRenewalDidFinish = false;
    callWebScriptMethod(u"generateLookupTableData"_s,
                        m_lookupTableTypeForNextLoad == VKTTextLookupTableTypeEDR
                            ? moduleLUTv1()
                            : moduleLUTv2_1());
    // The native modules answer within the call; the bound covers a page that would not.
    Platform::WebView::waitUntil([this] { return m_lookupTableRenewalDidFinish; },
                                 lookupTableRenewalWait);
    // Both are tested because either can hold alone: an earlier table is not cleared here, so its
    // presence does not prove a renewal, and a renewal may finish with a null table. One of the
    // two callbacks runs, never both.
    if (m_lookupTableRenewalDidFinish && m_lookupTable) {
        if (completion)
            completion();
        return;
    }
    TAVREL_LOG(lcTextViewUI, Warning).noquote()
        << u"%1  Failed to generate the text lookup table data, self.lookupTableRenewalDidFinish: "
           "%2, self.lookupTable: %3"_s.arg(u"<VKTTextWebView> (%1)"_s.arg(m_creatorClassName))
               .arg(int(m_lookupTableRenewalDidFinish))
               .arg(m_lookupTable ? m_lookupTable->description() : u"(null)"_s);
    if (failure)
        failure();
}

void VKTTextWebView::loadHTMLStringInMainFrame(const QString &html, const QUrl &baseURL,
                                               Completion completion, Failure failure)
{
    // The null table means that one is generated once the page has loaded.
    loadWithTable(html, baseURL, nullptr, std::move(completion), std::move(failure));
}

void VKTTextWebView::loadHTMLStringInMainFrameWithLookupTableType(const QString &html,
                                                                  const QUrl &baseURL,
                                                                  VKTTextLookupTableType type,
                                                                  Completion completion,
                                                                  Failure failure)
{
    // Set before the load starts, since both the preparation of the document and the work after
    // the load read it.
    setLookupTableTypeForNextLoad(type);
    loadWithTable(html, baseURL, nullptr, std::move(completion), std::move(failure));
}

void VKTTextWebView::loadHTMLStringInMainFrameWithLookupTable(
    const QString &html, const QUrl &baseURL, std::shared_ptr<VKTTextLookupTable> table,
    Completion completion, Failure failure)
{
    // A null table is accepted and leads to a generated one, as in the plain load; a table that is
    // given must be of the HTML type.
    if (table) {
        TAVREL_ASSERT(table->type() == VKTTextLookupTableTypeHTML,
                      u"The text lookup table must be of type %1.\n%2"_s.arg(
                          tableTypeName(VKTTextLookupTableTypeHTML), u"loadHTMLString"_s));
    }
    loadWithTable(html, baseURL, std::move(table), std::move(completion), std::move(failure));
}

// Common start of the loads that bring a new text. It resets what belonged to the old page, stores
// the caller's blocks and hands over to the base class; the rest happens in the callbacks.
void VKTTextWebView::loadWithTable(const QString &html, const QUrl &baseURL,
                                   std::shared_ptr<VKTTextLookupTable> table, Completion completion,
                                   Failure failure)
{
    VKTAssertWebViewMainThread();
    // Replaces the old table at once, so until the load finishes the view has either the table
    // handed in or none.
    m_lookupTable = std::move(table);
    // Opens decidePolicyForNavigation for the view's own document URL; without it the load's own
    // navigation would be refused.
    m_loadingOfficialContent = true;
    // Cleared so that postProcessCompletedLoad does not take a part measured during an earlier
    // load for one of this load.
    m_geometryWhileLoading = false;
    m_partHasTopMargin = false;
    // A new text replaces the page being served again: what waited for it goes on (a key
    // reaching the new load is refused as during any load).
    endReloadOfDiscardedPage();
    forgetViewPort();
    // The flag is cleared in every case, but the cover goes only if the view is enabled: a
    // disabled view keeps its cover through the load.
    if (std::exchange(m_rendererEnded, false) && m_enabled) {
        delete m_disabledOverlayView.data();
        m_disabledOverlayView = nullptr;
    }
    // Stored before the base class starts loading, because its callbacks take the blocks from
    // these members. Blocks of an earlier load that have not run yet are replaced.
    m_textWebViewLoadCompletionBlock = std::move(completion);
    m_textWebViewLoadFailureBlock = std::move(failure);
    VKTWebView::loadHTMLStringInMainFrame(
        html, baseURL, [this] { didFinishLoadAndInjectedJavaScript(); },
        [this](const Platform::Error &error) {
            m_loadingOfficialContent = false;
            TAVREL_LOG(lcTextViewUI, Warning).noquote()
                << u"Failed to load the HTML string: %1"_s.arg(error.localizedDescription());
            m_textWebViewLoadCompletionBlock = nullptr;
            // The block is moved out of the member before it runs, so a handler that starts
            // another load can store its own block without having it wiped afterwards.
            if (Failure failure = std::exchange(m_textWebViewLoadFailureBlock, nullptr))
                failure(error);
        });
}

void VKTTextWebView::documentWillBeServed(VKTNativeDocument &document)
{
    // What the page scripts did after a load is done on the master copy before the page sees
    // it, so the page shows the prepared tree.
    VKTNativeTextLoader::prepareDocument(document, m_lookupTableTypeForNextLoad);
}

void VKTTextWebView::didFinishLoadAndInjectedJavaScript()
{
    // Closes the window in which the view's own document URL may be navigated to; from here on
    // such a navigation is refused until another load opens it again.
    m_loadingOfficialContent = false;
    // Comes before the table is generated, so that the table describes the document after this
    // change and not before it.
    callWebScriptMethod(u"makeEmptyDocumentWellFormedIfNeeded"_s, moduleTransform());
    if (m_shouldAddMarginTopWhitespaceOnLoad)
        evaluateJavaScriptFromString(
            u"document.body.style.setProperty('margin-top', '%1'); ''"_s.arg(
                QLatin1StringView(loadTopMargin)));
    // The page's parser cuts long text nodes again; joined they match the master copy.
    if (m_lookupTableTypeForNextLoad == VKTTextLookupTableTypeHTML)
        evaluateJavaScriptFromString(u"document.body && document.body.normalize(); ''"_s);
    // A table that is already held is kept: either the caller handed it in, or the page was served
    // again by reloadDiscardedPage, which leaves the table alone.
    if (!m_lookupTable) {
        renewLookupTableWithCompletion([this] { postProcessCompletedLoad(); },
                                       [this] { postProcessFailedLoad(); });
    } else {
        postProcessCompletedLoad();
    }
}

void VKTTextWebView::postProcessCompletedLoad()
{
    // Past this point the load counts as successful, so the failure block is released without
    // being called.
    m_textWebViewLoadFailureBlock = nullptr;
    // The document's frame is announced with the measurement of its layout. The part measured
    // while the page loaded stays until the whole page's measurement comes: the rest came below
    // it and moved none of it, and the top margin was given before the part was measured (unless
    // the view was told otherwise since).
    if (m_geometryWhileLoading && hasCurrentGeometry()
        && m_partHasTopMargin == m_shouldAddMarginTopWhitespaceOnLoad) {
        // The snapshot in hand is the one to announce, so a measurement still awaited is given up
        // instead of being announced a second time.
        m_measurementUnderWay.reset();
        sendMeasurement();
    } else {
        requestMeasurement();
    }
    // Runs last, after the measurement has been sent or requested. The member is emptied first, so
    // a completion that starts a new load does not disturb the block stored for it.
    if (Completion completion = std::exchange(m_textWebViewLoadCompletionBlock, nullptr))
        completion();
}

void VKTTextWebView::postProcessFailedLoad()
{
    // Reached when the page loaded but no table could be made. The completion block is dropped,
    // and the failure block gets a default error, as the cause has only been logged.
    m_textWebViewLoadCompletionBlock = nullptr;
    if (Failure failure = std::exchange(m_textWebViewLoadFailureBlock, nullptr))
        failure(Platform::Error());
}

void VKTTextWebView::loadRequestInMainFrame(const QUrl &fileURL, Completion completion,
                                            Failure failure,
                                            std::shared_ptr<VKTTextLookupTable> table)
{
    VKTAssertWebViewMainThread();
    QFile file(fileURL.isLocalFile() ? fileURL.toLocalFile() : QString());
    // A URL that is not local is turned away before open is tried. In both cases the failure block
    // is called before this method returns, and the text now shown, its table and any stored
    // blocks stay untouched.
    if (!fileURL.isLocalFile() || !file.open(QIODevice::ReadOnly)) {
        const Platform::Error error = fileURL.isLocalFile()
            ? Platform::Error::posix(ENOENT, fileURL.toLocalFile())
            : Platform::Error::make(u"VKTWebViewErrorDomain"_s, 3,
                                    u"Only local files can be loaded."_s);
        TAVREL_LOG(lcTextViewUI, Warning).noquote()
            << u"Failed to load the request: %1"_s.arg(error.localizedDescription());
        if (failure)
            failure(error);
        return;
    }
    // The bytes are read as UTF-8 whatever encoding the file may declare; sequences that are not
    // valid UTF-8 become replacement characters.
    const QString html = QString::fromUtf8(file.readAll());
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(file.fileName()).absolutePath());
    if (table)
        loadHTMLStringInMainFrameWithLookupTable(html, folder, std::move(table),
                                                 std::move(completion), std::move(failure));
    else
        loadHTMLStringInMainFrame(html, folder, std::move(completion), std::move(failure));
}

void VKTTextWebView::clearContent()
{
    // Editability is a property of the page's body, which the load replaces. It is noted now and
    // set again once the empty page is there.
    const bool editable = m_cachedContentEditable;
    loadHTMLStringInMainFrame(
        QString(), QUrl(), [this, editable] { setContentEditable(editable); },
        [](const Platform::Error &error) {
            TAVREL_LOG(lcTextViewUI, Info).noquote()
                << u"%1  %2"_s.arg(u"clearContent"_s, error.localizedDescription());
        });
}

void VKTTextWebView::webViewDidGenerateTextLUTData(const QJsonObject &data)
{
    // Called from the native module handler during renewLookupTableWithCompletion. The type is
    // read when the data arrives, so it must not be changed between the request and this call.
    switch (m_lookupTableTypeForNextLoad) {
    case VKTTextLookupTableTypeHTML:
        m_lookupTable = VKTHTMLLookupTable::tableWithLUTData(data);
        break;
    case VKTTextLookupTableTypeEDR:
        m_lookupTable = VKTEDRLookupTable::tableWithLUTData(data);
        break;
    default:
        m_lookupTable = nullptr;
        TAVREL_LOG(lcTextViewUI, Warning) << "Unknown lookup table type";
        break;
    }
    // Set for an unknown type too: the renewal then fails at once on the null table instead of
    // waiting for its time limit.
    m_lookupTableRenewalDidFinish = true;
}

void VKTTextWebView::webViewDidApplyTransformation(const QJsonValue &result)
{
    // Both results are reset first, so an incomplete answer cannot leave values of the
    // transformation before it. A DOMRangeAfter with four entries, for example, is passed over and
    // these defaults stay.
    m_transformationEncodedDOMRangeAfter = QJsonArray { -1, -1, 0, -1, -1, 0 };
    m_transformationDelta = 0;
    if (result.isObject()) {
        const QJsonObject object = result.toObject();
        const QJsonArray range = object.value(u"DOMRangeAfter"_s).toArray();
        if (range.size() == 6)
            m_transformationEncodedDOMRangeAfter = range;
        if (object.contains(u"delta"_s))
            m_transformationDelta = qint64(object.value(u"delta"_s).toDouble());
    }
    // Set last, when the results are in place, and for every answer, even one that is not an
    // object.
    m_transformationApplicationDidFinish = true;
}

// The report is accepted and dropped; nothing here depends on it.
void VKTTextWebView::webViewCollectedUnsupportedElementTags(const QJsonValue &) { }

void VKTTextWebView::pageDidReport(const QString &name, const QJsonValue &value)
{
    // The engine hands the page's reports over one at a time: while one is handled, no later
    // one can arrive, so nothing waits for one meanwhile.
    ++m_pageReportDepth;
    // The guard lowers the depth on every way out, so the count cannot stay raised after a handler
    // returns.
    const auto handled = qScopeGuard([this] { --m_pageReportDepth; });
    if (name == "geometrySnapshot"_L1)
        takeGeometrySnapshot(value.toObject());
    else if (name == "viewPort"_L1)
        takeViewPortReport(value.toObject());
    else if (name == "webViewDidApplyTransformation"_L1)
        webViewDidApplyTransformation(value);
    else if (name == "webViewCollectedUnsupportedElementTags"_L1)
        webViewCollectedUnsupportedElementTags(value);
    // The lookup-table data comes from the master copy; a page's copy of it is not taken.
}

void VKTTextWebView::setSelectionLocator(const std::shared_ptr<VKTTextLocator> &)
{
    VKTAssertWebViewMainThread();
}

std::shared_ptr<VKTTextLocator> VKTTextWebView::selectionLocator() const
{
    VKTAssertWebViewMainThread();
    return nullptr;
}

void VKTTextWebView::saveSelectionLocator()
{
    VKTAssertWebViewMainThread();
}

QString VKTTextWebView::plainText() const
{
    VKTAssertWebViewMainThread();
    // Embedded in a text view, the table's string is the text that positions refer to, so it is
    // preferred. Otherwise the text is taken from the master document, and without a document it
    // is empty.
    if (isEmbeddedInTextView() && m_lookupTable)
        return m_lookupTable->string();
    if (!nativeDocument())
        return QString();
    return nativeDocument()->pageData().value(u"canonicalString"_s).toString();
}

QString VKTTextWebView::abstract() const
{
    VKTAssertWebViewMainThread();
    const QString text = plainText();
    if (text.size() <= abstractLength)
        return text;
    // The sequence holding the last unit kept must end within the limit.
    const Platform::Range last = Platform::composedCharacterSequenceAt(text, abstractLength - 1);
    // Cuts before a sequence that would cross the limit. With a surrogate pair at units 99 and
    // 100, the sequence has location 99 and length 2; 101 is over 100, so the first 99 units are
    // kept. If unit 99 is a whole sequence by itself, all 100 stay.
    qsizetype end = abstractLength;
    if (last.location + last.length > abstractLength)
        end = qsizetype(last.location);
    return text.left(end);
}

bool VKTTextWebView::hasContent() const
{
    VKTAssertWebViewMainThread();
    return nativeDocument() && nativeDocument()->hasContent();
}

void VKTTextWebView::setContentEditable(bool editable)
{
    VKTAssertWebViewMainThread();
    // isContentEditable answers from this copy without asking the page, and the reload of a
    // discarded page uses it to restore the state.
    m_cachedContentEditable = editable;
    evaluateJavaScriptFromString(u"%1 = %2; ''"_s.arg(u"document.body.contentEditable"_s,
                                                      editable ? u"true"_s : u"false"_s));
}

bool VKTTextWebView::isContentEditable() const
{
    VKTAssertWebViewMainThread();
    return m_cachedContentEditable;
}

void VKTTextWebView::setEnabled(bool enabled)
{
    VKTAssertWebViewMainThread();
    // Before set-up is complete even an unchanged state is applied; afterwards a repeated call
    // does nothing.
    if (enabled == m_enabled && m_hasCompletedSetUp)
        return;
    m_enabled = enabled;
    if (enabled) {
        delete m_disabledOverlayView.data();
        m_disabledOverlayView = nullptr;
        return;
    }
    // Enabling the view later takes only the cover away; it does not turn editing on again.
    setContentEditable(false);
    showCover();
}

void VKTTextWebView::showCover()
{
    // One cover serves both reasons, a disabled view and an ended renderer, so a second request
    // leaves the existing one in place.
    if (!m_disabledOverlayView) {
        auto *cover = new QWidget(this);
        cover->setObjectName(u"VKTTextWebViewDisabledOverlay"_s);
        cover->setAutoFillBackground(true);
        QPalette palette = cover->palette();
        // The widget fills its background with the palette's Window colour, so this colour is what
        // hides the page.
        palette.setColor(QPalette::Window, VKTInterfaceColor::standardBackground());
        cover->setPalette(palette);
        cover->setGeometry(rect());
        cover->show();
        // Raised above its siblings, as the cover hides the page only while it lies on top.
        // resizeEvent keeps its size equal to the view's.
        cover->raise();
        m_disabledOverlayView = cover;
    }
}

void VKTTextWebView::resizeEvent(QResizeEvent *event)
{
    VKTWebView::resizeEvent(event);
    if (m_disabledOverlayView)
        m_disabledOverlayView->setGeometry(rect());
    // A new width can break the lines differently, which makes the measured geometry stale. Before
    // there is a document with its scripts injected there is nothing to measure, and the end of
    // the load asks for it anyway.
    if (nativeDocument() && hasJavaScriptBeenInjected())
        requestMeasurement();
}

bool VKTTextWebView::handleWebHTMLViewShouldBecomeFirstResponder()
{
    // Without a delegate the focus is accepted.
    return !m_delegate || m_delegate->textWebViewShouldBecomeFirstResponder(this);
}

bool VKTTextWebView::handleWebHTMLViewShouldResignFirstResponder()
{
    // The veto comes first: a refused resignation neither tells the delegate that editing ended
    // nor posts the notification. Once it is granted, the delegate hears of it before the
    // observers do.
    if (m_delegate && !m_delegate->textWebViewShouldResignFirstResponder(this))
        return false;
    if (m_delegate)
        m_delegate->webViewDidEndEditing(this);
    Platform::NotificationCenter::defaultCenter().post(webViewDidEndEditingNotification(), this);
    return true;
}

bool VKTTextWebView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedFocusProxy && m_watchedFocusProxy) {
        QWidget *proxy = m_watchedFocusProxy;
        if (event->type() == QEvent::FocusIn) {
            if (!handleWebHTMLViewShouldBecomeFirstResponder()) {
                // Queued so that the focus is given up after the present focus event has been
                // dealt with, not in the middle of it. With the proxy as context object, the call
                // is dropped if the proxy is destroyed in the meantime.
                QMetaObject::invokeMethod(
                    proxy, [proxy] { proxy->clearFocus(); }, Qt::QueuedConnection);
            }
        } else if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // A menu or another window takes the focus only for a while: editing goes on.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason
                && !handleWebHTMLViewShouldResignFirstResponder()) {
                // The counterpart for a refused resignation: the focus is taken back once the
                // event loop runs again, for the same reason as above.
                QMetaObject::invokeMethod(
                    proxy, [proxy] { proxy->setFocus(Qt::OtherFocusReason); },
                    Qt::QueuedConnection);
            }
        }
    }
    // Focus events are observed, not swallowed; the base class gets every event, refused changes
    // included.
    return VKTWebView::eventFilter(watched, event);
}

void VKTTextWebView::makeFocus()
{
    evaluateJavaScriptFromString(u"document.body.focus(); ''"_s);
}

std::unique_ptr<QMenu> VKTTextWebView::contextMenu()
{
    if (!m_contextMenuEnabled)
        return nullptr;
    auto menu = std::make_unique<QMenu>();
    // The items do nothing themselves: a triggered item emits its action name through
    // contextMenuActionTriggered, and the receiver carries it out. The name is captured by value
    // because the connection outlives this call.
    const auto add = [&](const QString &title, const QString &action, const QKeySequence &key) {
        QAction *item = menu->addAction(title);
        item->setData(action);
        item->setShortcut(key);
        connect(item, &QAction::triggered, this,
                [this, action] { Q_EMIT contextMenuActionTriggered(action); });
    };
    add(tr("Copy"), u"copy:"_s, QKeySequence::Copy);
    add(tr("Cut"), u"cut:"_s, QKeySequence::Cut);
    add(tr("Paste"), u"paste:"_s, QKeySequence::Paste);
    menu->addSeparator();
    add(tr("Insert Timestamp"), u"insertTimestamp:"_s, QKeySequence(Qt::CTRL | Qt::Key_D));
    return menu;
}

unsigned VKTTextWebView::dragDestinationActionMask()
{
    // With no delegate or a host that cannot be edited, no operation is offered and the delegate
    // is not told of a drag.
    if (!m_delegate || !m_delegate->isHostViewContentEditableForTextWebView(this))
        return 0;
    m_delegate->nativeDraggingOperationIsActiveInTextWebView(this);
    return 3;
}

bool VKTTextWebView::dropTextAtPoint(const QString &text, const Platform::Point &point)
{
    if (text.isEmpty() || !m_delegate || !m_delegate->isHostViewContentEditableForTextWebView(this))
        return false;
    // The drop point is turned into a position in the text; a point that gives none refuses the
    // drop and changes nothing.
    const quint64 location = naturalLocationForPoint(point);
    if (location == quint64(Platform::NotFound))
        return false;
    // Length 0 makes this an insertion that replaces nothing. The host inserts the text, not the
    // page.
    m_delegate->wantsHostViewToInsertText(this, text, VKTNaturalRangeMake(location, 0));
    return true;
}

// The page went with its closed window, the text and its table did not (they are native): the
// page is served the master copy again, edits included, through a load of the program's own
// that keeps the table. A load under way completes with it instead.
void VKTTextWebView::reloadDiscardedPage()
{
    // With no document, a closing view or a load already under way there is nothing of its own to
    // restore here, so the base class alone handles the call.
    if (!nativeDocument() || isClosing() || m_loadingOfficialContent) {
        VKTWebView::reloadDiscardedPage();
        return;
    }
    // Place and editability are read before forgetViewPort and the load, which take away the page
    // they describe; the completion block below puts them back.
    const Platform::Point place = m_viewPortBounds.origin;
    const bool editable = m_cachedContentEditable;
    // The same preparation as in loadWithTable, except that m_lookupTable is left alone. As it is
    // still held, didFinishLoadAndInjectedJavaScript skips the generation.
    m_loadingOfficialContent = true;
    m_geometryWhileLoading = false;
    m_partHasTopMargin = false;
    // Keys typed meanwhile wait for the page (the text view holds its input until then).
    m_reloadingDiscardedPage = true;
    forgetViewPort();
    if (std::exchange(m_rendererEnded, false) && m_enabled) {
        delete m_disabledOverlayView.data();
        m_disabledOverlayView = nullptr;
    }
    // The order counts: the page is editable and scrolled back before endReloadOfDiscardedPage
    // lets the waiting input go on.
    m_textWebViewLoadCompletionBlock = [this, place, editable] {
        setContentEditable(editable);
        scrollToPoint(place);
        endReloadOfDiscardedPage();
    };
    m_textWebViewLoadFailureBlock = [this](const Platform::Error &) { endReloadOfDiscardedPage(); };
    reloadDocumentInMainFrame([this] { didFinishLoadAndInjectedJavaScript(); },
                              [this](const Platform::Error &error) {
                                  m_loadingOfficialContent = false;
                                  // Both blocks are released, as neither may run for a later load.
                                  // The reload is then ended all the same, or the text view would
                                  // go on holding its input.
                                  m_textWebViewLoadCompletionBlock = nullptr;
                                  m_textWebViewLoadFailureBlock = nullptr;
                                  TAVREL_LOG(lcTextViewUI, Warning).noquote()
                                      << u"Failed to load the HTML string: %1"_s.arg(
                                             error.localizedDescription());
                                  endReloadOfDiscardedPage();
                              });
}

void VKTTextWebView::endReloadOfDiscardedPage()
{
    // Clearing the flag in the test makes extra calls harmless: loadWithTable calls this for every
    // load, yet the delegate is told once for each reload that was begun.
    if (!std::exchange(m_reloadingDiscardedPage, false))
        return;
    if (m_delegate)
        m_delegate->textWebViewDidReloadDiscardedPage(this);
}

bool VKTTextWebView::decidePolicyForNavigation(const QUrl &url, NavigationType type)
{
    // The blank page is allowed at any time and for every navigation type.
    if (url == QUrl(u"about:blank"_s))
        return true;
    // The program's own load: this view's document URL of the current load, while it loads.
    if (url.scheme() == Platform::WebView::urlScheme())
        return isOtherNavigation(type) && m_loadingOfficialContent && isCurrentDocumentURL(url);
    const QString scheme = url.scheme();
    const bool web = scheme == "http"_L1 || scheme == "https"_L1;
    // Other schemes, mailto for example, are refused and not passed on to the system either.
    if (!web && scheme != "file"_L1)
        return false;
    // Only a clicked web link is opened outside. A redirect or form leading to the web, or a
    // clicked file link, opens nothing.
    if (type == NavigationType::LinkClicked && web)
        Platform::Workspace::sharedWorkspace().openURL(url);
    // Documents are never shown from files or the web: every such navigation is ignored.
    return false;
}

// --- Editing helpers ---

VKTEncodedDOMRange
VKTTextWebView::fixInvalidEncodedDOMRange(VKTEncodedDOMRange range, VKTNaturalRange naturalRange,
                                          const Platform::DOM::Document *document,
                                          quint64 naturalLength)
{
    // All three parts must be at their empty values; a range with a real end is returned as it
    // came.
    const bool hasNoEnd = range.endElementID == VKTNoElementID
        && range.endTextNodeIndex == VKTNoTextNode && range.endOffset == 0;
    // Only a range over the whole text gets an end. With naturalLength 12, the range at 0 of
    // length 12 is completed, while one at 0 of length 5 is returned unchanged, since the end of
    // the body would be wrong for it.
    if (!hasNoEnd || naturalRange.location != 0 || naturalRange.length != naturalLength)
        return range;
    const Platform::DOM::Element *body = document ? document->body() : nullptr;
    // Without a document or a body the end becomes the location of zeros, so the caller still gets
    // a range with its end filled in.
    const VKTEncodedDOMLocation end = body
        ? VKTDeepestContentLocation::encodedDOMLocationAtEnd(body)
        : VKTEncodedDOMLocation { 0, 0, 0 };
    range.endElementID = end.elementID;
    range.endTextNodeIndex = end.textNodeIndex;
    range.endOffset = end.offset;
    return range;
}

bool VKTTextWebView::nodeOrDescendantIsIMG(const Platform::DOM::Node *node)
{
    if (!node)
        return false;
    // Document order without recursion: down to the first child, else on to the next sibling of
    // the nearest ancestor below \a node that has one.
    const Platform::DOM::Node *current = node;
    while (current) {
        // The comparison ignores case because the DOM gives HTML element names in upper case and
        // those of other namespaces as written.
        if (current->nodeName().compare(u"IMG"_s, Qt::CaseInsensitive) == 0)
            return true;
        if (current->firstChild()) {
            current = current->firstChild();
            continue;
        }
        // Climbs from a finished branch but stops at the starting node. For a DIV holding a P with
        // a text and then an IMG, the walk goes DIV, P, text, climbs back to P, and moves on to
        // the IMG.
        while (current != node && !current->nextSibling())
            current = current->parentNode();
        // Being back at the starting node means that its whole subtree has been seen. Its own
        // siblings are not followed, so an image beside it does not count.
        current = current == node ? nullptr : current->nextSibling();
    }
    return false;
}
