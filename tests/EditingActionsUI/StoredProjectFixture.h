#pragma once

// The pipeline fixture for tests that build their objects straight in the project's store, outside
// any undo step, as an opened project has them: the project, the store writer, a text locator and
// a stored coding.

#include "../ActionsUI/PipelineFixture.h"

#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTTextLocator.h"
#include "Project/VKTUndoManager.h"

#include <gtest/gtest.h>

#include <string>

namespace PipelineTest {

class StoredProjectFixture : public PipelineFixture
{
public:
    using PipelineFixture::PipelineFixture;

    VKTProject *project() const
    {
        return dynamic_cast<VKTProject *>(Platform::ObjectStoreConvenience::findFirst(
            *projectContext(), VKTProject::entityName()));
    }
    VKTUndoManager *undo() const { return controller->undoManager(); }
    // Runs \a build on the project's context and saves, with undo registration off.
    template<class Build> void stored(Build build)
    {
        undo()->disableUndoRegistration();
        build(projectContext().get());
        projectContext()->processPendingChanges();
        undo()->enableUndoRegistration();
        Platform::Error error;
        ASSERT_TRUE(projectContext()->save(&error)) << described(error);
    }
    // The error and each of its detailed errors, one a line.
    static std::string described(const Platform::Error &error)
    {
        std::string text = error.debugDescription().toStdString();
        for (const Platform::Error &detail : error.detailedErrors())
            text += "\n" + detail.debugDescription().toStdString();
        return text;
    }
    static VKTLocatorPtr locator(quint64 location, quint64 length)
    {
        return std::make_shared<VKTTextLocator>(VKTNaturalRangeMake(location, length));
    }
    // A stored coding of \a quotation with \a code, made, owned and last changed by \a by.
    VKTTagQuotationLink *coding(VKTTag *code, VKTQuotation *quotation, VKTUser *by)
    {
        VKTTagQuotationLink *link = nullptr;
        stored([&](Platform::ManagedObjectContext *c) {
            link = VKTTagQuotationLink::insertInManagedObjectContext(c);
            link->setRelation(VKTRelation::tagQuotationRelationForManagedObjectContext(c));
            link->setSource(code);
            link->setTarget(quotation);
            link->setCreatingUser(by);
            link->setOwner(by);
            link->setModifyingUser(by);
        });
        return link;
    }
};

} // namespace PipelineTest
