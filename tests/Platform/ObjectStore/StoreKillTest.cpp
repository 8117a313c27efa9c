// A process that saves in a loop is killed with SIGKILL at random moments; after every kill the
// store must open, pass integrity_check and hold exactly the state of a completed save.
//
// The helper reports each save after it returned success. The state found must be that of the
// last reported save, or of the next one when the kill fell between its commit and its report;
// anything else (an older state, a partial save, a damaged file) is a durability fault. The kill
// comes right after a random number of reports, so it lands anywhere in the next save: in the
// key allocation, the inserts, the cascade delete or the commit. TAVREL_KILL_ROUNDS sets the
// number of rounds (30 by default, as in CI).

#include "StoreFixture.h"
#include "StoreKillState.h"
#include "StoreTestModel.h"
#include "TestSupport/TavrelTest.h"

#include <QProcess>
#include <QRandomGenerator>

using namespace Platform;
using namespace StoreTest;

namespace {

class StoreKill : public ::testing::Test, public StoreFixture
{
};

TEST_F(StoreKill, EveryKillLeavesTheLastCompletedSave)
{
    {
        auto store = openStore();
        ASSERT_TRUE(store);
        Error error;
        ASSERT_TRUE(writeInitialState(*store, &error)) << error.debugDescription().toStdString();
    }
    const int rounds = qEnvironmentVariableIsSet("TAVREL_KILL_ROUNDS")
        ? qEnvironmentVariableIntValue("TAVREL_KILL_ROUNDS")
        : 30;
    QRandomGenerator random(20261216);
    qint64 reported = 0;
    for (int round = 0; round < rounds; ++round) {
        QProcess helper;
        helper.setProgram(QStringLiteral(TAVREL_STORE_KILL_HELPER));
        helper.setArguments({ storePath() });
        helper.setProcessChannelMode(QProcess::SeparateChannels);
        helper.start();
        ASSERT_TRUE(helper.waitForStarted(10000));
        const int wanted = int(random.bounded(0, 6));
        int seen = 0;
        QByteArray pending;
        while (seen < wanted) {
            if (!helper.canReadLine() && !helper.waitForReadyRead(20000)) {
                FAIL() << "the helper stopped: " << helper.readAllStandardError().toStdString();
            }
            while (helper.canReadLine()) {
                reported = helper.readLine().trimmed().toLongLong();
                ++seen;
            }
        }
        helper.kill();
        ASSERT_TRUE(helper.waitForFinished(10000));
        // Reports the kill cut off still count: they were written after their saves.
        for (const QByteArray &line : helper.readAllStandardOutput().split('\n')) {
            if (!line.trimmed().isEmpty())
                reported = line.trimmed().toLongLong();
        }

        Error error;
        auto store = SQLiteStore::open(storePath(), model(), {}, &error);
        ASSERT_TRUE(store) << "round " << round << ": " << error.debugDescription().toStdString();
        ASSERT_TRUE(store->checkIntegrity(&error))
            << "round " << round << ": " << error.debugDescription().toStdString();
        const std::optional<qint64> saved = savedNumber(*store, &error);
        ASSERT_TRUE(saved) << error.debugDescription().toStdString();
        ASSERT_TRUE(*saved == reported || *saved == reported + 1)
            << "round " << round << ": reported save " << reported << ", store holds " << *saved;
        const QString difference = differenceFromState(*store, *saved);
        ASSERT_TRUE(difference.isEmpty()) << "round " << round << ": " << difference.toStdString();
        reported = *saved;
    }
    EXPECT_GT(reported, 0);
}

} // namespace
