#pragma once

#include <QString>

namespace Platform {
class Error;
}

/*!
    Messages that end with an error's description or code, and the common recovery suggestion of
    failed imports. Their texts are looked up by a dotted key, with the English text as the
    default when the string table has no entry. Any thread.
*/
namespace VKTLocalization {

// The text of \a key in the application's default string table, else \a englishDefault.
QString VKTLocalizedString(const char *key, const QString &englishDefault);

// \a string, a separator (two line feeds on a new paragraph, else one space) and "Error: %@"
// with the error's localised description; \a string unchanged for a null error or one without
// a description of its own.
[[nodiscard]] QString vkt_stringByAppendingLocalizedDescriptionForError(
    const QString &string, const Platform::Error &error, bool onNewParagraph);
// \a string, the same separator and "Error code: %li" with \a errorCode.
[[nodiscard]] QString vkt_stringByAppendingErrorCode(const QString &string, qint64 errorCode,
                                                     bool onNewParagraph);

} // namespace VKTLocalization

// "Please contact support and supply the file you were trying to import." (localised).
QString VKTLocalizationErrorImportFailedRecoverySuggestion();
