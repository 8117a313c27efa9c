// Feeds arbitrary bytes to the editors' QHTML2 converter as edited text. A text handed back is
// in the stored form: the doctype, one line break, the html element on one line.

#include "Conversion/VKTQHTML2Converter.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(bytes), qsizetype(size));
    VKTQHTML2Converter converter;
    bool isValid = false;
    bool contentsAreEqual = false;
    Platform::Error error;
    const QString result = converter.QHTML2StringFromQHTML1String(
        text, &isValid, &contentsAreEqual, VKTProjectAction::QHTML2ComparisonOptions, &error);
    if (result.isNull())
        return 0;
    if (!isValid || !contentsAreEqual || !result.startsWith(QStringLiteral("<!DOCTYPE html>\n"))
        || result.count(QLatin1Char('\n')) != 1)
        std::abort();
    return 0;
}
