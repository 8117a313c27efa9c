// The application delegate's issue report of failed conversions: which files of the records go
// into the report and in which set (stored QHTML texts apart from other files), that nothing is
// prepared when no record keeps a file, and the mail that carries the report (the address
// setting, the subject with the version, the body, both archives in order). The full run goes
// through the real actions; no mail program runs: a fake launcher records its arguments.

#include "TestSupport/TavrelTest.h"
#include "TestSupport/ZipReader.h"

#include "Actions/VKTCompoundAction.h"
#include "Externals/WZFoundation/Windows/ScriptedAlertPresenter.h"
#include "InterfaceUI/Conversion/VKTConversionReportWindowController.h"
#include "Library/VKTCreateContentHandlesAction.h"
#include "Library/VKTCreateMailWithAttachmentsAction.h"
#include "Library/VKTCreateQHTMLConverterFeedbackMailAction.h"
#include "Library/VKTSupportDataAction.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Process/ChildProcess.h"
#include "Platform/Process/MailComposer.h"
#include "Shell/VKTConstants.h"
#include "ShellUI/VKTAppDelegate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Follows failed conversion records through two steps. converterFeedbackReportAction turns them
// into a compound action with the support data first and the failure archive second, and
// converterFeedbackMailAction takes the two archive paths from that action for the mail. The first
// tests inspect these objects without running them. The run fixture then executes the whole chain
// with a temporary library, fixed log texts and a launcher that records requests, and opens the
// archives that were attached. The position of the two inner actions matters, because the tests
// reach them by index and the attachments keep the same order.
VKTConversionResult failedRecord(const QString &title, const QString &path, bool isQHTML)
{
    VKTConversionResult result;
    result.status = 3;
    result.title = title;
    // An empty path leaves the URL unset, which is how a record says that no file was kept.
    if (!path.isEmpty())
        result.preConversionURL = QUrl::fromLocalFile(path);
    result.isQHTML = isQHTML;
    return result;
}

struct SortingCase
{
    const char *name;
    QList<VKTConversionResult> results;
    // Expected files as sets, so the order of the records does not matter here.
    QSet<QUrl> qhtml;
    QSet<QUrl> generic;
    // False expects no action at all; the two sets are then not looked at.
    bool prepared;
};

void PrintTo(const SortingCase &c, std::ostream *os)
{
    *os << c.name;
}

// Builds the URL the same way as failedRecord does, so the expected and the collected values
// compare equal.
QUrl fileURL(const char *path)
{
    return QUrl::fromLocalFile(QString::fromUtf8(path));
}

class AppDelegateIssueReportSorting : public ::testing::TestWithParam<SortingCase>
{
};

TEST_P(AppDelegateIssueReportSorting, SortsTheKeptFilesIntoTheReport)
{
    const SortingCase &c = GetParam();
    // A single error with code 7, which is looked up again at the end to show that the list
    // reached the failure action intact.
    const QList<Platform::Error> detailed { Platform::Error::make(u"Conv"_s, 7, u"Bad page"_s) };
    const auto report = VKTAppDelegate::converterFeedbackReportAction(c.results, detailed);
    // There is no action to inspect in this case, so the test ends here instead of going on to
    // dereference null.
    if (!c.prepared) {
        EXPECT_EQ(report, nullptr);
        return;
    }
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->actionName(), u"Generating Report"_s);
    EXPECT_FALSE(report->allowsMixedResult());
    ASSERT_EQ(report->actions().size(), 2);
    // The cast gives null for another type, so the assertion after it also checks that the support
    // data stands at this position.
    const auto *support = dynamic_cast<const VKTSupportDataAction *>(report->actions().at(0).get());
    ASSERT_NE(support, nullptr);
    EXPECT_EQ(QFileInfo(support->infoZipFile().toLocalFile()).fileName(), u"General.vrqinfo"_s);
    EXPECT_TRUE(support->projectsZipFile().isEmpty()) << "no projects archive";
    const auto *failures = dynamic_cast<const VKTCreateQHTMLConverterFeedbackMailAction *>(
        report->actions().at(1).get());
    ASSERT_NE(failures, nullptr);
    // In the first case four records yield three files: memo2.html and comment5.html land in this
    // set and Interview.docx in the other. The record "No copy" is marked as QHTML but has no
    // file, so it appears in neither.
    EXPECT_EQ(failures->qhtmlURLs(), c.qhtml);
    EXPECT_EQ(failures->genericURLs(), c.generic);
    EXPECT_EQ(QFileInfo(failures->zipFile().toLocalFile()).fileName(), u"Failure-Report.vrqinfo"_s);
    ASSERT_TRUE(failures->detailedErrors().has_value());
    ASSERT_EQ(failures->detailedErrors()->size(), 1);
    EXPECT_EQ(failures->detailedErrors()->at(0).value<Platform::Error>().code(), 7);
}

// Records without files and an empty list of records must give the same outcome, a null action.
// One record with a file is enough to get a report, even when the QHTML set stays empty.
INSTANTIATE_TEST_SUITE_P(
    Results, AppDelegateIssueReportSorting,
    ::testing::Values(
        SortingCase { "QHTMLAndOtherFilesApart",
                      { failedRecord(u"Memo 2"_s, u"/tmp/r/memo2.html"_s, true),
                        failedRecord(u"Interview.docx"_s, u"/tmp/r/Interview.docx"_s, false),
                        failedRecord(u"No copy"_s, QString(), true),
                        failedRecord(u"Comment 5"_s, u"/tmp/r/comment5.html"_s, true) },
                      { fileURL("/tmp/r/memo2.html"), fileURL("/tmp/r/comment5.html") },
                      { fileURL("/tmp/r/Interview.docx") },
                      true },
        SortingCase { "OnlyOtherFiles",
                      { failedRecord(u"Slides.pptx"_s, u"/tmp/r/Slides.pptx"_s, false) },
                      {},
                      { fileURL("/tmp/r/Slides.pptx") },
                      true },
        SortingCase {
            "NoRecordKeepsAFile",
            { failedRecord(u"A"_s, QString(), true), failedRecord(u"B"_s, QString(), false) },
            {},
            {},
            false },
        SortingCase { "NoRecords", {}, {}, {}, false }),
    [](const ::testing::TestParamInfo<SortingCase> &info) { return std::string(info.param.name); });

TEST(AppDelegateIssueReport, WithoutDetailedErrorsTheReportHasNoErrorList)
{
    const auto report = VKTAppDelegate::converterFeedbackReportAction(
        { failedRecord(u"Memo"_s, u"/tmp/r/memo.html"_s, true) }, {});
    ASSERT_NE(report, nullptr);
    const auto *failures = dynamic_cast<const VKTCreateQHTMLConverterFeedbackMailAction *>(
        report->actions().at(1).get());
    ASSERT_NE(failures, nullptr);
    // An empty list of errors becomes an absent value, not a list of length zero.
    EXPECT_FALSE(failures->detailedErrors().has_value());
}

TEST(AppDelegateIssueReport, TheMailGoesToTheSettingWithBothArchivesInOrder)
{
    Platform::UserDefaults &defaults = Platform::UserDefaults::standardUserDefaults();
    defaults.setObject(u"issues@example.org"_s, VKTMigrationIssuesEmailAddressDefaultsKey);
    const auto report = VKTAppDelegate::converterFeedbackReportAction(
        { failedRecord(u"Memo"_s, u"/tmp/r/memo.html"_s, true) }, {});
    ASSERT_NE(report, nullptr);
    const auto mail = VKTAppDelegate::converterFeedbackMailAction(*report);
    // Removed before the checks, so the recipient below can only be right if the mail took the
    // address when it was made.
    defaults.removeObjectForKey(VKTMigrationIssuesEmailAddressDefaultsKey);

    EXPECT_EQ(mail->recipient(), u"issues@example.org"_s);
    // The version follows the "v" without a space: version 1.2 would end the subject with "Tavrel
    // v1.2".
    EXPECT_EQ(mail->subject(),
              u"Library migration issues report Tavrel v"_s
                  + Platform::Bundle::mainBundle().shortVersionString());
    EXPECT_EQ(mail->body(),
              u"(The file \"General.vrqinfo\" contains general info about your computer, such as "
              u"processor, operating system version, etc. The file \"Failure-Report.vrqinfo\" "
              u"contains documents, comments, and/or memos that could not be converted. We do "
              u"treat your data confidentially, and only use these files to help us fix "
              u"technical issues)"_s);
    const auto *support = dynamic_cast<const VKTSupportDataAction *>(report->actions().at(0).get());
    const auto *failures = dynamic_cast<const VKTCreateQHTMLConverterFeedbackMailAction *>(
        report->actions().at(1).get());
    ASSERT_TRUE(support && failures);
    EXPECT_EQ(mail->attachments(), (QList<QUrl> { support->infoZipFile(), failures->zipFile() }));
}

// A child process that is over from the start: it has exited, with status 0 and not by a signal,
// and has no output. Waiting returns at once, so code that polls it sees a success without delay.
class IssueReportMailExited : public Platform::ChildProcessConnection
{
public:
    void waitForActivity(int) override { }
    QByteArray readStandardOutput() override { return {}; }
    QByteArray readStandardError() override { return {}; }
    bool hasExited() const override { return true; }
    int exitStatus() const override { return 0; }
    bool exitedBySignal() const override { return false; }
    qint64 processIdentifier() const override { return 4242; }
    void terminate() override { }
};

// Records each request and starts nothing. The error argument is left alone, because a launch here
// never fails.
class IssueReportMailLauncher : public Platform::ChildProcessLauncher
{
public:
    std::unique_ptr<Platform::ChildProcessConnection>
    launch(const Platform::ChildProcessRequest &request, Platform::Error *) override
    {
        // Keeps the list whole if launches come from more than one thread. The tests read the list
        // without the lock, after the call that launches has returned.
        std::lock_guard lock(mutex);
        requests.push_back(request);
        return std::make_unique<IssueReportMailExited>();
    }
    std::mutex mutex;
    std::vector<Platform::ChildProcessRequest> requests;
};

class AppDelegateIssueReportRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Points the application's files into the temporary folder, so a run does not depend on
        // the user's own library.
        Platform::UserDefaults::standardUserDefaults().setObject(
            QString(folder.path() + u"/Lib"_s),
            VKTResourceManager::applicationFilesPathDefaultsKey());
        // Fixed texts replace the real log and system information, so the archive does not vary
        // with the machine. The previous log is absent rather than empty, which the report has to
        // cope with.
        VKTSupportDataAction::Sources sources;
        sources.currentLog = [] { return std::optional<QString>(u"log\n"_s); };
        sources.previousLog = [] { return std::optional<QString>(); };
        sources.systemInformation = [] { return u"\n{\n}\n{\n}"_s; };
        VKTSupportDataAction::setDefaultSources(sources);
        // Handed over as a plain pointer to a member of this fixture, so TearDown has to take it
        // back before the member goes.
        Platform::ChildProcess::setLauncher(&launcher);
        // A set path keeps the run independent of which mail program is installed.
        Platform::MailComposer::setMailProgramPath(u"/usr/bin/xdg-email"_s);
    }
    // Undoes the settings that outlive a test: mail program, launcher, support data sources and
    // library location. It runs before the fixture's members are destroyed.
    void TearDown() override
    {
        Platform::MailComposer::setMailProgramPath(std::nullopt);
        Platform::ChildProcess::setLauncher(nullptr);
        VKTSupportDataAction::setDefaultSources({});
        VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
    }
    QString writeSource(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        // Not a fatal assertion, since googletest allows those only in functions that return
        // nothing. The file is closed, and so fully written, when it goes out of scope on return.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir folder;
    IssueReportMailLauncher launcher;
    KitUITest::ScriptedAlertPresenter alerts;
    VKTAppDelegate delegate;
};

TEST_F(AppDelegateIssueReportRun, PacksTheKeptFilesAndMailsBothArchives)
{
    const QString memo = writeSource(u"memo.html"_s, "<p>memo</p>");
    const QString document = writeSource(u"Interview.docx"_s, "PK-not-really");
    // Records travel as variant maps, so this run also covers their conversion to maps and back.
    // The third one has no file and must leave no trace in the archive.
    const QVariantList records { failedRecord(u"Memo"_s, memo, true).toVariantMap(),
                                 failedRecord(u"Interview"_s, document, false).toVariantMap(),
                                 failedRecord(u"Notes"_s, QString(), false).toVariantMap() };

    delegate.createQHTML2ConverterFeedbackMailWithConversionResults(
        records, { Platform::Error::make(u"Conv"_s, 7, u"Bad page"_s) });

    EXPECT_TRUE(alerts.shown.isEmpty()) << "no error is presented";
    // Checked without turning an event loop: the mail program has been asked for by the time the
    // call returns.
    ASSERT_EQ(launcher.requests.size(), 1u);
    const QStringList arguments = launcher.requests[0].arguments;
    QStringList attached;
    // The path follows its flag as the next argument. Stopping one short of the end keeps at(i +
    // 1) in range even if the last argument were the flag.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
        if (arguments.at(i) == u"--attach"_s)
            attached << arguments.at(i + 1);
    ASSERT_EQ(attached.size(), 2);
    EXPECT_EQ(QFileInfo(attached.at(0)).fileName(), u"General.vrqinfo"_s);
    EXPECT_EQ(QFileInfo(attached.at(1)).fileName(), u"Failure-Report.vrqinfo"_s);
    EXPECT_TRUE(TavrelTest::readZipArchive(attached.at(0)).has_value());
    const auto failures = TavrelTest::readZipArchive(attached.at(1));
    ASSERT_TRUE(failures);
    QStringList names;
    for (const auto &entry : *failures)
        names << entry.name;
    // The folder in the archive comes from the record's kind: memo.html goes under "QHTML" and
    // Interview.docx under "generic". The error list comes last, and two kept files plus that list
    // make three entries.
    EXPECT_EQ(names,
              QStringList(
                  { u"QHTML/memo.html"_s, u"generic/Interview.docx"_s, u"DetailedErrors.txt"_s }));
    // The last argument is the mail link. Its path is the recipient and its query carries the
    // subject, which has to be decoded before it is compared.
    const QUrl link(arguments.last());
    EXPECT_EQ(link.path(), VKTConstants::migrationIssuesEmailAddress());
    EXPECT_TRUE(QUrlQuery(link)
                    .queryItemValue(u"subject"_s, QUrl::FullyDecoded)
                    .startsWith(u"Library migration issues report Tavrel v"_s));
    // Deletes the directory around each archive, so it has to come after the archives have been
    // read.
    for (const QString &archive : attached)
        QDir(QFileInfo(archive).absolutePath()).removeRecursively();
}

// Done in the report window reaches the application's own delegate: after the alert, the mail
// program gets the report.
TEST_F(AppDelegateIssueReportRun, DoneInTheReportWindowMailsTheReportThroughTheDelegate)
{
    const QString memo = writeSource(u"memo.html"_s, "<p>memo</p>");
    // The report window is not given a delegate; it finds the one registered with the application,
    // so this has to be set before done().
    Platform::Application::shared().setDelegate(&delegate);
    VKTConversionReportWindowController report;
    report.setReportData(QVariantList { failedRecord(u"Memo"_s, memo, true).toVariantMap() });
    report.showWindow(nullptr);

    report.done();
    // Cleared before the checks, because a failed assertion returns early and would leave the
    // application pointing at a member of a destroyed fixture.
    Platform::Application::shared().setDelegate(nullptr);

    // The one alert comes from the report window's road; the direct call in the test before shows
    // none.
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.at(0).message, u"Please report these conversion issues."_s);
    ASSERT_EQ(launcher.requests.size(), 1u);
    const QStringList arguments = launcher.requests[0].arguments;
    EXPECT_EQ(arguments.count(u"--attach"_s), 2);
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
        if (arguments.at(i) == u"--attach"_s)
            QDir(QFileInfo(arguments.at(i + 1)).absolutePath()).removeRecursively();
}

TEST_F(AppDelegateIssueReportRun, RecordsWithoutKeptFilesPrepareNothing)
{
    // The second entry is an invalid variant, not a map. It must be passed over like the record
    // without a file, with no mail and no alert.
    delegate.createQHTML2ConverterFeedbackMailWithConversionResults(
        { failedRecord(u"Notes"_s, QString(), true).toVariantMap(), QVariant() }, {});
    EXPECT_TRUE(launcher.requests.empty());
    EXPECT_TRUE(alerts.shown.isEmpty());
}

} // namespace
