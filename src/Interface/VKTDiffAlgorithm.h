#pragma once

#include "Platform/Foundation/Assertions.h"

#include <QList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <new>
#include <vector>

/*!
    The difference of two arrays: Myers' O(ND) algorithm in its linear-space form (a divide and
    conquer search for a middle snake, common prefixes and suffixes stripped at every step).

    VKTFindDifference(A, B, comparator, handler) reports a shortest edit script that turns A into
    B as runs, in ascending order over both arrays: the handler receives (operation, A location,
    A length, B location, B length) with the operation -1 for a deletion (B length 0, the B
    location is where the run would have stood), 0 for a common run (equal lengths) and 1 for an
    insertion (A length 0, the A location is the position before which it is inserted). Adjacent
    reports of one kind are not merged. Where several shortest scripts exist the search order
    decides, and it is fixed: two arrays with nothing in common report the insertion before the
    deletion.

    Without a comparator elements are equal when `==` says so: for pointer elements that is
    identity, so equal values held by distinct objects differ. The comparator is called with the
    element of A first.

    Pure and synchronous: the handler is called zero or more times before the function returns,
    on the caller's thread; it may change the two arrays, as the elements are copied out first.
    Time grows with (N+M)·D, storage is linear in N+M, allocated once per call (the two copies
    and two diagonal arrays of 2(N+M)+4 entries, uninitialised: every entry is written before
    it is read).
*/

// A point (x, y) of the edit graph: x an index into A, y an index into B.
struct VKTDifferencePoint
{
    qint64 x = 0;
    qint64 y = 0;
    bool operator==(const VKTDifferencePoint &) const = default;
};

template<class T> using VKTComparator = std::function<bool(const T &a, const T &b)>;
using VKTDifferenceHandler = std::function<void(qint64 operation, qint64 aLocation, qint64 aLength,
                                                qint64 bLocation, qint64 bLength)>;

namespace VKTDiffAlgorithmDetail {

template<class T, class Equal> struct DifferenceSearch
{
    const T *a;
    const T *b;
    qint64 *forward;
    qint64 *reverse;
    const Equal &equal;
    const VKTDifferenceHandler &handler;

    VKTDifferencePoint middleSnake(qint64 x, qint64 xe, qint64 y, qint64 ye) const
    {
        const qint64 n = xe - x;
        const qint64 m = ye - y;
        const qint64 k0 = x - y;
        const qint64 kE = xe - ye;
        const qint64 delta = n - m;
        const bool odd = (delta & 1) != 0;
        const qint64 fOffset = n + m + 1 - k0;
        const qint64 rOffset = n + m + 1 - kE;
        auto F = [&](qint64 k) -> qint64 & { return forward[k + fOffset]; };
        auto R = [&](qint64 k) -> qint64 & { return reverse[k + rOffset]; };
        F(k0 + 1) = x;
        R(kE - 1) = xe;
        const qint64 last = (n + m) / 2 + 1;
        for (qint64 d = 0; d <= last; ++d) {
            for (qint64 k = k0 - d; k <= k0 + d; k += 2) {
                qint64 px;
                if (k == k0 - d) {
                    px = F(k + 1);
                } else {
                    px = F(k - 1) + 1;
                    if (k < k0 + d && F(k + 1) > F(k - 1))
                        px = F(k + 1);
                }
                while (px < xe && px - k < ye && equal(px, px - k))
                    ++px;
                F(k) = px;
                if (odd && kE - d < k && k < kE + d && R(k) <= px)
                    return { px, px - k };
            }
            for (qint64 k = kE - d; k <= kE + d; k += 2) {
                qint64 px;
                if (k == kE + d) {
                    px = R(k - 1);
                } else {
                    px = R(k + 1) - 1;
                    if (k > kE - d && R(k - 1) <= R(k + 1) - 1)
                        px = R(k - 1);
                }
                while (px > x && px - k > y && equal(px - 1, px - 1 - k))
                    --px;
                R(k) = px;
                if (!odd && k0 - d <= k && k <= k0 + d && px <= F(k))
                    return { F(k), F(k) - k };
            }
        }
        TAVREL_ASSERT(false, QStringLiteral("the algorithm should never come here."));
        return { x, y };
    }

    void step(qint64 x, qint64 xe, qint64 y, qint64 ye) const
    {
        qint64 prefix = 0;
        while (x < xe && y < ye && equal(x, y)) {
            ++x;
            ++y;
            ++prefix;
        }
        qint64 suffix = 0;
        while (x < xe && y < ye && equal(xe - 1, ye - 1)) {
            --xe;
            --ye;
            ++suffix;
        }
        if (prefix > 0)
            handler(0, x - prefix, prefix, y - prefix, prefix);
        const qint64 n = xe - x;
        const qint64 m = ye - y;
        if (n == 0 && m > 0) {
            handler(1, x, 0, y, m);
        } else if (n > 0 && m == 0) {
            handler(-1, x, n, y, 0);
        } else if (n > 0 && m > 0) {
            const VKTDifferencePoint split = middleSnake(x, xe, y, ye);
            step(x, split.x, y, split.y);
            step(split.x, xe, split.y, ye);
        }
        if (suffix > 0)
            handler(0, xe, suffix, ye, suffix);
    }
};

// The elements of both arrays, copied out once per call: the handler may change the arrays it
// was given (a caller applying the reports to A as they arrive) without the search reading
// storage that has moved or gone.
template<class T> struct DifferenceBuffers
{
    std::vector<T> a;
    std::vector<T> b;
};

template<class T, class Equal>
void findDifference(const DifferenceBuffers<T> &buffers, qint64 n, qint64 m, const Equal &equal,
                    const VKTDifferenceHandler &handler)
{
    // Every entry is written before it is read, so the arrays are left uninitialised: large
    // ones then cost only the pages a search touches.
    const qint64 size = 2 * (n + m) + 4;
    std::unique_ptr<qint64[]> forward;
    std::unique_ptr<qint64[]> reverse;
    try {
        forward.reset(new qint64[size_t(size)]);
        reverse.reset(new qint64[size_t(size)]);
    } catch (const std::bad_alloc &) {
        TAVREL_ASSERT(false, QStringLiteral("Unable to allocate memory"));
    }
    const DifferenceSearch<T, Equal> search {
        buffers.a.data(), buffers.b.data(), forward.get(), reverse.get(), equal, handler
    };
    search.step(0, n, 0, m);
}

template<class T> DifferenceBuffers<T> copyElements(const QList<T> &a, const QList<T> &b)
{
    DifferenceBuffers<T> buffers;
    try {
        buffers.a.assign(a.cbegin(), a.cend());
        buffers.b.assign(b.cbegin(), b.cend());
    } catch (const std::bad_alloc &) {
        TAVREL_ASSERT(false, QStringLiteral("Unable to allocate memory"));
    }
    return buffers;
}

} // namespace VKTDiffAlgorithmDetail

// Reports the edit script from \a a to \a b to \a handler (required: hard parameter assertion).
template<class T>
void VKTFindDifference(const QList<T> &a, const QList<T> &b, const VKTComparator<T> &comparator,
                       const VKTDifferenceHandler &handler)
{
    TAVREL_PARAMETER_ASSERT(handler);
    const VKTDiffAlgorithmDetail::DifferenceBuffers<T> buffers
        = VKTDiffAlgorithmDetail::copyElements(a, b);
    const T *as = buffers.a.data();
    const T *bs = buffers.b.data();
    if (comparator) {
        const auto equal = [&](qint64 x, qint64 y) { return comparator(as[x], bs[y]); };
        VKTDiffAlgorithmDetail::findDifference(buffers, qint64(buffers.a.size()),
                                               qint64(buffers.b.size()), equal, handler);
    } else {
        const auto equal = [&](qint64 x, qint64 y) { return as[x] == bs[y]; };
        VKTDiffAlgorithmDetail::findDifference(buffers, qint64(buffers.a.size()),
                                               qint64(buffers.b.size()), equal, handler);
    }
}

template<class T>
void VKTFindDifference(const QList<T> &a, const QList<T> &b, const VKTDifferenceHandler &handler)
{
    VKTFindDifference(a, b, VKTComparator<T>(), handler);
}
