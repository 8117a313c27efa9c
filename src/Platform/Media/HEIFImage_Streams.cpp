#include "Platform/Media/HEIFImage_p.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <optional>

namespace Platform::HEIFImage {

// Named, so that the helpers stay apart from those of the other readers built with them.
namespace Streams {
namespace {

constexpr quint32 fourCC(const char (&code)[5])
{
    return quint32(uchar(code[0])) << 24 | quint32(uchar(code[1])) << 16
        | quint32(uchar(code[2])) << 8 | quint32(uchar(code[3]));
}

// The largest coding tree block: a picture is coded in whole minimum coding blocks, so a
// conformance window never needs to crop as much.
constexpr quint64 codingTreeBlock = 64;
// The sequence parameter set's fields up to the conformance window take at most some 200
// bytes; this much of the NAL unit is read.
constexpr qsizetype parameterSetPrefix = 512;
constexpr int sequenceParameterSetType = 33;
// How deep derived and alpha images may nest: far beyond any real file (an identity of a grid
// of tiles is three), far short of where the decoder, which goes down its stack for each
// level, runs out of it (some thousands).
constexpr int maximumNesting = 32;

// Bytes in big-endian order; every read is checked against the end.
class ByteReader
{
public:
    ByteReader(const uchar *data, size_t size)
        : m_data(data)
        , m_size(size)
    { }

    bool atEnd() const { return m_position >= m_size; }
    size_t remaining() const { return m_size - m_position; }
    const uchar *current() const { return m_data + m_position; }

    // An unsigned number of \a bytes (0 to 8; none reads as 0).
    bool read(size_t bytes, quint64 *value)
    {
        if (bytes > 8 || bytes > remaining())
            return false;
        quint64 result = 0;
        for (size_t i = 0; i < bytes; ++i)
            result = result << 8 | m_data[m_position + i];
        m_position += bytes;
        *value = result;
        return true;
    }
    bool skip(quint64 bytes)
    {
        if (bytes > remaining())
            return false;
        m_position += size_t(bytes);
        return true;
    }

private:
    const uchar *m_data;
    size_t m_size;
    size_t m_position = 0;
};

// Bits of a parameter set's or sequence header's payload, most significant first; every read
// is checked.
class BitReader
{
public:
    BitReader(const uchar *data, size_t size)
        : m_data(data)
        , m_bits(quint64(size) * 8)
    { }

    bool bits(int count, quint64 *value)
    {
        if (count < 0 || count > 64 || quint64(count) > m_bits - m_position)
            return false;
        quint64 result = 0;
        for (int i = 0; i < count; ++i, ++m_position)
            result = result << 1 | ((m_data[m_position >> 3] >> (7 - (m_position & 7))) & 1);
        *value = result;
        return true;
    }
    // A flag of one bit.
    bool flag(bool *value)
    {
        quint64 bit = 0;
        if (!bits(1, &bit))
            return false;
        *value = bit != 0;
        return true;
    }
    bool skip(quint64 count)
    {
        if (count > m_bits - m_position)
            return false;
        m_position += count;
        return true;
    }
    // An unsigned exp-Golomb number (at most 32 leading zeros' worth).
    bool ue(quint64 *value)
    {
        int zeros = 0;
        if (!leadingZeros(32, &zeros))
            return false;
        quint64 rest = 0;
        if (!bits(zeros, &rest))
            return false;
        *value = (quint64(1) << zeros) - 1 + rest;
        return true;
    }
    // An AV1 variable-length number. Decoders read 32 leading zeros or more differently (one
    // stops before the bit that ends them), so such a number is refused rather than guessed at.
    bool uvlc(quint64 *value)
    {
        int zeros = 0;
        if (!leadingZeros(31, &zeros))
            return false;
        quint64 rest = 0;
        if (!bits(zeros, &rest))
            return false;
        *value = (quint64(1) << zeros) - 1 + rest;
        return true;
    }

private:
    // The zeros before the next 1 bit, which is read too; false beyond \a most.
    bool leadingZeros(int most, int *zeros)
    {
        quint64 bit = 0;
        *zeros = 0;
        while (true) {
            if (!bits(1, &bit))
                return false;
            if (bit)
                return true;
            if (++*zeros > most)
                return false;
        }
    }

    const uchar *m_data;
    quint64 m_bits;
    quint64 m_position = 0;
};

struct Box
{
    quint32 type = 0;
    const uchar *content = nullptr;
    size_t size = 0;
};

// The next box of \a reader, its content within the reader's bytes.
bool nextBox(ByteReader &reader, Box *box)
{
    const size_t available = reader.remaining();
    quint64 size = 0;
    quint64 type = 0;
    if (!reader.read(4, &size) || !reader.read(4, &type))
        return false;
    size_t header = 8;
    if (size == 1) {
        if (!reader.read(8, &size))
            return false;
        header += 8;
    } else if (size == 0) {
        size = available;
    }
    if (type == fourCC("uuid")) {
        if (!reader.skip(16))
            return false;
        header += 16;
    }
    if (size < header || size > available)
        return false;
    box->type = quint32(type);
    box->content = reader.current();
    box->size = size_t(size - header);
    return reader.skip(box->size);
}

// The children of \a box (or of the bytes after its version and flags, for a full box).
bool children(const Box &box, size_t skipped, QList<Box> *result)
{
    if (box.size < skipped)
        return false;
    ByteReader reader(box.content + skipped, box.size - skipped);
    while (!reader.atEnd()) {
        Box child;
        if (!nextBox(reader, &child))
            return false;
        result->append(child);
    }
    return true;
}

// Reads a full box's version and flags, leaving \a reader after them.
bool fullBoxHeader(ByteReader &reader, quint64 *version, quint64 *flags)
{
    return reader.read(1, version) && reader.read(3, flags);
}

struct Extent
{
    quint64 offset = 0;
    quint64 length = 0;
};

struct Location
{
    quint64 method = 0;
    quint64 dataReference = 0;
    quint64 base = 0;
    QList<Extent> extents;
};

struct Picture
{
    quint64 chromaFormat = 0;
    quint64 width = 0;
    quint64 height = 0;
    quint64 left = 0, right = 0, top = 0, bottom = 0;
};

// What an AV1 sequence header declares that the reading of its frame headers up to their size
// needs.
struct SequenceHeader
{
    bool reduced = false; // a still picture's header: every frame is of the maximum size
    quint64 widthBits = 0, heightBits = 0;
    quint64 maximumWidth = 0, maximumHeight = 0;
    bool decoderModel = false;
    bool equalPictureInterval = false;
    quint64 bufferRemovalTimeBits = 0, presentationTimeBits = 0;
    // Each operating point's layers, and whether it has decoder model parameters.
    QList<std::pair<quint64, bool>> operatingPoints;
    bool frameIds = false;
    quint64 frameIdBits = 0;
    quint64 screenContentTools = 0, integerMotionVectors = 0; // 2: chosen by each frame
    quint64 orderHintBits = 0;
};

constexpr quint64 chosenByFrame = 2;

// The sequence header of an OBU's payload, read up to the fields its frame headers depend on.
std::optional<SequenceHeader> sequenceHeaderOf(const uchar *payload, size_t size)
{
    BitReader bits(payload, size);
    SequenceHeader header;
    quint64 value = 0;
    bool timingInfo = false, initialDisplayDelay = false;
    // The profile and the still picture flag.
    if (!bits.skip(4) || !bits.flag(&header.reduced))
        return std::nullopt;
    if (header.reduced) {
        if (!bits.skip(5)) // the level
            return std::nullopt;
        header.operatingPoints.append({ 0, false });
    } else {
        if (!bits.flag(&timingInfo))
            return std::nullopt;
        quint64 bufferDelayBits = 0;
        if (timingInfo) {
            // The units of a tick and the time scale, then the ticks of each picture.
            if (!bits.skip(64) || !bits.flag(&header.equalPictureInterval)
                || (header.equalPictureInterval && !bits.uvlc(&value))
                || !bits.flag(&header.decoderModel))
                return std::nullopt;
            if (header.decoderModel) {
                if (!bits.bits(5, &bufferDelayBits) || !bits.skip(32)
                    || !bits.bits(5, &header.bufferRemovalTimeBits)
                    || !bits.bits(5, &header.presentationTimeBits))
                    return std::nullopt;
                ++bufferDelayBits;
                ++header.bufferRemovalTimeBits;
                ++header.presentationTimeBits;
            }
        }
        quint64 points = 0;
        if (!bits.flag(&initialDisplayDelay) || !bits.bits(5, &points))
            return std::nullopt;
        for (quint64 point = 0; point <= points; ++point) {
            quint64 layers = 0, level = 0;
            bool parameters = false, delay = false;
            if (!bits.bits(12, &layers) || !bits.bits(5, &level) || (level > 7 && !bits.skip(1)))
                return std::nullopt;
            if (header.decoderModel
                && (!bits.flag(&parameters) || (parameters && !bits.skip(2 * bufferDelayBits + 1))))
                return std::nullopt;
            if (initialDisplayDelay && (!bits.flag(&delay) || (delay && !bits.skip(4))))
                return std::nullopt;
            header.operatingPoints.append({ layers, parameters });
        }
    }
    if (!bits.bits(4, &header.widthBits) || !bits.bits(4, &header.heightBits))
        return std::nullopt;
    ++header.widthBits;
    ++header.heightBits;
    if (!bits.bits(int(header.widthBits), &header.maximumWidth)
        || !bits.bits(int(header.heightBits), &header.maximumHeight))
        return std::nullopt;
    ++header.maximumWidth;
    ++header.maximumHeight;
    if (!header.reduced && !bits.flag(&header.frameIds))
        return std::nullopt;
    if (header.frameIds) {
        quint64 delta = 0, additional = 0;
        if (!bits.bits(4, &delta) || !bits.bits(3, &additional))
            return std::nullopt;
        header.frameIdBits = additional + delta + 3;
    }
    // The superblock size, filter intra and intra edge filter.
    if (!bits.skip(3))
        return std::nullopt;
    header.screenContentTools = chosenByFrame;
    header.integerMotionVectors = chosenByFrame;
    if (!header.reduced) {
        bool orderHint = false, chosen = false;
        // Inter-intra and masked compound, warped motion, dual filter; then the order hint and
        // what goes with it.
        if (!bits.skip(4) || !bits.flag(&orderHint) || (orderHint && !bits.skip(2))
            || !bits.flag(&chosen) || (!chosen && !bits.bits(1, &header.screenContentTools)))
            return std::nullopt;
        if (header.screenContentTools > 0) {
            if (!bits.flag(&chosen) || (!chosen && !bits.bits(1, &header.integerMotionVectors)))
                return std::nullopt;
        }
        if (orderHint) {
            if (!bits.bits(3, &header.orderHintBits))
                return std::nullopt;
            ++header.orderHintBits;
        }
    }
    return header;
}

// Whether the frame header at the start of \a payload, of an OBU of \a temporalLayer and
// \a spatialLayer in the sequence of \a sequence, declares a frame within the sequence's
// maximum size. Frames of a still picture's header, frames that show one decoded before, and
// frames without a size of their own are of a size checked already; an inter frame that gives
// its size, which takes the reading of its references, is refused.
bool frameWithinSequence(const SequenceHeader &sequence, const uchar *payload, size_t size,
                         quint64 temporalLayer, quint64 spatialLayer)
{
    if (sequence.reduced)
        return true;
    enum FrameType { Key = 0, Inter = 1, IntraOnly = 2, Switch = 3 };
    BitReader bits(payload, size);
    quint64 type = 0;
    bool showExisting = false, show = false, errorResilient = false, override = false;
    if (!bits.flag(&showExisting))
        return false;
    if (showExisting)
        return true;
    if (!bits.bits(2, &type) || !bits.flag(&show))
        return false;
    if (show && sequence.decoderModel && !sequence.equalPictureInterval
        && !bits.skip(sequence.presentationTimeBits))
        return false;
    if (!show && !bits.skip(1)) // whether it can be shown later
        return false;
    const bool intra = type == Key || type == IntraOnly;
    if (type == Switch || (type == Key && show))
        errorResilient = true;
    else if (!bits.flag(&errorResilient))
        return false;
    quint64 screenContentTools = sequence.screenContentTools;
    if (!bits.skip(1) // the update of the CDFs
        || (screenContentTools == chosenByFrame && !bits.bits(1, &screenContentTools))
        || (screenContentTools && sequence.integerMotionVectors == chosenByFrame && !bits.skip(1))
        || !bits.skip(sequence.frameIdBits))
        return false;
    if (type == Switch)
        override = true;
    else if (!bits.flag(&override))
        return false;
    if (!override)
        return true; // the maximum size, or a reference's
    if (!intra)
        return false;
    if (!bits.skip(sequence.orderHintBits))
        return false;
    bool removalTimes = false;
    if (sequence.decoderModel) {
        if (!bits.flag(&removalTimes))
            return false;
        for (const auto &[layers, parameters] : sequence.operatingPoints) {
            const bool inLayers
                = ((layers >> temporalLayer) & 1) && ((layers >> (spatialLayer + 8)) & 1);
            if (removalTimes && parameters && (layers == 0 || inLayers)
                && !bits.skip(sequence.bufferRemovalTimeBits))
                return false;
        }
    }
    quint64 refreshed = 0xff;
    if (!(type == Key && show) && !bits.bits(8, &refreshed))
        return false;
    if (refreshed != 0xff && errorResilient && sequence.orderHintBits > 0
        && !bits.skip(8 * sequence.orderHintBits))
        return false;
    quint64 width = 0, height = 0;
    if (!bits.bits(int(sequence.widthBits), &width)
        || !bits.bits(int(sequence.heightBits), &height))
        return false;
    return width + 1 <= sequence.maximumWidth && height + 1 <= sequence.maximumHeight;
}

// A little-endian base-128 number of at most eight bytes and 32 bits, as an OBU's size.
bool readLEB128(ByteReader &reader, quint64 *value)
{
    quint64 result = 0;
    for (int i = 0; i < 8; ++i) {
        quint64 byte = 0;
        if (!reader.read(1, &byte))
            return false;
        result |= (byte & 0x7f) << (7 * i);
        if (!(byte & 0x80)) {
            *value = result;
            return result <= 0xffffffffu;
        }
    }
    return false;
}

constexpr quint64 sequenceHeaderOBU = 1;
constexpr quint64 frameHeaderOBU = 3;
constexpr quint64 frameOBU = 6;
constexpr quint64 redundantFrameHeaderOBU = 7;

// Every OBU of \a bytes, whole, as the decoder reads them after the ones before: each sequence
// header declares a maximum frame of \a width × \a height, and each frame header a frame
// within the sequence header before it (kept in \a sequence). An OBU without its size fills the
// rest of the bytes, only where \a lastMayFillRest. \a found is set when there was a sequence
// header.
bool av1StreamFits(const uchar *bytes, size_t size, bool lastMayFillRest, quint64 width,
                   quint64 height, std::optional<SequenceHeader> *sequence, bool *found)
{
    ByteReader reader(bytes, size);
    while (!reader.atEnd()) {
        quint64 header = 0, extension = 0, length = 0;
        if (!reader.read(1, &header) || (header & 0x80))
            return false;
        const quint64 type = header >> 3 & 15;
        if ((header & 4) && !reader.read(1, &extension))
            return false;
        if (header & 2) {
            if (!readLEB128(reader, &length) || length > reader.remaining())
                return false;
        } else if (lastMayFillRest) {
            length = reader.remaining();
        } else {
            return false;
        }
        const uchar *payload = reader.current();
        reader.skip(length);
        if (type == sequenceHeaderOBU) {
            *found = true;
            *sequence = sequenceHeaderOf(payload, size_t(length));
            if (!*sequence || (*sequence)->maximumWidth != width
                || (*sequence)->maximumHeight != height)
                return false;
        } else if (type == frameHeaderOBU || type == frameOBU || type == redundantFrameHeaderOBU) {
            if (!*sequence
                || !frameWithinSequence(**sequence, payload, size_t(length), extension >> 5,
                                        extension >> 3 & 3))
                return false;
        }
    }
    return true;
}

class Container
{
public:
    Container(const QByteArray &data, int maximumSide, qint64 maximumPixels)
        : m_data(reinterpret_cast<const uchar *>(data.constData()))
        , m_size(size_t(data.size()))
        , m_maximumSide(quint64(maximumSide))
        , m_maximumPixels(quint64(maximumPixels))
    { }

    bool check(quint32 item)
    {
        // An item the item information does not list is one the check cannot follow.
        if (!readMeta() || !m_itemTypes.contains(item) || !nestingWithinLimit(item))
            return false;
        QList<quint32> streams, derived;
        for (quint32 reached : reachedItems(item)) {
            if (!inputsAreImages(reached))
                return false;
            if (m_streamItems.contains(reached))
                streams.append(reached);
            else if (m_derivedItems.contains(reached))
                derived.append(reached);
        }
        if (!readLocations(streams + derived))
            return false;
        for (quint32 stream : std::as_const(streams)) {
            if (!checkStream(stream))
                return false;
        }
        for (quint32 image : std::as_const(derived)) {
            if (!checkDerivedImage(image))
                return false;
        }
        return true;
    }

private:
    bool readMeta()
    {
        ByteReader file(m_data, m_size);
        Box meta;
        do {
            if (file.atEnd() || !nextBox(file, &meta))
                return false;
        } while (meta.type != fourCC("meta"));
        // A file has one metadata box; the reader of the container takes a later one, so a
        // second could bring items the check never saw. The boxes end where one cannot be read,
        // for that reader too.
        Box later;
        while (!file.atEnd() && nextBox(file, &later)) {
            if (later.type == fourCC("meta"))
                return false;
        }
        QList<Box> boxes;
        if (!children(meta, 4, &boxes))
            return false;
        bool haveInfo = false, haveReferences = false, haveProperties = false, haveData = false;
        for (const Box &box : std::as_const(boxes)) {
            // As the reader of the container does, the first box of each kind counts.
            if (box.type == fourCC("iinf") && !haveInfo) {
                haveInfo = true;
                if (!readItemInfo(box))
                    return false;
            } else if (box.type == fourCC("iref") && !haveReferences) {
                haveReferences = true;
                if (!readReferences(box))
                    return false;
            } else if (box.type == fourCC("iprp") && !haveProperties) {
                haveProperties = true;
                if (!readProperties(box))
                    return false;
            } else if (box.type == fourCC("idat") && !haveData) {
                haveData = true;
                m_itemData = box;
            } else if (box.type == fourCC("iloc") && !m_locationBox.content) {
                m_locationBox = box;
            }
        }
        return m_locationBox.content != nullptr;
    }

    bool readItemInfo(const Box &box)
    {
        quint64 version = 0, flags = 0, count = 0;
        ByteReader reader(box.content, box.size);
        if (!fullBoxHeader(reader, &version, &flags) || !reader.read(version == 0 ? 2 : 4, &count))
            return false;
        QList<Box> entries;
        if (!children(box, box.size - reader.remaining(), &entries))
            return false;
        for (const Box &entry : std::as_const(entries)) {
            if (entry.type != fourCC("infe"))
                continue;
            ByteReader fields(entry.content, entry.size);
            quint64 entryVersion = 0, id = 0, protection = 0, type = 0;
            if (!fullBoxHeader(fields, &entryVersion, &flags)
                || !fields.read(entryVersion < 3 ? 2 : 4, &id) || !fields.read(2, &protection)
                || (entryVersion >= 2 && !fields.read(4, &type)))
                return false;
            // An item listed twice could be checked as one kind and decoded as the other.
            if (m_itemTypes.contains(quint32(id)))
                return false;
            m_itemTypes.insert(quint32(id), quint32(type));
            if (entryVersion < 2)
                continue;
            if (type == fourCC("hvc1") || type == fourCC("av01"))
                m_streamItems.insert(quint32(id));
            else if (type == fourCC("grid") || type == fourCC("iovl"))
                m_derivedItems.insert(quint32(id), quint32(type));
        }
        return true;
    }

    bool readReferences(const Box &box)
    {
        quint64 version = 0, flags = 0;
        ByteReader reader(box.content, box.size);
        if (!fullBoxHeader(reader, &version, &flags))
            return false;
        QList<Box> references;
        if (!children(box, 4, &references))
            return false;
        const size_t idSize = version == 0 ? 2 : 4;
        for (const Box &reference : std::as_const(references)) {
            if (reference.type != fourCC("dimg") && reference.type != fourCC("auxl"))
                continue;
            ByteReader fields(reference.content, reference.size);
            quint64 from = 0, count = 0;
            if (!fields.read(idSize, &from) || !fields.read(2, &count))
                return false;
            for (quint64 i = 0; i < count; ++i) {
                quint64 to = 0;
                if (!fields.read(idSize, &to))
                    return false;
                if (reference.type == fourCC("dimg"))
                    m_inputs[quint32(from)].append(quint32(to));
                else
                    m_auxiliaries[quint32(to)].append(quint32(from));
            }
        }
        return true;
    }

    bool readProperties(const Box &box)
    {
        QList<Box> boxes;
        if (!children(box, 0, &boxes))
            return false;
        bool haveContainer = false;
        for (const Box &part : std::as_const(boxes)) {
            if (part.type == fourCC("ipco") && !haveContainer) {
                haveContainer = true;
                if (!children(part, 0, &m_properties))
                    return false;
            } else if (part.type == fourCC("ipma")) {
                if (!readAssociations(part))
                    return false;
            }
        }
        return true;
    }

    bool readAssociations(const Box &box)
    {
        quint64 version = 0, flags = 0, count = 0;
        ByteReader reader(box.content, box.size);
        if (!fullBoxHeader(reader, &version, &flags) || !reader.read(4, &count))
            return false;
        for (quint64 entry = 0; entry < count; ++entry) {
            quint64 id = 0, associations = 0;
            if (!reader.read(version < 1 ? 2 : 4, &id) || !reader.read(1, &associations))
                return false;
            for (quint64 i = 0; i < associations; ++i) {
                quint64 value = 0;
                if (!reader.read(flags & 1 ? 2 : 1, &value))
                    return false;
                const quint64 index = value & (flags & 1 ? 0x7fff : 0x7f);
                if (index > 0)
                    m_associations[quint32(id)].append(quint32(index));
            }
        }
        return true;
    }

    // The properties of \a item of \a type, in the order of association.
    QList<Box> propertiesOf(quint32 item, quint32 type) const
    {
        QList<Box> found;
        for (quint32 index : m_associations.value(item)) {
            if (index <= quint32(m_properties.size()) && m_properties.at(index - 1).type == type)
                found.append(m_properties.at(index - 1));
        }
        return found;
    }

    bool isAlpha(quint32 item) const
    {
        for (const Box &property : propertiesOf(item, fourCC("auxC"))) {
            if (property.size < 4)
                return false;
            const auto *text = reinterpret_cast<const char *>(property.content + 4);
            const size_t length = strnlen(text, property.size - 4);
            const QByteArray type(text, qsizetype(length));
            if (type == "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha"
                || type == "urn:mpeg:hevc:2015:auxid:1" || type == "urn:mpeg:avc:2015:auxid:1")
                return true;
        }
        return false;
    }

    // Whether the inputs of \a item, if it is a derived image, are images: libheif 1.15 stops
    // the program (an assertion) on an identity-derived image whose input is none.
    bool inputsAreImages(quint32 item) const
    {
        const quint32 type = m_itemTypes.value(item);
        if (type != fourCC("grid") && type != fourCC("iden") && type != fourCC("iovl"))
            return true;
        const QList<quint32> inputs = m_inputs.value(item);
        return !inputs.isEmpty()
            && std::all_of(inputs.begin(), inputs.end(), [this](quint32 input) {
                   const quint32 inputType = m_itemTypes.value(input);
                   return inputType == fourCC("hvc1") || inputType == fourCC("av01")
                       || inputType == fourCC("grid") || inputType == fourCC("iden")
                       || inputType == fourCC("iovl");
               });
    }

    static bool isDerived(quint32 type)
    {
        return type == fourCC("grid") || type == fourCC("iden") || type == fourCC("iovl");
    }

    // The images decoding \a image goes down to: a derived image's inputs and any image's
    // alpha image.
    QList<quint32> decodedBelow(quint32 image) const
    {
        QList<quint32> below;
        if (isDerived(m_itemTypes.value(image)))
            below = m_inputs.value(image);
        for (quint32 auxiliary : m_auxiliaries.value(image)) {
            if (isAlpha(auxiliary))
                below.append(auxiliary);
        }
        return below;
    }

    // Whether decoding \a item goes at most maximumNesting images deep, without a cycle: the
    // decoder goes down a level of its stack for each, and holds a picture at each.
    bool nestingWithinLimit(quint32 item) const
    {
        struct Level
        {
            quint32 image;
            QList<quint32> below;
            qsizetype next = 0;
            int depth = 0;
        };
        QHash<quint32, int> depths; // of the images gone through: the levels below them
        QSet<quint32> onPath { item };
        QList<Level> path { { item, decodedBelow(item) } };
        while (!path.isEmpty()) {
            Level &level = path.last();
            if (level.next < level.below.size()) {
                const quint32 next = level.below.at(level.next++);
                if (onPath.contains(next))
                    return false;
                // Nesting levels so far, and those known below the next image.
                const auto known = depths.constFind(next);
                const int below = known == depths.cend() ? 0 : *known;
                if (path.size() + below > maximumNesting)
                    return false;
                if (known != depths.cend()) {
                    level.depth = std::max(level.depth, below + 1);
                    continue;
                }
                onPath.insert(next);
                path.append({ next, decodedBelow(next) });
                continue;
            }
            const Level done = path.takeLast();
            depths.insert(done.image, done.depth);
            onPath.remove(done.image);
            if (!path.isEmpty())
                path.last().depth = std::max(path.last().depth, done.depth + 1);
        }
        return true;
    }

    // The items that decoding \a item reaches: itself, its inputs (tiles, overlaid and
    // identity-derived images) and its alpha image, each once.
    QList<quint32> reachedItems(quint32 item) const
    {
        QList<quint32> reached;
        QList<quint32> pending { item };
        QSet<quint32> seen;
        while (!pending.isEmpty()) {
            const quint32 next = pending.takeLast();
            if (seen.contains(next))
                continue;
            seen.insert(next);
            reached.append(next);
            pending.append(m_inputs.value(next));
            for (quint32 auxiliary : m_auxiliaries.value(next)) {
                if (isAlpha(auxiliary))
                    pending.append(auxiliary);
            }
        }
        return reached;
    }

    // The locations of \a items (only theirs are kept; the others' extents are stepped over).
    bool readLocations(const QList<quint32> &items)
    {
        const QSet<quint32> wanted(items.begin(), items.end());
        ByteReader reader(m_locationBox.content, m_locationBox.size);
        quint64 version = 0, flags = 0, sizes = 0, moreSizes = 0, count = 0;
        if (!fullBoxHeader(reader, &version, &flags) || version > 2 || !reader.read(1, &sizes)
            || !reader.read(1, &moreSizes) || !reader.read(version < 2 ? 2 : 4, &count))
            return false;
        const size_t offsetSize = size_t(sizes >> 4), lengthSize = size_t(sizes & 15);
        const size_t baseSize = size_t(moreSizes >> 4);
        const size_t indexSize = version == 0 ? 0 : size_t(moreSizes & 15);
        for (size_t size : { offsetSize, lengthSize, baseSize, indexSize }) {
            if (size != 0 && size != 4 && size != 8)
                return false;
        }
        for (quint64 entry = 0; entry < count; ++entry) {
            quint64 id = 0, method = 0, extents = 0;
            Location location;
            if (!reader.read(version < 2 ? 2 : 4, &id))
                return false;
            if (version > 0) {
                if (!reader.read(2, &method))
                    return false;
                location.method = method & 15;
            }
            if (!reader.read(2, &location.dataReference) || !reader.read(baseSize, &location.base)
                || !reader.read(2, &extents))
                return false;
            if (!wanted.contains(quint32(id))) {
                if (!reader.skip(extents * (indexSize + offsetSize + lengthSize)))
                    return false;
                continue;
            }
            for (quint64 i = 0; i < extents; ++i) {
                Extent extent;
                quint64 index = 0;
                if (!reader.read(indexSize, &index) || !reader.read(offsetSize, &extent.offset)
                    || !reader.read(lengthSize, &extent.length))
                    return false;
                location.extents.append(extent);
            }
            m_locations[quint32(id)].append(location);
        }
        return true;
    }

    // The bytes \a location names: in place for one extent, else joined in \a joined. False
    // when they are outside the file.
    bool bytesAt(const Location &location, QByteArray *joined, const uchar **bytes,
                 size_t *size) const
    {
        const uchar *source = nullptr;
        size_t sourceSize = 0;
        if (location.dataReference != 0)
            return false;
        if (location.method == 0) {
            source = m_data;
            sourceSize = m_size;
        } else if (location.method == 1 && m_itemData.content) {
            source = m_itemData.content;
            sourceSize = m_itemData.size;
        } else {
            return false;
        }
        quint64 total = 0;
        for (const Extent &extent : location.extents) {
            if (location.base > sourceSize || extent.offset > sourceSize - location.base)
                return false;
            const quint64 start = location.base + extent.offset;
            // A length of 0 is the rest of the source.
            const quint64 length = extent.length == 0 ? sourceSize - start : extent.length;
            if (length > sourceSize - start || length > m_size - total)
                return false;
            total += length;
            if (location.extents.size() == 1) {
                *bytes = source + start;
                *size = size_t(length);
                return true;
            }
            joined->append(reinterpret_cast<const char *>(source + start), qsizetype(length));
        }
        *bytes = reinterpret_cast<const uchar *>(joined->constData());
        *size = size_t(joined->size());
        return true;
    }

    // The picture size a sequence parameter set NAL unit declares.
    static std::optional<Picture> pictureOf(const uchar *unit, size_t size)
    {
        if (size < 2)
            return std::nullopt;
        // Only the base layer is a picture of its own; a parameter set of another layer in a
        // still image is refused rather than guessed at.
        const int layer = (unit[0] & 1) << 5 | unit[1] >> 3;
        if (layer != 0)
            return std::nullopt;
        // The payload without its emulation prevention bytes (0x000003).
        QByteArray payload;
        int zeros = 0;
        for (size_t i = 2; i < size && payload.size() < parameterSetPrefix; ++i) {
            if (zeros >= 2 && unit[i] == 3) {
                zeros = 0;
                continue;
            }
            payload.append(char(unit[i]));
            zeros = unit[i] == 0 ? zeros + 1 : 0;
        }
        BitReader bits(reinterpret_cast<const uchar *>(payload.constData()),
                       size_t(payload.size()));
        quint64 value = 0, subLayers = 0, identifier = 0;
        Picture picture;
        // Parameter set identifiers, the number of sub-layers, the nesting flag, then the
        // general profile, tier and level (96 bits).
        if (!bits.bits(4, &value) || !bits.bits(3, &subLayers) || !bits.skip(1) || !bits.skip(96))
            return std::nullopt;
        QList<std::pair<quint64, quint64>> present;
        for (quint64 i = 0; i < subLayers; ++i) {
            quint64 profile = 0, level = 0;
            if (!bits.bits(1, &profile) || !bits.bits(1, &level))
                return std::nullopt;
            present.append({ profile, level });
        }
        if (subLayers > 0 && !bits.skip(2 * (8 - subLayers)))
            return std::nullopt;
        for (const auto &[profile, level] : std::as_const(present)) {
            if (!bits.skip(profile * 88 + level * 8))
                return std::nullopt;
        }
        if (!bits.ue(&identifier) || !bits.ue(&picture.chromaFormat) || picture.chromaFormat > 3)
            return std::nullopt;
        quint64 separatePlanes = 0;
        if (picture.chromaFormat == 3 && !bits.bits(1, &separatePlanes))
            return std::nullopt;
        if (separatePlanes)
            picture.chromaFormat = 0;
        quint64 window = 0;
        if (!bits.ue(&picture.width) || !bits.ue(&picture.height) || !bits.bits(1, &window))
            return std::nullopt;
        if (window
            && (!bits.ue(&picture.left) || !bits.ue(&picture.right) || !bits.ue(&picture.top)
                || !bits.ue(&picture.bottom)))
            return std::nullopt;
        return picture;
    }

    // Whether \a picture is the picture of \a width × \a height, as coded or once cropped.
    static bool fits(const Picture &picture, quint64 width, quint64 height)
    {
        const quint64 subWidth = picture.chromaFormat == 1 || picture.chromaFormat == 2 ? 2 : 1;
        const quint64 subHeight = picture.chromaFormat == 1 ? 2 : 1;
        const auto side = [](quint64 coded, quint64 cropping, quint64 container) {
            if (coded == 0 || cropping >= coded || coded > container + codingTreeBlock)
                return false;
            return coded == container || coded - cropping == container;
        };
        return side(picture.width, subWidth * (picture.left + picture.right), width)
            && side(picture.height, subHeight * (picture.top + picture.bottom), height);
    }

    // Every sequence parameter set of \a stream's NAL units, each after a length of
    // \a lengthSize bytes, fits; \a found is set when there was one. The units end where a
    // length runs past the bytes, as they do for the decoder.
    static bool streamFits(const uchar *stream, size_t size, size_t lengthSize, quint64 width,
                           quint64 height, bool *found)
    {
        ByteReader reader(stream, size);
        quint64 length = 0;
        while (reader.read(lengthSize, &length) && length <= reader.remaining()) {
            const uchar *unit = reader.current();
            reader.skip(length);
            if (length < 1 || (unit[0] >> 1 & 0x3f) != sequenceParameterSetType)
                continue;
            *found = true;
            const std::optional<Picture> picture = pictureOf(unit, size_t(length));
            if (!picture || !fits(*picture, width, height))
                return false;
        }
        return true;
    }

    // The extents the container gives \a item: one size, within the limits.
    bool extentsOf(quint32 item, quint64 *width, quint64 *height) const
    {
        const QList<Box> extents = propertiesOf(item, fourCC("ispe"));
        if (extents.isEmpty())
            return false;
        for (const Box &property : extents) {
            ByteReader reader(property.content, property.size);
            quint64 version = 0, flags = 0, propertyWidth = 0, propertyHeight = 0;
            if (!fullBoxHeader(reader, &version, &flags) || !reader.read(4, &propertyWidth)
                || !reader.read(4, &propertyHeight))
                return false;
            if (&property != &extents.first()
                && (propertyWidth != *width || propertyHeight != *height))
                return false;
            *width = propertyWidth;
            *height = propertyHeight;
        }
        return *width > 0 && *height > 0 && *width <= m_maximumSide && *height <= m_maximumSide
            && *width * *height <= m_maximumPixels;
    }

    // A grid or overlay is drawn into a picture of the size its data gives, which must be its
    // extents.
    bool checkDerivedImage(quint32 item) const
    {
        quint64 width = 0, height = 0;
        const QList<Location> locations = m_locations.value(item);
        if (!extentsOf(item, &width, &height) || locations.isEmpty())
            return false;
        for (const Location &location : locations) {
            QByteArray joined;
            const uchar *bytes = nullptr;
            size_t size = 0;
            if (!bytesAt(location, &joined, &bytes, &size))
                return false;
            ByteReader reader(bytes, size);
            quint64 version = 0, flags = 0, outputWidth = 0, outputHeight = 0;
            // A grid's rows and columns, an overlay's fill colour, before the size (of 32 bits
            // with flag 1, else 16).
            const quint64 before = m_derivedItems.value(item) == fourCC("grid") ? 2 : 8;
            if (!reader.read(1, &version) || !reader.read(1, &flags) || !reader.skip(before)
                || !reader.read((flags & 1) ? 4 : 2, &outputWidth)
                || !reader.read((flags & 1) ? 4 : 2, &outputHeight))
                return false;
            if (outputWidth != width || outputHeight != height)
                return false;
        }
        return true;
    }

    bool checkStream(quint32 item) const
    {
        quint64 width = 0, height = 0;
        if (!extentsOf(item, &width, &height))
            return false;
        return m_itemTypes.value(item) == fourCC("av01") ? checkAV1Stream(item, width, height)
                                                         : checkHEVCStream(item, width, height);
    }

    // The decoder is given the first configuration's OBUs (after its four bytes of fields),
    // then the item's data, as one stream; the sequence header of the configuration holds for
    // the data until one there replaces it. AV1 has no cropping window: every sequence header
    // declares the extents as its maximum frame.
    bool checkAV1Stream(quint32 item, quint64 width, quint64 height) const
    {
        const QList<Box> configurations = propertiesOf(item, fourCC("av1C"));
        const QList<Location> locations = m_locations.value(item);
        if (configurations.isEmpty() || locations.isEmpty())
            return false;
        bool found = false;
        std::optional<SequenceHeader> configured;
        for (const Box &configuration : configurations) {
            std::optional<SequenceHeader> sequence;
            if (configuration.size < 4
                || !av1StreamFits(configuration.content + 4, configuration.size - 4, false, width,
                                  height, &sequence, &found))
                return false;
            if (&configuration == &configurations.first())
                configured = sequence;
        }
        for (const Location &location : locations) {
            QByteArray joined;
            const uchar *stream = nullptr;
            size_t size = 0;
            std::optional<SequenceHeader> sequence = configured;
            if (!bytesAt(location, &joined, &stream, &size)
                || !av1StreamFits(stream, size, true, width, height, &sequence, &found))
                return false;
        }
        return found;
    }

    bool checkHEVCStream(quint32 item, quint64 width, quint64 height) const
    {
        // The decoder is given the configuration's parameter sets, then the item's data read
        // as NAL units after four-byte lengths (whatever length the configuration names).
        const QList<Box> configurations = propertiesOf(item, fourCC("hvcC"));
        if (configurations.isEmpty())
            return false;
        bool found = false;
        size_t lengthSize = 4;
        for (const Box &configuration : configurations) {
            ByteReader reader(configuration.content, configuration.size);
            quint64 value = 0, arrays = 0;
            if (!reader.skip(21) || !reader.read(1, &value) || !reader.read(1, &arrays))
                return false;
            if (&configuration == &configurations.first())
                lengthSize = size_t(value & 3) + 1;
            for (quint64 array = 0; array < arrays; ++array) {
                quint64 units = 0;
                if (!reader.skip(1) || !reader.read(2, &units))
                    return false;
                for (quint64 unit = 0; unit < units; ++unit) {
                    quint64 length = 0;
                    if (!reader.read(2, &length) || length > reader.remaining())
                        return false;
                    const uchar *bytes = reader.current();
                    reader.skip(length);
                    if (length < 1 || (bytes[0] >> 1 & 0x3f) != sequenceParameterSetType)
                        continue;
                    found = true;
                    const std::optional<Picture> picture = pictureOf(bytes, size_t(length));
                    if (!picture || !fits(*picture, width, height))
                        return false;
                }
            }
        }
        const QList<Location> locations = m_locations.value(item);
        if (locations.isEmpty())
            return false;
        for (const Location &location : locations) {
            QByteArray joined;
            const uchar *stream = nullptr;
            size_t size = 0;
            if (!bytesAt(location, &joined, &stream, &size))
                return false;
            if (!streamFits(stream, size, 4, width, height, &found)
                || (lengthSize != 4
                    && !streamFits(stream, size, lengthSize, width, height, &found)))
                return false;
        }
        return found;
    }

    const uchar *m_data;
    size_t m_size;
    quint64 m_maximumSide;
    quint64 m_maximumPixels;
    QHash<quint32, quint32> m_itemTypes;
    QSet<quint32> m_streamItems;
    QHash<quint32, quint32> m_derivedItems;
    QHash<quint32, QList<quint32>> m_inputs;
    QHash<quint32, QList<quint32>> m_auxiliaries;
    QList<Box> m_properties;
    QHash<quint32, QList<quint32>> m_associations;
    QHash<quint32, QList<Location>> m_locations;
    Box m_locationBox;
    Box m_itemData;
};

} // namespace
} // namespace Streams

bool streamsAgreeWithItems(const QByteArray &data, quint32 item, int maximumSide,
                           qint64 maximumPixels)
{
    return Streams::Container(data, maximumSide, maximumPixels).check(item);
}

} // namespace Platform::HEIFImage
