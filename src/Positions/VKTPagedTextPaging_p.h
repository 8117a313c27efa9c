#pragma once

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Range.h"
#include "Positions/PositionsLogging.h"
#include "Positions/VKTPagedRange.h"

#include <QLoggingCategory>

#include <QList>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <optional>

/*
    The paging of the global text shared by the paged text tables and the PDF lookup table: the
    page texts joined in page order with one separator after every page but the last. Page p with
    n(p) characters starts at G(p) = sum over q < p of (n(q) + 1).

    Positions arrive from stored locators and tables made elsewhere, so a location past the last
    page is clamped to the end of the last page (a table without pages answers (0, 0)), and a page
    index past the pages answers NotFound as a global location, with a log line.
*/
namespace VKTPagedTextPaging {

// The block of the enumerations: (page index, location on the page, length).
using PagedRangeBlock = std::function<void(quint64 pageIndex, quint64 location, quint64 length)>;

template<class Lengths> VKTPagedLocation pagedLocation(const Lengths &lengths, quint64 global)
{
    const quint64 count = quint64(lengths.size());
    if (count == 0)
        return VKTPagedLocationMake(0, 0);
    quint64 page = 0;
    while (page + 1 < count && global >= quint64(lengths[page]) + 1) {
        global -= quint64(lengths[page]) + 1;
        ++page;
    }
    if (global > quint64(lengths[page])) {
        qCWarning(lcPositions) << "Global location past the last page clamped to its end";
        global = quint64(lengths[page]);
    }
    return VKTPagedLocationMake(page, global);
}

template<class Lengths> VKTPagedRange pagedRange(const Lengths &lengths, Platform::Range range)
{
    const quint64 location = quint64(range.location);
    const VKTPagedLocation start = pagedLocation(lengths, location);
    VKTPagedLocation end = pagedLocation(lengths, location + quint64(range.length));
    if (end.location == 0 && end.pageIndex > start.pageIndex)
        end = VKTPagedLocationMake(end.pageIndex - 1, quint64(lengths[end.pageIndex - 1]));
    return VKTPagedRangeMake(start, end);
}

template<class Lengths> qint64 globalLocation(const Lengths &lengths, VKTPagedLocation location)
{
    if (location.pageIndex >= quint64(lengths.size())) {
        qCWarning(lcPositions) << "Paged location on page" << location.pageIndex << "of"
                               << lengths.size() << "pages has no global location";
        return Platform::NotFound;
    }
    quint64 global = 0;
    for (quint64 page = 0; page < location.pageIndex; ++page)
        global += quint64(lengths[page]) + 1;
    global += location.location;
    return global > quint64(Platform::NotFound) ? Platform::NotFound : qint64(global);
}

template<class Lengths> Platform::Range globalRange(const Lengths &lengths, VKTPagedRange range)
{
    const qint64 a = globalLocation(lengths, range.start);
    const qint64 b = globalLocation(lengths, range.end);
    if (a == Platform::NotFound || b == Platform::NotFound)
        return Platform::Range(Platform::NotFound, 0);
    return Platform::Range(std::min(a, b), a < b ? b - a : a - b);
}

// One call per page the range touches; pages past the last are not called. Locations past the
// end of their page count as that end, and a range whose end lies before its start calls nothing,
// so that no call reaches beyond a page.
template<class Lengths>
void enumerateRangesForPagedRange(const Lengths &lengths, VKTPagedRange range,
                                  const PagedRangeBlock &block)
{
    const quint64 count = quint64(lengths.size());
    VKTPagedLocation start = range.start;
    VKTPagedLocation end = range.end;
    if (start.pageIndex >= count || end.pageIndex < start.pageIndex)
        return;
    start.location = std::min(start.location, quint64(lengths[start.pageIndex]));
    if (end.pageIndex < count)
        end.location = std::min(end.location, quint64(lengths[end.pageIndex]));
    if (start.pageIndex == end.pageIndex) {
        if (end.location >= start.location)
            block(start.pageIndex, start.location, end.location - start.location);
        return;
    }
    block(start.pageIndex, start.location, quint64(lengths[start.pageIndex]) - start.location);
    for (quint64 page = start.pageIndex + 1; page < end.pageIndex && page < count; ++page)
        block(page, 0, quint64(lengths[page]));
    if (end.pageIndex < count)
        block(end.pageIndex, 0, end.location);
}

// The sum of n(p) + 1 over all pages but the last, plus n(last); 0 without pages. NotFound when
// it does not fit.
inline qint64 globalLength(const QList<quint64> &lengths)
{
    quint64 total = 0;
    for (qsizetype page = 0; page < lengths.size(); ++page) {
        const quint64 add = lengths[page] + (page > 0 ? 1 : 0);
        if (lengths[page] > quint64(Platform::NotFound)
            || add > quint64(Platform::NotFound) - total)
            return Platform::NotFound;
        total += add;
    }
    return qint64(total);
}

inline void encodePageLengths(Platform::KeyedArchiver &coder, const QList<quint64> &lengths,
                              const QString &key)
{
    QVariantList list;
    list.reserve(lengths.size());
    for (quint64 length : lengths)
        list.append(QVariant::fromValue(qint64(length)));
    coder.encodeObject(list, key);
}

inline bool refusePagedTableArchive(Platform::KeyedUnarchiver &coder, const QString &reason)
{
    if (coder.error().isNull())
        coder.failWithError(Platform::Error::make(Platform::CocoaErrorDomain,
                                                  Platform::CoderReadCorruptError, reason));
    return false;
}

// The page lengths under \a key: a list of whole numbers from 0 to NotFound, or none after
// failing \a coder.
inline std::optional<QList<quint64>> decodePageLengths(Platform::KeyedUnarchiver &coder,
                                                       const QString &key)
{
    const QVariant object = coder.decodeObjectForKey(key);
    if (object.typeId() != QMetaType::QVariantList) {
        refusePagedTableArchive(coder,
                                QStringLiteral("Paged table archive lacks its page lengths"));
        return std::nullopt;
    }
    QList<quint64> lengths;
    for (const QVariant &value : object.toList()) {
        bool ok = false;
        const qint64 length = value.toLongLong(&ok);
        const int type = value.typeId();
        const bool integral = type == QMetaType::Int || type == QMetaType::LongLong
            || type == QMetaType::UInt || type == QMetaType::ULongLong;
        if (!integral || !ok || length < 0 || length == Platform::NotFound) {
            refusePagedTableArchive(coder,
                                    QStringLiteral("Invalid page length in paged table archive"));
            return std::nullopt;
        }
        lengths.append(quint64(length));
    }
    return lengths;
}

} // namespace VKTPagedTextPaging
