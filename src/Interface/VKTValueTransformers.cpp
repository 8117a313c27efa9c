/*
 * Runs the registration of four transformers, each under its own name, so their order does not
 * matter. The direct calls are what tie those object files into the program.
 */
#include "Interface/VKTValueTransformers.h"

#include "Interface/VKTIsNotEmptyTransformer.h"
#include "Interface/VKTIsNotSuperuserTransformer.h"
#include "Interface/VKTOneBasedNumberTransformer.h"
#include "Interface/VKTRendererTypeTransformer.h"

namespace VKTValueTransformers {

void registerTransformers()
{
    VKTOneBasedNumberTransformer::registerTransformer();
    VKTIsNotSuperuserTransformer::registerTransformer();
    VKTRendererTypeTransformer::registerTransformer();
    VKTIsNotEmptyTransformer::registerTransformer();
}

} // namespace VKTValueTransformers
