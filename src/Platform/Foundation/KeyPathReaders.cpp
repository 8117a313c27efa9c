#include "Platform/Foundation/KeyPathReaders.h"

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/ObjectClass.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace Platform {

namespace {

struct Entry
{
    const ObjectClass *objectClass;
    QString key;
    PathKeyReader reader;
};

// Entries are never removed, so a reader handed out stays valid for the run.
struct Registry
{
    std::mutex mutex;
    std::deque<Entry> entries;
    std::atomic<bool> any { false };
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void registerPathKeyReader(const ObjectClass &objectClass, const QString &key, PathKeyReader reader)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    r.entries.push_back({ &objectClass, key, std::move(reader) });
    r.any.store(true, std::memory_order_release);
}

const PathKeyReader *pathKeyReader(const Object &object, const QString &key)
{
    Registry &r = registry();
    // Most processes register nothing, and most paths meet no registered key: one load.
    if (!r.any.load(std::memory_order_acquire))
        return nullptr;
    std::lock_guard lock(r.mutex);
    for (const Entry &entry : r.entries) {
        if (entry.key == key && object.objectClass().isKindOf(*entry.objectClass))
            return &entry.reader;
    }
    return nullptr;
}

} // namespace Platform
