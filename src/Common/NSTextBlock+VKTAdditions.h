#pragma once

#include <QString>

namespace Platform {
class TextBlock;
class TextList;
} // namespace Platform

class QColor;

/*!
    Tolerant equality and one-line descriptions of text blocks, table cells, tables and lists, as
    the comparison of two renderings of one document needs them: widths count as equal within 1.1
    points, and an unset (zero) dimension matches any value.

    Receivers are references and the other object a pointer: a null pointer stands for an object
    of another kind and is simply unequal. The functions read only; any thread. The only side
    effects are the Info-level lines "text blocks not equal." and "tables not equal." of the table
    and table-cell equalities.
*/
namespace VKTAdditions {

// Dimensions (width, minimum and maximum width only when \a ignoreWidth is false; always the
// heights), dimension value types, edge widths and their types of padding, border and margin,
// vertical alignment, background and border colours (an absent colour of the receiver matches
// any). True at once when \a other is the receiver itself.
bool vkt_isEqual(const Platform::TextBlock &block, const Platform::TextBlock *other,
                 bool ignoreWidth);
// By the receiver's kind: a table cell compares as a cell (block, table, rows and columns), a
// table as a table (block, columns, hiding of empty cells), any other block with
// vkt_isEqual(block, other, true).
bool vkt_isEqual(const Platform::TextBlock &block, const Platform::TextBlock *other);
// The platform's description followed by the block's dimensions, edges, alignment and colours;
// table cells add their rows, columns and table, tables their columns and flags.
QString vkt_debugDescription(const Platform::TextBlock &block);

// "#rrggbb" in lower case from the colour's RGB components × 255.99999, truncated; alpha is
// ignored. A null string for an invalid colour.
QString vkt_hexadecimalValue(const QColor &color);

} // namespace VKTAdditions
