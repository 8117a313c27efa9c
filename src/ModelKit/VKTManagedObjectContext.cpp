#include "ModelKit/VKTManagedObjectContext.h"

#include "ModelKit/NSManagedObjectContext+VKTModel.h"

VKTManagedObjectContext::VKTManagedObjectContext(ConcurrencyType type)
    : Platform::ManagedObjectContext(type)
{
    setSaveHook([](Platform::ManagedObjectContext &context, SaveStage stage, bool) {
        VKTModel::clearTransientCache(&context);
        VKTModel::setSaving(&context, stage == SaveStage::WillSave);
    });
}

std::shared_ptr<VKTManagedObjectContext> VKTManagedObjectContext::make(ConcurrencyType type)
{
    return std::make_shared<VKTManagedObjectContext>(type);
}

bool VKTManagedObjectContext::isVKTManagedObjectContext(
    const Platform::ManagedObjectContext *context)
{
    return dynamic_cast<const VKTManagedObjectContext *>(context) != nullptr;
}
