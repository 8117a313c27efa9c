// Feeds arbitrary bytes to the exchange import as a plain HPRX file, over a library store in a
// temporary folder: the spool, the version pass and the HPRX 2 reader run into a new project
// store. A result that has not completed carries an error (a cancel aside); whatever the
// outcome, the unsuccessful finish leaves nothing under "Projects".

#include "ProjectImport/VKTImportProjectFromFileAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

struct ExchangeXMLLibrary
{
    QTemporaryDir folder;
    QUrl dataURL;
    std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator;
    std::shared_ptr<VKTManagedObjectContext> context;

    ExchangeXMLLibrary()
    {
        if (!folder.isValid())
            std::abort();
        dataURL = QUrl::fromLocalFile(folder.filePath(QStringLiteral("Data")));
        Platform::Error error;
        if (!Platform::FileSystem::ensureDirectory(dataURL.toLocalFile(), &error))
            std::abort();
        coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
            VKTLocalLibraryModel::currentManagedObjectModel());
        if (!coordinator->addPersistentStore(Platform::SQLiteStoreType,
                                             folder.filePath(QStringLiteral("Library.sqlite")), {},
                                             &error))
            std::abort();
        context = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        context->setPersistentStoreCoordinator(coordinator);
        VKTModel::setDataURL(context.get(), dataURL);
    }
    QStringList projects() const
    {
        return QDir(VKTResourceManager::sharedResourceManager()
                        .projectsURLWithDataURL(dataURL)
                        .toLocalFile())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "ExchangeXMLFuzzer";
    static char *argv[] = { name, nullptr };
    static QCoreApplication application(argc, argv);
    static ExchangeXMLLibrary library;

    const QString path = library.folder.filePath(QStringLiteral("input.hprx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
    file.close();

    const auto action = std::make_shared<VKTImportProjectFromFileAction>(QUrl::fromLocalFile(path));
    VKTActionContext context;
    context.setLibraryContext(library.context);
    VKTActionResultPtr result;
    VKTProgressMonitor monitor;
    monitor.performBlock([&] { result = context.performAction(action); });
    if (!result
        || (result->hasNotCompleted() && !result->isCancelled() && result->error().isNull()))
        std::abort();
    library.context->rollback();
    context.finishSuccessfully(false);
    if (!library.projects().isEmpty())
        std::abort();
    return 0;
}
