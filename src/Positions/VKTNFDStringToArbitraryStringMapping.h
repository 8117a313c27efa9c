#pragma once

#include "Platform/Archiving/Coding.h"
#include "Platform/Foundation/Range.h"
#include "Positions/VKTNaturalRange.h"
#include "Positions/VKTRLEArray.h"

#include <QString>

#include <memory>

// What the NFD mapping's values count in the arbitrary string.
enum VKTNFDMappingOption : quint64 {
    VKTNFDMappingOptionCodeUnitsToComposedCharacterSequences = 0, // natural locations
    VKTNFDMappingOptionCodeUnitsToCodeUnits = 1,
};

/*!
    \brief Translates code-unit locations in the NFD form of a text to locations in the text as
    the document holds it, in code units (option 1) or composed character sequences (option 0).
    The subclasses fix the option and add the accessors of their unit. Immutable once built; may
    be read from any thread.

    Keyed archive: version 1 under "CEF4EC3D-E07A-4F8A-AB58-DC4099DD9F21", the option under
    "AFC554AC-891E-4E6E-AD7A-66C46584D09E", the integer run-length array under
    "268000E1-5EC2-41AB-A619-A12C68FCD4EC". Another version, an option of 2 or more (or, for a
    subclass, the other option) or a missing array fails the decoding.
*/
class VKTNFDStringToArbitraryStringMapping : public Platform::Coding
{
public:
    // The designated initialiser: no mapping for a null string; an option of 2 or more is a hard
    // assertion ("…: Invalid mapping option."). The NFD form is always computed and, when
    // \a NFDString is given, stored there.
    static std::shared_ptr<VKTNFDStringToArbitraryStringMapping>
    mappingWithString(const QString &string, QString *NFDString, quint64 mappingOption);

    quint64 mappingOption() const { return m_option; }
    qint64 targetLocationForNFDLocation(quint64 location) const;
    // Both ends mapped; (NotFound, 0) when either lies past the end.
    Platform::Range targetRangeForNFDRange(Platform::Range range) const;

    const VKTIntegerRLEArray &targetLocationsByNFDLocations() const { return *m_locations; }
    std::shared_ptr<VKTNFDStringToArbitraryStringMapping> copy() const;
    QString description() const;

    QString classNameForKeyedArchiver() const override;
    QStringList classHierarchyForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    static void registerClassesForKeyedUnarchiver();
    static QStringList classNamesForSecureDecoding();

    // An empty mapping of this class, for copying and decoding.
    virtual std::shared_ptr<VKTNFDStringToArbitraryStringMapping> makeEmpty() const;

protected:
    VKTNFDStringToArbitraryStringMapping() = default;
    // Builds into this empty mapping.
    void build(const QString &string, QString *NFDString, quint64 mappingOption);
    bool decode(Platform::KeyedUnarchiver &coder, bool anyOption);

    quint64 m_option = VKTNFDMappingOptionCodeUnitsToCodeUnits;
    std::shared_ptr<VKTIntegerRLEArray> m_locations;
};

class VKTNFDStringToArbitraryStringCodeUnitMapping : public VKTNFDStringToArbitraryStringMapping
{
public:
    static std::shared_ptr<VKTNFDStringToArbitraryStringCodeUnitMapping>
    mappingWithString(const QString &string, QString *NFDString = nullptr);

    // Hard assertions unless the option is VKTNFDMappingOptionCodeUnitsToCodeUnits.
    qint64 codeUnitLocationForNFDLocation(quint64 location) const;
    Platform::Range codeUnitRangeForNFDRange(Platform::Range range) const;

    QString classNameForKeyedArchiver() const override;

    // An empty mapping of this class, for copying and decoding.
    std::shared_ptr<VKTNFDStringToArbitraryStringMapping> makeEmpty() const override;

private:
    friend class VKTNFDStringToArbitraryStringMapping;
    VKTNFDStringToArbitraryStringCodeUnitMapping() = default;
};

class VKTNFDStringToArbitraryStringNaturalMapping : public VKTNFDStringToArbitraryStringMapping
{
public:
    static std::shared_ptr<VKTNFDStringToArbitraryStringNaturalMapping>
    mappingWithString(const QString &string, QString *NFDString = nullptr);

    // Hard assertions unless the option is
    // VKTNFDMappingOptionCodeUnitsToComposedCharacterSequences.
    quint64 naturalLocationForNFDLocation(quint64 location) const;
    VKTNaturalRange naturalRangeForNFDRange(Platform::Range range) const;

    QString classNameForKeyedArchiver() const override;

    // An empty mapping of this class, for copying and decoding.
    std::shared_ptr<VKTNFDStringToArbitraryStringMapping> makeEmpty() const override;

private:
    friend class VKTNFDStringToArbitraryStringMapping;
    VKTNFDStringToArbitraryStringNaturalMapping() = default;
};
