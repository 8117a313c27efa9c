/*
 * Supplies the pass-through defaults of the base transformer, three built-in transformers and the
 * table that finds transformers by name. The table is built on the first registry call, and its
 * mutex is held for each later read or change. Callers receive shared pointers, so a transformer
 * they hold outlives its removal from the table.
 */
#include "Platform/Foundation/ValueTransformer.h"

#include "Platform/Foundation/ObjectValue.h"

#include <QHash>

#include <mutex>

namespace Platform {

ValueTransformer::~ValueTransformer() = default;

QVariant ValueTransformer::transformedValue(const QVariant &value) const
{
    return value;
}

// Dispatches virtually, so a subclass that overrides only transformedValue() applies the same
// function in both directions. That suits one that is its own inverse, such as negation.
QVariant ValueTransformer::reverseTransformedValue(const QVariant &value) const
{
    return transformedValue(value);
}

bool ValueTransformer::allowsReverseTransformation() const
{
    return true;
}

namespace {

class NegateBooleanTransformer final : public ValueTransformer
{
public:
    QVariant transformedValue(const QVariant &value) const override
    {
        // Nil counts as false, so it turns into true.
        return !(isNil(value) ? false : value.toBool());
    }
};

class IsNilTransformer final : public ValueTransformer
{
public:
    explicit IsNilTransformer(bool nil)
        : m_nil(nil)
    { }
    QVariant transformedValue(const QVariant &value) const override
    {
        return isNil(value) == m_nil;
    }
    bool allowsReverseTransformation() const override { return false; }

private:
    bool m_nil;
};

struct Registry
{
    std::mutex mutex;
    QHash<QString, ValueTransformerPtr> transformers {
        { NegateBooleanTransformerName, std::make_shared<NegateBooleanTransformer>() },
        { IsNilTransformerName, std::make_shared<IsNilTransformer>(true) },
        { IsNotNilTransformerName, std::make_shared<IsNilTransformer>(false) },
    };
};

Registry &transformerRegistry()
{
    static Registry instance;
    return instance;
}

} // namespace

void ValueTransformer::setValueTransformer(const ValueTransformerPtr &transformer,
                                           const QString &name)
{
    Registry &r = transformerRegistry();
    // Declared before the lock so that it is destroyed after the unlock: if this was the last
    // reference, the old transformer's destructor runs without the mutex and may itself use the
    // registry.
    ValueTransformerPtr previous;
    std::lock_guard lock(r.mutex);
    if (transformer)
        previous = std::exchange(r.transformers[name], transformer);
    else
        previous = r.transformers.take(name);
}

ValueTransformerPtr ValueTransformer::valueTransformerForName(const QString &name)
{
    Registry &r = transformerRegistry();
    std::lock_guard lock(r.mutex);
    return r.transformers.value(name);
}

QStringList ValueTransformer::valueTransformerNames()
{
    Registry &r = transformerRegistry();
    std::lock_guard lock(r.mutex);
    return r.transformers.keys();
}

} // namespace Platform
