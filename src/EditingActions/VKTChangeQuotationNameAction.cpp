/*
 * Configures VKTRenameEntitiesAction for quotations by passing it the entities, the new name and
 * the rule FirstEntity, and supplies the progress and undo texts. It keeps no state of its own:
 * the quotations and the name are read back from the base class.
 */
#include "EditingActions/VKTChangeQuotationNameAction.h"

#include "ModelKit/Model/VKTQuotation.h"

using namespace Qt::StringLiterals;

VKTChangeQuotationNameAction::VKTChangeQuotationNameAction(const QList<VKTQuotation *> &quotations,
                                                           const QString &name)
    : VKTRenameEntitiesAction(VKTEntityList(quotations), name, Rule::FirstEntity)
{ }

VKTChangeQuotationNameAction::~VKTChangeQuotationNameAction() = default;

QString VKTChangeQuotationNameAction::className() const
{
    return u"VKTChangeQuotationNameAction"_s;
}

QList<VKTQuotation *> VKTChangeQuotationNameAction::quotations() const
{
    // Held entities that are not quotations are dropped by the cast, so the list contains no null
    // pointers.
    QList<VKTQuotation *> list;
    for (VKTEntity *entity : heldEntities())
        if (auto *object = dynamic_cast<VKTQuotation *>(entity))
            list.append(object);
    return list;
}

const char *VKTChangeQuotationNameAction::progressText() const
{
    return "Changing quotation(s)…";
}

const char *VKTChangeQuotationNameAction::undoName() const
{
    return "Change Quotation Name";
}
