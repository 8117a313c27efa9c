#include "Presentation/VKTValueTransformerText_p.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ValueTransformer.h"

using namespace Qt::StringLiterals;

namespace VKTValueTransformerText {

QString transformedText(const QString &name, const QVariant &value)
{
    const Platform::ValueTransformerPtr transformer
        = Platform::ValueTransformer::valueTransformerForName(name);
    if (!transformer)
        return value.toString();
    try {
        return transformer->transformedValue(value).toString();
    } catch (const Platform::InternalInconsistency &refused) {
        TAVREL_SOFT_ASSERT_MSG(false, refused.reason(), return u""_s);
    }
    return u""_s;
}

} // namespace VKTValueTransformerText
