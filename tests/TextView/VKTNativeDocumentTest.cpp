// The master copy of a loaded text: what the page is served (nothing that runs or reaches out,
// the stored text unchanged), the repairs of the older table kind, normalising and content.

#include "TextView/VKTNativeDocument.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

QString bodyMarkup(const QString &served)
{
    const qsizetype start = served.indexOf(u"<body"_s);
    return served.mid(start, served.indexOf(u"</body>"_s) - start + 7);
}

TEST(VKTNativeDocument, TheServedCopyHoldsNothingThatRunsOrReachesOut)
{
    const struct
    {
        const char *name;
        QString body;
        QString served;
    } cases[] = {
        { "script", u"<p id=\"1\">a<script>alert(1)</script></p>"_s,
          u"<body><p id=\"1\">a</p></body>"_s },
        { "handlers",
          u"<p id=\"1\" onclick=\"x()\" ONMOUSEOVER=\"y()\">a<img id=\"2\" src=\"a.png\" onerror=\"z()\"></p>"_s,
          u"<body><p id=\"1\">a<img id=\"2\" src=\"a.png\"></p></body>"_s },
        { "javascript: and data: links",
          u"<p id=\"1\"><a id=\"2\" href=\" JavaScript:alert(1)\">a</a><a id=\"3\" href=\"data:text/html,x\">b</a><a id=\"4\" href=\"https://x.invalid/\">c</a></p>"_s,
          u"<body><p id=\"1\"><a id=\"2\">a</a><a id=\"3\">b</a><a id=\"4\" href=\"https://x.invalid/\">c</a></p></body>"_s },
        { "frames and plug-ins",
          u"<p id=\"1\">a</p><iframe src=\"x\"></iframe><object data=\"x\"></object><embed src=\"x\">"_s,
          u"<body><p id=\"1\">a</p></body>"_s },
        { "typed quotes and a separator stay",
          u"<p id=\"1\">\u201Cq\u201D \u2028 &lt;/script&gt;</p>"_s,
          u"<body><p id=\"1\">\u201Cq\u201D \u2028 &lt;/script&gt;</p></body>"_s },
    };
    for (const auto &c : cases) {
        const QString markup = u"<html><head></head><body>%1</body></html>"_s.arg(c.body);
        VKTNativeDocument document(markup);
        const QString before = document.outerHTML();
        const QString served = QString::fromUtf8(document.servedMarkup());
        EXPECT_EQ(bodyMarkup(served), c.served) << c.name;
        EXPECT_EQ(document.outerHTML(), before) << c.name << ": the master copy changed";
    }
    VKTNativeDocument document(
        u"<head><base href=\"https://x.invalid/\"><meta http-equiv=\"Refresh\" "
        "content=\"0; url=https://x.invalid/\"><meta charset=\"utf-8\"></head>"
        "<body></body>"_s);
    const QString served = QString::fromUtf8(document.servedMarkup());
    EXPECT_FALSE(served.contains(u"<base"_s));
    EXPECT_FALSE(served.contains(u"Refresh"_s, Qt::CaseInsensitive));
    EXPECT_TRUE(served.contains(u"<meta charset=\"utf-8\">"_s));
    EXPECT_TRUE(served.contains(
        u"<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none';"_s));
}

TEST(VKTNativeDocument, RepairsOfTheOlderTableKind)
{
    VKTNativeDocument document(
        u"<head></head><body><p id=\"4\">a</p><p id=\"x\">b</p><p>c</p><p id=\"4\">d</p>"
        "<p id=\"-3\">e</p><p id=\"4294967296\">f</p></body>"_s);
    EXPECT_TRUE(document.addUTF8CharacterSetIfNeeded());
    EXPECT_EQ(document.removeNonNumericElementIDs(), 3u); // "x", "-3" and past 32 bits
    const quint32 next = document.addMissingElementIDs();
    EXPECT_EQ(next, 9u); // 5, 6, 7, 8 given to the four without an id
    document.makeDuplicateElementIDsUniqueWithNextAvailableElementID(next);
    QStringList ids;
    for (auto *p = document.document().body()->firstElementChild(); p; p = p->nextElementSibling())
        ids.append(p->id());
    // The first "4" keeps its id, the second gets the next free one.
    EXPECT_EQ(ids, (QStringList { u"4"_s, u"5"_s, u"6"_s, u"9"_s, u"7"_s, u"8"_s }));
    EXPECT_TRUE(document.outerHTML().contains(u"<meta charset=\"utf-8\">"_s));

    VKTNativeDocument latin(u"<head><meta charset=\"iso-8859-1\"></head><body></body>"_s);
    EXPECT_FALSE(latin.addUTF8CharacterSetIfNeeded());
}

TEST(VKTNativeDocument, NormalisingAndContent)
{
    VKTNativeDocument document(u"<body><p id=\"1\">a</p></body>"_s);
    auto &dom = document.document();
    auto *p = dom.body()->firstElementChild();
    p->appendChild(dom.createTextNode(u"b"_s));
    p->appendChild(dom.createTextNode(QString()));
    p->appendChild(dom.createTextNode(u"c"_s));
    document.normalizeBody();
    ASSERT_EQ(p->childCount(), 1);
    EXPECT_EQ(p->firstChild()->asText()->data(), u"abc"_s);

    const struct
    {
        const char *name;
        QString markup;
        bool hasContent;
    } cases[] = {
        { "text", u"<body><p id=\"1\">a</p></body>"_s, true },
        { "white space only", u"<body><p id=\"1\"> \n </p></body>"_s, false },
        { "an image", u"<body><p id=\"1\"><img id=\"2\" src=\"a.png\"></p></body>"_s, true },
        { "empty", u"<body></body>"_s, false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(VKTNativeDocument(c.markup).hasContent(), c.hasContent) << c.name;

    VKTNativeDocument blank(u"<body>  \n </body>"_s);
    blank.makeEmptyDocumentWellFormedIfNeeded();
    EXPECT_FALSE(blank.document().body()->hasChildNodes());
}

} // namespace

#include "TextView/VKTNativeTextLoader.h"

#include <thread>

namespace {

TEST(VKTNativeTextLoader, LoadsOnTheCallingThread)
{
    bool loaded = false;
    bool refused = true;
    QString text;
    VKTTextLookupTableType edrType = VKTTextLookupTableTypeNone;
    std::thread worker([&] {
        VKTNativeTextLoader loader;
        loaded = loader.loadHTMLString(u"<body><p id=\"1\">a</p><p id=\"2\">b</p></body>"_s);
        text = loader.plainText();
        refused = loader.loadHTMLString(u"<body><p>no id</p></body>"_s);
        loader.setLookupTableTypeForNextLoad(VKTTextLookupTableTypeEDR);
        // The older kind repairs the missing id first.
        if (loader.loadHTMLString(u"<body><p>no id</p></body>"_s))
            edrType = loader.lookupTable()->type();
    });
    worker.join();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(text, u"a\nb"_s);
    EXPECT_FALSE(refused);
    EXPECT_EQ(edrType, VKTTextLookupTableTypeEDR);
    VKTNativeTextLoader loader;
    EXPECT_FALSE(TavrelTest::reasonOf([&] {
                     loader.setLookupTableTypeForNextLoad(VKTTextLookupTableTypeNone);
                 }).isEmpty());
}

} // namespace
