/*
 * Ties the model's save bookkeeping to the save hook, which the constructor installs, so it is in
 * place before the first save.
 */
#include "ModelKit/VKTManagedObjectContext.h"

#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTSavingContexts_p.h"

VKTManagedObjectContext::VKTManagedObjectContext(ConcurrencyType type)
    : Platform::ManagedObjectContext(type)
{
    // The outcome flag is ignored, so a failed save also ends its record and clears the saving
    // mark. The lambda captures nothing and works on the context it is handed.
    setSaveHook([](Platform::ManagedObjectContext &context, SaveStage stage, bool) {
        VKTModel::clearTransientCache(&context);
        VKTModel::setSaving(&context, stage == SaveStage::WillSave);
        if (stage == SaveStage::WillSave)
            VKTModel::beginSaveRecord(&context);
        else
            VKTModel::endSaveRecord(&context);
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
