/*
 * Keeps a registry of callbacks by notification name and calls the matching ones on the thread
 * that posts. Each registration is one shared Observer entered in two containers, by token for
 * removal and listing, and by name for posting; the mutex guards both, and they must change
 * together. post() copies the matching pointers under the lock and calls them after releasing it,
 * so a callback may itself add, remove or post without deadlock.
 */
#include "Platform/Foundation/NotificationCenter.h"

#include "Platform/Foundation/Assertions.h"

#include <QHash>
#include <QMutex>

#include <atomic>
#include <map>
#include <vector>

namespace Platform {

namespace {

struct Observer
{
    NotificationCenter::ObserverInfo info;
    // Called without the lock, so posts from two threads may run the same callback at the same
    // time.
    std::function<void(const Notification &)> callback;
    // Tells a post that already holds this observer in its snapshot to skip it; atomic because
    // that post reads it without the lock.
    std::atomic<bool> removed { false };
};

} // namespace

struct NotificationCenter::Private
{
    mutable QMutex mutex;
    // Ordered by token, which is registration order.
    std::map<ObserverToken, std::shared_ptr<Observer>> observers;
    // The same observers by name, each list in registration order: a post only looks at its own.
    QHash<QString, std::vector<std::shared_ptr<Observer>>> byName;
    ObserverToken nextToken = 1;
};

NotificationCenter::NotificationCenter()
    : d(std::make_unique<Private>())
{ }

// Defined here because destroying the unique_ptr needs the complete Private type.
NotificationCenter::~NotificationCenter() = default;

NotificationCenter &NotificationCenter::defaultCenter()
{
    // Leaked on purpose: observers may be removed from destructors of other statics.
    static NotificationCenter *center = new NotificationCenter;
    return *center;
}

NotificationCenter::ObserverToken
NotificationCenter::addObserver(const QString &name, const void *object,
                                std::function<void(const Notification &)> callback,
                                const QString &label)
{
    TAVREL_PARAMETER_ASSERT(!name.isEmpty());
    TAVREL_PARAMETER_ASSERT(callback);
    auto observer = std::make_shared<Observer>();
    observer->info.name = name;
    observer->info.object = object;
    observer->info.label = label;
    observer->callback = std::move(callback);
    // The token is drawn and both containers are filled under one lock, so token order and the
    // order within each name's list agree.
    QMutexLocker locker(&d->mutex);
    observer->info.token = d->nextToken++;
    d->observers.emplace(observer->info.token, observer);
    d->byName[name].push_back(observer);
    return observer->info.token;
}

void NotificationCenter::removeObserver(ObserverToken token)
{
    std::shared_ptr<Observer> observer;
    {
        QMutexLocker locker(&d->mutex);
        auto it = d->observers.find(token);
        if (it == d->observers.end())
            return;
        // Moving the pointer out keeps the observer alive past the locked block. Were it destroyed
        // under the lock, a captured object whose destructor calls removeObserver() would block on
        // the non-recursive mutex.
        observer = std::move(it->second);
        d->observers.erase(it);
        observer->removed.store(true);
        auto named = d->byName.find(observer->info.name);
        if (named != d->byName.end()) {
            std::erase(*named, observer);
            // Dropping the empty list keeps names without observers from piling up in the hash.
            if (named->empty())
                d->byName.erase(named);
        }
    }
    // The callback (and what it captured) is released here, outside the lock, unless a post
    // still holds the observer in its snapshot.
}

void NotificationCenter::post(const Notification &notification)
{
    std::vector<std::shared_ptr<Observer>> matching;
    {
        QMutexLocker locker(&d->mutex);
        const auto named = d->byName.constFind(notification.name);
        if (named == d->byName.cend())
            return;
        for (const auto &observer : *named) {
            if (observer->info.object == nullptr || observer->info.object == notification.object)
                matching.push_back(observer);
        }
    }
    for (const auto &observer : matching) {
        // Checked just before each call, not once for the snapshot: if the first callback removes
        // the second observer, the second is skipped.
        if (!observer->removed.load())
            observer->callback(notification);
    }
}

void NotificationCenter::post(const QString &name, const void *object, const QVariantMap &userInfo)
{
    post(Notification { name, object, userInfo });
}

QList<NotificationCenter::ObserverInfo> NotificationCenter::observers() const
{
    QList<ObserverInfo> result;
    // The lock is held for the whole copy, so the listing shows one consistent state and stays
    // usable after later removals.
    QMutexLocker locker(&d->mutex);
    result.reserve(qsizetype(d->observers.size()));
    for (const auto &entry : d->observers)
        result.append(entry.second->info);
    return result;
}

} // namespace Platform
