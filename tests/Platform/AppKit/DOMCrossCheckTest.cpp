// The native HTML parse against the web view's. Each fixture of tests/fixtures/Platform/DOM is
// loaded into a QWebEngineView (offscreen) and parsed natively; a page script lists the page's
// nodes in tree order (depth, node type, node name, "id", text), and the native tree is listed
// the same way, so the first node where the two trees part is named. A generated case checks
// the depth limit of deep nesting. The document's outerHTML must agree as well, which checks the
// serialiser against the engine's. The web engine is started once for the whole suite; when it
// does not start or does not load within the bound, the case fails saying so instead of hanging.

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"

#include "TestSupport/DOMListing.h"
#include "TestSupport/TavrelTest.h"

#include "../DOM/LongTextCases.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>

#include <unistd.h>

using namespace Platform::DOM;
using namespace Qt::StringLiterals;

namespace {

// The web engine wants shared OpenGL contexts set before the application object exists, and, as
// root, the GPU process off.
const bool domCrossCheckEngineFlags = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (geteuid() == 0) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--disable-gpu"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray(flags + " --disable-gpu").trimmed());
    }
    return true;
}();

constexpr std::chrono::seconds domCrossCheckTimeout(60);

const auto domListingScript = uR"((function () {
    var out = [];
    var stack = [[document, 0]];
    while (stack.length) {
        var entry = stack.pop(), node = entry[0], depth = entry[1];
        var id = node.nodeType === 1 && node.hasAttribute('id') ? node.getAttribute('id') : null;
        var text = node.nodeType === 3 || node.nodeType === 8 ? node.data : null;
        out.push([depth, node.nodeType, node.nodeName, id, text]);
        for (var i = node.childNodes.length - 1; i >= 0; --i)
            stack.push([node.childNodes[i], depth + 1]);
    }
    return JSON.stringify({nodes: out, html: document.documentElement.outerHTML});
})())"_s;

struct PageListing
{
    QStringList nodes;
    QString outerHTML;
    QString failure;
};

class DOMCrossCheckBase : public ::testing::Test
{
public:
    static void SetUpTestSuite() { s_view = new QWebEngineView; }
    static void TearDownTestSuite()
    {
        delete s_view;
        s_view = nullptr;
    }

protected:
    static PageListing pageListing(const QString &html)
    {
        PageListing listing;
        bool loaded = false;
        bool loadOk = false;
        QString renderFailure;
        QWebEnginePage *page = s_view->page();
        auto loadConnection = QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool ok) {
            loaded = true;
            loadOk = ok;
        });
        auto crashConnection
            = QObject::connect(page, &QWebEnginePage::renderProcessTerminated,
                               [&](QWebEnginePage::RenderProcessTerminationStatus, int code) {
                                   renderFailure
                                       = u"the render process ended (exit code %1)"_s.arg(code);
                               });
        page->setHtml(html, QUrl(u"about:blank"_s));
        TavrelTest::processEventsUntil([&] { return loaded || !renderFailure.isEmpty(); },
                                       domCrossCheckTimeout);
        QObject::disconnect(loadConnection);
        if (!loaded || !loadOk || !renderFailure.isEmpty()) {
            QObject::disconnect(crashConnection);
            listing.failure = !renderFailure.isEmpty()
                ? u"The web engine could not load the page: "_s + renderFailure
                : !loaded ? u"The web engine did not load the page within %1 s: it could not "
                            "start on this machine (QTWEBENGINE_CHROMIUM_FLAGS=\"%2\")"_s
                                .arg(domCrossCheckTimeout.count())
                                .arg(qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"))
                          : u"The web engine reported a failed load"_s;
            return listing;
        }
        bool answered = false;
        QString json;
        page->runJavaScript(domListingScript, [&](const QVariant &result) {
            answered = true;
            json = result.toString();
        });
        TavrelTest::processEventsUntil([&] { return answered || !renderFailure.isEmpty(); },
                                       domCrossCheckTimeout);
        QObject::disconnect(crashConnection);
        if (!answered) {
            listing.failure = u"The page script gave no answer within %1 s %2"_s
                                  .arg(domCrossCheckTimeout.count())
                                  .arg(renderFailure);
            return listing;
        }
        const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
        for (const QJsonValue &entry : object.value(u"nodes"_s).toArray()) {
            listing.nodes.append(
                QString::fromUtf8(QJsonDocument(entry.toArray()).toJson(QJsonDocument::Compact)));
        }
        listing.outerHTML = object.value(u"html"_s).toString();
        return listing;
    }

    static void expectSameTree(const QString &html)
    {
        const PageListing page = pageListing(html);
        ASSERT_TRUE(page.failure.isEmpty()) << page.failure.toStdString();
        ASSERT_FALSE(page.nodes.isEmpty());
        const auto document = HTMLParser::parseDocument(html);
        const QStringList native = TavrelTest::domListing(*document);
        const qsizetype common = std::min(native.size(), page.nodes.size());
        for (qsizetype i = 0; i < common; ++i) {
            ASSERT_EQ(native[i], page.nodes[i])
                << "node " << i << " differs ([depth, type, name, id, text]; native first), after "
                << (i > 0 ? native[i - 1].toStdString() : std::string("the start"));
        }
        EXPECT_EQ(native.size(), page.nodes.size()) << "the trees differ in length";
        EXPECT_EQ(HTMLSerializer::outerHTML(document->documentElement()), page.outerHTML);
    }

    static QWebEngineView *s_view;
};

QWebEngineView *DOMCrossCheckBase::s_view = nullptr;

class DOMCrossCheck : public DOMCrossCheckBase, public ::testing::WithParamInterface<QString>
{
};

class DOMCrossCheckGenerated : public DOMCrossCheckBase
{
};

TEST_P(DOMCrossCheck, NativeParseMatchesTheWebView)
{
    QFile file(TavrelTest::fixturesPath() + u"/Platform/DOM/"_s + GetParam());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << GetParam().toStdString();
    expectSameTree(QString::fromUtf8(file.readAll()));
}

QStringList domCrossCheckFixtures()
{
    return QDir(TavrelTest::fixturesPath() + u"/Platform/DOM"_s)
        .entryList({ u"*.html"_s }, QDir::Files, QDir::Name);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DOMCrossCheck, ::testing::ValuesIn(domCrossCheckFixtures()),
                         [](const auto &info) {
                             std::string name
                                 = QFileInfo(info.param).completeBaseName().toStdString();
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST_F(DOMCrossCheckGenerated, DeepNesting_StopsWhereTheWebViewStops)
{
    QString html = u"<!DOCTYPE html>"_s;
    for (int i = 0; i < 600; ++i)
        html += u"<div>"_s;
    html += u"x<!--c--><b>y</b>"_s;
    expectSameTree(html);
}

// Long texts: the engine cuts them into several text nodes while parsing. The page's own
// summary (parent and length of every text node) is compared first, so that a difference shows
// where the cut went rather than two texts of 65,536 code units.
const auto textNodeLengthsScript = uR"((function () {
    var out = [];
    var walker = document.createTreeWalker(document, NodeFilter.SHOW_TEXT);
    while (walker.nextNode())
        out.push(walker.currentNode.parentNode.nodeName + ':' + walker.currentNode.data.length);
    return out.join(' ');
})())"_s;

class DOMCrossCheckLongText : public DOMCrossCheckBase,
                              public ::testing::WithParamInterface<LongTextCases::LongTextCase>
{
protected:
    static QString pageTextNodeLengths(const QString &html)
    {
        const PageListing listing = pageListing(html);
        if (!listing.failure.isEmpty())
            return listing.failure;
        bool answered = false;
        QString lengths;
        s_view->page()->runJavaScript(textNodeLengthsScript, [&](const QVariant &result) {
            answered = true;
            lengths = result.toString();
        });
        TavrelTest::processEventsUntil([&] { return answered; }, domCrossCheckTimeout);
        return answered ? lengths : u"The page script gave no answer"_s;
    }
};

TEST_P(DOMCrossCheckLongText, IsCutWhereTheWebViewCutsIt)
{
    EXPECT_EQ(pageTextNodeLengths(GetParam().html), GetParam().textNodes);
    expectSameTree(GetParam().html);
}

INSTANTIATE_TEST_SUITE_P(Cases, DOMCrossCheckLongText, ::testing::ValuesIn(LongTextCases::cases()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
