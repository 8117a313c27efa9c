/*
 * Supplies the progress text, undo name and class name for quotations; validation and deletion are
 * the base class's defaults, with no step added.
 */
#include "EditingActions/VKTDeleteQuotationsAction.h"

#include "ModelKit/Model/VKTQuotation.h"

using namespace Qt::StringLiterals;

VKTDeleteQuotationsAction::VKTDeleteQuotationsAction(const QList<VKTQuotation *> &quotations)
    : VKTDeleteEntitiesOfKindAction(quotations, "Deleting quotation(s)…", "Delete Quotation(s)")
{ }

VKTDeleteQuotationsAction::~VKTDeleteQuotationsAction() = default;

QString VKTDeleteQuotationsAction::className() const
{
    return u"VKTDeleteQuotationsAction"_s;
}
