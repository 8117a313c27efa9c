#pragma once

class QTextDocument;

namespace Platform {

class AttributedString;

/*!
    Attributed strings in Qt text documents, for fields that show and lay out rich text.

    Carried both ways: the font, the foreground and background colours, the underline style
    (single, thick and double become Qt's single underline; a pattern its dotted or dashed line)
    and colour, strikethrough, and links (an anchor with the link as its target). Other
    attributes do not reach the document. Line and paragraph separators ("\n", "\r", U+2028,
    U+2029) end a block; reading back gives "\n" for each block end, with the attributes of the
    character before it.

    Character indices are the same on both sides (a block end counts one).
*/
void setAttributedString(QTextDocument &document, const AttributedString &string);
[[nodiscard]] AttributedString attributedStringFromDocument(const QTextDocument &document);

} // namespace Platform
