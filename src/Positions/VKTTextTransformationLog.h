#pragma once

#include "Platform/Archiving/Coding.h"
#include "Platform/Foundation/Error.h"
#include "Positions/VKTTextTransformation.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The code of VKTErrorDomain for "TRAN" data that cannot be read.
inline constexpr qint64 VKTTextTransformationLogErrorCode = 269;

class VKTTextTransformationLog;
using VKTTextTransformationLogPtr = std::shared_ptr<VKTTextTransformationLog>;

/*!
    \brief The edits made to one text since it was last saved, oldest first: carries natural
    ranges across all of them, joins runs of adjacent edits of one kind (compact()), and is
    stored as "TRAN" data.

    "TRAN" data, little-endian and packed: the characters "TRAN", the unsigned 16-bit offset of
    the first record (8 is written), an unsigned 16-bit word that is written as 2 and not read,
    then one 18-byte record per transformation up to the end of the data: the kind as an unsigned
    16-bit number (the low 16 bits, so -1 is written as FFFF and reads back as 65535), then the
    before-range's location and length and the after-range's location and length, each as its
    low 32 bits. Each record reads back as the class of its kind.

    Keyed archives hold "Version" (1) and "Transformations", the list.

    The log has no locking: one thread uses it at a time. Transformations are shared, never
    changed.
*/
class VKTTextTransformationLog : public Platform::Coding
{
public:
    // An empty log.
    VKTTextTransformationLog();
    ~VKTTextTransformationLog() override;

    // The log of "TRAN" \a data; null, with \a error set (VKTErrorDomain 269) when given, for
    // data that does not start with "TRAN", whose first-record offset lies inside the header or
    // beyond the data, or whose last record is cut short.
    [[nodiscard]] static VKTTextTransformationLogPtr makeWithData(const QByteArray &data,
                                                                  Platform::Error *error = nullptr);
    // The transformations as "TRAN" data. Callers compact first.
    QByteArray data() const;

    qsizetype count() const { return m_transformations.size(); }
    bool isEmpty() const { return m_transformations.isEmpty(); }
    // The newest transformation; null when the log is empty.
    VKTTextTransformationPtr lastTransformation() const;
    // \a index must be below count() (a hard assertion).
    VKTTextTransformationPtr transformationAtIndex(qsizetype index) const;
    const QList<VKTTextTransformationPtr> &transformations() const { return m_transformations; }

    // \a transformation must not be null (a hard assertion).
    void pushTransformation(const VKTTextTransformationPtr &transformation);
    void pushTransformations(const QList<VKTTextTransformationPtr> &transformations);
    // Removes and answers the newest transformation; null, changing nothing, when empty.
    VKTTextTransformationPtr pop();
    void clear();
    // Appends the transformations of \a other (the same objects, in order); \a other stays.
    void merged(const VKTTextTransformationLog &other);

    // Joins runs of adjacent transformations of one kind that continue each other; drops
    // transformations of no kind. Afterwards the compacted list is the log's list.
    void compact();
    // Whether compact() ran (a copy has not been compacted).
    bool hasCompacted() const { return m_hasCompacted; }

    // \a range carried across every transformation, oldest first; a range whose location is none
    // comes back unchanged, and one that a transformation loses is answered at once as the none
    // range.
    VKTNaturalRange rangeByTransformingRange(VKTNaturalRange range) const;
    // Logs the two list sizes at info level, then carries \a range across the compacted list (not
    // stopping at a lost range); unchanged when the log was never compacted.
    VKTNaturalRange applyCompacted(VKTNaturalRange range) const;

    // Logs every transformation at info level, with its index.
    void dump() const;
    // The class name, then "\n" and each transformation's stringRepresentation(), oldest first.
    QString stringRepresentation() const;
    // "<VKTTextTransformationLog: 0xaddress>", then the newest ten transformations, newest first,
    // each with its index; "\n    ..." ends the text when there are more.
    QString description() const;

    // A new log holding the same transformation objects, not compacted.
    [[nodiscard]] VKTTextTransformationLogPtr copy() const;

    // Registers the decoders of the log and of the transformations (once; any thread).
    static void registerForKeyedArchiving();
    // The class names a secure decoding of a log must allow.
    static QStringList allowedClassNames();

    // Coding
    QString classNameForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;

private:
    QList<VKTTextTransformationPtr> m_transformations;
    bool m_hasCompacted = false;
};
