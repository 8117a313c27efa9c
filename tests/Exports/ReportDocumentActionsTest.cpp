// The report document actions: the report XML of the documents (US-ASCII, escaped, one reference
// per character, the empty table), the converter's arguments, cancels that start no converter,
// progress in two units, writes that fail, and real DOCX and ODT files through the converter
// program, read back from their zip parts.

#include "ProjectDataFixture.h"

#include "Conversion/VKTConverter.h"
#include "EntityLists/VKTReportNode.h"
#include "Exports/Reports/VKTDocumentsAndGroupsReportAction.h"
#include "Exports/Reports/VKTHierarchicalReportAction.h"
#include "Exports/Reports/VKTWordExportAction.h"
#include "Exports/VKTReportInfo.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Process/ChildProcess.h"
#include "Platform/Process/ChildProcessLauncher.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"
#include "TestSupport/FakeConverterChild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <mutex>

using namespace Qt::StringLiterals;
using Platform::FileSystem::FaultStep;

namespace {

// Starts no program: records each request and refuses it, as a missing program would.
class RecordingLauncher : public Platform::ChildProcessLauncher
{
public:
    std::unique_ptr<Platform::ChildProcessConnection>
    launch(const Platform::ChildProcessRequest &request, Platform::Error *error) override
    {
        std::lock_guard locker(mutex);
        requests.append(request);
        if (error)
            *error = Platform::Error::posix(ENOENT, request.program);
        return nullptr;
    }
    std::mutex mutex;
    QList<Platform::ChildProcessRequest> requests;
};

// Records the units handed to the outermost task, and cancels once a task inside it ends (the
// generator's) when asked to.
class RecordingMonitor : public VKTProgressMonitor
{
public:
    explicit RecordingMonitor(bool cancelAfterInnerTask = false)
        : m_cancelAfterInnerTask(cancelAfterInnerTask)
    { }
    void beginTask(quint64 units) override
    {
        if (++m_depth == 1)
            outerUnits = units;
        VKTProgressMonitor::beginTask(units);
    }
    void updateTask(quint64 units) override
    {
        if (m_depth == 1)
            outerDone += units;
        VKTProgressMonitor::updateTask(units);
    }
    void endTask() override
    {
        VKTProgressMonitor::endTask();
        if (--m_depth == 1 && m_cancelAfterInnerTask)
            cancel();
    }
    quint64 outerUnits = 0;
    quint64 outerDone = 0;

private:
    bool m_cancelAfterInnerTask;
    int m_depth = 0;
};

class ReportDocumentActions : public ExportsTest::ProjectDataFixture
{
protected:
    void SetUp() override
    {
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        ProjectDataFixture::SetUp();
        if (qEnvironmentVariableIsEmpty(VKTConverterPathEnvironmentVariable))
            qputenv(VKTConverterPathEnvironmentVariable, TAVREL_CONVERTER_PROGRAM);
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_temporary.isValid());
        m_previousTemporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_temporary.path()));
    }
    void TearDown() override
    {
        Platform::ChildProcess::setLauncher(nullptr);
        if (m_previousTemporary.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_previousTemporary);
    }
    QString target(const QString &name) const { return m_folder.filePath(name); }
    VKTActionResultPtr run(const VKTActionPtr &action, VKTProgressMonitor &monitor)
    {
        stores.project()->processPendingChanges();
        VKTActionContext context;
        return LibraryTest::performAction(stores, action, context, monitor);
    }
    QString reportXML()
    {
        stores.project()->processPendingChanges();
        Platform::Error error;
        const QByteArray data
            = VKTDocumentsAndGroupsReportAction::reportXML(*stores.project(), &error);
        EXPECT_FALSE(data.isEmpty()) << error.debugDescription().toStdString();
        return QString::fromLatin1(data);
    }
    // The files the actions left in the temporary folder.
    QStringList leftFiles() const
    {
        return QDir(m_temporary.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }
    // The text of the zip part \a part of \a file.
    static QString zipPart(const QString &file, const QString &part)
    {
        QProcess process;
        process.start(u"/usr/bin/python3"_s,
                      { u"-c"_s,
                        u"import sys, zipfile; "
                        "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2])"
                        ".decode('utf-8'))"_s,
                        file, part });
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

private:
    QTemporaryDir m_folder;
    QTemporaryDir m_temporary;
    QByteArray m_previousTemporary;
};

} // namespace

// The report XML whole: styles, the title, one row per document by number then name; markup
// characters escaped, every other character one numeric reference (a character beyond the
// 16-bit range too), characters XML cannot hold as U+FFFD.
TEST_F(ReportDocumentActions, ReportXMLOfTheDocuments)
{
    const QString html = u"<html><body><p id=\"1\">Text</p></body></html>"_s;
    VKTDocument *second = textDocument(html);
    VKTDocument *first = textDocument(html);
    VKTDocument *third = textDocument(html);
    first->setNumberValue(1);
    second->setNumberValue(2);
    third->setNumberValue(2);
    first->setName(u"A<&>\u00e9 \"q\""_s);
    second->setName(u"Zo\u00eb \U0001F600"_s);
    third->setName(u"B\u0001\uFFFE"_s);
    EXPECT_EQ(reportXML(),
              u"<?xml version=\"1.0\" encoding=\"US-ASCII\" standalone=\"yes\"?>\n"
              "<report>\n"
              "  <styles>\n"
              "    <style name=\"title\" alignment=\"center\" spaceAfter=\"0\">\n"
              "      <font name=\"Verdana\" size=\"24\" isBold=\"true\" color=\"#ff3333\"/>\n"
              "    </style>\n"
              "    <style name=\"text\">\n"
              "      <font name=\"Verdana\" size=\"12\"/>\n"
              "    </style>\n"
              "  </styles>\n"
              "  <docs>\n"
              "    <doc>\n"
              "      <page>\n"
              "        <p style=\"title\">List of Documents and Associated Groups</p>\n"
              "        <table>\n"
              "          <tr>\n"
              "            <td>A&lt;&amp;&gt;&#233; &quot;q&quot;</td>\n"
              "          </tr>\n"
              "          <tr>\n"
              "            <td>B&#65533;&#65533;</td>\n"
              "          </tr>\n"
              "          <tr>\n"
              "            <td>Zo&#235; &#128512;</td>\n"
              "          </tr>\n"
              "        </table>\n"
              "      </page>\n"
              "    </doc>\n"
              "  </docs>\n"
              "</report>\n"_s);
}

TEST_F(ReportDocumentActions, NoDocumentsGiveAnEmptyTable)
{
    EXPECT_TRUE(reportXML().contains(
        u"<p style=\"title\">List of Documents and Associated Groups</p>\n        <table/>\n"_s));
}

// The converter gets the report file and "exportDOCX='…'" (and the other keys by format); its
// failure is the action's, with its error; the XML file goes when the action ends.
TEST_F(ReportDocumentActions, ConverterArgumentsAndItsFailure)
{
    RecordingLauncher launcher;
    Platform::ChildProcess::setLauncher(&launcher);
    const struct
    {
        quint64 format;
        QString key;
    } rows[] = { { 0, u"exportDOC="_s }, { 1, u"exportDOCX="_s }, { 3, u"exportOpenOffice="_s } };
    for (const auto &row : rows) {
        launcher.requests.clear();
        RecordingMonitor monitor;
        const VKTActionResultPtr result = run(std::make_shared<VKTDocumentsAndGroupsReportAction>(
                                                  row.format, QUrl::fromLocalFile(target(u"r"_s))),
                                              monitor);
        ASSERT_TRUE(result && result->isFailure());
        EXPECT_FALSE(result->error().localizedDescription().isEmpty());
        ASSERT_EQ(launcher.requests.size(), 1);
        const QStringList arguments = launcher.requests.first().arguments;
        EXPECT_TRUE(arguments.value(0).endsWith(u".xml"_s)) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(arguments.last().startsWith(row.key + u"'"_s))
            << arguments.join(u' ').toStdString();
        // A name of its own beside the target, renamed onto it once written.
        EXPECT_TRUE(arguments.last().contains(target(u".r."_s)))
            << arguments.join(u' ').toStdString();
        EXPECT_EQ(monitor.outerUnits, 2u);
        EXPECT_EQ(monitor.outerDone, 1u);
    }
    EXPECT_TRUE(leftFiles().isEmpty()) << leftFiles().join(u' ').toStdString();
}

// A cancel before the conversion, during the generation or after it, ends in Cancelled and
// starts no converter; so does a report XML that cannot be written, which fails with the file
// system's error.
TEST_F(ReportDocumentActions, NoConverterAfterACancelOrAFailedWrite)
{
    RecordingLauncher launcher;
    Platform::ChildProcess::setLauncher(&launcher);
    auto *code = dynamic_cast<VKTEntity *>(named(u"Tag"_s, u"Joy"_s));
    const QUrl url = QUrl::fromLocalFile(target(u"r.docx"_s));
    const auto hierarchical = [&] {
        return std::make_shared<VKTHierarchicalReportAction>(
            1, url, u"Codes"_s, nullptr, QList<VKTConcreteEntityFilterPointer>(),
            QList<VKTReportNode> { VKTReportNode(code) });
    };
    {
        RecordingMonitor monitor;
        monitor.cancel();
        EXPECT_TRUE(run(hierarchical(), monitor)->isCancelled());
    }
    {
        RecordingMonitor monitor(true);
        EXPECT_TRUE(run(hierarchical(), monitor)->isCancelled());
        EXPECT_EQ(monitor.outerDone, 0u);
    }
    {
        RecordingMonitor monitor;
        monitor.cancel();
        EXPECT_TRUE(run(std::make_shared<VKTDocumentsAndGroupsReportAction>(1, url), monitor)
                        ->isCancelled());
    }
    for (const FaultStep step : { FaultStep::WriteData, FaultStep::SyncFile }) {
        Platform::FileSystem::ScopedFaultHook hook([&](FaultStep at, const QString &path) {
            return at == step && path.contains(u"VKTDocumentsAndGroupsReport-"_s) ? ENOSPC : 0;
        });
        RecordingMonitor monitor;
        const VKTActionResultPtr result
            = run(std::make_shared<VKTDocumentsAndGroupsReportAction>(1, url), monitor);
        ASSERT_TRUE(result && result->isFailure());
        EXPECT_EQ(result->error().code(), ENOSPC);
    }
    EXPECT_TRUE(launcher.requests.isEmpty());
    EXPECT_FALSE(QFile::exists(url.toLocalFile()));
    EXPECT_TRUE(leftFiles().isEmpty()) << leftFiles().join(u' ').toStdString();
}

// The converter writes beside the target: a cancel that comes once it has written, while it
// runs or after it ended, ends in Cancelled with the target as it was; an export without a
// cancel replaces the target. Nothing else is left in the target's folder.
TEST_F(ReportDocumentActions, ACancelAfterTheConverterWroteKeepsTheTarget)
{
    const QString page = target(u"page.html"_s);
    const QString docx = target(u"kept.docx"_s);
    const auto put = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    const auto read = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    put(page, "<html><body><p>Kept</p></body></html>");
    VKTProgressMonitor *cancelledWhileRunning = nullptr;
    TavrelTest::FakeConverterChild converter([&](const Platform::ChildProcessRequest &request) {
        QFile written(QUrl::fromPercentEncoding(
            TavrelTest::FakeConverterChild::option(request, u"exportDOCX"_s).toUtf8()));
        if (!written.open(QIODevice::WriteOnly))
            return QByteArray("exception: 4\n");
        written.write("new document");
        written.close();
        if (cancelledWhileRunning)
            cancelledWhileRunning->cancel();
        return QByteArray("max: 1\ndone: 1\nreturn: 0\n");
    });
    const QUrl url = QUrl::fromLocalFile(docx);
    const struct
    {
        const char *name;
        std::function<VKTActionPtr()> action;
    } actions[] = {
        { "word export",
          [&] {
              return std::make_shared<VKTWordExportAction>(1, url, QUrl::fromLocalFile(page));
          } },
        { "documents report",
          [&] { return std::make_shared<VKTDocumentsAndGroupsReportAction>(1, url); } },
    };
    enum class Cancel { WhileRunning, AfterTheEnd, Never };
    for (const auto &action : actions) {
        for (const Cancel cancel : { Cancel::WhileRunning, Cancel::AfterTheEnd, Cancel::Never }) {
            SCOPED_TRACE(::testing::Message() << action.name << " " << int(cancel));
            put(docx, "old document");
            RecordingMonitor monitor(cancel == Cancel::AfterTheEnd);
            cancelledWhileRunning = cancel == Cancel::WhileRunning ? &monitor : nullptr;
            const VKTActionResultPtr result = run(action.action(), monitor);
            ASSERT_TRUE(result);
            if (cancel == Cancel::Never) {
                EXPECT_TRUE(result->isUnchanged()) << result->description().toStdString();
                EXPECT_EQ(read(docx), "new document");
            } else {
                EXPECT_TRUE(result->isCancelled()) << result->description().toStdString();
                EXPECT_EQ(read(docx), "old document");
            }
            EXPECT_EQ(QDir(QFileInfo(docx).path())
                          .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                      (QStringList { u"kept.docx"_s, u"page.html"_s }));
        }
    }
    EXPECT_TRUE(leftFiles().isEmpty()) << leftFiles().join(u' ').toStdString();
}

// Real files through the converter program: a hierarchical report of a code and a quotation's
// text as DOCX, converted again from its report file as ODT; the task reaches its two
// units.
TEST_F(ReportDocumentActions, DocumentsThroughTheConverter)
{
    const QString html = u"<html><body><p id=\"1\">Hello brave new world</p></body></html>"_s;
    VKTDocument *document = textDocument(html);
    VKTQuotation *quoted = quotation(document, *textLocator(*tableFor(html), 6, 5));
    auto *joy = dynamic_cast<VKTEntity *>(named(u"Tag"_s, u"Joy & Glee"_s));
    code(joy, quoted);
    VKTReportNode node(joy);
    VKTReportNode quotationNode(quoted);
    quotationNode.setInfos(VKTReportInfoContent);
    const QString docx = target(u"Codes.docx"_s);
    RecordingMonitor monitor;
    const VKTActionResultPtr result = run(std::make_shared<VKTHierarchicalReportAction>(
                                              1, QUrl::fromLocalFile(docx), u"Codes"_s, nullptr,
                                              QList<VKTConcreteEntityFilterPointer>(),
                                              QList<VKTReportNode> { node, quotationNode }),
                                          monitor);
    ASSERT_TRUE(result && result->isUnchanged()) << result->description().toStdString();
    EXPECT_EQ(monitor.outerUnits, 2u);
    EXPECT_EQ(monitor.outerDone, 2u);
    const QString body = zipPart(docx, u"word/document.xml"_s);
    EXPECT_TRUE(body.contains(u"Joy &amp; Glee"_s)) << body.left(2000).toStdString();
    EXPECT_TRUE(body.contains(u"brave"_s));
    EXPECT_TRUE(leftFiles().isEmpty()) << leftFiles().join(u' ').toStdString();

    // The documents' list as DOCX.
    const QString list = target(u"Documents.docx"_s);
    RecordingMonitor listed;
    const VKTActionResultPtr written = run(
        std::make_shared<VKTDocumentsAndGroupsReportAction>(1, QUrl::fromLocalFile(list)), listed);
    ASSERT_TRUE(written && written->isUnchanged()) << written->description().toStdString();
    EXPECT_EQ(listed.outerDone, 2u);
    const QString listBody = zipPart(list, u"word/document.xml"_s);
    EXPECT_TRUE(listBody.contains(u"List of Documents and Associated Groups"_s));
    EXPECT_TRUE(listBody.contains(document->name())) << listBody.left(3000).toStdString();

    // The word export action converts a report file that exists.
    const QString page = target(u"page.html"_s);
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body><p>Quoted &amp; kept</p></body></html>");
    file.close();
    const QString odt = target(u"page.odt"_s);
    RecordingMonitor single;
    const VKTActionResultPtr converted
        = run(std::make_shared<VKTWordExportAction>(3, QUrl::fromLocalFile(odt),
                                                    QUrl::fromLocalFile(page)),
              single);
    ASSERT_TRUE(converted && converted->isUnchanged()) << converted->description().toStdString();
    EXPECT_EQ(single.outerUnits, 1u);
    EXPECT_EQ(single.outerDone, 1u);
    EXPECT_TRUE(zipPart(odt, u"content.xml"_s).contains(u"Quoted &amp; kept"_s));
    // A report file that is not there fails with the writer's error.
    RecordingMonitor missing;
    const VKTActionResultPtr failed
        = run(std::make_shared<VKTWordExportAction>(1, QUrl::fromLocalFile(target(u"x.docx"_s)),
                                                    QUrl::fromLocalFile(target(u"none.html"_s))),
              missing);
    ASSERT_TRUE(failed && failed->isFailure());
    EXPECT_FALSE(QFile::exists(target(u"x.docx"_s)));
}

// The initializers refuse a missing URL, a missing report file and an empty node list.
TEST(ReportDocumentActionsArguments, MissingArgumentsAreRefused)
{
    const QUrl url = QUrl::fromLocalFile(u"/tmp/r.docx"_s);
    const auto reasonOf = [](const std::function<void()> &make) {
        try {
            make();
        } catch (const Platform::InternalInconsistency &refused) {
            return refused.reason();
        }
        return QString();
    };
    EXPECT_EQ(reasonOf([] { VKTWordExportAction(1, QUrl(), QUrl::fromLocalFile(u"/tmp/p"_s)); }),
              u"Invalid parameter not satisfying: URL"_s);
    EXPECT_EQ(reasonOf([&] { VKTWordExportAction(1, url, QUrl()); }),
              u"Invalid parameter not satisfying: reportURL"_s);
    EXPECT_EQ(reasonOf([&] { VKTHierarchicalReportAction(1, url, u"T"_s, nullptr, {}, {}); }),
              u"Invalid parameter not satisfying: nodes.count > 0"_s);
    EXPECT_EQ(reasonOf([] { VKTDocumentsAndGroupsReportAction(1, QUrl()); }),
              u"Invalid parameter not satisfying: URL"_s);
}
