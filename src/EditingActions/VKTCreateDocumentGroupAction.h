#pragma once

#include "EditingActions/VKTCreateEntityGroupAction.h"

class VKTDocument;

/*!
    \brief Creates a document group (the shape: VKTCreateEntityGroupAction), base name "Document
   Group", undo name "Create Document Group". The chosen name is not checked again before inserting.
*/
class VKTCreateDocumentGroupAction : public VKTCreateEntityGroupAction
{
public:
    // Hard assertion: a project.
    VKTCreateDocumentGroupAction(VKTProject *project, std::optional<QString> name,
                                 const QList<VKTDocument *> &documents);
    explicit VKTCreateDocumentGroupAction(VKTProject *project);

    QString className() const override;
};
