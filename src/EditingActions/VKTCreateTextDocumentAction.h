#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QString>

#include <optional>

class VKTDocument;
class VKTProject;

/*!
    \brief Creates a text document (document, temporary medium "<name>.txt", first layer) whose
    page is made from a plain text (VKTPlainTextPage), brought into composed form (NFC) by the
    text import helper and stored as library content ("html", QHTML2), with the medium's
    "TextLookupTable" and "SearchLookupTable".

    A given name is cleaned by the document rule (blanks: 515; names may repeat); without one the
    document is named "Document", made unique with " (2)" …. The number is one more than the
    project's highest. A page the helper cannot read fails with VKTErrorDomain 128 "Could not
    convert text to NFC.". Progress "Creating text document…" (6 units), undo name "Create Text
    Document"; document() is the new document (the main context's after finishing).
*/
class VKTCreateTextDocumentAction : public VKTProjectAction
{
public:
    // Hard assertion: a project.
    VKTCreateTextDocumentAction(VKTProject *project, std::optional<QString> name,
                                std::optional<QString> documentContent);
    explicit VKTCreateTextDocumentAction(VKTProject *project);
    ~VKTCreateTextDocumentAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    // "NameLength": the document's name in UTF-16 code units.
    QVariantMap metricMeasurements() const override;
    QString className() const override;

    std::optional<QString> documentName() const { return m_name; }
    VKTDocument *document() const;

private:
    Platform::ObjectID m_projectID;
    std::optional<QString> m_name;
    QString m_content;
    Platform::WeakRef<VKTDocument> m_document;
};
