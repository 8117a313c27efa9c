#pragma once

#include <QJsonObject>

namespace Platform::DOM {
class Document;
}

/*!
    \brief The lookup-table data of a QHTML2 document, computed from the program's own DOM: the
    object the text view's page scripts hand back, for conversion, migration and imports that
    need tables without a view.

    The object holds "canonicalString", "nextAvailableNumericElementID", "imageNames",
    "undeletableCodeUnitIndexes", "encodedElementRanges" (entries [ID, parent ID, code-unit
    index, code-unit length, tag name, flags]), "encodedDOMRangesByCodeUnitRLE" (entries of six
    numbers, an encoded DOM range each) and "encodedDOMRangesByElementID" (entries [ID, element
    ID, text-node index, offset]). The canonical text, walking the body in tree order:
    - an element whose content is text (no element children) gives the data of its text nodes,
      as they stand; formatting white space (white space outside the inline elements and PRE)
      gives nothing;
    - BR gives "\n", IMG and HR give U+FFFC (one code unit each, their implicit text);
    - a separator goes before an element that has an element before it: a tab between two
      cells of a row; "\n" before a row that follows another row (also across table sections),
      before a list item that follows another, and before any other element when it or the
      element before it is a block (P, H1 to H6, DIV, BLOCKQUOTE, PRE, HR, TABLE, OL, UL, LI);
      table sections and the first item of a list get none;
    - COLGROUP, COL, SCRIPT, STYLE, TEMPLATE and comments give nothing and are not listed.
    The tab and row separators are undeletable (editing keeps the table's cells apart). The body
    is element 0 and is not listed; image names are the last path components of the images'
    "src". A document that cannot be described this way gives an empty object, with the reason
    logged at warning level: an element without a numeric "id", text beside elements (other
    than formatting white space), a document without body or a text past code unit 2^31 - 1.
*/
namespace VKTLookupTablePageData {

QJsonObject pageDataForDocument(const Platform::DOM::Document &document);

} // namespace VKTLookupTablePageData
