// The stylesheet reports of real stores: each shipped stylesheet's page equals xsltproc's of the
// same legacy XML, the cloud's six sizes and colours, the links with relation and comment;
// what fails (no stylesheet, a broken one, a refused write, an unwritable target, no URL) is a
// failure that leaves the target as it was; cancellation before and during the transform; the
// option bits reach the XML export; the temporary XML goes in every case.

#include "ProjectDataFixture.h"

#include "Common/VKTProgressMonitor.h"
#include "Exports/VKTReportExportAction.h"
#include "Exports/VKTXMLExportAction.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/XML/XMLSchema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;
using Platform::ManagedObject;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so the tests
// compare the result with known bytes or search it for text that must be there.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives a path that QFile can open, not a URL. QFile::copy needs this form to put the stylesheet
// on disk for xsltproc.
QString stylesheetResource(const QString &name)
{
    return Platform::Bundle::mainBundle().resourcePath() + u"/Stylesheets/"_s + name + u".xsl"_s;
}

QUrl stylesheetURL(const QString &name)
{
    // Qt's resource paths begin with a colon, so "qrc" in front makes a URL of one: ":/a.xsl"
    // becomes "qrc:/a.xsl".
    return QUrl(u"qrc"_s + stylesheetResource(name));
}

// The temporary XML files of report exports in the temporary folder.
QStringList temporaryReportXML()
{
    // The tests compare this list from before and after their exports instead of expecting it to
    // be empty, so files left there earlier do no harm. The names come sorted, which makes the two
    // lists comparable.
    return QDir(QDir::tempPath()).entryList({ u"VKTReportExport-*"_s }, QDir::Files);
}

class ReportExport : public ExportsTest::ProjectDataFixture
{
protected:
    // The base fixture goes first because project is used below. A failed ASSERT in SetUp keeps
    // the test body from running, so no test works with an invalid folder.
    void SetUp() override
    {
        ProjectDataFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        project->setToOne(u"creatingUser"_s, user);
    }

    // A code quoted by the first \a quotations quotations, coloured when \a red is given.
    ManagedObject *code(const QString &name, int quotations, int red = -1)
    {
        // quotations_ must already hold at least as many entries as the count asked for, since
        // they are taken by index. Several codes therefore share the first quotations: "One" and
        // "Ten" both quote entry 0.
        ManagedObject *code = named(u"Tag"_s, name);
        // The default of -1 means no Color object at all, while 0 would still be a colour.
        if (red >= 0) {
            ManagedObject *color = stores.project()->insertNewObject(u"Color"_s);
            color->setValue(u"foregroundRed"_s, red);
            // Green and blue are fixed, so red alone tells the codes apart: 255 must show up as
            // #FF0010 and 10 as #0A0010.
            color->setValue(u"foregroundGreen"_s, 0);
            color->setValue(u"foregroundBlue"_s, 16);
            code->setToOne(u"color"_s, color);
        }
        // The local variable and this class's own method both hide the inherited method of the
        // same name, so the call has to name the base class.
        for (int i = 0; i < quotations; ++i)
            ProjectDataFixture::code(code, quotations_.at(i));
        return code;
    }
    ManagedObject *codeLink(ManagedObject *source, ManagedObject *target)
    {
        // Relation and comments are left unset; a caller that wants them adds them to the link
        // returned.
        ManagedObject *link = stores.project()->insertNewObject(u"TagTagLink"_s);
        link->setToOne(u"source"_s, source);
        link->setToOne(u"target"_s, target);
        return link;
    }
    // A text with ten quotations, codes quoted 0, 1, 2, 5 and 10 times, two code links.
    void makeProject()
    {
        // Ten two-letter quotations start at offsets 0 to 9. The last one takes "jk", well inside
        // the 26 letters.
        const QString html
            = u"<html><body><p id=\"1\">abcdefghijklmnopqrstuvwxyz</p></body></html>"_s;
        VKTDocument *document = textDocument(html);
        const auto table = tableFor(html);
        for (int i = 0; i < 10; ++i)
            quotations_.append(quotation(document, *textLocator(*table, i, 2)));
        // Kept in a variable because a code without quotations is also the source of the second
        // link below.
        ManagedObject *none = code(u"Zero"_s, 0);
        code(u"One"_s, 1, 255);
        // The name holds a non-ASCII letter and markup characters, so the pages show whether
        // encoding and escaping are right.
        ManagedObject *two = code(u"Caf\u00E9 & <two>"_s, 2);
        code(u"Five"_s, 5, 10);
        ManagedObject *ten = code(u"Ten"_s, 10);
        ManagedObject *relation = named(u"Relation"_s, u"is cause of"_s);
        relation->setValue(u"relationType"_s, 1);
        ManagedObject *link = codeLink(ten, two);
        link->setToOne(u"relation"_s, relation);
        ManagedObject *comment = stores.project()->insertNewObject(u"Comment"_s);
        comment->setValue(u"plainText"_s, u"why <this>"_s);
        link->addToMany(u"comments"_s, comment);
        // This link has neither relation nor comment, so the links report meets both a full link
        // and a bare one.
        codeLink(none, ten);
        stores.project()->processPendingChanges();
    }

    VKTActionResultPtr run(const QUrl &target, const QUrl &stylesheet, quint64 options = 0,
                           VKTActionContext *context = nullptr, bool cancelled = false)
    {
        stores.project()->processPendingChanges();
        // Used when the caller passes no context. A test that wants to read the undo action name
        // afterwards has to pass its own, as this one ends with the call.
        VKTActionContext own;
        return perform(
            std::make_shared<VKTReportExportAction>(target, project, stylesheet, options),
            context ? *context : own, cancelled);
    }
    QString path(const QString &name = u"report.html"_s) const { return folder.filePath(name); }
    // Writes \a bytes as the file \a name of the test's folder; answers its path.
    QString write(const QString &name, const QByteArray &bytes)
    {
        // Opening for writing replaces earlier content. The file is closed when this method
        // returns, so the bytes are on disk before the caller hands the path on.
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QList<VKTQuotation *> quotations_;
    // Each test gets its own fixture object and so a new, empty folder, which is deleted with its
    // contents when the fixture goes.
    QTemporaryDir folder;
};

// The action and xsltproc each transform an export of the same unchanged project, both made with
// options 0. That is why their pages can be compared byte for byte.
TEST_F(ReportExport, EachStylesheetGivesXsltprocsPage)
{
    makeProject();
    // The same XML as the action makes, for xsltproc (which cannot read the program's resources).
    VKTActionContext xmlContext;
    ASSERT_TRUE(perform(std::make_shared<VKTXMLExportAction>(
                            QUrl::fromLocalFile(path(u"project.xml"_s)), project, 0),
                        xmlContext)
                    ->hasCompleted());
    // Taken after the plain XML export and before the first report, so a temporary file that a
    // report leaves behind shows as an extra name.
    const QStringList before = temporaryReportXML();
    for (const QString &name :
         { u"report_tagcloud"_s, u"report_tagcloud_color"_s, u"report_memo_links"_s }) {
        SCOPED_TRACE(name.toStdString());
        QFile::copy(stylesheetResource(name), path(name + u".xsl"_s));
        VKTActionContext context;
        const VKTActionResultPtr result
            = run(QUrl::fromLocalFile(path(name + u".html"_s)), stylesheetURL(name), 0, &context);
        // The message is also built when the result itself is null, hence the second check before
        // its error is read.
        ASSERT_TRUE(result && result->isSuccess())
            << (result ? result->error().debugDescription().toStdString() : std::string());
        EXPECT_EQ(context.undoActionName(), u"Export Report"_s);
        const QByteArray page = readFile(path(name + u".html"_s));
        QProcess xsltproc;
        xsltproc.start(u"xsltproc"_s,
                       { u"--nonet"_s, path(name + u".xsl"_s), path(u"project.xml"_s) });
        ASSERT_TRUE(xsltproc.waitForStarted())
            << "xsltproc cannot be started (scripts/install-deps installs it)";
        // Waits up to a minute, longer than QProcess waits by default.
        ASSERT_TRUE(xsltproc.waitForFinished(60000));
        EXPECT_EQ(xsltproc.exitCode(), 0) << xsltproc.readAllStandardError().toStdString();
        // Raw bytes are compared, so a difference in encoding or white space counts too.
        EXPECT_EQ(page, xsltproc.readAllStandardOutput());
        EXPECT_TRUE(page.contains("charset=UTF-8"));
        EXPECT_TRUE(page.contains("Caf\xC3\xA9 &amp; &lt;two&gt;"));
        EXPECT_TRUE(page.contains("styles/report.css"));
    }
    EXPECT_EQ(temporaryReportXML(), before);

    // Six sizes: none and the least quoted 1, then 1 + 5 × count ÷ most.
    const QString cloud = QString::fromUtf8(readFile(path(u"report_tagcloud.html"_s)));
    // The most quoted code has 10 quotations and the size is rounded down: 1 gives 1 + 0.5, so 1;
    // 2 gives 2; 5 gives 1 + 2.5, so 3; 10 gives 6.
    for (const auto &[name, size] :
         QList<std::pair<QString, int>> { { u"Zero"_s, 1 },
                                          { u"One"_s, 1 },
                                          { u"Caf\u00E9 &amp; &lt;two&gt;"_s, 2 },
                                          { u"Five"_s, 3 },
                                          { u"Ten"_s, 6 } })
        EXPECT_TRUE(cloud.contains(u"class=\"code size%1\" title=\"%2: "_s.arg(size).arg(name)))
            << name.toStdString() << cloud.toStdString();
    const QString colored = QString::fromUtf8(readFile(path(u"report_tagcloud_color.html"_s)));
    EXPECT_TRUE(colored.contains(u"color: #FF0010"_s));
    EXPECT_TRUE(colored.contains(u"color: #0A0010"_s));
    EXPECT_TRUE(colored.contains(u"color: #404040"_s)) << "a code without a colour";
    const QString links = QString::fromUtf8(readFile(path(u"report_memo_links.html"_s)));
    EXPECT_TRUE(links.contains(u"is cause of"_s));
    EXPECT_TRUE(links.contains(u"<p>why &lt;this&gt;</p>"_s));
    // By source name: "Ten" before "Zero".
    EXPECT_LT(links.indexOf(u"<td class=\"source\">Ten</td>"_s),
              links.indexOf(u"<td class=\"source\">Zero</td>"_s));
}

// What cannot be done fails with its error and leaves the target as it was.
TEST_F(ReportExport, FailuresLeaveTheTargetAsItWas)
{
    makeProject();
    // The line breaks in this text matter: the unreadable select expression stands on its third
    // line, which is the line the error has to report.
    const QString broken = write(u"broken.xsl"_s,
                                 "<xsl:stylesheet version=\"1.0\" "
                                 "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
                                 "<xsl:template match=\"/\">\n<xsl:value-of select=\"((\"/>\n"
                                 "</xsl:template>\n</xsl:stylesheet>\n");
    const QString written = path(u"elsewhere.html"_s);
    // This stylesheet is well formed, but its exsl:document element would create a second file.
    // The export must fail as a whole, and that file must not appear.
    const QString writer
        = write(u"writer.xsl"_s,
                "<xsl:stylesheet version=\"1.0\" "
                "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
                "<xsl:template match=\"/\"><exsl:document href=\""
                    + written.toUtf8()
                    + "\"><p>x</p></exsl:document><p>page</p></xsl:template>"
                      "</xsl:stylesheet>");
    // A folder that cannot be written (unless run as root), and a folder that is a plain file.
    const QString readOnly = path(u"locked"_s);
    QDir().mkpath(readOnly);
    // Read and execute stay on so that the folder can still be listed at the end, to see that
    // nothing was left in it.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    const QString plainFile = path(u"plain"_s);
    // Creates an empty file. A target below it can never be opened, because its parent is not a
    // folder.
    QFile(plainFile).open(QIODevice::WriteOnly);

    struct Row
    {
        const char *what;
        QUrl target;
        QUrl stylesheet;
        // The line expected in the error, or 0 where the row does not check one.
        int line;
    };
    const QUrl target = QUrl::fromLocalFile(path());
    QList<Row> rows = {
        { "a stylesheet that is not there", target, QUrl::fromLocalFile(path(u"none.xsl"_s)), 0 },
        { "a resource that is not there", target, stylesheetURL(u"report_none"_s), 0 },
        { "a broken stylesheet", target, QUrl::fromLocalFile(broken), 3 },
        { "a stylesheet that writes a file", target, QUrl::fromLocalFile(writer), 0 },
        { "a folder that is a file", QUrl::fromLocalFile(plainFile + u"/report.html"_s),
          stylesheetURL(u"report_tagcloud"_s), 0 },
        { "no URL", QUrl(), stylesheetURL(u"report_tagcloud"_s), 0 },
    };
    // Root can write in spite of the permissions, and the export would then succeed, so the row is
    // added only where the folder really refuses.
    if (!QFileInfo(readOnly).isWritable())
        rows.append({ "a folder that cannot be written",
                      QUrl::fromLocalFile(readOnly + u"/report.html"_s),
                      stylesheetURL(u"report_tagcloud"_s), 0 });
    const QStringList before = temporaryReportXML();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Written anew for each row, so one row's damage cannot show in the next. Rows with
        // another target check that this file is not touched either.
        write(u"report.html"_s, "old page");
        const VKTActionResultPtr result = run(row.target, row.stylesheet);
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->isFailure()) << int(result->type());
        EXPECT_FALSE(result->error().isNull());
        if (row.line > 0) {
            EXPECT_EQ(result->error().userInfoValue(Platform::XMLErrorLineKey).toInt(), row.line)
                << result->error().debugDescription().toStdString();
        }
        EXPECT_EQ(readFile(path()), "old page");
        EXPECT_FALSE(QFile::exists(written));
    }
    EXPECT_TRUE(QDir(readOnly).isEmpty());
    // Entries of a folder without write permission cannot be removed, so the permission is given
    // back before the temporary folder is deleted.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(temporaryReportXML(), before);
}

TEST_F(ReportExport, CancellingBeforeOrDuringTheTransformWritesNothing)
{
    makeProject();
    // Before: the XML export's own Cancelled.
    const VKTActionResultPtr early
        = run(QUrl::fromLocalFile(path()), stylesheetURL(u"report_tagcloud"_s), 0, nullptr, true);
    ASSERT_TRUE(early);
    EXPECT_TRUE(early->isCancelled());
    // The folder is new for this test, so a file here could come only from the cancelled export.
    EXPECT_FALSE(QFile::exists(path()));

    // During: a transform of many seconds, cancelled after a tenth of one.
    const QString slow
        = write(u"slow.xsl"_s,
                "<xsl:stylesheet version=\"1.0\" "
                "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                "<xsl:template match=\"/\"><xsl:for-each select=\"//*\"><xsl:for-each "
                "select=\"//*\"><xsl:for-each select=\"//*\"><xsl:for-each select=\"//*\">"
                "<i/></xsl:for-each></xsl:for-each></xsl:for-each></xsl:for-each>"
                "</xsl:template></xsl:stylesheet>");
    // The action is performed directly here because run() takes no monitor, so the step run() does
    // first has to be repeated.
    stores.project()->processPendingChanges();
    VKTProgressMonitor monitor;
    VKTActionContext context;
    // The export keeps this thread busy until it ends, so the cancellation has to come from
    // another one. That thread uses monitor by reference and must end before monitor does.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        monitor.cancel();
    });
    const auto started = std::chrono::steady_clock::now();
    const VKTActionResultPtr result = LibraryTest::performAction(
        stores,
        std::make_shared<VKTReportExportAction>(QUrl::fromLocalFile(path()), project,
                                                QUrl::fromLocalFile(slow), 0),
        context, monitor);
    // Joined before the first ASSERT, which returns from the test when it fails: destroying a
    // thread that is still joinable ends the whole program.
    canceller.join();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isCancelled());
    // The generous limit shows that cancelling cut the transform short, without depending on the
    // speed of the machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_FALSE(QFile::exists(path()));
}

// The effect is read from the page: with the codes left out of the XML, the tag cloud shows its
// text for a project without codes, although makeProject() made five.
TEST_F(ReportExport, OptionsReachTheXMLExport)
{
    makeProject();
    const VKTActionResultPtr result
        = run(QUrl::fromLocalFile(path()), stylesheetURL(u"report_tagcloud"_s),
              VKTXMLExportOptionOmitCodes);
    ASSERT_TRUE(result && result->isSuccess());
    const QByteArray page = readFile(path());
    EXPECT_TRUE(page.contains("The project has no codes."));
    EXPECT_FALSE(page.contains("Five"));
}

} // namespace
