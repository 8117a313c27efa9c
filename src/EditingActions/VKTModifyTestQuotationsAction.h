#pragma once

#include "EditingActions/VKTTestQuotationsAction.h"

/*!
    \brief A developer's action that moves every rectangle quotation of a PDF layer to a random
    rectangle on the first page, stamped with the run's date and the project's current user;
    other quotations stay. Progress "Modifying quotations…" of 2 units; "1.time: %f s" and
    "2.time: %f s" at level info. Success when one moved, Unchanged otherwise; no undo name.

    A layer gone fails with the store's error; no document, file or PDF fails 138; a stored
    "PDFLookupTable" that does not read fails 128 (none at all is not checked). Hard assertion: a
    PDF document.
*/
class VKTModifyTestQuotationsAction : public VKTTestQuotationsAction
{
public:
    explicit VKTModifyTestQuotationsAction(VKTLayer *layer);
    ~VKTModifyTestQuotationsAction() override;

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};
