#include "Query/VKTResultIDs.h"

#include <algorithm>
#include <iterator>

namespace {

struct Less
{
    bool operator()(const Platform::ObjectID &a, const Platform::ObjectID &b) const
    {
        return VKTResultIDs::lessThan(a, b);
    }
};

} // namespace

bool VKTResultIDs::lessThan(const Platform::ObjectID &a, const Platform::ObjectID &b)
{
    if (a.key() != b.key())
        return a.key() < b.key();
    // Keys are unique within one store; IDs of other stores (or the null ID) order by store.
    if (a.isNull() || b.isNull())
        return a.isNull() && !b.isNull();
    const QUuid *sa = &a.storeUUID();
    const QUuid *sb = &b.storeUUID();
    if (sa != sb)
        return *sa < *sb;
    return a < b;
}

VKTResultIDs VKTResultIDs::empty()
{
    static const auto none = std::make_shared<const Vector>();
    return VKTResultIDs(none);
}

VKTResultIDs VKTResultIDs::fromVector(Vector ids)
{
    std::sort(ids.begin(), ids.end(), Less());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return VKTResultIDs(std::make_shared<const Vector>(std::move(ids)));
}

VKTResultIDs VKTResultIDs::fromList(const QList<Platform::ObjectID> &ids)
{
    return fromVector(Vector(ids.begin(), ids.end()));
}

VKTResultIDs VKTResultIDs::fromSet(const QSet<Platform::ObjectID> &ids)
{
    return fromVector(Vector(ids.begin(), ids.end()));
}

VKTResultIDs VKTResultIDs::single(const Platform::ObjectID &id)
{
    return VKTResultIDs(std::make_shared<const Vector>(Vector { id }));
}

const VKTResultIDs::Vector &VKTResultIDs::ids() const
{
    static const Vector none;
    return m_ids ? *m_ids : none;
}

bool VKTResultIDs::contains(const Platform::ObjectID &id) const
{
    const Vector &v = ids();
    auto found = std::lower_bound(v.begin(), v.end(), id, Less());
    return found != v.end() && *found == id;
}

bool VKTResultIDs::intersects(const VKTResultIDs &other) const
{
    const Vector &a = ids();
    const Vector &b = other.ids();
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (lessThan(*i, *j))
            ++i;
        else if (lessThan(*j, *i))
            ++j;
        else
            return true;
    }
    return false;
}

QSet<Platform::ObjectID> VKTResultIDs::toSet() const
{
    const Vector &v = ids();
    return QSet<Platform::ObjectID>(v.begin(), v.end());
}

QList<Platform::ObjectID> VKTResultIDs::toList() const
{
    const Vector &v = ids();
    return QList<Platform::ObjectID>(v.begin(), v.end());
}

VKTResultIDs VKTResultIDs::united(const VKTResultIDs &other) const
{
    if (other.isEmpty())
        return isNull() ? empty() : *this;
    if (isEmpty())
        return other;
    Vector out;
    out.reserve(ids().size() + other.ids().size());
    std::set_union(ids().begin(), ids().end(), other.ids().begin(), other.ids().end(),
                   std::back_inserter(out), Less());
    return VKTResultIDs(std::make_shared<const Vector>(std::move(out)));
}

VKTResultIDs VKTResultIDs::intersected(const VKTResultIDs &other) const
{
    if (isEmpty() || other.isEmpty())
        return empty();
    Vector out;
    out.reserve(std::min(ids().size(), other.ids().size()));
    std::set_intersection(ids().begin(), ids().end(), other.ids().begin(), other.ids().end(),
                          std::back_inserter(out), Less());
    return VKTResultIDs(std::make_shared<const Vector>(std::move(out)));
}

VKTResultIDs VKTResultIDs::subtracted(const VKTResultIDs &other) const
{
    if (isEmpty())
        return empty();
    if (other.isEmpty())
        return *this;
    Vector out;
    out.reserve(ids().size());
    std::set_difference(ids().begin(), ids().end(), other.ids().begin(), other.ids().end(),
                        std::back_inserter(out), Less());
    if (out.size() == ids().size())
        return *this;
    return VKTResultIDs(std::make_shared<const Vector>(std::move(out)));
}

bool VKTResultIDs::operator==(const VKTResultIDs &other) const
{
    if (m_ids == other.m_ids)
        return true;
    if (isNull() != other.isNull())
        return false;
    return ids() == other.ids();
}
