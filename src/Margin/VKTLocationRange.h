#pragma once

#include <QString>

/*!
    \brief An extent along the coding margin: two doubles, minimum and maximum.

    The document editors and printing views give each quotation's extent in this form, and the
    margin's location and scroll ranges have it too. A plain value; nothing orders or checks the
    two bounds (the layout reads the smaller one as the start).
*/
struct VKTLocationRange
{
    double minimum = 0;
    double maximum = 0;

    friend constexpr bool operator==(const VKTLocationRange &, const VKTLocationRange &) = default;
};

// The two numbers in the order passed, not sorted.
constexpr VKTLocationRange VKTLocationRangeMake(double minimum, double maximum)
{
    return { minimum, maximum };
}

// "{minimum, maximum}" with six decimals ("{%f, %f}").
QString NSStringFromVKTLocationRange(VKTLocationRange range);
