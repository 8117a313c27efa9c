// Feeds arbitrary bytes to the fold of the media compaction: the first two bytes (little-endian)
// give the length of the removed version's stored "TRAN" data, the rest is its successor's. Data
// that is refused must say why; a fold must read back and carry ranges to an end.

#include "Library/VKTCompactMediaAction.h"

#include "Platform/Foundation/DiagnosticsSink.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Platform::CapturingDiagnosticsSink sink; // the warnings of refused data stay quiet
    if (size < 2)
        return 0;
    const size_t firstLength = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    const QByteArray first(reinterpret_cast<const char *>(data + 2), qsizetype(firstLength));
    const QByteArray second(reinterpret_cast<const char *>(data + 2 + firstLength),
                            qsizetype(size - 2 - firstLength));

    Platform::Error error;
    const VKTTextTransformationLogPtr log
        = VKTCompactMediaAction::transformationLogFromData(first, &error);
    if (!log) {
        if (error.isNull())
            std::abort(); // refused without saying why
        return 0;
    }
    Platform::Error foldError;
    const std::optional<QByteArray> folded
        = VKTCompactMediaAction::foldedTransformationData(*log, second, &foldError);
    if (!folded) {
        if (foldError.isNull())
            std::abort();
        return 0;
    }
    const VKTTextTransformationLogPtr again = VKTTextTransformationLog::makeWithData(*folded);
    if (!again)
        std::abort(); // the fold wrote data it cannot read
    (void)again->rangeByTransformingRange({ 3, 4 });
    (void)again->rangeByTransformingRange({ 0, 0 });
    sink.clear();
    return 0;
}
