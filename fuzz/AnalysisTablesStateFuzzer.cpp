// Feeds arbitrary bytes, read as a property list, to the restoring of both analysis windows'
// options from their saved state: restoring never fails, the co-occurrence options keep counts
// or coefficients shown, and the state written from the restored options restores equal options.

#include "AnalysisTables/VKTAnalysisTableOptionsState.h"
#include "AnalysisTables/VKTTagCooccurrenceTableOptions.h"
#include "AnalysisTables/VKTTagDocumentTableOptions.h"
#include "Platform/Archiving/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    namespace State = VKTAnalysisTableOptionsState;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QVariant value = Platform::PropertyList::fromData(bytes);
    if (value.typeId() != QMetaType::QVariantMap)
        return 0;
    const QVariantMap state = value.toMap();

    VKTTagCooccurrenceTableOptions cooccurrence;
    State::restoreOptionsWithData(cooccurrence, state);
    if (!cooccurrence.showsCounts() && !cooccurrence.showsCoefficients())
        std::abort();
    VKTTagCooccurrenceTableOptions cooccurrenceAgain;
    State::restoreOptionsWithData(cooccurrenceAgain, State::stateDataOfOptions(cooccurrence));
    if (!cooccurrenceAgain.isEqual(&cooccurrence))
        std::abort();

    VKTTagDocumentTableOptions tagDocument;
    State::restoreOptionsWithData(tagDocument, state);
    VKTTagDocumentTableOptions tagDocumentAgain;
    State::restoreOptionsWithData(tagDocumentAgain, State::stateDataOfOptions(tagDocument));
    if (!tagDocumentAgain.isEqual(&tagDocument))
        std::abort();
    return 0;
}
