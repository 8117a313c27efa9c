#pragma once

#include <QString>

namespace Platform::DOM {

class Node;

/*!
    \brief HTML serialisation, as a page's innerHTML and outerHTML give it.

    The WHATWG fragment serialisation: void elements without end tags, text escaped (& < > and
    U+00A0; raw in SCRIPT, STYLE and the other raw-text elements), attribute values in double
    quotes with & " and U+00A0 escaped, comments and doctypes as written. Iterative, so deep
    trees are safe.
*/
class HTMLSerializer
{
public:
    static QString innerHTML(const Node *node);
    static QString outerHTML(const Node *node);
};

} // namespace Platform::DOM
