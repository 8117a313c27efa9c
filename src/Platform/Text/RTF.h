#pragma once

#include "Platform/Text/AttributedString.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Platform {

/*!
    \brief Rich text in RTF: a writer of styled text and a reader of its characters.

    The writer keeps what the program's text styles carry: per run the font (a font table entry
    for its family, \fs in half points, \b and \i), the colour and the background colour (colour
    table entries, \cf and \highlight), a single underline (\ul); per paragraph the alignment
    (\ql, \qc, \qr, \qj) and the head and first-line indents (\li, \fi, in twips). Characters
   outside ASCII are written as \uN with "?" for readers without Unicode; line breaks end paragraphs
   (\par).

    The reader takes RTF from anywhere (other programs' clipboards) and answers its characters:
    paragraph and line ends as "\n", tabs, \uN (surrogate pairs included) and \'hh (Windows-1252)
    characters; destinations that hold no text (font, colour and style tables, information,
    pictures, "\*" groups) and binary data (\binN, skipped by its count) are skipped; control
    characters other than tabs and line ends are dropped, and a \uN outside 16 bits leaves its
    stand-in. Nothing when the data is not RTF ("{\rtf"). Damaged data gives what could be read;
    the reader never recurses, so no nesting exhausts the stack.

    Any thread.
*/
namespace RTF {

[[nodiscard]] QByteArray dataFromAttributedString(const AttributedString &string);
[[nodiscard]] std::optional<QString> plainTextFromData(const QByteArray &data);

} // namespace RTF

} // namespace Platform
