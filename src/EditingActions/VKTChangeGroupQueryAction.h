#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Query/VKTEphemeralQueryTerm.h"

class VKTEntityGroup;

/*!
    \brief Gives a smart group a new query: its stored query term is rewritten in place from an
    ephemeral tree (VKTQueryTermEphemeral::updateWithEphemeralQueryTerm), keeping the term's
    identity; surplus sub-terms are deleted, missing ones made.

    The group is stamped whether or not the query changed: Success, undo name "Change Smart
    Group", progress "Changing smart group…". A group gone before the run, or one that has no
    query term (not smart), is Unchanged and nothing is stamped. A tree without a stored form
    fails with the converter's error and nothing is kept.
*/
class VKTChangeGroupQueryAction : public VKTProjectAction
{
public:
    VKTChangeGroupQueryAction(VKTEntityGroup *group, VKTEphemeralQueryTermPointer queryTerm);
    ~VKTChangeGroupQueryAction() override;

    const VKTEphemeralQueryTermPointer &queryTerm() const { return m_queryTerm; }

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    Platform::ObjectID m_groupID;
    VKTEphemeralQueryTermPointer m_queryTerm;
};
