/*
 * Supplies the defaults an action inherits and the conversion of stored rich text that project
 * actions share. By default an action needs no context, validates and finishes with success, and
 * reports its class name as its metric; only performing has no usable default. The conversion
 * takes its converter from a process-wide factory, which has to be installed first, and accepts a
 * result only if the converter vouches for it.
 */
#include "Actions/VKTAction.h"

#include "Actions/ActionsLogging.h"
#include "Actions/NSError+VKTActions.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Platform/DOM/ComposedHTML.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"

#include <QMutex>

namespace {

// The mutex guards the factory, which may be replaced on one thread while another is converting.
struct QHTML2ConverterRegistry
{
    QMutex mutex;
    std::function<std::unique_ptr<VKTQHTML2Converting>()> factory;
};

QHTML2ConverterRegistry &qhtml2ConverterRegistry()
{
    static QHTML2ConverterRegistry registry;
    return registry;
}

} // namespace

VKTAction::~VKTAction() = default;

bool VKTAction::requiresLibrary() const
{
    return false;
}

bool VKTAction::requiresProject() const
{
    return false;
}

// The empty result is no valid answer either: VKTActionContext::performAction asserts that a hook
// returns one.
VKTActionResultPtr VKTAction::performWithContext(VKTActionContext &)
{
    TAVREL_ASSERT(false, QStringLiteral("Method is abstract and should not be called"));
    return {};
}

// The flag is ignored: an action with nothing to finish reports success even after a failed run.
VKTActionResultPtr VKTAction::finishSuccessfully(bool, VKTActionContext &)
{
    return VKTActionResult::success();
}

VKTActionResultPtr VKTAction::validateWithContext(VKTActionContext &)
{
    return VKTActionResult::success();
}

QString VKTAction::metricEventName() const
{
    return className();
}

QVariantMap VKTAction::metricProperties() const
{
    return {};
}

QVariantMap VKTAction::metricMeasurements() const
{
    return {};
}

VKTQHTML2Converting::~VKTQHTML2Converting() = default;

bool VKTProjectAction::requiresLibrary() const
{
    return true;
}

bool VKTProjectAction::requiresProject() const
{
    return true;
}

// Takes effect from the next conversion; a converter already made keeps working, since its caller
// owns it.
void VKTProjectAction::setQHTML2ConverterFactory(
    std::function<std::unique_ptr<VKTQHTML2Converting>()> factory)
{
    QHTML2ConverterRegistry &registry = qhtml2ConverterRegistry();
    QMutexLocker locker(&registry.mutex);
    registry.factory = std::move(factory);
}

std::optional<QByteArray> VKTProjectAction::validQHTML2DataFromQHTML1String(const QString &string,
                                                                            Platform::Error *error)
{
    std::unique_ptr<VKTQHTML2Converting> converter;
    {
        // The lock covers making the converter but not the conversion, so long texts don't hold up
        // other threads. The factory runs under this non-recursive mutex and must not call
        // setQHTML2ConverterFactory, which would deadlock.
        QHTML2ConverterRegistry &registry = qhtml2ConverterRegistry();
        QMutexLocker locker(&registry.mutex);
        // Calling an empty std::function would throw; skipping it leads to the reported error
        // below.
        if (registry.factory)
            converter = registry.factory();
    }
    if (!converter) {
        TAVREL_LOG(lcActions, Warning).noquote()
            << QStringLiteral("Unable to convert text: no rich-text converter is available");
        Platform::setError(
            error,
            Platform::Error::make(VKTErrorDomain, VKTErrorCodeConversionFailed,
                                  QStringLiteral("The text cannot be converted: the rich-text "
                                                 "converter is not available.")));
        return std::nullopt;
    }
    // Both start false, so a converter that returns without setting them counts as having failed.
    bool isValid = false;
    bool contentsAreEqual = false;
    Platform::Error conversionError;
    // Composed without touching the markup (a mark after a tag's ">" must not join it).
    const QString converted = converter->QHTML2StringFromQHTML1String(
        Platform::DOM::composedHTML(string), &isValid, &contentsAreEqual, QHTML2ComparisonOptions,
        &conversionError);
    // A well-formed result whose contents differ is refused as well, so a conversion that loses
    // text doesn't pass. The converter's error reaches the caller only on this path.
    if (!isValid || !contentsAreEqual) {
        Platform::setError(error, conversionError);
        return std::nullopt;
    }
    return converted.toUtf8();
}

bool VKTLibraryAction::requiresLibrary() const
{
    return true;
}
