/*
 * Runs the speaker search in the project context of an action and keeps the outcome for the
 * caller. The constructor reduces the documents to object IDs, and performWithContext looks them
 * up again in its own context, after attaching the shared cache where that is allowed. Coding and
 * matching error are replaced by each run.
 */
#include "CodingTools/VKTCreateFocusGroupsCodingAction.h"

#include "Actions/VKTActionContext.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/VKTSharedContextCache.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

VKTCreateFocusGroupsCodingAction::VKTCreateFocusGroupsCodingAction(
    const QList<VKTDocument *> &documents, const Platform::RegularExpression &matcher)
    : m_documentIDs(Support::objectIDs(documents))
    , m_matcher(matcher)
{
    TAVREL_ASSERT(!documents.isEmpty(), Platform::invalidParameterMessage("documents.count > 0"));
    TAVREL_ASSERT(matcher.isValid(), Platform::invalidParameterMessage("matcher"));
}

VKTCreateFocusGroupsCodingAction::~VKTCreateFocusGroupsCodingAction() = default;

QString VKTCreateFocusGroupsCodingAction::className() const
{
    return u"VKTCreateFocusGroupsCodingAction"_s;
}

VKTActionResultPtr VKTCreateFocusGroupsCodingAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    if (m_sharedCache && !VKTModel::hasSharedCache(&projectContext)) {
        // Neither this context nor any it reads through may hold a change the cache's owner
        // has not seen yet.
        bool changed = projectContext.hasChanges();
        // Stops at the first ancestor with changes. Each one is asked through performAndWait, so
        // the flag is set before the loop tests it.
        for (Platform::ManagedObjectContext *parent = projectContext.parentContext();
             parent && !changed; parent = parent->parentContext())
            parent->performAndWait([&] { changed = parent->hasChanges(); });
        // A context without a parent does not get the shared cache, even when unchanged.
        if (projectContext.parentContext() && !changed)
            VKTModel::setCache(&projectContext, m_sharedCache);
    }
    // Registered first, the documents are read from the parent in batches as they are looked up,
    // not one visit each.
    for (const Platform::ObjectID &id : std::as_const(m_documentIDs))
        projectContext.objectWithID(id);
    QList<VKTDocument *> documents;
    for (const Platform::ObjectID &id : std::as_const(m_documentIDs))
        if (auto *document = Support::existing<VKTDocument>(id, projectContext))
            documents.append(document);
    // Cleared so that matchingFailed() speaks of this run, not an earlier one.
    m_matchingError = Platform::Error();
    std::optional<VKTFocusGroupsCoding> coding = VKTFocusGroupsCoding::codingWithDocuments(
        documents, m_matcher, projectContext, &m_matchingError);
    // No coding can mean a cancelled search or a failed match; only the error tells them apart, as
    // the result is Unchanged either way.
    m_coding = coding ? std::make_shared<VKTFocusGroupsCoding>(std::move(*coding)) : nullptr;
    return VKTActionResult::unchanged();
}
