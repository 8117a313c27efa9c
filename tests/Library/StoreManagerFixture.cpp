/*
 * Builds a project store inside a temporary folder and drives it through real store managers, so
 * tests meet the on-disk states that saving and autosaving produce. One UUID and one data URL,
 * fixed at construction, feed both the managers and the path helpers, so every manager made here
 * works on the same project. State passes between steps through the disk: each project builder
 * starts its own manager and drops it on return. Tags act as the measure, since counting them in a
 * file or a context shows which writes arrived there.
 */
#include "StoreManagerFixture.h"

#include "TestSupport/TavrelTest.h"

#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QDir>
#include <QFile>

namespace LibraryTest {

namespace {

QString pathOf(const QUrl &url)
{
    QString path = url.toLocalFile();
    // Callers append "/Project.sqlite", so trailing slashes go first: "/tmp/Data/" becomes
    // "/tmp/Data".
    while (path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

QByteArray readAll(const QString &path)
{
    // An empty result means either an empty file or one that could not be opened.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed assertion returns from this function only; the caller carries on with the failure
    // recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

StoreManagerFixture::StoreManagerFixture()
    : m_folder(TavrelTest::sandboxPath() + QStringLiteral("/library-XXXXXX"))
    , m_uuid(QUuid::createUuid())
{
    // Must be set before projectsPath() is called, which derives its result from this URL.
    m_dataURL = QUrl::fromLocalFile(m_folder.path() + QStringLiteral("/Data/"));
    QDir().mkpath(projectsPath());
}

std::unique_ptr<VKTRestorableStoreManager> StoreManagerFixture::manager(unsigned options) const
{
    return VKTRestorableStoreManager::storeManagerForProjectWithUUID(m_uuid, m_dataURL, options);
}

QString StoreManagerFixture::persistentPath() const
{
    return pathOf(
        VKTResourceManager::sharedResourceManager().projectPersistentURLForUUID(m_uuid, m_dataURL));
}

QString StoreManagerFixture::persistentStorePath() const
{
    return persistentPath() + QStringLiteral("/Project.sqlite");
}

QString StoreManagerFixture::workingCopyPath() const
{
    return pathOf(VKTResourceManager::sharedResourceManager().projectWorkingCopyURLForUUID(
        m_uuid, m_dataURL));
}

QString StoreManagerFixture::workingCopyStorePath() const
{
    return workingCopyPath() + QStringLiteral("/Project.sqlite");
}

QString StoreManagerFixture::projectsPath() const
{
    return pathOf(VKTResourceManager::sharedResourceManager().projectsURLWithDataURL(m_dataURL));
}

void StoreManagerFixture::insertObjects(VKTRestorableStoreManager &manager, int tags,
                                        bool withProject)
{
    auto context = manager.managedObjectContext();
    ASSERT_TRUE(context);
    context->performAndWait([&] {
        if (withProject) {
            // Inside the lambda a failed assertion leaves just the lambda, so no tags are inserted
            // after it.
            ASSERT_TRUE(context->insertNewObject(QStringLiteral("Project")));
        }
        for (int i = 0; i < tags; ++i)
            ASSERT_TRUE(context->insertNewObject(QStringLiteral("Tag")));
    });
}

std::optional<qint64> StoreManagerFixture::tagsInStore(const QString &path)
{
    Platform::SQLiteStoreOptions options;
    // Counting must not alter the store being examined.
    options.readOnly = true;
    auto store
        = Platform::SQLiteStore::open(path, VKTProjectModel::currentManagedObjectModel(), options);
    if (!store)
        return std::nullopt;
    return store->countForFetchRequest(Platform::FetchRequest(QStringLiteral("Tag")));
}

qint64 StoreManagerFixture::tagsInContext(VKTRestorableStoreManager &manager)
{
    auto context = manager.managedObjectContext();
    // Stays -1 if the count fails, which keeps a failure distinct from a context with zero tags.
    qint64 tags = -1;
    context->performAndWait(
        [&] { tags = context->count(Platform::FetchRequest(QStringLiteral("Tag"))).value_or(-1); });
    return tags;
}

void StoreManagerFixture::makeSavedProject(int tags)
{
    auto saved = manager();
    Platform::Error error;
    ASSERT_TRUE(saved->startup(&error)) << error.debugDescription().toStdString();
    insertObjects(*saved, tags, true);
    ASSERT_TRUE(saved->save(&error)) << error.debugDescription().toStdString();
    ASSERT_TRUE(saved->shutdown(&error)) << error.debugDescription().toStdString();
}

void StoreManagerFixture::makeCrashedProject(int saved, int autosaved)
{
    // With (3, 2) the persistent copy holds 3 tags and the working copy 5. With (0, 2) nothing is
    // saved beforehand, so the project object is inserted below along with the 2 autosaved tags.
    if (saved > 0)
        makeSavedProject(saved);
    auto crashed = manager();
    Platform::Error error;
    ASSERT_TRUE(crashed->startup(&error)) << error.debugDescription().toStdString();
    insertObjects(*crashed, autosaved, saved == 0);
    ASSERT_TRUE(crashed->autosave(&error)) << error.debugDescription().toStdString();
    // Dropped without shutdown: the working copy stays as a crash leaves it.
}

QStringList StoreManagerFixture::setAsideFolders() const
{
    // Yields bare folder names relative to projectsPath(); the pattern also keeps "." and ".."
    // out.
    return QDir(projectsPath()).entryList({ QStringLiteral("* - Unopenable *") }, QDir::Dirs);
}

} // namespace LibraryTest
