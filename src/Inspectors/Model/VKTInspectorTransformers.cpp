/*
 * Makes five registrations: four value transformers, then the relation word keys. There is no
 * guard here, so harmless repeat calls depend on the callees, as with the std::call_once in
 * VKTBooleanStringTransformer.
 */
#include "Inspectors/Model/VKTInspectorTransformers.h"

#include "Inspectors/Model/VKTBooleanStringTransformer.h"
#include "Inspectors/Model/VKTRelation+VKTInspector.h"
#include "Inspectors/Model/VKTRelationFormalTypeTransformer.h"
#include "Inspectors/Model/VKTRelationLayoutDirectionTransformer.h"
#include "Inspectors/Model/VKTRelationLineStyleTransformer.h"

namespace VKTInspectorTransformers {

void registerTransformers()
{
    VKTBooleanStringTransformer::registerTransformer();
    VKTRelationFormalTypeTransformer::registerTransformer();
    VKTRelationLineStyleTransformer::registerTransformer();
    VKTRelationLayoutDirectionTransformer::registerTransformer();
    VKTRelationInspectorWords::registerKeys();
}

} // namespace VKTInspectorTransformers
