#pragma once

// The run walk shared by the normalisation mappings, and the archive helpers of all string
// mappings.

#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Range.h"
#include "Platform/Text/TextBoundaries.h"
#include "Positions/VKTRLEArray.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace VKTStringMappingWalk {

// The version of the normalisation mappings' archives ("…DC4099DD9F21", the key the NFD table
// shares; the NFC table's own version key differs in two digits).
inline const QString normalizationVersionKey
    = QStringLiteral("CEF4EC3D-E07A-4F8A-AB58-DC4099DD9F21");
// The array of the NFC-to-arbitrary and NFD mappings.
inline const QString targetLocationsKey = QStringLiteral("268000E1-5EC2-41AB-A619-A12C68FCD4EC");

enum class PartnerRule {
    // The partner's composed character sequence that holds the index; (length, 0) at the end.
    Sequence,
    // The index itself with length 1; the partner is not looked at.
    Index,
};
enum class Form { OneStep, Spread };

// Walks \a walked by composed character sequences against \a partner and answers the integer
// run-length array of the mapping. Where the two forms of a sequence differ in length, a partner
// sequence of one code unit counts as one index; a longer one is spread over all its code units,
// so that the positions after it stay aligned.
inline std::shared_ptr<VKTIntegerRLEArray> runWalk(const QString &walked, const QString &partner,
                                                   PartnerRule rule, Form form)
{
    auto array = VKTIntegerRLEArray::integerRLEArray();
    qint64 start = 0; // A
    quint64 length = 0; // B
    Platform::Range previous(0, 0); // D
    Platform::enumerateComposedCharacterSequences(
        walked, Platform::Range(0, walked.size()), [&](Platform::Range sequence) {
            const qint64 at = previous.max();
            Platform::Range partnerRange(at, 1); // C
            if (rule == PartnerRule::Sequence) {
                partnerRange = at < partner.size()
                    ? Platform::composedCharacterSequenceAt(partner, at)
                    : Platform::Range(partner.size(), 0);
            }
            if (partnerRange.length == sequence.length) {
                length += quint64(sequence.length);
            } else if (partnerRange.length > 1) {
                // A partner sequence of several code units (NFC composing only some marks of a
                // sequence, or a character that expands in both forms): every index inside the
                // sequence answers the other side's start, and the next index the position
                // after the whole sequence on that side.
                length += 1;
                array->addInteger(start, length);
                if (form == Form::OneStep) {
                    for (qint64 i = 1; i < partnerRange.length; ++i)
                        array->addInteger(sequence.location, 1);
                    start = sequence.max();
                } else {
                    for (qint64 i = 1; i < sequence.length; ++i)
                        array->addInteger(partnerRange.location, 1);
                    start = partnerRange.max();
                }
                length = 0;
            } else {
                length += 1;
                array->addInteger(start, length);
                if (form == Form::OneStep) {
                    start = sequence.max();
                    length = 0;
                } else {
                    start = partnerRange.location;
                    for (qint64 i = 2; i < sequence.length; ++i)
                        array->addInteger(start, 1);
                    length = 1;
                }
            }
            previous = partnerRange;
            return true;
        });
    array->addInteger(start, length + 1);
    return array;
}

inline bool refuseMappingArchive(Platform::KeyedUnarchiver &coder, const QString &reason)
{
    coder.failWithError(
        Platform::Error::make(Platform::CocoaErrorDomain, Platform::CoderReadCorruptError, reason));
    return false;
}

// The run-length array of class \a Array under \a key, or null after failing \a coder.
template<class Array>
std::shared_ptr<Array> decodeRLEArray(Platform::KeyedUnarchiver &coder, const QString &key)
{
    VKTRLEArray::registerClassesForKeyedUnarchiver();
    const QVariant object
        = coder.decodeObjectOfClassesForKey(VKTRLEArray::classNamesForSecureDecoding(), key);
    auto array = std::dynamic_pointer_cast<Array>(object.value<Platform::CodingPtr>());
    if (!array && coder.error().isNull())
        refuseMappingArchive(coder,
                             QStringLiteral("String mapping archive lacks its array %1").arg(key));
    return array;
}

// (f(l), f(l + n) - f(l)) through \a f; (NotFound, 0) when either end maps to nowhere.
template<class F> Platform::Range mapRangeEnds(Platform::Range range, F &&f)
{
    const qint64 start = f(quint64(range.location));
    const qint64 end = f(quint64(range.location) + quint64(range.length));
    if (start == Platform::NotFound || end == Platform::NotFound || end < start)
        return Platform::Range(Platform::NotFound, 0);
    return Platform::Range(start, end - start);
}

} // namespace VKTStringMappingWalk
