// Feeds arbitrary bytes to the steps of the text-content migration as a stored QHTML1 text: the
// composed form and its encoded-range table, the conversion with its checks, the HTML table of
// the result and the locators converter, with positions picked from the input; and to the
// retweeter-id repair as a stored QHTML2 text. A conversion the steps hand back must give a
// table, and a position the converter took must come back as it was recorded.

#include "Conversion/VKTHTMLStringComparisonHelper.h"
#include "Migration/VKTContentRepairMigrationActions.h"
#include "Migration/VKTQHTML1ToQHTML2MigrationSteps.h"
#include "Platform/Foundation/Error.h"
#include "Positions/VKTEDRLookupTable.h"
#include "Positions/VKTHTMLLookupTable.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(bytes), qsizetype(size));

    QString tweets = text;
    Platform::Error error;
    (void)VKTFixTwitterImportsMigrationAction::processString(&tweets, &error);

    std::shared_ptr<VKTTextLookupTable> EDRTable;
    std::shared_ptr<const Platform::DOM::Document> QHTML1Tree;
    const QString composed
        = VKTNFCStringForQHTML1StringStep().NFCStringForQHTML1String(text, &EDRTable, &QHTML1Tree);
    if (composed.isNull())
        return 0;
    if (!EDRTable || !QHTML1Tree)
        std::abort();
    bool whitespaceChanged = false;
    QList<QList<VKTEncodedDOMRange>> inputs;
    const QString converted = VKTQHTML2StringFromQHTML1StringStep().QHTML2StringFromQHTML1String(
        composed, 11, &whitespaceChanged, &inputs, &error);
    if (converted.isNull())
        return 0;
    QList<Platform::Range> QHTML2Ranges;
    const auto HTMLTable = VKTHTMLLookupTableForQHTML2StringStep().HTMLLookupTableForQHTML2String(
        converted, inputs.value(1), &QHTML2Ranges, &error);
    if (!HTMLTable)
        std::abort();
    QList<Platform::Range> QHTML1Ranges;
    const auto *edr = static_cast<const VKTEDRLookupTable *>(EDRTable.get());
    for (const VKTEncodedDOMRange &range : inputs.value(0)) {
        QHTML1Ranges.append(
            VKTHTMLStringComparisonHelper::codeUnitRangeForControlRange(*QHTML1Tree, *edr, range));
    }
    QHTML1Ranges += VKTHTMLStringComparisonHelper::horizontalRuleCodeUnitRanges(*QHTML1Tree, *edr);
    const auto converter = VKTQHTML1ToQHTML2LocatorsConverter::converter(
        EDRTable, HTMLTable, whitespaceChanged, { QHTML1Ranges, QHTML2Ranges }, &error);
    if (!converter)
        return 0;
    const quint64 length = EDRTable->naturalLength();
    for (size_t i = 0; i + 1 < std::min<size_t>(size, 16); i += 2) {
        const quint64 location = length ? bytes[i] % (length + 1) : 0;
        const quint64 span = length > location ? bytes[i + 1] % (length - location + 1) : 0;
        const VKTQHTML1TextLocator locator(VKTNaturalRange { location, span });
        if (converter->addQHTML1Locator(locator)
            && !converter->QHTML2LocatorForQHTML1Locator(locator))
            std::abort();
    }
    return 0;
}
