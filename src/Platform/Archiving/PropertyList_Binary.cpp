// The binary property-list format ("bplist00"): a header, the objects, an offset table and a
// 32-byte trailer. Objects refer to each other by index into the offset table.

#include "Platform/Archiving/PropertyList.h"

#include "Platform/Archiving/PropertyListCodec_p.h"

#include <QDateTime>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Platform::PropertyListCodec {

namespace {

// No object may start below this offset, so it is also the lower bound for the offset table.
constexpr qsizetype headerSize = 8;
constexpr qsizetype trailerSize = 32;

// Big-endian: each step moves the earlier bytes up by eight bits, so 01 2C gives 300. The caller
// has already checked that size bytes can be read; beyond 8 bytes the first ones would be shifted
// out.
quint64 readUnsigned(const uchar *bytes, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// Decodes recursively from the top object, remembering each finished object by index so that a
// shared one is parsed once. It holds a bare pointer into the caller's QByteArray, which must
// outlive the reader, and its state serves a single read().
class BinaryReader
{
public:
    explicit BinaryReader(const QByteArray &data)
        : m_bytes(reinterpret_cast<const uchar *>(data.constData()))
        , m_size(data.size())
    { }

    QVariant read(Error *error)
    {
        // The trailer comes first because the vectors below are sized by the object count it
        // yields. That count has been checked against the bytes of the offset table, so the
        // allocations stay proportional to the input.
        if (!readTrailer()) {
            setError(error, corruptError(m_failure));
            return {};
        }
        m_values.resize(m_objectCount);
        m_expanded.resize(m_objectCount, 0);
        m_height.resize(m_objectCount, 0);
        m_state.resize(m_objectCount, State::Unread);
        QVariant root = object(m_topObject, 0);
        // An invalid QVariant is the failure signal throughout the recursion, and whoever returns
        // one has recorded a reason through fail() or passes on an inner failure.
        if (!root.isValid()) {
            setError(error, corruptError(m_failure));
            return {};
        }
        return root;
    }

private:
    enum class State : quint8 { Unread, Reading, Done };

    // Keeps the first reason, which lies closest to the cause, when callers further up fail as
    // well. It returns false so that a check can end with "return fail(...)".
    bool fail(const QString &reason)
    {
        if (m_failure.isEmpty())
            m_failure = reason;
        return false;
    }

    bool readTrailer()
    {
        // The shortest input that gets past this is 40 bytes; the pointer to the trailer is only
        // computed once those are known to exist.
        if (m_size < headerSize + trailerSize)
            return fail(QStringLiteral("The binary property list is truncated."));
        const uchar *trailer = m_bytes + m_size - trailerSize;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_objectCount = readUnsigned(trailer + 8, 8);
        m_topObject = readUnsigned(trailer + 16, 8);
        const quint64 tableOffset = readUnsigned(trailer + 24, 8);
        // The sizes must be checked before the next test divides by m_offsetSize, and before
        // readUnsigned() is given either of them.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return fail(QStringLiteral("The binary property list has invalid integer sizes."));
        const quint64 objectsEnd = quint64(m_size - trailerSize);
        // The order of the terms matters: the table must start before objectsEnd or the
        // subtraction would wrap. Dividing avoids the overflow that multiplying a huge count could
        // cause. With 100 bytes of input objectsEnd is 68, so a table at 60 with 1-byte offsets
        // holds at most 8 objects.
        if (m_objectCount == 0 || m_topObject >= m_objectCount || tableOffset < quint64(headerSize)
            || tableOffset >= objectsEnd
            || m_objectCount > (objectsEnd - tableOffset) / quint64(m_offsetSize))
            return fail(QStringLiteral("The binary property list has an invalid offset table."));
        // A reference that cannot name every object would make some unreachable; one byte more
        // than needed is allowed.
        if (m_refSize < 8 && m_objectCount > (quint64(1) << (8 * m_refSize)))
            return fail(QStringLiteral("The binary property list has too small references."));
        // From here on this is also the end of the object area, and the bounds checks on objects
        // measure against it.
        m_tableOffset = tableOffset;
        return true;
    }

    // Reads the count of the object at \a offset (its marker's low nibble, or a following integer
    // when that is 0xF); \a start receives the offset of the object's content.
    bool readCount(quint64 offset, quint64 &count, quint64 &start)
    {
        // The offset has passed the range check in object(), so the marker byte itself can be
        // read.
        const quint8 info = m_bytes[offset] & 0x0F;
        start = offset + 1;
        if (info != 0x0F) {
            count = info;
            return true;
        }
        // A count of 15 or more is stored as an integer object of its own. For 5F 10 14 the low
        // nibble F points to marker 10, a 1-byte integer, which gives count 20 and content three
        // bytes after the first marker.
        if (start >= m_tableOffset || (m_bytes[start] & 0xF0) != 0x10)
            return fail(QStringLiteral("The binary property list has an invalid count."));
        // The nibble is an exponent, so the size can come out as large as 32768; the next test
        // admits only 1, 2, 4 and 8.
        const int size = 1 << (m_bytes[start] & 0x0F);
        if (size > 8 || start + 1 + quint64(size) > m_tableOffset)
            return fail(QStringLiteral("The binary property list has an invalid count."));
        count = readUnsigned(m_bytes + start + 1, size);
        // Integers of 8 bytes are signed, so a set top bit means a negative number. Shorter ones
        // cannot reach this limit.
        if (size == 8 && count > quint64(std::numeric_limits<qint64>::max()))
            return fail(QStringLiteral("The binary property list has a negative count."));
        start += 1 + quint64(size);
        return true;
    }

    // Whether \a count items of \a unit bytes fit between \a start and the offset table.
    bool fits(quint64 start, quint64 count, quint64 unit)
    {
        // Dividing the remaining space keeps count * unit from overflowing: 10 bytes left with
        // 2-byte items allow 5. Once this holds, count is below the input's size and converts to
        // qsizetype without loss.
        if (start > m_tableOffset || count > (m_tableOffset - start) / unit)
            return fail(QStringLiteral("The binary property list is truncated or has a count "
                                       "larger than its data."));
        return true;
    }

    // Checks the index but not the position: the caller must have run fits() over the whole run of
    // references first.
    bool readReference(quint64 at, quint64 &index)
    {
        index = readUnsigned(m_bytes + at, m_refSize);
        if (index >= m_objectCount)
            return fail(QStringLiteral("The binary property list refers to an object that does "
                                       "not exist."));
        return true;
    }

    bool failTooDeep()
    {
        return fail(QStringLiteral("The binary property list is nested too deeply."));
    }

    // The object at \a index, inside \a depth arrays and dictionaries.
    QVariant object(quint64 index, int depth)
    {
        // Scalars have height 0 and pass at any depth reached here. A list of height 3 found again
        // inside 510 containers would reach 513 and is refused, although it was accepted where it
        // was first parsed.
        if (m_state[index] == State::Done) {
            // A shared object is as deep at this place as its own nesting reaches from here.
            if (depth + m_height[index] > PropertyList::maximumDepth) {
                failTooDeep();
                return {};
            }
            return m_values[index];
        }
        // Reading means that the object is still being parsed further up the call stack, so it
        // contains itself. A list whose only element is itself is caught on the first step down.
        if (m_state[index] == State::Reading) {
            fail(QStringLiteral("The binary property list contains a cycle."));
            return {};
        }
        // The index is below m_objectCount, checked by readTrailer() for the top object and by
        // readReference() for the others, so this entry lies inside the table.
        const quint64 offset
            = readUnsigned(m_bytes + m_tableOffset + index * quint64(m_offsetSize), m_offsetSize);
        if (offset < quint64(headerSize) || offset >= m_tableOffset) {
            fail(QStringLiteral("The binary property list has an object offset out of range."));
            return {};
        }
        // Must be set before parse() descends, or a cycle would not be recognised.
        m_state[index] = State::Reading;
        // The object counts itself; account() adds the children while parse() runs.
        m_expanded[index] = 1;
        QVariant value = parse(offset, index, depth);
        if (!value.isValid())
            return {};
        // Set only now, when height and expanded size are final, because a Done object is used
        // without looking at its children again. After a failure the state stays Reading, which
        // does no harm since the whole read ends.
        m_state[index] = State::Done;
        m_values[index] = value;
        return value;
    }

    // Adds the expanded size of child \a child to object \a parent; fails past the limit.
    bool account(quint64 parent, quint64 child)
    {
        // Bounds input that is small but expands hugely. With lists that each hold the next one
        // twice, the sizes run 1, 3, 7, 15 and so on, so the 24th list above the scalar would
        // stand for 2^25 - 1 values and is refused. Both operands are at most 2^24 here, so the
        // sum cannot wrap.
        m_expanded[parent] += m_expanded[child];
        if (m_expanded[parent] > maximumExpandedValues)
            return fail(QStringLiteral("The binary property list expands to too many values."));
        return true;
    }

    // Dispatches on the marker's high nibble. A case that finds a bad size leaves the switch with
    // break and gets the common message at the end; the others record their own reason and return.
    QVariant parse(quint64 offset, quint64 index, int depth)
    {
        const quint8 marker = m_bytes[offset];
        const quint8 info = marker & 0x0F;
        const quint64 available = m_tableOffset - offset - 1;
        const uchar *content = m_bytes + offset + 1;
        switch (marker >> 4) {
        case 0x0:
            // A stored false is still a valid QVariant, so it is not mistaken for a failure.
            if (marker == 0x08)
                return false;
            if (marker == 0x09)
                return true;
            fail(QStringLiteral("The binary property list holds a null or fill object."));
            return {};
        case 0x1: {
            // The exponent is limited before it is used as a shift; the largest size admitted is
            // 16 bytes.
            if (info > 4 || (quint64(1) << info) > available)
                break;
            const int size = 1 << info;
            if (size == 16) {
                // 128-bit integers: only values that fit 64 bits are kept.
                const quint64 high = readUnsigned(content, 8);
                const quint64 low = readUnsigned(content + 8, 8);
                // Small values become qint64 even when stored in 16 bytes, so quint64 appears only
                // above INT64_MAX.
                if (high == 0)
                    return low > quint64(std::numeric_limits<qint64>::max())
                        ? QVariant(low)
                        : QVariant(qint64(low));
                // A negative number that fits 64 bits is sign-extended: the high half is all ones
                // and the low half has its top bit set. Sixteen FF bytes give -1.
                if (high == ~quint64(0) && qint64(low) < 0)
                    return QVariant(qint64(low));
                fail(QStringLiteral("The binary property list holds an integer beyond 64 "
                                    "bits."));
                return {};
            }
            // Shorter integers are zero-extended, so a single FF byte gives 255, while eight of
            // them give -1 through the conversion to qint64.
            const quint64 raw = readUnsigned(content, size);
            // 1-, 2- and 4-byte integers are unsigned; 8-byte integers are signed.
            return QVariant(qint64(raw));
        }
        case 0x2:
            if (info == 2 && available >= 4) {
                // readUnsigned() has already put the bytes in host order; memcpy then takes over
                // the bit pattern without an aliasing violation.
                const quint32 raw = quint32(readUnsigned(content, 4));
                float value;
                std::memcpy(&value, &raw, 4);
                return QVariant(value);
            }
            if (info == 3 && available >= 8) {
                const quint64 raw = readUnsigned(content, 8);
                double value;
                std::memcpy(&value, &raw, 8);
                return QVariant(value);
            }
            break;
        case 0x3: {
            if (info != 3 || available < 8)
                break;
            const quint64 raw = readUnsigned(content, 8);
            double seconds;
            std::memcpy(&seconds, &raw, 8);
            // Not every double is a date: NaN, infinities and years outside 1 to 9999 come back
            // invalid.
            const QDateTime date = fromReferenceSeconds(seconds);
            if (!date.isValid()) {
                fail(QStringLiteral("The binary property list holds a date out of range."));
                return {};
            }
            return date;
        }
        case 0x4:
        case 0x5:
        case 0x6: {
            quint64 count = 0;
            quint64 start = 0;
            // For type 6 the count is in UTF-16 units, not bytes, so marker 62 is followed by 4
            // bytes of text.
            const quint64 unit = (marker >> 4) == 0x6 ? 2 : 1;
            if (!readCount(offset, count, start) || !fits(start, count, unit))
                return {};
            const char *bytes = reinterpret_cast<const char *>(m_bytes + start);
            // Copies the bytes, so the result does not depend on the input buffer. Empty data and
            // empty strings are valid QVariants too and do not count as failures.
            if ((marker >> 4) == 0x4)
                return QByteArray(bytes, qsizetype(count));
            if ((marker >> 4) == 0x5)
                return QString::fromLatin1(bytes, qsizetype(count));
            // Leaving the text uninitialised is fine because the loop writes each unit. Units are
            // copied one by one, so surrogate pairs arrive as they were stored.
            QString text(qsizetype(count), Qt::Uninitialized);
            for (quint64 i = 0; i < count; ++i)
                text[qsizetype(i)] = QChar(qFromBigEndian<quint16>(bytes + 2 * i));
            return text;
        }
        case 0x8:
            // The low nibble is the length minus one, unlike the exponent of integers: 80 has one
            // byte of value, 87 has eight.
            if (info > 7 || quint64(info) + 1 > available)
                break;
            return QVariant::fromValue(PropertyListUID { readUnsigned(content, info + 1) });
        case 0xA:
        case 0xC: {
            // A container at depth 511 is the deepest accepted. Testing before the elements are
            // read also bounds the recursion.
            if (depth >= PropertyList::maximumDepth) {
                failTooDeep();
                return {};
            }
            quint64 count = 0;
            quint64 start = 0;
            if (!readCount(offset, count, start) || !fits(start, count, quint64(m_refSize)))
                return {};
            QVariantList list;
            // fits() has limited the count to the references present, so a forged count cannot
            // reserve more than the input justifies.
            list.reserve(qsizetype(count));
            // An empty array is still one level high; children can only raise this.
            m_height[index] = 1;
            for (quint64 i = 0; i < count; ++i) {
                quint64 child = 0;
                if (!readReference(start + i * quint64(m_refSize), child))
                    return {};
                // The child must be finished before its expanded size and height are read below.
                QVariant value = object(child, depth + 1);
                if (!value.isValid() || !account(index, child))
                    return {};
                m_height[index] = std::max(m_height[index], m_height[child] + 1);
                list.append(std::move(value));
            }
            return list;
        }
        case 0xD: {
            if (depth >= PropertyList::maximumDepth) {
                failTooDeep();
                return {};
            }
            quint64 count = 0;
            quint64 start = 0;
            // Halving the limit keeps 2 * count from wrapping, since each entry takes two
            // references.
            if (!readCount(offset, count, start) || count > std::numeric_limits<quint64>::max() / 2
                || !fits(start, 2 * count, quint64(m_refSize)))
                return {};
            m_height[index] = 1;
            QVariantMap map;
            for (quint64 i = 0; i < count; ++i) {
                quint64 keyIndex = 0;
                quint64 valueIndex = 0;
                // All key references come first, then all values in the same order. With 3 entries
                // and 1-byte references, the keys are at start to start + 2 and the values at
                // start + 3 to start + 5.
                if (!readReference(start + i * quint64(m_refSize), keyIndex)
                    || !readReference(start + (count + i) * quint64(m_refSize), valueIndex))
                    return {};
                const QVariant key = object(keyIndex, depth + 1);
                if (!key.isValid())
                    return {};
                // Keys take no part in account() or the height, as accepted keys are strings and
                // have no children. BinaryWriter counts the same way.
                if (key.typeId() != QMetaType::QString) {
                    fail(QStringLiteral("The binary property list has a dictionary key that is "
                                        "not a string."));
                    return {};
                }
                QVariant value = object(valueIndex, depth + 1);
                if (!value.isValid() || !account(index, valueIndex))
                    return {};
                m_height[index] = std::max(m_height[index], m_height[valueIndex] + 1);
                // If a key occurs twice the later value replaces the earlier one, though both have
                // been counted towards the limits.
                map.insert(key.toString(), std::move(value));
            }
            return map;
        }
        default:
            fail(QStringLiteral("The binary property list holds an unknown object type."));
            return {};
        }
        fail(QStringLiteral("The binary property list holds a malformed or truncated object."));
        return {};
    }

    const uchar *m_bytes;
    qsizetype m_size;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_topObject = 0;
    quint64 m_tableOffset = 0;
    // Filled once an object is Done; copies taken from here share storage, which lets BinaryWriter
    // recognise shared parts again.
    std::vector<QVariant> m_values;
    // Values that an object stands for when shared parts count at every reference; dictionary keys
    // are left out.
    std::vector<quint64> m_expanded;
    std::vector<int> m_height; // arrays and dictionaries from an object down, itself included
    std::vector<State> m_state;
    QString m_failure;
};

// Flattens a value into objects, then writes them. Strings are shared by value; a list,
// dictionary, string or data reached again through storage it shares with an earlier one becomes
// a reference to that object, so a value read with shared parts is written with them shared.
class BinaryWriter
{
public:
    QByteArray write(const QVariant &root, Error *error)
    {
        // The root is the first object added and so gets index 0, which the trailer below relies
        // on.
        add(root, 0);
        // Failures surface here only, after the walk. The placeholder indexes that add() returned
        // meanwhile are dropped with the objects.
        if (!m_failure.isEmpty()) {
            setError(error, invalidError(m_failure));
            return {};
        }
        // The highest index decides the width, so 256 objects still need just 1 byte and 257 need
        // 2. It must be known before encode() writes any reference. The root is in the list, so
        // the subtraction cannot wrap.
        m_refSize = bytesFor(quint64(m_objects.size()) - 1);
        QByteArray out("bplist00");
        std::vector<quint64> offsets;
        offsets.reserve(m_objects.size());
        for (const Object &object : m_objects) {
            offsets.push_back(quint64(out.size()));
            encode(object, out);
        }
        const quint64 tableOffset = quint64(out.size());
        // The table starts after the last object, so a width that holds its own offset holds all
        // the others.
        const int offsetSize = bytesFor(tableOffset);
        for (quint64 offset : offsets)
            appendUnsigned(out, offset, offsetSize);
        // Six zero bytes, two size bytes and three 8-byte numbers make up the 32 bytes that
        // readTrailer() expects.
        out.append(6, '\0');
        out.append(char(offsetSize));
        out.append(char(m_refSize));
        appendUnsigned(out, quint64(m_objects.size()), 8);
        appendUnsigned(out, 0, 8);
        appendUnsigned(out, tableOffset, 8);
        return out;
    }

private:
    struct Object
    {
        Kind kind = Kind::Invalid;
        QVariant value; // scalars
        std::vector<quint64> children; // array elements, or dictionary keys then values
        int height = 0; // arrays and dictionaries from this object down, itself included
        quint64 expanded = 1; // values it stands for, counted as the reader counts them
    };

    // Returns powers of two only, because integer markers store the size as an exponent.
    static int bytesFor(quint64 value)
    {
        if (value <= 0xFF)
            return 1;
        if (value <= 0xFFFF)
            return 2;
        if (value <= 0xFFFFFFFFu)
            return 4;
        return 8;
    }

    static void appendUnsigned(QByteArray &out, quint64 value, int size)
    {
        for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
            out.append(char((value >> shift) & 0xFF));
    }

    static void appendMarkerWithCount(QByteArray &out, quint8 type, quint64 count)
    {
        // 14 is the largest count that fits the marker, as nibble F announces a separate integer.
        // An array of 14 starts with AE, one of 20 with AF 10 14.
        if (count < 15) {
            out.append(char((type << 4) | count));
            return;
        }
        out.append(char((type << 4) | 0x0F));
        const int size = bytesFor(count);
        out.append(char(0x10 | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3)));
        appendUnsigned(out, count, size);
    }

    bool fail(const QString &reason)
    {
        if (m_failure.isEmpty())
            m_failure = reason;
        return false;
    }

    // The object of \a value, inside \a depth arrays and dictionaries.
    quint64 add(const QVariant &value, int depth)
    {
        // After a failure the rest of the walk falls through quickly; 0 is a placeholder that is
        // not written out.
        if (!m_failure.isEmpty())
            return 0;
        const SharedStorage storage = sharedStorageOf(value);
        if (storage) {
            const auto found = m_shared.constFind(storage);
            if (found != m_shared.constEnd()) {
                // The same limit as in BinaryReader::object(): a shared part was checked where it
                // first occurred, but may sit deeper here.
                if (depth + m_objects[*found].height > PropertyList::maximumDepth) {
                    fail(QStringLiteral("The value is nested too deeply."));
                    return 0;
                }
                return *found;
            }
        }
        const quint64 index = addNew(value, depth);
        // Registered after addNew(), when the height that the test above reads is final. The key
        // is an address, meaningful as long as the root value held by the caller keeps the storage
        // alive.
        if (storage && m_failure.isEmpty())
            m_shared.insert(storage, index);
        return index;
    }

    quint64 addNew(const QVariant &value, int depth)
    {
        const Kind kind = kindOf(value);
        // Catches equal strings with separate storage, such as the same key in many dictionaries.
        // It runs before push_back, so no unused object is left behind.
        if (kind == Kind::String) {
            const QString text = value.toString();
            const auto found = m_strings.constFind(text);
            if (found != m_strings.constEnd())
                return *found;
        }
        // The slot is taken before the children are added, which puts a container ahead of the
        // children it adds and the root at 0.
        const quint64 index = quint64(m_objects.size());
        m_objects.push_back({ kind, {}, {} });
        switch (kind) {
        case Kind::Invalid:
            fail(QStringLiteral("A value of type “%1” cannot be stored in a property list.")
                     .arg(QString::fromLatin1(value.typeName() ? value.typeName() : "invalid")));
            return 0;
        case Kind::Date:
            // Checked during the walk because encode() has no way to report a failure.
            if (!isWritableDate(value.toDateTime())) {
                fail(QStringLiteral("The date is invalid or out of range."));
                return 0;
            }
            m_objects[index].value = value;
            return index;
        case Kind::String:
            m_strings.insert(value.toString(), index);
            m_objects[index].value = value;
            return index;
        case Kind::Array:
        case Kind::Dict:
            break;
        default:
            m_objects[index].value = value;
            return index;
        }
        if (depth >= PropertyList::maximumDepth) {
            fail(QStringLiteral("The value is nested too deeply."));
            return 0;
        }
        // Collected locally because adding children grows m_objects and may move its elements; no
        // reference into it may be held across add().
        std::vector<quint64> children;
        int height = 1;
        quint64 expanded = 1;
        // A value that expands past the reader's limit would not read back.
        auto holds = [&](quint64 child) {
            // After a failure child is 0, which still names an existing object, the root, so the
            // access stays in range.
            height = std::max(height, m_objects[child].height + 1);
            expanded += m_objects[child].expanded;
            if (expanded > maximumExpandedValues)
                fail(QStringLiteral("The value expands to too many values."));
        };
        if (kind == Kind::Array) {
            const QVariantList list = value.toList();
            children.reserve(size_t(list.size()));
            for (const QVariant &element : list) {
                const quint64 child = add(element, depth + 1);
                holds(child);
                children.push_back(child);
            }
        } else {
            // Keys in sorted order, so that equal dictionaries give equal bytes.
            const QVariantMap map = dictionaryOf(value);
            std::vector<quint64> values;
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                // Keys are not passed to holds(): they have no height and the reader does not
                // count them either.
                children.push_back(add(it.key(), depth + 1));
                const quint64 child = add(it.value(), depth + 1);
                holds(child);
                values.push_back(child);
            }
            // Puts the references in the order the format needs: {a: 1, b: 2} gives a, b, 1, 2.
            // The order of the objects themselves does not matter.
            children.insert(children.end(), values.begin(), values.end());
        }
        m_objects[index].children = std::move(children);
        m_objects[index].height = height;
        m_objects[index].expanded = expanded;
        return index;
    }

    void encode(const Object &object, QByteArray &out) const
    {
        switch (object.kind) {
        case Kind::Bool:
            out.append(object.value.toBool() ? '\x09' : '\x08');
            break;
        case Kind::Integer: {
            const qint64 value = object.value.toLongLong();
            // Negative numbers take 8 bytes because only that size is read as signed; -1 in one
            // byte would come back as 255.
            if (value < 0) {
                out.append('\x13');
                appendUnsigned(out, quint64(value), 8);
                break;
            }
            const int size = bytesFor(quint64(value));
            out.append(char(0x10 | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3)));
            appendUnsigned(out, quint64(value), size);
            break;
        }
        case Kind::Unsigned:
            // Written as 16 bytes with a zero high half. In 8 bytes a value above INT64_MAX would
            // be read as negative.
            out.append('\x14');
            appendUnsigned(out, 0, 8);
            appendUnsigned(out, object.value.toULongLong(), 8);
            break;
        case Kind::Real: {
            const double value = object.value.toDouble();
            quint64 raw;
            std::memcpy(&raw, &value, 8);
            out.append('\x23');
            appendUnsigned(out, raw, 8);
            break;
        }
        case Kind::Float: {
            const float value = object.value.toFloat();
            quint32 raw;
            std::memcpy(&raw, &value, 4);
            out.append('\x22');
            appendUnsigned(out, raw, 4);
            break;
        }
        case Kind::Date: {
            const double seconds = toReferenceSeconds(object.value.toDateTime());
            quint64 raw;
            std::memcpy(&raw, &seconds, 8);
            out.append('\x33');
            appendUnsigned(out, raw, 8);
            break;
        }
        case Kind::Data: {
            const QByteArray data = object.value.toByteArray();
            appendMarkerWithCount(out, 0x4, quint64(data.size()));
            out.append(data);
            break;
        }
        case Kind::String: {
            const QString text = object.value.toString();
            // An empty string stays ASCII and becomes the single byte 50. Any character from 0x80
            // up moves the whole string to UTF-16, so "café" is 64 followed by 8 bytes.
            bool ascii = true;
            for (QChar c : text)
                ascii = ascii && c.unicode() < 0x80;
            if (ascii) {
                appendMarkerWithCount(out, 0x5, quint64(text.size()));
                out.append(text.toLatin1());
            } else {
                appendMarkerWithCount(out, 0x6, quint64(text.size()));
                for (QChar c : text)
                    appendUnsigned(out, c.unicode(), 2);
            }
            break;
        }
        case Kind::UID: {
            const quint64 value = object.value.value<PropertyListUID>().value;
            const int size = bytesFor(value);
            // The nibble holds size - 1, so 300 is written as 81 01 2C.
            out.append(char(0x80 | (size - 1)));
            appendUnsigned(out, value, size);
            break;
        }
        case Kind::Array:
        case Kind::Dict: {
            // A dictionary's children hold keys and values, so its count is half their number: two
            // entries give marker D2 and four references.
            const quint64 count = object.kind == Kind::Array ? quint64(object.children.size())
                                                             : quint64(object.children.size()) / 2;
            appendMarkerWithCount(out, object.kind == Kind::Array ? 0xA : 0xD, count);
            for (quint64 child : object.children)
                appendUnsigned(out, child, m_refSize);
            break;
        }
        // Not reached from write(), which returns before encoding when addNew() has met such a
        // value.
        case Kind::Invalid:
            break;
        }
    }

    // An object's position here is the index that references and the offset table use, so entries
    // must not be reordered or removed.
    std::vector<Object> m_objects;
    QHash<QString, quint64> m_strings;
    QHash<SharedStorage, quint64> m_shared;
    int m_refSize = 1;
    QString m_failure;
};

} // namespace

QVariant readBinary(const QByteArray &data, Error *error)
{
    // A new reader for each call keeps concurrent calls from sharing state; the same goes for the
    // writer below.
    return BinaryReader(data).read(error);
}

QByteArray writeBinary(const QVariant &value, Error *error)
{
    return BinaryWriter().write(value, error);
}

} // namespace Platform::PropertyListCodec
