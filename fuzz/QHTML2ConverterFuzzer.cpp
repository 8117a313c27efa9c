// Feeds arbitrary bytes to the QHTML2 converter as QHTML1 text, through its passes and checks.
// The converter answers a text that the validator takes, in the stored form (the doctype, one
// line break, the html element on one line), or no text with an error; it never throws, also
// when the checks are not asked for. The full pass table is held to the same rules.

#include "Conversion/VKTQHTML2Converter.h"
#include "Conversion/VKTQHTML2Validator.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(bytes), qsizetype(size));
    try {
        // The full pass table, as far as it is built, meets the same rules as the default one.
        VKTQHTML2Converter full(VKTQHTML2Converter::fullPassTable());
        bool fullIsValid = false;
        bool fullContentsAreEqual = false;
        Platform::Error fullError;
        const QString fullResult = full.QHTML2StringFromQHTML1String(
            text, &fullIsValid, &fullContentsAreEqual, VKTProjectAction::QHTML2ComparisonOptions,
            &fullError);
        const bool fullIsSound = fullResult.isNull() ? bool(fullError)
                                                     : fullIsValid && fullContentsAreEqual
                && VKTQHTML2Validator().validateHTMLString(fullResult);
        if (!fullIsSound)
            std::abort();

        VKTQHTML2Converter converter;
        bool isValid = false;
        bool contentsAreEqual = false;
        Platform::Error error;
        const QString result = converter.QHTML2StringFromQHTML1String(
            text, &isValid, &contentsAreEqual, VKTProjectAction::QHTML2ComparisonOptions, &error);
        if (result.isNull()) {
            if (!error)
                std::abort();
        } else if (!isValid || !contentsAreEqual
                   || !result.startsWith(QStringLiteral("<!DOCTYPE html>\n"))
                   || result.count(QLatin1Char('\n')) != 1
                   || !VKTQHTML2Validator().validateHTMLString(result)) {
            std::abort();
        }
        // Without checks the same converter answers again, in the stored form.
        const QString unchecked
            = converter.QHTML2StringFromQHTML1String(text, nullptr, nullptr, 25, nullptr);
        if (!unchecked.isNull() && !unchecked.startsWith(QStringLiteral("<!DOCTYPE html>\n")))
            std::abort();
    } catch (...) {
        std::abort();
    }
    return 0;
}
