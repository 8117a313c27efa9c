#pragma once

#include "Platform/Archiving/Coding.h"
#include "Platform/Foundation/Range.h"
#include "Positions/VKTRLEArray.h"

#include <QString>

#include <memory>

/*!
    \brief Translates code-unit locations in the text as the document holds it (the arbitrary
    string) to code-unit locations in its NFC form, from 0 up to and including the string's
    length: every code unit of a sequence whose NFC form differs answers that form's start.
    Immutable once built; may be read from any thread.

    Keyed archive: version 1 under "CEF4EC3D-E07A-4F8A-AB58-DC4099DD9F21", the integer run-length
    array under "5D68869C-2E83-47C4-9E30-6FACA6299DBA". Another version, or a missing array, fails
    the decoding.
*/
class VKTArbitraryStringToNFCStringMapping : public Platform::Coding
{
public:
    // \a NFCString: a non-empty string there is taken as the NFC form; otherwise the NFC form is
    // computed (and stored back through it). A null string maps as the empty string.
    static std::shared_ptr<VKTArbitraryStringToNFCStringMapping>
    mappingWithString(const QString &string, QString *NFCString = nullptr);

    quint64 count() const { return m_locations->count(); }
    qint64 NFCLocationForCodeUnitLocation(quint64 location) const;
    // Both ends mapped; (NotFound, 0) when either lies past the end.
    Platform::Range NFCRangeForCodeUnitRange(Platform::Range range) const;

    const VKTIntegerRLEArray &NFCLocationsByArbitraryLocations() const { return *m_locations; }
    std::shared_ptr<VKTArbitraryStringToNFCStringMapping> copy() const;
    QString description() const;

    QString classNameForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    static Platform::CodingPtr decodeWithCoder(Platform::KeyedUnarchiver &coder);
    static void registerClassForKeyedUnarchiver();

private:
    VKTArbitraryStringToNFCStringMapping() = default;
    std::shared_ptr<VKTIntegerRLEArray> m_locations;
};
