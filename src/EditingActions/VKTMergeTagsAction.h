#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

class VKTProject;
class VKTTag;

/*!
    \brief Merges codes into a target code: the absorbed codes' relations to other codes, their
    codings, memo links, group memberships and comments are rebuilt on the target, then the
    absorbed codes are deleted (their orphaned quotations kept). The target keeps its name,
    colour and other properties. Undo name "Merge Codes".

    Every change is made by an inner action in the run's contexts. A partner that several
    absorbed codes share (a code, a quotation, a memo) gets one link of the target, and a link
    of the target that exists already is reused: the inner actions note every link they make in
    the context's link map. Links between the target and an absorbed code, or between absorbed
    codes, go with the absorbed codes and their comments with them.

    Comments carried: the comment of an absorbed code to the target, and the comment of each
    rebuilt code-code link, coding and memo link to the target's link that replaces it, each
    under its heading ("Merged comment from %@ on %@", "Merged comment from %@ -> %@ on %@"); a
    code or link carries its comment only when it has exactly one. A kept code or link without a
    comment takes the first carried one as its own.

    Validation fails with VKTErrorDomain 272 "Cannot merge code with itself" and 271 "Cannot
    merge smart codes"; a code gone fails with the lookup error. With duplicate codings allowed
    each coder's codings of an absorbed code become that coder's codings of the target (a coding
    without creating user: the acting user's).
*/
class VKTMergeTagsAction : public VKTProjectAction
{
public:
    // Hard assertion: a project ("project").
    VKTMergeTagsAction(VKTTag *targetTag, const QList<VKTTag *> &absorbedTags, VKTProject *project);
    ~VKTMergeTagsAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    Platform::ObjectID m_targetID;
    QList<Platform::ObjectID> m_absorbedIDs;
    VKTTag *m_localTarget = nullptr;
    QList<VKTTag *> m_localAbsorbed;
};
