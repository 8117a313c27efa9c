/*
 * Fills a text table from page data, from a keyed archive or from another table with some code
 * units replaced, then answers questions about it by converting between natural positions and code
 * units. The string is set before its mapping, because the mapping is either built from it or
 * checked against it. Undeletable indexes are kept as code units, so questions in natural
 * positions go through the mapping before they reach the sorted-array helpers. A build that
 * returns false can leave members partly filled, so its table must be dropped.
 */
#include "Positions/VKTTextLookupTable.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Text/TextBoundaries.h"
#include "Positions/PositionsLogging.h"
#include "Positions/VKTDoubleConversion_p.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The keys are shared by the encoder, the decoder and, for the text, the reader that walks the raw
// property list. Changing one would cut off that value in tables already stored.
const QString textTableVersionKey = QStringLiteral("Version");
const QString textTableStringKey = QStringLiteral("F337FE59-C919-40D5-AAA7-A8FBB5AE6188");
const QString textTableMappingKey = QStringLiteral("5303CD12-D971-4BA3-8F60-4DC3D51F897B");
const QString textTableNextElementIDKey = QStringLiteral("C2D243D9-431E-4A1B-8022-C3876BAD5BF4");
const QString textTableImageNamesKey = QStringLiteral("E9A74595-8BD6-4CE6-BABD-FD10D45E24C6");
const QString textTableUndeletableKey = QStringLiteral("B20094C7-D802-43CD-A44A-132A1ACED128");

// Returns false in all cases, so that a caller can log and refuse in a single return statement.
bool refuseLUTData(const QString &reason)
{
    TAVREL_LOG(lcPositions, Warning).noquote() << reason;
    return false;
}

// Whether \a decoded, read from \a utf8, is its text, as when it encodes to the same bytes again:
// bytes that are not UTF-8 decode to the replacement character, so only a text that holds one
// needs its bytes checked; a leading byte order mark is dropped by the decoding.
bool isDecodedUtf8(const QString &decoded, const QByteArray &utf8)
{
    // The bytes EF BB BF 41 decode to "A", which encodes to one byte instead of four, so the
    // comparison would fail.
    if (utf8.startsWith("\xEF\xBB\xBF"))
        return false;
    // The replacement character can also be part of the stored text, as EF BF BD: those bytes are
    // valid and pass. A lone FF decodes to the same character but is refused.
    return !decoded.contains(QChar::ReplacementCharacter) || QByteArrayView(utf8).isValidUtf8();
}

// The range is valid when it starts at or before the limit and ends there at the latest.
bool textTableRangeIsValid(quint64 location, quint64 length, quint64 limit)
{
    // Both terms are bounded before they are added, so a huge length cannot wrap the sum: with
    // limit 10, location 4 and length 2^64 - 2 would add up to 2. Location 10 with length 0
    // passes, as the insertion point at the end.
    return location != quint64(Platform::NotFound) && location <= limit && length <= limit
        && location + length <= limit;
}

} // namespace

VKTTextLookupTable::VKTTextLookupTable() = default;
VKTTextLookupTable::~VKTTextLookupTable() = default;

std::optional<quint64> VKTTextLookupTable::unsignedFromPageDataNumber(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return VKTDoubleConversion::truncatedUnsigned(value.toDouble());
}

// Reads the properties in turn and stops at the first refusal, which leaves the members set before
// it with their new values.
bool VKTTextLookupTable::initWithLUTData(const QJsonObject &data)
{
    const QJsonValue canonical = data.value(QStringLiteral("canonicalString"));
    // A missing property reads as undefined and is refused here, while an empty string passes.
    if (!canonical.isString())
        return refuseLUTData(QStringLiteral("Failed to get canonicalString"));
    setString(canonical.toString());
    // Built from the member just set, so that text and mapping describe the same code units.
    m_mapping = VKTComposedCharacterSequenceMapping::mappingWithString(m_string);
    if (!m_mapping)
        return refuseLUTData(QStringLiteral("Failed to build the composed character sequence "
                                            "mapping"));

    const QJsonValue nextID = data.value(QStringLiteral("nextAvailableNumericElementID"));
    // A missing number goes on as 0 and is refused by the zero test below, after a log entry of
    // its own. A JSON null is not undefined: it takes the other branch and is refused there.
    if (nextID.isUndefined()) {
        TAVREL_LOG(lcPositions, Warning) << "Failed to get nextAvailableNumericElementIDJSObject";
        m_nextAvailableNumericElementID = 0;
    } else {
        const std::optional<quint64> number = unsignedFromPageDataNumber(nextID);
        if (!number)
            return refuseLUTData(
                QStringLiteral("nextAvailableNumericElementID is not a finite number"));
        m_nextAvailableNumericElementID = *number;
    }
    // Also catches numbers that become 0 on the way, such as 0.5, which truncates to 0.
    if (m_nextAvailableNumericElementID == 0)
        return refuseLUTData(QStringLiteral("nextAvailableNumericElementID must not be 0"));

    const QJsonValue images = data.value(QStringLiteral("imageNames"));
    if (!images.isArray())
        return refuseLUTData(QStringLiteral("Failed to get imageNamesJSObject"));
    // Collected apart, so that the member is replaced only after the whole array has proved to
    // hold strings. Repeated names fall together in the set.
    QSet<QString> names;
    for (const QJsonValue &name : images.toArray()) {
        if (!name.isString())
            return refuseLUTData(QStringLiteral("imageNames holds a value that is not a string"));
        names.insert(name.toString());
    }
    m_imageNames = names;

    const QJsonValue undeletable = data.value(QStringLiteral("undeletableCodeUnitIndexes"));
    // Unlike the image names, this array may be absent or of another kind, and the table is still
    // built. The null pointer then makes the undeletable questions answer false or 0. An empty
    // array is different: it gives a non-null array without entries, which is archived as such.
    if (!undeletable.isArray()) {
        TAVREL_LOG(lcPositions, Warning) << "Failed to get undeletableCodeUnitIndexesJSObject";
        m_undeletableCodeUnitIndexes.reset();
        return true;
    }
    auto indexes = std::make_shared<VKTIntegerPointerArray>();
    // Compared only once an entry is held, so a first index of 0 is accepted although it equals
    // this start value. The entries 0, 4, 9 pass; 4, 4 is refused, since equal neighbours do not
    // ascend.
    quint64 previous = 0;
    for (const QJsonValue &entry : undeletable.toArray()) {
        const std::optional<quint64> index = unsignedFromPageDataNumber(entry);
        if (!index)
            return refuseLUTData(
                QStringLiteral("undeletableCodeUnitIndexes holds a value that is not a finite "
                               "number"));
        // The range questions search the array by halves; out of order, they would miss.
        if (indexes->count() > 0 && *index <= previous)
            return refuseLUTData(
                QStringLiteral("undeletableCodeUnitIndexes are not in ascending order (%1 after "
                               "%2)")
                    .arg(*index)
                    .arg(previous));
        indexes->add(qint64(*index));
        previous = *index;
    }
    m_undeletableCodeUnitIndexes = indexes;
    return true;
}

// The range and the undeletable indexes are checked before the first member is written. Only a
// mapping that cannot be built returns false after that point.
bool VKTTextLookupTable::initByReplacingCodeUnits(const VKTTextLookupTable &table,
                                                  Platform::Range range, const QString &text)
{
    const QString &before = table.m_string;
    // The location is tested before the subtraction, so the remainder cannot be negative and no
    // sum can overflow. In a text of 10 code units, location 8 with length 3 is refused since only
    // 2 remain; location 10 with length 0 appends.
    if (range.location < 0 || range.length < 0 || range.location > before.size()
        || range.length > before.size() - range.location)
        return false;
    const qint64 end = range.location + range.length;
    const qint64 delta = text.size() - range.length;
    std::shared_ptr<VKTIntegerPointerArray> indexes;
    if (table.m_undeletableCodeUnitIndexes) {
        indexes = std::make_shared<VKTIntegerPointerArray>();
        // With location 4, length 2 and a new text of 5 code units, the change is 3: index 3
        // stays, 4 or 5 refuses the edit and 6 becomes 9. A pure insertion has no index inside its
        // range, and an index right at its location moves behind the new text. The order stays
        // ascending, as all the moved indexes shift by the same amount and remain at or after the
        // location.
        for (const qint64 index : table.m_undeletableCodeUnitIndexes->elements()) {
            if (index >= range.location && index < end)
                return false;
            indexes->add(index >= end ? index + delta : index);
        }
    }
    QString string;
    string.reserve(before.size() + delta);
    string.append(QStringView(before).left(range.location));
    string.append(text);
    string.append(QStringView(before).mid(end));
    setString(string);
    // Rebuilt from the whole new text, because the edit can change sequences at its borders: an
    // inserted combining accent joins the character before it, so the old counts cannot just be
    // shifted.
    m_mapping = VKTComposedCharacterSequenceMapping::mappingWithString(m_string);
    m_nextAvailableNumericElementID = table.m_nextAvailableNumericElementID;
    m_imageNames = table.m_imageNames;
    m_undeletableCodeUnitIndexes = indexes;
    return m_mapping != nullptr;
}

// The mapping still belongs to the former text after this call, so the caller must set a matching
// one before any position is converted.
void VKTTextLookupTable::setString(const QString &string)
{
    // Never a null string: an empty text is a text.
    m_string = string.isNull() ? QStringLiteral("") : string;
}

// Taken from the mapping rather than the string, so a table without a mapping counts as empty, and
// the range checks that use this length as their limit allow location 0 only.
quint64 VKTTextLookupTable::naturalLength() const
{
    return m_mapping ? m_mapping->lengthInComposedCharacterSequences() : 0;
}

quint64 VKTTextLookupTable::codeUnitLength() const
{
    return m_mapping ? m_mapping->lengthInCodeUnits() : 0;
}

quint64 VKTTextLookupTable::maxNaturalCharacterIndex() const
{
    const quint64 length = naturalLength();
    // The answer 0 also stands for a text of one character, so a caller that needs to tell the two
    // apart has to ask for the length.
    return length == 0 ? 0 : length - 1;
}

VKTNaturalRange VKTTextLookupTable::naturalRangeForInsertionPointAtEndOfDocument() const
{
    return VKTNaturalRangeMake(naturalLength(), 0);
}

QString VKTTextLookupTable::substringWithNaturalRange(VKTNaturalRange naturalRange) const
{
    if (!textTableRangeIsValid(naturalRange.location, naturalRange.length,
                               maxNaturalInsertionPointIndex())) {
        TAVREL_LOG(lcPositions, Warning) << "invalid range";
        return {};
    }
    // An insertion point gives an empty but non-null string, which keeps it apart from the null
    // string of a refused range.
    if (naturalRange.length == 0)
        return QStringLiteral("");
    // Natural and code-unit lengths can differ: an "e" with a separate combining accent is one
    // natural position but two code units. The converted range passes the checks of the code-unit
    // version as well, so a failed conversion ends in a null string.
    return substringWithCodeUnitRange(codeUnitRangeForNaturalRange(naturalRange));
}

QString VKTTextLookupTable::substringWithCodeUnitRange(Platform::Range codeUnitRange) const
{
    const quint64 location = quint64(codeUnitRange.location);
    const quint64 length = quint64(codeUnitRange.length);
    // The signs are read from the signed members, since a cast -1 would look like a huge position.
    // The last test holds the range to the string itself, whatever length the mapping reports.
    if (codeUnitRange.location < 0 || codeUnitRange.length < 0
        || !textTableRangeIsValid(location, length, maxCodeUnitInsertionPointIndex())
        || location + length > quint64(m_string.size())) {
        TAVREL_LOG(lcPositions, Warning) << "invalid range";
        return {};
    }
    if (length == 0)
        return QStringLiteral("");
    return m_string.mid(qsizetype(location), qsizetype(length));
}

// Without a mapping, this and the conversions below answer not found or no range, since 0 would be
// a real position.
quint64 VKTTextLookupTable::codeUnitIndexForNaturalIndex(quint64 naturalIndex) const
{
    return m_mapping ? m_mapping->codeUnitIndexAtComposedCharacterSequenceIndex(naturalIndex)
                     : quint64(Platform::NotFound);
}

quint64 VKTTextLookupTable::naturalIndexForCodeUnitIndex(quint64 codeUnitIndex) const
{
    return m_mapping ? m_mapping->composedCharacterSequenceIndexAtCodeUnitIndex(codeUnitIndex)
                     : quint64(Platform::NotFound);
}

Platform::Range VKTTextLookupTable::codeUnitRangeForNaturalRange(VKTNaturalRange naturalRange) const
{
    return m_mapping ? m_mapping->codeUnitRangeForComposedCharacterSequenceRange(naturalRange)
                     : Platform::Range { Platform::NotFound, 0 };
}

VKTNaturalRange
VKTTextLookupTable::naturalRangeForCodeUnitRange(Platform::Range codeUnitRange) const
{
    return m_mapping ? m_mapping->composedCharacterSequenceRangeForCodeUnitRange(codeUnitRange)
                     : VKTNaturalRangeMakeNone();
}

bool VKTTextLookupTable::naturalIndexIsUndeletable(quint64 naturalIndex) const
{
    if (!m_undeletableCodeUnitIndexes)
        return false;
    // Looks up the one code unit that the conversion returns, whereas the range questions below
    // take in the whole converted range.
    return VKTSortedIntegerArrayContainsInteger(*m_undeletableCodeUnitIndexes,
                                                codeUnitIndexForNaturalIndex(naturalIndex));
}

bool VKTTextLookupTable::naturalRangeContainsUndeletableIndexes(VKTNaturalRange naturalRange) const
{
    if (!m_undeletableCodeUnitIndexes)
        return false;
    // The search depends on the ascending order that both the page-data reader and the decoder
    // insist on.
    return VKTSortedIntegerArrayRangeContainsIntegers(*m_undeletableCodeUnitIndexes,
                                                      codeUnitRangeForNaturalRange(naturalRange));
}

// Counts code units, not characters: a character made of a surrogate pair with both units listed
// adds 2.
quint64
VKTTextLookupTable::numberOfUndeletableIndexesInNaturalRange(VKTNaturalRange naturalRange) const
{
    if (!m_undeletableCodeUnitIndexes)
        return 0;
    return VKTSortedIntegerArrayNumberOfIntegersInRange(*m_undeletableCodeUnitIndexes,
                                                        codeUnitRangeForNaturalRange(naturalRange));
}

bool VKTTextLookupTable::naturalRangeIsUndeletable(VKTNaturalRange naturalRange) const
{
    if (!m_undeletableCodeUnitIndexes)
        return false;
    // A converted range of location 4 and length 3 matches only if 4, 5 and 6 are all listed.
    return VKTSortedIntegerArrayRangeMatchesConsecutiveIntegers(
        *m_undeletableCodeUnitIndexes, codeUnitRangeForNaturalRange(naturalRange));
}

quint64 VKTTextLookupTable::nextWordFromNaturalIndex(quint64 naturalIndex, bool forward) const
{
    const quint64 codeUnit = codeUnitIndexForNaturalIndex(naturalIndex);
    // The word search works on code units, so the index is converted on the way in and back on the
    // way out. A start beyond the text is moved to its end while still unsigned, since a very
    // large value would turn negative in the cast.
    const qint64 start = codeUnit > quint64(m_string.size()) ? m_string.size() : qint64(codeUnit);
    const qint64 next = Platform::nextWordBoundary(m_string, start, forward);
    return naturalIndexForCodeUnitIndex(quint64(next));
}

QString VKTTextLookupTable::description() const
{
    // A QSet has no fixed order; sorting makes tables with the same names print alike.
    QStringList names(m_imageNames.cbegin(), m_imageNames.cend());
    names.sort();
    QStringList indexes;
    if (m_undeletableCodeUnitIndexes) {
        for (const qint64 index : m_undeletableCodeUnitIndexes->elements())
            indexes.append(QString::number(index));
    }
    // Each property is formatted separately, so a "%1" that occurs in the canonical text is not
    // filled in by a later argument.
    return QStringLiteral("<%1: 0x%2>").arg(classNameForKeyedArchiver()).arg(quintptr(this), 0, 16)
        + QStringLiteral("\n\nstring = '%1'").arg(m_string)
        + QStringLiteral("\n\ncomposedCharacterSequenceMapping = %1")
              .arg(m_mapping ? m_mapping->description() : QStringLiteral("(null)"))
        + QStringLiteral("\n\nnextAvailableNumericElementID = %1")
              .arg(m_nextAvailableNumericElementID)
        + QStringLiteral("\n\nimageNames = {(%1)}").arg(names.join(QStringLiteral(", ")))
        + QStringLiteral("\n\nundeletableCodeUnitIndexes = (%1)")
              .arg(indexes.join(QStringLiteral(", ")));
}

void VKTTextLookupTable::encodeWithCoder(Platform::KeyedArchiver &) const
{
    TAVREL_ASSERT(false,
                  QStringLiteral("Invoke -sharedEncodeWithCoder: from a subclass after calling "
                                 "[super init]."));
}

void VKTTextLookupTable::sharedEncodeWithCoder(Platform::KeyedArchiver &coder) const
{
    // The call is virtual, so the number written is that of the table's own kind, and the decoder
    // compares it through the same call.
    coder.encodeInteger(qint64(classCurrentVersion()), textTableVersionKey);
    // Stored as a data object rather than a string; stringFromLookupTableKeyedArchiveData() relies
    // on this when it looks for the bytes under "NS.data".
    coder.encodeMutableData(m_string.toUtf8(), textTableStringKey);
    // The cast is needed because the coding pointer refers to a non-const object, while the table
    // holds its mapping as const.
    coder.encodeObject(
        QVariant::fromValue(Platform::CodingPtr(
            std::const_pointer_cast<VKTComposedCharacterSequenceMapping>(m_mapping))),
        textTableMappingKey);
    coder.encodeInteger(qint64(m_nextAvailableNumericElementID), textTableNextElementIDKey);
    // Sorted so that equal sets are written in the same order, whatever order the hash gives.
    QStringList names(m_imageNames.cbegin(), m_imageNames.cend());
    names.sort();
    Platform::ArchivedSet set;
    for (const QString &name : names)
        set.objects.append(name);
    coder.encodeObject(QVariant::fromValue(set), textTableImageNamesKey);
    // The key is left out when there is no array, which lets the decoder tell "no array" from an
    // empty one.
    if (m_undeletableCodeUnitIndexes)
        coder.encodeObject(m_undeletableCodeUnitIndexes->data(), textTableUndeletableKey);
}

void VKTTextLookupTable::refuseLookupTableArchive(Platform::KeyedUnarchiver &coder,
                                                  const QString &reason)
{
    TAVREL_LOG(lcPositions, Warning).noquote() << reason;
    // An error already recorded is kept, since it is nearer to the cause; the reason given here is
    // logged either way.
    if (coder.error().isNull())
        coder.failWithError(Platform::Error::make(Platform::CocoaErrorDomain,
                                                  Platform::CoderReadCorruptError, reason));
}

// Checks the values in the order they are read and returns at the first refusal, so the members
// are only to be used after true.
bool VKTTextLookupTable::sharedInitWithCoder(Platform::KeyedUnarchiver &coder)
{
    const qint64 version = coder.decodeIntegerForKey(textTableVersionKey);
    // The version must match exactly: an older archive is refused just like a newer one.
    if (quint64(version) != classCurrentVersion()) {
        refuseLookupTableArchive(
            coder,
            QStringLiteral("%1: Unknown version %2, expected current version %3")
                .arg(QStringLiteral("-[VKTTextLookupTable sharedInitWithCoder:]"))
                .arg(quint64(version))
                .arg(classCurrentVersion()));
        return false;
    }
    const QVariant text = coder.decodeObjectForKey(textTableStringKey);
    // The exact type is required because toByteArray() would also convert a string or a number.
    if (text.typeId() != QMetaType::QByteArray) {
        refuseLookupTableArchive(coder, QStringLiteral("Lookup table archive lacks its text"));
        return false;
    }
    const QByteArray utf8 = text.toByteArray();
    QString string = QString::fromUtf8(utf8);
    if (!isDecodedUtf8(string, utf8)) {
        refuseLookupTableArchive(coder,
                                 QStringLiteral("Lookup table archive: the text is not UTF-8"));
        return false;
    }
    setString(string);
    // One null test afterwards covers an absent value as well as an object of another class, since
    // the cast gives null for both.
    m_mapping = std::dynamic_pointer_cast<VKTComposedCharacterSequenceMapping>(
        coder
            .decodeObjectOfClassesForKey({ QStringLiteral("VKTComposedCharacterSequenceMapping") },
                                         textTableMappingKey)
            .value<Platform::CodingPtr>());
    if (!m_mapping) {
        refuseLookupTableArchive(coder, QStringLiteral("Lookup table archive lacks its mapping"));
        return false;
    }
    if (m_mapping->lengthInCodeUnits() != quint64(m_string.size())) {
        refuseLookupTableArchive(
            coder,
            QStringLiteral("Lookup table archive: the mapping covers %1 code units, the "
                           "text has %2")
                .arg(m_mapping->lengthInCodeUnits())
                .arg(m_string.size()));
        return false;
    }
    // Undoes the signed cast of the encoder, so an ID of 2^63 or more comes back unchanged.
    m_nextAvailableNumericElementID = quint64(coder.decodeIntegerForKey(textTableNextElementIDKey));
    const QVariant images = coder.decodeObjectForKey(textTableImageNamesKey);
    if (!images.canConvert<Platform::ArchivedSet>()
        || images.typeId() != qMetaTypeId<Platform::ArchivedSet>()) {
        refuseLookupTableArchive(coder,
                                 QStringLiteral("Lookup table archive lacks its image names"));
        return false;
    }
    QSet<QString> names;
    for (const QVariant &name : images.value<Platform::ArchivedSet>().objects) {
        if (name.typeId() != QMetaType::QString) {
            refuseLookupTableArchive(
                coder, QStringLiteral("Lookup table archive: an image name is not a string"));
            return false;
        }
        names.insert(name.toString());
    }
    m_imageNames = names;
    // Cleared first, so that an archive without the key leaves no array behind from earlier use.
    m_undeletableCodeUnitIndexes.reset();
    if (coder.containsValueForKey(textTableUndeletableKey)) {
        const QVariant data = coder.decodeObjectForKey(textTableUndeletableKey);
        Platform::Error error;
        std::shared_ptr<VKTIntegerPointerArray> indexes;
        // Data of another type leaves the pointer null and is refused together with data that
        // cannot be parsed.
        if (data.typeId() == QMetaType::QByteArray)
            indexes = VKTIntegerPointerArray::fromData(data.toByteArray(), &error);
        if (!indexes) {
            refuseLookupTableArchive(
                coder,
                QStringLiteral("Lookup table archive: invalid undeletable code-unit indexes"));
            return false;
        }
        // As from the page: the range questions search the array by halves.
        const auto &elements = indexes->elements();
        // Finds the first neighbours whose left one is greater than or equal to the right one: 2,
        // 5, 5 is refused and 2, 5, 8 passes. With no entry or a single one there is no pair, and
        // the array is accepted.
        if (std::adjacent_find(elements.cbegin(), elements.cend(), std::greater_equal<qint64>())
            != elements.cend()) {
            refuseLookupTableArchive(coder,
                                     QStringLiteral("Lookup table archive: the undeletable "
                                                    "code-unit indexes are not in ascending "
                                                    "order"));
            return false;
        }
        m_undeletableCodeUnitIndexes = indexes;
    }
    // An error that the unarchiver recorded on the way fails the table even if the checks above
    // all passed.
    return coder.error().isNull();
}

// Follows the references of the keyed archive by hand: "root" under "$top" points into "$objects",
// and the root's text entry points to a further object there, which holds the bytes. Neither
// version, class nor mapping is looked at, so the text can be read even where the decoder would
// refuse the table.
QString VKTTextLookupTable::stringFromLookupTableKeyedArchiveData(const QByteArray &data)
{
    // Gives back a null string, so that the checks below can log and leave in one statement.
    const auto fail = [](const QString &reason) {
        TAVREL_LOG(lcPositions, Warning).noquote()
            << QStringLiteral("%1  plistError: %2")
                   .arg(QStringLiteral(
                       "+[VKTTextLookupTable stringFromLookupTableKeyedArchiveData:]"))
                   .arg(reason);
        return QString();
    };
    Platform::Error error;
    const QVariant plist = Platform::PropertyList::fromData(data, nullptr, &error);
    if (!plist.isValid())
        return fail(error.localizedDescription());
    const QVariantMap archive = plist.toMap();
    const QVariantList objects = archive.value(QStringLiteral("$objects")).toList();
    // Resolves a reference to the object it numbers. An absent key gives an invalid variant, whose
    // type is not that of a reference, so it needs no test of its own. The bound is tested while
    // the index is unsigned, before the cast.
    const auto object = [&objects](const QVariant &reference) -> std::optional<QVariant> {
        if (reference.typeId() != qMetaTypeId<Platform::PropertyListUID>())
            return std::nullopt;
        const quint64 index = reference.value<Platform::PropertyListUID>().value;
        if (index >= quint64(objects.size()))
            return std::nullopt;
        return objects[qsizetype(index)];
    };
    const std::optional<QVariant> root
        = object(archive.value(QStringLiteral("$top")).toMap().value(QStringLiteral("root")));
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return fail(QStringLiteral("no root object"));
    const std::optional<QVariant> text = object(root->toMap().value(textTableStringKey));
    if (!text || text->typeId() != QMetaType::QVariantMap)
        return fail(QStringLiteral("no text"));
    const QVariant bytes = text->toMap().value(QStringLiteral("NS.data"));
    if (bytes.typeId() != QMetaType::QByteArray)
        return fail(QStringLiteral("no text data"));
    const QString string = QString::fromUtf8(bytes.toByteArray());
    if (!isDecodedUtf8(string, bytes.toByteArray()))
        return fail(QStringLiteral("the text is not UTF-8"));
    // Null means failure to the caller, so an archived empty text has to come back non-null.
    return string.isNull() ? QStringLiteral("") : string;
}

QStringList VKTTextLookupTable::classNamesForSecureDecoding()
{
    QStringList names { QStringLiteral("VKTComposedCharacterSequenceMapping") };
    names += VKTRLEArray::classNamesForSecureDecoding();
    return names;
}

// To be called before a table is decoded, since sharedInitWithCoder() asks the unarchiver for the
// mapping by its class name.
void VKTTextLookupTable::registerClassesForKeyedUnarchiver()
{
    VKTComposedCharacterSequenceMapping::registerClassForKeyedUnarchiver();
}
