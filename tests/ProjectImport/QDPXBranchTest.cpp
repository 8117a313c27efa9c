// The REFI-QDA branch of the exchange import: a peer program's container becomes a stored
// project of the library with its users and codes; a broken one leaves nothing behind.

#include "ImportFixture.h"

#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "TestSupport/TestEnvironment.h"

#include <QMap>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

using ImportTest::ImportProject;

// The import on a background thread, as the pipeline performs it (its documents are made by
// actions that refuse the main thread), the main thread serving the library meanwhile.
class QDPXBranch : public ImportProject
{
protected:
    // The library context the import is handed: a private child of the library whose queue the
    // background thread holds, as the pipeline gives a background action, or the library's
    // main-queue context itself, which the main thread serves meanwhile.
    enum class HandedLibrary { PipelineChild, MainQueue };

    VKTActionResultPtr
    importInBackground(const QString &file, HandedLibrary handed = HandedLibrary::PipelineChild,
                       const std::function<void(ImportTest::ImportMonitor &)> &onUpdate = {})
    {
        lastAction = std::make_shared<VKTImportProjectFromFileAction>(QUrl::fromLocalFile(file));
        std::shared_ptr<Platform::ManagedObjectContext> library
            = LibraryTest::unowned(stores.library());
        if (handed == HandedLibrary::PipelineChild) {
            library = VKTManagedObjectContext::make(
                Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
            library->setParentContext(LibraryTest::unowned(stores.library()));
            library->performAndWait([&] {
                library->setUndoManager(nullptr);
                VKTModel::setDataURL(library.get(), stores.dataURL());
            });
        }
        VKTActionResultPtr result;
        std::atomic<bool> done = false;
        VKTActionContext context;
        context.setLibraryContext(library);
        context.setProjectContext(LibraryTest::unowned(stores.project()));
        std::thread background([&] {
            ImportTest::ImportMonitor monitor;
            if (onUpdate)
                monitor.onUpdate = [&] { onUpdate(monitor); };
            const auto perform = [&] {
                monitor.performBlock([&] { result = context.performAction(lastAction); });
            };
            if (handed == HandedLibrary::MainQueue) {
                perform();
            } else {
                library->performAndWait([&] {
                    perform();
                    Platform::Error error;
                    if (result->hasCompleted()) {
                        EXPECT_TRUE(library->save(&error))
                            << error.debugDescription().toStdString();
                    }
                });
            }
            done = true;
        });
        EXPECT_TRUE(
            TavrelTest::processEventsUntil([&] { return done.load(); }, std::chrono::seconds(120)));
        background.join();
        Platform::Error error;
        if (result->hasCompleted())
            EXPECT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
        else
            stores.library()->rollback();
        // The finish runs on the main thread with the main contexts, as the pipeline's.
        context.setLibraryContext(LibraryTest::unowned(stores.library()));
        const VKTActionResultPtr finished = context.finishSuccessfully(result->hasCompleted());
        return result->hasCompleted() && finished->hasNotCompleted() ? finished : result;
    }
};

TEST_F(QDPXBranch, ARefiQdaContainerBecomesAStoredProject)
{
    const QString peer = TavrelTest::fixturesPath() + u"/refi-qda/qc-demo.qdpx"_s;
    const QString file = path(u"qc-demo.qdpx"_s);
    ASSERT_TRUE(QFile::copy(peer, file));
    const VKTActionResultPtr result = importInBackground(file);
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    // The summary rows go with the mixed result.
    EXPECT_TRUE(result->isMixed());
    EXPECT_EQ(result->error().code(), 261);
    VKTProjectProxy *proxy = lastAction->projectProxy();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->name(), u"qc project"_s);
    EXPECT_EQ(proxy->numberOfTags().toLongLong(), 262);
    EXPECT_EQ(proxy->numberOfDocuments().toLongLong(), 2);
    EXPECT_EQ(proxy->numberOfQuotations().toLongLong(), 158);
    // The saved record opens without a password: its verifier went in before the record was
    // saved, although it was derived while the project was stored.
    EXPECT_TRUE(VKTProjectProxy::isCurrentProjectPasswordHash(proxy->passwordHash()));
    EXPECT_TRUE(proxy->checkPassword(QString()));
    EXPECT_EQ(importedCount(VKTTag::entityName()), 262);
    EXPECT_EQ(importedCount(VKTQuotation::entityName()), 158);
    EXPECT_EQ(importedCount(VKTTagQuotationLink::entityName()), 205);
    // cp, the current user and the super user.
    EXPECT_EQ(importedCount(VKTUser::entityName()), 3);
    EXPECT_EQ(recordCount(), recordsBefore + 1);
}

// The import touches the library context it is handed only on that context's queue: a main-queue
// context handed to a background perform (a benchmark's, a headless caller's) is served by the
// main thread meanwhile, which processes its changes; the documents' contents and handles reach
// it as they reach the pipeline's child, and the record is its own object.
TEST_F(QDPXBranch, AMainQueueLibraryIsTouchedOnlyOnItsQueue)
{
    const QString peer = TavrelTest::fixturesPath() + u"/refi-qda/qc-demo.qdpx"_s;
    const QString qdpx = path(u"qc-demo.qdpx"_s);
    ASSERT_TRUE(QFile::copy(peer, qdpx));
    const auto handles = [&] {
        return stores.library()
            ->count(Platform::FetchRequest(VKTContentHandle::entityName()))
            .value_or(-1);
    };
    const struct
    {
        const char *label;
        QString file;
        bool contents;
    } cases[] = {
        { "REFI-QDA", qdpx, true },
        { "exchange file", container(macDocument()), false },
    };
    for (const auto &c : cases) {
        qint64 added[2] = {};
        for (const HandedLibrary handed :
             { HandedLibrary::PipelineChild, HandedLibrary::MainQueue }) {
            const qint64 handlesBefore = handles();
            const qint64 records = recordCount();
            const VKTActionResultPtr result = importInBackground(c.file, handed);
            ASSERT_TRUE(result->hasCompleted())
                << c.label << ": " << result->error().debugDescription().toStdString();
            VKTProjectProxy *proxy = lastAction->projectProxy();
            ASSERT_NE(proxy, nullptr) << c.label;
            EXPECT_EQ(proxy->managedObjectContext(), stores.library()) << c.label;
            EXPECT_EQ(recordCount(), records + 1) << c.label;
            EXPECT_FALSE(stores.library()->hasChanges()) << c.label;
            added[int(handed)] = handles() - handlesBefore;
        }
        EXPECT_EQ(added[1], added[0]) << c.label;
        EXPECT_EQ(added[0] > 0, c.contents) << c.label;
    }
}

// Quotations of several documents: the new project is saved, each document numbering its own
// quotations from 1 as quotations made in the program are (the save checks a number against its
// document's quotations).
TEST_F(QDPXBranch, QuotationsOfSeveralDocumentsAreSaved)
{
    QString sources;
    for (int n = 1; n <= 2; ++n)
        sources += u"<TextSource guid=\"d000000%1-0000-0000-0000-000000000000\" name=\"Text %1\">"
                   u"<PlainTextContent>Words of text %1.</PlainTextContent>"
                   u"<PlainTextSelection guid=\"e000000%1-0000-0000-0000-000000000000\" "
                   u"startPosition=\"0\" endPosition=\"5\"/><PlainTextSelection "
                   u"guid=\"e100000%1-0000-0000-0000-000000000000\" startPosition=\"6\" "
                   u"endPosition=\"8\"/></TextSource>"_s.arg(n);
    TavrelTest::ZipBuilder zip;
    zip.add(u"project.qde"_s,
            (u"<?xml version=\"1.0\" encoding=\"utf-8\"?><Project "
             u"xmlns=\"urn:QDA-XML:project:1.0\" name=\"Two texts\"><Sources>"_s
             + sources + u"</Sources></Project>"_s)
                .toUtf8());
    const VKTActionResultPtr result = importInBackground(writeZip(u"Two texts.qdpx"_s, zip));
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(importedCount(VKTQuotation::entityName()), 4);
    const auto context = openImported();
    ASSERT_TRUE(context);
    QMap<QString, QList<quint64>> numbers;
    context->performAndWait([&] {
        for (Platform::ManagedObject *object :
             context->fetch(Platform::FetchRequest(VKTQuotation::entityName()), nullptr)
                 .value_or(QList<Platform::ManagedObject *>())) {
            auto *quotation = dynamic_cast<VKTQuotation *>(object);
            numbers[quotation->layer()->document()->name()].append(quotation->numberValue());
        }
    });
    for (QList<quint64> &each : numbers)
        std::sort(each.begin(), each.end());
    const QMap<QString, QList<quint64>> expected { { u"Text 1"_s, { 1, 2 } },
                                                   { u"Text 2"_s, { 1, 2 } } };
    EXPECT_EQ(numbers, expected);
}

// A cancel once the record and the documents' contents exist, during the steps or after the
// last (the importer has finished; the project is not stored): nothing of it stays in the
// library.
TEST_F(QDPXBranch, ACancelledImportLeavesTheLibraryAsItWas)
{
    const QString file = path(u"qc-demo.qdpx"_s);
    ASSERT_TRUE(QFile::copy(TavrelTest::fixturesPath() + u"/refi-qda/qc-demo.qdpx"_s, file));
    int updates = 0;
    ASSERT_TRUE(importInBackground(file, HandedLibrary::PipelineChild, [&](auto &) {
                    ++updates;
                })->hasCompleted());
    rememberLibrary();
    const struct
    {
        const char *label;
        int cancelAt;
    } cases[] = {
        { "after the first document", 4 },
        { "after the last step", updates },
    };
    for (const auto &c : cases) {
        int seen = 0;
        const VKTActionResultPtr result
            = importInBackground(file, HandedLibrary::PipelineChild, [&](auto &monitor) {
                  if (++seen == c.cancelAt)
                      monitor.setCancelled(true);
              });
        EXPECT_TRUE(result->isCancelled())
            << c.label << ": " << result->error().debugDescription().toStdString();
        EXPECT_EQ(lastAction->projectProxy(), nullptr) << c.label;
        EXPECT_FALSE(stores.library()->hasChanges()) << c.label;
        expectLibraryUnchanged(c.label);
    }
}

TEST_F(ImportProject, ABrokenRefiQdaContainerLeavesNothing)
{
    TavrelTest::ZipBuilder zip;
    zip.add(u"project.qde"_s, "<?xml version=\"1.0\"?><Project name=\"x\"/>");
    const QString file = writeZip(u"Broken.qdpx"_s, zip);
    const VKTActionResultPtr result = import(file);
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), 179);
    expectLibraryUnchanged("no version");
    TavrelTest::ZipBuilder none;
    none.add(u"sources/a.txt"_s, "text");
    const VKTActionResultPtr missing = import(writeZip(u"Empty.qdpx"_s, none));
    ASSERT_TRUE(missing->isFailure());
    EXPECT_EQ(missing->error().code(), 141);
    expectLibraryUnchanged("no project entry");
}

} // namespace
