/*
 * Deletes a medium's metadata of one name and, when bytes are given, puts a single new item in
 * their place. The constructor keeps object IDs, and performWithContext finds the objects again
 * through objectAs before it changes anything. Old items go first, then the content handle is
 * made, then the metadatum that refers to it, while one result variable records whether anything
 * changed.
 */
#include "Library/VKTUpdateMediumMetadatumAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Library/VKTUpdateMemoAction_p.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;
using namespace VKTTextContentActionDetail;

// The initializers run before the asserts in the body, so the pointers are tested here too; a null
// medium would otherwise be dereferenced before its assert could report it.
VKTUpdateMediumMetadatumAction::VKTUpdateMediumMetadatumAction(const QByteArray &data,
                                                               VKTMedium *medium,
                                                               const QString &metadatumName,
                                                               VKTProject *project)
    : m_data(data)
    , m_medium(medium ? medium->objectID() : Platform::ObjectID())
    , m_metadatumName(metadatumName)
    , m_project(project ? project->objectID() : Platform::ObjectID())
{
    TAVREL_ASSERT(medium, Platform::invalidParameterMessage("medium"));
    TAVREL_ASSERT(!metadatumName.isNull(), Platform::invalidParameterMessage("metadatumName"));
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
}

VKTUpdateMediumMetadatumAction::~VKTUpdateMediumMetadatumAction() = default;

QString VKTUpdateMediumMetadatumAction::className() const
{
    return u"VKTUpdateMediumMetadatumAction"_s;
}

VKTActionResultPtr VKTUpdateMediumMetadatumAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    Platform::Error error;
    auto *medium = objectAs<VKTMedium>(projectContext, m_medium, &error);
    if (!medium)
        return VKTActionResult::failureWithError(error);
    // Only the project's existence matters here, its pointer is not kept. The check stands before
    // the deletions, so a missing project leaves the medium as it was.
    if (!objectAs<VKTProject>(projectContext, m_project, &error))
        return VKTActionResult::failureWithError(error);

    // Collected before anything is deleted: the task needs the count, and the deleting loop then
    // does not walk the medium's own metadata.
    QList<VKTMediumMetadatum *> existing;
    for (VKTMediumMetadatum *metadatum : medium->metadata()) {
        if (metadatum && metadatum->name() == m_metadatumName)
            existing.append(metadatum);
    }
    const bool hasData = !m_data.isNull();
    // Two matching items plus data give 3 units; the same two with null data give 2. An empty but
    // non-null array counts as data and is stored.
    VKTActionProgressTask task(currentMonitor(), quint64(existing.size()) + (hasData ? 1 : 0),
                               localized("Updating data…"));
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (VKTMediumMetadatum *metadatum : existing) {
        projectContext->deleteObject(metadatum);
        result = VKTActionResult::success();
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    if (hasData) {
        // The bytes go to the library context, the metadatum to the project context. Making the
        // handle first means a failure here leaves no new metadatum without content.
        VKTContentHandle *handle = VKTContentHandle::contentHandleWithData(
            m_data, QString(), Platform::kUTTypeData, context.libraryContext().get(), &error);
        if (!handle)
            return VKTActionResult::failureWithError(error);
        auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(projectContext, &error);
        if (!metadatum)
            return VKTActionResult::failureWithError(error);
        metadatum->setName(m_metadatumName);
        metadatum->setContentHandle(handle);
        metadatum->setMedium(medium);
        result = VKTActionResult::success();
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    context.setUndoActionName(localized("Update Data"));
    return result;
}
