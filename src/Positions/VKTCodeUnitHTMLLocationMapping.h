#pragma once

#include <QtGlobal>

/*!
    \brief The two small records by which the HTML lookup table translates between code-unit
    indexes of the canonical text and HTML locations. All zero is the none value of both.
*/

// One per stretch of code units, kept under the stretch's first code-unit index.
struct VKTCodeUnitIndexToHTMLLocationMapping
{
    quint32 codeUnitIndex = 0;
    qint32 startElementID = 0;
    // For a separator, the element after it; otherwise -1.
    qint32 endElementID = 0;
    // Negative for an atomic stretch (implicit text or a separator).
    qint32 signedCodeUnitLength = 0;

    friend bool operator==(const VKTCodeUnitIndexToHTMLLocationMapping &,
                           const VKTCodeUnitIndexToHTMLLocationMapping &)
        = default;
};
static_assert(sizeof(VKTCodeUnitIndexToHTMLLocationMapping) == 16);

// One per element, kept under the element ID.
struct VKTHTMLElementToCodeUnitIndexMapping
{
    quint32 elementID = 0;
    quint32 codeUnitIndex = 0;
    // The index after the element; bitwise inverted (negative) for an element without a text node.
    qint32 encodedNextCodeUnitIndex = 0;

    friend bool operator==(const VKTHTMLElementToCodeUnitIndexMapping &,
                           const VKTHTMLElementToCodeUnitIndexMapping &)
        = default;
};
static_assert(sizeof(VKTHTMLElementToCodeUnitIndexMapping) == 12);
