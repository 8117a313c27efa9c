/*
 * Times a fixed batch of attribute changes on one key-value observable object, with and without an
 * observer attached. The benchmarks share one driver, observedChanges(), and differ in the key
 * path, the options and the setter they hand it. The driver registers the observer before the
 * timed loop and removes it afterwards. A change of the stored name also reaches an observer of
 * displayName, because the class description declares that dependency.
 */
#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/Foundation/Object.h"

#include <benchmark/benchmark.h>

// Attribute changes with observer delivery: the path every model change and every view update
// takes. Goal: 100,000 observed changes well under 50 ms.

namespace {

using namespace Qt::StringLiterals;

class Attributes : public Platform::Object
{
    TAVREL_OBJECT(Attributes, Platform::Object)
public:
    void setName(const QString &name)
    {
        // The assignment is handed over as a closure, not made first, so that the call can act on
        // both sides of it: an old value or a prior notification has to come before the member
        // changes.
        changeValueForKey(u"name"_s, [&] { m_name = name; });
    }
    QString name() const { return m_name; }
    QString displayName() const { return m_name; }

private:
    QString m_name;
    int m_count = 0;
};

const Platform::ObjectClass &Attributes::staticObjectClass()
{
    // Built once, on the first call, and shared from then on, so the returned reference stays
    // valid. count has no setter of its own; this registration is what lets setValueForKey() reach
    // it.
    static const auto info = Platform::ObjectClass::Builder<Attributes>(u"Attributes"_s)
                                 .property(u"name"_s, &Attributes::m_name)
                                 .property(u"count"_s, &Attributes::m_count)
                                 .readOnly(u"displayName"_s, &Attributes::displayName)
                                 .affecting(u"displayName"_s, { u"name"_s })
                                 .build();
    return info;
}

class CountingObserver : public Platform::KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &, Platform::Object *,
                                const Platform::KeyValueChangeRecord &change, void *) override
    {
        ++calls;
        benchmark::DoNotOptimize(change.newValue());
    }
    long long calls = 0;
};

constexpr int ChangesPerBatch = 100000;

void observedChanges(benchmark::State &state, const QString &keyPath,
                     Platform::KeyValueObservingOptions options, bool typedSetter)
{
    Attributes object;
    CountingObserver observer;
    // An empty key path means no observer. The removal below tests the same condition, so the two
    // calls stay paired.
    if (!keyPath.isEmpty())
        object.addObserver(&observer, keyPath, options, nullptr);
    // The loop alternates these by i & 1, so every typed set changes the value: a batch ends on
    // "second" (i = 99,999) and the next starts on "first".
    const QString values[2] = { u"first"_s, u"second"_s };
    for (auto _ : state) {
        for (int i = 0; i < ChangesPerBatch; ++i) {
            if (typedSetter)
                object.setName(values[i & 1]);
            else
                object.setValueForKey(u"count"_s, i);
        }
    }
    state.counters["changes/s"] = benchmark::Counter(double(state.iterations()) * ChangesPerBatch,
                                                     benchmark::Counter::kIsRate);
    // The observer is declared after the object and so destroyed before it; it must be
    // unregistered while both still exist.
    if (!keyPath.isEmpty())
        object.removeObserver(&observer, keyPath);
}

// 100,000 typed-setter changes, one observer asking for the new and old values.
void BM_100kObservedChanges_TypedSetter(benchmark::State &state)
{
    observedChanges(state, u"name"_s,
                    Platform::KeyValueObservingOptionNew | Platform::KeyValueObservingOptionOld,
                    true);
}
BENCHMARK(BM_100kObservedChanges_TypedSetter)->Unit(benchmark::kMillisecond);

// 100,000 changes through setValueForKey of a scalar.
void BM_100kObservedChanges_SetValueForKey(benchmark::State &state)
{
    observedChanges(state, u"count"_s,
                    Platform::KeyValueObservingOptionNew | Platform::KeyValueObservingOptionOld,
                    false);
}
BENCHMARK(BM_100kObservedChanges_SetValueForKey)->Unit(benchmark::kMillisecond);

// 100,000 changes heard through a dependent key, with the prior notification as well.
void BM_100kObservedChanges_DependentKeyWithPrior(benchmark::State &state)
{
    observedChanges(state, u"displayName"_s,
                    Platform::KeyValueObservingOptionNew | Platform::KeyValueObservingOptionOld
                        | Platform::KeyValueObservingOptionPrior,
                    true);
}
BENCHMARK(BM_100kObservedChanges_DependentKeyWithPrior)->Unit(benchmark::kMillisecond);

// The same changes with nobody observing: the cost every unobserved setter pays.
void BM_100kUnobservedChanges(benchmark::State &state)
{
    observedChanges(state, QString(), 0, true);
}
BENCHMARK(BM_100kUnobservedChanges)->Unit(benchmark::kMillisecond);

} // namespace
