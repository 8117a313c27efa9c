// XSLT transforms: the result as xsltproc writes it, EXSLT, what a stylesheet may not do (write
// files, create folders, read outside its folder, reach the network, read an imported sheet's
// entities), an input declaring entities, recursion, one long expression, the time limit and
// cancellation, the errors with their first message and line, and a transform beside another
// thread's parsing.

#include "TestSupport/TavrelTest.h"

#include "Platform/XML/XMLDocument.h"
#include "Platform/XML/XMLSchema.h"
#include "Platform/XML/XSLTransform.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

QByteArray stylesheet(const QByteArray &body)
{
    // Naming exsl as an extension prefix makes exsl:document an instruction to run, not an element
    // to copy into the result. Excluding str keeps its namespace declaration out of the page.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<xsl:stylesheet version=\"1.0\" "
                      "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                      "xmlns:exsl=\"http://exslt.org/common\" "
                      "xmlns:str=\"http://exslt.org/strings\" "
                      "extension-element-prefixes=\"exsl\" exclude-result-prefixes=\"str\">\n"
                      "<xsl:output method=\"html\" encoding=\"UTF-8\" indent=\"yes\"/>\n")
        + body + "\n</xsl:stylesheet>\n";
}

// The n values 2, 10 and 1 tell a numeric sort (1, 2, 10) from a sort by text (1, 10, 2). The
// bytes are plain ASCII with é as a character reference, so UTF-8 in a result comes from the
// output step. The escaped angle brackets show whether the result escapes them again.
const QByteArray xsltTestInput = "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n"
                                 "<list><item n=\"2\">Caf&#233;</item><item n=\"10\">b</item>"
                                 "<item n=\"1\">&lt;a&gt;</item></list>\n";

// GoogleTest builds a new fixture object for each test, so tests do not see one another's files.
// Stylesheets go into the subfolder "sheets", which leaves room in the same temporary folder for
// files that count as outside.
class XSLTransformTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test writes to paths built
    // from a folder that was not created.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Creates the missing parent folders, replaces a file of the same name and returns the full
    // path, which the tests also put into stylesheets and file URLs. The bytes are flushed when
    // the QFile goes out of scope, before the caller uses the path.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // An ASSERT would not compile here, because it returns without a value and this method
        // returns a string.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Writes to the same path at each call, so a later stylesheet replaces the earlier one on
    // disk. The fixed place matters for relative references: "inside.xml" or "part.xsl" is looked
    // up in "sheets", and "../outside" leaves it.
    std::shared_ptr<const XSLTransform> compile(const QByteArray &bytes, Error *error = nullptr)
    {
        return XSLTransform::fromFile(write(u"sheets/sheet.xsl"_s, bytes), error);
    }

    // Removed from disk with its contents when the fixture is destroyed.
    QTemporaryDir folder;
};

TEST_F(XSLTransformTest, TheResultIsXsltprocsBytes)
{
    // Sorting, EXSLT string functions, an HTML page in UTF-8 with its meta element.
    const QByteArray sheet = stylesheet(
        "<xsl:template match=\"/\"><html><head><title>T</title></head><body>"
        "<xsl:for-each select=\"list/item\"><xsl:sort select=\"@n\" data-type=\"number\"/>"
        "<p class=\"n{@n}\"><xsl:value-of select=\"str:padding(@n, '*')\"/> "
        "<xsl:value-of select=\".\"/></p></xsl:for-each></body></html></xsl:template>");
    // Written by hand and not through compile(), because the path is needed twice: for the
    // transform and for the xsltproc call further down.
    const QString sheetPath = write(u"sheets/sheet.xsl"_s, sheet);
    const QString input = write(u"input.xml"_s, xsltTestInput);
    Error error;
    const auto transform = XSLTransform::fromFile(sheetPath, &error);
    ASSERT_TRUE(transform) << error.debugDescription().toStdString();
    const std::optional<QByteArray> result = transform->transformFile(input, {}, &error);
    ASSERT_TRUE(result) << error.debugDescription().toStdString();
    // The stylesheet has a space between the two value-of instructions, but text of whitespace
    // alone is stripped from a stylesheet, so the asterisk touches the escaped text.
    EXPECT_TRUE(result->contains("<p class=\"n1\">*&lt;a&gt;</p>"));
    // The padding is as long as n, so 10 gives ten asterisks.
    EXPECT_TRUE(result->contains("<p class=\"n10\">**********b</p>"));
    // The two bytes are é in UTF-8, made from the reference &#233; of the input.
    EXPECT_TRUE(result->contains("Caf\xC3\xA9"));
    // The html output method adds the meta element by itself because the page has a head.
    EXPECT_TRUE(result->contains("charset=UTF-8"));

    // The checks so far cover chosen details. Running the command line tool on the same two files
    // covers the rest, such as indentation and line ends.
    QProcess xsltproc;
    xsltproc.start(u"xsltproc"_s, { u"--nonet"_s, sheetPath, input });
    ASSERT_TRUE(xsltproc.waitForStarted())
        << "xsltproc cannot be started (scripts/install-deps installs it)";
    // The output is read after the process has ended, so the comparison sees the whole page and
    // not a first part of it.
    ASSERT_TRUE(xsltproc.waitForFinished(60000));
    EXPECT_EQ(xsltproc.exitCode(), 0);
    EXPECT_EQ(*result, xsltproc.readAllStandardOutput());
}

// What a stylesheet may not reach: each row fails the transform, names its refusal and leaves
// no file behind.
TEST_F(XSLTransformTest, AStylesheetCannotWriteReadOutsideOrFetch)
{
    // Lies in the temporary folder but beside "sheets", not in it, so it exists and can be read by
    // the test's user: a refusal cannot come from a missing file.
    const QString secret = write(u"outside/secret.xml"_s, "<secret>kept</secret>");
    write(u"sheets/inside.xml"_s, "<inside>shared</inside>");
    const QString written = folder.filePath(u"sheets/written.html"_s);
    const QString madeFolder = folder.filePath(u"sheets/made"_s);
    struct Row
    {
        const char *what;
        QByteArray body;
    };
    // The paths are absolute, so the refusal does not depend on how a relative name is resolved.
    // The first row also makes an ordinary paragraph, which shows that a refused write fails the
    // whole transform and does not merely drop the extra document.
    const QList<Row> rows = {
        { "exsl:document writes a file",
          "<xsl:template match=\"/\"><exsl:document href=\"" + written.toUtf8()
              + "\"><p>x</p></exsl:document><p>page</p></xsl:template>" },
        { "exsl:document into a new folder",
          "<xsl:template match=\"/\"><exsl:document href=\"" + madeFolder.toUtf8()
              + "/a.html\"><p>x</p></exsl:document></xsl:template>" },
        { "document() outside the folder",
          "<xsl:template match=\"/\"><p><xsl:value-of select=\"document('" + secret.toUtf8()
              + "')\"/></p></xsl:template>" },
        { "document() of the system's passwords",
          "<xsl:template match=\"/\"><p><xsl:value-of "
          "select=\"document('/etc/passwd')\"/></p></xsl:template>" },
        { "document() over the network",
          "<xsl:template match=\"/\"><p><xsl:value-of "
          "select=\"document('http://127.0.0.1:9/x.xml')\"/></p></xsl:template>" },
    };
    const QString input = write(u"input.xml"_s, xsltTestInput);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Error error;
        const auto transform = compile(stylesheet(row.body), &error);
        // These stylesheets must compile: the refusals in this table belong to the run, unlike the
        // include further down, which fails while compiling.
        ASSERT_TRUE(transform) << error.debugDescription().toStdString();
        const std::optional<QByteArray> result = transform->transformFile(input, {}, &error);
        EXPECT_FALSE(result.has_value());
        EXPECT_TRUE(error.hasDomainAndCode(XMLErrorDomain, XSLTTransformFailedError))
            << error.debugDescription().toStdString();
        // Checked in each row, including those that only read, since the paths are shared by the
        // whole table.
        EXPECT_FALSE(QFile::exists(written));
        EXPECT_FALSE(QFile::exists(madeFolder));
        // Reached with a result only if the check above has already failed. It then tells whether
        // the content of the file came through as well.
        if (result) {
            EXPECT_FALSE(result->contains("kept") || result->contains("root:"));
        }
    }

    // A file beside the stylesheet may be read.
    Error error;
    // The counterpart to the table: the same document() call works for a file in the stylesheet's
    // folder, so the refusals are not a general ban on reading.
    const auto inside
        = compile(stylesheet("<xsl:template match=\"/\"><p><xsl:value-of "
                             "select=\"document('inside.xml')\"/></p></xsl:template>"),
                  &error);
    ASSERT_TRUE(inside);
    const std::optional<QByteArray> result = inside->transformFile(input, {}, &error);
    ASSERT_TRUE(result) << error.debugDescription().toStdString();
    EXPECT_TRUE(result->contains("<p>shared</p>")) << result->toStdString();

    // An include from outside the folder is refused when the stylesheet is compiled.
    write(u"outside/other.xsl"_s, stylesheet("<xsl:template name=\"t\"/>"));
    EXPECT_FALSE(compile(stylesheet("<xsl:include href=\"../outside/other.xsl\"/>"), &error));
    EXPECT_TRUE(error.hasDomainAndCode(XMLErrorDomain, XSLTStylesheetUnusableError))
        << error.debugDescription().toStdString();
    write(u"sheets/part.xsl"_s,
          stylesheet("<xsl:template name=\"t\"><p>included</p></xsl:template>"));
    // Shows that the failure before it came from the place of the included file, as an include
    // from the same folder compiles and its template can be called.
    const auto including = compile(
        stylesheet("<xsl:include href=\"part.xsl\"/>"
                   "<xsl:template match=\"/\"><xsl:call-template name=\"t\"/></xsl:template>"),
        &error);
    ASSERT_TRUE(including) << error.debugDescription().toStdString();
    // A failed transform becomes an empty text here, so it fails this check too.
    EXPECT_TRUE(including->transformFile(input, {}, &error).value_or("").contains("included"));

    // An included stylesheet beside it is parsed as the stylesheet is: its external entity,
    // which names a file outside, is never read.
    const QString secretText = write(u"outside/secret.txt"_s, "kept");
    // Spelled out in full because the document type has to stand between the XML declaration and
    // the root element, where stylesheet() has no place for it.
    write(u"sheets/entity.xsl"_s,
          "<?xml version=\"1.0\"?>\n<!DOCTYPE xsl:stylesheet [<!ENTITY e SYSTEM \"file://"
              + secretText.toUtf8()
              + "\">]>\n<xsl:stylesheet version=\"1.0\" "
                "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template "
                "name=\"t\"><p>&e;</p></xsl:template></xsl:stylesheet>\n");
    const auto includingEntity = compile(
        stylesheet("<xsl:include href=\"entity.xsl\"/>"
                   "<xsl:template match=\"/\"><xsl:call-template name=\"t\"/></xsl:template>"),
        &error);
    ASSERT_TRUE(includingEntity) << error.debugDescription().toStdString();
    // Accepts a failed transform as well as a page without the text. What counts is that the
    // content of the file does not appear.
    EXPECT_FALSE(includingEntity->transformFile(input, {}, &error).value_or("").contains("kept"));
}

// An input that declares entities is refused: an external one would read a file, internal ones
// expand again at every reading of a text (a few nested ones make gigabytes).
TEST_F(XSLTransformTest, AnInputDeclaringEntitiesIsRefused)
{
    const QString secret = write(u"secret.txt"_s, "the secret");
    const auto transform = compile(stylesheet(
        "<xsl:template match=\"/\"><p><xsl:value-of select=\"list/item\"/></p></xsl:template>"));
    ASSERT_TRUE(transform);
    struct Row
    {
        const char *what;
        QByteArray declaration;
    };
    // The three rows differ in the declaration alone; the input built below uses the entity e in
    // its item. In the last row e stands for four copies of s, so one short reference already
    // grows fourfold.
    const QList<Row> rows = {
        { "an external entity", "<!ENTITY e SYSTEM \"file://" + secret.toUtf8() + "\">" },
        { "an internal entity", "<!ENTITY e \"the secret\">" },
        { "nested internal entities", "<!ENTITY s \"the secret\"><!ENTITY e \"&s;&s;&s;&s;\">" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const QByteArray input = "<?xml version=\"1.0\"?>\n<!DOCTYPE list [" + row.declaration
            + "]>\n<list><item>&e;</item></list>\n";
        Error error;
        const std::optional<QByteArray> result
            = transform->transformData(input, u"input.xml"_s, {}, &error);
        // Comes before the plain refusal check so that a failure report tells whether the entity's
        // text was expanded into the page.
        EXPECT_FALSE(result && result->contains("secret"));
        EXPECT_FALSE(result.has_value());
        EXPECT_TRUE(error.hasDomainAndCode(XMLErrorDomain, XSLTTransformFailedError))
            << error.debugDescription().toStdString();
    }
    // A document type without entities is taken.
    Error error;
    EXPECT_TRUE(transform->transformData("<!DOCTYPE list>\n<list><item>a</item></list>",
                                         u"input.xml"_s, {}, &error))
        << error.debugDescription().toStdString();
}

// Stylesheets that run away: each is stopped with its own error.
TEST_F(XSLTransformTest, RecursionTimeAndCancellationAreBounded)
{
    // The template calls itself with no condition. Its row has a limit of 60 seconds and expects
    // the general failure code, so it is the depth of the calls that must end it, not the clock.
    const QByteArray endless
        = stylesheet("<xsl:template match=\"/\"><xsl:call-template name=\"r\"/></xsl:template>"
                     "<xsl:template name=\"r\"><xsl:call-template name=\"r\"/></xsl:template>");
    // Three nested loops over 300 elements: 27 million steps, many seconds.
    QByteArray many = "<list>";
    for (int i = 0; i < 300; ++i)
        many += "<item/>";
    many += "</list>";
    const QByteArray slow = stylesheet(
        "<xsl:template match=\"/\"><xsl:for-each select=\"//item\"><xsl:for-each "
        "select=\"//item\"><xsl:for-each select=\"//item\"><i/></xsl:for-each></xsl:for-each>"
        "</xsl:for-each></xsl:template>");
    // One expression of four nested counts over them: 8 billion steps in one instruction.
    const QByteArray oneExpression
        = stylesheet("<xsl:template match=\"/\"><xsl:value-of select=\"count(//item[count(//"
                     "item[count(//item[count(//item) &gt; 0]) &gt; 0]) &gt; 0])\"/>"
                     "</xsl:template>");
    std::atomic<bool> cancel { false };
    struct Row
    {
        const char *what;
        QByteArray sheet;
        qint64 code;
        std::chrono::milliseconds limit;
        bool cancels;
    };
    // The cancelled rows have a limit of 60 seconds, far beyond the 100 milliseconds after which
    // they cancel, so the limit cannot be what stops them. The rows over the time limit set no
    // cancel function. Each error code thus has one possible cause.
    const QList<Row> rows = {
        { "endless recursion", endless, XSLTTransformFailedError, std::chrono::seconds(60), false },
        { "over the time limit", slow, XSLTTimeLimitError, std::chrono::milliseconds(200), false },
        { "cancelled", slow, XSLTTransformCancelledError, std::chrono::seconds(60), true },
        { "one expression over the time limit", oneExpression, XSLTTimeLimitError,
          std::chrono::milliseconds(200), false },
        { "one expression cancelled", oneExpression, XSLTTransformCancelledError,
          std::chrono::seconds(60), true },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const auto transform = compile(row.sheet);
        ASSERT_TRUE(transform);
        XSLTransform::Options options;
        options.timeLimit = row.limit;
        // Taken before the options are complete because the cancel function measures from it. The
        // function holds it by reference, and both live until the end of this round.
        const auto started = std::chrono::steady_clock::now();
        if (row.cancels)
            options.isCancelled = [&] {
                return std::chrono::steady_clock::now() - started > std::chrono::milliseconds(100);
            };
        Error error;
        EXPECT_FALSE(transform->transformData(many, u"many.xml"_s, options, &error));
        EXPECT_TRUE(error.hasDomainAndCode(XMLErrorDomain, row.code))
            << error.debugDescription().toStdString();
        // Twenty seconds is well below the limit of 60, so a row that ignored its cancellation and
        // ran into the limit would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    }
}

// Errors name the first problem and its line.
TEST_F(XSLTransformTest, ErrorsCarryTheFirstMessageAndLine)
{
    struct Row
    {
        const char *what;
        QByteArray sheet;
        QByteArray input;
        qint64 code;
        const char *message;
        int line;
    };
    const QList<Row> rows = {
        { "a stylesheet that is no XML", "<xsl:stylesheet>\n<oops>\n", xsltTestInput,
          XMLNotWellFormedError, "", 1 },
        { "an unknown instruction",
          stylesheet("<xsl:template match=\"/\">\n<xsl:frobnicate/>\n</xsl:template>"),
          xsltTestInput, XSLTStylesheetUnusableError, "frobnicate", 5 },
        { "a broken expression",
          stylesheet("<xsl:template match=\"/\">\n<xsl:value-of select=\"((\"/>\n</xsl:template>"),
          xsltTestInput, XSLTStylesheetUnusableError, "", 5 },
        { "a terminating message",
          stylesheet("<xsl:template match=\"/\"><xsl:message terminate=\"yes\">stop "
                     "here</xsl:message></xsl:template>"),
          xsltTestInput, XSLTTransformFailedError, "stop here", 0 },
        { "an input that is no XML", stylesheet("<xsl:template match=\"/\"/>"), "<list>\n<item>\n",
          XMLNotWellFormedError, "", 3 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Error error;
        const auto transform = XSLTransform::fromData(row.sheet, u"sheet.xsl"_s, &error);
        // A row fails either while compiling or while transforming. If compiling fails, its error
        // stays in place for the checks below; if it works, the input has to bring the error.
        if (transform)
            EXPECT_FALSE(transform->transformData(row.input, u"input.xml"_s, {}, &error));
        EXPECT_TRUE(error.hasDomainAndCode(XMLErrorDomain, row.code))
            << error.debugDescription().toStdString();
        const QString message = error.userInfo().value(XMLErrorMessageKey).toString();
        EXPECT_FALSE(message.isEmpty());
        EXPECT_TRUE(message.contains(QString::fromUtf8(row.message))) << message.toStdString();
        if (row.line > 0)
            EXPECT_EQ(error.userInfo().value(XMLErrorLineKey).toInt(), row.line);
    }
    // Nothing in this test writes the file, so reading it must fail before there is any XML to
    // parse.
    Error error;
    EXPECT_FALSE(XSLTransform::fromFile(folder.filePath(u"missing.xsl"_s), &error));
    // The file layer's error, not the XML layer's.
    EXPECT_FALSE(error.isNull());
    EXPECT_NE(error.domain(), XMLErrorDomain);
}

// A transform and libxml2's parsing on another thread keep their own settings and reports.
TEST_F(XSLTransformTest, ATransformBesideAParseOnAnotherThread)
{
    const auto transform = compile(
        stylesheet("<xsl:template match=\"/\"><xsl:for-each select=\"//item\"><p><xsl:value-of "
                   "select=\".\"/></p></xsl:for-each></xsl:template>"));
    ASSERT_TRUE(transform);
    std::atomic<bool> stop { false };
    // Counts finished rounds of the other thread, so that the test can wait until some have run.
    std::atomic<int> parses { 0 };
    std::atomic<bool> parseWrong { false };
    // The thread notes its findings in atomics and leaves the checks to the test's own thread. It
    // uses the locals by reference, so it has to be joined before they go.
    std::thread parser([&] {
        while (!stop) {
            Error error;
            const auto good = XMLDocument::fromData("<a><b/></a>", &error);
            const auto bad = XMLDocument::fromData("<a><b></a>", &error);
            // A good text and a broken one share the error object, so the code found must come
            // from the broken one. A report lost to the transform on the other thread would show
            // here.
            if (!good || bad || !error.hasDomainAndCode(XMLErrorDomain, XMLNotWellFormedError))
                parseWrong = true;
            ++parses;
        }
    });
    for (int i = 0; i < 50; ++i) {
        Error error;
        const std::optional<QByteArray> result
            = transform->transformData(xsltTestInput, u"input.xml"_s, {}, &error);
        ASSERT_TRUE(result) << error.debugDescription().toStdString();
        EXPECT_TRUE(result->contains("<p>b</p>"));
    }
    // Fifty transforms may be over before the parser has done much. Waiting for ten rounds makes
    // sure that its checks have run too.
    while (parses < 10)
        std::this_thread::yield();
    // Has to come before the join, as the thread's loop ends on this flag alone.
    stop = true;
    parser.join();
    EXPECT_FALSE(parseWrong);
}

} // namespace
