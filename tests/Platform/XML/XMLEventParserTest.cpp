// The event XML parser: elements, attributes and text arrive in order with their lines, however
// the input is cut into pieces; a callback can stop the parse; and hostile documents (entity
// bombs, external entities, document types, deep nesting, too many attributes, bad encodings)
// are refused with an error that says where, without anything being expanded or fetched.

#include "TestSupport/TavrelTest.h"

#include "Platform/XML/XMLEventParser.h"

#include <QBuffer>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Turns the callbacks of XMLEventParser into a list of short strings, so that a whole parse can be
// compared with an expected list. Most tests go through xmlParse, which feeds a document whole or
// in pieces to a parser with this handler and returns the error, null on success; xmlStopOf then
// reads from that error why the parser stopped. Character data is held back and joined until the
// next tag or the end of the parse, which makes the list independent of how the input was cut.
class XMLRecordingHandler : public XMLEventHandler
{
public:
    QStringList events;
    // Character data since the last tag, not yet an event.
    QString text;
    // Optional; called after the start event is recorded, so an element whose callback aborts the
    // parse is still in the list.
    std::function<void(XMLEventParser &, const QString &)> onStart;

    // Records the gathered text as one event. With nothing gathered there is no event, so
    // "<empty/>" gives a start directly followed by an end. Code that drives a parser itself must
    // call this after the parse, or text without a following tag is lost.
    void flushText()
    {
        if (!text.isEmpty())
            events << u"text "_s + text;
        text.clear();
    }
    void startElement(XMLEventParser &parser, const QString &name,
                      const XMLAttributes &attributes) override
    {
        // Text before the tag has to be recorded first, or it would appear after the element it
        // precedes.
        flushText();
        QString event = u"start "_s + name;
        for (const auto &[key, value] : attributes.list())
            event += u' ' + key + u"=["_s + value + u']';
        // The line is asked for during the callback, when the parser still stands at this element.
        events << event + u" @"_s + QString::number(parser.lineNumber());
        if (onStart)
            onStart(parser, name);
    }
    void endElement(XMLEventParser &, const QString &name) override
    {
        flushText();
        events << u"end "_s + name;
    }
    void characters(XMLEventParser &, QStringView piece) override { text += piece; }
};

// With pieceSize 0 the document goes through parse in one call; with a positive size it goes
// through feed and a closing finish.
Error xmlParse(XMLRecordingHandler &handler, QByteArrayView document, qsizetype pieceSize = 0,
               const XMLEventParserLimits &limits = {})
{
    XMLEventParser parser(handler, limits);
    Error error;
    bool ok = true;
    if (pieceSize <= 0) {
        ok = parser.parse(document, &error);
    } else {
        // Stops at the first refused piece, which keeps that error. An empty document skips the
        // loop, so its error comes from finish alone.
        for (qsizetype at = 0; ok && at < document.size(); at += pieceSize)
            ok = parser.feed(document.sliced(at, std::min(pieceSize, document.size() - at)),
                             &error);
        ok = ok && parser.finish(&error);
    }
    // A parse that stops in the middle of text has no further tag to flush it.
    handler.flushText();
    // Success and a null error must always go together, in every test that uses this helper.
    EXPECT_EQ(ok, error.isNull());
    return error;
}

// The reason travels as a number in the error's user info. It means something only when the code
// is XMLEventParserStoppedError.
XMLEventParserStop xmlStopOf(const Error &error)
{
    return XMLEventParserStop(error.userInfoValue(XMLStopReasonErrorKey).toInt());
}

TEST(XMLEventParserTest, ReportsElementsAttributesAndTextInOrderHoweverItIsCut)
{
    // References must be resolved exactly once: the attribute "&amp;#38;" is the text "&#38;" and
    // must not become "&" in a second round. The CDATA section continues the text before it
    // without a new event.
    const QByteArray document
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<ziziziRU version=\"2.2\" creator=\"A &amp; B &#38; C\">\n"
          "  <q:item xmlns:q=\"urn:x\" q:id=\"&lt;7&gt;\" raw=\"&amp;#38;\">"
          "Änderung &amp; &#x41;<![CDATA[<kept>]]></q:item>\n"
          "  <p:item xmlns:p=\"urn:y\" raw=\"ok \xC3\x9F\">ok \xC3\xA9\xF0\x9F\x98\x80"
          "</p:item>\n"
          "  <empty/>\n"
          "  <last a=\"1\" b=\"\xC3\xA9\"/>\n"
          "</ziziziRU>\n";
    const QStringList expected {
        u"start ziziziRU version=[2.2] creator=[A & B & C] @2"_s,
        u"text \n  "_s,
        u"start q:item q:id=[<7>] raw=[&#38;] @3"_s,
        u"text Änderung & A<kept>"_s,
        u"end q:item"_s,
        u"text \n  "_s,
        // The same local name under another prefix; ASCII text and then other characters.
        u"start p:item raw=[ok ß] @4"_s,
        u"text ok é😀"_s,
        u"end p:item"_s,
        u"text \n  "_s,
        u"start empty @5"_s,
        u"end empty"_s,
        u"text \n  "_s,
        u"start last a=[1] b=[é] @6"_s,
        u"end last"_s,
        u"text \n"_s,
        u"end ziziziRU"_s,
    };
    // Size 0 parses in one call. Single bytes cut every tag, reference and multi-byte character
    // apart, and each size must give the same list.
    for (const qsizetype pieceSize : { qsizetype(0), qsizetype(1), qsizetype(3), qsizetype(64) }) {
        SCOPED_TRACE(pieceSize);
        XMLRecordingHandler handler;
        const Error error = xmlParse(handler, document, pieceSize);
        EXPECT_TRUE(error.isNull()) << error.debugDescription().toStdString();
        EXPECT_EQ(handler.events, expected);
    }

    // From a device and from a file, in blocks.
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    XMLRecordingHandler fromDevice;
    XMLEventParser deviceParser(fromDevice);
    EXPECT_TRUE(deviceParser.parse(buffer));
    fromDevice.flushText();
    EXPECT_EQ(fromDevice.events, expected);
    QTemporaryDir folder;
    QFile file(folder.filePath(u"a.xml"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(document);
    // Closing writes out what the file object still buffers, before the parser opens the file by
    // name.
    file.close();
    XMLRecordingHandler fromFile;
    XMLEventParser fileParser(fromFile);
    EXPECT_TRUE(fileParser.parseFile(file.fileName()));
    fromFile.flushText();
    EXPECT_EQ(fromFile.events, expected);
    Error missing;
    XMLRecordingHandler none;
    XMLEventParser missingParser(none);
    EXPECT_FALSE(missingParser.parseFile(folder.filePath(u"missing.xml"_s), &missing));
    EXPECT_EQ(missing.code(), FileReadNoSuchFileError);
}

TEST(XMLEventParserTest, NamesMetAgainKeepTheirTextWhileNewOnesAreLearned)
{
    // Hundreds of element and attribute names, each met again at once and later on: the names
    // remembered as met last must stay right while the table of names grows under them.
    QByteArray document = "<r>";
    QStringList expected { u"start r @1"_s };
    for (int i = 0; i < 300; ++i) {
        const QByteArray name = "n" + QByteArray::number(i);
        // Half the index brings back n0 to n149, each in two rounds, the later ones long after
        // they were first met.
        const QByteArray older = "n" + QByteArray::number(i / 2);
        document += "<" + name + " a=\"1\"/><" + name + "/><" + older + " " + name + "=\"2\"/>";
        const QString n = QString::fromLatin1(name);
        const QString o = QString::fromLatin1(older);
        expected << u"start "_s + n + u" a=[1] @1"_s << u"end "_s + n << u"start "_s + n + u" @1"_s
                 << u"end "_s + n << u"start "_s + o + u' ' + n + u"=[2] @1"_s << u"end "_s + o;
    }
    document += "</r>";
    expected << u"end r"_s;
    XMLRecordingHandler handler;
    const Error error = xmlParse(handler, document);
    EXPECT_TRUE(error.isNull()) << error.debugDescription().toStdString();
    EXPECT_EQ(handler.events, expected);
}

TEST(XMLEventParserTest, ACallbackStopsTheParseAndNothingFollows)
{
    XMLRecordingHandler handler;
    const Error reason = Error::make(u"Reader"_s, 7, u"the reader failed"_s);
    // Captures reason by reference, which therefore has to outlive the parse.
    handler.onStart = [&](XMLEventParser &parser, const QString &name) {
        if (name == u"b"_s)
            parser.abort(reason);
    };
    // Uses the parser directly, because xmlParse stops feeding after the first refusal and this
    // test needs the calls that follow it.
    XMLEventParser parser(handler);
    Error error;
    // The text and <c/> after the abort are in the same piece, so the parser has to stop inside a
    // piece and not just refuse the next one.
    EXPECT_FALSE(parser.feed("<a>\n<b>text</b><c/>", &error));
    EXPECT_TRUE(parser.isStopped());
    EXPECT_FALSE(parser.feed("<d/></a>", &error));
    EXPECT_FALSE(parser.finish(&error));
    handler.flushText();
    // The element that aborted is the last event; neither its text nor its end follows.
    EXPECT_EQ(handler.events, QStringList({ u"start a @1"_s, u"text \n"_s, u"start b @2"_s }));
    EXPECT_EQ(error.domain(), XMLEventParserErrorDomain);
    EXPECT_EQ(error.code(), XMLEventParserStoppedError);
    EXPECT_EQ(xmlStopOf(error), XMLEventParserStop::Handler);
    // The handler's own error is kept whole beneath the parser's error. All three refused calls
    // were given the same error object, so these checks see what it holds after the last of them.
    EXPECT_EQ(error.underlyingError(), reason);
    EXPECT_EQ(error.userInfoValue(XMLLineErrorKey).toInt(), 2);
}

// One document per row: how the parse ends, and what must never have reached the handler.
struct XMLHostileCase
{
    const char *what;
    QByteArray document;
    qint64 code; // 512: stopped with stopReason; otherwise libxml2's code (0: any)
    // Compared only when code is XMLEventParserStoppedError; other rows leave the default, which
    // says nothing about them.
    XMLEventParserStop stopReason = XMLEventParserStop::Handler;
    int line = 0; // 0: not checked
    // A piece of text that no recorded event may contain; empty means not checked.
    QString neverSeen = {};
    XMLEventParserLimits limits = {};
};

// The depth counts the root: xmlNested(2) is "<n><n></n></n>".
QByteArray xmlNested(int depth)
{
    QByteArray document;
    for (int i = 0; i < depth; ++i)
        document += "<n>";
    for (int i = 0; i < depth; ++i)
        document += "</n>";
    return document;
}

// The names are numbered because a repeated attribute would be an error of its own:
// xmlWithAttributes(2) is <r a0="0" a1="1"/>.
QByteArray xmlWithAttributes(int count)
{
    QByteArray document = "<r";
    for (int i = 0; i < count; ++i)
        document += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + '"';
    return document + "/>";
}

TEST(XMLEventParserTest, HostileDocumentsAreRefusedWithoutExpandingOrFetching)
{
    const QByteArray billionLaughs
        = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n"
          " <!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
          " <!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">\n"
          " <!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n"
          " <!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">\n"
          " <!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">\n"
          " <!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">\n"
          " <!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">\n"
          " <!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">\n"
          " <!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">\n"
          "]>\n<lolz a=\"&lol9;\">&lol9;</lolz>\n";
    QTemporaryDir folder;
    // A real, readable file, so that a parser which did follow the reference would bring its
    // content into the events.
    QFile secret(folder.filePath(u"secret.txt"_s));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("SECRET-CONTENT");
    secret.close();
    const QByteArray fileURL = QUrl::fromLocalFile(secret.fileName()).toEncoded();
    // The row that uses this has 207 bytes, well over 100, though it arrives in a single piece.
    XMLEventParserLimits small;
    small.maximumInputBytes = 100;
    // Under these bounds <d/> is the fourth level, and the third attribute of <a> is one too many.
    // Neither start may be reported.
    XMLEventParserLimits tight;
    tight.maximumDepth = 3;
    tight.maximumAttributes = 2;
    // The XInclude row ends in "<bad" on purpose: the include itself is no error, and every row
    // must end in one. The row with the 11 MiB attribute has code 0, so it must fail on libxml2's
    // own bound and not on one of the parser's limits.
    const QList<XMLHostileCase> cases {
        { "billion laughs", billionLaughs, XMLEventParserStoppedError,
          XMLEventParserStop::DocumentType, 2, u"lol"_s },
        { "an external entity naming a local file",
          "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + fileURL + "\">]>\n<r>&x;</r>",
          XMLEventParserStoppedError, XMLEventParserStop::DocumentType, 1, u"SECRET"_s },
        { "a parameter entity naming a local file",
          "<!DOCTYPE r [<!ENTITY % x SYSTEM \"" + fileURL + "\"> %x;]><r/>",
          XMLEventParserStoppedError, XMLEventParserStop::DocumentType, 1, u"SECRET"_s },
        { "an external document type on the network",
          "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r>&x;</r>", XMLEventParserStoppedError,
          XMLEventParserStop::DocumentType },
        { "an entity without a document type", "<r>\n&x;</r>", 26 /* undeclared entity */, {}, 2 },
        { "an XInclude is an element, never followed",
          "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + fileURL
              + "\" parse=\"text\"/></r><bad",
          0,
          {},
          0,
          u"SECRET"_s },
        { "10,000 levels", xmlNested(10000), XMLEventParserStoppedError,
          XMLEventParserStop::TooDeep },
        { "4,096 levels and one", xmlNested(4097), XMLEventParserStoppedError,
          XMLEventParserStop::TooDeep },
        { "257 attributes", xmlWithAttributes(257), XMLEventParserStoppedError,
          XMLEventParserStop::TooManyAttributes },
        { "depth past a tight bound", "<a><b><c><d/></c></b></a>", XMLEventParserStoppedError,
          XMLEventParserStop::TooDeep, 0, u"start d"_s, tight },
        { "attributes past a tight bound", "<a x=\"1\" y=\"2\" z=\"3\"/>",
          XMLEventParserStoppedError, XMLEventParserStop::TooManyAttributes, 0, u"start a"_s,
          tight },
        { "more input than allowed",
          "<r>" + QByteArray(200, 'x') + "</r>",
          XMLEventParserStoppedError,
          XMLEventParserStop::TooLarge,
          0,
          {},
          small },
        { "an attribute value past libxml2's bound",
          "<r a=\"" + QByteArray(11 * 1024 * 1024, 'v') + "\"/>", 0 },
        { "mismatched tags", "<a>\n<b>\n</a>", 76 /* tag name mismatch */, {}, 3 },
        { "no document", "", 4 /* empty */ },
        { "cut off", "<a><b>", 0 },
        { "not UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xff\xfe</r>",
          9 /* bad char */ },
    };
    for (const XMLHostileCase &row : cases) {
        SCOPED_TRACE(row.what);
        XMLRecordingHandler handler;
        const Error error = xmlParse(handler, row.document, 4096, row.limits);
        // Stops the test here, since every check below reads the error.
        ASSERT_FALSE(error.isNull());
        EXPECT_EQ(error.domain(), XMLEventParserErrorDomain);
        // Code 0 accepts any failure except a stop by the parser's own limits or rules.
        if (row.code != 0)
            EXPECT_EQ(error.code(), row.code) << error.debugDescription().toStdString();
        else
            EXPECT_NE(error.code(), XMLEventParserStoppedError)
                << error.debugDescription().toStdString();
        if (row.code == XMLEventParserStoppedError)
            EXPECT_EQ(xmlStopOf(error), row.stopReason);
        if (row.line != 0)
            EXPECT_EQ(error.userInfoValue(XMLLineErrorKey).toInt(), row.line)
                << error.debugDescription().toStdString();
        // Every refusal names a line in its message, except the one for too much input.
        if (row.stopReason != XMLEventParserStop::TooLarge)
            EXPECT_TRUE(error.localizedDescription().contains(u"line"_s))
                << error.localizedDescription().toStdString();
        if (!row.neverSeen.isEmpty())
            for (const QString &event : std::as_const(handler.events))
                EXPECT_FALSE(event.contains(row.neverSeen)) << event.toStdString();
        // The document of 10,000 levels must be given up near the bound of 4096; recording its
        // starts to the end would exceed this.
        EXPECT_LE(handler.events.size(), 4100);
    }
    // Exactly at the bounds: read.
    for (const QByteArray &document : { xmlNested(4096), xmlWithAttributes(256) }) {
        // The partners of the rows with 4097 levels and 257 attributes: the bounds themselves are
        // still allowed.
        XMLRecordingHandler handler;
        const Error error = xmlParse(handler, document, 4096);
        EXPECT_TRUE(error.isNull()) << error.debugDescription().toStdString();
    }
}

TEST(XMLEventParserTest, EncodingsByMarkAndDeclaration)
{
    const QString text = u"<r a=\"é\">Ünïcode ✓</r>"_s;
    // The byte-order mark FF FE, followed by each code unit with its low byte first.
    QByteArray utf16 = "\xff\xfe";
    for (const QChar c : text)
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    XMLEventParserLimits ignoring;
    ignoring.ignoreDeclaredEncoding = true;
    // The bytes are UTF-8 whatever the declaration says. Believed, it turns the two bytes C3 A9 of
    // "é" into the two characters "Ã©"; ignored, they stay one "é".
    const QByteArray latin1Declared
        = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + text.toUtf8();
    const QList<std::tuple<const char *, QByteArray, XMLEventParserLimits, QStringList>> cases {
        { "UTF-16 little-endian with its mark",
          utf16,
          {},
          { u"start r a=[é] @1"_s, u"text Ünïcode ✓"_s, u"end r"_s } },
        { "UTF-8 with a mark",
          "\xef\xbb\xbf" + text.toUtf8(),
          {},
          { u"start r a=[é] @1"_s, u"text Ünïcode ✓"_s, u"end r"_s } },
        { "a declaration taken at its word", latin1Declared, {}, {} },
        { "a declaration ignored",
          latin1Declared,
          ignoring,
          { u"start r a=[é] @1"_s, u"text Ünïcode ✓"_s, u"end r"_s } },
    };
    for (const auto &[what, document, limits, expected] : cases) {
        SCOPED_TRACE(what);
        XMLRecordingHandler handler;
        // Pieces of 2 bytes give the UTF-16 mark alone at first and cut the three bytes of the
        // UTF-8 mark, so the encoding cannot be settled from one large first piece.
        const Error error = xmlParse(handler, document, 2, limits);
        EXPECT_TRUE(error.isNull()) << error.debugDescription().toStdString();
        // This row has no expected list and is known by its label, so the label must be the same
        // here and in the table.
        if (QByteArrayView(what) != "a declaration taken at its word")
            EXPECT_EQ(handler.events, expected);
        else
            EXPECT_TRUE(handler.events.value(0).startsWith(u"start r a=[Ã©]"_s))
                << handler.events.join(u'|').toStdString();
    }
}

// What libxml2's encoders say without the parser's context goes into the error, never to
// standard error.
TEST(XMLEventParserTest, EncoderFailuresAreToldInTheErrorAndNotPrinted)
{
    // The first document contains zero bytes, so its length of 18 is given; without it the array
    // would end at the first zero. Its D800 is followed by "<" and not by a low surrogate.
    const QList<std::pair<const char *, QByteArray>> cases {
        { "UTF-16 with an unpaired surrogate",
          QByteArray("\xff\xfe<\0r\0>\0\0\xd8<\0/\0r\0>\0", 18) },
        { "bytes outside the declared encoding",
          "<?xml version=\"1.0\" encoding=\"EUC-JP\"?><r>\xff\xff\xff</r>" },
    };
    QTemporaryDir folder;
    for (const auto &[what, document] : cases) {
        SCOPED_TRACE(what);
        const QByteArray capture = QFile::encodeName(folder.filePath(u"stderr"_s));
        // Output still buffered from earlier would otherwise end up in the capture file and fail
        // the check.
        std::fflush(stderr);
        // Keeps the real standard error under another descriptor, so that it can be put back
        // afterwards.
        const int saved = ::dup(2);
        // Both cases use the same file name; truncating keeps the first case's output out of the
        // second.
        const int into = ::open(capture.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Checked before descriptor 2 is replaced. Between the replacement and the restoring
        // nothing may leave the test early, or later messages would go on into the file.
        ASSERT_GE(into, 0);
        ::dup2(into, 2);
        ::close(into);
        XMLRecordingHandler handler;
        const Error error = xmlParse(handler, document);
        // Pushes out what was printed during the parse while descriptor 2 still leads to the file.
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        QFile printed(QString::fromLocal8Bit(capture));
        ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
        EXPECT_EQ(printed.readAll(), QByteArray());
        EXPECT_EQ(error.domain(), XMLEventParserErrorDomain);
        EXPECT_TRUE(error.localizedDescription().contains(u"conversion failed"_s))
            << error.localizedDescription().toStdString();
    }

    // Two parsers on two threads at once: each error keeps its own document's message.
    std::atomic<int> mixed { 0 };
    // Runs on both threads, so it counts failures in an atomic instead of asserting. It captures
    // that counter by reference, which holds because both threads are joined before the test ends.
    const auto parseOften = [&](const QByteArray &document, const QString &ownBytes) {
        for (int i = 0; i < 200; ++i) {
            XMLRecordingHandler handler;
            XMLEventParser parser(handler);
            Error error;
            bool ok = true;
            // Pieces of 5 bytes spread one parse over several calls, which gives the two threads
            // room to interleave.
            for (qsizetype at = 0; ok && at < document.size(); at += 5)
                ok = parser.feed(document.sliced(at, std::min<qsizetype>(5, document.size() - at)),
                                 &error);
            ok = ok && parser.finish(&error);
            // A round is wrong if the document was accepted or if the message lacks the bytes of
            // its own document, as it would with the other thread's message.
            if (ok || !error.localizedDescription().contains(ownBytes))
                ++mixed;
        }
    };
    // The expected bytes differ between the documents: 00 D8 is the lone surrogate in
    // little-endian order, FF FF comes from the EUC-JP text.
    std::thread first(parseOften, cases[0].second, u"0x00 0xD8"_s);
    std::thread second(parseOften, cases[1].second, u"0xFF 0xFF"_s);
    // Both joins must come before the count is read; a thread object destroyed without a join
    // would end the program.
    first.join();
    second.join();
    EXPECT_EQ(mixed.load(), 0);
}

} // namespace
