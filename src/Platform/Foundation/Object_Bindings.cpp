/*
 * Ties a key of one object to a key path of another, in both directions. bind() enters a Binding
 * in the owner's table and starts it; changes of the target then arrive in
 * observeValueForKeyPath() and apply() writes them to the owner, while pushBindingValue() carries
 * a value back to the target. The mutex in ObjectPrivate guards the table, but bindings are
 * started, pushed and stopped outside it, because those calls run setters and observers that may
 * need the same table. A shared pointer taken under the lock keeps the binding alive during such a
 * call.
 */
#include "Platform/Foundation/Object.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/BindingOptions.h"
#include "Platform/Foundation/DestructionConnection.h"
#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/Foundation/Object_p.h"
#include "Platform/Foundation/ValueTransformer.h"

namespace Platform {

// One binding of an owner's key to a target's key path. Owned by the owner's binding table;
// observes the target and watches its destruction, after which it unbinds itself.
class Binding final : public KeyValueObserver
{
public:
    Binding(Object *owner, const QString &name, Object *target, const QString &keyPath,
            const QVariantMap &options)
        : m_owner(owner)
        , m_name(name)
        , m_target(target)
        , m_keyPath(keyPath)
        , m_options(options)
    {
        // A transformer given directly wins over one given by name; the name is looked up only
        // when the first option is absent.
        if (options.contains(ValueTransformerBindingOption)) {
            m_transformer
                = options.value(ValueTransformerBindingOption).value<ValueTransformerPtr>();
        } else if (options.contains(ValueTransformerNameBindingOption)) {
            const QString transformerName
                = options.value(ValueTransformerNameBindingOption).toString();
            m_transformer = ValueTransformer::valueTransformerForName(transformerName);
            TAVREL_ASSERT(
                m_transformer,
                QStringLiteral("Cannot find value transformer with name %1").arg(transformerName));
        }
    }

    ~Binding() override { stop(); }

    void start()
    {
        m_targetWatch = m_target->onDestruction([this](Object *) {
            // The target's observations are torn down with it; only forget the binding. This
            // destroys the binding, so it is the last thing the callback does.
            m_target = nullptr;
            m_owner->unbind(m_name);
        });
        // The Initial option delivers the current value during this call, so the owner's key is
        // already set when bind() returns. The context is null here and must be null in stop()
        // too, since removal matches observer, key path and context.
        m_target->addObserver(this, m_keyPath,
                              KeyValueObservingOptionInitial | KeyValueObservingOptionNew, nullptr);
    }

    // Can run twice, once from unbind() or destroyBindings() and again from the destructor. The
    // first run sets m_target to null, so the observer is not removed a second time, which would
    // fail the assertion for an unregistered observer.
    void stop()
    {
        m_targetWatch.cancel();
        if (Object *target = std::exchange(m_target, nullptr))
            target->removeObserver(this, m_keyPath, nullptr);
    }

    void observeValueForKeyPath(const QString &, Object *, const KeyValueChangeRecord &change,
                                void *) override
    {
        // While push() is writing to the target, the target's own notification comes back here.
        // Ignoring it keeps the pushed value from being transformed and set on the owner again.
        if (!m_pushing)
            apply(change.newValue());
    }

    // Returns true only when the value was handed to the target. A stopped binding, a selection
    // marker, a one-way transformer and a value the transformer refuses all give false and leave
    // the target as it was.
    bool push(const QVariant &value)
    {
        if (!m_target || isBindingMarker(value))
            return false;
        QVariant modelValue = value;
        if (m_transformer) {
            if (!m_transformer->allowsReverseTransformation())
                return false;
            try {
                modelValue = m_transformer->reverseTransformedValue(value);
            } catch (const InternalInconsistency &refused) {
                TAVREL_SOFT_ASSERT_MSG(false, refused.reason(), return false);
            }
        }
        // Sets the flag on construction and clears it in the destructor, so it is also cleared
        // when the setter below throws. Otherwise the binding would ignore all later changes of
        // the target.
        struct Pushing
        {
            bool &flag;
            ~Pushing() { flag = false; }
        } pushing { m_pushing = true };
        m_target->setValueForKeyPath(m_keyPath, modelValue);
        return true;
    }

    QVariantMap info() const
    {
        return { { ObservedObjectKey, objectVariant(m_target) },
                 { ObservedKeyPathKey, m_keyPath },
                 { OptionsKey, m_options } };
    }

private:
    void apply(const QVariant &modelValue)
    {
        QVariant value = modelValue;
        if (isBindingMarker(value)) {
            // Indexed by the number of the marker, so the order must match the enum:
            // MultipleValues is 0, NoSelection 1, NotApplicable 2. A marker without a placeholder
            // option reaches the owner unchanged, and no marker goes through the transformer.
            static const QString placeholders[]
                = { MultipleValuesPlaceholderBindingOption, NoSelectionPlaceholderBindingOption,
                    NotApplicablePlaceholderBindingOption };
            const QString &option = placeholders[int(bindingMarker(value))];
            if (m_options.contains(option))
                value = m_options.value(option);
        } else {
            if (m_transformer)
                value = transformed(value);
            // Checked after the transformer has run, so the placeholder also replaces a value that
            // the transformer turned into nil.
            if (isNil(value) && m_options.contains(NullPlaceholderBindingOption))
                value = m_options.value(NullPlaceholderBindingOption);
        }
        m_owner->setValueForKey(m_name, value);
    }

    // A transformer refuses a value of a class it does not know (a wrongly bound layout). Raised
    // inside a change notification, that would cross the event loop: it is reported, and the
    // bound key gets an empty text.
    QVariant transformed(const QVariant &value) const
    {
        try {
            return m_transformer->transformedValue(value);
        } catch (const InternalInconsistency &refused) {
            TAVREL_SOFT_ASSERT_MSG(false, refused.reason(), return QString());
        }
        return QString();
    }

    Object *m_owner;
    QString m_name;
    Object *m_target;
    QString m_keyPath;
    QVariantMap m_options;
    ValueTransformerPtr m_transformer;
    DestructionConnection m_targetWatch;
    bool m_pushing = false;
};

void Object::bind(const QString &binding, Object *target, const QString &keyPath,
                  const QVariantMap &options)
{
    TAVREL_PARAMETER_ASSERT(!binding.isEmpty());
    TAVREL_PARAMETER_ASSERT(target != nullptr);
    TAVREL_PARAMETER_ASSERT(!keyPath.isEmpty());
    // A name has at most one binding. The earlier one must be stopped here, as inserting over it
    // would drop it without this orderly stop.
    unbind(binding);
    auto made = std::make_shared<Binding>(this, binding, target, keyPath, options);
    {
        // Entered in the table before start(), because start() already sets the owner's key, and
        // code run by that setter can then find or remove the binding by name.
        ObjectPrivate &p = d();
        std::lock_guard lock(p.mutex);
        p.bindings.insert(binding, made);
    }
    made->start();
}

void Object::unbind(const QString &binding)
{
    ObjectPrivate *p = dIfAny();
    if (!p)
        return;
    std::shared_ptr<Binding> removed;
    {
        std::lock_guard lock(p->mutex);
        // Gives a null pointer for an unknown name, so unbinding a name that was never bound does
        // nothing.
        removed = p->bindings.take(binding);
    }
    // Stopped and released outside the lock.
    if (removed)
        removed->stop();
}

QVariantMap Object::infoForBinding(const QString &binding) const
{
    ObjectPrivate *p = dIfAny();
    if (!p)
        return {};
    std::shared_ptr<Binding> found;
    {
        std::lock_guard lock(p->mutex);
        found = p->bindings.value(binding);
    }
    return found ? found->info() : QVariantMap();
}

QStringList Object::bindings() const
{
    ObjectPrivate *p = dIfAny();
    if (!p)
        return {};
    std::lock_guard lock(p->mutex);
    return p->bindings.keys();
}

bool Object::pushBindingValue(const QString &binding, const QVariant &value)
{
    ObjectPrivate *p = dIfAny();
    if (!p)
        return false;
    std::shared_ptr<Binding> found;
    {
        std::lock_guard lock(p->mutex);
        found = p->bindings.value(binding);
    }
    return found && found->push(value);
}

void Object::destroyBindings()
{
    ObjectPrivate *p = dIfAny();
    if (!p)
        return;
    // Swapping the whole table out leaves the object without bindings before the first one is
    // stopped, and the loop is not disturbed if a stop leads back to the table.
    QHash<QString, std::shared_ptr<Binding>> bindings;
    {
        std::lock_guard lock(p->mutex);
        bindings.swap(p->bindings);
    }
    for (const auto &binding : std::as_const(bindings))
        binding->stop();
}

} // namespace Platform
