// A headless library that creates, duplicates and deletes projects and cleans up, in a random
// order, is killed with SIGKILL at random moments. After every kill the next start (library check
// and clean-up) must succeed, every project of the last completed save must be there with a store
// that holds its project (unless the operation after that save deleted it), no project may appear
// that neither that save nor the operation after it made, and nothing of an interrupted
// operation may be left in the library's folders.
//
// TAVREL_KILL_ROUNDS sets the number of rounds (12 by default, as in CI); the seed is fixed so a
// failing round can be run again.

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

class LibraryKill : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            environment.insert(QString::fromLatin1(variable), m_folder.filePath(u"home"_s));
        m_environment = environment;
        QDir().mkpath(m_folder.filePath(u"home"_s));
    }
    QString files() const { return m_folder.filePath(u"Library Files"_s); }

    void startHelper(QProcess &helper, const QStringList &arguments)
    {
        helper.setProgram(QStringLiteral(TAVREL_LIBRARY_KILL_HELPER));
        helper.setArguments(arguments);
        helper.setProcessEnvironment(m_environment);
        helper.setProcessChannelMode(QProcess::SeparateChannels);
        helper.start();
        ASSERT_TRUE(helper.waitForStarted(10000));
    }

    // Reads the helper's lines: the last completed save and the operation begun after it.
    void take(const QByteArray &line)
    {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.value(0) == "saved") {
            m_saved.clear();
            for (qsizetype i = 1; i < words.size(); ++i)
                m_saved.insert(QString::fromUtf8(words.at(i)));
            m_pending = {};
        } else if (words.value(0) == "op") {
            m_pending = { QString::fromUtf8(words.value(1)), QString::fromUtf8(words.value(2)) };
        }
    }

    // The next start after the kill of round \a round.
    void verifyAfterKill(const QString &round)
    {
        QProcess verifier;
        startHelper(verifier, { u"--verify"_s, files() });
        ASSERT_TRUE(verifier.waitForFinished(60000)) << round.toStdString();
        const QString errors = QString::fromUtf8(verifier.readAllStandardError());
        ASSERT_EQ(verifier.exitStatus(), QProcess::NormalExit) << round.toStdString();
        ASSERT_EQ(verifier.exitCode(), 0)
            << round.toStdString() << ": the start failed: " << errors.toStdString();
        QSet<QString> found;
        QStringList problems;
        for (const QByteArray &line : verifier.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> words = line.trimmed().split(' ');
            if (words.value(0) == "record") {
                found.insert(QString::fromUtf8(words.value(1)));
                if (words.value(2) != "ok")
                    problems << u"project %1 holds no project"_s.arg(
                        QString::fromUtf8(words.value(1)));
            } else if (words.value(0) == "leftover") {
                problems << u"left over: "_s + QString::fromUtf8(line.trimmed().mid(9));
            }
        }
        const auto &[kind, name] = m_pending;
        for (const QString &saved : std::as_const(m_saved)) {
            if (!found.contains(saved) && !(kind == u"delete"_s && name == saved))
                problems << u"project %1 of the last completed save is gone"_s.arg(saved);
        }
        for (const QString &present : std::as_const(found)) {
            if (!m_saved.contains(present)
                && !((kind == u"create"_s || kind == u"duplicate"_s) && name == present))
                problems << u"project %1 appeared from nowhere"_s.arg(present);
        }
        EXPECT_TRUE(problems.isEmpty())
            << round.toStdString() << " (after op " << kind.toStdString() << ' '
            << name.toStdString() << "): " << problems.join(u"; "_s).toStdString();
        // What the start found is what the next round starts from.
        m_saved = found;
        m_pending = {};
    }

    QTemporaryDir m_folder;
    QProcessEnvironment m_environment;
    QSet<QString> m_saved;
    std::pair<QString, QString> m_pending;
};

TEST_F(LibraryKill, EveryStartAfterAKillSucceedsLosesNothingSavedAndLeavesNoLeftover)
{
    const int rounds = qEnvironmentVariableIsSet("TAVREL_KILL_ROUNDS")
        ? qEnvironmentVariableIntValue("TAVREL_KILL_ROUNDS")
        : 12;
    QRandomGenerator random(20261219);
    int saves = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString label = u"round %1"_s.arg(round);
        QProcess helper;
        startHelper(helper, { files(), QString::number(random.generate()) });
        // A few completed saves, then a kill somewhere in the operation that follows.
        const int wanted = int(random.bounded(1, 4));
        int seen = 0;
        while (seen < wanted) {
            if (!helper.canReadLine() && !helper.waitForReadyRead(30000))
                FAIL() << label.toStdString()
                       << ": the helper stopped: " << helper.readAllStandardError().toStdString();
            while (helper.canReadLine()) {
                const QByteArray line = helper.readLine();
                take(line);
                if (line.startsWith("saved"))
                    ++seen;
            }
        }
        saves += seen;
        QThread::usleep(random.bounded(0, 250000));
        helper.kill();
        ASSERT_TRUE(helper.waitForFinished(20000)) << label.toStdString();
        for (const QByteArray &line : helper.readAllStandardOutput().split('\n'))
            take(line);
        verifyAfterKill(label);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(saves, 0);
}

} // namespace
