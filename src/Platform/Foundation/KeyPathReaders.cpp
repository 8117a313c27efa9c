#include "Platform/Foundation/KeyPathReaders.h"

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/ObjectClass.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

namespace Platform {

namespace {

struct Entry
{
    const ObjectClass *objectClass;
    QString key;
    PathKeyReader reader;
};

// Readers look up without a lock: registering publishes a new list with the entry added, and
// every list published stays alive for the run, so a reader handed out stays valid and a lookup
// running beside a registration reads the list before or after it.
struct Registry
{
    std::mutex mutex; // serializes registrations
    std::deque<std::vector<Entry>> published;
    std::atomic<const std::vector<Entry> *> current { nullptr };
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
    std::vector<Entry> entries;
    if (const std::vector<Entry> *current = r.current.load(std::memory_order_relaxed))
        entries = *current;
    entries.push_back({ &objectClass, key, std::move(reader) });
    r.published.push_back(std::move(entries));
    r.current.store(&r.published.back(), std::memory_order_release);
}

const PathKeyReader *pathKeyReader(const Object &object, const QString &key)
{
    // Most processes register nothing, and most paths meet no registered key: one load and a
    // comparison of keys per registration.
    const std::vector<Entry> *entries = registry().current.load(std::memory_order_acquire);
    if (!entries)
        return nullptr;
    for (const Entry &entry : *entries) {
        if (entry.key == key && object.objectClass().isKindOf(*entry.objectClass))
            return &entry.reader;
    }
    return nullptr;
}

} // namespace Platform
