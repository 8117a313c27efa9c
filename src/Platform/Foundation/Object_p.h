#pragma once

// Internal to the Object implementation files (Object*.cpp): the lazily made private part and
// the nodes of the observation trees.

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/WeakRef.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Platform {

class Binding;
class KeyValueObserver;

struct DestructionEntry
{
    std::mutex mutex;
    std::function<void(Object *)> callback;
    bool cancelled = false;
    bool fired = false;
};

// One change as it travels up an observation tree.
struct ChangeInfo
{
    KeyValueChange kind = KeyValueChange::Setting;
    std::optional<IndexSet> indexes;
    // Set mutations carry their elements, computed when the change was announced.
    std::optional<QVariantList> oldObjects;
    std::optional<QVariantList> newObjects;
};

// A node of an observation tree: the registration at its root, path watches below it.
class ChangeNode : public std::enable_shared_from_this<ChangeNode>
{
public:
    // How a node relates to its parent.
    enum class Role {
        Child, // watches the rest of the parent's path on the parent's value
        Dependency, // watches a key path that the parent's key depends on
    };

    virtual ~ChangeNode();
    virtual void nodeWillChange(Role role, const ChangeInfo &change) = 0;
    virtual void nodeDidChange(Role role, const ChangeInfo &change) = 0;
};

// Watches one key of one object, the dependencies of that key, and the rest of the key path on
// the key's value (each element of a to-many value). Listens in the object's listener table.
class PathWatch final : public ChangeNode
{
public:
    PathWatch(Object *object, const QString &keyPath, std::weak_ptr<ChangeNode> parent, Role role);
    ~PathWatch() override;

    // Pairs of (object, key) being expanded, against cycles of dependent keys.
    using Chain = QList<std::pair<const Object *, QString>>;
    void attach(Chain &chain);
    void detach();

    // From the object's listener table.
    void ownWillChange(const ChangeInfo &change);
    void ownDidChange(const ChangeInfo &change);

    void nodeWillChange(Role role, const ChangeInfo &change) override;
    void nodeDidChange(Role role, const ChangeInfo &change) override;

    bool isActive() const { return m_active; }
    // Called by ~Object of the watched object: forget it.
    void objectDestroyed()
    {
        m_object = nullptr;
        m_active = false;
    }

private:
    ChangeInfo normalized(std::optional<Role> from, const ChangeInfo &change) const;
    void forwardWill(const ChangeInfo &change);
    void forwardDid(const ChangeInfo &change);
    void rebuildChildren();
    void detachChildren();

    Object *m_object;
    QString m_key;
    QString m_rest;
    std::weak_ptr<ChangeNode> m_parent;
    Role m_role;
    bool m_active = false;
    bool m_childrenFromCollection = false;
    bool m_answeredByObject = false; // the object answers m_key.m_rest itself
    int m_outstanding = 0; // wills forwarded whose dids are not yet forwarded
    std::vector<std::shared_ptr<PathWatch>> m_dependencies;
    std::vector<std::shared_ptr<PathWatch>> m_children;
};

// One addObserver() registration: turns the changes of its tree into change records.
class Registration final : public ChangeNode
{
public:
    Registration(Object *object, KeyValueObserver *observer, const QString &keyPath,
                 KeyValueObservingOptions options, void *context);

    void start();
    void stop();

    void nodeWillChange(Role role, const ChangeInfo &change) override;
    void nodeDidChange(Role role, const ChangeInfo &change) override;

    KeyValueObserver *observer() const { return m_observer; }
    const QString &keyPath() const { return m_keyPath; }
    void *context() const { return m_context; }
    bool isActive() const { return m_active; }
    void objectDestroyed() { m_active = false; }

private:
    QVariant currentValue() const;
    std::optional<QVariant> changedValue(const ChangeInfo &change, bool before) const;
    void deliver(const KeyValueChangeRecord &record);

    Object *m_object;
    KeyValueObserver *m_observer;
    QString m_keyPath;
    KeyValueObservingOptions m_options;
    void *m_context;
    bool m_singleKey;
    bool m_active = false;
    std::shared_ptr<PathWatch> m_watch;
    int m_depth = 0;
    ChangeInfo m_pending;
    std::optional<QVariant> m_old;
    // The whole value before a pending to-many change, for when the change turns into a setting.
    std::optional<QVariant> m_oldWhole;
};

// An object's associated values: a short list searched in order while it holds a few (the
// objects that hold any are many, a project's every quotation with its terms, and a hash's
// first block is a couple of kilobytes), a hash once it holds more (an object observed under
// many contexts).
class AssociatedValues
{
public:
    QVariant value(const void *key) const;
    // Sets the value of \a key, or removes it for an invalid \a value; answers the previous
    // value, for the caller to release outside its lock.
    QVariant exchange(const void *key, const QVariant &value);
    void swap(AssociatedValues &other) noexcept
    {
        m_few.swap(other.m_few);
        m_many.swap(other.m_many);
    }
    void clear()
    {
        m_few.clear();
        m_many.reset();
    }

private:
    static constexpr size_t mostInList = 8;
    std::vector<std::pair<const void *, QVariant>> m_few;
    std::unique_ptr<QHash<const void *, QVariant>> m_many;
};

struct ObjectPrivate
{
    explicit ObjectPrivate(Object *object)
        : q(object)
    { }

    void addListener(const QString &key, const std::shared_ptr<PathWatch> &watch);
    void removeListener(const QString &key, const PathWatch *watch);
    QList<std::shared_ptr<PathWatch>> listenersForKey(const QString &key) const;
    bool hasListenersForKey(const QString &key) const;

    Object *const q;
    mutable std::mutex mutex; // guards every member below; never held while calling out
    ObjectLifetimePtr lifetime;
    AssociatedValues associated;
    std::vector<std::shared_ptr<DestructionEntry>> destructionEntries;
    // Per observed key. A list searched in order rather than a hash: an object has few observed
    // keys, and comparing keys (lengths first) is cheaper than hashing one on every change.
    struct KeyListeners
    {
        QString key;
        QList<std::shared_ptr<PathWatch>> watches;
    };
    QList<KeyListeners> listeners;
    std::atomic<int> listenerCount { 0 };
    QList<std::shared_ptr<Registration>> registrations;
    QHash<QString, std::shared_ptr<Binding>> bindings;
    // Set mutations between their will and did, innermost last.
    QList<std::pair<QString, ChangeInfo>> pendingSetMutations;
};

// Splits "a.b.c" into "a" and "b.c" (the rest empty for a single key).
std::pair<QString, QString> splitKeyPath(const QString &keyPath);

} // namespace Platform
