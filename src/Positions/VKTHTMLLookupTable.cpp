/*
 * Converts positions between a page's text, counted in code units, and its HTML elements, in both
 * directions. It relies on four collections: text runs keyed by start index, mappings and records
 * keyed by element ID, and the element IDs in document order. Whether a table is built from JSON,
 * from an archive or from another table with one element's text replaced, the text is set up
 * first, then the collections, and finishConstruction() decides whether the result is usable.
 * Text-to-HTML lookups search the sorted run keys, while HTML-to-text lookups start from the
 * mapping of the location's element. Natural ranges pass through code units on the way.
 */
#include "Positions/VKTHTMLLookupTable.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Positions/DOMElement+VKTIdentifier.h"
#include "Positions/PositionsLogging.h"
#include "Positions/VKTDOMDocument.h"
#include "Positions/VKTHTMLElement.h"
#include "Positions/VKTTextLocator.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <mutex>

namespace {

// Each key must name the same collection in encodeWithCoder() and decodeWithCoder(). If one
// changes, archives already written no longer yield that collection and are refused on decoding.
const QString htmlTableRunsKey = QStringLiteral("26FEED43-E10C-4EBC-8811-B31731DF55EE");
const QString htmlTableElementMappingsKey = QStringLiteral("AD7B3CBF-D468-4E75-9CA0-6018550285A2");
const QString htmlTableElementsKey = QStringLiteral("13ECA0A0-CFE5-4406-BB51-0CD348A8294D");
const QString htmlTableElementIDsKey = QStringLiteral("993F63DA-C650-4007-BF79-63BB3BD6835F");

// Logs the reason with the offending range and returns the none range, so a caller can reject its
// input in a single return statement.
VKTHTMLRange htmlTableNoRange(const QString &reason, Platform::Range range)
{
    TAVREL_LOG(lcPositions, Warning).noquote()
        << reason << QStringLiteral("{%1, %2}").arg(range.location).arg(range.length);
    return VKTHTMLRangeMakeNone();
}

// A value that is missing or is not a byte array gives null instead of an error here;
// finishConstruction() later refuses a table with a null collection.
template<class Map>
std::shared_ptr<Map> htmlTableDecodeMap(Platform::KeyedUnarchiver &coder, const QString &key)
{
    const QVariant data = coder.decodeObjectForKey(key);
    if (data.typeId() != QMetaType::QByteArray)
        return nullptr;
    return Map::fromData(data.toByteArray());
}

} // namespace

// Returns null as soon as one step fails, so a caller never receives a half-filled table. The text
// comes first because the final check compares the runs and mappings with its length.
std::shared_ptr<VKTHTMLLookupTable> VKTHTMLLookupTable::tableWithLUTData(const QJsonObject &data)
{
    std::shared_ptr<VKTHTMLLookupTable> table(new VKTHTMLLookupTable);
    if (!table->initWithLUTData(data))
        return nullptr;
    const QJsonValue ranges = data.value(QStringLiteral("encodedElementRanges"));
    if (!ranges.isArray()) {
        TAVREL_LOG(lcPositions, Warning) << "Failed to get encodedElementRangesJSObject";
        return nullptr;
    }
    const std::unique_ptr<VKTDOMDocument> model
        = VKTDOMDocument::documentWithEncodedElementRanges(ranges);
    // The four collections are read from the model only after generateCollections() has succeeded.
    if (!model || !model->generateCollections())
        return nullptr;
    table->m_codeUnitIndexToHTMLLocationMappings = model->codeUnitIndexToHTMLLocationMappings();
    table->m_HTMLElementToCodeUnitIndexMappings = model->HTMLElementToCodeUnitIndexMappings();
    table->m_HTMLElementsByID = model->HTMLElementsByID();
    table->m_HTMLElementIDs = model->HTMLElementIDs();
    if (!table->finishConstruction())
        return nullptr;
    return table;
}

// Builds a new table and leaves this one unchanged. Example: the element's text covers 10 to 14
// and the new text has 6 units, so delta is 2. Its run grows from 4 to 6 units, a run at 14 moves
// to 16, an ancestor covering 8 to 20 now ends at 22, and a following element at 14 to 20 becomes
// 16 to 22.
std::shared_ptr<VKTHTMLLookupTable>
VKTHTMLLookupTable::tableByReplacingTextOfElement(VKTElementID elementID, const QString &text) const
{
    const VKTHTMLElementToCodeUnitIndexMapping *edited
        = m_HTMLElementToCodeUnitIndexMappings->find(elementID);
    // Only an element with its own text node can be edited, and the new text must not be empty:
    // the edit resizes an existing run and neither adds nor removes one.
    if (!edited || !VKTHTMLElementToCUIndexMappingHasTextNode(*edited) || text.isEmpty())
        return nullptr;
    const quint32 start = VKTHTMLElementToCUIndexMappingGetCodeUnitIndex(*edited);
    const quint32 length = VKTHTMLElementToCUIndexMappingGetCodeUnitLength(*edited);
    const qint64 delta = qint64(text.size()) - qint64(length);
    // An element without code units has no stretch to resize. The upper bound keeps the new total,
    // and with it the run length stored below, within a signed 32-bit value.
    if (length == 0 || qint64(codeUnitLength()) + delta > std::numeric_limits<qint32>::max())
        return nullptr;
    std::shared_ptr<VKTHTMLLookupTable> table(new VKTHTMLLookupTable);
    if (!table->initByReplacingCodeUnits(*this, Platform::Range(start, length), text))
        return nullptr;
    const quint32 end = start + length;
    // The sum is done in 64-bit signed arithmetic because delta is negative when the text shrinks:
    // index 14 with delta -3 gives 11.
    const auto moved = [delta](quint32 index) { return quint32(qint64(index) + delta); };

    // The element's own stretch changes its length; every stretch after it moves.
    auto runs = std::make_shared<VKTIntegerToCUIndexToHTMLLocationMappingMapTable>();
    bool editedRun = false;
    m_codeUnitIndexToHTMLLocationMappings->enumerateKeysAndValuesWithBlock(
        [&](qint64 key, const VKTCodeUnitIndexToHTMLLocationMapping &run) {
            VKTCodeUnitIndexToHTMLLocationMapping changed = run;
            // The run must start exactly at the element's first unit, belong to the element and be
            // text. If further runs divide the same stretch, they stay where they are, the runs no
            // longer join up, and finishConstruction() refuses the new table.
            if (key == start && run.startElementID == qint32(elementID)
                && VKTCUIndexToHTMLLocationMappingIsText(run)) {
                changed.signedCodeUnitLength = qint32(text.size());
                editedRun = true;
            } else if (key >= end) {
                // The stored index and the map key move together, since integrityFailure()
                // requires them to be equal.
                changed.codeUnitIndex = moved(run.codeUnitIndex);
                key += delta;
            }
            VKTMapInsertCUIndexToHTMLLocationMapping(runs.get(), key, changed);
        });
    // Without a run to resize, the runs would still describe the old text, so the edit is
    // abandoned.
    if (!editedRun)
        return nullptr;

    // In document order: the element's ancestors end later (or earlier), the elements after it
    // move, the ones before it stay.
    QSet<VKTElementID> ancestors;
    // Walks up the parent IDs. The contains() test ends the walk if the parent links form a loop,
    // and an ancestor without a record ends it too, because its own parent is unknown.
    for (VKTElementID id = VKTHTMLElementGetParentID(m_HTMLElementsByID->get(elementID));
         id != VKTElementID_NotFound && !ancestors.contains(id);
         id = VKTHTMLElementGetParentID(m_HTMLElementsByID->get(id))) {
        ancestors.insert(id);
        if (!m_HTMLElementsByID->find(id))
            break;
    }
    auto mappings = std::make_shared<VKTIntegerToHTMLElementToCUIndexMappingMapTable>();
    // Turns true at the edited element. Ancestors come earlier in document order, so they are
    // still seen with the flag false and reach the branch that moves only their end.
    bool after = false;
    for (const qint64 id : m_HTMLElementIDs->elements()) {
        const VKTHTMLElementToCodeUnitIndexMapping mapping
            = m_HTMLElementToCodeUnitIndexMappings->get(id);
        quint32 index = VKTHTMLElementToCUIndexMappingGetCodeUnitIndex(mapping);
        quint32 next = VKTHTMLElementToCUIndexMappingGetNextCodeUnitIndex(mapping);
        if (id == qint64(elementID)) {
            // The start index stays the same; only the end follows the new text length.
            next = start + quint32(text.size());
            after = true;
        } else if (after) {
            index = moved(index);
            next = moved(next);
        } else if (ancestors.contains(VKTElementID(id))) {
            next = moved(next);
        }
        // The two constructors take different last arguments: a text node takes its length, an
        // element node the index after its end. Mixing them up would give wrong ranges.
        VKTMapInsertHTMLElementToCUIndexMapping(
            mappings.get(), id,
            VKTHTMLElementToCUIndexMappingHasTextNode(mapping)
                ? VKTHTMLElementToCUIndexMappingMakeTextNode(VKTElementID(id), index, next - index)
                : VKTHTMLElementToCUIndexMappingMakeElementNode(VKTElementID(id), index, next));
    }
    table->m_codeUnitIndexToHTMLLocationMappings = std::move(runs);
    table->m_HTMLElementToCodeUnitIndexMappings = std::move(mappings);
    // Replacing text changes neither the element records nor their order, so both tables share
    // these two collections. Changing one in place would affect the other table as well.
    table->m_HTMLElementsByID = m_HTMLElementsByID;
    table->m_HTMLElementIDs = m_HTMLElementIDs;
    if (!table->finishConstruction())
        return nullptr;
    return table;
}

// Last step of each way of building a table here. When it returns false the table must be dropped,
// because the lookups dereference the collections and use their entries without checking again.
bool VKTHTMLLookupTable::finishConstruction()
{
    // Has to come before integrityFailure(), which dereferences all four pointers.
    if (!m_codeUnitIndexToHTMLLocationMappings || !m_HTMLElementToCodeUnitIndexMappings
        || !m_HTMLElementsByID || !m_HTMLElementIDs) {
        TAVREL_LOG(lcPositions, Warning) << "HTML lookup table lacks a collection";
        return false;
    }
    const QString failure = integrityFailure();
    if (!failure.isNull()) {
        TAVREL_LOG(lcPositions, Warning).noquote() << "Inconsistent HTML lookup table:" << failure;
        return false;
    }
    // Built now, so that lookups from several threads only read them.
    VKTMapIntegerKeysIndexSet(*m_codeUnitIndexToHTMLLocationMappings);
    VKTMapIntegerKeysIndexSet(*m_HTMLElementToCodeUnitIndexMappings);
    VKTMapIntegerKeysIndexSet(*m_HTMLElementsByID);
    return true;
}

// Returns the first inconsistency found, or a null string when there is none. The caller tests
// isNull(), so a message must never be a null string.
QString VKTHTMLLookupTable::integrityFailure() const
{
    const quint64 length = codeUnitLength();
    const VKTIntegerKeysPtr runKeys
        = VKTMapIntegerKeysIndexSet(*m_codeUnitIndexToHTMLLocationMappings);
    if (length > 0 && runKeys->empty())
        return QStringLiteral("If the document is not empty, then "
                              "CodeUnitIndexHtmlLocationMappings must contain entries.");
    // The runs must cover the text from 0 without gaps or overlaps. With runs of 5 units at 0 and
    // 3 units at 5, end goes 0, 5, 8 and the text must have 8 units. A second run at 6 would fail,
    // since end is 5 at that point.
    qint64 end = 0;
    for (const qint64 key : *runKeys) {
        const VKTCodeUnitIndexToHTMLLocationMapping run
            = m_codeUnitIndexToHTMLLocationMappings->get(key);
        if (key != end || qint64(VKTCUIndexToHTMLLocationMappingGetCodeUnitIndex(run)) != key)
            return QStringLiteral("The CodeUnitIndexHtmlLocationMappings list does not contain "
                                  "continuous code-unit index mapping information.");
        end = VKTCUIndexToHTMLLocationMappingGetMaxCodeUnitIndex(run);
    }
    // Runs may be missing altogether only for an empty text, as the first check has already
    // refused that case for a longer one.
    if (!runKeys->empty() && quint64(end) != length)
        return QStringLiteral("The CodeUnitIndexHtmlLocationMappings indexing ranges do not match "
                              "the exact length of the text.");
    const VKTIntegerKeysPtr elementKeys
        = VKTMapIntegerKeysIndexSet(*m_HTMLElementToCodeUnitIndexMappings);
    for (const qint64 key : *elementKeys) {
        const VKTHTMLElementToCodeUnitIndexMapping mapping
            = m_HTMLElementToCodeUnitIndexMappings->get(key);
        if (qint64(VKTHTMLElementToCUIndexMappingGetElementID(mapping)) != key)
            return QStringLiteral("The element mapping under key %1 is of element %2")
                .arg(key)
                .arg(VKTHTMLElementToCUIndexMappingGetElementID(mapping));
        const quint32 first = VKTHTMLElementToCUIndexMappingGetCodeUnitIndex(mapping);
        const quint32 next = VKTHTMLElementToCUIndexMappingGetNextCodeUnitIndex(mapping);
        // The indices are unsigned and lengths are taken as next minus first, so a smaller next
        // index would wrap round to a huge length.
        if (next < first)
            return QStringLiteral("nextCodeUnitIndex %1 must be equal to or greater than "
                                  "codeUnitIndex %2")
                .arg(next)
                .arg(first);
        if (next > length)
            return QStringLiteral("Element %1 ends at code unit %2, after the text (%3)")
                .arg(key)
                .arg(next)
                .arg(length);
    }
    // The element records and the document order name the elements the mappings describe.
    QString recordFailure;
    // The enumeration goes on after a failure, so the isNull() test keeps the first message from
    // being overwritten.
    m_HTMLElementsByID->enumerateKeysAndValuesWithBlock(
        [&recordFailure](qint64 key, const VKTHTMLElement &record) {
            if (recordFailure.isNull() && qint64(VKTHTMLElementGetElementID(record)) != key)
                recordFailure = QStringLiteral("The element record under key %1 is of element %2")
                                    .arg(key)
                                    .arg(VKTHTMLElementGetElementID(record));
        });
    if (!recordFailure.isNull())
        return recordFailure;
    // Code that walks the document order, such as the text replacement and the horizontal rule
    // search, calls get() without testing for a missing entry. This check is what allows that.
    for (const qint64 elementID : m_HTMLElementIDs->elements()) {
        if (!m_HTMLElementsByID->find(elementID)
            || !m_HTMLElementToCodeUnitIndexMappings->find(elementID))
            return QStringLiteral("Element %1 of the document order has no record or mapping")
                .arg(elementID);
    }
    for (const qint64 key : *runKeys) {
        const VKTCodeUnitIndexToHTMLLocationMapping run
            = m_codeUnitIndexToHTMLLocationMappings->get(key);
        // The start element must have a mapping. A negative end element ID counts as no end
        // element and is accepted.
        if (!m_HTMLElementToCodeUnitIndexMappings->find(run.startElementID)
            || (run.endElementID >= 0
                && !m_HTMLElementToCodeUnitIndexMappings->find(run.endElementID)))
            return QStringLiteral("The code-unit run at %1 names an element without mapping")
                .arg(key);
    }
    return {};
}

// Finds the last run whose key is not above the index. With keys 0, 5 and 9, index 7 makes
// upper_bound point at 9, and one step back gives the run at 5; index 5 gives the same run.
VKTCodeUnitIndexToHTMLLocationMapping
VKTHTMLLookupTable::codeUnitIndexToHTMLLocationMappingForCodeUnitIndex(quint64 codeUnitIndex) const
{
    const VKTIntegerKeysPtr keys
        = VKTMapIntegerKeysIndexSet(*m_codeUnitIndexToHTMLLocationMappings);
    // The keys are signed while the argument is not, so larger values are capped at NotFound
    // before the conversion.
    const qint64 index
        = codeUnitIndex > quint64(Platform::NotFound) ? Platform::NotFound : qint64(codeUnitIndex);
    auto found = std::upper_bound(keys->begin(), keys->end(), index);
    if (found == keys->begin()) {
        TAVREL_LOG(lcPositions, Warning) << "No code-unit run serves code unit" << codeUnitIndex;
        return VKTCUIndexToHTMLLocationMappingMakeNone();
    }
    --found;
    VKTCodeUnitIndexToHTMLLocationMapping run = m_codeUnitIndexToHTMLLocationMappings->get(*found);
    // An empty run holds no code unit, so the search moves on to the next run that has some. If
    // none follows, the last run is returned even though it is empty.
    while (VKTCUIndexToHTMLLocationMappingGetCodeUnitLength(run) == 0 && ++found != keys->end())
        run = m_codeUnitIndexToHTMLLocationMappings->get(*found);
    return run;
}

VKTHTMLLocation VKTHTMLLookupTable::HTMLLocationForEmptyDocument() const
{
    TAVREL_ASSERT(codeUnitLength() == 0, QStringLiteral("Document must be empty."));
    return VKTHTMLLocationMakeWithElementLocation(VKTElementID_BODY, VKTElementLocationAtStart);
}

// The end is expressed as the place after the last code unit, because the runs stop there: for a
// text of 8 units it asks for index 7 with the position after. That index is below the length, so
// the call back into HTMLLocationForCodeUnitIndex() does not recurse again.
VKTHTMLLocation VKTHTMLLookupTable::HTMLLocationForEndOfNonEmptyDocument() const
{
    TAVREL_ASSERT(codeUnitLength() != 0, QStringLiteral("Document must not be empty."));
    return HTMLLocationForCodeUnitIndex(codeUnitLength() - 1, VKTLocationPositionAfter);
}

// Accepts indices from 0 up to and including the text length. At the length itself, and in an
// empty document, the position argument has no effect.
VKTHTMLLocation VKTHTMLLookupTable::HTMLLocationForCodeUnitIndex(quint64 codeUnitIndex,
                                                                 VKTLocationPosition position) const
{
    if (codeUnitIndex == quint64(Platform::NotFound) || codeUnitIndex > codeUnitLength()) {
        TAVREL_LOG(lcPositions, Warning)
            << "Code unit index" << codeUnitIndex << "cannot be located after document end"
            << codeUnitLength();
        return VKTHTMLLocationMakeNone();
    }
    // Must precede the end test: in an empty document index 0 equals the length, and the function
    // for a non-empty document would assert.
    if (codeUnitLength() == 0)
        return HTMLLocationForEmptyDocument();
    if (codeUnitIndex == codeUnitLength())
        return HTMLLocationForEndOfNonEmptyDocument();
    const VKTCodeUnitIndexToHTMLLocationMapping run
        = codeUnitIndexToHTMLLocationMappingForCodeUnitIndex(codeUnitIndex);
    if (VKTCUIndexToHTMLLocationMappingIsNone(run))
        return VKTHTMLLocationMakeNone();
    // A run found past empty ones starts after the index: its start serves it.
    const quint32 index
        = std::max(quint32(codeUnitIndex), VKTCUIndexToHTMLLocationMappingGetCodeUnitIndex(run));
    return VKTCUIndexToHTMLLocationMappingGetHTMLLocation(run, index, position);
}

VKTHTMLRange VKTHTMLLookupTable::HTMLRangeForCodeUnitRange(Platform::Range codeUnitRange) const
{
    const quint64 length = codeUnitLength();
    if (codeUnitRange.location < 0 || codeUnitRange.length < 0
        || codeUnitRange.location == Platform::NotFound)
        return htmlTableNoRange(QStringLiteral("Invalid range."), codeUnitRange);
    const quint64 location = quint64(codeUnitRange.location);
    const quint64 rangeLength = quint64(codeUnitRange.length);
    if (location > length)
        return htmlTableNoRange(QStringLiteral("Range cannot start after document end."),
                                codeUnitRange);
    // Comparing with the remaining length avoids a sum that could overflow; location is already
    // known not to exceed length, so the subtraction cannot wrap.
    if (rangeLength != 0 && rangeLength > length - location)
        return htmlTableNoRange(
            QStringLiteral("End of range cannot extend beyond end of document."), codeUnitRange);
    // Only the range {0, 0} gets this far in an empty document.
    if (length == 0)
        return VKTHTMLRangeMakeInsertionPoint(HTMLLocationForEmptyDocument());
    const VKTHTMLLocation start = HTMLLocationForCodeUnitIndex(location, VKTLocationPositionBefore);
    if (rangeLength == 0)
        return VKTHTMLRangeMakeInsertionPoint(start);
    // The end is taken after the last covered unit, not before the one that follows, so it belongs
    // to the run of the covered text. For {3, 4} the start is before unit 3 and the end after unit
    // 6.
    return VKTHTMLRangeMake(
        start, HTMLLocationForCodeUnitIndex(location + rangeLength - 1, VKTLocationPositionAfter));
}

VKTHTMLRange VKTHTMLLookupTable::HTMLRangeForNaturalRange(VKTNaturalRange naturalRange) const
{
    return HTMLRangeForCodeUnitRange(codeUnitRangeForNaturalRange(naturalRange));
}

// Makes the same checks as HTMLRangeForCodeUnitRange(), but as soft assertions whose messages
// include the document length where it matters. A range that passes them gives the same result
// from either method.
VKTHTMLRange
VKTHTMLLookupTable::aboveBelow_HTMLRangeForCodeUnitRange(Platform::Range codeUnitRange) const
{
    const quint64 length = codeUnitLength();
    const QString range
        = QStringLiteral("{%1, %2}").arg(codeUnitRange.location).arg(codeUnitRange.length);
    const bool valid = codeUnitRange.location >= 0 && codeUnitRange.length >= 0
        && codeUnitRange.location != Platform::NotFound;
    TAVREL_SOFT_ASSERT_MSG(valid, QStringLiteral("Invalid code unit range: %1").arg(range),
                           return VKTHTMLRangeMakeNone());
    const quint64 location = quint64(codeUnitRange.location);
    TAVREL_SOFT_ASSERT_MSG(
        location <= length,
        QStringLiteral("Range cannot start after document end (%1): %2").arg(length).arg(range),
        return VKTHTMLRangeMakeNone());
    TAVREL_SOFT_ASSERT_MSG(
        codeUnitRange.length == 0 || quint64(codeUnitRange.length) <= length - location,
        QStringLiteral("End of range cannot extend beyond end of document (%1): %2")
            .arg(length)
            .arg(range),
        return VKTHTMLRangeMakeNone());
    return HTMLRangeForCodeUnitRange(codeUnitRange);
}

VKTHTMLRange
VKTHTMLLookupTable::aboveBelow_HTMLRangeForNaturalRange(VKTNaturalRange naturalRange) const
{
    return aboveBelow_HTMLRangeForCodeUnitRange(codeUnitRangeForNaturalRange(naturalRange));
}

VKTHTMLElementToCodeUnitIndexMapping
VKTHTMLLookupTable::HTMLElementToCUIndexMappingForHTMLLocation(VKTHTMLLocation location) const
{
    const VKTHTMLElementToCodeUnitIndexMapping *mapping
        = m_HTMLElementToCodeUnitIndexMappings->find(VKTHTMLLocationGetElementID(location));
    if (!mapping) {
        TAVREL_LOG(lcPositions, Warning).noquote()
            << QStringLiteral("Cannot find information about HTML element with id %1.")
                   .arg(VKTHTMLLocationGetElementID(location));
        return VKTHTMLElementToCUIndexMappingMakeNone();
    }
    return *mapping;
}

// In an empty document the answer is 0 for whatever location is passed, even one in an unknown
// element.
quint64 VKTHTMLLookupTable::codeUnitIndexForHTMLLocation(VKTHTMLLocation location) const
{
    if (codeUnitLength() == 0)
        return 0;
    if (!m_HTMLElementToCodeUnitIndexMappings->find(VKTHTMLLocationGetElementID(location))) {
        // Called only for the warning it logs; its result is ignored.
        HTMLElementToCUIndexMappingForHTMLLocation(location);
        return quint64(Platform::NotFound);
    }
    return VKTHTMLElementToCUIndexMappingGetCodeUnitIndexForHTMLLocation(
        HTMLElementToCUIndexMappingForHTMLLocation(location), location);
}

// Returns {NotFound, 0} when either end lies in an element without a mapping. Ends at 9 and 4 give
// {4, 5}, so the direction of the HTML range is lost.
Platform::Range VKTHTMLLookupTable::codeUnitRangeForHTMLRange(VKTHTMLRange range) const
{
    if (codeUnitLength() == 0)
        return { 0, 0 };
    const quint64 start = codeUnitIndexForHTMLLocation(range.startLocation);
    if (start == quint64(Platform::NotFound))
        return { Platform::NotFound, 0 };
    // Equal ends need no second lookup.
    if (range.startLocation == range.endLocation)
        return { qint64(start), 0 };
    // The end through its own element's mapping (the start's when both lie in one element).
    const quint64 end = codeUnitIndexForHTMLLocation(range.endLocation);
    if (end == quint64(Platform::NotFound))
        return { Platform::NotFound, 0 };
    // A range whose end lies before its start is the range between the two.
    if (end < start)
        return { qint64(end), qint64(start - end) };
    return { qint64(start), qint64(end - start) };
}

// NotFound is passed on as it is, because it is not an index that could be converted.
quint64 VKTHTMLLookupTable::naturalIndexForHTMLLocation(VKTHTMLLocation location) const
{
    const quint64 codeUnit = codeUnitIndexForHTMLLocation(location);
    return codeUnit == quint64(Platform::NotFound) ? codeUnit
                                                   : naturalIndexForCodeUnitIndex(codeUnit);
}

VKTNaturalRange VKTHTMLLookupTable::naturalRangeForHTMLRange(VKTHTMLRange range) const
{
    const Platform::Range codeUnits = codeUnitRangeForHTMLRange(range);
    if (codeUnits.location == Platform::NotFound)
        return VKTNaturalRangeMakeNone();
    return naturalRangeForCodeUnitRange(codeUnits);
}

// A range that cannot be mapped gives a null string.
QString VKTHTMLLookupTable::substringWithHTMLRange(VKTHTMLRange range) const
{
    const Platform::Range codeUnits = codeUnitRangeForHTMLRange(range);
    if (codeUnits.location == Platform::NotFound)
        return {};
    return substringWithCodeUnitRange(codeUnits);
}

// The ranges follow document order. Both get() calls rely on integrityFailure() having found a
// record and a mapping for each ID.
QList<Platform::Range> VKTHTMLLookupTable::codeUnitRangesForHorizontalRuleElements() const
{
    QList<Platform::Range> ranges;
    for (const qint64 elementID : m_HTMLElementIDs->elements()) {
        if (VKTHTMLElementGetTag(m_HTMLElementsByID->get(elementID)) != VKTHTMLElementTagHR)
            continue;
        const VKTHTMLElementToCodeUnitIndexMapping mapping
            = m_HTMLElementToCodeUnitIndexMappings->get(elementID);
        ranges.append({ qint64(VKTHTMLElementToCUIndexMappingGetCodeUnitIndex(mapping)),
                        qint64(VKTHTMLElementToCUIndexMappingGetCodeUnitLength(mapping)) });
    }
    return ranges;
}

std::shared_ptr<VKTHTMLLookupTable> VKTHTMLLookupTable::copy() const
{
    return std::shared_ptr<VKTHTMLLookupTable>(new VKTHTMLLookupTable(*this));
}

QString VKTHTMLLookupTable::description() const
{
    QString text = VKTTextLookupTable::description();
    text += QStringLiteral("\n\ncodeUnitIndexToHTMLLocationMappings (sorted by codeUnitIndex) =\n");
    m_codeUnitIndexToHTMLLocationMappings->enumerateKeysAndValuesWithBlock(
        [&text](qint64, const VKTCodeUnitIndexToHTMLLocationMapping &run) {
            text += QStringLiteral("   %1\n").arg(VKTStringFromCUIndexToHTMLLocationMapping(run));
        });
    text += QStringLiteral("\nHTMLElementToCodeUnitIndexMappings (sorted by elementID) =\n");
    m_HTMLElementToCodeUnitIndexMappings->enumerateKeysAndValuesWithBlock(
        [&text](qint64, const VKTHTMLElementToCodeUnitIndexMapping &mapping) {
            text
                += QStringLiteral("   %1\n").arg(VKTStringFromHTMLElementToCUIndexMapping(mapping));
        });
    return text + descriptionOfHTMLElementsInDocumentOrder() + u'\n';
}

QString VKTHTMLLookupTable::descriptionOfHTMLElementsInDocumentOrder() const
{
    QString text = QStringLiteral("\nHTMLElements (in document order) =\n");
    for (const qint64 elementID : m_HTMLElementIDs->elements())
        text += QStringLiteral("    %1\n")
                    .arg(VKTStringFromHTMLElement(m_HTMLElementsByID->get(elementID)));
    return text;
}

// This name must match the one registered for decoding and the one listed for secure decoding.
QString VKTHTMLLookupTable::classNameForKeyedArchiver() const
{
    return QStringLiteral("VKTHTMLLookupTable");
}

// The collections are stored as the raw bytes of their data(), which decodeWithCoder() hands to
// the matching fromData(). The base class part is written first and also read first.
void VKTHTMLLookupTable::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    sharedEncodeWithCoder(coder);
    coder.encodeObject(m_codeUnitIndexToHTMLLocationMappings->data(), htmlTableRunsKey);
    coder.encodeObject(m_HTMLElementToCodeUnitIndexMappings->data(), htmlTableElementMappingsKey);
    coder.encodeObject(m_HTMLElementsByID->data(), htmlTableElementsKey);
    coder.encodeObject(m_HTMLElementIDs->data(), htmlTableElementIDsKey);
}

Platform::CodingPtr VKTHTMLLookupTable::decodeWithCoder(Platform::KeyedUnarchiver &coder)
{
    std::shared_ptr<VKTHTMLLookupTable> table(new VKTHTMLLookupTable);
    if (!table->sharedInitWithCoder(coder))
        return nullptr;
    table->m_codeUnitIndexToHTMLLocationMappings
        = htmlTableDecodeMap<VKTIntegerToCUIndexToHTMLLocationMappingMapTable>(coder,
                                                                               htmlTableRunsKey);
    table->m_HTMLElementToCodeUnitIndexMappings
        = htmlTableDecodeMap<VKTIntegerToHTMLElementToCUIndexMappingMapTable>(
            coder, htmlTableElementMappingsKey);
    table->m_HTMLElementsByID
        = htmlTableDecodeMap<VKTIntegerToHTMLElementMapTable>(coder, htmlTableElementsKey);
    table->m_HTMLElementIDs
        = htmlTableDecodeMap<VKTIntegerPointerArray>(coder, htmlTableElementIDsKey);
    // Tested before the table is checked, so an error the coder already holds is reported as it is
    // and not followed by a second one about an invalid archive.
    if (!coder.error().isNull())
        return nullptr;
    if (!table->finishConstruction()) {
        refuseLookupTableArchive(coder, QStringLiteral("HTML lookup table archive is invalid"));
        return nullptr;
    }
    return table;
}

// Can be called repeatedly and from several threads, since the registration runs once. The base
// class registers its own classes first.
void VKTHTMLLookupTable::registerClassForKeyedUnarchiver()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VKTTextLookupTable::registerClassesForKeyedUnarchiver();
        Platform::KeyedUnarchiver::registerClass(QStringLiteral("VKTHTMLLookupTable"), {},
                                                 &decodeWithCoder);
    });
}

QStringList VKTHTMLLookupTable::classNamesForSecureDecoding()
{
    return VKTTextLookupTable::classNamesForSecureDecoding()
        << QStringLiteral("VKTHTMLLookupTable");
}

// Derives the natural range from the HTML range. If that range cannot be mapped, the locator is
// still created and holds the none natural range.
std::shared_ptr<VKTTextLocator>
VKTTextLocatorHTMLLookupTable::locatorWithHTMLRange(VKTHTMLRange HTMLRange,
                                                    const VKTHTMLLookupTable &table)
{
    return std::make_shared<VKTTextLocator>(HTMLRange, table.naturalRangeForHTMLRange(HTMLRange));
}

// The reverse direction: the natural range is kept as given and the HTML range is looked up, which
// is the none range when the natural range does not fit the text.
std::shared_ptr<VKTTextLocator>
VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(VKTNaturalRange naturalRange,
                                                       const VKTHTMLLookupTable &table)
{
    return std::make_shared<VKTTextLocator>(table.HTMLRangeForNaturalRange(naturalRange),
                                            naturalRange);
}
