#pragma once

#include "EditingActions/VKTTestQuotationsAction.h"

/*!
    \brief A developer's action that fills a layer with random quotations: 100 rectangles on
    every page of a PDF document, or 100 ranges of a text document, all made by one
    VKTCreateQuotationsAction (whose undo name the run takes). Progress "Creating quotations…"
    of 2 units; the two phases log "1.time: %f s" and "2.time: %f s" at level info.

    A layer gone fails with the store's error; no document, file, PDF or UTF-8 text fails 138; a
    lookup table missing or unreadable fails 136. Hard assertion: a PDF or text document (the
    editor offers the command for no other).
*/
class VKTCreateTestQuotationsAction : public VKTTestQuotationsAction
{
public:
    explicit VKTCreateTestQuotationsAction(VKTLayer *layer);
    ~VKTCreateTestQuotationsAction() override;

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};
