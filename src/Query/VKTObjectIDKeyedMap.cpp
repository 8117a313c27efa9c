#include "Query/VKTObjectIDKeyedMap.h"

#include <algorithm>

namespace {

// An array reaches a key when its tree holds (or the map reserved) at least a quarter as many
// IDs, and always the first keys: it takes no more than four slots per ID.
constexpr std::size_t VKTObjectIDKeyIndexMargin = 4096;

} // namespace

qint32 *VKTObjectIDKeyIndex::arrayPlace(Table &table, const Platform::ObjectID &id)
{
    const qint64 key = id.key();
    if (key < 0)
        return nullptr;
    const std::size_t slot = std::size_t(key);
    if (slot < table.places.size())
        return &table.places[slot];
    if (slot >= 4 * std::max(table.count, m_expected) + VKTObjectIDKeyIndexMargin)
        return nullptr;
    const std::size_t reached = table.places.size();
    table.places.resize(std::max(slot + 1, 2 * reached), None);
    // The places kept in the hash for keys the array reaches now move into it.
    if (!m_sparse.isEmpty())
        for (auto it = m_sparse.begin(); it != m_sparse.end();) {
            const Platform::ObjectID &held = it.key();
            if (held.treeIdentity() == table.tree && &held.storeUUID() == table.store
                && held.key() >= qint64(reached) && std::size_t(held.key()) < table.places.size()) {
                table.places[std::size_t(held.key())] = it.value();
                it = m_sparse.erase(it);
            } else {
                ++it;
            }
        }
    return &table.places[slot];
}

void VKTObjectIDKeyIndex::insert(const Platform::ObjectID &id, qint32 place)
{
    Table *table = tableFor(id);
    if (!table && id.treeIdentity()) {
        m_tables.push_back(Table { &id.storeUUID(), id.treeIdentity(), {}, 0 });
        table = &m_tables.back();
    }
    if (table) {
        ++table->count;
        if (qint32 *slot = arrayPlace(*table, id)) {
            *slot = place;
            return;
        }
    }
    m_sparse.insert(id, place);
}

void VKTObjectIDKeyIndex::move(const Platform::ObjectID &id, qint32 place)
{
    if (Table *table = tableFor(id)) {
        const qint64 key = id.key();
        if (key >= 0 && quint64(key) < table->places.size()) {
            table->places[std::size_t(key)] = place;
            return;
        }
    }
    m_sparse.insert(id, place);
}

void VKTObjectIDKeyIndex::remove(const Platform::ObjectID &id)
{
    if (Table *table = tableFor(id)) {
        --table->count;
        const qint64 key = id.key();
        if (key >= 0 && quint64(key) < table->places.size()) {
            table->places[std::size_t(key)] = None;
            return;
        }
    }
    m_sparse.remove(id);
}

void VKTObjectIDKeyIndex::clear()
{
    m_tables.clear();
    m_sparse.clear();
    m_expected = 0;
}
