#pragma once

#include "Platform/Foundation/KeyValueChange.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/Foundation/ObjectValue.h"

#include <QScopeGuard>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

namespace Platform {

class DestructionConnection;
class KeyValueObserver;
class MutableArrayProxy;
class MutableSetProxy;
class ObjectLifetime;
struct ObjectPrivate;
using ObjectLifetimePtr = std::shared_ptr<ObjectLifetime>;

/*!
    Declares a class's key-value description. Put it at the top of every class derived from
    Platform::Object and define `staticObjectClass()` in the .cpp with ObjectClass::Builder.
*/
#define TAVREL_OBJECT(Class, Base)                                                                 \
public:                                                                                            \
    using Superclass = Base;                                                                       \
    static const ::Platform::ObjectClass &staticObjectClass();                                     \
    const ::Platform::ObjectClass &objectClass() const override                                    \
    {                                                                                              \
        return staticObjectClass();                                                                \
    }                                                                                              \
                                                                                                   \
private:

/*!
    \brief The base of every observable non-widget object: key-value coding, key-value
    observing, bindings, associated values, weak references and a destruction signal.

    \section Key-value coding
    valueForKey() and setValueForKey() read and write the properties of the class's ObjectClass
    table; a subclass that stores its values generically overrides valueForKey() and
    setPrimitiveValueForKey() (and may answer keyPathsForValuesAffectingValueForKey() and
    automaticallyNotifiesObserversForKey() per object). Key paths are keys joined by ".": through a
    to-one value the rest of the path is read on that object; through a to-many value on each
    element (a QVariantList of the results, nil results kept as invalid variants). "@count" on a
    to-many value answers its element count. Unknown keys go to valueForUndefinedKey() and
    setValueForUndefinedKey(), nil for a scalar property to setNilValueForKey(); by default all
    three raise Platform::InternalInconsistency.

    \section Key-value observing
    addObserver() registers an observer for a key path with KeyValueObservingOption bits and an
    opaque context. Changes are announced by whoever stores the value:
    setValueForKey() announces automatically (unless automaticallyNotifiesObserversForKey() says
    no), typed setters use changeValueForKey(), and to-many mutations go through the mutable
    proxies or the willChange/didChange pairs with a kind and indexes. Observers of a key path
    hear changes of every step of it; the dependent keys of keyPathsForValuesAffectingValueForKey()
    are announced along with the keys they depend on. A change reaches each observer exactly once,
    however many of the keys it depends on change inside one outermost will/did pair.

    Delivery is synchronous, on the thread that makes the change. Observers may be added and
    removed during delivery: one removed before its turn is not called; one added is first told of
    the next change.

    \note An object is changed from one thread at a time. Observers are not owned; an observer must
    be removed before it is destroyed. Observations of an object that is destroyed end silently;
    the foundation kit's observations cancel themselves from the destruction signal first.

    \code
    class Section : public Platform::Object
    {
        TAVREL_OBJECT(Section, Platform::Object)
    public:
        void setExpanded(bool expanded)
        {
            changeValueForKey(u"expanded"_s, [&] { m_expanded = expanded; });
        }
    private:
        bool m_expanded = false;
    };

    section.addObserver(&observer, u"item.body.bounds"_s,
                        KeyValueObservingOptionNew | KeyValueObservingOptionOld, &context);
    ...
    section.removeObserver(&observer, u"item.body.bounds"_s, &context);
    \endcode

    \section Lifetime
    onDestruction() callbacks run exactly once, in ~Object, after the subclass destructors and
    after weak references read null; the callback gets the object only as an identity. Then the
    associated values are released, outside any lock.
*/
class Object
{
public:
    Object();
    virtual ~Object();

    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;

    using Superclass = Object;
    static const ObjectClass &staticObjectClass();
    virtual const ObjectClass &objectClass() const { return staticObjectClass(); }
    QString className() const { return objectClass().name(); }
    // "<ClassName: 0x...>".
    virtual QString description() const;

    // --- Key-value coding -----------------------------------------------------------------

    virtual QVariant valueForKey(const QString &key) const;
    // Sets the value, announcing the change when the key notifies automatically. A nil value for
    // a scalar property goes to setNilValueForKey().
    virtual void setValueForKey(const QString &key, const QVariant &value);
    // Stores the value without announcing anything (the property table's setter).
    virtual void setPrimitiveValueForKey(const QString &key, const QVariant &value);

    QVariant valueForKeyPath(const QString &keyPath) const;
    void setValueForKeyPath(const QString &keyPath, const QVariant &value);

    virtual QVariant valueForUndefinedKey(const QString &key) const;
    virtual void setValueForUndefinedKey(const QString &key, const QVariant &value);
    virtual void setNilValueForKey(const QString &key);

    // Proxies whose mutations change the to-many property \a key and announce insertions,
    // removals and replacements with their indexes. The ordered-set proxy refuses members that
    // are already present.
    MutableArrayProxy mutableArrayValueForKey(const QString &key);
    MutableArrayProxy mutableOrderedSetValueForKey(const QString &key);
    MutableSetProxy mutableSetValueForKey(const QString &key);

    // The primitive steps of the set proxy on the to-many \a key: membership, the count, and
    // adding members that are absent or removing members that are present, announcing nothing
    // (the proxy announces). Added members come after the others; a removal keeps the rest in
    // their order. By default they read the value and store the whole new one with
    // setPrimitiveValueForKey(); a class that keeps the members itself changes them in place.
    virtual bool setMemberForKeyContains(const QString &key, Object *object) const;
    virtual qsizetype setMemberCountForKey(const QString &key) const;
    virtual void addSetMembersForKey(const QString &key, const ObjectList &objects);
    virtual void removeSetMembersForKey(const QString &key, const ObjectList &objects);

    // --- Key-value observing --------------------------------------------------------------

    virtual QStringList keyPathsForValuesAffectingValueForKey(const QString &key) const;
    virtual bool automaticallyNotifiesObserversForKey(const QString &key) const;

    void addObserver(KeyValueObserver *observer, const QString &keyPath,
                     KeyValueObservingOptions options, void *context);
    // Removes the most recent registration of \a observer for \a keyPath with \a context (any
    // context in the two-argument form). Removing one that is not registered is a soft assertion.
    void removeObserver(KeyValueObserver *observer, const QString &keyPath, void *context);
    void removeObserver(KeyValueObserver *observer, const QString &keyPath);
    // True while any observation (of this object or through it) listens to \a key.
    bool isObservingKey(const QString &key) const;

    void willChangeValueForKey(const QString &key);
    void didChangeValueForKey(const QString &key);
    // To-many changes: \a indexes are the positions of the inserted elements (after the change),
    // of the removed ones (before it) or of the replaced ones.
    void willChange(KeyValueChange kind, const IndexSet &indexes, const QString &key);
    void didChange(KeyValueChange kind, const IndexSet &indexes, const QString &key);
    // Set mutations; \a objects as the mutation is given them (a QVariantList or an ObjectSet).
    void willChangeValueForKey(const QString &key, KeyValueSetMutation mutation,
                               const QVariant &objects);
    void didChangeValueForKey(const QString &key, KeyValueSetMutation mutation,
                              const QVariant &objects);

    // Runs \a store between will- and didChangeValueForKey(key) when the key notifies
    // automatically, else just runs it. Typed setters are written with it.
    template<class F> void changeValueForKey(const QString &key, F &&store)
    {
        if (!automaticallyNotifiesObserversForKey(key)) {
            store();
            return;
        }
        willChangeValueForKey(key);
        // The did-change is announced also when storing throws, so that no observer is left
        // waiting for the end of a change.
        const auto didChange = qScopeGuard([&] { didChangeValueForKey(key); });
        store();
    }

    // --- Bindings -------------------------------------------------------------------------

    // Keeps this object's value for the key \a binding equal to \a target's value for
    // \a keyPath (set at once and after every change). Options (BindingOptions.h): a value
    // transformer by name or instance, a placeholder for nil and for each marker; other keys are
    // kept for infoForBinding(). A binding of the same name is replaced. The binding ends by
    // itself when either object is destroyed.
    void bind(const QString &binding, Object *target, const QString &keyPath,
              const QVariantMap &options = {});
    void unbind(const QString &binding);
    // "NSObservedObject" (the target), "NSObservedKeyPath" and "NSOptions", or empty.
    QVariantMap infoForBinding(const QString &binding) const;
    QStringList bindings() const;
    // Writes \a value back to the bound target's key path (reverse-transformed when a reversible
    // transformer is set; markers are not written). The way a bound object that edits its own
    // value (a control, an expandable header) passes the edit to the model. Returns false when
    // \a binding is not bound or the value cannot be reverse-transformed.
    bool pushBindingValue(const QString &binding, const QVariant &value);

    // --- Associated values, lifetime ------------------------------------------------------

    // Stores \a value (strong; a shared_ptr in a QVariant is a strong reference) under the
    // opaque \a key; an invalid value removes the entry. Each single store and load is atomic.
    // Values are released when this object is destroyed; storing one never keeps the owner
    // alive unless the value itself owns the owner.
    void setAssociatedValue(const void *key, const QVariant &value);
    QVariant associatedValue(const void *key) const;

    // \a callback runs once during destruction (see above). The connection cancels it.
    [[nodiscard]] DestructionConnection onDestruction(std::function<void(Object *)> callback);

    // The shared lifetime record that weak references use (made on first call).
    ObjectLifetimePtr lifetime() const;

private:
    friend class MutableArrayProxy;
    friend class MutableSetProxy;
    friend class PathWatch;
    friend struct ObjectPrivate;

    ObjectPrivate &d() const;
    void destroyBindings();
    ObjectPrivate *dIfAny() const { return m_d.load(std::memory_order_acquire); }

    // Lazily made: an object that is never observed, bound or watched carries one null pointer.
    mutable std::atomic<ObjectPrivate *> m_d { nullptr };
};

} // namespace Platform
