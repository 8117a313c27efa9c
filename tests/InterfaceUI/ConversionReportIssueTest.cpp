// Closing the conversion report: the window goes (a sheet ends with return code 1), and only a
// report whose records keep a file from before their conversion asks for an issue report and
// hands the records and the detailed errors to the application delegate. The faults these catch:
// an alert after every import, a report prepared without the user's files or errors, a sheet
// ended with a code its parent does not expect.

#include "Common/VKTPreConversionCopies.h"
#include "Externals/WZFoundation/Windows/ScriptedAlertPresenter.h"
#include "InterfaceUI/Conversion/VKTConversionIssueReporting.h"
#include "InterfaceUI/Conversion/VKTConversionReportWindowController.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The application delegate's part: records each request, and what had happened by then.
class RecordingIssueReporter : public Platform::ApplicationDelegate,
                               public VKTConversionIssueReporting
{
public:
    // A snapshot taken during the call. Checking the window, alerts and files after done() returns
    // could not tell in which order things happened.
    struct Request
    {
        QVariantList results;
        QList<Platform::Error> errors;
        qsizetype alertsShown;
        bool windowVisible;
        bool filesThere;
    };
    void createQHTML2ConverterFeedbackMailWithConversionResults(
        const QVariantList &conversionResults,
        const QList<Platform::Error> &detailedErrors) override
    {
        // Records without a local file URL count as present, so a plain record does not turn the
        // answer false. Only the test of the copies reads this result; the path in
        // keptFileRecord() is never created by these tests.
        const bool filesThere
            = std::all_of(conversionResults.begin(), conversionResults.end(), [](const auto &r) {
                  const QUrl url = r.toMap().value(u"preConversionURL"_s).toUrl();
                  return !url.isLocalFile() || QFileInfo::exists(url.toLocalFile());
              });
        // Without a linked presenter the alert count is -1, which cannot be mistaken for "no alert
        // yet". Without a linked report the window counts as hidden.
        requests.append({ conversionResults, detailedErrors, alerts ? alerts->shown.size() : -1,
                          report && report->window()->isVisible(), filesThere });
    }
    QList<Request> requests;
    // Both pointers are borrowed and may stay null. The closing fixture sets them; the sheet and
    // copies tests do not, and do not check the fields that depend on them.
    const KitUITest::ScriptedAlertPresenter *alerts = nullptr;
    VKTConversionReportWindowController *report = nullptr;
};

// Compared as a whole with the alert's text, so the wording and the blank lines between the
// paragraphs both count.
const QString issueReportInformativeText
    = u"Please help us fix these issues quickly by reporting them.\n\nTavrel will prepare an "
      u"e-mail containing the files that could not be converted.\n\nPlease accept our apologies "
      u"for this inconvenience."_s;

// The filled preConversionURL is what makes this record lead to an issue report. The file itself
// need not exist for that.
QVariantMap keptFileRecord()
{
    return { { u"title"_s, u"Interview 3"_s },
             { u"status"_s, 3 },
             { u"preConversionURL"_s, QUrl::fromLocalFile(u"/tmp/report/Interview 3.html"_s) },
             { u"isQHTML"_s, true } };
}

// Has no preConversionURL key at all, unlike the table row whose URL is present but empty.
QVariantMap plainRecord()
{
    return { { u"title"_s, u"Notes.doc"_s }, { u"status"_s, 1 } };
}

struct ClosingCase
{
    const char *name;
    // A variant because the controller is given three shapes: a list of records, a single record
    // map, or nothing.
    QVariant records;
    bool withReporter;
    bool asksForReport;
};

void PrintTo(const ClosingCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConversionReportClosing : public ::testing::TestWithParam<ClosingCase>
{
protected:
    // Links the reporter to its two sources but does not install it as delegate, since that
    // depends on the row.
    void SetUp() override
    {
        reporter.alerts = &alerts;
        reporter.report = &report;
    }
    // The delegate is set on the shared application while the reporter dies with the fixture.
    // Clearing it here also covers a test body that an ASSERT has ended early.
    void TearDown() override { Platform::Application::shared().setDelegate(nullptr); }

    KitUITest::ScriptedAlertPresenter alerts;
    RecordingIssueReporter reporter;
    VKTConversionReportWindowController report;
    // One error with a recognisable code, followed through the controller into the request.
    const QList<Platform::Error> detailed { Platform::Error::make(u"Conv"_s, 7, u"Bad page"_s) };
};

TEST_P(ConversionReportClosing, AsksForAnIssueReportOnlyForKeptFiles)
{
    const ClosingCase &c = GetParam();
    // Must exist before done() runs, as the warning about a missing reporter is logged from there.
    Platform::CapturingDiagnosticsSink log(Platform::LogLevel::Warning);
    if (c.withReporter)
        Platform::Application::shared().setDelegate(&reporter);
    report.setReportData(c.records);
    report.setDetailedErrors(detailed);
    report.showWindow(nullptr);
    // Without a visible window at this point, the check that it is gone afterwards would prove
    // nothing.
    ASSERT_TRUE(report.window()->isVisible());

    // The window, the alert and the request are checked right after this call with no event
    // processing, so the whole sequence has to finish before it returns.
    report.done();

    EXPECT_FALSE(report.window()->isVisible());
    if (!c.asksForReport) {
        EXPECT_TRUE(alerts.shown.isEmpty());
        EXPECT_TRUE(reporter.requests.isEmpty());
        const auto lines = log.lines();
        const bool warned = std::any_of(lines.begin(), lines.end(), [](const auto &line) {
            return line.message.contains(u"prepares the conversion issue report"_s);
        });
        // The warning is tied to the missing reporter: it must appear in the row without one, and
        // must not appear when a reporter is there and there was simply nothing to report.
        EXPECT_EQ(warned, !c.withReporter);
        return;
    }
    // Stops here on a wrong count, because the lines below index into the list.
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.at(0).message, u"Please report these conversion issues."_s);
    EXPECT_EQ(alerts.shown.at(0).informative, issueReportInformativeText);
    EXPECT_EQ(alerts.shown.at(0).buttons, QStringList { u"Create Report"_s });
    EXPECT_EQ(alerts.shown.at(0).window, nullptr) << "a modal alert, not a sheet";
    ASSERT_EQ(reporter.requests.size(), 1);
    const RecordingIssueReporter::Request &request = reporter.requests.at(0);
    // A single record handed over on its own must reach the reporter as a list of one. A list
    // arrives whole: in OneOfTwoKeepsAFile the request holds the plain record as well as the one
    // with a file.
    const QVariantList expected = c.records.typeId() == QMetaType::QVariantList
        ? c.records.toList()
        : QVariantList { c.records };
    EXPECT_EQ(request.results, expected);
    ASSERT_EQ(request.errors.size(), 1);
    EXPECT_EQ(request.errors.at(0).code(), 7);
    EXPECT_EQ(request.alertsShown, 1) << "the report is prepared after the alert";
    EXPECT_FALSE(request.windowVisible) << "the report window closes first";
}

// One record with a filled URL is enough to ask for a report. The row with an empty QUrl shows
// that the presence of the key does not count, and NoRecords passes an invalid variant in place of
// a list.
INSTANTIATE_TEST_SUITE_P(
    Records, ConversionReportClosing,
    ::testing::Values(
        ClosingCase { "NoRecordKeepsAFile", QVariantList { plainRecord(), plainRecord() }, true,
                      false },
        ClosingCase { "NoRecords", QVariant(), true, false },
        ClosingCase { "AnEmptyURLKeepsNoFile",
                      QVariantList { QVariantMap { { u"title"_s, u"A"_s },
                                                   { u"preConversionURL"_s, QUrl() } } },
                      true, false },
        ClosingCase { "OneOfTwoKeepsAFile", QVariantList { plainRecord(), keptFileRecord() }, true,
                      true },
        ClosingCase { "ASingleRecordOnItsOwn", QVariant(keptFileRecord()), true, true },
        // Nobody would prepare the report: no alert that promises one.
        ClosingCase { "WithoutAReporter", QVariantList { keptFileRecord() }, false, false }),
    [](const ::testing::TestParamInfo<ClosingCase> &info) { return std::string(info.param.name); });

// Shown as a sheet, Done ends the sheet with return code 1, then offers the report.
TEST(ConversionReportSheet, DoneEndsTheSheetWithReturnCodeOne)
{
    KitUITest::ScriptedAlertPresenter alerts;
    RecordingIssueReporter reporter;
    Platform::Application::shared().setDelegate(&reporter);
    VKTConversionReportWindowController report;
    report.setReportData(QVariantList { keptFileRecord() });
    Platform::Window parent;
    parent.show();
    // Optional, so a sheet that has not ended yet differs from one that ended with code 0.
    std::optional<Platform::ModalResponse> code;
    parent.beginSheet(report.window(), [&](Platform::ModalResponse response) { code = response; });
    // Makes sure done() meets a sheet, not a standalone window, which the other tests already
    // cover.
    ASSERT_TRUE(report.window()->isSheet());

    report.done();

    // The completion handler may run later from the event loop, so the test waits for it before
    // comparing the code.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return code.has_value(); }));
    EXPECT_EQ(code, std::optional<Platform::ModalResponse>(1));
    EXPECT_EQ(parent.attachedSheet(), nullptr);
    EXPECT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(reporter.requests.size(), 1);
    // The reporter is a local variable, so the shared application must let go of it before the
    // test returns.
    Platform::Application::shared().setDelegate(nullptr);
}

// The copies of the unconverted files go once the issue report has been offered, after the
// report took them, or at once when nobody prepares one; a record pointing at a file of the
// user's own leaves it where it is.
TEST(ConversionReportCopies, DoneRemovesTheCopiesOnceTheReportWasOffered)
{
    // Runs the same steps with and without a reporter, since the copies have to be gone at the end
    // in both cases.
    for (const bool withReporter : { true, false }) {
        SCOPED_TRACE(withReporter ? "with a reporter" : "without one");
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        // The value alone cannot tell an unset variable from an empty one, as qgetenv() returns an
        // empty array for both, so the flag below is saved too.
        const QByteArray previous = qgetenv("TMPDIR");
        const bool hadPrevious = qEnvironmentVariableIsSet("TMPDIR");
        // Points the temporary directory into this pass's own folder before the copies object is
        // made, so the copies land there. The path is canonical, with symbolic links resolved.
        qputenv("TMPDIR", QFileInfo(root.path()).canonicalFilePath().toLocal8Bit());
        const QString own = QDir(root.path()).filePath(u"Interview 3.html"_s);
        {
            // The inner scope closes the file, so its content is written out before the copy is
            // made.
            QFile file(own);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("<p>three</p>");
        }
        VKTPreConversionCopies copies;
        const QUrl copy = copies.makeTempCopyForFile(QUrl::fromLocalFile(own));
        // An empty URL would leave the record without a kept file, and the rest of the test would
        // then check the wrong case.
        ASSERT_FALSE(copy.isEmpty());

        KitUITest::ScriptedAlertPresenter alerts;
        RecordingIssueReporter reporter;
        if (withReporter)
            Platform::Application::shared().setDelegate(&reporter);
        VKTConversionReportWindowController report;
        QVariantMap copied = keptFileRecord();
        copied.insert(u"preConversionURL"_s, copy);
        QVariantMap original = keptFileRecord();
        original.insert(u"preConversionURL"_s, QUrl::fromLocalFile(own));
        // Three kinds of record side by side: one pointing at the temporary copy, one at the
        // user's own file, and one with no file.
        report.setReportData(QVariantList { copied, original, plainRecord() });
        report.showWindow(nullptr);

        report.done();

        if (withReporter) {
            ASSERT_EQ(reporter.requests.size(), 1);
            // Recorded while the reporter was being called, so it shows that the copies were still
            // there when the report was prepared. By now they are gone.
            EXPECT_TRUE(reporter.requests.at(0).filesThere) << "removed before the report";
        }
        EXPECT_FALSE(Platform::FileSystem::exists(copies.folderPath()));
        // A record names this file too, but it lies outside the copies folder and must survive.
        EXPECT_TRUE(Platform::FileSystem::exists(own));
        // Needed in each pass, because the reporter is destroyed at the end of the loop body.
        Platform::Application::shared().setDelegate(nullptr);
        // Puts the variable back as it was, unset if it was unset, so later tests and the next
        // pass do not point into a deleted folder.
        if (hadPrevious)
            qputenv("TMPDIR", previous);
        else
            qunsetenv("TMPDIR");
    }
}

} // namespace
