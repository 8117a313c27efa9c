#pragma once

#include "Actions/VKTAction.h"

#include <QString>

/*!
    \brief The feedback mail: writes both support archives ("Projects.vrqinfo" and
    "General.vrqinfo", VKTSupportDataAction) into a new temporary folder and opens a mail to the
    support address (VKTConstants::supportEmailAddress()) with them attached and the prepared
    body (VKTCreateMailWithAttachmentsAction).

    Answers the support action's result when that is not Unchanged (no mail), else the mail
    action's.

    \note Needs neither a library nor a project context. The pipeline's background thread.
*/
class VKTCreateFeedbackMailAction : public VKTAction
{
public:
    VKTCreateFeedbackMailAction();
    ~VKTCreateFeedbackMailAction() override;

    bool requiresLibrary() const override;
    bool requiresProject() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    // The mail's body for the two archive names and the version text.
    static QString bodyText(const QString &infoFileName, const QString &projectsFileName,
                            const QString &version);
};
