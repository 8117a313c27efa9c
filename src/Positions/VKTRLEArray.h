#pragma once

#include "Platform/Archiving/Coding.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/IndexSet.h"
#include "Positions/VKTIntegerMapTable.h"

#include <QString>

#include <functional>
#include <memory>

namespace Platform {
class KeyedUnarchiver;
}

/*!
    \brief A run-length array: the value at every index of a long sequence, stored as one entry
    per run. The value at index i of a run with base index b and value v is v advanced by i - b
    (integers count up by one, ranges step by their own length, encoded DOM ranges move both
    offsets).

    The base indexes hold the first index of every run and, as the largest member, the count. A
    run of length 0 adds no index: its value sits under the count and is replaced by the next
    run's, or, appended last, answers every index from the count on.

    Keyed archive: the value map's stored form (VKTIntegerMapTable data) under
    "61ACBD4E-82C2-4C4A-8139-A5DBCEB327D0" and the count under
    "0B780583-78A9-46F6-86D6-A9D5D99362CB"; the base indexes are rebuilt from the map's keys plus
    the count. Decoding refuses (fails the unarchiver with CoderReadCorruptError) missing or
    invalid map data, a negative count and a key that is negative or above the count.

    Filled by one thread in index order and only read afterwards; reads may come from any thread.
*/
class VKTRLEArray : public Platform::Coding
{
public:
    ~VKTRLEArray() override;

    // The largest base index, or 0 when there is none.
    quint64 count() const;
    const Platform::IndexSet &baseIndexes() const { return m_baseIndexes; }
    // Adds count() + \a runLength to the base indexes and answers the old count, the base index
    // of the run being appended.
    quint64 prepareForAddingValueWithRunLength(quint64 runLength);
    // The largest base index <= \a index, or NotFound.
    qint64 baseIndexForIndex(quint64 index) const;

    // The object's address, then one line per stored run ("base: value"), numeric order.
    QString description() const;

    QStringList classHierarchyForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;

    // Registers the three concrete classes with the keyed unarchiver (once; thread-safe).
    static void registerClassesForKeyedUnarchiver();
    // The names for a secure decoding's allow-list.
    static QStringList classNamesForSecureDecoding();

    static const QString valueMapDataKey;
    static const QString countKey;

protected:
    VKTRLEArray();
    VKTRLEArray(const VKTRLEArray &other);

    virtual const VKTIntegerMapTableBase &valueMap() const = 0;
    virtual QByteArray dataForValuesByBaseIndex() const = 0;
    virtual bool setValuesByBaseIndexWithData(const QByteArray &data, Platform::Error *error) = 0;
    virtual QString descriptionForValueAtBaseIndex(qint64 baseIndex) const = 0;
    // Reads the archive into this (empty) array; false after failing \a coder.
    bool decode(Platform::KeyedUnarchiver &coder);

private:
    Platform::IndexSet m_baseIndexes;
};

template<class Value> class VKTTypedRLEArray : public VKTRLEArray
{
public:
    using Map = VKTIntegerMapTable<Value>;
    const Map &valuesByBaseIndex() const { return *m_values; }

protected:
    VKTTypedRLEArray()
        : m_values(std::make_shared<Map>())
    { }
    VKTTypedRLEArray(const VKTTypedRLEArray &other)
        : VKTRLEArray(other)
        , m_values(other.m_values->copy())
    { }

    void addValue(const Value &value, quint64 runLength)
    {
        const quint64 base = prepareForAddingValueWithRunLength(runLength);
        m_values->insert(qint64(base), value);
    }
    // The base index and stored value of the run that holds \a index, or false.
    bool runAtIndex(quint64 index, qint64 *base, Value *value) const
    {
        *base = baseIndexForIndex(index);
        if (*base == Platform::NotFound)
            return false;
        const Value *stored = m_values->find(*base);
        if (!stored)
            return false;
        *value = *stored;
        return true;
    }

    const VKTIntegerMapTableBase &valueMap() const override { return *m_values; }
    QByteArray dataForValuesByBaseIndex() const override { return m_values->data(); }
    bool setValuesByBaseIndexWithData(const QByteArray &data, Platform::Error *error) override
    {
        std::shared_ptr<Map> values = Map::fromData(data, error);
        if (!values)
            return false;
        m_values = std::move(values);
        return true;
    }

private:
    std::shared_ptr<Map> m_values;
};

class VKTIntegerRLEArray : public VKTTypedRLEArray<qint64>
{
public:
    static std::shared_ptr<VKTIntegerRLEArray> integerRLEArray();
    std::shared_ptr<VKTIntegerRLEArray> copy() const;

    // Refuses NotFound as a value (a hard assertion), as the value map does.
    void addInteger(qint64 integer, quint64 runLength) { addValue(integer, runLength); }
    // NotFound where no run answers.
    qint64 integerAtIndex(quint64 index) const;

    QString classNameForKeyedArchiver() const override;
    static Platform::CodingPtr decodeWithCoder(Platform::KeyedUnarchiver &coder);

protected:
    QString descriptionForValueAtBaseIndex(qint64 baseIndex) const override;
};

class VKTRangeRLEArray : public VKTTypedRLEArray<Platform::Range>
{
public:
    static std::shared_ptr<VKTRangeRLEArray> rangeRLEArray();
    std::shared_ptr<VKTRangeRLEArray> copy() const;

    void addRange(Platform::Range range, quint64 runLength) { addValue(range, runLength); }
    // (NotFound, 0) where no run answers.
    Platform::Range rangeAtIndex(quint64 index) const;
    // Each run in order: its first range, its length and its base index; set *stop to end.
    void enumerateBaseRangesUsingBlock(
        const std::function<void(Platform::Range range, quint64 runLength, quint64 baseIndex,
                                 bool *stop)> &block) const;

    QString classNameForKeyedArchiver() const override;
    static Platform::CodingPtr decodeWithCoder(Platform::KeyedUnarchiver &coder);

protected:
    QString descriptionForValueAtBaseIndex(qint64 baseIndex) const override;
};

class VKTEncodedDOMRangeRLEArray : public VKTTypedRLEArray<VKTEncodedDOMRange>
{
public:
    static std::shared_ptr<VKTEncodedDOMRangeRLEArray> encodedDOMRangeRLEArray();
    std::shared_ptr<VKTEncodedDOMRangeRLEArray> copy() const;

    void addEncodedDOMRange(VKTEncodedDOMRange range, quint64 runLength)
    {
        addValue(range, runLength);
    }
    // The none range where no run answers.
    VKTEncodedDOMRange encodedDOMRangeAtIndex(quint64 index) const;

    QString classNameForKeyedArchiver() const override;
    static Platform::CodingPtr decodeWithCoder(Platform::KeyedUnarchiver &coder);

protected:
    QString descriptionForValueAtBaseIndex(qint64 baseIndex) const override;
};
