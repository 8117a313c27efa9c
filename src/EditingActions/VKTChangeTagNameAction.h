#pragma once

#include "EditingActions/VKTRenameEntitiesAction.h"

class VKTTag;

/*!
    \brief Renames one code: the code rule refuses a name another code (smart or not) bears in
    any letter case (514) and one that cleans to nothing (515). Progress text "Renaming code…",
    undo name "Rename Code".

    Performing works in the code's own project (the context's for a code without one); a code
    gone meanwhile is Unchanged, a context without a project fails with the lookup error.
*/
class VKTChangeTagNameAction : public VKTRenameEntitiesAction
{
public:
    VKTChangeTagNameAction(VKTTag *tag, const QString &name);
    ~VKTChangeTagNameAction() override;

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    // "NameLength": the code's current name.
    QVariantMap metricMeasurements() const override;
    QString className() const override;

    VKTTag *tag() const;
    QString name() const { return text(); }

protected:
    const char *progressText() const override;
    const char *undoName() const override;
};
