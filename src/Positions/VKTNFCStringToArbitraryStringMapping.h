#pragma once

#include "Platform/Archiving/Coding.h"
#include "Platform/Foundation/Range.h"
#include "Positions/VKTRLEArray.h"

#include <QString>

#include <memory>

/*!
    \brief Translates code-unit locations in the NFC form of a text to code-unit locations in the
    text as the document holds it (the arbitrary string), from 0 up to and including the NFC
    form's length. Immutable once built; may be read from any thread.

    Keyed archive: version 1 under "CEF4EC3D-E07A-4F8A-AB58-DC4099DD9F21", the integer run-length
    array under "268000E1-5EC2-41AB-A619-A12C68FCD4EC". Another version, or a missing array, fails
    the decoding.
*/
class VKTNFCStringToArbitraryStringMapping : public Platform::Coding
{
public:
    // No mapping for a null string. \a NFCString: a non-empty string there is taken as the NFC
    // form; otherwise the computed NFC form is stored back through it.
    static std::shared_ptr<VKTNFCStringToArbitraryStringMapping>
    mappingWithString(const QString &string, QString *NFCString = nullptr);

    qint64 codeUnitLocationForNFCLocation(quint64 location) const;
    // Both ends mapped; (NotFound, 0) when either lies past the end.
    Platform::Range codeUnitRangeForNFCRange(Platform::Range range) const;

    const VKTIntegerRLEArray &targetLocationsByNFCLocations() const { return *m_locations; }
    std::shared_ptr<VKTNFCStringToArbitraryStringMapping> copy() const;
    QString description() const;

    QString classNameForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    static Platform::CodingPtr decodeWithCoder(Platform::KeyedUnarchiver &coder);
    static void registerClassForKeyedUnarchiver();

private:
    VKTNFCStringToArbitraryStringMapping() = default;
    std::shared_ptr<VKTIntegerRLEArray> m_locations;
};
