// Child processes. A fake launcher stands in for QProcess, so the cases can script output that
// arrives in awkward pieces (a line split across reads, "\r\n" ends, a last line without an
// end, both pipes at once) and check that requests reach the launcher as argument lists, that
// failures to launch are reported, that a second launch is refused and that terminate reaches
// a running child only, and that a child past its time limit is terminated. The real launcher
// runs /bin/echo, /bin/cat (standard input written, then closed) and a shell that leaves a
// sleeping child behind (terminating the group ends both), since the QProcess adapter is the
// one part a fake cannot check.

#include "Platform/Process/ChildProcess.h"

#include "TestSupport/TavrelTest.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <deque>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Scripts what a child writes and how it ends, then checks what ChildProcess makes of it. A test
// fills the fields of FakeLauncher before it calls launch, which copies them into a new
// FakeConnection, so later changes to them touch only later launches. Each wait hands over one
// Chunk, and the child counts as ended once the chunks run out. The terminations count is not
// copied: connections raise it through a pointer, so it adds up over all launches of one test. The
// tests outside the fixture install no launcher and start real programs.
struct Chunk
{
    QByteArray output;
    QByteArray error;
};

// Replays the chunks without a pipe or a process. The terminations pointer must outlive the
// connection, because both terminate and hasExited follow it.
class FakeConnection : public ChildProcessConnection
{
public:
    explicit FakeConnection(std::deque<Chunk> chunks, int status, bool signal, int *terminations,
                            bool hangs = false)
        : m_chunks(std::move(chunks))
        , m_status(status)
        , m_signal(signal)
        , m_terminations(terminations)
        , m_hangs(hangs)
    { }
    // Returns at once, whatever the timeout, so a wait loop spins instead of sleeping. The new
    // chunk replaces the current one as a whole: output not read since the last wait is lost.
    void waitForActivity(int) override
    {
        if (!m_chunks.empty()) {
            m_current = m_chunks.front();
            m_chunks.pop_front();
        }
    }
    // The exchange empties the piece, so a second read before the next wait gives nothing and no
    // byte is delivered twice.
    QByteArray readStandardOutput() override { return std::exchange(m_current.output, {}); }
    QByteArray readStandardError() override { return std::exchange(m_current.error, {}); }
    // Turns true as soon as the last chunk is taken, while its bytes may still be unread in
    // m_current. A caller must therefore read once more after it sees the exit, or the last piece
    // is missing. A hanging child also needs a terminate call before it counts as ended.
    bool hasExited() const override
    {
        return m_hangs ? *m_terminations > 0 && m_chunks.empty() : m_chunks.empty();
    }
    int exitStatus() const override { return m_status; }
    bool exitedBySignal() const override { return m_signal; }
    qint64 processIdentifier() const override { return 4242; }
    void terminate() override { ++*m_terminations; }

private:
    std::deque<Chunk> m_chunks;
    Chunk m_current;
    int m_status;
    bool m_signal;
    int *m_terminations;
    bool m_hangs;
};

class FakeLauncher : public ChildProcessLauncher
{
public:
    // The request is recorded before the failure check, so failed launches count in requests too.
    // A launch that ChildProcess itself refuses never gets here and leaves no entry.
    std::unique_ptr<ChildProcessConnection> launch(const ChildProcessRequest &request,
                                                   Error *error) override
    {
        requests.push_back(request);
        if (fails) {
            setError(error, Error(CocoaErrorDomain, FileNoSuchFileError));
            return nullptr;
        }
        // The chunks are copied, not moved: a second launch replays the same script unless the
        // test assigns a new one.
        return std::make_unique<FakeConnection>(chunks, status, signal, &terminations, hangs);
    }
    std::vector<ChildProcessRequest> requests;
    std::deque<Chunk> chunks;
    int status = 0;
    bool signal = false;
    bool fails = false;
    bool hangs = false;
    int terminations = 0;
};

// The launcher is declared before the child and so is destroyed after it, which keeps the
// terminations pointer of a connection valid for as long as the child may hold that connection.
class ChildProcessTest : public ::testing::Test
{
protected:
    void SetUp() override { ChildProcess::setLauncher(&launcher); }
    // The launcher is static state of ChildProcess. Without this reset it would point to a
    // destroyed fixture, and the tests that run real programs would not reach the real launcher.
    void TearDown() override { ChildProcess::setLauncher(nullptr); }
    FakeLauncher launcher;
    ChildProcess child;
    QList<QByteArray> output;
    QList<QByteArray> errors;
    // Not part of SetUp, because some tests install handlers of their own or need none.
    void collect()
    {
        child.setStandardOutputLineHandler([this](const QByteArray &line) { output.append(line); });
        child.setStandardErrorLineHandler([this](const QByteArray &line) { errors.append(line); });
    }
};

TEST_F(ChildProcessTest, ArgumentsReachTheLauncherAsTheyAre)
{
    // Each entry would change if a shell or a joined command line came between: quotes and spaces
    // would split or vanish, "$(…)" would be run, and the null string would be dropped. The list
    // must come out with the same five entries in the same order.
    const QStringList arguments { u"input='/tmp/a b/-x.docx'"_s, u"-rf"_s, u"$(rm -rf ~)"_s,
                                  QString(), u"two words"_s };
    child.setExecutablePath(u"/opt/converter"_s);
    child.setArguments(arguments);
    child.setCurrentDirectoryPath(u"/tmp"_s);
    child.setEnvironment({ u"LANG=C"_s });
    ASSERT_TRUE(child.launch());
    ASSERT_EQ(launcher.requests.size(), 1u);
    EXPECT_EQ(launcher.requests[0].program, u"/opt/converter"_s);
    EXPECT_EQ(launcher.requests[0].arguments, arguments);
    EXPECT_EQ(launcher.requests[0].workingDirectory, u"/tmp"_s);
    EXPECT_EQ(launcher.requests[0].environment, QStringList { u"LANG=C"_s });
    EXPECT_EQ(child.processIdentifier(), 4242);
}

TEST_F(ChildProcessTest, LinesAreJoinedAcrossReadsAndSplitOnEitherLineEnd)
{
    // Traced for standard output: "do" and "ne:1\n" join to "done:1", "url:" and "x\r\n" to
    // "url:x" without the "\r", the lone "\n" gives an empty line, and "max:" with "9" is handed
    // over at the exit although no line end follows. Standard error is joined apart from it,
    // "warn" and "ing\n" giving "warning", so the two pipes need separate buffers.
    launcher.chunks
        = { { "do", "" }, { "ne:1\nurl:", "warn" }, { "x\r\n\nmax:", "ing\n" }, { "9", "" } };
    collect();
    child.setExecutablePath(u"/opt/converter"_s);
    ASSERT_TRUE(child.launch());
    child.waitUntilExit();
    EXPECT_EQ(output, (QList<QByteArray> { "done:1", "url:x", "", "max:9" }));
    EXPECT_EQ(errors, QList<QByteArray> { "warning" });
    EXPECT_FALSE(child.isRunning());
}

TEST_F(ChildProcessTest, StandardInputAndGroupReachTheLauncherAndRawOutputKeepsTheLastPiece)
{
    // The cut falls inside "url:ab", so the raw handler gets two pieces and the line handler one
    // joined line. Both handlers are installed at once and each must see the whole output.
    launcher.chunks = { { "return: 0\nurl:a", "" }, { "b\nreturn: 0", "" } };
    QByteArray raw;
    collect();
    child.setStandardOutputDataHandler([&](const QByteArray &data) { raw += data; });
    child.setExecutablePath(u"/opt/converter"_s);
    child.setArguments({ u"password=-"_s });
    child.setStandardInput("s3cret\n");
    child.setStartsProcessGroup(true);
    ASSERT_TRUE(child.launch());
    child.waitUntilExit();
    ASSERT_EQ(launcher.requests.size(), 1u);
    EXPECT_EQ(launcher.requests[0].standardInput, std::optional<QByteArray>("s3cret\n"));
    EXPECT_TRUE(launcher.requests[0].newProcessGroup);
    EXPECT_EQ(launcher.requests[0].arguments, QStringList { u"password=-"_s });
    // The raw output shows that the last reply had no line end; the lines cannot.
    EXPECT_EQ(raw, QByteArray("return: 0\nurl:ab\nreturn: 0"));
    EXPECT_EQ(output, (QList<QByteArray> { "return: 0", "url:ab", "return: 0" }));

    // A child with neither setting shows the defaults: the input is absent rather than empty, and
    // no group is asked for. It shares the launcher, so its request is the second entry.
    ChildProcess plain;
    plain.setExecutablePath(u"/opt/converter"_s);
    launcher.chunks = { { "", "" } };
    ASSERT_TRUE(plain.launch());
    EXPECT_FALSE(launcher.requests[1].standardInput.has_value());
    EXPECT_FALSE(launcher.requests[1].newProcessGroup);
}

TEST_F(ChildProcessTest, AChildPastItsTimeLimitIsTerminated)
{
    // After its only chunk the fake reports no exit until terminate has been called. The wait
    // below can thus end only if the time limit triggers that call, and the line read before it
    // must still be delivered.
    launcher.hangs = true;
    launcher.chunks = { { "max: 3\n", "" } };
    collect();
    child.setExecutablePath(u"/opt/converter"_s);
    child.setTimeLimit(1);
    ASSERT_TRUE(child.launch());
    child.waitUntilExit();
    EXPECT_TRUE(child.timedOut());
    EXPECT_EQ(launcher.terminations, 1);
    EXPECT_EQ(output, QList<QByteArray> { "max: 3" });

    ChildProcess quick;
    launcher.hangs = false;
    launcher.chunks = { { "", "" } };
    quick.setExecutablePath(u"/opt/converter"_s);
    quick.setTimeLimit(60000);
    ASSERT_TRUE(quick.launch());
    quick.waitUntilExit();
    EXPECT_FALSE(quick.timedOut());
    // Still 1 from the hanging child above, as the count belongs to the launcher: the quick child
    // added nothing.
    EXPECT_EQ(launcher.terminations, 1);
}

TEST_F(ChildProcessTest, AChildThatEndsWhileAHandlerRunsDidNotRunOutOfTime)
{
    // The handler outlasts the limit (as a password prompt may); the child has ended by then.
    launcher.chunks = { { "exception: 8\n", "" } };
    // The only chunk is already taken when this runs, so hasExited is true by the time the limit
    // has passed. This holds only if the exit is looked at before the limit after a handler
    // returns.
    child.setStandardOutputLineHandler([](const QByteArray &) {
        QDeadlineTimer past(20);
        while (!past.hasExpired())
            QThread::yieldCurrentThread();
    });
    child.setExecutablePath(u"/opt/converter"_s);
    child.setTimeLimit(1);
    ASSERT_TRUE(child.launch());
    child.waitUntilExit();
    EXPECT_FALSE(child.timedOut());
    EXPECT_EQ(launcher.terminations, 0);
}

struct ExitCase
{
    const char *name;
    int status;
    bool signal;
    ChildProcess::TerminationReason reason;
};

// Adds the parameter through WithParamInterface because ChildProcessTest already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class ChildProcessExit : public ChildProcessTest, public ::testing::WithParamInterface<ExitCase>
{
};

TEST_P(ChildProcessExit, ReportsStatusAndReason)
{
    launcher.status = GetParam().status;
    launcher.signal = GetParam().signal;
    launcher.chunks = { { "", "" } };
    child.setExecutablePath(u"/opt/converter"_s);
    ASSERT_TRUE(child.launch());
    child.waitUntilExit();
    // The status is passed on unchanged in both kinds of ending: 15 with the signal flag stays 15,
    // and only the reason tells it from an exit with status 15.
    EXPECT_EQ(child.terminationStatus(), GetParam().status);
    EXPECT_EQ(child.terminationReason(), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChildProcessExit,
    ::testing::Values(ExitCase { "Success", 0, false, ChildProcess::TerminationReason::Exit },
                      ExitCase { "Failure", 3, false, ChildProcess::TerminationReason::Exit },
                      ExitCase { "Terminated", 15, true,
                                 ChildProcess::TerminationReason::UncaughtSignal }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChildProcessTest, FailedLaunchIsReportedAndSecondLaunchRefused)
{
    launcher.fails = true;
    child.setExecutablePath(u"/opt/missing"_s);
    Error error;
    EXPECT_FALSE(child.launch(&error));
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, FileNoSuchFileError));
    child.waitUntilExit(); // never launched: returns at once

    launcher.fails = false;
    ChildProcess again;
    again.setExecutablePath(u"/opt/converter"_s);
    launcher.chunks = { { "", "" }, { "", "" } };
    ASSERT_TRUE(again.launch());
    EXPECT_FALSE(again.launch(&error));
    // One entry is the failed launch of the first child and one the first launch of the second
    // child. A third would mean that the refused launch had reached the launcher.
    EXPECT_EQ(launcher.requests.size(), 2u);
}

TEST_F(ChildProcessTest, TerminateReachesOnlyARunningChild)
{
    child.terminate(); // not launched
    // While chunks are left the fake has not exited, so the child is running at the first
    // terminate after the launch. The calls before the launch and after the exit must leave the
    // count at 1.
    launcher.chunks = { { "", "" }, { "", "" } };
    child.setExecutablePath(u"/opt/converter"_s);
    ASSERT_TRUE(child.launch());
    EXPECT_TRUE(child.isRunning());
    child.terminate();
    EXPECT_EQ(launcher.terminations, 1);
    child.waitUntilExit();
    child.terminate();
    EXPECT_EQ(launcher.terminations, 1);
}

TEST(ChildProcessLauncherTest, ProcessLauncherRunsTheProgramWithoutAShell)
{
    if (!QFileInfo(u"/bin/echo"_s).isExecutable())
        GTEST_SKIP() << "no /bin/echo";
    ChildProcess child;
    QList<QByteArray> output;
    child.setStandardOutputLineHandler([&](const QByteArray &line) { output.append(line); });
    child.setExecutablePath(u"/bin/echo"_s);
    // A shell would squeeze the two spaces, expand "$HOME" and end the command at ";". echo puts
    // one space between its arguments, so the expected line shows all three untouched.
    child.setArguments({ u"a  b"_s, u"$HOME;"_s, u"-x"_s });
    ASSERT_TRUE(child.launch());
    child.waitUntilExit();
    EXPECT_EQ(output, QList<QByteArray> { "a  b $HOME; -x" });
    EXPECT_EQ(child.terminationStatus(), 0);
}

TEST(ChildProcessLauncherTest, StandardInputIsWrittenThenClosed)
{
    if (!QFileInfo(u"/bin/cat"_s).isExecutable())
        GTEST_SKIP() << "no /bin/cat";
    ChildProcess child;
    QList<QByteArray> output;
    child.setStandardOutputLineHandler([&](const QByteArray &line) { output.append(line); });
    child.setExecutablePath(u"/bin/cat"_s);
    // The input has no final line end, so cat's output has none either, and "second" must still
    // arrive as a line.
    child.setStandardInput("first\nsecond");
    ASSERT_TRUE(child.launch());
    child.waitUntilExit(); // cat ends only when its input was closed
    EXPECT_EQ(output, (QList<QByteArray> { "first", "second" }));
    EXPECT_EQ(child.terminationStatus(), 0);
}

namespace {

// Whether the process \a pid is gone or only waits to be reaped.
bool processIsGone(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    // The entry under /proc disappears once a process has been reaped, so a failed open counts as
    // gone.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The state letter follows the program name, which stands in parentheses and may itself hold
    // spaces or ")", hence the search from the end. In "123 (sleep) Z 1" the last ")" is at 10 and
    // the state at 12. Text without any ")" counts as gone.
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

} // namespace

TEST(ChildProcessLauncherTest, TerminatingAGroupEndsWhatTheChildStarted)
{
    if (!QFileInfo(u"/bin/sh"_s).isExecutable() || !QFileInfo(u"/proc/self/stat"_s).exists())
        GTEST_SKIP() << "no /bin/sh or /proc";
    ChildProcess child;
    qint64 sleeper = 0;
    // Runs inside waitUntilExit, so terminate is called from within a handler. The line is the
    // process number of the background sleep, which "echo $!" prints.
    child.setStandardOutputLineHandler([&](const QByteArray &line) {
        sleeper = line.toLongLong();
        child.terminate();
    });
    child.setExecutablePath(u"/bin/sh"_s);
    // The "wait" keeps the shell alive beside its sleep, so both are running when the group is
    // terminated. If only the shell were ended, the sleep would go on for up to 60 seconds.
    child.setArguments({ u"-c"_s, u"sleep 60 & echo $!; wait"_s });
    child.setStartsProcessGroup(true);
    ASSERT_TRUE(child.launch());
    child.waitUntilExit();
    // Without this check a missing line would leave 0, for which /proc has no entry, and the test
    // would pass with nothing terminated.
    ASSERT_GT(sleeper, 0);
    // The sleep is a child of the shell, not of this process, so it cannot be waited for directly.
    // Its end may come a little after the shell's, which the loop allows for up to five seconds.
    QDeadlineTimer bound(5000);
    while (!processIsGone(sleeper) && !bound.hasExpired())
        QThread::yieldCurrentThread();
    EXPECT_TRUE(processIsGone(sleeper));
}

// The failure must come from launch itself, not from a later exit status, and the error must name
// the path so that a caller can show which program is missing.
TEST(ChildProcessLauncherTest, MissingProgramFailsWithItsPath)
{
    ChildProcess child;
    child.setExecutablePath(u"/nonexistent/tavrel-converter"_s);
    Error error;
    EXPECT_FALSE(child.launch(&error));
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, FileNoSuchFileError));
    EXPECT_EQ(error.userInfo().value(FilePathErrorKey).toString(),
              u"/nonexistent/tavrel-converter"_s);
}

} // namespace
