#pragma once

#include "EditingActions/VKTRenameEntitiesAction.h"

class VKTQuotation;

/*!
    \brief Renames quotations, several at once, by the rule of the first: an empty name removes the
    quotation's name. Progress text "Changing quotation(s)…", undo name "Change Quotation Name".
*/
class VKTChangeQuotationNameAction : public VKTRenameEntitiesAction
{
public:
    VKTChangeQuotationNameAction(const QList<VKTQuotation *> &quotations, const QString &name);
    ~VKTChangeQuotationNameAction() override;

    QString className() const override;

    QList<VKTQuotation *> quotations() const;
    QString name() const { return text(); }

protected:
    const char *progressText() const override;
    const char *undoName() const override;
};
