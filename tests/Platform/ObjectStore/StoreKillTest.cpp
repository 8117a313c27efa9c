// A process that saves in a loop is killed with SIGKILL; after every kill the store must open,
// pass integrity_check and hold exactly the state of a completed save.
//
// The helper reports each save after it returned success. The state found must be that of the
// last reported save, or of the next one when the kill fell between its commit and its report;
// anything else (an older state, a partial save, a damaged file) is a durability fault.
//
// Two ways to pick the moment. Random rounds kill right after a random number of reports, so
// the kill lands somewhere in the next save (TAVREL_KILL_ROUNDS sets their number, 30 by
// default, as in CI). Stepped rounds make the helper kill itself at its N-th file operation
// that changes the disk (each write, sync, truncation and deletion SQLite makes), for every N
// from the opening of the store through two whole saves, key allocation, journal, commit and
// journal deletion included.

#include "StoreFixture.h"
#include "StoreKillState.h"
#include "StoreTestModel.h"
#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

using namespace Platform;
using namespace StoreTest;

namespace {

class StoreKill : public ::testing::Test, public StoreFixture
{
protected:
    void SetUp() override
    {
        auto store = openStore();
        ASSERT_TRUE(store);
        Error error;
        ASSERT_TRUE(writeInitialState(*store, &error)) << error.debugDescription().toStdString();
    }

    void startHelper(QProcess &helper, const QStringList &options)
    {
        helper.setProgram(QStringLiteral(TAVREL_STORE_KILL_HELPER));
        helper.setArguments(options + QStringList { storePath() });
        helper.setProcessChannelMode(QProcess::SeparateChannels);
        helper.start();
        ASSERT_TRUE(helper.waitForStarted(10000));
    }

    // After the helper ended: the reports it wrote are read, then the store must hold the
    // last reported save or the one after it, whole.
    void checkAfterKill(QProcess &helper, const QString &round)
    {
        ASSERT_TRUE(helper.waitForFinished(20000)) << round.toStdString();
        ASSERT_EQ(helper.exitStatus(), QProcess::CrashExit)
            << round.toStdString() << ": " << helper.readAllStandardError().toStdString();
        for (const QByteArray &line : helper.readAllStandardOutput().split('\n')) {
            if (!line.trimmed().isEmpty())
                m_reported = line.trimmed().toLongLong();
        }
        Error error;
        auto store = SQLiteStore::open(storePath(), model(), {}, &error);
        ASSERT_TRUE(store) << round.toStdString() << ": " << error.debugDescription().toStdString();
        ASSERT_TRUE(store->checkIntegrity(&error))
            << round.toStdString() << ": " << error.debugDescription().toStdString();
        // A hot journal is tried on a copy first; no copy outlives the opening.
        ASSERT_EQ(QDir(folderPath())
                      .entryList({ QStringLiteral(".Test.store.*") }, QDir::Files | QDir::Hidden),
                  QStringList())
            << round.toStdString();
        const std::optional<qint64> saved = savedNumber(*store, &error);
        ASSERT_TRUE(saved) << error.debugDescription().toStdString();
        ASSERT_TRUE(*saved == m_reported || *saved == m_reported + 1)
            << round.toStdString() << ": reported save " << m_reported << ", store holds "
            << *saved;
        const QString difference = differenceFromState(*store, *saved);
        ASSERT_TRUE(difference.isEmpty())
            << round.toStdString() << ": " << difference.toStdString();
        m_reported = *saved;
    }

    qint64 m_reported = 0;
};

TEST_F(StoreKill, EveryKillLeavesTheLastCompletedSave)
{
    const int rounds = qEnvironmentVariableIsSet("TAVREL_KILL_ROUNDS")
        ? qEnvironmentVariableIntValue("TAVREL_KILL_ROUNDS")
        : 30;
    QRandomGenerator random(20261216);
    for (int round = 0; round < rounds; ++round) {
        QProcess helper;
        startHelper(helper, {});
        const int wanted = int(random.bounded(0, 6));
        int seen = 0;
        while (seen < wanted) {
            if (!helper.canReadLine() && !helper.waitForReadyRead(20000)) {
                FAIL() << "the helper stopped: " << helper.readAllStandardError().toStdString();
            }
            while (helper.canReadLine()) {
                m_reported = helper.readLine().trimmed().toLongLong();
                ++seen;
            }
        }
        helper.kill();
        checkAfterKill(helper, QStringLiteral("round %1").arg(round));
    }
    EXPECT_GT(m_reported, 0);
}

TEST_F(StoreKill, AKillAtEveryFileOperationLeavesTheLastCompletedSave)
{
    // How many operations the opening and two saves take (on a copy, so the real sequence
    // starts from the initial state).
    qint64 operations = 0;
    {
        const QString copy = folderPath() + QStringLiteral("/Count.store");
        ASSERT_TRUE(QFile::copy(storePath(), copy));
        QProcess counter;
        counter.setProgram(QStringLiteral(TAVREL_STORE_KILL_HELPER));
        counter.setArguments({ QStringLiteral("--count-io"), QStringLiteral("2"), copy });
        counter.start();
        ASSERT_TRUE(counter.waitForFinished(20000));
        ASSERT_EQ(counter.exitCode(), 0) << counter.readAllStandardError().toStdString();
        const QByteArray output = counter.readAllStandardOutput();
        const qsizetype at = output.indexOf("io ");
        ASSERT_GE(at, 0) << output.toStdString();
        operations = output.mid(at + 3).trimmed().toLongLong();
    }
    ASSERT_GT(operations, 4);
    RecordProperty("fileOperations", int(operations));
    for (qint64 n = 1; n <= operations; ++n) {
        QProcess helper;
        startHelper(helper, { QStringLiteral("--kill-at-io"), QString::number(n) });
        checkAfterKill(helper, QStringLiteral("kill at operation %1 of %2").arg(n).arg(operations));
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(m_reported, 0);
}

} // namespace
