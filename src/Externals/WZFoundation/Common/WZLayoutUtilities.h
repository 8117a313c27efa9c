#pragma once

#include <QString>
#include <QtGlobal>

/*!
    \brief Shares \a space among \a count items by priority, in whole units (backing-store
    pixels: callers convert their point lengths before and after).

    The four arrays each hold \a count elements and belong to the caller; only \a sizes is
    written. Items of equal priority form a group; groups are served from the greatest priority
    value down. Growing (\a space > 0) first raises every item towards its minimum size, group by
    group, then towards its maximum; shrinking (\a space < 0) first lowers every item towards its
    maximum, then towards its minimum. Within a group the space is split evenly: all members grow
    (or shrink) by the same step until one of them reaches its limit, that one drops out and the
    rest go on. Units left over from an integer division go one each to members taken in turn
    from a start position drawn at random once per call, which moves on with every extra unit
    handed out, so repeated layouts do not always favour the same item.

    No item is ever moved past the limit of the current phase. An unlimited maximum is written as
    the largest qint64. Returns the part of \a space that could not be placed (same sign, 0 when
    all of it was); a \a space of 0 changes nothing and returns 0, a \a count of 0 returns
    \a space unchanged.

        qint64 sizes[3] = {0, 0, 0}, mins[3] = {0, 0, 0}, maxs[3] = {10, 10, 10};
        quint64 priorities[3] = {0, 0, 0};
        WZDistributeSpace(sizes, mins, maxs, priorities, 3, 10); // {4, 3, 3} in some rotation

    \note Pure apart from the random start; safe on any thread.
*/
qint64 WZDistributeSpace(qint64 *sizes, const qint64 *minSizes, const qint64 *maxSizes,
                         const quint64 *priorities, quint64 count, qint64 space);

// "[1, -2, 3]": the values joined by ", " in brackets, each written as a signed 64-bit integer;
// a count of 0 gives "[]".
QString NSStringFromNSIntegerArray(const qint64 *values, quint64 count);
QString NSStringFromNSUIntegerArray(const quint64 *values, quint64 count);
