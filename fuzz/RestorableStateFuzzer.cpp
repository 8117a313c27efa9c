// Feeds arbitrary bytes, as the contents of "State.plist", to the window-state reader: it may
// not crash, and every entry it keeps names a project by a non-empty name or a UUID.

#include "Library/VKTProjectLibraryController.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(VKTProjectLibraryControllerDetail::MaximumRestorableStateFileSize))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<VKTProjectLibraryControllerDetail::RestorableState> state
        = VKTProjectLibraryControllerDetail::restorableStateFromData(bytes);
    if (!state)
        return 0;
    for (const VKTProjectLibraryControllerDetail::RestorableStateEntry &entry :
         state->openProjects) {
        if (entry.projectName.isEmpty() && entry.projectID.isNull())
            std::abort();
    }
    return 0;
}
