// Feeds arbitrary bytes to the QHTML2 validator as a stored text. Every answer is a result with
// an error when invalid (never a crash); a text it accepts is in composed form, and validating
// it again gives the same answer.

#include "Conversion/VKTQHTML2Validator.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Text/Normalization.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(bytes), qsizetype(size));
    VKTQHTML2Validator validator;
    Platform::Error error;
    const bool valid = validator.validateHTMLString(text, &error);
    // A null text (no bytes) is refused before a validation starts.
    if (valid != error.isNull() || validator.isDone() == text.isNull())
        std::abort();
    if (valid && !Platform::isNormalized(text, Platform::NormalizationForm::C))
        std::abort();
    if (!valid
        && validator.validationErrorMessages().size()
            > VKTQHTML2Validator::maximumValidationMessages + 1)
        std::abort();
    if (VKTQHTML2Validator().validateHTMLString(text) != valid)
        std::abort();
    return 0;
}
