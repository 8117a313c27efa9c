#pragma once

// Value transformers as the application registers them at start, for the suites that read
// renderer types and relation formal types through the registry: the renderer-type words of the
// common interface code, the formal-type names of the inspectors (both refuse other values by
// raising "Cannot transform value (%@)."), and a guard that registers one for a test's lifetime
// and puts back what was registered before.

#include "Externals/WZFoundation/Common/WZValueTransformerSupport_p.h"
#include "ModelKit/Model/VKTModelTypes.h"

#include "Platform/Foundation/ObjectValue.h"
#include "Platform/Foundation/ValueTransformer.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace PresentationTest {

// As the program's transformers refuse a value.
[[noreturn]] inline void refuseToTransform(const QVariant &value)
{
    WZValueTransformerSupport::cannotTransform(value);
}

class RendererTypeWordsTransformer : public Platform::ValueTransformer
{
public:
    QVariant transformedValue(const QVariant &value) const override
    {
        if (Platform::isNil(value))
            return QString();
        if (value.typeId() != QMetaType::QString)
            refuseToTransform(value);
        const QString type = value.toString();
        if (type == VKTRendererTypePDF)
            return QStringLiteral("PDF");
        if (type == VKTRendererTypeImage)
            return QStringLiteral("Image");
        if (type == VKTRendererTypeVideo)
            return QStringLiteral("Video");
        if (type == VKTRendererTypeAudio)
            return QStringLiteral("Audio");
        if (type == VKTRendererTypeText)
            return QStringLiteral("Text");
        if (type == VKTRendererTypeGeo)
            return QStringLiteral("Geo");
        return QStringLiteral("Unknown");
    }
};

class FormalTypeNamesTransformer : public Platform::ValueTransformer
{
public:
    QVariant transformedValue(const QVariant &value) const override
    {
        bool ok = false;
        const qint64 type = value.toLongLong(&ok);
        if (ok && type == 0)
            return QStringLiteral("Symmetric");
        if (ok && type == 1)
            return QStringLiteral("Asymmetric");
        if (ok && type == 2)
            return QStringLiteral("Transitive");
        refuseToTransform(value);
    }
};

// Refuses every value.
class RefusingTransformer : public Platform::ValueTransformer
{
public:
    QVariant transformedValue(const QVariant &value) const override { refuseToTransform(value); }
};

class ScopedValueTransformer
{
public:
    ScopedValueTransformer(const QString &name, Platform::ValueTransformerPtr transformer)
        : m_name(name)
        , m_previous(Platform::ValueTransformer::valueTransformerForName(name))
    {
        Platform::ValueTransformer::setValueTransformer(std::move(transformer), name);
    }
    ~ScopedValueTransformer()
    {
        Platform::ValueTransformer::setValueTransformer(m_previous, m_name);
    }
    ScopedValueTransformer(const ScopedValueTransformer &) = delete;
    ScopedValueTransformer &operator=(const ScopedValueTransformer &) = delete;

private:
    QString m_name;
    Platform::ValueTransformerPtr m_previous;
};

} // namespace PresentationTest
