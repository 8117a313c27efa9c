#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Positions/VKTLocatorDataTransformer.h"

class VKTQuotation;

/*!
    \brief Gives a quotation a new position: a project action named "Update Quotation".

    Validation refuses a locator of zero size (VKTErrorDomain 180, no description). Performing
    sets the locator when it differs from the quotation's and refreshes the quotation's short
    text from the text its document shows for the new locator, so the same locator again still
    repairs a stale short text. When either changed, the quotation gets the modification date and
    its project's current user and the run answers Success; otherwise Unchanged.

    The task and undo texts come from the string table "VKTUpdateQuotationAction_". The quotation
    is held by object ID and found again in the action's project context; one that is missing
    fails the run with the lookup's error (Cocoa 133000 when it gives none).
*/
class VKTUpdateQuotationAction : public VKTProjectAction
{
public:
    // Hard assertions "Invalid parameter not satisfying: quotation" (or locator).
    VKTUpdateQuotationAction(VKTQuotation *quotation, const VKTLocatorPtr &locator);
    ~VKTUpdateQuotationAction() override;

    Platform::ObjectID quotation() const { return m_quotation; }
    VKTLocatorPtr locator() const { return m_locator; }

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    Platform::ObjectID m_quotation;
    VKTLocatorPtr m_locator;
};
