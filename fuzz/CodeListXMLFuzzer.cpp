// Feeds arbitrary bytes as the converter's code list XML to the code-list import: it never
// crashes; it answers success, a mixed result with its report (261), Unchanged, or a failure of
// its own (261, 262); and a run that did not complete leaves no content file and no request
// folder behind.

#include "DataImport/VKTImportCodelistAction.h"

#include "DataImportFuzzRun.h"

#include "Shell/VKTApplicationState.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    dataImportFuzzApplication("CodeListXMLFuzzer");
    static DataImportFuzzRun stores;
    // Both settings, chosen by the input's first byte.
    const uint8_t options = size > 0 ? data[0] : 0;
    VKTApplicationState::sharedInstance().setIgnoreCodeListHeader(options & 1);
    VKTApplicationState::sharedInstance().setOverwriteCodes(options & 2);
    const auto action = std::make_shared<VKTImportCodelistAction>(
        stores.project, stores.input(data, size, QStringLiteral("codelist.xml")));
    const VKTActionResultPtr result = stores.run(action);
    if (action->parser())
        std::abort();
    if (result->isFailure() && result->error().code() != 261 && result->error().code() != 262)
        std::abort();
    if (result->isMixed() && result->error().code() != 261)
        std::abort();
    return 0;
}
