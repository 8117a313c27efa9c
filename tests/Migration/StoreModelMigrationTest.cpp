// The model migration of the library migration on data folders the builder writes: every store
// copy brought from one model version to the next in "Migration" (what the mapping policies
// repair on the way), the edge cases of the migration itself, its progress, and the relabelling
// of current data written before the models' later versions.

#include "Migration/VKTLibraryMigrationAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "LegacyLibraryBuilder.h"
#include "Migration/Policies/VKTQuotationMigrationPolicy10To11.h"
#include "Migration/VKTMigrationManager.h"
#include "Migration/VKTStoreMigrationManager.h"
#include "ModelKit/Model/VKTModelObject.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQuery.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/SQLiteStore.h"
#include "Positions/VKTLegacyLocatorCoding.h"
#include "Positions/VKTLegacyPDFLocator.h"
#include "Positions/VKTLegacyPDFRectLocator.h"
#include "Positions/VKTLocatorDataTransformer.h"
#include "Positions/VKTLocatorType.h"
#include "Shell/VKTApplicationVersion.h"
#include "TestSupport/TavrelTest.h"
#include "TestSupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;
namespace Builder = LegacyLibraryBuilder;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Every task the run begins with its units and what it was advanced by; the tasks of one store
// migration are those of 100 units.
class TaskMonitor : public VKTProgressMonitor
{
public:
    // A record stays in the monitor's list after its task has ended, so a test can compare units
    // with done once the run is over.
    struct Task
    {
        quint64 units = 0;
        quint64 done = 0;
    };
    // Nested tasks may be open at once, so the new record's position is noted before it is
    // appended: with two records present, the new one gets index 2. An index stays valid when the
    // list grows and moves its elements, which a pointer would not.
    void beginTask(quint64 units) override
    {
        m_open.append(qsizetype(tasks.size()));
        tasks.append({ units, 0 });
        VKTProgressMonitor::beginTask(units);
    }
    // Progress is credited to the innermost open task alone; an outer task counts only what it is
    // advanced by while it is the last open one. An update outside any task changes no record and
    // merely goes on to the base class.
    void updateTask(quint64 units) override
    {
        if (!m_open.isEmpty())
            tasks[m_open.last()].done += units;
        VKTProgressMonitor::updateTask(units);
    }
    // Takes the innermost task off the stack and leaves its record in the list. An end without an
    // open task is passed on to the base class without touching the stack, since removeLast() must
    // not be called on an empty list.
    void endTask() override
    {
        if (!m_open.isEmpty())
            m_open.removeLast();
        VKTProgressMonitor::endTask();
    }
    // Zero after a run means that each task begun was also ended.
    qsizetype openTasks() const { return m_open.size(); }
    QList<Task> tasks;

private:
    // Used as a stack of positions in tasks, with the innermost open task last.
    QList<qsizetype> m_open;
};

// Gives each test its own application files folder inside a temporary one, with "Data" as the
// source and "Migration" as the place where migrated copies are built. The helpers build a
// library, migrate it by one model version and read raw rows or metadata from either side, without
// going through the migration's own checks.
class StoreModelMigration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // canonicalPath() resolves symbolic links but returns an empty string for a path that does
        // not exist. It is therefore asked for the temporary folder, which is there, and "/Files"
        // is appended afterwards, because that folder comes into being only when a library is
        // built.
        m_root = QDir(m_folder.path()).canonicalPath() + u"/Files"_s;
        // Has to be set before a test asks for data() or migration(), as those URLs are expected
        // to lie below m_root.
        Platform::UserDefaults::standardUserDefaults().setObject(
            m_root, VKTResourceManager::applicationFilesPathDefaultsKey());
        // The lambda captures nothing, so it does not depend on this test object. The hook is a
        // static setting, though, and stays installed until TearDown clears it.
        VKTApplicationVersion::setMigrationNumberForModelVersionHook([](quint64 version) {
            return VKTMigrationManager::defaultManager().migrationNumberForModelVersion(version);
        });
    }
    // Undoes the static hook and resets the location held by the shared resource manager; both
    // outlive the test object and would otherwise carry over into the next test.
    void TearDown() override
    {
        VKTApplicationVersion::setMigrationNumberForModelVersionHook(nullptr);
        resources().resetApplicationFilesLocation();
    }
    static VKTResourceManager &resources() { return VKTResourceManager::sharedResourceManager(); }
    // Model migrations read from here and must leave it as it was; several tests compare its files
    // before and after a run.
    static QUrl data() { return resources().applicationDataURL(); }
    static QUrl migration() { return resources().migrationDataURL(); }
    // Turns a URL into a local path without doubled separators or a trailing slash, so one file
    // has one spelling as a map key and as a store path.
    static QString path(const QUrl &url) { return QDir::cleanPath(url.toLocalFile()); }
    QString file(const QString &relative) const { return m_root + u'/' + relative; }

    // Clears the whole files folder first, so one test can build several libraries in turn:
    // neither the previous "Data" nor a "Migration" left by migrate() reaches the next case.
    // Anything that must survive a build belongs beside m_root, in m_folder.
    Builder::Library build(Builder::Options options)
    {
        QDir(m_root).removeRecursively();
        return Builder::build(data(), options);
    }

    // The model migration from \a source to the next version, under a monitor.
    VKTActionResultPtr migrate(quint64 source, TaskMonitor &monitor)
    {
        VKTActionResultPtr result;
        // The action is created and run inside the monitor's block so that the tasks it begins are
        // recorded there. It calls the model migration directly instead of performing the action
        // in a context, so the result stays in "Migration" for the test to read and "Data" is not
        // replaced.
        monitor.performBlock([&] {
            VKTAbstractLibraryMigrationAction action;
            result = action.migrateWithSourceModelVersion(source, source + 1);
        });
        return result;
    }
    // For cases that look at the result only; the recorded progress is dropped.
    VKTActionResultPtr migrate(quint64 source)
    {
        TaskMonitor monitor;
        return migrate(source, monitor);
    }

    // Reads the label from the store's metadata, which needs no model and so works at every
    // version. An unreadable store gives a marker text instead of an empty list, so a comparison
    // with a version fails and shows the reason.
    static QStringList identifiers(const QUrl &storeURL)
    {
        const auto metadata = Platform::SQLiteStore::metadataForStoreAtPath(path(storeURL));
        return metadata ? metadata->value(Platform::StoreModelVersionIdentifiersKey).toStringList()
                        : QStringList { u"<unreadable>"_s };
    }
    // The rows of \a entity of the store at \a storeURL, read at its own model version.
    static QList<Platform::StoreRow> rows(const QUrl &storeURL, const QString &entity,
                                          bool library = false)
    {
        // The store's own label selects the model, so the same helper reads a source at "3" in
        // "Data" and its copy at "4" in "Migration".
        const QString version = identifiers(storeURL).value(0);
        // Library and project stores have separate model families that share version names and
        // even an entity name, "Project"; the flag decides which family is meant.
        const Platform::ObjectModel model = library
            ? VKTLocalLibraryModel::managedObjectModelWithVersionIdentifier(version)
            : VKTProjectModel::managedObjectModelWithVersionIdentifier(version);
        // Looking at a store must not change it, because some tests compare the files afterwards,
        // and a missing store must be reported instead of being created empty.
        Platform::SQLiteStoreOptions readOnly;
        readOnly.readOnly = true;
        readOnly.createIfMissing = false;
        Platform::Error error;
        auto store = Platform::SQLiteStore::open(path(storeURL), model, readOnly, &error);
        EXPECT_TRUE(store) << error.debugDescription().toStdString();
        // The failure is already recorded by the expectation above. An ASSERT cannot be used here,
        // because it returns without a value and this function has to return one.
        if (!store)
            return {};
        // Callers see a failed fetch as an entity without rows; those that take value(0) then get
        // a default row whose values are all unset.
        return store->fetchRows(Platform::FetchRequest(entity))
            .value_or(QList<Platform::StoreRow>());
    }
    // Keeps the order and the repeats of the captured lines, so a caller can count how often a
    // message was logged.
    static QStringList messages(const Platform::CapturingDiagnosticsSink &sink)
    {
        QStringList lines;
        for (const auto &line : sink.lines())
            lines.append(line.message);
        return lines;
    }
    // Takes the first project found in the store. Without one, value(0) yields a null pointer,
    // which the callers would dereference at once, so it is meant for seeding functions that run
    // when the store's project already exists.
    static VKTProject *projectOf(VKTManagedObjectContext &context)
    {
        return static_cast<VKTProject *>(
            Store::findAll(context, VKTProject::entityName(), {}, {}, nullptr).value(0));
    }

    // Owns everything a test writes; the folder is deleted together with the test object.
    QTemporaryDir m_folder;
    QString m_root;
};

// From the first model version to the last through every pair (the table's numbers, the model
// migrations alone): every copy of every store records 14, what the stores held is there, the
// data are at the last number, the contents are the same files, and every store migration's
// progress task ends at exactly 100.
TEST_F(StoreModelMigration, EveryModelVersionMigratesToTheCurrentOne)
{
    // Number 59 lies below the first pair's 66, so all pairs are still ahead of this library. The
    // two names are also the names of the users later looked for in each project's stores.
    const Builder::Library library = build({ .migrationNumber = 59,
                                             .libraryIdentifier = u"1"_s,
                                             .projectIdentifier = u"1"_s,
                                             .projectNames = { u"One"_s, u"Two"_s },
                                             .contents = { { u"A1.txt"_s, "first interview" } } });
    // Each row starts at the version the row before it reached, so the stores climb from 1 to 14
    // without a gap, and the numbers rise with them. A row added here changes the expected count
    // of store tasks at the end of the test, and a new last row also changes the expected number
    // and label.
    const struct
    {
        quint64 number, from, to;
    } pairs[]
        = { { 66, 1, 2 },    { 79, 2, 3 },    { 95, 3, 4 },    { 140, 4, 5 },  { 164, 5, 6 },
            { 275, 6, 7 },   { 299, 7, 8 },   { 421, 8, 9 },   { 465, 9, 10 }, { 481, 10, 11 },
            { 485, 11, 12 }, { 526, 12, 13 }, { 1001, 13, 14 } };
    // Files beside the stores (the stop list older releases kept beside a project, an autosave
    // backup) go along with them.
    QMap<QString, QByteArray> beside;
    // Only the first project gets stop list files; the second shows that a project without them
    // migrates as well.
    const QUuid first = library.projects.at(0);
    beside.insert(path(resources().persistentStoplistURLforProjectID(first, data())), "stop");
    beside.insert(path(resources().workingCopyStoplistURLforProjectID(first, data())), "working");
    // The suffix is appended to the full store path, so the backup lies right beside the library
    // store.
    beside.insert(path(resources().libraryPersistentStoreURLWithDataURL(data())) + u".vrqbak"_s,
                  "backup");
    // So does what "Data" holds besides: a project folder no record names (the library keeps it
    // as the user's work) and a file of its own.
    const QString unrecorded
        = file(u"Data/Projects/"_s) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The folder has a new UUID as its name, in upper case without braces, so it looks like a
    // project's folder although no record refers to it.
    ASSERT_TRUE(QDir().mkpath(unrecorded));
    // The content is plain text and no database, so the file can only come through by being copied
    // as it is; opening it as a store would fail.
    beside.insert(unrecorded + u"/Project.sqlite"_s, "unrecorded work");
    beside.insert(file(u"Data/Build.txt"_s), "build");
    // Each file is closed, and thereby flushed, when its QFile leaves the loop body, so the
    // contents are on disk before the run starts.
    for (auto it = beside.cbegin(); it != beside.cend(); ++it) {
        QFile out(it.key());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << it.key().toStdString();
        out.write(it.value());
    }
    // This action performs just the pairs registered below. The repair steps of the regular table
    // do not run, which is why the data end at the last pair's number, 1001.
    VKTAbstractLibraryMigrationAction action;
    for (const auto &pair : pairs)
        action.addLibraryMigrationToMigrationNumber(pair.number, pair.from, pair.to);
    TaskMonitor monitor;
    VKTActionResultPtr result;
    monitor.performBlock([&] {
        VKTActionContext context;
        // The action lives on the stack, so the shared pointer gets a deleter that does nothing;
        // the default one would delete an object that was not allocated with new. The action is
        // declared before the context and outlives it.
        result = context.performAction(std::shared_ptr<VKTAction>(&action, [](VKTAction *) {}));
    });
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();

    QFile record(file(u"Data/Version.txt"_s));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    // The comparison covers the whole file, so even a trailing line break would fail it.
    EXPECT_EQ(record.readAll(), "1001");
    EXPECT_EQ(identifiers(resources().libraryPersistentStoreURLWithDataURL(data())),
              QStringList { u"14"_s });
    for (qsizetype i = 0; i < library.projects.size(); ++i) {
        // The projects come back in the order of the names given to the builder, so index 0
        // belongs to "One".
        const QUuid uuid = library.projects.at(i);
        for (bool workingCopy : { false, true }) {
            EXPECT_EQ(identifiers(workingCopy
                                      ? resources().projectWorkingCopyStoreURLForUUID(uuid, data())
                                      : resources().projectPersistentStoreURLForUUID(uuid, data())),
                      QStringList { u"14"_s });
        }
        // The builder gives the working copy's user a different name, "One (working)" against
        // "One". Swapping the two copies, or making both from the same source, would therefore
        // show up here.
        const QString name = i == 0 ? u"One"_s : u"Two"_s;
        EXPECT_EQ(Builder::userNames(data(), uuid, false), QStringList { name });
        EXPECT_EQ(Builder::userNames(data(), uuid, true), QStringList { name + u" (working)"_s });
    }
    // The records went through 3 to 4 and 6 to 7: each has its project's UUID and the verifier
    // of the empty password.
    for (const Platform::StoreRow &row :
         rows(resources().libraryPersistentStoreURLWithDataURL(data()), u"Project"_s, true)) {
        EXPECT_FALSE(row.values.value(u"projectUUIDData"_s).toByteArray().isEmpty());
        EXPECT_FALSE(row.values.value(u"passwordHash"_s).toByteArray().isEmpty());
        // toBool() also gives false for an unset value, so this line only rules out a true one.
        // That the value is really set to false is checked in the 6 to 7 case of the policy test.
        EXPECT_FALSE(row.values.value(u"transient"_s).toBool());
    }
    // Everything written beside the stores must come back under the same path and byte for byte,
    // including the file in the folder without a record.
    for (auto it = beside.cbegin(); it != beside.cend(); ++it) {
        QFile in(it.key());
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << it.key().toStdString();
        EXPECT_EQ(in.readAll(), it.value()) << it.key().toStdString();
    }
    QFile content(file(u"Data/Contents/A1.txt"_s));
    ASSERT_TRUE(content.open(QIODevice::ReadOnly));
    EXPECT_EQ(content.readAll(), "first interview");
    // The keyword struct is needed because a function named stat exists too and hides the type's
    // plain name. The braces set all members to zero.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(content.fileName()).constData(), &info), 0);
    // A link count of 1 means that no second hard link to the content file is left anywhere after
    // the run.
    EXPECT_EQ(info.st_nlink, 1u);
    // A completed run through the action context leaves no "Migration" folder, unlike a direct
    // call of migrate(), which keeps it.
    EXPECT_FALSE(FS::exists(file(u"Migration"_s)));

    EXPECT_EQ(monitor.openTasks(), 0);
    // The expected total is 65: one library store plus two copies of each of two projects makes 5
    // per pair, over 13 pairs. A store left out or migrated twice would change the count, and so
    // would any other task that happened to use 100 units.
    int storeTasks = 0;
    for (const TaskMonitor::Task &task : monitor.tasks) {
        if (task.units != 100)
            continue;
        ++storeTasks;
        // Both too little and too much progress fail here, since updates are added up without a
        // limit.
        EXPECT_EQ(task.done, 100u);
    }
    // 13 pairs, each of the library and two projects with two copies.
    EXPECT_EQ(storeTasks, 13 * 5);
}

// What the policies repair on the way, each at its pair, and what they refuse.
TEST_F(StoreModelMigration, MappingPoliciesRepairTheirEntities)
{
    // The date lies far from the modification time of a store just written, so a kept date cannot
    // be mistaken for one taken from the file. It is in UTC and independent of the machine's time
    // zone.
    const QDateTime held(QDate(2001, 2, 3), QTime(4, 5, 6), QTimeZone::utc());
    // A random UUID that belongs to no project here. If it is found in a migrated record, it was
    // carried over and not looked up again.
    const QByteArray heldUUID = VKTModelObject::dataFromUUID(QUuid::createUuid());
    // Made for a random project UUID, so computing a hash anew for one of the built projects would
    // not give this value; finding it proves that the record's hash was kept.
    const QByteArray heldHash = VKTProjectProxy::projectPasswordHashForProjectUUID(
        QUuid::createUuid(), u"secret"_s, 1000);
    // Stays valid for all blocks below, because the location does not change when build() clears
    // and refills the folder.
    const QUrl libraryStore = resources().libraryPersistentStoreURLWithDataURL(migration());

    // 3 to 4: the first record lacks its project's UUID and dates, the second holds them.
    {
        SCOPED_TRACE("3 to 4");
        const Builder::Library library = build(
            { .migrationNumber = 79,
              .libraryIdentifier = u"3"_s,
              .projectIdentifier = u"3"_s,
              .projectNames = { u"Bare"_s, u"Held"_s },
              .seedLibrary =
                  [&](VKTManagedObjectContext &context) {
                      for (Platform::ManagedObject *object : Store::findAll(
                               context, VKTProjectProxy::entityName(), {}, {}, nullptr)) {
                          auto *proxy = static_cast<VKTProjectProxy *>(object);
                          const bool bare = proxy->name() == u"Bare"_s;
                          // An empty QVariant unsets the attribute, so "Bare" has no value at all
                          // for the migration to keep.
                          proxy->setValue(u"projectUUIDData"_s, bare ? QVariant() : heldUUID);
                          proxy->setValue(u"lastOpened"_s, bare ? QVariant() : held);
                          proxy->setValue(u"lastSaved"_s, bare ? QVariant() : held);
                      }
                  },
              .seedProject =
                  [](VKTManagedObjectContext &context, qsizetype, bool) {
                      // The project does not know its record yet.
                      projectOf(context)->setProjectProxyUUIDData(
                          VKTModelObject::dataFromUUID(QUuid::createUuid()));
                  } });
        // The first project is "Bare". The modification time of its persistent store in "Data" is
        // what both of its missing dates are expected to become.
        const QDateTime stored = QFileInfo(path(resources().projectPersistentStoreURLForUUID(
                                               library.projects.at(0), data())))
                                     .lastModified();
        const VKTActionResultPtr result = migrate(3);
        ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
        for (const Platform::StoreRow &row : rows(libraryStore, u"Project"_s, true)) {
            // Two UUIDs are in play: the record's uuidData names the project's folder and stores,
            // while projectUUIDData repeats the uuidData of the Project object inside the store.
            const QUuid uuid
                = VKTModelObject::UUIDFromData(row.values.value(u"uuidData"_s).toByteArray());
            // Read from the source store in "Data", still at version 3, so the expected value does
            // not come from the migration's own output.
            const QByteArray projectUUID
                = rows(resources().projectPersistentStoreURLForUUID(uuid, data()), u"Project"_s)
                      .value(0)
                      .values.value(u"uuidData"_s)
                      .toByteArray();
            if (row.values.value(u"name"_s) == u"Bare"_s) {
                EXPECT_EQ(row.values.value(u"projectUUIDData"_s).toByteArray(), projectUUID);
                EXPECT_EQ(row.values.value(u"lastOpened"_s).toDateTime(), stored);
                EXPECT_EQ(row.values.value(u"lastSaved"_s).toDateTime(), stored);
            } else {
                // The held UUID does not match the project in the store and is kept all the same:
                // the policy fills in what is missing and does not correct what is there.
                EXPECT_EQ(row.values.value(u"projectUUIDData"_s).toByteArray(), heldUUID);
                EXPECT_EQ(row.values.value(u"lastOpened"_s).toDateTime(), held);
            }
            // The link in the other direction is set in both copies: each project now holds its
            // record's UUID in place of the random one that was seeded.
            for (bool workingCopy : { false, true }) {
                const QUrl copy = workingCopy
                    ? resources().projectWorkingCopyStoreURLForUUID(uuid, migration())
                    : resources().projectPersistentStoreURLForUUID(uuid, migration());
                EXPECT_EQ(rows(copy, u"Project"_s).value(0).values.value(u"projectProxyUUIDData"_s),
                          VKTModelObject::dataFromUUID(uuid));
            }
        }
    }

    // 6 to 7: a record without a verifier gets the empty password's, one with a password keeps
    // it; neither is transient.
    {
        SCOPED_TRACE("6 to 7");
        build({ .migrationNumber = 164,
                .libraryIdentifier = u"6"_s,
                .projectIdentifier = u"6"_s,
                .projectNames = { u"Open"_s, u"Locked"_s },
                .seedLibrary = [&](VKTManagedObjectContext &context) {
                    for (Platform::ManagedObject *object :
                         Store::findAll(context, VKTProjectProxy::entityName(), {}, {}, nullptr)) {
                        auto *proxy = static_cast<VKTProjectProxy *>(object);
                        const bool locked = proxy->name() == u"Locked"_s;
                        // Only "Locked" starts with a hash; for "Open" the attribute is unset, not
                        // merely empty.
                        proxy->setValue(u"passwordHash"_s, locked ? heldHash : QVariant());
                        // Unset for both records, so a false found afterwards must come from the
                        // migration.
                        proxy->setValue(u"transient"_s, QVariant());
                    }
                } });
        const VKTActionResultPtr result = migrate(6);
        ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
        for (const Platform::StoreRow &row : rows(libraryStore, u"Project"_s, true)) {
            const QByteArray hash = row.values.value(u"passwordHash"_s).toByteArray();
            if (row.values.value(u"name"_s) == u"Locked"_s) {
                EXPECT_EQ(hash, heldHash);
            } else {
                // A hash must have been made for "Open", and it must not be the one belonging to
                // the other record. Its exact value is not compared.
                EXPECT_FALSE(hash.isEmpty());
                EXPECT_NE(hash, heldHash);
            }
            // Compared as a QVariant, so an unset value does not pass as false.
            EXPECT_EQ(row.values.value(u"transient"_s), QVariant(false));
        }
    }

    // 9 to 10: a term of no smart code, smart group or query goes with its sub-term; the
    // terms of a smart code (nested too) and of a query stay.
    {
        SCOPED_TRACE("9 to 10");
        // Without working copies just one project store is migrated, so each dropped term is
        // logged once. With a second copy the count of messages below would double.
        const Builder::Library library = build(
            { .migrationNumber = 421,
              .libraryIdentifier = u"9"_s,
              .projectIdentifier = u"9"_s,
              .workingCopies = false,
              .seedProject = [](VKTManagedObjectContext &context, qsizetype, bool) {
                  VKTProject *project = projectOf(context);
                  VKTTag *tag = VKTTag::insertInManagedObjectContext(&context);
                  tag->setName(u"Smart"_s);
                  tag->setProject(project);
                  // The first term is tied to a tag directly. The nested one has no owner of its
                  // own and is linked only through its super term, so the policy has to follow
                  // that chain to find out that it is in use.
                  VKTQueryTerm *top = VKTQueryTerm::insertInManagedObjectContext(&context);
                  top->setOwningTag(tag);
                  VKTQueryTerm *nested = VKTQueryTerm::insertInManagedObjectContext(&context);
                  nested->setSuperTerm(top);
                  // This pair hangs together but neither term leads to a tag or a query, so both
                  // must go, the child included.
                  VKTQueryTerm *orphan = VKTQueryTerm::insertInManagedObjectContext(&context);
                  VKTQueryTerm *orphanChild = VKTQueryTerm::insertInManagedObjectContext(&context);
                  orphanChild->setSuperTerm(orphan);
                  VKTQuery *query = VKTQuery::insertInManagedObjectContext(&context);
                  query->setName(u"Query"_s);
                  query->setProject(project);
                  VKTQueryTerm *queryTerm = VKTQueryTerm::insertInManagedObjectContext(&context);
                  query->setTerm(queryTerm);
              } });
        // Created after the library was built, so messages logged during the building are not
        // among those counted.
        Platform::CapturingDiagnosticsSink sink;
        const VKTActionResultPtr result = migrate(9);
        ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
        EXPECT_EQ(
            rows(resources().projectPersistentStoreURLForUUID(library.projects.at(0), migration()),
                 u"QueryTerm"_s)
                .size(),
            3);
        // Five terms were seeded: the tag's two and the query's one make the 3 rows that remain,
        // and the orphan and its child make the 2 skipped.
        EXPECT_EQ(messages(sink).count(u"Skip query term"_s), 2);
    }

    // 10 to 11: a legacy PDF locator becomes the current one; a current locator stays.
    {
        SCOPED_TRACE("10 to 11");
        const VKTLegacyPDFLocator legacy(
            std::nullopt,
            VKTLegacyPDFLocator::RectLocators {
                VKTLegacyPDFRectLocator(2, Platform::Rect(1, 2, 3, 4)) });
        const QByteArray archive = VKTLegacyLocatorCoding::archivedDataWithLocator(legacy);
        ASSERT_FALSE(archive.isEmpty());
        // The expected record is made from the same locator through its current form, so the
        // converted archive can be compared with it byte for byte.
        const QByteArray current
            = VKTLocatorDataTransformer::recordForLocator(legacy.pdfLocator().get());
        ASSERT_FALSE(current.isEmpty());
        const Builder::Library library
            = build({ .migrationNumber = 465,
                      .libraryIdentifier = u"10"_s,
                      .projectIdentifier = u"10"_s,
                      .workingCopies = false,
                      .seedProject = [&](VKTManagedObjectContext &context, qsizetype, bool) {
                          for (const char *name : { "legacy", "current" }) {
                              VKTQuotation *quotation
                                  = VKTQuotation::insertInManagedObjectContext(&context);
                              quotation->setName(QString::fromLatin1(name));
                              // The bytes are set through the raw attribute, so the store holds
                              // exactly the archive or the record prepared above.
                              quotation->setValue(u"locator"_s,
                                                  qstrcmp(name, "legacy") == 0 ? archive : current);
                          }
                      } });
        const VKTActionResultPtr result = migrate(10);
        ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
        const auto quotations = rows(
            resources().projectPersistentStoreURLForUUID(library.projects.at(0), migration()),
            u"Quotation"_s);
        ASSERT_EQ(quotations.size(), 2);
        // One expected value serves both rows: the legacy archive must have turned into this
        // record, and the record that was already current must not have changed.
        for (const Platform::StoreRow &row : quotations)
            EXPECT_EQ(row.values.value(u"locator"_s).toByteArray(), current)
                << row.values.value(u"name"_s).toString().toStdString();
    }

    // 12 to 13: a query and a relation without project get the store's project.
    {
        SCOPED_TRACE("12 to 13");
        const Builder::Library library = build(
            { .migrationNumber = 485,
              .libraryIdentifier = u"12"_s,
              .projectIdentifier = u"12"_s,
              .workingCopies = false,
              .seedProject = [](VKTManagedObjectContext &context, qsizetype, bool) {
                  // Neither object is given a project, although the store has one that the
                  // migration can assign.
                  VKTQuery::insertInManagedObjectContext(&context)->setName(u"Query"_s);
                  VKTRelation::insertInManagedObjectContext(&context)->setName(u"Relation"_s);
              } });
        const VKTActionResultPtr result = migrate(12);
        ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
        const QUrl store
            = resources().projectPersistentStoreURLForUUID(library.projects.at(0), migration());
        // The value of a relationship in a raw row is an object ID, so the expected project is
        // taken as the ID it has in the same migrated store.
        const Platform::ObjectID project = rows(store, u"Project"_s).value(0).objectID;
        for (const QString &entity : { u"Query"_s, u"Relation"_s }) {
            const auto found = rows(store, entity);
            ASSERT_EQ(found.size(), 1) << entity.toStdString();
            EXPECT_EQ(found.first().values.value(u"project"_s).value<Platform::ObjectID>(), project)
                << entity.toStdString();
        }
    }
}

// The stored locator files of every kind through the conversion of 10 to 11: the legacy PDF
// locator's archive becomes a current PDF record; everything else (current records of every
// kind, other archives, a legacy PDF rectangle alone, files that are no locator) is kept.
TEST_F(StoreModelMigration, StoredLocatorsOfEveryKindThroughTheConversion)
{
    // All files of the folder are tried, so a locator file added later is tested without a change
    // here. It is then expected to be kept, as only the composite one may be converted.
    const QDir fixtures(TavrelTest::fixturesPath() + u"/Positions"_s);
    const QStringList names = fixtures.entryList(QDir::Files, QDir::Name);
    // Guards against a test that checks nothing: if the folder were missing, the list would be
    // empty and the loop would pass without a single file.
    ASSERT_TRUE(names.contains(u"legacy-pdf-rect.plist"_s));
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile in(fixtures.filePath(name));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        // An empty optional means that there is nothing to convert and the stored bytes stay. That
        // is the expected answer even for files that are no locator at all, so such data must not
        // count as an error.
        const std::optional<QByteArray> record
            = VKTQuotationMigrationPolicy10To11::migratedLocatorRecord(in.readAll());
        EXPECT_EQ(bool(record), name == u"legacy-pdf-composite.plist"_s);
        if (!record)
            continue;
        const VKTLocatorType type = VKTLocatorDataTransformer::locatorTypeOfRecord(*record);
        // Which of the two PDF kinds results is left open; what matters is that the record has a
        // PDF type and can be decoded again.
        EXPECT_TRUE(type == VKTLocatorTypePDFRect || type == VKTLocatorTypePDFText);
        EXPECT_TRUE(VKTLocatorDataTransformer::locatorFromRecord(*record));
    }
}

// The data a policy cannot map fail the store's migration (logged, no assertion), and "Data"
// is as it was.
TEST_F(StoreModelMigration, RecordsAndStoresAPolicyCannotMapFailTheMigration)
{
    // One failing library: how it is seeded, whether its project store is taken away, which
    // version pair it goes through and the error expected from it.
    struct Case
    {
        const char *name;
        quint64 source;
        // An empty function means that the builder's data are used as they are.
        std::function<void(VKTManagedObjectContext &)> seedLibrary;
        std::function<void(VKTManagedObjectContext &, qsizetype, bool)> seedProject;
        // Removes the first project's persistent store from "Data" after the building; a working
        // copy is not touched.
        bool removeStore;
        qint64 code;
        QString message; // %1: the project's UUID
    };
    // Unsets the UUID in each project record of the library. The error text then has nothing to
    // print between its parentheses, which is why that case expects "()" without a placeholder.
    const auto noUUID = [](VKTManagedObjectContext &context) {
        for (Platform::ManagedObject *object :
             Store::findAll(context, VKTProjectProxy::entityName(), {}, {}, nullptr))
            object->setValue(u"uuidData"_s, QVariant());
    };
    // The two cases of a missing UUID differ in where it is missing. Without it in the record, the
    // message cannot name one; without it in the project's own store, the record still supplies it
    // and %1 is filled in.
    const Case cases[] = {
        { "3 to 4, no project store",
          3,
          {},
          {},
          true,
          138,
          u"Error: 138, Cannot migrate library, because project \"Interviews\"(%1) was not found."_s },
        { "6 to 7, no project store",
          6,
          {},
          {},
          true,
          138,
          u"Error: 138, Cannot migrate library, because project \"Interviews\"(%1) was not found."_s },
        { "3 to 4, record without UUID",
          3,
          noUUID,
          {},
          false,
          138,
          u"Error: 138, Cannot migrate library, because project \"Interviews\"() has no identifier."_s },
        { "6 to 7, project without UUID",
          6,
          {},
          [](VKTManagedObjectContext &context, qsizetype, bool) {
              projectOf(context)->setValue(u"uuidData"_s, QVariant());
          },
          false,
          138,
          u"Error: 138, Cannot migrate library, because project \"Interviews\"(%1) has no identifier."_s },
        { "12 to 13, no project",
          12,
          {},
          [](VKTManagedObjectContext &context, qsizetype, bool) {
              // The relation has no project and the store's only one is deleted, so the policy
              // finds nothing to assign. This is the one case that expects code 133 in place of
              // 138.
              VKTRelation::insertInManagedObjectContext(&context)->setName(u"Relation"_s);
              context.deleteObject(projectOf(context));
          },
          false,
          133,
          u"Project is corrupted"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString version = QString::number(c.source);
        // The version under test is given by the two identifiers. The migration number can be the
        // same for all cases, because migrate() names the source version itself.
        const Builder::Library library = build({ .migrationNumber = 59,
                                                 .libraryIdentifier = version,
                                                 .projectIdentifier = version,
                                                 .seedLibrary = c.seedLibrary,
                                                 .seedProject = c.seedProject });
        if (c.removeStore)
            ASSERT_TRUE(QFile::remove(path(
                resources().projectPersistentStoreURLForUUID(library.projects.at(0), data()))));
        // Taken after the store was removed, so the comparison at the end sees only what the
        // migration does to "Data".
        const auto before = Builder::filesBelow(path(data()));
        const VKTActionResultPtr result = migrate(c.source);
        ASSERT_TRUE(result->isFailure());
        // arg() is called only where a placeholder exists, since calling it on a text without one
        // is undefined and logs a warning. The UUID is written as the message has it, in upper
        // case without braces.
        const QString message = c.message.contains(u"%1"_s)
            ? c.message.arg(library.projects.at(0).toString(QUuid::WithoutBraces).toUpper())
            : c.message;
        // The policy's error is the migration's.
        EXPECT_EQ(result->error().code(), c.code);
        EXPECT_EQ(result->error().localizedDescription(), message);
        // A failed run must neither change nor add a file in "Data".
        EXPECT_EQ(Builder::filesBelow(path(data())), before);
    }
}

// The edge cases of the migration itself.
TEST_F(StoreModelMigration, EdgeCasesOfTheStoreMigration)
{
    // The URL is the same for every block below; build() removes the old "Migration" each time, so
    // a store found there comes from the block's own run.
    const QUrl migratedLibrary = resources().libraryPersistentStoreURLWithDataURL(migration());
    {
        SCOPED_TRACE("a project without working copy, no library working copy");
        const Builder::Library library = build({ .migrationNumber = 569,
                                                 .libraryIdentifier = u"13"_s,
                                                 .projectIdentifier = u"13"_s,
                                                 .workingCopies = false });
        TaskMonitor monitor;
        const VKTActionResultPtr result = migrate(13, monitor);
        ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
        EXPECT_EQ(identifiers(migratedLibrary), QStringList { u"14"_s });
        // A working copy that does not exist in "Data" must not appear in "Migration" either.
        EXPECT_FALSE(FS::exists(path(resources().libraryWorkingCopyURLWithDataURL(migration()))));
        EXPECT_EQ(identifiers(resources().projectPersistentStoreURLForUUID(library.projects.at(0),
                                                                           migration())),
                  QStringList { u"14"_s });
        EXPECT_FALSE(FS::exists(
            path(resources().projectWorkingCopyURLForUUID(library.projects.at(0), migration()))));
        EXPECT_EQ(monitor.openTasks(), 0);
        // Here every task of the run is checked, not only those of 100 units: each must end
        // exactly full, even though there were no working copies to migrate.
        for (const TaskMonitor::Task &task : monitor.tasks)
            EXPECT_EQ(task.done, task.units);
    }
    {
        SCOPED_TRACE("no Projects");
        build({ .migrationNumber = 569, .libraryIdentifier = u"13"_s, .projectNames = {} });
        // An empty list of names still lets the builder create the folder, so it is removed to get
        // a library that has none at all.
        QDir(file(u"Data/Projects"_s)).removeRecursively();
        const VKTActionResultPtr result = migrate(13);
        ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
        EXPECT_EQ(identifiers(migratedLibrary), QStringList { u"14"_s });
        EXPECT_FALSE(FS::exists(file(u"Migration/Projects"_s)));
        // The library store of "Migration" was never started: it has no working copy.
        EXPECT_FALSE(FS::exists(path(resources().libraryWorkingCopyURLWithDataURL(migration()))));
    }
    {
        SCOPED_TRACE("a store of another model version");
        // The library is at "12" while the migration starts at 13; the projects would fit, so the
        // library store alone makes the run fail.
        build(
            { .migrationNumber = 569, .libraryIdentifier = u"12"_s, .projectIdentifier = u"13"_s });
        Platform::CapturingDiagnosticsSink sink;
        const VKTActionResultPtr result = migrate(13);
        ASSERT_TRUE(result->isFailure());
        EXPECT_EQ(result->error().code(), 138);
        bool warned = false;
        // Only the beginning of the line is compared, as the text that follows it names the store.
        for (const QString &line : messages(sink))
            warned
                = warned || line.startsWith(u"Source model (13) is not compatible with store: "_s);
        EXPECT_TRUE(warned) << messages(sink).join(u'\n').toStdString();
    }
    {
        SCOPED_TRACE("a hot journal in Data");
        const Builder::Library library = build(
            { .migrationNumber = 569, .libraryIdentifier = u"13"_s, .projectIdentifier = u"13"_s });
        // Leaves the store with the journal of a delete that was never committed. SQLite has to
        // roll such a journal back, which writes to the database, before the store can be read.
        Builder::leaveHotJournal(
            path(resources().projectPersistentStoreURLForUUID(library.projects.at(0), data())),
            "DELETE FROM T_User;");
        // Taken with the journal in place. For the files to be equal afterwards, the rollback must
        // not have happened in "Data" but on the copy.
        const auto before = Builder::filesBelow(path(data()));
        const VKTActionResultPtr result = migrate(13);
        ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
        EXPECT_EQ(Builder::filesBelow(path(data())), before);
        // The copy holds the store as last committed: the half-done delete is rolled back.
        EXPECT_EQ(Builder::userNames(migration(), library.projects.at(0), false),
                  QStringList { u"Interviews"_s });
    }
    {
        SCOPED_TRACE("a migrated store that records another version");
        build({ .migrationNumber = 569, .libraryIdentifier = u"13"_s });
        Platform::CapturingDiagnosticsSink sink;
        Platform::Error error;
        const QUrl store = resources().libraryPersistentStoreURLWithDataURL(data());
        // The store is labelled "13" and checked against version 14, so the check has to fail and
        // name the version it found.
        EXPECT_FALSE(VKTAbstractLibraryMigrationAction::checkStoreWithTargetModel(
            VKTLocalLibraryModel::currentManagedObjectModel(), 14, store, &error));
        EXPECT_EQ(error.code(), 138);
        EXPECT_TRUE(
            messages(sink).contains(u"Invalid model version from %1: 13"_s.arg(store.toString())))
            << messages(sink).join(u'\n').toStdString();
        // The same store passes when it is checked against its own version, which shows that the
        // refusal above was about the version and not about the file.
        EXPECT_TRUE(VKTAbstractLibraryMigrationAction::checkStoreWithTargetModel(
            VKTLocalLibraryModel::managedObjectModelWithVersionIdentifier(u"13"_s), 13, store,
            &error));
    }
    {
        SCOPED_TRACE("a migrated store that needs a write to be read");
        build({ .migrationNumber = 569, .libraryIdentifier = u"13"_s });
        // Lies beside m_root and not in it, so build() does not clear it.
        const QString copy = m_folder.filePath(u"Checked.sqlite"_s);
        // QFile::copy() does not overwrite an existing file and would fail if one were there.
        QFile::remove(copy);
        ASSERT_TRUE(
            QFile::copy(path(resources().libraryPersistentStoreURLWithDataURL(data())), copy));
        // The journal has to be rolled back before anything can be read, and a read-only
        // connection cannot do that. The check is therefore expected to open the store a second
        // time with write access.
        Builder::leaveHotJournal(copy, "");
        Platform::CapturingDiagnosticsSink sink;
        Platform::Error error;
        EXPECT_TRUE(VKTAbstractLibraryMigrationAction::checkStoreWithTargetModel(
            VKTLocalLibraryModel::managedObjectModelWithVersionIdentifier(u"13"_s), 13,
            QUrl::fromLocalFile(copy), &error))
            << error.debugDescription().toStdString();
        bool retried = false;
        for (const QString &line : messages(sink))
            retried = retried || line.startsWith(u"Unable to load database read-only from "_s);
        // The logged line proves that the read-only attempt failed first; success alone would not
        // show that the second attempt was needed.
        EXPECT_TRUE(retried) << messages(sink).join(u'\n').toStdString();
    }
    {
        SCOPED_TRACE("no inferred mapping between models of two stores");
        Platform::Error error;
        // A library model and a project model describe different stores, so no mapping can be
        // inferred between them, and the caller gets an error instead of an empty mapping.
        EXPECT_FALSE(VKTMappingModel::inferredMappingModel(
            VKTLocalLibraryModel::currentManagedObjectModel(),
            VKTProjectModel::currentManagedObjectModel(), &error));
        EXPECT_EQ(error.code(), 134140);
        // The counterpart: two neighbouring versions of one model do give a mapping.
        EXPECT_TRUE(VKTMappingModel::inferredMappingModel(
            VKTLocalLibraryModel::managedObjectModelWithVersionIdentifier(u"6"_s),
            VKTLocalLibraryModel::managedObjectModelWithVersionIdentifier(u"7"_s), &error));
    }
}

// Stores of the current shape written before the models' later versions (the library at "7",
// its projects at "10"), with and without a record, are current data: the run changes nothing
// but their labels, which become "14".
// The first version's data run the table's whole selection, model migrations and repair steps,
// to the current number; the steps' repairs are in both copies.
TEST_F(StoreModelMigration, TheFirstVersionsDataRunEveryStepToTheCurrentNumber)
{
    const Builder::Library library
        = build({ .migrationNumber = 59,
                  .libraryIdentifier = u"1"_s,
                  .projectIdentifier = u"1"_s,
                  .seedProject = [](VKTManagedObjectContext &context, qsizetype, bool) {
                      // Two codes of one name (made unique at 184) and a padded user name (95).
                      for (int age = 0; age < 2; ++age) {
                          // The two codes share a name, but their creation dates are one day
                          // apart, 1 and 2 January 2010, so one is clearly the older.
                          auto *code = VKTTag::insertInManagedObjectContext(&context);
                          code->setName(u"Stress"_s);
                          code->setCreationDate(
                              QDateTime(QDate(2010, 1, 1 + age), QTime(0, 0), QTimeZone::utc()));
                      }
                      auto *user = VKTUser::insertInManagedObjectContext(&context);
                      user->setName(u"  Ann  "_s);
                  } });
    // Unlike the action with pairs added by hand, this one brings its own table, so the repair
    // steps run between the model migrations.
    VKTLibraryMigrationAction action;
    VKTActionResultPtr result;
    TaskMonitor monitor;
    monitor.performBlock([&] {
        VKTActionContext context;
        result = context.performAction(std::shared_ptr<VKTAction>(&action, [](VKTAction *) {}));
    });
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    // The last number with work (the launch then records the current one).
    EXPECT_EQ(VKTApplicationVersion::migrationNumberOfApplicationData(), 1004u);
    const QUuid uuid = library.projects.at(0);
    // The seeding wrote the same codes and user into both copies, so each has to show the repairs
    // on its own.
    for (const bool workingCopy : { false, true }) {
        SCOPED_TRACE(workingCopy ? "working copy" : "persistent copy");
        const QUrl store = workingCopy ? resources().projectWorkingCopyStoreURLForUUID(uuid, data())
                                       : resources().projectPersistentStoreURLForUUID(uuid, data());
        EXPECT_EQ(identifiers(store), QStringList { u"14"_s });
        QStringList codes;
        for (const Platform::StoreRow &row : rows(store, u"Tag"_s))
            codes.append(row.values.value(u"name"_s).toString());
        codes.sort();
        // The names are sorted because the order of the rows is not fixed, and which of the two
        // codes was renamed is left open. The extra parentheses keep the macro from splitting its
        // arguments at the comma inside the braces.
        EXPECT_EQ(codes, (QStringList { u"Stress"_s, u"Stress (2)"_s }));
        // The store also holds the user the builder puts there, so the trimmed name is looked for
        // among several.
        EXPECT_TRUE(Builder::userNames(data(), uuid, workingCopy).contains(u"Ann"_s));
    }
    EXPECT_FALSE(FS::exists(file(u"Migration"_s)));
}

// All cases must end alike: the library and both project copies are labelled "14", the user is
// still there and the record holds the current number, whatever labels or record the data started
// with.
TEST_F(StoreModelMigration, CurrentDataOfEarlierIdentifiersAreRelabelled)
{
    struct Case
    {
        const char *name;
        // Without a value the builder gets no migration number, so the run has to recognise
        // current data by other means.
        std::optional<quint64> record;
        QString library, projects;
    };
    // By their record, a library at "6" (without linkData) and projects at "8" are current too.
    for (const Case &c : { Case { "with its record", 1005, u"7"_s, u"10"_s },
                           Case { "without a record", std::nullopt, u"7"_s, u"10"_s },
                           Case { "older labels", 1005, u"6"_s, u"8"_s } }) {
        SCOPED_TRACE(c.name);
        const Builder::Library library = build({ .migrationNumber = c.record,
                                                 .libraryIdentifier = c.library,
                                                 .projectIdentifier = c.projects });
        VKTLibraryMigrationAction action;
        VKTActionResultPtr result;
        TaskMonitor monitor;
        monitor.performBlock([&] {
            VKTActionContext context;
            result = context.performAction(std::shared_ptr<VKTAction>(&action, [](VKTAction *) {}));
        });
        ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
        EXPECT_EQ(identifiers(resources().libraryPersistentStoreURLWithDataURL(data())),
                  QStringList { u"14"_s });
        // The library opens with the current model as it is.
        Platform::SQLiteStoreOptions asIs;
        // The store must open with the current model directly, with no migration in between. A
        // missing file must fail here and not be created, or the check would pass on an empty
        // store.
        asIs.createIfMissing = false;
        EXPECT_TRUE(Platform::SQLiteStore::open(
            path(resources().libraryPersistentStoreURLWithDataURL(data())),
            VKTLocalLibraryModel::currentManagedObjectModel(), asIs));
        const QUuid uuid = library.projects.at(0);
        EXPECT_EQ(identifiers(resources().projectPersistentStoreURLForUUID(uuid, data())),
                  QStringList { u"14"_s });
        EXPECT_EQ(identifiers(resources().projectWorkingCopyStoreURLForUUID(uuid, data())),
                  QStringList { u"14"_s });
        // Relabelling must leave the rows alone: the user written by the builder is still the only
        // one in the persistent copy.
        EXPECT_EQ(Builder::userNames(data(), uuid, false), QStringList { u"Interviews"_s });
        // In the case without a record the run has to write this number itself; in the others it
        // takes the place of the 1005 given to the builder or equals it.
        EXPECT_EQ(VKTApplicationVersion::migrationNumberOfApplicationData(),
                  VKTApplicationVersion::currentMigrationNumber);
        EXPECT_FALSE(FS::exists(file(u"Migration"_s)));
    }
}

} // namespace
