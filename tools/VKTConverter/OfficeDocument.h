#pragma once

#include <QString>

namespace VKTConverterProgram {

/*!
    \brief What a document for the office import is, read from its own bytes before any office
    runs: a text (DOC, DOCX, DOCM, DOTX, ODT, FODT, RTF, WPD, WPS), a presentation (PPT, PPTX,
    ODP), a protected document, a Word 6 (or older) file, an unknown format or an unreadable
    file.

    Protection: an OOXML document encrypted into an OLE2 container ("EncryptionInfo" and
    "EncryptedPackage" streams), an OpenDocument file whose manifest has encryption data, a
    Word 97 file whose FIB has the encryption flag. RTF cannot be protected. Zip archives are
    read by Platform::ZipReader (bounded), the manifest without DTD or entities.
*/
struct OfficeDocumentKind
{
    enum Kind { Text, Presentation, Protected, OldWord, Unknown, Unreadable };
    Kind kind = Unknown;
    // Of a protected document: whether it opens as a presentation.
    bool presentation = false;
};

OfficeDocumentKind classifyOfficeDocument(const QString &path);

} // namespace VKTConverterProgram
