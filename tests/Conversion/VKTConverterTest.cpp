// The converter bridge against a scripted fake child: the argument forms of every request, line
// assembly from raw output (pieces cut anywhere, a last reply without a line feed), the child's
// environment, standard input and process group, the request folder's result check, the
// cancellation link from another thread, the time limit, the version request and the font-cache
// wait. Then the importer base: replies to states, errors and result files as a table, the copy
// of the input, the password prompt and its runs, the encodings.

#include "Conversion/VKTConverter.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTConverterImporter.h"
#include "Conversion/VKTConverterPasswordPrompting.h"
#include "Conversion/VKTDocumentExporter.h"
#include "Conversion/VKTFontCacheTaskHolding.h"
#include "Conversion/VKTRTFConverter.h"
#include "Conversion/VKTSpreadSheetImporter.h"
#include "Conversion/VKTWordWriter.h"
#include "Conversion/VKTXLSWriter.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/TemporaryFile.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Process/ChildProcess.h"
#include "Shell/VKTConstants.h"

#include "TestSupport/TavrelTest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// --- A scripted child ---

struct ChildScript
{
    // Each call of waitForActivity() moves one piece from the front to the connection's buffer. A
    // reply cut in two here, such as "ret" and "urn: 0\n", therefore reaches the bridge in two
    // reads.
    std::deque<QByteArray> output; // one piece per read
    // When false, the child counts as ended as soon as its last piece has been fetched by a wait.
    // A default script, with no pieces and no hang, is a child that says nothing and is already
    // over at the first look.
    bool hangs = false; // runs until terminated (or released)
    // Called on the thread that waits, before the first piece is handed over, so a test can act at
    // a moment when the child is surely running and the bridge can already reach it.
    std::function<void()> onFirstWait;
};

// What the launcher and its connections share. It lives in the launcher, because a connection is
// gone once its run ends while the tests read the counts afterwards. The mutex covers the
// requests, the termination count and each connection's terminated flag, since a cancel may arrive
// from another thread.
struct ScriptRecord
{
    std::mutex mutex;
    std::vector<ChildProcessRequest> requests;
    int terminations = 0;
    // Lets a hanging child end by itself, without a termination being counted. It is atomic
    // because an observer sets it without taking the mutex. It stays set for the rest of the test,
    // so a later hanging script of the same launcher would count as ended at once.
    std::atomic_bool released { false };
};

// A child process played from a script: wait fetches a piece, read hands it over, and hasExited()
// turns true when the pieces are used up and nothing keeps the child alive. No real process or
// pipe is involved, so what a read returns depends on the script alone and not on timing.
class ScriptedConnection : public ChildProcessConnection
{
public:
    // The record is borrowed and must outlive the connection. The launcher owns it, and the
    // fixture keeps the launcher until after the test body.
    ScriptedConnection(ChildScript script, ScriptRecord *record)
        : m_script(std::move(script))
        , m_record(record)
    { }
    // The time-out is ignored and the call returns at once, also when there is nothing to fetch.
    // With a hanging script the bridge thus goes round its loop without sleeping until a cancel, a
    // release or its time limit ends the run.
    void waitForActivity(int) override
    {
        if (m_script.onFirstWait) {
            // The callback is moved out before it is called, which leaves the member empty and
            // makes it run a single time even though the wait is repeated for every piece.
            auto once = std::exchange(m_script.onFirstWait, {});
            once();
        }
        if (!m_script.output.empty()) {
            // Appended, not assigned: two waits in a row without a read between them lose nothing,
            // and the next read returns both pieces together.
            m_current += m_script.output.front();
            m_script.output.pop_front();
        }
    }
    // Hands over what the waits have gathered and empties the buffer. A second read without a new
    // wait gives an empty array.
    QByteArray readStandardOutput() override { return std::exchange(m_current, {}); }
    QByteArray readStandardError() override { return {}; }
    // The child is not over while pieces are left, even after a termination. After the wait that
    // fetched the last piece it can be over with that piece still unread, so a reader has to read
    // once more after the exit or it misses the final replies.
    bool hasExited() const override
    {
        if (!m_script.output.empty())
            return false;
        if (!m_script.hangs)
            return true;
        // terminate() may run on a cancelling thread while the bridge's thread asks here, so the
        // flag is read under the same lock that sets it.
        std::lock_guard locker(m_record->mutex);
        return m_terminated || m_record->released;
    }
    // The status is 0 even for a terminated child. The failures in these tests therefore come from
    // the replies, a cancel or the time limit, and not from an exit status.
    int exitStatus() const override { return 0; }
    bool exitedBySignal() const override { return m_terminated; }
    qint64 processIdentifier() const override { return 77; }
    void terminate() override
    {
        // Every call is counted, also a repeated one. The tests that expect exactly 1 thereby also
        // hold the bridge to ending a child a single time.
        std::lock_guard locker(m_record->mutex);
        ++m_record->terminations;
        m_terminated = true;
    }

private:
    ChildScript m_script;
    ScriptRecord *m_record;
    QByteArray m_current;
    bool m_terminated = false;
};

// Stands in for the real process start. A test fills in the scripts before the run and reads the
// recorded requests after it. The connections it returns point into its record, so it has to
// outlive them.
class ScriptedLauncher : public ChildProcessLauncher
{
public:
    std::unique_ptr<ChildProcessConnection> launch(const ChildProcessRequest &request,
                                                   Error *error) override
    {
        std::lock_guard locker(record.mutex);
        // Recorded before the failure check, so a start that fails counts as a request too. That
        // is how tests see that a start was tried although no child came of it.
        record.requests.push_back(request);
        if (fails) {
            // The same error a system gives for a program file that is not there. The null result
            // tells the bridge that no child exists.
            setError(error, Error(CocoaErrorDomain, FileNoSuchFileError));
            return nullptr;
        }
        // With no script left, the child gets the default one: no output and an immediate end.
        // Tests that look only at the request need not write a script.
        ChildScript script = scripts.empty() ? ChildScript() : scripts.front();
        if (!scripts.empty())
            scripts.pop_front();
        // Replaces the script taken from the queue, which is used up all the same. The function
        // runs with the record's mutex held, and that mutex is not recursive: it must not call
        // requests() or terminate a scripted connection, or it locks up.
        if (scriptFor)
            script = scriptFor(request);
        return std::make_unique<ScriptedConnection>(std::move(script), &record);
    }
    // Returns a copy made under the lock, so a caller can keep and walk through it while further
    // children start.
    std::vector<ChildProcessRequest> requests()
    {
        std::lock_guard locker(record.mutex);
        return record.requests;
    }
    ScriptRecord record;
    std::deque<ChildScript> scripts;
    // When set, makes each run's script from its request (after \a scripts).
    std::function<ChildScript(const ChildProcessRequest &)> scriptFor;
    // Holds for every start until it is set back, not just for the next one.
    bool fails = false;
};

// A bridge whose replies are the complete lines, and whose "return:" and "max:" replies set
// the state as a handler does.
class LineReadingConverter : public VKTConverter
{
public:
    using VKTConverter::completeLines;
    using VKTConverter::launchAndWait;
    using VKTConverter::prepareChild;
    using VKTConverter::preparedTimeLimitMilliseconds;
    using VKTConverter::rest;
    using VKTConverter::runTimedOut;
    using VKTConverter::setDefaultTimeLimitMilliseconds;
    using VKTConverter::setVersionRequestTimeLimitMilliseconds;
    using VKTConverter::startObservationOfProgressMonitor;
    using VKTConverter::stopObservationOfProgressMonitor;
    using VKTConverter::waitForFontCache;

    // Complete replies without their line feed, in order of arrival, gathered over all runs of
    // this object.
    QStringList lines;
    // The decoded output as it came in, with line feeds and with an unfinished last line, which
    // never shows up in the list of lines.
    QString text;

    // Called with whatever a read brought, which may be half a line or several. completeLines()
    // keeps the unfinished end for the next call. For the pieces "ret" and "urn: 0\n" the first
    // call yields no line, the second yields "return: 0", whose value " 0" reads as 0 and sets the
    // finished state.
    void processOutput(const QString &output) override
    {
        text += output;
        for (const QString &line : completeLines(output)) {
            lines << line;
            // A cancel on another thread changes the same state, so it is written under the
            // bridge's lock. The lock is taken anew for each line and not held while the output is
            // cut into lines.
            QMutexLocker locker(&stateLock());
            if (const auto value = markerValue(line, u"return:"_s);
                value && numberValue(*value) == 0)
                m_documentState = DocumentStateFinished;
            else if (const auto max = markerValue(line, u"max:"_s))
                m_unitsToFinish = quint64(numberValue(*max));
        }
    }
};

// Gives the part before the first equals sign of each entry, so "LANG=C.UTF-8" becomes "LANG".
// Sorting makes the comparison independent of the order in which the bridge lists its variables.
QStringList environmentNames(const QStringList &environment)
{
    QStringList result;
    for (const QString &entry : environment)
        result << entry.section(u'=', 0, 0);
    result.sort();
    return result;
}

// The equals sign belongs to the compared prefix, so asking for "HOME" does not match an entry
// such as "HOMEDIR=/x". The first match wins. A missing name gives a null string, which compares
// equal to the empty value of a present one; environmentNames() tells those two apart.
QString environmentValue(const QStringList &environment, const QString &name)
{
    for (const QString &entry : environment) {
        if (entry.startsWith(name + u'='))
            return entry.mid(name.size() + 1);
    }
    return {};
}

// Puts the scripted launcher in place of the real one for the whole process and takes it out
// again. A test built on this fixture starts no real program, and each test gets a fresh launcher
// with an empty record.
class VKTConverterTest : public ::testing::Test
{
protected:
    void SetUp() override { ChildProcess::setLauncher(&launcher); }
    void TearDown() override
    {
        // Taken out before the fixture, and with it the launcher, is destroyed. The user defaults
        // are shared by the whole process, so the settings a test may have made are removed here
        // too; otherwise a time limit of one second would follow into the next tests.
        ChildProcess::setLauncher(nullptr);
        UserDefaults::standardUserDefaults().removeObjectForKey(VKTMonoLoggingDefaultsKey);
        UserDefaults::standardUserDefaults().removeObjectForKey(VKTConverterTimeLimitDefaultsKey);
        UserDefaults::standardUserDefaults().removeObjectForKey(
            VKTConverterOfficeIdleTimeDefaultsKey);
    }
    ScriptedLauncher launcher;
};

// --- Argument forms ---

struct ArgumentCase
{
    // Becomes the last part of the test's name. GoogleTest accepts only letters, digits and
    // underscores there and needs the names within one table to be unique.
    const char *name;
    // The result of the call under test, already built when the case is made. The test body itself
    // only compares the two lists, so order and count of the arguments matter.
    QStringList arguments;
    QStringList expected;
};

class VKTConverterArguments : public ::testing::TestWithParam<ArgumentCase>
{
};

TEST_P(VKTConverterArguments, HaveTheirForm)
{
    EXPECT_EQ(GetParam().arguments, GetParam().expected);
}

// These three close every import request, in this order, after the mode and its options.
const QString importTail1 = u"originalFile='a.xlsx'"_s;
const QString importTail2 = u"application='MacOS'"_s;
const QString importTail3 = u"applicationVersion='1.2'"_s;

// Fills in the paths and names that stay the same and leaves open the four things that change the
// form. QChar(0) stands for no separator, and an empty mode or encoding leaves that argument out
// altogether instead of passing an empty one.
QStringList importRequest(const QString &mode, QChar separator, const QString &encoding = {},
                          bool password = false)
{
    return VKTConverter::importArguments(u"/r/in.xlsx"_s, u"/r"_s, u"/logs"_s, mode, separator,
                                         encoding, password, u"a.xlsx"_s, u"1.2"_s);
}

// Import requests run: input, request folder, log path, mode, encoding, password mark, then the
// three closing arguments. A separator is added to the mode for semicolon and comma only; a tab
// leaves the mode bare. Targets of sheets and reports are percent-encoded as UTF-8, because they
// stand between single quotes: "O'Brien" becomes "O%27Brien" and "ä" becomes "%C3%A4", while ";"
// stays. The HTML-to-DOCX target goes as it is. An unknown format number gives no format argument
// and just the two paths.
INSTANTIATE_TEST_SUITE_P(
    Requests, VKTConverterArguments,
    ::testing::Values(
        ArgumentCase { "OfficeWithoutMode",
                       importRequest({}, QChar(0)),
                       { u"/r/in.xlsx"_s, u"/r"_s, u"logpath='/logs'"_s, importTail1, importTail2,
                         importTail3 } },
        ArgumentCase { "ModeAlone",
                       importRequest(u"importExcel"_s, QChar(0)),
                       { u"/r/in.xlsx"_s, u"/r"_s, u"logpath='/logs'"_s, u"importExcel"_s,
                         importTail1, importTail2, importTail3 } },
        ArgumentCase { "SemicolonSeparator",
                       importRequest(u"importExcel"_s, u';'),
                       { u"/r/in.xlsx"_s, u"/r"_s, u"logpath='/logs'"_s, u"importExcel=;"_s,
                         importTail1, importTail2, importTail3 } },
        ArgumentCase { "CommaSeparator",
                       importRequest(u"survey"_s, u','),
                       { u"/r/in.xlsx"_s, u"/r"_s, u"logpath='/logs'"_s, u"survey=,"_s, importTail1,
                         importTail2, importTail3 } },
        ArgumentCase { "OtherSeparatorGivesTheModeAlone",
                       importRequest(u"importCodeBook"_s, u'\t'),
                       { u"/r/in.xlsx"_s, u"/r"_s, u"logpath='/logs'"_s, u"importCodeBook"_s,
                         importTail1, importTail2, importTail3 } },
        ArgumentCase { "EncodingAndPasswordOnStandardInput",
                       importRequest(u"transcriptF4"_s, QChar(0), u"encoding=65001"_s, true),
                       { u"/r/in.xlsx"_s, u"/r"_s, u"logpath='/logs'"_s, u"transcriptF4"_s,
                         u"encoding=65001"_s, u"password=-"_s, importTail1, importTail2,
                         importTail3 } },
        ArgumentCase {
            "ExcelTargetEncoded",
            VKTConverter::spreadsheetArguments(u"/r/w.xml"_s, u"/r"_s, 0,
                                               u"/t/O'Brien report.xlsx"_s, u' '),
            { u"/r/w.xml"_s, u"/r"_s, u"writeExcelXML='/t/O%27Brien%20report.xlsx'"_s } },
        ArgumentCase {
            "CSVWithTabDelimiter",
            VKTConverter::spreadsheetArguments(u"/r/w.xml"_s, u"/r"_s, 1, u"/t/a.csv"_s, u'\t'),
            { u"/r/w.xml"_s, u"/r"_s, u"writeCSV='/t/a.csv'"_s, u"delimiter=\t"_s } },
        ArgumentCase {
            "OpenOfficeSheet",
            VKTConverter::spreadsheetArguments(u"/r/w.xml"_s, u"/r"_s, 2, u"/t/ä.ods"_s, u' '),
            { u"/r/w.xml"_s, u"/r"_s, u"writeOpenOffice='/t/%C3%A4.ods'"_s } },
        ArgumentCase {
            "SheetFormat3HasNoFormatArgument",
            VKTConverter::spreadsheetArguments(u"/r/w.xml"_s, u"/r"_s, 3, u"/t/a.xlsx"_s, u' '),
            { u"/r/w.xml"_s, u"/r"_s } },
        ArgumentCase { "ReportPDF",
                       VKTConverter::reportArguments(u"/r/rep.xhtml"_s, u"/r"_s, 2,
                                                     u"/t/O'Brien report.pdf"_s),
                       { u"/r/rep.xhtml"_s, u"/r"_s, u"exportPDF='/t/O%27Brien%20report.pdf'"_s } },
        ArgumentCase {
            "ReportHTML",
            VKTConverter::reportArguments(u"/r/rep.xhtml"_s, u"/r"_s, 4, u"/t/a;b.html"_s),
            { u"/r/rep.xhtml"_s, u"/r"_s, u"exportHTML='/t/a;b.html'"_s } },
        ArgumentCase { "ReportFormat5HasNoFormatArgument",
                       VKTConverter::reportArguments(u"/r/rep.xhtml"_s, u"/r"_s, 5, u"/t/a.doc"_s),
                       { u"/r/rep.xhtml"_s, u"/r"_s } },
        ArgumentCase {
            "HTMLToDocxTargetRaw",
            VKTConverter::htmlToDocxArguments(u"/r/d.html"_s, u"/r"_s, u"/t/O'Brien report.docx"_s),
            { u"/r/d.html"_s, u"/r"_s, u"convertHTMLTo='/t/O'Brien report.docx'"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

// --- Reading replies ---

TEST(VKTConverterReplies, NumbersAndPathsReadAsTheProtocolSays)
{
    // Reading skips leading blanks, takes one sign and then digits up to the first other
    // character: "+3 units" is 3 and "\t 0007" is 7. Without a digit at that place the value is 0,
    // as for "x12" and for "- 4", where a blank follows the sign. Too many digits stop at the
    // largest value instead of wrapping round. A value of 0 is therefore no proof that a number
    // was there.
    const std::vector<std::pair<QString, qint64>> numbers {
        { u" 12"_s, 12 },    { u"-1"_s, -1 }, { u"+3 units"_s, 3 },
        { u"x12"_s, 0 },     { u""_s, 0 },    { u"99999999999999999999"_s, LLONG_MAX },
        { u"\t 0007"_s, 7 }, { u"- 4"_s, 0 },
    };
    for (const auto &[text, number] : numbers)
        EXPECT_EQ(VKTConverter::numberValue(text), number) << text.toStdString();

    EXPECT_EQ(VKTConverter::decodedPath(u"%2Ftmp%2Fa%20b.html"_s), u"/tmp/a b.html"_s);
    // The blank behind the path is removed before decoding, so a child that ends its reply with a
    // space still names the right file. A space inside a path has to come as %20.
    EXPECT_EQ(VKTConverter::decodedPath(u"/tmp/%C3%A4.html "_s), u"/tmp/ä.html"_s);
    // An unreadable path gives no value at all rather than a half-decoded one: a percent sign
    // without two hexadecimal digits, bytes that form no UTF-8, or a zero byte, at which system
    // calls would cut the path short and open another file.
    EXPECT_FALSE(VKTConverter::decodedPath(u"/tmp/%zz"_s));
    EXPECT_FALSE(VKTConverter::decodedPath(u"/tmp/%2"_s));
    EXPECT_FALSE(VKTConverter::decodedPath(u"/tmp/%FF"_s)); // no UTF-8
    EXPECT_FALSE(VKTConverter::decodedPath(u"/tmp/a%00b"_s));
    // The marker may stand anywhere in the line and the value is what follows it. Handlers that
    // care where it stands use the position, which is 9 in the next example because "warning: "
    // has nine characters.
    EXPECT_EQ(VKTConverter::markerValue(u"x done:1"_s, u"done:"_s), u"1"_s);
    EXPECT_EQ(VKTConverter::markerPosition(u"warning: url:%2F"_s, u"url:"_s), 9);
}

struct LinesCase
{
    const char *name;
    // What completeLines() receives, one call for each element.
    std::vector<QString> pieces;
    QStringList lines;
    // The unfinished end that is still held after the last piece.
    QString rest;
};

class VKTConverterLines : public ::testing::TestWithParam<LinesCase>
{
};

TEST_P(VKTConverterLines, AreAssembledFromPieces)
{
    // One converter for all the pieces of a case, since the unfinished line is carried over inside
    // it from call to call.
    LineReadingConverter converter;
    QStringList lines;
    for (const QString &piece : GetParam().pieces)
        lines << converter.completeLines(piece);
    EXPECT_EQ(lines, GetParam().lines);
    EXPECT_EQ(converter.rest(), GetParam().rest);
}

// Traced for the first case: "do" gives no line and is held; "ne: 1\nma" completes "done: 1" and
// holds "ma"; "x: 3\n" completes "max: 3" and leaves nothing. A carriage return before the line
// feed is dropped, and an empty line counts as a line. A line that grows beyond the limit is
// thrown away up to its line feed, including the "cc" that arrives later, and the line after it is
// read as usual.
INSTANTIATE_TEST_SUITE_P(Cases, VKTConverterLines,
                         ::testing::Values(LinesCase { "SplitAcrossPieces",
                                                       { u"do"_s, u"ne: 1\nma"_s, u"x: 3\n"_s },
                                                       { u"done: 1"_s, u"max: 3"_s },
                                                       {} },
                                           LinesCase { "CarriageReturnsAndEmptyLines",
                                                       { u"url:a\r\n\nreturn: 0\r\n"_s },
                                                       { u"url:a"_s, u""_s, u"return: 0"_s },
                                                       {} },
                                           LinesCase { "LastReplyWithoutLineFeedStaysRest",
                                                       { u"done: 1\nreturn: 0"_s },
                                                       { u"done: 1"_s },
                                                       u"return: 0"_s },
                                           LinesCase {
                                               "OverlongLineDropped",
                                               { u"a"_s.repeated(VKTConverter::MaximumLineBytes),
                                                 u"bb"_s, u"cc\nreturn: 0\n"_s },
                                               { u"return: 0"_s },
                                               {} }),
                         [](const auto &info) { return std::string(info.param.name); });

// --- The run ---

TEST_F(VKTConverterTest, EnvironmentHoldsExactlyTheNamedEntries)
{
    // Runs with the logging default off and on, since that is the one setting that adds a variable
    // to the environment.
    for (const bool monoLogging : { false, true }) {
        SCOPED_TRACE(monoLogging);
        UserDefaults::standardUserDefaults().setBool(monoLogging, VKTMonoLoggingDefaultsKey);
        LineReadingConverter converter;
        ASSERT_TRUE(converter.beginRequest());
        // Comes before every launch: it readies the converter for one run, including the time
        // limit that applies to it. beginRequest() has made the folder whose path goes into the
        // arguments.
        converter.prepareChild();
        // True means that the child was started and has ended. It does not say that the conversion
        // worked: the scripted child here gives no reply at all, and cancelled or timed-out runs
        // return true as well.
        ASSERT_TRUE(converter.launchAndWait({ u"/in.docx"_s, converter.requestFolderPath() }));
        const ChildProcessRequest request = launcher.requests().back();
        QStringList expected {
            u"FONTCONFIG_FILE"_s,         u"HOME"_s,          u"LANG"_s, u"PATH"_s, u"TMPDIR"_s,
            u"VKT_OFFICE_IDLE_SECONDS"_s, u"XDG_CACHE_HOME"_s
        };
        if (monoLogging)
            expected << u"MONO_LOG_LEVEL"_s;
        expected.sort();
        // The whole list is compared, not just searched. A variable passed on from the parent's
        // own environment would make this fail, as would a missing one.
        EXPECT_EQ(environmentNames(request.environment), expected);
        EXPECT_EQ(environmentValue(request.environment, u"LANG"_s), u"C.UTF-8"_s);
        // The child's temporary files go into the request folder, so they disappear together with
        // it when the request ends.
        EXPECT_EQ(environmentValue(request.environment, u"TMPDIR"_s),
                  converter.requestFolderPath());
        EXPECT_EQ(request.workingDirectory, converter.requestFolderPath());
        const QString cache = environmentValue(request.environment, u"XDG_CACHE_HOME"_s);
        EXPECT_EQ(cache, VKTConverter::fontCacheFolderPath());
        EXPECT_TRUE(QDir(cache).exists());
        // The font configuration takes in the system's own file if there is one and names a cache
        // folder below the bridge's cache, so font caches outlast a request and are found again by
        // the next child.
        QFile fontsConf(environmentValue(request.environment, u"FONTCONFIG_FILE"_s));
        ASSERT_TRUE(fontsConf.open(QIODevice::ReadOnly));
        const QByteArray conf = fontsConf.readAll();
        EXPECT_TRUE(conf.contains("<include ignore_missing=\"yes\">/etc/fonts/fonts.conf"));
        EXPECT_TRUE(conf.contains(QString(u"<cachedir>"_s + cache + u"/fontconfig"_s).toUtf8()));
        if (monoLogging)
            EXPECT_EQ(environmentValue(request.environment, u"MONO_LOG_LEVEL"_s), u"debug"_s);
        // In a process group of its own, the child can be signalled together with the helpers it
        // starts, without the signal reaching the application.
        EXPECT_TRUE(request.newProcessGroup);
        EXPECT_FALSE(request.standardInput.has_value());
    }
}

// The warm office's idle time: 120 s unless the user default sets one; 0 (or less) switches it
// off.
TEST_F(VKTConverterTest, TheWarmOfficeIdleTimeComesFromTheUserDefault)
{
    // An unset default and a default of 0 have to be told apart, which is why the setting is
    // optional: the first gives 120, the second switches the warm office off. Negative values are
    // raised to 0 and not handed on.
    const struct
    {
        std::optional<qint64> setting;
        const char *expected;
    } cases[] = { { std::nullopt, "120" }, { 5, "5" }, { 0, "0" }, { -3, "0" } };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.expected);
        if (row.setting)
            UserDefaults::standardUserDefaults().setInteger(*row.setting,
                                                            VKTConverterOfficeIdleTimeDefaultsKey);
        else
            UserDefaults::standardUserDefaults().removeObjectForKey(
                VKTConverterOfficeIdleTimeDefaultsKey);
        LineReadingConverter converter;
        ASSERT_TRUE(converter.beginRequest());
        converter.prepareChild();
        ASSERT_TRUE(converter.launchAndWait({ u"/in.docx"_s, converter.requestFolderPath() }));
        EXPECT_EQ(
            environmentValue(launcher.requests().back().environment, u"VKT_OFFICE_IDLE_SECONDS"_s),
            QString::fromLatin1(row.expected));
    }
}

// Arguments of a process can be read by other users of the machine in the process list, its
// standard input cannot. The argument "password=-" merely announces that a password will be read
// from there, and the line feed tells the child where it ends.
TEST_F(VKTConverterTest, PasswordGoesOnStandardInputNeverInTheArguments)
{
    LineReadingConverter converter;
    ASSERT_TRUE(converter.beginRequest());
    converter.prepareChild();
    const QStringList arguments
        = VKTConverter::importArguments(u"/in.docx"_s, converter.requestFolderPath(), u"/l"_s, {},
                                        QChar(0), {}, true, u"in.docx"_s, u"1"_s);
    ASSERT_TRUE(converter.launchAndWait(arguments, QByteArray("geheim\n")));
    const ChildProcessRequest request = launcher.requests().back();
    EXPECT_TRUE(request.arguments.contains(u"password=-"_s));
    EXPECT_FALSE(request.arguments.join(u' ').contains(u"geheim"_s));
    EXPECT_EQ(request.standardInput, std::optional<QByteArray>("geheim\n"));
}

TEST_F(VKTConverterTest, ALastReplyWithoutLineFeedHasNoEffect)
{
    // A child that dies in the middle of a reply must not be believed: "return: 0" could be the
    // beginning of a longer line. So the unfinished end is neither handled nor reported, and the
    // state stays open although the text looks like a success.
    launcher.scripts = { ChildScript { { "max: 2\n", "return: 0" } } };
    LineReadingConverter converter;
    ASSERT_TRUE(converter.beginRequest());
    converter.prepareChild();
    ASSERT_TRUE(converter.launchAndWait({}));
    EXPECT_EQ(converter.lines, QStringList { u"max: 2"_s });
    EXPECT_EQ(converter.documentState(), VKTConverter::DocumentStateOpen);

    // The same reply cut into two pieces but closed by a line feed does count, which shows that
    // the line feed decides and not the way the output is split.
    launcher.scripts = { ChildScript { { "ret", "urn: 0\n" } } };
    converter.prepareChild();
    ASSERT_TRUE(converter.launchAndWait({}));
    EXPECT_EQ(converter.documentState(), VKTConverter::DocumentStateFinished);
}

TEST_F(VKTConverterTest, OutputIsDecodedAcrossReadsAndBadBytesBecomeReplacements)
{
    // "ä" is cut between two reads; 0xFF is no UTF-8.
    launcher.scripts = { ChildScript { { "warning: \xC3", "\xA4 \xFF\n" } } };
    LineReadingConverter converter;
    // No request was begun here: a run needs prepareChild(), but it does not need a request
    // folder.
    converter.prepareChild();
    ASSERT_TRUE(converter.launchAndWait({}));
    // The first byte of "ä" is held back until its second byte arrives with the next read.
    // Decoding each read by itself would give replacement characters in place of the letter. The
    // byte that fits nowhere becomes a single U+FFFD and the rest of the line is kept.
    EXPECT_EQ(converter.lines, QStringList { u"warning: ä \uFFFD"_s });
}

// Paths in replies come from a program that works on foreign documents, so they are checked before
// a file is taken over. Accepted is an existing regular file inside the request folder. A
// directory, a missing file, a path that climbs out and any symbolic link are refused.
TEST_F(VKTConverterTest, ResultFilesAreTakenOnlyFromTheRequestFolder)
{
    LineReadingConverter converter;
    ASSERT_TRUE(converter.beginRequest());
    const QDir folder(converter.requestFolderPath());
    // In Qt's permission bits the last hexadecimal digit stands for others and the one before it
    // for the group, so 0x0077 covers exactly those two classes.
    EXPECT_EQ(QFile(folder.path()).permissions() & 0x0077, 0); // nobody else may look in
    QFile result(folder.filePath(u"a.html"_s));
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    result.close();
    ASSERT_TRUE(folder.mkdir(u"images"_s));
    // The link has a harmless name inside the folder and leads out of it. A check of the path text
    // alone would let it through.
    ASSERT_TRUE(QFile::link(u"/etc/passwd"_s, folder.filePath(u"out.html"_s)));
    ASSERT_TRUE(QFile::link(folder.filePath(u"a.html"_s), folder.filePath(u"in.html"_s)));

    // The same file is named once in full and once relative, and both forms count. The folder
    // joined with "../x.png" starts with the right prefix and still lies outside, so comparing
    // prefixes is not enough.
    const std::vector<std::pair<QString, bool>> cases {
        { folder.filePath(u"a.html"_s), true },
        { u"a.html"_s, true }, // relative: in the request folder
        { *VKTConverter::decodedPath(u"%2Fetc%2Fpasswd"_s), false },
        { u"../x.png"_s, false },
        { folder.filePath(u"../x.png"_s), false },
        { folder.filePath(u"out.html"_s), false }, // a link out
        { folder.filePath(u"in.html"_s), false }, // a link, even inside
        { folder.filePath(u"images"_s), false },
        { folder.filePath(u"missing.png"_s), false },
        { folder.path(), false },
    };
    for (const auto &[path, accepted] : cases)
        EXPECT_EQ(converter.acceptsResultFile(path), accepted) << path.toStdString();

    // Kept aside because the converter forgets its folder when the request ends. After that the
    // folder is deleted and every result path is refused, also a relative one that was good a
    // moment ago.
    const QString path = folder.path();
    converter.endRequest();
    EXPECT_FALSE(QDir(path).exists());
    EXPECT_FALSE(converter.acceptsResultFile(u"a.html"_s));
}

TEST_F(VKTConverterTest, CancelFromAnotherThreadEndsTheRun)
{
    VKTProgressMonitor monitor;
    // The monitor needs a task of its own before the run, as the application has one when it
    // starts a conversion.
    monitor.beginTask(1);
    LineReadingConverter converter;
    converter.setMonitor(&monitor);
    ChildScript script { { "max: 4\n" }, true, {} };
    // The cancel comes from another thread and is complete when join() returns, so the run is
    // cancelled at a fixed point without any sleeping. The bridge's thread stands in its wait
    // meanwhile: if it held the lock that the cancel needs, both threads would wait for each other
    // forever.
    script.onFirstWait = [&] { std::thread([&] { monitor.cancel(); }).join(); };
    launcher.scripts = { script };
    converter.prepareChild();
    // Links the monitor's cancellation to the child. It has to be set up before the launch and is
    // taken down after the run.
    converter.startObservationOfProgressMonitor();
    ASSERT_TRUE(converter.launchAndWait({}));
    converter.stopObservationOfProgressMonitor();
    EXPECT_EQ(launcher.record.terminations, 1);
    EXPECT_EQ(converter.documentState(), VKTConverter::DocumentStateCancelled);
    // The cancel itself stores the code and the text that the user sees. The run does not count as
    // timed out, so the two ways of being terminated stay apart.
    EXPECT_EQ(converter.errorCode(), 262u);
    EXPECT_EQ(converter.errorUserInfo().value(LocalizedDescriptionKey).toString(),
              u"Import cancelled by user. (Error code: 262)"_s);
    EXPECT_FALSE(converter.runTimedOut());

    // Once the link is removed, a cancel changes nothing.
    monitor.setCancelled(false);
    launcher.scripts = { ChildScript { { "return: 0\n" } } };
    converter.prepareChild();
    ASSERT_TRUE(converter.launchAndWait({}));
    monitor.cancel();
    EXPECT_EQ(converter.documentState(), VKTConverter::DocumentStateFinished);
}

TEST_F(VKTConverterTest, ACancelWhileTheChildStartsEndsItOnceItRuns)
{
    VKTProgressMonitor monitor;
    LineReadingConverter converter;
    converter.setMonitor(&monitor);
    converter.setDefaultTimeLimitMilliseconds(5000); // a lost cancel shows as a time-out
    // This runs inside the start, before the bridge has been given the connection, so the cancel
    // finds nothing to terminate. The bridge has to notice it after the start; otherwise the
    // hanging child would run on to the time limit of five seconds.
    launcher.scriptFor = [&](const ChildProcessRequest &) {
        monitor.cancel(); // the child exists, the bridge cannot reach it yet
        return ChildScript { { "max: 4\n" }, true, {} };
    };
    converter.prepareChild();
    converter.startObservationOfProgressMonitor();
    ASSERT_TRUE(converter.launchAndWait({}));
    converter.stopObservationOfProgressMonitor();
    EXPECT_FALSE(converter.runTimedOut());
    EXPECT_EQ(converter.documentState(), VKTConverter::DocumentStateCancelled);
}

TEST_F(VKTConverterTest, ACancelStillOnItsWayWhenTheLinkGoesChangesNothing)
{
    // The monitor tells its observers outside its lock: the one before the bridge's holds the
    // cancel back until the bridge has stopped observing.
    VKTProgressMonitor monitor;
    std::atomic_bool holding { false };
    std::atomic_bool release { false };
    // Added before the converter begins to observe. The test rests on observers being told in the
    // order in which they were added: this one blocks the notification just before it gets to the
    // bridge's.
    const quint64 first = monitor.addObserver([&](VKTProgressMonitor::Property property) {
        if (property != VKTProgressMonitor::Property::Cancelled)
            return;
        holding = true;
        while (!release)
            QThread::yieldCurrentThread();
    });
    LineReadingConverter converter;
    converter.setMonitor(&monitor);
    converter.startObservationOfProgressMonitor();
    // Needs a thread of its own, because the first observer keeps cancel() from returning until
    // the release flag is set.
    std::thread canceller([&] { monitor.cancel(); });
    QDeadlineTimer bound(10000);
    // Waits until the notification is really under way, at most ten seconds, so that an observer
    // which is never called fails the test instead of hanging it.
    while (!holding && !bound.hasExpired())
        QThread::yieldCurrentThread();
    ASSERT_TRUE(holding);
    // The order is the point here: the link is removed while the cancel is on its way, and only
    // then is the notification allowed to go on. It may still reach the bridge's observer, which
    // must then leave state and error code untouched.
    converter.stopObservationOfProgressMonitor();
    release = true;
    canceller.join();
    monitor.removeObserver(first);
    EXPECT_EQ(converter.documentState(), VKTConverter::DocumentStateOpen);
    EXPECT_EQ(converter.errorCode(), 0u);
}

TEST_F(VKTConverterTest, ARunPastItsTimeLimitIsTerminatedAndFails)
{
    launcher.scripts = { ChildScript { { "max: 1\n" }, true, {} } };
    LineReadingConverter converter;
    // One millisecond passes almost at once in the bridge's loop, as the scripted wait does not
    // sleep. The hanging child would otherwise never end.
    converter.setDefaultTimeLimitMilliseconds(1);
    converter.prepareChild();
    ASSERT_TRUE(converter.launchAndWait({}));
    EXPECT_TRUE(converter.runTimedOut());
    EXPECT_EQ(launcher.record.terminations, 1);
    // Unlike a cancel, a run that takes too long is a failure with the general text. The code is
    // 262 in both cases, so the state and runTimedOut() are what tell them apart.
    EXPECT_EQ(converter.documentState(), VKTConverter::DocumentStateFailed);
    EXPECT_EQ(converter.errorCode(), 262u);
    EXPECT_EQ(converter.errorUserInfo().value(LocalizedDescriptionKey).toString(),
              u"Could not convert document."_s);

    // The user default, in seconds, comes before the bridge's own limit.
    UserDefaults::standardUserDefaults().setInteger(3600, VKTConverterTimeLimitDefaultsKey);
    converter.prepareChild();
    launcher.scripts = { ChildScript { { "return: 0\n" } } };
    ASSERT_TRUE(converter.launchAndWait({}));
    EXPECT_FALSE(converter.runTimedOut());
    EXPECT_EQ(launcher.requests().size(), 2u);
}

// --- Version request and font cache ---

class FontCacheHolder : public VKTFontCacheTaskHolding
{
public:
    std::shared_ptr<VKTFontCacheTask> fontCacheTask() const override
    {
        std::lock_guard locker(mutex);
        return task;
    }
    void setFontCacheTask(std::shared_ptr<VKTFontCacheTask> newTask) override
    {
        std::lock_guard locker(mutex);
        task = std::move(newTask);
    }
    // Mutable, since the reading method is const and has to lock as well.
    mutable std::mutex mutex;
    std::shared_ptr<VKTFontCacheTask> task;
};

TEST_F(VKTConverterTest, VersionRequestRunsAloneAndAFailedStartIsOnlyLogged)
{
    launcher.scripts = { ChildScript { { "VKTConverter 1.0\n" } } };
    LineReadingConverter converter;
    // The request consists of a single argument, without input file and folder. The answer is not
    // parsed as a reply; it is simply passed on as text.
    converter.showVersion();
    ASSERT_EQ(launcher.requests().size(), 1u);
    EXPECT_EQ(launcher.requests()[0].arguments, QStringList { u"-showVersion"_s });
    EXPECT_EQ(launcher.requests()[0].program, VKTConverter::converterPath());
    EXPECT_EQ(converter.text, u"VKTConverter 1.0\n"_s);

    // A program that cannot be started must not disturb the application's launch, so the call
    // returns normally. The launcher recorded the attempt, hence the second request.
    launcher.fails = true;
    converter.showVersion();
    EXPECT_EQ(launcher.requests().size(), 2u);
}

// At quit the warm office is ended by a request of its own, and only when the program left its
// state file in the cache folder.
TEST_F(VKTConverterTest, TheWarmOfficeEndsByARequestOnlyWhenItsStateIsThere)
{
    const QString folder
        = QDir(VKTConverter::fontCacheFolderPath()).filePath(u"VKTConverter/warm-office"_s);
    // The cache folder is the real one for this program and may hold a state file left by an
    // earlier run. It is removed first, so the first call surely finds none and starts nothing.
    QDir(folder).removeRecursively();
    LineReadingConverter converter;
    converter.endWarmOffice();
    EXPECT_TRUE(launcher.requests().empty());

    ASSERT_TRUE(QDir().mkpath(folder));
    // Its presence is enough, so an empty file will do.
    QFile state(QDir(folder).filePath(u"state"_s));
    ASSERT_TRUE(state.open(QIODevice::WriteOnly));
    state.close();
    launcher.scripts = { ChildScript { {} } };
    converter.endWarmOffice();
    ASSERT_EQ(launcher.requests().size(), 1u);
    EXPECT_EQ(launcher.requests()[0].arguments, QStringList { u"-endWarmOffice"_s });
    // The ending request has to look in the same cache folder as the runs that started the office,
    // or it would not find the office it is to end.
    EXPECT_EQ(environmentValue(launcher.requests()[0].environment, u"XDG_CACHE_HOME"_s),
              VKTConverter::fontCacheFolderPath());
    // Quitting waits for this request, so it is bounded by a limit of its own. No request folder
    // is left behind either, since nothing is converted.
    EXPECT_EQ(converter.preparedTimeLimitMilliseconds(),
              VKTConverter::EndWarmOfficeTimeLimitSeconds * 1000);
    EXPECT_TRUE(converter.requestFolderPath().isEmpty());
    // This folder lies outside the request folder and would outlast the test, and a remaining
    // state file would make later endings start a child.
    QDir(folder).removeRecursively();
}

// The launch waits for the version request: it has a short limit of its own (or the user's,
// when shorter), not a document's, and a converter that never answers it is ended after it.
TEST_F(VKTConverterTest, AVersionRequestHasItsOwnShortLimit)
{
    LineReadingConverter converter;
    launcher.scripts = { ChildScript { { "VKTConverter 1.0\n" } } };
    converter.showVersion();
    ASSERT_EQ(converter.preparedTimeLimitMilliseconds(),
              VKTConverter::VersionRequestTimeLimitSeconds * 1000);
    // Preparing an ordinary run brings the document limit back: the short limit holds for the
    // version request and does not stick to the converter.
    converter.prepareChild();
    EXPECT_EQ(converter.preparedTimeLimitMilliseconds(),
              VKTConverter::DocumentTimeLimitSeconds * 1000);

    // Five seconds is shorter than the version request's own limit and therefore wins. For
    // documents the user's value applies whichever is longer.
    UserDefaults::standardUserDefaults().setInteger(5, VKTConverterTimeLimitDefaultsKey);
    launcher.scripts = { ChildScript { { "VKTConverter 1.0\n" } } };
    converter.showVersion();
    ASSERT_EQ(converter.preparedTimeLimitMilliseconds(), 5000);

    launcher.scripts = { ChildScript { {}, true, {} } };
    // The user's five seconds are still set. The shorter of the two limits counts, so the hanging
    // child is ended after one millisecond.
    converter.setVersionRequestTimeLimitMilliseconds(1);
    converter.showVersion();
    EXPECT_EQ(launcher.record.terminations, 1);
    EXPECT_TRUE(converter.runTimedOut());
}

TEST_F(VKTConverterTest, FontCacheBuildIsHeldWaitedForAndClearedWhenEnded)
{
    LineReadingConverter converter;
    // Without a holder nobody could wait for the build or find it again, so it is not started at
    // all.
    converter.checkFontCache(); // no holder: no build
    EXPECT_TRUE(launcher.requests().empty());

    FontCacheHolder holder;
    VKTFontCacheTaskHolding::install(&holder);
    launcher.scripts = { ChildScript { {}, true, {} } };
    // Returns while the child is still running. The build goes on beside the application and the
    // holder keeps its task.
    converter.checkFontCache();
    ASSERT_EQ(launcher.requests().size(), 1u);
    EXPECT_EQ(launcher.requests()[0].arguments, QStringList { u"-buildfontcache"_s });
    ASSERT_TRUE(holder.fontCacheTask());
    EXPECT_TRUE(holder.fontCacheTask()->isRunning());
    // The held task keeps a second build from running over the same cache, so repeated calls are
    // harmless.
    converter.checkFontCache(); // held: nothing new
    EXPECT_EQ(launcher.requests().size(), 1u);

    // A file request waits for the running build under the waiting name, then restores.
    VKTProgressMonitor monitor;
    monitor.beginTask(1);
    monitor.setTaskName(u"Import"_s);
    // The scripted build hangs until the name of the task changes. The waiting request changes it
    // right before it waits, and that is what releases the child here. Were the name not set, the
    // wait would go on.
    const quint64 observer = monitor.addObserver([&](VKTProgressMonitor::Property property) {
        if (property == VKTProgressMonitor::Property::TaskName)
            launcher.record.released = true;
    });
    converter.setMonitor(&monitor);
    // Hands back the name the task had before the wait. The monitor itself still shows the waiting
    // name afterwards, as the next checks confirm: putting "Import" back is up to the caller, and
    // an empty result means that there was nothing to put back.
    EXPECT_EQ(converter.waitForFontCache(), std::optional<QString>(u"Import"_s));
    monitor.removeObserver(observer);
    EXPECT_EQ(monitor.taskName(), u"initial (re)building caches, this may take some time"_s);
    EXPECT_FALSE(holder.fontCacheTask()->isRunning());
    EXPECT_TRUE(holder.fontCacheTask()); // still held: the waiting request leaves it

    // The next finds it ended and clears it, so the one after starts a new build.
    EXPECT_EQ(converter.waitForFontCache(), std::nullopt);
    EXPECT_FALSE(holder.fontCacheTask());
    launcher.scripts = { ChildScript {} };
    converter.waitForFontCache();
    EXPECT_EQ(launcher.requests().size(), 2u);
    // The holder is a local variable, so the installed pointer has to be taken back before it goes
    // out of scope.
    VKTFontCacheTaskHolding::install(nullptr);
    holder.setFontCacheTask(nullptr);
}

TEST_F(VKTConverterTest, AFontCacheBuildThatCannotStartIsNotHeld)
{
    FontCacheHolder holder;
    VKTFontCacheTaskHolding::install(&holder);
    launcher.fails = true;
    LineReadingConverter converter;
    converter.checkFontCache();
    EXPECT_EQ(launcher.requests().size(), 1u);
    // A task without a child would make later requests wait for something that never runs, and
    // would keep a new build from being tried.
    EXPECT_FALSE(holder.fontCacheTask());
    VKTFontCacheTaskHolding::install(nullptr);
}

// --- The importer base ---

class PasswordPrompter : public VKTConverterPasswordPrompting
{
public:
    // Notes the document's name and gives the next prepared answer. An answer without a value, or
    // no answer left, is what a press on Cancel gives. The number of names is the number of
    // prompts shown.
    std::optional<QString> promptForPassword(const QString &documentName) override
    {
        names << documentName;
        if (answers.empty())
            return std::nullopt;
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QStringList names;
    std::deque<std::optional<QString>> answers;
};

// Adds a real input file, a list for the results and a monitor to the scripted launcher. The input
// lies in a folder of its own, apart from the request folder, so the tests can tell the user's
// file from the working copy.
class VKTConverterImporterTest : public VKTConverterTest
{
protected:
    void SetUp() override
    {
        // First the base, which puts the launcher in place; tearing down goes the other way round.
        VKTConverterTest::SetUp();
        const std::optional<QString> folder
            = FileSystem::makeTemporaryDirectory(u"ImporterInput"_s);
        ASSERT_TRUE(folder);
        inputFolder = *folder;
        // The blank in the name shows that it goes into the original-file argument as it is.
        input = QDir(inputFolder).filePath(u"Survey 1.xlsx"_s);
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("sheet");
    }
    void TearDown() override
    {
        // Tests install a prompter that lives in their own body. Taking the pointer back here
        // covers the tests that leave early too.
        VKTConverterPasswordPrompting::install(nullptr);
        QDir(inputFolder).removeRecursively();
        VKTConverterTest::TearDown();
    }
    // Runs one import with a current monitor.
    bool convert(VKTConverterImporter &importer, Error *error, const QString &path = {},
                 const QString &warning = u"Could not convert spreadsheet."_s)
    {
        bool result = false;
        // Within the block the monitor is the current one, and the importer finds it there without
        // being given it. Result files are added to the fixture's list, so a second import in one
        // test adds to the first one's unless the list is cleared.
        monitor.performBlock([&] {
            result = importer.convert(QUrl::fromLocalFile(path.isEmpty() ? input : path), &files,
                                      error, u';', u"importExcel"_s, warning);
        });
        return result;
    }
    QString inputFolder;
    QString input;
    QList<QUrl> files;
    VKTProgressMonitor monitor;
};

// One reply text and what comes of it. In this table state 4 goes with a final "return: 0" and
// state 1 with a failed import.
struct ImportCase
{
    const char *name;
    QByteArray replies; // "%F" stands for the request folder
    bool result;
    quint64 state;
    // Not a sign of failure by itself: a plain success gives 128 together with a true result, a
    // success with warnings gives 0, and a run without a usable answer gives 262. Callers have to
    // go by the result.
    qint64 errorCode; // of the error handed back
    QString description; // in the importer's error details
    QStringList warnings; // of the error handed back
    QStringList fileNames; // result files added
};

class VKTConverterImporterReplies : public VKTConverterImporterTest,
                                    public ::testing::WithParamInterface<ImportCase>
{
};

TEST_P(VKTConverterImporterReplies, GiveStateErrorAndFiles)
{
    // The second argument is the request folder. A result file is put there before the child
    // speaks, so that a reply naming it can be accepted. The marker is replaced by the encoded
    // folder path with its slashes kept, so "url:%F%2Fout.xml" decodes to a file that exists.
    launcher.scriptFor = [](const ChildProcessRequest &request) {
        const QString folder = request.arguments.value(1);
        QFile(QDir(folder).filePath(u"out.xml"_s)).open(QIODevice::WriteOnly);
        QByteArray replies = GetParam().replies;
        replies.replace("%F", QUrl::toPercentEncoding(folder, "/"));
        return ChildScript { { replies } };
    };
    VKTConverterImporter importer;
    Error error;
    EXPECT_EQ(convert(importer, &error), GetParam().result);
    EXPECT_EQ(importer.documentState(), GetParam().state);
    EXPECT_EQ(error.code(), GetParam().errorCode);
    EXPECT_EQ(importer.errorUserInfo().value(LocalizedDescriptionKey).toString(),
              GetParam().description);
    EXPECT_EQ(error.userInfo().value(u"WARNINGS"_s).toStringList(), GetParam().warnings);
    // The error names the file the user chose and not the copy in the request folder, which no
    // longer exists by then.
    EXPECT_EQ(importer.errorUserInfo().value(URLErrorKey).toUrl(), QUrl::fromLocalFile(input));
    QStringList names;
    for (const QUrl &url : files)
        names << url.fileName();
    EXPECT_EQ(names, GetParam().fileNames);
}

// The same text that convert() passes as its warning, so finding it in a row means that the
// importer had no better explanation.
const QString importNoAnswer = u"Could not convert spreadsheet."_s;

// Numbers 0 to 4 fail the import, 5 to 7 and 9 to 13 leave a text but let a later "return: 0"
// succeed, 14 removes the text set before it, and -1 changes nothing. 8 asks for a password and,
// with no prompter, ends like no answer. "return: 1" is no success for sheets. In the last row the
// line with both "warning:" and "url:" gives neither a file nor a warning, and "%zz" cannot be
// decoded.
INSTANTIATE_TEST_SUITE_P(
    Table, VKTConverterImporterReplies,
    ::testing::Values(
        ImportCase { "Finished", "max: 2\ndone: 1\nx done: 1\nreturn: 0\n", true, 4, 128, {} },
        ImportCase { "WarningWithSuccess",
                     "warning: row 3 empty\nreturn: 0\n",
                     true,
                     4,
                     0,
                     {},
                     { u"warning: row 3 empty"_s } },
        ImportCase { "NoAnswer", "", false, 1, 262, importNoAnswer, { importNoAnswer } },
        ImportCase { "LastReplyWithoutLineFeed",
                     "return: 0",
                     false,
                     1,
                     262,
                     importNoAnswer,
                     { importNoAnswer } },
        ImportCase { "ReturnOneIsNoSuccessForSheets",
                     "return: 1\n",
                     false,
                     1,
                     262,
                     importNoAnswer,
                     { importNoAnswer } },
        ImportCase { "ExceptionInfo", "exceptionInfo: Broken sheet\n", false, 1, 128,
                     u" Broken sheet"_s },
        ImportCase { "Exception0", "exception: 0\n", false, 1, 128,
                     u"This format is too old and not supported. (Error code: 262)"_s },
        ImportCase { "Exception1", "exception: 1\n", false, 1, 128,
                     u"Unknown file format. (Error code: 262)"_s },
        ImportCase { "Exception2", "exception: 2\n", false, 1, 128,
                     u"Cannot parse document. (Error code: 262)"_s },
        ImportCase { "Exception3", "exception: 3\n", false, 1, 128,
                     u"Problem with document assets. (Error code: 262)"_s },
        ImportCase { "Exception4", "exception: 4\n", false, 1, 128,
                     u"Error importing document."_s },
        ImportCase { "Exception5KeepsTheRun", "exception: 5\nreturn: 0\n", true, 4, 128,
                     u"Could not convert some images. (Error code: 262)"_s },
        ImportCase { "Exception6", "exception: 6\nreturn: 0\n", true, 4, 128,
                     u"Could not convert any image. (Error code: 262)"_s },
        ImportCase { "Exception7", "exception: 7\nreturn: 0\n", true, 4, 128,
                     u"Error importing document."_s },
        ImportCase { "Exception8WithoutPrompter",
                     "exception: 8\n",
                     false,
                     1,
                     262,
                     importNoAnswer,
                     { importNoAnswer } },
        ImportCase { "Exception9", "exception: 9\nreturn: 0\n", true, 4, 128,
                     u"Document contains media files that could not be converted. (Error code: "
                     "262)"_s },
        ImportCase { "Exception10", "exception: 10\nreturn: 0\n", true, 4, 128,
                     u"Document contains PDF which could not be converted. (Error code: 262)"_s },
        ImportCase { "Exception11", "exception: 11\nreturn: 0\n", true, 4, 128,
                     u"Error importing document."_s },
        ImportCase { "Exception12", "exception: 12\nreturn: 0\n", true, 4, 128,
                     u"Error importing document."_s },
        ImportCase { "Exception13", "exception: 13\nreturn: 0\n", true, 4, 128,
                     u"Document was altered during import"_s },
        ImportCase { "Exception14RemovesTheDescription",
                     "exception: 4\nexception: 14\n",
                     false,
                     1,
                     128,
                     {} },
        ImportCase { "NegativeExceptionIsUnknown", "exception: -1\nreturn: 0\n", true, 4, 128, {} },
        ImportCase { "ResultFileInsideTheRequestFolder",
                     "url:%F%2Fout.xml\nreturn: 0\n",
                     true,
                     4,
                     128,
                     {},
                     {},
                     { u"out.xml"_s } },
        ImportCase { "ResultFilesOutsideAddNothing",
                     "url:%2Fetc%2Fpasswd\nurl:..%2Fx.png\nimage:../x.png\nurl:%zz\n"
                     "warning: cannot read url:%2Fetc%2Fshadow\nreturn: 0\n",
                     true,
                     4,
                     128,
                     {} }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(VKTConverterImporterTest, WorksOnACopyInTheRequestFolderAndPassesHTMLItself)
{
    QString copy;
    // Runs at the start of the child, so the copy must be complete by then. Checking it after the
    // import would be too late, as it is deleted with the request.
    launcher.scriptFor = [&](const ChildProcessRequest &request) {
        copy = request.arguments.value(0);
        EXPECT_TRUE(QFile::exists(copy));
        return ChildScript { { "return: 0\n" } };
    };
    VKTConverterImporter importer;
    ASSERT_TRUE(convert(importer, nullptr));
    const ChildProcessRequest request = launcher.requests().back();
    EXPECT_EQ(QFileInfo(copy).dir().path(), request.arguments.value(1));
    EXPECT_TRUE(QFileInfo(copy).fileName().endsWith(u".xlsx"_s));
    // The copy has a random name and keeps the ending, by which the program can tell the format.
    // The original name travels separately in its own argument.
    EXPECT_EQ(QFileInfo(copy).fileName().size(), 36 + 5); // UUID + ".xlsx"
    EXPECT_FALSE(QFile::exists(copy)); // deleted afterwards
    EXPECT_TRUE(QFile::exists(input));
    EXPECT_EQ(
        request.arguments.mid(2),
        (QStringList { u"logpath='%1'"_s.arg(VKTConverter::logFolderPath()), u"importExcel=;"_s,
                       u"originalFile='Survey 1.xlsx'"_s, u"application='MacOS'"_s,
                       u"applicationVersion='%1'"_s.arg(
                           Platform::Bundle::mainBundle().shortVersionString()) }));

    // The ending is matched without regard to case. For HTML the child gets the user's own path,
    // so files that the page refers to by relative paths can still be found next to it.
    const QString html = QDir(inputFolder).filePath(u"Page.HTML"_s);
    QFile(html).open(QIODevice::WriteOnly);
    ASSERT_TRUE(convert(importer, nullptr, html));
    EXPECT_EQ(copy, html);
}

// The transcript importer passes its mode without a separator, hands back the text file and its
// transcript XML, and names a run without an answer as a transcript's.
TEST_F(VKTConverterImporterTest, TheTranscriptModeGoesAloneAndHandsBackBothFiles)
{
    // Writes both files into the request folder before the replies name them. Without them the
    // paths would be refused and the list would stay empty.
    launcher.scriptFor = [](const ChildProcessRequest &request) {
        const QDir folder(request.arguments.value(1));
        for (const char *name : { "T.html", "T.xml" }) {
            QFile file(folder.filePath(QLatin1StringView(name).toString()));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        const QByteArray encoded = QUrl::toPercentEncoding(folder.path(), "/");
        return ChildScript { { "max: 3\nurl:" + encoded + "%2FT.html\nurl:" + encoded
                               + "%2FT.xml\nreturn: 0\n" } };
    };
    VKTTranscriptConverter transcripts;
    Error error;
    bool result = false;
    monitor.performBlock(
        [&] { result = transcripts.convert(QUrl::fromLocalFile(input), &files, &error); });
    ASSERT_TRUE(result);
    // The order follows the replies: first the text, then its transcript XML. Callers that take
    // the files by position depend on it.
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.at(0).fileName(), u"T.html"_s);
    EXPECT_EQ(files.at(1).fileName(), u"T.xml"_s);
    // Index 3 comes after input, folder and log path. The bare word without "=" shows that no
    // separator was added.
    EXPECT_EQ(launcher.requests().back().arguments.value(3), u"transcriptF4"_s);

    // The child begins and then ends without "return:", which counts as no answer. The list is
    // cleared before the run, so an empty list afterwards proves that nothing was added.
    launcher.scriptFor = [](const ChildProcessRequest &) { return ChildScript { { "max: 3\n" } }; };
    files.clear();
    monitor.performBlock(
        [&] { result = transcripts.convert(QUrl::fromLocalFile(input), &files, &error); });
    EXPECT_FALSE(result);
    EXPECT_EQ(error.code(), 262);
    EXPECT_EQ(error.userInfo().value(LocalizedDescriptionKey).toString(),
              u"Could not convert transcript"_s);
    EXPECT_TRUE(files.isEmpty());
}

// Each "exception: 8" leads to one prompt and one new run with the answer: the first run without a
// password, the second with the wrong one, the third with the right one. A wrong password thus
// leads to another prompt instead of a failure.
TEST_F(VKTConverterImporterTest, APasswordIsAskedForAndTriedOnceOnStandardInput)
{
    PasswordPrompter prompter;
    prompter.answers = { u"wrong"_s, u"s3cret"_s };
    VKTConverterPasswordPrompting::install(&prompter);
    launcher.scripts = { ChildScript { { "exception: 8\n" } }, ChildScript { { "exception: 8\n" } },
                         ChildScript { { "return: 0\n" } } };
    VKTConverterImporter importer;
    Error error;
    EXPECT_TRUE(convert(importer, &error));
    // The prompt shows the name the user knows, not the random one of the working copy.
    EXPECT_EQ(prompter.names, (QStringList { u"Survey 1.xlsx"_s, u"Survey 1.xlsx"_s }));
    const std::vector<ChildProcessRequest> requests = launcher.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(requests[0].standardInput.has_value());
    EXPECT_FALSE(requests[0].arguments.contains(u"password=-"_s));
    EXPECT_EQ(requests[1].standardInput, std::optional<QByteArray>("wrong\n"));
    EXPECT_EQ(requests[2].standardInput, std::optional<QByteArray>("s3cret\n"));
    for (const ChildProcessRequest &request : requests)
        EXPECT_FALSE(request.arguments.join(u' ').contains(u"s3cret"_s));
    EXPECT_TRUE(requests[2].arguments.contains(u"password=-"_s));
    // Forgotten once the import is over, so that it cannot be handed to a child that works on
    // another file.
    EXPECT_FALSE(importer.hasPassword());
}

TEST_F(VKTConverterImporterTest, APasswordARunEndsWithoutIsNotKeptForTheNextImport)
{
    PasswordPrompter prompter;
    prompter.answers = { u"s3cret"_s };
    VKTConverterPasswordPrompting::install(&prompter);
    // The password is entered, but a later reply of the same run fails it: no run again.
    launcher.scripts = { ChildScript { { "exception: 8\nexceptionInfo: broken\n" } },
                         ChildScript { { "return: 0\n" } } };
    VKTConverterImporter importer;
    Error error;
    // The password has been entered but never used, since the failure ends the import before a
    // second run. This is the path on which it could stay behind in the importer.
    EXPECT_FALSE(convert(importer, &error));
    EXPECT_FALSE(importer.hasPassword());
    // The same importer object takes the next file. Its request must have no standard input, or
    // the child would be given a password meant for another document.
    EXPECT_TRUE(convert(importer, &error));
    const std::vector<ChildProcessRequest> requests = launcher.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[1].standardInput.has_value()) << "the next file got the password";
}

TEST_F(VKTConverterImporterTest, CancelAtThePromptEndsTheImportAsCancelled)
{
    PasswordPrompter prompter;
    // The prompter has no answers, so its first prompt counts as cancelled.
    VKTConverterPasswordPrompting::install(&prompter);
    launcher.scripts = { ChildScript { { "exception: 8\n" } } };
    VKTConverterImporter importer;
    Error error;
    EXPECT_FALSE(convert(importer, &error));
    EXPECT_EQ(prompter.names.size(), 1);
    // Here the importer cancels the monitor itself, which stops the rest of the operation as well.
    // The error handed back has the general code 128, and the text for the user is in the
    // importer's details.
    EXPECT_TRUE(monitor.isCancelled());
    EXPECT_EQ(importer.documentState(), VKTConverter::DocumentStateCancelled);
    EXPECT_EQ(importer.errorUserInfo().value(LocalizedDescriptionKey).toString(),
              u"Import cancelled by user. (Error code: 262)"_s);
    EXPECT_EQ(launcher.requests().size(), 1u);
    EXPECT_EQ(error.code(), 128);
}

TEST_F(VKTConverterImporterTest, ARunPastItsTimeLimitFailsWithTheNoAnswerText)
{
    // The setting counts whole seconds, so this test takes about a second of real time.
    UserDefaults::standardUserDefaults().setInteger(1, VKTConverterTimeLimitDefaultsKey);
    launcher.scripts = { ChildScript { { "max: 4\n" }, true, {} } };
    VKTConverterImporter importer;
    Error error;
    // The empty path selects the fixture's input. The text passed last is the one that must come
    // back, which shows that a time-out is reported like a run without an answer.
    EXPECT_FALSE(convert(importer, &error, {}, u"Could not convert document."_s));
    EXPECT_EQ(launcher.record.terminations, 1);
    EXPECT_EQ(error.code(), 262);
    EXPECT_EQ(error.localizedDescription(), u"Could not convert document."_s);
}

TEST_F(VKTConverterImporterTest, AProgramThatCannotStartFailsWithThePlainError)
{
    launcher.fails = true;
    VKTConverterImporter importer;
    Error error;
    EXPECT_FALSE(convert(importer, &error));
    // The caller gets the general code, while the importer's details keep 262 and the text of what
    // went wrong at the start.
    EXPECT_EQ(error.code(), 128);
    EXPECT_EQ(importer.errorCode(), 262u);
    EXPECT_FALSE(importer.errorUserInfo().value(VKTThrownExceptionErrorKey).toString().isEmpty());
}

TEST(VKTConverterImporterEncodings, MapToCodePagesAndKeepTheLastForOthers)
{
    VKTConverterImporter importer;
    // The rows depend on each other, as they go through the same importer: 5 has no code page
    // here, so the argument keeps the 1201 that the row before it set.
    const std::vector<std::pair<quint64, QString>> cases {
        { 1, u"encoding=20127"_s },         { 4, u"encoding=65001"_s },
        { 10, u"encoding=1200"_s },         { 0x8C000100, u"encoding=12000"_s },
        { 0x90000100, u"encoding=1201"_s }, { 5, u"encoding=1201"_s }, // unknown: kept
    };
    for (const auto &[encoding, argument] : cases) {
        importer.setEncodingToStringEncoding(encoding);
        EXPECT_EQ(importer.encodingArgument(), argument) << encoding;
    }
}

// --- The office document importer ---

const QByteArray validPage
    = "<!DOCTYPE html>\n<html><head></head><body id=\"0\" style=\"white-space: "
      "pre-wrap;\"><p id=\"1\">Speaker A: hello</p></body></html>";
const QByteArray invalidPage = "<html><body><p>no ids</p></body></html>";
// A small but whole PDF with one empty page. It has no cross-reference table, so the reader that
// checks it has to find the objects by itself. The fixture's "fake.pdf" has nothing but the
// beginning of a header and does not open.
const QByteArray onePagePDF = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                              "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                              "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
                              "trailer<</Root 1 0 R>>\n%%EOF\n";

// The office importer over the same scripted child. The replies are queued, one text for each run,
// so an import that runs twice because of a password takes two of them. An empty queue makes a
// child that says nothing.
class VKTRTFConverterTest : public VKTConverterImporterTest
{
protected:
    void SetUp() override
    {
        // The base makes the input folder and the sheet file; after that the input is changed to a
        // Word document.
        VKTConverterImporterTest::SetUp();
        input = QDir(inputFolder).filePath(u"Interview.docx"_s);
        QFile(input).open(QIODevice::WriteOnly);
        // The child's result files, written into each request's folder.
        launcher.scriptFor = [this](const ChildProcessRequest &request) {
            const QDir folder(request.arguments.value(1));
            // All of them are written for every run, whether the replies name them or not. A file
            // that does not come back was therefore refused and not just missing.
            for (const auto &[name, bytes] :
                 { std::pair { "page.html", validPage }, std::pair { "bad.html", invalidPage },
                   std::pair { "slides.pdf", onePagePDF },
                   std::pair { "fake.pdf", QByteArray("%PDF-no") },
                   std::pair { "pic.png", QByteArray("png") },
                   std::pair { "x.p", QByteArray("p") } }) {
                QFile file(folder.filePath(QString::fromLatin1(name)));
                file.open(QIODevice::WriteOnly);
                file.write(bytes);
            }
            QByteArray replies = nextReplies.empty() ? QByteArray() : nextReplies.front();
            if (!nextReplies.empty())
                nextReplies.pop_front();
            replies.replace("%F", QUrl::toPercentEncoding(folder.path(), "/"));
            return ChildScript { { replies } };
        };
    }
    // Without a monitor the import runs outside performBlock(), so the importer finds no current
    // one. The output file and the pictures go into the fixture's members.
    bool importOffice(VKTRTFConverter &importer, Error *error, bool withMonitor = true)
    {
        bool result = false;
        const auto run = [&] {
            result = importer.convert(QUrl::fromLocalFile(input), &output, &files, error);
        };
        if (withMonitor)
            monitor.performBlock(run);
        else
            run();
        return result;
    }
    std::deque<QByteArray> nextReplies;
    QUrl output;
};

struct OfficeCase
{
    const char *name;
    QByteArray replies; // "%F" stands for the request folder
    bool result;
    quint64 state;
    qint64 errorCode; // of the error handed back
    QString description; // in the importer's error details
    QString outputName; // of the file handed back
    // Just the pictures. The document itself is handed back on its own and is not in this list.
    QStringList pictureNames;
};

class VKTRTFConverterReplies : public VKTRTFConverterTest,
                               public ::testing::WithParamInterface<OfficeCase>
{
};

TEST_P(VKTRTFConverterReplies, GiveStateErrorAndFiles)
{
    nextReplies = { GetParam().replies };
    VKTRTFConverter importer;
    Error error;
    EXPECT_EQ(importOffice(importer, &error), GetParam().result);
    EXPECT_EQ(importer.documentState(), GetParam().state);
    EXPECT_EQ(error.code(), GetParam().errorCode);
    EXPECT_EQ(importer.errorUserInfo().value(LocalizedDescriptionKey).toString(),
              GetParam().description);
    EXPECT_EQ(output.fileName(), GetParam().outputName);
    // The importer keeps the same file that it hands out, also after a failure.
    EXPECT_EQ(importer.outputFile(), output);
    QStringList names;
    for (const QUrl &url : std::as_const(files))
        names << url.fileName();
    EXPECT_EQ(names, GetParam().pictureNames);
    EXPECT_EQ(importer.documentName(), u"Interview.docx"_s);
    // Every task the import began is ended.
    EXPECT_TRUE(monitor.description().contains(u"tasks=()"_s))
        << monitor.description().toStdString();
}

// The first text is for a run that gave no usable answer, the second for a result file that did
// not pass the check.
const QString officeNoAnswer = u"Could not convert document."_s;
const QString officeInvalid = u"Document could not be converted for import. (Error code: 262)"_s;
// Thirty characters before the marker.
#define AT30 "warning-free text of length30 "

// "return: 0" gives state 4, "return: 1" state 5 if there is a file; -1 fails but still hands the
// file back. The markers count up to position 29: with 29 characters in front "exception: 2" fails
// the import, with 30 it is plain text. "image:x.p" names an existing file and is passed over as
// too short. Unlike the sheet table, "exceptionInfo:" leaves the state alone here, and numbers 0,
// 4, 7, 11 and 12 have other texts.
INSTANTIATE_TEST_SUITE_P(
    Table, VKTRTFConverterReplies,
    ::testing::Values(
        OfficeCase { "TextWithPicture",
                     "max: 3\ndone: 1\ndone: 1\nurl:%F%2Fpage.html\nimage:%F/pic.png\ndone: 1\n"
                     "return: 0\n",
                     true,
                     4,
                     128,
                     {},
                     u"page.html"_s,
                     { u"pic.png"_s } },
        OfficeCase { "InvalidQHTML2Fails", "url:%F%2Fbad.html\nreturn: 0\n", false, 1, 128,
                     officeInvalid },
        OfficeCase { "ReturnOneAfterAnInvalidFileIsNoSuccess", "url:%F%2Fbad.html\nreturn: 1\n",
                     false, 1, 262, officeInvalid },
        OfficeCase { "ReturnOneWithAFileFinishes",
                     "url:%F%2Fpage.html\nreturn: 1\n",
                     true,
                     5,
                     128,
                     {},
                     u"page.html"_s },
        OfficeCase { "APresentationsPDFIsTakenUnvalidated",
                     "url:%F%2Fslides.pdf\nreturn: 0\n",
                     true,
                     4,
                     128,
                     {},
                     u"slides.pdf"_s },
        OfficeCase { "APDFThatDoesNotOpenIsNoResult", "url:%F%2Ffake.pdf\nreturn: 0\n", false, 1,
                     128, officeInvalid },
        OfficeCase { "SuccessWithoutAFileFails", "return: 0\n", false, 1, 262, officeNoAnswer },
        OfficeCase { "ReturnMinusOneFailsAndStillHandsTheFileBack",
                     "url:%F%2Fpage.html\nreturn: -1\n",
                     false,
                     1,
                     128,
                     {},
                     u"page.html"_s },
        OfficeCase { "NoAnswer", "", false, 1, 262, officeNoAnswer },
        OfficeCase { "ShortPicturePathsAndOutsidePathsAddNothing",
                     "url:%2Fetc%2Fpasswd\nimage:x.p\nimage:../x.png\nimage:/etc/passwd\n"
                     "url:%F%2Fpage.html\nreturn: 0\n",
                     true,
                     4,
                     128,
                     {},
                     u"page.html"_s },
        OfficeCase { "ExceptionMarkerFromPosition30IsIgnored",
                     AT30 "exception: 2\nurl:%F%2Fpage.html\nreturn: 0\n",
                     true,
                     4,
                     128,
                     {},
                     u"page.html"_s },
        OfficeCase { "ExceptionMarkerAtPosition29Counts",
                     "warning-free text of length29exception: 2\nurl:%F%2Fpage.html\nreturn: 0\n",
                     false, 1, 128, u"Cannot parse document. (Error code: 262)"_s, u"page.html"_s },
        OfficeCase { "ExceptionInfoKeepsTheState",
                     "exceptionInfo: Broken\nurl:%F%2Fpage.html\n"
                     "return: 0\n",
                     true, 4, 128, u" Broken"_s, u"page.html"_s },
        OfficeCase { "Exception0", "exception: 0\n", false, 1, 128,
                     u"Microsoft Word 6 or older format not supported. (Error code: 262)"_s },
        OfficeCase { "Exception1", "exception: 1\n", false, 1, 128,
                     u"Unknown file format. (Error code: 262)"_s },
        OfficeCase { "Exception3", "exception: 3\n", false, 1, 128,
                     u"Problem with document assets. (Error code: 262)"_s },
        OfficeCase { "Exception4", "exception: 4\n", false, 1, 128,
                     u"Error importing document. (Error code: 262)"_s },
        OfficeCase { "Exception5KeepsTheText", "url:%F%2Fpage.html\nexception: 5\nreturn: 0\n",
                     true, 4, 128, u"Could not convert some images. (Error code: 262)"_s,
                     u"page.html"_s },
        OfficeCase { "Exception6KeepsTheText", "url:%F%2Fpage.html\nexception: 6\nreturn: 0\n",
                     true, 4, 128, u"Could not convert any image. (Error code: 262)"_s,
                     u"page.html"_s },
        OfficeCase { "Exception7", "url:%F%2Fpage.html\nexception: 7\nreturn: 0\n", true, 4, 128,
                     u"Error importing document. (Error code: 262)"_s, u"page.html"_s },
        OfficeCase { "Exception9", "url:%F%2Fpage.html\nexception: 9\nreturn: 0\n", true, 4, 128,
                     u"Document contains media files that could not be converted. (Error code: "
                     "262)"_s,
                     u"page.html"_s },
        OfficeCase { "Exception10", "url:%F%2Fpage.html\nexception: 10\nreturn: 0\n", true, 4, 128,
                     u"Document contains PDF which could not be converted. (Error code: 262)"_s,
                     u"page.html"_s },
        OfficeCase { "Exception11", "url:%F%2Fpage.html\nexception: 11\nreturn: 0\n", true, 4, 128,
                     u"Document contains Media and PDF which couldn't be converted. (Error code: "
                     "262)"_s,
                     u"page.html"_s },
        OfficeCase { "Exception12", "url:%F%2Fpage.html\nexception: 12\nreturn: 0\n", true, 4, 128,
                     u"Error importing document. (Error code: 262)"_s, u"page.html"_s },
        OfficeCase { "Exception13", "url:%F%2Fpage.html\nexception: 13\nreturn: 0\n", true, 4, 128,
                     u"Document was altered during import"_s, u"page.html"_s },
        OfficeCase { "UnknownExceptionRemovesTheDescription",
                     "exception: 4\nexception: 14\n",
                     false,
                     1,
                     128,
                     {} }),
    [](const auto &info) { return std::string(info.param.name); });

// Records the progress task's name when asked, and answers as told.
class NamingPrompter : public VKTConverterPasswordPrompting
{
public:
    // Keeps a reference, so the monitor has to outlive the prompter.
    explicit NamingPrompter(VKTProgressMonitor &monitor)
        : m_monitor(monitor)
    { }
    std::optional<QString> promptForPassword(const QString &documentName) override
    {
        names << documentName;
        // Read at the moment of the prompt, because the name goes on changing with the replies
        // that follow.
        taskNames << m_monitor.taskName();
        std::optional<QString> answer = answers.empty() ? std::nullopt : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return answer;
    }
    QStringList names;
    QStringList taskNames;
    std::deque<std::optional<QString>> answers;

private:
    VKTProgressMonitor &m_monitor;
};

TEST_F(VKTRTFConverterTest, APasswordGoesOnStandardInputAndCancelFailsWithoutEndingTheChild)
{
    NamingPrompter prompter(monitor);
    VKTConverterPasswordPrompting::install(&prompter);
    prompter.answers = { u"s3cret"_s };
    // The first run ends at the question, the second one goes through with the answer. Both begin
    // with a "max:" reply, so two progress tasks are begun in one import.
    nextReplies = { "max: 3\ndone: 1\nexception: 8\n",
                    "max: 3\ndone: 1\ndone: 1\nurl:%F%2Fpage.html\nreturn: 0\n" };
    VKTRTFConverter importer;
    Error error;
    ASSERT_TRUE(importOffice(importer, &error));
    EXPECT_EQ(prompter.names, QStringList { u"Interview.docx"_s });
    // The second run's "max:" began a task of its own: both runs' tasks are ended.
    EXPECT_TRUE(monitor.description().contains(u"tasks=()"_s))
        << monitor.description().toStdString();
    std::vector<ChildProcessRequest> requests = launcher.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].standardInput.has_value());
    EXPECT_EQ(requests[1].standardInput, std::optional<QByteArray>("s3cret\n"));
    EXPECT_TRUE(requests[1].arguments.contains(u"password=-"_s));
    for (const ChildProcessRequest &request : requests) {
        EXPECT_FALSE(request.arguments.join(u' ').contains(u"s3cret"_s));
        // No mode: the office import.
        EXPECT_FALSE(request.arguments.contains(u"importExcel"_s));
    }

    // Cancel: the import fails, the child is not ended and the monitor not cancelled. The
    // second "done:" has named the task by then.
    nextReplies = { "max: 3\ndone: 1\ndone: 1\nexception: 8\n" };
    EXPECT_FALSE(importOffice(importer, &error));
    EXPECT_TRUE(monitor.description().contains(u"tasks=()"_s))
        << monitor.description().toStdString();
    // This differs from the sheet importer, where Cancel at the prompt cancels the monitor. Here
    // the import fails with a code of its own, 263, so a caller can tell a protected document from
    // a broken one and can go on with other files.
    EXPECT_EQ(importer.documentState(), VKTConverter::DocumentStateFailed);
    EXPECT_EQ(launcher.record.terminations, 0);
    EXPECT_FALSE(monitor.isCancelled());
    EXPECT_EQ(importer.errorCode(), 263u);
    EXPECT_EQ(importer.errorUserInfo().value(LocalizedDescriptionKey).toString(),
              u"This document is password protected. (Error code: 263)"_s);
    // The name is set by the second "done:". The first import asked after a single one, so its
    // prompt saw another name.
    EXPECT_EQ(prompter.taskNames.value(1), u"Import document \"Interview.docx\""_s);
    EXPECT_NE(prompter.taskNames.value(0), prompter.taskNames.value(1));
}

TEST_F(VKTRTFConverterTest, WithoutAMonitorAProtectedDocumentShowsNoPrompt)
{
    NamingPrompter prompter(monitor);
    VKTConverterPasswordPrompting::install(&prompter);
    nextReplies = { "exception: 8\n" };
    VKTRTFConverter importer;
    Error error;
    // The prompter is installed but is not asked. The protected document then ends like a run
    // without an answer, with code 262 and the general text.
    EXPECT_FALSE(importOffice(importer, &error, false));
    EXPECT_TRUE(prompter.names.isEmpty());
    EXPECT_EQ(error.code(), 262);
    EXPECT_EQ(error.localizedDescription(), officeNoAnswer);
}

// --- The spreadsheet writer ---

// The warnings logged while it lives.
class WarningRecorder
{
public:
    // Remembers the handler that was there and puts it back at the end. There is a single place
    // for it, so two recorders must not live at the same time: the second would remember the first
    // one's function and pass each message to itself without end.
    WarningRecorder() { s_previous = qInstallMessageHandler(&WarningRecorder::record); }
    ~WarningRecorder() { qInstallMessageHandler(s_previous); }
    // The list belongs to the program and not to the recorder, so it keeps the lines of earlier
    // tests and has to be cleared before use.
    static QStringList &lines()
    {
        static QStringList recorded;
        return recorded;
    }

private:
    // Static, because Qt takes a plain function as the handler. Every message is passed on, so the
    // test log still shows them.
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtWarningMsg)
            lines() << text;
        if (s_previous)
            s_previous(type, context, text);
    }
    // Null when there was no handler to call, which is why it is checked before use.
    static inline QtMessageHandler s_previous = nullptr;
};

// Runs a writer whose child also writes the target file. Used for the sheet writer, the report
// writer and the exporter alike, since they all take an input and a target.
class VKTXLSWriterTest : public VKTConverterTest
{
protected:
    void SetUp() override
    {
        VKTConverterTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        // An apostrophe and a blank, the two characters that would break a quoted argument if they
        // were not encoded.
        target = folder.filePath(u"O'Brien report.xlsx"_s);
        // The child writes the target when its script says so ("%T" in its replies).
        launcher.scriptFor = [this](const ChildProcessRequest &) {
            QByteArray replies = nextReplies;
            // The file is written only if the replies mention it. That separates a child that says
            // it succeeded from one that has also written something.
            if (replies.contains("%T")) {
                QFile file(target);
                if (file.open(QIODevice::WriteOnly))
                    file.write(writtenBytes);
            }
            // Encoded as the program does it, with the slashes left alone, and done after the
            // check above, which looks for the marker.
            replies.replace("%T", QUrl::toPercentEncoding(target, "/"));
            return ChildScript { { replies } };
        };
    }
    QTemporaryDir folder;
    QString target;
    QByteArray nextReplies;
    // Begins with the signature of a ZIP archive, as a workbook does. The blank after "\x04" ends
    // the escape; a letter "a" directly behind it would be read as another hexadecimal digit.
    QByteArray writtenBytes = "PK\x03\x04 a workbook";
};

struct WriterCase
{
    const char *name;
    QByteArray replies; // "%T" stands for the target (and writes it)
    // Empty means that a file is made at the target but has no content.
    QByteArray written; // what the child writes at the target
    bool result;
    // 0 does not mean success: a run without a final "return: 0" and without details fails with
    // code 0.
    qint64 errorCode;
    QString exceptionText; // under the exception-text key
    QString description;
    bool hasOutputFile;
};

class VKTXLSWriterReplies : public VKTXLSWriterTest,
                            public ::testing::WithParamInterface<WriterCase>
{
};

TEST_P(VKTXLSWriterReplies, GiveResultErrorAndFile)
{
    nextReplies = GetParam().replies;
    writtenBytes = GetParam().written;
    VKTProgressMonitor monitor;
    VKTXLSWriter writer;
    Error error;
    bool result = false;
    // In place before the writer runs, and the list is cleared because the rows before this one
    // have left their lines in it.
    WarningRecorder recorder;
    WarningRecorder::lines().clear();
    monitor.performBlock([&] {
        result = writer.exportExcel(QUrl::fromLocalFile(folder.filePath(u"w.xml"_s)),
                                    QUrl::fromLocalFile(target), &error);
    });
    EXPECT_EQ(result, GetParam().result);
    EXPECT_EQ(error.code(), GetParam().errorCode);
    EXPECT_EQ(error.userInfo().value(kVKTAsposeExceptionKey).toString(), GetParam().exceptionText);
    EXPECT_EQ(error.userInfo().value(LocalizedDescriptionKey).toString(), GetParam().description);
    // The output file is set by the reply that names the target, independently of the result. A
    // run can fail and still have one.
    EXPECT_EQ(writer.outputFile().isEmpty(), !GetParam().hasOutputFile);
    if (GetParam().hasOutputFile)
        EXPECT_EQ(writer.outputFile(), QUrl::fromLocalFile(target));
    if (!result && (!GetParam().description.isEmpty() || !GetParam().exceptionText.isEmpty()))
        EXPECT_EQ(error.userInfo().value(URLErrorKey).toUrl(), QUrl::fromLocalFile(target));
    EXPECT_TRUE(monitor.description().contains(u"tasks=()"_s))
        << monitor.description().toStdString();
    // A failure logs the five lines, the child's output among them.
    QStringList failureLines;
    for (const QString &line : WarningRecorder::lines()) {
        for (const char *start : { "Unable to write spreadsheet format: ", "LaunchPath: ",
                                   "Arguments: ", "Output: \n", "Error Output: \n" })
            if (line.startsWith(QLatin1StringView(start)))
                failureLines << QLatin1StringView(start).toString();
    }
    if (result) {
        EXPECT_TRUE(failureLines.isEmpty());
    } else {
        EXPECT_EQ(failureLines,
                  (QStringList { u"Unable to write spreadsheet format: "_s, u"LaunchPath: "_s,
                                 u"Arguments: "_s, u"Output: \n"_s, u"Error Output: \n"_s }));
        // The log holds the child's output as it was sent, with the path still encoded, so a
        // failure can be followed from the log alone.
        EXPECT_TRUE(WarningRecorder::lines().contains(
            u"Output: \n"_s
            + QString::fromUtf8(GetParam().replies)
                  .replace(u"%T"_s, QString::fromLatin1(QUrl::toPercentEncoding(target, "/")))));
    }
}

// A success needs three things: "return: 0", no "exceptionInfo:" and a target that is not empty.
// "return: 0" without a usable file gives 262, a missing "return: 0" gives 0. The words of the
// program are kept twice: as sent, with the leading blank (" broken"), and trimmed with the code
// added for the user. They are not treated as a format, so "50%1" comes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, VKTXLSWriterReplies,
    ::testing::Values(WriterCase { "Written",
                                   "max: 3\ndone: 1\ndone: 1\ndone: 1\nurl:%T\nreturn: 0\n",
                                   "PK\x03\x04 a workbook",
                                   true,
                                   0,
                                   {},
                                   {},
                                   true },
                      // The program's words reach the user with the code.
                      WriterCase { "DetailsFailEvenAfterReturnZero",
                                   "url:%T\nreturn: 0\nexceptionInfo: broken\n",
                                   "PK\x03\x04 a workbook", false, 262, u" broken"_s,
                                   u"broken (Error code: 262)"_s, true },
                      // Words that look like placeholders (a folder "50%1") stay as they are.
                      WriterCase { "WordsWithPlaceholdersStayAsSaid",
                                   "exceptionInfo: no folder 50%1 or 50%2\n",
                                   {},
                                   false,
                                   262,
                                   u" no folder 50%1 or 50%2"_s,
                                   u"no folder 50%1 or 50%2 (Error code: 262)"_s,
                                   false },
                      WriterCase { "NoReplyFailsWithCodeZero",
                                   "",
                                   {},
                                   false,
                                   0,
                                   {},
                                   u"Could not convert document."_s,
                                   false },
                      WriterCase { "ReturnOneIsNoSuccess",
                                   "return: 1\n",
                                   {},
                                   false,
                                   0,
                                   {},
                                   u"Could not convert document."_s,
                                   false },
                      // A success must have written its file.
                      WriterCase { "ReturnZeroWithoutAFile",
                                   "return: 0\n",
                                   {},
                                   false,
                                   262,
                                   {},
                                   u"Could not convert document."_s,
                                   false },
                      WriterCase { "ReturnZeroWithAnEmptyFile",
                                   "url:%T\nreturn: 0\n",
                                   {},
                                   false,
                                   262,
                                   {},
                                   u"Could not convert document."_s,
                                   true },
                      // Only the target is taken as the written file.
                      WriterCase { "StrayURLIsNotTheOutputFile",
                                   "url:%T\nurl:%2Fetc%2Fpasswd\nreturn: 0\n",
                                   "PK\x03\x04 a workbook",
                                   true,
                                   0,
                                   {},
                                   {},
                                   true },
                      // Warnings and exception numbers are no replies of this writer.
                      WriterCase { "WarningsAndExceptionsAreIgnored",
                                   "warning: slow\nexception: 4\nurl:%T\nreturn: 0\n",
                                   "PK\x03\x04 a workbook",
                                   true,
                                   0,
                                   {},
                                   {},
                                   true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(VKTXLSWriterTest, CancelEndsTheChildAndFails)
{
    VKTProgressMonitor monitor;
    ChildScript script { { "max: 3\ndone: 1\n" }, true, {} };
    script.onFirstWait = [&] { std::thread([&] { monitor.cancel(); }).join(); };
    // The function from the setup would replace the queued script, so it has to go first.
    launcher.scriptFor = nullptr;
    launcher.scripts = { script };
    VKTXLSWriter writer;
    Error error;
    // Starts with the opposite of what is expected, so the check below cannot pass on a value that
    // was never written.
    bool result = true;
    monitor.performBlock([&] {
        result = writer.exportCSV(QUrl::fromLocalFile(folder.filePath(u"w.xml"_s)),
                                  QUrl::fromLocalFile(target), u'\t', &error);
    });
    EXPECT_FALSE(result);
    EXPECT_EQ(launcher.record.terminations, 1);
    EXPECT_EQ(error.code(), 262);
    EXPECT_TRUE(monitor.description().contains(u"tasks=()"_s))
        << monitor.description().toStdString();
    const std::vector<ChildProcessRequest> requests = launcher.requests();
    ASSERT_EQ(requests.size(), 1u);
    // A tab goes as the character itself. The target before it is encoded, so the apostrophe in
    // its name does not end the quoted value early.
    EXPECT_EQ(requests[0].arguments.value(3), u"delimiter=\t"_s);
    EXPECT_TRUE(requests[0].arguments.value(2).contains(u"O%27Brien%20report.xlsx"_s));
}

// Makes the protected limit readable, so the test can check it without waiting for it.
class LimitReportingWriter : public VKTXLSWriter
{
public:
    using VKTConverter::preparedTimeLimitMilliseconds;
};

TEST_F(VKTXLSWriterTest, ARunIsBoundedBySheetTimeAndFailsPastIt)
{
    LimitReportingWriter writer;
    nextReplies = "url:%T\nreturn: 0\n";
    Error error;
    // No monitor is current here: the writer has to work without one as well.
    ASSERT_TRUE(writer.exportExcel(QUrl::fromLocalFile(folder.filePath(u"w.xml"_s)),
                                   QUrl::fromLocalFile(target), &error));
    EXPECT_EQ(writer.preparedTimeLimitMilliseconds(), 10 * 60 * 1000);

    // A program that hangs is ended at the user's limit and the file counts as not written.
    UserDefaults::standardUserDefaults().setInteger(1, VKTConverterTimeLimitDefaultsKey);
    launcher.scriptFor = nullptr;
    launcher.scripts = { ChildScript { { "max: 3\ndone: 1\n" }, true, {} } };
    EXPECT_FALSE(writer.exportExcel(QUrl::fromLocalFile(folder.filePath(u"w.xml"_s)),
                                    QUrl::fromLocalFile(target), &error));
    EXPECT_EQ(launcher.record.terminations, 1);
    EXPECT_EQ(error.code(), 262);
    EXPECT_EQ(error.userInfo().value(LocalizedDescriptionKey).toString(),
              u"Could not convert document."_s);
}

TEST_F(VKTXLSWriterTest, AProgramThatCannotStartFailsWithItsDescription)
{
    launcher.fails = true;
    VKTXLSWriter writer;
    Error error;
    EXPECT_FALSE(writer.exportOpenOffice(QUrl::fromLocalFile(folder.filePath(u"w.xml"_s)),
                                         QUrl::fromLocalFile(target), &error));
    // The writer hands the reason for the failed start to its caller directly: the description is
    // the text of the error itself, and the target is named with it. The importers return a
    // general error in this case.
    EXPECT_EQ(error.code(), 262);
    EXPECT_FALSE(error.userInfo().value(VKTThrownExceptionErrorKey).toString().isEmpty());
    EXPECT_EQ(error.localizedDescription(),
              error.userInfo().value(VKTThrownExceptionErrorKey).toString());
    EXPECT_EQ(error.userInfo().value(URLErrorKey).toUrl(), QUrl::fromLocalFile(target));
}

// --- The report writer and the HTML-to-DOCX exporter ---

struct ReportCase
{
    const char *name;
    QByteArray replies; // "%T" stands for the target (and writes it)
    // Also the expected result of both writers.
    bool written;
    // Looked at for the rows that fail; a success is expected to leave the code at 0.
    qint64 errorCode;
    // The description of each writer (report writer, then exporter).
    QString reportDescription;
    QString exporterDescription;
    // The exception text of each.
    QString reportExceptionText;
    // The two writers cut the value at different places: the report writer keeps the blank after
    // the colon, the exporter does not. Both show the user the same description.
    QString exporterExceptionText;
};

class VKTReportWriterReplies : public VKTXLSWriterTest,
                               public ::testing::WithParamInterface<ReportCase>
{
};

// Both writers over the same replies: each with its own markers, descriptions and arguments.
TEST_P(VKTReportWriterReplies, GiveResultErrorAndFile)
{
    const ReportCase &c = GetParam();
    for (const bool isReport : { true, false }) {
        SCOPED_TRACE(isReport ? "report writer" : "HTML-to-DOCX exporter");
        // The file written for the first writer would otherwise still lie at the target and make
        // the second one's "return: 0" look like a success. The requests are cleared for the same
        // reason: each writer has to start exactly one child.
        QFile::remove(target);
        launcher.record.requests.clear();
        nextReplies = c.replies;
        writtenBytes = "PK\x03\x04 a document";
        VKTProgressMonitor monitor;
        Error error;
        bool result = false;
        QList<QUrl> documents;
        VKTWordWriter writer;
        VKTDocumentExporter exporter;
        // The two calls have different parameters. The report writer also fills a list of
        // documents, the exporter gives nothing but the result and the error.
        monitor.performBlock([&] {
            const QUrl input = QUrl::fromLocalFile(folder.filePath(u"report.xhtml"_s));
            result = isReport ? writer.exportWord(input, QUrl::fromLocalFile(target),
                                                  VKTWordWriter::FormatDOCX, &documents, &error)
                              : exporter.convertHTML(input, QUrl::fromLocalFile(target), &error);
        });
        EXPECT_EQ(result, c.written);
        EXPECT_EQ(error.code(), result ? 0 : c.errorCode);
        EXPECT_EQ(error.userInfo().value(LocalizedDescriptionKey).toString(),
                  isReport ? c.reportDescription : c.exporterDescription);
        EXPECT_EQ(error.userInfo().value(kVKTAsposeExceptionKey).toString(),
                  isReport ? c.reportExceptionText : c.exporterExceptionText);
        EXPECT_TRUE(monitor.description().contains(u"tasks=()"_s))
            << monitor.description().toStdString();
        // Only the report writer reads "url:", and only the target counts.
        const bool namesTarget = c.replies.contains("url:%T");
        if (isReport) {
            EXPECT_EQ(writer.outputFile(), namesTarget ? QUrl::fromLocalFile(target) : QUrl());
            EXPECT_EQ(documents,
                      namesTarget ? QList<QUrl> { QUrl::fromLocalFile(target) } : QList<QUrl>());
        } else {
            EXPECT_TRUE(exporter.outputFile().isEmpty());
        }
        const std::vector<ChildProcessRequest> requests = launcher.requests();
        ASSERT_EQ(requests.size(), 1u);
        // The report target is percent-encoded between the quotes, the exporter's is passed as it
        // is, apostrophe included. The two ways of writing it are not interchangeable, because the
        // child decodes the first and not the second.
        EXPECT_EQ(requests[0].arguments.value(2),
                  isReport ? u"exportDOCX='%1'"_s.arg(VKTConverter::encodedTargetPath(target))
                           : u"convertHTMLTo='%1'"_s.arg(target));
    }
}

// Exception numbers 0, 1, 2, 12 and 13 store a description, and a later "return: 0" does not undo
// it. The description shows 275, while the error's own code is 262. 14 and -1 lie outside the
// table and change nothing; -1 becomes a very large number when compared unsigned. If a number and
// words both arrive, the description comes from the number and the words remain under the
// exception-text key.
INSTANTIATE_TEST_SUITE_P(
    Cases, VKTReportWriterReplies,
    ::testing::Values(ReportCase { "Written",
                                   "max: 3\ndone: 1\ndone: 1\ndone: 1\nurl:%T\nreturn: 0\n",
                                   true,
                                   0,
                                   {},
                                   {},
                                   {},
                                   {} },
                      ReportCase { "ExceptionTwoIsDescribedByEachWriter",
                                   "exception: 2\nreturn: 0\n",
                                   false,
                                   262,
                                   u"Cannot parse report. (Error code: 275)"_s,
                                   u"Error converting document. (Error code: 275)"_s,
                                   {},
                                   {} },
                      ReportCase { "ExceptionOne",
                                   "exception: 1\n",
                                   false,
                                   262,
                                   u"Unknown file format. (Error code: 275)"_s,
                                   u"Unknown file format. (Error code: 275)"_s,
                                   {},
                                   {} },
                      ReportCase { "ExceptionTwelve",
                                   "exception: 12\n",
                                   false,
                                   262,
                                   u"Out of memory. (Error code: 275)"_s,
                                   u"Out of memory. (Error code: 275)"_s,
                                   {},
                                   {} },
                      ReportCase { "ExceptionZeroAndTheOthersOfTheTable",
                                   "exception: 0\nexception: 13\n",
                                   false,
                                   262,
                                   u"Error exporting report. (Error code: 275)"_s,
                                   u"Error converting document. (Error code: 275)"_s,
                                   {},
                                   {} },
                      // Numbers outside the table (a negative one compared unsigned) store nothing,
                      // so the written file counts.
                      ReportCase { "ExceptionsOutsideTheTableStoreNothing",
                                   "exception: 14\nexception: -1\nurl:%T\nreturn: 0\n",
                                   true,
                                   0,
                                   {},
                                   {},
                                   {},
                                   {} },
                      // The exporter's text starts one character later.
                      ReportCase { "ExceptionInfoFailsEvenAfterReturnZero",
                                   "url:%T\nreturn: 0\nexceptionInfo: broken\n", false, 262,
                                   u"broken (Error code: 262)"_s, u"broken (Error code: 262)"_s,
                                   u" broken"_s, u"broken"_s },
                      // A described failure keeps its description.
                      ReportCase { "AnExceptionNumberOutranksTheWords",
                                   "exception: 1\nexceptionInfo: broken\n", false, 262,
                                   u"Unknown file format. (Error code: 275)"_s,
                                   u"Unknown file format. (Error code: 275)"_s, u" broken"_s,
                                   u"broken"_s },
                      ReportCase { "NoReplyFailsWithCodeZero",
                                   "",
                                   false,
                                   0,
                                   u"Could not convert document."_s,
                                   u"Could not convert document."_s,
                                   {},
                                   {} },
                      ReportCase { "ReturnZeroWithoutAFile",
                                   "return: 0\n",
                                   false,
                                   262,
                                   u"Could not convert document."_s,
                                   u"Could not convert document."_s,
                                   {},
                                   {} },
                      ReportCase { "AStrayURLNamesNoDocument",
                                   "url:%2Fetc%2Fpasswd\nreturn: 0\n",
                                   false,
                                   262,
                                   u"Could not convert document."_s,
                                   u"Could not convert document."_s,
                                   {},
                                   {} }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(VKTXLSWriterTest, AReportRunEndsAtCancelAndFormatFiveHasNoFormatArgument)
{
    VKTProgressMonitor monitor;
    ChildScript script { { "max: 3\ndone: 1\n" }, true, {} };
    script.onFirstWait = [&] { std::thread([&] { monitor.cancel(); }).join(); };
    launcher.scriptFor = nullptr;
    // Two scripts: the first for the run that is cancelled, the second for the run with the
    // unknown format.
    launcher.scripts = { script, ChildScript { { "return: 0\n" } } };
    VKTWordWriter writer;
    Error error;
    bool result = true;
    monitor.performBlock([&] {
        result = writer.exportData(QUrl::fromLocalFile(folder.filePath(u"r.xhtml"_s)),
                                   QUrl::fromLocalFile(target), VKTWordWriter::FormatPDF, &error);
    });
    EXPECT_FALSE(result);
    EXPECT_EQ(launcher.record.terminations, 1);
    EXPECT_EQ(error.code(), 262);
    EXPECT_TRUE(monitor.description().contains(u"tasks=()"_s))
        << monitor.description().toStdString();

    // Format 5 has no argument, so the child gets the input and the folder and is not told of a
    // target. It answers 0, no file is there, and the export fails.
    EXPECT_FALSE(writer.exportData(QUrl::fromLocalFile(folder.filePath(u"r.xhtml"_s)),
                                   QUrl::fromLocalFile(target), 5, &error));
    const std::vector<ChildProcessRequest> requests = launcher.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].arguments.size(), 2);
}

// Opens the same protected reading for the report writer.
class LimitReportingReportWriter : public VKTWordWriter
{
public:
    using VKTConverter::preparedTimeLimitMilliseconds;
};

TEST_F(VKTXLSWriterTest, AReportRunIsBoundedByADocumentsTime)
{
    LimitReportingReportWriter writer;
    nextReplies = "url:%T\nreturn: 0\n";
    Error error;
    ASSERT_TRUE(writer.exportWord(QUrl::fromLocalFile(folder.filePath(u"r.xhtml"_s)),
                                  QUrl::fromLocalFile(target), VKTWordWriter::FormatOpenOffice,
                                  &error));
    // Twenty minutes, twice what a sheet gets: a report counts as a document.
    EXPECT_EQ(writer.preparedTimeLimitMilliseconds(), 20 * 60 * 1000);
}

TEST_F(VKTXLSWriterTest, AReportProgramThatCannotStartFailsWithItsDescription)
{
    launcher.fails = true;
    // Both writers report a failed start in the same way, so callers can treat their errors alike:
    // code 262, the reason as the description and the target as the file concerned.
    for (const bool isReport : { true, false }) {
        VKTWordWriter writer;
        VKTDocumentExporter exporter;
        Error error;
        const QUrl input = QUrl::fromLocalFile(folder.filePath(u"r.xhtml"_s));
        EXPECT_FALSE(isReport ? writer.exportWord(input, QUrl::fromLocalFile(target),
                                                  VKTWordWriter::FormatDOC, &error)
                              : exporter.convertHTML(input, QUrl::fromLocalFile(target), &error));
        EXPECT_EQ(error.code(), 262);
        EXPECT_FALSE(error.userInfo().value(VKTThrownExceptionErrorKey).toString().isEmpty());
        EXPECT_EQ(error.localizedDescription(),
                  error.userInfo().value(VKTThrownExceptionErrorKey).toString());
        EXPECT_EQ(error.userInfo().value(URLErrorKey).toUrl(), QUrl::fromLocalFile(target));
    }
}

} // namespace
