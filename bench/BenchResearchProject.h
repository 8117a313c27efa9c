// The research-scale contents of BenchContentsProject.h as the one project record of a bench
// project's store, for the benchmarks that open them through BenchHeadlessProject.
#pragma once

#include "BenchContentsProject.h"
#include "BenchHeadlessProject.h"

#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

// Fills \a context with the research-scale contents (a 1 KiB video among them) and leaves one
// project record, the filled one, under the library's project (whose proxy UUID it takes).
inline VKTProject *fillBenchResearchProjectRecord(Platform::ManagedObjectContext &context,
                                                  BenchContentsWords vocabulary
                                                  = BenchContentsWords::Ten)
{
    const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
    VKTProject *record = fillBenchContentsProject(&context, library->managedObjectContext().get(),
                                                  1024, vocabulary);
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(context, VKTProject::entityName())) {
        auto *other = dynamic_cast<VKTProject *>(object);
        if (!other || other == record)
            continue;
        record->setProjectProxyUUID(other->projectProxyUUID());
        context.deleteObject(other);
    }
    return record;
}
