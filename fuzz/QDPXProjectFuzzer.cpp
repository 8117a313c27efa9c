// The REFI-QDA importer with arbitrary project XML: the input is the "project.qde" entry of a
// container written here (beside a text source, a picture and a one-page PDF, which selections of
// those kinds may name), imported headless (no folder question) into a
// new project store of a library in a temporary folder. A result that has not completed carries an
// error (a cancel aside), and the unsuccessful finish leaves nothing under "Projects".

#include "ProjectImport/VKTImportProjectFromFileAction.h"

#include "ImportFuzzLibrary.h"

#include "../tests/TestSupport/PDFFixtures.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Archiving/ZipArchive.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "QDPXProjectFuzzer";
    static char *argv[] = { name, nullptr };
    static QCoreApplication application(argc, argv);
    static ImportFuzzLibrary library;

    static const QByteArray picture = [] {
        QImage image(16, 12, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }();
    static const QByteArray pdf = [] {
        TavrelTest::PDFFixturePage page;
        page.texts = { { 72, 700, "Some text" } };
        return TavrelTest::pdfFixture({ page });
    }();

    const QByteArray xml(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = library.folder.filePath(QStringLiteral("input.qdpx"));
    QFile::remove(path);
    Platform::ZipArchive archive;
    Platform::Error error;
    if (!archive.create(path, &error)
        || !archive.addData(xml, QStringLiteral("project.qde"), {}, &error)
        || !archive.addData("text", QStringLiteral("sources/a.txt"), {}, &error)
        || !archive.addData(picture, QStringLiteral("sources/b.png"), {}, &error)
        || !archive.addData(pdf, QStringLiteral("sources/c.pdf"), {}, &error)
        || !archive.close(&error))
        std::abort();

    const auto action = std::make_shared<VKTImportProjectFromFileAction>(QUrl::fromLocalFile(path));
    // As the pipeline performs it: on a background thread, inside the queue of a private child
    // of the library context (the import's steps write to the library from the project's
    // queue while that queue waits); the main thread serves the main-queue library meanwhile.
    const auto child = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    child->setParentContext(library.context);
    child->performAndWait([&] { VKTModel::setDataURL(child.get(), library.dataURL); });
    VKTActionContext context;
    context.setLibraryContext(child);
    VKTActionResultPtr result;
    std::atomic<bool> done = false;
    std::thread background([&] {
        VKTProgressMonitor monitor;
        monitor.performBlock(
            [&] { child->performAndWait([&] { result = context.performAction(action); }); });
        child->performAndWait([&] {
            context.finishSuccessfully(false);
            child->rollback();
        });
        done = true;
    });
    while (!done.load())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    background.join();
    if (!result
        || (result->hasNotCompleted() && !result->isCancelled() && result->error().isNull()))
        std::abort();
    library.context->rollback();
    if (!library.projects().isEmpty())
        std::abort();
    return 0;
}
