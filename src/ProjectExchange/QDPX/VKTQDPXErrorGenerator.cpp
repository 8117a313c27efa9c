/*
 * Picks a translated text by error code, fills its %@ with the entity info and adds a recovery
 * suggestion; a code without a text leaves through the default branch as a bare error.
 */
#include "ProjectExchange/QDPX/VKTQDPXErrorGenerator.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Platform/Text/StringFormat.h"

#include <QCoreApplication>

namespace {

QString qdpxExportActionString(const char *english)
{
    // The English literal is itself the lookup key within the context, so rewording a message here
    // detaches its existing translations.
    return QCoreApplication::translate("VKTExportProjectAction", english);
}

} // namespace

Platform::Error VKTQDPXErrorGenerator::VKTErrorForVKTErrorCode(qint64 code)
{
    // Codes with a text still get their full user info this way, with a null QString as the
    // argument for %@.
    return VKTErrorForVKTErrorCode(code, QString());
}

Platform::Error VKTQDPXErrorGenerator::VKTErrorForVKTErrorCode(qint64 code,
                                                               const QString &entityInfo)
{
    QString format;
    switch (code) {
    case VKTQDPXErrorCodeSchemaNotFound:
        format = qdpxExportActionString("Export failed because XML schema %@ could not be found. "
                                        "The schema file is needed for creating a valid export.");
        break;
    case VKTQDPXErrorCodeLookupTableNotFound:
        format = qdpxExportActionString(
            "Export failed because lookup table for document %@ was not found.");
        break;
    default:
        return Platform::Error(VKTErrorDomain, code);
    }
    return Platform::Error(
        VKTErrorDomain, code,
        { { Platform::LocalizedDescriptionKey, Platform::stringWithFormat(format, { entityInfo }) },
          { Platform::LocalizedRecoverySuggestionErrorKey,
            qdpxExportActionString("Please contact customer support.") } });
}
