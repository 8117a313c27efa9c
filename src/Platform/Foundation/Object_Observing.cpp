#include "Platform/Foundation/Object.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/KeyPathReaders.h"
#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/Foundation/Object_p.h"

#include <algorithm>

// How observation works: each registration owns a tree of path watches. A watch listens for one
// key of one object in that object's listener table; it also owns watches for the key paths the
// key depends on, and watches for the rest of the path on the key's current value (one per
// element of a to-many value), rebuilt whenever the key changes. Changes travel up the tree to
// the registration, which counts nested will/did pairs and turns the outermost pair into change
// records. Every callback out of the machinery (getters, observers) runs without a lock held.

namespace Platform {

// --- listener table ---------------------------------------------------------------------------

void ObjectPrivate::addListener(const QString &key, const std::shared_ptr<PathWatch> &watch)
{
    std::lock_guard lock(mutex);
    listenerCount.fetch_add(1, std::memory_order_relaxed);
    for (KeyListeners &entry : listeners) {
        if (entry.key == key) {
            entry.watches.append(watch);
            return;
        }
    }
    listeners.append({ key, { watch } });
}

void ObjectPrivate::removeListener(const QString &key, const PathWatch *watch)
{
    std::lock_guard lock(mutex);
    for (qsizetype i = 0; i < listeners.size(); ++i) {
        if (listeners.at(i).key != key)
            continue;
        QList<std::shared_ptr<PathWatch>> &watches = listeners[i].watches;
        const qsizetype removed
            = watches.removeIf([watch](const std::shared_ptr<PathWatch> &candidate) {
                  return candidate.get() == watch;
              });
        listenerCount.fetch_sub(int(removed), std::memory_order_relaxed);
        if (watches.isEmpty())
            listeners.removeAt(i);
        return;
    }
}

QList<std::shared_ptr<PathWatch>> ObjectPrivate::listenersForKey(const QString &key) const
{
    std::lock_guard lock(mutex);
    for (const KeyListeners &entry : listeners) {
        if (entry.key == key)
            return entry.watches;
    }
    return {};
}

bool ObjectPrivate::hasListenersForKey(const QString &key) const
{
    std::lock_guard lock(mutex);
    return std::any_of(listeners.cbegin(), listeners.cend(),
                       [&key](const KeyListeners &entry) { return entry.key == key; });
}

// --- path watch -------------------------------------------------------------------------------

PathWatch::PathWatch(Object *object, const QString &keyPath, std::weak_ptr<ChangeNode> parent,
                     Role role)
    : m_object(object)
    , m_parent(std::move(parent))
    , m_role(role)
{
    std::tie(m_key, m_rest) = splitKeyPath(keyPath);
}

PathWatch::~PathWatch() = default;

void PathWatch::attach(Chain &chain)
{
    m_active = true;
    auto self = std::static_pointer_cast<PathWatch>(shared_from_this());
    m_object->d().addListener(m_key, self);

    const std::pair<const Object *, QString> link { m_object, m_key };
    if (!chain.contains(link)) {
        chain.append(link);
        const QStringList affecting = m_object->keyPathsForValuesAffectingValueForKey(m_key);
        for (const QString &path : affecting) {
            auto dependency = std::make_shared<PathWatch>(m_object, path, self, Role::Dependency);
            m_dependencies.push_back(dependency);
            dependency->attach(chain);
        }
        chain.removeLast();
    }
    if (!m_rest.isEmpty()) {
        // An object that answers the whole path itself names what the path depends on: that is
        // watched in place of the steps below this key.
        if (const PathKeyReader *reader = pathKeyReader(*m_object, m_key)) {
            m_answeredByObject = true;
            auto dependency = std::make_shared<PathWatch>(
                m_object, reader->observedAs + u'.' + m_rest, self, Role::Dependency);
            m_dependencies.push_back(dependency);
            dependency->attach(chain);
            return;
        }
        rebuildChildren();
    }
}

void PathWatch::detachChildren()
{
    std::vector<std::shared_ptr<PathWatch>> children;
    children.swap(m_children);
    for (const auto &child : children)
        child->detach();
}

void PathWatch::detach()
{
    m_active = false;
    std::vector<std::shared_ptr<PathWatch>> dependencies;
    dependencies.swap(m_dependencies);
    for (const auto &dependency : dependencies)
        dependency->detach();
    detachChildren();
    if (Object *object = std::exchange(m_object, nullptr)) {
        if (ObjectPrivate *p = object->dIfAny())
            p->removeListener(m_key, this);
    }
    // Changes that began here but whose end this watch will no longer hear (its object was
    // replaced in the middle of them) end now, so the registration is not left waiting.
    if (const int outstanding = std::exchange(m_outstanding, 0)) {
        if (auto parent = m_parent.lock()) {
            for (int i = 0; i < outstanding; ++i)
                parent->nodeDidChange(m_role, ChangeInfo());
        }
    }
}

void PathWatch::rebuildChildren()
{
    detachChildren();
    if (!m_object || !m_active || m_answeredByObject)
        return;
    const QVariant value = m_object->valueForKey(m_key);
    auto self = std::static_pointer_cast<PathWatch>(shared_from_this());
    Chain chain;
    const auto watchOn = [&](Object *object) {
        auto child = std::make_shared<PathWatch>(object, m_rest, self, Role::Child);
        m_children.push_back(child);
        child->attach(chain);
    };
    m_childrenFromCollection = ToMany::isToMany(value);
    if (m_childrenFromCollection) {
        // A collection operator applies to the collection itself: nothing to watch on elements.
        if (m_rest.startsWith(u'@'))
            return;
        const QVariantList elements = ToMany::elements(value);
        for (const QVariant &element : elements) {
            if (Object *object = objectFromVariant(element))
                watchOn(object);
        }
    } else if (Object *object = objectFromVariant(value)) {
        watchOn(object);
    }
}

ChangeInfo PathWatch::normalized(std::optional<Role> from, const ChangeInfo &change) const
{
    // A to-many change keeps its kind and indexes only where it is the change of the whole
    // observed path; anywhere else it changes the path's value as a whole.
    bool keepsKind;
    if (!from)
        keepsKind = m_rest.isEmpty();
    else if (*from == Role::Dependency)
        keepsKind = false;
    else
        keepsKind = !m_childrenFromCollection;
    if (keepsKind || change.kind == KeyValueChange::Setting)
        return change;
    return ChangeInfo();
}

// Wills and dids are forwarded in pairs: a did whose will this watch never forwarded (the watch
// was made in the middle of the change) is not passed on.
// A will that throws on its way up (a getter or an observer raised) counts as not forwarded.
void PathWatch::forwardWill(const ChangeInfo &change)
{
    if (auto parent = m_parent.lock()) {
        // Counted before the call: the call may detach this watch, which then ends the change.
        ++m_outstanding;
        try {
            parent->nodeWillChange(m_role, change);
        } catch (...) {
            if (m_outstanding > 0)
                --m_outstanding;
            throw;
        }
    }
}

void PathWatch::forwardDid(const ChangeInfo &change)
{
    if (m_outstanding == 0)
        return;
    --m_outstanding;
    if (auto parent = m_parent.lock())
        parent->nodeDidChange(m_role, change);
}

void PathWatch::ownWillChange(const ChangeInfo &change)
{
    if (!m_active)
        return;
    forwardWill(normalized(std::nullopt, change));
}

void PathWatch::ownDidChange(const ChangeInfo &change)
{
    if (!m_active)
        return;
    if (!m_rest.isEmpty())
        rebuildChildren();
    forwardDid(normalized(std::nullopt, change));
}

void PathWatch::nodeWillChange(Role role, const ChangeInfo &change)
{
    if (!m_active)
        return;
    forwardWill(normalized(role, change));
}

void PathWatch::nodeDidChange(Role role, const ChangeInfo &change)
{
    if (!m_active)
        return;
    if (role == Role::Dependency && !m_rest.isEmpty())
        rebuildChildren();
    forwardDid(normalized(role, change));
}

// --- registration -----------------------------------------------------------------------------

Registration::Registration(Object *object, KeyValueObserver *observer, const QString &keyPath,
                           KeyValueObservingOptions options, void *context)
    : m_object(object)
    , m_observer(observer)
    , m_keyPath(keyPath)
    , m_options(options)
    , m_context(context)
    , m_singleKey(!keyPath.contains(u'.'))
{ }

void Registration::start()
{
    m_active = true;
    m_watch = std::make_shared<PathWatch>(m_object, m_keyPath, shared_from_this(), Role::Child);
    PathWatch::Chain chain;
    m_watch->attach(chain);
}

void Registration::stop()
{
    m_active = false;
    if (auto watch = std::move(m_watch))
        watch->detach();
}

QVariant Registration::currentValue() const
{
    return m_singleKey ? m_object->valueForKey(m_keyPath) : m_object->valueForKeyPath(m_keyPath);
}

// The old value (\a before) or the new value of a change, when the change has one: the whole
// value for a setting, the elements at the indexes for a to-many change (an insertion has no old
// value, a removal no new one), the given elements for a set mutation.
std::optional<QVariant> Registration::changedValue(const ChangeInfo &change, bool before) const
{
    if (const auto &objects = before ? change.oldObjects : change.newObjects)
        return QVariant(*objects);
    const KeyValueChange absentKind = before ? KeyValueChange::Insertion : KeyValueChange::Removal;
    if (change.kind == KeyValueChange::Setting || change.kind == KeyValueChange::None)
        return currentValue();
    if (change.kind == absentKind || !change.indexes)
        return std::nullopt;
    return QVariant(ToMany::elementsAtIndexes(currentValue(), *change.indexes));
}

static KeyValueChangeRecord recordFor(const ChangeInfo &change)
{
    KeyValueChangeRecord record(change.kind);
    if (change.indexes)
        record.setIndexes(*change.indexes);
    return record;
}

void Registration::deliver(const KeyValueChangeRecord &record)
{
    if (m_active)
        m_observer->observeValueForKeyPath(m_keyPath, m_object, record, m_context);
}

void Registration::nodeWillChange(Role, const ChangeInfo &change)
{
    if (!m_active)
        return;
    if (m_depth > 0) {
        ++m_depth;
        // A setting inside a to-many change (an earlier step of the path, or a dependency,
        // changed with it: the ordered-set proxy stores first and then keeps the inverse) means
        // the indexes no longer describe the change of the path's value: the whole value changed.
        if (change.kind == KeyValueChange::Setting && m_pending.kind != KeyValueChange::Setting) {
            m_pending = ChangeInfo();
            if (m_options & KeyValueObservingOptionOld)
                m_old = std::exchange(m_oldWhole, std::nullopt);
        }
        return;
    }
    std::optional<QVariant> old, oldWhole;
    if (m_options & KeyValueObservingOptionOld) {
        old = changedValue(change, true);
        if (change.kind != KeyValueChange::Setting && change.kind != KeyValueChange::None)
            oldWhole = currentValue();
    }
    m_depth = 1;
    m_pending = change;
    m_old = std::move(old);
    m_oldWhole = std::move(oldWhole);
    if (m_options & KeyValueObservingOptionPrior) {
        KeyValueChangeRecord record = recordFor(change);
        record.setPrior(true);
        if (m_old)
            record.setOldValue(*m_old);
        auto keepAlive = shared_from_this();
        try {
            deliver(record);
        } catch (...) {
            // The change does not go on, so its end will not come.
            m_depth = 0;
            throw;
        }
    }
}

void Registration::nodeDidChange(Role, const ChangeInfo &)
{
    if (!m_active || m_depth == 0 || --m_depth > 0)
        return;
    KeyValueChangeRecord record = recordFor(m_pending);
    if (m_old)
        record.setOldValue(*m_old);
    if (m_options & KeyValueObservingOptionNew) {
        if (std::optional<QVariant> value = changedValue(m_pending, false))
            record.setNewValue(*value);
    }
    m_old.reset();
    m_oldWhole.reset();
    auto keepAlive = shared_from_this();
    deliver(record);
}

// --- Object -----------------------------------------------------------------------------------

static void removeRegistration(ObjectPrivate *p, KeyValueObserver *observer, const QString &keyPath,
                               bool anyContext, void *context, const Object *object)
{
    std::shared_ptr<Registration> found;
    if (p) {
        std::lock_guard lock(p->mutex);
        for (qsizetype i = p->registrations.size() - 1; i >= 0; --i) {
            const auto &candidate = p->registrations.at(i);
            if (candidate->observer() == observer && candidate->keyPath() == keyPath
                && (anyContext || candidate->context() == context)) {
                found = candidate;
                p->registrations.removeAt(i);
                break;
            }
        }
    }
    TAVREL_SOFT_ASSERT_MSG(found,
                           QStringLiteral("Cannot remove an observer for the key path \"%1\" from "
                                          "%2 because it is not registered as an observer.")
                               .arg(keyPath, object->description()),
                           return );
    found->stop();
}

void Object::addObserver(KeyValueObserver *observer, const QString &keyPath,
                         KeyValueObservingOptions options, void *context)
{
    TAVREL_PARAMETER_ASSERT(observer != nullptr);
    TAVREL_PARAMETER_ASSERT(!keyPath.isEmpty());
    auto registration = std::make_shared<Registration>(this, observer, keyPath, options, context);
    {
        ObjectPrivate &p = d();
        std::lock_guard lock(p.mutex);
        p.registrations.append(registration);
    }
    try {
        registration->start();
    } catch (...) {
        // A step of the path could not be read: nothing stays registered.
        removeRegistration(dIfAny(), observer, keyPath, false, context, this);
        throw;
    }
    if (options & KeyValueObservingOptionInitial) {
        KeyValueChangeRecord record(KeyValueChange::Setting);
        if (options & KeyValueObservingOptionNew)
            record.setNewValue(valueForKeyPath(keyPath));
        if (registration->isActive())
            observer->observeValueForKeyPath(keyPath, this, record, context);
    }
}

void Object::removeObserver(KeyValueObserver *observer, const QString &keyPath, void *context)
{
    removeRegistration(dIfAny(), observer, keyPath, false, context, this);
}

void Object::removeObserver(KeyValueObserver *observer, const QString &keyPath)
{
    removeRegistration(dIfAny(), observer, keyPath, true, nullptr, this);
}

bool Object::isObservingKey(const QString &key) const
{
    ObjectPrivate *p = dIfAny();
    if (!p || p->listenerCount.load(std::memory_order_relaxed) == 0)
        return false;
    return p->hasListenersForKey(key);
}

// Tells the listeners of \a key (\a phase: PathWatch::ownWillChange or ownDidChange); quick when
// nothing listens to the object.
static void announce(ObjectPrivate *p, const QString &key, const ChangeInfo &change,
                     void (PathWatch::*phase)(const ChangeInfo &))
{
    if (!p || p->listenerCount.load(std::memory_order_relaxed) == 0)
        return;
    const QList<std::shared_ptr<PathWatch>> listeners = p->listenersForKey(key);
    for (const auto &watch : listeners)
        (watch.get()->*phase)(change);
}

static void announceWill(ObjectPrivate *p, const QString &key, const ChangeInfo &change)
{
    announce(p, key, change, &PathWatch::ownWillChange);
}

static void announceDid(ObjectPrivate *p, const QString &key, const ChangeInfo &change)
{
    announce(p, key, change, &PathWatch::ownDidChange);
}

static const ChangeInfo settingChange;

void Object::willChangeValueForKey(const QString &key)
{
    announceWill(dIfAny(), key, settingChange);
}

void Object::didChangeValueForKey(const QString &key)
{
    announceDid(dIfAny(), key, settingChange);
}

static ChangeInfo indexedChange(KeyValueChange kind, const IndexSet &indexes)
{
    ChangeInfo change;
    change.kind = kind;
    if (kind != KeyValueChange::Setting)
        change.indexes = indexes;
    return change;
}

void Object::willChange(KeyValueChange kind, const IndexSet &indexes, const QString &key)
{
    announceWill(dIfAny(), key, indexedChange(kind, indexes));
}

void Object::didChange(KeyValueChange kind, const IndexSet &indexes, const QString &key)
{
    announceDid(dIfAny(), key, indexedChange(kind, indexes));
}

void Object::willChangeValueForKey(const QString &key, KeyValueSetMutation mutation,
                                   const QVariant &objects)
{
    ObjectPrivate *p = dIfAny();
    if (!p || p->listenerCount.load(std::memory_order_relaxed) == 0 || !isObservingKey(key))
        return;
    // The members really added and removed, from the value before the change.
    const QVariantList given = ToMany::elements(objects);
    const bool givenObjects = std::all_of(given.cbegin(), given.cend(), [](const QVariant &e) {
        return objectFromVariant(e) != nullptr;
    });
    // A union or removal of objects asks the owner about each one: no copy of the members.
    const bool byMembership = givenObjects
        && (mutation == KeyValueSetMutation::Union || mutation == KeyValueSetMutation::Minus);
    const QVariantList current = byMembership ? QVariantList() : ToMany::elements(valueForKey(key));
    // The members of \a from that are (\a inOther) or are not among \a other, once each.
    const auto collect = [](const QVariantList &from, const QVariantList &other, bool inOther) {
        QVariantList result;
        for (const QVariant &element : from) {
            if (ToMany::containsElement(other, element) == inOther
                && !ToMany::containsElement(result, element))
                result.append(element);
        }
        return result;
    };
    const auto collectByMembership = [&](bool present) {
        QVariantList result;
        QSet<Object *> taken;
        for (const QVariant &element : given) {
            Object *object = objectFromVariant(element);
            if (setMemberForKeyContains(key, object) == present && !taken.contains(object)) {
                taken.insert(object);
                result.append(element);
            }
        }
        return result;
    };
    ChangeInfo change;
    switch (mutation) {
    case KeyValueSetMutation::Union:
        change.kind = KeyValueChange::Insertion;
        change.newObjects
            = byMembership ? collectByMembership(false) : collect(given, current, false);
        break;
    case KeyValueSetMutation::Minus:
        change.kind = KeyValueChange::Removal;
        change.oldObjects
            = byMembership ? collectByMembership(true) : collect(given, current, true);
        break;
    case KeyValueSetMutation::Intersect:
        change.kind = KeyValueChange::Removal;
        change.oldObjects = collect(current, given, false);
        break;
    case KeyValueSetMutation::Set:
        change.kind = KeyValueChange::Replacement;
        change.oldObjects = collect(current, given, false);
        change.newObjects = collect(given, current, false);
        break;
    }
    {
        std::lock_guard lock(p->mutex);
        p->pendingSetMutations.append({ key, change });
    }
    announceWill(p, key, change);
}

void Object::didChangeValueForKey(const QString &key, KeyValueSetMutation, const QVariant &)
{
    ObjectPrivate *p = dIfAny();
    if (!p)
        return;
    std::optional<ChangeInfo> change;
    {
        std::lock_guard lock(p->mutex);
        for (qsizetype i = p->pendingSetMutations.size() - 1; i >= 0; --i) {
            if (p->pendingSetMutations.at(i).first == key) {
                change = p->pendingSetMutations.takeAt(i).second;
                break;
            }
        }
    }
    // No pending entry: nothing listened when the change began.
    if (change)
        announceDid(p, key, *change);
}

} // namespace Platform
