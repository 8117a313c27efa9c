/*
 * Looks texts up by dotted key through Qt's translation and builds messages by appending an
 * error's description or code to a given string. Both append functions fetch their format through
 * VKTLocalizedString, so a translation can reword the suffix, while the separator before it is
 * fixed in code.
 */
#include "Common/NSString+VKTLocalization.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Text/StringFormat.h"

#include <QCoreApplication>

namespace VKTLocalization {

namespace {

QString separator(bool onNewParagraph)
{
    return onNewParagraph ? QStringLiteral("\n\n") : QStringLiteral(" ");
}

} // namespace

QString VKTLocalizedString(const char *key, const QString &englishDefault)
{
    // The translators install tables whose source texts are the dotted keys; without one,
    // translate() hands the key back.
    const QString translated = QCoreApplication::translate("Localizable", key);
    // A table entry whose text equals its own key cannot be told from a missing one, so it gives
    // the English default too.
    if (translated == QLatin1StringView(key))
        return englishDefault;
    return translated;
}

QString vkt_stringByAppendingLocalizedDescriptionForError(const QString &string,
                                                          const Platform::Error &error,
                                                          bool onNewParagraph)
{
    if (error.isNull())
        return string;
    const QString description = error.localizedDescription();
    // Tested before anything is appended, so that a message does not end in a separator and a bare
    // "Error: ".
    if (description.isEmpty())
        return string;
    const QString format
        = VKTLocalizedString("error.localizedDescriptionFormat", QStringLiteral("Error: %@"));
    return string % separator(onNewParagraph) % Platform::stringWithFormat(format, { description });
}

QString vkt_stringByAppendingErrorCode(const QString &string, qint64 errorCode, bool onNewParagraph)
{
    // No code is special: 0 gets a suffix like any other.
    const QString format
        = VKTLocalizedString("error.codeFormat", QStringLiteral("Error code: %li"));
    return string % separator(onNewParagraph)
        % Platform::stringWithFormat(format, { QVariant::fromValue(errorCode) });
}

} // namespace VKTLocalization

QString VKTLocalizationErrorImportFailedRecoverySuggestion()
{
    return VKTLocalization::VKTLocalizedString(
        "error.importFailed.recoverySuggestion.contactSupportAndSupplyFile",
        QStringLiteral("Please contact support and supply the file you were trying to import."));
}
