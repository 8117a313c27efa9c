// The import's errors: the user-info dictionaries, the corrupt and invalid file errors, the
// container entry errors and the name under which rows present an element.

#include "QDPXImport/VKTImportQDPXProjectFromFile.h"

#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Shell/VKTConstants.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

QString errorsLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

QString errorsContactSupport()
{
    return errorsLocalized("If the error persists, please contact support for the application "
                           "this project was exported with.");
}

// \a format with each "%@" in turn replaced by the next of \a values.
QString errorsFill(const QString &format, const QStringList &values)
{
    QString text;
    qsizetype from = 0;
    for (const QString &value : values) {
        const qsizetype at = format.indexOf(u"%@"_s, from);
        if (at < 0)
            break;
        text += format.mid(from, at - from) + value;
        from = at + 2;
    }
    return text + format.mid(from);
}

} // namespace

QVariantMap VKTImportQDPXProjectFromFile::userInfoForErrorWithLocalizedDescription(
    const QString &description, const QString &recoverySuggestion,
    const Platform::Error &underlying)
{
    QVariantMap info;
    if (!description.isNull())
        info.insert(Platform::LocalizedDescriptionKey, description);
    if (!recoverySuggestion.isNull())
        info.insert(Platform::LocalizedRecoverySuggestionErrorKey, recoverySuggestion);
    if (!underlying.isNull())
        info.insert(Platform::UnderlyingErrorKey, QVariant::fromValue(underlying));
    return info;
}

QString VKTImportQDPXProjectFromFile::defaultErrorRecoverySuggestionForCreatorInfo(
    const VKTHPRXCreatorInfo *) const
{
    return VKTLocalizationErrorImportFailedRecoverySuggestion();
}

QString VKTImportQDPXProjectFromFile::userfacingElementName(const Platform::XMLNode &element)
{
    for (const QString &attribute : { u"name"_s, u"guid"_s }) {
        const std::optional<QString> value = element.attribute(attribute);
        if (value && !VKTAdditions::vkt_isEmpty(*value))
            return *value;
    }
    const QString own = element.localName();
    if (!VKTAdditions::vkt_isEmpty(own))
        return own;
    return errorsLocalized("Entity");
}

Platform::Error VKTImportQDPXProjectFromFile::corruptFileError()
{
    return Platform::Error(
        VKTErrorDomain, VKTQDPXImportErrorCodeCorruptOrInvalid,
        userInfoForErrorWithLocalizedDescription(
            errorsLocalized("The project file is corrupted. Please try creating a new export "
                            "file."),
            errorsContactSupport(), {}));
}

Platform::Error VKTImportQDPXProjectFromFile::invalidFileError()
{
    return Platform::Error(
        VKTErrorDomain, VKTQDPXImportErrorCodeCorruptOrInvalid,
        userInfoForErrorWithLocalizedDescription(
            errorsLocalized("The project file is not valid. Please update the software that you "
                            "exported with and create a new export file."),
            errorsContactSupport(), {}));
}

Platform::Error VKTImportQDPXProjectFromFile::entryErrorOfFile(const QUrl &URL,
                                                               const QString &entryName,
                                                               const Platform::Error &underlying,
                                                               std::optional<qint64> closeCode)
{
    const QString archive = QFileInfo(URL.toLocalFile()).fileName();
    QString text;
    if (closeCode) {
        text = errorsFill(errorsLocalized("Error closing file %@ in vrqproj archive at %@: %li"),
                          { entryName, archive })
                   .replace(u"%li"_s, QString::number(*closeCode));
    } else {
        text = errorsFill(VKTLocalization::VKTLocalizedString(
                              "VKTImportProjectFromFileAction.extractCurrentFileInZip."
                              "failedToLocateFileInArchiveError.description",
                              u"Could not locate file %@ in vrqproj archive at %@."_s),
                          { entryName, archive });
    }
    text = VKTLocalization::vkt_stringByAppendingErrorCode(text, VKTQDPXImportErrorCodeEntry, true);
    return Platform::Error(
        VKTErrorDomain, VKTQDPXImportErrorCodeEntry,
        userInfoForErrorWithLocalizedDescription(
            text, VKTLocalizationErrorImportFailedRecoverySuggestion(), underlying));
}
