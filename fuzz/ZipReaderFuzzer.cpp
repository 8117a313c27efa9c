// Feeds arbitrary bytes to the zip reader as an archive, and reads every entry it indexes. No
// entry may give more bytes than it declares, a read that succeeds gives exactly that many, a
// failure always says why, and only indexed names can be read.

#include "Platform/Archiving/ZipReader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

using namespace Platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The archive lives in memory; minizip opens it by its /proc path.
    static const int fd = ::memfd_create("ZipReaderFuzzer", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != ssize_t(size))
        std::abort();
    static const QString path = QStringLiteral("/proc/self/fd/") + QString::number(fd);

    ZipReaderLimits limits;
    limits.maximumEntryCount = 1000;
    limits.maximumTotalSize = 64 * 1024 * 1024;
    limits.ratioAllowance = 64 * 1024;
    ZipReader reader;
    Error error;
    if (!reader.open(path, limits, &error)) {
        if (error.isNull())
            std::abort();
        return 0;
    }
    for (const ZipReaderEntry &entry : reader.entries()) {
        if (reader.entry(entry.name) == nullptr)
            std::abort();
        qint64 given = 0;
        Error readError;
        const bool read = reader.readEntry(
            entry,
            [&](QByteArrayView bytes) {
                given += bytes.size();
                return given <= entry.size;
            },
            &readError);
        if (given > entry.size || (read && given != entry.size) || (!read && readError.isNull()))
            std::abort();
        const auto whole = reader.readEntryData(entry, 1024 * 1024, &readError);
        if (whole && whole->size() != entry.size)
            std::abort();
    }
    return 0;
}
