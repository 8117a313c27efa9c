/*
 * Supplies the settings and the link insertion for relating quotations with quotations; the
 * relation comes from the caller and is handed to the base class.
 */
#include "EditingActions/VKTLinkQuotationsToQuotationsAction.h"

#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"

using namespace Qt::StringLiterals;

// The first flag makes a link in either direction count for a pair, the second asks for the
// relation before the user. The counts come from the lists as given, next to the ids drawn from
// them.
VKTLinkQuotationsToQuotationsAction::VKTLinkQuotationsToQuotationsAction(
    const QList<VKTQuotation *> &sourceQuotations, VKTRelation *relation,
    const QList<VKTQuotation *> &targetQuotations)
    : VKTRelateEntitiesAction({ VKTLinkTypeQuotationQuotation, true, true, ProjectOf::FirstTarget,
                                "Linking quotation(s) with quotation(s)…", "Link Quotations" },
                              VKTProjectActionSupport::objectIDs(sourceQuotations), relation,
                              VKTProjectActionSupport::objectIDs(targetQuotations),
                              sourceQuotations.size(), targetQuotations.size())
{ }

VKTLinkQuotationsToQuotationsAction::~VKTLinkQuotationsToQuotationsAction() = default;

QString VKTLinkQuotationsToQuotationsAction::className() const
{
    return u"VKTLinkQuotationsToQuotationsAction"_s;
}

VKTLink *
VKTLinkQuotationsToQuotationsAction::insertLink(VKTEntity *source, VKTEntity *target,
                                                VKTRelation *relation,
                                                Platform::ManagedObjectContext *context) const
{
    // The direction follows the arguments: the source list supplies the start and the target list
    // the end, even though an existing link is accepted either way. The casts rely on both lists
    // holding quotations.
    auto *link = VKTQuotationQuotationLink::insertInManagedObjectContext(context);
    link->setRelation(relation);
    link->setSource(static_cast<VKTQuotation *>(source));
    link->setTarget(static_cast<VKTQuotation *>(target));
    return link;
}
