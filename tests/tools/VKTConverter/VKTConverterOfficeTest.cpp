// The office import of the converter program, run for real with the headless office: documents
// of every text format made at test time from one flat OpenDocument text (a heading, bold and
// italic words, a two-level list, a 3 x 3 table, a PNG picture) become valid QHTML2 with their
// pictures; presentations become PDF files with their pages; protection is told before any
// office runs, and a password on standard input opens the document; pictures that cannot be
// taken are reported while the text imports; a terminated program leaves no office behind. Then
// the office document importer over the same program.

#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTConverter.h"
#include "Conversion/VKTQHTML2Validator.h"
#include "Conversion/VKTRTFConverter.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Archiving/ZipArchive.h"
#include "Platform/FileSystem/TemporaryFile.h"
#include "Platform/PDF/PDFDocument.h"

#include "TestSupport/OfficeFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <csignal>
#include <thread>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString fixturePassword = u"s3cret"_s;

QByteArray pngPicture()
{
    QImage image(24, 12, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

const char officeNamespaces[]
    = R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
      R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
      R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
      R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
      R"(xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" )"
      R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" )"
      R"(xmlns:xlink="http://www.w3.org/1999/xlink" )"
      R"(xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" )"
      R"(xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" )";

QString picture(const QString &name, const QString &image)
{
    return uR"(<text:p><draw:frame draw:name="%1" svg:width="2cm" svg:height="1cm" )"
           uR"(text:anchor-type="as-char">%2</draw:frame></text:p>)"_s.arg(name, image);
}

QString embeddedPicture()
{
    return picture(u"Picture"_s,
                   u"<draw:image><office:binary-data>%1</office:binary-data>"
                   u"</draw:image>"_s.arg(QString::fromLatin1(pngPicture().toBase64())));
}

// A picture the document only links to (the office exports its address).
QString linkedPicture()
{
    return picture(u"Linked"_s,
                   uR"(<draw:image xlink:href="file:///nonexistent/linked.png" )"
                   uR"(xlink:type="simple"/>)"_s);
}

// A flat OpenDocument text with \a body after the interview's heading, speaker line, list and
// table, and the common \a styles.
QByteArray flatText(const QString &body, const QString &styles = {})
{
    QString table;
    for (int row = 1; row <= 3; ++row) {
        table += u"<table:table-row>"_s;
        for (int column = 1; column <= 3; ++column)
            table += u"<table:table-cell><text:p>r%1c%2</text:p></table:table-cell>"_s.arg(row).arg(
                column);
        table += u"</table:table-row>"_s;
    }
    return uR"(<?xml version="1.0" encoding="UTF-8"?>
<office:document %1 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles>%4</office:styles><office:automatic-styles><style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style><style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic"/></style:style><style:style style:name="Break" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style></office:automatic-styles>
<office:body><office:text>
<text:h text:outline-level="1">Interview with Ana</text:h>
<text:p><text:span text:style-name="B">Speaker A:</text:span> we met in <text:span text:style-name="I">spring</text:span></text:p>
<text:list><text:list-item><text:p>first point</text:p><text:list><text:list-item><text:p>inner point</text:p></text:list-item></text:list></text:list-item></text:list>
<table:table table:name="Table"><table:table-column table:number-columns-repeated="3"/>%2</table:table>
%3
</office:text></office:body></office:document>)"_s
        .arg(QString::fromLatin1(officeNamespaces), table, body, styles)
        .toUtf8();
}

// The interview with a second-level heading, its headings numbered by the outline: "1." on the
// first level, no number on the second.
QByteArray flatNumberedHeadings()
{
    return flatText(
        uR"(<text:h text:outline-level="2">Family</text:h><text:p>A daughter in Zürich.</text:p>)"_s,
        uR"(<text:outline-style style:name="Outline">)"
        uR"(<text:outline-level-style text:level="1" style:num-format="1" style:num-suffix="."/>)"
        uR"(<text:outline-level-style text:level="2" style:num-format=""/></text:outline-style>)"_s);
}

QByteArray flatPresentation()
{
    QString pages;
    for (const char *title : { "First slide", "Second slide" })
        pages
            += uR"(<draw:page draw:name="%1"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="10cm" svg:height="3cm"><draw:text-box><text:p>%1</text:p></draw:text-box></draw:frame></draw:page>)"_s
                   .arg(QString::fromLatin1(title));
    return uR"(<?xml version="1.0" encoding="UTF-8"?>
<office:document %1 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation"><office:body><office:presentation>%2</office:presentation></office:body></office:document>)"_s
        .arg(QString::fromLatin1(officeNamespaces), pages)
        .toUtf8();
}

// An OLE2 compound file of 512-byte sectors holding \a streams (name and content; a content
// below 4096 bytes is written as an empty stream).
QByteArray compoundFile(const QList<QPair<QString, QByteArray>> &streams)
{
    const auto put32 = [](QByteArray &bytes, qsizetype at, quint32 value) {
        qToLittleEndian(value, bytes.data() + at);
    };
    const auto put16 = [](QByteArray &bytes, qsizetype at, quint16 value) {
        qToLittleEndian(value, bytes.data() + at);
    };
    QByteArray header(512, '\0');
    header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    put16(header, 0x18, 0x3E);
    put16(header, 0x1A, 3);
    put16(header, 0x1C, 0xFFFE);
    put16(header, 0x1E, 9);
    put16(header, 0x20, 6);
    put32(header, 0x2C, 1); // one allocation table sector: sector 0
    put32(header, 0x30, 1); // the directory: sector 1
    put32(header, 0x38, 4096);
    put32(header, 0x3C, 0xFFFFFFFE);
    put32(header, 0x44, 0xFFFFFFFE);
    for (int i = 0; i < 109; ++i)
        put32(header, 0x4C + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
    QByteArray table(512, '\xFF');
    put32(table, 0, 0xFFFFFFFD);
    put32(table, 4, 0xFFFFFFFE);
    QByteArray directory(512, '\0');
    QByteArray data;
    quint32 nextSector = 2;
    const auto entry
        = [&](int index, const QString &name, quint8 type, quint32 start, quint32 size) {
              const qsizetype at = index * 128;
              for (qsizetype i = 0; i < name.size(); ++i)
                  put16(directory, at + 2 * i, name.at(i).unicode());
              put16(directory, at + 0x40, quint16((name.size() + 1) * 2));
              directory[at + 0x42] = char(type);
              put32(directory, at + 0x44, 0xFFFFFFFF);
              put32(directory, at + 0x48, 0xFFFFFFFF);
              put32(directory, at + 0x4C, index == 0 && streams.size() > 0 ? 1 : 0xFFFFFFFF);
              put32(directory, at + 0x74, start);
              put32(directory, at + 0x78, size);
          };
    entry(0, u"Root Entry"_s, 5, 0xFFFFFFFE, 0);
    for (int i = 0; i < streams.size() && i < 3; ++i) {
        const QByteArray &content = streams.at(i).second;
        if (content.size() < 4096) {
            entry(i + 1, streams.at(i).first, 2, 0xFFFFFFFE, 0);
            continue;
        }
        const quint32 sectors = quint32((content.size() + 511) / 512);
        entry(i + 1, streams.at(i).first, 2, nextSector, quint32(content.size()));
        for (quint32 s = 0; s < sectors; ++s)
            put32(table, 4 * (nextSector + s), s + 1 < sectors ? nextSector + s + 1 : 0xFFFFFFFE);
        QByteArray padded = content;
        padded.resize(sectors * 512, '\0');
        data += padded;
        nextSector += sectors;
    }
    return header + table + directory + data;
}

// A zip archive of the given parts.
bool writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &parts)
{
    Platform::ZipArchive archive;
    if (!archive.create(path))
        return false;
    for (const auto &[name, data] : parts) {
        Platform::ZipEntryOptions options;
        options.compressionLevel = name == u"mimetype"_s ? 0 : 6;
        if (!archive.addData(data, name, options))
            return false;
    }
    return archive.close();
}

QByteArray manifest(const QByteArray &doctype, bool encrypted)
{
    QByteArray entry
        = R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml">)";
    if (encrypted)
        entry
            += R"(<manifest:encryption-data manifest:checksum-type="SHA1" manifest:checksum="AA=="><manifest:algorithm manifest:algorithm-name="Blowfish CFB" manifest:initialisation-vector="AA=="/></manifest:encryption-data>)";
    entry += "</manifest:file-entry>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype
        + R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">)"
        + R"(<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>)"
        + entry + "</manifest:manifest>";
}

struct Replies
{
    QStringList lines;
    QString url;
    QStringList images;
    QList<int> exceptions;
    bool returnedZero = false;
    // The program's log (standard error).
    QString log;
};

class ConverterOfficeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (qEnvironmentVariableIsEmpty(VKTConverterPathEnvironmentVariable))
            qputenv(VKTConverterPathEnvironmentVariable, TAVREL_CONVERTER_PROGRAM);
        s_folder = *Platform::FileSystem::makeTemporaryDirectory(u"OfficeFixtures"_s);
        const QDir folder(s_folder);
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write(u"interview.fodt"_s, flatText(embeddedPicture()));
        write(u"partly.fodt"_s, flatText(embeddedPicture() + linkedPicture()));
        write(u"linked.fodt"_s, flatText(linkedPicture()));
        write(u"slides.fodp"_s, flatPresentation());
        write(u"numbered.fodt"_s, flatNumberedHeadings());
        QString pages;
        for (int page = 0; page < 200; ++page) {
            pages += u"<text:p text:style-name=\"Break\">Page %1</text:p>"_s.arg(page);
            for (int line = 0; line < 30; ++line)
                pages += u"<text:p>Line %1 of a long answer about the interview's "
                         u"subject, told at length.</text:p>"_s.arg(line);
        }
        write(u"long.fodt"_s, flatText(pages));
        for (const char *format : { "docx", "doc", "rtf", "odt" })
            convert(u"interview.fodt"_s, QString::fromLatin1(format));
        convert(u"long.fodt"_s, u"docx"_s);
        for (const char *format : { "docx", "rtf" })
            convert(u"numbered.fodt"_s, QString::fromLatin1(format));
        convert(u"slides.fodp"_s, u"odp"_s);
        convert(u"slides.fodp"_s, u"pptx"_s);
        protect(u"interview.fodt"_s, u"protected.odt"_s, u"writer8"_s);
        protect(u"interview.fodt"_s, u"protected.doc"_s, u"MS Word 97"_s);
        protect(u"interview.fodt"_s, u"protected.docx"_s, u"MS Word 2007 XML"_s);
    }
    static void TearDownTestSuite() { QDir(s_folder).removeRecursively(); }

    static QString profileURL()
    {
        const QString profile = QDir(s_folder).filePath(u"profile"_s);
        QDir().mkpath(profile);
        return QUrl::fromLocalFile(profile).toString();
    }
    static void convert(const QString &name, const QString &format)
    {
        ASSERT_FALSE(TavrelTest::convertWithOffice(QDir(s_folder).filePath(name), format, s_folder,
                                                   profileURL())
                         .isEmpty())
            << name.toStdString() << " as " << format.toStdString();
    }
    static void protect(const QString &source, const QString &target, const QString &filter)
    {
        const QString failure = TavrelTest::storeWithPassword(
            QDir(s_folder).filePath(source), QDir(s_folder).filePath(target), filter,
            fixturePassword, profileURL());
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    void SetUp() override
    {
        m_request = *Platform::FileSystem::makeTemporaryDirectory(u"OfficeRequest"_s);
    }
    void TearDown() override { QDir(m_request).removeRecursively(); }

    // Runs the program on a copy of the fixture \a name in a fresh request folder.
    Replies run(const QString &name, const QStringList &options = {},
                const std::optional<QByteArray> &input = std::nullopt)
    {
        const QString copy = QDir(m_request).filePath(u"IN"_s + name);
        QFile::copy(QDir(s_folder).filePath(name), copy);
        return runOn(copy, options, input);
    }
    Replies runOn(const QString &path, const QStringList &options = {},
                  const std::optional<QByteArray> &input = std::nullopt)
    {
        QProcess program;
        program.start(VKTConverter::converterPath(), QStringList { path, m_request } + options);
        return finish(program, input);
    }
    // Writes \a input to the started \a program, waits for it and reads its replies.
    static Replies finish(QProcess &program, const std::optional<QByteArray> &input)
    {
        EXPECT_TRUE(program.waitForStarted());
        if (input)
            program.write(*input);
        program.closeWriteChannel();
        EXPECT_TRUE(program.waitForFinished(300000));
        Replies replies;
        replies.lines
            = QString::fromUtf8(program.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        replies.log = QString::fromUtf8(program.readAllStandardError());
        for (const QString &line : std::as_const(replies.lines)) {
            if (line.startsWith(u"url:"_s))
                replies.url = QUrl::fromPercentEncoding(line.mid(4).toUtf8());
            else if (line.startsWith(u"image:"_s))
                replies.images << line.mid(6);
            else if (line.startsWith(u"exception: "_s))
                replies.exceptions << line.mid(11).toInt();
            else if (line == u"return: 0"_s)
                replies.returnedZero = true;
        }
        return replies;
    }
    QString path(const QString &name) const { return QDir(m_request).filePath(name); }

    static inline QString s_folder;
    QString m_request;
};

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Whether the heading of \a level whose text ends with \a text stands as an item of a list,
// which shows a number before it.
bool headingIsListed(const QString &html, int level, const QString &text)
{
    return html.contains(
        QRegularExpression(u"<li[^>]*>(<p[^>]*>)?<h%1[^>]*>(<span[^>]*>)?[^<]*%2"_s.arg(level).arg(
            QRegularExpression::escape(text))));
}

// --- Text documents ---

class ConverterOfficeTextFormats : public ConverterOfficeTest,
                                   public ::testing::WithParamInterface<const char *>
{
};

TEST_P(ConverterOfficeTextFormats, BecomeValidQHTML2WithTheirFormattingAndPicture)
{
    const Replies replies = run(u"interview."_s + QString::fromLatin1(GetParam()));
    ASSERT_TRUE(replies.returnedZero) << replies.lines.join(u" | ").toStdString();
    EXPECT_TRUE(replies.exceptions.isEmpty());
    EXPECT_EQ(replies.lines.first(), u"max: 3"_s);
    EXPECT_EQ(replies.lines.filter(u"done: 1"_s).size(), 3);
    ASSERT_TRUE(QFileInfo(replies.url).isFile());
    EXPECT_EQ(QFileInfo(replies.url).absolutePath(), QFileInfo(m_request).canonicalFilePath());
    VKTQHTML2Validator validator;
    EXPECT_TRUE(validator.validateHTMLDocumentAtURL(QUrl::fromLocalFile(replies.url)));

    const QString html = readText(replies.url);
    EXPECT_TRUE(html.contains(
        QRegularExpression(u"<h1[^>]*>(<span[^>]*>)?Interview with Ana(</span>)?</h1>"_s)))
        << html.toStdString();
    // The heading shows no number: the word processors' formats tie it to an outline list whose
    // level shows none.
    EXPECT_FALSE(headingIsListed(html, 1, u"Interview with Ana"_s)) << html.toStdString();
    EXPECT_TRUE(html.contains(QRegularExpression(u"<(b|strong)[^>]*>Speaker A:</(b|strong)>"_s)));
    EXPECT_TRUE(html.contains(QRegularExpression(u"<(i|em)[^>]*>spring</(i|em)>"_s)));
    EXPECT_TRUE(html.contains(QRegularExpression(
        u"<li[^>]*>(<p[^>]*>)?(<span[^>]*>)?first point(</span>)?(</p>)?<(ul|ol)[^>]*><li[^>]*>"
        u"(<p[^>]*>)?(<span[^>]*>)?inner point"_s)));
    EXPECT_EQ(html.count(QRegularExpression(u"<tr[ >]"_s)), 3);
    EXPECT_EQ(html.count(QRegularExpression(u"<td[ >]"_s)), 9);
    EXPECT_TRUE(html.contains(u">r3c3<"_s));
    // The layout white space of the office's page is gone: no line break stands for it.
    EXPECT_FALSE(html.contains(u"<br"_s));

    ASSERT_EQ(replies.images.size(), 1);
    const QFileInfo image(replies.images.first());
    EXPECT_TRUE(image.isFile());
    EXPECT_EQ(image.absolutePath(), QFileInfo(m_request).canonicalFilePath());
    EXPECT_TRUE(QRegularExpression(u"^[0-9A-F-]{36}\\.(png|jpg|gif|bmp)$"_s)
                    .match(image.fileName())
                    .hasMatch())
        << image.fileName().toStdString();
    EXPECT_TRUE(html.contains(u"src=\"%1\""_s.arg(image.fileName())));
    EXPECT_FALSE(QImage(image.filePath()).isNull());
}

INSTANTIATE_TEST_SUITE_P(Formats, ConverterOfficeTextFormats,
                         ::testing::Values("docx", "doc", "rtf", "odt", "fodt"),
                         [](const auto &info) { return std::string(info.param); });

// Headings numbered on one outline level and not on the next keep the numbers they show, and
// show none where they have none.
class ConverterOfficeNumberedHeadings : public ConverterOfficeTest,
                                        public ::testing::WithParamInterface<const char *>
{
};

TEST_P(ConverterOfficeNumberedHeadings, ShowTheNumbersOfTheirOutline)
{
    const QString format = QString::fromLatin1(GetParam());
    const Replies replies = run(u"numbered."_s + format);
    ASSERT_TRUE(replies.returnedZero) << replies.lines.join(u" | ").toStdString();
    const QString html = readText(replies.url);
    // The first level's number is written before the text, or shown by the list it stands in.
    EXPECT_TRUE(headingIsListed(html, 1, u"Interview with Ana"_s)
                || html.contains(
                    QRegularExpression(u"<h1[^>]*>(<span[^>]*>)?1\\.\\s*Interview with Ana</"_s)))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QRegularExpression(u"<h2[^>]*>(<span[^>]*>)?Family</"_s)))
        << html.toStdString();
    EXPECT_FALSE(headingIsListed(html, 2, u"Family"_s)) << html.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Formats, ConverterOfficeNumberedHeadings, ::testing::Values("docx", "rtf"),
                         [](const auto &info) { return std::string(info.param); });

TEST_F(ConverterOfficeTest, PicturesThatCannotBeTakenAreReportedWhileTheTextImports)
{
    struct Case
    {
        const char *file;
        int exception;
        qsizetype images;
    };
    for (const Case &c : { Case { "partly.fodt", 5, 1 }, Case { "linked.fodt", 6, 0 } }) {
        SCOPED_TRACE(c.file);
        const Replies replies = run(QString::fromLatin1(c.file));
        EXPECT_EQ(replies.exceptions, QList<int> { c.exception });
        EXPECT_EQ(replies.images.size(), c.images);
        EXPECT_TRUE(replies.returnedZero);
        const QString html = readText(replies.url);
        EXPECT_TRUE(html.contains(u"Interview with Ana"_s));
        // No address of the document's own reaches the text.
        EXPECT_FALSE(html.contains(u"nonexistent"_s));
        EXPECT_EQ(html.count(u"<img"_s), c.images);
        QDir(m_request).removeRecursively();
        m_request = *Platform::FileSystem::makeTemporaryDirectory(u"OfficeRequest"_s);
    }
}

// --- Presentations ---

class ConverterOfficePresentations : public ConverterOfficeTest,
                                     public ::testing::WithParamInterface<const char *>
{
};

TEST_P(ConverterOfficePresentations, BecomeAPDFWithTheirPages)
{
    const Replies replies = run(u"slides."_s + QString::fromLatin1(GetParam()));
    ASSERT_TRUE(replies.returnedZero) << replies.lines.join(u" | ").toStdString();
    EXPECT_TRUE(replies.images.isEmpty());
    ASSERT_TRUE(replies.url.endsWith(u".pdf"_s));
    const std::shared_ptr<Platform::PDFDocument> pdf
        = Platform::PDFDocument::documentWithContentsOfFile(replies.url);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->pageCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(Formats, ConverterOfficePresentations, ::testing::Values("odp", "pptx"),
                         [](const auto &info) { return std::string(info.param); });

// --- What a document is, before any office runs ---

struct KindCase
{
    const char *name;
    const char *fileName;
    std::function<bool(const QString &path)> make;
    int exception;
};

class ConverterOfficeKinds : public ConverterOfficeTest,
                             public ::testing::WithParamInterface<KindCase>
{
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray wordDocumentStream(quint16 version, quint16 flags)
{
    QByteArray fib(4096, '\0');
    qToLittleEndian<quint16>(0xA5EC, fib.data());
    qToLittleEndian<quint16>(version, fib.data() + 2);
    qToLittleEndian<quint16>(flags, fib.data() + 10);
    return fib;
}

TEST_P(ConverterOfficeKinds, AreAnsweredWithoutTheOffice)
{
    const QString file = path(QString::fromLatin1(GetParam().fileName));
    if (GetParam().make)
        ASSERT_TRUE(GetParam().make(file));
    QElapsedTimer timer;
    timer.start();
    const Replies replies = runOn(file);
    EXPECT_EQ(replies.exceptions, QList<int> { GetParam().exception })
        << replies.lines.join(u" | ").toStdString();
    EXPECT_FALSE(replies.returnedZero);
    EXPECT_TRUE(replies.url.isEmpty());
    // No office profile: nothing ran.
    EXPECT_FALSE(QFileInfo::exists(path(u"office-profile"_s)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConverterOfficeKinds,
    ::testing::Values(
        KindCase { "Missing", "missing.docx", {}, 2 },
        KindCase { "PlainText", "notes.docx",
                   [](const QString &p) { return writeFile(p, "just some words\n"); }, 1 },
        KindCase { "TruncatedZip", "cut.docx",
                   [](const QString &p) { return writeFile(p, "PK\x03\x04\x14\0\0\0broken"); }, 2 },
        KindCase { "ZipOfSomethingElse", "other.docx",
                   [](const QString &p) {
                       return writeZip(p, { { u"hello.txt"_s, "hello" } });
                   },
                   1 },
        KindCase {
            "ZipOfTooManyEntries", "bomb.docx",
            [](const QString &p) {
                QList<QPair<QString, QByteArray>> parts { { u"word/document.xml"_s, "<w/>" } };
                for (int i = 0; i < 10001; ++i)
                    parts.append({ u"word/media/%1.bin"_s.arg(i), QByteArray() });
                return writeZip(p, parts);
            },
            2 },
        KindCase { "Word2", "old.doc",
                   [](const QString &p) {
                       return writeFile(p, QByteArray("\xDB\xA5\x2D\0", 4) + QByteArray(600, 'x'));
                   },
                   0 },
        KindCase { "Word6", "word6.doc",
                   [](const QString &p) {
                       return writeFile(
                           p, compoundFile({ { u"WordDocument"_s, wordDocumentStream(104, 0) } }));
                   },
                   0 },
        KindCase { "Word97Encrypted", "locked.doc",
                   [](const QString &p) {
                       return writeFile(p,
                                        compoundFile({ { u"WordDocument"_s,
                                                         wordDocumentStream(193, 0x0100) } }));
                   },
                   8 },
        KindCase { "OOXMLInACompoundFile", "locked.docx",
                   [](const QString &p) {
                       return writeFile(p,
                                        compoundFile({ { u"EncryptionInfo"_s, "x" },
                                                       { u"EncryptedPackage"_s, "y" } }));
                   },
                   8 },
        KindCase { "SpreadsheetInACompoundFile", "sheet.doc",
                   [](const QString &p) {
                       return writeFile(p, compoundFile({ { u"Workbook"_s, "x" } }));
                   },
                   1 },
        KindCase {
            "OldManifestWithADoctype", "old.odt",
            [](const QString &p) {
                return writeZip(
                    p,
                    { { u"mimetype"_s, "application/vnd.oasis.opendocument.text" },
                      { u"META-INF/manifest.xml"_s,
                        manifest("<!DOCTYPE manifest:manifest PUBLIC \"-//OpenOffice.org//DTD "
                                 "Manifest 1.0//EN\" \"Manifest.dtd\">\n",
                                 true) } });
            },
            8 },
        KindCase { "ManifestDeclaringEntities", "entities.odt",
                   [](const QString &p) {
                       return writeZip(
                           p,
                           { { u"mimetype"_s, "application/vnd.oasis.opendocument.text" },
                             { u"META-INF/manifest.xml"_s,
                               manifest("<!DOCTYPE m [<!ENTITY a \"aaaaaaaa\">]>\n", false) } });
                   },
                   2 }),
    [](const auto &info) { return std::string(info.param.name); });

// --- Protected documents ---

TEST_F(ConverterOfficeTest, AProtectedDocumentOpensOnlyWithItsPasswordFromStandardInput)
{
    for (const char *name : { "protected.odt", "protected.doc", "protected.docx" }) {
        SCOPED_TRACE(name);
        const QString file = QString::fromLatin1(name);
        Replies replies = run(file);
        EXPECT_EQ(replies.exceptions, QList<int> { 8 });
        EXPECT_FALSE(QFileInfo::exists(path(u"office-profile"_s)));

        replies = run(file, { u"password=-"_s }, u"wrong\n"_s.toUtf8());
        EXPECT_EQ(replies.exceptions, QList<int> { 8 });
        EXPECT_TRUE(replies.url.isEmpty());
        QDir(m_request).removeRecursively();
        m_request = *Platform::FileSystem::makeTemporaryDirectory(u"OfficeRequest"_s);

        replies = run(file, { u"password=-"_s }, fixturePassword.toUtf8() + '\n');
        ASSERT_TRUE(replies.returnedZero) << replies.lines.join(u" | ").toStdString();
        EXPECT_TRUE(readText(replies.url).contains(u"Speaker A:"_s));
        EXPECT_EQ(replies.images.size(), 1);
        // The password was never written where others read.
        QDirIterator files(m_request, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString found = files.next();
            if (!QRegularExpression(u"\\.(odt|doc|docx)$"_s).match(found).hasMatch())
                EXPECT_FALSE(readText(found).contains(fixturePassword)) << found.toStdString();
        }
        QDir(m_request).removeRecursively();
        m_request = *Platform::FileSystem::makeTemporaryDirectory(u"OfficeRequest"_s);
    }
}

// --- Termination ---

// The processes whose command line names \a text.
QList<qint64> processesNaming(const QString &text)
{
    QList<qint64> found;
    const QByteArray needle = text.toUtf8();
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (!isNumber || pid == QCoreApplication::applicationPid())
            continue;
        QFile cmdline(u"/proc/%1/cmdline"_s.arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle))
            found << pid;
    }
    return found;
}

TEST_F(ConverterOfficeTest, ATerminatedProgramLeavesNoOfficeBehind)
{
    const QString copy = path(u"long.docx"_s);
    ASSERT_TRUE(QFile::copy(QDir(s_folder).filePath(u"long.docx"_s), copy));
    QProcess program;
    program.start(VKTConverter::converterPath(), { copy, m_request });
    ASSERT_TRUE(program.waitForStarted());
    const QString profile = path(u"office-profile"_s);
    QDeadlineTimer started(60000);
    while (processesNaming(profile).size() < 2 && !started.hasExpired()
           && program.state() == QProcess::Running)
        program.waitForFinished(20);
    ASSERT_EQ(program.state(), QProcess::Running) << "the conversion ended before the cancel";
    ASSERT_FALSE(processesNaming(profile).isEmpty());
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(10000));
    QDeadlineTimer gone(5000);
    while (!processesNaming(profile).isEmpty() && !gone.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(processesNaming(profile).isEmpty());
}

TEST_F(ConverterOfficeTest, ACancelledImportLeavesNoOfficeBehind)
{
    // The import's own office: none kept warm.
    Platform::UserDefaults::standardUserDefaults().setInteger(
        0, VKTConverterOfficeIdleTimeDefaultsKey);
    const auto restore = qScopeGuard([] {
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            VKTConverterOfficeIdleTimeDefaultsKey);
    });
    VKTProgressMonitor monitor;
    VKTRTFConverter importer;
    QUrl output;
    QList<QUrl> pictures;
    Platform::Error error;
    std::atomic_bool imported { true };
    std::atomic_bool finished { false };
    std::thread import([&] {
        monitor.performBlock([&] {
            imported
                = importer.convert(QUrl::fromLocalFile(QDir(s_folder).filePath(u"long.docx"_s)),
                                   &output, &pictures, &error);
        });
        finished = true;
    });
    QString profile;
    QDeadlineTimer started(60000);
    while (!finished && !started.hasExpired()) {
        if (!importer.requestFolderPath().isEmpty()) {
            profile = QDir(importer.requestFolderPath()).filePath(u"office-profile"_s);
            if (processesNaming(profile).size() >= 2)
                break;
        }
        QThread::msleep(10);
    }
    const bool officeRan = !finished && !profile.isEmpty();
    monitor.setCancelled(true);
    import.join();
    ASSERT_TRUE(officeRan) << "the conversion ended before the cancel";
    EXPECT_FALSE(imported);
    EXPECT_EQ(importer.documentState(), VKTConverter::DocumentStateCancelled);
    QDeadlineTimer gone(5000);
    while (!processesNaming(profile).isEmpty() && !gone.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(processesNaming(profile).isEmpty());
}

// --- The importer over the program ---

TEST_F(ConverterOfficeTest, TheImporterTakesTheTextWithItsPictureAndAPresentationsPDF)
{
    VKTProgressMonitor monitor;
    VKTRTFConverter importer;
    QUrl output;
    QList<QUrl> pictures;
    Platform::Error error;
    bool imported = false;
    monitor.performBlock([&] {
        imported
            = importer.convert(QUrl::fromLocalFile(QDir(s_folder).filePath(u"interview.docx"_s)),
                               &output, &pictures, &error);
    });
    ASSERT_TRUE(imported) << error.localizedDescription().toStdString();
    EXPECT_TRUE(readText(output.toLocalFile()).contains(u"Speaker A:"_s));
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_TRUE(readText(output.toLocalFile()).contains(pictures.first().fileName()));
    EXPECT_EQ(importer.doneCounter(), 3u);
    EXPECT_EQ(monitor.taskName(), u"Import document \"interview.docx\""_s);

    pictures.clear();
    monitor.performBlock([&] {
        imported = importer.convert(QUrl::fromLocalFile(QDir(s_folder).filePath(u"slides.odp"_s)),
                                    &output, &pictures, &error);
    });
    ASSERT_TRUE(imported) << error.localizedDescription().toStdString();
    const std::shared_ptr<Platform::PDFDocument> pdf
        = Platform::PDFDocument::documentWithContentsOfFile(output.toLocalFile());
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->pageCount(), 2);
    EXPECT_TRUE(pictures.isEmpty());
}

// --- The warm office ---

// Runs over an office kept warm in a cache folder of the test's own (no other test's runs
// reach it), ended with the test.
class ConverterWarmOfficeTest : public ConverterOfficeTest
{
public:
    void SetUp() override
    {
        ConverterOfficeTest::SetUp();
        m_cache = *Platform::FileSystem::makeTemporaryDirectory(u"WarmOfficeCache"_s);
    }
    void TearDown() override
    {
        endOffice();
        QDir(m_cache).removeRecursively();
        ConverterOfficeTest::TearDown();
    }

    QProcessEnvironment environment(int idleSeconds) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_CACHE_HOME"_s, m_cache);
        environment.insert(u"VKT_OFFICE_IDLE_SECONDS"_s, QString::number(idleSeconds));
        return environment;
    }
    // Starts \a program on a copy of the fixture \a name in a fresh request folder of its own.
    void startWarm(QProcess &program, const QString &name, int idleSeconds = 60,
                   const QStringList &options = {})
    {
        const QString request = *Platform::FileSystem::makeTemporaryDirectory(u"WarmRequest"_s);
        m_requests << request;
        const QString copy = QDir(request).filePath(u"IN"_s + name);
        EXPECT_TRUE(QFile::copy(QDir(s_folder).filePath(name), copy));
        program.setProcessEnvironment(environment(idleSeconds));
        program.start(VKTConverter::converterPath(), QStringList { copy, request } + options);
    }
    // Runs the program on a copy of the fixture \a name and waits for it.
    Replies runWarm(const QString &name, int idleSeconds = 60, const QStringList &options = {},
                    const std::optional<QByteArray> &input = std::nullopt)
    {
        QProcess program;
        startWarm(program, name, idleSeconds, options);
        return finish(program, input);
    }
    void endOffice()
    {
        QProcess program;
        program.setProcessEnvironment(environment(60));
        program.start(VKTConverter::converterPath(), { u"-endWarmOffice"_s });
        EXPECT_TRUE(program.waitForFinished(60000));
        for (const QString &request : std::as_const(m_requests))
            QDir(request).removeRecursively();
        m_requests.clear();
    }

    QString folder() const { return QDir(m_cache).filePath(u"VKTConverter/warm-office"_s); }
    QString profile() const { return QDir(folder()).filePath(u"profile"_s); }
    QJsonObject state() const
    {
        QFile file(QDir(folder()).filePath(u"state"_s));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    QString keeperLog() const { return readText(QDir(folder()).filePath(u"keeper.log"_s)); }
    // Waits until no process names the warm office's profile.
    bool officeGone(int milliseconds) const
    {
        QDeadlineTimer deadline(milliseconds);
        while (!processesNaming(profile()).isEmpty() && !deadline.hasExpired())
            QThread::msleep(20);
        return processesNaming(profile()).isEmpty();
    }

    QString m_cache;
    QStringList m_requests;
};

bool convertedWarm(const Replies &replies)
{
    return replies.log.contains(u"warm office: converted (status 0"_s);
}

void expectInterview(const Replies &replies)
{
    ASSERT_TRUE(replies.returnedZero)
        << replies.lines.join(u" | ").toStdString() << replies.log.toStdString();
    VKTQHTML2Validator validator;
    EXPECT_TRUE(validator.validateHTMLDocumentAtURL(QUrl::fromLocalFile(replies.url)));
    EXPECT_TRUE(readText(replies.url).contains(u"Speaker A:"_s));
    EXPECT_EQ(replies.images.size(), 1);
}

TEST_F(ConverterWarmOfficeTest, ASecondRunReusesTheOfficeTheFirstStarted)
{
    QElapsedTimer clock;
    clock.start();
    const Replies first = runWarm(u"interview.docx"_s);
    const qint64 firstTime = clock.restart();
    expectInterview(first);
    EXPECT_TRUE(convertedWarm(first)) << first.log.toStdString();
    const QJsonObject started = state();
    ASSERT_FALSE(started.isEmpty());
    // The office stays, with its private folder and state.
    EXPECT_EQ(QFileInfo(folder()).permissions() & 0x0077, 0);
    EXPECT_EQ(QFile::permissions(QDir(folder()).filePath(u"state"_s)),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_FALSE(processesNaming(profile()).isEmpty());

    const Replies second = runWarm(u"interview.docx"_s);
    const qint64 secondTime = clock.elapsed();
    expectInterview(second);
    EXPECT_TRUE(convertedWarm(second)) << second.log.toStdString();
    EXPECT_FALSE(second.log.contains(u"started"_s));
    EXPECT_EQ(state(), started);
    EXPECT_LT(secondTime, firstTime);
    // One office: its launcher and the office itself; no private office ran in either request
    // folder (other programs on the machine may run offices of their own).
    EXPECT_EQ(processesNaming(profile()).size(), 2);
    for (const QString &request : std::as_const(m_requests))
        EXPECT_TRUE(processesNaming(QDir(request).filePath(u"office-profile"_s)).isEmpty());

    // A presentation loads in the same office too.
    const Replies slides = runWarm(u"slides.pptx"_s);
    ASSERT_TRUE(slides.returnedZero) << slides.log.toStdString();
    EXPECT_TRUE(convertedWarm(slides));
    const std::shared_ptr<Platform::PDFDocument> pdf
        = Platform::PDFDocument::documentWithContentsOfFile(slides.url);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->pageCount(), 2);

    endOffice();
    EXPECT_TRUE(officeGone(5000));
    EXPECT_TRUE(state().isEmpty());
    EXPECT_EQ(keeperLog().count(u"document closed"_s), 3);
}

TEST_F(ConverterWarmOfficeTest, AnOfficeThatCannotBeReachedGivesWayToAPrivateOne)
{
    // A killed office's keeper may clear its state before the next run reads it: that run then
    // starts a new warm office, which is as good.
    const struct
    {
        const char *name;
        std::function<void(ConverterWarmOfficeTest &)> spoil;
        bool stale = true;
    } cases[] = {
        { "killed office",
          [](ConverterWarmOfficeTest &test) {
              ::kill(-pid_t(test.state().value(u"office"_s).toInteger()), SIGKILL);
          },
          false },
        { "state naming no office",
          [](ConverterWarmOfficeTest &test) {
              test.endOffice();
              QFile file(QDir(test.folder()).filePath(u"state"_s));
              ASSERT_TRUE(file.open(QIODevice::WriteOnly));
              file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
              file.write(QByteArray(R"({"keeper": )")
                         + QByteArray::number(QCoreApplication::applicationPid())
                         + R"(, "office": 1, "pipe": "vkt0123456789", "socket": "vkt-office-0"})");
          } },
        { "state others may write",
          [](ConverterWarmOfficeTest &test) {
              QFile::setPermissions(QDir(test.folder()).filePath(u"state"_s),
                                    QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther);
          } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        expectInterview(runWarm(u"interview.docx"_s));
        const QJsonObject warm = state();
        ASSERT_FALSE(warm.isEmpty());
        row.spoil(*this);

        const Replies replies = runWarm(u"interview.docx"_s);
        expectInterview(replies);
        if (row.stale) {
            EXPECT_TRUE(replies.log.contains(u"warm office: its state file is stale"_s))
                << replies.log.toStdString();
            EXPECT_FALSE(convertedWarm(replies)) << replies.log.toStdString();
            // The office named goes, and the next run starts a new one.
            EXPECT_TRUE(officeGone(10000));
        }
        const Replies next = runWarm(u"interview.docx"_s);
        expectInterview(next);
        EXPECT_TRUE(convertedWarm(next)) << next.log.toStdString();
        EXPECT_NE(state().value(u"office"_s), warm.value(u"office"_s));
        endOffice();
    }
}

// The warm office gives the very page and pictures a private office gives: the same loading,
// the same filters, the same plain text for the headings in lists.
TEST_F(ConverterWarmOfficeTest, TheWarmOfficeGivesWhatAPrivateOfficeGives)
{
    // The page with its pictures' names (new ones each run) replaced by their contents.
    const auto result = [](const Replies &replies) {
        QString page = readText(replies.url);
        for (const QString &image : replies.images) {
            QFile file(image);
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            page.replace(QFileInfo(image).fileName(),
                         QString::fromLatin1(
                             QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        }
        return page;
    };
    for (const char *name : { "interview.docx", "interview.doc", "interview.rtf", "interview.odt",
                              "numbered.docx", "numbered.rtf" }) {
        SCOPED_TRACE(name);
        const QString file = QString::fromLatin1(name);
        QDir(m_request).removeRecursively();
        m_request = *Platform::FileSystem::makeTemporaryDirectory(u"OfficeRequest"_s);
        const Replies privately = run(file);
        ASSERT_TRUE(privately.returnedZero) << privately.log.toStdString();
        ASSERT_FALSE(convertedWarm(privately));
        const Replies warm = runWarm(file);
        ASSERT_TRUE(warm.returnedZero) << warm.log.toStdString();
        ASSERT_TRUE(convertedWarm(warm)) << warm.log.toStdString();
        EXPECT_EQ(warm.exceptions, privately.exceptions);
        EXPECT_EQ(warm.images.size(), privately.images.size());
        EXPECT_EQ(result(warm), result(privately));
    }
}

// The office's pipe is a socket in the shared temporary folder, its name there for all to see:
// whoever may connect to it commands the office as this user. It stays this user's alone when
// the run's mask would let others in.
TEST_F(ConverterWarmOfficeTest, TheOfficesPipeIsThisUsersAloneUnderAPermissiveMask)
{
    const mode_t mask = ::umask(0);
    const Replies replies = runWarm(u"interview.docx"_s);
    ::umask(mask);
    expectInterview(replies);
    const QByteArray pipe = state().value(u"pipe"_s).toString().toUtf8();
    ASSERT_FALSE(pipe.isEmpty());
    QFile sockets(u"/proc/net/unix"_s);
    ASSERT_TRUE(sockets.open(QIODevice::ReadOnly));
    QByteArray path;
    for (const QByteArray &line : sockets.readAll().split('\n')) {
        const QByteArray name = line.split(' ').last();
        if (name.startsWith('/') && name.endsWith(QByteArray('_' + pipe)))
            path = name;
    }
    ASSERT_FALSE(path.isEmpty()) << "no socket of the pipe " << pipe.constData();
    struct stat status
    {
    };
    ASSERT_EQ(::lstat(path.constData(), &status), 0) << path.constData();
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 077, 0u) << path.constData();
}

TEST_F(ConverterWarmOfficeTest, TheOfficeEndsAfterItsIdleTime)
{
    expectInterview(runWarm(u"interview.docx"_s, 2));
    EXPECT_FALSE(processesNaming(profile()).isEmpty());
    EXPECT_TRUE(officeGone(15000));
    EXPECT_TRUE(state().isEmpty());
    EXPECT_TRUE(keeperLog().contains(u"idle for 2 s"_s));
}

// A cache folder removed under the office (a test's sandbox, a user's clean-up) ends the office
// at once, and nothing of it comes back there.
TEST_F(ConverterWarmOfficeTest, TheOfficeEndsWhenItsFolderGoes)
{
    expectInterview(runWarm(u"interview.docx"_s));
    const QString profileFolder = profile();
    ASSERT_FALSE(processesNaming(profileFolder).isEmpty());
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    EXPECT_TRUE(officeGone(10000));
    QThread::msleep(1000);
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(ConverterWarmOfficeTest, TwoRunsAtOnceBothConvert)
{
    expectInterview(runWarm(u"interview.docx"_s));
    QList<std::shared_ptr<QProcess>> programs;
    for (int i = 0; i < 2; ++i) {
        auto program = std::make_shared<QProcess>();
        startWarm(*program, u"interview.docx"_s);
        programs << program;
    }
    for (const std::shared_ptr<QProcess> &program : std::as_const(programs))
        expectInterview(finish(*program, std::nullopt));
    EXPECT_EQ(processesNaming(profile()).size(), 2);
}

TEST_F(ConverterWarmOfficeTest, AProtectedDocumentOpensWithItsPasswordInTheWarmOffice)
{
    for (const char *name : { "protected.doc", "protected.odt", "protected.docx" }) {
        SCOPED_TRACE(name);
        const QString file = QString::fromLatin1(name);
        Replies replies = runWarm(file);
        EXPECT_EQ(replies.exceptions, QList<int> { 8 });

        replies = runWarm(file, 60, { u"password=-"_s }, u"wrong\n"_s.toUtf8());
        EXPECT_EQ(replies.exceptions, QList<int> { 8 });
        EXPECT_TRUE(replies.log.contains(u"warm office: converted (status 3"_s))
            << replies.log.toStdString();
        const QJsonValue office = state().value(u"office"_s);

        // The right password then opens it in the same office: a wrong one did not cost it.
        replies = runWarm(file, 60, { u"password=-"_s }, fixturePassword.toUtf8() + '\n');
        expectInterview(replies);
        EXPECT_TRUE(convertedWarm(replies)) << replies.log.toStdString();
        EXPECT_EQ(state().value(u"office"_s), office);
        EXPECT_TRUE(replies.log.contains(
            u"warm office: converted (status 0, office %1)"_s.arg(office.toInt())))
            << replies.log.toStdString();
    }
    // The password was neither kept nor logged in the warm office's folder.
    QDirIterator files(folder(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString found = files.next();
        EXPECT_FALSE(readText(found).contains(fixturePassword)) << found.toStdString();
    }
}

// A run ended while the warm office loads its document leaves the office running and
// unharmed: the document is closed, the next run converts in the same office.
TEST_F(ConverterWarmOfficeTest, ATerminatedRunLeavesTheWarmOfficeUsable)
{
    expectInterview(runWarm(u"interview.docx"_s));
    const QJsonObject warm = state();
    QProcess program;
    startWarm(program, u"long.docx"_s);
    ASSERT_TRUE(program.waitForStarted());
    QDeadlineTimer loading(60000);
    while (keeperLog().count(u"loading a document"_s) < 2 && !loading.hasExpired()
           && program.state() == QProcess::Running)
        program.waitForFinished(10);
    ASSERT_EQ(program.state(), QProcess::Running) << "the conversion ended before the cancel";
    // As the bridge ends a run: the program's whole group.
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(10000));

    QDeadlineTimer closed(60000);
    while (keeperLog().count(u"document closed"_s) < 2 && !closed.hasExpired())
        QThread::msleep(50);
    EXPECT_EQ(keeperLog().count(u"document closed"_s), 2);
    EXPECT_EQ(processesNaming(profile()).size(), 2);
    const Replies next = runWarm(u"interview.docx"_s);
    expectInterview(next);
    EXPECT_TRUE(convertedWarm(next)) << next.log.toStdString();
    EXPECT_EQ(state(), warm);
}

// An office that never finishes the document of a run that ended (stopped here, as a load that
// hangs) is ended a little later, and the next run has a new warm office.
TEST_F(ConverterWarmOfficeTest, AnOfficeHangingOnTheDocumentOfAnEndedRunIsEnded)
{
    expectInterview(runWarm(u"interview.docx"_s));
    const QJsonObject warm = state();
    const pid_t office = pid_t(warm.value(u"office"_s).toInteger());
    ASSERT_GT(office, 0);
    ASSERT_EQ(::kill(-office, SIGSTOP), 0);
    QProcess program;
    startWarm(program, u"interview.docx"_s);
    ASSERT_TRUE(program.waitForStarted());
    QDeadlineTimer loading(10000);
    while (keeperLog().count(u"loading a document"_s) < 2 && !loading.hasExpired())
        QThread::msleep(20);
    ASSERT_EQ(keeperLog().count(u"loading a document"_s), 2);
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(10000));

    EXPECT_TRUE(officeGone(30000));
    ::kill(-office, SIGCONT);
    EXPECT_TRUE(keeperLog().contains(u"the document of a run that ended"_s))
        << keeperLog().toStdString();
    const Replies next = runWarm(u"interview.docx"_s);
    expectInterview(next);
    EXPECT_TRUE(convertedWarm(next)) << next.log.toStdString();
    EXPECT_NE(state().value(u"office"_s), warm.value(u"office"_s));
}

// A report's page goes through the warm office as well.
TEST_F(ConverterWarmOfficeTest, AReportIsWrittenInTheWarmOfficeToo)
{
    const QString request = *Platform::FileSystem::makeTemporaryDirectory(u"WarmRequest"_s);
    const QString targets = *Platform::FileSystem::makeTemporaryDirectory(u"WarmTarget"_s);
    m_requests << request << targets;
    const QString page = QDir(request).filePath(u"report.html"_s);
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body><h1>Codes</h1><p><b>Quotation:</b> we met in spring</p></body></html>");
    file.close();
    const QString target = QDir(targets).filePath(u"report.pdf"_s);
    QProcess program;
    program.setProcessEnvironment(environment(60));
    program.start(
        VKTConverter::converterPath(),
        { page, request, u"exportPDF='%1'"_s.arg(VKTConverter::encodedTargetPath(target)) });
    const Replies replies = finish(program, std::nullopt);
    ASSERT_TRUE(replies.returnedZero)
        << replies.lines.join(u" | ").toStdString() << replies.log.toStdString();
    EXPECT_TRUE(convertedWarm(replies)) << replies.log.toStdString();
    const std::shared_ptr<Platform::PDFDocument> pdf
        = Platform::PDFDocument::documentWithContentsOfFile(target);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->pageCount(), 1);
}

} // namespace
