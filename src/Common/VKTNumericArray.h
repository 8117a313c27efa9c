#pragma once

#include "Platform/Archiving/Coding.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Text/StringFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

/*!
    \brief A fixed-size array of 8-byte numbers with bounds-checked access and keyed archiving:
    VKTUnsignedIntegerArray and VKTDoubleArray are its two instantiations.

    \a Traits gives the element type, the class name, the messages and the element format. The
    buffer is zero-filled at creation and owned by the array. Archived form: "Count" (integer)
    and "Values" (count × 8 bytes, native byte order). Decoding checks count × 8 without overflow
    and fails the decoding, never the process, on a size that does not match or on a count the
    constructor refuses (MaximumCount or more).

    Not thread-safe for writes; reads from several threads are fine.
*/
template<class Traits> class VKTNumericArray : public Platform::Coding
{
public:
    using Element = typename Traits::Element;
    static_assert(sizeof(Element) == 8);

    static constexpr quint64 MaximumCount = 1'000'000;

    // Hard assertion "Count is ridiculously high: %li" from MaximumCount on.
    explicit VKTNumericArray(quint64 count)
    {
        TAVREL_ASSERT(count < MaximumCount,
                      Platform::stringWithFormat(QStringLiteral("Count is ridiculously high: %li"),
                                                 { QVariant::fromValue(qint64(count)) }));
        allocate(count);
    }

    quint64 count() const { return m_values.size(); }

    Element numberAtIndex(quint64 index) const
    {
        TAVREL_ASSERT(index < count(), message(Traits::getMessage(), index));
        return m_values[index];
    }

    void setNumber(Element number, quint64 index)
    {
        TAVREL_ASSERT(index < count(), message(Traits::setMessage(), index));
        m_values[index] = number;
    }

    // Swaps two elements exactly. Indexes outside the array fail the same assertion as
    // numberAtIndex() and change nothing.
    void exchangeNumberAtIndex(quint64 index, quint64 otherIndex)
    {
        TAVREL_ASSERT(index < count(), message(Traits::getMessage(), index));
        TAVREL_ASSERT(otherIndex < count(), message(Traits::getMessage(), otherIndex));
        std::swap(m_values[index], m_values[otherIndex]);
    }

    // Calls \a block for indexes 0 upward; the walk ends after the call that sets *stop.
    void enumerateNumbersUsingBlock(
        const std::function<void(Element number, quint64 index, bool *stop)> &block) const
    {
        TAVREL_PARAMETER_ASSERT(block);
        bool stop = false;
        for (quint64 i = 0; i < count() && !stop; ++i)
            block(m_values[i], i, &stop);
    }

    // "(" elements joined by ", " ")".
    QString description() const
    {
        QStringList parts;
        parts.reserve(qsizetype(count()));
        for (const Element value : m_values)
            parts.append(Platform::stringWithFormat(Traits::elementFormat(),
                                                    { Traits::formatArgument(value) }));
        return u'(' + parts.join(QStringLiteral(", ")) + u')';
    }

    // Same count and elements; NaN equals NaN, so that a copy equals its original.
    bool operator==(const VKTNumericArray &other) const
    {
        return std::equal(m_values.cbegin(), m_values.cend(), other.m_values.cbegin(),
                          other.m_values.cend(), [](Element a, Element b) {
                              if constexpr (std::is_floating_point_v<Element>)
                                  return a == b || (std::isnan(a) && std::isnan(b));
                              else
                                  return a == b;
                          });
    }

    // A new array with the same count and elements.
    [[nodiscard]] std::shared_ptr<VKTNumericArray> copy() const
    {
        return std::make_shared<VKTNumericArray>(*this);
    }

    // Registers the keyed-archive decoder of the class (once; thread-safe). Call it before
    // decoding archives that hold arrays.
    static void registerClassForKeyedUnarchiver()
    {
        static std::once_flag once;
        std::call_once(once, [] {
            Platform::KeyedUnarchiver::registerClass(Traits::className(), {}, &decodeWithCoder);
        });
    }

    // Platform::Coding
    QString classNameForKeyedArchiver() const override { return Traits::className(); }
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override
    {
        coder.encodeInteger(qint64(count()), QStringLiteral("Count"));
        QByteArray bytes(qsizetype(count() * sizeof(Element)), Qt::Uninitialized);
        if (!m_values.empty())
            std::memcpy(bytes.data(), m_values.data(), size_t(bytes.size()));
        coder.encodeBytes(bytes, QStringLiteral("Values"));
    }

private:
    struct Decoded
    {
    };
    // An empty array to be filled by decode().
    explicit VKTNumericArray(Decoded) { }

    static Platform::CodingPtr decodeWithCoder(Platform::KeyedUnarchiver &coder)
    {
        std::shared_ptr<VKTNumericArray> array(new VKTNumericArray(Decoded {}));
        if (!array->decode(coder))
            return nullptr;
        return array;
    }

    // Reads "Count" and "Values"; false, with the unarchiver failed, when the count is one the
    // constructor refuses or the size is wrong.
    bool decode(Platform::KeyedUnarchiver &coder)
    {
        const qint64 count = coder.decodeIntegerForKey(QStringLiteral("Count"));
        if (count >= qint64(MaximumCount)) {
            // An archive must not yield an array that no code could make: whatever sizes a new
            // array after a decoded one would fail the constructor's assertion.
            coder.failWithError(Platform::Error::make(
                Platform::CocoaErrorDomain, Platform::CoderReadCorruptError,
                Platform::stringWithFormat(QStringLiteral("Count is ridiculously high: %li"),
                                           { QVariant::fromValue(count) })));
            return false;
        }
        const QByteArray bytes = coder.decodeBytesForKey(QStringLiteral("Values"));
        // count × 8 must not wrap: a huge count whose product overflows would pass a plain
        // size comparison and read past the data.
        const bool countFits = count >= 0
            && quint64(count) <= quint64(std::numeric_limits<qsizetype>::max()) / sizeof(Element);
        const qint64 expected = countFits ? count * qint64(sizeof(Element)) : -1;
        if (!countFits || expected != bytes.size()) {
            coder.failWithError(Platform::Error::make(
                Platform::CocoaErrorDomain, Platform::CoderReadCorruptError,
                Platform::stringWithFormat(
                    QStringLiteral("Expected size of data: %li (but was %li)"),
                    { QVariant::fromValue(expected), QVariant::fromValue(qint64(bytes.size())) })));
            return false;
        }
        allocate(quint64(count));
        if (count > 0)
            std::memcpy(m_values.data(), bytes.constData(), size_t(bytes.size()));
        return true;
    }

    void allocate(quint64 count)
    {
        try {
            m_values.assign(size_t(count), Element(0));
        } catch (const std::bad_alloc &) {
            throw std::runtime_error(
                Platform::stringWithFormat(QStringLiteral("Cannot allocate memory with size %li"),
                                           { QVariant::fromValue(qint64(count * 8)) })
                    .toStdString());
        }
    }

    QString message(const QString &format, quint64 index) const
    {
        return Platform::stringWithFormat(
            format, { QVariant::fromValue(index), QVariant::fromValue(count()) });
    }

    std::vector<Element> m_values;
};
