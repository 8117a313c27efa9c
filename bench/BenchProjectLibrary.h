/*
 * The first call to shared() builds the whole library in the constructor and leaves the outcome in
 * made, which a caller has to check before relying on the data. Building runs in two stages: the
 * library store gets its proxies, content files and handles and is shut down, then the project
 * stores are filled one after another. UUIDs join the stages, pairing a proxy with its project
 * store and a handle with the memo that uses it. performCleanUp() stands apart from the struct and
 * works on whichever library its controller holds.
 */
#pragma once

// A library of 200 projects (persistent copies, each with its Project and 50 memos) and 10,000
// contents, each with its file in "Contents" and a handle that one memo uses, so the clean-up
// finds nothing to remove; made once per process in an application files folder of its own and
// shared by the library benchmarks. Also the clean-up as the pipeline performs it.

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/VKTGarbageCollectionAction.h"
#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

struct BenchProjectLibrary
{
    static constexpr int projects = 200;
    static constexpr int contents = 10000;

    QTemporaryDir folder;
    QUrl dataURL;
    // Position p holds the UUID of project p, so both stages of make() address the same project by
    // index.
    QList<QUuid> projectUUIDs;
    // Stays false if a store fails to start, save or shut down, or a content file can't be
    // written; the build isn't tried again in this process.
    bool made = false;

    static BenchProjectLibrary &shared()
    {
        static BenchProjectLibrary library;
        return library;
    }
    // Sets a process-wide preference, so it has to be called again after other code has chosen
    // another folder. Building doesn't depend on it, since make() passes dataURL explicitly.
    void select() const
    {
        Platform::UserDefaults::standardUserDefaults().setObject(
            folder.path(), VKTResourceManager::applicationFilesPathDefaultsKey());
    }
    QString contentsPath() const
    {
        return VKTResourceManager::sharedResourceManager()
            .libraryContentsURLWithDataURL(dataURL)
            .toLocalFile();
    }

private:
    BenchProjectLibrary()
    {
        // The trailing slash makes relative URLs resolve inside "Data" instead of beside it.
        dataURL = QUrl::fromLocalFile(folder.path() + QStringLiteral("/Data/"));
        made = make();
    }
    bool make()
    {
        QDir().mkpath(folder.path() + QStringLiteral("/Data/Projects"));
        QDir().mkpath(contentsPath());
        auto library = VKTRestorableStoreManager::storeManagerForProjectLibraryWithDataURL(
            dataURL, VKTRestorableStoreManagerOptionBackgroundQueue);
        if (!library->startup())
            return false;
        QList<QByteArray> handleUUIDs;
        bool written = true;
        auto context = library->managedObjectContext();
        // The call blocks until the block has run, so the locals captured by reference are filled
        // when it returns.
        context->performAndWait([&] {
            for (int p = 0; p < projects; ++p) {
                auto *proxy = VKTProjectProxy::insertInManagedObjectContext(context.get());
                projectUUIDs << QUuid::createUuid();
                proxy->setUUID(projectUUIDs.last());
                proxy->setName(QStringLiteral("Project %1").arg(p));
            }
            for (int c = 0; c < contents; ++c) {
                const QByteArray bytes = "content " + QByteArray::number(c);
                // The upper-case hex digest serves as both file name and stored hash; the two must
                // agree for a record to match its file.
                const QByteArray hash
                    = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper();
                QFile file(contentsPath() + u'/' + QString::fromLatin1(hash)
                           + QStringLiteral(".txt"));
                // After one failure the short circuit skips the remaining files, and the flag
                // stays false until it is tested below.
                written = written && file.open(QIODevice::WriteOnly) && file.write(bytes) > 0;
                auto *content = VKTContent::insertInManagedObjectContext(context.get());
                content->setCurrentHash(hash);
                content->setCurrentSizeValue(quint64(bytes.size()));
                content->setExtension(QStringLiteral("txt"));
                content->setType(QStringLiteral("public.plain-text"));
                auto *handle = VKTContentHandle::insertInManagedObjectContext(context.get());
                // A UUID already present after insertion is kept.
                if (handle->UUID().isNull())
                    handle->setUUID(QUuid::createUuid());
                handle->setMainContent(content);
                handleUUIDs << handle->UUID().toRfc4122();
            }
        });
        if (!written || !library->save() || !library->shutdown())
            return false;
        // 10,000 / 200 gives 50. The division must leave no remainder, or the last handles would
        // have no memo and the clean-up would find something to remove.
        const int memosPerProject = contents / projects;
        for (int p = 0; p < projects; ++p) {
            auto manager = VKTRestorableStoreManager::storeManagerForProjectWithUUID(
                projectUUIDs[p], dataURL, VKTRestorableStoreManagerOptionBackgroundQueue);
            if (!manager->startup())
                return false;
            auto project = manager->managedObjectContext();
            project->performAndWait([&] {
                auto *object = VKTProject::insertInManagedObjectContext(project.get());
                object->setProjectProxyUUID(projectUUIDs[p]);
                for (int m = 0; m < memosPerProject; ++m) {
                    auto *memo = VKTMemo::insertInManagedObjectContext(project.get());
                    memo->setName(QStringLiteral("Memo %1").arg(m));
                    // Gives each handle to exactly one memo: project 3, memo 7 takes handle 157,
                    // and project 199, memo 49 takes 9,999, the last.
                    memo->setContentHandleUUIDData(handleUUIDs[p * memosPerProject + m]);
                }
            });
            if (!manager->save() || !manager->shutdown())
                return false;
        }
        return true;
    }
};

// The clean-up as the pipeline performs it: in an action context over the main library context,
// saved, then finished.
inline bool performCleanUp(VKTProjectLibraryController &controller)
{
    VKTActionContext context;
    context.setLibraryContext(controller.managedObjectContext());
    VKTActionResultPtr result;
    VKTProgressMonitor monitor;
    monitor.performBlock(
        [&] { result = context.performAction(std::make_shared<VKTGarbageCollectionAction>()); });
    const bool completed = result && result->hasCompleted();
    // Pending changes are saved or discarded before the action context is finished, so a failed
    // run leaves none behind in the shared main context.
    if (completed)
        controller.managedObjectContext()->save();
    else
        controller.managedObjectContext()->rollback();
    context.finishSuccessfully(completed);
    return completed;
}
