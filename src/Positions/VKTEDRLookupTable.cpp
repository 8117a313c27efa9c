#include "Positions/VKTEDRLookupTable.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Log.h"
#include "Positions/PositionsLogging.h"

#include <QJsonArray>

#include <mutex>

const QString VKTEDRLookupTable::encodedDOMRangesByCodeUnitKey
    = QStringLiteral("C62CC014-7435-421C-80F5-A2B379364053");
const QString VKTEDRLookupTable::encodedDOMRangesByElementIDKey
    = QStringLiteral("0DA6D61F-D9A8-4767-9D3C-9E25017B512B");
const QString VKTEDRLookupTable::textNodeNaturalMaxRangesKey
    = QStringLiteral("1E8E694A-0C00-452D-BBD9-B34E43EA1FB8");

namespace {

bool refuseEDRPageData(const QString &reason)
{
    TAVREL_LOG(lcPositions, Warning).noquote() << "EDR lookup table page data refused:" << reason;
    return false;
}

bool isEDRTextEntry(VKTEncodedDOMRange range)
{
    return range.startTextNodeIndex != VKTNoTextNode && range.startElementID == range.endElementID
        && range.startTextNodeIndex == range.endTextNodeIndex;
}

} // namespace

std::shared_ptr<VKTEDRLookupTable> VKTEDRLookupTable::tableWithLUTData(const QJsonObject &data)
{
    std::shared_ptr<VKTEDRLookupTable> table(new VKTEDRLookupTable);
    if (!table->initWithLUTData(data) || !table->readEncodedDOMRanges(data)
        || !table->readElementRanges(data))
        return nullptr;
    table->prepareForSharing();
    return table;
}

bool VKTEDRLookupTable::readEncodedDOMRanges(const QJsonObject &data)
{
    const QJsonValue entries = data.value(QStringLiteral("encodedDOMRangesByCodeUnitRLE"));
    if (!entries.isArray()) {
        TAVREL_LOG(lcPositions, Warning) << "Failed to get encodedDOMRangesByCodeUnitJSObject";
        return false;
    }
    const quint64 textLength = codeUnitLength();
    auto runs = VKTEncodedDOMRangeRLEArray::encodedDOMRangeRLEArray();
    auto textNodeEnds = std::make_shared<VKTIntegerPointerArray>();
    quint64 codeUnits = 0;
    VKTEncodedDOMLocation previousEnd = VKTEncodedDOMLocationMakeNone();
    const QJsonArray array = entries.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        VKTEncodedDOMRange range = VKTEncodedDOMRangeFromJSObject(array.at(i));
        if (VKTEncodedDOMRangeEqualsNone(range))
            return refuseEDRPageData(QStringLiteral("entry %1 is not an encoded DOM range").arg(i));
        if (isEDRTextEntry(range)) {
            // A text node's run covers its code units; an empty one still takes one.
            const quint64 runLength = range.endOffset >= 2 ? quint64(range.endOffset) : 1;
            if (runLength > textLength && runLength > 1) {
                return refuseEDRPageData(QStringLiteral("text entry %1 of %2 code units is longer "
                                                        "than the text of %3")
                                             .arg(i)
                                             .arg(runLength)
                                             .arg(textLength));
            }
            codeUnits += runLength;
            textNodeEnds->add(qint64(codeUnits));
            VKTEncodedDOMRange first = range;
            if (first.endOffset >= 2)
                first.endOffset = 1;
            runs->addEncodedDOMRange(first, runLength);
        } else {
            codeUnits += 1;
            runs->addEncodedDOMRange(range, 1);
            const VKTEncodedDOMLocation start
                = VKTEncodedDOMLocationFromEncodedDOMRangeStart(range);
            if (!VKTEncodedDOMLocationEqualsNone(previousEnd)
                && !VKTEncodedDOMLocationEquals(start, previousEnd))
                m_startsByEnds.setLocationValue(start, previousEnd);
        }
        previousEnd = VKTEncodedDOMLocationFromEncodedDOMRangeEnd(range);
    }
    auto inverse
        = VKTEncodedDOMRangeRLEArrayInverse::inverseWithEncodedDOMRangeRLEArray(runs.get());
    if (!inverse)
        return refuseEDRPageData(QStringLiteral("its ranges cannot be indexed"));
    auto naturalEnds = std::make_shared<VKTIntegerPointerArray>();
    for (const qint64 end : textNodeEnds->elements()) {
        naturalEnds->add(qint64(
            composedCharacterSequenceMapping()->composedCharacterSequenceIndexAtCodeUnitIndex(
                quint64(end))));
    }
    m_runs = std::move(runs);
    m_inverse = std::move(inverse);
    m_textNodeEnds = std::move(naturalEnds);
    return true;
}

bool VKTEDRLookupTable::readElementRanges(const QJsonObject &data)
{
    const QJsonValue entries = data.value(QStringLiteral("encodedDOMRangesByElementID"));
    if (!entries.isArray()) {
        TAVREL_LOG(lcPositions, Warning) << "Failed to get elementEncodedDOMRangesJSObject";
        return false;
    }
    auto map = std::make_shared<VKTIntegerToEncodedDOMRangeMapTable>();
    const QJsonArray array = entries.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonArray entry = array.at(i).toArray();
        if (!array.at(i).isArray() || entry.size() < 4)
            return refuseEDRPageData(QStringLiteral("element entry %1 is not four numbers").arg(i));
        qint64 fields[4];
        for (qsizetype f = 0; f < 4; ++f) {
            const std::optional<quint64> number = unsignedFromPageDataNumber(entry.at(f));
            if (!number) {
                return refuseEDRPageData(
                    QStringLiteral("element entry %1 holds a value that is not a finite number")
                        .arg(i));
            }
            fields[f] = qint64(*number);
        }
        if (fields[0] == Platform::NotFound)
            return refuseEDRPageData(QStringLiteral("element entry %1 has no element ID").arg(i));
        map->insert(fields[0],
                    VKTEncodedDOMRangeMakeInsertionPoint(fields[1], fields[2], fields[3]));
    }
    m_elementRanges = std::move(map);
    return true;
}

void VKTEDRLookupTable::prepareForSharing() const
{
    if (m_elementRanges)
        VKTMapIntegerKeysIndexSet(*m_elementRanges);
    if (m_runs)
        VKTMapIntegerKeysIndexSet(m_runs->valuesByBaseIndex());
}

VKTEncodedDOMRange VKTEDRLookupTable::rangeAtCodeUnit(quint64 index) const
{
    return m_runs->encodedDOMRangeAtIndex(index);
}

VKTEncodedDOMRange VKTEDRLookupTable::encodedDOMRangeAtNaturalIndex(quint64 naturalIndex) const
{
    if (naturalLength() == 0 || naturalIndex > maxNaturalCharacterIndex()) {
        TAVREL_LOG(lcPositions, Warning).noquote()
            << QStringLiteral("naturalIndex %1 is greater than maximum %2")
                   .arg(naturalIndex)
                   .arg(naturalLength() == 0 ? quint64(Platform::NotFound)
                                             : maxNaturalCharacterIndex());
        return VKTEncodedDOMRangeMakeNone();
    }
    const Platform::Range codeUnits
        = composedCharacterSequenceMapping()->codeUnitRangeAtComposedCharacterSequenceIndex(
            naturalIndex);
    if (codeUnits.location == Platform::NotFound || codeUnits.length <= 0)
        return VKTEncodedDOMRangeMakeNone();
    const VKTEncodedDOMRange first = rangeAtCodeUnit(quint64(codeUnits.location));
    const VKTEncodedDOMRange last = codeUnits.length >= 2
        // Unsigned: a stored mapping may hold any numbers.
        ? rangeAtCodeUnit(quint64(codeUnits.location) + quint64(codeUnits.length) - 1)
        : first;
    return VKTEncodedDOMRangeMakeWithEncodedDOMLocations(
        VKTEncodedDOMLocationFromEncodedDOMRangeStart(first),
        VKTEncodedDOMLocationFromEncodedDOMRangeEnd(last));
}

VKTEncodedDOMRange VKTEDRLookupTable::encodedDOMRangeForNaturalRange(VKTNaturalRange range) const
{
    if (naturalLength() == 0)
        return encodedDOMRangeForEmptyDocument();
    const quint64 maxInsertion = maxNaturalInsertionPointIndex();
    const bool invalid = range.location == quint64(Platform::NotFound)
        || range.location > maxInsertion || range.length > maxInsertion - range.location
        || (range.length > 0 && range.location > maxNaturalCharacterIndex());
    if (invalid) {
        TAVREL_LOG(lcPositions, Warning).noquote()
            << QStringLiteral("invalid range %1, maxNaturalInsertionPointIndex %2, "
                              "maxNaturalCharacterIndex %3")
                   .arg(VKTStringFromNaturalRange(range))
                   .arg(maxInsertion)
                   .arg(maxNaturalCharacterIndex());
        return VKTEncodedDOMRangeMakeNone();
    }
    if (range.length > 0) {
        const VKTEncodedDOMRange first = encodedDOMRangeAtNaturalIndex(range.location);
        const VKTEncodedDOMRange last
            = encodedDOMRangeAtNaturalIndex(range.location + range.length - 1);
        return VKTEncodedDOMRangeMakeWithEncodedDOMLocations(
            VKTEncodedDOMLocationFromEncodedDOMRangeStart(first),
            VKTEncodedDOMLocationFromEncodedDOMRangeEnd(last));
    }
    const quint64 index = range.location;
    if (index > 0
        && (index == naturalLength() || textNodeNaturalMaxRangeMatchesNaturalIndex(index)))
        return VKTEncodedDOMRangeMakeInsertionPointFromRangeEnd(
            encodedDOMRangeAtNaturalIndex(index - 1));
    return VKTEncodedDOMRangeMakeInsertionPointFromRangeStart(encodedDOMRangeAtNaturalIndex(index));
}

VKTEncodedDOMRange VKTEDRLookupTable::encodedDOMRangeForEmptyDocument() const
{
    const quint64 count = m_elementRanges->count();
    if (count == 1)
        return VKTEncodedDOMRangeMakeInsertionPointFromRangeStart(m_elementRanges->any());
    if (count == 0)
        return VKTEncodedDOMRangeMakeInsertionPoint(qint64(nextAvailableNumericElementID() - 1),
                                                    VKTNoTextNode, 0);
    TAVREL_LOG(lcPositions, Warning).noquote()
        << QStringLiteral("Document length == 0 but unknown document configuration\n"
                          "textLookupTable: %1")
               .arg(description());
    return VKTEncodedDOMRangeMakeNone();
}

bool VKTEDRLookupTable::textNodeNaturalMaxRangeMatchesNaturalIndex(quint64 naturalIndex) const
{
    return VKTSortedIntegerArrayContainsInteger(*m_textNodeEnds, naturalIndex);
}

quint64 VKTEDRLookupTable::codeUnitIndexForLocation(VKTEncodedDOMLocation location) const
{
    // An offset past the end of a run that covers one code unit would count on beyond the runs:
    // a place after the end of the text is no place in it.
    const auto placed = [this](quint64 index) {
        return index <= m_runs->count() ? index : quint64(Platform::NotFound);
    };
    const quint64 index = placed(m_inverse->indexForEncodedDOMRange(
        VKTEncodedDOMRangeMakeInsertionPointWithEncodedDOMLocation(location)));
    if (index != quint64(Platform::NotFound))
        return index;
    const VKTEncodedDOMLocation mapped = m_startsByEnds.locationValueForLocationKey(location);
    if (VKTEncodedDOMLocationEqualsNone(mapped))
        return quint64(Platform::NotFound);
    return placed(m_inverse->indexForEncodedDOMRange(
        VKTEncodedDOMRangeMakeInsertionPointWithEncodedDOMLocation(mapped)));
}

Platform::Range VKTEDRLookupTable::codeUnitRangeForEncodedDOMRange(VKTEncodedDOMRange range) const
{
    if (codeUnitLength() == 0)
        return Platform::Range(0, 0);
    if (VKTEncodedDOMRangeEqualsNone(range))
        return Platform::Range(Platform::NotFound, 0);
    const quint64 start
        = codeUnitIndexForLocation(VKTEncodedDOMLocationFromEncodedDOMRangeStart(range));
    if (start == quint64(Platform::NotFound))
        return Platform::Range(Platform::NotFound, 0);
    if (VKTEncodedDOMRangeIsInsertionPoint(range))
        return Platform::Range(qint64(start), 0);
    const quint64 end
        = codeUnitIndexForLocation(VKTEncodedDOMLocationFromEncodedDOMRangeEnd(range));
    if (end == quint64(Platform::NotFound))
        return Platform::Range(Platform::NotFound, 0);
    if (end < start)
        return Platform::Range(qint64(end), qint64(start - end));
    return Platform::Range(qint64(start), qint64(end - start));
}

VKTNaturalRange VKTEDRLookupTable::naturalRangeForEncodedDOMRange(VKTEncodedDOMRange range) const
{
    if (codeUnitLength() == 0)
        return VKTNaturalRangeMake(0, 0);
    if (VKTEncodedDOMRangeEqualsNone(range))
        return VKTNaturalRangeMakeNone();
    const Platform::Range codeUnits = codeUnitRangeForEncodedDOMRange(range);
    if (codeUnits.location == Platform::NotFound)
        return VKTNaturalRangeMakeNone();
    return naturalRangeForCodeUnitRange(codeUnits);
}

VKTEncodedDOMRange VKTEDRLookupTable::encodedDOMRangeForElementWithID(qint64 elementID) const
{
    const VKTEncodedDOMRange *range = m_elementRanges->find(elementID);
    return range ? *range : VKTEncodedDOMRangeMakeNone();
}

std::shared_ptr<VKTEDRLookupTable> VKTEDRLookupTable::copy() const
{
    // The collections are never changed after building, so the copy shares them.
    return std::shared_ptr<VKTEDRLookupTable>(new VKTEDRLookupTable(*this));
}

QString VKTEDRLookupTable::description() const
{
    QStringList ends;
    for (const qint64 end : m_textNodeEnds->elements())
        ends.append(QString::number(end));
    return VKTTextLookupTable::description() + QStringLiteral("\n\nencodedDOMRangesByCodeUnit = ")
        + m_runs->description() + QStringLiteral("\n\nencodedDOMRangesByElementID = ")
        + descriptionForIntegerToEncodedDOMRangeMapTable(*m_elementRanges)
        + QStringLiteral("\n\ntextNodeNaturalMaxRanges = (") + ends.join(QStringLiteral(", "))
        + QStringLiteral(")");
}

QString VKTEDRLookupTable::classNameForKeyedArchiver() const
{
    return QStringLiteral("VKTEDRLookupTable");
}

QStringList VKTEDRLookupTable::classHierarchyForKeyedArchiver() const
{
    return { QStringLiteral("VKTEDRLookupTable"), QStringLiteral("VKTTextLookupTable"),
             QStringLiteral("NSObject") };
}

void VKTEDRLookupTable::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    sharedEncodeWithCoder(coder);
    coder.encodeObject(QVariant::fromValue(Platform::CodingPtr(
                           std::const_pointer_cast<VKTEncodedDOMRangeRLEArray>(m_runs))),
                       encodedDOMRangesByCodeUnitKey);
    coder.encodeObject(QVariant(m_elementRanges->data()), encodedDOMRangesByElementIDKey);
    coder.encodeObject(QVariant(m_textNodeEnds->data()), textNodeNaturalMaxRangesKey);
}

Platform::CodingPtr VKTEDRLookupTable::decodeWithCoder(Platform::KeyedUnarchiver &coder)
{
    std::shared_ptr<VKTEDRLookupTable> table(new VKTEDRLookupTable);
    if (!table->sharedInitWithCoder(coder))
        return nullptr;
    const QVariant runsObject = coder.decodeObjectOfClassesForKey(
        VKTRLEArray::classNamesForSecureDecoding(), encodedDOMRangesByCodeUnitKey);
    if (!coder.error().isNull())
        return nullptr;
    auto runs = std::dynamic_pointer_cast<VKTEncodedDOMRangeRLEArray>(
        runsObject.value<Platform::CodingPtr>());
    if (!runs) {
        refuseLookupTableArchive(coder,
                                 QStringLiteral("EDR lookup table archive lacks its ranges"));
        return nullptr;
    }
    auto inverse
        = VKTEncodedDOMRangeRLEArrayInverse::inverseWithEncodedDOMRangeRLEArray(runs.get());
    if (!inverse) {
        refuseLookupTableArchive(coder,
                                 QStringLiteral("EDR lookup table archive holds ranges that "
                                                "cannot be indexed"));
        return nullptr;
    }
    const QVariant elementData = coder.decodeObjectForKey(encodedDOMRangesByElementIDKey);
    const QVariant endsData = coder.decodeObjectForKey(textNodeNaturalMaxRangesKey);
    if (!coder.error().isNull())
        return nullptr;
    Platform::Error error;
    std::shared_ptr<VKTIntegerToEncodedDOMRangeMapTable> elementRanges;
    if (elementData.typeId() == QMetaType::QByteArray)
        elementRanges
            = VKTIntegerToEncodedDOMRangeMapTable::fromData(elementData.toByteArray(), &error);
    if (!elementRanges) {
        refuseLookupTableArchive(coder,
                                 QStringLiteral("EDR lookup table archive lacks a valid element "
                                                "map %1")
                                     .arg(error.localizedDescription()));
        return nullptr;
    }
    std::shared_ptr<VKTIntegerPointerArray> ends;
    if (endsData.typeId() == QMetaType::QByteArray)
        ends = VKTIntegerPointerArray::fromData(endsData.toByteArray(), &error);
    if (!ends) {
        refuseLookupTableArchive(coder,
                                 QStringLiteral("EDR lookup table archive lacks its text-node "
                                                "ends"));
        return nullptr;
    }
    table->m_runs = std::move(runs);
    table->m_inverse = std::move(inverse);
    table->m_elementRanges = std::move(elementRanges);
    table->m_textNodeEnds = std::move(ends);
    table->prepareForSharing();
    return table;
}

void VKTEDRLookupTable::registerClassForKeyedUnarchiver()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VKTTextLookupTable::registerClassesForKeyedUnarchiver();
        VKTRLEArray::registerClassesForKeyedUnarchiver();
        Platform::KeyedUnarchiver::registerClass(
            QStringLiteral("VKTEDRLookupTable"),
            { QStringLiteral("VKTTextLookupTable"), QStringLiteral("NSObject") }, &decodeWithCoder);
    });
}

QStringList VKTEDRLookupTable::classNamesForSecureDecoding()
{
    return QStringList { QStringLiteral("VKTEDRLookupTable") }
    + VKTTextLookupTable::classNamesForSecureDecoding()
        + VKTRLEArray::classNamesForSecureDecoding();
}
