/*
 * Keeps one process-wide factory behind a mutex and asks it for a converter for each request.
 * setFactory() replaces it, and converter() answers null while it is empty.
 */
#include "Conversion/VKTHPRXAttributesToRangeConverter.h"

#include <QMutex>

namespace {

struct RangeConverterRegistry
{
    QMutex mutex;
    VKTHPRXAttributesToRangeConverter::Factory factory;
};

RangeConverterRegistry &rangeConverterRegistry()
{
    // Built on first use, which C++ makes thread-safe, so it does not depend on static
    // initialization order.
    static RangeConverterRegistry registry;
    return registry;
}

} // namespace

VKTHPRXConverterDefinition::~VKTHPRXConverterDefinition() = default;
VKTHPRXAttributesToRangeConverter::~VKTHPRXAttributesToRangeConverter() = default;

std::unique_ptr<VKTHPRXAttributesToRangeConverter> VKTHPRXAttributesToRangeConverter::converter(
    const Attributes &attributes, const VKTHPRXConverterDefinition &definition,
    const std::shared_ptr<VKTTextLookupTable> &table,
    const std::shared_ptr<Platform::DOM::Document> &document)
{
    if (!table || !document)
        return nullptr;
    Factory factory;
    {
        RangeConverterRegistry &registry = rangeConverterRegistry();
        QMutexLocker locker(&registry.mutex);
        // Copied so that the factory runs without the lock: it may call setFactory() itself, which
        // would deadlock on this non-recursive mutex.
        factory = registry.factory;
    }
    return factory ? factory(attributes, definition, table, document) : nullptr;
}

void VKTHPRXAttributesToRangeConverter::setFactory(Factory factory)
{
    RangeConverterRegistry &registry = rangeConverterRegistry();
    QMutexLocker locker(&registry.mutex);
    registry.factory = std::move(factory);
}
