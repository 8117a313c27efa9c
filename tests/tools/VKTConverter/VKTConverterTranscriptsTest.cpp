// The transcript mode of the converter program: the time marks it knows, where each mark's time
// code stands in the text (a mark ending a paragraph starts the next one), the text without its
// marks, and real transcripts (DOCX, DOC, RTF and ODT made by the office at test time, plain
// text in two code pages) through the transcript importer.

#include "TranscriptMode.h"

#include "Conversion/VKTConverter.h"
#include "Conversion/VKTQHTML2Validator.h"
#include "Conversion/VKTSpreadSheetImporter.h"
#include "Conversion/VKTTextImportHelper.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/DOM/Node.h"
#include "Platform/FileSystem/TemporaryFile.h"
#include "Positions/VKTTextLookupTable.h"

#include "TestSupport/OfficeFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;
using namespace VKTConverterProgram;

namespace {

// One text and the times that findTimeMarks must give for it, in the order they stand in the text.
// An empty list says that the text holds no mark.
struct MarkCase
{
    // The last argument of the instantiation turns this into the test's name, so it has to be
    // unique among the cases and made of letters, digits and underscores.
    const char *name;
    QString text;
    QList<qint64> milliseconds;
};

class TranscriptTimeMarks : public ::testing::TestWithParam<MarkCase>
{
};

// Only the times are compared, not where the marks stand. As the lists are compared whole, a
// missing mark, an extra one or a wrong order fails as well.
TEST_P(TranscriptTimeMarks, AreFoundWithTheirTimes)
{
    QList<qint64> found;
    for (const TimeMark &mark : findTimeMarks(GetParam().text))
        found << mark.milliseconds;
    EXPECT_EQ(found, GetParam().milliseconds);
}

// Hours may be left out, and the part after the seconds is a decimal fraction: #01:02:03-4# is
// 3600000 + 120000 + 3000 + 400 = 3723400, and [00:01.5] is 1500. Seconds of 60 or minutes of 61
// make the whole form plain text. In the last case only [00:00] counts: a bare 12:30, (1) and a
// hash form without tenths are text.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranscriptTimeMarks,
    ::testing::Values(
        MarkCase { "HashWithTenths", u"a #01:02:03-4# b"_s, { 3723400 } },
        MarkCase { "HashWithoutHours", u"#02:03-0#"_s, { 123000 } },
        MarkCase { "Brackets", u"[00:00:07]"_s, { 7000 } },
        MarkCase { "BracketsWithMilliseconds", u"[1:00:00.250] [00:01.5]"_s, { 3600250, 1500 } },
        MarkCase { "Parentheses", u"(00:10:00) and (10:00)"_s, { 600000, 600000 } },
        MarkCase { "SixtySecondsIsNoMark", u"[00:00:60] (00:61:00)"_s, {} },
        MarkCase { "OtherFormsAreText", u"[00:00] 12:30 (1) #00:01#"_s, { 0 } }),
    [](const auto &info) { return std::string(info.param.name); });

// A page body before and after its marks are taken out, with the time codes that this must yield.
struct PlacementCase
{
    const char *name;
    QString body;
    // time, position and text of each time code
    QList<TranscriptTimeCode> codes;
    // Searched for as an exact piece of the resulting page, so the element ids and the single
    // spaces left around a removed mark are checked with it.
    QString cleanedBody;
};

class TranscriptPlacement : public ::testing::TestWithParam<PlacementCase>
{
};

// Wraps the body in a whole document, lets removeTimeMarks clean it and collect the codes in one
// call, then compares both results.
TEST_P(TranscriptPlacement, PutsEachTimeCodeWhereItsSegmentStarts)
{
    QList<TranscriptTimeCode> codes;
    const QString page = removeTimeMarks(u"<!DOCTYPE html>\n<html><head></head><body id=\"0\">"_s
                                             + GetParam().body + u"</body></html>"_s,
                                         &codes);
    ASSERT_FALSE(page.isEmpty());
    // Stops here when the counts differ, because the loop below reads both lists with the same
    // index.
    ASSERT_EQ(codes.size(), GetParam().codes.size());
    for (qsizetype i = 0; i < codes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(codes.at(i).milliseconds, GetParam().codes.at(i).milliseconds);
        EXPECT_EQ(codes.at(i).textPosition, GetParam().codes.at(i).textPosition);
        EXPECT_EQ(codes.at(i).text, GetParam().codes.at(i).text);
    }
    EXPECT_TRUE(page.contains(GetParam().cleanedBody)) << page.toStdString();
}

// Positions count the characters of the cleaned text, with one for the break between paragraphs.
// "One" and its break put "Two" at 4, and "A: one" and its break put "two" at 7. The space before
// a mark goes with it when a next paragraph takes the code, but stays in the last paragraph, where
// the code stands at 4, after the three letters and that space.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranscriptPlacement,
    ::testing::Values(
        PlacementCase { "NoMarksGiveOneCodeAtZero",
                        u"<p id=\"1\">Hello</p>"_s,
                        { { 0, 0, u"Hello"_s } },
                        u"<p id=\"1\">Hello</p>"_s },
        PlacementCase { "AtTheStartOfAParagraph",
                        u"<p id=\"1\">[00:00:01] One</p><p id=\"2\">(00:00:02) Two</p>"_s,
                        { { 1000, 0, u"One"_s }, { 2000, 4, u"Two"_s } },
                        u"<p id=\"1\">One</p><p id=\"2\">Two</p>"_s },
        PlacementCase { "AtTheEndGivesTheNextParagraphsStart",
                        u"<p id=\"1\"><b id=\"2\">A:</b> one [00:00:05]</p><p id=\"3\">two</p>"_s,
                        { { 5000, 7, u"two"_s } },
                        u"<p id=\"1\"><b id=\"2\">A:</b> one</p><p id=\"3\">two</p>"_s },
        PlacementCase { "InTheMiddleAtItsPlace",
                        u"<p id=\"1\">one [00:00:03] two</p>"_s,
                        { { 3000, 4, u"two"_s } },
                        u"<p id=\"1\">one two</p>"_s },
        // The last paragraph's end has no next paragraph: the code stands at the text's end.
        PlacementCase { "AtTheEndOfTheLastParagraph",
                        u"<p id=\"1\">\u00E9t\u00E9 [00:00:09]</p>"_s,
                        { { 9000, 4, QString() } },
                        u"<p id=\"1\">\u00E9t\u00E9 </p>"_s }),
    [](const auto &info) { return std::string(info.param.name); });

// --- Real transcripts through the importer ---

const char transcriptNamespaces[]
    = R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
      R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
      R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
      R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" )"
      R"(xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" )"
      R"(xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" )";

// Makes a small PNG in memory, so that the fixture needs no picture file. The buffer writes
// straight into the returned array and must be open before the image is saved to it.
QByteArray transcriptPicture()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The transcript, with \a extra after its last paragraph.
QByteArray flatTranscript(const QString &extra = {})
{
    // The first paragraph ends with a mark, the second has none and the third starts with one, so
    // the text holds two time codes for three paragraphs. Both placeholders are filled by one call
    // of arg, which does not look for placeholders in the inserted text again.
    return uR"(<?xml version="1.0" encoding="UTF-8"?>
<office:document %1 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles><style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style></office:automatic-styles>
<office:body><office:text>
<text:p><text:span text:style-name="B">Speaker A:</text:span> hello there [00:00:05]</text:p>
<text:p><text:span text:style-name="B">Speaker B:</text:span> next answer</text:p>
<text:p>#00:01:02-5# Third line</text:p>%2
</office:text></office:body></office:document>)"_s
        .arg(QString::fromLatin1(transcriptNamespaces), extra)
        .toUtf8();
}

// What the XML file beside a converted text says. It stays empty when that file cannot be opened,
// so the callers' checks on the number of codes fail rather than read past the end.
struct ReadTranscript
{
    QString textFile;
    QList<TranscriptTimeCode> codes;
};

// Walks all elements at whatever depth and picks out the two names it needs, so the checks do not
// depend on how the elements are nested.
ReadTranscript readTranscriptXML(const QString &path)
{
    QFile file(path);
    ReadTranscript read;
    if (!file.open(QIODevice::ReadOnly))
        return read;
    QXmlStreamReader reader(&file);
    // readNextStartElement gives false at an end tag too, not just at the end of the document. The
    // second condition keeps the loop going there, and the last branch steps past that tag.
    while (reader.readNextStartElement() || !reader.atEnd()) {
        if (reader.isStartElement() && reader.name() == u"textFile"_s) {
            // The path is stored percent-encoded. It is decoded here so that it can be compared
            // with a plain local path.
            read.textFile = QUrl::fromPercentEncoding(reader.readElementText().toUtf8());
        } else if (reader.isStartElement() && reader.name() == u"timeCode"_s) {
            TranscriptTimeCode code;
            code.milliseconds = reader.attributes().value(u"time"_s).toLongLong();
            code.textPosition = reader.attributes().value(u"textposition"_s).toULongLong();
            code.text = reader.readElementText();
            read.codes << code;
        } else if (reader.isStartElement()) {
            // Another element is entered rather than skipped: the next turn reads on to its first
            // child element.
            continue;
        } else {
            reader.readNext();
        }
    }
    return read;
}

// The text from natural position \a position on, as the lookup table of the stored text reads it:
// the library stores a text with its text beside elements in numbered spans of their own.
QString storedTextFrom(const QString &html, quint64 position)
{
    namespace DOM = Platform::DOM;
    const std::unique_ptr<DOM::Document> document = DOM::HTMLParser::parseDocument(html.toUtf8());
    DOM::Element *body = document ? document->body() : nullptr;
    if (!body)
        return {};
    // The highest numeric id in the body. The spans added below count on from it, so that no id
    // occurs twice.
    qint64 highest = 0;
    QList<DOM::Text *> loose;
    for (DOM::Node *node = body; node; node = node->nextInTree(body)) {
        if (!node->isElement())
            continue;
        highest = std::max(highest, node->asElement()->id().toLongLong());
        // An element holding nothing but text already is the numbered element of that text. Only
        // text that has elements beside it, or that stands directly in the body, is collected.
        if (node != body && node->childElementCount() == 0)
            continue;
        for (DOM::Node *child = node->firstChild(); child; child = child->nextSibling())
            if (child->isText() && !child->asText()->data().trimmed().isEmpty())
                loose << child->asText();
    }
    // The tree is changed only after the walk has ended, since moving nodes during it would change
    // the path it follows.
    for (DOM::Text *text : std::as_const(loose)) {
        DOM::Element *span = document->createElement(u"span"_s);
        span->setAttribute(u"id"_s, QString::number(++highest));
        // The span has to take the text's place first. Were the text put into the span before
        // this, its parent would be the span and its old place would be lost.
        text->parentNode()->replaceChild(span, text);
        span->appendChild(text);
    }
    VKTTextImportHelper helper;
    // The helper builds the table from the serialized document. A failure gives a text of its own,
    // which tells it apart in the test's output from a position that was not found.
    if (!helper.createTextLookupTableForContentHTML(
            DOM::HTMLSerializer::outerHTML(document->documentElement()), VKTTextLookupTableTypeHTML,
            false, nullptr))
        return u"(no table)"_s;
    const std::shared_ptr<VKTTextLookupTable> table = helper.currentTextLookupTable();
    const QString &string = table->string();
    // Natural positions and code units need not be the same numbers, so the table is asked for
    // each code unit until one has the wanted position. The rest of the string is then cut by code
    // unit.
    for (qsizetype i = 0; i < string.size(); ++i) {
        if (table->naturalIndexForCodeUnitIndex(quint64(i)) == position)
            return string.mid(i);
    }
    return {};
}

// Makes the transcripts once for a whole suite, because each office conversion starts a program.
// The suite of formats derived from it runs the same setup again with a folder of its own.
class ConverterTranscriptsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A converter path already set in the environment is kept; otherwise the program of this
        // build is used.
        if (qEnvironmentVariableIsEmpty(VKTConverterPathEnvironmentVariable))
            qputenv(VKTConverterPathEnvironmentVariable, TAVREL_CONVERTER_PROGRAM);
        s_folder = *Platform::FileSystem::makeTemporaryDirectory(u"TranscriptFixtures"_s);
        QFile flat(QDir(s_folder).filePath(u"interview.fodt"_s));
        ASSERT_TRUE(flat.open(QIODevice::WriteOnly));
        flat.write(flatTranscript());
        // Closed before the conversions so that the office finds the whole content on disk.
        flat.close();
        // The office keeps its profile inside the fixture folder, shared by all conversions here
        // and removed with the folder.
        const QString profile = QDir(s_folder).filePath(u"profile"_s);
        for (const char *format : { "docx", "doc", "rtf", "odt" })
            ASSERT_FALSE(TavrelTest::convertWithOffice(flat.fileName(), QString::fromLatin1(format),
                                                       s_folder,
                                                       QUrl::fromLocalFile(profile).toString())
                             .isEmpty())
                << format;
        QFile pictured(QDir(s_folder).filePath(u"pictured.fodt"_s));
        ASSERT_TRUE(pictured.open(QIODevice::WriteOnly));
        pictured.write(
            flatTranscript(uR"(<text:p><draw:frame draw:name="P" svg:width="1cm" svg:height="1cm" )"
                           uR"(text:anchor-type="as-char"><draw:image><office:binary-data>%1)"
                           uR"(</office:binary-data></draw:image></draw:frame></text:p>)"_s.arg(
                               QString::fromLatin1(transcriptPicture().toBase64()))));
        pictured.close();
        ASSERT_FALSE(TavrelTest::convertWithOffice(pictured.fileName(), u"docx"_s, s_folder,
                                                   QUrl::fromLocalFile(profile).toString())
                         .isEmpty());
        // The file is closed when the lambda returns, so its bytes are on disk before a test reads
        // it.
        const auto write = [](const QString &name, const QByteArray &bytes) {
            QFile file(QDir(s_folder).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        // Here the accented letter takes two bytes, one line ends with a carriage return and line
        // feed, and an empty line stands between. The file below has the same letter as one byte,
        // which is not valid UTF-8 before a space. Both must give the same codes.
        write(u"utf8.txt"_s,
              "[00:00:01] Caf\xC3\xA9 talk\n\n(00:00:02) second line\r\nno mark here\n");
        write(u"latin.txt"_s, "[00:00:01] Caf\xE9 talk\n(00:00:02) second line\nno mark here\n");
    }
    static void TearDownTestSuite() { QDir(s_folder).removeRecursively(); }

    static inline QString s_folder;
};

// Adds the file extension as the parameter to the fixture, so the same checks run on each office
// format.
class ConverterTranscriptFormats : public ConverterTranscriptsTest,
                                   public ::testing::WithParamInterface<const char *>
{
};

TEST_P(ConverterTranscriptFormats, GiveTheTextWithoutMarksAndItsTimeCodes)
{
    const QString name = u"interview."_s + QString::fromLatin1(GetParam());
    VKTTranscriptConverter converter;
    QList<QUrl> files;
    Platform::Error error;
    ASSERT_TRUE(
        converter.convert(QUrl::fromLocalFile(QDir(s_folder).filePath(name)), &files, &error))
        << error.debugDescription().toStdString();
    ASSERT_EQ(files.size(), 2);
    const QString text = files.at(0).toLocalFile();
    // Both files share their folder and base name: the last four characters of the text's path are
    // replaced by the other extension.
    EXPECT_EQ(files.at(1).toLocalFile(), text.chopped(4) + u"xml"_s);
    EXPECT_TRUE(VKTQHTML2Validator().validateHTMLDocumentAtURL(files.at(0)));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    const QString body = html.mid(html.indexOf(u"<body"_s));
    // The searched piece occurs in both marks of the fixture, [00:00:05] and #00:01:02-5#. Looking
    // in the body alone keeps the head of the page out of the check.
    EXPECT_FALSE(body.contains(u"00:0"_s)) << body.toStdString();
    // Text beside the speaker's bold name stands in a run of its own.
    EXPECT_TRUE(body.contains(QRegularExpression(u"hello there(</span>)?</p>"_s)))
        << body.toStdString();
    EXPECT_TRUE(body.contains(QRegularExpression(u">Third line(</span>)?</p>"_s)));

    const ReadTranscript read = readTranscriptXML(files.at(1).toLocalFile());
    EXPECT_EQ(read.textFile, text);
    ASSERT_EQ(read.codes.size(), 2);
    EXPECT_EQ(read.codes.at(0).milliseconds, 5000);
    // The mark closes the first speaker's paragraph, so its code carries the text of the second.
    // The tenths of the other mark give 60000 + 2000 + 500 = 62500.
    EXPECT_EQ(read.codes.at(0).text, u"Speaker B: next answer"_s);
    EXPECT_EQ(read.codes.at(1).milliseconds, 62500);
    EXPECT_EQ(read.codes.at(1).text, u"Third line"_s);
    // "Speaker A: hello there" and a line feed; the second paragraph and one more.
    EXPECT_EQ(read.codes.at(0).textPosition, 23u);
    // Each of the first two paragraphs has 22 characters and one break: 22 + 1 = 23, then 23 + 22
    // + 1 = 46.
    EXPECT_EQ(read.codes.at(1).textPosition, 46u);
    // The stored text's own table puts each segment there.
    for (const TranscriptTimeCode &code : read.codes)
        EXPECT_TRUE(storedTextFrom(html, code.textPosition).simplified().startsWith(code.text))
            << code.textPosition << ": " << storedTextFrom(html, code.textPosition).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Formats, ConverterTranscriptFormats,
                         ::testing::Values("docx", "doc", "rtf", "odt"),
                         [](const auto &info) { return std::string(info.param); });

TEST_F(ConverterTranscriptsTest, PlainTextIsReadInItsCodePage)
{
    for (const char *name : { "utf8.txt", "latin.txt" }) {
        SCOPED_TRACE(name);
        VKTTranscriptConverter converter;
        QList<QUrl> files;
        Platform::Error error;
        ASSERT_TRUE(converter.convert(
            QUrl::fromLocalFile(QDir(s_folder).filePath(QString::fromLatin1(name))), &files,
            &error))
            << error.debugDescription().toStdString();
        ASSERT_EQ(files.size(), 2);
        const ReadTranscript read = readTranscriptXML(files.at(1).toLocalFile());
        ASSERT_EQ(read.codes.size(), 2);
        EXPECT_EQ(read.codes.at(0).textPosition, 0u);
        EXPECT_EQ(read.codes.at(0).text, u"Caf\u00E9 talk"_s);
        EXPECT_EQ(read.codes.at(1).milliseconds, 2000);
        EXPECT_EQ(read.codes.at(1).textPosition, 10u);
        // A line without a mark belongs to the segment before it, and the break between them shows
        // as a space in the code's text.
        EXPECT_EQ(read.codes.at(1).text, u"second line no mark here"_s);
    }
}

// A transcript's text is taken without its pictures: the import says so in a warning.
TEST_F(ConverterTranscriptsTest, PicturesAreLeftOutWithAWarning)
{
    VKTTranscriptConverter converter;
    QList<QUrl> files;
    Platform::Error error;
    ASSERT_TRUE(converter.convert(QUrl::fromLocalFile(QDir(s_folder).filePath(u"pictured.docx"_s)),
                                  &files, &error));
    ASSERT_EQ(files.size(), 2);
    QFile file(files.at(0).toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("<img"));
    EXPECT_TRUE(VKTQHTML2Validator().validateHTMLDocumentAtURL(files.at(0)));
    // The conversion succeeds, yet the error object carries the warnings. The word must occur once
    // in all of them together, so a repeated warning fails too.
    EXPECT_EQ(error.userInfo().value(u"WARNINGS"_s).toStringList().join(u' ').count(u"pictures"_s),
              1)
        << error.debugDescription().toStdString();
    // No picture file may stay in the request's folder either, beside the check that the text
    // refers to none.
    EXPECT_EQ(QDir(converter.requestFolderPath())
                  .entryList({ u"*.png"_s, u"*.jpg"_s, u"*.gif"_s, u"*.bmp"_s }, QDir::Files),
              QStringList());
    // The paragraph with the picture neither adds a time code nor takes one away.
    EXPECT_EQ(readTranscriptXML(files.at(1).toLocalFile()).codes.size(), 2);
}

} // namespace
