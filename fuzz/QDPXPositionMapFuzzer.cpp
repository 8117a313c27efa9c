// The REFI-QDA text position maps with arbitrary texts and ranges: the input's first 32 bytes
// are four positions, the rest two UTF-16 texts (the plain text and the lookup-table text)
// split at the first unit 0xFFFF. Every answer is not-found or lies inside the lookup-table text.

#include "QDPXImport/VKTImportQDPXProjectFromFile.h"

#include "Actions/VKTActionContext.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "QDPXPositionMapFuzzer";
    static char *argv[] = { name, nullptr };
    static QCoreApplication application(argc, argv);

    if (size < 32)
        return 0;
    qint64 positions[4];
    std::memcpy(positions, data, sizeof positions);
    const QString units = QString::fromUtf16(reinterpret_cast<const char16_t *>(data + 32),
                                             qsizetype((size - 32) / 2));
    const qsizetype split = units.indexOf(QChar(0xFFFF));
    const QString plain = split < 0 ? units : units.left(split);
    const QString lookup = split < 0 ? units : units.mid(split + 1);

    VKTActionContext context;
    VKTImportQDPXProjectFromFile importer(QUrl(), {}, nullptr, context, QUuid());
    importer.buildPositionMaps(plain, lookup);
    const qint64 length = lookup.size();
    for (int i = 0; i < 4; i += 2) {
        bool changed = false;
        const Platform::Range range = importer.documentRangeForQDPXRange(
            { positions[i], positions[i + 1] - positions[i] }, &changed);
        if (range.location != Platform::NotFound
            && (range.location < 0 || range.length < 0 || range.location + range.length > length))
            std::abort();
        const Platform::Range point = importer.documentRangeForQDPXSyncPointPosition(positions[i]);
        if (point.location != Platform::NotFound
            && (point.location < 0 || point.location > length || point.length != 0))
            std::abort();
    }
    return 0;
}
