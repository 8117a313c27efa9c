/*
 * Keeps an ordered list of text edits and carries natural ranges across it, one edit after
 * another, each reading the range in the positions its predecessor left. The same list travels in
 * two stored forms: little-endian "TRAN" bytes, written and read with fixed offsets, and a keyed
 * archive with a version and an array. Compaction walks the list once with a single open run that
 * absorbs neighbouring edits of one kind and is written out when an edit does not fit. Carrying
 * ranges through applyCompacted() needs an earlier compact(); rangeByTransformingRange() works on
 * the list in whatever state it is.
 */
#include "Positions/VKTTextTransformationLog.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Externals/WZFoundation/Common/NSError+WZRecovery.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Positions/PositionsLogging.h"
#include "Positions/VKTCopyTextTransformation.h"
#include "Positions/VKTCutTextTransformation.h"
#include "Positions/VKTDeleteTextTransformation.h"
#include "Positions/VKTInsertTextTransformation.h"
#include "Positions/VKTPasteTextTransformation.h"
#include "Positions/VKTReplaceTextTransformation.h"

#include <QtEndian>

#include <cstring>
#include <mutex>

namespace {

// This name and the two keys below are used by both the encoder and the decoder, so changing one
// makes archives already stored unreadable.
const QString transformationLogClassName = QStringLiteral("VKTTextTransformationLog");
const QString transformationLogVersionKey = QStringLiteral("Version");
const QString transformationLogTransformationsKey = QStringLiteral("Transformations");
constexpr qint64 transformationLogArchiveVersion = 1;

// The array also holds a terminating zero byte, which is why writing and comparing pass the length
// 4 explicitly.
constexpr char transformationLogMagic[] = "TRAN";
// Four bytes of magic, two for the offset of the first record and two for the header word.
constexpr qsizetype transformationLogHeaderLength = 8;
// Written at offset 6; reading does not look at it.
constexpr quint16 transformationLogHeaderWord = 2;
// Two bytes of kind and four fields of four bytes: 2 + 4 * 4 = 18.
constexpr qsizetype transformationLogRecordLength = 18;

constexpr char transformationLogFormatError[] = "Data has not the correct format";
// The placeholders are replaced as plain text, not by a printf-style call, so a localized string
// has to keep "%@" and "%li" literally for the numbers to appear.
constexpr char transformationLogRangeError[] = "Range %@  of data is invalid for data length %li";

Platform::Error transformationLogFormatFailure()
{
    return WZRecovery::errorWithDomain(
        VKTErrorDomain, VKTTextTransformationLogErrorCode,
        VKTLocalization::VKTLocalizedString(transformationLogFormatError,
                                            QString::fromLatin1(transformationLogFormatError)));
}

// With 30 bytes of data and a record starting at 26, the kind fits but the first field does not,
// and the text reads "Range {28, 4}  of data is invalid for data length 30".
Platform::Error transformationLogRangeFailure(qsizetype location, qsizetype length,
                                              qsizetype dataLength)
{
    QString description = VKTLocalization::VKTLocalizedString(
        transformationLogRangeError, QString::fromLatin1(transformationLogRangeError));
    description.replace(QStringLiteral("%@"),
                        QStringLiteral("{%1, %2}").arg(quint64(location)).arg(quint64(length)));
    description.replace(QStringLiteral("%li"), QString::number(dataLength));
    return WZRecovery::errorWithDomain(VKTErrorDomain, VKTTextTransformationLogErrorCode,
                                       description);
}

// Reads little-endian fields of "TRAN" data, each only after checking that its bytes lie inside
// the data.
class TransformationLogReader
{
public:
    // Only a reference is kept, so the data has to outlive the reader; the pointers that read()
    // hands out also point into its buffer.
    explicit TransformationLogReader(const QByteArray &data)
        : m_data(data)
    { }

    bool read(qsizetype location, qsizetype length, const char **bytes)
    {
        // The location is tested first, so the subtraction cannot go below zero, and comparing the
        // length with what remains avoids a sum that could overflow. A zero length at the very end
        // of the data passes.
        if (location > m_data.size() || length > m_data.size() - location) {
            m_error = transformationLogRangeFailure(location, length, m_data.size());
            return false;
        }
        *bytes = m_data.constData() + location;
        return true;
    }
    bool readUInt16(qsizetype location, quint16 *value)
    {
        // The bytes may start at an odd address; the conversion from a char pointer copes with
        // that and with the byte order of the machine.
        const char *bytes = nullptr;
        if (!read(location, 2, &bytes))
            return false;
        *value = qFromLittleEndian<quint16>(bytes);
        return true;
    }
    bool readUInt32(qsizetype location, quint32 *value)
    {
        const char *bytes = nullptr;
        if (!read(location, 4, &bytes))
            return false;
        *value = qFromLittleEndian<quint32>(bytes);
        return true;
    }
    Platform::Error error() const { return m_error; }

private:
    const QByteArray &m_data;
    Platform::Error m_error;
};

void appendUInt16(QByteArray &data, quint16 value)
{
    // The bytes are put in order before appending, so 8 is stored as 08 00 on every machine.
    char bytes[2];
    qToLittleEndian(value, bytes);
    data.append(bytes, 2);
}

void appendUInt32(QByteArray &data, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    data.append(bytes, 4);
}

// The open run of compaction: its kind, its range and, for replacements, the new length.
struct TransformationLogRun
{
    // A fresh run has no kind: close() adds nothing for it and isEmpty() is true, so compaction
    // can start from it without a special first step.
    qint64 kind = VKTTextTransformationTypeUndefined;
    VKTNaturalRange range = { 0, 0 };
    quint64 lengthAfter = 0;

    // Takes the side of the edit on which the run grows: text put in is described by where it ends
    // up, text removed or copied by where it was. A replacement needs both, the old stretch as
    // range and the new length beside it.
    void open(const VKTTextTransformation &t)
    {
        kind = t.type();
        switch (kind) {
        case VKTTextTransformationTypeInsert:
        case VKTTextTransformationTypePaste:
            range = t.naturalRangeAfter();
            break;
        case VKTTextTransformationTypeDelete:
        case VKTTextTransformationTypeCut:
        case VKTTextTransformationTypeCopy:
            range = t.naturalRangeBefore();
            break;
        case VKTTextTransformationTypeReplace:
            range = t.naturalRangeBefore();
            lengthAfter = t.naturalRangeAfter().length;
            break;
        case VKTTextTransformationTypeUndefined:
            range = { 0, 0 };
            lengthAfter = 0;
            break;
        default:
            // A number that is no kind leaves the previous range in place, but no transformation
            // comes of it, because close() has no case for it.
            break;
        }
    }

    // Whether \a t extends the run (which it then does).
    bool extend(const VKTTextTransformation &t)
    {
        // Both ranges of the new edit are in positions as they are after the whole run so far,
        // which is what the comparisons below rely on.
        const VKTNaturalRange b = t.naturalRangeBefore();
        const VKTNaturalRange a = t.naturalRangeAfter();
        switch (kind) {
        case VKTTextTransformationTypeInsert:
        case VKTTextTransformationTypePaste:
            // New text may start anywhere from the start of the run's text to its end, inclusive.
            // A run {5, 3} takes an insertion of 2 at 8 and becomes {5, 5}; one at 9 would leave a
            // gap and is refused.
            if (a.location == range.location
                || (range.location < a.location && a.location <= VKTMaxNaturalRange(range))) {
                range.length += a.length;
                return true;
            }
            return false;
        case VKTTextTransformationTypeDelete:
        case VKTTextTransformationTypeCut:
        case VKTTextTransformationTypeCopy:
            // After a removal the following text slides to the same location, so removing forward
            // repeats it: {5, 2} and then {5, 3} together removed {5, 5} of the text before the
            // run.
            if (b.location == range.location) {
                range.length += b.length;
                return true;
            }
            // Removing backward ends where the run starts: {5, 2} and then {3, 2} become {3, 4}. A
            // deletion reaching over both sides of that point matches neither test and starts a
            // new run.
            if (VKTMaxNaturalRange(b) == range.location) {
                range.location = b.location;
                range.length += b.length;
                return true;
            }
            // Only a copy can continue at the run's end, since it leaves the text in place: {5, 2}
            // and {7, 3} become {5, 5}. After a deletion of {5, 2}, position 7 is text that was
            // originally further on.
            if (kind == VKTTextTransformationTypeCopy && b.location == VKTMaxNaturalRange(range)) {
                range.length += b.length;
                return true;
            }
            return false;
        case VKTTextTransformationTypeReplace:
            // A replacement leaves new text at a range's edge out of the range and new text
            // inside it in, so two replacements joined into one would carry some ranges
            // elsewhere than the two do. They are joined only where every range ends up alike:
            // t removes nothing and puts its text either at the end of the run's text when the
            // run removed nothing either, or at the run's start when the run put text there
            // (behind a run that only removed text, an empty range after the removed text would
            // move behind t's text).
            if (b.length == 0
                && ((range.length == 0 && range.location < b.location
                     && b.location == range.location + lengthAfter)
                    || (b.location == range.location && (lengthAfter != 0 || range.length == 0)))) {
                // The second edit removes nothing here, so the old stretch keeps its length and
                // only the new one grows: {5, 2} replaced by 3, then 4 put in at 5, becomes {5, 2}
                // replaced by 7.
                range.length += b.length;
                lengthAfter += a.length;
                return true;
            }
            return false;
        default:
            return false;
        }
    }

    bool isEmpty() const
    {
        // A replacement that removes text and puts none in still changes the text, so both lengths
        // have to be 0 for it to count as empty.
        if (kind == VKTTextTransformationTypeReplace)
            return range.length == 0 && lengthAfter == 0;
        return range.length == 0;
    }

    // Builds one transformation of the run's own class and appends it. The run itself is not
    // reset, so the caller has to open or replace it afterwards, or the same stretch would be
    // written twice.
    void close(QList<VKTTextTransformationPtr> &list) const
    {
        switch (kind) {
        case VKTTextTransformationTypeInsert:
            list.append(
                std::make_shared<VKTInsertTextTransformation>(range.location, range.length));
            break;
        case VKTTextTransformationTypeDelete:
            list.append(std::make_shared<VKTDeleteTextTransformation>(range));
            break;
        case VKTTextTransformationTypeReplace:
            list.append(std::make_shared<VKTReplaceTextTransformation>(range, lengthAfter));
            break;
        case VKTTextTransformationTypeCut:
            list.append(std::make_shared<VKTCutTextTransformation>(range));
            break;
        case VKTTextTransformationTypeCopy:
            list.append(std::make_shared<VKTCopyTextTransformation>(range));
            break;
        case VKTTextTransformationTypePaste:
            // Pastes over a non-empty stretch never get into a run, so location and length are
            // enough to describe this one.
            list.append(std::make_shared<VKTPasteTextTransformation>(range.location, range.length));
            break;
        default:
            break;
        }
    }
};

bool isTransformationLogKind(qint64 kind)
{
    return kind >= VKTTextTransformationTypeInsert && kind <= VKTTextTransformationTypePaste;
}

// Each failure is reported to the coder and answered with null; a log is returned only when the
// whole list was read, never one with some elements left out.
Platform::CodingPtr decodeTextTransformationLog(Platform::KeyedUnarchiver &coder)
{
    const qint64 version = coder.decodeInt64ForKey(transformationLogVersionKey);
    if (version != transformationLogArchiveVersion) {
        // Stored data, not a programming error: the decoding fails instead of raising.
        const QString message
            = QStringLiteral("%1: Unknown version").arg(QString::fromUtf8(Q_FUNC_INFO));
        TAVREL_LOG(lcPositions, Warning).noquote() << message << version;
        coder.failWithError(Platform::Error::make(Platform::CocoaErrorDomain,
                                                  Platform::CoderReadCorruptError, message));
        return {};
    }
    auto log = std::make_shared<VKTTextTransformationLog>();
    // Both names are needed: one admits the array itself, the other the transformations of every
    // kind inside it.
    const QVariant list = coder.decodeObjectOfClassesForKey(
        { QStringLiteral("NSArray"), VKTTextTransformation::allowedClassName() },
        transformationLogTransformationsKey);
    // No value without an error gives an empty log; with an error the decoding has already failed,
    // and null passes that on.
    if (!list.isValid())
        return coder.error().isNull() ? log : nullptr;
    if (list.typeId() != QMetaType::QVariantList) {
        coder.failWithError(Platform::Error::make(
            Platform::CocoaErrorDomain, Platform::CoderReadCorruptError,
            QStringLiteral("The transformations of a text transformation log are no list")));
        return {};
    }
    for (const QVariant &element : list.toList()) {
        // The cast gives null both for an object of another class and for an element that holds no
        // coding object. Testing here also keeps null from reaching pushTransformation(), which
        // asserts against it.
        auto transformation = std::dynamic_pointer_cast<VKTTextTransformation>(
            element.value<Platform::CodingPtr>());
        if (!transformation) {
            coder.failWithError(Platform::Error::make(
                Platform::CocoaErrorDomain, Platform::CoderReadCorruptError,
                QStringLiteral("A text transformation log holds an object that is no "
                               "text transformation")));
            return {};
        }
        log->pushTransformation(transformation);
    }
    return log;
}

} // namespace

VKTTextTransformationLog::VKTTextTransformationLog()
{
    // Every way of making a log passes here, including copy() and makeWithData(). Code that
    // decodes before any log exists cannot count on this having run.
    registerForKeyedArchiving();
}

VKTTextTransformationLog::~VKTTextTransformationLog() = default;

// Any failure discards what was read so far, sets the error and returns null.
VKTTextTransformationLogPtr VKTTextTransformationLog::makeWithData(const QByteArray &data,
                                                                   Platform::Error *error)
{
    const auto fail = [error](const Platform::Error &failure) {
        Platform::setError(error, failure);
        return VKTTextTransformationLogPtr();
    };
    TransformationLogReader reader(data);
    const char *magic = nullptr;
    if (!reader.read(0, 4, &magic))
        return fail(reader.error());
    if (std::memcmp(magic, transformationLogMagic, 4) != 0)
        return fail(transformationLogFormatFailure());
    // The records start where the header says, not at a fixed 8, so a longer header is skipped. An
    // offset equal to the size of the data means no records and gives an empty log.
    quint16 firstRecord = 0;
    if (!reader.readUInt16(4, &firstRecord))
        return fail(reader.error());
    // Records that would overlap the header, or a header that the data cuts short, are not data
    // any writer makes.
    if (firstRecord < transformationLogHeaderLength)
        return fail(transformationLogFormatFailure());
    if (firstRecord > data.size())
        return fail(transformationLogRangeFailure(firstRecord, 0, data.size()));

    auto log = std::make_shared<VKTTextTransformationLog>();
    // With the first record at 8, its kind is at 8 and its fields at 10, 14, 18 and 22; the next
    // record starts at 26. Bytes left over at the end count as a record cut short and fail the
    // reading.
    for (qsizetype offset = firstRecord; data.size() > offset;
         offset += transformationLogRecordLength) {
        quint16 kind = 0;
        quint32 fields[4] = {};
        bool complete = reader.readUInt16(offset, &kind);
        for (int i = 0; complete && i < 4; ++i)
            complete = reader.readUInt32(offset + 2 + 4 * i, &fields[i]);
        if (!complete)
            return fail(reader.error());
        // The order of the fields is location and length before, then location and length after,
        // and has to match data(). A number that is no kind is kept, as an object of the root
        // class.
        log->m_transformations.append(VKTTextTransformation::transformationWithType(
            kind, VKTNaturalRangeMake(fields[0], fields[1]),
            VKTNaturalRangeMake(fields[2], fields[3])));
    }
    return log;
}

QByteArray VKTTextTransformationLog::data() const
{
    QByteArray data;
    data.reserve(transformationLogHeaderLength
                 + transformationLogRecordLength * m_transformations.size());
    data.append(transformationLogMagic, 4);
    appendUInt16(data, quint16(transformationLogHeaderLength));
    appendUInt16(data, transformationLogHeaderWord);
    for (const VKTTextTransformationPtr &t : m_transformations) {
        // The low 16 bits are stored and read back unsigned, so -1 is written as 65535. Positions
        // and lengths have 32 bits each in this format and need to be below 4294967296 to read
        // back the same.
        appendUInt16(data, quint16(quint64(t->type()) & 0xFFFF));
        appendUInt32(data, quint32(t->naturalRangeBefore().location));
        appendUInt32(data, quint32(t->naturalRangeBefore().length));
        appendUInt32(data, quint32(t->naturalRangeAfter().location));
        appendUInt32(data, quint32(t->naturalRangeAfter().length));
    }
    return data;
}

VKTTextTransformationPtr VKTTextTransformationLog::lastTransformation() const
{
    return m_transformations.isEmpty() ? nullptr : m_transformations.last();
}

VKTTextTransformationPtr VKTTextTransformationLog::transformationAtIndex(qsizetype index) const
{
    // Unlike lastTransformation() and pop(), which answer null for an empty log, an index outside
    // the list is a programming error.
    TAVREL_PARAMETER_ASSERT(index >= 0 && index < m_transformations.size());
    return m_transformations.at(index);
}

void VKTTextTransformationLog::pushTransformation(const VKTTextTransformationPtr &transformation)
{
    TAVREL_PARAMETER_ASSERT(transformation != nullptr);
    m_transformations.append(transformation);
}

void VKTTextTransformationLog::pushTransformations(
    const QList<VKTTextTransformationPtr> &transformations)
{
    for (const VKTTextTransformationPtr &t : transformations)
        pushTransformation(t);
}

VKTTextTransformationPtr VKTTextTransformationLog::pop()
{
    if (m_transformations.isEmpty())
        return nullptr;
    return m_transformations.takeLast();
}

void VKTTextTransformationLog::clear()
{
    m_transformations.clear();
}

void VKTTextTransformationLog::merged(const VKTTextTransformationLog &other)
{
    // A copy first: the other log may be this one.
    const QList<VKTTextTransformationPtr> others = other.m_transformations;
    m_transformations.append(others);
}

// Rebuilds the list in one pass without reordering it. Insertions of 1 at 5 and 1 at 6 followed by
// a deletion of {3, 2} become an insertion of 2 at 5 and the same deletion.
void VKTTextTransformationLog::compact()
{
    QList<VKTTextTransformationPtr> compacted;
    TransformationLogRun run;
    for (const VKTTextTransformationPtr &t : std::as_const(m_transformations)) {
        if (t->type() == VKTTextTransformationTypePaste && t->naturalRangeBefore().length != 0) {
            // A paste over a stretch carries ranges as a replacement; runs are built from
            // after-ranges alone, so it stays as it is, between the runs before and after it.
            run.close(compacted);
            compacted.append(VKTTextTransformation::transformationWithType(
                t->type(), t->naturalRangeBefore(), t->naturalRangeAfter()));
            // The paste now stands between the runs, so the next edit has to open a new one; kept
            // as it was, an old run of pastes could take it in and be written again.
            run = TransformationLogRun();
            continue;
        }
        // On the first edit this closes the fresh run, which adds nothing. An edit whose type is
        // no kind also ends the open run here, but is itself dropped from the result.
        if (t->type() != run.kind) {
            run.close(compacted);
            run.open(*t);
        } else if (isTransformationLogKind(run.kind)) {
            if (!run.extend(*t)) {
                run.close(compacted);
                run.open(*t);
            }
        }
    }
    // The last run has no following edit to close it. An empty one is left out, which also covers
    // an empty log.
    if (!run.isEmpty())
        run.close(compacted);
    m_transformations = compacted;
    // Push, pop and clear leave this set: it tells that compact() has run, not that the list is
    // unchanged since.
    m_hasCompacted = true;
}

// The order of the list matters, since each edit expects positions as the one before left them.
// Once an edit swallows the range the walk ends, as no later edit can bring it back.
VKTNaturalRange VKTTextTransformationLog::rangeByTransformingRange(VKTNaturalRange range) const
{
    if (range.location == quint64(Platform::NotFound))
        return range;
    for (const VKTTextTransformationPtr &t : m_transformations) {
        range = t->apply(range);
        if (range.location == quint64(Platform::NotFound))
            return range;
    }
    return range;
}

VKTNaturalRange VKTTextTransformationLog::applyCompacted(VKTNaturalRange range) const
{
    const qsizetype compactedCount = m_hasCompacted ? m_transformations.size() : 0;
    TAVREL_LOG(lcPositions, Info).noquote() << QStringLiteral("transformations: %1 compacted %2 ")
                                                   .arg(m_transformations.size())
                                                   .arg(compactedCount);
    // Before the first compact() the range comes back as it was given, even if the log holds
    // edits.
    if (!m_hasCompacted)
        return range;
    // No early exit is needed for a swallowed range, because apply() returns a range without a
    // location unchanged.
    for (const VKTTextTransformationPtr &t : m_transformations)
        range = t->apply(range);
    return range;
}

void VKTTextTransformationLog::dump() const
{
    for (qsizetype i = 0; i < m_transformations.size(); ++i)
        TAVREL_LOG(lcPositions, Info).noquote()
            << QStringLiteral("    %1  %2")
                   .arg(i)
                   .arg(m_transformations[i]->stringRepresentation());
}

QString VKTTextTransformationLog::stringRepresentation() const
{
    QString text = transformationLogClassName;
    for (const VKTTextTransformationPtr &t : m_transformations)
        text += QLatin1Char('\n') + t->stringRepresentation();
    return text;
}

QString VKTTextTransformationLog::description() const
{
    QString text = QStringLiteral("<%1: 0x%2>")
                       .arg(transformationLogClassName, QString::number(quintptr(this), 16));
    int lines = 0;
    // Lists the newest edits first and at most ten: with 12 in the log, indexes 11 down to 2 are
    // shown and then the dots.
    for (qsizetype i = m_transformations.size() - 1; i >= 0; --i) {
        if (lines == 10) {
            text += QStringLiteral("\n    ...");
            break;
        }
        text += QStringLiteral("\n    %1  %2").arg(i).arg(m_transformations[i]->description());
        ++lines;
    }
    return text;
}

VKTTextTransformationLogPtr VKTTextTransformationLog::copy() const
{
    auto log = std::make_shared<VKTTextTransformationLog>();
    // The two logs share the transformation objects but not the list; as transformations are
    // immutable, a push or pop on one does not show in the other.
    log->m_transformations = m_transformations;
    return log;
}

void VKTTextTransformationLog::registerForKeyedArchiving()
{
    // Guarded because every constructor calls this, possibly on several threads; the elements'
    // decoders are registered first, so the log's decoder can rely on them.
    static std::once_flag once;
    std::call_once(once, [] {
        VKTTextTransformation::registerForKeyedArchiving();
        Platform::KeyedUnarchiver::registerClass(transformationLogClassName,
                                                 { QStringLiteral("NSObject") },
                                                 decodeTextTransformationLog);
    });
}

// A secure decoding of a log needs both names, its own and the one that admits its elements.
QStringList VKTTextTransformationLog::allowedClassNames()
{
    return { transformationLogClassName, VKTTextTransformation::allowedClassName() };
}

QString VKTTextTransformationLog::classNameForKeyedArchiver() const
{
    return transformationLogClassName;
}

void VKTTextTransformationLog::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    coder.encodeInt64(transformationLogArchiveVersion, transformationLogVersionKey);
    QVariantList list;
    list.reserve(m_transformations.size());
    // The pointer is converted to the base type before it is wrapped, because the decoder asks the
    // variant for exactly that type.
    for (const VKTTextTransformationPtr &t : m_transformations)
        list.append(QVariant::fromValue(Platform::CodingPtr(t)));
    coder.encodeObject(list, transformationLogTransformationsKey);
}
