#include "WordFrequencies/VKTProjectStopLists.h"

#include "Platform/Foundation/Assertions.h"
#include "WordFrequencies/VKTStopList.h"

#include <QList>

#include <mutex>

namespace {

struct ProjectStopListEntry
{
    std::weak_ptr<const void> owner;
    std::shared_ptr<const VKTStopList> list;
};

std::mutex &projectStopListsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Every entry of a living controller; entries of controllers that went away are dropped on the
// next look-up. Owners compare by their control block, which outlives the controller as long
// as the weak pointer holds it, so a new controller at the same address is never taken for an
// old one.
QList<ProjectStopListEntry> &projectStopListEntries()
{
    static QList<ProjectStopListEntry> entries;
    return entries;
}

ProjectStopListEntry *projectStopListEntry(const std::shared_ptr<const void> &owner)
{
    QList<ProjectStopListEntry> &entries = projectStopListEntries();
    entries.removeIf([](const ProjectStopListEntry &entry) { return entry.owner.expired(); });
    for (ProjectStopListEntry &entry : entries) {
        if (!entry.owner.owner_before(owner) && !owner.owner_before(entry.owner))
            return &entry;
    }
    return nullptr;
}

} // namespace

std::shared_ptr<const VKTStopList>
VKTProjectStopLists::stopList(const std::shared_ptr<const void> &owner, const QUrl &fileURL)
{
    TAVREL_PARAMETER_ASSERT(owner);
    const std::lock_guard lock(projectStopListsMutex());
    if (ProjectStopListEntry *entry = projectStopListEntry(owner))
        return entry->list;
    auto list = std::make_shared<const VKTStopList>(fileURL);
    projectStopListEntries().append({ owner, list });
    return list;
}

bool VKTProjectStopLists::replaceStopList(const std::shared_ptr<const void> &owner,
                                          std::shared_ptr<const VKTStopList> list,
                                          const QUrl &fileURL, Platform::Error *error)
{
    TAVREL_PARAMETER_ASSERT(owner);
    TAVREL_PARAMETER_ASSERT(list);
    {
        const std::lock_guard lock(projectStopListsMutex());
        if (ProjectStopListEntry *entry = projectStopListEntry(owner))
            entry->list = list;
        else
            projectStopListEntries().append({ owner, list });
    }
    return list->storePropertyListToURL(fileURL, error);
}
