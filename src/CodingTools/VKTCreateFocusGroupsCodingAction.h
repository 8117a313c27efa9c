#pragma once

#include "Actions/VKTAction.h"
#include "CodingTools/VKTFocusGroupsCoding.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Text/RegularExpression.h"

/*!
    \brief Finds the speakers of focus-group transcripts as an action (VKTFocusGroupsCoding over
    the run's project context): coding() holds the result, none when the search was cancelled
    or when the pattern's engine gave up on a match (matchingFailed(), with the engine's error in
    matchingError(); the caller tells the user about the pattern). It changes nothing: Unchanged.

    Given a shared cache (VKTModel::setCache(), one whose owner drops it when a table may have
    changed, as VKTSearchScanCache's), the run's context reads the documents' tables through it,
    so that a second search of unchanged texts does not decode them again; only while neither
    the run's context nor any of its ancestors holds a change (one the cache's owner may not have
    seen yet).
*/
class VKTCreateFocusGroupsCodingAction : public VKTProjectAction
{
public:
    // Hard assertions: at least one document ("documents.count > 0") and a valid matcher.
    VKTCreateFocusGroupsCodingAction(const QList<VKTDocument *> &documents,
                                     const Platform::RegularExpression &matcher);
    ~VKTCreateFocusGroupsCodingAction() override;

    void setSharedCache(std::shared_ptr<VKTModel::ContextCache> cache)
    {
        m_sharedCache = std::move(cache);
    }

    const VKTFocusGroupsCodingPointer &coding() const { return m_coding; }
    bool matchingFailed() const { return !m_matchingError.isNull(); }
    const Platform::Error &matchingError() const { return m_matchingError; }

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    QList<Platform::ObjectID> m_documentIDs;
    Platform::RegularExpression m_matcher;
    VKTFocusGroupsCodingPointer m_coding;
    Platform::Error m_matchingError;
    std::shared_ptr<VKTModel::ContextCache> m_sharedCache;
};
