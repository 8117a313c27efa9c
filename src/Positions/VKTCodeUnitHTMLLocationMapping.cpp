/*
 * Converts between code-unit indexes and locations in HTML, one mapping entry at a time, and
 * prints the entries for debugging. One kind of entry leads from an index to a text offset or an
 * element edge, the other from an element to the index range it covers. Signed fields carry a
 * second meaning: a negative end element marks an entry for a single element, and a complemented
 * next index is what an element node stores.
 */
#include "Positions/VKTCodeUnitHTMLLocationMapping.h"

#include "Platform/Foundation/Assertions.h"

#include <algorithm>

VKTHTMLLocation
VKTCUIndexToHTMLLocationMappingGetHTMLLocation(VKTCodeUnitIndexToHTMLLocationMapping m,
                                               quint32 codeUnitIndex, VKTLocationPosition position)
{
    const bool before = position == VKTLocationPositionBefore;
    if (VKTCUIndexToHTMLLocationMappingIsText(m)) {
        // The subtraction below is unsigned, so an index before the start of the entry would wrap
        // to a huge offset.
        TAVREL_ASSERT(codeUnitIndex >= m.codeUnitIndex,
                      QStringLiteral("Did not expect negative delta offset"));
        const quint32 delta = codeUnitIndex - m.codeUnitIndex;
        // The position picks the side of the code unit: in an entry starting at 10, index 12 gives
        // offset 2 before it and offset 3 after it.
        return VKTHTMLLocationMakeWithTextOffset(VKTElementID(m.startElementID),
                                                 before ? delta : delta + 1);
    }
    // With no end element the entry stands for one element, and the position selects its start or
    // its end. The code-unit index has no influence from here on.
    if (m.endElementID < 0)
        return VKTHTMLLocationMakeWithElementLocation(VKTElementID(m.startElementID),
                                                      before ? VKTElementLocationAtStart
                                                             : VKTElementLocationAtEnd);
    // The entry lies between two elements, so the place before it is the end of the first, and the
    // place after it is the start of the second.
    if (before)
        return VKTHTMLLocationMakeWithElementLocation(VKTElementID(m.startElementID),
                                                      VKTElementLocationAtEnd);
    return VKTHTMLLocationMakeWithElementLocation(VKTElementID(m.endElementID),
                                                  VKTElementLocationAtStart);
}

QString VKTStringFromCUIndexToHTMLLocationMapping(VKTCodeUnitIndexToHTMLLocationMapping m)
{
    const qint32 index = qint32(m.codeUnitIndex);
    const qint32 end = qint32(VKTCUIndexToHTMLLocationMappingGetMaxCodeUnitIndex(m));
    if (VKTCUIndexToHTMLLocationMappingIsText(m)) {
        // An entry whose signed length is 0 is printed without the dots that stand for further
        // text.
        const QString form = m.signedCodeUnitLength == 0
            ? QStringLiteral(" [%1]<Text %2></Text>[%3] ")
            : QStringLiteral(" [%1]<Text %2>..</Text>[%3] ");
        return form.arg(index).arg(m.startElementID).arg(end);
    }
    if (m.endElementID < 0)
        return QStringLiteral(" [%1]<Element %2 />[%3] ").arg(index).arg(m.startElementID).arg(end);
    return QStringLiteral(" <Element %1 />[%2]..[%3]<Element %4 /> ")
        .arg(m.startElementID)
        .arg(index)
        .arg(end)
        .arg(m.endElementID);
}

QString VKTStringFromCUIndexToHTMLLocationMappingRef(const VKTCodeUnitIndexToHTMLLocationMapping *m)
{
    return m ? VKTStringFromCUIndexToHTMLLocationMapping(*m) : QStringLiteral("NULL");
}

// An equal pair of indexes is allowed and describes an element that covers no code units.
VKTHTMLElementToCodeUnitIndexMapping
VKTHTMLElementToCUIndexMappingMakeElementNode(VKTElementID elementID, quint32 codeUnitIndex,
                                              quint32 nextCodeUnitIndex)
{
    TAVREL_ASSERT(nextCodeUnitIndex >= codeUnitIndex,
                  QStringLiteral("nextCodeUnitIndex %1 must be equal to or greater than "
                                 "codeUnitIndex %2")
                      .arg(nextCodeUnitIndex)
                      .arg(codeUnitIndex));
    // The next index is stored as its bitwise complement, so 7 becomes -8 and 0 becomes -1. Plain
    // negation could not mark 0. Readers must go through the getter to undo this.
    return { elementID, codeUnitIndex, qint32(~nextCodeUnitIndex) };
}

// A text offset is first limited to the length of the entry, so with a range of 10 to 14 an offset
// of 9 counts as 4 and gives 14. The limit relies on the next index not lying below the start, as
// the subtraction is unsigned.
quint32 VKTHTMLElementToCUIndexMappingGetCodeUnitIndexForHTMLLocation(
    VKTHTMLElementToCodeUnitIndexMapping m, VKTHTMLLocation location)
{
    const quint32 c = m.codeUnitIndex;
    const quint32 n = VKTHTMLElementToCUIndexMappingGetNextCodeUnitIndex(m);
    if (VKTHTMLLocationIsText(location)) {
        const quint32 offset = quint32(location._offsetValue);
        const quint32 clamped = std::min(n - c, offset);
        if (VKTHTMLElementToCUIndexMappingHasTextNode(m))
            return c + clamped;
        // Snap to the nearer end; a tie goes to the start.
        return clamped > n - (c + clamped) ? n : c;
    }
    // Read the stored offset value directly: a location from stored data may hold any negative
    // value, and every element location other than the start is taken as the end.
    return location._offsetValue == VKTElementLocationAtStart ? c : n;
}

QString VKTStringFromHTMLElementToCUIndexMapping(VKTHTMLElementToCodeUnitIndexMapping m)
{
    const quint32 next = VKTHTMLElementToCUIndexMappingGetNextCodeUnitIndex(m);
    // The start index appears twice in the text form, once with the opening tag and once with the
    // closing one.
    if (VKTHTMLElementToCUIndexMappingHasTextNode(m))
        return QStringLiteral(" <%1 [%2] />...</[%3]>[%4] ")
            .arg(m.elementID)
            .arg(m.codeUnitIndex)
            .arg(m.codeUnitIndex)
            .arg(next);
    return QStringLiteral(" <%1 [%2] />[%3] ").arg(m.elementID).arg(m.codeUnitIndex).arg(next);
}

QString VKTStringFromHTMLElementToCUIndexMappingRef(const VKTHTMLElementToCodeUnitIndexMapping *m)
{
    return m ? VKTStringFromHTMLElementToCUIndexMapping(*m) : QStringLiteral("NULL");
}
