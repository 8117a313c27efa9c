// The process the library kill test starts and kills: a headless library that creates,
// duplicates and deletes projects and runs the clean-up, in a random order, until it is killed.
//
//   LibraryKillHelper <application files folder> <seed>
//     starts the library (check, clean-up), then loops; before each operation it prints
//     "op <create|duplicate|delete|cleanup> <name>", and after each completed library save the
//     names of all projects, "saved <name> <name> …" (so the test knows what a completed save
//     wrote).
//   LibraryKillHelper --verify <application files folder>
//     starts the library as the next start does (check, clean-up), prints "record <name> ok" or
//     "record <name> bad" for each project (bad: its folder holds no project) and, for
//     anything in the library's folders that is no part of it, "leftover <path>"; shuts down.
//     Exits 0; 3 when the start fails.

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/VKTCreateProjectAction.h"
#include "Library/VKTDeleteProjectsAction.h"
#include "Library/VKTDuplicateProjectAction.h"
#include "Library/VKTGarbageCollectionAction.h"
#include "Library/VKTGarbageCollectionAction_p.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Output to a pipe is buffered, and a killed process loses its buffer. Flushing each line hands it
// to the test before the next step begins.
void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// Performs \a action as the pipeline does: performed, the library saved, finished.
bool run(VKTProjectLibraryController &library, const VKTActionPtr &action)
{
    VKTActionContext context;
    // The action must work in the library's own context, since that is the one saved or rolled
    // back below.
    context.setLibraryContext(library.managedObjectContext());
    VKTActionResultPtr result;
    VKTProgressMonitor monitor;
    monitor.performBlock([&] { result = context.performAction(action); });
    const bool completed = result && result->hasCompleted();
    if (completed)
        library.managedObjectContext()->save();
    else
        library.managedObjectContext()->rollback();
    // Finishing stands first in the condition so that it also runs after a failed action, which is
    // told so by the argument. The result is true only when both the action and the finishing
    // completed.
    return context.finishSuccessfully(completed)->hasCompleted() && completed;
}

// The pointers belong to the library's context and an operation may delete what they point to, so
// callers fetch a new list and do not keep an old one.
QList<VKTProjectProxy *> records(VKTProjectLibraryController &library)
{
    QList<VKTProjectProxy *> found;
    for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
             *library.managedObjectContext(), VKTProjectProxy::entityName()))
        if (!object->isDeleted())
            found.append(static_cast<VKTProjectProxy *>(object));
    return found;
}

// The hooks are set before the library is made, because the clean-up they provide is part of its
// start. The clean-up goes through run() like any other operation. Returns null after writing the
// error to stderr when the start fails.
std::shared_ptr<VKTProjectLibraryController> start()
{
    VKTProjectLibraryController::LifecycleHooks hooks;
    hooks.performCleanUp = [](VKTProjectLibraryController &library) {
        run(library, std::make_shared<VKTGarbageCollectionAction>());
    };
    VKTProjectLibraryController::setLifecycleHooks(std::move(hooks));
    Platform::Error error;
    auto library = VKTProjectLibraryController::makeStarted(
        VKTProjectLibraryControllerOptionHeadless | VKTProjectLibraryControllerOptionCheck, &error);
    if (!library)
        std::fprintf(stderr, "start failed: %s\n", qPrintable(error.debugDescription()));
    return library;
}

int verify()
{
    const auto library = start();
    if (!library)
        return 3;
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUrl dataURL = resources.applicationDataURL();
    QSet<QString> expected;
    for (VKTProjectProxy *proxy : records(*library)) {
        const QString folder = QDir::cleanPath(
            resources.projectPersistentURLForUUID(proxy->UUID(), dataURL).toLocalFile());
        // The folder is expected even if its store turns out bad, so a broken project is reported
        // once, as "bad", and not as a leftover too.
        expected.insert(QDir(folder).dirName());
        const bool sound = VKTLibraryLeftovers::storeHoldsProject(
            folder + u'/'
            + resources.projectPersistentStoreURLForUUID(proxy->UUID(), dataURL).fileName());
        // The test splits this line at spaces, which works because work() gives names such as "P7"
        // that contain none.
        say(u"record "_s + proxy->name() + (sound ? u" ok"_s : u" bad"_s));
    }
    const QString projects
        = QDir::cleanPath(resources.projectsURLWithDataURL(dataURL).toLocalFile());
    // Hidden and system entries are listed too, so dot files and broken links are not missed.
    for (const QString &name : QDir(projects).entryList(QDir::AllEntries | QDir::Hidden
                                                        | QDir::System | QDir::NoDotAndDotDot)) {
        if (!expected.contains(name))
            say(u"leftover "_s + projects + u'/' + name);
    }
    // These folders also hold items that belong there, so only names that mark temporary or
    // set-aside items are reported: a leading dot, " - Unopenable " or " - Deleted". The listing
    // does not go into subfolders.
    for (const QString &folder :
         { QDir::cleanPath(resources.applicationFilesURL().toLocalFile()),
           QDir::cleanPath(dataURL.toLocalFile()),
           QDir::cleanPath(resources.libraryPersistentURLWithDataURL(dataURL).toLocalFile()),
           QDir::cleanPath(resources.libraryWorkingCopyURLWithDataURL(dataURL).toLocalFile()) }) {
        for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden
                                                          | QDir::System | QDir::NoDotAndDotDot)) {
            if (name.startsWith(u'.') || name.contains(u" - Unopenable "_s)
                || name.contains(u" - Deleted"_s))
                say(u"leftover "_s + folder + u'/' + name);
        }
    }
    // Inside a project folder only files with a leading dot count as leftovers.
    for (const QString &name : expected) {
        const QString folder = projects + u'/' + name;
        for (const QString &inside : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            if (inside.startsWith(u'.'))
                say(u"leftover "_s + folder + u'/' + inside);
        }
    }
    library->shutdown();
    return 0;
}

// Runs until the process is killed and returns only when the start fails. The seed fixes the
// sequence of random choices, so a run can be repeated with it.
int work(quint32 seed)
{
    const auto library = start();
    if (!library)
        return 3;
    QRandomGenerator random(seed);
    int next = 0;
    // Numbering goes on above the highest project left by an earlier run: with "P2" and "P7"
    // present, the next name is "P8".
    for (VKTProjectProxy *proxy : records(*library))
        next = qMax(next, proxy->name().mid(1).toInt() + 1);
    const auto report = [&] {
        QStringList names;
        for (VKTProjectProxy *proxy : records(*library))
            names.append(proxy->name());
        say(u"saved "_s + names.join(u' '));
    };
    for (;;) {
        const QList<VKTProjectProxy *> existing = records(*library);
        // An empty library can only create. Otherwise the upper bound is exclusive, so the kind is
        // 0 to 3, and the kinds that need a project always have one in "some".
        const int kind = existing.isEmpty() ? 0 : int(random.bounded(0, 4));
        VKTProjectProxy *some = existing.isEmpty()
            ? nullptr
            : existing.at(int(random.bounded(0, int(existing.size()))));
        bool done = false;
        switch (kind) {
        case 0:
        case 1: {
            const QString name = u"P"_s + QString::number(next++);
            if (kind == 0 || !some) {
                // Announced before the work begins, so that after a kill in the middle the test
                // knows which project may or may not be there.
                say(u"op create "_s + name);
                done = run(*library, std::make_shared<VKTCreateProjectAction>(name));
            } else {
                say(u"op duplicate "_s + name);
                done = run(*library, std::make_shared<VKTDuplicateProjectAction>(some, name));
            }
            break;
        }
        case 2:
            // The name is read before the operation, since the record may be gone afterwards.
            say(u"op delete "_s + some->name());
            done
                = run(*library,
                      std::make_shared<VKTDeleteProjectsAction>(QList<VKTProjectProxy *> { some }));
            break;
        default:
            say(u"op cleanup -"_s);
            done = run(*library, std::make_shared<VKTGarbageCollectionAction>());
            break;
        }
        if (!done)
            std::fprintf(stderr, "an operation failed\n");
        Platform::Error error;
        // Only a completed autosave may be reported, because the test demands every project named
        // in a "saved" line after the kill. A failed one skips the report and the loop goes on.
        if (!library->autosave(&error)) {
            std::fprintf(stderr, "autosave failed: %s\n", qPrintable(error.debugDescription()));
            continue;
        }
        report();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // Both forms have three arguments, counting the program's name, so the second one tells them
    // apart.
    const bool verifying = arguments.size() == 3 && arguments.at(1) == u"--verify"_s;
    if (!verifying && arguments.size() != 3) {
        std::fprintf(stderr, "usage: LibraryKillHelper [--verify] <folder> [<seed>]\n");
        return 1;
    }
    // Must be set before verify() or work() starts the library, which finds its folders through
    // this setting.
    Platform::UserDefaults::standardUserDefaults().setObject(
        verifying ? arguments.at(2) : arguments.at(1),
        VKTResourceManager::applicationFilesPathDefaultsKey());
    return verifying ? verify() : work(arguments.at(2).toUInt());
}
