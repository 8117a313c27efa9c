// The presentation chain's last steps: the application's presentation (the delegate's
// replacement, conversion errors routed to the one report window without a usage event, every
// other error counted once and shown), an error that presents itself (recovery options and the
// accessory view) and the window additions (point conversion, the ordering pause). The cases are
// the ones where a wrong answer reaches the user: a report counted as an error, a second report
// window, the wrong option recovered, a frameless window holding invocations back.

#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "InterfaceUI/Conversion/VKTConversionReportWindowController.h"
#include "InterfaceUI/NSApplication+VKTErrorPresentation.h"
#include "InterfaceUI/NSError+VKTErrorPresentation.h"
#include "InterfaceUI/NSWindow+VKTAdditions.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/ParagraphStyle.h"
#include "Platform/Text/RTF.h"
#include "Shell/VKTConstants.h"
#include "Shell/VKTMetricsEvent.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Keeps the tracked events in order with their properties, so tests can count them and read one by
// its position. Appending is done under the mutex.
class PresentationTelemetry : public VKTAnalyticsClient
{
public:
    void trackEvent(const QString &name, const QVariantMap &properties) override
    {
        const QMutexLocker locker(&mutex);
        events.append({ name, properties });
    }
    QMutex mutex;
    QList<std::pair<QString, QVariantMap>> events;
};

// Records each alert with its accessory view; modal alerts answer modalButton, sheets wait.
class PresentationAlerts : public Platform::AlertPresenter
{
public:
    // One alert as it was shown. The accessory and window pointers are not owned and serve only
    // for comparison; window is null for a modal alert, which tells the two kinds apart.
    struct Shown
    {
        QString message;
        QStringList buttons;
        QWidget *accessory;
        Platform::Window *window;
    };
    // Installs itself as the one global presenter for as long as it lives, so only one of these
    // should exist at a time. The plain TEST cases make their own, the fixture has one as a
    // member.
    PresentationAlerts() { Platform::Alert::setPresenter(this); }
    ~PresentationAlerts() override { Platform::Alert::setPresenter(nullptr); }
    // Answers at once without an event loop, as if the user had clicked the button with index
    // modalButton: 0 is the first button, 1 the second.
    Platform::ModalResponse runModal(Platform::Alert &alert) override
    {
        shown.append({ alert.messageText(), alert.buttonTitles(), alert.accessoryView(), nullptr });
        return Platform::Alert::responseForButton(modalButton);
    }
    void beginSheet(Platform::Alert &alert, Platform::Window *window,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        shown.append({ alert.messageText(), alert.buttonTitles(), alert.accessoryView(), window });
        // The sheet stays open until a test takes this function out of the list and calls it with
        // a response. What happens before the user answers and what happens after can thus be
        // checked separately.
        sheets.append(std::move(done));
    }
    QList<Shown> shown;
    QList<std::function<void(Platform::ModalResponse)>> sheets;
    int modalButton = 0;
};

class ReplacingDelegate : public Platform::ApplicationDelegate
{
public:
    Platform::Error willPresentError(const Platform::Error &error) override
    {
        ++asked;
        // Only code 99 is replaced, by an error with code 98; the others are returned unchanged.
        // The different code lets a test see which of the two errors was shown and counted.
        return error.code() == 99 ? Platform::Error::make(u"Replaced"_s, 98, u"Replaced"_s) : error;
    }
    int asked = 0;
};

// Records which option it was asked for and reports success for index 1 alone, so the result of a
// presentation shows whether the attempter's answer was passed on.
class OptionAttempter : public Platform::ErrorRecoveryAttempter
{
public:
    bool attemptRecovery(const Platform::Error &, int optionIndex) override
    {
        chosen.append(optionIndex);
        return optionIndex == 1;
    }
    QList<int> chosen;
};

// Builds an error with one summary record per file and a single detailed error, however many files
// there are. For files b and c the report should show the rows "b" and "c", each with "No
// converter" below it, and one line "Bad page".
Platform::Error conversionError(const QString &title, const QStringList &files)
{
    QVariantList summary;
    for (const QString &file : files)
        summary.append(QVariantMap { { u"title"_s, file },
                                     { u"errorDescription"_s, u"No converter"_s },
                                     { u"status"_s, 3 } });
    const QList<Platform::Error> detailed { Platform::Error::make(u"Conv"_s, 1, u"Bad page"_s) };
    return Platform::Error(u"VKTErrorDomain"_s, 142,
                           { { Platform::LocalizedDescriptionKey, title },
                             { Platform::LocalizedRecoverySuggestionErrorKey, u"Check them."_s },
                             { VKTConversionSummaryKey, summary },
                             { VKTDetailedErrorsKey, QVariant::fromValue(detailed) } });
}

class ApplicationPresentation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both objects are reached through global state, so they are set for each test and taken
        // back in TearDown, before the members are destroyed.
        VKTMetricsEvent::setAnalyticsClient(telemetry);
        Platform::Application::shared().setDelegate(&delegate);
    }
    void TearDown() override
    {
        Platform::Application::shared().setDelegate(nullptr);
        VKTMetricsEvent::setAnalyticsClient(nullptr);
        // The report window is kept and reused between presentations, so it outlives a test and is
        // closed here. It does not exist while no conversion error has been presented, hence the
        // check.
        if (auto *report = VKTErrorPresentation::conversionReportWindowController())
            report->close();
    }
    // Counts the events named ErrorOccurred only, so other events do not disturb the numbers.
    qsizetype errorEvents() const
    {
        return std::count_if(telemetry->events.begin(), telemetry->events.end(),
                             [](const auto &e) { return e.first == u"ErrorOccurred"_s; });
    }
    std::shared_ptr<PresentationTelemetry> telemetry = std::make_shared<PresentationTelemetry>();
    ReplacingDelegate delegate;
    // As a member it is the presenter from before SetUp until after TearDown, so no alert of these
    // tests reaches the screen.
    PresentationAlerts alerts;
};

TEST_F(ApplicationPresentation, ConversionErrorsOpenThenReuseOneReportWindowWithoutAnEvent)
{
    Platform::Application &app = Platform::Application::shared();
    // False means that nothing was recovered: a report only informs and offers no recovery option.
    EXPECT_FALSE(VKTErrorPresentation::presentError(app, conversionError(u"First"_s, { u"a"_s })));
    VKTConversionReportWindowController *report
        = VKTErrorPresentation::conversionReportWindowController();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->window()->isVisible());
    EXPECT_EQ(report->window()->level(), Platform::WindowLevel::Floating);
    // The level is checked in both forms, as the platform's window level and as the Qt flag that
    // keeps the window on top.
    EXPECT_TRUE(report->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(report->reportTitle(), u"First"_s);

    std::optional<bool> recovered;
    auto *window = new Platform::Window;
    // Although a window is given, the error goes to the report and not to a sheet on that window.
    // The callback gets its false without the event loop being run.
    VKTErrorPresentation::presentError(app, conversionError(u"Second"_s, { u"b"_s, u"c"_s }),
                                       window, [&](bool did) { recovered = did; });
    delete window;
    EXPECT_EQ(recovered, false);
    // The same controller as before, and the lists below hold only the second error's rows: the
    // content is replaced, not added to.
    EXPECT_EQ(VKTErrorPresentation::conversionReportWindowController(), report);
    EXPECT_EQ(report->reportTitle(), u"Second"_s);
    EXPECT_EQ(report->reportDescription(), u"Check them."_s);
    EXPECT_EQ(report->summaryLines(), QStringList({ u"b\nNo converter"_s, u"c\nNo converter"_s }));
    EXPECT_EQ(report->errorLines(), QStringList { u"Bad page"_s });
    EXPECT_EQ(errorEvents(), 0);
    EXPECT_TRUE(alerts.shown.isEmpty());
    // The delegate was asked for both errors, so the way to the report window does not go around
    // it.
    EXPECT_EQ(delegate.asked, 2);

    // A title made of a file's name shows as written, never as markup.
    const QString markup = u"<b>Scan</b> <img src=\"scan.png\">.pdf"_s;
    VKTErrorPresentation::presentError(app, conversionError(markup, { u"d"_s }));
    const QList<QLabel *> labels = report->window()->findChildren<QLabel *>();
    // A QLabel guesses the format by default and would draw these tags as rich text. The label is
    // looked up by its full text and must be set to plain text.
    const auto titleLabel = std::find_if(labels.begin(), labels.end(),
                                         [&](QLabel *label) { return label->text() == markup; });
    ASSERT_NE(titleLabel, labels.end());
    EXPECT_EQ((*titleLabel)->textFormat(), Qt::PlainText);
}

// The detailed errors reach the report (and so its issue report) whether they come as a list of
// errors (the combined error of several failures) or as a variant list of them (an import).
TEST_F(ApplicationPresentation, TheReportKeepsTheDetailedErrorsInEitherForm)
{
    const Platform::Error badPage = Platform::Error::make(u"Conv"_s, 1, u"Bad page"_s);
    const Platform::Error noFont = Platform::Error::make(u"Conv"_s, 2, u"Missing font"_s);
    // The same two errors, once as a typed list inside one variant and once as a list of variants.
    // These are different variant types, so code that reads only one of them would lose the errors
    // of the other.
    const std::pair<const char *, QVariant> forms[] = {
        { "ListOfErrors", QVariant::fromValue(QList<Platform::Error> { badPage, noFont }) },
        { "VariantList",
          QVariantList { QVariant::fromValue(badPage), QVariant::fromValue(noFont) } },
    };
    for (const auto &[form, detailed] : forms) {
        SCOPED_TRACE(form);
        VKTErrorPresentation::presentError(
            Platform::Application::shared(),
            Platform::Error(u"VKTErrorDomain"_s, 142,
                            { { Platform::LocalizedDescriptionKey, u"Could not import"_s },
                              { VKTConversionSummaryKey,
                                QVariantList { QVariantMap { { u"title"_s, u"a.docx"_s } } } },
                              { VKTDetailedErrorsKey, detailed } }));
        VKTConversionReportWindowController *report
            = VKTErrorPresentation::conversionReportWindowController();
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->errorLines(), QStringList({ u"Bad page"_s, u"Missing font"_s }));
        // Checked in both rounds on the same window. A size of 4 in the second round would mean
        // that the errors of the first had been kept.
        ASSERT_EQ(report->detailedErrors().size(), 2);
        EXPECT_EQ(report->detailedErrors().at(1).code(), 2);
    }
}

// A row shows a record's title, descriptions and time, one a line, on its status's colour; the
// records are never dumped as their keys. Done, or Return, closes the window.
TEST_F(ApplicationPresentation, TheReportListsEachRecordAndClosesWithDone)
{
    Platform::Application &app = Platform::Application::shared();
    // The first record has each kind of line, the second only a title and a time of 0. Transparent
    // and status are there to show that they do not appear as text.
    const QVariantList records {
        QVariantMap { { u"title"_s, u"Consent form.rtf"_s },
                      { u"userFacingDescription"_s, u"not converted"_s },
                      { u"errorDescription"_s, u"No converter is available for this file."_s },
                      { u"time"_s, 1.234 },
                      { u"transparent"_s, false },
                      { u"status"_s, 3 } },
        QVariantMap { { u"title"_s, u"Notes.doc"_s }, { u"time"_s, 0.0 }, { u"status"_s, 1 } },
    };
    VKTErrorPresentation::presentError(
        app,
        Platform::Error(u"VKTErrorDomain"_s, 262,
                        { { Platform::LocalizedDescriptionKey, u"Could not import document(s)"_s },
                          { VKTConversionSummaryKey, records } }));
    VKTConversionReportWindowController *report
        = VKTErrorPresentation::conversionReportWindowController();
    ASSERT_NE(report, nullptr);
    // A time of 1.234 is shown with two decimals, as 1.23s. A time of 0 gives no line at all, so
    // the second row is its title alone.
    EXPECT_EQ(report->summaryLines(),
              QStringList({ u"Consent form.rtf\nnot converted\nNo converter is available for this "
                            u"file.\nProcessing time: 1.23s"_s,
                            u"Notes.doc"_s }));
    // The rows and the buttons are found by their object names, so renaming them in the window
    // breaks these lookups.
    const auto *rows = report->window()->findChild<QTextEdit *>(u"VKTConversionReportRows"_s);
    ASSERT_NE(rows, nullptr);
    EXPECT_FALSE(rows->toPlainText().contains(u"status"_s)) << rows->toPlainText().toStdString();
    // The first block belongs to the first record, whose status is 3, so it must have the colour
    // of that status.
    EXPECT_EQ(rows->document()->firstBlock().blockFormat().background().color(),
              QColor::fromRgbF(0.985, 0.8, 0.8));
    EXPECT_EQ(VKTConversionReportWindowController::backgroundColorForConversionResultStatus(1),
              QColor::fromRgbF(0.72, 1.0, 0.727));
    // A status without a colour gives no value at all, which differs from white: the row is then
    // drawn without a background.
    EXPECT_EQ(VKTConversionReportWindowController::backgroundColorForConversionResultStatus(5),
              std::nullopt);

    auto *done = report->window()->findChild<QPushButton *>(u"VKTConversionReportDoneButton"_s);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->text(), u"Done"_s);
    ASSERT_TRUE(report->window()->isVisible());
    done->click();
    EXPECT_FALSE(report->window()->isVisible());

    // Shown again, Return closes it too.
    report->showWindow(nullptr);
    // Key events are sent to the widget with the focus, and a window has one only once it is
    // active. Without the wait the Return key could be sent too early.
    ASSERT_TRUE(QTest::qWaitForWindowActive(report->window()));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : report->window(),
                    Qt::Key_Return);
    EXPECT_FALSE(report->window()->isVisible());
}

// The files handed to the desktop's default applications.
class OpenedFiles : public Platform::WorkspaceLauncher
{
public:
    // Takes the place of the desktop's launcher while it lives, so an export under test opens no
    // real application.
    OpenedFiles() { Platform::Workspace::setLauncher(this); }
    ~OpenedFiles() override { Platform::Workspace::setLauncher(nullptr); }
    bool openUrl(const QUrl &url) override
    {
        urls.append(url);
        // Reports success, so the export goes on as if the file had been opened. Starting a
        // process is refused below, because no test here expects one.
        return true;
    }
    bool startDetached(const QString &, const QStringList &) override { return false; }
    QList<QUrl> urls;
};

// Points the temporary folder ($TMPDIR) somewhere else while it lives.
class TemporaryFolder
{
public:
    // The old value alone is not enough: qgetenv returns an empty array both for an unset and for
    // an empty variable, so whether it was set is remembered apart.
    explicit TemporaryFolder(const QString &path)
        : m_previous(qgetenv("TMPDIR"))
        , m_hadPrevious(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", path.toLocal8Bit());
    }
    ~TemporaryFolder()
    {
        // Puts the variable back as it was, or removes it if it was not set. Objects that overlap
        // must go in reverse order, which locals in one scope do.
        if (m_hadPrevious)
            qputenv("TMPDIR", m_previous);
        else
            qunsetenv("TMPDIR");
    }
    // A copy would restore the variable a second time, at the wrong moment.
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

private:
    QByteArray m_previous;
    bool m_hadPrevious;
};

// Returns a marker text instead of failing, so a comparison that goes wrong shows whether the file
// could not be opened, was not RTF or had other text.
QString plainTextOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return u"(unreadable)"_s;
    return Platform::RTF::plainTextFromData(file.readAll()).value_or(u"(not RTF)"_s);
}

// A record with each line a row can show. Its status 3 has a colour, while the status 5 of the
// next record has none.
const QVariantMap fullRecord { { u"title"_s, u"Consent form.rtf"_s },
                               { u"userFacingDescription"_s, u"not converted"_s },
                               { u"errorDescription"_s, u"No converter"_s },
                               { u"time"_s, 1.234 },
                               { u"status"_s, 3 } };
const QVariantMap titleOnlyRecord { { u"title"_s, u"Notes.doc"_s }, { u"status"_s, 5 } };

// A row's text: the bold title, then each further line indented, all on the status colour; a
// status without a colour draws none.
TEST(ConversionReportRows, TheRowTextIsTheTitleInBoldThenIndentedLines)
{
    const Platform::AttributedString text
        = VKTConversionReportWindowController::formatString(fullRecord);
    EXPECT_EQ(text.string(),
              u"Consent form.rtf\nnot converted\nNo converter\nProcessing time: 1.23s"_s);
    // Reads the attribute that applies to the one character at the index, so a check at the start
    // of a line stands for the style of that line.
    const auto fontAt = [&](qint64 index) {
        return text.attribute(Platform::FontAttributeName, index).value<Platform::Font>();
    };
    const auto paragraphAt = [&](qint64 index) {
        return text.attribute(Platform::ParagraphStyleAttributeName, index)
            .value<Platform::ParagraphStyle>();
    };
    EXPECT_TRUE(fontAt(0).isBold());
    EXPECT_EQ(paragraphAt(0).headIndent(), 0);
    // The title has 16 characters and a line break follows it, so this finds index 17, the first
    // character after the title line.
    const qint64 detail = text.string().indexOf(u"not converted"_s);
    EXPECT_FALSE(fontAt(detail).isBold());
    // Both indents are needed: one moves the first line of the paragraph, the other the lines it
    // wraps to. The title paragraph has none.
    EXPECT_EQ(paragraphAt(detail).headIndent(), 14);
    EXPECT_EQ(paragraphAt(detail).firstLineHeadIndent(), 14);
    // The first character, the start of the details and the last character: the colour has to
    // cover the whole row and not just its title.
    for (const qint64 index : { qint64(0), detail, text.length() - 1 })
        EXPECT_EQ(text.attribute(Platform::BackgroundColorAttributeName, index).value<QColor>(),
                  QColor::fromRgbF(0.985, 0.8, 0.8));

    const Platform::AttributedString plain
        = VKTConversionReportWindowController::formatString(titleOnlyRecord);
    EXPECT_EQ(plain.string(), u"Notes.doc"_s);
    // An invalid variant means that the attribute is missing. This is the row without a colour;
    // the record below, which has no status, gets white as a real attribute.
    EXPECT_FALSE(plain.attribute(Platform::BackgroundColorAttributeName, 0).isValid());

    // A record that leaves its status out has a fresh record's status, 0: white.
    const Platform::AttributedString fresh = VKTConversionReportWindowController::formatString(
        QVariantMap { { u"title"_s, u"Memo 4"_s } });
    EXPECT_EQ(fresh.attribute(Platform::BackgroundColorAttributeName, 0).value<QColor>(),
              QColor::fromRgbF(1.0, 1.0, 1.0));
}

// Export writes every row's text as RTF into a new file of the temporary folder, the rows joined
// by line breaks and none after the last, and hands the file to the desktop's default
// application; the Export button does the same. A folder that cannot be written is told in a
// warning sheet on the window, and nothing opens.
TEST_F(ApplicationPresentation, ExportWritesTheRowsAsRichTextAndOpensTheFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Declared after the folder, so the variable is restored before the folder is deleted.
    const TemporaryFolder temporary(folder.path());
    OpenedFiles opened;
    Platform::Application &app = Platform::Application::shared();
    VKTErrorPresentation::presentError(
        app,
        Platform::Error(
            u"VKTErrorDomain"_s, 262,
            { { Platform::LocalizedDescriptionKey, u"Could not import document(s)"_s },
              { VKTConversionSummaryKey, QVariantList { fullRecord, titleOnlyRecord } } }));
    VKTConversionReportWindowController *report
        = VKTErrorPresentation::conversionReportWindowController();
    ASSERT_NE(report, nullptr);

    const QString path = report->exportReport();
    ASSERT_FALSE(path.isEmpty());
    // The expected folder has its symbolic links resolved, because the system's temporary folder
    // may itself be reached through one.
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder.path()).canonicalFilePath());
    EXPECT_TRUE(path.endsWith(u".rtf"_s));
    // One line break separates the two rows and none follows the last, so a reader sees no empty
    // row at the end.
    EXPECT_EQ(
        plainTextOfFile(path),
        u"Consent form.rtf\nnot converted\nNo converter\nProcessing time: 1.23s\nNotes.doc"_s);
    EXPECT_EQ(opened.urls, QList<QUrl> { QUrl::fromLocalFile(path) });

    auto *exportButton
        = report->window()->findChild<QPushButton *>(u"VKTConversionReportExportButton"_s);
    ASSERT_NE(exportButton, nullptr);
    // Replaces the rows on show, so the second file holds only this title. That also proves that
    // the button exports the current rows and not those of the first export.
    report->setReportData(QVariantList { titleOnlyRecord });
    exportButton->click();
    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_NE(opened.urls.at(1).toLocalFile(), path) << "each export is a new file";
    EXPECT_EQ(plainTextOfFile(opened.urls.at(1).toLocalFile()), u"Notes.doc"_s);
    EXPECT_TRUE(alerts.shown.isEmpty());

    // Names a folder inside the temporary one that is never created, so the file cannot be
    // written. When the test ends this object restores the first folder's path, and the object
    // above then restores the original value.
    const TemporaryFolder missing(folder.filePath(u"gone"_s));
    // A failed export returns an empty path instead of the path it could not write.
    EXPECT_TRUE(report->exportReport().isEmpty());
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.at(0).message, u"Could not create conversion error report"_s);
    EXPECT_EQ(alerts.shown.at(0).buttons, QStringList { u"OK"_s });
    EXPECT_EQ(alerts.shown.at(0).window, report->window());
    EXPECT_EQ(opened.urls.size(), 2);
    // Plays the click on OK, so the warning sheet does not remain unanswered when the test ends.
    alerts.sheets.takeFirst()(Platform::Alert::responseForButton(0));
}

TEST_F(ApplicationPresentation, OtherErrorsAreReplacedCountedOnceAndShown)
{
    Platform::Application &app = Platform::Application::shared();
    EXPECT_FALSE(
        VKTErrorPresentation::presentError(app, Platform::Error::make(u"D"_s, 99, u"x"_s)));
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.at(0).message, u"Replaced"_s);
    ASSERT_EQ(errorEvents(), 1);
    // The delegate turned 99 into 98 before the event was sent, so the replaced error is counted
    // and not the one passed in. The code is sent as a string.
    EXPECT_EQ(telemetry->events.at(0).second.value(u"Code"_s), QVariant(u"98"_s));

    // The sheet form: counted before the sheet shows, told when it has gone.
    Platform::Window window;
    std::optional<bool> recovered;
    VKTErrorPresentation::presentError(app, Platform::Error::make(u"D"_s, 5, u"Sheet"_s), &window,
                                       [&](bool did) { recovered = did; });
    // The sheet has been shown but not answered yet, and the second event is already there. Its
    // answer must not add a third.
    EXPECT_EQ(errorEvents(), 2);
    ASSERT_EQ(alerts.sheets.size(), 1);
    EXPECT_EQ(alerts.shown.at(1).window, &window);
    alerts.sheets.takeFirst()(Platform::Alert::responseForButton(0));
    // The callback need not come within the call that ends the sheet, so events are processed
    // until it has been made.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return recovered.has_value(); }));
    EXPECT_EQ(recovered, false);
}

TEST(ErrorSelfPresentation, SecondRecoveryOptionReachesTheAttempterAsIndexOne)
{
    PresentationAlerts alerts;
    // Answers the modal alert with the second button, which is Unlock.
    alerts.modalButton = 1;
    auto attempter = std::make_shared<OptionAttempter>();
    Platform::ViewController accessory;
    auto *accessoryView = new Platform::View;
    accessory.setView(accessoryView);
    // The recovery options become the buttons in the same order, so the index of a button is the
    // index of the option. The accessory controller is passed as a plain QObject pointer inside
    // the error, which does not keep it alive; it has to outlive the presentation.
    const Platform::Error error(
        u"D"_s, 7,
        { { Platform::LocalizedDescriptionKey, u"Locked"_s },
          { Platform::LocalizedRecoveryOptionsErrorKey, QStringList { u"Cancel"_s, u"Unlock"_s } },
          { Platform::RecoveryAttempterErrorKey,
            QVariant::fromValue(Platform::ErrorRecoveryAttempterPtr(attempter)) },
          { VKTErrorPresentation::VKTErrorAccessoryViewControllerKey,
            QVariant::fromValue<QObject *>(&accessory) } });

    // True comes from the attempter: button 1 becomes option 1, the only one for which it reports
    // a recovery.
    EXPECT_TRUE(VKTErrorPresentation::presentError(error));
    EXPECT_EQ(attempter->chosen, QList<int> { 1 });
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.at(0).buttons, QStringList({ u"Cancel"_s, u"Unlock"_s }));
    // The alert gets the controller's view, not the controller itself.
    EXPECT_EQ(alerts.shown.at(0).accessory, accessoryView);

    // As a sheet: the attempter is asked once the sheet ends.
    Platform::Window window;
    std::optional<bool> recovered;
    VKTErrorPresentation::presentModalForWindow(error, &window, [&](bool did) { recovered = did; });
    ASSERT_EQ(alerts.sheets.size(), 1);
    // The first button now, so the attempter is asked for option 0 and reports no recovery. Its
    // list grows from 1 to 1, 0 only after the sheet is answered.
    alerts.sheets.takeFirst()(Platform::Alert::responseForButton(0));
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return recovered.has_value(); }));
    EXPECT_EQ(recovered, false);
    EXPECT_EQ(attempter->chosen, QList<int>({ 1, 0 }));
}

TEST(ErrorSelfPresentation, WithoutOptionsOneOkButtonAndNoRecovery)
{
    PresentationAlerts alerts;
    // Without options there is nobody to ask, so the result is false whatever button is clicked.
    EXPECT_FALSE(VKTErrorPresentation::presentError(Platform::Error::make(u"D"_s, 1, u"No"_s)));
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.at(0).buttons, QStringList { u"OK"_s });
    EXPECT_EQ(alerts.shown.at(0).accessory, nullptr);
}

TEST(ResponderAdditions, SearchFromNothingFindsNothing)
{
    // The search may be started without a responder and then returns null.
    EXPECT_EQ(Platform::Responder::searchForAction(u"undo:"_s, nullptr), nullptr);
}

TEST(WindowAdditions, PointsConvertToTheScreenAndBack)
{
    Platform::Window window;
    window.setGeometry(100, 200, 300, 150);
    // Window points count upwards from the bottom edge, Qt's downwards from the top. In a window
    // 150 high, y 0 is therefore Qt's y 150; with the geometry set above, the point 10, 0 lands on
    // 110, 350 on the screen.
    const Platform::Point onScreen = VKTAdditions::vkt_convertPointToScreen(window, { 10, 0 });
    EXPECT_EQ(onScreen.x, window.mapToGlobal(QPoint(10, 150)).x());
    EXPECT_EQ(onScreen.y, window.mapToGlobal(QPoint(10, 150)).y());
    const Platform::Point back = VKTAdditions::vkt_convertPointFromScreen(window, onScreen);
    // The way back must undo the flip exactly, so 10, 0 comes out again.
    EXPECT_EQ(back.x, 10);
    EXPECT_EQ(back.y, 0);
}

// A stand-in for the current animation grouping, whose completion lifts the pause.
class OrderingAnimationContext : public WZAnimationContext
{
public:
    std::function<void()> completionHandler() const override { return m_handler; }
    void setCompletionHandler(std::function<void()> handler) override
    {
        m_handler = std::move(handler);
    }
    void complete()
    {
        // The handler is taken out before it runs, so it runs at most once and may set a new one
        // meanwhile. Without a handler nothing happens, which is what the cases that do not pause
        // rely on.
        if (auto handler = std::exchange(m_handler, {}))
            handler();
    }

private:
    std::function<void()> m_handler;
};

// Frameless and behavior describe the window, pauses is what is expected when it is shown and
// again when it is hidden.
struct OrderingCase
{
    const char *name;
    bool frameless;
    VKTAdditions::WindowAnimationBehavior behavior;
    bool pauses;
};

class WindowOrdering : public ::testing::TestWithParam<OrderingCase>
{
};

TEST_P(WindowOrdering, PausesDelayedInvocationsOnlyForAnimatedFramedWindows)
{
    const OrderingCase &c = GetParam();
    // Runs for each case, so installing the pause has to bear being called repeatedly in one
    // process.
    VKTAdditions::installOrderingPause();
    auto context = std::make_shared<OrderingAnimationContext>();
    // The lambda holds the context too, so it lives until the provider is replaced at the end.
    WZDelayedInvocationSetAnimationContextProvider([context] { return context; });
    // A pause left over from elsewhere would make the checks below meaningless, so the test stops
    // here if there is one.
    ASSERT_FALSE(WZDelayedInvocationIsPauseActive());

    Platform::Window window;
    // Both properties are set before the window is shown, because showing it is what decides about
    // the pause.
    if (c.frameless)
        window.setWindowFlag(Qt::FramelessWindowHint);
    VKTAdditions::setAnimationBehavior(window, c.behavior);
    window.show();
    EXPECT_EQ(WZDelayedInvocationIsPauseActive(), c.pauses);
    // Ends the animation of the showing. Only when this pause is lifted does the next check tell
    // something about the hiding.
    context->complete();
    window.hide();
    // Hiding a window is an ordering as well and pauses under the same conditions as showing it.
    EXPECT_EQ(WZDelayedInvocationIsPauseActive(), c.pauses);
    context->complete();
    // Drops the provider and with it the context, so later tests do not get this one. The last
    // check makes sure that no pause is left behind, which would hold back their delayed
    // invocations.
    WZDelayedInvocationSetAnimationContextProvider({});
    EXPECT_FALSE(WZDelayedInvocationIsPauseActive());
}

// The framed window with the default animation is the only one that pauses. Each of the other two
// differs from it in a single property, so a failure points to that property.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowOrdering,
    ::testing::Values(
        OrderingCase { "Framed", false, VKTAdditions::WindowAnimationBehavior::Default, true },
        OrderingCase { "Frameless", true, VKTAdditions::WindowAnimationBehavior::Default, false },
        OrderingCase { "NoAnimation", false, VKTAdditions::WindowAnimationBehavior::None, false }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
