#pragma once

#include <QList>
#include <QString>

namespace Platform::DOM {

class Element;

/*!
    \brief The typed accessors of HTML elements that the DOM's HTML interfaces give, read from
    the attributes as HTML defines them (no script runs, so no control has a dirty value or
    checkedness).
*/
namespace HTMLElements {

// A table cell's colSpan: the "colspan" attribute as a non-negative integer, 1 when missing,
// unreadable or 0, at most 1000.
unsigned colSpan(const Element &cell);
// The most columns that spans stretch a row or a column group to: spans are cut so that a row
// (a group) covers at most the larger of this and its number of cells (columns), each of them
// at least one. A browser keeps a span's columns as one run; a table laid out here keeps each
// column, so the memory it takes stays in proportion to the markup.
inline constexpr unsigned maximumSpannedColumns = 1000;
// Spans (each at least 1) cut as above, in their order.
QList<unsigned> cappedColumnSpans(QList<unsigned> spans);
// The columns each cell (TD, TH child) of a row spans, in order: its colSpan, cut as above.
QList<unsigned> cellColumnSpans(const Element &row);
// A table's tBodies: its TBODY children in order.
QList<Element *> tBodies(const Element &table);
// A select's options: its OPTION children and those of its OPTGROUP children, in order.
QList<Element *> options(const Element &select);
// A select's selectedIndex: the option with the "selected" attribute (the last one for a
// single select, the first for a "multiple" one); without one, a single select of display
// size 1 selects its first option that is not disabled; otherwise -1.
int selectedIndex(const Element &select);
// An input's type: the "type" attribute in lower case when it names a known type, else
// "text".
QString inputType(const Element &input);
// An input's value: the "value" attribute; "on" for a check box or radio button without one.
QString inputValue(const Element &input);
// An input's checkedness: whether it carries the "checked" attribute.
bool isChecked(const Element &input);

// Whether the element holds raw text (STYLE, SCRIPT, XMP, IFRAME, NOEMBED, NOFRAMES, PLAINTEXT,
// NOSCRIPT): its innerHTML is its text as written.
bool isRawTextElement(const Element &element);
// innerHTML's setter for a raw-text element: its children are replaced by one text node
// holding the text (none for the empty text), as fragment parsing in that element gives.
// Raises NotSupportedError for any other element.
void setRawTextInnerHTML(Element &element, const QString &text);

} // namespace HTMLElements
} // namespace Platform::DOM
