/*
 * Combines up to four variants into one value that can be hashed and compared. The constructor
 * checks that a position is set and computes the hash once, which holds because nothing changes
 * the positions later. Lookup uses that stored hash, and isEqual() then decides position by
 * position.
 */
#include "Common/VKTTupleKey.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Numbers.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/Text/StringFormat.h"

namespace {

// An empty position contributes 0. An object hashes by its identity, as it compares: by type
// alone, every key of the same kinds of objects would land in one bucket.
std::size_t hashOf(const QVariant &value)
{
    if (!value.isValid())
        return 0;
    // Has to come before the general hash, which would otherwise take objects too.
    if (Platform::Object *object = Platform::objectFromVariant(value))
        return qHash(object);
    return Platform::Numbers::hash(value);
}

} // namespace

VKTTupleKey::VKTTupleKey(const QVariant &object1, const QVariant &object2, const QVariant &object3,
                         const QVariant &object4)
    : m_objects { object1, object2, object3, object4 }
{
    TAVREL_ASSERT(object1.isValid() || object2.isValid() || object3.isValid() || object4.isValid(),
                  Platform::invalidParameterMessage("object1 || object2 || object3 || object4"));
    // An empty position leaves the hash as it is, and two equal values cancel out: a key of (a, a)
    // hashes to 0, like any other such pair, and only isEqual() tells them apart.
    for (const QVariant &object : m_objects)
        m_hash ^= hashOf(object);
}

VKTTupleKey VKTTupleKey::keyWithObject(const QVariant &object)
{
    return VKTTupleKey(object);
}

VKTTupleKey VKTTupleKey::keyWithObject1(const QVariant &object1, const QVariant &object2,
                                        const QVariant &object3, const QVariant &object4)
{
    return VKTTupleKey(object1, object2, object3, object4);
}

bool VKTTupleKey::isEqual(const VKTTupleKey &other) const
{
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        const QVariant &a = m_objects[i];
        const QVariant &b = other.m_objects[i];
        // Two empty positions match, an empty and a set one never do, and values are compared only
        // when both are set.
        if (a.isValid() != b.isValid() || (a.isValid() && !Platform::Numbers::equal(a, b)))
            return false;
    }
    return true;
}

QString VKTTupleKey::description() const
{
    QString out = QStringLiteral("VKTTupleKey{");
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        if (!m_objects[i].isValid())
            continue;
        out += Platform::stringWithFormat(i == 0 ? QStringLiteral("object%d=%@")
                                                 : QStringLiteral(", object%d=%@"),
                                          { int(i + 1), m_objects[i] });
    }
    return out + u'}';
}
