// Strict decoding and the text spool: UTF-8, else UTF-16 little-endian, never repaired; a
// byte-order mark only at the start is dropped; pieces may be cut anywhere; lines are counted
// as line ranges; the spool streams back in bounded blocks and leaves nothing after a failure.

#include "TestSupport/TavrelTest.h"

#include "Platform/XML/TextSpool.h"
#include "Platform/XML/XMLEventParser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Exercises TextSpool by feeding it byte strings through a source that cuts them into pieces of a
// chosen size, then reading the spool back and comparing contents, size, encoding and line count.
// The spool writes into a temporary folder, and the tests list that folder or look for the file to
// see that nothing is left behind after a failure or after the spool is gone. The last test joins
// both ends: bytes in UTF-16 go into the spool, and what it streams back goes straight into an
// XMLEventParser.
QByteArray spoolTestUtf16(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text)
        bytes += char(c.unicode() & 0xFF), bytes += char(c.unicode() >> 8);
    return bytes;
}

// The bytes handed on in pieces of \a pieceSize.
TextSpool::Source spoolTestSource(const QByteArray &bytes, qsizetype pieceSize)
{
    // Bytes and size are captured by value, so the source stays usable after the arguments are
    // gone. For empty bytes the sink is not called at all and the source still succeeds.
    return [bytes, pieceSize](const TextSpool::Sink &sink, Error *) {
        // The last piece is only what is left: 7 bytes in pieces of 3 go out as 3, 3 and 1. A sink
        // that returns false ends the source with false.
        for (qsizetype at = 0; at < bytes.size(); at += pieceSize)
            if (!sink(QByteArrayView(bytes).sliced(at, std::min(pieceSize, bytes.size() - at))))
                return false;
        return true;
    };
}

// Joins the blocks in the order they arrive. A failed read is reported as a test failure but still
// returns what came before it.
QByteArray spoolTestContents(const TextSpool &spool)
{
    QByteArray contents;
    EXPECT_TRUE(spool.read([&](QByteArrayView block) {
        contents += block;
        return true;
    }));
    return contents;
}

TEST(TextSpoolTest, DecodesStrictlyAsUtf8ElseUtf16LittleEndian)
{
    const QString mixed = u"<r a=\"é\">😀 ✓</r>"_s;
    struct Row
    {
        const char *what;
        QByteArray bytes;
        std::optional<SpoolEncoding> encoding; // none: refused
        QString text = {};
    };
    // The refused rows must fail both decodings. Those invalid as UTF-8 only have an odd number of
    // bytes, which cannot be UTF-16: "abc" and two bytes of a cut-off sequence make 5. The last
    // two rows have an even length and fail on their surrogates instead. Literals are split after
    // a hex escape where the next letter would otherwise be read as another hex digit.
    const QList<Row> rows {
        { "UTF-8", mixed.toUtf8(), SpoolEncoding::UTF8, mixed },
        { "UTF-8 with a mark", "\xef\xbb\xbf" + mixed.toUtf8(), SpoolEncoding::UTF8, mixed },
        { "a mark inside is text",
          "a\xef\xbb\xbf"
          "b",
          SpoolEncoding::UTF8, u"a\uFEFFb"_s },
        { "UTF-16 little-endian with a mark", "\xff\xfe" + spoolTestUtf16(mixed),
          SpoolEncoding::UTF16LittleEndian, mixed },
        { "UTF-16 little-endian without a mark", spoolTestUtf16(mixed),
          SpoolEncoding::UTF16LittleEndian, mixed },
        { "empty", {}, SpoolEncoding::UTF8, {} },
        { "an odd byte that is no UTF-8", "\xff", std::nullopt },
        { "an encoded surrogate", "\xed\xa0\x80", std::nullopt },
        { "a cut-off sequence", "abc\xe2\x82", std::nullopt },
        { "an overlong sequence, odd",
          "\xc0\xaf"
          "a",
          std::nullopt },
        { "past U+10FFFF, odd",
          "\xf4\x90\x80\x80"
          "a",
          std::nullopt },
        { "an unpaired surrogate in UTF-16",
          QByteArray("\x00\xd8"
                     "a\x00",
                     4),
          std::nullopt },
        { "a cut-off surrogate pair in UTF-16", spoolTestUtf16(u"a😀"_s).chopped(2), std::nullopt },
    };
    QTemporaryDir folder;
    for (const Row &row : rows) {
        // Pieces of 1 and 3 cut through marks, multi-byte sequences and UTF-16 units, so the
        // decoder must carry its state from piece to piece. The largest size holds each row whole.
        for (const qsizetype pieceSize : { qsizetype(1), qsizetype(3), qsizetype(1 << 20) }) {
            SCOPED_TRACE(std::string(row.what) + " in pieces of " + std::to_string(pieceSize));
            // A new spool for each round, destroyed at the end of it, so that the folder can be
            // expected empty after the loops.
            TextSpool spool;
            Error error;
            const bool created
                = spool.create(folder.path(), spoolTestSource(row.bytes, pieceSize), {}, &error);
            ASSERT_EQ(created, row.encoding.has_value()) << error.debugDescription().toStdString();
            if (!created) {
                EXPECT_EQ(error.code(), FileReadCorruptFileError);
                EXPECT_FALSE(spool.isValid());
                continue;
            }
            EXPECT_EQ(spool.encoding(), *row.encoding);
            EXPECT_EQ(QString::fromUtf8(spoolTestContents(spool)), row.text);
            // QString::fromUtf8 skips a leading byte-order mark itself, so the comparison above
            // would not notice one left in the file. The size does: it would be 3 bytes too large.
            EXPECT_EQ(spool.size(), row.text.toUtf8().size());
        }
    }
    // Nothing of the failed ones stays behind.
    EXPECT_TRUE(QDir(folder.path())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
}

TEST(TextSpoolTest, CountsLineRangesOfTheFilteredText)
{
    // A final line break does not open another line: "a\n" is 1 line and "a\nb" is 2. CR LF counts
    // as one break, a lone CR, U+0085, U+2028 and U+2029 as one each.
    const QList<std::pair<QString, qint64>> rows {
        { u""_s, 0 },         { u"a"_s, 1 },          { u"a\n"_s, 1 },  { u"a\nb"_s, 2 },
        { u"\n\n"_s, 2 },     { u"a\r\nb\r\n"_s, 2 }, { u"a\rb"_s, 2 }, { u"a\u2028b\u2029"_s, 2 },
        { u"a\u0085b"_s, 2 },
    };
    QTemporaryDir folder;
    for (const auto &[text, lines] : rows) {
        SCOPED_TRACE(text.toStdString());
        TextSpool spool;
        // One byte at a time, so that a CR LF is cut apart too.
        ASSERT_TRUE(spool.create(folder.path(), spoolTestSource(text.toUtf8(), 1), {}));
        EXPECT_EQ(spool.lineCount(), lines);
    }
    // The filter sees every piece; what it leaves is what is counted and written.
    TextSpool spool;
    // Changes the decoded piece in place, so characters are removed before anything is counted or
    // written.
    const auto dropControls
        = [](QString &piece) { piece.removeIf([](QChar c) { return c == u'\t' || c == u'\r'; }); };
    ASSERT_TRUE(
        spool.create(folder.path(), QByteArrayView("<a\tb=\"1\"/>\r\n\r\n<c/>\r"), dropControls));
    EXPECT_EQ(spoolTestContents(spool), "<ab=\"1\"/>\n\n<c/>");
    EXPECT_EQ(spool.lineCount(), 3);
}

TEST(TextSpoolTest, StreamsBackInBlocksAndGoesWithTheSpool)
{
    QTemporaryDir folder;
    // Three full blocks of 1 MiB and a rest of 6 bytes: the 5 and the line break.
    const QByteArray text = QByteArray(3 * 1024 * 1024 + 5, 'x') + "\n";
    // Lives outside the block below, because the file is looked for again once the spool is
    // destroyed.
    QString path;
    {
        TextSpool spool;
        Error error;
        ASSERT_TRUE(spool.create(folder.path(), spoolTestSource(text, 1000), {}, &error))
            << error.debugDescription().toStdString();
        path = spool.path();
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
        struct stat status
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        // Only the owner may read or write the file; the mask drops the file type bits from the
        // mode.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        qsizetype largest = 0;
        qint64 total = 0;
        ASSERT_TRUE(spool.read([&](QByteArrayView block) {
            largest = std::max(largest, block.size());
            total += block.size();
            return true;
        }));
        EXPECT_EQ(total, text.size());
        // The text went in as pieces of 1000 bytes, so blocks of exactly 1 MiB show that reading
        // does not depend on how it was written.
        EXPECT_EQ(largest, 1024 * 1024);
        EXPECT_EQ(spool.lineCount(), 1);
        // A sink that stops: cancelled.
        EXPECT_FALSE(spool.read([](QByteArrayView) { return false; }, &error));
        EXPECT_TRUE(error.isUserCancelled());
    }
    EXPECT_FALSE(QFile::exists(path));

    // A source that fails: its error, and no file.
    TextSpool spool;
    Error error;
    const Error sourceFailure = Error::make(u"Source"_s, 3, u"the entry failed"_s);
    EXPECT_FALSE(spool.create(
        folder.path(),
        [&](const TextSpool::Sink &sink, Error *out) {
            // Some input is handed on before the failure, so the source fails midway and not
            // before the first byte.
            sink("<partial");
            *out = sourceFailure;
            return false;
        },
        {}, &error));
    // The caller gets the source's error unchanged, not wrapped in one of the spool's own.
    EXPECT_EQ(error, sourceFailure);
    EXPECT_TRUE(QDir(folder.path())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
}

// The spool is UTF-8 whatever the XML declares: a UTF-16 file that says so parses from the spool
// when the parser ignores the declaration.
TEST(TextSpoolTest, ADeclaredUtf16DocumentParsesFromItsUtf8Spool)
{
    const QString document = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r a=\"é\">😀</r>"_s;
    QTemporaryDir folder;
    TextSpool spool;
    Error error;
    ASSERT_TRUE(spool.create(
        folder.path(), QByteArray(QByteArray("\xff\xfe") + spoolTestUtf16(document)), {}, &error))
        << error.debugDescription().toStdString();
    EXPECT_EQ(spool.encoding(), SpoolEncoding::UTF16LittleEndian);
    EXPECT_EQ(spool.lineCount(), 2);

    class Handler : public XMLEventHandler
    {
    public:
        QString attribute;
        QString text;
        void startElement(XMLEventParser &, const QString &,
                          const XMLAttributes &attributes) override
        {
            attribute = attributes.value(u"a");
        }
        // Appends, since one run of text may arrive in several pieces.
        void characters(XMLEventParser &, QStringView piece) override { text += piece; }
    } handler;
    XMLEventParserLimits limits;
    // The spooled bytes are UTF-8 while their first line still says UTF-16; the parser must not
    // believe that line.
    limits.ignoreDeclaredEncoding = true;
    XMLEventParser parser(handler, limits);
    // The result of feed is the sink's result, so a refused block also ends the reading. The
    // parser's message lands in error through the capture, which is why read itself gets no error
    // to fill.
    ASSERT_TRUE(
        spool.read([&](QByteArrayView block) { return parser.feed(block, &error); }, nullptr, 7))
        << error.debugDescription().toStdString();
    ASSERT_TRUE(parser.finish(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(handler.attribute, u"é"_s);
    EXPECT_EQ(handler.text, u"😀"_s);
}

} // namespace
