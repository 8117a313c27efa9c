#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

class VKTProject;

/*!
    \brief Switches a project into intercoder agreement mode (a code may then be applied to a
    quotation once per coder) or out of it, merging the duplicate codings first.

    Progress: a task of 2 units, "Toggling Intercoder Agreement Mode…". A project already in the
    asked-for mode gives Unchanged and touches nothing. Leaving the mode performs
    VKTMergeDuplicateTagToQuotationLinksAction as a sub-action; when it does not complete (failed
    or cancelled) its result is the switch's, and the mode stays. A cancellation before or after
    the mode is set gives Cancelled: the pipeline then discards the run's child contexts, so
    nothing is saved and no undo step is made. Otherwise the undo step is named "Toggle
    Intercoder Agreement Mode" and the result is Success.
*/
class VKTChangeIntercoderAgreementModeAction : public VKTProjectAction
{
public:
    // Hard parameter assertion "project".
    VKTChangeIntercoderAgreementModeAction(VKTProject *project, bool enableICAMode);
    ~VKTChangeIntercoderAgreementModeAction() override;

    bool shouldEnableICAMode() const { return m_enable; }

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    Platform::ObjectID m_projectID;
    bool m_enable;
};
