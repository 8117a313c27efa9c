// Feeds arbitrary bytes to the exchange import as a container: opened, its project XML spooled,
// every indexed entry read whole, walked and extracted. A read that succeeds gives exactly the
// declared sizes of its parts, every failure carries an error, nothing is left in the folder
// after a failed extraction.

#include "ProjectImport/VKTImportProjectFromFileAction.h"

#include "Platform/XML/TextSpool.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

// Puts the input in an in-memory file, opens it as a container through its descriptor path, and
// checks several ways of reading the same entries against each other. The lengths listed in the
// index are the yardstick for both the whole read and the extraction. Descriptor and temporary
// folder are shared by all runs in the process, so each run truncates the first and removes its
// files from the second.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const int fd = ::memfd_create("ExchangeContainerFuzzer", MFD_CLOEXEC);
    // Truncating first matters: a 10-byte input after a 100-byte one would otherwise keep 90 stale
    // bytes at its end.
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != ssize_t(size))
        std::abort();
    static const QString path = QStringLiteral("/proc/self/fd/") + QString::number(fd);
    static QTemporaryDir folder;
    if (!folder.isValid())
        std::abort();

    const QUrl url = QUrl::fromLocalFile(path);
    VKTImportProjectFromFileAction action(url);
    Platform::Error error;
    if (!action.openContainerFile(url, &error)) {
        if (error.isNull())
            std::abort();
        return 0;
    }
    Platform::TextSpool spool;
    Platform::Error spoolError;
    if (!action.spoolXMLData(folder.path(), spool, &spoolError) && spoolError.isNull())
        std::abort();
    spool.remove();

    QSet<QString> names;
    for (const VKTExchangeFileInfo &info : action.allFileInfos()) {
        names.insert(info.name);
        qint64 declared = 0;
        const qint64 parts = action.numberOfFilePartsForBasePath(info.name);
        if (parts < 1)
            std::abort();
        Platform::Error readError;
        const auto whole = action.dataFromPathInZip(info.name, &readError);
        if (!whole && readError.isNull())
            std::abort();
        // Parts count from 0, so three parts look up the names for 0, 1 and 2. After a failed
        // whole read the loop is skipped and the sum stays 0, which is why both size checks also
        // require a whole read.
        for (qint64 part = 0; whole && part < parts; ++part) {
            for (const VKTExchangeFileInfo &other : action.allFileInfos()) {
                if (other.name
                    == VKTImportProjectFromFileAction::filenameForBaseFilename(info.name, part))
                    declared += other.length;
            }
        }
        if (whole && whole->size() != declared)
            std::abort();
        const QString target = folder.filePath(QStringLiteral("extracted"));
        Platform::Error extractError;
        const bool extracted = action.extractPathInZip(info.name, target, &extractError);
        // Catches both mismatches: success without a file, and failure that leaves one behind.
        if (extracted != QFileInfo::exists(target))
            std::abort();
        if (extracted && QFileInfo(target).size() != declared && whole)
            std::abort();
        // The next entry extracts to the same path, where a leftover file would make a failed
        // extraction look like a partial one.
        QFile::remove(target);
    }
    QSet<QString> delivered;
    action.dataFromPathsInZip(names,
                              [&](const QString &name, const std::optional<QByteArray> &bytes,
                                  const Platform::Error &walkError, bool *) {
                                  // A call with an empty name must carry an error; a named entry
                                  // may arrive only once.
                                  if (name.isEmpty() ? walkError.isNull()
                                                     : delivered.contains(name))
                                      std::abort();
                                  if (!name.isEmpty() && !bytes && walkError.isNull())
                                      std::abort();
                                  delivered.insert(name);
                              });
    return 0;
}
