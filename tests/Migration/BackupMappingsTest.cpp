// The transcripts' documents of data at 282 read back from "Data Backup" and given to synchro
// lists that lost them: which copy's mappings a step uses, which lists it changes, a backup
// without projects or with a store that cannot be read, and a backup that stays as it was.

#include "Migration/VKTFixMissingSynchroListDocumentRelationshipsAction.h"

#include "Actions/VKTActionContext.h"
#include "LegacyLibraryBuilder.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;
using Step = VKTFixMissingSynchroListDocumentRelationshipsAction;

namespace {

// A project store of its own: documents by UUID and synchro lists with the documents given.
class ProjectStore
{
public:
    explicit ProjectStore(const QString &path)
    {
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        m_coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
            VKTProjectModel::currentManagedObjectModel());
        Platform::Error error;
        EXPECT_TRUE(m_coordinator->addPersistentStore(Platform::SQLiteStoreType, path, {}, &error))
            << error.localizedDescription().toStdString();
        m_context = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        m_context->setPersistentStoreCoordinator(m_coordinator);
    }
    ~ProjectStore()
    {
        m_context->performAndWait([&] { VKTModel::stopObservationsIfNecessary(m_context.get()); });
    }
    // Each named by its place in \a uuids.
    void addDocuments(const QList<QUuid> &uuids)
    {
        m_context->performAndWait([&] {
            for (qsizetype i = 0; i < uuids.size(); ++i) {
                VKTDocument *document = VKTDocument::insertInManagedObjectContext(m_context.get());
                document->setUUID(uuids.at(i));
                document->setName(QString::number(i));
            }
        });
    }
    void addList(const QUuid &uuid, const QList<QUuid> &documents)
    {
        m_context->performAndWait([&] {
            VKTSynchroList *list = VKTSynchroList::insertInManagedObjectContext(m_context.get());
            list->setUUID(uuid);
            QList<VKTDocument *> found;
            for (const QUuid &document : documents)
                found.append(byUUID(document));
            list->setDocuments(found);
        });
    }
    void save()
    {
        m_context->performAndWait([&] {
            Platform::Error error;
            EXPECT_TRUE(m_context->save(&error)) << error.localizedDescription().toStdString();
        });
    }
    QList<QUuid> documentsOf(const QUuid &list)
    {
        QList<QUuid> uuids;
        for (const VKTDocument *document : listDocuments(list))
            uuids.append(document->UUID());
        return uuids;
    }
    QStringList documentNamesOf(const QUuid &list)
    {
        QStringList names;
        for (const VKTDocument *document : listDocuments(list))
            names.append(document->name());
        return names;
    }
    VKTActionResultPtr repair(const QUuid &project, bool workingCopy)
    {
        VKTActionResultPtr result;
        m_context->performAndWait([&] {
            VKTActionContext context;
            context.setProjectContext(m_context);
            context.setLibraryContext(VKTManagedObjectContext::make(
                Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue));
            result = context.performAction(std::make_shared<Step>(project, workingCopy));
        });
        return result;
    }

private:
    QList<VKTDocument *> listDocuments(const QUuid &list)
    {
        QList<VKTDocument *> documents;
        m_context->performAndWait([&] {
            for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                     *m_context, VKTSynchroList::entityName(), {}, {}, nullptr)) {
                auto *synchroList = static_cast<VKTSynchroList *>(object);
                if (synchroList->UUID() == list)
                    documents = synchroList->documents();
            }
        });
        return documents;
    }
    VKTDocument *byUUID(const QUuid &uuid)
    {
        for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                 *m_context, VKTDocument::entityName(), {}, {}, nullptr))
            if (static_cast<VKTDocument *>(object)->UUID() == uuid)
                return static_cast<VKTDocument *>(object);
        return nullptr;
    }
    std::shared_ptr<Platform::PersistentStoreCoordinator> m_coordinator;
    std::shared_ptr<VKTManagedObjectContext> m_context;
};

class BackupMappings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_root = QDir(m_folder.path()).canonicalPath() + u"/Files"_s;
        Platform::UserDefaults::standardUserDefaults().setObject(
            m_root, VKTResourceManager::applicationFilesPathDefaultsKey());
        Step::clearMappings();
    }
    void TearDown() override
    {
        Step::clearMappings();
        VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
    }
    static QUrl backup() { return VKTResourceManager::sharedResourceManager().backupFilesURL(); }
    QString backupStore(const QUuid &project) const
    {
        return VKTResourceManager::sharedResourceManager()
            .projectPersistentStoreURLForUUID(project, backup())
            .toLocalFile();
    }

    QTemporaryDir m_folder;
    QString m_root;
    const QUuid m_list = QUuid::createUuid();
    const QUuid m_kept = QUuid::createUuid();
    const QUuid m_audio = QUuid::createUuid();
    const QUuid m_text = QUuid::createUuid();
    const QUuid m_other = QUuid::createUuid();
};

TEST_F(BackupMappings, ListsThatLostTheirDocumentsGetThoseOfTheBackup)
{
    // The backup holds the persistent copy only.
    const LegacyLibraryBuilder::Library library
        = LegacyLibraryBuilder::build(backup(), { .migrationNumber = 282, .workingCopies = false });
    const QUuid project = library.projects.first();
    {
        ProjectStore store(backupStore(project));
        store.addDocuments({ m_audio, m_text, m_other });
        store.addList(m_list, { m_audio, m_text });
        store.addList(m_kept, { m_other, m_text });
        store.save();
    }
    const auto before = LegacyLibraryBuilder::filesBelow(QDir::cleanPath(backup().toLocalFile()));
    ASSERT_TRUE(Step::readPreviousMappings()->isSuccess());
    // Read, never written: the backup stays byte for byte, without a working copy.
    EXPECT_EQ(LegacyLibraryBuilder::filesBelow(QDir::cleanPath(backup().toLocalFile())), before);
    ASSERT_TRUE(Step::mappingsForProject(project, false));
    EXPECT_FALSE(Step::mappingsForProject(project, true));
    EXPECT_EQ(Step::mappingsForProject(project, false)->value(m_list),
              (QPair<QUuid, QUuid> { m_audio, m_text }));

    struct Case
    {
        const char *name;
        bool workingCopy;
        QList<QUuid> documents; // in the store, besides the list's own
        QList<QUuid> listHas;
        QList<QUuid> listGets;
        bool success;
    };
    const QList<Case> cases = {
        // The working copy has no mappings of its own: the persistent copy's serve.
        { "OneDocumentLeft", true, { m_audio, m_text }, { m_text }, { m_audio, m_text }, true },
        { "NoneLeft", false, { m_audio, m_text }, {}, { m_audio, m_text }, true },
        // A recorded document that is gone: the list keeps what it has.
        { "RecordedDocumentGone", false, { m_text }, { m_text }, { m_text }, false },
        // Two documents already: untouched, whatever the backup says.
        { "StillTwo",
          false,
          { m_audio, m_text, m_other },
          { m_other, m_audio },
          { m_other, m_audio },
          false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ProjectStore store(folder.filePath(u"Project.sqlite"_s));
        store.addDocuments(c.documents);
        store.addList(m_list, c.listHas);
        const VKTActionResultPtr result = store.repair(project, c.workingCopy);
        EXPECT_EQ(result->isSuccess(), c.success) << result->description().toStdString();
        EXPECT_EQ(store.documentsOf(m_list), c.listGets);
    }

    // Documents that share a recorded UUID: the first of them is the one given.
    {
        QTemporaryDir folder;
        ProjectStore store(folder.filePath(u"Project.sqlite"_s));
        store.addDocuments({ m_audio, m_text, m_audio, m_text });
        store.addList(m_list, {});
        store.save();
        EXPECT_TRUE(store.repair(project, false)->isSuccess());
        EXPECT_EQ(store.documentNamesOf(m_list), (QStringList { u"0"_s, u"1"_s }));
    }

    // Without a reading in this process the step changes nothing.
    Step::clearMappings();
    QTemporaryDir folder;
    ProjectStore store(folder.filePath(u"Project.sqlite"_s));
    store.addDocuments({ m_audio, m_text });
    store.addList(m_list, {});
    EXPECT_TRUE(store.repair(project, false)->isUnchanged());
    EXPECT_TRUE(store.documentsOf(m_list).isEmpty());
}

TEST_F(BackupMappings, ABackupWithoutProjectsGivesNoneAndAnUnreadableOneFails)
{
    EXPECT_TRUE(Step::readPreviousMappings()->isSuccess());
    const LegacyLibraryBuilder::Library library
        = LegacyLibraryBuilder::build(backup(), { .migrationNumber = 282 });
    const QString projects = QDir::cleanPath(
        VKTResourceManager::sharedResourceManager().projectsURLWithDataURL(backup()).toLocalFile());
    ASSERT_TRUE(FS::moveItem(projects, projects + u"-aside"_s));
    EXPECT_TRUE(Step::readPreviousMappings()->isSuccess());
    EXPECT_FALSE(Step::mappingsForProject(library.projects.first(), false));

    ASSERT_TRUE(FS::moveItem(projects + u"-aside"_s, projects));
    QFile store(backupStore(library.projects.first()));
    ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
    store.write("not a store");
    store.close();
    const VKTActionResultPtr result = Step::readPreviousMappings();
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), 132);
}

} // namespace
