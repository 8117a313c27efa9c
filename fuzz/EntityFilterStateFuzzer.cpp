// Feeds arbitrary bytes, read as a property list, to the restoration of saved entity filters in
// a small project store (a code, a group of documents, a relation of code-code links with known
// UUIDs): restoration must never fail; a restored filter has entities of its input kind, serves
// its own kinds, and its saved state restores an equal filter.

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The main queue of the store's context needs an application object.
QCoreApplication &entityFilterFuzzApplication()
{
    static int argc = 1;
    static char name[] = "EntityFilterStateFuzzer";
    static char *argv[] = { name, nullptr };
    static QCoreApplication application(argc, argv);
    return application;
}

struct EntityFilterFuzzStore
{
    QCoreApplication &application = entityFilterFuzzApplication();
    QTemporaryDir folder;
    std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator;
    std::shared_ptr<VKTManagedObjectContext> context;

    EntityFilterFuzzStore()
    {
        coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
            VKTProjectModel::currentManagedObjectModel());
        Platform::Error error;
        if (!coordinator->addPersistentStore(Platform::SQLiteStoreType,
                                             folder.filePath(QStringLiteral("Project.sqlite")), {},
                                             &error))
            std::abort();
        context = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        context->setPersistentStoreCoordinator(coordinator);
        // The UUIDs of the seed corpus (tests/fixtures/Query/EntityFilter/make-seeds.py).
        auto *code = VKTTag::insertInManagedObjectContext(context.get());
        code->setName(QStringLiteral("Code"));
        code->setUUID(QUuid(QStringLiteral("11111111-1111-4111-8111-111111111111")));
        auto *group = VKTEntityGroup::insertInManagedObjectContext(context.get());
        group->setName(QStringLiteral("Group"));
        group->setItemEntityTypeValue(VKTEntityTypeDocument);
        group->setUUID(QUuid(QStringLiteral("22222222-2222-4222-8222-222222222222")));
        auto *relation = VKTRelation::insertInManagedObjectContext(context.get());
        relation->setName(QStringLiteral("Relation"));
        relation->setRelationTypeValue(VKTRelationTypeTagTag);
        relation->setUUID(QUuid(QStringLiteral("33333333-3333-4333-8333-333333333333")));
    }
};

EntityFilterFuzzStore &entityFilterFuzzStore()
{
    static EntityFilterFuzzStore store;
    return store;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QVariant value = Platform::PropertyList::fromData(bytes);
    if (value.typeId() != QMetaType::QVariantMap)
        return 0;
    VKTManagedObjectContext *context = entityFilterFuzzStore().context.get();
    const VKTEntityFilterPointer filter
        = VKTEntityFilter::restoreTermWithData(value.toMap(), context);
    if (!filter)
        return 0;
    if (filter->entities().isEmpty())
        std::abort();
    for (VKTEntity *entity : filter->entities()) {
        if (!entity || !VKTResultTypeEquals(VKTResultTypeFromEntity(entity), filter->inputType()))
            std::abort();
    }
    for (const VKTConcreteEntityFilterPointer &concrete : filter->allConcreteEntityFilters()) {
        if (!concrete || !concrete->queryTerm())
            std::abort();
    }
    (void)filter->description();
    const VKTEntityFilterPointer again
        = VKTEntityFilter::restoreTermWithData(filter->stateDataForRestoration(), context);
    if (!again || !again->isEqual(*filter) || again->hash() != filter->hash())
        std::abort();
    return 0;
}
