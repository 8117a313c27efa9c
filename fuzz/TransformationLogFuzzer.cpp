// Feeds arbitrary bytes to the readers of text transformation logs: as "TRAN" data and as a keyed
// archive of a log, with and without secure coding. Whatever reads must write again and read back
// to the same transformations, and carrying a range across it (before and after compaction) must
// end.

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Positions/VKTTextTransformationLog.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

void exerciseTransformationLog(VKTTextTransformationLog &log)
{
    (void)log.rangeByTransformingRange({ 3, 4 });
    (void)log.stringRepresentation();
    log.compact();
    (void)log.rangeByTransformingRange({ 0, 0 });
    (void)log.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    VKTTextTransformationLog::registerForKeyedArchiving();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    Platform::Error error;
    if (const VKTTextTransformationLogPtr log
        = VKTTextTransformationLog::makeWithData(input, &error)) {
        if (!error.isNull())
            std::abort(); // a result and an error at once
        const VKTTextTransformationLogPtr again
            = VKTTextTransformationLog::makeWithData(log->data());
        if (!again || again->stringRepresentation() != log->stringRepresentation())
            std::abort();
        exerciseTransformationLog(*log);
    } else if (error.isNull()) {
        std::abort(); // refused without saying why
    }

    for (const bool secure : { false, true }) {
        Platform::Error archiveError;
        const QVariant root = Platform::KeyedUnarchiver::unarchivedObject(
            input, secure, VKTTextTransformationLog::allowedClassNames(), &archiveError);
        const auto log = std::dynamic_pointer_cast<VKTTextTransformationLog>(
            root.value<Platform::CodingPtr>());
        if (!log)
            continue;
        const QByteArray archived = Platform::KeyedArchiver::archivedDataWithRootObject(
            QVariant::fromValue(Platform::CodingPtr(log)), true);
        if (archived.isEmpty())
            std::abort();
        exerciseTransformationLog(*log);
    }
    return 0;
}
