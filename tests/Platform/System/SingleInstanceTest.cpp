// The single-instance lock: a second holder in the same folder is refused while the first lives
// and takes the lock once it is released; a lock left by a process that is gone is stale and
// taken over, one held by a live process is not; identifiers cannot name another folder; the
// runtime folder is preferred to the temporary one.

#include "Platform/System/SingleInstance.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString folder() const { return m_folder.path(); }

    // Rewrites the recorded process id of the lock file at \a path.
    static void recordProcessID(const QString &path, qint64 pid)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        ASSERT_FALSE(lines.isEmpty());
        lines[0] = QByteArray::number(pid);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join('\n'));
    }
    // A lock of this identifier whose file names \a pid as its holder (the lock itself released).
    void leaveLockOf(const QString &identifier, qint64 pid)
    {
        Platform::SingleInstance first(identifier, folder());
        ASSERT_TRUE(first.tryLock());
        const QString path = first.lockFilePath();
        const QByteArray bytes = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        first.unlock();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        recordProcessID(path, pid);
    }

private:
    QTemporaryDir m_folder;
};

TEST_F(SingleInstanceTest, ASecondHolderWaitsForTheFirst)
{
    auto first = std::make_unique<Platform::SingleInstance>(u"org.example.App"_s, folder());
    Platform::SingleInstance second(u"org.example.App"_s, folder());

    ASSERT_TRUE(first->tryLock());
    EXPECT_TRUE(first->tryLock());
    EXPECT_FALSE(second.tryLock());
    EXPECT_EQ(second.otherProcessID(), qint64(::getpid()));

    first.reset();
    EXPECT_TRUE(second.tryLock());
    EXPECT_TRUE(second.isLocked());
}

TEST_F(SingleInstanceTest, OtherIdentifiersDoNotMeet)
{
    Platform::SingleInstance first(u"org.example.App"_s, folder());
    Platform::SingleInstance other(u"org.example.Other"_s, folder());
    ASSERT_TRUE(first.tryLock());
    EXPECT_TRUE(other.tryLock());
}

TEST_F(SingleInstanceTest, ALockOfAProcessThatIsGoneIsTakenOver)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    leaveLockOf(u"org.example.App"_s, child);

    Platform::SingleInstance instance(u"org.example.App"_s, folder());
    EXPECT_TRUE(instance.tryLock());
}

TEST_F(SingleInstanceTest, ALockOfALiveProcessIsRefused)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    leaveLockOf(u"org.example.App"_s, child);

    Platform::SingleInstance instance(u"org.example.App"_s, folder());
    const bool locked = instance.tryLock();
    const qint64 holder = instance.otherProcessID();
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    EXPECT_FALSE(locked);
    EXPECT_EQ(holder, qint64(child));
    EXPECT_TRUE(instance.tryLock());
}

TEST_F(SingleInstanceTest, IdentifiersNameNoOtherFolder)
{
    const Platform::SingleInstance instance(u"../evil/name"_s, folder());
    EXPECT_EQ(QFileInfo(instance.lockFilePath()).absolutePath(), QDir(folder()).absolutePath());
    EXPECT_FALSE(QFileInfo(instance.lockFilePath()).fileName().startsWith(u'.'));
}

TEST_F(SingleInstanceTest, TheRuntimeFolderComesFirst)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const bool had = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", folder().toUtf8());
    const QString withRuntime = Platform::SingleInstance::defaultFolder();
    qputenv("XDG_RUNTIME_DIR", (folder() + u"/missing"_s).toUtf8());
    const QString withoutRuntime = Platform::SingleInstance::defaultFolder();
    if (had)
        qputenv("XDG_RUNTIME_DIR", saved);
    else
        qunsetenv("XDG_RUNTIME_DIR");

    EXPECT_EQ(withRuntime, QDir::cleanPath(folder()));
    EXPECT_EQ(withoutRuntime, QDir::tempPath());
}

} // namespace
