// The export accessories over a private application state, with the desktop's default
// applications answered by a fake "xdg-mime" and desktop entries in the sandbox. The limit table
// sits on both sides of 65,536 rows and 256 columns, for each format, with and without Numbers
// as the XLSX editor. The fixed cases follow a user's changes: CSV brings the delimiter and
// moves the check box, the check box title follows the default editor, the one shared setting,
// the text formats that are not offered, and the log line of a chosen text format.

#include "InterfaceUI/Views/Export/VKTExcelExportAccessoryView.h"
#include "InterfaceUI/Views/Export/VKTWordExportAccessoryView.h"
#include "TestSupport/NoSecretService.h"

#include "Externals/WZFoundation/Views/WZValidatedPopUpButton.h"
#include "InterfaceUI/Controls/NSWorkspace+VKTAdditions.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Process/ChildProcess.h"
#include "Platform/Process/ChildProcessLauncher.h"
#include "Platform/System/Keychain.h"
#include "Shell/VKTApplicationState.h"

#include "TestSupport/TavrelTest.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// A child that has written its answer and exited.
class ExportAnsweredChild : public Platform::ChildProcessConnection
{
public:
    // The whole answer is handed over at construction, so there is no stage at which this child is
    // still running.
    explicit ExportAnsweredChild(QByteArray output)
        : m_output(std::move(output))
    { }
    // Returns at once whatever the timeout, because the output is ready and the exit is already
    // reported.
    void waitForActivity(int) override { }
    // The exchange leaves the buffer empty: the first read gets everything and later reads get
    // nothing, so a caller that reads until no data remains comes to an end.
    QByteArray readStandardOutput() override { return std::exchange(m_output, {}); }
    QByteArray readStandardError() override { return {}; }
    bool hasExited() const override { return true; }
    int exitStatus() const override { return 0; }
    bool exitedBySignal() const override { return false; }
    qint64 processIdentifier() const override { return 1; }
    void terminate() override { }

private:
    QByteArray m_output;
};

// "xdg-mime query default <type>" answered from a table of desktop entry IDs by type.
class ExportDefaultsLauncher : public Platform::ChildProcessLauncher
{
public:
    // Every request succeeds and the error argument is left untouched. The program name is not
    // checked, only the arguments are used.
    std::unique_ptr<Platform::ChildProcessConnection>
    launch(const Platform::ChildProcessRequest &request, Platform::Error *) override
    {
        // Joined into one string, so that a test can count the questions about a type by filtering
        // on the type's text.
        queries.append(request.arguments.join(u' '));
        // The type is the third argument, after "query" and "default". With fewer arguments
        // value() gives an empty string instead of failing.
        const QString type = request.arguments.value(2);
        // A type without an entry is answered by a bare newline, which stands for a desktop that
        // has no default application for it.
        return std::make_unique<ExportAnsweredChild>(entries.value(type).toUtf8() + "\n");
    }
    QMap<QString, QString> entries;
    QStringList queries;
};

// These strings are the keys of the launcher's table and must equal the types the views ask for. A
// mismatch would look like a type without a default application.
const QString xlsxType = u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s;
const QString odsType = u"application/vnd.oasis.opendocument.spreadsheet"_s;
const QString docxType
    = u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s;

class ExportAccessory : public ::testing::Test
{
protected:
    // Names found by an earlier test are forgotten here, before a test builds a view. Otherwise a
    // remembered name could answer in place of this test's table.
    void SetUp() override
    {
        Platform::ChildProcess::setLauncher(&launcher);
        VKTAdditions::forgetDefaultEditorNames();
        applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        QDir().mkpath(applications);
    }
    // Undoes what outlives the fixture: the entry files, the remembered names and the launcher
    // pointer. The launcher is a member and dies with the fixture, so the pointer must be cleared
    // first.
    void TearDown() override
    {
        for (const QString &entry : std::as_const(written))
            QFile::remove(applications + u'/' + entry);
        VKTAdditions::forgetDefaultEditorNames();
        Platform::ChildProcess::setLauncher(nullptr);
    }

    // Registers an application named \a name as the default for \a type.
    void registerDefault(const QString &type, const QString &entry, const QString &name)
    {
        // The file object is local, so the entry is flushed and closed when this function returns,
        // before the test builds a view that may read it.
        QFile file(applications + u'/' + entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The German name comes before the plain one, so a reader that took the first key
        // beginning with "Name" would return "Zahlen" and fail the tests that expect the plain
        // name.
        file.write(
            u"[Desktop Entry]\nType=Application\nName[de]=Zahlen\nName=%1\nExec=x\n"_s.arg(name)
                .toUtf8());
        written.append(entry);
        launcher.entries.insert(type, entry);
    }

    // Chooses the item tagged \a tag as a user would.
    static void choose(WZValidatedPopUpButton *button, qint64 tag)
    {
        // Items are found by tag because tag and position can differ: in the text format pop-up,
        // tag 3 sits at index 2.
        const int index = button->findData(QVariant::fromValue(tag));
        ASSERT_GE(index, 0);
        // Changing the index from code does not emit activated, which Qt keeps for choices made by
        // the user. The signal is therefore emitted by hand on the next line.
        button->setCurrentIndex(index);
        button->activated(index);
    }

    // Order matters from here on: the settings file lies in this folder, and the state is built
    // from the defaults and the keychain. Members are destroyed in reverse, so the state goes
    // before what it was given.
    QTemporaryDir folder;
    Platform::UserDefaults defaults { folder.filePath(u"defaults.ini"_s) };
    Platform::Keychain keychain { std::make_unique<TavrelTest::NoSecretService>() };
    VKTApplicationState state { defaults, keychain };
    ExportDefaultsLauncher launcher;
    QString applications;
    QStringList written;
};

struct LimitCase
{
    // Becomes the suffix of the test name, so it may hold only letters, digits and underscores.
    const char *name;
    // The tag of the table format: 0 is XLSX, 1 is CSV and 2 is ODS.
    quint64 format;
    quint64 rows;
    quint64 columns;
    bool numbers; // Numbers is the default XLSX editor
    bool warns;
};

class ExportLimits : public ExportAccessory, public ::testing::WithParamInterface<LimitCase>
{
};

TEST_P(ExportLimits, warnOnlyForXLSXInNumbersBeyondTheLimits)
{
    const LimitCase &c = GetParam();
    if (c.numbers)
        registerDefault(xlsxType, u"tavrel-test-numbers.desktop"_s, u"Numbers"_s);
    else
        registerDefault(xlsxType, u"tavrel-test-calc.desktop"_s, u"Calc"_s);
    // The format is stored before the view exists, so the view has to pick it up while it is being
    // built.
    state.setExcelExportFormat(c.format);
    VKTExcelExportAccessoryView view(Platform::Rect(0, 0, 480, 120), nullptr, &state);
    view.setNumberOfRows(c.rows);
    view.setNumberOfColumns(c.columns);
    // The view is never shown, so isVisible() would be false for every label. isHidden() reports
    // the label's own state instead.
    EXPECT_EQ(!view.warnLabel()->isHidden(), c.warns);
}

// The limits themselves are still allowed: 65536 by 256 stays silent, while 65537 rows or 257
// columns alone is enough to warn. The next three cases exceed both limits and change only the
// editor or the format.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportLimits,
    ::testing::Values(LimitCase { "AtTheLimits", 0, 65536, 256, true, false },
                      LimitCase { "OneRowMore", 0, 65537, 256, true, true },
                      LimitCase { "OneColumnMore", 0, 65536, 257, true, true },
                      LimitCase { "OtherEditor", 0, 65537, 257, false, false },
                      LimitCase { "CSVNeverWarns", 1, 65537, 257, true, false },
                      LimitCase { "ODSNeverWarns", 2, 65537, 257, true, false },
                      LimitCase { "EmptyTable", 0, 0, 0, true, false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ExportAccessory, ChoosingCSVShowsTheDelimiterAndHidesTheWarning)
{
    registerDefault(xlsxType, u"tavrel-test-numbers.desktop"_s, u"Numbers"_s);
    // Set while the format is still XLSX, so the pop-up must carry the stored delimiter even when
    // it is hidden.
    state.setExcelExportDelimiter(u';');
    VKTExcelExportAccessoryView view(Platform::Rect(0, 0, 480, 120), nullptr, &state);
    int changes = 0;
    view.setOnChange([&](VKTExcelExportAccessoryView &) { ++changes; });
    view.setNumberOfRows(70000);
    ASSERT_FALSE(view.warnLabel()->isHidden());
    EXPECT_TRUE(view.delimiterButton()->isHidden());
    EXPECT_EQ(view.openButtonConstraint().item, view.formatButton());
    EXPECT_EQ(view.delimiterButton()->currentText(), u";"_s);
    // Kept as the reference for the check box position without a delimiter row.
    const int underFormat = view.openButton()->geometry().top();
    // QRect's bottom() is top plus height minus 1, so adding 1 gives the real edge and 10 is the
    // gap below it.
    EXPECT_EQ(underFormat, view.formatButton()->geometry().bottom() + 1 + 10);

    choose(view.formatButton(), 1);
    EXPECT_EQ(state.excelExportFormat(), 1u);
    EXPECT_FALSE(view.delimiterButton()->isHidden());
    EXPECT_FALSE(view.delimiterLabel()->isHidden());
    EXPECT_TRUE(view.warnLabel()->isHidden());
    EXPECT_EQ(view.openButtonConstraint().item, view.delimiterButton());
    EXPECT_EQ(view.openButton()->geometry().top(),
              view.delimiterButton()->geometry().bottom() + 1 + 10);
    EXPECT_GT(view.openButton()->geometry().top(), underFormat);
    // Both pop-ups begin 8 points after their right-aligned labels and share a centre line.
    for (const QWidget *popUp : { static_cast<QWidget *>(view.formatButton()),
                                  static_cast<QWidget *>(view.delimiterButton()) })
        EXPECT_EQ(popUp->geometry().left(), view.delimiterLabel()->geometry().right() + 1 + 8);
    EXPECT_EQ(view.delimiterLabel()->geometry().right(), view.formatLabel()->geometry().right());
    EXPECT_EQ(view.delimiterButton()->geometry().center().x(),
              view.formatButton()->geometry().center().x());

    // Tag 9 is the character code of the tab.
    choose(view.delimiterButton(), 9);
    EXPECT_EQ(state.excelExportDelimiter(), u'\t');

    // The row count is not set again: the view must still hold 70000 for the warning to return
    // with XLSX.
    choose(view.formatButton(), 0);
    EXPECT_TRUE(view.delimiterButton()->isHidden());
    EXPECT_EQ(view.openButton()->geometry().top(), underFormat);
    EXPECT_FALSE(view.warnLabel()->isHidden());
    // One call for each of the three choices, CSV, tab and XLSX. Setting the number of rows does
    // not count as a change.
    EXPECT_EQ(changes, 3);
}

TEST_F(ExportAccessory, TheCheckBoxNamesTheDefaultEditor)
{
    registerDefault(odsType, u"tavrel-test-calc.desktop"_s, u"LibreOffice Calc"_s);
    registerDefault(docxType, u"tavrel-test-writer.desktop"_s, u"LibreOffice Writer"_s);
    VKTExcelExportAccessoryView table(Platform::Rect(0, 0, 480, 120), nullptr, &state);
    EXPECT_EQ(table.openButtonTitleForFormat(2), u"Open in LibreOffice Calc"_s);
    // No XLSX default is registered in this test, so the title falls back to the general wording.
    EXPECT_EQ(table.openButtonTitleForFormat(0), u"Open after saving"_s) << "no application";
    EXPECT_EQ(table.openButtonTitleForFormat(7), u"Open after saving"_s) << "no extension";
    EXPECT_EQ(table.openButton()->text(), u"Open after saving"_s);
    choose(table.formatButton(), 2);
    EXPECT_EQ(table.openButton()->text(), u"Open in LibreOffice Calc"_s);

    VKTWordExportAccessoryView report(Platform::Rect(0, 0, 480, 80), nullptr, &state);
    EXPECT_EQ(report.openButtonTitleForFormat(1), u"Open in LibreOffice Writer"_s);
    // Counted after the ODS title has been built, so that asking for it again must leave the
    // number as it is.
    const int odsQueries = int(launcher.queries.filter(odsType).size());
    table.openButtonTitleForFormat(2);
    EXPECT_EQ(launcher.queries.filter(odsType).size(), odsQueries) << "asked once per type";
}

TEST_F(ExportAccessory, BothViewsShareTheOpenSetting)
{
    VKTExcelExportAccessoryView table(Platform::Rect(0, 0, 480, 120), nullptr, &state);
    VKTWordExportAccessoryView report(Platform::Rect(0, 0, 480, 80), nullptr, &state);
    EXPECT_FALSE(report.openButton()->isChecked());
    // click() toggles the box and emits its signals as a mouse click would. The other view already
    // exists and must follow through the shared state.
    table.openButton()->click();
    EXPECT_TRUE(state.openExternally());
    EXPECT_TRUE(report.openButton()->isChecked());

    VKTWordExportAccessoryView later(Platform::Rect(0, 0, 480, 80), nullptr, &state);
    EXPECT_TRUE(later.openButton()->isChecked()) << "the next export starts with the choice";
}

// A stored PDF (2) or HTML (4) would name an ".odt" file while the converter writes that
// format: any format not offered reads as ODT and is stored so.
TEST_F(ExportAccessory, TextFormatsNotOfferedReadAsODT)
{
    for (const quint64 stored : { 2u, 4u, 17u }) {
        // Stored before the view is built, which covers correction at construction. The second
        // store below covers correction while the view is alive.
        state.setWordExportFormat(stored);
        VKTWordExportAccessoryView report(Platform::Rect(0, 0, 480, 80), nullptr, &state);
        EXPECT_EQ(report.formatButton()->count(), 3);
        EXPECT_EQ(report.format(), 3u) << stored;
        EXPECT_EQ(state.wordExportFormat(), 3u) << stored;
        EXPECT_EQ(report.formatButton()->currentIndex(), 2) << stored;
        // Moves the selection away from ODT first. Without this step the last checks would pass
        // even if the live view ignored the new value.
        state.setWordExportFormat(1);
        EXPECT_EQ(report.formatButton()->currentIndex(), 1);
        state.setWordExportFormat(stored);
        EXPECT_EQ(report.format(), 3u);
        EXPECT_EQ(state.wordExportFormat(), 3u);
        EXPECT_EQ(report.formatButton()->currentIndex(), 2);
    }
}

TEST_F(ExportAccessory, ChoosingATextFormatLogsIt)
{
    VKTWordExportAccessoryView report(Platform::Rect(0, 0, 480, 80), nullptr, &state);
    int changes = 0;
    report.setOnChange([&](VKTWordExportAccessoryView &) { ++changes; });
    // Created after the view, so lines logged during its construction are not among those
    // examined.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    choose(report.formatButton(), 3);
    EXPECT_EQ(state.wordExportFormat(), 3u);
    EXPECT_EQ(changes, 1);
    QStringList messages;
    for (const auto &line : sink.lines())
        messages.append(line.message);
    // Looks for one whole message equal to this text. Other lines may be logged as well, and they
    // are printed if the check fails.
    EXPECT_TRUE(messages.contains(u"Set format to 3"_s)) << messages.join(u'|').toStdString();
}

} // namespace
