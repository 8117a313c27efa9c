// Child processes. A fake launcher stands in for QProcess, so the cases can script output that
// arrives in awkward pieces (a line split across reads, "\r\n" ends, a last line without an
// end, both pipes at once) and check that requests reach the launcher as argument lists, that
// failures to launch are reported, that a second launch is refused and that terminate reaches
// a running child only. One case runs /bin/echo through the real launcher, since the QProcess
// adapter is the one part a fake cannot check.

#include "Platform/Process/ChildProcess.h"

#include "TestSupport/TavrelTest.h"

#include <QFileInfo>

#include <deque>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

struct Chunk
{
    QByteArray output;
    QByteArray error;
};

class FakeConnection : public ChildProcessConnection
{
public:
    explicit FakeConnection(std::deque<Chunk> chunks, int status, bool signal, int *terminations)
        : m_chunks(std::move(chunks))
        , m_status(status)
        , m_signal(signal)
        , m_terminations(terminations)
    { }
    void waitForActivity(int) override
    {
        if (!m_chunks.empty()) {
            m_current = m_chunks.front();
            m_chunks.pop_front();
        }
    }
    QByteArray readStandardOutput() override { return std::exchange(m_current.output, {}); }
    QByteArray readStandardError() override { return std::exchange(m_current.error, {}); }
    bool hasExited() const override { return m_chunks.empty(); }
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
};

class FakeLauncher : public ChildProcessLauncher
{
public:
    std::unique_ptr<ChildProcessConnection> launch(const ChildProcessRequest &request,
                                                   Error *error) override
    {
        requests.push_back(request);
        if (fails) {
            setError(error, Error(CocoaErrorDomain, FileNoSuchFileError));
            return nullptr;
        }
        return std::make_unique<FakeConnection>(chunks, status, signal, &terminations);
    }
    std::vector<ChildProcessRequest> requests;
    std::deque<Chunk> chunks;
    int status = 0;
    bool signal = false;
    bool fails = false;
    int terminations = 0;
};

class ChildProcessTest : public ::testing::Test
{
protected:
    void SetUp() override { ChildProcess::setLauncher(&launcher); }
    void TearDown() override { ChildProcess::setLauncher(nullptr); }
    FakeLauncher launcher;
    ChildProcess child;
    QList<QByteArray> output;
    QList<QByteArray> errors;
    void collect()
    {
        child.setStandardOutputLineHandler([this](const QByteArray &line) { output.append(line); });
        child.setStandardErrorLineHandler([this](const QByteArray &line) { errors.append(line); });
    }
};

TEST_F(ChildProcessTest, ArgumentsReachTheLauncherAsTheyAre)
{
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

struct ExitCase
{
    const char *name;
    int status;
    bool signal;
    ChildProcess::TerminationReason reason;
};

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
    EXPECT_EQ(launcher.requests.size(), 2u);
}

TEST_F(ChildProcessTest, TerminateReachesOnlyARunningChild)
{
    child.terminate(); // not launched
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
    child.setArguments({ u"a  b"_s, u"$HOME;"_s, u"-x"_s });
    ASSERT_TRUE(child.launch());
    child.waitUntilExit();
    EXPECT_EQ(output, QList<QByteArray> { "a  b $HOME; -x" });
    EXPECT_EQ(child.terminationStatus(), 0);
}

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
