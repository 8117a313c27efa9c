#pragma once

// An import run as the action pipeline makes it: child contexts of the test stores' project and
// library contexts, the action performed in them under a monitor that may cancel at a chosen
// point, the children saved into the stores when the run completed and dropped otherwise, then
// the finish step with the outcome. The converter is the real program, or a scripted one that
// answers every file request with the file it was given (converter XML written by the test).

#include "../Library/ContentActionFixture.h"

#include "Conversion/VKTConverter.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "TestSupport/TestEnvironment.h"

#include <atomic>
#include <functional>
#include <thread>

namespace DataImportTest {

// Cancels once \a when holds; the condition is asked on the run's own thread only (the
// converter's reader threads see the flag it set).
class CancellingMonitor : public VKTProgressMonitor
{
public:
    std::function<bool()> when;
    bool isCancelled() const override
    {
        if (!m_cancelled && when && QThread::currentThread() == m_runThread && when())
            m_cancelled = true;
        return m_cancelled || VKTProgressMonitor::isCancelled();
    }
    QThread *m_runThread = QThread::currentThread();
    mutable bool m_cancelled = false;
};

class ImportRun : public LibraryTest::ContentActionFixture
{
protected:
    void SetUp() override
    {
        LibraryTest::ContentActionFixture::SetUp();
        // A project has its built-in relations (the coding one among them) from its start.
        VKTRelation::createDefaultRelationsForManagedObjectContext(stores.project());
        stores.project()->save();
        stores.library()->save();
        useRealConverter();
        // The runs' request folders in a temporary folder of this test's own: the tests look
        // for what a run leaves there, and other suites run converters beside them.
        ASSERT_TRUE(runTemp.isValid());
        hadTemp = qEnvironmentVariableIsSet("TMPDIR");
        previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", runTemp.path().toLocal8Bit());
    }
    void TearDown() override
    {
        qunsetenv(VKTConverterPathEnvironmentVariable);
        if (hadTemp)
            qputenv("TMPDIR", previousTemp);
        else
            qunsetenv("TMPDIR");
    }

    static void useRealConverter()
    {
        qputenv(VKTConverterPathEnvironmentVariable, TAVREL_CONVERTER_PROGRAM);
    }
    // The scripted converter: every file request answers with a copy of its input.
    void useScriptedConverter()
    {
        const QString script = scratch.filePath(QStringLiteral("converter.sh"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "#!/bin/sh\n"
            "case \"$1\" in -showVersion) echo 'VKTConverter 0'; exit 0;; "
            "-buildfontcache) exit 0;; esac\n"
            "cp \"$1\" \"$2/answer.xml\" && echo \"url:$2/answer.xml\" && echo 'return: 0'\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(VKTConverterPathEnvironmentVariable, script.toLocal8Bit());
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = scratch.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Every file under the library's data folder.
    QStringList libraryFiles() const
    {
        QStringList files;
        QDirIterator it(stores.dataURL().toLocalFile(), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QStringLiteral("-wal")) && !path.endsWith(QStringLiteral("-shm"))
                && !path.endsWith(QStringLiteral(".sqlite")))
                files.append(path);
        }
        files.sort();
        return files;
    }

    VKTActionResultPtr run(const VKTActionPtr &action, std::function<bool()> cancelWhen = {})
    {
        // Off the main thread the children are private, as the pipeline makes them.
        const auto type = performOffMainThread
            ? Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue
            : Platform::ManagedObjectContext::ConcurrencyType::MainQueue;
        auto library = VKTManagedObjectContext::make(type);
        library->setParentContext(LibraryTest::unowned(stores.library()));
        VKTModel::setDataURL(library.get(), stores.dataURL());
        auto projectChild = VKTManagedObjectContext::make(type);
        projectChild->setParentContext(LibraryTest::unowned(stores.project()));
        VKTModel::setLibraryManagedObjectContext(projectChild.get(), library);
        childProject = projectChild.get();
        VKTActionContext context;
        context.setLibraryContext(library);
        context.setProjectContext(projectChild);
        CancellingMonitor monitor;
        monitor.when = std::move(cancelWhen);
        VKTActionResultPtr result;
        if (performOffMainThread) {
            // As the pipeline runs it: on a thread of its own, while this one serves the main
            // queue (an action that asks the user needs it).
            std::atomic_bool done = false;
            std::thread worker([&] {
                monitor.m_runThread = QThread::currentThread();
                monitor.performBlock([&] {
                    projectChild->performAndWait([&] {
                        library->performAndWait([&] { result = context.performAction(action); });
                    });
                });
                done = true;
            });
            TavrelTest::processEventsUntil([&] { return done.load(); }, std::chrono::seconds(60));
            worker.join();
        } else {
            monitor.performBlock([&] { result = context.performAction(action); });
        }
        lastUndoName = context.undoActionName();
        const bool completed = result->hasCompleted();
        if (completed) {
            Platform::Error error;
            projectChild->performAndWait([&] {
                EXPECT_TRUE(projectChild->save(&error)) << error.debugDescription().toStdString();
            });
            library->performAndWait([&] {
                EXPECT_TRUE(library->save(&error)) << error.debugDescription().toStdString();
            });
            stores.library()->save();
            stores.project()->save();
        }
        context.setLibraryContext(LibraryTest::unowned(stores.library()));
        context.setProjectContext(LibraryTest::unowned(stores.project()));
        context.finishSuccessfully(completed);
        childProject = nullptr;
        return result;
    }

    QTemporaryDir scratchFolder;
    QDir scratch { scratchFolder.path() };
    QTemporaryDir runTemp;
    bool hadTemp = false;
    QByteArray previousTemp;
    QString lastUndoName;
    // run() performs the action on a thread of its own.
    bool performOffMainThread = false;
    // The run's project context while it runs (for cancel conditions).
    Platform::ManagedObjectContext *childProject = nullptr;
};

} // namespace DataImportTest
