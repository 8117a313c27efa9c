// Feeds arbitrary creators of exchange files (platforms 1 to 5, any version) to the migration
// table's start number: a number of the table, or 0 with error 138; never a crash.

#include "Migration/VKTMigrationManager.h"

#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "ProjectExchange/HPRX/VKTHPRXCreatorInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Most creators are unsupported, and each logs its error line: without this the log of a
// few minutes' run takes close to a gigabyte.
class SilentSink : public Platform::DiagnosticsSink
{
public:
    bool shouldLog(const QLoggingCategory &, Platform::LogLevel) const override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static SilentSink silent;
    static const bool installed = (Platform::setDiagnosticsSink(&silent), true);
    (void)installed;
    if (size < 1 + 3 * sizeof(quint64))
        return 0;
    const qint64 platform = 1 + data[0] % 5;
    quint64 version[3];
    std::memcpy(version, data + 1, sizeof version);
    const VKTHPRXCreatorInfo creator(QStringLiteral("Tavrel"), version[0] % 1000, version[1] % 1000,
                                     version[2]);
    const VKTMigrationManager &manager = VKTMigrationManager::defaultManager();
    Platform::Error error;
    const quint64 number = manager.migrationNumberForCreatorInfo(platform, creator, &error);
    if (number == 0) {
        if (error.code() != 138)
            std::abort();
        return 0;
    }
    bool known = false;
    for (const VKTMigrationMetadata &entry : manager.migrationMetadatas())
        known |= entry.migrationNumber() == number;
    if (!known || number > manager.currentMigrationNumber())
        std::abort();
    return 0;
}
