#pragma once

#include <QtGlobal>

/*!
    \brief The compact record of one element of a QHTML2 page that the HTML lookup table keeps by
    element ID: its ID, its parent's ID, its tag number and its flag bits. All zero is the none
    record.
*/
struct VKTHTMLElement
{
    quint32 ID = 0;
    quint32 parentID = 0;
    quint32 tag = 0;
    quint8 flags = 0;

    friend bool operator==(const VKTHTMLElement &, const VKTHTMLElement &) = default;
};

[[nodiscard]] constexpr VKTHTMLElement VKTHTMLElementMakeNone()
{
    return {};
}
