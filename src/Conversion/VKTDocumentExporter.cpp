#include "Conversion/VKTDocumentExporter.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Conversion/ConversionLogging.h"
#include "Platform/Foundation/Log.h"

#include <QMutex>

namespace {

// The error code of a conversion that has no converter (the actions' "conversion failed").
constexpr qint64 converterNotAvailableCode = 142;

struct ConverterRegistry
{
    QMutex mutex;
    VKTDocumentExporter::Factory factory;
};

ConverterRegistry &converterRegistry()
{
    static ConverterRegistry registry;
    return registry;
}

} // namespace

VKTDocumentExporter::Converting::~Converting() = default;

VKTDocumentExporter::VKTDocumentExporter()
{
    ConverterRegistry &registry = converterRegistry();
    QMutexLocker locker(&registry.mutex);
    if (registry.factory)
        m_converter = registry.factory();
}

VKTDocumentExporter::~VKTDocumentExporter() = default;

void VKTDocumentExporter::setConverterFactory(Factory factory)
{
    ConverterRegistry &registry = converterRegistry();
    QMutexLocker locker(&registry.mutex);
    registry.factory = std::move(factory);
}

bool VKTDocumentExporter::convertHTML(const QUrl &htmlURL, const QUrl &docxURL,
                                      Platform::Error *error)
{
    if (!m_converter) {
        TAVREL_LOG(lcConversion, Warning).noquote()
            << QStringLiteral("Unable to export document: no document converter is available");
        Platform::setError(
            error,
            Platform::Error::make(VKTErrorDomain, converterNotAvailableCode,
                                  QStringLiteral("The document cannot be converted: the "
                                                 "document converter is not available.")));
        return false;
    }
    return m_converter->convertHTML(htmlURL, docxURL, error);
}
