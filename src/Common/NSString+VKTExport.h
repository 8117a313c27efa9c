#pragma once

#include <QString>

/*!
    The text of an export's XML (code lists, codebooks, the imports' read-backs): a cell or an
    element's text content made safe for any XML file the program writes.
*/
namespace VKTExport {

// Longest text an exported cell holds, in UTF-16 units.
inline constexpr qint64 preparedXMLLength = 32767;

// At most 32,767 UTF-16 units (a longer text is cut to 32,766, never inside a composed character
// sequence, and "…" follows), then every code unit below U+0020 (tab, line feed and carriage
// return too) and U+007F..U+009F removed and & < > ' " escaped, in one pass. Never null: the
// empty string at worst.
[[nodiscard]] QString vkt_stringByPreparingForXML(const QString &string);
// The same, except that a tab stays as it is: element text of a page that keeps blanks, where a
// tab shows as the text view shows it in any other document. Not for attribute values (a parser
// turns a tab there into a blank).
[[nodiscard]] QString vkt_stringByPreparingForXMLKeepingTabs(const QString &string);

} // namespace VKTExport
