/*
 * Checks typed text code point by code point: the first that is neither a decimal digit nor one of
 * a few signs ends the check with a beep. validate() hands the same answer on to line edits.
 */
#include "Externals/WZFoundation/Views/VKTNumberFormatter.h"

#include "Platform/AppKit/Application.h"

#include <QStringView>

namespace {

bool isAllowed(char32_t codePoint)
{
    return QChar::category(codePoint) == QChar::Number_DecimalDigit || codePoint == U','
        || codePoint == U'.' || codePoint == U'+' || codePoint == U'-';
}

} // namespace

VKTNumberFormatter::VKTNumberFormatter(QObject *parent)
    : QValidator(parent)
{ }

bool VKTNumberFormatter::isPartialStringValid(const QString &partialString) const
{
    if (partialString.isEmpty() || m_allowNonDecimalCharacters)
        return true;
    // Whole code points, so that decimal digits outside the basic plane count as digits.
    for (const char32_t codePoint : QStringView(partialString).toUcs4()) {
        if (!isAllowed(codePoint)) {
            Platform::Application::shared().beep();
            return false;
        }
    }
    return true;
}

QValidator::State VKTNumberFormatter::validate(QString &input, int &) const
{
    // The form of the number is not checked: "1,,+" is Intermediate as well, since its characters
    // all pass.
    return isPartialStringValid(input) ? Intermediate : Invalid;
}
