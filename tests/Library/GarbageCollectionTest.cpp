// The library clean-up and its content reference check, performed through an action context
// over a library store and one project store (its working copy). The cases are the ways a
// clean-up could delete what a project still uses or leave garbage: the repair text of a few
// plain texts, "DELETABLE" items (a folder, a link to something outside), a handle used only by
// a working copy, an unused content and a stray file, caches of existing, missing and colliding
// contents, a memo without content in a headless run, a store copy that cannot be opened, a
// "Projects" folder that cannot be listed, and a transient record.

#include "Library/VKTGarbageCollectionAction.h"

#include "../ModelKit/ModelStores.h"
#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/VKTContent+VKTAction.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

const QString repairHeader
    = u"<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
      "charset=utf-8\"/><meta charset=\"utf-8\"/><meta http-equiv=\"Content-Style-Type\" "
      "content=\"text/css\"/><title></title><style type=\"text/css\">p { margin-top: 0px; "
      "margin-bottom: 0px; } table { table-layout: fixed; word-wrap: break-word; "
      "border-collapse: collapse; }</style></head><body style=\"white-space:pre-wrap\" "
      "id=\"0\"><p id=\"1\">"_s;

struct RepairTextCase
{
    const char *name;
    QString plainText;
    QString body;
};

class RepairText : public ::testing::TestWithParam<RepairTextCase>
{
};

TEST_P(RepairText, SpansEachLineWellFormed)
{
    EXPECT_EQ(VKTGarbageCollectionAction::QHTML2StringFromPlainText(GetParam().plainText),
              repairHeader + GetParam().body + u"</p></body></html>"_s);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepairText,
    ::testing::Values(
        RepairTextCase { "TwoLines", u"ab\nc"_s,
                         u"<span id=\"2\">ab</span><br id=\"3\"/><span id=\"4\">c</span>"_s },
        RepairTextCase { "ThreeLines", u"a\nb\nc"_s,
                         u"<span id=\"2\">a</span><br id=\"3\"/><span id=\"4\">b</span><br "
                         "id=\"5\"/><span id=\"6\">c</span>"_s },
        RepairTextCase { "Empty", QString(), QString() },
        RepairTextCase { "BlankLineKept", u"a\n\r\nb\n"_s,
                         u"<span id=\"2\">a</span><br id=\"3\"/><span id=\"4\"></span><br "
                         "id=\"5\"/><span id=\"6\">b</span>"_s },
        RepairTextCase { "Escaped", u"<a & \"b\" 'c'>"_s,
                         u"<span id=\"2\">&lt;a &amp; &quot;b&quot; &apos;c&apos;&gt;</span>"_s }),
    [](const auto &info) { return std::string(info.param.name); });

class GarbageCollection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The project store of the fixture is a working copy: its record names its folder.
        const QString folder = QFileInfo(stores.projectStorePath()).absolutePath();
        const QUuid uuid(QFileInfo(folder).fileName().chopped(13));
        ASSERT_FALSE(uuid.isNull());
        proxy = VKTProjectProxy::insertInManagedObjectContext(stores.library());
        proxy->setUUID(uuid);
        proxy->setName(u"Project"_s);
        project = VKTProject::insertInManagedObjectContext(stores.project());
        project->setProjectProxyUUID(uuid);
        ASSERT_TRUE(stores.library()->save());
    }
    std::shared_ptr<Platform::ManagedObjectContext> library() const
    {
        return std::shared_ptr<Platform::ManagedObjectContext>(std::shared_ptr<void>(),
                                                               stores.library());
    }
    VKTContentHandle *handleFor(const QByteArray &bytes)
    {
        VKTContent *content = VKTContentAction::createContentWithData(bytes, u"public.data"_s,
                                                                      u"txt"_s, stores.library());
        return VKTContentAction::contentHandleForStoredData(content, {}, false, true, QString(),
                                                            stores.library());
    }
    // Performs, saves and finishes as the pipeline does.
    VKTActionResultPtr collect()
    {
        EXPECT_TRUE(stores.library()->save());
        EXPECT_TRUE(stores.project()->save());
        VKTActionContext context;
        context.setLibraryContext(library());
        VKTActionResultPtr result;
        VKTProgressMonitor monitor;
        monitor.performBlock([&] {
            result = context.performAction(std::make_shared<VKTGarbageCollectionAction>());
        });
        const bool completed = result->hasCompleted();
        if (completed)
            EXPECT_TRUE(stores.library()->save());
        else
            stores.library()->rollback();
        context.finishSuccessfully(completed);
        return result;
    }
    QString contentsPath() const { return stores.contentsPath(); }
    QString cachesPath() const
    {
        return VKTResourceManager::sharedResourceManager()
            .libraryCachesURLWithDataURL(stores.dataURL())
            .toLocalFile();
    }
    QStringList filesIn(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    static void write(const QString &path, const QByteArray &bytes = "x")
    {
        ASSERT_TRUE(FS::ensureDirectory(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(FS::writeDataAtomically(bytes, path));
    }

    ModelKitTest::ModelStores stores;
    VKTProjectProxy *proxy = nullptr;
    VKTProject *project = nullptr;
};

TEST_F(GarbageCollection, KeepsWhatAWorkingCopyUsesAndRemovesWhatNothingUses)
{
    VKTContentHandle *used = handleFor("used");
    VKTContentHandle *unused = handleFor("unused");
    const QString usedFile = used->mainContent()->currentURL().toLocalFile();
    const QString usedStem = QString::fromLatin1(used->mainContent()->currentHash());
    const QString unusedStem = QString::fromLatin1(unused->mainContent()->currentHash());
    VKTMemo *memo = VKTMemo::insertInManagedObjectContext(stores.project());
    memo->setContentHandle(used);
    write(contentsPath() + u"/0123456789ABCDEF0123456789ABCDEF.txt"_s);
    for (const QString &name :
         QStringList { usedStem + u"-wave"_s, unusedStem + u"-wave"_s, u"nodash"_s })
        write(cachesPath() + u'/' + name);

    EXPECT_TRUE(collect()->isSuccess());
    EXPECT_EQ(filesIn(contentsPath()), QStringList { QFileInfo(usedFile).fileName() });
    EXPECT_EQ(filesIn(cachesPath()), (QStringList { usedStem + u"-wave"_s, u"nodash"_s }));
    EXPECT_EQ(Store::countOf(*stores.library(), VKTContentHandle::entityName()), 1);
    EXPECT_EQ(Store::countOf(*stores.library(), VKTContent::entityName()), 1);
    EXPECT_EQ(memo->contentHandle(), used);
}

TEST_F(GarbageCollection, TheCacheOfACollidingContentFollowsThatContent)
{
    VKTContentHandle *plain = handleFor("plain");
    const QString stem = QString::fromLatin1(plain->mainContent()->currentHash());
    VKTMemo::insertInManagedObjectContext(stores.project())->setContentHandle(plain);
    // A second content under the colliding stem, used by nothing.
    VKTContent *colliding = VKTContent::insertInManagedObjectContext(stores.library());
    colliding->setCurrentHash((stem + u"-1"_s).toLatin1());
    colliding->setExtension(u"txt"_s);
    write(contentsPath() + u'/' + stem + u"-1.txt"_s);
    write(cachesPath() + u'/' + stem + u"-1-wave"_s);
    write(cachesPath() + u'/' + stem + u"-wave"_s);

    EXPECT_TRUE(collect()->isSuccess());
    EXPECT_EQ(filesIn(cachesPath()), QStringList { stem + u"-wave"_s });
    EXPECT_EQ(filesIn(contentsPath()), QStringList { stem + u".txt"_s });
}

TEST_F(GarbageCollection, DeletableItemsGoAndLinksAreRemovedAsLinks)
{
    const QString data = stores.dataURL().toLocalFile();
    write(data + u"/DELETABLE(1)-old/inner/file"_s);
    write(data + u"/keep/DELETABLE(2)-file"_s);
    write(data + u"/keep/other"_s);
    QTemporaryDir outside;
    write(outside.filePath(u"target/DELETABLE-inner"_s));
    ASSERT_TRUE(QFile::link(outside.filePath(u"target"_s), data + u"/DELETABLE-x"_s));

    EXPECT_TRUE(collect()->isUnchanged());
    EXPECT_FALSE(QFileInfo::exists(data + u"/DELETABLE(1)-old"_s));
    EXPECT_FALSE(QFileInfo(data + u"/DELETABLE-x"_s).isSymLink());
    EXPECT_EQ(filesIn(data + u"/keep"_s), QStringList { u"other"_s });
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(u"target/DELETABLE-inner"_s)))
        << "nothing behind the link is touched";
}

// "Contents", "Caches" or both are links to a folder of the user's: the files there (named as
// the user names them, or as the library names its own) all stay, also the file of a content
// that nothing uses. In the library's own folders only the library's names are swept.
struct HostileFolderCase
{
    const char *name;
    bool contentsLinked;
    bool cachesLinked;
};

class GarbageCollectionHostileFolders : public GarbageCollection,
                                        public ::testing::WithParamInterface<HostileFolderCase>
{
};

TEST_P(GarbageCollectionHostileFolders, OnlyTheLibrarysOwnFilesInItsOwnFoldersGo)
{
    const QString stem = u"0123456789ABCDEF0123456789ABCDEF"_s;
    const QStringList userFiles { u"holiday-photo.jpg"_s, u"thesis.txt"_s };
    const QStringList libraryNamed { stem + u"-wave"_s, stem + u".txt"_s };
    QTemporaryDir outside;
    for (const QString &name : userFiles + libraryNamed)
        write(outside.filePath(name));
    // A content that nothing uses, whose file lies in "Contents".
    VKTContent *unused = VKTContent::insertInManagedObjectContext(stores.library());
    unused->setCurrentHash(stem.toLatin1());
    unused->setExtension(u"txt"_s);
    for (const auto &[folder, linked] :
         { std::pair { QDir::cleanPath(contentsPath()), GetParam().contentsLinked },
           std::pair { QDir::cleanPath(cachesPath()), GetParam().cachesLinked } }) {
        FS::removeItem(folder);
        if (linked) {
            ASSERT_TRUE(QFile::link(outside.path(), folder));
        } else {
            for (const QString &name : userFiles + libraryNamed)
                write(folder + u'/' + name);
        }
    }

    EXPECT_TRUE(collect()->hasCompleted());
    QStringList expected = userFiles + libraryNamed;
    expected.sort();
    EXPECT_EQ(filesIn(outside.path()), expected) << "nothing behind a link is touched";
    if (!GetParam().contentsLinked) {
        EXPECT_EQ(filesIn(contentsPath()),
                  (QStringList { stem + u"-wave"_s, u"holiday-photo.jpg"_s, u"thesis.txt"_s }));
    }
    if (!GetParam().cachesLinked) {
        EXPECT_EQ(filesIn(cachesPath()),
                  (QStringList { stem + u".txt"_s, u"holiday-photo.jpg"_s, u"thesis.txt"_s }));
    }
    EXPECT_EQ(Store::countOf(*stores.library(), VKTContent::entityName()), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GarbageCollectionHostileFolders,
                         ::testing::Values(HostileFolderCase { "ContentsLinked", true, false },
                                           HostileFolderCase { "CachesLinked", false, true },
                                           HostileFolderCase { "BothLinked", true, true },
                                           HostileFolderCase { "NeitherLinked", false, false }),
                         [](const auto &info) { return std::string(info.param.name); });

// What a process killed during a creation, a copy, a deletion, a store copy or a repair leaves
// in "Projects", each item dated before this process: the clean-up finishes what a saved record
// asks for and removes the rest, except copies the user may want that are not yet old, what is
// still being written (by another process), and a project or a store it cannot read without a
// record, which are set aside under a dated name (they may be the user's work).
TEST_F(GarbageCollection, LeftoversOfInterruptedWorkAreFinishedOrRemoved)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QString projects
        = QDir::cleanPath(resources.projectsURLWithDataURL(stores.dataURL()).toLocalFile());
    const QDateTime past(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    // An empty project store, as a creation or a copy makes it.
    const auto makeStore = [](const QString &folder) {
        ASSERT_TRUE(FS::ensureDirectory(folder));
        Platform::PersistentStoreCoordinator coordinator(
            VKTProjectModel::currentManagedObjectModel());
        Platform::SQLiteStoreOptions options;
        options.createIfMissing = true;
        Platform::Error error;
        ASSERT_TRUE(coordinator.addPersistentStore(Platform::SQLiteStoreType,
                                                   folder + u"/Project.sqlite"_s, options, &error))
            << error.debugDescription().toStdString();
    };
    const auto recordOf = [&](const QString &name) {
        VKTProjectProxy *record = VKTProjectProxy::insertInManagedObjectContext(stores.library());
        record->setName(name);
        return record->UUID().toString(QUuid::WithoutBraces).toUpper();
    };
    const QString unrecorded = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString unreadable = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString inUse = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString lostRecord = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString created = recordOf(u"Created"_s);
    const QString building = recordOf(u"Building"_s);
    const QString undeleted = recordOf(u"Undeleted"_s);
    const QString stamp = QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd-HHmmss"_s);

    makeStore(projects + u"/."_s + created + u".creating"_s);
    makeStore(projects + u"/."_s + unrecorded + u".creating"_s);
    makeStore(projects + u'/' + undeleted + u" - Deleted"_s);
    write(projects + u'/' + unrecorded + u" Working Copy - Deleted-2/Project.sqlite"_s);
    write(projects + u"/.Copy.replace-Ab12Cd/Project.sqlite"_s);
    write(projects + u'/' + unrecorded + u" - Unopenable 20010101-000000/Project.sqlite"_s);
    write(projects + u'/' + unrecorded + u" - Unopenable "_s + stamp + u"/Project.sqlite"_s);
    write(projects + u'/' + unrecorded + u"/Project.sqlite"_s, "half written");
    write(projects + u'/' + unreadable + u"/Project.sqlite"_s, QByteArray(4096, 'g'));
    makeStore(projects + u"/."_s + building + u".creating"_s);
    makeStore(projects + u'/' + inUse);
    // A sound project, years old, whose record is gone.
    ASSERT_TRUE(stores.project()->save());
    ASSERT_TRUE(FS::ensureDirectory(projects + u'/' + lostRecord));
    ASSERT_TRUE(FS::copyItem(stores.projectStorePath(),
                             projects + u'/' + lostRecord + u"/Project.sqlite"_s));
    write(projects + u"/."_s + unrecorded + u".creating/Project.sqlite-journal"_s);
    const QString fixture = QFileInfo(stores.projectStorePath()).absolutePath();
    const QString temporary = fixture + u"/.Project.sqlite.vrqbak.copy-"_s
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    write(temporary);
    write(fixture + u"/.Project.sqlite.vrqbak.keep"_s);
    // The checked copies of backup refreshes: one a killed refresh left, with its journal, one
    // of this process (a refresh running beside the clean-up), one a link to a file elsewhere.
    const QString refreshed = fixture + u"/.Project.sqlite.vrqbak.new"_s;
    const QString refreshing = fixture + u"/.Other.sqlite.vrqbak.new"_s;
    const QString linkedCopy = fixture + u"/.Linked.sqlite.vrqbak.new"_s;
    const QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    write(refreshed);
    write(refreshed + u"-journal"_s);
    write(refreshing);
    write(elsewhere.filePath(u"target"_s));
    ASSERT_TRUE(QFile::link(elsewhere.filePath(u"target"_s), linkedCopy));
    // The link, and the file it names, as old as the rest (the loop below dates what is in the
    // project folders): only its being a link keeps it.
    ASSERT_TRUE(FS::setModificationDate(elsewhere.filePath(u"target"_s), past));
    const timespec pastTimes[2]
        = { { past.toSecsSinceEpoch(), 0 }, { past.toSecsSinceEpoch(), 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(linkedCopy).constData(), pastTimes,
                          AT_SYMLINK_NOFOLLOW),
              0);
    for (const QString &name :
         QDir(projects).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString path = projects + u'/' + name;
        for (const QString &inside : QDir(path).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(FS::setModificationDate(path + u'/' + inside, past));
        ASSERT_TRUE(FS::setModificationDate(path, past));
    }
    ASSERT_TRUE(FS::setModificationDate(temporary, past));
    // A refresh of this process is writing its copy.
    ASSERT_TRUE(FS::setModificationDate(refreshing, QDateTime::currentDateTimeUtc().addSecs(5)));
    // Not old, but older than this process: a store no plain read can take.
    ASSERT_TRUE(FS::setModificationDate(projects + u'/' + unreadable + u"/Project.sqlite"_s,
                                        QDateTime::currentDateTimeUtc().addDays(-1)));
    // A store another process is still writing: its folder is old, the store is not.
    ASSERT_TRUE(
        FS::setModificationDate(projects + u"/."_s + building + u".creating/Project.sqlite"_s,
                                QDateTime::currentDateTimeUtc().addSecs(5)));
    // An unrecorded store without a project that a writer has just opened a journal beside.
    write(projects + u'/' + inUse + u"/Project.sqlite-journal"_s);
    ASSERT_TRUE(FS::setModificationDate(projects + u'/' + inUse + u"/Project.sqlite-journal"_s,
                                        QDateTime::currentDateTimeUtc().addSecs(5)));

    EXPECT_TRUE(collect()->hasCompleted());
    QStringList expected { QFileInfo(fixture).fileName(),
                           created,
                           undeleted,
                           inUse,
                           u"."_s + building + u".creating"_s,
                           unrecorded + u" - Unopenable "_s + stamp };
    expected.sort();
    QStringList found
        = QDir(projects).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // What may be the user's work without a record is set aside, kept from today on: a project,
    // and stores of an earlier process that cannot be read.
    QStringList setAside;
    for (const QString &uuid : { lostRecord, unrecorded, unreadable }) {
        const auto at = std::find_if(found.cbegin(), found.cend(), [&](const QString &name) {
            return name.startsWith(uuid + u" - Unrecorded "_s);
        });
        ASSERT_NE(at, found.cend()) << uuid.toStdString() << " was not set aside";
        EXPECT_TRUE(FS::exists(projects + u'/' + *at + u"/Project.sqlite"_s));
        setAside.append(*at);
    }
    for (const QString &name : std::as_const(setAside))
        found.removeOne(name);
    found.sort();
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(FS::exists(projects + u'/' + created + u"/Project.sqlite"_s));
    EXPECT_TRUE(FS::exists(projects + u'/' + undeleted + u"/Project.sqlite"_s));
    EXPECT_EQ(Store::countOf(*stores.library(), VKTProjectProxy::entityName()), 4)
        << "the records whose folders came back stay, and the one still being built";
    EXPECT_FALSE(FS::exists(temporary));
    EXPECT_TRUE(FS::exists(fixture + u"/.Project.sqlite.vrqbak.keep"_s));
    EXPECT_FALSE(FS::exists(refreshed)) << "a killed backup refresh's copy stays";
    EXPECT_FALSE(FS::exists(refreshed + u"-journal"_s));
    EXPECT_TRUE(FS::exists(refreshing)) << "a copy of this process is taken";
    EXPECT_TRUE(QFileInfo(linkedCopy).isSymLink()) << "a link is taken";
    EXPECT_TRUE(FS::exists(elsewhere.filePath(u"target"_s)));
}

// The converter of repaired texts: the text as it is.
class CleanUpIdentityConverter : public VKTQHTML2Converting
{
public:
    QString QHTML2StringFromQHTML1String(const QString &string, bool *isValid,
                                         bool *contentsAreEqual, quint64,
                                         Platform::Error *) override
    {
        *isValid = true;
        *contentsAreEqual = true;
        return string;
    }
};

// A memo without content in a library that can ask: "Yes" repairs it, and the repair is saved
// into the store the clean-up checked.
TEST_F(GarbageCollection, AnAgreedRepairIsSavedIntoTheStore)
{
    VKTMemo *memo = VKTMemo::insertInManagedObjectContext(stores.project());
    memo->setName(u"Lost"_s);
    memo->setPlainText(u"first\nsecond"_s);
    memo->setContentHandleUUIDData(QUuid::createUuid().toRfc4122());
    ASSERT_TRUE(stores.project()->save());
    ASSERT_TRUE(stores.library()->save());
    VKTProjectAction::setQHTML2ConverterFactory(
        [] { return std::make_unique<CleanUpIdentityConverter>(); });
    int asked = 0;
    VKTGarbageCollectionAction::setRepairQuestion([&](VKTGarbageCollectionAction::RepairKind) {
        ++asked;
        return VKTGarbageCollectionAction::RepairDecision::Repair;
    });
    VKTActionContext::setUserInteractionHandler(
        [](const std::function<void()> &block) { block(); });
    const auto controller = VKTProjectLibraryController::make(0);
    VKTActionContext context;
    context.setLibraryContext(library());
    context.setProjectLibraryController(controller);
    VKTActionResultPtr result;
    VKTProgressMonitor monitor;
    std::thread background([&] {
        monitor.performBlock([&] {
            result = context.performAction(std::make_shared<VKTGarbageCollectionAction>());
        });
    });
    background.join();
    VKTGarbageCollectionAction::setRepairQuestion({});
    VKTActionContext::setUserInteractionHandler({});
    VKTProjectAction::setQHTML2ConverterFactory(nullptr);
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    EXPECT_TRUE(stores.library()->save());
    context.finishSuccessfully(true);
    EXPECT_EQ(asked, 1);

    // The store itself holds the memo's new content handle.
    stores.reopen();
    auto *stored
        = dynamic_cast<VKTMemo *>(Store::findFirst(*stores.project(), VKTMemo::entityName()));
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stored->contentHandle());
    EXPECT_EQ(stored->plainText(), u"first\nsecond"_s);
}

TEST_F(GarbageCollection, AMemoWithoutContentStopsAHeadlessRunBeforeAnythingIsDeleted)
{
    VKTContentHandle *unused = handleFor("unused");
    const QString unusedFile = unused->mainContent()->currentURL().toLocalFile();
    VKTMemo *memo = VKTMemo::insertInManagedObjectContext(stores.project());
    memo->setName(u"Lost"_s);
    memo->setContentHandleUUIDData(QUuid::createUuid().toRfc4122());

    const VKTActionResultPtr result = collect();
    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 135));
    EXPECT_EQ(result->error().localizedDescription(), u"Content is missing!"_s);
    EXPECT_TRUE(QFileInfo::exists(unusedFile));
    EXPECT_EQ(Store::countOf(*stores.library(), VKTContentHandle::entityName()), 1);
}

TEST_F(GarbageCollection, AStoreCopyThatCannotBeOpenedStopsTheRun)
{
    VKTContentHandle *unused = handleFor("unused");
    const QString unusedFile = unused->mainContent()->currentURL().toLocalFile();
    ASSERT_TRUE(stores.library()->save());
    write(VKTResourceManager::sharedResourceManager()
              .projectPersistentStoreURLForUUID(proxy->UUID(), stores.dataURL())
              .toLocalFile(),
          "not a store");

    EXPECT_TRUE(collect()->isFailure());
    EXPECT_TRUE(QFileInfo::exists(unusedFile));
}

TEST_F(GarbageCollection, AProjectsFolderThatCannotBeListedDeletesNothing)
{
    VKTContentHandle *used = handleFor("used");
    const QString usedFile = used->mainContent()->currentURL().toLocalFile();
    VKTMemo::insertInManagedObjectContext(stores.project())->setContentHandle(used);
    ASSERT_TRUE(stores.library()->save());
    ASSERT_TRUE(stores.project()->save());
    // "Projects" is a link to a volume that is not mounted.
    const QString projects = QDir::cleanPath(VKTResourceManager::sharedResourceManager()
                                                 .projectsURLWithDataURL(stores.dataURL())
                                                 .toLocalFile());
    const QString away = projects + u".away"_s;
    ASSERT_TRUE(QDir().rename(projects, away));
    ASSERT_TRUE(
        QFile::link(stores.dataURL().toLocalFile() + u"/missing-volume/Projects"_s, projects));

    const VKTActionResultPtr result = collect();
    ASSERT_TRUE(QFile::remove(projects));
    ASSERT_TRUE(QDir().rename(away, projects));
    EXPECT_TRUE(result->isFailure());
    EXPECT_EQ(Store::countOf(*stores.library(), VKTProjectProxy::entityName()), 1);
    EXPECT_EQ(Store::countOf(*stores.library(), VKTContentHandle::entityName()), 1);
    EXPECT_TRUE(QFileInfo::exists(usedFile));
}

TEST_F(GarbageCollection, TransientRecordsAreDeletedWithTheirFolders)
{
    VKTProjectProxy *transient = VKTProjectProxy::insertInManagedObjectContext(stores.library());
    transient->setName(u"Import"_s);
    transient->setTransientValue(true);
    const QString folder = VKTResourceManager::sharedResourceManager()
                               .projectPersistentURLForUUID(transient->UUID(), stores.dataURL())
                               .toLocalFile();
    ASSERT_TRUE(FS::ensureDirectory(folder));

    EXPECT_TRUE(collect()->isSuccess());
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(Store::countOf(*stores.library(), VKTProjectProxy::entityName()), 1);
}

} // namespace
