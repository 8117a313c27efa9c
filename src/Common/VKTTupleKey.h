#pragma once

#include <QHashFunctions>
#include <QString>
#include <QVariant>

#include <array>

/*!
    \brief A hash key made of up to four values, for caches and identity maps keyed by
    combinations.

    An invalid QVariant is an empty position ("nil"); at least one position must be set. The hash
    is the exclusive-or of the positions' hashes, so keys with the same values in other positions
    hash alike but are not equal: equality compares position by position (numbers by value, as
    Platform::Numbers does, so 1 and 1.0 are one key). Immutable; any thread.
*/
class VKTTupleKey
{
public:
    // Hard assertion "Invalid parameter not satisfying: object1 || object2 || object3 ||
    // object4" when no position is set.
    explicit VKTTupleKey(const QVariant &object1, const QVariant &object2 = {},
                         const QVariant &object3 = {}, const QVariant &object4 = {});

    [[nodiscard]] static VKTTupleKey keyWithObject(const QVariant &object);
    [[nodiscard]] static VKTTupleKey keyWithObject1(const QVariant &object1,
                                                    const QVariant &object2,
                                                    const QVariant &object3 = {},
                                                    const QVariant &object4 = {});

    const QVariant &object1() const { return m_objects[0]; }
    const QVariant &object2() const { return m_objects[1]; }
    const QVariant &object3() const { return m_objects[2]; }
    const QVariant &object4() const { return m_objects[3]; }

    std::size_t hash() const { return m_hash; }
    bool isEqual(const VKTTupleKey &other) const;
    bool operator==(const VKTTupleKey &other) const { return isEqual(other); }

    // "VKTTupleKey{object1=a, object3=c}": "object1=…" for the first position, ", objectN=…"
    // for each other one that is set.
    QString description() const;

private:
    std::array<QVariant, 4> m_objects;
    std::size_t m_hash = 0;
};

inline size_t qHash(const VKTTupleKey &key, size_t seed = 0) noexcept
{
    return QT_PREPEND_NAMESPACE(qHash)(key.hash(), seed);
}
