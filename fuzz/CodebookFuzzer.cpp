// Feeds arbitrary bytes as a REFI-QDA code book file to the code-book import: it never crashes
// (deep nesting is refused by the document layer, never walked); it answers success, a mixed
// result with its one report row (261), or a failure of its own (128, or 262 when the project
// cannot be prepared); and a run leaves no content file behind.

#include "DataImport/VKTImportCodebookAction.h"

#include "DataImportFuzzRun.h"

#include "Shell/VKTApplicationState.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    dataImportFuzzApplication("CodebookFuzzer");
    static DataImportFuzzRun stores;
    // "Update existing codes", chosen by the input's first byte.
    VKTApplicationState::sharedInstance().setOverwriteCodes(size > 0 && (data[0] & 1));
    const auto action = std::make_shared<VKTImportCodebookAction>(
        stores.project, stores.input(data, size, QStringLiteral("book.qdc")));
    const VKTActionResultPtr result = stores.run(action);
    if (result->isFailure() && result->error().code() != 128 && result->error().code() != 262)
        std::abort();
    if (result->isMixed() && result->error().code() != 261)
        std::abort();
    return 0;
}
