/*
 * Turns a name, properties and measurements into one cleaned dictionary and hands it to the
 * installed analytics client. Both public post methods end in the private one, which cleans, fills
 * in defaults, logs and sends; the public layer catches platform exceptions and posts a substitute
 * event. The client and the sender-name function are process-wide, kept behind one mutex that is
 * held just long enough to copy or replace them. Each event object adds its own start time, so it
 * has to be made before the work it measures.
 */
#include "Shell/VKTMetricsEvent.h"

#include "Common/NSCharacterSet+VKTAdditions.h"
#include "Common/NSString+VKTAdditions.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Object.h"
#include "Shell/ShellLogging.h"
#include "Shell/VKTLogger.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

namespace {

// Property values are cut to this many UTF-16 code units.
constexpr qsizetype metricsPropertyValueLimit = 500;

struct MetricsHooks
{
    QMutex mutex;
    std::shared_ptr<VKTAnalyticsClient> client;
    VKTMetricsEvent::SenderNameFunction senderName;
};

// A function-local static is built on first use, in a thread-safe way, so code running during
// static initialization of another source file can already install a hook.
MetricsHooks &metricsHooks()
{
    static MetricsHooks hooks;
    return hooks;
}

// "(nil)" stands for three cases: no sender, no installed function, and a function that returns no
// value.
QString metricsSenderText(const Platform::Object *sender)
{
    if (!sender)
        return VKTMetricsValueNil;
    // The function is copied under the lock and called after it is released. The mutex is not
    // recursive, so a callback that came back to these hooks would otherwise deadlock.
    VKTMetricsEvent::SenderNameFunction function;
    {
        MetricsHooks &hooks = metricsHooks();
        QMutexLocker locker(&hooks.mutex);
        function = hooks.senderName;
    }
    if (!function)
        return VKTMetricsValueNil;
    const std::optional<QString> name = function(*sender);
    if (!name)
        return VKTMetricsValueNil;
    // The test is for null, not for empty: an empty but non-null name is kept as it is.
    return name->isNull() ? sender->className() : *name;
}

// The "(nil)" text is chosen instead of cleaning, not before it: parentheses are outside the
// allowed set and would come out as "_nil_".
QString metricsKeyText(const QString &key)
{
    return key.isNull() ? VKTMetricsValueNil : VKTMetricsEvent::cleanedName(key);
}

} // namespace

// Defining the destructors here, not inline, gives each interface one source file to hold its
// vtable.
VKTMetricsProvider::~VKTMetricsProvider() = default;
VKTAnalyticsClient::~VKTAnalyticsClient() = default;

VKTMetricsEvent::VKTMetricsEvent()
    : m_start(Platform::Clock::currentTime())
{ }

void VKTMetricsEvent::setAnalyticsClient(std::shared_ptr<VKTAnalyticsClient> client)
{
    MetricsHooks &hooks = metricsHooks();
    QMutexLocker locker(&hooks.mutex);
    hooks.client = std::move(client);
}

std::shared_ptr<VKTAnalyticsClient> VKTMetricsEvent::analyticsClient()
{
    MetricsHooks &hooks = metricsHooks();
    QMutexLocker locker(&hooks.mutex);
    return hooks.client;
}

void VKTMetricsEvent::setSenderNameFunction(SenderNameFunction function)
{
    MetricsHooks &hooks = metricsHooks();
    QMutexLocker locker(&hooks.mutex);
    hooks.senderName = std::move(function);
}

void VKTMetricsEvent::installAsUsageEventHandler(VKTLogger &logger)
{
    logger.setUsageEventHandler([](const QString &name, const QVariantMap &properties) {
        // Each call makes a fresh event, so the default "Duration" covers just the posting itself,
        // close to zero. Origin and sender become "(nil)" unless the properties carry them.
        VKTMetricsEvent().postWithEventName(name, properties, {});
    });
}

QString VKTMetricsEvent::cleanedName(const QString &name)
{
    return VKTAdditions::vkt_stringByReplacingCharactersOutsideSet(
        name, VKTAdditions::vkt_analyticsMetricsCharacterSet(), QStringLiteral("_"));
}

QString VKTMetricsEvent::cleanedPropertyValue(const QString &value, const QString &homePath)
{
    QString text = value;
    // An empty search string would match between all characters, and a home of "/" would turn each
    // path separator into "~", so both skip the replacement. Shortening comes before the cut, so
    // the limit counts the shortened text.
    if (!homePath.isEmpty() && homePath != QStringLiteral("/"))
        text.replace(homePath, QStringLiteral("~"));
    if (text.size() <= metricsPropertyValueLimit)
        return text;
    // With 501 units and a surrogate pair at indexes 499 and 500, the unit at 499 is a high
    // surrogate, so the cut moves from 500 to 499 and the whole pair is dropped.
    qsizetype cut = metricsPropertyValueLimit;
    // Never keep a high surrogate without the low one after it.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

void VKTMetricsEvent::postWithMetricsProvider(const VKTMetricsProvider *provider,
                                              const QString &origin,
                                              const Platform::Object *sender) const
{
    if (!provider)
        return;
    const QString name = provider->metricEventName();
    const QVariantMap properties = provider->metricProperties();
    const QVariantMap measurements = provider->metricMeasurements();
    postWithEventName(name, properties, measurements, origin, sender);
}

void VKTMetricsEvent::postWithEventName(const QString &name, const QVariantMap &properties,
                                        const QVariantMap &measurements, const QString &origin,
                                        const Platform::Object *sender) const
{
    if (name.isEmpty())
        return;
    const QString cleaned = cleanedName(name);
    try {
        post(cleaned, properties, measurements, origin, sender);
        return;
    } catch (const Platform::Exception &exception) {
        // The substitute event carries the cleaned name of the failed one and passes no sender, so
        // the sender-name function is not called again. A second failure ends in a log line, not
        // another event, which stops the chain.
        try {
            post(VKTMetricsExceptionWhilePostingMetricsEventName,
                 { { VKTMetricsNamePropertiesKey, cleaned },
                   { VKTMetricsExceptionNamePropertiesKey, metricsKeyText(exception.name()) },
                   { VKTMetricsExceptionReasonPropertiesKey, metricsKeyText(exception.reason()) } },
                 {}, {}, nullptr);
        } catch (const Platform::Exception &again) {
            TAVREL_LOG(lcShell, Info).noquote()
                << QStringLiteral("Exception occurred trying to post a metrics event: %1")
                       .arg(QString::fromUtf8(again.what()));
        }
    } catch (const Platform::InternalInconsistency &exception) {
        try {
            post(VKTMetricsExceptionWhilePostingMetricsEventName,
                 { { VKTMetricsNamePropertiesKey, cleaned },
                   { VKTMetricsExceptionNamePropertiesKey,
                     cleanedName(Platform::InternalInconsistency::name()) },
                   { VKTMetricsExceptionReasonPropertiesKey, metricsKeyText(exception.reason()) } },
                 {}, {}, nullptr);
        } catch (const Platform::InternalInconsistency &again) {
            TAVREL_LOG(lcShell, Info).noquote()
                << QStringLiteral("Exception occurred trying to post a metrics event: %1")
                       .arg(again.reason());
        }
    }
}

void VKTMetricsEvent::post(const QString &name, const QVariantMap &properties,
                           const QVariantMap &measurements, const QString &origin,
                           const Platform::Object *sender) const
{
    // Taken first, so that cleaning and logging do not count towards the duration.
    const double duration
        = std::chrono::duration<double>(Platform::Clock::currentTime() - m_start).count();
    const QString homePath = QDir::homePath();

    QVariantMap cleanedProperties;
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        const QVariant &value = it.value();
        // Keys that become equal by cleaning share one entry, and the later in key order wins:
        // "a/b" and "a:b" both give "a_b", holding the value of "a:b". Invalid and null values
        // become "(nil)".
        cleanedProperties.insert(metricsKeyText(it.key()),
                                 value.isValid() && !value.isNull()
                                     ? cleanedPropertyValue(value.toString(), homePath)
                                     : VKTMetricsValueNil);
    }
    // Checked on cleaned keys, after the caller's entries are in. A caller's own "Origin" counts
    // even when its value was null, and follows the rules for property values, not those for
    // names.
    if (!cleanedProperties.contains(VKTMetricsOriginPropertiesKey))
        cleanedProperties.insert(VKTMetricsOriginPropertiesKey,
                                 origin.isNull() ? VKTMetricsValueNil : cleanedName(origin));
    if (!cleanedProperties.contains(VKTMetricsSenderPropertiesKey))
        cleanedProperties.insert(VKTMetricsSenderPropertiesKey, metricsSenderText(sender));

    QVariantMap cleanedMeasurements;
    for (auto it = measurements.constBegin(); it != measurements.constEnd(); ++it)
        cleanedMeasurements.insert(metricsKeyText(it.key()), it.value());
    if (!cleanedMeasurements.contains(VKTMetricsDurationMeasurementsKey))
        cleanedMeasurements.insert(VKTMetricsDurationMeasurementsKey, duration);

    TAVREL_LOG(lcShell, Verbose).noquote().nospace()
        << "Post Metrics Event \"" << name << "\"\n"
        << (properties == cleanedProperties ? "Properties: " : "Properties (cleaned): ")
        << cleanedProperties << "\n"
        << (measurements == cleanedMeasurements ? "Measurements: " : "Measurements (cleaned): ")
        << cleanedMeasurements;

    // Measurements go in last because insert replaces an existing entry: a property "Duration"
    // gives way to the measurement of that key.
    QVariantMap merged = cleanedProperties;
    for (auto it = cleanedMeasurements.constBegin(); it != cleanedMeasurements.constEnd(); ++it)
        merged.insert(it.key(), it.value());
    // The local shared pointer keeps the client alive through the call even if another thread
    // replaces it meanwhile, and the call runs without the hooks mutex.
    if (const std::shared_ptr<VKTAnalyticsClient> client = analyticsClient())
        client->trackEvent(name, merged);
}
