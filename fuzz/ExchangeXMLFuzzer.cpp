// Feeds arbitrary bytes to the exchange import as a plain HPRX file, over a library store in a
// temporary folder: the spool, the version pass and the reader of the root's version (1.x or
// 2.x) run into a new project store. A result that has not completed carries an error (a
// cancel aside); whatever the outcome, the unsuccessful finish leaves nothing under "Projects".
// Beside the file lies a "documents" folder with one plain text of the tablet editions,
// "t1.txt" (UTF-16LE "ab", two line feeds, "cd"; digest F19ACC2CF6F5D576D13B5BABA4629E03), so
// that files naming it reach their documents, quotations and codings.

#include "ProjectImport/VKTImportProjectFromFileAction.h"

#include "ImportFuzzLibrary.h"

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "ExchangeXMLFuzzer";
    static char *argv[] = { name, nullptr };
    static QCoreApplication application(argc, argv);
    static ImportFuzzLibrary library;
    static const bool tabletText = [] {
        QDir(library.folder.path()).mkpath(QStringLiteral("documents"));
        QFile text(library.folder.filePath(QStringLiteral("documents/t1.txt")));
        const QString talk = QStringLiteral("ab\n\ncd");
        const QByteArray bytes(reinterpret_cast<const char *>(talk.utf16()), talk.size() * 2);
        return text.open(QIODevice::WriteOnly) && text.write(bytes) == bytes.size();
    }();
    if (!tabletText)
        std::abort();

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
