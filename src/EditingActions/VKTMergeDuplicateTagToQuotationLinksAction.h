#pragma once

#include "Actions/VKTAction.h"

/*!
    \brief Reduces every code and quotation joined by several codings (intercoder agreement) to
    one coding of the project's current user: a coding of that user stays and the others go;
    without one all go and the acting user codes the pair anew. Pairs coded once are left alone;
    a coding without creating user is nobody's, also when the project has no current user.
    Progress "Merging duplicate links…", undo name "Merge Duplicate Links"; the result is
    Unchanged whenever the run completes (the mode switch that runs it reports its own).
*/
class VKTMergeDuplicateTagToQuotationLinksAction : public VKTProjectAction
{
public:
    VKTMergeDuplicateTagToQuotationLinksAction();
    ~VKTMergeDuplicateTagToQuotationLinksAction() override;

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};
