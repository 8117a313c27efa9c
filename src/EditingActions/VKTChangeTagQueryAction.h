#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Query/VKTEphemeralQueryTerm.h"

class VKTTag;

/*!
    \brief Gives a smart code a new query: its stored query term is rewritten in place from an
    ephemeral tree (VKTQueryTermEphemeral::updateWithEphemeralQueryTerm), keeping the root's
    identity; surplus sub-terms are deleted, missing ones made.

    The code is stamped whether or not the query changed: Success, undo name "Change Smart
    Code", progress "Changing smart code…". A code without a query term (not smart) only gets
    the stamp. A code gone before the run is Unchanged; a run cancelled after the rewrite is
    Cancelled and keeps nothing. A tree without a stored form fails with the converter's error.
    The code's name, colour, comments and codings are not touched.
*/
class VKTChangeTagQueryAction : public VKTProjectAction
{
public:
    VKTChangeTagQueryAction(VKTTag *tag, VKTEphemeralQueryTermPointer queryTerm);
    ~VKTChangeTagQueryAction() override;

    const VKTEphemeralQueryTermPointer &queryTerm() const { return m_queryTerm; }

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    Platform::ObjectID m_tagID;
    VKTEphemeralQueryTermPointer m_queryTerm;
};
