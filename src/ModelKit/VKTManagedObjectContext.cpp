#include "ModelKit/VKTManagedObjectContext.h"

#include "ModelKit/NSManagedObjectContext+VKTModel.h"

using namespace Qt::StringLiterals;

namespace {

const QString classMarkerKey = u"VKTManagedObjectContextClass"_s;

} // namespace

VKTManagedObjectContext::VKTManagedObjectContext(ConcurrencyType type)
    : Platform::ManagedObjectContext(type)
{
    setUserInfoValue(classMarkerKey, true);
}

std::shared_ptr<VKTManagedObjectContext> VKTManagedObjectContext::make(ConcurrencyType type)
{
    return std::make_shared<VKTManagedObjectContext>(type);
}

bool VKTManagedObjectContext::isVKTManagedObjectContext(const Platform::ManagedObjectContext *context)
{
    return context && context->userInfoValue(classMarkerKey).toBool();
}

bool VKTManagedObjectContext::save(Platform::Error *error)
{
    VKTModel::clearTransientCache(this);
    const bool saved = Platform::ManagedObjectContext::save(error);
    VKTModel::clearTransientCache(this);
    return saved;
}
