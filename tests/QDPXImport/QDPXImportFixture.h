// The fixture of the importer's tests: a new project store of the library (a context of its own
// queue, as the exchange import makes it), an action context over it and the library, the
// importer made and run on a background thread inside a block on the project context while the
// main thread serves questions and the library, as the exchange import runs it; small project
// documents and containers.
#pragma once

#include "QDPXImport/VKTImportQDPXProjectFromFile.h"

#include "../Library/ContentActionFixture.h"

#include "Actions/NSManagedObjectContext+VKTActions.h"
#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/Archiving/ZipReader.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/SQLiteStore.h"
#include "Shell/VKTConstants.h"
#include "TestSupport/MediaFixtures.h"
#include "TestSupport/TestEnvironment.h"
#include "TestSupport/ZipBuilder.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace QDPXTest {

using namespace Qt::StringLiterals;

// A project document of the 1.0 namespace around \a body.
inline QByteArray projectDocument(const QString &body = {},
                                  const QString &rootAttributes = u"name=\"Study\""_s)
{
    return (u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            u"<Project xmlns=\"urn:QDA-XML:project:1.0\" "_s
            + rootAttributes + u">\n"_s + body + u"</Project>\n"_s)
        .toUtf8();
}

// A peer file of tests/fixtures/refi-qda.
inline QByteArray peerFile(const QString &name)
{
    QFile file(TavrelTest::fixturesPath() + u"/refi-qda/"_s + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records the units the importer reports.
class CountingMonitor : public VKTProgressMonitor
{
public:
    quint64 reported = 0;
    void updateTask(quint64 units) override
    {
        reported += units;
        VKTProgressMonitor::updateTask(units);
    }
};

class ImporterTest : public LibraryTest::ContentActionFixture
{
protected:
    void SetUp() override
    {
        ContentActionFixture::SetUp();
        auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
            VKTProjectModel::currentManagedObjectModel());
        Platform::Error error;
        ASSERT_TRUE(coordinator->addPersistentStore(
            Platform::SQLiteStoreType, folder.filePath(u"Imported.sqlite"_s), {}, &error))
            << error.debugDescription().toStdString();
        // The library too has a queue of its own: the import's actions work in it on the
        // import's thread while the main thread serves questions.
        auto libraryCoordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
            VKTLocalLibraryModel::currentManagedObjectModel());
        ASSERT_TRUE(libraryCoordinator->addPersistentStore(
            Platform::SQLiteStoreType, folder.filePath(u"Library.sqlite"_s), {}, &error))
            << error.debugDescription().toStdString();
        m_library = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        m_library->setPersistentStoreCoordinator(libraryCoordinator);
        m_library->performAndWait([&] { VKTModel::setDataURL(m_library.get(), stores.dataURL()); });
        m_project = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        m_project->setPersistentStoreCoordinator(coordinator);
        m_project->performAndWait([&] {
            VKTModel::setLibraryManagedObjectContext(m_project.get(), m_library);
            VKTModel::setDataURL(m_project.get(), stores.dataURL());
            VKTModel::setUseExtendedValidations(m_project.get(), true);
        });
        context.setLibraryContext(m_library);
        context.setProjectContext(m_project);
        // The pipeline's handler: the block runs on the main thread, the import waits.
        VKTActionContext::setUserInteractionHandler([](const std::function<void()> &block) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), block,
                                      Qt::BlockingQueuedConnection);
        });
    }
    void TearDown() override
    {
        VKTActionContext::setUserInteractionHandler({});
        context.finishSuccessfully(false);
        m_project.reset();
        m_library.reset();
        ContentActionFixture::TearDown();
    }

    Platform::ManagedObjectContext *project() const { return m_project.get(); }

    // Makes the importer and runs its entry as the exchange import does: on a background
    // thread with \a monitor current, inside a block on the project context; the main thread
    // serves the library and the questions meanwhile.
    template<class Importer = VKTImportQDPXProjectFromFile>
    VKTActionResultPtr run(const QByteArray &xml, VKTProjectProxy **proxy = nullptr,
                           VKTProgressMonitor *monitor = nullptr,
                           Platform::ZipReader *container = nullptr,
                           const std::function<void(Importer &)> &prepare = {},
                           const std::function<void(Importer &)> &after = {})
    {
        VKTProgressMonitor own;
        VKTProgressMonitor &used = monitor ? *monitor : own;
        VKTActionResultPtr result;
        std::atomic<bool> done = false;
        std::thread background([&] {
            used.beginTask(100);
            // The library's queue is held as the exchange import holds its own library context's.
            m_library->performAndWait([&] {
                used.performBlock([&] {
                    result = VKTActions::performActionBlockAndWait(*m_project, [&] {
                        Importer importer(QUrl::fromLocalFile(folder.filePath(u"Study.qdpx"_s)),
                                          xml, container, context, QUuid::createUuid());
                        if (prepare)
                            prepare(importer);
                        VKTActionResultPtr r = importer.importFromQDPX(context, proxy);
                        if (after)
                            after(importer);
                        return r;
                    });
                });
            });
            used.endTask();
            done = true;
        });
        const bool finished = TavrelTest::processEventsUntil([&] { return done.load(); },
                                                             std::chrono::seconds(120));
        background.join();
        EXPECT_TRUE(finished);
        return result;
    }

    // A container written from \a zip and opened.
    std::unique_ptr<Platform::ZipReader> container(const TavrelTest::ZipBuilder &zip,
                                                   const QString &name = u"Study.qdpx"_s)
    {
        QString failure;
        const QString path = folder.filePath(name);
        QFile::remove(path);
        EXPECT_TRUE(zip.write(path, &failure)) << failure.toStdString();
        auto reader = std::make_unique<Platform::ZipReader>();
        Platform::Error error;
        EXPECT_TRUE(reader->open(path, {}, &error)) << error.debugDescription().toStdString();
        return reader;
    }

    // The number of objects of \a entity in the new project.
    qint64 count(const QString &entity) const
    {
        qint64 n = -1;
        m_project->performAndWait(
            [&] { n = m_project->count(Platform::FetchRequest(entity)).value_or(-1); });
        return n;
    }

    // The rows of a mixed result's summary, as "status title: description".
    static QStringList rows(const VKTActionResultPtr &result)
    {
        QStringList lines;
        for (const VKTConversionResult &row : VKTConversionResult::summaryOfError(result->error()))
            lines.append(u"%1 %2: %3"_s.arg(row.status).arg(row.title, row.userFacingDescription));
        return lines;
    }

    // Ten seconds of sound or pictures in \a name below the test's folder.
    QByteArray mediaFile(const QString &name, bool video,
                         const QString &audioEncoder = u"pcm_s16le"_s)
    {
        const QString path = folder.filePath(name);
        TavrelTest::AudioTrackSpec audio;
        audio.encoder = audioEncoder;
        audio.seconds = 10;
        TavrelTest::VideoTrackSpec picture;
        picture.seconds = 10;
        EXPECT_EQ(TavrelTest::writeMediaFile(path,
                                             video ? QList<TavrelTest::VideoTrackSpec> { picture }
                                                   : QList<TavrelTest::VideoTrackSpec> {},
                                             video ? QList<TavrelTest::AudioTrackSpec> {}
                                                   : QList<TavrelTest::AudioTrackSpec> { audio }),
                  QString());
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    VKTActionContext context;
    QTemporaryDir folder;

private:
    std::shared_ptr<VKTManagedObjectContext> m_project;
    std::shared_ptr<VKTManagedObjectContext> m_library;
};

} // namespace QDPXTest
