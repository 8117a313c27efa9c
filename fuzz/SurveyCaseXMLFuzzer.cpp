// Feeds arbitrary bytes as one case of the converter's survey to the survey import (the case
// file is its own text file, so a "dataSource" may name it as "answer.xml"): it never crashes;
// it reads nothing outside the run's request folder (a "loc" elsewhere fails the case); it
// answers success, a mixed result with its report (261), Cancelled or a failure of its own (128
// for the case, 261); and a run leaves no content file and no request folder behind.

#include "DataImport/VKTImportSurveyAction.h"

#include "DataImportFuzzRun.h"

#include "Shell/VKTConstants.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    dataImportFuzzApplication("SurveyCaseXMLFuzzer");
    static DataImportFuzzRun stores;
    const auto action = std::make_shared<VKTImportSurveyAction>(
        stores.project, stores.input(data, size, QStringLiteral("case.xml")));
    const VKTActionResultPtr result = stores.run(action);
    if (action->parser())
        std::abort();
    const qint64 code = result->error().code();
    if (result->isMixed() && code != 261)
        std::abort();
    if (result->isFailure() && result->error().domain() == VKTErrorDomain && code != 128
        && code != 261 && code != 262)
        std::abort();
    return 0;
}
