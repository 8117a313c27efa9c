#pragma once

#include "Platform/Archiving/Coding.h"
#include "Platform/Foundation/Range.h"
#include "Positions/VKTNaturalRange.h"
#include "Positions/VKTRLEArray.h"

#include <QString>

#include <memory>

/*!
    \brief Translates between code-unit indexes and composed-character-sequence (natural) indexes
    of one string, both ways. Immutable once built; may be read from any thread.

    A stored mapping belongs to its string only when isMappingForString() says so: the string's
    length must match and the MD5 digest of the whole string (the stringHash field) too. The
    digest is always taken over the whole text, so a string changed only in the middle is never
    taken for the one the mapping was built from.

    Keyed archive: version 1 under "90BE9A7F-EDF2-4DBC-A798-85BC984B5EB4", stringHash under
    "50AF84EA-…", the two lengths under "9BC31A2D-…" and "EB72DEE2-…", the range array under
    "7A6E1697-…" and the index array under "FD1EFF0A-…". Another version, a negative length,
    missing arrays or arrays whose counts disagree with the lengths fail the decoding.
*/
class VKTComposedCharacterSequenceMapping : public Platform::Coding
{
public:
    // No mapping for a null string.
    static std::shared_ptr<VKTComposedCharacterSequenceMapping>
    mappingWithString(const QString &string);

    // Whether this mapping was built from \a string (length and whole-text digest).
    bool isMappingForString(const QString &string) const;

    const QString &stringHash() const { return m_stringHash; }
    quint64 lengthInCodeUnits() const { return m_lengthInCodeUnits; }
    quint64 lengthInComposedCharacterSequences() const { return m_lengthInSequences; }
    const VKTRangeRLEArray &codeUnitRangesByComposedCharacterSequenceIndex() const
    {
        return *m_ranges;
    }
    const VKTIntegerRLEArray &composedCharacterSequenceIndexesByCodeUnitIndex() const
    {
        return *m_indexes;
    }

    // 0 for an empty string; the count for the string's length; NotFound past it.
    quint64 composedCharacterSequenceIndexAtCodeUnitIndex(quint64 codeUnitIndex) const;
    quint64 codeUnitIndexAtComposedCharacterSequenceIndex(quint64 sequenceIndex) const;
    // (length, 0) at the count; (NotFound, 0), logged, past it.
    Platform::Range codeUnitRangeAtComposedCharacterSequenceIndex(quint64 sequenceIndex) const;
    // A range running past the end is shortened (logged); a location past it answers
    // (NotFound, 0), logged.
    Platform::Range codeUnitRangeForComposedCharacterSequenceRange(VKTNaturalRange range) const;
    // The sequences from the one holding the start to the one holding the end (a range that ends
    // inside a sequence stops before it); the none natural range for a location past the end.
    VKTNaturalRange composedCharacterSequenceRangeForCodeUnitRange(Platform::Range range) const;

    std::shared_ptr<VKTComposedCharacterSequenceMapping> copy() const;
    QString description() const;

    QString classNameForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    static Platform::CodingPtr decodeWithCoder(Platform::KeyedUnarchiver &coder);
    static void registerClassForKeyedUnarchiver();

private:
    VKTComposedCharacterSequenceMapping() = default;

    QString m_stringHash;
    quint64 m_lengthInCodeUnits = 0;
    quint64 m_lengthInSequences = 0;
    std::shared_ptr<VKTRangeRLEArray> m_ranges;
    std::shared_ptr<VKTIntegerRLEArray> m_indexes;
};
