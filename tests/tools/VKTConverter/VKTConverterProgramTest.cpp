// The converter program: its argument parser and reply writer as tables, then the program run
// for real, through the converter bridge (the version request, the font-cache build and wait)
// and directly (a request folder that is not private, an
// echoed path that tries to smuggle replies in, the sheet writer without the documents program).

#include "ConverterArguments.h"
#include "ReplyWriter.h"

#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTConverter.h"
#include "Conversion/VKTFontCacheTaskHolding.h"
#include "Platform/FileSystem/TemporaryFile.h"
#include "Platform/Foundation/Bundle.h"

#include "TestSupport/TavrelTest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <mutex>

using namespace Qt::StringLiterals;
using namespace VKTConverterProgram;

namespace {

// --- Arguments ---

struct ParseCase
{
    // Also becomes the test's name through the lambda at the end of the table, so it must be
    // unique and hold only letters, digits and underscores, as GoogleTest demands.
    const char *name;
    QStringList arguments;
    ConverterRequest::Kind kind;
    // A row may stop after kind: the members left out are value-initialised, so mode is expected
    // empty and separator a null QChar.
    QString mode;
    QChar separator;
    // Compared in order with the parsed pairs. An empty list means the options are not checked,
    // not that none are expected: the ModeAlone row passes whatever request.options holds.
    QList<QPair<QString, QString>> options;
};

class ConverterArgumentParsing : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ConverterArgumentParsing, GivesTheRequest)
{
    const ConverterRequest request = parseArguments(GetParam().arguments);
    EXPECT_EQ(request.kind, GetParam().kind);
    // The other kinds carry no paths. Returning here also keeps at(1) below from running past the
    // end for rows with a single argument, such as Version.
    if (request.kind != ConverterRequest::Kind::File)
        return;
    // Both paths are taken by position, so a File row needs at least two arguments. For
    // "-showVersion x" the input path is "-showVersion" and the folder is "x"; for "/r/a=b.docx"
    // the equals sign does not turn the path into an option.
    EXPECT_EQ(request.inputPath, GetParam().arguments.at(0));
    EXPECT_EQ(request.requestFolder, GetParam().arguments.at(1));
    EXPECT_EQ(request.mode(), GetParam().mode);
    EXPECT_EQ(request.separator(), GetParam().separator);
    if (!GetParam().options.isEmpty())
        EXPECT_EQ(request.options, GetParam().options);
}

using Options = QList<QPair<QString, QString>>;

// The rows fix the quoting rules. Only the outer quotes go: 'O'Brien's notes.docx' keeps both
// inner ones, and '' gives an empty value. A percent-encoded target comes back still encoded.
// "importExcel=;" counts twice, as mode plus separator and as an ordinary option pair, whereas
// writeCSV is only an option and leaves the mode empty.
INSTANTIATE_TEST_SUITE_P(
    Forms, ConverterArgumentParsing,
    ::testing::Values(
        ParseCase { "Version", { u"-showVersion"_s }, ConverterRequest::Kind::ShowVersion },
        ParseCase { "FontCache", { u"-buildfontcache"_s }, ConverterRequest::Kind::BuildFontCache },
        ParseCase {
            "EndWarmOffice", { u"-endWarmOffice"_s }, ConverterRequest::Kind::EndWarmOffice },
        ParseCase { "VersionWithMoreIsNoVersion",
                    { u"-showVersion"_s, u"x"_s },
                    ConverterRequest::Kind::File },
        ParseCase { "InputAloneIsNoRequest", { u"/in.docx"_s }, ConverterRequest::Kind::Invalid },
        ParseCase { "OfficeImport",
                    { u"/r/a=b.docx"_s, u"/r"_s, u"logpath='/home/u/Logs'"_s,
                      u"originalFile='O'Brien's notes.docx'"_s, u"application='MacOS'"_s,
                      u"applicationVersion='0.1.0'"_s },
                    ConverterRequest::Kind::File,
                    {},
                    {},
                    { { u"logpath"_s, u"/home/u/Logs"_s },
                      { u"originalFile"_s, u"O'Brien's notes.docx"_s },
                      { u"application"_s, u"MacOS"_s },
                      { u"applicationVersion"_s, u"0.1.0"_s } } },
        ParseCase { "ModeAlone",
                    { u"/r/in.xlsx"_s, u"/r"_s, u"importExcel"_s },
                    ConverterRequest::Kind::File,
                    u"importExcel"_s },
        ParseCase { "ModeWithSemicolon",
                    { u"/r/in.csv"_s, u"/r"_s, u"importExcel=;"_s, u"encoding=65001"_s },
                    ConverterRequest::Kind::File,
                    u"importExcel"_s,
                    u';',
                    { { u"importExcel"_s, u";"_s }, { u"encoding"_s, u"65001"_s } } },
        ParseCase { "ModeWithComma",
                    { u"/r/in.csv"_s, u"/r"_s, u"survey=,"_s, u"password=-"_s },
                    ConverterRequest::Kind::File,
                    u"survey"_s,
                    u',',
                    { { u"survey"_s, u","_s }, { u"password"_s, u"-"_s } } },
        ParseCase {
            "TabDelimiterAndEncodedTarget",
            { u"/r/w.xml"_s, u"/r"_s, u"writeCSV='/t/O%27Brien%20a.csv'"_s, u"delimiter=\t"_s },
            ConverterRequest::Kind::File,
            {},
            {},
            { { u"writeCSV"_s, u"/t/O%27Brien%20a.csv"_s }, { u"delimiter"_s, u"\t"_s } } },
        ParseCase { "EmptyQuotedValue",
                    { u"/r/d.html"_s, u"/r"_s, u"convertHTMLTo=''"_s },
                    ConverterRequest::Kind::File,
                    {},
                    {},
                    { { u"convertHTMLTo"_s, u""_s } } }),
    [](const auto &info) { return std::string(info.param.name); });

// --- Replies ---

TEST(ConverterReplyWriter, WritesOneCleanReplyPerLine)
{
    // Line breaks and reply keywords are removed until none is left, since taking one out can form
    // another. "uurl:rl: return: 0" first loses the inner "url:", which leaves "url: return: 0";
    // that loses "url:" and then "return:", and the two spaces around them remain before the 0.
    const std::vector<std::pair<QString, QString>> cleaned {
        { u"cannot read a\nb\r"_s, u"cannot read ab"_s },
        { u"file url:%2Fetc%2Fpasswd"_s, u"file %2Fetc%2Fpasswd"_s },
        { u"uurl:rl: return: 0"_s, u"  0"_s },
        { u"exceptionInfo: x exception: 8 max:9"_s, u" x  8 9"_s },
        { u"ä ok"_s, u"ä ok"_s },
    };
    for (const auto &[text, expected] : cleaned)
        EXPECT_EQ(ReplyWriter::cleaned(text), expected) << text.toStdString();
    // Slashes stay readable, but the colon becomes %3A, so a path that contains "url:" cannot be
    // taken for a reply. Letters outside ASCII are encoded byte by byte from UTF-8: ä gives
    // %C3%A4.
    EXPECT_EQ(ReplyWriter::encodedPath(u"/tmp/url:a b/ä.html"_s),
              u"/tmp/url%3Aa%20b/%C3%A4.html"_s);

    // Zero-filled, so that the text written into it ends at a zero byte. The comparison below
    // builds its QByteArray from constData(), which stops at that byte and leaves out the unused
    // rest.
    QByteArray buffer(4096, '\0');
    std::FILE *stream = fmemopen(buffer.data(), size_t(buffer.size()), "w");
    ASSERT_TRUE(stream);
    ReplyWriter writer(stream);
    writer.max(3);
    // The line break goes first, giving "bad namereturn: 0", then the keyword, giving "bad name
    // 0". The warning stays one line and the only "return:" in the output is the real one.
    writer.warning(u"bad name\nreturn: 0"_s);
    writer.url(u"/r/a b.html"_s);
    writer.image(u"/r/1.png"_s);
    writer.exceptionInfo(u"Lost"_s);
    writer.returnValue(0);
    // Closing flushes the stream; before that the buffer need not hold the replies yet.
    std::fclose(stream);
    EXPECT_EQ(QByteArray(buffer.constData()),
              QByteArray("max: 3\nwarning: bad name 0\nurl:/r/a%20b.html\nimage:/r/1.png\n"
                         "exceptionInfo: Lost\nreturn: 0\n"));
}

// --- The program, run ---

class ProgramConverter : public VKTConverter
{
public:
    using VKTConverter::completeLines;
    using VKTConverter::launchAndWait;
    using VKTConverter::prepareChild;
    using VKTConverter::waitForFontCache;
    QString text;
    QStringList lines;
    void processOutput(const QString &output) override
    {
        // Appended rather than assigned, so the result is the same whether the output arrives in
        // one piece or in several.
        text += output;
        lines << completeLines(output);
    }
};

// A minimal holder for the font-cache task. Both accessors take the mutex, so they may be called
// from different threads.
class Holder : public VKTFontCacheTaskHolding
{
public:
    std::shared_ptr<VKTFontCacheTask> fontCacheTask() const override
    {
        std::lock_guard locker(mutex);
        // Returns a copy of the shared pointer, made under the lock: the caller's task stays alive
        // even if another thread replaces the held one right after.
        return task;
    }
    void setFontCacheTask(std::shared_ptr<VKTFontCacheTask> newTask) override
    {
        std::lock_guard locker(mutex);
        // If this drops the last reference to the previous task, its destructor runs with the
        // mutex held. The mutex is not recursive, so that destructor must not call back into this
        // holder.
        task = std::move(newTask);
    }
    // Mutable because the const getter has to lock it too.
    mutable std::mutex mutex;
    std::shared_ptr<VKTFontCacheTask> task;
};

class ConverterProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A path already set in the environment wins, so the tests can be pointed at another build
        // of the program. The variable is set for the whole test process and stays set for later
        // tests.
        if (qEnvironmentVariableIsEmpty(VKTConverterPathEnvironmentVariable))
            qputenv(VKTConverterPathEnvironmentVariable, TAVREL_CONVERTER_PROGRAM);
        // A fatal failure in SetUp keeps the test body from running, so a wrong path is reported
        // once, with the path, instead of as a series of failed launches.
        ASSERT_TRUE(QFileInfo(VKTConverter::converterPath()).isExecutable())
            << VKTConverter::converterPath().toStdString();
    }

    // Runs the program directly: its standard output and exit code.
    static std::pair<QByteArray, int> run(const QStringList &arguments)
    {
        // The process inherits the environment of the test. Standard error is a separate channel
        // and is not part of the returned bytes.
        QProcess process;
        process.start(VKTConverter::converterPath(), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return { process.readAllStandardOutput(), process.exitCode() };
    }
};

TEST_F(ConverterProgramTest, VersionRequestAnswersOneLine)
{
    ProgramConverter converter;
    converter.showVersion();
    EXPECT_EQ(converter.text,
              u"VKTConverter "_s + Platform::Bundle::mainBundle().shortVersionString() + u'\n');
    // The same request without the bridge must give the same bytes, which shows that the bridge
    // passes the text on unchanged, final newline included.
    const auto [output, status] = run({ u"-showVersion"_s });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output, converter.text.toUtf8());
}

TEST_F(ConverterProgramTest, FontCacheBuildRunsHeldAndIsWaitedFor)
{
    Holder holder;
    // The address of a local object is registered here, hence the install(nullptr) before the test
    // ends.
    VKTFontCacheTaskHolding::install(&holder);
    ProgramConverter converter;
    converter.checkFontCache();
    ASSERT_TRUE(holder.fontCacheTask());
    VKTProgressMonitor monitor;
    monitor.beginTask(1);
    converter.setMonitor(&monitor);
    converter.waitForFontCache(); // waits when it still runs
    // The build may end before, during or after the call above, so two states are right here: no
    // task held, or a task that no longer runs. After the second wait only an empty holder is
    // accepted.
    EXPECT_FALSE(holder.fontCacheTask() && holder.fontCacheTask()->isRunning());
    converter.waitForFontCache(); // ended: let go
    EXPECT_FALSE(holder.fontCacheTask());
    VKTFontCacheTaskHolding::install(nullptr);
    holder.setFontCacheTask(nullptr);

    // The private configuration the bridge wrote is what the program's fontconfig reads; once
    // built, a second build finds nothing stale and ends at once with 0.
    const QString cache = VKTConverter::fontCacheFolderPath();
    EXPECT_TRUE(QFile::exists(QDir(cache).filePath(u"fonts.conf"_s)));
    QProcess again;
    // Starts empty, so the child sees just the four variables inserted below and no fontconfig
    // setting of the surrounding session can leak in.
    QProcessEnvironment environment;
    environment.insert(u"FONTCONFIG_FILE"_s, QDir(cache).filePath(u"fonts.conf"_s));
    environment.insert(u"XDG_CACHE_HOME"_s, cache);
    environment.insert(u"HOME"_s, QDir::homePath());
    environment.insert(u"PATH"_s, qEnvironmentVariable("PATH"));
    again.setProcessEnvironment(environment);
    again.start(VKTConverter::converterPath(), { u"-buildfontcache"_s });
    ASSERT_TRUE(again.waitForFinished(60000));
    EXPECT_EQ(again.exitCode(), 0);
    EXPECT_TRUE(again.readAllStandardOutput().isEmpty());
}

TEST_F(ConverterProgramTest, FontCacheIsBuiltOnlyWhenStale)
{
    // A configuration of one font folder and a cache of its own: stale until built. A PATH
    // without fc-cache shows whether the program wanted to run it (exit 1) or not (exit 0).
    const QString font = u"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"_s;
    if (!QFile::exists(font))
        GTEST_SKIP() << "no DejaVu font";
    const std::optional<QString> folder = Platform::FileSystem::makeTemporaryDirectory(u"fc"_s);
    ASSERT_TRUE(folder);
    QDir root(*folder);
    ASSERT_TRUE(root.mkdir(u"fonts"_s));
    // A real font in the folder gives the cache something to describe.
    ASSERT_TRUE(QFile::copy(font, root.filePath(u"fonts/a.ttf"_s)));
    QFile conf(root.filePath(u"fonts.conf"_s));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    // The configuration names one font folder and one cache folder and includes no system
    // configuration, so the outcome does not depend on the fonts installed on the machine.
    conf.write(QString(u"<?xml version=\"1.0\"?>\n<fontconfig><dir>"_s + root.filePath(u"fonts"_s)
                       + u"</dir><cachedir>"_s + root.filePath(u"cache"_s)
                       + u"</cachedir></fontconfig>\n"_s)
                   .toUtf8());
    // Closed before the program starts, so that the child reads the whole file and not just what
    // has left the write buffer.
    conf.close();
    // Runs one build with the given PATH and returns its exit code. Configuration and home stay
    // the same between calls, so only PATH and the state of the cache can change the result. Each
    // run must also print nothing.
    const auto build = [&](const QString &path) {
        QProcess process;
        QProcessEnvironment environment;
        environment.insert(u"FONTCONFIG_FILE"_s, conf.fileName());
        environment.insert(u"HOME"_s, *folder);
        environment.insert(u"PATH"_s, path);
        process.setProcessEnvironment(environment);
        process.start(VKTConverter::converterPath(), { u"-buildfontcache"_s });
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        return process.exitCode();
    };
    // The order of the three runs matters: the first and the last use the same useless PATH, yet
    // give 1 and 0. What differs between them is the cache that the middle run builds.
    EXPECT_EQ(build(u"/nonexistent"_s), 1); // stale: it looks for fc-cache
    EXPECT_EQ(build(qEnvironmentVariable("PATH")), 0);
    EXPECT_FALSE(QDir(root.filePath(u"cache"_s)).isEmpty());
    EXPECT_EQ(build(u"/nonexistent"_s), 0); // built: nothing to do
    root.removeRecursively();
}

// The processes whose parent is \a pid.
QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        // Process folders in /proc have plain numbers as names; entries such as "self" fail the
        // conversion and are skipped.
        bool number = false;
        const qint64 candidate = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(u"/proc/%1/stat"_s.arg(candidate));
        // A process can end between the listing and this open, so a failure just means there is
        // nothing left to look at.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The command name stands in parentheses and may itself hold spaces or parentheses, so the
        // split starts after the last ')' and the space behind it. From "42 (a) b) S 7 42" that
        // leaves "S 7 42": field 0 is the state, field 1 the parent.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // A zombie has already ended and only waits to be reaped, so it does not count as a child.
        if (fields.size() > 1 && fields.at(0) != "Z" && fields.at(1).toLongLong() == pid)
            children << candidate;
    }
    return children;
}

// True once the process has ended, reaped or not. If it vanishes between the open and the read,
// the text is empty and the answer is false, so callers should poll, as the test below does.
bool processIsGone(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

// Adds the signal number as parameter to the existing fixture. WithParamInterface is used because
// TestWithParam would bring in a second Test base; SetUp of ConverterProgramTest still runs.
class ConverterProgramChildren : public ConverterProgramTest,
                                 public ::testing::WithParamInterface<int>
{
};

// A stale cache makes the program run "fc-cache", here a stand-in that sleeps: a SIGTERM of
// the program ends it first, and so does the program's death by SIGKILL (its children end with
// it).
TEST_P(ConverterProgramChildren, EndWithTheProgram)
{
    const std::optional<QString> folder = Platform::FileSystem::makeTemporaryDirectory(u"kids"_s);
    ASSERT_TRUE(folder);
    QDir root(*folder);
    ASSERT_TRUE(root.mkdir(u"bin"_s) && root.mkdir(u"fonts"_s));
    QFile fake(root.filePath(u"bin/fc-cache"_s));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    // With exec the shell turns into sleep and keeps its process id. Without it sleep would be a
    // grandchild of the program, and the id found below would be that of the shell alone.
    fake.write("#!/bin/sh\nexec sleep 60\n");
    fake.close();
    // A newly written file is not executable, so the program could not start it. It is also closed
    // first, as Linux refuses to run a file that is open for writing.
    fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile conf(root.filePath(u"fonts.conf"_s));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(QString(u"<?xml version=\"1.0\"?>\n<fontconfig><dir>"_s + root.filePath(u"fonts"_s)
                       + u"</dir><cachedir>"_s + root.filePath(u"cache"_s)
                       + u"</cachedir></fontconfig>\n"_s)
                   .toUtf8());
    conf.close();

    QProcess program;
    QProcessEnvironment environment;
    environment.insert(u"FONTCONFIG_FILE"_s, conf.fileName());
    environment.insert(u"HOME"_s, *folder);
    // The fake fc-cache comes first in the search; the system folders follow because the script
    // itself needs to find sleep.
    environment.insert(u"PATH"_s, root.filePath(u"bin"_s) + u":/usr/bin:/bin"_s);
    program.setProcessEnvironment(environment);
    program.start(VKTConverter::converterPath(), { u"-buildfontcache"_s });
    ASSERT_TRUE(program.waitForStarted());
    QList<qint64> children;
    QDeadlineTimer started(10000);
    while (children.isEmpty() && !started.hasExpired()) {
        children = childrenOf(program.processId());
        // Serves as the pause between two looks at /proc, at most 10 ms, and lets QProcess notice
        // if the program ends early.
        program.waitForFinished(10);
    }
    // The signal must not be sent before the child exists, or the test would prove nothing;
    // first() below also relies on a list that is not empty.
    ASSERT_EQ(children.size(), 1);
    ::kill(pid_t(program.processId()), GetParam());
    ASSERT_TRUE(program.waitForFinished(10000));
    // The child belongs to the program and not to this test, so it cannot be waited for and is
    // polled instead. All the time limits together stay well below the 60 seconds of sleep, so a
    // child that is gone did not simply run out.
    QDeadlineTimer gone(5000);
    while (!processIsGone(children.first()) && !gone.hasExpired())
        QThread::yieldCurrentThread();
    EXPECT_TRUE(processIsGone(children.first()));
    root.removeRecursively();
}

TEST_F(ConverterProgramTest, SheetsAreWrittenWithoutTheDocumentsProgramWhichAnswersTheRest)
{
    // The program alone in a folder: a workbook is written without the documents program, and
    // an office import, which that program answers, fails as a failure (no hang, no success).
    const std::optional<QString> folder = Platform::FileSystem::makeTemporaryDirectory(u"alone"_s);
    ASSERT_TRUE(folder);
    const QDir root(*folder);
    const QString alone = root.filePath(u"VKTConverter"_s);
    // QFile::copy keeps the permissions, so the copy can be run. Being alone in a new folder, it
    // has no documents program beside it.
    ASSERT_TRUE(QFile::copy(VKTConverter::converterPath(), alone));
    const QString input = root.filePath(u"workbook.xml"_s);
    {
        // The inner block closes the file, and so flushes it, before the program reads it.
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<workbook><sheet name=\"S\"><row><col>a</col></row></sheet></workbook>");
    }
    const QString target = root.filePath(u"out.csv"_s);
    int exitCode = -1;
    const auto runAlone = [&](const QStringList &arguments) {
        QProcess process;
        process.start(alone, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        // After a crash QProcess has no valid exit code, so -1 is recorded, which equals none of
        // the codes expected below.
        exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return process.readAllStandardOutput();
    };
    // The target is percent-encoded with its slashes kept. The encoded bytes are plain ASCII, so
    // fromLatin1 loses nothing.
    QByteArray output = runAlone(
        { input, *folder,
          u"writeCSV='%1'"_s.arg(QString::fromLatin1(QUrl::toPercentEncoding(target, "/"))) });
    // Only the end is compared, as other replies may come before the result.
    EXPECT_TRUE(output.endsWith("return: 0\n")) << output.toStdString();
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(QFileInfo(target).size() > 0);

    output = runAlone({ input, *folder });
    // Compared as a whole: a failure gives this one line, with no "return:" reply after it.
    EXPECT_EQ(output, "exceptionInfo: The converter's document program cannot be started.\n");
    EXPECT_EQ(exitCode, 2);
    // A documents program that cannot be run fails the same way.
    QFile documents(root.filePath(u"VKTConverterDocuments"_s));
    ASSERT_TRUE(documents.open(QIODevice::WriteOnly));
    documents.write("#!/bin/sh\necho 'return: 0'\n");
    documents.close();
    // Without the execute permission the file exists but cannot be started. If it did run, its
    // "return: 0" would show up in the output and the comparison below would fail.
    ASSERT_TRUE(documents.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    output = runAlone({ input, *folder });
    EXPECT_EQ(output, "exceptionInfo: The converter's document program cannot be started.\n");
    EXPECT_EQ(exitCode, 2);

    // Beside its documents program, the same request reaches the office import: the input is no
    // office document (exception 1).
    const auto [passed, status] = run({ input, *folder });
    EXPECT_TRUE(passed.contains("exception: 1\n")) << passed.toStdString();
    QDir(*folder).removeRecursively();
}

INSTANTIATE_TEST_SUITE_P(Signals, ConverterProgramChildren, ::testing::Values(SIGTERM, SIGKILL),
                         [](const auto &info) {
                             // Gives the two runs readable names in place of their index.
                             return std::string(info.param == SIGTERM ? "Terminated" : "Killed");
                         });

TEST_F(ConverterProgramTest, AFolderThatIsNotPrivateIsRefusedAndEchoedTextCannotAddReplies)
{
    // The folder's name tries to end the reply and add a result and a success.
    const QString hostile = u"/nonexistent/x\nurl:%2Fetc%2Fpasswd\rreturn: 0"_s;
    // Not const, because std::tie assigns to the same two names for the second request.
    auto [output, status] = run({ u"/in.docx"_s, hostile });
    EXPECT_EQ(status, 2);
    // The single newline is the one that ends the reply, so both parts of the check count: no
    // additional line, and below, no keyword left within the line.
    EXPECT_EQ(output.count('\n'), 1);
    EXPECT_TRUE(output.startsWith("exceptionInfo: The temporary folder does not exist: "));
    EXPECT_FALSE(output.contains("url:"));
    EXPECT_FALSE(output.contains("return:"));
    EXPECT_TRUE(output.endsWith("\n"));

    const std::optional<QString> open = Platform::FileSystem::makeTemporaryDirectory(u"open"_s);
    ASSERT_TRUE(open);
    // Sets the complete permissions: the owner keeps full access and others may list and enter the
    // folder, which is enough for it to be refused.
    QFile::setPermissions(*open,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // The mode makes this a different kind of request from the one above, and the folder is still
    // what the reply complains about.
    std::tie(output, status) = run({ u"/in.docx"_s, *open, u"importExcel"_s });
    EXPECT_TRUE(output.startsWith("exceptionInfo: The temporary folder is not private: "));
    QDir(*open).removeRecursively();
}

} // namespace
