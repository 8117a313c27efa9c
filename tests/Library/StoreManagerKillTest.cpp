// The store manager under SIGKILL: a helper process autosaves a project store in a loop while
// its backups are refreshed beside it, while the full check of the persistent copy runs beside
// it, or while it saves after every autosave (each save passing its quick check), and is killed
// at a random moment. After every kill the store must pass its check (the working copy left by
// the kill gets the full one), carry no repair mark, open from its working copy with every
// reported autosave, keep every reported save in its persistent copy, and the backups of both
// copies must be sound stores no newer than their copies.
//
// TAVREL_KILL_ROUNDS sets the number of rounds per case (6 by default).

#include "StoreManagerFixture.h"
#include "TestSupport/TavrelTest.h"

#include "Library/VKTRestorableStoreManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

using namespace LibraryTest;
using Platform::Error;

namespace {

struct KillCase
{
    const char *scenario;
};

class StoreManagerKillTest : public ::testing::Test,
                             public StoreManagerFixture,
                             public ::testing::WithParamInterface<KillCase>
{
};

TEST_P(StoreManagerKillTest, EveryKillLeavesAStoreWithEveryReportedWrite)
{
    const int rounds = qEnvironmentVariableIsSet("TAVREL_KILL_ROUNDS")
        ? qEnvironmentVariableIntValue("TAVREL_KILL_ROUNDS")
        : 6;
    makeSavedProject(1);
    QRandomGenerator random(20261219);
    qint64 autosaved = 1;
    qint64 saved = 1;
    QElapsedTimer total;
    total.start();
    for (int round = 0; round < rounds && total.elapsed() < 60000; ++round) {
        const std::string label
            = std::string(GetParam().scenario) + " round " + std::to_string(round);
        QProcess helper;
        helper.setProgram(QStringLiteral(TAVREL_STORE_MANAGER_KILL_HELPER));
        helper.setArguments({ QString::fromLatin1(GetParam().scenario), dataURL().toLocalFile(),
                              projectUUID().toString() });
        helper.start();
        ASSERT_TRUE(helper.waitForStarted(10000)) << label;
        const int wanted = int(random.bounded(1, 6));
        int seen = 0;
        QByteArray damage;
        while (seen < wanted) {
            if (!helper.canReadLine() && !helper.waitForReadyRead(20000))
                FAIL() << label
                       << ": the helper stopped: " << helper.readAllStandardError().toStdString();
            while (helper.canReadLine()) {
                const QByteArray line = helper.readLine().trimmed();
                if (line.startsWith("autosaved ")) {
                    autosaved = line.mid(10).toLongLong();
                    ++seen;
                } else if (line.startsWith("saved ")) {
                    saved = line.mid(6).toLongLong();
                } else if (line.startsWith("damaged")) {
                    damage = line;
                }
            }
        }
        // Somewhere in the next autosave, refresh, check or save.
        QThread::usleep(random.bounded(0, 30000));
        helper.kill();
        ASSERT_TRUE(helper.waitForFinished(20000)) << label;
        for (const QByteArray &line : helper.readAllStandardOutput().split('\n')) {
            if (line.startsWith("autosaved "))
                autosaved = line.mid(10).toLongLong();
            else if (line.startsWith("saved "))
                saved = line.mid(6).toLongLong();
            else if (line.startsWith("damaged"))
                damage = line;
        }
        EXPECT_TRUE(damage.isEmpty())
            << label << ": the background check reported " << damage.toStdString();

        auto manager = this->manager();
        Error error;
        ASSERT_TRUE(manager->check(&error))
            << label << ": " << error.debugDescription().toStdString();
        EXPECT_FALSE(manager->isMarkedForRepair()) << label;
        const std::optional<qint64> persisted = tagsInStore(persistentStorePath());
        ASSERT_TRUE(persisted) << label;
        EXPECT_GE(*persisted, saved) << label << ": a completed save was lost";
        ASSERT_TRUE(manager->startup(&error))
            << label << ": " << error.debugDescription().toStdString();
        EXPECT_TRUE(manager->isRestoredFromWorkingCopy()) << label;
        // A kill after the exchange of a save leaves the replaced persistent copy in its
        // replacement folder: start-up removes it.
        EXPECT_EQ(QDir(projectsPath())
                      .entryList({ u'.' + QFileInfo(persistentPath()).fileName()
                                   + QStringLiteral(".replace-*") },
                                 QDir::AllEntries | QDir::Hidden | QDir::System),
                  QStringList())
            << label;
        const qint64 tags = tagsInContext(*manager);
        EXPECT_GE(tags, autosaved) << label << ": a completed autosave was lost";
        const std::pair<QString, qint64> backups[]
            = { { workingCopyStorePath() + QStringLiteral(".vrqbak"), tags },
                { persistentStorePath() + QStringLiteral(".vrqbak"), *persisted } };
        for (const auto &[backup, newest] : backups) {
            if (!Platform::FileSystem::exists(backup))
                continue;
            const std::optional<qint64> backedUp = tagsInStore(backup);
            ASSERT_TRUE(backedUp) << label << ": the backup " << backup.toStdString()
                                  << " is no sound store";
            EXPECT_LE(*backedUp, newest) << label;
        }
        ASSERT_TRUE(manager->save(&error))
            << label << ": " << error.debugDescription().toStdString();
        ASSERT_TRUE(manager->shutdown(&error)) << label;
        saved = autosaved = tags;
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreManagerKillTest,
                         ::testing::Values(KillCase { "refresh" }, KillCase { "check" },
                                           KillCase { "save" }),
                         [](const ::testing::TestParamInfo<KillCase> &info) {
                             return std::string(info.param.scenario);
                         });

} // namespace
