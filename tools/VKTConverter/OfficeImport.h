#pragma once

namespace VKTConverterProgram {

struct ConverterRequest;
class ReplyWriter;

/*!
    \brief The office import, a file request without mode (docs/converter.md): a text document
    through the office's HTML export into QHTML2 with its pictures, a presentation through its
    PDF export.

    The document is classified from its own bytes first (OfficeDocument.h): a protected one
    without a password answers "exception: 8", a Word 6 (or older) file 0, an unknown format 1,
    an unreadable file 2. The office runs headless in a process group of its own with a private
    profile (0700) in the request folder; with "password=-" the password comes on standard
    input and the office loads the document through UNO with it (a wrong one: "exception: 8"
    again). Pictures are named by the program (a UUID and the extension of their content); a
    picture whose content is no image, or that the document only links, is left out
    ("exception: 5", or 6 when none is left) while the text imports.

    Answers the exit status (the bridge never reads it).
*/
int runOfficeImport(const ConverterRequest &request, ReplyWriter &replies);

} // namespace VKTConverterProgram
