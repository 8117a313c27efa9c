/*
 * Builds byte strings whose bytewise order matches the comparison order of locators and of their
 * edges. KeyWriter opens a key with the class name and appends encoded fields; the two sortKey()
 * functions choose the fields through a chain of dynamic casts. Fields must be appended from the
 * most to the least significant, because the first differing byte decides.
 */
#include "Positions/VKTLocatorSortKey.h"

#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTCodeUnitTextLocatorEdge.h"
#include "Positions/VKTDoubleConversion_p.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTGeoLocatorEdge.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTImageRectLocatorEdge.h"
#include "Positions/VKTLegacyPDFRectLocator.h"
#include "Positions/VKTLegacyPDFTextLocator.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFRectLocatorEdge.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTPDFTextLocatorEdge.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTQHTML1TextLocatorEdge.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTextLocatorEdge.h"
#include "Positions/VKTTimeLocator.h"
#include "Positions/VKTTimeLocatorEdge.h"

#include "Platform/Foundation/MediaTime.h"

#include <QtEndian>

#include <bit>
#include <cmath>

namespace {

class KeyWriter
{
public:
    explicit KeyWriter(const QString &className)
    {
        m_key = className.toUtf8();
        // NUL sorts below every other byte, so a class name that is the beginning of a longer one
        // comes first whatever field bytes follow it.
        m_key.append('\0');
    }

    void unsignedNumber(quint64 value)
    {
        char bytes[8];
        // The most significant byte has to come first: 255 ends in 00 FF and 256 in 01 00, which
        // compare correctly byte by byte, while little-endian bytes would put 256 before 255.
        qToBigEndian(value, bytes);
        m_key.append(bytes, 8);
    }
    // Flipping the sign bit lays the signed range over the unsigned one in order: -1 becomes
    // 0x7FFFFFFFFFFFFFFF and 0 becomes 0x8000000000000000.
    void signedNumber(qint64 value) { unsignedNumber(quint64(value) ^ (quint64(1) << 63)); }
    void signedNumberDescending(qint64 value)
    {
        // The complement reverses the order of signedNumber(), so 5 is written with smaller bytes
        // than 3 and sorts before it.
        unsignedNumber(~(quint64(value) ^ (quint64(1) << 63)));
    }
    void real(double value)
    {
        // NaN is taken out first because the folding below would split it by its sign bit: a
        // negative NaN would land below -infinity. All ones lies above the key of +infinity,
        // 0xFFF0000000000000.
        if (std::isnan(value)) {
            unsignedNumber(~quint64(0));
            return;
        }
        if (value == 0)
            value = 0; // -0 sorts with 0, as it compares
        const quint64 bits = std::bit_cast<quint64>(value);
        // Among negative doubles a larger bit pattern is a smaller number, so all their bits are
        // inverted; the others only get the top bit set, which puts them above. 1.0
        // (0x3FF0000000000000) becomes 0xBFF0000000000000, and -1.0 (0xBFF0000000000000) becomes
        // 0x400FFFFFFFFFFFFF.
        unsignedNumber((bits >> 63) ? ~bits : bits | (quint64(1) << 63));
    }
    // MediaTime::compare(): -infinity, numeric times (by epoch, then as fractions), indefinite,
    // +infinity, invalid.
    void time(const Platform::MediaTime &time)
    {
        // Order 1 stands for the numeric times, which remain when none of the tests below applies.
        int order = 1;
        if (!time.isValid())
            order = 4;
        else if (time.isNegativeInfinity())
            order = 0;
        else if (time.isPositiveInfinity())
            order = 3;
        else if (time.isIndefinite())
            order = 2;
        m_key.append(char(order));
        // The other classes are complete with their class byte, so two indefinite times tie. The
        // shorter field does no harm to what follows, since keys whose class bytes differ are
        // already decided at that byte.
        if (order != 1)
            return;
        const qint64 scale = time.timescale(); // positive for a numeric time
        qint64 whole = time.value() / scale;
        qint64 rest = time.value() % scale;
        // C++ division truncates toward zero; this makes it round down, so that the rest lies
        // between 0 and scale - 1. The value -1 at scale 4 gives whole 0 and rest -1, corrected to
        // whole -1 and rest 3, that is -1 + 3/4.
        if (rest < 0) {
            --whole;
            rest += scale;
        }
        // Two fractions of timescales below 2^31 differ by more than 2^-62, so their first 64
        // binary digits differ too; equal fractions have the same digits.
        const unsigned __int128 digits
            = (static_cast<unsigned __int128>(rest) << 64) / quint64(scale);
        // As rest is below scale, digits stays below 2^64 and the narrowing loses nothing: 3/4
        // gives 0xC000000000000000. Equal times in different timescales, such as 1/2 and 300/600,
        // write the same numbers.
        signedNumber(time.epoch());
        signedNumber(whole);
        unsignedNumber(quint64(digits));
    }
    // The start of a rectangle on a page (page, top edge, left edge), then its end (bottom
    // edge, right edge), as the rectangle kinds compare them.
    void pagedRect(quint64 page, const Platform::Rect &rect)
    {
        unsignedNumber(page);
        real(rect.maxY());
        real(rect.minX());
        real(rect.minY());
        real(rect.maxX());
    }
    // A stretch by its start, then its end.
    void span(quint64 location, quint64 length)
    {
        unsignedNumber(location);
        unsignedNumber(location + length);
    }

    QByteArray key() const { return m_key; }

private:
    QByteArray m_key;
};

Platform::MediaTime edgeTime(const std::unique_ptr<VKTLocatorEdge> &edge)
{
    // A null edge and an edge of another class both make the cast null; a default-constructed time
    // is then written, so the key keeps its two time fields.
    const auto *time = dynamic_cast<const VKTTimeLocatorEdge *>(edge.get());
    return time ? time->time() : Platform::MediaTime();
}

} // namespace

namespace VKTLocatorSortKey {

QByteArray sortKey(const VKTLocator &locator)
{
    KeyWriter key(locator.className());
    // The first cast that succeeds chooses the fields, and a cast also accepts subclasses, so a
    // kind derived from another would have to be tested before it.
    if (const auto *text = dynamic_cast<const VKTTextLocator *>(&locator)) {
        key.span(text->naturalRange().location, text->naturalRange().length);
    } else if (const auto *codeUnits = dynamic_cast<const VKTCodeUnitTextLocator *>(&locator)) {
        key.span(quint64(codeUnits->codeUnitRange().location),
                 quint64(codeUnits->codeUnitRange().length));
    } else if (const auto *qhtml = dynamic_cast<const VKTQHTML1TextLocator *>(&locator)) {
        key.span(qhtml->naturalRange().location, qhtml->naturalRange().length);
    } else if (const auto *time = dynamic_cast<const VKTTimeLocator *>(&locator)) {
        key.time(edgeTime(time->startEdge()));
        key.time(edgeTime(time->endEdge()));
    } else if (const auto *geo = dynamic_cast<const VKTGeoLocator *>(&locator)) {
        key.real(geo->latitude());
        key.real(geo->longitude());
    } else if (const auto *image = dynamic_cast<const VKTImageRectLocator *>(&locator)) {
        key.pagedRect(image->pageIndex(), image->rect());
    } else if (const auto *pdfRect = dynamic_cast<const VKTPDFRectLocator *>(&locator)) {
        key.pagedRect(pdfRect->pageIndex(), pdfRect->rect());
    } else if (const auto *legacyRect = dynamic_cast<const VKTLegacyPDFRectLocator *>(&locator)) {
        key.pagedRect(legacyRect->pageIndex(), legacyRect->rect());
    } else if (const auto *pdfText = dynamic_cast<const VKTPDFTextLocator *>(&locator)) {
        key.unsignedNumber(pdfText->startPageIndex());
        key.unsignedNumber(pdfText->startLocation());
        key.unsignedNumber(pdfText->endPageIndex());
        key.unsignedNumber(pdfText->endLocation());
    } else if (const auto *legacyText = dynamic_cast<const VKTLegacyPDFTextLocator *>(&locator)) {
        // On one page (the start's test) the start, then the end.
        key.unsignedNumber(legacyText->pageIndex());
        key.unsignedNumber(legacyText->location());
        key.unsignedNumber(legacyText->max());
    }
    return key.key();
}

QByteArray sortKey(const VKTLocatorEdge &edge)
{
    KeyWriter key(edge.className());
    if (const auto *text = dynamic_cast<const VKTTextLocatorEdge *>(&edge)) {
        key.unsignedNumber(text->location());
    } else if (const auto *codeUnits = dynamic_cast<const VKTCodeUnitTextLocatorEdge *>(&edge)) {
        key.unsignedNumber(codeUnits->location());
    } else if (const auto *qhtml = dynamic_cast<const VKTQHTML1TextLocatorEdge *>(&edge)) {
        key.unsignedNumber(qhtml->location());
    } else if (const auto *time = dynamic_cast<const VKTTimeLocatorEdge *>(&edge)) {
        key.time(time->time());
    } else if (const auto *geo = dynamic_cast<const VKTGeoLocatorEdge *>(&edge)) {
        // Latitude alone takes part: edges that differ only in longitude get the same key.
        key.real(geo->latitude());
    } else if (const auto *image = dynamic_cast<const VKTImageRectLocatorEdge *>(&edge)) {
        key.unsignedNumber(image->pageIndex());
        // The edge's x is left out, so edges at the same height of one page tie.
        key.real(image->point().y);
    } else if (const auto *pdfRect = dynamic_cast<const VKTPDFRectLocatorEdge *>(&edge)) {
        key.unsignedNumber(pdfRect->pageIndex());
        // Heights are truncated before they are written, so 700.2 and 700.9 tie, and both sort
        // before 650.
        key.signedNumberDescending(VKTDoubleConversion::truncatedSigned(pdfRect->point().y));
    } else if (const auto *pdfText = dynamic_cast<const VKTPDFTextLocatorEdge *>(&edge)) {
        key.unsignedNumber(pdfText->pageIndex());
        // Going through double merges large neighbours such as 2^53 and 2^53 + 1, which then tie
        // in the key too.
        key.real(double(pdfText->location()));
    }
    return key.key();
}

} // namespace VKTLocatorSortKey
