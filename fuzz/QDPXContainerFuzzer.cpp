// The REFI-QDA importer's container reads with arbitrary zip bytes: the project entry, every
// entry by its path (its parts joined), as an internal path, as a path without scheme and as
// a temporary copy. Nothing may crash, and every copy lies inside the import's temporary folder.

#include "QDPXImport/VKTImportQDPXProjectFromFile.h"

#include "Actions/VKTActionContext.h"
#include "Platform/Archiving/ZipReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// Reads the container in the place of the first creation step, once the vocabulary is known.
class QDPXContainerProbe : public VKTImportQDPXProjectFromFile
{
public:
    using VKTImportQDPXProjectFromFile::VKTImportQDPXProjectFromFile;

protected:
    VKTActionResultPtr createProjectAndUsers(VKTProjectProxy **) override
    {
        for (const FileInfo &info : allFileInfos()) {
            Platform::Error error;
            (void)extractDataForPath(info.name, &error);
            const QString below = info.name.section(u'/', 1);
            for (const QStringList &paths : { QStringList { QStringLiteral("internal://") + below },
                                              QStringList { below }, QStringList { info.name } }) {
                const std::optional<QString> copy = fileOnDiskURLForPaths(paths, &error);
                if (copy && !copy->startsWith(QDir::tempPath() + u'/'))
                    std::abort();
            }
        }
        return VKTActionResult::unchanged();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "QDPXContainerFuzzer";
    static char *argv[] = { name, nullptr };
    static QCoreApplication application(argc, argv);
    static QTemporaryDir folder;

    const QString path = folder.filePath(QStringLiteral("input.qdpx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
    file.close();
    Platform::ZipReader reader;
    if (!reader.open(path))
        return 0;
    Platform::Error error;
    (void)VKTImportQDPXProjectFromFile::projectXMLData(reader, QUrl::fromLocalFile(path), &error);
    VKTActionContext context;
    QDPXContainerProbe importer(
        QUrl::fromLocalFile(path),
        "<?xml version=\"1.0\"?><Project xmlns=\"urn:QDA-XML:project:1.0\" name=\"x\"/>", &reader,
        context, QUuid::createUuid());
    const VKTActionResultPtr result = importer.importFromQDPX(context, nullptr);
    if (!result)
        std::abort();
    return 0;
}
