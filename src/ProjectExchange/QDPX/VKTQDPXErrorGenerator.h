#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

// Codes of VKTErrorDomain that the REFI-QDA export and import share.
enum VKTQDPXErrorCode : qint64 {
    VKTQDPXErrorCodeSchemaNotFound = 175, // the schema resource of the vocabulary is missing
    VKTQDPXErrorCodeLookupTableNotFound = 176, // a document's lookup table is missing
    VKTQDPXErrorCodeUnsupportedVersion = 262, // a REFI-QDA version (or medium) not supported
    VKTQDPXErrorCodeExportFinished = 261, // the export completed; its summary says what was lost
};

/*!
    \brief The errors of the REFI-QDA export and import: VKTErrorDomain with the code.

    Only 175 and 176 carry texts, looked up in the string table "VKTExportProjectAction": the
    description with \a entityInfo in place of its placeholder (the schema file's name, the
    document) and the recovery suggestion "Please contact customer support.". Every other code
    gives a bare error of that code, without user info. Never fails; any thread.
*/
class VKTQDPXErrorGenerator
{
public:
    [[nodiscard]] static Platform::Error VKTErrorForVKTErrorCode(qint64 code);
    [[nodiscard]] static Platform::Error VKTErrorForVKTErrorCode(qint64 code,
                                                                 const QString &entityInfo);
};
