// The headless launch of an older library (at 569, model 13; at 275, model 7 with its backup
// before the conversion) is killed with SIGKILL at each named file step and at random moments
// (MigrationKillHelper, a process of its own). After every kill the next launch must complete
// and open every project with what an uninterrupted run gives, the data must be at the current
// number with every store at the current model and sound, nothing of the run may be left over,
// no working copy the killed run made may have reached "Data", and the backup must hold the
// data as they were before the first run.
//
// TAVREL_KILL_ROUNDS sets the number of random moments per library (20 by default); the seed is
// fixed so a failing round can be run again.

#include "LegacyLibraryBuilder.h"

#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
namespace Builder = LegacyLibraryBuilder;
namespace FS = Platform::FileSystem;

namespace {

struct OlderLibrary
{
    const char *label;
    quint64 migrationNumber;
    const char *modelVersion;
    // Where the launch backs the data up before migrating them.
    const char *backupFolder;
};

void PrintTo(const OlderLibrary &library, std::ostream *out)
{
    *out << library.label;
}

struct HelperRun
{
    bool killed = false;
    int exitCode = -1;
    QStringList lines;
    QString errors;
    qint64 milliseconds = 0;
    bool has(const QString &prefix) const
    {
        return std::any_of(lines.cbegin(), lines.cend(),
                           [&](const QString &line) { return line.startsWith(prefix); });
    }
    QStringList starting(const QString &prefix) const
    {
        QStringList found;
        for (const QString &line : lines)
            if (line.startsWith(prefix))
                found.append(line);
        return found;
    }
};

// Every row of every table of the SQLite file at \a path, sorted, read through a read-only
// connection; the integrity check's answer in \a integrity.
QStringList storeRows(const QString &path, QString *integrity = nullptr)
{
    sqlite3 *db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return { u"<unreadable>"_s };
    }
    const auto each = [&](const QByteArray &sql, const std::function<void(sqlite3_stmt *)> &row) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
            rows.append(
                u"<%1: %2>"_s.arg(QString::fromUtf8(sql), QString::fromUtf8(sqlite3_errmsg(db))));
            return;
        }
        while (sqlite3_step(statement) == SQLITE_ROW)
            row(statement);
        sqlite3_finalize(statement);
    };
    QStringList tables;
    each("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", [&](sqlite3_stmt *s) {
        tables.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))));
    });
    for (const QString &table : std::as_const(tables)) {
        each(u"SELECT * FROM \"%1\""_s.arg(table).toUtf8(), [&](sqlite3_stmt *s) {
            QStringList values;
            // Each value with its type (read first), so that null, an empty value and a zero
            // stay apart.
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const int type = sqlite3_column_type(s, c);
                const QByteArray bytes(static_cast<const char *>(sqlite3_column_blob(s, c)),
                                       sqlite3_column_bytes(s, c));
                values.append(QString::number(type) + u':' + QString::fromLatin1(bytes.toHex()));
            }
            rows.append(table + u": "_s + values.join(u','));
        });
    }
    if (integrity) {
        integrity->clear();
        each("PRAGMA integrity_check", [&](sqlite3_stmt *s) {
            *integrity
                += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        });
    }
    sqlite3_close(db);
    rows.sort();
    return rows;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The relative paths of the store files below \a folder.
QStringList storesBelow(const QString &folder)
{
    QStringList stores;
    for (const QString &path : Builder::filesBelow(folder).keys())
        if (path.endsWith(u".sqlite"_s))
            stores.append(path);
    return stores;
}

class MigrationKill : public ::testing::TestWithParam<OlderLibrary>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_root = QDir(m_folder.path()).canonicalPath();
        m_environment = QProcessEnvironment::systemEnvironment();
        for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            m_environment.insert(QString::fromLatin1(variable), m_root + u"/home"_s);
        m_environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        QDir().mkpath(m_root + u"/home"_s);

        // The library as the older version left it: three projects with both copies, codes
        // of their own and a content file.
        const OlderLibrary &older = GetParam();
        Builder::Options options;
        options.migrationNumber = older.migrationNumber;
        options.libraryIdentifier = QString::fromLatin1(older.modelVersion);
        options.projectIdentifier = options.libraryIdentifier;
        options.projectNames = { u"Interviews"_s, u"Focus group"_s, u"Caf\u00e9"_s };
        options.seedProject = [](VKTManagedObjectContext &context, qsizetype index, bool) {
            for (qsizetype i = 0; i < index + 2; ++i)
                VKTTag::insertInManagedObjectContext(&context)->setName(u"Code %1"_s.arg(i + 1));
        };
        Builder::build(QUrl::fromLocalFile(pristine() + u"/Data/"_s), options);
        ASSERT_FALSE(HasFatalFailure());
    }

    QString pristine() const { return m_root + u"/Pristine"_s; }
    QString library() const { return m_root + u"/Lib"_s; }
    QString data() const { return library() + u"/Data"_s; }

    // A fresh copy of the library as the older version left it.
    void freshLibrary()
    {
        QDir(library()).removeRecursively();
        Platform::Error error;
        ASSERT_TRUE(Platform::FileSystem::copyItem(pristine(), library(), &error))
            << error.debugDescription().toStdString();
    }

    // Runs the helper on the library; killed after \a killAfter milliseconds when given.
    HelperRun run(const QStringList &mode, std::optional<int> killAfter = std::nullopt)
    {
        QProcess helper;
        helper.setProgram(QStringLiteral(TAVREL_MIGRATION_KILL_HELPER));
        helper.setArguments(QStringList { library() } + mode);
        helper.setProcessEnvironment(m_environment);
        helper.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer timer;
        timer.start();
        helper.start();
        HelperRun result;
        if (!helper.waitForStarted(10000))
            return result;
        if (killAfter && !helper.waitForFinished(*killAfter)) {
            helper.kill();
            result.killed = true;
        }
        if (!helper.waitForFinished(600000)) {
            helper.kill();
            helper.waitForFinished();
            result.errors = u"the helper hung"_s;
        }
        result.milliseconds = timer.elapsed();
        result.killed = result.killed || helper.exitStatus() == QProcess::CrashExit;
        result.exitCode = helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
        result.lines
            = QString::fromUtf8(helper.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        result.errors += QString::fromUtf8(helper.readAllStandardError());
        return result;
    }

    // What a killed run may leave in "Data": the working copies the older version left, and
    // none the run made (its store managers are shut down before a replacement), unless the
    // launch had got as far as starting the library.
    void checkWorkingCopiesAfterKill(const HelperRun &killed, const std::string &label)
    {
        // Once the records are updated the library controller starts, with its working copy.
        if (killed.has(u"ok Version of project library was successfully updated"_s)
            || !QFileInfo(data()).isDir())
            return;
        const auto workingCopies = [](const QString &folder) {
            QStringList found;
            for (const QString &path : Builder::filesBelow(folder).keys())
                if (path.contains(u" Working Copy"_s))
                    found.append(path);
            return found;
        };
        // The fixture's copies, as far as the data still name them (the model migration and the
        // steps keep every one).
        EXPECT_EQ(workingCopies(data()), workingCopies(pristine() + u"/Data"_s)) << label;
    }

    // After the launch that followed a kill.
    void checkRelaunch(const HelperRun &relaunch, const QStringList &expectedProjects,
                       const std::string &label)
    {
        ASSERT_EQ(relaunch.exitCode, 0) << label << ": the next launch failed:\n"
                                        << relaunch.lines.join(u'\n').toStdString() << '\n'
                                        << relaunch.errors.right(4000).toStdString();
        EXPECT_EQ(relaunch.starting(u"project "_s), expectedProjects) << label;
        EXPECT_EQ(readFile(data() + u"/Version.txt"_s), "1005") << label;
        EXPECT_EQ(readFile(library() + u"/Version.txt"_s), "1005") << label;
        // Nothing of a run is left anywhere in the library: no "Migration", no replacement, read
        // or side copies of stores; only what the older version left. (A small record written
        // atomically, such as the lock's, may keep its temporary file ".<name>.XXXXXX" when the
        // kill came between its write and its rename; a refresh of a store's backup that a kill
        // stopped keeps its copy ".<store>.vrqbak.new", or that copy's side file, until the next
        // refresh of that backup replaces it.)
        static const QRegularExpression recordTemporary(u"^\\.(.+)\\.[A-Za-z0-9]{6}$"_s);
        static const QRegularExpression backupRefreshCopy(
            u"^\\.\\.?.+\\.vrqbak\\.new(\\.copy-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-"
            "[0-9a-f]{12})?$"_s);
        const auto hiddenBelow = [](const QString &folder) {
            QStringList found;
            QDirIterator it(folder,
                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (!it.fileName().startsWith(u'.'))
                    continue;
                const QRegularExpressionMatch record = recordTemporary.match(it.fileName());
                if (record.hasMatch() && it.fileInfo().isFile() && it.fileInfo().size() < 4096
                    && !record.captured(1).contains(u".sqlite"_s))
                    continue;
                if (backupRefreshCopy.match(it.fileName()).hasMatch() && it.fileInfo().isFile())
                    continue;
                found.append(QDir(folder).relativeFilePath(path));
            }
            found.sort();
            return found;
        };
        QStringList leftovers = hiddenBelow(library());
        if (QFileInfo::exists(library() + u"/Migration"_s))
            leftovers.append(u"Migration"_s);
        for (const QString &fixture : hiddenBelow(pristine()))
            leftovers.removeAll(fixture);
        EXPECT_TRUE(leftovers.isEmpty()) << label << ": " << leftovers.join(u", "_s).toStdString();
        // Every store at the current model, sound.
        for (const QString &store : storesBelow(data())) {
            QString integrity;
            storeRows(data() + u'/' + store, &integrity);
            EXPECT_EQ(integrity, u"ok"_s) << label << ": " << store.toStdString();
            const auto metadata = Platform::PersistentStoreCoordinator::metadataForPersistentStore(
                Platform::SQLiteStoreType, data() + u'/' + store);
            EXPECT_EQ(
                metadata ? metadata->value(Platform::StoreModelVersionIdentifiersKey).toStringList()
                         : QStringList { u"<unreadable>"_s },
                QStringList { u"14"_s })
                << label << ": " << store.toStdString();
        }
        // The backup holds the data as they were: record, store rows, content bytes.
        const QString backup = library() + u'/' + QString::fromLatin1(GetParam().backupFolder);
        const QString before = pristine() + u"/Data"_s;
        EXPECT_EQ(readFile(backup + u"/Version.txt"_s), readFile(before + u"/Version.txt"_s))
            << label;
        EXPECT_EQ(storesBelow(backup), storesBelow(before)) << label;
        for (const QString &store : storesBelow(before))
            EXPECT_EQ(storeRows(backup + u'/' + store), storeRows(before + u'/' + store))
                << label << ": " << store.toStdString();
        const auto contents
            = [](const QString &folder) { return Builder::filesBelow(folder + u"/Contents"_s); };
        EXPECT_EQ(contents(backup), contents(before)) << label;
        EXPECT_EQ(contents(data()), contents(before)) << label;
    }

    // One round: a fresh library, a launch killed by \a mode's step or after \a killAfter, the
    // checks of what it left, the next launch and its checks.
    void round(const QStringList &mode, std::optional<int> killAfter,
               const QStringList &expectedProjects, const std::string &label)
    {
        freshLibrary();
        if (HasFatalFailure())
            return;
        const HelperRun killed = run(mode, killAfter);
        if (!mode.isEmpty()) {
            ASSERT_TRUE(killed.killed && killed.has(u"killed "_s))
                << label << ": the step never came\n"
                << killed.lines.join(u'\n').toStdString()
                << killed.errors.right(2000).toStdString();
        }
        checkWorkingCopiesAfterKill(killed, label);
        checkRelaunch(run({}), expectedProjects, label);
    }

    QTemporaryDir m_folder;
    QString m_root;
    QProcessEnvironment m_environment;
};

TEST_P(MigrationKill, EveryLaunchAfterAKillCompletesLosesNothingAndKeepsTheBackup)
{
    // An uninterrupted run: what every project holds after it, how often each step comes.
    freshLibrary();
    ASSERT_FALSE(HasFatalFailure());
    const HelperRun reference = run({ u"count"_s });
    ASSERT_EQ(reference.exitCode, 0) << reference.lines.join(u'\n').toStdString() << '\n'
                                     << reference.errors.right(4000).toStdString();
    const QStringList projects = reference.starting(u"project "_s);
    ASSERT_EQ(projects.size(), 3) << reference.lines.join(u'\n').toStdString();
    checkRelaunch(run({}), projects, "the uninterrupted run");
    ASSERT_FALSE(HasFailure());
    freshLibrary();
    const HelperRun renames = run({ u"count"_s, u"renames"_s });
    ASSERT_EQ(renames.exitCode, 0) << renames.lines.join(u'\n').toStdString();

    QRandomGenerator random(20270103 + quint32(GetParam().migrationNumber));
    const auto counts = [](const HelperRun &counted) {
        QMap<QString, int> found;
        for (const QString &line : counted.starting(u"count "_s)) {
            const QStringList words = line.split(u' ');
            found.insert(words.value(1), words.value(2).toInt());
        }
        return found;
    };
    const QMap<QString, int> withExchange = counts(reference);
    const QMap<QString, int> withRenames = counts(renames);
    // Each named step once, at a random one of its occurrences; the steps of the renames
    // where the exchange never needs them.
    for (const QString &step : withRenames.keys()) {
        const bool exchange = withExchange.value(step) > 0;
        const int times = exchange ? withExchange.value(step) : withRenames.value(step);
        if (times == 0)
            continue;
        const int occurrence = int(random.bounded(1, times + 1));
        QStringList mode { u"kill"_s, step, QString::number(occurrence) };
        if (!exchange)
            mode.append(u"renames"_s);
        round(mode, std::nullopt, projects,
              u"%1 #%2 of %3%4"_s.arg(step)
                  .arg(occurrence)
                  .arg(times)
                  .arg(exchange ? QString() : u" (renames)"_s)
                  .toStdString());
        if (HasFatalFailure())
            return;
    }
    // Random moments of a whole launch.
    const int moments = qEnvironmentVariableIsSet("TAVREL_KILL_ROUNDS")
        ? qEnvironmentVariableIntValue("TAVREL_KILL_ROUNDS")
        : 20;
    for (int moment = 0; moment < moments; ++moment) {
        const int after = int(random.bounded(qint64(1), qMax<qint64>(2, reference.milliseconds)));
        round({}, after, projects, u"killed after %1 ms"_s.arg(after).toStdString());
        if (HasFatalFailure())
            return;
    }
    // Each named step once after the launch: the projects' openings and closings (a working
    // copy made from the saved copy, then taken aside and removed) and the library's quit.
    freshLibrary();
    ASSERT_FALSE(HasFatalFailure());
    const HelperRun afterLaunch = run({ u"count"_s, u"projects"_s });
    ASSERT_EQ(afterLaunch.exitCode, 0) << afterLaunch.lines.join(u'\n').toStdString();
    const QMap<QString, int> afterLaunchSteps = counts(afterLaunch);
    EXPECT_GT(afterLaunchSteps.value(FS::faultStepName(FS::FaultStep::MoveOriginalAside)), 0);
    for (auto it = afterLaunchSteps.cbegin(); it != afterLaunchSteps.cend(); ++it) {
        if (it.value() == 0)
            continue;
        const int occurrence = int(random.bounded(1, it.value() + 1));
        round({ u"kill"_s, it.key(), QString::number(occurrence), u"projects"_s }, std::nullopt,
              projects,
              u"%1 #%2 of %3 after the launch"_s.arg(it.key())
                  .arg(occurrence)
                  .arg(it.value())
                  .toStdString());
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(OlderLibraries, MigrationKill,
                         ::testing::Values(OlderLibrary { "At569", 569, "13", "Data Backup" },
                                           OlderLibrary { "At275", 275, "7",
                                                          "Data Backup - PreConversion" }),
                         [](const ::testing::TestParamInfo<OlderLibrary> &info) {
                             return std::string(info.param.label);
                         });

} // namespace
