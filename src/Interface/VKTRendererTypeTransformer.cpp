/*
 * Turns a renderer type string into a fixed display word by comparing it with the known type
 * constants in turn. Empty values and selection markers are answered first, so the type check that
 * follows sees only real values. An instance is registered during global initialisation and again
 * on request.
 */
#include "Interface/VKTRendererTypeTransformer.h"

#include "Interface/VKTValueTransformerSupport_p.h"
#include "ModelKit/Model/VKTModelTypes.h"

#include "Platform/Foundation/ObjectValue.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

[[maybe_unused]] const bool rendererTypeTransformerRegistered
    = (VKTRendererTypeTransformer::registerTransformer(), true);

} // namespace

void VKTRendererTypeTransformer::registerTransformer()
{
    setValueTransformer(std::make_shared<VKTRendererTypeTransformer>(), transformerName());
}

QVariant VKTRendererTypeTransformer::transformedValue(const QVariant &value) const
{
    if (VKTValueTransformerSupport::isEmptyValue(value))
        return u""_s;
    if (Platform::isBindingMarker(value))
        return value;
    // Checked on the stored type because toString() would also convert a number, which would then
    // come out as "Unknown" instead of being refused.
    if (value.typeId() != QMetaType::QString)
        VKTValueTransformerSupport::cannotTransform(value);
    const QString type = value.toString();
    if (type == VKTRendererTypePDF)
        return u"PDF"_s;
    if (type == VKTRendererTypeImage)
        return u"Image"_s;
    if (type == VKTRendererTypeVideo)
        return u"Video"_s;
    if (type == VKTRendererTypeAudio)
        return u"Audio"_s;
    if (type == VKTRendererTypeText)
        return u"Text"_s;
    if (type == VKTRendererTypeGeo)
        return u"Geo"_s;
    // An unrecognised string is an ordinary answer, not an error.
    return u"Unknown"_s;
}
