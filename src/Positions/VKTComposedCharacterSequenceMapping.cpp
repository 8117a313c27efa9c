/*
 * Translates between positions in UTF-16 code units and positions in composed character sequences,
 * which a reader sees as single characters. mappingWithString walks the text to build runs of
 * sequence ranges, then derives from those runs the sequence index of every code unit, so the
 * order of the two steps is fixed. Look-ups read these two tables and the two lengths; the text is
 * not kept, only a digest by which isMappingForString recognises it. Positions after the end
 * answer NotFound or the none range, and overlong ranges are cut to the text.
 */
#include "Positions/VKTComposedCharacterSequenceMapping.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Text/TextBoundaries.h"
#include "Positions/PositionsLogging.h"
#include "Positions/VKTStringMappingWalk_p.h"

#include <mutex>

namespace {

// The archive keys. encodeWithCoder writes and decodeWithCoder reads under the same strings, so
// changing one cuts off the values in archives already written.
const QString ccsVersionKey = QStringLiteral("90BE9A7F-EDF2-4DBC-A798-85BC984B5EB4");
const QString ccsStringHashKey = QStringLiteral("50AF84EA-DD02-4A0E-BE45-155B631B754F");
const QString ccsLengthInCodeUnitsKey = QStringLiteral("9BC31A2D-D720-4734-AF54-5A663F86DEB3");
const QString ccsLengthInSequencesKey = QStringLiteral("EB72DEE2-F330-48E4-B482-ADA3DB4B0467");
const QString ccsRangesKey = QStringLiteral("7A6E1697-7152-4555-BC16-945E9A746B19");
const QString ccsIndexesKey = QStringLiteral("FD1EFF0A-FE5F-49BE-A39E-1CE738BC4AA9");

// Two code units below U+0300 always have a sequence boundary between them, a carriage return
// before a line feed aside: no rule of the character boundaries joins two of them (marks,
// joiners, prepended and spacing characters, regional indicators and Hangul all lie above).
bool ccsIsBoundaryBetween(QChar before, QChar after)
{
    // The letter a before b passes. The letter e before the combining accent U+0301 fails and is
    // left to the full boundary rules.
    return before.unicode() < 0x300 && after.unicode() < 0x300
        && !(before == u'\r' && after == u'\n');
}

// The composed character sequences of the whole string, in order, as the platform's character
// boundaries give them. A code unit with such a boundary on each side is a sequence of its own;
// only the stretches between them go through the boundary rules, each on its own, since no rule
// looks back across such a boundary (the left contexts of emoji sequences and regional indicator
// pairs consist of code units above U+0300).
template<typename Visit> void ccsEnumerateSequences(const QString &string, Visit &&visit)
{
    const qsizetype size = string.size();
    qsizetype start = 0;
    while (start < size) {
        // Each pass starts on a sequence boundary, so only the side after the code unit needs a
        // test. The last code unit has nothing after it that could join.
        if (string.at(start).unicode() < 0x300
            && (start + 1 == size
                || ccsIsBoundaryBetween(string.at(start), string.at(start + 1)))) {
            visit(Platform::Range(start, 1));
            ++start;
            continue;
        }
        qsizetype end = start + 1;
        // Extends the stretch to the next certain boundary. In a, e, U+0301, b, c the stretch from
        // index 1 ends at 4, between b and c, because the pair U+0301 and b is not certain. The
        // full rules then split it into {1, 2} and {3, 1}.
        while (end < size && !ccsIsBoundaryBetween(string.at(end - 1), string.at(end)))
            ++end;
        const QString part = string.mid(start, end - start);
        Platform::enumerateComposedCharacterSequences(
            part, Platform::Range(0, part.size()), [&](Platform::Range sequence) {
                // The rules count from the start of the part, so the location is moved back to the
                // whole string.
                visit(Platform::Range(start + sequence.location, sequence.length));
                return true;
            });
        start = end;
    }
}

} // namespace

std::shared_ptr<VKTComposedCharacterSequenceMapping>
VKTComposedCharacterSequenceMapping::mappingWithString(const QString &string)
{
    // Only a null string gives no mapping. An empty string that is not null gives one with both
    // lengths 0.
    if (string.isNull())
        return nullptr;
    std::shared_ptr<VKTComposedCharacterSequenceMapping> mapping(
        new VKTComposedCharacterSequenceMapping);
    // The whole text's digest (the kit's content hash samples long texts).
    mapping->m_stringHash = Platform::Digest::md5HexOfUTF16LE(string);
    mapping->m_lengthInCodeUnits = quint64(string.size());

    // Ranges: consecutive sequences of equal length share a run.
    auto ranges = VKTRangeRLEArray::rangeRLEArray();
    Platform::Range runRange(0, 0);
    quint64 runLength = 0;
    qint64 sequenceLength = 0;
    quint64 sequences = 0;
    bool first = true;
    ccsEnumerateSequences(string, [&](Platform::Range sequence) {
        if (first) {
            runRange = sequence;
            sequenceLength = sequence.length;
            first = false;
        }
        // A change of length closes the open run, stored as its first range and the number of
        // sequences. The text a, b, e, U+0301, c gives {0, 1} twice, {2, 2} once and {4, 1} once.
        // The first sequence has just set the length, so it closes nothing.
        if (sequence.length != sequenceLength) {
            ranges->addRange(runRange, runLength);
            runRange = sequence;
            runLength = 0;
            sequenceLength = sequence.length;
        }
        ++sequences;
        ++runLength;
        return true;
    });
    // The last run is still open when the walk ends, since only a change of length closes one.
    ranges->addRange(runRange, runLength);
    mapping->m_lengthInSequences = sequences;
    mapping->m_ranges = ranges;

    // Indexes: every code unit answers the sequence that holds it.
    auto indexes = VKTIntegerRLEArray::integerRLEArray();
    if (!string.isEmpty()) {
        quint64 next = 0; // P
        quint64 offset = 0; // Q
        quint64 runStart = 0; // S
        qint64 runValue = 0; // T
        // A run of indexes holds while code unit minus sequence index stays the same. For a, e,
        // U+0301, b the units 0 to 3 belong to sequences 0, 1, 1, 2. That gives two runs of length
        // 2, one starting at value 0 and one at value 1. Here next is the code unit reached,
        // offset the difference in the open run, and runStart and runValue its first unit and
        // first index.
        ranges->enumerateBaseRangesUsingBlock(
            [&](Platform::Range base, quint64 length, quint64 baseIndex, bool *) {
                const quint64 n = quint64(base.length);
                for (quint64 j = 0; j < length; ++j) {
                    const quint64 unit = quint64(base.location) + j * n;
                    const quint64 sequence = baseIndex + j;
                    // A sequence of one code unit raises unit and index together, so it just
                    // lengthens the open run.
                    if (n == 1) {
                        next += 1;
                        continue;
                    }
                    // The first code unit of a longer sequence also continues the open run, as its
                    // index is one more than the previous unit's.
                    next = unit + 1;
                    while (next < unit + n) {
                        // Each further code unit repeats the sequence's index, so the difference
                        // grows by one. The open run is closed before this unit, and a new one
                        // starts here with the same index. For U+0301 in the example, 2 - 1
                        // exceeds 0.
                        if (next - sequence > offset) {
                            indexes->addInteger(runValue, next - runStart);
                            offset = next - sequence;
                            runStart = next;
                            runValue = qint64(sequence);
                        }
                        next += 1;
                    }
                }
            });
        // Closes the run that reaches the end of the text; the test for an empty string keeps a
        // run of length 0 out.
        indexes->addInteger(runValue, next - runStart);
    }
    mapping->m_indexes = indexes;
    return mapping;
}

bool VKTComposedCharacterSequenceMapping::isMappingForString(const QString &string) const
{
    // The length is compared first, so the digest of the whole text is worked out only when the
    // sizes agree. A null string never matches, not even a mapping of empty text.
    return !string.isNull() && quint64(string.size()) == m_lengthInCodeUnits
        && m_stringHash.compare(Platform::Digest::md5HexOfUTF16LE(string), Qt::CaseInsensitive)
        == 0;
}

quint64 VKTComposedCharacterSequenceMapping::composedCharacterSequenceIndexAtCodeUnitIndex(
    quint64 codeUnitIndex) const
{
    // Every index answers 0 for an empty text, which also keeps the subtraction below from
    // wrapping.
    if (m_lengthInCodeUnits == 0)
        return 0;
    // The end of the text is a valid position and answers the index after the last sequence, found
    // from the last code unit.
    if (codeUnitIndex == m_lengthInCodeUnits) {
        const qint64 last = m_indexes->integerAtIndex(m_lengthInCodeUnits - 1);
        // NotFound is passed on as it is, because adding one would turn it into another number.
        return last == Platform::NotFound ? quint64(Platform::NotFound) : quint64(last) + 1;
    }
    return quint64(m_indexes->integerAtIndex(codeUnitIndex));
}

Platform::Range VKTComposedCharacterSequenceMapping::codeUnitRangeAtComposedCharacterSequenceIndex(
    quint64 sequenceIndex) const
{
    if (sequenceIndex < m_lengthInSequences)
        return m_ranges->rangeAtIndex(sequenceIndex);
    // The index after the last sequence answers an empty range at the end of the text, so
    // insertion points there can be translated.
    if (sequenceIndex == m_lengthInSequences)
        return Platform::Range(qint64(m_lengthInCodeUnits), 0);
    TAVREL_LOG(lcPositions, Warning).noquote()
        << QStringLiteral("sequenceIndex %1 > maxLocation %2")
               .arg(sequenceIndex)
               .arg(m_lengthInSequences);
    return Platform::Range(Platform::NotFound, 0);
}

Platform::Range VKTComposedCharacterSequenceMapping::codeUnitRangeForComposedCharacterSequenceRange(
    VKTNaturalRange range) const
{
    if (range.location == quint64(Platform::NotFound) || range.location > m_lengthInSequences) {
        TAVREL_LOG(lcPositions, Warning).noquote()
            << QStringLiteral("Invalid sequenceRange.location %1").arg(range.location);
        return Platform::Range(Platform::NotFound, 0);
    }
    // Written as a subtraction because location plus length could overflow; the check above
    // ensures that location does not exceed the count. With 3 sequences, {1, 5} is cut to {1, 2}.
    if (range.length > m_lengthInSequences - range.location) {
        const VKTNaturalRange adjusted
            = VKTNaturalRangeMake(range.location, m_lengthInSequences - range.location);
        TAVREL_LOG(lcPositions, Warning).noquote()
            << QStringLiteral("Adjusted sequenceRange %1 to %2")
                   .arg(VKTStringFromNaturalRange(range), VKTStringFromNaturalRange(adjusted));
        range = adjusted;
    }
    const Platform::Range first = codeUnitRangeAtComposedCharacterSequenceIndex(range.location);
    // An empty range becomes an insertion point before its sequence. It must leave here, as the
    // subtraction of one below would pick the sequence before it.
    if (range.length == 0)
        return Platform::Range(first.location, 0);
    const Platform::Range last
        = codeUnitRangeAtComposedCharacterSequenceIndex(range.location + range.length - 1);
    if (first.location == Platform::NotFound || last.location == Platform::NotFound)
        return Platform::Range(Platform::NotFound, 0);
    // Spans from the start of the first sequence to the end of the last. For a, e, U+0301, b the
    // sequences {1, 2} lie at {1, 2} and {3, 1}, which gives {1, 3}.
    return Platform::Range(first.location, last.max() - first.location);
}

quint64 VKTComposedCharacterSequenceMapping::codeUnitIndexAtComposedCharacterSequenceIndex(
    quint64 sequenceIndex) const
{
    // Asks for an empty range, so the end of the text is allowed and an index after it gives
    // NotFound.
    return quint64(
        codeUnitRangeForComposedCharacterSequenceRange(VKTNaturalRangeMake(sequenceIndex, 0))
            .location);
}

// Looks up both ends and subtracts. An end inside a sequence answers that sequence's own index, so
// the sequence is not counted. In a, e, U+0301, b the range {1, 1} gives {1, 0}, while {1, 2}
// gives {1, 1}.
VKTNaturalRange VKTComposedCharacterSequenceMapping::composedCharacterSequenceRangeForCodeUnitRange(
    Platform::Range range) const
{
    const quint64 location = quint64(range.location);
    quint64 length = quint64(range.length);
    if (range.location == Platform::NotFound || location > m_lengthInCodeUnits) {
        const QString message = QStringLiteral("%1  Invalid codeUnitRange.location %2")
                                    .arg(QLatin1String(Q_FUNC_INFO))
                                    .arg(location);
        TAVREL_LOG(lcPositions, Warning).noquote() << message;
        Platform::diagnostics().postUsageEvent(QStringLiteral("DebugAssert"),
                                               { { QStringLiteral("AssertMessage"), message } });
        return VKTNaturalRangeMakeNone();
    }
    if (m_lengthInSequences == 0)
        return VKTNaturalRangeMake(0, 0);
    // The length is unsigned here, so a negative one reads as a huge number and is cut to the rest
    // of the text as well.
    if (length > m_lengthInCodeUnits - location) {
        const Platform::Range adjusted(qint64(location), qint64(m_lengthInCodeUnits - location));
        TAVREL_LOG(lcPositions, Warning).noquote()
            << QStringLiteral("Adjusted codeUnitRange {%1, %2} to {%3, %4}")
                   .arg(location)
                   .arg(length)
                   .arg(adjusted.location)
                   .arg(adjusted.length);
        length = quint64(adjusted.length);
    }
    const quint64 start = composedCharacterSequenceIndexAtCodeUnitIndex(location);
    // An insertion point (the ends of positions) needs its one look-up.
    const quint64 end
        = length == 0 ? start : composedCharacterSequenceIndexAtCodeUnitIndex(location + length);
    // Guards the subtraction, which would wrap if an end were missing or lay before the start.
    if (start == quint64(Platform::NotFound) || end == quint64(Platform::NotFound) || end < start)
        return VKTNaturalRangeMakeNone();
    return VKTNaturalRangeMake(start, end - start);
}

std::shared_ptr<VKTComposedCharacterSequenceMapping>
VKTComposedCharacterSequenceMapping::copy() const
{
    std::shared_ptr<VKTComposedCharacterSequenceMapping> mapping(
        new VKTComposedCharacterSequenceMapping);
    mapping->m_stringHash = m_stringHash;
    mapping->m_lengthInCodeUnits = m_lengthInCodeUnits;
    mapping->m_lengthInSequences = m_lengthInSequences;
    // Both tables are copied through their own copy methods instead of sharing the pointers with
    // the new mapping.
    mapping->m_ranges = m_ranges->copy();
    mapping->m_indexes = m_indexes->copy();
    return mapping;
}

QString VKTComposedCharacterSequenceMapping::description() const
{
    return QStringLiteral("<VKTComposedCharacterSequenceMapping>\nstringHash: %1\n"
                          "lengthInCodeUnits: %2\nlengthInComposedCharacterSequences: %3\n"
                          "codeUnitRangesByComposedCharacterSequenceIndex: %4\n"
                          "composedCharacterSequenceIndexesByCodeUnitIndex: %5")
        .arg(m_stringHash)
        .arg(m_lengthInCodeUnits)
        .arg(m_lengthInSequences)
        .arg(m_ranges->description(), m_indexes->description());
}

QString VKTComposedCharacterSequenceMapping::classNameForKeyedArchiver() const
{
    return QStringLiteral("VKTComposedCharacterSequenceMapping");
}

void VKTComposedCharacterSequenceMapping::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    // The layout version; decodeWithCoder refuses any other number, so a change of layout needs
    // both sides changed.
    coder.encodeInteger(1, ccsVersionKey);
    coder.encodeObject(m_stringHash, ccsStringHashKey);
    coder.encodeInteger(qint64(m_lengthInCodeUnits), ccsLengthInCodeUnitsKey);
    coder.encodeInteger(qint64(m_lengthInSequences), ccsLengthInSequencesKey);
    coder.encodeObject(QVariant::fromValue(Platform::CodingPtr(m_ranges)), ccsRangesKey);
    coder.encodeObject(QVariant::fromValue(Platform::CodingPtr(m_indexes)), ccsIndexesKey);
}

Platform::CodingPtr
VKTComposedCharacterSequenceMapping::decodeWithCoder(Platform::KeyedUnarchiver &coder)
{
    using namespace VKTStringMappingWalk;
    if (coder.decodeIntegerForKey(ccsVersionKey) != 1) {
        refuseMappingArchive(coder,
                             QStringLiteral("%1: Unknown version").arg(QLatin1String(Q_FUNC_INFO)));
        return nullptr;
    }
    std::shared_ptr<VKTComposedCharacterSequenceMapping> mapping(
        new VKTComposedCharacterSequenceMapping);
    const QVariant hash = coder.decodeObjectForKey(ccsStringHashKey);
    const qint64 codeUnits = coder.decodeIntegerForKey(ccsLengthInCodeUnitsKey);
    const qint64 sequences = coder.decodeIntegerForKey(ccsLengthInSequencesKey);
    mapping->m_ranges = decodeRLEArray<VKTRangeRLEArray>(coder, ccsRangesKey);
    mapping->m_indexes = decodeRLEArray<VKTIntegerRLEArray>(coder, ccsIndexesKey);
    // A failed read or a missing table ends here, before the counts below use the pointers.
    if (!coder.error().isNull() || !mapping->m_ranges || !mapping->m_indexes)
        return nullptr;
    // A sequence takes at least one code unit, so there cannot be more sequences than code units.
    // The range table must hold one entry for each sequence and the index table one for each code
    // unit: 3 and 4 for a, e, U+0301, b. Otherwise look-ups within the stated lengths could run
    // past a table.
    if (hash.typeId() != QMetaType::QString || codeUnits < 0 || sequences < 0
        || sequences > codeUnits || mapping->m_ranges->count() != quint64(sequences)
        || mapping->m_indexes->count() != (codeUnits == 0 ? 0 : quint64(codeUnits))) {
        refuseMappingArchive(coder,
                             QStringLiteral("Composed character sequence mapping archive is "
                                            "inconsistent: %1 code units, %2 sequences")
                                 .arg(codeUnits)
                                 .arg(sequences));
        return nullptr;
    }
    // The lengths and digest are set only after the checks, with the signed numbers known not to
    // be negative.
    mapping->m_stringHash = hash.toString();
    mapping->m_lengthInCodeUnits = quint64(codeUnits);
    mapping->m_lengthInSequences = quint64(sequences);
    return mapping;
}

void VKTComposedCharacterSequenceMapping::registerClassForKeyedUnarchiver()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The run-length arrays are stored inside a mapping's archive, so their classes are
        // registered along with it. Repeated or simultaneous calls register once.
        VKTRLEArray::registerClassesForKeyedUnarchiver();
        Platform::KeyedUnarchiver::registerClass(
            QStringLiteral("VKTComposedCharacterSequenceMapping"), {}, &decodeWithCoder);
    });
}
