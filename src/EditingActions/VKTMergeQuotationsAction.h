#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

class VKTProject;
class VKTQuotation;

/*!
    \brief Merges a quotation into a target quotation of the same document: the absorbed
    quotation's relations to other quotations, its codings and memo links are rebuilt on the
    target, its comment and the comments of those links carried (as VKTMergeTagsAction carries
    them), and the absorbed quotation is deleted. With expandBoundaries the target's locator
    becomes the one covering both, and its stored text and stamps follow. Undo name "Merge
    Quotations".

    Validation fails with VKTErrorDomain 272 "Cannot merge quotation with itself", 271 "Cannot
    merge quotations of different documents" and, when the boundaries cannot be widened (other
    kinds, other PDF pages, image areas), 271 "Cannot extend boundaries of quotation"; the same
    271 when the locators stop merging before the perform (logged "Cannot merge locators: %@,
    %@").
*/
class VKTMergeQuotationsAction : public VKTProjectAction
{
public:
    // Hard assertion: a project ("project").
    VKTMergeQuotationsAction(VKTQuotation *targetQuotation, VKTQuotation *absorbedQuotation,
                             bool expandBoundaries, VKTProject *project);
    ~VKTMergeQuotationsAction() override;

    bool expandBoundaries() const { return m_expandBoundaries; }

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    Platform::ObjectID m_targetID;
    Platform::ObjectID m_absorbedID;
    bool m_expandBoundaries;
    VKTQuotation *m_localTarget = nullptr;
    VKTQuotation *m_localAbsorbed = nullptr;
};
