#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTSharedContextCache.h"

#include "ModelKit/Model/VKTModelObject.h"
#include "ModelKit/ModelLogging.h"
#include "ModelKit/NSError+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectModel.h"

using namespace Qt::StringLiterals;

namespace VKTModel {

namespace {

const QString updateModifyingUserAndDateKey = u"VKTUpdateModifyingUserAndDateKey"_s;
const QString useExtendedValidationsKey = u"VKTUseExtendedValidationsKey"_s;
const QString savingKey = u"VKTSavingKey"_s;
const QString libraryManagedObjectContextKey = u"VKTLibraryManagedObjectContextKey"_s;
const QString dataURLKey = u"VKTDataURLKey"_s;
const QString cacheKey = u"VKTCacheKey"_s;
const QString sharedCacheKey = u"VKTSharedCacheKey"_s;
const QString transientCacheKey = u"VKTTransientCacheKey"_s;

} // namespace

quint64 modelVersion(const Platform::ManagedObjectContext *context)
{
    const QSet<QString> identifiers = context->model().versionIdentifiers();
    TAVREL_ASSERT(!identifiers.isEmpty(), u"Missing version identifier"_s);
    return identifiers.begin()->toULongLong();
}

bool updateModifyingUserAndDate(const Platform::ManagedObjectContext *context)
{
    return context->userInfoValue(updateModifyingUserAndDateKey).toBool();
}

void setUpdateModifyingUserAndDate(Platform::ManagedObjectContext *context, bool value)
{
    context->setUserInfoValue(updateModifyingUserAndDateKey, value);
}

bool useExtendedValidations(const Platform::ManagedObjectContext *context)
{
    return context->userInfoValue(useExtendedValidationsKey).toBool();
}

void setUseExtendedValidations(Platform::ManagedObjectContext *context, bool value)
{
    context->setUserInfoValue(useExtendedValidationsKey, value);
}

bool isSaving(const Platform::ManagedObjectContext *context)
{
    return context->userInfoValue(savingKey).toBool();
}

void setSaving(Platform::ManagedObjectContext *context, bool value)
{
    context->setUserInfoValue(savingKey, value);
}

std::shared_ptr<Platform::ManagedObjectContext>
libraryManagedObjectContext(const Platform::ManagedObjectContext *context)
{
    return context->attachmentAs<Platform::ManagedObjectContext>(libraryManagedObjectContextKey);
}

void setLibraryManagedObjectContext(Platform::ManagedObjectContext *context,
                                    std::shared_ptr<Platform::ManagedObjectContext> library)
{
    context->setAttachment(libraryManagedObjectContextKey, std::move(library));
}

QUrl dataURL(const Platform::ManagedObjectContext *context)
{
    return context->userInfoValue(dataURLKey).toUrl();
}

void setDataURL(Platform::ManagedObjectContext *context, const QUrl &url)
{
    context->setUserInfoValue(dataURLKey, url.isEmpty() ? QVariant() : QVariant(url));
}

ContextCache &cache(Platform::ManagedObjectContext *context)
{
    return *context->attachmentOrCreate<ContextCache>(
        cacheKey, [] { return std::make_shared<ContextCache>(); });
}

void setCache(Platform::ManagedObjectContext *context, std::shared_ptr<ContextCache> cache)
{
    context->setUserInfoValue(sharedCacheKey, cache ? QVariant(true) : QVariant());
    context->setAttachment(cacheKey, std::move(cache));
}

bool hasSharedCache(const Platform::ManagedObjectContext *context)
{
    return context->userInfoValue(sharedCacheKey).toBool();
}

TransientCache &transientCache(Platform::ManagedObjectContext *context)
{
    if (!VKTManagedObjectContext::isVKTManagedObjectContext(context)) {
        TAVREL_LOG(lcModel, Warning).noquote()
            << (u"Transient cache will not be clear if invalid class: %1"_s.arg(
                   u"Platform::ManagedObjectContext"_s));
    }
    return *context->attachmentOrCreate<TransientCache>(
        transientCacheKey, [] { return std::make_shared<TransientCache>(); });
}

void clearTransientCache(Platform::ManagedObjectContext *context)
{
    if (auto entries = context->attachmentAs<TransientCache>(transientCacheKey))
        entries->clear();
}

bool performBlockAndWait(Platform::ManagedObjectContext *context,
                         const std::function<bool(Platform::Error *error)> &block,
                         Platform::Error *error)
{
    TAVREL_PARAMETER_ASSERT(block);
    bool result = false;
    Platform::Error safe;
    context->performAndWait([&] {
        Platform::Error blockError;
        result = block(&blockError);
        safe = VKTModel::safeError(blockError);
    });
    if (error)
        *error = safe;
    return result;
}

bool obtainPermanentIDsForInsertedObjects(Platform::ManagedObjectContext *context,
                                          Platform::Error *error)
{
    const QList<Platform::ManagedObject *> inserted = context->insertedObjects();
    if (inserted.isEmpty())
        return true;
    TAVREL_LOG(lcModel, Info).noquote()
        << (u"Context '%1' is about to save: obtaining permanent IDs for %2 new inserted "
            u"object(s)."_s.arg(context->name())
                .arg(inserted.size()));
    return context->obtainPermanentIDs(inserted, error);
}

void stopObservationsIfNecessary(Platform::ManagedObjectContext *context)
{
    for (Platform::ManagedObject *object : context->registeredObjects()) {
        if (auto *modelObject = dynamic_cast<VKTModelObject *>(object))
            modelObject->stopObservationsIfNecessary();
    }
}

} // namespace VKTModel
