#pragma once

#include "Platform/Archiving/Coding.h"
#include "Platform/Foundation/Range.h"
#include "Positions/VKTComposedCharacterSequenceMapping.h"
#include "Positions/VKTNaturalRange.h"
#include "Positions/VKTPointerArray.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace Platform {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace Platform

// The kinds of text lookup tables.
using VKTTextLookupTableType = quint64;
enum : VKTTextLookupTableType {
    // The base itself; for the text view: build no table.
    VKTTextLookupTableTypeNone = 0,
    VKTTextLookupTableTypeEDR = 1,
    VKTTextLookupTableTypeHTML = 2,
};

/*!
    \brief What every text lookup table of a QHTML2 text shares: the canonical text, its mapping
    between code units and composed character sequences (natural positions), the next free
    numeric element ID, the names of the page's images and the code units that editing must not
    delete.

    The base is abstract: the HTML and EDR tables derive from it, build it from the page data
    first (initWithLUTData()) and then read their own properties, and archive its keys first
    (sharedEncodeWithCoder(), sharedInitWithCoder()). A table is immutable once built, decoded or
    copied and may then be read from any thread.

    Page data (a JSON object, from the page scripts or the native producer alike): the string
    "canonicalString", the number "nextAvailableNumericElementID" (truncated, its low 64 bits;
    0 refuses the table), the array of strings "imageNames" and the ascending array of numbers
    "undeletableCodeUnitIndexes" (missing: no array). A number that is not a finite JSON number
    refuses the table; every refusal logs its reason at warning level.

    Keyed archive: "Version" (the class's currentVersion: EDR 2, HTML 3), the text as UTF-8 data
    under "F337FE59-…", the composed-character mapping under "5303CD12-…", the next element ID
    under "C2D243D9-…", the image-name set under "E9A74595-…" and the undeletable indexes as
    integer-array data under "B20094C7-…" (absent without an array). Stored tables are taken as
    they are: the mapping is not rebuilt from the text, but a mapping whose lengths disagree with
    the text is refused, since every conversion would answer positions outside the text.
*/
class VKTTextLookupTable : public Platform::Coding
{
public:
    ~VKTTextLookupTable() override;

    virtual VKTTextLookupTableType type() const { return VKTTextLookupTableTypeNone; }
    // The archive version of the class (the base: 0).
    static quint64 currentVersion() { return 0; }
    // currentVersion() of the receiver's class.
    virtual quint64 classCurrentVersion() const { return currentVersion(); }

    const QString &string() const { return m_string; }
    const std::shared_ptr<const VKTComposedCharacterSequenceMapping> &
    composedCharacterSequenceMapping() const
    {
        return m_mapping;
    }
    quint64 nextAvailableNumericElementID() const { return m_nextAvailableNumericElementID; }
    const QSet<QString> &imageNames() const { return m_imageNames; }
    // Ascending; none when the page data had no array.
    const std::shared_ptr<const VKTIntegerPointerArray> &undeletableCodeUnitIndexes() const
    {
        return m_undeletableCodeUnitIndexes;
    }

    quint64 naturalLength() const;
    quint64 codeUnitLength() const;
    quint64 maxCodeUnitInsertionPointIndex() const { return codeUnitLength(); }
    quint64 maxNaturalInsertionPointIndex() const { return naturalLength(); }
    // The index of the last character; 0 for an empty text (never a wrapped value).
    quint64 maxNaturalCharacterIndex() const;
    VKTNaturalRange naturalRangeForInsertionPointAtEndOfDocument() const;

    // The text of a range, or a null string (logged "invalid range") for an invalid one.
    QString substringWithNaturalRange(VKTNaturalRange naturalRange) const;
    QString substringWithCodeUnitRange(Platform::Range codeUnitRange) const;

    quint64 codeUnitIndexForNaturalIndex(quint64 naturalIndex) const;
    quint64 naturalIndexForCodeUnitIndex(quint64 codeUnitIndex) const;
    Platform::Range codeUnitRangeForNaturalRange(VKTNaturalRange naturalRange) const;
    VKTNaturalRange naturalRangeForCodeUnitRange(Platform::Range codeUnitRange) const;

    bool naturalIndexIsUndeletable(quint64 naturalIndex) const;
    bool naturalRangeContainsUndeletableIndexes(VKTNaturalRange naturalRange) const;
    quint64 numberOfUndeletableIndexesInNaturalRange(VKTNaturalRange naturalRange) const;
    // Whether every code unit of the range is undeletable (never for an empty range).
    bool naturalRangeIsUndeletable(VKTNaturalRange naturalRange) const;

    // Where the caret goes by one word from a natural index.
    quint64 nextWordFromNaturalIndex(quint64 naturalIndex, bool forward) const;

    virtual QString description() const;

    // The canonical text of an archived table, read without decoding the table; a null string
    // (logged) when the bytes are not such an archive.
    static QString stringFromLookupTableKeyedArchiveData(const QByteArray &data);

    // Fails the hard assertion: only the kinds of tables are archived.
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;

    // The class names a secure decoding of a table needs besides the table's own.
    static QStringList classNamesForSecureDecoding();
    static void registerClassesForKeyedUnarchiver();

    // Page-data numbers: truncated toward zero, their low 64 bits; none for a value that is not
    // a finite number.
    static std::optional<quint64> unsignedFromPageDataNumber(const QJsonValue &value);

protected:
    VKTTextLookupTable();
    VKTTextLookupTable(const VKTTextLookupTable &) = default;

    // Reads the shared properties of the page data; false (logged) when the table cannot be
    // built from it.
    bool initWithLUTData(const QJsonObject &data);
    // Reads the shared keys; false when the archive is of another version or inconsistent (the
    // unarchiver then fails with CoderReadCorruptError).
    bool sharedInitWithCoder(Platform::KeyedUnarchiver &coder);
    void sharedEncodeWithCoder(Platform::KeyedArchiver &coder) const;
    // Replaces the text (and nothing else).
    void setString(const QString &string);
    // The shared properties of \a table with its code units \a range replaced by \a text: the
    // new text and its composed-character mapping, undeletable indexes after the range moved by
    // the change of length, the same next element ID and image names. False (nothing set) for a
    // range outside the text or one holding an undeletable index.
    bool initByReplacingCodeUnits(const VKTTextLookupTable &table, Platform::Range range,
                                  const QString &text);

    // The decoder's refusal: logs the reason and fails the decoding.
    static void refuseLookupTableArchive(Platform::KeyedUnarchiver &coder, const QString &reason);

private:
    QString m_string;
    std::shared_ptr<const VKTComposedCharacterSequenceMapping> m_mapping;
    quint64 m_nextAvailableNumericElementID = 0;
    QSet<QString> m_imageNames;
    std::shared_ptr<const VKTIntegerPointerArray> m_undeletableCodeUnitIndexes;
};
